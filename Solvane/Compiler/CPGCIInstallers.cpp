// The command programs of the navigation PGCs: jumps through relays, the VMGM relays and 16-bit
// router, the VTSM menu, command-sequence, key and button routers, and the entry programs of menus
// and titles. Register plan: GPRM 0 scratch, 1 pending menu, 2 pending command sequence (or 16-bit
// target), 3 title (or playing menu), 4 menu entry value, 5 chapter and first-play flags, 6 "Last
// Item", 7 "Last Track".
#include "Compiler/CPGCI.h"

#include "Compiler/CScriptAssemblerOpcodes.h"
#include "DataObjects/adapter/DVDStreamSetting.h"

#include <algorithm>
#include <vector>

using namespace NavCmd;

namespace {

using Program = std::vector<uint64_t>;

enum Area { kPreArea, kPostArea, kCellArea };

constexpr uint16_t kFromFirstPlay = 0x2000;
constexpr uint16_t kFirstPlaySetup = 0x4000;
constexpr uint32_t kMov = 1, kAdd = 3, kMul = 5, kDiv = 6, kAnd = 9, kOr = 10;
constexpr uint32_t kEq = 2, kNe = 3, kGe = 4;

NAV_CMD* Slots(CPGC_CMDT& t, Area a) { return a == kPreArea ? t.mPre : a == kPostArea ? t.mPost : t.mCell; }

void SetCount(CPGC_CMDT& t, Area a, uint32_t n)
{
    const uint16_t count = uint16_t(std::min<uint32_t>(n, CPGC_CMDT::kSlots));
    if (a == kPreArea)
        t.SetNumPre(count);
    else if (a == kPostArea)
        t.SetNumPost(count);
    else
        t.SetNumCell(count);
}

// Writes one command at a 0-based slot; slots past the area are dropped.
void Put(CPGC_CMDT& t, Area a, uint32_t slot, uint64_t cmd)
{
    if (slot < CPGC_CMDT::kSlots)
        Slots(t, a)[slot] = ToBytes(cmd);
}

// Writes a program from slot start; answers the slot after it.
uint32_t Place(CPGC_CMDT& t, Area a, uint32_t start, const Program& p)
{
    for (size_t i = 0; i < p.size(); ++i)
        Put(t, a, uint32_t(start + i), p[i]);
    return uint32_t(start + p.size());
}

// ---- Command forms ----
uint64_t Mov(uint8_t d, uint16_t v) { return Encode(kSet, {{kSrcImm, 1}, {kSetOp, kMov}, {kDest, d}, {kSrc, v}}); }
uint64_t SetImm(uint32_t op, uint8_t d, uint16_t v)
{
    return Encode(kSet, {{kSrcImm, 1}, {kSetOp, op}, {kDest, d}, {kSrc, v}});
}
uint64_t SetReg(uint32_t op, uint8_t d, uint8_t s) { return Encode(kSet, {{kSetOp, op}, {kDest, d}, {kSrc, s}}); }
uint64_t IfMov(uint8_t r, uint16_t v, uint8_t d, uint16_t w)
{
    return Encode(kSet, {{kSrcImm, 1}, {kSetOp, kMov}, {kCmpImm, 1}, {kCmp, kEq}, {kCmpReg1, r}, {kDest, d}, {kSrc, w},
                         {kCmpArg2, v}});
}
uint64_t IfMovSprm(uint8_t r, uint16_t v, uint8_t d, uint8_t s)
{
    return Encode(kSet, {{kSetOp, kMov}, {kCmpImm, 1}, {kCmp, kEq}, {kCmpReg1, r}, {kDest, d}, {kSrc, uint32_t(s) + 0x80},
                         {kCmpArg2, v}});
}
uint64_t Goto(uint8_t line) { return Encode(kGoto, {{kLine, line}}); }
uint64_t IfGoto(uint8_t r, uint32_t op, uint16_t v, uint8_t line)
{
    return Encode(kGoto, {{kCmpImm, 1}, {kCmp, op}, {kCmpReg1, r}, {kCmpArg2, v}, {kLine, line}});
}
uint64_t IfBreak(uint8_t r, uint16_t v) { return Encode(kBreak, {{kCmpImm, 1}, {kCmp, kEq}, {kCmpReg1, r}, {kCmpArg2, v}}); }
uint64_t LinkPGCN(uint32_t p) { return Encode(kLinkPGCN, {{kPgcn, p}}); }
uint64_t IfLinkPGCN(uint8_t r, uint32_t op, uint16_t v, uint32_t p)
{
    return Encode(kLinkPGCN, {{kCmpImm, 1}, {kCmp, op}, {kCmpReg1, r}, {kCmpArg2, v}, {kPgcn, p}});
}
uint64_t LinkSub(uint32_t sub) { return Encode(kLinkSIns, {{kLinkSub, sub}}); }
uint64_t RSM() { return LinkSub(0x10); }
uint64_t Exit() { return Encode(kExit, {}); }
uint64_t JumpSSVTSMRoot(uint32_t vtsNumber) { return Encode(kJumpSSVTSM, {{kTitle, 1}, {kVts, vtsNumber}, {kMenu, 3}}); }
uint64_t JumpSSVMGMPGC(uint32_t p) { return Encode(kJumpSSVMGMPGC, {{kPgcn, p}}); }
uint64_t CallSSVMGMPGC(uint32_t p, uint8_t r) { return Encode(kCallSSVMGMPGC, {{kPgcn, p}, {kRsmCell, r}}); }

// The SetSTN of a stream-setting word (a DVDStreamSettingWord, the form buttons and first play
// hand over).
uint64_t StreamSetting(uint16_t w, bool link = false, uint16_t pgn = 0, uint8_t button = 0)
{
    const DVDStreamSelection s = DVDStreamSettingWord(w).selection();
    const uint32_t audio = s.audioByte(), sub = s.subpictureByte(), angle = s.angleByte();
    if (link)
        return Encode(kSetSTNLinkPGN,
                      {{kSrcImm, 1}, {kAudio, audio}, {kSubpicture, sub}, {kAngle, angle}, {kButton, button}, {kPgn, pgn}});
    return Encode(kSetSTN, {{kSrcImm, 1}, {kAudio, audio}, {kSubpicture, sub}, {kAngle, angle}});
}

uint64_t DVDJumpTT(uint32_t t) { return Encode(kJumpTT, {{kTitle, t}}); }
uint64_t DVDJumpTTIfEqual(uint8_t g1, uint8_t g2, uint32_t t)
{
    return Encode(kJumpTT, {{kCmp, kEq}, {kCmpReg1, g1}, {kCmpReg2, g2}, {kTitle, t}});
}
uint64_t DVDJumpVTSTT(uint32_t t) { return Encode(kJumpVTS_TT, {{kTitle, t}}); }
uint64_t DVDSetTmpPML(uint8_t level, uint8_t line) { return Encode(kSetTmpPML, {{kLevel, level}, {kLine, line}}); }
uint64_t DVDStreams(uint16_t w) { return StreamSetting(w); }

uint16_t Button(uint16_t sub) { return sub > 35 ? 0 : uint16_t(sub + 1); }

// A jump from a VMGM PGC.
Program VMGMJump(const CPGCCommandInstaller::CommandForms& f, uint16_t kind, uint16_t vts, uint16_t number, uint16_t sub, bool fromFirstPlay)
{
    Program p;
    if (fromFirstPlay)
        p.push_back(Mov(5, kFromFirstPlay));
    switch (kind) {
    case 0:
        p.push_back(Mov(4, Button(sub)));
        p.push_back(Mov(1, uint16_t(number + 1)));
        p.push_back(f.jumpSSVTSMRoot(vts + 1u));
        break;
    case 1:
        p.push_back(Mov(5, uint16_t(sub + 1)));
        p.push_back(Mov(3, uint16_t(number + 1)));
        p.push_back(f.jumpTT(number + 1u));
        break;
    case 2: p.push_back(RSM()); break;
    case 3:
        p.push_back(Mov(2, uint16_t(number + 1)));
        p.push_back(f.jumpSSVTSMRoot(vts + 1u));
        break;
    case 6: p.push_back(Exit()); break;
    default: break;
    }
    return p;
}

// A jump from a title-set PGC.
Program VTSJump(const CPGCCommandInstaller::CommandForms& f, uint16_t kind, uint16_t number, uint16_t sub, uint16_t streams, uint16_t relay, bool call)
{
    Program p;
    if (streams)
        p.push_back(f.setStreams(streams));
    const uint64_t relayJump = call ? f.callSSVMGMPGC(relay + 1u, 1) : f.jumpSSVMGMPGC(relay + 1u);
    switch (kind) {
    case 0:
        p.push_back(Mov(4, Button(sub)));
        p.push_back(LinkPGCN(number + 1u));
        break;
    case 1:
        if (relay == 0) {
            p.push_back(Mov(5, uint16_t(sub + 1)));
            p.push_back(f.jumpVTSTT(number + 1u));
        } else {
            p.push_back(Mov(3, uint16_t((sub + 1) * 256 + number + 1)));
            p.push_back(relayJump);
        }
        break;
    case 2:
        p.push_back(IfLinkPGCN(5, kEq, kFromFirstPlay, number + 1u));
        p.push_back(RSM());
        break;
    case 3: p.push_back(LinkPGCN(number + 1u)); break;
    case 4:
        p.push_back(Mov(2, uint16_t(number + 1)));
        p.push_back(relayJump);
        break;
    case 5:
        p.push_back(Mov(4, Button(sub)));
        p.push_back(Mov(1, uint16_t(number + 1)));
        p.push_back(relayJump);
        break;
    case 6: p.push_back(Exit()); break;
    default: break;
    }
    return p;
}

int16_t InstallAt(CPGC_CMDT& t, Area a, int16_t start, const Program& p)
{
    const uint32_t end = Place(t, a, start < 0 ? 0 : uint32_t(start), p);
    if (start < 0)
        SetCount(t, a, end);
    return int16_t(end);
}

// A menu or command-sequence router: dispatch on GPRM0 to up to 100 PGCs.
void Router(CPGC_CMDT& t, uint32_t base, uint32_t offset, uint16_t count, const uint32_t* targets)
{
    count = std::min<uint16_t>(count, 100);
    Put(t, kPreArea, 0, Goto(12));
    for (uint32_t i = 1; i < 11; ++i)
        Put(t, kPreArea, i, 0);
    for (uint32_t i = 0; i < count; ++i)
        Put(t, kPreArea, 11 + i, IfLinkPGCN(0, kEq, uint16_t(base + offset + 1 + i), targets[i] + 1));
    SetCount(t, kPreArea, 11u + count);
}

void FirstRouter(CPGC_CMDT& t, uint8_t pending, uint32_t base, uint16_t count, const uint32_t* targets,
                 uint16_t routers, uint32_t firstRouter, uint32_t perRouter)
{
    Router(t, base, 0, count, targets);
    Put(t, kPreArea, 0, SetReg(kMov, 0, pending));
    Put(t, kPreArea, 1, Mov(pending, 0));
    // Lines 3-11 hold the tests of at most ten routers; more would overwrite the dispatch lines.
    routers = std::min<uint16_t>(routers, 10);
    uint32_t line = 2;
    for (uint32_t j = routers; j-- > 1;)
        Put(t, kPreArea, line++, IfLinkPGCN(0, kGe, uint16_t(base + perRouter * j + 1), firstRouter + j + 1));
}

void HugeRouter(CPGC_CMDT& t, uint8_t pending, uint32_t base, uint16_t further, uint32_t firstRouter,
                uint32_t perRouter)
{
    Program p{SetReg(kMov, 0, pending), Mov(pending, 0)};
    if (further >= 2)
        for (uint32_t j = further; j >= 1; --j)
            p.push_back(IfLinkPGCN(0, kGe, uint16_t(base + perRouter * (j - 1) + 1), firstRouter + j + 1));
    InstallAt(t, kPreArea, -1, p);
}

Program Relay(const CPGCCommandInstaller::CommandForms& f, const uint32_t* firsts, uint16_t firstVts, uint16_t numVts, uint8_t pending, uint8_t cleared)
{
    Program p{Mov(5, 0), Mov(cleared, 0)};
    if (numVts == 0) {
        p.push_back(Encode(kJumpSSFP, {}));
        return p;
    }
    for (uint32_t v = firstVts; v + 1 < uint32_t(firstVts) + numVts; ++v) {
        if (!(firsts[v] < firsts[v + 1]))
            continue;
        const uint8_t after = uint8_t(p.size() + 3); // the line after the next
        p.push_back(IfGoto(pending, kGe, uint16_t(firsts[v + 1] + 1), after));
        p.push_back(f.jumpSSVTSMRoot(v + 1));
    }
    p.push_back(f.jumpSSVTSMRoot(uint32_t(firstVts) + numVts));
    p.push_back(Encode(kJumpSSFP, {}));
    return p;
}

// The register a precondition compares: SPRM 0-23, the author's GPRM 0-7 as 200-207, GPRM 0-15 as
// 220-235.
uint64_t PreconditionRegister(uint16_t reg)
{
    if (reg <= 23)
        return SetReg(kMov, 0, uint8_t(0x80 + reg));
    if (reg >= 200 && reg <= 207)
        return SetReg(kMov, 0, uint8_t(reg - 192));
    if (reg >= 220 && reg <= 235)
        return SetReg(kMov, 0, uint8_t(reg - 220));
    return Mov(0, 0);
}

void PreCondition(const CPGCCommandInstaller::CommandForms& f, CPGC_CMDT& t, uint16_t reg, uint16_t value, uint16_t op, uint16_t kind, uint16_t number, uint16_t sub,
                  uint16_t relay, bool call)
{
    Put(t, kPreArea, 0, PreconditionRegister(reg));
    Put(t, kPreArea, 1, IfGoto(0, std::min<uint16_t>(op, 6) + 1u, value, 6));
    // Lines 3-5 are the room the entry program leaves; a longer jump would overwrite its line 6.
    Program jump = VTSJump(f, kind, number, sub, 0, relay, call);
    jump.resize(std::min<size_t>(jump.size(), 3));
    Place(t, kPreArea, 2, jump);
}

} // namespace

