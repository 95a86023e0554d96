#include "ai/LlmClient.h"

#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>

#include <curl/curl.h>

#include "ai/LlmText.h"
#include "ai/SseStream.h"

namespace {

using Clock = std::chrono::steady_clock;

// Most an HTTP error body is read for its message.
constexpr std::size_t kMaxErrorBody = 64 * 1024;
// How often the transfer loop looks at the stop flag and the idle clock.
constexpr int kPollMs = 50;

void ensureCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
    void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;
using MultiPtr = std::unique_ptr<CURLM, MultiDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::string validUtf8(std::string_view bytes)
{
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return TransliterateInvalidUtf8(ReplaceMalformedUtf8(bytes));
}

// A header value may not break the header line.
std::string headerSafe(std::string_view value)
{
    std::string out;
    for (char c : value)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    return out;
}

SlistPtr appendHeader(SlistPtr list, const std::string& line)
{
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) return list;
    list.release();
    return SlistPtr(grown);
}

std::string tooLargeText(std::size_t limit)
{
    return "The server's answer is larger than " + std::to_string(limit / 1024) + " KB and was cut off.";
}

// The text for an answer with an HTTP error status.
std::string httpErrorText(long status, std::string_view body)
{
    std::string clean = validUtf8(body);
    std::string message = llm::ReadErrorMessage(clean);
    std::string_view plain = trim(clean);
    if (message.empty() && !plain.empty() && plain.front() != '<' && plain.front() != '{'
        && plain.front() != '[')
        message = std::string(plain);
    std::string code = std::to_string(status);
    if (message.empty()) return "The server answered with HTTP status " + code + ".";
    return "HTTP " + code + ": " + message;
}

int xferInfoThunk(void* client, curl_off_t dt, curl_off_t dn, curl_off_t ut, curl_off_t un)
{
    return LlmClient::ProgressCallback(client, dt, dn, ut, un);
}

struct BoundedSink {
    std::string* target;
    std::size_t limit;
    bool overflow = false;
};

// Write callback of the short GET requests.
std::size_t AppendBytesToString(char* data, std::size_t size, std::size_t count, void* target)
{
    auto* sink = static_cast<BoundedSink*>(target);
    std::size_t total = size * count;
    if (sink->target->size() + total > sink->limit) {
        sink->overflow = true;
        return 0;
    }
    sink->target->append(data, total);
    return total;
}

} // namespace

// What one streamed transfer keeps; lives inside SendChatRequest.
struct LlmClient::StreamContext {
    LlmClient* client = nullptr;
    LlmClient::ChunkCallback chunkCallback;
    std::string* reply = nullptr;
    SseState sse;               // pending text of the stream
    CURL* easy = nullptr;
    long status = -1;           // HTTP status, read at the first delivery
    bool sawEvent = false;
    bool finished = false;      // "[DONE]" or an error event came; the transfer ends
    std::string plainBody;      // the body while no event has come, or an error body
    std::string ownError;       // why the transfer was cut here
    bool errorBodyFull = false; // an HTTP error body was cut after kMaxErrorBody bytes
    std::exception_ptr exception;
    Clock::time_point lastActivity = Clock::now();

    // False when the transfer has to be cut.
    bool HandleEvent(const SseEvent& ev)
    {
        if (finished) return true;
        if (client->abort.load()) return false;
        std::string_view data = trim(ev.data);
        if (data == "[DONE]") {
            finished = true;
            return true;
        }
        if (data.empty()) return true;
        std::string payload = validUtf8(ev.data);
        if (ev.type == "error") {
            std::string message = llm::ReadErrorMessage(payload);
            client->lastError = client->CleanErrorForUser(message.empty() ? payload : message);
            finished = true;
            return true;
        }
        auto reading = llm::ReadEventPayload(payload);
        switch (reading.kind) {
        case llm::PayloadReading::Piece:
            if (reply->size() + reading.text.size() > client->limits.maxAnswerBytes) {
                ownError = tooLargeText(client->limits.maxAnswerBytes);
                return false;
            }
            if (chunkCallback) chunkCallback(reading.text);
            reply->append(reading.text);
            break;
        case llm::PayloadReading::Error:
            client->lastError = client->CleanErrorForUser(reading.text);
            finished = true;
            break;
        case llm::PayloadReading::ParseError:
            client->lastError = client->CleanErrorForUser(reading.text);
            break;
        case llm::PayloadReading::Nothing:
            break;
        }
        return true;
    }

