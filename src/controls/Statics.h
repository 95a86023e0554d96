#pragma once
// Section header bars and scrollable help-text boxes of the dialogs.
#include <QWidget>

#include "controls/DrawHelpers.h"
#include "controls/FlatScrollBar.h"

namespace tw {

// A coloured header bar with a bold white centred caption. Takes no mouse
// input: clicks reach the widget underneath.
class CHeadStatic : public QWidget {
    Q_OBJECT
public:
    // Alignment of the placeholder label picks the scheme: right 2, centre 1, else 0.
    static int schemeForAlignment(Qt::Alignment a);
    explicit CHeadStatic(QWidget* parent = nullptr, int scheme = 0);
    explicit CHeadStatic(const QString& text, QWidget* parent = nullptr, int scheme = 0);

    COLORREF accentColor = 0xE99856;
    int colorScheme = 0;
    void setText(const QString& t) { m_text = t; update(); }
    QString text() const { return m_text; }
    // The face colour drawn for the current scheme (scheme 1 and 2 also store it as the accent).
    COLORREF faceColor();
    QFont captionFont() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
};

// A white box of word-wrapped help text with a flat vertical scroll bar,
// scrolled by dragging the bar or with the wheel (10 pixels per step).
class CHelpStatic : public QWidget {
    Q_OBJECT
public:
    explicit CHelpStatic(QWidget* parent = nullptr);

    COLORREF backgroundColor = 0xFFFFFF;
    QString text = QStringLiteral("This is some sort of help file");
    FlatVScrollBar scrollBar;

    // Appends "\r\n" and the text (no repaint).
    void AppendLine(const QString& line) { text += QStringLiteral("\r\n") + line; }
    // Height of the wrapped text for the current size.
    int textHeight() const;
    // Updates the scroll state for the current size (what a paint does).
    void updateScrollState();
    void wheelBy(int delta);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;

private:
    int fontHeight() const;
    QString displayText() const;
};

} // namespace tw
