#pragma once
// Small owner-drawn push buttons of the side panels. They report clicks like
// any push button (clicked()).
#include <vector>

#include <QAbstractButton>
#include <QPixmap>

#include "controls/DrawHelpers.h"

namespace tw {

// A flat button showing a downward arrow.
class CArrowButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CArrowButton(QWidget* parent = nullptr);
    COLORREF baseColor = 0xFFFFFF;

    // Face while pressed: a half-and-half mix with RGB(143, 191, 251).
    static COLORREF pressedFace(COLORREF base);
    // Arrow colour from the base colour's brightness.
    static COLORREF arrowColor(COLORREF base, bool pressed);
    // Number of arrow lines for a given height (the first one is empty).
    static int arrowLines(int height) { return int(height / 3.8); }
    QSize sizeHint() const override { return {17, 21}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

// A flat button showing a 16 x 16 icon in a square at its left.
class CIconButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CIconButton(QWidget* parent = nullptr);
    // Cuts a strip into 16-pixel-wide images, magenta (0xFF00FF) transparent.
    bool LoadImageList(const QImage& strip);
    bool LoadImageList(const QString& path);
    // Sets the tooltip once; later calls keep the first text. Returns true.
    bool SetToolTip(const QString& text);
    void setImageIndex(int index) { m_imageIndex = index; update(); }
    int imageIndex() const { return m_imageIndex; }
    int imageCount() const { return int(m_images.size()); }
    bool isHovered() const { return m_hovered; }
    COLORREF baseColor;
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    std::vector<QPixmap> m_images;
    bool m_hovered = false;
    bool m_tipSet = false;
    int m_imageIndex = 0;
};

// A button drawn like a closed drop-down list: face, frame, text and chevron.
class CComboButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CComboButton(QWidget* parent = nullptr);
    explicit CComboButton(const QString& text, QWidget* parent = nullptr);
    bool isHovered() const { return m_hovered; }
    // The text as drawn (elided to the room left of the chevron).
    QString displayedText() const;
    static constexpr int kScrollBarWidth = 17;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QRect textRect() const;
    bool m_hovered = false;
};

} // namespace tw
