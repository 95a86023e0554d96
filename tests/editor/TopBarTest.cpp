// The document top bar: the title, icon, pin and steppers against a recording
// main frame, the colours of the tag row, and what following a smart tag does.
#include <memory>
#include <vector>

#include <QApplication>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/GaugeCounter.h"
#include "controls/PNGImageWnd.h"
#include "controls/TitleControls.h"
#include "controls/WaitUntil.h"
#include "core/UserDiffData.h"
#include "editor/CQuorvelWriterCtrl.h"
#include "editor/CTextEditroTopBar.h"
#include "editor/CQuorvelWriterView.h"
#include "editor/EditorTestSupport.h"
#include "editor/SmartTagAction.h"
#include "editor/TopBarIcons.h"
#include "editor/TopBarLayout.h"
#include "items/TraitsItemList.h"
#include "itemviews/ItemViewHooks.h"
#include "itemviews/TraitsRLWnd.h"
#include "navigation/KeywordsDlg.h"
#include "navigation/TagPalette.h"
#include "project/ProjectModel.h"

namespace {

using edtest::RecordingHost;

// The main frame as the bar reaches it: every project call is recorded.
class BarHost : public RecordingHost {
public:
    struct Markers {
        QString path;
        int revision, colorTag;
        friend bool operator==(const Markers&, const Markers&) = default;
    };
    void RenameProjectItem(const QString& path, const QString& title) override { renames.push_back({path, title}); }
    void SetItemColorTag(const QString& path, int revision, int colorTag) override
    {
        markers.push_back({path, revision, colorTag});
    }
    void OpenItemByLinkKey(int32_t key, int callerKind) override { opened.push_back({key, callerKind}); }

    std::vector<std::pair<QString, QString>> renames;
    std::vector<Markers> markers;
    std::vector<std::pair<int32_t, int>> opened;
};

// The pictures the bar loads, in a program folder of the test's own.
class BarPictures {
public:
    BarPictures()
    {
        QDir().mkpath(dir.file(QStringLiteral("Dictionaries")));
        topbaricons::WriteAll(dir.file(QStringLiteral("Dictionaries")));
        CUserDiffData::SetProgramFolderForTesting(dir.path());
    }
    ~BarPictures() { CUserDiffData::SetProgramFolderForTesting(QString()); }
    twtest::TempDir dir;
};

class TopBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProjectItem* texts = project.m_Items.AddFolder(QStringLiteral("Texts"), 1, QStringLiteral("Texts"), 2, 1);
        project.m_Items.AddDocument(texts, QStringLiteral("Harbour"), 2, QStringLiteral("Texts"),
                                    QStringLiteral("One.txt"), 2);
        ProjectItem* notes = project.m_Items.AddFolder(QStringLiteral("Notes"), 1, QStringLiteral("Notes"), 7, 1);
        project.m_Items.AddDocument(notes, QStringLiteral("Idea"), 2, QStringLiteral("Notes"),
                                    QStringLiteral("Two.txt"), 7);
        host.project = &project;
        textPath = dir.write(QStringLiteral("Texts/One.txt"), "Harbour text.");
        notePath = dir.write(QStringLiteral("Notes/Two.txt"), "Note text.");
    }

    std::unique_ptr<CQuorvelWriterView> open(const QString& path, int kind = 2)
    {
        auto view = std::make_unique<CQuorvelWriterView>(kind);
        EXPECT_TRUE(view->OpenDocument(path));
        view->resize(900, 400);
        return view;
    }

    BarPictures pictures;
    twtest::TempDir dir;
    ProjectModel project;
    BarHost host;
    QString textPath, notePath;
};

TEST_F(TopBarTest, TypingInTheTitleRenamesOnEveryKeystroke)
{
    auto view = open(textPath);
    CTextEditroTopBar& bar = *view->TopBar();
    EXPECT_EQ(bar.m_TitleEdit->text(), "Harbour");

    bar.SetDocumentTitle(QStringLiteral("Untitled Document"), false, QStringLiteral("texts"));
    EXPECT_EQ(bar.m_TitleEdit->text(), "Untitled Document <Type here to change>");
    EXPECT_TRUE(host.renames.empty());

    // The shown text is the program's: a click selects it and the writer's
    // first letter takes its place whole.
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QTest::mouseClick(bar.m_TitleEdit, Qt::LeftButton, Qt::NoModifier,
                      QPoint(bar.m_TitleEdit->width() / 2, bar.m_TitleEdit->height() / 2));
    QTest::keyClicks(bar.m_TitleEdit, "Chapter One, the Harbour at Dawn");
    ASSERT_EQ(host.renames.size(), 32u);
    EXPECT_EQ(host.renames[0].first, textPath);
    EXPECT_EQ(host.renames[0].second, "C");
    EXPECT_EQ(host.renames[1].second, "Ch");
    for (const auto& [path, title] : host.renames)
        EXPECT_FALSE(title.contains("Untitled")) << title.toStdString();
    EXPECT_EQ(bar.m_TitleEdit->text(), "Chapter One, the Harbour at Dawn");
    EXPECT_EQ(view->GetDocument()->m_Title, "Chapter One, the Harbour at Dawn");
    EXPECT_EQ(view->GetDocument()->GetTitle(), "Chapter One, the Har...");
}

