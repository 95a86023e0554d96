/*
 * Opens a one-line or multi-line text editor over a rectangle of its owner and reports the text
 * when the edit ends. The three BeginEdit calls lead to open, which builds the Qt editor and
 * filters its events; changes go through onChanged, and Enter, Escape, a right click or loss of
 * focus lead to closeEditor. That emits finished once, hides the widget and has it deleted, so an
 * object serves one edit and must be created with new. m_closed and m_asking keep these paths from
 * running into each other, as hiding the editor or asking a question can itself move the focus.
 */
#include "controls/InplaceEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/TextBoxKeys.h"
#include "platform/TypedText.h"

namespace tw {

CInplaceEdit::CInplaceEdit(QWidget* parent) : QWidget(parent)
{
    hide();
}

CInplaceEdit::~CInplaceEdit() = default;

// At most one of the two pointers is set by open; with neither set the result is null.
QWidget* CInplaceEdit::editor() const
{
    return m_line ? static_cast<QWidget*>(m_line) : static_cast<QWidget*>(m_multi);
}

QString CInplaceEdit::text() const
{
    if (m_line)
        return m_line->text();
    if (m_multi)
        return m_multi->toPlainText();
    return {};
}

// Returns the text to put in place of the typed one, or nullopt when it may stay. With min 1 and
// max 100, "250" becomes "100", "0" becomes "1", and "007", "5 " or an empty text becomes "1"
// because it is not the plain form of its number. A max of 0 or less means no upper limit.
std::optional<QString> CInplaceEdit::numericReplacement(const QString& text, int min, int max)
{
    // Leading-decimal conversion: white space, optional sign, digits.
    int i = 0;
    const int n = int(text.size());
    while (i < n && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r'
                     || text[i] == u'\v' || text[i] == u'\f'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long v = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        v = v * 10 + (text[i].unicode() - u'0');
        // The cap keeps v from overflowing however many digits follow. It is one above INT32_MAX
        // so that -2147483648 still comes out exact.
        if (v > 0x80000000LL)
            v = 0x80000000LL; // saturates like the run-time conversion
        ++i;
    }
    if (negative)
        v = -v;
    const int value = int(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
    // Writing the number back and comparing catches in one test whatever the scan skipped or
    // stopped at: spaces, a plus sign, leading zeros, trailing letters and values cut to the int
    // range.
    if (QString::number(value) != text)
        return QString::number(min);
    if (max > 0 && value > max)
        return QString::number(max);
    if (value < min)
        return QString::number(min);
    return std::nullopt;
}

void CInplaceEdit::BeginEdit(const QRect& rect, QWidget* parent, const QString& text, const QFont& font)
{
    open(Kind::Single, rect, parent, text, font);
}

void CInplaceEdit::BeginEditCentered(const QRect& rect, QWidget* parent, const QString& text, const QFont& font)
{
    open(Kind::Centered, rect, parent, text, font);
}

void CInplaceEdit::BeginEditMultiline(const QRect& rect, QWidget* parent, const QString& text, const QFont& font)
{
    open(Kind::Multi, rect, parent, text, font);
}

void CInplaceEdit::open(Kind kind, const QRect& rect, QWidget* parent, const QString& text, const QFont& font)
{
    if (!parent)
        return; // nothing to open in: no message will follow
    // Changing the parent hides a widget, hence the show() further down.
    setParent(parent);
    setGeometry(rect);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    QPalette pal;
    pal.setColor(QPalette::Base, toQColor(m_crBack));
    pal.setColor(QPalette::Window, toQColor(m_crBack));
    pal.setColor(QPalette::Text, toQColor(m_crText));
    m_bMultiline = kind == Kind::Multi;
    m_strInitial = text;
    m_nWidth = rect.width();
    m_bIgnoreChange = true; // setting the opening text is not a user change
    if (m_bMultiline) {
        m_multi = new QPlainTextEdit(this);
        m_multi->setFrameShape(QFrame::NoFrame);
        m_multi->setFont(font);
        m_multi->setPalette(pal);
        m_multi->setPlainText(text);
        lay->addWidget(m_multi);
        m_multi->installEventFilter(this);
        // Key and focus events reach the text edit itself, but mouse presses and context menus go
        // to its viewport, so both need the filter.
        m_multi->viewport()->installEventFilter(this);
        connect(m_multi, &QPlainTextEdit::textChanged, this, &CInplaceEdit::onChanged);
    } else {
        m_line = new QLineEdit(this);
        m_line->setFont(font);
        m_line->setPalette(pal);
        m_line->setFrame(kind == Kind::Single && !m_bNoBorder);
        if (kind == Kind::Centered)
            m_line->setAlignment(Qt::AlignCenter);
        // Set before the text, so the limit also cuts the opening text.
        if (m_nLimitText > 0)
            m_line->setMaxLength(m_nLimitText);
        m_line->setText(text);
        lay->addWidget(m_line);
        m_line->installEventFilter(this);
        connect(m_line, &QLineEdit::textChanged, this, &CInplaceEdit::onChanged);
    }
    m_bIgnoreChange = false;
    AddRedoKey(editor());
    // Focus given to this widget is passed on to the editor inside it.
    setFocusProxy(editor());
    show();
    editor()->setFocus(Qt::OtherFocusReason);
    // Comes after show(), when the layout has given the editor its size; finding the character
    // under m_ptClick depends on that.
    placeSelection();
}

// Selects all, or puts the cursor at the click, or at the end of the text. An x of 0 or less in
// m_ptClick counts as no click.
void CInplaceEdit::placeSelection()
{
    if (m_line) {
        if (m_bSelectAll)
            m_line->selectAll();
        else if (m_ptClick.x() > 0)
            m_line->setCursorPosition(m_line->cursorPositionAt(m_ptClick));
        else
            m_line->setCursorPosition(int(m_line->text().size()));
        return;
    }
    QTextCursor c = m_multi->textCursor();
    if (m_bSelectAll) {
        c.select(QTextCursor::Document);
    } else if (m_ptClick.x() > 0) {
        // cursorForPosition looks at what is visible in the viewport, so the text is scrolled to
        // its top before the click is looked up.
        m_multi->verticalScrollBar()->setValue(0);
        c = m_multi->cursorForPosition(m_ptClick);
    } else {
        c.movePosition(QTextCursor::End);
    }
    m_multi->setTextCursor(c);
    m_multi->ensureCursorVisible();
}

// Replaces the text without treating it as typing: the change signal arrives during the set call,
// and onChanged drops it because of the flag. Selecting everything lets the next key overwrite the
// replacement.
void CInplaceEdit::setOwnText(const QString& t)
{
    m_bIgnoreChange = true;
    if (m_line) {
        m_line->setText(t);
        m_line->selectAll();
    } else if (m_multi) {
        m_multi->setPlainText(t);
        m_multi->selectAll();
    }
    m_bIgnoreChange = false;
}

void CInplaceEdit::onChanged()
{
    if (m_bIgnoreChange) {
        m_bIgnoreChange = false;
        return;
    }
    if (m_bNumeric) {
        if (auto rep = numericReplacement(text(), m_nMin, m_nMax)) {
            // The signal from this replacement is swallowed, so the live text has to be sent from
            // here.
            setOwnText(*rep);
            if (m_bSendLiveText)
                emit liveText(m_nKey, text());
            return;
        }
    }
    if (m_bAutoGrow) {
        const QFontMetrics fm(editor()->font());
        const QRect r = fm.boundingRect(QRect(), Qt::TextSingleLine, text());
        // The line height is added to the text width as room to spare: text 60 wide and 16 high
        // asks for 76. The editor only grows here; shorter text leaves the width alone.
        const int wanted = r.width() + r.height();
        if (wanted > width()) {
            resize(wanted, height());
            emit widthChanged(m_nKey, wanted);
        }
    }
    if (m_bSendLiveText)
        emit liveText(m_nKey, text());
}

void CInplaceEdit::closeEditor()
{
    if (m_closed)
        return;
    // Set before the signal and hide(), as both can take the focus away and the FocusOut would
    // otherwise close the editor a second time.
    m_closed = true;
    const QString result = m_bCancelled ? m_strInitial : text();
    emit finished(m_nKey, result);
    hide();
    // Deleted later rather than at once, because the call may come from inside an event of the
    // editor itself.
    deleteLater();
}

// Unchanged text closes the edit straight away; changed text leads to the question first. Both go
// through a zero timer, so they run after the key event has been handled.
void CInplaceEdit::escapePressed()
{
    if (m_closed || m_asking)
        return;
    if (text() != m_strInitial) {
        QTimer::singleShot(0, this, &CInplaceEdit::askBeforeDropping);
        return;
    }
    m_bCancelled = true;
    QTimer::singleShot(0, this, &CInplaceEdit::closeEditor);
}

void CInplaceEdit::askBeforeDropping()
{
    // Tested again because the edit may have closed, or a second Escape may have queued another
    // call, before the timer fired.
    if (m_closed || m_asking)
        return;
    // While this is set, the focus lost to the question does not close the edit.
    m_asking = true;
    QPointer<CInplaceEdit> self(this);
    const ui::TypedText answer = ui::askAboutTypedText(
        parentWidget(),
        {QStringLiteral("Keep the text you typed here?"), QStringLiteral("Keep the text"), QStringLiteral("Drop it")});
    // self is tested first: if the object was deleted during the question, reading m_closed would
    // touch freed memory.
    if (!self || m_closed)
        return;   // the owner ended the edit meanwhile and took the text
    m_asking = false;
    if (answer == ui::TypedText::Keep) {
        closeEditor();
    } else if (answer == ui::TypedText::Discard) {
        m_bCancelled = true;
        // With m_bCancelled set, closeEditor reports the opening text instead of the typed one.
        closeEditor();
    } else if (QWidget* e = editor()) {
        // Neither kept nor dropped: the edit goes on with the typed text in place.
        e->setFocus(Qt::OtherFocusReason);
    }
}

void CInplaceEdit::hideEvent(QHideEvent* event)
{
    // Only when hidden itself: hidden with its owner, the focus stays as Qt keeps it.
    if (testAttribute(Qt::WA_WState_Hidden))
        handFocusBack();
    QWidget::hideEvent(event);
}

// Gives the focus to the owner, but only if it is still on this widget or inside it, or if no
// widget in the window holds it.
void CInplaceEdit::handFocusBack()
{
    QWidget* owner = parentWidget();
    if (!owner)
        return;
    // While the window is not active (a question was just open over it, or
    // another window has the keys), the focus it gets back when it is active
    // again is its own focus widget.
    QWidget* held = QApplication::focusWidget();
    if (!held || held->window() != window())
        held = window()->focusWidget();
    // The focus already went elsewhere (a click on another control): it stays there.
    if (held && held != this && !isAncestorOf(held))
        return;
    owner->setFocus(Qt::OtherFocusReason);
}

// Returning true keeps an event from the editor. Enter ends a one-line edit, while in a multi-line
// edit it passes through and starts a new line.
bool CInplaceEdit::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !m_bMultiline) {
            if (m_bReportEnter)
                m_nKey = 13;
            QTimer::singleShot(0, this, &CInplaceEdit::closeEditor);
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            escapePressed();
            return true;
        }
        break;
    }
    case QEvent::FocusOut:
        // A popup takes the focus only for a while, so it does not end the edit. Any other loss
        // ends it and reports the text as typed, without asking.
        if (!m_closed && !m_asking && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            closeEditor();
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            QTimer::singleShot(0, this, &CInplaceEdit::closeEditor);
            return true;
        }
        break;
    case QEvent::ContextMenu:
        return true; // no context menu
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tw
