#include <functional>
#include <random>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "AssistantTestUtil.h"
#include "DialogTestEnv.h"
#include "EpubFixture.h"
#include "assistants/AssistantNames.h"
#include "assistants/ConvertEpubDlg.h"
#include "assistants/CreateCorpus.h"
#include "assistants/LiveCorpus.h"
#include "assistants/PredictSettDlg.h"
#include "assistants/ReadingLevelDlg.h"
#include "assistants/SelectAssSimpleDlg.h"
#include "assistants/SelectAssistantDlg.h"
#include "platform/CodePage.h"
#include "platform/UnreadFiles.h"
#include "support/FailingReads.h"
#include "project/ProjectModel.h"
#include "controls/Statics.h"
#include "controls/TitleControls.h"

using namespace asttest;

namespace {

QString saveAst(const QString& path, const QString& name, const std::string& text, const QString& description = {})
{
    CCorpus c;
    parse(c, text);
    c.m_strName = name;
    c.m_strDescription = description;
    EXPECT_EQ(c.SaveFile(path), 1) << path.toStdString();
    return path;
}

QStringList listTexts(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// A converter stand-in: a shell script at <folder>/bin/tvq.
void writeConverter(const QString& folder, const std::string& body)
{
    QDir().mkpath(folder + QStringLiteral("/bin"));
    QFile f(folder + QStringLiteral("/bin/tvq"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(("#!/bin/sh\n" + body + "\n").c_str());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}


// A book of a dozen chapters where every kind of text the builder meets comes
// often: typographic quotes, dashes and ellipses as characters and entities,
// accents, characters the 8-bit form lacks, abbreviations, numbers, commas,
// headings, line breaks, lists, and a chapter of HTML that is not XML. Its
// paragraphs as the chapters' markup, or as plain text in Windows-1252 with
// CRLF lines wrapped at 70 and blank lines between paragraphs.
struct MixedBook {
    ZipEntries epub;
    std::string wrapped1252;
};

MixedBook mixedBook()
{
    static const char* const kWords[] = {
        "the", "a", "and", "she", "he", "was", "walked", "into", "garden", "Elizabeth", "Elizabeth's", "Darcy",
        "letter", "letters", "wrote", "quickly", "it", "could", "not", "be", "don't", "well-known", "1811", "Mr",
        "Mrs", "house", "morning", "evening", "said", "replied", "I", "to", "of", "in", "had", "never", "seen",
        "such", "fine", "day", "'tis", "rock-'n'-roll", "x", "ab", "CHAPTER", "walking", "houses", "'twas'"};
    // Between two words: {markup, Windows-1252}.
    static const std::pair<const char*, const char*> kGaps[] = {
        {" ", " "}, {" ", " "}, {" ", " "}, {" ", " "}, {", ", ", "}, {" &#8212; ", " \x97 "}, {" &amp; ", " & "},
        {"&#160;", "\xA0"}, {"\xE2\x80\xA6 ", "\x85 "}, {" caf\xC3\xA9 ", " caf\xE9 "}, {" \xE4\xB8\xAD ", " ? "},
        {" \xF0\x9F\x98\x80 ", " ? "}, {" `", " `"}, {" | ", " | "}, {" &lt;na\xC3\xAFve&gt; ", " <na\xEFve> "},
        {" \"\" ", " \"\" "}, {" \xE2\x80\x94", " \x97"}};
    static const char* const kEnds[] = {".", ".", ".", "!", "?", "...", "?!"};
    std::mt19937 random(7);
    auto pick = [&random](size_t n) { return size_t(random() % n); };
    MixedBook book;
    std::vector<std::string> files;
    std::string line;   // the wrapped text's line being filled
    auto wrapTo = [&](const std::string& piece) {
        for (const char c : piece) {
            line += c;
            if (c == ' ' && line.size() >= 70) {
                book.wrapped1252 += line.substr(0, line.size() - 1) + "\r\n";
                line.clear();
            }
        }
    };
    for (int chapter = 1; chapter <= 12; ++chapter) {
        const bool html = chapter == 5;   // not XML: &nbsp; without a DTD, an unclosed paragraph
        std::string markup = html ? "<html><head><title>t</title></head><body>"
                                  : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/"
                                    "1999/xhtml\"><head><title>Skipped</title></head><body>";
        markup += "<h2>Chapter " + std::to_string(chapter) + "</h2>\n";
        book.wrapped1252 += "CHAPTER " + std::to_string(chapter) + "\r\n\r\n";
        for (int paragraph = 0; paragraph < 40; ++paragraph) {
            const size_t form = pick(8);
            markup += form == 0 ? "<ul><li>" : form == 1 ? "<blockquote>" : "<p>";
            for (size_t sentences = 1 + pick(4); sentences > 0; --sentences) {
                const bool quoted = pick(4) == 0;
                markup += quoted ? "&#8220;" : "";
                wrapTo(quoted ? "\x93" : "");
                for (size_t words = 1 + pick(14); words > 0; --words) {
                    const std::string word = kWords[pick(std::size(kWords))];
                    markup += word;
                    wrapTo(word);
                    if (word == "Mr" || word == "Mrs") {
                        markup += ". ";
                        wrapTo(". ");
                    } else if (words > 1) {
                        const auto& gap = kGaps[pick(std::size(kGaps))];
                        markup += html && gap.second[0] == '\xA0' ? "&nbsp;" : gap.first;
                        wrapTo(gap.second);
                    }
                }
                const std::string end = kEnds[pick(std::size(kEnds))];
                markup += end + (quoted ? "&#8221; " : " ");
                wrapTo(end + (quoted ? "\x94 " : " "));
                if (pick(10) == 0)
                    markup += html ? "<br>" : "<br/>";
            }
            markup += form == 0 ? "</li></ul>\n" : form == 1 ? "</blockquote>\n" : html ? "\n" : "</p>\n";
            book.wrapped1252 += line + "\r\n\r\n";
            line.clear();
        }
        files.push_back("ch" + std::to_string(chapter) + ".xhtml");
        book.epub.push_back({"OEBPS/" + files.back(), markup + (html ? "</body>" : "</body></html>\n")});
    }
    book.epub.push_back({"mimetype", "application/epub+zip"});
    book.epub.push_back({"META-INF/container.xml", containerXml()});
    book.epub.push_back({"OEBPS/content.opf", packageXml(files)});
    return book;
}

QString sha256Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString sha256Of(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("unreadable");
    return sha256Of(f.readAll());
}
} // namespace

TEST(BookNames, GuessesAuthorAndTitleFromTheFileName)
{
    const struct {
        const char* file;
        const char* titleBefore;
        const char* author;
        const char* title;
    } cases[] = {
        {"/b/North, South by Some Author.txt", "", "Some Author", "North  South"},
        {"/b/Title - Some Author.txt", "", "Some Author", "Title"},
        {"/b/by Author.txt", "Old", "by Author", "Old"},
        {"/b/A-B by C-D.txt", "", "C-D", "A-B"},
        {"/b/Title - Some Author.txt", "Kept", "Title - Some Author", "Kept"},
        {"plain.name.txt", "", "plain.name", ""},
    };
    for (const auto& c : cases) {
        const BookNames n = GuessAuthorAndTitle(QString::fromUtf8(c.file), QString::fromUtf8(c.titleBefore));
        EXPECT_EQ(n.author, QString::fromUtf8(c.author)) << c.file;
        EXPECT_EQ(n.title, QString::fromUtf8(c.title)) << c.file;
    }
}

TEST(Builder, TurnsABookIntoAnAssistantThePickerLoads)
{
    DialogEnv env;
    const QString book = env.dir.write(QStringLiteral("books/North, South by Some Author.txt"),
                                       "Produced by a Project GUTENBERG volunteer.\n"
                                       "*** START OF THE PROJECT GUTENBERG EBOOK ***\n"
                                       "It was a cold day. The fox ran home.\n\nCHAPTER II\n\nShe smiled.\n"
                                       "*** END OF THE PROJECT GUTENBERG EBOOK ***\nLicence text.");
    const QString second = env.dir.write(QStringLiteral("books/Other.txt"), "Another sentence here.");
    FileAnswers files({book, second, env.user() + QStringLiteral("/North")});
    twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
    CCreateCorpus dlg;
    EXPECT_EQ(dlg.promptEdit()->text(), QStringLiteral("Suggestions:"));
    EXPECT_EQ(dlg.unknownEdit()->text(), QStringLiteral("Unknown word"));
    dlg.loadButton()->click();
    EXPECT_EQ(dlg.statusLine()->text(), QStringLiteral("Finished with 3 sentences and 9 indexed words"));
    EXPECT_EQ(dlg.authorEdit()->text(), QStringLiteral("Some Author"));
    EXPECT_EQ(dlg.titleEdit()->text(), QStringLiteral("North  South"));
    EXPECT_EQ(files.requests[0].caption, QStringLiteral("Load"));
    EXPECT_EQ(tw::Settings::getString(QStringLiteral("Document"), QStringLiteral("Path3")),
              env.dir.file(QStringLiteral("books")));
    EXPECT_TRUE(dlg.loadButton()->isEnabled());
    shoot(dlg, QStringLiteral("builder"));

    // A second book appended ("No"): the totals of both.
    dlg.loadButton()->click();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("There is already assistant in memory")));
    EXPECT_EQ(dlg.statusLine()->text(), QStringLiteral("Finished with 4 sentences and 12 indexed words"));
    dlg.authorEdit()->setText(QStringLiteral("Some Author"));

    dlg.saveButton()->click();
    EXPECT_EQ(files.requests[2].caption, QStringLiteral("Save Thesaurus"));
    EXPECT_EQ(files.requests[2].directory, env.user() + QStringLiteral("/"));
    EXPECT_EQ(files.requests[2].defaultSuffix, QStringLiteral("ast"));
    EXPECT_EQ(dlg.m_strSavedFileName, QStringLiteral("North.ast"));
    EXPECT_EQ(dlg.statusLine()->text(), QStringLiteral("*********** Saved Some Author *************"));
    EXPECT_TRUE(dlg.isVisible() || !dlg.result());

    LiveCorpus live;
    CSelectAssSimpleDlg picker(&live);
    EXPECT_EQ(listTexts(picker.list()), QStringList{QStringLiteral("North")});
    EXPECT_EQ(picker.list()->currentRow(), -1);
    picker.list()->setCurrentRow(0);
    EXPECT_EQ(picker.banner()->title, QStringLiteral("Some Author"));
    EXPECT_EQ(picker.banner()->subtitle, QStringLiteral("North  South"));
    picker.findChild<QPushButton*>(QStringLiteral("button1"))->click();
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.m_strSelectedName, QStringLiteral("North.ast"));
    EXPECT_EQ(live.Read([](const CCorpus& c) { return c.GetSentenceCount(); }), 4);
    EXPECT_EQ(live.ContainsWord("fox"), 1);
}

