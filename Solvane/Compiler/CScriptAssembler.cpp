#include "Compiler/CScriptAssembler.h"

#include "Compiler/CDVDMapper.h"
#include "Compiler/CScriptAssemblerOpcodes.h"
#include "Compiler/DVDCompileProject.h"
#include "DataObjects/adapter/DVDStreamSetting.h"

using namespace NavCmd;

namespace {

// Set operations as the commands carry them.
constexpr uint32_t kCScriptAssemblerMov = 1, kSwp = 2, kCScriptAssemblerMul = 5, kCScriptAssemblerDiv = 6, kRnd = 8, kCScriptAssemblerAnd = 9, kCScriptAssemblerOr = 10, kSub = 4;

// The compiler's registers.
constexpr uint8_t kScratch = 0, kMenuRelay = 1, kCmdSeqRelay = 2, kTitleRelay = 3, kMenuEntry = 4, kChapter = 5,
                  kLastItem = 6, kLastTrack = 7;

// Jump kinds past the record's four (menu, title, command sequence, indirect), for the mapper's
// pseudo-targets.
constexpr int32_t kJumpResume = 4, kJumpStop = 5;

uint16_t CellMask(VirtualRegID cell) { return uint16_t((1u << VirtualRegWidth(cell)) - 1); }

} // namespace

// ---- One script command ----

CScriptCmdAssembler::CScriptCmdAssembler(const CAbstractScriptCmd& cmd, E_NavDomain domain, uint8_t baseLine,
                                         const uint8_t* lineTable, uint8_t vtsIndex, const CDVDMapper* mapper,
                                         uint16_t ownerTarget, DVDOID ownerID, const DVDCompileProject* project,
                                         const CPGCCommandInstaller::CommandForms& forms)
    : mCmd(cmd), mForms(&forms), mDomain(domain), mMapper(mapper), mProject(project), mLineTable(lineTable), mBaseLine(baseLine),
      mVtsIndex(vtsIndex), mOwnerTarget(ownerTarget), mOwnerID(ownerID)
{
    mStatus = DoAssemble();
    if (mOverflow)
        mStatus = kWrongKind;
    mAssembled = mStatus == 0;
    if (!mAssembled)
        mNumCmds = 0;
}

uint32_t CScriptCmdAssembler::AppendToCmdBlock(CScriptCodeBlock& block) const
{
    if (!mAssembled)
        return kNotAssembled;
    for (uint32_t i = 0; i < mNumCmds; ++i)
        block.Append(mBuffer[i]);
    return 0;
}

void CScriptCmdAssembler::MakeJumpTo(const DVDCompileProject* project, DVDOID target, CAbstractScriptCmd& cmd)
{
    cmd.GeneratePreScriptJumpTarget(target, project ? project->locateObject(target) : nullptr);
    // The record is what the pre-script's last command left; a register-based jump there must not
    // make the jump to the guarded item register-based too.
    cmd.m_TargetGPRMBased = false;
}

void CScriptCmdAssembler::Emit(uint64_t command)
{
    if (mNumCmds >= kBufferSize) {
        mOverflow = true;
        return;
    }
    mBuffer[mNumCmds++] = command;
}

CScriptCmdAssembler::Operand CScriptCmdAssembler::Resolve(const NavArgument& arg) const
{
    switch (arg.m_ArgType) {
    case NavArgument::kGPRM: return {false, AuthorReg(arg.m_GPRM)};
    case NavArgument::kSPRM: return {false, uint16_t(0x80 + (arg.m_SPRM & 0x1F))};
    case NavArgument::kImmediate: return {true, arg.m_Immediate};
    case NavArgument::kJumpTarget: {
        // A pre-script naming its own item means the item, not the pre-script again (HD DVD).
        const uint8_t skipPreScript = mForms->ownerWordSkipsPreScript && mOwnerID && arg.m_ItemOID == mOwnerID;
        uint16_t value = 0;
        if (mMapper && !mMapper->MapObjectToTarget16(arg.m_ItemOID, value, skipPreScript))
            value = 0;
        return {true, value};
    }
    case NavArgument::kSpecial:
        switch (arg.m_Special) {
        case NavArgument::kLastItem: return {false, kLastItem};
        case NavArgument::kLastTrack: return {false, kLastTrack};
        default: return {true, mOwnerTarget};
        }
    default: return {true, 0};
    }
}

