// Navigation command records filled from the script commands of a real disc: the one-line text and
// the 16-bit-clean and register-use answers for every command kind and operand form, the record's
// defaults, copies and comments, the jump-target kinds, and a script of jumps and register
// commands read back through its records.
#include "DataObjects/adapter/CAbstractScriptCmd.h"

#include "DataObjects/DVDRegister.h"
#include "DataObjects/Scripts/DVDRegisterSet.h"
#include "DataObjects/Scripts/DVDScript.h"
#include "DataObjects/Scripts/DVDScriptCommand.h"
#include "DataObjects/adapter/DVDRegisterInterface.h"
#include "DataObjects/adapter/DVDScriptCmdInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

#include "../ModelTestSupport.h"
#include "../Tracks/TrackTestSupport.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace track_test;

namespace {

using Cmd = DVDScriptCommand;

// A disc with a track (chapters at 0 and 20 s), a menu, a script, register 0 whole ("Score"),
// register 1 in 8-bit cells ("Hi", "Lo") and register 2 whole ("Temp").
struct ScriptFixture : InterfaceFixture {
    ScriptFixture() : cmds(*project), regs(*project), tracks(*project)
    {
        DVDDiskInterface disc(*project);
        menu = disc.newMenu(~0u);
        script = dynamic_cast<DVDScript*>(project->getObjectByID(disc.newScript(~0u)));
        target = dynamic_cast<DVDScript*>(project->getObjectByID(disc.newScript(~0u)));
        place(track->getVideoStream(0), {{0, 60}});
        chapter = tracks.newTrackMarkerAt(track->getID(), 20 * second);
        EXPECT_TRUE(registerObj(1)->setRegisterCellWidth(8));
        regs.setRegisterCellName_OID(cell(0, 0), "Score");
        regs.setRegisterCellName_OID(cell(1, 0), "Hi");
        regs.setRegisterCellName_OID(cell(1, 1), "Lo");
        regs.setRegisterCellName_OID(cell(2, 0), "Temp");
        Platform::EndOfTurnQueue::instance().drain();
    }
    DVDRegister* registerObj(uint32_t n) const
    {
        return dynamic_cast<DVDRegisterSet*>(disk->getDVDRegisterSet())->getRegister(n);
    }
    DVDOID cell(uint32_t reg, uint32_t n) const { return regs.getOIDofRegisterCell(reg, n); }
    DVDOID newCommand(const std::function<void(DVDOID)>& fill)
    {
        const DVDScriptCommand* c = script->newCommandWithIndex(-1);
        EXPECT_TRUE(c);
        fill(c->getID());
        Platform::EndOfTurnQueue::instance().drain();
        return c->getID();
    }

