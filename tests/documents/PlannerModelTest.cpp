// The planner model: the ".tml" body byte for byte, the load clamps, the
// counts checked against the bytes left, linked items, ids, and the target
// texts a double-click may open.
#include <gtest/gtest.h>

#include <QFile>

#include "documents/PlannerData.h"
#include "documents/PlannerTarget.h"
#include "documents/TimelineDoc.h"
#include "items/TraitsItemList.h"
#include "platform/Archive.h"
#include "support/TestSupport.h"
#include "BoardBytes.h"

namespace {

std::string Store(CPlannerData& planner)
{
    tw::ArchiveWriter ar;
    planner.Serialize(ar);
    return ar.take();
}

void Load(CPlannerData& planner, const std::string& bytes)
{
    tw::ArchiveReader ar(bytes);
    planner.Serialize(ar);
}

std::string PictureBlock()
{
    CISImageEx picture;
    picture.Create(3, 2, 24);
    picture.Fill(0x3060C0);
    tw::ArchiveWriter ar;
    picture.Serialize(ar);
    return ar.take();
}

// One item body: row, start, end, caption, description, colour, row lock,
// connection, id, kind, link kind, link id, colour tag, target type, target.
Bytes& Item(Bytes& b, int row, double start, double end, const char* caption, const char* description,
            uint32_t color, int connection, int id, int kind, int linkKind = 0, int linkId = 0, int tag = 0,
            int targetType = 0, const char* target = "")
{
    return b.i32(row).dbl(start).dbl(end).str(QString::fromUtf8(caption)).str(QString::fromUtf8(description))
        .i32(int32_t(color)).i32(0).i32(connection).i32(id).i32(kind).i32(linkKind).i32(linkId).i32(tag)
        .i32(targetType).str(QString::fromUtf8(target));
}

// A planner with an item of each kind, two lane labels (both for row 2), a
// connection from the bar to the pin and a thumbnail.
std::string FullPlanner()
{
    Bytes b;
    b.i32(243517).str(QStringLiteral("Acts")).i32(3).i32(2).i32(2024).i32(60).i32(1).i32(8);
    Item(b, 0, 0.0, 3.5, "Opening", "", 0xE4A88A, 2, 1, 0, 6, 77, 3).noPicture().u8(0);
    Item(b, 1, 4.0, 4.0, "Pin", "", 0x75DBFF, -1, 2, 3).noPicture().u8(0);
    Item(b, 2, 5.0, 12.0, "Mill", "", 0x9FCDBD, -1, 3, 4, 0, 0, 0, 2, "https://example.org/mill").raw(PictureBlock()).u8(0);
    Item(b, 3, 1.0, 9.0, "Storm", "", 0x9F9EF0, -1, 4, 5).noPicture().u8(0);
    Item(b, 4, 2.0, 6.0, "War", "", 0xE1A6BA, -1, 5, 6).noPicture().u8(0);
    Item(b, 5, 0.5, 2.0, "", "", 0xB4BF9A, -1, 6, 7).noPicture().u8(0);
    Item(b, 6, 7.0, 7.0, "Label", "", 0x83B6F7, -1, 7, 8).noPicture().u8(0);
    Item(b, 7, 8.0, 14.0, "Note", "This is a note", 0xC0ABD8, -1, 9, 9).noPicture().u8(0);
    b.i32(2).str(QStringLiteral("Ada")).i32(2).str(QStringLiteral("Ben")).i32(2);
    b.dbl(4.0).i32(0).i32(1).i32(30).str(QStringLiteral("Scene")).i32(0xC9F0F7).i32(11).u8(0);
    return b.str();
}

} // namespace

TEST(PlannerBody, NewPlannerHasTheGoldenBytes)
{
    Bytes golden;
    golden.i32(243517).str({}).i32(1).i32(1).i32(2020).i32(120).i32(0).i32(0).i32(0).dbl(1.0).i32(0).i32(0)
        .i32(25).str(QStringLiteral("Chapter")).i32(0xFFD8B6).i32(1).u8(0);
    CPlannerData planner;
    planner.m_bModified = 1;
    EXPECT_EQ(Store(planner), golden.str());
    EXPECT_EQ(planner.m_bModified, 0);
    CPlannerData back;
    Load(back, golden.str());
    EXPECT_EQ(Store(back), golden.str());
}

