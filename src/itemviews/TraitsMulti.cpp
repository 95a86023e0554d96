/*
 * Lays out tabs and coloured items as shapes and turns mouse input into selection, scrolling and
 * notifications. The handlers change state such as the active tab, selection and offsets, then
 * call hooks a derived class can override: Invalidate(), RedrawNow() and Post(). Layout() turns
 * that state into shapes and stores the item and tab rectangles and the scroll ranges. Hit tests
 * and the clamping on release read those stored values, so they follow the last Layout().
 */
#include "itemviews/TraitsMulti.h"

#include <algorithm>
#include <cstdlib>

namespace tw {

TraitsMulti::TraitsMulti() : m_pList(&m_List)
{
    InitSizes(12);
}

TraitsMulti::~TraitsMulti() = default;

// A negative height counts like a positive one. With 12 the font gets 12 * 120 / 96 = 15 and the
// row 30; with 6 the floors of 10 and 18 apply.
void TraitsMulti::InitSizes(int h)
{
    m_nMenuFontHeight = std::abs(h);
    m_nFontHeight = std::max(10, m_nMenuFontHeight * 120 / 96);
    m_nRowHeight = std::max(18, m_nMenuFontHeight * 240 / 96);
}

// Tighter than InitSizes(): 12 now gives a font of 12 and a row of 23. It starts from the stored
// menu height, so a second call changes nothing more.
void TraitsMulti::UpdateTextSize()
{
    m_nFontHeight = std::max(10, m_nMenuFontHeight * 100 / 96);
    m_nRowHeight = std::max(18, m_nMenuFontHeight * 185 / 96);
}

void TraitsMulti::AddTab(const QString& caption, COLORREF color, int key)
{
    m_arrTabs.push_back({caption, color, {}, key});
}

void TraitsMulti::SelectTab(int key)
{
    for (size_t i = 0; i < m_arrTabs.size(); ++i)
        if (m_arrTabs[i].key == key) {
            m_nActiveTab = int(i);
            break;
        }
    Invalidate();
}

// An item's kind is also the key of its tab, so the tab is switched even when no item matches and
// the selection ends up empty.
void TraitsMulti::SelectItem(int kind, const QString& text)
{
    m_nSelected = -1;
    const auto& items = List()->items;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].kind == kind && items[i].text == text) {
            m_nSelected = int(i);
            break;
        }
    for (size_t i = 0; i < m_arrTabs.size(); ++i)
        if (m_arrTabs[i].key == kind) {
            m_nActiveTab = int(i);
            break;
        }
    Invalidate();
}

void TraitsMulti::AddGeneralItem(const QString& text)
{
    List()->AddItem(text, 0xE5E0D8, 500, 0, 0);
}

void TraitsMulti::AddUserTag(const QString& text)
{
    List()->FindOrAddUserTag(text);
}

QString TraitsMulti::GetItemNote(int index) const
{
    const auto& items = List()->items;
    return index >= 0 && size_t(index) < items.size() ? items[size_t(index)].note : QString();
}

bool TraitsMulti::ActiveKey(int& key) const
{
    if (m_nActiveTab < 0 || size_t(m_nActiveTab) >= m_arrTabs.size())
        return false;
    key = m_arrTabs[size_t(m_nActiveTab)].key;
    return true;
}

