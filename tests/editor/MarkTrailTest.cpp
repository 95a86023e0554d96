// Marks given late for a text as it was: moved through the changes made since,
// they land where the editor itself puts marks that were there all along.
#include <gtest/gtest.h>

#include <random>

#include "editor/EditorTestSupport.h"
#include "editor/MarkTrail.h"

using namespace edtest;

namespace {

struct Marks {
    std::vector<int32_t> starts, ends, kinds, lines;
};

// The editor's own markers and bookmarks, as runs and lines.
Marks shown(CQuorvelWriterView& view)
{
    Marks m;
    for (const Marker& r : markers(view)) {
        m.starts.push_back(r.start);
        m.ends.push_back(r.end);
        m.kinds.push_back(r.kind);
    }
    m.lines = bookmarks(view);
    return m;
}

std::string randomBytes(std::mt19937& random, int most)
{
    static const char kBytes[] = {'a', 'b', ' ', '\n', '\r', '\r', '\n', 'c'};
    std::string s(size_t(std::uniform_int_distribution<int>(1, most)(random)), 'a');
    for (char& c : s)
        c = kBytes[std::uniform_int_distribution<int>(0, 7)(random)];
    return s;
}

} // namespace

// A text with lines ending in "\n", "\r\n" and a lone "\r", marked at random,
// goes through random insertions, removals (the whole text too), markers
// taken off a range, bookmarks taken off a line, undos and redos; each round
// the editor's own marks are compared with the marks the trail moves from the
// text it started on, and with those a copy of the trail stored and read back
// moves.
TEST(MarkTrailTest, MovesMarksAsTheEditorMovesItsOwn)
{
    twtest::MessageBoxRecorder boxes;
    std::mt19937 random(20261217);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        CQuorvelWriterView view(2);
        const std::string text = randomBytes(random, 60);
        view.LoadText(text, false);
        const int length = int(text.size());
        const int lineCount = int(sci(view, S::SCI_GETLINECOUNT));
        Marks given;
        for (int i = std::uniform_int_distribution<int>(0, 20)(random); i > 0; --i) {
            const int start = std::uniform_int_distribution<int>(0, length - 1)(random);
            given.starts.push_back(start);
            given.ends.push_back(std::uniform_int_distribution<int>(start + 1, length + 3)(random));
            given.kinds.push_back(std::uniform_int_distribution<int>(10, 12)(random));
        }
        for (int i = std::uniform_int_distribution<int>(0, 12)(random); i > 0; --i)
            given.lines.push_back(std::uniform_int_distribution<int>(0, lineCount)(random));
        view.RestoreMarkers(given.starts, given.ends, given.kinds);
        view.RestoreBookmarks(given.lines);
        view.FollowEditsForLaterMarks();

        std::string done;
        for (int edit = 0; edit < 20; ++edit) {
            const int n = int(sci(view, S::SCI_GETLENGTH));
            const int what = std::uniform_int_distribution<int>(0, 11)(random);
            if (what == 10 && n > 0) {
                const int at = std::uniform_int_distribution<int>(0, n - 1)(random);
                const int to = std::uniform_int_distribution<int>(at + 1, n)(random);
                done += " markers off " + std::to_string(at) + "-" + std::to_string(to);
                select(view, at, to);
                view.OnCommand(CQuorvelWriterView::ID_REMOVE_MARKER);
            } else if (what == 11 && n > 0) {
                const int line = std::uniform_int_distribution<int>(0, int(sci(view, S::SCI_GETLINECOUNT)) - 1)(random);
                done += " bookmark off " + std::to_string(line);
                view.GetCtrl()->SendScintilla(S::SCI_GOTOLINE, static_cast<unsigned long>(line));
                view.OnCommand(CQuorvelWriterView::ID_DELETE_BOOKMARK);
            } else if (what < 4 || n == 0) {
                const int at = std::uniform_int_distribution<int>(0, n)(random);
                const std::string bytes = randomBytes(random, 5);
                done += " insert " + std::to_string(at);
                view.GetCtrl()->SendScintilla(S::SCI_INSERTTEXT, static_cast<unsigned long>(at), bytes.c_str());
            } else if (what < 7) {
                const int at = std::uniform_int_distribution<int>(0, n - 1)(random);
                const int count = std::uniform_int_distribution<int>(1, std::min(n - at, 8))(random);
                done += " remove " + std::to_string(at) + "+" + std::to_string(count);
                view.GetCtrl()->SendScintilla(S::SCI_DELETERANGE, static_cast<unsigned long>(at), count);
            } else if (what == 7) {
                done += " remove all";
                view.GetCtrl()->SendScintilla(S::SCI_DELETERANGE, 0UL, n);
            } else if (what == 8) {
                done += " undo";
                view.GetCtrl()->SendScintilla(S::SCI_UNDO);
            } else {
                done += " redo";
                view.GetCtrl()->SendScintilla(S::SCI_REDO);
            }
            SCOPED_TRACE(done);
            Marks moved = given;
            view.MoveThroughEdits(moved.starts, moved.ends, moved.kinds, moved.lines);
            const Marks now = shown(view);
            ASSERT_EQ(moved.starts, now.starts);
            ASSERT_EQ(moved.ends, now.ends);
            ASSERT_EQ(moved.kinds, now.kinds);
            ASSERT_EQ(moved.lines, now.lines);
            // Stored and read back (a recovery copy), the trail moves them the same.
            MarkTrail stored;
            ASSERT_TRUE(stored.Load(view.GetCtrl()->LaterMarks().Save()));
            EXPECT_EQ(stored.Length(), int(sci(view, S::SCI_GETLENGTH)));
            Marks again = given;
            stored.MoveMarkers(again.starts, again.ends, again.kinds);
            stored.MoveBookmarks(again.lines);
            ASSERT_EQ(again.starts, now.starts);
            ASSERT_EQ(again.ends, now.ends);
            ASSERT_EQ(again.lines, now.lines);
        }
    }
}
