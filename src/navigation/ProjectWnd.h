#pragma once
// The tile window of the project start dialog: the known projects as a grid
// of tiles (thumbnail and title) on a dark ground, the first tile standing
// for a new project. Selecting, double-clicking and "Remove" are posted to
// the parent as notify(code | index << 16); "Go to Folder" opens the folder
// of a tile's project file with the desktop.
#include <functional>

#include <QWidget>

#include "controls/FlatScrollBar.h"
#include "imaging/ISImageEx.h"
#include "navigation/ProjectTiles.h"

class CProjectWnd : public QWidget, public ProjectTiles {
    Q_OBJECT
public:
    static constexpr int ID_REMOVE = 32926;
    static constexpr int ID_GO_TO_FOLDER = 32927;

    explicit CProjectWnd(QWidget* parent = nullptr);

    // Shows the context menu and returns the chosen command (0 none); tests replace it.
    std::function<int(QPoint globalPos)> m_RunMenu;
    // True when the flattened thumbnail of project tiles could be made.
    bool HasThumbnail() const { return !m_ThumbNormal.IsEmpty(); }
    // The colour drawn at a client point (tests).
    QColor ColorAt(QPoint pt);

    tw::FlatVScrollBar m_ScrollBar;
    tw::COLORREF m_BackColor = 0x747474;
    tw::COLORREF m_SelectedColor = 0xF0CE90;

signals:
    // Posted (queued) to the parent: (index << 16) | 8 selected, | 6 remove.
    void notify(int wparam);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void post(const std::vector<int>& notes);
    void ShowMenu(QPoint global);
    int BarWidth() const { return m_ScrollBar.m_nThickness; }
    void Paint(QPainter& p);
    void syncBar();

    CISImageEx m_DefaultThumb;
    CISImageEx m_ThumbNormal;
    CISImageEx m_ThumbSelected;
};
