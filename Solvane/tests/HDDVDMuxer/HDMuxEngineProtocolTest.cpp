// The protocol between a caller and the engine's worker thread: status values, the start, stop and
// pause events, WaitForIdleMode, failures inside the worker and of the thread's creation, and the
// worker's wait for subpicture data. Scripted workers stand in for the mux run where a test needs to
// hold the worker at a chosen point; the fronts are checked as built.
#include "CoreUtils/ToolSupport/CStdException.h"
#include "HDDVDMuxer/DVDMultiplexer.h"
#include "HDDVDMuxer/ThreadBase.h"
#include "UncodedFaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

// Polls until the condition holds or a generous limit passes; whether it holds.
bool Eventually(const std::function<bool()>& condition)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A worker whose mux run is a script: status 1 while it runs, 2 after it unless it set another.
class ScriptedWorker : public CThreadBase {
public:
    // With a gate, the worker does not reach its wait for the start until the gate opens.
    explicit ScriptedWorker(std::function<void(ScriptedWorker&)> script, const std::atomic<bool>* gate = nullptr)
        : m_Script(std::move(script)), m_Gate(gate)
    {
        SetStatus(kModuleStatusNone);
        CreateWorkerThread();
    }
    ~ScriptedWorker() override { EndWorkerThread(); }
    int32_t ThreadLoop() override
    {
        for (;;) {
            if (IsThreadExitCalled())
                break;
            if (m_Gate)
                while (!m_Gate->load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            WaitForStartEv();
            if (IsThreadExitCalled())
                break;
            if (!TakeStart())
                continue;
            SetStatus(kModuleStatusRunning);
            m_Script(*this);
            if (GetStatus() == kModuleStatusRunning)
                SetStatus(kModuleStatusFinished);
            ++runs;
        }
        return 0;
    }
    std::atomic<int> runs{0};

private:
    std::function<void(ScriptedWorker&)> m_Script;
    const std::atomic<bool>* m_Gate;
};

TEST(HDMuxEngineProtocolTest, NewFrontsWaitIdleAndCloseWithoutARun)
{
    {
        CSDDVDMuxer sd;
        EXPECT_EQ(sd.GetStatus(), kModuleStatusNone);
        EXPECT_EQ(sd.GetProgress(), 0u);
        EXPECT_TRUE(sd.HasWorkerThread());
        EXPECT_FALSE(sd.IsHDOutput());
        EXPECT_EQ(sd.QuerySubPicDataFeedQSize(), 0u);
        EXPECT_EQ(sd.QueryGRUDataFeedQSize(), 0u);
        EXPECT_EQ(sd.WaitForIdleMode(), 0);
    }
    CHDDVDMuxer hd;
    EXPECT_EQ(hd.GetStatus(), kModuleStatusNone);
    EXPECT_TRUE(hd.IsHDOutput());
    // Stop on an idle engine leaves it idle.
    hd.Stop();
    EXPECT_EQ(hd.GetStatus(), kModuleStatusNone);
    EXPECT_TRUE(hd.IsStopCalled());
}

TEST(HDMuxEngineProtocolTest, StopWhenIdleDoesNotStopTheNextRun)
{
    std::atomic<int> stopSeen{-1};
    ScriptedWorker w([&](ScriptedWorker& self) { stopSeen = self.IsStopCalled() ? 1 : 0; });
    w.Stop();
    EXPECT_EQ(w.GetStatus(), kModuleStatusNone);
    w.Run();
    ASSERT_TRUE(Eventually([&] { return w.runs == 1; }));
    EXPECT_EQ(stopSeen, 0) << "Run resets the stop event before it starts the run";
    EXPECT_EQ(w.GetStatus(), kModuleStatusFinished);
    EXPECT_FALSE(w.IsThreadEnded());
}

TEST(HDMuxEngineProtocolTest, WaitForIdleModeReturnsAtOnceWhenIdleAndAfterTheRunOtherwise)
{
    std::atomic<bool> release{false}, finished{false};
    ScriptedWorker w([&](ScriptedWorker&) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        finished = true;
    });
    EXPECT_EQ(w.WaitForIdleMode(), 0);
    w.Run();
    ASSERT_TRUE(Eventually([&] { return w.GetStatus() == kModuleStatusRunning; }));
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    EXPECT_EQ(w.WaitForIdleMode(), 0);
    EXPECT_TRUE(finished) << "returned before the run ended";
    EXPECT_EQ(w.GetStatus(), kModuleStatusFinished);
    releaser.join();

