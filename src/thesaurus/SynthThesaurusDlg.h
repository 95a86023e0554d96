#pragma once
// "Synthetize Thematic Thesaurus": the modal dialog in which the writer loads
// e-books, builds a thematic thesaurus from their vocabulary or imports one
// from a CSV table, looks at the result in a word graph, cleans it and saves
// it. The work is done by ThesaurusSynthesis; this window reads its fields in
// and out, shows the progress and keeps the commands off while a job runs.
// Closing with a result not yet saved asks first.
#include <QDialog>
#include <QStringList>

#include "thesaurus/ThesaurusSynthesis.h"

class CFetchProgressDlg;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
namespace tw {
class CFroceDirectedGraph;
class CHeadStatic;
class CHelpStatic;
class CTitleEdit;
} // namespace tw

class CSynthThesaurusDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSynthThesaurusDlg(QWidget* parent = nullptr);
    ~CSynthThesaurusDlg() override;

    ThesaurusSynthesis m_Synth;

    // Commands (the buttons call them; tests may too).
    void OnLoadTxtBook();
    void OnInjectList();
    void OnStart();
    void OnStop();
    void OnDeepCleanUp();
    void OnImportCsv();
    // Saves the thesaurus built; false when it was not (said, or the chooser cancelled).
    bool OnSave();
    void OnOpenUnknownWords();
    void OnSearch();
    void OnDictionaryModeChange();
    // "Close", Escape and the close box. False when the user kept the dialog
    // open, or when a job runs: the job is then stopped, and the close is
    // taken up (asking as usual) once it has ended.
    bool OnCloseDialog();

    void SetRunningState(bool running);
    void ShowEntryGraph(const std::string& word);
    // Fields from the controls into the model (true) or back (false).
    void UpdateData(bool save);
    bool IsRunning() const { return m_Running; }
    // The names of the dictionary files saved while the dialog was open.
    QStringList SavedFiles() const { return m_SavedFiles; }

    tw::CHeadStatic* m_Heading;
    QPushButton* m_LoadBook;
    QPushButton* m_StartButton;
    QPushButton* m_StopButton;
    QComboBox* m_DepthCombo;
    QPushButton* m_InjectButton;
    tw::CHeadStatic* m_CsvHeading;
    QPushButton* m_ImportButton;
    QComboBox* m_ModeCombo;
    QComboBox* m_SortCombo;
    tw::CHelpStatic* m_Help;
    QProgressBar* m_Progress;
    QLineEdit* m_StatusEdit;
    // The thesaurus's first entry and description: what a job puts there is
    // the program's given text, which the writer's first text replaces whole.
    tw::CTitleEdit* m_FirstEntryEdit;
    tw::CTitleEdit* m_DescriptionEdit;
    QCheckBox* m_SaveUnknown;
    QPushButton* m_OpenButton;
    // A word the dialog puts in the search box (the first entry, a word
    // clicked in the graph) is its given text: the writer's first text
    // replaces it whole.
    tw::CTitleEdit* m_SearchEdit;
    QString m_SearchRead;   // the box's text as last read
    QString m_FirstEntryRead, m_DescriptionRead;
    QPushButton* m_SearchButton;
    tw::CFroceDirectedGraph* m_Graph;
    QPushButton* m_DeepCleanButton;
    QPushButton* m_SaveButton;
    QPushButton* m_CloseButton;

    void accept() override {}   // Enter runs Search (the default button)
    void reject() override { OnCloseDialog(); }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void LoadText(bool inject);
    // True when nothing unsaved would be lost, or the user agreed to lose it.
    bool MayDiscardResult(const QString& question);
    // True when no first entry or description typed since the last save
    // would be lost, or the writer saved them or let them go.
    bool MayDropTypedFields();
    void ShowStatus(const QString& text);
    void OnGraphClick(int node);
    // Called as a job ends: takes up a close asked for while it ran.
    void JobEnded();

    QStringList m_SavedFiles;
    bool m_Running = false;
    bool m_Closing = false;
    bool m_CloseAfterJob = false;
    bool m_FieldsTyped = false;   // the first entry or description typed since the last save
    // The progress window of the job that runs (a close stops its job through it).
    CFetchProgressDlg* m_JobWindow = nullptr;
};