const CPGCCommandInstaller::CommandForms CPGCCommandInstaller::kDVDForms = {
    JumpSSVMGMPGC, CallSSVMGMPGC, JumpSSVTSMRoot, DVDJumpTT, DVDJumpTTIfEqual, DVDJumpVTSTT, DVDSetTmpPML, DVDStreams, true, false, false,
};

// ---- A. Jumps ----

int16_t CPGCCommandInstaller::InstallVMGMPreCmdJump(int16_t start, uint16_t kind, uint16_t vts, uint16_t number, uint16_t sub,
                                     uint8_t fromFirstPlay)
{
    return InstallAt(InstallerTable(), kPreArea, start, VMGMJump(Forms(), kind, vts, number, sub, fromFirstPlay != 0));
}

int16_t CPGCCommandInstaller::InstallVMGMPostCmdJump(int16_t start, uint16_t kind, uint16_t vts, uint16_t number, uint16_t sub,
                                      uint8_t fromFirstPlay)
{
    return InstallAt(InstallerTable(), kPostArea, start, VMGMJump(Forms(), kind, vts, number, sub, fromFirstPlay != 0));
}

int16_t CPGCCommandInstaller::InstallVTSPreCommandJump(int16_t start, uint16_t kind, uint16_t number, uint16_t sub, uint16_t streams,
                                        uint16_t relayPGC, uint8_t call)
{
    return InstallAt(InstallerTable(), kPreArea, start, VTSJump(Forms(), kind, number, sub, streams, relayPGC, call != 0));
}

