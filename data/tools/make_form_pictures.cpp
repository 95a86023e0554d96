// Draws the small pictures the panes, dialogs and forms load by name from the
// shipped "Dictionaries" folder: the thesaurus banner's "cloud.png" (a
// synonym cloud) and "spell.png" (a misspelt word), the prediction settings'
// "predict.png" (a monkey at a typewriter), and the document icons of the
// forms: "imagedoc.png", "chardoc.png", "setdoc.png", "workdoc.png",
// "plotdoc.png" and "timedoc.png". Fixed figures only, so every build gives
// the same pictures.
//   make_form_pictures <Dictionaries folder>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "PictureTool.h"

namespace {

QImage Transparent(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QImage White(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// --- the thesaurus banner (white ground, the banner's own) ------------------------------

QPainterPath CloudShape(double x, double y, double s)
{
    QPainterPath path;
    // Winding fill makes the overlapping ellipses count as one area instead of cutting holes where
    // two cross, and simplified() merges them so that a pen draws only the outer outline. All
    // figures scale by s from (x, y); at s = 1 the shape spans 3 to 60 across and 2 to 31 down.
    path.setFillRule(Qt::WindingFill);
    path.addEllipse(QPointF(x + 14 * s, y + 22 * s), 11 * s, 9 * s);
    path.addEllipse(QPointF(x + 27 * s, y + 14 * s), 13 * s, 12 * s);
    path.addEllipse(QPointF(x + 42 * s, y + 18 * s), 11 * s, 10 * s);
    path.addEllipse(QPointF(x + 52 * s, y + 24 * s), 8 * s, 7 * s);
    path.addRoundedRect(QRectF(x + 6 * s, y + 20 * s, 52 * s, 11 * s), 5 * s, 5 * s);
    return path.simplified();
}

// The banner is two lines high in a narrow pane: the pictures are small.
constexpr int kBannerWidth = 64, kBannerHeight = 40;
// 64 / 0.8 = 80 and 40 / 0.8 = 50, so the three constants must change together. Pen widths shrink
// too, 1.5 becoming 1.2 pixels.
constexpr double kBannerScale = 0.8;   // drawn on an 80 x 50 grid

QImage SynonymCloud()
{
    QImage image = White(kBannerWidth, kBannerHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(kBannerScale, kBannerScale);
    // At (14, 4) the cloud covers 17 to 74 by 6 to 35 on the grid. The bars below are placed on
    // the grid and not relative to the cloud, so moving it means moving them.
    const QPainterPath cloud = CloudShape(14, 4, 1.0);
    QLinearGradient fill(0, 4, 0, 36);
    fill.setColorAt(0, QColor(0xE4, 0xF0, 0xFB));
    fill.setColorAt(1, QColor(0xB9, 0xD3, 0xEE));
    p.setPen(QPen(QColor(0x7C, 0xA3, 0xCC), 1.5));
    p.setBrush(fill);
    p.drawPath(cloud);
    // Words of a few classes as small coloured bars inside the cloud.
    const struct { double x, y, w; QColor c; } words[] = {
        {26, 14, 14, QColor(0xD9, 0x53, 0x4F)}, {43, 16, 10, QColor(0x3E, 0x8E, 0x41)},
        {21, 22, 18, QColor(0x33, 0x6E, 0xC4)}, {42, 24, 14, QColor(0xE0, 0x9A, 0x1E)},
        {30, 30, 12, QColor(0x8E, 0x44, 0xAD)},
    };
    p.setPen(Qt::NoPen);
    for (const auto& w : words) {
        p.setBrush(w.c);
        p.drawRoundedRect(QRectF(w.x, w.y, w.w, 3.2), 1.6, 1.6);
    }
    return image;
}

QImage Misspelt()
{
    QImage image = White(kBannerWidth, kBannerHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(kBannerScale, kBannerScale);
    // A sheet with a word and the red wavy line under it.
    p.setPen(QPen(QColor(0x9A, 0xA5, 0xB1), 1.2));
    p.setBrush(QColor(0xFA, 0xFA, 0xF5));
    p.drawRoundedRect(QRectF(18, 4, 48, 34), 3, 3);
    // Drawing text needs the QGuiApplication that pictool::Run creates before it calls the drawing
    // code. Under the painter's scale the size of 15 comes out as 12 pixels.
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.drawText(QRectF(18, 4, 48, 24), Qt::AlignCenter, QStringLiteral("Abc"));
    QPainterPath wave;
    wave.moveTo(26, 29);
    // Eight strokes of 4 units go from x = 26 to 58, down to 32 for even i and back to 29 for odd.
    for (int i = 0; i < 8; ++i)
        wave.lineTo(26 + (i + 1) * 4, i % 2 ? 29 : 32);
    p.setPen(QPen(QColor(0xE0, 0x20, 0x20), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
    // A red pen across the corner.
    p.translate(62, 30);
    // The turn is clockwise about (62, 30), so the tip at (0, 12) lands near (55, 40), just past
    // the sheet's lower edge. Nothing resets the transform afterwards, so the pen has to be drawn
    // last.
    p.rotate(35);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC6, 0x28, 0x28));
    p.drawRoundedRect(QRectF(-3, -14, 6, 20), 2, 2);
    p.setBrush(QColor(0xF1, 0xD3, 0xA3));
    QPainterPath tip;
    tip.moveTo(-3, 6);
    tip.lineTo(3, 6);
    tip.lineTo(0, 12);
    tip.closeSubpath();
    p.drawPath(tip);
    return image;
}

// --- the prediction settings ----------------------------------------------------------------

QImage MonkeyAtTypewriter()
{
    // Painted from back to front, later shapes hiding parts of earlier ones: the head covers the
    // inner half of the ears, the paper the chin, the typewriter the foot of the paper, and the
    // paws some of the keys.
    QImage image = Transparent(240, 240);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fur(0x8B, 0x5A, 0x2B), face(0xE8, 0xC3, 0x9E), dark(0x3B, 0x2A, 0x1E);
    // Ears, head and face.
    p.setPen(QPen(dark, 3));
    p.setBrush(fur);
    p.drawEllipse(QPointF(62, 78), 20, 20);
    p.drawEllipse(QPointF(178, 78), 20, 20);
    p.setBrush(face);
    p.drawEllipse(QPointF(62, 78), 10, 10);
    p.drawEllipse(QPointF(178, 78), 10, 10);
    p.setBrush(fur);
    p.drawEllipse(QPointF(120, 80), 58, 54);
    p.setBrush(face);
    QPainterPath mask;
    // Merged into one outline, as in CloudShape, so that no lines cross the face where the
    // ellipses overlap.
    mask.setFillRule(Qt::WindingFill);
    mask.addEllipse(QPointF(100, 78), 24, 26);
    mask.addEllipse(QPointF(140, 78), 24, 26);
    mask.addEllipse(QPointF(120, 104), 36, 24);
    p.drawPath(mask.simplified());
    // Eyes, nose, a small smile.
    p.setPen(Qt::NoPen);
    p.setBrush(dark);
    p.drawEllipse(QPointF(104, 78), 6, 7);
    p.drawEllipse(QPointF(136, 78), 6, 7);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(106, 75), 2, 2);
    p.drawEllipse(QPointF(138, 75), 2, 2);
    p.setBrush(dark);
    p.drawEllipse(QPointF(114, 98), 2.5, 2);
    p.drawEllipse(QPointF(126, 98), 2.5, 2);
    p.setPen(QPen(dark, 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // From 210 degrees through 120 anticlockwise to 330, in Qt's sixteenths: the bottom of the
    // ellipse, hence a smile.
    p.drawArc(QRectF(108, 100, 24, 16), 210 * 16, 120 * 16);
    // The typewriter: paper, body, keys.
    p.setPen(QPen(QColor(0x9A, 0x9A, 0x9A), 2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(84, 122, 72, 40));
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 2));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(92, 132 + i * 8), QPointF(i == 2 ? 126 : 148, 132 + i * 8));
    QLinearGradient body(0, 150, 0, 220);
    body.setColorAt(0, QColor(0x4A, 0x5A, 0x6A));
    body.setColorAt(1, QColor(0x26, 0x30, 0x3A));
    p.setPen(QPen(QColor(0x1A, 0x20, 0x26), 3));
    p.setBrush(body);
    QPainterPath machine;
    machine.moveTo(40, 218);
    machine.lineTo(58, 156);
    machine.lineTo(182, 156);
    machine.lineTo(200, 218);
    machine.closeSubpath();
    p.drawPath(machine);
    p.setBrush(QColor(0x1E, 0x24, 0x2A));
    // Drawn over the body's top edge and the foot of the paper, so the sheet seems to come out of
    // the machine.
    p.drawRoundedRect(QRectF(44, 150, 152, 12), 5, 5);
    p.setPen(QPen(QColor(0x10, 0x10, 0x10), 1));
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 9 - row; ++k) {
            // Rows hold 9, 8 and 7 keys, each starting 6 to the right of the one above. With a
            // step of 13 that is nearly half a key, so the rows stagger and stay about centred;
            // row 1 runs from x = 72 to 163.
            const double x = 66 + row * 6 + k * 13, y = 174 + row * 13;
            p.setBrush(QColor(0xEE, 0xEA, 0xDC));
            p.drawEllipse(QPointF(x, y), 4.5, 4.5);
        }
    // Two paws on the keys.
    p.setPen(QPen(dark, 3));
    p.setBrush(fur);
    p.drawEllipse(QPointF(84, 182), 16, 11);
    p.drawEllipse(QPointF(158, 190), 16, 11);
    return image;
}

// --- the forms' document icons (64 x 64, transparent ground) --------------------------------

void Page(QPainter& p, const QColor& edge)
{
    // The pen, 3 wide, adds 1.5 on each side, so the sheet spans 6.5 to 57.5 across and fits in 64
    // pixels. Pen and white brush stay set on p, so a caller has to choose its own before drawing
    // on.
    p.setPen(QPen(edge, 3));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(8, 4, 48, 56), 5, 5);
}

QImage ImageBoardIcon()
{
    QImage image = Transparent(64, 64);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x8A, 0x5A, 0x2E), 3));
    p.setBrush(QColor(0xC9, 0x9A, 0x62));
    p.drawRoundedRect(QRectF(4, 8, 56, 48), 4, 4);
    // Two pinned photos.
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(10, 14, 24, 20));
    p.drawRect(QRectF(30, 28, 24, 22));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x5B, 0x9B, 0xD5));
    p.drawRect(QRectF(12, 16, 20, 16));
    p.setBrush(QColor(0x4C, 0x9A, 0x4C));
    p.drawPolygon(QPolygonF({QPointF(32, 48), QPointF(42, 34), QPointF(52, 48)}));
    p.setBrush(QColor(0xF2, 0xC1, 0x2E));
    p.drawEllipse(QPointF(47, 34), 3, 3);
    p.setBrush(QColor(0xD0, 0x30, 0x30));
    // Each pin sits at the middle of its photo's top edge: 10 + 24 / 2 = 22 and 30 + 24 / 2 = 42.
    p.drawEllipse(QPointF(22, 14), 3.5, 3.5);
    p.drawEllipse(QPointF(42, 28), 3.5, 3.5);
    return image;
}

