// One file's pictures share a budget of decoded pixels. Whatever the
// program's own add-picture paths put in a file of any kind that holds
// pictures, the file opens again with every picture whole; what the budget
// had no room for was refused and said. Files beyond the budget (made before
// it) open with the pictures past it as placeholders that are kept as they
// are, named in a message.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>

#include <malloc.h>

#include "dictionary_editor/EntryImages.h"
#include "documents/BoardCanvas.h"
#include "documents/PlannerCanvas.h"
#include "documents/SheetDocuments.h"
#include "documents/TimelineDoc.h"
#include "imaging/ISImageEx.h"
#include "imaging/ImagingInternal.h"
#include "items/TraitsItemList.h"
#include "language/Dictionary.h"
#include "platform/Archive.h"
#include "platform/UiHooks.h"
#include "support/TestSupport.h"

namespace {

// A small budget, so that a few pictures reach it.
constexpr uint64_t kBudget = 150000;

void MakePicture(CISImageEx& p, std::mt19937& rng)
{
    p.Create(2 + rng() % 260, 1 + rng() % 260, 24);
    p.Fill(0x102030u + rng() % 0xC0C0C0u);
}

// What one kind offers: its add paths (one random step each call), and its
// file written and read back.
struct Kind {
    const char* name;
    std::function<void(std::mt19937&)> add;
    std::function<uint64_t()> pixels;
    // Saves the document and reads the file back: the pixels the read copy's
    // pictures take, and its placeholder notes.
    std::function<std::pair<uint64_t, QStringList>()> reopen;
};

template <class Doc>
std::pair<uint64_t, QStringList> Reopen(Doc& doc, const QString& path, const std::function<uint64_t(Doc&)>& pixels)
{
    QString error;
    EXPECT_TRUE(doc.DoSave(path, true, &error)) << error.toStdString();
    Doc back;
    EXPECT_TRUE(back.OnOpenDocument(path, &error)) << error.toStdString();
    return {pixels(back), back.PlaceholderNotes()};
}

} // namespace

