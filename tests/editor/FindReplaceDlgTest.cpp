// The Find and Replace window over the editing component's target search.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include "editor/EditorTestSupport.h"
#include "editor/FindReplaceDlg.h"

using namespace edtest;

TEST(FindReplaceDlg, FindsReplacesAndReplacesAllAsOneStep)
{
    twtest::ensureApp();
    CQuorvelWriterCtrl ctrl;
    const char* text = "Tide and tide again; the TIDE turned.";
    ctrl.SendScintilla(S::SCI_APPENDTEXT, uintptr_t(std::strlen(text)), text);
    ctrl.Sci(S::SCI_EMPTYUNDOBUFFER);
    FindReplaceDlg dlg(&ctrl);
    dlg.SetReplaceMode(true);
    dlg.SetFindText(QStringLiteral("tide"));
    dlg.findChild<QLineEdit*>(QStringLiteral("ReplaceWith"))->setText(QStringLiteral("sea"));
    BeepRecorder beeps;

    ASSERT_TRUE(dlg.FindNext());
    EXPECT_EQ(ctrl.Sci(S::SCI_GETSELECTIONSTART), 0);
    EXPECT_EQ(ctrl.Sci(S::SCI_GETSELECTIONEND), 4);
    // Replace changes the selected match and moves to the next one.
    ASSERT_TRUE(dlg.Replace());
    EXPECT_EQ(ctrl.Sci(S::SCI_GETSELECTIONSTART), 8);

    // Match case: only the lower-case one is left after "sea and ".
    for (QCheckBox* box : dlg.findChildren<QCheckBox*>())
        if (box->text().contains(QStringLiteral("case")))
            box->setChecked(true);
    EXPECT_EQ(dlg.ReplaceAll(), 1);
    std::string now(size_t(ctrl.Sci(S::SCI_GETLENGTH)), '\0');
    ctrl.SendScintilla(S::SCI_GETTEXT, uintptr_t(now.size() + 1), now.data());
    EXPECT_EQ(now, "sea and sea again; the TIDE turned.");

    // Nothing more to find: a beep, the selection stays.
    ctrl.Sci(S::SCI_SETSEL, 0, 0);
    dlg.SetFindText(QStringLiteral("storm"));
    EXPECT_FALSE(dlg.FindNext());
    EXPECT_EQ(beeps.beeps, 1);
    // Replace All was one undo step.
    ctrl.Sci(S::SCI_UNDO);
    now.assign(size_t(ctrl.Sci(S::SCI_GETLENGTH)), '\0');
    ctrl.SendScintilla(S::SCI_GETTEXT, uintptr_t(now.size() + 1), now.data());
    EXPECT_EQ(now, "sea and tide again; the TIDE turned.");
}
