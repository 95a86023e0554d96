#include "ai/AiView.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>
#include <utility>

#include <QApplication>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include "ai/AiCtxDlg.h"
#include "ai/AiDialogHook.h"
#include "ai/AiLLMSettings.h"
#include "ai/AiSettings.h"
#include "ai/ChatStyles.h"
#include "ai/TextEntryDlg.h"
#include "ai/TextRendererWnd.h"
#include "ai/UnicodeText.h"
#include "controls/PageSetup.h"
#include "core/Disposal.h"
#include "core/Thread.h"
#include "core/UserDiffData.h"
#include "editor/EditorHost.h"
#include "editor/CTextEditroTopBar.h"
#include "items/SideFile.h"
#include "navigation/ProjectHost.h"
#include "navigation/SmartTagRules.h"
#include "platform/Archive.h"
#include "platform/CodePage.h"
#include "platform/FileIO.h"
#include "platform/Settings.h"
#include "platform/TypedText.h"
#include "platform/UiHooks.h"
#include "platform/WaitCursor.h"
#include "project/DocumentFiles.h"
#include "project/DocumentWrites.h"
#include "project/RecoveryCopy.h"

namespace tw {

namespace {

const QString kDefaultPromptFile = QStringLiteral("DefaultPrompt.txt");

CUserDiffData aiData() { return CUserDiffData(QStringLiteral("Tamblewick"), QStringLiteral("AISettings")); }

void fillMenu(QMenu& menu, const std::vector<TextMenuItem>& items)
{
    for (const TextMenuItem& item : items) {
        if (item.isSeparator()) {
            menu.addSeparator();
        } else if (!item.submenu.empty()) {
            QMenu* sub = menu.addMenu(item.text);
            sub->setEnabled(item.enabled);
            fillMenu(*sub, item.submenu);
        } else {
            QAction* action = menu.addAction(item.text);
            action->setData(item.command);
            action->setEnabled(item.enabled);
            action->setCheckable(item.checkable);
            action->setChecked(item.checked);
        }
    }
}

COLORREF scaled(COLORREF c, double f)
{
    auto ch = [f](int v) { return std::clamp(int(v * f), 0, 255); };
    return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

QColor qc(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

} // namespace

namespace {

// One step of a chat coming in, on its own thread.
class ChatLoadStep : public CThread {
public:
    explicit ChatLoadStep(std::function<void()> work) : m_work(std::move(work)) {}
    ~ChatLoadStep() override { StopAndJoin(); }
    void AskToStop() { m_bStop = true; }

protected:
    void Run() override
    {
        try {
            m_work();
        } catch (...) {
            // Out of memory or the like: the step's results stay as they were set before it.
        }
    }

private:
    std::function<void()> m_work;
};

} // namespace

namespace {

// Draws text in font into an image of the kind windows paint into: its
// glyphs go into the font's caches on this thread, and its shaping is set up.
void drawSample(const QFont& font, bool inABox, const QString& text)
{
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 16, metrics.height() + 8, QImage::Format_RGB32);
    if (image.isNull())
        return;
    QPainter p(&image);
    p.setFont(font);
    if (inABox)
        p.drawText(image.rect(), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, text);
    else
        p.drawText(QPoint(8, 4 + metrics.ascent()), text);
}

// The pause between two steps of making the fonts ready.
constexpr int kPrepareFontsStepMs = 10;

struct FontSample {
    QFont font;
    bool inABox;
    QString text;
};

// A sample a step, so that no step keeps the window thread long.
void drawSamplesFrom(QObject* owner, std::shared_ptr<const std::vector<FontSample>> samples, size_t k)
{
    if (k >= samples->size())
        return;
    const FontSample& sample = (*samples)[k];
    drawSample(sample.font, sample.inABox, sample.text);
    QTimer::singleShot(kPrepareFontsStepMs, owner, [owner, samples = std::move(samples), k] { drawSamplesFrom(owner, samples, k + 1); });
}

} // namespace

void CAiView::PrepareFontsWhenIdle(QObject* owner)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? int(std::lround(screen->logicalDotsPerInchY())) : 96;
    TextRenderer text;
    text.CreateFonts(dpi, CAiDoc::DefaultFontSize());
    const ButtonRenderer buttons;
    // Plain ASCII, then the Latin-1 letters and the typographic marks of prose.
    QString ascii, more;
    for (char16_t code = 0x20; code < 0x7F; ++code)
        ascii += QChar(code);
    for (char16_t code = 0xA0; code < 0x100; ++code)
        more += QChar(code);
    more += QStringLiteral("\u2018\u2019\u201C\u201D\u2013\u2014\u2026");
    auto samples = std::make_shared<std::vector<FontSample>>();
    const std::pair<QFont, bool> fonts[] = {
        {text.TextFont(), false}, {text.LabelFont(), false}, {buttons.mediumFont, true}, {buttons.regularFont, true}};
    for (const auto& [font, inABox] : fonts)
        for (const QString& part : {ascii, more})
            samples->push_back({font, inABox, part});
    QTimer::singleShot(kPrepareFontsStepMs, owner,
                       [owner, samples = std::shared_ptr<const std::vector<FontSample>>(std::move(samples))] {
                           drawSamplesFrom(owner, samples, 0);
                       });
}

// A long chat coming in: the file read and decoded on a worker, then laid out
// there at the view's width. What the steps make is shared with them, so that
// a view closed meanwhile lets its worker finish on its own.
struct CAiView::ChatLoad {
    struct Made {
        CellArray cells;
        std::unique_ptr<HighlightBuffer> copy;   // the codes for the highlighter
        bool ok = false;
        QString error;
        std::shared_ptr<TextRenderer::WrapSetup> setup;   // the layout's, once it was asked for
        bool laidOut = false;
        // The advances the layout measures up front, measured beside the read
        // for the text font of latinPixels (see TextRenderer::MeasureLatinWidths).
        std::vector<int16_t> latin;
        int latinPixels = 0;
    };
    QString path;
    std::shared_ptr<Made> made = std::make_shared<Made>();
    std::unique_ptr<ChatLoadStep> step;
    std::function<void()> read;   // the first step, until it starts
    bool tell = false;            // an unreadable file is reported (the view is being opened)
    int steps = 0;
};

CAiView::CAiView(QWidget* parent) : QWidget(parent), m_Layout(kRoot, true, 1, &m_LayoutNodes)
{
    setObjectName(QStringLiteral("AiView"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled);
    setMouseTracking(true);
    m_Doc.SetView(this);
    connect(&m_Doc, &CAiDoc::titleChanged, this, &CAiView::titleChanged);

    // Sizes from the menu font, as the system sizes its own bars.
    const int h = std::abs(QFontInfo(QApplication::font("QMenu")).pixelSize());
    m_PadSize = std::max(10, h * 120 / 96);
    m_TitleFontHeight = std::max(10, h * 120 / 96);
    m_TitleRowHeight = std::max(18, h * 200 / 96);

    // Creation.
    m_TopBar = new CTextEditroTopBar(this);
    m_TopBar->m_strDocIcon = QStringLiteral("aidoc.png");
    m_TopBar->m_Owner = this;
    m_TopBar->m_nTitleFontHeight = m_TitleFontHeight;
    m_TopBar->m_nTitleRowHeight = m_TitleRowHeight;
    m_TopBar->OnInitDialog();
    m_TopBar->SetTagList(&m_Doc.m_Tags);
    m_TopBar->show();
    const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
    // A command that changes the conversation and the input box (Remove Last,
    // Reverse Roles) is one step of both.
    m_Transcript.SetUndoPartner(&m_Input);
    m_Input.SetUndoPartner(&m_Transcript);
    for (TextRenderer* r : {&m_Transcript, &m_Input}) {
        r->m_bHasHostWindow = true;
        r->m_SystemScrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        r->CreateFonts(dpi, m_Doc.m_FontSize);
        r->SetMenuHandler([this](QPoint point, const std::vector<TextMenuItem>& items) { return ShowMenu(point, items); });
    }
    m_Transcript.m_LineSpacing = 1.1f;
    m_Transcript.m_TextOrigin = QPoint(10, 6);
    m_Input.m_bAlwaysShowTrack = false;
    const COLORREF white = 0xFFFFFF;
    m_Transcript.DefineStyle(1, 0xD77800, white, true, 1, QStringLiteral("User:"));
    m_Transcript.DefineStyle(2, 0x0027D7, white, true, 1, QStringLiteral("Assistant:"));
    m_Transcript.DefineStyle(3, 0x808080, white, true, 1, QStringLiteral("System:"));
    m_Transcript.DefineStyle(4, 0x2C8E18, white, true, 1, QStringLiteral("Comment:"));
    m_Transcript.DefineStyle(5, 0x73559C, white, true, 1, QStringLiteral("Roleplay:"));
    m_Transcript.DefineStyle(6, 0x407CB2, white, true, 2, QStringLiteral("Embedding"));
    m_Transcript.DefineStyle(7, 0xB29868, white, true, 2, QStringLiteral("Documents"));
    m_Transcript.DefineStyle(21, 0x111111, white, true, 1, QStringLiteral("System Message:"));
    m_Transcript.DefineStyle(20, 0x111111, 0x0000C8, false, 0, QString());
    m_Transcript.SetStyleLabel(1, m_Doc.m_UserName);
    m_Transcript.SetStyleLabel(2, m_Doc.m_AssistantName);
    m_Transcript.SetStyleLabel(7, QStringLiteral("Documents: None"));
    m_Transcript.m_LightBackground = 0xE5E5E5;
    m_Transcript.m_DarkBackground = 0x1D1E1F;
    m_Input.m_LightBackground = 0xFFFFFF;
    m_Input.m_DarkBackground = 0x33312F;
    ApplyTheme();
    m_Transcript.SetStyle(10, 0, 0xD77800, false);
    m_Transcript.SetStyle(11, 0, 0x655DFB, false);
    m_Transcript.SetStyle(12, 0, 0xFB5DB4, false);
    m_Transcript.AddHighlightWord(QStringLiteral("user"), 10);
    m_Transcript.AddHighlightWord(QStringLiteral("user_tag"), 10);
    m_Transcript.AddHighlightWord(QStringLiteral("narrator"), 12);
    m_Transcript.AddHighlightWord(QStringLiteral("assistant"), 11);
    m_Transcript.AddHighlightWord(QStringLiteral("assistant_tag"), 11);
    m_Transcript.Rules().commentId = 4;
    m_Transcript.SetOnColoured([this] { update(); });
    try {
        m_Transcript.StartHighlighter();
    } catch (const std::system_error&) {
        // Without the thread the transcript stays uncoloured.
    }
    m_Transcript.ClearUndoHistory();
    ApplyDefaultPrompt();
    m_Transcript.RequestHighlight(0, m_Transcript.CellCount());
    m_Transcript.SetOnTagClick([this](uint64_t, uint8_t style, const QString&, uint8_t kind) {
        if (kind != 2)
            return;
        if (style == 6)
            OnCommand(ID_EDIT_EMBEDDING);
        else if (style == 7)
            OnCommand(ID_EDIT_DOCUMENTS);
    });
    m_Input.m_Placeholder = QStringLiteral("Send a message");
    m_Input.m_BusyPlaceholder = QStringLiteral("Is typing...");
    m_Input.m_bUseBusyPlaceholder = true;
    ActivateInput(true);

    // The run strip: "Run" and the spinner, stacked from the bottom.
    m_RunButtons.dpi = dpi;
    m_RunButtons.pillShape = true;
    m_RunButtons.orientation = 1;
    m_RunButtons.layoutMode = 1;
    m_RunButtons.baseHeight = MulDiv(50, dpi, 96);
    ButtonRendererItem run;
    run.id = 10; run.label = QStringLiteral("Run"); run.kind = ButtonRendererItem::Push;
    run.fill = 0xFFA987; run.text = 0x1E1C1A; run.border = 0xFBC2AC;
    m_RunButtons.AddButton(run);
    ButtonRendererItem spin;
    spin.id = 20; spin.kind = ButtonRendererItem::Spinner; spin.visible = false;
    spin.fill = 0xFFA987; spin.text = 0xD77800; spin.border = 0xFBC2AC;
    m_RunButtons.AddButton(spin);
    m_RunButtons.onClick = [this](int id) {
        if (id == 10)
            OnCommand(ID_START);
        else if (id == 20)
            OnCommand(ID_STOP);
    };

    // The bottom strip.
    m_ToolButtons.dpi = dpi;
    m_ToolButtons.layoutMode = 1;
    const struct { int id; const char* label; int kind; COLORREF fill, text, border; } tools[] = {
        {4, "Server Settings", 1, 0xD77800, 0xDCDCDC, 0xD77800}, {14, "CTX", 1, 0x823540, 0xDCDCDC, 0x823540},
        {5, "Prompt Template", 0, 0xBD4341, 0xDCDCDC, 0xBD4341}, {12, "Roleplay", 0, 0x91655D, 0xDCDCDC, 0x91655D},
        {6, "    ", 3, 0xD77800, 0xC0C0C0, 0x91655D}, {7, "Remove Last", 0, 0x915D84, 0xDCDCDC, 0x915D84},
        {10, "Regenerate", 0, 0x7D5D91, 0xDCDCDC, 0x7D5D91}, {11, "Reverse Roles", 0, 0x73559C, 0xDCDCDC, 0x73559C},
        {9, "Continue", 0, 0x0B22BD, 0xDCDCDC, 0x0067D7},
    };
    for (const auto& t : tools) {
        ButtonRendererItem item;
        item.id = t.id;
        item.label = QString::fromLatin1(t.label);
        item.kind = t.kind == 3 ? ButtonRendererItem::Label : ButtonRendererItem::Push;
        item.fill = t.fill; item.text = t.text; item.border = t.border;
        m_ToolButtons.AddButton(item);
    }
    // On a view too narrow for the strip the buttons that do not fit are
    // reached through "More" (FitToolButtons).
    ButtonRendererItem more;
    more.id = kMoreTools;
    more.label = QStringLiteral("More");
    more.kind = ButtonRendererItem::MenuButton;
    more.fill = 0x5D5D5D; more.text = 0xDCDCDC; more.border = 0x5D5D5D;
    more.visible = false;
    m_ToolButtons.AddButton(more);
    m_ToolButtons.onClick = [this](int id) {
        switch (id) {
        case 4: OnCommand(ID_LLM_SETTINGS); break;
        case 5: OnCommand(ID_PROMPT_TEMPLATE); break;
        case 7: OnCommand(ID_REMOVE_LAST); break;
        case 9: OnCommand(ID_CONTINUE); break;
        case 10: OnCommand(ID_REPEAT); break;
        case 11: OnCommand(ID_REVERSE_ROLES); break;
        case 12: OnCommand(ID_SET_ROLEPLAY); break;
        case 14: OnCommand(ID_CTX_SETTINGS); break;
        case kMoreTools: ShowMoreTools(); break;
        default: break;
        }
    };

    // The answer of a request streams in through m_Request.
    connect(&m_Request, &LlmRequest::piece, this, [this](quint64 n, const QString& t) { OnChatPiece(n, t, false); });
    connect(&m_Request, &LlmRequest::errorText, this, [this](quint64 n, const QString& t) { OnChatPiece(n, t, true); });
    connect(&m_Request, &LlmRequest::finished, this, &CAiView::OnChatDone);
    connect(&m_Request, &LlmRequest::stopTimedOut, this, &CAiView::OnStopTimedOut);
    connect(&m_Request, &LlmRequest::silence, this, &CAiView::OnServerSilent);

    // The view's menu.
    m_Menu = new QMenu(QStringLiteral("AI &Chat"), this);
    const struct { int id; const char* text; } entries[] = {
        {ID_LLM_SETTINGS, "LLM Settings"}, {ID_DARK_THEME, "Use Dark Theme"}, {ID_PROMPT_TEMPLATE, "Prompt Template"},
        {ID_CTX_SETTINGS, "CTX Settings"}, {ID_SET_ROLEPLAY, "Set Roleplay"}, {ID_EDIT_EMBEDDING, "Edit Embedding"},
        {ID_EDIT_DOCUMENTS, "Edit Documents"}, {ID_GLOBAL_SYSTEM, "Global System"}, {0, nullptr},
        {ID_START, "Start"}, {ID_STOP, "Stop"}, {ID_CONTINUE, "Continue"}, {ID_REPEAT, "Repeat"},
        {ID_REMOVE_LAST, "Remove Last"}, {ID_CLEAR, "Clear"}, {0, nullptr}, {ID_REVERSE_ROLES, "Rverse Roles"},
        {ID_SWAP_MESSAGES, "Swap Messages (A:B, B:A)"}, {ID_SWAP_TAGS, "Swap Messages and Tags (B:B, A:A)"},
        {0, nullptr}, {ID_INCREASE_FONT, "Increase Font\tCtrl+Mouse Wheel"},
        {ID_DECREASE_FONT, "Decrease Font\t\tCtrl+Mouse Wheel"}, {ID_SELECT_ALL, "Select All\tCtrl+A"}, {0, nullptr},
        {ID_SAVE, "&Save"}, {ID_EXPORT, "Export &As..."}, {ID_PRINT, "&Print..."}, {ID_PRINT_PREVIEW, "Print Pre&view"},
    };
    for (const auto& e : entries) {
        if (!e.id) {
            m_Menu->addSeparator();
            continue;
        }
        QAction* a = m_Menu->addAction(QString::fromLatin1(e.text));
        const int id = e.id;
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
        if (id == ID_DARK_THEME) {
            a->setCheckable(true);
            connect(m_Menu, &QMenu::aboutToShow, a, [this, a] { a->setChecked(m_Doc.m_bDarkTheme != 0); });
        }
        connect(m_Menu, &QMenu::aboutToShow, a, [this, a, id] { a->setEnabled(IsCommandEnabled(id)); });
    }
    Relayout();
}

CAiView::~CAiView()
{
    CancelLoad();
    EndStreamingForClose();
    m_TopBar->m_Owner = nullptr;
    m_TypingTimer.stop();
    m_PasteTimer.stop();
    // Nothing is saved here: whoever closes the window asked SaveBeforeClose first.
    m_Doc.SetView(nullptr);
}

// ---- Document ----------------------------------------------------------------

bool CAiView::OpenDocument(const QString& path)
{
    if (!m_Doc.OnOpenDocument(path))
        return false;
    if (m_Load)
        m_Load->tell = true;   // said when the file has been read
    if (m_Doc.SaveRefused())
        TellUnreadable(path, m_Doc.LoadError());
    return true;
}

void CAiView::TellUnreadable(const QString& path, const QString& error)
{
    ui::messageBox(this,
                   QStringLiteral("The chat could not be read: ") + path + QStringLiteral("\r\n") + error
                       + QStringLiteral("\r\n\r\nIt opens with a new conversation and is not saved over its file; "
                                        "use Export As to keep a copy."),
                   QString(), ui::MB_OK | ui::MB_ICONWARNING);
}

bool CAiView::IsModified() const
{
    return m_Doc.IsModified() || m_Transcript.IsModified();
}

bool CAiView::SaveModified()
{
    if (m_Transcript.IsModified())
        m_Doc.m_bModified = 1;
    if (m_Doc.IsModified() && isReadOnlyFile(m_Doc.GetPathName()))
        return false;
    if (m_Doc.IsModified() && m_Doc.SaveRefused()) {
        // Nothing is written over a transcript that could not be read: no
        // success is reported for it.
        ui::messageBox(this,
                       QStringLiteral("This chat was not saved: its file could not be read and is never written over:"
                                      "\r\n%1\r\n\r\nUse Export As to keep the conversation.")
                           .arg(m_Doc.GetPathName()),
                       QString(), ui::MB_OK | ui::MB_ICONWARNING);
        return false;
    }
    QString error;
    if (m_Doc.SaveModified(&error))
        return true;
    const QString headline = m_Doc.SavedTranscriptOnly() ? QStringLiteral("The chat could not be saved whole: ")
                                                         : QStringLiteral("File could not be saved: ");
    DocumentWrites::ReportFailure(this, m_Doc.GetPathName(),
                                  headline + m_Doc.GetPathName() + QStringLiteral("\r\n") + error);
    return false;
}

void CAiView::EndStreamingForClose()
{
    // Closing while an answer streams stops it first and keeps what came so
    // far as one undo step; m_Request waits for its worker as it goes.
    if (!m_Busy)
        return;
    if (m_Client)
        m_Client->abort = true;
    EndRequest();
    DropEmptyAnswer();
    CloseRequestStep();
}

bool CAiView::SaveBeforeClose()
{
    // A message typed and not sent lives only in the input box.
    const ui::TypedTextQuestion unsent{QStringLiteral("The message typed in the input box has not been sent and is "
                                                      "lost when the chat closes.\r\n\r\nClose the chat anyway?"),
                                       QString(), QStringLiteral("Close the chat")};
    if (!ui::mayDropTypedText(this, !m_Input.GetPlainText().trimmed().isEmpty(), unsent, [] { return false; }))
        return false;
    EndStreamingForClose();
    const bool readOnly = isReadOnlyFile(m_Doc.GetPathName());
    if ((!m_Doc.SaveRefused() && !readOnly) || !IsModified())
        return SaveModified();
    // The transcript on disk could not be read, or is read-only, and is never
    // written over: the conversation typed since is kept only by an export.
    const int answer = m_Doc.SaveRefused()
        ? ui::messageBox(
              this,
              QStringLiteral("This chat is not saved over its file, which could not be read:\r\n%1\r\n\r\n"
                             "Export the conversation to another file before closing?\r\n"
                             "Yes: export it. No: close and discard it. Cancel: keep the chat open.")
                  .arg(m_Doc.GetPathName()),
              QString(), ui::MB_YESNOCANCEL | ui::MB_ICONWARNING)
        : AskBeforeClosingReadOnly(this, m_Doc.GetPathName());
    if (answer == ui::IDYES) {
        if (!OnExport())
            return false;
    } else if (answer != ui::IDNO) {
        return false;
    }
    m_Doc.m_bModified = 0;
    m_Doc.m_Tags.modified = false;
    m_Transcript.SetModified(false);
    return true;
}

bool CAiView::SaveDocument()
{
    if (isReadOnlyFile(m_Doc.GetPathName()))
        return OnExport();
    if (m_Doc.SaveRefused()) {
        // "Save" writes nothing over a transcript that could not be read: it
        // says so and offers the export instead.
        if (ui::messageBox(this,
                           QStringLiteral("This chat is not saved over its file, which could not be read:\r\n%1"
                                          "\r\n\r\nNothing was saved. Export the conversation to another file?")
                               .arg(m_Doc.GetPathName()),
                           QString(), ui::MB_YESNO | ui::MB_ICONWARNING)
            != ui::IDYES)
            return false;
        return OnExport();
    }
    return SaveModified();
}

bool CAiView::ExportDocument()
{
    return OnExport();
}

bool CAiView::ReopenDocument(const QString& path)
{
    // Never read another file in under an answer that still streams.
    if (m_Busy || !SaveModified())
        return false;
    if (GetFileExtension(path) != QStringLiteral("chat") || !QFileInfo::exists(path))
        return false;
    return OpenDocument(path);
}

void CAiView::SetTitleAndColorTag(const QString& title, int revision, int colorTag, const QString&)
{
    SetTitleAndColorTag(title, revision, colorTag);
    m_Doc.SetPathName(m_Doc.GetPathName().isEmpty() ? m_Doc.m_OpenedPath : m_Doc.GetPathName());
}

QString CAiView::SelectedText() const
{
    const_cast<CAiView*>(this)->FinishLoading();
    return const_cast<CAiView*>(this)->Active().GetSelectedText();
}

QString CAiView::AllText() const
{
    const_cast<CAiView*>(this)->FinishLoading();
    return const_cast<CAiView*>(this)->m_Transcript.GetPlainText();
}

QList<QMenu*> CAiView::ViewMenus() const { return {m_Menu}; }

QList<ViewKey> CAiView::Keys()
{
    static const struct { const char* command; const char* key; } keys[] = {
        {"Start", "Return"}, {"Start", "Enter"}, {"Save", "Ctrl+S"}, {"Undo", "Ctrl+Z"}, {"Redo", "Ctrl+Y"},
        {"Redo", "Ctrl+Shift+Z"}, {"Cut", "Ctrl+X"}, {"Copy", "Ctrl+C"}, {"Paste", "Ctrl+V"},
        {"Select All", "Ctrl+A"}, {"Delete", "Del"}, {"Delete Back", "Backspace"},
        {"Delete Word Left", "Ctrl+Backspace"},
    };
    QList<ViewKey> out;
    for (const auto& k : keys)
        out.append({QString::fromLatin1(k.command), QKeySequence(QString::fromLatin1(k.key))});
    for (const char* caret : {"Left", "Right", "Up", "Down", "Home", "End"})
        for (const char* mods : {"", "Shift+", "Ctrl+", "Ctrl+Shift+"})
            out.append({QStringLiteral("Move the caret"),
                        QKeySequence(QString::fromLatin1(mods) + QString::fromLatin1(caret))});
    return out;
}

TextRenderer& CAiView::UndoTarget(bool redo)
{
    // From the input box the chat's newest step goes first: the input's own,
    // or the transcript's when a command changed the conversation since (the
    // writer's draft in the input stays as it is). Ctrl+Z right after such a
    // command takes it back wherever the writer was typing.
    TextRenderer& area = Active();
    if (&area != &m_Input)
        return area;
    if (redo)
        return m_Transcript.RedoStamp() > m_Input.RedoStamp() ? m_Transcript : m_Input;
    return m_Transcript.UndoStamp() > m_Input.UndoStamp() ? m_Transcript : m_Input;
}

bool CAiView::CanRunEditCommand(EditCommand command)
{
    TextRenderer& area = (command == EditCommand::Undo || command == EditCommand::Redo)
                             ? UndoTarget(command == EditCommand::Redo)
                             : Active();
    int menuCommand = 0;
    switch (command) {
    case EditCommand::Undo: menuCommand = kCmdUndo; break;
    case EditCommand::Redo: menuCommand = kCmdRedo; break;
    case EditCommand::Cut: menuCommand = kCmdCut; break;
    case EditCommand::Copy: menuCommand = kCmdCopy; break;
    case EditCommand::Paste: menuCommand = kCmdPaste; break;
    case EditCommand::Delete: return area.HasSelection() && !area.m_bLocked;
    case EditCommand::SelectAll: return area.CellCount() > 1;   // more than the end marker
    case EditCommand::Print:
    case EditCommand::PrintPreview: return true;
    case EditCommand::Find:
    case EditCommand::Replace: return false;
    }
    // As the text area's own context menu has them.
    return area.IsMenuCommandEnabled(menuCommand);
}

bool CAiView::RunEditCommand(EditCommand command)
{
    if (!CanRunEditCommand(command))
        return false;
    switch (command) {
    case EditCommand::Undo: return OnCommand(ID_UNDO);
    case EditCommand::Redo: return OnCommand(ID_REDO);
    case EditCommand::Copy: return OnCommand(ID_COPY);
    case EditCommand::Paste: return OnCommand(ID_PASTE);
    case EditCommand::SelectAll: return OnCommand(ID_SELECT_ALL);
    case EditCommand::Print: return OnCommand(ID_PRINT);
    case EditCommand::PrintPreview: return OnCommand(ID_PRINT_PREVIEW);
    case EditCommand::Cut:
        Active().RunMenuCommand(kCmdCut);
        AfterKey(true);
        return true;
    case EditCommand::Delete:
        AfterKey(Active().OnKeyDown(Qt::Key_Delete));
        return true;
    case EditCommand::Find:
    case EditCommand::Replace: break;
    }
    return false;
}

void CAiView::SetChatFontSize(int points)
{
    const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
    m_Transcript.CreateFonts(dpi, points);
    m_Input.CreateFonts(dpi, points);
}

void CAiView::ApplyDefaultPrompt()
{
    QString text;
    const QString file = aiData().FindDataFile(kDefaultPromptFile);
    if (!file.isEmpty())
        ReadUnicodeTextFile(file, text);
    if (!text.isEmpty()) {
        m_Transcript.LoadFromString(StripLineComments(text));
        return;
    }
    m_Transcript.AppendTag(3);
    m_Transcript.AppendText(QStringLiteral("You are an expert writing assistant.\n"));
    m_Transcript.AppendTag(2);
    m_Transcript.AppendText(QStringLiteral("What are we working on today?\n"));
}

void CAiView::ReadEmbedding(const QString& path)
{
    // A file that is not there, could not be read or is damaged leaves no
    // embedding. One the disk did not give whole (or larger than a chat
    // takes) is claimed and said by the read; a damaged one is kept aside
    // and said.
    m_EmbeddingBlocks.clear();
    readSideFile(
        path, qint64(256) << 20,
        [this](const std::string& bytes) {
            ArchiveReader ar(bytes);
            std::vector<ChatBlock> blocks;
            SerializeChatBlocks(ar, blocks);
            m_EmbeddingBlocks = std::move(blocks);
        },
        {QStringLiteral("this chat"), QStringLiteral("embedding"), QStringLiteral("nothing is written over it.")},
        this);
}

bool CAiView::LoadChat(const QString& path, QString* error)
{
    // The tags' labels first: set on the text before it is read, they cost
    // no layout of a long transcript.
    ReadEmbedding(CAiDoc::EmbeddingPath(path));
    m_EmbeddingRead.Note(CAiDoc::EmbeddingPath(path));
    SetEmbeddingLabel();
    m_Transcript.SetStyleLabel(1, m_Doc.m_UserName);
    m_Transcript.SetStyleLabel(2, m_Doc.m_AssistantName);

    CancelLoad();
    bool ok = true;
    const QFileInfo file(path);
    if (file.exists() && file.size() >= kChatReadOnAWorkerBytes) {
        // A long chat comes in on workers; the view answers meanwhile.
        m_Transcript.Clear();
        m_Transcript.ClearUndoHistory();
        m_Transcript.SetModified(false);
        m_Transcript.m_bLocked = true;
        m_Transcript.m_Placeholder = QStringLiteral("Opening the conversation...");
        m_Load = std::make_unique<ChatLoad>();
        m_Load->path = path;
        // Read once the view has been painted (or at once when it is not
        // shown): the work that opens it goes first.
        m_LoadPoll.start(5, this);
        m_Load->read = [made = m_Load->made, path, tags = m_Transcript.MarkerTagNames(),
                        pixels = m_Transcript.TextPixelSize()] {
            std::string content;
            QString reason;
            if (!readWholeFile(path, content, &reason, ReadFailure::CallerSays)) {
                made->error = reason;
                return;
            }
            if (pixels > 0) {
                made->latin = TextRenderer::MeasureLatinWidths(pixels);
                made->latinPixels = pixels;
            }
            made->cells = TextRenderer::DecodeCells(std::move(content), tags);
            made->copy = TextRenderer::CopyForHighlight(made->cells);
            made->ok = true;
        };
        m_bLayoutPending = true;
        if (isVisible())
            Relayout();
        update();
        return true;
    }
    if (file.exists()) {
        ok = m_Transcript.LoadFromFile(path, error);
        if (!ok)
            m_Transcript.Clear();
    } else {
        m_Transcript.Clear();
    }
    AfterTranscriptRead();
    return ok;
}

void CAiView::AfterTranscriptRead()
{
    m_Transcript.ClearUndoHistory();
    if (m_Transcript.CellCount() < 8) {
        // An empty chat of the project (zero bytes only) leaves nothing behind.
        if (m_Transcript.GetPlainText().remove(QChar(0)).trimmed().isEmpty())
            m_Transcript.Clear();
        ApplyDefaultPrompt();
        m_Transcript.ClearUndoHistory();
    }
    m_Transcript.SetModified(false);
    // A view not shown yet (a tab being opened) has no size of its own: the
    // text is laid out once, when it is shown at the size its tab gives it.
    // Its colouring starts after that layout, which has the processors to itself.
    m_bLayoutPending = true;
    if (isVisible())
        Relayout();
    update();
}

void CAiView::StartPendingRead()
{
    if (m_Load && m_Load->read)
        StartLoadStep(std::exchange(m_Load->read, nullptr));
}

void CAiView::StartLoadStep(std::function<void()> work)
{
    ++m_Load->steps;
    m_Load->step = std::make_unique<ChatLoadStep>(work);
    if (!m_Load->step->Start()) {
        // No thread to be had: the step runs here.
        m_Load->step.reset();
        work();
    }
    m_LoadPoll.start(5, this);
}

void CAiView::TakeLoadStep()
{
    ChatLoad::Made& made = *m_Load->made;
    m_Load->step.reset();
    if (!made.ok) {
        EndLoad(false, made.error);
        return;
    }
    if (!made.setup) {
        // Read: laid out next at the width the view shows it at, when it has one.
        if (!isVisible()) {
            m_Transcript.TakeLatinWidths(made.latinPixels, made.latin);
            m_Transcript.TakeLoadedCells(std::move(made.cells), nullptr, std::move(made.copy));
            EndLoad(true, {});
            return;
        }
        if (m_bLayoutPending)
            Relayout();
        m_Transcript.TakeLatinWidths(made.latinPixels, made.latin);
        made.setup = m_Transcript.PrepareWrap();
    } else if (made.laidOut || m_Load->steps > 4) {
        // (A layout that did not end after a few rounds is made again here.)
        m_Transcript.TakeLoadedCells(std::move(made.cells), made.laidOut ? made.setup.get() : nullptr,
                                     std::move(made.copy));
        EndLoad(true, {});
        return;
    } else {
        m_Transcript.MeasureUnmet(*made.setup);   // characters it met that were not measured yet
    }
    StartLoadStep([load = m_Load->made] { load->laidOut = TextRenderer::WrapWhole(load->cells, *load->setup); });
}

void CAiView::EndLoad(bool ok, const QString& error)
{
    m_LoadPoll.stop();
    // The reason may lie in what the steps made, which goes to a worker now.
    const QString why = error;
    const std::unique_ptr<ChatLoad> load = std::move(m_Load);
    FreeOnWorker(std::move(load->made));
    m_Transcript.m_bLocked = m_Busy;
    m_Transcript.m_Placeholder.clear();
    if (!ok) {
        m_Transcript.Clear();
        m_Doc.RefuseSaving();
    }
    AfterTranscriptRead();
    if (!ok && load->tell)
        TellUnreadable(load->path, why);
}

void CAiView::FinishLoading()
{
    while (m_Load) {
        StartPendingRead();
        // The step ends by itself: no events are handled meanwhile.
        while (m_Load->step && m_Load->step->IsRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        TakeLoadStep();
    }
}

void CAiView::CancelLoad()
{
    if (!m_Load)
        return;
    m_LoadPoll.stop();
    if (m_Load->step) {
        // It ends on its own; what it made goes with it.
        m_Load->step->AskToStop();
        CThread::HandOff(std::move(m_Load->step));
    }
    FreeOnWorker(std::move(m_Load->made));
    m_Load.reset();
    m_Transcript.m_bLocked = m_Busy;
    m_Transcript.m_Placeholder.clear();
}

bool CAiView::NeedsTranscript(QEvent* e) const
{
    switch (e->type()) {
    case QEvent::KeyPress: {
        const auto* k = static_cast<const QKeyEvent*>(e);
        const bool typing = !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                            && k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter;
        return !(InputIsActive() && typing);
    }
    case QEvent::InputMethod:
        return !InputIsActive();
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return !InRect(NodeRect(kInputText), static_cast<const QMouseEvent*>(e)->position().toPoint());
    default:
        return false;
    }
}

bool CAiView::TranscriptBytes(std::string& bytes, QString* error)
{
    const bool wasLoading = IsLoading();
    FinishLoading();
    if (wasLoading && m_Doc.SaveRefused()) {
        // The file turned out unreadable as it came in: the view holds none
        // of its conversation, and nothing is written.
        if (error)
            *error = QStringLiteral("The chat could not be read, so it is not saved over its file.");
        return false;
    }
    bytes = m_Transcript.SaveToBytes();
    return true;
}

void CAiView::TranscriptSaved()
{
    m_Transcript.SetModified(false);
}

void CAiView::SetTitleAndColorTag(const QString& title, int revision, int colorTag)
{
    m_TopBar->SetDocumentTitle(title, false, m_Doc.m_FolderName);
    m_TopBar->SetCounters(revision, colorTag);
    m_TopBar->SetColorTag(colorTag);
    m_TopBar->SetTagList(&m_Doc.m_Tags);
    SetDocumentsLabel();
    RefreshLinkedTags(true);
    ApplyTheme();
    update();
}

void CAiView::SideFileTakenBack()
{
    SetChatFontSize(m_Doc.m_FontSize);
    m_Transcript.SetStyleLabel(1, m_Doc.m_UserName);
    m_Transcript.SetStyleLabel(2, m_Doc.m_AssistantName);
    m_TopBar->SetTagList(&m_Doc.m_Tags);
    SetDocumentsLabel();
    ApplyTheme();
    Relayout();
    update();
}

void CAiView::SetDocumentsLabel()
{
    const QString names = m_Doc.m_Tags.GetItemsText();
    m_Transcript.SetStyleLabel(7, QStringLiteral("Documents: ") + (names.isEmpty() ? QStringLiteral("None") : names));
}

void CAiView::RefreshLinkedTags(bool force)
{
    TraitsItemList list;
    projectHost()->BuildDocumentTagList(list, force, &m_ProjectStamp);
    if (list.GetSize() > 0)
        m_Doc.m_Tags.UpdateLinkedItems(list);
}

void CAiView::MarkModified()
{
    if (m_Doc.TitleChanged())
        m_Doc.m_bModified = 1;
}

void CAiView::RenameDocument(const QString& title)
{
    m_Doc.SetTitle(CAiDoc::ShortTitle(title));
    m_Doc.m_Title = title;
    MarkModified();
    projectHost()->RenameProjectItem(m_Doc.GetPathName(), title);
}

void CAiView::UpdateDocumentsLine()
{
    m_Doc.PublishTags();
    SetDocumentsLabel();
    Relayout();
    update();
}

// ---- Commands ----------------------------------------------------------------

bool CAiView::OnCommand(int id)
{
    FinishLoading();
    emit commandRequested(id);
    if (!IsCommandEnabled(id))
        return false;
    switch (id) {
    case ID_LLM_SETTINGS: OnServerSettings(); return true;
    case ID_DARK_THEME: OnDarkTheme(); return true;
    case ID_PROMPT_TEMPLATE: OnPromptTemplate(); return true;
    case ID_START: OnStart(); return true;
    case ID_STOP: OnStop(); return true;
    case ID_CONTINUE: OnContinue(); return true;
    case ID_REMOVE_LAST: OnRemoveLast(); return true;
    case ID_CLEAR: OnClear(); return true;
    case ID_REPEAT: OnRepeat(); return true;
    case ID_REVERSE_ROLES: OnReverseRoles(); return true;
    case ID_SET_ROLEPLAY: OnSetRoleplay(); return true;
    case ID_SWAP_MESSAGES: OnSwapMessages(); return true;
    case ID_SWAP_TAGS: OnSwapMessagesAndTags(); return true;
    case ID_CTX_SETTINGS: OnCtxSettings(); return true;
    case ID_EDIT_EMBEDDING: OnEditEmbedding(); return true;
    case ID_EDIT_DOCUMENTS: OnEditDocuments(); return true;
    case ID_GLOBAL_SYSTEM: OnGlobalSystem(); return true;
    case ID_INCREASE_FONT: IncreaseFont(); return true;
    case ID_DECREASE_FONT: DecreaseFont(); return true;
    case ID_SELECT_ALL: Active().SelectAll(); update(); return true;
    case ID_UNDO: UndoTarget(false).Undo(); Relayout(); update(); return true;
    case ID_REDO: UndoTarget(true).Redo(); Relayout(); update(); return true;
    case ID_COPY: if (Active().Copy()) update(); return true;
    case ID_PASTE: {
        const bool input = InputIsActive();
        if (!Active().Paste())
            return true;
        if (input) {
            m_bRelayout = 1;
            m_PasteTimer.start(200, this);
        }
        update();
        return true;
    }
    case ID_FIND: return true;
    case ID_SAVE: SaveDocument(); return true;
    case ID_EXPORT: OnExport(); return true;
    case ID_PRINT:
    case ID_PRINT_DIRECT: {
        QPrinter printer;
        tw::print::ApplyPageSetup(printer);
        QPrintDialog dlg(&printer, this);
        if (runAiDialog(dlg) == QDialog::Accepted)
            PrintTo(&printer);
        return true;
    }
    case ID_PRINT_PREVIEW: OnPrintPreview(); return true;
    default:
        return false;
    }
}

void CAiView::OnServerSettings()
{
    CAiLLMSettings dlg(this);
    dlg.m_Caption = QStringLiteral("Server Settings - AI Chat");
    dlg.m_ModelArray = m_Doc.m_ModelList;
    m_Doc.FollowDefaultServer();
    if (!m_Doc.m_ApiUrl.isEmpty()) {
        dlg.m_ResultUrl = m_Doc.m_ApiUrl;
        dlg.m_ResultKey = m_Doc.m_ApiKey;
        dlg.m_ResultModel = m_Doc.m_Model;
        dlg.m_ApiType = m_Doc.m_ApiType;
    }
    // "Set" stores the chat's server together with the dialog's fields.
    dlg.m_StoreChoice = [&dlg](QString* error) {
        return CAiDoc::StoreServer(dlg.m_ResultUrl, dlg.m_ResultKey, dlg.m_ResultModel, dlg.m_ApiType, error);
    };
    if (dlg.RunModal() != QDialog::Accepted)
        return;
    m_KeyInClearAccepted = dlg.m_ResultUrl;   // "Set" asked already where it had to
    m_Doc.SetServer(dlg.m_ResultUrl, dlg.m_ResultKey, dlg.m_ResultModel, dlg.m_ApiType);
    if (!dlg.m_ModelArray.isEmpty())
        m_Doc.ChangeSettings([&] { m_Doc.m_ModelList = dlg.m_ModelArray; });
}

void CAiView::OnDarkTheme()
{
    m_Doc.m_bDarkTheme = m_Doc.m_bDarkTheme ? 0 : 1;
    m_Doc.m_bModified = 1;
    ApplyTheme();
    Settings::setInt(kAiSection, QStringLiteral("AiDefaultDarkTheme"), m_Doc.m_bDarkTheme);
    update();
}

void CAiView::ApplyTheme()
{
    for (TextRenderer* r : {&m_Transcript, &m_Input}) {
        if (m_Doc.m_bDarkTheme)
            r->ApplyDarkTheme();
        else
            r->ApplyLightTheme();
    }
}

void CAiView::OnPromptTemplate()
{
    const QString file = aiData().FindDataFile(kDefaultPromptFile);
    QString text;
    if (!file.isEmpty())
        ReadUnicodeTextFile(file, text);
    RunPromptTemplate(text, false);
}

void CAiView::RunPromptTemplate(const QString& text, bool unsaved)
{
    CTextEntryDlg dlg(this);
    dlg.m_TemplateText = text;
    if (unsaved) {
        // Cancel asks before it drops it.
        dlg.OnInitDialog();
        dlg.m_TextWnd->m_Renderer.SetModified(true);
    }
    if (dlg.RunModal() != QDialog::Accepted)
        return;
    if (dlg.m_CloseMode == 0) {
        const QString target = aiData().GetUserFilePath(kDefaultPromptFile);
        QString error;
        if (!WriteUtf8TextFile(target, dlg.m_TemplateText, &error)) {
            // The text the writer set does not go with the dialog: it opens
            // again with it.
            ui::messageBox(this,
                           QStringLiteral("File could not be saved: ") + target + QStringLiteral("\r\n") + error
                               + QStringLiteral("\r\n\r\nThe prompt template editor opens again with your text."),
                           QString(), ui::MB_OK | ui::MB_ICONERROR);
            RunPromptTemplate(dlg.m_TemplateText, true);
            return;
        }
    } else if (dlg.m_CloseMode == 1) {
        m_Transcript.ReplaceWithString(StripLineComments(dlg.m_TemplateText));   // one undo step
        m_Transcript.RequestHighlight(0, m_Transcript.CellCount());
    }
    Relayout();
    update();
}

void CAiView::IncreaseFont()
{
    m_Doc.m_FontSize = m_Transcript.IncreaseFontSize();
    m_Input.SetFontSize(m_Doc.m_FontSize);
    Settings::setInt(kAiSection, QStringLiteral("FontSize"), m_Doc.m_FontSize);
    m_Doc.m_bModified = 1;
    Relayout();
}

void CAiView::DecreaseFont()
{
    m_Doc.m_FontSize = m_Transcript.DecreaseFontSize();
    m_Input.SetFontSize(m_Doc.m_FontSize);
    Settings::setInt(kAiSection, QStringLiteral("FontSize"), m_Doc.m_FontSize);
    m_Doc.m_bModified = 1;
    Relayout();
}

bool CAiView::OnExport()
{
    FinishLoading();
    const QString name = CAiDoc::ExportFileName(m_Doc.GetTitle());
    const QString folder = QFileInfo(m_Doc.GetPathName()).absolutePath();
    const QString path = ui::getSaveFileName(this, QStringLiteral("Export Chat"), folder + u'/' + name + QStringLiteral(".chat"),
                                             QStringLiteral("AI Chat (*.chat)"), QStringLiteral("chat"));
    if (path.isEmpty())
        return false;
    // A copy: the chat's own file still needs its changes, so its state stays.
    QString error;
    if (saveFileAtomic(path, m_Transcript.SaveToBytes(), &error))
        return true;
    ui::messageBox(this, QStringLiteral("File could not be saved: ") + path + QStringLiteral("\r\n") + error,
                   QString(), ui::MB_OK | ui::MB_ICONERROR);
    return false;
}

void CAiView::PrintTo(QPrinter* printer)
{
    FinishLoading();
    QPainter p(printer);
    if (!p.isActive())
        return;
    const QRect page = p.viewport();
    const QRect client(QPoint(0, 0), size());
    const double s = std::min(double(page.width()) / std::max(1, client.width()),
                              double(page.height()) / std::max(1, client.height()));
    p.scale(s, s);
    OnDraw(p, client);
}

void CAiView::OnPrintPreview()
{
    QPrinter printer;
    tw::print::ApplyPageSetup(printer);
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { PrintTo(printer); });
    hide();
    runAiDialog(preview);
    show();
}

void CAiView::SetBusy(bool busy)
{
    m_Busy = busy;
    for (TextRenderer* r : {&m_Transcript, &m_Input}) {
        if (busy)
            r->DestroySystemCaret();
        r->SetSelection(r->Caret(), r->Caret());
        r->m_bLocked = busy;
    }
    if (ButtonRendererItem* run = m_RunButtons.findItem(10))
        run->visible = !busy;
    if (ButtonRendererItem* spin = m_RunButtons.findItem(20))
        spin->visible = busy;
    // The prompt template's "Use now" replaces the transcript; Remove Last,
    // Regenerate, Reverse Roles and Roleplay rebuild it; Continue sends.
    for (int tool : {5, 7, 9, 10, 11, 12})
        if (ButtonRendererItem* item = m_ToolButtons.findItem(tool))
            item->enabled = !busy;
    if (busy) {
        m_TypingPhase = 0;
        m_bRelayout = 1;
        m_TypingTimer.start(60, this);
    } else {
        m_TypingTimer.stop();
        ActivateInput(true);
        m_Input.m_ActiveSince = std::max(m_Input.m_ActiveSince, m_Transcript.m_ActiveSince + 1);
    }
    update();
}

// ---- Layout ------------------------------------------------------------------

QString CAiView::StripLineComments(QString text)
{
    for (;;) {
        const int b = text.indexOf(QStringLiteral("//"));
        if (b < 0)
            return text;
        const int lf = text.indexOf(u'\n', b);
        if (lf < 0) {
            text.truncate(b);
            return text;
        }
        text.remove(b, lf - b + 1);
    }
}

int CAiView::InputRowHeight(int textHeight, int available, int minimum)
{
    // A third of the room at most, the least height included: on a short
    // view the transcript keeps the larger part.
    return std::min(std::max(textHeight, minimum), std::max(0, available / 3));
}

int CAiView::TopOffset() const
{
    const int tagRow = (m_Doc.m_Tags.itemHeight + 4);
    return tagRow + m_TitleFontHeight / 4 + m_TitleRowHeight;
}

void CAiView::BuildLayout()
{
    if (m_LayoutNodes.size() > 1)
        return;
    const int dpi = m_RunButtons.dpi;
    m_Layout.AddChild(kTranscript, true, 1);
    LayoutNode* above = m_Layout.AddChild(kPadAbove, false, 1);
    LayoutNode* row = m_Layout.AddChild(kInputRow, false, 0);
    LayoutNode* below = m_Layout.AddChild(kPadBelow, false, 1);
    LayoutNode* tools = m_Layout.AddChild(kToolStrip, false, 1);
    LayoutNode* left = row->AddChild(kLeftMargin, false, 1);
    row->AddChild(kInputText, true, 1);
    LayoutNode* run = row->AddChild(kRunStrip, false, 1);
    LayoutNode* right = row->AddChild(kRightMargin, false, 1);
    run->minimum = MulDiv(m_RunStripWidth, dpi, 96);
    tools->minimum = MulDiv(m_ToolbarHeight, dpi, 96);
    for (LayoutNode* n : {above, below, left, right})
        n->minimum = m_PadSize;
}

void CAiView::ArrangeLayout()
{
    BuildLayout();
    const int top = TopOffset();
    const int room = std::max(0, height() - top);
    const int dpi = m_RunButtons.dpi;
    int input = InputRowHeight(m_Input.ContentHeight(), room, m_MinInputHeight);
    // The transcript keeps half the room under the title: on a short view (a
    // small screen, a large scale factor) the pads above and below the input
    // give way first, down to the frame drawn round it, then the input row,
    // down to a line beside a smaller "Run".
    constexpr int kLeastPad = 4;
    const int leastRow = std::max(m_Input.LineStep(), MulDiv(kLeastInputRow, dpi, 96));
    const int tools = MulDiv(m_ToolbarHeight, dpi, 96);
    const int rest = room - room / 2 - tools;
    int pad = m_PadSize;
    if (2 * pad + input > rest)
        pad = std::clamp((rest - input) / 2, std::min(kLeastPad, m_PadSize), m_PadSize);
    input = std::max(std::min(input, leastRow), std::min(input, rest - 2 * pad));
    // "Run" stands in the row, its gap below it: never taller than the row.
    m_RunButtons.baseHeight = std::min(MulDiv(50, dpi, 96), input);
    if (LayoutNode* row = m_Layout.Find(kInputRow))
        row->minimum = input;
    for (int id : {kPadAbove, kPadBelow})
        if (LayoutNode* n = m_Layout.Find(id))
            n->minimum = pad;
    m_Layout.rect = {0, top, width(), std::max(top, height())};
    LayoutNode::Arrange(&m_Layout);
    FitToolButtons();
}

void CAiView::FitToolButtons()
{
    const RECT r = NodeRect(kToolStrip);
    const WRect strip{r.left, r.top, r.right, r.bottom};
    std::vector<ButtonRendererItem>& items = m_ToolButtons.items;
    for (ButtonRendererItem& item : items)
        item.visible = item.id != kMoreTools;
    const auto fits = [&] {
        m_ToolButtons.Layout(strip);
        return std::all_of(items.begin(), items.end(), [&](const ButtonRendererItem& item) {
            return !item.visible || item.rect.right <= strip.right;
        });
    };
    if (strip.left >= strip.right || fits())
        return;
    // The gap goes first, then the buttons from the end, until "More" fits
    // after the ones left.
    m_ToolButtons.findItem(kMoreTools)->visible = true;
    m_ToolButtons.findItem(kToolGap)->visible = false;
    for (auto it = items.rbegin(); it != items.rend() && !fits(); ++it)
        if (it->id != kMoreTools)
            it->visible = false;
}

void CAiView::ShowMoreTools()
{
    std::vector<TextMenuItem> entries;
    for (const ButtonRendererItem& item : m_ToolButtons.items)
        if (!item.visible && item.id != kMoreTools && item.kind != ButtonRendererItem::Label)
            entries.push_back({item.id, item.label, item.enabled, false, false, {}});
    const ButtonRendererItem* more = m_ToolButtons.findItem(kMoreTools);
    const int chosen = ShowMenu(QPoint(more->rect.left, more->rect.bottom), entries);
    if (chosen != 0 && m_ToolButtons.onClick)
        m_ToolButtons.onClick(chosen);
}

void CAiView::Relayout()
{
    const bool loaded = m_bLayoutPending;
    m_bLayoutPending = false;
    ArrangeLayout();
    const RECT t = NodeRect(kTranscript);
    const RECT i = NodeRect(kInputText);
    m_Transcript.SetViewport(t.width(), t.height());
    m_Input.SetViewport(i.width(), i.height());
    // The input's height decides its row: once more with the wrapped input.
    const int before = NodeRect(kInputRow).height();
    ArrangeLayout();
    if (NodeRect(kInputRow).height() != before) {
        m_Transcript.SetVisibleHeight(NodeRect(kTranscript).height());
        m_Input.SetVisibleHeight(NodeRect(kInputText).height());
    }
    m_Input.TakeHeightChanged();
    if (loaded)
        m_Transcript.RequestHighlight(0, m_Transcript.CellCount());
    update();
}

void CAiView::RelayoutKeepWidths()
{
    ArrangeLayout();
    m_Transcript.SetVisibleHeight(NodeRect(kTranscript).height());
    m_Input.SetVisibleHeight(NodeRect(kInputText).height());
    update();
}

// ---- Painting ----------------------------------------------------------------

void CAiView::OnDraw(QPainter& p, const QRect& client)
{
    if (m_bLayoutPending)
        Relayout();
    const int top = TopOffset();
    p.save();
    p.setClipRect(QRect(client.left(), top, client.width(), client.height() - top));
    m_Layout.rect = {client.left(), top, client.right() + 1, std::max(top, client.bottom() + 1)};
    LayoutNode::Arrange(&m_Layout);
    const RECT tools = NodeRect(kToolStrip);
    const RECT transcript = NodeRect(kTranscript);
    const RECT inputArea = UnionRect(NodeRect(kPadAbove), NodeRect(kPadBelow));
    const RECT inputText = NodeRect(kInputText);
    const RECT runStrip = NodeRect(kRunStrip);
    auto q = [](const RECT& r) { return QRect(r.left, r.top, r.width(), r.height()); };
    auto w = [](const RECT& r) { return WRect{r.left, r.top, r.right, r.bottom}; };

    if (!tools.isEmpty()) {
        m_ToolButtons.background = m_Transcript.m_BackColor;
        p.fillRect(q(tools), qc(m_Transcript.m_BackColor));
        m_ToolButtons.Draw(&p, w(tools));
        p.fillRect(QRect(tools.left, tools.bottom - 1, tools.width(), 1), qc(scaled(m_Transcript.m_BackColor, 0.8)));
    }
    if (!transcript.isEmpty())
        m_Transcript.Paint(p, q(transcript));

    m_InputFrameColor = m_Transcript.m_BackColor;
    m_InputBoxColor = m_Input.m_BackColor;
    m_InputAreaRect = inputArea;
    if (!inputArea.isEmpty()) {
        p.save();
        p.setClipRect(q(inputArea));
        p.fillRect(q(inputArea), qc(m_InputFrameColor));
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(qc(m_InputBoxColor));
        p.setPen(qc(m_InputBoxColor));
        p.drawRoundedRect(QRectF(inputArea.left + 8, inputArea.top + 8, inputArea.width() - 16,
                                 inputArea.height() - 16),
                          m_InputCornerRadius, m_InputCornerRadius);
        p.restore();
    }
    if (!inputText.isEmpty())
        m_Input.Paint(p, q(inputText));
    if (!runStrip.isEmpty()) {
        m_RunButtons.background = m_Input.m_BackColor;
        m_RunButtons.Draw(&p, w(runStrip));
    }
    p.restore();

    if (m_bRelayout) {
        m_bRelayout = 0;
        ArrangeLayout();
        m_Transcript.SetVisibleHeight(NodeRect(kTranscript).height());
        m_Input.SetVisibleHeight(NodeRect(kInputText).height());
    }
}

void CAiView::paintEvent(QPaintEvent*)
{
    // Straight into the window's own back buffer: a paint per streamed piece
    // copies no whole-view image of its own.
    QPainter p(this);
    p.fillRect(rect(), qc(m_Transcript.m_BackColor));
    try {
        OnDraw(p, rect());
    } catch (const std::runtime_error&) {
        // A renderer without its back buffer this time: it draws straight away next time.
        m_Transcript.m_bDoubleBuffer = false;
        m_Input.m_bDoubleBuffer = false;
    }
    StartPendingRead();
}

void CAiView::resizeEvent(QResizeEvent*)
{
    m_TopBar->setGeometry(0, 0, width(), TopOffset() + 1);
    Relayout();
}

void CAiView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_bLayoutPending)
        Relayout();
}