    // A worker that waits is woken: the pause and stop events are set for it.
    std::atomic<int> woke{-1};
    std::atomic<bool> inScript{false};
    ScriptedWorker waiting([&](ScriptedWorker& self) {
        inScript = true;
        woke = self.WaitForPause(600) ? 1 : 0;
    });
    waiting.Run();
    ASSERT_TRUE(Eventually([&] { return inScript && waiting.IsInWait(); }));
    EXPECT_EQ(waiting.WaitForIdleMode(), 0);
    EXPECT_EQ(woke, 1);
    EXPECT_TRUE(waiting.IsStopCalled());
}

TEST(HDMuxEngineProtocolTest, AStopBeforeTheWorkerTakesTheStartEndsThatRunAsStopped)
{
    std::atomic<bool> gate{false};
    ScriptedWorker w([](ScriptedWorker&) {}, &gate);
    // Started: running at once, before the worker has taken the start.
    w.Run();
    EXPECT_EQ(w.GetStatus(), kModuleStatusRunning);
    // Stopped before the worker took it: the run is over and will not happen.
    w.Stop();
    EXPECT_EQ(w.GetStatus(), kModuleStatusFinished);
    EXPECT_TRUE(w.WasLastRunStopped());
    EXPECT_EQ(w.WaitForIdleMode(), 0);
    gate = true;
    ASSERT_TRUE(Eventually([&] { return w.IsInWait(); }));
    EXPECT_EQ(w.runs, 0);
    // The next start runs.
    w.Run();
    ASSERT_TRUE(Eventually([&] { return w.runs == 1; }));
    EXPECT_EQ(w.GetStatus(), kModuleStatusFinished);

    // The engine itself: however the stop and the worker's start interleave, a poll for the end ends.
    for (int i = 0; i < 200; ++i) {
        CHDDVDMuxer hd;
        ASSERT_EQ(hd.Mux(nullptr, 0, 1), 0);
        hd.Stop();
        ASSERT_TRUE(Eventually([&] {
            const tModuleStatus status = hd.GetStatus();
            return status == kModuleStatusFinished || status == kModuleStatusFailed;
        })) << "run " << i << " never ended";
    }
}

TEST(HDMuxEngineProtocolTest, AnExceptionInTheLoopFailsWithItsCodeAndEndsTheWorker)
{
    ScriptedWorker w([](ScriptedWorker&) { throw CStdException(MUX_BITRATE_TOO_HIGH); });
    w.Run();
    ASSERT_TRUE(Eventually([&] { return w.IsThreadEnded(); }));
    EXPECT_EQ(w.GetStatus(), kModuleStatusFailed);
    EXPECT_EQ(w.GetLastError(), MUX_BITRATE_TOO_HIGH);
    EXPECT_TRUE(w.IsThreadExitCalled());
    // A later start finds no worker; waits and the destructor still return.
    w.Run();
    EXPECT_EQ(w.WaitForIdleMode(), 0);
    EXPECT_EQ(w.runs, 0);
}

