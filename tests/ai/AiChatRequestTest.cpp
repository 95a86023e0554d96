// Chat requests from the chat view against a local mock server: what is sent,
// what the transcript shows while and after the answer streams, "Stop", and
// the transcript commands and role-play names.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <QApplication>
#include <QClipboard>
#include <QHash>
#include <QKeyEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MockLlmServer.h"
#include "ai/AiCtxDlg.h"
#include "ai/AiDialogHook.h"
#include "ai/AiRoleplayDlg.h"
#include "ai/AiSettings.h"
#include "ai/AiView.h"
#include "ai/ChatBlocks.h"
#include "ai/ChatPrompt.h"
#include "ai/TextEntryDlg.h"
#include "ai/TextEntrySimpleDlg.h"
#include "ai/TextRendererWnd.h"
#include "controls/ColorControls.h"
#include "core/UserDiffData.h"
#include "navigation/ProjectHost.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "project/ProjectModel.h"
#include "support/FailingReads.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

namespace {

using twtest::MockLlmServer;
using twtest::sseAnswer;
using Reply = MockLlmServer::Reply;

// A project of a few documents, each read as a fixed text.
class FakeProject : public ProjectHost {
public:
    ProjectModel* Project() override { return &model; }
    QString ReadItemAsText(int id) override { return texts.value(id); }
    int add(int kind, int32_t linkKey, const QString& text)
    {
        ProjectItem* item = model.m_Items.AddDocument(nullptr, "doc", 0, "Folder", QString("f%1.txt").arg(linkKey), kind);
        item->linkKey = linkKey;
        texts[item->id] = text;
        return item->id;
    }
    ProjectModel model;
    QHash<int, QString> texts;
};

class ChatRequest : public ::testing::Test {
protected:
    void SetUp() override
    {
        twtest::ensureApp();
        tw::Settings::setFile(dir.file("Writer.ini"));
        tw::setSecretKeyFile(dir.file("keys/Writer.key"));
        CUserDiffData::SetDocumentsRootForTesting(dir.file("docs"));
        CUserDiffData::SetProgramFolderForTesting(dir.file("program"));
        tw::ForgetGlobalSystemBlocksForTesting();
        server.setDefaultReply({.body = sseAnswer({"Fine."})});
    }
    void TearDown() override
    {
        tw::setAiDialogHook(nullptr);
        tw::ForgetGlobalSystemBlocksForTesting();
        tw::Settings::setFile(QString());
        tw::setSecretKeyFile(QString());
        CUserDiffData::SetDocumentsRootForTesting(QString());
        CUserDiffData::SetProgramFolderForTesting(QString());
    }
    // A chat on the mock server whose transcript is the marked text, every
    // tag after the first on a line of its own.
    std::unique_ptr<tw::CAiView> open(const QString& marked = QString(), const QString& name = "c.chat")
    {
        const QString path = dir.write("chats/" + name, "");
        auto view = std::make_unique<tw::CAiView>();
        view->resize(900, 700);
        EXPECT_TRUE(view->OpenDocument(path));
        tw::CAiDoc& doc = *view->GetDocument();
        doc.m_ApiUrl = QString::fromStdString(server.baseUrl());
        doc.m_ApiKey = "sk-test";
        doc.m_Model = "m";
        doc.m_ApiType = tw::kApiCloud;
        QString lines = marked;
        lines.replace("[###", "\n[###");
        if (lines.startsWith(u'\n'))
            lines.remove(0, 1);
        view->m_Transcript.LoadFromString(lines);
        return view;
    }
    static bool waitIdle(tw::CAiView& v)
    {
        return twtest::waitFor([&] { return !v.IsBusy() && !v.m_Request.IsRunning(); });
    }
    static void send(tw::CAiView& v, const QString& input)
    {
        v.m_Input.ReplaceText(input);
        v.OnStart();
        EXPECT_TRUE(waitIdle(v));
    }
    // role:content of the messages of the n-th request (last: -1), " | " between.
    std::string sent(int n = -1) const
    {
        const auto requests = server.requests();
        if (requests.empty())
            return "<nothing sent>";
        const auto& r = requests[n < 0 ? requests.size() - 1 : size_t(n)];
        std::string out;
        const nlohmann::json body = nlohmann::json::parse(r.body);
        for (const auto& m : body["messages"])
            out += (out.empty() ? "" : " | ") + m["role"].get<std::string>() + ":" + m["content"].get<std::string>();
        return out;
    }
    static QString text(tw::CAiView& v) { return v.m_Transcript.GetTextWithTagNames(); }
    // The prompt template dialog answers "Use now" with a text of its own, the
    // role-play dialog a new user name; opened counts the dialogs.
    static void answerTemplateAndRoleplay(int* opened = nullptr)
    {
        tw::setAiDialogHook([opened](QDialog& d) {
            if (opened)
                ++*opened;
            if (auto* t = dynamic_cast<tw::CTextEntryDlg*>(&d)) {
                t->m_CloseMode = 1;
                t->m_TemplateText = "[###User:]From the template";
            } else if (auto* r = dynamic_cast<tw::CAiRoleplayDlg*>(&d)) {
                r->m_UserName = "Bob";
            }
            return int(QDialog::Accepted);
        });
    }
    static void key(QWidget& w, int k, Qt::KeyboardModifiers mods = {})
    {
        QKeyEvent e(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(&w, &e);
    }
    static QString words(int n)
    {
        QString s;
        for (int i = 0; i < n; ++i)
            s += i ? " a" : "a";
        return s;
    }

    twtest::TempDir dir;
    MockLlmServer server;
};

} // namespace

// What one "Start" sends and writes, case by case.
TEST_F(ChatRequest, StartSendsTheTranscriptCutToTheContextLength)
{
    const struct {
        const char* what;
        QString transcript;
        QString input;
        int contextLength;
        const char* userName;
        std::string sent;       // "" when nothing may be sent
        QString transcriptAfter;
    } cases[] = {
        {"prefix from the user name", "[###System:]Be kind.[###User:]Hi[###Assistant:]Hello", "How?", 4096, "Bob",
         "system:Be kind. | user:[Bob] Hi | assistant:Hello | user:[Bob] How?",
         "System:Be kind.\nUser:Hi\nAssistant:Hello\nUser:How?\nAssistant:Fine."},
        {"budget 92 of 4096 with an input of 3700: the older message is cut",
         "[###User:]" + words(100) + "[###Assistant:]ok", words(3700), 4096, "",
         "user:" + words(91).toStdString() + " | assistant:ok | user:" + words(3700).toStdString(),
         "User:" + words(100) + "\nAssistant:ok\nUser:" + words(3700) + "\nSystem Message:The context above had been "
         "truncated to fit to (4096 tokens) of Context length set in CTX Settings\nAssistant:Fine."},
        {"input larger than the context", "[###User:]Hi", words(1000), 1000, "", "",
         "User:Hi\nSystem Message:The Input text (1080 tokens) is larger than specified Context Length (1000 tokens). "
         "You need to increase Context length in CTX Settings"},
        {"empty input after an answer: an empty question", "[###User:]Hi[###Assistant:]Hello", "", 4096, "",
         "user:Hi | assistant:Hello | user:", "User:Hi\nAssistant:Hello\nUser:\nAssistant:Fine."},
        {"empty input after a question: asked again", "[###Assistant:]Hello[###User:]Again?", "", 4096, "",
         "assistant:Hello | user:Again?", "Assistant:Hello\nUser:Again?\nAssistant:Fine."},
        {"empty input after a failed question: asked again, the notice gone",
         "[###Assistant:]Hello[###User:]Again?[###System Message:]No AI server is set.", "", 4096, "",
         "assistant:Hello | user:Again?", "Assistant:Hello\nUser:Again?\nAssistant:Fine."},
    };
    for (const auto& c : cases) {
        const size_t before = server.requests().size();
        auto view = open(c.transcript);
        view->GetDocument()->m_ContextLength = c.contextLength;
        view->GetDocument()->m_UserName = c.userName;
        send(*view, c.input);
        if (c.sent.empty())
            EXPECT_EQ(server.requests().size(), before) << c.what;
        else
            EXPECT_EQ(sent(), c.sent) << c.what;
        EXPECT_EQ(text(*view), c.transcriptAfter) << c.what;
        // A message that was not sent stays in the input, with its undo step.
        EXPECT_EQ(view->m_Input.GetPlainText(), c.sent.empty() ? c.input : QString()) << c.what;
        if (c.sent.empty())
            EXPECT_TRUE(view->m_Input.CanUndo()) << c.what;
    }
}

// Attached documents follow the Documents tag in list order; without the tag
// they are not used. The global system block goes first, the embedding at its tag.
TEST_F(ChatRequest, DocumentsEmbeddingAndGlobalSystemBlock)
{
    FakeProject project;
    ScopedProjectHost host(&project);
    project.add(2, 11, "Chapter one text.");
    project.add(12, 12, "A misty harbour.");
    tw::GlobalSystemBlocks() = {{4, "note", 1}, {3, "Global rule.", 2}, {3, "second, unused", 2}};
    auto view = open("[###Embedding][###Documents][###User:]Go on");
    view->m_EmbeddingBlocks = {{4, "Story bible\nmore", 3}, {1, "Who?", 1}, {2, "Me.", 1}};
    tw::CAiDoc& doc = *view->GetDocument();
    doc.m_Tags.AddItem("Place", 0, 12, 12, 0);
    doc.m_Tags.AddItem("Unknown", 0, 2, 99, 0);
    doc.m_Tags.AddItem("Chapter", 0, 2, 11, 0);
    send(*view, "Next");
    EXPECT_EQ(sent(), "system:Global rule. | user:Who? | assistant:Me. | system:A misty harbour. | "
                      "user:Continue writing. | assistant:Chapter one text. | user:Go on | user:Next");
    EXPECT_EQ(view->m_Transcript.GetStyle(6).label, "Story bible");

    auto plain = open("[###User:]Go on", "d.chat");
    plain->GetDocument()->m_Tags.AddItem("Chapter", 0, 2, 11, 0);
    send(*plain, "Next");
    EXPECT_EQ(sent(), "system:Global rule. | user:Go on | user:Next");
}

// Before anything else used the global system block, a chat is the first: the
// stored block goes out with its request.
TEST_F(ChatRequest, TheFirstRequestSendsTheStoredGlobalSystemBlock)
{
    const QString file = dir.file("docs/Tamblewick/AISettings/GlobalSystem.sys");
    QDir().mkpath(QFileInfo(file).absolutePath());
    ASSERT_TRUE(tw::SaveChatBlocksFile(file, {{3, "Global rule.", 2}}));
    auto view = open("[###User:]Go on");
    send(*view, "Next");
    EXPECT_EQ(sent(), "system:Global rule. | user:Go on | user:Next");
}

// Text left with a lone surrogate by an edit still goes out, the broken unit as U+FFFD.
TEST_F(ChatRequest, BrokenTextIsSentWithReplacementCharacters)
{
    auto view = open("[###User:]Hi");
    view->m_Transcript.AppendText(QString(QChar(char16_t(0xD83D))) + "!");
    send(*view, QString("Bye") + QChar(char16_t(0xDC00)));
    EXPECT_EQ(sent(), "user:Hi\xEF\xBF\xBD! | user:Bye\xEF\xBF\xBD");
}

// The streamed answer: the echoed role prefix goes, turn markers become tags
// even when split between two pieces, server errors become one System Message.
TEST_F(ChatRequest, StreamedAnswerLosesPrefixesAndGainsTurnTags)
{
    const struct {
        const char* what;
        QString transcript;
        const char* assistantName;
        std::vector<std::string> pieces;
        std::string rawBody;
        QString lastBlocks;
    } cases[] = {
        {"prefix at the start", "[###User:]Hi", "Alice", {"[Ali", "ce] Hello", " there."}, "",
         "Assistant:Hello there."},
        {"only the first prefix goes", "[###User:]Hi", "Alice",
         {"[Alice] One [Alice] two"}, "", "Assistant:One [Alice] two"},
        {"turn marker split across pieces",
         "[###Roleplay:]{user_tag = ### User:}{assistant_tag=### Assistant:}[###User:]Hi", "",
         {"Sure.### Us", "er: more", "### Assistant: and back"}, "",
         "Assistant:Sure.\nUser: more\nAssistant: and back"},
        {"server error event", "[###User:]Hi", "", {},
         "data: {\"error\":{\"message\":\"model overloaded\"}}\n\n", "System Message:model overloaded"},
    };
    for (const auto& c : cases) {
        server.setDefaultReply({.body = c.rawBody.empty() ? sseAnswer(c.pieces) : c.rawBody, .delayBetweenMs = 0});
        auto view = open(c.transcript);
        view->GetDocument()->m_AssistantName = c.assistantName;
        const QString before = text(*view);
        send(*view, "Q");
        const QString all = text(*view);
        EXPECT_TRUE(all.endsWith("User:Q\n" + c.lastBlocks)) << c.what << "\n" << all.toStdString();
        // The question and the whole answer, its tag included, are one undo
        // step with the message taken out of the input: Undo from either
        // brings both back, Redo makes it all again.
        view->m_Transcript.Undo();
        EXPECT_EQ(text(*view), before) << c.what;
        EXPECT_EQ(view->m_Input.GetPlainText(), "Q") << c.what;
        view->m_Input.Redo();
        EXPECT_EQ(text(*view), all) << c.what;
        EXPECT_EQ(view->m_Input.GetPlainText(), "") << c.what;
    }
}

// "Stop" while the answer streams keeps what came, adds the client's text for
// a stopped answer and leaves one undo step for it all, the question and the
// message taken out of the input included.
TEST_F(ChatRequest, StopKeepsTheTextAsOneUndoStep)
{
    std::vector<std::string> pieces;
    for (int i = 0; i < 200; ++i)
        pieces.push_back(" w" + std::to_string(i));
    server.setDefaultReply({.body = sseAnswer(pieces), .pieceSize = 40, .delayBetweenMs = 30});
    auto view = open("[###User:]Hi");
    view->m_Input.ReplaceText("Tell");
    view->OnStart();
    ASSERT_TRUE(twtest::waitFor([&] { return text(*view).contains(" w3"); }));
    EXPECT_TRUE(view->IsBusy());
    view->OnCommand(tw::CAiView::ID_STOP);
    ASSERT_TRUE(waitIdle(*view));
    const QString all = text(*view);
    EXPECT_TRUE(all.contains("Assistant: w0 w1 w2 w3")) << all.toStdString();
    EXPECT_TRUE(all.endsWith("\nSystem Message:The answer was stopped.")) << all.toStdString();
    EXPECT_FALSE(all.contains(" w199"));
    EXPECT_TRUE(view->m_RunButtons.findItem(10)->visible);
    EXPECT_FALSE(view->m_Transcript.m_bLocked);
    view->m_Transcript.Undo();
    EXPECT_EQ(text(*view), "User:Hi");
    EXPECT_EQ(view->m_Input.GetPlainText(), "Tell");
    view->m_Transcript.Redo();
    EXPECT_EQ(text(*view), all);
    EXPECT_EQ(view->m_Input.GetPlainText(), "");
}

// A worker that ignores the stop: the view is idle once the wait ran out, a new
// "Start" works and nothing the old worker posts later reaches the new answer.
TEST_F(ChatRequest, TimedOutStopLeavesTheNextRequestAlone)
{
    std::mutex mutex;
    std::condition_variable wake;
    bool open_ = false;
    std::atomic<bool> inside{false};
    auto view = open("[###User:]Hi");
    view->m_Request.SetStopWaitMs(300);
    view->m_Request.SetRunner([&](LlmClient&, const std::string&, const tw::LlmSampling&,
                                  const LlmClient::ChunkCallback& piece, const LlmClient::DoneCallback& done) {
        inside = true;
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return open_; });
        piece("LATE");
        done("LATE", "late error");
    });
    auto release = [&] {
        std::lock_guard lock(mutex);
        open_ = true;
        wake.notify_all();
    };
    struct Guard { std::function<void()> f; ~Guard() { f(); } } guard{release};
    view->m_Input.ReplaceText("first");
    view->OnStart();
    ASSERT_TRUE(twtest::waitFor([&] { return inside.load(); }));
    view->OnStop();
    ASSERT_TRUE(twtest::waitFor([&] { return !view->IsBusy(); }));
    EXPECT_TRUE(view->m_RunButtons.findItem(10)->visible);

    view->m_Request.SetRunner([](LlmClient& c, const std::string& prompt, const tw::LlmSampling& s,
                                 const LlmClient::ChunkCallback& p, const LlmClient::DoneCallback& d) {
        c.Chat(prompt, p, d, s.temperature, s.maxTokens, s.topP);
    });
    view->m_Input.ReplaceText("second");
    view->OnStart();
    release();
    ASSERT_TRUE(twtest::waitFor([&] { return view->m_Request.WorkersAlive() == 0 && !view->IsBusy(); }));
    QTest::qWait(50);
    EXPECT_EQ(text(*view), "User:Hi\nUser:first\nUser:second\nAssistant:Fine.");
}

