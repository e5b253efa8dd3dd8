#include "CompilerTestSupport.h"

#include "Compiler/CDVDMapper.h"
#include "Compiler/CScriptAssembler.h"
#include "Compiler/CScriptAssemblerOpcodes.h"

#include <string>

using namespace CompilerTest;
using Object = DVDCompileProjectInMemory::Object;

namespace {

VirtualRegID whole(uint32_t r) { return MakeVirtualRegIDFromParts(r, 16, 0); }
VirtualRegID cell(uint32_t r, uint32_t width, uint32_t offset) { return MakeVirtualRegIDFromParts(r, width, offset); }

NavArgument imm(uint16_t v)
{
    NavArgument a;
    a.m_ArgType = NavArgument::kImmediate;
    a.m_Immediate = v;
    return a;
}
NavArgument gprm(VirtualRegID r)
{
    NavArgument a;
    a.m_ArgType = NavArgument::kGPRM;
    a.m_GPRM = r;
    return a;
}
NavArgument special(uint32_t which)
{
    NavArgument a;
    a.m_ArgType = NavArgument::kSpecial;
    a.m_Special = which;
    return a;
}

CAbstractScriptCmd setCmd(VirtualRegID dest, int32_t op, NavArgument src)
{
    CAbstractScriptCmd c;
    c.m_Type = CAbstractScriptCmd::kSetGPRM;
    c.m_Arg1 = dest;
    c.m_OPType = op;
    c.m_Arg2 = src;
    return c;
}

void compare(CAbstractScriptCmd& c, VirtualRegID first, int32_t op, NavArgument second)
{
    c.m_IsCompare = true;
    c.m_CompArg1 = first;
    c.m_CompOPType = op;
    c.m_CompArg2 = second;
}

CAbstractScriptCmd jumpCmd(DVDOID target, int32_t kind = CAbstractScriptCmd::kTargetOther)
{
    CAbstractScriptCmd c;
    c.m_Type = CAbstractScriptCmd::kJump;
    c.m_JumpTargetOID = target;
    c.m_JumpTargetKind = kind;
    return c;
}

std::string commandHex(uint64_t w)
{
    char text[32];
    const auto b = NavCmd::ToBytes(w);
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X %02X %02X %02X", b[0], b[1], b[2], b[3], b[4], b[5],
                  b[6], b[7]);
    return text;
}

std::vector<std::string> assemble(const CAbstractScriptCmd& c, const CDVDMapper* mapper = nullptr, uint8_t vts = 0,
                                  uint8_t base = 0)
{
    CScriptCmdAssembler a(c, kNavDomainVTSM, base, nullptr, vts, mapper, 0x1234, 0);
    EXPECT_TRUE(a.IsAssembled());
    CScriptCodeBlock block;
    EXPECT_EQ(a.AppendToCmdBlock(block), 0u);
    std::vector<std::string> out;
    for (uint64_t w : block.Commands())
        out.push_back(commandHex(w));
    return out;
}

} // namespace

