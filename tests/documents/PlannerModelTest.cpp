// The planner model: the ".tml" body byte for byte, the load clamps, the
// counts checked against the bytes left, linked items, ids, and the calendar
// arithmetic of the real-time axis.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <QDate>
#include <QFile>

#include "documents/PlannerData.h"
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

// --- calendar ---------------------------------------------------------------------------------

namespace {

// The weekday by a different road: the Gregorian calendar repeats every 400
// years (146,097 days, whole weeks), so any year is one of 2000..2399 and any
// day a number of days 0..6 after the first of its month.
int ReferenceWeekday(int64_t day, int64_t month, int64_t year)
{
    const int64_t m = month - 1;
    const int64_t shift = m >= 0 ? m / 12 : -((11 - m) / 12);
    const int64_t y = year + shift;
    const int64_t mm = m - shift * 12 + 1;
    const QDate first(int(2000 + ((y % 400) + 400) % 400), int(mm), 1);
    return int((first.dayOfWeek() % 7 + ((day - 1) % 7 + 7) % 7) % 7);
}

} // namespace

TEST(PlannerCalendar, WeekdaysOfEveryIntegerDateWithoutOverflow)
{
    const int64_t months[] = {INT32_MIN, -1, 0, 1, 2, 12, 13, INT32_MAX};
    const int64_t years[] = {INT32_MIN, -1, 0, 1, 1900, 2020, 9999, INT32_MAX};
    const int64_t days[] = {INT32_MIN, -1, 0, 1, 29, 31, INT32_MAX};
    for (int64_t month : months)
        for (int64_t year : years)
            for (int64_t day : days)
                EXPECT_EQ(PlannerWeekday(int(day), int(month), int(year)), ReferenceWeekday(day, month, year))
                    << day << "." << month << "." << year;
    EXPECT_EQ(PlannerWeekday(29, 2, 2020), 6);   // a Saturday
    EXPECT_EQ(PlannerWeekday(1, 13, 2020), PlannerWeekday(1, 1, 2021));
}

TEST(PlannerCalendar, AFileKeepsTheAxisWithinTheCalendar)
{
    const int64_t fromNewYear2020 = 2914635;   // 1 January 2020 to 31 December 9999
    const struct { int32_t day, month, year, days; int32_t wantDay, wantMonth, wantYear; int64_t wantDays; } cases[] = {
        {1, 1, 2020, 120, 1, 1, 2020, 120},
        {1, 13, 2020, 70, 1, 13, 2020, 70},                      // month 13 stays (January 2021)
        {1, 1, 2020, 100000000, 1, 1, 2020, fromNewYear2020},
        {1, 1, 2020, INT32_MAX, 1, 1, 2020, fromNewYear2020},
        {1, INT32_MIN, 2020, 120, 1, 1, 1, 120},
        {1, INT32_MAX, 2020, 120, 31, 12, 9999, 1},
        {INT32_MAX, 1, 2020, 5, 31, 12, 9999, 1},
        {1, 1, INT32_MIN, 5, 1, 1, 1, 5},
        {1, 1, INT32_MAX, 5, 31, 12, 9999, 1},
        {1, 1, 0, 5, 1, 1, 1, 5},
        {31, 12, 9999, 400, 31, 12, 9999, 1},
    };
    for (const auto& c : cases) {
        Bytes b;
        b.i32(243517).str({}).i32(c.day).i32(c.month).i32(c.year).i32(c.days).i32(0).i32(0).i32(0).dbl(1.0).i32(0)
            .i32(1).i32(25).str({}).i32(0).i32(1).u8(0);
        CPlannerData planner;
        Load(planner, b.str());
        SCOPED_TRACE(std::to_string(c.day) + "." + std::to_string(c.month) + "." + std::to_string(c.year));
        EXPECT_EQ(planner.m_nStartDay, c.wantDay);
        EXPECT_EQ(planner.m_nStartMonth, c.wantMonth);
        EXPECT_EQ(planner.m_nStartYear, c.wantYear);
        EXPECT_EQ(planner.m_nDays, c.wantDays);
    }
}

TEST(PlannerCalendar, AnyColumnIsTheDateTheDaysBeforeItLeadTo)
{
    // The axis as the header has always counted it: one day after another
    // from the start, a day past the month's end beginning the next month,
    // months outside 1..12 with 30 days, a month past 12 followed by January.
    struct Walk {
        int64_t day, month, year;
        int weekday;
        void Next()
        {
            weekday = (weekday + 1) % 7;
            if (++day > PlannerDaysInMonth(month, year)) {
                day = 1;
                if (++month > 12) {
                    month = 1;
                    ++year;
                }
            }
        }
    };
    const struct { int32_t day, month, year; } starts[] = {
        {1, 1, 2023}, {27, 2, 2020}, {1, 13, 2020}, {40, 1, 2020}, {-5, 1, 2020}, {1, -3, 2020}, {31, 12, 2399},
        {15, 7, 1},
    };
    for (const auto& s : starts) {
        CPlannerData planner;
        planner.m_nStartDay = s.day;
        planner.m_nStartMonth = s.month;
        planner.m_nStartYear = s.year;
        Walk w{s.day, s.month, s.year, PlannerWeekday(s.day, s.month, s.year)};
        for (int64_t c = 0; c <= 200000; ++c, w.Next()) {
            if (c > 800 && c % 997 != 0)
                continue;
            const PlannerAxisDay want{w.day, w.month, w.year, w.weekday};
            ASSERT_EQ(planner.AxisDay(c), want) << s.day << "." << s.month << "." << s.year << " column " << c;
        }
    }
}