// ---- Input -------------------------------------------------------------------

void CAiView::ActivateInput(bool input)
{
    TextRenderer& on = input ? m_Input : m_Transcript;
    TextRenderer& off = input ? m_Transcript : m_Input;
    off.DestroySystemCaret();
    off.SetActive(false);
    off.m_ActiveSince = 0;
    on.SetActive(true);
    on.m_ActiveSince = std::max<uint64_t>(on.m_ActiveSince, 1);
    if (hasFocus())
        on.CreateSystemCaret();
}

int CAiView::ShowMenu(QPoint point, const std::vector<TextMenuItem>& items)
{
    QMenu menu(this);
    fillMenu(menu, items);
    QAction* chosen = menu.exec(mapToGlobal(point));
    return chosen ? chosen->data().toInt() : 0;
}

bool CAiView::event(QEvent* e)
{
    if (m_Load && NeedsTranscript(e))
        FinishLoading();
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->modifiers() & Qt::ControlModifier) {
            switch (k->key()) {
            case Qt::Key_A: case Qt::Key_C: case Qt::Key_V: case Qt::Key_X: case Qt::Key_Y: case Qt::Key_Z:
                e->accept();
                return true;
            default:
                break;
            }
        }
    }
    return QWidget::event(e);
}

void CAiView::mousePressEvent(QMouseEvent* e)
{
    const QPoint pt = e->position().toPoint();
    if (e->button() == Qt::RightButton) {
        const bool input = InRect(NodeRect(kInputText), pt);
        if (!input && !InRect(NodeRect(kTranscript), pt))
            return;
        ActivateInput(input);
        if ((input ? m_Input : m_Transcript).OnContextMenu(pt))
            update();
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    m_bMouseDown = true;
    bool changed = false;
    if (InRect(NodeRect(kToolStrip), pt))
        changed = m_ToolButtons.OnLButtonDown(pt);
    else if (InRect(NodeRect(kRunStrip), pt))
        changed = m_RunButtons.OnLButtonDown(pt);
    else if (InRect(NodeRect(kTranscript), pt)) {
        ActivateInput(false);
        m_Transcript.CreateSystemCaret();
        changed = m_Transcript.OnLButtonDown(pt, e->modifiers());
        changed = true;
    } else if (InRect(NodeRect(kInputText), pt)) {
        ActivateInput(true);
        m_Input.CreateSystemCaret();
        changed = m_Input.OnLButtonDown(pt, e->modifiers());
        changed = true;
    }
    if (changed)
        update();
}

void CAiView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_bMouseDown = false;
    const QPoint pt = e->position().toPoint();
    bool changed = m_ToolButtons.OnLButtonUp(pt);
    changed |= m_RunButtons.OnLButtonUp(pt);
    changed |= m_Transcript.OnLButtonUp(pt);
    changed |= m_Input.OnLButtonUp(pt);
    if (changed)
        update();
}

