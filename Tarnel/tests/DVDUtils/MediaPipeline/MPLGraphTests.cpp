// The filter graph: names, connections by name, state changes in walk order against one clock,
// latency alignment, seeking over the render filters, and the text picture.
#include "DVDUtils/MediaPipeline/MPLGraph.h"
#include "MPLTestFilters.h"
#include "MPLTestWatchdog.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

int fixedTime(MPLTimeValue& now)
{
    now = MPLTimeValue(1000000);
    return 0;
}

std::string identity(const MPLiFilter* filter) { return std::to_string(reinterpret_cast<uintptr_t>(filter)); }

class MPLGraphTest : public ::testing::Test {
protected:
    void SetUp() override { testLog().clear(); }
    void TearDown() override
    {
        if (graph.getPlayState() != MPLiGraph::Stopped)
            graph.changePlayState(MPLiGraph::Stopped);
        std::vector<std::string> names;
        graph.getFilterNames(names);
        graph.disconnectFilters(names);
        graph.removeFilters(names);
    }

    template <typename Filter>
    Filter* add(const std::string& name, MPLParams config = MPLParams())
    {
        auto filter = std::make_unique<Filter>();
        filter->configure(config);
        Filter* raw = filter.get();
        EXPECT_EQ(0, graph.addFilter(raw, name));
        m_owned.push_back(std::move(filter));
        return raw;
    }

    MPLGraph graph;

private:
    std::vector<std::unique_ptr<MPLiFilter>> m_owned; // outlives the graph's entries: declared after it
};

TEST_F(MPLGraphTest, ThreeFilterChainRunsRenderFirstAndStartsHalfASecondAfterTheClock)
{
    MPLReferenceClock clock(&fixedTime);
    auto* src = add<TestSourceFilter>("src");
    auto* dec = add<TestTransformFilter>("dec");
    auto* out = add<TestSinkFilter>("out");
    ASSERT_EQ(0, graph.connectFilters({ "src", "dec", "out" }));

    std::string picture;
    graph.graphRepresentation(picture);
    EXPECT_EQ("src(" + identity(src) + ")->dec(" + identity(dec) + ")->out(" + identity(out) + ");", picture);

    graph.setReferenceClock(&clock);
    ASSERT_EQ(0, graph.changePlayState(MPLiGraph::Running));
    EXPECT_EQ((std::vector<std::string> { "out:paused", "dec:paused", "src:paused", "out:running", "dec:running",
                                          "src:running" }),
              testLog().events());
    MPLTimeValue start;
    EXPECT_EQ(0, graph.getStartTime(start));
    EXPECT_EQ(1500000, start.value);
    EXPECT_EQ(1500000, src->lastChangeTime.value);
    EXPECT_EQ(&clock, src->getReferenceClock());

    ASSERT_EQ(0, graph.changePlayState(MPLiGraph::Paused));
    EXPECT_EQ(-1, graph.getStartTime(start));
    EXPECT_EQ(1500000, start.value) << "the last run's start";

    testLog().clear();
    EXPECT_EQ(-1, graph.changePlayState(MPLiGraph::Paused)) << "already paused";
    EXPECT_TRUE(testLog().events().empty());
    graph.setReferenceClock(nullptr);
}

TEST_F(MPLGraphTest, WhoIsChangedDependsOnConnections)
{
    EXPECT_EQ(-1, graph.changePlayState(MPLiGraph::Paused)) << "no render filter";
    std::string picture = "x";
    picture.clear();
    graph.graphRepresentation(picture);
    EXPECT_EQ("", picture);

    add<TestSourceFilter>("idle"); // output never connected
    add<TestSourceFilter>("src");
    MPLParams twoInputs;
    twoInputs.setUInt32("inputPins", 2);
    auto* out = add<TestSinkFilter>("out", twoInputs);
    // Only the second input ("Input2") is connected: the first pin in name order ends the walk.
    ASSERT_EQ(0, graph.connectDirect(graph.getFilter("src")->getOutputPin("Output"), out->getInputPin("Input2")));
    EXPECT_EQ(-1, graph.changePlayState(MPLiGraph::Paused));
    EXPECT_EQ(MPLiGraph::Stopped, graph.getPlayState());
    EXPECT_TRUE(testLog().events().empty());
}

