#pragma once
// Waiting on queued notifications, timers and the thumbnail loader in the
// control tests. QTest's QTRY_ macros cannot be used here: outside a QTest
// run a failed check only returns from the test body, so GoogleTest would
// count the test as passed and skip the rest of it. These macros run the
// event loop until the condition holds (or the time is up) and then assert it
// through GoogleTest.
#include <functional>

#include <QDeadlineTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace controls_test {

inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QTest::qWait(10);
    }
    return true;
}

} // namespace controls_test

#define TW_WAIT_EQ(actual, expected, timeoutMs)                                                   \
    do {                                                                                          \
        controls_test::waitUntil([&] { return (actual) == (expected); }, (timeoutMs));            \
        ASSERT_EQ(actual, expected);                                                              \
    } while (false)

#define TW_WAIT_TRUE(condition, timeoutMs)                                                        \
    do {                                                                                          \
        ASSERT_TRUE(controls_test::waitUntil([&] { return bool(condition); }, (timeoutMs)))       \
            << #condition;                                                                        \
    } while (false)
