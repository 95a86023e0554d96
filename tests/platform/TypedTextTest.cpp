// The one question asked before typed text goes, as the writer meets it in a
// real message box, and what its answers let the path that asked do.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/TypedText.h"
#include "platform/UiHooks.h"
#include "support/TestSupport.h"

using namespace tw::ui;

namespace {

struct SeenBox {
    QString focused;    // the button with the focus when it opened
    QString byDefault;  // the button Enter presses
    QStringList buttons;
};

// Answers the next message box with a key, as a writer would, after noting
// its buttons. The box is the real one (no hook answers it).
SeenBox answerWithKey(int key, const std::function<void()>& ask)
{
    SeenBox seen;
    Hooks h = hooks();
    h.messageBox = nullptr;
    const Hooks old = setHooks(h);
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (QAbstractButton* b : box->buttons())
            seen.buttons << b->text();
        if (auto* b = qobject_cast<QAbstractButton*>(box->focusWidget()))
            seen.focused = b->text();
        if (box->defaultButton())
            seen.byDefault = box->defaultButton()->text();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
    });
    ask();
    setHooks(old);
    return seen;
}

} // namespace

// Enter and the focus keep the typed text: the button that stores it, or
// "Keep editing" where nothing can store it from there. Escape keeps editing.
TEST(TypedTextQuestion, EnterAndTheFocusKeepTheTextAndEscapeKeepsEditing)
{
    twtest::ensureApp();
    const struct {
        const char* what;
        QString keep;
        int key;
        TypedText answer;
        const char* keeping;   // the default and focused button
    } cases[] = {
        {"a keep button, Enter", QStringLiteral("Save"), Qt::Key_Return, TypedText::Keep, "Save"},
        {"a keep button, Escape", QStringLiteral("Save"), Qt::Key_Escape, TypedText::KeepEditing, "Save"},
        {"no keep button, Enter", QString(), Qt::Key_Return, TypedText::KeepEditing, "Keep editing"},
        {"no keep button, Escape", QString(), Qt::Key_Escape, TypedText::KeepEditing, "Keep editing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TypedText answer = TypedText::Discard;
        const SeenBox seen = answerWithKey(c.key, [&] {
            answer = askAboutTypedText(nullptr, {QStringLiteral("You changed the label.\r\n\r\nKeep the changes?"),
                                                 c.keep, QStringLiteral("Discard them")});
        });
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(seen.focused, QString::fromLatin1(c.keeping));
        EXPECT_EQ(seen.byDefault, QString::fromLatin1(c.keeping));
        EXPECT_TRUE(seen.buttons.contains(QStringLiteral("Discard them")));
        EXPECT_TRUE(seen.buttons.contains(QStringLiteral("Keep editing")));
        EXPECT_EQ(seen.buttons.contains(QStringLiteral("Save")), !c.keep.isEmpty());
    }
}

// A path about to drop typed text goes on only when nothing was typed, the
// writer discards it, or keeping stored it; keep editing, or a store that
// failed, stops it with the text still there.
TEST(TypedTextQuestion, ThePathGoesOnOnlyWhenTheTextIsDiscardedOrStored)
{
    const struct {
        const char* what;
        bool typed;
        std::vector<int> answers;
        bool stores;        // what the store answers
        bool goesOn;
        int storeRuns;
        size_t asked;
    } cases[] = {
        {"nothing typed", false, {}, true, true, 0, 0},
        {"keep, stored", true, {IDYES}, true, true, 1, 1},
        {"keep, not stored", true, {IDYES}, false, false, 1, 1},
        {"discard", true, {IDNO}, true, true, 0, 1},
        {"keep editing", true, {IDCANCEL}, true, false, 0, 1},
    };
    for (const auto& c : cases) {
        twtest::MessageBoxRecorder boxes(c.answers);
        int runs = 0;
        const bool goesOn = mayDropTypedText(nullptr, c.typed, {QStringLiteral("You changed the notes.")}, [&] {
            ++runs;
            return c.stores;
        });
        EXPECT_EQ(goesOn, c.goesOn) << c.what;
        EXPECT_EQ(runs, c.storeRuns) << c.what;
        ASSERT_EQ(boxes.requests().size(), c.asked) << c.what;
        if (c.asked) {
            const MessageBoxRequest& r = boxes.requests().front();
            EXPECT_EQ(r.type & 0x0Fu, unsigned(MB_YESNOCANCEL)) << c.what;
            EXPECT_EQ(r.type & 0xF00u, 0u) << c.what;   // the first button, keeping, is the default
            EXPECT_EQ(r.buttonTexts, QStringList({"Keep the changes", "Discard them", "Keep editing"})) << c.what;
        }
    }
}
