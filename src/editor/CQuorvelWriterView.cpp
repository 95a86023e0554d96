#include "editor/CQuorvelWriterView.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QShortcut>
#include <QRegularExpression>

#include <Qsci/qsciprinter.h>
#include <Qsci/qsciscintillabase.h>

#include "assistants/AssistantDialogs.h"
#include "controls/PageSetup.h"
#include "core/Thread.h"
#include "editor/CQuorvelWriterCtrl.h"
#include "editor/EditorHost.h"
#include "editor/EditorLayer.h"
#include "editor/CTextEditroTopBar.h"
#include "editor/ManuscriptTopBarOwner.h"
#include "editor/FindReplaceDlg.h"
#include "editor/IndicatorRuns.h"
#include "editor/TextReplace.h"
#include "items/TraitsItemList.h"
#include "navigation/ProjectHost.h"
#include "platform/ClipboardText.h"
#include "platform/CodePage.h"
#include "platform/FileIO.h"
#include "platform/PostEvent.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"
#include "platform/WaitCursor.h"
#include "project/DocumentFiles.h"

// The editing component's loader of a text on another thread (what its
// SCI_CREATELOADER gives): the text goes in on a worker, and the window thread
// takes it as a document. The component declares this interface in a header
// its package does not ship, so it is declared here as the component has it:
// the same name, in the global namespace, with the same functions in the same
// order. Its objects are the component's own documents, of which this is a
// base; a class of another name (or in another namespace) would not be one.
class ILoader {
public:
    virtual int Release() = 0;
    // 0, or the component's SC_STATUS_ code of a failure.
    virtual int AddData(const char* data, std::ptrdiff_t length) = 0;
    // The document, with one reference the caller lets go of.
    virtual void* ConvertToDocument() = 0;
};

namespace {

// The view's own keys (the editing commands are the control's).
struct ViewShortcut {
    const char* command;
    const char* key;
    void (*run)(CQuorvelWriterView&);
};
const ViewShortcut kShortcuts[] = {
    {"Find...", "Ctrl+F", [](CQuorvelWriterView& v) { v.ShowFindReplace(false); }},
    {"Replace...", "Ctrl+H", [](CQuorvelWriterView& v) { v.ShowFindReplace(true); }},
    {"Print...", "Ctrl+P", [](CQuorvelWriterView& v) { v.Print(); }},
};

// A whole-text highlight of a longer text shows the wait cursor.
constexpr int kWaitCursorBytes = 4096;
const char kWordChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_'-";

// The markers' indicators: style, colour (0x00BBGGRR) and alpha.
struct MarkerStyle {
    int indicator;
    int style;
    int colour;
    int alpha;
};
constexpr MarkerStyle kMarkerStyles[] = {
    {10, QsciScintillaBase::INDIC_GRADIENTCENTRE, 0x0000FF, 60},
    {11, QsciScintillaBase::INDIC_STRIKE, 0x0000FF, 70},
    {12, QsciScintillaBase::INDIC_GRADIENTCENTRE, 0xFF0000, 50},
    {13, QsciScintillaBase::INDIC_GRADIENTCENTRE, 0x0099FF, 80},
    {14, QsciScintillaBase::INDIC_GRADIENTCENTRE, 0x60D339, 80},
};

// The indicator runs of the editing control.
class CtrlRuns : public IndicatorRuns {
public:
    explicit CtrlRuns(const CQuorvelWriterView& view) : m_view(view) {}
    int Length() override { return int(m_view.Sci(QsciScintillaBase::SCI_GETLENGTH)); }
    int ValueAt(int indicator, int position) override
    {
        return int(m_view.Sci(QsciScintillaBase::SCI_INDICATORVALUEAT, indicator, position));
    }
    int RunStart(int indicator, int position) override
    {
        return int(m_view.Sci(QsciScintillaBase::SCI_INDICATORSTART, indicator, position));
    }
    int RunEnd(int indicator, int position) override
    {
        return int(m_view.Sci(QsciScintillaBase::SCI_INDICATOREND, indicator, position));
    }

private:
    const CQuorvelWriterView& m_view;
};

// The text as the running count reads it.
class CtrlText : public RunningWordCount::Source {
public:
    explicit CtrlText(const CQuorvelWriterCtrl& ctrl) : m_ctrl(ctrl) {}
    int Length() override { return int(m_ctrl.Sci(QsciScintillaBase::SCI_GETLENGTH)); }
    void ReadRange(int from, int to, char* out) override
    {
        m_ctrl.SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, long(from), long(to), out);
    }

private:
    const CQuorvelWriterCtrl& m_ctrl;
};

bool isNeverLookedUp(const QString& word, bool alsoPunctuation)
{
    if (word.isEmpty() || word == u" ")
        return true;
    if (!alsoPunctuation)
        return false;
    return word == u"\n" || word == u"." || word == u"\"" || word == u"?" || word == u"!" || word == u",";
}

// A folder component named "Archive".
bool isArchivedPath(const QString& path)
{
    const QStringList parts = path.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    for (int i = 0; i + 1 < parts.size(); ++i)
        if (parts.at(i) == QStringLiteral("Archive"))
            return true;
    return false;
}

// A file read whole, kept open for the word marks, which read it again in
// parts instead of holding a copy of the text beside the editor's. A save
// writes a new file and renames it over this one: what is open here keeps
// the bytes that were read.
class OpenedFile {
public:
    explicit OpenedFile(int fd) : m_fd(fd) {}
    ~OpenedFile() { ::close(m_fd); }
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    // Appends the n bytes at `from`; false when they cannot all be read.
    bool Read(size_t from, size_t n, std::string& out) const
    {
        const size_t had = out.size();
        out.resize(had + n);
        for (size_t got = 0; got < n;) {
            const ssize_t r = ::pread(m_fd, out.data() + had + got, n - got, off_t(from + got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0) {
                out.resize(had);
                return false;
            }
            got += size_t(r);
        }
        return true;
    }

private:
    int m_fd;
};

// The text of a file read whole, as the word marks read it.
WordMarksText FileText(std::shared_ptr<const OpenedFile> file, size_t length)
{
    WordMarksText text;
    text.length = length;
    text.read = [file = std::move(file)](size_t from, size_t n, std::string& out) { return file->Read(from, n, out); };
    return text;
}

// What a worker reading a file hands to the window thread: the file's text as
// a document of the editing component, built on the worker, which the
// window thread only puts into its editor. The word-marks worker reads the
// file again rather than a copy of its text.
struct LoadResult {
    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;
    ILoader* loader = nullptr;                  // the text as it comes in
    std::shared_ptr<const OpenedFile> file;     // once read whole
    size_t length = 0;             // the bytes in the text
    bool whole = false;            // the text holds the whole file
    bool crlf = false;             // its first line ends with CR LF
    QString error;
    LoadResult() = default;
    LoadResult(const LoadResult&) = delete;
    LoadResult& operator=(const LoadResult&) = delete;
    ~LoadResult()
    {
        if (loader)
            loader->Release();
    }
};

// A file is read, and put into the text, in blocks of this size.
constexpr size_t kLoadBlock = size_t(256) << 10;
// The component makes room for a file of up to this size at once.
constexpr off_t kRoomMadeAtOnce = off_t(1) << 30;

// Files come in one at a time: loaders side by side only took turns at the
// processors, and kept the process's memory map busy for the window thread.
std::mutex& fileLoadTurn()
{
    static std::mutex turn;
    return turn;
}

// Reads an open file into a loader, in blocks, and says when it is done.
class FileLoadWorker : public CThread {
public:
    FileLoadWorker(int fd, std::shared_ptr<LoadResult> result, std::function<void()> done)
        : m_fd(fd), m_result(std::move(result)), m_done(std::move(done))
    {
    }
    ~FileLoadWorker() override
    {
        StopAndJoin();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    void AskToStop() { m_bStop = true; }

protected:
    void Run() override
    {
        QString error;
        bool crlf = false;
        size_t length = 0;
        ReadAll(error, crlf, length);
        {
            std::lock_guard<std::mutex> lock(m_result->mutex);
            m_result->whole = error.isEmpty();
            m_result->length = length;
            m_result->crlf = crlf;
            m_result->error = error;
            if (m_result->whole) {
                m_result->file = std::make_shared<const OpenedFile>(std::exchange(m_fd, -1));
            } else if (m_result->loader) {
                // What came in of a file not read whole goes at once.
                std::exchange(m_result->loader, nullptr)->Release();
            }
            m_result->finished = true;
        }
        m_result->finishedChanged.notify_all();
        if (m_done)
            m_done();
    }

private:
    // Each block goes into the loader as soon as it is read: the file is
    // never held whole beside the text. The block read into is given back,
    // and the turn passed on, before the text is said to be there.
    void ReadAll(QString& error, bool& crlf, size_t& length)
    {
        std::unique_lock<std::mutex> turn(fileLoadTurn());
        std::string block;
        try {
            block.resize(kLoadBlock);
        } catch (const std::bad_alloc&) {
            error = QStringLiteral("there is not enough memory for the text");
        }
        bool lineEndSeen = false;
        char last = 0;
        while (error.isEmpty()) {
            if (StopRequested()) {
                error = QStringLiteral("stopped");
                break;
            }
            const ssize_t n = ::read(m_fd, block.data(), block.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = QString::fromLocal8Bit(std::strerror(errno));
                break;
            }
            if (n == 0)
                break;
            if (!lineEndSeen)
                if (const void* lf = std::memchr(block.data(), '\n', size_t(n))) {
                    const size_t at = size_t(static_cast<const char*>(lf) - block.data());
                    crlf = at > 0 ? block[at - 1] == '\r' : last == '\r';
                    lineEndSeen = true;
                }
            last = block[size_t(n) - 1];
            if (const int status = m_result->loader->AddData(block.data(), n); status != 0) {
                error = status == QsciScintillaBase::SC_STATUS_BADALLOC
                            ? QStringLiteral("there is not enough memory for the text")
                            : QStringLiteral("the editor did not take the text");
                break;
            }
            length += size_t(n);
        }
        block = std::string();
        if (!error.isEmpty()) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    int m_fd;
    std::shared_ptr<LoadResult> m_result;
    std::function<void()> m_done;
};

} // namespace

// A file coming in on a worker, and what the document set up meanwhile.
struct CQuorvelWriterView::BackgroundLoad {
    std::shared_ptr<LoadResult> result;
    std::unique_ptr<FileLoadWorker> worker;
    QString path;
    bool readOnly = false;
    bool titled = false;   // the document gave its title and modes
    bool waitsToBeShown = false;   // read whole behind another tab: taken when shown or needed
    std::optional<std::vector<int32_t>> markerStarts, markerEnds, markerKinds, bookmarkLines;
    bool followEdits = false;   // for later marks, from the text that comes in
    std::optional<std::string> followedBefore;   // and the changes followed before it was copied
    int caret = -1;
    int storedWords = -1;
};

// The editing control as the highlighter's text and indicators.
int CQuorvelWriterView::HighlightView::Length()
{
    return int(m_view.Sci(QsciScintillaBase::SCI_GETLENGTH));
}

std::string CQuorvelWriterView::HighlightView::Bytes(int from, int to)
{
    return m_view.Bytes(from, to);
}

void CQuorvelWriterView::HighlightView::Fill(int indicator, int from, int length)
{
    using S = QsciScintillaBase;
    m_view.Sci(S::SCI_SETINDICATORCURRENT, indicator);
    m_view.Sci(S::SCI_SETINDICATORVALUE, indicator);
    m_view.Sci(S::SCI_INDICATORFILLRANGE, from, length);
}

void CQuorvelWriterView::HighlightView::Clear(int indicator, int from, int length)
{
    using S = QsciScintillaBase;
    m_view.Sci(S::SCI_SETINDICATORCURRENT, indicator);
    m_view.Sci(S::SCI_INDICATORCLEARRANGE, from, length);
}

// --- construction -------------------------------------------------------------

CQuorvelWriterView::CQuorvelWriterView(int kind, QWidget* parent) : QWidget(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("ManuscriptView"));
    m_Doc.SetView(this, this);
    connect(&m_Doc, &CQuorvelWriterDoc::titleChanged, this, &CQuorvelWriterView::titleChanged);