// A book gives the assistant it always gave, to the byte, through the
// builder's commands: an EPUB through "Convert" (the real converter) and
// "Load TXT book", and a wrapped Windows-1252 text, each parsed in pieces on
// three threads and saved. The digests were taken from the builder as it was
// when these books were first made; the sentences' texts, in a block after
// all that the file always held, have a digest of their own.
TEST(Builder, ABookGivesTheAssistantItAlwaysGave)
{
    const MixedBook mixed = mixedBook();
    const struct {
        const char* what;
        bool epub;
        const char* textDigest;   // the converter's text
        const char* assistantDigest;
        const char* sentenceTextsDigest;
    } cases[] = {
        {"an EPUB", true, "a0c6fb3c19081150feeffbee4cdcf9da65161ab62d7bc818f3518a5c22805711",
         "3bae1d46d689a5a709a6c62b265f5f1370ae47fd358e9a3dba327ac9f1cbc2f0",
         "a503dd9d0a7372f9d56affd07c3c96a03912b974b3665c0e7171c278057a2c6d"},
        {"a wrapped Windows-1252 text", false, "",
         "fbb7a19cf335258dfaa783c5bcb7a1c1844b38045439f261dbfb89efd9231188",
         "12e55eee71c7309b3b5afba1993eb108745bedc966109c417d907144e794eca2"},
    };
    for (const auto& c : cases) {
        DialogEnv env;
        CUserDiffData::SetProgramFolderForTesting(twtest::programDir());
        const QString epub = env.dir.file(QStringLiteral("Mixed.epub"));
        ASSERT_TRUE(writeZip(epub.toStdString(), mixed.epub));
        const QString text = c.epub ? env.dir.file(QStringLiteral("Mixed.txt"))
                                    : env.dir.write(QStringLiteral("Mixed.txt"), mixed.wrapped1252);
        const QString saved = env.user() + QStringLiteral("/Mixed.ast");
        FileAnswers files(c.epub ? QStringList{epub, text, text, saved} : QStringList{text, saved});
        twtest::MessageBoxRecorder boxes;
        Lexicon lexicon;
        lexicon.add("the", {12}).add("a", {12}).add("to", {20}).add("garden", {37, 21}).add("house", {21, 37});
        lexicon.add("letter", {21}).add("Elizabeth", {22}).add("she", {30}).add("said", {38, 39}).add("walk", {38});
        lexicon.add("morning", {21}).add("fine", {29, 21}).add("quickly", {16});
        CCreateCorpus dlg;
        dlg.m_Corpus.m_pLexicon = &lexicon;
        dlg.m_Corpus.m_ParseSharing.threads = 3;
        dlg.m_Corpus.m_ParseSharing.minPieceBytes = 8192;
        if (c.epub) {
            dlg.findChild<QPushButton*>(QStringLiteral("button1173"))->click();
            dlg.findChild<QPushButton*>(QStringLiteral("button1176"))->click();
            EXPECT_EQ(sha256Of(text), QLatin1String(c.textDigest)) << c.what;
        }
        dlg.loadButton()->click();
        EXPECT_EQ(dlg.m_Corpus.m_ParseSharing.lastPieces, 3) << c.what;
        dlg.authorEdit()->setText(QStringLiteral("Mixed"));
        dlg.saveButton()->click();
        ASSERT_EQ(dlg.m_strSavedFileName, QStringLiteral("Mixed.ast")) << c.what;
        const QByteArray file = QByteArray::fromStdString(twtest::readFile(saved));
        const auto textsAt = qsizetype(file.size() - qsizetype(dlg.m_Corpus.m_Sentences.TextsStoredSize()));
        EXPECT_GT(dlg.m_Corpus.m_Sentences.TextsStoredSize(), 0u) << c.what;
        EXPECT_EQ(sha256Of(file.left(textsAt)), QLatin1String(c.assistantDigest)) << c.what;
        EXPECT_EQ(sha256Of(file.mid(textsAt)), QLatin1String(c.sentenceTextsDigest)) << c.what;
    }
}

// The assistant's sample quote shows the book's sentence as the book has
// it: its semicolons, colons, question and exclamation marks, brackets and
// quotation marks, straight or curly, from a text of any encoding and from an
// EPUB through the converter.
TEST(Builder, TheSampleQuoteShowsTheBookAsItHasIt)
{
    const std::string curly = "\xE2\x80\x9CLet us hear it,\xE2\x80\x9D cried Bingley; \xE2\x80\x9Cit\xE2\x80\x99s so: all "
                              "[of] it (truly)?\xE2\x80\x9D";
    const std::string straight = "\"Let us hear it,\" cried Bingley; \"it's so: all [of] it (truly)!\"";
    const struct {
        const char* what;
        std::string book;   // a text, or an EPUB's paragraph
        bool epub;
        std::string quote;   // UTF-8
    } cases[] = {
        {"UTF-8 with straight quotes", straight + "\n", false, straight},
        {"UTF-8 with curly quotes", curly + "\n", false, curly},
        {"Windows-1252 over two lines",
         "\x93Let us hear it,\x94 cried Bingley;\r\n\x93it\x92s so: all [of] it (truly)?\x94\r\n\r\n", false, curly},
        {"an EPUB",
         "<p>&#8220;Let us hear it,&#8221; cried Bingley; &#8220;it&#8217;s so: all [of] it (truly)?&#8221;</p>", true,
         curly},
    };
    for (const auto& c : cases) {
        DialogEnv env;
        CUserDiffData::SetProgramFolderForTesting(twtest::programDir());
        const QString epub = env.dir.file(QStringLiteral("Quote.epub"));
        if (c.epub) {
            const std::string page = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/"
                                     "1999/xhtml\"><head><title>t</title></head><body>" + c.book + "</body></html>";
            ASSERT_TRUE(writeZip(epub.toStdString(), {{"mimetype", "application/epub+zip"},
                                                      {"META-INF/container.xml", containerXml()},
                                                      {"OEBPS/content.opf", packageXml({"q.xhtml"})},
                                                      {"OEBPS/q.xhtml", page}}));
        }
        const QString text = c.epub ? env.dir.file(QStringLiteral("Quote.txt"))
                                    : env.dir.write(QStringLiteral("Quote.txt"), c.book);
        const QString saved = env.user() + QStringLiteral("/Quote.ast");
        FileAnswers files(c.epub ? QStringList{epub, text, text, saved} : QStringList{text, saved});
        twtest::MessageBoxRecorder boxes;
        CCreateCorpus dlg;
        if (c.epub) {
            dlg.findChild<QPushButton*>(QStringLiteral("button1173"))->click();
            dlg.findChild<QPushButton*>(QStringLiteral("button1176"))->click();
        }
        dlg.loadButton()->click();
        ASSERT_EQ(dlg.m_Corpus.GetSentenceCount(), 1) << c.what;
        dlg.authorEdit()->setText(QStringLiteral("Quote"));
        dlg.saveButton()->click();
        ASSERT_EQ(dlg.m_strSavedFileName, QStringLiteral("Quote.ast")) << c.what;
        CCorpus corpus;
        ASSERT_EQ(corpus.LoadFile(saved), 1) << c.what;
        EXPECT_EQ(tw::cp::fromCp1252(corpus.m_Preview), QString::fromStdString(c.quote)) << c.what;
    }
}

