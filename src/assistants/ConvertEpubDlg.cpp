/*
 * Turns an EPUB book into a text file by running an outside converter, and drives the row of
 * buttons that leads the user through it. RunEpubConverter checks the paths, starts the process
 * and waits in a local event loop, so it returns its result directly while the window still
 * repaints. EpubRow carries the chosen paths from one button to the next: opening a book enables
 * Convert, and a successful conversion enables Edit. CConvertEpubDlg creates the widgets, lays
 * them out and hands them to such a row. The folders last used are kept in the settings.
 */
#include "assistants/ConvertEpubDlg.h"

#include <utility>

#include <QEventLoop>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>

#include "assistants/EpubConversion.h"
#include "controls/SmallControls.h"
#include "core/UserDiffData.h"
#include "platform/SaveTargets.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"

namespace {

// Shared by all conversions and read when one starts, so a change does not touch a conversion
// already running.
int s_timeoutMs = EpubConversion::kDefaultTimeoutMs;

const QString kDocument = QStringLiteral("Document");

void say(QWidget* parent, const QString& text)
{
    tw::ui::messageBox(parent, text, QString(), tw::ui::MB_OK);
}

} // namespace

// Zero or a negative number brings the default back.
void SetEpubConverterTimeout(int milliseconds)
{
    s_timeoutMs = milliseconds > 0 ? milliseconds : EpubConversion::kDefaultTimeoutMs;
}

