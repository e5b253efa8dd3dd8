// The title-set menu step of the HD build: every menu of one title set through its menu compiler
// into the title set's "HV%03dM01.EVO", then the set's menu cell address table, menu VOBU map and
// menu sector count.
#include "HDCompiler/CHDCompileController.h"

#include "HDCompiler/CHDDVDLayeredMenuCompiler.h"
#include "HDCompiler/CHDDVDMenuCompiler.h"
#include "HDCompiler/CHDDVDMenuTransitionCompiler.h"
#include "HDCompiler/CHDDVDMotionMenuCompiler.h"
#include "HDCompiler/CHDDVDRenderedMenuCompiler.h"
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

uint32_t CHDCompileController::CompileVTSMenus(uint8_t vtsIndex)
{
    if (vtsIndex >= mVtsi.size() || !mVtsi[vtsIndex])
        return COMP_GENERAL_ERR;
    CHDVtsi& vtsi = *mVtsi[vtsIndex];
    const uint32_t numMenus = mMapper.GetNumVTSMenus(vtsIndex);
    const uint32_t first = mMapper.GetVTSFirstMenuIndex(vtsIndex);
    const uint32_t languages = std::max<uint32_t>(mProject->getNumDiskLanguages(), 1);

    // The title set's menus share one frame rate, and so one time-code format.
    ETimeCodeFormat format = mProject->isNTSC() ? kTimeCode2997 : kTimeCode25;
    if (numMenus > 0) {
        int32_t width = 0, height = 0;
        double rate = 0;
        mProject->getMenuSpec(mMapper.GetSortedMenuID(first), width, height, rate);
        format = CHDDVDMenuCompiler::MenuTimeCodeFormat(rate);
    }
    CHDVobuTable vobus(format);

    HDMenuCompilerInfoStruct info;
    info.AllocateMaps((kHDMenuCellsPerMenu * numMenus + mMapper.TransitionMapper().GetNumEntries(vtsIndex)) * languages);
    info.vobuTable = &vobus;
    info.vtsi = &vtsi;
    info.vtsIndex = vtsIndex;
    info.buildFolder = mTargetDir;
    info.callStruct = ProgressCallStruct();
    SendMessageCode(COMP_MENU_PGC_LOG_MSG_HD);

    for (uint32_t m = first; m < first + numMenus; ++m) {
        const DVDOID menu = mMapper.GetSortedMenuID(m);
        TSAssert(menu && "menuID");
        SetSupplementalErrorString(mProject->getMenuName(menu));
        UpdateProgessDlg(eProgressPhaseInitializing, menu, 0, 0);
        if (StopRequested())
            return COMP_BUILD_CANCELLED_LOG_MSG;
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
    if (mMapper.TransitionMapper().GetNumEntries(vtsIndex) > 0) {
        CHDDVDMenuTransitionCompiler transitions(mProject, mMapper, mMuxRefCon, mTransitionCheckSums.get(),
                                                 &info.callStruct);
        const uint32_t status = transitions.CreateVTSTransitions(&info, mRebuildAll);
        AppendWarnings(transitions);
        if (status)
            return status;
    }
    if (numMenus == 0) {
        if (!mProject->isDiskAbstractVTSAllocation())
            SendMessageCode(COMP_NO_MENUS_EXIST_LOG_MSG_HD, eCompilerWarningMessage);
        return RefuseStepNotAvailable("dummy menu VOB");
    }

    // The title set's menu tables.
    vtsi.SetMenuVOBLength(vobus.GetTotalBlocks());
    std::vector<uint32_t> starts(vobus.GetNumVobus());
    for (uint32_t i = 0; i < vobus.GetNumVobus(); ++i)
        starts[i] = vobus.GetVobuStartBlock(i);
    if (const uint32_t status = vtsi.mVtsmVobuAdmap.SetVobuMap(starts.data(), uint32_t(starts.size())))
        return status;
    vtsi.mVtsmCAdt.SetNumVobIDs(uint16_t(info.numVOBs));
    if (const uint32_t status = vtsi.mVtsmCAdt.SetCellMap(info.cellStartMap.data(), info.cellStopMap.data(),
                                                          info.vobIDMap.data(), uint16_t(info.numMapCells)))
        return status;
    vtsi.SetHasMenu(true);
    if (info.evoFileLength == 0)
        return RefuseStepNotAvailable("dummy menu VOB");
    return 0;
}