TEST(HDMuxEngineProtocolTest, AThreadThatCannotBeMadeIsReportedThroughStatusFive)
{
    for (bool hd : {false, true}) {
        SCOPED_TRACE(hd ? "HD" : "SD");
        CThreadBase::FailNextThreadCreation(true);
        std::unique_ptr<CDVDMultiplexer> mux;
        if (hd)
            mux = std::make_unique<CHDDVDMuxer>();
        else
            mux = std::make_unique<CSDDVDMuxer>();
        EXPECT_FALSE(mux->HasWorkerThread());
        EXPECT_EQ(mux->GetStatus(), kModuleStatusFailed);
        EXPECT_EQ(mux->GetLastError(), THREAD_CREATION_FAILED_ERR);
        EXPECT_EQ(mux->GetFailureReason().toStdString(),
                  "out of memory (no thread could be started: Resource temporarily unavailable)");
        EXPECT_EQ(mux->Mux(nullptr, 0, 1), 0);
        EXPECT_EQ(mux->WaitForIdleMode(), 0);
        EXPECT_EQ(mux->GetStatus(), kModuleStatusFailed);
    }
    // The failure was for one engine only.
    CSDDVDMuxer next;
    EXPECT_TRUE(next.HasWorkerThread());
    EXPECT_EQ(next.GetStatus(), kModuleStatusNone);
    EXPECT_TRUE(next.GetFailureReason().isEmpty());
}

TEST(HDMuxEngineProtocolTest, AFaultWithoutACodeOfItsOwnKeepsItsReason)
{
    std::vector<DiscTest::UncodedFault> cases = DiscTest::uncodedFaults(8, MUXER_INTERNAL_ERROR);
    // A code names its own cause: no reason is added to it.
    cases.push_back({"a code", [] { throw CStdException(MUX_BITRATE_TOO_HIGH); }, MUX_BITRATE_TOO_HIGH, ""});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedWorker w([&](ScriptedWorker&) { c.raise(); });
        w.Run();
        ASSERT_TRUE(Eventually([&] { return w.IsThreadEnded(); }));
        EXPECT_EQ(w.GetStatus(), kModuleStatusFailed);
        EXPECT_EQ(w.GetLastError(), c.code);
        EXPECT_EQ(w.GetFailureReason().toStdString(), c.reason);
    }
}

// A multiplexer base whose run is one pause check: the one before a pack of the main angle, or the one
// before a VOBU of the main angle. A main angle without video or subpicture inputs, so the queue of fed
// units stays empty.
class PauseCheckWorker : public CDVDMuxerBase {
public:
    enum Check { kBeforePack, kBeforeVOBU };
    explicit PauseCheckWorker(Check check = kBeforePack) : m_Check(check)
    {
        m_pAngleManager[0] = new CDVDAngleManager(false);
        m_nNumAngles = 1;
        SetStatus(kModuleStatusNone);
        CreateWorkerThread();
    }
    ~PauseCheckWorker() override { EndWorkerThread(); }
    int32_t ThreadLoop() override
    {
        for (;;) {
            WaitForStartEv();
            ResetStartEv();
            if (IsThreadExitCalled())
                return 0;
            SetStatus(kModuleStatusRunning);
            if (m_Check == kBeforePack)
                CheckPausePoint();
            else
                WaitForPauseUnitForNextVOBU();
            SetStatus(kModuleStatusFinished);
        }
    }

private:
    Check m_Check;
};

TEST(HDMuxEngineProtocolTest, WorkerWaitsForSubtitlesUntilPauseAtReleasesItOrTheWaitTimesOut)
{
    {
        // No pause point: the check does not block.
        PauseCheckWorker w;
        w.Run();
        ASSERT_TRUE(Eventually([&] { return w.GetStatus() == kModuleStatusFinished; }));
    }
    {
        PauseCheckWorker w;
        w.PauseAt(27000000);
        EXPECT_TRUE(w.IsNewPauseRequestPending());
        w.Run();
        ASSERT_TRUE(Eventually([&] { return w.GetStatus() == kModuleStatusWaitingForSubPic; }));
        // The feeder has fed everything.
        w.PauseAt(CDVDMuxerBase::kNoPauseTime);
        ASSERT_TRUE(Eventually([&] { return w.GetStatus() == kModuleStatusFinished; }));
        EXPECT_EQ(w.GetPauseAtAUID(), 0xFFFFFFFFu);
    }
    {
        // Enough units queued (a threshold of 0) lets the worker go on.
        PauseCheckWorker w;
        w.SetSubtitleQThreshold(0);
        w.PauseAt(27000000);
        w.Run();
        ASSERT_TRUE(Eventually([&] { return w.GetStatus() == kModuleStatusFinished; }));
    }
    {
        // No news within the wait limit.
        PauseCheckWorker w;
        w.SetPauseWaitLimitForTesting(0.2);
        w.SetPauseAtTime(27000000);
        w.Run();
        ASSERT_TRUE(Eventually([&] { return w.IsThreadEnded(); }));
        EXPECT_EQ(w.GetStatus(), kModuleStatusFailed);
        EXPECT_EQ(w.GetLastError(), SUBTITLE_MUXING_TIMED_OUT_ERR);
    }
    {
        // A waiting worker leaves the wait when the engine closes.
        PauseCheckWorker w;
        w.SetPauseAtTime(27000000);
        w.Run();
        ASSERT_TRUE(Eventually([&] { return w.GetStatus() == kModuleStatusWaitingForSubPic; }));
    }
}

