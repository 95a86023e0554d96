#pragma once
// "Global Settings": the interface enlargement in percent.
#include <functional>

#include <QDialog>

class QLineEdit;

class CGlobalDg : public QDialog {
    Q_OBJECT
public:
    explicit CGlobalDg(QWidget* parent = nullptr);
    void SetPercent(int percent);
    int Percent() const { return m_nPercent; }
    QLineEdit* Edit() const { return m_edit; }
    // Takes the field into Percent(); false (with a message) when it is not a whole number.
    bool DoDataExchange();
    void accept() override;
    // Cancel, Escape and the close box ask first when the percent was changed.
    void reject() override;

    // Runs the dialog modally, or through the test hook when one is set.
    static bool Run(CGlobalDg& dlg);
    static void SetRunHook(std::function<bool(CGlobalDg&)> hook);

private:
    int m_nPercent = 100;
    QLineEdit* m_edit;
};
