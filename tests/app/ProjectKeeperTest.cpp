// The project file as safe as a document: every change of the project made
// in the running frame is in the file without "Save Project", whether the
// change came from a frame operation, from the user's input in a pane, or
// from anywhere else; a failed write is said once and retried.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStatusBar>

#include "app/AiWiring.h"
#include "app/DocumentsWiring.h"
#include "app/EditorWiring.h"
#include "app/MainFrame.h"
#include "app/ProjectKeeper.h"
#include "app/SheetsWiring.h"
#include "app/ShellServices.h"
#include "imaging/HugePictureFiles.h"
#include "imaging/ISImageEx.h"
#include "imaging/ImagingInternal.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "project/ProjectModel.h"
#include "ShellTestEnv.h"

namespace {

class KeeperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = shell::services();
        shell::installAiWiring();
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->OnCreate());
        InstallEditorWiring(frame.get());
        InstallSheetsWiring(frame.get());
        InstallDocumentsWiring(frame.get());
        {
            ProjectModel made;
            ASSERT_TRUE(made.CreateProject(env.dir.file("Documents/Tamblewick/Projects"), "saga.korrin"));
            path = made.m_FilePath;
        }
        frame->OpenProject(path);
        ASSERT_EQ(frame->m_Project.filePath, path);
        ASSERT_TRUE(waitUntil([&] { return !frame->IsProjectOpening() && !frame->IsWorkerBusy(); }));
        frame->Keeper()->WriteNow();
    }
    void TearDown() override
    {
        frame.reset();
        shell::services() = saved;
    }
    ProjectModel& Model() { return frame->Model(); }
    // The project as a crash at this moment would leave it.
    std::unique_ptr<ProjectModel> OnDisk()
    {
        auto disk = std::make_unique<ProjectModel>();
        disk->Open(path);
        return disk;
    }
    static ProjectItem* ItemNamed(const ProjectModel& m, const QString& fileName)
    {
        for (int i = 0; i < m.m_Items.GetSize(); ++i)
            if (m.m_Items.GetAt(i)->fileName == fileName)
                return m.m_Items.GetAt(i);
        return nullptr;
    }
    void UserInput()
    {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(frame.get(), &release);
    }

    ShellTestEnv env;
    shell::Services saved;
    std::unique_ptr<CMainFrame> frame;
    QString path;
};

} // namespace