void CAiView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint pt = e->position().toPoint();
    if (InRect(NodeRect(kInputText), pt)) {
        if (m_Input.OnLButtonDblClk(pt))
            update();
    } else if (InRect(NodeRect(kTranscript), pt)) {
        const bool changed = m_Transcript.OnLButtonDblClk(pt);
        const QString word = m_Transcript.GetSelectedText().trimmed();
        if (!word.isEmpty() && editorHost().requestThesaurusLookup)
            editorHost().requestThesaurusLookup(word, std::string(), true);
        if (changed)
            update();
    }
}

void CAiView::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pt = e->position().toPoint();
    bool changed = false;
    if (m_bMouseDown) {
        changed = Active().OnMouseMove(pt);
    } else if (InRect(NodeRect(kToolStrip), pt)) {
        changed = m_ToolButtons.OnMouseMove(pt);
    } else if (InRect(NodeRect(kRunStrip), pt)) {
        changed = m_RunButtons.OnMouseMove(pt);
    } else {
        changed = m_ToolButtons.OnMouseMove(pt) | m_RunButtons.OnMouseMove(pt);
        if (InRect(NodeRect(kTranscript), pt))
            changed |= m_Transcript.OnMouseMove(pt);
        else if (InRect(NodeRect(kInputText), pt))
            changed |= m_Input.OnMouseMove(pt);
    }
    bool ibeam = false;
    if (InRect(NodeRect(kInputText), pt))
        ibeam = m_Input.OnSetCursor(pt);
    else if (InRect(NodeRect(kTranscript), pt))
        ibeam = m_Transcript.OnSetCursor(pt);
    setCursor(ibeam ? Qt::IBeamCursor : Qt::ArrowCursor);
    if (changed)
        update();
}

