#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "items/GoldenBytes.h"
#include "items/SideFile.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "project/ProjectFiles.h"
#include "project/ProjectFolder.h"
#include "project/ProjectModel.h"
#include "core/CSVFile.h"
#include "language/Dictionary.h"
#include "language/WordList.h"
#include "items/TraitsItemList.h"
#include "imaging/HugePictureFiles.h"
#include "imaging/ISImageEx.h"
#include "imaging/ImagingInternal.h"
#include "imaging/ImagingTestUtil.h"
#include "platform/UnreadFiles.h"
#include "support/FailingReads.h"
#include "support/KillPoints.h"
#include "items/SideFile.h"
#include "project/DocumentFiles.h"
#include "support/TestSupport.h"

#include <functional>
#include <memory>
#include "project/ProjectTestSupport.h"

namespace {

std::string modelBytes(const ProjectModel& m)
{
    tw::ArchiveWriter w;
    m.Write(w);
    return w.take();
}

QStringList titles(const ProjectModel& m)
{
    QStringList t;
    for (int i = 0; i < m.m_Items.GetSize(); ++i)
        t.append(m.m_Items.GetAt(i)->title);
    return t;
}

const ProjectItem* findTitle(const ProjectModel& m, const QString& title)
{
    for (int i = 0; i < m.m_Items.GetSize(); ++i)
        if (m.m_Items.GetAt(i)->title == title)
            return m.m_Items.GetAt(i);
    return nullptr;
}

std::string titleFile(const QString& title)
{
    return golden::Bytes().i32(23232).ws(title).b;
}

class ProjectModelTest : public ProjectTest {
protected:
    // Creates "<work>/Books/<name>" and returns the project file's path.
    QString create(ProjectModel& m, const QString& fileName = "my novel.korrin")
    {
        EXPECT_TRUE(m.CreateProject(work.file("Books") + "/", fileName));
        return m.m_FilePath;
    }
};

} // namespace

TEST_F(ProjectModelTest, ProjectFileGoldenBytes)
{
    golden::Bytes g;
    g.ws("Novel").ws("A.ast").ws("T.dic").i32(2).ws("Au").ws("Bk").ws("W").ws("D.ast").ws("R").i32(1);
    g.ws("Texts").ws("Text00001.txt").u8(0);                                  // last document
    g.i32(2);                                                                  // item array
    g.u8(0).i32(1).i32(1).ws("Manuscript").ws("").ws("Texts").i32(0).i32(0).i32(2).i32(0).i32(12).ws("").u8(0);
    g.u8(2).i32(0).i32(1).ws("Chapter").ws("Text00001.txt").ws("Texts").i32(3).i32(4).i32(2).i32(0x1234).i32(12)
        .ws("a, b").u8(0);
    g.u8(0);
    g.i32(1).ws("hero").i32(0xE5E0D8).i32(0).i32(0).i32(0).i32(0).ws("").i32(0).i32(0).u8(0).i32(0).u8(0).u8(0);
    g.i32(1).i32(0).ws("C").ws("D").i32(0xFF).i32(1).ns("very").i32(2).u8(0).u8(0).i32(0).u8(0).u8(0);  // keywords
    for (const char* s : {"<CN>", "</CN>", "<CT>", "</CT>", "<PB>"})
        g.ws(s);
    for (int v : {0, 1, 0, 1, 1, 4, 2, 2, 60, 3})
        g.i32(v);
    g.i32(2).ws("Manuscript").ws("Notes").u8(0);                               // export settings
    g.i32(0).i32(0).u8(0).u8(0);                                               // word board
    g.u8(0);

    ProjectModel m;
    tw::ArchiveReader ar(g.b);
    m.Read(ar);
    EXPECT_TRUE(ar.atEnd());
    EXPECT_EQ(m.m_Name, "Novel");
    EXPECT_EQ(m.m_AssistantViewMode, 2);
    EXPECT_EQ(m.m_Reserved, "R");
    EXPECT_EQ(m.m_UseDefaults, 1);
    EXPECT_EQ(m.m_LastDocument.fileName, "Text00001.txt");
    ASSERT_EQ(m.m_Items.GetSize(), 2);
    EXPECT_EQ(m.m_Items.GetAt(1)->tags, "a, b");
    EXPECT_EQ(m.m_Items.GetAt(1)->revision, 3);
    EXPECT_EQ(m.m_UserTags.items.at(0).text, "hero");
    EXPECT_EQ(m.m_Keywords.GetCategoryCount(), 1);
    EXPECT_EQ(m.m_Export.plainText, 0);
    EXPECT_EQ(m.m_Export.folders, QStringList({"Manuscript", "Notes"}));
    EXPECT_EQ(modelBytes(m), g.b);
}

// A side file or embedding left behind without its document (the counter
// gone too) keeps its number: the new document takes a number with no file
// of it, and the file left behind is not written over.
TEST_F(ProjectModelTest, ANewDocumentDoesNotTakeTheNumberOfAFileLeftBehind)
{
    twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
    ProjectModel m;
    create(m);
    const QString folder = work.file("Books/my novel");
    const std::string stale = titleFile("Old Chapter");
    work.write("Books/my novel/Texts/Text00002.meta", stale);
    work.write("Books/my novel/Chat/Chat00001.emb1", "embedding");
    QFile::remove(folder + "/Texts/last.num");
    const QString text = m.CreateNewItem(m.GetTypeFolderId(2));
    EXPECT_EQ(text, folder + "/Texts/Text00003.txt");
    EXPECT_FALSE(QFileInfo::exists(folder + "/Texts/Text00003.meta"));
    EXPECT_EQ(twtest::readFile(folder + "/Texts/Text00002.meta"), stale);
    EXPECT_EQ(m.CreateNewItem(m.GetTypeFolderId(17)), folder + "/Chat/Chat00002.chat");
    EXPECT_EQ(twtest::readFile(folder + "/Chat/Chat00001.emb1"), "embedding");
}