void TraitsMulti::Layout(int width, int height)
{
    BeginShapes(width, height);
    const int tabFont = int(m_nFontHeight * m_dTabScale);
    SetFontHeights(m_nFontHeight, tabFont);
    AddFill({0, 0, width, height}, m_crBack);
    // Height of the tab strip: a row of 30 and a scale of 0.9 give 24.
    const int t = int(m_nRowHeight * (m_dTabScale - 0.1));
    int key = 0;
    const bool active = ActiveKey(key);
    COLORREF A = active ? m_arrTabs[size_t(m_nActiveTab)].color : m_crBack;
    if (m_bDisabled)
        A = MixColor(m_crBack, A, 0.7);
    AddGradient({0, t, width, height}, MixColor(m_crBack, A, 0.85), m_crBack);

    // Items of the active tab.
    auto& items = List()->items;
    const int startTop = m_nOffsetY + t + 2;
    int left = m_nOffsetX + 1, top = startTop, bottom = startTop;
    int summed = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        TraitsItem& it = items[i];
        it.rect = QRect();
        if (!active || it.kind != key)
            continue;
        COLORREF fill = it.color;
        COLORREF ink = ContrastColor(it.color);
        if (!m_bDisabled && int(i) == m_nHover && !m_bButtonDown)
            fill = LightenColor(fill, 40);
        if (m_bDisabled) {
            fill = MixColor(fill, m_crBack, 0.3);
            ink = MixColor(ink, m_crBack, 0.3);
        }
        const int w = it.text.isEmpty() ? m_nRowHeight : MeasureText(it.text, CloudShape::ItemFont, false) + m_nFontHeight;
        WRect box{left, top, left + w, top + m_nRowHeight};
        // A box past the right edge moves to the start of the next row: with width 100, left 80
        // and w 40 it would end at 120, so it runs from 1 to 41 instead.
        if (m_bWrap && box.right > width) {
            box = {1, top + m_nRowHeight, w + 1, top + 2 * m_nRowHeight};
        }
        BoxColors colors{fill, ink, ScaleChannels(fill, 155)};
        if (m_bDisabled)
            colors.outline = MixColor(colors.outline, m_crBack, 0.3);
        CloudShape& s = AddBox(box, colors, it.text, CloudShape::ItemFont, true, m_nFontHeight);
        if (int(i) == m_nSelected && !m_bDisabled) {
            const int side = (m_nFontHeight / 2) / 3;
            const int y = s.body.bottom + std::max(2, m_nFontHeight / 6);
            s.part = {s.body.left + side, y, s.body.right - side, y + std::max(2, m_nFontHeight / 4)};
            s.partFill = ScaleChannels(fill, 215);
        }
        // Only the part below the tab strip can be hit: with t at 24, a box from 10 to 40 gets
        // rows 24 to 39, as the corners given to QRect are inclusive.
        it.rect = QRect(QPoint(box.left, std::max(box.top, t)), QPoint(box.right - 1, std::max(box.bottom, t) - 1));
        if (box.bottom <= t)
            it.rect = QRect();
        summed += w;
        left = box.right;
        top = box.top;
        bottom = box.bottom;
    }
    // The ranges are the lowest offsets allowed, 0 when everything fits: items 500 wide in a width
    // of 300 give -200. Taking startTop from bottom cancels out the current vertical offset.
    m_nRangeX = m_bWrap ? 0 : std::min(0, width - summed);
    m_nRangeY = std::min(0, height - (bottom - startTop + t + 2));

    // The tab strip over the items.
    m_rcTabStrip = {0, 0, width, t - 2};
    AddFill({0, 0, width, t}, m_crButtonFace);
    int x = 0;
    const int slant = t / 3;
    // The slanted edge is built from one-pixel rows, each a pixel longer than the one above. With
    // t at 24 it stops growing at 8 pixels, which keeps it clear of the next tab, unless full lets
    // it reach 23.
    auto drawTab = [&](Traitsmultitab& tab, COLORREF fill, COLORREF ink, int x0, bool full, bool line) {
        const int w = MeasureText(tab.caption, CloudShape::CaptionFont, false) + m_nFontHeight;
        const WRect box{x0, 0, x0 + w, t};
        AddBox(box, {fill, ink, 0}, tab.caption, CloudShape::CaptionFont, false, m_nFontHeight);
        for (int j = 1; j < t; ++j)
            AddFill({box.right, j, box.right + (full ? j : std::min(j, slant)), j + 1}, fill);
        if (line)
            AddFill({box.left, 0, box.right, 1}, ScaleChannels(fill, 205));
        return box;
    };
    for (size_t i = 0; i < m_arrTabs.size(); ++i) {
        Traitsmultitab& tab = m_arrTabs[i];
        COLORREF D = MixColor(m_crBack, tab.color, 0.6);
        COLORREF ink = 0x404040;
        if (m_bDisabled) {
            D = MixColor(m_crBack, D, 0.7);
            ink = MixColor(m_crBack, 0x404040, 0.7);
        }
        const WRect box = drawTab(tab, D, ink, x, i + 1 == m_arrTabs.size(), !m_bDisabled);
        tab.rect = {box.left, box.top, box.right + slant, box.bottom};
        x = tab.rect.right + slant;
    }
    if (active) {
        Traitsmultitab& tab = m_arrTabs[size_t(m_nActiveTab)];
        COLORREF fill = tab.color, ink = m_crActiveText;
        if (m_bDisabled) {
            fill = MixColor(fill, m_crBack, 0.3);
            ink = MixColor(ink, m_crBack, 0.3);
        }
        // Drawn again after the other tabs, so that its full slant lies over the tab to its right.
        drawTab(tab, fill, ink, tab.rect.left, true, !m_bDisabled);
    }
}

