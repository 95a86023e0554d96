#include "controls/ImageBrowser.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTimer>

#include "core/Thread.h"
#include "imaging/ImageFiles.h"
#include "imaging/PictureFormats.h"

namespace tw {

struct CMultipleSelectorBrowser::Slot {
    QString path;
    CISImageEx image;
    bool loaded = false;
    bool wanted = false;
    quint64 generation = 0; // changes whenever the slot is given another path or reset
};

struct CMultipleSelectorBrowser::Shared {
    std::vector<std::unique_ptr<Slot>> ring;
    std::mutex mutex;
    int boxW = 0, boxH = 0;       // the thumbnails' size
    int intervalMs = 100;         // the pause between scans of the ring
    CMultipleSelectorBrowser* owner = nullptr;   // told of new thumbnails; null once it is gone
};

// The thumbnail loader: scans the ring for wanted slots and makes their
// pictures. Told to stop, it ends the picture in hand early.
class CMultipleSelectorBrowser::Loader : public CThread {
public:
    explicit Loader(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
    ~Loader() override { StopAndJoin(); }
    void AskToStop() { m_bStop.store(true); }

protected:
    void Run() override
    {
        const PictureReadStop readStop(&m_bStop);
        while (!StopRequested()) {
            while (!StopRequested() && loadOne(*m_shared, m_bStop)) {
            }
            int interval = 0;
            {
                std::lock_guard<std::mutex> lock(m_shared->mutex);
                interval = m_shared->intervalMs;
            }
            for (int waited = 0; waited < interval && !StopRequested(); waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    std::shared_ptr<Shared> m_shared;
};

namespace {
QString lastComponent(QString path)
{
    while (path.endsWith(u'/') && path.size() > 1)
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash >= 0 ? path.mid(slash + 1) : path;
}

// Unsigned UTF-16 code-unit order, as the listing sorts.
bool codeUnitLess(const QString& a, const QString& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](QChar x, QChar y) { return x.unicode() < y.unicode(); });
}
} // namespace

CMultipleSelectorBrowser::CMultipleSelectorBrowser(QWidget* parent)
    : QWidget(parent), m_shared(std::make_shared<Shared>()), m_slots(m_shared->ring), m_slotMutex(m_shared->mutex),
      m_spring(new QTimer(this))
{
    m_shared->owner = this;
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    for (int i = 0; i < kSlotCount; ++i)
        m_slots.push_back(std::make_unique<Slot>());
    m_strMyPictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    m_strDesktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    m_strHome = QDir::homePath();
    m_spring->setSingleShot(true);
    m_spring->setInterval(15);
    connect(m_spring, &QTimer::timeout, this, &CMultipleSelectorBrowser::springBackStep);
    m_animClock.start();
}

CMultipleSelectorBrowser::~CMultipleSelectorBrowser()
{
    {
        std::lock_guard<std::mutex> lock(m_slotMutex);
        m_shared->owner = nullptr;
    }
    stopLoader();
}

void CMultipleSelectorBrowser::stopLoader()
{
    if (!m_loader)
        return;
    m_loader->AskToStop();
    CThread::HandOff(std::move(m_loader));
}

bool CMultipleSelectorBrowser::isLoaderRunning() const
{
    return m_loader && m_loader->IsRunning();
}

// --- geometry -------------------------------------------------------------------

int CMultipleSelectorBrowser::cellWidth() const
{
    return (width() - 10) / std::max(1, m_nColumns);
}

int CMultipleSelectorBrowser::rowHeight() const
{
    return int(cellWidth() * m_fRowRatio);
}

QRect CMultipleSelectorBrowser::cellRect(int i) const
{
    const int a = cellWidth(), d = rowHeight();
    const int row = i / m_nColumns, col = i % m_nColumns;
    return QRect(col * a, m_nScroll + row * d, a + 1, d + 1);
}

int CMultipleSelectorBrowser::hitTest(QPoint p) const
{
    const int a = cellWidth(), d = rowHeight();
    if (a <= 0 || d <= 0)
        return -1;
    const int col = std::min(p.x(), m_nColumns * a - 1) / a;
    const int dy = p.y() - m_nScroll;
    if (dy < 0 || p.x() < 0)
        return -1;
    const int idx = (dy / d) * m_nColumns + col;
    return idx >= 0 && idx < int(m_entries.size()) ? idx : -1;
}

// --- listing ----------------------------------------------------------------------

void CMultipleSelectorBrowser::resetSlots(bool freePictures)
{
    std::lock_guard<std::mutex> lock(m_slotMutex);
    for (auto& s : m_slots) {
        s->loaded = false;
        s->path.clear();
        ++s->generation;
        if (freePictures)
            s->image.Free();
    }
}

void CMultipleSelectorBrowser::ScanFolder(const QString& folderIn)
{
    m_strSearch = m_strSearch.toLower();
    resetSlots(false);
    QString folder = folderIn;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    m_strFolder = folder;
    m_strRoot = m_strRoot.toLower();
    std::vector<QString> folders, images;
    QDir dir(folder);
    const auto infos = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& fi : infos) {
        const QString name = fi.fileName();
        if (name.isEmpty() || name == "." || name == "..")
            continue;
        const QString full = folder + name;
        bool candidate = false;
        if (fi.isDir())
            candidate = !name.startsWith(u'.');
        else
            candidate = tw::imaging::HasReadablePictureExtension(full);
        if (!candidate)
            continue;
        if (!m_strSearch.isEmpty() && !name.toLower().contains(m_strSearch))
            continue;
        (fi.isDir() ? folders : images).push_back(full);
    }
    std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) { return codeUnitLess(a.toLower(), b.toLower()); });
    std::sort(images.begin(), images.end(), [](const QString& a, const QString& b) {
        return codeUnitLess(lastComponent(a).toLower(), lastComponent(b).toLower());
    });
    if (m_strSearch.isEmpty() && folder.toLower() != m_strRoot)
        m_entries.push_back({folder + "..", true, false});
    for (const auto& f : folders)
        m_entries.push_back({f, true, false});
    for (const auto& f : images)
        m_entries.push_back({f, false, false});
}

