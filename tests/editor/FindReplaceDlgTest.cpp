// The Find and Replace window over the editing component's target search.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>

#include "editor/EditorTestSupport.h"
#include "editor/FindReplaceDlg.h"
#include "support/WaitFor.h"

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

// Every command that replaces text is one undo step and, in a read-only text,
// one question: the first refused change ends it with nothing counted and
// nothing changed. Allowed (or in a writable text), one Undo brings the text
// back whole.
TEST(FindReplaceDlg, EveryReplaceIsOneUndoStepAndAsksOnce)
{
    twtest::ensureApp();
    enum Path { ReplaceAll, ReplaceOne, WordOverSelection, WordAtCaret, TypedOverSelection, TagOverSelection };
    const struct {
        const char* name;
        Path path;
        bool readOnly;
        int answer;
        int replaced;
        std::string text;
    } cases[] = {
        {"Replace All refused", ReplaceAll, true, tw::ui::IDNO, 0, "tide and tide and tide"},
        {"Replace All allowed", ReplaceAll, true, tw::ui::IDYES, 3, "sea and sea and sea"},
        {"Replace All writable", ReplaceAll, false, 0, 3, "sea and sea and sea"},
        {"Replace refused", ReplaceOne, true, tw::ui::IDNO, 0, "tide and tide and tide"},
        {"Replace allowed", ReplaceOne, true, tw::ui::IDYES, 1, "sea and tide and tide"},
        {"Replace writable", ReplaceOne, false, 0, 1, "sea and tide and tide"},
        {"word over a selection refused", WordOverSelection, true, tw::ui::IDNO, 0, "tide and tide and tide"},
        {"word over a selection allowed", WordOverSelection, true, tw::ui::IDYES, 1, "sea and tide and tide"},
        {"word at the caret writable", WordAtCaret, false, 0, 1, "sea and tide and tide"},
        {"word typed over a selection refused", TypedOverSelection, true, tw::ui::IDNO, 0, "tide and tide and tide"},
        {"word typed over a selection allowed", TypedOverSelection, true, tw::ui::IDYES, 1, "sea and tide and tide"},
        {"tag over a selection refused", TagOverSelection, true, tw::ui::IDNO, 0, "tide and tide and tide"},
        {"tag over a selection writable", TagOverSelection, false, 0, 1, "sea and tide and tide"},
    };
    const std::string original = "tide and tide and tide";
    for (const auto& c : cases) {
        twtest::TempDir dir;
        RecordingHost host;
        const QString file = dir.write(QStringLiteral("Texts/Scene.txt"), original);
        if (c.readOnly)
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadUser);
        auto view = std::make_unique<CQuorvelWriterView>(2);
        ASSERT_TRUE(view->OpenDocument(file)) << c.name;
        sci(*view, S::SCI_EMPTYUNDOBUFFER);
        FindReplaceDlg dlg(view->GetCtrl());
        dlg.SetReplaceMode(true);
        dlg.SetFindText(QStringLiteral("tide"));
        dlg.findChild<QLineEdit*>(QStringLiteral("ReplaceWith"))->setText(QStringLiteral("sea"));
        std::vector<int> answers{c.answer};
        answers.resize(40, tw::ui::IDYES);   // later questions are answered Yes: a user who gives in
        twtest::MessageBoxRecorder boxes(answers);
        BeepRecorder beeps;
        int replaced = 0;
        switch (c.path) {
        case ReplaceAll: replaced = dlg.ReplaceAll(); break;
        case ReplaceOne:
            ASSERT_TRUE(dlg.FindNext()) << c.name;
            dlg.Replace();
            break;
        case WordOverSelection:
            select(*view, 0, 4);
            view->InsertWord(QStringLiteral("sea"), 0);
            break;
        case WordAtCaret:
            select(*view, 2, 2);
            view->InsertWord(QStringLiteral("sea"), 0);
            break;
        case TypedOverSelection:
            select(*view, 0, 4);
            view->InsertWord(QStringLiteral("sea"), 3);
            break;
        case TagOverSelection:
            select(*view, 0, 4);
            view->InsertTextAtCaret(QStringLiteral("sea"));
            break;
        }
        if (c.path != ReplaceAll)
            replaced = text(*view) == original ? 0 : 1;
        EXPECT_EQ(boxes.requests().size(), c.readOnly ? 1u : 0u) << c.name;
        EXPECT_EQ(replaced, c.replaced) << c.name;
        EXPECT_EQ(text(*view), c.text) << c.name;
        EXPECT_EQ(beeps.beeps, 0) << c.name;
        // One Undo takes the whole replacement back, and nothing before it.
        sci(*view, S::SCI_UNDO);
        EXPECT_EQ(text(*view), original) << c.name << ", after one Undo";
        EXPECT_FALSE(sci(*view, S::SCI_CANUNDO)) << c.name;
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        view->GetDocument()->SetModifiedFlag(false);
    }
}

