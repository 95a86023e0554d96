#pragma once
// "Style Assistant": builds a style assistant from a plain-text e-book (or
// several, appended), lets the user name it and saves it as an ".ast" file in
// the user's "Assistants" folder. A row above converts an EPUB book to text.
//
// The opener sets the corpus's lexicon before running the dialog and reads
// m_strSavedFileName afterwards (the file name of the last successful save).
// Close, Escape and the close box ask before an assistant built and not saved
// since, or fields that differ from what was last saved, go: save, close
// without saving, or keep editing (the default). "Load TXT book" fills in the
// author and title guessed from the book's file name (or, for a text converted
// here from an EPUB book, the book's own) only where the writer typed none; an author that is only the book's file name gives way, on Save,
// to the name the assistant is saved under.
#include <QDialog>

#include "assistants/AssistantNames.h"
#include "assistants/Corpus.h"
#include "core/JobProgress.h"

class QLineEdit;
class QProgressBar;
class QPushButton;
class EpubRow;
namespace tw { class CHelpStatic; class CTitleEdit; }

class CCreateCorpus : public QDialog {
    Q_OBJECT
public:
    explicit CCreateCorpus(QWidget* parent = nullptr);
    ~CCreateCorpus() override;

    CCorpus m_Corpus;
    QString m_strSavedFileName;

    void OnLoadBook();
    void OnSave();
    void OnClose();
    void reject() override;
    // A book was parsed since the assistant was last saved, or a field differs
    // from what was last saved (from what the window opened with, before a save).
    bool HasUnsavedAssistant() const;

    QLineEdit* authorEdit() const;
    QLineEdit* titleEdit() const;
    QLineEdit* promptEdit() const;
    QLineEdit* unknownEdit() const;
    QLineEdit* statusLine() const { return m_status; }
    QPushButton* loadButton() const { return m_load; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* closeButton() const { return m_close; }
    EpubRow& epubRow() { return *m_epub; }

private:
    struct Fields {
        QString author, title, prompt, unknown;
        friend bool operator==(const Fields&, const Fields&) = default;
    };
    void SetBusy(bool busy);
    Fields CurrentFields() const;
    // After a book was read: the names guessed from its file name go into the
    // fields the writer did not type (empty, or still holding the last guess).
    void FillGuessedNames(const QString& bookPath, bool appended);

    tw::CTitleEdit* m_author;
    tw::CTitleEdit* m_title;
    QLineEdit* m_status;
    QProgressBar* m_progress;
    QPushButton* m_load;
    QPushButton* m_save;
    QPushButton* m_close;
    tw::CTitleEdit* m_unknown;
    tw::CTitleEdit* m_prompt;
    tw::CHelpStatic* m_help;
    QLineEdit* m_epubPath;
    EpubRow* m_epub;
    bool m_bParsing = false;
    JobProgress* m_job = nullptr;   // the parse under way
    bool m_closeAfterParse = false;   // a close asked for during the parse
    bool m_bUnsaved = false;   // a book was parsed since the last save
    Fields m_stored;           // the fields as last saved (as first shown, before a save)
    BookNames m_guessed;       // the names the last load put in the fields
    // The text file last converted here from an EPUB book, and the names the
    // book gives itself: a load of that text offers them.
    QString m_convertedText;
    BookNames m_convertedNames;
    // The author put in by the last load when it is only the book's file name
    // (no "Title by Author" to split): Save names such an assistant after the
    // file it is saved under.
    QString m_fileNameAuthor;
};
