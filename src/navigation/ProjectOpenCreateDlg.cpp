/*
 * Runs the start dialog and leaves the result in m_ChosenPath. DoModal first prepares the caller's
 * project list and the tiles, then the tile window reports selections and removal requests to
 * OnTileNotify, and OnOK creates, repairs or opens what is selected. Tile 0 stands for a new
 * project and the others follow the order of m_ProjectList, which is edited in place.
 * FillProjectTiles must run after an edit of that list, or tiles and entries no longer match.
 */
#include "navigation/ProjectOpenCreateDlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/UserDiffData.h"
#include "navigation/ProjectDlg.h"
#include "navigation/ProjectStart.h"
#include "navigation/ProjectWnd.h"
#include "platform/FileIO.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"
#include "project/ProjectModel.h"

namespace {

std::function<int(CProjectOpenCreateDlg&)> s_hook;
const QString kSettings = QStringLiteral("Settings");
// The path given to the first tile; OnOK compares the selected path with it to tell creating from
// opening.
const QString kNew = ProjectTiles::NewProjectPath();

} // namespace

CProjectOpenCreateDlg::CProjectOpenCreateDlg(QWidget* parent)
    : QDialog(parent), m_ProjectWnd(new CProjectWnd(this)), m_ok(new QPushButton(QStringLiteral("Open"), this))
{
    setWindowTitle(QStringLiteral("Project"));
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_ok->setDefault(true);
    auto* other = new QPushButton(QStringLiteral("Open Other Project"), this);
    other->setObjectName(QStringLiteral("OpenOtherButton"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_ProjectWnd, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(other);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);
    resize(570, 500);
    // OnInitDialog starts this before exec(), but a timeout is delivered only by a running event
    // loop, so the migration begins with the dialog already up as its parent.
    m_migrationTimer.setSingleShot(true);
    m_migrationTimer.setInterval(500);
    connect(&m_migrationTimer, &QTimer::timeout, this, &CProjectOpenCreateDlg::OnTimer);
    connect(m_ok, &QPushButton::clicked, this, &CProjectOpenCreateDlg::OnOK);
    connect(other, &QPushButton::clicked, this, &CProjectOpenCreateDlg::OnOpenOtherProject);
    connect(m_ProjectWnd, &CProjectWnd::notify, this, &CProjectOpenCreateDlg::OnTileNotify);
}

void CProjectOpenCreateDlg::OnInitDialog()
{
    // The value 10 is stored whatever the copy returned, so later starts skip this block and an
    // introduction the user removed from the list does not come back.
    if (tw::Settings::getInt(kSettings, QStringLiteral("CopyGuide"), 0) < 10) {
        if (m_ProjectList)
            CopyIntroductionProject(*m_ProjectList, QStringLiteral("IntroductionV3.korrin"));
        tw::Settings::setInt(kSettings, QStringLiteral("CopyGuide"), 10);
        m_ListChanged = 1;
    }
    // Has to follow the copy above, so that a newly added introduction gets its tile.
    FillProjectTiles();
    // The flag is set even when the folder is absent, so this check is made on one start only.
    if (tw::Settings::getInt(kSettings, QStringLiteral("Migrated"), 0) == 0) {
        if (FolderExists(GetDocumentsFolder() + QStringLiteral("/KorrinWriter")))
            m_migrationTimer.start();
        tw::Settings::setInt(kSettings, QStringLiteral("Migrated"), 1);
    }
}

void CProjectOpenCreateDlg::FillProjectTiles()
{
    m_ProjectWnd->RemoveAllTiles();
    m_ProjectWnd->AddTile(QString::fromLatin1(CProjectDlg::kCommandText), kNew);
    if (m_ProjectList) {
        // Duplicates must go before the titles are made, since titles and list are then read with
        // the same index: list entry 0 becomes tile 1, after the new-project tile.
        if (m_ProjectList->size() > 1)
            RemoveDuplicateProjects(*m_ProjectList);
        const QStringList titles = ProjectTileTitles(*m_ProjectList);
        for (qsizetype i = 0; i < m_ProjectList->size(); ++i)
            m_ProjectWnd->AddTile(titles[i], (*m_ProjectList)[i]);
    }
    // Assigning the field sends no notification, so the chosen path and the button text are set
    // here to match tile 0.
    m_ProjectWnd->m_Selection = 0;
    m_ChosenPath = m_ProjectWnd->GetSelectedPath();
    m_ok->setText(QStringLiteral("Create"));
    m_ProjectWnd->update();
}

void CProjectOpenCreateDlg::OnTileNotify(int wparam)
{
    // Only the low 16 bits select the action: 0x00030008 is handled as 8. Code 8 is treated as a
    // changed selection, code 6 as a request to take the selected project off the list.
    const int code = wparam & 0xFFFF;
    if (code == 8) {
        m_ChosenPath = m_ProjectWnd->GetSelectedPath();
        m_ok->setText(m_ProjectWnd->m_Selection == 0 ? QStringLiteral("Create") : QStringLiteral("Open"));
        if (m_ProjectWnd->m_OpenOnSelect) {
            // Cleared before OnOK, which can run nested dialogs and may return with this dialog
            // still open; a flag left set would make the next plain selection open a project.
            m_ProjectWnd->m_OpenOnSelect = false;
            OnOK();
        }
    } else if (code == 6 && m_ProjectWnd->IsProjectTile(m_ProjectWnd->m_Selection)) {
        const QString path = m_ProjectWnd->GetSelectedPath();
        const QString name = RemoveFileExtension(GetFileNameFromPath(path));
        const int answer = tw::ui::messageBox(
            this,
            QStringLiteral("Do you want to remove '") + name +
                QStringLiteral("' from this list?\r\n\r\nNote: The actual project will NOT be deleted, you can "
                               "still open it manually later."),
            QString(), tw::ui::MB_YESNO | tw::ui::MB_DEFBUTTON2);
        if (answer != tw::ui::IDYES || !m_ProjectList)
            return;
        // One match is enough, because FillProjectTiles has already dropped entries that pass the
        // same test. Stopping there also avoids going on with indexes that removeAt has shifted.
        for (int i = 0; i < m_ProjectList->size(); ++i) {
            if (tw::sameFileOnDisk((*m_ProjectList)[i], path)) {
                m_ProjectList->removeAt(i);
                m_ListChanged = 1;
                break;
            }
        }
        FillProjectTiles();
    }
}

void CProjectOpenCreateDlg::OnOK()
{
    // Read again from the tiles, so an earlier attempt that failed leaves no old path behind.
    m_ChosenPath = m_ProjectWnd->GetSelectedPath();
    m_NewProjectCreated = 0;
    if (m_ChosenPath == kNew) {
        if (!m_Project)
            return;
        CProjectDlg dlg(m_Project->m_DefaultLocation, this);
        if (dlg.DoModal() != tw::ui::IDOK)
            return;
        // The location is kept and stored before the project is created, so it is remembered even
        // if creation fails.
        m_Project->m_DefaultLocation = dlg.m_Location;
        tw::Settings::setString(QStringLiteral("Project"), QStringLiteral("SaveFolder3"), dlg.m_Location);
        if (!m_Project->CreateProject(dlg.m_Location, dlg.m_ProjectFileName)) {
            tw::ui::messageBox(this,
                               QStringLiteral("Can't write project files in:\r\n") + dlg.m_ProjectFolder +
                                   QStringLiteral("\r\n\r\nCheck your user permissions"),
                               QString(), tw::ui::MB_OK);
            return;
        }
        m_ChosenPath = m_Project->m_FilePath;
        m_NewProjectCreated = 1;
    } else if (!FileExists(m_ChosenPath)) {
        // A missing file may only have a name that differs from its folder's; the repair is tried
        // before the user is asked to drop the entry.
        const QString renamed = RenameProjectFileToFolderName(m_ChosenPath);
        if (renamed.isEmpty()) {
            tw::ui::messageBox(this, m_ChosenPath, QString(), tw::ui::MB_OK);
            const int answer = tw::ui::messageBox(
                this,
                QStringLiteral("The file doesn't seem to exist, or it is inaccessible.\r\nDo you want to remove it "
                               "from the list?"),
                QString(), tw::ui::MB_YESNO | tw::ui::MB_DEFBUTTON2);
            if (answer == tw::ui::IDYES && m_ProjectList) {
                for (int i = 0; i < m_ProjectList->size(); ++i) {
                    if (tw::sameFileOnDisk((*m_ProjectList)[i], m_ChosenPath)) {
                        m_ProjectList->removeAt(i);
                        break;
                    }
                }
                m_ListChanged = 1;
                m_ChosenPath.clear();
                // Selects the new-project tile and sets m_ChosenPath again; the dialog stays open.
                FillProjectTiles();
            }
            return;
        }
        m_ChosenPath = renamed;
        tw::ui::messageBox(this,
                           QStringLiteral("The project file had different name than the project folder. It was "
                                          "renamed to match the folder name."),
                           QString(), tw::ui::MB_OK);
    }
    if (m_ChosenPath.isEmpty()) {
        tw::ui::messageBox(this, QStringLiteral("No project selected"), QString(), tw::ui::MB_OK);
        return;
    }
    QDialog::accept();
}

void CProjectOpenCreateDlg::OnOpenOtherProject()
{
    const QString start = m_Project ? m_Project->m_DefaultLocation : QString();
    const QString path = tw::ui::getOpenFileName(this, QStringLiteral("Load Project"), start,
                                                 QStringLiteral("Tamblewick Project File (*.korrin)"));
    if (path.isEmpty() || !FileExists(path))
        return;
    // Closes through the base class, because OnOK would replace this path with that of the
    // selected tile.
    m_ChosenPath = path;
    QDialog::accept();
}

void CProjectOpenCreateDlg::OnTimer()
{
    m_migrationTimer.stop();
    // An empty std::function throws when called, hence the first test. The tiles are rebuilt only
    // if the migration reports copies, which also moves the selection back to tile 0.
    if (m_RunMigration && m_RunMigration(this, m_ProjectList))
        FillProjectTiles();
    m_ListChanged = 1;
}

int CProjectOpenCreateDlg::DoModal()
{
    // Runs before the hook as well, so a test finds the list and the tiles prepared as in a real
    // run.
    OnInitDialog();
    if (s_hook)
        return s_hook(*this);
    return exec() == QDialog::Accepted ? tw::ui::IDOK : tw::ui::IDCANCEL;
}

void CProjectOpenCreateDlg::SetRunHook(std::function<int(CProjectOpenCreateDlg&)> hook)
{
    s_hook = std::move(hook);
}
