/*
 * Draws the pictures of the tree, the tool bar, the context menus and the projects with QPainter,
 * so no image files are needed. The small helpers paint one motif each in a 16 by 16 space;
 * drawKind() picks among them by tree picture number, and the public functions create a
 * transparent image, paint into it and return it. The helpers leave their pen and brush set on the
 * painter, so whatever is drawn next has to set its own. An unknown number gives a pale page in
 * the tree, an empty image on the tool bar and a null image in a menu.
 */
#include "navigation/NavigationPictures.h"

#include <cmath>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace navpictures {
namespace {

const QColor kOutline(70, 70, 70);

// The fill is needed because a new QImage holds undefined pixels. The premultiplied format is the
// one QPainter blends into fastest.
QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Coordinates end in .5 so that a one-pixel antialiased line covers whole pixels: the outline from
// x = 1.5 to 14.5 fills columns 1 and 14. Every shade derives from fill, so one colour makes a new
// folder; darker(160) divides the brightness by 1.6, from 236 to about 147.
void folder(QPainter& p, bool open, QColor fill)
{
    p.setPen(QPen(fill.darker(160), 1));
    p.setBrush(fill.darker(115));
    p.drawRoundedRect(QRectF(1.5, 3.5, 13, 10), 1, 1);
    p.drawRect(QRectF(1.5, 2.5, 5, 2));
    if (open) {
        // The open front is a slanted sheet over the back, lighter than it and shifted right at
        // the top, which makes it look tilted towards the viewer.
        QPainterPath front;
        front.moveTo(3.5, 6.5);
        front.lineTo(15.5, 6.5);
        front.lineTo(13.5, 13.5);
        front.lineTo(1.5, 13.5);
        front.closeSubpath();
        p.setBrush(fill.lighter(115));
        p.drawPath(front);
    } else {
        p.setBrush(fill);
        p.drawRect(QRectF(1.5, 5.5, 13, 8));
    }
}

// Text lines start at y = 5.5, below the cut corner, and lie 2 apart: four end at 11.5. The sheet
// ends at 14.5, so a sixth line, at 15.5, would fall outside it.
void page(QPainter& p, QColor paper, QColor lines, int lineCount = 4)
{
    p.setPen(QPen(kOutline, 1));
    p.setBrush(paper);
    QPainterPath path;
    path.moveTo(3.5, 1.5);
    path.lineTo(10.5, 1.5);
    path.lineTo(13.5, 4.5);
    path.lineTo(13.5, 14.5);
    path.lineTo(3.5, 14.5);
    path.closeSubpath();
    p.drawPath(path);
    p.setPen(QPen(lines, 1));
    for (int i = 0; i < lineCount; ++i)
        p.drawLine(QPointF(5.5, 5.5 + 2 * i), QPointF(11.5, 5.5 + 2 * i));
}

// Head and shoulders are both centred on x = 8; the two curves mirror each other, so a change to
// one needs the same change in the other.
void person(QPainter& p, QColor shirt)
{
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(244, 204, 170));
    p.drawEllipse(QRectF(5, 1.5, 6, 6));
    p.setBrush(shirt);
    QPainterPath body;
    body.moveTo(2.5, 14.5);
    body.cubicTo(2.5, 9, 4.5, 8, 8, 8);
    body.cubicTo(11.5, 8, 13.5, 9, 13.5, 14.5);
    body.closeSubpath();
    p.drawPath(body);
}

// The disc has radius r + 0.8 and the arms reach r - 1 from the centre, so r must be above 1. The
// pen's square caps add 0.8, which leaves one pixel of green beyond the arms: for r = 3.5 they end
// at 3.3 in a disc of 4.3.
void plus(QPainter& p, QPointF centre, double r = 3.5)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 150, 60));
    p.drawEllipse(centre, r + 0.8, r + 0.8);
    p.setPen(QPen(Qt::white, 1.6));
    p.drawLine(centre + QPointF(-r + 1, 0), centre + QPointF(r - 1, 0));
    p.drawLine(centre + QPointF(0, -r + 1), centre + QPointF(0, r - 1));
}