TEST(PictureBudget, WhatTheAddPathsPutInAFileOpensAgain)
{
    twtest::TempDir dir;
    const tw::ScopedPixelBudgetForTests budget(kBudget);
    int said = 0;
    twtest::MessageBoxRecorder boxes;
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 rng(seed);
        // Picture files for the paths that take files.
        auto file = [&](std::mt19937& r) {
            CISImageEx p;
            MakePicture(p, r);
            std::string png;
            EXPECT_EQ(p.SaveToDest(png, IMGTYPE_PNG), IMG_OK);
            return dir.write(QStringLiteral("p%1.png").arg(r() % 1000), png);
        };
        CImageDoc board;
        CCharacterDoc character;
        CPlacesDoc place;
        CTimelineDoc timeline;
        CDictionary dictionary;
        TraitsItemList palette;
        CBoardCanvas boardCanvas, characterCanvas, placeCanvas;
        boardCanvas.Bind(&board.Board());
        characterCanvas.Bind(&character.Data().m_board);
        placeCanvas.Bind(&place.Data().m_board);
        PlannerCanvas planner;
        planner.Bind(&timeline.Planner());
        for (CBoardCanvas* c : {&boardCanvas, &characterCanvas, &placeCanvas})
            c->callbacks.tell = [&said](const QString& text) {
                EXPECT_TRUE(text.contains("is not added")) << text.toStdString();
                ++said;
            };
        planner.callbacks.tell = boardCanvas.callbacks.tell;
        // A board step: a picture, or a copy of one already there.
        auto boardStep = [](CBoardCanvas& c, std::mt19937& r) {
            if (r() % 4 == 0 && c.Board().GetCount() > 0) {
                c.SelectItem(int(r() % unsigned(c.Board().GetCount())));
                c.CopySelected();
                c.PasteFromBuffer();
            } else {
                CISImageEx p;
                MakePicture(p, r);
                c.AddPicture(QStringLiteral("photo.jpg"), p);
            }
        };
        // An item list step: a dictionary picture cut to the item height.
        auto listStep = [&said](TraitsItemList& list, std::mt19937& r) {
            const int h = 20 + int(r() % 60);
            CISImageEx p;
            MakePicture(p, r);
            if (list.AddPicture(p, 4 * h, h) == 0)
                ++said;   // the clouds say it (a message box over the cloud)
        };
        const Kind kinds[] = {
            {"image board", [&](std::mt19937& r) { boardStep(boardCanvas, r); },
             [&] { return board.Board().PicturePixels(); },
             [&] {
                 return Reopen<CImageDoc>(board, dir.file("b.img"),
                                          [](CImageDoc& d) { return d.Board().PicturePixels(); });
             }},
            {"character",
             [&](std::mt19937& r) {
                 if (r() % 2)
                     boardStep(characterCanvas, r);
                 else
                     listStep(r() % 2 ? character.Data().m_traits : character.Data().m_custom, r);
             },
             [&] { return character.Data().PicturePixels(); },
             [&] {
                 return Reopen<CCharacterDoc>(character, dir.file("c.chr"),
                                              [](CCharacterDoc& d) { return d.Data().PicturePixels(); });
             }},
            {"place",
             [&](std::mt19937& r) {
                 if (r() % 2)
                     boardStep(placeCanvas, r);
                 else
                     listStep(place.Data().m_mood, r);
             },
             [&] { return place.Data().PicturePixels(); },
             [&] {
                 return Reopen<CPlacesDoc>(place, dir.file("p.plc"),
                                           [](CPlacesDoc& d) { return d.Data().PicturePixels(); });
             }},
            {"timeline",
             [&](std::mt19937& r) {
                 if (r() % 4 == 0 && timeline.Planner().GetCount() > 0) {
                     planner.m_nSelected = int(r() % unsigned(timeline.Planner().GetCount()));
                     planner.CopySelected();
                     planner.PasteItem();
                 } else {
                     planner.InsertPicture(file(r), true);
                 }
             },
             [&] { return timeline.Planner().PicturePixels(); },
             [&] {
                 return Reopen<CTimelineDoc>(timeline, dir.file("t.tml"),
                                             [](CTimelineDoc& d) { return d.Planner().PicturePixels(); });
             }},
            {"dictionary",
             [&](std::mt19937& r) {
                 QString refused;
                 if (!dicted::AddImageFile(dictionary, "word" + std::to_string(r() % 100000), file(r), &refused) &&
                     !refused.isEmpty())
                     ++said;
             },
             [&] { return dictionary.images.StoredPixels(); },
             [&]() -> std::pair<uint64_t, QStringList> {
                 const QString path = dir.file("d.dcc");
                 EXPECT_EQ(dictionary.Save(path), 1);
                 const size_t before = boxes.requests().size();
                 CDictionary back;
                 EXPECT_EQ(back.Load(path), 1);
                 QStringList notes;
                 for (size_t i = before; i < boxes.requests().size(); ++i)
                     notes << boxes.requests()[i].text;
                 return {back.images.StoredPixels(), notes};
             }},
            {"palette", [&](std::mt19937& r) { listStep(palette, r); }, [&] { return palette.PicturePixels(); },
             [&]() -> std::pair<uint64_t, QStringList> {
                 const QString path = dir.file("l.clr");
                 EXPECT_EQ(palette.SaveToFile(path), 1);
                 TraitsItemList back;
                 EXPECT_EQ(back.LoadFromFile(path), 1);
                 QStringList notes;
                 back.CollectPlaceholderNotes(notes, QStringLiteral("the palette"));
                 return {back.PicturePixels(), notes};
             }},
        };
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(testing::Message() << kind.name << ", seed " << seed);
            said = 0;
            for (int step = 0; step < 40; ++step)
                kind.add(rng);
            EXPECT_GT(said, 0);   // the budget was reached, and that was said
            const uint64_t stored = kind.pixels();
            EXPECT_LE(stored, kBudget);
            const auto [readBack, notes] = kind.reopen();
            EXPECT_EQ(readBack, stored);
            EXPECT_TRUE(notes.isEmpty()) << notes.join(u'\n').toStdString();
        }
    }
}

