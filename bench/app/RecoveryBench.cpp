// What an autosave round costs the window thread: ten open, modified documents
// (a 1 MB manuscript, texts, chats and wordsheets) hand over their content;
// the writer thread stores the copies meanwhile (timed apart), and the
// window thread's longest wait is taken over the whole round.
#include <benchmark/benchmark.h>

#include "support/MachineLoad.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include "ai/AiDoc.h"
#include "ai/AiView.h"
#include "app/AiWiring.h"
#include "app/ChildFrame.h"
#include "app/DocumentsWiring.h"
#include "app/EditorWiring.h"
#include "app/MainFrame.h"
#include "app/RecoveryManager.h"
#include "app/SheetsWiring.h"
#include "core/UserDiffData.h"
#include "documents/SheetDocuments.h"
#include "imaging/ISImageEx.h"
#include "editor/CQuorvelWriterView.h"
#include "platform/FileIO.h"
#include "platform/Settings.h"
#include "project/ProjectModel.h"
#include "sheets/GridDoc.h"
#include "sheets/SheetKindView.h"
#include "support/FreshProcess.h"
#include "support/StallMeter.h"
#include "support/DidWork.h"

namespace {

// A main window with every kind of view, in a folder of its own.
struct World {
    QTemporaryDir dir;
    CMainFrame frame;
    World()
    {
        tw::Settings::setFile(dir.filePath(QStringLiteral("Writer.ini")));
        CUserDiffData::SetDocumentsRootForTesting(dir.filePath(QStringLiteral("Documents")));
        shell::installAiWiring();
        frame.OnCreate();
        InstallEditorWiring(&frame);
        InstallSheetsWiring(&frame);
        InstallDocumentsWiring(&frame);
    }
    ~World() { CUserDiffData::SetDocumentsRootForTesting({}); }
};

// The figures of one round, as the interval starts it (StartRound): taken_ms
// runs until the round has taken every document (a document a turn of the
// event loop); wait_ms is the window thread's longest wait from the round's
// start until the writer thread has stored every copy (a beat on the window
// thread every millisecond, as a user's input would wait); written_ms runs
// until the copies are stored; idle_wait_ms, the floor, is the longest wait
// of the idle window for as long, which a loaded machine alone causes.
struct RoundFigures {
    double takenMs = 0, waitMs = 0, writtenMs = 0, idleWaitMs = 0;
    int copies = 0;
};

// The views' own work after a change (highlighting, layout) is done before
// the round: it is not the round's.
void settle()
{
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

RoundFigures timeRound(CRecoveryManager& rec)
{
    RoundFigures f;
    {
        benchsupport::StallMeter meter;
        const auto t0 = std::chrono::steady_clock::now();
        rec.StartRound();
        // The window goes on with its events while the round and the writer work.
        while (rec.RoundRunning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const auto t1 = std::chrono::steady_clock::now();
        while (!rec.WaitForWrites(0))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const auto t2 = std::chrono::steady_clock::now();
        f.waitMs = meter.LongestMs();
        f.takenMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
        f.writtenMs = std::chrono::duration<double, std::milli>(t2 - t0).count();
    }
    f.copies = int(rec.Store().CopyKeys().size());
    benchsupport::StallMeter idle;
    QElapsedTimer stretch;
    stretch.start();
    while (double(stretch.nsecsElapsed()) / 1e6 < f.writtenMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    f.idleWaitMs = idle.LongestMs();
    return f;
}

// Times the rounds: modify (untimed) makes the documents unsaved again. The
// averages of taken_ms and written_ms, the worst wait_ms and idle_wait_ms.
void TimeRounds(benchmark::State& state, CRecoveryManager& rec, const std::function<void()>& modify)
{
    double takenMs = 0, writtenMs = 0, longestWait = 0, idleWait = 0;
    int rounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        modify();
        settle();
        state.ResumeTiming();
        const RoundFigures f = timeRound(rec);
        takenMs += f.takenMs;
        writtenMs += f.writtenMs;
        longestWait = std::max(longestWait, f.waitMs);
        idleWait = std::max(idleWait, f.idleWaitMs);
        ++rounds;
        state.counters["copies"] = f.copies;
    }
    rounds = std::max(rounds, 1);   // a run stopped before its first round reports zeros, not NaN
    state.counters["taken_ms"] = takenMs / rounds;
    state.counters["wait_ms"] = longestWait;
    state.counters["idle_wait_ms"] = idleWait;
    state.counters["written_ms"] = writtenMs / rounds;
    state.counters["machine_load_1min"] = benchsupport::machineLoad();
    benchsupport::requireWork(state, state.counters["copies"], "copies written");
    rec.Finish();
}

void BM_AutosaveTenDocuments(benchmark::State& state)
{
    World world;
    QTemporaryDir& dir = world.dir;
    CMainFrame& frame = world.frame;
    ProjectModel made;
    made.CreateProject(dir.filePath(QStringLiteral("Documents/Projects")), "saga.korrin");
    struct Doc { QString path; int kind; };
    std::vector<Doc> docs;
    for (int kind : {2, 2, 2, 2, 7, 17, 17, 15, 15, 15})
        docs.push_back({made.CreateNewItem(made.GetTypeFolderId(kind)), kind});
    made.Save();
    // The first text is a 1 MB manuscript.
    std::string big;
    while (big.size() < (1u << 20))
        big += "The rain kept on falling over the harbour, and nobody came to the door. ";
    tw::saveFileAtomic(docs[0].path, big);
    frame.OpenProject(made.m_FilePath);
    for (const Doc& d : docs)
        frame.OpenDocumentWindow(d.path, d.kind);
    CRecoveryManager rec(&frame, dir.filePath(QStringLiteral("Recovery")));
    rec.Start();

    TimeRounds(state, rec, [&] {
        for (const Doc& d : docs) {
            QWidget* w = frame.FindOpenDocument(d.path)->ViewWidget();
            if (auto* t = qobject_cast<CQuorvelWriterView*>(w))
                t->InsertTextAtCaret(QStringLiteral("x"));
            else if (auto* c = dynamic_cast<tw::CAiView*>(w))
                c->m_Transcript.SetModified(true);
            else if (auto* s = dynamic_cast<CSheetKindView*>(w))
                static_cast<CGridDoc&>(s->Document()).Data().SetModified();
        }
    });
}
BENCHMARK(BM_AutosaveTenDocuments)->Unit(benchmark::kMillisecond)->Iterations(10);

// A picture-heavy project open: an image board of 30 photographs of 800 x 600
// and ten modified manuscripts of 1 MB.
struct BoardOfThirtyPictures {
    World world;
    std::vector<QString> texts;
    CImageBoardData* data = nullptr;
    std::unique_ptr<CRecoveryManager> rec;

    BoardOfThirtyPictures()
    {
        QTemporaryDir& dir = world.dir;
        CMainFrame& frame = world.frame;
        ProjectModel made;
        made.CreateProject(dir.filePath(QStringLiteral("Documents/Projects")), "atlas.korrin");
        std::string big;
        while (big.size() < (1u << 20))
            big += "The rain kept on falling over the harbour, and nobody came to the door. ";
        for (int i = 0; i < 10; ++i) {
            texts.push_back(made.CreateNewItem(made.GetTypeFolderId(2)));
            tw::saveFileAtomic(texts.back(), big);
        }
        const QString boardPath = made.CreateNewItem(made.GetTypeFolderId(3));
        made.Save();
        frame.OpenProject(made.m_FilePath);
        for (const QString& t : texts)
            frame.OpenDocumentWindow(t, 2);
        frame.OpenDocumentWindow(boardPath, 3);
        auto* board = dynamic_cast<CSheetKindView*>(frame.FindOpenDocument(boardPath)->ViewWidget());
        data = &static_cast<CImageDoc&>(board->Document()).Board();
        for (int i = 0; i < 30; ++i) {
            // A photograph-like picture: smooth gradients with grain, which PNG does not squeeze away.
            CISImageEx picture;
            picture.Create(800, 600, 24);
            uint8_t* p = picture.Pixels();
            uint32_t grain = 12345u + uint32_t(i);
            for (size_t k = 0; k < picture.ByteSize(); ++k) {
                grain = grain * 1664525u + 1013904223u;
                p[k] = uint8_t((k / 3 % 800) * 255 / 800 + (grain >> 28));
            }
            data->AddImageItem(QStringLiteral("photo.jpg"), picture, 10 * i, 10 * i, 200, 150);
        }
        rec = std::make_unique<CRecoveryManager>(&frame, dir.filePath(QStringLiteral("Recovery")));
        rec->Start();
    }
    ~BoardOfThirtyPictures() { rec->Finish(); }

    CQuorvelWriterView* Text(const QString& path)
    {
        return qobject_cast<CQuorvelWriterView*>(world.frame.FindOpenDocument(path)->ViewWidget());
    }

    void Modify()
    {
        for (const QString& t : texts)
            Text(t)->InsertTextAtCaret(QStringLiteral("x"));
        data->m_bModified = 1;
    }

    // The main window is not shown here, so every text walks its highlighting
    // as the one on the screen would (in the program the tabs behind it wait):
    // the walk is finished before the round, it is not the round's.
    void Settle()
    {
        settle();
        for (const QString& t : texts)
            Text(t)->FinishHighlighting();
    }
};

// In a fresh process: the program's first round with the board open (nothing
// it needs was made or loaded by an earlier round), then three more.
std::string boardRoundsJob(const std::vector<std::string>&)
{
    int argc = 1;
    char name[] = "bench_shell";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    CUserDiffData::SetProgramFolderForTesting(QStringLiteral(TW_PROGRAM_DIR));
    BoardOfThirtyPictures board;
    board.Modify();
    board.Settle();
    const RoundFigures first = timeRound(*board.rec);
    RoundFigures later;
    for (int round = 0; round < 3; ++round) {
        board.Modify();
        board.Settle();
        const RoundFigures f = timeRound(*board.rec);
        later.waitMs = std::max(later.waitMs, f.waitMs);
        later.idleWaitMs = std::max(later.idleWaitMs, f.idleWaitMs);
        later.takenMs = std::max(later.takenMs, f.takenMs);
        later.writtenMs = std::max(later.writtenMs, f.writtenMs);
    }
    auto us = [](const char* key, double ms) { return std::string(key) + " " + std::to_string(llround(ms * 1000)) + "\n"; };
    return us("first_wait_us", first.waitMs) + us("first_idle_wait_us", first.idleWaitMs)
           + us("first_taken_us", first.takenMs) + us("first_written_us", first.writtenMs)
           + us("later_wait_us", later.waitMs) + us("later_idle_wait_us", later.idleWaitMs)
           + us("later_taken_us", later.takenMs) + us("later_written_us", later.writtenMs)
           + "copies " + std::to_string(first.copies) + "\n";
}
const bool kBoardRoundsJob = (benchsupport::registerJob("board-rounds", boardRoundsJob), true);

// The rounds a writer waits for with the board open, each run a fresh
// process: its first round (first_*) and the worst of the three after it
// (later_*). The goal for wait_ms (the window thread's longest wait) is one
// frame, 16 ms, beside idle_wait_ms, the idle window's in the same process.
void BM_AutosaveBoardOfThirtyPictures(benchmark::State& state)
{
    std::map<std::string, std::vector<double>> ms;
    const char* keys[] = {"first_wait", "first_idle_wait", "first_taken", "first_written",
                          "later_wait", "later_idle_wait", "later_taken", "later_written"};
    double copies = 0, load = 0;
    for (auto _ : state) {
        load = std::max(load, benchsupport::machineLoad());
        const std::string out = benchsupport::runFresh("board-rounds");
        if (out.empty()) {
            state.SkipWithError("the rounds did not run in a fresh process");
            return;
        }
        for (const char* key : keys)
            ms[key].push_back(benchsupport::valueOf(out, std::string(key) + "_us") / 1000.0);
        copies = benchsupport::valueOf(out, "copies");
        state.SetIterationTime(ms["first_written"].back() / 1e3);
    }
    for (auto& [key, values] : ms) {
        std::sort(values.begin(), values.end());
        state.counters[key + "_ms"] = values[values.size() / 2];
        if (key.ends_with("wait"))
            state.counters["worst_" + key + "_ms"] = values.back();
    }
    state.counters["copies"] = copies;
    state.counters["machine_load_1min"] = std::max(load, benchsupport::machineLoad());
    benchsupport::requireWork(state, copies, "copies written");
}
BENCHMARK(BM_AutosaveBoardOfThirtyPictures)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

namespace {

// A chat with the largest embedding file a copy carries (256 MB): the round
// hands the transcript over on the window thread; the embedding is read by
// the writer. The goal for wait_ms is 100 ms.
void BM_AutosaveChatWithLargeEmbedding(benchmark::State& state)
{
    World world;
    QTemporaryDir& dir = world.dir;
    CMainFrame& frame = world.frame;
    ProjectModel made;
    made.CreateProject(dir.filePath(QStringLiteral("Documents/Projects")), "talks.korrin");
    const QString chatPath = made.CreateNewItem(made.GetTypeFolderId(17));
    made.Save();
    {
        QFile embedding(tw::CAiDoc::EmbeddingPath(chatPath));
        embedding.open(QIODevice::WriteOnly);
        const QByteArray block(1 << 20, 'e');
        for (int i = 0; i < 256; ++i)
            embedding.write(block);
    }
    frame.OpenProject(made.m_FilePath);
    frame.OpenDocumentWindow(chatPath, 17);
    auto* chat = dynamic_cast<tw::CAiView*>(frame.FindOpenDocument(chatPath)->ViewWidget());
    CRecoveryManager rec(&frame, dir.filePath(QStringLiteral("Recovery")));
    rec.Start();

    TimeRounds(state, rec, [&] {
        chat->m_Transcript.InsertTextAt(0, QStringLiteral("A question about the harbour. "));
        chat->m_Transcript.SetModified(true);
    });
}
BENCHMARK(BM_AutosaveChatWithLargeEmbedding)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
