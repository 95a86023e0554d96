/*
 * Lays out words as a graph that pushes its nodes apart, and draws it with clickable labels. While
 * the layout runs, a timer moves the nodes; computeGeometry turns their positions into canvas
 * rectangles, and captureFrame copies all that a picture needs. A worker draws that copy and posts
 * the picture back to frameReady, which the next paint shows. At rest, paintEvent makes the same
 * frame and draws it on the window thread. Canvas coordinates are window coordinates times
 * m_dSupersample, and a node's index in m_nodes serves as its parent link, its pressed and hovered
 * mark and its click notification.
 */
#include "controls/WordGraph.h"

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>

#include <QFontInfo>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QTimer>

#include "controls/GlobalScale.h"
#include "core/Thread.h"
#include "imaging/ImageCollection.h"
#include "platform/PostEvent.h"

namespace tw {

namespace {
constexpr double kPi = 3.14159265358979;

// WRect ends just past its last pixel while QRect's corner lies inside, hence the - 1: 10 to 20
// grown by 2 becomes 8 to 21, which is 14 wide.
QRect inflate(const WRect& r, int dx, int dy)
{
    return QRect(QPoint(r.left - dx, r.top - dy), QPoint(r.right + dx - 1, r.bottom + dy - 1));
}
WRect inflated(WRect r, int dx, int dy)
{
    r.left -= dx; r.right += dx; r.top -= dy; r.bottom += dy;
    return r;
}
// Rectangles that only touch do not intersect: 0 to 10 and 10 to 20 give 10 < 10, which is false.
bool intersects(const WRect& a, const WRect& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}
} // namespace

// Everything one paint of the graph draws, by value: nodes, sizes, the
// pressed and hovered node, the fonts and the nodes' pictures.
struct GraphFrame {
    struct Picture {
        bool shown = false;   // the node stands for a picture of the collection
        int width = 0, height = 0;
        QImage image;         // a copy; null when the picture draws nothing
        friend bool operator==(const Picture&, const Picture&) = default;
    };
    std::vector<Node> nodes;
    // Runs parallel to nodes, one entry for each, because drawLabels looks both up with the same
    // index.
    std::vector<Picture> pictures;
    // The window's size in its own units; canvas is the same area times supersample, in which the
    // nodes' rectangles are given.
    QSize client;
    QSize canvas;
    qreal pixelRatio = 1.0;
    double supersample = 4.0;
    int fontHeight = 0;
    int pressed = -1;
    int hover = -1;
    QFont labelFont;
    QFont captionFont;
    // paintEvent compares frames with this to draw again only when something differs, so whatever
    // changes the picture must be a member here.
    friend bool operator==(const GraphFrame&, const GraphFrame&) = default;
};

namespace {

// A picture stretched into a box, as CISImageEx::StretchDraw draws it.
void stretchPicture(QPainter* p, const GraphFrame::Picture& picture, const QRect& box)
{
    if (box.width() < 10 || picture.image.isNull())
        return;
    PainterStateGuard guard(p);
    p->setRenderHint(QPainter::SmoothPixmapTransform, true);
    p->drawImage(box, picture.image);
}

void drawCaption(QPainter* p, const GraphFrame& f, const Node& n, const QRect& P)
{
    PainterStateGuard guard(p);
    p->setFont(f.captionFont);
    const QFontMetrics fm(f.captionFont);
    const int tw = fm.horizontalAdvance(n.text), th = fm.height();
    const int g = int(f.fontHeight * 0.8);
    const int bw = tw + g, e = th + th * 50 / 100;
    // The box straddles the picture's lower edge, half above it and half below. It is then pushed
    // back into the canvas; the right edge is handled last, so a caption wider than the canvas
    // loses its beginning.
    QRect box(P.left() + P.width() / 2 - bw / 2, P.y() + P.height() - e / 2, bw, e);
    const QRect canvas(QPoint(0, 0), f.canvas);
    if (box.bottom() > canvas.bottom()) box.moveBottom(canvas.bottom());
    if (box.left() < canvas.left()) box.moveLeft(canvas.left());
    if (box.right() > canvas.right()) box.moveRight(canvas.right());
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(QPen(toQColor(0x202020), int(f.supersample * 1.5)));
    p->setBrush(toQColor(n.color));
    p->drawRoundedRect(box, g / 4.0, g / 4.0);
    p->setPen(Qt::black);
    p->drawText(box, Qt::AlignCenter | Qt::TextSingleLine, n.text);
}

void drawLabels(QPainter* p, const GraphFrame& f)
{
    const double ss = f.supersample;
    for (size_t i = 0; i < f.nodes.size(); ++i) {
        const Node& n = f.nodes[i];
        const bool pressed = int(i) == f.pressed;
        WRect R = n.labelRect;
        if (n.kind == 1 || n.kind == 3) {
            p->fillRect(inflate(R, int(2 * ss), int(2 * ss)), toQColor(pressed ? 0x131313 : 0x505050));
        } else if (n.kind == 2) {
            // computeGeometry widened this label by 10 * ss for the arrowhead; that room is taken
            // off again here on the left.
            R.left += int(ss * 10);
            R.right -= int(ss);
            const int g = MulDiv(100, 215, 255);
            p->fillRect(inflate(R, int(ss * 1.5), int(ss * 1.5)), pressed ? QColor(g, g, g) : toQColor(0x646464));
            // A square of 8 * ss is grown by 4 * ss on each side and moved left by 10 * ss. With
            // ss = 4 and R.left = 100 it runs from 44 to 108, so its right end lies under the
            // label, which is filled later.
            WRect S{R.left, R.top, int(R.left + 8 * ss), int(R.top + 8 * ss)};
            S = inflated(S, int(4 * ss), int(4 * ss));
            const int dx = -int(10 * ss), dy = int((R.height() - 8 * ss) * 0.5);
            S.left += dx; S.right += dx; S.top += dy; S.bottom += dy;
            auto tri = [&](const WRect& s, COLORREF c) {
                const QPoint pts[3] = {{s.right, s.top}, {s.right, s.bottom}, {s.left, (s.top + s.bottom) / 2}};
                p->setPen(toQColor(c));
                p->setBrush(toQColor(c));
                p->drawPolygon(pts, 3);
            };
            tri(S, 0x505050);
            tri(inflated(S, -int(4 * ss), -int(4 * ss)), 0x0000FF);
        }
        p->fillRect(R.toQRect(), toQColor(pressed ? 0x131313 : 0xBEBEBE));
        R = inflated(R, -int(ss), -int(ss));
        COLORREF c = n.color;
        if (int(i) == f.hover)
            c = LightenColor(c, 40);
        QColor text;
        // Kind 4 is filled at about half its brightness with white text; the others take black or
        // white text by the brightness of their fill, where kind 2 then has a fixed grey.
        if (n.kind == 4) {
            p->fillRect(R.toQRect(), toQColor(RGB(MulDiv(GetRValue(c), 127, 255), MulDiv(GetGValue(c), 127, 255),
                                                  MulDiv(GetBValue(c), 127, 255))));
            text = Qt::white;
        } else {
            p->fillRect(R.toQRect(), toQColor(c));
            text = (2 * GetRValue(c) + 3 * GetGValue(c) + GetBValue(c)) / 6 < 150 ? QColor(Qt::white) : QColor(Qt::black);
            if (n.kind == 2)
                text = toQColor(0x646464);
        }
        const GraphFrame::Picture& picture = f.pictures[i];
        if (picture.shown) {
            QRect box = R.toQRect();
            if (picture.width >= 1 && picture.height >= 1) {
                // Fits the picture into the label in its own proportions: in 90 by 60, a picture
                // of 200 by 100 becomes 90 by 45, and one of 100 by 100 is held by the height and
                // becomes 60 by 60.
                const double k = double(picture.height) / picture.width;
                int w = R.width(), h = int(R.width() * k);
                if (h > R.height()) { h = R.height(); w = int(R.height() / k); }
                box = QRect(R.left + (R.width() - w) / 2, R.top + (R.height() - h) / 2, w, h)
                          .adjusted(int(ss), int(ss), -int(ss), -int(ss));
                stretchPicture(p, picture, box);
            }
            if ((n.kind == 0 || n.kind == 4) && !n.text.isEmpty())
                drawCaption(p, f, n, box);
            // A picture stands in place of the label's text, which appears at most as its caption.
            // An entry with no size draws nothing but that caption, over the whole label.
            continue;
        }
        // Uses the size measured by computeGeometry with the same font, so the words wrap here as
        // they did there.
        const QRect tb(R.left + (R.width() - n.textWidth) / 2, R.top + (R.height() - n.textHeight) / 2, n.textWidth, n.textHeight);
        p->setPen(text);
        p->drawText(tb, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, n.text);
    }
}

// The graph at the supersampled size, into the buffer of a CMemDC2.
void drawGraph(QPainter* p, const GraphFrame& f)
{
    p->fillRect(QRect(QPoint(0, 0), f.canvas), Qt::white);
    if (f.nodes.empty())
        return;
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setFont(f.labelFont);
    p->setPen(QPen(toQColor(0xA0A0A0), 1));
    for (size_t i = 0; i < f.nodes.size(); ++i) {
        const Node& n = f.nodes[i];
        // A node that is its own parent has no line to draw.
        if (n.parent == int(i))
            continue;
        const Node& par = f.nodes[size_t(std::clamp(n.parent, 0, int(f.nodes.size()) - 1))];
        p->drawLine(n.dotRect.toQRect().center(), par.dotRect.toQRect().center());
    }
    // The lines come first, then the dots, then the labels, so that each covers the ends of what
    // was drawn before.
    p->setBrush(Qt::black);
    for (const Node& n : f.nodes)
        if (n.kind == 0)
            p->drawEllipse(n.dotRect.toQRect());
    p->setRenderHint(QPainter::Antialiasing, false);
    drawLabels(p, f);
}

// Draws a frame into a target painter exactly as the window's paint does.
void paintFrame(QPainter& target, const GraphFrame& f)
{
    CMemDC2 dc(&target, QRect(QPoint(0, 0), f.canvas));
    // Brings the canvas back to the window's size: a window 300 wide has a canvas of 1200 at
    // supersample 4, drawn at a quarter.
    dc.scale = 1.0 / f.supersample;
    drawGraph(dc.painter(), f);
}

// The frame as a picture of the window's size; null when there is no memory for it.
QImage framePicture(const GraphFrame& f)
{
    // Made in device pixels; the ratio set below lets the painter go on in window units. A window
    // with no width or height gives a null picture as well.
    QImage picture(f.client * f.pixelRatio, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return picture;
    picture.setDevicePixelRatio(f.pixelRatio);
    picture.fill(Qt::white);
    QPainter target(&picture);
    paintFrame(target, f);
    return picture;
}

} // namespace

// The worker that draws the animation's pictures: it takes the newest frame
// asked for (older ones waiting are skipped), draws it into a picture of the
// window's size and posts the picture to the graph. When the graph goes it
// tells the worker to end and lets go of it (CThread::HandOff) without
// waiting for the frame in hand: the worker drops that frame's picture (the
// graph that asked for it is gone) and is destroyed on its own thread; the
// program waits for such workers before it ends.
class GraphFrameRenderer : public CThread {
public:
    static std::unique_ptr<GraphFrameRenderer> Create(CFroceDirectedGraph* graph)
    {
        std::unique_ptr<GraphFrameRenderer> renderer(new GraphFrameRenderer);
        // Set before the thread starts, so that the worker cannot post to a mailbox that is still
        // empty.
        renderer->m_mailbox->graph = graph;
        renderer->Start();
        return renderer;
    }

