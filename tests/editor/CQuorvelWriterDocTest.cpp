// The manuscript document: its text file and ".meta" side file, saved and
// read back through a real view.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <tuple>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "editor/EditorTestSupport.h"
#include "items/GoldenBytes.h"
#include "items/SideFile.h"
#include "editor/ManuscriptEditorLink.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "support/FailingReads.h"
#include "support/KillPoints.h"

using namespace edtest;

namespace {

const std::string kText = "One two three.\nFour five.\nSix seven eight nine.\n";   // 9 words, 48 bytes

struct MetaFields {
    int32_t version = 44124;
    QString title;
    int32_t words = 0;
    QString tagText;
    std::string tagBlock;
    std::vector<Marker> markers;
    std::vector<int32_t> bookmarks;
    int32_t caret = 0, highlight = 1, spelling = 1, zoom = 0;
};

std::string emptyTagBlock()
{
    return golden::Bytes().i32(0).i32(0).u8(0).u8(0).b;
}

// Written field by field, independently of the document's writer.
std::string metaBytes(const MetaFields& f)
{
    golden::Bytes g;
    g.i32(f.version).ws(f.title).i32(f.words).ws(f.tagText).raw(f.tagBlock.empty() ? emptyTagBlock() : f.tagBlock);
    g.i32(int64_t(f.markers.size()));
    for (const Marker& m : f.markers)
        g.i32(m.start).i32(m.end).i32(m.kind);
    g.i32(int64_t(f.bookmarks.size()));
    for (int32_t line : f.bookmarks)
        g.i32(line);
    g.i32(f.caret).i32(f.highlight).i32(f.spelling).i32(f.zoom).u8(0);
    return g.b;
}

// What a side file written for the text holds after its last field: the
// tag, the text's length and its fingerprint.
std::string stampBytes(const std::string& text)
{
    const tw::TextStamp stamp = tw::stampText(text);
    const uint64_t length = uint64_t(stamp.length);
    return golden::Bytes()
        .i32(0x504D5453)
        .i32(int64_t(length & 0xFFFFFFFF)).i32(int64_t(length >> 32))
        .i32(int64_t(stamp.fingerprint & 0xFFFFFFFF)).i32(int64_t(stamp.fingerprint >> 32))
        .b;
}

class ManuscriptDocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProjectItem* folder = project.m_Items.AddFolder(QStringLiteral("Texts"), 1, QStringLiteral("Texts"), 2, 1);
        project.m_Items.AddDocument(folder, QStringLiteral("Harbour Night"), 2, QStringLiteral("Texts"),
                                    QStringLiteral("Chapter 1.txt"), 2);
        project.m_Items.SetItemMarkers(QStringLiteral("Texts"), QStringLiteral("Chapter 1.txt"), 3, 2);
        host.project = &project;
        path = dir.write(QStringLiteral("Texts/Chapter 1.txt"), kText);
        metaPath = dir.file(QStringLiteral("Texts/Chapter 1.meta"));
    }

    OpenView open(const QString& file)
    {
        OpenView view(new CQuorvelWriterView(2));
        EXPECT_TRUE(view->OpenDocument(file));
        return view;
    }

    struct ShownMarks {
        std::vector<Marker> markers;
        std::vector<int32_t> lines;
        friend bool operator==(const ShownMarks&, const ShownMarks&) = default;
    };
    static ShownMarks shownMarks(CQuorvelWriterView& view)
    {
        return {markers(view), bookmarks(view)};
    }
    // The chapter written anew with the side file: what the editor shows
    // after the changes when that side file was read at the opening.
    ShownMarks marksAfter(const std::string& text, const std::string& side,
                          const std::function<void(CQuorvelWriterView&)>& changes)
    {
        dir.write(QStringLiteral("Texts/Chapter 1.txt"), text);
        dir.write(QStringLiteral("Texts/Chapter 1.meta"), side);
        OpenView read = open(path);
        read->FinishLoading();
        changes(*read);
        const ShownMarks shown = shownMarks(*read);
        read->GetDocument()->SetModifiedFlag(false);
        read.reset();
        dir.write(QStringLiteral("Texts/Chapter 1.txt"), text);
        dir.write(QStringLiteral("Texts/Chapter 1.meta"), side);
        return shown;
    }
    // The chapter opened while its side file cannot be read.
    OpenView openWithoutItsSideFile()
    {
        OpenView view;
        {
            const twtest::FailingReads failing(metaPath);
            view = open(path);
            tw::sayUnreadFiles();
        }
        view->FinishLoading();
        return view;
    }
    // Saved (the side file reads again), the chapter shows the marks and
    // stores them: opened anew it shows them again.
    void expectSavedWith(OpenView view, const ShownMarks& expected)
    {
        ASSERT_TRUE(view->SaveDocument());
        EXPECT_EQ(shownMarks(*view), expected);
        view.reset();
        OpenView stored = open(path);
        stored->FinishLoading();
        EXPECT_EQ(shownMarks(*stored), expected);
    }

    // Writes the files of a recovery copy as the recovery folder holds
    // them (only these): the path of its text.
    QString writeRecoveryCopy(const std::vector<tw::recovery::File>& files)
    {
        QDir(dir.file(QStringLiteral("Recovery"))).removeRecursively();
        QString copy;
        for (const tw::recovery::File& f : files) {
            const QString written = dir.write(QStringLiteral("Recovery/copy") + f.suffix, f.bytes);
            if (f.suffix == QStringLiteral(".txt"))
                copy = written;
        }
        return copy;
    }

    twtest::TempDir dir;
    ProjectModel project;
    RecordingHost host;
    QString path, metaPath;
};

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Twenty thousand bytes: the running count needs two steps, so the count of
// the side file shows right after opening.
std::string longText()
{
    std::string t;
    while (t.size() < 20000)
        t += "Waves broke over the harbour wall again.\n";
    return t;
}

} // namespace

