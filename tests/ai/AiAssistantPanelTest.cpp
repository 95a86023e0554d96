// The AI assistant pane: the template selector, command choices, requests
// against a mock server, the answer's options, "Send to Sel", and a "Stop"
// whose worker outlives its wait.
#include <QComboBox>
#include <QDir>
#include <QMouseEvent>
#include <QTest>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MockLlmServer.h"
#include "ai/AiAssistantPanel.h"
#include "ai/AiGlobalTemplate.h"
#include "ai/LlmRequest.h"
#include "ai/TextRendererWnd.h"
#include "controls/ButtonRenderer.h"
#include "controls/OwnerButtons.h"
#include "controls/SelectorWindow.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

namespace {

using tw::AiGlobalTemplate;
using tw::CAiAssistantPanel;

// Runs the assistant pane against an editor made of plain fields: the fixture's host callbacks
// read their texts from here and record what the pane inserts, which commands it runs and which
// template it reports. The pane works on the fixture's own template list, and a template is
// already applied when open() returns, so a test fills the list before that. Requests go to the
// mock server or to a runner set on Request(). Both finish later, so a test waits for the pane to
// be idle before it reads the output or the messages sent.
struct Editor {
    QString selection, full, before;
    std::vector<std::pair<QString, int>> inserted;
    std::vector<int> commands;
    // Stays -1 until the pane reports a template, so a report of index 0 can be told from no
    // report.
    int currentTemplate = -1;
};

class AiPane : public ::testing::Test {
protected:
    void SetUp() override { twtest::ensureApp(); }

    // The callbacks capture the fixture and the panel gets the address of its list, so the panel
    // must not outlive the fixture. Texts, address and key are read at each call and may change
    // while the pane is open; contextLength is copied and stays fixed.
    std::unique_ptr<CAiAssistantPanel> open(int contextLength = 4096)
    {
        tw::AiPanelHost host;
        host.selection = [this] { return editor.selection; };
        host.fullText = [this] { return editor.full; };
        host.textBefore = [this] { return editor.before; };
        host.insertText = [this](const QString& t, int mode) { editor.inserted.emplace_back(t, mode); };
        host.runCommand = [this](int id) {
            editor.commands.push_back(id);
            // Calling an empty std::function throws, so a test that sets no reaction gets just the
            // record made above.
            if (onCommand)
                onCommand(id);
        };
        host.server = [this, contextLength] {
            return tw::AiPanelHost::Server{url.isEmpty() ? QString::fromStdString(server.baseUrl()) : url, apiKey,
                                           "m", contextLength};
        };
        host.setCurrentTemplate = [this](int i) { editor.currentTemplate = i; };
        auto p = std::make_unique<CAiAssistantPanel>(&list, std::move(host));
        p->resize(900, 400);
        return p;
    }
    static QString output(CAiAssistantPanel& p) { return p.m_Output->m_Renderer.GetPlainText(); }
    static QString command(CAiAssistantPanel& p) { return p.m_CommandBox->m_Renderer.GetPlainText(); }
    static bool waitIdle(CAiAssistantPanel& p)
    {
        return twtest::waitFor([&] { return !p.IsBusy(); });
    }
    // The messages of the n-th chat request the server received.
    nlohmann::json sent(size_t n = 0)
    {
        const auto reqs = server.requests();
        // An index past the end gives a null JSON value, whose size is 0: the size checks in the
        // tests then fail cleanly before a message is indexed.
        return n < reqs.size() ? nlohmann::json::parse(reqs[n].body)["messages"] : nlohmann::json();
    }
    // Sets the default reply, so one call serves a run and the "Continue" requests after it. Each
    // string becomes a piece of one streamed answer.
    void answer(const std::vector<std::string>& pieces)
    {
        twtest::MockLlmServer::Reply r;
        r.body = twtest::sseAnswer(pieces);
        server.setDefaultReply(r);
    }

