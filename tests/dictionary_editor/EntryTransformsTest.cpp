/*
 * Checks the edits made to an entry's comma-separated text: the clean-up in NormaliseEntryText and
 * the tool commands run through TransformEntryText by their code. Verb forms come from a small
 * lexicon built here, and the shuffle draws from a fixed number, so each result is exact. The
 * random source is shared state and has to be put back after use.
 */
#include <gtest/gtest.h>

#include "dictionary_editor/DictionaryEditorIds.h"
#include "dictionary_editor/DictionaryEditorModel.h"
#include "dictionary_editor/EntryTransforms.h"
#include "language/PosLexicon.h"
#include "language/WordList.h"
#include "support/QtPrinters.h"

using namespace dicted;

namespace {
struct SmallLexicon : CPosLexicon {
    SmallLexicon() : CPosLexicon(false)
    {
        const uint8_t noun[5] = {21};
        for (const char* w : {"walk", "went", "dying"}) m_Words.AddTaggedWord(w, 0, 1, noun);
        const uint8_t past[5] = {38}, ing[5] = {39};
        m_Words.AddTaggedWord("walked", 0, 1, past);
        m_Words.AddTaggedWord("walking", 0, 1, ing);
        // The three lists run in parallel: index 0 ties go, went and gone together, which is how
        // "Go" finds "went" below.
        m_VerbTable.baseForms = {"go"};
        m_VerbTable.pastForms = {"went"};
        m_VerbTable.thirdForms = {"gone"};
    }
};

// The shuffle's draws, fixed for a test.
uint32_t g_draw = 0;
uint32_t fixedDraw() { return g_draw; }
} // namespace

TEST(EntryText, NormalisationCutsBreaksBlanksAndCommas)
{
    // In the first case the line break becomes a comma, the doubled comma shrinks to one and the
    // last comma goes, but the blank before it stays. Each blank pass halves the run: 4 to 2 to 1,
    // and 8 to 4 to 2.
    const struct { const char* in; const char* out; } cases[] = {
        {"large\r\nhuge,, big ,", "large, huge, big "},
        {"a, b,,,  \r\n", "a, b"},
        {"x    y", "x y"},          // two passes of the double-blank rule
        {"x        y", "x  y"},     // and no more than two
        {"\r\n", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DictionaryEditorModel::NormaliseEntryText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(EntryText, TransformsOfTheToolsStrip)
{
    SmallLexicon lexicon;
    // Words are compared without regard to case when repeats are dropped, and the first spelling
    // stays. A word the lexicon cannot turn, such as xyz, is kept as it was.
    const struct { int code; const char* in; const char* out; } cases[] = {
        {kToolLowerCase, "Big, big, BIG", "big"},
        {kToolLowerCase, "large\r\nhuge,, big ,", "large, huge, big"},
        {kToolSort, "cat, Apple, banana", "Apple, banana, cat"},
        {kToolSort, "cat, Cat", "cat"},                 // the repeat goes first
        {kToolShuffle, "alone", "alone"},
        {kToolShuffle, "", ""},
        {kToolPastForms, "walking, Go, xyz", "walked, went, xyz"},
        {kToolIngForms, "walked, die", "walking, dying"},
        {kToolBaseForms, "walked, walk, it", "walk, walk, it"},   // equal results both stay
        {kToolSelfReference, "Big , big", "Big , big"},   // not a transform
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransformEntryText(c.code, QString::fromUtf8(c.in), &lexicon), QString::fromUtf8(c.out))
            << c.code << " " << c.in;
}

TEST(EntryText, LexiconTransformsNeedALexiconOthersDoNot)
{
    const QString text = QStringLiteral("Walking , walking,,");
    // Without a lexicon the text comes back untouched, stray blanks and commas included; the other
    // tools still tidy it.
    for (int code : {kToolPastForms, kToolIngForms, kToolBaseForms})
        EXPECT_EQ(TransformEntryText(code, text, nullptr), text) << code;
    EXPECT_EQ(TransformEntryText(kToolLowerCase, text, nullptr), QStringLiteral("walking"));
    EXPECT_EQ(TransformEntryText(kToolSort, text, nullptr), QStringLiteral("Walking"));
}

TEST(EntryText, ShuffleSwapsFromTheEndWithTheProgramGenerator)
{
    // Draw 0 always picks the first word: c swaps with a, then b with c.
    g_draw = 0;
    lang::SetRandomSource(fixedDraw);
    EXPECT_EQ(TransformEntryText(kToolShuffle, QStringLiteral("a, b, c"), nullptr), QStringLiteral("b, c, a"));
    // The largest draw picks the word itself: nothing moves.
    g_draw = 0xFFFFFFFFu;
    // The draw is scaled to the range, not reduced by remainder: 0xFFFFFFFF % 3 is 0 and would
    // have moved the first word.
    EXPECT_EQ(TransformEntryText(kToolShuffle, QStringLiteral("a, b, c"), nullptr), QStringLiteral("a, b, c"));
    // Later tests would otherwise go on drawing from fixedDraw.
    lang::SetRandomSource(nullptr);
}