std::vector<QString> CMultipleSelectorBrowser::topLevelFolders() const
{
    std::vector<QString> out;
    for (const QString& f : {m_strDesktop, m_strMyPictures, m_strHome})
        if (!f.isEmpty() && std::find(out.begin(), out.end(), f) == out.end())
            out.push_back(f);
    std::vector<QString> mounts;
    static const QStringList pseudo = {"proc", "sysfs", "devtmpfs", "devpts", "tmpfs", "cgroup", "cgroup2", "securityfs",
                                       "debugfs", "tracefs", "mqueue", "pstore", "bpf", "autofs", "fusectl", "configfs",
                                       "hugetlbfs", "binfmt_misc", "overlay", "squashfs", "nsfs", "ramfs"};
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid() || !v.isReady() || pseudo.contains(QString::fromUtf8(v.fileSystemType())))
            continue;
        mounts.push_back(v.rootPath());
    }
    std::sort(mounts.begin(), mounts.end());
    for (const auto& m : mounts)
        if (std::find(out.begin(), out.end(), m) == out.end())
            out.push_back(m);
    return out;
}

void CMultipleSelectorBrowser::NavigateTo(const QString& pathIn)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_entries.clear();
    resetSlots(true);
    m_strSearch.clear();
    QString path = pathIn;
    if (path.size() > 2 && path.endsWith(QStringLiteral("/.."))) {
        path.chop(3);
        if (!m_strRoot.isEmpty()) {
            QString test = path.toLower();
            if (!test.endsWith(u'/'))
                test += u'/';
            if (test == m_strRoot && !path.endsWith(u'/'))
                path += u'/';
        }
        const qsizetype slash = path.lastIndexOf(u'/');
        path = slash >= 0 ? path.left(slash) : QString();
        if (path.isEmpty() && pathIn.startsWith(u'/') && slash == 0 && pathIn.size() > 4)
            path = QStringLiteral("/"); // going up to the file-system root
    }
    if (!path.isEmpty() && !QFileInfo(path).isDir())
        path.clear();
    if (path.isEmpty()) {
        for (const QString& f : topLevelFolders())
            m_entries.push_back({f, true, false});
    } else {
        ScanFolder(path);
    }
    m_nScroll = 0;
    m_nPressed = -1;
    m_nFocus = -1;
    update();
    QGuiApplication::restoreOverrideCursor();
}

