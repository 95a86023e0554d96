// Putting a chat request together: the budget, the cut, role directives and
// the message list the client sends.
#include <gtest/gtest.h>

#include "ai/ChatPrompt.h"
#include "ai/LlmClient.h"

namespace {

using tw::ChatBlock;

// The count is what the budget test adds up; it defaults to 0 for tests that look only at kind and
// text. Judging by the cases below, 1 is a user turn, 2 an assistant turn, 3 system text, 5 role
// directives and 6 the embedding's place.
ChatBlock block(uint8_t kind, const char* text, uint64_t count = 0)
{
    // fromUtf8 copies the bytes, so a caller may pass c_str() of a temporary string, as the cut
    // case does with words(10, "u").
    return ChatBlock{kind, QString::fromUtf8(text), count};
}

// words(3, "u") gives "u1 u2 u3". Numbering from 1 makes words(10, "u") an exact prefix of
// words(20, "u"), which is what a cut by words has to leave.
std::string words(int n, const char* stem = "w")
{
    std::string s;
    for (int i = 1; i <= n; ++i)
        s += (i > 1 ? " " : "") + std::string(stem) + std::to_string(i);
    return s;
}

// role:content of every message, joined with " | ".
std::string messagesOf(const LlmClient& client, const std::string& prompt = {})
{
    std::string out;
    for (const LlmMessage& m : client.messages)
        out += (out.empty() ? "" : " | ") + m.role + ":" + m.content;
    // The prompt follows " || " even when it is empty, so a list without a prompt ends in " || "
    // and a prompt without messages begins with it. Only when both are empty is the result empty.
    if (!prompt.empty() || !client.messages.empty())
        out += " || " + prompt;
    return out;
}

TEST(ChatPrompt, BudgetAndContextNotice)
{
    // The expected values fit context / 1.08 minus the three counts, with the fraction dropped
    // toward zero: 4096 / 1.08 is 3792.59, less 3700 leaves 92.
    EXPECT_EQ(tw::ContextBudget(4096, 0, 0, 3700), 92);
    // A text over the limit gives a negative budget: 925.93 - 1000 is -74.07, cut to -74 and not
    // rounded down to -75.
    EXPECT_EQ(tw::ContextBudget(1000, 0, 0, 1000), -74);
    EXPECT_EQ(tw::ContextBudget(4096, 100, 92, 3600), 0);
    // The notice shows counts raised by the same 8 percent, 1000 as 1080. A zero last count
    // selects the wording without the embedding.
    EXPECT_EQ(tw::ContextNotice(1000, 1000, 0),
              "The Input text (1080 tokens) is larger than specified Context Length (1000 tokens). You need to "
              "increase Context length in CTX Settings");
    EXPECT_EQ(tw::ContextNotice(1000, 500, 500),
              "The Input text (540 tokens) + embedding (540 tokens) is larger than specified Context Length(1000 "
              "tokens). You need to increase Context length in CTX Settings");
    EXPECT_EQ(tw::TruncationNotice(4096),
              "The context above had been truncated to fit to (4096 tokens) of Context length set in CTX Settings");
}

TEST(ChatPrompt, FitBlocksToBudgetKeepsTheNewestAndCutsByWords)
{
    // Each text has as many words as its block's count, so room for 10 tokens means 10 words. With
    // a budget of 50, the newest block takes 40 and u20 is cut to its first 10 words.
    const std::string u20 = words(20, "u"), a40 = words(40, "a");
    const struct {
        const char* what;
        std::vector<ChatBlock> blocks;
        // System blocks are charged first, then messages from the newest back. Kinds 4 and 5 cost
        // nothing and stay: in the first case 10 + 20 + 20 fills 50 although the note carries 99.
        int64_t budget;
        bool truncated;
        std::vector<ChatBlock> kept;
    } cases[] = {
        {"exactly the budget: all sent",
         {block(3, "sys", 10), block(4, "note", 99), block(1, "q", 20), block(2, "a", 20)}, 50, false,
         {block(3, "sys", 10), block(4, "note", 99), block(1, "q", 20), block(2, "a", 20)}},
        {"system blocks fill it: every message dropped",
         {block(1, "q", 5), block(3, "s1", 4), block(2, "a", 5), block(3, "s2", 6), block(5, "{user=x}", 3)}, 10, true,
         {block(3, "s1", 4), block(3, "s2", 6), block(5, "{user=x}", 3)}},
        {"the newest whole, the next cut, older ones dropped",
         {block(1, "old question", 30), block(2, "old answer", 30), block(1, u20.c_str(), 20),
          block(2, a40.c_str(), 40)},
         50, true, {block(1, words(10, "u").c_str(), 10), block(2, a40.c_str(), 40)}},
        {"no room left before the cut: nothing of it",
         {block(1, "q one", 5), block(2, "a", 10)}, 10, true, {block(2, "a", 10)}},
        {"a negative room keeps no message",
         {block(3, "s", 20), block(1, "q", 1)}, 15, true, {block(3, "s", 20)}},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected value, so the call has to write the flag in both
        // outcomes to pass.
        bool truncated = !c.truncated;
        EXPECT_EQ(tw::FitBlocksToBudget(c.blocks, c.budget, truncated), c.kept) << c.what;
        EXPECT_EQ(truncated, c.truncated) << c.what;
    }
}

TEST(ChatPrompt, KeepFirstWordsCutsRightAfterTheWord)
{
    // The space and everything else after the second word go, while the comma between the kept
    // words stays.
    EXPECT_EQ(tw::KeepFirstWords("Hello, big world! Again", 2), "Hello, big");
    EXPECT_EQ(tw::KeepFirstWords("  one", 1), "  one");
    EXPECT_EQ(tw::KeepFirstWords("caf\u00e9 42x z", 2), "caf\u00e9 42x");
    // Asking for more words than there are returns the text whole.
    EXPECT_EQ(tw::KeepFirstWords("two words", 5), "two words");
}

TEST(ChatPrompt, RoleDirectivesParseAndRewrite)
{
    // A rewrite needs a user or assistant directive. A lone user_tag returns false and keeps its
    // spacing, but next to a user directive it is tidied too. The key keeps its case, and an empty
    // name is written as "{user=}".
    const struct { const char* text; const char* user; const char* assistant; bool found; const char* result; } cases[] = {
        {"{user = Tom}, {assistant = Ann}", "Bob", "Alice", true, "{user=Bob}, {assistant=Alice}"},
        {"{User = Tom}", "Bob", "", true, "{User=Bob}"},
        {"{user = Tom} {assistant=Ann}\n", "", "", true, "{user=} {assistant=}\n"},
        {"{ user_tag = ### User: }", "Bob", "Alice", false, "{ user_tag = ### User: }"},
        {"{user = Tom}{user_tag =\tX }", "Bob", "", true, "{user=Bob}{user_tag=X}"},
        {"{no equals} and {user = Tom", "Bob", "", false, "{no equals} and {user = Tom"},
        {"", "Bob", "", false, ""},
    };
    for (const auto& c : cases) {
        // The call edits its argument in place; the untouched c.text still labels a failure.
        std::string text = c.text;
        EXPECT_EQ(tw::ReplaceRoleNames(text, c.user, c.assistant), c.found) << c.text;
        EXPECT_EQ(text, c.result) << c.text;
    }
    // Braces without "=" and an unclosed "{" come back as plain text segments, braces included.
    // Only "Name" is a directive, its value stripped of the line break and spaces around it.
    const std::vector<tw::RoleSegment> parsed = tw::ParseRoleDirectives("a {x} {Name =\r\n v } b {c");
    const std::vector<tw::RoleSegment> expected = {
        {"", "a ", false}, {"", "{x}", false}, {"", " ", false}, {"Name", "v", true}, {"", " b ", false},
        {"", "{c", false}};
    EXPECT_EQ(parsed, expected);

    tw::ChatRoles roles{"Tom", "Ann", {}, {}};
    // The text inside the braces is cut before a second "{": "user = ".
    tw::ApplyEmbeddedRoleDirectives("{user = {assistant = Eve}} {user_tag=<U>}{broken", roles);
    EXPECT_EQ(roles.userName, "");
    // Eve sits behind the second "{", in the part that was cut off, so the assistant's name stays
    // as it was.
    EXPECT_EQ(roles.assistantName, "Ann");
    EXPECT_EQ(roles.userTagText, "<U>");
    EXPECT_TRUE(roles.labelsChanged);
}

TEST(ChatPrompt, PlaceholdersAndTextConversion)
{
    // The replacement contains the search text, so this passes only if inserted text is not
    // searched again.
    EXPECT_EQ(tw::ReplaceAllNoCase("{USER} met {user}s", "{user}", "{user}!"), "{user}! met {user}!s");
    // The bytes before the match must come through unchanged. The literal is split because "B"
    // would otherwise be read as part of the hex escape.
    EXPECT_EQ(tw::ReplaceAllNoCase("\xC3\x84{User}", "{user}", "Bob"), "\xC3\x84" "Bob");
    // Only line breaks go; the spaces at both ends stay.
    EXPECT_EQ(tw::TrimLineBreaks("\r\n  text \n\n"), "  text ");
    // A lone surrogate left by an edit becomes U+FFFD; the rest of the text survives.
    const QString broken = QString("ab") + QChar(char16_t(0xD800)) + "c" + QChar(char16_t(0xDC00));
    EXPECT_EQ(tw::WideToUtf8(broken), "ab\xEF\xBF\xBD" "c\xEF\xBF\xBD");
    // A complete surrogate pair becomes one four-byte sequence, not two replacement characters.
    EXPECT_EQ(tw::WideToUtf8(QString::fromUtf8("\xF0\x9F\x98\x80")), "\xF0\x9F\x98\x80");
    EXPECT_EQ(tw::Utf8ToWide("a\xFF"), QString("a") + QChar(0xFFFD));
}

TEST(ChatPrompt, MessagesFromBlocks)
{
    // The leading comment block sends nothing. The narrator turn shows a difference in prefixing:
    // here it gets "[Bob] " in front, while the same mark in a chat block keeps the prefix off.
    const std::vector<ChatBlock> embedding = {block(4, "My Embedding\nnote"), block(1, "[narrator] e-question"),
                                              block(2, "e-answer"), block(3, "e-system {assistant}")};
    // Goes ahead of the chat's own system text with {user} left as written, though placeholders in
    // the chat's system and user blocks and in the input are replaced.
    const ChatBlock global = block(3, "Global {user}");
    const struct {
        const char* what;
        std::vector<ChatBlock> blocks;
        const char* userName;
        const char* assistantName;
        // With 2, a leading assistant block goes out as a user turn; the other cases use 3.
        int apiType;
        bool withGlobal;
        const char* input;
        // Written in the form messagesOf returns. User turns with no assistant turn between them
        // become one message at the place of the first, so "one", sys, "two" gives "user:one\ntwo
        // | system:sys"; the input stays separate as the prompt.
        std::string expect;
    } cases[] = {
        {"prefixes, already prefixed, narrator", {block(1, "Hi"), block(2, "Hello"), block(1, "[Bob] Again"),
                                                  block(2, "\n[Alice] Sure\n"), block(1, "[narrator] Later")},
         "Bob", "Alice", 3, false, "Next",
         "user:[Bob] Hi | assistant:[Alice] Hello | user:[Bob] Again | assistant:[Alice] Sure | user:[narrator] Later"
         " || [Bob] Next"},
        {"the embedding at its tag, prefixed even with narrator", {block(3, "S"), block(6, ""), block(1, "Q")},
         "Bob", "", 3, false, "x",
         "system:S | user:[Bob] [narrator] e-question | assistant:e-answer | system:e-system Assistant | user:[Bob] Q"
         " || [Bob] x"},
        {"placeholders in any case, names empty", {block(3, "{USER} and {Assistant}"), block(1, "I am {user}"),
                                                   block(2, "{user} stays")},
         "", "", 3, true, "{ASSISTANT}?",
         "system:Global {user} | system:User and Assistant | user:I am User | assistant:{user} stays || Assistant?"},
        {"LM Studio opens with a user turn", {block(2, "<chat start>"), block(2, "Welcome"), block(1, "Hi")},
         "", "", 2, false, "",
         "user:<chat start> | assistant:Welcome | user:Hi || "},
        {"role directives before the blocks that follow",
         {block(1, "before"), block(5, "{user = Bob}, {assistant = Alice} {user_tag=### User:}"), block(1, "after"),
          block(2, "answer")},
         "", "", 3, false, "go",
         "user:before\n[Bob] after | assistant:[Alice] answer || [Bob] go"},
        {"two users around a system block merge", {block(1, "one"), block(3, "sys"), block(1, "two")},
         "", "", 3, false, "three", "user:one\ntwo | system:sys || three"},
        {"comments, documents and notices send nothing", {block(4, "c"), block(7, ""), block(21, "err"),
                                                          block(20, "x")},
         "", "", 3, false, "q", " || q"},
    };
    for (const auto& c : cases) {
        // A new client for each case, because the messages are collected in the client and would
        // carry over.
        LlmClient client("", "http://127.0.0.1:1", "m");
        // Roles are rebuilt as well, since directive blocks write new names into them during
        // assembly.
        tw::ChatRoles roles{QString::fromUtf8(c.userName), QString::fromUtf8(c.assistantName), {}, {}};
        const tw::ChatAssembly a = tw::AssembleChatMessages(client, c.blocks, embedding, c.withGlobal ? &global : nullptr,
                                                            c.apiType, QString::fromUtf8(c.input), roles);
        EXPECT_EQ(messagesOf(client, a.prompt), c.expect) << c.what;
    }

    LlmClient client("", "http://127.0.0.1:1", "m");
    tw::ChatRoles roles;
    // One block may hold several directives, with or without a line break between them; all four
    // take effect here.
    const tw::ChatAssembly a = tw::AssembleChatMessages(
        client, {block(5, "{user = Bob}, {assistant = Alice}\n{user_tag=### User:}{assistant_tag=### Assistant:}")},
        {}, nullptr, 3, "x", roles);
    // The returned prefix includes the brackets and trailing space, while roles.userName holds the
    // bare name.
    EXPECT_EQ(a.userPrefix, "[Bob] ");
    EXPECT_EQ(a.assistantPrefix, "[Alice] ");
    EXPECT_EQ(roles.userName, "Bob");
    EXPECT_EQ(roles.assistantName, "Alice");
    EXPECT_EQ(roles.userTagText, "### User:");
    EXPECT_EQ(roles.assistantTagText, "### Assistant:");
    EXPECT_TRUE(roles.labelsChanged);
}

} // namespace
