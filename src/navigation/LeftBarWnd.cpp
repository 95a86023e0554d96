/*
 * Puts a toolbar above the project tree and turns clicks, menu commands and tree notices into
 * changes of the project's item list or requests to the project host. Toolbar actions and the
 * tree's own command signal both end in OnCommand, which works on the tree's selected id, while
 * the tree's notices go through OnTreeNotify. The project is fetched from the host on each use,
 * and the handlers that need it cope with none being open. The two display toggles live in the
 * tree, and the buttons only mirror them. Handlers that edit the item list themselves finish with
 * AfterChange, so that the rows match the list again.
 */
#include "navigation/LeftBarWnd.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QToolBar>
#include <QVBoxLayout>

#include "navigation/FolderQuestions.h"
#include "navigation/MultiTreeCtrl.h"
#include "navigation/NavigationPictures.h"
#include "navigation/ProjectHost.h"
#include "platform/UiHooks.h"
#include "platform/UnreadFiles.h"
#include "project/DocumentWrites.h"
#include "project/ProjectModel.h"

namespace {

// A null status means that no status tip is set for the button.
struct ToolButton {
    int command;
    const char* tooltip;
    const char* status;
};

// The order counts: a row's position picks its toolbar picture, so a row put in the middle shifts
// the pictures of all later buttons.
const ToolButton kButtons[] = {
    {CLeftBarWnd::ID_ADD_TEXT, "Add Text Document", nullptr},
    {CLeftBarWnd::ID_ADD_NOTE, "Add Note", nullptr},
    {CLeftBarWnd::ID_ADD_CHARACTER, "Add Character", nullptr},
    {CLeftBarWnd::ID_ADD_SETTING, "Add Setting", nullptr},
    {CLeftBarWnd::ID_ADD_PLOTBOARD, "Add Plot Board", nullptr},
    {CLeftBarWnd::ID_ADD_IMAGEBOARD, "Add Image Board", nullptr},
    {CLeftBarWnd::ID_ADD_TIMELINE, "Add Timeline", nullptr},
    {CLeftBarWnd::ID_ADD_WORDSHEET, "Add Wordsheet", nullptr},
    {CLeftBarWnd::ID_SHOW_REVISIONS, "Show Revision Markers", "Show number of revisions"},
    {CLeftBarWnd::ID_WORD_COUNT, "Word Count", "Show Text word count"},
};

// Gives the item kind an add command creates, the same number AddNewOfKind compares with a
// folder's kind; ID_ADD_NOTE gives 7, for instance. 0 means "not an add command" and lets
// OnCommand go on to its switch, so 0 cannot serve as a kind here.
int kindOfAddCommand(int id)
{
    switch (id) {
    case CLeftBarWnd::ID_ADD_TEXT: return 2;
    case CLeftBarWnd::ID_ADD_NOTE: return 7;
    case CLeftBarWnd::ID_ADD_CHARACTER: return 6;
    case CLeftBarWnd::ID_ADD_SETTING: return 12;
    case CLeftBarWnd::ID_ADD_PLOTBOARD: return 16;
    case CLeftBarWnd::ID_ADD_IMAGEBOARD: return 3;
    case CLeftBarWnd::ID_ADD_TIMELINE: return 8;
    case CLeftBarWnd::ID_ADD_WORDSHEET: return 15;
    default: return 0;
    }
}

} // namespace

