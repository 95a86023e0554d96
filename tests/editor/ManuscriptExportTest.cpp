// The manuscript export without windows: the line breaker, the chapter and
// title-page layout, and whole books written from a project on disk.
#include <string>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "editor/ManuscriptExport.h"
#include "editor/ExportTestSupport.h"
#include "items/TraitsItemList.h"
#include "platform/FileIO.h"
#include "project/ExportSettings.h"
#include "support/FailingReads.h"
#include "support/TestSupport.h"

namespace {

using edtest::ExportProject;

const std::string kRn = "\r\n";

std::string times(const std::string& s, int n)
{
    std::string out;
    while (n-- > 0)
        out += s;
    return out;
}

TEST(BreakLines, BreaksAfterBlanksAndMarksAndCutsWordsHard)
{
    const struct {
        const char* text;
        int column;
        std::string broken;
    } cases[] = {
        {"abcdefghijklmnop", 10, "abcdefghij\r\nklmnop"},                    // 16 letters, no mark
        {"one two three", 10, "one two\r\nthree"},                           // the blank at the break goes
        {"Hi, there", 5, "Hi,\r\nthere"},                                    // the comma stays
        {"abcdefghij xyz", 10, "abcdefghij\r\nxyz"},                         // a blank right after the window
        {".bcdefghijklm", 5, ".bcde\r\nfghij\r\nklm"},                       // a mark at 0 is no break
        {"exactly10!", 10, "exactly10!"},                                    // as long as the column
        {"ab\ncdef ijk", 6, "ab\ncdef\r\nijk"},                              // a line feed ends the line
        {"one two three", 0, "one two three"},                               // no column: no breaking
        {"one two three", -3, "one two three"},
        {"caf\xC3\xA9s", 4, "caf\xC3\xA9\r\ns"},                             // "é" is one character
        {"\xC3\xA9\xC3\xA9", 1, "\xC3\xA9\r\n\xC3\xA9"},                     // one character a line
        // A hard cut just before the text's own line end adds none of its own.
        {"abcd\r\nefgh", 4, "abcd\r\nefgh"},
        {"abcd\nefgh", 4, "abcd\nefgh"},
        {"abcd\r\n\r\nefgh", 4, "abcd\r\n\r\nefgh"},                       // a paragraph's blank line stays
        {"abcdefgh\r\nij", 4, "abcd\r\nefgh\r\nij"},
        {"abcd\r\n", 4, "abcd\r\n"},
        {"abcd\ref", 4, "abcd\r\n\ref"},                                  // a lone CR is no line end
    };
    for (const auto& c : cases)
        EXPECT_EQ(BreakLines(std::string_view(c.text), c.column), c.broken) << c.text << " at " << c.column;
}

// A line is as long as the column in characters, whatever the script; a
// closing quote stays with its sentence; writing without spaces breaks
// between characters, and only where the line is full.
TEST(BreakLines, CountsCharactersAndKeepsQuotesWithTheirSentence)
{
    const struct {
        const char* text;
        int column;
        const char* broken;
    } cases[] = {
        // A line that fits exactly stays whole.
        {"The tide came in now and went out", 20, "The tide came in now\r\nand went out"},
        {"The tide came in now\nagain", 20, "The tide came in now\nagain"},
        {"The tide came in now\r\nagain", 20, "The tide came in now\r\nagain"},
        {"The tide came in now.", 20, "The tide came in\r\nnow."},
        // Greek and Cyrillic count letters, not bytes.
        {"\xCE\xA4\xCE\xBF \xCF\x83\xCF\x80\xCE\xAF\xCF\x84\xCE\xB9 \xCE\xB5\xCE\xAF\xCE\xBD\xCE\xB1\xCE\xB9 "
         "\xCE\xBC\xCE\xB9\xCE\xBA\xCF\x81\xCF\x8C",
         14,
         "\xCE\xA4\xCE\xBF \xCF\x83\xCF\x80\xCE\xAF\xCF\x84\xCE\xB9 \xCE\xB5\xCE\xAF\xCE\xBD\xCE\xB1\xCE\xB9"
         "\r\n\xCE\xBC\xCE\xB9\xCE\xBA\xCF\x81\xCF\x8C"},
        {"\xD0\x94\xD0\xBE\xD0\xBC \xD0\xB1\xD1\x8B\xD0\xBB \xD1\x82\xD0\xB8\xD1\x85", 8,
         "\xD0\x94\xD0\xBE\xD0\xBC \xD0\xB1\xD1\x8B\xD0\xBB\r\n\xD1\x82\xD0\xB8\xD1\x85"},
        // A closing quote after a comma or full stop ends the line with it.
        {"He looked at the room,\" said Ann.", 22, "He looked at the\r\nroom,\" said Ann."},
        {"He looked at the room,\xE2\x80\x9D said Ann.", 22,
         "He looked at the\r\nroom,\xE2\x80\x9D said Ann."},
        {"She left.\xE2\x80\x9D Then", 10, "She left.\xE2\x80\x9D\r\nThen"},
        {"abcdefghi\xE2\x80\x9Dx", 9, "abcdefgh\r\ni\xE2\x80\x9Dx"},      // not even at a hard cut
        // Chinese: full lines, cut between characters, never before a stop or
        // a closing bracket, never after an opening one.
        {"\xE6\xBD\xAE\xE6\xB0\xB4\xE6\xB6\xA8\xE4\xBA\x86\xE5\x8F\x88\xE9\x80\x80\xE4\xBA\x86", 4,
         "\xE6\xBD\xAE\xE6\xB0\xB4\xE6\xB6\xA8\xE4\xBA\x86\r\n\xE5\x8F\x88\xE9\x80\x80\xE4\xBA\x86"},
        {"\xE6\xBD\xAE\xE6\xB0\xB4\xE6\xB6\xA8\xE4\xBA\x86\xE3\x80\x82\xE5\x8F\x88\xE9\x80\x80", 4,
         "\xE6\xBD\xAE\xE6\xB0\xB4\xE6\xB6\xA8\r\n\xE4\xBA\x86\xE3\x80\x82\xE5\x8F\x88\xE9\x80\x80"},
        {"\xE4\xBB\x96\xE8\xAF\xB4\xE3\x80\x8C\xE5\xA5\xBD\xE3\x80\x8D", 3,
         "\xE4\xBB\x96\xE8\xAF\xB4\r\n\xE3\x80\x8C\xE5\xA5\xBD\xE3\x80\x8D"},
        // The writer's own lines stay as they are: blank lines and indents.
        {"abcd\n\n\tefgh ijkl", 14, "abcd\n\n\tefgh\r\nijkl"},
        {"abcd\r\n\r\n  efghij", 6, "abcd\r\n\r\n  efgh\r\nij"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BreakLines(std::string_view(c.text), c.column), c.broken) << c.text << " at " << c.column;
        EXPECT_EQ(BreakLines(QString::fromUtf8(c.text), c.column), QString::fromUtf8(c.broken))
            << c.text << " at " << c.column;
    }
}

// A tab takes the columns up to the next tab stop (every 8 columns), as a
// plain-text reader shows it: an indented line is no longer than the column.
TEST(BreakLines, CountsATabAsTheColumnsToTheNextTabStop)
{
    const struct {
        const char* text;
        int column;
        const char* broken;
    } cases[] = {
        {"\tone two three", 16, "\tone two\r\nthree"},
        {"\t\tone two", 20, "\t\tone\r\ntwo"},
        {"ab\tcd ef", 10, "ab\tcd\r\nef"},             // from column 2 the tab takes 6
        {"abcdefgh\tij kl", 20, "abcdefgh\tij\r\nkl"},   // from a tab stop it takes 8
        {"\tabc", 4, "\t\r\nabc"},                      // wider than the column: alone on its line
        {"one\ttwo", 0, "one\ttwo"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BreakLines(std::string_view(c.text), c.column), c.broken) << c.text << " at " << c.column;
        EXPECT_EQ(BreakLines(QString::fromUtf8(c.text), c.column), QString::fromUtf8(c.broken))
            << c.text << " at " << c.column;
    }
}

TEST(BreakLines, CountsCharactersInTheWideForm)
{
    EXPECT_EQ(BreakLines(QStringLiteral("caf\u00E9 au lait"), 4), QStringLiteral("caf\u00E9\r\nau\r\nlait"));
    // A surrogate pair is one character.
    EXPECT_EQ(BreakLines(QString::fromUtf8("ab\xF0\x9F\x98\x80" "cd"), 3),
              QString::fromUtf8("ab\xF0\x9F\x98\x80\r\ncd"));
    EXPECT_EQ(BreakLines(QStringLiteral("one two"), 0), QStringLiteral("one two"));
    EXPECT_EQ(BreakLines(QStringLiteral("abcd\r\nefgh"), 4), QStringLiteral("abcd\r\nefgh"));
}

ExportSettings markup()
{
    ExportSettings s;
    s.plainText = 0;
    return s;
}

class ExportBook : public ::testing::Test {
protected:
    std::string exportBook(const ExportSettings& settings)
    {
        const QString out = book.dir.file(QStringLiteral("out.txt"));
        QString error;
        EXPECT_TRUE(WriteManuscriptExport(settings, book.project, included, out, &error)) << error.toStdString();
        return twtest::readFile(out);
    }
    void include(int folderId, const QString& title, int kind) { included.AddItem(title, 0, kind, folderId, 0); }

