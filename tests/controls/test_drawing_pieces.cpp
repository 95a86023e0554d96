#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "controls/BezierArrow.h"
#include "controls/PictureCombo.h"
#include "controls/TitleControls.h"
#include "controls/WordBubble.h"
#include "support/TestSupport.h"
#include "support/TextEvents.h"
#include "controls/WaitUntil.h"

using namespace tw;

TEST(BezierArrow, SamplingAndHead)
{
    std::vector<QPoint> pts;
    BezierArrow::SampleCurve(pts, 0, 0, 100, 0, 0, 0, 100, 0, 5);
    ASSERT_EQ(pts.size(), 5u);
    EXPECT_EQ(pts.front(), QPoint(0, 0));
    EXPECT_EQ(pts.back(), QPoint(100, 0));
    EXPECT_EQ(pts[2], QPoint(50, 0));
    BezierArrow::SampleCurve(pts, 0, 0, 0, 100, 100, 0, 100, 100, 3);
    EXPECT_EQ(pts[1], QPoint(75, 50)); // 3/8 * 100 * 2 at t = 0.5

    BezierArrow a;
    EXPECT_NEAR(a.headLength(7.0f), 9.59f, 0.01f);
    BezierArrow::SampleCurve(pts, 0, 0, 100, 0, 30, 0, 70, 0, 101);
    const auto head = a.headTriangle(pts, 7.0f);
    ASSERT_EQ(head.size(), 3u);
    EXPECT_EQ(head[0], QPointF(100, 0));
    EXPECT_NEAR(head[1].x(), 90, 1.5); // base about 9.6 pixels back
    EXPECT_NEAR(std::abs(head[1].y() - head[2].y()), 7.0, 0.01);
}

TEST(BezierArrow, DrawingLimits)
{
    QImage img(120, 120, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    BezierArrow a;
    a.pointCount = 2;
    a.Draw(&p, 10, 10, 11, 11, 10, 10, 11, 11, 0x0000FF, 1.0f, 1.0f); // 1 pixel apart: nothing
    EXPECT_EQ(a.pointCount, 2);
    EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::white));
    a.Draw(&p, 10, 10, 100, 100, 50, 10, 60, 100, 0x0000FF, 1.0f, 1.0f);
    EXPECT_EQ(a.pointCount, 4); // raised
    p.end();
    EXPECT_EQ(img.pixelColor(10, 10).red(), 255);
    EXPECT_LT(img.pixelColor(10, 10).green(), 100); // start dot
}

TEST(WordBubble, LayoutColoursAndSizes)
{
    CDrawWordwnd w;
    w.setSizesFrom(12, true);
    EXPECT_EQ(w.fontHeight, 17);
    EXPECT_EQ(w.bubbleHeight, 29);
    EXPECT_EQ(CDrawWordwnd::secondTextColor(0x202020), 0xFFFFFFu);
    EXPECT_EQ(CDrawWordwnd::secondTextColor(0xFFDCDC), 0x000000u);

    w.first.clear();
    auto l = w.layout(400, 60);
    EXPECT_FALSE(l.hasFirst);
    const int w2 = l.bubble2.width();
    const int total = w.fontHeight / 2 + w2; // no first word: the group is half a font height and bubble 2
    EXPECT_EQ(l.bubble2.left, w.fontHeight / 2 + (400 - total) / 2);

    w.first = "Plum";
    w.second.clear();
    l = w.layout(400, 60);
    EXPECT_TRUE(l.hasFirst);
    EXPECT_FALSE(l.hasSecond);
    EXPECT_LE(std::abs(l.bubble1.left - (400 - (l.bubble1.right + w.bubbleHeight + 1))), 1);

    const auto zz = CDrawWordwnd::zigzag(13, 20, 17);
    EXPECT_EQ(zz, (std::vector<QPoint>{{13, 17}, {15, 19}, {17, 17}, {19, 19}, {20, 18}}));
}

