// The word board repaints after every look-up and on every scroll step: one
// paint of a 1280 x 300 board holding 500 matched sentences, in each word view.
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include "assistants/AssistantWnd.h"
#include "assistants/CorpusMatchList.h"
#include "assistants/CorpusSentence.h"
#include "support/DidWork.h"

namespace {

// Holds count made-up sentences, each built from the same 19 words started at a different place.
// The board is given only the address of list, so a Matches must be declared before the board that
// uses it: locals die in reverse order, and the list then outlives the board.
struct Matches {
    CCorpusMatchList list;
    Matches(int count)
    {
        const char* words[] = {"The", "old", "captain", "watched", "the", "dark", "ship", "sail", "slowly", ",",
                               "and", "the", "harbour", "lights", "faded", "into", "a", "grey", "morning"};
        const int tags[] = {12, 16, 21, 38, 12, 16, 21, 37, 29, 47, 10, 12, 21, 24, 38, 15, 12, 16, 21};
        for (int i = 0; i < count; ++i) {
            auto s = std::make_shared<CCorpusSentence>();
            // Sentence lengths cycle from 12 to 18 tokens: i = 6 gives 18, i = 7 gives 12 again.
            const int n = 12 + i % 7;
            for (int k = 0; k < n; ++k) {
                CCorpusToken t;
                t.text = words[(k + i) % 19];
                t.tags[0] = uint8_t(tags[(k + i) % 19]);
                t.tagCount = 1;
                s->m_Tokens.push_back(t);
            }
            // The middle token is made the matched word whatever the rotation put there. For i =
            // 1, n is 13 and token 6 would be "sail" with tag 37; it becomes "ship" with tag 21,
            // the pair passed to ShowWord.
            s->m_Tokens[size_t(n / 2)].text = "ship";
            s->m_Tokens[size_t(n / 2)].tags[0] = 21;
            list.m_matches.push_back({std::move(s), n / 2, 100});
        }
    }
};

void BM_BoardPaint(benchmark::State& st)
{
    Matches m(500);
    CAssistantWnd board;
    board.resize(1280, 300);
    board.m_MatchList = &m.list;
    board.ShowWord("ship", 21, int(st.range(0)));
    QImage target(1280, 300, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    // QImage shares its pixels until one copy is written to, so blank stays transparent while
    // target is painted.
    const QImage blank = target;
    for (auto _ : st) {
        QPainter p(&target);
        board.PaintTo(&p);
    }
    benchsupport::requireWork(st, target != blank, "the board painted");
}
BENCHMARK(BM_BoardPaint)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Counts the paint events a widget gets.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// One notch of the mouse wheel over the shown board and the repaint it asks
// for, down to the last sentence and back up.
void BM_BoardScrollStep(benchmark::State& st)
{
    Matches m(500);
    CAssistantWnd board;
    board.resize(1280, 300);
    board.m_MatchList = &m.list;
    board.ShowWord("ship", 21, int(st.range(0)));
    board.show();
    if (!QTest::qWaitForWindowExposed(&board)) {
        st.SkipWithError("the board was not shown");
        return;
    }
    board.repaint();   // the first paint lays the rows out and sets the scroll range
    // Counting starts after the first paint, so that paint is not in the figure.
    PaintCounter counter;
    board.installEventFilter(&counter);
    // A wheel notch is 120 units; a negative delta turns the wheel towards the user, down the
    // list.
    int direction = -120, moved = 0;
    const QPointF at(640, 150);
    for (auto _ : st) {
        const int before = board.m_ScrollOffset;
        QWheelEvent wheel(at, board.mapToGlobal(at), QPoint(), QPoint(0, direction), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&board, &wheel);
        // repaint() paints before it returns, so the paint falls inside the timed step; update()
        // would only queue it.
        board.repaint();
        moved += board.m_ScrollOffset != before ? 1 : 0;
        // Turning round at both ends keeps the steps moving however many iterations are run.
        if (board.m_ScrollOffset == board.m_ScrollRange || board.m_ScrollOffset == 0)
            direction = -direction;
    }
    board.removeEventFilter(&counter);
    st.counters["steps_moved"] = moved;
    st.counters["paints"] = counter.paints;
    // The product is zero when either nothing moved or nothing was painted, so one check covers
    // both.
    benchsupport::requireWork(st, double(moved) * counter.paints, "the scroll steps painted");
}
BENCHMARK(BM_BoardScrollStep)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this must be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