TEST_F(ManuscriptDocTest, SideFileGoldenBytesAndRestore)
{
    auto view = open(path);
    CQuorvelWriterDoc& doc = *view->GetDocument();
    EXPECT_EQ(doc.m_Title, "Harbour Night");
    EXPECT_EQ(doc.GetTitle(), "Harbour Night");
    EXPECT_EQ(doc.m_ItemKind, 2);
    EXPECT_EQ(doc.m_FolderName, "texts");

    doc.m_Tags.AddItem(QStringLiteral("Mara"), 0xE5E0D8, 6, 77, 3);
    doc.m_Tags.AddItem(QStringLiteral("Harbour"), 0x00FF00, 0, 0, 0);
    select(*view, 26, 29);
    view->SetMarker(13);
    select(*view, 0, 3);
    view->SetMarker(13);
    select(*view, 4, 7);
    view->SetMarker(10);
    view->GoToPosition(30);   // line 2
    view->ToggleBookmark();
    view->GoToPosition(2);    // line 0
    view->ToggleBookmark();
    select(*view, 9, 9);
    doc.m_HighlightMode = 3;
    doc.m_SpellingMode = 2;
    sci(*view, S::SCI_SETZOOM, 2);
    ASSERT_TRUE(view->SaveModified());

    MetaFields f;
    f.title = QStringLiteral("Harbour Night");
    f.words = 9;
    f.tagText = QStringLiteral("Mara,Harbour");
    golden::Bytes tags;
    tags.i32(2);
    tags.ws("Mara").i32(0xE5E0D8).i32(6).i32(77).i32(3).i32(0).ws("").i32(0).i32(0).u8(0);
    tags.ws("Harbour").i32(0x00FF00).i32(0).i32(0).i32(0).i32(0).ws("").i32(0).i32(0).u8(0);
    tags.i32(0).u8(0).u8(0);
    f.tagBlock = tags.b;
    f.markers = {{4, 7, 10}, {0, 3, 13}, {26, 29, 13}};
    f.bookmarks = {0, 2};
    f.caret = 9;
    f.highlight = 3;
    f.spelling = 2;
    f.zoom = 2;
    const std::string expected = metaBytes(f);
    EXPECT_EQ(twtest::readFile(metaPath), expected + stampBytes(kText));
    EXPECT_EQ(twtest::readFile(path), kText);
    // The project's record shows the count and the tags.
    ProjectItem* item = project.m_Items.FindItem(QStringLiteral("Texts"), QStringLiteral("Chapter 1.txt"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->wordCount, 9);
    EXPECT_EQ(item->tags, "Mara,Harbour");
    view.reset();

    // A side file written by hand (without the stamp of its text, as before
    // there were stamps) restores every field.
    QFile::remove(metaPath);
    dir.write(QStringLiteral("Texts/Chapter 1.meta"), expected);
    view = open(path);
    CQuorvelWriterDoc& again = *view->GetDocument();
    EXPECT_EQ(markers(*view), f.markers);
    EXPECT_EQ(bookmarks(*view), f.bookmarks);
    EXPECT_EQ(view->GetCaretPosition(), 9);
    EXPECT_EQ(again.m_HighlightMode, 3);
    EXPECT_EQ(again.m_SpellingMode, 2);
    EXPECT_EQ(view->m_HighlightMode, 3);
    EXPECT_EQ(view->m_SpellingMode, 2);
    EXPECT_EQ(again.m_Zoom, 2);
    EXPECT_EQ(sci(*view, S::SCI_GETZOOM), 2);
    ASSERT_EQ(again.m_Tags.GetSize(), 2);
    EXPECT_EQ(again.m_Tags.items[0].text, "Mara");
    EXPECT_EQ(again.m_Tags.items[0].linkId, 77);
    EXPECT_EQ(again.m_WordCount, 9);
    EXPECT_FALSE(view->IsModified());
}

TEST_F(ManuscriptDocTest, SideFileCases)
{
    const std::string text = longText();
    path = dir.write(QStringLiteral("Texts/Chapter 1.txt"), text);
    const std::string oneTag = golden::Bytes().i32(1).ws("Mara").i32(0xE5E0D8).i32(0).i32(0).i32(0).i32(0).ws("")
                                   .i32(0).i32(0).u8(0).i32(0).u8(0).u8(0).b;
    MetaFields f;
    f.words = 1234;
    f.tagText = QStringLiteral("Mara");
    f.tagBlock = oneTag;
    f.markers = {{5, 9, 10}, {20, 30, 12}};
    f.bookmarks = {1, 3};
    f.caret = 42;
    f.highlight = 4;
    f.spelling = 0;
    f.zoom = 3;
    const std::string full = metaBytes(f);
    // Version, title, count, tag text and tag list come before the markers.
    const size_t markersAt = golden::Bytes().i32(44124).ws("").i32(1234).ws("Mara").raw(oneTag).b.size();

    struct Expect {
        int words;
        int highlight, spelling, zoom, caret;
        std::vector<Marker> markers;
        std::vector<int32_t> bookmarks;
        int tags;
        bool metaKept;
    };
    struct Case {
        const char* name;
        std::string meta;   // "" for none
        Expect expect;
    };
    std::string version44125 = full;
    version44125[0] = char(0x5D);
    const Case cases[] = {
        {"no side file", "", {-1, 1, 1, 0, 0, {}, {}, 0, false}},
        {"complete", full, {1234, 4, 0, 3, 42, {{5, 9, 10}, {20, 30, 12}}, {1, 3}, 1, true}},
        {"version 44125", version44125, {1234, 1, 1, 0, 0, {}, {}, 1, true}},
        {"cut inside the markers", full.substr(0, markersAt + 4 + 14), {1234, 1, 1, 0, 0, {}, {}, 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        twtest::MessageBoxRecorder boxes;   // a damaged side file is said
        QFile::remove(metaPath);
        if (!c.meta.empty())
            dir.write(QStringLiteral("Texts/Chapter 1.meta"), c.meta);
        auto view = open(path);
        const CQuorvelWriterDoc& doc = *view->GetDocument();
        if (c.expect.words >= 0) {
            EXPECT_EQ(doc.m_WordCount, c.expect.words);
        }
        EXPECT_EQ(doc.m_HighlightMode, c.expect.highlight);
        EXPECT_EQ(doc.m_SpellingMode, c.expect.spelling);
        EXPECT_EQ(doc.m_Zoom, c.expect.zoom);
        EXPECT_EQ(view->GetCaretPosition(), c.expect.caret);
        EXPECT_EQ(markers(*view), c.expect.markers);
        EXPECT_EQ(bookmarks(*view), c.expect.bookmarks);
        EXPECT_EQ(doc.m_Tags.GetSize(), c.expect.tags);
        EXPECT_EQ(QFileInfo::exists(metaPath), c.expect.metaKept);
        // The next save writes a whole side file that reads back.
        view.reset();
        const std::string written = twtest::readFile(metaPath);
        ASSERT_GT(written.size(), 40u);
        view = open(path);
        EXPECT_EQ(markers(*view), c.expect.markers);
        EXPECT_EQ(view->GetDocument()->m_Zoom, c.expect.zoom);
        EXPECT_TRUE(QFileInfo::exists(metaPath));
    }
}

TEST_F(ManuscriptDocTest, StoredPositionsPastTheEndAreDroppedOrClipped)
{
    const int n = int(kText.size());
    MetaFields f;
    f.markers = {{5, 100000, 10}, {n + 5, n + 10, 12}, {-3, 4, 11}, {2, 6, 7}, {n, n + 2, 13}, {10, 8, 14}};
    f.bookmarks = {0, 9999, -1};
    f.caret = n + 100;
    dir.write(QStringLiteral("Texts/Chapter 1.meta"), metaBytes(f));
    auto view = open(path);
    EXPECT_EQ(markers(*view), (std::vector<Marker>{{5, n, 10}}));
    EXPECT_EQ(bookmarks(*view), (std::vector<int32_t>{0}));
    EXPECT_EQ(view->GetCaretPosition(), 0);
}

TEST_F(ManuscriptDocTest, UpperCaseExtensionDoesNotOpen)
{
    const QString upper = dir.write(QStringLiteral("Texts/Loud.TXT"), kText);
    CQuorvelWriterView view(2);
    EXPECT_FALSE(view.OpenDocument(upper));
    EXPECT_TRUE(view.GetAllText().isEmpty());
    EXPECT_TRUE(view.DocumentPath().isEmpty());
}

// A marker over all but the last byte, and one on the last byte alone, are
// both written and come back.
TEST_F(ManuscriptDocTest, MarkersAtTheEdgesOfTheTextAreKept)
{
    const int n = int(kText.size());
    {
        auto view = open(path);
        select(*view, 0, n - 1);
        view->SetMarker(10);
        select(*view, n - 1, n);
        view->SetMarker(12);
        ASSERT_TRUE(view->SaveModified());
    }
    auto view = open(path);
    EXPECT_EQ(markers(*view), (std::vector<Marker>{{0, n - 1, 10}, {n - 1, n, 12}}));
}

// A side file that cannot be written (read-only, or a folder in its place)
// fails the save before the text is written: the text file keeps what it had,
// the failure names the side file, and the document stays modified.
TEST_F(ManuscriptDocTest, SideFileThatCannotBeWrittenFailsTheSave)
{
    const struct { const char* name; void (*block)(const QString& meta); void (*unblock)(const QString& meta); } cases[] = {
        {"a folder in its place", [](const QString& m) { QDir().mkpath(m); }, [](const QString& m) { QDir().rmdir(m); }},
        {"read-only",
         [](const QString& m) {
             QFile f(m);
             f.open(QIODevice::WriteOnly);
             f.write("old side file");
             f.close();
             QFile::setPermissions(m, QFileDevice::ReadOwner | QFileDevice::ReadUser);
         },
         [](const QString& m) { QFile::setPermissions(m, QFileDevice::ReadOwner | QFileDevice::WriteOwner); }},
    };
    for (const auto& c : cases) {
        QFile::remove(metaPath);
        dir.write(QStringLiteral("Texts/Chapter 1.txt"), kText);
        auto view = open(path);
        c.block(metaPath);
        sci(*view, S::SCI_APPENDTEXT, 4, reinterpret_cast<long>("Ten."));
        twtest::MessageBoxRecorder boxes;
        EXPECT_FALSE(view->SaveModified()) << c.name;
        ASSERT_EQ(boxes.requests().size(), 1u) << c.name;
        EXPECT_TRUE(boxes.lastText().contains(metaPath)) << c.name << ": " << boxes.lastText().toStdString();
        EXPECT_TRUE(view->IsModified()) << c.name;
        EXPECT_EQ(twtest::readFile(path), kText) << c.name;

        // Once the side file can be written, the next save succeeds.
        c.unblock(metaPath);
        EXPECT_TRUE(view->SaveModified()) << c.name;
        EXPECT_FALSE(view->IsModified()) << c.name;
        EXPECT_EQ(twtest::readFile(path), kText + "Ten.") << c.name;
        EXPECT_TRUE(QFileInfo(metaPath).isFile()) << c.name;
    }
}

// A file deleted while open is written again from the text on screen; with
// its folder gone the save fails, says why, and the document stays modified.
// Destroying the view writes nothing: only the closing path saves.
TEST_F(ManuscriptDocTest, ADeletedFileIsWrittenAgainAndAGoneFolderFailsTheSave)
{
    twtest::MessageBoxRecorder boxes;
    auto view = open(path);
    sci(*view, S::SCI_APPENDTEXT, 4, reinterpret_cast<long>("Ten."));
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_TRUE(view->SaveModified());
    EXPECT_EQ(twtest::readFile(path), kText + "Ten.");
    EXPECT_TRUE(boxes.requests().empty());

    sci(*view, S::SCI_APPENDTEXT, 5, reinterpret_cast<long>("Nine."));
    ASSERT_TRUE(QDir(dir.file(QStringLiteral("Texts"))).removeRecursively());
    EXPECT_FALSE(view->SaveBeforeClose());
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.lastText().contains(path)) << boxes.lastText().toStdString();
    EXPECT_TRUE(view->IsModified());

    delete view.release();
    EXPECT_EQ(boxes.requests().size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("Texts"))));
}

