/*
 * Pins the text that the llm functions produce and accept: endpoint URLs, the JSON request body,
 * streamed event payloads, error bodies and model lists. The tests share no state, open no
 * connection and are mostly tables run through one loop, with the input streamed into the failure
 * message so that a broken row can be told from its neighbours. Expected strings are compared
 * whole, except where a JSON library's own wording is part of the result; there the checks cover
 * the fixed start and, for payloads, the fixed end.
 */
#include <gtest/gtest.h>

#include "ai/LlmProtocol.h"
#include "ai/LlmText.h"

namespace {

// Plain hosts get /v1 before both endpoints, while some hosts change one or both paths. The host
// spelling matters: api.deepseek.com gives /beta for chat and no version for models, but
// api.DeepSeek.com falls back to /v1 for both. A Google base gives the same URLs with or without
// /v1beta/openai already on it, so the suffix must not be added twice.
TEST(LlmUrls, ChatAndModelEndpointsPerServer)
{
    struct Case {
        std::string base, chat, models;
    } cases[] = {
        {"http://127.0.0.1:5000", "http://127.0.0.1:5000/v1/chat/completions", "http://127.0.0.1:5000/v1/models"},
        {"http://localhost:11434", "http://localhost:11434/v1/chat/completions", "http://localhost:11434/v1/models"},
        {"https://openrouter.ai/api", "https://openrouter.ai/api/v1/chat/completions", "https://openrouter.ai/api/v1/models"},
        {"https://api.deepseek.com", "https://api.deepseek.com/beta/chat/completions", "https://api.deepseek.com/models"},
        {"https://api.DeepSeek.com", "https://api.DeepSeek.com/v1/chat/completions", "https://api.DeepSeek.com/v1/models"},
        {"https://api.perplexity.ai", "https://api.perplexity.ai/chat/completions", "https://api.perplexity.ai/v1/models"},
        {"https://generativelanguage.googleapis.com",
         "https://generativelanguage.googleapis.com/v1beta/openai/chat/completions",
         "https://generativelanguage.googleapis.com/v1beta/openai/models"},
        {"https://generativelanguage.googleapis.com/v1beta/openai",
         "https://generativelanguage.googleapis.com/v1beta/openai/chat/completions",
         "https://generativelanguage.googleapis.com/v1beta/openai/models"},
        {"https://example.com/googleapis", "https://example.com/googleapis/chat/completions",
         "https://example.com/googleapis/v1/models"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(llm::ChatCompletionsUrl(c.base), c.chat) << c.base;
        EXPECT_EQ(llm::ModelListUrl(c.base), c.models) << c.base;
    }
    EXPECT_EQ(llm::OllamaVersionUrl("http://localhost:11434"), "http://localhost:11434/api/version");
}

// The body is compared byte for byte, so keys must come out in alphabetical order and whole
// doubles must keep their fraction, as in 1.0. The é in the raw strings must be stored as UTF-8 in
// this source to equal the bytes C3 A9 of the message.
TEST(LlmRequestBody, BytesKeyOrderAndNumberForms)
{
    const std::vector<LlmMessage> msgs = {{"system", "Be brief."}, {"user", "Caf\xC3\xA9 \"quoted\"\n"}};
    // The rows mark where an optional field is left out: temperature at -1.0 but not at 0.0,
    // max_tokens at 0 but not at -5, top_p at -1.0 and -0.5 but not at 0.0. The Google base also
    // drops "mode", which the other two bases carry.
    struct Case {
        std::string base;
        double temperature;
        std::int32_t maxTokens;
        double topP;
        std::string body;
    } cases[] = {
        {"http://127.0.0.1:1", 0.0, 0, -1.0,
         R"({"messages":[{"content":"Be brief.","role":"system"},{"content":"Café \"quoted\"\n","role":"user"}],)"
         R"("mode":"instruct","model":"m-1","stream":true,"temperature":0.0})"},
        {"http://127.0.0.1:1", 1.0, 512, 0.95,
         R"({"max_tokens":512,"messages":[{"content":"Be brief.","role":"system"},{"content":"Café \"quoted\"\n","role":"user"}],)"
         R"("mode":"instruct","model":"m-1","stream":true,"temperature":1.0,"top_p":0.95})"},
        {"https://generativelanguage.googleapis.com", -1.0, -5, 0.0,
         R"({"max_tokens":-5,"messages":[{"content":"Be brief.","role":"system"},{"content":"Café \"quoted\"\n","role":"user"}],)"
         R"("model":"m-1","stream":true,"top_p":0.0})"},
        {"http://x", 0.7, 0, -0.5,
         R"({"messages":[{"content":"Be brief.","role":"system"},{"content":"Café \"quoted\"\n","role":"user"}],)"
         R"("mode":"instruct","model":"m-1","stream":true,"temperature":0.7})"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(llm::BuildChatRequestBody(c.base, "m-1", msgs, c.temperature, c.maxTokens, c.topP, error), c.body);
        EXPECT_EQ(error, "");
    }
}

TEST(LlmRequestBody, InvalidUtf8FailsWithJsonError)
{
    std::string error;
    // C0 80 is an overlong form and so not valid UTF-8. The failure shows as an empty body plus a
    // filled error text, so a caller has to look at one of them before sending.
    EXPECT_EQ(llm::BuildChatRequestBody("http://x", "m", {{"user", "a\xC0\x80"}}, -1, 0, -1, error), "");
    EXPECT_TRUE(error.starts_with("JSON Error: ")) << error;
}