TEST(PlannerBody, EveryKindLoadsAndStoresBackByteForByte)
{
    const std::string bytes = FullPlanner();
    CPlannerData planner;
    planner.m_bModified = 1;
    Load(planner, bytes);
    EXPECT_EQ(planner.m_bModified, 0);
    ASSERT_EQ(planner.GetCount(), 8);
    EXPECT_EQ(planner.m_strTitle, QStringLiteral("Acts"));
    EXPECT_EQ(planner.m_nStartMonth, 2);
    EXPECT_EQ(planner.m_nWeekStart, 1);
    EXPECT_EQ(planner.GetAt(0)->m_nConnection, 2);
    EXPECT_EQ(planner.GetAt(0)->m_nLinkId, 77);
    EXPECT_EQ(planner.GetAt(2)->m_picture.Width(), 3u);
    EXPECT_EQ(planner.GetAt(2)->m_strTarget, QStringLiteral("https://example.org/mill"));
    EXPECT_EQ(planner.GetAt(7)->m_strDescription, QStringLiteral("This is a note"));
    // Two labels for one row both stay.
    ASSERT_EQ(planner.m_laneLabels.size(), 2u);
    EXPECT_EQ(planner.m_laneRows[1], 2u);
    EXPECT_EQ(planner.LaneLabel(2), QStringLiteral("Ada"));
    EXPECT_EQ(planner.m_dScale, 4.0);
    EXPECT_EQ(planner.m_strUnit, QStringLiteral("Scene"));
    EXPECT_EQ(planner.m_nNextId, 11);
    EXPECT_EQ(Store(planner), bytes);
}

TEST(PlannerBody, WrongMagicGivesAnEmptyPlannerKeepingItsSettings)
{
    CPlannerData planner;
    Load(planner, FullPlanner());
    const std::string other("\x01\x02\x03\x04 whatever follows", 21);
    Load(planner, other);
    EXPECT_EQ(planner.GetCount(), 0);
    EXPECT_TRUE(planner.m_laneLabels.empty());
    EXPECT_EQ(planner.m_strTitle, QStringLiteral("Acts"));
    EXPECT_EQ(planner.m_nLength, 30);
}

TEST(PlannerBody, NewFileOpensEmptyAndIsStoredInFull)
{
    twtest::TempDir dir;
    const QString path = dir.write(QStringLiteral("plan.tml"), std::string(4, '\0'));
    CTimelineDoc doc;
    QString error;
    ASSERT_TRUE(doc.OnOpenDocument(path, &error)) << error.toStdString();
    EXPECT_EQ(doc.Planner().GetCount(), 0);
    doc.SetModifiedFlag();
    ASSERT_TRUE(doc.DoFileSave(&error)) << error.toStdString();
    CPlannerData fresh;
    EXPECT_EQ(twtest::readFile(path), Store(fresh));
}

TEST(PlannerBody, CountsBeyondTheBytesLeftAreRefusedBeforeAllocating)
{
    Bytes items;
    items.i32(243517).str({}).i32(1).i32(1).i32(2020).i32(120).i32(0).i32(50000000);
    Bytes labels;
    labels.i32(243517).str({}).i32(1).i32(1).i32(2020).i32(120).i32(0).i32(0).i32(20000000).str({}).i32(1);
    Bytes negative;
    negative.i32(243517).str({}).i32(1).i32(1).i32(2020).i32(120).i32(0).i32(-1);
    for (const std::string& body : {items.str(), labels.str(), negative.str(), FullPlanner().substr(0, 300)}) {
        CPlannerData planner;
        EXPECT_THROW(Load(planner, body), tw::ArchiveError);
    }
}

TEST(PlannerBody, LoadingBoundsScaleDaysAndLengthButKeepsMonthThirteenAndZeroDays)
{
    const struct { double scale; int days; int length; int month; double wantScale; int wantDays; int wantLength; } cases[] = {
        {0.0, 120, 25, 1, 0.25, 120, 25},
        {1000.0, 0, 25, 13, 32.0, 0, 25},
        {std::nan(""), -5, -3, 1, 1.0, 0, 0},
        {-2.0, 10, 4, 13, 0.25, 10, 4},
        {2.0, 10, 4, 2, 2.0, 10, 4},
    };
    for (const auto& c : cases) {
        Bytes b;
        b.i32(243517).str({}).i32(1).i32(c.month).i32(2020).i32(c.days).i32(0).i32(0).i32(0).dbl(c.scale).i32(0)
            .i32(1).i32(c.length).str({}).i32(0).i32(1).u8(0);
        CPlannerData planner;
        Load(planner, b.str());
        EXPECT_EQ(planner.m_dScale, c.wantScale) << c.scale;
        EXPECT_EQ(planner.m_nDays, c.wantDays);
        EXPECT_EQ(planner.m_nLength, c.wantLength);
        EXPECT_EQ(planner.m_nStartMonth, c.month);
    }
}

