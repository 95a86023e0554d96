// Paints the pictures shipped with the image boards and the character and
// place sheets: the corkboard behind a board ("Dictionaries/corkboard.jpg")
// and the clip art of "Add Preset" ("Assets", "Assets/Character",
// "Assets/Place"). Everything is drawn from fixed figures and a seeded
// generator, so every build gives the same pictures.
//   make_board_pictures <program folder>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Linear congruential generator modulo 2^32, using unsigned wrap-around, so a seed gives the same
// sequence on every platform. Each draw advances the one state, so adding or reordering calls
// changes everything drawn after them.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : m_state(seed) {}
    uint32_t next() { return m_state = m_state * 1664525u + 1013904223u; }
    // The low 8 bits are dropped, as the low bits of such a generator repeat quickly; the result
    // runs from 0 to 16777215/16777216 and never reaches 1.
    double unit() { return (next() >> 8) / double(1u << 24); }

private:
    uint32_t m_state;
};

// Builds three layers in order: opaque pixels written straight to the scan lines, translucent
// flecks over them, then a gradient that darkens the corners. The grain takes one draw a pixel, so
// a change of size also moves every fleck.
QImage Corkboard()
{
    const int W = 1600, H = 1200;
    QImage image(W, H, QImage::Format_RGB32);
    Lcg rng(20261214);
    // Base grain: per pixel brown noise, then darker and lighter flecks.
    for (int y = 0; y < H; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < W; ++x) {
            const double n = rng.unit();
            // One n feeds all three channels, so the noise varies brightness more than hue: n =
            // 0.5 gives 188, 137, 82.
            const int r = 168 + int(n * 40), g = 122 + int(n * 30), b = 72 + int(n * 20);
            row[x] = qRgb(r, g, b);
        }
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 26000; ++i) {
        // A fleck takes six draws: x, y, size, shade, alpha and flattening. Its half width is 1 to
        // 4.5 pixels and its half height 0.5 to 1.5 times that.
        const double x = rng.unit() * W, y = rng.unit() * H, s = 1 + rng.unit() * 3.5;
        const bool dark = rng.unit() < 0.6;
        const int a = 60 + int(rng.unit() * 120);
        p.setBrush(dark ? QColor(95, 58, 28, a) : QColor(222, 184, 128, a));
        p.drawEllipse(QPointF(x, y), s, s * (0.5 + rng.unit()));
    }
    // A soft shade towards the edges.
    QRadialGradient shade(W / 2.0, H / 2.0, std::hypot(W, H) / 1.6);
    // The radius is 2000 / 1.6 = 1250 pixels, so the shade starts 750 pixels from the centre. A
    // corner, 1000 away, lies at 0.8, halfway between the stops, and gets an alpha of about 45;
    // the middle of the top edge, 600 away, stays clear.
    shade.setColorAt(0.6, QColor(0, 0, 0, 0));
    shade.setColorAt(1.0, QColor(40, 20, 0, 90));
    p.fillRect(image.rect(), shade);
    return image;
}

QImage Canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so it must be filled before painting.
    image.fill(Qt::transparent);
    return image;
}

// No format is given, so Qt takes it from the file name's suffix: JPEG for the corkboard, PNG for
// the clip art.
void Save(const QImage& image, const QString& path)
{
    if (!image.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// --- clip art ---------------------------------------------------------------------------

QImage Pin(const QColor& head)
{
    QImage image = Canvas(160, 200);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(80, 110), QPointF(80, 190));
    // The gradient's centre lies up and left of the head's centre at (80, 66), which gives the
    // ball a highlight. The head is drawn after the needle and hides its upper end down to y =
    // 122.
    QRadialGradient g(64, 48, 70);
    g.setColorAt(0, head.lighter(160));
    g.setColorAt(1, head.darker(130));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QPointF(80, 66), 60, 56);
    return image;
}

