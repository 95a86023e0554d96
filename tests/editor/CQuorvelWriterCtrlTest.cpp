// The manuscript's editing control: its words stand where the component alone
// would put them while runs of spaces have a style of their own (styled far
// ahead, the text jumped over is styled when idle), and a control behind
// another tab wraps nothing until it is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QTabWidget>
#include <QTest>

#include "controls/WaitUntil.h"
#include "editor/CQuorvelWriterCtrl.h"
#include "editor/SpaceRuns.h"

#include <Qsci/qsciscintillabase.h>

using S = QsciScintillaBase;

namespace {

// The manuscript's default style and wrapping, on any control of the component.
void setUp(QsciScintillaBase& c)
{
    // With the UTF-8 code page every position the tests pass or read is a byte offset, so it can
    // index the std::string that holds the same text.
    c.SendScintilla(S::SCI_SETCODEPAGE, S::SC_CP_UTF8);
    c.SendScintilla(S::SCI_STYLESETSIZE, S::STYLE_DEFAULT, 11);
    c.SendScintilla(S::SCI_STYLESETFONT, uintptr_t(S::STYLE_DEFAULT), "DejaVu Sans");
    // Copies the default style into every other style, so it has to follow the size and font
    // calls; a style cleared before them would keep the old font.
    c.SendScintilla(S::SCI_STYLECLEARALL);
    c.SendScintilla(S::SCI_SETWRAPMODE, S::SC_WRAP_WHITESPACE);
    // Narrow enough that kParagraph takes several display lines, which allWrapped relies on.
    c.resize(420, 300);
}

// The text goes over as a C string, so it would end at an embedded NUL byte.
void setText(QsciScintillaBase& c, const std::string& text)
{
    c.SendScintilla(S::SCI_SETTEXT, uintptr_t(0), text.c_str());
}

// A text that ends in a line break counts one more, empty line after it.
long lines(QsciScintillaBase& c)
{
    return c.SendScintilla(S::SCI_GETLINECOUNT);
}

// The display lines each text line takes now (1 for a line not wrapped yet),
// the last line aside.
std::vector<long> heights(QsciScintillaBase& c)
{
    std::vector<long> out;
    // A line's height is the distance from its first display line to that of the next one: starts
    // at 0 and 4 give a height of 4. The last line has no next one, so the loop stops before it.
    for (long line = 0; line + 1 < lines(c); ++line)
        out.push_back(c.SendScintilla(S::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(line + 1))
                      - c.SendScintilla(S::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(line)));
    return out;
}

// The display lines each text line takes once wrapped at the control's width.
std::vector<long> wrapped(QsciScintillaBase& c)
{
    std::vector<long> out;
    // The component lays out the line to answer, without waiting for idle wrapping; that makes
    // this the target heights() is compared with.
    for (long line = 0; line + 1 < lines(c); ++line)
        out.push_back(c.SendScintilla(S::SCI_WRAPCOUNT, static_cast<unsigned long>(line)));
    return out;
}

// Equal heights alone prove little, since with wrapping off both lists would be all ones; hence no
// line may have height 1. It therefore suits only texts whose lines are all too long for the
// width.
bool allWrapped(QsciScintillaBase& c)
{
    const std::vector<long> now = heights(c);
    return now == wrapped(c) && std::count(now.begin(), now.end(), 1) == 0;
}

bool noneWrapped(QsciScintillaBase& c)
{
    const std::vector<long> now = heights(c);
    return std::count(now.begin(), now.end(), 1) == long(now.size());
}

// Plain ASCII with single spaces and no line break. Offsets further down lean on its wording: byte
// 4, for one, is the space after "Emma".
const std::string kParagraph =
    "Emma Woodhouse, handsome, clever, and rich, with a comfortable home and happy disposition, seemed to "
    "unite some of the best blessings of existence; and had lived nearly twenty-one years in the world with "
    "very little to distress or vex her.";

} // namespace