TEST(TitleEdit, CueText)
{
    QWidget host;
    auto* e = new CTitleEdit(&host);
    auto* other = new QLineEdit(&host);
    other->move(0, 40);
    e->cueText = "Untitled";
    e->SetFontHeight(15);
    EXPECT_EQ(e->lineHeight, 27);
    e->SetFontHeight(16);
    EXPECT_EQ(e->lineHeight, 28);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));

    e->setFocus();
    other->setFocus(); // empty edit loses the focus: cue shown
    EXPECT_TRUE(e->cueShown());
    EXPECT_EQ(e->text(), "Untitled");
    EXPECT_EQ(e->GetTitleText(), "");
    EXPECT_EQ(e->windowText(), "");
    EXPECT_EQ(e->palette().color(QPalette::Text), toQColor(0x808D8B));
    e->SetWindowText(""); // ignored while the cue is shown
    EXPECT_TRUE(e->cueShown());

    e->setFocus();
    QTest::keyClick(e, Qt::Key_A); // typing clears the cue first
    EXPECT_EQ(e->text(), "a");
    EXPECT_FALSE(e->cueShown());
    EXPECT_EQ(e->GetTitleText(), "a");

    e->SetWindowText("Untitled"); // the cue text set as text by the owner
    EXPECT_FALSE(e->cueShown());
    EXPECT_EQ(e->GetTitleText(), "");
}

// Text that reaches an empty title edit another way than a plain key (a dead
// key's or compose sequence's letter, an input method's composition, a drop,
// a middle-button paste) ends the grey cue first and is kept whole, as typed
// keys are; the edit's own undo never brings the cue back as text.
using twtest::commitText;
using twtest::composeText;
using twtest::dropText;

