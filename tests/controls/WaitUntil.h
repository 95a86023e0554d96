#pragma once
// Waiting on queued notifications, timers and the thumbnail loader in the
// control tests. QTest's QTRY_ macros cannot be used here: outside a QTest
// run a failed check only returns from the test body, so GoogleTest would
// count the test as passed and skip the rest of it. These macros run the
// event loop until the condition holds and then assert it through
// GoogleTest. They set no time limit: a busy machine only makes them slower,
// and a condition that never comes ends in the test runner's own time-out.
#include <functional>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace controls_test {

inline bool waitUntil(const std::function<bool()>& condition)
{
    while (!condition())
        QTest::qWait(10);
    return true;
}

// Handles what is queued now (posted notifications, layout requests), so
// that a check that nothing was notified does not depend on a time.
inline void handlePending()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Waits for the next emission the spy records.
inline bool waitForSignal(QSignalSpy& spy)
{
    const qsizetype before = spy.count();
    return waitUntil([&] { return spy.count() > before; });
}

} // namespace controls_test

#define TW_WAIT_EQ(actual, expected)                                                              \
    do {                                                                                          \
        controls_test::waitUntil([&] { return (actual) == (expected); });                         \
        ASSERT_EQ(actual, expected);                                                              \
    } while (false)

#define TW_WAIT_TRUE(condition)                                                                   \
    do {                                                                                          \
        ASSERT_TRUE(controls_test::waitUntil([&] { return bool(condition); })) << #condition;     \
    } while (false)
