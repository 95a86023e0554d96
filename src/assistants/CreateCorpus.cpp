#include "assistants/CreateCorpus.h"

#include <chrono>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "assistants/AssistantDialogs.h"
#include "assistants/AssistantNames.h"
#include "assistants/ConvertEpubDlg.h"
#include "assistants/EpubConversion.h"
#include "controls/JobWait.h"
#include "controls/SmallControls.h"
#include "controls/Statics.h"
#include "controls/TitleControls.h"
#include "core/UserDiffData.h"
#include "platform/Settings.h"
#include "platform/TypedText.h"
#include "platform/UiHooks.h"

namespace {

// How often the parse's progress is shown at most.
constexpr auto kProgressShownEvery = std::chrono::milliseconds(50);

struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// Shows a name or word the window chose for the writer: the writer's first
// text replaces it whole.
void showGiven(tw::CTitleEdit* field, const QString& text)
{
    if (text.isEmpty())
        field->SetWindowText(text);
    else
        field->ShowGivenText(text);
}

} // namespace

CCreateCorpus::CCreateCorpus(QWidget* parent)
    : QDialog(parent), m_author(new tw::CTitleEdit(this)), m_title(new tw::CTitleEdit(this)),
      m_status(new QLineEdit(this)),
      m_progress(new QProgressBar(this)), m_load(new QPushButton(QStringLiteral("Load TXT book"), this)),
      m_save(new QPushButton(QStringLiteral("Save"), this)), m_close(new QPushButton(QStringLiteral("Close"), this)),
      m_unknown(new tw::CTitleEdit(this)), m_prompt(new tw::CTitleEdit(this)), m_help(new tw::CHelpStatic(this)),
      m_epubPath(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Style Assistant"));
    m_author->setObjectName(QStringLiteral("edit1012"));
    m_title->setObjectName(QStringLiteral("edit1010"));
    m_status->setObjectName(QStringLiteral("edit1001"));
    m_unknown->setObjectName(QStringLiteral("edit1013"));
    m_prompt->setObjectName(QStringLiteral("edit1011"));
    m_load->setObjectName(QStringLiteral("button1041"));
    m_save->setObjectName(QStringLiteral("button1"));
    m_close->setObjectName(QStringLiteral("button2"));
    for (tw::CTitleEdit* field : {m_author, m_title, m_unknown, m_prompt})
        field->setBackgroundColor(tw::fromQColor(palette().color(QPalette::Base)));
    tw::showReadOnly(m_status);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);

    auto* left = new QVBoxLayout;
    left->addWidget(heading(QStringLiteral("Create new Assistant"), this));
    auto* loadRow = new QHBoxLayout;
    loadRow->addWidget(m_load);
    loadRow->addWidget(m_progress, 1);
    left->addLayout(loadRow);
    left->addSpacing(6);
    left->addWidget(heading(QStringLiteral("Convert EPUB to TXT"), this));
    auto* open = new QPushButton(QStringLiteral("Open EPUB"), this);
    auto* convert = new QPushButton(QStringLiteral("Convert"), this);
    auto* edit = new QPushButton(QStringLiteral("Edit"), this);
    open->setObjectName(QStringLiteral("button1173"));
    convert->setObjectName(QStringLiteral("button1176"));
    edit->setObjectName(QStringLiteral("button1175"));
    m_epubPath->setObjectName(QStringLiteral("edit1174"));
    tw::showReadOnly(m_epubPath, QStringLiteral("Choose the book with \"Open EPUB\"."));
    m_epubPath->setMinimumWidth(200);   // room for the book's name between the buttons
    auto* epubRow = new QHBoxLayout;
    epubRow->addWidget(open);
    epubRow->addWidget(convert);
    epubRow->addWidget(m_epubPath, 1);
    epubRow->addWidget(edit);
    left->addLayout(epubRow);
    left->addSpacing(6);
    left->addWidget(m_status);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Author's Name"), m_author);
    form->addRow(QStringLiteral("The Book Title"), m_title);
    form->addRow(QStringLiteral("Suggestion Prompt"), m_prompt);
    form->addRow(QStringLiteral("Unknown word"), m_unknown);
    left->addLayout(form);
    left->addStretch(1);

    m_help->setObjectName(QStringLiteral("help1118"));
    m_help->setMinimumSize(330, 260);
    m_help->text = QStringLiteral(
        "You can create an Assistant from any ebook in *.txt format. Project Gutenberg is a great source of such "
        "ebooks in public domain.");
    m_help->AppendLine(QStringLiteral(
        "You should first check the text file if it has any special notes or text inserted before and after the "
        "actual book and remove them or they will become part of the vocabulary - which isn't something you want."));
    m_help->AppendLine(QStringLiteral("\r\nNote: The created assistant WILL contain the text of the loaded book."));

    auto* grid = new QGridLayout(this);
    grid->addLayout(left, 0, 0);
    grid->addWidget(m_help, 0, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    buttons->addWidget(m_close);
    grid->addLayout(buttons, 1, 0, 1, 2);
    for (QPushButton* b : {m_load, open, convert, edit, m_close})
        b->setAutoDefault(false);
    m_save->setDefault(true);

    // A fresh corpus gives "Suggestions:" and "Unknown word".
    showGiven(m_prompt, m_Corpus.m_strSuggestionPrompt);
    showGiven(m_unknown, m_Corpus.m_strUnknownWord);

    // What Save would write of the fields: nothing of them is unsaved yet.
    m_stored = CurrentFields();
    connect(m_load, &QPushButton::clicked, this, &CCreateCorpus::OnLoadBook);
    connect(m_save, &QPushButton::clicked, this, &CCreateCorpus::OnSave);
    connect(m_close, &QPushButton::clicked, this, &CCreateCorpus::OnClose);
    m_epub = new EpubRow(this, m_epubPath, open, convert, edit, true);
    connect(m_epub, &EpubRow::converted, this, [this] {
        m_convertedText = m_epub->m_TextPath;
        m_convertedNames = EpubBookNames(m_epub->m_EpubPath);
    });
}

