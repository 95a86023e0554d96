#pragma once
// "Global Settings": the interface enlargement in percent. Its OK runs the
// store the opener gives it (SetStore).
#include <functional>

#include "controls/TitleControls.h"
#include "platform/SettingsDialog.h"

class QLineEdit;

class CGlobalDg : public tw::SettingsDialog {
    Q_OBJECT
public:
    explicit CGlobalDg(QWidget* parent = nullptr);
    void SetPercent(int percent);
    int Percent() const { return m_nPercent; }
    QLineEdit* Edit() const { return m_edit; }
    // Takes the field into Percent(); false (with a message) when it is not a whole number.
    bool DoDataExchange();
    // Cancel, Escape and the close box ask first when the percent was changed.
    void reject() override;

    // Runs the dialog modally, or through the test hook when one is set.
    static bool Run(CGlobalDg& dlg);
    static void SetRunHook(std::function<bool(CGlobalDg&)> hook);

protected:
    bool TakeFields() override { return DoDataExchange(); }

private:
    int m_nPercent = 100;
    // The program's 100 gives way whole to the writer's first text.
    tw::CTitleEdit* m_edit;
};
