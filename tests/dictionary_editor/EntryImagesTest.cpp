/*
 * Checks the picture side of a dictionary: fitting a size into 260 pixels, adding a picture file
 * to a head word, and the drop, folder and text helpers around that. Tests that add pictures write
 * real PNG files into a temporary folder and pass them through AddImageFile. They then look at two
 * places that must agree, the stored images in d.images.m_entries and the word's own "<#IMG:id>"
 * entries, which are tied together by the id.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include "DictFixtures.h"
#include "support/QtPrinters.h"
#include "dictionary_editor/EntryImages.h"
#include "imaging/ISImageEx.h"
#include "platform/Settings.h"
#include "support/TestSupport.h"

using dicttest::add;
using dicttest::Entry;
using dicttest::entriesOf;

using namespace dicted;

namespace {
// Tests look at the size only, so one plain colour will do. A failed save is reported with EXPECT
// because ASSERT needs a function that returns void.
QString writePicture(const twtest::TempDir& dir, const QString& name, int w, int h)
{
    QImage q(w, h, QImage::Format_RGB888);
    q.fill(QColor(40, 120, 200));
    const QString path = dir.file(name);
    EXPECT_TRUE(q.save(path));
    return path;
}
} // namespace

TEST(EntryImages, PicturesFitInto260Pixels)
{
    // The longer side becomes 260 and the other scales with it: 400x300 gives 300 * 260 / 400 =
    // 195, while 200x200 already fits and stays. Sharpening goes by width alone, when it is more
    // than twice the fitted width: 1000 > 2 * 260 counts, but 2x10000 does not, as 2 is not more
    // than 2 * 1.
    const struct { int w, h, fitW, fitH; bool sharpened; } cases[] = {
        {1000, 500, 260, 130, true},
        {400, 300, 260, 195, false},
        {100, 500, 52, 260, false},   // 100 is not more than twice 52
        {200, 200, 200, 200, false},
        {600, 2000, 78, 260, true},
        // Extreme shapes keep a side of one pixel instead of staying unfitted.
        {2, 10000, 1, 260, false},
        {10000, 2, 260, 1, true},
    };
    for (const auto& c : cases) {
        const PictureFit fit = FitPictureSize(c.w, c.h);
        EXPECT_EQ(fit.width, c.fitW) << c.w << "x" << c.h;
        EXPECT_EQ(fit.height, c.fitH) << c.w << "x" << c.h;
        EXPECT_EQ(fit.sharpened, c.sharpened) << c.w << "x" << c.h;
    }
}

TEST(EntryImages, AddedPictureIsFittedStoredAndNamedByTheFirstEntry)
{
    twtest::TempDir dir;
    CDictionary d;
    add(d, "castle", {{"fortress", 21}});
    ASSERT_TRUE(AddImageFile(d, "castle", writePicture(dir, "wide.png", 1000, 500)));
    ASSERT_TRUE(AddImageFile(d, "castle", writePicture(dir, "small.png", 200, 200)));
    ASSERT_EQ(d.images.m_entries.size(), 2u);
    const CISImageEx& wide = d.images.m_entries[0]->m_image;
    EXPECT_EQ(wide.Width(), 260u);
    EXPECT_EQ(wide.Height(), 130u);
    EXPECT_EQ(d.images.m_entries[1]->m_image.Width(), 200u);
    const int first = d.images.m_entries[0]->m_nId, second = d.images.m_entries[1]->m_nId;
    // A new picture goes in front of the word's entries, so the second one leads and the older
    // meaning comes last.
    EXPECT_EQ(entriesOf(d, "castle"),
              (std::vector<Entry>{{"<#IMG:" + std::to_string(second) + ">", 104},
                                  {"<#IMG:" + std::to_string(first) + ">", 104},
                                  {"fortress", 21}}));
    const DictionaryEntry* e = d.wordStore.Lookup("castle");
    EXPECT_EQ(e->value, 6);
    EXPECT_EQ(e->text.UnpackedLength(), 0);   // stored plain
    EXPECT_EQ(PictureStatusText(d), QStringLiteral("Number of entries 3, images 2"));

    // A picture of extreme shape is stored fitted too.
    ASSERT_TRUE(AddImageFile(d, "moat", writePicture(dir, "thread.png", 2, 10000)));
    // Scaling 10000 down to 260 would leave 2 * 260 / 10000 = 0.052 of a pixel in width, which is
    // held at 1.
    const CISImageEx& thread = d.images.m_entries[2]->m_image;
    EXPECT_EQ(thread.Width(), 1u);
    EXPECT_EQ(thread.Height(), 260u);
}

TEST(EntryImages, FilesWithoutAUsablePictureAddNothing)
{
    twtest::TempDir dir;
    CDictionary d;
    add(d, "castle", {{"fortress", 21}});
    const QString text = dir.write("notes.png", "not a picture at all");
    // A readable PNG, yet refused for its one-pixel side; the 2 pixels of thread.png above are
    // enough.
    const QString thin = writePicture(dir, "thin.png", 1, 40);
    for (const QString& path : {text, thin, dir.file("missing.png")}) {
        QString why;
        EXPECT_FALSE(AddImageFile(d, "castle", path, &why)) << path.toStdString();
        EXPECT_TRUE(why.startsWith("The picture \"" + QFileInfo(path).fileName() + "\" is not added: "))
            << why.toStdString();
    }
    // A refusal must leave neither an entry nor a stored image behind. With no images the status
    // text drops its second half.
    EXPECT_EQ(d.GetEntryCount(), 1);
    EXPECT_TRUE(d.images.m_entries.empty());
    EXPECT_EQ(PictureStatusText(d), QStringLiteral("Number of entries 1"));
}

TEST(EntryImages, ADropAddsItsFirstFileOnly)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/a b.png"), QUrl::fromLocalFile("/tmp/c.png"), QUrl::fromLocalFile("/tmp/d.png")});
    EXPECT_EQ(FirstDroppedFile(data), QStringLiteral("/tmp/a b.png"));
    // A web address has no local path, so it counts as no file, just like a drop without URLs.
    data.setUrls({QUrl("https://example.org/x.png")});
    EXPECT_EQ(FirstDroppedFile(data), QString());
    EXPECT_EQ(FirstDroppedFile(QMimeData()), QString());
}

TEST(EntryImages, TheNextPictureDialogStartsInTheLastFolder)
{
    twtest::TempDir dir;
    // Keeps the remembered folder in a file of this test; the last line points the settings away
    // again, so later tests do not use it.
    tw::Settings::setFile(dir.file("settings.ini"));
    RememberPictureFolder(QStringLiteral("/home/me/Pictures/tower.png"));
    EXPECT_EQ(PictureFolder(), QStringLiteral("/home/me/Pictures"));
    // Backslashes are taken as separators too, and the folder comes back with forward slashes.
    RememberPictureFolder(QStringLiteral("C:\\Art\\keep.png"));
    EXPECT_EQ(PictureFolder(), QStringLiteral("C:/Art"));
    tw::Settings::setFile(QString());
}

TEST(EntryImages, AllImagesListsEveryPicture)
{
    twtest::TempDir dir;
    CDictionary d;
    EXPECT_EQ(AllImagesText(d), "no images");
    AddImageFile(d, "castle", writePicture(dir, "a.png", 30, 30));
    AddImageFile(d, "moat", writePicture(dir, "b.png", 30, 30));
    // Ids are given out on adding, so the expected text is built from the stored ones, in the
    // order of adding and across head words.
    const std::string both = "<#IMG:" + std::to_string(d.images.m_entries[0]->m_nId) + ">, <#IMG:"
                             + std::to_string(d.images.m_entries[1]->m_nId) + ">";
    EXPECT_EQ(AllImagesText(d), both);
}
