#include "Compiler/CDVDMenuCompiler.h"

#include "Compiler/CDVDMapper.h"
#include "Compiler/CPGCI.h"
#include "Compiler/CPGCITables.h"
#include "Compiler/CVobuTable.h"
#include "Compiler/CVtsi.h"
#include "CoreUtils/ToolSupport/CTimeCode.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QDir>

#include <algorithm>

void MenuCompilerInfoStruct::AllocateMaps(uint32_t entries)
{
    const size_t n = std::max<uint32_t>(entries, 1);
    cellStartMap.assign(n, 0);
    cellStopMap.assign(n, 0);
    vobIDMap.assign(n, 0);
}

CDVDMenuCompiler::CDVDMenuCompiler(DVDCompileProject* project, CDVDMapper& mapper, unsigned long muxPassValue,
                                   const GeneralCallStruct* call)
    : CDVDCompileMessenger(project, call), mMapper(&mapper), mMuxPassValue(uint32_t(muxPassValue))
{
}

CDVDMenuCompiler::~CDVDMenuCompiler() = default;

QString CDVDMenuCompiler::MakeVTSMenuFileName(const QString& folder, unsigned long vtsIndex)
{
    return QDir(folder).filePath(QString::asprintf("VTS_%02lu_0.VOB", vtsIndex + 1));
}

uint32_t CDVDMenuCompiler::FinishTitleSetMenus(MenuCompilerInfoStruct& info, uint16_t numVobIDs)
{
    if (!info.vtsInfo || !info.vobuTable)
        return COMP_INTERNAL_ERR;
    CVtsi& vtsi = *info.vtsInfo;
    const CVobuTable& vobus = *info.vobuTable;
    vtsi.SetMenuVOBLength(vobus.GetTotalBlocks());
    std::vector<uint32_t> starts(vobus.GetNumVobus());
    for (uint32_t i = 0; i < vobus.GetNumVobus(); ++i)
        starts[i] = vobus.GetVobuStartBlock(i);
    if (const uint32_t status = vtsi.mVtsmVobuAdmap.SetVobuMap(starts.data(), uint32_t(starts.size())))
        return status;
    vtsi.mVtsmCAdt.SetNumVobIDs(numVobIDs);
    if (const uint32_t status = vtsi.mVtsmCAdt.SetCellMap(info.cellStartMap.data(), info.cellStopMap.data(),
                                                          info.vobIDMap.data(), uint16_t(info.numCells)))
        return status;
    // Every menu VOB carries its overlay as subpicture stream 0 (and the 16:9 forms after it); a
    // player shows no subpicture stream the attributes do not count.
    IfoBytes::Put16(vtsi.mVtsiMat.mMat + CVtsiMat::kVTSMNumSubpictures, 1);
    vtsi.SetHasMenu(true);
    return 0;
}

void CDVDMenuCompiler::InitAspectRepresentations()
{
    std::fill(std::begin(mAspectReps), std::end(mAspectReps), kSPAspectNormal);
    switch (mProject->getMenuAspectRatio(mMenuID)) {
    case 1:
        mNumAspectReps = 2;
        mAspectReps[0] = kSPAspectWide;
        mAspectReps[1] = kSPAspectLetterbox;
        break;
    case 2:
        mNumAspectReps = 2;
        mAspectReps[0] = kSPAspectWide;
        mAspectReps[1] = kSPAspectPanScan;
        break;
    case 3:
        mNumAspectReps = 3;
        mAspectReps[0] = kSPAspectWide;
        mAspectReps[1] = kSPAspectLetterbox;
        mAspectReps[2] = kSPAspectPanScan;
        break;
    default:
        mNumAspectReps = 1;
        break;
    }
}

uint32_t CDVDMenuCompiler::ProgressUpdateCallback(long done, long total)
{
    if (!mInfo || !mInfo->progressCall.callback || total <= 0)
        return 0;
    mInfo->progressCall.progress = uint32_t(done * 100 / total);
    return mInfo->progressCall.callback(&mInfo->progressCall);
}