void CScriptCmdAssembler::Set(uint32_t op, uint8_t dest, Operand src)
{
    Emit(Encode(kSet, {{kSrcImm, src.imm ? 1u : 0u}, {kSetOp, op}, {kDest, dest}, {kSrc, src.value}}));
}

void CScriptCmdAssembler::Extract(VirtualRegID cell, uint8_t into)
{
    Set(kCScriptAssemblerMov, into, {false, AuthorReg(cell)});
    if (VirtualRegPosition(cell) > 0)
        Set(kCScriptAssemblerDiv, into, {true, uint16_t(1u << VirtualRegPosition(cell))});
    Set(kCScriptAssemblerAnd, into, {true, CellMask(cell)});
}

void CScriptCmdAssembler::WriteBack(uint8_t from, VirtualRegID cell, bool mask)
{
    const uint16_t cellMask = CellMask(cell);
    if (mask)
        Set(kCScriptAssemblerAnd, from, {true, cellMask});
    Set(kCScriptAssemblerAnd, AuthorReg(cell), {true, uint16_t(~(uint32_t(cellMask) << VirtualRegPosition(cell)))});
    if (VirtualRegPosition(cell) > 0)
        Set(kCScriptAssemblerMul, from, {true, uint16_t(1u << VirtualRegPosition(cell))});
    Set(kCScriptAssemblerOr, AuthorReg(cell), {false, from});
}

void CScriptCmdAssembler::PrepareCompare()
{
    mHasCompare = mCmd.m_IsCompare;
    if (!mHasCompare)
        return;
    mCmpReg1 = AuthorReg(mCmd.m_CompArg1);
    mCmpArg2 = Resolve(mCmd.m_CompArg2);
    if (mCmd.IsComp16BitClean())
        return;
    if (!IsWhole(mCmd.m_CompArg1)) {
        Extract(mCmd.m_CompArg1, kTitleRelay);
        mCmpReg1 = kTitleRelay;
    }
    if (IsPartial(mCmd.m_CompArg2)) {
        Extract(mCmd.m_CompArg2.m_GPRM, kScratch);
        mCmpArg2 = {false, kScratch};
    }
}

uint8_t CScriptCmdAssembler::JumpFormSecond()
{
    if (!mHasCompare)
        return 0;
    if (mCmpArg2.imm || mCmpArg2.value >= 0x80) {
        Set(kCScriptAssemblerMov, kScratch, mCmpArg2);
        return kScratch;
    }
    return uint8_t(mCmpArg2.value);
}

uint64_t CScriptCmdAssembler::LinkCompare(uint64_t command) const
{
    if (!mHasCompare)
        return command;
    return command | Fields(kGoto, {{kCmpImm, mCmpArg2.imm ? 1u : 0u},
                                    {kCmp, uint32_t(mCmd.m_CompOPType + 1)},
                                    {kCmpReg1, mCmpReg1},
                                    {kCmpArg2, mCmpArg2.value}});
}

uint64_t CScriptCmdAssembler::JumpCompare(uint64_t command, uint8_t second) const
{
    if (!mHasCompare)
        return command;
    return command | Fields(kExit, {{kCmp, uint32_t(mCmd.m_CompOPType + 1)}, {kCmpReg1, mCmpReg1}, {kCmpReg2, second}});
}

void CScriptCmdAssembler::BeginLiftedCompare()
{
    const uint8_t target = uint8_t(mBaseLine + mNumCmds + 3);
    Emit(LinkCompare(Encode(kGoto, {{kLine, target}})));
    mLiftedSkipSlot = mNumCmds;
    Emit(0);
    mHasCompare = false; // the body runs unconditionally under the lifted compare
}

void CScriptCmdAssembler::EndLiftedCompare()
{
    if (mLiftedSkipSlot < 0 || mLiftedSkipSlot >= int(kBufferSize))
        return;
    mBuffer[mLiftedSkipSlot] = Encode(kGoto, {{kLine, uint8_t(mBaseLine + mNumCmds + 1)}});
    mLiftedSkipSlot = -1;
}

