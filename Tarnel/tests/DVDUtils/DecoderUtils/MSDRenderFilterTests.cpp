// The decoder adapter's records and its render filter: clip ranges, the flattening of nested virtual
// assets, the flat stream array, and the render filter driven by a hand-fed source — frame stepping
// in lock step with a test acting as the master thread, line copies with differing row bytes and
// single-field doubling, and the black picture of a seek past the stream's end.
#include "../MediaPipeline/MPLTestFilters.h"
#include "../MediaPipeline/MPLTestWatchdog.h"
#include "DVDUtils/DecoderUtils/MSDPipelineAdapterRenderFilter.h"
#include "DVDUtils/DecoderUtils/MSDStreamConfig.h"
#include "DVDUtils/MediaPipeline/MPLFilterFactory.h"
#include "DVDUtils/MediaPipeline/MPLGraph.h"
#include "DVDUtils/MediaPipeline/MPLInstrumentation.h"
#include "support/RecordingInstrument.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

namespace {

// ---- records

TEST(MSDClipRange, RangesJoinAndAnswerByTheLastEntryBefore)
{
    for (bool reversed : { false, true }) {
        MPLClipRange range;
        if (reversed) {
            MSDClipRangeAdd(range, 100, 250);
            MSDClipRangeAdd(range, 0, 100);
        } else {
            MSDClipRangeAdd(range, 0, 100);
            MSDClipRangeAdd(range, 100, 250);
        }
        struct Case {
            uint64_t t;
            bool inside;
        } cases[] = { { 0, true }, { 99, true }, { 100, true }, { 249, true }, { 250, false }, { 1000, false } };
        for (const Case& c : cases)
            EXPECT_EQ(c.inside, MSDClipRangeContains(range, c.t)) << c.t << (reversed ? " reversed" : "");
    }
    MPLClipRange gap;
    MSDClipRangeAdd(gap, 10, 20);
    MSDClipRangeAdd(gap, 30, 40);
    EXPECT_FALSE(MSDClipRangeContains(gap, 5));
    EXPECT_FALSE(MSDClipRangeContains(gap, 25));
    EXPECT_TRUE(MSDClipRangeContains(gap, 35));
    EXPECT_FALSE(MSDClipRangeContains(MPLClipRange(), 0));
}

TEST(MSDStreamConfigCollection, NestedVirtualSegmentsAreCutToTheWindowAndLaidEndToEnd)
{
    // An outer segment shows source 50 to 150 of an inner virtual asset made of [0, 100) and [100, 200).
    // The assets are only told apart by address: pointers that own nothing (the aliasing form never
    // touches the object, which a fake address does not hold).
    auto innerAsset = std::shared_ptr<DVDVideoAsset>(std::shared_ptr<void>(), reinterpret_cast<DVDVideoAsset*>(0x1000));
    auto plainA = std::shared_ptr<DVDVideoAsset>(std::shared_ptr<void>(), reinterpret_cast<DVDVideoAsset*>(0x2000));
    auto plainB = std::shared_ptr<DVDVideoAsset>(std::shared_ptr<void>(), reinterpret_cast<DVDVideoAsset*>(0x3000));
    const std::vector<MSDVirtualVideoSegment> inner = {
        { plainA, nullptr, 1000, 1100, 0, 100 },
        { plainB, nullptr, 2000, 2100, 100, 200 },
    };
    const MSDVirtualSegmentsOf segmentsOf = [&](const DVDVideoAsset* asset) -> std::optional<std::vector<MSDVirtualVideoSegment>> {
        if (asset == innerAsset.get())
            return inner;
        return std::nullopt;
    };
    const std::vector<MSDVirtualVideoSegment> outer = { { innerAsset, nullptr, 50, 150, 500, 600 } };
    std::vector<MSDVirtualVideoSegment> flat;
    MSDStreamConfigCollection::flattenVirtualVideoAsset(outer, flat, true, segmentsOf);
    ASSERT_EQ(2u, flat.size());
    EXPECT_EQ(plainA, flat[0].original);
    EXPECT_EQ(1050u, flat[0].inPoint);
    EXPECT_EQ(1100u, flat[0].outPoint);
    EXPECT_EQ(500u, flat[0].start);
    EXPECT_EQ(550u, flat[0].end);
    EXPECT_EQ(plainB, flat[1].original);
    EXPECT_EQ(2000u, flat[1].inPoint);
    EXPECT_EQ(2050u, flat[1].outPoint);
    EXPECT_EQ(550u, flat[1].start);
    EXPECT_EQ(600u, flat[1].end);
}

TEST(MSDStreamConfigCollection, FlatArrayFollowsAttachAndDetach)
{
    MSDStreamConfigCollection collection;
    for (uint32_t i = 0; i < 3; ++i) {
        _StreamConfig c;
        c.streamIndex = int32_t(i);
        c.width = int32_t(100 + i);
        c.buffer = static_cast<uint8_t*>(std::malloc(16));
        collection.addVideoStream(i, nullptr, c);
        collection.addVideoFilterName(i, QStringLiteral("f%1").arg(i));
    }
    collection.addVideoFilterName(7, QStringLiteral("nobody")); // no such stream: nothing happens
    EXPECT_EQ(0u, collection.m_videoFilterNames.count(7));
    collection.removeVideoStream(1);
    ASSERT_EQ(2u, collection.streamCount());
    const _StreamConfig* flat = collection.flatArray();
    ASSERT_NE(nullptr, flat);
    EXPECT_EQ(0, flat[0].streamIndex);
    EXPECT_EQ(2, flat[1].streamIndex);
    EXPECT_EQ(102, flat[1].width);
    EXPECT_EQ(2u, *collection.highestIndex());
    collection.removeVideoStream(0);
    collection.removeVideoStream(2);
    EXPECT_EQ(nullptr, collection.flatArray());
    EXPECT_FALSE(collection.highestIndex());
}

// ---- render filter

// A source whose pin offers a video format and sends frames the test makes.
class FramePin : public TestSourceOutputPin {
public:
    FramePin(MPLiFilter* owner, const char* format, uint32_t width, uint32_t height, uint32_t rowBytes)
        : TestSourceOutputPin(owner, rowBytes * height)
    {
        m_format.setString("formatName", format);
        m_format.setUInt32("width", width);
        m_format.setUInt32("height", height);
        m_format.setUInt32("rowBytes", rowBytes);
        setTotalBuffers(8);
    }
};

class FrameSource : public MPLFilter {
public:
    FrameSource(const char* format, uint32_t width, uint32_t height, uint32_t rowBytes)
        : pin(new FramePin(this, format, width, height, rowBytes)), frameBytes(rowBytes * height)
    {
        addOutputPin(pin, "Output");
    }
    ~FrameSource() override
    {
        removeOutputPin("Output");
        delete pin;
    }
    // A frame whose every byte is `value` (or whose line i holds i + 1 when `value` is 0).
    int send(uint8_t value, uint64_t cts, uint32_t rowBytes = 0)
    {
        std::string bytes(frameBytes, char(value));
        if (value == 0)
            for (uint32_t i = 0; i < frameBytes; ++i)
                bytes[i] = char(i / rowBytes + 1);
        return pin->send(bytes, cts);
    }
    FramePin* pin;
    uint32_t frameBytes;
};

struct RenderRig {
    RenderRig(int32_t mode, const char* format, uint32_t width, uint32_t height, uint32_t sourceRowBytes,
              uint32_t outputRowBytes, bool singleField, uint64_t streamDuration = 100000000)
        : source(format, width, height, sourceRowBytes), buffer(outputRowBytes * height, 0xEE)
    {
        MPLClipRange range;
        MSDClipRangeAdd(range, 0, streamDuration);
        config = std::make_shared<MSDPipelineAdapterRenderFilterConfig>(
            &monitor.mutex, buffer.data(), outputRowBytes, uint32_t(buffer.size()), 0.016, mode, &snapshot, range,
            streamDuration, &shouldExit, singleField, &monitor);
        render = dynamic_cast<MSDPipelineAdapterRenderFilter*>(theFilterFactory().createFilter("MSDPipelineAdapterRenderFilter"));
        MPLParams params;
        void* pointer = config.get();
        params.setPointer("config", pointer);
        configured = render && render->configure(params) == 0;
        if (configured) {
            graph.addFilter(&source, "source");
            graph.addFilter(render, "render");
            connected = graph.connectFilters({ "source", "render" }) == 0;
        }
    }
    ~RenderRig()
    {
        shouldExit = true;
        if (config->m_nextFrameSignal)
            config->m_nextFrameSignal->setSignal();
        graph.changePlayState(MPLiGraph::Stopped);
        if (configured) {
            graph.disconnectFilters({ "source", "render" });
            graph.removeFilters({ "source", "render" });
        }
        theFilterFactory().destroyFilter(render);
    }
    // One step as the master thread takes it: true when the renderer answered.
    bool step(uint64_t time)
    {
        snapshot = time;
        config->m_nextFrameSignal->setSignal();
        if (config->m_renderDoneSignal->wait(20000) != kMPLWaitOK)
            return false;
        config->m_renderDoneSignal->resetSignal();
        return true;
    }
    // Pauses the graph, which completes once the renderer has its first frame; `feed` sends it as soon
    // as the source's pool is ready (it answers 0 then).
    bool pauseWith(const std::function<int()>& feed)
    {
        std::atomic<int> result { -1 };
        std::thread pausing([&] { result = graph.changePlayState(MPLiGraph::Paused); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool fed = false;
        while (!(fed = feed() == 0) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pausing.join();
        return fed && result == 0;
    }
    uint64_t lastDrawnCts()
    {
        MPLMediaSampleProperties props;
        render->inputPin()->getLastDrawnMediaSampleProps(props);
        return props.cts;
    }

    MSDPAStreamMonitor monitor;
    std::atomic<uint64_t> snapshot { 0 };
    std::atomic<bool> shouldExit { false };
    FrameSource source;
    std::vector<uint8_t> buffer;
    MSDRenderConfigPtr config;
    MSDPipelineAdapterRenderFilter* render = nullptr;
    MPLGraph graph;
    bool configured = false;
    bool connected = false;
};

uint64_t droppedFrames()
{
    RecordingInstrument out;
    mplInstrumentation_logResults(&out);
    const RecordedMeasurement* m = out.find(QStringLiteral("MSDPipelineAdapterRenderFilter Dropped Frame Count"));
    return m ? uint64_t(m->number) : 0;
}

TEST(MSDPipelineAdapterRenderFilter, RefusesAConfigurationNoSharedPointerHolds)
{
    MSDPAStreamMonitor monitor;
    std::atomic<uint64_t> snapshot { 0 };
    MSDPipelineAdapterRenderFilterConfig loose(&monitor.mutex, nullptr, 0, 0, 0.5, 2, &snapshot, {}, 0, nullptr, false, &monitor);
    MPLiFilter* filter = theFilterFactory().createFilter("MSDPipelineAdapterRenderFilter");
    ASSERT_NE(nullptr, filter);
    MPLParams params;
    void* pointer = &loose;
    params.setPointer("config", pointer);
    EXPECT_EQ(-1, filter->configure(params));
    EXPECT_EQ(-1, filter->configure(MPLParams()));
    theFilterFactory().destroyFilter(filter);

    // With a held configuration the latency is half a frame in microseconds, rounded.
    RenderRig rig(2, "ARGB", 4, 2, 16, 16, false);
    ASSERT_TRUE(rig.connected);
    MPLTimeValue latency;
    rig.render->getLatency(latency);
    EXPECT_EQ(16000, latency.value);
}

TEST(MSDPipelineAdapterRenderFilter, FrameSteppingDropsWhatThePastHoldsAndKeepsTheFuture)
{
    Watchdog watchdog("frame stepping of the adapter renderer", 120);
    mplInstrumentation_clear();
    RenderRig rig(3, "ARGB", 4, 2, 16, 16, false);
    ASSERT_TRUE(rig.connected);
    ASSERT_EQ(0, rig.graph.changePlayState(MPLiGraph::Running));
    ASSERT_EQ(0, rig.source.send(1, 0));
    ASSERT_EQ(0, rig.source.send(2, 3003));
    ASSERT_EQ(0, rig.source.send(3, 6006));
    ASSERT_EQ(0, rig.source.send(4, 9009));
    ASSERT_EQ(0, rig.source.send(5, 12012));

    // Step to 6006: the frames at 0 and 3003 are past and dropped, the one at 6006 is copied.
    ASSERT_TRUE(rig.step(6006));
    EXPECT_EQ(6006u, rig.lastDrawnCts());
    EXPECT_EQ(std::vector<uint8_t>(32, 3), rig.buffer);
    EXPECT_EQ(2u, droppedFrames());

    // Stepping to 7000: the next frame (9009) lies ahead, the buffer keeps its picture and the step
    // is still answered.
    ASSERT_TRUE(rig.step(7000));
    EXPECT_EQ(6006u, rig.lastDrawnCts());
    EXPECT_EQ(std::vector<uint8_t>(32, 3), rig.buffer);
    ASSERT_TRUE(rig.step(9009));
    EXPECT_EQ(std::vector<uint8_t>(32, 4), rig.buffer);

    // After the end every step is answered; the exit sets the thread-exited signal and marks the end.
    rig.source.pin->connectedTo()->endOfStream();
    ASSERT_TRUE(rig.step(12012));
    EXPECT_EQ(std::vector<uint8_t>(32, 5), rig.buffer);
    ASSERT_TRUE(rig.step(15015));
    ASSERT_TRUE(rig.step(18018));
    EXPECT_EQ(kMPLWaitTimeout, rig.config->m_renderErrorSignal->wait(0));
    rig.shouldExit = true;
    rig.config->m_nextFrameSignal->setSignal();
    EXPECT_EQ(kMPLWaitOK, rig.config->m_renderThreadExited->wait(20000));
    EXPECT_TRUE(rig.config->m_endOfStream.load());
    EXPECT_EQ(2u, droppedFrames());
    mplInstrumentation_clear();
}

TEST(MSDPipelineAdapterRenderFilter, StillFrameCopiesLinesByTheNarrowerRowAndDoublesOneField)
{
    Watchdog watchdog("still frames of the adapter renderer", 120);
    struct Case {
        uint32_t sourceRow, outputRow;
        bool singleField;
    } cases[] = { { 24, 16, false }, { 16, 24, false }, { 16, 16, true }, { 16, 16, false } };
    for (const Case& c : cases) {
        RenderRig rig(1, "2vuy", 8, 4, c.sourceRow, c.outputRow, c.singleField);
        ASSERT_TRUE(rig.connected);
        ASSERT_TRUE(rig.pauseWith([&] { return rig.source.send(0, 0, c.sourceRow); })); // line i holds i + 1
        ASSERT_EQ(kMPLWaitOK, rig.config->m_renderDoneSignal->wait(20000));
        EXPECT_EQ(kMPLWaitTimeout, rig.config->m_renderErrorSignal->wait(0));
        const uint32_t copied = std::min(c.sourceRow, c.outputRow);
        for (uint32_t line = 0; line < 4; ++line) {
            const uint8_t expected = uint8_t((c.singleField ? line & ~1u : line) + 1);
            for (uint32_t x = 0; x < c.outputRow; ++x)
                ASSERT_EQ(x < copied ? expected : 0xEE, rig.buffer[line * c.outputRow + x])
                    << "line " << line << " byte " << x << " rows " << c.sourceRow << "/" << c.outputRow;
        }
    }
}

TEST(MSDPipelineAdapterRenderFilter, StillFrameOutsideTheClipRangeCopiesNothingAndSignalsNothing)
{
    Watchdog watchdog("still frame outside the clip", 120);
    RenderRig rig(1, "ARGB", 4, 2, 16, 16, false, 1000);
    ASSERT_TRUE(rig.connected);
    ASSERT_TRUE(rig.pauseWith([&] {
        rig.render->inputPin()->newSegment(5000, 0, 1.0);
        return rig.source.send(7, 5000);
    }));
    EXPECT_EQ(std::vector<uint8_t>(32, 0xEE), rig.buffer);
    // The render loop left without a frame for the range: the waiter learns of it as an error.
    EXPECT_EQ(kMPLWaitOK, rig.config->m_renderDoneSignal->wait(20000));
    EXPECT_EQ(kMPLWaitOK, rig.config->m_renderErrorSignal->wait(0));
}

TEST(MSDPipelineAdapterRenderFilter, SeekToTheStreamEndPaintsBlackOfThePixelFormat)
{
    struct Case {
        const char* format;
        uint8_t pattern[4];
    } cases[] = { { "2vuy", { 128, 16, 128, 16 } }, { "ARGB", { 255, 0, 0, 0 } } };
    for (const Case& c : cases) {
        RenderRig rig(2, c.format, 4, 2, 16, 16, false, 27000000);
        ASSERT_TRUE(rig.connected);
        EXPECT_EQ(0, rig.render->setPositions(27000000, 0, 0, 0));
        for (size_t i = 0; i < rig.buffer.size(); ++i)
            ASSERT_EQ(c.pattern[i % 4], rig.buffer[i]) << c.format << " byte " << i;
        EXPECT_EQ(27000000u, static_cast<MSDPipelineAdapterRenderInputPin*>(rig.render->inputPin())->segmentStart());
    }
}

} // namespace