TEST_F(ProjectModelTest, WholeLifeOfAProject)
{
    twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
    ProjectModel m;
    const QString path = create(m);
    const QString folder = work.file("Books/my novel");
    EXPECT_EQ(path, folder + "/my novel.korrin");
    EXPECT_EQ(m.m_Name, "My novel");
    EXPECT_EQ(m.m_Location, work.file("Books"));
    EXPECT_EQ(titles(m), QStringList({"Manuscript", "Untitled Document", "Characters", "Settings", "Plot Board",
                                      "Image Board", "Notes", "AI Chat", "Planner", "Wordsheets", "Snapshot Archive",
                                      "Options", "Project Title", "Keywords", "Bin"}));
    EXPECT_EQ(m.m_Items.GetAt(1)->id, 15);
    EXPECT_EQ(findTitle(m, "Keywords")->fileName, "KEYWORDS.SSS");
    EXPECT_EQ(m.m_FirstDocumentPath, folder + "/Texts/Text00001.txt");
    EXPECT_EQ(twtest::readFile(m.m_FirstDocumentPath), "");
    EXPECT_EQ(twtest::readFile(folder + "/Texts/last.num"), golden::Bytes().i32(1).b);
    EXPECT_EQ(m.m_LastDocument.fileName, "Text00001.txt");
    EXPECT_EQ(m.m_Keywords.GetCategoryCount(), 8);

    // Three snapshots of the first text (with its side file): newest first.
    ASSERT_TRUE(m.RenameItem(m.m_FirstDocumentPath, "Chapter 1"));
    work.write("Books/my novel/Texts/Text00001.meta", titleFile("Chapter 1"));
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(m.CreateSnapshot(15), 1);
    const int archive = m.m_Items.IndexOf(m.m_Items.FindFolderByKind(5));
    for (int i = 1; i <= 3; ++i) {
        const ProjectItem* s = m.m_Items.GetAt(archive + i);
        EXPECT_EQ(s->title, QString("Chapter 1 (%1)").arg(4 - i));
        EXPECT_EQ(s->fileName, QString("archive%1.txt").arg(4 - i, 5, 10, QChar('0')));
        EXPECT_EQ(s->kind, 5);
        EXPECT_TRUE(QFileInfo::exists(folder + "/Archive/" + QFileInfo(s->fileName).completeBaseName() + ".meta"));
    }

    // One new item of every kind, with its file name and first content.
    const struct { int kind; QString file; std::string content; QString title; } kinds[] = {
        {2, "Texts/Text00002.txt", "", "Untitled Document"},
        {7, "Notes/Note00001.txt", "Note:", "Untitled Note"},
        {6, "Characters/Character00001.chr", std::string(4, '\0'), "Unnamed"},
        {12, "Settings/Setting00001.plc", std::string(4, '\0'), "Untitled"},
        {8, "Timelines/Timeline00001.tml", std::string(4, '\0'), "Untitled Timeline"},
        {15, "Wordsheets/Wordsheet00001.xbl", std::string(4, '\0'), "Untitled Wordsheet"},
        {3, "Images/Image00001.img", std::string(4, '\0'), "Image Board"},
        {16, "Plots/Plot00001.plb", std::string(4, '\0'), "Untitled Act"},
        {17, "Chat/Chat00001.chat", std::string(4, '\0'), "Untitled AI Chat"},
        {5, "Archive/Archive00004.txt", "Archive", "Untitled Document"},   // "archive00001..3" are taken
    };
    for (const auto& k : kinds) {
        const int folderId = k.kind == 5 ? m.m_Items.FindFolderByKind(5)->id : m.GetTypeFolderId(k.kind);
        const QString made = m.CreateNewItem(folderId);
        ASSERT_EQ(made, folder + "/" + k.file) << k.kind;
        EXPECT_EQ(twtest::readFile(made), k.content) << k.kind;
        int rev = 0, tag = 0, kind = 0;
        EXPECT_EQ(m.GetItemInfo(made, rev, tag, kind), k.title);
        EXPECT_EQ(kind, k.kind);
    }
    ProjectItem* user = m.m_Items.AddUserFolder(1, "Drafts", "Drafts");
    const QString draft = m.CreateNewItem(user->id);
    EXPECT_TRUE(draft.endsWith("/Drafts/Draft00001.txt"));
    for (int kind : {4, 9})
        EXPECT_EQ(m.CreateNewItem(m.m_Items.FindFolderByKind(kind)->id), "");

    // Import a text with its side file, and a character sheet.
    twtest::TempDir outside;
    const QString src = outside.write("chapter.txt", "It was night.");
    outside.write("chapter.meta", titleFile("Chapter 9"));
    const QString imported = m.ImportFile(src, GetDocumentKindFromPath(src));
    EXPECT_EQ(imported, folder + "/Texts/text00003.txt");   // "text00002" is Text00002.txt
    EXPECT_EQ(twtest::readFile(folder + "/Texts/text00003.meta"), titleFile("Chapter 9"));
    EXPECT_EQ(titles(m).last(), "Bin");
    EXPECT_EQ(titles(m).mid(titles(m).size() - 3), QStringList({"Imported Text", "Chapter 9 [imported]", "Bin"}));
    const QString mara = outside.write("mara.chr", titleFile("Mara"));
    EXPECT_EQ(m.ImportFile(mara, 6), folder + "/Characters/Character00002.chr");
    EXPECT_NE(findTitle(m, "Mara [imported]"), nullptr);
    EXPECT_EQ(m.ImportFile(outside.write("pic.png", "x"), 0), "");

    // The file order lists the texts (the Bin included) after its header.
    ASSERT_TRUE(m.Save());
    EXPECT_EQ(twtest::readFile(folder + "/Texts/!fileorder.txt"),
              "[NAME], [FILE]\r\nChapter 1, Text00001.txt\r\nUntitled Document, Text00002.txt\r\n"
              "Untitled Text, Draft00001.txt\r\nChapter 9 [imported], text00003.txt\r\n");

    // Orphans come back into "Lost && Found"; counters and the file order never do.
    work.write("Books/my novel/Texts/Text00007.txt", "lost");
    work.write("Books/my novel/Texts/Text00007.meta", titleFile("Epilogue"));
    work.write("Books/my novel/Archive/archive00012.chr", "");
    work.write("Books/my novel/Wordsheets/Wordsheet00009.xbl", titleFile("Sheet"));
    m.FindOrphanFiles();
    EXPECT_TRUE(boxes.lastText().startsWith("Number of unreferenced files found : 3\r\n"));
    QStringList tail = titles(m).mid(titles(m).size() - 5);
    EXPECT_EQ(tail, QStringList({"Lost && Found", "Epilogue", "Archive:archive00012", "Sheet", "Bin"}));
    EXPECT_EQ(findTitle(m, "Archive:archive00012")->kind, 5);
    m.FindOrphanFiles();
    EXPECT_EQ(boxes.lastText(), "No unreferenced files found in the project folder");

    // To the Bin and shredded: the files and side files go, the records too.
    const int note = m.FindItemId(folder + "/Notes/Note00001.txt");
    ASSERT_EQ(m.MoveItemToBin(note), 1);
    ASSERT_EQ(m.MoveItemToBin(m.FindItemId(folder + "/Texts/Text00007.txt")), 1);
    QStringList bin;
    m.m_Items.CollectBinPaths(bin);
    // The Bin is still the last folder, so each record goes first in it.
    EXPECT_EQ(bin, QStringList({"Texts/Text00007.txt", "Notes/Note00001.txt"}));
    EXPECT_EQ(m.DeleteItemFiles(bin), 0);
    EXPECT_FALSE(QFileInfo::exists(folder + "/Notes/Note00001.txt"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/Texts/Text00007.meta"));
    EXPECT_EQ(m.FindItemId(folder + "/Texts/Text00007.txt"), 0);

    // Every field survives a save and a reopen.
    m.m_Author = "A. Writer";
    m.m_BookTitle = "The Book";
    m.m_WorkingTitles = "Notes\r\nmore";
    m.m_Reserved = "kept";
    m.m_DefaultAssistant = "Other.ast";
    m.m_DefaultThesaurus = "mine.dic";
    m.m_UseDefaults = 1;
    m.m_AssistantViewMode = 3;
    m.m_UserTags.FindOrAddUserTag("hero");
    m.m_WordBoard.AddItem("gloom", 0x102030, 0, 0, 0);
    m.m_Keywords.SetCategoryWords(2, "azure, teal");
    m.m_Keywords.SetSpellingExceptions("Zorg");
    m.m_Export.folders = {"Manuscript"};
    m.m_Export.breakColumn = 72;
    m.SetLastDocument(draft);
    ASSERT_TRUE(m.Save());

    ProjectModel back;
    EXPECT_EQ(back.Open(path), draft);
    EXPECT_FALSE(back.IsDamaged());
    EXPECT_EQ(modelBytes(back), modelBytes(m));
    EXPECT_EQ(back.m_Folder, folder);
    EXPECT_EQ(back.m_FileName, "my novel.korrin");

    // Stored names in other letter cases still find the last document.
    back.m_LastDocument = ProjectDocumentRef{"drafts", "DRAFT00001.TXT"};
    ASSERT_TRUE(back.Save());
    ProjectModel again;
    EXPECT_EQ(again.Open(path), draft);
}

TEST_F(ProjectModelTest, UnreadableProjectIsNeverOverwritten)
{
    twtest::MessageBoxRecorder boxes;
    QDir().mkpath(work.file("P/P.korrin"));   // exists, but cannot be read as a file
    ProjectModel m;
    EXPECT_EQ(m.Open(work.file("P/P.korrin")), "");
    EXPECT_TRUE(boxes.lastText().startsWith("Project could not be opened"));
    EXPECT_TRUE(m.m_FilePath.isEmpty());
    EXPECT_FALSE(m.Save());
    EXPECT_TRUE(QFileInfo(work.file("P/P.korrin")).isDir());

    // A missing file is no error: the paths stay and a save creates it.
    EXPECT_EQ(m.Open(work.file("Q/Q.korrin")), "");
    EXPECT_EQ(m.m_FilePath, work.file("Q/Q.korrin"));
    EXPECT_EQ(m.m_Items.GetSize(), 0);
}

TEST_F(ProjectModelTest, DamagedProjectOpensAndAsksBeforeSaving)
{
    ProjectModel m;
    const QString path = create(m);
    m.m_Author = "Someone";
    ASSERT_TRUE(m.Save());
    const std::string whole = twtest::readFile(path);

    // Cut inside the item array: the fields before it are read, the tree is
    // made whole, and the author of another project does not leak in.
    const std::string cut = whole.substr(0, whole.size() - 600);
    work.write("Books/my novel/my novel.korrin", cut);
    ProjectModel other;
    other.m_Author = "Previous";
    {
        twtest::MessageBoxRecorder boxes;
        other.Open(path);
        EXPECT_TRUE(boxes.lastText().startsWith("The project file is damaged"));
    }
    EXPECT_TRUE(other.IsDamaged());
    EXPECT_EQ(other.m_Name, "My novel");
    EXPECT_EQ(other.m_Author, "Someone");
    EXPECT_NE(findTitle(other, "Bin"), nullptr);
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
        EXPECT_FALSE(other.Save());
        EXPECT_EQ(twtest::readFile(path), cut);
    }
    {
        // The user agrees but the save fails: the project still counts as damaged.
        const QString aside = path + ".aside";
        ASSERT_TRUE(QFile::rename(path, aside));
        ASSERT_TRUE(QDir().mkpath(path));
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        EXPECT_FALSE(other.Save());
        EXPECT_TRUE(other.IsDamaged());
        ASSERT_TRUE(QDir(path).removeRecursively());
        ASSERT_TRUE(QFile::rename(aside, path));
    }
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        EXPECT_TRUE(other.Save());
        EXPECT_NE(twtest::readFile(path), cut);
        EXPECT_FALSE(other.IsDamaged());
    }

    // A file that ends after the use-defaults flag opens with its fields and the standard tree.
    golden::Bytes g;
    g.ws("Short").ws("A.ast").ws("").i32(0).ws("Au").ws("").ws("").ws("").ws("").i32(0);
    work.write("S/S.korrin", g.b);
    twtest::MessageBoxRecorder boxes;
    ProjectModel s;
    EXPECT_EQ(s.Open(work.file("S/S.korrin")), "");
    EXPECT_EQ(s.m_Name, "Short");
    EXPECT_EQ(s.m_Author, "Au");
    EXPECT_EQ(s.m_Items.GetSize(), 14);
}

TEST_F(ProjectModelTest, PictureClaimingAHugeSizeCostsOnlyThatPicture)
{
    ProjectModel m;
    const QString path = create(m);
    CISImageEx pic;
    ASSERT_EQ(pic.Create(7, 5, 24), IMG_OK);
    m.m_WordBoard.images.Add(pic);
    ASSERT_TRUE(m.Save());

    // The stored 7x5 picture now claims 32768x4096 with the same few PNG bytes.
    std::string bytes = twtest::readFile(path);
    const std::string header = golden::Bytes().i32(1).i32(7).i32(5).i32(3).b;
    const size_t at = bytes.find(header);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, header.size(), golden::Bytes().i32(1).i32(32768).i32(4096).i32(3).b);
    work.write("Books/my novel/my novel.korrin", bytes);

    // The project opens whole; the picture is a placeholder (nothing allocated
    // for the claim), named in a message, and written back as it was.
    twtest::MessageBoxRecorder boxes;
    ProjectModel other;
    other.Open(path);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.lastText().contains("picture number 1 of the Word Board: damaged")) << boxes.lastText().toStdString();
    EXPECT_FALSE(other.IsDamaged());
    EXPECT_EQ(other.m_Name, "My novel");
    ASSERT_EQ(other.m_WordBoard.images.m_entries.size(), 1u);
    EXPECT_TRUE(other.m_WordBoard.images.m_entries[0]->m_image.IsPlaceholder());
    other.m_Author = QStringLiteral("Someone");
    ASSERT_TRUE(other.Save());
    const std::string saved = twtest::readFile(path);
    EXPECT_NE(saved.find(golden::Bytes().i32(1).i32(32768).i32(4096).i32(3).b), std::string::npos);
}

