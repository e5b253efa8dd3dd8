// The compile-and-multiplex step of the HD build: the video manager's header and tables, the menu
// language units of every title set, the navigation PGCs (first play, title PGC, relays, the T16
// router, the command sequences, the title-set routers, the target PGCs), every title set's menus and
// then the movies. The navigation PGCs are the DVD-Video build's (TNavigationPGCs) over the HD tables,
// the HD script assembler and the HD first-play record.
#include "HDCompiler/CHDCompileController.h"

#include "Compiler/NavigationPGCsImpl.h"
#include "Compiler/TextDataFill.h"
#include "HDCompiler/CHDPGCI.h"
#include "HDCompiler/CHDPGCITables.h"
#include "HDCompiler/CHDScriptAssembler.h"
#include "HDCompiler/CHDVmgi.h"
#include "HDCompiler/CHDVtsi.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <algorithm>

// The HD DVD tables.
struct HDNavKind {
    using PGC = CHDPGCI;
    using VmgmUnits = CHDVmgmPgciUT;
    using VtsmUnits = CHDVtsmPgciUT;
    using Mapper = CHDDVDMapper;
    using Assembler = CHDScriptAssembler;
    using Domain = E_HDNavDomain;
    static constexpr Domain kMenuDomain = kHDNavDomainVTSM;
    // Bit 7 of the playback time's seconds byte tells an NTSC project; bit 7 of its frames byte is set.
    static void MarkFirstPlay(CHDPGCI& pgc, bool ntsc)
    {
        uint8_t* time = pgc.mGI.bytes + HD_PGC_GI::kPlaybackTime;
        time[2] = uint8_t((time[2] & 0x7F) | (ntsc ? 0x80 : 0));
        time[3] = uint8_t(time[3] | 0x80);
    }
};

template class TNavigationPGCs<HDNavKind>;

namespace {

constexpr uint32_t kHDVmgInfoLogMsg = 0x4103000Au;
constexpr uint32_t kHDMenusCreatedLogMsg = 0x4103001Eu;
constexpr uint32_t kHDTitlesCreatedLogMsg = 0x41030028u;
constexpr uint32_t kHDVtsmPGCsCreatedLogMsg = 0x41030029u;
// Regions 1-6 and 8: a disc must play in one of them.
constexpr uint32_t kHDRegionBits = 0xBF;

uint32_t hdNavLanguages(const DVDCompileProject& project)
{
    return std::max<uint32_t>(project.getNumDiskLanguages(), 1);
}

} // namespace

TNavigationPGCs<HDNavKind> CHDCompileController::Navigation()
{
    TNavigationPGCs<HDNavKind> navigation(mMapper, mProject, this);
    std::vector<CHDVtsmPgciUT*> menus;
    for (const auto& vtsi : mVtsi)
        menus.push_back(vtsi ? &vtsi->mVtsmPgciUT : nullptr);
    navigation.SetTables(&mVmgi->mVmgmPgciUT, &mVmgi->mVmgiMat.mFirstPlayPGC, std::move(menus));
    return navigation;
}

void CHDCompileController::MakeTitleSetTables()
{
    if (mVtsi.size() < mMapper.GetNumVTS())
        mVtsi.resize(mMapper.GetNumVTS());
    for (auto& vtsi : mVtsi)
        if (!vtsi) {
            vtsi = std::make_unique<CHDVtsi>();
            vtsi->mMessenger = this; // a title set's compile names what it refuses in the log
        }
}

uint32_t CHDCompileController::CompileFirstPlay()
{
    return Navigation().CompileFirstPlay(mProject->isNTSC(), hdNavLanguages(*mProject));
}

uint32_t CHDCompileController::CompileTitlePGC()
{
    return Navigation().CompileTitlePGC();
}

uint32_t CHDCompileController::InstallVMGMRelayPGCs()
{
    return Navigation().InstallVMGMRelayPGCs();
}

uint32_t CHDCompileController::CompileCmdSeqPGCs(uint8_t vtsIndex)
{
    return Navigation().CompileCmdSeqPGCs(vtsIndex, hdNavLanguages(*mProject));
}

uint32_t CHDCompileController::InstallNavCmdSequence(CHDPGCI* pgc, uint8_t vtsIndex, uint64_t scriptID,
                                                     E_HDNavDomain domain, uint8_t preCommands,
                                                     uint64_t preScriptTarget)
{
    return Navigation().InstallNavCmdSequence(pgc, vtsIndex, scriptID, domain, preCommands, preScriptTarget);
}

uint32_t CHDCompileController::InstallVTSRouterPGCs()
{
    return Navigation().InstallVTSRouterPGCs(hdNavLanguages(*mProject));
}

uint32_t CHDCompileController::CompileTmpParentalPGCs()
{
    return Navigation().CompileTmpParentalPGCs();
}

