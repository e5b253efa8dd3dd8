// The export state and its frame monitors: the lock-step of exporter and decoder, stop releasing a
// blocked decoder, replacing a monitor a decoder waits in, and a stress run in which the decoder's
// callback may still be inside the monitor when playback stops (the state must outlive it: under
// AddressSanitizer a callback left inside reads freed memory).
#include "DVDUtils/MenuRenderer/QAVMenuExportState.h"

#include "CoreUtils/VEZIUserPreferences.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

using namespace std::chrono_literals;

namespace {

// A decoder that calls back from its own thread until playback stops. stopPlayback() only keeps new
// callbacks from starting: one already under way may still be inside the monitor (or about to enter
// it) when it returns.
class DecoderDouble : public QAVMenuExportPlayback {
public:
    DecoderDouble(QAVMenuExportState& state, bool streamed) : m_state(state), m_streamed(streamed) {}
    ~DecoderDouble() override { join(); }
    bool decodingInSeparateThread() const override { return m_streamed; }
    void startPlaybackWithTime(uint64_t time) override
    {
        startTime = time;
        if (!m_streamed)
            return;
        m_stop = false;
        m_thread = std::thread([this] {
            std::mt19937 random(unsigned(frames.load()));
            for (;;) {
                std::unique_ptr<QAVMenuExportState::DecoderCallback> callback;
                {
                    std::lock_guard gate(m_gate);
                    if (m_stop)
                        return;
                    callback = std::make_unique<QAVMenuExportState::DecoderCallback>(m_state);
                }
                if (random() % 4 == 0)
                    std::this_thread::yield();
                m_state.deliverFrame();
                ++frames;
                // The rest of the callback (the renderer's own work after the monitor) still runs.
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 200));
                if (int* target = drawTarget.load())
                    ++*target;
            }
        });
    }
    void stopPlayback() override
    {
        std::lock_guard gate(m_gate);
        m_stop = true;
    }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    std::atomic<int> frames{0};
    uint64_t startTime = 0;
    // What a callback draws into: the caller's, freed once playback has stopped.
    std::atomic<int*> drawTarget{nullptr};

private:
    QAVMenuExportState& m_state;
    bool m_streamed;
    std::mutex m_gate;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace

TEST(MenuExportMonitor, ASingleThreadedMonitorNeverBlocks)
{
    QAVMenuExportState state;
    DecoderDouble still(state, false);
    state.startPlaybackOfRenderer(&still, 900900);
    EXPECT_EQ(900900u, still.startTime);
    ASSERT_NE(nullptr, dynamic_cast<QAVMenuExportMonitorSingleThreaded*>(state.monitor()));
    state.waitForFrame();
    EXPECT_TRUE(state.deliverFrame());
    state.onRenderDone();
    state.stopPlaybackOfRenderer(&still);
}

TEST(MenuExportMonitor, FlagsFollowTheHandshake)
{
    QAVMenuExportMonitorMultiThreaded monitor;
    EXPECT_FALSE(monitor.running());
    // Not running: waits return at once.
    monitor.waitForFrame();
    monitor.waitForRender();
    monitor.start();
    monitor.onFrameAvailable();
    monitor.onFrameAvailable();
    EXPECT_TRUE(monitor.frameAvailable());
    monitor.waitForFrame();
    monitor.onRenderDone();
    EXPECT_FALSE(monitor.frameAvailable());
    EXPECT_TRUE(monitor.renderDone());
    monitor.stop();
    EXPECT_FALSE(monitor.running());
    EXPECT_FALSE(monitor.renderDone());
    monitor.waitForFrame();
    monitor.waitForRender();
}

TEST(MenuExportMonitor, StopReleasesADecoderWaitingForItsRender)
{
    QAVMenuExportMonitorMultiThreaded monitor;
    monitor.start();
    std::atomic<bool> released{false};
    std::thread decoder([&] {
        monitor.onFrameAvailable();
        monitor.waitForRender();
        released = true;
    });
    monitor.waitForFrame();
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(released);
    monitor.stop();
    decoder.join();
    EXPECT_TRUE(released);
}

TEST(MenuExportMonitor, ExporterAndDecoderAlternateFrameByFrame)
{
    QAVMenuExportState state;
    DecoderDouble decoder(state, true);
    state.startPlaybackOfRenderer(&decoder, 0);
    ASSERT_NE(nullptr, dynamic_cast<QAVMenuExportMonitorMultiThreaded*>(state.monitor()));
    for (int frame = 0; frame < 50; ++frame) {
        state.waitForFrame();
        // The decoder is held in its callback: it cannot have finished this frame.
        EXPECT_EQ(frame, decoder.frames.load());
        state.setFrameNumber(frame);
        state.onRenderDone();
    }
    state.stopPlaybackOfRenderer(&decoder);
    decoder.join();
    EXPECT_GE(decoder.frames.load(), 50);
}

TEST(MenuExportMonitor, ReplacingAMonitorReleasesTheDecoderInIt)
{
    QAVMenuExportState state;
    state.createMonitor(true);
    state.monitor()->start();
    std::thread decoder([&] { state.deliverFrame(); });
    state.waitForFrame();
    state.createMonitor(false); // must not free the monitor under the waiting decoder
    decoder.join();
    EXPECT_NE(nullptr, dynamic_cast<QAVMenuExportMonitorSingleThreaded*>(state.monitor()));
}

TEST(MenuExportMonitor, StopPlaybackWaitsForACallbackStillInsideTheMonitor)
{
    for (int round = 0; round < 200; ++round) {
        auto state = std::make_unique<QAVMenuExportState>();
        DecoderDouble decoder(*state, true);
        auto target = std::make_unique<int>(0);
        decoder.drawTarget = target.get();
        state->startPlaybackOfRenderer(&decoder, 0);
        const int frames = round % 5;
        for (int frame = 0; frame < frames; ++frame) {
            state->waitForFrame();
            state->onRenderDone();
        }
        state->stopPlaybackOfRenderer(&decoder);
        // Nothing of the decoder may touch what the renderer owns from here on.
        target.reset();
        state.reset();
        decoder.join();
    }
}

TEST(MenuExportState, MemoryAndWorldComeAndGo)
{
    QAVMenuExportState state;
    state.clear(); // nothing held: harmless
    state.setFrameNumber(41);
    state.incrementFrameNumber();
    state.allocateContextMemoryWith(VEZISize{720, 480});
    EXPECT_EQ(2880u, state.contextRowBytes());
    ASSERT_NE(nullptr, state.contextPixels());
    EXPECT_EQ(0, state.contextPixels()[2880 * 480 - 1]);
    state.createGWorldWith(VEZISize{720, 480});
    ASSERT_NE(nullptr, state.exportGWorld());
    ASSERT_NE(nullptr, state.exportGWorldPixMap());
    EXPECT_EQ(uint32_t(kQAVVimo2vuyPixelFormat), state.exportGWorldPixMap()->pixelFormat);
    EXPECT_EQ(1440, state.exportGWorldPixMap()->rowBytes);
    EXPECT_EQ(480, state.exportGWorldPixMap()->bounds.bottom);
    state.clear();
    EXPECT_EQ(nullptr, state.exportGWorld());
    EXPECT_EQ(nullptr, state.contextPixels());
    EXPECT_EQ(0u, state.contextRowBytes());
    EXPECT_EQ(42, state.frameNumber());
    state.createGWorldWith(VEZISize{0, 480});
    EXPECT_EQ(nullptr, state.exportGWorld());
}
