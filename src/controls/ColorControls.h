#pragma once
// Controls that show or pick colours: an edit with its own background, a
// colour swatch (plain or as five jittered shades) and a bar of coloured
// items of which one is selected.
#include <functional>
#include <vector>

#include <QLineEdit>

#include "controls/DrawHelpers.h"

namespace tw {

// A source of values 0..32767 (the C run-time rand() range). Controls take one
// so that tests can make their randomness repeatable.
using RandomSource = std::function<int()>;
// The shared default source (a Mersenne Twister seeded once at start).
RandomSource defaultRandomSource();

// A shade of c moved by up to +-25 per channel (three draws: red, green,
// blue); a grey stays grey (the three channels averaged).
COLORREF JitterColor(COLORREF c, const RandomSource& rnd);

class CColorEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CColorEdit(QWidget* parent = nullptr);
    void setBackgroundColor(COLORREF c);
    COLORREF backgroundColor() const { return m_bg; }

protected:
    void changeEvent(QEvent* e) override;

private:
    void applyColors();
    COLORREF m_bg;
};

class CColorWell : public QWidget {
    Q_OBJECT
public:
    explicit CColorWell(QWidget* parent = nullptr, COLORREF color = 0xC0C0C0, bool jitter = false);
    COLORREF color;
    bool jitter;
    RandomSource random;
    // The five slices of a jittered well for a client size (1-pixel border).
    static std::vector<WRect> slices(int width, int height);

protected:
    void paintEvent(QPaintEvent*) override;
};

struct CColorButtonItem {
    QString label;
    int style = 0;      // 0 plain, 1 rounded with outline, 2 striped
    COLORREF color = 0xFFFFFF;
    WRect box;
};

// A row of coloured items like radio buttons; notify(index of the newly
// selected item, id) when a release selects another item.
class CColorfulButton : public NotifyingWidget {
    Q_OBJECT
public:
    explicit CColorfulButton(QWidget* parent = nullptr);

    void AddItem(const QString& label, COLORREF color, int style);
    int CalcWidth();
    // Lays the boxes out for the current size (what a paint does).
    void layoutBoxes();

    QString caption;
    int fontHeight;
    int itemHeight;
    int selectedIndex = 0;
    COLORREF background;
    int width = 0;
    std::vector<CColorButtonItem> items;
    int pressedIndex() const { return m_pressedIndex; }
    int hoveredIndex() const { return m_hoveredIndex; }
    int textWidth(const QString& s) const;
    QFont barFont() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    int itemAt(QPoint pt) const;
    WRect boxRect(int x, int top, const QString& label) const;
    void drawItemBox(QPainter* p, const QString& label, const WRect& r, COLORREF color, bool pressed,
                     bool rounded, bool striped) const;
    bool m_hovered = false;
    bool m_pressed = false;
    int m_pressedIndex = -1;
    int m_hoveredIndex = -1;
};

} // namespace tw
