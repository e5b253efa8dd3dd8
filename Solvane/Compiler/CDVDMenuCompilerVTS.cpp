// The title-set menu step of the build: every menu of one title set through a menu compiler, then
// the set's menu cell address table, menu VOBU map and menu VOB size.
#include "Compiler/CCompileController.h"
#include "Compiler/CCompileControllerLink.h"
#include "Compiler/CDVDLayeredMenuCompiler.h"
#include "Compiler/CDVDMenuCompiler.h"
#include "Compiler/CDVDMenuTransitionCompiler.h"
#include "Compiler/CDVDMotionMenuCompiler.h"
#include "Compiler/CDVDRenderedMenuCompiler.h"
#include "Compiler/CVobuTable.h"
#include "Compiler/CVtsi.h"
#include "Compiler/DummyVob.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QDir>

namespace {
constexpr uint32_t COMP_MENU_PGC_LOG_MSG = 0x4103000Fu;
constexpr uint32_t COMP_NO_MENUS_EXIST_LOG_MSG = 0x41030027u;
constexpr uint32_t kCellsPerMenu = 74;
} // namespace

uint32_t CCompileController::CompileVTSMenus(unsigned char vtsIndex)
{
    // The menu language units and the routers come with the navigation tables.
    if (const uint32_t status = CompileNavigationTables())
        return status;
    CBuildTables& tables = BuildTables();
    if (vtsIndex >= tables.vtsi.size())
        return CDVDMenuCompiler::COMP_INTERNAL_ERR;
    CVtsi& vtsi = *tables.vtsi[vtsIndex];
    const bool ntsc = mProject->isNTSC();
    CVobuTable vobus(ntsc ? kTimeCode2997 : kTimeCode25);

    const uint32_t numMenus = mDVDMapper.GetNumVTSMenus(vtsIndex);
    const uint32_t languages = std::max<uint32_t>(mProject->getNumDiskLanguages(), 1);
    const CDVDMenuTransitionMapper& transitions = mDVDMapper.TransitionMapper();
    MenuCompilerInfoStruct info;
    info.AllocateMaps((kCellsPerMenu * numMenus + transitions.GetNumEntries(vtsIndex)) * languages);
    info.vobuTable = &vobus;
    info.vtsInfo = &vtsi;
    info.vtsIndex = vtsIndex;
    info.videoTSFolder = VideoTSPath();
    info.progressCall = ProgressCallStruct();
    SendMessageCode(COMP_MENU_PGC_LOG_MSG);

    const uint32_t first = mDVDMapper.GetVTSFirstMenuIndex(vtsIndex);
    for (uint32_t m = first; m < first + numMenus; ++m) {
        const DVDOID menu = mDVDMapper.GetSortedMenuID(m);
        TSAssert(menu && "menuID");
        SetSupplementalErrorString(mProject->getMenuName(menu));
        // Each menu is announced on the progress sheet; a Stop clicked meanwhile ends the step here.
        if (const uint32_t status = UpdateProgessDlg(eProgressPhaseInitializing, menu, 0, 0))
            return status;
        // The menu's kind chooses its compiler; a layered menu's comes before any other.
        std::unique_ptr<CDVDMenuCompiler> chosen;
        if (mProject->isLayeredMenu(menu))
            chosen = std::make_unique<CDVDLayeredMenuCompiler>(mProject, mDVDMapper, mBuildOption, &info.progressCall);
        else if (mProject->isMenuRenderedInAnyLanguage(menu))
            chosen = std::make_unique<CDVDRenderedMenuCompiler>(mProject, mDVDMapper, mBuildOption, &MenuCheckSums(),
                                                                &info.progressCall, mRebuildAll);
        else if (mProject->isMenuMotion(menu, 0))
            chosen = std::make_unique<CDVDMotionMenuCompiler>(mProject, mDVDMapper, mBuildOption, &info.progressCall);
        else
            chosen = std::make_unique<CDVDMenuCompiler>(mProject, mDVDMapper, mBuildOption, &info.progressCall);
        unsigned long cellsAdded = 0;
        const uint32_t status = chosen->DoCompileMenu(m, &info, cellsAdded);
        AppendWarnings(*chosen);
        if (status)
            return status;
    }
    // The transitions of the title set's buttons and time-outs follow its menus in the menu VOB.
    if (transitions.GetNumEntries(vtsIndex) > 0) {
        CDVDMenuTransitionCompiler compiler(mProject, mDVDMapper, mBuildOption, &TransitionCheckSums(),
                                            &info.progressCall);
        const uint32_t status = compiler.CreateVTSTransitions(&info, mRebuildAll != 0);
        AppendWarnings(compiler);
        if (status)
            return status;
    }

    vtsi.SetMenuVOBAudio(info.audioMuxed);
    if (numMenus == 0) {
        if (!mProject->isDiskAbstractVTSAllocation())
            SendMessageCode(COMP_NO_MENUS_EXIST_LOG_MSG, eCompilerWarningMessage);
        // The title set's placeholder menu describes the dummy VOB.
        if (const uint32_t status = GenerateDummyVOB(mVideoTSPath, vtsIndex, DummyVob::kVTSMDomain))
            return status;
    } else {
        if (const uint32_t status = CDVDMenuCompiler::FinishTitleSetMenus(
                info, uint16_t(numMenus * languages + transitions.GetNumVOBEntries(vtsIndex))))
            return status;
        // Nothing was multiplexed: the cells point into the dummy VOB.
        if (vobus.GetEndSCR() == 0)
            if (const uint32_t status = GenerateDummyVOB(mVideoTSPath, vtsIndex, DummyVob::kVTSMDomain))
                return status;
    }
    return vtsIndex == 0 ? GenerateDummyVMGMVideo(tables.vmgi) : 0;
}