QImage Star()
{
    QImage image = Canvas(220, 220);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        // Ten corners 36 degrees apart alternate between radius 100 and 42, starting straight up
        // because y grows downwards: i = 0 gives (110, 15), i = 1 about (134.7, 81).
        const double r = i % 2 ? 42 : 100, a = -kPi / 2 + i * kPi / 5;
        const QPointF pt(110 + r * std::cos(a), 115 + r * std::sin(a));
        i ? path.lineTo(pt) : path.moveTo(pt);
    }
    path.closeSubpath();
    p.setPen(QPen(QColor(180, 120, 0), 5));
    p.setBrush(QColor(255, 205, 40));
    p.drawPath(path);
    return image;
}

QImage Envelope()
{
    QImage image = Canvas(280, 190);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 100, 70), 4));
    p.setBrush(QColor(245, 236, 210));
    p.drawRect(QRectF(10, 10, 260, 170));
    // A polyline is not filled, so the flap shows as two folds, and the seal covers the point
    // where they meet.
    p.drawPolyline(QPolygonF({QPointF(10, 10), QPointF(140, 110), QPointF(270, 10)}));
    p.setBrush(QColor(170, 30, 30));
    p.drawEllipse(QPointF(140, 110), 18, 18);
    return image;
}

QImage Arrow()
{
    QImage image = Canvas(260, 120);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 20, 20), 3));
    p.setBrush(QColor(220, 50, 40));
    p.drawPolygon(QPolygonF({QPointF(10, 45), QPointF(170, 45), QPointF(170, 10), QPointF(250, 60),
                             QPointF(170, 110), QPointF(170, 75), QPointF(10, 75)}));
    return image;
}

QImage Question()
{
    QImage image = Canvas(200, 240);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(60, 110, 190));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(5, 25, 190, 190));
    QPainterPath hook;
    hook.moveTo(70, 95);
    hook.cubicTo(70, 50, 135, 50, 135, 90);
    hook.cubicTo(135, 120, 100, 120, 100, 150);
    p.setPen(QPen(Qt::white, 20, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(100, 185), 12, 12);
    return image;
}

// A head-and-shoulders silhouette.
QImage Person(const QColor& body, const QColor& hair, bool longHair, bool hat)
{
    // Layers go from back to front: card, body, long hair, face, fringe, hat. The long hair must
    // come before the face, which leaves about 13 pixels of it showing on either side.
    QImage image = Canvas(240, 300);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 232, 224));
    p.drawRoundedRect(QRectF(0, 0, 240, 300), 24, 24);
    p.setBrush(body);
    // The ellipse reaches y = 390 on a canvas 300 high, so only its upper part shows, as
    // shoulders.
    p.drawEllipse(QRectF(25, 190, 190, 200));
    if (longHair) {
        p.setBrush(hair);
        p.drawRoundedRect(QRectF(62, 60, 116, 150), 50, 50);
    }
    p.setBrush(QColor(232, 196, 160));
    p.drawEllipse(QRectF(75, 70, 90, 110));
    p.setBrush(hair);
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock, so this is the
    // upper half of the ellipse.
    p.drawChord(QRectF(72, 62, 96, 80), 0, 180 * 16);
    if (hat) {
        p.setBrush(QColor(60, 50, 40));
        p.drawRect(QRectF(55, 70, 130, 12));
        p.drawRect(QRectF(85, 20, 70, 55));
    }
    return image;
}

// Also serves for the mill, which differs only in its colours. The roof is drawn over the wall,
// overlapping it by 5 pixels and jutting out 20 on each side.
QImage House(const QColor& wall, const QColor& roof)
{
    QImage image = Canvas(300, 260);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 60, 50), 3));
    p.setBrush(wall);
    p.drawRect(QRectF(50, 110, 200, 140));
    p.setBrush(roof);
    p.drawPolygon(QPolygonF({QPointF(30, 115), QPointF(150, 20), QPointF(270, 115)}));
    p.setBrush(QColor(110, 70, 40));
    p.drawRect(QRectF(130, 170, 45, 80));
    p.setBrush(QColor(170, 210, 240));
    p.drawRect(QRectF(75, 140, 40, 35));
    p.drawRect(QRectF(195, 140, 40, 35));
    return image;
}

