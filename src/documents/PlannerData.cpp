/*
 * Holds the planner's data: it works out dates for the calendar columns, keeps the items and lane
 * labels, and loads, saves and snapshots them. Dates go through day numbers counted from 1 January
 * 1970, which the start date check, the weekday and the axis days share. Loading empties the
 * planner, reads the fields in the order the writer puts them out and brings the start date, day
 * count, length and scale back into range. Undo works by capturing a state, comparing it with the
 * present contents and swapping the two. Lane labels live in two parallel lists, one of texts and
 * one of row numbers, that must grow and shrink together.
 */
#include "documents/PlannerData.h"

#include "imaging/PictureBudget.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "documents/SamePicture.h"
#include "items/TraitsItemList.h"
#include "platform/Archive.h"

// --- items -----------------------------------------------------------------------------

void CPlannerItem::CopyFrom(const CPlannerItem& other)
{
    // Copying an item onto itself must stop here, because the picture is freed below before it is
    // read from the source.
    if (&other == this)
        return;
    CopyFields(other);
    // Freed even when the source has no picture, so that the old one doesn't stay behind under the
    // new fields.
    m_picture.Free();
    if (!other.m_picture.IsEmpty())
        m_picture.Copy(other.m_picture);
}

// Like CopyFrom, but the picture is taken over with the picture's own ShareFrom instead of Copy.
// CaptureUndo uses it for each item of a snapshot.
void CPlannerItem::ShareFrom(const CPlannerItem& other)
{
    if (&other == this)
        return;
    CopyFields(other);
    m_picture.ShareFrom(other.m_picture);
}

// Compares the fields CopyFields copies, then the picture last, so the picture is looked at only
// when the rest agrees. Positions are compared exactly, without a tolerance. A new field must be
// added here and in CopyFields, or undo would miss a change to it.
bool CPlannerItem::SameAs(const CPlannerItem& o) const
{
    return m_nTargetType == o.m_nTargetType && m_strTarget == o.m_strTarget && m_nRowLock == o.m_nRowLock
           && m_nRow == o.m_nRow && m_dStart == o.m_dStart && m_dEnd == o.m_dEnd && m_strCaption == o.m_strCaption
           && m_strDescription == o.m_strDescription && m_nConnection == o.m_nConnection && m_nId == o.m_nId
           && m_crColor == o.m_crColor && m_nKind == o.m_nKind && m_nColorTag == o.m_nColorTag
           && m_nLinkKind == o.m_nLinkKind && m_nLinkId == o.m_nLinkId && SamePicture(m_picture, o.m_picture);
}

// Copies everything but the picture, including the id and the link id. A copy that is to stand
// beside its source in the same planner therefore needs a new id, or FindById finds whichever
// comes first.
void CPlannerItem::CopyFields(const CPlannerItem& other)
{
    m_nTargetType = other.m_nTargetType;
    m_strTarget = other.m_strTarget;
    m_nRowLock = other.m_nRowLock;
    m_nRow = other.m_nRow;
    m_dStart = other.m_dStart;
    m_dEnd = other.m_dEnd;
    m_strCaption = other.m_strCaption;
    m_strDescription = other.m_strDescription;
    m_nConnection = other.m_nConnection;
    m_nId = other.m_nId;
    m_crColor = other.m_crColor;
    m_nKind = other.m_nKind;
    m_nColorTag = other.m_nColorTag;
    m_nLinkKind = other.m_nLinkKind;
    m_nLinkId = other.m_nLinkId;
}

