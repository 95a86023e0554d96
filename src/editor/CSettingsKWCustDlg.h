#pragma once
// The "Customize" dialog of the keyword highlighting settings: a category's
// label and description. The caller reads both back after OK.
#include <functional>

#include <QDialog>

namespace tw {
class CTitleEdit;
}

class CSettingsKWCustDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSettingsKWCustDlg(QWidget* parent = nullptr);

    QString m_strLabel;
    QString m_strDescription;
    // The label or description is the program's own (a new list's): shown as
    // given text, which the writer's first text replaces whole.
    bool m_bGivenLabel = false;
    bool m_bGivenDescription = false;

    // Shows the two strings, runs modally and on OK takes the edits back.
    // Tests answer through the hook (true for OK, the strings changed in place).
    using Hook = std::function<bool(QWidget* parent, QString& label, QString& description)>;
    static void SetHook(Hook hook);
    bool Run();

    void accept() override;
    // Asks before a changed label or description goes.
    void reject() override;

private:
    tw::CTitleEdit* m_label;
    tw::CTitleEdit* m_description;
};
