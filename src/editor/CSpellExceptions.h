#pragma once
// "Spelling Exceptions": the project's exception words as one comma-separated
// text the user edits, and "Add" for the word given. The opener fills m_Word
// and m_Exceptions and reads m_Exceptions back after OK; Cancel keeps nothing,
// and asks first when the list was changed (Escape and the close box too). A
// word typed over the one given and not added is asked about on every way
// out, OK included: "Keep the changes" adds it.
#include <QDialog>
#include <QString>
#include "controls/TitleControls.h"

class QLineEdit;
class QPlainTextEdit;

class CSpellExceptions : public QDialog {
    Q_OBJECT
public:
    explicit CSpellExceptions(QWidget* parent = nullptr);

    QString m_Word;
    QString m_Exceptions;

    // Merges the word into the list (ignoring case), sorts it and writes it back;
    // a word the list cannot hold is named and nothing changes (OK alike).
    void OnAdd();
    // Line breaks become ", "; then closes with OK.
    void accept() override;
    void reject() override;

    // The text "Add" makes of a list text and a word.
    static QString AddWord(const QString& exceptions, const QString& word);
    // The text OK stores.
    static QString TidyOnOk(QString exceptions);

    QLineEdit* wordEdit() const { return m_wordEdit; }
    QPlainTextEdit* listEdit() const { return m_listEdit; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ReadFields();
    void WriteFields();
    // The word box holds a word typed over the one given that the list lacks.
    bool WordNotAdded() const;
    // Adds that word as "Add" does: false when it cannot be stored (said why).
    bool AddTypedWord();
    // The word the dialog was opened for (the one at the caret) shows as
    // given text: the writer's first text replaces it whole.
    tw::CTitleEdit* m_wordEdit;
    QPlainTextEdit* m_listEdit;
    bool m_written = false;
    QString m_opened;       // the list as the dialog showed it first
    QString m_openedWord;   // the word as the dialog showed it first
};
