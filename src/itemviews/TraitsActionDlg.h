#pragma once
// The "User Dictionary" dialog: opens a dictionary of the Dictionaries data
// folders on the word selected in the manuscript, lets the user walk it as a
// word graph, add and delete entries, and returns the word to put in place
// of the selection. It owns its dictionary and saves it (into the user's
// folder) when the user says YES at the close prompt.
#include <QDialog>

#include "controls/DrawHelpers.h"
#include "language/Dictionary.h"

class QLineEdit;
class QPushButton;

namespace tw {

class CDrawWordwnd;
class CFroceDirectedGraph;
class CHeadStatic;
class CTitleEdit;

class CTraitsActionDlg : public QDialog {
    Q_OBJECT
public:
    explicit CTraitsActionDlg(QWidget* parent = nullptr);
    ~CTraitsActionDlg() override;

    CDictionary m_Dictionary;
    QString m_strDictionaryFile;
    QString m_strSelectedWord;
    COLORREF m_crWord = 0xB2A9DC;
    COLORREF m_crCurrent = 0xB2A9DC;
    QString m_strShownWord;
    int m_bDictionaryChanged = 0;
    QString m_strResult;

    // Opens a dictionary by its file name: a single name ending in ".dcc" or
    // ".dic" (any letter case), looked up in the user's Dictionaries folder,
    // then the shipped one. Anything else (a path, "..", another extension)
    // is refused without touching a file. false when refused or unreadable;
    // what is wrong with a damaged file is then in *damage, for the caller's
    // message.
    bool LoadDictionary(const QString& fileName, QString* damage = nullptr);
    // Writes the dictionary to the user's Dictionaries folder under its name.
    bool SaveDictionary();

    void InitDialog();
    void ShowWord(const QString& word);
    void SetCurrentWord(const QString& word);

    void OnFind();
    void OnGoToRoot();
    void OnAddEntry();
    void OnDeleteEntry();
    void OnReplaceInText();
    void OnGraphClicked();

    QLineEdit* wordField() const;
    QPushButton* addEntryButton() const { return m_addEntry; }
    QPushButton* deleteEntryButton() const { return m_deleteEntry; }
    CFroceDirectedGraph* graph() const { return m_graph; }

    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // Asks about unsaved changes (YES saves, NO drops, Cancel keeps editing):
    // false when the dialog must stay open (Cancel, or a save that failed).
    bool PromptSaveChanges();
    // The word field holds a word the writer typed and has not added (nor
    // found): what the dialog put there itself does not count.
    bool EntryNotAdded() const;
    void SetFieldText(const QString& text);
    void UpdateWordPair();
    QString StartEntry() const { return m_Dictionary.description; }

    bool m_initialised = false;
    QString m_fieldText;   // what the dialog itself last put in the word field
    CFroceDirectedGraph* m_graph;
    CDrawWordwnd* m_words;
    CHeadStatic* m_header;
    // The word field. The word the dialog puts there (the shown head word,
    // the selected word) is its given text: the writer's first text replaces
    // it whole (SetFieldText).
    CTitleEdit* m_edit;
    QPushButton* m_find;
    QPushButton* m_root;
    QPushButton* m_addEntry;
    QPushButton* m_deleteEntry;
    QPushButton* m_replace;
    QPushButton* m_close;
};

} // namespace tw