TEST(Builder, StopEndsAParseWithNothingOfTheBookAdded)
{
    DialogEnv env;
    const QString first = env.dir.write(QStringLiteral("books/First.txt"), "The fox ran home. It slept.");
    std::string text;
    // Long enough that the parse is still running when the user's first look comes.
    for (int i = 0; i < 400000; ++i)
        text += "A long book goes on with sentence number " + std::to_string(i) + " about a hill.\n\n";
    const QString big = env.dir.write(QStringLiteral("books/Big.txt"), text);
    FileAnswers files({first, big});
    twtest::MessageBoxRecorder boxes({tw::ui::IDNO});   // append the second book
    CCreateCorpus dlg;
    dlg.loadButton()->click();
    ASSERT_EQ(dlg.statusLine()->text(), QStringLiteral("Finished with 2 sentences and 5 indexed words"));

    // While the big book is parsed its button reads "Stop", and the user presses it.
    bool saveOffWhileParsing = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (dlg.loadButton()->text() == QStringLiteral("Stop")) {
            saveOffWhileParsing = !dlg.saveButton()->isEnabled() && !dlg.closeButton()->isEnabled();
            shoot(dlg, QStringLiteral("builder-parsing"));
            dlg.loadButton()->click();
        }
    });
    user.start(1);
    dlg.loadButton()->click();
    user.stop();
    EXPECT_TRUE(saveOffWhileParsing);
    EXPECT_EQ(dlg.statusLine()->text(), QStringLiteral("Stopped: nothing of the book was added"));
    EXPECT_EQ(dlg.m_Corpus.GetSentenceCount(), 2);
    EXPECT_EQ(dlg.m_Corpus.GetIndexCount(), 5);
    EXPECT_EQ(dlg.loadButton()->text(), QStringLiteral("Load TXT book"));
    EXPECT_TRUE(dlg.saveButton()->isEnabled());
}

TEST(Builder, SaveProblemsAreReportedAndNothingIsRecorded)
{
    DialogEnv env;
    const QString notAFolder = env.dir.write(QStringLiteral("plain-file"), "x");
    FileAnswers files({notAFolder + QStringLiteral("/a.ast"), env.user() + QStringLiteral("/Empty.ast")});
    twtest::MessageBoxRecorder boxes;
    CCreateCorpus dlg;
    dlg.saveButton()->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("Enter Name - this will show on the interface."));
    EXPECT_TRUE(files.requests.empty());

    dlg.authorEdit()->setText(QStringLiteral("Nobody"));
    dlg.saveButton()->click();
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("File could not be saved: "))) << boxes.lastText().toStdString();
    EXPECT_TRUE(dlg.m_strSavedFileName.isEmpty());

    // A name but no book: an assistant without sentences.
    dlg.saveButton()->click();
    EXPECT_EQ(dlg.m_strSavedFileName, QStringLiteral("Empty.ast"));
    CCorpus saved;
    EXPECT_EQ(saved.ReadHeader(env.user() + QStringLiteral("/Empty.ast")), 0);
    EXPECT_EQ(saved.m_strName, QStringLiteral("Nobody"));
    dlg.closeButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

// Load chooses and reads the book before the assistant in memory goes: a
// cancelled chooser, a book that cannot be read or one without text leave it
// whole, and the last two say so.
TEST(Builder, TheBookIsChosenAndReadBeforeTheAssistantInMemoryGoes)
{
    DialogEnv env;
    const QString book = env.dir.write(QStringLiteral("books/First.txt"), "The fox ran home. It slept.");
    const QString empty = env.dir.write(QStringLiteral("books/Empty.txt"), "");
    const QString folder = env.dir.file(QStringLiteral("books"));
    const QString missing = env.dir.file(QStringLiteral("books/Gone.txt"));
    FileAnswers files({book, QString(), folder, missing, empty});
    CCreateCorpus dlg;
    {
        twtest::MessageBoxRecorder boxes;
        dlg.loadButton()->click();
        ASSERT_EQ(dlg.m_Corpus.GetSentenceCount(), 2);
        EXPECT_TRUE(boxes.requests().empty());
    }
    const struct {
        const char* what;
        const char* said;   // "" for nothing said
    } cases[] = {
        {"a cancelled chooser", ""},
        {"a folder", "could not be read"},
        {"a missing file", "could not be read"},
        {"an empty file", "could not be read, or it has no text"},
    };
    for (const auto& c : cases) {
        // "Yes - Clear" is the answer, should the question come.
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        dlg.loadButton()->click();
        EXPECT_EQ(dlg.m_Corpus.GetSentenceCount(), 2) << c.what;
        EXPECT_EQ(dlg.m_Corpus.GetIndexCount(), 5) << c.what;
        if (*c.said == 0) {
            EXPECT_TRUE(boxes.requests().empty()) << c.what;
            continue;
        }
        ASSERT_FALSE(boxes.requests().empty()) << c.what;
        EXPECT_TRUE(boxes.lastText().contains(QString::fromLatin1(c.said))) << boxes.lastText().toStdString();
        EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("Nothing was added"))) << c.what;
        EXPECT_FALSE(dlg.statusLine()->text().startsWith(QStringLiteral("Finished"))) << c.what;
    }
}

// Close, Escape and the close box ask before a parsed assistant that was
// not saved goes; "Keep editing" (and Save whose file chooser is cancelled)
// keep the window and the assistant; a saved assistant closes without a word.
TEST(Builder, ClosingAsksBeforeAnUnsavedAssistantGoes)
{
    DialogEnv env;
    const QString book = env.dir.write(QStringLiteral("books/Tide by Ann Lee.txt"), "The tide came in. She waited.");
    const std::function<void(CCreateCorpus&)> closePaths[] = {
        [](CCreateCorpus& d) { d.closeButton()->click(); },
        [](CCreateCorpus& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](CCreateCorpus& d) { d.close(); },
    };
    for (const auto& closeIt : closePaths) {
        FileAnswers files({book, QString(), env.user() + QStringLiteral("/Tide.ast")});
        CCreateCorpus dlg;
        dlg.show();
        dlg.loadButton()->click();
        ASSERT_EQ(dlg.m_Corpus.GetSentenceCount(), 2);
        {
            twtest::MessageBoxRecorder boxes({tw::ui::IDCANCEL, tw::ui::IDYES});
            closeIt(dlg);   // keep editing
            ASSERT_EQ(boxes.requests().size(), 1u);
            EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("is not saved")));
            EXPECT_TRUE(dlg.isVisible());
            closeIt(dlg);   // save, and the chooser is cancelled
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_EQ(dlg.m_Corpus.GetSentenceCount(), 2);
        }
        {
            twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
            closeIt(dlg);   // save, and it is written
            EXPECT_FALSE(dlg.isVisible());
            EXPECT_EQ(dlg.m_strSavedFileName, QStringLiteral("Tide.ast"));
        }
        CCorpus saved;
        EXPECT_EQ(saved.LoadFile(env.user() + QStringLiteral("/Tide.ast")), 1);
        EXPECT_EQ(saved.GetSentenceCount(), 2);
        QFile::remove(env.user() + QStringLiteral("/Tide.ast"));
    }

    // "Close without saving" closes; a saved assistant closes without a question.
    FileAnswers files({book, book, env.user() + QStringLiteral("/Kept.ast")});
    for (const bool save : {false, true}) {
        CCreateCorpus dlg;
        dlg.show();
        dlg.loadButton()->click();
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
        if (save)
            dlg.saveButton()->click();
        dlg.closeButton()->click();
        EXPECT_FALSE(dlg.isVisible()) << save;
        EXPECT_EQ(boxes.requests().size(), save ? 0u : 1u) << save;
    }
}

// Fields that differ from what was last saved are asked about on every close
// path, a book or none; "Save", keeping them, is the default. Set back to
// what was saved, they close without a word.
TEST(Builder, FieldsChangedSinceTheSaveAreAskedAboutOnEveryClosePath)
{
    DialogEnv env;
    const QString book = env.dir.write(QStringLiteral("books/Tide by Ann Lee.txt"), "The tide came in. She waited.");
    const QString saved = env.user() + QStringLiteral("/Tide.ast");
    const std::function<void(CCreateCorpus&)> closePaths[] = {
        [](CCreateCorpus& d) { d.closeButton()->click(); },
        [](CCreateCorpus& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](CCreateCorpus& d) { d.close(); },
    };
    for (const bool withBook : {true, false}) {
        for (const auto& closeIt : closePaths) {
            SCOPED_TRACE(withBook ? "a book" : "no book");
            FileAnswers files(withBook ? QStringList{book, saved} : QStringList{saved});
            CCreateCorpus dlg;
            dlg.show();
            if (withBook)
                dlg.loadButton()->click();
            else
                dlg.authorEdit()->setText(QStringLiteral("Ann Lee"));
            dlg.saveButton()->click();
            ASSERT_EQ(dlg.m_strSavedFileName, QStringLiteral("Tide.ast"));
            const QString title = dlg.titleEdit()->text();
            QTest::keyClicks(dlg.titleEdit(), QStringLiteral(" again"));
            {
                twtest::MessageBoxRecorder boxes;   // not answered: the default
                closeIt(dlg);
                ASSERT_EQ(boxes.requests().size(), 1u);
                EXPECT_EQ(boxes.requests().front().type & 0xF00u, 0u);
                EXPECT_EQ(boxes.requests().front().buttonTexts,
                          QStringList({"Save", "Close without saving", "Keep editing"}));
                EXPECT_TRUE(dlg.isVisible());
                // A guessed title gives way to the typing whole.
                EXPECT_EQ(dlg.titleEdit()->text(), QStringLiteral(" again"));
            }
            // A field set back to what was saved holds nothing unsaved.
            dlg.titleEdit()->setText(title);
            twtest::MessageBoxRecorder boxes;
            closeIt(dlg);
            EXPECT_TRUE(boxes.requests().empty());
            EXPECT_FALSE(dlg.isVisible());
            QFile::remove(saved);
        }
    }
}

