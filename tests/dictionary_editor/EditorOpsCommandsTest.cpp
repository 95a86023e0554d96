// The editor's maintenance, picture and transform commands as the dialog runs
// them: questions, file dialogs, the modified flag, the status line and the graph.
#include <gtest/gtest.h>

#include <functional>

#include <QImage>

#include "DictFixtures.h"
#include "core/UserDiffData.h"
#include "dictionary_editor/DictionaryEditorModel.h"
#include "dictionary_editor/EntryImages.h"
#include "platform/Settings.h"
#include "platform/StorableWords.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using namespace dicted;
using dicttest::add;
using dicttest::Entry;
using dicttest::entriesOf;

namespace {

// Each test gets its own temp directory, an empty dictionary and a model pointing at it. The
// documents root, the settings file and the UI hooks live outside the fixture, so the constructor
// redirects them and the destructor puts them back; a test added here must not leave them changed.
// dict is declared before m because m keeps a raw pointer to it, and members are destroyed in
// reverse order.
struct EditorOps : ::testing::Test {
    twtest::TempDir dir;
    CDictionary dict;
    DictionaryEditorModel m;
    // Read through the lambda given to m.ctrlHeld, so a test can flip it between two commands
    // without touching the model.
    bool ctrl = false;
    // Every file dialog gets this same answer until a test or saved() replaces it; fileRequests
    // keeps what each dialog asked for.
    QStringList fileAnswer;
    std::vector<tw::ui::FileDialogRequest> fileRequests;
    tw::ui::Hooks oldHooks;

    EditorOps()
    {
        CUserDiffData::SetDocumentsRootForTesting(dir.path());
        tw::Settings::setFile(dir.file("settings.ini"));
        m.m_Dictionary = &dict;
        m.m_MainThesaurusMode = 0;
        m.ctrlHeld = [this] { return ctrl; };
        // Starts from a copy of the current hooks so that only the file dialog is replaced and the
        // others go on working. setHooks hands back the former set, which the destructor needs.
        tw::ui::Hooks h = tw::ui::hooks();
        h.fileDialog = [this](const tw::ui::FileDialogRequest& r) {
            fileRequests.push_back(r);
            return fileAnswer;
        };
        oldHooks = tw::ui::setHooks(h);
    }
    ~EditorOps() override
    {
        // The installed file dialog hook captures this fixture, so it has to be gone before the
        // members it writes to are destroyed.
        tw::ui::setHooks(oldHooks);
        tw::Settings::setFile(QString());
        CUserDiffData::SetDocumentsRootForTesting(QString());
    }
    // A dictionary file for the file dialog to answer with.
    QString saved(const std::function<void(CDictionary&)>& fill, const QString& name = "other.dic")
    {
        CDictionary d;
        fill(d);
        const QString path = dir.file(name);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so do
        // not compile in a function that returns a QString.
        EXPECT_EQ(d.Save(path), 1);
        // A side effect callers rely on: after saved() the next file dialog picks this file with
        // no further setup.
        fileAnswer = {path};
        return path;
    }
    // Writes a plain one-colour picture of w by h pixels, in the format its extension names.
    // Unlike saved() it leaves fileAnswer alone, since dropped pictures go by their path and need
    // no dialog.
    QString picture(const QString& name, int w, int h)
    {
        QImage q(w, h, QImage::Format_RGB888);
        q.fill(QColor(200, 80, 20));
        const QString path = dir.file(name);
        EXPECT_TRUE(q.save(path));
        return path;
    }
};

} // namespace

