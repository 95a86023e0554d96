/*
 * Draws and scrolls a list of entries grouped by category. The owner fills m_items, RebuildRows()
 * flattens them into m_rows with a header row before each group, and UpdateScrollRange() then fits
 * the scroll bar to the new count. The first shown row, the selection and the hover are indexes
 * into m_rows, headers included. Scrolling by bar or wheel ends in setFirst(), which moves list
 * and bar together. A left press selects an entry and the release sends itemChosen.
 */
#include "controls/SelectorWindow.h"

#include <algorithm>

#include <QApplication>
#include <QFontInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QWheelEvent>

#include "controls/DrawHelpers.h"
#include "platform/CodePage.h"

namespace tw {

CSelectorWindow::CSelectorWindow(QWidget* parent) : QWidget(parent), m_bar(new QScrollBar(Qt::Vertical, this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // The row height follows the menu font: 12 pixels give int(21.6) = 21 and so an indent of 63.
    // The lower bound of 1 keeps rows from collapsing to nothing.
    m_nRowHeight = std::max(1, int(1.8 * std::abs(QFontInfo(menuFont()).pixelSize())));
    m_nIndent = 3 * m_nRowHeight;
    m_font = messageFont();
    m_fontBold = m_font;
    m_fontBold.setBold(true);
    m_fontItalic = m_font;
    m_fontItalic.setItalic(true);
    // The code sets m_syncing while it moves the bar itself, so only the user's own moves of the
    // bar reach vScroll().
    connect(m_bar, &QScrollBar::valueChanged, this, [this](int v) {
        if (!m_syncing)
            vScroll(ThumbTrack, v);
    });
    UpdateScrollRange();
}

QString CSelectorWindow::headerText(const std::string& category)
{
    return category.empty() ? QStringLiteral("Unsorted") : cp::fromCp1252(category);
}

void CSelectorWindow::RebuildRows()
{
    std::vector<std::string> cats;
    for (const auto& it : m_items)
        if (!it.category.empty() && std::find(cats.begin(), cats.end(), it.category) == cats.end())
            cats.push_back(it.category);
    std::sort(cats.begin(), cats.end());
    // The rotation lifts one element to the front and leaves the rest sorted: Animals, Favorites,
    // Plants becomes Favorites, Animals, Plants.
    if (auto fav = std::find(cats.begin(), cats.end(), "Favorites"); fav != cats.end())
        std::rotate(cats.begin(), fav, fav + 1);
    // The empty category is added after the sort, which would have put it first. Its header row
    // appears even when no entry lacks a category.
    cats.emplace_back();
    std::vector<SelectorItem> rows;
    m_strLongest.clear();
    for (const auto& cat : cats) {
        rows.push_back({std::string(), cat, std::string(), -1, true});
        std::vector<const SelectorItem*> entries;
        for (const auto& it : m_items)
            if (it.category == cat)
                entries.push_back(&it);
        // Names compare by byte value, so capitals come before small letters. Entries with equal
        // names keep their order from m_items.
        std::stable_sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->name < b->name; });
        for (const auto* e : entries) {
            SelectorItem r = *e;
            r.isHeader = false;
            rows.push_back(r);
        }
    }
    // Length is counted in characters, not pixels. paintEvent() measures just this one name to
    // place the second column.
    for (const auto& it : m_items) // the first of the longest names
        if (it.name.size() > m_strLongest.size())
            m_strLongest = it.name;
    m_rows = std::move(rows);
}

int CSelectorWindow::visibleRows() const
{
    // Only whole rows count: a height of 100 with rows of 24 gives 4.
    return m_nRowHeight > 0 ? height() / m_nRowHeight : 20;
}

int CSelectorWindow::listWidth() const
{
    return width() - (m_bar->isVisible() ? m_bar->width() : 0);
}

void CSelectorWindow::UpdateScrollRange()
{
    const int count = int(m_rows.size());
    const int visible = visibleRows();
    m_syncing = true;
    m_bar->setPageStep(std::max(1, visible));
    // The bar's value is the index of the first shown row, so 30 rows with 10 visible give a range
    // of 0 to 20, and a list that fits gives 0 to 0.
    m_bar->setRange(0, std::max(0, count - visible));
    m_bar->setValue(m_nFirst);
    m_bar->setEnabled(count > visible);
    m_syncing = false;
    update();
}

void CSelectorWindow::setFirst(int first)
{
    // Only the lower end is limited here; the callers work out the upper one from the row count.
    first = std::max(0, first);
    if (first == m_nFirst)
        return;
    m_nFirst = first;
    m_syncing = true;
    m_bar->setValue(first);
    m_syncing = false;
    update();
}

bool CSelectorWindow::SelectItemById(int id)
{
    for (int i = 0; i < int(m_rows.size()); ++i) {
        if (m_rows[size_t(i)].isHeader || m_rows[size_t(i)].id != id)
            continue;
        m_nSelected = i;
        const int visible = visibleRows();
        // A row already in view does not move the list. Otherwise it goes to the middle: with 50
        // rows and 10 visible, row 30 makes 25 the first row, while row 48 would give 43 and is
        // held at 40.
        if (i < m_nFirst || i > m_nFirst + visible - 1)
            setFirst(std::max(0, std::min(std::max(i - visible / 2, 0), int(m_rows.size()) - visible)));
        update();
        return true;
    }
    return false;
}

int CSelectorWindow::hitTest(QPoint pt) const
{
    int y = 0;
    for (int i = m_nFirst; i < int(m_rows.size()); ++i, y += m_nRowHeight) {
        // A row cut off at the bottom is painted but cannot be hit: with height 100 and rows of
        // 24, the row starting at 96 ends the search.
        if (y + m_nRowHeight > height())
            return -1;
        if (pt.y() >= y && pt.y() < y + m_nRowHeight)
            return i;
    }
    return -1;
}

