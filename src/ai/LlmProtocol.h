#pragma once
// The chat-completions protocol as text: endpoint choice per server, request
// bodies and the reading of answers, events and model lists. No transfer here.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct LlmMessage {
    std::string role;    // "system", "user" or "assistant"
    std::string content; // UTF-8
};

namespace llm {

// Google's OpenAI-compatible service: its API domain name and the root of its
// generative-language host.
inline constexpr std::string_view kGoogleApiDomain = "googleapis";
inline constexpr std::string_view kGoogleGenerativeRoot = "https://generativelanguage.googleapis.com";
inline constexpr std::string_view kReferer = "https://www.tamblewick.com";

std::string ChatCompletionsUrl(const std::string& baseUrl);
std::string ModelListUrl(const std::string& baseUrl);
std::string OllamaVersionUrl(const std::string& baseUrl);

// The compact JSON body of a streamed chat request. temperature and topP are
// left out when negative, maxTokens when 0. On failure returns "" and sets
// error to the text the client reports.
std::string BuildChatRequestBody(const std::string& baseUrl, const std::string& model,
                                 const std::vector<LlmMessage>& messages, double temperature,
                                 std::int32_t maxTokens, double topP, std::string& error);

// What one event payload (valid UTF-8) says.
struct PayloadReading {
    enum Kind { Nothing, Piece, Error, ParseError } kind = Nothing;
    std::string text; // the piece, the server's message, or the parse-error text
    bool finished = false; // the first choice carries a finish reason: the answer is whole
};
PayloadReading ReadEventPayload(std::string_view payload);

// A whole answer body sent without the event format: a complete chat answer, an
// error object, or neither (kind Nothing).
PayloadReading ReadWholeAnswer(std::string_view body);

// The server's own message in an error answer (JSON error object, error events),
// or "" when it holds none.
std::string ReadErrorMessage(std::string_view body);

// The model names of an OpenAI-style list, each followed by "\n"; "" when the
// answer holds no "data" array; "Error parsing model response: ..." when it is not JSON.
std::string ParseModelList(std::string_view answer);

} // namespace llm