    m_ReadHard = m_ReadingLevelsShown.getInt(QStringLiteral("Settings"), QStringLiteral("ReadHard"), 14);
    m_ReadVHard = m_ReadingLevelsShown.getInt(QStringLiteral("Settings"), QStringLiteral("ReadVHard"), 20);

    // The menu font of the system is the application font here.
    QFontInfo menuFont(QApplication::font());
    m_Metrics = ComputeStripMetrics(menuFont.pixelSize());
    m_StatusHeight = m_Metrics.statusHeight;

    m_TopBar = new CTextEditroTopBar(this);
    m_TopBarOwner = std::make_unique<ManuscriptTopBarOwner>(this);
    m_TopBar->m_Owner = m_TopBarOwner.get();
    m_TopBar->m_nTitleFontHeight = m_Metrics.titleFontHeight;
    m_TopBar->m_nTitleRowHeight = m_Metrics.titleRowHeight;
    m_TopBar->OnInitDialog();
    m_Ctrl = new CQuorvelWriterCtrl(this);
    m_Ctrl->raise();
    m_ReadFailedBanner = new QLabel(this);
    m_ReadFailedBanner->setObjectName(QStringLiteral("ReadFailedBanner"));
    m_ReadFailedBanner->setTextFormat(Qt::PlainText);
    m_ReadFailedBanner->setWordWrap(true);
    m_ReadFailedBanner->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_ReadFailedBanner->setContentsMargins(6, 4, 6, 4);
    m_ReadFailedBanner->setAutoFillBackground(true);
    QPalette banner = m_ReadFailedBanner->palette();
    banner.setColor(QPalette::Window, QColor(0xFF, 0xF1, 0xC6));
    banner.setColor(QPalette::WindowText, QColor(0x5A, 0x3A, 0x00));
    m_ReadFailedBanner->setPalette(banner);
    m_ReadFailedBanner->hide();
    SetupEditor();
    setFocusProxy(m_Ctrl);
    // The writer's input while a file comes in waits for its text (see eventFilter).
    m_Ctrl->installEventFilter(this);
    m_Ctrl->viewport()->installEventFilter(this);

    m_LookupTimer.setSingleShot(true);
    m_LookupTimer.setInterval(kLookupDelayMs);
    connect(&m_LookupTimer, &QTimer::timeout, this, &CQuorvelWriterView::OnLookupTimer);
    m_CountTimer.setSingleShot(true);
    m_CountTimer.setInterval(kCountDelayMs);
    connect(&m_CountTimer, &QTimer::timeout, this, &CQuorvelWriterView::UpdateWordCount);
    m_HighlightTimer.setSingleShot(true);
    connect(&m_HighlightTimer, &QTimer::timeout, this, &CQuorvelWriterView::OnHighlightStep);

    // The editing commands are the component's own keys; find, replace and print here.
    for (const ViewShortcut& k : kShortcuts) {
        auto* s = new QShortcut(QKeySequence(QString::fromLatin1(k.key)), this, nullptr, nullptr,
                                Qt::WidgetWithChildrenShortcut);
        s->setWhatsThis(QString::fromLatin1(k.command));
        connect(s, &QShortcut::activated, this, [this, run = k.run] { run(*this); });
    }

    m_HighlightMode = m_Doc.m_HighlightMode;
    m_SpellingMode = m_Doc.m_SpellingMode;
    UpdateStatusValues();
}

CQuorvelWriterView::~CQuorvelWriterView()
{
    CancelLoading();
    // It notices its stop flag at the next block of words; nothing it posted reaches a view that is gone.
    m_WordMarksWorker.reset();
    // The control outlives the view's members (it goes with the widget): what
    // it still reports must not reach them.
    m_Ctrl->disconnect(this);
    m_Ctrl->removeEventFilter(this);
    m_Ctrl->viewport()->removeEventFilter(this);
    m_CountTimer.stop();
    m_LookupTimer.stop();
    m_HighlightTimer.stop();
    // Nothing is saved here: whoever closes the window asked SaveBeforeClose first.
    while (!m_layers.empty())
        delete m_layers.back();
    m_Doc.SetView(nullptr, nullptr);
    m_TopBar->m_Owner = nullptr;
}

void CQuorvelWriterView::SetupEditor()
{
    using S = QsciScintillaBase;
    SetupDocumentSettings();
    for (const MarkerStyle& m : kMarkerStyles) {
        Sci(S::SCI_INDICSETSTYLE, m.indicator, m.style);
        Sci(S::SCI_INDICSETFORE, m.indicator, m.colour);
        Sci(S::SCI_INDICSETALPHA, m.indicator, m.alpha);
    }
    Sci(S::SCI_MARKERDEFINE, kBookmarkMarker, S::SC_MARK_BOOKMARK);
    Sci(S::SCI_MARKERSETBACK, kBookmarkMarker, 0x6F56E9);
    Sci(S::SCI_MARKERDEFINE, kArrowMarker, S::SC_MARK_ARROWS);
    Sci(S::SCI_MARKERSETFORE, kArrowMarker, 0x0000FF);
    Sci(S::SCI_USEPOPUP, 0);
    SetupIndicators();
    m_Ctrl->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_Ctrl, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowContextMenu(m_Ctrl->mapToGlobal(at)); });
    // Line numbers are hidden in every new view; margin 1 shows the line markers.
    Sci(S::SCI_SETMARGINWIDTHN, 0, 0);

    // The default style: black on white, "Verdana" 11 (DejaVu Sans here).
    Sci(S::SCI_STYLESETFORE, S::STYLE_DEFAULT, 0x000000);
    Sci(S::SCI_STYLESETBACK, S::STYLE_DEFAULT, 0xFFFFFF);
    Sci(S::SCI_STYLESETSIZE, S::STYLE_DEFAULT, 11);
    m_Ctrl->SendScintilla(S::SCI_STYLESETFONT, uintptr_t(S::STYLE_DEFAULT), "DejaVu Sans");
    Sci(S::SCI_STYLECLEARALL);
    Sci(S::SCI_SETWRAPMODE, S::SC_WRAP_WHITESPACE);
    Sci(S::SCI_SETMULTIPLESELECTION, 1);

    connect(m_Ctrl, &QsciScintillaBase::SCN_CHARADDED, this, &CQuorvelWriterView::OnCharAdded);
    connect(m_Ctrl, &CQuorvelWriterCtrl::aboutToChange, this, &CQuorvelWriterView::OnAboutToChange);
    connect(m_Ctrl, &CQuorvelWriterCtrl::changesMade, this, &CQuorvelWriterView::OnChangesMade);
    connect(m_Ctrl, &QsciScintillaBase::SCN_UPDATEUI, this, &CQuorvelWriterView::OnUpdateUi);
    connect(m_Ctrl, &CQuorvelWriterCtrl::painted, this, &CQuorvelWriterView::KeepCaretOnScreen);
    connect(m_Ctrl, &QsciScintillaBase::SCN_DOUBLECLICK, this, [this](int, int, int) { OnDoubleClick(); });
    connect(m_Ctrl, &QsciScintillaBase::SCN_MODIFYATTEMPTRO, this, &CQuorvelWriterView::OnModifyAttemptReadOnly);
    connect(m_Ctrl, &QsciScintillaBase::SCN_ZOOM, this, &CQuorvelWriterView::OnZoom);
    connect(m_Ctrl, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int, int type, const char*, int, int, int, int, int, int token, int) {
                if (type & QsciScintillaBase::SC_MOD_CONTAINER)
                    OnUndoStepOfMarkers(type, token);
            });
}

void CQuorvelWriterView::SetupDocumentSettings()
{
    using S = QsciScintillaBase;
    Sci(S::SCI_SETCODEPAGE, S::SC_CP_UTF8);
    m_Ctrl->SendScintilla(S::SCI_SETWORDCHARS, 0UL, static_cast<const char*>(kWordChars));
}

long CQuorvelWriterView::Sci(unsigned int message, unsigned long wParam, long lParam) const
{
    return m_Ctrl->SendScintilla(message, wParam, lParam);
}

bool CQuorvelWriterView::OpenDocument(const QString& path)
{
    if (!m_Doc.OnOpenDocument(path))
        return false;
    m_Doc.SetPathName(path);
    return true;
}

bool CQuorvelWriterView::OpenRecoveryCopy(const QString& path, const QString& copyPath)
{
    return m_Doc.RestoreRecoveryInto(path, copyPath);
}

int CQuorvelWriterView::DocumentKind() const
{
    return m_Doc.m_ItemKind != 0 ? m_Doc.m_ItemKind : m_kind;
}

bool CQuorvelWriterView::IsModified() const
{
    return m_Doc.IsModified() || m_Doc.m_Tags.modified;
}

bool CQuorvelWriterView::SaveModified()
{
    return m_Doc.SaveModified();
}

bool CQuorvelWriterView::SaveBeforeClose()
{
    return m_Doc.SaveBeforeClose();
}

bool CQuorvelWriterView::SaveDocument()
{
    return m_Doc.DoFileSave();
}

bool CQuorvelWriterView::ExportDocument()
{
    return m_Doc.DoSave(QString(), true);
}

bool CQuorvelWriterView::ReopenDocument(const QString& path)
{
    // Unsaved work is never dropped for another document.
    if (!m_Doc.SaveModified())
        return false;
    if (!m_Doc.OnOpenDocument(path))
        return false;
    m_Doc.SetPathName(path);
    return true;
}