CPGCI* CDVDMenuCompiler::PGC(unsigned long languageIndex, uint32_t pgcIndex) const
{
    if (!mInfo || !mInfo->vtsInfo)
        return nullptr;
    return mInfo->vtsInfo->MenuPGCs().GetPGCI(uint16_t(languageIndex), uint16_t(pgcIndex));
}

CPGCI* CDVDMenuCompiler::MenuPGC(unsigned long languageIndex) const
{
    return PGC(languageIndex, mMapper->GetVTSMenuPGC(mMenuIndex));
}

uint32_t CDVDMenuCompiler::DoCompileMenu(unsigned long menuIndex, MenuCompilerInfoStruct* info,
                                         unsigned long& cellsAdded)
{
    cellsAdded = 0;
    if (!info || !info->vtsInfo || !info->vobuTable)
        return COMP_INTERNAL_ERR;
    const uint32_t cellsBefore = info->numCells;
    mInfo = info;
    mMenuIndex = uint32_t(menuIndex);
    mNumLanguages = std::max<uint32_t>(mProject->getNumDiskLanguages(), 1);
    mMenuID = mMapper->GetSortedMenuID(menuIndex);
    InitAspectRepresentations();
    SendMessageCodeWithArgs(COMP_MENU_N_LOG_MSG, eCompilerInformationMessage, int(menuIndex + 1),
                            mProject->getMenuName(mMenuID));
    for (uint32_t l = 0; l < mNumLanguages; ++l) {
        mLanguageIndex = l;
        if (const uint32_t status = CompilePGC(l))
            return status;
        if (const uint32_t status = CompileStream(l))
            return status;
        ++mInfo->vobIndex;
    }
    cellsAdded = mInfo->numCells - cellsBefore;
    return 0;
}

uint32_t CDVDMenuCompiler::CompilePGC(unsigned long languageIndex)
{
    const uint8_t vts = mInfo->vtsIndex;
    if (CPGCI* resume = PGC(languageIndex, mMapper->GetVTSResumePGC(vts)))
        resume->InstallResumePGC(CDVDMapper::GetVMGMMovieRelay1PGC());
    CPGCI* pgc = MenuPGC(languageIndex);
    if (!pgc)
        return COMP_INTERNAL_ERR;

    uint8_t source = 0;
    uint16_t increment = 0;
    switch (mProject->getMenuPreSelectSource(mMenuID)) {
    case 1: source = 1; increment = 1; break;
    case 2: source = 2; increment = 1; break;
    case 3: source = 3; increment = 0; break;
    default: break;
    }
    uint16_t target = 0;
    mMapper->MapObjectToTarget16(mMenuID, target, 0);
    uint16_t defaultButton = 0;
    if (const DVDOID button = mProject->getMenuDefaultButton(mMenuID)) {
        const int32_t index = mProject->getMenuDVDButtonIndex(mMenuID, button);
        defaultButton = index < 0 ? 0 : uint16_t(index & 0xFF);
    }
    const bool twoCell = mProject->isMenu2Cell(mMenuID, uint32_t(languageIndex));
    if (const uint32_t status = pgc->InstallMenuPreCmd(mMapper->GetVTSMenuPGC(mMenuIndex), mMenuIndex, source,
                                                       source != 0, target, increment, defaultButton, twoCell))
        return status;
    pgc->SetUOP(mProject->getMenuUOPs(mMenuID));
    if (const uint32_t status = InstallPreCondition(*pgc))
        return status;
    return InstallButtonRouterJumps(languageIndex);
}

