#include "editor/CQuorvelWriterCtrl.h"

#include <algorithm>
#include <utility>

#include <QAccessibleWidget>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>

#include "editor/SpaceRuns.h"

namespace {

// Set by the controls' activation observers; the platform's bridge sets it
// true when a screen reader connects.
bool s_accessibilityActive = QAccessible::isActive();

// Styled at most this much at a time (the styles are made in a buffer first).
constexpr long kStyleBlock = 64 << 10;
// Asked to style further than this past where styling stopped, the control
// styles only the last kStyleNear bytes now (from a line start) and the rest
// in idle steps of kStyleIdleStep bytes.
constexpr long kStyleJump = 256 << 10;
constexpr long kStyleNear = 64 << 10;
constexpr long kStyleIdleStep = 256 << 10;

// Consulted before QScintilla's factory (Qt asks for the most derived class first).
QAccessibleInterface* plainWhileNoClient(const QString& className, QObject* object)
{
    if (s_accessibilityActive || !object->isWidgetType() || className != QLatin1String("CQuorvelWriterCtrl"))
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
}

} // namespace

QList<ViewKey> CQuorvelWriterCtrl::Keys()
{
    // The component's default key map: its commands and the keys that move
    // the caret or edit, with the modifiers it gives them.
    static const struct { const char* command; const char* keys; } map[] = {
        {"Undo", "Ctrl+Z"}, {"Undo", "Alt+Backspace"}, {"Redo", "Ctrl+Y"}, {"Redo", "Ctrl+Shift+Z"},
        {"Cut", "Ctrl+X"}, {"Cut", "Shift+Del"}, {"Copy", "Ctrl+C"}, {"Copy", "Ctrl+Ins"},
        {"Paste", "Ctrl+V"}, {"Paste", "Shift+Ins"}, {"Select All", "Ctrl+A"}, {"Delete", "Del"},
        {"Delete Back", "Backspace"}, {"Delete Back", "Shift+Backspace"}, {"Delete Word Left", "Ctrl+Backspace"},
        {"Delete Word Right", "Ctrl+Del"}, {"Delete Line Left", "Ctrl+Shift+Backspace"},
        {"Delete Line Right", "Ctrl+Shift+Del"}, {"Cut Line", "Ctrl+L"}, {"Delete Line", "Ctrl+Shift+L"},
        {"Copy Line", "Ctrl+Shift+T"}, {"Transpose Lines", "Ctrl+T"}, {"Duplicate", "Ctrl+D"},
        {"Lower Case", "Ctrl+U"}, {"Upper Case", "Ctrl+Shift+U"}, {"Overtype", "Ins"},
        {"New Line", "Return"}, {"New Line", "Shift+Return"}, {"Tab", "Tab"}, {"Back Tab", "Shift+Tab"},
        {"Cancel", "Esc"}, {"Zoom In", "Ctrl++"}, {"Zoom Out", "Ctrl+-"}, {"Zoom Reset", "Ctrl+/"},
        {"Paragraph Up", "Ctrl+["}, {"Paragraph Up", "Ctrl+Shift+["}, {"Paragraph Down", "Ctrl+]"},
        {"Paragraph Down", "Ctrl+Shift+]"}, {"Word Part Left", "Ctrl+/"}, {"Word Part Left", "Ctrl+Shift+/"},
        {"Word Part Right", "Ctrl+\\"}, {"Word Part Right", "Ctrl+Shift+\\"},
    };
    // The caret keys: alone, with Shift (extend), Ctrl, Ctrl+Shift and Alt+Shift (rectangle).
    static const struct { const char* command; const char* key; } caret[] = {
        {"Line Down", "Down"}, {"Line Up", "Up"}, {"Left", "Left"}, {"Right", "Right"}, {"Home", "Home"},
        {"End", "End"}, {"Page Up", "PgUp"}, {"Page Down", "PgDown"},
    };
    QList<ViewKey> keys;
    for (const auto& m : map)
        keys.append({QString::fromLatin1(m.command), QKeySequence(QString::fromLatin1(m.keys))});
    for (const auto& c : caret)
        for (const char* mods : {"", "Shift+", "Ctrl+", "Ctrl+Shift+", "Alt+Shift+", "Alt+"})
            keys.append({QString::fromLatin1(c.command),
                         QKeySequence(QString::fromLatin1(mods) + QString::fromLatin1(c.key))});
    return keys;
}