// A board made before the budget, with more pictures than it allows, opens
// whole: the pictures past the budget are placeholders named in the notes
// (by their file names), and saving the board writes them back unchanged.
TEST(PictureBudget, ABoardBeyondTheBudgetOpensWithPlaceholdersAndLosesNothing)
{
    twtest::TempDir dir;
    CImageDoc old;
    for (int i = 0; i < 5; ++i) {
        CISImageEx p;
        p.Create(200, 150, 24);
        p.Fill(0x204060u * unsigned(i + 1));
        old.Board().AddImageItem(QStringLiteral("photo%1.jpg").arg(i + 1), p, 0, 0, 200, 150);
    }
    QString error;
    const QString path = dir.file("old.img");
    ASSERT_TRUE(old.DoSave(path, true, &error));
    const std::string written = twtest::readFile(path);

    const tw::ScopedPixelBudgetForTests budget(3 * 200 * 150);
    CImageDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path, &error)) << error.toStdString();
    ASSERT_EQ(doc.Board().GetCount(), 5);
    const QStringList notes = doc.PlaceholderNotes();
    ASSERT_EQ(notes.size(), 2);
    EXPECT_TRUE(notes[0].startsWith("picture 4 (\"photo4.jpg\"): not opened")) << notes[0].toStdString();
    EXPECT_TRUE(notes[1].startsWith("picture 5 (\"photo5.jpg\"): not opened")) << notes[1].toStdString();
    EXPECT_FALSE(doc.Board().GetAt(2)->m_image.IsPlaceholder());
    EXPECT_EQ(doc.Board().PicturePixels(), 5u * 200u * 150u);
    // No room for another picture, and the board saves as it came.
    CBoardCanvas canvas;
    canvas.Bind(&doc.Board());
    int said = 0;
    canvas.callbacks.tell = [&said](const QString&) { ++said; };
    CISImageEx one;
    one.Create(10, 10, 24);
    canvas.AddPicture(QStringLiteral("more.png"), one);
    EXPECT_EQ(said, 1);
    EXPECT_EQ(doc.Board().GetCount(), 5);
    ASSERT_TRUE(doc.DoSave(path, true, &error));
    EXPECT_EQ(twtest::readFile(path), written);
}