uint32_t CHDCompileController::CompileVMGMTargetPGCs()
{
    return Navigation().CompileVMGMTargetPGCs();
}

uint32_t CHDCompileController::DoCompileAndMux()
{
    TSAssert(mIsPrecompiled && "mIsPrecompiled");
    SendMessageCode(kHDVmgInfoLogMsg);
    // The sheet names this step as the DVD-Video build does (it would go on naming the encode), and a
    // stop asked for meanwhile ends the build before it.
    mProgress->Announce(GetLocString(QStringLiteral("Navigation_Label")));
    if (StopRequested())
        return COMP_BUILD_CANCELLED_LOG_MSG;
    MakeTitleSetTables();
    const uint32_t numVts = mMapper.GetNumVTS();
    const uint32_t languages = hdNavLanguages(*mProject);
    auto languageCode = [this](uint32_t k) { return mProject->getLanguageCode(mProject->getDiskLanguageID(k)); };

    // The manager's header: provider, side and region.
    const QString provider = mProject->getDiskProviderID();
    mVmgi->mVmgiMat.SetProviderID((provider.isEmpty() ? mProject->getDiskName() : provider).toStdString());
    mVmgi->mVmgiMat.SetSide(mProject->getDiskSide());
    if ((mProject->getDiskRegionCode() & kHDRegionBits) == 0)
        return COMP_INVALID_REGION;

    // Its video, parental table and menu language unit.
    mVmgi->mVmgiMat.SetVideoAttribute(mMapper.GetResolutionSpecForDummyVOB(0).get());
    const uint8_t level = uint8_t(mProject->getDiskRatingLevel());
    const bool temporary = mProject->isDiskTempParentalCheck();
    if (const uint32_t status = mVmgi->mPtlMait.SetNumVTSTitles(uint8_t(numVts)))
        return status;
    mVmgi->mPtlMait.SetPTL(level, temporary);
    const uint16_t parental = CHDPtlMait::GetIDFld(level, temporary);
    CHDVmgmPgciUT& vmgm = mVmgi->mVmgmPgciUT;
    vmgm.SetNumLUs(1);
    if (const uint16_t code = languageCode(0))
        vmgm.SetLUCode(0, uint8_t(code >> 8), uint8_t(code));
    vmgm.SetNumPGCs(0, uint16_t(mMapper.GetNumVMGMPGCs()), uint16_t(CHDDVDMapper::GetVMGMTitlePGC()), parental);

    if (mProject->isDiskAccessTextData() || mProject->isDiskTextInfo())
        if (const uint32_t status = mVmgi->mTxtDtMg.SetupDVDTextData(*mProject, mMapper,
                                                                     TextDataFill::LogRefusal(*this, mProject)))
            return status;

    // Every title set's menu language units, one per disc language.
    for (uint32_t v = 0; v < numVts; ++v) {
        CHDVtsmPgciUT& units = mVtsi[v]->mVtsmPgciUT;
        units.SetNumLUs(uint16_t(languages));
        const uint32_t pgcs = mMapper.GetNumVTSMPGCs(v);
        for (uint32_t k = 0; k < languages; ++k) {
            if (const uint16_t code = languageCode(k))
                units.SetLUCode(uint16_t(k), uint8_t(code >> 8), uint8_t(code));
            units.SetNumPGCs(uint16_t(k), uint16_t(pgcs), uint16_t(mMapper.GetRootMenuPGC(v)), parental);
            SendMessageCodeWithArgs(kHDVtsmPGCsCreatedLogMsg, eCompilerInformationMessage, int(pgcs), int(v + 1));
        }
    }

    if (const uint32_t status = CompileFirstPlay())
        return status;
    if (const uint32_t status = CompileTitlePGC())
        return status;
    SendMessageCodeWithArgs(kHDMenusCreatedLogMsg, eCompilerInformationMessage, int(mMapper.GetNumMenus()));
    // Every title set's scripts are assembled, so that the log names every script that is too long.
    uint32_t commandFailure = 0;
    for (uint32_t v = 0; v < numVts; ++v)
        if (const uint32_t status = CompileCmdSeqPGCs(uint8_t(v)); status && !commandFailure)
            commandFailure = status;
    if (commandFailure)
        return commandFailure;
    for (uint32_t v = 0; v < numVts; ++v)
        if (const uint32_t status = CompileVTSMenus(uint8_t(v)))
            return status;
    if (const uint32_t status = CompileTmpParentalPGCs())
        return status;
    if (StopRequested() || mMapper.GetNumTitles() == 0)
        return 0;

    SendMessageCodeWithArgs(kHDTitlesCreatedLogMsg, eCompilerInformationMessage, int(numVts),
                            int(mMapper.GetNumTitles()));
    if (const uint32_t status = CompileVMGMTargetPGCs())
        return status;
    return CompileMovieStreams();
}