int16_t CPGCCommandInstaller::InstallVTSPostCommandJump(int16_t start, uint16_t kind, uint16_t number, uint16_t sub, uint16_t streams,
                                         uint16_t relayPGC, uint8_t call)
{
    return InstallAt(InstallerTable(), kPostArea, start, VTSJump(Forms(), kind, number, sub, streams, relayPGC, call != 0));
}

uint32_t CPGCCommandInstaller::InstallSystemSetupPGC(uint16_t kind, uint16_t number, uint16_t sub, uint16_t streams, uint16_t relayPGC)
{
    Put(InstallerTable(), kPreArea, 0, Mov(5, kFromFirstPlay));
    SetCount(InstallerTable(), kPreArea, uint16_t(InstallVTSPreCommandJump(1, kind, number, sub, streams, relayPGC, 0)));
    return 0;
}

uint32_t CPGCCommandInstaller::InstallNextPrevJumpCmd(uint16_t kind, uint16_t number, uint16_t sub, uint16_t streams, uint16_t relayPGC)
{
    InstallVTSPreCommandJump(-1, kind, number, sub, streams, relayPGC, 1);
    return 0;
}

uint32_t CPGCCommandInstaller::InstallVTSMButtonPGC(uint16_t kind, uint16_t number, uint16_t sub, uint16_t streams, uint16_t relayPGC)
{
    InstallVTSPreCommandJump(-1, kind, number, sub, streams, relayPGC, 0);
    return 0;
}

