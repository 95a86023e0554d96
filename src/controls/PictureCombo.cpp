/*
 * Paints a combo box whose closed field and list rows share one routine, drawItem. The delegate
 * calls it for the rows and paintEvent for the field, each passing a state number. drawItem picks
 * the item's picture name and has LoadItemPicture put that picture into current, from the cache or
 * from disk, and return the fill colour. Since current and lastLoadOk are shared by all items,
 * they describe only the latest call and must be read straight after it.
 */
#include "controls/PictureCombo.h"

#include <QAbstractItemView>
#include <QFontInfo>
#include <QPainter>
#include <QStyledItemDelegate>

namespace tw {

namespace {
class ItemDelegate : public QStyledItemDelegate {
public:
    // The combo is also the delegate's parent and so owns it, which is why a plain pointer back is
    // enough.
    explicit ItemDelegate(CBlackComboBox* combo) : QStyledItemDelegate(combo), m_combo(combo) {}
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override
    {
        // Disabled is tested first and wins over selected. State 2 is kept for the closed field.
        const int state = !(opt.state & QStyle::State_Enabled) ? 3 : ((opt.state & QStyle::State_Selected) ? 1 : 0);
        m_combo->drawItem(p, opt.rect, index.row(), state);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(m_combo->width(), m_combo->itemHeight);
    }

private:
    CBlackComboBox* m_combo;
};
} // namespace

CBlackComboBox::CBlackComboBox(QWidget* parent) : QComboBox(parent)
{
    // Both heights follow the message font. At 12 pixels, 12 * 110 / 96 gives 13 and 12 * 198 / 96
    // gives 24. They have no initial value, so they are set before the delegate that uses them is
    // installed.
    const int h = std::abs(QFontInfo(messageFont()).pixelSize());
    fontHeight = std::max(10, h * 110 / 96);
    itemHeight = std::max(18, h * 198 / 96);
    setItemDelegate(new ItemDelegate(this));
    QPalette pal = view()->palette();
    pal.setColor(QPalette::Base, toQColor(listColor));
    view()->setPalette(pal);
    setMinimumHeight(itemHeight);
}

void CBlackComboBox::AddItem(const QString& text, const QString& pictureName)
{
    addItem(text);
    // Keeps the names in step with the rows. If two items came in through plain addItem, two empty
    // names are put in first, and those rows use defaultPicture.
    while (pictureNames.size() < count() - 1)
        pictureNames.append(QString());
    pictureNames.append(pictureName);
}

COLORREF CBlackComboBox::textColorFor(COLORREF c)
{
    return (299 * GetRValue(c) + 587 * GetGValue(c) + 114 * GetBValue(c)) / 1000 < 143 ? 0xFFFFFF : 0x000000;
}

COLORREF CBlackComboBox::LoadItemPicture(const QString& name)
{
    lastLoadOk = false;
    if (name.isEmpty())
        return 0xFFFFFF;
    QString key = name;
    // The cache key is the name after the last slash of either kind, so the same file name in two
    // folders shares one entry. Without a slash cut is -1 and the name stays whole.
    const qsizetype cut = std::max(key.lastIndexOf(u'\\'), key.lastIndexOf(u'/'));
    if (cut >= 0)
        key = key.mid(cut + 1);
    int value = 0;
    if (const CISImageEx* cached = cache.Find(key, &value)) {
        current.Copy(*cached);
        lastLoadOk = true;
        return COLORREF(value);
    }
    CISImageEx tmp;
    // On failure current still holds the previous picture; lastLoadOk tells the caller not to draw
    // it.
    if (tmp.Load(name, IMGTYPE_JPEG) != IMG_OK || tmp.IsEmpty() || tmp.Height() == 0)
        return 0xFFFFFF;
    tmp.ConvertTo24Bit();
    // Scaled to the row height in proportion: 100 x 50 becomes 48 x 24 for rows of 24.
    if (int(tmp.Height()) != itemHeight)
        tmp.Resize(QSize(std::max(1, int(double(itemHeight) * tmp.Width() / tmp.Height())), itemHeight));
    current.Free();
    current.Copy(tmp);
    unsigned long long r = 0, g = 0, b = 0;
    const unsigned rows = current.Height();
    const int bytes = std::max(1, current.BitsPerPixel() / 8);
    // Averages the first pixel of each row, the left edge where the picture meets the fill. Values
    // of 100 and 201 give 150, as the fraction is dropped.
    for (unsigned y = 0; y < rows && bytes >= 3; ++y) {
        const uint8_t* px = current.Pixels() + y * current.RowBytes();
        r += px[0];
        g += px[1];
        b += px[2];
    }
    const COLORREF colour = rows ? RGB(int(r / rows), int(g / rows), int(b / rows)) : 0xFFFFFF;
    // The colour is stored as the entry's value, so a later hit needs neither decoding nor
    // averaging.
    cache.Add(current, key, int(colour));
    lastLoadOk = true;
    return colour;
}

void CBlackComboBox::drawItem(QPainter* p, const QRect& r, int index, int state)
{
    // With nothing selected currentIndex() is -1, and the field keeps its plain background.
    if (index < 0)
        return;
    QString pic = index < pictureNames.size() ? pictureNames[index] : QString();
    if (pic.isEmpty())
        pic = defaultPicture;
    QFont f = messageFont();
    f.setPixelSize(fontHeight);
    p->setFont(f);
    QColor text = Qt::black;
    if (state == 3) {
        p->fillRect(r, palette().color(QPalette::Button));
        text = palette().color(QPalette::Disabled, QPalette::Text);
    } else if (state == 1) {
        p->fillRect(r, toQColor(0xE1A161));
        text = Qt::white;
    } else {
        const COLORREF c = LoadItemPicture(pic);
        const bool hasPicture = lastLoadOk && !current.IsEmpty();
        if (!hasPicture) {
            p->fillRect(r, Qt::white);
        } else {
            p->fillRect(r, toQColor(c));
            text = toQColor(textColorFor(c));
            // Sets the picture against the right end of the row; the fill shows to its left.
            const int x = r.x() + r.width() - int(current.Width());
            if (state == 2)
                current.Draw(*p, QPoint(x, r.top()));
            else
                current.DrawRGBClipped(*p, x, r.top(), int(current.Width()), r.height());
        }
    }
    const QString label = itemText(index);
    if (!label.isEmpty()) {
        p->setPen(text);
        p->drawText(r.adjusted(fontHeight / 2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
    }
}

void CBlackComboBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect().adjusted(1, 1, -(17 + 1), -1);
    p.fillRect(rect(), toQColor(listColor));
    drawItem(&p, r, currentIndex(), isEnabled() ? 2 : 3);
    // The frame comes after the item because the picture may reach past r: at the minimum height r
    // is two pixels shorter than itemHeight.
    p.setPen(toQColor(0x808080));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setRenderHint(QPainter::Antialiasing);
    const qreal x = width() - 9.5, y = height() / 2.0;
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.5));
    p.drawLine(QPointF(x - 4, y - 2), QPointF(x, y + 2));
    p.drawLine(QPointF(x, y + 2), QPointF(x + 4, y - 2));
}

} // namespace tw