namespace {

QPushButton* button(QWidget& dlg, const char* text)
{
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        if (b->text() == QLatin1String(text))
            return b;
    ADD_FAILURE() << "no button " << text;
    return nullptr;
}

} // namespace

// Find and Replace open with the keys in "Find what", its text selected and
// Find Next the default button, whichever button was pressed last before the
// window was closed: Replace All, hidden in Find, does not hand its focus on
// to Cancel, so a word typed at once is the word looked for and Return finds.
TEST(FindReplaceDlg, OpensWithTheKeysInFindWhat)
{
    twtest::ensureApp();
    const struct {
        const char* what;
        bool first;               // Replace (true) or Find
        const char* pressed;      // then this button, then Escape
        bool second;
    } cases[] = {
        {"Replace All, then Find", true, "Replace &All", false},
        {"Replace All, then Replace", true, "Replace &All", true},
        {"Replace, then Find", true, "&Replace", false},
        {"Find Next in Replace, then Find", true, "&Find Next", false},
        {"Find Next, then Replace", false, "&Find Next", true},
        {"a tick, then Find", false, "", false},
    };
    for (const auto& c : cases) {
        twtest::TempDir dir;
        RecordingHost host;
        const QString file = dir.write(QStringLiteral("Texts/Scene.txt"), std::string("Tide and tide again."));
        auto view = std::make_unique<CQuorvelWriterView>(2);
        ASSERT_TRUE(view->OpenDocument(file)) << c.what;
        view->show();
        select(*view, 0, 4);
        view->ShowFindReplace(c.first);
        auto* dlg = view->findChild<FindReplaceDlg*>();
        ASSERT_TRUE(dlg) << c.what;
        twtest::waitFor([&] { return dlg->isActiveWindow(); });
        auto* findWhat = dlg->findChild<QLineEdit*>(QStringLiteral("FindWhat"));
        dlg->findChild<QLineEdit*>(QStringLiteral("ReplaceWith"))->setText(QStringLiteral("sea"));
        if (*c.pressed) {
            QTest::mouseClick(button(*dlg, c.pressed), Qt::LeftButton);
        } else {
            QCheckBox* box = dlg->findChildren<QCheckBox*>().value(0);
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        }
        ASSERT_NE(QApplication::focusWidget(), findWhat) << c.what;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_FALSE(dlg->isVisible()) << c.what;
        view->activateWindow();
        twtest::waitFor([&] { return view->isActiveWindow(); });

        select(*view, 0, 3);
        const QString chosen = view->GetSelectedText();
        view->ShowFindReplace(c.second);
        twtest::waitFor([&] { return dlg->isActiveWindow(); });
        EXPECT_EQ(QApplication::focusWidget(), findWhat) << c.what;
        EXPECT_EQ(findWhat->text(), chosen) << c.what;
        EXPECT_EQ(findWhat->selectedText(), chosen) << c.what;
        EXPECT_TRUE(button(*dlg, "&Find Next")->isDefault()) << c.what;
        // A word typed at once replaces the old one; Return looks for it.
        BeepRecorder beeps;
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("and"));
        EXPECT_EQ(findWhat->text(), QStringLiteral("and")) << c.what;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(dlg->isVisible()) << c.what;
        EXPECT_EQ(beeps.beeps, 0) << c.what;
        EXPECT_EQ(view->GetSelectedText(), QStringLiteral("and")) << c.what;
        view->GetDocument()->SetModifiedFlag(false);
    }
}

