#pragma once
// The content of a timeline document (".tml"): a sheet of 50 lanes under a
// time axis, with items placed on it in columns (days of a real-time axis, or
// sevenths of a unit of an item-based one), lane labels and the axis
// settings. Also the planner palette and the copy buffer shared by every
// timeline of the process. No windows.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QRect>
#include <QString>
#include <QStringList>

#include "documents/UndoSlot.h"
#include "imaging/ISImageEx.h"

namespace tw { class ArchiveReader; class ArchiveWriter; }
class TraitsItemList;

class CPlannerItem {
public:
    // Item kinds; the kind of a new item is the tool that made it.
    enum Kind : int { Bar = 0, Pin = 3, Thumbnail = 4, EventRange = 5, StartEvent = 6, Divider = 7, Label = 8,
                      Note = 9 };
    // What a note with no text shows. It is never the note's own text:
    // planners from older versions may hold it, and the note's text box
    // opens empty over it all the same.
    static constexpr const char* kNoteHint = "This is a note";
    // The caption a new item of a kind gets ("Pin", "Label", "Note"; none for
    // the rest). An item whose caption is still that shows it in the caption
    // field as the program's text, which the writer's first text replaces whole.
    static QString GivenCaption(int kind);
    QString ShownDescription() const
    {
        return m_nKind == Note && m_strDescription.isEmpty() ? QString::fromLatin1(kNoteHint) : m_strDescription;
    }

    CPlannerItem() = default;
    CPlannerItem(const CPlannerItem&) = delete;
    CPlannerItem& operator=(const CPlannerItem&) = delete;

    int32_t m_nTargetType = 0;   // 2 and 3: m_strTarget is opened on a double-click
    QString m_strTarget;
    CISImageEx m_picture;        // thumbnails only
    QRect m_rcHit;               // client pixels of the last paint; never stored
    int32_t m_nRowLock = 0;
    int32_t m_nRow = 0;
    double m_dStart = 0.0;
    double m_dEnd = 1.0;
    QString m_strCaption;
    QString m_strDescription;
    int32_t m_nConnection = -1;  // id of the item the arrow points to; -1 none
    int32_t m_nId = 0;
    uint32_t m_crColor = 0xFFFFFF;
    int32_t m_nKind = 0;
    int32_t m_nColorTag = 0;
    int32_t m_nLinkKind = 0;
    int32_t m_nLinkId = 0;

    // Pins, labels, thumbnails and notes are hit by their drawn shape; the rest are bars.
    bool IsShape() const { return m_nKind == Pin || m_nKind == Label || m_nKind == Thumbnail || m_nKind == Note; }
    bool IsBar() const { return m_nKind != Pin && m_nKind != Thumbnail && m_nKind != Label; }
    bool ShowsLinkMarker() const { return m_nLinkId != 0 || m_nTargetType > 1; }
    // Every field (the picture deep), the hit rectangle excepted.
    void CopyFrom(const CPlannerItem& other);
    // Every field with the picture shared (whichever side changes its pixels
    // copies them first): a copy for the undo.
    void ShareFrom(const CPlannerItem& other);
    // Whether the item shows and stores the same as another (pictures by their pixels).
    bool SameAs(const CPlannerItem& other) const;

    void Serialize(tw::ArchiveWriter& ar) const;
    // Throws tw::ArchiveError for a short or damaged body.
    void Serialize(tw::ArchiveReader& ar);

private:
    void CopyFields(const CPlannerItem& other);
};

// What an undo step of a planner keeps: its items, lane labels and axis
// settings (not its zoom, which is how it is looked at).
struct PlannerUndoState {
    std::vector<std::unique_ptr<CPlannerItem>> items;
    std::vector<QString> laneLabels;
    std::vector<uint32_t> laneRows;
    int32_t startDay = 0, startMonth = 0, startYear = 0, days = 0, weekStart = 0, type = 0, length = 0;
    QString unit;
    uint32_t tint = 0;
};

// Calendar arithmetic of the real-time axis on 64-bit numbers: exact, and
// free of overflow, for every int32 day, month and year a file may hold.
// The day number of a date (days since 1 January 1970, proleptic Gregorian);
// a month outside 1..12 counts into the years before or after (13 of a year
// is January of the next), the day from the first of that month.
int64_t PlannerDayNumber(int64_t day, int64_t month, int64_t year);
// 0 Sunday .. 6 Saturday of a day number.
int PlannerWeekdayOf(int64_t dayNumber);
// Days of a month: 28/29 for February, 31 for 1 3 5 7 8 10 12, 30 else (also outside 1..12).
int PlannerDaysInMonth(int64_t month, int64_t year);
// 0 Sunday .. 6 Saturday of a date, months outside 1..12 as PlannerDayNumber takes them.
int PlannerWeekday(int64_t day, int64_t month, int64_t year);

// One column of a real-time axis as its header names it.
struct PlannerAxisDay {
    int64_t day = 1, month = 1, year = 1;
    int weekday = 0;   // 0 Sunday .. 6 Saturday
    friend bool operator==(const PlannerAxisDay&, const PlannerAxisDay&) = default;
};

class CPlannerData {
public:
    using UndoStep = UndoSlot<CPlannerData, PlannerUndoState>::Step;
    static constexpr int32_t kMagic = 243517;
    // What a calendar shows: no date of the axis lies before 1 January of
    // year 1 or after 31 December 9999.
    static constexpr int kFirstYear = 1;
    static constexpr int kLastYear = 9999;
    static constexpr int kRows = 50;
    static constexpr double kMinScale = 0.25;
    static constexpr double kMaxScale = 32.0;
    // The smallest item body: the fixed fields, three empty strings, an empty picture and the end byte.
    static constexpr uint64_t kMinItemBytes = 4 + 8 + 8 + 1 + 1 + 4 * 9 + 1 + 8 + 1;

