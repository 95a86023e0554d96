/*
 * Paints the project tree and turns Qt's paint, mouse and wheel events into calls on the
 * ProjectTreeRows base, which holds the rows, the selection and the drag state and hands back
 * notifications. The base's m_ScrollOffset and the bar's m_nOffset describe one position, so code
 * that moves one copies it to the other, and syncBar() settles both before a paint, a left press
 * or a wheel turn. Notifications from left clicks are queued through post(); those of a right
 * press are emitted at once, before its menu. A rename lays an in-place editor over the title and
 * ends in FinishRename().
 */
#include "navigation/MultiTreeCtrl.h"

#include <QMenu>
#include <QPointer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include "controls/DrawHelpers.h"
#include "controls/InplaceEdit.h"
#include "navigation/NavigationPictures.h"
#include "navigation/TagPalette.h"
#include "platform/UnreadFiles.h"

namespace {

constexpr int kIcon = 16;
constexpr tw::COLORREF kBackground = 0xFFFFFF;
constexpr tw::COLORREF kText = 0x000000;
constexpr tw::COLORREF kSelectedText = 0xFFFFFF;

// Colours go through this conversion because QColor's own integer constructor would read the
// number as a QRgb, not as a COLORREF.
QColor c(tw::COLORREF v)
{
    return tw::toQColor(v);
}

// Computes a * b / d rounded to nearest for values that are not negative; the 64-bit product
// cannot overflow, and d must not be zero. With a = 100, b = 175, d = 255: (17500 + 127) / 255
// gives 69, where plain division gives 68.
int mulDiv(int a, int b, int d)
{
    return int((int64_t(a) * b + d / 2) / d);
}

} // namespace

// The pixmaps are made on the first call and kept, so the returned reference stays valid. QPixmap
// needs a running QGuiApplication, so the first call must not come before it. An index out of
// range gives a null pixmap, which paints nothing.
const QPixmap& CMultiTreeCtrl::Picture(int index)
{
    static std::vector<QPixmap> pictures = [] {
        std::vector<QPixmap> v;
        for (int i = 0; i < navpictures::kTreeIconCount; ++i)
            v.push_back(QPixmap::fromImage(navpictures::TreeIcon(i)));
        return v;
    }();
    static const QPixmap none;
    return index >= 0 && index < int(pictures.size()) ? pictures[size_t(index)] : none;
}

CMultiTreeCtrl::CMultiTreeCtrl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProjectTree"));
    setMouseTracking(true);
    // This tells Qt not to clear the widget first, which holds as long as paintEvent() fills the
    // whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    m_font = tw::menuFont();
    // QFontInfo gives the real pixel height even when the font was set in points, where
    // QFont::pixelSize() would return -1. The base gets that height first, then both fonts are
    // sized from m_FontSize, so the text follows the row geometry.
    SetMenuFontHeight(QFontInfo(m_font).pixelSize());
    m_font.setPixelSize(m_FontSize);
    m_italic = m_font;
    m_italic.setItalic(true);
    m_italic.setPixelSize(std::max(1, int(m_FontSize * 0.9)));
}

CMultiTreeCtrl::~CMultiTreeCtrl()
{
    // Child widgets are deleted by the QWidget base, after this class's members and the rows are
    // gone. A finished signal sent that late would run the rename lambda on destroyed members.
    if (m_edit)
        m_edit->disconnect(this);
}

int CMultiTreeCtrl::barWidth() const
{
    return m_ScrollBar.m_nRange < 0 ? m_ScrollBar.m_nThickness : 0;
}

// Hands the offset to the bar, lets SetRange() adjust it to the new heights and takes the result
// back, so a shrunken tree or a resized pane leaves both with the same offset. One spare row is
// added below the last: 10 rows of 20 pixels count as 220.
void CMultiTreeCtrl::syncBar()
{
    SetClientHeight(height());
    m_ScrollBar.m_nOffset = m_ScrollOffset;
    m_ScrollBar.SetRange(height(), (RowCount() + 1) * m_RowHeight);
    m_ScrollOffset = m_ScrollBar.m_nOffset;
    m_ScrollBar.Layout(0, width());
}

// Queued delivery lets the mouse handler finish before a slot changes the project or the rows.
// Each call holds its own copy of the note, order is kept, and notes still waiting are dropped if
// the tree is destroyed.
void CMultiTreeCtrl::post(const std::vector<TreeNotification>& notes)
{
    for (const TreeNotification& n : notes)
        QMetaObject::invokeMethod(this, [this, n] { emit notify(n.code, n.value); }, Qt::QueuedConnection);
}

