/*
 * Paints the word board into a Qt widget and passes the widget's mouse, wheel and menu events to
 * the board's handlers. PaintTo wraps a buffered painter in a canvas, and the board measures and
 * draws its words through that canvas. The scroll position is held twice, in the board's
 * m_ScrollOffset and in the bar's m_nOffset. Painting copies it from the board to the bar, and a
 * press or move on the bar copies it back, so code that changes one must keep the other in step.
 */
#include "assistants/AssistantWnd.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include "platform/CodePage.h"

namespace {

QRect toQRect(const board::Rect& r)
{
    return QRect(r.left, r.top, r.width(), r.height());
}

class PainterCanvas : public board::Canvas {
public:
    // The metrics come from the same two fonts that Text draws with, so the widths the board
    // measures are those of the drawn words.
    PainterCanvas(QPainter* p, const QFont& font, const QFont& header) : m_p(p), m_font(font), m_header(header),
        m_fm(font), m_hm(header) {}
    int TextWidth(const QString& text, bool header) override
    {
        return (header ? m_hm : m_fm).horizontalAdvance(text);
    }
    void Fill(const board::Rect& r, board::Colour c) override
    {
        if (!r.isEmpty())
            m_p->fillRect(toQRect(r), tw::toQColor(c));
    }
    void Line(int x0, int y0, int x1, int y1, board::Colour c) override
    {
        m_p->setPen(tw::toQColor(c));
        // Qt draws both end points of a line, so the far end is pulled back by one: x0 = 0, x1 =
        // 10 colours pixels 0 to 9. Lines are taken to be level or upright; whatever is not level
        // is shortened at its lower end.
        if (y0 == y1)
            m_p->drawLine(x0, y0, x1 - 1, y1);
        else
            m_p->drawLine(x0, y0, x1, y1 - 1);
    }
    // A radius above 0 gives the rounded box, which uses border and inset and ignores framed and
    // frame. Radius 0 gives the square box, which does the opposite. The text goes on last, over
    // the fill and centred in the whole of r, not in the inset box.
    void WordBox(const board::Rect& r, const QString& text, board::Colour fill, board::Colour border, int inset,
                 int radius, bool framed, board::Colour frame) override
    {
        if (radius > 0) {
            // The half pixel puts the one-pixel pen on whole pixels: a box 20 wide at x = 0 with
            // inset 2 runs from 2.5 to 17.5, and its outline covers 2 to 18.
            const QRectF box = QRectF(toQRect(r)).adjusted(inset + 0.5, inset + 0.5, -inset - 0.5, -inset - 0.5);
            m_p->save();
            m_p->setRenderHint(QPainter::Antialiasing);
            m_p->setPen(tw::toQColor(border));
            m_p->setBrush(tw::toQColor(fill));
            // The radius passed in works as a corner's diameter: 6 rounds the corners by 3.
            m_p->drawRoundedRect(box, radius / 2.0, radius / 2.0);
            m_p->restore();
        } else {
            m_p->fillRect(toQRect(r), tw::toQColor(fill));
            if (framed) {
                m_p->setPen(tw::toQColor(frame));
                m_p->setBrush(Qt::NoBrush);
                // An outline drawn by drawRect reaches one pixel beyond the rectangle's width and
                // height, so one is taken off to keep the frame inside r.
                m_p->drawRect(toQRect(r).adjusted(0, 0, -1, -1));
            }
        }
        if (!text.isEmpty())
            Text(r, text, 0, false);
    }
    void Text(const board::Rect& r, const QString& text, board::Colour c, bool header) override
    {
        m_p->setFont(header ? m_header : m_font);
        m_p->setPen(tw::toQColor(c));
        m_p->drawText(toQRect(r), Qt::AlignCenter | Qt::TextSingleLine, text);
    }
    void Preview(const board::Rect& area, const QString& quotation, const QString& name, int gap) override
    {
        QFont courier(QStringLiteral("Courier New"));
        // pixelSize() is -1 for a font whose size was set in points; 12 stands in for it then.
        courier.setPixelSize(m_font.pixelSize() > 0 ? m_font.pixelSize() : 12);
        courier.setWeight(QFont::Normal);
        m_p->setFont(courier);
        m_p->setPen(Qt::black);
        const QFontMetrics metrics(courier);
        const int step = metrics.lineSpacing();
        const QRect a = toQRect(area);
        // Whole lines only, one at least (the board's margins give way to it);
        // the name takes a line of its own below them when there is room.
        const int room = std::max(a.height(), std::min(step, m_p->device()->height() - a.top()));
        const bool nameFits = !name.isEmpty() && room >= 2 * step + gap;
        const QStringList lines = board::FitPreviewLines(quotation, courier, a.width(), nameFits ? room - step - gap : room);
        int y = a.top(), right = a.left();
        for (const QString& line : lines) {
            m_p->drawText(QRect(a.left(), y, a.width(), step), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
            right = std::max(right, a.left() + metrics.horizontalAdvance(line));
            y += step;
        }
        if (nameFits) {
            const QString shown = metrics.elidedText(name, Qt::ElideRight, a.width());
            // The name ends level with the longest quoted line: in an area 200 wide, with lines up
            // to 150 and a name of 60, it is right-aligned in 150. A name longer than the lines
            // widens that, up to the area's width, for which it was already elided.
            const int width = std::min(a.width(), std::max(right - a.left(), metrics.horizontalAdvance(shown)));
            m_p->drawText(QRect(a.left(), y + gap, width, step), Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine,
                          shown);
        }
    }

private:
    QPainter* m_p;
    QFont m_font, m_header;
    QFontMetrics m_fm, m_hm;
};

} // namespace

CAssistantWnd::CAssistantWnd(QWidget* parent) : tw::NotifyingWidget(parent)
{
    // Qt no longer clears the background before a paint, so each paint has to cover the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is held, and nothing could light up under
    // the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    InitSizes(QFontInfo(tw::messageFont()).pixelSize());
    m_ButtonFace = tw::fromQColor(palette().color(QPalette::Button));
}

void CAssistantWnd::PaintTo(QPainter* target)
{
    tw::CMemDC2 dc(target, rect());
    QFont font = tw::messageFont();
    font.setPixelSize(m_FontSize);
    font.setWeight(QFont::Medium);
    QFont header = tw::messageFont();
    // Headings are four fifths of the word size, rounded down (14 gives 11), and at least 1
    // because Qt rejects a pixel size of 0.
    header.setPixelSize(std::max(1, int(0.8 * m_FontSize)));
    header.setWeight(QFont::Normal);
    dc->setFont(font);
    PainterCanvas canvas(dc.painter(), font, header);
    m_ScrollBar.m_nOffset = m_ScrollOffset;
    Paint(canvas, width(), height());
    // m_ScrollRange is negative when there is something to scroll. At height 300, a range of -200
    // passes 500 as the second length and keeps -200; a range of 50 passes 250, and the bar's
    // range is held at 0.
    m_ScrollBar.SetRange(height(), height() - m_ScrollRange);
    m_ScrollBar.m_nRange = std::min(0, m_ScrollRange);
    // Copied again so that the bar is drawn for the offset the board holds once Paint and SetRange
    // are done.
    m_ScrollBar.m_nOffset = m_ScrollOffset;
    m_ScrollBar.m_bHover = m_ScrollBar.m_bHover || m_BarHover;
    m_ScrollBar.Draw(dc.painter(), 0, width());
}

void CAssistantWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintTo(&p);
}