    ~GraphFrameRenderer() override
    {
        // Joining must happen here and not in the base class: Run uses the mutex, the condition
        // and the waiting frame, which are destroyed as soon as this destructor ends.
        AskToEnd();
        StopAndJoin();   // at once when destroyed on its own thread
    }

    void Post(GraphFrame frame, quint64 version)
    {
        {
            std::lock_guard lock(m_mutex);
            // There is one place for a waiting frame: if 6 and 7 come while 5 is being drawn, 7
            // overwrites 6 and is drawn next.
            m_next = std::move(frame);
            m_nextVersion = version;
        }
        m_wake.notify_all();
    }

    // Asks the worker to end after the frame in hand; waits for nothing.
    void AskToEnd()
    {
        {
            // The flag is set under the lock so that it cannot slip in between the worker's test
            // and its wait, where the wake-up would be lost and the worker would sleep on.
            std::lock_guard lock(m_mutex);
            m_bStop = true;
        }
        m_wake.notify_all();
    }

private:
    // Where pictures are delivered: read on the window thread only.
    struct Mailbox {
        QPointer<CFroceDirectedGraph> graph;
    };

    GraphFrameRenderer() = default;

    void Run() override
    {
        for (;;) {
            std::optional<GraphFrame> frame;
            quint64 version = 0;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_bStop.load() || m_next.has_value(); });
                // Ending comes before drawing: a frame still waiting is dropped.
                if (m_bStop.load()) {
                    m_next.reset();
                    return;
                }
                frame = std::move(m_next);
                // Moving from an optional leaves it holding a moved-from value, so without the
                // reset the wait would return at once and draw an emptied frame.
                m_next.reset();
                version = m_nextVersion;
            }
            // Drawn with the lock released, so that Post on the window thread never waits for a
            // picture to be finished.
            Draw(*frame, version);
        }
    }

    void Draw(const GraphFrame& frame, quint64 version)
    {
        const QImage picture = framePicture(frame);
        if (picture.isNull())
            return;
        if (m_bStop.load())
            return;   // the graph is gone
        // The call holds the mailbox by shared pointer, so it may run after the worker is gone. It
        // is run on the application's thread, where the graph lives and where its QPointer may be
        // tested.
        tw::postCall(QCoreApplication::instance(), [mailbox = m_mailbox, version, picture] {
            if (CFroceDirectedGraph* graph = mailbox->graph.data())
                graph->frameReady(version, picture);
        });
    }

    std::shared_ptr<Mailbox> m_mailbox = std::make_shared<Mailbox>();
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<GraphFrame> m_next;
    quint64 m_nextVersion = 0;
};

