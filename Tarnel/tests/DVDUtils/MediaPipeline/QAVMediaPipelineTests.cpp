// The pipeline bridge: dictionaries to parameter trees, 27 MHz units, filters by class and instance
// name, clock choice, play state, advise requests.
#include "DVDUtils/MediaPipeline/MPLVideoRenderFilter.h"
#include "DVDUtils/MediaPipeline/QAVMediaPipeline.h"
#include "DVDUtils/MediaPipeline/VideoTestSourceFilter.h"
#include "MPLTestFilters.h"
#include "MPLTestWatchdog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QObject>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>

namespace {

// A render filter that is also a reference clock standing at 1 s, and remembers advise requests.
class TestClockRenderFilter : public TestSinkFilter, public MPLiReferenceClock {
public:
    int getTime(MPLTimeValue& now) override
    {
        now = MPLTimeValue(1000000);
        return 0;
    }
    unsigned long adviseTime(const MPLTimeValue& base, const MPLTimeValue& offset, void (*callback)(void*),
                             void* argument) override
    {
        lastBase = base;
        lastOffset = offset;
        lastCallback = callback;
        lastArgument = argument;
        return ++tokens;
    }
    unsigned long advisePeriodic(const MPLTimeValue& start, const MPLTimeValue& period, void (*callback)(void*),
                                 void* argument) override
    {
        return adviseTime(start, period, callback, argument);
    }
    int unadvise(unsigned long) override { return 0; }

    MPLTimeValue lastBase, lastOffset;
    void (*lastCallback)(void*) = nullptr;
    void* lastArgument = nullptr;
    unsigned long tokens = 0;
};

MPLFilterRegistration<TestClockRenderFilter> myClockRegistration("TestClockRenderFilter");

TEST(QAVMediaPipeline, ConvertsBetween27MHzAndMicrosecondsRoundingHalfUp)
{
    const struct {
        uint64_t ticks;
        int64_t microseconds;
    } toMicroseconds[] = { { 13, 0 }, { 14, 1 }, { 27, 1 }, { 27000000, 1000000 }, { 0, 0 } };
    for (const auto& c : toMicroseconds)
        EXPECT_EQ(c.microseconds, QAVMediaPipeline::ticks27MHzToMicroseconds(c.ticks)) << c.ticks;
    EXPECT_EQ(27000000u, QAVMediaPipeline::microsecondsTo27MHz(1000000));
    EXPECT_EQ(0u, QAVMediaPipeline::microsecondsTo27MHz(-5)) << "nothing before the origin";
}

TEST(QAVMediaPipeline, DictionariesBecomeTypedParameterTrees)
{
    QObject canvas;
    const QVariantMap nested { { "inner", 1 } };
    const QVariantMap dictionary {
        { "width", 720 },
        { "frameRate", 29.97 },
        { "fileName", QStringLiteral("/tmp/clip été.m2v") },
        { "renderCanvas", QVariant::fromValue(&canvas) },
        { "flag", true },
        { "negative", -1 },
        { "huge", qulonglong(1) << 40 },
        { "notANumber", std::numeric_limits<double>::quiet_NaN() },
        { "nested", nested },
    };
    const auto params = QAVMediaPipeline::paramsFromDictionary(dictionary);

    const struct {
        const char* key;
        MPLParams::DataType type;
    } types[] = {
        { "/width", MPLParams::UInt32 },       { "/frameRate", MPLParams::Float64 }, { "/fileName", MPLParams::String },
        { "/renderCanvas", MPLParams::Pointer }, { "/flag", MPLParams::UInt32 },   { "/negative", MPLParams::Float64 },
        { "/huge", MPLParams::Float64 },       { "/notANumber", MPLParams::UInt32 }, { "/nested", MPLParams::Pointer },
    };
    for (const auto& t : types)
        EXPECT_EQ(t.type, params->getDataType(t.key)) << t.key;

    uint32_t width = 0, flag = 0;
    EXPECT_TRUE(params->getUInt32("width", width));
    EXPECT_EQ(720u, width);
    EXPECT_TRUE(params->getUInt32("flag", flag));
    EXPECT_EQ(1u, flag);
    std::string fileName;
    EXPECT_TRUE(params->getString("fileName", fileName));
    EXPECT_EQ(QFile::encodeName(QStringLiteral("/tmp/clip été.m2v")).toStdString(), fileName);
    void* pointer = nullptr;
    EXPECT_TRUE(params->getPointer("renderCanvas", pointer));
    EXPECT_EQ(static_cast<void*>(&canvas), pointer);

    EXPECT_TRUE(QAVMediaPipeline::paramsFromDictionary(QVariantMap())->empty());
}

class QAVMediaPipelineTest : public ::testing::Test {
protected:
    void SetUp() override { testLog().clear(); }
    // source -> transform -> clock render filter
    void build()
    {
        ASSERT_TRUE(pipeline.createFilter("TestSourceFilter", {}, "src"));
        ASSERT_TRUE(pipeline.createFilter("TestTransformFilter", {}, "dec"));
        ASSERT_TRUE(pipeline.createFilter("TestClockRenderFilter", { { "latency", 40000 } }, "out"));
        ASSERT_TRUE(pipeline.connectFilter("src", "dec"));
        ASSERT_TRUE(pipeline.connectFilter("dec", "out"));
    }
    TestClockRenderFilter* clockFilter()
    {
        return dynamic_cast<TestClockRenderFilter*>(pipeline.graph().getFilter("out"));
    }

