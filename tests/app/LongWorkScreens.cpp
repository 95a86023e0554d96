// Long work in the real windows under Xvfb, with the window thread's longest
// stall for each: a 30,000-row wordsheet imported and sorted, a 30-picture
// image board with shadows and strings, a plot board exported at zoom 2, the
// deep-dive dialog's animation maximized, a chat answer streamed into a long
// conversation and a 10 MB chat opened. Screens are taken while the work runs.
//   DISPLAY=:N QT_QPA_PLATFORM=xcb build/tests/long_work_screens <folder for the shots> [chat]
#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ai/AiView.h"
#include "controls/WordGraph.h"
#include "core/CSVFile.h"
#include "core/UserDiffData.h"
#include "documents/ImageBoardWnd.h"
#include "documents/PlotBoardWnd.h"
#include "language/Dictionary.h"
#include "language/PosLexicon.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"
#include "sheets/GridWnd.h"
#include "support/ChatTranscript.h"
#include "support/StallMeter.h"
#include "thesaurus/DeepDiveSynDlg.h"

namespace {

// Set once in main, which also creates the folder, before any of the runs below take a shot. shoot
// ignores the result of the save, so a folder that does not exist would lose the pictures without
// a message.
QString g_shots;

// Pending events are handled first so that waiting paints reach the picture. Window 0 stands for
// the whole screen, so the shot holds whatever lies on it and not just the window under test.
void shoot(const QString& name)
{
    QApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(g_shots + u'/' + name + QStringLiteral(".png"));
}

// Takes screens at the given moments (ms from now) while something runs.
void shootAt(std::initializer_list<std::pair<int, QString>> moments)
{
    // The timers fire only when the window thread handles events. Work that never does so delays a
    // shot until the next event loop, and the picture then shows the finished state. The name is
    // copied into the callback because the list is gone by the time the timer fires.
    for (const auto& [ms, name] : moments)
        QTimer::singleShot(ms, [name = name] { shoot(name); });
}

// Shows a window at the top left of the screen and waits until it is up.
void showAt(QWidget& w, const QString& title)
{
    w.setWindowTitle(title);
    w.resize(1300, 900);
    w.move(20, 20);
    w.show();
    // A window that never comes up is reported and the run goes on, so its later figures and shots
    // must be read together with stderr.
    if (!QTest::qWaitForWindowExposed(&w))
        std::fprintf(stderr, "the window was not shown\n");
}

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    // Keeps handling events for at least the given time instead of sleeping, so timers and queued
    // paints go on. The 10 ms limit on each call brings control back to the clock even when new
    // events keep arriving.
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Writes 30,000 rows of 26 fields, 780,000 in all. The column number modulo 4 picks the kind of
// field, so each column holds a single kind: columns 4, 8 and so on hold text, 1 and 5 numbers, 2
// and 6 percentages, 3 and 7 truth values.
QString bigCsv(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("words.csv"));
    CCSVFile file(path, CCSVFile::Mode::Write);
    QStringList fields;
    // A fixed seed makes the same file on each run, so the figures of two runs can be compared.
    uint32_t n = 7;
    const char* words[] = {"lantern", "harbour", "quiet", "storm", "letter", "brother", "window", "evening"};
    for (int r = 1; r <= 30000; ++r) {
        fields.clear();
        for (int c = 1; c <= 26; ++c) {
            // Unsigned arithmetic wraps at 32 bits by definition. The low bits of such a generator
            // repeat quickly, so the value is taken from the upper 16. From the seed 7, n becomes
            // 3429651764, the upper half is 52332, and the first field of row 1 is 332.
            n = n * 1103515245u + 12345u;
            const int v = int((n >> 16) % 1000);
            switch (c % 4) {
            // The word follows from the same number that is appended: 332 would give index 4 and
            // the text letter332.
            case 0: fields << QStringLiteral("%1%2").arg(QLatin1String(words[v % 8])).arg(v); break;
            case 1: fields << QString::number(v); break;
            case 2: fields << QStringLiteral("%1%").arg(v % 100); break;
            default: fields << (v % 2 ? QStringLiteral("[TRUE]") : QStringLiteral("[FALSE]")); break;
            }
        }
        file.WriteRow(fields);
    }
    file.Close();
    return path;
}

