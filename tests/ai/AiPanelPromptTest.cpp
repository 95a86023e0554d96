// The AI pane's prompt work: templates read into prompts, command choices,
// placeholders filled from the manuscript within the budget, and answers
// shaped for the manuscript.
#include <gtest/gtest.h>

#include "ai/AiGlobalTemplate.h"
#include "ai/AiPanelPrompt.h"
#include "ai/ChatBlocks.h"

namespace {

using tw::OutputWrite;

// Gives n distinct words joined by single blanks, such as "w0 w1 w2" for 3. Because each word
// carries its index, a test can tell from the last word which end of a long text was cut, and the
// number left shows how much was.
QString words(int n, const QString& prefix = QStringLiteral("w"))
{
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << prefix + QString::number(i);
    return l.join(QLatin1Char(' '));
}

// The kept part is a tail of the original text, so its inner spacing stays. "Hello, world!" is
// four tokens (Hello , world !): a count of 3 gives ", world!" with its blank. Zero and a negative
// count are opposites here: zero empties the text, a negative one leaves it whole.
TEST(KeepLastTokens, KeepsWholeTokensFromTheEnd)
{
    const struct { const char* text; int count; const char* kept; } cases[] = {
        {"one two three", 2, "two three"},
        {"one two three", 1, "three"},
        {"one two three", 3, "one two three"},
        {"one two three", 9, "one two three"},
        {"one two three", -4, "one two three"},   // a negative count keeps the text
        {"one two three", 0, ""},
        {"Hello, world!", 2, "world!"},           // punctuation counts one each
        {"Hello, world!", 3, ", world!"},
        {"a  \n\t b", 1, "b"},                    // white space before the kept part is dropped
        {"", 3, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tw::KeepLastTokens(QString::fromUtf8(c.text), c.count), QString::fromUtf8(c.kept))
            << c.text << " / " << c.count;
}

TEST(PanelTextHelpers, SplitExtractAndConvert)
{
    // Entries are trimmed and blank ones dropped, but a blank inside an entry stays, so "c d" is
    // one entry.
    EXPECT_EQ(tw::SplitCommaList(QStringLiteral(" a, ,b ,, c d ,")), (QStringList{"a", "b", "c d"}));
    EXPECT_EQ(tw::ExtractBetween(QStringLiteral("x <i>one</i> <i>two</i>"), "<i>", "</i>"), "one");
    // The closing mark counts only after the opening one. Here it comes first and none follows, so
    // the result is empty.
    EXPECT_EQ(tw::ExtractBetween(QStringLiteral("</i> <i>one"), "<i>", "</i>"), "");
    // A lone surrogate left by an edit must not empty the message.
    const QString broken = QStringLiteral("ab") + QChar(0xD800) + QStringLiteral("c\U0001F600");
    // The lone surrogate becomes U+FFFD (EF BF BD) and the valid pair becomes its four bytes. The
    // expected literal is split before "c" because c is a hex digit and would otherwise be read as
    // part of the \xBD escape.
    EXPECT_EQ(tw::WideToUtf8(broken), "ab\xEF\xBF\xBD" "c\xF0\x9F\x98\x80");
    EXPECT_EQ(tw::Utf8ToWide("\xC3\xA9"), QStringLiteral("\u00E9"));
}

// The last User block becomes the prompt and the earlier one the example. Both Comment blocks
// count: the info comes from the first, while the commands come from the second, trimmed like any
// comma list.
TEST(PanelTemplate, ReadsBlocksCommandsInfoAndPlaceholders)
{
    const tw::AiGlobalTemplate tpl{"T", "", "", {
        {tw::kTagComment, "<info>Style</info> <commands>a, b</commands>"},
        {tw::kTagSystem, "sys <full_previous_text>"},
        {tw::kTagUser, "example"},
        {tw::kTagAssistant, "answer"},
        {tw::kTagComment, "<commands> c ,d </commands>"},   // a later list replaces the first
        {tw::kTagUser, "final <selected_text>"},
    }};
    const tw::PanelTemplate t = tw::ReadPanelTemplate(tpl);
    EXPECT_EQ(t.systemText, "sys <full_previous_text>");
    EXPECT_EQ(t.userPrompt, "final <selected_text>");
    EXPECT_EQ(t.exampleUserText, "example");
    EXPECT_EQ(t.assistantText, "answer");
    EXPECT_EQ(t.info, "Style");
    EXPECT_EQ(t.commands, (QStringList{"c", "d"}));
    // The flags look beyond the prompt: "<selected_text>" stands in the final User block, but
    // "<full_previous_text>" stands only in the system text and still sets usesPreviousText.
    EXPECT_TRUE(t.usesSelection);
    EXPECT_TRUE(t.usesPreviousText);
    EXPECT_FALSE(t.usesFullText);

    // The final block is the prompt, never also an example.
    const tw::PanelTemplate one = tw::ReadPanelTemplate({"U", "", "", {{tw::kTagUser, "p"}}});
    EXPECT_EQ(one.userPrompt, "p");
    EXPECT_TRUE(one.exampleUserText.isEmpty());
    // A User block that equals the last one is no example either.
    const tw::PanelTemplate same = tw::ReadPanelTemplate(
        {"U", "", "", {{tw::kTagUser, "p"}, {tw::kTagUser, "p"}, {tw::kTagComment, ""}}});
    EXPECT_TRUE(same.exampleUserText.isEmpty());
}

// "<default>" takes the placeholder out together with the blank before it, so "it {command}:"
// becomes "it:", and it empties the chosen command. An empty choice touches neither the prompt nor
// the chosen command.
TEST(PanelCommand, PutsTheChoiceInAndKeepsTextTypedAroundThePrompt)
{
    const struct { const char* prompt; const char* choice; const char* expanded; const char* chosen; } cases[] = {
        {"Write it {command}: x", "boldly", "Write it boldly: x", "boldly"},
        {"Write it {command}: x", "<default>", "Write it: x", ""},
        {"Write it,{command}: x", "<default>", "Write it,{command}: x", ""},   // no blank before it: stays
        {"Write {command} and {command}", "twice", "Write twice and twice", "twice"},
        {"Plain", "", "Plain", "kept"},                                         // nothing chosen: unchanged
    };
    for (const auto& c : cases) {
        // Starts as a non-empty marker, so that a command left alone ("kept") can be told from one
        // set to empty ("").
        QString chosen = QStringLiteral("kept");
        EXPECT_EQ(tw::ExpandCommandInPrompt(c.prompt, c.choice, chosen), QString::fromUtf8(c.expanded)) << c.prompt;
        EXPECT_EQ(chosen, QString::fromUtf8(c.chosen)) << c.prompt;
    }
    // The frame is the edited text with the expanded prompt swapped for a marker. It is empty when
    // there is nothing to keep: the text is exactly the prompt, the prompt no longer occurs in it
    // whole, or there is no prompt to look for.
    const QString frame = tw::PromptFrame(QStringLiteral("Note: Write it boldly: x\nthanks"), "Write it boldly: x");
    EXPECT_EQ(frame, "Note: <PLACEHOLDER>\nthanks");
    EXPECT_TRUE(tw::PromptFrame("Write it boldly: x", "Write it boldly: x").isEmpty());
    EXPECT_TRUE(tw::PromptFrame("Write it boldly", "Write it boldly: x").isEmpty());   // edited inside
    EXPECT_TRUE(tw::PromptFrame("anything", "").isEmpty());
    // An empty command also removes one of the two blanks around the placeholder, so no double
    // blank is left.
    EXPECT_EQ(tw::PutCommand("a {command} b", ""), "a b");
    EXPECT_EQ(tw::PutCommand("a {command} b", "c"), "a c b");
}

tw::PanelRequestInput input(const QString& prompt, int contextLength = 4096)
{
    tw::PanelRequestInput in;
    in.prompt = prompt;
    in.contextLength = contextLength;
    return in;
}

// Stands in for the editor with fixed texts. The callbacks from texts() hold a pointer to this
// object and read its fields when called, so it must outlive them.
struct FakeEditor {
    QString selection, full, before;
    int reads = 0;
    tw::EditorTexts texts()
    {
        // The order is selection, full text, text before; all three have the same type, so a swap
        // would still compile.
        return {[this] { ++reads; return selection; }, [this] { ++reads; return full; },
                [this] { ++reads; return before; }};
    }
};

// Line ends from the editor arrive as "\r\n" and go out as "\n". Of the full and previous text
// placeholders one kind is filled, and "<full_text>" wins over "<previous_text>" whichever stands
// first in the prompt. A repeated placeholder is filled at each place, and the selection is filled
// beside the full text.
TEST(PanelRequest, FillsPlaceholdersFromTheManuscript)
{
    FakeEditor ed{QStringLiteral("sel\r\ntext"), QStringLiteral("all\r\nof it"), QStringLiteral("before")};
    const struct { const char* prompt; const char* sent; } cases[] = {
        {"Fix: <selected_text>", "Fix: sel\ntext"},
        {"<full_text> then <previous_text>", "all\nof it then <previous_text>"},   // only the first is filled
        {"<previous_text> then <full_text>", "<previous_text> then all\nof it"},
        {"<full_previous_text>|<previous_text>", "before|<previous_text>"},
        {"<previous_text>/<previous_text>", "before/before"},
        {"<selected_text> in <full_text>", "sel\ntext in all\nof it"},
        {"No placeholder", "No placeholder"},
    };
    for (const auto& c : cases) {
        const tw::PanelRequest r = tw::PreparePanelRequest(input(QString::fromUtf8(c.prompt)), ed.texts());
        EXPECT_TRUE(r.ok) << c.prompt;
        EXPECT_EQ(r.prompt, QString::fromUtf8(c.sent)) << c.prompt;
        EXPECT_TRUE(r.writes.empty()) << c.prompt;
    }
}

// The editor has no texts here. A refused request carries its message in writes, followed by a
// line end as a write of its own.
TEST(PanelRequest, RefusesAnEmptyPromptAndAMissingSelection)
{
    FakeEditor ed;
    tw::PanelRequest r = tw::PreparePanelRequest(input(QString()), ed.texts());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.writes, (std::vector<OutputWrite>{{"No prompt text provided.", 10}, {"\n", 0}}));

    r = tw::PreparePanelRequest(input(QStringLiteral("Fix <selected_text>")), ed.texts());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.writes, (std::vector<OutputWrite>{
                            {"No text selected in editor. Please select some text first.", 10}, {"\n", 0}}));