namespace {

// An editor that reads nothing on a worker: the document reads every file itself.
class PlainEditor : public ManuscriptEditorLink {
public:
    void ClearText() override { text.clear(); }
    void LoadText(std::string_view bytes, bool) override { text.assign(bytes); }
    std::string_view TextBytes() override { return text; }
    bool IsTextModified() override { return modified; }
    void SetSavePoint() override { modified = false; }
    void CollectMarkers(int, std::vector<int32_t>&, std::vector<int32_t>&, std::vector<int32_t>&) override {}
    void CollectBookmarks(std::vector<int32_t>&) override {}
    void RestoreMarkers(const std::vector<int32_t>&, const std::vector<int32_t>&, const std::vector<int32_t>&) override {}
    void RestoreBookmarks(const std::vector<int32_t>&) override {}
    void FollowEditsForLaterMarks() override {}
    void ContinueFollowingEdits(std::string_view) override {}
    void StopFollowingEdits() override {}
    void MoveThroughEdits(std::vector<int32_t>&, std::vector<int32_t>&, std::vector<int32_t>&,
                          std::vector<int32_t>&) override {}
    int GetCaretPosition() override { return 0; }
    void GoToPosition(int) override {}
    void SetModes(int, int) override {}
    void SetTitleAndColorTag(const QString&, int, int, const QString&) override {}
    void RestartWordCount(int) override {}

    std::string text;
    bool modified = false;
};

} // namespace

// A long chapter that cannot be read, opened into a document that shows
// another one (a reused tab), leaves that document whole: its text stays in
// the editor, so that what a save writes over its file is its own text.
TEST_F(ManuscriptDocTest, ALongFileThatCannotBeReadLeavesTheShownChapterWhole)
{
    std::string novel;
    while (novel.size() < (1u << 20))
        novel += "The gulls were loud over the boats.\n";
    const QString other = dir.write(QStringLiteral("Texts/Novel.txt"), novel);
    PlainEditor editor;
    CQuorvelWriterDoc doc;
    doc.SetView(&editor, nullptr);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    doc.SetPathName(path);
    twtest::MessageBoxRecorder boxes;
    {
        const twtest::FailingReads failing(other);
        EXPECT_FALSE(doc.OnOpenDocument(other));
    }
    EXPECT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(editor.text, kText);
    EXPECT_EQ(doc.GetPathName(), path);
    editor.modified = true;
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_EQ(twtest::readFile(path), kText);
    EXPECT_EQ(twtest::readFile(other), novel);
}

// An open chapter holds its file's words: a read of that file by someone
// else that fails (the book's export, a search) says nothing and claims
// nothing, so that the writer's next save of the chapter goes on. Once the
// chapter is closed, such a read claims the file as any other.
TEST_F(ManuscriptDocTest, AFailedReadByAnotherReaderDoesNotStopTheOpenChaptersSave)
{
    twtest::MessageBoxRecorder boxes;
    {
        PlainEditor editor;
        CQuorvelWriterDoc doc;
        doc.SetView(&editor, nullptr);
        ASSERT_TRUE(doc.OnOpenDocument(path));
        doc.SetPathName(path);
        for (int read = 0; read < 2; ++read) {
            const twtest::FailingReads failing(path);
            std::string bytes;
            EXPECT_FALSE(tw::readWholeFile(path, bytes));
        }
        // What the reader missed is said, once, as no claim of the file.
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().contains(path) && boxes.lastText().contains("keeps its own text"))
            << boxes.lastText().toStdString();
        editor.text = "The writer's next words.\n";
        editor.modified = true;
        EXPECT_TRUE(doc.SaveModified());
        EXPECT_EQ(twtest::readFile(path), editor.text);
    }
    const std::string saved = twtest::readFile(path);
    {
        const twtest::FailingReads failing(path);
        std::string bytes;
        EXPECT_FALSE(tw::readWholeFile(path, bytes, nullptr, tw::ReadFailure::CallerSays));
    }
    EXPECT_FALSE(tw::saveFileAtomic(path, "defaults"));
    EXPECT_EQ(twtest::readFile(path), saved);
    std::string bytes;
    EXPECT_TRUE(tw::readWholeFile(path, bytes));
}

// The same for the side file: one the chapter read whole (or wrote) is its
// own; a snapshot's failed read of it lets the chapter save on, lists and all.
TEST_F(ManuscriptDocTest, AFailedReadOfTheSideFileByAnotherReaderDoesNotStopTheChaptersSave)
{
    twtest::MessageBoxRecorder boxes;
    PlainEditor editor;
    CQuorvelWriterDoc doc;
    doc.SetView(&editor, nullptr);
    const QString side = metaPath;
    for (const bool sideThereAtOpen : {true, false}) {
        SCOPED_TRACE(sideThereAtOpen ? "read whole at open" : "written by the first save");
        QFile::remove(side);
        if (sideThereAtOpen) {
            ASSERT_TRUE(doc.OnOpenDocument(path));
            doc.SetPathName(path);
            doc.m_Tags.AddItem(QStringLiteral("Mara"), 0xE5E0D8, 0, 0, 0);
            ASSERT_TRUE(doc.OnSaveDocument(path));
        }
        ASSERT_TRUE(doc.OnOpenDocument(path));
        doc.SetPathName(path);
        if (!sideThereAtOpen) {
            doc.m_Tags.AddItem(QStringLiteral("Mara"), 0xE5E0D8, 0, 0, 0);
            ASSERT_TRUE(doc.OnSaveDocument(path));
        }
        ASSERT_TRUE(QFileInfo::exists(side));
        {
            const twtest::FailingReads failing(side);
            std::string bytes;
            EXPECT_FALSE(tw::readWholeFile(side, bytes));
        }
        QCoreApplication::sendPostedEvents();
        doc.m_Tags.AddItem(QStringLiteral("Harbour"), 0xE5E0D8, 0, 0, 0);
        doc.m_Tags.modified = 1;
        EXPECT_TRUE(doc.OnSaveDocument(path));
        CQuorvelWriterDoc back;
        ASSERT_TRUE(back.OnOpenDocument(path));
        EXPECT_EQ(back.m_Tags.GetSize(), 2);
    }
    ASSERT_EQ(boxes.requests().size(), 2u);   // each failed read said, and no refused save
    for (const auto& r : boxes.requests())
        EXPECT_TRUE(r.text.contains("keeps its own text")) << r.text.toStdString();
}

namespace {

// A side file with a word count, one tag ("Mara") and one marker.
MetaFields taggedFields()
{
    MetaFields f;
    f.words = 9;
    f.tagText = QStringLiteral("Mara");
    f.tagBlock = golden::Bytes().i32(1).ws("Mara").i32(0xE5E0D8).i32(0).i32(0).i32(0).i32(0).ws("").i32(0).i32(0)
                     .u8(0).i32(0).u8(0).u8(0).b;
    f.markers = {{0, 3, 10}};
    return f;
}

std::vector<QString> textsOf(const twtest::MessageBoxRecorder& boxes, size_t from = 0)
{
    std::vector<QString> out;
    for (size_t i = from; i < boxes.requests().size(); ++i)
        out.push_back(boxes.requests()[i].text);
    return out;
}

} // namespace

