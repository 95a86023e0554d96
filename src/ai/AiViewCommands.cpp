// The chat view's transcript commands: continue, remove or repeat the last
// exchange, start over, reverse or swap the roles, role-play names, context
// settings, the embedding, the attached documents and the global system block.
#include <algorithm>
#include <optional>
#include <utility>

#include "ai/AiCtxDlg.h"
#include "ai/AiDialogHook.h"
#include "ai/AiRoleplayDlg.h"
#include "ai/AiSettings.h"
#include "ai/AiView.h"
#include "ai/ChatPrompt.h"
#include "ai/TextEntrySimpleDlg.h"
#include "ai/UnicodeText.h"
#include "core/UserDiffData.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"

namespace tw {

namespace {

CUserDiffData aiData() { return CUserDiffData(QStringLiteral("Tamblewick"), QStringLiteral("AISettings")); }

const QString kEmbeddingDefault =
    QStringLiteral("My Embedding\nRemember you need to use tags (User/Assistant/System), not just text");

const QString kGlobalSystemDefault = QStringLiteral(
    "Global System Block\nThis SYSTEM block will be inserted in front of every AI CHAT.\nBe carefull, this is going to "
    "be shared with ALL projects so if you forget about it, then you will be surprised why the AI speaks like a "
    "pirate...\n\nSet it ONLY if you are sure this is what you want.\nTo start using Global System, start by adding "
    "the SYSTEM tag (right click at the end, Menu - Add Tag - System:) \n*Note:*\nOnly SYSTEM tag from this form will "
    "be used.\n");

bool rebuildable(uint8_t style) { return style >= kChatUser && style <= kChatDocuments; }

} // namespace

bool CAiView::RebuildsTranscript(int id)
{
    switch (id) {
    case ID_REMOVE_LAST: case ID_REPEAT: case ID_CLEAR: case ID_REVERSE_ROLES: case ID_SWAP_MESSAGES:
    case ID_SWAP_TAGS: case ID_SET_ROLEPLAY: case ID_PROMPT_TEMPLATE:   // its "Use now" replaces the transcript
        return true;
    default:
        return false;
    }
}

bool CAiView::IsCommandEnabled(int id) const
{
    if (id == ID_STOP)
        return m_Busy;
    if (id == ID_START || id == ID_CONTINUE)
        return !m_Busy;
    // A rebuild while the answer streams would clear the transcript's history
    // and break the answer's single undo step.
    return !(m_Busy && RebuildsTranscript(id));
}

// ---- Rebuild -----------------------------------------------------------------

void CAiView::BeginRebuild()
{
    m_Transcript.BeginCompound();
    m_Transcript.m_bSuspendHighlight = true;
    RemoveBlocks();
}

void CAiView::RemoveBlocks()
{
    // The text before the first tag belongs to no block: a rebuild keeps it
    // where it is and puts the blocks after it.
    const uint64_t end = m_Transcript.CellCount() - 1;   // the end marker
    uint64_t first = 0;
    while (first < end && !m_Transcript.IsTagCell(m_Transcript.CellAt(first)))
        ++first;
    if (first == 0)
        m_Transcript.Clear();
    else
        m_Transcript.DeleteRange(first, end);
}

void CAiView::AppendBlock(uint8_t style, const QString& text)
{
    m_Transcript.AppendTag(style);
    m_Transcript.AppendText(TrimLineBreaks(text));
}

void CAiView::FinishRebuild()
{
    m_Transcript.m_bSuspendHighlight = false;
    m_Transcript.RequestHighlight(0, m_Transcript.CellCount());
    Relayout();
    update();
}

// ---- Commands ------------------------------------------------------------------

void CAiView::OnContinue()
{
    if (m_Busy || !MayUseServer())
        return;
    m_TypingTimer.stop();
    if (!SendRequest(m_Doc.m_UserName.isEmpty() ? QStringLiteral("Continue writing...")
                                                : QStringLiteral("[narrator] Continue writing..."),
                     false))
        return;
    // What was typed and not sent goes with the request's one step.
    m_Input.Clear();
    update();
}

void CAiView::OnRemoveLast()
{
    const std::vector<AiTemplateBlock> blocks = m_Transcript.GetTemplateBlocks();
    size_t last = blocks.size();
    for (size_t i = blocks.size(); i-- > 0;)
        if (blocks[i].tag == kChatUser) {
            last = i;
            break;
        }
    // No question to remove: the transcript is not rebuilt (a rebuild writes
    // it in the program's own layout, which is no change of the writer's).
    if (last == blocks.size())
        return;
    // The exchange goes and its question replaces the draft in the input as
    // one step: one Undo brings back both. Inside the step of a command that
    // asks it again, it is part of that one.
    const bool ownStep = m_RequestStep != RequestStep::Whole;
    std::optional<TextRenderer::JointStep> step;
    if (ownStep) {
        step.emplace();
        BeginRebuild();
    } else {
        m_Transcript.m_bSuspendHighlight = true;
        RemoveBlocks();
    }
    const QString removed = last < blocks.size() ? TrimLineBreaks(blocks[last].text) : QString();
    for (size_t i = 0; i < last; ++i)
        if (rebuildable(blocks[i].tag))
            AppendBlock(blocks[i].tag, blocks[i].text);
    if (ownStep)
        m_Transcript.EndCompound();
    if (!removed.isEmpty())
        m_Input.ReplaceText(removed);
    FinishRebuild();
}

void CAiView::OnRepeat()
{
    // The exchange taken out, its question asked again and the answer are one
    // undo step (the removal alone when nothing is sent).
    const bool opened = !m_Busy && m_RequestStep == RequestStep::None;
    if (opened)
        OpenRequestStep(RequestStep::Whole);
    OnRemoveLast();
    if (!m_Input.GetPlainText().isEmpty())
        OnStart();
    if (opened && !m_Busy)
        CloseRequestStep();
}

void CAiView::OnClear()
{
    QString text;
    const QString file = aiData().FindDataFile(QStringLiteral("DefaultPrompt.txt"));
    if (!file.isEmpty())
        ReadUnicodeTextFile(file, text);
    // What Clear leaves is worked out first and put back: a conversation goes
    // only when the writer says so, since its undo step goes with the tab.
    const TextCells before = m_Transcript.GetTextRange(0, m_Transcript.CellCount());
    m_Transcript.BeginCompound();
    if (!text.isEmpty()) {
        m_Transcript.LoadFromString(StripLineComments(text));
    } else {
        m_Transcript.Clear();
        ApplyDefaultPrompt();
    }
    const TextCells cleared = m_Transcript.GetTextRange(0, m_Transcript.CellCount());
    m_Transcript.CancelCompound();
    if (cleared == before)
        return;   // nothing to clear: no question and no undo step
    if (ui::messageBox(this,
                       QStringLiteral("Clear this conversation?\r\n\r\nIt is replaced by the default prompt. Undo "
                                      "brings it back only while the chat stays open."),
                       QStringLiteral("Clear"), ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2,
                       {QStringLiteral("Clear"), QStringLiteral("Keep")})
        != ui::IDYES)
        return;
    // The conversation before it comes back with one undo step.
    m_Transcript.BeginCompound();
    m_Transcript.SetText(cleared);
    m_Transcript.SetSelection(0, 0);
    m_Transcript.EndCompound();
    m_Transcript.RequestHighlight(0, m_Transcript.CellCount());
    Relayout();
    update();
}

void CAiView::OnReverseRoles()
{
    const std::vector<AiTemplateBlock> blocks = m_Transcript.GetTemplateBlocks();
    // The last answer goes to the input in the same step as the reversed conversation.
    const TextRenderer::JointStep step;
    BeginRebuild();
    RenameRoles(m_Doc.m_AssistantName, m_Doc.m_UserName);
    QString next;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const AiTemplateBlock& b = blocks[i];
        switch (b.tag) {
        case kChatUser:
            AppendBlock(kChatAssistant, b.text);
            break;
        case kChatAssistant:
            if (i + 1 == blocks.size())
                next = TrimLineBreaks(b.text);
            else
                AppendBlock(kChatUser, b.text);
            break;
        case kChatSystem: case kChatComment: case kChatEmbedding: case kChatDocuments:
            AppendBlock(b.tag, b.text);
            break;
        case kChatRoleplay: {
            QString t;
            const QString& user = m_Doc.m_UserName;
            const QString& assistant = m_Doc.m_AssistantName;
            if (!user.isEmpty())
                t += QStringLiteral("{user = ") + user + u'}';
            if (!user.isEmpty() && !assistant.isEmpty())
                t += QStringLiteral(", ");
            if (!assistant.isEmpty())
                t += QStringLiteral("{assistant = ") + assistant + QStringLiteral("}\n");
            AppendBlock(kChatRoleplay, t);
            break;
        }
        default:
            break;
        }
    }
    m_Transcript.EndCompound();
    if (!next.isEmpty())
        m_Input.ReplaceText(next);
    FinishRebuild();
}

