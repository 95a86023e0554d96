#pragma once
// A combo box whose items each carry a picture: the item is filled with a
// colour taken from the picture's left edge, the picture sits at its right
// end and the text at its left in black or white, whichever reads better.
#include <QComboBox>

#include "controls/DrawHelpers.h"
#include "imaging/ISImageEx.h"
#include "imaging/NamedImageCache.h"

namespace tw {

class CBlackComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CBlackComboBox(QWidget* parent = nullptr);

    void AddItem(const QString& text, const QString& pictureName);
    // Makes the named picture the current one and returns its item colour
    // (0xFFFFFF, nothing cached, when it cannot be loaded).
    COLORREF LoadItemPicture(const QString& name);
    // Black or white text for a fill colour.
    static COLORREF textColorFor(COLORREF fill);
    // Draws one item: state 0 list item, 1 highlighted, 2 the closed field, 3 disabled.
    void drawItem(QPainter* p, const QRect& r, int index, int state);

    int fontHeight;
    int itemHeight;
    QString defaultPicture;
    NamedImageCache cache;
    CISImageEx current;
    QStringList pictureNames;
    COLORREF listColor = 0xF7CFB1;
    bool lastLoadOk = false; // the last LoadItemPicture found its picture

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace tw
