// Renders every control family into one PNG sheet for a person to look at
// (see README.md in this folder). The test checks that each sheet was drawn.
#include <gtest/gtest.h>

#include <QDir>
#include <QEnterEvent>
#include <QTest>

#include "controls/BezierArrow.h"
#include "controls/ButtonRenderer.h"
#include "controls/ColorControls.h"
#include "controls/ColorWheel.h"
#include "controls/FlatScrollBar.h"
#include "controls/GaugeCounter.h"
#include "controls/ImageBrowser.h"
#include "controls/OwnerButtons.h"
#include "controls/SelectorWindow.h"
#include "controls/SmallControls.h"
#include "controls/Statics.h"
#include "controls/TabBar.h"
#include "controls/TitleControls.h"
#include "controls/WordBubble.h"
#include "controls/WordGraph.h"
#include "support/TestSupport.h"
#include "WaitUntil.h"

using namespace tw;

namespace {

struct Tile {
    QString label;
    QImage image;
};

// A folder named in TW_CONTROL_SHEETS receives the sheets; without it they go to a temporary one.
// That one is static, so it outlives this call and is shared by all sheets of the run.
QString sheetFolder()
{
    const QString env = qEnvironmentVariable("TW_CONTROL_SHEETS");
    static twtest::TempDir fallback;
    const QString dir = env.isEmpty() ? fallback.path() : env;
    QDir().mkpath(dir);
    return dir;
}

// Lays the tiles out in rows with their labels and saves the sheet.
QImage saveSheet(const QString& name, const std::vector<Tile>& tiles, int perRow = 4)
{
    const int pad = 12, labelH = 16;
    // The row count rounds up: 5 tiles at 4 per row give (5 + 3) / 4 = 2 rows. Each column takes
    // the width of its widest tile and each row the height of its tallest.
    std::vector<int> colW(size_t(perRow), 0), rowH((tiles.size() + size_t(perRow) - 1) / size_t(perRow), 0);
    for (size_t i = 0; i < tiles.size(); ++i) {
        colW[i % size_t(perRow)] = std::max(colW[i % size_t(perRow)], tiles[i].image.width());
        rowH[i / size_t(perRow)] = std::max(rowH[i / size_t(perRow)], tiles[i].image.height());
    }
    // Two tiles of 100 by 24 with one per row give 12 + 100 + 12 = 124 wide and 12 + 2 * (24 + 16
    // + 12) = 116 high. Columns without a tile still add their 12.
    int w = pad, h = pad;
    for (int c : colW) w += c + pad;
    for (int r : rowH) h += r + labelH + pad;
    QImage sheet(w, h, QImage::Format_RGB32);
    sheet.fill(QColor(0xE8, 0xE8, 0xE8));
    QPainter p(&sheet);
    int y = pad;
    for (size_t r = 0; r < rowH.size(); ++r) {
        int x = pad;
        for (size_t c = 0; c < colW.size(); ++c) {
            const size_t i = r * size_t(perRow) + c;
            if (i < tiles.size()) {
                p.setPen(Qt::black);
                p.drawText(QRect(x, y, colW[c] + pad, labelH), Qt::AlignLeft | Qt::AlignVCenter, tiles[i].label);
                p.drawImage(x, y + labelH, tiles[i].image);
            }
            x += colW[c] + pad;
        }
        y += rowH[r] + labelH + pad;
    }
    p.end();
    sheet.save(sheetFolder() + "/" + name + ".png");
    return sheet;
}

QImage shot(QWidget& w)
{
    return w.grab().toImage();
}

// Sends the enter event straight to the control instead of moving the pointer, so it works on a
// window that was never shown. No leave event follows, so the control stays hovered for the shot.
void hover(QWidget& w)
{
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(&w, &e);
}

// Compares every third pixel across and down with the top left one, and a single difference is
// enough; detail thinner than three pixels can slip through. On a sheet that corner is background,
// since tiles start 12 pixels in, so a label alone already counts as drawn. The image must not be
// empty.
bool drawnSomething(const QImage& img)
{
    const QRgb first = img.pixel(0, 0);
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            if (img.pixel(x, y) != first)
                return true;
    return false;
}

// Sets only what the strips pass in. Hovered, pressed, enabled and checked keep their defaults;
// callers change them on the returned item before handing it to AddButton().
ButtonRendererItem item(int id, const QString& label, int kind, COLORREF fill = 0xF0F0F0)
{
    ButtonRendererItem it;
    it.id = id;
    it.label = label;
    it.kind = kind;
    it.fill = fill;
    return it;
}
} // namespace