uint32_t CScriptCmdAssembler::DoAssemble()
{
    switch (mCmd.m_Type) {
    case CAbstractScriptCmd::kNop: Emit(0); return 0;
    case CAbstractScriptCmd::kJump: return AssembleJumpCommand();
    case CAbstractScriptCmd::kSetGPRM: return AssembleSetCommand();
    case CAbstractScriptCmd::kGoto: return AssembleGotoCommand();
    case CAbstractScriptCmd::kSetSystemStream: return AssembleSystemCommand();
    case CAbstractScriptCmd::kResume: return AssembleResumeCommand();
    case CAbstractScriptCmd::kGPRMMode: return AssembleGPRMModeCommand();
    case CAbstractScriptCmd::kExit: return AssembleExitCommand();
    case CAbstractScriptCmd::kExitPreScript: return AssembleExitPreScriptCommand();
    case CAbstractScriptCmd::kJumpIndirect: return AssembleJumpIndirectCommand();
    default: return kWrongKind;
    }
}

uint32_t CScriptCmdAssembler::AssembleGotoCommand()
{
    if (mCmd.m_Type != CAbstractScriptCmd::kGoto)
        return kWrongKind;
    PrepareCompare();
    uint8_t line = 1;
    if (mLineTable) {
        const uint32_t g = mCmd.m_GotoTarget;
        line = mLineTable[g == 0 ? 0 : g > CScriptAssembler::kLineTableSize ? CScriptAssembler::kLineTableSize - 1 : g - 1];
    }
    Emit(LinkCompare(Encode(kGoto, {{kLine, line}})));
    return 0;
}

uint32_t CScriptCmdAssembler::AssembleResumeCommand()
{
    if (mCmd.m_Type != CAbstractScriptCmd::kResume)
        return kWrongKind;
    PrepareCompare();
    Emit(LinkCompare(Encode(kLinkSIns, {{kLinkSub, 0x10}})));
    return 0;
}

uint32_t CScriptCmdAssembler::AssembleExitCommand()
{
    if (mCmd.m_Type != CAbstractScriptCmd::kExit)
        return kWrongKind;
    PrepareCompare();
    const uint8_t second = JumpFormSecond();
    Emit(JumpCompare(Encode(kExit, {}), second));
    return 0;
}

uint32_t CScriptCmdAssembler::AssembleGPRMModeCommand()
{
    if (mCmd.m_Type != CAbstractScriptCmd::kGPRMMode)
        return kWrongKind;
    PrepareCompare();
    const uint8_t second = JumpFormSecond();
    const uint8_t d = AuthorReg(mCmd.m_Arg1);
    Emit(JumpCompare(Encode(kSetGPRMMD, {{kSrc, d}, {kDest, d}, {kMode, mCmd.m_CounterMode ? 1u : 0u}}), second));
    return 0;
}

uint32_t CScriptCmdAssembler::AssembleSystemCommand()
{
    if (mCmd.m_Type != CAbstractScriptCmd::kSetSystemStream)
        return kWrongKind;
    PrepareCompare();
    const uint8_t second = JumpFormSecond();
    uint32_t audio = 0, sub = 0, angle = 0;
    const bool imm = mCmd.IsSystemImmediate();
    if (imm) {
        // The record counts audio and subpicture streams from 0 and angles from 0; the subtitle
        // value carries its display in bit 6.
        DVDStreamSelection s;
        s.setAudio = mCmd.IsAudioEnabled();
        s.audio = uint8_t(mCmd.m_AudioValue & 0x07);
        s.setSubpicture = mCmd.IsSubtitleEnabled();
        s.subpicture = uint8_t(mCmd.m_SubtitleValue & 0x1F);
        s.display = (mCmd.m_SubtitleValue & 0x40) != 0;
        s.setAngle = mCmd.IsAngleEnabled();
        s.angle = uint8_t(mCmd.m_AngleValue + 1);
        audio = s.audioByte();
        sub = s.subpictureByte();
        angle = s.angleByte();
    } else {
        if (mCmd.IsAudioEnabled())
            audio = 0x80 + AuthorReg(mCmd.m_AudioGPRM);
        if (mCmd.IsSubtitleEnabled())
            sub = 0x80 + AuthorReg(mCmd.m_SubtitleGPRM);
        if (mCmd.IsAngleEnabled())
            angle = 0x80 + AuthorReg(mCmd.m_AngleGPRM);
    }
    Emit(JumpCompare(
        Encode(kSetSTN, {{kSrcImm, imm ? 1u : 0u}, {kAudio, audio}, {kSubpicture, sub}, {kAngle, angle}}), second));
    return 0;
}

