#pragma once
// The wait cursor for the life of a longer operation on the window thread;
// nothing without a GUI application (tests of models, command-line tools).
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace tw {

class WaitCursor {
public:
    WaitCursor() : m_on(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (m_on)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor()
    {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_on;
};

} // namespace tw