    tw::PanelRequestInput in = input(QStringLiteral("Go"));
    // The prompt itself needs no selection; the placeholder in the assistant example is enough to
    // refuse the request, with a different message.
    in.assistantText = QStringLiteral("About <selected_text>");
    r = tw::PreparePanelRequest(in, ed.texts());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.writes.front(),
              (OutputWrite{"The template expects to have selection. Please select some text first.", 10}));
}

TEST(PanelRequest, BudgetAndCuts)
{
    // Part of the context length is held back from the texts: 4096 leaves 3792 (304 less), 1000
    // leaves 925 (75 less).
    EXPECT_EQ(tw::PanelBudget(4096), 3792);
    EXPECT_EQ(tw::PanelBudget(1000), 925);

    // "<previous_text>" brings at most 1024 tokens even with room for more.
    FakeEditor ed{{}, {}, words(3000)};
    // The end nearest the writing position is kept: of w0 to w2999 the last 1024 remain, w1976 to
    // w2999.
    tw::PanelRequest r = tw::PreparePanelRequest(input(QStringLiteral("<previous_text>"), 32000), ed.texts());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(tw::CountWords(r.prompt), 1024u);
    EXPECT_TRUE(r.prompt.endsWith(QStringLiteral("w2999")));
    EXPECT_TRUE(r.writes.empty());   // without notice
    // "<full_previous_text>" brings all of it while it fits.
    r = tw::PreparePanelRequest(input(QStringLiteral("<full_previous_text>"), 32000), ed.texts());
    EXPECT_EQ(tw::CountWords(r.prompt), 3000u);
    // A selection larger than the budget is cut from the front, with a notice.
    ed.selection = words(3000, QStringLiteral("s"));
    // The budget for 1000 is 925, so s2075 to s2999 remain. The notice names the context length,
    // not the budget.
    r = tw::PreparePanelRequest(input(QStringLiteral("<selected_text>"), 1000), ed.texts());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(tw::CountWords(r.prompt), 925u);   // the budget
    EXPECT_TRUE(r.prompt.endsWith(QStringLiteral("s2999")));
    EXPECT_EQ(r.writes, (std::vector<OutputWrite>{
                            {"Text was truncated to fit context length of 1000 tokens.\n", 11}}));
    EXPECT_EQ(r.selectionAtRequest, ed.selection);   // whole, as selected
}

