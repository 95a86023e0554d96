#pragma once
// The "AI Assistant" pane's panel: a global prompt template chosen from a
// grouped selector, one of its command choices, the prompt it gives in the
// command box, "Run" against the global language-model server, and the answer
// streamed into the output box, its "Option n:" labels clickable, ready to be
// sent back into the manuscript with "Send to Sel".
//
// The request runs on a worker of an LlmRequest; its pieces, errors and end
// arrive on the window thread carrying the request's number, and those of an
// older request are dropped once a newer one has started. "Stop" never blocks
// the window.
#include <functional>
#include <vector>

#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;

namespace tw {

struct AiGlobalTemplate;
class ButtonRendererWnd;
class CComboButton;
class CSelectorWindow;
class LlmRequest;
class TextRendererWnd;

// What the panel needs of the main frame.
struct AiPanelHost {
    // The active manuscript view: its selection, whole text, text before the selection.
    std::function<QString()> selection, fullText, textBefore;
    std::function<void(const QString& text, int mode)> insertText;
    // Runs a frame command to its end (the modal dialogs of 33059, 33062, 33063).
    std::function<void(int command)> runCommand;
    // The global server: base URL, key, model and context length.
    struct Server {
        QString url, key, model;
        int contextLength = 4096;
    };
    std::function<Server()> server;
    std::function<void(int index)> setCurrentTemplate;
};

class CAiAssistantPanel : public QWidget {
    Q_OBJECT
public:
    enum : int {
        kRunButton = 10, kSpinner = 20,
        kChipSelection = 20, kChipFull = 21, kChipPrevious = 22, kGap = 1,
        kContinue = 30, kEdit = 31, kServer = 32, kCtx = 33, kSendToSel = 34,
        kCmdEditTemplates = 33059, kCmdServerSetting = 33062, kCmdCtxSetting = 33063,
    };

    CAiAssistantPanel(std::vector<AiGlobalTemplate>* templates, AiPanelHost host, QWidget* parent = nullptr);
    ~CAiAssistantPanel() override;

    void FillTemplateSelector();
    void ApplyTemplate(int index);
    void CloseSelector();
    void OnTemplateButton();
    void OnSelectorChoice();
    void OnEditTemplates();
    void ExpandCommand();
    void OnCommandChoice();
    // The user prompt with the chosen command put in (kept as the expanded prompt).
    QString ExpandedPrompt();
    // The command box shows text, one undo step.
    void ShowPrompt(const QString& text);
    void OnRun();
    void OnContinue();
    void SendRequest();
    void StartRequest(const QString& prompt);
    void StopRequest();
    void OnSendToEditor();
    void OnOptionTag(uint64_t index);

    bool IsBusy() const { return m_bBusy; }
    bool SelectorOpen() const { return m_bSelectorOpen; }
    LlmRequest& Request() { return *m_Request; }

    std::vector<AiGlobalTemplate>* m_pTemplates;
    TextRendererWnd* m_Output = nullptr;
    TextRendererWnd* m_CommandBox = nullptr;
    ButtonRendererWnd* m_RunStrip = nullptr;
    ButtonRendererWnd* m_OptionStrip = nullptr;
    CSelectorWindow* m_Selector = nullptr;
    int m_nCurrentTemplate = -1;
    int m_nCommandLineHeight = 16;

    // Request state.
    QString m_strUserPrompt, m_strExpandedPrompt, m_strSystem, m_strExampleUser, m_strAssistant;
    QString m_strLastTypedPrompt, m_strLastSentPrompt, m_strChosenCommand, m_strPreviousOutput;
    QString m_strSelectionAtRequest, m_strExpandedExampleUser, m_strExpandedAssistant;
    bool m_bContinue = false;

    bool m_bSelectorOpen = false;
    QLabel* m_InfoLabel = nullptr;
    QComboBox* m_CommandChoice = nullptr;
    CComboButton* m_TemplateButton = nullptr;

signals:
    // The request of this number ended and the panel is idle again.
    void requestEnded(quint64 number);

public:
    // The least height that shows the controls, one line of the command and
    // one of the output.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Write(const QString& text, uint8_t style);
    void SetChips(bool selection, bool full, bool previous);
    void ShowIdle();
    void OnPiece(quint64 number, const QString& text);
    void OnErrorText(quint64 number, const QString& text);
    void OnFinished(quint64 number);
    int ContextLength() const;
    void SetUpOutputBox();
    void SetUpCommandBox();
    void SetUpStrips();

    AiPanelHost m_Host;
    LlmRequest* m_Request = nullptr;
    bool m_bBusy = false;
    QString m_KeyInClearAccepted;   // the server the user let the key go to in the clear
    // False when the key would go in the clear and the user does not want that;
    // asked once a session for a server.
    bool MayUseServer();
    QLabel* m_Title = nullptr;
};

} // namespace tw
