/*
 * Implements the colour arithmetic, double buffering, queued notifications and placeholder
 * handling used by self-drawn controls. The colour functions split a colour into channels and
 * compute each alone, with MulDiv doing the rounding for lightening and darkening. A CMemDC2 hands
 * out a painter when constructed and puts the result on the target when destroyed, so the target
 * painter has to stay active for the buffer's whole life. Notifications go through Qt's event
 * queue, so the sender's handler finishes before receivers run.
 */
#include "controls/DrawHelpers.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QMetaObject>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointer>

#include "controls/GlobalScale.h"

int g_nGlobFontSize = 100;

namespace tw {

int clampGlobFontSize(int percent)
{
    return std::clamp(percent, 80, 200);
}

int scaleByGlob(int value)
{
    return MulDiv(value, g_nGlobFontSize, 100);
}

// The 64-bit product cannot overflow. Rounding works on magnitudes and the sign is put back last,
// so 7 * 1 / 2 gives 4 and -7 * 1 / 2 gives -4. A quotient whose magnitude exceeds INT32_MAX also
// returns -1, which callers cannot tell from a true -1.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const int64_t p = int64_t(a) * int64_t(b);
    const bool negative = (p < 0) != (c < 0);
    const int64_t ap = p < 0 ? -p : p;
    const int64_t ac = c < 0 ? -int64_t(c) : int64_t(c);
    const int64_t q = (ap + ac / 2) / ac;
    if (q > INT32_MAX)
        return -1;
    return int(negative ? -q : q);
}