TEST_F(EditorOps, MergeAsksPicksAFileAndReports)
{
    add(dict, "big", {{"large", 21}});
    saved([](CDictionary& d) {
        add(d, "big", {{"large", 21}, {"huge, sizeable", 21}});
        add(d, "small", {{"tiny", 21}, {"shrink", 37}});
    });
    {   // "No" ends it before the file dialog
        // The list holds the answers the message boxes get, in order. Keeping the recorder in its
        // own block ends it before the next one starts, so each counts only its own boxes.
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
        m.OnMerge();
        EXPECT_TRUE(fileRequests.empty());
        EXPECT_EQ(m.m_Modified, 0);
    }
    // The special merge must go first: it adds only "tiny", which leaves two entries for the
    // normal merge to add. The other way round the normal merge would have taken that entry too.
    for (bool special : {true, false}) {
        ctrl = special;
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        m.OnMerge();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().startsWith(special ? "Special Merge." : "This will merge the currently loaded dictionary"));
        EXPECT_EQ(fileRequests.back().caption, QStringLiteral("Merge Dictionary"));
        EXPECT_TRUE(fileRequests.back().filter.contains("*.userdc"));
    }
    // The special merge added small's first entry; the normal one then big's missing entry.
    EXPECT_EQ(entriesOf(dict, "big"), (std::vector<Entry>{{"huge, sizeable", 21}, {"large", 21}}));
    EXPECT_EQ(entriesOf(dict, "small"), (std::vector<Entry>{{"shrink", 37}, {"tiny", 21}}));
    // The figures are those of the second merge alone: it added "huge, sizeable" and "shrink" out
    // of the four entries in the file. The total is one original entry, one from the special merge
    // and these two, which makes 4.
    EXPECT_EQ(m.m_Status, QStringLiteral("Added 2 entries out of 4 Total: 4"));
    EXPECT_EQ(m.m_Modified, 1);
    EXPECT_EQ(m.m_CleanUpAdvised, 1);
    ASSERT_FALSE(m.m_Graph.nodes.empty());
    EXPECT_EQ(m.m_Graph.nodes.front().text, QStringLiteral("Dictionaries Merged"));
}

// A chosen file that cannot be read (gone, or damaged) is said in the status
// line; nothing is merged or removed and the dictionary is not marked.
TEST_F(EditorOps, MergeOrRemoveOfAnUnreadFileSaysSoAndMarksNothing)
{
    add(dict, "big", {{"large", 21}});
    for (bool merge : {true, false}) {
        fileAnswer = {dir.file("gone.dic")};
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        // Both commands share the same setup and differ only in the last word of the message, so
        // one loop covers them. The single Yes answers the confirmation that comes before the file
        // is read.
        merge ? m.OnMerge() : m.OnRemoveDictionary();
        EXPECT_EQ(m.m_Status, QStringLiteral("The dictionary could not be read: %1 - nothing was %2")
                                  .arg(dir.file("gone.dic"), merge ? "merged" : "removed"));
        EXPECT_EQ(m.m_Modified, 0);
        EXPECT_EQ(entriesOf(dict, "big"), (std::vector<Entry>{{"large", 21}}));
    }
}

// Commands that find nothing to change leave the dictionary unmarked; the
// lexicon's Clean Up, which empties every entry's text, asks first with No as
// its default.
TEST_F(EditorOps, OnlyAChangeMarksAndEmptyingCommandsAskFirst)
{
    add(dict, "big", {{"large", 21}});
    m.OnFindDups();
    EXPECT_EQ(m.m_Status, QStringLiteral("Removed duplicates 0"));
    EXPECT_EQ(m.m_Modified, 0);

    // The file has only the head word "small", which the dictionary lacks, so a removal that is
    // confirmed and runs to its end still has nothing to take away.
    saved([](CDictionary& d) { add(d, "small", {{"tiny", 21}}); });
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        m.OnRemoveDictionary();
        ASSERT_EQ(boxes.requests().size(), 1u);
        // The type is a set of flag bits, so the default button is tested with a mask. With the
        // second button as default, pressing Enter by habit does not start the removal.
        EXPECT_NE(boxes.requests().front().type & tw::ui::MB_DEFBUTTON2, 0u) << "No is the default";
    }
    EXPECT_EQ(m.m_Modified, 0) << "nothing of it was in the dictionary";


    m.m_LexiconMode = 1;
    const uint8_t tags[5] = {21};
    // Empties the word store first, so that "run" is the only word Clean Up has to deal with.
    dict.wordStore.RemoveAll();
    dict.wordStore.AddTaggedWord("run", 0, 1, tags);
    // Gives the entry some text, since without it the checks after No and after Yes would look the
    // same.
    dict.wordStore.FindEntry("run")->text.Set("note");
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
        m.OnCleanUp();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_NE(boxes.requests().front().type & tw::ui::MB_DEFBUTTON2, 0u);
    }
    // The word is looked up afresh after each command instead of keeping a pointer across it, so
    // the check does not depend on entries staying at the same address.
    EXPECT_EQ(dict.wordStore.Lookup("run")->text.Get(), "note");
    EXPECT_EQ(m.m_Modified, 0);
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        m.OnCleanUp();
    }
    EXPECT_TRUE(dict.wordStore.Lookup("run")->text.IsEmpty());
    EXPECT_EQ(m.m_Modified, 1);
}