// A side file that is there but cannot be read (an I/O error) is kept as it
// is, with the tags, markers and bookmarks in it, while the disk still fails:
// the text still saves; a chapter closed or saved with nothing of its side
// file changed is saved (said once); one whose tags, markers or bookmarks the
// writer set is not reported saved, and says why.
TEST_F(ManuscriptDocTest, ASideFileThatCannotBeReadIsKeptAndTheTextStillSaves)
{
    MetaFields f = taggedFields();
    f.bookmarks = {1};
    f.caret = 4;
    const std::string side = metaBytes(f);
    const auto typeTen = [](CQuorvelWriterView& v) { sci(v, S::SCI_APPENDTEXT, 5, reinterpret_cast<long>(" Ten.")); };
    const auto addTag = [](CQuorvelWriterView& v) {
        v.GetDocument()->m_Tags.AddItem(QStringLiteral("Harbour"), 0xE5E0D8, 0, 0, 0);
        v.GetDocument()->m_Tags.modified = 1;
    };
    const auto setMarker = [](CQuorvelWriterView& v) {
        select(v, 4, 7);
        v.SetMarker(12);
    };
    const auto setBookmark = [&](CQuorvelWriterView& v) {
        typeTen(v);
        v.GoToPosition(20);
        v.ToggleBookmark();
    };
    struct Case {
        const char* what;
        std::function<void(CQuorvelWriterView&)> act;
        bool (CQuorvelWriterView::*save)();
        bool saved;
        std::string text;   // the text file afterwards
    };
    const Case cases[] = {
        {"nothing done, the tab closes", {}, &CQuorvelWriterView::SaveBeforeClose, true, kText},
        {"nothing done, Save All", {}, &CQuorvelWriterView::SaveModified, true, kText},
        {"text typed, Save", typeTen, &CQuorvelWriterView::SaveDocument, true, kText + " Ten."},
        {"text typed, the tab closes", typeTen, &CQuorvelWriterView::SaveBeforeClose, true, kText + " Ten."},
        {"a tag added, Save", addTag, &CQuorvelWriterView::SaveDocument, false, kText},
        {"a marker set, the tab closes", setMarker, &CQuorvelWriterView::SaveBeforeClose, false, kText},
        {"text typed and a bookmark set, Save All", setBookmark, &CQuorvelWriterView::SaveModified, false,
         kText + " Ten."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write(QStringLiteral("Texts/Chapter 1.txt"), kText);
        dir.write(QStringLiteral("Texts/Chapter 1.meta"), side);
        twtest::MessageBoxRecorder boxes;
        OpenView view;
        std::optional<twtest::FailingReads> failing(std::in_place, metaPath);
        // The side file as it is on disk, read past the failing disk.
        const auto sideOnDisk = [&] {
            failing.reset();
            const std::string bytes = twtest::readFile(metaPath);
            failing.emplace(metaPath);
            return bytes;
        };
        view = open(path);
        EXPECT_GT(failing->Failed(), 0);
        tw::sayUnreadFiles();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().contains(metaPath)) << boxes.lastText().toStdString();
        EXPECT_EQ(view->GetDocument()->m_Tags.GetSize(), 0);
        EXPECT_TRUE(markers(*view).empty());

        if (c.act)
            c.act(*view);
        const size_t before = boxes.requests().size();
        EXPECT_EQ(((*view).*c.save)(), c.saved);
        EXPECT_EQ(view->IsModified(), !c.saved);
        EXPECT_EQ(twtest::readFile(path), c.text);
        EXPECT_EQ(sideOnDisk(), side);
        const std::vector<QString> said = textsOf(boxes, before);
        const bool textChanged = c.text != kText;
        if (!c.saved) {
            ASSERT_EQ(said.size(), 1u);
            EXPECT_TRUE(said[0].contains(metaPath) && said[0].contains("bookmarks of this session were not"))
                << said[0].toStdString();
        } else if (textChanged) {
            ASSERT_EQ(said.size(), 1u);
            EXPECT_TRUE(said[0].contains(metaPath) && said[0].contains("not stored beside it"))
                << said[0].toStdString();
            // Once: the next save of more text says nothing more.
            typeTen(*view);
            EXPECT_TRUE(view->SaveDocument());
            EXPECT_EQ(textsOf(boxes, before).size(), 1u);
            EXPECT_EQ(twtest::readFile(path), c.text + " Ten.");
            EXPECT_EQ(sideOnDisk(), side);
        } else {
            EXPECT_TRUE(said.empty()) << said.front().toStdString();
        }
        // Closed at last (the unsaved ones given up): the side file is still as it was.
        view.reset();
        failing.reset();
        EXPECT_EQ(twtest::readFile(metaPath), side);
        std::string whole;
        ASSERT_TRUE(tw::readWholeFile(metaPath, whole));   // the disk is back for the next case
    }
}

