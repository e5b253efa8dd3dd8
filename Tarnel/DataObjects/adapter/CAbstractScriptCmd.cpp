#include "DataObjects/adapter/CAbstractScriptCmd.h"

#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDRegisterInterface.h"
#include "DataObjects/adapter/DVDScriptCmdInterface.h"

#include <cstring>

const char* const kNavCmdNullComment = "";

namespace {
constexpr uint32_t kWholeRegister = 16;

bool isWhole(VirtualRegID reg)
{
    return VirtualRegWidth(reg) == kWholeRegister;
}

bool argumentIsWhole(const NavArgument& arg)
{
    return arg.m_ArgType != NavArgument::kGPRM || isWhole(arg.m_GPRM);
}

// The adapter reads of one operand of a command (the second one, or the right side of the condition).
struct ArgumentReads {
    int32_t (DVDScriptCmdInterface::*type)(DVDOID) const;
    DVDOID (DVDScriptCmdInterface::*gprm)(DVDOID) const;
    uint16_t (DVDScriptCmdInterface::*sprm)(DVDOID) const;
    uint16_t (DVDScriptCmdInterface::*immediate)(DVDOID) const;
    uint16_t (DVDScriptCmdInterface::*special)(DVDOID) const;
    DVDOID (DVDScriptCmdInterface::*item)(DVDOID) const;
};
constexpr ArgumentReads kArg2Reads{
    &DVDScriptCmdInterface::getScriptCmdArg2Type,           &DVDScriptCmdInterface::getScriptCmdArg2GPRMValue,
    &DVDScriptCmdInterface::getScriptCmdArg2SPRMValue,      &DVDScriptCmdInterface::getScriptCmdArg2ImmediateValue,
    &DVDScriptCmdInterface::getScriptCmdArg2SpecialValue,   &DVDScriptCmdInterface::getScriptCmdArg2ItemID};
constexpr ArgumentReads kCompArg2Reads{
    &DVDScriptCmdInterface::getScriptCmdCompArg2Type,         &DVDScriptCmdInterface::getScriptCmdCompArg2GPRMValue,
    &DVDScriptCmdInterface::getScriptCmdCompArg2SPRMValue,    &DVDScriptCmdInterface::getScriptCmdCompArg2ImmediateValue,
    &DVDScriptCmdInterface::getScriptCmdCompArg2SpecialValue, &DVDScriptCmdInterface::getScriptCmdCompArg2ItemID};

NavArgument readArgument(DVDMessageClient& adapter, const DVDScriptCmdInterface& cmd, DVDOID cmdOID,
                         const ArgumentReads& reads)
{
    NavArgument arg;
    arg.m_ArgType = (cmd.*reads.type)(cmdOID);
    arg.m_GPRM = CAbstractScriptCmd::MakeVirtualRegID(adapter, (cmd.*reads.gprm)(cmdOID));
    arg.m_SPRM = (cmd.*reads.sprm)(cmdOID);
    arg.m_Immediate = (cmd.*reads.immediate)(cmdOID);
    arg.m_Special = (cmd.*reads.special)(cmdOID);
    arg.m_ItemOID = (cmd.*reads.item)(cmdOID);
    return arg;
}
} // namespace

CAbstractScriptCmd::CAbstractScriptCmd() = default;

CAbstractScriptCmd::CAbstractScriptCmd(const CAbstractScriptCmd& other)
{
    CopyFrom(other);
}

CAbstractScriptCmd::CAbstractScriptCmd(DVDMessageClient& adapter, uint64_t cmdOID)
{
    CopyFromDataObjects(adapter, cmdOID);
}