TEST_F(EditorOps, LexiconMergeUsesLexiconFilesAndRemoveIsOff)
{
    // The mode alone changes the question, the dialog's caption and its file filter; the command
    // called is the same OnMerge as for a dictionary.
    m.m_LexiconMode = 1;
    const uint8_t tags[5] = {21};
    saved([&](CDictionary& d) { d.wordStore.AddTaggedWord("swiftly", 7, 1, tags); }, "other.pos");
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        m.OnMerge();
        EXPECT_TRUE(boxes.lastText().startsWith("This will merge the currently loaded Lexicon"));
    }
    EXPECT_EQ(fileRequests.back().caption, QStringLiteral("Merge Lexicons"));
    EXPECT_TRUE(fileRequests.back().filter.contains("*.pos"));
    EXPECT_TRUE(dict.wordStore.Lookup("swiftly"));
    // Differs from a dictionary merge, which sets this flag.
    EXPECT_EQ(m.m_CleanUpAdvised, 0);
    // The merge above left its own request here; without clearing it, the check that Remove opens
    // no dialog would fail.
    fileRequests.clear();
    // No answers are listed because none should be needed: in lexicon mode the command ends before
    // it asks anything.
    twtest::MessageBoxRecorder boxes;
    m.OnRemoveDictionary();
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_TRUE(fileRequests.empty());
}

TEST_F(EditorOps, RemoveSubtractsAndRegroupsFirstFormat)
{
    add(dict, "big", {{"large, huge, great", 21}, {"vast", 21}});
    // Set beforehand so that the 0 at the end shows the command cleared it, and not that it was
    // never set.
    m.m_CleanUpAdvised = 1;
    saved([](CDictionary& d) { add(d, "big", {{"Large", 21}}); });
    twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
    m.OnRemoveDictionary();
    // "Large" takes out "large", so case does not count in the match. What is left, "huge, great"
    // and "vast", has the same kind 21 and is joined into one entry.
    EXPECT_EQ(entriesOf(dict, "big"), (std::vector<Entry>{{"huge, great, vast", 21}}));
    EXPECT_EQ(m.m_Status, QStringLiteral("Number of words removed 1, Number of head-words removed : 1, Total: 1"));
    EXPECT_EQ(m.m_Modified, 1);
    EXPECT_EQ(m.m_CleanUpAdvised, 0);
}

TEST_F(EditorOps, FindDupsReportsInStatusAndGraph)
{
    // The two entries differ only in their third value, 0 against 4, and still count as
    // duplicates.
    add(dict, "big", {{"large", 21, 0}, {"large", 21, 4}});
    m.OnFindDups();
    EXPECT_EQ(m.m_Status, QStringLiteral("Removed duplicates 1"));
    EXPECT_EQ(m.m_Modified, 1);
    QStringList texts;
    for (const GraphNode& n : m.m_Graph.nodes) texts << n.text;
    EXPECT_TRUE(texts.contains("Removed 1 entries")) << texts.join('|').toStdString();
    // QStringList::contains compares whole strings, so "Removed 1 entries" cannot satisfy this
    // check; a separate node must read "1 entries".
    EXPECT_TRUE(texts.contains("1 entries")) << texts.join('|').toStdString();
}

