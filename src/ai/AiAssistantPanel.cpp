#include "ai/AiAssistantPanel.h"

#include <algorithm>
#include <optional>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>

#include "ai/AiGlobalTemplate.h"
#include "ai/AiLLMSettings.h"
#include "ai/AiPanelPrompt.h"
#include "ai/LlmRequest.h"
#include "ai/TextRendererWnd.h"
#include "controls/ButtonRenderer.h"
#include "controls/OwnerButtons.h"
#include "controls/SelectorWindow.h"
#include "platform/CodePage.h"

namespace tw {

namespace {

// Dialog units of the panel's layout (8-point dialog font) to pixels.
QRect dialogRect(int x, int y, int w, int h)
{
    return QRect(x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8);
}

COLORREF buttonFace()
{
    return fromQColor(QApplication::palette().color(QPalette::Button));
}

COLORREF scaled(COLORREF c, double f)
{
    auto ch = [f](int v) { return std::clamp(int(v * f), 0, 255); };
    return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

const QString kOptions = QStringLiteral("Options");

} // namespace

CAiAssistantPanel::CAiAssistantPanel(std::vector<AiGlobalTemplate>* templates, AiPanelHost host, QWidget* parent)
    : QWidget(parent), m_pTemplates(templates), m_Host(std::move(host))
{
    setObjectName(QStringLiteral("aiAssistantPanel"));
    m_Request = new LlmRequest(this);
    connect(m_Request, &LlmRequest::piece, this, &CAiAssistantPanel::OnPiece);
    connect(m_Request, &LlmRequest::errorText, this, &CAiAssistantPanel::OnErrorText);
    connect(m_Request, &LlmRequest::finished, this, &CAiAssistantPanel::OnFinished);
    connect(m_Request, &LlmRequest::stopTimedOut, this, [this](quint64) { ShowIdle(); });

    m_Title = new QLabel(QStringLiteral("AI Assistants"), this);
    m_Title->setGeometry(dialogRect(7, 6, 144, 8));
    m_InfoLabel = new QLabel(QStringLiteral("Extra"), this);
    m_InfoLabel->setObjectName(QStringLiteral("infoLabel"));
    m_InfoLabel->setGeometry(dialogRect(157, 6, 89, 8));
    m_CommandChoice = new QComboBox(this);
    m_CommandChoice->setObjectName(QStringLiteral("commandChoice"));
    m_CommandChoice->setGeometry(dialogRect(158, 17, 86, 14));
    m_TemplateButton = new CComboButton(QStringLiteral("Button1"), this);
    m_TemplateButton->setObjectName(QStringLiteral("templateButton"));
    m_TemplateButton->setGeometry(dialogRect(7, 17, 145, 14));

    m_Output = new TextRendererWnd(this);
    m_Output->setObjectName(QStringLiteral("output"));
    m_Output->Create(dialogRect(7, 75, 630, 148), this);
    SetUpOutputBox();
    m_CommandBox = new TextRendererWnd(this);
    m_CommandBox->setObjectName(QStringLiteral("commandBox"));
    m_CommandBox->Create(dialogRect(7, 39, 379, 31), this);
    SetUpCommandBox();
    SetUpStrips();

    m_Selector = new CSelectorWindow(this);
    m_Selector->setObjectName(QStringLiteral("templateSelector"));
    m_Selector->setGeometry(dialogRect(7, 75, 630, 148));
    m_Selector->installEventFilter(this);
    m_Selector->hide();
    connect(m_Selector, &CSelectorWindow::itemChosen, this, [this](int, int) { OnSelectorChoice(); });

    connect(m_TemplateButton, &QAbstractButton::clicked, this, &CAiAssistantPanel::OnTemplateButton);
    connect(m_CommandChoice, &QComboBox::activated, this, [this](int) { OnCommandChoice(); });

    FillTemplateSelector();
    for (const SelectorItem& row : m_Selector->m_rows) {
        if (row.isHeader)
            continue;
        if (row.id >= 0 && m_Selector->SelectItemById(row.id))
            ApplyTemplate(row.id);
        break;
    }
    resize(dialogRect(0, 0, 644, 230).size());
}

CAiAssistantPanel::~CAiAssistantPanel()
{
    // The request's destructor stops its workers and waits for them; the
    // windows they post to are gone after that.
    delete m_Request;
    m_Request = nullptr;
}

void CAiAssistantPanel::SetUpOutputBox()
{
    TextRenderer& r = m_Output->m_Renderer;
    r.CreateFonts(logicalDpiY(), 12);
    m_nCommandLineHeight = int(QFontMetrics(r.TextFont()).height() * r.m_LineSpacing);
    r.ApplyLightTheme();
    r.m_bShowWhitespace = false;
    for (int i = 1; i <= 5; ++i)
        r.DefineStyle(uint8_t(20 + i), RGB(0, 120, 215), RGB(255, 255, 255), true, 2,
                      QStringLiteral("Option %1:").arg(i));
    r.DefineStyle(10, RGB(240, 255, 240), RGB(200, 0, 0), false, 0, QString());
    r.DefineStyle(11, RGB(240, 255, 240), RGB(200, 153, 0), false, 0, QString());
    r.SetStyle(10, 0, RGB(0, 120, 215), false);
    r.SetStyle(11, 0, RGB(251, 93, 101), false);
    r.SetStyle(12, 0, RGB(229, 141, 247), false);
    r.SetStyle(13, 0, RGB(255, 200, 62), false);
    r.SetStyle(14, 0, RGB(164, 141, 247), false);
    r.Rules().commentId = 4;
    try {
        r.StartHighlighter();
    } catch (const std::system_error&) {
    }
    r.RequestHighlight(0, r.CellCount());
    r.m_Placeholder = QStringLiteral("AI Output...");
    r.SetOnTagClick([this](uint64_t index, uint8_t style, const QString&, uint8_t kind) {
        if (kind == 2 && style >= 21 && style <= 25)
            OnOptionTag(index);
    });
    m_Output->Relayout();
}

void CAiAssistantPanel::SetUpCommandBox()
{
    TextRenderer& r = m_CommandBox->m_Renderer;
    r.CreateFonts(logicalDpiY(), 12);
    r.m_bShowWhitespace = false;
    r.m_LightBackground = RGB(208, 232, 247);
    r.ApplyLightTheme();
    r.SetStyle(10, 0, RGB(67, 94, 163), false);
    r.SetStyle(11, 0, RGB(251, 93, 101), false);
    r.SetStyle(12, 0, RGB(229, 141, 247), false);
    r.SetStyle(13, 0, RGB(255, 200, 62), false);
    r.SetStyle(14, 0, RGB(164, 141, 247), false);
    r.AddHighlightWord(QStringLiteral("command"), 10);
    r.AddHighlightPhrase(QStringLiteral("<selected_text>"), 10);
    r.AddHighlightPhrase(QStringLiteral("<full_text>"), 11);
    r.AddHighlightPhrase(QStringLiteral("<previous_text>"), 12);
    r.AddHighlightPhrase(QStringLiteral("<full_previous_text>"), 12);
    r.Rules().commentId = 4;
    try {
        r.StartHighlighter();
    } catch (const std::system_error&) {
    }
    r.RequestHighlight(0, r.CellCount());
    m_CommandBox->Relayout();
}

void CAiAssistantPanel::SetUpStrips()
{
    const COLORREF face = buttonFace();
    const int dpi = logicalDpiY();

    m_RunStrip = new ButtonRendererWnd(this);
    m_RunStrip->setObjectName(QStringLiteral("runStrip"));
    m_RunStrip->setGeometry(dialogRect(567, 8, 69, 27));
    m_RunStrip->setBackground(face);
    m_RunStrip->setOrientation(1);
    m_RunStrip->setBaseHeight(50 * dpi / 96);
    m_RunStrip->setPillShape(true);
    ButtonRendererItem run;
    run.id = kRunButton;
    run.label = QStringLiteral("Run");
    run.fill = RGB(135, 169, 255);
    run.text = RGB(26, 28, 30);
    run.border = RGB(172, 194, 251);
    run.widthPercent = 200;
    m_RunStrip->AddButton(run);
    ButtonRendererItem spin = run;
    spin.id = kSpinner;
    spin.label.clear();
    spin.kind = ButtonRendererItem::Spinner;
    spin.text = RGB(0, 120, 215);
    spin.visible = false;
    m_RunStrip->AddButton(spin);
    m_RunStrip->SetClickHandler([this](int id) {
        if (id == kRunButton)
            OnRun();
        else if (id == kSpinner)
            StopRequest();
    });

    m_OptionStrip = new ButtonRendererWnd(this);
    m_OptionStrip->setObjectName(QStringLiteral("optionStrip"));
    m_OptionStrip->setGeometry(dialogRect(249, 10, 314, 24));
    m_OptionStrip->setLayoutMode(2);
    m_OptionStrip->setBackground(face);
    m_OptionStrip->setDisabledColors(face, scaled(face, 0.8), scaled(face, 0.8));
    const struct {
        int id;
        const char* label;
        int kind;
        COLORREF fill, text, border;
        bool enabled;
    } items[] = {
        {kChipSelection, "<sel>", ButtonRendererItem::Chip, face, RGB(61, 154, 225), RGB(128, 183, 227), false},
        {kChipPrevious, "<prev>", ButtonRendererItem::Chip, face, RGB(162, 61, 225), RGB(222, 128, 227), false},
        {kChipFull, "<full>", ButtonRendererItem::Chip, face, RGB(225, 61, 86), RGB(227, 128, 134), false},
        {kEdit, "Edit", ButtonRendererItem::Push, RGB(225, 225, 225), RGB(32, 32, 32), RGB(176, 176, 176), true},
        {kServer, "Server", ButtonRendererItem::Push, RGB(192, 217, 236), RGB(32, 32, 32), RGB(176, 176, 176), true},
        {kCtx, "CTX", ButtonRendererItem::Push, RGB(212, 206, 240), RGB(32, 32, 32), RGB(176, 176, 176), true},
        {kSendToSel, "Send to Sel", ButtonRendererItem::Push, RGB(225, 225, 225), RGB(32, 32, 32),
         RGB(176, 176, 176), true},
        {kGap, "  ", ButtonRendererItem::Chip, RGB(225, 225, 225), RGB(32, 32, 32), RGB(176, 176, 176), true},
        {kContinue, "Continue", ButtonRendererItem::Push, RGB(189, 34, 11), RGB(220, 220, 220), RGB(215, 103, 0),
         true},
    };
    for (const auto& it : items) {
        ButtonRendererItem b;
        b.id = it.id;
        b.label = QString::fromUtf8(it.label);
        b.kind = it.kind;
        b.fill = it.fill;
        b.text = it.text;
        b.border = it.border;
        b.enabled = it.enabled;
        m_OptionStrip->AddButton(b);
    }
    m_OptionStrip->SetClickHandler([this](int id) {
        switch (id) {
        case kContinue: OnContinue(); break;
        case kEdit: OnEditTemplates(); break;
        case kServer: if (m_Host.runCommand) m_Host.runCommand(kCmdServerSetting); break;
        case kCtx: if (m_Host.runCommand) m_Host.runCommand(kCmdCtxSetting); break;
        case kSendToSel: OnSendToEditor(); break;
        default: break;
        }
    });
}

QSize CAiAssistantPanel::minimumSizeHint() const
{
    // As resizeEvent lays them out: the controls above the command, the
    // command box of one line, then the output below it.
    return {0, m_CommandBox->geometry().top() + m_nCommandLineHeight + 4 + m_nCommandLineHeight + 8};
}

void CAiAssistantPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int cx = width(), cy = height();
    QRect button = m_TemplateButton->geometry();
    button.setTop(m_CommandChoice->geometry().top());
    button.setHeight(m_CommandChoice->geometry().height());
    m_TemplateButton->setGeometry(button);