    twtest::MockLlmServer server;
    Editor editor;
    std::function<void(int)> onCommand;
    // Shared with the open pane, not copied: a test that edits it during the editor command
    // changes what the pane finds when that command returns.
    std::vector<AiGlobalTemplate> list;
    // The masking test sends this key back inside a server error and searches the output for its
    // last part, "Secret123"; change the texts there together with this one.
    QString apiKey = QStringLiteral("sk-test-Secret123");
    QString url;   // empty: the mock server
};

AiGlobalTemplate tpl(const char* name, const char* group, std::vector<tw::AiTemplateBlock> blocks)
{
    return {name, group, "", std::move(blocks)};
}

TEST_F(AiPane, SelectorGroupsTemplatesAndTheFirstUnderTheFirstHeaderIsApplied)
{
    // Ids in the selector are indexes into this list, not row numbers: "Fav" is row 1 with id 1,
    // "Bee" is row 3 with id 2, and "Zed", first in the list but without a group, has id 0 in the
    // last row.
    list = {tpl("Zed", "", {{tw::kTagUser, "z"}}),
            tpl("Fav", "Favorites", {{tw::kTagUser, "fav {command}"},
                                     {tw::kTagComment, "<info>Tone</info><commands>warm, cold</commands>"}}),
            tpl("Bee", "B", {{tw::kTagUser, "b"}})};
    auto p = open();
    const auto& rows = p->m_Selector->m_rows;
    ASSERT_GE(rows.size(), 6u);
    EXPECT_TRUE(rows[0].isHeader);
    EXPECT_EQ(rows[0].category, "Favorites");
    EXPECT_EQ(rows[1].id, 1);
    EXPECT_EQ(rows[2].category, "B");
    EXPECT_EQ(rows.back().id, 0);   // the template without a group comes last
    EXPECT_EQ(p->m_nCurrentTemplate, 1);
    EXPECT_EQ(p->m_TemplateButton->text(), "Fav");
    EXPECT_EQ(p->m_InfoLabel->text(), "Tone");
    // {command} takes the first entry of the comma-separated commands, here "warm" of "warm,
    // cold". The Comment block itself does not reach the command box; its info text goes to the
    // label.
    EXPECT_EQ(command(*p), "fav warm");

    // A header row only closes the selector; an entry applies its template.
    p->show();
    p->OnTemplateButton();
    ASSERT_TRUE(p->SelectorOpen());
    auto clickRow = [&](int row) {
        // Aims at the middle of a row: with rows 20 pixels high, row 2 is clicked at y = 2 * 20 +
        // 10 = 50. This counts from the top of the selector, so the rows must not be scrolled.
        const QPoint at(40, row * p->m_Selector->m_nRowHeight + p->m_Selector->m_nRowHeight / 2);
        QTest::mouseClick(p->m_Selector, Qt::LeftButton, {}, at);
    };
    clickRow(2);   // the header "B"
    EXPECT_FALSE(p->SelectorOpen());
    EXPECT_EQ(p->m_nCurrentTemplate, 1);
    EXPECT_EQ(command(*p), "fav warm");
    p->OnTemplateButton();
    clickRow(3);   // "Bee"
    EXPECT_FALSE(p->SelectorOpen());
    EXPECT_EQ(p->m_nCurrentTemplate, 2);
    EXPECT_EQ(editor.currentTemplate, 2);
    // "Bee" has neither an info text nor commands, so the label falls back to "Options" and there
    // is no command to choose.
    EXPECT_EQ(p->m_InfoLabel->text(), "Options");
    EXPECT_FALSE(p->m_CommandChoice->isEnabled());

    // "Edit" runs the editor command; the template that was current is gone.
    onCommand = [this](int id) {
        if (id == CAiAssistantPanel::kCmdEditTemplates)
            list.pop_back();
    };
    // The host callback runs inside this call and shortens the list under the pane. Index 2 then
    // lies past the end of a list of two, so the pane has to choose again as it did when it
    // opened.
    p->OnEditTemplates();
    EXPECT_EQ(editor.commands, (std::vector<int>{CAiAssistantPanel::kCmdEditTemplates}));
    EXPECT_EQ(p->m_nCurrentTemplate, 1);   // "Fav", first under the first header
    EXPECT_EQ(p->m_TemplateButton->text(), "Fav");
}

// The template editor opened and closed: the prompt the writer typed, its
// command and the template stay unless the template itself changed. Put
// anew from a changed template, the typed prompt comes back with one Undo.
TEST_F(AiPane, EditTemplatesKeepsThePromptOfATemplateLeftAsItWas)
{
    const AiGlobalTemplate spelling = tpl("Spelling", "Favorites", {{tw::kTagComment, "<commands><default>, softly</commands>"},
                                                           {tw::kTagUser, "<selected_text> {command}"}});
    // "kept" tells whether the typed prompt must survive the edit, "current" at which index
    // "Spelling" must then be found. Adding a template in front moves it from 0 to 1, so comparing
    // the template at the old index would wrongly take it for changed.
    const struct {
        const char* what;
        std::function<void()> edit;
        bool kept;
        int current;
    } cases[] = {
        {"nothing changed", [] {}, true, 0},
        {"a template added before it", [this] { list.insert(list.begin(), tpl("Aaa", "", {{tw::kTagUser, "a"}})); },
         true, 1},
        {"another template changed", [this] { list[1].blocks = {{tw::kTagUser, "b2"}}; }, true, 0},
        {"its text changed", [this] { list[0].blocks = {{tw::kTagUser, "<selected_text> now"}}; }, false, 0},
    };
    for (const auto& c : cases) {
        list = {spelling, tpl("Bee", "", {{tw::kTagUser, "b"}})};
        // Clears what the round before recorded; a template index left over from there could
        // satisfy the check further down.
        editor = {};
        auto p = open();
        ASSERT_EQ(p->m_nCurrentTemplate, 0) << c.what;
        p->m_CommandChoice->setCurrentIndex(1);
        p->OnCommandChoice();
        tw::TextRenderer& box = p->m_CommandBox->m_Renderer;
        box.AppendText(QStringLiteral(" Keep British spelling."));
        const QString typed = command(*p);
        // Set anew in each round because it refers to that round's case. The edit happens while
        // OnEditTemplates is still running, as it would with a real editor window.
        onCommand = [&](int id) {
            if (id == CAiAssistantPanel::kCmdEditTemplates)
                c.edit();
        };
        p->OnEditTemplates();
        EXPECT_EQ(p->m_nCurrentTemplate, c.current) << c.what;
        EXPECT_EQ(p->m_TemplateButton->text(), "Spelling") << c.what;
        if (c.kept) {
            EXPECT_EQ(command(*p), typed) << c.what;
            EXPECT_EQ(p->m_CommandChoice->currentIndex(), 1) << c.what;
            // The host has to hear of the index when it moved; where it stays 0, the test asks for
            // no new report.
            if (c.current != 0)
                EXPECT_EQ(editor.currentTemplate, c.current) << c.what;
        } else {
            EXPECT_EQ(command(*p), "<selected_text> now") << c.what;
            // Exactly one Undo must do: the replacement is a single step on top of the writer's
            // own typing, not a removal followed by an insertion.
            box.Undo();
            EXPECT_EQ(command(*p), typed) << c.what;
        }
    }
}

// With no template to apply, the index stays -1 and the button keeps the text it was made with.
// "Continue" is still offered, since it brings its own words and needs no template.
TEST_F(AiPane, AnEmptyListAppliesNothingAndKeepsContinue)
{
    auto p = open();
    EXPECT_EQ(p->m_nCurrentTemplate, -1);
    EXPECT_EQ(p->m_TemplateButton->text(), "Button1");
    EXPECT_TRUE(p->m_OptionStrip->renderer().findItem(CAiAssistantPanel::kContinue)->enabled);
}

TEST_F(AiPane, CommandChoicesKeepWhatWasTypedAroundThePrompt)
{
    list = {tpl("T", "", {{tw::kTagComment, "<commands><default>, boldly</commands>"},
                          {tw::kTagUser, "Write <selected_text> {command} now"}})};
    auto p = open();
    // The default choice stands for no command, and one of the two blanks around {command} goes
    // with it: "<selected_text> {command} now" becomes "<selected_text> now", without a double
    // blank.
    EXPECT_EQ(command(*p), "Write <selected_text> now");
    auto* chips = &p->m_OptionStrip->renderer();
    // The chips follow the tags in the prompt: it holds <selected_text> but not <full_text>.
    // "Continue" is off here, with a template applied and nothing sent yet.
    EXPECT_TRUE(chips->findItem(CAiAssistantPanel::kChipSelection)->enabled);
    EXPECT_FALSE(chips->findItem(CAiAssistantPanel::kChipFull)->enabled);
    EXPECT_FALSE(chips->findItem(CAiAssistantPanel::kContinue)->enabled);

    tw::TextRenderer& r = p->m_CommandBox->m_Renderer;
    // Words added before and after leave the prompt itself whole, so the pane can still find it in
    // the box and exchange that stretch alone.
    r.InsertTextAt(0, QStringLiteral("Please: "));
    r.AppendText(QStringLiteral("\nThanks"));
    p->m_CommandChoice->setCurrentIndex(1);
    p->OnCommandChoice();
    EXPECT_EQ(command(*p), "Please: Write <selected_text> boldly now\nThanks");
    // One step: Undo brings back the box as the writer left it, Redo the new prompt with the words around it.
    r.Undo();
    EXPECT_EQ(command(*p), "Please: Write <selected_text> now\nThanks");
    r.Redo();
    EXPECT_EQ(command(*p), "Please: Write <selected_text> boldly now\nThanks");
    // The same choice again changes nothing and takes no step.
    const size_t steps = r.UndoCount();
    p->OnCommandChoice();
    EXPECT_EQ(r.UndoCount(), steps);
    r.ReplaceText(QStringLiteral("Write it myself"));   // an edit inside the prompt is lost
    // The box no longer holds the prompt the pane put there, so there is nothing to exchange in
    // place and the new prompt replaces the whole text.
    p->m_CommandChoice->setCurrentIndex(0);
    p->OnCommandChoice();
    EXPECT_EQ(command(*p), "Write <selected_text> now");
}

TEST_F(AiPane, RunSendsTheTemplatesMessagesAndStreamsTheAnswer)
{
    list = {tpl("T", "", {{tw::kTagSystem, "Be kind."}, {tw::kTagAssistant, "Once <full_text>"},
                          {tw::kTagUser, "Go on: <selected_text>"}})};
    editor.selection = QStringLiteral("\u201CHello,\u201D she said.  ");
    editor.full = QStringLiteral("upon a time");
    // Two labels are needed for option tags; the "Continue" test shows that a single one stays
    // plain text.
    answer({"Option 1: A\n", "Option 2: B"});
    auto p = open();
    p->OnRun();
    ASSERT_TRUE(waitIdle(*p));
    const nlohmann::json m = sent();
    // Three blocks give four messages: a question is put in front of the Assistant block, so that
    // the story so far stands as the answer to it.
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0]["role"], "system");
    EXPECT_EQ(m[1]["content"], "What's the story so far?");
    EXPECT_EQ(m[2]["content"], "Once upon a time");
    EXPECT_EQ(m[3]["role"], "user");
    // The selection is sent as it stands, its two trailing blanks included; the escapes are the
    // UTF-8 bytes of the curly quotes.
    EXPECT_EQ(m[3]["content"], "Go on: \xE2\x80\x9CHello,\xE2\x80\x9D she said.  ");
    EXPECT_EQ(output(*p), " A\n B");   // the labels became option tags
    EXPECT_EQ(p->m_Output->m_Renderer.GetTextWithTagNames(), "Option 1: A\nOption 2: B");

    // A click on "Option 2:" selects that option; "Send to Sel" sends it in
    // the quotes of the selection it answers.
    tw::TextRenderer& out = p->m_Output->m_Renderer;
    // A tag is one cell known by its style number. Should no cell have style 22, nothing is
    // clicked and the check of the selected text fails.
    for (size_t i = 0; i < out.CellCount(); ++i) {
        if (out.CellAt(i).style == 22) {
            ASSERT_TRUE(out.ClickTag(i));
        }
    }
    EXPECT_EQ(out.GetSelectedText(), "B");
    p->OnSendToEditor();
    ASSERT_EQ(editor.inserted.size(), 1u);
    EXPECT_EQ(editor.inserted[0].first, "\u201CB");   // the selection ends in ".", not in a quote
    EXPECT_EQ(editor.inserted[0].second, 0);
}

