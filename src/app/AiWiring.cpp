/*
 * Plugs the AI dialogs, the chat view and the assistant panel into the shell's service table, so
 * the shell reaches them through callbacks. installAiWiring must run before those callbacks are
 * used. The settings functions copy a shell structure into a modal dialog and copy the results
 * back only when it is accepted. The panel talks to the main frame through callbacks that tolerate
 * the frame being gone. The panel, the template editor and the save callback all work on the list
 * from tw::GlobalTemplates().
 */
#include "app/AiWiring.h"

#include <QPointer>
#include <QTimer>

#include "ai/AiAssistantPanel.h"
#include "ai/AiCtxDlg.h"
#include "ai/AiGlobalTemplate.h"
#include "ai/AiGlobalTemplateDlg.h"
#include "ai/AiLLMSettings.h"
#include "ai/AiView.h"
#include "ai/ChatBlocks.h"
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/Panes.h"
#include "app/ShellServices.h"
#include "controls/FirstPaint.h"
#include "platform/UiHooks.h"

namespace shell {

namespace {

// Starts with the view itself and climbs to the nearest frame; null while the view is not inside
// one.
CChildFrame* frameOf(QWidget* view)
{
    for (QWidget* w = view; w; w = w->parentWidget())
        if (auto* child = qobject_cast<CChildFrame*>(w))
            return child;
    return nullptr;
}

// The chat view for a ".chat" file; null when the file is not a chat.
QWidget* createChatView(const QString& path, QWidget* parent)
{
    auto* view = new tw::CAiView(parent);
    if (!view->OpenDocument(path)) {
        // The view is already a child of parent, so without the delete a failed open would leave
        // it there.
        delete view;
        return nullptr;
    }
    // The tab shows the chat's title once the view sits in its frame.
    const auto showTitle = [view] {
        if (CChildFrame* child = frameOf(view); child && child->Document())
            child->Document()->SetTitle(view->GetDocument()->GetTitle());
    };
    // A zero timer fires only after control returns to the event loop, which gives the caller time
    // to put the view into its frame. With the view as context, the call is dropped if the view
    // dies first.
    QTimer::singleShot(0, view, showTitle);
    QObject::connect(view, &tw::CAiView::titleChanged, view, showTitle);
    return view;
}

// s is both input and output, and is left unchanged when the dialog is not accepted.
bool globalServerSettings(QWidget* parent, ServerSettings& s)
{
    tw::CAiLLMSettings dlg(parent);
    dlg.m_Caption = QStringLiteral("Server Settings - AI Assistant (Global)");
    dlg.m_ModelArray = s.models;
    // Without an address the dialog keeps its own starting values for address, key, model and
    // kind; the model list is handed over either way.
    if (!s.url.isEmpty()) {
        dlg.m_ResultUrl = s.url;
        dlg.m_ResultKey = s.key;
        dlg.m_ResultModel = s.model;
        dlg.m_ApiType = s.kind;
    }
    // Shared by the store callback and the accepted path, so both read the same five fields. It
    // leaves the store callback in the target alone.
    const auto take = [&dlg](ServerSettings& out) {
        out.url = dlg.m_ResultUrl;
        out.key = dlg.m_ResultKey;
        out.model = dlg.m_ResultModel;
        out.kind = dlg.m_ApiType;
        out.models = dlg.m_ModelArray;
    };
    // Lets the dialog save while it is still open. The save works on a copy, so a failed save or a
    // later cancel does not alter s. Capturing by reference works because s and take outlive the
    // modal run.
    if (s.store)
        dlg.m_StoreChoice = [&s, &take](QString* error) {
            ServerSettings chosen = s;
            take(chosen);
            return s.store(chosen, error);
        };
    if (dlg.RunModal() != QDialog::Accepted)
        return false;
    take(s);
    return true;
}

bool globalContextSettings(QWidget* parent, ContextSettings& c)
{
    tw::CAiCtxDlg dlg(parent);
    dlg.m_Caption = QStringLiteral("Context and Interference - AI Assistant (Global)");
    dlg.m_ContextLength = c.maxTokens;
    dlg.m_Temperature = c.temperature;
    dlg.m_TopP = c.topP;
    // The dialog holds these switches as integers, so they are converted here and tested against 0
    // on the way back.
    dlg.m_bOverrideTemperature = c.overrideTemperature ? 1 : 0;
    dlg.m_bOverrideTopP = c.overrideTopP ? 1 : 0;
    // The base model only goes in. The name that comes out is stored in clonedModel, so
    // cloneBaseModel keeps its value.
    dlg.m_CurrentOllamaModel = c.cloneBaseModel;
    const auto take = [&dlg](ContextSettings& out) {
        out.maxTokens = dlg.m_ContextLength;
        out.temperature = dlg.m_Temperature;
        out.topP = dlg.m_TopP;
        out.overrideTemperature = dlg.m_bOverrideTemperature != 0;
        out.overrideTopP = dlg.m_bOverrideTopP != 0;
        out.clonedModel = dlg.m_ClonedModel;
    };
    // As with the server settings, the save gets a copy and c changes only on acceptance.
    if (c.store)
        dlg.SetStore([&c, &take](QString* error) {
            ContextSettings chosen = c;
            take(chosen);
            return c.store(chosen, error);
        });
    if (dlg.RunModal() != QDialog::Accepted)
        return false;
    take(c);
    return true;
}

// The "AI Assistant" pane's panel over the frame's active view and global server.
QWidget* createAiPanel(QWidget* parent)
{
    // Climbs from the parent to the main frame. Finding none is allowed: the panel is still built,
    // and its callbacks then return empty values or do nothing.
    CMainFrame* frame = nullptr;
    for (QWidget* w = parent; w && !frame; w = w->parentWidget())
        frame = qobject_cast<CMainFrame*>(w);
    // Becomes null when the frame is destroyed, which is why each callback tests f before using
    // it.
    QPointer<CMainFrame> f(frame);
    tw::AiPanelHost host;
    host.selection = [f] { return f ? f->GetActiveViewSelection() : QString(); };
    host.fullText = [f] { return f ? f->GetActiveViewText() : QString(); };
    host.textBefore = [f] { return f ? f->GetActiveViewTextBefore() : QString(); };
    host.insertText = [f](const QString& text, int mode) {
        if (f)
            f->InsertTextInActiveView(text, mode);
    };
    host.runCommand = [f](int id) {
        if (f)
            f->TriggerCommand(id);
    };
    host.server = [f] {
        tw::AiPanelHost::Server s;
        if (f) {
            // Refreshed at each request, before the fields are read, so the panel gets the current
            // settings rather than those from its creation.
            f->RefreshSettings();
            s = {f->m_strApiUrl, f->ApiKey(), f->m_strModel, f->m_nMaxTokens};
        }
        return s;
    };
    host.setCurrentTemplate = [f](int index) {
        if (f)
            f->m_nGlobalTemplateIndex = index;
    };
    // The global lists are read at their first use at the latest: the
    // templates, then the system block, before the panel shows them.
    std::vector<tw::AiGlobalTemplate>& templates = tw::GlobalTemplates();
    // Called for its loading effect; the result is not needed here.
    tw::GlobalSystemBlocks();
    // The panel gets the list's address, not a copy. The host is moved from, so its callbacks must
    // all be set before this.
    auto* panel = new tw::CAiAssistantPanel(&templates, std::move(host), parent);
    // Once the window is on the screen, the fonts of the chats get ready for the first one opened.
    tw::AfterFirstPaint(parent ? parent->window() : panel,
                        [panel = QPointer<QWidget>(panel)] {
                            // The panel may be gone by the time the first paint has happened.
                            if (panel)
                                tw::CAiView::PrepareFontsWhenIdle(panel);
                        });
    return panel;
}

} // namespace

void installAiWiring()
{
    Services& s = services();
    // "GlobalTemplate.tpl": a failed save keeps the list in memory.
    s.saveGlobalTemplates = [](const QString& path, QString* error) {
        QString keptAside;
        // On failure the reason travels in error and no message appears here; the box below is
        // only for a save that succeeded.
        if (!tw::SaveGlobalTemplates(tw::GlobalTemplates(), path, error, &keptAside))
            return false;
        // A damaged list read as empty is never written over unseen.
        if (!keptAside.isEmpty())
            tw::ui::messageBox(
                QStringLiteral("The templates file could not be read; it is kept as %1 and a new one was written.")
                    .arg(keptAside),
                tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
        return true;
    };
    s.editTemplates = [](QWidget* parent, int firstTemplate, std::function<bool(QString*)> saveList) {
        // The dialog works on the shared list through a pointer, and the caller's save function is
        // handed to it for storing.
        tw::CAiGlobalTemplateDlg dlg(&tw::GlobalTemplates(), firstTemplate, parent);
        dlg.m_SaveList = std::move(saveList);
        return dlg.RunModal() == QDialog::Accepted;
    };
    panelFactories().ai = &createAiPanel;
    s.serverSettings = &globalServerSettings;
    s.contextSettings = &globalContextSettings;
    // The capture takes the earlier factory before the assignment replaces it, so other kinds
    // still reach it. Kind 17 is settled here: a file that does not open as a chat gives null and
    // is not offered to the earlier factory.
    s.createView = [previous = s.createView](int kind, const QString& path, QWidget* parent) -> QWidget* {
        if (kind == 17)
            return createChatView(path, parent);
        return previous ? previous(kind, path, parent) : nullptr;
    };
}

} // namespace shell