void CMultipleSelectorBrowser::Refresh()
{
    m_entries.clear();
    QString folder = m_strFolder;
    if (folder.size() > 2 && folder.endsWith(QStringLiteral("/.."))) {
        folder.chop(3);
        const qsizetype slash = folder.lastIndexOf(u'/');
        folder = slash >= 0 ? folder.left(slash) : QString();
    }
    if (folder.isEmpty()) {
        for (const QString& f : topLevelFolders())
            if (f != m_strDesktop && f != m_strMyPictures && f != m_strHome)
                m_entries.push_back({f, true, false});
    } else {
        ScanFolder(folder);
    }
}

void CMultipleSelectorBrowser::GoToParentFolder()
{
    if (m_strFolder.isEmpty())
        return;
    NavigateTo(m_strFolder.endsWith(u'/') ? m_strFolder + ".." : m_strFolder + "/..");
}

// --- pictures -------------------------------------------------------------------

void CMultipleSelectorBrowser::makeBuiltInPictures()
{
    // Folder pictures and the waiting animation are drawn here rather than shipped.
    auto folderPicture = [](bool up) {
        QImage img(400, 300, QImage::Format_RGB888);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0xB0, 0x84, 0x2C), 6));
        p.setBrush(QColor(0xF2, 0xC9, 0x5C));
        QPainterPath tab;
        tab.addRoundedRect(QRectF(30, 40, 150, 60), 14, 14);
        p.drawPath(tab);
        p.setBrush(QColor(0xF8, 0xD8, 0x78));
        p.drawRoundedRect(QRectF(30, 75, 340, 200), 16, 16);
        if (up) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x40, 0x70, 0xC0));
            const QPointF arrow[7] = {{200, 105}, {270, 180}, {228, 180}, {228, 250}, {172, 250}, {172, 180}, {130, 180}};
            p.drawPolygon(arrow, 7);
        }
        return img;
    };
    m_imgFolder.FromQImage(folderPicture(false));
    m_imgUp.FromQImage(folderPicture(true));
    QImage strip(24 * 12, 24, QImage::Format_RGB888);
    strip.fill(QColor(0xDA, 0xE6, 0xF3));
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int f = 0; f < 12; ++f) {
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(f * 24 + 4, 4, 16, 16), -f * 30 * 16, 270 * 16);
    }
    p.end();
    m_imgLoading.FromQImage(strip);
}

void CMultipleSelectorBrowser::Init()
{
    if (m_imgLoading.IsEmpty() || m_imgFolder.IsEmpty())
        makeBuiltInPictures();
    m_nAnimFrame = m_imgLoading.IsEmpty() ? -1 : 0;
    const int a = cellWidth(), d = rowHeight();
    m_nThumbWidth = a - 10;
    m_nThumbHeight = d - 20;
    for (CISImageEx* img : {&m_imgFolder, &m_imgUp}) {
        if (img->IsEmpty() || img->Width() == 0 || m_nThumbWidth <= 0 || m_nThumbHeight <= 0)
            continue;
        const double k = double(img->Height()) / img->Width();
        QSize s(a - 10, int((a - 10) * k));
        if (s.height() > d - 20)
            s = QSize(int((d - 20) / k), d - 20);
        if (s.width() > 0 && s.height() > 0)
            img->Resize(s);
    }
    {
        std::lock_guard<std::mutex> lock(m_slotMutex);
        m_shared->boxW = m_nThumbWidth;
        m_shared->boxH = m_nThumbHeight;
        m_shared->intervalMs = loaderIntervalMs;
    }
    if (!m_loader)
        m_loader = std::make_unique<Loader>(m_shared);
    if (!m_loader->IsRunning())
        m_loader->Start();
}