// A disk that fills near the end of the file (a file-size limit in a child
// process): every kind of save fails and the old file stays whole.
TEST_F(ProjectModelTest, EveryKindOfSaveOnAFullDiskFailsAndKeepsTheOldFile)
{
    ProjectModel m;
    const QString project = create(m);
    m.m_WorkingTitles = QString(6000, u'w');   // a project file of several KB
    const QString dictionary = work.file("d.dcc"), words = work.file("w.lst"), palette = work.file("p.clr"),
                  csv = work.file("c.csv");
    CDictionary dict;
    for (int i = 0; i < 300; ++i)
        dict.wordStore.AddEntry("word" + std::to_string(i), "a meaning of some length", 0, 0, 100);
    CWordList list;
    for (int i = 0; i < 800; ++i)
        list.Add("word " + std::to_string(i), 1);
    TraitsItemList swatches;
    for (int i = 0; i < 200; ++i)
        swatches.AddColorSwatch(uint32_t(i), i);
    struct Case { const char* name; QString path; std::function<bool()> save; };
    const Case cases[] = {
        {"project", project, [&] { return m.Save(); }},
        {"dictionary", dictionary, [&] { return dict.Save(dictionary) == 1; }},
        {"word list", words, [&] { return list.SaveToFile(words) == 1; }},
        {"palette", palette, [&] { return swatches.SaveToFile(palette) == 1; }},
        {"CSV", csv, [&] {
             try {
                 CCSVFile f(csv, CCSVFile::Mode::Write);
                 for (int i = 0; i < 400; ++i)
                     f.WriteRow({QStringLiteral("row %1").arg(i), QStringLiteral("a field")});
                 f.Close();
                 return true;
             } catch (const CCSVFile::FileError&) {
                 return false;
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string old(1000, 'o');
        work.write(QDir(work.path()).relativeFilePath(c.path), old);
        twtest::MessageBoxRecorder boxes({tw::ui::IDOK, tw::ui::IDOK});
        const std::string failed = twtest::inChild([&] { return c.save() ? std::string("saved") : std::string(); },
                                                   {.fileSizeBytes = 4096});
        EXPECT_EQ(failed, "");
        EXPECT_EQ(twtest::readFile(c.path), old);
        ASSERT_TRUE(c.save());   // without the limit the same save goes through
        EXPECT_GT(twtest::readFile(c.path).size(), 4096u);
    }
}

// A save killed between the project file and the file-order list leaves them
// at different versions. Either pairing opens with every item of its project
// file; a text made after the older project file stays on disk for Find
// Orphans, and the next save writes the order again.
TEST_F(ProjectModelTest, ProjectFileAndFileOrderAtDifferentVersionsLoseNoItem)
{
    twtest::MessageBoxRecorder boxes({tw::ui::IDOK, tw::ui::IDOK, tw::ui::IDOK});
    ProjectModel m;
    const QString path = create(m);
    const QString order = work.file("Books/my novel/Texts/!fileorder.txt");
    ASSERT_TRUE(m.Save());
    const std::string projectV1 = twtest::readFile(path), orderV1 = twtest::readFile(order);
    const QStringList titlesV1 = titles(m);
    const QString added = m.CreateNewItem(m.GetTypeFolderId(2));   // a text: it enters the order
    ASSERT_FALSE(added.isEmpty());
    ASSERT_TRUE(m.Save());
    const std::string projectV2 = twtest::readFile(path), orderV2 = twtest::readFile(order);
    const QStringList titlesV2 = titles(m);
    ASSERT_NE(orderV1, orderV2);
    ASSERT_GT(titlesV2.size(), titlesV1.size());

    struct Case { const char* name; std::string project, order; QStringList expected; };
    const Case cases[] = {
        {"new project, old order", projectV2, orderV1, titlesV2},
        {"old project, new order", projectV1, orderV2, titlesV1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        work.write("Books/my novel/my novel.korrin", c.project);
        work.write("Books/my novel/Texts/!fileorder.txt", c.order);
        ProjectModel back;
        back.Open(path);
        EXPECT_FALSE(back.IsDamaged());
        EXPECT_EQ(titles(back), c.expected);
        EXPECT_TRUE(QFileInfo::exists(added));
        if (c.expected.size() < titlesV2.size()) {
            twtest::MessageBoxRecorder add({tw::ui::IDYES});
            back.FindOrphanFiles();   // the newer text comes back
            EXPECT_GT(titles(back).size(), titlesV1.size());
        }
        ASSERT_TRUE(back.Save());
        QStringList lines;
        back.m_Items.CollectTextOrder(lines);
        std::string expectedOrder = "[NAME], [FILE]\r\n";
        for (const QString& line : lines)
            expectedOrder += line.toStdString() + "\r\n";
        EXPECT_EQ(twtest::readFile(order), expectedOrder);
    }
}

// The file-order list is the program's own listing: a read of it that fails
// (a failing disk) does not stop the project's saves; the list is written
// again from the items.
TEST_F(ProjectModelTest, AFileOrderThatCannotBeReadIsWrittenAgain)
{
    twtest::MessageBoxRecorder boxes;
    ProjectModel m;
    create(m);
    const QString order = work.file("Books/my novel/Texts/!fileorder.txt");
    ASSERT_TRUE(m.Save());
    const std::string before = twtest::readFile(order);
    ASSERT_FALSE(m.CreateNewItem(m.GetTypeFolderId(2)).isEmpty());
    {
        const twtest::FailingReads failing(order);
        ASSERT_TRUE(m.Save());
    }
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_NE(twtest::readFile(order), before);
    ASSERT_TRUE(m.Save());
}

// A note whose record was lost is found like any other document and comes
// back as a note, titled from its side file (else by its file name); a note
// that has its record is not offered.
TEST_F(ProjectModelTest, FindOrphansBringsBackLostNotes)
{
    const struct {
        const char* what;
        const char* file;         // in "Notes", no record
        const char* sideTitle;    // nullptr: no side file
        const char* title;        // of the record that comes back; nullptr: none found
    } cases[] = {
        {"a note with its side file", "Note00003.txt", "Idea for chapter 2", "Idea for chapter 2"},
        {"a note without a side file", "Note00004.txt", nullptr, "Note00004"},
        {"only notes that have their record", nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        twtest::TempDir place;
        ProjectModel m;
        ASSERT_TRUE(m.CreateProject(place.file("Books") + "/", "novel.korrin"));
        const QString folder = place.file("Books/novel");
        ASSERT_FALSE(m.CreateNewItem(m.GetTypeFolderId(7)).isEmpty());   // a note with its record
        if (c.file)
            place.write(QStringLiteral("Books/novel/Notes/") + c.file, "Note: the river floods");
        if (c.sideTitle)
            place.write(QStringLiteral("Books/novel/Notes/") + QString::fromLatin1(c.file).replace(".txt", ".meta"),
                        titleFile(QString::fromLatin1(c.sideTitle)));
        const QStringList before = titles(m);
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        m.FindOrphanFiles();
        if (!c.title) {
            EXPECT_EQ(boxes.lastText(), "No unreferenced files found in the project folder");
            EXPECT_EQ(titles(m), before);
            continue;
        }
        EXPECT_TRUE(boxes.lastText().startsWith("Number of unreferenced files found : 1\r\n"))
            << boxes.lastText().toStdString();
        EXPECT_EQ(titles(m).mid(before.size() - 1),
                  QStringList({"Lost && Found", QString::fromLatin1(c.title), "Bin"}));
        const ProjectItem* back = findTitle(m, QString::fromLatin1(c.title));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->kind, 7);
        EXPECT_EQ(back->folderName, "Notes");
        EXPECT_EQ(back->fileName, c.file);
        EXPECT_NE(m.FindItemId(folder + "/Notes/" + c.file), 0);
        // Found once, it is not offered again.
        m.FindOrphanFiles();
        EXPECT_EQ(boxes.lastText(), "No unreferenced files found in the project folder");
    }
}

TEST_F(ProjectModelTest, FindOrphansAddsTheKindsFoldersInTheirOwnOrder)
{
    twtest::TempDir place;
    ProjectModel m;
    ASSERT_TRUE(m.CreateProject(place.file("Books") + "/", "novel.korrin"));
    // Written in an order unlike the one they are added in.
    const struct { const char* file; const char* title; } files[] = {
        {"Plots/Plot00009.plb", "Plot board"},       {"Chat/Chat00009.chat", nullptr},
        {"Wordsheets/Wordsheet00009.xbl", "Sheet"},  {"Settings/Setting00009.plc", "Harbour"},
        {"Characters/Character00009.chr", "Mara"},   {"Images/Image00009.img", "Moodboard"},
        {"Timelines/Timeline00009.tml", "Summer"},
    };
    for (const auto& f : files)
        place.write(QStringLiteral("Books/novel/") + f.file, f.title ? titleFile(QString::fromLatin1(f.title)) : "");
    place.write("Books/novel/Chat/Chat00009.meta", titleFile("Asking Ada"));
    const QStringList before = titles(m);
    twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
    m.FindOrphanFiles();
    EXPECT_EQ(titles(m).mid(before.size() - 1),
              QStringList({"Lost && Found", "Summer", "Moodboard", "Mara", "Harbour", "Sheet", "Asking Ada",
                           "Plot board", "Bin"}));
}

// While the file that holds a found document's title cannot be read (its
// side file, or the document's own head), Find Orphans titles its record as
// it titles one whose files hold none. That title only stands in for the
// writer's: once the disk gives the file again, the record takes the title
// the file holds, wherever the document opens (GetItemInfo), also after the
// project was closed and opened again. A title the writer gave the record is
// never replaced by the file's.
TEST_F(ProjectModelTest, AFoundDocumentsStandInTitleGivesWayToTheWritersOnceItsFileReads)
{
    const struct {
        const char* file;      // in the project folder, no record
        bool sideFile;         // the title is in the side file (else in the file's head)
        const char* writers;   // the title the writer gave it
        const char* standIn;   // what Find Orphans titles it while the title cannot be read
    } cases[] = {
        {"Texts/Text00009.txt", true, "Welcome", "Text00009"},
        {"Notes/Note00004.txt", true, "Idea for chapter 2", "Note00004"},
        {"Archive/archive00012.txt", true, "Welcome (1)", "Archive:archive00012"},
        {"Archive/archive00013.xbl", false, "Cast list (1)", "Archive:archive00013"},
        {"Characters/Character00005.chr", false, "Mara", "Character"},
        {"Settings/Setting00002.plc", false, "Harrow Quay", "Settings"},
        {"Wordsheets/Wordsheet00003.xbl", false, "Cast list", "Wordsheet"},
        {"Chat/Chat00002.chat", true, "Asking Ada", "AI Chat"},
        {"Plots/Plot00002.plb", false, "Act One", "Plot"},
        {"Timelines/Timeline00002.tml", false, "The Voyage", "Timeline"},
        {"Images/Image00002.img", false, "Faces", "Image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        twtest::TempDir place;
        ProjectModel m;
        ASSERT_TRUE(m.CreateProject(place.file("Books") + "/", "novel.korrin"));
        const QString folder = place.file("Books/novel");
        const QString path = folder + u'/' + QString::fromLatin1(c.file);
        const QString holder = c.sideFile ? SideFilePath(path) : path;
        place.write(QStringLiteral("Books/novel/") + c.file, c.sideFile ? std::string("Words.") : titleFile(c.writers));
        if (c.sideFile)
            ASSERT_TRUE(tw::saveFileAtomic(holder, titleFile(c.writers)));
        int revision = 0, colorTag = 0, kind = 0;
        {
            const twtest::FailingReads failing(holder);
            twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
            m.FindOrphanFiles();
            tw::sayUnreadFiles();
            ASSERT_FALSE(boxes.requests().empty());
            ASSERT_TRUE(boxes.requests()[0].text.startsWith("Number of unreferenced files found : 1\r\n"))
                << boxes.requests()[0].text.toStdString();
            // The file that could not be read is said.
            ASSERT_EQ(boxes.requests().size(), 2u);
            EXPECT_TRUE(boxes.lastText().contains(QFileInfo(holder).fileName())) << boxes.lastText().toStdString();
            const ProjectItem* found = m.m_Items.FindById(m.FindItemId(path));
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->title, c.standIn);
            // Asked while the disk still does not give it: the stand-in stays,
            // and the file is not said again.
            EXPECT_EQ(m.GetItemInfo(path, revision, colorTag, kind), c.standIn);
            tw::sayUnreadFiles();
            ASSERT_EQ(boxes.requests().size(), 2u);
            EXPECT_TRUE(boxes.lastText().contains(QFileInfo(holder).fileName())) << boxes.lastText().toStdString();
            ASSERT_TRUE(m.Save());
        }
        // The project is closed and opened again: its file holds the stand-in.
        ProjectModel back;
        back.Open(m.m_FilePath);
        ASSERT_NE(back.FindItemId(path), 0);
        ASSERT_EQ(back.m_Items.FindById(back.FindItemId(path))->title, c.standIn);
        EXPECT_EQ(back.GetItemInfo(path, revision, colorTag, kind), c.writers);
        EXPECT_EQ(back.m_Items.FindById(back.FindItemId(path))->title, c.writers);
        EXPECT_TRUE(back.IsModified());
        // The writer's own title for the record stays, whatever the file holds.
        ASSERT_TRUE(back.RenameItem(path, "Renamed"));
        EXPECT_EQ(back.GetItemInfo(path, revision, colorTag, kind), "Renamed");
    }
}

// An import takes the title the document's files hold: a chat's is in its
// side file, and a chat whose side file cannot be read is not imported, so
// that no stand-in takes the writer's title.
TEST_F(ProjectModelTest, AnImportTakesTheTitleFromTheFileThatHoldsIt)
{
    ProjectModel m;
    create(m);
    twtest::TempDir outside;
    const QString chat = outside.write("plotting.chat", "\xEF\xBB\xBF[###User]Where does the river go, and who "
                                                        "follows it to the sea?\n");
    const QString side = outside.write("plotting.meta", titleFile("Asking Ada"));
    const int items = m.m_Items.GetSize();
    {
        twtest::MessageBoxRecorder boxes;
        {
            const twtest::FailingReads failing(side);
            EXPECT_EQ(m.ImportFile(chat, 17), "");
        }
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().startsWith("File could not be imported: " + side)) << boxes.lastText().toStdString();
        EXPECT_EQ(m.m_Items.GetSize(), items);
    }
    const QString imported = m.ImportFile(chat, 17);
    ASSERT_FALSE(imported.isEmpty());
    EXPECT_EQ(m.m_Items.FindById(m.FindItemId(imported))->title, "Asking Ada [imported]");
    QFile::remove(side);
    const QString bare = m.ImportFile(chat, 17);
    ASSERT_FALSE(bare.isEmpty());
    EXPECT_EQ(m.m_Items.FindById(m.FindItemId(bare))->title, "Chat [imported]");
}

// A snapshot of a document found while its title could not be read is
// titled after the writer's title, which its record takes back.
TEST_F(ProjectModelTest, ASnapshotIsTitledAfterTheWritersTitleNotItsStandIn)
{
    ProjectModel m;
    create(m);
    const QString text = work.write("Books/my novel/Texts/Text00009.txt", "Words.");
    const QString side = work.write("Books/my novel/Texts/Text00009.meta", titleFile("Welcome"));
    {
        const twtest::FailingReads failing(side);
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        m.FindOrphanFiles();
        tw::sayUnreadFiles();
    }
    const int id = m.FindItemId(text);
    ASSERT_EQ(m.m_Items.FindById(id)->title, "Text00009");
    ASSERT_EQ(m.CreateSnapshot(id), 1);
    const ProjectItem* archive = m.m_Items.FindFolderByKind(5);
    EXPECT_EQ(m.m_Items.GetAt(m.m_Items.IndexOf(archive) + 1)->title, "Welcome (1)");
    EXPECT_EQ(m.m_Items.FindById(id)->title, "Welcome");
}

// A save of a text cut short after its text was written leaves its new side
// file under the pending name. A snapshot taken before the document is opened
// again copies the text with the side file written for it, as the opening
// would have finished it; a pending side file whose text never reached the
// disk goes, and the side file that belongs to the text is copied.
TEST_F(ProjectModelTest, ASnapshotAfterASaveCutShortCopiesTheSideFileWrittenForTheText)
{
    const auto sideFile = [](const QString& title, const std::string& forText) {
        tw::ArchiveWriter ar;
        ar.writeI32(44124);
        ar.writeString(title);
        tw::writeTextStamp(ar, tw::stampText(forText));
        return ar.take();
    };
    for (const bool textWritten : {true, false}) {
        SCOPED_TRACE(textWritten ? "the new text was written" : "the new text never reached the disk");
        ProjectModel m;
        create(m, textWritten ? "a.korrin" : "b.korrin");
        const QString text = m.m_FirstDocumentPath;
        const QString meta = SideFilePath(text);
        const std::string oldText = "One two three.\n", newText = "A new line.\nOne two three.\n";
        const std::string oldSide = sideFile("Chapter", oldText), newSide = sideFile("Chapter", newText);
        ASSERT_TRUE(tw::saveFileAtomic(text, textWritten ? newText : oldText));
        ASSERT_TRUE(tw::saveFileAtomic(meta, oldSide));
        ASSERT_TRUE(tw::saveFileAtomic(tw::pendingSideFilePath(meta), newSide));
        ASSERT_EQ(m.CreateSnapshot(m.FindItemId(text)), 1);
        const ProjectItem* archive = m.m_Items.FindFolderByKind(5);
        const ProjectItem* snap = m.m_Items.GetAt(m.m_Items.IndexOf(archive) + 1);
        const QString snapText = QFileInfo(text).absolutePath() + "/../Archive/" + snap->fileName;
        EXPECT_EQ(twtest::readFile(snapText), textWritten ? newText : oldText);
        EXPECT_EQ(twtest::readFile(SideFilePath(snapText)), textWritten ? newSide : oldSide);
        EXPECT_EQ(twtest::readFile(meta), textWritten ? newSide : oldSide);
        EXPECT_FALSE(QFileInfo::exists(tw::pendingSideFilePath(meta)));
    }
}

TEST_F(ProjectModelTest, FailedWritesAddNothing)
{
    twtest::MessageBoxRecorder boxes;
    ProjectModel m;
    create(m);
    const int before = m.m_Items.GetSize();

    // Imports whose source cannot be read (a kind whose folder is there, one
    // whose folder is not yet), a snapshot whose document is gone.
    const ProjectItem* plots = m.m_Items.FindFolderByKind(16);
    ASSERT_NE(plots, nullptr);
    ASSERT_TRUE(m.m_Items.RemoveAt(m.m_Items.IndexOfId(plots->id)));
    const int withoutPlots = m.m_Items.GetSize();
    EXPECT_EQ(m.ImportFile(work.file("missing.txt"), 2), "");
    EXPECT_EQ(m.ImportFile(work.file("missing.chr"), 6), "");
    EXPECT_EQ(m.ImportFile(work.file("missing.plb"), 16), "");
    QFile::remove(m.m_FirstDocumentPath);
    EXPECT_EQ(m.CreateSnapshot(15), 0);
    // A subfolder that cannot be made (a file holds its name).
    work.write("Books/my novel/Notes", "not a folder");
    EXPECT_EQ(m.CreateNewItem(m.GetTypeFolderId(7)), "");
    // Nothing was added: no receiving folder waits empty in the tree.
    EXPECT_EQ(m.m_Items.GetSize(), withoutPlots);
    EXPECT_EQ(withoutPlots, before - 1);
    EXPECT_EQ(findTitle(m, "Imported Text"), nullptr);
    EXPECT_EQ(m.m_Items.FindFolderByKind(16), nullptr);
    EXPECT_EQ(findTitle(m, "Untitled Note"), nullptr);
    // The first document that arrives brings its folder along.
    const QString plot = m.ImportFile(work.write("act.plb", "plot"), 16);
    ASSERT_NE(plot, "");
    ASSERT_NE(m.m_Items.FindFolderByKind(16), nullptr);
    EXPECT_EQ(m.FindItemId(plot), m.m_Items.GetAt(m.m_Items.IndexOfId(m.m_Items.FindFolderByKind(16)->id) + 1)->id);
    EXPECT_EQ(findTitle(m, "Document [imported]"), nullptr);

    // A save that cannot be written fails.
    m.m_FilePath = work.file("Books/my novel/Notes/x.korrin");
    EXPECT_FALSE(m.Save());
    EXPECT_TRUE(boxes.lastText().startsWith("File could not be saved"));
}

TEST_F(ProjectModelTest, RecordsNamingOutsideFilesAreRefused)
{
    twtest::MessageBoxRecorder boxes;
    ProjectModel m;
    create(m);
    const QString victim = work.write("Books/x", "keep me");
    ProjectItem* manuscript = m.m_Items.GetAt(0);
    // A subfolder that links out of the project counts as outside too.
    twtest::TempDir elsewhere;
    const QString linked = elsewhere.write("x", "keep me too");
    ASSERT_TRUE(QFile::link(elsewhere.path(), work.file("Books/my novel/Escape")));
    const struct { QString folder; QString file; } bad[] = {
        {"..", "x"}, {"Texts", "../../x"}, {"Texts", ".."}, {"Escape", "x"}};
    for (const auto& b : bad) {
        ProjectItem* rec = m.m_Items.AddDocument(manuscript, "evil", 2, b.folder, b.file, 2);
        int kind = -1;
        EXPECT_EQ(m.GetItemPath(rec->id, kind), "");   // open and read-as-text
        EXPECT_EQ(kind, -1);
        QString why;
        EXPECT_EQ(m.ExistingItemPath(rec->id, &why), "");
        EXPECT_TRUE(why.contains("not inside the project folder")) << why.toStdString();
        const int count = m.m_Items.GetSize();
        EXPECT_EQ(m.CreateSnapshot(rec->id), 0);
        EXPECT_EQ(m.m_Items.GetSize(), count);
        ASSERT_EQ(m.MoveItemToBin(rec->id), 1);
    }
    QStringList bin;
    m.m_Items.CollectBinPaths(bin);
    EXPECT_EQ(m.DeleteItemFiles(bin), 4);
    EXPECT_EQ(twtest::readFile(victim), "keep me");
    EXPECT_EQ(twtest::readFile(linked), "keep me too");
    EXPECT_NE(findTitle(m, "evil"), nullptr);
}

// Where a document's file cannot be reached, the model says why, in words a
// message can end with, and makes no folder on the way.
TEST_F(ProjectModelTest, AFileThatCannotBeReachedIsExplainedAndNothingIsMade)
{
    twtest::MessageBoxRecorder boxes;
    ProjectModel m;
    create(m);
    const QString project = work.file("Books/my novel");
    const struct {
        const char* name;
        std::function<void(const QString& file)> damage;
        const char* why;        // "" when the file is reached
        const char* folder;     // what stands at the folder's place afterwards
    } cases[] = {
        {"there", [](const QString&) {}, "", "folder"},
        {"file gone", [](const QString& f) { QFile::remove(f); }, "its file \"Drafts/", "folder"},
        {"folder gone", [](const QString& f) { QDir(QFileInfo(f).path()).removeRecursively(); },
         "its folder \"Drafts\" is gone", "nothing"},
        {"folder is a file",
         [](const QString& f) {
             const QString folder = QFileInfo(f).path();
             QDir(folder).removeRecursively();
             tw::saveFileAtomic(folder, "not a folder");
         },
         "its folder \"Drafts\" is not a folder", "file"},
        {"file is a folder",
         [](const QString& f) {
             QFile::remove(f);
             QDir().mkpath(f);
         },
         "is not a file", "folder"},
    };
    for (const auto& c : cases) {
        const QString folder = project + "/Drafts";
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        ProjectItem* drafts = m.m_Items.AddUserFolder(1, "Drafts", "Drafts");
        const QString file = m.CreateNewItem(drafts->id);
        ASSERT_NE(file, "") << c.name;
        const int id = m.FindItemId(file);
        c.damage(file);
        QString why = "stale";
        const QString found = m.ExistingItemPath(id, &why);
        if (*c.why == 0) {
            EXPECT_EQ(found, file) << c.name;
            EXPECT_EQ(why, "") << c.name;
        } else {
            EXPECT_EQ(found, "") << c.name;
            EXPECT_TRUE(why.contains(QString::fromUtf8(c.why))) << c.name << ": " << why.toStdString();
        }
        const QFileInfo at(folder);
        EXPECT_EQ(at.isDir() ? "folder" : at.exists() ? "file" : "nothing", std::string(c.folder)) << c.name;
    }
    QString why;
    EXPECT_EQ(m.ExistingItemPath(1, &why), "");   // a folder has no file
    EXPECT_FALSE(why.isEmpty());
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(ProjectModelTest, ShreddingGoesOnPastAFileThatStays)
{
    twtest::MessageBoxRecorder boxes;
    ProjectModel m;
    create(m);
    const QString a = m.CreateNewItem(1);
    const QString b = m.CreateNewItem(1);
    // The second file cannot be deleted: a non-empty folder holds its name.
    QFile::remove(b);
    work.write("Books/my novel/Texts/Text00003.txt/inside", "x");
    for (const QString& p : {m.m_FirstDocumentPath, a, b})
        m.MoveItemToBin(m.FindItemId(p));
    QStringList bin;
    m.m_Items.CollectBinPaths(bin);
    EXPECT_EQ(m.DeleteItemFiles(bin), 1);
    EXPECT_TRUE(boxes.lastText().contains("Text00003.txt"));
    EXPECT_EQ(m.FindItemId(a), 0);
    EXPECT_EQ(m.FindItemId(m.m_FirstDocumentPath), 0);
    EXPECT_NE(m.FindItemId(b), 0);
    EXPECT_FALSE(QFileInfo::exists(a));
}

// Shredding drops the records and writes the project file before any file
// goes: killed at any moment, the project file never lists a document whose
// files are gone (what is left unlisted, Find Orphans offers again).
TEST_F(ProjectModelTest, ShreddingKilledAtAnyMomentNeverListsADocumentWhoseFilesAreGone)
{
    twtest::MessageBoxRecorder boxes;
    const QString folder = work.file("Books/my novel");
    bool finished = false;
    for (int n = 1; !finished; ++n) {
        SCOPED_TRACE("killed before name change " + std::to_string(n));
        ASSERT_LT(n, 40) << "the shred never finished";
        QDir(folder).removeRecursively();
        ProjectModel m;
        const QString project = create(m);
        // A chapter with every file beside it, and a chat, both in the Bin.
        const QString chapter = m.m_FirstDocumentPath;
        const QString chat = m.CreateNewItem(m.GetTypeFolderId(17));
        for (const QString& doc : {chapter, chat})
            for (const QString& companion : tw::companionPaths(doc))
                ASSERT_TRUE(tw::saveFileAtomic(companion, "beside"));
        for (const QString& doc : {chapter, chat})
            ASSERT_EQ(m.MoveItemToBin(m.FindItemId(doc)), 1);
        ASSERT_TRUE(m.Save());
        QStringList bin;
        m.m_Items.CollectBinPaths(bin);
        ASSERT_EQ(bin.size(), 2);

        // What the frame does: the shred, then the project file kept current.
        const std::string child = twtest::inChild(
            [&] {
                twtest::killBeforeNameChange(n);
                const int failed = m.DeleteItemFiles(bin);
                QString error;
                return std::string(failed == 0 && m.WriteIfChanged(&error) ? "shredded" : "failed");
            },
            {});
        finished = child == "shredded";
        ASSERT_TRUE(finished || child.starts_with("the child ended by signal 9")) << child;

        ProjectModel back;
        back.Open(project);
        for (int i = 0; i < back.m_Items.GetSize(); ++i) {
            const ProjectItem* it = back.m_Items.GetAt(i);
            if (it->isFolder || it->kind == 4)
                continue;
            QString problem;
            const QString path = back.ExistingItemPath(it->id, &problem);
            ASSERT_FALSE(path.isEmpty()) << it->title.toStdString() << ": " << problem.toStdString();
            for (const QString& companion : tw::companionPaths(path))
                EXPECT_TRUE(QFileInfo::exists(companion)) << companion.toStdString();
        }
        if (finished) {
            for (const QString& doc : {chapter, chat}) {
                EXPECT_EQ(back.FindItemId(doc), 0);
                EXPECT_FALSE(QFileInfo::exists(doc));
                for (const QString& companion : tw::companionPaths(doc))
                    EXPECT_FALSE(QFileInfo::exists(companion)) << companion.toStdString();
            }
        }
    }
}

// A project file that cannot be written first stops the shred: every record
// and every file stays, and the writer is told.
TEST_F(ProjectModelTest, AShredWhoseProjectFileCannotBeWrittenDeletesNothing)
{
    twtest::MessageBoxRecorder boxes;
    ProjectModel m;
    create(m);
    const QString chapter = m.m_FirstDocumentPath;
    ASSERT_EQ(m.MoveItemToBin(m.FindItemId(chapter)), 1);
    ASSERT_TRUE(m.Save());
    QStringList bin;
    m.m_Items.CollectBinPaths(bin);
    const QStringList before = titles(m);
    int failed = 0;
    {
        const twtest::FullDisk full;   // the project file cannot be written
        failed = m.DeleteItemFiles(bin);
    }
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(boxes.lastText().startsWith("Nothing was shredded")) << boxes.lastText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(chapter));
    EXPECT_EQ(titles(m), before);
    EXPECT_NE(m.FindItemId(chapter), 0);
}

// Every path that makes a folder keeps it before the Bin: a folder made after
// it (or inside it) would have its documents offered to "Shred Items in Bin",
// or moved into the Bin when it is deleted. The Bin keeps its own documents.
TEST_F(ProjectModelTest, NoFolderIsMadeInsideOrAfterTheBin)
{
    twtest::TempDir outside;
    const QString text = outside.write("chapter.txt", "It was night.");
    const QString sheet = outside.write("mara.chr", titleFile("Mara"));
    const auto dropFolder = [](ProjectModel& m, int kind) {
        ASSERT_TRUE(m.m_Items.RemoveAt(m.m_Items.IndexOf(m.m_Items.FindFolderByKind(kind))));
    };
    const struct {
        const char* what;
        QString folder;   // the title of the folder made
        std::function<void(ProjectModel&)> make;
    } cases[] = {
        {"the first import of a text", "Imported Text", [&](ProjectModel& m) { m.ImportFile(text, 2); }},
        {"an import whose folder was removed", "Characters",
         [&](ProjectModel& m) {
             dropFolder(m, 6);
             m.ImportFile(sheet, 6);
         }},
        {"a snapshot without an archive folder", "Archive",
         [&](ProjectModel& m) {
             dropFolder(m, 5);
             m.CreateSnapshot(15);
         }},
        {"a new item of a kind without its folder", "Planner",
         [&](ProjectModel& m) {
             dropFolder(m, 8);
             m.CreateNewItem(m.GetTypeFolderId(8));
         }},
        {"found files", "Lost && Found",
         [&](ProjectModel& m) {
             work.write("Books/my novel/Notes/Note00007.txt", "Note: lost");
             twtest::MessageBoxRecorder yes({tw::ui::IDYES});
             m.FindOrphanFiles();
         }},
        {"a folder added after the Bin", "Folder",
         [](ProjectModel& m) { m.m_Items.AddUserFolder(m.m_Items.FindFolderByKind(9)->id, "Folder", "Texts"); }},
        {"a folder added after the one before the Bin", "Folder",
         [](ProjectModel& m) { m.m_Items.AddUserFolder(m.m_Items.FindFolderByKind(4)->id, "Folder", "Texts"); }},
        {"a standard folder put back at the open", "Wordsheets",
         [&](ProjectModel& m) {
             dropFolder(m, 15);
             ASSERT_TRUE(m.Save());
             m.Open(m.m_FilePath);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        twtest::MessageBoxRecorder boxes;
        ProjectModel m;
        create(m);
        const QString binned = m.CreateNewItem(m.GetTypeFolderId(7));
        ASSERT_EQ(m.MoveItemToBin(m.FindItemId(binned)), 1);
        QStringList bin;
        m.m_Items.CollectBinPaths(bin);
        c.make(m);
        const ProjectItem* made = findTitle(m, c.folder);
        ASSERT_NE(made, nullptr);
        ASSERT_TRUE(made->isFolder);
        const int binAt = m.m_Items.IndexOf(m.m_Items.FindFolderByKind(9));
        EXPECT_LT(m.m_Items.IndexOf(made), binAt);
        for (int i = binAt + 1; i < m.m_Items.GetSize(); ++i)
            EXPECT_FALSE(m.m_Items.GetAt(i)->isFolder) << m.m_Items.GetAt(i)->title.toStdString();
        QStringList binNow;
        m.m_Items.CollectBinPaths(binNow);
        EXPECT_EQ(binNow, bin);
    }
}

TEST_F(ProjectModelTest, SnapshotNumberFollowsTheHighestUsableOne)
{
    ProjectModel m;
    create(m);
    ASSERT_TRUE(m.RenameItem(m.m_FirstDocumentPath, "Log"));
    ProjectItem* archive = m.m_Items.FindFolderByKind(5);
    // A renamed snapshot whose number cannot be followed is passed over.
    for (const char* title : {"Log (2)", "Log (99999999999)", "Log (2147483647)"})
        m.m_Items.AddSnapshotItem(archive, title, "Archive", "x.txt");
    ASSERT_EQ(m.CreateSnapshot(15), 1);
    EXPECT_EQ(m.m_Items.GetAt(m.m_Items.IndexOf(archive) + 1)->title, "Log (3)");
}

// A snapshot of a document the disk does not give says that the document
// could not be read, not that the snapshot could not be written, and makes
// no snapshot item.
TEST_F(ProjectModelTest, ASnapshotOfAFileThatCannotBeReadSaysSo)
{
    ProjectModel m;
    create(m);
    ASSERT_TRUE(tw::saveFileAtomic(m.m_FirstDocumentPath, "The harbour at dawn.\n"));
    const int items = m.m_Items.GetSize();
    // Open first: the failed read of a file not open leaves a claim behind.
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "open in a tab" : "not open");
        twtest::MessageBoxRecorder boxes;
        {
            const tw::WholeFileHold tab(open ? m.m_FirstDocumentPath : QString());
            const twtest::FailingReads failing(m.m_FirstDocumentPath);
            EXPECT_EQ(m.CreateSnapshot(15), 0);
        }
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().startsWith("Snapshot could not be made, the file could not be read: " +
                                                m.m_FirstDocumentPath))
            << boxes.lastText().toStdString();
        EXPECT_EQ(m.m_Items.GetSize(), items);
    }
    // A full disk, then the archive folder removed: the snapshot's own file
    // is named, no snapshot item is made, and nothing is left half written.
    const QString archive = QFileInfo(m.m_FirstDocumentPath).absolutePath() + "/../Archive";
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "the archive folder removed" : "a full disk");
        twtest::MessageBoxRecorder boxes;
        {
            std::unique_ptr<twtest::FullDisk> full;
            if (removed) {
                QDir(archive).removeRecursively();
                ASSERT_TRUE(QFile::link(m.m_FirstDocumentPath, archive));   // a file where the folder was
            } else {
                full = std::make_unique<twtest::FullDisk>();
            }
            EXPECT_EQ(m.CreateSnapshot(15), 0);
        }
        if (removed)
            QFile::remove(archive);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().startsWith("Snapshot could not be written: ")) << boxes.lastText().toStdString();
        EXPECT_EQ(m.m_Items.GetSize(), items);
        const QStringList left = QDir(archive).entryList({QStringLiteral("archive*"), QStringLiteral(".*")},
                                                          QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
    }
    ASSERT_EQ(m.CreateSnapshot(15), 1);   // the disk answers again
}