    std::size_t Deliver(std::string_view bytes)
    {
        lastActivity = Clock::now();
        if (status < 0) {
            long code = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
            status = code;
        }
        if (status >= 300) {
            // Enough of an error body is read for its message; the rest is not waited for.
            plainBody.append(bytes.substr(0, kMaxErrorBody - plainBody.size()));
            if (plainBody.size() < kMaxErrorBody) return bytes.size();
            errorBodyFull = true;
            return 0;
        }
        if (client->abort.load()) return 0;
        if (finished) return 0;
        auto events = ExtractSseEvents(bytes, sse);
        if (sse.overflow) {
            ownError = tooLargeText(client->limits.maxAnswerBytes);
            return 0;
        }
        if (!sawEvent) {
            if (events.empty()) {
                if (plainBody.size() + bytes.size() > client->limits.maxAnswerBytes) {
                    ownError = tooLargeText(client->limits.maxAnswerBytes);
                    return 0;
                }
                plainBody.append(bytes);
                return bytes.size();
            }
            sawEvent = true;
            std::string().swap(plainBody);
        }
        for (const auto& ev : events) {
            if (!HandleEvent(ev)) return 0;
            if (finished) break;
        }
        // The answer is complete: the transfer ends here, whether or not the
        // server closes the connection.
        return finished ? 0 : bytes.size();
    }
};

LlmClient::LlmClient(std::string apiKey_, std::string baseUrl_, std::string model_)
    : apiKey(std::move(apiKey_)), baseUrl(std::move(baseUrl_)), model(std::move(model_))
{
    ensureCurl();
}

LlmClient::~LlmClient() = default;

void LlmClient::AddSystemMessage(const std::string& text) { messages.push_back({"system", text}); }
void LlmClient::AddUserMessage(const std::string& text) { messages.push_back({"user", text}); }
void LlmClient::AddAssistantMessage(const std::string& text) { messages.push_back({"assistant", text}); }

namespace {

// Adds "\n" + text to the newest message of the role; false when there is none.
bool appendToNewest(std::vector<LlmMessage>& messages, std::string_view role, const std::string& text)
{
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if (it->role == role) {
            it->content += "\n" + text;
            return true;
        }
    }
    return false;
}

} // namespace

void LlmClient::AppendToLastUserMessage(const std::string& text)
{
    if (!appendToNewest(messages, "user", text)) AddUserMessage(text);
}

void LlmClient::AppendToLastAssistantMessage(const std::string& text)
{
    if (!appendToNewest(messages, "assistant", text)) AddAssistantMessage(text);
}

void LlmClient::SanitizeMessagesUtf8()
{
    for (auto& m : messages)
        if (!IsValidUtf8(m.content)) m.content = ReplaceMalformedUtf8(m.content);
}

std::string LlmClient::Chat(const std::string& prompt, const ChunkCallback& chunkCallback,
                            const DoneCallback& doneCallback, double temperature,
                            std::int32_t maxTokens, double topP)
{
    lastError.clear();
    // abort is deliberately not reset: a Stop that came before the request must hold.
    messages.push_back({"user", prompt});
    std::string reply = SendChatRequest(chunkCallback, temperature, maxTokens, topP);
    if (!reply.empty()) messages.push_back({"assistant", reply});
    if (doneCallback) doneCallback(reply, lastError);
    return reply;
}

