#include "Simulator/CScriptSimulator.h"

#include "Compiler/CDVDMapper.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDRegisterInterface.h"
#include "DataObjects/adapter/DVDScriptInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Simulator/CNavRegisters.h"
#include "Simulator/CSimulatorEngine.h"
#include "Simulator/SimulatorClock.h"
#include "Simulator/SimulatorLog.h"

#include <random>

namespace {
constexpr DVDOID kReturnTarget = 0xFFFFFF01u;
} // namespace

CScriptSimulator::CScriptSimulator(CSimulatorEngine* engine, DVDProject* project) : mEngine(engine), mProject(project)
{
}

uint32_t CScriptSimulator::InitSimulation(DVDOID scriptID, CNavRegisters* registers)
{
    mState = kRunning;
    mNumCommands = 0;
    if (!scriptID || !registers || !mProject)
        return CSimulatorEngine::kStatusBadArgument;
    const uint32_t count = DVDScriptInterface(*mProject).getNumScriptCommands(scriptID);
    if (count == 0)
        return CSimulatorEngine::kStatusNoCommands;
    if (count > kMaxCommands) {
        // The program counter would wrap and run the wrong commands: refuse the script.
        if (mEngine && mEngine->GetLog())
            mEngine->GetLog()->sendScriptProblem(QStringLiteral("ScriptTooLongLogMessage"), scriptID, count,
                                                 SimulatorLog::kError);
        return CSimulatorEngine::kStatusBadArgument;
    }
    mNumCommands = uint8_t(count);
    mScriptID = scriptID;
    mRegisters = registers;
    mPC = 0;
    return 0;
}

uint32_t CScriptSimulator::StepSimulation()
{
    if (!mProject || !mRegisters)
        return kStepRanPastEnd;
    const DVDOID commandID = DVDScriptInterface(*mProject).getScriptCommandID(mScriptID, mPC);
    CAbstractScriptCmd cmd;
    cmd.CopyFromDataObjects(*mProject, commandID);
    if (mEngine && mEngine->GetLog())
        mEngine->GetLog()->sendScriptCommand(commandID, mPC);
    return RunCommand(cmd);
}

uint32_t CScriptSimulator::RunCommand(const CAbstractScriptCmd& cmd)
{
    if (!mRegisters)
        return kStepRanPastEnd;
    if (!IsCompareTrue(cmd)) {
        ++mPC;
    } else {
        switch (cmd.m_Type) {
        case CAbstractScriptCmd::kNop: ++mPC; break;
        case CAbstractScriptCmd::kJump: ExecuteJump(cmd); break;
        case CAbstractScriptCmd::kSetGPRM:
            ExecuteSet(cmd);
            ++mPC;
            break;
        case CAbstractScriptCmd::kGoto: mPC = cmd.m_GotoTarget ? uint8_t(cmd.m_GotoTarget - 1) : 0; break;
        case CAbstractScriptCmd::kSetSystemStream:
            ExecuteSystemStream(cmd);
            ++mPC;
            break;
        case CAbstractScriptCmd::kResume: mState = kResume; break;
        case CAbstractScriptCmd::kGPRMMode:
            if (CNavRegisters::IsValidGPRM(VirtualRegNumber(cmd.m_Arg1)))
                mRegisters->SetCounterMode(VirtualRegNumber(cmd.m_Arg1), cmd.m_CounterMode ? 1 : 0);
            else
                LogSkipped("ScriptCommandSkippedNoRegisterLogMessage");
            ++mPC;
            break;
        case CAbstractScriptCmd::kExit: mState = kExit; break;
        case CAbstractScriptCmd::kExitPreScript: mState = kExitPreScript; break;
        case CAbstractScriptCmd::kJumpIndirect:
            mJumpTargetID = T32ToOidType(mRegisters->GetGPRM(cmd.m_Arg1));
            mState = kJump;
            break;
        default: return kStepUnknownCommand;
        }
    }
    if (mPC < mNumCommands)
        return mState == kRunning ? kStepGoesOn : kStepEnded;
    return mState == kRunning ? kStepRanPastEnd : kStepEnded;
}