bool CMultipleSelectorBrowser::loadOne(Shared& shared, const std::atomic<bool>& stop)
{
    // Loader thread. Takes a private copy of a wanted slot's path, makes the
    // picture without holding the lock, and publishes it only when the slot
    // still holds that request.
    QString path;
    quint64 generation = 0;
    Slot* slot = nullptr;
    int boxW, boxH;
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        boxW = shared.boxW;
        boxH = shared.boxH;
        if (boxW <= 5 || boxH <= 5)
            return false;
        for (auto it = shared.ring.rbegin(); it != shared.ring.rend(); ++it) {
            Slot& s = **it;
            if (!s.path.isEmpty() && !s.loaded && s.wanted) {
                slot = &s;
                path = s.path;
                generation = s.generation;
                break;
            }
        }
    }
    if (!slot)
        return false;
    CISImageEx scratch, thumb;
    const int type = GetImageTypeFromExtension(path);
    bool ok = false;
    if (type != IMGTYPE_UNKNOWN) {
        scratch.m_nDesiredWidth = boxW;
        scratch.m_nDesiredHeight = boxH;
        ok = scratch.Load(path, type) == IMG_OK && !scratch.IsEmpty();
        if (ok)
            scratch.ConvertTo24Bit();
    }
    if (stop.load())
        return false;   // no longer wanted: what was read says nothing of the file
    if (!ok) {
        QImage grey(boxW, boxH, QImage::Format_RGB888);
        grey.fill(toQColor(0x958BA0));
        thumb.FromQImage(grey);
        thumb.DrawUnavailableText(14, 4);
    } else if (scratch.Width() > 0 && scratch.Height() > 0) {
        const float s = std::max(float(scratch.Width()) / boxW, float(scratch.Height()) / boxH);
        const int w = std::max(1, int(scratch.Width() / s)), h = std::max(1, int(scratch.Height() / s));
        thumb.CreateResized(QSize(w, h), scratch);
    } else {
        QImage grey(boxW, boxH, QImage::Format_RGB888);
        grey.fill(toQColor(0x808080));
        thumb.FromQImage(grey);
    }
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (slot->generation == generation && slot->path == path) {
        slot->image.TakeOver(thumb);
        if (!slot->image.IsEmpty())
            slot->loaded = true;
    }
    // Posted under the lock: the browser cannot be going meanwhile, and a
    // call posted to it is dropped when it goes.
    if (CMultipleSelectorBrowser* owner = shared.owner; owner && !stop.load())
        QMetaObject::invokeMethod(owner, [owner] { owner->update(); }, Qt::QueuedConnection);
    return true;
}

CMultipleSelectorBrowser::Slot* CMultipleSelectorBrowser::requestThumbnail(const QString& path)
{
    // Caller holds the lock.
    for (auto& s : m_slots)
        if (s->path == path) {
            s->wanted = true;
            return s.get();
        }
    Slot& s = *m_slots[size_t(m_nNextSlot)];
    s.path = path;
    s.loaded = false;
    s.wanted = true;
    ++s.generation;
    m_nNextSlot = (m_nNextSlot + 1) % kSlotCount;
    return nullptr;
}

int CMultipleSelectorBrowser::loadedThumbnails() const
{
    std::lock_guard<std::mutex> lock(m_slotMutex);
    return int(std::count_if(m_slots.begin(), m_slots.end(), [](const auto& s) { return s->loaded && !s->path.isEmpty(); }));
}

int CMultipleSelectorBrowser::slotState(const QString& path) const
{
    std::lock_guard<std::mutex> lock(m_slotMutex);
    for (const auto& s : m_slots)
        if (s->path == path)
            return s->loaded ? 1 : 0;
    return -1;
}

// --- painting ---------------------------------------------------------------------

QString CMultipleSelectorBrowser::displayName(const BrowserEntry& e)
{
    QString name = lastComponent(e.path);
    if (name == "..")
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return name;
}