bool CQuorvelWriterCtrl::AccessibilityActive()
{
    return s_accessibilityActive;
}

CQuorvelWriterCtrl::CQuorvelWriterCtrl(QWidget* parent) : QsciScintillaBase(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(plainWhileNoClient);
        return true;
    }();
    (void)factoryInstalled;
    setObjectName(QStringLiteral("ManuscriptEditor"));
    m_finishTimer.setSingleShot(true);
    m_finishTimer.setInterval(0);
    connect(&m_finishTimer, &QTimer::timeout, this, &CQuorvelWriterCtrl::FinishChanges);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
                OnModified(position, type, length);
            });
    SendScintilla(SCI_SETMODEVENTMASK, ModificationEvents(s_accessibilityActive));
    QAccessible::installActivationObserver(this);

    SendScintilla(SCI_SETPOSITIONCACHE, kMeasuredPieces);
    // The lines on the screen keep their layout between paints (the component
    // paints the screen again whenever its idle wrapping changed the scroll bar).
    SendScintilla(SCI_SETLAYOUTCACHE, SC_CACHE_PAGE);
    connect(this, &QsciScintillaBase::SCN_STYLENEEDED, this, &CQuorvelWriterCtrl::StyleSpaceRuns);
    m_styleTimer.setSingleShot(true);
    m_styleTimer.setInterval(0);
    connect(&m_styleTimer, &QTimer::timeout, this, &CQuorvelWriterCtrl::StyleJumpedOver);
    // Each idle step of the wrapping changes the lines' heights, and so the
    // scroll bar's range.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        m_heightsChanged = true;
        m_quietTurns = 0;
        if (!m_wrapLook.isActive())
            m_wrapLook.start();
    });
    // A timer of no interval fires once a turn, as the component's idle step
    // does: between two looks a turn ran, and with it the step, if one was due.
    m_wrapLook.setInterval(0);
    connect(&m_wrapLook, &QTimer::timeout, this, [this] {
        if (std::exchange(m_heightsChanged, false))
            m_quietTurns = 0;
        else if (++m_quietTurns >= kWrapQuietTurns)
            m_wrapLook.stop();
    });
}

CQuorvelWriterCtrl::~CQuorvelWriterCtrl()
{
    QAccessible::removeActivationObserver(this);
}

int CQuorvelWriterCtrl::ModificationEvents(bool accessibilityActive)
{
    // Container steps are the markers' and bookmarks' undo steps.
    const int before = SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE | SC_MOD_CONTAINER;
    return accessibilityActive ? before | SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT : before;
}

