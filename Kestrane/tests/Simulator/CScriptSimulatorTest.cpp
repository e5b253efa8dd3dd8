// The script interpreter on real scripts of a project: the set operations, compares, gotos,
// system streams, jumps through registers, the 32-bit targets, the end of a script, and the
// scripts and commands it refuses (too long for its program counter, no register chosen).
#include "AssembledScriptCheck.h"

#include "tests/DataObjects/ModelTestSupport.h"

#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

#include <QSet>

using namespace sim_test;

namespace {
constexpr DVDOID kReturn = 0xFFFFFF01u;
} // namespace

TEST(CScriptSimulator, SetOperations)
{
    SimFixture f;
    CSimulatorEngine& e = f.makeEngine();
    CScriptSimulator& s = *e.GetScriptSimulator();
    struct Row {
        int32_t op;
        uint32_t d, v, result; // result after the 16-bit store
    };
    const Row rows[] = {
        {kOpSetMov, 7, 0x1234, 0x1234},  {kOpSetAdd, 0xFFF0, 0x20, 0xFFFF}, {kOpSetAdd, 2, 3, 5},
        {kOpSetSub, 3, 5, 0xFFFE},       {kOpSetSub, 9, 5, 4},             {kOpSetMul, 300, 300, 0xFFFF},
        {kOpSetMul, 30, 30, 900},        {kOpSetDiv, 100, 7, 14},          {kOpSetDiv, 100, 0, 1},
        {kOpSetDiv, 100, 0x10000, 1},    {kOpSetMod, 100, 7, 2},           {kOpSetMod, 100, 0, 100},
        {kOpSetAnd, 0xF0F0, 0x0FF0, 0x00F0}, {kOpSetOr, 0xF000, 0x000F, 0xF00F}, {kOpSetXor, 0xFF00, 0x0FF0, 0xF0F0},
        {kOpSetRan, 5, 0, 0},            {11, 5, 5, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(uint16_t(s.ExecuteOperation(r.d, r.v, r.op)), r.result) << "operation " << r.op << " " << r.d << ", " << r.v;
    // "ran" reseeds from the microsecond clock and stays within 1..v.
    QSet<uint32_t> seen;
    for (uint64_t micros = 0; micros < 200; ++micros) {
        f.clock->micros = micros * 7919;
        const uint32_t v = s.ExecuteOperation(0, 6, kOpSetRan);
        EXPECT_GE(v, 1u);
        EXPECT_LE(v, 6u);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 6);
}

TEST(CScriptSimulator, ComparesAreUnsignedSixteenBit)
{
    struct Row {
        uint16_t left;
        int32_t op;
        uint16_t right;
        bool holds;
    };
    const Row rows[] = {{0x0100, kCompOpBitTest, 0x0300, true}, {0x00F0, kCompOpBitTest, 0x000F, false},
                        {0x8000, kCompOpGreaterOrEqual, 1, true}, {0x8000, kCompOpLess, 1, false},
                        {5, kCompOpEqual, 5, true},               {5, kCompOpNotEqual, 5, false},
                        {6, kCompOpGreater, 5, true},             {5, kCompOpLessOrEqual, 5, true},
                        {5, 9, 5, false}};
    for (const Row& r : rows) {
        SimFixture f;
        const DVDOID script = f.newScript("Compare");
        f.setImm(script, f.cell(0), kOpSetMov, r.left);
        f.ifImm(f.setImm(script, f.cell(2), kOpSetMov, 1), f.cell(0), r.op, r.right);
        f.makeEngine().OnStartAtObject(script);
        f.runUntilStopped();
        EXPECT_EQ(f.gprm(2), r.holds ? 1 : 0) << r.left << " op " << r.op << " " << r.right;
        if (r.op <= kCompOpLess)
            expectAssembledScriptAgrees(f, script, "compare " + std::to_string(r.op) + " " + std::to_string(r.left));
    }
}

TEST(CScriptSimulator, GotoZeroAndOneBothGoToTheFirstCommand)
{
    for (uint8_t line : {uint8_t(0), uint8_t(1)}) {
        SimFixture f;
        const DVDOID script = f.newScript("Loop");
        f.setImm(script, f.cell(0), kOpSetAdd, 1);
        f.ifImm(f.gotoLine(script, line), f.cell(0), kCompOpLess, 3);
        f.makeEngine().OnStartAtObject(script);
        EXPECT_EQ(f.runUntilStopped(), 6) << "line " << int(line);
        EXPECT_EQ(f.gprm(0), 3) << "line " << int(line);
        expectAssembledScriptAgrees(f, script, "goto " + std::to_string(line));
        EXPECT_TRUE(f.delegate.calls.contains("didStop:YES"));
    }
}

TEST(CScriptSimulator, SystemStreamsSwapAndTheEndOfAScript)
{
    SimFixture f;
    const DVDOID script = f.newScript("Streams");
    const DVDOID angle = f.cell(0);
    f.add(script, [&](DVDOID id) { // immediate angle 0: angle 1
        f.cmds.setScriptCmdType(id, Cmd::kSetSystemStream);
        f.cmds.setScriptCmdSytemImmediate(id, true);
        f.cmds.setScriptCmdAudioEnabled(id, false);
        f.cmds.setScriptCmdSubtitleEnabled(id, false);
        f.cmds.setScriptCmdAngleEnabled(id, true);
        f.cmds.setScriptCmdAngleValue(id, 0);
    });
    f.add(script, [&](DVDOID id) { // angle from a register holding 0: SPRM 3 = 0
        f.cmds.setScriptCmdType(id, Cmd::kSetSystemStream);
        f.cmds.setScriptCmdSytemImmediate(id, false);
        f.cmds.setScriptCmdAudioEnabled(id, false);
        f.cmds.setScriptCmdSubtitleEnabled(id, false);
        f.cmds.setScriptCmdAngleEnabled(id, true);
        f.cmds.setScriptCmdAngleGPRMValue(id, angle);
    });
    // Two cells of one register swapped: each receives what the other held before.
    f.setImm(script, f.cell(1, 0), kOpSetMov, 0xA);
    f.setImm(script, f.cell(1, 2), kOpSetMov, 0x5);
    f.setReg(script, f.cell(1, 0), kOpSetSwp, f.cell(1, 2));
    CSimulatorEngine& e = f.makeEngine();
    e.GetRegisters()->mSPRM[3] = 7;
    CScriptSimulator& s = *e.GetScriptSimulator();
    ASSERT_EQ(s.InitSimulation(script, e.GetRegisters()), 0u);
    EXPECT_EQ(s.StepSimulation(), CScriptSimulator::kStepGoesOn);
    EXPECT_EQ(e.GetSPRM(3), 1);
    EXPECT_EQ(s.StepSimulation(), CScriptSimulator::kStepGoesOn);
    EXPECT_EQ(e.GetSPRM(3), 0);
    s.StepSimulation();
    s.StepSimulation();
    EXPECT_EQ(f.gprm(1), 0x050A);
    // The last command is a set: the step answers "past the end" with the register already changed.
    EXPECT_EQ(s.StepSimulation(), CScriptSimulator::kStepRanPastEnd);
    EXPECT_EQ(f.gprm(1), 0x0A05);
    EXPECT_EQ(s.mState, CScriptSimulator::kRunning);

    // Bad starts.
    EXPECT_EQ(s.InitSimulation(0, e.GetRegisters()), CSimulatorEngine::kStatusBadArgument);
    EXPECT_EQ(s.InitSimulation(script, nullptr), CSimulatorEngine::kStatusBadArgument);
    EXPECT_EQ(s.InitSimulation(f.newScript("Empty"), e.GetRegisters()), CSimulatorEngine::kStatusNoCommands);
}

TEST(CScriptSimulator, TargetsInRegistersAndJumpsThroughThem)
{
    SimFixture f;
    const DVDOID menu0 = f.disc.newMenu(~0u);
    const DVDOID menu1 = f.disc.newMenu(~0u);
    const DVDOID first = f.newScript("First");
    const DVDOID second = f.newScript("Second");
    Platform::EndOfTurnQueue::instance().drain();
    CSimulatorEngine& e = f.makeEngine();
    CScriptSimulator& s = *e.GetScriptSimulator();

    struct Row {
        DVDOID oid;
        uint32_t t32;
    };
    const Row rows[] = {{menu0, 0x10020}, {menu1, 0x10040}, {first, 0xF801}, {second, 0xF802}, {kReturn, 0xFFF0}, {0, 0}};
    for (const Row& r : rows) {
        EXPECT_EQ(s.OidTypeToT32(r.oid), r.t32) << std::hex << r.oid;
        if (r.oid) {
            EXPECT_EQ(s.T32ToOidType(r.t32), r.oid) << std::hex << r.t32;
        }
    }
    EXPECT_EQ(s.OidTypeToT32(0xFFFFFF00u), 0u) << "stop";

    // A jump through a register to a menu: value 0 (and a button that is not there) is the menu.
    const DVDOID jumper = f.newScript("Jumper");
    const DVDOID jumpCmd = f.jump(jumper, menu1);
    f.cmds.setScriptCmdTargetGPRMBased(jumpCmd, true);
    f.cmds.setScriptCmdArg1(jumpCmd, f.cell(0));
    Platform::EndOfTurnQueue::instance().drain();
    for (uint16_t value : {uint16_t(0), uint16_t(3)}) {
        ASSERT_EQ(s.InitSimulation(jumper, e.GetRegisters()), 0u);
        e.GetRegisters()->SetGPRMWord(0, value);
        EXPECT_EQ(s.StepSimulation(), CScriptSimulator::kStepEnded);
        EXPECT_EQ(s.mState, CScriptSimulator::kJump);
        EXPECT_EQ(s.mJumpTargetID, menu1) << value;
    }
}

// Titles: each track has a number, then each of its stories one; a story found in a register comes
// back as that story, and its entries and the track's chapters as themselves.
TEST(CScriptSimulator, TitlesOfTracksAndStoriesGoIntoRegistersAndComeBack)
{
    SimFixture f;
    DVDTrackInterface tracks(*f.project);
    DVDStoryInterface stories(*f.project);
    const DVDOID a = f.disc.newTrack(~0u, false);
    const DVDOID b = f.disc.newTrack(~0u, false);
    Platform::EndOfTurnQueue::instance().drain();
    const DVDOID s0 = tracks.newTrackStory(a);
    const DVDOID s1 = tracks.newTrackStory(a);
    Platform::EndOfTurnQueue::instance().drain();
    const DVDOID e0 = stories.newStoryEntry(s0, -1);
    const DVDOID e1 = stories.newStoryEntry(s1, -1);
    const DVDOID menu = f.disc.newMenu(~0u);
    const DVDOID button = DVDMenuInterface(*f.project).newMenuButton(menu, -1);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_TRUE(a && b && s0 && s1 && e0 && e1 && button);
    const DVDOID chapterA = tracks.getTrackChapterID(a, 0);
    ASSERT_TRUE(chapterA) << "a new track has its first chapter";

    CSimulatorEngine& e = f.makeEngine();
    CScriptSimulator& s = *e.GetScriptSimulator();
    struct Row {
        const char* what;
        DVDOID oid;
        uint32_t t32;
    };
    const Row rows[] = {{"track A, title 0", a, 0x1C080},       {"its first chapter", chapterA, 0xC080},
                        {"story 0 of A, title 1", s0, 0x1C100}, {"its entry", e0, 0xC100},
                        {"story 1 of A, title 2", s1, 0x1C180}, {"its entry", e1, 0xC180},
                        {"track B, title 3", b, 0x1C200},       {"button 0 of menu 0", button, 0x0020},
                        {"menu 0", menu, 0x10020}};
    for (const Row& r : rows) {
        EXPECT_EQ(s.OidTypeToT32(r.oid), r.t32) << r.what;
        EXPECT_EQ(s.T32ToOidType(r.t32), r.oid) << r.what;
    }
    // A register keeps only the low 16 bits: the story comes back as its first entry.
    EXPECT_EQ(s.T32ToOidType(s.OidTypeToT32(s1) & 0xFFFF), e1);
}

TEST(CScriptSimulator, ScriptsAndCommandsThePlayerCannotRunAreRefusedAndLogged)
{
    SimFixture f;
    const DVDOID longScript = f.newScript("Too Long");
    for (int i = 0; i < 256; ++i)
        f.scriptObj(longScript)->newCommandWithIndex(-1);
    Platform::EndOfTurnQueue::instance().drain();
    const DVDOID other = f.newScript("No Register");
    f.setImm(other, f.cell(0), kOpSetMov, 9);
    f.setImm(other, f.cell(0), kOpSetMov, 9);
    CSimulatorEngine& e = f.makeEngine();
    e.OnStartAtObject(longScript);
    f.runUntilStopped();
    EXPECT_TRUE(e.IsSimulationStopped());
    EXPECT_TRUE(f.logText.contains("“Too Long” has 256 commands; the simulator runs at most 255")) << qPrintable(f.logText);
    EXPECT_FALSE(f.logText.contains("1  Nop")) << "no command of the refused script ran";
    EXPECT_TRUE(f.flags.contains(SimulatorLog::kError));
    // 255 commands are what the program counter reaches: all of them run.
    DVDScriptInterface scripts(*f.project);
    scripts.deleteScriptCommand(longScript, scripts.getScriptCommandID(longScript, 0));
    Platform::EndOfTurnQueue::instance().drain();
    f.logText.clear();
    e.OnStartAtObject(longScript);
    EXPECT_EQ(f.runUntilStopped(), 255);
    EXPECT_TRUE(f.logText.contains("\n255  Nop\n")) << qPrintable(f.logText.right(200));

    // Records of a damaged project: no register chosen (a VirtualRegID of 0), a register beyond the
    // file, a "swp" whose source is no register. Each command is skipped with a warning and the
    // script goes on; nothing divides by the width 0.
    f.logText.clear();
    f.flags.clear();
    AssertionCapture capture;
    CScriptSimulator& s = *e.GetScriptSimulator();
    CAbstractScriptCmd cmd;
    cmd.m_Type = CAbstractScriptCmd::kSetGPRM;
    cmd.m_Arg2.m_ArgType = NavArgument::kImmediate;
    cmd.m_Arg2.m_Immediate = 2;
    struct Row {
        const char* what;
        VirtualRegID dest;
        int32_t op;
        VirtualRegID source;
    };
    const Row rows[] = {{"no register", 0, kOpSetDiv, 0},
                        {"register 12", MakeVirtualRegIDFromParts(12, 16, 0), kOpSetMov, 0},
                        {"swp with no source register", MakeVirtualRegIDFromParts(0, 16, 0), kOpSetSwp, 0}};
    for (const Row& r : rows) {
        ASSERT_EQ(s.InitSimulation(other, e.GetRegisters()), 0u);
        e.GetRegisters()->SetGPRMWord(0, 5);
        cmd.m_Arg1 = r.dest;
        cmd.m_OPType = r.op;
        cmd.m_Arg2.m_GPRM = r.source;
        f.logText.clear();
        EXPECT_EQ(s.RunCommand(cmd), CScriptSimulator::kStepGoesOn) << r.what;
        EXPECT_EQ(s.mPC, 1) << r.what;
        EXPECT_EQ(f.gprm(0), 5) << r.what;
        EXPECT_EQ(f.logText, "No Register, line 1: the command names no register it can use and was skipped.\n")
            << r.what;
    }
    EXPECT_EQ(f.flags.last(), SimulatorLog::kWarning);
    cmd.m_Type = CAbstractScriptCmd::kGPRMMode;
    cmd.m_Arg1 = MakeVirtualRegIDFromParts(200, 16, 0);
    cmd.m_CounterMode = true;
    ASSERT_EQ(s.InitSimulation(other, e.GetRegisters()), 0u);
    EXPECT_EQ(s.RunCommand(cmd), CScriptSimulator::kStepGoesOn);
    for (uint32_t r = 0; r < CNavRegisters::kNumGPRMs; ++r)
        EXPECT_EQ(e.IsGPRMCounterMode(uint8_t(r)), 0);
}