void CAiView::SwapMessages(bool withTags)
{
    std::vector<AiTemplateBlock> blocks = m_Transcript.GetTemplateBlocks();
    bool changed = false;
    int64_t open = -1;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].tag != kChatUser && blocks[i].tag != kChatAssistant)
            continue;
        if (open < 0 || blocks[size_t(open)].tag == blocks[i].tag) {
            open = int64_t(i);
            continue;
        }
        AiTemplateBlock& first = blocks[size_t(open)];
        changed = changed || first.text != blocks[i].text || withTags;
        std::swap(first.text, blocks[i].text);
        if (withTags)
            std::swap(first.tag, blocks[i].tag);
        open = -1;
    }
    // Nothing to swap: the transcript is not rebuilt (a rebuild writes it in
    // the program's own layout, which is no change of the writer's).
    if (!changed)
        return;
    m_Transcript.BeginCompound();
    m_Transcript.m_bSuspendHighlight = true;
    RemoveBlocks();
    for (const AiTemplateBlock& b : blocks)
        if (rebuildable(b.tag))
            AppendBlock(b.tag, b.text);
    m_Transcript.EndCompound();
    FinishRebuild();
}

void CAiView::OnSwapMessages() { SwapMessages(false); }
void CAiView::OnSwapMessagesAndTags() { SwapMessages(true); }