TEST_F(KeeperTest, EveryChangeOfTheProjectIsInItsFileWithoutSaveProject)
{
    // New documents of every kind are in the file as soon as they are made.
    QStringList made;
    for (int kind : {2, 7, 3, 6, 8, 12, 15, 16, 17}) {
        const int before = Model().m_Items.GetSize();
        frame->AddNewProjectItem(Model().GetTypeFolderId(kind), kind);
        ASSERT_GT(Model().m_Items.GetSize(), before) << kind;
        const QString file = Model().m_Items.GetAt(Model().m_Items.GetSize() - 1)->fileName;
        made << file;
        EXPECT_NE(ItemNamed(*OnDisk(), file), nullptr) << kind;
    }
    const QString doc = QFileInfo(path).absolutePath() + "/Texts/" + made[0];

    // Changes that are written at once, and changes noticed after the input
    // that made them or by the check that catches the rest.
    ProjectTitleFields title;
    title.title = QStringLiteral("The Harbour");
    shell::services().projectTitle = [&](QWidget*, ProjectTitleFields& f) {
        f.title = title.title;
        return true;
    };
    const struct {
        const char* name;
        std::function<void()> change;
        std::function<bool(const ProjectModel&)> onDisk;
        int waitMs;   // 0: in the file when the change returns
    } cases[] = {
        {"colour", [&] { frame->SetItemColorTag(doc, 0, 4); },
         [&](const ProjectModel& m) { return ItemNamed(m, made[0])->colorTag == 4; }, 0},
        {"project title", [&] { QString a, t; frame->EditProjectTitle(a, t); },
         [&](const ProjectModel& m) { return m.m_BookTitle == title.title; }, 0},
        {"rename", [&] { frame->RenameProjectItem(doc, QStringLiteral("Storm")); },
         [&](const ProjectModel& m) { return ItemNamed(m, made[0])->title == QStringLiteral("Storm"); }, 1000},
        {"word board", [&] { frame->show(); frame->AddToWordBoard(QStringLiteral("lantern")); },
         [&](const ProjectModel& m) { return m.m_WordBoard.GetSize() == 1; }, 1000},
        {"tree move by the user",
         [&] {
             const ProjectItem* item = ItemNamed(Model(), made[1]);
             Model().m_Items.MoveItemToFolder(item->id, Model().GetTypeFolderId(2));
             UserInput();
         },
         [&](const ProjectModel& m) {
             const int at = m.m_Items.IndexOf(ItemNamed(m, made[1]));
             return m.m_Items.GetAt(m.m_Items.FolderIndexOf(at))->kind == 2;   // under "Manuscript" now
         },
         1000},
        {"user tag by the user", [&] { Model().m_UserTags.FindOrAddUserTag("Moor"); UserInput(); },
         [&](const ProjectModel& m) { return m.m_UserTags.GetSize() == 1; }, 1000},
        {"anything else", [&] { ItemNamed(Model(), made[2])->title = QStringLiteral("Salt"); },
         [&](const ProjectModel& m) { return ItemNamed(m, made[2])->title == QStringLiteral("Salt"); },
         2 * CProjectKeeper::kCheckMs + 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        if (c.waitMs == 0)
            EXPECT_TRUE(c.onDisk(*OnDisk()));
        else
            EXPECT_TRUE(waitUntil([&] { return c.onDisk(*OnDisk()); }, c.waitMs));
    }
    EXPECT_FALSE(Model().IsModified());
}

TEST_F(KeeperTest, AFailedWriteIsSaidOnceAndTheChangesFollowWhenTheFileCanBeWritten)
{
    twtest::MessageBoxRecorder boxes;
    const QString folder = QFileInfo(path).absolutePath();
    const QString moved = folder + QStringLiteral(" (moved)");
    ASSERT_TRUE(QDir().rename(folder, moved));   // the folder is taken away under the program
    Model().m_WordBoard.AddItem("lantern", 0xFFFFFF, 0, 0, 0);
    EXPECT_FALSE(frame->Keeper()->WriteNow());
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("could not be saved")));
    EXPECT_TRUE(boxes.lastText().contains(path));
    EXPECT_TRUE(boxes.requests().front().background);   // it came after a key: the next keys are the text's
    EXPECT_TRUE(Model().IsModified());
    Model().m_UserTags.FindOrAddUserTag("Moor");
    EXPECT_FALSE(frame->Keeper()->WriteNow());
    EXPECT_EQ(boxes.requests().size(), 1u);   // not a box at every change
    EXPECT_TRUE(frame->statusBar()->currentMessage().contains(QStringLiteral("could not be saved")));

    ASSERT_TRUE(QDir().rename(moved, folder));
    EXPECT_TRUE(frame->Keeper()->WriteNow());
    EXPECT_TRUE(frame->Keeper()->LastError().isEmpty());
    const auto disk = OnDisk();
    EXPECT_EQ(disk->m_WordBoard.GetSize(), 1);
    EXPECT_EQ(disk->m_UserTags.GetSize(), 1);
    EXPECT_FALSE(Model().IsModified());
}

namespace {

// The threads that synced a project file's temporary copy to the disk: the
// test binary's own fdatasync(2), which every sync of the process goes
// through, notes the thread of each one while a test watches.
struct ProjectSyncs {
    std::atomic<bool> watching {false};
    std::mutex mutex;
    std::vector<pid_t> threads;
};
ProjectSyncs& projectSyncs()
{
    static ProjectSyncs syncs;
    return syncs;
}

} // namespace

extern "C" int fdatasync(int fd)
{
    ProjectSyncs& syncs = projectSyncs();
    if (syncs.watching) {
        char link[64], name[4096] = {};
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = ::readlink(link, name, sizeof name - 1);
        if (n > 0 && std::strstr(name, ".korrin.tw-save") != nullptr) {
            std::lock_guard lock(syncs.mutex);
            syncs.threads.push_back(pid_t(::syscall(SYS_gettid)));
        }
    }
    return int(::syscall(SYS_fdatasync, fd));
}