QImage CharacterIcon()
{
    QImage image = Transparent(64, 64);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Page(p, QColor(0x6A, 0x5A, 0x8C));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8E, 0x7C, 0xC3));
    p.drawEllipse(QPointF(32, 24), 10, 10);
    QPainterPath shoulders;
    shoulders.moveTo(14, 54);
    // The curve peaks at y = 40.5, three quarters of the way from 54 to the control points at 36,
    // which leaves 6.5 free below the head.
    shoulders.cubicTo(14, 36, 50, 36, 50, 54);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
    return image;
}

QImage PlaceIcon()
{
    QImage image = Transparent(64, 64);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Page(p, QColor(0x4A, 0x7A, 0x4A));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC0, 0x50, 0x40));
    p.drawPolygon(QPolygonF({QPointF(14, 32), QPointF(32, 14), QPointF(50, 32)}));
    p.setBrush(QColor(0xE8, 0xD8, 0xB0));
    p.drawRect(QRectF(18, 32, 28, 20));
    p.setBrush(QColor(0x6B, 0x4A, 0x2B));
    p.drawRect(QRectF(28, 40, 8, 12));
    p.setBrush(QColor(0x7F, 0xB2, 0xDF));
    // Both windows keep 3 from their outer wall: 21 - 18 and 46 - 43.
    p.drawRect(QRectF(21, 35, 5, 5));
    p.drawRect(QRectF(38, 35, 5, 5));
    return image;
}

