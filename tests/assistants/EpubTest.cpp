#include <gtest/gtest.h>

#include <random>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "AssistantTestUtil.h"
#include "EpubFixture.h"
#include "assistants/AssistantNames.h"
#include "assistants/Corpus.h"
#include "assistants/EpubConversion.h"
#include "assistants/EpubText.h"
#include "platform/Archive.h"
#include "support/TestSupport.h"

using namespace asttest;

namespace {

QString tvqPath()
{
    return twtest::programDir() + QStringLiteral("/bin/tvq");
}

struct TvqRun {
    int code = -1;
    QString errors;
};

TvqRun runTvq(const QStringList& arguments)
{
    QProcess p;
    p.start(tvqPath(), arguments);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(EpubText, ChaptersInSpineOrderWithEntitiesDecoded)
{
    twtest::TempDir dir;
    const QString book = dir.file(QStringLiteral("two chapters.epub"));
    ASSERT_TRUE(writeZip(book.toStdString(), twoChapterBook()));
    EXPECT_EQ(epub::BookTextFromFile(book.toStdString()), twoChapterText());
    const std::string bytes = twtest::readFile(book);
    EXPECT_EQ(epub::BookTextFromMemory(bytes), twoChapterText());
}

TEST(EpubText, DamagedBooksAreRefusedWithAReason)
{
    twtest::TempDir dir;
    const std::string book = dir.file(QStringLiteral("b.epub")).toStdString();
    const struct {
        const char* what;
        ZipEntries entries;
        const char* reason;
    } cases[] = {
        {"no container", {{"mimetype", "application/epub+zip"}}, "container.xml is missing"},
        {"damaged container", {{"META-INF/container.xml", "<container"}}, "container.xml is damaged"},
        {"no package", {{"META-INF/container.xml", containerXml()}}, "is missing"},
        {"no spine", {{"META-INF/container.xml", containerXml()}, {"OEBPS/content.opf", packageXml({})}},
         "no reading order"},
        {"entry too large", {{"META-INF/container.xml", containerXml() + std::string(2000, ' ')}}, "too large"},
    };
    epub::Limits limits;
    limits.maxEntryBytes = 1000;
    for (const auto& c : cases) {
        ASSERT_TRUE(writeZip(book, c.entries)) << c.what;
        try {
            epub::BookTextFromFile(book, limits);
            ADD_FAILURE() << c.what;
        } catch (const epub::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.what << ": " << e.what();
        }
    }
    EXPECT_THROW(epub::BookTextFromMemory("not a zip"), epub::Error);
    EXPECT_THROW(epub::BookTextFromFile(dir.file(QStringLiteral("none.epub")).toStdString()), epub::Error);
}

// A book's documents are read by several threads: the text keeps the reading
// order (a document twice, one missing, one without text), and of two damaged
// documents the first in reading order is named.
TEST(EpubText, ManyDocumentsKeepTheReadingOrderAndTheFirstFailure)
{
    std::vector<std::string> files;
    ZipEntries entries = {{"mimetype", "application/epub+zip"}, {"META-INF/container.xml", containerXml()}};
    std::string expected;
    for (int k = 0; k < 14; ++k) {
        const std::string name = "c" + std::to_string(k) + ".xhtml";
        files.push_back(name);
        if (k == 5)
            continue;   // listed, not in the book
        const std::string body = k == 7 ? std::string("<p>  </p>") : "<h1>Part " + std::to_string(k) + "</h1><p>"
                                                                       + std::string(size_t(2000 + 300 * k), 'x') + "</p>";
        entries.push_back({"OEBPS/" + name, "<html><body>" + body + "</body></html>"});
        if (k != 7)
            expected += "Part " + std::to_string(k) + "\n\n" + std::string(size_t(2000 + 300 * k), 'x') + "\n\n";
    }
    files.push_back("c2.xhtml");   // read again at the end
    expected += "Part 2\n\n" + std::string(2600, 'x') + "\n";
    entries.push_back({"OEBPS/content.opf", packageXml(files)});
    twtest::TempDir dir;
    const std::string book = dir.file(QStringLiteral("many.epub")).toStdString();
    ASSERT_TRUE(writeZip(book, entries));
    EXPECT_EQ(epub::BookTextFromFile(book), expected);
    EXPECT_EQ(epub::BookTextFromMemory(twtest::readFile(QString::fromStdString(book))), expected);

    const struct {
        const char* what;
        size_t maxEntryBytes, maxBookBytes;
        const char* reason;
    } cases[] = {
        {"documents too large", 3100, size_t(1) << 20, "\"OEBPS/c4.xhtml\" is too large"},
        {"the whole book too large", size_t(1) << 20, 8000, "the book is too large"},
    };
    for (const auto& c : cases) {
        epub::Limits limits;
        limits.maxEntryBytes = c.maxEntryBytes;
        limits.maxBookBytes = c.maxBookBytes;
        for (int round = 0; round < 20; ++round) {
            try {
                epub::BookTextFromFile(book, limits);
                ADD_FAILURE() << c.what;
            } catch (const epub::Error& e) {
                EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.what << ": " << e.what();
            }
        }
    }
}

TEST(EpubText, LoadsNoOutsideEntities)
{
    const std::string doc =
        "<?xml version=\"1.0\"?><!DOCTYPE html [<!ENTITY x SYSTEM \"file:///etc/passwd\">"
        "<!ENTITY y \"inner\">]><html><body><p>a&x;b&y;c</p></body></html>";
    const std::string text = epub::DocumentText(doc);
    EXPECT_EQ(text.find("root"), std::string::npos);
    EXPECT_EQ(text.find("inner"), std::string::npos);
    EXPECT_EQ(epub::DocumentText("<p>Plain <b>old</b> HTML &eacute;<p>next"), "Plain old HTML \xC3\xA9\n\nnext");
}

// The title and author a book gives itself in its package document: the main
// title, and the creators that are authors, as EPUB 2 and EPUB 3 mark them.
TEST(EpubText, TheBooksOwnTitleAndAuthor)
{
    const std::string dc = "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:opf=\"http://www.idpf.org/2007/opf\"";
    const auto package = [&dc](const std::string& metadata) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" "
               "version=\"3.0\"><metadata " + dc + ">" + metadata + "</metadata><manifest/><spine/></package>";
    };
    const std::string longName(300, 'x');
    const struct {
        const char* what;
        std::string document;
        std::string title, author;
    } cases[] = {
        {"EPUB 2 roles",
         package("<dc:title>Persuasion</dc:title><dc:creator opf:role=\"aut\" opf:file-as=\"Austen, Jane\">Jane "
                 "Austen</dc:creator><dc:creator opf:role=\"edt\">An Editor</dc:creator>"),
         "Persuasion", "Jane Austen"},
        {"EPUB 3 refinements",
         package("<dc:title id=\"sub\">A Tale</dc:title><dc:title id=\"main\">The Caf\xC3\xA9</dc:title>"
                 "<meta refines=\"#main\" property=\"title-type\">main</meta>"
                 "<dc:creator id=\"a\">Ann\n   Lee</dc:creator><meta refines=\"#a\" property=\"role\">aut</meta>"
                 "<dc:creator id=\"b\">Bo Ray</dc:creator>"
                 "<dc:creator id=\"i\">Ill Ustrator</dc:creator><meta refines=\"#i\" property=\"role\">ill</meta>"),
         "The Caf\xC3\xA9", "Ann Lee and Bo Ray"},
        {"no names", package("<dc:language>en</dc:language><dc:title>  </dc:title>"), "", ""},
        {"only an editor", package("<dc:title>Notes</dc:title><dc:creator opf:role=\"edt\">Ed</dc:creator>"), "Notes",
         ""},
        {"names longer than a field",
         package("<dc:title>" + longName + "</dc:title><dc:creator>\xC3\xA9" + longName + "</dc:creator>"),
         longName.substr(0, epub::kLongestInfo), "\xC3\xA9" + longName.substr(0, epub::kLongestInfo - 2)},
        {"not a package document", "<package><metadata><dc:title>Cut", "", ""},
    };
    for (const auto& c : cases) {
        const epub::BookInfo info = epub::PackageInfo(c.document);
        EXPECT_EQ(info.title, c.title) << c.what;
        EXPECT_EQ(info.author, c.author) << c.what;
    }

    // From the book: through its container to its package document.
    twtest::TempDir dir;
    ZipEntries book = twoChapterBook();
    for (auto& [name, data] : book)
        if (name == "OEBPS/content.opf")
            data.replace(data.find("<metadata/>"), 11,
                         "<metadata " + dc + "><dc:title>Persuasion</dc:title><dc:creator>Jane Austen</dc:creator></metadata>");
    const QString path = dir.file(QStringLiteral("pg105.epub"));
    ASSERT_TRUE(writeZip(path.toStdString(), book));
    const epub::BookInfo info = epub::BookInfoFromFile(path.toStdString());
    EXPECT_EQ(info.title, "Persuasion");
    EXPECT_EQ(info.author, "Jane Austen");
    EXPECT_THROW(epub::BookInfoFromMemory("not a zip"), epub::Error);
    EXPECT_THROW(epub::BookInfoFromFile(dir.file(QStringLiteral("missing.epub")).toStdString()), epub::Error);

    // The program reads them through its book information module, opened on
    // the first look; a file that is not a book gives no names.
    const BookNames names = EpubBookNames(path);
    EXPECT_EQ(names.title, QStringLiteral("Persuasion"));
    EXPECT_EQ(names.author, QStringLiteral("Jane Austen"));
    const QString notABook = dir.write(QStringLiteral("not.epub"), "not a zip");
    for (const QString& other : {notABook, dir.file(QStringLiteral("missing.epub"))}) {
        const BookNames none = EpubBookNames(other);
        EXPECT_TRUE(none.title.isEmpty() && none.author.isEmpty()) << other.toStdString();
    }
}

TEST(Tvq, WritesTheBookAsTextThroughATemporaryFile)
{
    twtest::TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("in folder"))));
    ASSERT_TRUE(writeZip(dir.file(QStringLiteral("in folder/my book.epub")).toStdString(), twoChapterBook()));
    QDir().mkpath(dir.file(QStringLiteral("out folder")));
    const TvqRun ok = runTvq(EpubConverterArguments(dir.file(QStringLiteral("in folder/my book.epub")),
                                                 dir.file(QStringLiteral("out folder/my book.txt"))));
    ASSERT_EQ(ok.code, 0) << ok.errors.toStdString();
    EXPECT_EQ(twtest::readFile(dir.file(QStringLiteral("out folder/my book.txt"))), twoChapterText());
    EXPECT_EQ(QDir(dir.file(QStringLiteral("out folder"))).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // The text loads into the builder with the accented letters in the 8-bit form.
    EXPECT_NE(LoadTextFile(dir.file(QStringLiteral("out folder/my book.txt"))).find("caf\xE9 & a bakery - <both>"),
              std::string::npos);

    const TvqRun bad = runTvq({QStringLiteral("-f"), QStringLiteral("missing.epub"), QStringLiteral("-s"), dir.path(),
                            QStringLiteral("-d"), dir.path(), QStringLiteral("-o"), QStringLiteral("x.txt")});
    EXPECT_EQ(bad.code, 1);
    EXPECT_TRUE(bad.errors.startsWith(QStringLiteral("tvq: "))) << bad.errors.toStdString();
    EXPECT_EQ(bad.errors.count(QLatin1Char('\n')), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("x.txt"))));
    EXPECT_EQ(runTvq({QStringLiteral("-f")}).code, 2);

    // A reading order of nothing but a style sheet: no text, said at once.
    const std::string styleOnly =
        "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\"><manifest>"
        "<item id=\"s\" href=\"style.css\" media-type=\"text/css\"/></manifest><spine><itemref idref=\"s\"/>"
        "</spine></package>";
    const QString styles = dir.file(QStringLiteral("styles.epub"));
    ASSERT_TRUE(writeZip(styles.toStdString(), {{"META-INF/container.xml", containerXml()},
                                                {"OEBPS/content.opf", styleOnly},
                                                {"OEBPS/style.css", "p { margin: 0 }"}}));
    const TvqRun empty = runTvq(EpubConverterArguments(styles, dir.file(QStringLiteral("x.txt"))));
    EXPECT_EQ(empty.code, 1);
    EXPECT_TRUE(empty.errors.contains(QStringLiteral("holds no text"))) << empty.errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("x.txt"))));
}