TEST_F(AiPane, ContinueSendsThePreviousTurnAndRefusalsSendNothing)
{
    list = {tpl("T", "", {{tw::kTagUser, "Tell <previous_text>"}})};
    editor.before = QStringLiteral("a story");
    answer({"Option 3: once"});
    auto p = open();
    p->OnRun();
    ASSERT_TRUE(waitIdle(*p));
    EXPECT_EQ(p->m_Output->m_Renderer.GetTextWithTagNames(), "Option 3: once");   // alone: plain text
    EXPECT_EQ(output(*p), "Option 3: once");
    // Request 0 was the run, so i is also the index of the request. The message third from the end
    // is the turn before: first the prompt with <previous_text> filled in, then the words of the
    // first "Continue".
    for (int i = 1; i <= 2; ++i) {
        p->OnContinue();
        ASSERT_TRUE(waitIdle(*p));
        const nlohmann::json m = sent(size_t(i));
        ASSERT_GE(m.size(), 3u) << i;
        EXPECT_EQ(m[m.size() - 3]["content"], i == 1 ? "Tell a story" : "Please continue writing more.") << i;
        EXPECT_EQ(m[m.size() - 2]["role"], "assistant");
        EXPECT_EQ(m.back()["content"], "Please continue writing more.") << i;
    }
    EXPECT_EQ(command(*p), "Please continue writing more.");

    const size_t before = server.requests().size();
    list = {tpl("S", "", {{tw::kTagUser, "Fix <selected_text>"}})};
    auto q = open();
    q->OnRun();
    EXPECT_EQ(output(*q), "No text selected in editor. Please select some text first.\n");
    q->m_CommandBox->m_Renderer.ReplaceText(QString());
    q->OnRun();
    // An exact match, not a search: the second refusal must replace the first one in the output,
    // not follow it.
    EXPECT_EQ(output(*q), "No prompt text provided.\n");
    EXPECT_FALSE(q->IsBusy());
    EXPECT_EQ(server.requests().size(), before);
}