TEST_F(ProjectModelTest, RelativePathOpensAsAbsolute)
{
    ProjectModel m;
    const QString path = create(m);
    m.SetLastDocument(m.m_FirstDocumentPath);
    ASSERT_TRUE(m.Save());

    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.file("Books")));
    ProjectModel back;
    const QString last = back.Open("my novel/my novel.korrin");
    QDir::setCurrent(cwd);
    EXPECT_EQ(back.m_FilePath, path);
    EXPECT_EQ(back.m_Location, work.file("Books"));
    EXPECT_EQ(last, m.m_FirstDocumentPath);
    int kind = 0;
    EXPECT_EQ(back.GetItemPath(back.FindItemId(last), kind), m.m_FirstDocumentPath);
}

TEST_F(ProjectModelTest, CreatingStartsCleanAndFailureKeepsTheOldProject)
{
    twtest::MessageBoxRecorder boxes;
    ProjectModel m;
    const QString first = create(m, "first.korrin");
    m.m_Author = "Old Author";
    m.m_UserTags.FindOrAddUserTag("old");
    m.m_Export.folders = {"Old"};
    m.m_Keywords.SetCategoryWords(0, "old");
    const std::string before = modelBytes(m);

    EXPECT_FALSE(m.CreateProject("relative/location", "second.korrin"));
    EXPECT_FALSE(m.CreateProject(work.path(), "../escape.korrin"));
    EXPECT_EQ(m.m_FilePath, first);
    EXPECT_EQ(modelBytes(m), before);

    // A default keyword file is taken into the new project.
    UserKeywordList kwd;
    kwd.SetCategoryWords(3, "violet");
    ASSERT_EQ(kwd.SaveToFile(CUserDiffData("Tamblewick", "Settings").GetUserFilePath("default.kwd")), 1);
    create(m, "second.korrin");
    EXPECT_TRUE(m.m_Author.isEmpty());
    EXPECT_EQ(m.m_UserTags.GetSize(), 0);
    EXPECT_TRUE(m.m_Export.folders.isEmpty());
    EXPECT_EQ(m.m_Keywords.GetCategoryWordsText(0), "");
    EXPECT_EQ(m.m_Keywords.FindWordCategory("violet"), 3);
    EXPECT_EQ(m.m_Name, "Second");
}

