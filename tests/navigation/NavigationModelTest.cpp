// The window-free parts of project navigation: tab colours, the project's
// document list, the pale random colours, reading items as text and the
// choices of the title dialog, and the smart tags of a side file read again.
#include <gtest/gtest.h>

#include "items/TraitsItemList.h"
#include "navigation/DocumentLists.h"
#include "navigation/ItemText.h"
#include "navigation/SmartTagRules.h"
#include "navigation/TabColors.h"
#include "navigation/TitleChoices.h"
#include "platform/FileIO.h"
#include "project/ProjectItem.h"
#include "support/FailingReads.h"
#include "support/TestSupport.h"
#include "support/QtPrinters.h"

TEST(TabColors, FollowTheViewTheDocumentKindAndTheColourTag)
{
    const struct { DocumentView::Kind view; int kind; int tag; bool known; uint32_t colour; } cases[] = {
        {DocumentView::Manuscript, 2, 0, true, 0xF2D4C5},    // untagged text: palette entry 0
        {DocumentView::Manuscript, 7, 0, true, 0xC9F7F7},    // untagged note
        {DocumentView::Manuscript, 7, 2, true, 0xA1CEBE},    // note with tag 2
        {DocumentView::Manuscript, 5, 0, true, 0xF2D4C5},    // a snapshot shown as text
        {DocumentView::Manuscript, 2, 7, true, 0xF2D4C5},    // tag 7 is entry 0
        {DocumentView::Manuscript, 2, 8, true, 0xA1A0F0},
        {DocumentView::Timeline, 8, 0, true, 0xC9CDF7},
        {DocumentView::ImageBoard, 3, 0, true, 0xF7C9EC},
        {DocumentView::Character, 6, 0, true, 0xDDF7C9},
        {DocumentView::Place, 12, 0, true, 0xF7F6C9},
        {DocumentView::Grid, 15, 0, true, 0xD7C9F7},
        {DocumentView::AiChat, 17, 0, true, 0xD7C9F7},
        {DocumentView::PlotBoard, 16, 4, true, 0x78DCFF},
        {DocumentView::Other, 2, 3, false, 0},               // other views keep their colour
    };
    for (const auto& c : cases) {
        uint32_t colour = 0;
        EXPECT_EQ(TabColorFor(c.view, c.kind, c.tag, colour), c.known) << c.view << "/" << c.kind << "/" << c.tag;
        if (c.known) {
            EXPECT_EQ(colour, c.colour) << c.view << "/" << c.kind << "/" << c.tag;
        }
    }
}