bool CScriptSimulator::IsCompareTrue(const CAbstractScriptCmd& cmd) const
{
    if (!cmd.m_IsCompare)
        return true;
    const uint16_t left = uint16_t(mRegisters->GetGPRM(cmd.m_CompArg1));
    const uint16_t right = uint16_t(GetArgumentValue(cmd.m_CompArg2));
    switch (cmd.m_CompOPType) {
    case kCompOpBitTest: return (left & right) != 0;
    case kCompOpEqual: return left == right;
    case kCompOpNotEqual: return left != right;
    case kCompOpGreaterOrEqual: return left >= right;
    case kCompOpGreater: return left > right;
    case kCompOpLessOrEqual: return left <= right;
    case kCompOpLess: return left < right;
    default: return false;
    }
}

uint32_t CScriptSimulator::GetArgumentValue(const NavArgument& arg) const
{
    switch (arg.m_ArgType) {
    case NavArgument::kGPRM: return mRegisters->GetGPRM(arg.m_GPRM);
    case NavArgument::kSPRM: return mRegisters->GetSPRMValue(arg.m_SPRM); // 0 outside 0-23
    case NavArgument::kImmediate: return arg.m_Immediate;
    case NavArgument::kJumpTarget: return OidTypeToT32(arg.m_ItemOID);
    case NavArgument::kSpecial:
        switch (arg.m_Special) {
        case NavArgument::kCurrentItem: return OidTypeToT32(mRegisters->mCurrentItemID);
        case NavArgument::kLastItem: return OidTypeToT32(mRegisters->mLastItemID);
        case NavArgument::kLastTrack: return OidTypeToT32(mRegisters->mLastTrackID);
        default: return 0;
        }
    default: return 0;
    }
}

DVDOID CScriptSimulator::CellOID(VirtualRegID reg) const
{
    const uint32_t width = VirtualRegWidth(reg) >= 16 ? 16 : VirtualRegWidth(reg);
    const uint32_t position = width >= 16 ? 0 : VirtualRegPosition(reg);
    if (position % width != 0)
        _TSAssertionToLog(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, "Simulator/ScriptSimulator", 561,
                          QStringLiteral("%s"), "(regID.idFields.bitPosition % regID.idFields.numBits) == 0");
    return DVDRegisterInterface(*mProject).getOIDofRegisterCell(VirtualRegNumber(reg), position / width);
}

bool CScriptSimulator::WriteCell(VirtualRegID reg, uint32_t value)
{
    // No register chosen (width 0) or one outside the file: nothing to divide by, nothing to write.
    if (!CNavRegisters::IsValidCell(reg)) {
        LogSkipped("ScriptCommandSkippedNoRegisterLogMessage");
        return false;
    }
    const DVDOID cell = CellOID(reg);
    if (!cell) {
        LogSkipped("ScriptCommandSkippedNoRegisterLogMessage");
        return false;
    }
    mEngine->SetGPRMCellValue(cell, uint16_t(value), 0);
    return true;
}

void CScriptSimulator::LogSkipped(const char* key) const
{
    if (mEngine && mEngine->GetLog())
        mEngine->GetLog()->sendScriptProblem(QString::fromUtf8(key), mScriptID, uint32_t(mPC) + 1,
                                             SimulatorLog::kWarning);
}

void CScriptSimulator::ExecuteSet(const CAbstractScriptCmd& cmd)
{
    if (!CNavRegisters::IsValidCell(cmd.m_Arg1)) {
        LogSkipped("ScriptCommandSkippedNoRegisterLogMessage");
        return;
    }
    if (cmd.m_OPType == kOpSetSwp) {
        if (!CNavRegisters::IsValidCell(cmd.m_Arg2.m_GPRM)) {
            LogSkipped("ScriptCommandSkippedNoRegisterLogMessage");
            return;
        }
        const uint32_t a = mRegisters->GetGPRM(cmd.m_Arg1);
        const uint32_t b = mRegisters->GetGPRM(cmd.m_Arg2.m_GPRM);
        WriteCell(cmd.m_Arg1, b);
        WriteCell(cmd.m_Arg2.m_GPRM, a);
        return;
    }
    const uint32_t d = mRegisters->GetGPRM(cmd.m_Arg1);
    WriteCell(cmd.m_Arg1, ExecuteOperation(d, GetArgumentValue(cmd.m_Arg2), cmd.m_OPType));
}