TEST(TitleEdit, TextThatComesAnyWayEndsTheCueAndIsKept)
{
    const bool selection = QGuiApplication::clipboard()->supportsSelection();
    const struct {
        const char* name;
        std::function<void(CTitleEdit*)> bring;
        QString expected;
    } cases[] = {
        {"dead key, then keys", [](CTitleEdit* e) {
             commitText(e, QStringLiteral("Ü"));
             QTest::keyClicks(e, QStringLiteral("ber den Fluss"));
         }, QStringLiteral("Über den Fluss")},
        {"dead keys only", [](CTitleEdit* e) {
             commitText(e, QStringLiteral("É"));
             commitText(e, QStringLiteral("à"));
         }, QStringLiteral("Éà")},
        {"input method", [](CTitleEdit* e) {
             composeText(e, QStringLiteral("du"));
             EXPECT_EQ(e->text(), QString());   // the cue went with the composition's start
             EXPECT_FALSE(e->cueShown());
             composeText(e, QStringLiteral("duhe"));
             commitText(e, QStringLiteral("渡河"));
         }, QStringLiteral("渡河")},
        {"drop", [](CTitleEdit* e) { dropText(e, QStringLiteral("Fluss")); }, QStringLiteral("Fluss")},
        {"middle-button paste", [selection](CTitleEdit* e) {
             if (!selection) {   // no selection clipboard on this platform
                 e->setFocus();
                 QTest::keyClicks(e, QStringLiteral("Fluss"));
                 return;
             }
             QGuiApplication::clipboard()->setText(QStringLiteral("Fluss"), QClipboard::Selection);
             QTest::mouseClick(e, Qt::MiddleButton, Qt::NoModifier, QPoint(e->width() - 4, e->height() / 2));
         }, QStringLiteral("Fluss")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        auto* e = new CTitleEdit(&host);
        e->resize(200, 24);
        auto* other = new QLineEdit(&host);
        other->move(0, 40);
        e->cueText = QStringLiteral("<Enter label here>");
        e->showCue();
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        e->setFocus();
        ASSERT_TRUE(e->cueShown());
        QSignalSpy changes(e, &QLineEdit::textChanged);
        c.bring(e);
        EXPECT_FALSE(e->cueShown());
        EXPECT_EQ(e->text(), c.expected);
        EXPECT_EQ(e->GetTitleText(), c.expected);
        // The owner heard the whole title last.
        ASSERT_FALSE(changes.isEmpty());
        EXPECT_EQ(changes.back().at(0).toString(), c.expected);
        while (e->isUndoAvailable())
            e->undo();
        EXPECT_NE(e->text(), e->cueText);
        other->setFocus();   // left empty or not, never the cue as the title
        EXPECT_EQ(e->GetTitleText(), e->text().isEmpty() || e->cueShown() ? QString() : e->text());
        EXPECT_FALSE(e->GetTitleText().contains(e->cueText));
    }
}

// A text the program gives a field (a new document's title, a new item's
// caption) is selected however the field takes the focus (a click, Tab, the
// program), and the writer's first text, however it comes, takes its place
// whole: never added to it, never brought back by the edit's own undo.
TEST(TitleEdit, GivenTextGivesWayToTheWritersFirstTextWhole)
{
    const QString given = QStringLiteral("Untitled Document <Type here to change>");
    const bool selection = QGuiApplication::clipboard()->supportsSelection();
    const struct {
        const char* name;
        std::function<void(CTitleEdit*)> bring;
        QString expected;
    } ways[] = {
        {"typed", [](CTitleEdit* e) { QTest::keyClicks(e, QStringLiteral("Chapter One")); },
         QStringLiteral("Chapter One")},
        {"dead key, then keys", [](CTitleEdit* e) {
             commitText(e, QStringLiteral("É"));
             QTest::keyClicks(e, QStringLiteral("poque"));
         }, QStringLiteral("Époque")},
        {"input method", [](CTitleEdit* e) {
             composeText(e, QStringLiteral("zh"));
             composeText(e, QStringLiteral("zhang"));
             commitText(e, QStringLiteral("章"));
         }, QStringLiteral("章")},
        {"drop", [](CTitleEdit* e) { dropText(e, QStringLiteral("Letter arrives")); }, QStringLiteral("Letter arrives")},
        {"paste key", [](CTitleEdit* e) {
             QGuiApplication::clipboard()->setText(QStringLiteral("Chapter One"));
             QTest::keySequence(e, QKeySequence::Paste);
         }, QStringLiteral("Chapter One")},
        {"middle-button paste", [selection](CTitleEdit* e) {
             if (!selection) {   // no selection clipboard on this platform
                 QTest::keyClicks(e, QStringLiteral("Chapter One"));
                 return;
             }
             QGuiApplication::clipboard()->setText(QStringLiteral("Chapter One"), QClipboard::Selection);
             QTest::mouseClick(e, Qt::MiddleButton, Qt::NoModifier, QPoint(e->width() / 2, e->height() / 2));
         }, QStringLiteral("Chapter One")},
        {"caret moved, then keys", [](CTitleEdit* e) {
             QTest::keyClick(e, Qt::Key_End);
             QTest::keyClick(e, Qt::Key_Left);
             QTest::keyClicks(e, QStringLiteral("One"));
         }, QStringLiteral("One")},
        {"Backspace, then keys", [](CTitleEdit* e) {
             QTest::keyClick(e, Qt::Key_Backspace);
             QTest::keyClicks(e, QStringLiteral("One"));
         }, QStringLiteral("One")},
    };
    const struct {
        const char* name;
        std::function<void(CTitleEdit*, QLineEdit*)> focus;
    } focusWays[] = {
        {"click", [](CTitleEdit* e, QLineEdit*) {
             QTest::mouseClick(e, Qt::LeftButton, Qt::NoModifier, QPoint(e->width() / 3, e->height() / 2));
         }},
        {"Tab", [](CTitleEdit*, QLineEdit* other) { QTest::keyClick(other, Qt::Key_Tab); }},
        {"the program", [](CTitleEdit* e, QLineEdit*) { e->setFocus(Qt::OtherFocusReason); }},
    };
    for (const auto& f : focusWays) {
        for (const auto& w : ways) {
            SCOPED_TRACE(std::string(f.name) + ", " + w.name);
            QWidget host;
            auto* e = new CTitleEdit(&host);
            e->resize(300, 24);
            auto* other = new QLineEdit(&host);
            other->move(0, 40);
            e->ShowGivenText(given);
            host.show();
            host.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
            other->setFocus();
            ASSERT_TRUE(other->hasFocus());
            f.focus(e, other);
            ASSERT_TRUE(e->hasFocus());
            EXPECT_EQ(e->selectedText(), given);
            QStringList heard;
            QObject::connect(e, &QLineEdit::textChanged, [&](const QString& t) { heard << t; });
            w.bring(e);
            EXPECT_EQ(e->text(), w.expected);
            EXPECT_EQ(e->GetTitleText(), w.expected);
            EXPECT_FALSE(e->givenTextShown());
            ASSERT_FALSE(heard.isEmpty());
            EXPECT_EQ(heard.back(), w.expected);
            for (const QString& t : heard)
                EXPECT_FALSE(t.contains(QStringLiteral("<Type"))) << t.toStdString();
            while (e->isUndoAvailable())
                e->undo();
            EXPECT_FALSE(e->text().contains(QStringLiteral("<Type")));
            other->setFocus();
            EXPECT_FALSE(e->text().contains(QStringLiteral("<Type")));
        }
    }
}

TEST(TitleWnd, GeometryColoursAndClick)
{
    CTitleWnd t;
    t.resize(300, 50);
    t.smallSize = 13;
    t.largeSize = 22;
    t.lineCount = 2;
    EXPECT_EQ(t.bandRect(), (WRect{0, 44, 300, 50}));
    EXPECT_EQ(t.subtitleRect().top, 16);
    EXPECT_EQ(t.subtitleRect().bottom, 44);

    struct Case { int r, g, b; COLORREF text; };
    for (const Case c : {Case{200, 200, 200, 0x000000}, Case{40, 60, 200, 0xFFFFFF}}) {
        QImage img(8, 4, QImage::Format_RGB888);
        img.fill(QColor(c.r, c.g, c.b));
        ASSERT_EQ(t.picture.FromQImage(img), 0);
        EXPECT_EQ(t.PickTextColor(), c.text);
        EXPECT_EQ(t.background, RGB(c.r, c.g, c.b));
    }

    // A picture file fills the banner's height at the right; the title may run over it.
    twtest::TempDir dir;
    QImage pic(40, 20, QImage::Format_RGB32);
    pic.fill(QColor(40, 60, 200));
    ASSERT_TRUE(pic.save(dir.file("banner.png")));
    t.LoadPictureFile(dir.file("banner.png"));
    EXPECT_EQ(t.pictureMode, 1);
    EXPECT_EQ(t.textOverPicture, 1);
    EXPECT_EQ(int(t.picture.Height()), 50);
    EXPECT_EQ(int(t.picture.Width()), 100);

    t.notificationCode = 5;
    t.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t));
    QSignalSpy spy(&t, &NotifyingWidget::notify);
    QTest::mouseClick(&t, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(controls_test::waitForSignal(spy));
    EXPECT_EQ(spy.at(0).at(0).toInt(), 5);
}


