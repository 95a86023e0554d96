#pragma once
// A strip of self-drawn buttons that is not a window: a host gives it a
// rectangle to draw in, forwards mouse and timer events and repaints when a
// handler returns true. ButtonRendererWnd hosts one as a control.
#include <functional>
#include <vector>

#include <QElapsedTimer>
#include <QFont>
#include <QString>

#include "controls/DrawHelpers.h"

class QPainter;

namespace tw {

struct ButtonRendererItem {
    enum Kind { Push = 0, Label = 3, Toggle = 4, Spinner = 5, MenuButton = 6, GroupHeader = 7,
                Spacer = 8, Chip = 9 };
    int id = 0;                 // 0: cannot be pressed or hovered
    QString label;
    COLORREF fill = 0xF0F0F0;
    COLORREF text = 0x000000;
    COLORREF border = 0xC8C8C8;
    int kind = Push;
    int widthPercent = 100;
    bool enabled = true;
    bool checked = false;
    bool visible = true;
    bool blinking = false;
    int menuResource = 0;       // menu shown by a menu button (through showMenu)
    WRect rect;                 // from the last layout
    bool hovered = false;
    bool pressed = false;
};

class ButtonRenderer {
public:
    ButtonRenderer();

    void AddButton(const ButtonRendererItem& item) { items.push_back(item); }
    ButtonRendererItem* findItem(int id);

    void Draw(QPainter* p, const WRect& strip);
    // Lays the buttons out (and shrinks them when they overflow) without painting.
    // Returns true when the strip counts as shrunk.
    bool Layout(const WRect& strip);

    bool OnMouseMove(QPoint pt);
    bool OnLButtonDown(QPoint pt);
    bool OnLButtonUp(QPoint pt);
    bool OnTimer();
    bool OnTimer(quint32 nowMs); // with an explicit clock (tests)

    int s(int n) const { return MulDiv(n, dpi, 96); }
    int textWidth(const QString& text) const;
    int naturalWidth(const ButtonRendererItem& item, bool rightToLeft) const;
    int MeasureItem(const ButtonRendererItem& item, bool firstLetterOnly) const;
    QString FitLabel(const ButtonRendererItem& item, int available) const;
    void GetButtonColors(const ButtonRendererItem& item, COLORREF& fill, COLORREF& text, COLORREF& border) const;
    ButtonRendererItem* HitTest(QPoint pt);
    // The label a chip shows when the strip is shrunk ("<sel>" shows as "S").
    static QString chipInitial(const QString& label);
    // Members of a group header: the items after it up to the next label.
    std::vector<ButtonRendererItem*> groupMembers(int headerId);

    void setMediumFont(const QFont& f) { mediumFont = f; }

    // Host-set state.
    int checkBoxSize = 16;
    int layoutMode = 1;          // 1 from the left, 2 from the right, else proportional
    COLORREF disabledFill = 0x3C3C3C, disabledText = 0x787878, disabledBorder = 0x505050;
    int contentWidth = 0;
    quint32 lastSpinTick = 0;
    float spinAngle = 0.0f;
    float spinSpeed = 0.36f;
    quint32 spinStep = 16;
    std::vector<ButtonRendererItem> items;
    std::function<void(int id)> onClick;
    // Shows a menu button's menu (menu resource, bottom-left corner of the button).
    std::function<void(int menuResource, QPoint bottomLeft)> showMenu;
    QFont mediumFont, regularFont;
    int pressedId = 0;
    COLORREF background = 0xFFFFFF;
    int topPadding = 8, bottomPadding = 8, gap = 8, savedGap = 8;
    int baseHeight = 39;
    int dpi = 96;
    int orientation = 0;         // 0 horizontal, 1 stacked from the bottom
    WRect hitRect;
    bool mouseDownInside = false;
    bool pillShape = false;
    WRect contentExtent;
    bool blinkPhase = false;
    // Text measurement (tests replace it for exact widths).
    std::function<int(const QString&)> measure;

private:
    void LayoutLeftToRight(const WRect& strip);
    void LayoutRightToLeft(const WRect& strip);
    void LayoutFill(const WRect& strip);
    void LayoutVertical(const WRect& strip);
    void CompressToFit(const WRect& strip);
    void DrawRoundedBox(QPainter* p, const WRect& r, int radius, COLORREF fill, COLORREF bg, COLORREF border);
    void DrawTextButton(QPainter* p, ButtonRendererItem& item, bool shrunk);
    void DrawToggle(QPainter* p, ButtonRendererItem& item);
    void DrawSpinner(QPainter* p, ButtonRendererItem& item);
    void DrawMenuButton(QPainter* p, ButtonRendererItem& item);
    void DrawGroupHeader(QPainter* p, ButtonRendererItem& item);
    void drawMenuFace(QPainter* p, const ButtonRendererItem& item, COLORREF fill, COLORREF text, COLORREF border);
    void drawTriangle(QPainter* p, const ButtonRendererItem& item, COLORREF textColor, int dir);
    QElapsedTimer m_clock;
};

// A child control hosting one ButtonRenderer.
class ButtonRendererWnd : public NotifyingWidget {
    Q_OBJECT
public:
    enum { BlinkTimerId = 1001, SpinnerTimerId = 1002 };
    explicit ButtonRendererWnd(QWidget* parent = nullptr);
    ~ButtonRendererWnd() override;

    ButtonRenderer& renderer() { return m_r; }
    void AddButton(const ButtonRendererItem& item);
    void SetItemVisible(int id, bool visible);
    void SetItemEnabled(int id, bool enabled);
    void SetClickHandler(std::function<void(int)> fn) { m_r.onClick = std::move(fn); }
    void setBackground(COLORREF c) { m_r.background = c; update(); }
    void setOrientation(int o) { m_r.orientation = o; update(); }
    void setBaseHeight(int h) { m_r.baseHeight = h; update(); }
    void setPillShape(bool b) { m_r.pillShape = b; update(); }
    void setLayoutMode(int m) { m_r.layoutMode = m; update(); }
    void setDisabledColors(COLORREF f, COLORREF t, COLORREF b);
    // The given font draws every medium-font button; the strip never deletes it.
    void setFont(const QFont& f);
    void startSpinner(bool on);
    void startBlink(bool on);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    ButtonRenderer m_r;
    QTimer* m_blink;
    QTimer* m_spin;
};

} // namespace tw