CFroceDirectedGraph::CFroceDirectedGraph(QWidget* parent)
    : NotifyingWidget(parent), random(defaultRandomSource()), m_timer(new QTimer(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves come only while a button is held, and hovering could not be seen.
    setMouseTracking(true);
    const int h = std::abs(QFontInfo(menuFont()).pixelSize());
    // Sizes are kept in canvas units at supersample 4: h = 12 gives 13 * 4 = 52 for the font and
    // 18 * 4 = 72 for the gap.
    m_nFontHeight = int(std::max(10, h * 110 / 96) * 4.0);
    m_nLabelGap = int(std::max(18, h * 140 / 96) * 4.0);
    connect(m_timer, &QTimer::timeout, this, [this] {
        step();
        // The frame is asked for before the timer may stop, so the last step is shown too. With a
        // limit of 100 the timer stops after step 101.
        requestFrame();
        if (m_nStep > m_nStepLimit)
            m_timer->stop();
    });
}

CFroceDirectedGraph::~CFroceDirectedGraph()
{
    m_timer->stop();
    if (m_renderer) {
        // The worker is only told to end and handed over, so closing the window does not wait for
        // a drawing. A picture already posted finds the mailbox's pointer null.
        m_renderer->AskToEnd();
        CThread::HandOff(std::move(m_renderer));
    }
}

void CFroceDirectedGraph::applySizes(int h, int percent)
{
    forgetFrames();
    if (percent == 100)
        return;
    // Above 150 percent the canvas is only twice the window, as the text is large already. With h
    // = 12, 125 percent gives a font of 52 * 1.25 = 65, and 200 percent gives 26 * 2 = 52 on the
    // smaller canvas.
    m_dSupersample = percent > 150 ? 2.0 : 4.0;
    m_dUiScale = percent / 100.0;
    m_nFontHeight = int(int(std::max(10, h * 110 / 96) * m_dSupersample) * m_dUiScale);
    m_nLabelGap = int(int(std::max(18, h * 140 / 96) * m_dSupersample) * m_dUiScale);
}

void CFroceDirectedGraph::ApplyUiScale()
{
    applySizes(std::abs(QFontInfo(menuFont()).pixelSize()), g_nGlobFontSize);
}

// "<#IMG:12>plum" gives the key "#IMG:12" and the text "plum"; a string without a tag in front is
// both key and text. The text is not trimmed, the key is.
void CFroceDirectedGraph::splitTagged(const QString& given, QString& key, QString& text)
{
    const qsizetype close = given.indexOf(u'>');
    if (!given.isEmpty() && given.startsWith(u'<') && close > 0) {
        key = given.mid(1, close - 1).trimmed();
        text = given.mid(close + 1);
    } else {
        key = text = given;
    }
}

// "#IMG:12" gives 12. Another prefix, or no digits after it, gives 0, which computeGeometry takes
// as no picture, as it does a negative number. Reading stops once the value has reached a thousand
// million, long before long long could overflow.
int CFroceDirectedGraph::imageNumber(const QString& key)
{
    if (key.size() <= 5 || !key.startsWith(QStringLiteral("#IMG:")))
        return 0;
    // Leading decimal digits, as atoi reads them.
    const QString rest = key.mid(5);
    int i = 0;
    while (i < rest.size() && rest[i].isSpace()) ++i;
    bool neg = false;
    if (i < rest.size() && (rest[i] == u'+' || rest[i] == u'-')) { neg = rest[i] == u'-'; ++i; }
    long long v = 0;
    while (i < rest.size() && rest[i] >= u'0' && rest[i] <= u'9' && v < 1000000000LL)
        v = v * 10 + (rest[i++].unicode() - u'0');
    return int(neg ? -v : v);
}

Node CFroceDirectedGraph::makeNode(const QString& given, COLORREF color, int id, int kind, bool place)
{
    Node n;
    splitTagged(given, n.key, n.text);
    n.kind = kind;
    n.id = id;
    n.color = color;
    if (place) {
        // A random angle, shifted by up to a tenth of a radian, puts the node on a circle of 0.2
        // around the origin, so that new nodes start apart and repulsion has directions to push
        // in.
        const double a = double(random()) / 32767.0 * 360.0 * kPi / 180.0 + (double(random()) / 32767.0 * 2 - 1) * 0.1;
        n.x = std::cos(a) * 0.2;
        n.y = std::sin(a) * 0.2;
    }
    return n;
}

void CFroceDirectedGraph::Clear()
{
    StopLayout();
    forgetFrames();
    // No node is left for a pending mouse release to refer to. The history stays, so AddBackNode
    // still works once the graph is filled anew.
    m_nPressed = -1;
    m_nodes.clear();
    m_nodes.shrink_to_fit();
}

void CFroceDirectedGraph::AddRootNode(const QString& text, COLORREF color, int id)
{
    forgetFrames();
    // The root has to be node 0, which moveStep never moves and mouseReleaseEvent never reports.
    // Putting it in front raises the index of each node already there by one.
    m_nodes.insert(m_nodes.begin(), makeNode(text, color, id, 1, false));
    // The same root shown again adds no second entry, so going back always leads to another word.
    // m_historyIds gets its entry in the same step, since the two lists are read by the same
    // positions.
    if (m_history.isEmpty() || m_history.last() != text) {
        m_history.append(text);
        m_historyIds.push_back(unsigned(id));
    }
}

void CFroceDirectedGraph::AddNode(const QString& text, COLORREF color, int id)
{
    forgetFrames();
    if (text.isEmpty())
        return;
    const COLORREF jittered = JitterColor(color, random);
    m_nodes.push_back(makeNode(text, jittered, id, 0, true));
}

void CFroceDirectedGraph::AddNodeIfNew(const QString& text, COLORREF color, int id)
{
    if (text.isEmpty())
        return;
    // Starts at 1: a node may carry the same word as the root.
    for (size_t i = 1; i < m_nodes.size(); ++i)
        if (m_nodes[i].text == text)
            return;
    AddNode(text, color, id);
}

void CFroceDirectedGraph::AddShadedNode(const QString& text, COLORREF color, int id)
{
    forgetFrames();
    if (text.isEmpty())
        return;
    const COLORREF jittered = JitterColor(color, random);
    m_nodes.push_back(makeNode(text, jittered, id, 4, true));
}

void CFroceDirectedGraph::AddSecondaryNode(const QString& text)
{
    forgetFrames();
    if (text.isEmpty())
        return;
    m_nodes.push_back(makeNode(text, 0xFFFFFF, 0, 3, true));
}

// The last history entry is the word now shown, so the one before it is where the back node leads.
// The result is empty and no node is added when there is no such entry.
QString CFroceDirectedGraph::AddBackNode()
{
    forgetFrames();
    if (m_history.size() < 2)
        return {};
    const QString word = m_history[m_history.size() - 2];
    const unsigned id = m_historyIds[m_historyIds.size() - 2];
    m_nodes.push_back(makeNode(word, 0xFFFFFF, int(id), 2, true));
    return word;
}

void CFroceDirectedGraph::PopHistory()
{
    if (!m_history.isEmpty()) {
        m_history.removeLast();
        if (!m_historyIds.empty())
            m_historyIds.pop_back();
    }
}

QString CFroceDirectedGraph::GetPreviousWord() const
{
    return m_history.size() < 2 ? QString() : m_history[m_history.size() - 2];
}

// Each word is followed by a space, the last one too: "plum pear ".
QString CFroceDirectedGraph::GetHistoryText() const
{
    QString out;
    for (const QString& w : m_history)
        out += w + u' ';
    return out;
}

void CFroceDirectedGraph::StartLayout()
{
    m_nStep = 0;
    // One node has nothing to move away from; it is simply painted.
    if (m_nodes.size() < 2) {
        update();
        return;
    }
    // Large graphs get more steps: 20 nodes have a limit of 100, 50 nodes one of 150.
    m_nStepLimit = std::max(100, 3 * int(m_nodes.size()));
    m_timer->start(stepIntervalMs);
    // Asks for the first picture now instead of after the first timer tick.
    requestFrame();
}

void CFroceDirectedGraph::StopLayout()
{
    m_timer->stop();
    dropFrames();
}

void CFroceDirectedGraph::requestFrame()
{
    if (!m_renderer)
        m_renderer = GraphFrameRenderer::Create(this);
    if (!m_renderer->IsRunning()) {
        update();   // no worker could be started: the window thread draws
        return;
    }
    // The geometry must be computed first, because the frame copies the nodes with the rectangles
    // it leaves in them.
    computeGeometry(size());
    m_renderer->Post(captureFrame(), ++m_requestedVersion);
    // From now on paintEvent shows the worker's pictures and no longer draws by itself.
    m_bShowFrames = true;
}

void CFroceDirectedGraph::frameReady(quint64 version, const QImage& picture)
{
    // Version numbers only rise, so a picture that is not newer than the one held is dropped. Gaps
    // are normal, since the worker skips frames.
    if (version <= m_frameVersion)
        return;
    m_frameVersion = version;
    m_frame = picture;
    if (m_bShowFrames)
        update();
}

GraphFrame CFroceDirectedGraph::captureFrame() const
{
    GraphFrame f;
    f.nodes = m_nodes;
    f.pictures.resize(m_nodes.size());
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const int index = m_nodes[i].imageIndex;
        if (!m_pImages || index < 0)
            continue;
        GraphFrame::Picture& picture = f.pictures[i];
        // Stays true even when the index is past the end of the collection; the node then has a
        // size of 0 and draws a caption at most.
        picture.shown = true;
        if (size_t(index) >= m_pImages->m_entries.size())
            continue;
        const CISImageEx& image = m_pImages->m_entries[size_t(index)]->m_image;
        picture.width = int(image.Width());
        picture.height = int(image.Height());
        // A deep copy, so the worker never reads pixels that the window thread could change
        // meanwhile. An empty or 32-bit picture leaves the image null, and its box is drawn
        // without it.
        if (!image.IsEmpty() && image.BitsPerPixel() != 32)
            picture.image = image.AsQImage().copy();
    }
    f.client = size();
    f.canvas = m_canvas;
    f.pixelRatio = std::max<qreal>(1.0, devicePixelRatioF());
    f.supersample = m_dSupersample;
    f.fontHeight = m_nFontHeight;
    f.pressed = m_nPressed;
    f.hover = m_nHover;
    f.labelFont = labelFont();
    f.captionFont = menuFont();
    f.captionFont.setPixelSize(std::max(1, int(m_nFontHeight * 0.9)));
    if (m_dSupersample > 1)
        f.captionFont.setWeight(QFont::DemiBold);
    return f;
}

