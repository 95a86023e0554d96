#pragma once
// Previews two words as coloured bubbles joined by a wavy connector and an
// arrow, centred in a white box.
#include "controls/DrawHelpers.h"

namespace tw {

class CDrawWordwnd : public QWidget {
    Q_OBJECT
public:
    explicit CDrawWordwnd(QWidget* parent = nullptr);
    void SetWords(const QString& first, COLORREF firstColor, const QString& second, COLORREF secondColor);
    void SetLargeFonts();
    // Sizes from a message-font height h (the constructor and SetLargeFonts use the real one).
    void setSizesFrom(int h, bool large);

    struct Layout { WRect bubble1, arrow, bubble2; bool hasFirst, hasSecond; };
    Layout layout(int clientWidth, int clientHeight) const;
    // Text colour of the second bubble: white on dark colours.
    static COLORREF secondTextColor(COLORREF c);
    // The zigzag from x0 to x1 along y0.
    static std::vector<QPoint> zigzag(int x0, int x1, int y0);

    int fontHeight;
    int bubbleHeight;
    QString first = QStringLiteral("Plum");
    QString second = QStringLiteral("lentill");
    COLORREF firstColor = 0xDCDCFF;
    COLORREF secondColor = 0xFFDCDC;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont wordFont() const;
};

} // namespace tw