TEST(ManuscriptCtrl, WordsStandWhereTheComponentAlonePutsThem)
{
    // Besides plain prose: repeated spaces and a tab, characters of two and three bytes, spaces at
    // both ends of a line, an empty line, and a right-to-left line followed by a left-to-right
    // one.
    const std::vector<std::string> texts = {
        kParagraph,
        "Two  spaces,\ta tab, and three   more; then the end.",
        "caf\xC3\xA9 na\xC3\xAFve \xE2\x80\x94 \xE2\x80\x9CYes,\xE2\x80\x9D said Mr. Knightley."
        " T. A. Y. V. W. L' 'A' \"T\"",
        "   leading and trailing   \n\n       \nline after an empty one",
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80. \xCE\x93\xCE\xB5\xCE\xB9\xCE\xAC "
        "\xCF\x83\xCE\xBF\xCF\x85 \xCE\xBA\xCF\x8C\xCF\x83\xCE\xBC\xCE\xB5. Y'all \xE2\x80\x98A\xE2\x80\x99 fin.",
        "Shalom: \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D, said he.\nAnd then in English.",
    };
    // Zoom adds points to the font size, so the words are measured at 11 and at 15 points.
    for (int zoom : {0, 4}) {
        for (const std::string& text : texts) {
            CQuorvelWriterCtrl ctrl;
            QsciScintillaBase bare;
            for (QsciScintillaBase* c : {static_cast<QsciScintillaBase*>(&ctrl), &bare}) {
                setUp(*c);
                c->SendScintilla(S::SCI_SETZOOM, zoom);
                setText(*c, text);
                c->show();
            }
            // Styling may still be under way after show(); a style read too early would be the
            // unstyled 0.
            TW_WAIT_TRUE(ctrl.SendScintilla(S::SCI_GETENDSTYLED) == long(text.size()));
            std::string styles;
            // Gives the expected style of each byte, so the control is held to the same rule
            // SpaceRunStyles applies to the whole text in one go.
            tw::editor::SpaceRunStyles(text, 0, text.size(), char(CQuorvelWriterCtrl::kSpaceStyle), styles);
            for (size_t i = 0; i < text.size(); ++i) {
                const auto p = static_cast<long>(i);
                // Runs of spaces have their own style (not in a right-to-left
                // line): the component measures the words one by one.
                EXPECT_EQ(ctrl.SendScintilla(S::SCI_GETSTYLEAT, static_cast<unsigned long>(p)), long(styles[i])) << p;
                EXPECT_EQ(ctrl.SendScintilla(S::SCI_POINTXFROMPOSITION, 0UL, p),
                          bare.SendScintilla(S::SCI_POINTXFROMPOSITION, 0UL, p))
                    << "zoom " << zoom << " at " << p << " in: " << text;
                EXPECT_EQ(ctrl.SendScintilla(S::SCI_POINTYFROMPOSITION, 0UL, p),
                          bare.SendScintilla(S::SCI_POINTYFROMPOSITION, 0UL, p))
                    << "zoom " << zoom << " at " << p << " in: " << text;
            }
            // Both controls could agree while neither has wrapped yet, so the heights must also
            // match the finished wrap counts.
            TW_WAIT_TRUE(heights(ctrl) == heights(bare) && heights(ctrl) == wrapped(bare));
        }
    }
}

