// The shipped item dictionaries and the introduction project, as the build
// wrote them beside the program, and the rules of their sources.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "ItemDataBuilder.h"
#include "controls/WordGraph.h"
#include "core/UserDiffData.h"
#include "itemviews/TraitsDlg.h"
#include "language/Dictionary.h"
#include "platform/FileIO.h"
#include "project/ProjectModel.h"
#include "support/TestSupport.h"

namespace {

const char* const kDictionaries[] = {"archetypes2", "traits", "personality", "physical", "custom", "mood", "sensory"};

QString shipped(const QString& relative)
{
    return twtest::programDir() + u'/' + relative;
}

TEST(ShippedItemDictionaries, LoadSaveBackToTheSameBytesAndCoverEveryGroup)
{
    twtest::TempDir dir;
    for (const char* name : kDictionaries) {
        const QString path = shipped(QStringLiteral("Dictionaries/%1.dcc").arg(name));
        CDictionary d;
        ASSERT_EQ(d.Load(path), 1) << name;
        EXPECT_EQ(d.secondFormat, 0) << name;
        EXPECT_TRUE(d.images.m_entries.empty()) << name;
        const std::string start = d.description.toStdString();
        ASSERT_FALSE(start.empty()) << name;
        QStringList groups;
        SplitCommaListW(d.GetEntryText(start), groups);
        EXPECT_GE(groups.size(), 8) << name;
        int words = 0;
        for (const QString& g : groups) {
            QStringList sub;
            SplitCommaListW(d.GetEntryText(g.toStdString()), sub);
            EXPECT_FALSE(sub.isEmpty()) << name << ": " << g.toStdString();
            words += int(sub.size());
        }
        EXPECT_GE(words, 150) << name;
        EXPECT_LE(words, 600) << name;
        DictionaryEntry* e = d.wordStore.FindEntry(start);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->tags[0], kKindDisplayFirst);
        EXPECT_EQ(e->value, int32_t(start.size()));
        EXPECT_EQ(e->flags, 0u);

        const QString again = dir.file(QStringLiteral("%1.dcc").arg(name));
        ASSERT_EQ(d.Save(again), 1);
        EXPECT_EQ(twtest::readFile(again), twtest::readFile(path)) << name;
    }
}

TEST(ShippedItemDictionaries, SourcesFollowTheEditorsRules)
{
    const struct { const char* text; bool ok; } cases[] = {
        {"start: a, b\na: x\nb: y\n", true},
        {"# note\n\nstart: a\na: x, X\n", false},      // twice ignoring case
        {"start: a\nA: x\n", false},                    // head word not lower case
        {"start: a, b\na: x\n", false},                 // group without entry
        {"start: a\na: <#IMG:1>\n", false},             // picture reference
        {"start a\n", false},                           // no colon
        {"start: a\na: caf\xC3\xA9\n", true},           // UTF-8 that Windows-1252 holds
        {"start: a\na: \xE2\x82\xAC, \xE4\xB8\xAD\n", false},   // a character it cannot hold
    };
    for (const auto& k : cases) {
        twdata::ItemDictionarySource src;
        std::string error;
        const bool ok = twdata::parseItemDictionary(k.text, src, &error) && twdata::checkItemDictionary(src, &error);
        EXPECT_EQ(ok, k.ok) << k.text << " " << error;
    }
}

TEST(ShippedItemDictionaries, PhysicalFeaturesDeliverParentAndWord)
{
    twtest::TempDir dir;
    CUserDiffData::SetDocumentsRootForTesting(dir.file("docs"));
    CUserDiffData::SetProgramFolderForTesting(twtest::programDir());
    TraitsItemList list;
    list.EnsureDictionaryLoaded("physical.dcc");
    ASSERT_EQ(list.dictionaryFile, "physical.dcc");
    tw::CTraitsDlg dlg;
    tw::TraitsEditRequest r;
    r.list = &list;
    r.wordMode = 1;
    dlg.SetRequest(r);
    dlg.InitDialog();
    const QString start = list.Dictionary().description;
    EXPECT_EQ(dlg.m_strShownWord, start);
    auto click = [&](const QString& word) {
        dlg.graph()->m_strClickedKey = word;
        dlg.OnGraphClicked();
    };
    click("hair");
    EXPECT_EQ(dlg.m_strCurrentWord, "hair");
    QStringList colours;
    SplitCommaListW(list.Dictionary().GetEntryText("hair"), colours);
    ASSERT_TRUE(colours.contains("auburn"));
    click("auburn");
    EXPECT_EQ(dlg.m_strCurrentWord, "hair, auburn");
    CUserDiffData::SetDocumentsRootForTesting(QString());
    CUserDiffData::SetProgramFolderForTesting(QString());
}

TEST(ShippedIntroduction, OpensWithTheStandardFoldersAndEveryFileInside)
{
    const QString folder = shipped("Projects/IntroductionV3");
    ProjectModel m;
    m.Open(folder + "/IntroductionV3.korrin");
    ASSERT_FALSE(m.m_Folder.isEmpty());
    EXPECT_FALSE(m.IsDamaged());
    QStringList folders;
    int documents = 0;
    for (int i = 0; i < m.m_Items.GetSize(); ++i) {
        const ProjectItem* it = m.m_Items.GetAt(i);
        if (it->isFolder) {
            folders << it->title;
            continue;
        }
        if (it->kind == 4)
            continue;   // the option items open dialogs, not files
        int kind = 0;
        const QString path = m.GetItemPath(it->id, kind);
        ASSERT_FALSE(path.isEmpty()) << it->title.toStdString();
        EXPECT_TRUE(QFileInfo(path).absoluteFilePath().startsWith(QFileInfo(folder).absoluteFilePath() + '/'));
        std::string text;
        ASSERT_TRUE(tw::readWholeFile(path, text)) << path.toStdString();
        EXPECT_GT(text.size(), 200u) << it->title.toStdString();
        EXPECT_GT(it->wordCount, 30) << it->title.toStdString();
        ++documents;
    }
    for (const char* f : {"Manuscript", "Characters", "Settings", "Plot Board", "Image Board", "Notes", "AI Chat",
                          "Planner", "Wordsheets", "Snapshot Archive", "Options", "Bin"})
        EXPECT_TRUE(folders.contains(f)) << f;
    EXPECT_EQ(documents, 7);
    EXPECT_EQ(m.m_LastDocument.fileName, "Text00001.txt");
}

TEST(ShippedIntroduction, RebuildingGivesTheSameBytes)
{
    twtest::TempDir dir;
    std::string error;
    const QString source = twtest::sourceDir() + "/data/introduction";
    ASSERT_TRUE(twdata::buildIntroductionProject(source, dir.path(), &error)) << error;
    ASSERT_TRUE(twdata::buildIntroductionProject(source, dir.path(), &error)) << error;   // over the first
    const QString built = dir.file("IntroductionV3"), ship = shipped("Projects/IntroductionV3");
    QStringList files;
    for (const QString& sub : {QString(), QStringLiteral("Texts"), QStringLiteral("Notes")})
        for (const QString& f : QDir(built + '/' + sub).entryList(QDir::Files))
            files << (sub.isEmpty() ? f : sub + '/' + f);
    EXPECT_EQ(files.size(), 11);   // project file, 4 texts, 3 notes, the order and two counters
    for (const QString& f : files)
        EXPECT_EQ(twtest::readFile(built + '/' + f), twtest::readFile(ship + '/' + f)) << f.toStdString();
}

} // namespace