int TraitsMulti::HitItem(QPoint pt) const
{
    const auto& items = List()->items;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].rect.contains(pt))
            return int(i);
    return -1;
}

void TraitsMulti::OnLButtonDown(QPoint pt)
{
    m_ptPress = pt;
    m_nHover = -1;
    m_bButtonDown = 1;
    m_bDragScrolling = 0;
    if (m_rcTabStrip.contains(pt)) {
        for (size_t i = 0; i < m_arrTabs.size(); ++i)
            if (m_arrTabs[i].rect.contains(pt)) {
                m_nActiveTab = int(i);
                break;
            }
        if (m_bPostTabClicks)
            Post(kNotifyEvent, kEventTabStrip);
    }
    Invalidate();
}

void TraitsMulti::OnMouseMove(QPoint pt)
{
    if (m_bButtonDown) {
        const QPoint d = pt - m_ptPress;
        // Small movements still count as a click; once scrolling has begun it lasts until the
        // release, even if the pointer returns.
        if (!m_bDragScrolling && (std::abs(d.x()) > 5 || std::abs(d.y()) > 4))
            m_bDragScrolling = 1;
        if (!m_bDragScrolling)
            return;
        int& o = m_bWrap ? m_nOffsetY : m_nOffsetX;
        const int r = m_bWrap ? m_nRangeY : m_nRangeX;
        const int k = m_bWrap ? 40 : 20;
        int delta = m_bWrap ? d.y() : d.x();
        // Past the start the movement is divided by a growing number: at offset 45 with k at 20 it
        // is 3, so 9 pixels move the items by 3. Below r the same happens at the other end.
        if (o > 0)
            delta = delta / (o / k + 1);
        if (o < r)
            delta = delta / ((r - o) / k + 1);
        o += delta;
        m_ptPress = pt;
        RedrawNow();
        return;
    }
    const int before = m_nHover;
    m_nHover = HitItem(pt);
    if (m_nHover != before)
        Invalidate();
}

void TraitsMulti::OnLButtonUp(QPoint pt)
{
    // Snaps an overshoot back: -260 with a range of -200 becomes -200, and 45 becomes 0.
    m_nOffsetX = std::clamp(m_nOffsetX, std::min(0, m_nRangeX), 0);
    m_nOffsetY = std::clamp(m_nOffsetY, std::min(0, m_nRangeY), 0);
    if (m_bWrap)
        m_nOffsetX = 0;
    else
        m_nOffsetY = 0;
    // A release after scrolling leaves the selection alone; a plain click that hits no item clears
    // it without a Post().
    if (m_bButtonDown && !m_bDragScrolling) {
        m_nSelected = HitItem(pt);
        if (m_nSelected >= 0) {
            const TraitsItem& it = List()->items[size_t(m_nSelected)];
            m_crLast = it.color;
            m_ptGrab = pt - it.rect.topLeft();
            Post(kNotifyItem, m_nSelected);
        }
    }
    m_bButtonDown = 0;
    m_bDragScrolling = 0;
    Invalidate();
}

void TraitsMulti::OnLButtonDblClk(QPoint pt)
{
    (void)pt;
    // Reports the selection left by the preceding click, which is -1 when that hit nothing.
    Post(kNotifyItem, m_nSelected);
}

void TraitsMulti::OnKeyDown(int qtKey)
{
    if (qtKey != Qt::Key_Delete)
        return;
    Post(kNotifyEvent, kEventDelete);
    Invalidate();
}

} // namespace tw