bool CFroceDirectedGraph::isLayoutRunning() const
{
    return m_timer->isActive();
}

void CFroceDirectedGraph::repulsionStep()
{
    ++m_nStep;
    const size_t n = m_nodes.size();
    // Takes each pair once and pushes both nodes with equal, opposite force, so the work grows
    // with the square of the count: 50 nodes are 1225 pairs.
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            Node& a = m_nodes[i];
            Node& b = m_nodes[j];
            const double dx = a.x - b.x, dy = a.y - b.y;
            const double d = (dx == 0 && dy == 0) ? 0.0 : std::sqrt(dx * dx + dy * dy);
            // Weaker with distance: 0.2 apart gives 0.01. The lower limit avoids a division by
            // zero and caps the force at 20; nodes on the same spot have angle 0 and part
            // sideways.
            const double f = 0.002 / std::max(1e-4, d);
            const double th = std::atan2(b.y - a.y, b.x - a.x);
            // The forces add up over the steps: neither this nor moveStep resets them, so they
            // work like a speed.
            a.forceX -= std::cos(th) * f;
            a.forceY -= std::sin(th) * f;
            b.forceX += std::cos(th) * f;
            b.forceY += std::sin(th) * f;
        }
    }
}

void CFroceDirectedGraph::moveStep()
{
    for (size_t i = 1; i < m_nodes.size(); ++i) {
        m_nodes[i].x += m_nodes[i].forceX;
        m_nodes[i].y += m_nodes[i].forceY;
    }
    // Keeps the direction from the parent and sets the distance back to the link's length: a node
    // at (3, 4) from its parent with length 1 goes to (0.6, 0.8). It is a second loop so that all
    // nodes have been moved before any is tied back.
    for (size_t i = 1; i < m_nodes.size(); ++i) {
        Node& n = m_nodes[i];
        // A parent number out of range counts as the root.
        const int pi = (n.parent >= 0 && size_t(n.parent) < m_nodes.size()) ? n.parent : 0;
        const Node& p = m_nodes[size_t(pi)];
        const double th = std::atan2(n.y - p.y, n.x - p.x);
        n.x = p.x + std::cos(th) * n.linkLength;
        n.y = p.y + std::sin(th) * n.linkLength;
    }
}