// While the answer streams, the commands that rebuild the transcript are off
// (they would clear its history and break the answer's undo step).
TEST_F(ChatRequest, RebuildingCommandsAreOffWhileBusy)
{
    server.setDefaultReply({.body = sseAnswer({"a", "b", "c"}), .pieceSize = 20, .delayBetweenMs = 60});
    auto view = open("[###User:]Hi[###Assistant:]Hello");
    view->m_Input.ReplaceText("More");
    view->OnStart();
    ASSERT_TRUE(view->IsBusy());
    for (int id : {tw::CAiView::ID_REMOVE_LAST, tw::CAiView::ID_REPEAT, tw::CAiView::ID_CLEAR,
                   tw::CAiView::ID_REVERSE_ROLES, tw::CAiView::ID_SWAP_MESSAGES, tw::CAiView::ID_SWAP_TAGS,
                   tw::CAiView::ID_SET_ROLEPLAY, tw::CAiView::ID_CONTINUE, tw::CAiView::ID_START}) {
        EXPECT_FALSE(view->IsCommandEnabled(id)) << id;
        EXPECT_FALSE(view->OnCommand(id)) << id;
    }
    EXPECT_TRUE(view->IsCommandEnabled(tw::CAiView::ID_STOP));
    EXPECT_TRUE(view->IsCommandEnabled(tw::CAiView::ID_INCREASE_FONT));
    EXPECT_FALSE(view->m_ToolButtons.findItem(7)->enabled);
    QMenu* menu = view->ViewMenus().front();
    emit menu->aboutToShow();
    for (QAction* a : menu->actions())
        if (a->text() == "Remove Last" || a->text() == "Start") {
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        }
    ASSERT_TRUE(waitIdle(*view));
    EXPECT_TRUE(text(*view).endsWith("User:More\nAssistant:abc"));
    EXPECT_TRUE(view->IsCommandEnabled(tw::CAiView::ID_REMOVE_LAST));
    EXPECT_FALSE(view->IsCommandEnabled(tw::CAiView::ID_STOP));
}