// Replace All says how many matches it replaced.
TEST(FindReplaceDlg, ReplaceAllSaysHowManyItReplaced)
{
    twtest::ensureApp();
    const struct { const char* find; const char* said; } cases[] = {
        {"tide", "3 matches were replaced."},
        {"again", "1 match was replaced."},
        {"storm", "No match was found."},
    };
    for (const auto& c : cases) {
        CQuorvelWriterCtrl ctrl;
        const char* text = "Tide and tide again; the TIDE turned.";
        ctrl.SendScintilla(S::SCI_APPENDTEXT, uintptr_t(std::strlen(text)), text);
        FindReplaceDlg dlg(&ctrl);
        dlg.SetReplaceMode(true);
        dlg.SetFindText(QString::fromLatin1(c.find));
        dlg.findChild<QLineEdit*>(QStringLiteral("ReplaceWith"))->setText(QStringLiteral("sea"));
        BeepRecorder beeps;
        QTest::mouseClick(button(dlg, "Replace &All"), Qt::LeftButton);
        QStringList shown;
        for (QLabel* label : dlg.findChildren<QLabel*>())
            if (label->isVisibleTo(&dlg) && label->buddy() == nullptr && !label->text().isEmpty())
                shown << label->text();
        EXPECT_EQ(shown, QStringList{QString::fromLatin1(c.said)}) << c.find;
    }
}

// Find Next that finds nothing in its direction beeps and says why, in the
// window's own line and in the status bar (the beep alone goes unheard on
// many desktops); the selection stays, and a search that finds clears it.
TEST(FindReplaceDlg, FindingNothingSaysWhy)
{
    twtest::ensureApp();
    const struct { const char* name; bool up; int caret; const char* why; } cases[] = {
        {"down, the only match above", false, 30, "\"tide\" was not found below the caret."},
        {"up, the only match below", true, 2, "\"tide\" was not found above the caret."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QMainWindow frame;
        auto* ctrl = new CQuorvelWriterCtrl;
        frame.setCentralWidget(ctrl);
        const char* text = "The sea, the tide, the night; then the wind.";
        ctrl->SendScintilla(S::SCI_APPENDTEXT, uintptr_t(std::strlen(text)), text);
        ctrl->Sci(S::SCI_SETSEL, c.caret, c.caret);
        FindReplaceDlg dlg(ctrl, &frame);
        dlg.SetFindText(QStringLiteral("tide"));
        const auto searchUp = [&](bool up) {
            for (QRadioButton* r : dlg.findChildren<QRadioButton*>())
                if (r->text() == (up ? QStringLiteral("&Up") : QStringLiteral("&Down")))
                    r->setChecked(true);
        };
        searchUp(c.up);
        BeepRecorder beeps;

        EXPECT_FALSE(dlg.FindNext());
        EXPECT_EQ(beeps.beeps, 1);
        EXPECT_EQ(ctrl->Sci(S::SCI_GETSELECTIONSTART), c.caret);
        EXPECT_EQ(ctrl->Sci(S::SCI_GETSELECTIONEND), c.caret);
        auto* line = dlg.findChild<QLabel*>(QStringLiteral("ReplaceResult"));
        ASSERT_TRUE(line);
        EXPECT_TRUE(line->isVisibleTo(&dlg));
        EXPECT_EQ(line->text().toStdString(), c.why);
        EXPECT_EQ(frame.statusBar()->currentMessage().toStdString(), c.why);

        // The other way it finds, and the reason goes.
        searchUp(!c.up);
        EXPECT_TRUE(dlg.FindNext());
        EXPECT_EQ(ctrl->Sci(S::SCI_GETSELECTIONSTART), 13);
        EXPECT_TRUE(line->text().isEmpty());
    }
}
