/*
 * Lists assistant files, previews the selected one from its header alone, and loads the chosen one
 * into the shared LiveCorpus. m_FileNames runs parallel to the list rows and turns a row into a
 * file name; m_strSelectedName carries the choice from the preview to OnLoad. The dialog is
 * accepted only after a load that succeeded, so a stopped or failed load leaves it open. Asking
 * for a new assistant ends it as rejected, with a flag set.
 */
#include "assistants/SelectAssSimpleDlg.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "assistants/AssistantDialogs.h"
#include "assistants/AssistantNames.h"
#include "assistants/LiveCorpus.h"
#include "assistants/SelectAssistantDlg.h"
#include "controls/TitleControls.h"
#include "core/UserDiffData.h"
#include "platform/UiHooks.h"

namespace {

// Qt keeps override cursors on a stack, so each set needs one restore; the destructor gives it on
// every way out of the scope.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

CUserDiffData assistantsData()
{
    return CUserDiffData(AssistantsProduct(), AssistantsFolderName());
}

} // namespace

CSelectAssSimpleDlg::CSelectAssSimpleDlg(LiveCorpus* target, QWidget* parent)
    : QDialog(parent), m_pTarget(target), m_banner(new tw::CTitleWnd(this)), m_list(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Select Assistant"));
    m_list->setObjectName(QStringLiteral("list1018"));
    m_banner->setFixedHeight(64);
    m_banner->setMinimumWidth(380);
    auto* create = new QPushButton(QStringLiteral("Create"), this);
    auto* load = new QPushButton(QStringLiteral("Load"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    create->setObjectName(QStringLiteral("button1122"));
    load->setObjectName(QStringLiteral("button1"));
    cancel->setObjectName(QStringLiteral("button2"));
    load->setDefault(true);
    create->setAutoDefault(false);
    cancel->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_banner);
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(create);
    buttons->addStretch(1);
    buttons->addWidget(load);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(420, 400);

    // Comes before FillList, which looks for this name to preselect its row. Without a target the
    // name stays empty.
    if (m_pTarget)
        m_strSelectedName = m_pTarget->Read([](const CCorpus& c) { return c.m_strFileName; });
    FillList();
    m_banner->SetTitle(QStringLiteral("Assistant"), QString(), 0, 0xC0C0C0);
    // The signal is connected only below, so the first preview has to be called by hand. With no
    // row selected it returns at once and the plain "Assistant" banner stays.
    OnSelchangeList();

    connect(m_list, &QListWidget::currentRowChanged, this, &CSelectAssSimpleDlg::OnSelchangeList);
    connect(load, &QPushButton::clicked, this, &CSelectAssSimpleDlg::OnLoad);
    connect(create, &QPushButton::clicked, this, &CSelectAssSimpleDlg::OnCreate);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CSelectAssSimpleDlg::FillList()
{
    // Clearing and filling would emit currentRowChanged while the rows and m_FileNames are out of
    // step. Because the final setCurrentRow is silent too, a caller that wants the preview renewed
    // must call OnSelchangeList itself.
    const QSignalBlocker block(m_list);
    m_list->clear();
    m_FileNames.clear();
    int selected = -1;
    for (const AssistantListEntry& e : ListAssistants(false)) {
        // The first match wins. If the name is not listed, selected stays -1 and no row is
        // current, though m_strSelectedName keeps the name; that is why OnLoad tests the row as
        // well.
        if (e.fileName == m_strSelectedName && selected < 0)
            selected = int(m_FileNames.size());
        m_FileNames.push_back(e.fileName);
        m_list->addItem(e.display);
    }
    m_list->setCurrentRow(selected);
}

void CSelectAssSimpleDlg::OnSelchangeList()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_FileNames.size())
        return;
    m_strSelectedName = m_FileNames[row];
    ShowAssistantPicture(*m_banner, m_strSelectedName);
    // A local corpus takes the header, so browsing the list leaves the assistant in use untouched.
    CCorpus header;
    const QString path = assistantsData().FindDataFile(m_strSelectedName);
    QString readError;
    const int n = header.ReadHeader(path, &readError);
    if (n < 1)
        m_banner->SetTitle(QStringLiteral("Error"), QStringLiteral("Can't load"), 0, 0xF0F0FF);
    else
        m_banner->SetTitle(header.m_strName, header.m_strDescription, 0, 0xFFFFFF);
    if (!readError.isEmpty())   // said over the dialog, not behind it
        tw::ui::messageBox(this,
                           QStringLiteral("The assistant file could not be read:\r\n%1\r\n%2")
                               .arg(QDir::toNativeSeparators(path), readError),
                           QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
}

void CSelectAssSimpleDlg::OnLoad()
{
    if (m_strSelectedName.isEmpty() || m_list->currentRow() < 0) {
        tw::ui::messageBox(this, QStringLiteral("Select Assistant from the list"), QString(), tw::ui::MB_OK);
        return;
    }
    const CUserDiffData data = assistantsData();
    const QString path = data.FindDataFile(m_strSelectedName);
    // 0 counts as failure, so a missing file or a null target ends in the "could not be loaded"
    // branch. Only LoadFile on a real target can make it 1, which is what allows m_pTarget to be
    // used without a test further down.
    int loaded = 0;
    {
        // The inner block ends the wait cursor before any of the message boxes below appears.
        WaitCursor wait;
        // The name is copied first because replace changes the string it is called on: "x.ast"
        // gives "x.jpg" while m_strSelectedName stays "x.ast". The path is set before the load, so
        // it changes even when the load then fails or is stopped.
        m_strPicturePath = data.FindDataFile(QString(m_strSelectedName).replace(QStringLiteral(".ast"),
                                                                                QStringLiteral(".jpg")));
        // Read on a worker: the window goes on painting, and a long load can be stopped.
        if (FileExists(path) && m_pTarget)
            loaded = assistants::runFileWork(this, QStringLiteral("Loading %1...").arg(m_strSelectedName),
                                             [&](CorpusProgress* p) { return m_pTarget->LoadFile(path, p); });
    }
    if (loaded == -1)
        return;   // stopped: the assistant in use stays, and so does the dialog
    if (loaded != 1) {
        // The project must not record an assistant that is not loaded: the dialog stays open.
        FillList();
        tw::ui::messageBox(this, QStringLiteral("The assistant could not be loaded: %1").arg(m_strSelectedName),
                           QString(), tw::ui::MB_OK);
        return;
    }
    // What could be read is in use; the writer learns that it is not all.
    if (m_pTarget->Read([](const CCorpus& c) { return c.m_bDamaged; }))
        tw::ui::messageBox(this, AssistantDamagedText(m_strSelectedName, true), QString(),
                           tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
    accept();
}

void CSelectAssSimpleDlg::OnCreate()
{
    // The dialog result is the same as for Cancel; only this flag tells the opener that a new
    // assistant was asked for, so it is set before the dialog closes.
    m_bCreateRequested = 1;
    reject();
}