TEST_F(ProjectModelTest, StandardFoldersAreRestoredByKind)
{
    ProjectModel m;
    const QString path = create(m);
    // Retitle the notes folder; drop the chat folder and the Bin.
    ProjectItemArray& a = m.m_Items;
    a.FindFolderByKind(7)->title = "My Notes";
    // Rebuild the array without the chat folder and the Bin.
    ProjectItemArray rebuilt;
    for (int i = 0; i < a.GetSize(); ++i) {
        const ProjectItem* it = a.GetAt(i);
        if (it->isFolder && (it->kind == 17 || it->kind == 9))
            continue;
        if (it->isFolder)
            rebuilt.AddFolder(it->title, it->icon, it->folderName, it->kind, it->open);
        else
            rebuilt.AddDocument(rebuilt.GetAt(rebuilt.GetSize() - 1), it->title, it->icon, it->folderName,
                                it->fileName, it->kind);
    }
    a.Swap(rebuilt);
    ASSERT_TRUE(m.Save());
    ProjectModel back;
    back.Open(path);
    const QStringList t = titles(back);
    EXPECT_EQ(t.indexOf("AI Chat") + 1, t.indexOf("Planner"));
    EXPECT_EQ(t.last(), "Bin");
    EXPECT_EQ(t.count("My Notes"), 1);
    EXPECT_EQ(t.count("Notes"), 0);
}

