// The build thread's watch over one multiplexer run: a scripted engine stand-in gives one status and
// progress per look, and every look, report, step, stop and wait lands in a trace, so each case
// shows what the watch did and in which order: a run that finishes, one that fails with or without
// its own code, a stop request (passed on once, then watched to the end), a failed progress report and
// a failed step (both stop the engine and wait for it).
#include "Compiler/EnginePoll.h"
#include "HDDVDMuxer/DVDMultiplexer.h"
#include "Muxer/DVDMuxer.h"
#include "Support/CDVDProgressManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct EnginePollLook {
    tModuleStatus status = kModuleStatusRunning;
    uint32_t progress = 0;
};

// Stays at its last look once the script is spent.
class EnginePollScriptedEngine {
public:
    std::vector<EnginePollLook> script;
    int32_t lastError = 0;
    std::vector<std::string> trace;

    tModuleStatus GetStatus()
    {
        current = script[std::min(looks, script.size() - 1)];
        ++looks;
        trace.push_back("look");
        return current.status;
    }
    uint32_t GetProgress()
    {
        trace.push_back("progress");
        return current.progress;
    }
    int32_t GetLastError() { return lastError; }
    void Stop() { trace.push_back("stop"); }
    int32_t WaitForIdleMode()
    {
        trace.push_back("wait");
        return 0;
    }

private:
    EnginePollLook current;
    size_t looks = 0;
};

constexpr tModuleStatus kRun = kModuleStatusRunning;
constexpr tModuleStatus kEnd = kModuleStatusFinished;
constexpr tModuleStatus kFail = kModuleStatusFailed;
constexpr size_t kEnginePollNever = size_t(-1);
constexpr uint32_t kEnginePollNoProgress = 0xFFFFFFFFu;

struct EnginePollCase {
    const char* name;
    std::vector<EnginePollLook> script;
    int32_t lastError;
    EnginePoll poll;
    size_t stopFromLook;      // stopRequested() answers true from this 1-based look on
    uint32_t failingProgress; // report(progress) answers 7 for this progress
    size_t failingStepLook;   // step() answers 9 after this 1-based look
    uint32_t code;
    bool stopped;
    std::vector<std::string> trace;
};

TEST(EnginePollTest, WatchesTheRunToItsEnd)
{
    const EnginePoll plain{};
    const EnginePoll movie{.failedCode = 0x41030001u, .progressCeiling = 100, .progressReported = 0};
    const std::vector<EnginePollCase> cases = {
        {"finishes; a progress reports once, above the ceiling as the ceiling, 0 not at all",
         {{kRun, 0}, {kRun, 40}, {kRun, 40}, {kRun, 150}, {kRun, 160}, {kEnd, 100}},
         0,
         movie,
         kEnginePollNever,
         kEnginePollNoProgress,
         kEnginePollNever,
         0,
         false,
         {"look", "progress", "step", "look", "progress", "report 40", "step", "look", "progress", "step", "look",
          "progress", "report 100", "step", "look", "progress", "step", "look"}},
        {"without a reported start the first progress is reported, 0 included",
         {{kRun, 0}, {kEnd, 0}},
         0,
         plain,
         kEnginePollNever,
         kEnginePollNoProgress,
         kEnginePollNever,
         0,
         false,
         {"look", "progress", "report 0", "step", "look"}},
        {"fails with the engine's code",
         {{kRun, 10}, {kFail, 10}},
         0x41070010,
         movie,
         kEnginePollNever,
         kEnginePollNoProgress,
         kEnginePollNever,
         0x41070010u,
         false,
         {"look", "progress", "report 10", "step", "look"}},
        {"fails without a code of its own: the caller's",
         {{kFail, 0}},
         0,
         movie,
         kEnginePollNever,
         kEnginePollNoProgress,
         kEnginePollNever,
         0x41030001u,
         false,
         {"look"}},
        {"fails without a code and the caller has none either: 0",
         {{kFail, 0}},
         0,
         plain,
         kEnginePollNever,
         kEnginePollNoProgress,
         kEnginePollNever,
         0,
         false,
         {"look"}},
        {"a stop request is passed on once, then the run is watched and reported to its end",
         {{kRun, 10}, {kRun, 20}, {kRun, 30}, {kRun, 30}, {kEnd, 30}},
         0,
         movie,
         2,
         kEnginePollNoProgress,
         kEnginePollNever,
         0,
         true,
         {"look", "progress", "report 10", "step", "look", "stop", "step", "look", "progress", "report 30", "step",
          "look", "progress", "step", "look"}},
        {"a stopped run that fails still fails",
         {{kRun, 10}, {kFail, 10}},
         0x41070011,
         movie,
         1,
         kEnginePollNoProgress,
         kEnginePollNever,
         0x41070011u,
         true,
         {"look", "stop", "step", "look"}},
        {"a failed report stops the engine and waits for it",
         {{kRun, 10}, {kRun, 50}, {kRun, 60}, {kEnd, 60}},
         0,
         movie,
         kEnginePollNever,
         50,
         kEnginePollNever,
         7,
         false,
         {"look", "progress", "report 10", "step", "look", "progress", "report 50", "stop", "wait"}},
        {"a failed step stops the engine and waits for it",
         {{kRun, 10}, {kRun, 10}, {kEnd, 10}},
         0,
         movie,
         kEnginePollNever,
         kEnginePollNoProgress,
         2,
         9,
         false,
         {"look", "progress", "report 10", "step", "look", "progress", "step", "stop", "wait"}},
    };
    for (const EnginePollCase& c : cases) {
        SCOPED_TRACE(c.name);
        EnginePollScriptedEngine engine;
        engine.script = c.script;
        engine.lastError = c.lastError;
        size_t looks = 0;
        const EngineRunEnd end = PollEngineRun(
            engine, c.poll,
            [&](uint32_t progress) -> uint32_t {
                engine.trace.push_back("report " + std::to_string(progress));
                return progress == c.failingProgress ? 7 : 0;
            },
            [&] { return ++looks >= c.stopFromLook; },
            [&]() -> uint32_t {
                engine.trace.push_back("step");
                return looks == c.failingStepLook ? 9 : 0;
            });
        EXPECT_EQ(end.code, c.code);
        EXPECT_EQ(end.stopped, c.stopped);
        EXPECT_EQ(engine.trace, c.trace);
    }
}

