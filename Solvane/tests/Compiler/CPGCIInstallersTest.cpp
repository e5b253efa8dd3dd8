#include "Compiler/CDVDMapper.h"
#include "Compiler/CPGCI.h"
#include "Compiler/CScriptAssemblerOpcodes.h"
#include "NavCommandMachine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace NavCmd;
using namespace NavTest;

TEST(PGCIPrograms, ProgramSizes)
{
    struct Row {
        const char* what;
        uint16_t pre, post;
    };
    CPGCI t16, relay0, relay1, keys, menu, menuSelect, title, router, first, button1, button2, title3;
    t16.InstallVMGMT16Router(1, 3, 5, 1000, 2000);
    relay0.InstallVMGMMovieRelay(0, 0, 3, 2);
    relay1.InstallVMGMMovieRelay(1, 50, 3, 0);
    keys.InstallKeyRouter(0, nullptr, nullptr);
    menu.InstallMenuPreCmd(0, 4, 0, 0, 0xA3, 0, 2, 1);
    menuSelect.InstallMenuPreCmd(0, 4, 2, 1, 0xA3, 1, 2, 1);
    title.InstallVtsChapterRouterCmds(1, 0, 0, 0xC080);
    title3.InstallVtsChapterRouterCmds(3, 0, 0, 0xC080);
    const uint32_t targets[4] = {20, 21, 22, 23};
    router.InstallMenuRouter(0, 100, 4, targets);
    first.InstallFirstMenuRouter(0, 4, targets, 3, 30, 100);
    button1.InstallInlineButtonRouter1(25, 40);
    button2.InstallInlineButtonRouter2(1);
    const Row rows[] = {
        {"T16 router", uint16_t(pre(t16).size()), 38},
        {"relay 0 with 3 titles", uint16_t(pre(relay0).size()), 15},
        {"relay 1 with 3 titles", uint16_t(pre(relay1).size()), 1 + 6 + 1},
        {"empty key router", uint16_t(pre(keys).size()), 18},
        {"menu entry with second cell", uint16_t(pre(menu).size()), 18},
        {"menu entry with pre-select and second cell", uint16_t(pre(menuSelect).size()), 22},
        {"one-chapter title entry", uint16_t(pre(title).size()), 12},
        {"three-chapter title entry", uint16_t(pre(title3).size()), 14},
        {"menu router with 4 entries", uint16_t(pre(router).size()), 15},
        {"first button router of 25", uint16_t(post(button1).size()), 104},
        {"second button router of 1", uint16_t(post(button2).size()), 8},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.pre, row.post) << row.what;

    EXPECT_EQ(hex(pre(relay0).back()), "30 06 00 00 00 00 00 00");
    EXPECT_EQ(hex(pre(keys)[17]), "20 01 00 00 00 00 00 10");
    EXPECT_EQ(hex(pre(menu)[17]), "20 A7 00 04 80 00 00 02");
    EXPECT_EQ(hex(pre(title)[11]), "00 A2 00 00 00 01 00 00");
    EXPECT_EQ(hex(pre(router)[0]), "00 01 00 00 00 00 00 0C");
    EXPECT_EQ(hex(pre(first)[0]), "61 00 00 00 00 01 00 00");
    EXPECT_EQ(hex(pre(first)[1]), "71 00 00 01 00 00 00 00");
    EXPECT_EQ(hex(post(button1).back()), "20 04 00 00 00 00 00 29");
    EXPECT_EQ(hex(post(button2)[3]), "00 B1 00 00 00 1A 00 08");
}

