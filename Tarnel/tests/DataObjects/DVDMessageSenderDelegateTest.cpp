#include "DataObjects/DVDMessageSenderDelegate.h"

#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "ModelTestSupport.h"
#include "Runtime/MainThread.h"
#include "TestDataObject.h"

#include <QCoreApplication>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <thread>
#include <vector>

namespace {

// An application object that records what the main thread delivered to it.
struct Receiver {
    std::shared_ptr<TestDataObject> object;
    std::vector<std::pair<uint32_t, uint32_t>> delivered; // (sender, sequence)
    std::atomic<bool> offMainThread{false};
    size_t quitAfter = 0;

    explicit Receiver(uint32_t serial)
    {
        object = TestDataObject::make(DVDMessageDispatcher::sharedInstance(), 0, 0,
                                      DVDMakeOID(0, kDVDApplicationDispatcherGroup, serial));
        object->onReceive = [this](DVDMessage* m) {
            if (!Platform::isMainThread())
                offMainThread = true;
            delivered.emplace_back(m->getUInt32Value(0), m->getUInt32Value(1));
            if (quitAfter && delivered.size() == quitAfter)
                QCoreApplication::quit();
        };
    }
    DVDMessagePtr message(uint32_t sender, uint32_t sequence) const
    {
        auto m = DVDMessage::createDVDMessage(eMESSAGE_IS_VALID, 0, object->getID());
        m->appendUInt32Value(sender);
        m->appendUInt32Value(sequence);
        return m;
    }
};

TEST(DVDMessageSenderDelegate, OnTheMainThreadTheMessageIsSentAtOnce)
{
    TestApplication app;
    Receiver r(100);
    EXPECT_TRUE(DVDMessageSenderDelegate::isMainThread());
    EXPECT_TRUE(DVDMessageSenderDelegate::sendQueuedMessageAndWait(r.message(0, 1)));
    ASSERT_EQ(r.delivered.size(), 1u);
    r.object->answer = false; // the answer is the dispatcher's
    EXPECT_FALSE(DVDMessageSenderDelegate::sendQueuedMessageAndWait(r.message(0, 2)));
    EXPECT_EQ(r.delivered.size(), 2u);
}

TEST(DVDMessageSenderDelegate, WorkersResumeAfterTheirOwnDeliveryStress)
{
    TestApplication app;
    DVDMessageSenderDelegate::instance(); // made on the main thread, as at launch
    Receiver r(101);
    constexpr uint32_t kThreads = 6;
    constexpr uint32_t kPerThread = 400;
    std::atomic<uint32_t> running{kThreads};
    std::atomic<uint32_t> answeredTrue{0};
    std::atomic<uint32_t> seenBeforeResume{0};
    std::vector<std::thread> workers;
    for (uint32_t t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (uint32_t i = 0; i < kPerThread; ++i) {
                if (DVDMessageSenderDelegate::sendQueuedMessageAndWait(r.message(t, i)))
                    ++answeredTrue;
                // The worker resumes only after the main thread delivered its message; the main
                // thread is busy with the loop, so read the record through a hand-off.
                bool seen = false;
                Platform::performOnMainThread(
                    [&] {
                        seen = !r.delivered.empty() &&
                               std::find(r.delivered.begin(), r.delivered.end(), std::make_pair(t, i)) != r.delivered.end();
                    },
                    true);
                if (seen)
                    ++seenBeforeResume;
            }
            // The loop must keep running until every worker's last hand-off is done.
            if (--running == 0)
                Platform::performOnMainThread([] { QCoreApplication::quit(); });
        });
    }
    app.app()->exec();
    for (auto& w : workers)
        w.join();
    EXPECT_FALSE(r.offMainThread);
    EXPECT_EQ(answeredTrue, kThreads * kPerThread);
    EXPECT_EQ(seenBeforeResume, kThreads * kPerThread);
    // Each worker's messages arrive in its own order.
    std::map<uint32_t, uint32_t> next;
    for (const auto& [sender, seq] : r.delivered)
        EXPECT_EQ(seq, next[sender]++);
    EXPECT_EQ(r.delivered.size(), size_t(kThreads * kPerThread));
}

TEST(DVDMessageSenderDelegate, AFullPortQueuesAndPushesOldestFirst)
{
    TestApplication app;
    auto& sender = DVDMessageSenderDelegate::instance();
    Receiver r(102);
    sender.setPortCapacity(1);
    r.quitAfter = 5;
    for (uint32_t i = 0; i < 5; ++i)
        sender._putMessageInQueque(r.message(0, i), nullptr);
    EXPECT_EQ(sender.inPortCount(), 1u);
    EXPECT_EQ(sender.queuedCount(), 4u);
    EXPECT_TRUE(r.delivered.empty()); // nothing before the main loop runs
    app.app()->exec();
    sender.setPortCapacity(DVDMessageSenderDelegate::kDefaultPortCapacity);
    ASSERT_EQ(r.delivered.size(), 5u);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(r.delivered[i].second, i);
    EXPECT_EQ(sender.queuedCount(), 0u);
    EXPECT_EQ(sender.inPortCount(), 0u);
}

TEST(DVDMessageSenderDelegate, FullPortUnderConcurrentWorkersLosesNothing)
{
    TestApplication app;
    auto& sender = DVDMessageSenderDelegate::instance();
    Receiver r(103);
    sender.setPortCapacity(2);
    constexpr uint32_t kThreads = 4;
    constexpr uint32_t kPerThread = 500;
    r.quitAfter = kThreads * kPerThread;
    std::vector<std::thread> workers;
    for (uint32_t t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (uint32_t i = 0; i < kPerThread; ++i) {
                // Odd messages wait for delivery, even ones are handed over as copies.
                if (i % 2)
                    DVDMessageSenderDelegate::sendQueuedMessageAndWait(r.message(t, i));
                else
                    sender._putMessageInQueque(r.message(t, i), nullptr);
            }
        });
    app.app()->exec();
    for (auto& w : workers)
        w.join();
    sender.setPortCapacity(DVDMessageSenderDelegate::kDefaultPortCapacity);
    EXPECT_EQ(r.delivered.size(), size_t(kThreads * kPerThread));
    std::map<uint32_t, uint32_t> next;
    for (const auto& [s, seq] : r.delivered)
        EXPECT_EQ(seq, next[s]++);
}

TEST(DVDMessageSenderDelegate, AMessageHandedOverWithoutWaitingIsCopied)
{
    TestApplication app;
    auto& sender = DVDMessageSenderDelegate::instance();
    Receiver r(104);
    r.quitAfter = 1;
    auto m = r.message(7, 1);
    sender._putMessageInQueque(m, nullptr);
    m->reset(); // the sender reuses its message at once
    m->appendUInt32Value(9);
    m->appendUInt32Value(9);
    app.app()->exec();
    ASSERT_EQ(r.delivered.size(), 1u);
    EXPECT_EQ(r.delivered[0], std::make_pair(7u, 1u));
}

} // namespace
