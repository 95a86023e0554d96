#pragma once
// The ways a writer ends a dialog without OK (its Cancel button, Escape, its
// close box: each is reject()), and the one question a dialog holding a
// change asks on each of them: "Keep the changes" (default), "Drop every
// change", "Keep editing".
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include "platform/UiHooks.h"
#include "support/TestSupport.h"

struct DialogEnding {
    const char* way;
    std::function<void(QDialog&)> end;
};

inline const std::vector<DialogEnding>& DialogEndings()
{
    static const std::vector<DialogEnding> endings = {
        {"Cancel", [](QDialog& d) { d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click(); }},
        {"Escape", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](QDialog& d) { d.close(); }},
    };
    return endings;
}

// The answers to the question: keep editing, keep the changes, drop them.
inline const std::vector<int>& QuestionAnswers()
{
    static const std::vector<int> answers = {tw::ui::IDCANCEL, tw::ui::IDYES, tw::ui::IDNO};
    return answers;
}

// Ends the shown dialog, holding a change, in the way given, answers the one
// question that must come, and checks what came of it: still open after
// "Keep editing", accepted (as OK) after Yes, rejected after No.
inline void EndAskingAboutTheChange(QDialog& dialog, const DialogEnding& ending, int answer)
{
    twtest::MessageBoxRecorder boxes({answer});
    ending.end(dialog);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests().front().buttonTexts,
              QStringList({"Keep the changes", "Drop every change", "Keep editing"}));
    EXPECT_EQ(boxes.requests().front().type & 0xF00u, 0u);   // the keep button is the default
    EXPECT_EQ(dialog.isVisible(), answer == tw::ui::IDCANCEL);
    if (answer == tw::ui::IDYES)
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    else if (answer == tw::ui::IDNO)
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
}
