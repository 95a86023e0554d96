#pragma once
// A self-drawn, vertically scrolling list of entries grouped under sorted
// category headers ("Favorites" first, "Unsorted" last).
#include <string>
#include <vector>

#include <QFont>
#include <QWidget>

class QScrollBar;

namespace tw {

struct SelectorItem {
    std::string name;      // 8-bit text (Windows-1252)
    std::string category;  // empty: no category
    std::string extra;     // second column
    int id = -1;
    bool isHeader = false;
};

class CSelectorWindow : public QWidget {
    Q_OBJECT
public:
    enum ScrollCode { LineUp = 0, LineDown = 1, PageUp = 2, PageDown = 3, ThumbPosition = 4, ThumbTrack = 5 };
    explicit CSelectorWindow(QWidget* parent = nullptr);

    void RebuildRows();
    void UpdateScrollRange();
    bool SelectItemById(int id);
    int visibleRows() const;
    int hitTest(QPoint pt) const;
    void vScroll(int code, int position = 0);
    void wheelSteps(int delta, int linesPerNotch = 3);
    // Header text as drawn: "Unsorted" for the empty category, " & " shown as such.
    static QString headerText(const std::string& category);

    std::vector<SelectorItem> m_items;
    std::vector<SelectorItem> m_rows;
    int m_nFirst = 0;
    int m_nSelected = -1;
    int m_nHover = -1;
    int m_nRowHeight = 24;
    int m_nMargin = 8;
    int m_nIndent = 50;
    QFont m_fontBold, m_font, m_fontItalic;
    int m_nSelectorId = 0;
    std::string m_strLongest;
    QScrollBar* scrollBar() const { return m_bar; }

signals:
    // An entry was chosen (sent on every release while an entry is selected).
    void itemChosen(int selectorId, int id);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void setFirst(int first);
    int listWidth() const;
    QScrollBar* m_bar;
    bool m_syncing = false;
};

} // namespace tw
