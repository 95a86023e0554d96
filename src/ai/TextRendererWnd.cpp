/*
 * Turns Qt events into calls on the text renderer, which holds the text, caret, selection and
 * scroll position. Clicks, mouse moves and typed input pass the renderer's true or false answer to
 * Repaint, which redraws and emits changed(); the wheel, OnVScroll and caret blinking redraw
 * without that signal. Drawing runs the other way, from update() through paintEvent into the
 * renderer. Gaining or losing focus creates or destroys the caret and starts or stops the blink
 * timer.
 */
#include "ai/TextRendererWnd.h"

#include <stdexcept>

#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>

namespace tw {
namespace {

// The keys a dialog must not take from the editor.
bool isEditingKey(const QKeyEvent* e)
{
    // A Ctrl combination outside this list falls through to the second switch, so Ctrl+Home still
    // counts as editing while Ctrl+F does not.
    if (e->modifiers() & Qt::ControlModifier) {
        switch (e->key()) {
        case Qt::Key_A: case Qt::Key_C: case Qt::Key_V: case Qt::Key_X: case Qt::Key_Y: case Qt::Key_Z:
            return true;
        default:
            break;
        }
    }
    switch (e->key()) {
    case Qt::Key_Backspace: case Qt::Key_End: case Qt::Key_Home: case Qt::Key_Left: case Qt::Key_Up:
    case Qt::Key_Right: case Qt::Key_Down: case Qt::Key_Delete: case Qt::Key_Return: case Qt::Key_Enter:
        return true;
    default:
        return false;
    }
}

// Recurses for nested menus. An item with a submenu only opens it, so its command is not stored; a
// plain item keeps its command in the action's data, where ShowMenu reads it back.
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

} // namespace

TextRendererWnd::TextRendererWnd(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background before a paint, so paintEvent has to cover the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Without tracking, moves arrive only while a button is held, and the pointer shape would not
    // follow the text.
    setMouseTracking(true);

    TextRenderer& r = m_Renderer;
    r.m_bHasHostWindow = true;
    r.SetOnColoured([this] { update(); });
    r.m_LightBackground = RGB(255, 255, 255);
    r.m_DarkBackground = RGB(32, 32, 32);
    r.m_TextColor = RGB(0, 0, 0);
    // Copies the light background, so that colour must be set first.
    r.m_BackColor = r.m_LightBackground;
    r.m_LeftMargin = r.m_RightMargin = 10;
    r.m_TextOrigin.setX(10);
    r.m_LineSpacing = 1.2f;
    r.m_TabWidth = 4;
    r.m_Alignment = 0;
    r.SetStyle(1, RGB(240, 255, 240), RGB(0, 128, 0), true);
    r.SetStyle(2, RGB(255, 240, 240), RGB(163, 21, 21), true);
    r.SetStyle(3, RGB(240, 240, 255), RGB(0, 0, 255), true);
    r.SetStyle(4, RGB(240, 255, 240), RGB(9, 136, 90), true);
    r.SetStyle(5, RGB(255, 250, 240), RGB(140, 69, 44), true);
    r.m_bShowWhitespace = true;
    r.DestroySystemCaret();
    r.SetSelection(r.Caret(), r.Caret());
    r.m_bLocked = false;
    r.m_bAlwaysShowTrack = true;
    r.m_bDoubleBuffer = true;
    r.m_Placeholder = QStringLiteral("Enter text here...");
    r.m_SystemScrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Hosts choose their size and theme; until then the text is readable at 12 points.
    r.CreateFonts(logicalDpiY(), 12);
    r.SetMenuHandler([this](QPoint point, const std::vector<TextMenuItem>& items) { return ShowMenu(point, items); });
}

TextRendererWnd::~TextRendererWnd() = default;

bool TextRendererWnd::Create(const QRect& rect, QWidget* parent)
{
    // Changing the parent hides a widget, so this is done only when the parent differs, and show()
    // comes afterwards.
    if (parent && parentWidget() != parent)
        setParent(parent);
    setGeometry(rect);
    show();
    return true;
}

void TextRendererWnd::SetText(const QString& text)
{
    // Straight to the content, no undo step; the history goes too.
    m_Renderer.SetText(toContentCells(text));
    m_Renderer.ClearUndoHistory();
    Relayout();
    update();
}

void TextRendererWnd::LoadFromString(const QString& text)
{
    m_Renderer.LoadFromString(text);
    Relayout();
    update();
}

void TextRendererWnd::Relayout()
{
    m_Renderer.SetViewport(width(), height());
}

// Only the text colour is the caller's choice; the background passed along is a fixed pale green.
void TextRendererWnd::DefineTextStyle(uint8_t id, COLORREF color)
{
    m_Renderer.DefineStyle(id, RGB(240, 255, 240), color, false, 0, QString());
    update();
}

void TextRendererWnd::OnVScroll(ScrollCode code, int64_t position)
{
    TextRenderer& r = m_Renderer;
    if (r.VisibleHeight() == 0)
        return;
    const int64_t page = r.VisibleHeight() / r.LineStep();
    int64_t line = r.FirstLine();
    switch (code) {
    case LineUp: line -= 1; break;
    case LineDown: line += 1; break;
    case PageUp: line -= page; break;
    case PageDown: line += page; break;
    case ThumbPosition: line = position; break;
    case Top: line = 0; break;
    case Bottom: line = r.MaxFirstLine(); break;
    }
    if (line == r.FirstLine())
        return;
    r.SetFirstLine(line);
    // Comes after SetFirstLine so that the caret is placed against the new first line.
    r.UpdateCaretPosition();
    update();
}

// The common end of the click, move and typing handlers. False leaves the screen alone and emits
// nothing, which keeps idle mouse moves cheap; true also restarts the blink cycle.
void TextRendererWnd::Repaint(bool changedSomething)
{
    if (!changedSomething)
        return;
    m_Renderer.ResetCaretBlink();
    update();
    emit changed();
}

// Blocks in the menu's own event loop until it closes. The point is in widget coordinates. The
// answer is the chosen command, or 0 when the menu is dismissed, so 0 cannot serve as a command of
// its own.
int TextRendererWnd::ShowMenu(QPoint point, const std::vector<TextMenuItem>& items)
{
    QMenu menu(this);
    fillMenu(menu, items);
    QAction* chosen = menu.exec(mapToGlobal(point));
    return chosen ? chosen->data().toInt() : 0;
}

bool TextRendererWnd::event(QEvent* e)
{
    // Qt sends ShortcutOverride before it tries shortcuts. Accepting it makes the key arrive as a
    // normal press in keyPressEvent instead of triggering, say, a window's Ctrl+C action.
    if (e->type() == QEvent::ShortcutOverride && isEditingKey(static_cast<QKeyEvent*>(e))) {
        e->accept();
        return true;
    }
    return QWidget::event(e);
}

void TextRendererWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    try {
        m_Renderer.Paint(painter, rect());
    } catch (const std::runtime_error&) {
        // No back buffer this time: draw straight to the window.
        m_Renderer.m_bDoubleBuffer = false;
        // The failed attempt may have drawn part of the window and Qt does not erase it, so the
        // base colour goes down first. Double buffering stays off for later paints too.
        painter.fillRect(rect(), palette().base());
        m_Renderer.Paint(painter, rect());
    }
}