void CQuorvelWriterCtrl::accessibilityActiveChanged(bool active)
{
    s_accessibilityActive = active;
    // A text being loaded has every event off (see CQuorvelWriterView::LoadText).
    if (SendScintilla(SCI_GETMODEVENTMASK) != 0)
        SendScintilla(SCI_SETMODEVENTMASK, ModificationEvents(active));
    // The interface made so far is of the other kind: the next question makes the right one.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(this))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void CQuorvelWriterCtrl::OnModified(int position, int type, int length)
{
    const bool inserted = type & SC_MOD_BEFOREINSERT;
    if (!inserted && !(type & SC_MOD_BEFOREDELETE))
        return;   // the events after a change are the screen reader's
    if (m_laterMarks.IsOn())
        FollowForLaterMarks(position, inserted, length);
    KeepStylesAcross(position, inserted, length);
    emit aboutToChange(position, inserted ? 0 : length, inserted ? length : 0);
    FollowChange(position, inserted ? 0 : length, inserted ? length : 0);
    m_changes.Add({position, length, inserted});
    m_finishTimer.start();
}

void CQuorvelWriterCtrl::FollowForLaterMarks(int position, bool inserted, int length)
{
    TakeInsertionForLaterMarks();
    MarkTrail::Around around;
    around.line = int(Sci(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
    around.atLineStart = Sci(SCI_POSITIONFROMLINE, static_cast<unsigned long>(around.line)) == position;
    around.before = position > 0 ? char(Sci(SCI_GETCHARAT, static_cast<unsigned long>(position - 1))) : 0;
    const long after = inserted ? position : long(position) + length;
    around.after = after < Sci(SCI_GETLENGTH) ? char(Sci(SCI_GETCHARAT, static_cast<unsigned long>(after))) : 0;
    if (inserted) {
        // The bytes are read once they are in (the component does not hand
        // them over before), at the next change or when the trail is asked.
        m_insertionForLaterMarks = PendingInsertion{position, length, around};
        return;
    }
    // The bytes to be removed are still in the text.
    const auto* bytes = reinterpret_cast<const char*>(
        Sci(SCI_GETRANGEPOINTER, static_cast<unsigned long>(position), length));
    if (bytes)
        m_laterMarks.Removing(position, std::string_view(bytes, size_t(length)), around);
}

void CQuorvelWriterCtrl::TakeInsertionForLaterMarks()
{
    if (!m_insertionForLaterMarks)
        return;
    const PendingInsertion p = *m_insertionForLaterMarks;
    m_insertionForLaterMarks.reset();
    const auto* bytes = reinterpret_cast<const char*>(
        Sci(SCI_GETRANGEPOINTER, static_cast<unsigned long>(p.position), p.length));
    if (bytes)
        m_laterMarks.Inserting(p.position, std::string_view(bytes, size_t(p.length)), p.around);
}

void CQuorvelWriterCtrl::FollowEditsForLaterMarks()
{
    m_insertionForLaterMarks.reset();
    m_laterMarks.Start(int(Sci(SCI_GETLENGTH)), int(Sci(SCI_GETLINECOUNT)));
}

bool CQuorvelWriterCtrl::ContinueFollowingEdits(std::string_view followed)
{
    StopFollowingEdits();
    MarkTrail trail;
    if (!trail.Load(followed) || trail.Length() != Sci(SCI_GETLENGTH))
        return false;
    m_laterMarks = std::move(trail);
    return true;
}

void CQuorvelWriterCtrl::StopFollowingEdits()
{
    m_insertionForLaterMarks.reset();
    m_laterMarks.Stop();
}

void CQuorvelWriterCtrl::FollowMarkersTakenOff(int id, int from, int to)
{
    TakeInsertionForLaterMarks();
    m_laterMarks.MarkersTakenOff(id, from, to);
}

void CQuorvelWriterCtrl::FollowBookmarkTakenOff(int id, int line)
{
    TakeInsertionForLaterMarks();
    m_laterMarks.BookmarkTakenOff(id, line);
}

void CQuorvelWriterCtrl::FollowTakingOffUndone(int id)
{
    TakeInsertionForLaterMarks();
    m_laterMarks.TakingOffUndone(id);
}

const MarkTrail& CQuorvelWriterCtrl::LaterMarks()
{
    TakeInsertionForLaterMarks();
    return m_laterMarks;
}

void CQuorvelWriterCtrl::FinishChanges()
{
    m_finishTimer.stop();
    if (m_changes.Empty())
        return;
    TextChanges changes;
    std::swap(changes, m_changes);
    emit changesMade(changes);
}

bool CQuorvelWriterCtrl::IsHiddenBehind() const
{
    return !isVisible() && window()->isVisible();
}

void CQuorvelWriterCtrl::FitMeasuredPieces(long lineLength)
{
    if (m_longLineCache || lineLength <= kLongLine)
        return;
    // Before the component lays the line out (it styles a line first): the
    // cache starts empty at its new size.
    m_longLineCache = true;
    SendScintilla(SCI_SETPOSITIONCACHE, kMeasuredPiecesLongLines);
}

void CQuorvelWriterCtrl::StyleRange(long from, long to)
{
    for (long start = from; start < to;) {
        const long n = std::min(kStyleBlock, to - start);
        // Whole lines around the block: a right-to-left letter anywhere in a
        // line keeps its spaces in the text's style.
        const long firstLine = SendScintilla(SCI_LINEFROMPOSITION, start);
        const long lastLine = SendScintilla(SCI_LINEFROMPOSITION, start + n - 1);
        const long first = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(firstLine));
        const long last = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(lastLine));
        const long end = std::max(last, start + n);
        // A line longer than a block is the first or the last line of one.
        FitMeasuredPieces(SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(firstLine)) - first);
        FitMeasuredPieces(last - SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(lastLine)));
        const auto* text = reinterpret_cast<const char*>(
            SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(first), end - first));
        if (!text)
            return;
        tw::editor::SpaceRunStyles(std::string_view(text, size_t(end - first)), size_t(start - first),
                                   size_t(start + n - first), char(kSpaceStyle), m_styles);
        SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(start), 0L);
        SendScintilla(SCI_SETSTYLINGEX, static_cast<uintptr_t>(n), m_styles.data());
        start += n;
    }
}

