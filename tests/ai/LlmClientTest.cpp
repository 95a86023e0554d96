/*
 * Runs LlmClient against an HTTP server mocked on this machine and checks what is sent, what the
 * calls return, and what they leave in lastError and in the message list. A typical test sets the
 * limits and the canned reply, makes one blocking call, then reads the outcome and the requests
 * the server recorded; the reply has to be in place before the call. Pauses in the replies, set
 * against chosen limits, bring out timeouts, stops and silence. The proxy tests change environment
 * variables of the whole process and put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <nlohmann/json.hpp>

#include "MockLlmServer.h"
#include "ai/LlmClient.h"
#include "platform/CurlProxy.h"

namespace {

using twtest::MockLlmServer;
using twtest::sseAnswer;
using twtest::sseDelta;
using Reply = MockLlmServer::Reply;

// These texts are compared whole with lastError, so a change of wording in the client has to be
// made here as well.
const std::string kAborted = "The answer was stopped.";
const std::string kNoServer = "No AI server is set: choose one in the server settings first.";
const std::string kCutOff = "The connection closed in the middle of an answer: the answer is cut off.";
// This differs from kCutOff in what came last: here the last event was whole but neither "[DONE]"
// nor a finish reason was seen, while kCutOff means that an event or the transfer itself broke
// off.
const std::string kMaybeIncomplete =
    "The server ended the answer without marking its end: the answer may be incomplete.";

// The same answer as it comes out of Chat by its three ways: the return value, the pieces given to
// the chunk callback, and the arguments of the final callback.
struct ChatOutcome {
    std::string returned, pieces, doneReply, doneError;
    int doneCalls = 0;
};

// Makes one call and checks the agreement that has to hold however the call ends: the final
// callback runs once, before Chat returns, with the same reply as the return value and the same
// error as lastError. The failure tests go through here too, so a path that forgets the final
// callback shows up there.
ChatOutcome runChat(LlmClient& client, const std::string& prompt = "Hi",
                    double temperature = -1, std::int32_t maxTokens = 0, double topP = -1)
{
    ChatOutcome out;
    out.returned = client.Chat(
        prompt, [&](const std::string& p) { out.pieces += p; },
        [&](const std::string& r, const std::string& e) {
            out.doneReply = r;
            out.doneError = e;
            ++out.doneCalls;
        },
        temperature, maxTokens, topP);
    EXPECT_EQ(out.doneCalls, 1);
    EXPECT_EQ(out.doneReply, out.returned);
    EXPECT_EQ(out.doneError, client.lastError);
    return out;
}

class LlmClientTest : public testing::Test {
protected:
    // The server has to be declared before the client, because the client's initialiser asks it
    // for its address and members are built in the order of declaration.
    MockLlmServer server;
    LlmClient client{"sk-test-key-123", server.baseUrl(), "test-model"};
    // With this limit a test whose server goes silent ends after about five seconds instead of
    // hanging.
    void SetUp() override { client.limits.idleTimeoutMs = 5000; }
};

// The answer arrives whole and in order however the server cuts it up.
TEST_F(LlmClientTest, StreamedAnswerInPiecesOfAnySize)
{
    // The words include characters of two and four bytes, and a line break and quotes that JSON
    // must escape. Pieces of 1 or 3 bytes therefore split characters, escapes and line ends.
    const std::vector<std::string> words = {"Once", " upon", " a time,", " caf\xC3\xA9", " \xF0\x9F\x98\x80", "\n\"end\""};
    std::string expected;
    for (const auto& w : words) expected += w;
    for (std::string lineEnd : {"\n", "\r\n"}) {
        for (std::size_t piece : {0u, 1u, 3u, 50u}) {
            LlmClient c("k", server.baseUrl(), "m");
            server.setDefaultReply({.body = sseAnswer(words, lineEnd), .pieceSize = piece});
            std::vector<std::string> seen;
            std::string reply = c.Chat("Hi", [&](const std::string& p) { seen.push_back(p); }, nullptr, -1, 0, -1);
            EXPECT_EQ(reply, expected) << "piece " << piece;
            // One callback for each event, whatever the pieces on the wire: the client has to hold
            // back bytes until an event is complete. Comparing only the joined text would not
            // notice an event handed over in two parts.
            EXPECT_EQ(seen, words) << "piece " << piece;
            EXPECT_EQ(c.lastError, "");
            ASSERT_EQ(c.messages.size(), 2u);
            EXPECT_EQ(c.messages[1].role, "assistant");
            EXPECT_EQ(c.messages[1].content, expected);
        }
    }
}

TEST_F(LlmClientTest, RequestLineHeadersAndBodyBytes)
{
    server.setDefaultReply({.body = sseAnswer({"ok"})});
    client.AddSystemMessage("Be brief.");
    client.AddUserMessage("Earlier");
    client.AddAssistantMessage("Reply");
    // The byte 0xE9 opens a three-byte UTF-8 character, but nothing follows it, so it is invalid
    // and one space takes its place: "Now " becomes "Now" and two spaces. The temperature 0.0 is a
    // real setting and must be sent, not taken for one left unset.
    auto out = runChat(client, "Now \xE9", 0.0, 256, 0.9);
    EXPECT_EQ(out.returned, "ok");
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    const auto& r = reqs[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/v1/chat/completions");
    EXPECT_EQ(r.header("Authorization"), "Bearer sk-test-key-123");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("Accept"), "text/event-stream");
    EXPECT_EQ(r.header("X-Title"), "TamblewickAI");
    EXPECT_EQ(r.header("HTTP-Referer"), "https://www.tamblewick.com");
    // The body is compared byte for byte. The keys stand in alphabetical order because
    // nlohmann::json sorts them, so a new field in the request changes this text at its place in
    // the alphabet.
    EXPECT_EQ(r.body,
              R"({"max_tokens":256,"messages":[{"content":"Be brief.","role":"system"},)"
              R"({"content":"Earlier","role":"user"},{"content":"Reply","role":"assistant"},)"
              R"({"content":"Now  ","role":"user"}],"mode":"instruct","model":"test-model",)"
              R"("stream":true,"temperature":0.0,"top_p":0.9})");
    // The lone Latin-1 byte was replaced for good in the message list.
    EXPECT_EQ(client.messages[3].content, "Now  ");
}

TEST_F(LlmClientTest, EndpointPathFollowsTheBaseUrl)
{
    server.setDefaultReply({.body = sseAnswer({"x"})});
    // The client chooses the path by a name in the base URL, here in its path part since the host
    // is the mock's. The match depends on case: "/deepseek" leads to the beta path, while
    // "/DeepSeek" gets the general "/v1" one.
    struct Case {
        std::string suffix, path;
    } cases[] = {{"/deepseek", "/deepseek/beta/chat/completions"},
                 {"/perplexity", "/perplexity/chat/completions"},
                 {"/DeepSeek", "/DeepSeek/v1/chat/completions"}};
    for (const auto& c : cases) {
        LlmClient cl("k", server.baseUrl() + c.suffix, "m");
        EXPECT_EQ(cl.Chat("q", nullptr, nullptr, -1, 0, -1), "x");
        EXPECT_EQ(server.requests().back().path, c.path);
    }
}

// One server reply and what Chat must make of it; a row with an empty error is a success. The
// pieces are listed apart from the reply because they can differ: an answer that grows too large
// has already delivered text, yet returns nothing.
struct FailureCase {
    const char* name;
    Reply reply;
    std::string reply_;      // expected reply
    std::string pieces;      // expected text given to the chunk callback
    std::string error;       // expected lastError (exact, or prefix when errorIsPrefix)
    // Set where the rest of the text depends on the body or on the JSON parser's own wording.
    bool errorIsPrefix = false;
};

// Builds an answer of n events with 100 characters of text each, so that the size limit is reached
// between events and not inside one.
std::string longPieces(int n)
{
    std::vector<std::string> p(n, std::string(100, 'w'));
    return sseAnswer(p);
}

const FailureCase kFailures[] = {
    {"errorEventAfterPieces",
     {.body = sseDelta("\"Par\"") + sseDelta("\"tial\"") +
              "data: {\"error\":{\"message\":\"The model crashed\",\"code\":500}}\n\n" + sseDelta("\"ignored\"")},
     "Partial", "Partial", "The model crashed"},
    {"namedErrorEvent", {.body = sseDelta("\"a\"") + "event: error\ndata: {\"error\":\"context length exceeded\"}\n\n"},
     "a", "a", "context length exceeded"},
    {"http401JsonBody",
     {.status = 401, .contentType = "application/json",
      .body = R"({"error":{"message":"Invalid API key","type":"invalid_request_error"}})"},
     "", "", "HTTP 401: Invalid API key"},
    {"http500EventBody",
     {.status = 500, .body = "data: {\"error\":{\"message\":\"out of memory\"}}\n\n"}, "", "", "HTTP 500: out of memory"},
    {"http404HtmlPage",
     {.status = 404, .contentType = "text/html", .body = "<html><body><h1>Not Found</h1></body></html>"},
     "", "", "The server answered with HTTP status 404."},
    {"http404PlainText", {.status = 404, .contentType = "text/plain", .body = "404 page not found"},
     "", "", "HTTP 404: 404 page not found"},
    {"http500EndlessBody",
     {.status = 500, .contentType = "text/plain", .body = std::string(400000, 'x'), .pieceSize = 4096},
     "", "", "HTTP 500: xxxxxxxx", true},
    {"http503Empty", {.status = 503, .contentType = "text/plain", .body = ""},
     "", "", "The server answered with HTTP status 503."},
    {"plainJsonErrorWithStatus200",
     {.contentType = "application/json", .body = R"({"error":{"message":"No model loaded"}})"},
     "", "", "No model loaded"},
    {"wholeAnswerNotStreamed",
     {.contentType = "application/json",
      .body = R"({"id":"x","object":"chat.completion","choices":[{"index":0,"message":{"role":"assistant","content":"Whole answer."}}]})",
      .pieceSize = 7},
     "Whole answer.", "Whole answer.", ""},
    {"htmlPageWithStatus200", {.contentType = "text/html", .body = "<html><body>Welcome</body></html>"},
     "", "", "The server's answer is not a chat answer: ", true},
    {"emptyBodyWithStatus200", {.contentType = "text/plain", .body = ""}, "", "", "The server sent an empty answer."},
    {"unparsableEventKeepsOthers",
     {.body = sseDelta("\"one\"") + "data: {\"choices\":[{\"delta\":{\"content\":42}}]}\n\n" + sseDelta("\"two\"")
              + "data: [DONE]\n\n"},
     "onetwo", "onetwo", "JSON Parse Error: ", true},
    {"nullContentIsNoPiece",
     {.body = sseDelta("null") + sseDelta("\"text\"") + "data: [DONE]\n\n"}, "text", "text", ""},
    {"doneInsideTextIsText",
     {.body = sseDelta("\"say [DONE] now\"") + sseDelta("\"!\"") + "data: [DONE]\n\n" + sseDelta("\"after\"")},
     "say [DONE] now!", "say [DONE] now!", ""},
    {"oldCompletionForm",
     {.body = "data: {\"choices\":[{\"text\":\"legacy\"}]}\n\ndata: [DONE]\n\n", .pieceSize = 5}, "legacy", "legacy", ""},
    {"invalidUtf8InPayload",
     {.body = "data: {\"choices\":[{\"delta\":{\"content\":\"caf\xE9|\xC0\x80|\xED\xA0\x80\"}}]}\n\n", .pieceSize = 2},
     "caf |A?|???", "caf |A?|???", kMaybeIncomplete},
    {"lastEventWithoutBlankLine", {.body = sseDelta("\"a\"") + "data: {\"choices\":[{\"delta\":{\"content\":\"b\"}}]}"},
     "ab", "ab", kMaybeIncomplete},
    {"streamClosedInsideAnEvent", {.body = sseDelta("\"a\"") + "data: {\"choices\":[{\"delta\":{\"con"},
     "a", "a", kCutOff},
    // The chunked transfer breaks off: the text received stays, with the notice.
    {"connectionCutMidStream",
     {.body = sseAnswer({"first", " second", " third"}), .pieceSize = 20, .cutAt = 250},
     "first", "first", kCutOff},
    {"finishReasonWithoutDone",
     {.body = sseDelta("\"whole\"") + "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\n"},
     "whole", "whole", ""},
    {"neitherDoneNorFinishReason", {.body = sseDelta("\"maybe\"") + sseDelta("\" more\"")},
     "maybe more", "maybe more", kMaybeIncomplete},
    {"answerBeyondTheBound", {.body = longPieces(30), .pieceSize = 500}, "", std::string(1000, 'w'),
     "The server's answer is larger than 1 KB and was cut off."},
    {"eventBeyondTheBound", {.body = "data: {\"choices\":[{\"delta\":{\"content\":\"" + std::string(3000, 'x')},
     "", "", "The server's answer is larger than 1 KB and was cut off."},
};

// GoogleTest finds this function by the argument's type and prints the row's name; otherwise a
// failure would show the raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Inherits the fixture, so each row of the table runs with a fresh server and client and no
// messages from the row before.
class ChatFailures : public LlmClientTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(ChatFailures, ReplyPiecesAndErrorText)
{
    const auto& c = GetParam();
    server.setDefaultReply(c.reply);
    // The limit counts the text of the answer and also a single unfinished event. With events of
    // 100 characters, ten give 1000 and fit; the eleventh would make 1100, more than 1024, so the
    // callback has seen exactly 1000. An event of over 3000 bytes that never ends is refused
    // before any of its text is delivered.
    client.limits.maxAnswerBytes = 1024;
    auto out = runChat(client);
    EXPECT_EQ(out.returned, c.reply_);
    EXPECT_EQ(out.pieces, c.pieces);
    if (c.errorIsPrefix)
        EXPECT_TRUE(client.lastError.starts_with(c.error)) << client.lastError;
    else
        EXPECT_EQ(client.lastError, c.error);
    // The user message stays; an assistant message only with a reply.
    ASSERT_EQ(client.messages.size(), c.reply_.empty() ? 1u : 2u);
    EXPECT_EQ(client.messages[0].content, "Hi");
}

// The row names become part of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Server, ChatFailures, testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LlmClientTest, MessageThatCannotBeSerialisedSendsNothing)
{
    // The pair C0 80 is not valid UTF-8, so the request's JSON cannot be built. Chat has to report
    // this through lastError and the final callback instead of throwing, and before anything is
    // sent.
    client.AddUserMessage("overlong \xC0\x80 pair");
    auto out = runChat(client);
    EXPECT_EQ(out.returned, "");
    EXPECT_TRUE(client.lastError.starts_with("JSON Error: ")) << client.lastError;
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(LlmClientTest, NoServerListening)
{
    int port = 0;
    {
        // The mock is started just to obtain a port and is gone again before the call. The
        // connection is then refused at once, which gives another error than a server that accepts
        // and stays silent.
        MockLlmServer gone;
        port = gone.port();
    }
    LlmClient c("k", "http://127.0.0.1:" + std::to_string(port), "m");
    auto out = runChat(c);
    EXPECT_EQ(out.returned, "");
    EXPECT_EQ(c.lastError, "Couldn't connect to server");
}

TEST_F(LlmClientTest, StopWhileWaitingForTheFirstByteReturnsPromptly)
{
    // The server waits 20 s and the fixture's idle limit is 5 s. A stop that went unnoticed would
    // therefore end in the timeout text and not in kAborted.
    server.setDefaultReply({.body = sseAnswer({"late"}), .delayBeforeMs = 20000});
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // The flag is set from a second thread while Chat blocks this one, so the client has to
        // look at it even when no data arrives.
        client.abort.exchange(true);
    });
    auto out = runChat(client);
    stopper.join();
    EXPECT_EQ(out.returned, "");
    EXPECT_EQ(client.lastError, kAborted);
}

TEST_F(LlmClientTest, StopDuringStreamingKeepsDeliveredPieces)
{
    // The whole text is 200 times two characters, 400 in all. The callback asks for the stop at 10
    // characters, after the fifth piece, and a few more may still arrive; fewer than 400 proves
    // that the transfer did not run to its end.
    std::vector<std::string> many(200, "w ");
    server.setDefaultReply({.body = sseAnswer(many), .pieceSize = 64, .delayBetweenMs = 20});
    std::string pieces;
    std::string reply = client.Chat(
        "Hi",
        [&](const std::string& p) {
            pieces += p;
            if (pieces.size() >= 10) client.abort.exchange(true);
        },
        nullptr, -1, 0, -1);
    // A stopped call returns an empty reply even though text was delivered, unlike a broken
    // connection, which returns what came. A caller that wants to keep the partial text must
    // gather it from the pieces.
    EXPECT_EQ(reply, "");
    EXPECT_EQ(client.lastError, kAborted);
    EXPECT_GE(pieces.size(), 10u);
    EXPECT_LT(pieces.size(), 400u);
}

TEST_F(LlmClientTest, StopGivenBeforeChatIsKept)
{
    server.setDefaultReply({.body = sseAnswer({"never"})});
    // Chat must not clear the flag when it starts, or a stop given just before the call would be
    // lost. Nothing may be sent in that case either.
    client.abort.exchange(true);
    auto out = runChat(client);
    EXPECT_EQ(out.returned, "");
    EXPECT_EQ(client.lastError, kAborted);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(LlmClientTest, SilentServerEndsWithIdleTimeout)
{
    client.limits.idleTimeoutMs = 300;
    server.setDefaultReply({.body = sseAnswer({"late"}), .delayBeforeMs = 20000});
    auto out = runChat(client);
    EXPECT_EQ(out.returned, "");
    // The text counts in whole seconds: a limit of 300 ms is shown as 1 and not as 0, with
    // "second" in the singular.
    EXPECT_EQ(client.lastError, "No answer from the server for 1 second.");
}

TEST_F(LlmClientTest, SlowServerWithinTheIdleLimitIsWaitedFor)
{
    // Gaps far inside the limit, so that a busy machine cannot stretch one past it.
    client.limits.idleTimeoutMs = 10000;
    server.setDefaultReply({.body = sseAnswer({"slow", " but", " steady"}), .pieceSize = 40, .delayBetweenMs = 150});
    auto out = runChat(client);
    EXPECT_EQ(out.returned, "slow but steady");
    EXPECT_EQ(client.lastError, "");
}

// A server (or a proxy) that holds the connection open after the end of the
// answer: the answer is complete at "[DONE]", or at an error event.
TEST_F(LlmClientTest, AnswerEndsAtItsLastEventWhileTheConnectionStaysOpen)
{
    struct Case {
        std::string body, reply, error;
    } cases[] = {
        {sseAnswer({"all", " there"}), "all there", ""},
        {sseDelta("\"part\"") + "data: {\"error\":{\"message\":\"overloaded\"}}\n\n", "part", "overloaded"},
    };
    for (const auto& c : cases) {
        LlmClient cl("k", server.baseUrl(), "m");
        cl.limits.idleTimeoutMs = 15000;   // far inside the server's 20 s: only the answer's end can end it
        // The piece is as large as the body, so everything arrives at once and the pause falls
        // after the last event. A client that waited for the connection to close would report an
        // idle timeout here.
        server.setDefaultReply({.body = c.body, .pieceSize = c.body.size(), .delayBetweenMs = 20000});
        EXPECT_EQ(cl.Chat("q", nullptr, nullptr, -1, 0, -1), c.reply);
        EXPECT_EQ(cl.lastError, c.error);
    }
}

TEST_F(LlmClientTest, ErrorTextsHideTheKeyAndAreCleanedAndBounded)
{
    client.limits.maxErrorBytes = 200;
    // The control characters are written as JSON escapes and come into being only when the client
    // parses the body, so the cleaning has to work on the decoded message. The 500 letters push
    // the text past the limit of 200.
    std::string message = "Incorrect API key provided: sk-test-key-123.\\u001b[2J\\u0007 " + std::string(500, 'x');
    server.setDefaultReply({.status = 401, .contentType = "application/json",
                            .body = "{\"error\":{\"message\":\"" + message + "\"}}"});
    runChat(client);
    EXPECT_EQ(client.lastError.find("sk-test-key-123"), std::string::npos);
    EXPECT_TRUE(client.lastError.starts_with("HTTP 401: Incorrect API key provided: ***.")) << client.lastError;
    EXPECT_EQ(client.lastError.find('\x1b'), std::string::npos);
    EXPECT_EQ(client.lastError.find('\x07'), std::string::npos);
    // The limit holds for the whole of lastError, the "HTTP 401: " in front included.
    EXPECT_LE(client.lastError.size(), 200u);
}

// Whatever form of the key the server echoes (as typed, as sent without control
// characters, trimmed), no error text shows it: answers, events and model lists.
TEST_F(LlmClientTest, NoFormOfTheKeyAppearsInErrorTexts)
{
    // Each key ends in "secret42" once control characters and blanks are removed, so one search
    // text serves for all of them.
    const std::string keys[] = {"sk-live-secret42\n", "sk-live-secret42 ", " sk-live-secret42\r\n",
                                "sk-live-\x01secret42", "sk-live-secret42\x7f\t"};
    for (const std::string& key : keys) {
        SCOPED_TRACE(testing::PrintToString(key));
        // Repeats the cleaning expected of the client: control characters and DEL are dropped
        // first, then blanks at the ends. For example " sk-live-secret42\r\n" becomes "
        // sk-live-secret42" and then "sk-live-secret42".
        std::string sent;
        for (char ch : key)
            if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F) sent += ch;
        std::string trimmed = sent;
        while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
        while (!trimmed.empty() && trimmed.front() == ' ') trimmed.erase(0, 1);
        const std::string echo = "typed [" + key + "] sent [" + sent + "] trimmed [" + trimmed + "]";
        // As JSON text, a line break in the key turns into a backslash and an "n". That is a
        // further form which does not match the typed key byte for byte.
        const std::string echoJson = nlohmann::json(echo).dump();
        const Reply replies[] = {
            {.status = 401, .contentType = "application/json", .body = "{\"error\":{\"message\":" + echoJson + "}}"},
            {.status = 401, .contentType = "text/plain", .body = echo},
            {.body = sseDelta("\"a\"") + "data: {\"error\":{\"message\":" + echoJson + "}}\n\n"},
            {.body = sseDelta("\"a\"") + "event: error\ndata: {\"error\":" + echoJson + "}\n\n"},
            // Shown as it came: the key as JSON escapes it.
            {.contentType = "text/plain", .body = "error: " + echoJson},
        };
        for (const Reply& reply : replies) {
            server.setDefaultReply(reply);
            LlmClient c(key, server.baseUrl(), "m");
            c.Chat("q", nullptr, nullptr, -1, 0, -1);
            // An empty error would pass the search below without showing anything, so there has to
            // be a text first.
            EXPECT_NE(c.lastError, "");
            // Searching for the tail of the key also catches a mask that covers only part of it.
            EXPECT_EQ(c.lastError.find("secret42"), std::string::npos) << c.lastError;
            if (reply.status == 401) {
                c.ListModels();
                EXPECT_NE(c.lastError, "");
                EXPECT_EQ(c.lastError.find("secret42"), std::string::npos) << c.lastError;
            }
        }
    }
}

TEST_F(LlmClientTest, KeyWithLineBreakCannotAddHeaders)
{
    server.setDefaultReply({.body = sseAnswer({"ok"})});
    // The line break is removed and the rest stays, so both halves join into one header value,
    // "abcX-Injected: yes", and no second header comes into being.
    LlmClient c("abc\r\nX-Injected: yes", server.baseUrl(), "m");
    EXPECT_EQ(c.Chat("q", nullptr, nullptr, -1, 0, -1), "ok");
    auto r = server.requests().back();
    EXPECT_EQ(r.header("X-Injected"), "");
    EXPECT_EQ(r.header("Authorization"), "Bearer abcX-Injected: yes");
}

TEST_F(LlmClientTest, ExceptionFromTheChunkCallbackPassesOutAfterCleanUp)
{
    server.setDefaultReply({.body = sseAnswer({"a", "b"})});
    // The exception has to come out of Chat with its own type; it must be neither swallowed nor
    // turned into another one.
    EXPECT_THROW(client.Chat("q", [](const std::string&) { throw std::runtime_error("window gone"); }, nullptr, -1, 0, -1),
                 std::runtime_error);
}

TEST(LlmMessages, AppendToTheNewestMessageOfARole)
{
    // This test makes no request, so nothing needs to listen at the address.
    LlmClient c("k", "http://127.0.0.1:1", "m");
    c.AppendToLastAssistantMessage("first");        // none yet: added
    c.AddUserMessage("u1");
    c.AddSystemMessage("s");
    c.AppendToLastUserMessage("more");              // passes over the system message
    c.AddUserMessage("u2");
    // The newest assistant message is the very first one, although three messages follow it. The
    // text is joined there with a line break, giving "first\nsecond", and no new message is added.
    c.AppendToLastAssistantMessage("second");
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& m : c.messages) got.emplace_back(m.role, m.content);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                       {"assistant", "first\nsecond"}, {"user", "u1\nmore"}, {"system", "s"}, {"user", "u2"}}));
}

// ---- model lists and the version probe ----

TEST_F(LlmClientTest, ModelListsPerAnswer)
{
    // Entries without a text "id" are skipped, and an object without "data" gives an empty list
    // and no error. A body that is not JSON is reported in the returned text while lastError stays
    // empty, so a caller cannot tell a list from a parse error by lastError alone.
    struct Case {
        Reply reply;
        std::string result, error;
        bool errorIsPrefix = false;
    } cases[] = {
        {{.contentType = "application/json", .body = R"({"object":"list","data":[{"id":"llama3"},{"id":"qwen2:7b"}]})"},
         "llama3\nqwen2:7b\n", ""},
        {{.contentType = "application/json", .body = R"({"data":[{"id":1},{"name":"x"},{"id":"ok"}]})"}, "ok\n", ""},
        {{.contentType = "application/json", .body = R"({"models":[{"id":"a"}]})"}, "", ""},
        {{.contentType = "application/json", .body = ""}, "Error parsing model response: ", "", true},
        {{.status = 401, .contentType = "application/json", .body = R"({"error":{"message":"Missing key"}})"},
         "", "HTTP 401: Missing key"},
        {{.contentType = "application/json", .body = std::string(3000, ' ')}, "",
         "The server's answer is larger than 1 KB and was cut off."},
    };
    for (const auto& c : cases) {
        server.setDefaultReply(c.reply);
        client.limits.maxAnswerBytes = 1024;
        std::string result = client.ListModels();
        // Despite its name, the flag concerns the result here: the parser's own words follow the
        // fixed beginning.
        if (c.errorIsPrefix) {
            EXPECT_TRUE(result.starts_with(c.result)) << result;
        } else {
            EXPECT_EQ(result, c.result);
        }
        EXPECT_EQ(client.lastError, c.error);
    }
    auto r = server.requests().back();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/v1/models");
    EXPECT_EQ(r.header("Authorization"), "Bearer sk-test-key-123");
}

TEST_F(LlmClientTest, ModelListPathForDeepSeek)
{
    server.setDefaultReply({.contentType = "application/json", .body = R"({"data":[{"id":"deepseek-chat"}]})"});
    LlmClient c("k", server.baseUrl() + "/deepseek", "");
    EXPECT_EQ(c.ListModels(), "deepseek-chat\n");
    // The model list lies directly under the base path, without the "beta" that the chat path has.
    EXPECT_EQ(server.requests().back().path, "/deepseek/models");
}

TEST_F(LlmClientTest, ProbesTimeOutAndFailToConnect)
{
    // The model list and the version probe have a limit of their own; the fixture's idle limit of
    // 5 s plays no part in this result.
    client.limits.probeTimeoutMs = 300;
    server.setDefaultReply({.contentType = "application/json", .body = "{}", .delayBeforeMs = 20000});
    EXPECT_EQ(client.ListModels(), "");
    EXPECT_EQ(client.lastError, "Curl request failed: Timeout was reached");
    EXPECT_EQ(client.GetOllamaVersion(), "");
    EXPECT_EQ(client.lastError, "Curl request failed: Timeout was reached");

    int port = 0;
    {
        MockLlmServer gone;
        port = gone.port();
    }
    LlmClient c("k", "http://127.0.0.1:" + std::to_string(port), "m");
    EXPECT_EQ(c.GetOllamaVersion(), "");
    // The probes put "Curl request failed: " before libcurl's text, while Chat gives the same text
    // bare.
    EXPECT_EQ(c.lastError, "Curl request failed: Couldn't connect to server");
}

TEST_F(LlmClientTest, OllamaVersionReturnsAnyAnswerAsReceived)
{
    server.setReply("/api/version", {.contentType = "application/json", .body = R"({"version":"0.5.7"})"});
    EXPECT_EQ(client.GetOllamaVersion(), R"({"version":"0.5.7"})");
    EXPECT_EQ(client.lastError, "");
    EXPECT_EQ(server.requests().back().path, "/api/version");

    // The probe does not judge the status: the body of a 404 comes back as it is and lastError
    // stays empty. The caller has to look into the answer to see whether the server is an Ollama
    // one.
    server.setReply("/api/version", {.status = 404, .contentType = "text/html", .body = "<h1>Not here</h1>"});
    EXPECT_EQ(client.GetOllamaVersion(), "<h1>Not here</h1>");
    EXPECT_EQ(client.lastError, "");
}

// The version probe and the model list hand back what the server said; a
// server that quotes the key gets it hidden there too.
TEST_F(LlmClientTest, ProbeAnswersHideTheKey)
{
    const std::string keys[] = {"sk-live-secret42", " sk-live-secret42\r\n"};
    for (const std::string& key : keys) {
        SCOPED_TRACE(testing::PrintToString(key));
        LlmClient c(key, server.baseUrl(), "m");
        server.setReply("/api/version", {.contentType = "application/json",
                                         .body = R"({"version":"1","you sent":"Bearer sk-live-secret42"})"});
        // The key has to be hidden for both values of the flag.
        for (bool checked : {false, true}) {
            const std::string answer = c.GetOllamaVersion(checked);
            EXPECT_NE(answer, "");
            EXPECT_EQ(answer.find("secret42"), std::string::npos) << answer;
        }
        // The closing quote is left out on purpose: the JSON parser fails and quotes what it read
        // last, which brings the key into the returned error text.
        server.setReply("/v1/models", {.contentType = "application/json", .body = "\"sk-live-secret42"});
        const std::string list = c.ListModels();
        EXPECT_TRUE(list.starts_with("Error parsing model response: ")) << list;
        EXPECT_EQ(list.find("secret42"), std::string::npos) << list;
    }
}

// A key pasted with blanks or a line break around it is sent without them.
TEST_F(LlmClientTest, KeyIsSentWithoutSurroundingBlanks)
{
    server.setDefaultReply({.contentType = "application/json", .body = R"({"data":[]})"});
    // The last key has a blank before its line break, so removing the line break alone would leave
    // that blank at the end.
    for (const std::string key : {" sk-abc ", "sk-abc\t", "\r\nsk-abc \n"}) {
        LlmClient c(key, server.baseUrl(), "m");
        c.ListModels();
        EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer sk-abc") << testing::PrintToString(key);
    }
}

// A server that stays silent is reported once, after the shorter wait, while
// the request goes on waiting for it.
TEST_F(LlmClientTest, SilenceIsReportedOnceAndTheAnswerStillCounts)
{
    client.limits.silenceNoticeMs = 200;
    int notices = 0;
    client.onSilence = [&] { ++notices; };
    const std::string first = sseDelta("\"late\"");
    const std::string rest = sseAnswer({" but here"});
    // The piece size is the larger of the two parts, so the body goes out in exactly two pieces.
    // The silences of 800 ms and 500 ms both exceed the 200 ms, and a notice for each gap would
    // count 2 instead of 1. Both stay far below the idle limit.
    server.setDefaultReply({.body = first + rest, .pieceSize = std::max(first.size(), rest.size()),
                            .delayBeforeMs = 800, .delayBetweenMs = 500});
    auto out = runChat(client);
    EXPECT_EQ(out.returned, "late but here");
    EXPECT_EQ(client.lastError, "");
    EXPECT_EQ(notices, 1);
}

// Without a server address nothing is sent and the program says why.
// A proxy of the environment would see the key of a request to this machine
// in the clear: such requests go straight to the server, and they are not
// the plain-HTTP requests to another machine that the user is asked about.
TEST(LlmProxies, RequestsToThisMachineNeverPassAProxy)
{
    MockLlmServer proxy, server;
    proxy.setDefaultReply({.status = 502, .contentType = "text/plain", .body = "proxied"});
    server.setDefaultReply({.body = sseAnswer({"direct"})});
    server.setReply("/v1/models", {.contentType = "application/json", .body = R"({"data":[{"id":"m1"}]})"});
    struct Env {
        const char* name;
        std::string old;
        bool had;
    };
    std::vector<Env> env;
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "all_proxy", "ALL_PROXY", "no_proxy",
                             "NO_PROXY"}) {
        const char* old = std::getenv(name);
        // The value is copied because a later setenv may change or free the text that getenv
        // points to. The flag tells a variable that was empty from one that was not set, so that
        // each is restored as it was.
        env.push_back({name, old ? old : "", old != nullptr});
        // An exception list from the machine's own settings could keep the requests off the proxy
        // and let the test pass for the wrong reason.
        if (std::string(name).find("no_") == 0 || std::string(name).find("NO_") == 0)
            unsetenv(name);
        else
            setenv(name, proxy.baseUrl().c_str(), 1);
    }
    const std::string port = std::to_string(server.port());
    for (const std::string base : {"http://127.0.0.1:" + port, "http://localhost:" + port, "127.0.0.1:" + port,
                                   "http://127.0.0.1:" + port + "/v1"}) {
        LlmClient c("sk-secret-key", base, "m");
        EXPECT_FALSE(LlmClient::IsPlainHttpToAnotherHost(base)) << base;   // never asked about
        EXPECT_EQ(c.Chat("Hi", nullptr, nullptr, -1, 0, -1), "direct") << base << ": " << c.lastError;
        EXPECT_NE(c.ListModels(), "") << base << ": " << c.lastError;
    }
    for (const Env& e : env) {
        if (e.had)
            setenv(e.name, e.old.c_str(), 1);
        else
            unsetenv(e.name);
    }
    EXPECT_TRUE(proxy.requests().empty());
    // Four addresses with one chat and one model list each make 8 requests, all of them received
    // by the server itself.
    EXPECT_EQ(server.requests().size(), 8u);
}

// The environment's proxy variables set for one test, restored after it.
class ProxyEnvironment {
public:
    // Clears the upper-case names and the exception lists as well, so that settings of the machine
    // cannot change the result; only the two lower-case names lead to the proxy given.
    explicit ProxyEnvironment(const std::string& proxy)
    {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                 "no_proxy", "NO_PROXY"}) {
            const char* old = std::getenv(name);
            m_saved.push_back({name, old ? old : "", old != nullptr});
            if (std::string(name) == "http_proxy" || std::string(name) == "https_proxy")
                setenv(name, proxy.c_str(), 1);
            else
                unsetenv(name);
        }
    }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT.
    ~ProxyEnvironment()
    {
        for (const Saved& e : m_saved) {
            if (e.had)
                setenv(e.name, e.old.c_str(), 1);
            else
                unsetenv(e.name);
        }
    }

private:
    struct Saved {
        const char* name;
        std::string old;
        bool had;
    };
    std::vector<Saved> m_saved;
};

// An answer a proxy gives of its own (a gateway error page, a request for a
// proxy login, a refused tunnel) is said to be the proxy's, not the server's;
// the server's own message through the proxy stays the server's. The proxy
// is a mock on this machine: nothing leaves it (the server's name is never
// looked up through a proxy).
TEST(LlmProxies, AProxysOwnAnswerIsSaidToBeTheProxys)
{
    // What decides is the form of the body: a JSON error is taken as the server's own message
    // passed on, while an HTML page, plain words or an empty body count as the proxy's, even with
    // the same status 502 or 403. The https row needs a tunnel through the proxy first, which the
    // mock does not provide; its expected text leaves the status open.
    const struct { const char* what; const char* scheme; Reply reply; const char* expect; } cases[] = {
        {"gateway error page", "http",
         {.status = 502, .contentType = "text/html", .body = "<html><h1>Bad Gateway</h1></html>"},
         "The proxy answered with HTTP status 502: the request did not reach the server"},
        {"gateway timeout without a body", "http", {.status = 504, .contentType = "text/plain", .body = ""},
         "The proxy answered with HTTP status 504"},
        {"proxy login", "http", {.status = 407, .contentType = "text/html", .body = "<html>login</html>"},
         "The proxy answered with HTTP status 407: it asks for a proxy login"},
        {"the server's own error passed on", "http",
         {.status = 502, .contentType = "application/json", .body = R"({"error":{"message":"model overloaded"}})"},
         "HTTP 502: model overloaded"},
        {"tunnel refused", "https", {.status = 200, .contentType = "text/plain", .body = "never a tunnel"},
         "The proxy answered with HTTP status "},
        {"service unavailable page", "http",
         {.status = 503, .contentType = "text/html", .body = "<html><h1>Service Unavailable</h1></html>"},
         "The proxy answered with HTTP status 503: the request did not reach the server"},
        {"access denied page", "http",
         {.status = 403, .contentType = "text/html", .body = "<html><h1>Access Denied</h1></html>"},
         "The proxy answered with HTTP status 403: the request did not reach the server"},
        {"internal error page", "http",
         {.status = 500, .contentType = "text/html", .body = "<html><h1>Internal Error</h1></html>"},
         "The proxy answered with HTTP status 500: the request did not reach the server"},
        {"refusal in plain words", "http", {.status = 403, .contentType = "text/plain", .body = "Access denied by policy"},
         "The proxy answered with HTTP status 403: Access denied by policy. The request did not reach the server"},
        {"service unavailable without a body", "http", {.status = 503, .contentType = "text/plain", .body = ""},
         "The proxy answered with HTTP status 503"},
        {"the server's own refusal passed on", "http",
         {.status = 403, .contentType = "application/json", .body = R"({"error":{"message":"bad key"}})"},
         "HTTP 403: bad key"},
    };
    for (const auto& c : cases) {
        MockLlmServer proxy;
        proxy.setDefaultReply(c.reply);
        // Declared after the mock, so the environment is restored before the mock goes away.
        ProxyEnvironment env(proxy.baseUrl());
        // Names under ".invalid" never resolve, so a request that went past the proxy would end in
        // a lookup error and not in one of the texts expected here.
        LlmClient client("sk-key", std::string(c.scheme) + "://llm.example.invalid/v1", "m");
        EXPECT_EQ(client.Chat("Hi", nullptr, nullptr, -1, 0, -1), "") << c.what;
        EXPECT_TRUE(client.lastError.rfind(c.expect, 0) == 0) << c.what << ": " << client.lastError;
        EXPECT_EQ(client.ListModels(), "") << c.what;
        // The text is searched for anywhere, not just at the start, because the model list may put
        // words of its own before it.
        EXPECT_TRUE(client.lastError.find(c.expect) != std::string::npos) << c.what << ": " << client.lastError;
        EXPECT_EQ(client.lastError.find("The server answered"), std::string::npos) << c.what;
    }
}

// Whether a transfer passes the environment's proxy, read as libcurl reads
// it, with this machine and the hosts of "no_proxy" kept off it.
TEST(LlmProxies, WhichTransfersPassTheProxy)
{
    // Entries of "no_proxy" match whole parts of a host name: "example.org" and ".example.org"
    // cover llm.example.org, but "ample.org" does not, although the name ends in it. Addresses of
    // this machine stay off the proxy without any entry.
    const struct { const char* url; const char* noProxy; bool uses; } cases[] = {
        {"http://llm.example.org/v1", nullptr, true},
        {"https://llm.example.org/v1", nullptr, true},
        {"llm.example.org:8080", nullptr, true},   // no scheme: HTTP
        {"http://127.0.0.1:5000", nullptr, false},
        {"http://localhost:5000", nullptr, false},
        {"http://[::1]:5000", nullptr, false},
        {"http://llm.example.org/v1", "*", false},
        {"http://llm.example.org/v1", "example.org", false},
        {"http://llm.example.org/v1", ".example.org", false},
        {"http://llm.example.org/v1", "other.org, llm.example.org", false},
        {"http://llm.example.org/v1", "ample.org", true},
        {"http://10.0.0.5/v1", "10.0.0.5", false},
    };
    // Nothing connects to this address; the function is only asked which way a transfer would go.
    ProxyEnvironment env("http://127.0.0.1:9");
    for (const auto& c : cases) {
        if (c.noProxy)
            setenv("no_proxy", c.noProxy, 1);
        else
            unsetenv("no_proxy");
        // The environment has to be read at each call, since the loop changes "no_proxy" between
        // calls; a remembered value would give wrong answers from the second setting on.
        EXPECT_EQ(tw::TransferUsesProxy(c.url), c.uses) << c.url << " / " << (c.noProxy ? c.noProxy : "");
    }
    unsetenv("no_proxy");
    unsetenv("http_proxy");
    unsetenv("https_proxy");
    EXPECT_FALSE(tw::TransferUsesProxy("http://llm.example.org/v1"));
    // With the names for single schemes removed, "ALL_PROXY" alone has to count, here for an https
    // address.
    setenv("ALL_PROXY", "http://127.0.0.1:9", 1);
    EXPECT_TRUE(tw::TransferUsesProxy("https://llm.example.org/v1"));
    unsetenv("ALL_PROXY");
}

TEST(LlmAddresses, NoServerIsSaidInTheProgramsWords)
{
    // An address of blanks counts as none. All three calls must give the same text, without the
    // "Curl request failed: " that the probes otherwise put in front.
    for (const std::string url : {"", "   "}) {
        LlmClient c("k", url, "m");
        EXPECT_EQ(c.Chat("q", nullptr, nullptr, -1, 0, -1), "");
        EXPECT_EQ(c.lastError, kNoServer);
        EXPECT_EQ(c.ListModels(), "");
        EXPECT_EQ(c.lastError, kNoServer);
        EXPECT_EQ(c.GetOllamaVersion(), "");
        EXPECT_EQ(c.lastError, kNoServer);
    }
}

} // namespace
