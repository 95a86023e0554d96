#pragma once
// "Reading Level Threshold": the reading level of the sentence at the caret and
// the two levels at which the manuscript marks a sentence hard (yellow) or very
// hard (red). The opener fills the members, gives the store OK runs
// (SetStore) and reads the thresholds back on OK. Cancel, Escape and the close
// box ask before thresholds typed in it go.
#include "controls/TitleControls.h"
#include "platform/DialogFields.h"
#include "platform/SettingsDialog.h"

class QLabel;
class QLineEdit;
namespace tw { class CHelpStatic; }

class CReadingLevelDlg : public tw::SettingsDialog {
    Q_OBJECT
public:
    explicit CReadingLevelDlg(QWidget* parent = nullptr);

    QString m_SentenceText;
    int m_SentenceLevel = 0;
    int m_HardThreshold = 14;
    int m_VeryHardThreshold = 20;

    void OnDefaultYouth();   // 10 and 16 into the edits
    void OnDefaultAdult();   // 14 and 20 into the edits
    // Takes the edits into the thresholds; false (with a message, the dialog
    // staying open) when one is not a whole number.
    bool DoDataExchange();
    void reject() override;

    QLineEdit* hardEdit() const { return m_hard; }
    QLineEdit* veryHardEdit() const { return m_veryHard; }
    QLabel* levelLabel() const { return m_level; }

protected:
    void showEvent(QShowEvent* event) override;
    bool TakeFields() override { return DoDataExchange(); }

private:
    QLabel* m_level;
    tw::CHelpStatic* m_sentence;
    // A threshold of the program's (the adult or the youth one) gives way
    // whole to the writer's first text.
    tw::CTitleEdit* m_hard;
    tw::CTitleEdit* m_veryHard;
    tw::DialogFields m_Shown;   // the thresholds as shown
};