    CPlannerData() = default;
    CPlannerData(const CPlannerData&) = delete;
    CPlannerData& operator=(const CPlannerData&) = delete;

    std::vector<std::unique_ptr<CPlannerItem>> m_items;
    std::vector<QString> m_laneLabels;
    std::vector<uint32_t> m_laneRows;   // parallel to m_laneLabels
    int32_t m_nStartDay = 1;
    int32_t m_nStartMonth = 1;
    int32_t m_nStartYear = 2020;
    int32_t m_nDays = 120;
    int32_t m_nWeekStart = 0;           // 0 Sunday, 1 Monday
    QString m_strTitle;
    int32_t m_nReserved = 0;
    double m_dScale = 1.0;
    uint32_t m_crTint = 0xFFD8B6;
    int32_t m_nType = 0;                // 0 item-based, 1 real-time
    int32_t m_nLength = 25;
    QString m_strUnit = QStringLiteral("Chapter");
    int32_t m_bModified = 0;
    int32_t m_nNextId = 1;

    int GetCount() const { return int(m_items.size()); }
    CPlannerItem* GetAt(int index) const
    {
        return index >= 0 && index < GetCount() ? m_items[size_t(index)].get() : nullptr;
    }
    // The index of the first item with this id; -1 none.
    int FindById(int32_t id) const;
    // Columns of the axis: the number of days, or (length + 1) x 7 units' sevenths.
    int Columns() const;

    // The real-time axis. Its start date's day number.
    int64_t StartDayNumber() const { return PlannerDayNumber(m_nStartDay, m_nStartMonth, m_nStartYear); }
    // The number of days the axis can have from its start without leaving the
    // calendar (0 when the start itself lies outside it).
    int64_t MaxDays() const;
    // Whether the start date lies within the calendar.
    bool StartInCalendar() const;
    // Moves a start date outside the calendar to its nearest end (1 January 1
    // or 31 December 9999) and cuts the number of days to MaxDays.
    void KeepWithinCalendar();
    // The date of a column: the start date, then one day after another; a day
    // past its month's last day begins the next month, months outside 1..12
    // have 30 days, and a month past 12 is followed by January of the next
    // year (month 13 of 2020 is a 30-day "January 2020" before January 2021).
    // Any column is reached directly, without walking the days before it.
    PlannerAxisDay AxisDay(int64_t column) const;

    // A new item with the defaults and these fields, the next id, appended.
    // Does not mark the data modified.
    CPlannerItem* AddItem(uint32_t color, double start, double end, int32_t row, int32_t kind);
    // Takes caption, colour, colour tag and kind from the project list for
    // every linked item whose document is found with a non-empty title.
    void UpdateLinkedItems(const TraitsItemList& links);
    // Deletes every item and lane label and forgets the undo; axis settings,
    // title and next id stay.
    void RemoveAll();

    // --- undo -------------------------------------------------------------------
    // Every command that changes the items, the lane labels or the axis
    // settings opens an UndoStep first; Undo takes back the latest change (a
    // second Undo, or Redo, brings it again). Typing in one field of one item
    // goes on as one step (UndoStep with a merge key).
    void Undo() { m_undo.Undo(*this); }
    void Redo() { m_undo.Redo(*this); }
    bool CanUndo() const { return m_undo.CanUndo(); }
    bool CanRedo() const { return m_undo.CanRedo(); }
    UndoSlot<CPlannerData, PlannerUndoState>& Undos() { return m_undo; }
    PlannerUndoState CaptureUndo() const;
    bool MatchesUndo(const PlannerUndoState& state) const;
    void ExchangeUndo(PlannerUndoState& state);
    int& UndoModified() { return m_bModified; }
    // The label of a row (the first one stored for it); empty when none.
    QString LaneLabel(int row) const;
    // Replaces the first label of the row, or appends one.
    void SetLaneLabel(int row, const QString& text);
    // SetLaneLabel for the time a recovery copy is taken: returns what puts
    // the labels back as they were (empty when the label is already the text).
    std::function<void()> PutLaneLabelForCopy(int row, const QString& text);

    // The ".tml" body. Loading: a wrong magic leaves the planner empty with
    // its settings; a short or damaged body throws tw::ArchiveError (the
    // items read so far stay). Scale is clamped to 0.25..32, number of days
    // and length to 0 or more, and the real-time axis kept within the
    // calendar (KeepWithinCalendar). Both directions clear the modified flag.
    void Serialize(tw::ArchiveWriter& ar);
    void Serialize(tw::ArchiveReader& ar);

    // The pictures the file stores: the pixels they take when read back (what
    // an added picture is checked against), and a note naming each one kept
    // as a placeholder.
    uint64_t PicturePixels() const;
    void CollectPlaceholderNotes(QStringList& notes) const;

private:
    UndoSlot<CPlannerData, PlannerUndoState> m_undo;
};

// The planner palette: new items get entry (items before it) modulo 14.
uint32_t PlannerPaletteColor(int itemCount);

// The copy buffer of planner items, shared by every timeline for the life of the process.
struct PlannerClipboard {
    CPlannerItem item;
    bool filled = false;
};
PlannerClipboard& plannerClipboard();