TEST_F(EditorOps, CleanUpOutcomesAndTheModifiedFlag)
{
    add(dict, "big", {{"large", 21}, {"huge", 21}});
    // With secondFormat set the command refuses before it changes anything, though the two entries
    // of the same kind would otherwise be merged.
    dict.secondFormat = 1;
    m.OnCleanUp();
    EXPECT_EQ(m.m_Status, QStringLiteral("Referenced dictionary - operation forbidden"));
    EXPECT_EQ(m.m_Modified, 0);

    dict.secondFormat = 0;
    m.m_CleanUpAdvised = 1;
    // The spaces around the word are there to show that Clean Up also trims the search text.
    m.m_SearchText = QStringLiteral("  big ");
    m.OnCleanUp();
    // Two entries of kind 21 became one, so one item was removed.
    EXPECT_EQ(m.m_Status, QStringLiteral("Removed items 1"));
    EXPECT_EQ(m.m_Modified, 1);
    EXPECT_EQ(m.m_CleanUpAdvised, 0);
    EXPECT_EQ(m.m_SearchText, QStringLiteral("big"));
    EXPECT_EQ(entriesOf(dict, "big"), (std::vector<Entry>{{"large, huge", 21}}));

    // Run again it finds nothing to merge: nothing is marked.
    m.m_Modified = 0;
    m.OnCleanUp();
    EXPECT_EQ(m.m_Status, QStringLiteral("Removed items 0"));
    EXPECT_EQ(m.m_Modified, 0);
    EXPECT_EQ(entriesOf(dict, "big"), (std::vector<Entry>{{"large, huge", 21}}));
}

TEST_F(EditorOps, CountVocabularyDrawsItsGraphAndEmptiesTheIndex)
{
    add(dict, "big", {{"large, huge", 21}});
    m.m_WordIndex.AddOrCount("cat");
    {   // the index the writer built goes only when the writer says so, No being the default
        twtest::MessageBoxRecorder boxes;
        // The vocabulary is counted whatever the answer is; the question decides only whether the
        // existing index is emptied. With no answer listed here the index keeps its one word.
        m.OnCountVocabulary();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().startsWith("Index with 1 words already exist.")) << boxes.lastText().toStdString();
        EXPECT_NE(boxes.requests().front().type & tw::ui::MB_DEFBUTTON2, 0u);
        EXPECT_EQ(m.m_WordIndex.GetSize(), 1);
        // The expected 2 matches the two words of the entry text, "large" and "huge"; neither the
        // head word "big" nor "cat" from the index adds to it.
        EXPECT_EQ(m.m_Status, QStringLiteral("Vocabulary 2"));
    }
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        m.OnCountVocabulary();
    }
    EXPECT_EQ(m.m_Status, QStringLiteral("Vocabulary 2"));
    EXPECT_TRUE(m.m_WordIndex.IsEmpty());
    // ASSERT, because the lines below index up to node 16 and would read past the end of a shorter
    // list.
    ASSERT_EQ(m.m_Graph.nodes.size(), 17u);
    EXPECT_EQ(m.m_Graph.nodes[0].text, QStringLiteral("2 unique words"));
    EXPECT_EQ(m.m_Graph.nodes[2].style, GraphNode::Shaded);
    // The length nodes take the colour steps from (255, 239, 194) to (255, 194, 225).
    EXPECT_EQ(m.m_Graph.nodes[3].color, 0xC2EFFFu);
    EXPECT_EQ(m.m_Graph.nodes[16].color, 0xE1C2FFu);
    EXPECT_EQ(m.m_Modified, 0);
}

