#pragma once
// "Smart Tags": edits the smart tags of one manuscript text or AI chat, the
// list its top bar's tag row shows. The project's documents and user tags
// are offered as tags; a tag gets a name, a colour, an action (open the
// linked document, enter text, open a web page or a file, open a partial
// dictionary), a trigger (single or double click) and a parameter, and a
// plain tag can be made a user tag of the project. Every edit goes straight
// into the row's list, the project's user tags and the palette file; "Close"
// ends with IDOK, Esc with IDCANCEL, neither undoes anything.
#include <functional>

#include <QDialog>

#include "controls/TitleControls.h"
#include "items/TraitsItemList.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace tw { class CHeadStatic; class CTitleEdit; class CTraitsMultiWnd; class CTraitsRLWnd; class CTraitsWnd; }

class CKeywordsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CKeywordsDlg(QWidget* parent = nullptr);
    ~CKeywordsDlg() override;

    // The top bar's tag row; required before the dialog runs. Its list is the
    // document's tag list, which the dialog edits in place.
    void SetTagRow(tw::CTraitsRLWnd* row);
    tw::CTraitsRLWnd* TagRow() const { return m_TagRow; }

    TraitsItem m_WorkingTag;      // the tag being edited
    int m_SelectedIndex = -1;     // its index in the document's list; -1 none
    int m_Quiet = 0;              // set while the dialog writes its own edits
    QString m_WebSearchTemplate;
    int m_Action = 0;             // 0..4
    int m_Trigger = 0;            // 0 single click, 1 double click
    QString m_Parameter;

    // Palette, clouds and the project's tags (called by DoModal; tests call it
    // before showing the dialog).
    void OnInitDialog();
    // Runs modally after OnInitDialog, or through the test hook: tw::ui::IDOK or IDCANCEL.
    int DoModal();
    static void SetRunHook(std::function<int(CKeywordsDlg&)> hook);

    void ShowSelectedTag();
    void CommitTagControls();
    void UpdateActionControls();

    // Commands (the buttons and radios call these).
    void OnActionClicked(int action);
    void OnTriggerClicked(int trigger);
    void OnBrowse();
    void OnNewDictionary();
    void OnRemoveAll();
    void OnAddToUserTags();
    void accept() override;
    void reject() override;

    // The document's tag list (the tag row's), or null before a row is set.
    TraitsItemList* DocumentTags() const;

    tw::CTraitsMultiWnd* ProjectTagsCloud() const { return m_ProjectTags; }
    tw::CTraitsWnd* DocumentTagsCloud() const { return m_DocumentTags; }
    tw::CTraitsWnd* ColorCloud() const { return m_ColorCloud; }
    QLineEdit* NameEdit() const;
    QLineEdit* ParameterEdit() const { return m_ParameterEdit; }
    QRadioButton* ActionRadio(int action) const { return m_ActionRadios[action]; }
    QRadioButton* TriggerRadio(int trigger) const { return m_TriggerRadios[trigger]; }
    QPushButton* AddToUserTagsButton() const { return m_AddToUserTags; }
    QPushButton* BrowseButton() const { return m_Browse; }
    QPushButton* NewButton() const { return m_New; }
    QLabel* TipLabel() const { return m_Tip; }

private:
    // Action, trigger and parameter from the controls (the data exchange's reading).
    void ReadControls();
    // Action, trigger and parameter into the controls, quietly.
    void RefreshControls();
    void OnNameChanged(const QString& text);
    void OnParameterChanged(const QString& text);
    void OnDocumentTagsNotify(int code, int id);
    void OnColorNotify(int code, int id);
    void OnProjectTagsNotify(int code, int id);
    void SelectInDocument(int index);
    // Writes the working tag into the document's list at the selected index.
    // A tag never takes a blank name nor the name of another tag of the
    // document: it keeps the name it has there, and the notice under the name
    // says why. False when its name was kept so.
    bool WriteWorkingTag();
    // Whether the name edit holds a name the document's tags could not take
    // (see WriteWorkingTag): true when it may go (none, or the writer lets it
    // go); false keeps editing.
    bool MayDropRefusedName();
    // Shows, or hides with an empty text, why a typed name was not taken.
    void ShowNameNotice(const QString& text);
    void FillProjectTags();
    void Repaint();
    // Shows m_Parameter in its field.
    void ShowParameter();

    tw::CTraitsRLWnd* m_TagRow = nullptr;
    TraitsItemList m_Colors;
    tw::CHeadStatic* m_ProjectHeader;
    tw::CTraitsMultiWnd* m_ProjectTags;
    // A tag still named as its add box named it shows the name as given text.
    tw::CTitleEdit* m_NameEdit;
    QPushButton* m_AddToUserTags;
    QLabel* m_NameNotice;
    QPushButton* m_DeleteUserTag;
    tw::CTraitsWnd* m_ColorCloud;
    tw::CHeadStatic* m_ActionHeader;
    tw::CHeadStatic* m_TriggerHeader;
    QRadioButton* m_ActionRadios[5];
    QRadioButton* m_TriggerRadios[2];
    // The parameter an action puts in shows as given text (IsGivenTagParameter).
    tw::CTitleEdit* m_ParameterEdit;
    QPushButton* m_New;
    QPushButton* m_Browse;
    QLabel* m_Tip;
    tw::CTraitsWnd* m_DocumentTags;
    QPushButton* m_RemoveAll;
    QPushButton* m_Close;
    QPushButton* m_Cancel;
};

// The top bar's entry: runs "Smart Tags" on the row's list. tw::ui::IDOK when
// closed with "Close" (the caller then reports the new tags), IDCANCEL on Esc.
int EditSmartTags(QWidget* parent, tw::CTraitsRLWnd* row);