// A side file that could not be read at the opening is read again at each
// save: once the disk gives it whole (also after someone else read it), the
// tags, markers and bookmarks it holds join the ones the writer set meanwhile,
// all are stored with the text, and the chapter is saved; from then on it
// saves as any other. Gone meanwhile, the side file is written new.
TEST_F(ManuscriptDocTest, AKeptSideFileThatReadsAgainIsStoredWithWhatTheWriterSetMeanwhile)
{
    MetaFields f = taggedFields();   // the tag "Mara", a marker over "One"
    f.bookmarks = {1};
    const std::string side = metaBytes(f);
    struct Case {
        const char* what;
        bool retriedWhileFailing;   // a save while the disk still fails comes first
        bool readBySomeoneElse;     // the disk gives the file to another reader first
        bool gone;                  // the side file is removed meanwhile
    };
    const Case cases[] = {
        {"the disk answers at the save", false, false, false},
        {"a refused save first", true, false, false},
        {"another reader read it whole first", true, true, false},
        {"the side file is gone meanwhile", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write(QStringLiteral("Texts/Chapter 1.txt"), kText);
        dir.write(QStringLiteral("Texts/Chapter 1.meta"), side);
        twtest::MessageBoxRecorder boxes;
        OpenView view;
        std::optional<twtest::FailingReads> failing(std::in_place, metaPath);
        view = open(path);
        tw::sayUnreadFiles();
        EXPECT_EQ(view->GetDocument()->m_Tags.GetSize(), 0);
        // The writer tags the chapter, marks "two", and bookmarks the third line.
        view->GetDocument()->m_Tags.AddItem(QStringLiteral("Harbour"), 0xE5E0D8, 0, 0, 0);
        view->GetDocument()->m_Tags.modified = 1;
        select(*view, 4, 7);
        view->SetMarker(12);
        view->GoToPosition(30);
        view->ToggleBookmark();
        if (c.retriedWhileFailing)
            EXPECT_FALSE(view->SaveDocument());
        failing.reset();
        EXPECT_EQ(twtest::readFile(metaPath), side);
        if (c.readBySomeoneElse) {
            std::string whole;
            ASSERT_TRUE(tw::readWholeFile(metaPath, whole));
        }
        if (c.gone)
            QFile::remove(metaPath);

        const size_t before = boxes.requests().size();
        EXPECT_TRUE(view->SaveDocument());
        EXPECT_FALSE(view->IsModified());
        EXPECT_TRUE(textsOf(boxes, before).empty()) << textsOf(boxes, before).front().toStdString();
        const QStringList tags = c.gone ? QStringList{"Harbour"} : QStringList{"Harbour", "Mara"};
        QStringList shown;
        view->GetDocument()->m_Tags.AppendTextsTo(shown);
        shown.sort();
        EXPECT_EQ(shown, tags);
        const std::vector<Marker> marked =
            c.gone ? std::vector<Marker>{{4, 7, 12}} : std::vector<Marker>{{0, 3, 10}, {4, 7, 12}};
        const std::vector<int32_t> lines = c.gone ? std::vector<int32_t>{2} : std::vector<int32_t>{1, 2};
        EXPECT_EQ(markers(*view), marked);
        EXPECT_EQ(bookmarks(*view), lines);

        // What the side file holds now, read back by a chapter opened anew.
        view.reset();
        OpenView again = open(path);
        QStringList stored;
        again->GetDocument()->m_Tags.AppendTextsTo(stored);
        stored.sort();
        EXPECT_EQ(stored, tags);
        EXPECT_EQ(markers(*again), marked);
        EXPECT_EQ(bookmarks(*again), lines);
        // It saves as any other now: a further tag is stored.
        again->GetDocument()->m_Tags.AddItem(QStringLiteral("Gulls"), 0xE5E0D8, 0, 0, 0);
        again->GetDocument()->m_Tags.modified = 1;
        EXPECT_TRUE(again->SaveDocument());
        again.reset();
        OpenView last = open(path);
        EXPECT_EQ(last->GetDocument()->m_Tags.GetSize(), int(tags.size()) + 1);
    }
}

// A side file that reads again only after the writer changed the text holds
// markers and bookmarks for the text as it was opened: they are stored where
// the text they marked went, exactly where the editor would have moved them
// had the side file been read at the opening (marks the writer set meanwhile
// keep their own places), and markers the writer took off a range meanwhile
// are taken off the side file's there too (back when that is undone).
TEST_F(ManuscriptDocTest, AKeptSideFileThatReadsAgainHasItsMarksMovedWithTheWritersChanges)
{
    MetaFields f;
    // "One", "two", "three", "Four", "five", "Six", and "eight" and " nine."
    // touching (one run).
    f.markers = {{0, 3, 10},  {4, 7, 12},   {8, 13, 12},  {15, 19, 13},
                 {20, 24, 10}, {26, 29, 11}, {36, 41, 14}, {41, 47, 14}};
    f.bookmarks = {0, 1, 2};
    const std::string side = metaBytes(f);
    using Edit = std::function<void(CQuorvelWriterView&)>;
    const auto insert = [](int at, const char* bytes) -> Edit {
        return [at, bytes](CQuorvelWriterView& v) {
            v.GetCtrl()->SendScintilla(S::SCI_INSERTTEXT, static_cast<unsigned long>(at), bytes);
        };
    };
    const auto remove = [](int at, int count) -> Edit {
        return [at, count](CQuorvelWriterView& v) {
            v.GetCtrl()->SendScintilla(S::SCI_DELETERANGE, static_cast<unsigned long>(at), count);
        };
    };
    const Edit undo = [](CQuorvelWriterView& v) { v.GetCtrl()->SendScintilla(S::SCI_UNDO); };
    const Edit redo = [](CQuorvelWriterView& v) { v.GetCtrl()->SendScintilla(S::SCI_REDO); };
    // "Remove Marker" over [from, to).
    const auto takeMarkersOff = [](int from, int to) -> Edit {
        return [from, to](CQuorvelWriterView& v) {
            select(v, from, to);
            v.OnCommand(CQuorvelWriterView::ID_REMOVE_MARKER);
        };
    };
    const Edit replaceAll = [](CQuorvelWriterView& v) {
        v.GetCtrl()->SendScintilla(S::SCI_SELECTALL);
        v.GetCtrl()->SendScintilla(S::SCI_REPLACESEL, 0UL, "Fresh words.\n");
    };
    // A long chapter is read on a worker: the editor follows the changes
    // from when its text is in.
    std::string longChapter = kText;
    while (longChapter.size() < (600u << 10))
        longChapter += "Waves broke over the harbour wall again.\n";
    struct Case {
        const char* what;
        std::vector<Edit> edits;
        const std::string* text;
    };
    const std::vector<Case> cases = {
        {"a line typed at the start", {insert(0, "A new line.\n")}, &kText},
        {"words typed inside a marker", {insert(5, "ee")}, &kText},
        {"text removed across markers", {remove(5, 12)}, &kText},
        {"a bookmarked line removed", {remove(15, 11)}, &kText},
        {"a line broken in two", {insert(20, "\n")}, &kText},
        {"several changes", {insert(0, "Prologue.\n"), remove(12, 20), insert(30, "X\nY"), remove(0, 4)}, &kText},
        {"a change undone", {insert(0, "Intro "), remove(20, 15), undo}, &kText},
        {"the whole text replaced", {replaceAll}, &kText},
        {"markers taken off a range", {takeMarkersOff(4, 24)}, &kText},
        {"a line typed, then markers taken off", {insert(0, "A new line.\n"), takeMarkersOff(20, 45)}, &kText},
        {"markers taken off, then text typed into the range", {takeMarkersOff(0, 24), insert(5, "ee")}, &kText},
        {"markers taken off and undone", {takeMarkersOff(4, 24), undo}, &kText},
        {"markers taken off, undone and redone", {takeMarkersOff(4, 24), undo, redo}, &kText},
        {"markers taken off over a removal undone",
         {remove(30, 10), takeMarkersOff(0, 30), insert(2, "x"), undo, undo, undo}, &kText},
        {"a long chapter with a line typed at the start", {insert(0, "A new line.\n")}, &longChapter},
    };
    twtest::MessageBoxRecorder boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto edit = [&c](CQuorvelWriterView& v) {
            ASSERT_EQ(markers(v).size(), 7u);
            for (const Edit& e : c.edits)
                e(v);
        };
        const ShownMarks expected = marksAfter(*c.text, side, edit);
        OpenView view = openWithoutItsSideFile();
        EXPECT_TRUE(markers(*view).empty());
        for (const Edit& e : c.edits)
            e(*view);
        expectSavedWith(std::move(view), expected);
    }
}

// While the side file cannot be read, the chapter shows the default view
// settings in place of its own. Once the disk answers, each setting the writer
// changed meanwhile is stored as the writer set it, and each one left alone as
// the side file holds it, and the chapter shows them.
TEST_F(ManuscriptDocTest, AKeptSideFileThatReadsAgainKeepsEachViewSettingTheWriterLeftAlone)
{
    MetaFields f;
    f.highlight = 3;
    f.spelling = 2;
    f.zoom = 4;
    const std::string side = metaBytes(f);
    using Change = std::function<void(CQuorvelWriterView&)>;
    const struct {
        const char* what;
        Change change;
        int highlight, spelling, zoom;
    } cases[] = {
        {"none changed", [](CQuorvelWriterView&) {}, 3, 2, 4},
        {"highlighting chosen", [](CQuorvelWriterView& v) { v.OnCommand(CQuorvelWriterView::ID_HIGHLIGHT_ADVERBS); },
         5, 2, 4},
        {"spelling turned off", [](CQuorvelWriterView& v) { v.OnCommand(CQuorvelWriterView::ID_SPELLING_UNDERLINE); },
         3, 0, 4},
        {"zoomed in", [](CQuorvelWriterView& v) { v.OnCommand(CQuorvelWriterView::ID_ZOOM_IN); }, 3, 2, 1},
    };
    twtest::MessageBoxRecorder boxes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write(QStringLiteral("Texts/Chapter 1.txt"), kText);
        dir.write(QStringLiteral("Texts/Chapter 1.meta"), side);
        OpenView view = openWithoutItsSideFile();
        CQuorvelWriterDoc& doc = *view->GetDocument();
        ASSERT_EQ((std::vector<int>{doc.m_HighlightMode, doc.m_SpellingMode, doc.m_Zoom}), (std::vector<int>{1, 1, 0}));
        sci(*view, S::SCI_APPENDTEXT, 5, reinterpret_cast<long>(" Ten."));
        c.change(*view);
        ASSERT_TRUE(view->SaveDocument());
        const std::vector<int> expected{c.highlight, c.spelling, c.zoom};
        EXPECT_EQ((std::vector<int>{doc.m_HighlightMode, doc.m_SpellingMode, doc.m_Zoom}), expected);
        EXPECT_EQ(sci(*view, S::SCI_GETZOOM), c.zoom);
        EXPECT_EQ(view->GetCommandState(CQuorvelWriterView::ID_SPELLING_PAINT).checked, c.spelling == 2);
        view.reset();
        OpenView stored = open(path);
        const CQuorvelWriterDoc& back = *stored->GetDocument();
        EXPECT_EQ((std::vector<int>{back.m_HighlightMode, back.m_SpellingMode, back.m_Zoom}), expected);
    }
}

// A bookmark the writer takes off a line while the side file cannot be read
// takes the side file's bookmark off that line too, once the disk answers;
// undone, both are back.
TEST_F(ManuscriptDocTest, ABookmarkTakenOffWhileTheSideFileIsKeptIsTakenOffTheSideFilesLineToo)
{
    MetaFields f;
    f.bookmarks = {1, 2};
    const std::string side = metaBytes(f);
    const auto toggleOnLine1 = [](CQuorvelWriterView& v) {
        v.GoToPosition(17);
        v.OnCommand(CQuorvelWriterView::ID_TOGGLE_BOOKMARK);
    };
    const struct {
        const char* what;
        int toggles;
        bool undone;
        std::vector<int32_t> lines;
    } cases[] = {
        {"set and taken off", 2, false, {2}},
        {"set, taken off and undone", 2, true, {1, 2}},
        {"set only", 1, false, {1, 2}},
    };
    twtest::MessageBoxRecorder boxes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write(QStringLiteral("Texts/Chapter 1.txt"), kText);
        dir.write(QStringLiteral("Texts/Chapter 1.meta"), side);
        OpenView view = openWithoutItsSideFile();
        ASSERT_TRUE(bookmarks(*view).empty());
        for (int i = 0; i < c.toggles; ++i)
            toggleOnLine1(*view);
        if (c.undone)
            sci(*view, S::SCI_UNDO);
        expectSavedWith(std::move(view), {{}, c.lines});
    }
}

