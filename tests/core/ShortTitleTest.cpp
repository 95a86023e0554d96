// Tab titles shortened on whole characters.
#include <gtest/gtest.h>

#include "core/ShortTitle.h"

// A title is cut after its twentieth character as a reader counts them: a
// character outside the Basic Multilingual Plane (two UTF-16 units) or a
// letter with a combining accent is never cut in two.
TEST(ShortTitle, CutsOnWholeCharacters)
{
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");   // U+1D11E, a surrogate pair
    const QString eAcute = QStringLiteral("e\u0301");              // e and a combining acute
    const struct {
        const char* name;
        QString in, out;
    } cases[] = {
        {"none", QString(), QStringLiteral("<Text>")},
        {"20 letters", QString(20, u'a'), QString(20, u'a')},
        {"21 letters", QString(21, u'b'), QString(20, u'b') + QStringLiteral("...")},
        {"a pair across the cut", QString(19, u'c') + clef + QStringLiteral("dd"),
         QString(19, u'c') + clef + QStringLiteral("...")},
        {"20 pairs", clef.repeated(20), clef.repeated(20)},
        {"21 pairs", clef.repeated(21), clef.repeated(20) + QStringLiteral("...")},
        {"an accent across the cut", QString(19, u'f') + eAcute + QStringLiteral("g"),
         QString(19, u'f') + eAcute + QStringLiteral("...")},
    };
    for (const auto& c : cases) {
        const QString shown = tw::shortDocumentTitle(c.in);
        EXPECT_EQ(shown, c.out) << c.name;
        for (qsizetype i = 0; i < shown.size(); ++i)
            if (shown[i].isHighSurrogate())
                EXPECT_TRUE(i + 1 < shown.size() && shown[i + 1].isLowSurrogate()) << c.name << " at " << i;
    }
    EXPECT_EQ(tw::leftCharacters(QStringLiteral("abc"), 0), QString());
    EXPECT_EQ(tw::leftCharacters(clef + QStringLiteral("x"), 1), clef);
}
