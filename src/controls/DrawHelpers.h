#pragma once
// Drawing helpers shared by every self-drawn window: colour arithmetic on
// 0x00BBGGRR colours, the double buffer painters draw through, creating a
// control over a placeholder widget, and the (code, id) notification every
// custom control sends to its parent.
#include <cstdint>
#include <memory>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QWidget>

#include "platform/ColorRef.h"

namespace tw {

inline QColor toQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF fromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// A rectangle with exclusive right and bottom edges, as the layout arithmetic
// of the controls is written (QRect's right() is inclusive).
struct WRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr bool isEmpty() const { return left >= right || top >= bottom; }
    constexpr bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool contains(const QPoint& p) const { return contains(p.x(), p.y()); }
    QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }
    static WRect from(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
    friend constexpr bool operator==(const WRect&, const WRect&) = default;
};

// a * b / c rounded to nearest (halves away from zero); -1 when c is 0.
int MulDiv(int a, int b, int c);

// Moves each channel the fraction amount/255 of the way towards white.
COLORREF LightenColor(COLORREF c, int amount);
// Scales each channel by (255 - amount) / 255.
COLORREF DarkenColor(COLORREF c, int amount);
// weight * a + (1 - weight) * b per channel, in the precision of the weight's
// type; truncated, values above 255 clamp to 255.
COLORREF BlendColor(COLORREF a, COLORREF b, float weightOfA);
COLORREF BlendColor(COLORREF a, COLORREF b, double weightOfA);

// Control id given to controls created over a placeholder.
constexpr int kPlaceholderControlId = 123456;

// The font custom controls size their text and rows from (the application's
// message font), and the menu font where a control asks for that.
QFont messageFont();
QFont menuFont();

// Double buffer: a window paints everything on the buffer's painter, and the
// destructor copies the buffered rectangle to the target painter, stretched
// by `scale` (destination origin and size both multiplied) when it is not 1.
// When the target paints on a printer, drawing goes straight to it.
class CMemDC2 {
public:
    CMemDC2(QPainter* target, const QRect& rect);
    // Buffers the target's clip box (its whole device when it has no clip).
    explicit CMemDC2(QPainter* target);
    ~CMemDC2();
    CMemDC2(const CMemDC2&) = delete;
    CMemDC2& operator=(const CMemDC2&) = delete;

    QPainter* painter() { return m_painter; }
    QPainter* operator->() { return m_painter; }
    QPainter& operator*() { return *m_painter; }
    bool isBuffered() const { return m_buffered; }
    const QRect& rect() const { return m_rect; }
    // Where the buffer lands on the target for the current scale.
    QRect destinationRect() const;

    double scale = 1.0;

private:
    void init(QPainter* target, const QRect& rect);

    QPainter* m_target = nullptr;
    QPainter* m_painter = nullptr;
    std::unique_ptr<QPainter> m_own;
    QImage m_image;
    QRect m_rect;
    bool m_buffered = false;
};

// Saves a painter's state and restores it at scope exit (pens, brushes, fonts
// and clips set by a drawing routine do not leak into the next one).
class PainterStateGuard {
public:
    explicit PainterStateGuard(QPainter* p) : m_p(p) { if (m_p) m_p->save(); }
    ~PainterStateGuard() { if (m_p) m_p->restore(); }
    PainterStateGuard(const PainterStateGuard&) = delete;
    PainterStateGuard& operator=(const PainterStateGuard&) = delete;

private:
    QPainter* m_p;
};

// Sends a control's notifications: notify(code, id) is emitted queued, so the
// parent receives it after the control's own event handling has finished,
// like a posted message. Owned by the control (a child QObject), so it goes
// away with it and a pending notification of a deleted control is dropped.
class ControlNotifier : public QObject {
    Q_OBJECT
public:
    explicit ControlNotifier(QObject* control, int id = kPlaceholderControlId);
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    // Queues notify(code & 0xFFFF, id).
    void post(int code);

signals:
    void notify(int code, int id);

private:
    int m_id;
};

// Base of the custom controls that are plain widgets: carries the control id
// and the notify signal.
class NotifyingWidget : public QWidget {
    Q_OBJECT
public:
    explicit NotifyingWidget(QWidget* parent = nullptr, int id = kPlaceholderControlId);
    int controlId() const { return m_id; }
    void setControlId(int id) { m_id = id; }

signals:
    void notify(int code, int id);

protected:
    // Queues notify(code & 0xFFFF, controlId()).
    void postNotify(int code);

private:
    int m_id;
};

// Puts a control at the place of a placeholder widget of a dialog and hides
// the placeholder. A control that already has a parent is only shown (it
// keeps its position). A NotifyingWidget gets the given id.
void CreateOverPlaceholder(QWidget* control, QWidget* dialog, QWidget* placeholder,
                           int id = kPlaceholderControlId);
// The placeholder's rectangle in the dialog's coordinates.
QRect placeholderRect(QWidget* dialog, QWidget* placeholder);
// Hides a placeholder but keeps its place in the dialog's layout, so that the
// control standing over it keeps its room and the widgets around it stay put.
void hidePlaceholder(QWidget* placeholder);

} // namespace tw