uint32_t CPGCCommandInstaller::InstallInlineVTSMKeyJump(uint16_t block, uint16_t kind, uint16_t number, uint16_t sub, uint16_t relayPGC)
{
    const Program p = VTSJump(Forms(), kind, number, sub, 0, relayPGC, false);
    if (p.size() > 3)
        return COMP_BUTTON_ERR;
    Place(InstallerTable(), kPreArea, 4u * block + 17, p);
    return 0;
}

uint32_t CPGCCommandInstaller::InstallInlineVTSMButtonJump(uint16_t button, uint16_t kind, uint16_t number, uint16_t sub,
                                            uint16_t streams, uint16_t relayPGC)
{
    // A block holds three commands; the next line is the next button's test, never to be overwritten
    // (a stream setting with a jump to another title set's menu needs four).
    const Program p = VTSJump(Forms(), kind, number, sub, streams, relayPGC, false);
    if (p.size() > 3)
        return COMP_BUTTON_ERR;
    Place(InstallerTable(), kPostArea, 4u * button + 4, p);
    return 0;
}

uint32_t CPGCCommandInstaller::InstallTimeoutMenuPostJump(uint16_t kind, uint16_t number, uint16_t sub, uint16_t streams,
                                           uint16_t relayPGC)
{
    int16_t start = -1;
    if (Forms().clearMenuBeforeTimeoutJump) {
        Put(InstallerTable(), kPostArea, 0, Mov(3, 0));
        start = 1;
    }
    const int16_t end = InstallVTSPostCommandJump(start, kind, number, sub, streams, relayPGC, 0);
    SetCount(InstallerTable(), kPostArea, uint16_t(end));
    return 0;
}

uint32_t CPGCCommandInstaller::InstallTmpParentalJump(uint8_t level, uint16_t vts, uint16_t kind, uint16_t number, uint16_t sub)
{
    Put(InstallerTable(), kPreArea, 0, Forms().setTmpPML(uint8_t(level + 1), 2));
    SetCount(InstallerTable(), kPreArea, uint16_t(InstallVMGMPreCmdJump(1, kind, vts, number, sub, 0)));
    return 0;
}

uint32_t CPGCCommandInstaller::InstallFPSystemSetup()
{
    InstallAt(InstallerTable(), kPreArea, -1, {Mov(5, kFirstPlaySetup), Forms().jumpSSVTSMRoot(1)});
    return 0;
}

uint32_t CPGCCommandInstaller::InstallResumePGC(uint16_t movieRelayPGC)
{
    InstallAt(InstallerTable(), kPreArea, -1, {Mov(3, 0x0101), Forms().jumpSSVMGMPGC(movieRelayPGC + 1u)});
    return 0;
}

uint32_t CPGCCommandInstaller::InstallLoopCellCmd(uint8_t)
{
    InstallAt(InstallerTable(), kCellArea, -1, {LinkSub(0x01)});
    return 0;
}

// ---- B. Relays and the 16-bit router ----

uint32_t CPGCCommandInstaller::InstallVMGMMovieRelay(uint16_t relay, uint16_t firstTitle, uint16_t numTitles, uint16_t nextRelayPGC)
{
    Program p;
    if (relay == 0)
        p = {Mov(1, 0),        Mov(2, 0),         IfGoto(3, 1, 0xFF00, 5), Goto(8), SetReg(kMov, 5, 3),
             SetImm(kDiv, 5, 256), SetImm(kAnd, 3, 255)};
    p.push_back(IfLinkPGCN(3, kGe, uint16_t(firstTitle + numTitles + 1), nextRelayPGC + 1u));
    for (uint32_t t = firstTitle + 1u; t <= uint32_t(firstTitle) + numTitles; ++t) {
        p.push_back(Mov(0, uint16_t(t)));
        p.push_back(Forms().jumpTTIfEqual(0, 3, t));
    }
    p.push_back(Encode(kJumpSSFP, {}));
    InstallAt(InstallerTable(), kPreArea, -1, p);
    return 0;
}

uint32_t CPGCCommandInstaller::InstallVMGMMenuRelay(const uint32_t* firsts, uint16_t, uint16_t firstVts, uint16_t numVts)
{
    InstallAt(InstallerTable(), kPreArea, -1, Relay(Forms(), firsts, firstVts, numVts, 1, 2));
    return 0;
}

uint32_t CPGCCommandInstaller::InstallVMGMCmdSeqRelay(const uint32_t* firsts, uint16_t, uint16_t firstVts, uint16_t numVts)
{
    InstallAt(InstallerTable(), kPreArea, -1, Relay(Forms(), firsts, firstVts, numVts, 2, 1));
    return 0;
}