bool CAssistantWnd::ScrollBarPress(QPoint p)
{
    if (!m_ScrollBar.OnLButtonDown(p, 0))
        return false;
    m_ScrollOffset = m_ScrollBar.m_nOffset;
    return true;
}

// The old offset and hover state have to be read before the bar sees the move, since they are
// compared afterwards. The answer is true when the bar asks for a repaint, when either of them
// changed, or throughout a drag.
bool CAssistantWnd::ScrollBarMove(QPoint p)
{
    const int before = m_ScrollBar.m_nOffset;
    const bool hover = m_ScrollBar.m_bHover;
    const bool repaint = m_ScrollBar.OnMouseMove(p, 0);
    m_ScrollOffset = m_ScrollBar.m_nOffset;
    return repaint || before != m_ScrollBar.m_nOffset || hover != m_ScrollBar.m_bHover || m_ScrollBar.m_bDragging;
}

void CAssistantWnd::ScrollBarRelease()
{
    m_ScrollBar.m_bDragging = false;
}

void CAssistantWnd::CopyToClipboard(const std::string& text)
{
    if (QClipboard* c = QGuiApplication::clipboard())
        c->setText(tw::cp::fromCp1252(text));
}

void CAssistantWnd::mousePressEvent(QMouseEvent* e)
{
    setFocus();
    if (e->button() == Qt::LeftButton)
        OnLButtonDown(e->position().toPoint());
    else if (e->button() == Qt::RightButton)
        OnRButtonDown(e->position().toPoint());
}

void CAssistantWnd::mouseMoveEvent(QMouseEvent* e)
{
    OnMouseMove(e->position().toPoint());
}

void CAssistantWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        OnLButtonUp(e->position().toPoint(), width());
}

void CAssistantWnd::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Qt sends this event in place of the second press, so OnLButtonDown does not run for the
    // second click unless it is called here.
    if (e->button() == Qt::LeftButton)
        OnLButtonDblClk();
}

void CAssistantWnd::wheelEvent(QWheelEvent* e)
{
    // Qt counts in eighths of a degree; one notch of a common wheel is 120.
    OnMouseWheel(e->angleDelta().y());
}

bool CAssistantWnd::event(QEvent* e)
{
    // No move follows once the pointer has left, so the hover is ended here. Both flags must go:
    // PaintTo would light the bar again from m_BarHover alone.
    if (e->type() == QEvent::Leave && (m_ScrollBar.m_bHover || m_BarHover)) {
        m_ScrollBar.m_bHover = false;
        m_BarHover = false;
        update();
    }
    return tw::NotifyingWidget::event(e);
}

void CAssistantWnd::contextMenuEvent(QContextMenuEvent* e)
{
    // A menu opened from the keyboard has no useful pointer position, so it appears at the middle
    // of the board.
    const QPoint at = e->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(rect().center()) : e->globalPos();
    QMenu menu(this);
    menu.addAction(QStringLiteral("Assistant's Suggestions..."))->setData(board::kMenuSuggestions);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Copy Sentence"))->setData(board::kMenuCopySentence);
    menu.addAction(QStringLiteral("Replace in Text"))->setData(board::kMenuReplace);
    // exec returns null when the menu is dismissed. The command travels as the action's data, so
    // captions and their order can change freely.
    if (QAction* chosen = menu.exec(at))
        OnMenuCommand(chosen->data().toInt());
}