TEST(NavCommandTable, EveryBitBelongsToExactlyOneFieldAndNoFormsOverlap)
{
    const std::vector<std::string> faults = NavCmd::CheckNavFormTable();
    for (const std::string& f : faults)
        ADD_FAILURE() << f;
    // Every field of every form at its largest value decodes back to the same form and values.
    for (const NavCmd::FormSpec& spec : NavCmd::Forms()) {
        uint64_t word = spec.value;
        for (const NavCmd::FieldSpec& f : spec.fields)
            word |= ((1ull << f.width) - 1) << f.lsb;
        NavCmd::Decoded d;
        ASSERT_TRUE(NavCmd::Decode(word, d)) << spec.name;
        EXPECT_EQ(d.form, spec.form) << spec.name;
        for (const NavCmd::FieldSpec& f : spec.fields)
            EXPECT_EQ(d.Get(f.field), (1u << f.width) - 1) << spec.name << " field " << int(f.field);
    }
    // Any command that decodes is rebuilt exactly from its form and fields, and disassembles.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    int decoded = 0;
    for (int i = 0; i < 200000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // Mostly zero operand bytes, as real commands have, so that every form is met.
        const uint64_t word = state & (i % 2 ? 0xFFFF00000000FFFFull : 0xFFFFFFFFFFFFFFFFull);
        NavCmd::Decoded d;
        if (!NavCmd::Decode(word, d))
            continue;
        ++decoded;
        uint64_t rebuilt = NavCmd::Spec(d.form).value;
        for (const NavCmd::FieldSpec& f : NavCmd::Spec(d.form).fields)
            rebuilt |= uint64_t(d.Get(f.field)) << f.lsb;
        ASSERT_EQ(rebuilt, word) << NavCmd::Spec(d.form).name;
        // Only a no-op, or a stream setting that enables no stream, prints no statement.
        const bool silent = d.form == NavCmd::kNop || (d.form == NavCmd::kSetSTN && d.Get(NavCmd::kCmp) == 0 &&
                                                       !((d.Get(NavCmd::kAudio) | d.Get(NavCmd::kSubpicture) |
                                                          d.Get(NavCmd::kAngle)) & 0x80));
        EXPECT_EQ(NavCmd::DisassembleArea({word}).empty(), silent) << NavCmd::Spec(d.form).name;
    }
    EXPECT_GT(decoded, 1000);
    // A fault in the table is caught: a field reaching into the fixed bits.
    NavCmd::Decoded d;
    EXPECT_FALSE(NavCmd::Decode(0x00010000000001FFull, d)) << "a goto with bits in its reserved byte";
}

