#pragma once
// "AI Assistant Editor": edits the global prompt templates in place, one at a
// time, as tag cells ("User:", "Assistant:", "System:", "Comment:",
// "Description:", "Group:") followed by their text. Every store, addition and
// deletion changes the list at once; the caller saves the list to its file
// when the dialog ends with "Close" (Accepted). Enter and Esc stay with the
// focused control and never end the dialog.
#include <vector>

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace tw {

struct AiGlobalTemplate;
class TextRendererWnd;

class CAiGlobalTemplateDlg : public QDialog {
    Q_OBJECT
public:
    CAiGlobalTemplateDlg(std::vector<AiGlobalTemplate>* list, int startIndex, QWidget* parent = nullptr);

    // Sets the editor up and shows the start template; runs once, at the
    // latest when the dialog is first shown.
    void OnInitDialog();
    // Modal run through the AI dialog hook.
    int RunModal();

    void FillTemplateChoice();
    void LoadTemplate(int index);
    bool StoreTemplate(int index);
    void OnSaveTemplate();
    void OnAddNew();
    void OnChooseTemplate(int index);
    void OnDelete();
    void OnClose();
    void OnAutoExpand();

    // Controls to members (save) or members to controls.
    void UpdateData(bool save);

    std::vector<AiGlobalTemplate>* m_pTemplates;
    int m_nStartIndex;
    int m_nCurrentIndex = -1;
    QString m_strName;
    bool m_bAutoExpandTags = false;
    TextRendererWnd* m_Editor = nullptr;
    QComboBox* m_TemplateChoice = nullptr;
    QLineEdit* m_NameEdit = nullptr;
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
    bool m_bInitialised = false;
};

} // namespace tw