void wordsheet(const QTemporaryDir& dir)
{
    const QString csv = bigCsv(dir);
    // The current hooks are copied and only the file dialog is replaced, so the others keep
    // working. The answer is the path of the CSV file, which lets the import run with nobody at
    // the screen. The former hooks are put back at the end.
    tw::ui::Hooks hooks = tw::ui::hooks();
    hooks.fileDialog = [csv](const tw::ui::FileDialogRequest&) { return QStringList{csv}; };
    const tw::ui::Hooks old = tw::ui::setHooks(hooks);
    CGridWnd grid;
    showAt(grid, QStringLiteral("Wordsheet"));
    settle(200);
    {
        // The block ends the meter before the settling and the screenshot that follow, so neither
        // counts towards the import.
        benchsupport::StallMeter stall;
        shootAt({{450, QStringLiteral("sheet-import-running")}});
        grid.ImportCsv();
        std::printf("wordsheet import: %d cells, longest stall %.1f ms\n", grid.Model().GetCellCount(), stall.LongestMs());
    }
    settle(300);
    shoot(QStringLiteral("sheet-imported"));
    // The selection is written straight into the model in place of a mouse drag: column 4 to
    // column 4, from row 0 to the row count. It has to be in place before SortColumn is called.
    grid.Model().m_bSelection = 1;
    grid.Model().m_rcSelection = {4, 0, 4, grid.Model().m_nRowCount};
    {
        benchsupport::StallMeter stall;
        grid.SortColumn(true);
        std::printf("wordsheet sort: longest stall %.1f ms\n", stall.LongestMs());
    }
    settle(300);
    shoot(QStringLiteral("sheet-sorted"));
    tw::ui::setHooks(old);
}

void imageBoard()
{
    CImageBoardWnd board;
    showAt(board, QStringLiteral("Image board"));
    CImageBoardData& data = board.Board();
    board.Canvas().Layout(board.width(), board.height());
    for (int i = 0; i < 30; ++i) {
        QImage image(800, 600, QImage::Format_RGB888);
        QPainter p(&image);
        // The remainder keeps the hue within the 0 to 359 that fromHsv accepts; picture 10 gives
        // 370 and so hue 10.
        p.fillRect(image.rect(), QColor::fromHsv(i * 37 % 360, 120, 220));
        // The remainders keep each 40-pixel block inside the 800 by 600 picture: the largest left
        // edge is 759 and the largest top edge 559.
        for (int k = 0; k < 40; ++k)
            p.fillRect((k * 53 + i * 11) % 760, (k * 31) % 560, 40, 40, QColor::fromHsv(k * 17 % 360, 200, 150));
        p.end();
        CISImageEx picture;
        picture.FromQImage(image);
        // Six pictures to a row, five rows. Picture 13 goes to x 210 and y 350. The steps of 200
        // and 170 are smaller than the size of 240 by 180, so neighbours overlap.
        data.AddImageItem(QStringLiteral("p%1.png").arg(i), picture, (i % 6) * 200 + 10, (i / 6) * 170 + 10, 240, 180);
        // Index i is the picture just added only because the board starts empty and each pass adds
        // one.
        data.GetAt(i)->m_bShadow = 1;
        data.GetAt(i)->m_strCaption = QStringLiteral("Picture %1").arg(i + 1);
    }
    for (int i = 0; i < 10; ++i)
        data.m_ropes.AddRope(0.05 + 0.08 * i, 0.04 + 0.01 * i, 0.02);
    benchsupport::StallMeter stall;
    board.Canvas().StartSettling();
    QElapsedTimer t;
    t.start();
    int paints = 0;
    // repaint paints at once, where several update calls could be merged into one, so each pass
    // counts as a paint. Handling events in between lets the board's timers run.
    while (t.elapsed() < 1500) {
        board.repaint();
        ++paints;
        QApplication::processEvents();
    }
    // The time for a paint includes the events handled between paints. max guards the division if
    // no pass was made. The meter is read before the shot, so grabbing and saving the screen stay
    // out of the figure.
    std::printf("image board: %d paints in 1.5 s (%.1f ms a paint), longest stall %.1f ms\n", paints,
                1500.0 / std::max(1, paints), stall.LongestMs());
    shoot(QStringLiteral("image-board"));
}