namespace {

// Runs body in a child process in which every buffer past 128 KB is a
// mapping of its own, so that it counts while it is held and not once it is
// freed. peak gets the most memory body's allocations held at once until it
// called the function it is given.
std::string MeasurePeak(const std::function<std::string(const std::function<void()>& measured)>& body, uint64_t& peak)
{
    auto statusBytes = [](const char* key) {
        std::ifstream in("/proc/self/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(key, 0) == 0)
                return uint64_t(std::stoull(line.substr(std::strlen(key)))) * 1024;
        return uint64_t(0);
    };
    const std::string said = twtest::inChild(
        [&]() -> std::string {
            mallopt(M_MMAP_THRESHOLD, 128 * 1024);
            const uint64_t before = statusBytes("VmRSS:");
            std::ofstream("/proc/self/clear_refs") << "5";   // the peak starts again from here
            uint64_t grew = 0;
            const std::string failed = body([&] { grew = statusBytes("VmHWM:") - before; });
            return failed.empty() ? "peak " + std::to_string(grew) : failed;
        },
        {});
    if (said.rfind("peak ", 0) != 0)
        return said;
    peak = std::stoull(said.substr(5));
    return {};
}

} // namespace

// A picture larger than the memory a read may take is read smaller, and its
// block is kept to store it again as it came. A block that is most of its
// file keeps the file's bytes rather than a copy of itself: opening the file
// holds its bytes once, beside the smaller picture, in every kind of file
// that holds pictures, and saving writes the file back as it was.
TEST(PictureBudget, APictureReadSmallerHoldsItsFilesBytesOnce)
{
    if (twtest::underAddressSanitizer())
        GTEST_SKIP() << "the sanitizer keeps a heap of its own";
    CISImageEx noise;   // packs to about its own size
    auto makeNoise = [&noise] {
        noise.Create(3000, 2000, 24);
        std::mt19937 rng(5);
        for (size_t i = 0; i < noise.ByteSize(); ++i)
            noise.Pixels()[i] = uint8_t(rng());
    };
    const uint64_t pictureBytes = 3000 * 2000 * 3;

    // Each opens the file, checks the picture, says the file is open
    // (opened) and saves the file to another.
    struct Reader {
        const char* name;
        std::function<bool(const QString&)> write;
        std::function<std::string(const QString& from, const QString& to, const std::function<void()>& opened)>
            openAndSave;
    };
    // The memory a read may take, and what it leaves the picture beside its
    // block (at least an eighth of it).
    uint64_t memoryBytes = 0, pictureRoom = 0;
    auto checkPicture = [&](const CISImageEx& p) -> std::string {
        if (!p.IsPlaceholder() || p.PlaceholderReason() != CISImageEx::KeptReason::Scaled)
            return "not read smaller";
        return uint64_t(p.ByteSize()) <= pictureRoom ? "" : "read larger than the memory allows";
    };
    const Reader readers[] = {
        {"image board",
         [&](const QString& path) {
             CImageDoc doc;
             doc.Board().AddImageItem(QStringLiteral("noise.png"), noise, 0, 0, 3000, 2000);
             return doc.DoSave(path, true, nullptr);
         },
         [&](const QString& from, const QString& to, const std::function<void()>& opened) -> std::string {
             CImageDoc doc;
             if (!doc.OnOpenDocument(from, nullptr) || doc.Board().GetCount() != 1)
                 return "not opened";
             opened();
             const std::string failed = checkPicture(doc.Board().GetAt(0)->m_image);
             return !failed.empty() ? failed : doc.DoSave(to, true, nullptr) ? "" : "not saved";
         }},
        {"colour palette",
         [&](const QString& path) {
             TraitsItemList list;
             return list.AddPicture(noise, 0, 0) > 0 && list.SaveToFile(path) == 1;
         },
         [&](const QString& from, const QString& to, const std::function<void()>& opened) -> std::string {
             TraitsItemList list;
             if (list.LoadFromFile(from) != 1 || list.images.m_entries.size() != 1)
                 return "not opened";
             opened();
             const std::string failed = checkPicture(list.images.m_entries[0]->m_image);
             return !failed.empty() ? failed : list.SaveToFile(to) == 1 ? "" : "not saved";
         }},
    };
    twtest::TempDir dir;
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.name);
        const QString path = dir.file(QStringLiteral("pictures"));
        const QString again = dir.file(QStringLiteral("again"));
        makeNoise();
        ASSERT_TRUE(r.write(path));
        noise.Free();   // not held while the file is read
        const std::string written = twtest::readFile(path);
        memoryBytes = written.size() + pictureBytes / 2;
        pictureRoom = memoryBytes - std::min<uint64_t>(written.size(), memoryBytes - memoryBytes / 8);
        const tw::imaging::ScopedPictureReadMemoryForTests memory(memoryBytes);
        uint64_t peak = 0;
        ASSERT_EQ(MeasurePeak([&](const std::function<void()>& opened) { return r.openAndSave(path, again, opened); },
                              peak),
                  "");
        // The file, the picture read smaller and the reader's rows (2 MB),
        // each rounded up to the system's large pages.
        EXPECT_LT(peak, written.size() + pictureRoom + (uint64_t(8) << 20)) << "peak " << peak;
        EXPECT_EQ(twtest::readFile(again), written);
    }
}