TEST(HDMuxEngineProtocolTest, WorkerHoldsTheNextVOBUWhileTheUnitDueAtThePausePointIsMissing)
{
    // Before the first VOBU the reach is one second: a point at half a second is within it.
    constexpr uint64_t kWithin = 13500000, kBeyond = 2 * 27000000ull;
    struct Case {
        const char* name;
        std::function<void(PauseCheckWorker&)> release; // null: the worker must not wait at all
        tModuleStatus status;
        int32_t error;
    };
    const Case cases[] = {
        {"the feeder has fed everything", [](PauseCheckWorker& w) { w.PauseAt(CDVDMuxerBase::kNoPauseTime); },
         kModuleStatusFinished, 0},
        {"the feeder ends", [](PauseCheckWorker& w) { w.EndSubPicFeed(0); }, kModuleStatusFinished, 0},
        {"the point moves past the reach", [](PauseCheckWorker& w) { w.PauseAt(kBeyond); }, kModuleStatusFinished, 0},
        {"the run is stopped", [](PauseCheckWorker& w) { w.Stop(); }, kModuleStatusFinished, 0},
        // The run fails with the feeder's code rather than waiting for units that will not come.
        {"the feeder fails", [](PauseCheckWorker& w) { w.EndSubPicFeed(int32_t(0xC103000F)); }, kModuleStatusFailed,
         int32_t(0xC103000F)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PauseCheckWorker w(PauseCheckWorker::kBeforeVOBU);
        // Units queued do not stand in for the one due at the point.
        w.SetSubtitleQThreshold(0);
        w.PauseAt(kWithin);
        EXPECT_FALSE(w.IsPauseUnitFed());
        w.Run();
        ASSERT_TRUE(Eventually([&] { return w.GetStatus() == kModuleStatusWaitingForSubPic; }));
        c.release(w);
        ASSERT_TRUE(Eventually([&] { return w.GetStatus() == c.status; }));
        EXPECT_EQ(w.GetLastError(), c.error);
    }
    {
        // A point beyond the next VOBU's reach, or none, does not hold it.
        for (const uint64_t point : {kBeyond, CDVDMuxerBase::kNoPauseTime}) {
            PauseCheckWorker w(PauseCheckWorker::kBeforeVOBU);
            w.PauseAt(point);
            w.Run();
            ASSERT_TRUE(Eventually([&] { return w.GetStatus() == kModuleStatusFinished; }));
        }
    }
}

TEST(HDMuxEngineProtocolTest, AWaitAfterTheLastNewsTimesOutInsteadOfPollingForever)
{
    // Each check is entered with the pause event set by PauseAt, and nothing follows it.
    for (const auto check : {PauseCheckWorker::kBeforePack, PauseCheckWorker::kBeforeVOBU}) {
        SCOPED_TRACE(check == PauseCheckWorker::kBeforePack ? "before a pack" : "before a VOBU");
        PauseCheckWorker w(check);
        w.SetPauseWaitLimitForTesting(0.2);
        w.PauseAt(13500000);
        w.Run();
        ASSERT_TRUE(Eventually([&] { return w.IsThreadEnded(); }));
        EXPECT_EQ(w.GetStatus(), kModuleStatusFailed);
        EXPECT_EQ(w.GetLastError(), SUBTITLE_MUXING_TIMED_OUT_ERR);
    }
}

} // namespace