namespace {

// Not a line's end, nor a byte of a character outside ASCII.
bool plainByte(unsigned char c)
{
    return c != '\n' && c != '\r' && c < 0x80;
}

} // namespace

bool CQuorvelWriterCtrl::PlainAround(long from, long to) const
{
    const long length = SendScintilla(SCI_GETLENGTH);
    const long before = std::max(0L, from - 1), after = std::min(length, to + 1);
    const auto* text = reinterpret_cast<const unsigned char*>(
        SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(before), after - before));
    if (!text)
        return false;
    // A line's end beside the stretch is as good as a plain letter.
    for (long at = before; at < after; ++at)
        if (at < from || at >= to ? text[at - before] >= 0x80 : !plainByte(text[at - before]))
            return false;
    return true;
}

void CQuorvelWriterCtrl::KeepStylesAcross(int position, bool inserted, int length)
{
    // Until the next styling, a change not kept across leaves its whole line
    // to be styled again (it may have turned the line's direction): no later
    // change keeps the styles of that line's other characters either.
    m_keptSinceStyling = m_keptSinceStyling && KeepStylesAcrossKept(position, inserted, length);
    if (!m_keptSinceStyling)
        m_kept = {};
}

bool CQuorvelWriterCtrl::KeepStylesAcrossKept(int position, bool inserted, int length)
{
    const long doc = SendScintilla(SCI_GETDOCPOINTER);
    const long lengthNow = SendScintilla(SCI_GETLENGTH);
    KeptStyles kept = std::exchange(m_kept, {});
    // A text changed unseen ends what was kept.
    if (kept.length >= 0 && (kept.document != doc || kept.length != lengthNow))
        return false;
    if (kept.length < 0) {
        const long styled = SendScintilla(SCI_GETENDSTYLED);
        if (styled <= position)
            return false;   // nothing after the change was styled
        kept = {position, position, styled, doc, lengthNow};
    }
    // What is inserted is seen once it is in (when styling asks); what is
    // removed is looked at now, with its neighbours.
    if (length <= 0 || length > kLongestKept || (!inserted && !PlainAround(position, position + length)))
        return false;
    // Where the kept stretch and the one styled again are once the change is made.
    const auto moved = [&](long at) -> long {
        if (at <= position)
            return at;
        return inserted ? at + length : std::max<long>(position, at - length);
    };
    kept.from = std::min(moved(kept.from), long(position));
    kept.to = std::max(moved(kept.to), inserted ? long(position) + length : long(position));
    kept.styledTo = moved(kept.styledTo);
    kept.length = inserted ? lengthNow + length : lengthNow - length;
    if (kept.to - kept.from > kLongestKept)
        return false;
    m_kept = kept;
    return true;
}