TEST(PlannerModel, IdsAreNeverReusedAndSurviveTheFile)
{
    CPlannerData planner;
    planner.AddItem(0xFF, 0, 1, 0, 0);
    planner.AddItem(0xFF, 1, 2, 0, 0);
    planner.m_items.pop_back();
    EXPECT_EQ(planner.AddItem(0xFF, 2, 3, 0, 0)->m_nId, 3);
    planner.RemoveAll();
    EXPECT_EQ(planner.AddItem(0xFF, 2, 3, 0, 0)->m_nId, 4);
    EXPECT_EQ(planner.m_bModified, 0);
    CPlannerData back;
    Load(back, Store(planner));
    EXPECT_EQ(back.AddItem(0xFF, 0, 1, 0, 0)->m_nId, 5);
}

TEST(PlannerModel, LinkedItemsFollowTheirDocumentsAndKeepWhatIsGone)
{
    CPlannerData planner;
    CPlannerItem* tagged = planner.AddItem(0x111111, 0, 1, 0, 0);
    tagged->m_nLinkId = 10;
    CPlannerItem* untagged = planner.AddItem(0x222222, 0, 1, 1, 0);
    untagged->m_nLinkId = 11;
    CPlannerItem* gone = planner.AddItem(0x333333, 0, 1, 2, 0);
    gone->m_nLinkId = 12;
    gone->m_strCaption = QStringLiteral("Old title");
    CPlannerItem* untitled = planner.AddItem(0x444444, 0, 1, 3, 0);
    untitled->m_nLinkId = 13;
    untitled->m_strCaption = QStringLiteral("Kept");
    TraitsItemList links;
    links.AddItem(QStringLiteral("Ada"), 0xABCDEF, 6, 10, 2);
    links.AddItem(QStringLiteral("Mill"), 0x123456, 12, 11, 0);
    links.AddItem(QString(), 0x999999, 7, 13, 1);
    planner.UpdateLinkedItems(links);
    EXPECT_EQ(tagged->m_strCaption, QStringLiteral("Ada"));
    EXPECT_EQ(tagged->m_crColor, 0xABCDEFu);
    EXPECT_EQ(tagged->m_nColorTag, 2);
    EXPECT_EQ(tagged->m_nLinkKind, 6);
    EXPECT_EQ(untagged->m_strCaption, QStringLiteral("Mill"));
    EXPECT_EQ(untagged->m_crColor, 0x222222u);
    EXPECT_EQ(untagged->m_nLinkKind, 12);
    EXPECT_EQ(gone->m_strCaption, QStringLiteral("Old title"));
    EXPECT_EQ(gone->m_crColor, 0x333333u);
    EXPECT_EQ(untitled->m_strCaption, QStringLiteral("Kept"));
    EXPECT_EQ(planner.m_bModified, 0);
}

TEST(PlannerTarget, OnlyWebPagesAndExistingDocumentsThatAreNotProgramsOpen)
{
    twtest::TempDir dir;
    const QString text = dir.write(QStringLiteral("notes.txt"), "plain");
    const QString program = dir.write(QStringLiteral("run.sh"), "#!/bin/sh\n");
    QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString launcher = dir.write(QStringLiteral("app.desktop"), "[Desktop Entry]\n");
    const struct { QString target; PlannerTargetKind kind; } cases[] = {
        {QStringLiteral("https://example.org/a?b=1"), PlannerTargetKind::Web},
        {QStringLiteral("HTTP://example.org"), PlannerTargetKind::Web},
        {QStringLiteral("http://"), PlannerTargetKind::Refused},
        {QStringLiteral("ftp://example.org/x"), PlannerTargetKind::Refused},
        {QStringLiteral("javascript:alert(1)"), PlannerTargetKind::Refused},
        {QStringLiteral("file://") + text, PlannerTargetKind::Refused},
        {text, PlannerTargetKind::Document},
        {program, PlannerTargetKind::Refused},
        {launcher, PlannerTargetKind::Refused},
        {dir.path(), PlannerTargetKind::Refused},
        {dir.file(QStringLiteral("missing.txt")), PlannerTargetKind::Refused},
        {QStringLiteral("notes.txt"), PlannerTargetKind::Refused},
        {QString(), PlannerTargetKind::Refused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyPlannerTarget(c.target), c.kind) << c.target.toStdString();
}

TEST(PlannerTarget, RefusedTargetIsNamedAndNeverHandedToTheOpener)
{
    twtest::TempDir dir;
    const QString program = dir.write(QStringLiteral("run.sh"), "#!/bin/sh\n");
    QFile(program).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    twtest::MessageBoxRecorder boxes;
    QStringList opened;
    tw::ui::Hooks hooks = tw::ui::hooks();
    hooks.openExternal = [&opened](const QString& t) {
        opened << t;
        return true;
    };
    const tw::ui::Hooks old = tw::ui::setHooks(hooks);
    EXPECT_FALSE(OpenPlannerTarget(nullptr, program));
    EXPECT_TRUE(boxes.lastText().contains(program));
    EXPECT_TRUE(OpenPlannerTarget(nullptr, QStringLiteral("https://example.org")));
    tw::ui::setHooks(old);
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.org")});
}