bool CQuorvelWriterView::CaptureRecoveryCopy(std::vector<tw::recovery::File>& files)
{
    if (!IsModified())
        return false;
    tw::recovery::File text{QStringLiteral(".txt"), m_RecoverySpare->Take()};
    text.spare = m_RecoverySpare;
    tw::recovery::File meta{tw::companionSuffix(tw::Companion::SideFile), {}};
    if (!m_Doc.CaptureRecovery(text.bytes, meta.bytes)) {
        m_RecoverySpare->Keep(std::move(text.bytes));
        return false;
    }
    files.push_back(std::move(text));
    files.push_back(std::move(meta));
    if (m_Doc.KeepsItsSideFile()) {
        // With the changes followed for the side file's marks since the
        // opening: restored, the copy goes on from them.
        const MarkTrail& followed = m_Ctrl->LaterMarks();
        files.push_back({QLatin1String(tw::recovery::kSideFileKeptSuffix),
                         followed.IsOn() ? followed.Save() : std::string(1, '1')});
    }
    return true;
}

std::shared_ptr<tw::recovery::SpareBytes> CQuorvelWriterView::RecoverySpare(size_t& size)
{
    if (m_load || !IsModified())
        return nullptr;
    size = size_t(Sci(QsciScintillaBase::SCI_GETLENGTH));
    return m_RecoverySpare;
}

bool CQuorvelWriterView::RestoreRecoveryCopy(const QString& path, QString* error)
{
    if (m_Doc.RestoreRecovery(path))
        return true;
    if (error)
        *error = QStringLiteral("The recovered text could not be read: ") + path;
    return false;
}

bool CQuorvelWriterView::WorksInSteps() const
{
    // Behind another tab, neither the wrapping nor the walk goes on.
    return isVisible() && (m_Ctrl->WrapsInIdleSteps() || m_Style.DocumentPending());
}

// --- layout and the status strip -----------------------------------------------

void CQuorvelWriterView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceChildren();
    HighlightVisibleAhead();
}

void CQuorvelWriterView::PlaceChildren()
{
    const ManuscriptLayout l = LayoutManuscriptView(width(), height(), m_Metrics);
    m_TopBar->setGeometry(l.topBar);
    QRect editor = l.editor;
    if (!m_ReadFailedBanner->isHidden()) {
        const int h = std::min(editor.height(), m_ReadFailedBanner->heightForWidth(editor.width()));
        m_ReadFailedBanner->setGeometry(editor.left(), editor.top(), editor.width(), h);
        editor.setTop(editor.top() + h);
    }
    m_Ctrl->setGeometry(editor);
}

void CQuorvelWriterView::ShowReadFailure(const QString& path, const QString& reason)
{
    m_bLoadFailed = !path.isEmpty();
    m_bReadFailureSaidToTyping = false;
    if (m_bLoadFailed)
        m_ReadFailedBanner->setText(
            QStringLiteral("This text could not be read, so it is kept as it is: nothing typed here is taken, and "
                           "nothing is written over its file.\n%1%2")
                .arg(QDir::toNativeSeparators(path), reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
    if (m_ReadFailedBanner->isHidden() == !m_bLoadFailed)
        return;
    m_ReadFailedBanner->setVisible(m_bLoadFailed);
    PlaceChildren();
}

namespace {

// Calls done at the next turn of the event loop once the popup has gone
// (hidden, or destroyed).
class AfterPopup : public QObject {
public:
    AfterPopup(QWidget* popup, std::function<void()> done) : QObject(popup), m_done(std::move(done))
    {
        popup->installEventFilter(this);
    }
    ~AfterPopup() override { Post(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide) {
            Post();
            deleteLater();
        }
        return false;
    }

private:
    void Post()
    {
        if (!m_done)
            return;
        QMetaObject::invokeMethod(qApp, std::exchange(m_done, nullptr), Qt::QueuedConnection);
    }
    std::function<void()> m_done;
};

} // namespace

void CQuorvelWriterView::ReportOutsideMenus(const QString& text)
{
    // A text read on a worker fails at a later turn of the event loop, maybe
    // while a menu is open (the Folders tree's, whose right click opened this
    // tab): a report then would take the menu down. It waits for the menu.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        QPointer<CQuorvelWriterView> guard(this);
        new AfterPopup(popup, [guard, text] {
            if (guard)
                guard->ReportOutsideMenus(text);
        });
        return;
    }
    tw::ui::messageBox(this, text, QString(), tw::ui::MB_OK | tw::ui::MB_ICONERROR);
}

void CQuorvelWriterView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_bScrollToCaretOnShow) {
        m_bScrollToCaretOnShow = false;
        ScrollCaretIntoView();
    }
    // A text read whole while it was behind another tab comes in now, before
    // the tab is painted.
    if (m_load && m_load->waitsToBeShown)
        TakeLoadedText(true);
    HighlightVisibleAhead();
    // A walk that waited behind another tab goes on.
    if (m_Style.DocumentPending() && !m_HighlightTimer.isActive())
        m_HighlightTimer.start(0);
}

void CQuorvelWriterView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QRect strip = LayoutManuscriptView(width(), height(), m_Metrics).status;
    p.fillRect(strip, QColor(0xC8, 0xC8, 0xC8));
    strip.setTop(strip.top() + 1);
    p.fillRect(strip, QColor(0xF0, 0xF0, 0xF0));
    QFont font = QApplication::font();
    font.setPixelSize(std::max(1, int(0.8 * m_StatusHeight)));
    p.setFont(font);
    p.setPen(Qt::black);
    // On a narrow strip the statistics give way to the caret position.
    const QFontMetrics metrics(font);
    const int caretWidth = metrics.horizontalAdvance(m_CaretText);
    const QRect stats = StatisticsRect(strip, metrics.horizontalAdvance(m_StatusText), caretWidth);
    p.drawText(stats, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
               metrics.elidedText(m_StatusText, Qt::ElideRight, stats.width()));
    p.drawText(strip, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_CaretText);
}

void CQuorvelWriterView::UpdateStatusValues()
{
    using S = QsciScintillaBase;
    m_Chars = int(Sci(S::SCI_GETLENGTH));
    Sci(S::SCI_GETLINECOUNT);
    const int caret = int(Sci(S::SCI_GETCURRENTPOS));
    m_CaretLine = int(Sci(S::SCI_LINEFROMPOSITION, caret));
    m_CaretColumn = caret - int(Sci(S::SCI_POSITIONFROMLINE, m_CaretLine)) + 1;
    StatusValues v;
    v.chars = m_Chars;
    v.words = m_Count.m_Words;
    v.countDone = m_Count.m_CountDone != 0;
    v.caretLine = m_CaretLine;
    v.caretColumn = m_CaretColumn;
    // The document keeps the count the strip shows, also for a tab never painted.
    m_StatusText = FormatStatusStatistics(v, &m_Doc.m_WordCount);
    m_CaretText = FormatCaretPosition(v);
    update(QRect(0, height() - m_StatusHeight, width(), m_StatusHeight));
}

void CQuorvelWriterView::UpdateWordCount()
{
    m_CountTimer.stop();
    CtrlText text(*m_Ctrl);
    bool statusChanged = false;
    const bool goesOn = m_Count.Step(text, &statusChanged);
    if (statusChanged)
        UpdateStatusValues();
    if (goesOn)
        m_CountTimer.start(kCountDelayMs);
}

void CQuorvelWriterView::RestartWordCount(int storedWords)
{
    if (m_load) {
        m_load->storedWords = std::max(0, storedWords);
        return;
    }
    m_Count.Restart(unsigned(std::max(0, storedWords)));
    UpdateWordCount();
}

// --- editor notifications -----------------------------------------------------------

void CQuorvelWriterView::QueueLookup(const QString& word, bool alsoSkipPunctuation)
{
    if (isNeverLookedUp(word, alsoSkipPunctuation))
        return;
    m_LookupWord = word;
    m_LookupTimer.start(kLookupDelayMs);
}

void CQuorvelWriterView::OnCharAdded(int)
{
    // The inserted character's own range first, as the change came before the character.
    m_Ctrl->FinishChanges();
    QueueLookup(RehighlightWordAtCaret(), true);
}

void CQuorvelWriterView::OnAboutToChange(int position, int removed, int inserted)
{
    m_CountTimer.start(kCountDelayMs);
    // Another edit than phrase typing: the remembered phrase no longer describes the text.
    if (!m_bTypingPhrase)
        m_PhraseLength = 0;
    m_Style.DocumentEdited(position, removed, inserted);
    m_VisibleDoneFrom = m_VisibleDoneTo = -1;
    if (m_Style.DocumentPending())
        m_HighlightTimer.start(kTypingPauseMs);
}

void CQuorvelWriterView::OnChangesMade(const TextChanges& changes)
{
    if (changes.Overflowed()) {
        // A replace over the whole text: everything again, in idle steps.
        ScheduleRehighlight();
        return;
    }
    for (const TextChange& c : changes.Changes()) {
        if (!c.inserted) {
            QueueLookup(RehighlightWordAtCaret(), false);
            if (m_HighlightMode == 7 || m_HighlightMode == 8)
                RehighlightRange(c.position, c.length);
            continue;
        }
        const std::string inserted = c.length <= 2 ? Bytes(c.position, c.position + c.length) : std::string();
        if (inserted == " ")
            RehighlightWordAt(c.position - 1);
        if (inserted != "\r\n")
            RehighlightRange(c.position, c.length);
    }
}

void CQuorvelWriterView::OnUpdateUi(int updated)
{
    using S = QsciScintillaBase;
    if (updated & (S::SC_UPDATE_CONTENT | S::SC_UPDATE_SELECTION))
        UpdateStatusValues();
    if (updated & (S::SC_UPDATE_V_SCROLL | S::SC_UPDATE_H_SCROLL)) {
        HighlightVisibleAhead();
        for (EditorLayer* layer : m_layers)
            layer->scheduleVisible();
    }
}

void CQuorvelWriterView::OnDoubleClick()
{
    using S = QsciScintillaBase;
    const int at = int(Sci(S::SCI_GETSELECTIONSTART));
    const int start = int(Sci(S::SCI_WORDSTARTPOSITION, at, 1));
    const int end = int(Sci(S::SCI_WORDENDPOSITION, at, 1));
    // Whole, as the text holds it: the thesaurus pane names a word the code
    // page cannot hold rather than storing it with question marks.
    const QString word = GetTextRange(start, end);
    if (word.isEmpty() || word == u" ")
        return;
    m_LookupWord = word;
    if (word.size() > 1)
        if (auto& lookup = editorHost().requestThesaurusLookup)
            lookup(word, std::string(), true);
}