void CQuorvelWriterCtrl::StyleSpaceRuns(int upTo)
{
    const long end = std::min<long>(upTo, SendScintilla(SCI_GETLENGTH));
    long start = SendScintilla(SCI_GETENDSTYLED);
    const KeptStyles kept = std::exchange(m_kept, {});
    m_keptSinceStyling = true;
    // Plain letters and spaces between plain ones: no line was split or
    // joined, no byte of a character outside ASCII met another, and so no
    // line changed its direction.
    if (kept.length == SendScintilla(SCI_GETLENGTH) && kept.document == SendScintilla(SCI_GETDOCPOINTER)
        && start <= kept.from && kept.to < kept.styledTo && PlainAround(kept.from, kept.to)) {
        StyleRange(start, kept.to);
        SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(kept.styledTo), 0L);
        start = kept.styledTo;
        if (start >= end) {
            if (m_jumpedTo > m_jumpedFrom && !IsHiddenBehind())
                m_styleTimer.start();
            return;
        }
    } else {
        // A change can turn its whole line's direction: the line is styled from its start.
        start = SendScintilla(SCI_POSITIONFROMLINE,
                              static_cast<unsigned long>(SendScintilla(SCI_LINEFROMPOSITION, start)));
    }
    if (end - start > kStyleJump) {
        const long near = SendScintilla(
            SCI_POSITIONFROMLINE, static_cast<unsigned long>(SendScintilla(SCI_LINEFROMPOSITION, end - kStyleNear)));
        if (near > start) {
            // What is jumped over joins what was jumped over before (styling a
            // stretch twice costs time, never what is seen).
            m_jumpedFrom = m_jumpedTo > m_jumpedFrom ? std::min(m_jumpedFrom, start) : start;
            m_jumpedTo = std::max(m_jumpedTo, near);
            start = near;
        }
    }
    StyleRange(start, end);
    if (m_jumpedTo > m_jumpedFrom && !IsHiddenBehind())
        m_styleTimer.start();
}

void CQuorvelWriterCtrl::StyleJumpedOver()
{
    const long length = SendScintilla(SCI_GETLENGTH);
    m_jumpedTo = std::min(m_jumpedTo, length);
    if (m_jumpedTo <= m_jumpedFrom || IsHiddenBehind())
        return;   // done, or waits until shown
    const long stopped = SendScintilla(SCI_GETENDSTYLED);
    const long from = m_jumpedFrom;
    const long to = std::min(m_jumpedTo, from + kStyleIdleStep);
    StyleRange(from, to);
    // Styling stops where it stopped before (or after this block, when it
    // stopped in it): text after that is still to be styled in order.
    const long resume = stopped >= from ? std::max(stopped, to) : stopped;
    SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(resume), 0L);
    m_jumpedFrom = to;
    if (m_jumpedFrom < m_jumpedTo)
        m_styleTimer.start();
}

void CQuorvelWriterCtrl::FollowChange(int position, int removed, int inserted)
{
    if (m_jumpedTo <= m_jumpedFrom)
        return;
    const auto moved = [&](long at) -> long {
        if (at <= position)
            return at;
        if (removed > 0)
            return at < position + removed ? position : at - removed;
        return at + inserted;
    };
    m_jumpedFrom = moved(m_jumpedFrom);
    m_jumpedTo = moved(m_jumpedTo);
}

bool CQuorvelWriterCtrl::WrapsInIdleSteps() const
{
    return m_wrapLook.isActive() && SendScintilla(SCI_GETWRAPMODE) != SC_WRAP_NONE;
}

int CQuorvelWriterCtrl::WrapModeShown() const
{
    return m_wrapPutOff ? m_wrapMode : int(SendScintilla(SCI_GETWRAPMODE));
}