// The order and width of these writes are the file format. The reading overload must take the same
// fields in the same order, since nothing in the data marks where a field begins.
void CPlannerItem::Serialize(tw::ArchiveWriter& ar) const
{
    ar.writeI32(m_nRow);
    ar.writeDouble(m_dStart);
    ar.writeDouble(m_dEnd);
    ar.writeString(m_strCaption);
    ar.writeString(m_strDescription);
    ar.writeU32(m_crColor);
    ar.writeI32(m_nRowLock);
    ar.writeI32(m_nConnection);
    ar.writeI32(m_nId);
    ar.writeI32(m_nKind);
    ar.writeI32(m_nLinkKind);
    ar.writeI32(m_nLinkId);
    ar.writeI32(m_nColorTag);
    ar.writeI32(m_nTargetType);
    ar.writeString(m_strTarget);
    m_picture.Serialize(ar);
    ar.writeU8(0);
}

void CPlannerItem::Serialize(tw::ArchiveReader& ar)
{
    m_nRow = ar.readI32();
    m_dStart = ar.readDouble();
    m_dEnd = ar.readDouble();
    m_strCaption = ar.readString();
    m_strDescription = ar.readString();
    m_crColor = ar.readU32();
    m_nRowLock = ar.readI32();
    m_nConnection = ar.readI32();
    m_nId = ar.readI32();
    m_nKind = ar.readI32();
    m_nLinkKind = ar.readI32();
    m_nLinkId = ar.readI32();
    m_nColorTag = ar.readI32();
    m_nTargetType = ar.readI32();
    m_strTarget = ar.readString();
    m_picture.Serialize(ar);
    // The closing byte is read and dropped; left unread, it would shift the next item, or the
    // label count after the last one, by a byte.
    ar.readU8();
}

// --- calendar arithmetic ------------------------------------------------------------------

namespace {

// Division rounding down, where C++ rounds toward zero: -1 / 12 is 0, but FloorDiv(-1, 12) is -1.
// An exact quotient such as -12 / 12 stays -1. Dates before year 0 and months below 1 depend on
// this.
int64_t FloorDiv(int64_t a, int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Days since 1 January 1970 of a valid date (month 1..12), for any year an
// int64 holds a few thousand times over (the era arithmetic never overflows
// for the years an int32 can give).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // The year is counted from 1 March, so January and February belong to the year before and a
    // leap day falls at the very end, where it moves no other month.
    y -= m <= 2 ? 1 : 0;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;                                    // 0..399
    // Day of the year from 1 March: that day gives 0, 1 January gives 306 and 29 February gives
    // 365.
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // 0..365
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;            // 0..146096
    // 719468 is the number of days from 1 March of year 0 to 1 January 1970. For that date era is
    // 4, yoe 369 and doe 135080, and 4 * 146097 + 135080 - 719468 is 0.
    return era * 146097 + doe - 719468;
}

struct CivilDate {
    int64_t year, month, day;
};

// The inverse of DaysFromCivil, using the same 400-year eras and years that begin in March.
CivilDate CivilFromDays(int64_t z)
{
    z += 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;                                  // 0..146096
    // The corrections take out the leap days before dividing by 365. Day 1460 is the leap day
    // closing the fourth year: 1460 - 1 = 1459 gives year 3, where a plain division would give 4.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so 0 to 9 are March to December, and 10 and 11 are January and
    // February of the next calendar year, which the return adds.
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

const int64_t kFirstCalendarDay = DaysFromCivil(CPlannerData::kFirstYear, 1, 1);
const int64_t kLastCalendarDay = DaysFromCivil(CPlannerData::kLastYear, 12, 31);

} // namespace

// Takes months and days out of range and carries them over. Month 0 of 2024 is December 2023, and
// 31 February 2023 is 3 March 2023, because the day is only added to the first of the month.
int64_t PlannerDayNumber(int64_t day, int64_t month, int64_t year)
{
    const int64_t m = month - 1;
    const int64_t y = year + FloorDiv(m, 12);
    return DaysFromCivil(y, m - FloorDiv(m, 12) * 12 + 1, 1) + (day - 1);
}

// Returns 0 for Sunday to 6 for Saturday. The added 7 keeps days before 1970 in range: day -1
// gives (-1 + 7 + 4) % 7 = 3, a Wednesday.
int PlannerWeekdayOf(int64_t dayNumber)
{
    // 1 January 1970 was a Thursday.
    return int(((dayNumber % 7) + 7 + 4) % 7);
}

// A month outside 1 to 12 falls to the default and has 30 days, which AxisDay relies on for months
// before January.
int PlannerDaysInMonth(int64_t month, int64_t year)
{
    if (month == 2) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    default: return 30;
    }
}