// The names guessed from the book's file name ("Title - Author") and the
// prompt and the unknown word a new assistant starts with are the window's
// own: the writer's first text, typed after a click inside or pasted,
// replaces each whole, and Save stores what the writer gave.
TEST(Builder, NamesAndWordsTheWindowPutsInItsFieldsGiveWayWholeToTheWritersFirstText)
{
    DialogEnv env;
    const QString book = env.dir.write(QStringLiteral("books/Jane Austen - Sea Story.txt"), "The fox ran home. It slept.");
    for (bool paste : {false, true}) {
        SCOPED_TRACE(paste ? "pasted" : "typed after a click inside");
        FileAnswers files({book});
        CCreateCorpus dlg;
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        dlg.loadButton()->click();
        ASSERT_EQ(dlg.m_Corpus.GetSentenceCount(), 2);
        EXPECT_EQ(dlg.titleEdit()->text(), QStringLiteral("Jane Austen"));   // the title before the dash
        EXPECT_EQ(dlg.authorEdit()->text(), QStringLiteral("Sea Story"));
        const struct {
            QLineEdit* field;
            const char* given;
            const char* writers;
        } fields[] = {{dlg.authorEdit(), "Sea Story", "Mara Quill"},
                      {dlg.titleEdit(), "Jane Austen", "Harbour Lights"},
                      {dlg.promptEdit(), "Suggestions:", "Try:"},
                      {dlg.unknownEdit(), "Unknown word", "Rare"}};
        for (const auto& f : fields) {
            SCOPED_TRACE(f.given);
            EXPECT_EQ(f.field->text(), QString::fromUtf8(f.given));
            QTest::mouseClick(f.field, Qt::LeftButton, {}, QPoint(f.field->width() / 8, f.field->height() / 2));
            if (paste) {
                QApplication::clipboard()->setText(QString::fromUtf8(f.writers));
                QTest::keySequence(f.field, QKeySequence::Paste);
            } else {
                QTest::keyClicks(f.field, QString::fromUtf8(f.writers));
            }
            EXPECT_EQ(f.field->text(), QString::fromUtf8(f.writers));
        }
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});   // closed without saving
        dlg.closeButton()->click();
    }
}

// "Load TXT book" fills in the names guessed from the book's file name only
// where the writer typed none: a typed author stays, a guessed title follows
// the next book. Over an assistant in memory Load asks, and Enter (Cancel,
// the default) keeps it as it is.
TEST(Builder, LoadKeepsTheNamesTheWriterTyped)
{
    DialogEnv env;
    const QString north = env.dir.write(QStringLiteral("books/North by Some Author.txt"), "The fox ran home. It slept.");
    const QString south = env.dir.write(QStringLiteral("books/South by Other Writer.txt"), "A hen sat still.");
    FileAnswers files({north, south, south});
    CCreateCorpus dlg;
    dlg.show();
    QTest::keyClicks(dlg.authorEdit(), QStringLiteral("My Pen Name"));
    dlg.loadButton()->click();
    ASSERT_EQ(dlg.m_Corpus.GetSentenceCount(), 2);
    EXPECT_EQ(dlg.authorEdit()->text(), QStringLiteral("My Pen Name"));
    EXPECT_EQ(dlg.titleEdit()->text(), QStringLiteral("North"));
    EXPECT_TRUE(dlg.statusLine()->text().contains(QStringLiteral("the names typed were kept")));
    {
        twtest::MessageBoxRecorder boxes;   // not answered: the default
        dlg.loadButton()->click();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests().front().type & 0x0Fu, unsigned(tw::ui::MB_YESNOCANCEL));
        EXPECT_EQ(boxes.requests().front().type & 0xF00u, unsigned(tw::ui::MB_DEFBUTTON3));
        EXPECT_EQ(dlg.m_Corpus.GetSentenceCount(), 2);
    }
    twtest::MessageBoxRecorder boxes({tw::ui::IDYES, tw::ui::IDNO});   // clear, start anew; then close without saving
    dlg.loadButton()->click();
    EXPECT_EQ(dlg.m_Corpus.GetSentenceCount(), 1);
    EXPECT_EQ(dlg.authorEdit()->text(), QStringLiteral("My Pen Name"));
    EXPECT_EQ(dlg.titleEdit()->text(), QStringLiteral("South"));
    dlg.closeButton()->click();
    EXPECT_FALSE(dlg.isVisible());
}

// An author that is only the book's file name (the text of an EPUB is named
// after its file: "pg1342") gives way, on Save, to the name the assistant is
// saved under; an author guessed from "Title by Author" or typed stays.
TEST(Builder, AnAssistantNamedOnlyAfterItsBookFileTakesTheNameItIsSavedUnder)
{
    DialogEnv env;
    const struct {
        const char* book;
        const char* typed;
        const char* name;
    } cases[] = {
        {"pg1342.txt", "", "Pride and Prejudice"},
        {"Tide by Ann Lee.txt", "", "Ann Lee"},
        {"pg1342.txt", "Jane Austen", "Jane Austen"},
    };
    for (const auto& c : cases) {
        const QString book = env.dir.write(QStringLiteral("books/") + QString::fromLatin1(c.book),
                                           "It is a truth universally acknowledged. She smiled.");
        const QString saved = env.user() + QStringLiteral("/Pride and Prejudice.ast");
        FileAnswers files({book, saved});
        twtest::MessageBoxRecorder boxes;
        CCreateCorpus dlg;
        QTest::keyClicks(dlg.authorEdit(), QString::fromLatin1(c.typed));
        dlg.loadButton()->click();
        dlg.saveButton()->click();
        ASSERT_EQ(dlg.m_strSavedFileName, QStringLiteral("Pride and Prejudice.ast")) << c.book;
        EXPECT_EQ(dlg.authorEdit()->text(), QString::fromLatin1(c.name)) << c.book;
        CCorpus header;
        EXPECT_EQ(header.ReadHeader(saved), 2) << c.book;
        EXPECT_EQ(header.m_strName, QString::fromLatin1(c.name)) << c.book;
        EXPECT_FALSE(dlg.HasUnsavedAssistant()) << c.book;
        EXPECT_TRUE(boxes.requests().empty()) << c.book;
        QFile::remove(saved);
    }
}

// A text the builder converted from an EPUB book is named as the book names
// itself in its package document, not after the text's file ("pg105"); the
// names the writer typed stay, and a text the builder did not convert is
// named after its file as before.
TEST(Builder, ATextConvertedFromAnEpubTakesTheBooksOwnTitleAndAuthor)
{
    DialogEnv env;
    CUserDiffData::SetProgramFolderForTesting(twtest::programDir());
    ZipEntries book = twoChapterBook();
    for (auto& [name, data] : book)
        if (name == "OEBPS/content.opf")
            data.replace(data.find("<metadata/>"), 11,
                         "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                         "xmlns:opf=\"http://www.idpf.org/2007/opf\"><dc:title>Persuasion</dc:title>"
                         "<dc:creator opf:role=\"aut\">Jane Austen</dc:creator></metadata>");
    const QString epub = env.dir.file(QStringLiteral("pg105.epub"));
    ASSERT_TRUE(writeZip(epub.toStdString(), book));
    const QString text = env.dir.file(QStringLiteral("pg105.txt"));
    const QString other = env.dir.write(QStringLiteral("books/Tide by Ann Lee.txt"), "A hen sat still.");
    const struct {
        const char* what;
        QString typedAuthor;
        QStringList files;   // the file dialogs' answers
        QString author, title;
    } cases[] = {
        {"converted here", {}, {epub, text, text}, QStringLiteral("Jane Austen"), QStringLiteral("Persuasion")},
        {"an author typed", QStringLiteral("My Pen Name"), {epub, text, text}, QStringLiteral("My Pen Name"),
         QStringLiteral("Persuasion")},
        {"another text", {}, {epub, text, other}, QStringLiteral("Ann Lee"), QStringLiteral("Tide")},
        {"not converted", {}, {text}, QStringLiteral("pg105"), QString()},
    };
    for (const auto& c : cases) {
        FileAnswers files(c.files);
        twtest::MessageBoxRecorder boxes;
        CCreateCorpus dlg;
        dlg.authorEdit()->setText(c.typedAuthor);
        if (c.files.size() == 3) {
            dlg.findChild<QPushButton*>(QStringLiteral("button1173"))->click();
            dlg.findChild<QPushButton*>(QStringLiteral("button1176"))->click();
            ASSERT_TRUE(QFileInfo::exists(text)) << c.what;
        }
        dlg.loadButton()->click();
        ASSERT_GT(dlg.m_Corpus.GetSentenceCount(), 0) << c.what;
        EXPECT_EQ(dlg.authorEdit()->text(), c.author) << c.what;
        EXPECT_EQ(dlg.titleEdit()->text(), c.title) << c.what;
        if (c.typedAuthor.isEmpty() && c.files.size() == 3 && c.files.back() == text)
            shoot(dlg, QStringLiteral("builder-epub-names"));
        twtest::MessageBoxRecorder close({tw::ui::IDNO});   // close without saving
        dlg.closeButton()->click();
    }
}