uint32_t CScriptCmdAssembler::AssembleSetCommand()
{
    if (mCmd.m_Type != CAbstractScriptCmd::kSetGPRM)
        return kWrongKind;
    PrepareCompare();
    const uint32_t op = uint32_t(mCmd.m_OPType) + 1;
    if (mCmd.IsBody16BitClean()) {
        const Operand src = Resolve(mCmd.m_Arg2);
        uint64_t command =
            Encode(kSet, {{kSrcImm, src.imm ? 1u : 0u}, {kSetOp, op}, {kDest, AuthorReg(mCmd.m_Arg1)}, {kSrc, src.value}});
        if (mHasCompare)
            command |= Fields(kSet, {{kCmpImm, mCmpArg2.imm ? 1u : 0u},
                                     {kCmp, uint32_t(mCmd.m_CompOPType + 1)},
                                     {kCmpReg1, mCmpReg1},
                                     {kCmpArg2, mCmpArg2.value}});
        Emit(command);
        return 0;
    }
    if (mHasCompare)
        BeginLiftedCompare();
    const bool partialDest = !IsWhole(mCmd.m_Arg1);
    uint8_t working = AuthorReg(mCmd.m_Arg1);
    if (partialDest) {
        if (op != kCScriptAssemblerMov && op != kRnd)
            Extract(mCmd.m_Arg1, kScratch);
        working = kScratch;
    }
    Operand src = Resolve(mCmd.m_Arg2);
    const bool partialSrc = IsPartial(mCmd.m_Arg2);
    if (partialSrc) {
        Extract(mCmd.m_Arg2.m_GPRM, kTitleRelay);
        src = {false, kTitleRelay};
    }
    Set(op, working, src);
    if (partialDest)
        WriteBack(kScratch, mCmd.m_Arg1, !(op == kSub || op == kCScriptAssemblerDiv || op == kCScriptAssemblerAnd));
    if (op == kSwp && partialSrc)
        WriteBack(kTitleRelay, mCmd.m_Arg2.m_GPRM, true);
    EndLiftedCompare();
    return 0;
}

uint32_t CScriptCmdAssembler::AssembleExitPreScriptCommand()
{
    if (mCmd.m_Type != CAbstractScriptCmd::kExitPreScript)
        return kWrongKind;
    if (!mOwnerID)
        return 0;
    MakeJumpTo(mProject, mOwnerID, mCmd);
    return AssembleJumpCommand();
}

uint32_t CScriptCmdAssembler::AssembleJumpIndirectCommand()
{
    if (mCmd.m_Type != CAbstractScriptCmd::kJumpIndirect)
        return kWrongKind;
    mCmd.m_Type = CAbstractScriptCmd::kJump;
    mCmd.m_JumpTargetKind = 3;
    return AssembleJumpCommand();
}