int PlannerWeekday(int64_t day, int64_t month, int64_t year)
{
    return PlannerWeekdayOf(PlannerDayNumber(day, month, year));
}

// --- the planner ---------------------------------------------------------------------------

bool CPlannerData::StartInCalendar() const
{
    const int64_t start = StartDayNumber();
    return start >= kFirstCalendarDay && start <= kLastCalendarDay;
}

// Counts both the start day and the last calendar day, so a start on the last day still leaves 1.
// A start outside the calendar leaves 0.
int64_t CPlannerData::MaxDays() const
{
    return StartInCalendar() ? kLastCalendarDay - StartDayNumber() + 1 : 0;
}

// The start is put right before the day count, because MaxDays gives 0 for a start outside the
// calendar and the clamp would then wipe out the count. A start before the calendar moves to its
// first day, one after it to its last, which leaves room for one day.
void CPlannerData::KeepWithinCalendar()
{
    if (!StartInCalendar()) {
        const bool before = StartDayNumber() < kFirstCalendarDay;
        m_nStartDay = before ? 1 : 31;
        m_nStartMonth = before ? 1 : 12;
        m_nStartYear = before ? kFirstYear : kLastYear;
    }
    m_nDays = int32_t(std::clamp<int64_t>(m_nDays, 0, MaxDays()));
}

// Column 0 is the start date itself. The date is found by steps over whole spans and not by a loop
// over days, so a far column costs no more than a near one.
PlannerAxisDay CPlannerData::AxisDay(int64_t column) const
{
    PlannerAxisDay out;
    // Adding 7 after column % 7 keeps the result in 0 to 6 for a negative column too.
    out.weekday = int((PlannerWeekday(m_nStartDay, m_nStartMonth, m_nStartYear) + column % 7 + 7) % 7);
    int64_t day = m_nStartDay, month = m_nStartMonth, year = m_nStartYear;
    // The start month runs until its last day (a start past it ends it at once).
    const int64_t inFirst = std::max<int64_t>(0, PlannerDaysInMonth(month, year) - day);
    // With a start on 30 January inFirst is 1, so columns 0 and 1 are the 30th and 31st, and
    // column 2 goes on with left = 0, the first of February.
    if (column <= inFirst) {
        out.day = day + column;
        out.month = month;
        out.year = year;
        return out;
    }
    int64_t left = column - inFirst - 1;   // days after the first of the next month
    ++month;
    if (month > 12) {
        month = 1;
        ++year;
    }
    // Months before January have 30 days each.
    if (month < 1) {
        // Counts the months from this one up to month 0. For month -1 that is 2, or 60 days, so
        // left = 35 falls on day 6 of month 0.
        const int64_t months = 1 - month;
        if (left < months * 30) {
            out.day = left % 30 + 1;
            out.month = month + left / 30;
            out.year = year;
            return out;
        }
        left -= months * 30;
        month = 1;
    }
    const CivilDate date = CivilFromDays(DaysFromCivil(year, month, 1) + left);
    out.day = date.day;
    out.month = date.month;
    out.year = date.year;
    return out;
}

int CPlannerData::FindById(int32_t id) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_items[size_t(i)]->m_nId == id)
            return i;
    return -1;
}

// Type 1 has a column per day; other types have seven per unit of length and seven more, so a
// length of 3 gives 28. The product is formed in 64 bits, as a large length would overflow an int,
// and is capped at 1 << 24.
int CPlannerData::Columns() const
{
    if (m_nType == 1)
        return std::max(0, m_nDays);
    const int64_t columns = (int64_t(std::max(0, m_nLength)) + 1) * 7;
    return int(std::min<int64_t>(columns, 1 << 24));
}