// The banner keeps the last picture file it decoded: the same file, of the
// same size and modification time, is shown again without being read, and a
// file that changed or went missing is read again.
TEST(TitleWnd, APictureFileIsReadAgainOnlyWhenItChanged)
{
    twtest::ensureApp();
    twtest::TempDir dir;
    const QString path = dir.file("assistant.bmp");
    const auto write = [&path](const QColor& colour, int width, const QDateTime& modified) {
        QImage img(width, 20, QImage::Format_RGB32);
        img.fill(colour);
        ASSERT_TRUE(img.save(path, "BMP"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    const QDateTime when = QDateTime::currentDateTime().addSecs(-60);
    CTitleWnd t;
    t.resize(300, 50);
    const auto shownColour = [&t] {
        t.PickTextColor();
        return t.background;
    };

    write(QColor(40, 60, 200), 40, when);
    t.LoadPictureFile(path);
    EXPECT_EQ(shownColour(), RGB(40, 60, 200));
    EXPECT_EQ(int(t.picture.Width()), 100);

    // Other pixels of the same size under the same time: taken for the same file.
    write(QColor(200, 30, 30), 40, when);
    t.LoadPictureFile(path);
    EXPECT_EQ(shownColour(), RGB(40, 60, 200));
    EXPECT_EQ(int(t.picture.Width()), 100);
    EXPECT_EQ(int(t.picture.Height()), 50);

    struct Case {
        const char* change;
        QColor colour;
        int width;
        QDateTime modified;
        int shownWidth;
    };
    const Case cases[] = {
        {"same size, later time", QColor(200, 30, 30), 40, when.addSecs(10), 100},
        {"other size, same time", QColor(30, 160, 30), 60, when.addSecs(10), 150},
        {"other size, earlier time", QColor(90, 90, 90), 20, when, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        write(c.colour, c.width, c.modified);
        t.LoadPictureFile(path);
        EXPECT_EQ(shownColour(), RGB(c.colour.red(), c.colour.green(), c.colour.blue()));
        EXPECT_EQ(int(t.picture.Width()), c.shownWidth);
        EXPECT_EQ(t.pictureMode, 1);
        EXPECT_EQ(t.textOverPicture, 1);
    }

    // A missing file shows no picture, and is read again once it is back.
    ASSERT_TRUE(QFile::remove(path));
    t.LoadPictureFile(path);
    EXPECT_TRUE(t.picture.IsEmpty());
    write(QColor(90, 90, 90), 20, when);
    t.LoadPictureFile(path);
    EXPECT_EQ(shownColour(), RGB(90, 90, 90));
    EXPECT_EQ(int(t.picture.Width()), 50);
}


// A title too wide for its place ("Thesaurus Loaded" in a narrow pane) is
// drawn smaller, and past that shortened with an ellipsis, never cut off.
TEST(TitleWnd, ALongTitleIsMadeSmallerThenShortenedNeverCut)
{
    twtest::ensureApp();
    QFont font;
    font.setPixelSize(20);
    font.setBold(true);
    const QString title = QStringLiteral("Thesaurus Loaded");
    const int full = QFontMetrics(font).horizontalAdvance(title);
    const struct { int width; bool whole; bool smaller; } cases[] = {
        {full + 10, true, false},   // fits: as it is
        {full * 9 / 10, true, true},  // a little too wide: smaller
        {full / 3, false, true},    // far too wide: smallest, with an ellipsis
    };
    for (const auto& c : cases) {
        const CTitleWnd::FittedTitle f = CTitleWnd::FitTitle(font, title, c.width);
        EXPECT_EQ(f.text == title, c.whole) << c.width << " " << f.text.toStdString();
        EXPECT_EQ(f.font.pixelSize() < 20, c.smaller) << c.width;
        EXPECT_GE(f.font.pixelSize(), 14) << c.width;
        EXPECT_LE(QFontMetrics(f.font).horizontalAdvance(f.text), c.width) << c.width;
        if (!c.whole) {
            EXPECT_TRUE(f.text.endsWith(QChar(0x2026))) << f.text.toStdString();
        }
    }
}

TEST(PictureCombo, PicturesColoursAndCache)
{
    twtest::TempDir dir;
    QDir().mkpath(dir.path() + "/a");
    QDir().mkpath(dir.path() + "/b");
    QImage img(60, 30, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int y = 0; y < 30; ++y)
        img.setPixelColor(0, y, QColor(20, 20, 60)); // dark left edge
    ASSERT_TRUE(img.save(dir.path() + "/a/thes.jpg", "JPG", 100));
    ASSERT_TRUE(img.save(dir.path() + "/b/thes.jpg", "JPG", 100));

    CBlackComboBox c;
    const COLORREF colour = c.LoadItemPicture(dir.path() + "/a/thes.jpg");
    EXPECT_TRUE(c.lastLoadOk);
    EXPECT_EQ(int(c.current.Height()), c.itemHeight);
    EXPECT_LT(GetRValue(colour), 80);
    EXPECT_EQ(CBlackComboBox::textColorFor(colour), 0xFFFFFFu);
    c.LoadItemPicture(dir.path() + "/b/thes.jpg");
    EXPECT_EQ(c.cache.GetSize(), 1u); // the key is the file name

    EXPECT_EQ(c.LoadItemPicture(dir.path() + "/missing.jpg"), 0xFFFFFFu);
    EXPECT_FALSE(c.lastLoadOk);
    EXPECT_EQ(c.cache.GetSize(), 1u); // a failed load caches nothing (tried again next time)
    EXPECT_EQ(CBlackComboBox::textColorFor(0xF0F0F0), 0x000000u);

    c.AddItem("Main", dir.path() + "/a/thes.jpg");
    c.AddItem("None", dir.path() + "/missing.jpg");
    QImage canvas(200, c.itemHeight, QImage::Format_RGB32);
    QPainter p(&canvas);
    c.drawItem(&p, canvas.rect(), 1, 0);
    p.end();
    EXPECT_EQ(canvas.pixelColor(2, 2), QColor(Qt::white));
}