void CMultipleSelectorBrowser::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    const QRect K = rect();
    CMemDC2 dc(&target, K);
    QPainter* p = dc.painter();
    p->fillRect(K, Qt::white);
    const int a = cellWidth(), d = rowHeight();
    m_nRowHeight = d;
    if (a < 2 || d < 2)
        return;
    const int count = int(m_entries.size());
    const int rows = (count - 1) / m_nColumns + 1;
    m_nScrollMin = K.height() - rows * d;
    if ((m_nScroll > 0 || m_nScroll < m_nScrollMin) && !m_bMouseDown)
        m_spring->start();
    {
        std::lock_guard<std::mutex> lock(m_slotMutex);
        for (auto& s : m_slots)
            s->wanted = false;
    }
    QFont f = menuFont();
    f.setPixelSize(10);
    p->setFont(f);
    p->setPen(Qt::black);
    for (int row = 0; row < rows; ++row) {
        const int top = m_nScroll + row * d;
        if (top + d + 1 <= 0 || top >= K.height())
            continue;
        for (int col = 0; col < m_nColumns; ++col) {
            const int i = row * m_nColumns + col;
            const QRect r = cellRect(i);
            if (i < count && i == m_nHover && !m_bBarHover) {
                p->fillRect(r, toQColor(0xFFF3E7));
                p->setPen(toQColor(0xCCCBCB));
                p->drawRect(r.adjusted(0, 0, -1, -1));
                p->setPen(Qt::black);
            }
            drawCell(p, r, i);
        }
    }
    if (m_bMultiSelect) {
        for (int i = 0; i < count; ++i)
            if (m_entries[size_t(i)].selected && !m_entries[size_t(i)].isFolder) {
                const QRect r = cellRect(i).adjusted(-2, -2, 2, 2);
                if (r.bottom() < 0 || r.top() > K.height())
                    continue;
                QColor shadow(0, 0, 0, 60);
                p->fillRect(QRect(r.right() + 1, r.top() + 15, 15, r.height() - 15), shadow);
                p->fillRect(QRect(r.left() + 15, r.bottom() + 1, r.width(), 15), shadow);
                p->fillRect(r, toQColor(0xFAE1C8));
                drawThumbnail(p, r, m_entries[size_t(i)].path);
            }
    }
    drawScrollBar(p, K);
    if (!m_strSearch.isEmpty())
        drawSearchBanner(p, K);
    p->setPen(toQColor(0x404040));
    p->drawLine(0, 0, K.width() - 1, 0);
    p->drawLine(0, K.height() - 1, K.width() - 1, K.height() - 1);
}

bool CMultipleSelectorBrowser::drawCell(QPainter* p, const QRect& R, int i)
{
    if (i >= int(m_entries.size()) || m_nThumbWidth <= 10)
        return false;
    const BrowserEntry& e = m_entries[size_t(i)];
    if (e.isFolder)
        p->fillRect(R, Qt::white);
    QColor text = Qt::black;
    if (e.selected) {
        p->fillRect(R, toQColor(0xFAE1C8));
        p->setPen(toQColor(0x8A8581));
        p->drawRect(R.adjusted(0, 0, -1, -1));
        text = toQColor(0xDCDCDC);
    } else if (i == m_nFocus) {
        if (!e.isFolder) {
            p->fillRect(R, toQColor(0xF3C698));
            p->setPen(toQColor(0xE19A54));
            p->drawRect(R.adjusted(0, 0, -1, -1));
        }
        p->setPen(toQColor(0xF7EEE6));
        p->drawRect(R.adjusted(1, 1, -2, -2));
    }
    const int bandBottom = R.bottom() + 1 - (e.selected ? 2 : 0);
    const QRect band(R.left() + 4, bandBottom - 13, R.width() - 8, 13);
    p->setPen(text);
    p->drawText(band, Qt::AlignCenter | Qt::TextSingleLine,
                p->fontMetrics().elidedText(displayName(e), Qt::ElideRight, band.width()));
    if (e.isFolder) {
        const CISImageEx& img = lastComponent(e.path) == ".." ? m_imgUp : m_imgFolder;
        if (!img.IsEmpty()) {
            const int x = R.left() + (R.width() - int(img.Width())) / 2;
            const int y = R.top() + ((bandBottom - 10 - R.top()) - int(img.Height())) / 2 + 1;
            img.Draw(*p, QPoint(x, y));
        }
        return true;
    }
    if (!(m_bMultiSelect && e.selected))
        drawThumbnail(p, R, e.path);
    return false;
}