// Every way of replacing or editing the transcript, tried while an answer
// streams into it, waits: nothing is written under the stream, no dialog
// opens, and the answer lands whole after the question it answers.
TEST_F(ChatRequest, TranscriptCommandsWaitForTheStreamingAnswer)
{
    server.setDefaultReply({.body = sseAnswer({"a", "b", "c"}), .pieceSize = 20, .delayBetweenMs = 80});
    int dialogs = 0;
    answerTemplateAndRoleplay(&dialogs);
    using V = tw::CAiView;
    const struct {
        const char* what;
        std::function<void(V&)> run;
    } cases[] = {
        {"Use now", [](V& v) { v.OnCommand(V::ID_PROMPT_TEMPLATE); }},
        {"Prompt Template button", [](V& v) { v.m_ToolButtons.onClick(5); }},
        {"Clear", [](V& v) { v.OnCommand(V::ID_CLEAR); }},
        {"Remove Last", [](V& v) { v.OnCommand(V::ID_REMOVE_LAST); }},
        {"Regenerate", [](V& v) { v.OnCommand(V::ID_REPEAT); }},
        {"Reverse Roles", [](V& v) { v.OnCommand(V::ID_REVERSE_ROLES); }},
        {"Swap Messages", [](V& v) { v.OnCommand(V::ID_SWAP_MESSAGES); }},
        {"Swap Messages and Tags", [](V& v) { v.OnCommand(V::ID_SWAP_TAGS); }},
        {"Role-play", [](V& v) { v.OnCommand(V::ID_SET_ROLEPLAY); }},
        {"Roleplay button", [](V& v) { v.m_ToolButtons.onClick(12); }},
        {"a chosen word", [](V& v) { v.m_Transcript.SetSelection(0, 3); v.InsertText("WORD", 0); }},
        {"the file read again", [](V& v) { EXPECT_FALSE(v.ReopenDocument(v.DocumentPath())); }},
    };
    for (const auto& c : cases) {
        dialogs = 0;
        auto view = open("[###User:]Hi[###Assistant:]Hello");
        view->m_Input.ReplaceText("More");
        view->OnStart();
        ASSERT_TRUE(twtest::waitFor([&] { return text(*view).endsWith("Assistant:a"); })) << c.what;
        ASSERT_TRUE(view->IsBusy()) << c.what;
        c.run(*view);
        EXPECT_EQ(dialogs, 0) << c.what;
        ASSERT_TRUE(waitIdle(*view)) << c.what;
        EXPECT_EQ(text(*view), "User:Hi\nAssistant:Hello\nUser:More\nAssistant:abc") << c.what;
        EXPECT_EQ(view->m_Input.GetPlainText(), "") << c.what;
        // Once the answer is in, the command runs.
        EXPECT_TRUE(view->IsCommandEnabled(V::ID_PROMPT_TEMPLATE)) << c.what;
        EXPECT_TRUE(view->m_ToolButtons.findItem(5)->enabled) << c.what;
    }
}

// While the answer streams both text areas are locked: no way of pasting,
// cutting or undoing changes them (keys, the view's commands, the areas' own).
TEST_F(ChatRequest, LockedAreasRefusePasteAndCutWhileTheAnswerStreams)
{
    server.setDefaultReply({.body = sseAnswer({"abcd"}), .delayBeforeMs = 1500});
    auto view = open("[###User:]Keep this");
    view->m_Input.ReplaceText("Go");
    view->OnStart();
    ASSERT_TRUE(view->IsBusy());
    QGuiApplication::clipboard()->setText("PASTED");
    struct Action {
        const char* name;
        std::function<void(tw::CAiView&, tw::TextRenderer&)> run;
    };
    const Action actions[] = {
        {"Ctrl+V", [](tw::CAiView& v, tw::TextRenderer&) { QTest::keyClick(&v, Qt::Key_V, Qt::ControlModifier); }},
        {"Paste command", [](tw::CAiView& v, tw::TextRenderer&) { v.OnCommand(tw::CAiView::ID_PASTE); }},
        {"Ctrl+X", [](tw::CAiView& v, tw::TextRenderer&) { QTest::keyClick(&v, Qt::Key_X, Qt::ControlModifier); }},
        {"the area's Cut", [](tw::CAiView&, tw::TextRenderer& r) { r.Cut(); }},
        {"the area's Paste", [](tw::CAiView&, tw::TextRenderer& r) { r.Paste(); }},
        {"Undo command", [](tw::CAiView& v, tw::TextRenderer&) { v.OnCommand(tw::CAiView::ID_UNDO); }},
        {"Redo command", [](tw::CAiView& v, tw::TextRenderer&) { v.OnCommand(tw::CAiView::ID_REDO); }},
    };
    for (bool input : {false, true}) {
        tw::TextRenderer& area = input ? view->m_Input : view->m_Transcript;
        for (const Action& a : actions) {
            ASSERT_TRUE(view->IsBusy()) << a.name;
            view->ActivateInput(input);
            area.SetSelection(0, 5);   // the User tag and "Keep" in the transcript
            const QString before = area.GetTextWithTagNames();
            a.run(*view, area);
            // Nothing streams yet (the server answers after a while): the text stays exactly.
            EXPECT_EQ(area.GetTextWithTagNames(), before) << a.name << (input ? " in the input" : " in the transcript");
        }
    }
    ASSERT_TRUE(waitIdle(*view));
    EXPECT_EQ(text(*view), "User:Keep this\nUser:Go\nAssistant:abcd");
}

// A server that says nothing: after a short silence the user is asked, and
// the request ends unless they want to keep waiting.
TEST_F(ChatRequest, ASilentServerIsReportedAndWaitedForOnlyWhenWanted)
{
    const struct {
        int answer;
        QString ends;
    } cases[] = {
        {tw::ui::IDNO, "User:Anyone?\nSystem Message:The answer was stopped."},
        {tw::ui::IDYES, "Assistant:late"},
    };
    for (const auto& c : cases) {
        server.setDefaultReply({.body = sseAnswer({"late"}), .delayBeforeMs = 1500});
        auto view = open("[###User:]Hi");
        twtest::MessageBoxRecorder boxes({c.answer});
        view->m_Input.ReplaceText("Anyone?");
        // The silence limit of the request's client, short for the test.
        view->m_Request.SetRunner([](LlmClient& client, const std::string& prompt, const tw::LlmSampling& s,
                                     const LlmClient::ChunkCallback& piece, const LlmClient::DoneCallback& done) {
            client.limits.silenceNoticeMs = 300;
            client.Chat(prompt, piece, done, s.temperature, s.maxTokens, s.topP);
        });
        view->OnStart();
        ASSERT_TRUE(waitIdle(*view));
        ASSERT_EQ(boxes.requests().size(), 1u) << c.answer;
        EXPECT_TRUE(boxes.lastText().startsWith("The server has not answered for 1 second."))
            << boxes.lastText().toStdString();
        EXPECT_TRUE(text(*view).endsWith(c.ends)) << text(*view).toStdString();
    }
}

// A chat whose key would go in the clear to another machine asks before its
// first request; refused, nothing is sent and nothing typed is lost; allowed,
// the chat does not ask again.
TEST_F(ChatRequest, AKeyInTheClearIsAskedForOnceBeforeItIsSent)
{
    auto view = open("[###User:]Hi");
    view->GetDocument()->m_ApiUrl = "http://127.evil.example:9";
    int sent = 0;
    view->m_Request.SetRunner([&](LlmClient&, const std::string&, const tw::LlmSampling&,
                                  const LlmClient::ChunkCallback& piece, const LlmClient::DoneCallback&) {
        ++sent;
        piece("ok");
    });
    for (auto command : {tw::CAiView::ID_START, tw::CAiView::ID_CONTINUE}) {
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
        view->m_Input.ReplaceText("Typed");
        view->OnCommand(command);
        ASSERT_EQ(boxes.requests().size(), 1u) << command;
        EXPECT_TRUE(boxes.lastText().contains("in the clear")) << boxes.lastText().toStdString();
        EXPECT_FALSE(view->IsBusy());
        EXPECT_EQ(view->m_Input.GetPlainText(), "Typed");
        EXPECT_EQ(text(*view), "User:Hi");
    }
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        send(*view, "First");
        send(*view, "Second");
        EXPECT_EQ(boxes.requests().size(), 1u);
    }
    EXPECT_EQ(sent, 2);
    EXPECT_TRUE(server.requests().empty());
}

