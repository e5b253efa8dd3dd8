#include "../Compiler/CompilerTestSupport.h"

#include "Compiler/CScriptAssemblerOpcodes.h"
#include "HDCompiler/CHDDVDMapper.h"
#include "HDCompiler/CHDScriptAssembler.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace CompilerTest;
using Object = DVDCompileProjectInMemory::Object;

namespace {

VirtualRegID hdWhole(uint32_t r) { return MakeVirtualRegIDFromParts(r, 16, 0); }
VirtualRegID hdCell(uint32_t r, uint32_t width, uint32_t offset) { return MakeVirtualRegIDFromParts(r, width, offset); }

NavArgument hdImm(uint16_t v)
{
    NavArgument a;
    a.m_ArgType = NavArgument::kImmediate;
    a.m_Immediate = v;
    return a;
}

CAbstractScriptCmd hdSet(VirtualRegID dest, int32_t op, NavArgument src)
{
    CAbstractScriptCmd c;
    c.m_Type = CAbstractScriptCmd::kSetGPRM;
    c.m_Arg1 = dest;
    c.m_OPType = op;
    c.m_Arg2 = src;
    return c;
}

void hdCompare(CAbstractScriptCmd& c, VirtualRegID first, int32_t op, NavArgument second)
{
    c.m_IsCompare = true;
    c.m_CompArg1 = first;
    c.m_CompOPType = op;
    c.m_CompArg2 = second;
}

CAbstractScriptCmd hdJump(DVDOID target, int32_t kind = CAbstractScriptCmd::kTargetOther)
{
    CAbstractScriptCmd c;
    c.m_Type = CAbstractScriptCmd::kJump;
    c.m_JumpTargetOID = target;
    c.m_JumpTargetKind = kind;
    return c;
}

std::string hdHex(uint64_t w)
{
    char text[32];
    const auto b = NavCmd::ToBytes(w);
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X %02X %02X %02X", b[0], b[1], b[2], b[3], b[4], b[5],
                  b[6], b[7]);
    return text;
}

std::vector<std::string> hdAssemble(const CAbstractScriptCmd& c, const CHDDVDMapper* mapper, uint8_t titleSet = 0,
                                    E_HDNavDomain domain = kHDNavDomainVTSM)
{
    CHDScriptCmdAssembler a(c, domain, 0, nullptr, titleSet, mapper, 0x1234, 0);
    EXPECT_TRUE(a.IsAssembled());
    CHDScriptCodeBlock block;
    EXPECT_EQ(a.AppendToCmdBlock(block), 0u);
    std::vector<std::string> out;
    for (uint64_t w : block.Commands())
        out.push_back(hdHex(w));
    return out;
}

// A title set with a track of three chapters, two menus and a script; a second title set with one
// menu.
struct HDJumpFixture {
    DVDCompileProjectInMemory project;
    DVDOID track = 0, script = 0, otherMenu = 0;
    std::vector<DVDOID> menus;
    CHDDVDMapper mapper;

    HDJumpFixture()
    {
        track = addTrack(project, 3);
        menus = addMenus(project, 2);
        const uint32_t vts = project.addTitleSet({track}, menus, 1);
        script = project.titleSets[vts].scriptIDs[0];
        otherMenu = addMenus(project, 1, QStringLiteral("Other"))[0];
        project.addTitleSet({}, {otherMenu}, 0);
        EXPECT_EQ(mapper.BuildMap(&project, 1, 0), 0u);
    }
};

} // namespace

