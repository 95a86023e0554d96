#pragma once
// What a manuscript document asks of the editor of its view: the text moves
// between the file and the editor only through here, and so do the markers,
// bookmarks and caret that the side file keeps. Positions are byte offsets in
// the editor's UTF-8 text; lines count from 0. Window thread only.
#include <cstdint>
#include <string_view>
#include <vector>

#include <QString>

class ManuscriptEditorLink {
public:
    virtual ~ManuscriptEditorLink() = default;

    // Empties the text, its undo history and every line marker.
    virtual void ClearText() = 0;
    // Appends the bytes to the empty editor without undo, then empties the undo
    // history, sets the save point and puts the caret at 0; a read-only file
    // makes the editor read-only.
    virtual void LoadText(std::string_view bytes, bool readOnly) = 0;
    // As LoadText, for a long file read on a worker: once the read has started
    // the editor is emptied (as ClearText), and it takes the text whole at a
    // later turn of the event loop (or at once, when the text is asked for or
    // the writer acts on it). The markers, bookmarks, caret and count given
    // meanwhile are applied once the text is in. False when it cannot, with the
    // editor as it was: the caller reads the file itself.
    virtual bool LoadFileInBackground(const QString& /*path*/, bool /*readOnly*/) { return false; }
    // The whole text; valid until the editor changes.
    virtual std::string_view TextBytes() = 0;
    // Changed since the last save point.
    virtual bool IsTextModified() = 0;
    virtual void SetSavePoint() = 0;

    // Appends every range marked with kind (10 to 14), in text order.
    virtual void CollectMarkers(int kind, std::vector<int32_t>& starts, std::vector<int32_t>& ends,
                                std::vector<int32_t>& kinds) = 0;
    // Appends every bookmarked line, ascending.
    virtual void CollectBookmarks(std::vector<int32_t>& lines) = 0;
    // Marks the stored ranges; ranges that start past the end of the text are
    // dropped and ends are clipped to it; kinds other than 10 to 14 are dropped.
    virtual void RestoreMarkers(const std::vector<int32_t>& starts, const std::vector<int32_t>& ends,
                                const std::vector<int32_t>& kinds) = 0;
    // Replaces the bookmarks; lines past the last line are dropped.
    virtual void RestoreBookmarks(const std::vector<int32_t>& lines) = 0;
    // Markers and bookmarks to be given later for the text as it is now (a
    // side file that could not be read yet): from here on (for a text still
    // coming in, from when it is in) the editor follows every change of the
    // text for them, until StopFollowingEdits.
    virtual void FollowEditsForLaterMarks() = 0;
    // As FollowEditsForLaterMarks, for marks given for the text as it was
    // when the changes in followed (a recovery copy's, see MarkTrail::Save)
    // began: those changes count as followed too. Bytes that are not such a
    // trail ending at the text as it is now start a new one.
    virtual void ContinueFollowingEdits(std::string_view followed) = 0;
    virtual void StopFollowingEdits() = 0;
    // Moves markers and bookmarks given for the text as it was at
    // FollowEditsForLaterMarks to where the editor would show them now, had
    // they been restored then (see MarkTrail); unchanged when it follows none.
    virtual void MoveThroughEdits(std::vector<int32_t>& starts, std::vector<int32_t>& ends,
                                  std::vector<int32_t>& kinds, std::vector<int32_t>& lines) = 0;
    virtual int GetCaretPosition() = 0;
    // Ignores positions outside the text.
    virtual void GoToPosition(int position) = 0;

    // Set up after opening.
    virtual void SetModes(int highlightMode, int spellingMode) = 0;
    virtual void SetTitleAndColorTag(const QString& title, int revision, int colorTag, const QString& path) = 0;
    // Starts a new running count with the count the side file stored.
    virtual void RestartWordCount(int storedWords) = 0;
};
