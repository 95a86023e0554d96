#pragma once
// The corkboard window: shows one board (its own until an owner binds
// another), paints it double-buffered with a flat scroll bar, and forwards
// mouse, keys, dropped files and its two timers to the canvas logic. The
// commands of the image board, character and place views call it.
#include <vector>

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "controls/FlatScrollBar.h"
#include "documents/BrowserDrop.h"
#include "documents/BoardCanvas.h"
#include "navigation/DocumentView.h"

class QMimeData;

class CImageBoardWnd : public QWidget {
    Q_OBJECT
public:
    explicit CImageBoardWnd(QWidget* parent = nullptr);
    ~CImageBoardWnd() override;
    // The keys the canvas answers while it has the focus (keyPressEvent).
    static QList<ViewKey> Keys();

    CBoardCanvas& Canvas() { return m_canvas; }
    CImageBoardData& Board() { return m_canvas.Board(); }
    void Bind(CImageBoardData* board);
    QTimer* StringTimer() { return &m_stringTimer; }
    QTimer* StatusTimer() { return &m_statusTimer; }

    // The commands.
    void AddImageFiles(const QStringList& paths, const QPoint& clientPoint);
    void AddImageFilesAtCentre(const QStringList& paths);
    // What a drop does at a client point: local picture files are added; a
    // picture carried in the drop (a web browser's) is decoded and added; the
    // web address of a picture is fetched and the picture added when it
    // arrives. A failure is told to the user. False when the drop holds
    // nothing of the kind.
    bool DropFiles(const QMimeData* data, const QPoint& clientPoint);
    // Fetches a picture from the web and adds it at the point once it arrived.
    void FetchPictureAt(const QString& address, const QString& name, const QPoint& clientPoint);
    // Picture fetches under way.
    int PendingFetches() const { return m_fetches; }
    void AddNote(const QString& text) { m_canvas.AddNote(text); }
    void BeginAddString();
    void DeleteSelected() { m_canvas.DeleteSelected(); }
    void BringToFront() { m_canvas.BringToFront(); }
    void SendToBack() { m_canvas.SendToBack(); }
    void BringForward() { m_canvas.BringForward(); }
    void SendBackward() { m_canvas.SendBackward(); }
    void CopySelected();
    // Ctrl+Z and "Undo", Ctrl+Y or Ctrl+Shift+Z and "Redo": the board's latest change.
    void Undo();
    void Redo();
    // Ctrl+V and "Paste": a clipboard picture, else the copy buffer.
    void Paste();
    bool PasteClipboardImage();
    void ShowCanvasSettings();
    // Loads "corkboard.jpg" when the board wants it, frees it otherwise.
    void UpdateBackground();
    // Asks for a file and writes the whole board as a picture; a failed
    // write is reported.
    void ExportAsImage();
    // Starts the settling of the board's strings (after opening).
    void StartSettling() { m_canvas.StartSettling(); }
    void StopTimers() { m_canvas.StopTimers(); }

signals:
    // The board changed through the mouse or a command (the views update their commands).
    void changed();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void UpdateCursor();
    // Adds a dropped or fetched picture at a client point of the window as it
    // is laid out now; true (the board marked modified) when it was added.
    bool AddPictureAt(const QString& name, CISImageEx& picture, const QPoint& clientPoint);
    CBoardCanvas m_canvas;
    tw::FlatVScrollBar m_scroll;
    QTimer m_stringTimer;
    QTimer m_statusTimer;
    int m_fetches = 0;
    // The fetches begun here (a finished one is held by this list only).
    std::vector<PictureFetcher::Cancel> m_fetchCancels;
};
