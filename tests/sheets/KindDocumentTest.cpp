// The document of the sheet, board and story kinds, on the wordsheet.
#include <gtest/gtest.h>

#include <QFile>

#include "platform/Archive.h"
#include "sheets/GridDoc.h"
#include "sheets/SheetHost.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "sheets/SheetTestUtil.h"

namespace {

// Equal text must give equal bytes: the export test compares a file on disk with a second call of
// this function, byte for byte.
std::string sheetBytes(const QString& cellText)
{
    CGridData g;
    g.SetCellText(1, 1, cellText);
    tw::ArchiveWriter ar;
    g.Serialize(ar);
    return ar.take();
}

class KindDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The host is shared by the whole process, so the hook answers for every document a test
        // opens. Only paths ending in listed.xbl belong to an item; for others it returns a null
        // title and leaves marker, tag and kind as the caller set them.
        sheetHost().getItemInfo = [](const QString& path, int& marker, int& tag, int& kind) {
            if (!path.endsWith(QStringLiteral("listed.xbl")))
                return QString();
            marker = 3;
            tag = 4;
            kind = 15;
            return QStringLiteral("Names of the valley");
        };
    }
    // Puts a default host back, else this fixture's hook would still answer in later tests of the
    // same process.
    void TearDown() override { sheetHost() = SheetHost(); }
    twtest::TempDir dir;
};

} // namespace

TEST_F(KindDocumentTest, OpensAndTakesTheProjectItem)
{
    // The file name matters here: it is the one the hook in SetUp knows.
    const QString path = dir.write(QStringLiteral("listed.xbl"), sheetBytes(QStringLiteral("Ann")));
    CGridDoc doc;
    QString error;
    ASSERT_TRUE(doc.OnOpenDocument(path, &error)) << error.toStdString();
    EXPECT_EQ(doc.Data().FindCell(1, 1)->m_strText, QStringLiteral("Ann"));
    EXPECT_EQ(doc.m_strItemTitle, QStringLiteral("Names of the valley"));
    EXPECT_EQ(doc.m_nItemColorTag, 4);
    EXPECT_EQ(doc.m_nItemKind, 15);
    EXPECT_FALSE(doc.IsModified());

    // The hook does not touch the numbers for this path, so the expected 0 is the document's own
    // starting value.
    CGridDoc other;   // a file that belongs to no item
    ASSERT_TRUE(other.OnOpenDocument(dir.write(QStringLiteral("loose.xbl"), sheetBytes(QStringLiteral("x"))), &error));
    EXPECT_EQ(other.m_strItemTitle, QString());
    EXPECT_EQ(other.m_nItemColorTag, 0);
}

TEST_F(KindDocumentTest, NewFilesOpenEmptyAndForeignMagicIsRefused)
{
    // The four zero bytes need the count constructor: a literal of zeros would end at its first
    // one and repeat the empty case below it.
    const struct { const char* what; std::string bytes; bool opens; } cases[] = {
        {"project model's new file", std::string(4, '\0'), true},
        {"no bytes at all", std::string(), true},
        {"another kind's magic", sheettest::Bytes().i32(12345).i32(0).data(), false},
        {"three stray bytes", std::string("abc"), false},
        {"damaged body", sheettest::Bytes().i32(42345).i32(7).data(), false},
    };
    for (const auto& c : cases) {
        // Each round writes over the same file, and opening it for writing cuts it to nothing
        // first, so no bytes of the case before remain.
        const QString path = dir.write(QStringLiteral("case.xbl"), c.bytes);
        CGridDoc doc;
        QString error;
        EXPECT_EQ(doc.OnOpenDocument(path, &error), c.opens) << c.what;
        if (!c.opens) {
            EXPECT_TRUE(error.startsWith(QStringLiteral("File is corrupted: ") + path)) << c.what;
            EXPECT_EQ(twtest::readFile(path), c.bytes) << c.what;   // never written over
            // A refused document must not stay bound to the file it could not read.
            EXPECT_EQ(doc.PathName(), QString());
        } else {
            EXPECT_EQ(doc.Data().GetCellCount(), 0);
        }
    }
}

TEST_F(KindDocumentTest, SaveWritesAgainWhenTheFileWasDeleted)
{
    const QString path = dir.write(QStringLiteral("listed.xbl"), sheetBytes(QStringLiteral("Ann")));
    CGridDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path, nullptr));
    doc.Data().SetCellText(2, 2, QStringLiteral("new"));
    // Only the document in memory still holds the sheet now, so the save has to make the file anew
    // instead of relying on the one it opened.
    QFile::remove(path);
    QString error;
    ASSERT_TRUE(doc.DoFileSave(&error));
    EXPECT_FALSE(doc.IsModified());
    // A second document reads the file, which shows that the edit reached the disk and not just
    // the first document's memory.
    CGridDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path, nullptr));
    EXPECT_EQ(back.Data().FindCell(2, 2)->m_strText, QStringLiteral("new"));
}

TEST_F(KindDocumentTest, AFailedSaveIsReportedAndKeepsTheChanges)
{
    // The file lies in a folder of its own so that the folder can be taken away later without
    // touching the rest of the temporary folder.
    const QString path = dir.write(QStringLiteral("sub/listed.xbl"), sheetBytes(QStringLiteral("Ann")));
    CGridDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path, nullptr));
    doc.Data().SetCellText(2, 2, QStringLiteral("new"));
    QFile::remove(path);
    QDir(dir.file(QStringLiteral("sub"))).removeRecursively();
    // Removing the folder alone would not do, since a save that makes missing folders could still
    // succeed. A plain file of that name blocks both the folder and the path below it.
    QFile blocker(dir.file(QStringLiteral("sub")));   // a file where the folder was
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(doc.DoFileSave(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(KindDocumentTest, ExportWritesACopyAndKeepsTheModifiedState)
{
    const QString path = dir.write(QStringLiteral("listed.xbl"), sheetBytes(QStringLiteral("Ann")));
    CGridDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path, nullptr));
    doc.Data().SetCellText(2, 2, QStringLiteral("edit"));
    const QString copy = dir.file(QStringLiteral("copy.xbl"));
    ASSERT_TRUE(doc.ExportCopy(copy, nullptr));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.PathName(), path);
    EXPECT_EQ(twtest::readFile(path), sheetBytes(QStringLiteral("Ann")));   // own file untouched
    // The save puts the edit into the document's own file, so the comparison below shows that the
    // earlier copy already held the unsaved edit.
    ASSERT_TRUE(doc.DoFileSave(nullptr));
    EXPECT_EQ(twtest::readFile(copy), twtest::readFile(path));   // the same body as its own file

    // The opposite state: exporting an unmodified document, this time over an existing copy, must
    // not mark it modified.
    CGridDoc clean;
    ASSERT_TRUE(clean.OnOpenDocument(path, nullptr));
    ASSERT_TRUE(clean.ExportCopy(copy, nullptr));
    EXPECT_FALSE(clean.IsModified());
}

TEST(KindDocument, SuggestedExportName)
{
    // The name ends before the first slash, colon or backslash: "a:b\c" gives "a", cut at the
    // colon. A name without one is cut by length, here from 300 characters to 256.
    EXPECT_EQ(KindDocument::SuggestedExportName(QStringLiteral("Names/Places")), QStringLiteral("Names"));
    EXPECT_EQ(KindDocument::SuggestedExportName(QStringLiteral("a:b\\c")), QStringLiteral("a"));
    EXPECT_EQ(KindDocument::SuggestedExportName(QString(300, u'x')).size(), 256);
}
