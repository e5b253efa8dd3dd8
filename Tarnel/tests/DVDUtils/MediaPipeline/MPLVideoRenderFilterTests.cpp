// The video renderer's queue and render thread: frame timing against a clock the test sets by hand
// (a wait advances it instead of sleeping), the first frame on pause, seeks, positions and the
// return of every sample to its allocator.
#include "DVDUtils/MediaPipeline/MPLFilterFactory.h"
#include "DVDUtils/MediaPipeline/MPLReferenceClock.h"
#include "DVDUtils/MediaPipeline/MPLVideoRenderFilter.h"
#include "MPLTestWatchdog.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

class HandClock : public MPLiReferenceClock {
public:
    int getTime(MPLTimeValue& now) override
    {
        now = MPLTimeValue(m_now);
        return 0;
    }
    unsigned long adviseTime(const MPLTimeValue&, const MPLTimeValue&, void (*)(void*), void*) override { return 0; }
    unsigned long advisePeriodic(const MPLTimeValue&, const MPLTimeValue&, void (*)(void*), void*) override { return 0; }
    int unadvise(unsigned long) override { return 0; }
    std::atomic<int64_t> m_now { 0 };
};

class RecordingRenderPin : public MPLVideoRenderInputPin {
public:
    using MPLVideoRenderInputPin::MPLVideoRenderInputPin;
    using MPLVideoRenderInputPin::process;
    using MPLVideoRenderInputPin::releaseAllMediaSamples;
    using MPLVideoRenderInputPin::setStartTime;

    std::vector<double> drawn()
    {
        std::lock_guard lock(m_mutex);
        return m_drawn;
    }

    HandClock* clock = nullptr;
    std::vector<unsigned long> waits;
    // Index of the timed wait during which a request "arrives"; -1 for none.
    int interruptAtWait = -1;
    // Queues the end marker after each drawn frame (so that it is not queued while frames are timed).
    bool markerAfterDraw = false;

protected:
    void render(int) override
    {
        std::lock_guard lock(m_mutex);
        m_drawn.push_back(currentSample()->getMediaCurrentTime());
        if (markerAfterDraw)
            endOfStream();
    }
    bool waitForRequest(unsigned long ms) override
    {
        if (ms == 0 || !clock)
            return MPLVideoRenderInputPin::waitForRequest(ms);
        const bool interrupted = int(waits.size()) == interruptAtWait;
        waits.push_back(ms);
        if (!interrupted)
            clock->m_now += int64_t(ms) * 1000;
        return interrupted;
    }

private:
    std::mutex m_mutex;
    std::vector<double> m_drawn;
};

class RecordingRenderFilter : public MPLVideoRenderFilter {
public:
    MPLVideoRenderInputPin* createInputPin() override { return new RecordingRenderPin(this); }
    RecordingRenderPin& pin() { return *static_cast<RecordingRenderPin*>(inputPin()); }
};

MPLParams frameFormat(const std::string& name)
{
    MPLParams format;
    format.setString("formatName", name);
    format.setUInt32("width", 720);
    format.setUInt32("height", 480);
    format.setUInt32("rowBytes", 2880);
    return format;
}

struct RenderFixture {
    RenderFixture()
    {
        filter.configure(MPLParams());
        MPLParams properties;
        properties.setUInt32("totalBuffers", 24);
        properties.setUInt32("bufferSize", 16);
        properties.setUInt32("prefixSize", 0);
        properties.setUInt32("align", 16);
        allocator.setProperties(properties);
        allocator.commit();
        filter.pin().connect(&upstream, frameFormat("ARGB"));
        filter.pin().notifyAllocator(&allocator, true);
    }
    ~RenderFixture()
    {
        filter.changePlayState(MPLiGraph::Stopped, MPLTimeValue());
        filter.pin().releaseAllMediaSamples();
        Watchdog watchdog("every sample back to the allocator", 20);
        EXPECT_EQ(0, allocator.decommit());
    }
    MPLiMediaSample* frame(double seconds)
    {
        MPLiMediaSample* sample = nullptr;
        allocator.getMediaSample(sample, 0);
        sample->setMediaCurrentTime(seconds);
        return sample;
    }