TEST(RenderSheets, ButtonStrips)
{
    std::vector<Tile> tiles;
    const COLORREF backgrounds[] = {0xFFFFFF, 0x3C3C3C, 0xF5E6D8};
    for (COLORREF bg : backgrounds) {
        // The variant number drives four settings: the toggle is checked in 0 and 2, the pill
        // shape starts at 2, spinAngle goes 0, 45, 90, 135, and 3 alone is 420 wide. With three
        // backgrounds that makes 12 tiles.
        for (int variant = 0; variant < 4; ++variant) {
            ButtonRenderer r;
            r.background = bg;
            r.layoutMode = 1;
            r.AddButton(item(1, "Normal", 0));
            auto hov = item(2, "Hover", 0, 0xCBF4B2);
            hov.hovered = true;
            r.AddButton(hov);
            auto pr = item(3, "Pressed", 0, 0xBDB2F4);
            pr.pressed = true;
            r.AddButton(pr);
            auto dis = item(4, "Disabled", 0);
            dis.enabled = false;
            r.AddButton(dis);
            auto tog = item(5, "Toggle", 4);
            tog.checked = variant % 2 == 0;
            r.AddButton(tog);
            r.AddButton(item(6, "Busy", 5));
            r.AddButton(item(7, "Menu", 6));
            r.AddButton(item(8, "Group", 7));
            r.AddButton(item(9, "member", 0));
            r.AddButton(item(0, "label", 3));
            r.AddButton(item(10, "<sel>", 9, 0xB2E5F4));
            r.pillShape = variant >= 2;
            r.spinAngle = 45.0f * variant;
            const int width = variant == 3 ? 420 : 900; // the last one is shrunk
            // The pixels of a new QImage are undefined and nothing fills them here, so Draw() has
            // to cover the whole strip.
            QImage img(width, 44, QImage::Format_RGB32);
            QPainter p(&img);
            r.Draw(&p, {0, 0, width, 44});
            p.end();
            tiles.push_back({QString("bg %1 %2").arg(bg, 6, 16, QChar('0')).arg(variant == 3 ? "shrunk" : (r.pillShape ? "pill" : "box")), img});
        }
    }
    EXPECT_TRUE(drawnSomething(saveSheet("button_strips", tiles, 1)));
}