// The write that a click on a chat asks for (the chat becomes the document
// opened last) goes to the disk away from the window thread: the window
// answers while the file is synced.
TEST_F(KeeperTest, TheWriteAClickOnAChatAsksForIsSyncedAwayFromTheWindowThread)
{
    const QString chat = Model().CreateNewItem(Model().GetTypeFolderId(17));
    ASSERT_FALSE(chat.isEmpty());
    ASSERT_TRUE(frame->Keeper()->WriteNow());
    frame->show();
    ProjectSyncs& syncs = projectSyncs();
    {
        std::lock_guard lock(syncs.mutex);
        syncs.threads.clear();
    }
    syncs.watching = true;
    frame->OpenProjectItem(Model().FindItemId(chat), 0, false);
    UserInput();   // the release of the click
    ASSERT_TRUE(waitUntil([&] { return !Model().IsWriting() && !Model().IsModified(); }));
    syncs.watching = false;
    EXPECT_EQ(OnDisk()->m_LastDocument.fileName, QFileInfo(chat).fileName());
    std::lock_guard lock(syncs.mutex);
    ASSERT_FALSE(syncs.threads.empty());
    for (pid_t thread : syncs.threads)
        EXPECT_NE(thread, ::getpid());   // the window thread's id is the process's
}

namespace {

enum class Disk { Full, FolderGone };

// The disk failing as the case says while it lives: no file may grow, or the
// project's folder is taken away under the program (and put back after).
class FailingDisk {
public:
    FailingDisk(Disk disk, const QString& folder) : m_folder(folder)
    {
        if (disk == Disk::Full)
            m_full = std::make_unique<twtest::FullDisk>();
        else
            m_moved = QDir().rename(m_folder, m_folder + QStringLiteral(" (moved)"));
    }
    ~FailingDisk()
    {
        if (m_moved)
            QDir().rename(m_folder + QStringLiteral(" (moved)"), m_folder);
    }
    bool Ready() const { return m_full || m_moved; }

private:
    QString m_folder;
    std::unique_ptr<twtest::FullDisk> m_full;
    bool m_moved = false;
};

} // namespace

// The write that follows the user's input goes to the disk on a worker: one
// that fails is said once, leaves the file as it was and the project unsaved,
// and the change is in the file as soon as the disk is back.
TEST_F(KeeperTest, AWriteAfterInputThatFailsIsSaidOnceAndTheChangeFollowsWhenTheDiskIsBack)
{
    const QString folder = QFileInfo(path).absolutePath();
    for (Disk disk : {Disk::Full, Disk::FolderGone}) {
        SCOPED_TRACE(disk == Disk::Full ? "full disk" : "folder gone");
        twtest::MessageBoxRecorder boxes;
        const std::string before = twtest::readFile(path);
        const QString tag = disk == Disk::Full ? QStringLiteral("Moor") : QStringLiteral("Fen");
        {
            const FailingDisk failing(disk, folder);
            ASSERT_TRUE(failing.Ready());
            Model().m_UserTags.FindOrAddUserTag(tag);
            UserInput();
            ASSERT_TRUE(waitUntil([&] { return !frame->Keeper()->LastError().isEmpty(); }));
            EXPECT_TRUE(Model().IsModified());
        }
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("could not be saved")));
        EXPECT_TRUE(boxes.lastText().contains(path));
        EXPECT_EQ(twtest::readFile(path), before);

        UserInput();
        ASSERT_TRUE(waitUntil([&] { return frame->Keeper()->LastError().isEmpty() && !Model().IsWriting(); }));
        EXPECT_FALSE(Model().IsModified());
        EXPECT_TRUE(OnDisk()->m_UserTags.GetItemsAsCommaList().contains(tag));
        EXPECT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(frame->statusBar()->currentMessage().contains(QStringLiteral("saved again")));
    }
}