void CAiView::wheelEvent(QWheelEvent* e)
{
    const int delta = e->angleDelta().y();
    if (e->modifiers() & Qt::ControlModifier) {
        if (delta > 0)
            IncreaseFont();
        else
            DecreaseFont();
        e->accept();
        return;
    }
    const QPoint pt = e->position().toPoint();
    TextRenderer* r = InRect(NodeRect(kInputText), pt) ? &m_Input
                      : InRect(NodeRect(kTranscript), pt) ? &m_Transcript : nullptr;
    if (r && r->OnMouseWheel(e->modifiers(), delta))
        update();
    e->accept();
}

void CAiView::AfterKey(bool changed)
{
    if (changed) {
        Active().ResetCaretBlink();
        update();
    }
    if (m_Input.TakeHeightChanged())
        RelayoutKeepWidths();
}

void CAiView::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && InputIsActive() && !m_Busy
        && !(mods & (Qt::ShiftModifier | Qt::ControlModifier))) {
        OnStart();
        e->accept();
        return;
    }
    if ((mods & Qt::ControlModifier) && key == Qt::Key_S) {
        OnCommand(ID_SAVE);
        e->accept();
        return;
    }
    if ((mods & Qt::ControlModifier) && key == Qt::Key_V) {
        OnCommand(ID_PASTE);
        e->accept();
        return;
    }
    if ((mods & Qt::ControlModifier) && (key == Qt::Key_Z || key == Qt::Key_Y)) {
        OnCommand(key == Qt::Key_Y || (mods & Qt::ShiftModifier) ? ID_REDO : ID_UNDO);
        e->accept();
        return;
    }
    TextRenderer& r = Active();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        AfterKey(r.m_bLocked ? false : r.OnChar(13, mods));
        e->accept();
        return;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape) {
        e->ignore();
        return;
    }
    if (r.OnKeyDown(key, mods)) {
        AfterKey(true);
        e->accept();
        return;
    }
    const QString text = e->text();
    if (text.isEmpty() || (mods & (Qt::ControlModifier | Qt::MetaModifier))) {
        e->ignore();
        return;
    }
    bool handled = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            handled |= r.OnChar(c, mods, text[i + 1].unicode());
            ++i;
        } else {
            handled |= r.OnChar(c, mods);
        }
    }
    AfterKey(handled);
    e->accept();
}