uint32_t CDVDMenuCompiler::InstallPreCondition(CPGCI& pgc)
{
    if (mMapper->IsMenuCondJumpTargetMissing(mMenuIndex)) {
        SetSupplementalErrorString(mProject->getMenuName(mMenuID));
        SendMessageCodeWithArgs(COMP_NO_ALT_PRECON_TARGET_LOG_MSG, eCompilerWarningMessage,
                                mProject->getMenuName(mMenuID));
        return 0;
    }
    const DVDOID condition = mProject->getMenuPreConditionID(mMenuID);
    uint16_t kind = 0, number = 0, element = 0;
    if (!condition || !mProject->isPreConditionEnabled(condition) ||
        !mMapper->GetMenuCondJumpTarget(mMenuIndex, kind, number, element))
        return 0;
    const int32_t reg = mProject->getPreConditionRegisterNumber(condition);
    uint16_t value = mProject->getPreConditionRightValue(condition);
    uint16_t op = mProject->getPreConditionCompareOperator(condition);
    uint16_t code = uint16_t(reg);
    if (reg == 8) {
        value = uint16_t(value << 10);
    } else if (reg == 2) {
        value = uint16_t(value | 0x40);
    } else if (reg == 4 || reg == 5) {
        const uint16_t title = value == 0 ? 0 : value <= 99 ? uint16_t(value - 1) : 98;
        value = CDVDMapper::EncodeTarget16Value(CDVDMapper::kTargetTitle, title, 0);
        code = 0xE3;
    } else if (reg == 100) {
        code = 14;
        value = 0x0C00;
        op = 0;
    }
    uint16_t relay = 0, other = 0;
    mMapper->TranslateCrossVTSMTarget(mMapper->GetMenuVTSNum(mMenuIndex), relay, kind, number, element, other);
    return pgc.InsertMenuPreCondition(code, value, op, kind, number, element, relay);
}

uint32_t CDVDMenuCompiler::InstallButtonRouterJumps(unsigned long languageIndex)
{
    const uint32_t n = mProject->getNumMenuDVDButtons(mMenuID);
    if (n > kMaxButtons)
        return COMP_TOO_MANY_BUTTONS_ERR;
    const uint32_t router2Index = n > kButtonsPerRouter ? mMapper->GetMenuButtonPGC(mMenuIndex, kButtonsPerRouter) : 0;
    CPGCI* router1 = PGC(languageIndex, mMapper->GetMenuButtonPGC(mMenuIndex, 0));
    CPGCI* router2 = n > kButtonsPerRouter ? PGC(languageIndex, router2Index) : nullptr;
    if (n > 0) {
        if (!router1 || (n > kButtonsPerRouter && !router2))
            return COMP_INTERNAL_ERR;
        if (const uint32_t status = router1->InstallInlineButtonRouter1(
                uint16_t(std::min(n, kButtonsPerRouter)), router2 ? router2Index : 0))
            return status;
        if (router2)
            if (const uint32_t status = router2->InstallInlineButtonRouter2(uint16_t(n - kButtonsPerRouter)))
                return status;
    }
    const uint16_t vts = mMapper->GetMenuVTSNum(mMenuIndex);
    for (uint32_t i = 0; i < n; ++i) {
        CPGCI* router = PGC(languageIndex, mMapper->GetMenuButtonPGC(mMenuIndex, i));
        if (!router)
            return COMP_INTERNAL_ERR;
        uint16_t kind = 0, number = 0, element = 0, other = 0, relay = 0;
        DVDStreamSettingWord streams;
        if (mMapper->GetMenuButtonTarget(mMenuIndex, i, kind, number, element, streams)) {
            other = streams.bits();
            mMapper->TranslateCrossVTSMTarget(vts, relay, kind, number, element, other);
            if (const uint32_t status = RouteThroughTransition(
                    languageIndex, mProject->getMenuDVDButtonID(mMenuID, i), false, kind, number, element, other, relay))
                return status;
        } else if (mMapper->GetNumMenus() > 0) {
            // No target: the button comes back to this menu with itself highlighted.
            kind = 0;
            number = uint16_t(mMenuIndex);
            element = uint16_t(i);
            other = 0;
            mMapper->TranslateCrossVTSMTarget(vts, relay, kind, number, element, other);
        } else {
            continue;
        }
        if (const uint32_t status =
                router->InstallInlineVTSMButtonJump(uint16_t(i % kButtonsPerRouter), kind, number, element, other, relay))
            return status;
    }
    return 0;
}