// A smart tag the writer adds while the side file cannot be read, of the name
// of one the side file holds with another action, does not take that one's
// place: once the disk answers both are stored, the writer's under its name
// and the side file's under a free one, and the writer is told.
TEST_F(ManuscriptDocTest, ASameNamedTagOfAKeptSideFileIsKeptBesideTheWritersAndSaid)
{
    TraitsItemList fileTags;
    fileTags.AddItem(QStringLiteral("Harbour"), TraitsItemList::kUserTagColor, 0, 0, 0);
    fileTags.items[0].extra1 = 2;   // "Open Web Page"
    fileTags.items[0].note = QStringLiteral("https://harbour.example/");
    fileTags.AddItem(QStringLiteral("Mara"), TraitsItemList::kUserTagColor, 0, 0, 0);
    tw::ArchiveWriter block;
    fileTags.Write(block);
    MetaFields f;
    f.tagText = fileTags.GetItemsAsCommaList();
    f.tagBlock = block.take();
    dir.write(QStringLiteral("Texts/Chapter 1.meta"), metaBytes(f));

    twtest::MessageBoxRecorder boxes;
    OpenView view = openWithoutItsSideFile();
    const size_t before = boxes.requests().size();
    CQuorvelWriterDoc& doc = *view->GetDocument();
    ASSERT_EQ(doc.m_Tags.GetSize(), 0);
    TraitsItem mine;
    mine.text = QStringLiteral("Harbour");
    mine.color = TraitsItemList::kUserTagColor;
    mine.extra1 = 1;   // "Enter Text at cursor"
    mine.note = QStringLiteral("Harbour Lights");
    doc.m_Tags.AppendItem(&mine);
    ASSERT_TRUE(view->SaveDocument());

    const std::vector<QString> said = textsOf(boxes, before);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].contains(QDir::toNativeSeparators(metaPath)) && said[0].contains("\"Harbour (2)\""))
        << said[0].toStdString();
    view.reset();
    OpenView stored = open(path);
    std::vector<std::tuple<QString, int, QString>> tags;
    for (const TraitsItem& t : stored->GetDocument()->m_Tags.items)
        tags.emplace_back(t.text, t.extra1, t.note);
    EXPECT_EQ(tags, (std::vector<std::tuple<QString, int, QString>>{
                        {"Harbour", 1, "Harbour Lights"},
                        {"Harbour (2)", 2, "https://harbour.example/"},
                        {"Mara", 0, ""},
                    }));
}