void CMultipleSelectorBrowser::drawThumbnail(QPainter* p, const QRect& R, const QString& path)
{
    const QRect waiting = R.adjusted(5, 5, -5, -15);
    std::lock_guard<std::mutex> lock(m_slotMutex);
    Slot* slot = requestThumbnail(path);
    if (!slot) {
        p->fillRect(waiting, Qt::black);
        return;
    }
    if (slot->loaded && !slot->image.IsEmpty()) {
        const QRect area = R.adjusted(4, 4, -4, -14);
        const int w = int(slot->image.Width()), h = int(slot->image.Height());
        if (w <= area.width() && h <= area.height()) {
            slot->image.Draw(*p, QPoint(area.left() + (area.width() - w) / 2, area.top() + (area.height() - h) / 2 + 1));
        } else {
            const double s = std::min(double(area.width()) / w, double(area.height()) / h);
            const int dw = int(w * s), dh = int(h * s);
            slot->image.StretchDraw(*p, QRect(area.left() + (area.width() - dw) / 2, area.top() + (area.height() - dh) / 2 + 1, dw, dh));
        }
        return;
    }
    p->fillRect(waiting, toQColor(0xF3E6DA));
    if (m_imgLoading.IsEmpty())
        return;
    if (m_nAnimFrame >= 0) {
        const qint64 now = m_animClock.elapsed();
        if (now - m_animTick > 50) {
            m_nAnimFrame = (m_nAnimFrame + 1) % 12;
            m_animTick = now;
        }
        const QPoint at(waiting.center().x() - 12, waiting.center().y() - 12);
        m_imgLoading.DrawStripFrame(*p, at, m_nAnimFrame, 12);
    } else {
        m_imgLoading.Draw(*p, waiting.topLeft());
    }
}

void CMultipleSelectorBrowser::drawScrollBar(QPainter* p, const QRect& K)
{
    m_rcBar = {K.width() - 10, 0, K.width(), K.height()};
    if (m_nScrollMin >= 0) {
        p->fillRect(m_rcBar.toQRect(), toQColor(0x827570));
        m_rcThumb = {};
        return;
    }
    p->fillRect(m_rcBar.toQRect(), toQColor(0xFAEDE6));
    const int t = thumbHeightOnBar(K.height());
    const int top = int(double(K.height() - t) * m_nScroll / m_nScrollMin);
    WRect th{m_rcBar.left, std::max(0, top + 1), m_rcBar.right, std::min(K.height(), top + t)};
    th.left += 2; th.right -= 2; th.top += 1; th.bottom -= 1;
    if (th.width() > 8) { th.left += 1; th.right -= 1; }
    const COLORREF c = m_bBarDrag ? 0xD8812A : (m_bBarHover ? 0xFF9831 : 0xB4A7A2);
    int w = th.width();
    PainterStateGuard g(p);
    p->setPen(Qt::NoPen);
    p->setBrush(toQColor(c));
    if (w > 3) {
        if (w & 1) { th.right += 1; ++w; }
        p->setRenderHint(QPainter::Antialiasing, true);
        p->drawRect(QRect(th.left, th.top + w / 2, w, std::max(0, th.height() - w)));
        p->drawEllipse(QRect(th.left, th.top, w, w));
        p->drawEllipse(QRect(th.left, th.bottom - w, w, w));
    } else {
        p->drawRect(th.toQRect());
    }
    m_rcThumb = {th.left - 2, th.top - 1, th.right + 2, th.bottom + 1};
}

