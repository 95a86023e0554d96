#pragma once
// The window that hosts one TextRenderer in a dialog or pane: it gives the
// renderer its size, paints it, blinks its caret and forwards mouse and
// keyboard input. Inside a dialog it keeps Enter (a line break), the editing
// keys and the Ctrl shortcuts for itself; Tab and Esc keep their dialog meaning.
#include <QBasicTimer>
#include <QWidget>

#include "ai/TextRenderer.h"

namespace tw {

class TextRendererWnd : public QWidget {
    Q_OBJECT
public:
    // Sets the renderer up for a dialog: light colours, 12-point fonts,
    // whitespace shown, the placeholder "Enter text here...".
    explicit TextRendererWnd(QWidget* parent = nullptr);
    ~TextRendererWnd() override;

    // Places the window over a rectangle of its parent (a placeholder's).
    bool Create(const QRect& rect, QWidget* parent);

    // Replaces the text without an undo step and clears the history.
    void SetText(const QString& text);
    QString GetText() { return m_Renderer.GetPlainText(); }
    // Markers become tags; the caret and the view go to the top.
    void LoadFromString(const QString& text);
    void Relayout();
    void DefineTextStyle(uint8_t id, COLORREF color);
    void AddHighlightWord(const QString& text, uint8_t id) { m_Renderer.AddHighlightWord(text, id); }
    void AddHighlightPhrase(const QString& text, uint8_t id) { m_Renderer.AddHighlightPhrase(text, id); }
    // Scrolling asked for by code.
    enum ScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbPosition, Top, Bottom };
    void OnVScroll(ScrollCode code, int64_t position = 0);

    TextRenderer m_Renderer;

signals:
    // A handler answered true: the renderer changed what it shows.
    void changed();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void Repaint(bool changedSomething);
    int ShowMenu(QPoint point, const std::vector<TextMenuItem>& items);
    QBasicTimer m_Blink;
};

} // namespace tw