uint32_t CPGCCommandInstaller::InstallVMGMT16Router(uint16_t movieRelayPGC, uint16_t menuRelayPGC, uint16_t cmdSeqRelayPGC,
                                     uint16_t menuSplit, uint16_t cmdSeqSplit)
{
    const uint32_t M = movieRelayPGC, N = menuRelayPGC, C = cmdSeqRelayPGC;
    const Program p = {
        SetReg(kMov, 0, 2),                                   // 1
        Mov(2, 0),                                            // 2
        IfGoto(0, kNe, 0xFFF0, 5),                            // 3
        RSM(),                                                // 4
        SetReg(kMov, 3, 0),                                   // 5
        SetImm(kAnd, 3, 0xF800),                              // 6
        IfGoto(3, kNe, 0xF800, 15),                           // 7
        Mov(3, 0),                                            // 8
        SetReg(kMov, 2, 0),                                   // 9
        SetImm(kAnd, 2, 0x07FF),                              // 10
        IfLinkPGCN(2, kGe, uint16_t(cmdSeqSplit + 1), C + 2), // 11
        LinkPGCN(C + 1),                                      // 12
        0,
        0,                                                    // 13-14
        SetReg(kMov, 3, 0),                                   // 15
        SetImm(kAnd, 3, 0xC000),                              // 16
        IfGoto(3, kNe, 0xC000, 30),                           // 17
        Mov(3, 0),                                            // 18
        SetReg(kMov, 3, 0),                                   // 19
        SetImm(kAnd, 3, 0x3F80),                              // 20
        SetImm(kDiv, 3, 128),                                 // 21
        SetReg(kMov, 5, 0),                                   // 22
        SetImm(kAnd, 5, 0x007F),                              // 23
        SetImm(kAdd, 5, 1),                                   // 24
        LinkPGCN(M + 1),                                      // 25
        0,
        0,
        0,
        0,                                                    // 26-29
        Mov(3, 0),                                            // 30
        SetReg(kMov, 1, 0),                                   // 31
        SetImm(kAnd, 1, 0xFFE0),                              // 32
        SetImm(kDiv, 1, 32),                                  // 33
        SetReg(kMov, 4, 0),                                   // 34
        SetImm(kAnd, 4, 0x001F),                              // 35
        SetImm(kAdd, 4, 1),                                   // 36
        IfLinkPGCN(1, kGe, uint16_t(menuSplit + 1), N + 2),   // 37
        LinkPGCN(N + 1),                                      // 38
    };
    InstallAt(InstallerTable(), kPreArea, -1, p);
    return 0;
}

// ---- C. Title-set menu routers ----

uint32_t CPGCCommandInstaller::InstallMenuRouter(uint32_t base, uint32_t offset, uint16_t count, const uint32_t* targets)
{
    Router(InstallerTable(), base, offset, count, targets);
    return 0;
}

uint32_t CPGCCommandInstaller::InstallCmdSeqRouter(uint32_t base, uint32_t offset, uint16_t count, const uint32_t* targets)
{
    Router(InstallerTable(), base, offset, count, targets);
    return 0;
}

uint32_t CPGCCommandInstaller::InstallFirstMenuRouter(uint32_t base, uint16_t count, const uint32_t* targets, uint16_t numRouters,
                                       uint32_t firstRouterPGC, uint32_t perRouter)
{
    FirstRouter(InstallerTable(), 1, base, count, targets, numRouters, firstRouterPGC, perRouter);
    return 0;
}

uint32_t CPGCCommandInstaller::InstallFirstCmdSeqRouter(uint32_t base, uint16_t count, const uint32_t* targets, uint16_t numRouters,
                                         uint32_t firstRouterPGC, uint32_t perRouter)
{
    FirstRouter(InstallerTable(), 2, base, count, targets, numRouters, firstRouterPGC, perRouter);
    return 0;
}

uint32_t CPGCCommandInstaller::InstallHugeMenuRouter(uint32_t base, uint16_t numFurther, uint32_t firstRouterPGC, uint32_t perRouter)
{
    HugeRouter(InstallerTable(), 1, base, numFurther, firstRouterPGC, perRouter);
    return 0;
}

uint32_t CPGCCommandInstaller::InstallHugeCmdSeqRouter(uint32_t base, uint16_t numFurther, uint32_t firstRouterPGC, uint32_t perRouter)
{
    HugeRouter(InstallerTable(), 2, base, numFurther, firstRouterPGC, perRouter);
    return 0;
}

// ---- D. The root menu PGC and the key routers ----

uint32_t CPGCCommandInstaller::InstallKeyRouter(uint16_t numRanges, const uint16_t* titles, const uint16_t* chapters)
{
    numRanges = std::min<uint16_t>(numRanges, 25);
    for (uint32_t i = 0; i < 16; ++i)
        Put(InstallerTable(), kPreArea, i, 0);
    for (uint32_t i = 0; i < numRanges; ++i) {
        const uint16_t next = uint16_t((titles[i + 1] + 1) * 256 + chapters[i + 1] + 1);
        Put(InstallerTable(), kPreArea, 16 + 4 * i, IfGoto(0, kGe, next, uint8_t(21 + 4 * i)));
        for (uint32_t k = 1; k < 4; ++k)
            Put(InstallerTable(), kPreArea, 16 + 4 * i + k, 0);
    }
    Put(InstallerTable(), kPreArea, 16 + 4u * numRanges, 0);
    Put(InstallerTable(), kPreArea, 17 + 4u * numRanges, RSM());
    SetCount(InstallerTable(), kPreArea, 18u + 4 * numRanges);
    return 0;
}