TEST(TabColors, EachDocumentKindHasItsViewFamily)
{
    const struct { int kind; DocumentView::Kind view; } cases[] = {
        {2, DocumentView::Manuscript}, {5, DocumentView::Manuscript}, {7, DocumentView::Manuscript},
        {14, DocumentView::Manuscript}, {3, DocumentView::ImageBoard}, {6, DocumentView::Character},
        {8, DocumentView::Timeline}, {12, DocumentView::Place}, {15, DocumentView::Grid},
        {16, DocumentView::PlotBoard}, {17, DocumentView::AiChat}, {4, DocumentView::Other}, {100, DocumentView::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ViewKindForDocumentKind(c.kind), c.view) << c.kind;
}

namespace {

void addDocuments(ProjectItemArray& items)
{
    ProjectItem* folder = items.AddFolder("Manuscript", 0, "Texts", 2, 1);
    items.AddDocument(folder, "Chapter One", 2, "Texts", "Text00001.txt", 2);
    ProjectItem* two = items.AddDocument(folder, "Chapter Two", 2, "Texts", "Text00002.txt", 2);
    two->colorTag = 3;
    items.AddFolder("Characters", 6, "Characters", 6, 1);
}

} // namespace

TEST(DocumentTagList, IsBuiltOnlyWhenTheProjectChangedAndGivesEachRecordItsKeyOnce)
{
    ProjectItemArray items;
    addDocuments(items);
    int draws = 0;
    auto random = [&] { ++draws; return 0xDDDDDDu; };

    TraitsItemList list;
    int64_t stamp = -1;
    ASSERT_TRUE(BuildDocumentTagList(items, list, false, &stamp, random));
    ASSERT_EQ(list.GetSize(), 2);   // folders are not listed
    EXPECT_EQ(list.items[0].text, "Chapter One");
    EXPECT_EQ(list.items[0].kind, 2);
    EXPECT_EQ(list.items[0].color, 0xDDDDDDu);
    EXPECT_EQ(list.items[1].color, 0xD7C2A5u);   // tag 3
    EXPECT_EQ(list.items[1].colorTag, 3);
    EXPECT_EQ(draws, 1);
    const int32_t key = items.GetAt(1)->linkKey;
    EXPECT_NE(key, 0);
    EXPECT_EQ(list.items[0].linkId, key);
    EXPECT_EQ(stamp, int64_t(items.m_ChangeStamp));

    // Unchanged project: the list stays empty.
    TraitsItemList again;
    EXPECT_FALSE(BuildDocumentTagList(items, again, false, &stamp, random));
    EXPECT_EQ(again.GetSize(), 0);

    // A title change: built again, with the key the record kept.
    ASSERT_TRUE(items.SetItemTitle("Texts", "Text00001.txt", "Prologue"));
    EXPECT_TRUE(BuildDocumentTagList(items, again, false, &stamp, random));
    ASSERT_EQ(again.GetSize(), 2);
    EXPECT_EQ(again.items[0].text, "Prologue");
    EXPECT_EQ(again.items[0].linkId, key);

    // Forced, or without a stamp, it is always built.
    TraitsItemList forced;
    EXPECT_TRUE(BuildDocumentTagList(items, forced, true, &stamp, random));
    TraitsItemList dialog;
    EXPECT_TRUE(BuildDocumentTagList(items, dialog, false, nullptr, random));
    EXPECT_EQ(dialog.GetSize(), 2);
}

TEST(RandomLightColor, StaysPaleOverTheWholeRangeOfDraws)
{
    // The ends of the 15-bit range, then many draws of the program's generator.
    EXPECT_EQ(RandomLightColor(0, 0, 0), 210u | (210u << 8) | (219u << 16));
    EXPECT_EQ(RandomLightColor(32767, 32767, 32767), 220u | (220u << 8) | (229u << 16));
    EXPECT_EQ(RandomLightColor(16384, 16384, 16384), 215u | (215u << 8) | (224u << 16));
    for (int i = 0; i < 5000; ++i) {
        const uint32_t c = RandomLightColor();
        const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
        ASSERT_TRUE(r >= 210 && r <= 220 && g >= 210 && g <= 220 && b >= 219 && b <= 229) << std::hex << c;
        ASSERT_EQ(c >> 24, 0u);
    }
}

TEST(ItemText, TextFilesAreDecodedByTheirFirstBytes)
{
    const struct { std::string bytes; QString text; } cases[] = {
        {"plain caf\xC3\xA9", QStringLiteral("plain caf\u00E9")},
        {"\xEF\xBB\xBFmarked", QStringLiteral("marked")},
        {std::string("\xFF\xFEh\0i\0", 6), QStringLiteral("hi")},
        {std::string("\xFE\xFF\0h\0i", 6), QStringLiteral("hi")},
        {std::string("\xFF\xFEh\0i", 5), QStringLiteral("h")},   // an odd last byte is dropped
        {"", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeUnicodeText(c.bytes), c.text);
    EXPECT_EQ(ReadUnicodeTextFile(QStringLiteral("/nonexistent/file.txt")), QString());
    EXPECT_EQ(ChatTranscriptAsContext(QStringLiteral("[###User]: hi [###Assistant]: [x]")),
              QStringLiteral("[User]: hi [Assistant]: [x]"));
}

// A document read as plain text (the AI context) whose file cannot be read
// gives no text, and the read keeps the file as it is: said once with its
// name, and no save writes over it until it reads whole again.
TEST(ItemText, AFileThatCannotBeReadGivesNoTextAndIsKeptAsItIs)
{
    twtest::ensureApp();
    const twtest::TempDir dir;
    const QString path = dir.write(QStringLiteral("Texts/Chapter.txt"), "The tide came in.");
    twtest::MessageBoxRecorder boxes;
    {
        const twtest::FailingReads failing(path);
        EXPECT_EQ(ReadUnicodeTextFile(path), QString());
        EXPECT_EQ(ReadUnicodeTextFile(path), QString());
    }
    tw::sayUnreadFiles();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.lastText().contains(path)) << boxes.lastText().toStdString();
    EXPECT_FALSE(tw::saveFileAtomic(path, ""));
    EXPECT_EQ(twtest::readFile(path), "The tide came in.");
    EXPECT_EQ(ReadUnicodeTextFile(path), QStringLiteral("The tide came in."));
    EXPECT_TRUE(tw::saveFileAtomic(path, "The tide went out."));
}

TEST(TitleChoices, ListTheFilesAndSelectTheProjectsChoice)
{
    const QStringList thesauri{"Fantasy.dic", "en_thesaurus.dic", "Sea.dic"};
    const struct { const char* current; int selected; } cases[] = {
        {"", 0}, {"en_thesaurus.dic", 0}, {"Gone.dic", 0}, {"Fantasy.dic", 1}, {"Sea.dic", 2},
    };
    for (const auto& c : cases) {
        const FileChoices t = ThesaurusChoices(thesauri, QString::fromLatin1(c.current));
        EXPECT_EQ(t.entries, (QStringList{"Main Thesaurus", "Fantasy", "Sea"}));
        EXPECT_EQ(t.files, (QStringList{"en_thesaurus.dic", "Fantasy.dic", "Sea.dic"}));
        EXPECT_EQ(t.selected, c.selected) << c.current;
    }
    EXPECT_EQ(StoredThesaurusName("en_thesaurus.dic"), QString());
    EXPECT_EQ(StoredThesaurusName("EN_Thesaurus.DIC"), QString());
    EXPECT_EQ(StoredThesaurusName("Fantasy.dic"), "Fantasy.dic");

    const FileChoices a = AssistantChoices({"Ilsa Morrow.ast", "Noir.ast"}, "Noir.ast");
    EXPECT_EQ(a.entries, (QStringList{"Ilsa Morrow", "Noir"}));
    EXPECT_EQ(a.selected, 1);
    EXPECT_EQ(AssistantChoices({"Noir.ast"}, "noir.ast").selected, -1);   // exact names only
}

namespace {

struct Tag {
    QString name;
    int action = 0;   // 1 "Enter Text at cursor", 2 "Open Web Page"
    QString parameter;
    int link = 0;     // the link key of the document it opens; 0 none
    friend bool operator==(const Tag&, const Tag&) = default;
    friend void PrintTo(const Tag& t, std::ostream* os)
    {
        *os << t.name.toStdString() << "/" << t.action << "/" << t.parameter.toStdString() << "/" << t.link;
    }
};

std::vector<TraitsItem> itemsOf(const std::vector<Tag>& tags)
{
    std::vector<TraitsItem> items;
    for (const Tag& t : tags) {
        TraitsItem item;
        item.text = t.name;
        item.color = TraitsItemList::kUserTagColor;
        item.extra1 = t.action;
        item.note = t.parameter;
        item.linkId = t.link;
        item.kind = t.link != 0 ? 6 : 0;
        items.push_back(item);
    }
    return items;
}

} // namespace

// The smart tags of a side file that reads whole at last, after the document
// showed stand-ins in their place and the writer changed them: what the writer
// added, set or took away wins; what the writer left alone is as the file has
// it; a stand-in left as it was is not kept; two tags of one name with other
// contents (a link to another document too) are both kept, the file's under a
// free name, and said; a tag held under a name a merge numbered is one tag,
// so that a second merge of the same file changes nothing.
TEST(TagsReadAgain, KeepWhatEachSideHoldsAndSayWhereANameIsHeldTwice)
{
    const Tag annaText{"Anna", 1, "Anna Karenina"};
    const Tag annaPage{"Anna", 2, "https://anna.example/"};
    const Tag harbour{"Harbour", 2, "https://harbour.example/"};
    const Tag gulls{"Gulls", 1, "gulls"};
    const Tag annaLinked5{"Anna", 0, "", 5};   // opens the character sheet "Anna"
    const Tag annaLinked7{"Anna", 0, "", 7};
    const struct {
        const char* what;
        std::vector<Tag> shown, writers, file, merged;
        QString said;   // in the notice; "" for none
    } cases[] = {
        {"a tag added, the file's kept", {}, {gulls}, {harbour}, {harbour, gulls}, ""},
        {"the same tag on both sides is one", {}, {harbour}, {harbour, gulls}, {harbour, gulls}, ""},
        {"one name, other contents: both kept", {}, {annaText}, {annaPage, gulls},
         {annaText, {"Anna (2)", 2, "https://anna.example/"}, gulls}, "\"Anna (2)\", the side file's \"Anna\""},
        {"the free name is free on both sides", {}, {annaText, {"Anna (3)", 1, "x"}},
         {annaPage, {"Anna (2)", 1, "y"}},
         {annaText, {"Anna (4)", 2, "https://anna.example/"}, {"Anna (2)", 1, "y"}, {"Anna (3)", 1, "x"}},
         "\"Anna (4)\", the side file's \"Anna\""},
        {"names differing in spaces only are one", {}, {{" Anna", 1, "Anna Karenina"}}, {annaPage},
         {{" Anna", 1, "Anna Karenina"}, {"Anna (2)", 2, "https://anna.example/"}}, "Anna (2)"},
        {"a stand-in left alone is not kept", {gulls}, {gulls}, {harbour}, {harbour}, ""},
        {"a stand-in taken away takes the file's away", {gulls}, {}, {harbour, gulls}, {harbour}, ""},
        {"a stand-in set anew is the writer's", {gulls}, {{"Gulls", 2, "https://gulls.example/"}}, {harbour, gulls},
         {harbour, {"Gulls", 2, "https://gulls.example/"}, {"Gulls (2)", 1, "gulls"}}, "Gulls (2)"},
        {"nothing read", {}, {annaText}, {}, {annaText}, ""},
        {"a link to another document is another tag", {}, {annaLinked7}, {annaLinked5, gulls},
         {annaLinked7, {"Anna (2)", 0, "", 5}, gulls}, "\"Anna (2)\", the side file's \"Anna\""},
        {"a plain tag beside a linked one", {}, {{"Anna"}}, {annaLinked5}, {{"Anna"}, {"Anna (2)", 0, "", 5}},
         "\"Anna (2)\", the side file's \"Anna\""},
        {"a name a merge numbered gets a new number", {}, {{"Anna (2)", 1, "x"}}, {{"Anna (2)", 0, "", 5}},
         {{"Anna (2)", 1, "x"}, {"Anna (3)", 0, "", 5}}, "\"Anna (3)\", the side file's \"Anna (2)\""},
        {"a tag held under a numbered name is one", {}, {annaLinked7, {"Anna (2)", 0, "", 5}}, {annaLinked5},
         {annaLinked7, {"Anna (2)", 0, "", 5}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        twtest::MessageBoxRecorder boxes;
        TraitsItemList tags;
        tags.items = itemsOf(c.writers);
        TraitsItemList read;
        read.items = itemsOf(c.file);
        MergeTagsReadAgain(tags, itemsOf(c.shown), read, QStringLiteral("/texts/c.meta"), nullptr);
        const auto tagsOf = [](const TraitsItemList& list) {
            std::vector<Tag> out;
            for (const TraitsItem& t : list.items)
                out.push_back({t.text, t.extra1, t.note, t.linkId});
            return out;
        };
        EXPECT_EQ(tagsOf(tags), c.merged);
        EXPECT_EQ(tags.modified, 1);
        if (c.said.isEmpty()) {
            EXPECT_TRUE(boxes.requests().empty());
        } else {
            ASSERT_EQ(boxes.requests().size(), 1u);
            EXPECT_TRUE(boxes.lastText().contains(c.said) && boxes.lastText().contains(QStringLiteral("c.meta")))
                << boxes.lastText().toStdString();
        }
        // The same file merged again (its read claimed and ended once more)
        // changes nothing and says nothing.
        const size_t said = boxes.requests().size();
        MergeTagsReadAgain(tags, itemsOf(c.shown), read, QStringLiteral("/texts/c.meta"), nullptr);
        EXPECT_EQ(tagsOf(tags), c.merged);
        EXPECT_EQ(boxes.requests().size(), said);
    }
}
