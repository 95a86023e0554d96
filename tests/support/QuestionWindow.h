#pragma once
// Questions asked in a window of their own, as the program's message boxes
// are: while it lives, each question first opens a window that takes the keys
// from the program's window until it is answered, then the keys go back to
// the window that had them (as a window manager gives them back: after the
// answer, not at once). The answer itself comes from the hooks in force when
// it was made (a MessageBoxRecorder made before it).
#include <QApplication>
#include <QWidget>

#include "platform/UiHooks.h"
#include "support/WaitFor.h"

namespace twtest {

class QuestionsInAWindow {
public:
    QuestionsInAWindow() : m_old(tw::ui::hooks())
    {
        tw::ui::Hooks h = m_old;
        h.messageBox = [answer = m_old.messageBox](const tw::ui::MessageBoxRequest& r) {
            QWidget* before = QApplication::activeWindow();
            QWidget box;
            box.setWindowTitle(r.text);
            box.resize(200, 80);
            box.show();
            box.activateWindow();
            waitFor([&] { return box.isActiveWindow(); });
            box.hide();
            if (before)
                before->activateWindow();
            return answer(r);
        };
        tw::ui::setHooks(h);
    }
    ~QuestionsInAWindow() { tw::ui::setHooks(m_old); }
    QuestionsInAWindow(const QuestionsInAWindow&) = delete;
    QuestionsInAWindow& operator=(const QuestionsInAWindow&) = delete;

private:
    tw::ui::Hooks m_old;
};

} // namespace twtest