void CQuorvelWriterView::OnModifyAttemptReadOnly()
{
    // An empty editor waiting for its text, or one whose file could not be
    // read, is never written into; the first key of the latter hears why,
    // once, in a box that answers that key and so takes the keyboard.
    if (m_bLoadFailed && !m_bReadFailureSaidToTyping) {
        m_bReadFailureSaidToTyping = true;
        tw::ui::messageBox(this,
                           QStringLiteral("Nothing can be typed here: the text could not be read, so this tab shows "
                                          "none of it and its file is kept as it is.\n%1\n\nClose the tab and open "
                                          "the text again once its file can be read.")
                               .arg(QDir::toNativeSeparators(DocumentPath())),
                           QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
    }
    if (m_load || m_bLoadFailed)
        return;
    if (tw::ui::messageBox(this, QStringLiteral("Do you want to allow modification of this read only document?"),
                           QString(), tw::ui::MB_YESNO | tw::ui::MB_ICONQUESTION) == tw::ui::IDYES)
        Sci(QsciScintillaBase::SCI_SETREADONLY, 0);
}

void CQuorvelWriterView::OnZoom()
{
    if (m_bApplyingZoom)
        return;
    // A view setting: kept in the side file when the document closes, and
    // never a change of the text.
    m_Doc.m_Zoom = int(Sci(QsciScintillaBase::SCI_GETZOOM));
}

void CQuorvelWriterView::OnLookupTimer()
{
    m_LookupTimer.stop();
    const QString& w = m_LookupWord;
    if (w.size() >= 2 || w == u"a" || w == u"I")
        if (auto& lookup = editorHost().requestThesaurusLookup)
            lookup(w, m_LookupContext, false);
}

// --- set-up after opening --------------------------------------------------------------

void CQuorvelWriterView::SetModes(int highlightMode, int spellingMode)
{
    // A mode from a damaged side file is taken as off.
    m_HighlightMode = highlightMode >= 0 && highlightMode <= 9 ? highlightMode : 0;
    m_SpellingMode = spellingMode >= 0 && spellingMode <= 2 ? spellingMode : 0;
}

void CQuorvelWriterView::RefreshLinks(bool force)
{
    TraitsItemList links;
    projectHost()->BuildDocumentTagList(links, force, &m_TagStamp);
    if (links.GetSize() > 0)
        m_Doc.m_Tags.UpdateLinkedItems(links);
}

void CQuorvelWriterView::SetTitleAndColorTag(const QString& title, int revision, int colorTag, const QString& path)
{
    m_TopBar->SetDocumentTitle(title, isArchivedPath(path), m_Doc.m_FolderName);
    m_TopBar->SetCounters(revision, colorTag);
    m_TopBar->SetColorTag(colorTag);
    const int highlightMode = m_HighlightMode, spellingMode = m_SpellingMode;
    SetModes(m_Doc.m_HighlightMode, m_Doc.m_SpellingMode);
    m_TopBar->SetTagList(&m_Doc.m_Tags);
    RefreshLinks(true);
    m_bApplyingZoom = true;
    Sci(QsciScintillaBase::SCI_SETZOOM, std::clamp(m_Doc.m_Zoom, -10, 20));
    m_bApplyingZoom = false;
    // Once for a text that came in and whenever the modes changed; a new
    // title alone (the frame's after opening, a renamed item) keeps the marks.
    if (m_bWholePassDue || highlightMode != m_HighlightMode || spellingMode != m_SpellingMode) {
        if (m_load) {
            m_bWholePassDue = true;   // once the text is in
            m_load->titled = true;
        } else {
            m_bWholePassDue = false;
            ScheduleRehighlight();
        }
    }
}

void CQuorvelWriterView::OnActivateView(bool activate)
{
    if (activate)
        RefreshLinks(false);
}

// --- text transfer ------------------------------------------------------------------

void CQuorvelWriterView::ClearText()
{
    using S = QsciScintillaBase;
    CancelLoading();
    ShowReadFailure(QString(), QString());
    Sci(S::SCI_SETREADONLY, 0);
    Sci(S::SCI_CLEARALL);
    m_Ctrl->FinishChanges();
    Sci(S::SCI_MARKERDELETEALL, static_cast<unsigned long>(-1));
    Sci(S::SCI_EMPTYUNDOBUFFER);
}

void CQuorvelWriterView::LoadText(std::string_view bytes, bool readOnly)
{
    using S = QsciScintillaBase;
    // No notifications while the text goes in: the document sets everything
    // up once the text is whole. The component makes room for all of it at
    // once and takes it in one piece (growing as it went, it copied the text
    // over and over and updated its scroll bar for every piece).
    CancelLoading();
    ShowReadFailure(QString(), QString());
    const long mask = Sci(S::SCI_GETMODEVENTMASK);
    Sci(S::SCI_SETMODEVENTMASK, 0);
    Sci(S::SCI_SETUNDOCOLLECTION, 0);
    Sci(S::SCI_ALLOCATE, static_cast<unsigned long>(bytes.size() + 1));
    if (!bytes.empty())
        m_Ctrl->SendScintilla(S::SCI_APPENDTEXT, uintptr_t(bytes.size()), bytes.data());
    Sci(S::SCI_SETUNDOCOLLECTION, 1);
    Sci(S::SCI_SETMODEVENTMASK, static_cast<unsigned long>(mask));
    // New lines end like the file's first line (text from another system keeps its form).
    const size_t lf = bytes.find('\n');
    Sci(S::SCI_SETEOLMODE, lf != std::string_view::npos && lf > 0 && bytes[lf - 1] == '\r' ? S::SC_EOL_CRLF
                                                                                          : S::SC_EOL_LF);
    Sci(S::SCI_SETREADONLY, readOnly ? 1 : 0);
    Sci(S::SCI_EMPTYUNDOBUFFER);
    Sci(S::SCI_SETSAVEPOINT);
    Sci(S::SCI_SETEMPTYSELECTION, 0);
    m_LookupContext.clear();
    m_LookupContextEnd = 0;
    // Highlighted once the modes of its side file are known (SetTitleAndColorTag).
    m_Style.CancelDocument();
    m_bWholePassDue = true;
    // A text that came in behind another tab is wrapped once it is shown.
    m_Ctrl->SyncWrapWithVisibility();
}

bool CQuorvelWriterView::LoadFileInBackground(const QString& path, bool readOnly)
{
    using S = QsciScintillaBase;
    CancelLoading();
    // Opened here, so that a file that cannot be opened is said at once (by
    // the caller) and one removed meanwhile is still read whole.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ShowReadFailure(QString(), QString());
    auto load = std::make_unique<BackgroundLoad>();
    load->result = std::make_shared<LoadResult>();
    // The text is built on the worker, as a document of the component with
    // room made for all of it at once (growing as it went, it would copy the
    // text over and over). The room is what the file system gives as the
    // file's size, up to a bound: a file that grows meanwhile still comes in.
    struct stat info {};
    const off_t room = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? std::min(info.st_size, kRoomMadeAtOnce) : 0;
    load->result->loader = reinterpret_cast<ILoader*>(
        m_Ctrl->SendScintilla(S::SCI_CREATELOADER, static_cast<unsigned long>(room + 1), 0L));
    if (!load->result->loader) {
        ::close(fd);
        return false;
    }
    load->path = path;
    load->readOnly = readOnly;
    // The text is taken at the turn of the event loop after the worker is done.
    std::weak_ptr<LoadResult> which = load->result;
    QPointer<CQuorvelWriterView> guard(this);
    load->worker = std::make_unique<FileLoadWorker>(fd, load->result, [guard, which] {
        tw::postCall(qApp, [guard, which] {
            if (guard && guard->m_load && guard->m_load->result == which.lock())
                guard->TakeLoadedText(false);
        });
    });
    if (!load->worker->Start())
        return false;   // the worker closes the file and releases the loader
    // Only now is the editor emptied: a file that cannot be read here leaves
    // the text it showed.
    if (Sci(S::SCI_GETLENGTH) > 0) {
        tw::WaitCursor wait;
        ClearText();
    } else {
        ClearText();   // nothing to wait for: the editor of a window just made
    }
    m_load = std::move(load);
    // Nothing goes into the empty editor meanwhile: the writer's input takes
    // the text first.
    Sci(S::SCI_SETREADONLY, 1);
    Sci(S::SCI_SETEMPTYSELECTION, 0);
    m_LookupContext.clear();
    m_LookupContextEnd = 0;
    m_Style.CancelDocument();
    m_bWholePassDue = true;
    return true;
}

bool CQuorvelWriterView::WaitsToBeShown() const
{
    return m_load && m_load->waitsToBeShown;
}

void CQuorvelWriterView::FinishLoading() const
{
    if (m_load)
        const_cast<CQuorvelWriterView*>(this)->TakeLoadedText(true);
}

void CQuorvelWriterView::CancelLoading()
{
    if (!m_load)
        return;
    std::unique_ptr<BackgroundLoad> load = std::move(m_load);
    // The worker ends on its own; the text it read goes with it.
    if (load->worker) {
        load->worker->AskToStop();
        CThread::HandOff(std::move(load->worker));
    }
    Sci(QsciScintillaBase::SCI_SETREADONLY, 0);
}

void CQuorvelWriterView::TakeLoadedText(bool all)
{
    using S = QsciScintillaBase;
    if (!m_load)
        return;
    LoadResult& r = *m_load->result;
    {
        std::unique_lock<std::mutex> lock(r.mutex);
        r.finishedChanged.wait(lock, [&] { return r.finished; });
    }
    // Its work is done: it ends on its own (nothing is waited for here
    // while it is still returning).
    if (m_load->worker)
        CThread::HandOff(std::move(m_load->worker));
    // Behind another tab the text waits, read, until the tab is shown or
    // anything asks for the text (every reader of it finishes the load
    // first): a restore or a project that opens many long texts fills only
    // the one on the screen at once.
    if (r.whole && !all && m_Ctrl->IsHiddenBehind()) {
        // Read whole: the document holds its file's whole text from here on.
        m_load->waitsToBeShown = true;
        tw::noteFileRead(m_load->path, true);
        m_Doc.TextReadWhole();
        return;
    }
    m_load->waitsToBeShown = false;
    std::unique_ptr<BackgroundLoad> load = std::move(m_load);
    if (r.whole) {
        // The text built on the worker becomes the editor's (it holds it from here on).
        void* doc = std::exchange(r.loader, nullptr)->ConvertToDocument();
        m_Ctrl->SendScintilla(S::SCI_SETDOCPOINTER, 0UL, doc);
        m_Ctrl->SendScintilla(S::SCI_RELEASEDOCUMENT, 0UL, doc);
        SetupDocumentSettings();
        Sci(S::SCI_SETUNDOCOLLECTION, 1);
        Sci(S::SCI_SETEOLMODE, r.crlf ? S::SC_EOL_CRLF : S::SC_EOL_LF);
        Sci(S::SCI_SETREADONLY, load->readOnly ? 1 : 0);
        Sci(S::SCI_EMPTYUNDOBUFFER);
        Sci(S::SCI_SETSAVEPOINT);
        Sci(S::SCI_SETEMPTYSELECTION, 0);
        m_Ctrl->SyncWrapWithVisibility();
        tw::noteFileRead(load->path, true);
        m_Doc.TextReadWhole();
    } else {
        // Read here after all; a file that cannot be read leaves the editor
        // empty, and it is never written into or saved.
        std::string bytes;
        QString error = r.error;
        if (tw::readWholeFile(load->path, bytes, qint64(1) << 30, &error, tw::ReadFailure::CallerSays)) {
            LoadText(bytes, load->readOnly);
            m_Doc.TextReadWhole();
        } else {
            ShowReadFailure(load->path, error);
            ReportOutsideMenus(QStringLiteral("The file could not be opened: %1\n%2").arg(load->path, error));
            UpdateStatusValues();
            return;
        }
    }
    if (load->markerStarts)
        RestoreMarkers(*load->markerStarts, *load->markerEnds, *load->markerKinds);
    if (load->bookmarkLines)
        RestoreBookmarks(*load->bookmarkLines);
    if (load->followedBefore)
        ContinueFollowingEdits(*load->followedBefore);
    else if (load->followEdits)
        FollowEditsForLaterMarks();
    if (load->storedWords >= 0)
        RestartWordCount(load->storedWords);
    if (load->caret > 0)
        GoToPosition(load->caret);
    if (load->titled && m_bWholePassDue) {
        m_bWholePassDue = false;
        // The word marks are made from the file read, whose bytes are the
        // text's now: nothing is copied out of the editor for them.
        ScheduleRehighlight(r.whole ? FileText(r.file, r.length) : WordMarksText());
    }
    UpdateStatusValues();
}

bool CQuorvelWriterView::eventFilter(QObject* watched, QEvent* event)
{
    if (m_load && (watched == m_Ctrl || watched == m_Ctrl->viewport())) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::Drop:
            FinishLoading();
            // A read that failed now was reported in answer to this input:
            // that report is what its key hears, not a second box after it.
            if (m_bLoadFailed)
                m_bReadFailureSaidToTyping = true;
            break;
        default:
            break;
        }
    }
    // A right click outside the selection puts the caret where it was made,
    // so that the context menu's commands take the word clicked on; one
    // inside keeps the selection, and the menu remembers where it was made.
    if (watched == m_Ctrl->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<const QMouseEvent*>(event);
        if (press->button() == Qt::RightButton) {
            using S = QsciScintillaBase;
            const QPoint at = press->position().toPoint();
            const long p = Sci(S::SCI_POSITIONFROMPOINT, static_cast<unsigned long>(at.x()), at.y());
            const long s = Sci(S::SCI_GETSELECTIONSTART), e = Sci(S::SCI_GETSELECTIONEND);
            m_ContextClick = -1;
            if (p >= 0 && (s == e || p < s || p > e))
                Sci(S::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(p));
            else if (p >= 0)
                m_ContextClick = int(p);
        }
    }
    return QWidget::eventFilter(watched, event);
}