void CQuorvelWriterCtrl::SyncWrapWithVisibility()
{
    if (IsHiddenBehind()) {
        if (!m_wrapPutOff) {
            m_wrapMode = int(SendScintilla(SCI_GETWRAPMODE));
            if (m_wrapMode == SC_WRAP_NONE)
                return;
            // The lines keep the heights they had, so that the view is where
            // it was when it comes back; nothing is wrapped meanwhile.
            m_wrapPutOff = true;
            SendScintilla(SCI_SETWRAPMODE, SC_WRAP_NONE);
        }
    } else if (m_wrapPutOff && isVisible()) {
        // Before the first paint: the lines on the screen are wrapped at once,
        // the others in idle steps.
        m_wrapPutOff = false;
        SendScintilla(SCI_SETWRAPMODE, m_wrapMode);
    }
}

void CQuorvelWriterCtrl::showEvent(QShowEvent* event)
{
    SyncWrapWithVisibility();
    QsciScintillaBase::showEvent(event);
    if (m_jumpedTo > m_jumpedFrom)
        m_styleTimer.start();
}

void CQuorvelWriterCtrl::hideEvent(QHideEvent* event)
{
    QsciScintillaBase::hideEvent(event);
    SyncWrapWithVisibility();
}

bool CQuorvelWriterCtrl::event(QEvent* event)
{
    const bool handled = QsciScintillaBase::event(event);
    FinishChanges();
    return handled;
}

bool CQuorvelWriterCtrl::viewportEvent(QEvent* event)
{
    const bool handled = QsciScintillaBase::viewportEvent(event);
    FinishChanges();
    if (event->type() == QEvent::Paint)
        emit painted();
    return handled;
}

void CQuorvelWriterCtrl::GroupTyping(const QString& typed, bool lineBreak)
{
    char32_t before = 0;
    if (!lineBreak && !typed.isEmpty()) {
        const long caret = SendScintilla(SCI_GETCURRENTPOS);
        const long start = SendScintilla(SCI_POSITIONBEFORE, static_cast<unsigned long>(caret));
        if (caret > start) {
            std::string bytes(size_t(caret - start) + 1, '\0');   // and the terminator
            SendScintilla(SCI_GETTEXTRANGE, start, caret, bytes.data());
            bytes.pop_back();
            const QString previous = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
            before = tw::TypingRun::CharacterBefore(previous, previous.size());
        }
    }
    if (!m_typingRun.Continues(before, typed, lineBreak)) {
        // An empty group ends the step the last typing joined.
        SendScintilla(SCI_BEGINUNDOACTION);
        SendScintilla(SCI_ENDUNDOACTION);
    }
}

void CQuorvelWriterCtrl::inputMethodEvent(QInputMethodEvent* event)
{
    if (!event->commitString().isEmpty())
        GroupTyping(event->commitString(), false);
    QsciScintillaBase::inputMethodEvent(event);
}

void CQuorvelWriterCtrl::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    const bool commandKey = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (!commandKey && !SendScintilla(SCI_GETREADONLY)) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            GroupTyping(QString(), true);
        else if (!text.isEmpty() && text.at(0).unicode() >= 32 && text.at(0).unicode() != 127)
            GroupTyping(text, false);
    }
    if (text.size() == 1 && text.at(0).unicode() < 32) {
        const char16_t c = text.at(0).unicode();
        if (c != u'\r' && c != u'\n' && c != u'\t' && c != u'\b' && c != 27) {
            // Same key without its text: a command bound to it still runs.
            QKeyEvent bare(event->type(), event->key(), event->modifiers(), QString(), event->isAutoRepeat(),
                           ushort(event->count()));
            QsciScintillaBase::keyPressEvent(&bare);
            event->setAccepted(bare.isAccepted());
            return;
        }
    }
    QsciScintillaBase::keyPressEvent(event);
}
