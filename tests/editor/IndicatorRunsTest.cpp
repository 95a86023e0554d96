// The walks over indicator runs give what testing every position gives.
#include <gtest/gtest.h>

#include <random>

#include "editor/CQuorvelWriterCtrl.h"
#include "editor/IndicatorRuns.h"
#include "support/TestSupport.h"

#include <Qsci/qsciscintillabase.h>

namespace {

using S = QsciScintillaBase;

class EditorRuns : public IndicatorRuns {
public:
    explicit EditorRuns(CQuorvelWriterCtrl& c) : m_c(c) {}
    int Length() override { return int(m_c.Sci(S::SCI_GETLENGTH)); }
    int ValueAt(int k, int p) override { return int(m_c.Sci(S::SCI_INDICATORVALUEAT, k, p)); }
    int RunStart(int k, int p) override { return int(m_c.Sci(S::SCI_INDICATORSTART, k, p)); }
    int RunEnd(int k, int p) override { return int(m_c.Sci(S::SCI_INDICATOREND, k, p)); }

private:
    CQuorvelWriterCtrl& m_c;
};

void fill(CQuorvelWriterCtrl& c, int kind, int from, int length)
{
    c.Sci(S::SCI_SETINDICATORCURRENT, kind);
    c.Sci(S::SCI_SETINDICATORVALUE, kind);
    c.Sci(S::SCI_INDICATORFILLRANGE, from, length);
}

// Position by position, as a reference.
std::vector<std::pair<int, int>> naiveRanges(IndicatorRuns& r, int kind)
{
    std::vector<std::pair<int, int>> out;
    const int n = r.Length();
    for (int p = 0; p < n; ++p) {
        if (!r.ValueAt(kind, p))
            continue;
        int e = p;
        while (e < n && r.ValueAt(kind, e))
            ++e;
        out.emplace_back(p, e);
        p = e;
    }
    return out;
}

// The ranges the run walk collects (every one tagged with its kind).
std::vector<std::pair<int, int>> collected(IndicatorRuns& r, int kind)
{
    std::vector<int32_t> s, e, k;
    CollectIndicatorRanges(r, kind, s, e, k);
    std::vector<std::pair<int, int>> out;
    for (size_t i = 0; i < s.size(); ++i)
        out.emplace_back(s[i], e[i]);
    EXPECT_EQ(k, std::vector<int32_t>(s.size(), kind));
    return out;
}

int naiveNext(IndicatorRuns& r, int p, int first, int last)
{
    const int n = r.Length();
    const auto marked = [&](int q) {
        for (int k = first; k <= last; ++k)
            if (r.ValueAt(k, q))
                return true;
        return false;
    };
    while (p < n && marked(p))
        ++p;
    while (p < n && !marked(p))
        ++p;
    return p < n ? p : -1;
}

} // namespace

TEST(IndicatorRuns, CollectsEveryRangeAndFindsTheNextMarker)
{
    twtest::ensureApp();
    CQuorvelWriterCtrl ctrl;
    const std::string text(2000, 'x');
    ctrl.SendScintilla(S::SCI_APPENDTEXT, uintptr_t(text.size()), text.c_str());
    EditorRuns runs(ctrl);
    const int n = int(text.size());

    // No marker at all: nothing, and nothing to find.
    EXPECT_TRUE(collected(runs, 10).empty());
    EXPECT_EQ(FindNextMarkedPosition(runs, 0, 10, 14), -1);

    // The edges: all but the last byte, the last byte alone, the whole text.
    fill(ctrl, 10, 0, n - 1);
    fill(ctrl, 12, n - 1, 1);
    fill(ctrl, 13, 0, n);
    for (int kind : {10, 12, 13})
        EXPECT_EQ(collected(runs, kind), naiveRanges(runs, kind)) << kind;

    // Random overlapping markers of every kind agree with the reference walk.
    for (int kind = 10; kind <= 14; ++kind) {
        ctrl.Sci(S::SCI_SETINDICATORCURRENT, kind);
        ctrl.Sci(S::SCI_INDICATORCLEARRANGE, 0, n);
    }
    std::mt19937 rnd(7);
    for (int i = 0; i < 60; ++i)
        fill(ctrl, 10 + int(rnd() % 5), int(rnd() % uint32_t(n - 20)), 1 + int(rnd() % 19));
    for (int kind = 10; kind <= 14; ++kind)
        EXPECT_EQ(collected(runs, kind), naiveRanges(runs, kind)) << kind;
    for (int p = 0; p < n; p += 7)
        EXPECT_EQ(FindNextMarkedPosition(runs, p, 10, 14), naiveNext(runs, p, 10, 14)) << p;
}