void CMultipleSelectorBrowser::drawSearchBanner(QPainter* p, const QRect& K)
{
    PainterStateGuard g(p);
    p->setRenderHint(QPainter::Antialiasing, true);
    const QRect bar(K.left(), K.top() + 1, K.width() - 10, 17);
    p->fillRect(bar, toQColor(0x645550));
    const QRect field(bar.left(), bar.top(), 200, 16);
    p->setPen(Qt::NoPen);
    p->setBrush(toQColor(0xE6D9D4));
    p->drawRoundedRect(field, 8, 8);
    const QRect esc(field.right() - 30, field.top() + 1, 30, field.height() - 2);
    p->setBrush(toQColor(0x645752));
    p->drawRoundedRect(esc.adjusted(2, 1, -2, -1), 6, 6);
    m_rcEsc = WRect::from(esc);
    QFont f = menuFont();
    f.setPixelSize(12);
    p->setFont(f);
    p->setPen(Qt::white);
    p->drawText(esc, Qt::AlignCenter, QStringLiteral("Esc"));
    p->setPen(toQColor(0x505050));
    const QRect label(field.left() + 5, field.top(), 200, field.height());
    p->drawText(label, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Search:  "));
    m_strSearch = m_strSearch.toLower();
    const QRect st(label.left() + 48, field.top(), p->fontMetrics().horizontalAdvance(m_strSearch), field.height());
    if (m_bSearchSelected) {
        p->fillRect(st.adjusted(-2, 1, 2, 0), toQColor(0x645752));
        p->setPen(Qt::white);
    } else {
        p->setPen(Qt::black);
    }
    p->drawText(st, Qt::AlignLeft | Qt::AlignVCenter, m_strSearch);
}

// --- sizes and scrolling -------------------------------------------------------

void CMultipleSelectorBrowser::resizeEvent(QResizeEvent*)
{
    const int u = width() - 10;
    m_nColumns = std::clamp(u / std::max(1, m_nCellSize), 1, 8);
    std::lock_guard<std::mutex> lock(m_slotMutex);
    m_nThumbWidth = u / m_nColumns - 10;
    m_nThumbHeight = int(double(u) / m_nColumns * m_fRowRatio) - 20;
}

void CMultipleSelectorBrowser::clampScroll()
{
    if (m_nScroll < m_nScrollMin)
        m_nScroll = m_nScrollMin;
    if (m_nScroll > 0)
        m_nScroll = 0;
}

bool CMultipleSelectorBrowser::HandleMouseWheel(int delta)
{
    if (delta == 0)
        return true;
    m_nScroll += delta > 0 ? m_nRowHeight : -m_nRowHeight;
    clampScroll();
    update();
    return true;
}

void CMultipleSelectorBrowser::wheelEvent(QWheelEvent* e)
{
    HandleMouseWheel(e->angleDelta().y());
    e->accept();
}

void CMultipleSelectorBrowser::ensureSpringBack()
{
    if (!m_bMouseDown)
        m_spring->start();
}

void CMultipleSelectorBrowser::springBackStep()
{
    m_spring->stop();
    if (m_nScroll < m_nScrollMin) {
        const int target = m_nScrollMin > 0 ? 0 : m_nScrollMin;
        const int dist = target - m_nScroll;
        m_nScroll = dist <= 4 ? target : m_nScroll + dist / 5;
    } else if (m_nScroll > 0) {
        m_nScroll = int(m_nScroll / 1.4);
        if (m_nScroll <= 4)
            m_nScroll = 0;
    }
    update();
}

// --- mouse -------------------------------------------------------------------------

void CMultipleSelectorBrowser::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint pt = e->position().toPoint();
    m_bBarDrag = false;
    m_nGrab = 0;
    setFocus();
    if (!m_strSearch.isEmpty() && m_rcEsc.contains(pt)) {
        m_strSearch.clear();
        Refresh();
        m_nScroll = 0;
        update();
        return;
    }
    m_bDragScrolled = false;
    if (m_nScrollMin < 0 && m_rcBar.contains(pt)) {
        m_bBarHover = m_bBarDrag = true;
        m_nPressed = -1;
        const int t = thumbHeightOnBar(height());
        if (m_rcThumb.contains(pt)) {
            m_nGrab = (m_rcThumb.top + m_rcThumb.bottom) / 2 - pt.y();
        } else if (m_rcBar.height() > t) {
            m_nScroll = int(double(pt.y() - t / 2) / (m_rcBar.height() - t) * m_nScrollMin);
            clampScroll();
        }
        update();
        m_bMouseDown = true;
        m_ptDown = m_ptLast = pt;
        cursorForPress();
        return;
    }
    m_nPressed = hitTest(pt);
    m_strClickedPath = m_nPressed >= 0 ? m_entries[size_t(m_nPressed)].path : QString();
    m_nHover = m_nFocus = m_nPressed;
    m_bSearchSelected = true;
    m_bMouseDown = true;
    m_ptDown = m_ptLast = pt;
    cursorForPress();
    update();
}