// "Continue" sends its own words in place of the prompt the writer typed and
// shows them in the command box: the typed prompt comes back with one Undo
// of the box, and Redo makes the replacement again.
TEST_F(AiPane, ContinueReplacesTheTypedPromptAsOneUndoStepOfTheBox)
{
    list = {tpl("T", "", {{tw::kTagUser, "Tell a tale"}})};
    answer({"Once"});
    auto p = open();
    tw::TextRenderer& box = p->m_CommandBox->m_Renderer;
    box.InsertTextAt(box.CellCount() - 1, " of the sea");
    const QString typed = command(*p);
    p->OnRun();
    ASSERT_TRUE(waitIdle(*p));
    // Counted after the run, so that the one step more found below can come from "Continue" alone.
    const size_t steps = box.UndoCount();
    p->OnContinue();
    ASSERT_TRUE(waitIdle(*p));
    EXPECT_EQ(command(*p), "Please continue writing more.");
    EXPECT_EQ(box.UndoCount(), steps + 1);
    box.Undo();
    EXPECT_EQ(command(*p), typed);
    box.Redo();
    EXPECT_EQ(command(*p), "Please continue writing more.");
}

// A key that would go in the clear to another machine is asked for first;
// refused, nothing is sent and the pane stays as it was.
TEST_F(AiPane, AKeyInTheClearIsAskedForBeforeAnythingIsSent)
{
    list = {tpl("T", "", {{tw::kTagUser, "Go on"}})};
    // The host begins like a loopback address but is a name that may belong to another machine; a
    // check of the first digits alone would send the key without asking.
    url = QStringLiteral("http://127.evil.example:9");
    auto p = open();
    p->m_Output->m_Renderer.AppendText(QStringLiteral("The last answer"));
    for (auto run : {&CAiAssistantPanel::OnRun, &CAiAssistantPanel::OnContinue}) {
        // A new recorder for each command, so the count of one below holds for "Run" and
        // "Continue" separately.
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
        ((*p).*run)();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().contains("in the clear")) << boxes.lastText().toStdString();
        EXPECT_FALSE(p->IsBusy());
        EXPECT_EQ(output(*p), "The last answer");
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(AiPane, ServerErrorsAreShownMaskedAndWithTheContextHint)
{
    list = {tpl("T", "", {{tw::kTagUser, "Hi"}})};
    twtest::MockLlmServer::Reply r;
    r.status = 401;
    r.contentType = "application/json";
    r.body = "{\"error\": {\"message\": \"Incorrect API key provided: sk-test-Secret123\"}}";
    server.setDefaultReply(r);
    auto p = open(2048);
    p->OnRun();
    ASSERT_TRUE(waitIdle(*p));
    const QString text = output(*p);
    EXPECT_FALSE(text.isEmpty());
    EXPECT_FALSE(text.contains(QStringLiteral("Secret123"))) << text.toStdString();
    EXPECT_EQ(p->m_Output->m_Renderer.CellAt(0).style, 10);

    // A bare "event: error" gets the hint about the context length.
    p->Request().SetRunner([](LlmClient&, const std::string&, const tw::LlmSampling&, const LlmClient::ChunkCallback&,
                              const LlmClient::DoneCallback& onDone) { onDone("", "\n\tevent: error \r\n"); });
    // The runner now stands in place of the HTTP request and reports an error wrapped in blanks
    // and line breaks, so the pane must recognise it despite them. The 2048 in the hint is the
    // context length given to open().
    p->OnRun();
    ASSERT_TRUE(waitIdle(*p));
    EXPECT_TRUE(output(*p).contains(QStringLiteral("maximum context length in CTX (2048 tokens) exceeding")));
}

TEST_F(AiPane, AStopThatTimesOutLetsANewRunReceiveNothingOfTheOldRequest)
{
    list = {tpl("T", "", {{tw::kTagUser, "Hi"}})};
    auto p = open();
    // The runner holds these by reference and its first worker outlives the stop, so the test must
    // not end before WorkersAlive() is 0.
    std::atomic<bool> release{false};
    std::atomic<int> calls{0};
    std::weak_ptr<LlmClient> firstClient;
    // The first worker does not look at the stop at all, only at "release", so this wait is sure
    // to run out; a short one keeps the test quick.
    p->Request().SetStopWaitMs(100);
    p->Request().SetRunner([&](LlmClient& client, const std::string&, const tw::LlmSampling&,
                               const LlmClient::ChunkCallback& onPiece, const LlmClient::DoneCallback& onDone) {
        // Atomic because the second worker starts while the first is still waiting.
        if (calls++ == 0) {
            // A worker that ignores the stop for a while and then still talks.
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            onPiece("OLD");
            client.messages.clear();   // uses its client after the window gave up on it
            onDone("OLD", "late error");
            return;
        }
        onPiece("new");
        onDone("new", "");
    });
    p->OnRun();
    EXPECT_TRUE(p->IsBusy());
    p->StopRequest();
    ASSERT_TRUE(waitIdle(*p));   // the timed-out stop leaves the panel idle
    EXPECT_TRUE(p->m_RunStrip->renderer().findItem(CAiAssistantPanel::kRunButton)->visible);
    EXPECT_TRUE(p->m_OptionStrip->renderer().findItem(CAiAssistantPanel::kContinue)->enabled);

    p->OnRun();
    ASSERT_TRUE(waitIdle(*p));
    // Released only after the second answer is complete, so the old piece, answer and error all
    // arrive late and would show as extra or replaced text.
    release = true;
    ASSERT_TRUE(twtest::waitFor([&] { return p->Request().WorkersAlive() == 0; }));
    // Runs the event loop a little longer, so that anything the old worker posted is delivered
    // before the output is compared.
    QTest::qWait(50);
    EXPECT_EQ(output(*p), "new");
}

TEST_F(AiPane, LayoutKeepsTheRunStripAtTheRightAndTheCommandBoxBetweenOneAndSixLines)
{
    auto p = open();
    p->show();
    const int line = p->m_nCommandLineHeight;
    for (QSize size : {QSize(500, 200), QSize(1400, 2000), QSize(700, 90)}) {
        p->resize(size);
        const QRect run = p->m_RunStrip->geometry();
        // The strip is 100 pixels wide at 96 dpi and scales with the screen: 150 at 144 dpi.
        EXPECT_EQ(run.width(), 100 * p->logicalDpiY() / 96);
        // QRect::right() is left + width - 1, hence the -1 here and the +1 where two neighbouring
        // edges are compared.
        EXPECT_EQ(run.right(), size.width() - 1);
        EXPECT_EQ(p->m_OptionStrip->geometry().right() + 1, run.left());
        const int h = p->m_CommandBox->height();
        EXPECT_GE(h, line);
        EXPECT_LE(h, 6 * line);
        // bottom() + 1 is the first pixel row under the command box; the 4 is the gap kept above
        // the output.
        EXPECT_EQ(p->m_Output->geometry().top(), p->m_CommandBox->geometry().bottom() + 1 + 4);
    }
    // The two ends of the range: a very tall pane stops at six lines, a very low one still keeps a
    // full line.
    p->resize(1400, 2000);
    EXPECT_EQ(p->m_CommandBox->height(), 6 * line);
    p->resize(700, 90);
    EXPECT_EQ(p->m_CommandBox->height(), line);
}

TEST_F(AiPane, Screenshot)
{
    const QString shots = qEnvironmentVariable("TW_SHOTS_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "TW_SHOTS_DIR is not set";
    ASSERT_TRUE(tw::LoadGlobalTemplates(list, twtest::programDir() + "/AISettings/GlobalTemplate.tpl"));
    editor.selection = QStringLiteral("The rain had not stopped for three days.");
    answer({"Option 1: For three days the rain would not let up.\n",
            "Option 2: The rain had fallen for three days without pause.\n",
            "Option 3: Three days, and still the rain.\n"});
    auto p = open();
    // Looks the template up by name, since its index depends on the file, and applies it by the
    // row's id, which is the index in the list.
    for (const auto& row : p->m_Selector->m_rows)
        if (row.name == "Three Alternatives")
            p->ApplyTemplate(row.id);
    p->resize(1000, 420);
    p->show();
    p->OnRun();
    ASSERT_TRUE(waitIdle(*p));
    QTest::qWait(300);
    QDir().mkpath(shots);
    ASSERT_TRUE(p->grab().save(QDir(shots).filePath("ai-pane.png")));
    p->OnTemplateButton();
    QTest::qWait(300);
    ASSERT_TRUE(p->grab().save(QDir(shots).filePath("ai-pane-selector.png")));
}

} // namespace