void bin(QPainter& p)
{
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(170, 180, 190));
    p.drawRect(QRectF(3.5, 4.5, 9, 10));
    p.drawRect(QRectF(2.5, 2.5, 11, 2));
    p.drawLine(QPointF(6.5, 1.5), QPointF(9.5, 1.5));
    p.setPen(QPen(QColor(110, 120, 130), 1));
    // Whole coordinates are used here, so each rib spreads over two columns at half strength and
    // looks softer than the outline.
    for (double x : {6.0, 8.0, 10.0})
        p.drawLine(QPointF(x, 6.5), QPointF(x, 12.5));
}

void camera(QPainter& p)
{
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(90, 100, 120));
    p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1.5, 1.5);
    p.drawRect(QRectF(5.5, 2.5, 5, 2));
    p.setBrush(QColor(170, 210, 240));
    p.drawEllipse(QRectF(5, 6, 6, 6));
}

void pencil(QPainter& p)
{
    p.setPen(QPen(kOutline, 1));
    QPainterPath body;
    body.moveTo(11, 2);
    body.lineTo(14, 5);
    body.lineTo(6, 13);
    body.lineTo(3, 10);
    body.closeSubpath();
    p.setBrush(QColor(250, 200, 60));
    p.drawPath(body);
    // The tip shares the edge from (3, 10) to (6, 13) with the body, so both must move together.
    QPainterPath tip;
    tip.moveTo(3, 10);
    tip.lineTo(6, 13);
    tip.lineTo(2, 14);
    tip.closeSubpath();
    p.setBrush(QColor(240, 220, 190));
    p.drawPath(tip);
}

