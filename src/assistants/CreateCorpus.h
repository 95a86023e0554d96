#pragma once
// "Style Assistant": builds a style assistant from a plain-text e-book (or
// several, appended), lets the user name it and saves it as an ".ast" file in
// the user's "Assistants" folder. A row above converts an EPUB book to text.
//
// The opener sets the corpus's lexicon before running the dialog and reads
// m_strSavedFileName afterwards (the file name of the last successful save).
// Close, Escape and the close box ask before an assistant built and not saved
// since (or whose names were changed since) goes: save, close without saving,
// or keep editing.
#include <QDialog>

#include "assistants/Corpus.h"
#include "core/JobProgress.h"

class QLineEdit;
class QProgressBar;
class QPushButton;
class EpubRow;
namespace tw { class CHelpStatic; }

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
    // A book was parsed (or a name typed) since the assistant was last saved.
    bool HasUnsavedAssistant() const;

    QLineEdit* authorEdit() const { return m_author; }
    QLineEdit* titleEdit() const { return m_title; }
    QLineEdit* promptEdit() const { return m_prompt; }
    QLineEdit* unknownEdit() const { return m_unknown; }
    QLineEdit* statusLine() const { return m_status; }
    QPushButton* loadButton() const { return m_load; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* closeButton() const { return m_close; }
    EpubRow& epubRow() { return *m_epub; }

private:
    void SetBusy(bool busy);

    QLineEdit* m_author;
    QLineEdit* m_title;
    QLineEdit* m_status;
    QProgressBar* m_progress;
    QPushButton* m_load;
    QPushButton* m_save;
    QPushButton* m_close;
    QLineEdit* m_unknown;
    QLineEdit* m_prompt;
    tw::CHelpStatic* m_help;
    QLineEdit* m_epubPath;
    EpubRow* m_epub;
    bool m_bParsing = false;
    JobProgress* m_job = nullptr;   // the parse under way
    bool m_closeAfterParse = false;   // a close asked for during the parse
    bool m_bUnsaved = false;
};