TEST(EpubConversionPaths, SplitsAndQuotesNothing)
{
    EXPECT_EQ(SplitFolderAndName(QStringLiteral("/a b/c d.epub")).folder, QStringLiteral("/a b"));
    EXPECT_EQ(SplitFolderAndName(QStringLiteral("/a b/c d.epub")).name, QStringLiteral("c d.epub"));
    EXPECT_EQ(SplitFolderAndName(QStringLiteral("book.epub")).folder, QString());
    EXPECT_EQ(SplitFolderAndName(QStringLiteral("C:\\x\\book.epub")).name, QStringLiteral("book.epub"));
    EXPECT_EQ(EpubConverterArguments(QStringLiteral("book.epub"), QStringLiteral("/t x/out.txt")),
              (QStringList{QStringLiteral("-f"), QStringLiteral("book.epub"), QStringLiteral("-s"), QString(),
                           QStringLiteral("-d"), QStringLiteral("/t x"), QStringLiteral("-o"),
                           QStringLiteral("out.txt")}));
    EXPECT_EQ(WithTxtExtension(QStringLiteral("/a/b")), QStringLiteral("/a/b.txt"));
    EXPECT_EQ(WithTxtExtension(QStringLiteral("/a/b.TXT")), QStringLiteral("/a/b.TXT"));
}