// Must match the places where paintRow() puts triangle and icon. With Half() 6 and m_FontSize 13,
// a folder title starts at 18 + 16 + 6 = 40 and an item title at 26 + 6 + 16 + 6 = 54.
int CMultiTreeCtrl::titleX(int row) const
{
    const ProjectItem* rec = RowRecord(row);
    if (!rec)
        return 0;
    const int h = Half();
    if (rec->isFolder)
        return 3 * h + kIcon + h;
    return 2 * m_FontSize + h + kIcon + h;
}

// The editor's area: two pixels left of the text and up to the scroll bar, but at least six font
// sizes wide, so a narrow pane still leaves room to type, even past its edge.
QRect CMultiTreeCtrl::TitleRect(int row) const
{
    const QRect r = RowRect(row, width());
    const int x = titleX(row);
    return QRect(x - 2, r.top(), std::max(6 * m_FontSize, width() - x - barWidth()), m_RowHeight);
}

void CMultiTreeCtrl::paintEvent(QPaintEvent*)
{
    // Rows are rebuilt before anything reads them, and the bar is synced next because its range
    // depends on the row count.
    RebuildIfNeeded();
    syncBar();
    QPainter target(this);
    tw::CMemDC2 mem(&target, rect());
    QPainter& p = *mem;
    p.fillRect(rect(), c(kBackground));
    m_ExpanderStrip = QRect(0, 0, 3 * Half(), height());
    for (int row = 0; row < RowCount(); ++row) {
        const QRect r = RowRect(row, width());
        if (r.bottom() < 0 || r.top() > height())
            continue;
        paintRow(p, row);
    }
    // The drop marker goes over the rows and the bar over both, so the order of these calls is the
    // stacking order.
    if (m_Dragging)
        paintDrag(p);
    m_ScrollBar.Draw(&p, 0, width());
}

// Expects a row from 0 to RowCount() - 1. Later fills cover earlier ones: ground, selection, then
// triangle or tag, icon, title and badge.
void CMultiTreeCtrl::paintRow(QPainter& p, int row)
{
    ProjectItem* rec = m_Rows[size_t(row)];
    const QRect r = RowRect(row, width());
    const int h = Half();
    const int f = m_FontSize;
    const bool inBin = RowInBin(row);
    const bool addNew = RowIsAddNew(row);
    QColor text = c(kText);
    p.fillRect(r, c(inBin ? 0xE6E6E6 : kBackground));
    const int mid = r.top() + m_RowHeight / 2;
    auto drawIcon = [&](int index, int x) {
        const QPixmap& pm = Picture(index);
        p.drawPixmap(x, r.top() + (m_RowHeight - kIcon) / 2, pm);
    };
    QRect titleRect(titleX(row), r.top(), r.width() - titleX(row), m_RowHeight);
    if (rec->isFolder) {
        // The folder flag is compared along with the id, so an item with the same number does not
        // light up a folder.
        if (rec->id == m_SelectedId && m_SelectedIsFolder)
            p.fillRect(r, c(rec->kind == 9 ? 0xD6BFA8 : 0xFBE7D3));
        // With h = 6 the triangle fills a 6 by 6 box starting at x = 6: open, it points down at
        // (9, top + 6); closed, it points right at (12, top + 3).
        QPainterPath tri;
        const int top = mid - h / 2;
        if (rec->open) {
            tri.moveTo(h, top);
            tri.lineTo(h + h, top);
            tri.lineTo(h + h / 2.0, top + h);
        } else {
            tri.moveTo(h, top);
            tri.lineTo(h + h, top + h / 2.0);
            tri.lineTo(h, top + h);
        }
        tri.closeSubpath();
        p.setPen(c(0x808080));
        p.setBrush(c(0x808080));
        p.drawPath(tri);
        // Picture 0 is the closed folder and becomes picture 1 while open; other folder pictures
        // stay the same in both states.
        drawIcon(rec->icon == 0 && rec->open ? 1 : rec->icon, 3 * h);
        p.setFont(m_font);
        p.setPen(text);
        p.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, rec->title);
        if (m_ShowWordCounts)
            paintBadge(p, r, FolderBadge(rec->wordCount));
    } else {
        const bool selected = rec->id == m_SelectedId && !m_SelectedIsFolder;
        if (selected) {
            p.fillRect(QRect(2 * f, r.top(), r.right() - 2 * f + 1, r.height()), c(inBin ? 0xD3BFAC : 0xE1A161));
            if (!inBin)
                text = c(kSelectedText);
        }
        const int iconX = 2 * f + h;
        if (rec->colorTag != 0) {
            const tw::COLORREF tag = TagPaletteColor(rec->colorTag);
            // The tag square sits left of the icon. For a row height of 20, q is 5 and the square
            // is 10 by 10, from iconX - 16 to iconX - 6. Its one-pixel edge is the tag colour with
            // each channel at 175/255.
            const int q = m_RowHeight / 4;
            QRect sw(iconX - m_RowHeight, r.top(), m_RowHeight, m_RowHeight);
            sw.adjust(q - 1, q, -q - 1, -q);
            const tw::COLORREF dark = tw::RGB(mulDiv(tw::GetRValue(tag), 175, 255), mulDiv(tw::GetGValue(tag), 175, 255),
                                              mulDiv(tw::GetBValue(tag), 175, 255));
            p.fillRect(sw, c(dark));
            p.fillRect(sw.adjusted(1, 1, -1, -1), c(tag));
        }
        drawIcon(rec->icon, iconX);
        if (addNew) {
            p.setFont(m_italic);
            // A selected row gives up the grey, which would be hard to read on the selection
            // colour.
            p.setPen(selected ? text : c(0x808080));
        } else {
            p.setFont(m_font);
            p.setPen(text);
        }
        p.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, rec->title);
        if (!addNew)
            paintBadge(p, r, ItemBadge(*rec));
    }
    // Keeps the rename rectangle current while the tree scrolls or changes; id 0 means no rename.
    // BeginRename() relies on this during its repaint().
    if (rec->id == m_RenameId && m_RenameId != 0)
        m_RenameRect = TitleRect(row);
}

