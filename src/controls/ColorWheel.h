#pragma once
// A colour picker: hue ring around a saturation/value square, the given and
// the picked colour as swatches, and the picked colour as text. Notifies
// (code 0) at the end of every drag.
#include <QImage>

#include "controls/DrawHelpers.h"

namespace tw {

// hue in degrees, saturation and value 0..255.
COLORREF HsvToRgb(int hue, int saturation, int value);

class CColorWheelCtrl : public NotifyingWidget {
    Q_OBJECT
public:
    explicit CColorWheelCtrl(QWidget* parent = nullptr);

    void CreateOverPlaceholder(QWidget* dialog, QWidget* placeholder);
    void SetColor(COLORREF c);
    COLORREF pickedColor() const { return HsvToRgb(hue, saturation, value); }

    // Builds the ring and square for the current size (what a paint does when the size changed).
    void BuildWheel();
    void BuildValueBar();
    WRect GetValueBarRect() const;
    void PlaceMarkers();
    void TrackPoint(QPoint pt);
    // Starts a drag at a point: 0 none, 1 square, 2 ring.
    int dragModeAt(QPoint pt) const;

    QPoint squareMarker, ringMarker;
    int markerRadius = 0, outerRadius = 0, innerRadius = 0;
    int dragMode = 0;
    WRect oldSwatch, newSwatch, textArea;
    QImage ring, square;
    int ringSize = 0;
    int hue = 0, saturation = 255, value = 255;
    COLORREF background = 0xF0F0F0;
    COLORREF given = 0;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void ensureWheel();
};

} // namespace tw