TEST_F(EditorOps, PicturesGoToTheShownHeadWordOrANewOne)
{
    fileAnswer = {picture("tower.png", 400, 300)};
    m.m_SearchText = QStringLiteral("Tower");
    {   // the head word does not exist yet: "No" adds nothing
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
        m.OnAddImage();
        EXPECT_EQ(boxes.lastText(), QStringLiteral("The Head Word: Tower doesn't exist yet.\r\nAdd it?"));
        // Refusing the new head word must leave no empty entry behind.
        EXPECT_EQ(dict.GetEntryCount(), 0);
    }
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        m.OnAddImage();
    }
    EXPECT_EQ(fileRequests.back().caption, QStringLiteral("Load image file"));
    // Typed as "Tower" but stored and found as "tower"; the start entry below takes the lower-case
    // form as well.
    const auto entries = entriesOf(dict, "tower");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, 104);
    // The longer side is brought down to 260 and the shape kept: 400 by 300 is scaled by 0.65 to
    // 260 by 195.
    EXPECT_EQ(dict.images.m_entries.front()->m_image.Width(), 260u);
    EXPECT_EQ(dict.images.m_entries.front()->m_image.Height(), 195u);
    EXPECT_EQ(m.m_StartEntry, QStringLiteral("tower"));   // a new dictionary's first head word
    EXPECT_EQ(m.m_Modified, 1);
    EXPECT_EQ(m.m_Status, QStringLiteral("Number of entries 1, images 1"));
    // The folder of the chosen picture is remembered for later.
    EXPECT_EQ(PictureFolder(), dir.path());

    // A drop on the shown head word adds to it without a question.
    twtest::MessageBoxRecorder boxes;
    m.OnDropFiles(picture("moat.png", 100, 500));
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_EQ(entriesOf(dict, "tower").size(), 2u);
    // Here the height is the longer side: 260 / 500 is 0.52, so the width of 100 becomes 52. The
    // new picture is the last in the list.
    EXPECT_EQ(dict.images.m_entries.back()->m_image.Width(), 52u);
}

// A picture's new head word is typed text bound for the 8-bit code page: one
// it cannot hold is refused with the reason, as "+ Add Head Word" refuses it,
// before anything is asked or stored, by "+ Add Image" and by a drop alike.
TEST_F(EditorOps, APictureIsNotGivenAHeadWordTheCodePageCannotHold)
{
    const QString path = picture("kremlin.png", 40, 30);
    const struct {
        const char* how;
        std::function<void()> add;
    } ways[] = {
        {"+ Add Image", [&] { fileAnswer = {path}; m.OnAddImage(); }},
        {"a dropped picture", [&] { m.OnDropFiles(path); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        fileRequests.clear();
        m.m_SearchText = QStringLiteral("Москва");
        // Two Yes answers are ready though one box is expected. If the command went on to ask
        // whether to add the head word, it would be told yes, and the count of boxes and the
        // checks on the dictionary would show it.
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES, tw::ui::IDYES});
        way.add();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.lastText(), tw::unstorableWordsMessage({QStringLiteral("Москва")}));
        EXPECT_TRUE(fileRequests.empty());
        EXPECT_EQ(dict.GetEntryCount(), 0);
        EXPECT_TRUE(dict.images.m_entries.empty());
        EXPECT_EQ(m.m_Modified, 0);
    }
}

TEST_F(EditorOps, AllImagesShowsEveryPictureWithoutChangingTheDictionary)
{
    add(dict, "castle", {{"fortress", 21}});
    m.m_SearchText = QStringLiteral("castle");
    // Makes "castle" the shown head word, so the drop below adds to it directly.
    m.ShowEntries("castle", 0);
    m.OnDropFiles(picture("a.png", 30, 30));
    // The drop marked the dictionary; cleared so that a mark found later can only come from
    // OnAllImages.
    m.m_Modified = 0;
    const int before = dict.GetEntryCount();
    m.OnAllImages();
    EXPECT_EQ(dict.GetEntryCount(), before);
    EXPECT_EQ(m.m_Modified, 0);
    // The list of all pictures belongs to no head word, so the shown word, its hash and the search
    // text are all cleared, and the special word stays out of the history.
    EXPECT_EQ(m.m_HeadHash, 0u);
    EXPECT_TRUE(m.m_HeadWord.empty());
    EXPECT_TRUE(m.m_SearchText.isEmpty());
    EXPECT_FALSE(m.m_Graph.history.contains(QString::fromStdString(kAllImagesWord)));
    // Not in the main thesaurus.
    m.m_MainThesaurusMode = 1;
    // Filled in again because the first run cleared it. That it survives the second run shows the
    // command does nothing in this mode.
    m.m_SearchText = QStringLiteral("castle");
    m.OnAllImages();
    EXPECT_EQ(m.m_SearchText, QStringLiteral("castle"));
}

