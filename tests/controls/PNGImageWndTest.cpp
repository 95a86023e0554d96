// The named image cache and the PNG picture window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>

#include "imaging/ImagingTestUtil.h"
#include "core/UserDiffData.h"
#include "imaging/NamedImageCache.h"
#include "controls/PNGImageWnd.h"
#include "support/TestSupport.h"

TEST(NamedImageCache, FindAddReplace)
{
    NamedImageCache cache;
    CISImageEx a, b;
    imgtest::MakePattern(a, 2, 2, 24);
    imgtest::MakePattern(b, 5, 1, 24);
    cache.Add(a, "pin.png", 7);
    int value = -1;
    ASSERT_NE(cache.Find("pin.png", &value), nullptr);
    EXPECT_EQ(value, 7);
    value = -1;
    EXPECT_EQ(cache.Find("Pin.png", &value), nullptr);   // names are case-sensitive
    EXPECT_EQ(value, -1);
    cache.Add(b, "pin.png", 9);
    EXPECT_EQ(cache.GetSize(), 1u);
    EXPECT_EQ(cache.Find("pin.png", &value)->Width(), 5u);
    EXPECT_EQ(value, 9);
    cache.RemoveAll();
    EXPECT_EQ(cache.Find("pin.png"), nullptr);
}

namespace {

class PngWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        CUserDiffData::SetDocumentsRootForTesting(dir.file("Documents"));
        CUserDiffData::SetProgramFolderForTesting(dir.file("bin"));
        QDir().mkpath(dir.file("bin/Dictionaries"));
        // 40x20, left half opaque red, right half fully transparent.
        CISImageEx pic;
        ASSERT_EQ(pic.Create(40, 20, 32), IMG_OK);
        for (unsigned i = 0; i < 800; ++i) {
            const bool left = (i % 40) < 20;
            std::memcpy(pic.Pixels() + i * 4, left ? "\xFF\x00\x00\xFF" : "\x00\x00\x00\x00", 4);
        }
        pic.m_bPngAlpha = true;
        ASSERT_EQ(pic.Save(dir.file("bin/Dictionaries/mark.png")), IMG_OK);
    }
    void TearDown() override
    {
        CUserDiffData::SetDocumentsRootForTesting(QString());
        CUserDiffData::SetProgramFolderForTesting(QString());
    }
    static QImage Grab(CPNGImageWnd& w)
    {
        return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    twtest::TempDir dir;
    NamedImageCache cache;
};

} // namespace

TEST_F(PngWindow, FirstLoadDecidesSizeAndBackground)
{
    CPNGImageWnd first, second;
    first.SetCache(&cache);
    second.SetCache(&cache);
    first.LoadImage("mark.png", 0x00FF00, 10);   // green background
    ASSERT_EQ(first.m_image.Width(), 20u);
    EXPECT_EQ(first.m_image.BitsPerPixel(), 24);
    EXPECT_EQ(first.m_strImageName, QString("mark.png"));
    // The transparent half is flattened onto green.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.m_image.Pixels()) + 19 * 3, 3),
              std::string("\x00\xFF\x00", 3));

    second.LoadImage("mark.png", 0x0000FF, 30);   // another height and background
    EXPECT_EQ(second.m_image.Width(), 20u);
    EXPECT_EQ(second.m_image.Height(), 10u);
    EXPECT_EQ(imgtest::Bytes(second.m_image), imgtest::Bytes(first.m_image));
}

TEST_F(PngWindow, MissingFileAndStates)
{
    CPNGImageWnd w;
    w.SetCache(&cache);
    w.resize(30, 12);
    w.LoadImage("mark.png", 0x000000, 10);
    w.LoadImage("missing.png", 0xFFFFFF, 10);   // keeps the picture it showed, takes the background
    EXPECT_EQ(w.m_image.Width(), 20u);
    EXPECT_EQ(w.m_strImageName, QString("mark.png"));

    QImage shown = Grab(w);
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(255, 0, 0));   // picture at x 5..24
    EXPECT_EQ(shown.pixelColor(2, 5), QColor(255, 255, 255));   // background
    w.m_nState = 1;                                              // no alternate picture
    shown = Grab(w);
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(255, 255, 255));

    CPNGImageWnd blank;
    blank.SetCache(&cache);
    blank.resize(10, 10);
    blank.LoadImage("missing.png", 0x0000FF, 10);
    EXPECT_TRUE(blank.m_image.IsEmpty());
    EXPECT_EQ(Grab(blank).pixelColor(5, 5), QColor(255, 0, 0));
}

TEST_F(PngWindow, FitToClientAndClick)
{
    CPNGImageWnd w(nullptr, 77);
    w.SetCache(&cache);
    w.resize(16, 50);
    w.LoadImageToFit("mark.png", 0xFFFFFF);
    EXPECT_EQ(w.m_image.Width(), 16u);   // width-bound: 16 x 8
    EXPECT_EQ(w.m_image.Height(), 8u);

    QSignalSpy spy(&w, &CPNGImageWnd::notify);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &press);
    EXPECT_EQ(spy.count(), 0);   // queued like a posted message
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 8);
    EXPECT_EQ(spy.at(0).at(1).toInt(), 77);
}