uint32_t CDVDMenuCompiler::InstallGoUpPGC(unsigned char languageIndex)
{
    CPGCI* pgc = MenuPGC(languageIndex);
    if (!pgc)
        return COMP_INTERNAL_ERR;
    const uint32_t goUp = mMapper->GetVTSGoUpPGC(mMenuIndex);
    pgc->InstallGoUpPGC(uint16_t(goUp));
    if (mMapper->IsCrossVTSGoUpPGC(mMenuIndex)) {
        uint16_t kind = 0, number = 0, element = 0, other = 0, relay = 0;
        CPGCI* goUpPGC = PGC(languageIndex, goUp);
        if (goUpPGC && mMapper->GetMenuGoUpTarget(mMenuIndex, kind, number, element, other)) {
            mMapper->TranslateCrossVTSMTarget(mMapper->GetMenuVTSNum(mMenuIndex), relay, kind, number, element,
                                              other);
            goUpPGC->InstallVTSPreCommandJump(-1, kind, number, element, other, relay, 0);
        }
    }
    return 0;
}

uint32_t CDVDMenuCompiler::SetupMenuTimeoutPGCs(unsigned char languageIndex)
{
    TSAssert(mProject->isMenuValidTimeout(mMenuID) && "validTimeout");
    CPGCI* pgc = MenuPGC(languageIndex);
    if (!pgc)
        return COMP_INTERNAL_ERR;
    uint16_t kind = 0, number = 0, element = 0, other = 0, relay = 0;
    if (!mMapper->GetMenuTimeoutTarget(mMenuIndex, kind, number, element, other))
        return 0;
    mMapper->TranslateCrossVTSMTarget(mMapper->GetMenuVTSNum(mMenuIndex), relay, kind, number, element, other);
    if (const uint32_t status = RouteThroughTransition(languageIndex, mMenuID, true, kind, number, element, other, relay))
        return status;
    return pgc->InstallTimeoutMenuPostJump(kind, number, element, other, relay);
}

uint32_t CDVDMenuCompiler::RouteThroughTransition(unsigned long languageIndex, DVDOID source, bool timeout,
                                                  uint16_t& kind, uint16_t& number, uint16_t& element,
                                                  uint16_t& other, uint16_t& relay)
{
    const uint32_t vts = mMapper->GetMenuVTSNum(mMenuIndex);
    const uint32_t transitionPGC = mMapper->GetTransitionPGC(source, vts);
    if (transitionPGC == 0) {
        const DVDOID transition =
            timeout ? mProject->getMenuTransitionID(source) : mProject->getButtonTransitionID(source);
        if (transition && mProject->isActualIncompleteTransition(transition))
            SendMessageCodeWithArgs(COMP_INCOMPLETE_TRANSITION_LOG_MSG, eCompilerWarningMessage,
                                    mProject->getMenuName(mMenuID));
        return 0;
    }
    // The transition plays first; at its end it goes where the button (or the time-out) would have.
    CPGCI* pgc = PGC(languageIndex, transitionPGC);
    if (!pgc)
        return COMP_INTERNAL_ERR;
    if (timeout)
        pgc->InstallTimeoutMenuPostJump(kind, number, element, other, relay);
    else
        pgc->InstallVTSPostCommandJump(-1, kind, number, element, other, relay, 0);
    kind = CDVDMapper::kTargetCmdSeq; // a link to a PGC of this title set's menu domain
    number = uint16_t(transitionPGC);
    element = other = relay = 0;
    return 0;
}

uint32_t CDVDMenuCompiler::CompileStream(unsigned long languageIndex)
{
    CVobuTable table(mProject->isNTSC() ? kTimeCode2997 : kTimeCode25);
    mMenuAudio.reset();
    if (const uint32_t status = Mux(mInfo->videoTSFolder, table,
                                    uint8_t(languageIndex)))
        return status;
    const uint64_t start = mInfo->vobuTable->GetEndSCR();
    if (const uint32_t status = mInfo->vobuTable->AppendVobuTable(table))
        return status;
    const uint64_t end = mInfo->vobuTable->GetEndSCR();
    return SetupPBInfo(start, end, uint8_t(languageIndex));
}

void CDVDMenuCompiler::RecordCell(uint64_t start, uint64_t end, uint32_t vobID)
{
    const CVobuTable& table = *mInfo->vobuTable;
    const uint32_t cell = mInfo->numCells;
    if (cell >= mInfo->cellStartMap.size()) {
        mInfo->cellStartMap.resize(cell + 1);
        mInfo->cellStopMap.resize(cell + 1);
        mInfo->vobIDMap.resize(cell + 1);
    }
    mInfo->cellStartMap[cell] = table.GetVobuStartBlock(table.GetIndexAtSCR(start));
    mInfo->cellStopMap[cell] = table.GetVobuEndBlock(table.GetStopIndexAtSCR(end));
    mInfo->vobIDMap[cell] = vobID;
    ++mInfo->numCells;
}