// A damaged side file is kept aside under a name of its own, as it was, and
// said; the text opens without its lists, and the next save writes a whole
// side file in its place.
TEST_F(ManuscriptDocTest, ADamagedSideFileIsKeptAside)
{
    MetaFields f = taggedFields();
    f.markers.push_back({4, 7, 12});
    const std::string full = metaBytes(f);
    const std::string cut = full.substr(0, full.size() - 30);   // inside the markers
    dir.write(QStringLiteral("Texts/Chapter 1.meta"), cut);
    twtest::MessageBoxRecorder boxes;
    auto view = open(path);
    ASSERT_EQ(boxes.requests().size(), 1u);
    const QDir texts(dir.file(QStringLiteral("Texts")));
    const QStringList aside = texts.entryList({QStringLiteral("Chapter 1.meta.damaged-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << aside.join(", ").toStdString();
    EXPECT_EQ(twtest::readFile(texts.filePath(aside.front())), cut);
    EXPECT_TRUE(boxes.lastText().contains(metaPath) && boxes.lastText().contains(aside.front()))
        << boxes.lastText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(metaPath));
    EXPECT_EQ(view->GetDocument()->m_Tags.GetSize(), 0);
    EXPECT_TRUE(markers(*view).empty());

    view.reset();
    EXPECT_GT(twtest::readFile(metaPath).size(), 40u);
    EXPECT_EQ(twtest::readFile(texts.filePath(aside.front())), cut);
}

// A damaged side file whose name is too long to take the mark of a kept-aside
// file stays where it is, as it is, and says so: the chapter's text is saved
// (a typed word), its side file is not written over.
TEST_F(ManuscriptDocTest, ADamagedSideFileThatCannotBeMovedAsideStaysAsItIs)
{
    const QString base = QString(230, u'x');
    const QString longPath = dir.write(QStringLiteral("Texts/") + base + QStringLiteral(".txt"), kText);
    const QString longMeta = dir.write(QStringLiteral("Texts/") + base + QStringLiteral(".meta"), "damaged");
    twtest::MessageBoxRecorder boxes;
    auto view = open(longPath);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.lastText().contains("could not be moved aside")) << boxes.lastText().toStdString();
    sci(*view, S::SCI_APPENDTEXT, 5, reinterpret_cast<long>(" Ten."));
    EXPECT_TRUE(view->SaveDocument());
    EXPECT_EQ(twtest::readFile(longPath), kText + " Ten.");
    view.reset();
    EXPECT_EQ(twtest::readFile(longMeta), "damaged");
    EXPECT_EQ(QDir(dir.file(QStringLiteral("Texts"))).entryList({QStringLiteral("*.damaged-*")}, QDir::Files),
              QStringList());
}

// A recovered text whose copied side file cannot be read (or is damaged)
// brings no tags, markers or bookmarks: saving it writes the text and keeps
// the ones the chapter's own side file held before. That side file, written
// by an earlier version without a stamp, was written for the chapter's text
// as it was saved: its markers are laid over the recovered text only when
// that is the same text; over another they would stand on other words, and
// the side file is kept aside and said (its tags join all the same).
TEST_F(ManuscriptDocTest, ARecoveredTextWithoutItsSideFileKeepsTheChaptersOwn)
{
    const std::string side = metaBytes(taggedFields());   // no stamp
    for (const bool damaged : {false, true}) {
        for (const bool sameText : {false, true}) {
            SCOPED_TRACE(std::string(damaged ? "damaged" : "unreadable") +
                         (sameText ? ", the chapter's own text" : ", another text"));
            const QString folder = dir.file(QStringLiteral("Texts"));
            for (const QString& name : filesIn(folder))
                QFile::remove(folder + u'/' + name);
            dir.write(QStringLiteral("Texts/Chapter 1.txt"), kText);
            dir.write(QStringLiteral("Texts/Chapter 1.meta"), side);
            const std::string recovered = sameText ? kText : std::string("Recovered text.");
            const QString copy = dir.write(QStringLiteral("Recovery/copy.txt"), recovered);
            const QString copyMeta =
                dir.write(QStringLiteral("Recovery/copy.meta"), damaged ? side.substr(0, side.size() - 9) : side);
            twtest::MessageBoxRecorder boxes;
            OpenView view(new CQuorvelWriterView(2));
            {
                const twtest::FailingReads failing(damaged ? QString() : copyMeta);
                ASSERT_TRUE(view->OpenRecoveryCopy(path, copy));
            }
            tw::sayUnreadFiles();
            ASSERT_EQ(boxes.requests().size(), 1u);   // the copy's side file, unreadable or kept aside
            EXPECT_TRUE(boxes.lastText().contains(copyMeta)) << boxes.lastText().toStdString();
            EXPECT_EQ(text(*view), recovered);
            EXPECT_TRUE(view->IsModified());
            EXPECT_EQ(view->GetDocument()->m_Tags.GetSize(), 0);
            EXPECT_TRUE(view->SaveDocument());
            EXPECT_EQ(twtest::readFile(path), recovered);
            // The chapter's own side file reads whole: the save writes what it
            // holds (the tag saved before, its marker where it belongs) with
            // the recovered text.
            const std::vector<Marker> marked = sameText ? std::vector<Marker>{{0, 3, 10}} : std::vector<Marker>{};
            EXPECT_EQ(view->GetDocument()->m_Tags.GetItemsAsCommaList(), "Mara");
            EXPECT_EQ(markers(*view), marked);
            const QStringList aside = QDir(folder).entryList({QStringLiteral("Chapter 1.meta.other-text-*")});
            if (sameText) {
                EXPECT_EQ(boxes.requests().size(), 1u) << boxes.lastText().toStdString();
                EXPECT_TRUE(aside.isEmpty());
            } else {
                ASSERT_EQ(boxes.requests().size(), 2u);
                EXPECT_TRUE(boxes.lastText().contains("another version")) << boxes.lastText().toStdString();
                ASSERT_EQ(aside.size(), 1);
                EXPECT_EQ(twtest::readFile(folder + u'/' + aside[0]), side);
            }
            view.reset();
            OpenView again = open(path);
            EXPECT_EQ(again->GetDocument()->m_Tags.GetItemsAsCommaList(), "Mara");
            EXPECT_EQ(markers(*again), marked);
            std::string whole;
            tw::readWholeFile(copyMeta, whole);   // the disk is back
        }
    }
}

// A recovery copy taken while the document kept its unreadable side file as
// it is holds only this session's tags: restored, they are on screen, and the
// side file is still kept as it is while it cannot be read (the chapter is
// not reported saved while they are not stored); once it reads whole, both
// are stored. A copy of a document that read its side file writes
// its side file as usual.
TEST_F(ManuscriptDocTest, ARecoveryCopyOfADocumentThatKeptItsSideFileKeepsItAgain)
{
    const std::string side = metaBytes(taggedFields());
    for (const bool unreadable : {true, false}) {
        SCOPED_TRACE(unreadable ? "side file kept" : "side file read");
        dir.write(QStringLiteral("Texts/Chapter 1.txt"), kText);
        dir.write(QStringLiteral("Texts/Chapter 1.meta"), side);
        twtest::MessageBoxRecorder boxes;
        std::vector<tw::recovery::File> files;
        {
            OpenView view;
            {
                const twtest::FailingReads failing(unreadable ? metaPath : QString());
                view = open(path);
            }
            tw::sayUnreadFiles();
            sci(*view, S::SCI_APPENDTEXT, 5, reinterpret_cast<long>(" Ten."));
            view->GetDocument()->m_Tags.AddItem(QStringLiteral("Gulls"), 0xE5E0D8, 0, 0, 0);
            view->GetDocument()->m_Tags.modified = 1;
            ASSERT_TRUE(view->CaptureRecoveryCopy(files));
            delete view.release();   // the program stops: nothing is saved
        }
        std::string whole;
        tw::readWholeFile(metaPath, whole);   // the disk is back
        const QString copy = writeRecoveryCopy(files);
        OpenView view(new CQuorvelWriterView(2));
        ASSERT_TRUE(view->OpenRecoveryCopy(path, copy));
        EXPECT_EQ(text(*view), kText + " Ten.");
        EXPECT_EQ(view->GetDocument()->m_Tags.GetSize(), unreadable ? 1 : 2);
        {
            // While the disk fails again, the side file stays as it is.
            const twtest::FailingReads failing(unreadable ? metaPath : QString());
            EXPECT_EQ(view->SaveDocument(), !unreadable);
        }
        EXPECT_EQ(twtest::readFile(path), kText + " Ten.");
        EXPECT_EQ(twtest::readFile(metaPath) == side, unreadable);
        // Once it reads whole, its tag joins the recovered one and both are stored.
        EXPECT_TRUE(view->SaveDocument());
        EXPECT_EQ(view->GetDocument()->m_Tags.GetSize(), 2);
        delete view.release();
        OpenView stored = open(path);
        QStringList tags;
        stored->GetDocument()->m_Tags.AppendTextsTo(tags);
        tags.sort();
        EXPECT_EQ(tags, (QStringList{"Gulls", "Mara"}));
    }
}

// Work recovered from a chapter whose side file could not be read carries the
// changes made to the text before the copy was taken: once the side file
// reads, its marks are stored where the editor would show them after the
// changes before the copy and after the restore, as if read at the opening.
TEST_F(ManuscriptDocTest, ARecoveredChapterMovesItsKeptSideFilesMarksWithTheChangesBeforeTheCopyToo)
{
    MetaFields f;
    f.markers = {{0, 3, 10}, {8, 13, 12}, {20, 24, 10}, {36, 41, 14}};
    f.bookmarks = {1, 2};
    const std::string side = metaBytes(f);
    const auto insert = [](CQuorvelWriterView& v, int at, const char* bytes) {
        v.GetCtrl()->SendScintilla(S::SCI_INSERTTEXT, static_cast<unsigned long>(at), bytes);
    };
    const auto before = [&](CQuorvelWriterView& v) {
        insert(v, 0, "Before the storm.\n");
        v.GetCtrl()->SendScintilla(S::SCI_DELETERANGE, 22UL, 6L);
    };
    const auto after = [&](CQuorvelWriterView& v) { insert(v, 40, "late, "); };
    // A long chapter (and its copy) is read on a worker.
    std::string longChapter = kText;
    while (longChapter.size() < (600u << 10))
        longChapter += "Waves broke over the harbour wall again.\n";
    twtest::MessageBoxRecorder boxes;
    for (const std::string* chapter : {&kText, static_cast<const std::string*>(&longChapter)}) {
        SCOPED_TRACE(chapter->size());
        const ShownMarks expected = marksAfter(*chapter, side, [&](CQuorvelWriterView& v) {
            before(v);
            after(v);
        });
        std::vector<tw::recovery::File> files;
        {
            OpenView view = openWithoutItsSideFile();
            before(*view);
            ASSERT_TRUE(view->CaptureRecoveryCopy(files));
            delete view.release();   // the program stops: nothing is saved
        }
        const QString copy = writeRecoveryCopy(files);
        OpenView view(new CQuorvelWriterView(2));
        ASSERT_TRUE(view->OpenRecoveryCopy(path, copy));
        view->FinishLoading();
        after(*view);
        expectSavedWith(std::move(view), expected);
    }
}

namespace {

// The files of the folder but the temporary copies a killed save leaves (the
// next save of their file removes them).
QStringList documentFilesIn(const QString& folder)
{
    QStringList names = filesIn(folder);
    names.removeIf([](const QString& name) { return name.startsWith(u'.') && name.contains(".tw-save-"); });
    return names;
}

} // namespace

// A save killed at any moment leaves the chapter's old text with its old side
// file or its new text with the new one: opened again, every marker and
// bookmark stands on the words the writer set it on, and nothing is said.
TEST_F(ManuscriptDocTest, ASaveKilledAtAnyMomentKeepsTheTextWithItsOwnMarks)
{
    const QString folder = dir.file(QStringLiteral("Texts"));
    OpenView view = open(path);
    select(*view, 4, 7);
    view->SetMarker(10);
    view->GoToPosition(30);
    view->ToggleBookmark();
    ASSERT_TRUE(view->SaveDocument());
    const std::string oldText = twtest::readFile(path);
    const std::string oldSide = twtest::readFile(metaPath);
    const ShownMarks oldMarks = shownMarks(*view);
    // The writer's change moves every mark, and sets new ones.
    const std::string opening = "A new first line.\n";
    sci(*view, S::SCI_INSERTTEXT, 0, reinterpret_cast<long>(opening.c_str()));
    select(*view, 0, 5);
    view->SetMarker(12);
    view->GoToPosition(2);
    view->ToggleBookmark();
    const std::string newText = text(*view);
    const ShownMarks newMarks = shownMarks(*view);
    ASSERT_NE(newMarks, oldMarks);

    bool finished = false;
    for (int n = 1; !finished; ++n) {
        SCOPED_TRACE("killed before name change " + std::to_string(n));
        ASSERT_LT(n, 40) << "the save never finished";
        for (const QString& name : filesIn(folder))
            QFile::remove(folder + u'/' + name);
        dir.write(QStringLiteral("Texts/Chapter 1.txt"), oldText);
        dir.write(QStringLiteral("Texts/Chapter 1.meta"), oldSide);
        const std::string child = twtest::inChild(
            [&] {
                twtest::killBeforeNameChange(n);
                return std::string(view->SaveDocument() ? "saved" : "failed");
            },
            {});
        finished = child == "saved";
        ASSERT_TRUE(finished || child.starts_with("the child ended by signal 9")) << child;

        twtest::MessageBoxRecorder boxes;
        OpenView again = open(path);
        again->FinishLoading();
        const std::string shownText = text(*again);
        ASSERT_TRUE(shownText == oldText || shownText == newText) << shownText;
        EXPECT_EQ(shownMarks(*again), shownText == newText ? newMarks : oldMarks);
        EXPECT_TRUE(boxes.requests().empty()) << boxes.lastText().toStdString();
        if (finished) {
            EXPECT_EQ(shownText, newText);
        }
        again.reset();
        EXPECT_EQ(documentFilesIn(folder), (QStringList{"Chapter 1.meta", "Chapter 1.txt"}));
    }
}

// A side file written for another version of its text (the text changed
// outside the program) does not lay its markers and bookmarks over this one:
// it is kept aside whole and said, its tags stay, and the chapter stores a
// side file of its own. One written before there were stamps opens as ever.
TEST_F(ManuscriptDocTest, ASideFileOfAnotherVersionOfTheTextIsKeptAsideAndSaid)
{
    for (const bool stamped : {true, false}) {
        SCOPED_TRACE(stamped ? "stamped" : "without a stamp");
        const QString folder = dir.file(QStringLiteral("Texts"));
        for (const QString& name : filesIn(folder))
            QFile::remove(folder + u'/' + name);
        dir.write(QStringLiteral("Texts/Chapter 1.txt"), kText);
        MetaFields f = taggedFields();   // the tag "Mara", a marker over "One"
        f.bookmarks = {2};
        const std::string side = metaBytes(f) + (stamped ? stampBytes(kText) : std::string());
        dir.write(QStringLiteral("Texts/Chapter 1.meta"), side);
        dir.write(QStringLiteral("Texts/Chapter 1.txt"), "Prologue.\n" + kText);

        twtest::MessageBoxRecorder boxes;
        OpenView view = open(path);
        EXPECT_EQ(view->GetDocument()->m_Tags.GetItemsAsCommaList(), "Mara");
        if (!stamped) {
            EXPECT_EQ(markers(*view), f.markers);
            EXPECT_EQ(bookmarks(*view), f.bookmarks);
            EXPECT_TRUE(boxes.requests().empty());
            continue;
        }
        EXPECT_TRUE(markers(*view).empty());
        EXPECT_TRUE(bookmarks(*view).empty());
        const QStringList aside = QDir(folder).entryList({QStringLiteral("Chapter 1.meta.other-text-*")});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(twtest::readFile(folder + u'/' + aside[0]), side);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().contains("another version") && boxes.lastText().contains(aside[0]))
            << boxes.lastText().toStdString();
        // Its own side file, stamped for it, opens again without a word.
        view.reset();
        OpenView again = open(path);
        EXPECT_EQ(again->GetDocument()->m_Tags.GetItemsAsCommaList(), "Mara");
        EXPECT_EQ(boxes.requests().size(), 1u);
    }
}