uint32_t CPGCCommandInstaller::InstallVTSMRootKeyCmds(uint32_t firstMenuRouterPGC, uint32_t firstCmdSeqRouterPGC, uint32_t fpSetupPGC)
{
    uint32_t slot = 0;
    if (fpSetupPGC)
        Put(InstallerTable(), kPreArea, slot++, IfLinkPGCN(5, kEq, kFirstPlaySetup, fpSetupPGC + 1));
    Put(InstallerTable(), kPreArea, slot++, Mov(5, 0));
    if (firstMenuRouterPGC)
        Put(InstallerTable(), kPreArea, slot++, IfLinkPGCN(1, kNe, 0, firstMenuRouterPGC + 1));
    if (firstCmdSeqRouterPGC)
        Put(InstallerTable(), kPreArea, slot++, IfLinkPGCN(2, kNe, 0, firstCmdSeqRouterPGC + 1));
    for (; slot < 4; ++slot)
        Put(InstallerTable(), kPreArea, slot, 0);
    return 0;
}

uint32_t CPGCCommandInstaller::InstallRootKeyRouter(uint16_t numKeyRouters, uint32_t rootPGC, uint16_t perRouter, const uint16_t* titles,
                                     const uint16_t* chapters)
{
    // Lines 8-16 hold the tests of at most ten key routers; line 17 is the first range test.
    numKeyRouters = std::min<uint16_t>(numKeyRouters, 10);
    Put(InstallerTable(), kPreArea, 4, SetReg(kMov, 0, 0x85));
    Put(InstallerTable(), kPreArea, 5, SetImm(kMul, 0, 256));
    Put(InstallerTable(), kPreArea, 6, SetReg(kOr, 0, 0x87));
    for (uint32_t i = 0; i + 1 < numKeyRouters; ++i) {
        const uint32_t k = (i + 1) * perRouter;
        Put(InstallerTable(), kPreArea, numKeyRouters + 5 - i,
            IfLinkPGCN(0, kGe, uint16_t((titles[k] + 1) * 256 + chapters[k] + 1), rootPGC + 2 + i));
    }
    return 0;
}

// ---- E. Button routers ----

namespace {
void ButtonRouter(CPGC_CMDT& t, uint16_t numButtons, uint16_t firstButton, uint32_t next)
{
    numButtons = std::min<uint16_t>(numButtons, 30);
    Put(t, kPostArea, 0, Mov(3, 0));
    Put(t, kPostArea, 1, SetReg(kMov, 0, 0x88));
    Put(t, kPostArea, 2, SetImm(kDiv, 0, 1024));
    for (uint32_t j = 1; j <= numButtons; ++j) {
        Put(t, kPostArea, 4 * j - 1, IfGoto(0, kNe, uint16_t(j + firstButton), uint8_t(4 * j + 4)));
        for (uint32_t k = 0; k < 3; ++k)
            Put(t, kPostArea, 4 * j + k, 0);
    }
    Put(t, kPostArea, 4u * numButtons + 3, next ? LinkPGCN(next + 1) : 0);
    SetCount(t, kPostArea, 4u * numButtons + 4);
}
} // namespace

uint32_t CPGCCommandInstaller::InstallInlineButtonRouter1(uint16_t numButtons, uint32_t nextRouterPGC)
{
    ButtonRouter(InstallerTable(), numButtons, 0, nextRouterPGC);
    return 0;
}

uint32_t CPGCCommandInstaller::InstallInlineButtonRouter2(uint16_t numButtons)
{
    ButtonRouter(InstallerTable(), numButtons, 25, 0);
    return 0;
}

// ---- F. The menu's entry program ----

uint32_t CPGCCommandInstaller::InstallMenuPreCmd(uint32_t, uint32_t menuIndex, uint8_t preSelectRegister, uint8_t preSelect,
                                  uint16_t target, uint16_t increment, uint16_t defaultButton, uint8_t secondCell)
{
    Program p(5, 0);
    const uint8_t x = preSelect ? 15 : 11;
    p.push_back(Mov(6, target));
    p.push_back(SetReg(kMov, 0, 4));
    p.push_back(SetImm(kAnd, 0, 63));
    p.push_back(IfGoto(0, kNe, 0, x));
    if (!preSelect) {
        p.push_back(Mov(0, uint16_t(defaultButton + 1)));
    } else {
        p.push_back(SetReg(kMov, 0, uint8_t(0x80 + (preSelectRegister & 0x1F))));
        switch (preSelectRegister) {
        case 1: p.insert(p.end(), {IfMov(0, 15, 0, 0), SetImm(kAnd, 0, 7), SetImm(kAdd, 0, increment), 0}); break;
        case 2:
            p.insert(p.end(), {SetImm(kAnd, 0, 63), IfMov(0, 62, 0, 0), IfMov(0, 63, 0, 0), SetImm(kAdd, 0, increment)});
            break;
        default: p.insert(p.end(), {SetImm(kAdd, 0, increment), 0, 0, 0}); break;
        }
    }
    p.push_back(SetImm(kAnd, 0, 63));
    p.push_back(SetImm(kMul, 0, 1024));
    p.push_back(0);
    p.push_back(Mov(3, uint16_t(menuIndex + 1)));
    p.push_back(Encode(kSetHL_BTNN, {{kSrc, 0}}));
    p.push_back(Mov(1, 0));
    if (secondCell) {
        p.push_back(SetImm(kAnd, 4, 0x8000));
        p.push_back(Encode(kLinkCN, {{kCmpImm, 1}, {kCmp, kEq}, {kCmpReg1, 4}, {kCmpArg2, 0x8000}, {kCell, 2}}));
    }
    InstallAt(InstallerTable(), kPreArea, -1, p);
    return 0;
}