std::string LlmClient::SendChatRequest(const ChunkCallback& chunkCallback, double temperature,
                                       std::int32_t maxTokens, double topP)
{
    EasyPtr easy(curl_easy_init());
    if (!easy) {
        lastError = "Failed to initialize CURL";
        return {};
    }
    SanitizeMessagesUtf8();
    std::string error;
    const std::string body =
        llm::BuildChatRequestBody(baseUrl, model, messages, temperature, maxTokens, topP, error);
    if (!error.empty()) {
        lastError = error;
        return {};
    }
    const std::string url = llm::ChatCompletionsUrl(baseUrl);

    SlistPtr headers;
    headers = appendHeader(std::move(headers), "Content-Type: application/json");
    headers = appendHeader(std::move(headers), "Authorization: Bearer " + headerSafe(apiKey));
    headers = appendHeader(std::move(headers), "X-Title: TamblewickAI");
    headers = appendHeader(std::move(headers), "HTTP-Referer: " + std::string(llm::kReferer));
    headers = appendHeader(std::move(headers), "Accept: text/event-stream");

    std::string reply;
    StreamContext ctx;
    ctx.client = this;
    ctx.chunkCallback = chunkCallback;
    ctx.reply = &reply;
    ctx.easy = easy.get();
    ctx.sse.maxEventBytes = limits.maxAnswerBytes;

    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &LlmClient::StreamWriteCallback);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &ctx);
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 102400L);
    curl_easy_setopt(h, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(h, CURLOPT_TCP_KEEPIDLE, 120L);
    curl_easy_setopt(h, CURLOPT_TCP_KEEPINTVL, 60L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 0L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &xferInfoThunk);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);

    if (abort.load()) {
        lastError = curl_easy_strerror(CURLE_ABORTED_BY_CALLBACK);
        return {};
    }
    MultiPtr multi(curl_multi_init());
    if (!multi) {
        lastError = "Failed to initialize CURL";
        return {};
    }
    curl_multi_add_handle(multi.get(), h);

    // The transfer runs here so that a stop or a silent server is noticed within
    // kPollMs, also while the client waits for the first byte.
    CURLcode result = CURLE_OK;
    bool idle = false;
    std::string multiError;
    ctx.lastActivity = Clock::now();
    const auto idleLimit = std::chrono::milliseconds(limits.idleTimeoutMs);
    for (;;) {
        int running = 0;
        CURLMcode mc = curl_multi_perform(multi.get(), &running);
        if (mc != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            multiError = curl_multi_strerror(mc);
            break;
        }
        bool done = false;
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) {
                result = msg->data.result;
                done = true;
            }
        }
        if (done || running == 0) break;
        if (abort.load()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (Clock::now() - ctx.lastActivity > idleLimit) {
            idle = true;
            result = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        curl_multi_poll(multi.get(), nullptr, 0, kPollMs, nullptr);
    }
    curl_multi_remove_handle(multi.get(), h);

    if (ctx.exception) std::rethrow_exception(ctx.exception);
    if (result == CURLE_WRITE_ERROR && (ctx.errorBodyFull || ctx.finished) && !abort.load()) result = CURLE_OK;
    if (result != CURLE_OK) {
        if (abort.load())
            lastError = curl_easy_strerror(CURLE_ABORTED_BY_CALLBACK);
        else if (idle) {
            long seconds = (limits.idleTimeoutMs + 999) / 1000;
            lastError = "No answer from the server for " + std::to_string(seconds)
                        + (seconds == 1 ? " second." : " seconds.");
        }
        else if (!ctx.ownError.empty())
            lastError = ctx.ownError;
        else if (!multiError.empty())
            lastError = multiError;
        else
            lastError = curl_easy_strerror(result);
        return {};
    }
    if (ctx.status < 0) {
        long code = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
        ctx.status = code;
    }
    if (ctx.status >= 300) {
        lastError = CleanErrorForUser(httpErrorText(ctx.status, ctx.plainBody));
        return {};
    }

    bool truncated = false;
    for (const auto& ev : FinishSseEvents(ctx.sse, &truncated)) {
        ctx.sawEvent = true;
        if (!ctx.HandleEvent(ev)) {
            lastError = ctx.ownError.empty() ? curl_easy_strerror(CURLE_ABORTED_BY_CALLBACK) : ctx.ownError;
            return {};
        }
    }
    if (!ctx.sawEvent) {
        // A whole answer, or an error, sent without the event format.
        std::string whole = validUtf8(ctx.plainBody);
        if (trim(whole).empty()) {
            lastError = "The server sent an empty answer.";
            return {};
        }
        auto reading = llm::ReadWholeAnswer(whole);
        if (reading.kind == llm::PayloadReading::Piece) {
            if (!reading.text.empty() && chunkCallback) chunkCallback(reading.text);
            reply = std::move(reading.text);
        } else if (reading.kind == llm::PayloadReading::Error) {
            lastError = CleanErrorForUser(reading.text);
        } else if (whole.find("error") != std::string::npos) {
            lastError = CleanErrorForUser(whole);
        } else {
            lastError = CleanErrorForUser("The server's answer is not a chat answer: "
                                          + CleanErrorText(whole, 200));
        }
    } else if (truncated && lastError.empty()) {
        lastError = "The connection closed in the middle of an answer.";
    }
    return reply;
}