namespace {

uint64_t fnv1a(std::string_view bytes)
{
    uint64_t h = 14695981039346656037ull;
    for (const char c : bytes)
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

// A book of about 1.3 MB of text in sixteen chapters, the same every time:
// words of a small lexicon and others, typographic characters, entities,
// inline markup, line breaks, headings, and one chapter that is HTML only.
ZipEntries fixedLargeBook()
{
    static const char* const kWords[] = {
        "the", "a", "fox", "ran", "to", "den", "and", "Mr", "Mrs", "Elinor", "quietly", "extraordinarily",
        "house", "she", "said", "it", "was", "\xE2\x80\x9Cnever\xE2\x80\x9D", "don\xE2\x80\x99t", "caf\xC3\xA9",
        "<i>very</i>", "&amp;", "&#8212;", "42", "well-known", "'tis", "it\xE2\x80\xA6", "<b>Marianne</b>", "run",
        "x_y"};
    static const char* const kAfter[] = {" ", " ", " ", " ", ", ", ". ", "! ", "? ", " \xE2\x80\x94 ", "<br/>",
                                         "\n  "};
    std::mt19937 random(1811);
    ZipEntries entries = {{"mimetype", "application/epub+zip"}, {"META-INF/container.xml", containerXml()}};
    std::vector<std::string> files;
    for (int c = 0; c < 16; ++c) {
        const bool html = c == 9;
        std::string doc = html ? "<html><head><title>T</title></head><body>"
                               : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/"
                                 "xhtml\"><head><title>T</title><style>p{}</style></head><body>";
        doc += "<h1>CHAPTER " + std::to_string(c + 1) + "</h1>\n";
        while (doc.size() < 85000) {
            doc += "<p>";
            for (int n = 3 + int(random() % 40); n > 0; --n)
                doc += std::string(kWords[random() % std::size(kWords)]) + kAfter[random() % std::size(kAfter)];
            doc += html && random() % 3 == 0 ? "&nbsp;end.</p>\n" : "end.</p>\n";
        }
        doc += "</body></html>\n";
        files.push_back("c" + std::to_string(c) + ".xhtml");
        entries.push_back({"OEBPS/" + files.back(), doc});
    }
    entries.push_back({"OEBPS/content.opf", packageXml(files)});
    return entries;
}

} // namespace

// The text of a fixed book and the assistant built from it are the same,
// byte for byte, as those recorded when the builder was last changed.
TEST(EpubText, AFixedBookGivesTheSameTextAndAssistantAsRecorded)
{
    twtest::TempDir dir;
    const std::string path = dir.file(QStringLiteral("fixed.epub")).toStdString();
    ASSERT_TRUE(writeZip(path, fixedLargeBook()));
    const std::string text = epub::BookTextFromFile(path);
    ASSERT_GT(text.size(), size_t(1) << 20);

    Lexicon lexicon;
    lexicon.add("the", {12}).add("a", {12}).add("to", {20}).add("fox", {21}).add("run", {38, 21}).add("ran", {38})
        .add("den", {21}).add("Mr", {22}).add("and", {10}).add("house", {21}).add("quietly", {30});
    CCorpus corpus;
    corpus.m_pLexicon = &lexicon;
    corpus.m_CorpusText = DecodeBookText(text, &corpus.m_CorpusMarks);
    corpus.StripGutenbergFrame();
    ASSERT_EQ(corpus.SplitSentences(), 1);
    tw::ArchiveWriter out;
    corpus.Serialize(out);

    EXPECT_EQ(text.size(), 1113181u);
    EXPECT_EQ(fnv1a(text), 0xca0abf5431460fc3ull);
    EXPECT_EQ(out.data().size(), 7780546u);
    EXPECT_EQ(fnv1a(out.data()), 0xec17a11836fceaf1ull);
}
