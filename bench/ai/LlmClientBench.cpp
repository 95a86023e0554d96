// Reading a streamed answer: parsing cost per event and per piece, set against
// the time the same bytes take to arrive over loopback.
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include "MockLlmServer.h"
#include "ai/LlmClient.h"
#include "ai/LlmProtocol.h"
#include "ai/LlmText.h"
#include "ai/SseStream.h"
#include "support/DidWork.h"

namespace {

// Pieces in the streamed answer. Every benchmark here reports this many items per iteration, so
// their rates compare directly, and the chat run fails unless its callback fires exactly this
// often.
constexpr int kEvents = 20000;

const std::vector<std::string>& pieces()
{
    // Built once, on first use. The 8 words repeat 2,500 times, and one round is 36 bytes (the
    // accented letter takes two), so the pieces come to 90,000 bytes of text.
    static const std::vector<std::string> p = [] {
        const char* words[] = {" the", " quiet", " harbour", ",", " caf\xC3\xA9", " she", " said", ".\n"};
        std::vector<std::string> v;
        for (int i = 0; i < kEvents; ++i) v.push_back(words[i % 8]);
        return v;
    }();
    return p;
}

const std::string& stream()
{
    static const std::string s = twtest::sseAnswer(pieces());
    return s;
}

// Splitting and reading events in deliveries of the given size (the client's own path
// without the transfer).
void BM_ParseStream(benchmark::State& state)
{
    const std::string& s = stream();
    const std::size_t delivery = static_cast<std::size_t>(state.range(0));
    std::size_t textBytes = 0;
    for (auto _ : state) {
        // Carries an event cut off at the end of one delivery over to the next call, so it must
        // outlive the inner loop and start fresh for each pass over the stream.
        SseState sse;
        std::string reply;
        for (std::size_t at = 0; at < s.size(); at += delivery) {
            // substr shortens the last delivery to what is left, so the stream's size need not be
            // a multiple of the delivery size.
            for (const auto& ev : ExtractSseEvents(std::string_view(s).substr(at, delivery), sse)) {
                // The closing marker is not a JSON payload, so it is passed over before the reader
                // sees it.
                if (ev.data == "[DONE]") continue;
                auto r = llm::ReadEventPayload(IsValidUtf8(ev.data) ? ev.data : TransliterateInvalidUtf8(ev.data));
                if (r.kind == llm::PayloadReading::Piece) reply += r.text;
            }
        }
        textBytes = reply.size();
        benchmark::DoNotOptimize(reply);
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
    state.SetBytesProcessed(state.iterations() * s.size());
    // Pieces times iterations over elapsed time, then inverted to seconds per piece: a 10 ms
    // iteration gives 2,000,000 pieces a second, hence 5e-7 s, or 500 ns.
    state.counters["ns_per_piece"] = benchmark::Counter(
        double(kEvents), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["text_bytes"] = double(textBytes);
    benchsupport::requireWork(state, double(textBytes), "the answer's text");
}
BENCHMARK(BM_ParseStream)->Arg(1)->Arg(64)->Arg(1400)->Arg(16384)->Unit(benchmark::kMillisecond);

twtest::MockLlmServer& server()
{
    static twtest::MockLlmServer s;
    // The reply is set once, before any caller gets the server that both loopback benchmarks
    // share.
    static bool ready = [] {
        s.setDefaultReply({.body = stream()});
        return true;
    }();
    (void)ready;
    return s;
}

// The same bytes fetched over loopback and thrown away: the arrival time alone.
void BM_LoopbackArrival(benchmark::State& state)
{
    auto& srv = server();
    const std::string url = srv.baseUrl() + "/v1/chat/completions";
    // The plus sign turns the lambda into the plain function pointer that a variadic
    // curl_easy_setopt needs. Returning the full byte count matters: any other value makes libcurl
    // abort the transfer.
    auto discard = +[](char*, std::size_t size, std::size_t count, void*) { return size * count; };
    for (auto _ : state) {
        // A new handle each time, so connecting is part of the measured time.
        CURL* h = curl_easy_init();
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard);
        curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 102400L);
        curl_easy_setopt(h, CURLOPT_TCP_NODELAY, 1L);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        // The result is kept so that the handle is freed on failure too, before the loop is left.
        const bool failed = curl_easy_perform(h) != CURLE_OK;
        curl_easy_cleanup(h);
        if (failed) {
            state.SkipWithError("transfer failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
    state.SetBytesProcessed(state.iterations() * stream().size());
}
BENCHMARK(BM_LoopbackArrival)->Unit(benchmark::kMillisecond);

// A whole Chat over loopback: transfer plus parsing plus the chunk callback.
void BM_ChatOverLoopback(benchmark::State& state)
{
    auto& srv = server();
    std::size_t got = 0;
    for (auto _ : state) {
        LlmClient client("bench-key", srv.baseUrl(), "m");
        std::size_t calls = 0;
        std::string reply = client.Chat("q", [&](const std::string&) { ++calls; }, nullptr, -1, 0, -1);
        // A reply without an error is not enough: a lost or merged piece would change the call
        // count and falsify the per-piece rate.
        if (!client.lastError.empty() || calls != kEvents) {
            state.SkipWithError("chat failed");
            break;
        }
        got = reply.size();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
    state.SetBytesProcessed(state.iterations() * stream().size());
    state.counters["text_bytes"] = double(got);
    benchsupport::requireWork(state, double(got), "the answer's text");
}
BENCHMARK(BM_ChatOverLoopback)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
