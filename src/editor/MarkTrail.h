#pragma once
// Where markers and bookmarks given for a text as it was at some moment would
// be now, had they been in the editor while it was edited since. A text whose
// side file could not be read when it opened is edited without its marks;
// once the side file reads, its markers and bookmarks are taken through every
// change made since the opening, moved exactly the way the editing component
// moves its own indicators and line markers:
// - ranges of one kind form runs: ranges that touch or overlap are one run;
// - text inserted strictly inside a run joins it; text inserted at either
//   end of it does not;
// - text removed from a run shortens it, and a run removed whole is gone;
// - a line break inserted into a line moves the line's bookmark down with the
//   text only when it goes in at the line's start;
// - a line whose line break before it is removed brings its bookmark to the
//   line it joins; removing the whole text removes every bookmark;
// - markers the writer took off a range (of every kind), and a bookmark taken
//   off a line, go there too, and come back when that command is undone (the
//   text is then as it was when the command took them).
// Lines end at "\n", "\r\n" or a lone "\r", as the component counts them.
// Each change is kept in a few bytes (a run of typing in one), and line
// breaks as the line steps they make. No windows.
//
// Stored form (little-endian): int32 version 1, int32 length and int32 line
// count of the text at the start, int32 count of changes and for each int32
// position and int32 length (negative for a removal), int32 count of line
// steps and for each a byte kind (0 a line comes in, 1 a line joins the one
// before, 2 every line goes) and int32 line. Version 2 (a trail with marks
// taken off) goes on with int32 count (at least 1) of those and for each a
// byte kind (0 markers off a range, 1 a bookmark off a line, 2 the command
// undone), int32 count of changes and int32 count of line steps before it,
// int32 id of the command, int32 start and int32 end of the range (the line
// and 0 for a bookmark; 0 and 0 for an undo).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class MarkTrail {
public:
    // From now on, for a text of length bytes in lines lines as it is now:
    // marks given later are for that text.
    void Start(int length, int lines);
    void Stop();
    bool IsOn() const { return m_on; }
    // The length of the text after the changes followed so far.
    int Length() const { return m_length; }

    // The trail as bytes (a recovery copy keeps it beside its text), and
    // back: false, with the trail as it was, for bytes that are not a whole
    // trail whose changes fit the text they start from.
    std::string Save() const;
    bool Load(std::string_view bytes);

    // What the text looked like around a change just before it was made.
    struct Around {
        int line = 0;              // the line that holds the change's position
        bool atLineStart = false;  // the position is where that line starts
        char before = 0;           // the byte before the position (0 at the start)
        char after = 0;            // the byte after the change: at the position for an
                                   // insertion, after the removed bytes for a removal
                                   // (0 at the end of the text)
    };
    // Changes in the order they were made: bytes inserted at position, or
    // removed from there.
    void Inserting(int position, std::string_view bytes, const Around& around);
    void Removing(int position, std::string_view bytes, const Around& around);
    // The writer's command id took every marker off [from, to) of the text as
    // it is now, or the bookmark off line: the marks given later lose theirs
    // there too. A command done again (Redo) is given again with its id.
    void MarkersTakenOff(int id, int from, int to);
    void BookmarkTakenOff(int id, int line);
    // The command id was undone: what it took of the marks given later comes back.
    void TakingOffUndone(int id);

    // Markers given as parallel lists for the text at Start, taken as the
    // editor takes them then (a range starting past the end is dropped, one
    // ending past it is clipped) and moved through every change since: the
    // lists are replaced by the runs the editor would show now, by kind and
    // in text order.
    void MoveMarkers(std::vector<int32_t>& starts, std::vector<int32_t>& ends, std::vector<int32_t>& kinds) const;
    // The same for bookmarked lines (lines past the last line of the text at
    // Start are dropped): the lines they would be on now, ascending.
    void MoveBookmarks(std::vector<int32_t>& lines) const;

private:
    struct TextStep {
        int32_t position;
        int32_t length;   // inserted bytes; negative: removed bytes
    };
    struct LineStep {
        enum Kind : uint8_t { Insert, Remove, RemoveAll } kind;
        int32_t line;   // Insert: a line comes in before this one; Remove: this one joins the one before
    };
    // Marks taken off by a command of the writer's, or such a command undone,
    // after the first afterText changes and afterLines line steps.
    struct OffStep {
        enum Kind : uint8_t { Markers, Bookmark, Undone } kind;
        int32_t afterText;
        int32_t afterLines;
        int32_t id;
        int32_t from, to;   // Markers: the range; Bookmark: the line in from
    };
    void InsertLine(int line, bool atLineStart);
    void RemoveLine(int line);
    void TakeOff(const OffStep& step);

    bool m_on = false;
    int m_startLength = 0;
    int m_startLines = 1;
    int m_length = 0;
    std::vector<TextStep> m_text;
    std::vector<LineStep> m_lines;
    std::vector<OffStep> m_off;
};