void CFroceDirectedGraph::step()
{
    dropFrames();
    repulsionStep();
    moveStep();
}

QFont CFroceDirectedGraph::labelFont() const
{
    QFont f = menuFont();
    f.setPixelSize(std::max(1, m_nFontHeight));
    if (m_dSupersample > 1)
        f.setWeight(QFont::DemiBold);
    return f;
}

// Works out each node's dot and label rectangles in canvas units. It also changes the layout: at
// the end it lengthens the links of overlapping nodes, so a further call is not without effect.
void CFroceDirectedGraph::computeGeometry(const QSize& client)
{
    const double ss = m_dSupersample;
    // Set before the return for an empty graph, because the blank frame needs its canvas size too.
    m_canvas = QSize(int(client.width() * ss), int(client.height() * ss));
    const int cw = m_canvas.width(), ch = m_canvas.height();
    const WRect area{cw / 6, ch / 20, cw - cw / 6, ch - ch / 20};
    if (m_nodes.empty())
        return;
    const QFontMetrics fm(labelFont());
    double minX = 10000, maxX = -10000, minY = 10000, maxY = -10000;
    for (Node& n : m_nodes) {
        minX = std::min(minX, n.x); maxX = std::max(maxX, n.x);
        minY = std::min(minY, n.y); maxY = std::max(maxY, n.y);
        // Measured only while the width is 0, as wrapping text is costly to repeat at every step.
        // Lines wrap at a third of the canvas, and the huge height sets no limit.
        if (n.textWidth == 0 && !n.text.isEmpty()) {
            const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, cw / 3), 1 << 24), Qt::TextWordWrap, n.text);
            n.textWidth = r.width();
            n.textHeight = r.height();
        }
    }
    // Nodes all on one line would make the range 0, by which the positions are divided below.
    if (minX == maxX) maxX += 1.0;
    if (minY == maxY) maxY += 1.0;
    // With two or three nodes the range is made even around the origin: x values 0 and 0.2 give
    // -0.2 to 0.2, so a root at 0 stands in the middle and not at the edge.
    if (m_nodes.size() < 4) {
        const double sx = std::fabs(maxX - minX), sy = std::fabs(maxY - minY);
        minX = -sx; maxX = sx; minY = -sy; maxY = sy;
    }
    const int r = dotRadius();
    const int mx = 2 * r, my = 2 * m_nLabelGap;
    std::vector<QPointF> pos(m_nodes.size());
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const Node& n = m_nodes[i];
        // The lowest value lands mx + r inside the area's left edge and the highest as far inside
        // the right one, which leaves room for labels beyond the outer dots; the same goes for y
        // with my.
        pos[i] = QPointF((n.x - minX) * (area.width() - 2 * r - 2 * mx) / (maxX - minX) + area.left + mx + r,
                         (n.y - minY) * (area.height() - 2 * r - 2 * my) / (maxY - minY) + area.top + my + r);
        m_nodes[i].dotRect = {int(pos[i].x()) - r, int(pos[i].y()) - r, int(pos[i].x()) + r, int(pos[i].y()) + r};
    }
    const int half = m_nFontHeight / 2;
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        Node& n = m_nodes[i];
        WRect box;
        if (n.parent == int(i)) {
            const int cx = (n.dotRect.left + n.dotRect.right) / 2, cy = (n.dotRect.top + n.dotRect.bottom) / 2;
            box = {cx - half, cy - r, cx - half + 2 * half, cy - r + 2 * r};
        } else {
            const QPointF p = pos[size_t(std::clamp(n.parent, 0, int(m_nodes.size()) - 1))];
            const double th = std::atan2(pos[i].y() - p.y(), pos[i].x() - p.x());
            QPointF anchor = pos[i];
            // A kind 0 label lies beyond its dot, seen from the parent, by the gap and half its
            // own size: straight to the right, a gap of 72 and a width of 100 put its centre 122
            // from the dot. Other kinds are centred on the point itself.
            if (n.kind == 0)
                anchor = QPointF(pos[i].x() + std::cos(th) * m_nLabelGap + std::cos(th) * n.textWidth * 0.5,
                                 pos[i].y() + std::sin(th) * m_nLabelGap + std::sin(th) * n.textHeight * 0.5);
            const int l = int(anchor.x() - half + 0.5), t = int(anchor.y() - r + 0.5);
            box = {l, t, l + 2 * half, t + 2 * r};
        }
        // -1 means not found so far, and the search is made again in each pass, so a picture that
        // joins the collection later is still picked up.
        if (m_pImages && n.imageIndex == -1) {
            const int num = imageNumber(n.key);
            if (num >= 1)
                for (size_t k = 0; k < m_pImages->m_entries.size(); ++k)
                    if (m_pImages->m_entries[k]->m_nId == num) {
                        n.imageIndex = int(k);
                        break;
                    }
        }
        if (!m_pImages || n.imageIndex < 0) {
            // The text's box gets a margin: with half = 26 and a text 100 wide, the starting width
            // of 52 grows by 63 on each side to 178.
            box = inflated(box, (half + n.textWidth) / 2, n.textHeight / 2);
        } else {
            int w = 0, h = 0;
            if (size_t(n.imageIndex) < m_pImages->m_entries.size()) {
                w = int(m_pImages->m_entries[size_t(n.imageIndex)]->m_image.Width());
                h = int(m_pImages->m_entries[size_t(n.imageIndex)]->m_image.Height());
            }
            const int W = int(w * ss), H = int(h * ss);
            // The root shows its picture at full size; the others grow their box by only a third,
            // or for kind 2 a fifth, of it on each side.
            if (n.parent == int(i)) {
                box = inflated(box, W / 2, H / 2);
                box.right = box.left + W;
                box.bottom = box.top + H;
            } else if (n.kind == 2) {
                box = inflated(box, W / 5, H / 5);
            } else {
                box = inflated(box, W / 3, H / 3);
            }
            // The next pass places the label by the size of this box in place of the text's; being
            // above 0, it also keeps the text from being measured again.
            n.textWidth = box.width();
            n.textHeight = box.height();
        }
        if (n.kind == 2)
            box.right += int(ss * 10);
        if (n.parent != int(i)) {
            // Moves the whole box back to 2 pixels inside the canvas without changing its size.
            // The left and top edges are tested first, so a box too large for the canvas keeps its
            // beginning visible.
            if (box.left < 2) { box.right += 2 - box.left; box.left = 2; }
            else if (box.right > cw - 2) { box.left -= box.right - (cw - 2); box.right = cw - 2; }
            if (box.top < 2) { box.bottom += 2 - box.top; box.top = 2; }
            else if (box.bottom > ch - 2) { box.top -= box.bottom - (ch - 2); box.bottom = ch - 2; }
        }
        n.labelRect = box;
    }
    for (Node& n : m_nodes)
        n.overlapped = false;
    const int grow = int(ss);
    for (size_t i = 0; i < m_nodes.size(); ++i)
        for (size_t j = i + 1; j < m_nodes.size(); ++j)
            if (intersects(inflated(m_nodes[i].labelRect, grow, grow), inflated(m_nodes[j].labelRect, grow, grow)))
                m_nodes[j].overlapped = true;
    for (Node& n : m_nodes)
        if (n.overlapped)
            n.linkLength += 0.002;
}

