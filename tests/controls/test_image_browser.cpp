#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "core/Thread.h"
#include "core/UserDiffData.h"
#include "controls/ImageBrowser.h"
#include "controls/PresetImageDialog.h"
#include "support/TestSupport.h"
#include "WaitUntil.h"

using namespace tw;

namespace {
void writeImage(const QString& path, int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    ASSERT_TRUE(img.save(path)) << path.toStdString();
}

// root/
//   Pics/  Beta/ alpha/ Gamma/ .hidden/  Rose.png crow.jpg apple.png Zebra.bmp tiny.png notes.txt pic.webp
struct Fixture : ::testing::Test {
    twtest::TempDir dir;
    QString root, pics;
    void SetUp() override
    {
        root = dir.path() + "/root";
        pics = root + "/Pics";
        for (const char* sub : {"Beta", "alpha", "Gamma", ".hidden"})
            ASSERT_TRUE(QDir().mkpath(pics + "/" + sub));
        writeImage(pics + "/Rose.png", 300, 200, Qt::red);
        writeImage(pics + "/crow.jpg", 800, 600, Qt::black);
        writeImage(pics + "/apple.png", 60, 40, Qt::green);
        writeImage(pics + "/Zebra.bmp", 120, 90, Qt::gray);
        writeImage(pics + "/tiny.png", 10, 10, Qt::blue);
        dir.write("root/Pics/notes.txt", "text");
        dir.write("root/Pics/pic.webp", "RIFF");
    }
    std::vector<QString> names(const CMultipleSelectorBrowser& b) const
    {
        std::vector<QString> out;
        for (const auto& e : b.m_entries)
            out.push_back(e.path.mid(pics.size() + 1));
        return out;
    }
};
} // namespace

TEST_F(Fixture, ListsFoldersThenPicturesAndFiltersByTyping)
{
    CMultipleSelectorBrowser b;
    b.m_strRoot = root + "/";
    b.ScanFolder(pics);
    // Every kind the image engine reads is listed (a WebP picture too).
    EXPECT_EQ(names(b), (std::vector<QString>{"..", "alpha", "Beta", "Gamma", "apple.png", "crow.jpg", "pic.webp",
                                              "Rose.png", "tiny.png", "Zebra.bmp"}));
    b.resize(4 * 170 + 10, 400);
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    QTest::mouseMove(&b, QPoint(50, 50));
    QTest::keyClick(&b, Qt::Key_R);
    QTest::keyClick(&b, Qt::Key_O);
    EXPECT_EQ(b.m_strSearch, "ro");
    EXPECT_EQ(names(b), (std::vector<QString>{"crow.jpg", "Rose.png"}));
    QTest::keyClick(&b, Qt::Key_Escape);
    EXPECT_EQ(b.m_entries.size(), 10u);
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(&b, Qt::Key_A);
    EXPECT_EQ(b.m_strSearch.size(), 11);
    // A click on a cell makes the next key replace the search text.
    b.typeKey(Qt::Key_Escape, {});
    b.typeKey(Qt::Key_E, {});
    b.repaint();
    QTest::mouseClick(&b, Qt::LeftButton, {}, b.cellRect(0).center());
    QTest::keyClick(&b, Qt::Key_Z);
    EXPECT_EQ(b.m_strSearch, "z");
    EXPECT_EQ(names(b), (std::vector<QString>{"Zebra.bmp"}));
}

TEST_F(Fixture, NavigatesButNeverAboveTheRoot)
{
    CMultipleSelectorBrowser b;
    b.m_strRoot = root + "/";
    b.ScanFolder(pics);
    b.GoToParentFolder();
    EXPECT_EQ(b.m_strFolder, root + "/");
    ASSERT_FALSE(b.m_entries.empty());
    EXPECT_FALSE(b.m_entries.front().path.endsWith("..")); // at the root: no ".." cell
    b.GoToParentFolder();
    EXPECT_EQ(b.m_strFolder, root + "/"); // going up from the root lists it again
    b.NavigateTo(root + "/missing");
    EXPECT_EQ(b.m_entries.size(), b.topLevelFolders().size());
}