QImage WordsheetIcon()
{
    QImage image = Transparent(64, 64);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Page(p, QColor(0x3A, 0x6E, 0xA5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xCF, 0xE0, 0xF3));
    p.drawRect(QRectF(12, 10, 40, 9));
    p.setPen(QPen(QColor(0x3A, 0x6E, 0xA5), 2));
    for (int i = 0; i < 5; ++i)
        p.drawLine(QPointF(12, 10 + i * 11), QPointF(52, 10 + i * 11));
    p.drawLine(QPointF(12, 10), QPointF(12, 54));
    p.drawLine(QPointF(28, 10), QPointF(28, 54));
    p.drawLine(QPointF(52, 10), QPointF(52, 54));
    return image;
}

QImage PlotBoardIcon()
{
    QImage image = Transparent(64, 64);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Three scene cards joined by the threads of the plot.
    const struct { double x, y; QColor c; } cards[] = {
        {2, 4, QColor(0xF6, 0xD8, 0x6B)}, {34, 20, QColor(0x9F, 0xD3, 0x9F)}, {4, 40, QColor(0xF2, 0xA6, 0x8F)}};
    for (const auto& c : cards) {
        p.setPen(QPen(c.c.darker(160), 2));
        p.setBrush(c.c);
        p.drawRoundedRect(QRectF(c.x, c.y, 26, 18), 3, 3);
    }
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 2.5, Qt::SolidLine, Qt::RoundCap));
    // The ends are plain figures on the cards' edges, such as 28 = 2 + 26 for the first card and
    // 38 = 20 + 18 for the second, so a moved card needs its threads moved by hand.
    p.drawLine(QPointF(28, 14), QPointF(34, 28));
    p.drawLine(QPointF(46, 38), QPointF(30, 48));
    return image;
}

