// The filter base and its pins: pin tables, state changes over connected pins, connection in pairs,
// receiving, flushing.
#include "MPLTestFilters.h"

#include <gtest/gtest.h>

namespace {

class RecordingInputPin : public MPLInputPin {
public:
    RecordingInputPin(MPLiFilter* owner, std::string name) : MPLInputPin(owner), m_name(std::move(name)) {}
    int activate() override { return note("activate"); }
    int run(const MPLTimeValue&) override { return note("run"); }
    int deactivate() override { return note("deactivate"); }
    int doReceive(MPLiMediaSample* sample) override
    {
        note("receive");
        return MPLInputPin::doReceive(sample);
    }

private:
    int note(const char* what)
    {
        testLog().add(m_name + ":" + what);
        return 0;
    }
    std::string m_name;
};

class RecordingOutputPin : public MPLOutputPin {
public:
    RecordingOutputPin(MPLiFilter* owner, std::string name) : MPLOutputPin(owner), m_name(std::move(name)) {}
    int activate() override { return note("activate"); }
    int run(const MPLTimeValue&) override { return note("run"); }
    int deactivate() override { return note("deactivate"); }

private:
    int note(const char* what)
    {
        testLog().add(m_name + ":" + what);
        return 0;
    }
    std::string m_name;
};

// Adds "VideoInput" before "AudioInput", and two outputs of which the test connects one.
class TwoByTwoFilter : public MPLFilter {
public:
    TwoByTwoFilter()
    {
        addInputPin(&video, "VideoInput");
        addInputPin(&audio, "AudioInput");
        addOutputPin(&out1, "Output");
        addOutputPin(&out2, "Output2");
    }
    ~TwoByTwoFilter() override
    {
        removeInputPin("VideoInput");
        removeInputPin("AudioInput");
        removeOutputPin("Output");
        removeOutputPin("Output2");
    }
    int beginChangePlayState(MPLiGraph::PlayState from, MPLiGraph::PlayState to, const MPLTimeValue& t) override
    {
        ++hooks;
        return MPLFilter::beginChangePlayState(from, to, t);
    }
    int endChangePlayState(MPLiGraph::PlayState from, MPLiGraph::PlayState to) override
    {
        ++hooks;
        return MPLFilter::endChangePlayState(from, to);
    }
    using MPLFilter::addInputPin;
    using MPLFilter::removeInputPin;

    RecordingInputPin video { this, "VideoInput" };
    RecordingInputPin audio { this, "AudioInput" };
    RecordingOutputPin out1 { this, "Output" };
    RecordingOutputPin out2 { this, "Output2" };
    int hooks = 0;
};

// Peers for the pins under test, owned by a filter of their own.
struct Peers {
    MPLFilter filter;
    MPLOutputPin videoSource { &filter };
    MPLOutputPin audioSource { &filter };
    MPLInputPin sink { &filter };
};

class MPLFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testLog().clear();
        ASSERT_EQ(0, peers.videoSource.connect(&filter.video));
        ASSERT_EQ(0, peers.audioSource.connect(&filter.audio));
        ASSERT_EQ(0, filter.out1.connect(&peers.sink));
    }
    void TearDown() override
    {
        filter.video.disconnect();
        filter.audio.disconnect();
        filter.out1.disconnect();
    }

    TwoByTwoFilter filter;
    Peers peers;
};

TEST_F(MPLFilterTest, PinNamesComeInByteOrderAndStateChangesVisitConnectedPinsInThatOrder)
{
    std::vector<std::string> names;
    filter.getInputPinNames(names);
    EXPECT_EQ((std::vector<std::string> { "AudioInput", "VideoInput" }), names);
    filter.getOutputPinNames(names);
    EXPECT_EQ((std::vector<std::string> { "Output", "Output2" }), names);

    struct Step {
        MPLiGraph::PlayState to;
        std::vector<std::string> calls;
    };
    const Step steps[] = {
        { MPLiGraph::Paused, { "Output:activate", "AudioInput:activate", "VideoInput:activate" } },
        { MPLiGraph::Paused, {} }, // the current state: no pin, both hooks
        { MPLiGraph::Running, { "Output:run", "AudioInput:run", "VideoInput:run" } },
        { MPLiGraph::Paused, {} },
        { MPLiGraph::Running, { "Output:run", "AudioInput:run", "VideoInput:run" } },
        { MPLiGraph::Stopped, { "Output:deactivate", "AudioInput:deactivate", "VideoInput:deactivate" } },
    };
    for (const Step& step : steps) {
        testLog().clear();
        const int hooksBefore = filter.hooks;
        EXPECT_EQ(0, filter.changePlayState(step.to, MPLTimeValue(5)));
        EXPECT_EQ(step.calls, testLog().events()) << "to " << stateName(step.to);
        EXPECT_EQ(step.to, filter.getPlayState());
        EXPECT_EQ(hooksBefore + 2, filter.hooks);
    }
    // "Output2" is unconnected and was never called.
    filter.waitForStateChangeComplete(); // set by the last end hook: returns at once
}

TEST_F(MPLFilterTest, AnUnknownStateIsRefusedButTheHooksStillRun)
{
    EXPECT_EQ(-1, filter.changePlayState(static_cast<MPLiGraph::PlayState>(7), MPLTimeValue()));
    EXPECT_EQ(MPLiGraph::Stopped, filter.getPlayState());
    EXPECT_EQ(2, filter.hooks);
    EXPECT_TRUE(testLog().events().empty());
    filter.waitForStateChangeComplete();
}

