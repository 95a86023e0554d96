#pragma once
// The prompt template editor: one template in a rich text editor with the
// chat's role tags, the template files of the "AISettings" data folder to
// choose from, saving over a template or as a new one, and two ways to close:
// "Set as Default" (m_CloseMode 0) and "Use now" (m_CloseMode 1).
#include <QDialog>
#include <QStringList>

#include "controls/TitleControls.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tw {

class TextRendererWnd;

class CTextEntryDlg : public QDialog {
    Q_OBJECT
public:
    explicit CTextEntryDlg(QWidget* parent = nullptr);

    // Loads m_TemplateText into the editor and fills the template list; runs
    // once, at the latest when the dialog is first shown.
    void OnInitDialog();
    // Modal run through the AI dialog hook; QDialog::Accepted after either close button.
    int RunModal();

    QString m_TemplateText;     // in and out: marked text ("[###User:]...")
    int m_CloseMode = 0;
    QStringList m_TemplatePaths;
    TextRendererWnd* m_TextWnd = nullptr;
    QComboBox* m_TemplateList = nullptr;
    // The new template's name: the name it opens with is the program's, which
    // the writer's first text replaces whole.
    CTitleEdit* m_NewNameEdit = nullptr;
    QString m_NewName;
    int m_bNewNameShown = 0;
    // The list entry whose template the editor holds: a choice that is
    // declined or cannot be read shows it again, so that "Overwrite" never
    // names a template the editor does not hold.
    int m_nShownTemplate = 0;

    void FillTemplateList();
    void OnSelectTemplate(int index);
    void OnOverwrite();
    void OnSaveAsNew();
    // True when the template was written.
    bool OnCreate();
    void OnSetAsDefault();
    void OnUseNow();
    // Cancel, Escape and the close box ask first when a new template's name
    // was typed and not created, and when the text was changed.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* m_CreateButton = nullptr;
    bool m_bInitialised = false;
};

} // namespace tw