uint32_t CScriptSimulator::ExecuteOperation(uint32_t d, uint32_t v, int32_t operation) const
{
    switch (operation) {
    case kOpSetMov: return v;
    case kOpSetSwp: return v;
    case kOpSetAdd: {
        const uint64_t sum = uint64_t(d) + v;
        return sum > 0xFFFF ? 0xFFFF : uint32_t(sum);
    }
    case kOpSetSub: return d - v;
    case kOpSetMul: {
        const uint32_t product = d * v;
        return product > 0xFFFF ? 0xFFFF : product;
    }
    case kOpSetDiv: return (v & 0xFFFF) ? (d & 0xFFFF) / (v & 0xFFFF) : 1;
    case kOpSetMod: return (v & 0xFFFF) ? (d & 0xFFFF) % (v & 0xFFFF) : (d & 0xFFFF);
    case kOpSetRan: {
        if (v == 0)
            return 0;
        const uint64_t micros = mEngine ? mEngine->GetClock().Microseconds() : 0;
        std::minstd_rand generator(uint32_t(micros) ? uint32_t(micros) : 1u);
        return 1 + uint32_t(generator() % v);
    }
    case kOpSetAnd: return (d & 0xFFFF) & (v & 0xFFFF);
    case kOpSetOr: return (d & 0xFFFF) | (v & 0xFFFF);
    case kOpSetXor: return (d & 0xFFFF) ^ (v & 0xFFFF);
    default: return 0;
    }
}

void CScriptSimulator::ExecuteJump(const CAbstractScriptCmd& cmd)
{
    mJumpTargetID = cmd.m_JumpTargetOID;
    if (cmd.m_TargetGPRMBased) {
        const uint32_t n = mRegisters->GetGPRM(cmd.m_Arg1);
        const MethodsFromInterfaceLayer ui(*mProject);
        DVDOID container = mJumpTargetID;
        DVDOID element = 0;
        const auto asTrack = [&](DVDOID track) {
            container = track;
            element = DVDTrackInterface(*mProject).getTrackChapterID(track, int32_t(n) - 1);
        };
        const auto asStory = [&](DVDOID story) {
            container = story;
            element = DVDStoryInterface(*mProject).getStoryEntryID(story, n - 1);
        };
        const auto asMenu = [&](DVDOID menu) {
            container = menu;
            element = DVDMenuInterface(*mProject).getMenuDVDButtonID(menu, n - 1);
        };
        switch (ui.getClassID(container)) {
        case eDVDTrack_CLASSID:
        case eDVDSlideShow_CLASSID: asTrack(container); break;
        case eDVDMarker_CLASSID: asTrack(ui.getParentIDOfType(container, eDVDTrack_CLASSID)); break;
        case eDVDStory_CLASSID: asStory(container); break;
        case eDVDStoryEntry_CLASSID: asStory(ui.getParentIDOfType(container, eDVDStory_CLASSID)); break;
        case eDVDMenu_CLASSID: asMenu(container); break;
        case eDVDButton_CLASSID: asMenu(ui.getParentIDOfType(container, eDVDMenu_CLASSID)); break;
        default: container = 0; break;
        }
        // Register value 0, or one past the last element: the container itself.
        mJumpTargetID = (n != 0 && isValidOID(element)) ? element : container;
    }
    mJumpIsLoop = cmd.m_TargetIsLoop ? 1 : 0;
    mState = kJump;
}

void CScriptSimulator::ExecuteSystemStream(const CAbstractScriptCmd& cmd)
{
    if (cmd.IsSystemImmediate()) {
        if (cmd.IsAudioEnabled())
            mEngine->SetSPRMValue(1, cmd.m_AudioValue);
        if (cmd.IsSubtitleEnabled())
            mEngine->SetSPRMValue(2, cmd.m_SubtitleValue);
        if (cmd.IsAngleEnabled())
            mEngine->SetSPRMValue(3, uint16_t(cmd.m_AngleValue + 1));
        return;
    }
    if (cmd.IsAudioEnabled())
        mEngine->SetSPRMValue(1, uint16_t(mRegisters->GetGPRM(cmd.m_AudioGPRM)));
    if (cmd.IsSubtitleEnabled())
        mEngine->SetSPRMValue(2, uint16_t(mRegisters->GetGPRM(cmd.m_SubtitleGPRM)));
    if (cmd.IsAngleEnabled())
        mEngine->SetSPRMValue(3, uint16_t(mRegisters->GetGPRM(cmd.m_AngleGPRM)));
}