    Watchdog watchdog { "pipeline test", 60 };
    QAVMediaPipeline pipeline;
};

TEST_F(QAVMediaPipelineTest, BuildsConfiguresAndPicturesAGraphByName)
{
    EXPECT_TRUE(QAVMediaPipeline::availableFilters().contains("TestClockRenderFilter"));
    EXPECT_FALSE(pipeline.createFilter("NoSuchFilter", {}, "x"));
    build();
    const int alive = testFiltersAlive;
    EXPECT_FALSE(pipeline.createFilter("TestSinkFilter", {}, "out")) << "name in use";
    EXPECT_FALSE(pipeline.createFilter("TestSinkFilter", { { "failConfigure", 1 } }, "bad"));
    EXPECT_EQ(alive, testFiltersAlive) << "nothing half made is left";
    EXPECT_EQ(nullptr, pipeline.graph().getFilter("bad"));
    EXPECT_EQ(3u, [&] {
        std::vector<std::string> names;
        pipeline.graph().getFilterNames(names);
        return names.size();
    }());

    const auto id = [&](const char* name) {
        return QString::number(reinterpret_cast<quintptr>(pipeline.graph().getFilter(name)));
    };
    EXPECT_EQ(QString("src(%1)->dec(%2)->out(%3);").arg(id("src"), id("dec"), id("out")),
              pipeline.graphRepresentation());

    uint32_t latency = 0;
    EXPECT_TRUE(clockFilter()->getConfig().getUInt32("latency", latency));
    EXPECT_EQ(40000u, latency);
    EXPECT_FALSE(pipeline.connectFilter("src", "out")) << "the source's only output is taken";
    EXPECT_FALSE(pipeline.destroyFilter("missing"));
}

TEST_F(QAVMediaPipelineTest, TellsClockTimesIn27MHzUnits)
{
    build();
    EXPECT_TRUE(pipeline.referenceClock().isNull());
    EXPECT_EQ(0u, pipeline.referenceTime());
    EXPECT_FALSE(pipeline.setReferenceClock("dec")) << "not a clock";
    EXPECT_FALSE(pipeline.setReferenceClock(QAVMediaPipeline::kDefaultReferenceClockName));
    ASSERT_TRUE(pipeline.setReferenceClock("out"));
    EXPECT_EQ("out", pipeline.referenceClock());
    EXPECT_EQ(27000000u, pipeline.referenceTime());
    EXPECT_EQ(27000000u, pipeline.clockFrequency());
    EXPECT_EQ(40000u * 27, pipeline.maxLatency());

    EXPECT_FALSE(pipeline.setPlayState(3));
    EXPECT_FALSE(pipeline.setPlayState(-1));
    EXPECT_EQ(0, pipeline.playState());
    ASSERT_TRUE(pipeline.setPlayState(2)) << "paused, then running";
    EXPECT_EQ(2, pipeline.playState());
    EXPECT_EQ(1500000u * 27, pipeline.startTime());
    EXPECT_FALSE(pipeline.setPlayState(2)) << "already running";
    EXPECT_EQ(0u, pipeline.currentPosition()) << "the renderer cannot seek";
    EXPECT_FALSE(pipeline.setCurrentPosition(5));

    // Destroying the running clock filter stops it first and leaves the graph without a clock.
    ASSERT_TRUE(pipeline.destroyFilter("out"));
    EXPECT_TRUE(pipeline.referenceClock().isNull());
    EXPECT_EQ(nullptr, pipeline.graph().getFilter("dec")->getOutputPin("Output")->connectedTo());

    ASSERT_TRUE(pipeline.useDefaultReferenceClock());
    EXPECT_EQ(QAVMediaPipeline::kDefaultReferenceClockName, pipeline.referenceClock());
    EXPECT_TRUE(pipeline.setReferenceClock(QString()));
    EXPECT_TRUE(pipeline.referenceClock().isNull());
}

TEST_F(QAVMediaPipelineTest, PlacesAdviseRequestsInMicrosecondsOnTheGraphClock)
{
    build();
    QAVMPLAdviseCookie_t* cookie = nullptr;
    int calls = 0;
    EXPECT_FALSE(pipeline.adviseTime(27000000, 0, [&] { ++calls; }, &cookie)) << "no clock yet";
    EXPECT_EQ(nullptr, cookie);
    ASSERT_TRUE(pipeline.setReferenceClock("out"));
    EXPECT_FALSE(pipeline.adviseTime(27000000, 0, [&] { ++calls; }, nullptr));

    ASSERT_TRUE(pipeline.adviseTime(27000000, 14, [&] { ++calls; }, &cookie));
    TestClockRenderFilter* clock = clockFilter();
    EXPECT_EQ(1000000, clock->lastBase.value);
    EXPECT_EQ(1, clock->lastOffset.value);
    // Delivered by hand as the clock would: the one-shot cookie is freed by its delivery.
    clock->lastCallback(clock->lastArgument);
    EXPECT_EQ(1, calls);
    EXPECT_FALSE(pipeline.unadvise(cookie)) << "no longer outstanding";

    QAVMPLAdviseCookie_t* periodic = nullptr;
    ASSERT_TRUE(pipeline.advisePeriodic(13, 27000, [&] { ++calls; }, &periodic));
    EXPECT_EQ(0, clock->lastBase.value);
    EXPECT_EQ(1000, clock->lastOffset.value);
    clock->lastCallback(clock->lastArgument);
    clock->lastCallback(clock->lastArgument);
    EXPECT_EQ(3, calls);
    EXPECT_TRUE(pipeline.unadvise(periodic));

    // One left outstanding: the pipeline frees it when it goes.
    ASSERT_TRUE(pipeline.adviseTime(0, 0, [] {}, &cookie));
}

TEST_F(QAVMediaPipelineTest, PeriodicCallbacksArriveFromTheSystemClock)
{
    build();
    ASSERT_TRUE(pipeline.useDefaultReferenceClock());
    std::mutex mutex;
    std::condition_variable ticked;
    int ticks = 0;
    QAVMPLAdviseCookie_t* cookie = nullptr;
    ASSERT_TRUE(pipeline.advisePeriodic(pipeline.referenceTime(), 27000, [&] {
        {
            std::lock_guard lock(mutex);
            ++ticks;
        }
        ticked.notify_all();
    }, &cookie));
    {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(ticked.wait_for(lock, std::chrono::seconds(20), [&] { return ticks >= 3; }));
    }
    EXPECT_TRUE(pipeline.unadvise(cookie));
}

TEST_F(QAVMediaPipelineTest, ARunningPipelineTearsDownCleanly)
{
    build();
    ASSERT_TRUE(pipeline.setReferenceClock("out"));
    ASSERT_TRUE(pipeline.setPlayState(2));
    auto* source = dynamic_cast<TestSourceFilter*>(pipeline.graph().getFilter("src"));
    ASSERT_EQ(0, source->send("x", 1));
    ASSERT_TRUE(testLog().waitFor("out:sample 1 x"));
    // The fixture's pipeline is destroyed running, with the transform's worker waiting for input.
}

} // namespace