uint32_t CPGCCommandInstaller::InsertMenuPreCondition(uint16_t reg, uint16_t value, uint16_t op, uint16_t kind, uint16_t number,
                                       uint16_t sub, uint16_t relayPGC)
{
    PreCondition(Forms(), InstallerTable(), reg, value, op, kind, number, sub, relayPGC, false);
    return 0;
}

uint32_t CPGCCommandInstaller::InsertMoviePreCondition(uint16_t reg, uint16_t value, uint16_t op, uint16_t kind, uint16_t number,
                                        uint16_t sub, uint16_t relayPGC)
{
    PreCondition(Forms(), InstallerTable(), reg, value, op, kind, number, sub, relayPGC, true);
    return 0;
}

// ---- G. The title's entry program ----

uint32_t CPGCCommandInstaller::InstallVtsChapterRouterCmds(uint16_t numChapters, uint16_t, uint16_t, uint16_t target)
{
    numChapters = std::min<uint16_t>(numChapters, 99);
    Program p(5, 0);
    p.insert(p.end(),
             {Mov(6, target), SetReg(kMov, 7, 6), SetReg(kMov, 0, 5), Mov(5, 0), Mov(1, 0), Mov(2, 0)});
    if (numChapters >= 1)
        p.push_back(IfBreak(0, 1));
    for (uint32_t k = 2; k <= numChapters; ++k)
        p.push_back(Encode(kLinkPGN, {{kCmpImm, 1}, {kCmp, kEq}, {kCmpReg1, 0}, {kCmpArg2, k}, {kPgn, k}}));
    InstallAt(InstallerTable(), kPreArea, -1, p);
    return 0;
}

// ---- H. Single commands ----

namespace {
uint32_t Fill(NAV_CMD& c, uint64_t word)
{
    c = ToBytes(word);
    return 0;
}
uint64_t IfJump(Form form, uint8_t g1, uint8_t g2, std::initializer_list<std::pair<Field, uint32_t>> more)
{
    return Encode(form, more) | Fields(form, {{kCmp, kEq}, {kCmpReg1, g1}, {kCmpReg2, g2}});
}
} // namespace

