#pragma once
// A small stepper: title, "-" button, value box and "+" button in one row.
// Every release of a press notifies the (possibly new) index.
#include <vector>

#include "controls/DrawHelpers.h"

namespace tw {

class CRevCounterWnd : public NotifyingWidget {
    Q_OBJECT
public:
    explicit CRevCounterWnd(QWidget* parent = nullptr);

    // Creates the control over a placeholder; font height 0 means automatic.
    void CreateOverPlaceholder(QWidget* dialog, QWidget* placeholder, int fontHeight, int valueWidth);
    void Create(const QRect& rect, QWidget* dialog, int fontHeight, int valueWidth);

    // Geometry of a paint for the current size, without painting.
    void layoutZones();
    // Colour of the value box for the current state.
    COLORREF valueColor() const;
    QFont labelFont() const;

    int m_nFontHeight = 10;
    int m_nValueWidth = 18;
    int m_nNeededWidth = 100;
    std::vector<COLORREF> m_values;
    WRect m_rcPlus, m_rcMinus, m_rcValue;
    int m_nPressedZone = 0;
    int m_nValue = 0;
    QString m_strTitle = QStringLiteral("Title");
    COLORREF m_crBack;
    int m_nCount = 100;
    COLORREF m_crHighlight;
    bool m_bShowNumber = true;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    COLORREF faceColor() const;
};

} // namespace tw