std::size_t LlmClient::StreamWriteCallback(char* data, std::size_t size, std::size_t count, void* context)
{
    const std::size_t total = size * count;
    auto* ctx = static_cast<StreamContext*>(context);
    if (!ctx) return total;
    try {
        std::size_t used = ctx->Deliver(std::string_view(data, total));
        return used == total ? total : 0;
    } catch (...) {
        // Nothing may pass through the library; it is thrown again once the transfer is undone.
        ctx->exception = std::current_exception();
        return 0;
    }
}

int LlmClient::ProgressCallback(void* client, std::int64_t, std::int64_t, std::int64_t, std::int64_t)
{
    auto* self = static_cast<LlmClient*>(client);
    return self && self->abort.load() ? 1 : 0;
}

std::string LlmClient::CleanErrorForUser(const std::string& text) const
{
    std::string scrubbed = text;
    if (apiKey.size() >= 4) {
        for (auto at = scrubbed.find(apiKey); at != std::string::npos; at = scrubbed.find(apiKey, at + 3))
            scrubbed.replace(at, apiKey.size(), "***");
    }
    return CleanErrorText(scrubbed, limits.maxErrorBytes);
}

std::string LlmClient::RunGet(const std::string& url, bool checkStatus, bool& ok)
{
    ok = false;
    lastError.clear();
    EasyPtr easy(curl_easy_init());
    if (!easy) {
        lastError = "Failed to initialize CURL";
        return {};
    }
    SlistPtr headers;
    headers = appendHeader(std::move(headers), "Content-Type: application/json");
    headers = appendHeader(std::move(headers), "Authorization: Bearer " + headerSafe(apiKey));

    std::string answer;
    BoundedSink sink{&answer, limits.maxAnswerBytes};
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &AppendBytesToString);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, limits.probeTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, limits.probeTimeoutMs);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);

    CURLcode result = curl_easy_perform(h);
    if (result != CURLE_OK) {
        lastError = sink.overflow ? tooLargeText(limits.maxAnswerBytes)
                                  : std::string("Curl request failed: ") + curl_easy_strerror(result);
        return {};
    }
    if (checkStatus) {
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 300) {
            lastError = CleanErrorForUser(httpErrorText(status, answer));
            return {};
        }
    }
    ok = true;
    return answer;
}

std::string LlmClient::ListModels()
{
    bool ok = false;
    std::string answer = RunGet(llm::ModelListUrl(baseUrl), true, ok);
    if (!ok) return {};
    return llm::ParseModelList(answer);
}

std::string LlmClient::GetOllamaVersion(bool checkStatus)
{
    // Without the status check any answer counts, an error page included.
    bool ok = false;
    return RunGet(llm::OllamaVersionUrl(baseUrl), checkStatus, ok);
}