uint32_t CScriptCmdAssembler::AssembleJumpCommand()
{
    if (mCmd.m_Type != CAbstractScriptCmd::kJump)
        return kWrongKind;
    int32_t kind = mCmd.m_JumpTargetKind;
    uint16_t index = mCmd.m_TargetIndex;
    uint16_t sub = mCmd.m_TargetSubIndex;
    if (mMapper && kind != 3) {
        uint16_t mkind = 0, number = 0, element = 0;
        if (mMapper->MapObjectToIndex(mCmd.m_JumpTargetOID, mkind, number, element,
                                      mOwnerID && mCmd.m_JumpTargetOID == mOwnerID ? 1 : 0)) {
            if (mkind == CDVDMapper::kTargetMenu || mkind == CDVDMapper::kTargetTitle ||
                mkind == CDVDMapper::kTargetCmdSeq) {
                kind = mkind == CDVDMapper::kTargetMenu ? 0 : mkind == CDVDMapper::kTargetTitle ? 1 : 2;
                index = number;
                sub = element;
            } else if (mkind == CDVDMapper::kTargetResume || mkind == CDVDMapper::kTargetExit) {
                // "Resume" and "Stop" as targets: read as a menu index they would jump to menu 0.
                kind = mkind == CDVDMapper::kTargetResume ? kJumpResume : kJumpStop;
            }
        }
    }
    mHasCompare = mCmd.m_IsCompare;
    const bool lifted = mCmd.m_IsCompare && !mCmd.IsComp16BitClean();
    if (lifted) {
        PrepareCompare();
        BeginLiftedCompare();
    } else if (mHasCompare) {
        mCmpReg1 = AuthorReg(mCmd.m_CompArg1);
        mCmpArg2 = Resolve(mCmd.m_CompArg2);
    }
    // Where the target lies: without a mapper the longer, relayed form is counted.
    const auto targetVts = [&](bool menu) -> int {
        if (!mMapper)
            return -1;
        return menu ? mMapper->GetMenuVTSNum(index) : mMapper->GetCmdSeqVTSNum(index);
    };
    const auto entryValue = [&](uint8_t into, uint16_t value) {
        if (mCmd.m_TargetGPRMBased) {
            if (IsWhole(mCmd.m_Arg1))
                Set(kCScriptAssemblerMov, into, {false, AuthorReg(mCmd.m_Arg1)});
            else
                Extract(mCmd.m_Arg1, into);
        } else {
            Set(kCScriptAssemblerMov, into, {true, value});
        }
    };
    const auto linkPGCN = [&](uint32_t pgc) { Emit(LinkCompare(Encode(kLinkPGCN, {{kPgcn, pgc}}))); };
    // A relay PGC of the VMGM: linked from the VMGM itself, jumped to from a title set.
    const auto jumpSS = [&](uint16_t pgc) {
        if (mDomain == kNavDomainVMGM) {
            linkPGCN(pgc);
            return;
        }
        const uint8_t second = JumpFormSecond();
        Emit(JumpCompare(mForms->jumpSSVMGMPGC(pgc), second));
    };
    switch (kind) {
    case 0: { // menu
        entryValue(kMenuEntry, uint16_t((sub + 1) | (mCmd.m_TargetIsLoop ? 0x8000 : 0)));
        const int t = targetVts(true);
        if (t == mVtsIndex) {
            linkPGCN(mMapper->GetVTSMenuPGC(index) + 1);
        } else {
            Set(kCScriptAssemblerMov, kMenuRelay, {true, uint16_t(index + 1)});
            jumpSS(uint16_t(CDVDMapper::GetVMGMMenuRelay1PGC() + 1 + (t < 0 ? 0 : t / 50)));
        }
        break;
    }
    case 1: // title
        entryValue(kChapter, uint16_t(sub + 1));
        Set(kCScriptAssemblerMov, kTitleRelay, {true, uint16_t(index + 1)});
        jumpSS(uint16_t(CDVDMapper::GetVMGMMovieRelay1PGC() + 1));
        break;
    case 2: { // command sequence
        const int t = targetVts(false);
        if (t == mVtsIndex) {
            linkPGCN(mMapper->GetVTSCmdSeqPGC(index) + 1);
        } else {
            Set(kCScriptAssemblerMov, kCmdSeqRelay, {true, uint16_t(index + 1)});
            jumpSS(uint16_t(CDVDMapper::GetVMGMCmdSeqRelay1PGC() + 1 + (t < 0 ? 0 : t / 50)));
        }
        break;
    }
    case 3: // indirect: the 16-bit target value goes to the router
        if (mForms->indirectTargetCells && !IsWhole(mCmd.m_Arg1)) {
            Extract(mCmd.m_Arg1, kTitleRelay);
            Set(kCScriptAssemblerMov, kCmdSeqRelay, {false, kTitleRelay});
        } else {
            Set(kCScriptAssemblerMov, kCmdSeqRelay, {false, AuthorReg(mCmd.m_Arg1)});
        }
        jumpSS(uint16_t(CDVDMapper::GetVMGMT16RouterPGC() + 1));
        break;
    case kJumpResume: Emit(LinkCompare(Encode(kLinkSIns, {{kLinkSub, 0x10}}))); break;
    case kJumpStop: {
        const uint8_t second = JumpFormSecond();
        Emit(JumpCompare(Encode(kExit, {}), second));
        break;
    }
    default: return kWrongKind;
    }
    if (lifted)
        EndLiftedCompare();
    return 0;
}

// ---- A whole script ----

