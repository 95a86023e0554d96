#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/UiHooks.h"
#include "support/TestSupport.h"

using namespace tw::ui;

// A dialog no test answers would wait for a user who never comes: the runner
// turns it into a failure of the running test and goes on.
TEST(DialogGuard, AnUnansweredDialogFailsTheTestInsteadOfBlocking)
{
    struct Case { unsigned type; int answer; };
    for (const Case& c : {Case{MB_OK, IDOK}, Case{MB_YESNO, IDNO}, Case{MB_YESNOCANCEL, IDCANCEL}}) {
        int answer = 0;
        EXPECT_NONFATAL_FAILURE(answer = messageBox(nullptr, "Save the changes?", QString(), c.type),
                                "Save the changes?");
        EXPECT_EQ(answer, c.answer);
    }
    QString file;
    EXPECT_NONFATAL_FAILURE(file = getOpenFileName(nullptr, "Open Project", QString(), QString()), "Open Project");
    EXPECT_TRUE(file.isEmpty());
    uint32_t colour = 0x123456;
    bool chosen = true;
    EXPECT_NONFATAL_FAILURE(chosen = chooseColor(nullptr, colour), "colour dialog");
    EXPECT_FALSE(chosen);
    EXPECT_EQ(colour, 0x123456u);

    // A test that answers keeps its answers, and the guard is back afterwards.
    {
        twtest::MessageBoxRecorder answers({IDYES});
        EXPECT_EQ(messageBox(nullptr, "Delete?", QString(), MB_YESNO), IDYES);
    }
    EXPECT_NONFATAL_FAILURE(messageBox(nullptr, "Again?", QString(), MB_YESNO), "Again?");
}

// The error beep reaches the hook a test installs, with the icon it stands
// for, and its reason is shown with it.
TEST(UiHooks, BeepGoesThroughTheHook)
{
    Hooks h = hooks();
    std::vector<unsigned> beeps;
    QStringList reasons;
    h.beep = [&](unsigned type) { beeps.push_back(type); };
    h.showReason = [&](QWidget*, const QString& why) { reasons.push_back(why); };
    const Hooks old = setHooks(h);
    beep(nullptr, QStringLiteral("No bookmark below the caret."));
    beep(nullptr, QStringLiteral("Not found."), MB_ICONWARNING);
    setHooks(old);
    EXPECT_EQ(beeps, (std::vector<unsigned>{MB_ICONERROR, MB_ICONWARNING}));
    EXPECT_EQ(reasons, (QStringList{QStringLiteral("No bookmark below the caret."), QStringLiteral("Not found.")}));
}