void CAiView::OnCtxSettings()
{
    CAiCtxDlg dlg(this);
    dlg.m_Caption = QStringLiteral("Context and Interference - AI Chat");
    dlg.m_ContextLength = m_Doc.m_ContextLength;
    dlg.m_Temperature = m_Doc.m_Temperature;
    dlg.m_TopP = m_Doc.m_TopP;
    dlg.m_bOverrideTemperature = m_Doc.m_bUseTemperature;
    dlg.m_bOverrideTopP = m_Doc.m_bUseTopP;
    if (m_Doc.m_ApiType == kApiOllama) {
        const int colon = m_Doc.m_Model.lastIndexOf(u':');
        dlg.m_CurrentOllamaModel = colon < 0 ? m_Doc.m_Model : m_Doc.m_Model.left(colon);
    }
    // The context length a new chat starts with.
    dlg.SetStore([&dlg](QString* error) {
        return Settings::setInt(kAiSection, QStringLiteral("MaxTokens"), dlg.m_ContextLength, error);
    });
    if (dlg.RunModal() != QDialog::Accepted)
        return;
    m_Doc.ChangeSettings([&] {
        m_Doc.m_ContextLength = dlg.m_ContextLength;
        m_Doc.m_Temperature = dlg.m_Temperature;
        m_Doc.m_TopP = dlg.m_TopP;
        m_Doc.m_bUseTemperature = dlg.m_bOverrideTemperature;
        m_Doc.m_bUseTopP = dlg.m_bOverrideTopP;
        if (!dlg.m_ClonedModel.isEmpty() && m_Doc.m_ApiType == kApiOllama)
            m_Doc.m_Model = dlg.m_ClonedModel;
    });
}

bool CAiView::SaveBlocksOrTell(const QString& path, const std::vector<ChatBlock>& blocks)
{
    QString error;
    QString keptAside;
    if (!path.isEmpty() && SaveChatBlocksFile(path, blocks, &error, &keptAside)) {
        if (!keptAside.isEmpty())
            ui::messageBox(this,
                           QStringLiteral("The file there could not be read; it is kept as %1 and a new one was written.")
                               .arg(keptAside),
                           QString(), ui::MB_OK | ui::MB_ICONWARNING);
        return true;
    }
    if (path.isEmpty())
        error = QStringLiteral("There is no folder to write it to.");
    ui::messageBox(this, QStringLiteral("File could not be saved: ") + error, QString(), ui::MB_OK | ui::MB_ICONERROR);
    return false;
}

