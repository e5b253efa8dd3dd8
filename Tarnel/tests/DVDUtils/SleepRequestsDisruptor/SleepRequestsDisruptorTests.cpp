#include "DVDUtils/SleepRequestsDisruptor/SleepRequestsDisruptor.h"

#include "Runtime/NotificationCenter.h"

#include <gtest/gtest.h>

namespace {

struct Counts {
    int acquired = 0;
    int released = 0;
};

class FakeInhibitor : public SleepInhibitor {
public:
    explicit FakeInhibitor(Counts& counts, bool available = true) : m_counts(counts), m_available(available) {}
    bool acquire() override
    {
        if (!m_available)
            return false;
        m_counts.acquired++;
        return true;
    }
    void release() override { m_counts.released++; }

private:
    Counts& m_counts;
    bool m_available;
};

void post(const char* name) { Platform::NotificationCenter::defaultCenter().postNotification(name); }

TEST(SleepRequestsDisruptor, RefusesSleepWhileJobsRun)
{
    EXPECT_EQ(sleep_callback(kPowerMessageCanSystemSleep), SleepAnswer::Cancel) << "no disruptor: refused";
    Counts counts;
    SleepRequestsDisruptor::createSleepRequestsDisruptor(std::make_unique<FakeInhibitor>(counts));
    SleepRequestsDisruptor* disruptor = SleepRequestsDisruptor::sleepRequestsDisruptor();
    ASSERT_NE(disruptor, nullptr);
    SleepRequestsDisruptor::createSleepRequestsDisruptor();
    EXPECT_EQ(SleepRequestsDisruptor::sleepRequestsDisruptor(), disruptor) << "one shared instance";

    EXPECT_TRUE(disruptor->_isSleepAllowed());
    EXPECT_EQ(sleep_callback(kPowerMessageCanSystemSleep), SleepAnswer::Allow);
    post(TarnelDisableSleepNotification);
    post(TarnelDisableSleepNotification);
    post(TarnelEnableSleepNotification);
    EXPECT_FALSE(disruptor->_isSleepAllowed());
    EXPECT_EQ(sleep_callback(kPowerMessageCanSystemSleep), SleepAnswer::Cancel);
    EXPECT_EQ(counts.acquired, 1) << "one inhibitor however many jobs";
    EXPECT_EQ(counts.released, 0);
    post(TarnelEnableSleepNotification);
    EXPECT_TRUE(disruptor->_isSleepAllowed());
    EXPECT_EQ(counts.released, 1);

    post(TarnelEnableSleepNotification); // a surplus enable
    EXPECT_EQ(disruptor->sleepCancelCount(), 0);
    post(TarnelDisableSleepNotification);
    EXPECT_FALSE(disruptor->_isSleepAllowed()) << "a surplus enable never lets a later job's machine sleep";
    EXPECT_EQ(counts.acquired, 2);

    EXPECT_EQ(sleep_callback(kPowerMessageSystemWillSleep), SleepAnswer::Allow);
    EXPECT_EQ(sleep_callback(0x12345678), SleepAnswer::None);

    SleepRequestsDisruptor::deleteSleepRequestsDisruptor();
    EXPECT_EQ(SleepRequestsDisruptor::sleepRequestsDisruptor(), nullptr);
    EXPECT_EQ(counts.released, 2) << "deleting the disruptor lets go of its inhibitor";
    post(TarnelDisableSleepNotification); // nobody listens any more
}

TEST(SleepRequestsDisruptor, AnAbsentPowerServiceIsNoError)
{
    Counts counts;
    SleepRequestsDisruptor disruptor(std::make_unique<FakeInhibitor>(counts, false));
    disruptor._doTarnelDisableSleepNotification();
    EXPECT_FALSE(disruptor._isSleepAllowed());
    disruptor._doTarnelEnableSleepNotification();
    EXPECT_EQ(counts.released, 0);

    // The real inhibitor: without a system bus (as in the tests) it simply holds nothing.
    auto logind = createLogindSleepInhibitor();
    const bool held = logind->acquire();
    logind->release();
    logind->release();
    if (!held)
        SUCCEED() << "no logind here";
}

} // namespace