TEST(EnginePollTest, WithoutReportStopOrStepOnlyTheStatusIsRead)
{
    EnginePollScriptedEngine engine;
    engine.script = {{kRun, 10}, {kRun, 20}, {kEnd, 20}};
    const EngineRunEnd end = PollEngineRun(engine, {.period = std::chrono::milliseconds(1)}, nullptr, nullptr, nullptr);
    EXPECT_EQ(end.code, 0u);
    EXPECT_FALSE(end.stopped);
    EXPECT_EQ(engine.trace, (std::vector<std::string>{"look", "look", "look"}));

    // A stop request alone (the jackets' watch): passed on once however long it stands.
    engine = EnginePollScriptedEngine();
    engine.script = {{kRun, 0}, {kRun, 0}, {kRun, 0}, {kEnd, 0}};
    const EngineRunEnd stopped = PollEngineRun(engine, {}, nullptr, [] { return true; }, nullptr);
    EXPECT_EQ(stopped.code, 0u);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(engine.trace, (std::vector<std::string>{"look", "stop", "look", "look", "look"}));
}

uint32_t EnginePollCallbackAnswer(GeneralCallStruct* call)
{
    return call->progress == 30 ? 0x41030005u : 0;
}

TEST(EnginePollTest, ReportsThroughACallStruct)
{
    GeneralCallStruct call;
    EXPECT_EQ(ReportToCallback(&call)(10), 0u) << "no callback: nothing reported";
    EXPECT_EQ(call.progress, 0u);
    EXPECT_EQ(ReportToCallback(static_cast<GeneralCallStruct*>(nullptr))(10), 0u);
    call.callback = EnginePollCallbackAnswer;
    EXPECT_EQ(ReportToCallback(&call)(20), 0u);
    EXPECT_EQ(call.progress, 20u);
    EXPECT_EQ(ReportToCallback(&call)(30), 0x41030005u);
}

TEST(EnginePollTest, ReadsEitherEnginesLastError)
{
    // The DVD-Video multiplexer keeps its error in a member, the HD engine behind an accessor.
    CDVDMuxer dvd;
    dvd.SetStatus(kModuleStatusFailed);
    dvd.SetLastError(0x41070012);
    EXPECT_EQ(PollEngineRun(dvd, {}, nullptr, nullptr, nullptr).code, 0x41070012u);
    dvd.SetLastError(0);
    EXPECT_EQ(PollEngineRun(dvd, {.failedCode = 0x41030001u}, nullptr, nullptr, nullptr).code, 0x41030001u);

    CHDDVDMuxer hd;
    hd.SetStatus(kModuleStatusFailed);
    hd.SetLastError(0x41070013);
    EXPECT_EQ(PollEngineRun(hd, {}, nullptr, nullptr, nullptr).code, 0x41070013u);
}

} // namespace
