#pragma once
// The "Keywords" dialog: walks the item dictionary behind a cloud as a word
// graph, adds and deletes entries, takes dropped pictures and delivers a word
// (or picture) with a colour to the cloud, appending it (add mode) or
// replacing the double-clicked item (replace mode). The dictionary is edited
// in place; the caller saves or reloads it from the two flags afterwards.
#include <QDialog>

#include "itemviews/TraitsCloud.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tw {

class CDrawWordwnd;
class CFroceDirectedGraph;
class CTitleEdit;
class CTraitsWnd;

class CTraitsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CTraitsDlg(QWidget* parent = nullptr);
    ~CTraitsDlg() override;

    // Set by the caller before the dialog runs.
    TraitsItemList* m_pList = nullptr;
    std::function<void()> m_repaintOwner;
    QString m_strReplace;
    COLORREF m_crReplaced = 0xB2A9DC;
    int m_nPictureIndex = -1;
    int m_nWordMode = 0;
    // State read back afterwards.
    int m_bReplaceMode = 0;
    COLORREF m_crCurrent = 0xB2A9DC;
    QString m_strShownWord;
    QString m_strCurrentWord;
    int m_bDictionaryChanged = 0;
    int m_bDiscardChanges = 0;
    int m_bSaved = 0;   // YES at the close prompt wrote the dictionary

    // Takes the caller's request and gives back what the cloud reads.
    void SetRequest(const TraitsEditRequest& request);
    TraitsEditResult Result() const;

    // Builds the graph, the palette and the initial state (done when shown).
    void InitDialog();
    void ShowWord(const QString& word);
    void SetCurrentWord(const QString& word);
    void AddDroppedPicture(const QString& path);
    // Saves the palette, then asks about dictionary changes: YES writes the
    // dictionary, NO marks them to be dropped, Cancel keeps editing. false
    // when the dialog must stay open (Cancel, or a save that failed).
    bool PromptSaveChanges();

    // Commands.
    void OnFind();
    void OnAddEntry();
    void OnDeleteEntry();
    void OnPlusAdd();
    void OnAdd();
    void OnGraphClicked();
    void OnPaletteClicked(int index);

    QLineEdit* wordField() const;
    QPushButton* addEntryButton() const { return m_addEntry; }
    QPushButton* deleteEntryButton() const { return m_deleteEntry; }
    QPushButton* addButton() const { return m_add; }
    CFroceDirectedGraph* graph() const { return m_graph; }
    CDrawWordwnd* wordPair() const { return m_words; }
    CTraitsWnd* palette() const { return m_palette; }

    // Cancel, Escape and the close box: a word typed in the word field and
    // not yet added is asked about first ("Add" or "Replace" keeps it), then
    // the dictionary's own question follows.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void ReadControls();
    void DeliverCurrentWord();
    void UpdateWordPair();
    void LoadPalette();
    QString StartEntry() const;
    // Puts a word the dialog chose (the shown head word, the replaced item's
    // text) in the word field as its given text: the writer's first text
    // replaces it whole.
    void SetFieldText(const QString& text);
    // The word field holds a word the writer typed that no command took yet.
    bool WordNotAdded() const;

    bool m_initialised = false;
    CFroceDirectedGraph* m_graph;
    CDrawWordwnd* m_words;
    CTraitsWnd* m_palette;
    CTitleEdit* m_edit;
    QString m_fieldText;   // what the dialog last put in the word field
    QPushButton* m_find;
    QPushButton* m_addEntry;
    QPushButton* m_deleteEntry;
    QRadioButton* m_single;
    QRadioButton* m_parentWord;
    QPushButton* m_plusAdd;
    QPushButton* m_add;
    QPushButton* m_close;
};

} // namespace tw