// A chat opened and the project closed right after it (closing the project
// is also the first step of opening another), or the window closed: the
// project file names the chat as the document opened last, whether the write
// the click asked for is still on its way or done. On a failing disk the
// close stops, says why and keeps the project unsaved; once the disk is back
// the close writes it.
TEST_F(KeeperTest, ClosingRightAfterOpeningAChatWritesTheProjectFirst)
{
    const struct {
        const char* name;
        std::function<bool()> close;
    } paths[] = {
        {"close project", [&] { return frame->CloseProject(); }},
        {"window closed", [&] { return frame->close(); }},
    };
    const QString folder = QFileInfo(path).absolutePath();
    for (const auto& p : paths) {
        for (const std::optional<Disk> disk : {std::optional<Disk>(), std::optional<Disk>(Disk::Full),
                                               std::optional<Disk>(Disk::FolderGone)}) {
            SCOPED_TRACE(std::string(p.name) + (!disk ? "" : *disk == Disk::Full ? ", full disk" : ", folder gone"));
            if (frame->m_Project.filePath != path) {
                frame->OpenProject(path);
                ASSERT_TRUE(waitUntil([&] { return !frame->IsProjectOpening() && !frame->IsWorkerBusy(); }));
            }
            frame->show();
            const QString chat = Model().CreateNewItem(Model().GetTypeFolderId(17));
            ASSERT_FALSE(chat.isEmpty());
            ASSERT_TRUE(frame->Keeper()->WriteNow());
            twtest::MessageBoxRecorder boxes;
            frame->OpenProjectItem(Model().FindItemId(chat), 0, false);
            ASSERT_TRUE(frame->FindOpenDocument(chat));
            std::optional<FailingDisk> failing;
            if (disk) {
                failing.emplace(*disk, folder);
                ASSERT_TRUE(failing->Ready());
            }
            // The write the click asked for has started, or is done already.
            waitUntil([&] { return Model().IsWriting() || !Model().IsModified(); });
            const bool closed = p.close();
            if (disk) {
                EXPECT_FALSE(closed);
                EXPECT_EQ(frame->m_Project.filePath, path);
                EXPECT_TRUE(Model().IsModified());
                EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("could not be saved"))) << boxes.lastText().toStdString();
                failing.reset();
                ASSERT_TRUE(p.close());
            } else {
                EXPECT_TRUE(closed);
            }
            EXPECT_EQ(OnDisk()->m_LastDocument.fileName, QFileInfo(chat).fileName());
        }
    }
}

// A project whose tag list holds a picture as another writer stored it:
// the checks after the user's input and the writes that follow encode no
// picture on the window thread, and the file keeps the picture's own bytes
// whatever else of the project changes.
TEST_F(KeeperTest, AProjectsPictureIsNeitherEncodedOnTheWindowThreadNorStoredAnew)
{
    ASSERT_TRUE(frame->CloseProject());
    // Packed as tightly as deflate goes: the program's encoder writes other bytes.
    const std::string block = imgtest::BlockArchive(1200, 900, 3, imgtest::PngRowByRow(1200, 900, 3, 9));
    {
        ProjectModel made;
        made.Open(path);
        CISImageEx tag;
        ASSERT_EQ(tag.Create(1200, 900, 24), IMG_OK);
        made.m_UserTags.AddImageItem("Moor", 0xFFFFFF, 0, made.m_UserTags.images.Add(tag));
        ASSERT_TRUE(made.Save());
        std::string file = twtest::readFile(path);
        tw::ArchiveWriter ours;
        tag.Serialize(ours);
        const size_t at = file.find(ours.data());
        ASSERT_NE(at, std::string::npos);
        file.replace(at, ours.size(), block);
        ASSERT_TRUE(tw::saveFileAtomic(path, file));
    }
    const uint64_t before = tw::imaging::BlockEncodesOnThisThreadForTests();
    frame->OpenProject(path);
    ASSERT_TRUE(waitUntil([&] { return !frame->IsProjectOpening() && !frame->IsWorkerBusy(); }));
    frame->show();
    ASSERT_EQ(Model().m_UserTags.images.m_entries.size(), 1u);
    for (const char* title : {"Storm", "Salt", "Harbour"}) {
        SCOPED_TRACE(title);
        Model().m_Items.GetAt(Model().m_Items.GetSize() - 1)->title = QString::fromLatin1(title);
        UserInput();
        ASSERT_TRUE(waitUntil([&] {
            const auto disk = OnDisk();
            return disk->m_Items.GetSize() > 0 &&
                   disk->m_Items.GetAt(disk->m_Items.GetSize() - 1)->title == QString::fromLatin1(title);
        }));
        EXPECT_NE(twtest::readFile(path).find(block), std::string::npos);
    }
    EXPECT_TRUE(frame->Keeper()->WriteNow());
    EXPECT_FALSE(Model().IsModified());
    EXPECT_EQ(tw::imaging::BlockEncodesOnThisThreadForTests(), before);
    EXPECT_NE(twtest::readFile(path).find(block), std::string::npos);
}