// The numbers are the icon values of the tree's records and also the entries of kinds in
// ToolBarIcon(), so renumbering a case changes both. Numbers without a case, such as 11, 13 or a
// negative one, get the pale page. A new number must also lie below kTreeIconCount, or
// CMultiTreeCtrl::Picture() will not hold it.
void drawKind(QPainter& p, int index)
{
    switch (index) {
    case 0: folder(p, false, QColor(236, 196, 96)); break;
    case 1: folder(p, true, QColor(236, 196, 96)); break;
    case 2: page(p, Qt::white, QColor(120, 140, 200)); break;
    case 3: {   // image board: a framed picture
        p.setPen(QPen(kOutline, 1));
        p.setBrush(QColor(200, 230, 250));
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(80, 160, 80));
        // The hill's base and sides stop at the inner edge of the frame's line, at 2, 13 and 14,
        // so the outline drawn earlier stays whole.
        QPainterPath hill;
        hill.moveTo(2, 13);
        hill.lineTo(6, 7);
        hill.lineTo(9, 11);
        hill.lineTo(11, 9);
        hill.lineTo(14, 13);
        hill.closeSubpath();
        p.drawPath(hill);
        p.setBrush(QColor(250, 200, 40));
        p.drawEllipse(QRectF(10, 4, 3, 3));
        break;
    }
    case 4: {   // option: a gear
        p.setPen(QPen(kOutline, 1));
        p.setBrush(QColor(150, 160, 175));
        QPainterPath gear;
        // Eight teeth, 45 degrees apart, are drawn around the centre (8, 8). save() and restore()
        // keep the turns from adding up. A tooth reaches from radius 4 to 7, and the body of
        // radius 5 drawn afterwards hides its inner end.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(8, 8);
            p.rotate(i * 45);
            p.drawRect(QRectF(-1.5, -7, 3, 3));
            p.restore();
        }
        p.drawEllipse(QRectF(3, 3, 10, 10));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(6, 6, 4, 4));
        break;
    }
    case 5: camera(p); break;
    case 6: person(p, QColor(90, 140, 220)); break;
    case 7: {   // note: a yellow sticky sheet
        p.setPen(QPen(QColor(170, 150, 40), 1));
        p.setBrush(QColor(255, 236, 120));
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
        p.setPen(QPen(QColor(170, 150, 40), 1));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(4.5, 6.5 + 2 * i), QPointF(11.5, 6.5 + 2 * i));
        break;
    }
    case 8: {   // timeline: a calendar
        p.setPen(QPen(kOutline, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 2.5, 13, 12));
        p.setBrush(QColor(210, 70, 60));
        p.drawRect(QRectF(1.5, 2.5, 13, 3));
        p.setPen(QPen(QColor(150, 150, 150), 1));
        // Three rows of four day dots, at x = 4, 7, 10 and 13, start at y = 8, clear of the red
        // header that ends at 5.5.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                p.drawPoint(QPointF(4 + 3 * c, 8 + 2.2 * r));
        break;
    }
    case 9: bin(p); break;
    case 10: {  // imported folder: folder with an arrow
        folder(p, false, QColor(180, 200, 150));
        p.setPen(QPen(QColor(40, 110, 40), 1.6));
        p.drawLine(QPointF(5, 9.5), QPointF(11, 9.5));
        p.drawLine(QPointF(8.5, 7), QPointF(11, 9.5));
        p.drawLine(QPointF(8.5, 12), QPointF(11, 9.5));
        break;
    }
    case 12: {  // place: a small house
        p.setPen(QPen(kOutline, 1));
        p.setBrush(QColor(230, 210, 170));
        p.drawRect(QRectF(3.5, 7.5, 9, 7));
        // The roof is painted after the walls, covers their top edge and overhangs them by 2 on
        // both sides.
        QPainterPath roof;
        roof.moveTo(1.5, 8);
        roof.lineTo(8, 1.5);
        roof.lineTo(14.5, 8);
        roof.closeSubpath();
        p.setBrush(QColor(190, 80, 60));
        p.drawPath(roof);
        p.setBrush(QColor(120, 80, 50));
        p.drawRect(QRectF(7, 10.5, 2.5, 4));
        break;
    }
    case 14: {  // user folder: folder with a star
        folder(p, false, QColor(150, 190, 235));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        QPainterPath star;
        // Ten corners, 36 degrees apart, alternate between radius 3.4 and 1.4. The first angle is
        // -90 degrees, which points up because y grows downwards: corner 0 is (8, 6.1), corner 1
        // about (8.8, 8.4). The centre (8, 9.5) is the middle of the folder's front.
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 ? 1.4 : 3.4;
            const double a = -M_PI / 2 + i * M_PI / 5;
            const QPointF pt(8 + r * std::cos(a), 9.5 + r * std::sin(a));
            if (i == 0)
                star.moveTo(pt);
            else
                star.lineTo(pt);
        }
        star.closeSubpath();
        p.drawPath(star);
        break;
    }
    case 15: {  // wordsheet: a grid
        p.setPen(QPen(kOutline, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setBrush(QColor(190, 215, 190));
        p.drawRect(QRectF(1.5, 2.5, 13, 3));
        p.setPen(QPen(QColor(140, 160, 140), 1));
        for (double x : {5.5, 9.5})
            p.drawLine(QPointF(x, 2.5), QPointF(x, 13.5));
        for (double y : {8.5, 11.0})
            p.drawLine(QPointF(1.5, y), QPointF(14.5, y));
        break;
    }
    case 16: {  // plot board: cork with cards
        p.setPen(QPen(QColor(120, 80, 40), 1));
        p.setBrush(QColor(205, 160, 110));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(kOutline, 0.8));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 3, 5, 4));
        p.setBrush(QColor(255, 240, 150));
        p.drawRect(QRectF(8.5, 6.5, 5, 4));
        p.setBrush(QColor(200, 230, 255));
        p.drawRect(QRectF(3.5, 9.5, 5, 4));
        // The thread comes last so that it lies over the cards; it joins the middle of the white
        // card (5.5, 5) to that of the yellow one (11, 8.5).
        p.setPen(QPen(QColor(200, 40, 40), 0.8));
        p.drawLine(QPointF(5.5, 5), QPointF(11, 8.5));
        break;
    }
    case 17: {  // AI chat: a speech bubble
        p.setPen(QPen(QColor(60, 90, 150), 1));
        p.setBrush(QColor(200, 220, 250));
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(1.5, 2.5, 13, 9), 3, 3);
        QPainterPath tail;
        tail.moveTo(4, 11);
        tail.lineTo(3, 14.5);
        tail.lineTo(8, 11);
        // Uniting the two shapes leaves a single outline; drawn apart, a border line would run
        // between bubble and tail. The tail starts at y = 11, inside the bubble's edge at 11.5, so
        // that they overlap.
        bubble = bubble.united(tail);
        p.drawPath(bubble);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 90, 150));
        for (double x : {5.0, 8.0, 11.0})
            p.drawEllipse(QPointF(x, 7), 1, 1);
        break;
    }
    case 18: plus(p, QPointF(8, 8), 5.0); break;
    default: page(p, QColor(245, 245, 245), QColor(170, 170, 170), 3); break;
    }
}

} // namespace

