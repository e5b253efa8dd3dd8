// The title-set menu step of the HD build: every menu of one title set through its menu compiler
// into the title set's "HV%03dM01.EVO" (the stand-in still for a title set without menus), then the
// set's menu cell address table, menu VOBU map and menu sector count; with title set 0 the manager
// menu's stand-in video.
#include "HDCompiler/CHDCompileController.h"

#include "Compiler/DVDCompileProject.h"
#include "HDCompiler/CHDDVDLayeredMenuCompiler.h"
#include "HDCompiler/CHDDVDMenuCompiler.h"
#include "HDCompiler/CHDDVDMenuTransitionCompiler.h"
#include "HDCompiler/CHDDVDMotionMenuCompiler.h"
#include "HDCompiler/CHDDVDRenderedMenuCompiler.h"
#include "HDCompiler/CHDVmgi.h"
#include "HDCompiler/CHDVtsi.h"
#include "HDDVDMuxer/HDVobuTable.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <algorithm>
#include <memory>

namespace {
constexpr uint32_t kHDMenuCellsPerMenu = 98;
constexpr uint32_t COMP_MENU_PGC_LOG_MSG_HD = 0x4103000Fu;
constexpr uint32_t COMP_NO_MENUS_EXIST_LOG_MSG_HD = 0x41030027u;
} // namespace

namespace {

// The frame rate of title set v's menus (they share one): the title set's menu spec, else that of
// its first menu.
double hdMenuFrameRate(const DVDCompileProject& project, const CHDDVDMapper& mapper, uint32_t v)
{
    if (const std::shared_ptr<DVDMenuSpec> spec = project.videoTitleSetMenuSpec(project.videoTitleSetAtIndex(v)))
        return spec->frameRate();
    int32_t width = 0, height = 0;
    double rate = 0;
    project.getMenuSpec(mapper.GetSortedMenuID(mapper.GetVTSFirstMenuIndex(v)), width, height, rate);
    return rate;
}

} // namespace