void plotBoard(const QTemporaryDir& dir)
{
    CPlotBoardWnd canvas;
    showAt(canvas, QStringLiteral("Plot board"));
    CPlotBoardData& board = canvas.Board();
    board.zoom = 2.0f;
    board.UpdateGeometry(canvas.BaseTextSize());
    for (int i = 0; i < 40; ++i) {
        // Eight cards to a row, five rows: card 13 goes to x 2120 and y 720.
        board.AddCard(QStringLiteral("Scene %1").arg(i + 1),
                      QStringLiteral("The storm breaks over the harbour while Mara searches the warehouse; card %1.").arg(i),
                      (i % 8) * 420 + 20, (i / 8) * 700 + 20, 440, 480);
        board.GetAt(i)->color = 0xC9F0F7 + uint32_t(i * 0x030201);
        board.GetAt(i)->linkedItems.AddItem(QStringLiteral("Chapter %1").arg(i), 0xA1CEBE, 2, i + 1, 3);
    }
    const QString target = dir.filePath(QStringLiteral("plot.png"));
    tw::ui::Hooks hooks = tw::ui::hooks();
    // The export gets its target from this answer, a file in the temporary folder, so no dialog
    // waits for input.
    hooks.fileDialog = [target](const tw::ui::FileDialogRequest&) { return QStringList{target}; };
    const tw::ui::Hooks old = tw::ui::setHooks(hooks);
    benchsupport::StallMeter stall;
    shootAt({{500, QStringLiteral("plotboard-export-running")}});
    canvas.ExportAsImage();
    // The exported file is read back to tell whether the export worked: a missing or unreadable
    // one gives a null image and prints "no file".
    std::printf("plot board export at zoom 2: %s, longest stall %.1f ms\n",
                QImage(target).isNull() ? "no file" : qPrintable(QStringLiteral("%1 x %2").arg(QImage(target).width()).arg(QImage(target).height())),
                stall.LongestMs());
    tw::ui::setHooks(old);
}

void deepDive()
{
    // The dialog's request holds plain pointers to the thesaurus and the lexicon. Both are
    // declared before the dialog and so outlive it; keep that order.
    CDictionary thesaurus;
    thesaurus.Load(QStringLiteral(TW_PROGRAM_DIR "/Dictionaries/en_thesaurus.dic"));
    CPosLexicon lexicon(false);
    lexicon.Load(QStringLiteral(TW_PROGRAM_DIR "/Dictionaries/lexicon.pos"));
    DeepDiveRequest r;
    r.thesaurus = &thesaurus;
    r.lexicon = &lexicon;
    r.word = "light";
    CDeepDiveSynDlg dlg(r);
    dlg.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    benchsupport::StallMeter stall;
    dlg.show();
    if (!QTest::qWaitForWindowExposed(&dlg))
        std::fprintf(stderr, "the dialog was not shown\n");
    dlg.ShowWordGraph(QStringLiteral("light"));
    shootAt({{600, QStringLiteral("deepdive-animating")}});
    QElapsedTimer t;
    t.start();
    // Waiting for the layout to stop is not enough, since it may stand still before anything is
    // drawn, so a shown frame is required too. After 8 seconds the wait ends in any case, and the
    // time printed is then that limit.
    while (t.elapsed() < 8000 && (dlg.m_Graph->isLayoutRunning() || !dlg.m_Graph->frameShown()))
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    std::printf("deep dive maximized: %zu nodes, settled after %lld ms, longest stall %.1f ms\n",
                dlg.m_Graph->m_nodes.size(), t.elapsed(), stall.LongestMs());
    settle(200);
    shoot(QStringLiteral("deepdive-settled"));
    dlg.hide();
}