TEST(EpubDialog, ConvertsWithTheRealConverterAndOpensTheText)
{
    DialogEnv env;
    CUserDiffData::SetProgramFolderForTesting(twtest::programDir());
    QDir().mkpath(env.dir.file(QStringLiteral("in folder")));
    const QString book = env.dir.file(QStringLiteral("in folder/two chapters.epub"));
    ASSERT_TRUE(writeZip(book.toStdString(), twoChapterBook()));
    const QString text = env.dir.file(QStringLiteral("out folder/book"));
    QDir().mkpath(env.dir.file(QStringLiteral("out folder")));
    FileAnswers files({book, text});
    twtest::MessageBoxRecorder boxes;
    CConvertEpubDlg dlg;
    EXPECT_FALSE(dlg.convertButton()->isEnabled());
    EXPECT_FALSE(dlg.editButton()->isEnabled());
    dlg.openButton()->click();
    EXPECT_EQ(dlg.pathEdit()->text(), QStringLiteral("two chapters.epub"));
    EXPECT_TRUE(dlg.convertButton()->isEnabled());
    EXPECT_EQ(tw::Settings::getString(QStringLiteral("Document"), QStringLiteral("EpubPath")),
              env.dir.file(QStringLiteral("in folder")));
    dlg.convertButton()->click();
    const QString written = text + QStringLiteral(".txt");
    EXPECT_EQ(dlg.pathEdit()->text(), written);
    EXPECT_TRUE(dlg.editButton()->isEnabled());
    EXPECT_EQ(twtest::readFile(written), twoChapterText());
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("Before you use the txt file for assistant, please edit it to remove "
                                               "unwanted parts!"));
    EXPECT_EQ(tw::Settings::getString(QStringLiteral("Document"), QStringLiteral("epubTxtPath")),
              env.dir.file(QStringLiteral("out folder")));
    dlg.editButton()->click();
    EXPECT_EQ(files.opened, QStringList{written});
    files.openResult = false;   // no program for text files: why, and where the file is
    dlg.editButton()->click();
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("The file could not be opened")))
        << boxes.lastText().toStdString();
    EXPECT_TRUE(boxes.lastText().contains(QDir::toNativeSeparators(written))) << boxes.lastText().toStdString();
    shoot(dlg, QStringLiteral("epub-to-txt"));
}

TEST(EpubDialog, TheConverterGetsAnArgumentList)
{
    DialogEnv env;
    const QString fake = env.dir.file(QStringLiteral("Fake"));
    const QString record = env.dir.file(QStringLiteral("args.txt"));
    writeConverter(fake, "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" + record.toStdString() + "'");
    CUserDiffData::SetProgramFolderForTesting(fake);
    const QString book = env.dir.write(QStringLiteral("a folder/my book.epub"), "x");
    const struct {
        QString epub, text, expected;
    } cases[] = {
        {book, env.dir.file(QStringLiteral("out dir/my text.txt")),
         QStringLiteral("[-f]\n[my book.epub]\n[-s]\n[%1]\n[-d]\n[%2]\n[-o]\n[my text.txt]\n")
             .arg(env.dir.file(QStringLiteral("a folder")), env.dir.file(QStringLiteral("out dir")))},
        {QStringLiteral("my book.epub"), QStringLiteral("t.txt"),
         QStringLiteral("[-f]\n[my book.epub]\n[-s]\n[]\n[-d]\n[]\n[-o]\n[t.txt]\n")},
    };
    const QString before = QDir::currentPath();
    QDir::setCurrent(env.dir.file(QStringLiteral("a folder")));
    twtest::MessageBoxRecorder boxes;
    for (const auto& c : cases) {
        EXPECT_TRUE(RunEpubConverter(nullptr, c.epub, c.text, true)) << boxes.lastText().toStdString();
        EXPECT_EQ(QString::fromStdString(twtest::readFile(record)), c.expected);
    }
    QDir::setCurrent(before);
}

TEST(EpubDialog, FailuresAreReportedAndEditStaysOff)
{
    DialogEnv env;
    const QString fake = env.dir.file(QStringLiteral("Fake"));
    CUserDiffData::SetProgramFolderForTesting(fake);
    const QString book = env.dir.write(QStringLiteral("b.epub"), "x");
    const QString text = env.dir.file(QStringLiteral("b.txt"));
    twtest::MessageBoxRecorder boxes;

    // No converter: the standalone dialog says so; the builder's copy fails to start it.
    EXPECT_FALSE(RunEpubConverter(nullptr, book, text, true));
    EXPECT_EQ(boxes.lastText(), QStringLiteral("tvq does not exist: %1/bin/tvq").arg(fake));
    EXPECT_FALSE(RunEpubConverter(nullptr, book, text, false));
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("Failed to start process. Error: ")));
    EXPECT_FALSE(RunEpubConverter(nullptr, env.dir.file(QStringLiteral("none.epub")), text, true));
    EXPECT_EQ(boxes.lastText(), QStringLiteral("Input file does not exist: %1").arg(env.dir.file(QStringLiteral("none.epub"))));

    writeConverter(fake, "echo 'tvq: the book is damaged' >&2\nexit 1");
    EXPECT_FALSE(RunEpubConverter(nullptr, book, text, true));
    EXPECT_EQ(boxes.lastText(), QStringLiteral("The book was not converted: tvq: the book is damaged"));

    // A converter that hangs: cancelled from the progress window, or stopped by the time-out.
    writeConverter(fake, "exec sleep 30");
    QTimer::singleShot(300, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->objectName() == QStringLiteral("epubProgress"))
                p->findChild<QPushButton*>()->click();
    });
    EXPECT_FALSE(RunEpubConverter(nullptr, book, text, true));
    EXPECT_EQ(boxes.lastText(), QStringLiteral("The book was not converted: The conversion was cancelled."));
    SetEpubConverterTimeout(300);
    EXPECT_FALSE(RunEpubConverter(nullptr, book, text, true));
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("did not finish in time")));
    SetEpubConverterTimeout(0);

    // In the dialog: "Edit" stays off and the reminder still follows.
    writeConverter(fake, "exit 3");
    FileAnswers files({book, text});
    CConvertEpubDlg dlg;
    dlg.openButton()->click();
    const size_t before = boxes.requests().size();
    dlg.convertButton()->click();
    EXPECT_FALSE(dlg.editButton()->isEnabled());
    EXPECT_EQ(dlg.pathEdit()->text(), QStringLiteral("b.epub"));
    ASSERT_EQ(boxes.requests().size(), before + 2);
    EXPECT_TRUE(boxes.requests()[before].text.startsWith(QStringLiteral("The book was not converted")));
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("Before you use the txt file")));
}

// The converter replaces the chosen file with a rename of its own. A file the
// writer's work lives in (a chapter of the open project) is named first, No the
// default; a file that may not be replaced (read-only, or held by a document
// that could not read it) is refused before the converter runs. Each keeps its
// bytes.
TEST(EpubDialog, AChapterIsNamedFirstAndAFileThatMustStayIsNotReplaced)
{
    DialogEnv env;
    CUserDiffData::SetProgramFolderForTesting(twtest::programDir());
    const QString book = env.dir.file(QStringLiteral("two chapters.epub"));
    ASSERT_TRUE(writeZip(book.toStdString(), twoChapterBook()));
    ProjectModel project;
    project.m_Location = env.dir.path();
    project.m_FileName = QStringLiteral("Book.korrin");
    project.m_Folder = env.dir.file(QStringLiteral("Book"));
    project.m_FilePath = project.m_Folder + QStringLiteral("/Book.korrin");
    ProjectItem* manuscript = project.m_Items.AddFolder(QStringLiteral("Manuscript"), 1, QStringLiteral("Texts"), 2, 1);
    project.m_Items.AddDocument(manuscript, QStringLiteral("One"), 2, QStringLiteral("Texts"), QStringLiteral("Text00001.txt"), 2);
    const std::string words = "The chapter the writer wrote.";
    const QString chapter = env.dir.write(QStringLiteral("Book/Texts/Text00001.txt"), words);
    const QString readOnly = env.dir.write(QStringLiteral("out/kept.txt"), words);
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    const QString unread = env.dir.write(QStringLiteral("out/unread.txt"), words);
    const tw::UnreadFileClaim claim({unread});   // an open document could not read it

    const auto convertTo = [&](const QString& target, std::vector<int> answers) {
        FileAnswers files({book, target});
        twtest::MessageBoxRecorder boxes(std::move(answers));
        CConvertEpubDlg dlg;
        dlg.openButton()->click();
        dlg.convertButton()->click();
        return boxes.requests();
    };

    // A chapter: named, No first; No keeps it, Yes converts over it.
    {
        const auto asked = convertTo(chapter, {tw::ui::IDNO});
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].text.contains(QStringLiteral("the document \"One\" in \"Manuscript\""), Qt::CaseInsensitive) &&
                    asked[0].text.contains(chapter))
            << asked[0].text.toStdString();
        EXPECT_EQ(asked[0].type & 0x0F, unsigned(tw::ui::MB_YESNO));
        EXPECT_TRUE(asked[0].type & tw::ui::MB_DEFBUTTON2);
        EXPECT_EQ(twtest::readFile(chapter), words);
        convertTo(chapter, {tw::ui::IDYES});
        EXPECT_EQ(twtest::readFile(chapter), twoChapterText());
    }
    const struct {
        const char* what;
        QString target;
        QString reason;
    } refused[] = {
        {"a read-only file", readOnly, QStringLiteral("The file is read-only")},
        {"a file a document could not read", unread, tw::unreadFileReason(unread)},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const auto said = convertTo(c.target, {});
        ASSERT_FALSE(said.empty());
        EXPECT_TRUE(said[0].text.startsWith(QStringLiteral("The book was not converted: ") + c.reason))
            << said[0].text.toStdString();
        EXPECT_EQ(twtest::readFile(c.target), words);
    }
}

