#pragma once
// A grid of the sub-folders and pictures of one folder with thumbnails made
// off the window thread. Folders open by double-click, ".." (or the owner's
// button) goes up but never above the root, typing filters the list.
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <QElapsedTimer>
#include <QString>

#include "controls/DrawHelpers.h"
#include "imaging/ISImageEx.h"

class QTimer;

namespace tw {

struct BrowserEntry {
    QString path;
    bool isFolder = false;
    bool selected = false;
};

class CMultipleSelectorBrowser : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlotCount = 200;
    explicit CMultipleSelectorBrowser(QWidget* parent = nullptr);
    ~CMultipleSelectorBrowser() override;

    void ScanFolder(const QString& folder);
    void NavigateTo(const QString& path);
    void Refresh();
    void Init();
    void GoToParentFolder();
    bool HandleMouseWheel(int delta);
    // Tells the thumbnail loader to stop and lets go of it without waiting
    // for the picture in hand (Init starts another).
    void stopLoader();
    bool isLoaderRunning() const;

    // Geometry for the current size.
    int cellWidth() const;
    int rowHeight() const;
    QRect cellRect(int i) const;
    int hitTest(QPoint pt) const;
    // Top level: desktop, pictures and home folders, then the mounted volumes.
    std::vector<QString> topLevelFolders() const;
    // Typing: what a key does to the search text; true when the list changes.
    bool typeKey(int key, Qt::KeyboardModifiers mods);
    // Number of slots holding a finished thumbnail (tests, benchmarks).
    int loadedThumbnails() const;
    // Slot state for a path: -1 none, 0 requested, 1 loaded.
    int slotState(const QString& path) const;
    void springBackStep();
    // The entries' displayed names.
    static QString displayName(const BrowserEntry& e);

    std::vector<BrowserEntry> m_entries;
    QString m_strRoot;
    QString m_strClickedPath;
    QString m_strMyPictures, m_strDesktop, m_strHome;
    QString m_strFolder;
    QString m_strSearch;
    bool m_bSearchSelected = true;
    bool m_bKeyboard = true;
    bool m_bMultiSelect = false;
    int m_nThumbWidth = 100, m_nThumbHeight = 100;
    int m_nRowHeight = 0;
    int m_nCellSize = 170;
    int m_nColumns = 4;
    float m_fRowRatio = 1.0f;
    int m_nScroll = 0;
    int m_nScrollMin = 10;
    int m_nHover = -1, m_nFocus = -1, m_nPressed = 0;
    bool m_bMouseDown = false, m_bDragScrolled = false;
    bool m_bBarHover = false, m_bBarDrag = false;
    WRect m_rcThumb, m_rcBar, m_rcEsc;
    int m_nGrab = 0;
    QPoint m_ptDown, m_ptLast;
    CISImageEx m_imgFolder, m_imgUp, m_imgLoading;
    int m_nAnimFrame = 0;
    // Loader pause between scans of the ring (tests shorten it).
    int loaderIntervalMs = 100;

signals:
    void pressEnded();        // a click on a cell, or a drag of the grid, ended
    void fileActivated();     // a file cell was double-clicked
    void folderEntered();     // a folder cell was double-clicked (already entered)
    void deleteRequested();   // Delete pressed over the browser

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void wheelEvent(QWheelEvent*) override;

private:
    struct Slot;
    struct Shared;
    class Loader;
    friend class Loader;
    void resetSlots(bool freePictures);
    Slot* requestThumbnail(const QString& path);
    bool drawCell(QPainter* p, const QRect& r, int i);
    void drawThumbnail(QPainter* p, const QRect& r, const QString& path);
    void drawScrollBar(QPainter* p, const QRect& k);
    void drawSearchBanner(QPainter* p, const QRect& k);
    int thumbHeightOnBar(int kHeight) const { return std::max(20, kHeight + m_nScrollMin); }
    void clampScroll();
    void ensureSpringBack();
    void makeBuiltInPictures();
    // Loader thread: makes one wanted thumbnail; false when none.
    static bool loadOne(Shared& shared, const std::atomic<bool>& stop);
    void cursorForPress();

    // What the loader works on, kept by it while it runs: a loader let go of
    // ends on its own after the browser is gone.
    std::shared_ptr<Shared> m_shared;
    std::vector<std::unique_ptr<Slot>>& m_slots;
    std::mutex& m_slotMutex;
    int m_nNextSlot = 0;
    std::unique_ptr<Loader> m_loader;
    QTimer* m_spring;
    QElapsedTimer m_animClock;
    qint64 m_animTick = 0;
    bool m_pointerInside = false;
};

} // namespace tw