void CFroceDirectedGraph::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    if (m_bShowFrames && m_frameVersion >= m_firstCurrentVersion) {
        // The worker's newest picture; after a resize the old one shows on
        // white until the picture of the new size comes.
        if (m_frame.deviceIndependentSize().toSize() != size()) {
            target.fillRect(rect(), Qt::white);
            // Asks only when no other picture is outstanding, or each repaint during a resize
            // would order one more.
            if (m_frameVersion == m_requestedVersion)
                requestFrame();
        }
        target.drawImage(QPoint(0, 0), m_frame);
        return;
    }
    if (m_bShowFrames) {
        target.fillRect(rect(), Qt::white);   // the first picture is on its way
        return;
    }
    computeGeometry(size());
    GraphFrame frame = captureFrame();
    // The same frame as the last paint (the window disabled or uncovered): its picture again.
    if (!m_paintedFrame || !(*m_paintedFrame == frame)) {
        m_painted = framePicture(frame);
        // Without memory for a picture the frame is drawn straight into the window, and the kept
        // frame is dropped so that it cannot match a picture that is not there.
        if (m_painted.isNull()) {
            m_paintedFrame.reset();
            paintFrame(target, frame);
            return;
        }
        m_paintedFrame = std::make_unique<GraphFrame>(std::move(frame));
    }
    target.drawImage(QPoint(0, 0), m_painted);
}

