/*
 * Turns the blocks of a chat into the messages of one request and holds the text helpers this
 * needs. ContextBudget gives the room for the transcript, FitBlocksToBudget drops or cuts the
 * older turns to it, and AssembleChatMessages walks the remaining blocks in order and hands them
 * to the client. Text arrives as UTF-16 and is worked on as UTF-8. ChatRoles is the shared state:
 * a directive changes it in the middle of the walk, so names, prefixes and placeholders depend on
 * which blocks came before.
 */
#include "ai/ChatPrompt.h"

#include <algorithm>

#include "ai/LlmClient.h"

namespace tw {

namespace {

const std::string kNarrator = "[narrator]";

// Works on single bytes of UTF-8: the bytes of a multi-byte character are all 0x80 or above and
// match none of these, so trimming cannot split a character.
bool isTrimmed(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string trimmed(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && isTrimmed(s[b]))
        ++b;
    while (e > b && isTrimmed(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Changes A to Z only and keeps the byte length, so an offset found in the lowered copy is valid
// in the original. ReplaceAllNoCase relies on this.
std::string asciiLower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Writes one code point in one to four bytes: the lead byte carries the length and the top bits,
// each further byte six bits. U+20AC gives E2 82 AC. Surrogates are not checked here, so the
// caller has to resolve them first.
void appendUtf8(std::string& out, char32_t u)
{
    if (u < 0x80) {
        out += char(u);
    } else if (u < 0x800) {
        out += char(0xC0 | (u >> 6));
        out += char(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += char(0xE0 | (u >> 12));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    } else {
        out += char(0xF0 | (u >> 18));
        out += char(0x80 | ((u >> 12) & 0x3F));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    }
}

// Runs {user} first and {assistant} second over the result, so a user name that itself contains
// {assistant} is expanded too. Neither pattern matches a directive such as {user=Ann}, because the
// closing brace must follow the word at once.
std::string replacePlaceholders(std::string text, const std::string& user, const std::string& assistant)
{
    text = ReplaceAllNoCase(std::move(text), "{user}", user);
    return ReplaceAllNoCase(std::move(text), "{assistant}", assistant);
}

// A directive's effect on the roles; true when a name changed.
void applyDirective(const std::string& name, const std::string& value, ChatRoles& roles)
{
    const std::string key = asciiLower(name);
    const QString v = Utf8ToWide(value);
    if (key == "user") {
        // The comparison has to come before the assignment. The flag is only ever raised here, so
        // a later directive that repeats the same name does not hide an earlier change.
        roles.labelsChanged |= roles.userName != v;
        roles.userName = v;
    } else if (key == "assistant") {
        roles.labelsChanged |= roles.assistantName != v;
        roles.assistantName = v;
    } else if (key == "user_tag") {
        roles.userTagText = v;
    } else if (key == "assistant_tag") {
        roles.assistantTagText = v;
    }
}

} // namespace

std::string WideToUtf8(const QString& text)
{
    std::string out;
    out.reserve(size_t(text.size()) + size_t(text.size()) / 4);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // A valid pair is two units but one character: D83D DE00 becomes the single code point
        // U+1F600 in four bytes, and the extra increment below skips its second half. The bounds
        // test keeps a high surrogate at the very end from reading past the text.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(c)) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

QString Utf8ToWide(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QString TrimLineBreaks(const QString& text)
{
    qsizetype b = 0, e = text.size();
    auto lb = [&](qsizetype i) { return text[i] == u'\r' || text[i] == u'\n'; };
    while (b < e && lb(b))
        ++b;
    while (e > b && lb(e - 1))
        --e;
    return text.mid(b, e - b);
}

std::string ReplaceAllNoCase(std::string text, const std::string& pattern, const std::string& replacement)
{
    // An empty pattern is found at every position, so the loop below would not move on with an
    // empty replacement and would grow the text without end otherwise.
    if (pattern.empty())
        return text;
    // The search runs on a lowered copy while the original is edited. Both get the same
    // replacement at the same place, which keeps their offsets equal.
    std::string lower = asciiLower(text);
    const std::string lowPattern = asciiLower(pattern);
    for (size_t at = lower.find(lowPattern); at != std::string::npos; at = lower.find(lowPattern, at)) {
        text.replace(at, pattern.size(), replacement);
        lower.replace(at, pattern.size(), replacement);
        // Going on behind the inserted text means a replacement that contains the pattern is not
        // replaced again, so a name like "{user}" cannot loop forever.
        at += replacement.size();
    }
    return text;
}

// Cuts the text at each "{" and the next "}". Text between them without "=" stays plain with its
// braces, and an opening brace that is never closed makes the rest of the text one plain piece.
std::vector<RoleSegment> ParseRoleDirectives(const std::string& text)
{
    std::vector<RoleSegment> out;
    size_t p = 0;
    while (p < text.size()) {
        const size_t open = text.find('{', p);
        if (open == std::string::npos) {
            out.push_back({{}, text.substr(p), false});
            break;
        }
        if (open > p)
            out.push_back({{}, text.substr(p, open - p), false});
        const size_t close = text.find('}', open + 1);
        if (close == std::string::npos) {
            out.push_back({{}, text.substr(open), false});
            break;
        }
        const std::string inner = text.substr(open + 1, close - open - 1);
        // Only the first "=" divides, so "{user = A=B}" gives the name "user" and the value "A=B".
        const size_t eq = inner.find('=');
        if (eq == std::string::npos)
            out.push_back({{}, text.substr(open, close - open + 1), false});
        else
            out.push_back({trimmed(inner.substr(0, eq)), trimmed(inner.substr(eq + 1)), true});
        p = close + 1;
    }
    return out;
}

std::string JoinRoleDirectives(const std::vector<RoleSegment>& segments)
{
    std::string out;
    for (const RoleSegment& s : segments)
        out += s.directive ? "{" + s.name + "=" + s.value + "}" : s.value;
    return out;
}

bool ReplaceRoleNames(std::string& text, const std::string& userName, const std::string& assistantName)
{
    std::vector<RoleSegment> segments = ParseRoleDirectives(text);
    bool found = false;
    for (RoleSegment& s : segments) {
        if (!s.directive)
            continue;
        const std::string key = asciiLower(s.name);
        if (key == "user") {
            s.value = userName;
            found = true;
        } else if (key == "assistant") {
            s.value = assistantName;
            found = true;
        }
    }
    // Joining writes every directive in its trimmed form, so "{ user = Ann }" loses its blanks.
    // Text without either name is therefore left alone instead of being rewritten.
    if (found)
        text = JoinRoleDirectives(segments);
    return found;
}

int64_t ContextBudget(int contextLength, uint64_t embeddingTokens, uint64_t globalTokens, uint64_t inputTokens)
{
    // The factor is 1 / 1.08. With a length of 8192 and 1000 fixed tokens this is 7585.19 - 1000,
    // so 6585. Subtracting as double lets the result go below zero where unsigned numbers would
    // wrap.
    const double budget = double(contextLength) * 0.9259259259259258
                          - double(embeddingTokens + globalTokens + inputTokens);
    return int64_t(budget);
}

QString ContextNotice(int contextLength, uint64_t inputTokens, uint64_t embeddingAndGlobalTokens)
{
    // Scales the count up by 1.08 where ContextBudget scales the length down, so the number shown
    // compares directly with the context length: 1010 tokens are shown as 1090.
    const int64_t n = int64_t(double(inputTokens) * 1.08);
    if (embeddingAndGlobalTokens == 0)
        return QStringLiteral("The Input text (%1 tokens) is larger than specified Context Length (%2 tokens). "
                              "You need to increase Context length in CTX Settings")
            .arg(n)
            .arg(contextLength);
    const int64_t e = int64_t(double(embeddingAndGlobalTokens) * 1.08);
    return QStringLiteral("The Input text (%1 tokens) + embedding (%2 tokens) is larger than specified Context "
                          "Length(%3 tokens). You need to increase Context length in CTX Settings")
        .arg(n)
        .arg(e)
        .arg(contextLength);
}

QString TruncationNotice(int contextLength)
{
    return QStringLiteral("The context above had been truncated to fit to (%1 tokens) of Context length set in CTX "
                          "Settings")
        .arg(contextLength);
}

// Cuts at the first character that is no letter or digit after word n: "one, two three" with n = 2
// gives "one, two". A text with no more than n words can come back whole. So does any text for n =
// 0, so callers pass at least 1.
QString KeepFirstWords(const QString& text, uint64_t n)
{
    uint64_t words = 0;
    bool inWord = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool wordChar = text[i].isLetterOrNumber();
        if (wordChar && !inWord)
            ++words;
        if (!wordChar && inWord && words == n)
            return text.left(i);
        inWord = wordChar;
    }
    return text;
}

std::vector<ChatBlock> FitBlocksToBudget(const std::vector<ChatBlock>& blocks, int64_t budget, bool& truncated)
{
    truncated = false;
    auto talk = [](const ChatBlock& b) { return b.kind == kChatUser || b.kind == kChatAssistant; };
    int64_t total = 0, system = 0;
    for (const ChatBlock& b : blocks) {
        // Only User, Assistant and System blocks count against the budget. The other kinds stay in
        // the list without using any of it.
        if (talk(b) || b.kind == kChatSystem)
            total += int64_t(b.count);
        if (b.kind == kChatSystem)
            system += int64_t(b.count);
    }
    if (budget >= total)
        return blocks;
    truncated = true;
    // System blocks are never cut, so their share comes off first. When nothing is left, the room
    // is zero or negative and every User and Assistant block goes.
    const int64_t room = budget - system;
    std::vector<bool> keep(blocks.size(), false);
    std::vector<ChatBlock> result = blocks;
    for (size_t i = 0; i < blocks.size(); ++i)
        keep[i] = !talk(blocks[i]);
    if (room > 0) {
        int64_t used = 0;
        // Walks from the newest block back. With a budget of 100 and System 20, User 50, Assistant
        // 60, the room is 80: the Assistant block fits, and the User block is cut to the 20 that
        // remain.
        for (size_t i = blocks.size(); i-- > 0;) {
            if (!talk(blocks[i]))
                continue;
            if (int64_t(blocks[i].count) <= room - used) {
                keep[i] = true;
                used += int64_t(blocks[i].count);
                continue;
            }
            const int64_t rest = room - used;
            if (rest > 0) {
                keep[i] = true;
                result[i].text = KeepFirstWords(blocks[i].text, uint64_t(rest));
                result[i].count = uint64_t(rest);
            }
            // Stops at the first block that does not fit, even if an older one is small enough, so
            // the turns kept are an unbroken run up to the newest.
            break;
        }
    }
    std::vector<ChatBlock> out;
    for (size_t i = 0; i < result.size(); ++i)
        if (keep[i])
            out.push_back(std::move(result[i]));
    return out;
}

std::string RolePrefix(const QString& name) { return name.isEmpty() ? std::string() : "[" + WideToUtf8(name) + "] "; }

std::string RoleName(const QString& name, int kind)
{
    if (!name.isEmpty())
        return WideToUtf8(name);
    return kind == kChatUser ? "User" : "Assistant";
}

void ApplyRoleDirectives(const std::string& text, ChatRoles& roles)
{
    // Directives apply in text order, so the last one for a name wins. An empty value as in
    // "{user=}" clears the name and with it the prefix.
    for (const RoleSegment& s : ParseRoleDirectives(text))
        if (s.directive)
            applyDirective(s.name, s.value, roles);
}

void ApplyEmbeddedRoleDirectives(const std::string& text, ChatRoles& roles)
{
    size_t p = 0;
    for (;;) {
        const size_t open = text.find('{', p);
        if (open == std::string::npos)
            return;
        const size_t close = text.find('}', open + 1);
        if (close == std::string::npos)
            return;
        std::string inner = text.substr(open + 1, close - open - 1);
        // A second "{" before the "}" ends the directive early: "{user=Ann {x=1}" sets the user to
        // "Ann", and the inner part is passed over because the search goes on behind the "}".
        // ParseRoleDirectives would keep the inner brace in the value.
        if (const size_t again = inner.find('{'); again != std::string::npos)
            inner.resize(again);
        p = close + 1;
        const size_t eq = inner.find('=');
        if (eq == std::string::npos)
            continue;
        applyDirective(trimmed(inner.substr(0, eq)), trimmed(inner.substr(eq + 1)), roles);
    }
}

ChatAssembly AssembleChatMessages(LlmClient& client, const std::vector<ChatBlock>& kept,
                                  const std::vector<ChatBlock>& embedding, const ChatBlock* globalSystem,
                                  int apiType, const QString& newMessage, ChatRoles& roles)
{
    std::string userPrefix, assistantPrefix, userName, assistantName;
    // Must run again after each change to roles, since the four strings are copies. Messages
    // already given to the client keep the names that held when they were added.
    auto computeRoles = [&] {
        userPrefix = RolePrefix(roles.userName);
        assistantPrefix = RolePrefix(roles.assistantName);
        userName = RoleName(roles.userName, kChatUser);
        assistantName = RoleName(roles.assistantName, kChatAssistant);
    };
    computeRoles();
    enum { kNone, kUser, kAssistant } lastRole = kNone;
    bool userSeen = false;

    if (globalSystem && !globalSystem->text.isEmpty())
        client.AddSystemMessage(WideToUtf8(globalSystem->text));

    // An assistant message before any user message: LM Studio wants a user turn first.
    auto chatStartSkips = [&](const std::string& t) {
        if (userSeen || apiType != 2)
            return false;
        // A message that is exactly the marker is left out by the caller and adds no user turn.
        // Once a User block was seen, or for another apiType, neither step happens.
        if (t == "<chat start>")
            return true;
        client.AddUserMessage("<chat start>");
        return false;
    };

    for (const ChatBlock& block : kept) {
        std::string t = WideToUtf8(TrimLineBreaks(block.text));
        switch (block.kind) {
        case kChatUser:
            // A text that already holds the prefix anywhere does not get it twice, and one with
            // the narrator mark speaks for nobody and gets none.
            if (!userPrefix.empty() && !contains(t, userPrefix) && !contains(t, kNarrator))
                t = userPrefix + t;
            userSeen = true;
            t = replacePlaceholders(std::move(t), userName, assistantName);
            // Neighbouring blocks of one role become one message. A Comment between two User
            // blocks sends nothing and leaves lastRole as it is, so the two are still joined.
            if (lastRole == kUser)
                client.AppendToLastUserMessage(t);
            else
                client.AddUserMessage(t);
            lastRole = kUser;
            break;
        case kChatAssistant:
            if (!assistantPrefix.empty() && !contains(t, assistantPrefix))
                t = assistantPrefix + t;
            if (chatStartSkips(t))
                break;
            if (lastRole == kAssistant)
                client.AppendToLastAssistantMessage(t);
            else
                client.AddAssistantMessage(t);
            lastRole = kAssistant;
            break;
        case kChatSystem:
            client.AddSystemMessage(replacePlaceholders(std::move(t), userName, assistantName));
            break;
        case kChatRoleplay:
            // Placeholders go first because a directive ends at the first "}". With the user Ann,
            // "{assistant={user}'s aide}" becomes "{assistant=Ann's aide}"; parsed unreplaced, the
            // value would break off after "{user".
            ApplyRoleDirectives(replacePlaceholders(std::move(t), userName, assistantName), roles);
            computeRoles();
            break;
        case kChatEmbedding:
            // The embedding is sent at the place of its tag, each block as a message of its own.
            // An Embedding block inside it falls to the default case, so it cannot nest.
            for (const ChatBlock& e : embedding) {
                std::string m = WideToUtf8(TrimLineBreaks(e.text));
                switch (e.kind) {
                case kChatUser:
                    if (!userPrefix.empty() && !contains(m, userPrefix))
                        m = userPrefix + m;
                    userSeen = true;
                    client.AddUserMessage(replacePlaceholders(std::move(m), userName, assistantName));
                    break;
                case kChatAssistant:
                    if (!assistantPrefix.empty() && !contains(m, assistantPrefix))
                        m = assistantPrefix + m;
                    if (!chatStartSkips(m))
                        client.AddAssistantMessage(m);
                    break;
                case kChatSystem:
                    client.AddSystemMessage(replacePlaceholders(std::move(m), userName, assistantName));
                    break;
                case kChatRoleplay:
                    // Names already set win over those of the embedding. Once one of its Roleplay
                    // blocks sets a name, its later ones are ignored as well.
                    if (userPrefix.empty() && assistantPrefix.empty()) {
                        ApplyEmbeddedRoleDirectives(replacePlaceholders(std::move(m), userName, assistantName),
                                                    roles);
                        computeRoles();
                    }
                    break;
                default:
                    break;
                }
            }
            break;
        default:
            break;
        }
    }

    ChatAssembly out;
    out.userPrefix = userPrefix;
    out.assistantPrefix = assistantPrefix;
    // The new message is returned and not added to the client. It takes the names in force after
    // the last block, and its line breaks are not trimmed as those of the blocks are.
    out.prompt = WideToUtf8(newMessage);
    if (!userPrefix.empty() && !contains(out.prompt, kNarrator))
        out.prompt = userPrefix + out.prompt;
    out.prompt = replacePlaceholders(std::move(out.prompt), userName, assistantName);
    return out;
}

} // namespace tw