TEST_F(TopBarTest, IconFollowsNotesAndArchiveAndThePinToggles)
{
    auto text = open(textPath);
    CTextEditroTopBar& bar = *text->TopBar();
    EXPECT_EQ(bar.m_strDocIcon, "editdoc.png");
    EXPECT_FALSE(bar.m_DocIcon->m_image.IsEmpty());
    EXPECT_EQ(bar.m_DocIcon->m_nState, 0);
    bar.SetDocumentTitle(QStringLiteral("Harbour"), true, QStringLiteral("archive"));
    EXPECT_EQ(bar.m_DocIcon->m_nState, 1);

    auto note = open(notePath, 7);
    EXPECT_EQ(note->TopBar()->m_strDocIcon, "notedoc.png");
    EXPECT_TRUE(note->TopBar()->m_NotesIcon);
    EXPECT_EQ(note->TopBar()->m_DocIcon->m_nState, 0);

    // Two clicks on the pin restore the flag and the picture.
    for (int expected : {1, 0}) {
        QTest::mouseClick(bar.m_PinImage, Qt::LeftButton);
        TW_WAIT_EQ(text->m_Pinned, expected);
        EXPECT_EQ(bar.m_PinImage->m_nState, expected);
        EXPECT_EQ(text->IsPinned(), expected == 1);
    }
}

TEST_F(TopBarTest, StepperClickReachesTheProjectEvenWithoutAChange)
{
    auto view = open(textPath);
    CTextEditroTopBar& bar = *view->TopBar();
    view->show();
    tw::CRevCounterWnd& colour = *bar.m_ColorTagCounter;
    colour.layoutZones();
    ASSERT_EQ(colour.m_nValue, 0);
    const QPoint minus = colour.m_rcMinus.toQRect().center();
    QTest::mouseClick(&colour, Qt::LeftButton, {}, minus);   // already at 0
    TW_WAIT_EQ(host.markers.size(), 1u);
    EXPECT_EQ(host.markers[0], (BarHost::Markers{textPath, 0, 0}));

    const QPoint plus = colour.m_rcPlus.toQRect().center();
    QTest::mouseClick(&colour, Qt::LeftButton, {}, plus);
    TW_WAIT_EQ(host.markers.size(), 2u);
    EXPECT_EQ(host.markers[1], (BarHost::Markers{textPath, 0, 1}));
    EXPECT_EQ(colour.m_crHighlight, TagPaletteColor(1));
}

TEST(TopBarColors, RowAndSwatchFollowTheColourTag)
{
    twtest::ensureApp();
    CTextEditroTopBar bar;
    bar.m_crBackground = tw::RGB(240, 236, 232);
    bar.OnInitDialog();
    const auto shade = [](int b, float add) { return std::min(255, int(0.8f * float(b) + add)); };
    EXPECT_EQ(bar.m_TagRow->m_crBack,
              tw::RGB(shade(240, 33.199997f), shade(236, 33.199997f), shade(232, 33.199997f)));

    const auto mix = [](int b, int t) { return std::min(255, int(0.8f * float(b) + 0.19999999f * float(t))); };
    const uint32_t none = tw::RGB(shade(240, 35.999996f), shade(236, 35.999996f), shade(232, 35.999996f));
    const uint32_t t3 = kTagPalette[3];
    const uint32_t three = tw::RGB(mix(240, tw::GetRValue(t3)), mix(236, tw::GetGValue(t3)), mix(232, tw::GetBValue(t3)));
    const struct {
        int index;
        uint32_t row, swatch;
    } cases[] = {{0, none, 0xF0F0F0}, {3, three, t3}, {-1, none, 0xF0F0F0}, {10, three, t3}};
    for (const auto& c : cases) {
        bar.SetColorTag(c.index);
        EXPECT_EQ(bar.m_TagRow->m_crBack, c.row) << c.index;
        EXPECT_EQ(bar.m_ColorTagCounter->m_crHighlight, c.swatch) << c.index;
    }
}