// The chosen command is put into the assistant text as well. No example question is given, yet the
// request gets one, so that the assistant text has a user message to answer.
TEST(PanelRequest, ExamplesAndTheirTruncation)
{
    FakeEditor ed{QStringLiteral("the selection"), {}, words(600)};
    tw::PanelRequestInput in = input(QStringLiteral("Next?"));
    in.assistantText = QStringLiteral("Story {command}: <full_previous_text>");
    in.chosenCommand = QStringLiteral("so far");
    tw::PanelRequest r = tw::PreparePanelRequest(in, ed.texts());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.exampleUserText, "What's the story so far?");
    EXPECT_TRUE(r.assistantText.startsWith(QStringLiteral("Story so far: w0 ")));
    const auto msgs = tw::PanelMessages(QStringLiteral("S"), r, false, {}, {});
    // The system text, the example question and the assistant text make three; the prompt "Next?"
    // is not among the messages.
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[1], (tw::PanelMessage{tw::PanelMessage::User, "What's the story so far?"}));
    EXPECT_EQ(msgs[2].role, tw::PanelMessage::Assistant);

    // Too long for a small context: the longer example is cut from the front.
    in.contextLength = 300;
    // The 600 words alone exceed 300, so the start, "Story so far: w0" included, is lost and w599
    // stays last.
    r = tw::PreparePanelRequest(in, ed.texts());
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.assistantText.endsWith(QStringLiteral("w599")));
    EXPECT_LT(tw::CountWords(r.assistantText), 300u);
    ASSERT_FALSE(r.writes.empty());
    EXPECT_EQ(r.writes[0], (OutputWrite{"Assistant text was truncated to fit context length of 300 tokens.\n", 11}));
}