QImage Tree()
{
    QImage image = Canvas(220, 300);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 75, 40));
    p.drawRect(QRectF(95, 180, 30, 115));
    p.setBrush(QColor(60, 140, 60));
    // The crown reaches down to y = 210 and so covers the top 30 pixels of the trunk.
    p.drawEllipse(QPointF(110, 110), 95, 100);
    p.setBrush(QColor(80, 165, 75));
    p.drawEllipse(QPointF(85, 85), 45, 45);
    return image;
}

QImage Mountains()
{
    QImage image(360, 220, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 220);
    sky.setColorAt(0, QColor(120, 170, 230));
    sky.setColorAt(1, QColor(220, 235, 250));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 115, 130));
    p.drawPolygon(QPolygonF({QPointF(0, 220), QPointF(120, 50), QPointF(240, 220)}));
    p.setBrush(QColor(90, 100, 110));
    p.drawPolygon(QPolygonF({QPointF(140, 220), QPointF(260, 80), QPointF(360, 200), QPointF(360, 220)}));
    p.setBrush(Qt::white);
    // At y = 82 the left mountain spans about 97.4 to 142.6, so the cap fits just inside its
    // slopes and must move with the peak.
    p.drawPolygon(QPolygonF({QPointF(120, 50), QPointF(98, 82), QPointF(142, 82)}));
    return image;
}

QImage Castle()
{
    QImage image = Canvas(300, 260);
    QPainter p(&image);
    p.setPen(QPen(QColor(80, 80, 85), 3));
    p.setBrush(QColor(170, 170, 175));
    p.drawRect(QRectF(40, 100, 220, 150));
    // Six merlons 40 pixels apart, from x = 40 to 240, reach 2 pixels into the wall. The towers
    // drawn next hide the first and the last, so four show.
    for (int i = 0; i < 6; ++i)
        p.drawRect(QRectF(40 + i * 40, 80, 20, 22));
    p.drawRect(QRectF(20, 50, 60, 200));
    p.drawRect(QRectF(220, 50, 60, 200));
    p.setBrush(QColor(90, 60, 40));
    p.drawRoundedRect(QRectF(125, 170, 50, 80), 20, 20);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QGuiApplication is constructed, which picks its platform plugin then;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_board_pictures <program folder>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    QDir dir(root);
    // Assets itself is not listed, because mkpath also makes missing parents.
    for (const char* sub : {"Dictionaries", "Assets/Character", "Assets/Place"})
        dir.mkpath(QString::fromLatin1(sub));
    Save(Corkboard(), root + QStringLiteral("/Dictionaries/corkboard.jpg"));
    Save(Pin(QColor(210, 40, 40)), root + QStringLiteral("/Assets/red pin.png"));
    Save(Pin(QColor(40, 90, 210)), root + QStringLiteral("/Assets/blue pin.png"));
    Save(Star(), root + QStringLiteral("/Assets/star.png"));
    Save(Envelope(), root + QStringLiteral("/Assets/letter.png"));
    Save(Arrow(), root + QStringLiteral("/Assets/arrow.png"));
    Save(Question(), root + QStringLiteral("/Assets/question.png"));
    Save(Person(QColor(70, 90, 140), QColor(60, 40, 25), false, false), root + QStringLiteral("/Assets/Character/man.png"));
    Save(Person(QColor(150, 60, 80), QColor(120, 70, 30), true, false), root + QStringLiteral("/Assets/Character/woman.png"));
    Save(Person(QColor(60, 60, 60), QColor(200, 200, 200), false, true), root + QStringLiteral("/Assets/Character/elder.png"));
    Save(Person(QColor(60, 130, 90), QColor(20, 20, 20), true, false), root + QStringLiteral("/Assets/Character/youth.png"));
    Save(House(QColor(235, 220, 190), QColor(170, 60, 50)), root + QStringLiteral("/Assets/Place/house.png"));
    Save(House(QColor(200, 200, 210), QColor(70, 70, 90)), root + QStringLiteral("/Assets/Place/mill.png"));
    Save(Tree(), root + QStringLiteral("/Assets/Place/tree.png"));
    Save(Mountains(), root + QStringLiteral("/Assets/Place/mountains.png"));
    Save(Castle(), root + QStringLiteral("/Assets/Place/castle.png"));
    return 0;
}