// The pictures of one file share the memory one picture read may take, as a
// picture file's one picture does: once the file's bytes and the pictures
// read before leave no room for the next one whole, it is read smaller, in a
// board (read one after the other), in a palette (read side by side) and in
// a character, whose board and lists are read one after the other through
// the one reader of the file. The picture read smaller is named in the
// notes the opening says, and saving writes the file back as it was.
TEST(PictureBudget, ThePicturesOfOneFileShareTheMemoryOfOneRead)
{
    if (twtest::underAddressSanitizer())
        GTEST_SKIP() << "the sanitizer keeps a heap of its own";
    CISImageEx noise;   // packs to about its own size
    auto makeNoise = [&noise] {
        noise.Create(3000, 2000, 24);
        std::mt19937 rng(7);
        for (size_t i = 0; i < noise.ByteSize(); ++i)
            noise.Pixels()[i] = uint8_t(rng());
    };
    const uint64_t pictureBytes = 3000 * 2000 * 3;
    auto checkPictures = [&](const CISImageEx& first, const CISImageEx& second) -> std::string {
        if (first.IsPlaceholder() || first.Width() != 3000)
            return "the first picture not read whole";
        if (!second.IsPlaceholder() || second.PlaceholderReason() != CISImageEx::KeptReason::Scaled)
            return "the second picture not read smaller";
        return "";
    };
    struct Reader {
        const char* name;
        std::function<bool(const QString&)> write;
        std::function<std::string(const QString& from, const QString& to, const std::function<void()>& opened)>
            openAndSave;
    };
    // The one note the opening says names the second picture, shown smaller
    // for the memory the pictures share.
    auto checkNotes = [](const QStringList& notes) -> std::string {
        if (notes.size() != 1 || !notes[0].contains("shown smaller") ||
            !notes[0].contains("the pictures of one file may take at most"))
            return "said: " + notes.join(u'\n').toStdString();
        return "";
    };
    const Reader readers[] = {
        {"image board",
         [&](const QString& path) {
             CImageDoc doc;
             doc.Board().AddImageItem(QStringLiteral("first.png"), noise, 0, 0, 3000, 2000);
             doc.Board().AddImageItem(QStringLiteral("second.png"), noise, 0, 0, 3000, 2000);
             return doc.DoSave(path, true, nullptr);
         },
         [&](const QString& from, const QString& to, const std::function<void()>& opened) -> std::string {
             CImageDoc doc;
             if (!doc.OnOpenDocument(from, nullptr) || doc.Board().GetCount() != 2)
                 return "not opened";
             opened();
             std::string failed = checkPictures(doc.Board().GetAt(0)->m_image, doc.Board().GetAt(1)->m_image);
             if (failed.empty())
                 failed = checkNotes(doc.PlaceholderNotes());
             return !failed.empty() ? failed : doc.DoSave(to, true, nullptr) ? "" : "not saved";
         }},
        {"character, its board and its traits",
         [&](const QString& path) {
             CCharacterDoc doc;
             doc.Data().m_board.AddImageItem(QStringLiteral("face.png"), noise, 0, 0, 3000, 2000);
             return doc.Data().m_traits.AddPicture(noise, 0, 0) > 0 && doc.DoSave(path, true, nullptr);
         },
         [&](const QString& from, const QString& to, const std::function<void()>& opened) -> std::string {
             CCharacterDoc doc;
             if (!doc.OnOpenDocument(from, nullptr) || doc.Data().m_board.GetCount() != 1 ||
                 doc.Data().m_traits.images.m_entries.size() != 1)
                 return "not opened";
             opened();
             std::string failed = checkPictures(doc.Data().m_board.GetAt(0)->m_image,
                                                doc.Data().m_traits.images.m_entries[0]->m_image);
             if (failed.empty())
                 failed = checkNotes(doc.PlaceholderNotes());
             return !failed.empty() ? failed : doc.DoSave(to, true, nullptr) ? "" : "not saved";
         }},
        {"colour palette",
         [&](const QString& path) {
             TraitsItemList list;
             return list.AddPicture(noise, 0, 0) > 0 && list.AddPicture(noise, 0, 0) > 0 && list.SaveToFile(path) == 1;
         },
         [&](const QString& from, const QString& to, const std::function<void()>& opened) -> std::string {
             TraitsItemList list;
             if (list.LoadFromFile(from) != 1 || list.images.m_entries.size() != 2)
                 return "not opened";
             opened();
             const std::string failed =
                 checkPictures(list.images.m_entries[0]->m_image, list.images.m_entries[1]->m_image);
             return !failed.empty() ? failed : list.SaveToFile(to) == 1 ? "" : "not saved";
         }},
    };
    twtest::TempDir dir;
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.name);
        const QString path = dir.file(QStringLiteral("pictures"));
        const QString again = dir.file(QStringLiteral("again"));
        makeNoise();
        ASSERT_TRUE(r.write(path));
        noise.Free();   // not held while the file is read
        const std::string written = twtest::readFile(path);
        // Room for one picture and a tenth beside the file's bytes: each
        // picture fits alone, both do not.
        const uint64_t memoryBytes = written.size() + pictureBytes + pictureBytes / 10;
        const tw::imaging::ScopedPictureReadMemoryForTests memory(memoryBytes);
        uint64_t peak = 0;
        const std::string failed = MeasurePeak(
            [&](const std::function<void()>& opened) { return r.openAndSave(path, again, opened); }, peak);
        EXPECT_EQ(failed, "");
        if (!failed.empty())
            continue;
        // The file and the pictures within the memory, and the reader's rows
        // (2 MB), each rounded up to the system's large pages.
        EXPECT_LT(peak, memoryBytes + (uint64_t(8) << 20)) << "peak " << peak;
        EXPECT_EQ(twtest::readFile(again), written);
    }
}