TEST_F(TopBarTest, SmartTagsCloseSendsTheTagsToTheProject)
{
    auto view = open(textPath);
    CTextEditroTopBar& bar = *view->TopBar();
    int runs = 0;
    bool answer = false;
    CKeywordsDlg::SetRunHook([&](CKeywordsDlg& dlg) {
        ++runs;
        EXPECT_EQ(dlg.TagRow(), bar.m_TagRow);
        dlg.DocumentTags()->AddItem(QStringLiteral("Anna"), 0xE0E0E0, 0, 0, 0);
        return answer ? tw::ui::IDOK : tw::ui::IDCANCEL;
    });
    bar.EditSmartTags();   // cancelled: the project keeps its tags
    EXPECT_EQ(project.m_Items.FindItem(QStringLiteral("Texts"), QStringLiteral("One.txt"))->tags, "");
    answer = true;
    bar.EditSmartTags();
    CKeywordsDlg::SetRunHook({});
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(project.m_Items.FindItem(QStringLiteral("Texts"), QStringLiteral("One.txt"))->tags, "Anna,Anna");
    EXPECT_EQ(view->GetDocument()->m_Tags.GetSize(), 2);
}

// After a smart tag is clicked the writer's keys go on into the text: a tag
// whose command runs (a web page) hands them back at once; after a click that
// only selects a tag (one that waits for a double click) the row keeps its
// Delete, and letters, Space and Return go to the text.
TEST_F(TopBarTest, KeysTypedAfterASmartTagClickGoIntoTheText)
{
    QStringList pages;
    tw::ui::Hooks saved = tw::ui::hooks();
    tw::ui::Hooks h = saved;
    h.openExternal = [&pages](const QString& target) {
        pages << target;
        return true;
    };
    tw::ui::setHooks(h);
    const struct {
        const char* what;
        int action, trigger;
        int pages;
    } cases[] = {
        {"a web page tag", 2, 0, 1},
        {"a tag that waits for a double click", 1, 1, 0},
    };
    for (const auto& c : cases) {
        pages.clear();
        auto view = open(textPath);
        TraitsItemList& tags = view->GetDocument()->m_Tags;
        tags.AddItem(QStringLiteral("Sea"), 0xE0E0E0, 2, 0, 0);
        tags.items.back().extra1 = c.action;
        tags.items.back().extra2 = c.trigger;
        tags.items.back().note = QStringLiteral("https://example.org/?q=#SELTEXT#");
        CTextEditroTopBar& bar = *view->TopBar();
        bar.SetTagList(&tags);
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        view->GetCtrl()->setFocus();
        bar.m_TagRow->grab();   // lays the tags out where the row paints them
        QTest::mouseClick(bar.m_TagRow, Qt::LeftButton, Qt::NoModifier, tags.items.back().rect.center());
        QCoreApplication::sendPostedEvents();   // the row's click notice comes queued
        EXPECT_EQ(pages.size(), c.pages) << c.what;
        for (const QChar ch : QStringLiteral("ab c"))
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), view->GetCtrl()) << c.what;
        EXPECT_TRUE(view->AllText().startsWith(QStringLiteral("ab c"))) << c.what << ": " << view->AllText().toStdString();
        EXPECT_TRUE(view->AllText().contains(QStringLiteral("\nHarbour text."))) << c.what;
        EXPECT_EQ(tags.GetSize(), 1) << c.what;
    }
    tw::ui::setHooks(saved);
}