// A worker that cannot start, anywhere in a chain source -> transform -> video renderer: the run
// fails, every filter is back to stopped (its pool and queue as before), nothing is left waiting for
// a frame, and the same graph runs once workers can start again.
namespace {

// Passes every picture on unchanged, in the format it came in.
class StartFailurePassThrough : public MPLTransformFilter {
public:
    int checkInputFormat(const MPLParams& format) override
    {
        m_outputFormat = format;
        return MPLTransformFilter::checkInputFormat(format);
    }
};

class StartFailureCountingPin : public MPLVideoRenderInputPin {
public:
    using MPLVideoRenderInputPin::MPLVideoRenderInputPin;
    std::atomic<int> drawn { 0 };

protected:
    void render(int) override { ++drawn; }
};

class StartFailureRenderer : public MPLVideoRenderFilter {
public:
    MPLVideoRenderInputPin* createInputPin() override { return new StartFailureCountingPin(this); }
    int drawn() const { return static_cast<StartFailureCountingPin*>(inputPin())->drawn.load(); }
};

// Lets every worker start again when the test ends, also when it fails.
struct StartFailureCheckReset {
    ~StartFailureCheckReset() { MPLWorkerThread::setStartCheck({}); }
};

// The chain in a pipeline of its own: its graph holds filters that the test owns.
class PipelineStartFailure : public ::testing::Test {
protected:
    void SetUp() override
    {
        MPLParams config;
        config.setString("formatName", "ARGB");
        config.setUInt32("width", 64);
        config.setUInt32("height", 48);
        // Longer than any test: the source never reaches its end, so every run has frames to draw.
        config.setUInt32("durationInSeconds", 3600);
        ASSERT_EQ(0, source.configure(config));
        ASSERT_EQ(0, renderer.configure(MPLParams()));
        MPLGraph& graph = pipeline.graph();
        ASSERT_EQ(0, graph.addFilter(&source, "src"));
        ASSERT_EQ(0, graph.addFilter(&transform, "pass"));
        ASSERT_EQ(0, graph.addFilter(&renderer, "out"));
        ASSERT_EQ(0, graph.connectFilters({ "src", "pass", "out" }));
    }
    // Taken out again before the pipeline goes, which would destroy what it still holds.
    void TearDown() override
    {
        MPLGraph& graph = pipeline.graph();
        graph.changePlayState(MPLiGraph::Stopped);
        graph.disconnectFilters({ "src", "pass", "out" });
        graph.removeFilters({ "src", "pass", "out" });
    }

