#include "ai/LlmClient.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include "ai/LlmText.h"
#include "ai/SseStream.h"
#include "platform/CurlLoader.h"
#include "platform/CurlProxy.h"

namespace {

// No handle for a request: with the network library missing, the reason too.
std::string CurlInitFailure()
{
    const std::string problem = tw::CurlProblem();
    return problem.empty() ? "Failed to initialize CURL" : "Failed to initialize CURL: " + problem;
}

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

// The program's own words for a stop and for an answer that did not end properly.
constexpr const char* kStoppedText = "The answer was stopped.";
constexpr const char* kCutOffText = "The connection closed in the middle of an answer: the answer is cut off.";
constexpr const char* kMaybeIncompleteText =
    "The server ended the answer without marking its end: the answer may be incomplete.";

std::string tooLargeText(std::size_t limit)
{
    return "The server's answer is larger than " + std::to_string(limit / 1024) + " KB and was cut off.";
}

// The text for a proxy's own answer: it never passed the request on, or
// could not get an answer from the server. The proxy's own plain words, when
// it gave some, are quoted.
std::string proxyErrorText(long status, std::string_view words = {})
{
    const std::string code = std::to_string(status);
    if (status == 407)
        return "The proxy answered with HTTP status 407: it asks for a proxy login. The request did not reach the server.";
    if (!words.empty()) {
        const char last = words.back();
        return "The proxy answered with HTTP status " + code + ": " + std::string(words)
               + (last == '.' || last == '!' || last == '?' ? "" : ".")
               + " The request did not reach the server, or the proxy got no answer from it.";
    }
    return "The proxy answered with HTTP status " + code + ": the request did not reach the server, or the proxy got "
           "no answer from it.";
}

// The text for an answer with an HTTP error status. Through a proxy, an
// answer that carries no message of the server's own (an error object) is
// the proxy's, whatever its status: its error pages, its refusals and its
// login request alike.
std::string httpErrorText(long status, std::string_view body, bool viaProxy)
{
    std::string clean = validUtf8(body);
    std::string message = llm::ReadErrorMessage(clean);
    std::string_view plain = trim(clean);
    const bool plainWords = !plain.empty() && plain.front() != '<' && plain.front() != '{' && plain.front() != '[';
    if (viaProxy && message.empty())
        return proxyErrorText(status, plainWords ? plain : std::string_view());
    if (message.empty() && plainWords)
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
    bool finishReason = false;  // an event named why the answer ended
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
        if (reading.finished) finishReason = true;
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
    if (trim(baseUrl).empty()) {
        lastError = kNoServerText;
        return {};
    }
    EasyPtr easy(curl_easy_init());
    if (!easy) {
        lastError = CurlInitFailure();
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
    headers = appendHeader(std::move(headers), "Authorization: Bearer " + std::string(trim(headerSafe(apiKey))));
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
    tw::KeepLoopbackOffProxies(h, url);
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
        lastError = kStoppedText;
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
    bool silenceNoticed = false;
    std::string multiError;
    ctx.lastActivity = Clock::now();
    const auto idleLimit = std::chrono::milliseconds(limits.idleTimeoutMs);
    const auto silenceLimit = std::chrono::milliseconds(limits.silenceNoticeMs);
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
        const auto silent = Clock::now() - ctx.lastActivity;
        if (silent > idleLimit) {
            idle = true;
            result = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        if (!silenceNoticed && onSilence && limits.silenceNoticeMs > 0 && silent > silenceLimit) {
            silenceNoticed = true;
            onSilence();
        }
        curl_multi_poll(multi.get(), nullptr, 0, kPollMs, nullptr);
    }
    curl_multi_remove_handle(multi.get(), h);

    if (ctx.exception) std::rethrow_exception(ctx.exception);
    if (result == CURLE_WRITE_ERROR && (ctx.errorBodyFull || ctx.finished) && !abort.load()) result = CURLE_OK;
    // A connection that drops inside a streamed answer (a chunked transfer cut
    // short, a reset) keeps the text received, with the cut-off notice.
    const bool cut = result == CURLE_PARTIAL_FILE || result == CURLE_RECV_ERROR || result == CURLE_GOT_NOTHING
                     || result == CURLE_HTTP2_STREAM || result == CURLE_SEND_ERROR;
    if (cut && !abort.load() && ctx.sawEvent && ctx.status >= 200 && ctx.status < 300 && ctx.ownError.empty()) {
        for (const auto& ev : FinishSseEvents(ctx.sse, nullptr)) {
            if (!ctx.HandleEvent(ev)) break;
        }
        if (lastError.empty()) lastError = kCutOffText;
        return reply;
    }
    if (result != CURLE_OK) {
        if (abort.load())
            lastError = kStoppedText;
        else if (idle) {
            long seconds = (limits.idleTimeoutMs + 999) / 1000;
            lastError = "No answer from the server for " + std::to_string(seconds)
                        + (seconds == 1 ? " second." : " seconds.");
        }
        else if (!ctx.ownError.empty())
            lastError = ctx.ownError;
        else if (!multiError.empty())
            lastError = multiError;
        else if (long connectCode = 0;
                 curl_easy_getinfo(h, CURLINFO_HTTP_CONNECTCODE, &connectCode) == CURLE_OK && connectCode >= 300)
            lastError = proxyErrorText(connectCode);   // the proxy refused the tunnel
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
        lastError = CleanErrorForUser(httpErrorText(ctx.status, ctx.plainBody, tw::TransferUsesProxy(url)));
        return {};
    }

    bool truncated = false;
    for (const auto& ev : FinishSseEvents(ctx.sse, &truncated)) {
        ctx.sawEvent = true;
        if (!ctx.HandleEvent(ev)) {
            lastError = ctx.ownError.empty() ? kStoppedText : ctx.ownError;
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
        lastError = kCutOffText;
    } else if (!ctx.finished && !ctx.finishReason && lastError.empty()) {
        // Neither "[DONE]" nor a finish reason: the text is kept, with a warning.
        lastError = kMaybeIncompleteText;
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
    return CleanErrorText(HideKey(text), limits.maxErrorBytes);
}

std::string LlmClient::HideKey(const std::string& text) const
{
    // Every form of the key that may come back: as typed, as sent (control
    // characters stripped) and either of them without surrounding blanks;
    // longest first, so a longer form is never left half hidden.
    std::vector<std::string> forms;
    for (std::string_view form : {std::string_view(apiKey), trim(apiKey)}) {
        forms.emplace_back(form);
        const std::string sent = headerSafe(form);
        forms.push_back(sent);
        forms.emplace_back(trim(sent));
    }
    // A text shown as the server sent it may hold the key as JSON escapes it.
    for (size_t i = 0, n = forms.size(); i < n; ++i) {
        const std::string quoted = nlohmann::json(forms[i]).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        forms.push_back(quoted.substr(1, quoted.size() - 2));
    }
    std::sort(forms.begin(), forms.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::string scrubbed = text;
    for (const std::string& form : forms) {
        if (form.size() < 4) continue;
        for (auto at = scrubbed.find(form); at != std::string::npos; at = scrubbed.find(form, at + 3))
            scrubbed.replace(at, form.size(), "***");
    }
    return scrubbed;
}

bool LlmClient::IsPlainHttpToAnotherHost(const std::string& url)
{
    struct UrlDeleter {
        void operator()(CURLU* u) const { curl_url_cleanup(u); }
    };
    struct TextDeleter {
        void operator()(char* p) const { curl_free(p); }
    };
    using TextPtr = std::unique_ptr<char, TextDeleter>;
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed)
        return true;   // cannot tell: treat it as another machine
    // The flags the transfer itself reads a URL with.
    const std::string text(trim(url));
    if (curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME)
        != CURLUE_OK)
        return false;
    char* raw = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &raw, 0) != CURLUE_OK)
        return false;
    const TextPtr scheme(raw);
    std::string schemeText(scheme.get());
    std::transform(schemeText.begin(), schemeText.end(), schemeText.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (schemeText != "http")
        return false;
    raw = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_HOST, &raw, 0) != CURLUE_OK)
        return true;
    const TextPtr hostText(raw);
    // The same rule that keeps a transfer to this machine off every proxy.
    return !tw::IsLoopbackHost(hostText.get());
}