TEST_F(Fixture, ThumbnailsLoadOffTheWindowThread)
{
    CMultipleSelectorBrowser b;
    b.loaderIntervalMs = 10;
    b.m_strRoot = root + "/";
    b.ScanFolder(pics);
    b.resize(4 * 170 + 10, 600);
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    b.Init();
    // Six pictures listed: the five and the WebP one (whose four bytes give
    // no picture, but its slot is done with all the same).
    TW_WAIT_EQ(b.loadedThumbnails(), 6);
    EXPECT_EQ(b.slotState(pics + "/tiny.png"), 1);
    // Reusing the slots while the loader runs (a new listing) is safe.
    for (int i = 0; i < 20; ++i) {
        b.ScanFolder(pics);
        b.repaint();
    }
    TW_WAIT_EQ(b.loadedThumbnails(), 6);
    b.stopLoader();
    EXPECT_FALSE(b.isLoaderRunning());
}

// A browser closed while its loader is inside a read that does not end (a
// picture that is a pipe nobody has finished writing) goes at once: the
// loader is told to stop and let go of, and ends on its own once the read does.
TEST_F(Fixture, ClosingNeverWaitsForThePictureInHand)
{
    const QString held = dir.path() + "/held";
    ASSERT_TRUE(QDir().mkpath(held));
    const QByteArray pipePath = (held + "/slow.png").toLocal8Bit();
    ASSERT_EQ(mkfifo(pipePath.constData(), 0600), 0);
    auto* b = new CMultipleSelectorBrowser;
    b->loaderIntervalMs = 10;
    b->ScanFolder(held);
    b->resize(4 * 170 + 10, 400);
    b->Init();
    QImage target(b->size(), QImage::Format_ARGB32_Premultiplied);
    b->render(&target);   // asks for the thumbnail
    // The writing end opens once the loader has opened the pipe to read it.
    int writer = -1;
    while (writer < 0) {
        writer = ::open(pipePath.constData(), O_WRONLY | O_NONBLOCK);
        if (writer < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(writer, 0) << "the loader never read the picture";
    std::atomic<bool> closed{false}, released{false};
    std::thread watchdog([&] {
        while (!closed.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        released = true;
        ::close(writer);
    });
    delete b;
    EXPECT_FALSE(released.load()) << "the close waited for the loader's read";
    closed = true;
    watchdog.join();
    EXPECT_TRUE(WaitForHandedOffWorkers(CThread::kWaitForever));
}

TEST_F(Fixture, ClickDragAndSpringBack)
{
    CMultipleSelectorBrowser b;
    b.m_strRoot = root + "/";
    for (int i = 0; i < 10; ++i)
        b.ScanFolder(pics); // 90 cells: taller than the window
    b.resize(2 * 170 + 10, 300);
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    b.repaint();
    ASSERT_LT(b.m_nScrollMin, 0);
    QSignalSpy ended(&b, &CMultipleSelectorBrowser::pressEnded);

    const QPoint c = b.cellRect(1).center();
    QTest::mousePress(&b, Qt::LeftButton, {}, c);
    QTest::mouseMove(&b, c + QPoint(0, 4));
    QTest::mouseRelease(&b, Qt::LeftButton, {}, c + QPoint(0, 4));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(b.m_strClickedPath, pics + "/alpha");
    EXPECT_EQ(b.m_nScroll, 0);

    QTest::mousePress(&b, Qt::LeftButton, {}, c);
    QTest::mouseMove(&b, c + QPoint(0, 5));
    QTest::mouseMove(&b, c + QPoint(0, 45));
    EXPECT_EQ(b.m_nScroll, 45); // follows the pointer from the press on, past the top
    QTest::mouseRelease(&b, Qt::LeftButton, {}, c + QPoint(0, 45));
    EXPECT_EQ(ended.count(), 2);
    b.springBackStep();
    EXPECT_EQ(b.m_nScroll, int(45 / 1.4));
    TW_WAIT_EQ(b.m_nScroll, 0);

    b.m_nScroll = b.m_nScrollMin - 100;
    b.springBackStep();
    EXPECT_EQ(b.m_nScroll, b.m_nScrollMin - 80);
    b.m_nScroll = b.m_nScrollMin - 4;
    b.springBackStep();
    EXPECT_EQ(b.m_nScroll, b.m_nScrollMin);
}

TEST(ImageBrowser, ColumnsFollowTheWidth)
{
    CMultipleSelectorBrowser b;
    struct Case { int width, columns; };
    for (const Case c : {Case{5 * 170 + 10, 5}, Case{100, 1}, Case{3000, 8}, Case{170 + 9, 1}, Case{2 * 170 + 10, 2}}) {
        b.resize(c.width, 300);
        QResizeEvent ev(b.size(), QSize());
        QCoreApplication::sendEvent(&b, &ev);
        EXPECT_EQ(b.m_nColumns, c.columns) << c.width;
    }
    b.m_entries.clear();
    b.resize(400, 300);
    EXPECT_FALSE(b.grab().isNull()); // empty list: one empty row, no thumb
    EXPECT_TRUE(b.m_rcThumb.isEmpty());
}

TEST_F(Fixture, PresetDialogStaysInsideAssets)
{
    twtest::TempDir prog;
    ASSERT_TRUE(QDir().mkpath(prog.path() + "/Assets/Character"));
    writeImage(prog.path() + "/Assets/Character/hero.png", 50, 50, Qt::yellow);
    CUserDiffData::SetProgramFolderForTesting(prog.path());
    {
        CImageBrowserDlg dlg;
        dlg.m_strSubfolder = "Character";
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        CMultipleSelectorBrowser* b = dlg.browser();
        ASSERT_EQ(b->m_entries.size(), 2u);
        EXPECT_TRUE(b->m_entries[0].path.endsWith(".."));
        QPushButton* up = nullptr;
        for (auto* btn : dlg.findChildren<QPushButton*>())
            if (btn->text() == "<<") up = btn;
        ASSERT_TRUE(up);
        up->click();
        EXPECT_EQ(b->m_entries.size(), 1u); // the Character folder, no ".."
        up->click();
        EXPECT_EQ(b->m_entries.size(), 1u);
        // The button row stays below the grid, also when the dialog is resized:
        // the grid follows its place in the layout.
        const QSize before = b->size();
        dlg.resize(dlg.width() + 100, dlg.height() + 60);
        TW_WAIT_EQ(b->size(), before + QSize(100, 60));
        EXPECT_LE(b->geometry().bottom(), up->geometry().top());
        b->m_strClickedPath = prog.path() + "/Assets/Character/hero.png";
        dlg.accept();
        EXPECT_EQ(dlg.m_strResult, b->m_strClickedPath);
    }
    {
        CImageBrowserDlg dlg;
        dlg.m_strSubfolder = "Assets";
        dlg.initDialog();
        EXPECT_EQ(dlg.browser()->m_entries.size(), 1u); // at the root: no ".." cell
        dlg.reject();
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_TRUE(dlg.m_strResult.isEmpty());
    }
    CUserDiffData::SetProgramFolderForTesting(QString());
}

TEST_F(Fixture, DoubleClicksAndDelete)
{
    CMultipleSelectorBrowser b;
    b.m_strRoot = root + "/";
    b.ScanFolder(pics);
    b.resize(4 * 170 + 10, 600);
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    b.repaint();
    QSignalSpy files(&b, &CMultipleSelectorBrowser::fileActivated);
    QSignalSpy folders(&b, &CMultipleSelectorBrowser::folderEntered);
    QSignalSpy deletes(&b, &CMultipleSelectorBrowser::deleteRequested);

    const QPoint file = b.cellRect(4).center(); // apple.png
    QTest::mouseClick(&b, Qt::LeftButton, {}, file);
    QTest::mouseDClick(&b, Qt::LeftButton, {}, file);
    EXPECT_EQ(files.count(), 1);
    EXPECT_EQ(b.m_strClickedPath, pics + "/apple.png");

    QTest::mouseMove(&b, file);
    QTest::keyClick(&b, Qt::Key_Delete);
    EXPECT_EQ(deletes.count(), 1);
    EXPECT_TRUE(b.m_strSearch.isEmpty());

    const QPoint folder = b.cellRect(1).center(); // alpha
    QTest::mouseClick(&b, Qt::LeftButton, {}, folder);
    QTest::mouseDClick(&b, Qt::LeftButton, {}, folder);
    EXPECT_EQ(folders.count(), 1);
    EXPECT_EQ(b.m_strFolder, pics + "/alpha/");
    ASSERT_EQ(b.m_entries.size(), 1u); // only ".."
}