QPoint CFroceDirectedGraph::toCanvas(const QPointF& pt) const
{
    // Label rectangles are in canvas units: at supersample 4 the window point (50, 20) is tested
    // as (200, 80).
    return QPoint(int(pt.x() * m_dSupersample), int(pt.y() * m_dSupersample));
}

void CFroceDirectedGraph::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_nClickedImage = -1;
    m_nHover = -1;
    m_bMouseDown = true;
    setFocus();
    m_nPressed = -1;
    const QPoint pt = toCanvas(e->position());
    // The loop does not stop at the first hit: where labels overlap the last one wins, which is
    // the one drawn on top.
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const Node& n = m_nodes[i];
        if (!n.labelRect.contains(pt))
            continue;
        m_nClickedImage = n.imageIndex;
        m_strClickedKey = n.key;
        if (n.key == QStringLiteral("#ROOT")) {
            m_nClickedImage = -1;
            if (!m_history.isEmpty()) {
                m_strClickedKey = m_history.first();
                m_crRemembered = m_historyIds.empty() ? 0 : m_historyIds.front();
                m_history.clear();
                m_historyIds.clear();
            }
        }
        m_nClickedId = n.id;
        // A back node has no colour of its own to hand on, so the colour remembered from before is
        // given as the clicked one.
        if (n.kind == 2)
            m_crClicked = m_crRemembered;
        else
            m_crRemembered = m_crClicked = n.color;
        m_nPressed = int(i);
    }
    // While the worker's pictures are shown, update() alone would only repeat the old one; the
    // pressed look needs a new frame.
    if (m_bShowFrames)
        requestFrame();
    else
        update();
}