std::string LlmClient::RunGet(const std::string& url, bool checkStatus, bool& ok)
{
    ok = false;
    lastError.clear();
    if (trim(baseUrl).empty()) {
        lastError = kNoServerText;
        return {};
    }
    EasyPtr easy(curl_easy_init());
    if (!easy) {
        lastError = CurlInitFailure();
        return {};
    }
    SlistPtr headers;
    headers = appendHeader(std::move(headers), "Content-Type: application/json");
    headers = appendHeader(std::move(headers), "Authorization: Bearer " + std::string(trim(headerSafe(apiKey))));

    std::string answer;
    BoundedSink sink{&answer, limits.maxAnswerBytes};
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    tw::KeepLoopbackOffProxies(h, url);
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
        long connectCode = 0;
        if (sink.overflow)
            lastError = tooLargeText(limits.maxAnswerBytes);
        else if (curl_easy_getinfo(h, CURLINFO_HTTP_CONNECTCODE, &connectCode) == CURLE_OK && connectCode >= 300)
            lastError = proxyErrorText(connectCode);   // the proxy refused the tunnel
        else
            lastError = std::string("Curl request failed: ") + curl_easy_strerror(result);
        return {};
    }
    if (checkStatus) {
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 300) {
            lastError = CleanErrorForUser(httpErrorText(status, answer, tw::TransferUsesProxy(url)));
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
    // A parse error quotes the answer, which may quote the key.
    return HideKey(llm::ParseModelList(answer));
}

std::string LlmClient::GetOllamaVersion(bool checkStatus)
{
    // Without the status check any answer counts, an error page included.
    bool ok = false;
    return HideKey(RunGet(llm::OllamaVersionUrl(baseUrl), checkStatus, ok));
}
