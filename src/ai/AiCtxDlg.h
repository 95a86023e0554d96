#pragma once
// "Context and Interference": the context length a chat's requests are cut
// to, whether and with which values temperature and top_p are sent, and the
// clone of an Ollama model with a larger context. Edits values; the caller
// gives the store its OK runs (SetStore), and reads the values after OK.
#include "ai/AiDialogHook.h"
#include "platform/SettingsDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace tw {

class CTitleEdit;

class CAiCtxDlg : public SettingsDialog {
    Q_OBJECT
public:
    explicit CAiCtxDlg(QWidget* parent = nullptr);

    void OnInitDialog();
    int RunModal();   // through the AI dialog hook

    QString m_Caption;
    int m_bOverrideTemperature = 0;
    int m_bOverrideTopP = 0;
    int m_ContextLength = 0;
    QString m_CurrentOllamaModel;
    QString m_ClonedModel;
    double m_Temperature = 1.0;
    double m_TopP = 1.0;
    int m_CloneContextLength = 4096;

    void OnPreset(int tokens);
    void OnDefault();
    void OnGoogleDefaults();
    void OnClone();
    void OnOK();
    void UpdateCloneLabel();
    void EnableParameterControls();
    // False (with the class library's message) when the context length is not a number.
    bool ReadFields();
    void ShowFields();

    QSlider* TemperatureSlider() const { return m_TempSlider; }
    QSlider* TopPSlider() const { return m_TopPSlider; }
    QString CloneLabel() const;

    // Cancel, Escape and the close box ask first when a field was changed.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool TakeFields() override { return ReadFields(); }

private:
    QCheckBox* m_OverrideTemp = nullptr;
    QCheckBox* m_OverrideTopP = nullptr;
    // A value the program offers (a default, a preset) gives way whole to the
    // writer's first text.
    CTitleEdit* m_Context = nullptr;
    QLineEdit* m_CloneContext = nullptr;
    CTitleEdit* m_TempEdit = nullptr;
    CTitleEdit* m_TopPEdit = nullptr;
    QSlider* m_TempSlider = nullptr;
    QSlider* m_TopPSlider = nullptr;
    QLabel* m_CloneName = nullptr;
    bool m_bInitialised = false;
    bool m_bShowing = false;
    DialogFields m_Shown;
};

} // namespace tw
