#include "ai/LlmProtocol.h"

#include "ai/LlmText.h"
#include "ai/SseStream.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace llm {

namespace {

// Most a model-list parse error may hold.
constexpr std::size_t kMaxModelErrorBytes = 1000;

bool contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

std::string googleDomainWithDot() { return std::string(kGoogleApiDomain) + "."; }

// The readable message of an "error" value: its "message", the value itself
// when it is a string, else its JSON text.
std::string errorMessageOf(const json& error)
{
    if (error.is_string()) return error.get<std::string>();
    if (error.is_object()) {
        auto it = error.find("message");
        if (it != error.end() && it->is_string()) return it->get<std::string>();
    }
    return error.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace

std::string ChatCompletionsUrl(const std::string& baseUrl)
{
    if (baseUrl == kGoogleGenerativeRoot) return baseUrl + "/v1beta/openai/chat/completions";
    if (contains(baseUrl, "deepseek")) return baseUrl + "/beta/chat/completions";
    if (contains(baseUrl, "perplexity") || contains(baseUrl, kGoogleApiDomain))
        return baseUrl + "/chat/completions";
    return baseUrl + "/v1/chat/completions";
}

std::string ModelListUrl(const std::string& baseUrl)
{
    std::string url = baseUrl + "/v1/models";
    if (contains(baseUrl, "deepseek")) url = baseUrl + "/models";
    if (contains(baseUrl, googleDomainWithDot())) {
        url = baseUrl + "/models";
        if (baseUrl == kGoogleGenerativeRoot) url = baseUrl + "/v1beta/openai/models";
    }
    return url;
}

std::string OllamaVersionUrl(const std::string& baseUrl) { return baseUrl + "/api/version"; }

std::string BuildChatRequestBody(const std::string& baseUrl, const std::string& model,
                                 const std::vector<LlmMessage>& messages, double temperature,
                                 std::int32_t maxTokens, double topP, std::string& error)
{
    error.clear();
    json body = json::object();
    body["model"] = model;
    try {
        json list = json::array();
        for (const auto& m : messages)
            list.push_back(json::object({{"role", m.role}, {"content", m.content}}));
        body["messages"] = std::move(list);
    } catch (const json::exception& e) {
        error = std::string("Request creation failed - Invalid input data format: ") + e.what();
        return {};
    }
    if (!contains(baseUrl, googleDomainWithDot())) body["mode"] = "instruct";
    if (temperature >= 0) body["temperature"] = temperature;
    if (topP >= 0) body["top_p"] = topP;
    if (maxTokens != 0) body["max_tokens"] = maxTokens;
    body["stream"] = true;
    try {
        return body.dump(); // compact; strict UTF-8 check
    } catch (const std::exception& e) {
        error = std::string("JSON Error: ") + e.what();
        return {};
    }
}

PayloadReading ReadEventPayload(std::string_view payload)
{
    try {
        json v = json::parse(payload);
        if (v.is_object() && v.contains("choices") && !v["choices"].empty()) {
            const json& first = v["choices"].at(0);
            const json* piece = nullptr;
            if (first.is_object() && first.contains("delta") && first["delta"].is_object()
                && first["delta"].contains("content")) {
                piece = &first["delta"]["content"];
            } else if (first.is_object() && first.contains("text")) {
                piece = &first["text"];
            }
            const bool finished = first.is_object() && first.contains("finish_reason")
                                  && first["finish_reason"].is_string();
            // A null piece (a role-only or reasoning event) carries no text.
            if (!piece || piece->is_null()) return {PayloadReading::Nothing, {}, finished};
            std::string text = piece->get<std::string>();
            if (text.empty()) return {PayloadReading::Nothing, {}, finished};
            return {PayloadReading::Piece, std::move(text), finished};
        }
        if (v.is_object() && v.contains("error"))
            return {PayloadReading::Error, errorMessageOf(v["error"])};
        return {};
    } catch (const json::exception& e) {
        return {PayloadReading::ParseError,
                std::string("JSON Parse Error: ") + e.what() + "\nRaw chunk: " + std::string(payload)};
    }
}

PayloadReading ReadWholeAnswer(std::string_view body)
{
    json v = json::parse(body, nullptr, false);
    if (!v.is_object()) return {};
    try {
        if (v.contains("choices") && v["choices"].is_array() && !v["choices"].empty()) {
            const json& first = v["choices"].at(0);
            if (!first.is_object()) return {};
            const json* text = nullptr;
            if (first.contains("message") && first["message"].is_object())
                text = first["message"].contains("content") ? &first["message"]["content"] : nullptr;
            else if (first.contains("delta") && first["delta"].is_object())
                text = first["delta"].contains("content") ? &first["delta"]["content"] : nullptr;
            else if (first.contains("text"))
                text = &first["text"];
            if (text && text->is_string()) return {PayloadReading::Piece, text->get<std::string>()};
            if (text && text->is_null()) return {PayloadReading::Piece, {}};
            return {};
        }
        if (v.contains("error")) return {PayloadReading::Error, errorMessageOf(v["error"])};
    } catch (const json::exception&) {
    }
    return {};
}

std::string ReadErrorMessage(std::string_view body)
{
    auto fromValue = [](const json& v) -> std::string {
        if (!v.is_object()) return {};
        if (v.contains("error")) return errorMessageOf(v["error"]);
        for (const char* key : {"message", "detail"}) {
            auto it = v.find(key);
            if (it != v.end() && it->is_string()) return it->get<std::string>();
        }
        return {};
    };
    json whole = json::parse(body, nullptr, false);
    if (!whole.is_discarded()) return fromValue(whole);
    // An event stream: the first event that carries an error.
    SseState state;
    auto events = ExtractSseEvents(body, state);
    for (auto& ev : FinishSseEvents(state)) events.push_back(std::move(ev));
    for (const auto& ev : events) {
        json v = json::parse(ev.data, nullptr, false);
        if (v.is_discarded()) continue;
        if (std::string m = fromValue(v); !m.empty()) return m;
    }
    return {};
}

std::string ParseModelList(std::string_view answer)
{
    try {
        json v = json::parse(answer);
        std::string names;
        if (v.is_object() && v.contains("data") && v["data"].is_array()) {
            for (const auto& element : v["data"]) {
                if (!element.is_object()) continue;
                auto id = element.find("id");
                if (id != element.end() && id->is_string()) names += id->get<std::string>() + "\n";
            }
        }
        return names;
    } catch (const json::exception& e) {
        // The library quotes what it last read, which may be most of a long,
        // malformed answer: the text is shown as it stands, so keep it short and clean.
        return CleanErrorText(std::string("Error parsing model response: ") + e.what(), kMaxModelErrorBytes);
    }
}

} // namespace llm