TEST_F(MPLGraphTest, AFailedChangeLeavesEveryFilterWhereItWas)
{
    add<TestSourceFilter>("src");
    auto* dec = add<TestTransformFilter>("dec");
    add<TestSinkFilter>("out");
    ASSERT_EQ(0, graph.connectFilters({ "src", "dec", "out" }));
    dec->refusedState = MPLiGraph::Running;

    EXPECT_EQ(-1, graph.changePlayState(MPLiGraph::Running));
    EXPECT_EQ(MPLiGraph::Stopped, graph.getPlayState());
    for (const char* name : { "src", "dec", "out" })
        EXPECT_EQ(MPLiGraph::Stopped, graph.getFilter(name)->getPlayState()) << name;
    // The renderer had already reached running and went back through paused.
    const auto out = testLog().matching("out:");
    EXPECT_EQ((std::vector<std::string> { "out:paused", "out:running", "out:paused", "out:stopped" }), out);
}

TEST_F(MPLGraphTest, ConnectingByNameIsAllOrNothing)
{
    add<TestSourceFilter>("a");
    add<TestTransformFilter>("b");
    add<TestSinkFilter>("c");
    MPLParams refuseAll;
    refuseAll.setUInt32("refuseFormats", 2);
    add<TestSinkFilter>("picky", refuseAll);
    add<TestSourceFilter>("other");

    struct Case {
        std::vector<std::string> chain;
        int result;
    };
    const Case cases[] = {
        { { "a" }, -1 },
        { { "a", "missing" }, -1 },
        { { "c", "a" }, -1 },          // a sink has no output, a source no input
        { { "a", "b", "picky" }, -7 }, // the refusal's own code; a-b is undone
        { { "a", "b", "c" }, 0 },
        { { "other", "b" }, -1 }, // b's only input is taken
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, graph.connectFilters(c.chain)) << c.chain.front() << "->...";
        if (c.result == -7) {
            EXPECT_EQ(nullptr, graph.getFilter("a")->getOutputPin("Output")->connectedTo());
            EXPECT_EQ(nullptr, graph.getFilter("b")->getInputPin("Input")->connectedTo());
        }
    }
    EXPECT_EQ(nullptr, graph.getFilter("other")->getOutputPin("Output")->connectedTo());
    EXPECT_NE(nullptr, graph.getFilter("b")->getOutputPin("Output")->connectedTo());

    EXPECT_EQ(-1, graph.disconnectFilters({}));
    EXPECT_EQ(0, graph.disconnectFilters({ "a", "nowhere", "c" }));
    EXPECT_EQ(nullptr, graph.getFilter("a")->getOutputPin("Output")->connectedTo());
    EXPECT_EQ(nullptr, graph.getFilter("b")->getOutputPin("Output")->connectedTo());
}

TEST_F(MPLGraphTest, NamesAreUniqueAndAFilterBelongsToOneGraph)
{
    auto* first = add<TestSinkFilter>("out");
    TestSinkFilter second;
    EXPECT_EQ(-1, graph.addFilter(&second, "out"));
    EXPECT_EQ(first, graph.getFilter("out"));
    EXPECT_EQ(-1, graph.addFilter(nullptr, "none"));

    MPLGraph other;
    EXPECT_EQ(-1, other.addFilter(first, "elsewhere"));
    EXPECT_EQ(nullptr, other.getFilter("elsewhere"));
    EXPECT_EQ(-1, graph.addFilters({ &second }, {}));
    EXPECT_EQ(-1, graph.removeFilter(&second));
    EXPECT_EQ(-1, graph.removeFilters({ "nowhere" }));
}