TEST(ManuscriptCtrl, ATextBehindAnotherTabIsWrappedOnlyOnceShown)
{
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += kParagraph + "\n";
    QTabWidget window;
    // No parent is needed here: addTab hands both controls to the tab widget, which deletes them.
    auto* front = new CQuorvelWriterCtrl;
    auto* behind = new CQuorvelWriterCtrl;
    for (CQuorvelWriterCtrl* c : {front, behind})
        setUp(*c);
    // The first tab added becomes the current one, so this order decides which control is hidden.
    window.addTab(front, QStringLiteral("Front"));
    window.addTab(behind, QStringLiteral("Behind"));
    window.resize(500, 400);
    window.show();
    setText(*front, text);
    // Text that comes in behind: the control is told, as the view tells it after a load.
    setText(*behind, text);
    behind->SyncWrapWithVisibility();
    EXPECT_TRUE(behind->IsHiddenBehind());
    // This is the mode the control has when shown, not the one in force: for the front control
    // below it still says whitespace while SCI_GETWRAPMODE says none.
    EXPECT_EQ(behind->WrapModeShown(), long(S::SC_WRAP_WHITESPACE));

    // The control in front wraps its whole text in idle steps; the one behind
    // costs nothing meanwhile.
    TW_WAIT_TRUE(allWrapped(*front));
    // Checked only after the front control has finished, so idle steps have had their chance to
    // run.
    EXPECT_TRUE(noneWrapped(*behind));

    // Where the text in front stood is where it stands when it comes back.
    const unsigned long docLine = 31;
    // The first visible line counts display lines, so the text line is converted, and only once
    // all wrapping is done; earlier the same text line would have a smaller number.
    front->SendScintilla(S::SCI_SETFIRSTVISIBLELINE, front->SendScintilla(S::SCI_VISIBLEFROMDOCLINE, docLine));
    const long top = front->SendScintilla(S::SCI_GETFIRSTVISIBLELINE);
    const std::vector<long> frontWraps = heights(*front);

    // Nothing waits between the switch and the checks, so both controls must change their wrap
    // mode while the tabs are being switched.
    window.setCurrentIndex(1);
    EXPECT_FALSE(behind->IsHiddenBehind());
    EXPECT_TRUE(front->IsHiddenBehind());
    EXPECT_EQ(behind->SendScintilla(S::SCI_GETWRAPMODE), long(S::SC_WRAP_WHITESPACE));
    EXPECT_EQ(front->SendScintilla(S::SCI_GETWRAPMODE), long(S::SC_WRAP_NONE));
    EXPECT_EQ(front->WrapModeShown(), long(S::SC_WRAP_WHITESPACE));
    TW_WAIT_TRUE(allWrapped(*behind));

    window.setCurrentIndex(0);
    EXPECT_EQ(front->SendScintilla(S::SCI_GETWRAPMODE), long(S::SC_WRAP_WHITESPACE));
    // Read before the wait below: the old place must be back at once, not after idle wrapping has
    // caught up.
    EXPECT_EQ(front->SendScintilla(S::SCI_GETFIRSTVISIBLELINE), top);
    EXPECT_EQ(front->SendScintilla(S::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(top)), long(docLine));
    TW_WAIT_TRUE(allWrapped(*front));
    EXPECT_EQ(heights(*front), frontWraps);
    // Lines above the top that wrapped late would have pushed the view, so the place is checked
    // again.
    EXPECT_EQ(front->SendScintilla(S::SCI_GETFIRSTVISIBLELINE), top);
}

