// The project file as safe as a document: every change of the project made
// in the running frame is in the file without "Save Project", whether the
// change came from a frame operation, from the user's input in a pane, or
// from anywhere else; a failed write is said once and retried.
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