std::string_view CQuorvelWriterView::TextBytes()
{
    FinishLoading();
    const auto* p = static_cast<const char*>(m_Ctrl->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    const long n = Sci(QsciScintillaBase::SCI_GETLENGTH);
    return p ? std::string_view(p, size_t(n)) : std::string_view();
}

bool CQuorvelWriterView::IsTextModified()
{
    if (m_load)
        return false;   // nothing can change it before it is in
    return Sci(QsciScintillaBase::SCI_GETMODIFY) != 0;
}

void CQuorvelWriterView::SetSavePoint()
{
    FinishLoading();
    Sci(QsciScintillaBase::SCI_SETSAVEPOINT);
}

int CQuorvelWriterView::GetCaretPosition()
{
    FinishLoading();
    return int(Sci(QsciScintillaBase::SCI_GETCURRENTPOS));
}

void CQuorvelWriterView::GoToPosition(int position)
{
    using S = QsciScintillaBase;
    if (m_load) {
        m_load->caret = position;
        return;
    }
    if (position < 0 || position >= Sci(S::SCI_GETLENGTH))
        return;
    // No line is ever folded here; asking the component to make a line
    // visible would only wrap the whole text at once.
    Sci(S::SCI_SETEMPTYSELECTION, position);
    if (isVisible())
        ScrollCaretIntoView();
    else
        m_bScrollToCaretOnShow = true;
}

// --- markers and bookmarks -------------------------------------------------------------

void CQuorvelWriterView::CollectMarkers(int kind, std::vector<int32_t>& starts, std::vector<int32_t>& ends,
                                        std::vector<int32_t>& kinds)
{
    FinishLoading();
    CtrlRuns runs(*this);
    CollectIndicatorRanges(runs, kind, starts, ends, kinds);
}

void CQuorvelWriterView::CollectBookmarks(std::vector<int32_t>& lines)
{
    using S = QsciScintillaBase;
    FinishLoading();
    for (long m = Sci(S::SCI_MARKERNEXT, 0, 1 << kBookmarkMarker); m >= 0;
         m = Sci(S::SCI_MARKERNEXT, static_cast<unsigned long>(m + 1), 1 << kBookmarkMarker))
        lines.push_back(int32_t(m));
}

void CQuorvelWriterView::RestoreMarkers(const std::vector<int32_t>& starts, const std::vector<int32_t>& ends,
                                        const std::vector<int32_t>& kinds)
{
    using S = QsciScintillaBase;
    if (m_load) {
        m_load->markerStarts = starts;
        m_load->markerEnds = ends;
        m_load->markerKinds = kinds;
        return;
    }
    const int n = int(Sci(S::SCI_GETLENGTH));
    const size_t count = std::min({starts.size(), ends.size(), kinds.size()});
    for (size_t i = 0; i < count; ++i) {
        const int kind = kinds[i];
        const int start = starts[i];
        // The text may have been changed outside the program: a range past its
        // end is dropped, an end past it is clipped.
        if (kind < kFirstMarker || kind > kLastMarker || start < 0 || start >= n)
            continue;
        const int end = std::min(ends[i], n);
        if (end <= start)
            continue;
        Sci(S::SCI_SETINDICATORCURRENT, kind);
        Sci(S::SCI_SETINDICATORVALUE, kind);
        Sci(S::SCI_INDICATORFILLRANGE, start, end - start);
    }
}

void CQuorvelWriterView::RestoreBookmarks(const std::vector<int32_t>& lines)
{
    using S = QsciScintillaBase;
    if (m_load) {
        m_load->bookmarkLines = lines;
        return;
    }
    Sci(S::SCI_MARKERDELETEALL, kBookmarkMarker);
    const int lineCount = int(Sci(S::SCI_GETLINECOUNT));
    for (int32_t line : lines)
        if (line >= 0 && line < lineCount)
            Sci(S::SCI_MARKERADD, line, kBookmarkMarker);
}

void CQuorvelWriterView::FollowEditsForLaterMarks()
{
    if (m_load) {
        m_load->followEdits = true;
        m_load->followedBefore.reset();
        return;
    }
    m_Ctrl->FollowEditsForLaterMarks();
}

void CQuorvelWriterView::ContinueFollowingEdits(std::string_view followed)
{
    if (m_load) {
        m_load->followEdits = true;
        m_load->followedBefore = std::string(followed);
        return;
    }
    if (!m_Ctrl->ContinueFollowingEdits(followed))
        m_Ctrl->FollowEditsForLaterMarks();
}

void CQuorvelWriterView::StopFollowingEdits()
{
    if (m_load) {
        m_load->followEdits = false;
        m_load->followedBefore.reset();
    }
    m_Ctrl->StopFollowingEdits();
}

void CQuorvelWriterView::MoveThroughEdits(std::vector<int32_t>& starts, std::vector<int32_t>& ends,
                                          std::vector<int32_t>& kinds, std::vector<int32_t>& lines)
{
    FinishLoading();
    const MarkTrail& trail = m_Ctrl->LaterMarks();
    if (!trail.IsOn())
        return;
    trail.MoveMarkers(starts, ends, kinds);
    trail.MoveBookmarks(lines);
}

void CQuorvelWriterView::SetMarker(int kind)
{
    using S = QsciScintillaBase;
    const int s = int(Sci(S::SCI_GETSELECTIONSTART));
    const int e = int(Sci(S::SCI_GETSELECTIONEND));
    if (s == e)
        return;
    const bool adding = kind >= kFirstMarker && kind <= kLastMarker;
    if (!adding && kind != -1)
        return;
    // What the command changes: the unmarked runs of the kind that it marks,
    // or the marked runs of every kind that it clears.
    MarkerStep step;
    step.added = adding;
    if (!adding) {
        step.from = s;
        step.to = e;
    }
    for (int k = adding ? kind : kFirstMarker; k <= (adding ? kind : kLastMarker); ++k) {
        for (int p = s; p < e;) {
            // A kind that marks nothing anywhere has no runs: all of it is one.
            const long runEnd = Sci(S::SCI_INDICATOREND, k, p);
            const int end = runEnd > p ? std::min(int(runEnd), e) : e;
            if ((Sci(S::SCI_INDICATORVALUEAT, k, p) != 0) != adding)
                step.runs.push_back({k, p, end});
            p = end;
        }
    }
    DoMarkerStep(std::move(step));
}

void CQuorvelWriterView::DoMarkerStep(MarkerStep step)
{
    // A command that changes nothing takes no step. Markers taken off a range
    // while the side file's are still to come change those too.
    const bool takesOffLaterMarks = !step.added && step.from < step.to && m_Ctrl->FollowsEditsForLaterMarks();
    if (step.runs.empty() && step.bookmarkLines.empty() && !takesOffLaterMarks)
        return;
    ApplyMarkerStep(step, step.added);
    // A step of its own in the undo history, which keeps the text's steps in
    // order around it: when it is undone or redone the text is as it was.
    const int token = ++m_LastMarkerStep;
    FollowTakingOff(step, token);
    m_MarkerSteps[token] = std::move(step);
    Sci(QsciScintillaBase::SCI_ADDUNDOACTION, static_cast<unsigned long>(token), 0);
    m_Doc.SetModifiedFlag(true);
}

void CQuorvelWriterView::FollowTakingOff(const MarkerStep& step, int token)
{
    if (step.added)
        return;
    if (step.from < step.to)
        m_Ctrl->FollowMarkersTakenOff(token, step.from, step.to);
    for (int line : step.bookmarkLines)
        m_Ctrl->FollowBookmarkTakenOff(token, line);
}

void CQuorvelWriterView::ApplyMarkerStep(const MarkerStep& step, bool put)
{
    using S = QsciScintillaBase;
    for (const MarkerRun& run : step.runs) {
        Sci(S::SCI_SETINDICATORCURRENT, run.kind);
        Sci(S::SCI_SETINDICATORVALUE, put ? run.kind : 0);
        if (put)
            Sci(S::SCI_INDICATORFILLRANGE, run.start, run.end - run.start);
        else
            Sci(S::SCI_INDICATORCLEARRANGE, run.start, run.end - run.start);
    }
    for (int line : step.bookmarkLines) {
        if (put)
            Sci(S::SCI_MARKERADD, line, kBookmarkMarker);
        else
            Sci(S::SCI_MARKERDELETE, line, kBookmarkMarker);
    }
}

void CQuorvelWriterView::OnUndoStepOfMarkers(int type, int token)
{
    using S = QsciScintillaBase;
    const auto step = m_MarkerSteps.find(token);
    if (step == m_MarkerSteps.end() || !(type & (S::SC_PERFORMED_UNDO | S::SC_PERFORMED_REDO)))
        return;
    // Undo takes back what the command did; Redo does it again.
    const bool undo = (type & S::SC_PERFORMED_UNDO) != 0;
    ApplyMarkerStep(step->second, step->second.added != undo);
    // What it took off the side file's marks still to come comes back, or goes again.
    if (!step->second.added) {
        if (undo)
            m_Ctrl->FollowTakingOffUndone(token);
        else
            FollowTakingOff(step->second, token);
    }
    m_Doc.SetModifiedFlag(true);
}

void CQuorvelWriterView::FindNextMarker()
{
    using S = QsciScintillaBase;
    Sci(S::SCI_MARKERDELETEALL, kArrowMarker);
    CtrlRuns runs(*this);
    const int p = FindNextMarkedPosition(runs, GetCaretPosition(), kFirstMarker, kLastMarker);
    if (p < 0) {
        tw::ui::showReason(this, QStringLiteral("No marker after the caret."));
        return;
    }
    const long line = Sci(S::SCI_LINEFROMPOSITION, p);
    Sci(S::SCI_MARKERADD, static_cast<unsigned long>(line), kArrowMarker);
    Sci(S::SCI_SETSEL, p, p);
    ScrollCaretIntoView();
}

bool CQuorvelWriterView::CaretOnScreen()
{
    using S = QsciScintillaBase;
    const long caretLine = Sci(S::SCI_LINEFROMPOSITION, Sci(S::SCI_GETCURRENTPOS));
    const long shown = Sci(S::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(caretLine));
    const long top = Sci(S::SCI_GETFIRSTVISIBLELINE);
    return shown >= top && shown < top + Sci(S::SCI_LINESONSCREEN);
}

void CQuorvelWriterView::ScrollCaretIntoView()
{
    using S = QsciScintillaBase;
    if (!CaretOnScreen()) {
        // Lines the component has not wrapped yet count as one line each, and
        // wrapping them later moves what comes after them: the caret's line
        // goes to the top of the screen, which the component keeps in place
        // while it wraps the lines above; the screen's lines are wrapped as it
        // is painted, and the caret is looked after until a paint shows it
        // (near the end of the text the top cannot be the caret's line).
        const long caretLine = Sci(S::SCI_LINEFROMPOSITION, Sci(S::SCI_GETCURRENTPOS));
        Sci(S::SCI_SETFIRSTVISIBLELINE,
            static_cast<unsigned long>(Sci(S::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(caretLine))));
        m_CaretKept = int(Sci(S::SCI_GETCURRENTPOS));
    }
    Sci(S::SCI_SCROLLCARET);
}

void CQuorvelWriterView::KeepCaretOnScreen()
{
    using S = QsciScintillaBase;
    if (m_CaretKept < 0)
        return;
    if (Sci(S::SCI_GETCURRENTPOS) != m_CaretKept || CaretOnScreen()) {
        m_CaretKept = -1;   // moved on, or shown
        return;
    }
    Sci(S::SCI_SCROLLCARET);
}

int CQuorvelWriterView::CaretLine() const
{
    using S = QsciScintillaBase;
    return int(Sci(S::SCI_LINEFROMPOSITION, Sci(S::SCI_GETCURRENTPOS)));
}

void CQuorvelWriterView::ToggleBookmark()
{
    using S = QsciScintillaBase;
    const int line = CaretLine();
    if (Sci(S::SCI_MARKERGET, line) & (1 << kBookmarkMarker)) {
        DeleteBookmark();
        return;
    }
    MarkerStep step;
    step.added = true;
    step.bookmarkLines.push_back(line);
    DoMarkerStep(std::move(step));
}

void CQuorvelWriterView::DeleteBookmark()
{
    using S = QsciScintillaBase;
    const int line = CaretLine();
    if (!(Sci(S::SCI_MARKERGET, line) & (1 << kBookmarkMarker)))
        return;
    MarkerStep step;
    step.bookmarkLines.push_back(line);
    DoMarkerStep(std::move(step));
}

void CQuorvelWriterView::FindNextBookmark()
{
    using S = QsciScintillaBase;
    const long m = Sci(S::SCI_MARKERNEXT, CaretLine() + 1, 1 << kBookmarkMarker);
    if (m < 0)
        tw::ui::beep(this, QStringLiteral("No bookmark below the caret."));
    else
        Sci(S::SCI_GOTOLINE, static_cast<unsigned long>(m));
}

void CQuorvelWriterView::FindPreviousBookmark()
{
    using S = QsciScintillaBase;
    const long m = Sci(S::SCI_MARKERPREVIOUS, static_cast<unsigned long>(CaretLine() - 1), 1 << kBookmarkMarker);
    if (m < 0)
        tw::ui::beep(this, QStringLiteral("No bookmark above the caret."));
    else
        Sci(S::SCI_GOTOLINE, static_cast<unsigned long>(m));
}

void CQuorvelWriterView::ToggleLineNumbers()
{
    using S = QsciScintillaBase;
    Sci(S::SCI_SETMARGINWIDTHN, 0, Sci(S::SCI_GETMARGINWIDTHN, 0) == 0 ? 32 : 0);
}

bool CQuorvelWriterView::LineNumbersShown() const
{
    return Sci(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0) != 0;
}

// --- commands -----------------------------------------------------------------------

CQuorvelWriterView::CommandState CQuorvelWriterView::GetCommandState(int id)
{
    using S = QsciScintillaBase;
    CommandState state;
    switch (id) {
    case ID_MARK_REWRITE: case ID_MARK_REMOVAL: case ID_MARK_CLARIFY: case ID_MARK_SHORTEN: case ID_MARK_EXPAND:
    case ID_REMOVE_MARKER:
        state.enabled = Sci(S::SCI_GETSELECTIONEMPTY) == 0;
        break;
    case ID_DELETE_BOOKMARK:
        state.enabled = (Sci(S::SCI_MARKERGET, CaretLine()) & (1 << kBookmarkMarker)) != 0;
        break;
    case ID_LINE_NUMBERS:
        state.enabled = true;
        state.checked = LineNumbersShown();
        break;
    case ID_TOGGLE_BOOKMARK: case ID_NEXT_BOOKMARK: case ID_PREVIOUS_BOOKMARK: case ID_FIND_NEXT_MARKER:
    case CQuorvelWriterDoc::ID_FILE_CLOSE: case CQuorvelWriterDoc::ID_FILE_SAVE:
    case CQuorvelWriterDoc::ID_FILE_SAVE_AS:
        state.enabled = true;
        break;
    default:
        StyleCommandState(id, state);
        break;
    }
    return state;
}

bool CQuorvelWriterView::OnCommand(int id)
{
    FinishLoading();
    switch (id) {
    case ID_TOGGLE_BOOKMARK: ToggleBookmark(); return true;
    case ID_DELETE_BOOKMARK:
        if (GetCommandState(id).enabled)
            DeleteBookmark();
        return true;
    case ID_NEXT_BOOKMARK: FindNextBookmark(); return true;
    case ID_PREVIOUS_BOOKMARK: FindPreviousBookmark(); return true;
    case ID_MARK_REWRITE: SetMarker(10); return true;
    case ID_MARK_REMOVAL: SetMarker(11); return true;
    case ID_MARK_CLARIFY: SetMarker(12); return true;
    case ID_MARK_SHORTEN: SetMarker(13); return true;
    case ID_MARK_EXPAND: SetMarker(14); return true;
    case ID_REMOVE_MARKER: SetMarker(-1); return true;
    case ID_FIND_NEXT_MARKER: FindNextMarker(); return true;
    case ID_LINE_NUMBERS: ToggleLineNumbers(); return true;
    case CQuorvelWriterDoc::ID_FILE_CLOSE:
        if (m_Doc.SaveBeforeClose())
            emit closeRequested();
        return true;
    default:
        if (OnStyleCommand(id))
            return true;
        return m_Doc.OnCommand(id);
    }
}

// --- text access --------------------------------------------------------------------

std::string CQuorvelWriterView::Bytes(int from, int to) const
{
    const int n = int(Sci(QsciScintillaBase::SCI_GETLENGTH));
    from = std::clamp(from, 0, n);
    to = std::clamp(to, 0, n);
    if (to <= from)
        return {};
    std::string out(size_t(to - from) + 1, '\0');
    m_Ctrl->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, long(from), long(to), out.data());
    out.resize(size_t(to - from));
    return out;
}