TEST_F(MPLGraphTest, RenderFiltersAreLinedUpToTheLargestLatency)
{
    MPLParams slow, fast;
    slow.setUInt32("latency", 40000);
    fast.setUInt32("latency", 10000);
    auto* a = add<TestSinkFilter>("audio", slow);
    auto* v = add<TestSinkFilter>("video", fast);
    auto* n = add<TestSinkFilter>("silent"); // reports no latency: never touched

    EXPECT_EQ(0, graph.syncUsingStreamOffset(true));
    EXPECT_EQ(0, a->syncOffset.value);
    EXPECT_EQ(30000, v->syncOffset.value);
    EXPECT_EQ(-1, n->syncOffset.value);
    MPLTimeValue latency;
    graph.getMaxLatency(latency);
    EXPECT_EQ(40000, latency.value);

    EXPECT_EQ(0, graph.syncUsingStreamOffset(false));
    EXPECT_EQ(0, a->syncOffset.value);
    EXPECT_EQ(0, v->syncOffset.value);
}

TEST_F(MPLGraphTest, SeekingGoesToTheRenderFilters)
{
    add<TestSourceFilter>("src");
    auto* out = add<TestSinkFilter>("zout");
    ASSERT_EQ(0, graph.connectFilters({ "src", "zout" }));
    EXPECT_EQ(kMPLCannotSeek, graph.setPlaybackRate(2.0)) << "no render filter can seek";
    EXPECT_EQ(kMPLCannotSeek, graph.setPositions(1, 1, 0, 0));
    EXPECT_EQ(0u, graph.getDuration());
    EXPECT_EQ(1.5, graph.getPlaybackRate()) << "the last render filter's rate";

    MPLParams seeking;
    seeking.setUInt32("seekResult", 0);
    seeking.setUInt32("duration", 900);
    add<TestSinkFilter>("seeker", seeking);
    add<TestSourceFilter>("src2");
    ASSERT_EQ(0, graph.connectFilters({ "src2", "seeker" }));
    EXPECT_EQ(900u, graph.getDuration());
    EXPECT_EQ(kMPLTimeFormatMicroseconds, graph.getTimeFormat());

    ASSERT_EQ(0, graph.changePlayState(MPLiGraph::Running));
    testLog().clear();
    EXPECT_EQ(0, graph.setPositions(100, 1, 200, 0));
    EXPECT_EQ((std::vector<std::string> { "seeker:seek 100-200 while paused" }), testLog().matching("seeker:seek"));
    EXPECT_EQ(MPLiGraph::Running, graph.getPlayState()) << "running again after the seek";
    EXPECT_EQ(MPLiGraph::Running, out->getPlayState());

    uint64_t current = 0, stop = 0;
    graph.getPositions(current, stop);
    EXPECT_EQ(450u, current);
    EXPECT_EQ(900u, stop);
}

TEST_F(MPLGraphTest, ARenderFilterFinishingOnItsOwnThreadDoesNotDeadlockTheLockedGraph)
{
    add<TestSourceFilter>("src");
    add<TestLateSinkFilter>("late");
    ASSERT_EQ(0, graph.connectFilters({ "src", "late" }));
    Watchdog watchdog("pausing with a late render filter", 30);
    ASSERT_EQ(0, graph.changePlayState(MPLiGraph::Paused));
    // The graph returned only once the filter had finished, and the filter's thread then got in.
    const auto events = testLog().events();
    EXPECT_NE(events.end(), std::find(events.begin(), events.end(), "late:first picture"));
    EXPECT_TRUE(testLog().waitFor("late:saw graph"));
}

TEST_F(MPLGraphTest, RemovingARunningFilterStopsItFirst)
{
    add<TestSourceFilter>("src");
    auto* dec = add<TestTransformFilter>("dec");
    add<TestSinkFilter>("out");
    ASSERT_EQ(0, graph.connectFilters({ "src", "dec", "out" }));
    ASSERT_EQ(0, graph.changePlayState(MPLiGraph::Running));
    Watchdog watchdog("removing a running transform", 30);
    graph.disconnectFilters({ "out" });
    ASSERT_EQ(0, graph.removeFilter(dec));
    EXPECT_EQ(MPLiGraph::Stopped, dec->getPlayState());
    EXPECT_EQ((std::vector<std::string> { "dec:paused", "dec:running", "dec:paused", "dec:stopped" }),
              testLog().matching("dec:"));
    EXPECT_EQ(nullptr, dec->getGraph());
}

} // namespace