void CAiView::inputMethodEvent(QInputMethodEvent* e)
{
    const QString text = e->commitString();
    bool handled = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the basic plane goes in whole, as a key types it.
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            handled |= Active().OnChar(c, {}, text[i + 1].unicode());
            ++i;
        } else {
            handled |= Active().OnChar(c);
        }
    }
    AfterKey(handled);
    e->accept();
}

void CAiView::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    Active().CreateSystemCaret();
    const int flash = QApplication::cursorFlashTime();
    if (flash > 0)
        m_Blink.start(flash / 2, this);
    RefreshLinkedTags(false);
    update();
}

void CAiView::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    m_Blink.stop();
    update();
}

void CAiView::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == m_TypingTimer.timerId()) {
        if (!m_RunButtons.OnTimer())
            return;
        m_TypingPhase += 2;
        if (m_TypingPhase > 40)
            m_TypingPhase = 0;
        switch (m_TypingPhase) {
        case 0: m_Input.m_BusyPlaceholder = QStringLiteral("Is typing"); break;
        case 10: m_Input.m_BusyPlaceholder = QStringLiteral("Is typing ."); break;
        case 20: m_Input.m_BusyPlaceholder = QStringLiteral("Is typing .."); break;
        case 30: m_Input.m_BusyPlaceholder = QStringLiteral("Is typing ..."); break;
        default: break;
        }
        update();
    } else if (e->timerId() == m_PasteTimer.timerId()) {
        m_PasteTimer.stop();
        update();
    } else if (e->timerId() == m_LoadPoll.timerId()) {
        if (m_Load && m_Load->read) {
            if (!isVisible())
                StartPendingRead();
        } else if (m_Load && !(m_Load->step && m_Load->step->IsRunning()))
            TakeLoadStep();
        else if (!m_Load)
            m_LoadPoll.stop();
    } else if (e->timerId() == m_Blink.timerId()) {
        Active().ToggleCaretBlink();
        update();
    } else {
        QWidget::timerEvent(e);
    }
}

