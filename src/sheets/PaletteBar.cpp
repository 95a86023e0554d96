/*
 * Shows a colour list as a row of square swatches with a "+" box after the last one, and reports
 * clicks through signals. Painting and hit testing both take their boxes from SwatchRect, so what
 * is drawn and what answers a click stay in step. A colour picked through "+" goes straight into
 * the shared list, which is marked modified. SavePalette writes a list only while that mark is
 * set, and LoadPalette clears it.
 */
#include "sheets/PaletteBar.h"

#include <QMouseEvent>
#include <QPainter>

#include "controls/DrawHelpers.h"
#include "core/UserDiffData.h"
#include "items/TraitsItemList.h"
#include "platform/UiHooks.h"

CPaletteBar::CPaletteBar(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
}

void CPaletteBar::SetList(TraitsItemList* list)
{
    m_list = list;
    update();
}

uint32_t CPaletteBar::SwatchColor(int index) const
{
    if (!m_list || index < 0 || index >= m_list->GetSize())
        return 0;
    return m_list->items[size_t(index)].color;
}

int CPaletteBar::LayoutHeight() const
{
    return std::max(18, fontMetrics().height() + 8);
}

// The side follows the bar's height: at height 18 it is 12, so index 2 starts at 3 + 2 * 16 = 35.
QRect CPaletteBar::SwatchRect(int index) const
{
    const int side = std::max(8, height() - 6);
    return QRect(3 + index * (side + 4), 3, side, side);
}

// The loop runs one past the last swatch to test the "+" box too; the 4-pixel gaps give -1.
int CPaletteBar::SwatchAt(const QPoint& pt) const
{
    const int count = m_list ? m_list->GetSize() : 0;
    for (int i = 0; i <= count; ++i)
        if (SwatchRect(i).contains(pt))
            return i == count ? -2 : i;
    return -1;
}

void CPaletteBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const int count = m_list ? m_list->GetSize() : 0;
    for (int i = 0; i < count; ++i) {
        const QRect r = SwatchRect(i);
        p.fillRect(r, tw::toQColor(SwatchColor(i)));
        p.setPen(QColor(0xA0, 0xA0, 0xA0));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    const QRect plus = SwatchRect(count);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(plus.adjusted(0, 0, -1, -1));
    p.drawText(plus, Qt::AlignCenter, QStringLiteral("+"));
}

void CPaletteBar::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !m_list)
        return;
    const int hit = SwatchAt(e->position().toPoint());
    if (hit >= 0) {
        emit swatchClicked(hit);
    } else if (hit == -2) {
        uint32_t color = 0xFFFFFF;
        if (!tw::ui::chooseColor(this, color))
            return;
        m_list->AddColorSwatch(color, int(color));
        m_list->modified = 1;
        m_lastChosen = color;
        update();
        emit paletteChanged();
    }
}

void CPaletteBar::LoadPalette(TraitsItemList& list, const QString& fileName, const uint32_t* colors, int count)
{
    CUserDiffData data(QStringLiteral("Tamblewick"), QStringLiteral("Settings"));
    const QString path = data.FindDataFile(fileName);
    if (!path.isEmpty() && list.LoadFromFile(path)) {
        list.modified = 0;
        return;
    }
    // Drops whatever the list held, so the defaults do not pile up behind older swatches.
    list.RemoveAll();
    for (int i = 0; i < count; ++i)
        list.AddColorSwatch(colors[i], int(colors[i]));
    list.AddColorSwatch(0xFFFFFF, 0xFFFFFF);
    list.modified = 0;
}

void CPaletteBar::SavePalette(TraitsItemList& list, const QString& fileName)
{
    if (!list.modified)
        return;
    CUserDiffData data(QStringLiteral("Tamblewick"), QStringLiteral("Settings"));
    const QString path = data.GetUserFilePath(fileName);
    // A failed save leaves the mark set, so the next call tries again.
    if (!path.isEmpty() && list.SaveToFile(path))
        list.modified = 0;
}
