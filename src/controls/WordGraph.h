#pragma once
// A star-shaped word graph: one word in the middle, related words hanging on
// edges around it, moved apart step by step until they settle. Clicking a
// word notifies its node index; a back node leads to the word shown before.
//
// The layout steps run on a timer of the window's own thread. The pictures
// of the animation (drawn four times larger and scaled down) are drawn by a
// worker from a copy of the nodes and shown when they are ready, so that no
// step waits for a paint; a graph changed through its calls (or painted by
// grab() and render() without a step) is drawn on the window thread as before,
// and a repaint of what it drew last (the window disabled or uncovered) shows
// that picture again.
#include <memory>
#include <vector>

#include <QImage>
#include <QString>
#include <QStringList>

#include "controls/ColorControls.h"
#include "controls/DrawHelpers.h"

class CImageCollection;
class QTimer;

namespace tw {

struct GraphFrame;
class GraphFrameRenderer;

struct Node {
    double x = 0, y = 0;
    double linkLength = 0.2;
    QString text;
    QString key;
    WRect labelRect;
    WRect dotRect;
    int parent = 0;
    int kind = 0;        // 0 word, 1 root, 2 back node, 3 secondary word, 4 shaded word
    int textWidth = 0;
    int textHeight = 0;
    int id = 0;
    double forceX = 0, forceY = 0;
    bool overlapped = false;
    COLORREF color = 0xC2DFFF;
    int imageIndex = -1;
    friend bool operator==(const Node&, const Node&) = default;
};

class CFroceDirectedGraph : public NotifyingWidget {
    Q_OBJECT
public:
    explicit CFroceDirectedGraph(QWidget* parent = nullptr);
    ~CFroceDirectedGraph() override;

    void ApplyUiScale();
    // Sizes for a menu-font height and UI scale percent (ApplyUiScale uses the real ones).
    void applySizes(int menuFontHeight, int percent);
    void Clear();
    void AddRootNode(const QString& text, COLORREF color, int id);
    void AddNode(const QString& text, COLORREF color, int id);
    void AddNodeIfNew(const QString& text, COLORREF color, int id);
    void AddShadedNode(const QString& text, COLORREF color, int id);
    void AddSecondaryNode(const QString& text);
    QString AddBackNode();
    void PopHistory();
    QString GetPreviousWord() const;
    QString GetHistoryText() const;
    void StartLayout();
    void StopLayout();
    bool isLayoutRunning() const;
    // Lays the graph out for its size (as a paint does) and has its picture
    // drawn by the worker; the window shows it when it comes. Window thread.
    void requestFrame();
    // True while the window shows the worker's pictures and the newest one
    // asked for has come.
    bool frameShown() const { return m_bShowFrames && m_frameVersion == m_requestedVersion; }

    // One layout step (repulsion, then move); what the timer runs.
    void step();
    void repulsionStep();
    void moveStep();
    // Lays out labels and dots for a client size (the paint's geometry; also
    // grows the links of overlapping labels, as every paint does).
    void computeGeometry(const QSize& clientSize);
    // Splits "<key>text" into key and displayed text.
    static void splitTagged(const QString& given, QString& key, QString& text);
    // Picture number of a "#IMG:<n>" key, 0 when none.
    static int imageNumber(const QString& key);
    QFont labelFont() const;

    std::vector<Node> m_nodes;
    QStringList m_history;
    std::vector<unsigned> m_historyIds;
    int m_nClickedImage = -1;
    QString m_strClickedKey;
    int m_nClickedId = 0;
    COLORREF m_crClicked = 0;
    COLORREF m_crRemembered = 0;
    int m_nHover = -1;
    int m_nFontHeight;
    int m_nLabelGap;
    int m_nStep = 0;
    double m_dSupersample = 4.0;
    CImageCollection* m_pImages = nullptr;
    double m_dUiScale = 1.0;
    bool m_bMouseDown = false;
    int m_nPressed = -1;
    int m_nStepLimit = 200;
    RandomSource random;
    int stepIntervalMs = 30;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    Node makeNode(const QString& given, COLORREF color, int id, int kind, bool place);
    int dotRadius() const { return int(m_dSupersample * 2.5); }
    QPoint toCanvas(const QPointF& p) const;
    // What a paint draws, copied for any thread.
    GraphFrame captureFrame() const;
    // The window thread draws again from here on (a step or a change made
    // through the graph's calls, which no picture of the worker shows yet).
    void dropFrames() { m_bShowFrames = false; }
    // The same, and the pictures asked for so far show another graph.
    void forgetFrames()
    {
        dropFrames();
        m_firstCurrentVersion = m_requestedVersion + 1;
    }
    void frameReady(quint64 version, const QImage& picture);
    friend class GraphFrameRenderer;
    QTimer* m_timer;
    QSize m_canvas;
    std::unique_ptr<GraphFrameRenderer> m_renderer;
    QImage m_frame;
    quint64 m_frameVersion = 0;
    quint64 m_requestedVersion = 0;
    quint64 m_firstCurrentVersion = 1;
    bool m_bShowFrames = false;
    // The window thread's last picture and the frame it shows.
    QImage m_painted;
    std::unique_ptr<GraphFrame> m_paintedFrame;
};

} // namespace tw