// Paints afresh on each call; CMultiTreeCtrl::Picture() keeps the results for the tree.
QImage TreeIcon(int index)
{
    QImage img = blank(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    drawKind(p, index);
    return img;
}

QImage ToolBarIcon(int position)
{
    // Tree picture numbers for tool bar positions 0 to 7: position 1, for example, shows the note,
    // 7. The bound in the test below must match the length of this table.
    static const int kinds[] = {2, 7, 6, 12, 16, 3, 8, 15};
    QImage img = blank(16, 15);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (position >= 0 && position < 8) {
        // Scaling shrinks the 16-unit motif to 13 pixels and frees the lower right corner for the
        // plus sign. The transform is reset before the sign is drawn, or it would shrink too and
        // land near (9.8, 8.9). Its disc then ends at 15.4 by 14.4, inside the 16 by 15 image.
        p.scale(13.0 / 16.0, 13.0 / 16.0);
        drawKind(p, kinds[position]);
        p.resetTransform();
        plus(p, QPointF(12, 11), 2.6);
    } else if (position == 8) {   // revision markers: a numbered badge on a page
        page(p, Qt::white, QColor(170, 170, 170), 3);
        p.setPen(QPen(QColor(64, 64, 64), 1));
        p.setBrush(QColor(240, 240, 240));
        p.drawRoundedRect(QRectF(6.5, 8.5, 9, 6), 2, 2);
        p.setPen(QPen(QColor(0, 0, 64), 1.2));
        // The upright and the short slanted stroke form the digit 1; drawing it as lines avoids
        // depending on a font at this size.
        p.drawLine(QPointF(11, 10), QPointF(11, 13));
        p.drawLine(QPointF(10, 11), QPointF(11, 10));
    } else if (position == 9) {   // word count: lines of text and a tally
        p.setPen(QPen(QColor(90, 90, 90), 1.2));
        // Line ends alternate between 11.5 and 9.5 like ragged text, and the three tally strokes
        // stand at x = 11.5, 13 and 14.5 in the lower right corner.
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(1.5, 2.5 + 3 * i), QPointF(i % 2 ? 9.5 : 11.5, 2.5 + 3 * i));
        p.setPen(QPen(QColor(0, 0, 120), 1.2));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(11.5 + 1.5 * i, 8.5), QPointF(11.5 + 1.5 * i, 14));
    }
    return img;
}

// The numbers are the picture values of the tree's menu entries. The base motif is painted first
// and its mark on top: 332 strikes the bin through with a red diagonal, and 333, 335 and 336 add a
// plus sign.
QImage MenuPicture(int number)
{
    QImage img = blank(16, 16);
    // Declared after the image, the painter is destroyed before it, also on the early return; a
    // painter must not outlive what it paints on.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    switch (number) {
    case 332:   // shred: the bin with strips below
        bin(p);
        p.setPen(QPen(QColor(200, 40, 40), 1.5));
        p.drawLine(QPointF(2, 2), QPointF(14, 14));
        break;
    case 333: page(p, QColor(245, 245, 245), QColor(170, 170, 170), 3); plus(p, QPointF(11.5, 11.5), 3); break;
    case 334: pencil(p); break;
    case 335: folder(p, false, QColor(236, 196, 96)); plus(p, QPointF(11.5, 11.5), 3); break;
    case 336: page(p, Qt::white, QColor(120, 140, 200)); plus(p, QPointF(11.5, 11.5), 3); break;
    case 341: camera(p); break;
    case 342: {
        bin(p);
        // The arrow starts left of the bin and its point at (7, 8) lies inside the wall at 3.5, so
        // it reads as moving in.
        p.setPen(QPen(QColor(30, 100, 200), 1.6));
        p.drawLine(QPointF(1, 8), QPointF(7, 8));
        p.drawLine(QPointF(4.5, 5.5), QPointF(7, 8));
        p.drawLine(QPointF(4.5, 10.5), QPointF(7, 8));
        break;
    }
    default:
        // A null image tells the caller to add the menu entry without an icon.
        return {};
    }
    return img;
}