QString CQuorvelWriterView::GetTextRange(int start, int end) const
{
    FinishLoading();
    if (end <= start)
        return {};
    const std::string bytes = Bytes(start, end);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

QString CQuorvelWriterView::GetAllText() const
{
    FinishLoading();
    return GetTextRange(0, int(Sci(QsciScintillaBase::SCI_GETLENGTH)));
}

QString CQuorvelWriterView::GetSelectedText() const
{
    FinishLoading();
    using S = QsciScintillaBase;
    return GetTextRange(int(Sci(S::SCI_GETSELECTIONSTART)), int(Sci(S::SCI_GETSELECTIONEND)));
}

QString CQuorvelWriterView::GetTextBeforeSelection() const
{
    FinishLoading();
    return GetTextRange(0, int(Sci(QsciScintillaBase::SCI_GETSELECTIONSTART)));
}

std::string CQuorvelWriterView::EightBit(int start, int end) const
{
    if (end <= start)
        return {};
    const std::string bytes = Bytes(start, end);
    return tw::cp::toCp1252(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
}

bool CQuorvelWriterView::WordRangeAt(int position, int& start, int& end) const
{
    using S = QsciScintillaBase;
    start = int(Sci(S::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(position), 1));
    end = int(Sci(S::SCI_WORDENDPOSITION, static_cast<unsigned long>(position), 1));
    if (start != end)
        return true;
    if (start <= 0)
        return false;
    // Not at a word: the character before the position (whole, in UTF-8).
    start = int(Sci(S::SCI_POSITIONBEFORE, static_cast<unsigned long>(start)));
    return true;
}

static std::string trimmed8(const std::string& s)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

std::string CQuorvelWriterView::GetWordAtPosition(int position, int* start, int* end) const
{
    for (int p : {position, position - 1}) {
        int s = 0, e = 0;
        std::string word;
        if (p >= 0 && WordRangeAt(p, s, e))
            word = trimmed8(EightBit(s, e));
        if (start)
            *start = s;
        if (end)
            *end = e;
        if (!word.empty() || p != position)
            return word;
    }
    return {};
}

QString CQuorvelWriterView::WordAtCaret(int* start, int* end)
{
    FinishLoading();
    int s = 0, e = 0;
    if (!WordRangeAt(GetCaretPosition(), s, e))
        return {};
    if (start)
        *start = s;
    if (end)
        *end = e;
    return GetTextRange(s, e);
}

QString CQuorvelWriterView::SelectWordAtCaret()
{
    int s = 0, e = 0;
    const QString word = WordAtCaret(&s, &e);
    if (!word.isEmpty())
        Sci(QsciScintillaBase::SCI_SETSEL, s, e);
    return word;
}

namespace {

// A command's change as an undo step of its own: never joined to the typing
// before it or after it.
class CommandUndoStep {
public:
    explicit CommandUndoStep(QsciScintillaBase* editor) : m_editor(editor)
    {
        m_editor->SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
    }
    ~CommandUndoStep() { m_editor->SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION); }
    CommandUndoStep(const CommandUndoStep&) = delete;
    CommandUndoStep& operator=(const CommandUndoStep&) = delete;

private:
    QsciScintillaBase* m_editor;
};

} // namespace

void CQuorvelWriterView::InsertTextAtCaret(const QString& text)
{
    FinishLoading();
    using S = QsciScintillaBase;
    const QByteArray utf8 = text.toUtf8();
    const CommandUndoStep step(m_Ctrl);
    const int from = int(Sci(S::SCI_GETSELECTIONSTART));
    if (Sci(S::SCI_GETSELECTIONEMPTY)) {
        // Refused in a read-only text: nothing went in, and the caret stays.
        if (!ReplaceTextRange(m_Ctrl, from, from, utf8))
            return;
    } else if (!ReplaceSelection(utf8)) {
        return;
    }
    m_Ctrl->FinishChanges();
    SelectInsertedWord(from, from + int(utf8.size()));
}

void CQuorvelWriterView::SelectInsertedWord(int from, int to)
{
    using S = QsciScintillaBase;
    // Word characters only, cut to the inserted text.
    const auto wordAt = [&](int p, int& s, int& e) {
        s = std::max(int(Sci(S::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(p), 1)), from);
        e = std::min(int(Sci(S::SCI_WORDENDPOSITION, static_cast<unsigned long>(p), 1)), to);
        return s < e;
    };
    int at = int(Sci(S::SCI_POSITIONRELATIVE, static_cast<unsigned long>(from), 2));
    if (at <= from || at > to)   // past the end of the text, or of the insert
        at = to;
    int s = 0, e = 0;
    bool found = wordAt(at, s, e);
    // Nothing there ("x " or ", " before the writer's word): the first word
    // of the inserted text, if it holds one.
    for (int p = from; !found && p < to;) {
        found = wordAt(p, s, e);
        const int next = int(Sci(S::SCI_POSITIONAFTER, static_cast<unsigned long>(p)));
        if (next <= p)
            break;
        p = next;
    }
    if (found)
        Sci(S::SCI_SETSEL, s, e);
    else
        Sci(S::SCI_SETSEL, from, to);
}

bool CQuorvelWriterView::ReplaceSelection(const QByteArray& utf8)
{
    FinishLoading();
    using S = QsciScintillaBase;
    const long start = Sci(S::SCI_GETSELECTIONSTART);
    if (!ReplaceTextRange(m_Ctrl, start, Sci(S::SCI_GETSELECTIONEND), utf8))
        return false;
    const long end = start + long(utf8.size());
    Sci(S::SCI_SETSEL, end, end);
    Sci(S::SCI_SCROLLCARET);
    return true;
}

void CQuorvelWriterView::InsertWord(const QString& text, int mode)
{
    FinishLoading();
    using S = QsciScintillaBase;
    const int s = int(Sci(S::SCI_GETSELECTIONSTART));
    const int e = int(Sci(S::SCI_GETSELECTIONEND));
    const QByteArray utf8 = text.toUtf8();
    const int length = int(utf8.size());
    const CommandUndoStep step(m_Ctrl);
    switch (mode) {
    case 0: {
        int from = s;
        if (s == e) {
            SelectWordAtCaret();
            from = int(Sci(S::SCI_GETSELECTIONSTART));
        }
        if (ReplaceSelection(utf8))
            Sci(S::SCI_SETSEL, from, from + length);
        break;
    }
    case 1: {
        const int w = int(Sci(S::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(GetCaretPosition()), 1));
        if (!ReplaceTextRange(m_Ctrl, w, w, utf8 + ' '))
            return;
        SelectInsertedWord(w, w + length + 1);
        break;
    }
    case 2: {
        const int w = int(Sci(S::SCI_WORDENDPOSITION, static_cast<unsigned long>(s), 1));
        if (!ReplaceTextRange(m_Ctrl, w, w, ' ' + utf8))
            return;
        SelectInsertedWord(w, w + length + 1);
        break;
    }
    case 3: {
        m_Ctrl->setFocus();
        if (s == e) {
            const QByteArray typed = utf8 + ' ';
            const int caret = GetCaretPosition();
            if (!ReplaceTextRange(m_Ctrl, caret, caret, typed))
                return;
            const int after = caret + int(typed.size());
            Sci(S::SCI_SETSEL, after, after);
        } else {
            if (!ReplaceSelection(utf8))
                return;
            // One character beyond the inserted text, never inside a character
            // of several bytes that follows it.
            const int after = int(Sci(S::SCI_POSITIONAFTER, static_cast<unsigned long>(s + length)));
            Sci(S::SCI_SETSEL, after, after);
        }
        break;
    }
    default:
        return;
    }
    m_Ctrl->FinishChanges();
    QueueLookup(RehighlightWordAtCaret(), true);
}

// --- highlighting hooks -----------------------------------------------------------------

QString CQuorvelWriterView::RehighlightWordAtCaret()
{
    using S = QsciScintillaBase;
    const int p = GetCaretPosition();
    HighlightView target(*this);
    int s = 0, e = 0;
    m_Style.WordBoundsAt(target, p, s, e);
    m_CurWordStart = s;
    m_CurWordEnd = e;
    QString word;
    bool any = true;
    if (s == e) {
        if (s > 0)
            s = int(Sci(S::SCI_POSITIONBEFORE, static_cast<unsigned long>(s)));
        else
            any = false;
    }
    if (any) {
        word = GetTextRange(s, e);
        if (e != m_LookupContextEnd) {
            m_LookupContext.clear();
            m_LookupContextEnd = 0;
            if (e > 0) {
                // Up to 50 bytes ending at the word's end, from a character's start.
                int from = std::max(e - 50, 0);
                if (from > 0)
                    from = int(Sci(S::SCI_POSITIONAFTER, static_cast<unsigned long>(
                                                               Sci(S::SCI_POSITIONBEFORE, static_cast<unsigned long>(from)))));
                m_LookupContext = EightBit(from, e);
                m_LookupContextEnd = e;
            }
        }
    }
    if (!word.isEmpty() && word != u" " && (m_HighlightMode != 0 || m_SpellingMode != 0))
        RehighlightWord(s, e - s);
    return word;
}

std::string CQuorvelWriterView::RehighlightWordAt(int position)
{
    using S = QsciScintillaBase;
    if (position < 0 || position > Sci(S::SCI_GETLENGTH) - 6)
        return {};
    HighlightView target(*this);
    int s = 0, e = 0;
    m_Style.WordBoundsAt(target, position, s, e);
    if (s == e) {
        if (s < 1)
            return {};
        s = int(Sci(S::SCI_POSITIONBEFORE, static_cast<unsigned long>(s)));
    }
    const std::string word = EightBit(s, e);
    if (!word.empty() && word != " " && (m_HighlightMode != 0 || m_SpellingMode != 0))
        RehighlightWord(s, e - s);
    return word;
}

void CQuorvelWriterView::RehighlightWord(int start, int length)
{
    HighlightView target(*this);
    m_Style.RehighlightWord(target, MakeStyleContext(), start, length);
    for (EditorLayer* layer : m_layers)
        layer->repaint(start, start + length);
}

void CQuorvelWriterView::RehighlightRange(int position, int length)
{
    using S = QsciScintillaBase;
    {
        // A whole document shows the wait cursor; typing never does.
        const int n = int(Sci(S::SCI_GETLENGTH));
        std::optional<tw::WaitCursor> wait;
        if (position <= 0 && length >= n && n > kWaitCursorBytes)
            wait.emplace();
        HighlightView target(*this);
        m_Style.RehighlightRange(target, MakeStyleContext(), position, length);
    }
    RepaintLayers(position, length);
}

void CQuorvelWriterView::RepaintLayers(int position, int length)
{
    using S = QsciScintillaBase;
    if (m_layers.empty())
        return;
    // Whole lines around the range.
    const long first = Sci(S::SCI_LINEFROMPOSITION, static_cast<unsigned long>(std::max(0, position)));
    const long last = Sci(S::SCI_LINEFROMPOSITION, static_cast<unsigned long>(std::max(0, position + length)));
    const int from = int(Sci(S::SCI_POSITIONFROMLINE, static_cast<unsigned long>(first)));
    const int to = int(Sci(S::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(last)));
    for (EditorLayer* layer : m_layers)
        layer->repaint(from, to);
}

void CQuorvelWriterView::Rehighlight()
{
    ScheduleRehighlight();
}

void CQuorvelWriterView::ScheduleRehighlight(WordMarksText text)
{
    m_Style.BeginDocument();
    StartWordMarks(std::move(text));
    m_VisibleDoneFrom = m_VisibleDoneTo = -1;
    HighlightVisibleAhead();
    m_HighlightTimer.start(0);
}

void CQuorvelWriterView::StartWordMarks(WordMarksText text)
{
    using S = QsciScintillaBase;
    const uint64_t request = ++m_WordMarksRequest;
    m_WordMarksWorker.reset();
    WordMarkInputs inputs = WordMarkInputs::Of(MakeStyleContext());
    const int n = int(Sci(S::SCI_GETLENGTH));
    if (!m_bWordMarksAhead || !inputs.Wanted() || n == 0)
        return;
    if (!text.read || text.length != size_t(n))
        text = WordMarksText::Of(std::make_shared<const std::string>(Bytes(0, n)));
    m_WordMarksWorker = std::make_unique<WordMarksWorker>(
        this, std::move(text), std::move(inputs), [this, request](std::shared_ptr<WordMarks> part) {
            if (request == m_WordMarksRequest)
                m_Style.AddWordMarks(std::move(part));
        });
    m_WordMarksWorker->Start();
}

void CQuorvelWriterView::HighlightVisibleAhead()
{
    using S = QsciScintillaBase;
    if (!m_Style.DocumentPending() || !isVisible())
        return;
    // The text between the corners of the editing area, at most 64 KB of it
    // (one paragraph may fill the screen). Lines not yet wrapped count as one
    // there: only what they can show is taken.
    const QSize area = m_Ctrl->viewport()->size();
    int from = int(Sci(S::SCI_POSITIONFROMPOINT, 0, 0));
    int to = int(Sci(S::SCI_POSITIONFROMPOINT, static_cast<unsigned long>(area.width()), area.height()));
    from = std::max(from, m_Style.DocumentPosition());
    to = std::min({to, from + (64 << 10), ScreenfulFrom(from)});
    if (to <= from || (from >= m_VisibleDoneFrom && to <= m_VisibleDoneTo))
        return;
    RehighlightRange(from, to - from);
    m_VisibleDoneFrom = from;
    m_VisibleDoneTo = to;
}

int CQuorvelWriterView::ScreenfulFrom(int from) const
{
    using S = QsciScintillaBase;
    const int width = m_Ctrl->viewport()->width();
    if (m_Ctrl->WrapModeShown() == S::SC_WRAP_NONE || width <= 0)
        return std::numeric_limits<int>::max();
    // Each line from the one at `from` takes its length in letters of half
    // the text's average width, wrapped at the width of the editing area:
    // rather more than it shows once wrapped, and never less for a text
    // whose letters are not far narrower than its average.
    const char* const sample = "the quick brown fox jumps over a lazy dog";
    const double letter = std::max(
        1.0, double(m_Ctrl->SendScintilla(S::SCI_TEXTWIDTH, static_cast<unsigned long>(S::STYLE_DEFAULT), sample))
                 / double(std::strlen(sample)) / 2.0);
    const long lines = Sci(S::SCI_LINESONSCREEN) + 1;
    const long count = Sci(S::SCI_GETLINECOUNT);
    long line = Sci(S::SCI_LINEFROMPOSITION, static_cast<unsigned long>(from));
    for (long shown = 0; line < count && shown < lines; ++line)
        shown += 1 + long(double(Sci(S::SCI_LINELENGTH, static_cast<unsigned long>(line))) * letter / width);
    return int(Sci(S::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
}

bool CQuorvelWriterView::WalkHighlighting(int budgetMs)
{
    using S = QsciScintillaBase;
    QElapsedTimer step;
    step.start();
    HighlightView target(*this);
    const StyleContext ctx = MakeStyleContext();
    const int from = m_Style.DocumentPosition();
    bool more = true;
    while (more && (budgetMs < 0 || step.elapsed() < budgetMs))
        more = m_Style.StepDocument(target, ctx, kHighlightStepBytes);
    const int to = more ? m_Style.DocumentPosition() : int(Sci(S::SCI_GETLENGTH));
    RepaintLayers(from, to - from);
    return more;
}

void CQuorvelWriterView::OnHighlightStep()
{
    // Behind another tab the walk waits until the view is shown.
    if (!m_Style.DocumentPending() || m_Ctrl->IsHiddenBehind())
        return;
    HighlightVisibleAhead();
    // The walk gives way while the component wraps the lines off the screen:
    // a step of each (and the paint after the wrapping) in one turn of the
    // event loop kept the window from answering for all of them. A text
    // whose wrapping takes long is still walked after a while.
    if (m_Ctrl->WrapsInIdleSteps()) {
        if (!m_HighlightGivingWay.isValid())
            m_HighlightGivingWay.start();
        if (!m_HighlightGivingWay.hasExpired(kHighlightGivesWayMs)) {
            m_HighlightTimer.start(kHighlightGiveWayPollMs);
            return;
        }
    } else {
        m_HighlightGivingWay.invalidate();
    }
    if (WalkHighlighting(kHighlightStepMs))
        m_HighlightTimer.start(0);
}

void CQuorvelWriterView::FinishHighlighting()
{
    m_HighlightTimer.stop();
    if (m_Style.DocumentPending())
        WalkHighlighting(-1);
}

// --- layers ------------------------------------------------------------------------------

void CQuorvelWriterView::AddLayer(EditorLayer* layer)
{
    m_layers.push_back(layer);
}

void CQuorvelWriterView::RemoveLayer(EditorLayer* layer)
{
    m_layers.erase(std::remove(m_layers.begin(), m_layers.end(), layer), m_layers.end());
}

void CQuorvelWriterView::VisibleRange(int& from, int& to) const
{
    using S = QsciScintillaBase;
    const long firstVisible = Sci(S::SCI_GETFIRSTVISIBLELINE);
    const long firstLine = Sci(S::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(firstVisible));
    const long lastLine = Sci(S::SCI_DOCLINEFROMVISIBLE,
                              static_cast<unsigned long>(firstVisible + Sci(S::SCI_LINESONSCREEN) + 1));
    from = int(Sci(S::SCI_POSITIONFROMLINE, static_cast<unsigned long>(firstLine)));
    to = int(Sci(S::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(lastLine)));
}

void CQuorvelWriterView::ClearIndicator(int indicator, int from, int length)
{
    using S = QsciScintillaBase;
    Sci(S::SCI_SETINDICATORCURRENT, indicator);
    Sci(S::SCI_INDICATORCLEARRANGE, from, length);
}

void CQuorvelWriterView::FillIndicator(int indicator, int from, int length, int value)
{
    using S = QsciScintillaBase;
    Sci(S::SCI_SETINDICATORCURRENT, indicator);
    Sci(S::SCI_SETINDICATORVALUE, value);
    Sci(S::SCI_INDICATORFILLRANGE, from, length);
}

// --- find and print ------------------------------------------------------------------------

void CQuorvelWriterView::ShowFindReplace(bool replace)
{
    FinishLoading();
    if (!m_findDlg)
        m_findDlg = new FindReplaceDlg(m_Ctrl, this);
    const QString selected = GetSelectedText();
    if (!selected.isEmpty() && !selected.contains(QLatin1Char('\n')))
        m_findDlg->SetFindText(selected);
    m_findDlg->Open(replace);
}

namespace {

// A printer for the manuscript: the page of "Print Setup" (margins of about
// 25 mm when none were chosen) and the document's title.
void setUpPrinter(QsciPrinter& printer, const QString& title)
{
    tw::print::ApplyPageSetup(printer);
    printer.setDocName(title);
}

// While a page is printed, the markers that fill their words' box on screen
// are printed as a thick underline in their colour, so that the words under
// them stay readable; the screen's styles come back afterwards.
class PrintedMarkers {
public:
    explicit PrintedMarkers(QsciScintillaBase* ctrl) : m_ctrl(ctrl)
    {
        using S = QsciScintillaBase;
        for (const MarkerStyle& m : kMarkerStyles)
            if (m.style != S::INDIC_STRIKE)
                m_ctrl->SendScintilla(S::SCI_INDICSETSTYLE, m.indicator, S::INDIC_COMPOSITIONTHICK);
    }
    ~PrintedMarkers()
    {
        for (const MarkerStyle& m : kMarkerStyles)
            m_ctrl->SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, m.indicator, m.style);
    }

private:
    QsciScintillaBase* m_ctrl;
};

} // namespace

void CQuorvelWriterView::Print()
{
    FinishLoading();
    QsciPrinter printer;
    setUpPrinter(printer, m_Doc.GetTitle());
    QPrintDialog dialog(&printer, this);
    if (!Sci(QsciScintillaBase::SCI_GETSELECTIONEMPTY))
        dialog.setOption(QAbstractPrintDialog::PrintSelection);
    if (assistants::runModal(dialog) != QDialog::Accepted)
        return;
    int from = -1, to = -1;
    if (static_cast<QPrinter&>(printer).printRange() == QPrinter::Selection) {
        from = int(Sci(QsciScintillaBase::SCI_GETSELECTIONSTART));
        to = int(Sci(QsciScintillaBase::SCI_GETSELECTIONEND));
    }
    PrintedMarkers markers(m_Ctrl);
    printer.printRange(m_Ctrl, from, to);
}

void CQuorvelWriterView::PrintPreview()
{
    FinishLoading();
    QsciPrinter printer;
    setUpPrinter(printer, m_Doc.GetTitle());
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, &printer](QPrinter*) {
        PrintedMarkers markers(m_Ctrl);
        printer.printRange(m_Ctrl);
    });
    assistants::runModal(preview);
}

