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

// In a read-only text the first refused change ends Replace All and Replace:
// one question, nothing counted, nothing changed. Allowed, every match goes.
TEST(FindReplaceDlg, ReadOnlyTextAsksOnceAndCountsOnlyRealReplacements)
{
    twtest::ensureApp();
    const struct {
        const char* name;
        bool all;
        std::vector<int> answers;   // later questions are answered Yes: a user who gives in
        int replaced;
        std::string text;
    } cases[] = {
        {"Replace All refused", true, {tw::ui::IDNO}, 0, "tide and tide and tide"},
        {"Replace All allowed", true, {tw::ui::IDYES}, 3, "sea and sea and sea"},
        {"Replace refused", false, {tw::ui::IDNO}, 0, "tide and tide and tide"},
        {"Replace allowed", false, {tw::ui::IDYES}, 1, "sea and tide and tide"},
    };
    for (const auto& c : cases) {
        twtest::TempDir dir;
        RecordingHost host;
        const QString file = dir.write(QStringLiteral("Texts/Scene.txt"), "tide and tide and tide");
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadUser);
        auto view = std::make_unique<CQuorvelWriterView>(2);
        ASSERT_TRUE(view->OpenDocument(file)) << c.name;
        FindReplaceDlg dlg(view->GetCtrl());
        dlg.SetReplaceMode(true);
        dlg.SetFindText(QStringLiteral("tide"));
        dlg.findChild<QLineEdit*>(QStringLiteral("ReplaceWith"))->setText(QStringLiteral("sea"));
        std::vector<int> answers = c.answers;
        answers.resize(40, tw::ui::IDYES);
        twtest::MessageBoxRecorder boxes(answers);
        BeepRecorder beeps;
        int replaced = 0;
        if (c.all) {
            replaced = dlg.ReplaceAll();
        } else {
            ASSERT_TRUE(dlg.FindNext()) << c.name;
            const std::string before = text(*view);
            dlg.Replace();
            replaced = text(*view) == before ? 0 : 1;
        }
        EXPECT_EQ(boxes.requests().size(), 1u) << c.name;
        EXPECT_EQ(replaced, c.replaced) << c.name;
        EXPECT_EQ(text(*view), c.text) << c.name;
        EXPECT_EQ(beeps.beeps, 0) << c.name;
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        view->GetDocument()->SetModifiedFlag(false);
    }
}