TEST(SmartTagTarget, FillsTheSelectionByTheBlankRules)
{
    const struct {
        const char* target;
        const char* selection;
        const char* expanded;
    } cases[] = {
        {"#SELTEXT#", "a b", "#SELTEXT#"},                                      // at the very start
        {"https://duckduckgo.com/?q=#SELTEXT#", "", "https://duckduckgo.com/?q="},
        {"https://duckduckgo.com/?q=#SELTEXT#", "red fox", "https://duckduckgo.com/?q=red+fox"},
        {"https://example.org/?q=#SELTEXT#+", "red fox", "https://example.org/?q=red+fox+"},
        {"https://example.org/?q=#SELTEXT#[ ]", "red  fox den", "https://example.org/?q=red%20fox%20den[ ]"},
        {"https://example.org/?q=#SELTEXT#", "red fox", "https://example.org/?q=red%20fox"},
        {"https://example.org/?q=#SELTEXT#", "a&b#c?d%e/f", "https://example.org/?q=a%26b%23c%3Fd%25e%2Ff"},
        {"https://example.org/?q=#SELTEXT#", "caf\xC3\xA9", "https://example.org/?q=caf%C3%A9"},
        {"Dear #SELTEXT#, hello", "Ann Lee", "Dear Ann Lee, hello"},               // not an address
        {"a#SELTEXT#b#SELTEXT#", "x", "axbx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandSmartTagTarget(QString::fromUtf8(c.target), QString::fromUtf8(c.selection)),
                  QString::fromUtf8(c.expanded))
            << c.target;
}

TEST(SmartTagPlan, ChoosesTheStepAndRefusesUnsafeTargets)
{
    twtest::TempDir dir;
    const QString file = dir.write(QStringLiteral("notes.txt"), "x");
    const QString placeholderFile = dir.write(QStringLiteral("#SELTEXT#.txt"), "x");
    using S = SmartTagStep;
    const struct {
        int action, trigger, linkId;
        QString note;
        bool manuscript;
        int activated;
        S::What what;
        QString text;
    } cases[] = {
        {0, 0, 77, {}, true, 0, S::OpenLinkedItem, {}},
        {0, 0, 0, {}, true, 0, S::Nothing, {}},                                   // no link: no action
        {0, 1, 77, {}, true, 0, S::Nothing, {}},                                  // trigger does not match
        {1, 0, 0, QStringLiteral("Hi #SELTEXT#!"), true, 0, S::EnterText, QStringLiteral("Hi sel text!")},
        {1, 0, 0, QStringLiteral("Hi #SELTEXT#!"), false, 0, S::Nothing, {}},      // a chat enters nothing
        {2, 1, 0, QStringLiteral("https://example.org/?q=#SELTEXT#"), true, 1, S::OpenLink,
         QStringLiteral("https://example.org/?q=sel%20text")},
        {2, 1, 0, QStringLiteral("https://example.org/?q=#SELTEXT#"), false, 1, S::OpenLink,
         QStringLiteral("https://example.org/?q=")},
        // Any other link goes to the link checker as the tag wrote it.
        {2, 0, 0, QStringLiteral("file:///etc/#SELTEXT#"), true, 0, S::OpenLink, QStringLiteral("file:///etc/#SELTEXT#")},
        {2, 0, 0, QStringLiteral("  "), true, 0, S::Nothing, {}},
        {3, 0, 0, file, true, 0, S::OpenLink, file},
        {3, 0, 0, QStringLiteral("notes.txt"), true, 0, S::OpenLink, QStringLiteral("notes.txt")},
        {3, 0, 0, placeholderFile, true, 0, S::OpenLink, placeholderFile},          // the selection never goes in
        {3, 0, 0, QStringLiteral("https://example.org/#SELTEXT#"), true, 0, S::OpenLink,
         QStringLiteral("https://example.org/#SELTEXT#")},
        {3, 0, 0, {}, true, 0, S::Nothing, {}},
        {4, 0, 0, QStringLiteral("names.dcc"), true, 0, S::OpenDictionary, QStringLiteral("names.dcc")},
        {4, 0, 0, QStringLiteral("../x"), true, 0, S::RefuseDictionary, QStringLiteral("../x")},
        {4, 0, 0, QStringLiteral("#SELTEXT#/a.dcc"), true, 0, S::RefuseDictionary, QStringLiteral("#SELTEXT#/a.dcc")},
        {4, 0, 0, QStringLiteral("d/#SELTEXT#"), true, 0, S::RefuseDictionary, QStringLiteral("d/sel text")},
    };
    for (const auto& c : cases) {
        TraitsItem tag;
        tag.extra1 = c.action;
        tag.extra2 = c.trigger;
        tag.linkId = c.linkId;
        tag.note = c.note;
        const SmartTagStep step = PlanSmartTag(tag, c.activated, QStringLiteral("sel text"), c.manuscript);
        EXPECT_EQ(step.what, c.what) << c.action << " " << c.note.toStdString();
        EXPECT_EQ(step.text, c.text) << c.action << " " << c.note.toStdString();
        if (c.what == S::OpenLinkedItem) {
            EXPECT_EQ(step.linkId, c.linkId);
        }
    }
}

// A view that is neither a manuscript nor a chat, or either, for the bar alone.
class FakeOwner : public TopBarOwner {
public:
    explicit FakeOwner(Kind kind) : m_kind(kind) {}
    Kind TopBarOwnerKind() const override { return m_kind; }
    int& TopBarPinned() override { return pinned; }
    QString TopBarDocumentPath() const override { return QStringLiteral("/p/Texts/a.txt"); }
    void TopBarRename(const QString& title) override { renamed.push_back(title); }
    QString TopBarSelectedText() const override { return selection; }
    void TopBarInsertText(const QString& text) override { inserted.push_back(text); }

    int pinned = 0;
    QString selection = QStringLiteral("red fox");
    QStringList renamed, inserted;

private:
    Kind m_kind;
};

class TagActions : public ::testing::Test {
protected:
    TagActions()
    {
        twtest::ensureApp();
        tw::ui::Hooks h = tw::ui::hooks();
        m_oldUi = h;
        h.openExternal = [this](const QString& target) {
            opened.push_back(target);
            return true;
        };
        h.process = [this](const tw::ui::ProcessRequest& r) {
            started.push_back(r.program);
            return tw::ui::ProcessResult{true, 0, {}, {}};
        };
        tw::ui::setHooks(h);
        tw::itemviews::Hooks ih = tw::itemviews::hooks();
        ih.userDictionary = [this](QWidget*, const tw::itemviews::UserDictionaryRequest& r) {
            dictionaries.push_back(r.fileName + u'|' + r.selectedWord);
            return tw::itemviews::UserDictionaryResult{true, true, QStringLiteral("chosen")};
        };
        m_oldItem = tw::itemviews::setHooks(ih);
    }
    ~TagActions() override
    {
        tw::ui::setHooks(m_oldUi);
        tw::itemviews::setHooks(m_oldItem);
    }

    void addTag(int action, int trigger, const QString& note, int linkId = 0)
    {
        tags.AddItem(QStringLiteral("tag"), 0xE0E0E0, 2, linkId, 0);
        tags.items.back().extra1 = action;
        tags.items.back().extra2 = trigger;
        tags.items.back().note = note;
    }
    void follow(TopBarOwner::Kind kind, int index, int trigger)
    {
        owner = std::make_unique<FakeOwner>(kind);
        CTextEditroTopBar bar;
        bar.m_Owner = owner.get();
        bar.OnInitDialog();
        bar.SetTagList(&tags);
        bar.ActivateSmartTag(index, trigger);
    }

    BarHost host;
    TraitsItemList tags;
    std::unique_ptr<FakeOwner> owner;
    QStringList opened, started, dictionaries;

private:
    tw::ui::Hooks m_oldUi;
    tw::itemviews::Hooks m_oldItem;
};

TEST_F(TagActions, ManuscriptOwnerGetsLinksTextPagesAndDictionaries)
{
    addTag(0, 0, {}, 4711);
    addTag(1, 1, QStringLiteral("[#SELTEXT#]"));
    addTag(2, 0, QStringLiteral("https://duckduckgo.com/?q=#SELTEXT#"));
    addTag(4, 0, QStringLiteral("names.dcc"));
    addTag(4, 0, QStringLiteral("../x"));

    follow(TopBarOwner::ManuscriptOwner, 0, 0);
    EXPECT_EQ(host.opened, (std::vector<std::pair<int32_t, int>>{{4711, 2}}));
    follow(TopBarOwner::ManuscriptOwner, 1, 0);   // a double-click tag ignores a click
    EXPECT_TRUE(owner->inserted.isEmpty());
    follow(TopBarOwner::ManuscriptOwner, 1, 1);
    EXPECT_EQ(owner->inserted, QStringList{QStringLiteral("[red fox]")});
    follow(TopBarOwner::ManuscriptOwner, 2, 0);
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://duckduckgo.com/?q=red+fox")});
    follow(TopBarOwner::ManuscriptOwner, 3, 0);
    EXPECT_EQ(dictionaries, QStringList{QStringLiteral("names.dcc|red fox")});
    EXPECT_EQ(owner->inserted, QStringList{QStringLiteral("chosen")});
    {
        twtest::MessageBoxRecorder boxes;
        follow(TopBarOwner::ManuscriptOwner, 4, 0);
        EXPECT_EQ(boxes.lastText(), "Error opening dictionary");
    }
    EXPECT_EQ(dictionaries.size(), 1);
    follow(TopBarOwner::ManuscriptOwner, 9, 0);   // no such tag
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(TagActions, ChatOwnerEntersNothingAndGetsAnEmptySelection)
{
    addTag(1, 0, QStringLiteral("text"));
    addTag(2, 0, QStringLiteral("https://example.org/?q=#SELTEXT#"));
    addTag(4, 0, QStringLiteral("names.dcc"));
    for (int i = 0; i < 3; ++i)
        follow(TopBarOwner::ChatOwner, i, 0);
    EXPECT_TRUE(owner->inserted.isEmpty());
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.org/?q=")});
    EXPECT_EQ(dictionaries, QStringList{QStringLiteral("names.dcc|")});
}

TEST_F(TagActions, FilesOpenOnlyWhenTheLinkCheckerAllowsAndProgramsNever)
{
    twtest::TempDir dir;
    const QString file = dir.write(QStringLiteral("plan.txt"), "x");
    const QString program = dir.write(QStringLiteral("tool.sh"), "#!/bin/sh\n");
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    addTag(3, 0, file);
    addTag(3, 0, dir.file(QStringLiteral("gone.txt")));
    addTag(3, 0, program);
    addTag(2, 0, QStringLiteral("file://") + file);

    twtest::MessageBoxRecorder boxes({tw::ui::IDYES, tw::ui::IDYES, tw::ui::IDYES});
    for (int i = 0; i < 4; ++i)
        follow(TopBarOwner::ManuscriptOwner, i, 0);
    EXPECT_EQ(opened, QStringList{QFileInfo(file).canonicalFilePath()});
    EXPECT_TRUE(started.isEmpty());
    // Each refusal names its link; nothing asks whether to run a program.
    ASSERT_EQ(boxes.requests().size(), 3u);
    EXPECT_TRUE(boxes.requests()[0].text.contains(dir.file(QStringLiteral("gone.txt"))));
    EXPECT_TRUE(boxes.requests()[1].text.contains(program));
    EXPECT_TRUE(boxes.requests()[2].text.contains(QStringLiteral("file://")));
}

TEST(TopBarLayout, PinIconStepperAndRowPlaces)
{
    TopBarSizes s;
    s.titleRowHeight = 20;
    s.revisionWidth = 120;
    s.colorTagWidth = 90;
    s.tagRowHeight = 26;
    TopBarGeometry g = LayoutTopBar(600, s);
    EXPECT_EQ(g.pin, QRect(0, 0, 20, 20));
    EXPECT_EQ(g.icon, QRect(20, 0, 20, 20));
    EXPECT_EQ(g.revision, QRect(480, 0, 120, 20));
    EXPECT_EQ(g.colorTag, QRect(390, 0, 90, 20));
    EXPECT_EQ(g.title, QRect(40, 0, 350, 20));
    EXPECT_EQ(g.tagRow, QRect(0, 20, 600, 30));
    s.showPin = false;
    g = LayoutTopBar(600, s);
    EXPECT_EQ(g.icon, QRect(10, 0, 20, 20));
    EXPECT_EQ(g.title.x(), 30);
}

// On a narrow bar (a small screen, a large scale factor) the title keeps room
// to be read: the revision stepper goes first, then the colour-tag stepper.
TEST(TopBarLayout, TheTitleKeepsRoomOnANarrowBar)
{
    TopBarSizes s;
    s.titleRowHeight = 20;   // the title's least width is 7 x 20
    s.revisionWidth = 120;
    s.colorTagWidth = 90;
    const struct {
        int width;
        QRect title, colorTag, revision;
    } cases[] = {
        {600, QRect(40, 0, 350, 20), QRect(390, 0, 90, 20), QRect(480, 0, 120, 20)},
        {390, QRect(40, 0, 140, 20), QRect(180, 0, 90, 20), QRect(270, 0, 120, 20)},
        {389, QRect(40, 0, 259, 20), QRect(299, 0, 90, 20), QRect()},
        {270, QRect(40, 0, 140, 20), QRect(180, 0, 90, 20), QRect()},
        {269, QRect(40, 0, 229, 20), QRect(), QRect()},
        {100, QRect(40, 0, 60, 20), QRect(), QRect()},
        {30, QRect(40, 0, 0, 20), QRect(), QRect()},
    };
    for (const auto& c : cases) {
        const TopBarGeometry g = LayoutTopBar(c.width, s);
        EXPECT_EQ(g.title, c.title) << c.width;
        EXPECT_EQ(g.colorTag, c.colorTag) << c.width;
        EXPECT_EQ(g.revision, c.revision) << c.width;
    }
}

} // namespace