CAbstractScriptCmd& CAbstractScriptCmd::operator=(const CAbstractScriptCmd& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CAbstractScriptCmd::~CAbstractScriptCmd() = default;

void CAbstractScriptCmd::Reset()
{
    std::unique_ptr<char[]> comment = std::move(m_Comment);
    *this = CAbstractScriptCmd();
    m_Comment = std::move(comment);
}

int CAbstractScriptCmd::CopyFrom(const CAbstractScriptCmd& other)
{
    m_Type = other.m_Type;
    m_OPType = other.m_OPType;
    m_Arg1 = other.m_Arg1;
    m_Arg2 = other.m_Arg2;
    m_IsCompare = other.m_IsCompare;
    m_CompArg1 = other.m_CompArg1;
    m_CompArg2 = other.m_CompArg2;
    m_CompOPType = other.m_CompOPType;
    m_CmdOID = other.m_CmdOID;
    m_JumpTargetOID = other.m_JumpTargetOID;
    m_JumpTargetKind = other.m_JumpTargetKind;
    m_TargetIndex = other.m_TargetIndex;
    m_TargetSubIndex = other.m_TargetSubIndex;
    m_TargetGPRMBased = other.m_TargetGPRMBased;
    m_TargetIsLoop = other.m_TargetIsLoop;
    m_GotoTarget = other.m_GotoTarget;
    m_StreamFlags = other.m_StreamFlags;
    m_SubtitleValue = other.m_SubtitleValue;
    m_AudioValue = other.m_AudioValue;
    m_AngleValue = other.m_AngleValue;
    m_SubtitleGPRM = other.m_SubtitleGPRM;
    m_AudioGPRM = other.m_AudioGPRM;
    m_AngleGPRM = other.m_AngleGPRM;
    m_CounterMode = other.m_CounterMode;
    m_ParentalLevel = other.m_ParentalLevel;
    SetComment(other.m_Comment.get());
    return 0;
}

const char* CAbstractScriptCmd::SetComment(const char* comment)
{
    // A copy first: the text may be the comment held now.
    std::unique_ptr<char[]> copy;
    if (comment && *comment) {
        const size_t length = strnlen(comment, kMaxCommentLength);
        copy = std::make_unique<char[]>(length + 1);
        std::memcpy(copy.get(), comment, length);
        copy[length] = '\0';
    }
    m_Comment = std::move(copy);
    return GetComment();
}

VirtualRegID CAbstractScriptCmd::MakeVirtualRegID(DVDMessageClient& adapter, uint64_t cellOID)
{
    if (cellOID == 0)
        return 0;
    const DVDRegisterInterface registers(adapter);
    return MakeVirtualRegIDFromParts(registers.getRegisterCellRegNr_OID(cellOID),
                                     registers.getRegisterCellCellBits_OID(cellOID),
                                     registers.getRegisterCellCellPos_OID(cellOID));
}

int CAbstractScriptCmd::CopyFromDataObjects(DVDMessageClient& adapter, uint64_t cmdOID)
{
    const DVDScriptCmdInterface cmd(adapter);
    m_CmdOID = cmdOID;
    m_Type = cmd.getScriptCmdType(cmdOID);
    m_OPType = cmd.getScriptCmdOPType(cmdOID);
    m_Arg1 = MakeVirtualRegID(adapter, cmd.getScriptCmdArg1(cmdOID));

    m_Arg2 = readArgument(adapter, cmd, cmdOID, kArg2Reads);

    m_IsCompare = cmd.getScriptCmdIsCompare(cmdOID);
    m_CompArg1 = MakeVirtualRegID(adapter, cmd.getScriptCmdCompArg1(cmdOID));
    m_CompArg2 = readArgument(adapter, cmd, cmdOID, kCompArg2Reads);
    m_CompOPType = cmd.getScriptCmdCompOPType(cmdOID);

    CopyJumpTarget(adapter, cmd.getScriptCmdJumpTarget(cmdOID));

    m_GotoTarget = cmd.getScriptCmdGotoTarget(cmdOID);
    m_TargetGPRMBased = cmd.getScriptCmdTargetGPRMBased(cmdOID);
    m_TargetIsLoop = cmd.getScriptCmdTargetIsLoop(cmdOID);
    m_CounterMode = cmd.getScriptCmdCounterMode(cmdOID);
    m_ParentalLevel = cmd.getScriptCmdParentalLevel(cmdOID);

    setStreamFlag(kSubtitleEnabled, cmd.getScriptCmdSubtitleEnabled(cmdOID));
    setStreamFlag(kAudioEnabled, cmd.getScriptCmdAudioEnabled(cmdOID));
    setStreamFlag(kAngleEnabled, cmd.getScriptCmdAngleEnabled(cmdOID));
    setStreamFlag(kSystemImmediate, cmd.getScriptCmdSytemImmediate(cmdOID));
    m_SubtitleValue = uint8_t(cmd.getScriptCmdSubtitleValue(cmdOID));
    m_AudioValue = uint8_t(cmd.getScriptCmdAudioValue(cmdOID));
    m_AngleValue = uint8_t(cmd.getScriptCmdAngleValue(cmdOID));

    m_SubtitleGPRM = MakeVirtualRegID(adapter, cmd.getScriptCmdSubtitleGPRMValue(cmdOID));
    m_AudioGPRM = MakeVirtualRegID(adapter, cmd.getScriptCmdAudioGPRMValue(cmdOID));
    m_AngleGPRM = MakeVirtualRegID(adapter, cmd.getScriptCmdAngleGPRMValue(cmdOID));
    return 0;
}

int CAbstractScriptCmd::CopyJumpTarget(DVDMessageClient& adapter, uint64_t targetOID)
{
    return CopyJumpTarget(targetOID, DVDDiskInterface(adapter).locateObject(targetOID));
}

int CAbstractScriptCmd::CopyJumpTarget(uint64_t targetOID, const DVDObjectLocatorPtr& locator)
{
    m_JumpTargetOID = targetOID;
    m_TargetIndex = 0;
    m_TargetSubIndex = 0;
    if (!locator)
        return 0;
    switch (locator->getType()) {
    case DVDObjectLocator::kChapter:
    case DVDObjectLocator::kStoryEntry: m_JumpTargetKind = kTargetChapterOrEntry; break;
    case DVDObjectLocator::kScript: m_JumpTargetKind = kTargetScript; break;
    default: m_JumpTargetKind = kTargetOther; break;
    }
    return 0;
}

int CAbstractScriptCmd::GeneratePreScriptJumpTarget(DVDMessageClient& adapter, uint64_t targetOID)
{
    return GeneratePreScriptJumpTarget(targetOID, DVDDiskInterface(adapter).locateObject(targetOID));
}

int CAbstractScriptCmd::GeneratePreScriptJumpTarget(uint64_t targetOID, const DVDObjectLocatorPtr& locator)
{
    m_Type = kJump;
    m_IsCompare = false;
    return CopyJumpTarget(targetOID, locator);
}

bool CAbstractScriptCmd::IsComp16BitClean() const
{
    if (m_Type == kNop || !m_IsCompare)
        return true;
    return isWhole(m_CompArg1) && argumentIsWhole(m_CompArg2);
}

bool CAbstractScriptCmd::IsBody16BitClean() const
{
    switch (m_Type) {
    case kJump: return !m_TargetGPRMBased || isWhole(m_Arg1);
    case kSetGPRM: return isWhole(m_Arg1) && argumentIsWhole(m_Arg2);
    case kGPRMMode: return isWhole(m_Arg1);
    case kSetSystemStream:
        // In register mode all three registers count, whichever streams are enabled.
        return IsSystemImmediate() || (isWhole(m_AngleGPRM) && isWhole(m_AudioGPRM) && isWhole(m_SubtitleGPRM));
    default: return true;
    }
}

bool CAbstractScriptCmd::UsesGPRM(uint8_t reg) const
{
    const auto uses = [reg](VirtualRegID r) { return VirtualRegNumber(r) == reg; };
    if (m_Type != kNop && m_IsCompare) {
        if (uses(m_CompArg1))
            return true;
        if (m_CompArg2.m_ArgType == NavArgument::kGPRM && uses(m_CompArg2.m_GPRM))
            return true;
    }
    switch (m_Type) {
    case kJump: return m_TargetGPRMBased && uses(m_Arg1);
    case kSetGPRM: return uses(m_Arg1) || (m_Arg2.m_ArgType == NavArgument::kGPRM && uses(m_Arg2.m_GPRM));
    case kGPRMMode: return uses(m_Arg1);
    case kSetSystemStream:
        // An unset reference counts as register 0.
        return !IsSystemImmediate() && (uses(m_SubtitleGPRM) || uses(m_AudioGPRM) || uses(m_AngleGPRM));
    default: return false;
    }
}