TEST(ManuscriptCtrl, StylingFarAheadStylesTheScreenNowAndTheRestWhenIdle)
{
    std::string text;
    while (text.size() < (2u << 20))
        text += kParagraph + "\n";
    CQuorvelWriterCtrl ctrl;
    setUp(ctrl);
    setText(ctrl, text);
    ctrl.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ctrl));
    // A paint at the end of a long text (the caret where the writer left it).
    const long lastLine = lines(ctrl) - 1;
    // The text ends in a line break, so lastLine is empty and the paragraphs before it fill the
    // screen.
    ctrl.SendScintilla(S::SCI_SETFIRSTVISIBLELINE, ctrl.SendScintilla(S::SCI_VISIBLEFROMDOCLINE, lastLine - 5));
    // repaint() paints before it returns, where update() would only queue it; the two style checks
    // below thus run before any idle step.
    ctrl.viewport()->repaint();
    const auto styleAt = [&](size_t at) { return ctrl.SendScintilla(S::SCI_GETSTYLEAT, static_cast<unsigned long>(at)); };
    // early lies about 1 MiB into the text, far above the screen; late is the last space, before
    // "her."
    const size_t early = text.find(' ', text.size() / 2), late = text.rfind(' ');
    EXPECT_EQ(styleAt(late), CQuorvelWriterCtrl::kSpaceStyle);
    EXPECT_EQ(styleAt(early), 0);   // jumped over, styled when idle
    // A change in the text jumped over moves it along.
    ctrl.SendScintilla(S::SCI_INSERTTEXT, 50000UL, "A line put in.\n");
    const std::string now = text.substr(0, 50000) + "A line put in.\n" + text.substr(50000);
    // Reads about 2,100 bytes per poll instead of two million. As 997 is prime and longer than a
    // paragraph, the samples fall on changing places in the paragraph.
    const auto allStyled = [&] {
        for (size_t at = 0; at < now.size(); at += 997)
            if (styleAt(at) != (now[at] == ' ' ? CQuorvelWriterCtrl::kSpaceStyle : 0))
                return false;
        return true;
    };
    TW_WAIT_TRUE(allStyled());
    EXPECT_EQ(ctrl.SendScintilla(S::SCI_GETENDSTYLED), long(now.size()));
}

