#include "../Compiler/NavCommandMachine.h"
#include "Compiler/CPGCI.h"
#include "Compiler/CScriptAssemblerOpcodes.h"
#include "HDCompiler/CHDPGCI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace NavCmd;
using namespace NavTest;

namespace {

std::vector<std::string> hexes(const std::vector<uint64_t>& cmds)
{
    std::vector<std::string> out;
    for (uint64_t c : cmds)
        out.push_back(hex(c));
    return out;
}

Machine hdMachine()
{
    Machine m;
    m.hd = true;
    return m;
}

} // namespace

TEST(HDPGCIPrograms, SizesAndContents)
{
    CHDPGCI t16, keys, huge1, huge3, menuJump, streamJump, none, hugeSeq;
    t16.InstallVMGMT16Router(1, 3, 5, 1000, 2000);
    keys.InstallKeyRouter(0, nullptr, nullptr);
    huge1.InstallHugeMenuRouter(10, 1, 4, 25);
    huge3.InstallHugeMenuRouter(10, 3, 4, 25);
    hugeSeq.InstallHugeCmdSeqRouter(10, 3, 4, 25);
    menuJump.InstallVTSMButtonPGC(0, 6, 0xFFFF, 0, 0);
    streamJump.InstallVTSMButtonPGC(0, 6, 2, 0x8000 | 0x1E00, 0);
    EXPECT_EQ(none.InstallVTSPreCommandJump(-1, 7, 1, 1, 0, 0, 0), 0);
    EXPECT_EQ(none.InstallVTSPreCommandJump(4, 7, 1, 1, 0, 0, 0), 4);

    struct Row {
        const char* what;
        size_t got, want;
    } rows[] = {
        {"T16 router", pre(t16).size(), 38},
        {"empty key router", pre(keys).size(), 18},
        {"huge menu router of one", pre(huge1).size(), 2},
        {"huge menu router of three", pre(huge3).size(), 5},
        {"menu jump", pre(menuJump).size(), 2},
        {"menu jump with streams", pre(streamJump).size(), 3},
        {"jump of an unknown kind", pre(none).size(), 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.got, r.want) << r.what;

    EXPECT_EQ(hex(pre(menuJump)[0]), "71 00 00 04 00 00 00 00"); // GPRM4 = 0: no button
    EXPECT_EQ(hex(pre(menuJump)[1]), "20 04 00 00 00 00 00 07");
    // The set-streams command comes first; its angle is not cut to 4 bits (all ones: angle 16).
    EXPECT_EQ(hex(pre(streamJump)[0]), "51 00 00 00 00 90 00 00");
    EXPECT_EQ(hex(pre(streamJump)[1]), "71 00 00 04 00 03 00 00");
    EXPECT_EQ(hex(pre(keys)[17]), "20 01 00 00 00 00 00 10");
    // The command-sequence router counts from 0: its first argument is not used.
    EXPECT_EQ(hex(pre(huge3)[2]), "20 C4 00 00 00 3D 00 08"); // if GPRM0 >= 10 + 50 + 1: link PGCN 8
    EXPECT_EQ(hex(pre(hugeSeq)[2]), "20 C4 00 00 00 33 00 08"); // if GPRM0 >= 50 + 1
}

// The programs both disc kinds share are the same commands; the jumps to a system space take the HD
// DVD form.
TEST(HDPGCIPrograms, SameProgramsAsDVDVideoWithHDJumps)
{
    CPGCI sdT16, sdKeys, sdRouter, sdJump;
    CHDPGCI hdT16, hdKeys, hdRouter, hdJump;
    sdT16.InstallVMGMT16Router(1, 3, 5, 50, 60);
    hdT16.InstallVMGMT16Router(1, 3, 5, 50, 60);
    const uint16_t titles[3] = {0, 1, 2}, chapters[3] = {0, 4, 0};
    sdKeys.InstallKeyRouter(2, titles, chapters);
    hdKeys.InstallKeyRouter(2, titles, chapters);
    const uint32_t pgcs[3] = {7, 8, 9};
    sdRouter.InstallFirstMenuRouter(20, 3, pgcs, 2, 1, 25);
    hdRouter.InstallFirstMenuRouter(20, 3, pgcs, 2, 1, 25);
    EXPECT_EQ(hexes(pre(hdT16)), hexes(pre(sdT16)));
    EXPECT_EQ(hexes(pre(hdKeys)), hexes(pre(sdKeys)));
    EXPECT_EQ(hexes(pre(hdRouter)), hexes(pre(sdRouter)));

    sdJump.InstallVTSPreCommandJump(-1, 4, 6, 0, 0, 2, 0);
    hdJump.InstallVTSPreCommandJump(-1, 4, 6, 0, 0, 2, 0);
    EXPECT_EQ(hexes(pre(sdJump)), (std::vector<std::string>{"71 00 00 02 00 07 00 00", "30 06 00 03 00 C0 00 00"}));
    EXPECT_EQ(hexes(pre(hdJump)), (std::vector<std::string>{"71 00 00 02 00 07 00 00", "30 06 00 03 00 30 00 00"}));

    CHDPGCI call, fp, parental, timeout;
    call.InstallNextPrevJumpCmd(1, 4, 9, 0, 1);
    EXPECT_EQ(hex(pre(call)[1]), "30 08 00 02 00 B0 00 00"); // call SS VMGM PGC 2, resume cell 1
    fp.InstallFPSystemSetup();
    EXPECT_EQ(hexes(pre(fp)), (std::vector<std::string>{"71 00 00 05 40 00 00 00", "30 06 00 01 00 A3 00 00"}));
    parental.InstallTmpParentalJump(3, 0, 2, 0, 0);
    EXPECT_EQ(hex(pre(parental)[0]), "00 03 00 00 00 00 40 02");
    // The HD DVD time-out jump starts at the first post-command.
    timeout.InstallTimeoutMenuPostJump(3, 4, 0, 0, 0);
    EXPECT_EQ(hexes(post(timeout)), (std::vector<std::string>{"20 04 00 00 00 00 00 05"}));
}

TEST(HDPGCIPrograms, RefusesWhatTheListsCannotHold)
{
    struct Row {
        const char* what;
        uint32_t (*install)(CHDPGCI&);
    } rows[] = {
        {"31 buttons in the first router", [](CHDPGCI& p) { return p.InstallInlineButtonRouter1(31, 0); }},
        {"31 buttons in the second router", [](CHDPGCI& p) { return p.InstallInlineButtonRouter2(31); }},
        {"100 chapters", [](CHDPGCI& p) { return p.InstallVtsChapterRouterCmds(100, 0, 0, 0xC080); }},
        {"compare operator 7", [](CHDPGCI& p) { return p.InsertMenuPreCondition(220, 1, 7, 0, 1, 0, 0); }},
        {"GPRM 16 as 208", [](CHDPGCI& p) { return p.InsertMoviePreCondition(208, 1, 1, 0, 1, 0, 0); }},
        {"register 24", [](CHDPGCI& p) { return p.InsertMenuPreCondition(24, 1, 1, 0, 1, 0, 0); }},
    };
    for (const Row& r : rows) {
        CHDPGCI p;
        EXPECT_EQ(r.install(p), CHDPGCI::kBadArgument) << r.what;
        EXPECT_FALSE(CHDPGCI::LastError().empty()) << r.what;
        EXPECT_EQ(p.mCmdt.NumCommands(), 0u) << r.what;
        EXPECT_EQ(hex(FromBytes(p.mCmdt.mPre[0].data())), hex(0)) << r.what;
        EXPECT_EQ(hex(FromBytes(p.mCmdt.mPost[0].data())), hex(0)) << r.what;
    }
    CHDPGCI thirty, chapters99, condition;
    EXPECT_EQ(thirty.InstallInlineButtonRouter1(30, 9), 0u);
    EXPECT_EQ(thirty.mCmdt.NumPost(), 124);
    EXPECT_EQ(chapters99.InstallVtsChapterRouterCmds(99, 0, 0, 0xC080), 0u);
    EXPECT_EQ(chapters99.mCmdt.NumPre(), 110);
    EXPECT_EQ(condition.InsertMenuPreCondition(205, 7, 1, 3, 4, 0, 0), 0u);
    EXPECT_EQ(hex(FromBytes(condition.mCmdt.mPre[0].data())), "61 00 00 00 00 0D 00 00"); // GPRM0 = GPRM13
}

// The T16 router decodes the word left in GPRM2 and hands it on to the relay of its kind.
TEST(HDPGCIPrograms, T16RouterSendsEveryWordToItsRelay)
{
    CHDPGCI t16;
    t16.InstallVMGMT16Router(1, 3, 5, 50, 1000);
    const std::vector<uint64_t> cmds = pre(t16);
    struct Row {
        uint16_t word;
        Form form;
        uint32_t target;
        uint16_t g1, g2, g3, g4, g5;
    } rows[] = {
        {0xFFF0, kLinkSIns, 0x10, 0, 0, 0, 0, 0},       // return: resume
        {0xF801, kLinkPGCN, 6, 0, 1, 0, 0, 0},          // command sequence 0
        {0xFFEF, kLinkPGCN, 7, 0, 2031, 0, 0, 0},       // command sequence 2030: past the split
        {0xC080, kLinkPGCN, 2, 0, 0, 1, 0, 1},          // title 0, chapter 0
        {0xC302, kLinkPGCN, 2, 0, 0, 6, 0, 3},          // title 5, chapter 2
        {0x0020, kLinkPGCN, 4, 1, 0, 0, 1, 0},          // menu 0, no button
        {0x0063, kLinkPGCN, 4, 3, 0, 0, 4, 0},          // menu 2, button 3
        {uint16_t(60 << 5), kLinkPGCN, 5, 60, 0, 0, 1, 0}, // menu 59: the second menu relay
    };
    for (const Row& r : rows) {
        Machine m = hdMachine();
        m.g[2] = r.word;
        const Machine::Exit e = m.run(cmds);
        EXPECT_EQ(e.form, r.form) << std::hex << r.word;
        EXPECT_EQ(e.target, r.target) << std::hex << r.word;
        EXPECT_EQ(m.g[1], r.g1) << std::hex << r.word;
        EXPECT_EQ(m.g[2], r.g2) << std::hex << r.word;
        EXPECT_EQ(m.g[3], r.g3) << std::hex << r.word;
        EXPECT_EQ(m.g[4], r.g4) << std::hex << r.word;
        EXPECT_EQ(m.g[5], r.g5) << std::hex << r.word;
    }
}

// An HD fixture of two title sets: the VMGM (T16 router, movie, menu and command-sequence relays) and
// in each title set the root PGC, menu and command-sequence routers. Every target word travels the
// installed programs to its menu PGC, title and chapter, or command-sequence PGC.
TEST(HDPGCIPrograms, CommandMachineWalksEveryTarget)
{
    // VMGM PGCs, 0-based: 0 T16 router, 1 movie relay, 2 menu relay, 3 command-sequence relay.
    constexpr uint16_t kT16 = 0, kMovieRelay = 1, kMenuRelay = 2, kCmdSeqRelay = 3;
    constexpr uint16_t kPer = 25;
    const uint32_t menuFirsts[3] = {0, 40, 70}; // title set 1: menus 0-39, title set 2: 40-69
    const uint32_t seqFirsts[3] = {0, 3, 5};    // title set 1: sequences 0-2, title set 2: 3-4
    const uint16_t numTitles = 4;
    CHDPGCI vmgm[4];
    vmgm[kT16].InstallVMGMT16Router(kMovieRelay, kMenuRelay, kCmdSeqRelay, 1000, 1000);
    vmgm[kMovieRelay].InstallVMGMMovieRelay(0, 0, numTitles, 0);
    vmgm[kMenuRelay].InstallVMGMMenuRelay(menuFirsts, 0, 0, 2);
    vmgm[kCmdSeqRelay].InstallVMGMCmdSeqRelay(seqFirsts, 0, 0, 2);

    // Title set PGCs, 0-based: 0 root, 1-2 menu routers, 3 command-sequence router, 10... menus,
    // 60... command sequences.
    struct TitleSet {
        CHDPGCI pgc[4];
    } sets[2];
    for (uint32_t v = 0; v < 2; ++v) {
        CHDPGCI* p = sets[v].pgc;
        p[0].InstallVTSMRootKeyCmds(1, 3, 0);
        p[0].mCmdt.SetNumPre(4);
        const uint32_t menus = menuFirsts[v + 1] - menuFirsts[v];
        std::vector<uint32_t> menuPGCs, seqPGCs;
        for (uint32_t i = 0; i < menus; ++i)
            menuPGCs.push_back(10 + i);
        const uint16_t routers = uint16_t((menus + kPer - 1) / kPer);
        p[1].InstallFirstMenuRouter(uint16_t(menuFirsts[v]), uint8_t(std::min<uint32_t>(menus, kPer)),
                                    menuPGCs.data(), routers, 1, kPer);
        if (routers > 1)
            p[2].InstallMenuRouter(uint16_t(menuFirsts[v]), kPer, uint8_t(menus - kPer), menuPGCs.data() + kPer);
        const uint32_t seqs = seqFirsts[v + 1] - seqFirsts[v];
        for (uint32_t i = 0; i < seqs; ++i)
            seqPGCs.push_back(60 + i);
        p[3].InstallFirstCmdSeqRouter(uint16_t(seqFirsts[v]), uint8_t(seqs), seqPGCs.data(), 1, 3, kPer);
    }

    // Runs a title set's PGCs from its root until a PGC leaves the title set's routers.
    const auto inTitleSet = [&](Machine& m, uint32_t vts, Machine::Exit e) {
        uint32_t pgc = 0;
        for (int hops = 0; hops < 4; ++hops) {
            e = m.run(pre(sets[vts - 1].pgc[pgc]));
            if (e.form != kLinkPGCN || e.target - 1 >= 4)
                break;
            pgc = e.target - 1;
        }
        return e;
    };
    const auto fromWord = [&](uint16_t word) {
        Machine m = hdMachine();
        m.g[2] = word;
        Machine::Exit e = m.run(pre(vmgm[kT16]));
        EXPECT_EQ(e.form, kLinkPGCN) << std::hex << word;
        e = m.run(pre(vmgm[e.target - 1]));
        if (e.form == kJumpSSVTSM)
            e = inTitleSet(m, e.target, e);
        return std::make_pair(e, m);
    };

    for (uint32_t menu = 0; menu < 70; ++menu) {
        const uint16_t button = menu % 7;
        const auto [e, m] = fromWord(uint16_t((menu + 1) << 5 | button));
        const uint32_t local = menu < 40 ? menu : menu - 40;
        EXPECT_EQ(e.form, kLinkPGCN) << "menu " << menu;
        EXPECT_EQ(e.target, 11 + local) << "menu " << menu;
        EXPECT_EQ(m.g[4], button + 1) << "menu " << menu;
        EXPECT_EQ(m.g[1], 0) << "menu " << menu;
    }
    for (uint32_t seq = 0; seq < 5; ++seq) {
        const auto [e, m] = fromWord(uint16_t(0xF800 | (seq + 1)));
        EXPECT_EQ(e.form, kLinkPGCN) << "sequence " << seq;
        EXPECT_EQ(e.target, 61 + (seq < 3 ? seq : seq - 3)) << "sequence " << seq;
        EXPECT_EQ(m.g[2], 0) << "sequence " << seq;
    }
    for (uint32_t title = 0; title < numTitles; ++title)
        for (uint32_t chapter = 0; chapter < 3; ++chapter) {
            auto [e, m] = fromWord(uint16_t(0xC000 | (title + 1) << 7 | chapter));
            EXPECT_EQ(e.form, kJumpTT) << title;
            EXPECT_EQ(e.target, title + 1) << title;
            // The title's chapter router then plays the chapter.
            CHDPGCI entry;
            entry.InstallVtsChapterRouterCmds(3, 0, 0, 0xC080);
            const Machine::Exit c = m.run(pre(entry));
            if (chapter == 0) {
                EXPECT_EQ(c.form, kBreak);
            } else {
                EXPECT_EQ(c.form, kLinkPGN);
                EXPECT_EQ(c.target, chapter + 1);
            }
        }

    // A title set's button leaves through the movie relay: chapter and title packed into GPRM3.
    CHDPGCI button;
    button.InstallVTSMButtonPGC(1, 2, 1, 0, kMovieRelay);
    Machine m = hdMachine();
    Machine::Exit e = m.run(pre(button));
    ASSERT_EQ(e.form, kJumpSSVMGMPGC);
    e = m.run(pre(vmgm[e.target - 1]));
    EXPECT_EQ(e.form, kJumpTT);
    EXPECT_EQ(e.target, 3u);
    EXPECT_EQ(m.g[5], 2);
}