uint32_t CScriptSimulator::TitleNumberOfTrack(uint32_t globalIndex) const
{
    const DVDTrackInterface tracks(*mProject);
    uint32_t title = 0;
    for (uint32_t i = 0; i < globalIndex; ++i)
        title += tracks.getNumTrackStories(tracks.getDiskGlobalTrackID(i)) + 1;
    return title;
}

uint32_t CScriptSimulator::OidTypeToT32(DVDOID oid) const
{
    if (!mProject)
        return 0;
    const DVDDiskInterface disc(*mProject);
    const DVDObjectLocatorPtr locator = disc.locateObject(oid);
    if (!locator)
        return 0;
    const int32_t classID = disc.getClassID(oid);
    switch (locator->getType()) {
    case DVDObjectLocator::kReturn: return CDVDMapper::EncodeTarget16Value(CDVDMapper::kTargetResume, 0, 0);
    case DVDObjectLocator::kChapter: {
        const uint32_t t = TitleNumberOfTrack(locator->getTitleIndex());
        return CDVDMapper::EncodeTarget16Value(CDVDMapper::kTargetTitle, uint16_t(t),
                                               uint16_t(locator->getChapterIndex())) |
               (classID == eDVDTrack_CLASSID ? kObjectItselfBit : 0);
    }
    case DVDObjectLocator::kMenu:
        return CDVDMapper::EncodeTarget16Value(CDVDMapper::kTargetMenu, uint16_t(locator->getMenuIndex()), 0) |
               kObjectItselfBit;
    case DVDObjectLocator::kButton:
        return CDVDMapper::EncodeTarget16Value(CDVDMapper::kTargetMenu, uint16_t(locator->getMenuIndex()),
                                               uint16_t(locator->getButtonIndex()));
    case DVDObjectLocator::kStoryEntry: {
        // A track's stories are numbered right after it (story index 0 is the track's number + 1), as
        // the mapper numbers them and as the way back reads them.
        const uint32_t t = TitleNumberOfTrack(locator->getTitleIndex()) + locator->getStoryIndex() + 1;
        return CDVDMapper::EncodeTarget16Value(CDVDMapper::kTargetTitle, uint16_t(t),
                                               uint16_t(locator->getChapterIndex())) |
               (classID == eDVDStory_CLASSID ? kObjectItselfBit : 0);
    }
    case DVDObjectLocator::kScript:
        return CDVDMapper::EncodeTarget16Value(CDVDMapper::kTargetCmdSeq, uint16_t(locator->getScriptIndex()), 0);
    default: return 0;
    }
}

DVDOID CScriptSimulator::T32ToOidType(uint32_t target) const
{
    if (!mProject)
        return 0;
    unsigned short kind = 0, n = 0, m = 0;
    CDVDMapper::DecodeTarget16Value(uint16_t(target), kind, n, m);
    const bool itself = (target & kObjectItselfBit) != 0;
    const DVDMenuInterface menus(*mProject);
    switch (kind) {
    case CDVDMapper::kTargetMenu: {
        const DVDOID menu = menus.getDiskMenuID(n);
        return itself ? menu : menus.getMenuButtonID(menu, m);
    }
    case CDVDMapper::kTargetTitle: {
        const DVDTrackInterface tracks(*mProject);
        DVDOID found = 0;
        bool story = false;
        uint32_t c = 0;
        for (uint32_t i = 0; i <= n && !found; ++i) {
            const DVDOID track = tracks.getDiskGlobalTrackID(i);
            if (!track)
                break;
            const uint32_t s = tracks.getNumTrackStories(track);
            if (c == n) {
                found = track;
            } else if (n >= c + 1 && n <= c + s) {
                found = tracks.getTrackStoryID(track, n - c - 1);
                story = true;
            } else {
                c += s + 1;
            }
        }
        if (!found || itself)
            return found;
        return story ? DVDStoryInterface(*mProject).getStoryEntryID(found, m)
                     : tracks.getTrackChapterID(found, int32_t(m));
    }
    case CDVDMapper::kTargetResume: return kReturnTarget;
    case CDVDMapper::kTargetCmdSeq: return menus.getDiskScriptID(n);
    default: return 0;
    }
}