// A chat with no server says so in the program's own words, sends nothing and
// leaves no empty answer; once a server is set for the program (the AI
// assistant's Server Setting) or for chats, the open chat talks to it.
TEST_F(ChatRequest, AChatWithoutAServerSaysSoAndFollowsTheServerOnceSet)
{
    const struct {
        const char* what;
        const char* prefix;   // where the server is stored
    } cases[] = {{"the program's server", "GLBCurrent_"}, {"the last chat's server", "Current_"}};
    for (const auto& c : cases) {
        for (const char* name : {"API", "APIkey", "Model", "APItype"}) {
            tw::Settings::remove(tw::kAiSection, QStringLiteral("GLBCurrent_") + name);
            tw::Settings::remove(tw::kAiSection, QStringLiteral("Current_") + name);
        }
        auto view = open("[###User:]Hi");
        view->GetDocument()->m_ApiUrl.clear();
        const size_t before = server.requests().size();
        send(*view, "Hello?");
        EXPECT_EQ(text(*view), "User:Hi\nUser:Hello?\nSystem Message:No AI server is set: choose one in the server "
                               "settings first.")
            << c.what;
        EXPECT_EQ(server.requests().size(), before) << c.what;

        const QString prefix = QString::fromLatin1(c.prefix);
        tw::Settings::setString(tw::kAiSection, prefix + "API", QString::fromStdString(server.baseUrl()));
        tw::Settings::setString(tw::kAiSection, prefix + "Model", "local");
        tw::Settings::setInt(tw::kAiSection, prefix + "APItype", tw::kApiLmStudio);
        send(*view, "Again?");
        ASSERT_EQ(server.requests().size(), before + 1) << c.what;
        EXPECT_EQ(nlohmann::json::parse(server.requests().back().body)["model"], "local") << c.what;
        EXPECT_TRUE(text(*view).endsWith("User:Again?\nAssistant:Fine.")) << c.what << "\n" << text(*view).toStdString();
    }
}

// Closing the chat while the answer streams stops the request and saves what
// came (the shell asks the view before its tab goes).
TEST_F(ChatRequest, ClosingWhileStreamingStopsAndSaves)
{
    const std::string first = twtest::sseDelta("\"part one\"");
    server.setDefaultReply({.body = first + twtest::sseDelta("\" part two\""), .pieceSize = first.size(),
                            .delayBetweenMs = 3000});
    QString path;
    {
        auto view = open("[###User:]Hi");
        path = view->DocumentPath();
        view->m_Input.ReplaceText("Go");
        view->OnStart();
        ASSERT_TRUE(twtest::waitFor([&] { return text(*view).contains("part one"); }));
        EXPECT_TRUE(view->SaveBeforeClose());
        EXPECT_FALSE(view->IsBusy());
    }
    tw::TextRenderer saved;
    ASSERT_TRUE(saved.LoadFromFile(path));
    EXPECT_TRUE(saved.GetPlainText().endsWith("Go\n[Assistant:]part one")) << saved.GetPlainText().toStdString();
}

// ---- Transcript commands ------------------------------------------------------

TEST_F(ChatRequest, RemoveLastRepeatAndContinue)
{
    auto view = open("Lead text[###User:]Q1[###Assistant:]A1[###User:]\nQ2\n[###Assistant:]A2[###System Message:]oops");
    view->OnCommand(tw::CAiView::ID_REMOVE_LAST);
    EXPECT_EQ(text(*view), "Lead text\nUser:Q1\nAssistant:A1");
    EXPECT_EQ(view->m_Input.GetPlainText(), "Q2");
    view->m_Transcript.Undo();
    EXPECT_EQ(text(*view), "Lead text\nUser:Q1\nAssistant:A1\nUser:\nQ2\n\nAssistant:A2\nSystem Message:oops");

    // Without a question there is nothing to remove: the transcript stays as
    // it is (its notices and line breaks too), with no step, and the chat unchanged.
    auto noUser = open("[###System:]S[###System Message:]x[###Assistant:]\nA\n", "n.chat");
    noUser->m_Input.ReplaceText("typed");
    noUser->m_Transcript.InsertTextAt(0, "!");
    noUser->m_Transcript.Undo();   // a step to make again
    noUser->m_Transcript.SetModified(false);
    const QString unchanged = text(*noUser);
    noUser->OnCommand(tw::CAiView::ID_REMOVE_LAST);
    EXPECT_EQ(text(*noUser), unchanged);
    EXPECT_EQ(noUser->m_Input.GetPlainText(), "typed");
    EXPECT_EQ(noUser->m_Transcript.UndoCount(), 0u);
    EXPECT_EQ(noUser->m_Transcript.RedoCount(), 1u);
    EXPECT_FALSE(noUser->IsModified());

    auto repeat = open("[###User:]Q1[###Assistant:]A1", "r.chat");
    repeat->OnCommand(tw::CAiView::ID_REPEAT);
    ASSERT_TRUE(waitIdle(*repeat));
    EXPECT_EQ(sent(), "user:Q1");
    EXPECT_EQ(text(*repeat), "User:Q1\nAssistant:Fine.");

    const size_t before = server.requests().size();
    auto nothing = open("[###System:]S", "e.chat");
    nothing->OnCommand(tw::CAiView::ID_REPEAT);
    EXPECT_FALSE(nothing->IsBusy());
    EXPECT_EQ(server.requests().size(), before);

    auto cont = open("[###User:]Q[###Assistant:]Once upon", "k.chat");
    cont->GetDocument()->m_UserName = "Bob";
    cont->m_Input.ReplaceText("discarded");
    cont->OnCommand(tw::CAiView::ID_CONTINUE);
    ASSERT_TRUE(waitIdle(*cont));
    EXPECT_EQ(sent(), "user:[Bob] Q | assistant:Once upon | user:[narrator] Continue writing...");
    EXPECT_EQ(text(*cont), "User:Q\nAssistant:Once upon\nFine.");
    EXPECT_TRUE(cont->m_Input.GetPlainText().isEmpty());
}

// Every command that asks the server is one undo step of all it changes: the
// exchange it takes out to ask again, the message it takes out of the input,
// the question and the answer (or the server's notice). One Undo, from the
// Edit menu, brings the transcript and the input back as they were; Redo makes
// it all again. A command that sends nothing takes no step.
TEST_F(ChatRequest, EveryCommandThatAsksIsOneUndoStep)
{
    using V = tw::CAiView;
    const std::string refused = "data: {\"error\":{\"message\":\"model overloaded\"}}\n\n";
    const struct {
        const char* what;
        const char* chat;
        const char* input;
        int command;
        std::string reply;   // empty: "Fine."
        bool sends;
    } cases[] = {
        {"Start", "[###User:]Q1[###Assistant:]A1", "Q2", V::ID_START, {}, true},
        {"Start with an empty input asks again", "[###User:]Q1[###Assistant:]A1[###User:]Q2[###System Message:]down",
         "", V::ID_START, {}, true},
        {"Start answered by a notice", "[###User:]Q1", "Q2", V::ID_START, refused, true},
        {"Continue", "[###User:]Q[###Assistant:]Once upon", "dropped", V::ID_CONTINUE, {}, true},
        {"Repeat", "[###User:]Q1[###Assistant:]A1", "draft", V::ID_REPEAT, {}, true},
        {"Repeat answered by a notice", "[###User:]Q1[###Assistant:]A1", "", V::ID_REPEAT, refused, true},
        {"Repeat with no question sends the draft", "[###System:]S", "draft", V::ID_REPEAT, {}, true},
        {"Repeat with nothing to ask", "[###System:]S", "", V::ID_REPEAT, {}, false},
    };
    for (const auto& c : cases) {
        server.setDefaultReply({.body = c.reply.empty() ? sseAnswer({"Fine."}) : c.reply});
        auto view = open(c.chat);
        view->m_Input.ReplaceText(c.input);
        const QString transcript = text(*view);
        const QString input = view->m_Input.GetPlainText();
        const size_t requests = server.requests().size();
        const size_t steps = view->m_Transcript.UndoCount();
        view->OnCommand(c.command);
        ASSERT_TRUE(waitIdle(*view)) << c.what;
        EXPECT_EQ(server.requests().size(), requests + (c.sends ? 1 : 0)) << c.what;
        const QString after = text(*view);
        const QString inputAfter = view->m_Input.GetPlainText();
        if (!c.sends) {
            EXPECT_EQ(after, transcript) << c.what;
            EXPECT_EQ(view->m_Transcript.UndoCount(), steps) << c.what;
            continue;
        }
        EXPECT_NE(after, transcript) << c.what;
        ASSERT_TRUE(view->CanRunEditCommand(V::EditCommand::Undo)) << c.what;
        view->RunEditCommand(V::EditCommand::Undo);
        EXPECT_EQ(text(*view), transcript) << c.what;
        EXPECT_EQ(view->m_Input.GetPlainText(), input) << c.what;
        view->RunEditCommand(V::EditCommand::Redo);
        EXPECT_EQ(text(*view), after) << c.what;
        EXPECT_EQ(view->m_Input.GetPlainText(), inputAfter) << c.what;
    }
}

