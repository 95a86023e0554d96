// What an autosave round costs the window thread: ten open, modified documents
// (a 1 MB manuscript, texts, chats and wordsheets) hand over their content;
// the writer thread stores the copies meanwhile (timed apart), and the
// window thread's longest wait is taken over the whole round.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>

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
#include "support/StallMeter.h"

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

// Times the rounds: modify (untimed) makes the documents unsaved again.
// window_ms is what the window thread spends in a round's call; wait_ms is
// the window thread's longest wait from the round's start until the writer
// thread has stored every copy (a beat on the window thread every
// millisecond, as a user's input would wait; the worst round); written_ms
// runs until the copies are stored.
void TimeRounds(benchmark::State& state, CRecoveryManager& rec, const std::function<void()>& modify)
{
    double windowMs = 0, writtenMs = 0, longestWait = 0, idleWait = 0;
    int rounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        modify();
        // The views' own work after the change (highlighting, layout) is done
        // before the round: it is not the round's.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        state.ResumeTiming();
        benchsupport::StallMeter meter;
        const auto t0 = std::chrono::steady_clock::now();
        const int taken = rec.AutosaveNow();
        const auto t1 = std::chrono::steady_clock::now();
        // The window goes on with its events while the writer works.
        while (!rec.WaitForWrites(0))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const auto t2 = std::chrono::steady_clock::now();
        longestWait = std::max(longestWait, meter.LongestMs());
        windowMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        writtenMs += std::chrono::duration<double, std::milli>(t2 - t0).count();
        ++rounds;
        state.counters["documents"] = taken;
        // The floor: the longest wait of the idle window for as long, which
        // a loaded machine alone causes.
        state.PauseTiming();
        benchsupport::StallMeter idle;
        QElapsedTimer stretch;
        stretch.start();
        while (stretch.nsecsElapsed() < std::chrono::nanoseconds(t2 - t0).count())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        idleWait = std::max(idleWait, idle.LongestMs());
        state.ResumeTiming();
    }
    rounds = std::max(rounds, 1);   // a run stopped before its first round reports zeros, not NaN
    state.counters["window_ms"] = windowMs / rounds;
    state.counters["wait_ms"] = longestWait;
    state.counters["idle_wait_ms"] = idleWait;
    state.counters["written_ms"] = writtenMs / rounds;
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

// The round a writer waits for with a picture-heavy project open: an image
// board of 30 photographs of 800 x 600 and ten modified manuscripts of 1 MB.
// The goal for wait_ms (the window thread's longest wait) is one frame, 16 ms.
void BM_AutosaveBoardOfThirtyPictures(benchmark::State& state)
{
    World world;
    QTemporaryDir& dir = world.dir;
    CMainFrame& frame = world.frame;
    ProjectModel made;
    made.CreateProject(dir.filePath(QStringLiteral("Documents/Projects")), "atlas.korrin");
    std::string big;
    while (big.size() < (1u << 20))
        big += "The rain kept on falling over the harbour, and nobody came to the door. ";
    std::vector<QString> texts;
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
    CImageBoardData& data = static_cast<CImageDoc&>(board->Document()).Board();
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
        data.AddImageItem(QStringLiteral("photo.jpg"), picture, 10 * i, 10 * i, 200, 150);
    }
    CRecoveryManager rec(&frame, dir.filePath(QStringLiteral("Recovery")));
    rec.Start();

    TimeRounds(state, rec, [&] {
        for (const QString& t : texts)
            qobject_cast<CQuorvelWriterView*>(frame.FindOpenDocument(t)->ViewWidget())->InsertTextAtCaret(QStringLiteral("x"));
        data.m_bModified = 1;
    });
}
BENCHMARK(BM_AutosaveBoardOfThirtyPictures)->Unit(benchmark::kMillisecond)->Iterations(5);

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