uint32_t CPGCI::SetCmdType1(NAV_CMD& c, uint8_t g, uint16_t v) { return Fill(c, Mov(g, v)); }
uint32_t CPGCI::SetCmdType2(NAV_CMD& c, uint16_t p) { return Fill(c, JumpSSVMGMPGC(p)); }
uint32_t CPGCI::SetCmdType3(NAV_CMD& c, uint16_t p) { return Fill(c, LinkPGCN(p)); }
uint32_t CPGCI::SetCmdType4(NAV_CMD& c, uint8_t g, uint16_t v, uint16_t p) { return Fill(c, IfLinkPGCN(g, kEq, v, p)); }
uint32_t CPGCI::SetCmdType5(NAV_CMD& c, uint8_t g) { return Fill(c, Encode(kSetHL_BTNN, {{kSrc, g}})); }
uint32_t CPGCI::SetCmdType6(NAV_CMD& c, uint8_t g1, uint8_t g2) { return Fill(c, SetReg(kMov, g1, g2)); }
uint32_t CPGCI::SetCmdType7(NAV_CMD& c, uint8_t g, uint16_t v) { return Fill(c, SetImm(kMul, g, v)); }
uint32_t CPGCI::SetCmdType8(NAV_CMD& c, uint8_t g1, uint8_t g2, uint8_t t)
{
    return Fill(c, IfJump(kJumpTT, g1, g2, {{kTitle, t}}));
}
uint32_t CPGCI::SetCmdType9(NAV_CMD& c) { return Fill(c, Encode(kJumpSSFP, {})); }
uint32_t CPGCI::SetCmdType10(NAV_CMD& c, uint8_t g, uint8_t s) { return Fill(c, SetReg(kMov, g, uint8_t(0x80 + s))); }
uint32_t CPGCI::SetCmdType11(NAV_CMD& c, uint8_t g, uint16_t v, uint16_t cell, uint8_t b)
{
    return Fill(c, Encode(kLinkCN, {{kCmpImm, 1}, {kCmp, kEq}, {kCmpReg1, g}, {kCmpArg2, v}, {kButton, b}, {kCell, cell}}));
}
uint32_t CPGCI::SetCmdType12(NAV_CMD& c, uint8_t g1, uint8_t g2, uint16_t p, uint8_t r)
{
    return Fill(c, IfJump(kCallSSVMGMPGC, g1, g2, {{kPgcn, p}, {kRsmCell, r}}));
}
uint32_t CPGCI::SetCmdType13(NAV_CMD& c, uint16_t p, uint8_t r) { return Fill(c, CallSSVMGMPGC(p, r)); }
uint32_t CPGCI::SetCmdType14(NAV_CMD& c, uint8_t g, uint16_t v, uint16_t p, uint8_t b)
{
    return Fill(c, Encode(kLinkPGN, {{kCmpImm, 1}, {kCmp, kEq}, {kCmpReg1, g}, {kCmpArg2, v}, {kButton, b}, {kPgn, p}}));
}
uint32_t CPGCI::SetCmdType15(NAV_CMD& c, uint32_t word)
{
    return Fill(c, Encode(kSetSTN, {{kSrcImm, 1}}) | (uint64_t(word) << 16));
}
uint32_t CPGCI::SetCmdType16(NAV_CMD& c, uint8_t g, uint16_t v, uint16_t p) { return Fill(c, IfLinkPGCN(g, kNe, v, p)); }
uint32_t CPGCI::SetCmdType17(NAV_CMD& c, uint8_t g1, uint8_t g2, uint8_t s, uint16_t v)
{
    return Fill(c, IfMovSprm(g1, v, g2, uint8_t(s & 0x0F)));
}
uint32_t CPGCI::SetCmdType18(NAV_CMD& c, uint8_t g1, uint8_t g2, uint16_t v, uint16_t w)
{
    return Fill(c, IfMov(g1, v, g2, w));
}
uint32_t CPGCI::SetCmdType19(NAV_CMD& c, uint8_t g, uint16_t v) { return Fill(c, SetImm(kAnd, g, v)); }
uint32_t CPGCI::SetCmdType20(NAV_CMD& c, uint8_t g, uint16_t v) { return Fill(c, SetImm(kAdd, g, v)); }
uint32_t CPGCI::SetCmdType21(NAV_CMD& c, uint8_t g, uint16_t v, uint8_t line) { return Fill(c, IfGoto(g, kNe, v, line)); }
uint32_t CPGCI::SetCmdType22(NAV_CMD& c, uint8_t g, uint16_t v) { return Fill(c, SetImm(kOr, g, v)); }
uint32_t CPGCI::SetCmdType23(NAV_CMD& c, uint8_t line) { return Fill(c, Goto(line)); }
uint32_t CPGCI::SetCmdType24(NAV_CMD& c, uint8_t g, uint16_t v, uint8_t line) { return Fill(c, IfGoto(g, kEq, v, line)); }
uint32_t CPGCI::SetCmdType25(NAV_CMD& c, uint8_t g, uint16_t v) { return Fill(c, SetImm(kDiv, g, v)); }
uint32_t CPGCI::SetCmdType26(NAV_CMD& c, uint8_t g, uint8_t s) { return SetCmdType10(c, g, s); }
uint32_t CPGCI::SetCmdType27(NAV_CMD& c, uint8_t t) { return Fill(c, Encode(kJumpTT, {{kTitle, t}})); }
uint32_t CPGCI::SetCmdType28(NAV_CMD& c, uint8_t g, uint16_t v, uint16_t p) { return Fill(c, IfLinkPGCN(g, kGe, v, p)); }
uint32_t CPGCI::SetCmdType29(NAV_CMD& c, uint8_t g, uint16_t v, uint8_t line) { return Fill(c, IfGoto(g, kGe, v, line)); }
uint32_t CPGCI::SetCmdType30(NAV_CMD& c, uint16_t p, uint8_t b)
{
    return Fill(c, Encode(kLinkPGN, {{kButton, b}, {kPgn, p}}));
}
uint32_t CPGCI::SetCmdType31(NAV_CMD& c, uint8_t g, uint16_t v, uint8_t op, uint8_t line)
{
    return Fill(c, IfGoto(g, op & 7, v, line));
}
uint32_t CPGCI::SetCmdType32(NAV_CMD& c, uint8_t g, uint16_t v, uint8_t op, uint16_t p)
{
    return Fill(c, IfLinkPGCN(g, op & 7, v, p));
}
uint32_t CPGCI::SetCmdType33(NAV_CMD& c) { return Fill(c, RSM()); }
uint32_t CPGCI::SetCmdType34(NAV_CMD& c, uint8_t n, uint8_t t)
{
    return Fill(c, Encode(kJumpSSVTSM, {{kTitle, t}, {kVts, n}, {kMenu, 3}}));
}
uint32_t CPGCI::SetCmdType35(NAV_CMD& c, uint8_t t) { return Fill(c, Encode(kJumpVTS_TT, {{kTitle, t}})); }
uint32_t CPGCI::SetCmdType36(NAV_CMD& c) { return Fill(c, Exit()); }
uint32_t CPGCI::SetCmdType37(NAV_CMD& c) { return Fill(c, LinkSub(0x0D)); }
uint32_t CPGCI::SetCmdType38(NAV_CMD& c) { return Fill(c, LinkSub(0x01)); }
uint32_t CPGCI::SetCmdType39(NAV_CMD& c, uint8_t g, uint8_t s) { return Fill(c, SetReg(kOr, g, uint8_t(0x80 + s))); }
uint32_t CPGCI::SetCmdType40(NAV_CMD& c, uint8_t g, uint16_t v) { return Fill(c, IfBreak(g, v)); }
uint32_t CPGCI::SetCmdType41(NAV_CMD& c, uint8_t t, uint8_t line)
{
    return Fill(c, Encode(kSetTmpPML, {{kLevel, t}, {kLine, line}}));
}
uint32_t CPGCI::SetCmdType42(NAV_CMD& c, uint16_t cell, uint8_t b)
{
    return Fill(c, Encode(kLinkCN, {{kButton, b}, {kCell, cell}}));
}
uint32_t CPGCI::SetCmdType43(NAV_CMD& c, uint8_t g1, uint8_t g2) { return Fill(c, SetReg(kOr, g1, g2)); }
uint32_t CPGCI::SetSystemCmdType(NAV_CMD& c, uint16_t streams) { return Fill(c, StreamSetting(streams)); }
uint32_t CPGCI::SetSystemAndLinkCmdType(NAV_CMD& c, uint16_t streams, uint16_t p, uint8_t b)
{
    return Fill(c, StreamSetting(streams, true, p, b));
}
