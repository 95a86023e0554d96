/*
 * Loads PNG pictures, fits and flattens them onto a solid colour, and paints the one chosen by
 * m_nState in the middle of the window. The three public loaders differ only in the target, the
 * way of fitting and whether the name is remembered; LoadInto does the work for all of them. It
 * asks the cache first and goes to disk only on a miss, then adds the finished picture to the
 * cache.
 */
#include "controls/PNGImageWnd.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSize>

#include "core/UserDiffData.h"
#include "imaging/NamedImageCache.h"

namespace {

QColor ToQColor(uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

uint32_t ButtonFaceColorref()
{
    // The palette is read from a temporary widget, so the QApplication must already exist.
    const QColor c = QWidget().palette().color(QPalette::Button);
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

} // namespace

CPNGImageWnd::CPNGImageWnd(QWidget* parent, int id)
    : QWidget(parent), m_crBackground(ButtonFaceColorref()), m_nId(id)
{
    setAttribute(Qt::WA_OpaquePaintEvent);   // painting covers the whole client area
}

NamedImageCache& CPNGImageWnd::Cache() const
{
    return m_pCache ? *m_pCache : AppImageCache();
}

void CPNGImageWnd::LoadImage(const QString& fileName, uint32_t backgroundColorref, int height)
{
    LoadInto(m_image, fileName, backgroundColorref, height, Fit::Height, true);
}

void CPNGImageWnd::LoadAltImage(const QString& fileName, uint32_t backgroundColorref, int height)
{
    LoadInto(m_altImage, fileName, backgroundColorref, height, Fit::Height, false);
}

void CPNGImageWnd::LoadImageToFit(const QString& fileName, uint32_t backgroundColorref)
{
    LoadInto(m_image, fileName, backgroundColorref, 0, Fit::Client, false);
}

void CPNGImageWnd::LoadInto(CISImageEx& target, const QString& fileName, uint32_t background, int h, Fit fit,
                            bool rememberName)
{
    NamedImageCache& cache = Cache();
    // The file name alone is the key. A hit returns before the height, the background and
    // m_strImageName are looked at.
    if (const CISImageEx* cached = cache.Find(fileName)) {
        target.Copy(*cached);
        return;
    }
    const CUserDiffData data(QStringLiteral("Tamblewick"), QStringLiteral("Dictionaries"));
    const QString path = data.FindDataFile(fileName);
    CISImageEx tmp;
    tmp.m_bPngAlpha = true;   // a picture with transparency stays 32-bit until flattened
    if (!path.isEmpty())
        tmp.Load(path, IMGTYPE_PNG_ALPHA);
    m_crBackground = background;

    if (fit == Fit::Height) {
        if (tmp.IsEmpty())
            return;   // missing or unreadable: the target keeps its picture
        if (rememberName)
            m_strImageName = fileName;
        h = std::max(1, h);
        // The width follows the picture's proportions: 64 x 32 at height 16 becomes 32 x 16. Both
        // sides stay at least 1.
        const int w = std::max(1, int(h * (double(tmp.Width()) / double(tmp.Height()))));
        tmp.Resize(QSize(w, h));
    } else {
        if (tmp.IsEmpty())
            return;
        const int cw = width(), ch = height();
        const double r = double(tmp.Width()) / double(tmp.Height());
        // Takes the full height if the matching width fits, else the full width. A 200 x 100
        // picture becomes 100 x 50 in a 100 x 100 window and stays 200 x 100 in a 300 x 100 one.
        QSize size = cw >= int(ch * r) ? QSize(int(ch * r), ch) : QSize(cw, int(cw / r));
        if (size.width() >= 1 && size.height() >= 1)
            tmp.Resize(size);
    }
    target.Free();
    // The background has to be filled in before the blend, since transparent parts show it. The
    // cached result therefore carries its background with it.
    if (tmp.BitsPerPixel() == 32) {
        target.Create(tmp.Width(), tmp.Height(), 24);
        target.Fill(background);
        target.AlphaBlendAt(tmp, 0, 0, 1.0);
    } else {
        target.Copy(tmp);
    }
    cache.Add(target, fileName, 0);
}

void CPNGImageWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ToQColor(m_crBackground));
    const CISImageEx& img = m_nState == 1 ? m_altImage : m_image;
    // In states other than 0 and 1 only the background shows. A picture larger than the window
    // gets a negative offset and loses both edges evenly.
    if ((m_nState == 0 || m_nState == 1) && !img.IsEmpty())
        img.Draw(p, QPoint((width() - int(img.Width())) / 2, (height() - int(img.Height())) / 2));
}

void CPNGImageWnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        QMetaObject::invokeMethod(this, [this] { emit notify(kNotifyClicked, m_nId); }, Qt::QueuedConnection);
    QWidget::mousePressEvent(e);
}
