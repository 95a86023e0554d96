#include "assistants/SelectAssistantDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "assistants/AssistantDialogs.h"
#include "assistants/AssistantNames.h"
#include "assistants/Corpus.h"
#include "controls/TitleControls.h"
#include "core/UserDiffData.h"
#include "platform/SafePath.h"
#include "platform/TypedText.h"
#include "platform/UiHooks.h"
#include "platform/UnreadFiles.h"

namespace {

struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

CUserDiffData assistantsData()
{
    return CUserDiffData(AssistantsProduct(), AssistantsFolderName());
}

} // namespace

void ShowAssistantPicture(tw::CTitleWnd& banner, const QString& fileName)
{
    const QString picture = AssistantPicture(fileName);
    banner.pictureMode = 0;
    if (!picture.isEmpty()) {
        banner.LoadPictureFile(picture);
        if (banner.pictureMode != 0)
            banner.PickTextColor();
    }
    if (banner.pictureMode == 0) {
        banner.background = 0xFFFFFF;
        banner.textColor = 0x000000;
    }
}

CSelectAssistantDlg::CSelectAssistantDlg(QWidget* parent)
    : QDialog(parent), m_banner(new tw::CTitleWnd(this)), m_list(new QListWidget(this)), m_name(tw::NewValueEdit(this)),
      m_description(tw::NewValueEdit(this)), m_count(new QLabel(this)), m_unknown(tw::NewValueEdit(this)),
      m_prompt(tw::NewValueEdit(this))
{
    setWindowTitle(QStringLiteral("Manage Assistants"));
    m_list->setObjectName(QStringLiteral("list1018"));
    m_name->setObjectName(QStringLiteral("edit1012"));
    m_description->setObjectName(QStringLiteral("edit1010"));
    m_unknown->setObjectName(QStringLiteral("edit1013"));
    m_prompt->setObjectName(QStringLiteral("edit1011"));
    m_count->setObjectName(QStringLiteral("static1057"));
    m_list->setMinimumWidth(260);
    m_banner->setFixedHeight(64);
    m_banner->setMinimumWidth(360);

    auto* right = new QVBoxLayout;
    right->addWidget(m_banner);
    right->addWidget(m_count);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Short Name"), m_name);
    form->addRow(QStringLiteral("Description"), m_description);
    form->addRow(QStringLiteral("Suggestion Prompt"), m_prompt);
    form->addRow(QStringLiteral("Word doesn't exist"), m_unknown);
    right->addLayout(form);
    auto* update = new QPushButton(QStringLiteral("Update"), this);
    auto* remove = new QPushButton(QStringLiteral("Delete"), this);
    update->setObjectName(QStringLiteral("button1054"));
    remove->setObjectName(QStringLiteral("button1055"));
    auto* edits = new QHBoxLayout;
    edits->addStretch(1);
    edits->addWidget(update);
    edits->addWidget(remove);
    right->addLayout(edits);
    right->addStretch(1);
    auto* select = new QPushButton(QStringLiteral("Select"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    select->setObjectName(QStringLiteral("button1"));
    close->setObjectName(QStringLiteral("button2"));
    select->setDefault(true);
    for (QPushButton* b : {update, remove, close})
        b->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(select);
    bottom->addWidget(close);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_list, 0, 0);
    grid->addLayout(right, 0, 1);
    grid->addLayout(bottom, 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    FillList();
    m_banner->SetTitle(QStringLiteral("Assistant"), QString(), 0, 0xC0C0C0);
    m_bModified = 0;

    connect(m_list, &QListWidget::currentRowChanged, this, &CSelectAssistantDlg::OnSelchangeList);
    for (QLineEdit* e : {m_name, m_description, m_prompt, m_unknown})
        connect(e, &QLineEdit::textChanged, this, [this] { m_bModified = 1; });
    connect(select, &QPushButton::clicked, this, &CSelectAssistantDlg::OnSelect);
    connect(close, &QPushButton::clicked, this, &CSelectAssistantDlg::reject);
    connect(update, &QPushButton::clicked, this, &CSelectAssistantDlg::OnUpdate);
    connect(remove, &QPushButton::clicked, this, &CSelectAssistantDlg::OnDelete);
}

void CSelectAssistantDlg::FillList()
{
    const QSignalBlocker block(m_list);
    m_list->clear();
    m_FileNames.clear();
    for (const AssistantListEntry& e : ListAssistants(true)) {
        m_FileNames.push_back(e.fileName);
        m_list->addItem(e.display);
    }
    m_list->setCurrentRow(-1);
}

void CSelectAssistantDlg::ShowPicture(const QString& fileName)
{
    ShowAssistantPicture(*m_banner, fileName);
}

void CSelectAssistantDlg::OnSelchangeList()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_FileNames.size())
        return;
    const QString name = m_FileNames[row];
    if (m_bModified == 1) {
        // The texts typed for the assistant shown go only when the writer says so.
        const tw::ui::TypedTextQuestion question{
            QStringLiteral("You have made changes, but didn't update them.\r\n\r\n"
                           "Update the assistant before showing another one?"),
            QStringLiteral("Update"), QStringLiteral("Discard the changes")};
        const bool goOn = tw::ui::mayDropTypedText(this, true, question, [this] {
            OnUpdate();
            return m_bModified == 0;
        });
        if (!goOn) {
            // The list shows the one still being edited again. A click is
            // still being handled: the view selects the row clicked once this
            // returns, so the row is chosen again after that too.
            SelectEditedRow();
            QMetaObject::invokeMethod(this, &CSelectAssistantDlg::SelectEditedRow, Qt::QueuedConnection);
            return;
        }
        // The row of the one asked for: an update fills the list anew.
        const QSignalBlocker block(m_list);
        m_list->setCurrentRow(int(m_FileNames.indexOf(name)));
    }
    const QString path = assistantsData().FindDataFile(name);
    m_strSelectedPath = path;
    ShowPicture(name);
    CCorpus header;
    QString readError;
    const int n = header.ReadHeader(path, &readError);
    if (n < 1) {
        m_banner->SetTitle(QStringLiteral("Error"), QStringLiteral("Can't load"), 0, 0xF0F0FF);
        m_count->clear();
    } else {
        m_banner->SetTitle(header.m_strName, header.m_strDescription, 0, 0xFFFFFF);
        m_count->setText(QStringLiteral("Number of Sentences %1").arg(n));
    }
    ShowTexts(header, !path.isEmpty() && tw::paths::isInside(assistantsData().GetFactoryFolder(), path));
    if (!readError.isEmpty())
        tw::ui::messageBox(this,
                           QStringLiteral("The assistant file could not be read:\r\n%1\r\n%2\r\n\r\nThe texts shown "
                                          "are not its own. Update stores only the texts you change, once the "
                                          "file can be read; nothing is written over it until then.")
                               .arg(QDir::toNativeSeparators(path), readError),
                           QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
}

void CSelectAssistantDlg::SelectEditedRow()
{
    const QSignalBlocker block(m_list);
    const int row = m_strSelectedPath.isEmpty() ? -1 : int(m_FileNames.indexOf(GetFileNameFromPath(m_strSelectedPath)));
    if (row < 0)
        m_list->clearSelection();
    m_list->setCurrentRow(row);
}

void CSelectAssistantDlg::OnSelect()
{
    // Select ends the dialog: the texts typed and not updated go, or the writer goes on editing them.
    const tw::ui::TypedTextQuestion question{
        QStringLiteral("You have made changes, but didn't update them.\r\nContinue anyway?"), QString(),
        QStringLiteral("Continue anyway")};
    if (tw::ui::mayDropTypedText(this, m_bModified == 1, question, [] { return false; }))
        accept();
}

void CSelectAssistantDlg::reject()
{
    // Texts typed for the assistant go only when the writer says so.
    const tw::ui::TypedTextQuestion question{QStringLiteral("You have made changes, but didn't update them.\r\n\r\n"
                                                            "Update the assistant before closing the window?"),
                                             QStringLiteral("Update"), QStringLiteral("Close without updating")};
    if (!tw::ui::mayDropTypedText(this, m_bModified == 1, question, [this] {
            OnUpdate();
            return m_bModified == 0;
        }))
        return;
    QDialog::reject();
}

void CSelectAssistantDlg::OnUpdate()
{
    if (m_strSelectedPath.isEmpty()) {
        tw::ui::messageBox(this, QStringLiteral("Select Assistant from the list"), QString(), tw::ui::MB_OK);
        return;
    }
    WaitCursor wait;
    CCorpus corpus;
    // Read and written on a worker: the window goes on painting, and a long load or save can be stopped.
    const QString name = GetFileNameFromPath(m_strSelectedPath);
    const int loaded = assistants::runFileWork(this, QStringLiteral("Loading %1...").arg(name), [&](CorpusProgress* p) {
        return corpus.LoadFile(m_strSelectedPath, p, tw::ReadFailure::CallerSays);
    });
    if (loaded == -1)
        return;
    if (loaded != 1) {
        const QString why = tw::isReadFailure(m_strSelectedPath)
                                ? QStringLiteral("\r\n") + tw::unreadFileReason(m_strSelectedPath)
                                : QString();
        tw::ui::messageBox(this, QStringLiteral("Not Saved... start over!") + why, QString(), tw::ui::MB_OK);
        return;
    }
    if (corpus.m_bDamaged) {
        // Saving the part that could be read would make a cut file look whole.
        tw::ui::messageBox(this, AssistantDamagedText(name) +
                                     QStringLiteral("\r\nUpdate would keep only that part, so nothing was saved."),
                           QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
        return;
    }
    // Only what the writer changed goes over what the file holds: a text
    // shown in place of a file that could not be read is not the writer's.
    const struct {
        QLineEdit* field;
        QString CCorpus::*text;
    } texts[] = {{m_name, &CCorpus::m_strName},
                 {m_description, &CCorpus::m_strDescription},
                 {m_unknown, &CCorpus::m_strUnknownWord},
                 {m_prompt, &CCorpus::m_strSuggestionPrompt}};
    for (const auto& t : texts)
        if (m_Shown.FieldChanged(t.field))
            corpus.*t.text = t.field->text();
    QString error;
    const QString target = assistantsData().GetUserFilePath(name);
    const int saved = assistants::runFileWork(this, QStringLiteral("Saving %1...").arg(name),
                                              [&](CorpusProgress* p) { return corpus.SaveFile(target, &error, p); });
    if (saved == -1)
        return;   // stopped before anything was written: the edits still count as not stored
    if (saved != 1) {
        // The edits stay in the fields and still count as not stored.
        tw::ui::messageBox(this, QStringLiteral("File could not be saved: ") + error, QString(), tw::ui::MB_OK);
        return;
    }
    FillList();
    // The list shows the assistant updated, and the banner and the texts
    // show it as it is stored now.
    SelectEditedRow();
    m_banner->SetTitle(corpus.m_strName, corpus.m_strDescription, 0, 0xFFFFFF);
    ShowTexts(corpus, false);
}

void CSelectAssistantDlg::ShowTexts(const CCorpus& corpus, bool shipped)
{
    m_name->ShowValue(corpus.m_strName, shipped);
    m_description->ShowValue(corpus.m_strDescription, shipped);
    m_unknown->ShowValue(corpus.m_strUnknownWord, shipped);
    m_prompt->ShowValue(corpus.m_strSuggestionPrompt, shipped);
    m_bModified = 0;
    m_Shown.Take(*this);
}

void CSelectAssistantDlg::OnDelete()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_FileNames.size())
        return;
    const QString name = m_FileNames[row];
    const CUserDiffData data = assistantsData();
    // Answered No (or only told that a shipped file stays): nothing was
    // deleted, and the texts typed for it stay as typed, still to be updated.
    if (data.DeleteOrRevertFile(name) != tw::ui::IDYES)
        return;
    const QString path = data.MakeUserFilePath(name);
    QFile file(path);
    if (QFileInfo::exists(path) && !file.remove()) {
        tw::ui::messageBox(this,
                           QStringLiteral("The assistant could not be deleted: ") + path + QStringLiteral("\r\n") +
                               file.errorString(),
                           QString(), tw::ui::MB_OK | tw::ui::MB_ICONERROR);
        return;   // still there, and so is everything typed for it
    }
    FillList();
    m_name->clear();
    m_description->clear();
    m_count->clear();
    m_bModified = 0;   // emptied, not edited
    m_Shown.Take(*this);
    m_banner->pictureMode = 0;
    m_banner->background = 0xFFFFFF;
    m_banner->textColor = 0x000000;
    m_banner->SetTitle(QStringLiteral("Assistant"), QString(), 0, 0xC0C0FF);
}
