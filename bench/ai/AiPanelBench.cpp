// Starting an AI pane request whose prompt takes the whole text of a 5 MB
// manuscript ("<full_text>"): the time the window thread spends from "Run" to
// the worker's start, with a 4096-token context (the text is cut to the
// budget) and with a context large enough to send all of it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>

#include "ai/AiAssistantPanel.h"
#include "ai/AiGlobalTemplate.h"
#include "ai/LlmRequest.h"
#include "MockLlmServer.h"
#include "support/QtBenchmarkMain.h"
#include "support/DidWork.h"

namespace {

QString manuscript(qsizetype bytes)
{
    const char* words[] = {"the", "lantern", "swung", "over", "a", "quiet", "harbour,", "and", "\u201Csomebody",
                           "whispered\u201D", "into", "the", "night.", "She", "said", "nothing", "more.\n"};
    QString out;
    out.reserve(bytes + 32);
    uint32_t seed = 11;
    while (out.size() < bytes) {
        seed = seed * 1103515245u + 12345u;
        out += QString::fromUtf8(words[(seed >> 16) % std::size(words)]);
        out += QLatin1Char(' ');
    }
    return out;
}

void BM_PaneRunWithFullText(benchmark::State& state)
{
    static const QString text = manuscript(5 << 20);
    twtest::MockLlmServer server;
    twtest::MockLlmServer::Reply reply;
    reply.body = twtest::sseAnswer({"ok"});
    server.setDefaultReply(reply);
    std::vector<tw::AiGlobalTemplate> list{{"Summary", "", "", {{tw::kTagUser, "Summarize: <full_text>"}}}};
    tw::AiPanelHost host;
    host.fullText = [] { return text; };
    const int context = int(state.range(0));
    host.server = [&] {
        return tw::AiPanelHost::Server{QString::fromStdString(server.baseUrl()), "k", "m", context};
    };
    tw::CAiAssistantPanel panel(&list, host);
    for (auto _ : state) {
        panel.OnRun();
        state.PauseTiming();
        QTest::qWaitFor([&] { return !panel.IsBusy(); }, 60000);
        state.ResumeTiming();
    }
    benchsupport::requireWork(state, double(server.requests().size()), "requests sent");
}
BENCHMARK(BM_PaneRunWithFullText)->Arg(4096)->Arg(4000000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

TW_QT_BENCHMARK_MAIN()
