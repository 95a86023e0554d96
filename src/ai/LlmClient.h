#pragma once
// The conversation with a language-model server over the OpenAI-compatible
// chat-completions protocol: one streamed request per Chat, model lists and the
// Ollama version probe. Knows nothing of windows; callers' callbacks post the
// text on. Transfer, server and JSON failures never throw: they become lastError.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ai/LlmProtocol.h"

class LlmClient {
public:
    // One piece of the answer (UTF-8).
    using ChunkCallback = std::function<void(const std::string& piece)>;
    // The whole reply and lastError, once, when Chat ends.
    using DoneCallback = std::function<void(const std::string& reply, const std::string& error)>;

    struct Limits {
        long connectTimeoutMs = 10000;      // chat: connection attempt
        long idleTimeoutMs = 600000;        // chat: longest wait without a byte from the server
        long silenceNoticeMs = 60000;       // chat: a wait this long without a byte calls onSilence
        long probeTimeoutMs = 5000;         // model list and version: connection and whole transfer
        std::size_t maxAnswerBytes = 16u << 20; // reply text, one event, one plain body
        std::size_t maxErrorBytes = 1000;   // error texts shown to the user
    };

    LlmClient(std::string apiKey, std::string baseUrl, std::string model);
    ~LlmClient();
    LlmClient(const LlmClient&) = delete;
    LlmClient& operator=(const LlmClient&) = delete;

    void AddSystemMessage(const std::string& text);
    void AddUserMessage(const std::string& text);
    void AddAssistantMessage(const std::string& text);
    // Adds "\n" + text to the newest message of that role, or adds a new one.
    void AppendToLastUserMessage(const std::string& text);
    void AppendToLastAssistantMessage(const std::string& text);

    // Sends the messages plus the prompt as one streamed request and returns the
    // reply. temperature and topP are not sent when negative, maxTokens when 0.
    // Runs on a worker thread; another thread may only set abort meanwhile. A
    // stop given before Chat starts holds: the request is then not sent.
    std::string Chat(const std::string& prompt, const ChunkCallback& chunkCallback,
                     const DoneCallback& doneCallback, double temperature, std::int32_t maxTokens,
                     double topP);
    std::string SendChatRequest(const ChunkCallback& chunkCallback, double temperature,
                                std::int32_t maxTokens, double topP);
    // Replaces malformed bytes in every message that is not valid UTF-8 (for good).
    void SanitizeMessagesUtf8();

    // Blocking GET requests of at most about probeTimeoutMs each.
    // The model names, one per line; "" with lastError set on failure.
    std::string ListModels();
    // The body of the version answer as received, any form of the key in it
    // hidden; "" with lastError set on failure.
    // With checkStatus an error status (a 404 page) is a failure too.
    std::string GetOllamaVersion(bool checkStatus = false);

    // Transfer callbacks (libcurl's write and transfer-information signatures).
    static std::size_t StreamWriteCallback(char* data, std::size_t size, std::size_t count, void* context);
    static int ProgressCallback(void* client, std::int64_t downloadTotal, std::int64_t downloadNow,
                                std::int64_t uploadTotal, std::int64_t uploadNow);

    std::string apiKey;  // sent only as the bearer token
    std::string baseUrl; // server root without the endpoint path
    std::string model;
    std::vector<LlmMessage> messages;
    std::string lastError; // "" when the last exchange went well
    std::atomic<bool> abort{false};
    Limits limits;
    // Called once per chat request, on the thread that runs Chat, when the
    // server has sent nothing for limits.silenceNoticeMs. The request goes on
    // waiting (up to limits.idleTimeoutMs) unless abort is set.
    std::function<void()> onSilence;

    // A text from the server or the library made fit to show: no key, no
    // control characters, bounded.
    std::string CleanErrorForUser(const std::string& text) const;
    // The text with every form of the key replaced by "***".
    std::string HideKey(const std::string& text) const;

    // Whether a request to url would go over plain HTTP to another machine,
    // the URL read as the transfer reads it (a URL without a scheme is HTTP).
    // Loopback addresses and "localhost" are this machine; a URL that cannot
    // be read sends nothing and answers false.
    static bool IsPlainHttpToAnotherHost(const std::string& url);
    // The program's words for a request without a server address.
    static constexpr const char* kNoServerText = "No AI server is set: choose one in the server settings first.";

private:
    struct StreamContext; // what one streamed transfer keeps (defined with the transfer code)
    std::string RunGet(const std::string& url, bool checkStatus, bool& ok);
};