    MPLFilter upstreamFilter;
    MPLOutputPin upstream { &upstreamFilter };
    MPLMediaSampleAllocator allocator;
    RecordingRenderFilter filter;
};

struct TimingCase {
    const char* what;
    std::vector<double> frames; // media times in seconds; the queue ends with the end marker
    double segmentStart;        // seconds
    int64_t clockFromStart;     // clock minus start time, microseconds, when the loop begins
    int interruptAtWait;
    bool markerAfterDraw;
    int command;
    std::vector<unsigned long> waits;
    std::vector<double> drawn;
};

} // namespace

TEST(MPLVideoRenderThread, TimesFramesAgainstTheClock)
{
    constexpr int kRun = MPLVideoRenderInputPin::kRun;
    constexpr int kOne = MPLVideoRenderInputPin::kRenderOneFrame;
    const TimingCase cases[] = {
        { "a late frame alone is still drawn", { 0.0 }, 0, 1000000, -1, true, kRun, {}, { 0.0 } },
        { "an early frame is waited for, truncated to ms", { 0.5 }, 0, 199600, -1, false, kRun, { 300 }, { 0.5 } },
        { "a request during the wait leaves it undrawn", { 0.5 }, 0, 200000, 0, false, kRun, { 300 }, {} },
        { "late ones dropped; the one ending the drops is drawn at once", { 0.1, 0.102, 0.3 }, 0, 100500, -1, false,
          kRun, {}, { 0.3 } },
        { "dropping up to the end marker draws nothing", { 0.1, 0.102 }, 0, 100500, -1, false, kRun, {}, {} },
        { "early frames in a row are each waited for", { 0.1, 0.2 }, 0, 50000, -1, true, kRun, { 50, 100 }, { 0.1, 0.2 } },
        { "before the start time the loop waits for it", { 0.01 }, 0, -500000, -1, false, kRun, { 500, 10 }, { 0.01 } },
        { "a request while waiting for the start stops", { 0.01 }, 0, -500000, 0, false, kRun, { 500 }, {} },
        { "due times count from the segment start", { 2.5 }, 2.0, 300000, -1, false, kRun, { 200 }, { 2.5 } },
        { "one frame on pause: no timing, one frame", { 5.0, 6.0 }, 0, 0, -1, false, kOne, {}, { 5.0 } },
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.what);
        RenderFixture f;
        HandClock clock;
        RecordingRenderPin& pin = f.filter.pin();
        f.filter.setReferenceClock(&clock);
        pin.clock = &clock;
        pin.interruptAtWait = c.interruptAtWait;
        pin.markerAfterDraw = c.markerAfterDraw;
        pin.newSegment(uint64_t(c.segmentStart * 27000000), 0, 1.0);
        const int64_t start = 10000000;
        pin.setStartTime(MPLTimeValue(start));
        clock.m_now = start + c.clockFromStart;
        for (double t : c.frames)
            pin.doReceive(f.frame(t));
        if (!c.markerAfterDraw)
            pin.endOfStream();
        pin.process(c.command);
        EXPECT_EQ(c.waits, pin.waits);
        EXPECT_EQ(c.drawn, pin.drawn());
        pin.releaseAllMediaSamples();
        f.filter.setReferenceClock(nullptr);
    }
}