    DVDScriptCmdInterface cmds;
    DVDRegisterInterface regs;
    DVDTrackInterface tracks;
    DVDScript* script = nullptr;
    DVDScript* target = nullptr;
    DVDOID menu = 0;
    DVDOID chapter = 0;
};

TEST(CAbstractScriptCmd, TextCleannessAndRegisterUseByKindAndOperand)
{
    ScriptFixture f;
    DVDScriptCmdInterface& c = f.cmds;
    const DVDOID score = f.cell(0, 0), hi = f.cell(1, 0), lo = f.cell(1, 1), temp = f.cell(2, 0);
    const DVDOID track = f.track->getID();
    const QString trackName = c.getSelectedStringOfSingleChoiceProperty(
        f.newCommand([&](DVDOID id) { c.setScriptCmdType(id, Cmd::kJump); c.setScriptCmdJumpTarget(id, track); }),
        "ScriptTarget");
    ASSERT_FALSE(trackName.isEmpty());

    const auto type = [&](DVDOID id, int32_t t) { c.setScriptCmdType(id, t); };
    const auto setGPRM = [&](DVDOID id, int32_t op, DVDOID dest) {
        type(id, Cmd::kSetGPRM);
        c.setScriptCmdOPType(id, op);
        c.setScriptCmdArg1(id, dest);
    };
    const auto condition = [&](DVDOID id, DVDOID left, int32_t op, uint16_t right) {
        c.setScriptCmdIsCompare(id, true);
        c.setScriptCmdCompArg1(id, left);
        c.setScriptCmdCompOPType(id, op);
        c.setScriptCmdCompArg2Type(id, Cmd::kArgImmediate);
        c.setScriptCmdCompArg2ImmediateValue(id, right);
    };
    struct Row {
        const char* what;
        std::function<void(DVDOID)> fill;
        QString text, hexText;
        bool clean;
        std::vector<uint8_t> uses;
    };
    const Row rows[] = {
        {"nop", [&](DVDOID id) { type(id, Cmd::kNop); }, "Nop", "Nop", true, {}},
        {"conditional nop",
         [&](DVDOID id) { type(id, Cmd::kNop); condition(id, hi, 1, 3); },
         "Nop", "Nop", true, {}},
        {"jump to a track, loop ignored",
         [&](DVDOID id) { type(id, Cmd::kJump); c.setScriptCmdJumpTarget(id, track); c.setScriptCmdTargetIsLoop(id, true); },
         "Jump " + trackName, "Jump " + trackName, true, {}},
        {"jump by whole register",
         [&](DVDOID id) {
             type(id, Cmd::kJump); c.setScriptCmdJumpTarget(id, track);
             c.setScriptCmdTargetGPRMBased(id, true); c.setScriptCmdArg1(id, score);
         },
         "Jump " + trackName + " [Score] ", "Jump " + trackName + " [Score] ", true, {0}},
        {"jump by register cell",
         [&](DVDOID id) {
             type(id, Cmd::kJump); c.setScriptCmdJumpTarget(id, track);
             c.setScriptCmdTargetGPRMBased(id, true); c.setScriptCmdArg1(id, lo);
         },
         "Jump " + trackName + " [Lo] ", "Jump " + trackName + " [Lo] ", false, {1}},
        {"mov register",
         [&](DVDOID id) { setGPRM(id, 0, score); c.setScriptCmdArg2Type(id, Cmd::kArgGPRM); c.setScriptCmdArg2GPRMValue(id, temp); },
         "mov Score, Temp", "mov Score, Temp", true, {0, 2}},
        {"add immediate 255",
         [&](DVDOID id) { setGPRM(id, 2, score); c.setScriptCmdArg2Type(id, Cmd::kArgImmediate); c.setScriptCmdArg2ImmediateValue(id, 255); },
         "add Score, 255", "add Score, $ff", true, {0}},
        {"sub from a cell",
         [&](DVDOID id) { setGPRM(id, 3, hi); c.setScriptCmdArg2Type(id, Cmd::kArgImmediate); c.setScriptCmdArg2ImmediateValue(id, 1); },
         "sub Hi, 1", "sub Hi, $1", false, {1}},
        {"mov a cell into a register",
         [&](DVDOID id) { setGPRM(id, 0, temp); c.setScriptCmdArg2Type(id, Cmd::kArgGPRM); c.setScriptCmdArg2GPRMValue(id, lo); },
         "mov Temp, Lo", "mov Temp, Lo", false, {1, 2}},
        {"special value",
         [&](DVDOID id) { setGPRM(id, 0, score); c.setScriptCmdArg2Type(id, Cmd::kArgSpecial); c.setScriptCmdArg2SpecialValue(id, 2); },
         "mov Score, Last Track", "mov Score, Last Track", true, {0}},
        {"goto", [&](DVDOID id) { type(id, Cmd::kGoto); c.setScriptCmdGotoTarget(id, 3); }, "Goto 3", "Goto 3", true, {}},
        {"resume", [&](DVDOID id) { type(id, Cmd::kResume); }, "Resume ", "Resume ", true, {}},
        {"counter mode",
         [&](DVDOID id) { type(id, Cmd::kGPRMMode); c.setScriptCmdArg1(id, temp); c.setScriptCmdCounterMode(id, true); },
         "GPRM Mode Temp To Counter", "GPRM Mode Temp To Counter", true, {2}},
        {"register mode of a cell",
         [&](DVDOID id) { type(id, Cmd::kGPRMMode); c.setScriptCmdArg1(id, hi); },
         "GPRM Mode Hi To Register", "GPRM Mode Hi To Register", false, {1}},
        {"exit", [&](DVDOID id) { type(id, Cmd::kExit); }, "Exit", "Exit", true, {}},
        {"exit pre-script", [&](DVDOID id) { type(id, Cmd::kExitPreScript); }, "Exit Pre-Script", "Exit Pre-Script", true, {}},
        {"jump indirect",
         [&](DVDOID id) { type(id, Cmd::kJumpIndirect); c.setScriptCmdArg1(id, score); },
         "Jump Indirect Score", "Jump Indirect Score", true, {}},
        {"set streams by register, audio only",
         [&](DVDOID id) {
             type(id, Cmd::kSetSystemStream); c.setScriptCmdSytemImmediate(id, false);
             c.setScriptCmdAudioEnabled(id, true); c.setScriptCmdSubtitleEnabled(id, false); c.setScriptCmdAngleEnabled(id, false);
             c.setScriptCmdAudioGPRMValue(id, temp);
         },
         // The new kind put the first whole register into the two others.
         "Set System Stream Au(Temp)", "Set System Stream Au(Temp)", true, {0, 2}},
        {"conditional mov, whole left register",
         [&](DVDOID id) {
             setGPRM(id, 0, score); c.setScriptCmdArg2Type(id, Cmd::kArgImmediate); c.setScriptCmdArg2ImmediateValue(id, 7);
             condition(id, temp, 4, 200);
         },
         "mov Score, 7 if (Temp > 200)", "mov Score, $7 if (Temp > $c8)", true, {0, 2}},
        {"conditional mov, cell on the left",
         [&](DVDOID id) {
             setGPRM(id, 0, score); c.setScriptCmdArg2Type(id, Cmd::kArgImmediate); c.setScriptCmdArg2ImmediateValue(id, 7);
             condition(id, hi, 0, 16);
         },
         "mov Score, 7 if (Hi & 16)", "mov Score, $7 if (Hi & $10)", false, {0, 1}},
    };
    CAbstractScriptCmd record;
    for (const Row& row : rows) {
        const DVDOID id = f.newCommand(row.fill);
        EXPECT_EQ(c.getStringForCommand(id, false), row.text) << row.what;
        EXPECT_EQ(c.getStringForCommand(id, true), row.hexText) << row.what;
        record.CopyFromDataObjects(*f.project, id);
        EXPECT_EQ(record.Is16BitClean(), row.clean) << row.what;
        for (uint8_t r = 0; r < 8; ++r) {
            const bool used = std::find(row.uses.begin(), row.uses.end(), r) != row.uses.end();
            EXPECT_EQ(record.UsesGPRM(r), used) << row.what << " register " << int(r);
        }
    }
    // No command, no text.
    EXPECT_TRUE(c.getStringForCommand(0, false).isNull());
}

TEST(CAbstractScriptCmd, SetSystemStreamTextAndSubtitleVisibility)
{
    ScriptFixture f;
    DVDScriptCmdInterface& c = f.cmds;
    const DVDOID id = f.newCommand([&](DVDOID id) {
        c.setScriptCmdType(id, Cmd::kSetSystemStream);
        c.setScriptCmdSytemImmediate(id, true);
        c.setScriptCmdAudioEnabled(id, true);
        c.setScriptCmdSubtitleEnabled(id, true);
        c.setScriptCmdAngleEnabled(id, true);
        c.setScriptCmdAudioValue(id, 1);
        c.setScriptCmdSubtitleValue(id, 0x42);
        c.setScriptCmdAngleValue(id, 2);
    });
    const QString shownAudio = c.getSelectedStringOfSingleChoiceProperty(id, "AudioValue");
    const QString shownSubtitle = c.getSelectedStringOfSingleChoiceProperty(id, "SubtitleValue");
    const QString shownAngle = c.getSelectedStringOfSingleChoiceProperty(id, "AngleValue");
    EXPECT_EQ(c.getStringForCommand(id, false),
              "Set System Stream Au(" + shownAudio + ") St(" + shownSubtitle + ") (On) An(" + shownAngle + ")");
    c.setScriptCmdSubtitleVisible(id, false);
    EXPECT_TRUE(c.getStringForCommand(id, false).contains(") (Off) An("));

    CAbstractScriptCmd record(*f.project, id);
    EXPECT_TRUE(record.IsSystemImmediate());
    EXPECT_EQ(record.m_AudioValue, 1);
    EXPECT_EQ(record.m_SubtitleValue, 0x02); // stream 2, now hidden
    EXPECT_EQ(record.m_AngleValue, 2);
    EXPECT_TRUE(record.Is16BitClean());
    EXPECT_FALSE(record.UsesGPRM(0));
    // In register mode the subtitle part carries no visibility; all three registers count.
    c.setScriptCmdSytemImmediate(id, false);
    c.setScriptCmdSubtitleGPRMValue(id, f.cell(0, 0));
    c.setScriptCmdAudioGPRMValue(id, f.cell(2, 0));
    c.setScriptCmdAngleGPRMValue(id, f.cell(2, 0));
    EXPECT_EQ(c.getStringForCommand(id, false), "Set System Stream Au(Temp) St(Score) An(Temp)");
    record.CopyFromDataObjects(*f.project, id);
    EXPECT_TRUE(record.Is16BitClean());
    c.setScriptCmdAngleGPRMValue(id, f.cell(1, 1));
    record.CopyFromDataObjects(*f.project, id);
    EXPECT_FALSE(record.Is16BitClean());
    EXPECT_TRUE(record.UsesGPRM(1));
}

TEST(CAbstractScriptCmd, DefaultsCopiesAndComments)
{
    CAbstractScriptCmd record;
    EXPECT_EQ(record.m_Type, CAbstractScriptCmd::kNop);
    EXPECT_EQ(record.m_CompOPType, kCompOpEqual);
    EXPECT_EQ(record.m_GotoTarget, 1);
    EXPECT_TRUE(record.IsSubtitleEnabled() && record.IsAudioEnabled() && record.IsAngleEnabled() &&
                record.IsSystemImmediate());
    EXPECT_EQ(record.m_SubtitleValue, 0x40);
    EXPECT_EQ(record.m_Arg1, 0u);
    EXPECT_EQ(record.m_CmdOID, 0u);
    EXPECT_STREQ(record.GetComment(), "");
    EXPECT_EQ(record.GetComment(), kNavCmdNullComment);
    EXPECT_TRUE(record.Is16BitClean());

    // A Nop with a condition is clean and uses nothing; a Set GPRM without a destination is not clean.
    record.m_IsCompare = true;
    EXPECT_TRUE(record.Is16BitClean());
    EXPECT_FALSE(record.UsesGPRM(0));
    record.m_Type = CAbstractScriptCmd::kSetGPRM;
    record.m_IsCompare = false;
    EXPECT_FALSE(record.Is16BitClean());
    // The right operand of a condition as an immediate: clean as long as the left is whole.
    record.m_Arg1 = MakeVirtualRegIDFromParts(4, 16, 0);
    record.m_Arg2.m_ArgType = NavArgument::kImmediate;
    record.m_IsCompare = true;
    record.m_CompArg1 = MakeVirtualRegIDFromParts(5, 16, 0);
    record.m_CompArg2.m_ArgType = NavArgument::kImmediate;
    EXPECT_TRUE(record.Is16BitClean());
    record.m_CompArg1 = MakeVirtualRegIDFromParts(5, 4, 12);
    EXPECT_FALSE(record.IsComp16BitClean());
    EXPECT_TRUE(record.IsBody16BitClean());

    // Streams by register with only audio enabled: the unset subtitle and angle registers still count.
    CAbstractScriptCmd streams;
    streams.m_Type = CAbstractScriptCmd::kSetSystemStream;
    streams.m_StreamFlags = CAbstractScriptCmd::kAudioEnabled;
    streams.m_AudioGPRM = MakeVirtualRegIDFromParts(3, 16, 0);
    EXPECT_FALSE(streams.Is16BitClean());
    EXPECT_TRUE(streams.UsesGPRM(3));
    EXPECT_TRUE(streams.UsesGPRM(0)); // an unset reference is register 0
    streams.m_SubtitleGPRM = streams.m_AngleGPRM = MakeVirtualRegIDFromParts(6, 16, 0);
    EXPECT_TRUE(streams.Is16BitClean());
    EXPECT_FALSE(streams.UsesGPRM(0));
    streams.m_StreamFlags |= CAbstractScriptCmd::kSystemImmediate;
    EXPECT_FALSE(streams.UsesGPRM(3));

    // Comments: copies owned by the record; empty or none holds nothing.
    char text[] = "reset the score";
    const char* held = record.SetComment(text);
    EXPECT_NE(held, text);
    text[0] = 'R';
    EXPECT_STREQ(record.GetComment(), "reset the score");
    CAbstractScriptCmd copy(record);
    EXPECT_STREQ(copy.GetComment(), "reset the score");
    EXPECT_NE(copy.GetComment(), record.GetComment());
    EXPECT_EQ(copy.m_CompArg1, record.m_CompArg1);
    EXPECT_EQ(copy.m_Arg2, record.m_Arg2);
    EXPECT_EQ(record.SetComment(""), kNavCmdNullComment);
    copy.CopyFrom(record);
    EXPECT_EQ(copy.GetComment(), kNavCmdNullComment);
    EXPECT_EQ(record.SetComment(nullptr), kNavCmdNullComment);
    // Setting the held comment again keeps it.
    record.SetComment("keep");
    EXPECT_STREQ(record.SetComment(record.GetComment()), "keep");
    // Long comments are cut at 65,535 characters.
    const std::string longText(70000, 'x');
    EXPECT_EQ(std::strlen(record.SetComment(longText.c_str())), CAbstractScriptCmd::kMaxCommentLength);
    // Reset keeps the comment.
    record.m_Type = CAbstractScriptCmd::kGoto;
    record.Reset();
    EXPECT_EQ(record.m_Type, CAbstractScriptCmd::kNop);
    EXPECT_EQ(record.m_IsCompare, false);
    EXPECT_EQ(std::strlen(record.GetComment()), CAbstractScriptCmd::kMaxCommentLength);
}

TEST(CAbstractScriptCmd, AScriptOfJumpsAndRegisterCommandsReadsBackThroughItsRecords)
{
    ScriptFixture f;
    DVDScriptCmdInterface& c = f.cmds;
    const DVDOID track = f.track->getID();
    ASSERT_NE(f.chapter, 0u);
    ASSERT_EQ(f.tracks.getNumTrackChapters(track), 2u);
    const DVDOID toChapter = f.newCommand([&](DVDOID id) {
        c.setScriptCmdType(id, Cmd::kJump);
        c.setScriptCmdJumpTarget(id, f.chapter);
    });
    const DVDOID toTrack = f.newCommand([&](DVDOID id) {
        c.setScriptCmdType(id, Cmd::kJump);
        c.setScriptCmdJumpTarget(id, track);
    });
    const DVDOID toScript = f.newCommand([&](DVDOID id) {
        c.setScriptCmdType(id, Cmd::kJump);
        c.setScriptCmdJumpTarget(id, f.target->getID());
    });
    const DVDOID toMenu = f.newCommand([&](DVDOID id) {
        c.setScriptCmdType(id, Cmd::kJump);
        c.setScriptCmdJumpTarget(id, f.menu);
        c.setScriptCmdIsCompare(id, true);
        c.setScriptCmdCompArg1(id, f.cell(1, 1));
        c.setScriptCmdCompArg2Type(id, Cmd::kArgGPRM);
        c.setScriptCmdCompArg2GPRMValue(id, f.cell(2, 0));
    });
    const DVDOID add = f.newCommand([&](DVDOID id) {
        c.setScriptCmdType(id, Cmd::kSetGPRM);
        c.setScriptCmdOPType(id, kOpSetAdd);
        c.setScriptCmdArg1(id, f.cell(1, 1));
        c.setScriptCmdArg2Type(id, Cmd::kArgImmediate);
        c.setScriptCmdArg2ImmediateValue(id, 1);
    });

    const struct {
        DVDOID cmd, target;
        int32_t kind;
        std::vector<uint8_t> uses;
    } expected[] = {
        {toChapter, f.chapter, CAbstractScriptCmd::kTargetChapterOrEntry, {}},
        {toTrack, track, CAbstractScriptCmd::kTargetChapterOrEntry, {}},
        {toScript, f.target->getID(), CAbstractScriptCmd::kTargetScript, {}},
        {toMenu, f.menu, CAbstractScriptCmd::kTargetOther, {1, 2}},
        {add, 0, CAbstractScriptCmd::kTargetOther, {1}},
    };
    // One record refilled for every command of the script, as the compilers use it.
    CAbstractScriptCmd record;
    const Tarnelobject* commands = f.project->getObjectByID(f.ui->getChildIDByPersname(f.script->getID(), DVDScript::kCommandFolderName));
    ASSERT_TRUE(commands);
    // A new script starts with one empty command; the five follow it.
    ASSERT_EQ(commands->getNumChildren(), 6u);
    for (uint32_t i = 0; i < 5; ++i) {
        const DVDOID id = commands->getChildObj(i + 1)->getID();
        ASSERT_EQ(id, expected[i].cmd);
        record.CopyFromDataObjects(*f.project, id);
        EXPECT_EQ(record.m_CmdOID, id);
        EXPECT_EQ(record.m_JumpTargetOID, expected[i].target) << i;
        EXPECT_EQ(record.m_JumpTargetKind, expected[i].kind) << i;
        for (uint8_t r = 0; r < 8; ++r)
            EXPECT_EQ(record.UsesGPRM(r), std::count(expected[i].uses.begin(), expected[i].uses.end(), r) == 1) << i;
    }
    // The add's register cell, packed for the compilers: register 1, 8 bits at position 8.
    EXPECT_EQ(record.m_Arg1, MakeVirtualRegIDFromParts(1, 8, 8));
    EXPECT_EQ(record.m_Arg1, 0x080801u);
    EXPECT_EQ(record.m_OPType, kOpSetAdd);
    EXPECT_EQ(record.m_Arg2.m_ArgType, NavArgument::kImmediate);
    EXPECT_EQ(record.m_Arg2.m_Immediate, 1);
    EXPECT_EQ(CAbstractScriptCmd::MakeVirtualRegID(*f.project, 0), 0u);

    // The pre-script's closing jump: unconditional, the rest of the last fill kept.
    record.m_IsCompare = true;
    record.GeneratePreScriptJumpTarget(*f.project, track);
    EXPECT_EQ(record.m_Type, CAbstractScriptCmd::kJump);
    EXPECT_FALSE(record.m_IsCompare);
    EXPECT_EQ(record.m_JumpTargetOID, track);
    EXPECT_EQ(record.m_JumpTargetKind, CAbstractScriptCmd::kTargetChapterOrEntry);
    EXPECT_EQ(record.m_Arg1, 0x080801u);

    // A target deleted since: the command names none any more, and so does the record.
    ASSERT_TRUE(DVDDiskInterface(*f.project).deleteScript(f.target->getID()));
    Platform::EndOfTurnQueue::instance().drain();
    record.CopyFromDataObjects(*f.project, toScript);
    EXPECT_EQ(record.m_JumpTargetOID, 0u);
    EXPECT_EQ(record.m_JumpTargetKind, CAbstractScriptCmd::kTargetOther);
    // Without a disc there is no locator at all: the kind stays as it was.
    auto bare = DVDProject::createProject();
    record.m_JumpTargetKind = CAbstractScriptCmd::kTargetScript;
    record.m_TargetIndex = 4;
    record.CopyJumpTarget(*bare, 1234);
    EXPECT_EQ(record.m_JumpTargetOID, 1234u);
    EXPECT_EQ(record.m_TargetIndex, 0);
    EXPECT_EQ(record.m_JumpTargetKind, CAbstractScriptCmd::kTargetScript);
    // A command that is gone fills zeros (the comment stays).
    record.SetComment("note");
    record.CopyFromDataObjects(*f.project, 0x6666666);
    EXPECT_EQ(record.m_Type, 0);
    EXPECT_EQ(record.m_GotoTarget, 0);
    EXPECT_FALSE(record.IsSystemImmediate());
    EXPECT_STREQ(record.GetComment(), "note");
}

} // namespace
