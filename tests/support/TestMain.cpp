#include <gtest/gtest.h>

#include "core/Thread.h"
#include "support/TestSupport.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    twtest::ensureApp();
    twtest::guardDialogs();
    const int result = RUN_ALL_TESTS();
    // As the program does at its end: a worker a closed window handed off
    // (a word graph's frame, a picture in hand) ends before the application
    // and its fonts go. No time limit: a busy machine may make them slow,
    // and one that never ends is a fault the run's own limit shows.
    while (!WaitForHandedOffWorkers(CThread::kStopTimeoutMs)) {
    }
    return result;
}