void chat()
{
    tw::CAiView view;
    view.resize(1300, 900);
    QString marked = QStringLiteral("[###System:]You are a helpful editor.\n");
    const char* words[] = {"the", "lantern", "swung", "over", "a", "quiet", "harbour,", "and", "\"somebody",
                           "whispered\"", "into", "the", "night.", "she", "said", "nothing", "*more*."};
    uint32_t seed = 3;
    // A QChar takes two bytes, so the limit of 2 MB is reached at 1,048,576 characters. It is
    // tested only between turns, so the last turn is always whole and may run past it. Even turns
    // are the user's, odd ones the assistant's.
    for (int turn = 0; marked.size() * 2 < (2 << 20); ++turn) {
        marked += turn % 2 ? QStringLiteral("[###Assistant:]") : QStringLiteral("[###User:]");
        for (int w = 0; w < 300; ++w) {
            seed = seed * 1103515245u + 12345u;
            // The opening and closing quotation marks belong to separate words drawn at random, so
            // quoted passages come out with uneven lengths and some marks have no partner.
            marked += QLatin1String(words[(seed >> 16) % std::size(words)]);
            // A line ends after every 17th word, first at w 16. The last word, w 299, gets a
            // blank, so the line break after the loop is what puts the next speaker's mark on a
            // line of its own.
            marked += (w % 17 == 16) ? u'\n' : u' ';
        }
        marked += u'\n';
    }
    view.m_Transcript.LoadFromString(marked);
    showAt(view, QStringLiteral("Chat"));
    view.Relayout();
    settle(300);
    // The runner stands in for the language model, so no server is needed. Its 400 pieces come 8
    // ms apart and take at least 3.2 seconds, which leaves the answer still growing at the shot
    // planned for 1500 ms.
    view.m_Request.SetRunner([](LlmClient&, const std::string&, const tw::LlmSampling&,
                                const LlmClient::ChunkCallback& onPiece, const LlmClient::DoneCallback& onDone) {
        const char* pieces[] = {" The", " lantern", " swung", " over", " the", " quiet", " harbour,", " and",
                                " \"somebody", " whispered\"", " into", " the", " night.", "\n"};
        for (int i = 0; i < 400; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
            onPiece(pieces[i % std::size(pieces)]);
        }
        onDone(std::string(), std::string());
    });
    view.m_Input.ReplaceText(QStringLiteral("Go on with the scene."));
    benchsupport::StallMeter stall;
    shootAt({{1500, QStringLiteral("chat-streaming")}});
    view.OnStart();
    QElapsedTimer t;
    t.start();
    // Both the view and the request must be finished, as either may end before the other. The
    // limit of 30 seconds keeps a stuck answer from hanging the run.
    while ((view.IsBusy() || view.m_Request.IsRunning()) && t.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    std::printf("chat: 400 pieces streamed into %lld cells, longest stall %.1f ms\n",
                (long long)view.m_Transcript.CellCount(), stall.LongestMs());
    settle(300);
    shoot(QStringLiteral("chat-streamed"));
    // The document and the transcript each keep their own mark of unsaved changes, so both are
    // cleared before the view goes.
    view.GetDocument()->m_bModified = 0;
    view.m_Transcript.SetModified(false);
}

// A 10 MB chat opened as the program opens it, then the window made narrower
// (a whole new layout): the longest stall of each, and the transcript once its
// colours are in.
void longChat(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("long.chat"));
    {
        // The block closes the file, which writes out what is still buffered, and frees the 10 MB
        // text before the view opens the path.
        const std::string out = benchsupport::chatTranscript(10u << 20);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(out.data(), qint64(out.size()));
    }
    tw::CAiView view;
    showAt(view, QStringLiteral("Chat"));
    settle(200);
    double openStall = 0;
    {
        // The events handled after OpenDocument returns are measured too, because opening may
        // leave work to the event loop. The figure is copied out before the meter goes.
        benchsupport::StallMeter stall;
        view.OpenDocument(path);
        view.update();
        settle(100);
        openStall = stall.LongestMs();
    }
    QElapsedTimer t;
    t.start();
    // Loading and colouring are separate steps, and the shot needs both done.
    while ((view.IsLoading() || !view.m_Transcript.HighlightIdle()) && t.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    settle(200);
    shoot(QStringLiteral("chat-10mb-opened"));
    double resizeStall = 0;
    {
        benchsupport::StallMeter stall;
        view.resize(900, 700);
        // Settling inside the block keeps the meter running while layout and paint events caused
        // by the new size are handled.
        settle(300);
        resizeStall = stall.LongestMs();
    }
    shoot(QStringLiteral("chat-10mb-narrower"));
    std::printf("10 MB chat: %lld cells, open longest stall %.1f ms, coloured after %lld ms, narrower longest stall %.1f ms\n",
                (long long)view.m_Transcript.CellCount(), openStall, t.elapsed(), resizeStall);
    view.GetDocument()->m_bModified = 0;
    view.m_Transcript.SetModified(false);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    g_shots = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(g_shots);
    QTemporaryDir dir;
    // Settings, key file and documents folder all point into the temporary folder before the first
    // window is made, so the run neither reads nor changes the user's own. The folder is deleted
    // with dir when main returns.
    tw::Settings::setFile(dir.filePath(QStringLiteral("Writer.ini")));
    tw::setSecretKeyFile(dir.filePath(QStringLiteral("Writer.key")));
    CUserDiffData::SetDocumentsRootForTesting(dir.filePath(QStringLiteral("docs")));
    CUserDiffData::SetProgramFolderForTesting(QStringLiteral(TW_PROGRAM_DIR));
    // A second argument "chat" runs the chat windows only.
    if (argc <= 2 || QLatin1String(argv[2]) != QLatin1String("chat")) {
        wordsheet(dir);
        imageBoard();
        plotBoard(dir);
        deepDive();
    }
    chat();
    longChat(dir);
    return 0;
}