TEST(MPLVideoRenderFilter, ConnectsByFormatName)
{
    const struct {
        const char* name;
        int result;
        uint32_t bytesPerPixel;
    } cases[] = {
        { "ARGB", 0, 4 }, { "BGRA", 0, 0 }, { "RGBA", 0, 0 }, { "RGB", 0, 3 },
        { "yuvs", 0, 2 }, { "2vuy", 0, 2 }, { "argb", -1, 0 }, { "", -1, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MPLFilter upstreamFilter;
        MPLOutputPin upstream(&upstreamFilter);
        MPLVideoRenderFilter filter;
        filter.configure(MPLParams());
        MPLVideoRenderInputPin* pin = filter.inputPin();
        ASSERT_EQ(pin, filter.getInputPin("Input"));
        EXPECT_EQ(c.result, pin->connect(&upstream, frameFormat(c.name)));
        if (c.result == 0) {
            EXPECT_EQ(c.bytesPerPixel, pin->getBytesPerPixel());
            EXPECT_EQ(720u, pin->width());
            EXPECT_EQ(2880u, pin->rowBytes());
        } else {
            EXPECT_EQ(nullptr, pin->connectedTo());
        }
    }
}

TEST(MPLVideoRenderFilter, IsMadeByTheFactory)
{
    MPLiFilter* filter = theFilterFactory().createFilter("MPLVideoRenderFilter");
    ASSERT_NE(nullptr, dynamic_cast<MPLVideoRenderFilter*>(filter));
    theFilterFactory().destroyFilter(filter);
}

TEST(MPLVideoRenderFilter, PauseCompletesWithTheFirstFrameAndSeeksDrawTheNewOne)
{
    Watchdog watchdog("pause, seek and stop of the renderer", 60);
    RenderFixture f;
    RecordingRenderPin& pin = f.filter.pin();
    ASSERT_EQ(0, f.filter.changePlayState(MPLiGraph::Paused, MPLTimeValue()));
    EXPECT_TRUE(pin.drawn().empty());
    ASSERT_EQ(0, pin.receive(f.frame(2.0)));
    f.filter.waitForStateChangeComplete();
    EXPECT_EQ(std::vector<double> { 2.0 }, pin.drawn());

    uint64_t current = 7, stop = 9;
    f.filter.getPositions(current, stop);
    EXPECT_EQ(54000000u, current);
    EXPECT_EQ(9u, stop);

    // A seek while paused: the flush wakes the thread, the first frame of the new segment is drawn.
    pin.receive(f.frame(3.0));
    pin.beginFlush();
    pin.newSegment(5u * 27000000u, 0, 1.0);
    pin.endFlush();
    ASSERT_EQ(0, pin.receive(f.frame(5.0)));
    pin.waitForEndFlushComplete();
    EXPECT_EQ((std::vector<double> { 2.0, 5.0 }), pin.drawn()) << "the frame queued before the flush is gone";
}

TEST(MPLVideoRenderFilter, EmptyStreamCompletesThePauseAtTheEndMarker)
{
    Watchdog watchdog("pause of an empty stream", 60);
    RenderFixture f;
    ASSERT_EQ(0, f.filter.changePlayState(MPLiGraph::Paused, MPLTimeValue()));
    f.filter.pin().endOfStream();
    f.filter.waitForStateChangeComplete();
    EXPECT_TRUE(f.filter.pin().drawn().empty());
}

TEST(MPLVideoRenderFilter, StopWithAFullQueueWakesTheBlockedProducer)
{
    Watchdog watchdog("stop with a full queue", 60);
    RenderFixture f;
    RecordingRenderPin& pin = f.filter.pin();
    ASSERT_EQ(0, f.filter.changePlayState(MPLiGraph::Paused, MPLTimeValue()));
    pin.receive(f.frame(0.0));
    f.filter.waitForStateChangeComplete();
    for (size_t i = 0; i < MPLVideoRenderInputPin::kQueueCapacity; ++i)
        ASSERT_EQ(0, pin.receive(f.frame(1.0 + double(i))));
    // The seventeenth blocks until the stop closes the queue; a refused one stays with its sender.
    MPLiMediaSample* extra = f.frame(20.0);
    std::thread producer([&] {
        if (pin.receive(extra) != 0)
            f.allocator.releaseMediaSample(extra);
    });
    EXPECT_EQ(0, f.filter.changePlayState(MPLiGraph::Stopped, MPLTimeValue()));
    producer.join();
    EXPECT_EQ(std::vector<double> { 0.0 }, pin.drawn());
}