TEST(ProjectFiles, KindsAndTitles)
{
    const struct { QString path; int kind; } kinds[] = {
        {"a/b.TXT", 2}, {"x.text", 0}, {"noext", 0}, {"p.korrin", 100}, {"c.Chr", 6}, {"c.chat", 17},
        {"dir.txt/file", 0},
    };
    for (const auto& k : kinds)
        EXPECT_EQ(GetDocumentKindFromPath(k.path), k.kind) << k.path.toStdString();
    for (int kind : {2, 5, 7, 9, 0, 14})
        EXPECT_EQ(GetExtensionForKind(kind), "txt");
    EXPECT_EQ(GetExtensionForKind(16), "plb");

    twtest::TempDir dir;
    EXPECT_EQ(ReadArchiveTitle(dir.write("t.chr", titleFile("Mara") + "more")), "Mara");
    EXPECT_EQ(ReadArchiveTitle(dir.write("short.chr", "ab")), "");
    EXPECT_EQ(ReadArchiveTitle(dir.file("none.chr")), "");
    EXPECT_EQ((ProjectDocumentRef{"Texts", ""}.GetPath("/p")), "");
    EXPECT_EQ((ProjectDocumentRef{"..", "x"}.GetPath("/p")), "");
    EXPECT_EQ((ProjectDocumentRef{"Texts", "a.txt"}.GetPath("/p")), "/p/Texts/a.txt");
}