void CFroceDirectedGraph::mouseMoveEvent(QMouseEvent* e)
{
    const int before = m_nHover;
    m_nHover = -1;
    if (m_bMouseDown)
        return;
    const QPoint pt = toCanvas(e->position());
    for (size_t i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].labelRect.contains(pt)) {
            m_nHover = int(i);
            break;
        }
    // During the layout no extra frame is needed: the next timer tick captures the hovered node
    // anyway.
    if (m_nHover >= 0 && m_nHover != before && !isLayoutRunning()) {
        if (m_bShowFrames)
            requestFrame();
        else
            update();
    }
}

void CFroceDirectedGraph::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The root at 0 and a press beside all labels, -1, report nothing. The release itself is not
    // tested for its place, so it counts even when the pointer has left the label.
    if (m_bMouseDown && m_nPressed >= 1 && size_t(m_nPressed) < m_nodes.size()) {
        const Node& n = m_nodes[size_t(m_nPressed)];
        if (n.kind == 2) {
            // Twice, for the word shown and the one gone back to, which AddRootNode appends again
            // when it becomes the root: "apple, plum, pear" shrinks to "apple" and then grows to
            // "apple, plum".
            PopHistory();
            PopHistory();
        }
        if (n.kind != 1)
            postNotify(m_nPressed);
    }
    m_bMouseDown = false;
}

} // namespace tw
