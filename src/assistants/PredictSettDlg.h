#pragma once
// "Vadore Predicting Words": how long a phrase the word prediction types and
// whether it picks among the frequent phrases at random. Its OK runs the
// store the opener gives it (SetStore).
#include "platform/SettingsDialog.h"

class QButtonGroup;
class QCheckBox;
class CPNGImageWnd;
namespace tw { class CHelpStatic; }

class CPredictSettDlg : public tw::SettingsDialog {
    Q_OBJECT
public:
    explicit CPredictSettDlg(QWidget* parent = nullptr);

    int m_PhraseLength = 1;   // 0 short, 1 medium, 2 long
    int m_Randomize = 1;      // 0 or 1

    // Fills the controls from the members (a length outside 0..2 shows "Short").
    void ShowValues();

    QButtonGroup* lengthGroup() const { return m_lengths; }
    QCheckBox* randomizeBox() const { return m_randomize; }
    tw::CHelpStatic* helpText() const { return m_help; }
    CPNGImageWnd* picture() const { return m_picture; }

protected:
    void showEvent(QShowEvent* event) override;
    bool TakeFields() override;

private:
    QButtonGroup* m_lengths;
    QCheckBox* m_randomize;
    tw::CHelpStatic* m_help;
    CPNGImageWnd* m_picture;
};