TEST(RenderSheets, ButtonsStaticsAndScrollBars)
{
    std::vector<Tile> tiles;
    for (COLORREF base : {0xFFFFFFu, 0x303030u}) {
        for (bool down : {false, true}) {
            CArrowButton a;
            a.baseColor = base;
            a.resize(17, 24);
            // setDown() gives the pressed look without pressed or clicked signals, so nothing
            // connected to a click runs.
            a.setDown(down);
            tiles.push_back({down ? "arrow pressed" : "arrow", shot(a)});
        }
    }
    for (int state = 0; state < 3; ++state) {
        CIconButton b;
        QImage strip(32, 16, QImage::Format_RGB32);
        strip.fill(QColor(255, 0, 255));
        QPainter sp(&strip);
        sp.fillRect(3, 3, 10, 10, QColor(0x30, 0x70, 0xC0));
        sp.end();
        b.LoadImageList(strip);
        b.resize(60, 24);
        if (state == 1) hover(b);
        if (state == 2) b.setDown(true);
        tiles.push_back({QStringList{"icon", "icon hover", "icon pressed"}[state], shot(b)});
    }
    for (int state = 0; state < 3; ++state) {
        CComboButton c(state == 2 ? QString("A rather long choice that will not fit") : QString("Template"));
        c.resize(150, 24);
        if (state == 1) hover(c);
        if (state == 2) c.setDown(true);
        tiles.push_back({QStringList{"combo", "combo hover", "combo pressed long"}[state], shot(c)});
    }
    for (int scheme = 0; scheme < 3; ++scheme) {
        CHeadStatic h("Section Header", nullptr, scheme);
        h.resize(200, 22);
        tiles.push_back({QString("header scheme %1").arg(scheme), shot(h)});
    }
    CHelpStatic help;
    help.text = "Help text explains what this dialog does.";
    // Eight wrapping paragraphs overfill the 140 high box; otherwise there would be nothing to
    // scroll and the two help pictures would look alike.
    for (int i = 0; i < 8; ++i)
        help.AppendLine("Another paragraph of help that wraps over several lines of the box.");
    help.resize(220, 140);
    tiles.push_back({"help", shot(help)});
    // 120 is one notch of an ordinary wheel and a negative value turns it towards the user, so
    // this is two notches down. The same control is shot before and after, so the order matters.
    help.wheelBy(-120);
    help.wheelBy(-120);
    tiles.push_back({"help scrolled", shot(help)});

    for (int state = 0; state < 3; ++state) {
        QImage img(40, 160, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        FlatVScrollBar v;
        // The offset is negative when scrolled. The range below gives 160, the image's height, and
        // 400, so -150 lies between 0 and 160 - 400 = -240 and the thumb shows away from either
        // end.
        v.m_nOffset = -150;
        v.SetRange(160, 400);
        v.m_bHover = state == 1;
        v.m_bDragging = state == 2;
        v.Draw(&p, 0, 40, 0);
        p.end();
        tiles.push_back({QStringList{"vbar", "vbar hover", "vbar drag"}[state], img});
    }
    EXPECT_TRUE(drawnSomething(saveSheet("buttons_statics_bars", tiles)));
}

TEST(RenderSheets, ColourControls)
{
    std::vector<Tile> tiles;
    CColorWell plain(nullptr, 0xB2E5F4, false);
    plain.resize(100, 24);
    tiles.push_back({"well", shot(plain)});
    CColorWell jitter(nullptr, 0x4080C0, true);
    // A fixed sequence replaces the random source, so the jitter is the same in every run: 0,
    // 7919, 15838, 23757, 31676, then 39595 % 32768 = 6827.
    jitter.random = [n = 0]() mutable { return (n++ * 7919) % 32768; };
    jitter.resize(100, 24);
    tiles.push_back({"well jitter", shot(jitter)});
    for (int sel = 0; sel < 2; ++sel) {
        CColorfulButton bar;
        bar.caption = "Word View";
        bar.AddItem("Simple", 0xFFFFFF, 0);
        bar.AddItem("Colored", 0xBDB2F4, 0);
        bar.AddItem("Buttonized", 0xCBF4B2, 1);
        bar.AddItem("Categorized", 0xB2E5F4, 2);
        bar.selectedIndex = sel * 2;
        bar.resize(bar.CalcWidth(), 36);
        tiles.push_back({QString("bar selected %1").arg(sel * 2), shot(bar)});
    }
    for (bool enabled : {true, false}) {
        CColorEdit e;
        e.setBackgroundColor(0xD7FBFF);
        e.setText("coloured edit");
        e.setEnabled(enabled);
        e.resize(140, 24);
        tiles.push_back({enabled ? "edit" : "edit disabled", shot(e)});
    }
    for (COLORREF c : {0x0000FFu, 0x808080u, 0x3CB371u}) {
        CColorWheelCtrl w;
        w.resize(200, 260);
        w.SetColor(c);
        tiles.push_back({QString("wheel %1").arg(c, 6, 16, QChar('0')), shot(w)});
    }
    EXPECT_TRUE(drawnSomething(saveSheet("colour_controls", tiles, 3)));
}

TEST(RenderSheets, TabBars)
{
    std::vector<Tile> tiles;
    for (int style : {3, 2}) {
        CNewTabBar k;
        k.m_nStyle = style;
        for (int i = 0; i < 6; ++i)
            k.AddTab(QString("Kind %1").arg(i == 5 ? 12 : i + 1), unsigned(i + 1), i == 5 ? 112u : unsigned(i + 1));
        k.m_nCurrent = 1;
        k.resize(700, 2 * k.m_nFontHeight + 4);
        tiles.push_back({QString("kinds style %1").arg(style), shot(k)});
    }
    CNewTabBar c;
    c.m_nStyle = 2;
    // In colour mode the third argument of AddTab() is the tab's colour; the other bars here pass
    // plain numbers there.
    c.m_bColorMode = true;
    for (auto [label, colour] : {std::pair{"All Words", 0xFFFFFFu}, {"Short", 0xE0E0E0u}, {"Long", 0xD0D0D0u},
                                 {".Nouns", 0xB2E5F4u}, {"Verbs", 0xCBF4B2u}, {"Adjectives", 0xBDB2F4u}})
        c.AddTab(label, 1, colour);
    c.m_nCurrent = 3;
    c.resize(700, 2 * c.m_nFontHeight + 4);
    tiles.push_back({"colour mode", shot(c)});
    CNewTabBar m;
    m.m_bMultiRow = true;
    for (int i = 0; i < 14; ++i)
        m.AddTab(QString("Tab %1").arg(i), unsigned(i + 1), i == 6 ? 1001u : unsigned(i % 5));
    m.m_nCurrent = 4;
    m.resize(420, 6 * m.m_nFontHeight);
    tiles.push_back({"multi-row", shot(m)});
    EXPECT_TRUE(drawnSomething(saveSheet("tab_bars", tiles, 1)));
}

TEST(RenderSheets, EditsListsAndBanners)
{
    std::vector<Tile> tiles;
    for (int variant = 0; variant < 3; ++variant) {
        CRevCounterWnd g;
        g.m_strTitle = "Color Tag";
        g.m_nFontHeight = 20;
        g.m_nValueWidth = 30;
        g.m_nCount = 7;
        g.m_nValue = 3;
        if (variant == 1) g.m_values = {0x0000FF, 0x00FF00, 0xFF0000};
        if (variant == 2) g.setEnabled(false);
        g.resize(200, 24);
        tiles.push_back({QStringList{"gauge", "gauge colours", "gauge disabled"}[variant], shot(g)});
    }
    CSelectorWindow sel;
    sel.m_items = {{"Summary", "Favorites", "short", 1, false}, {"Rewrite", "Style", "longer text", 2, false},
                   {"Tone", "Style", "", 3, false}, {"Q & A", "", "", 4, false}};
    // m_items is filled directly, so the rows have to be rebuilt by hand. The scroll range comes
    // after that and after resize(), as it depends on the rows and the height.
    sel.RebuildRows();
    sel.resize(320, 200);
    sel.UpdateScrollRange();
    sel.SelectItemById(2);
    tiles.push_back({"selector", shot(sel)});

    CTitleEdit te;
    te.cueText = "Untitled";
    te.showCue();
    te.resize(160, 24);
    tiles.push_back({"title edit cue", shot(te)});
    for (int variant = 0; variant < 3; ++variant) {
        CTitleWnd t;
        t.resize(300, variant == 2 ? 50 : 34);
        t.highlight = variant == 1;
        t.lineCount = variant == 2 ? 2 : 1;
        t.SetTitle("Chapter One", "the beginning", variant == 0, 0xB2E5F4);
        tiles.push_back({QStringList{"banner underline", "banner highlight", "banner two lines"}[variant], shot(t)});
    }
    for (int variant = 0; variant < 3; ++variant) {
        CDrawWordwnd w;
        w.resize(260, 40);
        // Variant 0 keeps what a new control shows; the others pass one empty word each, to
        // picture either bubble alone.
        if (variant == 1) w.SetWords("", 0, "alone", 0x202020);
        if (variant == 2) w.SetWords("first", 0xDCDCFF, "", 0);
        tiles.push_back({QStringList{"bubbles", "second only", "first only"}[variant], shot(w)});
    }
    QImage arrows(260, 120, QImage::Format_RGB32);
    arrows.fill(Qt::white);
    {
        QPainter p(&arrows);
        BezierArrow a;
        a.Draw(&p, 20, 20, 240, 100, 120, 0, 140, 120, 0x4040C0, 1.0f, 1.5f);
        a.filled = false;
        a.Draw(&p, 20, 100, 120, 20, 20, 20, 120, 100, 0x208020, 1.0f, 1.0f);
    }
    tiles.push_back({"bezier arrows", arrows});
    QWidget host;
    host.resize(220, 60);
    // A child on the stack must be declared after its parent: it is then destroyed first and
    // leaves host's child list, where host would otherwise delete it. mini is created under host
    // and is declared later for the same reason.
    QWidget below(&host);
    below.setGeometry(0, 0, 220, 60);
    CMiniButtons mini;
    QImage icons(64, 12, QImage::Format_RGB32);
    icons.fill(QColor(255, 0, 255));
    QPainter ip(&icons);
    for (int i = 0; i < 4; ++i) ip.fillRect(i * 16 + 3, 2, 10, 8, QColor(0x80, 0x80, 0x80));
    ip.end();
    mini.LoadImageStrip(icons);
    mini.CreateAbovePlaceholder(&host, &below);
    mini.AddButton("a", 1, 0, 0);
    mini.AddButton("b", 1, 1, 1);
    mini.AddButton("", 1, 2, 2);
    mini.AddButton("d", 1, 0, 3);
    // States are written straight into the control, after its buttons are added, so the shot shows
    // them without pointer events.
    mini.m_states[1] = 1;
    mini.m_states[3] = 10;
    tiles.push_back({"mini buttons", shot(mini)});
    for (int state = 0; state < 3; ++state) {
        CMonoButton mb;
        mb.resize(40, 24);
        if (state == 1) hover(mb);
        if (state == 2) mb.setDown(true);
        tiles.push_back({QStringList{"mono", "mono hover", "mono pressed"}[state], shot(mb)});
    }
    EXPECT_TRUE(drawnSomething(saveSheet("edits_lists_banners", tiles, 4)));
}

TEST(RenderSheets, WordGraphAndBrowser)
{
    std::vector<Tile> tiles;
    for (int percent : {100, 151}) {
        CFroceDirectedGraph g;
        // Each graph gets its own generator starting from 1, so both draw from the same numbers,
        // run after run. Unsigned arithmetic wraps around by definition, and the upper bits give 0
        // to 32767; the first value is 1103527590 >> 16 = 16838. It is set before any node is
        // added, so placing them can already use it.
        g.random = [n = 1u]() mutable { n = n * 1103515245u + 12345u; return int((n >> 16) % 32768u); };
        g.applySizes(12, percent);
        g.resize(420, 300);
        g.AddRootNode("lantern", 0xFFFFFF, 0);
        for (const char* w : {"lamp", "light", "torch", "beacon", "glow", "flare", "candle", "<#ROOT>start"})
            g.AddNode(w, 0xC2DFFF, 0);
        g.AddShadedNode("shade", 0x80C0FF, 0);
        g.AddSecondaryNode("second");
        // Steps the layout by hand, with the geometry worked out after each step, so the picture
        // does not depend on timing.
        for (int i = 0; i < 120; ++i) {
            g.step();
            g.computeGeometry(g.size());
        }
        g.m_nHover = 2;
        tiles.push_back({QString("graph %1%").arg(percent), shot(g)});
    }
    twtest::TempDir dir;
    QDir().mkpath(dir.path() + "/Folder");
    for (int i = 0; i < 5; ++i) {
        QImage img(240, 160, QImage::Format_RGB32);
        img.fill(QColor::fromHsv(i * 60, 160, 220));
        img.save(dir.path() + QString("/picture%1.png").arg(i));
    }
    CMultipleSelectorBrowser b;
    b.loaderIntervalMs = 10;
    b.ScanFolder(dir.path());
    b.resize(3 * 170 + 10, 400);
    b.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&b));
    b.Init();
    // Painting asks for the thumbnails and the loader started by Init() fetches them off the
    // window thread, so the shot has to wait until all five are there. The folder does not count.
    b.repaint();
    TW_WAIT_EQ(b.loadedThumbnails(), 5);
    b.m_nFocus = 3;
    tiles.push_back({"browser", shot(b)});
    // All five picture names contain "p" and "Folder" does not, so the search still lists five
    // pictures and the count to wait for stays 5.
    b.typeKey(Qt::Key_P, {});
    b.repaint();
    TW_WAIT_EQ(b.loadedThumbnails(), 5);
    tiles.push_back({"browser search", shot(b)});
    // Stops the loader while the browser and the folder it reads from still exist.
    b.stopLoader();
    EXPECT_TRUE(drawnSomething(saveSheet("graph_browser", tiles, 2)));
}
