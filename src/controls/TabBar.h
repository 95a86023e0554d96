#pragma once
// A self-drawn strip of slanted tabs. Clicking a tab makes it current and
// tells the owner its id (by default through notify(id, controlId)).
#include <vector>

#include <QFont>

#include "controls/DrawHelpers.h"

namespace tw {

class CNewTabBar : public NotifyingWidget {
    Q_OBJECT
public:
    static constexpr int kControlId = 10000;
    explicit CNewTabBar(QWidget* parent = nullptr);

    // Creates the bar over a placeholder (control id 10000) and hides the placeholder.
    void CreateOverPlaceholder(QWidget* dialog, QWidget* placeholder);
    void AddTab(const QString& label, unsigned id, unsigned value);
    void SelectTabById(unsigned id);

    // Computes m_boxes and m_nRows for an available width.
    void layoutTabs(int available);
    // Index of the tab under a point (after a layout), or -1.
    int tabAt(QPoint pt) const;
    // Fill, second fill and accent of tab i (current or not).
    struct TabColors { COLORREF first, second, accent; };
    TabColors tabColors(int i, bool current) const;
    static COLORREF lightened(COLORREF c);
    static COLORREF faded(COLORREF c);
    static COLORREF paletteColor(int index);
    int textWidth(const QString& s) const;

    int m_nFontHeight;
    COLORREF m_crBack1, m_crBack2;
    bool m_bPressed = false;
    std::vector<QString> m_labels;
    std::vector<unsigned> m_ids;
    std::vector<unsigned> m_values;
    std::vector<WRect> m_boxes;
    int m_nPressedTab = -1;
    int m_nCurrent = 0;
    int m_nStyle = 3;
    bool m_bMultiRow = false;
    int m_nRows = 1;
    QFont m_font;
    int m_nNotifyMode = 1;   // 0 command to the parent, 1 notify, 2 command to the main window
    bool m_bColorMode = false;

signals:
    // Modes 0 and 2: the tab id as a command (ids above 0 only).
    void command(int id, bool toMainWindow);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void notifyTab(int index);
    bool opensGroup(int i) const;
    int kindOf(int i) const; // value less 100 (one subtraction)
    void drawTab(QPainter* p, int i, const QRect& r, bool current);
    void gradient(QPainter* p, const QRect& r, COLORREF a, COLORREF b, bool vertical) const;
};

} // namespace tw
