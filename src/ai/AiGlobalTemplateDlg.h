#pragma once
// "AI Assistant Editor": edits the global prompt templates in place, one at a
// time, as tag cells ("User:", "Assistant:", "System:", "Comment:",
// "Description:", "Group:") followed by their text. Every store, addition and
// deletion changes the list and writes it to its file at once (m_SaveList);
// a write that failed is tried again as the dialog closes, which it does not
// while the list is unwritten. "Close" and the close box ask first about a
// template with unstored edits (its text or its name). Enter and Esc stay with
// the focused control and never end the dialog.
#include <functional>
#include <string>
#include <vector>

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace tw {

struct AiGlobalTemplate;
class CTitleEdit;
class TextRendererWnd;

class CAiGlobalTemplateDlg : public QDialog {
    Q_OBJECT
public:
    CAiGlobalTemplateDlg(std::vector<AiGlobalTemplate>* list, int startIndex, QWidget* parent = nullptr);

    // Sets the editor up and shows the start template; runs once, at the
    // latest when the dialog is first shown.
    void OnInitDialog();
    // Modal run through the AI dialog hook. The program's list whose file
    // could not be read is read again first; while it still cannot be, the
    // writer is told and the dialog does not open (Rejected).
    int RunModal();

    void FillTemplateChoice();
    void LoadTemplate(int index);
    // Puts the fields into the list's template at index. A name, group or
    // description the code page cannot hold is refused with the reason (false,
    // nothing stored).
    bool StoreTemplate(int index);
    void OnSaveTemplate();
    void OnAddNew();
    void OnChooseTemplate(int index);
    void OnDelete();
    void OnClose();
    void OnAutoExpand();
    // The close box: as "Close".
    void reject() override;
    // Whether the template shown has edits not stored in the list.
    bool IsTemplateEdited();

    // Controls to members (save) or members to controls.
    void UpdateData(bool save);
    // Shows m_strName in the name field.
    void ShowName();

    std::vector<AiGlobalTemplate>* m_pTemplates;
    // Writes the list to its file; false with the reason. Unset: nothing is written.
    std::function<bool(QString* error)> m_SaveList;
    bool m_bListUnwritten = false;   // a change of the list is not on disk yet
    int m_nStartIndex;
    int m_nCurrentIndex = -1;
    QString m_strName;
    bool m_bAutoExpandTags = false;
    TextRendererWnd* m_Editor = nullptr;
    QComboBox* m_TemplateChoice = nullptr;
    // "New Template" and the name of a template the program ships show as the
    // program's text: the writer's first text replaces it whole.
    CTitleEdit* m_NameEdit = nullptr;
    std::vector<std::string> m_ShippedNames;
    QCheckBox* m_AutoExpand = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool HasTagCell();
    bool HasUnrealizedTags();
    // The questions "Close" asks of a modified template; false when the user
    // stays (cancelled, or a check refused the text).
    bool SaveChangesFirst();
    // "Save" at that question: the checks of the template, then the write.
    bool SaveTemplateNow();
    // Writes the list (m_SaveList); a failure is told and remembered.
    bool WriteList();
    // The questions and the write before the dialog may end.
    bool MayClose();
    bool m_bInitialised = false;
};

} // namespace tw