void TextRendererWnd::resizeEvent(QResizeEvent*)
{
    // An empty size is skipped, so the renderer keeps its last usable viewport.
    if (width() > 0 && height() > 0) {
        m_Renderer.SetViewport(width(), height());
        update();
    }
}

void TextRendererWnd::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
        // Focus is taken before the click is passed on, so in an active window focusInEvent has
        // already activated the renderer and created the caret.
        setFocus(Qt::MouseFocusReason);
        Repaint(m_Renderer.OnLButtonDown(p, e->modifiers()));
    } else if (e->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        Repaint(m_Renderer.OnContextMenu(p));
    }
}

void TextRendererWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        Repaint(m_Renderer.OnLButtonUp(e->position().toPoint()));
}

void TextRendererWnd::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        Repaint(m_Renderer.OnLButtonDblClk(e->position().toPoint()));
}

void TextRendererWnd::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    setCursor(m_Renderer.OnSetCursor(p) ? Qt::IBeamCursor : Qt::ArrowCursor);
    Repaint(m_Renderer.OnMouseMove(p));
}

void TextRendererWnd::wheelEvent(QWheelEvent* e)
{
    if (m_Renderer.OnMouseWheel(e->modifiers(), e->angleDelta().y())) {
        update();
        e->accept();
    } else {
        // An ignored wheel event travels on to the parent, which can then scroll instead.
        e->ignore();
    }
}

// The order of the tests matters: Enter first, then the dialog keys, then the renderer's key
// commands, and only then the key's text.
void TextRendererWnd::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // When locked, Enter is passed up, so a surrounding dialog can use it for its default
        // button.
        if (m_Renderer.m_bLocked) {
            e->ignore();
            return;
        }
        Repaint(m_Renderer.OnChar(13, mods));
        e->accept();
        return;
    }
    // Escape and Tab also carry text (control characters), so they must leave here before the
    // typing loop would insert them.
    if (key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        e->ignore();
        return;
    }
    if (m_Renderer.OnKeyDown(key, mods)) {
        Repaint(true);
        e->accept();
        return;
    }
    const QString text = e->text();
    // Ctrl combinations can carry control characters as text, such as 0x01 for Ctrl+A; these must
    // not be typed.
    if (text.isEmpty() || (mods & (Qt::ControlModifier | Qt::MetaModifier))) {
        e->ignore();
        return;
    }
    bool handled = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A character beyond U+FFFF arrives as two units and goes over in one call: U+1F600 is
        // D83D followed by DE00. The extra step of i keeps the second half from being typed again.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            handled |= m_Renderer.OnChar(c, mods, text[i + 1].unicode());
            ++i;
        } else {
            handled |= m_Renderer.OnChar(c, mods);
        }
    }
    Repaint(handled);
    if (handled)
        e->accept();
    else
        e->ignore();
}

void TextRendererWnd::inputMethodEvent(QInputMethodEvent* e)
{
    // Only committed text is inserted. During composition the commit string is empty, so the loop
    // does nothing and Repaint(false) emits no signal.
    const QString text = e->commitString();
    bool handled = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size()) {
            handled |= m_Renderer.OnChar(c, {}, text[i + 1].unicode());
            ++i;
        } else {
            handled |= m_Renderer.OnChar(c);
        }
    }
    Repaint(handled);
    e->accept();
}

void TextRendererWnd::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    m_Renderer.SetActive(true);
    m_Renderer.CreateSystemCaret();
    // The style hint is the length of a full on and off cycle, so the timer takes half: 1000 ms
    // gives a toggle every 500 ms. With zero or less no timer starts and the caret does not blink.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash > 0)
        m_Blink.start(flash / 2, this);
    update();
}

void TextRendererWnd::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    m_Renderer.SetActive(false);
    m_Renderer.DestroySystemCaret();
    m_Blink.stop();
    update();
}

void TextRendererWnd::timerEvent(QTimerEvent* e)
{
    // Timers other than the blink timer belong to the base class.
    if (e->timerId() != m_Blink.timerId()) {
        QWidget::timerEvent(e);
        return;
    }
    m_Renderer.ToggleCaretBlink();
    update();
}

} // namespace tw
