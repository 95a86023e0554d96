#pragma once
// Waiting for a condition in a test: runs the events of this thread until it
// holds. No time limit: a busy machine only makes it slower, and a condition
// that never comes ends in the test runner's own time-out.
#include <functional>

#include <QCoreApplication>
#include <QThread>

namespace twtest {

inline bool waitFor(const std::function<bool()>& condition)
{
    while (!condition()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!condition())
            QThread::msleep(1);
    }
    return true;
}

} // namespace twtest
