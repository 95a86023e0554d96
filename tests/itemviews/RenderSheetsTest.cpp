// Draws the item controls in their states into PNG sheets for a person to look
// at (see README.md). The test checks that each sheet was drawn.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include "ItemViewsTestSupport.h"
#include "itemviews/TraitsCloud.h"
#include "itemviews/TraitsMulti.h"
#include "itemviews/TraitsRow.h"

using namespace tw;
using itemviews_test::sheetFolder;

namespace {

// Each test gathers captioned pictures in a vector of these, one per control state. render
// produces a picture by laying out and painting a control in memory, and saveSheet then arranges
// the vector as a grid and writes it to a PNG. Pictures are taken at the moment of the push, so a
// block can go on changing the same control and push again, and whatever it doesn't reset carries
// over to the next tile.
struct Tile {
    QString label;
    QImage image;
};

// Every cell takes the size of the widest and tallest picture, so smaller ones sit at the top left
// of their cell. The sheet is returned so that the caller can check its size.
QImage saveSheet(const QString& name, const std::vector<Tile>& tiles, int perRow = 2)
{
    const int pad = 12, labelH = 18;
    int colW = 0, rowH = 0;
    for (const Tile& t : tiles) {
        colW = std::max(colW, t.image.width());
        rowH = std::max(rowH, t.image.height());
    }
    // Rounds up so that a part-filled last row gets its space: 3 tiles at 2 per row give (3 + 1) /
    // 2 = 2 rows.
    const int rows = (int(tiles.size()) + perRow - 1) / perRow;
    // One pad comes before the first column and one after each: two columns of 420 pixel tiles
    // make 12 + 2 * (420 + 12) = 876 pixels.
    QImage sheet(pad + perRow * (colW + pad), pad + rows * (rowH + labelH + pad), QImage::Format_RGB32);
    sheet.fill(QColor(0xFF, 0xFF, 0xFF));
    QPainter p(&sheet);
    for (size_t i = 0; i < tiles.size(); ++i) {
        const int x = pad + int(i % size_t(perRow)) * (colW + pad);
        const int y = pad + int(i / size_t(perRow)) * (rowH + labelH + pad);
        p.setPen(Qt::black);
        p.drawText(QRect(x, y, colW, labelH), Qt::AlignLeft | Qt::AlignVCenter, tiles[i].label);
        p.drawImage(x, y + labelH, tiles[i].image);
    }
    p.end();
    sheet.save(QDir(sheetFolder()).filePath(name));
    return sheet;
}

// Works for any control with Layout(w, h) and Paint(painter, rect). Layout runs first so that
// painting uses positions for this size, and the magenta fill makes any pixel the control leaves
// unpainted stand out.
template <class C>
QImage render(C& control, int w, int h)
{
    control.Layout(w, h);
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    QPainter p(&img);
    control.Paint(&p, QRect());
    return img;
}

// The tests pick words by position, counting from 0: 1 is "stubborn", 2 "witty", 3 "restless", 4
// "kind-hearted". Reordering the table would put the highlights on words the tile labels don't
// name.
void fillTraits(TraitsItemList* list)
{
    const struct { const char* t; COLORREF c; } words[] = {
        {"brave", 0x6FA8DC}, {"stubborn", 0x3D6E9E}, {"witty", 0xB7E1CD}, {"restless", 0x4A4AC0},
        {"kind-hearted", 0xD5A6BD}, {"secretive", 0x404040}, {"loyal", 0x93C47D}, {"proud", 0xE69138},
        {"curious & bold", 0xFFE599}, {"melancholy", 0x8E7CC3},
    };
    for (const auto& w : words)
        list->AddItem(w.t, w.c, 0, 0, 0);
}

TEST(RenderSheets, Clouds)
{
    std::vector<Tile> tiles;
    auto make = [](TraitsCloud& c) {
        c.InitSizes(MenuFontPixelHeight());
        c.m_crButtonFace = 0xF0F0F0;
        fillTraits(c.List());
    };
    {
        TraitsCloud c;
        make(c);
        tiles.push_back({"normal", render(c, 420, 130)});
        c.m_nHover = 2;
        tiles.push_back({"hover on 'witty'", render(c, 420, 130)});
        c.m_nHover = -2;
        tiles.push_back({"hover on the add box", render(c, 420, 130)});
        // Clears the hover left from the tile before, so this one shows the selection alone.
        c.m_nHover = -1;
        c.m_nSelected = 1;
        c.m_bUnderlineSelection = 1;
        tiles.push_back({"selected, underlined", render(c, 420, 140)});
    }
    {
        TraitsCloud c;
        make(c);
        // The item rectangles read below come from a layout pass, so one is needed before the
        // first simulated click.
        c.Layout(420, 130);
        const QRect r0 = c.List()->items[0].rect;
        c.OnLButtonDown(r0.center());
        // Moves 10 pixels with the button down to get the drag going. No release is ever sent, so
        // the drag is still on in both tiles.
        c.OnMouseMove(r0.center() + QPoint(10, 0));
        c.Layout(420, 130);
        // Read again after the new layout, because the drag may have shifted the items. The
        // pointer then goes 3 pixels inside the right edge of "restless", to drop after it and not
        // before.
        const QRect r3 = c.List()->items[3].rect;
        c.OnMouseMove(QPoint(r3.right() - 3, r3.center().y()));
        c.Layout(420, 130);
        tiles.push_back({"dragging 'brave' after 'restless' (ghost)", render(c, 420, 130)});
        c.OnMouseMove(QPoint(40, 5));
        tiles.push_back({"delete mode (over the caption)", render(c, 420, 130)});
    }
    {
        TraitsCloud c;
        make(c);
        c.m_bDisabled = true;
        tiles.push_back({"disabled", render(c, 420, 130)});
        c.m_strNotice = "No planner lanes yet";
        c.m_crNotice = 0x60C0F0;
        tiles.push_back({"disabled with a notice", render(c, 420, 130)});
    }
    {
        // Set up by hand instead of through make, which would put the trait words in among the
        // swatches.
        TraitsCloud c;
        c.InitSizes(MenuFontPixelHeight());
        c.m_strCaption.clear();
        c.m_bPaletteMode = 1;
        c.m_crBack = 0xF0F0F0;
        for (COLORREF col : {0xFFFFFFu, 0xDBF8ECu, 0x51B1CCu, 0x1C89A7u, 0x5F78A3u, 0x3E4F6Du, 0xE4A88Au, 0x75DBFFu})
            c.List()->AddColorSwatch(col, int(col));
        c.m_nSelected = 3;
        tiles.push_back({"palette", render(c, 420, 60)});
        c.m_nHover = -2;
        tiles.push_back({"palette, add box hovered", render(c, 420, 60)});
    }
    {
        TraitsCloud c;
        make(c);
        c.m_strCaption.clear();
        c.m_crAccent = 0x2571C8;
        c.m_bShowAddBox = 0;
        c.m_nMaxTextLength = 20;
        // At 34 characters this is over the limit of 20 set above, so it shows the shortening.
        c.List()->AddItem("an-unreasonably-long-compound-word", 0xC0C0C0, 0, 0, 0);
        c.StartFlash(3);
        tiles.push_back({"word board: flash on 'restless', long word shortened", render(c, 420, 110)});
        c.m_bArrowMode = 1;
        // Ends the flash started for the previous tile, so that only the selection on item 4 is
        // marked.
        c.m_nFlashIndex = -1;
        c.m_nSelected = 4;
        tiles.push_back({"arrow mode, 'kind-hearted' selected", render(c, 420, 110)});
    }
    {
        TraitsCloud c;
        make(c);
        c.m_nPictureRows = 2;
        CISImageEx a, b;
        itemviews_test::makePicture(a, 60, 60, 0x3399FF);
        itemviews_test::makePicture(b, 40, 16, 0x33AA33);
        // Placed straight into the vector at index 1, so the two-row picture stands between
        // "brave" and "stubborn" with text flowing around it. Its imageId is the value the list's
        // own image store returns.
        c.List()->items.insert(c.List()->items.begin() + 1, TraitsItem{});
        c.List()->items[1].text = "pic";
        c.List()->items[1].color = 0xDDDDDD;
        c.List()->items[1].imageId = c.List()->images.Add(a);
        c.List()->AddImageItem("small", 0xDDDDDD, 0, c.List()->images.Add(b));
        tiles.push_back({"two-row picture and a small picture", render(c, 420, 160)});
        // Brings the list to 52 items in the same 420 by 160 area, more than fits.
        for (int i = 0; i < 40; ++i)
            c.List()->AddItem("more", 0xA0A0FF, 0, 0, 0);
        tiles.push_back({"overflowing: scroll bar", render(c, 420, 160)});
    }
    const QImage sheet = saveSheet("item_clouds.png", tiles);
    EXPECT_GT(sheet.width(), 800);
}

TEST(RenderSheets, RowAndTabbedCloud)
{
    std::vector<Tile> tiles;
    {
        TraitsRow r;
        r.InitSizes(MenuFontPixelHeight());
        r.m_strLabel = "Smart Tags";
        r.m_bBottomLine = 1;
        // Covers both uses of the ampersand: a single one before a letter and a doubled one in
        // "R&&D".
        for (const char* t : {"Mara", "the &lighthouse", "R&&D notes"})
            r.List()->AddItem(t, 0xE5E0D8, 0, 0, 0);
        tiles.push_back({"tag row", render(r, 460, 40)});
        r.m_nHover = -2;
        tiles.push_back({"tag row, '+' hovered", render(r, 460, 40)});
        // Four more tags make seven, and the tile grows from 40 to 70 pixels high to give the
        // wrapped row room.
        for (const char* t : {"harbour", "storm", "letters", "the keeper"})
            r.List()->AddItem(t, 0xC5D4F2, 0, 0, 0);
        r.m_nHover = -1;
        tiles.push_back({"tag row wrapping", render(r, 460, 70)});
        r.m_bDisabled = true;
        tiles.push_back({"tag row disabled", render(r, 460, 70)});
    }
    {
        TraitsMulti m;
        m.InitSizes(MenuFontPixelHeight());
        m.m_dTabScale = 1.0;
        m.m_crButtonFace = 0xF0F0F0;
        m.m_crBack = 0xF0F0F0;
        // The last argument is the tab's number, which items repeat in their third argument and
        // SelectTab takes. It is not a position: "Characters" is the second tab but has number 6.
        m.AddTab("Texts", 0xC07030, 2);
        m.AddTab("Characters", 0x3080C0, 6);
        m.AddTab("Places", 0x30A060, 12);
        for (const char* t : {"Chapter One", "Chapter Two", "The Storm", "Epilogue"})
            m.List()->AddItem(t, 0xF2D4C5, 2, 0, 0);
        for (const char* t : {"Mara", "Tobin"})
            m.List()->AddItem(t, 0xC5D4F2, 6, 0, 0);
        m.m_nSelected = 1;
        tiles.push_back({"tabbed cloud, Texts", render(m, 460, 70)});
        m.SelectTab(6);
        // Hover counts through the whole list, not within the tab: the four "Texts" items are 0 to
        // 3, so 4 is "Mara".
        m.m_nHover = 4;
        tiles.push_back({"tabbed cloud, Characters, hover", render(m, 460, 70)});
        m.m_bDisabled = true;
        tiles.push_back({"tabbed cloud disabled", render(m, 460, 70)});
        TraitsMulti none;
        none.InitSizes(MenuFontPixelHeight());
        tiles.push_back({"no tabs", render(none, 460, 70)});
    }
    const QImage sheet = saveSheet("item_row_tabs.png", tiles);
    EXPECT_GT(sheet.width(), 800);
}

} // namespace