void CSelectorWindow::vScroll(int code, int position)
{
    const int count = int(m_rows.size());
    const int visible = visibleRows();
    int f = m_nFirst;
    switch (code) {
    case LineUp: f = std::max(m_nFirst - 1, 0); break;
    case LineDown: f = std::min(m_nFirst + 1, count - visible); break;
    case PageUp: f = m_nFirst - visible > 0 ? m_nFirst - visible : 0; break;
    case PageDown: f = std::min(m_nFirst + visible, count - visible); break;
    case ThumbPosition:
    case ThumbTrack: f = std::min(std::max(position, 0), count - visible); break;
    default: return;
    }
    // When the list is shorter than the window, count - visible is negative, and this brings the
    // result back to 0.
    setFirst(std::max(f, 0));
}

void CSelectorWindow::wheelSteps(int delta, int lines)
{
    // A wheel notch is 120, so at 3 lines it gives 3 steps, a delta of 60 gives 1 and a delta of
    // 30 gives 0. Positive steps scroll up.
    const int steps = delta * lines / 120;
    if (steps == 0)
        return;
    if (steps > 0) {
        const int n = std::min(steps, m_nFirst);
        for (int i = 0; i < n; ++i) vScroll(LineUp);
    } else {
        const int m = std::max(int(m_rows.size()) - visibleRows(), 0);
        if (m_nFirst < m) {
            const int n = std::min(-steps, m - m_nFirst);
            for (int i = 0; i < n; ++i) vScroll(LineDown);
        }
    }
}

void CSelectorWindow::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    CMemDC2 dc(&target, rect());
    QPainter* p = dc.painter();
    // The widget is marked as painting itself opaquely, so Qt clears nothing beforehand and the
    // whole area has to be filled here.
    p->fillRect(rect(), palette().color(QPalette::Base));
    const int w = listWidth();
    const int longest = QFontMetrics(m_font).horizontalAdvance(cp::fromCp1252(m_strLongest));
    int y = 0;
    for (int i = m_nFirst; i < int(m_rows.size()) && y < height(); ++i, y += m_nRowHeight) {
        const SelectorItem& r = m_rows[size_t(i)];
        const QRect row(0, y, w, m_nRowHeight);
        if (r.isHeader) {
            p->setFont(m_fontBold);
            p->setPen(toQColor(0x808080));
            const QString t = headerText(r.category);
            const QRect tr = row.adjusted(m_nMargin, 0, 0, 0);
            p->drawText(tr, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, t);
            const int tx = tr.left() + QFontMetrics(m_fontBold).horizontalAdvance(t) + 10;
            p->setPen(toQColor(0xC0C0C0));
            p->drawLine(tx, y + m_nRowHeight / 2, w, y + m_nRowHeight / 2);
            continue;
        }
        QColor text = palette().color(QPalette::Text);
        // The selection wins over the hover, so a selected row keeps its highlight under the
        // pointer.
        if (i == m_nSelected) {
            p->fillRect(row, palette().color(QPalette::Highlight));
            text = palette().color(QPalette::HighlightedText);
        } else if (i == m_nHover) {
            p->fillRect(row, toQColor(0xFAE6E6));
        }
        const int nameLeft = m_nIndent + m_nMargin;
        p->setFont(m_font);
        p->setPen(text);
        p->drawText(row.adjusted(nameLeft, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                    cp::fromCp1252(r.name));
        if (!r.extra.empty()) {
            // The second column starts at the same x in each row. With rows of 24 and a longest
            // name 100 wide it lies 100 + 72 + 10 = 182 pixels past the names' left edge; names
            // narrower than one row height use four row heights instead.
            const int x = nameLeft + std::max(longest + 3 * m_nRowHeight, 4 * m_nRowHeight) + 10;
            p->setFont(m_fontItalic);
            p->setPen(toQColor(i == m_nSelected ? 0xFAFAFA : 0x808080));
            p->drawText(row.adjusted(x, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                        cp::fromCp1252(r.extra));
        }
    }
}

void CSelectorWindow::resizeEvent(QResizeEvent*)
{
    const int bw = m_bar->sizeHint().width();
    m_bar->setGeometry(width() - bw, 0, bw, height());
    UpdateScrollRange();
}

void CSelectorWindow::wheelEvent(QWheelEvent* e)
{
    const int lines = QApplication::wheelScrollLines() > 0 ? QApplication::wheelScrollLines() : 3;
    wheelSteps(e->angleDelta().y(), lines);
    e->accept();
}

void CSelectorWindow::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const int i = hitTest(e->position().toPoint());
    // A press on a header or outside the rows leaves the former selection in place.
    if (i >= 0 && !m_rows[size_t(i)].isHeader) {
        m_nSelected = i;
        update();
    }
}

void CSelectorWindow::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The row under the pointer is not looked up again, so dragging away before the release still
    // reports the selected entry.
    if (m_nSelected >= 0 && m_nSelected < int(m_rows.size()) && !m_rows[size_t(m_nSelected)].isHeader)
        emit itemChosen(m_nSelectorId, m_rows[size_t(m_nSelected)].id);
}

void CSelectorWindow::mouseMoveEvent(QMouseEvent* e)
{
    const int h = hitTest(e->position().toPoint());
    if (h != m_nHover) {
        m_nHover = h;
        update();
    }
}

void CSelectorWindow::leaveEvent(QEvent*)
{
    if (m_nHover != -1) {
        m_nHover = -1;
        update();
    }
}

} // namespace tw