// Depth comes from the painting order: the page block goes down first, and the cover hides all of
// it but 10 pixels at the right and 4 at the bottom.
QImage DefaultProjectPicture()
{
    // A closed book standing a little turned, on a transparent ground.
    QImage img = blank(160, 200);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pages;
    pages.addRoundedRect(QRectF(40, 22, 100, 160), 6, 6);
    p.setPen(QPen(QColor(150, 140, 120), 2));
    p.setBrush(QColor(250, 246, 232));
    p.drawPath(pages);
    // The gradient is given in image coordinates, not relative to the cover, so moving the cover
    // means moving these x values as well. It runs from dark at the spine to lighter at the right
    // edge.
    QLinearGradient cover(20, 0, 130, 0);
    cover.setColorAt(0, QColor(92, 52, 40));
    cover.setColorAt(1, QColor(160, 84, 58));
    p.setPen(QPen(QColor(60, 32, 24), 2));
    p.setBrush(cover);
    p.drawRoundedRect(QRectF(22, 14, 108, 164), 6, 6);
    // The spine keeps the cover's pen, which has the same brown, so no separate outline shows. Its
    // square corners also cover the cover's rounded ones on the left.
    p.setBrush(QColor(60, 32, 24));
    p.drawRect(QRectF(22, 14, 14, 164));
    p.setPen(QPen(QColor(230, 196, 120), 3));
    // Without this the title frame would be filled with the spine's brown.
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(48, 40, 68, 40), 4, 4);
    p.drawLine(QPointF(56, 60), QPointF(108, 60));
    p.drawLine(QPointF(62, 130), QPointF(102, 130));
    return img;
}

// The two pages mirror each other about x = 110: matching x values add up to the image width, as
// 14 + 206 = 220. They share the fold from (110, 40) to (110, 136), so a change to one side needs
// its mirror on the other.
QImage NewProjectPicture()
{
    // An open blank book with a pen, on a transparent ground.
    QImage img = blank(220, 150);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 110, 90), 2));
    p.setBrush(QColor(252, 250, 240));
    QPainterPath left;
    left.moveTo(110, 40);
    left.cubicTo(80, 25, 40, 25, 14, 36);
    left.lineTo(14, 132);
    left.cubicTo(40, 121, 80, 121, 110, 136);
    left.closeSubpath();
    p.drawPath(left);
    QPainterPath right;
    right.moveTo(110, 40);
    right.cubicTo(140, 25, 180, 25, 206, 36);
    right.lineTo(206, 132);
    right.cubicTo(180, 121, 140, 121, 110, 136);
    right.closeSubpath();
    p.drawPath(right);
    p.setPen(QPen(QColor(200, 200, 215), 1.5));
    // Lines slope down by 4 towards the fold. The sixth runs from y = 117 to 121; a seventh would
    // cross the page's lower edge, which curves up to about 124 at its middle. Just the left page
    // is ruled, as pen and plus sign lie on the right.
    for (int i = 0; i < 6; ++i) {
        const double y = 52 + 13 * i;
        p.drawLine(QPointF(26, y), QPointF(98, y + 4));
    }
    QPainterPath pen;
    pen.moveTo(150, 110);
    pen.lineTo(196, 12);
    pen.lineTo(206, 17);
    pen.lineTo(160, 115);
    pen.closeSubpath();
    p.setPen(QPen(QColor(40, 40, 60), 1.5));
    p.setBrush(QColor(40, 90, 160));
    p.drawPath(pen);
    p.setBrush(QColor(230, 190, 90));
    // The nib shares the edge from (150, 110) to (160, 115) with the pen's barrel, so the two must
    // be moved together.
    QPainterPath nib;
    nib.moveTo(150, 110);
    nib.lineTo(160, 115);
    nib.lineTo(151, 124);
    nib.closeSubpath();
    p.drawPath(nib);
    // With r = 14 the disc reaches from about x = 171 to 201, right of the pen's lower end and
    // within the right page. The cross keeps its fixed line width of 1.6, so it looks finer here
    // than on the small icons.
    plus(p, QPointF(186, 110), 14);
    return img;
}

} // namespace navpictures