TEST(Manager, ListsMarksEditsAndDeletes)
{
    DialogEnv env;
    saveAst(env.user() + QStringLiteral("/mine.ast"), QStringLiteral("Mine"), "One. Two.", QStringLiteral("My own"));
    saveAst(env.user() + QStringLiteral("/double.ast.ast"), QStringLiteral("Double"), "One.");
    saveAst(env.factory() + QStringLiteral("/shipped.ast"), QStringLiteral("Shipped"), "Three. Four. Five.");
    saveAst(env.factory() + QStringLiteral("/both.ast"), QStringLiteral("Both"), "Six.");
    saveAst(env.user() + QStringLiteral("/both.ast"), QStringLiteral("Both mine"), "Six.");
    saveAst(env.user() + QStringLiteral("/empty.ast"), QStringLiteral("Hollow"), "");

    twtest::MessageBoxRecorder boxes({tw::ui::IDNO, tw::ui::IDYES, tw::ui::IDYES});
    CSelectAssistantDlg dlg;
    const QStringList texts = listTexts(dlg.list());
    EXPECT_EQ(texts.size(), 5);
    EXPECT_TRUE(texts.contains(QStringLiteral("(User)     mine")));
    EXPECT_TRUE(texts.contains(QStringLiteral("(User)     double")));
    EXPECT_TRUE(texts.contains(QStringLiteral("(Modified) both")));
    EXPECT_EQ(texts.last(), QStringLiteral("(Factory)  shipped"));
    EXPECT_EQ(dlg.banner()->title, QStringLiteral("Assistant"));

    dlg.list()->setCurrentRow(int(dlg.m_FileNames.indexOf(QStringLiteral("mine.ast"))));
    EXPECT_EQ(dlg.nameEdit()->text(), QStringLiteral("Mine"));
    EXPECT_EQ(dlg.countLabel()->text(), QStringLiteral("Number of Sentences 2"));
    EXPECT_EQ(dlg.m_bModified, 0);
    EXPECT_EQ(dlg.m_strSelectedPath, env.user() + QStringLiteral("/mine.ast"));
    shoot(dlg, QStringLiteral("manager"));

    // An assistant without sentences: "Error" / "Can't load", its texts still shown.
    dlg.list()->setCurrentRow(int(dlg.m_FileNames.indexOf(QStringLiteral("empty.ast"))));
    EXPECT_EQ(dlg.banner()->title, QStringLiteral("Error"));
    EXPECT_EQ(dlg.banner()->subtitle, QStringLiteral("Can't load"));
    EXPECT_EQ(dlg.nameEdit()->text(), QStringLiteral("Hollow"));
    EXPECT_TRUE(dlg.countLabel()->text().isEmpty());

    // Edited texts of a shipped assistant are stored as a user copy.
    dlg.list()->setCurrentRow(int(dlg.m_FileNames.indexOf(QStringLiteral("shipped.ast"))));
    dlg.nameEdit()->setText(QStringLiteral("Renamed"));
    EXPECT_EQ(dlg.m_bModified, 1);
    dlg.findChild<QPushButton*>(QStringLiteral("button1"))->click();   // "Select" with unsaved edits: No
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests().back().type & 0xF00u, unsigned(tw::ui::MB_DEFBUTTON2));   // Enter keeps editing
    EXPECT_EQ(boxes.requests().back().buttonTexts, QStringList({"Continue anyway", "Keep editing"}));
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    dlg.findChild<QPushButton*>(QStringLiteral("button1054"))->click();
    EXPECT_EQ(dlg.m_bModified, 0);
    CCorpus copy;
    EXPECT_EQ(copy.LoadFile(env.user() + QStringLiteral("/shipped.ast")), 1);
    EXPECT_EQ(copy.m_strName, QStringLiteral("Renamed"));
    EXPECT_EQ(copy.GetSentenceCount(), 3);
    EXPECT_TRUE(listTexts(dlg.list()).contains(QStringLiteral("(Modified) shipped")));

    // Delete: the user copy of a modified shipped assistant goes (Yes), and a user-only one.
    dlg.list()->setCurrentRow(int(dlg.m_FileNames.indexOf(QStringLiteral("shipped.ast"))));
    dlg.findChild<QPushButton*>(QStringLiteral("button1055"))->click();
    EXPECT_FALSE(QFile::exists(env.user() + QStringLiteral("/shipped.ast")));
    EXPECT_TRUE(QFile::exists(env.factory() + QStringLiteral("/shipped.ast")));
    EXPECT_TRUE(listTexts(dlg.list()).contains(QStringLiteral("(Factory)  shipped")));
    EXPECT_EQ(dlg.list()->currentRow(), -1);
    EXPECT_TRUE(dlg.nameEdit()->text().isEmpty());
    dlg.list()->setCurrentRow(int(dlg.m_FileNames.indexOf(QStringLiteral("mine.ast"))));
    dlg.findChild<QPushButton*>(QStringLiteral("button1055"))->click();
    EXPECT_FALSE(QFile::exists(env.user() + QStringLiteral("/mine.ast")));
    // A shipped-only assistant gets a notice and stays.
    dlg.list()->setCurrentRow(int(dlg.m_FileNames.indexOf(QStringLiteral("shipped.ast"))));
    dlg.findChild<QPushButton*>(QStringLiteral("button1055"))->click();
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("Factory File")));
    EXPECT_TRUE(QFile::exists(env.factory() + QStringLiteral("/shipped.ast")));
}

// "Delete" answered No, or only told that a shipped assistant cannot be
// removed, deletes nothing and leaves the texts typed for the assistant as
// typed and still to be updated: closing asks about them as before.
TEST(Manager, ADeleteNotDoneKeepsWhatWasTyped)
{
    DialogEnv env;
    saveAst(env.user() + QStringLiteral("/mine.ast"), QStringLiteral("Mine"), "One. Two.", QStringLiteral("My own"));
    saveAst(env.factory() + QStringLiteral("/shipped.ast"), QStringLiteral("Shipped"), "Three.");
    const struct { const char* file; int answer; const char* asked; } cases[] = {
        {"mine.ast", tw::ui::IDNO, "Confirm Delete"},
        {"shipped.ast", tw::ui::IDOK, "Factory File"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CSelectAssistantDlg dlg;
        dlg.show();
        const int row = int(dlg.m_FileNames.indexOf(QString::fromLatin1(c.file)));
        dlg.list()->setCurrentRow(row);
        dlg.nameEdit()->setText(QStringLiteral("Sea voices"));
        dlg.descriptionEdit()->setText(QStringLiteral("Storms, gulls and harbour talk"));
        {
            twtest::MessageBoxRecorder boxes({c.answer});
            dlg.findChild<QPushButton*>(QStringLiteral("button1055"))->click();
            ASSERT_EQ(boxes.requests().size(), 1u);
            EXPECT_TRUE(boxes.lastText().startsWith(QString::fromLatin1(c.asked))) << boxes.lastText().toStdString();
        }
        EXPECT_EQ(dlg.nameEdit()->text(), QStringLiteral("Sea voices"));
        EXPECT_EQ(dlg.descriptionEdit()->text(), QStringLiteral("Storms, gulls and harbour talk"));
        EXPECT_EQ(dlg.m_bModified, 1);
        EXPECT_EQ(dlg.list()->currentRow(), row);
        EXPECT_TRUE(QFileInfo::exists(dlg.m_strSelectedPath));
        twtest::MessageBoxRecorder close({tw::ui::IDCANCEL});
        dlg.reject();
        EXPECT_EQ(close.requests().size(), 1u);
        EXPECT_TRUE(dlg.isVisible());
        dlg.hide();
    }
}

// Close, Escape and the close box ask before texts edited and not updated
// go: "Keep editing" keeps the window, "Close without updating" closes it,
// "Update" stores them first.
TEST(Manager, ClosingAsksBeforeEditsNotUpdatedGo)
{
    DialogEnv env;
    saveAst(env.factory() + QStringLiteral("/shipped.ast"), QStringLiteral("Shipped"), "Three.");
    const QString copy = env.user() + QStringLiteral("/shipped.ast");
    const std::function<void(CSelectAssistantDlg&)> closePaths[] = {
        [](CSelectAssistantDlg& d) { d.findChild<QPushButton*>(QStringLiteral("button2"))->click(); },
        [](CSelectAssistantDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](CSelectAssistantDlg& d) { d.close(); },
    };
    for (const auto& closeIt : closePaths) {
        for (const int answer : {tw::ui::IDCANCEL, tw::ui::IDNO, tw::ui::IDYES}) {
            QFile::remove(copy);
            CSelectAssistantDlg dlg;
            dlg.show();
            dlg.list()->setCurrentRow(0);
            dlg.nameEdit()->setText(QStringLiteral("Renamed"));
            twtest::MessageBoxRecorder boxes({answer});
            closeIt(dlg);
            ASSERT_EQ(boxes.requests().size(), 1u) << answer;
            EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("You have made changes")));
            EXPECT_EQ(dlg.isVisible(), answer == tw::ui::IDCANCEL) << answer;
            EXPECT_EQ(QFileInfo::exists(copy), answer == tw::ui::IDYES) << answer;
        }
        // Nothing edited: closes without a question.
        CSelectAssistantDlg dlg;
        dlg.show();
        twtest::MessageBoxRecorder none;
        closeIt(dlg);
        EXPECT_TRUE(none.requests().empty());
        EXPECT_FALSE(dlg.isVisible());
    }
}