    const MPLWorkerThread* workerOf(const std::string& which)
    {
        if (which == "source")
            return dynamic_cast<MPLWorkerThread*>(source.getOutputPin("Output"));
        if (which == "transform")
            return &transform;
        return dynamic_cast<MPLWorkerThread*>(renderer.inputPin());
    }

    VideoTestSourceFilter source;
    StartFailurePassThrough transform;
    StartFailureRenderer renderer;
    QAVMediaPipeline pipeline;
    StartFailureCheckReset reset;
};

} // namespace

TEST_F(PipelineStartFailure, AWorkerThatCannotStartFailsTheRunAndLeavesNothingWaiting)
{
    for (const std::string which : { "transform", "source", "renderer" }) {
        SCOPED_TRACE(which + "'s worker cannot start");
        const MPLWorkerThread* refused = workerOf(which);
        ASSERT_NE(nullptr, refused);
        const int drawnBefore = renderer.drawn();
        std::atomic<int> refusals { 0 };
        MPLWorkerThread::setStartCheck([&](const MPLWorkerThread& worker) {
            if (&worker != refused)
                return 0;
            ++refusals;
            return -1;
        });
        {
            // Before the mend the run never returned: the renderer waited for its first frame.
            Watchdog watchdog("a run whose worker cannot start", 60);
            EXPECT_FALSE(pipeline.setPlayState(QAVMediaPipeline::kRunning));
        }
        EXPECT_EQ(1, refusals.load());
        EXPECT_EQ(QAVMediaPipeline::kStopped, pipeline.playState());
        for (const MPLiFilter* filter : { static_cast<MPLiFilter*>(&source), static_cast<MPLiFilter*>(&transform),
                                          static_cast<MPLiFilter*>(&renderer) })
            EXPECT_EQ(MPLiGraph::Stopped, filter->getPlayState());
        EXPECT_EQ(drawnBefore, renderer.drawn());

        // Every pool, queue and thread is as it was: the same graph runs and draws once workers start.
        MPLWorkerThread::setStartCheck({});
        {
            Watchdog watchdog("the run after a failed one", 60);
            ASSERT_TRUE(pipeline.setPlayState(QAVMediaPipeline::kRunning));
            // Running is reached through paused, which completes with the first frame drawn.
            EXPECT_GT(renderer.drawn(), drawnBefore);
            ASSERT_TRUE(pipeline.setPlayState(QAVMediaPipeline::kStopped));
        }
    }
}