void CAiView::OnEditEmbedding()
{
    // An embedding the disk did not give is read again first: the writer
    // edits what its file holds, or nothing at all.
    QString error;
    if (!m_EmbeddingRead.ReadAgain([this](const QString& path) { ReadEmbedding(path); }, &error)) {
        ui::messageBox(this, QStringLiteral("The embedding could not be read: ") + error, QString(),
                       ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    SetEmbeddingLabel();
    CTextEntrySimpleDlg dlg(&m_EmbeddingBlocks, this);
    dlg.m_WindowTitle = QStringLiteral("Embedding");
    dlg.m_UserLabel = m_Doc.m_UserName;
    dlg.m_AssistantLabel = m_Doc.m_AssistantName;
    dlg.m_DefaultText = kEmbeddingDefault;
    if (dlg.RunModal() != QDialog::Accepted)
        return;
    // A failed write is told; the edited list stays in use all the same.
    SaveBlocksOrTell(CAiDoc::EmbeddingPath(m_Doc.m_OpenedPath), m_EmbeddingBlocks);
    SetEmbeddingLabel();
    Relayout();
    update();
}

void CAiView::SetEmbeddingLabel()
{
    m_Transcript.SetStyleLabel(kChatEmbedding, EmbeddingLabel(m_EmbeddingBlocks));
}

void CAiView::OnEditDocuments()
{
    m_TopBar->EditSmartTags();
}

void CAiView::OnGlobalSystem()
{
    // Blocks the disk did not give at start are read again first.
    QString error;
    if (!ReadGlobalSystemAgain(&error)) {
        ui::messageBox(this, QStringLiteral("The global system block could not be read: ") + error, QString(),
                       ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    CTextEntrySimpleDlg dlg(&GlobalSystemBlocks(), this);
    dlg.m_WindowTitle = QStringLiteral("Global System Block");
    dlg.m_DefaultText = kGlobalSystemDefault;
    if (dlg.RunModal() != QDialog::Accepted)
        return;
    SaveBlocksOrTell(aiData().GetUserFilePath(QStringLiteral("GlobalSystem.sys")), GlobalSystemBlocks());
}

void CAiView::InsertText(const QString& text, int mode)
{
    FinishLoading();
    if (mode == 3) {
        setFocus();
        return;
    }
    // The transcript is locked while an answer streams into it.
    if (mode != 0 || m_Busy)
        return;
    // Never past the end marker.
    const uint64_t marker = m_Transcript.CellCount() - 1;
    const uint64_t start = std::min(m_Transcript.SelStart(), marker);
    // The chosen word and the words it replaces change places in one step.
    m_Transcript.ReplaceRange(start, std::min(m_Transcript.SelEnd(), marker), toTextCells(text));
    const uint64_t end = m_Transcript.CellCount() - 1;
    m_Transcript.SetSelection(std::min(start, end), std::min<uint64_t>(start + uint64_t(text.size()), end));
    Relayout();
    update();
}

// ---- Role-play -----------------------------------------------------------------

void CAiView::RenameRoles(QString user, QString assistant)
{
    const QString oldUser = m_Doc.m_UserName;
    const QString oldAssistant = m_Doc.m_AssistantName;
    auto apply = [this](const QString& u, const QString& a) {
        m_Doc.m_UserName = u;
        m_Doc.m_AssistantName = a;
        m_Transcript.SetStyleLabel(kChatUser, u);
        m_Transcript.SetStyleLabel(kChatAssistant, a);
    };
    apply(user, assistant);
    // The names are the chat's as much as its text: saved with it, and
    // modified, taken back and made again with the rebuild's one step.
    if (user != oldUser || assistant != oldAssistant)
        m_Transcript.AddToCompound({[apply, oldUser, oldAssistant] { apply(oldUser, oldAssistant); },
                                    [apply, user, assistant] { apply(user, assistant); }});
}

void CAiView::OnSetRoleplay()
{
    CAiRoleplayDlg dlg(m_Doc.m_AssistantName, m_Doc.m_UserName, this);
    if (dlg.RunModal() == QDialog::Accepted)
        RebuildForRoleplay(dlg.m_UserName, dlg.m_AssistantName);
}

void CAiView::RebuildForRoleplay(const QString& userName, const QString& assistantName)
{
    const std::vector<AiTemplateBlock> blocks = m_Transcript.GetTemplateBlocks();
    BeginRebuild();
    RenameRoles(userName, assistantName);
    const std::string user = WideToUtf8(m_Doc.m_UserName);
    const std::string assistant = WideToUtf8(m_Doc.m_AssistantName);
    for (const AiTemplateBlock& b : blocks) {
        if (!rebuildable(b.tag))
            continue;
        QString t = TrimLineBreaks(b.text);
        if (b.tag == kChatRoleplay) {
            std::string narrow = WideToUtf8(t);
            if (ReplaceRoleNames(narrow, user, assistant))
                t = Utf8ToWide(narrow);
        }
        m_Transcript.AppendTag(b.tag);
        m_Transcript.AppendText(t);
    }
    m_Transcript.EndCompound();
    FinishRebuild();
}

} // namespace tw