TEST(MPLFilterBase, MembershipAndPinTablesRefuseWhatTheyCannotDo)
{
    TwoByTwoFilter filter;
    std::string name = "left over";
    EXPECT_EQ(-1, filter.getNameInGraph(name));
    EXPECT_EQ("", name);
    EXPECT_EQ(-1, filter.leaveGraph());

    auto* graph = reinterpret_cast<MPLiGraph*>(&filter); // only stored, never called
    EXPECT_EQ(0, filter.joinGraph(graph, "one"));
    EXPECT_EQ(-1, filter.joinGraph(graph, "two"));
    EXPECT_EQ(0, filter.getNameInGraph(name));
    EXPECT_EQ("one", name);
    EXPECT_EQ(0, filter.leaveGraph());
    EXPECT_EQ(nullptr, filter.getGraph());

    RecordingInputPin extra(&filter, "extra");
    EXPECT_EQ(-1, filter.addInputPin(&extra, "VideoInput"));
    EXPECT_EQ(&filter.video, filter.getInputPin("VideoInput"));
    EXPECT_EQ(-1, filter.removeInputPin("Missing"));
    EXPECT_EQ(nullptr, filter.getOutputPin("Missing"));

    MPLParams config;
    config.setUInt32("width", 720);
    EXPECT_EQ(0, filter.configure(config));
    MPLParams stored;
    filter.getConfig(stored);
    uint32_t width = 0;
    EXPECT_TRUE(stored.getUInt32("width", width));
    EXPECT_EQ(720u, width);
}

class RefusingInputPin : public MPLInputPin {
public:
    using MPLInputPin::MPLInputPin;
    int connect(MPLiOutputPin*, const MPLParams&) override { return -9; }
};

TEST(MPLPins, ConnectAndDisconnectAlwaysChangeBothSides)
{
    MPLFilter owner;
    MPLOutputPin output(&owner);
    MPLInputPin input(&owner);
    RefusingInputPin refusing(&owner);

    EXPECT_EQ(-9, output.connect(&refusing));
    EXPECT_EQ(nullptr, output.connectedTo());
    EXPECT_EQ(-1, output.connect(nullptr));

    for (bool fromInput : { false, true }) {
        ASSERT_EQ(0, output.connect(&input));
        EXPECT_EQ(&input, output.connectedTo());
        EXPECT_EQ(&output, input.connectedTo());
        EXPECT_EQ(-1, output.connect(&input)) << "already connected";
        EXPECT_EQ(-1, input.connect(&output, MPLParams())) << "already connected";
        EXPECT_EQ(0, fromInput ? input.disconnect() : output.disconnect());
        EXPECT_EQ(nullptr, output.connectedTo());
        EXPECT_EQ(nullptr, input.connectedTo());
        EXPECT_EQ(0, output.disconnect());
        EXPECT_EQ(0, input.disconnect());
    }
}

TEST(MPLPins, ReceiveDependsOnConnectionStateAndFlushing)
{
    testLog().clear();
    MPLFilter upstream;
    MPLOutputPin output(&upstream);
    TwoByTwoFilter filter;
    RecordingInputPin& pin = filter.video;

    MPLMediaSampleAllocator allocator;
    MPLParams properties;
    properties.setUInt32("totalBuffers", 1);
    properties.setUInt32("bufferSize", 16);
    properties.setUInt32("prefixSize", 0);
    properties.setUInt32("align", 16);
    ASSERT_EQ(0, allocator.setProperties(properties));
    ASSERT_EQ(0, allocator.commit());
    MPLiMediaSample* sample = nullptr;
    ASSERT_EQ(0, allocator.getMediaSample(sample, 0));

    EXPECT_EQ(-1, pin.receive(sample)) << "unconnected";
    ASSERT_EQ(0, output.connect(&pin));
    pin.notifyAllocator(&allocator, true);
    EXPECT_EQ(-1, pin.receive(sample)) << "stopped";
    filter.changePlayState(MPLiGraph::Paused, MPLTimeValue());
    pin.beginFlush();
    EXPECT_EQ(kMPLFlushing, pin.receive(sample));
    pin.endFlush();
    testLog().clear();
    // Paused: the sample reaches doReceive, whose base gives it back to the pool at once.
    EXPECT_EQ(0, pin.receive(sample));
    EXPECT_EQ((std::vector<std::string> { "VideoInput:receive" }), testLog().events());
    MPLiMediaSample* again = nullptr;
    EXPECT_EQ(0, allocator.getMediaSample(again, 0)) << "the only sample is back";
    allocator.releaseMediaSample(again);
    filter.changePlayState(MPLiGraph::Stopped, MPLTimeValue());
    output.disconnect();
    EXPECT_EQ(0, allocator.decommit());
}

TEST(MPLPins, FlushAndSegmentsTravelDownstreamThroughTheOwningFilter)
{
    testLog().clear();
    TestSinkFilter downstream;
    downstream.joinGraph(nullptr, "down");
    downstream.configure(MPLParams());
    TwoByTwoFilter middle;
    MPLFilter top;
    MPLOutputPin source(&top);
    ASSERT_EQ(0, source.connect(&middle.video));
    ASSERT_EQ(0, middle.out1.connect(downstream.pin()));

    EXPECT_EQ(0, middle.video.beginFlush());
    EXPECT_TRUE(middle.video.isFlushing());
    EXPECT_TRUE(downstream.pin()->isFlushing());
    EXPECT_EQ(0, middle.video.endFlush());
    EXPECT_FALSE(downstream.pin()->isFlushing());
    EXPECT_EQ((std::vector<std::string> { "down:begin flush", "down:end flush" }), testLog().events());
    EXPECT_EQ(0, middle.video.newSegment(1, 2, 1.0));

    source.disconnect();
    middle.out1.disconnect();
}

} // namespace