void CDVDMenuCompiler::SetMenuPGCPaletteAndTime(CPGCI& pgc, uint64_t startTime, uint64_t endTime)
{
    PGC_SP_PLTSET_STRUCT palette;
    CVtsi::TranslatePalette(mProject, mProject->getMenuColorPaletteID(mMenuID), palette);
    pgc.InitPalette(palette);
    const ETimeCodeFormat format = mInfo->vobuTable->GetTimeCodeFormat();
    const double rate = CVobuTable::FrameRate(format);
    CTimeCode time(format);
    time.SetFromTotalFrames(int64_t(rate * double(endTime - startTime) / 27000000.0 + 0.49));
    PB_TIME_STRUCT playback;
    time.FillPBTimeStruct(&playback);
    pgc.SetPlaybackTime(playback);
}

uint32_t CDVDMenuCompiler::SetupPBInfo(uint64_t startTime, uint64_t endTime, unsigned char languageIndex)
{
    CPGCI* pgc = MenuPGC(languageIndex);
    if (!pgc)
        return COMP_INTERNAL_ERR;
    const bool twoCell = mProject->isMenu2Cell(mMenuID, languageIndex);
    const uint16_t cells = twoCell ? 2 : 1;
    const uint32_t vobID = mInfo->vobIndex + 1;
    pgc->SetNumPrograms(uint8_t(cells));
    pgc->SetNumCells(cells);

    SetMenuPGCPaletteAndTime(*pgc, startTime, endTime);
    const ETimeCodeFormat format = mInfo->vobuTable->GetTimeCodeFormat();
    SetMenuSubtitleProps(pgc);
    // The menu's audio stream as its VOB carries it (a still menu holds none).
    pgc->SetNumAudioTracks(mMenuAudio ? 1 : 0, 0xFFFFFFFFu);

    const uint64_t loopStart = startTime + mProject->getMenuLoopPoint(mMenuID) - mProject->getMenuMotionStart(mMenuID);
    const uint64_t firstEnd = twoCell ? loopStart : endTime;
    if (const uint32_t status = InstallGoUpPGC(languageIndex))
        return status;

    const bool validTimeout = mProject->isMenuValidTimeout(mMenuID);
    const bool validLoop = mProject->isMenuValidLoop(mMenuID);
    uint8_t still = 0;
    uint8_t firstStill = 0;
    if (validTimeout) {
        still = validLoop ? 0 : mProject->getMenuTimeoutValue(mMenuID);
        firstStill = twoCell ? 0 : still;
    } else if (validLoop) {
        still = 0;
    } else {
        if (mProject->getMenuPlaybackEndState(mMenuID) == 1)
            SendMessageCodeWithArgs(COMP_NO_MENU_TIMEOUT_TARGET_LOG_MSG, eCompilerWarningMessage,
                                    mProject->getMenuName(mMenuID), mProject->getMenuName(mMenuID));
        still = 255;
        firstStill = twoCell ? 0 : 255;
    }
    if (const uint32_t status = pgc->InitCell(uint16_t(vobID - 1), 0, 0, mInfo->vobuTable, startTime, firstEnd,
                                              format, firstStill))
        return status;
    RecordCell(startTime, firstEnd, vobID);
    if (validTimeout)
        if (const uint32_t status = SetupMenuTimeoutPGCs(languageIndex))
            return status;
    if (!twoCell && validLoop) {
        pgc->InstallLoopCellCmd(1);
        pgc->InitCellCommand(0, 1);
    }
    if (twoCell) {
        if (const uint32_t status = pgc->InitCell(uint16_t(vobID - 1), 1, 1, mInfo->vobuTable, loopStart, endTime,
                                                  format, still))
            return status;
        if (validLoop) {
            pgc->InstallLoopCellCmd(2);
            pgc->InitCellCommand(1, 1);
        }
        RecordCell(loopStart, endTime, vobID);
    }
    return 0;
}
