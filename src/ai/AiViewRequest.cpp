// The chat view's request side: "Start" and "Continue" put the transcript,
// the attached documents, the embedding and the global system block together
// into one request cut to the context length; the answer streams into the
// transcript piece by piece; the question, the answer and what the command
// took out of the input box are one undo step; "Stop" ends it.
#include <algorithm>
#include <utility>

#include "ai/AiLLMSettings.h"
#include "ai/AiView.h"
#include "ai/ChatPrompt.h"
#include "navigation/ProjectHost.h"
#include "platform/UiHooks.h"
#include "project/ProjectModel.h"

namespace tw {

namespace {

// The id of the first project item with this link key; 0 when none.
int itemIdForLinkKey(int32_t linkKey)
{
    ProjectModel* project = projectHost()->Project();
    if (!project || linkKey == 0)
        return 0;
    const ProjectItemArray& items = project->m_Items;
    for (int i = 0; i < items.GetSize(); ++i)
        if (const ProjectItem* it = items.GetAt(i); it && it->linkKey == linkKey)
            return it->id;
    return 0;
}

ChatBlock makeBlock(uint8_t kind, const QString& text) { return ChatBlock{kind, text, EstimateTokens(text)}; }

} // namespace

std::string CAiView::GetRolePrefix(int kind) const
{
    return RolePrefix(kind == kChatUser ? m_Doc.m_UserName : m_Doc.m_AssistantName);
}

std::string CAiView::GetRoleName(int kind) const
{
    return RoleName(kind == kChatUser ? m_Doc.m_UserName : m_Doc.m_AssistantName, kind);
}

bool CAiView::MayUseServer()
{
    m_Doc.FollowDefaultServer();
    return ConfirmKeyTravelOnce(this, m_Doc.m_ApiUrl, m_Doc.m_ApiKey, m_KeyInClearAccepted);
}

void CAiView::OpenRequestStep(RequestStep kind)
{
    if (m_RequestStep != RequestStep::None || kind == RequestStep::None)
        return;
    m_RequestStep = kind;
    m_Input.BeginCompound();
    if (kind == RequestStep::Whole)
        m_Transcript.BeginCompound();
    else
        m_Transcript.BeginCompoundInsert(m_Transcript.CellCount() - 1);   // before the end marker
}

void CAiView::CloseRequestStep()
{
    const RequestStep kind = std::exchange(m_RequestStep, RequestStep::None);
    if (kind == RequestStep::None)
        return;
    const TextRenderer::JointStep step;
    if (kind == RequestStep::Whole)
        m_Transcript.EndCompound();
    else
        m_Transcript.EndCompoundInsert();
    m_Input.EndCompound();
}

void CAiView::OnStart()
{
    emit startRequested();
    if (m_Busy || !MayUseServer())
        return;
    QString text = m_Input.GetPlainText();
    m_TypingTimer.stop();
    bool opened = false;
    if (text.isEmpty()) {
        // The last question is asked again, also after a request that failed
        // (the failure's notice goes with it): taken out and asked again in
        // the request's one step.
        const std::vector<AiTemplateBlock> blocks = m_Transcript.GetTemplateBlocks();
        size_t last = blocks.size();
        while (last > 0 && blocks[last - 1].tag == kChatSystemMessage)
            --last;
        if (last > 0 && blocks[last - 1].tag == kChatUser) {
            text = TrimLineBreaks(blocks[last - 1].text);
            opened = m_RequestStep == RequestStep::None;
            OpenRequestStep(RequestStep::Whole);
            OnRemoveLast();
        }
    }
    // A message that is not sent (too long for the context) stays in the
    // input with its undo steps; one that is sent is in the transcript now.
    if (SendRequest(text, true))
        m_Input.Clear();
    else if (opened)
        CloseRequestStep();
    update();
}

void CAiView::InsertContextDocuments(std::vector<ChatBlock>& blocks)
{
    auto at = std::find_if(blocks.begin(), blocks.end(), [](const ChatBlock& b) { return b.kind == kChatDocuments; });
    if (at == blocks.end())
        return;
    std::vector<ChatBlock> inserted;
    for (const TraitsItem& entry : m_Doc.m_Tags.items) {
        const bool sheet = entry.kind == 6 || entry.kind == 12;
        const bool text = entry.kind == 2 || entry.kind == 7 || entry.kind == 17;
        if (!sheet && !text)
            continue;
        const int id = itemIdForLinkKey(entry.linkId);
        if (id == 0)
            continue;   // the document is no longer in the project
        // The host reads only files inside the project folder: a record that
        // names anything else reads as empty.
        const QString content = projectHost()->ReadItemAsText(id);
        if (sheet) {
            inserted.push_back(makeBlock(kChatSystem, content));
        } else {
            inserted.push_back(makeBlock(kChatUser, QStringLiteral("Continue writing.")));
            inserted.push_back(makeBlock(kChatAssistant, content));
        }
    }
    blocks.insert(at + 1, inserted.begin(), inserted.end());
}

bool CAiView::SendRequest(const QString& text, bool showInput)
{
    if (m_Busy)
        return false;
    // What follows is the request's one step (a command may have opened it
    // already, to take its changes before this in).
    const bool opened = m_RequestStep == RequestStep::None;
    OpenRequestStep(RequestStep::Appended);
    std::vector<ChatBlock> blocks = m_Transcript.GetBlocks();
    const uint64_t inputTokens = EstimateTokens(text);
    InsertContextDocuments(blocks);
    m_UserTagText.clear();
    m_AssistantTagText.clear();

    uint64_t embeddingTokens = 0;
    for (const ChatBlock& b : m_EmbeddingBlocks)
        if (b.kind == kChatUser || b.kind == kChatAssistant || b.kind == kChatSystem)
            embeddingTokens += b.count;
    const ChatBlock* global = nullptr;
    for (const ChatBlock& b : GlobalSystemBlocks())
        if (b.kind == kChatSystem) {
            global = &b;
            break;
        }
    const uint64_t globalTokens = global ? global->count : 0;
    const int64_t budget = ContextBudget(m_Doc.m_ContextLength, embeddingTokens, globalTokens, inputTokens);
    if (budget <= 0) {
        m_Transcript.AppendTag(kChatSystemMessage);
        m_Transcript.AppendText(ContextNotice(m_Doc.m_ContextLength, inputTokens, embeddingTokens + globalTokens),
                                kChatErrorText);
        m_Transcript.MoveCaretToEnd();
        if (opened)
            CloseRequestStep();
        update();
        return false;
    }
    bool truncated = false;
    const std::vector<ChatBlock> kept = FitBlocksToBudget(blocks, budget, truncated);

    SetBusy(true);
    auto client = std::make_shared<LlmClient>(WideToUtf8(m_Doc.m_ApiKey), WideToUtf8(m_Doc.m_ApiUrl),
                                              WideToUtf8(m_Doc.m_Model));
    ChatRoles roles{m_Doc.m_UserName, m_Doc.m_AssistantName, {}, {}};
    const ChatAssembly assembly =
        AssembleChatMessages(*client, kept, m_EmbeddingBlocks, global, m_Doc.m_ApiType, text, roles);
    m_UserTagText = roles.userTagText;
    m_AssistantTagText = roles.assistantTagText;
    if (roles.labelsChanged) {
        // Directives name the roles for good: the document keeps them.
        m_Doc.ChangeSettings([&] {
            m_Doc.m_UserName = roles.userName;
            m_Doc.m_AssistantName = roles.assistantName;
        });
        m_Transcript.SetStyleLabel(kChatUser, roles.userName);
        m_Transcript.SetStyleLabel(kChatAssistant, roles.assistantName);
        Relayout();
    }
    m_AssistantPrefix = Utf8ToWide(assembly.assistantPrefix);
    m_UserPrefix = Utf8ToWide(assembly.userPrefix);
    SetEmbeddingLabel();

    if (showInput) {
        m_Transcript.AppendTag(kChatUser);
        m_Transcript.AppendText(text);
        if (truncated) {
            m_Transcript.AppendTag(kChatSystemMessage);
            m_Transcript.AppendText(TruncationNotice(m_Doc.m_ContextLength));
        }
    } else {
        m_Transcript.AppendText(QStringLiteral("\n"));
    }
    // The answer goes with the request's step, its Assistant tag included.
    m_AnswerStart = m_Transcript.CellCount() - 1;
    if (showInput)
        m_Transcript.AppendTag(kChatAssistant);
    m_AnswerTextStart = m_Transcript.CellCount() - 1;
    m_bAnswerTagged = showInput;
    m_Transcript.MoveCaretToEnd();

    LlmSampling sampling;
    sampling.temperature = m_Doc.m_bUseTemperature ? m_Doc.m_Temperature : -1.0;
    sampling.topP = m_Doc.m_bUseTopP ? m_Doc.m_TopP : -1.0;
    sampling.maxTokens = 0;
    m_Client = client;
    m_Request.Start(std::move(client), assembly.prompt, sampling);
    update();
    return true;
}

void CAiView::OnChatPiece(quint64 number, const QString& text, bool isError)
{
    if (number != m_Request.Number())
        return;
    if (isError) {
        DropEmptyAnswer();
        m_Transcript.AppendTag(kChatSystemMessage);
        m_Transcript.AppendText(text);
        m_Transcript.MoveCaretToEnd();
        update();
        return;
    }
    const uint64_t k = m_Transcript.CellCount();
    m_Transcript.AppendText(text);
    if (!m_UserTagText.isEmpty() || !m_AssistantTagText.isEmpty())
        m_Transcript.ReplaceRoleMarkers(k, m_UserTagText, m_AssistantTagText);
    if (!m_AssistantPrefix.isEmpty() && m_Transcript.RemoveTextNear(m_AssistantPrefix, k))
        m_AssistantPrefix.clear();
    m_Transcript.MoveCaretToEnd();
    update();
}

void CAiView::OnChatDone(quint64 number)
{
    if (number != m_Request.Number())
        return;
    EndRequest();
    SetBusy(false);
    for (QString* prefix : {&m_AssistantPrefix, &m_UserPrefix}) {
        if (!prefix->isEmpty())
            m_Transcript.RemoveTextAfterLastRoleTag(*prefix);
        prefix->clear();
    }
    DropEmptyAnswer();
    CloseRequestStep();
    m_bRelayout = 1;
    update();
}

void CAiView::DropEmptyAnswer()
{
    if (!std::exchange(m_bAnswerTagged, false))
        return;
    const uint64_t end = m_Transcript.CellCount() - 1;   // the end marker
    if (end == m_AnswerTextStart && m_AnswerStart < end)
        m_Transcript.DeleteRange(m_AnswerStart, end);
}

void CAiView::OnStop()
{
    if (m_Busy)
        StopRequest();
}

void CAiView::StopRequest()
{
    if (!m_Client)
        return;
    // The worker notices the abort at its next step and ends with the
    // client's text for a stopped answer; finished() then returns the view to
    // idle. A worker that does not end within the wait is left to end alone.
    m_Request.Stop();
}

void CAiView::OnServerSilent(quint64 number)
{
    if (number != m_Request.Number() || !m_Busy || !m_Client)
        return;
    const long seconds = (m_Client->limits.silenceNoticeMs + 999) / 1000;
    const int answer = ui::messageBox(this,
                                      QStringLiteral("The server has not answered for %1 %2.\r\n\r\nKeep waiting "
                                                     "for its answer?")
                                          .arg(seconds)
                                          .arg(seconds == 1 ? QStringLiteral("second") : QStringLiteral("seconds")),
                                      QString(), ui::MB_YESNO | ui::MB_ICONQUESTION);
    // The answer may have come, or ended, while the question was open.
    if (answer != ui::IDYES && number == m_Request.Number() && m_Busy)
        StopRequest();
}

void CAiView::OnStopTimedOut(quint64 number)
{
    if (number != m_Request.Number() || !m_Busy)
        return;
    EndRequest();
    DropEmptyAnswer();
    CloseRequestStep();
    SetBusy(false);
}

bool CAiView::EndRequest()
{
    const bool was = std::exchange(m_Busy, false);
    m_Client.reset();
    return was;
}

} // namespace tw