bool RunEpubConverter(QWidget* parent, const QString& epubPath, const QString& textPath, bool checkConverter,
                      const std::function<void()>& whileConverting)
{
    if (!FileExists(epubPath)) {
        say(parent, QStringLiteral("Input file does not exist: %1").arg(epubPath));
        return false;
    }
    const QString converter = EpubConverterPath();
    if (checkConverter && !FileExists(converter)) {
        say(parent, QStringLiteral("tvq does not exist: %1").arg(converter));
        return false;
    }
    // The converter puts the text in place with a rename of its own: what
    // keeps a save of the program's from replacing a file (read-only, a read of
    // it that failed, a folder of that name) keeps the converter from it too.
    QString refused;
    if (!tw::checkSaveTargets({textPath}, &refused)) {
        say(parent, QStringLiteral("The book was not converted: %1").arg(refused));
        return false;
    }
    EpubConversion conversion;
    // A minimum and maximum of 0 give a busy bar without a percentage, as no progress figure is
    // passed on from the converter.
    QProgressDialog progress(QStringLiteral("Converting %1...").arg(SplitFolderAndName(epubPath).name),
                             QStringLiteral("Cancel"), 0, 0, parent);
    progress.setObjectName(QStringLiteral("epubProgress"));
    progress.setWindowTitle(QStringLiteral("EPUB to TXT"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // The window is to stay until it is hidden below, so it must neither close nor reset by
    // itself.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    QEventLoop loop;
    // Connected before the start, so that no signal of the conversion is missed.
    QObject::connect(&conversion, &EpubConversion::finished, &loop, &QEventLoop::quit);
    QObject::connect(&progress, &QProgressDialog::canceled, &conversion, &EpubConversion::cancel);
    // A window dismissed through reject cancels as well; otherwise the converter would run on with
    // its progress window gone.
    QObject::connect(&progress, &QDialog::rejected, &conversion, &EpubConversion::cancel);
    conversion.start(converter, EpubConverterArguments(epubPath, textPath), s_timeoutMs);
    // A failed start skips the loop, which has nothing but finished to end it. For the same reason
    // whileConverting must not process events: a quit that comes before exec has no effect.
    if (conversion.isRunning()) {
        if (whileConverting)
            whileConverting();
        progress.show();
        loop.exec();
    }
    progress.hide();
    // Reached after the loop and straight from a failed start alike, so the outcome alone decides
    // what is reported.
    switch (conversion.outcome()) {
    case EpubConversion::Converted:
        return true;
    case EpubConversion::NotStarted:
        say(parent, QStringLiteral("Failed to start process. Error: %1").arg(conversion.message()));
        return false;
    default:
        say(parent, QStringLiteral("The book was not converted: %1").arg(conversion.message()));
        return false;
    }
}

// The widgets stay the caller's; the row only points at them and is itself deleted with its owner.
// The open button is connected but not stored, since its state never changes here. Convert and
// Edit start disabled because there is no book and no text yet.
EpubRow::EpubRow(QWidget* owner, QLineEdit* pathEdit, QPushButton* open, QPushButton* convert, QPushButton* edit,
                 bool inBuilder)
    : QObject(owner), m_owner(owner), m_pathEdit(pathEdit), m_convert(convert), m_edit(edit), m_inBuilder(inBuilder)
{
    m_convert->setEnabled(false);
    m_edit->setEnabled(false);
    connect(open, &QPushButton::clicked, this, &EpubRow::OnOpenEpub);
    connect(convert, &QPushButton::clicked, this, &EpubRow::OnConvert);
    connect(edit, &QPushButton::clicked, this, &EpubRow::OnEdit);
}

void EpubRow::OnOpenEpub()
{
    const QString start = tw::Settings::getString(kDocument, QStringLiteral("EpubPath"));
    // The platform's open dialog wants an existing file in both rows.
    const QString path = tw::ui::getOpenFileName(m_owner, QStringLiteral("Open EPUB"), start,
                                                 QStringLiteral("Epub Files (*.epub)"));
    // A cancelled dialog leaves the earlier book and the buttons as they were.
    if (path.isEmpty())
        return;
    m_EpubPath = path;
    const FolderAndName parts = SplitFolderAndName(path);
    m_pathEdit->setText(parts.name);
    m_convert->setEnabled(true);
    // The next dialog starts in the book's folder; a path without a folder part is stored whole.
    tw::Settings::setString(kDocument, QStringLiteral("EpubPath"), parts.folder.isEmpty() ? path : parts.folder);
}

void EpubRow::OnConvert()
{
    const QString start = tw::Settings::getString(kDocument, QStringLiteral("epubTxtPath"));
    QString path = tw::ui::getSaveFileName(m_owner, QStringLiteral("Save TXT"), start,
                                           QStringLiteral("Text Files (*.txt)"), QStringLiteral("txt"),
                                           tw::ui::Suffix::Always);
    if (path.isEmpty())
        return;
    // The text is only ever a ".txt" file: "Edit" hands nothing else to the desktop.
    path = WithTxtExtension(path);
    // Set before the conversion, so the path is in place when converted() is emitted. After a
    // failure it names the new file, not the text of an earlier success.
    m_TextPath = path;
    // The folder is remembered while the converter works: the settings file's
    // write waits for the disk.
    bool folderKept = false;
    const auto keepFolder = [&] {
        // exchange sets the flag and returns its old value, so the first call stores the folder
        // and a later one does nothing.
        if (std::exchange(folderKept, true))
            return;
        const FolderAndName parts = SplitFolderAndName(path);
        tw::Settings::setString(kDocument, QStringLiteral("epubTxtPath"), parts.folder.isEmpty() ? path : parts.folder);
    };
    const bool converted = RunEpubConverter(m_owner, m_EpubPath, m_TextPath, !m_inBuilder, keepFolder);
    // Does the storing when the converter never started and so never called keepFolder; after a
    // normal run it does nothing.
    keepFolder();
    if (converted)
        m_pathEdit->setText(m_TextPath);
    // A failure also disables an Edit button that an earlier conversion had enabled, because
    // m_TextPath has moved on to the new file.
    m_edit->setEnabled(converted);
    if (converted)
        emit this->converted();
    say(m_owner, QStringLiteral("Before you use the txt file for assistant, please edit it to remove unwanted parts!"));
}

void EpubRow::OnEdit()
{
    // Tested at each click, since the file may have been moved or deleted after the conversion.
    if (!FileExists(m_TextPath)) {
        say(m_owner, QStringLiteral("Input file does not exist: %1").arg(m_TextPath));
        return;
    }
    // OnConvert stores only .txt paths, but m_TextPath is public and can be set from elsewhere, so
    // the ending is tested again before the desktop opens the file.
    if (!m_TextPath.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
        say(m_owner, QStringLiteral("The text file could not be opened: %1").arg(m_TextPath));
    else
        tw::ui::openExternal(m_owner, m_TextPath);
}

CConvertEpubDlg::CConvertEpubDlg(QWidget* parent)
    : QDialog(parent), m_pathEdit(new QLineEdit(this)), m_open(new QPushButton(QStringLiteral("Open EPUB"), this)),
      m_convert(new QPushButton(QStringLiteral("Convert"), this)), m_edit(new QPushButton(QStringLiteral("Edit"), this))
{
    setWindowTitle(QStringLiteral("EPUB to TXT"));
    tw::showReadOnly(m_pathEdit, QStringLiteral("Choose the book with \"Open EPUB\"."));
    m_pathEdit->setMinimumWidth(380);
    m_pathEdit->setObjectName(QStringLiteral("edit1174"));
    m_open->setObjectName(QStringLiteral("button1173"));
    m_convert->setObjectName(QStringLiteral("button1176"));
    m_edit->setObjectName(QStringLiteral("button1175"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("button1"));
    // Enter closes the dialog. Buttons in a QDialog are auto-default unless told otherwise, and
    // one with the focus would take Enter from Close, so the other three have it turned off.
    close->setDefault(true);
    for (QPushButton* b : {m_open, m_convert, m_edit})
        b->setAutoDefault(false);
    auto* row = new QHBoxLayout(this);
    row->addWidget(m_open);
    row->addWidget(m_convert);
    // The path edit alone stretches, so it takes the width gained when the dialog is made larger.
    row->addWidget(m_pathEdit, 1);
    row->addWidget(m_edit);
    row->addSpacing(12);
    row->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Built last, because the row's constructor uses the widgets at once. The false makes this
    // dialog test for the converter before starting it.
    m_row = new EpubRow(this, m_pathEdit, m_open, m_convert, m_edit, false);
}