// The table of each kind's files agrees with the kinds the project gives
// paths, and with the names the documents' own saving code gives the files
// beside them.
TEST(ProjectFiles, EachKindsFilesAgreeWithItsKindAndItsSavingCode)
{
    std::set<QString> extensions;
    for (const tw::DocumentKindFiles& k : tw::documentKinds()) {
        SCOPED_TRACE(k.extension.toStdString());
        EXPECT_TRUE(extensions.insert(k.extension.toLower()).second) << "listed twice";
        const QString path = "/p/" + k.folder + "/Doc00001." + k.extension;
        EXPECT_EQ(GetDocumentKindFromPath(path), k.kind);
        EXPECT_EQ(GetExtensionForKind(k.kind), k.extension);
        EXPECT_EQ(tw::documentKindOf("/p/x/DOC." + k.extension.toUpper()), &k);
        for (const tw::CompanionFile& c : k.companions) {
            EXPECT_EQ(tw::companionPath(path, c.role), "/p/" + k.folder + "/Doc00001" + c.suffix);
            EXPECT_TRUE(tw::companionSuffixes().contains(c.suffix));
        }
        EXPECT_EQ(tw::companionPaths(path).size(), qsizetype(k.companions.size()));
    }
    EXPECT_EQ(tw::documentKindOf("/p/a.korrin"), nullptr);
    EXPECT_EQ(tw::documentKindOf("/p/dir.txt/file"), nullptr);
    EXPECT_EQ(SideFilePath("/p/Texts/a.txt"), tw::companionPath("/p/Texts/a.txt", tw::Companion::SideFile));
    EXPECT_EQ(tw::companionPath("/p/Texts/a.txt", tw::Companion::PendingSideFile),
              tw::pendingSideFilePath(SideFilePath("/p/Texts/a.txt")));
}