CLeftBarWnd::CLeftBarWnd(QWidget* parent)
    : QWidget(parent), m_tree(new CMultiTreeCtrl(this)), m_toolBar(new QToolBar(this))
{
    setObjectName(QStringLiteral("FoldersPane"));
    m_toolBar->setObjectName(QStringLiteral("FoldersToolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(16, 15));
    // Ten buttons fit the pane's usual width.
    m_toolBar->setStyleSheet(QStringLiteral("QToolBar { spacing: 0px; padding: 0px; } "
                                            "QToolButton { padding: 1px; margin: 0px; }"));
    int position = 0;
    for (const ToolButton& b : kButtons) {
        if (b.command == ID_SHOW_REVISIONS)
            m_toolBar->addSeparator();
        // The position counts buttons and not the separator: Show Revision Markers takes picture 8
        // and Word Count picture 9.
        QAction* a = m_toolBar->addAction(QIcon(QPixmap::fromImage(navpictures::ToolBarIcon(position++))),
                                          QString::fromLatin1(b.tooltip));
        // ToolAction finds a button again by this number.
        a->setData(b.command);
        a->setToolTip(QString::fromLatin1(b.tooltip));
        if (b.status)
            a->setStatusTip(QString::fromLatin1(b.status));
        a->setCheckable(b.command == ID_SHOW_REVISIONS || b.command == ID_WORD_COUNT);
        const int id = b.command;
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_tree, 1);
    connect(m_tree, &CMultiTreeCtrl::notify, this, &CLeftBarWnd::OnTreeNotify);
    connect(m_tree, &CMultiTreeCtrl::command, this, &CLeftBarWnd::OnCommand);
    UpdateToggles();
}

// Searches by the command stored in each action. The separator is an action too, but without data,
// which reads as 0, so a command numbered 0 would find it. Null when no button carries the
// command.
QAction* CLeftBarWnd::ToolAction(int command) const
{
    for (QAction* a : m_toolBar->actions())
        if (a->data().toInt() == command)
            return a;
    return nullptr;
}

ProjectModel* CLeftBarWnd::Model() const
{
    return projectHost()->Project();
}

// Copies the tree's flags to the buttons. A click has already flipped a checkable button by
// itself, so this must follow every change of the flags. setChecked does not emit triggered, so it
// does not lead back into OnCommand.
void CLeftBarWnd::UpdateToggles()
{
    if (QAction* a = ToolAction(ID_SHOW_REVISIONS))
        a->setChecked(m_tree->m_ShowRevisions != 0);
    if (QAction* a = ToolAction(ID_WORD_COUNT))
        a->setChecked(m_tree->m_ShowWordCounts != 0);
}

// Without a project or a path for the item the answer is false, so the caller still tries to open
// it.
bool CLeftBarWnd::LastReadFailed(int id) const
{
    const ProjectModel* model = Model();
    const QString path = model ? model->ExistingItemPath(id) : QString();
    return !path.isEmpty() && tw::isReadFailure(path);
}

// The rows are rebuilt first, so that the active document is selected among the new ones. This can
// move the selection: a caller that wants another item selected must do so afterwards.
void CLeftBarWnd::AfterChange()
{
    m_tree->RebuildItems();
    projectHost()->SelectActiveDocumentInTree();
    m_tree->update();
}

void CLeftBarWnd::OnCommand(int id)
{
    ProjectModel* model = Model();
    const int selected = m_tree->m_SelectedId;
    if (const int kind = kindOfAddCommand(id)) {
        AddNewOfKind(kind);
        return;
    }
    switch (id) {
    case ID_SHOW_REVISIONS:
        // At most one of the two displays is on. With word counts shown, this command turns
        // revisions to 1 and word counts to 0; given again, it leaves both at 0.
        m_tree->m_ShowRevisions = m_tree->m_ShowRevisions ? 0 : 1;
        m_tree->m_ShowWordCounts = 0;
        UpdateToggles();
        m_tree->update();
        break;
    case ID_WORD_COUNT:
        m_tree->m_ShowWordCounts = m_tree->m_ShowWordCounts ? 0 : 1;
        m_tree->m_ShowRevisions = 0;
        UpdateToggles();
        m_tree->update();
        break;
    case ID_ADD_NEW_ITEM:
        OnAddNewItem();
        break;
    case ID_RENAME_FOLDER:
    case ID_RENAME:
        if (model && model->m_Items.FindById(selected))
            m_tree->BeginRename(selected);
        break;
    case ID_ADD_FOLDER_AFTER: {
        if (!model)
            break;
        const ProjectItem* folder =
            model->m_Items.AddUserFolder(selected, QStringLiteral("Folder"), QStringLiteral("Texts"));
        // The id is taken before the rebuild, so the record's pointer is not needed after it. When
        // no folder was added it stays 0: the tree is still refreshed, but nothing new is
        // selected.
        const int newId = folder ? folder->id : 0;
        AfterChange();
        if (newId > 0) {
            m_tree->SelectItem(newId);
            m_tree->update();
        }
        break;
    }
    case ID_DELETE_FOLDER:
        OnDeleteFolder();
        break;
    case ID_MOVE_TO_BIN:
        if (model) {
            model->MoveItemToBin(selected);
            AfterChange();
        }
        break;
    case ID_CREATE_SNAPSHOT:
        OnSnapshot();
        break;
    case ID_SHRED_BIN:
        OnShredBin();
        break;
    default:
        break;
    }
}

void CLeftBarWnd::AddNewOfKind(int kind)
{
    // The first folder of that kind; without one nothing is created (the main
    // menu's commands make the folder first), but tabs and tree still refresh.
    int folderId = 0;
    if (ProjectModel* model = Model()) {
        for (int i = 0; i < model->m_Items.GetSize(); ++i) {
            const ProjectItem* rec = model->m_Items.GetAt(i);
            if (rec->isFolder && rec->kind == kind) {
                folderId = rec->id;
                break;
            }
        }
    }
    projectHost()->AddNewProjectItem(folderId, kind);
}

// A selected project item, folder or document, passes on its own id and kind. Only when the id is
// not in the project's list is the selection looked up as one of the tree's "add new" rows.
void CLeftBarWnd::OnAddNewItem()
{
    ProjectModel* model = Model();
    const int selected = m_tree->m_SelectedId;
    if (model) {
        if (const ProjectItem* rec = model->m_Items.FindById(selected)) {
            projectHost()->AddNewProjectItem(selected, rec->kind);
            return;
        }
    }
    if (!m_tree->m_SelectedIsAddNew)
        return;
    if (const ProjectItem* row = m_tree->FindAddNewRow(selected)) {
        // An "add new" row carries the id of its folder in the revision field.
        const int folderId = row->revision;
        const int kind = row->kind;
        projectHost()->AddNewProjectItem(folderId, kind);
    }
}

void CLeftBarWnd::OnDeleteFolder()
{
    ProjectModel* model = Model();
    const int selected = m_tree->m_SelectedId;
    if (!model)
        return;
    const int index = model->m_Items.IndexOfId(selected);
    if (index < 0 || !model->m_Items.GetAt(index)->isFolder)
        return;
    // EndOfFolder gives the index after the folder's last item. For the folder at 0, an empty one
    // ends at 1 and may go; with one document it ends at 2 and is refused.
    if (index == 0 && model->m_Items.EndOfFolder(0) > 1) {
        // Its documents would follow no folder at all.
        tw::ui::messageBox(this,
                           QStringLiteral("The first folder cannot be removed while it holds documents.\r\n"
                                          "Move them into another folder first."),
                           QString(), tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
        return;
    }
    // "No" is the default button, so a stray Enter deletes nothing.
    const int answer = tw::ui::messageBox(this, DeleteFolderQuestion(model->m_Items, index), QString(),
                                          tw::ui::MB_YESNO | tw::ui::MB_DEFBUTTON2);
    if (answer != tw::ui::IDYES)
        return;
    // The rows point at the record: empty them before it goes.
    m_tree->EmptyRows();
    // The index is looked up again, since the list can have changed while the question was open
    // and an old index could then remove another record.
    const int now = model->m_Items.IndexOfId(selected);
    if (now >= 0 && model->m_Items.GetAt(now)->isFolder)
        model->m_Items.RemoveAt(now);
    // Needed even when nothing was removed, because the rows were emptied above.
    AfterChange();
}

void CLeftBarWnd::OnSnapshot()
{
    ProjectModel* model = Model();
    if (!model)
        return;
    const int selected = m_tree->m_SelectedId;
    // A snapshot is a copy of the files: changes on screen that could not be
    // written there would be missing from it without a word.
    int kind = 0;
    const QString source = model->GetItemPath(selected, kind);
    const ProjectItem* item = model->m_Items.FindById(selected);
    const QString title = item ? item->title : source;
    // Tells the host which open document is the one to be copied. It captures local variables by
    // reference, so it is valid only during the call below.
    const auto isSelected = [&](const QString& path) {
        if (!source.isEmpty())
            return tw::DocumentWrites::SamePath(path, source);
        // Its folder may be gone or unusable, so that no path can be made:
        // the document is known by its folder's and its file's names.
        const ProjectItem* now = model->m_Items.FindById(selected);
        const QFileInfo file(path);
        // Case is ignored: a file "Texts/One.rtf" matches an item with file name "one.rtf" and
        // folder name "texts". Only the last folder of the path is compared.
        return now && !now->fileName.isEmpty() &&
               file.fileName().compare(now->fileName, Qt::CaseInsensitive) == 0 &&
               file.dir().dirName().compare(now->folderName, Qt::CaseInsensitive) == 0;
    };
    // False ends the command before any copy is made.
    if (!projectHost()->SaveBeforeCopying(this, isSelected, QStringLiteral("No snapshot was made of \"%1\"").arg(title)))
        return;
    model->CreateSnapshot(selected);
    AfterChange();
}

void CLeftBarWnd::OnShredBin()
{
    ProjectModel* model = Model();
    if (!model)
        return;
    // The paths are collected before the question, and this same list goes to the host after a
    // yes.
    QStringList paths;
    model->m_Items.CollectBinPaths(paths);
    const QString question = ShredBinQuestion(model->m_Items);
    if (paths.isEmpty() || question.isEmpty())
        return;
    if (tw::ui::messageBox(this, question, QString(), tw::ui::MB_YESNO | tw::ui::MB_DEFBUTTON2) != tw::ui::IDYES)
        return;
    projectHost()->ShredBinItems(paths);
}

// With code 8 the value says what happened in the tree, and the item is the selected one. With
// code 5 the value is itself an item id, and the open views are refreshed only if it still names a
// document, not a folder.
void CLeftBarWnd::OnTreeNotify(int code, int value)
{
    const int selected = m_tree->m_SelectedId;
    if (code == 8) {
        switch (value) {
        case 0:
            if (selected != 0)
                projectHost()->OpenProjectItem(selected, 0, false);
            break;
        case 3:
            // A right click opens the document on its way to the menu; not one
            // whose file could not be read when it was last tried (that was
            // said): the menu comes without the report again. A click opens it.
            if (selected != 0 && !LastReadFailed(selected))
                projectHost()->OpenProjectItem(selected, 0, true);
            break;
        case 6:
            OnAddNewItem();
            break;
        case 2:
            // Of the drops, only one on a folder of kind 5 is handled here: it takes a snapshot of
            // the selected item.
            if (m_tree->m_DropFolderKind == 5)
                OnSnapshot();
            break;
        default:
            break;
        }
    } else if (code == 5) {
        ProjectModel* model = Model();
        const ProjectItem* rec = model ? model->m_Items.FindById(value) : nullptr;
        if (rec && !rec->isFolder)
            projectHost()->RefreshOpenViews();
    }
}
