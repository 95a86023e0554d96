#pragma once
// "Project Title": the book's title, its author, working titles and notes,
// and the project's default style assistant and thesaurus with the switch
// "Always Open Project with the Default Assistant and Thesaurus". The caller
// fills the fields before it runs and reads them after OK.
#include <functional>

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
namespace tw { class CTitleEdit; }

class CProjectTitle : public QDialog {
    Q_OBJECT
public:
    explicit CProjectTitle(QWidget* parent = nullptr);

    QString m_Title;
    QString m_Author;
    QString m_Notes;
    int m_UseDefaults = 0;
    QString m_Assistant;   // file name with ".ast"
    QString m_Thesaurus;   // file name with ".dic"; "" the main thesaurus
    QStringList m_AssistantFiles;
    QStringList m_ThesaurusFiles;

    // Puts the fields into the controls and fills both lists (before it runs).
    void OnInitDialog();
    void FillAssistantList();
    void FillThesaurusList();
    void OnAssistantChanged();
    void OnThesaurusChanged();
    // Takes the edits and the check box into the fields and ends with OK.
    void accept() override;
    // Close box, Escape and Cancel: with a title, author or notes typed since
    // it opened, asks first (keep them, drop them, or go on editing).
    void reject() override;
    bool HasTypedText() const;
    // What the writer changed of the typed fields, named as a question says it
    // ("the author", "the title and the notes"); empty when nothing.
    QString ChangedFields() const;

    tw::CTitleEdit* TitleEdit() const { return m_title; }
    tw::CTitleEdit* AuthorEdit() const { return m_author; }
    QPlainTextEdit* NotesEdit() const { return m_notes; }
    QComboBox* AssistantList() const { return m_assistants; }
    QComboBox* ThesaurusList() const { return m_thesauri; }
    QCheckBox* UseDefaultsBox() const { return m_useDefaults; }

    // Runs modally (after OnInitDialog), or through the test hook; tw::ui::IDOK or IDCANCEL.
    int DoModal();
    static void SetRunHook(std::function<int(CProjectTitle&)> hook);

private:
    tw::CTitleEdit* m_title;
    tw::CTitleEdit* m_author;
    QPlainTextEdit* m_notes;
    QComboBox* m_assistants;
    QComboBox* m_thesauri;
    QCheckBox* m_useDefaults;
};