// A head word "#images#" of the dictionary's own is left as it is: "All
// Images" lists the pictures without an entry in the dictionary, so nothing
// is marked and the next save writes that head word as it was.
TEST_F(EditorOps, AllImagesLeavesTheDictionarysOwnImagesHeadWordAlone)
{
    add(dict, "castle", {{"fortress", 21}});
    ASSERT_TRUE(AddImageFile(dict, "castle", picture("a.png", 30, 30)));
    add(dict, kAllImagesWord, {{"mine", 21}, {"kept", 21}});
    dict.description = QStringLiteral("castle");
    m.m_StartEntry = QStringLiteral("castle");
    m.m_FileName = QStringLiteral("pictures.dcc");
    m.m_AddDate = 0;
    // Read before the command runs, as the listed line must name the picture by this number.
    const int id = dict.images.m_entries.front()->m_nId;
    m.OnAllImages();
    // Exactly one line: the dictionary's own "mine" and "kept" under the same head word must not
    // be mixed into the list.
    EXPECT_EQ(m.m_ListLines, QStringList{QStringLiteral("01. (Image) <#IMG:%1>").arg(id)});
    EXPECT_EQ(entriesOf(dict, kAllImagesWord), (std::vector<Entry>{{"mine", 21}, {"kept", 21}}));
    EXPECT_EQ(m.m_Modified, 0);
    ASSERT_EQ(m.SaveDictionary(), 1);
    // Loaded into a fresh dictionary, so the check is on what reached the disk and not on what is
    // still in memory.
    CDictionary saved;
    ASSERT_EQ(saved.Load(DictionaryEditorModel::UserDictionaryPath(QStringLiteral("pictures.dcc"))), 1);
    EXPECT_EQ(entriesOf(saved, kAllImagesWord), (std::vector<Entry>{{"mine", 21}, {"kept", 21}}));
}

// A picture that cannot be read is not dropped in silence: "+ Add Image" and
// a drop say which picture was not added and why, and nothing changes.
TEST_F(EditorOps, APictureThatCannotBeReadIsNamedWithTheReason)
{
    // A PNG whose header says it is 100000 pixels a side (its checksums right).
    auto crc = [](const std::string& bytes) {
        uint32_t c = 0xFFFFFFFFu;
        // Unsigned, because a plain char may be signed and a byte such as 0x89 would then spread
        // ones into the upper bits of c.
        for (unsigned char b : bytes) {
            c ^= b;
            // 0 - (c & 1) is all ones when the lowest bit is set and zero otherwise, so the
            // polynomial is mixed in only when a 1 is shifted out.
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return ~c;
    };
    // PNG stores its numbers with the highest byte first: 100000 is 0x000186A0 and becomes 00 01
    // 86 A0.
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    // The length counts the data alone, while the checksum covers the type and the data but not
    // the length.
    auto chunk = [&](const std::string& type, const std::string& data) {
        return be32(uint32_t(data.size())) + type + data + be32(crc(type + data));
    };
    const std::string signature("\x89PNG\r\n\x1a\n", 8);
    // The length 5 must be given, since the text holds zero bytes and would otherwise end after
    // the second one. With two four-byte sizes it makes the 13 bytes an IHDR chunk needs.
    const std::string ihdr = be32(100000) + be32(100000) + std::string("\x08\x02\x00\x00\x00", 5);
    // The sixteen zero bytes are no valid compressed data, so the refusal for size has to come
    // from the header and not from decoding.
    const std::string huge = signature + chunk("IHDR", ihdr) + chunk("IDAT", std::string(16, '\0')) + chunk("IEND", "");
    std::string whole = twtest::readFile(picture("whole.png", 200, 200));
    // Half of a sound file: the header is intact and the pixel data breaks off.
    const std::string cut = whole.substr(0, whole.size() / 2);
    // Only the opening of a WebP file: the container is recognisable by its marks, but there is no
    // picture behind it.
    const std::string webpHeader = std::string("RIFF") + std::string("\x0c\x00\x00\x00", 4) + "WEBPVP8 ";
    const struct {
        const char* name;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"cut.png", cut, "damaged"},
        {"words.png", "these are words, not a picture", "damaged"},
        {"huge.png", huge, "larger than the program can open"},
        {"header.webp", webpHeader, "not a picture the program can read"},
    };
    add(dict, "castle", {{"fortress", 21}});
    m.m_SearchText = QStringLiteral("castle");
    m.ShowEntries("castle", 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write(QString::fromLatin1(c.name), c.bytes);
        // Each file goes in by both routes, as the button and the drop must give the same message.
        for (int drop = 0; drop < 2; ++drop) {
            twtest::MessageBoxRecorder boxes({tw::ui::IDOK});
            if (drop) {
                m.OnDropFiles(path);
            } else {
                fileAnswer = {path};
                m.OnAddImage();
            }
            ASSERT_EQ(boxes.requests().size(), 1u) << (drop ? "dropped" : "+ Add Image");
            const QString said = boxes.lastText();
            EXPECT_TRUE(said.startsWith(QStringLiteral("The picture \"%1\" is not added: ").arg(c.name)))
                << said.toStdString();
            EXPECT_TRUE(said.contains(QString::fromLatin1(c.why))) << said.toStdString();
        }
    }
    EXPECT_EQ(entriesOf(dict, "castle"), (std::vector<Entry>{{"fortress", 21}}));
    EXPECT_TRUE(dict.images.m_entries.empty());
    EXPECT_EQ(m.m_Modified, 0);
}