uint32_t CHDCompileController::CompileVTSMenus(uint8_t vtsIndex)
{
    if (vtsIndex >= mVtsi.size() || !mVtsi[vtsIndex])
        return COMP_GENERAL_ERR;
    CHDVtsi& vtsi = *mVtsi[vtsIndex];
    const uint32_t numMenus = mMapper.GetNumVTSMenus(vtsIndex);
    const uint32_t first = mMapper.GetVTSFirstMenuIndex(vtsIndex);
    const uint32_t languages = std::max<uint32_t>(mProject->getNumDiskLanguages(), 1);
    const CHDDVDMenuTransitionMapper& transitions = mMapper.TransitionMapper();

    // The title set's menus share one frame rate, and so one time-code format.
    ETimeCodeFormat format = mProject->isNTSC() ? kTimeCode2997 : kTimeCode25;
    if (numMenus > 0)
        format = CHDDVDMenuCompiler::MenuVobuTimeCodeFormat(hdMenuFrameRate(*mProject, mMapper, vtsIndex));
    CHDVobuTable vobus(format);

    HDMenuCompilerInfoStruct info;
    info.AllocateMaps((kHDMenuCellsPerMenu * numMenus + transitions.GetNumEntries(vtsIndex)) * languages);
    info.vobuTable = &vobus;
    info.vtsi = &vtsi;
    info.vtsIndex = vtsIndex;
    info.buildFolder = mTargetDir;
    info.callStruct = ProgressCallStruct();
    if (const uint32_t status = InstallVTSRouterPGCs())
        return status;
    SendMessageCode(COMP_MENU_PGC_LOG_MSG_HD);

    for (uint32_t m = first; m < first + numMenus; ++m) {
        const DVDOID menu = mMapper.GetSortedMenuID(m);
        TSAssert(menu && "menuID");
        SetSupplementalErrorString(mProject->getMenuName(menu));
        // Each menu is announced on the progress sheet; a Stop clicked meanwhile ends the step here.
        if (const uint32_t status = UpdateProgessDlg(eProgressPhaseInitializing, menu, 0, 0))
            return status;
        std::unique_ptr<CHDDVDMenuCompiler> compiler;
        if (mProject->isLayeredMenu(menu))
            compiler = std::make_unique<CHDDVDLayeredMenuCompiler>(mProject, mMapper, mMuxRefCon, &info.callStruct);
        else if (mProject->isMenuRenderedInAnyLanguage(menu))
            compiler = std::make_unique<CHDDVDRenderedMenuCompiler>(mProject, mMapper, mMuxRefCon, mMenuCheckSums.get(),
                                                                    &info.callStruct, mRebuildAll ? 1 : 0);
        else if (mProject->isMenuMotion(menu, 0))
            compiler = std::make_unique<CHDDVDMotionMenuCompiler>(mProject, mMapper, mMuxRefCon, &info.callStruct);
        else
            compiler = std::make_unique<CHDDVDMenuCompiler>(mProject, mMapper, mMuxRefCon, &info.callStruct);
        unsigned long cellsAdded = 0;
        const uint32_t status = compiler->DoCompileMenu(m, &info, cellsAdded);
        AppendWarnings(*compiler);
        if (status)
            return status;
    }
    if (transitions.GetNumEntries(vtsIndex) > 0) {
        CHDDVDMenuTransitionCompiler transitionCompiler(mProject, mMapper, mMuxRefCon, mTransitionCheckSums.get(),
                                                        &info.callStruct);
        const uint32_t status = transitionCompiler.CreateVTSTransitions(&info, mRebuildAll);
        AppendWarnings(transitionCompiler);
        if (status)
            return status;
    }

    // A title set without menus: the stand-in still is its one menu, one cell over the whole EVO.
    bool standInWritten = false;
    if (numMenus == 0) {
        if (!mProject->isDiskAbstractVTSAllocation())
            SendMessageCode(COMP_NO_MENUS_EXIST_LOG_MSG_HD, eCompilerWarningMessage);
        vobus.SetTCFormat(mMapper.GetDummyVOBDefaultTimecodeFormat(vtsIndex));
        if (const uint32_t status = GenerateDummyVOB(mHDVideoFolder, vtsIndex, kHDMenuDomain,
                                                     mMapper.GetResolutionSpecForDummyVOB(vtsIndex).get(), &vobus))
            return status;
        standInWritten = true;
        info.cellStartMap[0] = 0;
        info.cellStopMap[0] = vobus.GetTotalBlocks() ? vobus.GetTotalBlocks() - 1 : 0;
        info.vobIDMap[0] = 1;
        info.numMapCells = 1;
    }

    // The title set's menu tables.
    vtsi.SetMenuVOBLength(vobus.GetTotalBlocks());
    std::vector<uint32_t> starts(vobus.GetNumVobus());
    for (uint32_t i = 0; i < vobus.GetNumVobus(); ++i)
        starts[i] = vobus.GetVobuStartBlock(i);
    if (const uint32_t status = vtsi.mVtsmVobuAdmap.SetVobuMap(starts.data(), uint32_t(starts.size())))
        return status;
    vtsi.mVtsmCAdt.SetNumVobIDs(
        uint16_t(std::max<uint32_t>(numMenus, 1) * languages + transitions.GetNumVOBEntries(vtsIndex)));
    if (const uint32_t status = vtsi.mVtsmCAdt.SetCellMap(info.cellStartMap.data(), info.cellStopMap.data(),
                                                          info.vobIDMap.data(), uint16_t(info.numMapCells)))
        return status;
    vtsi.SetHasMenu(true);
    info.cellStartMap = {};
    info.cellStopMap = {};
    info.vobIDMap = {};
    // Menus that wrote no video still leave a menu EVO behind: the stand-in.
    if (info.evoFileLength == 0 && !standInWritten) {
        CHDVobuTable standIn(mMapper.GetDummyVOBDefaultTimecodeFormat(vtsIndex));
        if (const uint32_t status = GenerateDummyVOB(mHDVideoFolder, vtsIndex, kHDMenuDomain,
                                                     mMapper.GetResolutionSpecForDummyVOB(vtsIndex).get(), &standIn))
            return status;
    }
    return vtsIndex == 0 ? GenerateDummyVMGMVideo() : 0;
}

uint32_t CHDCompileController::GenerateDummyVMGMVideo()
{
    const ETimeCodeFormat format = mMapper.GetNumVTSMenus(0) > 0
                                       ? CHDDVDMenuCompiler::MenuVobuTimeCodeFormat(hdMenuFrameRate(*mProject, mMapper, 0))
                                       : mMapper.GetDummyVOBDefaultTimecodeFormat(0);
    CHDVobuTable vobus(format);
    if (const uint32_t status = GenerateDummyVOB(mHDVideoFolder, 0, kHDVMGMenuDomain,
                                                 mMapper.GetResolutionSpecForDummyVOB(0).get(), &vobus))
        return status;

    const uint32_t blocks = vobus.GetTotalBlocks();
    mVmgi->mVmgiMat.SetNumSubpictureStreams(0);
    if (const uint32_t status = mVmgi->mVmgmVobuAdmap.SetVobuMap(vobus))
        return status;
    mVmgi->mVmgmCAdt.SetNumVobIDs(1);
    const suint32 start = suint32::From(0), last = suint32::From(blocks ? blocks - 1 : 0);
    if (const uint32_t status = mVmgi->mVmgmCAdt.SetCellMap(&start, &last, nullptr, 1))
        return status;
    mVmgi->SetVOBBlockLength(blocks);
    mVmgi->mVmgmPgciUT.SetTimeCodeFormat(0, format);
    return 0;
}