TEST(PGCIPrograms, Jumps)
{
    struct Row {
        const char* what;
        std::vector<uint64_t> got;
        std::vector<std::string> bytes;
    };
    const auto install = [](auto fn) {
        CPGCI p;
        fn(p);
        return pre(p);
    };
    const Row rows[] = {
        {"title through a relay packs chapter and title",
         install([](CPGCI& p) { p.InstallVTSPreCommandJump(-1, 1, 4, 9, 0, 1, 0); }),
         {"71 00 00 03 0A 05 00 00", "30 06 00 02 00 C0 00 00"}},
        {"title in the same title set",
         install([](CPGCI& p) { p.InstallVTSPreCommandJump(-1, 1, 4, 9, 0, 0, 0); }),
         {"71 00 00 05 00 0A 00 00", "30 03 00 00 00 05 00 00"}},
        {"VMGM title jump after first play",
         install([](CPGCI& p) { p.InstallVMGMPreCmdJump(-1, 1, 0, 4, 2, 1); }),
         {"71 00 00 05 20 00 00 00", "71 00 00 05 00 03 00 00", "71 00 00 03 00 05 00 00", "30 02 00 00 00 05 00 00"}},
        {"resume in a title set", install([](CPGCI& p) { p.InstallVTSPreCommandJump(-1, 2, 6, 0, 0, 0, 0); }),
         {"20 A4 00 05 20 00 00 07", "20 01 00 00 00 00 00 10"}},
        {"resume from the video manager", install([](CPGCI& p) { p.InstallVMGMPreCmdJump(-1, 2, 0, 6, 0, 0); }),
         {"20 01 00 00 00 00 00 10"}},
        {"menu button index 35", install([](CPGCI& p) { p.InstallVTSPreCommandJump(-1, 0, 2, 35, 0, 0, 0); }),
         {"71 00 00 04 00 24 00 00", "20 04 00 00 00 00 00 03"}},
        {"menu button index 36", install([](CPGCI& p) { p.InstallVTSPreCommandJump(-1, 0, 2, 36, 0, 0, 0); }),
         {"71 00 00 04 00 00 00 00", "20 04 00 00 00 00 00 03"}},
        {"other title set's menu with a call",
         install([](CPGCI& p) { p.InstallVTSPreCommandJump(-1, 5, 7, 1, 0, 3, 1); }),
         {"71 00 00 04 00 02 00 00", "71 00 00 01 00 08 00 00", "30 08 00 04 01 C0 00 00"}},
        {"stream setting then a command sequence",
         install([](CPGCI& p) { p.InstallVTSPreCommandJump(-1, 3, 9, 0, 0xE000 | 2 << 9 | 1 << 6 | 0x20 | 3, 0, 0); }),
         {"51 00 00 81 C3 83 00 00", "20 04 00 00 00 00 00 0A"}},
        {"VMGM jump to a menu",
         install([](CPGCI& p) { p.InstallVMGMPreCmdJump(-1, 0, 2, 10, 3, 0); }),
         {"71 00 00 04 00 04 00 00", "71 00 00 01 00 0B 00 00", "30 06 00 01 03 83 00 00"}},
    };
    for (const Row& row : rows) {
        std::vector<std::string> got;
        for (uint64_t w : row.got)
            got.push_back(hex(w));
        EXPECT_EQ(got, row.bytes) << row.what;
    }
}