void CMultiTreeCtrl::paintBadge(QPainter& p, const QRect& row, const TreeBadge& badge)
{
    if (badge.empty())
        return;
    // The badge hugs the right edge, left of the scroll bar, and is as wide as its text plus half
    // a font size on either side.
    const int inset = std::max(1, m_RowHeight / 10);
    QRect b = row.adjusted(inset, inset, -inset, -inset);
    b.setRight(b.right() - barWidth());
    p.setFont(m_font);
    const int w = QFontMetrics(m_font).horizontalAdvance(badge.text) + m_FontSize;
    b.setLeft(b.right() - w);
    tw::PainterStateGuard guard(&p);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c(badge.border), 1));
    p.setBrush(c(badge.fill));
    const double radius = m_FontSize / 4.0;
    // Half a pixel inwards puts the one-pixel border on pixel centres, so it stays sharp under
    // antialiasing.
    p.drawRoundedRect(QRectF(b).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.setPen(c(badge.textColor));
    p.drawText(b, Qt::AlignCenter | Qt::TextSingleLine, badge.text);
}

void CMultiTreeCtrl::paintDrag(QPainter& p)
{
    // m_DropRow counts gaps, not rows: gap n is the top edge of row n, so the row count itself
    // means below the last row.
    const int y = m_DropRow * m_RowHeight + m_ScrollOffset;
    const int x0 = int(1.2 * m_FontSize);
    const int x1 = width() - barWidth() - 1;
    p.setPen(c(0xC8C8FF));
    p.drawLine(x0, y - 1, x1, y - 1);
    p.drawLine(x0, y + 1, x1, y + 1);
    p.setPen(c(0x0000FF));
    p.drawLine(x0, y, x1, y);
    QPainterPath tri;
    tri.moveTo(0, y - m_FontSize / 2.0);
    tri.lineTo(m_FontSize, y);
    tri.lineTo(0, y + m_FontSize / 2.0);
    tri.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c(0x0000FF));
    p.drawPath(tri);
    // Gaps on either side of the dragged row leave it in place: for row 3 those are 3 and 4. The
    // line still shows, but no band with the title.
    if (m_DropRow == m_DraggedRow || m_DropRow == m_DraggedRow + 1)
        return;
    const ProjectItem* dragged = RowRecord(m_DraggedRow);
    if (!dragged)
        return;
    const QRect band(m_DragPoint.x() - m_RowHeight, y - m_RowHeight / 2, width(), m_RowHeight);
    p.fillRect(band, c(0xFBE7D3));
    p.drawPixmap(band.left() + Half(), band.top() + (m_RowHeight - kIcon) / 2, Picture(dragged->icon));
    p.setFont(m_font);
    p.setPen(c(kText));
    p.drawText(band.adjusted(2 * Half() + kIcon, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               dragged->title);
}

void CMultiTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        setFocus();
        // The bar's geometry must be current before it is asked whether the press is its own.
        // LButtonDown() is told the answer, so a press on the bar can be kept apart from one on a
        // row.
        syncBar();
        const bool took = m_ScrollBar.OnLButtonDown(pt, 0);
        if (took)
            m_ScrollOffset = m_ScrollBar.m_nOffset;
        LButtonDown(pt, took);
        update();
    } else if (event->button() == Qt::RightButton) {
        // Row, menu number and entries are all worked out before the first emit. The slots may
        // change the project, after which rec must not be read again.
        const int row = HitTestRow(pt);
        const std::vector<TreeNotification> notes = RButtonDown(pt);
        const int menu = ContextMenuFor(row);
        const ProjectItem* rec = RowRecord(row);
        const auto entries = menu == 0 ? std::vector<TreeMenuEntry>() : MenuEntries(menu, rec ? rec->kind : 0);
        // The press's own work (a right click opens the document) is done
        // before the menu comes up, not in the menu's event loop: a report or
        // a question it brings (a file that cannot be read, a save that
        // fails) would take the menu down with it.
        QPointer<CMultiTreeCtrl> alive(this);
        for (const TreeNotification& n : notes) {
            emit notify(n.code, n.value);
            if (!alive)
                return;
        }
        // A file the open could not read whole is said now, not at the next
        // turn of the event loop, which would be the menu's.
        tw::sayUnreadFiles();
        // Showing a report can let other code run, so the tree's existence is checked again before
        // a member is touched.
        if (!alive)
            return;
        update();
        if (menu == 0)
            return;
        const QPoint global = mapToGlobal(pt);
        int chosen = 0;
        if (m_RunMenu) {
            chosen = m_RunMenu(entries, global);
        } else {
            QMenu popup(this);
            for (const TreeMenuEntry& e : entries) {
                QAction* a = popup.addAction(QString::fromLatin1(e.text));
                a->setData(e.command);
                const QImage picture = navpictures::MenuPicture(e.picture);
                if (!picture.isNull())
                    a->setIcon(QIcon(QPixmap::fromImage(picture)));
            }
            // exec() returns null when the menu is dismissed; chosen then stays 0 and no command
            // is sent.
            if (QAction* a = popup.exec(global))
                chosen = a->data().toInt();
        }
        if (chosen != 0)
            emit command(chosen);
    }
}

void CMultiTreeCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    // A bar drag keeps the mouse even when the pointer leaves the bar. Mere hovering counts only
    // with no press held on the tree, so dragging an item across the bar stays an item drag.
    if (m_ScrollBar.m_bDragging || (!m_ButtonDown && m_ScrollBar.m_rcBar.contains(pt))) {
        if (m_ScrollBar.OnMouseMove(pt, 0)) {
            m_ScrollOffset = m_ScrollBar.m_nOffset;
            update();
        }
        return;
    }
    if (m_ScrollBar.m_bHover) {
        m_ScrollBar.m_bHover = false;
        update();
    }
    // repaint() draws at once, unlike update(), so the drop line keeps up with the pointer.
    if (MouseMove(pt))
        repaint();
}

void CMultiTreeCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    post(LButtonUp());
    m_ScrollBar.m_bDragging = false;
    update();
}

// Qt sends the second press of a double click here instead of to mousePressEvent(); the release
// after it still runs LButtonUp().
void CMultiTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    post(LButtonDblClk(event->position().toPoint()));
    update();
}

void CMultiTreeCtrl::wheelEvent(QWheelEvent* event)
{
    syncBar();
    // One notch of a common wheel is 120. The base moves its own offset, which is then copied to
    // the bar; the bar stays lit until the pointer moves elsewhere or leaves.
    Wheel(event->angleDelta().y());
    m_ScrollBar.m_nOffset = m_ScrollOffset;
    m_ScrollBar.m_bHover = true;
    update();
}

void CMultiTreeCtrl::leaveEvent(QEvent*)
{
    m_ScrollBar.m_bHover = false;
    update();
}

void CMultiTreeCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();   // the right button press shows the menu
}

// Does nothing without a model or for an unknown id. The loop finds the rectangle even for a row
// scrolled out of view, which paintRow() would not reach; the repaint then corrects it if painting
// shifted the offset.
void CMultiTreeCtrl::BeginRename(int id)
{
    if (!m_Items || !m_Items->FindById(id))
        return;
    RebuildIfNeeded();
    m_RenameId = id;
    m_RenameRect = QRect();
    for (int row = 0; row < RowCount(); ++row)
        if (m_Rows[size_t(row)]->id == id)
            m_RenameRect = TitleRect(row);
    repaint();
    // No row shows the record, for instance inside a closed folder: the editor opens at the top of
    // the pane, at least 60 pixels wide.
    if (m_RenameRect.isEmpty())
        m_RenameRect = QRect(0, 0, std::max(60, width()), m_RowHeight);
    // An earlier editor is cut off first. Its finished signal would clear m_edit for the new
    // editor and pass the old text to FinishRename() while m_RenameId already names the new
    // record.
    if (m_edit)
        m_edit->disconnect(this);
    m_edit = new tw::CInplaceEdit(this);
    m_edit->m_crBack = 0xFFFFFF;
    m_edit->m_bNumeric = false;
    m_edit->m_bSelectAll = true;
    m_edit->m_nLimitText = 0;
    connect(m_edit, &tw::CInplaceEdit::finished, this, [this](int, const QString& text) {
        m_edit = nullptr;
        post(FinishRename(text));
        update();
    });
    // Editing starts last, when options and connection are in place, so an early finish is not
    // missed.
    m_edit->BeginEdit(m_RenameRect, this, GetItemTitle(id), m_font);
}