// Every command that replaces the conversation is one undo step that leaves
// the steps before it in place; Redo makes it again. Clear with no default
// prompt file (a fresh install) included.
TEST_F(ChatRequest, EveryCommandThatReplacesTheTranscriptIsOneUndoStep)
{
    const QString chat = "[###System:]S[###Roleplay:]{user = Ann}[###User:]Q1[###Assistant:]A1[###User:]Q2[###Assistant:]A2";
    const struct { const char* what; const char* prompt; int command; } cases[] = {
        {"Clear with a default prompt", "[###User:]Fresh start", tw::CAiView::ID_CLEAR},
        {"Clear without a default prompt file", nullptr, tw::CAiView::ID_CLEAR},
        {"Clear with a prompt of comments only", "// nothing\n", tw::CAiView::ID_CLEAR},
        {"Use now", nullptr, tw::CAiView::ID_PROMPT_TEMPLATE},
        {"Remove Last", nullptr, tw::CAiView::ID_REMOVE_LAST},
        {"Reverse roles", nullptr, tw::CAiView::ID_REVERSE_ROLES},
        {"Swap messages", nullptr, tw::CAiView::ID_SWAP_MESSAGES},
        {"Swap messages and tags", nullptr, tw::CAiView::ID_SWAP_TAGS},
        {"Role-play names", nullptr, tw::CAiView::ID_SET_ROLEPLAY},
    };
    answerTemplateAndRoleplay();
    // Clear asks first; here the writer lets the conversation go.
    twtest::MessageBoxRecorder clearAnswers(std::vector<int>(8, tw::ui::IDYES));
    for (const auto& c : cases) {
        QDir(dir.file("program/AISettings")).removeRecursively();
        QDir(dir.file("docs/Tamblewick/AISettings")).removeRecursively();
        if (c.prompt)
            dir.write("program/AISettings/DefaultPrompt.txt", c.prompt);
        auto view = open(chat);
        tw::TextRenderer& t = view->m_Transcript;
        const QString loaded = text(*view);
        t.InsertTextAt(t.CellCount() - 1, "!");   // a step of the writer's before the command
        const QString before = text(*view);
        t.SetModified(false);
        view->OnCommand(c.command);
        const QString after = text(*view);
        EXPECT_NE(after, before) << c.what;
        EXPECT_TRUE(view->IsModified()) << c.what;
        t.Undo();
        EXPECT_EQ(text(*view), before) << c.what;
        t.Undo();
        EXPECT_EQ(text(*view), loaded) << c.what;
        t.Redo();
        t.Redo();
        EXPECT_EQ(text(*view), after) << c.what;
    }

    // Ctrl+Z from the input where the writer types, which has no step of its
    // own, takes back "Clear" (and Ctrl+Y makes it again); with a step of its
    // own, that goes first.
    {
        QDir(dir.file("program/AISettings")).removeRecursively();
        auto view = open(chat, "z.chat");
        const QString before = text(*view);
        view->OnCommand(tw::CAiView::ID_CLEAR);
        const QString cleared = text(*view);
        ASSERT_TRUE(view->InputIsActive());
        key(*view, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(text(*view), before);
        key(*view, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(text(*view), cleared);
        view->m_Input.ReplaceText("draft");
        key(*view, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(view->m_Input.GetPlainText(), "");
        EXPECT_EQ(text(*view), cleared);
        key(*view, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(text(*view), before);
    }

    // "Continue" sends its own words: what was typed in the input comes back with one Undo there.
    tw::setAiDialogHook(nullptr);
    auto view = open(chat, "k.chat");
    view->m_Input.ReplaceText("typed, not sent");
    view->OnCommand(tw::CAiView::ID_CONTINUE);
    ASSERT_TRUE(waitIdle(*view));
    EXPECT_EQ(view->m_Input.GetPlainText(), "");
    view->m_Input.Undo();
    EXPECT_EQ(view->m_Input.GetPlainText(), "typed, not sent");
}

// A command that changes the conversation is taken back by one Ctrl+Z and
// made again by one Ctrl+Y, from the input box where a draft waits or from
// the transcript. Remove Last and Reverse Roles put the last message into the
// input in the same step: Ctrl+Z brings back the exchange and the draft as it
// was typed; a command that leaves the input alone leaves the draft alone.
TEST_F(ChatRequest, OneCtrlZTakesBackACommandAndTheDraftStays)
{
    const struct {
        const char* what;
        int command;
        const char* chat;
        const char* moved;   // what the command puts in the input ("" : the draft stays)
    } cases[] = {
        {"Remove Last", tw::CAiView::ID_REMOVE_LAST, "[###User:]Q1[###Assistant:]A1[###User:]Q2[###Assistant:]A2", "Q2"},
        {"Reverse Roles", tw::CAiView::ID_REVERSE_ROLES, "[###User:]Q[###Assistant:]A", "A"},
        {"Swap messages", tw::CAiView::ID_SWAP_MESSAGES, "[###User:]Q[###Assistant:]A", ""},
    };
    for (const auto& c : cases) {
        for (const bool fromInput : {true, false}) {
            const std::string what = std::string(c.what) + (fromInput ? ", from the input" : ", from the transcript");
            auto view = open(c.chat);
            view->show();
            view->ActivateInput(true);
            QTest::keyClicks(view.get(), "my draft");
            ASSERT_EQ(view->m_Input.GetPlainText(), "my draft") << what;
            const QString before = text(*view);
            view->OnCommand(c.command);
            const QString after = text(*view);
            const QString input = *c.moved ? QString(c.moved) : QStringLiteral("my draft");
            ASSERT_NE(after, before) << what;
            EXPECT_EQ(view->m_Input.GetPlainText(), input) << what;
            view->ActivateInput(fromInput);
            key(*view, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(text(*view), before) << what;
            EXPECT_EQ(view->m_Input.GetPlainText(), "my draft") << what;
            key(*view, Qt::Key_Y, Qt::ControlModifier);
            EXPECT_EQ(text(*view), after) << what;
            EXPECT_EQ(view->m_Input.GetPlainText(), input) << what;
            // Edit > Undo does what Ctrl+Z does.
            EXPECT_TRUE(view->RunEditCommand(DocumentView::EditCommand::Undo)) << what;
            EXPECT_EQ(text(*view), before) << what;
            EXPECT_EQ(view->m_Input.GetPlainText(), "my draft") << what;
            // Then the draft's own typing, a word at a time.
            view->ActivateInput(true);
            key(*view, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(view->m_Input.GetPlainText(), "my ") << what;
            EXPECT_EQ(text(*view), before) << what;
        }
    }
}

// A command that changes the role names with the conversation (Reverse Roles,
// role-play names) changes them in its one step: Ctrl+Z brings back the text
// and the names, Ctrl+Y makes both again. Back where it was saved, the chat is
// not modified, whatever the command changed and however often it was painted.
TEST_F(ChatRequest, UndoTakesBackTheNamesAndReturnsToTheSavedChat)
{
    answerTemplateAndRoleplay();   // role-play: the user becomes "Bob"
    const struct {
        const char* what;
        int command;
        const char* chat;
        const char* user;        // the names as saved
        const char* assistant;
        const char* newUser;     // the names after the command
        const char* newAssistant;
    } cases[] = {
        {"Reverse Roles", tw::CAiView::ID_REVERSE_ROLES, "[###System:]S[###User:]Q[###Assistant:]A", "Ann", "Al",
         "Al", "Ann"},
        {"Reverse Roles, only the names change", tw::CAiView::ID_REVERSE_ROLES, "[###System:]S", "Ann", "Al", "Al",
         "Ann"},
        {"Role-play names", tw::CAiView::ID_SET_ROLEPLAY, "[###Roleplay:]{user=Ann}[###User:]Q", "Ann", "Al", "Bob",
         "Al"},
        {"Role-play names, only the names change", tw::CAiView::ID_SET_ROLEPLAY, "[###System:]S[###User:]Q", "Ann",
         "Al", "Bob", "Al"},
        {"Remove Last", tw::CAiView::ID_REMOVE_LAST, "[###User:]Q1[###Assistant:]A1[###User:]Q2", "Ann", "Al", "Ann",
         "Al"},
        {"Swap messages", tw::CAiView::ID_SWAP_MESSAGES, "[###User:]Q[###Assistant:]A", "Ann", "Al", "Ann", "Al"},
    };
    for (const auto& c : cases) {
        auto view = open(c.chat);
        view->show();
        tw::CAiDoc& doc = *view->GetDocument();
        tw::TextRenderer& t = view->m_Transcript;
        // Saved as it is, with these names.
        doc.m_UserName = c.user;
        doc.m_AssistantName = c.assistant;
        t.SetStyleLabel(1, c.user);
        t.SetStyleLabel(2, c.assistant);
        doc.m_bModified = 1;
        ASSERT_TRUE(view->SaveDocument()) << c.what;
        ASSERT_FALSE(view->IsModified()) << c.what;
        const QString before = text(*view);
        const size_t steps = t.UndoCount();
        const auto expectNames = [&](const char* user, const char* assistant, const std::string& when) {
            EXPECT_EQ(doc.m_UserName, user) << c.what << when;
            EXPECT_EQ(doc.m_AssistantName, assistant) << c.what << when;
            EXPECT_EQ(t.GetStyle(1).label, user) << c.what << when;
            EXPECT_EQ(t.GetStyle(2).label, assistant) << c.what << when;
        };

        view->OnCommand(c.command);
        view->repaint();
        const QString after = text(*view);
        expectNames(c.newUser, c.newAssistant, ", after the command");
        EXPECT_TRUE(view->IsModified()) << c.what;
        EXPECT_EQ(t.UndoCount(), steps + 1) << c.what;

        view->ActivateInput(false);
        key(*view, Qt::Key_Z, Qt::ControlModifier);
        view->repaint();
        EXPECT_EQ(text(*view), before) << c.what;
        expectNames(c.user, c.assistant, ", undone");
        EXPECT_FALSE(view->IsModified()) << c.what;

        key(*view, Qt::Key_Y, Qt::ControlModifier);
        view->repaint();
        EXPECT_EQ(text(*view), after) << c.what;
        expectNames(c.newUser, c.newAssistant, ", made again");
        EXPECT_TRUE(view->IsModified()) << c.what;

        // Saved after the command: Undo leads away from the saved chat.
        ASSERT_TRUE(view->SaveDocument()) << c.what;
        EXPECT_FALSE(view->IsModified()) << c.what;
        key(*view, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(view->IsModified()) << c.what;
        key(*view, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_FALSE(view->IsModified()) << c.what;
    }
}

// Typing in the conversation and taking it all back leaves the chat as it was
// saved; a change made where Undo does not reach stays a change.
TEST_F(ChatRequest, TheTranscriptIsModifiedOnlyAwayFromItsSavedText)
{
    auto view = open("[###User:]Q");
    view->show();
    tw::TextRenderer& t = view->m_Transcript;
    ASSERT_TRUE(view->SaveDocument());
    view->ActivateInput(false);
    t.SetCaret(t.CellCount() - 1);
    QTest::keyClicks(view.get(), "ab");
    EXPECT_TRUE(view->IsModified());
    key(*view, Qt::Key_Z, Qt::ControlModifier);
    key(*view, Qt::Key_Z, Qt::ControlModifier);
    view->repaint();
    EXPECT_EQ(text(*view), "User:Q");
    EXPECT_FALSE(view->IsModified());

    // More steps than the history keeps: the oldest goes, and with it the way
    // back to the saved text.
    const QString saved = text(*view);
    for (int i = 0; i < 501; ++i)
        t.InsertTextAt(0, "x");
    while (t.CanUndo())
        t.Undo();
    EXPECT_EQ(text(*view), "x" + saved);
    EXPECT_TRUE(view->IsModified());

    // A change made without a step: no Undo leads back to the saved text.
    ASSERT_TRUE(view->SaveDocument());
    t.InsertTextAt(0, "a");
    t.InsertText(0, tw::toTextCells("b"));
    t.Undo();
    EXPECT_TRUE(view->IsModified());
}

// The step of the commands that rebuild or replace the conversation (the
// compound edit): one undo step when the text changed; when it did not, no
// step, Redo kept, and the chat left unmodified. The input's own step (what
// "Continue" clears) likewise.
TEST_F(ChatRequest, ACommandTakesAnUndoStepOnlyWhenItChangesTheText)
{
    answerTemplateAndRoleplay();   // "Use now" gives "[###User:]From the template"; role-play the user "Bob"
    const struct {
        const char* what;
        int command;
        const char* changes;   // a conversation the command changes
        const char* stays;     // one it leaves as it is
    } cases[] = {
        {"Swap messages", tw::CAiView::ID_SWAP_MESSAGES, "[###User:]Q[###Assistant:]A", "[###System:]S[###User:]Q"},
        {"Swap messages and tags", tw::CAiView::ID_SWAP_TAGS, "[###User:]Q[###Assistant:]A",
         "[###System:]S[###User:]Q"},
        // A new chat as the default prompt starts it: line breaks the rebuild would not write.
        {"Swap messages, a new chat", tw::CAiView::ID_SWAP_MESSAGES, "[###User:]Q[###Assistant:]A",
         "[###System:]S\n[###Assistant:]A\n"},
        {"Swap messages and tags, a new chat", tw::CAiView::ID_SWAP_TAGS, "[###User:]Q[###Assistant:]A",
         "[###System:]S\n[###Assistant:]A\n"},
        {"Reverse roles", tw::CAiView::ID_REVERSE_ROLES, "[###System:]S[###User:]Q", "[###System:]S"},
        {"Remove last", tw::CAiView::ID_REMOVE_LAST, "[###User:]Q[###Assistant:]A", "[###System:]S[###Assistant:]A"},
        {"Role-play names", tw::CAiView::ID_SET_ROLEPLAY, "[###Roleplay:]{user=Ann}[###User:]Q",
         "[###Roleplay:]{user=Bob}[###User:]Q"},
        {"Use now", tw::CAiView::ID_PROMPT_TEMPLATE, "[###User:]Q", "[###User:]From the template"},
    };
    for (const auto& c : cases) {
        for (const bool changes : {true, false}) {
            const std::string what = std::string(c.what) + (changes ? ", changed" : ", nothing changed");
            auto view = open(changes ? c.changes : c.stays);
            tw::CAiDoc& doc = *view->GetDocument();
            if (c.command == tw::CAiView::ID_SET_ROLEPLAY)
                doc.m_UserName = changes ? "Ann" : "Bob";
            tw::TextRenderer& t = view->m_Transcript;
            t.InsertTextAt(t.CellCount() - 1, "!");
            t.Undo();   // a step to make again
            t.SetModified(false);
            doc.m_bModified = 0;
            const QString before = text(*view);
            view->OnCommand(c.command);
            if (changes) {
                EXPECT_NE(text(*view), before) << what;
                EXPECT_EQ(t.UndoCount(), 1u) << what;
                EXPECT_EQ(t.RedoCount(), 0u) << what;
                EXPECT_TRUE(view->IsModified()) << what;
            } else {
                EXPECT_EQ(text(*view), before) << what;
                EXPECT_EQ(t.UndoCount(), 0u) << what;
                EXPECT_EQ(t.RedoCount(), 1u) << what;
                EXPECT_FALSE(view->IsModified()) << what;
            }
        }
    }

    // "Continue" clears the input as one step of its own; an empty input takes none.
    tw::setAiDialogHook(nullptr);
    for (const bool typed : {true, false}) {
        auto view = open("[###User:]Q[###Assistant:]A", typed ? "t.chat" : "e.chat");
        tw::TextRenderer& input = view->m_Input;
        input.InsertTextAt(0, "x");
        input.Undo();
        if (typed)
            input.ReplaceText("typed");
        const size_t undo = input.UndoCount();
        const size_t redo = input.RedoCount();
        view->OnCommand(tw::CAiView::ID_CONTINUE);
        ASSERT_TRUE(waitIdle(*view));
        EXPECT_EQ(input.UndoCount(), undo + (typed ? 1 : 0)) << typed;
        EXPECT_EQ(input.RedoCount(), typed ? 0u : redo) << typed;
    }
}

// The embedding and the global system block are read as the chat opens and
// as the AI pane is made. When the disk does not give the file then, the
// blocks in use are not what the file holds: the command that edits them reads
// the file again before its editor opens, and while the file still cannot be
// read it says so, opens nothing and writes nothing.
TEST_F(ChatRequest, BlocksTheDiskDidNotGiveAreReadAgainBeforeTheyAreEdited)
{
    const std::vector<tw::ChatBlock> held{{4, "Canon\nrest", 2}, {3, "Be terse.", 2}, {1, "Who?", 1}};
    const struct {
        const char* what;
        int command;
        QString file;
        bool global;
    } cases[] = {
        {"embedding", tw::CAiView::ID_EDIT_EMBEDDING, dir.file("chats/c.emb1"), false},
        {"global system block", tw::CAiView::ID_GLOBAL_SYSTEM, dir.file("docs/Tamblewick/AISettings/GlobalSystem.sys"),
         true},
    };
    for (const auto& c : cases) {
        QDir().mkpath(QFileInfo(c.file).absolutePath());
        ASSERT_TRUE(tw::SaveChatBlocksFile(c.file, held)) << c.what;
        const std::string bytes = twtest::readFile(c.file);
        std::vector<std::vector<tw::ChatBlock>> shown;
        tw::setAiDialogHook([&](QDialog& d) {
            shown.push_back(*dynamic_cast<tw::CTextEntrySimpleDlg&>(d).m_pBlocks);   // "Ok" on the list as shown
            return int(QDialog::Accepted);
        });
        std::unique_ptr<tw::CAiView> view;
        {
            const twtest::FailingReads failing(c.file);
            twtest::MessageBoxRecorder boxes;
            view = open("[###User:]Q");
            if (c.global) {
                EXPECT_FALSE(tw::LoadGlobalSystemBlocks(c.file)) << c.what;
            }
            EXPECT_TRUE((c.global ? tw::GlobalSystemBlocks() : view->m_EmbeddingBlocks).empty()) << c.what;
            QCoreApplication::sendPostedEvents();   // the read's own notice
            const size_t said = boxes.requests().size();
            view->OnCommand(c.command);
            EXPECT_TRUE(shown.empty()) << c.what;
            ASSERT_EQ(boxes.requests().size(), said + 1) << c.what;
            EXPECT_TRUE(boxes.lastText().contains("could not be read")) << boxes.lastText().toStdString();
            EXPECT_TRUE(boxes.lastText().contains(c.file)) << boxes.lastText().toStdString();
        }
        EXPECT_EQ(twtest::readFile(c.file), bytes) << c.what;

        // The disk answers again: the editor shows what the file holds, and "Ok" keeps it all.
        view->OnCommand(c.command);
        ASSERT_EQ(shown.size(), 1u) << c.what;
        EXPECT_EQ(shown.front(), held) << c.what;
        std::vector<tw::ChatBlock> stored;
        ASSERT_TRUE(tw::LoadChatBlocksFile(c.file, stored)) << c.what;
        EXPECT_EQ(stored, held) << c.what;
        if (!c.global) {
            EXPECT_EQ(view->m_Transcript.GetStyle(6).label, "Canon") << c.what;
        }
    }
}

// Text written above the embedding's first tag is kept with it, yet it is no
// message: nothing of it is sent, and the embedding's label still comes from
// its first Comment.
TEST_F(ChatRequest, TextAboveTheEmbeddingsFirstTagIsKeptButNeverSent)
{
    auto view = open("[###Embedding][###User:]Go on");
    tw::setAiDialogHook([](QDialog& d) {
        auto& dlg = dynamic_cast<tw::CTextEntrySimpleDlg&>(d);
        dlg.OnInitDialog();
        tw::TextRenderer& r = dlg.m_TextWnd->m_Renderer;
        r.LoadFromString("Only for me\n[###Comment:]Bible\n[###User:]Who?[###Assistant:]Me.");
        dlg.OnOk();
        return dlg.result();
    });
    view->OnCommand(tw::CAiView::ID_EDIT_EMBEDDING);
    ASSERT_EQ(view->m_EmbeddingBlocks.size(), 4u);
    EXPECT_EQ(view->m_EmbeddingBlocks.front().kind, tw::kUntaggedText);
    EXPECT_EQ(view->m_Transcript.GetStyle(6).label, "Bible");
    send(*view, "Next");
    EXPECT_EQ(sent(), "user:Who? | assistant:Me. | user:Go on | user:Next");
}

// The text before the first tag belongs to no block: every command that
// rebuilds the transcript from its blocks keeps it where it was.
TEST_F(ChatRequest, RebuildsKeepTheTextBeforeTheFirstTag)
{
    answerTemplateAndRoleplay();
    const struct { const char* what; int command; const char* result; } cases[] = {
        {"Role-play names", tw::CAiView::ID_SET_ROLEPLAY,
         "Notes first,\nnot tagged.\nRoleplay:{user=Bob}\nUser:Q\nAssistant:A"},
        {"Remove Last", tw::CAiView::ID_REMOVE_LAST, "Notes first,\nnot tagged.\nRoleplay:{user = Ann}"},
        {"Reverse roles", tw::CAiView::ID_REVERSE_ROLES,
         "Notes first,\nnot tagged.\nRoleplay:{assistant = Ann}\nAssistant:Q"},
        {"Swap messages", tw::CAiView::ID_SWAP_MESSAGES,
         "Notes first,\nnot tagged.\nRoleplay:{user = Ann}\nUser:A\nAssistant:Q"},
        {"Swap messages and tags", tw::CAiView::ID_SWAP_TAGS,
         "Notes first,\nnot tagged.\nRoleplay:{user = Ann}\nAssistant:A\nUser:Q"},
    };
    for (const auto& c : cases) {
        auto view = open("Notes first,\nnot tagged.[###Roleplay:]{user = Ann}[###User:]Q[###Assistant:]A");
        view->GetDocument()->m_UserName = "Ann";
        const QString before = text(*view);
        view->OnCommand(c.command);
        EXPECT_EQ(text(*view), c.result) << c.what;
        view->m_Transcript.Undo();
        EXPECT_EQ(text(*view), before) << c.what;
    }
}

TEST_F(ChatRequest, ReverseRolesAndSwaps)
{
    auto view = open("[###System:]S[###Roleplay:]{user = Bob}[###User:]Question[###Assistant:]Answer");
    view->GetDocument()->m_UserName = "Bob";
    view->GetDocument()->m_AssistantName = "Alice";
    view->OnCommand(tw::CAiView::ID_REVERSE_ROLES);
    EXPECT_EQ(text(*view), "System:S\nRoleplay:{user = Alice}, {assistant = Bob}\nAssistant:Question");
    EXPECT_EQ(view->m_Input.GetPlainText(), "Answer");
    EXPECT_EQ(view->GetDocument()->m_UserName, "Alice");
    EXPECT_EQ(view->GetDocument()->m_AssistantName, "Bob");
    EXPECT_EQ(view->m_Transcript.GetStyle(1).label, "Alice");

    const struct { const char* transcript; int command; const char* result; size_t steps; } cases[] = {
        {"[###User:]A[###Assistant:]B[###User:]C", tw::CAiView::ID_SWAP_MESSAGES, "User:B\nAssistant:A\nUser:C", 1},
        {"[###User:]A[###Assistant:]B[###User:]C", tw::CAiView::ID_SWAP_TAGS, "Assistant:B\nUser:A\nUser:C", 1},
        {"[###User:]A[###Comment:]note[###Assistant:]B", tw::CAiView::ID_SWAP_MESSAGES,
         "User:B\nComment:note\nAssistant:A", 1},
        {"[###User:]A[###User:]A2[###Assistant:]B", tw::CAiView::ID_SWAP_MESSAGES, "User:A\nUser:B\nAssistant:A2", 1},
        {"", tw::CAiView::ID_SWAP_TAGS, "", 0},   // nothing to swap: no step
    };
    for (const auto& c : cases) {
        auto v = open(c.transcript, "s.chat");
        v->OnCommand(c.command);
        EXPECT_EQ(text(*v), c.result) << c.transcript;
        EXPECT_EQ(v->m_Transcript.UndoCount(), c.steps) << c.transcript;
    }
}

TEST_F(ChatRequest, ClearFontLimitsAndContextSettings)
{
    dir.write("program/AISettings/DefaultPrompt.txt", "// only a comment\n// and another\n");
    auto view = open("[###User:]Q");
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        view->OnCommand(tw::CAiView::ID_CLEAR);
    }
    EXPECT_EQ(text(*view), "");

    for (int i = 0; i < 30; ++i)
        view->OnCommand(tw::CAiView::ID_INCREASE_FONT);
    EXPECT_EQ(view->m_Transcript.FontSize(), 50);
    EXPECT_EQ(view->GetDocument()->m_FontSize, 50);
    for (int i = 0; i < 30; ++i)
        view->OnCommand(tw::CAiView::ID_DECREASE_FONT);
    EXPECT_EQ(view->m_Input.FontSize(), 8);
    EXPECT_EQ(tw::Settings::getInt("Settings", "FontSize", 0), 8);

    QString shownModel = "-";
    QString caption;
    tw::setAiDialogHook([&](QDialog& d) {
        auto& ctx = dynamic_cast<tw::CAiCtxDlg&>(d);
        shownModel = ctx.m_CurrentOllamaModel;
        caption = ctx.m_Caption;
        ctx.m_ContextLength = 2048;
        ctx.m_bOverrideTopP = 1;
        ctx.m_TopP = 0.5;
        ctx.m_ClonedModel = "llama3-8k";
        ctx.ShowFields();
        ctx.accept();   // OK
        return ctx.result();
    });
    tw::CAiDoc& doc = *view->GetDocument();
    doc.m_ApiType = tw::kApiOllama;
    doc.m_Model = "llama3:8b:q4";
    view->OnCommand(tw::CAiView::ID_CTX_SETTINGS);
    EXPECT_EQ(shownModel, "llama3:8b");
    EXPECT_EQ(caption, "Context and Interference - AI Chat");
    EXPECT_EQ(doc.m_ContextLength, 2048);
    EXPECT_EQ(doc.m_bUseTopP, 1);
    EXPECT_EQ(doc.m_Model, "llama3-8k");
    EXPECT_EQ(tw::Settings::getInt("Settings", "MaxTokens", 0), 2048);
    EXPECT_EQ(doc.m_bModified, 1);
    doc.m_ApiType = tw::kApiLmStudio;
    doc.m_Model = "qwen:7b";
    doc.m_bModified = 0;
    view->OnCommand(tw::CAiView::ID_CTX_SETTINGS);   // OK with the same values: no change of the chat
    EXPECT_EQ(shownModel, "");
    EXPECT_EQ(doc.m_Model, "qwen:7b");
    EXPECT_EQ(doc.m_bModified, 0);
}

// The embedding and the global system block are written by their commands; a
// write that fails is told and the edited list stays in use.
TEST_F(ChatRequest, EmbeddingAndGlobalSystemAreWrittenByTheirCommands)
{
    auto view = open("[###User:]Q");
    QStringList titles;
    tw::setAiDialogHook([&](QDialog& d) {
        auto& dlg = dynamic_cast<tw::CTextEntrySimpleDlg&>(d);
        titles << dlg.m_WindowTitle;
        *dlg.m_pBlocks = {{4, "Canon\nrest", 2}, {3, "Be terse.", 2}};
        return int(QDialog::Accepted);
    });
    view->OnCommand(tw::CAiView::ID_EDIT_EMBEDDING);
    view->OnCommand(tw::CAiView::ID_GLOBAL_SYSTEM);
    EXPECT_EQ(titles, QStringList({"Embedding", "Global System Block"}));
    std::vector<tw::ChatBlock> stored;
    ASSERT_TRUE(tw::LoadChatBlocksFile(tw::CAiDoc::EmbeddingPath(view->DocumentPath()), stored));
    EXPECT_EQ(stored.size(), 2u);
    EXPECT_EQ(view->m_Transcript.GetStyle(6).label, "Canon");
    stored.clear();
    ASSERT_TRUE(tw::LoadChatBlocksFile(dir.file("docs/Tamblewick/AISettings/GlobalSystem.sys"), stored));
    EXPECT_EQ(stored[1].text, "Be terse.");

    // A folder where the file should go: the write fails and says why.
    QFile::remove(tw::CAiDoc::EmbeddingPath(view->DocumentPath()));
    QDir().mkpath(tw::CAiDoc::EmbeddingPath(view->DocumentPath()));
    twtest::MessageBoxRecorder boxes;
    view->OnCommand(tw::CAiView::ID_EDIT_EMBEDDING);
    EXPECT_TRUE(boxes.lastText().startsWith("File could not be saved: ")) << boxes.lastText().toStdString();
    EXPECT_EQ(view->m_EmbeddingBlocks.size(), 2u);
}

// ---- Role-play ------------------------------------------------------------------

TEST_F(ChatRequest, RoleplayNamesRewriteTagsAndDirectives)
{
    const struct {
        const char* what;
        const char* roleplay;
        const char* user;
        const char* assistant;
        bool reset;
        const char* result;
    } cases[] = {
        {"set", "{user = Tom}, {assistant = Ann}", "Bob", "Alice", false, "{user=Bob}, {assistant=Alice}"},
        {"reset", "{user = Tom}, {assistant = Ann}", "Bob", "Alice", true, "{user=}, {assistant=}"},
        {"name in capitals", "{User = Tom}", "Bob", "", false, "{User=Bob}"},
        {"turn marker only", "{user_tag = ### U: }", "Bob", "", false, "{user_tag = ### U: }"},
    };
    for (const auto& c : cases) {
        auto view = open(QString("Lead[###Roleplay:]") + c.roleplay + "[###User:]Hi[###System Message:]x");
        tw::setAiDialogHook([&](QDialog& d) {
            auto& dlg = dynamic_cast<tw::CAiRoleplayDlg&>(d);
            EXPECT_EQ(dlg.windowTitle(), "Roleplay");
            if (c.reset) {
                dlg.OnReset();
            } else {
                dlg.m_UserEdit->setText(c.user);
                dlg.m_AssistantEdit->setText(c.assistant);
                dlg.accept();
            }
            return dlg.result();
        });
        view->OnCommand(tw::CAiView::ID_SET_ROLEPLAY);
        EXPECT_EQ(text(*view), QString("Lead\nRoleplay:") + c.result + "\nUser:Hi") << c.what;
        const QString user = c.reset ? QString() : QString(c.user);
        EXPECT_EQ(view->GetDocument()->m_UserName, user) << c.what;
        EXPECT_EQ(view->m_Transcript.GetStyle(1).label, user) << c.what;
        EXPECT_EQ(view->m_Transcript.UndoCount(), 1u) << c.what;
    }

    auto view = open("[###User:]Hi");
    tw::setAiDialogHook([](QDialog&) { return int(QDialog::Rejected); });
    view->OnCommand(tw::CAiView::ID_SET_ROLEPLAY);
    EXPECT_EQ(text(*view), "User:Hi");
    EXPECT_EQ(view->m_Transcript.UndoCount(), 0u);

    // "Reset" asks before it empties names there are; its default keeps them.
    for (const int answer : {0, int(tw::ui::IDNO), int(tw::ui::IDYES)}) {
        tw::CAiRoleplayDlg dlg("Ann", "Bob");
        twtest::MessageBoxRecorder boxes(answer ? std::vector<int>{answer} : std::vector<int>{});
        dlg.OnReset();
        ASSERT_EQ(boxes.requests().size(), 1u) << answer;
        EXPECT_EQ(boxes.requests().front().type & 0xF00u, unsigned(tw::ui::MB_DEFBUTTON2));
        EXPECT_EQ(dlg.result(), answer == tw::ui::IDYES ? int(QDialog::Accepted) : int(QDialog::Rejected)) << answer;
        EXPECT_EQ(dlg.m_UserEdit->text(), answer == tw::ui::IDYES ? "" : "Bob") << answer;
    }
}

TEST_F(ChatRequest, Screenshots)
{
    // Pictures for a look only when asked for (TW_SHOTS names the folder).
    const QString shots = QString::fromLocal8Bit(qgetenv("TW_SHOTS"));
    auto keep = [&](const auto& picture, const QString& name) {
        if (!shots.isEmpty())
            picture.save(shots + QLatin1Char('/') + name);
    };
    const std::string first = twtest::sseDelta("\"[Alice] The keeper's daughter is called Wren.\"");
    server.setDefaultReply({.body = first + twtest::sseDelta("\" She\"") + sseAnswer({" rows out every dawn."}),
                            .pieceSize = first.size(), .delayBetweenMs = 1500});
    auto view = open("[###System:]You are an expert writing assistant.\n"
                     "[###Roleplay:]{user = Bob}, {assistant = Alice}\n"
                     "[###User:]Suggest a name for the lighthouse keeper.\n"
                     "[###Assistant:]How about \"Orrin Vale\"?\n");
    view->resize(1000, 640);
    view->show();
    view->m_Input.ReplaceText("And his daughter?");
    view->OnStart();
    ASSERT_TRUE(twtest::waitFor([&] { return text(*view).contains("Wren."); }));
    view->Relayout();
    QTest::qWait(100);
    keep(view->grab().toImage(), QStringLiteral("chat-streaming.png"));
    ASSERT_TRUE(waitIdle(*view));
    view->GetDocument()->m_ContextLength = 10;
    send(*view, "One more question that is far too long for the context.");
    view->Relayout();
    keep(view->grab().toImage(), QStringLiteral("chat-after-notice.png"));

    tw::CAiRoleplayDlg dlg("Alice", "Bob");
    dlg.show();
    QTest::qWait(50);
    keep(dlg.grab().toImage(), QStringLiteral("roleplay-dialog.png"));
}

// A word chosen in another window replaces the transcript's selection and
// stays selected; mode 3 only takes the focus.
TEST_F(ChatRequest, ChosenWordReplacesTheTranscriptSelection)
{
    auto view = open("[###User:]The old lamp");
    view->m_Transcript.SetSelection(5, 8);   // "old" (the tag is cell 0)
    view->InsertText("brass", 0);
    EXPECT_EQ(text(*view), "User:The brass lamp");
    EXPECT_EQ(view->m_Transcript.GetSelectedText(), "brass");
    view->m_Transcript.SetSelection(100, 100);
    view->InsertText("!", 0);
    EXPECT_EQ(text(*view), "User:The brass lamp!");
    view->InsertText("ignored", 3);
    view->InsertText("ignored", 1);
    EXPECT_EQ(text(*view), "User:The brass lamp!");
}

// Words put over a selection take one undo step, whatever brings them: a word
// chosen in another window (the thesaurus, the Style Assistant, Deep Dive and
// the AI pane all hand it over so), a paste of plain text or of the chat's
// own, a key. Ctrl+Z gives the selected words back; Ctrl+Y puts the new ones
// in again.
TEST_F(ChatRequest, WordsPutOverASelectionAreOneUndoStep)
{
    using V = tw::CAiView;
    const auto paste = [](V& v, const QString& plain) {
        QGuiApplication::clipboard()->setText(plain);
        QTest::keyClick(&v, Qt::Key_V, Qt::ControlModifier);
    };
    const struct {
        const char* what;
        bool input;
        std::function<void(V&)> put;
        QString after;
    } cases[] = {
        {"a chosen word", false, [](V& v) { v.InsertText("brass", 0); }, "The brass lamp"},
        {"Ctrl+V of plain text", false, [&](V& v) { paste(v, "brass"); }, "The brass lamp"},
        {"Ctrl+V of plain text in the input", true, [&](V& v) { paste(v, "brass"); }, "The brass lamp"},
        {"Ctrl+V of the chat's own text", false,
         [](V& v) {
             v.m_Input.ReplaceText("brass");
             v.m_Input.SelectAll();
             ASSERT_TRUE(v.m_Input.Copy());
             QTest::keyClick(&v, Qt::Key_V, Qt::ControlModifier);
         },
         "The brass lamp"},
        {"a key typed", false, [](V& v) { QTest::keyClick(&v, Qt::Key_B); }, "The b lamp"},
        {"a key typed in the input", true, [](V& v) { QTest::keyClick(&v, Qt::Key_B); }, "The b lamp"},
    };
    for (const auto& c : cases) {
        auto view = open("[###User:]The old lamp");
        tw::TextRenderer& area = c.input ? view->m_Input : view->m_Transcript;
        const uint64_t offset = c.input ? 0 : 1;   // the transcript's User tag is cell 0
        if (c.input) {
            area.ReplaceText("The old lamp");
            area.ClearUndoHistory();
        }
        view->ActivateInput(c.input);
        const QString before = area.GetTextWithTagNames();
        area.SetSelection(offset + 4, offset + 7);   // "old"
        c.put(*view);
        const QString after = area.GetTextWithTagNames();
        EXPECT_TRUE(after.endsWith(c.after)) << c.what << ": " << after.toStdString();
        QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(area.GetTextWithTagNames(), before) << c.what;
        QTest::keyClick(view.get(), Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(area.GetTextWithTagNames(), after) << c.what;
        QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(area.GetTextWithTagNames(), before) << c.what;
    }
}