TEST(PGCIPrograms, SingleCommandBuilders)
{
    struct Row {
        const char* what;
        NAV_CMD cmd;
        const char* bytes;
    };
    const auto make = [](auto fn) {
        NAV_CMD c;
        c.fill(0xEE);
        EXPECT_EQ(fn(c), 0u);
        return c;
    };
    const Row rows[] = {
        {"14", make([](NAV_CMD& c) { return CPGCI::SetCmdType14(c, 0, 2048, 3, 0); }), "20 A6 00 00 08 00 00 03"},
        {"30", make([](NAV_CMD& c) { return CPGCI::SetCmdType30(c, 2, 1); }), "20 06 00 00 00 00 04 02"},
        {"13", make([](NAV_CMD& c) { return CPGCI::SetCmdType13(c, 9, 1); }), "30 08 00 09 01 C0 00 00"},
        {"17", make([](NAV_CMD& c) { return CPGCI::SetCmdType17(c, 1, 2, 8, 5); }), "61 A0 01 02 00 88 00 05"},
        {"18", make([](NAV_CMD& c) { return CPGCI::SetCmdType18(c, 1, 2, 5, 7); }), "71 A0 01 02 00 07 00 05"},
        {"8", make([](NAV_CMD& c) { return CPGCI::SetCmdType8(c, 0, 3, 4); }), "30 22 00 00 00 04 00 03"},
        {"34", make([](NAV_CMD& c) { return CPGCI::SetCmdType34(c, 2, 1); }), "30 06 00 01 02 83 00 00"},
        {"41", make([](NAV_CMD& c) { return CPGCI::SetCmdType41(c, 3, 2); }), "00 03 00 00 00 00 03 02"},
        {"system", make([](NAV_CMD& c) { return CPGCI::SetSystemCmdType(c, 0x4000 | 2 << 6); }),
         "51 00 00 82 00 00 00 00"},
        {"system and link", make([](NAV_CMD& c) { return CPGCI::SetSystemAndLinkCmdType(c, 0x2000 | 0x20 | 1, 4, 2); }),
         "51 06 00 00 C1 00 08 04"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(hex(FromBytes(row.cmd.data())), row.bytes) << row.what;
}

TEST(PGCIPrograms, TheT16RouterAndTheRelaysLandWhereTheValueSays)
{
    CPGCI router;
    const uint16_t M = CDVDMapper::GetVMGMMovieRelay1PGC(), N = CDVDMapper::GetVMGMMenuRelay1PGC(),
                   C = CDVDMapper::GetVMGMCmdSeqRelay1PGC();
    router.InstallVMGMT16Router(M, N, C, 500, 600);
    struct Row {
        const char* what;
        uint16_t value;
        Form form;
        uint32_t target;
        int reg1, val1, reg2, val2;
    };
    const Row rows[] = {
        {"resume", 0xFFF0, kLinkSIns, 0x10, 2, 0, 2, 0},
        {"command sequence 4", CDVDMapper::EncodeTarget16Value(CDVDMapper::kTargetCmdSeq, 4, 0), kLinkPGCN, C + 1u, 2, 5,
         3, 0},
        {"command sequence past the split", CDVDMapper::EncodeTarget16Value(CDVDMapper::kTargetCmdSeq, 600, 0),
         kLinkPGCN, C + 2u, 2, 601, 3, 0},
        {"title 3 chapter 3", CDVDMapper::EncodeTarget16Value(CDVDMapper::kTargetTitle, 3, 3), kLinkPGCN, M + 1u, 3, 4,
         5, 4},
        {"menu 1 button 3", CDVDMapper::EncodeTarget16Value(CDVDMapper::kTargetMenu, 1, 3), kLinkPGCN, N + 1u, 1, 2, 4,
         4},
        {"menu past the split", CDVDMapper::EncodeTarget16Value(CDVDMapper::kTargetMenu, 500, 0), kLinkPGCN, N + 2u, 1,
         501, 4, 1},
    };
    for (const Row& row : rows) {
        Machine m;
        m.g[2] = row.value;
        const Machine::Exit e = m.run(pre(router));
        EXPECT_EQ(e.form, row.form) << row.what;
        EXPECT_EQ(e.target, row.target) << row.what;
        EXPECT_EQ(m.g[row.reg1], row.val1) << row.what;
        EXPECT_EQ(m.g[row.reg2], row.val2) << row.what;
        if (row.value == 0xFFF0) {
            EXPECT_EQ(e.line, 4u);
        }
    }

    // The first movie relay splits a packed chapter and title and plays the title.
    CPGCI relay;
    relay.InstallVMGMMovieRelay(0, 0, 50, 2);
    Machine m;
    m.g[3] = 0x0A05;
    Machine::Exit e = m.run(pre(relay));
    EXPECT_EQ(e.form, kJumpTT);
    EXPECT_EQ(e.target, 5u);
    EXPECT_EQ(m.g[5], 10);
    m.g[3] = 51; // a title of the second relay
    e = m.run(pre(relay));
    EXPECT_EQ(e.form, kLinkPGCN);
    EXPECT_EQ(e.target, 3u);

    // The menu relay picks the title set of the menu.
    const uint32_t firsts[4] = {0, 5, 5, 9};
    CPGCI menuRelay;
    menuRelay.InstallVMGMMenuRelay(firsts, 0, 0, 3);
    for (const auto& [menu, vts] : {std::pair{1, 1}, {5, 1}, {6, 3}, {9, 3}}) {
        Machine mm;
        mm.g[1] = uint16_t(menu);
        e = mm.run(pre(menuRelay));
        EXPECT_EQ(e.form, kJumpSSVTSM) << menu;
        EXPECT_EQ(e.target, uint32_t(vts)) << menu;
    }
}

TEST(PGCIPrograms, TheTitleSetRoutersLandWhereTheNumberSays)
{
    // 250 menus from base 10: a first router and two more.
    std::vector<uint32_t> targets(100);
    for (uint32_t i = 0; i < 100; ++i)
        targets[i] = 200 + i;
    CPGCI first, second;
    first.InstallFirstMenuRouter(10, 100, targets.data(), 3, 30, 100);
    second.InstallMenuRouter(10, 100, 100, targets.data());
    struct Row {
        uint16_t pending;
        uint32_t target;
    } const rows[] = {{11, 201}, {110, 300}, {111, 32}, {210, 32}, {211, 33}, {260, 33}};
    for (const Row& row : rows) {
        Machine m;
        m.g[1] = row.pending;
        const Machine::Exit e = m.run(pre(first));
        EXPECT_EQ(e.form, kLinkPGCN) << row.pending;
        EXPECT_EQ(e.target, row.target) << row.pending;
        EXPECT_EQ(m.g[1], 0) << row.pending;
    }
    Machine m;
    m.g[0] = 111 + 7;
    Machine::Exit e = m.run(pre(second));
    EXPECT_EQ(e.target, 208u);

    // The huge command-sequence router of a title set whose sequences start at 300.
    CPGCI huge;
    huge.InstallHugeCmdSeqRouter(300, 11, 40, 100);
    m.g[2] = 301;
    e = m.run(pre(huge));
    EXPECT_EQ(e.form, kLinkPGCN);
    EXPECT_EQ(e.target, 42u);
    m.g[2] = 300 + 1000 + 1;
    e = m.run(pre(huge));
    EXPECT_EQ(e.target, 40u + 11 + 1);

    // Buttons: the highlighted button's block runs its jump.
    CPGCI buttons;
    buttons.InstallInlineButtonRouter1(3, 0);
    for (uint16_t i = 0; i < 3; ++i)
        EXPECT_EQ(buttons.InstallInlineVTSMButtonJump(i, 0, uint16_t(10 + i), 0, 0, 0), 0u);
    for (uint16_t b = 1; b <= 3; ++b) {
        Machine mb;
        mb.s[8] = uint16_t(b * 1024);
        e = mb.run(post(buttons));
        EXPECT_EQ(e.form, kLinkPGCN) << b;
        EXPECT_EQ(e.target, 10u + b) << b;
        EXPECT_EQ(mb.g[4], 1) << b;
    }

    // The root menu: pending menus first, then the menu key by title and chapter.
    const uint16_t titles[3] = {0, 0, 1};
    const uint16_t chapters[3] = {0, 4, 0};
    CPGCI root;
    root.InstallKeyRouter(2, titles, chapters);
    root.InstallVTSMRootKeyCmds(5, 6, 7);
    root.InstallRootKeyRouter(1, 0, 25, titles, chapters);
    EXPECT_EQ(root.InstallInlineVTSMKeyJump(0, 0, 20, 0, 0), 0u);
    EXPECT_EQ(root.InstallInlineVTSMKeyJump(1, 5, 21, 2, 3), 0u);
    struct Key {
        uint16_t g1, g5, title, chapter;
        Form form;
        uint32_t target;
    } const keys[] = {
        {0, 0x4000, 1, 1, kLinkPGCN, 8}, {3, 0, 1, 1, kLinkPGCN, 6},       {0, 0, 1, 2, kLinkPGCN, 21},
        {0, 0, 1, 5, kJumpSSVMGMPGC, 4}, {0, 0, 2, 1, kLinkSIns, 0x10},
    };
    for (const Key& k : keys) {
        Machine mk;
        mk.g[1] = k.g1;
        mk.g[5] = k.g5;
        mk.s[5] = k.title;
        mk.s[7] = k.chapter;
        e = mk.run(pre(root));
        EXPECT_EQ(e.form, k.form) << k.title << "." << k.chapter;
        EXPECT_EQ(e.target, k.target) << k.title << "." << k.chapter;
    }
}

TEST(PGCIPrograms, EntryProgramsRunToTheirButtonAndChapter)
{
    CPGCI menu;
    menu.InstallMenuPreCmd(0, 4, 2, 1, 0xA3, 1, 2, 1);
    Machine m;
    m.s[2] = 0x41; // subpicture stream 1 shown: the second button
    Machine::Exit e = m.run(pre(menu));
    EXPECT_EQ(e.form, kNop);
    EXPECT_EQ(m.s[8], 2 * 1024);
    EXPECT_EQ(m.g[3], 5);
    EXPECT_EQ(m.g[6], 0xA3);
    m = Machine{};
    m.g[4] = 0x8003; // the entry value wins and asks for the second cell
    e = m.run(pre(menu));
    EXPECT_EQ(e.form, kLinkCN);
    EXPECT_EQ(e.target, 2u);
    EXPECT_EQ(m.s[8], 3 * 1024);

    CPGCI title;
    title.InstallVtsChapterRouterCmds(3, 0, 0, 0xC083);
    for (const auto& [chapter, form] : {std::pair{1, kBreak}, {3, kLinkPGN}, {0, kNop}}) {
        Machine mt;
        mt.g[5] = uint16_t(chapter);
        e = mt.run(pre(title));
        EXPECT_EQ(e.form, form) << chapter;
        EXPECT_EQ(mt.g[7], 0xC083);
        EXPECT_EQ(mt.g[5], 0);
    }

    // A precondition in front: a failed test takes the else jump, a passed one the entry program.
    title.InsertMoviePreCondition(201, 7, 1, 3, 9, 0, 0);
    Machine mp;
    mp.g[9] = 6;
    e = mp.run(pre(title));
    EXPECT_EQ(e.form, kLinkPGCN);
    EXPECT_EQ(e.target, 10u);
    mp.g[9] = 7;
    mp.g[5] = 1;
    e = mp.run(pre(title));
    EXPECT_EQ(e.form, kBreak);
}

TEST(PGCIPrograms, NoProgramWritesOutsideItsBlockOrArea)
{
    // A stream setting with a jump to another title set's menu needs four commands: refused, and the
    // next button's test line stays.
    CPGCI buttons;
    buttons.InstallInlineButtonRouter1(2, 0);
    const std::vector<uint64_t> before = post(buttons);
    EXPECT_EQ(buttons.InstallInlineVTSMButtonJump(0, 5, 3, 0, 0x4000, 3), CPGCI::COMP_BUTTON_ERR);
    EXPECT_EQ(post(buttons), before);
    EXPECT_EQ(buttons.InstallInlineVTSMButtonJump(0, 5, 3, 0, 0, 3), 0u);
    EXPECT_EQ(post(buttons)[7], before[7]);

    // Callers past the preconditions: counts and slots stay inside the 128-command areas.
    CPGCI keys, many, chapters;
    std::vector<uint16_t> t(60, 0), c(60, 0);
    keys.InstallKeyRouter(40, t.data(), c.data());
    EXPECT_LE(keys.mCmdt.NumPre(), 128);
    many.InstallInlineButtonRouter1(40, 0);
    EXPECT_LE(many.mCmdt.NumPost(), 128);
    EXPECT_EQ(many.InstallInlineVTSMButtonJump(200, 0, 1, 0, 0, 0), 0u);
    chapters.InstallVtsChapterRouterCmds(300, 0, 0, 0);
    EXPECT_LE(chapters.mCmdt.NumPre(), 128);
    // More than ten key routers would reach the first range test at line 17.
    CPGCI root;
    root.InstallKeyRouter(1, t.data(), c.data());
    const uint64_t line17 = pre(root)[16];
    root.InstallRootKeyRouter(14, 0, 1, t.data(), c.data());
    EXPECT_EQ(pre(root)[16], line17);
}