    const int b = 100 * m_RunStrip->logicalDpiY() / 96;
    QRect run = m_RunStrip->geometry();
    m_RunStrip->setGeometry(cx - b, run.top(), b, run.height());
    m_RunStrip->raise();
    QRect options = m_OptionStrip->geometry();
    options.setRight(cx - b - 1);
    m_OptionStrip->setGeometry(options);

    const int h = std::clamp((cy - run.top() - 4) / 6, m_nCommandLineHeight, 6 * m_nCommandLineHeight);
    const int top = m_CommandBox->geometry().top();
    m_CommandBox->setGeometry(0, top, cx, h);
    const int bottom = top + h;
    m_Output->setGeometry(0, bottom + 4, cx, std::max(0, cy - bottom - 8));
    m_Selector->setGeometry(0, top, cx, std::max(0, cy - top));
    m_RunStrip->update();
    m_OptionStrip->update();
}

bool CAiAssistantPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A click on a group header (or below the rows) only closes the selector.
    if (watched == m_Selector && event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            const int row = m_Selector->hitTest(e->position().toPoint());
            if (row < 0 || m_Selector->m_rows[size_t(row)].isHeader) {
                CloseSelector();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CAiAssistantPanel::FillTemplateSelector()
{
    CSelectorWindow& s = *m_Selector;
    s.m_items.clear();
    s.m_rows.clear();
    for (size_t i = 0; i < m_pTemplates->size(); ++i) {
        const AiGlobalTemplate& t = (*m_pTemplates)[i];
        s.m_items.push_back({t.name, t.group, t.description, int(i), false});
    }
    s.RebuildRows();
    s.m_nSelected = -1;
    s.m_nHover = -1;
    s.UpdateScrollRange();
    s.vScroll(CSelectorWindow::ThumbPosition, 0);
    s.update();
}

void CAiAssistantPanel::SetChips(bool selection, bool full, bool previous)
{
    m_OptionStrip->SetItemEnabled(kChipSelection, selection);
    m_OptionStrip->SetItemEnabled(kChipFull, full);
    m_OptionStrip->SetItemEnabled(kChipPrevious, previous);
}

void CAiAssistantPanel::ApplyTemplate(int index)
{
    m_strSystem.clear();
    m_strUserPrompt.clear();
    m_strExampleUser.clear();
    m_strAssistant.clear();
    m_strChosenCommand.clear();
    m_strExpandedPrompt.clear();
    m_strLastTypedPrompt.clear();
    m_bContinue = false;
    SetChips(false, false, false);
    m_OptionStrip->SetItemEnabled(kContinue, false);

    PanelTemplate t;
    if (index >= 0 && size_t(index) < m_pTemplates->size())
        t = ReadPanelTemplate((*m_pTemplates)[size_t(index)]);
    SetChips(t.usesSelection, t.usesFullText, t.usesPreviousText);
    m_strUserPrompt = t.userPrompt;
    m_strExampleUser = t.exampleUserText;
    m_strAssistant = t.assistantText;
    m_strSystem = t.systemText;
    m_InfoLabel->setText(t.info.isEmpty() ? kOptions : t.info);
    m_CommandChoice->clear();
    m_CommandChoice->setEnabled(!t.commands.isEmpty());
    if (!t.commands.isEmpty()) {
        m_CommandChoice->addItems(t.commands);
        m_CommandChoice->setCurrentIndex(0);
    }
    m_nCurrentTemplate = index;
    update();
    ExpandCommand();
    QString name;
    for (const SelectorItem& item : m_Selector->m_items)
        if (item.id == index) {
            name = cp::fromCp1252(item.name);
            break;
        }
    m_TemplateButton->setText(name);
}

void CAiAssistantPanel::ExpandCommand()
{
    ShowPrompt(ExpandedPrompt());
}

QString CAiAssistantPanel::ExpandedPrompt()
{
    const QString choice = m_CommandChoice->currentIndex() >= 0 ? m_CommandChoice->currentText()
                                                                 : QStringLiteral("<default>");
    m_strExpandedPrompt = ExpandCommandInPrompt(m_strUserPrompt, choice, m_strChosenCommand);
    return m_strExpandedPrompt;
}

void CAiAssistantPanel::ShowPrompt(const QString& text)
{
    TextRenderer& r = m_CommandBox->m_Renderer;
    r.m_bSuspendHighlight = true;
    r.ReplaceText(text);   // one undo step; the same text takes none
    r.m_bSuspendHighlight = false;
    r.RequestHighlight(0, r.CellCount());
    m_CommandBox->Relayout();
    m_CommandBox->update();
    r.SetModified(false);
}

void CAiAssistantPanel::OnCommandChoice()
{
    // The words the writer typed around the prompt stay around the new one,
    // and the box changes once: one Undo brings back what it held.
    const QString frame = PromptFrame(m_CommandBox->m_Renderer.GetPlainText(), m_strExpandedPrompt);
    const QString prompt = ExpandedPrompt();
    ShowPrompt(frame.isEmpty() ? prompt : QString(frame).replace(QStringLiteral("<PLACEHOLDER>"), prompt));
}

void CAiAssistantPanel::CloseSelector()
{
    m_CommandBox->show();
    m_Output->show();
    m_Selector->hide();
    m_bSelectorOpen = false;
}

void CAiAssistantPanel::OnTemplateButton()
{
    if (m_bSelectorOpen) {
        CloseSelector();
        return;
    }
    m_Selector->UpdateScrollRange();
    m_Selector->SelectItemById(m_nCurrentTemplate);
    m_CommandBox->hide();
    m_Output->hide();
    m_bSelectorOpen = true;
    m_Selector->show();
    m_Selector->raise();
}

void CAiAssistantPanel::OnSelectorChoice()
{
    const CSelectorWindow& s = *m_Selector;
    if (s.m_nSelected >= 0 && size_t(s.m_nSelected) < s.m_rows.size() && !s.m_rows[size_t(s.m_nSelected)].isHeader &&
        s.m_rows[size_t(s.m_nSelected)].id != -1) {
        const int id = s.m_rows[size_t(s.m_nSelected)].id;
        ApplyTemplate(id);
        if (m_Host.setCurrentTemplate)
            m_Host.setCurrentTemplate(id);
    }
    CloseSelector();
}

void CAiAssistantPanel::OnEditTemplates()
{
    const int remembered = m_nCurrentTemplate;
    std::optional<AiGlobalTemplate> shown;
    if (remembered >= 0 && size_t(remembered) < m_pTemplates->size())
        shown = (*m_pTemplates)[size_t(remembered)];
    if (m_Host.runCommand)
        m_Host.runCommand(kCmdEditTemplates);
    FillTemplateSelector();
    // The template the prompt came from, left as it was (wherever the list
    // now has it): the prompt the writer typed, its command and its options stay.
    if (shown) {
        const auto sameAt = [&](size_t i) { return i < m_pTemplates->size() && (*m_pTemplates)[i] == *shown; };
        int same = sameAt(size_t(remembered)) ? remembered : -1;
        for (size_t i = 0; i < m_pTemplates->size() && same < 0; ++i)
            if (sameAt(i))
                same = int(i);
        if (same >= 0 && m_Selector->SelectItemById(same)) {
            m_nCurrentTemplate = same;
            if (same != remembered && m_Host.setCurrentTemplate)
                m_Host.setCurrentTemplate(same);
            return;
        }
    }
    if (remembered >= 0 && m_Selector->SelectItemById(remembered)) {
        ApplyTemplate(remembered);
        return;
    }
    for (const SelectorItem& row : m_Selector->m_rows) {
        if (row.isHeader)
            continue;
        if (row.id >= 0 && m_Selector->SelectItemById(row.id))
            ApplyTemplate(row.id);
        return;
    }
}

void CAiAssistantPanel::Write(const QString& text, uint8_t style)
{
    TextRenderer& r = m_Output->m_Renderer;
    r.AppendText(text, style);
    m_Output->Relayout();
    m_Output->update();
}

int CAiAssistantPanel::ContextLength() const
{
    return m_Host.server ? m_Host.server().contextLength : 4096;
}

bool CAiAssistantPanel::MayUseServer()
{
    const AiPanelHost::Server server = m_Host.server ? m_Host.server() : AiPanelHost::Server{};
    return ConfirmKeyTravelOnce(this, server.url, server.key, m_KeyInClearAccepted);
}

void CAiAssistantPanel::OnRun()
{
    if (m_bBusy)
        return;
    if (m_bSelectorOpen) {
        CloseSelector();
        return;
    }
    if (!MayUseServer())
        return;
    m_bContinue = false;
    m_strPreviousOutput.clear();
    m_strLastSentPrompt.clear();
    m_strLastTypedPrompt.clear();
    // The answer before goes as one undo step of the output.
    m_Output->m_Renderer.BeginCompound();
    m_Output->m_Renderer.Clear();
    m_Output->m_Renderer.EndCompound();
    m_Output->Relayout();
    m_Output->update();
    SendRequest();
}

void CAiAssistantPanel::OnContinue()
{
    if (m_bBusy || !MayUseServer())
        return;
    if (m_strLastTypedPrompt.isEmpty()) {
        OnRun();
        return;
    }
    Write(QStringLiteral("\n"), 0);
    m_strPreviousOutput = m_Output->m_Renderer.GetPlainText();
    m_bContinue = true;
    SendRequest();
}

void CAiAssistantPanel::SendRequest()
{
    if (m_bBusy)
        return;
    m_strSelectionAtRequest.clear();
    m_RunStrip->startSpinner(false);
    QString prompt = m_CommandBox->m_Renderer.GetPlainText();
    if (m_bContinue) {
        if (prompt == m_strLastTypedPrompt) {
            // The prompt the writer typed comes back with one Undo of the box.
            prompt = QStringLiteral("Please continue writing more.");
            m_CommandBox->m_Renderer.ReplaceText(prompt);
            m_CommandBox->Relayout();
            m_CommandBox->update();
        }
    } else {
        m_strLastTypedPrompt = prompt;
    }
    PanelRequestInput in;
    in.prompt = prompt;
    in.systemText = m_strSystem;
    in.exampleUserText = m_strExampleUser;
    in.assistantText = m_strAssistant;
    in.chosenCommand = m_strChosenCommand;
    in.contextLength = ContextLength();
    const PanelRequest request = PreparePanelRequest(in, {m_Host.selection, m_Host.fullText, m_Host.textBefore});
    for (const OutputWrite& w : request.writes)
        Write(w.text, w.style);
    m_strSelectionAtRequest = request.selectionAtRequest;
    if (!request.ok)
        return;

    m_strExpandedExampleUser = request.exampleUserText;
    m_strExpandedAssistant = request.assistantText;
    StartRequest(request.prompt);
}

void CAiAssistantPanel::StartRequest(const QString& prompt)
{
    if (m_bBusy)
        return;
    m_RunStrip->SetItemVisible(kRunButton, false);
    m_RunStrip->SetItemVisible(kSpinner, true);
    m_RunStrip->startSpinner(true);
    m_bBusy = true;
    // A client of its own for every request, shared with its worker: a worker
    // that outlives a "Stop" keeps the client it uses.
    const AiPanelHost::Server server = m_Host.server ? m_Host.server() : AiPanelHost::Server{};
    auto client = std::make_shared<LlmClient>(server.key.toStdString(), server.url.toStdString(),
                                              server.model.toStdString());
    PanelRequest sent;
    sent.exampleUserText = m_strExpandedExampleUser;
    sent.assistantText = m_strExpandedAssistant;
    for (const PanelMessage& m : PanelMessages(m_strSystem, sent, m_bContinue, m_strLastSentPrompt, m_strPreviousOutput)) {
        const std::string text = WideToUtf8(m.text);
        switch (m.role) {
        case PanelMessage::System: client->AddSystemMessage(text); break;
        case PanelMessage::User: client->AddUserMessage(text); break;
        case PanelMessage::Assistant: client->AddAssistantMessage(text); break;
        }
    }
    m_bContinue = false;
    m_strLastSentPrompt = prompt;
    m_Request->Start(std::move(client), WideToUtf8(prompt));
}

void CAiAssistantPanel::StopRequest()
{
    if (!m_Request->IsRunning())
        return;
    // Returns at once; finished() or stopTimedOut() brings the panel back to idle.
    m_Request->Stop();
}

void CAiAssistantPanel::ShowIdle()
{
    m_bBusy = false;
    m_RunStrip->SetItemVisible(kRunButton, true);
    m_RunStrip->SetItemVisible(kSpinner, false);
    m_OptionStrip->SetItemEnabled(kContinue, true);
    m_RunStrip->startSpinner(false);
    m_RunStrip->update();
}

void CAiAssistantPanel::OnPiece(quint64, const QString& text)
{
    if (text.isEmpty())
        return;
    Write(text, 0);
    m_Output->m_Renderer.MoveCaretToEnd();
    m_Output->m_Renderer.ScrollCaretIntoView();
}

void CAiAssistantPanel::OnErrorText(quint64, const QString& text)
{
    Write(text, 10);
    Write(QStringLiteral("\n"), 0);
    if (IsEventErrorText(text)) {
        Write(ContextHint(ContextLength()), 10);
        Write(QStringLiteral("\n"), 0);
    }
    m_Output->m_Renderer.MoveCaretToEnd();
    m_Output->m_Renderer.ScrollCaretIntoView();
}

void CAiAssistantPanel::OnFinished(quint64 number)
{
    ShowIdle();
    TextRenderer& r = m_Output->m_Renderer;
    const QString tagged = r.GetTextWithTagNames();
    if (tagged.contains(QStringLiteral("Option 1:")) || tagged.contains(QStringLiteral("Option 2:"))) {
        // As a step of its own: the output's earlier steps (the answer the
        // last "Run" replaced) stay undoable.
        r.BeginCompound();
        const bool changed = r.AutoTagFunctionNames();
        r.EndCompound();
        if (changed)
            m_Output->Relayout();
    }
    m_Output->update();
    emit requestEnded(number);
}

void CAiAssistantPanel::OnOptionTag(uint64_t index)
{
    m_Output->m_Renderer.SelectBlockAfter(index);
    m_Output->update();
}

void CAiAssistantPanel::OnSendToEditor()
{
    TextRenderer& r = m_Output->m_Renderer;
    QString text = r.HasSelection() ? r.GetSelectedText() : QString();
    if (text.isEmpty())
        text = r.GetPlainText();
    if (text.isEmpty())
        return;
    text = TextForEditor(text, m_strSelectionAtRequest);
    if (m_Host.insertText)
        m_Host.insertText(text, 0);
}

} // namespace tw
