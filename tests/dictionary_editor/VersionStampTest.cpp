/*
 * Checks that a version stamp keeps the typed major and minor numbers and ends in the current
 * date, with the clock pinned by a fixture so the expected texts hold on any day.
 */
#include <gtest/gtest.h>

#include "support/QtPrinters.h"
#include "dictionary_editor/VersionStamp.h"

namespace {
struct StampClock : ::testing::Test {
    StampClock() { SetStampClockForTesting([] { return QDateTime(QDate(2024, 3, 7), QTime(10, 30)); }); }
    // The clock is set outside the fixture, so an empty function replaces the pinned one before
    // later tests run.
    ~StampClock() override { SetStampClockForTesting({}); }
};
} // namespace

TEST_F(StampClock, DateStampIsTwoDigitYearMonthDay)
{
    EXPECT_EQ(FormatDateStamp(StampClockNow()), "24.03.07");
    EXPECT_EQ(FormatDateStamp(QDateTime(QDate(2009, 12, 31), QTime(23, 59))), "09.12.31");
}

TEST_F(StampClock, VersionKeepsMajorAndMinorAndTakesTodaysDate)
{
    // A minor is padded to two digits but not cut (3 gives 03, 345 stays); a lone "3" gives 1.00
    // like empty text, while leading letters give 0.00.
    const struct { const char* typed; const char* stamped; } cases[] = {
        {"1.0", "1.00.24.03.07"},
        {"1.05.24.03.02", "1.05.24.03.07"},
        {"2.3.7", "2.03.24.03.07"},
        {"3", "1.00.24.03.07"},
        {"", "1.00.24.03.07"},
        {"ver1.2", "0.00.24.03.07"},
        {"12.345.x", "12.345.24.03.07"},
    };
    for (const auto& c : cases) EXPECT_EQ(MakeVersionStamp(QString::fromUtf8(c.typed)), QString::fromUtf8(c.stamped)) << c.typed;
    // A second save on the same day gives the same stamp: the minor number never grows by itself.
    EXPECT_EQ(MakeVersionStamp(MakeVersionStamp(QStringLiteral("1.0"))), QStringLiteral("1.00.24.03.07"));
}
