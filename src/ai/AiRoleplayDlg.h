#pragma once
// "Roleplay": the names of the user's and the model's side of a chat. "Set"
// takes the two names, "Reset" empties both and ends as "Set" does.
#include <QDialog>
#include <QString>

#include "ai/AiDialogHook.h"

namespace tw {

class CColorEdit;

class CAiRoleplayDlg : public QDialog {
    Q_OBJECT
public:
    CAiRoleplayDlg(const QString& assistantName, const QString& userName, QWidget* parent = nullptr);
    int RunModal();   // through the AI dialog hook

    void OnReset();
    void accept() override;
    // Cancel, Escape and the close box ask first when a name was changed.
    void reject() override;

    QString m_AssistantName;
    QString m_UserName;
    CColorEdit* m_AssistantEdit = nullptr;
    CColorEdit* m_UserEdit = nullptr;

private:
    DialogFields m_Shown;
};

} // namespace tw