TEST(ScriptAssembler, CommandBytes)
{
    struct Row {
        const char* what;
        CAbstractScriptCmd cmd;
        std::vector<std::string> bytes;
    };
    CAbstractScriptCmd cellAdd = setCmd(cell(1, 4, 4), kOpSetAdd, imm(3));
    CAbstractScriptCmd cellMov = setCmd(cell(1, 4, 4), kOpSetMov, imm(3));
    CAbstractScriptCmd lastItem = setCmd(whole(0), kOpSetMov, imm(1));
    compare(lastItem, whole(2), kCompOpEqual, special(NavArgument::kLastItem));
    CAbstractScriptCmd lastItemCell = lastItem;
    lastItemCell.m_CompArg1 = cell(2, 8, 0);
    CAbstractScriptCmd exitCmp;
    exitCmp.m_Type = CAbstractScriptCmd::kExit;
    compare(exitCmp, whole(3), kCompOpLess, imm(9));
    CAbstractScriptCmd exitPre;
    exitPre.m_Type = CAbstractScriptCmd::kExitPreScript;
    CAbstractScriptCmd resume;
    resume.m_Type = CAbstractScriptCmd::kResume;
    compare(resume, whole(1), kCompOpNotEqual, special(NavArgument::kCurrentItem));
    CAbstractScriptCmd streams;
    streams.m_Type = CAbstractScriptCmd::kSetSystemStream;
    streams.m_AudioValue = 1;
    streams.m_SubtitleValue = 0x62; // display on, stream 2, a stray bit 5
    streams.m_AngleValue = 0;
    CAbstractScriptCmd mode;
    mode.m_Type = CAbstractScriptCmd::kGPRMMode;
    mode.m_Arg1 = whole(4);
    mode.m_CounterMode = true;
    const Row rows[] = {
        {"set 2 <- 5", setCmd(whole(2), kOpSetMov, imm(5)), {"71 00 00 0A 00 05 00 00"}},
        {"set 3 += reg 4", setCmd(whole(3), kOpSetAdd, gprm(whole(4))), {"63 00 00 0B 00 0C 00 00"}},
        {"4-bit cell add",
         cellAdd,
         {"61 00 00 00 00 09 00 00", "76 00 00 00 00 10 00 00", "79 00 00 00 00 0F 00 00", "73 00 00 00 00 03 00 00",
          "79 00 00 00 00 0F 00 00", "79 00 00 09 FF 0F 00 00", "75 00 00 00 00 10 00 00", "6A 00 00 09 00 00 00 00"}},
        {"4-bit cell mov",
         cellMov,
         {"71 00 00 00 00 03 00 00", "79 00 00 00 00 0F 00 00", "79 00 00 09 FF 0F 00 00", "75 00 00 00 00 10 00 00",
          "6A 00 00 09 00 00 00 00"}},
        {"compare with Last Item (whole)", lastItem, {"71 20 0A 08 00 01 00 06"}},
        {"compare with Last Item (cell)",
         lastItemCell,
         {"61 00 00 03 00 0A 00 00", "79 00 00 03 00 FF 00 00", "71 20 03 08 00 01 00 06"}},
        {"exit if reg 3 < 9", exitCmp, {"71 00 00 00 00 09 00 00", "30 71 00 00 00 00 0B 00"}},
        {"exit pre-script without owner", exitPre, {}},
        {"resume unless current item", resume, {"20 B1 00 09 12 34 00 10"}},
        {"streams", streams, {"51 00 00 81 C2 81 00 00"}},
        {"counter mode", mode, {"43 00 00 0C 00 8C 00 00"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(assemble(row.cmd), row.bytes) << row.what;
}

TEST(ScriptAssembler, TheLongestCommandFitsTheBuffer)
{
    // Partial compare registers, a partial destination and swp with a partial second operand.
    CAbstractScriptCmd c = setCmd(cell(1, 4, 4), kOpSetSwp, gprm(cell(2, 3, 8)));
    compare(c, cell(3, 2, 2), kCompOpEqual, gprm(cell(4, 5, 1)));
    CScriptCmdAssembler a(c, kNavDomainVTSM, 10, nullptr, 0, nullptr, 0, 0);
    ASSERT_TRUE(a.IsAssembled());
    EXPECT_EQ(a.GetNumCmds(), 23u);
    // The conditional goto skips the reserved line; the skip goto lands after the last command.
    NavCmd::Decoded d;
    ASSERT_TRUE(NavCmd::Decode(a.Command(6), d));
    EXPECT_EQ(d.form, NavCmd::kGoto);
    EXPECT_EQ(d.Get(NavCmd::kLine), 10u + 6 + 3);
    EXPECT_EQ(d.Get(NavCmd::kCmpReg1), 3u);
    EXPECT_EQ(d.Get(NavCmd::kCmpArg2), 0u);
    ASSERT_TRUE(NavCmd::Decode(a.Command(7), d));
    EXPECT_EQ(d.form, NavCmd::kGoto);
    EXPECT_EQ(d.Get(NavCmd::kCmp), 0u);
    EXPECT_EQ(d.Get(NavCmd::kLine), 10u + 23 + 1);
}

TEST(ScriptAssembler, ARecordOfNoKindIsRefused)
{
    CAbstractScriptCmd c;
    c.m_Type = 10;
    CScriptCmdAssembler a(c, kNavDomainVTSM, 0, nullptr, 0, nullptr, 0, 0);
    EXPECT_FALSE(a.IsAssembled());
    EXPECT_EQ(a.Status(), CScriptCmdAssembler::kWrongKind);
    EXPECT_EQ(a.GetNumCmds(), 0u);
    CScriptCodeBlock block;
    EXPECT_EQ(a.AppendToCmdBlock(block), CScriptCmdAssembler::kNotAssembled);
}

namespace {

// A title set with a track of three chapters, two menus (the first with three buttons) and a
// script; a second title set with one menu.
struct JumpFixture {
    DVDCompileProjectInMemory project;
    DVDOID track = 0, script = 0, otherMenu = 0;
    std::vector<DVDOID> menus, buttons;
    std::unique_ptr<CDVDMapper> mapper = std::make_unique<CDVDMapper>();

    JumpFixture()
    {
        track = addTrack(project, 3);
        menus = addMenus(project, 2);
        for (int i = 0; i < 3; ++i) {
            Object button;
            button.classID = eDVDButton_CLASSID;
            buttons.push_back(project.add(button));
        }
        project.object(menus[0])->buttonIDs = buttons;
        project.object(menus[0])->buttons = 3;
        const uint32_t vts = project.addTitleSet({track}, menus, 1);
        script = project.titleSets[vts].scriptIDs[0];
        const std::vector<DVDOID> other = addMenus(project, 1, QStringLiteral("Other"));
        otherMenu = other[0];
        project.addTitleSet({}, other, 0);
        EXPECT_EQ(mapper->BuildMap(&project, 1, 0), 0u);
    }
};

} // namespace

TEST(ScriptAssembler, Jumps)
{
    JumpFixture f;
    const auto& m = *f.mapper;
    const auto pgc = [](uint32_t p) {
        char text[8];
        std::snprintf(text, sizeof text, "%02X %02X", (p >> 8) & 0xFF, p & 0xFF);
        return std::string(text);
    };
    // A button of a menu of the same title set: the entry value, then the link.
    EXPECT_EQ(assemble(jumpCmd(f.buttons[2]), &m, 0),
              (std::vector<std::string>{"71 00 00 04 00 03 00 00", "20 04 00 00 00 00 " + pgc(m.GetVTSMenuPGC(0) + 1)}));
    // The same button from the other title set goes through the first menu relay.
    EXPECT_EQ(assemble(jumpCmd(f.buttons[2]), &m, 1),
              (std::vector<std::string>{"71 00 00 04 00 03 00 00", "71 00 00 01 00 01 00 00",
                                        "30 06 00 04 00 C0 00 00"}));
    // A title with a compare of a whole register against an immediate: jump form after mov GPRM0.
    CAbstractScriptCmd title = jumpCmd(f.project.object(f.track)->markers[1], CAbstractScriptCmd::kTargetChapterOrEntry);
    compare(title, whole(1), kCompOpEqual, imm(7));
    EXPECT_EQ(assemble(title, &m, 0),
              (std::vector<std::string>{"71 00 00 05 00 02 00 00", "71 00 00 03 00 01 00 00", "71 00 00 00 00 07 00 00",
                                        "30 26 00 02 00 C0 09 00"}));
    // A looping jump to a menu of the same title set, conditional in link form. A menu without a
    // button has the entry 0 (its default or pre-selected button).
    CAbstractScriptCmd loop = jumpCmd(f.menus[1]);
    loop.m_TargetIsLoop = true;
    compare(loop, whole(0), kCompOpGreater, gprm(whole(5)));
    EXPECT_EQ(assemble(loop, &m, 0),
              (std::vector<std::string>{"71 00 00 04 80 00 00 00", "20 54 00 08 00 0D " + pgc(m.GetVTSMenuPGC(1) + 1)}));
    // A partial compare register: extraction, conditional goto, skip goto after the last command.
    CAbstractScriptCmd partial = jumpCmd(f.menus[1]);
    compare(partial, cell(2, 4, 0), kCompOpEqual, imm(1));
    EXPECT_EQ(assemble(partial, &m, 0, 4),
              (std::vector<std::string>{"61 00 00 03 00 0A 00 00", "79 00 00 03 00 0F 00 00", "00 A1 00 03 00 01 00 09",
                                        "00 01 00 00 00 00 00 0B", "71 00 00 04 00 00 00 00",
                                        "20 04 00 00 00 00 " + pgc(m.GetVTSMenuPGC(1) + 1)}));
    // "Resume" and "Stop" as targets resume and exit (under the compare) instead of reading as menu 0.
    EXPECT_EQ(assemble(jumpCmd(DVDCompileProject::kResumeTarget), &m, 0),
              (std::vector<std::string>{"20 01 00 00 00 00 00 10"}));
    CAbstractScriptCmd stop = jumpCmd(DVDCompileProject::kStopTarget);
    compare(stop, whole(1), kCompOpEqual, imm(3));
    EXPECT_EQ(assemble(stop, &m, 0), (std::vector<std::string>{"71 00 00 00 00 03 00 00", "30 21 00 00 00 00 09 00"}));
    // Jump Indirect hands the register's value to the 16-bit router.
    CAbstractScriptCmd indirect;
    indirect.m_Type = CAbstractScriptCmd::kJumpIndirect;
    indirect.m_Arg1 = whole(6);
    EXPECT_EQ(assemble(indirect, &m, 0),
              (std::vector<std::string>{"61 00 00 02 00 0E 00 00", "30 06 00 08 00 C0 00 00"}));
    // A command sequence of the same title set is one link.
    EXPECT_EQ(assemble(jumpCmd(f.script, CAbstractScriptCmd::kTargetScript), &m, 0),
              (std::vector<std::string>{"20 04 00 00 00 00 " + pgc(m.GetVTSCmdSeqPGC(0) + 1)}));
    // Entry from a register cell.
    CAbstractScriptCmd fromReg = jumpCmd(f.menus[1]);
    fromReg.m_TargetGPRMBased = true;
    fromReg.m_Arg1 = cell(7, 6, 0);
    EXPECT_EQ(assemble(fromReg, &m, 0),
              (std::vector<std::string>{"61 00 00 04 00 0F 00 00", "79 00 00 04 00 3F 00 00",
                                        "20 04 00 00 00 00 " + pgc(m.GetVTSMenuPGC(1) + 1)}));
}

TEST(ScriptAssembler, ScriptLinesAndOwner)
{
    JumpFixture f;
    CAbstractScriptCmd one = setCmd(whole(0), kOpSetMov, imm(1));
    CAbstractScriptCmd four = jumpCmd(f.project.object(f.track)->markers[0], CAbstractScriptCmd::kTargetChapterOrEntry);
    compare(four, whole(0), kCompOpEqual, imm(2));
    CAbstractScriptCmd go;
    go.m_Type = CAbstractScriptCmd::kGoto;
    go.m_GotoTarget = 3;
    CAbstractScriptCmd exitPre;
    exitPre.m_Type = CAbstractScriptCmd::kExitPreScript;
    for (const auto& c : {one, four, go, exitPre})
        f.project.addScriptCommand(f.script, c);

    // Without an owner: 1 + 4 + 1 commands; the goto to script line 3 reaches line 6.
    CScriptAssembler assembler(f.script, f.mapper.get(), kNavDomainVTSM, &f.project);
    CScriptCodeBlock block;
    ASSERT_EQ(assembler.DoAssemble(block, 0, 0), 0u);
    ASSERT_EQ(block.Size(), 6u);
    EXPECT_EQ(commandHex(block.At(5)), "00 01 00 00 00 00 00 06");

    // With the first menu as owner, "Exit Pre-Script" and the end both jump to the menu itself.
    ASSERT_EQ(assembler.DoAssemble(block, 0, f.menus[0]), 0u);
    ASSERT_EQ(block.Size(), 10u);
    EXPECT_EQ(commandHex(block.At(6)), "71 00 00 04 00 00 00 00");
    EXPECT_EQ(block.At(7), block.At(9));
    NavCmd::Decoded d;
    ASSERT_TRUE(NavCmd::Decode(block.At(9), d));
    EXPECT_EQ(d.form, NavCmd::kLinkPGCN);
    EXPECT_EQ(d.Get(NavCmd::kPgcn), f.mapper->GetVTSMenuPGC(0) + 1);

    // The line count of the script editor agrees with the assembler without an owner.
    EXPECT_EQ(CScriptAssembler(f.script, nullptr, kNavDomainVTSM, &f.project).GetNumCommands(), 6u);

    // A pre-script whose last command is a register-based jump: the jump to the owner after it is the
    // plain jump, not one chosen by that register.
    JumpFixture g;
    CAbstractScriptCmd fromReg = jumpCmd(g.menus[1]);
    fromReg.m_TargetGPRMBased = true;
    fromReg.m_Arg1 = cell(7, 6, 0);
    g.project.addScriptCommand(g.script, fromReg);
    CScriptCodeBlock ended;
    ASSERT_EQ(CScriptAssembler(g.script, g.mapper.get(), kNavDomainVTSM, &g.project).DoAssemble(ended, 0, g.menus[0]), 0u);
    const std::vector<std::string> plain = assemble(jumpCmd(g.menus[0]), g.mapper.get());
    const uint32_t own = uint32_t(assemble(fromReg, g.mapper.get()).size());
    ASSERT_EQ(ended.Size(), own + plain.size());
    std::vector<std::string> closing;
    for (uint32_t i = own; i < ended.Size(); ++i)
        closing.push_back(commandHex(ended.At(i)));
    EXPECT_EQ(closing, plain);
}

TEST(ScriptAssembler, AScriptLongerThanACommandAreaIsRefused)
{
    JumpFixture f;
    for (int i = 0; i < 129; ++i)
        f.project.addScriptCommand(f.script, setCmd(whole(1), kOpSetAdd, imm(1)));
    CScriptCodeBlock block;
    EXPECT_EQ(CScriptAssembler(f.script, f.mapper.get(), kNavDomainVTSM, &f.project).DoAssemble(block, 0, 0),
              CScriptAssembler::COMP_TOO_MANY_CMDS);
    EXPECT_EQ(block.Size(), 0u);
}