// Each change is made both in the control and in a plain string; the control, which restyles only
// from where its styling stopped, must then match a styling of the whole string from scratch.
TEST(ManuscriptCtrl, EveryStyleIsRightAfterEachKindOfChange)
{
    const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";   // a right-to-left word
    const std::string mark = "\xE2\x80\x8F";                         // a right-to-left mark
    std::string line;
    while (line.size() < 20000)
        line += kParagraph + " ";
    const std::string start = line + "\n" + kParagraph + " " + hebrew + " end.\n" + kParagraph + " " + mark
                              + " marked.\n" + kParagraph;
    // The removal comes first, then the insertion at the same offset, so a change with both
    // replaces text.
    struct Change {
        const char* what;
        long at;            // from the text's start; -1: the end of the first line
        long removed;
        std::string inserted;
    };
    const long firstEnd = long(line.size());
    // The first line, its break, the paragraph and one space come before it: this is the first
    // byte of the Hebrew word, and one further falls inside its two-byte first letter.
    const long inHebrew = firstEnd + 1 + long(kParagraph.size()) + 1;
    const long secondEnd = long(start.find('\n', size_t(firstEnd) + 1));
    const long inMark = long(start.find(mark));
    // Offsets count in the text as the earlier changes of the run left it: the space at 501 lands
    // right behind the "x" put in at 500.
    const std::vector<std::vector<Change>> runs = {
        {{"a letter", 500, 0, "x"}, {"a space", 501, 0, " "}, {"letters", 10, 0, "abc"}},
        {{"a space taken", 4, 1, ""}, {"a word taken", 100, 8, ""}, {"at the start", 0, 0, "  A"}},
        {{"at the end of the line", -1, 0, " z"}, {"at the text's end", 0, 0, ""}},
        {{"a right-to-left word", 300, 0, hebrew}, {"a letter after it", 302, 0, "q"}},
        {{"a right-to-left mark", 50, 0, mark}},
        {{"a line break", 700, 0, "\n"}, {"a letter on the new line", 701, 0, "y"}},
        {{"the line break taken", firstEnd, 1, ""}},
        {{"the right-to-left word taken", inHebrew, long(hebrew.size()), ""}},
        {{"a byte between two of one character", inHebrew + 1, 0, "a"}},
        {{"a letter taken from between", inHebrew + 2, 0, "b"}, {"", inHebrew + 2, 1, ""}},
        {{"a letter inside a mark", inMark + 1, 0, "a"}},
        {{"a letter taken from inside a mark", inMark + 2, 0, "b"}, {"", inMark + 2, 1, ""}},
        {{"a right-to-left line joined to the next", secondEnd, 1, ""}},
        {{"the right-to-left word taken, then a letter before it", inHebrew, long(hebrew.size()), ""},
         {"", inHebrew - 20, 0, "a"}},
        {{"letters typed over letters", 200, 5, "words"}, {"a space over a letter", 210, 1, " "}},
    };
    for (bool undo : {false, true}) {
        for (const std::vector<Change>& run : runs) {
            CQuorvelWriterCtrl ctrl;
            setUp(ctrl);
            setText(ctrl, start);
            ctrl.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&ctrl));
            // Styled as a paint asks for it: on from where styling stopped.
            const auto styleAll = [&] {
                // If a change leaves the end of styling too far on, the stale styles before it are
                // not redone here, and expectStyles finds them.
                ctrl.SendScintilla(S::SCI_COLOURISE,
                                   static_cast<unsigned long>(ctrl.SendScintilla(S::SCI_GETENDSTYLED)), -1L);
            };
            styleAll();
            // Without this the undo loop would go on past the changes and take back the setting of
            // the text too.
            ctrl.SendScintilla(S::SCI_EMPTYUNDOBUFFER);
            std::string text = start;
            const auto expectStyles = [&](const std::string& after) {
                styleAll();
                std::string styles;
                tw::editor::SpaceRunStyles(text, 0, text.size(), char(CQuorvelWriterCtrl::kSpaceStyle), styles);
                // Counted and reported once, since one early slip could otherwise give thousands
                // of failures.
                long wrong = 0, first = -1;
                for (size_t i = 0; i < text.size(); ++i)
                    if (ctrl.SendScintilla(S::SCI_GETSTYLEAT, static_cast<unsigned long>(i)) != long(styles[i])) {
                        ++wrong;
                        if (first < 0)
                            first = long(i);
                    }
                EXPECT_EQ(wrong, 0) << after << ": first wrong at " << first;
            };
            // The changes of a run are made one after another before any styling, then
            // each with styling between.
            for (bool between : {false, true}) {
                for (const Change& c : run) {
                    const long at = c.at < 0 ? long(text.find('\n')) : std::min<long>(c.at, long(text.size()));
                    if (c.removed > 0) {
                        ctrl.SendScintilla(S::SCI_DELETERANGE, static_cast<unsigned long>(at), c.removed);
                        text.erase(size_t(at), size_t(c.removed));
                    }
                    if (!c.inserted.empty()) {
                        ctrl.SendScintilla(S::SCI_INSERTTEXT, static_cast<unsigned long>(at), c.inserted.c_str());
                        text.insert(size_t(at), c.inserted);
                    }
                    // Compares lengths first, because after a mismatch every later offset would
                    // point at different bytes in the two texts.
                    ASSERT_EQ(ctrl.SendScintilla(S::SCI_GETLENGTH), long(text.size())) << c.what;
                    if (between)
                        expectStyles(c.what);
                }
                expectStyles(std::string("after ") + run.front().what);
                if (!undo)
                    continue;
                // Undone in one go with no styling between, so a single restyling has to cover all
                // the places touched.
                while (ctrl.SendScintilla(S::SCI_CANUNDO))
                    ctrl.SendScintilla(S::SCI_UNDO);
                text = start;
                expectStyles(std::string("undone: ") + run.front().what);
                // Redo and undo cancel out, so text still holds start; the styles they leave
                // behind are what the next pass builds on.
                while (ctrl.SendScintilla(S::SCI_CANREDO))
                    ctrl.SendScintilla(S::SCI_REDO);
                while (ctrl.SendScintilla(S::SCI_CANUNDO))
                    ctrl.SendScintilla(S::SCI_UNDO);
                ctrl.SendScintilla(S::SCI_EMPTYUNDOBUFFER);
            }
        }
    }
}