TEST(LlmPayload, PiecesErrorsAndParseErrors)
{
    using K = llm::PayloadReading;
    // Empty or null content, a missing delta text and empty or null choices count as Nothing,
    // since ordinary streams contain such events. A wrong type is different: content 42 or choices
    // as an object gives ParseError, just as cut-off JSON does. An error object without a message
    // is returned as its own JSON text, {"code":500}.
    struct Case {
        std::string payload;
        K::Kind kind;
        std::string text; // for parse errors: the start of the text
    } cases[] = {
        {R"({"choices":[{"delta":{"content":"Hello"}}]})", K::Piece, "Hello"},
        {R"({"choices":[{"delta":{"role":"assistant","content":""}}]})", K::Nothing, ""},
        {R"({"choices":[{"delta":{"content":null,"reasoning_content":"hm"}}]})", K::Nothing, ""},
        {R"({"choices":[{"delta":{},"finish_reason":"stop"}]})", K::Nothing, ""},
        {R"({"choices":[{"text":"old form"}]})", K::Piece, "old form"},
        {R"({"choices":[]})", K::Nothing, ""},
        {R"({"choices":null,"usage":{}})", K::Nothing, ""},
        {R"({"usage":{"total_tokens":3}})", K::Nothing, ""},
        {R"({"error":{"message":"context too long","code":400}})", K::Error, "context too long"},
        {R"({"error":"model not loaded"})", K::Error, "model not loaded"},
        {R"({"error":{"code":500}})", K::Error, R"({"code":500})"},
        {R"({"choices":[{"delta":{"content":42}}]})", K::ParseError, "JSON Parse Error: "},
        {R"({"choices":{"a":1}})", K::ParseError, "JSON Parse Error: "},
        {R"({"choices":[{"delta":{"content":"cut)", K::ParseError, "JSON Parse Error: "},
    };
    for (const auto& c : cases) {
        auto r = llm::ReadEventPayload(c.payload);
        EXPECT_EQ(r.kind, c.kind) << c.payload;
        // The middle of a parse error is the library's wording and is left open. The payload must
        // follow unchanged at the end, so that the text shows what was received.
        if (c.kind == K::ParseError) {
            EXPECT_TRUE(r.text.starts_with(c.text)) << r.text;
            EXPECT_TRUE(r.text.ends_with("\nRaw chunk: " + c.payload)) << r.text;
        } else {
            EXPECT_EQ(r.text, c.text) << c.payload;
        }
    }
}

TEST(LlmErrorMessage, FromJsonEventsAndPlainBodies)
{
    // The message may sit in error.message, in error itself, in detail or in a top-level message.
    // Event-stream bodies are searched past events without an error: {"x":1} is skipped and "late"
    // is found in the second one. An empty result means that no message was recognised, as for
    // HTML.
    struct Case {
        std::string body, message;
    } cases[] = {
        {R"({"error":{"message":"Invalid API key","type":"auth"}})", "Invalid API key"},
        {R"({"error":"model 'x' not found"})", "model 'x' not found"},
        {R"({"detail":"Not Found"})", "Not Found"},
        {R"({"message":"Too many requests"})", "Too many requests"},
        {"event: error\ndata: {\"error\":{\"message\":\"overloaded\"}}\n\n", "overloaded"},
        {"data: {\"x\":1}\n\ndata: {\"error\":{\"message\":\"late\"}}\n\n", "late"},
        {"<html><body>404</body></html>", ""},
        {R"({"data":[]})", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(llm::ReadErrorMessage(c.body), c.message) << c.body;
}

// Names keep the order of the answer and each ends with a newline, the last one too. Entries
// without a string id are passed over singly, so "kept" survives three bad neighbours. Valid JSON
// without a data array gives an empty string, even when it holds an error; text that does not
// parse gives an error message instead.
TEST(LlmModelList, NamesInOrderOthersSkipped)
{
    struct Case {
        std::string answer, names;
    } cases[] = {
        {R"({"object":"list","data":[{"id":"llama3:8b"},{"id":"qwen2"}]})", "llama3:8b\nqwen2\n"},
        {R"({"data":[{"name":"no id"},{"id":7},"text",{"id":"kept"}]})", "kept\n"},
        {R"({"models":[{"id":"elsewhere"}]})", ""},
        {R"({"data":{"id":"not an array"}})", ""},
        {R"([{"id":"top-level array"}])", ""},
        {R"({"error":{"message":"unauthorised"}})", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(llm::ParseModelList(c.answer), c.names) << c.answer;
    for (std::string bad : {"", "not json", "<html>"})
        EXPECT_TRUE(llm::ParseModelList(bad).starts_with("Error parsing model response: ")) << bad;
    // The library's text quotes the bytes it read: a long malformed answer gives a
    // short, valid and clean message all the same.
    for (std::string bad : {"\"" + std::string(5000, 'a') + "\xFF tail", "[" + std::string(5000, '1') + "\x01x"}) {
        std::string text = llm::ParseModelList(bad);
        EXPECT_TRUE(text.starts_with("Error parsing model response: ")) << text;
        // The limit lies far below the 5000 bytes of input, so an answer quoted in full would fail
        // here.
        EXPECT_LE(text.size(), 1000u);
        EXPECT_TRUE(IsValidUtf8(text));
        EXPECT_EQ(text.find('\x01'), std::string::npos);
    }
}

} // namespace
