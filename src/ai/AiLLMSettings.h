#pragma once
// "LLM Settings": the server kind, the endpoint, model and key of each kind,
// the server's model list with a filter, a connection test and the set-up
// guide. Serves one chat and the global AI assistant; the caller reads the
// result fields after "Set". Model lists and probes run synchronously (at most
// a few seconds each).
#include <functional>

#include <QStringList>

#include "ai/AiDialogHook.h"
#include "ai/AiSettings.h"
#include "platform/SettingsDialog.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace tw {
class CColorEdit;

// True when a request with key to url does not send the key in the clear,
// or the user accepts that it does (asked with a message box over parent).
bool ConfirmKeyTravel(QWidget* parent, const QString& url, const QString& key);
// The same, asked once for a server: accepted holds the server the user let
// the key go to, and takes url when the user allows it.
bool ConfirmKeyTravelOnce(QWidget* parent, const QString& url, const QString& key, QString& accepted);

class CAiLLMSettings : public SettingsDialog {
    Q_OBJECT
public:
    explicit CAiLLMSettings(QWidget* parent = nullptr);

    // Fills the controls from the stored values and the caller's fields; runs
    // once, at the latest when the dialog is first shown.
    void OnInitDialog();
    int RunModal();   // through the AI dialog hook

    QString m_Caption;
    QString m_ResultUrl, m_ResultKey, m_ResultModel;
    int m_ApiType = kApiCloud;
    LlmServerFields m_Fields;
    QString m_Filter;
    QStringList m_ModelArray;
    // The caller's own store of the chosen server, run by "Set" once the
    // dialog's values are stored (the result fields hold the choice): false
    // with the reason in *error keeps the dialog open with what was typed.
    std::function<bool(QString* error)> m_StoreChoice;

    void OnKindChosen(int kind);
    void OnFetchModels(int kind);
    void OnFilter();
    void OnClearFilter();
    void OnSelectModel();
    void OnTestConnection();
    // "Set": the dialog's OK (accept()). The checks come first; the fields
    // of every kind and the server chosen are stored together, in one save.
    void OnSet();
    void OnHowTo();
    void OnCmd();

    void RefreshModelList();
    void SetModelListFromText(const QString& text);
    void EnableEngineControls();
    void ReadFields();
    void ShowFields();
    QStringList ListedModels() const;

    // Cancel, Escape and the close box ask first when a field was changed.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool TakeFields() override;
    void StoreRefused() override;
    void Stored() override;
    void FillResult();

    QRadioButton* m_Kinds[4] = {};
    QLabel* m_NoServer = nullptr;   // shown while the caller has no server set
    QLineEdit* m_WebUiUrl = nullptr;
    QLineEdit* m_OllamaUrl = nullptr;
    QLineEdit* m_OllamaModel = nullptr;
    QLineEdit* m_LmUrl = nullptr;
    QLineEdit* m_LmModel = nullptr;
    QLineEdit* m_CloudUrl = nullptr;
    CColorEdit* m_CloudKey = nullptr;
    QLineEdit* m_CloudModel = nullptr;
    QLineEdit* m_FilterEdit = nullptr;
    QListWidget* m_List = nullptr;
    QPushButton* m_Cmd = nullptr;
    QPushButton* m_FetchOllama = nullptr;
    QPushButton* m_FetchLm = nullptr;
    QPushButton* m_FetchCloud = nullptr;
    bool m_bInitialised = false;
    DialogFields m_Shown;
    bool m_bShowing = false;
    QString m_CallerUrl;   // the caller's server when "Set" was pressed
    bool m_bKeySealed = true;
};

} // namespace tw