// With k = 51 a channel of 100 gains 155 * 51 / 255 = 31 and becomes 131; k = 255 gives white.
COLORREF LightenColor(COLORREF c, int k)
{
    auto ch = [k](int x) { return (x + MulDiv(255 - x, k, 255)) & 0xFF; };
    return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

// With k = 51 a channel of 100 becomes 100 * 204 / 255 = 80; k = 255 gives black.
COLORREF DarkenColor(COLORREF c, int k)
{
    auto ch = [k](int x) { return MulDiv(x, 255 - k, 255) & 0xFF; };
    return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

namespace {
template <typename F>
int blendChannel(int a, int b, F w)
{
    // Computed in F because float and double may land on different sides of a whole number before
    // the truncation. With a = 200, b = 100 and w = 0.25 the result is 75 + 50 = 125.
    const F v = F(b) * (F(1) - w) + F(a) * w;
    const long long t = static_cast<long long>(v); // truncates towards zero
    if (t > 255)
        return 255;
    return int(t & 0xFF);
}
template <typename F>
COLORREF blend(COLORREF a, COLORREF b, F w)
{
    return RGB(blendChannel<F>(GetRValue(a), GetRValue(b), w),
               blendChannel<F>(GetGValue(a), GetGValue(b), w),
               blendChannel<F>(GetBValue(a), GetBValue(b), w));
}
} // namespace

COLORREF BlendColor(COLORREF a, COLORREF b, float w) { return blend<float>(a, b, w); }
COLORREF BlendColor(COLORREF a, COLORREF b, double w) { return blend<double>(a, b, w); }

QFont messageFont()
{
    return QGuiApplication::font();
}

QFont menuFont()
{
    return QGuiApplication::font();
}

// ---------------------------------------------------------------------------

CMemDC2::CMemDC2(QPainter* target, const QRect& rect)
{
    init(target, rect);
}

CMemDC2::CMemDC2(QPainter* target)
{
    QRect r;
    // The clip box is rounded outwards, so partly covered edge pixels are buffered too.
    if (target && target->hasClipping())
        r = target->clipBoundingRect().toAlignedRect();
    else if (target && target->device())
        r = QRect(0, 0, target->device()->width(), target->device()->height());
    init(target, r);
}

void CMemDC2::init(QPainter* target, const QRect& rect)
{
    m_target = target;
    m_rect = rect;
    const QPaintDevice* dev = target ? target->device() : nullptr;
    const QPaintEngine* engine = target ? target->paintEngine() : nullptr;
    const bool printing = (dev && dev->devType() == QInternal::Printer)
        || (engine && engine->type() == QPaintEngine::Pdf);
    // A printer or PDF target, or a null one, is used directly; painter() is then the target
    // itself and the destructor has nothing to copy.
    m_buffered = target && !printing;
    if (!m_buffered) {
        m_painter = target;
        return;
    }
    const qreal dpr = dev ? std::max<qreal>(1.0, dev->devicePixelRatioF()) : 1.0;
    const QSize size = rect.isValid() ? rect.size() : QSize(0, 0);
    if (!size.isEmpty()) {
        // The image is allocated in device pixels but drawn on in logical ones: a 100 x 50
        // rectangle at ratio 2 gets 200 x 100 pixels. The transparent fill lets the target show
        // through wherever nothing is drawn.
        m_image = QImage(size * dpr, QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(dpr);
        m_image.fill(Qt::transparent);
        m_own = std::make_unique<QPainter>(&m_image);
    } else {
        // Nothing to buffer: drawing goes to a throw-away image.
        m_image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        m_own = std::make_unique<QPainter>(&m_image);
    }
    m_own->setFont(target->font());
    m_own->setRenderHint(QPainter::TextAntialiasing);
    // Lets callers keep using the target's coordinates: for a rectangle at (30, 10), a point drawn
    // there lands at the image's origin.
    m_own->translate(-rect.left(), -rect.top());
    m_painter = m_own.get();
}

QRect CMemDC2::destinationRect() const
{
    if (scale == 1.0)
        return m_rect;
    // A rectangle at (10, 20) of 100 x 50 with scale 1.5 lands at (15, 30) with size 150 x 75.
    return QRect(int(m_rect.left() * scale), int(m_rect.top() * scale),
                 int(m_rect.width() * scale), int(m_rect.height() * scale));
}

CMemDC2::~CMemDC2()
{
    if (!m_buffered)
        return;
    // The painter must finish with the image before the image is drawn elsewhere.
    m_own->end();
    if (m_rect.isEmpty() || !m_rect.isValid())
        return;
    const QRect dst = destinationRect();
    if (dst.isEmpty())
        return;
    m_target->save();
    if (scale != 1.0)
        m_target->setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The source rectangle is in the image's own device pixels, so the whole buffer is copied at
    // any pixel ratio.
    m_target->drawImage(QRectF(dst), m_image, QRectF(0, 0, m_image.width(), m_image.height()));
    m_target->restore();
}

// ---------------------------------------------------------------------------

ControlNotifier::ControlNotifier(QObject* control, int id)
    : QObject(control), m_id(id)
{
}

// The code is masked now, so -1 arrives as 65535, but the id is read at delivery, so a setId in
// between takes effect.
void ControlNotifier::post(int code)
{
    const int c = code & 0xFFFF;
    QPointer<ControlNotifier> self(this);
    QMetaObject::invokeMethod(this, [self, c] {
        if (self)
            emit self->notify(c, self->m_id);
    }, Qt::QueuedConnection);
}

NotifyingWidget::NotifyingWidget(QWidget* parent, int id)
    : QWidget(parent), m_id(id)
{
}

// Passing this as the context object makes Qt discard the queued call if the widget is destroyed
// first.
void NotifyingWidget::postNotify(int code)
{
    const int c = code & 0xFFFF;
    QMetaObject::invokeMethod(this, [this, c] { emit notify(c, m_id); }, Qt::QueuedConnection);
}

QRect placeholderRect(QWidget* dialog, QWidget* placeholder)
{
    if (!placeholder)
        return {};
    QWidget* parent = placeholder->parentWidget();
    if (!dialog || !parent || parent == dialog)
        return placeholder->geometry();
    // mapTo works only towards an ancestor; a placeholder outside the dialog is mapped through
    // global coordinates instead.
    if (dialog->isAncestorOf(placeholder))
        return QRect(parent->mapTo(dialog, placeholder->geometry().topLeft()), placeholder->size());
    return QRect(dialog->mapFromGlobal(placeholder->mapToGlobal(QPoint(0, 0))), placeholder->size());
}

// A control that already has a parent keeps its id as well as its position. A null control still
// leads to the placeholder being hidden.
void CreateOverPlaceholder(QWidget* control, QWidget* dialog, QWidget* placeholder, int id)
{
    if (control) {
        if (control->parentWidget()) {
            control->show();
        } else {
            control->setParent(dialog);
            control->setGeometry(placeholderRect(dialog, placeholder));
            if (auto* nw = qobject_cast<NotifyingWidget*>(control))
                nw->setControlId(id);
            control->show();
        }
    }
    hidePlaceholder(placeholder);
}

void hidePlaceholder(QWidget* placeholder)
{
    if (!placeholder)
        return;
    // sizePolicy returns a copy, so the change has to be written back, and this happens before
    // hiding so the layout keeps the room.
    QSizePolicy policy = placeholder->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    placeholder->setSizePolicy(policy);
    placeholder->hide();
}

} // namespace tw