// An empty system text adds no message. The last prompt and its output follow the example, oldest
// first.
TEST(PanelRequest, ContinuingAddsTheLastExchange)
{
    tw::PanelRequest r;
    r.exampleUserText = QStringLiteral("ex");
    const auto msgs = tw::PanelMessages({}, r, true, QStringLiteral("last prompt"), QStringLiteral("all output"));
    EXPECT_EQ(msgs, (std::vector<tw::PanelMessage>{{tw::PanelMessage::User, "ex"},
                                                   {tw::PanelMessage::User, "last prompt"},
                                                   {tw::PanelMessage::Assistant, "all output"}}));
    // Without an output the last prompt is left out too, so only the example remains.
    EXPECT_EQ(tw::PanelMessages({}, r, true, QStringLiteral("p"), {}).size(), 1u);
}

TEST(PanelAnswer, ErrorHintAndQuotesForTheManuscript)
{
    // The whole text, apart from white space around it, must be the error line; anything after it
    // makes it ordinary text.
    EXPECT_TRUE(tw::IsEventErrorText(QStringLiteral("\n\t event: error \r\n")));
    EXPECT_FALSE(tw::IsEventErrorText(QStringLiteral("event: error 500")));
    EXPECT_TRUE(tw::ContextHint(2048).contains(QStringLiteral("in CTX (2048 tokens) exceeding")));

    // Quotes the selection has at either end are put on an answer that lacks them, each end on its
    // own: "'Hello." has only an opening quote, so "Hi." becomes "'Hi.". A bare "\n" becomes
    // "\r\n", while an existing "\r\n" is not doubled.
    const struct { const char* selection; const char* answer; const char* sent; const char* trimmed; } cases[] = {
        {"  \u201CHello.\u201D \n", "Hi.\nBye.", "\u201CHi.\r\nBye.\u201D", "\u201CHello.\u201D"},
        {"\u201CHello.\u201D", "\"Hi.\"", "\"Hi.\"", "\u201CHello.\u201D"},   // the answer has its own
        {"'Hello.", "Hi.", "'Hi.", "'Hello."},
        {"Hello.", "Hi.\r\n", "Hi.\r\n", "Hello."},
        {"", "Hi.\n", "Hi.\r\n", ""},
    };
    for (const auto& c : cases) {
        // Passed to be changed: the call also trims the white space around the selection, which
        // the last column checks.
        QString sel = QString::fromUtf8(c.selection);
        EXPECT_EQ(tw::TextForEditor(QString::fromUtf8(c.answer), sel), QString::fromUtf8(c.sent)) << c.selection;
        EXPECT_EQ(sel, QString::fromUtf8(c.trimmed));
    }
}

} // namespace
