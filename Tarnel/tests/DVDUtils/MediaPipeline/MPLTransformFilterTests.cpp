// The transform filter's queue and worker in a chain source -> transform -> sink, and the seeking
// pass-through.
#include "DVDUtils/MediaPipeline/MPLGraph.h"
#include "MPLTestFilters.h"
#include "MPLTestWatchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

class MPLTransformChainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testLog().clear();
        source.configure(MPLParams());
        sink.configure(MPLParams());
        ASSERT_EQ(0, graph.addFilter(&source, "src"));
        ASSERT_EQ(0, graph.addFilter(&transform, "dec"));
        ASSERT_EQ(0, graph.addFilter(&sink, "out"));
    }
    void connect()
    {
        ASSERT_EQ(0, graph.connectFilters({ "src", "dec", "out" }));
        ASSERT_NE(nullptr, transform.outputPin()->getAllocator());
    }
    void TearDown() override
    {
        graph.changePlayState(MPLiGraph::Stopped);
        graph.disconnectFilters({ "src", "dec", "out" });
        graph.removeFilters({ "src", "dec", "out" });
    }

    TestSourceFilter source;
    TestTransformFilter transform;
    TestSinkFilter sink;
    MPLGraph graph;
    Watchdog watchdog { "transform chain test", 60 };
};

TEST_F(MPLTransformChainTest, SamplesPassUnchangedAndFlushAndEndOfStreamArriveInOrder)
{
    connect();
    ASSERT_EQ(0, graph.changePlayState(MPLiGraph::Running));
    ASSERT_EQ(0, source.send("one", 100));
    ASSERT_EQ(0, source.send("two", 200));
    ASSERT_TRUE(testLog().waitFor("out:sample 200 two"));
    source.beginFlush();
    source.endFlush();
    ASSERT_EQ(0, source.send("three", 300));
    source.sendEndOfStream();
    ASSERT_TRUE(testLog().waitFor("out:end of stream"));

    EXPECT_EQ((std::vector<std::string> { "out:sample 100 one", "out:sample 200 two", "out:begin flush", "out:end flush",
                                          "out:sample 300 three", "out:end of stream" }),
              testLog().streamEvents("out"));
}

TEST_F(MPLTransformChainTest, AFlushWhilePausedWakesTheWorkerAndEmptiesTheQueue)
{
    connect();
    ASSERT_EQ(0, graph.changePlayState(MPLiGraph::Paused));
    ASSERT_EQ(0, source.send("a", 1));
    ASSERT_TRUE(testLog().waitFor("out:sample 1 a"));
    // A worker waiting for input could not see the pause request: the flush's marker wakes it (it
    // passes the marker on as an end of stream) and it answers. Without the marker this call hangs.
    // A worker still on its way back from the sample sees the request first and answers it without
    // taking the marker, which the flush then empties out of the queue: one end of stream at most.
    source.beginFlush();
    EXPECT_LE(testLog().matching("out:end of stream").size(), 1u);
    EXPECT_EQ(kMPLFlushing, source.send("dropped", 2));
    source.endFlush();
    ASSERT_EQ(0, source.send("b", 3));
    EXPECT_TRUE(testLog().waitFor("out:sample 3 b"));
    EXPECT_TRUE(testLog().matching("out:sample 2").empty());
}

TEST_F(MPLTransformChainTest, ATransformFailureReleasesTheOutputAndHaltsUntilTheNextRun)
{
    MPLParams tiny;
    tiny.setUInt32("outputBufferSize", 2);
    transform.configure(tiny);
    connect();
    ASSERT_EQ(0, graph.changePlayState(MPLiGraph::Paused));
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    ASSERT_EQ(0, source.send("ok", 1));
    ASSERT_TRUE(testLog().waitFor("out:sample 1 ok"));
    ASSERT_EQ(0, source.send("longer than the sixteen-byte pool", 2));
    ASSERT_TRUE(testLog().waitFor("dec:transform failed"));
    // The queue takes the next sample, but the halted worker never passes it on.
    ASSERT_EQ(0, source.send("no", 3));
    graph.changePlayState(MPLiGraph::Stopped);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0u, printed.rfind("releasing outSample: ", 0)) << printed;
    EXPECT_TRUE(testLog().matching("out:sample 3").empty());

    testLog().clear();
    ASSERT_EQ(0, graph.changePlayState(MPLiGraph::Paused)) << "a new run request starts the worker again";
    ASSERT_EQ(0, source.send("on", 4));
    EXPECT_TRUE(testLog().waitFor("out:sample 4 on"));
}