CCreateCorpus::~CCreateCorpus() = default;

QLineEdit* CCreateCorpus::authorEdit() const
{
    return m_author;
}

QLineEdit* CCreateCorpus::titleEdit() const
{
    return m_title;
}

QLineEdit* CCreateCorpus::promptEdit() const
{
    return m_prompt;
}

QLineEdit* CCreateCorpus::unknownEdit() const
{
    return m_unknown;
}

void CCreateCorpus::SetBusy(bool busy)
{
    m_bParsing = busy;
    // While a book is parsed its button stops the parse.
    m_load->setText(busy ? QStringLiteral("Stop") : QStringLiteral("Load TXT book"));
    m_save->setEnabled(!busy);
    m_close->setEnabled(!busy);
}

void CCreateCorpus::OnLoadBook()
{
    if (m_bParsing) {
        if (m_job)
            m_job->stopRequested = true;
        return;
    }
    // The book is chosen before anything of the assistant in memory goes.
    const QString path = tw::ui::getOpenFileName(this, QStringLiteral("Load"),
                                                 tw::Settings::getString(QStringLiteral("Document"), QStringLiteral("Path3")),
                                                 QStringLiteral("Text File (*.txt)"));
    if (path.isEmpty())
        return;
    const QString bookName = SplitFolderAndName(path).name;
    {
        QFile book(path);
        if (!book.open(QIODevice::ReadOnly)) {
            const QString said = QStringLiteral("The book %1 could not be read (%2). Nothing was added.")
                                     .arg(bookName, book.errorString());
            m_status->setText(said);
            tw::ui::messageBox(this, said, QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
            return;
        }
    }
    bool clearFirst = false;
    if (m_Corpus.GetSentenceCount() >= 1) {
        // Enter keeps the assistant as it is: Cancel is the default.
        const int answer = tw::ui::messageBox(this,
                                              QStringLiteral("There is already assistant in memory\r\n\r\nYES - Clear, "
                                                             "start new one\r\nNO - Append to the exisiting"),
                                              QString(), tw::ui::MB_YESNOCANCEL | tw::ui::MB_DEFBUTTON3);
        if (answer == tw::ui::IDCANCEL)
            return;
        clearFirst = answer == tw::ui::IDYES;
    }
    SetBusy(true);
    // The book's folder is remembered while the worker reads the book: the
    // settings file's write waits for the disk.
    bool folderKept = false;
    const auto keepFolder = [&] {
        if (std::exchange(folderKept, true))
            return;
        const FolderAndName parts = SplitFolderAndName(path);
        tw::Settings::setString(QStringLiteral("Document"), QStringLiteral("Path3"),
                                parts.folder.isEmpty() ? path : parts.folder);
    };
    // The book is read and parsed on a worker: the dialog goes on painting, the
    // bar follows the parse, and "Stop" ends it with nothing of the book added.
    JobProgress job;
    m_job = &job;
    int parsed = 0;
    bool read = false;
    tw::RunJobInWindow(
        job,
        [this, &path, &parsed, &read, clearFirst](JobProgress& j) {
            // The assistant in memory goes only once the book has been read.
            TextMarks marks;
            std::string text = LoadTextFile(path, &marks);
            read = !text.empty();
            if (!read)
                return;
            if (clearFirst)
                m_Corpus.Clear();
            m_Corpus.m_CorpusText = std::move(text);
            m_Corpus.m_CorpusMarks = std::move(marks);
            m_Corpus.StripGutenbergFrame();
            CorpusProgress progress = ProgressOf(j);
            parsed = m_Corpus.SplitSentences(&progress);
            // The book's text is not needed once it is parsed.
            m_Corpus.m_CorpusText = std::string();
            m_Corpus.m_CorpusMarks = TextMarks();
        },
        [this, &job, &keepFolder, shown = -2, shownAt = std::chrono::steady_clock::time_point()]() mutable {
            keepFolder();
            const int p = job.percent.load();
            // The bar and the line are painted a few times a second, not at
            // every round: each paint takes the window thread's time from the
            // worker's on a busy machine.
            const auto now = std::chrono::steady_clock::now();
            if (p == shown || job.StopRequested() || now - shownAt < kProgressShownEvery)
                return;
            shown = p;
            shownAt = now;
            m_progress->setValue(std::max(p, 0));
            m_status->setText(p < 0 ? QStringLiteral("Reading the book...") : QStringLiteral("Parsing text: %1 %").arg(p));
        });
    keepFolder();
    m_job = nullptr;
    SetBusy(false);
    m_progress->setValue(0);
    if (read && (parsed > 0 || clearFirst))
        m_bUnsaved = m_Corpus.GetSentenceCount() > 0;
    if (m_closeAfterParse) {
        // Asked to close while the book was read: the parse was stopped, and
        // the dialog closes now, as "Close" does.
        m_closeAfterParse = false;
        OnClose();
        return;
    }
    if (job.StopRequested() && parsed == 0) {
        m_status->setText(QStringLiteral("Stopped: nothing of the book was added"));
        return;
    }
    if (!read || parsed == 0) {
        const QString said = !read ? QStringLiteral("The book %1 could not be read, or it has no text. Nothing was added.")
                                         .arg(bookName)
                                   : QStringLiteral("No sentences were found in the book %1. Nothing was added.")
                                         .arg(bookName);
        m_status->setText(said);
        tw::ui::messageBox(this, said, QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
        return;
    }
    m_status->setText(QStringLiteral("Finished with %1 sentences and %2 indexed words")
                          .arg(m_Corpus.GetSentenceCount())
                          .arg(m_Corpus.GetIndexCount()));
    FillGuessedNames(path, !clearFirst && m_Corpus.GetSentenceCount() > parsed);
}

CCreateCorpus::Fields CCreateCorpus::CurrentFields() const
{
    return {m_author->text(), m_title->text(), m_prompt->text(), m_unknown->text()};
}

void CCreateCorpus::FillGuessedNames(const QString& bookPath, bool appended)
{
    BookNames names = GuessAuthorAndTitle(bookPath, m_title->text());
    // The text of an EPUB book converted here: the names the book gives itself.
    const QFileInfo converted(m_convertedText);
    if (!m_convertedText.isEmpty() && converted.exists()
        && converted.canonicalFilePath() == QFileInfo(bookPath).canonicalFilePath()) {
        if (!m_convertedNames.author.isEmpty())
            names.author = m_convertedNames.author;
        if (!m_convertedNames.title.isEmpty())
            names.title = m_convertedNames.title;
    }
    bool kept = false;
    const struct {
        tw::CTitleEdit* field;
        QString guess;
        QString* last;
    } fields[] = {{m_author, names.author, &m_guessed.author}, {m_title, names.title, &m_guessed.title}};
    for (const auto& f : fields) {
        const QString typed = f.field->text();
        // A book appended keeps the names of the assistant it joins.
        const bool mine = typed.isEmpty() || (!appended && typed == *f.last);
        if (!mine) {
            kept = kept || (typed != *f.last && typed != f.guess);   // the writer's own
            continue;
        }
        showGiven(f.field, f.guess);
        *f.last = f.guess;
    }
    QString fileName = RemoveFileExtension(GetFileNameFromPath(bookPath));
    fileName.replace(QLatin1Char(','), QLatin1Char(' '));
    m_fileNameAuthor = m_author->text() == fileName ? fileName : QString();
    if (kept) {
        m_status->setText(m_status->text() + QStringLiteral(" - the names typed were kept"));
        m_status->setCursorPosition(0);   // the line shown from its start
    }
}

void CCreateCorpus::OnSave()
{
    if (m_bParsing)
        return;
    if (m_author->text().isEmpty()) {
        tw::ui::messageBox(this, QStringLiteral("Enter Name - this will show on the interface."), QString(),
                           tw::ui::MB_OK);
        return;
    }
    m_Corpus.m_strName = m_author->text();
    m_Corpus.m_strDescription = m_title->text();
    m_Corpus.m_strSuggestionPrompt = m_prompt->text();
    m_Corpus.m_strUnknownWord = m_unknown->text();
    // The user's Assistants folder, made when missing: the list of assistants reads it.
    CUserDiffData data(AssistantsProduct(), AssistantsFolderName());
    const QString path = tw::ui::getSaveFileName(this, QStringLiteral("Save Thesaurus"), data.CreateUserFolder() + QStringLiteral("/"),
                                                 QStringLiteral("Book Assistant File (*.ast)"), QStringLiteral("ast"),
                                                 tw::ui::Suffix::Always);
    if (path.isEmpty())
        return;
    // An author that is only the book's file name ("pg1342") is no name for
    // the assistant: it takes the name it is saved under.
    const QString savedName = RemoveFileExtension(SplitFolderAndName(path).name);
    const bool renamed = !m_fileNameAuthor.isEmpty() && m_author->text() == m_fileNameAuthor && !savedName.isEmpty();
    if (renamed)
        m_Corpus.m_strName = savedName;
    WaitCursor wait;
    QString error;
    // Written on a worker, as the manager and the picker read.
    const int saved = assistants::runFileWork(this, QStringLiteral("Saving %1...").arg(SplitFolderAndName(path).name),
                                              [&](CorpusProgress* p) { return m_Corpus.SaveFile(path, &error, p); });
    if (saved == -1)
        return;   // stopped before anything was written
    if (saved != 1) {
        // Nothing is recorded: the opener must not offer to reload a file that was not written.
        tw::ui::messageBox(this, QStringLiteral("File could not be saved: ") + error, QString(), tw::ui::MB_OK);
        return;
    }
    m_strSavedFileName = SplitFolderAndName(path).name;
    m_bUnsaved = false;
    if (renamed) {
        showGiven(m_author, savedName);
        m_guessed.author = savedName;
        m_fileNameAuthor.clear();
    }
    m_stored = CurrentFields();
    m_status->setText(QStringLiteral("*********** Saved %1 *************").arg(m_author->text()));
}

bool CCreateCorpus::HasUnsavedAssistant() const
{
    return (m_bUnsaved && m_Corpus.GetSentenceCount() > 0) || CurrentFields() != m_stored;
}

void CCreateCorpus::OnClose()
{
    if (m_bParsing) {
        // Never inside the parse: it is stopped, and the close follows its end.
        m_closeAfterParse = true;
        if (m_job)
            m_job->stopRequested = true;
        return;
    }
    // A book takes minutes to parse: the assistant built from it goes only
    // when the writer says so.
    const QString what = m_bUnsaved && m_Corpus.GetSentenceCount() > 0
        ? QStringLiteral("The assistant built from the book is not saved.")
        : QStringLiteral("The assistant's names typed here are not saved.");
    const tw::ui::TypedTextQuestion question{what + QStringLiteral("\r\n\r\nSave it before closing the window?"),
                                             QStringLiteral("Save"), QStringLiteral("Close without saving")};
    if (!tw::ui::mayDropTypedText(this, HasUnsavedAssistant(), question, [this] {
            OnSave();
            return !HasUnsavedAssistant();
        }))
        return;
    WaitCursor wait;
    m_Corpus.Clear();
    m_bUnsaved = false;
    m_stored = CurrentFields();
    QDialog::reject();
}

void CCreateCorpus::reject()
{
    // Escape and the close box end the dialog as "Close" does (after stopping a parse).
    OnClose();
}