CScriptAssembler::CScriptAssembler(DVDOID scriptID, const CDVDMapper* mapper, E_NavDomain domain,
                                   const DVDCompileProject* project, const CPGCCommandInstaller::CommandForms& forms)
    : mScriptID(scriptID), mMapper(mapper), mDomain(domain), mProject(project), mForms(&forms)
{
}

bool CScriptAssembler::ReadCommand(uint32_t index, CAbstractScriptCmd& cmd) const
{
    cmd.Reset();
    if (!mProject)
        return false;
    return mProject->getScriptCommandRecord(mProject->getScriptCommandID(mScriptID, index), cmd);
}

uint16_t CScriptAssembler::OwnerTarget(DVDOID ownerID) const
{
    // The DVD-Video program asks for the owner's word in the ordinary way (an item with a pre-script
    // yields that pre-script); the HD DVD program skips the pre-script, so that "Current Item" in a
    // pre-script is the item the pre-script runs before.
    const uint8_t skipPreScript = ownerID && mForms->ownerWordSkipsPreScript ? 1 : 0;
    uint16_t value = 0;
    if (mMapper && !mMapper->MapObjectToTarget16(ownerID ? ownerID : mScriptID, value, skipPreScript))
        value = 0;
    return value;
}

uint32_t CScriptAssembler::CountCommands(const std::vector<CAbstractScriptCmd>& records, const CDVDMapper* mapper,
                                         E_NavDomain domain, const DVDCompileProject* project,
                                         const CPGCCommandInstaller::CommandForms& forms)
{
    uint32_t total = 0;
    for (const CAbstractScriptCmd& cmd : records)
        total += CScriptCmdAssembler(cmd, domain, 0, nullptr, 0, mapper, 0, 0, project, forms).GetNumCmds();
    return total;
}

uint16_t CScriptAssembler::GetNumCommands() const
{
    const uint32_t n = mProject ? mProject->getNumScriptCommands(mScriptID) : 0;
    std::vector<CAbstractScriptCmd> records(n);
    for (uint32_t i = 0; i < n; ++i)
        ReadCommand(i, records[i]);
    return uint16_t(CountCommands(records, mMapper, mDomain, mProject, *mForms));
}

uint32_t CScriptAssembler::DoAssemble(CScriptCodeBlock& block, uint8_t vtsIndex, DVDOID ownerID) const
{
    const uint32_t n = mProject ? mProject->getNumScriptCommands(mScriptID) : 0;
    const uint16_t ownerTarget = OwnerTarget(ownerID);
    // Lines of the first command of each script command. Commands past the table share its last
    // entry; such a script cannot fit a command area anyway and is refused below.
    uint8_t lineTable[kLineTableSize] = {};
    uint32_t total = 0;
    CAbstractScriptCmd cmd;
    for (uint32_t i = 0; i < n; ++i) {
        ReadCommand(i, cmd);
        if (i < kLineTableSize)
            lineTable[i] = uint8_t(total + 1);
        total +=
            CScriptCmdAssembler(cmd, mDomain, 0, nullptr, vtsIndex, mMapper, ownerTarget, ownerID, mProject, *mForms)
                .GetNumCmds();
    }
    block.Clear();
    for (uint32_t i = 0; i < n; ++i) {
        ReadCommand(i, cmd);
        const uint8_t base = uint8_t(lineTable[i < kLineTableSize ? i : kLineTableSize - 1] - 1);
        CScriptCmdAssembler one(cmd, mDomain, i < kLineTableSize ? base : uint8_t(block.Size()), lineTable, vtsIndex,
                                mMapper, ownerTarget, ownerID, mProject, *mForms);
        if (const uint32_t status = one.AppendToCmdBlock(block))
            return status;
    }
    if (ownerID) {
        CScriptCmdAssembler::MakeJumpTo(mProject, ownerID, cmd);
        CScriptCmdAssembler last(cmd, mDomain, uint8_t(block.Size()), lineTable, vtsIndex, mMapper, ownerTarget,
                                 ownerID, mProject, *mForms);
        if (const uint32_t status = last.AppendToCmdBlock(block))
            return status;
    }
    if (block.Size() > kMaxCommands) {
        block.Clear();
        return COMP_TOO_MANY_CMDS;
    }
    return 0;
}