// A producer waiting for room in a full queue is let go by the stop (refused, its sample still its
// own), and the queue takes nothing more until the filter runs again.
TEST_F(MPLTransformChainTest, AStopRefusesAProducerWaitingForRoom)
{
    source.pin()->setTotalBuffers(24);
    MPLParams tiny;
    tiny.setUInt32("outputBufferSize", 2);
    transform.configure(tiny);
    connect();
    ASSERT_EQ(0, graph.changePlayState(MPLiGraph::Paused));
    // A failed transform halts the worker: nothing takes from the queue any more.
    ASSERT_EQ(0, source.send("too long", 1));
    ASSERT_TRUE(testLog().waitFor("dec:transform failed"));
    for (uint64_t i = 0; i < MPLTransformFilter::kInputQueueCapacity; ++i)
        ASSERT_EQ(0, source.send("q", 10 + i));
    std::atomic<int> blocked { 1 };
    std::thread producer([&] { blocked = source.send("r", 99); });
    MPLThread::sleep(20);
    EXPECT_EQ(1, blocked.load()) << "the producer waits for room";
    // The transform stops before the source; the source's pool then gets every sample back.
    ASSERT_EQ(0, graph.changePlayState(MPLiGraph::Stopped));
    producer.join();
    EXPECT_EQ(-1, blocked.load());
    EXPECT_EQ(0u, transform.queuedInputCount());
    EXPECT_EQ(-1, transform.enqueueInputSample(nullptr)) << "a stopped filter's queue refuses";
    ASSERT_EQ(0, graph.changePlayState(MPLiGraph::Paused));
    ASSERT_EQ(0, source.send("ok", 5));
    EXPECT_TRUE(testLog().waitFor("out:sample 5 ok"));
}

TEST_F(MPLTransformChainTest, ConnectingTheOutputFirstFindsNoPoolAndConnectsNothing)
{
    EXPECT_EQ(-1, graph.connectFilters({ "dec", "out" }));
    EXPECT_EQ(nullptr, transform.outputPin()->connectedTo());
    EXPECT_EQ(nullptr, sink.pin()->connectedTo());
    EXPECT_EQ(nullptr, transform.outputPin()->getAllocator());

    // Unconnected input: pausing and stopping neither starts nor waits for a worker.
    EXPECT_EQ(0, transform.changePlayState(MPLiGraph::Paused, MPLTimeValue()));
    EXPECT_EQ(0, transform.changePlayState(MPLiGraph::Stopped, MPLTimeValue()));
}

// A filter with two inputs that seeks through whatever feeds them.
class PassThroughFilter : public MPLFilter, public MPLSeekingPassThrough {
public:
    PassThroughFilter()
    {
        addInputPin(&first, "Input");
        addInputPin(&second, "Input2");
    }
    ~PassThroughFilter() override
    {
        removeInputPin("Input");
        removeInputPin("Input2");
    }
    MPLInputPin first { this };
    MPLInputPin second { this };
};

TEST(MPLSeekingPassThrough, AsksTheFiltersUpstream)
{
    testLog().clear();
    PassThroughFilter filter;
    EXPECT_EQ(kMPLCannotSeek, filter.setPositions(1, 1, 2, 0));
    EXPECT_EQ(kMPLCannotSeek, filter.setPlaybackRate(2.0));
    EXPECT_EQ(kMPLCannotSeek, filter.setTimeFormat(kMPLTimeFormatMilliseconds));
    EXPECT_EQ(kMPLTimeFormat27MHz, filter.getTimeFormat()) << "nothing stored without upstream";
    EXPECT_EQ(0u, filter.getDuration());
    EXPECT_EQ(1.0, filter.getPlaybackRate());

    struct Upstream {
        uint32_t duration;
        int result;
    };
    auto run = [&](Upstream a, Upstream b, auto check) {
        TestSourceFilter sa, sb;
        for (auto [source, up, name] : { std::tuple { &sa, a, "a" }, std::tuple { &sb, b, "b" } }) {
            MPLParams config;
            config.setUInt32("duration", up.duration);
            config.setUInt32("seekResult", static_cast<uint32_t>(up.result));
            source->configure(config);
            source->joinGraph(nullptr, name);
        }
        ASSERT_EQ(0, sa.pin()->connect(&filter.first));
        ASSERT_EQ(0, sb.pin()->connect(&filter.second));
        check();
        sa.pin()->disconnect();
        sb.pin()->disconnect();
    };

    run({ 5000000, 0 }, { 7000000, 0 }, [&] {
        EXPECT_EQ(7000000u, filter.getDuration());
        EXPECT_EQ(0, filter.setPositions(10, 1, 20, 0));
        EXPECT_EQ(2.0, filter.getPlaybackRate());
    });
    testLog().clear();
    run({ 5000000, -1 }, { 7000000, 0 }, [&] {
        EXPECT_EQ(-1, filter.setPositions(10, 1, 20, 0));
        EXPECT_EQ((std::vector<std::string> { "a:seek 10-20" }), testLog().events()) << "b is not asked";
        EXPECT_EQ(-1, filter.setTimeFormat(kMPLTimeFormatMilliseconds));
        EXPECT_EQ(kMPLTimeFormat27MHz, filter.getTimeFormat());
    });
    run({ 1, kMPLCannotSeek }, { 1, kMPLCannotSeek }, [&] {
        EXPECT_EQ(kMPLCannotSeek, filter.setTimeFormat(kMPLTimeFormatMicroseconds));
        EXPECT_EQ(kMPLTimeFormatMicroseconds, filter.getTimeFormat()) << "stored although nobody could";
    });
}

} // namespace