    ExportProject book;
    TraitsItemList included;
};

TEST_F(ExportBook, DefaultSettingsWriteTitlePageAndPlainChapters)
{
    const int id = book.folder(QStringLiteral("Manuscript"), 2, QStringLiteral("Texts"));
    book.document(QStringLiteral("The Start"), "First text.");
    book.document(QStringLiteral("Storm"), "Second.");
    include(id, QStringLiteral("Manuscript"), 2);
    ExportSettings s = book.project.m_Export;

    const std::string expected =
        times(kRn, 4) + "\t\t\tHARBOUR\r\n\t\t\tANN LEE\r\n" + times(kRn, 2) + kRn +
        times(kRn, 4) + "\t\t\tChapter 1\r\n\t\t\tTHE START\r\n" + times(kRn, 2) + "\t\tFirst text." + kRn +
        times(kRn, 4) + "\t\t\tChapter 2\r\n\t\t\tSTORM\r\n" + times(kRn, 2) + "\t\tSecond." + kRn;
    EXPECT_EQ(exportBook(s), expected);
}

TEST_F(ExportBook, MarkupWrapsHeadingsAndEndsPagesWithTheBreakTag)
{
    const int id = book.folder(QStringLiteral("Manuscript"), 2, QStringLiteral("Texts"));
    book.document(QStringLiteral("The Start"), "First text.");
    book.document(QStringLiteral("Storm"), "Second.");
    include(id, QStringLiteral("Manuscript"), 2);
    ExportSettings s = markup();
    s.author = QStringLiteral("Ann Lee");
    s.title = QStringLiteral("Harbour");

    const std::string expected =
        times(kRn, 4) + "\t\t\tHARBOUR\r\n\t\t\tANN LEE\r\n" + times(kRn, 2) + "\r\n<PB>\r\n" +
        times(kRn, 4) + "\t\t\t<CN>Chapter 1</CN>\r\n\t\t\t<CT>THE START</CT>\r\n" + times(kRn, 2) +
        "\t\tFirst text.\r\n<PB>" +
        times(kRn, 4) + "\t\t\t<CN>Chapter 2</CN>\r\n\t\t\t<CT>STORM</CT>\r\n" + times(kRn, 2) +
        "\t\tSecond.\r\n<PB>";
    EXPECT_EQ(exportBook(s), expected);
}

// Only the chapters, with everything around them switched off.
ExportSettings bare()
{
    ExportSettings s;
    s.emptyLinesBeforeTitle = 0;
    s.emptyLinesAfterTitle = 0;
    s.indentTitle = 0;
    s.indentFirstLine = 0;
    return s;
}

std::string titlePage(const ExportSettings& s)
{
    return FormatTitlePageForExport(s);
}

TEST_F(ExportBook, LabelsCountPerFolderAndSkipMissingFiles)
{
    const int ideas = book.folder(QStringLiteral("Ideas"), 7, QStringLiteral("Notes"));
    book.document(QStringLiteral("a"), "one");
    book.document(QStringLiteral("b"), "two");
    const int texts = book.folder(QStringLiteral("Manuscript"), 2, QStringLiteral("Texts"));
    book.document(QStringLiteral("c"), "three");
    book.document(QStringLiteral("gone"), nullptr);
    book.document(QStringLiteral("d"), "four");
    include(texts, QStringLiteral("Manuscript"), 2);
    include(ideas, QStringLiteral("Ideas"), 7);
    ExportSettings s = bare();
    s.useDocumentTitle = 0;

    EXPECT_EQ(exportBook(s), titlePage(s) + "Chapter 1\r\nthree\r\nChapter 3\r\nfour\r\n" +
                                 "Ideas 1\r\none\r\nIdeas 2\r\ntwo\r\n");
}

// A document without text is no chapter and takes no number (the empty one a
// new project starts with); every line of the book ends in CR LF, however the
// document ended its lines.
TEST_F(ExportBook, EmptyDocumentsAreNoChaptersAndLinesEndInCrLf)
{
    const int texts = book.folder(QStringLiteral("Manuscript"), 2, QStringLiteral("Texts"));
    book.document(QStringLiteral("Untitled Document"), "");
    book.document(QStringLiteral("blank"), " \n\t\r\n");
    book.document(QStringLiteral("lf"), "a\nb\n");
    book.document(QStringLiteral("crlf"), "c\r\nd");
    book.document(QStringLiteral("cr"), "e\rf");
    book.document(QStringLiteral("gone"), nullptr);
    book.document(QStringLiteral("mixed"), "g\n\r\nh\r\r\ni");
    include(texts, QStringLiteral("Manuscript"), 2);
    ExportSettings s = bare();
    s.useDocumentTitle = 0;

    EXPECT_EQ(exportBook(s), titlePage(s) + "Chapter 1\r\na\r\nb\r\n\r\nChapter 2\r\nc\r\nd\r\n" +
                                 "Chapter 3\r\ne\r\nf\r\nChapter 5\r\ng\r\n\r\nh\r\n\r\ni\r\n");
    // Broken at the column, a line end is never split: a window that ends on
    // its CR takes the LF along.
    EXPECT_EQ(BreakLines(std::string_view("abc\r\ndefg"), 4), "abc\r\ndefg");
    EXPECT_EQ(BreakLines(std::string_view("abcd\r\nefgh"), 4), "abcd\r\nefgh");
    EXPECT_EQ(BreakLines(QStringLiteral("abc\r\ndefg"), 4), QStringLiteral("abc\r\ndefg"));
}

TEST_F(ExportBook, ZeroByteEndsADocumentAndTitlesAreUpperCasedAsUtf8)
{
    const int id = book.folder(QStringLiteral("Manuscript"), 2, QStringLiteral("Texts"));
    book.document(QString::fromUtf8("\xC3\xA9lan stra\xC3\x9F" "e"), "kept\0dropped", 12);
    include(id, QStringLiteral("Manuscript"), 2);
    ExportSettings s = bare();
    s.useChapterNumbering = 0;
    s.title = QString::fromUtf8("\xC3\xBC" "ber");
    s.author = QStringLiteral("Ann Lee");

    EXPECT_EQ(exportBook(s), "\xC3\x9C" "BER\r\nANN LEE\r\n\r\n" "\xC3\x89LAN STRASSE\r\nkept\r\n");
}

TEST_F(ExportBook, BreaksBodiesAtTheColumnAfterTheIndent)
{
    const int id = book.folder(QStringLiteral("Manuscript"), 2, QStringLiteral("Texts"));
    book.document(QStringLiteral("t"), "aaaa bbbb cccc");
    include(id, QStringLiteral("Manuscript"), 2);
    ExportSettings s = bare();
    s.useChapterNumbering = 0;
    s.useDocumentTitle = 0;
    s.indentFirstLine = 2;
    s.breakLines = 1;
    s.breakColumn = 20;   // the two tabs of the indent take 16 of them
    EXPECT_EQ(exportBook(s), titlePage(s) + "\t\taaaa\r\nbbbb cccc\r\n");
}

// At the usual column of 60 no line of a chapter is wider than 60 columns as
// a plain-text reader shows it, its first line with the indent included.
TEST_F(ExportBook, NoLineIsWiderThanTheColumnWithItsIndent)
{
    const int id = book.folder(QStringLiteral("Manuscript"), 2, QStringLiteral("Texts"));
    const std::string text = times("It is a truth universally acknowledged, that a single man in possession "
                                   "of a good fortune, must be in want of a wife. ", 3) +
                             "\n\tHowever little known the feelings or views of such a man may be.";
    book.document(QStringLiteral("t"), text.c_str());
    include(id, QStringLiteral("Manuscript"), 2);
    ExportSettings s = bare();
    s.useChapterNumbering = 0;
    s.useDocumentTitle = 0;
    s.indentFirstLine = 2;
    s.breakLines = 1;
    s.breakColumn = 60;
    const std::string book = exportBook(s);
    const std::string body = book.substr(titlePage(s).size());
    ASSERT_TRUE(body.starts_with("\t\tIt is a truth"));
    size_t from = 0, lines = 0;
    while (from < body.size()) {
        size_t end = body.find('\n', from);
        if (end == std::string::npos)
            end = body.size();
        int columns = 0;
        for (size_t i = from; i < end; ++i)
            if (body[i] != '\r')
                columns = body[i] == '\t' ? (columns / 8 + 1) * 8 : columns + 1;
        EXPECT_LE(columns, 60) << body.substr(from, end - from);
        ++lines;
        from = end + 1;
    }
    EXPECT_GT(lines, 5u);
}

TEST_F(ExportBook, FoldersOutsideTheProjectOrUnknownAreSkipped)
{
    const int id = book.folder(QStringLiteral("Manuscript"), 2, QStringLiteral("Texts"));
    book.document(QStringLiteral("inside"), "in");
    // A record naming a file outside the project folder reads nothing.
    book.dir.write(QStringLiteral("secret.txt"), "secret");
    ProjectItem* evil = book.project.m_Items.AddDocument(book.project.m_Items.GetAt(1), QStringLiteral("evil"), 2,
                                                         QStringLiteral(".."), QStringLiteral("secret.txt"), 2);
    ASSERT_NE(evil, nullptr);
    include(id, QStringLiteral("Manuscript"), 2);
    include(9999, QStringLiteral("Gone"), 2);
    ExportSettings s = bare();
    s.useDocumentTitle = 0;
    EXPECT_EQ(exportBook(s), titlePage(s) + "Chapter 1\r\nin\r\n");
}

// A document whose file cannot be read is named, with why, before any book is
// written; the book leaves it out (keeping its number) only when told to, and
// no folder that is gone is made again on the way.
TEST_F(ExportBook, UnreadableDocumentsAreNamedBeforeTheBookIsWritten)
{
    const int texts = book.folder(QStringLiteral("Manuscript"), 2, QStringLiteral("Texts"));
    book.document(QStringLiteral("Harbour"), "one");
    book.document(QStringLiteral("Lost"), nullptr);
    book.document(QStringLiteral("Drawer"), "three");
    book.document(QStringLiteral("Tide"), "four");
    const int drafts = book.folder(QStringLiteral("Drafts"), 14, QStringLiteral("Drafts"));
    book.document(QStringLiteral("Sketch"), "five");
    include(texts, QStringLiteral("Manuscript"), 2);
    include(drafts, QStringLiteral("Drafts"), 14);
    // "Drawer" is a folder where its file should be; the Drafts folder is gone.
    const ProjectItemArray& items = book.project.m_Items;
    int kind = 0;
    const QString drawer = book.project.GetItemPath(items.GetAt(3)->id, kind);
    ASSERT_TRUE(QFile::remove(drawer));
    ASSERT_TRUE(QDir().mkpath(drawer));
    const QString draftsFolder = book.project.m_Folder + QStringLiteral("/Drafts");
    ASSERT_TRUE(QDir(draftsFolder).removeRecursively());

    const std::vector<ExportLeftOut> leftOut = FindUnreadableExportDocuments(book.project, included);
    ASSERT_EQ(leftOut.size(), 3u);
    const struct {
        const char* document;
        const char* reason;
    } expected[] = {
        {"Manuscript \u203A Lost", "is gone"},
        {"Manuscript \u203A Drawer", "is not a file"},
        {"Drafts \u203A Sketch", "its folder \"Drafts\" is gone"},
    };
    for (size_t i = 0; i < leftOut.size(); ++i) {
        EXPECT_EQ(leftOut[i].document, QString::fromUtf8(expected[i].document)) << i;
        EXPECT_TRUE(leftOut[i].reason.contains(QString::fromUtf8(expected[i].reason))) << leftOut[i].reason.toStdString();
        EXPECT_TRUE(LeftOutQuestion(leftOut).contains(leftOut[i].document)) << i;
    }
    EXPECT_FALSE(QFileInfo::exists(draftsFolder));

    // Not told to leave them out: no book, and the reason names the first.
    const QString out = book.dir.file(QStringLiteral("out.txt"));
    QString error;
    EXPECT_FALSE(WriteManuscriptExport(bare(), book.project, included, out, &error, false));
    EXPECT_TRUE(error.contains(QStringLiteral("Lost"))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_FALSE(QFileInfo::exists(draftsFolder));

    // Told to: the readable ones, each with the number it always had.
    ExportSettings s = bare();
    s.useDocumentTitle = 0;
    ASSERT_TRUE(WriteManuscriptExport(s, book.project, included, out, &error, true)) << error.toStdString();
    EXPECT_EQ(twtest::readFile(out), titlePage(s) + "Chapter 1\r\none\r\nChapter 4\r\nfour\r\n");
    EXPECT_FALSE(QFileInfo::exists(draftsFolder));
}

// A chapter changed on screen and not saved (a read-only file) goes into the
// book as it stands on screen; a byte-order mark at the start of a chapter,
// from its file or its editor, never lands in the middle of the book.
TEST_F(ExportBook, TextsOnScreenTakeThePlaceOfTheirFilesAndMarksAreDropped)
{
    const int id = book.folder(QStringLiteral("Manuscript"), 2, QStringLiteral("Texts"));
    book.document(QStringLiteral("a"), "\xEF\xBB\xBFMarked.");
    book.document(QStringLiteral("b"), "Saved.");
    const ProjectItemArray& items = book.project.m_Items;
    const QString changed = book.project.ExistingItemPath(items.GetAt(items.GetSize() - 1)->id);
    ASSERT_FALSE(changed.isEmpty());
    include(id, QStringLiteral("Manuscript"), 2);
    ExportSettings s = bare();
    s.useDocumentTitle = 0;
    const std::string page = titlePage(s);

    EXPECT_EQ(exportBook(s), page + "Chapter 1\r\nMarked.\r\nChapter 2\r\nSaved.\r\n");
    const ExportTexts onScreen = {{ExportTextKey(changed), "\xEF\xBB\xBF" "Changed on screen."}};
    const QString out = book.dir.file(QStringLiteral("out.txt"));
    QString error;
    ASSERT_TRUE(WriteManuscriptExport(s, book.project, included, out, &error, true, &onScreen));
    EXPECT_EQ(twtest::readFile(out), page + "Chapter 1\r\nMarked.\r\nChapter 2\r\nChanged on screen.\r\n");
}

TEST_F(ExportBook, AFailedWriteIsReportedAndLeavesNoFile)
{
    const int id = book.folder(QStringLiteral("Manuscript"), 2, QStringLiteral("Texts"));
    book.document(QStringLiteral("big"), std::string(200000, 'x').c_str());
    include(id, QStringLiteral("Manuscript"), 2);

    QString error;
    EXPECT_FALSE(WriteManuscriptExport(book.project.m_Export, book.project, included,
                                       book.dir.file(QStringLiteral("no/such/folder/out.txt")), &error));
    EXPECT_FALSE(error.isEmpty());

    // A full disk: an older export stays whole, nothing partial is left.
    const QString out = book.dir.write(QStringLiteral("out.txt"), "old export");
    const std::string failure = twtest::inChild(
        [&] {
            QString reason;
            if (WriteManuscriptExport(book.project.m_Export, book.project, included, out, &reason))
                return std::string("the write was reported as done");
            return reason.isEmpty() ? std::string("no reason given") : std::string();
        },
        {50000, 0});
    EXPECT_EQ(failure, "");
    EXPECT_EQ(twtest::readFile(out), "old export");
    EXPECT_EQ(QDir(book.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.txt")});
}

// The book goes through the save gate like every file the program writes: a
// file whose last read failed (a chapter on a failing disk) is not replaced.
TEST_F(ExportBook, TheBookIsNotWrittenOverAFileThatCouldNotBeRead)
{
    const int id = book.folder(QStringLiteral("Manuscript"), 2, QStringLiteral("Texts"));
    book.document(QStringLiteral("one"), "One.");
    include(id, QStringLiteral("Manuscript"), 2);
    const std::string kept = "a chapter on a failing disk";
    const QString out = book.dir.write(QStringLiteral("out.txt"), kept);
    {
        const twtest::FailingReads failing(out);
        std::string bytes;
        ASSERT_FALSE(tw::readWholeFile(out, bytes, nullptr, tw::ReadFailure::CallerSays));
    }
    QString error;
    EXPECT_FALSE(WriteManuscriptExport(bare(), book.project, included, out, &error));
    EXPECT_EQ(twtest::readFile(out), kept);
    EXPECT_EQ(error, tw::unreadFileReason(out));
    tw::writerChoseFile(out);   // the claim ends: the writer chose it
    EXPECT_TRUE(WriteManuscriptExport(bare(), book.project, included, out, &error)) << error.toStdString();
    EXPECT_NE(twtest::readFile(out).find("One."), std::string::npos);
}

// A document whose file opens but cannot be read (a failing disk) stops a
// book not told to leave it out, is kept as it is, and is named with the
// others before the next book is written; read whole again, it is not.
TEST_F(ExportBook, ADocumentWhoseLastReadFailedIsNamedBeforeTheBookIsWritten)
{
    const int id = book.folder(QStringLiteral("Manuscript"), 2, QStringLiteral("Texts"));
    book.document(QStringLiteral("Harbour"), "one");
    book.document(QStringLiteral("Storm"), "two");
    include(id, QStringLiteral("Manuscript"), 2);
    const ProjectItemArray& items = book.project.m_Items;
    const QString storm = book.project.ExistingItemPath(items.GetAt(2)->id);
    const QString out = book.dir.file(QStringLiteral("out.txt"));
    {
        // The export's own read fails: no book, the chapter named.
        const twtest::FailingReads failing(storm);
        QString error;
        EXPECT_FALSE(WriteManuscriptExport(bare(), book.project, included, out, &error, false));
        EXPECT_TRUE(error.contains("Storm")) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out));
        const std::vector<ExportLeftOut> leftOut = FindUnreadableExportDocuments(book.project, included);
        ASSERT_EQ(leftOut.size(), 1u);
        EXPECT_EQ(leftOut[0].document, QString::fromUtf8("Manuscript \u203A Storm"));
        EXPECT_TRUE(leftOut[0].reason.contains("cannot be read")) << leftOut[0].reason.toStdString();
    }
    EXPECT_FALSE(tw::saveFileAtomic(storm, ""));   // kept as it is
    // The disk answers again: the check before the export reads the chapter
    // again instead of naming it from its last failure.
    EXPECT_TRUE(FindUnreadableExportDocuments(book.project, included).empty());
    EXPECT_TRUE(WriteManuscriptExport(bare(), book.project, included, out, nullptr, false));
}

TEST(ExportPreview, SampleAndLayout)
{
    EXPECT_EQ(ExportPreviewSample().size(), 1289);
    EXPECT_TRUE(ExportPreviewSample().startsWith(QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit.")));
    EXPECT_EQ(ExportPreviewSample().count(QStringLiteral("\r\n\r\n")), 1);
    EXPECT_EQ(ExportPreviewSample().count(u'\n'), 2);

    ExportSettings s;
    s.plainText = 0;
    s.indentTitle = 1;
    s.emptyLinesBeforeTitle = 1;
    s.emptyLinesAfterTitle = 1;
    s.indentFirstLine = 1;
    const QString tab(8, u' ');
    const QString text = BuildExportPreviewText(s);
    EXPECT_TRUE(text.startsWith(QStringLiteral("\r\n") + tab + QStringLiteral("<CN>Chapter 1</CN>\r\n") + tab +
                                QStringLiteral("<CT>LOREM IPSUM</CT>\r\n\r\n") + tab + QStringLiteral("Lorem ipsum")))
        << text.left(120).toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n<PB>")));

    s.plainText = 1;
    s.allCapsTitle = 0;
    s.breakLines = 1;
    s.breakColumn = 60;
    const QString plain = BuildExportPreviewText(s);
    EXPECT_TRUE(plain.contains(tab + QStringLiteral("Lorem Ipsum\r\n")));
    EXPECT_TRUE(plain.endsWith(QStringLiteral("\r\n")));
    for (const QString& line : plain.split(QStringLiteral("\r\n")))
        EXPECT_LE(line.size(), 60) << line.toStdString();
}

} // namespace
