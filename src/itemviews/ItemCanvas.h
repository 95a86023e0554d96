#pragma once
// What an item control draws, as a list of shapes its layout fills and its
// paint replays. The item cloud, the tag row and the tabbed cloud lay out into
// it without painting (tests read the shapes and the stored item rectangles);
// Paint draws the same shapes on a painter.
#include <functional>
#include <optional>
#include <vector>

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include "controls/DrawHelpers.h"

class CImageCollection;
class QPainter;
class QWidget;

namespace tw {

// White on dark fills, black on light ones: (2R + 3G + B) / 6 < 150 gives white.
COLORREF ContrastColor(COLORREF c);
// Each channel multiplied by num / 255 (rounded as MulDiv rounds).
COLORREF ScaleChannels(COLORREF c, int num);
// int(weightOfA * a + (1 - weightOfA) * b) per channel, clamped to 255.
COLORREF MixColor(COLORREF a, COLORREF b, double weightOfA);

struct CloudShape {
    enum Kind : uint8_t { Fill, Gradient, Box, Picture, Text };
    enum ImageMode : uint8_t { NoImage, Stretch, OwnSize, Clipped };
    enum Font : uint8_t { ItemFont, CaptionFont };

    Kind kind = Fill;
    WRect rect;             // Fill, Gradient: the area; Box, Picture: the box as placed; Text: where the text is centred
    WRect body;             // Box, Picture: the drawn (inset) body
    COLORREF fill = 0;      // Gradient: the top colour
    COLORREF ink = 0;       // text colour; Gradient: the bottom colour
    COLORREF outline = 0;
    int corner = 0;         // ellipse size of the rounded corners; 0 = square, no outline
    QString text;
    WRect textRect;         // where the text is centred when not the whole rect
    Font font = ItemFont;
    bool mnemonic = false;  // "&" underlines the next character
    // Picture boxes.
    int imageId = 0;
    ImageMode imageMode = NoImage;
    WRect image;            // where the picture goes (Clipped: top-left and the visible size)
    bool ghost = false;     // a gradient body instead of the picture
    COLORREF ghostTop = 0;
    // A part drawn over the body: the ">" button of an arrow box, the mark bar of a tab item.
    WRect part;
    COLORREF partFill = 0;
    int separatorX = -1;    // a one-pixel vertical line in the outline colour
    QString partText;
};

// Asks over parent before an item is removed ("Remove "<text>"?", Yes and
// No, No the default so that Enter keeps it); true for Yes. The item
// controls and their owners ask this one question.
bool ConfirmItemRemove(QWidget* parent, const QString& text);

// Shapes, fonts and text measuring shared by the item controls.
class ItemCanvas {
public:
    ItemCanvas() = default;
    virtual ~ItemCanvas() = default;
    ItemCanvas(const ItemCanvas&) = delete;
    ItemCanvas& operator=(const ItemCanvas&) = delete;

    // The window's state as the last layout saw it (the widget sets these
    // before each layout; tests set them directly).
    COLORREF m_crButtonFace = 0xF0F0F0;   // the palette's button colour
    bool m_bDisabled = false;

    // Replaces text measuring (width in pixels of one line; with mnemonic set,
    // "&" shown as the underline it stands for). Tests use a fixed-pitch measure.
    std::function<int(const QString& text, CloudShape::Font font, bool mnemonic)> m_measure;

    // What the last layout drew, in order.
    const std::vector<CloudShape>& Shapes() const { return m_shapes; }
    int ClientWidth() const { return m_clientWidth; }
    int ClientHeight() const { return m_clientHeight; }

    // Replays the shapes. Gradients fill only the rows inside clip (the whole
    // client when clip is empty).
    void PaintShapes(QPainter* p, const QRect& clip, const CImageCollection* images) const;

protected:
    // ConfirmItemRemove over the control's window.
    bool ConfirmRemove(const QString& text) { return ConfirmItemRemove(QuestionParent(), text); }
    // The window a question is shown over (none for a plain model).
    virtual QWidget* QuestionParent() { return nullptr; }

    int MeasureText(const QString& text, CloudShape::Font font, bool mnemonic) const;
    // The two fonts of a paint: items at -itemHeight pixels, weight 500; the
    // caption (or tabs) at -captionHeight, weight 400.
    void SetFontHeights(int itemHeight, int captionHeight);
    const QFont& FontOf(CloudShape::Font f) const { return f == CloudShape::CaptionFont ? m_captionFont : m_itemFont; }

    // The colours of a text box: dimmed 30/70 towards the background when dim,
    // lightened when pressed; the outline a darker fill (a lighter one for a
    // ghost), dimmed too.
    struct BoxColors { COLORREF fill, ink, outline; };
    static BoxColors MakeBoxColors(COLORREF fill, COLORREF ink, COLORREF background, bool dim, bool pressed, bool ghost);
    // A box with its text centred; rounded: the body inset by fontHeight / 8
    // with corners of fontHeight / 2, else filled square without outline.
    CloudShape& AddBox(const WRect& box, const BoxColors& colors, const QString& text, CloudShape::Font font,
                       bool rounded, int fontHeight);

    void BeginShapes(int width, int height);
    CloudShape& AddFill(const WRect& r, COLORREF c);
    void AddGradient(const WRect& r, COLORREF top, COLORREF bottom);

    std::vector<CloudShape> m_shapes;
    int m_clientWidth = 0;
    int m_clientHeight = 0;

private:
    QFont m_itemFont;
    QFont m_captionFont;
    std::optional<QFontMetrics> m_itemMetrics;
    std::optional<QFontMetrics> m_captionMetrics;
};

// The pixel height of the menu font (what the item controls size from).
int MenuFontPixelHeight();

} // namespace tw