// The project file follows every change without a "Save Project": a change
// anywhere in the model is written, an unchanged model writes nothing, and a
// failed write (a full disk, a folder removed) keeps the old file whole and
// the model unsaved until a write works.
TEST_F(ProjectModelTest, WriteIfChangedKeepsTheFileCurrentAndAFailedWriteUnsaved)
{
    twtest::MessageBoxRecorder boxes;
    ProjectModel m;
    const QString path = create(m);
    ASSERT_TRUE(m.Save());
    EXPECT_FALSE(m.IsModified());
    const auto stamp = QFileInfo(path).lastModified();
    ASSERT_TRUE(m.WriteIfChanged(nullptr));
    EXPECT_EQ(QFileInfo(path).lastModified(), stamp);   // nothing to write

    const struct { const char* name; std::function<void(ProjectModel&)> change; } changes[] = {
        {"new text", [](ProjectModel& p) { p.CreateNewItem(p.GetTypeFolderId(2)); }},
        {"word board", [](ProjectModel& p) { p.m_WordBoard.AddItem("lantern", 0xFFFFFF, 0, 0, 0); }},
        {"user tag", [](ProjectModel& p) { p.m_UserTags.FindOrAddUserTag("Moor"); }},
        {"title", [](ProjectModel& p) { p.m_BookTitle = "The Harbour"; }},
        {"tree move", [](ProjectModel& p) { p.m_Items.MoveRecord(p.m_Items.GetSize() - 1, 1); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        const std::string before = twtest::readFile(path);
        c.change(m);
        EXPECT_TRUE(m.IsModified());
        const std::string failed = twtest::inChild(
            [&] {
                QString error;
                if (m.WriteIfChanged(&error) || error.isEmpty())
                    return std::string("written on a full disk");
                return std::string(m.IsModified() ? "" : "saved after a failure");
            },
            {.fileSizeBytes = 64});
        EXPECT_EQ(failed, "");
        EXPECT_EQ(twtest::readFile(path), before);
        ASSERT_TRUE(m.WriteIfChanged(nullptr));
        EXPECT_FALSE(m.IsModified());
        ProjectModel disk;
        disk.Open(path);
        tw::ArchiveWriter a, b;
        m.Write(a);
        disk.Write(b);
        EXPECT_EQ(a.data(), b.data());
    }
    // A folder removed under the program: said by the caller, nothing saved.
    ASSERT_TRUE(QDir(m.m_Folder).removeRecursively());
    m.m_WorkingTitles = "Salt";
    QString error;
    EXPECT_FALSE(m.WriteIfChanged(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(m.IsModified());
    ASSERT_TRUE(QDir().mkpath(m.m_Folder));
    EXPECT_TRUE(m.WriteIfChanged(nullptr));
    EXPECT_FALSE(m.IsModified());
    EXPECT_TRUE(boxes.requests().empty());   // the caller tells the user

    // A model that has not read the file at its path never writes over it.
    const std::string kept = twtest::readFile(path);
    ProjectModel stranger;
    stranger.m_FilePath = path;
    stranger.m_BookTitle = "Not this book";
    EXPECT_TRUE(stranger.WriteIfChanged(nullptr));
    EXPECT_EQ(twtest::readFile(path), kept);
}

// The text order follows the project file whenever the texts' order or names
// change, and stays as it is (the same file, not written again) when only
// other things change: a new note in a large project costs no second file.
TEST_F(ProjectModelTest, TheTextOrderIsWrittenWhenItChangesAndOnlyThen)
{
    ProjectModel m;
    create(m);
    const QString order = QFileInfo(m.m_FilePath).absolutePath() + "/Texts/!fileorder.txt";
    const auto inode = [&order] {
        struct stat st {};
        return ::stat(QFile::encodeName(order).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const auto expected = [&m] {
        QStringList lines;
        m.m_Items.CollectTextOrder(lines);
        std::string body = "[NAME], [FILE]\r\n";
        for (const QString& line : lines)
            body += line.toStdString() + "\r\n";
        return body;
    };
    m.CreateNewItem(m.GetTypeFolderId(2));
    ASSERT_TRUE(m.WriteIfChanged(nullptr));
    ASSERT_NE(inode(), ino_t(0));

    const struct { const char* what; std::function<void(ProjectModel&)> change; bool rewritten; } cases[] = {
        {"a note", [](ProjectModel& p) { p.CreateNewItem(p.GetTypeFolderId(7)); }, false},
        {"the book's title", [](ProjectModel& p) { p.m_BookTitle = "The Harbour"; }, false},
        {"a second text", [](ProjectModel& p) { p.CreateNewItem(p.GetTypeFolderId(2)); }, true},
        {"a text renamed",
         [](ProjectModel& p) {
             for (int i = 0; i < p.m_Items.GetSize(); ++i)
                 if (p.m_Items.GetAt(i)->kind == 2 && !p.m_Items.GetAt(i)->isFolder)
                     p.m_Items.GetAt(i)->title = "Chapter One";
         },
         true},
    };
    for (const auto& c : cases) {
        const ino_t before = inode();
        c.change(m);
        ASSERT_TRUE(m.WriteIfChanged(nullptr)) << c.what;
        EXPECT_EQ(inode() != before, c.rewritten) << c.what;
        EXPECT_EQ(twtest::readFile(order), expected()) << c.what;
    }
    // Taken away under the program: the next write puts it back.
    ASSERT_TRUE(QFile::remove(order));
    m.CreateNewItem(m.GetTypeFolderId(7));
    ASSERT_TRUE(m.WriteIfChanged(nullptr));
    EXPECT_EQ(twtest::readFile(order), expected());
}

// A read-only text order fails a save that would change it before the
// project file is replaced; a save that leaves the order as it is goes on.
TEST_F(ProjectModelTest, AReadOnlyTextOrderFailsTheSaveBeforeTheProjectFileIsWritten)
{
    twtest::MessageBoxRecorder boxes;
    ProjectModel m;
    const QString path = create(m);
    m.CreateNewItem(m.GetTypeFolderId(2));
    ASSERT_TRUE(m.WriteIfChanged(nullptr));
    const QString order = QFileInfo(path).absolutePath() + "/Texts/!fileorder.txt";
    const std::string orderBefore = twtest::readFile(order);
    QFile::setPermissions(order, QFileDevice::ReadOwner | QFileDevice::ReadUser);

    m.m_BookTitle = "The Harbour";   // the order stays as it is
    EXPECT_TRUE(m.WriteIfChanged(nullptr));
    EXPECT_FALSE(m.IsModified());

    const std::string before = twtest::readFile(path);
    m.CreateNewItem(m.GetTypeFolderId(2));   // a second text: a new order
    QString error;
    EXPECT_FALSE(m.WriteIfChanged(&error));
    EXPECT_TRUE(error.contains("!fileorder.txt")) << error.toStdString();
    EXPECT_TRUE(m.IsModified());
    EXPECT_EQ(twtest::readFile(path), before);
    EXPECT_EQ(twtest::readFile(order), orderBefore);
    EXPECT_FALSE(m.Save());
    EXPECT_EQ(twtest::readFile(path), before);

    QFile::setPermissions(order, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_TRUE(m.WriteIfChanged(nullptr));
    EXPECT_NE(twtest::readFile(order), orderBefore);
}

namespace {

// The temporary copies a save leaves in the project's folder ("" when none).
QStringList leftoverCopies(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".*tw-save*")}, QDir::Files | QDir::Hidden);
}

} // namespace

// A write of the project file on a worker lands before whatever the model
// does next with its file: a save, a write of the next change, a read, a
// reset or a take-over never runs beside it or under it.
TEST_F(ProjectModelTest, AWriteOnAWorkerLandsBeforeTheModelsNextWriteReadOrSwitch)
{
    const struct {
        const char* name;
        std::function<void(ProjectModel&)> next;
        bool secondChangeWritten;   // the change made after the write started is in the file too
    } cases[] = {
        {"save", [](ProjectModel& p) { EXPECT_TRUE(p.Save()); }, true},
        {"write if changed", [](ProjectModel& p) { EXPECT_TRUE(p.WriteIfChanged(nullptr)); }, true},
        {"save to its own path", [](ProjectModel& p) { EXPECT_TRUE(p.SaveTo(p.m_FilePath)); }, true},
        {"opened again", [](ProjectModel& p) { p.Open(p.m_FilePath); }, false},
        {"reset", [](ProjectModel& p) { p.Reset(); }, false},
        {"another project taken over",
         [this](ProjectModel& p) {
             ProjectModel other;
             create(other, "second.korrin");
             p.TakeOver(other);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectModel m;
        const QString path = create(m, QStringLiteral("%1.korrin").arg(QString::fromLatin1(c.name).remove(u' ')));
        ASSERT_TRUE(m.Save());
        const QString folder = m.m_Folder;
        std::atomic<bool> ended {false};
        m.m_BookTitle = "The Harbour";
        QString error;
        ASSERT_EQ(m.StartWriteIfChanged([&] { ended = true; }, &error), ProjectModel::WriteStart::Started);
        EXPECT_TRUE(m.IsWriting());
        m.m_WorkingTitles = "Salt";   // a change made while the write is on its way
        c.next(m);

        EXPECT_FALSE(m.IsWriting());
        EXPECT_EQ(m.FinishWrite(), ProjectModel::WriteEnd::None);
        EXPECT_TRUE(leftoverCopies(folder).isEmpty()) << leftoverCopies(folder).join(", ").toStdString();
        ProjectModel disk;
        disk.Open(path);
        EXPECT_EQ(disk.m_BookTitle, QStringLiteral("The Harbour"));
        EXPECT_EQ(disk.m_WorkingTitles, c.secondChangeWritten ? QStringLiteral("Salt") : QString());
        if (c.secondChangeWritten)
            EXPECT_FALSE(m.IsModified());
        while (!ended)   // told once the write has ended, after its result is set
            std::this_thread::yield();
    }
}

// A write on a worker that fails (a full disk, the project's folder taken
// away) is handed back with its reason: the old file stays whole, the project
// stays unsaved, and the next write puts it all in once the disk is back.
// Only one write goes at a time, and one with nothing to write starts none.
TEST_F(ProjectModelTest, AWriteOnAWorkerThatFailsKeepsTheOldFileAndTheProjectUnsaved)
{
    twtest::MessageBoxRecorder boxes;
    enum class Disk { Full, FolderGone };
    for (Disk disk : {Disk::Full, Disk::FolderGone}) {
        SCOPED_TRACE(disk == Disk::Full ? "full disk" : "folder gone");
        ProjectModel m;
        const QString path = create(m, disk == Disk::Full ? "full.korrin" : "gone.korrin");
        ASSERT_TRUE(m.Save());
        const std::string before = twtest::readFile(path);
        const QString moved = m.m_Folder + QStringLiteral(" (moved)");
        QString error;
        m.m_WordBoard.AddItem("lantern", 0xFFFFFF, 0, 0, 0);
        {
            std::unique_ptr<twtest::FullDisk> full;
            if (disk == Disk::Full)
                full = std::make_unique<twtest::FullDisk>();
            else
                ASSERT_TRUE(QDir().rename(m.m_Folder, moved));
            ASSERT_EQ(m.StartWriteIfChanged({}, &error), ProjectModel::WriteStart::Started);
            EXPECT_EQ(m.StartWriteIfChanged({}, &error), ProjectModel::WriteStart::Busy);
            EXPECT_EQ(m.FinishWrite(&error), ProjectModel::WriteEnd::Failed);
        }
        if (disk == Disk::FolderGone)
            ASSERT_TRUE(QDir().rename(moved, m.m_Folder));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(m.IsModified());
        EXPECT_EQ(twtest::readFile(path), before);
        EXPECT_TRUE(leftoverCopies(m.m_Folder).isEmpty());

        ASSERT_EQ(m.StartWriteIfChanged({}, &error), ProjectModel::WriteStart::Started);
        EXPECT_EQ(m.FinishWrite(&error), ProjectModel::WriteEnd::Written);
        EXPECT_FALSE(m.IsModified());
        EXPECT_EQ(m.StartWriteIfChanged({}, &error), ProjectModel::WriteStart::Current);
        ProjectModel onDisk;
        onDisk.Open(path);
        EXPECT_EQ(onDisk.m_WordBoard.GetSize(), 1);
    }
    EXPECT_TRUE(boxes.requests().empty());   // the caller tells the user
}

// The pictures of the project's tag lists, as another writer packed them:
// telling whether the project changed encodes none of them, every way of
// writing the project stores them with their own bytes (a title changed, a
// project opened and left alone is not written at all), and a picture added
// afterwards is encoded on the worker that writes the file.
TEST_F(ProjectModelTest, APicturesOwnBytesAreStoredAgainAndNothingIsEncodedToTellAChange)
{
    // Packed as tightly as deflate goes: the program's encoder writes other bytes.
    const std::string tagPng = imgtest::PngRowByRow(400, 300, 3, 9), boardPng = imgtest::PngRowByRow(120, 80, 4, 9);
    const std::string tagBlock = imgtest::BlockArchive(400, 300, 3, tagPng);
    const std::string boardBlock = imgtest::BlockArchive(120, 80, 4, boardPng);
    const auto encodes = [] { return tw::imaging::BlockEncodesOnThisThreadForTests(); };
    const auto holdsBoth = [&](const std::string& file) {
        return file.find(tagBlock) != std::string::npos && file.find(boardBlock) != std::string::npos;
    };
    const struct {
        const char* name;
        std::function<void(ProjectModel&)> write;
    } writes[] = {
        {"write on a worker",
         [](ProjectModel& p) {
             ASSERT_EQ(p.StartWriteIfChanged({}, nullptr), ProjectModel::WriteStart::Started);
             ASSERT_EQ(p.FinishWrite(), ProjectModel::WriteEnd::Written);
         }},
        {"write if changed", [](ProjectModel& p) { ASSERT_TRUE(p.WriteIfChanged(nullptr)); }},
        {"save", [](ProjectModel& p) { ASSERT_TRUE(p.Save()); }},
        {"save to its own path", [](ProjectModel& p) { ASSERT_TRUE(p.SaveTo(p.m_FilePath)); }},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        QString path;
        {
            ProjectModel made;
            path = create(made, QStringLiteral("%1.korrin").arg(QString::fromLatin1(w.name).remove(u' ')));
            CISImageEx tag, board;
            ASSERT_EQ(tag.Create(400, 300, 24), IMG_OK);
            ASSERT_EQ(board.Create(120, 80, 32), IMG_OK);
            made.m_UserTags.AddImageItem("Moor", 0xFFFFFF, 0, made.m_UserTags.images.Add(tag));
            made.m_WordBoard.AddImageItem("lantern", 0xFFFFFF, 0, made.m_WordBoard.images.Add(board));
            ASSERT_TRUE(made.Save());
            // The same pictures as another writer stored them.
            std::string file = twtest::readFile(path);
            for (const auto& [picture, block] : {std::pair{&tag, tagBlock}, std::pair{&board, boardBlock}}) {
                tw::ArchiveWriter ours;
                picture->Serialize(ours);
                const size_t at = file.find(ours.data());
                ASSERT_NE(at, std::string::npos);
                file.replace(at, ours.size(), block);
            }
            ASSERT_TRUE(tw::saveFileAtomic(path, file));
        }
        const std::string original = twtest::readFile(path);
        ProjectModel m;
        m.Open(path);
        ASSERT_EQ(m.m_UserTags.images.m_entries.size(), 1u);
        ASSERT_EQ(m.m_UserTags.images.m_entries[0]->m_image.Width(), 400u);
        const uint64_t before = encodes();
        EXPECT_FALSE(m.IsModified());
        EXPECT_EQ(m.StartWriteIfChanged({}, nullptr), ProjectModel::WriteStart::Current);
        EXPECT_TRUE(m.WriteIfChanged(nullptr));
        EXPECT_EQ(twtest::readFile(path), original);   // opened and left alone: not written

        m.m_BookTitle = "The Harbour";
        EXPECT_TRUE(m.IsModified());
        w.write(m);
        EXPECT_FALSE(m.IsModified());
        EXPECT_EQ(encodes(), before);
        const std::string written = twtest::readFile(path);
        EXPECT_TRUE(holdsBoth(written));
        EXPECT_LT(written.size(), original.size() + 64);

        // A picture added later is encoded by whoever writes: on a worker
        // for the write that goes there.
        CISImageEx added;
        imgtest::MakeNoise(added, 30, 20, 24);
        m.m_UserTags.AddImageItem("Fen", 0xFFFFFF, 0, m.m_UserTags.images.Add(added));
        EXPECT_TRUE(m.IsModified());
        EXPECT_EQ(encodes(), before);
        w.write(m);
        EXPECT_FALSE(m.IsModified());
        if (std::string(w.name) == "write on a worker") {
            EXPECT_EQ(encodes(), before);
            // What the worker encoded stays with the picture: a write here
            // that follows encodes nothing again.
            const size_t size = twtest::readFile(path).size();
            m.m_BookTitle = "The Mooring";   // as long as "The Harbour"
            ASSERT_TRUE(m.Save());
            EXPECT_EQ(encodes(), before);
            EXPECT_EQ(twtest::readFile(path).size(), size);
        }
        EXPECT_TRUE(holdsBoth(twtest::readFile(path)));
        ProjectModel disk;
        disk.Open(path);
        ASSERT_EQ(disk.m_UserTags.images.m_entries.size(), 2u);
        EXPECT_EQ(imgtest::Bytes(disk.m_UserTags.images.m_entries[1]->m_image), imgtest::Bytes(added));
        EXPECT_EQ(imgtest::Bytes(disk.m_UserTags.images.m_entries[0]->m_image),
                  imgtest::Bytes(m.m_UserTags.images.m_entries[0]->m_image));
    }
}
