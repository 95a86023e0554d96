#include "controls/FlatScrollBar.h"

#include <algorithm>

#include <QPainter>

namespace tw {

void FlatScrollBarBase::SetRange(int viewLength, int contentLength)
{
    m_nViewLength = viewLength;
    m_nRange = viewLength - contentLength;
    if (m_nOffset < m_nRange)
        m_nOffset = m_nRange;
    if (m_nOffset > 0)
        m_nOffset = 0;
}

int FlatScrollBarBase::thumbLength() const
{
    return std::max(m_nViewLength + m_nRange, m_nMinThumb);
}

int FlatScrollBarBase::thumbStart(int start) const
{
    const int travel = m_nViewLength - thumbLength();
    if (m_nRange >= 0)
        return start;
    return start + int((double(-m_nOffset) / double(-m_nRange)) * travel);
}

void FlatScrollBarBase::clampOffset()
{
    if (m_nOffset > 0)
        m_nOffset = 0;
    if (m_nOffset < m_nRange)
        m_nOffset = m_nRange;
}

void FlatScrollBarBase::layout(const WRect& bar)
{
    m_rcBar = bar;
    if (m_nRange >= 0)
        return;
    const int start = m_vertical ? bar.top : bar.left;
    const int end = m_vertical ? bar.bottom : bar.right;
    int s = thumbStart(start);
    int e = s + thumbLength();
    s = std::max(s, start);
    e = std::min(e, end);
    m_rcThumb = m_vertical ? WRect{bar.left, s, bar.right, e} : WRect{s, bar.top, e, bar.bottom};
}

void FlatScrollBarBase::paint(QPainter* p) const
{
    const QRect bar = m_rcBar.toQRect();
    if (m_nRange >= 0) {
        if (m_bShowAlways)
            p->fillRect(bar, toQColor(m_crTrackPlain));
        return;
    }
    if (!m_bFramed) {
        p->fillRect(bar, toQColor(m_crTrackPlain));
        return;
    }
    p->fillRect(bar, toQColor(m_crTrack));
    PainterStateGuard g(p);
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(QPen(toQColor(m_crThumb), 1));
    p->setBrush(Qt::NoBrush);
    p->drawRect(bar.adjusted(0, 0, -1, -1));
    const QRect thumb = m_rcThumb.toQRect().adjusted(2, 1, -2, -1);
    const COLORREF c = m_bDragging ? m_crThumbPressed : (m_bHover ? m_crThumbHover : m_crThumb);
    p->fillRect(thumb, toQColor(c));
}

bool FlatScrollBarBase::press(QPoint pt, int start)
{
    m_bHover = m_bDragging = false;
    m_nGrab = 0;
    if (m_nRange >= 0 || !m_rcBar.contains(pt))
        return false;
    m_bHover = m_bDragging = true;
    if (m_rcThumb.contains(pt)) {
        const int ts = m_vertical ? m_rcThumb.top : m_rcThumb.left;
        const int tl = m_vertical ? m_rcThumb.height() : m_rcThumb.width();
        m_nGrab = ts + tl / 2 - along(pt);
        return true;
    }
    const int thumb = std::max(barLength() + m_nRange, m_nMinThumb);
    const int travel = barLength() - thumb;
    if (travel <= 0)
        return true;
    m_nOffset = int(double(along(pt) - start - thumb / 2) / travel * m_nRange);
    clampOffset();
    return true;
}

bool FlatScrollBarBase::move(QPoint pt, int start)
{
    m_bHover = false;
    if (m_bDragging) {
        const int thumb = std::max(barLength() + m_nRange, m_nMinThumb);
        const int travel = barLength() - thumb;
        if (travel > 0) {
            m_nOffset = int(double(along(pt) + m_nGrab - start - thumb / 2) / travel * m_nRange);
            clampOffset();
        }
        return true;
    }
    if (m_rcBar.contains(pt)) {
        m_bHover = true;
        return true;
    }
    return false;
}

void FlatVScrollBar::Layout(int top, int right, int width)
{
    const int t = evenThickness(width > 0 ? width : m_nThickness);
    layout(WRect{right - t, top, right, top + m_nViewLength});
}

void FlatVScrollBar::Draw(QPainter* p, int top, int right, int width)
{
    Layout(top, right, width);
    paint(p);
}

void FlatHScrollBar::Layout(int left, int bottom)
{
    const int t = evenThickness(m_nThickness);
    layout(WRect{left, bottom - t, left + m_nViewLength, bottom});
}

void FlatHScrollBar::Draw(QPainter* p, int left, int bottom)
{
    Layout(left, bottom);
    paint(p);
}

} // namespace tw