void CMultipleSelectorBrowser::cursorForPress()
{
    if (m_bMouseDown && m_nPressed == -1 && !m_bDragScrolled)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void CMultipleSelectorBrowser::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pt = e->position().toPoint();
    m_pointerInside = true;
    if (m_bMouseDown) {
        if (m_bBarDrag) {
            const int t = thumbHeightOnBar(height());
            if (m_rcBar.height() > t) {
                m_nScroll = int(double(pt.y() + m_nGrab - t / 2) / (m_rcBar.height() - t) * m_nScrollMin);
                clampScroll();
            }
            m_nPressed = -1;
        } else if (m_bDragScrolled || std::abs(pt.y() - m_ptDown.y()) >= 5) {
            m_bDragScrolled = true;
            m_nScroll += pt.y() - m_ptLast.y();
            m_nPressed = -1;
        }
        m_ptLast.setY(pt.y());
        cursorForPress();
        update();
        return;
    }
    m_bDragScrolled = false;
    if (m_nScrollMin < 0 && m_rcBar.contains(pt)) {
        m_nHover = -1;
        if (!m_bBarHover) {
            m_bBarHover = true;
            update();
        }
        return;
    }
    if (m_bBarHover) {
        m_bBarHover = false;
        update();
    }
    const int h = hitTest(pt);
    if (h != m_nHover) {
        m_nHover = h;
        update();
    }
}

void CMultipleSelectorBrowser::enterEvent(QEnterEvent* e)
{
    m_pointerInside = true;
    QWidget::enterEvent(e);
}

void CMultipleSelectorBrowser::leaveEvent(QEvent*)
{
    m_pointerInside = false;
    m_bBarHover = false;
    update();
}

void CMultipleSelectorBrowser::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_bBarHover = false;
    const bool dragged = m_bDragScrolled;
    m_bDragScrolled = false;
    if (m_bMouseDown) {
        m_bMouseDown = false;
        if (m_nPressed == -1) {
            if (dragged)
                emit pressEnded();
        } else {
            if (m_bMultiSelect && m_nPressed < int(m_entries.size()) && !m_entries[size_t(m_nPressed)].isFolder)
                m_entries[size_t(m_nPressed)].selected = !m_entries[size_t(m_nPressed)].selected;
            emit pressEnded();
        }
    }
    cursorForPress();
    update();
}

void CMultipleSelectorBrowser::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const int pressed = m_nPressed;
    if (pressed >= 0 && pressed < int(m_entries.size())) {
        const BrowserEntry entry = m_entries[size_t(pressed)];
        if (entry.isFolder) {
            m_strSearch.clear();
            NavigateTo(entry.path);
            emit folderEntered();
        } else {
            emit fileActivated();
        }
    }
    m_bMouseDown = false;
    cursorForPress();
}

// --- keys --------------------------------------------------------------------------

bool CMultipleSelectorBrowser::typeKey(int key, Qt::KeyboardModifiers mods)
{
    if (key == Qt::Key_Shift)
        return false;
    const int h = std::max(2, int(cellWidth() * m_fRowRatio));
    const int kh = height();
    auto scrolled = [&] {
        clampScroll();
        update();
        return false;
    };
    switch (key) {
    case Qt::Key_PageUp: m_nScroll = (std::max(kh / h, 1) + m_nScroll / h) * h; return scrolled();
    case Qt::Key_PageDown: m_nScroll = (m_nScroll / h - std::max(kh / h, 1)) * h; return scrolled();
    case Qt::Key_Up:
    case Qt::Key_Left: m_nScroll += h; return scrolled();
    case Qt::Key_Down:
    case Qt::Key_Right: m_nScroll -= h; return scrolled();
    case Qt::Key_Home: m_nScroll = h; ensureSpringBack(); update(); return false;
    case Qt::Key_End: m_nScroll = m_nScrollMin - h; ensureSpringBack(); update(); return false;
    case Qt::Key_Delete: emit deleteRequested(); return false;
    default: break;
    }
    if (mods & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    if (m_bSearchSelected)
        m_strSearch.clear();
    m_bSearchSelected = false;
    if (key == Qt::Key_Backspace)
        m_strSearch.chop(1);
    else if (key == Qt::Key_Escape)
        m_strSearch.clear();
    else if (((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) && m_strSearch.size() < 11)
        m_strSearch += QChar(key);
    Refresh();
    m_nScroll = 0;
    update();
    return true;
}

void CMultipleSelectorBrowser::keyPressEvent(QKeyEvent* e)
{
    if (!m_bKeyboard || !isEnabled() || !(m_pointerInside || underMouse())) {
        QWidget::keyPressEvent(e);
        return;
    }
    typeKey(e->key(), e->modifiers());
    e->accept();
}

} // namespace tw