// Choosing another assistant while texts are edited and not updated asks
// first: "Keep editing" stays on the one edited, "Discard the changes" shows
// the other, "Update" stores the edits and then shows the other.
TEST(Manager, ChoosingAnotherAssistantAsksBeforeEditsGo)
{
    DialogEnv env;
    saveAst(env.factory() + QStringLiteral("/first.ast"), QStringLiteral("First"), "One.");
    saveAst(env.factory() + QStringLiteral("/second.ast"), QStringLiteral("Second"), "Two.");
    const QString copy = env.user() + QStringLiteral("/first.ast");
    const struct {
        int answer;
        const char* shownName;
        bool stored;
    } cases[] = {
        {tw::ui::IDCANCEL, "Renamed", false},
        {tw::ui::IDNO, "Second", false},
        {tw::ui::IDYES, "Second", true},
    };
    for (const auto& c : cases) {
        QFile::remove(copy);
        CSelectAssistantDlg dlg;
        const int first = int(dlg.m_FileNames.indexOf(QStringLiteral("first.ast")));
        const int second = int(dlg.m_FileNames.indexOf(QStringLiteral("second.ast")));
        dlg.list()->setCurrentRow(first);
        dlg.nameEdit()->setText(QStringLiteral("Renamed"));
        twtest::MessageBoxRecorder boxes({c.answer});
        dlg.list()->setCurrentRow(second);
        ASSERT_EQ(boxes.requests().size(), 1u) << c.answer;
        EXPECT_EQ(dlg.nameEdit()->text(), QString::fromLatin1(c.shownName)) << c.answer;
        EXPECT_EQ(dlg.list()->currentRow(), c.answer == tw::ui::IDCANCEL ? first : second) << c.answer;
        EXPECT_EQ(QFileInfo::exists(copy), c.stored) << c.answer;
        EXPECT_EQ(dlg.m_bModified, c.answer == tw::ui::IDCANCEL ? 1 : 0) << c.answer;
    }
}

// "Keep editing" after another assistant was chosen with the mouse or the
// keys leaves the list on the one being edited, its row the one selected,
// with the texts typed still in the fields.
TEST(Manager, KeepEditingLeavesTheListOnTheAssistantEdited)
{
    DialogEnv env;
    saveAst(env.factory() + QStringLiteral("/first.ast"), QStringLiteral("First"), "One.");
    saveAst(env.factory() + QStringLiteral("/second.ast"), QStringLiteral("Second"), "Two.");
    saveAst(env.factory() + QStringLiteral("/third.ast"), QStringLiteral("Third"), "Three.");
    const struct {
        const char* how;
        std::function<void(QListWidget*, int)> choose;   // the row to choose
    } ways[] = {
        {"a click", [](QListWidget* l, int row) {
             QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(row)).center());
         }},
        {"Down", [](QListWidget* l, int) { QTest::keyClick(l, Qt::Key_Down); }},
        {"Up", [](QListWidget* l, int) { QTest::keyClick(l, Qt::Key_Up); }},
    };
    for (const auto& w : ways) {
        CSelectAssistantDlg dlg;
        dlg.show();
        QListWidget* list = dlg.list();
        const int edited = int(dlg.m_FileNames.indexOf(QStringLiteral("second.ast")));
        list->setFocus();
        list->setCurrentRow(edited);
        dlg.nameEdit()->setText(QStringLiteral("Renamed"));
        const int other = w.how == std::string("Up") ? edited - 1 : edited + 1;
        twtest::MessageBoxRecorder boxes({tw::ui::IDCANCEL});
        w.choose(list, other);
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(boxes.requests().size(), 1u) << w.how;
        EXPECT_EQ(list->currentRow(), edited) << w.how;
        const QList<QListWidgetItem*> selected = list->selectedItems();
        ASSERT_EQ(selected.size(), 1) << w.how;
        EXPECT_EQ(list->row(selected.front()), edited) << w.how;
        EXPECT_EQ(dlg.nameEdit()->text(), QStringLiteral("Renamed")) << w.how;
        EXPECT_EQ(dlg.m_strSelectedPath, env.factory() + QStringLiteral("/second.ast")) << w.how;
        twtest::MessageBoxRecorder drop({tw::ui::IDNO});
        dlg.reject();
    }
}

// After "Update" the list shows the assistant updated, selected, and the
// banner its new name.
TEST(Manager, UpdateShowsTheNewNameInTheBanner)
{
    DialogEnv env;
    saveAst(env.factory() + QStringLiteral("/shipped.ast"), QStringLiteral("Shipped"), "Three.", QStringLiteral("Old"));
    CSelectAssistantDlg dlg;
    dlg.list()->setCurrentRow(0);
    ASSERT_EQ(dlg.banner()->title, QStringLiteral("Shipped"));
    dlg.nameEdit()->setText(QStringLiteral("Renamed"));
    dlg.descriptionEdit()->setText(QStringLiteral("New"));
    twtest::MessageBoxRecorder none;
    dlg.findChild<QPushButton*>(QStringLiteral("button1054"))->click();
    EXPECT_TRUE(none.requests().empty());
    EXPECT_EQ(dlg.banner()->title, QStringLiteral("Renamed"));
    EXPECT_EQ(dlg.banner()->subtitle, QStringLiteral("New"));
    ASSERT_EQ(dlg.list()->currentRow(), 0);
    const QList<QListWidgetItem*> selected = dlg.list()->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_TRUE(selected.front()->text().contains(QStringLiteral("shipped"))) << selected.front()->text().toStdString();
}

TEST(Manager, AFailedUpdateKeepsTheEditsUnstored)
{
    DialogEnv env;
    saveAst(env.factory() + QStringLiteral("/shipped.ast"), QStringLiteral("Shipped"), "Three.");
    // The user folder cannot be made: a file stands where the Documents folder would be.
    CUserDiffData::SetDocumentsRootForTesting(env.dir.write(QStringLiteral("not-a-folder"), "x"));
    twtest::MessageBoxRecorder boxes;
    CSelectAssistantDlg dlg;
    dlg.findChild<QPushButton*>(QStringLiteral("button1054"))->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("Select Assistant from the list"));
    ASSERT_EQ(dlg.list()->count(), 1);
    dlg.list()->setCurrentRow(0);
    dlg.nameEdit()->setText(QStringLiteral("Renamed"));
    dlg.findChild<QPushButton*>(QStringLiteral("button1054"))->click();
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("File could not be saved: "))) << boxes.lastText().toStdString();
    EXPECT_EQ(dlg.m_bModified, 1);
    EXPECT_EQ(dlg.nameEdit()->text(), QStringLiteral("Renamed"));
}

namespace {
// An assistant of many sentences cut at three fifths of its bytes.
QString saveCutAst(const QString& path, const QString& name)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "The sea number " + std::to_string(i) + " was calm and grey. ";
    saveAst(path, name, text);
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    f.resize(f.size() * 3 / 5);
    return path;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// An assistant whose file fails to read when it is chosen: the dialog says so
// over itself, Update is refused while the disk fails, and once the file reads
// again Update stores only what the writer changed: the texts shown in place
// of the file's own never go over them.
TEST(Manager, TextsShownForAFileThatCouldNotBeReadAreNotStoredOverItsOwn)
{
    DialogEnv env;
    const QString path = saveAst(env.user() + QStringLiteral("/mine.ast"), QStringLiteral("Mine"), "The sea was calm.",
                                 QStringLiteral("Quiet sea stories"));
    {
        CCorpus c;
        ASSERT_EQ(c.LoadFile(path), 1);
        c.m_strSuggestionPrompt = QStringLiteral("Try these:");
        c.m_strUnknownWord = QStringLiteral("Not in the sea");
        ASSERT_EQ(c.SaveFile(path), 1);
    }
    const struct {
        const char* name;
        std::function<void(CSelectAssistantDlg&)> edit;   // what the writer types meanwhile
        QString name_, description, prompt, unknown;      // stored afterwards
    } cases[] = {
        {"nothing typed", [](CSelectAssistantDlg&) {}, "Mine", "Quiet sea stories", "Try these:", "Not in the sea"},
        {"the description typed",
         [](CSelectAssistantDlg& d) { d.descriptionEdit()->setText(QStringLiteral("Storms")); }, "Mine", "Storms",
         "Try these:", "Not in the sea"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = bytesOf(path);
        CSelectAssistantDlg dlg;
        const int row = int(dlg.m_FileNames.indexOf(QStringLiteral("mine.ast")));
        ASSERT_GE(row, 0);
        {
            twtest::MessageBoxRecorder boxes;
            const twtest::FailingReads failing(path);
            dlg.list()->setCurrentRow(row);
            // Said over the dialog, not behind it.
            EXPECT_EQ(boxes.requests().size(), 1u);
            EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("mine.ast"))) << boxes.lastText().toStdString();
            c.edit(dlg);
            dlg.OnUpdate();
            EXPECT_EQ(boxes.requests().size(), 2u);
            for (const auto& r : boxes.requests())
                EXPECT_EQ(r.parent, &dlg);
            QCoreApplication::sendPostedEvents();
            tw::sayUnreadFiles();
            EXPECT_EQ(boxes.requests().size(), 2u) << "nothing is said behind the dialog";
        }
        EXPECT_EQ(bytesOf(path), before);
        // The disk answers again.
        twtest::MessageBoxRecorder none;
        dlg.OnUpdate();
        EXPECT_TRUE(none.requests().empty()) << none.lastText().toStdString();
        CCorpus stored;
        ASSERT_GT(stored.ReadHeader(path), 0);
        EXPECT_EQ(stored.m_strName, c.name_);
        EXPECT_EQ(stored.m_strDescription, c.description);
        EXPECT_EQ(stored.m_strSuggestionPrompt, c.prompt);
        EXPECT_EQ(stored.m_strUnknownWord, c.unknown);
        // The dialog shows the assistant as it is stored now.
        EXPECT_EQ(dlg.nameEdit()->text(), c.name_);
        EXPECT_EQ(dlg.descriptionEdit()->text(), c.description);
        EXPECT_EQ(dlg.m_bModified, 0);
    }
}