// Restored without the changes followed since the chapter was opened (they
// cannot be read), or without the copy's own side file, the chapter's side
// file holds marks for the text as it was saved: once it reads, they are not
// laid over the recovered text (kept aside whole and said); its tags join.
// A side file an earlier version wrote, without a stamp, was written for the
// text as it was saved as well, not for the recovered one.
TEST_F(ManuscriptDocTest, ARestoredChapterDoesNotLayTheMarksOfAnotherTextOverIt)
{
    const QString folder = dir.file(QStringLiteral("Texts"));
    const auto insert = [](CQuorvelWriterView& v) {
        v.GetCtrl()->SendScintilla(S::SCI_INSERTTEXT, 0UL, "Before the storm.\n");
    };
    for (const bool stamped : {true, false}) {
        for (const bool followedUnread : {true, false}) {
            SCOPED_TRACE(std::string(stamped ? "stamped, " : "written without a stamp, ") +
                         (followedUnread ? "the followed changes cannot be read" : "the copy's side file cannot be read"));
            for (const QString& name : filesIn(folder))
                QFile::remove(folder + u'/' + name);
            dir.write(QStringLiteral("Texts/Chapter 1.txt"), kText);
            std::string side;
            {
                // "two" marked, "Four five." bookmarked.
                OpenView saved = open(path);
                saved->GetDocument()->m_Tags.AddItem(QStringLiteral("Mara"), 0xE5E0D8, 0, 0, 0);
                select(*saved, 4, 7);
                saved->SetMarker(10);
                saved->GoToPosition(16);
                saved->ToggleBookmark();
                ASSERT_TRUE(saved->SaveDocument());
                side = twtest::readFile(metaPath);
            }
            if (!stamped) {
                const std::string stamp = stampBytes(kText);
                ASSERT_TRUE(side.ends_with(stamp));
                side.resize(side.size() - stamp.size());
                dir.write(QStringLiteral("Texts/Chapter 1.meta"), side);
            }
            twtest::MessageBoxRecorder boxes;
            std::vector<tw::recovery::File> files;
            {
                OpenView view = followedUnread ? openWithoutItsSideFile() : open(path);
                insert(*view);
                ASSERT_TRUE(view->CaptureRecoveryCopy(files));
                delete view.release();   // the program stops: nothing is saved
            }
            const QString copy = writeRecoveryCopy(files);
            const QString unread = dir.file(followedUnread ? QStringLiteral("Recovery/copy.metakept")
                                                           : QStringLiteral("Recovery/copy.meta"));
            ASSERT_TRUE(QFileInfo::exists(unread));
            OpenView view(new CQuorvelWriterView(2));
            {
                const twtest::FailingReads failing(unread);
                ASSERT_TRUE(view->OpenRecoveryCopy(path, copy));
                view->FinishLoading();
            }
            tw::sayUnreadFiles();
            const size_t before = boxes.requests().size();
            EXPECT_TRUE(view->SaveDocument());
            EXPECT_EQ(twtest::readFile(path), "Before the storm.\n" + kText);
            EXPECT_EQ(view->GetDocument()->m_Tags.GetItemsAsCommaList(), "Mara");
            EXPECT_TRUE(markers(*view).empty());
            EXPECT_TRUE(bookmarks(*view).empty());
            const QStringList aside = QDir(folder).entryList({QStringLiteral("Chapter 1.meta.other-text-*")});
            ASSERT_EQ(aside.size(), 1);
            EXPECT_EQ(twtest::readFile(folder + u'/' + aside[0]), side);
            ASSERT_EQ(boxes.requests().size(), before + 1);
            EXPECT_TRUE(boxes.lastText().contains("another version")) << boxes.lastText().toStdString();
            std::string whole;
            tw::readWholeFile(unread, whole);   // the disk is back
        }
    }
}

// A save of a chapter cut short after its text was written leaves its new
// side file under the pending name. A snapshot of the chapter taken then,
// before the chapter is opened again, has the text with the marks written
// for it, without a word about another version.
TEST_F(ManuscriptDocTest, ASnapshotAfterASaveCutShortKeepsTheMarksOfItsText)
{
    ProjectModel novel;
    ASSERT_TRUE(novel.CreateProject(dir.file(QStringLiteral("Books")) + u'/', QStringLiteral("novel.korrin")));
    const QString chapter = novel.m_FirstDocumentPath;
    const QString chapterMeta = CQuorvelWriterDoc::MetaPathFor(chapter);
    ASSERT_TRUE(tw::saveFileAtomic(chapter, kText));
    OpenView view = open(chapter);
    select(*view, 4, 7);
    view->SetMarker(10);
    ASSERT_TRUE(view->SaveDocument());
    const std::string oldSide = twtest::readFile(chapterMeta);
    // A line typed at the top, "Four" marked and the line of "Six" bookmarked.
    view->GetCtrl()->SendScintilla(S::SCI_INSERTTEXT, 0UL, "Before the storm.\n");
    select(*view, 33, 37);
    view->SetMarker(12);
    view->GoToPosition(45);
    view->ToggleBookmark();
    const ShownMarks newMarks = shownMarks(*view);
    ASSERT_TRUE(view->SaveDocument());
    view.reset();
    // The save as a kill left it: the new text, the old side file in its
    // place and the new one under the pending name.
    const std::string newSide = twtest::readFile(chapterMeta);
    ASSERT_NE(newSide, oldSide);
    ASSERT_TRUE(tw::saveFileAtomic(chapterMeta, oldSide));
    ASSERT_TRUE(tw::saveFileAtomic(CQuorvelWriterDoc::PendingMetaPathFor(chapter), newSide));

    twtest::MessageBoxRecorder boxes;
    ASSERT_EQ(novel.CreateSnapshot(novel.FindItemId(chapter)), 1);
    const ProjectItem* archive = novel.m_Items.FindFolderByKind(5);
    const ProjectItem* snapshot = novel.m_Items.GetAt(novel.m_Items.IndexOf(archive) + 1);
    int kind = 0;
    const QString snapshotPath = novel.GetItemPath(snapshot->id, kind);
    OpenView shown = open(snapshotPath);
    shown->FinishLoading();
    EXPECT_EQ(text(*shown), "Before the storm.\n" + kText);
    EXPECT_EQ(shownMarks(*shown), newMarks);
    EXPECT_TRUE(boxes.requests().empty()) << boxes.lastText().toStdString();
    shown->GetDocument()->SetModifiedFlag(false);
}
