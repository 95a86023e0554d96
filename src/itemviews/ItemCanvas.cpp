/*
 * Shapes are collected during layout and drawn later, so a control can be laid out, measured and
 * read back without a painter. A layout sets the font heights, calls BeginShapes and then adds
 * shapes; the MeasureText widths depend on the fonts set last. PaintShapes walks the list in the
 * order it was filled, so a later shape covers an earlier one, and it changes nothing in the
 * canvas. The colour helpers at the top supply the dimmed, pressed and outline colours that the
 * boxes carry.
 */
#include "itemviews/ItemCanvas.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include "imaging/ImageCollection.h"
#include "platform/UiHooks.h"

namespace tw {

// Pure green gives 765 / 6 = 127 and so white text; yellow gives 1275 / 6 = 212 and so black.
COLORREF ContrastColor(COLORREF c)
{
    return (2 * GetRValue(c) + 3 * GetGValue(c) + GetBValue(c)) / 6 < 150 ? 0xFFFFFF : 0x000000;
}

// With num 155, as the box outlines use it, a channel of 200 becomes 122 (121.57 rounded).
COLORREF ScaleChannels(COLORREF c, int num)
{
    return RGB(MulDiv(GetRValue(c), num, 255), MulDiv(GetGValue(c), num, 255), MulDiv(GetBValue(c), num, 255));
}

COLORREF MixColor(COLORREF a, COLORREF b, double weightOfA)
{
    return BlendColor(a, b, weightOfA);
}

// An empty text asks "Remove this item?" without quotes. Any answer other than Yes counts as a
// refusal.
bool ConfirmItemRemove(QWidget* parent, const QString& text)
{
    const QString what = text.isEmpty() ? QStringLiteral("this item") : QLatin1Char('"') + text + QLatin1Char('"');
    return ui::messageBox(parent, QStringLiteral("Remove ") + what + QLatin1Char('?'), QString(),
                          ui::MB_YESNO | ui::MB_DEFBUTTON2 | ui::MB_ICONQUESTION) == ui::IDYES;
}

int MenuFontPixelHeight()
{
    const QFont f = QApplication::font("QMenu");
    int h = f.pixelSize();
    // A font set in points reports a pixelSize of -1, so the size the font resolves to is taken
    // from QFontInfo.
    if (h <= 0)
        h = QFontInfo(f).pixelSize();
    return std::abs(h);
}

int ItemCanvas::MeasureText(const QString& text, CloudShape::Font font, bool mnemonic) const
{
    if (m_measure)
        return m_measure(text, font, mnemonic);
    // The cached metrics are empty until SetFontHeights has run; until then they are built from
    // the font on each call.
    const std::optional<QFontMetrics>& cached = font == CloudShape::CaptionFont ? m_captionMetrics : m_itemMetrics;
    const QFontMetrics fm = cached ? *cached : QFontMetrics(FontOf(font));
    if (!mnemonic)
        return fm.horizontalAdvance(text);
    // horizontalAdvance would count the "&" as a character of its own; this way the width matches
    // what drawText shows with the same flag.
    return fm.size(Qt::TextSingleLine | Qt::TextShowMnemonic, text).width();
}

// QFontMetrics is a snapshot of the font it was built from, so both caches are renewed here
// together with the fonts. Heights below 1 are raised to 1 because Qt refuses a pixel size of zero
// or less.
void ItemCanvas::SetFontHeights(int itemHeight, int captionHeight)
{
    QFont base = QApplication::font("QMenu");
    m_itemFont = base;
    m_itemFont.setPixelSize(std::max(1, itemHeight));
    m_itemFont.setWeight(QFont::Medium);
    m_captionFont = base;
    m_captionFont.setPixelSize(std::max(1, captionHeight));
    m_captionFont.setWeight(QFont::Normal);
    m_itemMetrics.emplace(m_itemFont);
    m_captionMetrics.emplace(m_captionFont);
}

// Drops the previous layout, and with it every reference AddFill or AddBox handed out. The size
// kept here is the visible area PaintShapes falls back on when its clip is empty.
void ItemCanvas::BeginShapes(int width, int height)
{
    m_shapes.clear();
    m_clientWidth = width;
    m_clientHeight = height;
}

CloudShape& ItemCanvas::AddFill(const WRect& r, COLORREF c)
{
    CloudShape s;
    s.kind = CloudShape::Fill;
    s.rect = r;
    s.fill = c;
    m_shapes.push_back(std::move(s));
    // The reference points into the vector and may dangle once another shape is added, so set
    // further fields before that.
    return m_shapes.back();
}

ItemCanvas::BoxColors ItemCanvas::MakeBoxColors(COLORREF fill, COLORREF ink, COLORREF background, bool dim,
                                                bool pressed, bool ghost)
{
    if (dim) {
        fill = MixColor(fill, background, 0.3);
        ink = MixColor(ink, background, 0.3);
    }
    if (pressed)
        fill = LightenColor(fill, 50);
    // The outline is derived from the fill as already dimmed and lightened, then dimmed once more
    // itself. For a dim box with a fill channel of 200 on a background of 240, the fill becomes
    // about 228, its outline 139, and after the second mix about 209.
    COLORREF outline = ghost ? LightenColor(fill, 40) : ScaleChannels(fill, 155);
    if (dim)
        outline = MixColor(outline, background, 0.3);
    return {fill, ink, outline};
}

CloudShape& ItemCanvas::AddBox(const WRect& box, const BoxColors& colors, const QString& text, CloudShape::Font font,
                               bool rounded, int fontHeight)
{
    CloudShape s;
    s.kind = CloudShape::Box;
    s.rect = box;
    s.fill = colors.fill;
    s.ink = colors.ink;
    s.outline = colors.outline;
    s.text = text;
    s.font = font;
    // A font height of 16 gives an inset of 2 and a corner of 8. The corner is kept at 1 or more
    // because paintBody reads 0 as a square box without outline.
    if (rounded) {
        const int inset = fontHeight / 8;
        s.body = {box.left + inset, box.top + inset, box.right - inset, box.bottom - inset};
        s.corner = std::max(1, fontHeight / 2);
    } else {
        s.body = box;
    }
    m_shapes.push_back(std::move(s));
    return m_shapes.back();
}

void ItemCanvas::AddGradient(const WRect& r, COLORREF top, COLORREF bottom)
{
    CloudShape s;
    s.kind = CloudShape::Gradient;
    s.rect = r;
    s.fill = top;
    s.ink = bottom;
    m_shapes.push_back(std::move(s));
}

namespace {

// Gives null for no collection, an id of zero or less, or an unknown id; the caller then leaves
// the bare body. The pointer refers into the collection's entry and is good only while that entry
// exists.
const CISImageEx* findImage(const CImageCollection* images, int id)
{
    if (!images || id <= 0)
        return nullptr;
    for (const auto& e : images->m_entries)
        if (e->m_nId == id)
            return &e->m_image;
    return nullptr;
}

// Rows of a vertical gradient inside r and clip: top colour at r's top, mixing
// towards the bottom colour by the row's distance.
void paintGradient(QPainter* p, const WRect& r, COLORREF top, COLORREF bottom, const QRect& clip)
{
    if (r.isEmpty())
        return;
    if (top == bottom) {
        p->fillRect(r.toQRect(), toQColor(top));
        return;
    }
    const int h = std::max(1, r.height());
    int y0 = r.top, y1 = r.bottom;
    // Only the row range is cut; the colour still depends on the distance from r.top, so a partial
    // repaint matches a full one. QRect::bottom() is the last row inside, hence the + 1.
    if (!clip.isEmpty()) {
        y0 = std::max(y0, clip.top());
        y1 = std::min(y1, clip.bottom() + 1);
    }
    // With a height of 4 the top colour weighs 1, 0.75, 0.5 and 0.25, so the last row is still a
    // mix.
    for (int y = y0; y < y1; ++y)
        p->fillRect(QRect(r.left, y, r.width(), 1), toQColor(BlendColor(top, bottom, 1.0f - float(y - r.top) / float(h))));
}

void paintBody(QPainter* p, const CloudShape& s)
{
    if (s.body.isEmpty())
        return;
    if (s.corner <= 0) {
        p->fillRect(s.body.toQRect(), toQColor(s.fill));
        return;
    }
    PainterStateGuard g(p);
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(QPen(toQColor(s.outline), 1));
    p->setBrush(toQColor(s.fill));
    // The half-pixel shift puts the one-pixel pen on pixel centres: a body from 0 to 10 is stroked
    // along 0.5 to 9.5 and stays inside its bounds.
    const QRectF r(s.body.left + 0.5, s.body.top + 0.5, s.body.width() - 1.0, s.body.height() - 1.0);
    // corner is a diameter, while drawRoundedRect takes radii.
    p->drawRoundedRect(r, s.corner / 2.0, s.corner / 2.0);
}

} // namespace

void ItemCanvas::PaintShapes(QPainter* p, const QRect& clip, const CImageCollection* images) const
{
    // Shapes wholly outside the visible part are laid out but not drawn.
    const WRect visible = WRect::from(clip.isEmpty() ? QRect(0, 0, m_clientWidth, m_clientHeight) : clip);
    auto outside = [&visible](const WRect& r) {
        return r.right <= visible.left || r.left >= visible.right || r.bottom <= visible.top || r.top >= visible.bottom;
    };
    for (const CloudShape& s : m_shapes) {
        // A part is tested by itself, so a shape whose rect is out of view is still drawn when its
        // part shows.
        if (outside(s.rect) && (s.part.isEmpty() || outside(s.part)))
            continue;
        switch (s.kind) {
        case CloudShape::Fill:
            if (!s.rect.isEmpty())
                p->fillRect(s.rect.toQRect(), toQColor(s.fill));
            break;
        case CloudShape::Gradient:
            paintGradient(p, s.rect, s.fill, s.ink, clip);
            break;
        // Has no body; its text is drawn by the shared code below.
        case CloudShape::Text:
            break;
        case CloudShape::Box:
            paintBody(p, s);
            break;
        case CloudShape::Picture:
            if (s.ghost) {
                // The whole rect gets the outline colour first, and the gradient then covers the
                // body, which leaves the margin between them as a frame.
                p->fillRect(s.rect.toQRect(), toQColor(s.outline));
                paintGradient(p, s.body, s.ghostTop, s.fill, clip);
            } else {
                paintBody(p, s);
                if (const CISImageEx* img = findImage(images, s.imageId)) {
                    if (s.imageMode == CloudShape::Stretch)
                        img->StretchDraw(*p, s.image.toQRect());
                    else if (s.imageMode == CloudShape::OwnSize)
                        img->Draw(*p, QPoint(s.image.left, s.image.top));
                    else if (s.imageMode == CloudShape::Clipped)
                        img->DrawRGBClipped(*p, s.image.left, s.image.top, s.image.width(), s.image.height());
                }
            }
            break;
        }
        // Comes after the body or picture so that the part lies on top of it.
        if (!s.part.isEmpty())
            p->fillRect(s.part.toQRect(), toQColor(s.partFill));
        if (s.separatorX >= 0)
            p->fillRect(QRect(s.separatorX, s.body.top, 1, s.body.height()), toQColor(s.outline));
        if (!s.partText.isEmpty()) {
            p->setFont(FontOf(s.font));
            p->setPen(toQColor(s.ink));
            p->drawText(s.part.toQRect(), Qt::AlignCenter | Qt::TextSingleLine, s.partText);
        }
        // The text of a Picture shape is not drawn here, nor that of a Fill or Gradient.
        if (!s.text.isEmpty() && (s.kind == CloudShape::Box || s.kind == CloudShape::Text)) {
            p->setFont(FontOf(s.font));
            p->setPen(toQColor(s.ink));
            const int flags = Qt::AlignCenter | Qt::TextSingleLine | (s.mnemonic ? Qt::TextShowMnemonic : 0);
            p->drawText((s.textRect.isEmpty() ? s.rect : s.textRect).toQRect(), flags, s.text);
        }
    }
}

} // namespace tw