// "Update" of a cut assistant would store the part that could be read as a whole
// file; it is refused, and a removal that fails is told.
TEST(Manager, ADamagedAssistantIsNotUpdatedAndAFailedDeleteIsTold)
{
    DialogEnv env;
    const QString cut = saveCutAst(env.user() + QStringLiteral("/cut.ast"), QStringLiteral("Cut"));
    const QByteArray before = bytesOf(cut);
    const QString stuck = saveAst(env.user() + QStringLiteral("/stuck.ast"), QStringLiteral("Stuck"), "One.");
    // The damaged file is told; the edits not stored are discarded when another is chosen; Delete: Yes.
    twtest::MessageBoxRecorder boxes({tw::ui::IDOK, tw::ui::IDNO, tw::ui::IDYES});
    CSelectAssistantDlg dlg;
    dlg.list()->setCurrentRow(int(dlg.m_FileNames.indexOf(QStringLiteral("cut.ast"))));
    dlg.nameEdit()->setText(QStringLiteral("Renamed"));
    dlg.findChild<QPushButton*>(QStringLiteral("button1054"))->click();
    EXPECT_TRUE(boxes.lastText().startsWith(AssistantDamagedText(QStringLiteral("cut.ast"))))
        << boxes.lastText().toStdString();
    EXPECT_EQ(bytesOf(cut), before);
    EXPECT_EQ(dlg.m_bModified, 1);

    // The file turns into a folder that holds a file: it cannot be removed.
    dlg.list()->setCurrentRow(int(dlg.m_FileNames.indexOf(QStringLiteral("stuck.ast"))));
    QFile::remove(stuck);
    QDir().mkpath(stuck);
    QFile(stuck + QStringLiteral("/inside")).open(QIODevice::WriteOnly);
    dlg.findChild<QPushButton*>(QStringLiteral("button1055"))->click();
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("The assistant could not be deleted: ") + stuck))
        << boxes.lastText().toStdString();
}

// Loading a cut assistant uses what could be read and says that it is not all.
TEST(Picker, SaysWhenTheAssistantLoadedIsDamaged)
{
    DialogEnv env;
    saveCutAst(env.user() + QStringLiteral("/cut.ast"), QStringLiteral("Cut"));
    saveAst(env.user() + QStringLiteral("/whole.ast"), QStringLiteral("Whole"), "A sentence.");
    LiveCorpus live;
    for (const QString& file : {QStringLiteral("whole.ast"), QStringLiteral("cut.ast")}) {
        twtest::MessageBoxRecorder boxes;
        CSelectAssSimpleDlg dlg(&live);
        dlg.list()->setCurrentRow(int(dlg.m_FileNames.indexOf(file)));
        dlg.findChild<QPushButton*>(QStringLiteral("button1"))->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted) << file.toStdString();
        const bool damaged = file == QStringLiteral("cut.ast");
        EXPECT_EQ(live.Read([](const CCorpus& c) { return c.m_bDamaged; }), damaged);
        EXPECT_EQ(boxes.lastText(), damaged ? AssistantDamagedText(file, true) : QString()) << file.toStdString();
    }
}

TEST(Picker, PreselectsTheAssistantInUseAndReportsAVanishedFile)
{
    DialogEnv env;
    saveAst(env.user() + QStringLiteral("/alpha.ast"), QStringLiteral("Alpha"), "A sentence.");
    saveAst(env.factory() + QStringLiteral("/Beta.ast"), QStringLiteral("Beta"), "Another sentence.");
    LiveCorpus live;
    ASSERT_EQ(live.LoadFile(env.factory() + QStringLiteral("/Beta.ast")), 1);
    {
        CSelectAssSimpleDlg dlg(&live);
        EXPECT_EQ(listTexts(dlg.list()), (QStringList{QStringLiteral("alpha"), QStringLiteral("Beta")}));
        EXPECT_EQ(dlg.list()->currentRow(), 1);
        EXPECT_EQ(dlg.banner()->title, QStringLiteral("Beta"));
        shoot(dlg, QStringLiteral("picker"));
        dlg.findChild<QPushButton*>(QStringLiteral("button1122"))->click();
        EXPECT_EQ(dlg.m_bCreateRequested, 1);
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    // A name that differs only in letter case is not preselected.
    saveAst(env.user() + QStringLiteral("/beta-copy.ast"), QStringLiteral("x"), "x.");
    ASSERT_EQ(live.LoadFile(env.user() + QStringLiteral("/alpha.ast")), 1);
    QFile::rename(env.user() + QStringLiteral("/alpha.ast"), env.user() + QStringLiteral("/ALPHA.ast"));
    {
        CSelectAssSimpleDlg dlg(&live);
        EXPECT_EQ(dlg.list()->currentRow(), -1);
    }
    // The file vanishes between listing and "Load": reported, the dialog stays open.
    twtest::MessageBoxRecorder boxes;
    CSelectAssSimpleDlg dlg(&live);
    dlg.list()->setCurrentRow(int(dlg.m_FileNames.indexOf(QStringLiteral("beta-copy.ast"))));
    QFile::remove(env.user() + QStringLiteral("/beta-copy.ast"));
    dlg.findChild<QPushButton*>(QStringLiteral("button1"))->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("The assistant could not be loaded: beta-copy.ast"));
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(live.Read([](const CCorpus& c) { return c.m_strName; }), QStringLiteral("Alpha"));
}

TEST(SettingsDialogs, PredictionAndReadingLevel)
{
    DialogEnv env;
    CPredictSettDlg predict;
    EXPECT_EQ(predict.lengthGroup()->checkedId(), 1);   // a fresh profile: "Medium"
    EXPECT_TRUE(predict.randomizeBox()->isChecked());
    EXPECT_TRUE(predict.helpText()->text.endsWith(QStringLiteral("the only one reading it.")));
    shoot(predict, QStringLiteral("predict-settings"));
    predict.m_PhraseLength = 7;
    predict.ShowValues();
    EXPECT_EQ(predict.lengthGroup()->checkedId(), 0);
    predict.lengthGroup()->button(2)->setChecked(true);
    predict.randomizeBox()->setChecked(false);
    predict.accept();
    EXPECT_EQ(predict.m_PhraseLength, 2);
    EXPECT_EQ(predict.m_Randomize, 0);

    twtest::MessageBoxRecorder boxes;
    CReadingLevelDlg level;
    level.m_SentenceText = QStringLiteral("The sentence at the caret.");
    level.m_SentenceLevel = 7;
    level.show();
    EXPECT_EQ(level.levelLabel()->text(), QStringLiteral("Current sentence reading level: 7"));
    EXPECT_EQ(level.hardEdit()->text(), QStringLiteral("14"));
    shoot(level, QStringLiteral("reading-level"));
    level.findChild<QPushButton*>(QStringLiteral("button1015"))->click();
    EXPECT_EQ(level.hardEdit()->text(), QStringLiteral("10"));
    EXPECT_EQ(level.veryHardEdit()->text(), QStringLiteral("16"));
    {
        // Cancel asks before the typed thresholds go; "Discard them" drops them.
        twtest::MessageBoxRecorder discard({tw::ui::IDNO});
        level.reject();
        EXPECT_EQ(discard.requests().size(), 1u);
    }
    EXPECT_FALSE(level.isVisible());
    EXPECT_EQ(level.m_HardThreshold, 14);
    EXPECT_EQ(level.m_VeryHardThreshold, 20);
    level.show();
    level.veryHardEdit()->setText(QStringLiteral("lots"));
    level.accept();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("Please enter an integer."));
    EXPECT_TRUE(level.isVisible());
    level.findChild<QPushButton*>(QStringLiteral("button1016"))->click();
    level.accept();
    EXPECT_FALSE(level.isVisible());
    EXPECT_EQ(level.m_VeryHardThreshold, 20);
}