TEST_F(EditorOps, TransformsRewriteOnlyTheEntryText)
{
    add(dict, "big", {{"Large, huge", 21}});
    m.m_EntryText = QStringLiteral("Big, big, BIG");
    m.m_KindIndex = -1;
    m.OnToolsMenu(kToolLowerCase);
    // The three spellings become the same word once in lower case, and the repeats are dropped.
    EXPECT_EQ(m.m_EntryText, QStringLiteral("big"));
    EXPECT_EQ(m.m_KindIndex, 0);
    m.m_EntryText = QStringLiteral("cat, Apple, banana");
    m.OnToolsMenu(kToolSort);
    EXPECT_EQ(m.m_EntryText, QStringLiteral("Apple, banana, cat"));
    // Without a lexicon the lexicon transforms leave even the kind alone.
    m.m_KindIndex = -1;
    // The stray commas are bait: a command that tidied the text before it noticed the lexicon was
    // missing would remove them.
    m.m_EntryText = QStringLiteral("walking ,,");
    m.OnToolsMenu(kToolPastForms);
    EXPECT_EQ(m.m_EntryText, QStringLiteral("walking ,,"));
    EXPECT_EQ(m.m_KindIndex, -1);
    EXPECT_EQ(m.m_Modified, 0);
    // The stored entry keeps its capital L, which shows that the transforms work on the edit field
    // and not on the dictionary.
    EXPECT_EQ(entriesOf(dict, "big"), (std::vector<Entry>{{"Large, huge", 21}}));
}


TEST_F(EditorOps, ADamagedFileIsReportedAndNothingOfItIsMerged)
{
    add(dict, "big", {{"large", 21}});
    const QString path = saved([](CDictionary& d) {
        // Two head words are needed: "ant" is the one a partial read could bring in although the
        // file is cut further on.
        add(d, "ant", {{"insect", 21}});
        add(d, "zebrafishes", {{"fish", 21}});
    });
    std::string bytes = twtest::readFile(path);
    bytes.resize(bytes.size() - 40);   // cut inside a later bucket
    // Replaces the answer saved() had set, which was the whole file.
    fileAnswer = {dir.write("cut.dic", bytes)};
    // Yes is for the merge question and OK for the report of the damage, which comes as a second
    // box.
    twtest::MessageBoxRecorder boxes({tw::ui::IDYES, tw::ui::IDOK});
    m.OnMerge();
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("corrupted"))) << boxes.lastText().toStdString();
    // The file is read whole or not at all: half a dictionary is never merged.
    EXPECT_TRUE(entriesOf(dict, "ant").empty());
    EXPECT_EQ(dict.GetEntryCount(), 1);
    EXPECT_TRUE(m.m_Status.endsWith(QStringLiteral("nothing was merged"))) << m.m_Status.toStdString();
    EXPECT_EQ(m.m_Modified, 0);
}