QImage TimelineIcon()
{
    QImage image = Transparent(64, 64);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Page(p, QColor(0xA0, 0x60, 0x20));
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 32), QPointF(50, 32));
    const QColor marks[] = {QColor(0xE0, 0x7A, 0x1F), QColor(0x3C, 0x8D, 0xBC), QColor(0x6A, 0xA8, 0x4F)};
    for (int i = 0; i < 3; ++i) {
        const double x = 18 + i * 14;
        p.setPen(QPen(QColor(0x60, 0x60, 0x60), 2));
        // Marks stand at x = 18, 32 and 46. The odd one hangs below the line, its box from 42 to
        // 52; the others sit above it, from 12 to 22. The stem ends at the box's near edge.
        p.drawLine(QPointF(x, 32), QPointF(x, i % 2 ? 42 : 22));
        p.setPen(Qt::NoPen);
        p.setBrush(marks[i]);
        p.drawRoundedRect(QRectF(x - 5, i % 2 ? 42 : 12, 10, 10), 2, 2);
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // The lambda runs only after Run has made the folder and started Qt, so the pictures are
    // painted while a QGuiApplication exists. All nine are drawn before the first is written, and
    // a failed save leaves the earlier files in place.
    return pictool::Run(argc, argv, "make_form_pictures", [](const QString& folder, QString* failed) {
        return pictool::SavePictures(folder,
                                     {
                                         {"cloud.png", SynonymCloud()},
                                         {"spell.png", Misspelt()},
                                         {"predict.png", MonkeyAtTypewriter()},
                                         {"imagedoc.png", ImageBoardIcon()},
                                         {"chardoc.png", CharacterIcon()},
                                         {"setdoc.png", PlaceIcon()},
                                         {"workdoc.png", WordsheetIcon()},
                                         {"plotdoc.png", PlotBoardIcon()},
                                         {"timedoc.png", TimelineIcon()},
                                     },
                                     failed);
    });
}