// --- recovery copies ------------------------------------------------------------

bool CAiView::CaptureRecoveryCopy(std::vector<tw::recovery::File>& files)
{
    FinishLoading();
    // A chat whose file could not be read is never saved over it, so what was
    // typed in it since lives only here until it is exported.
    if (!IsModified())
        return false;
    files.push_back({QStringLiteral(".chat"), m_Transcript.SaveToBytes()});
    files.push_back({companionSuffix(Companion::SideFile), m_Doc.MetaBytes()});
    // A side file that could not be read: the copy's holds what was shown in
    // its place as well as this session's changes, and its restore must take
    // neither for the side file's own: beside it, what stood in for it.
    if (m_Doc.SideFileUnread())
        files.push_back({QLatin1String(tw::recovery::kSideFileKeptSuffix), m_Doc.StandInMetaBytes()});
    // The embedding is written when it is edited; the copy carries it so that
    // the recovered chat opens with it. It may be large: the writer thread
    // reads it.
    tw::recovery::File embedding{companionSuffix(Companion::Embedding), {}};
    embedding.readFrom = CAiDoc::EmbeddingPath(m_Doc.GetPathName());
    embedding.readLimit = qint64(256) << 20;
    files.push_back(std::move(embedding));
    return true;
}

bool CAiView::RestoreRecoveryCopy(const QString& path, QString* error)
{
    const QString realPath = m_Doc.GetPathName();
    // A file that could not be read stays unwritten: the recovered chat is kept by an export.
    const bool refused = m_Doc.SaveRefused();
    const QString copyBase = path.left(path.lastIndexOf(u'.'));
    const bool sideFileUnread = m_Doc.SideFileUnread() || QFileInfo::exists(copyBase + QLatin1String(tw::recovery::kSideFileKeptSuffix));
    const bool read = m_Doc.OnOpenDocument(path);
    FinishLoading();
    if (!read || m_Doc.SaveRefused()) {
        if (error)
            *error = QStringLiteral("The recovered chat could not be read: ") + path;
        // The view shows what it read; its own file is opened again.
        m_Doc.OnOpenDocument(realPath);
        FinishLoading();
        return false;
    }
    m_Doc.m_OpenedPath = realPath;
    m_Doc.m_FolderName = QFileInfo(realPath).absoluteDir().dirName().toLower();
    m_Doc.SetPathName(realPath);
    m_Doc.m_bModified = 1;
    if (refused)
        m_Doc.RefuseSaving();
    // The side file is kept again with what stood in for it when the copy was
    // taken: read now (or at a save once the disk gives it), the copy's
    // changes go on top of it field by field.
    std::string shown;
    const QString keptFile = copyBase + QLatin1String(tw::recovery::kSideFileKeptSuffix);
    const bool keptWithItsStandIn =
        sideFileUnread && tw::readWholeFile(keptFile, shown, qint64(64) << 20, nullptr, tw::ReadFailure::CallerSays) &&
        m_Doc.KeepSideFileAfterRestore(realPath, shown);
    if (sideFileUnread && !keptWithItsStandIn) {
        // A copy without its stand-in (an earlier version's): the chat's own
        // side file holds what the copy could not: it is read now, with this
        // session's tags added; one that still cannot be read is claimed by
        // that read and kept as it is.
        const std::vector<TraitsItem> sessionTags = m_Doc.m_Tags.items;
        m_Doc.LoadMeta(realPath);
        // Still kept, the chat shows this session's tags on top of nothing:
        // they are the writer's, stored once the side file can be read.
        TraitsItemList read;
        read.SwapItems(m_Doc.m_Tags);
        for (const TraitsItem& tag : sessionTags)
            m_Doc.m_Tags.AppendItem(&tag);
        MergeTagsReadAgain(m_Doc.m_Tags, {}, read, CAiDoc::MetaPath(realPath), this);
        m_Doc.m_bModified = 1;
    }
    SetDocumentsLabel();
    return true;
}

} // namespace tw