TEST(HDScriptAssembler, CommandForms)
{
    HDJumpFixture f;
    const CHDDVDMapper* m = &f.mapper;
    // Bits 8-11 of the author's register 1 set to 5: five commands through GPRM0.
    EXPECT_EQ(hdAssemble(hdSet(hdCell(1, 4, 8), kOpSetMov, hdImm(5)), nullptr),
              (std::vector<std::string>{"71 00 00 00 00 05 00 00", "79 00 00 00 00 0F 00 00", "79 00 00 09 F0 FF 00 00",
                                        "75 00 00 00 01 00 00 00", "6A 00 00 09 00 00 00 00"}));
    // The compare of a set command rides in the command itself.
    CAbstractScriptCmd set = hdSet(hdWhole(3), kOpSetMov, hdImm(0x1234));
    hdCompare(set, hdWhole(2), kCompOpEqual, hdImm(0x55));
    EXPECT_EQ(hdAssemble(set, nullptr), (std::vector<std::string>{"71 A0 0A 0B 12 34 00 55"}));
    // A menu without a button: GPRM4 = 0.
    EXPECT_EQ(hdAssemble(hdJump(f.menus[1]), m)[0], "71 00 00 04 00 00 00 00");
    // A title with an immediate compare: the registers, GPRM0 = the value, the HD DVD jump to the
    // movie relay under a register compare.
    CAbstractScriptCmd title = hdJump(f.project.object(f.track)->markers[1], CAbstractScriptCmd::kTargetChapterOrEntry);
    hdCompare(title, hdWhole(1), kCompOpEqual, hdImm(7));
    EXPECT_EQ(hdAssemble(title, m), (std::vector<std::string>{"71 00 00 05 00 02 00 00", "71 00 00 03 00 01 00 00",
                                                              "71 00 00 00 00 07 00 00", "30 26 00 02 00 30 09 00"}));
    // From the VMGM the relay is a link, and the compare stays in link form.
    EXPECT_EQ(hdAssemble(title, m, 0, kHDNavDomainVMGM),
              (std::vector<std::string>{"71 00 00 05 00 02 00 00", "71 00 00 03 00 01 00 00",
                                        "20 A4 00 09 00 07 00 02"}));
    // A menu of the other title set through the first menu relay.
    EXPECT_EQ(hdAssemble(hdJump(f.otherMenu), m, 0),
              (std::vector<std::string>{"71 00 00 04 00 00 00 00", "71 00 00 01 00 03 00 00",
                                        "30 06 00 04 00 30 00 00"}));
    // An indirect jump reads its target word out of a register cell, then goes to the T16 router.
    CAbstractScriptCmd indirect;
    indirect.m_Type = CAbstractScriptCmd::kJumpIndirect;
    indirect.m_Arg1 = hdCell(6, 8, 4);
    EXPECT_EQ(hdAssemble(indirect, m),
              (std::vector<std::string>{"61 00 00 03 00 0E 00 00", "76 00 00 03 00 10 00 00", "79 00 00 03 00 FF 00 00",
                                        "61 00 00 02 00 03 00 00", "30 06 00 08 00 30 00 00"}));
    indirect.m_Arg1 = hdWhole(6);
    EXPECT_EQ(hdAssemble(indirect, m),
              (std::vector<std::string>{"61 00 00 02 00 0E 00 00", "30 06 00 08 00 30 00 00"}));
}

TEST(HDScriptAssembler, ScriptLines)
{
    HDJumpFixture f;
    CAbstractScriptCmd one = hdSet(hdWhole(0), kOpSetMov, hdImm(1));
    CAbstractScriptCmd four = hdJump(f.project.object(f.track)->markers[0], CAbstractScriptCmd::kTargetChapterOrEntry);
    hdCompare(four, hdWhole(0), kCompOpEqual, hdImm(2));
    CAbstractScriptCmd two;
    two.m_Type = CAbstractScriptCmd::kExit;
    hdCompare(two, hdWhole(3), kCompOpLess, hdImm(9));
    CAbstractScriptCmd exitPre;
    exitPre.m_Type = CAbstractScriptCmd::kExitPreScript;
    CAbstractScriptCmd go;
    go.m_Type = CAbstractScriptCmd::kGoto;
    go.m_GotoTarget = 4; // "two": script lines 1, 2 (no commands), 3, 4
    for (const auto& c : {one, exitPre, four, two, go})
        f.project.addScriptCommand(f.script, c);

    // Commands sized 1, 0, 4 and 2: the goto to the fourth script line goes to line 6.
    CHDScriptAssembler assembler(f.script, &f.mapper, kHDNavDomainVTSM, &f.project);
    CHDScriptCodeBlock block;
    ASSERT_EQ(assembler.DoAssemble(block, 0, 0), 0u);
    ASSERT_EQ(block.Size(), 8u);
    EXPECT_EQ(hdHex(block.At(4)), "30 26 00 02 00 30 08 00");
    EXPECT_EQ(hdHex(block.At(7)), "00 01 00 00 00 00 00 06");
    // The editor's count agrees without a mapper.
    EXPECT_EQ(CHDScriptAssembler(f.script, nullptr, kHDNavDomainVTSM, &f.project).GetNumCommands(), 8u);

    // An empty script gives an empty block; with a pre-script target just the jump to it.
    HDJumpFixture empty;
    CHDScriptAssembler nothing(empty.script, &empty.mapper, kHDNavDomainVTSM, &empty.project);
    ASSERT_EQ(nothing.DoAssemble(block, 0, 0), 0u);
    EXPECT_EQ(block.Size(), 0u);
    ASSERT_EQ(nothing.DoAssemble(block, 0, empty.menus[0]), 0u);
    ASSERT_EQ(block.Size(), 2u);
    NavCmd::Decoded d;
    ASSERT_TRUE(NavCmd::Decode(block.At(1), d));
    EXPECT_EQ(d.form, NavCmd::kLinkPGCN);
    EXPECT_EQ(d.Get(NavCmd::kPgcn), empty.mapper.GetVTSMenuPGC(0) + 1);

    // The indirect jump's cell costs its reading in the HD DVD count, not in the DVD-Video one.
    CAbstractScriptCmd indirect;
    indirect.m_Type = CAbstractScriptCmd::kJumpIndirect;
    indirect.m_Arg1 = hdCell(6, 8, 4);
    EXPECT_EQ(CHDScriptAssembler::CountCommands({indirect}, nullptr, kHDNavDomainVTSM), 5u);
    EXPECT_EQ(CScriptAssembler::CountCommands({indirect}, nullptr, kNavDomainVTSM), 2u);
}
