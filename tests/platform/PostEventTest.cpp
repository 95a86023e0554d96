/*
 * Checks that messages and calls posted from a worker thread run later on the receiver's thread,
 * and are dropped when the receiver is gone or null. Joining the worker before processing events
 * fixes the order, so the shared counters need no lock.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include "platform/PostEvent.h"

namespace {

// Records id, text and thread at the same index, so a delivery can be checked for both content and
// thread.
struct Receiver : QObject {
    std::vector<std::pair<int, std::string>> got;
    std::vector<Qt::HANDLE> threads;
    void customEvent(QEvent* e) override
    {
        if (e->type() != tw::PostedMessage::eventType())
            return;
        auto* m = static_cast<tw::PostedMessage*>(e);
        const auto* s = m->payloadAs<std::string>();
        got.emplace_back(m->id(), s ? *s : std::string("<none>"));
        threads.push_back(QThread::currentThreadId());
    }
};

} // namespace

TEST(PostEvent, WorkerPostsArriveOnTheReceiversThreadWithTheirOwnCopy)
{
    Receiver r;
    int calls = 0;
    Qt::HANDLE callThread = nullptr;
    std::thread worker([&] {
        std::string text = "found";
        tw::postMessage(&r, 1030, text);
        // The message must still read "found", which shows the payload was copied when posted.
        text = "changed after posting";
        tw::postMessage(&r, 1031);
        tw::postCall(&r, [&] { ++calls; callThread = QThread::currentThreadId(); });
    });
    worker.join();
    // Nothing has arrived although the worker has ended: delivery waits until this thread
    // processes its events.
    EXPECT_TRUE(r.got.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(r.got.size(), 2u);
    EXPECT_EQ(r.got[0], std::make_pair(1030, std::string("found")));
    EXPECT_EQ(r.got[1], std::make_pair(1031, std::string("<none>")));
    EXPECT_EQ(r.threads[0], QThread::currentThreadId());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(callThread, QThread::currentThreadId());
}

TEST(PostEvent, PostsToADeletedReceiverAreDropped)
{
    auto* r = new Receiver;
    int calls = 0;
    std::thread worker([&] {
        tw::postMessage(r, 1, std::string("x"));
        tw::postCall(r, [&] { ++calls; });
    });
    worker.join();
    // Deleted while both posts are still queued; Qt discards the pending events of a destroyed
    // object.
    delete r;
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
    tw::postMessage(nullptr, 1);
    tw::postCall(static_cast<QObject*>(nullptr), [&] { ++calls; });
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}