QList<ViewKey> CQuorvelWriterView::Keys()
{
    QList<ViewKey> keys;
    for (const ViewShortcut& k : kShortcuts)
        keys.append({QString::fromLatin1(k.command), QKeySequence(QString::fromLatin1(k.key))});
    return keys + CQuorvelWriterCtrl::Keys();
}

bool CQuorvelWriterView::CanRunEditCommand(EditCommand command)
{
    using S = QsciScintillaBase;
    const bool readOnly = Sci(S::SCI_GETREADONLY) != 0;
    const bool selection = Sci(S::SCI_GETSELECTIONEMPTY) == 0;
    switch (command) {
    case EditCommand::Undo: return Sci(S::SCI_CANUNDO) != 0;
    case EditCommand::Redo: return Sci(S::SCI_CANREDO) != 0;
    case EditCommand::Cut:
    case EditCommand::Delete: return selection && !readOnly;
    case EditCommand::Copy: return selection;
    case EditCommand::Paste: return Sci(S::SCI_CANPASTE) != 0 && tw::clipboardHasText();
    case EditCommand::SelectAll: return Sci(S::SCI_GETLENGTH) > 0;
    case EditCommand::Find:
    case EditCommand::Replace:
    case EditCommand::Print:
    case EditCommand::PrintPreview: return true;
    }
    return false;
}

bool CQuorvelWriterView::RunEditCommand(EditCommand command)
{
    FinishLoading();
    using S = QsciScintillaBase;
    if (!CanRunEditCommand(command))
        return false;
    switch (command) {
    case EditCommand::Undo: Sci(S::SCI_UNDO); break;
    case EditCommand::Redo: Sci(S::SCI_REDO); break;
    case EditCommand::Cut: Sci(S::SCI_CUT); break;
    case EditCommand::Copy: Sci(S::SCI_COPY); break;
    case EditCommand::Paste: Sci(S::SCI_PASTE); break;
    case EditCommand::Delete: Sci(S::SCI_CLEAR); break;
    case EditCommand::SelectAll: Sci(S::SCI_SELECTALL); break;
    case EditCommand::Find: ShowFindReplace(false); return true;
    case EditCommand::Replace: ShowFindReplace(true); return true;
    case EditCommand::Print: Print(); return true;
    case EditCommand::PrintPreview: PrintPreview(); return true;
    }
    m_Ctrl->FinishChanges();
    m_Ctrl->setFocus();
    return true;
}