QString CPlannerItem::GivenCaption(int kind)
{
    switch (kind) {
    case Pin: return QStringLiteral("Pin");
    case Label: return QStringLiteral("Label");
    case Note: return QStringLiteral("Note");
    default: return {};
    }
}

// The planner owns the item. The returned pointer stays good while the list grows, since the list
// holds pointers and not the items themselves, but after ExchangeUndo it may belong to the saved
// state.
CPlannerItem* CPlannerData::AddItem(uint32_t color, double start, double end, int32_t row, int32_t kind)
{
    auto item = std::make_unique<CPlannerItem>();
    item->m_crColor = color;
    item->m_dStart = start;
    item->m_dEnd = end;
    item->m_nRow = row;
    item->m_nKind = kind;
    item->m_nId = m_nNextId++;
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

// Brings captions and colours in line with the list entries the items are linked to. An item
// without a link (id 0), without a matching entry or with an empty entry text stays as it is.
void CPlannerData::UpdateLinkedItems(const TraitsItemList& links)
{
    for (auto& item : m_items) {
        if (item->m_nLinkId == 0)
            continue;
        const auto match = std::find_if(links.items.begin(), links.items.end(),
                                        [&item](const TraitsItem& l) { return l.linkId == item->m_nLinkId; });
        if (match == links.items.end() || match->text.isEmpty())
            continue;
        item->m_strCaption = match->text;
        // An entry without a colour tag leaves the item's colour alone, though the tag itself is
        // still taken over below.
        if (match->colorTag != 0)
            item->m_crColor = match->color;
        item->m_nColorTag = match->colorTag;
        item->m_nLinkKind = match->kind;
    }
}

// The undo history goes too, as its states describe the contents just removed. Title, dates, scale
// and the next id are kept.
void CPlannerData::RemoveAll()
{
    m_items.clear();
    m_laneLabels.clear();
    m_laneRows.clear();
    m_undo.Clear();
}

// Title, scale and the next id are not part of the state. Undo therefore doesn't turn the id
// counter back, and an item added afterwards doesn't get the id of one that was undone.
PlannerUndoState CPlannerData::CaptureUndo() const
{
    PlannerUndoState state;
    state.items.reserve(m_items.size());
    for (const auto& item : m_items) {
        auto copy = std::make_unique<CPlannerItem>();
        copy->ShareFrom(*item);
        state.items.push_back(std::move(copy));
    }
    state.laneLabels = m_laneLabels;
    state.laneRows = m_laneRows;
    state.startDay = m_nStartDay;
    state.startMonth = m_nStartMonth;
    state.startYear = m_nStartYear;
    state.days = m_nDays;
    state.weekStart = m_nWeekStart;
    state.type = m_nType;
    state.length = m_nLength;
    state.unit = m_strUnit;
    state.tint = m_crTint;
    return state;
}

namespace {

// The labels the lane column shows, by row: the first label stored for a row,
// none for an empty one (an empty label stored for a row that had none
// changes nothing the writer sees).
std::map<uint32_t, QString> ShownLanes(const std::vector<QString>& labels, const std::vector<uint32_t>& rows)
{
    std::map<uint32_t, QString> shown;
    // emplace keeps the first entry of a row, as LaneLabel does. Empty labels may be dropped only
    // after the loop: with "" and then "A" stored for row 2 the lane shows nothing, but dropping
    // "" earlier would let "A" through.
    for (size_t i = 0; i < rows.size() && i < labels.size(); ++i)
        shown.emplace(rows[i], labels[i]);
    std::erase_if(shown, [](const auto& lane) { return lane.second.isEmpty(); });
    return shown;
}

} // namespace

// Tells whether anything the state covers has changed. The items must agree in number and order as
// well as content, since the comparison is given both ends of both lists.
bool CPlannerData::MatchesUndo(const PlannerUndoState& s) const
{
    return ShownLanes(s.laneLabels, s.laneRows) == ShownLanes(m_laneLabels, m_laneRows) && s.startDay == m_nStartDay
           && s.startMonth == m_nStartMonth && s.startYear == m_nStartYear && s.days == m_nDays
           && s.weekStart == m_nWeekStart && s.type == m_nType && s.length == m_nLength && s.unit == m_strUnit
           && s.tint == m_crTint
           && std::equal(m_items.begin(), m_items.end(), s.items.begin(), s.items.end(),
                         [](const auto& a, const auto& b) { return a->SameAs(*b); });
}

// A swap, so the same state serves both ways: after an undo it holds what redo needs. Items change
// owner without being copied. A field added to PlannerUndoState has to be handled here, in
// CaptureUndo and in MatchesUndo.
void CPlannerData::ExchangeUndo(PlannerUndoState& s)
{
    std::swap(m_items, s.items);
    std::swap(m_laneLabels, s.laneLabels);
    std::swap(m_laneRows, s.laneRows);
    std::swap(m_nStartDay, s.startDay);
    std::swap(m_nStartMonth, s.startMonth);
    std::swap(m_nStartYear, s.startYear);
    std::swap(m_nDays, s.days);
    std::swap(m_nWeekStart, s.weekStart);
    std::swap(m_nType, s.type);
    std::swap(m_nLength, s.length);
    std::swap(m_strUnit, s.unit);
    std::swap(m_crTint, s.tint);
}

// Gives the first label stored for the row, or an empty text. The stored unsigned row is widened
// to 64 bits before comparing, so that row -1 doesn't match 4294967295.
QString CPlannerData::LaneLabel(int row) const
{
    for (size_t i = 0; i < m_laneRows.size(); ++i)
        if (int64_t(m_laneRows[i]) == row)
            return m_laneLabels[i];
    return {};
}

void CPlannerData::SetLaneLabel(int row, const QString& text)
{
    for (size_t i = 0; i < m_laneRows.size(); ++i) {
        if (int64_t(m_laneRows[i]) == row) {
            m_laneLabels[i] = text;
            return;
        }
    }
    m_laneLabels.push_back(text);
    m_laneRows.push_back(uint32_t(row));
}

// Sets a label and returns the function that takes the change back, or an empty function when
// nothing changed, which the caller must test before calling. The returned function refers to this
// planner and to a place in its lists, so it must run while both stand as they were left; several
// are to be run in reverse order.
std::function<void()> CPlannerData::PutLaneLabelForCopy(int row, const QString& text)
{
    for (size_t i = 0; i < m_laneRows.size(); ++i) {
        if (int64_t(m_laneRows[i]) != row)
            continue;
        if (m_laneLabels[i] == text)
            return {};
        QString old = std::exchange(m_laneLabels[i], text);
        return [this, i, old = std::move(old)] { m_laneLabels[i] = old; };
    }
    if (text.isEmpty())
        return {};
    m_laneLabels.push_back(text);
    m_laneRows.push_back(uint32_t(row));
    // Removes the last entry, which is the one added here only as long as no other label has been
    // added since.
    return [this] {
        m_laneLabels.pop_back();
        m_laneRows.pop_back();
    };
}

void CPlannerData::Serialize(tw::ArchiveWriter& ar)
{
    ar.writeI32(kMagic);
    ar.writeString(m_strTitle);
    ar.writeI32(m_nStartDay);
    ar.writeI32(m_nStartMonth);
    ar.writeI32(m_nStartYear);
    ar.writeI32(m_nDays);
    ar.writeI32(m_nWeekStart);
    ar.writeI32(GetCount());
    for (const auto& item : m_items)
        item->Serialize(ar);
    ar.writeI32(int32_t(m_laneLabels.size()));
    for (size_t i = 0; i < m_laneLabels.size(); ++i) {
        ar.writeString(m_laneLabels[i]);
        ar.writeU32(m_laneRows[i]);
    }
    ar.writeDouble(m_dScale);
    ar.writeI32(m_nReserved);
    ar.writeI32(m_nType);
    ar.writeI32(m_nLength);
    ar.writeString(m_strUnit);
    ar.writeU32(m_crTint);
    ar.writeI32(m_nNextId);
    ar.writeU8(0);
    // Writing counts as saving, so the modified mark is cleared, which is why this overload isn't
    // const.
    m_bModified = 0;
}

void CPlannerData::Serialize(tw::ArchiveReader& ar)
{
    // Done before the magic number is checked, so data of another kind leaves an empty planner
    // with its other fields unchanged and throws nothing here.
    RemoveAll();
    if (ar.readI32() != kMagic)
        return;
    m_strTitle = ar.readString();
    m_nStartDay = ar.readI32();
    m_nStartMonth = ar.readI32();
    m_nStartYear = ar.readI32();
    m_nDays = std::max(0, ar.readI32());
    // Needs the start date and the day count both read, and runs before anything uses them.
    KeepWithinCalendar();
    m_nWeekStart = ar.readI32();
    const int32_t count = ar.readI32();
    // Tested before the cast below, which would turn -1 into a huge unsigned count.
    if (count < 0)
        throw tw::ArchiveError("negative item count");
    ar.checkCount(uint64_t(count), kMinItemBytes);
    for (int32_t i = 0; i < count; ++i) {
        auto item = std::make_unique<CPlannerItem>();
        item->Serialize(ar);
        m_items.push_back(std::move(item));
    }
    const int32_t labels = ar.readI32();
    if (labels < 0)
        throw tw::ArchiveError("negative lane label count");
    ar.checkCount(uint64_t(labels), 5);
    for (int32_t i = 0; i < labels; ++i) {
        QString text = ar.readString();
        const uint32_t row = ar.readU32();
        m_laneLabels.push_back(std::move(text));
        m_laneRows.push_back(row);
    }
    const double scale = ar.readDouble();
    // NaN is caught first because std::clamp would hand it back unchanged, as its comparisons with
    // the limits are both false.
    m_dScale = std::isnan(scale) ? 1.0 : std::clamp(scale, kMinScale, kMaxScale);
    m_nReserved = ar.readI32();
    m_nType = ar.readI32();
    m_nLength = std::max(0, ar.readI32());
    m_strUnit = ar.readString();
    m_crTint = ar.readU32();
    m_nNextId = ar.readI32();
    ar.readU8();
    m_bModified = 0;
}

// Goes round the 14 colours: count 14 gives the first again, and a negative count stays within the
// table, -1 giving the last.
uint32_t PlannerPaletteColor(int itemCount)
{
    return kPaletteColors14[((itemCount % 14) + 14) % 14];
}

// One buffer for the whole program, made at the first call, so an item copied in one planner can
// be pasted in another.
PlannerClipboard& plannerClipboard()
{
    static PlannerClipboard buffer;
    return buffer;
}

// Counts the pictures of the present items, not those held only by undo states.
uint64_t CPlannerData::PicturePixels() const
{
    uint64_t pixels = 0;
    for (const auto& item : m_items)
        pixels += item->m_picture.StoredPixels();
    return pixels;
}

// Adds to the notes already in the list. An item without a caption is named by its position,
// counted from 1.
void CPlannerData::CollectPlaceholderNotes(QStringList& notes) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        const CPlannerItem& item = *m_items[i];
        if (!item.m_picture.IsPlaceholder())
            continue;
        const QString name = item.m_strCaption.isEmpty()
                                 ? QStringLiteral("the picture of item %1").arg(i + 1)
                                 : QStringLiteral("the picture of \"%1\"").arg(item.m_strCaption);
        notes << tw::imaging::PlaceholderNote(name, item.m_picture);
    }
}
