// The build's information tables: the video manager and its navigation PGCs, the link step that lays
// every table out on sectors and the write step that writes VIDEO_TS.IFO, the title sets' IFOs and
// their backups.
#include "Compiler/CCompileController.h"
#include "Compiler/CCompileControllerLink.h"
#include "Compiler/CCellManager.h"
#include "Compiler/CCompileControllerNavigation.h"
#include "Compiler/CDVDRenderedMenuCompiler.h"
#include "Compiler/CDVDTransitionGenerator.h"
#include "Compiler/CEncodeCheckSum.h"
#include "Compiler/DummyVob.h"
#include "Compiler/InformationFileWriter.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t COMP_VMG_INFO_LOG_MSG = 0x4103000Au;
constexpr uint32_t COMP_LINKING_VMG_LOG_MSG = 0x41030017u;
constexpr uint32_t COMP_LINKING_VTS_N_LOG_MSG = 0x41030018u;
constexpr uint32_t COMP_WRITING_VTS_N_LOG_MSG = 0x41030019u;
constexpr uint32_t COMP_WRITING_VMG_LOG_MSG = 0x4103001Au;
constexpr uint32_t COMP_N_MENUS_CREATED_LOG_MSG = 0x4103001Eu;
constexpr uint32_t COMP_N_VTS_N_TITLES_CREATED_LOG_MSG = 0x41030028u;
constexpr uint32_t COMP_CREATED_N_PGC_IN_VTSM_LOG_MSG = 0x41030029u;

// The region-management byte: playable in every region.
constexpr uint8_t kAllRegions = 0xBF;

PGC_SP_PLTSET_STRUCT blackPalette()
{
    PGC_SP_PLTSET_STRUCT palette;
    CVtsi::TranslatePalette(nullptr, 0, palette);
    return palette;
}

} // namespace

void CCompileController::BuildTablesDeleter::operator()(CBuildTables* tables) const
{
    delete tables;
}

CBuildTables& CCompileController::BuildTables()
{
    if (!mBuildTables) {
        mBuildTables.reset(new CBuildTables);
        auto units = std::make_unique<CVmgmPgciUT>();
        mBuildTables->vmgmUnits = units.get();
        mBuildTables->vmgi.SetVmgmPgciUT(std::move(units));
    }
    const uint32_t titleSets = mDVDMapper.GetNumVTS();
    while (mBuildTables->vtsi.size() < titleSets) {
        // A title set's compile reports its refusals in the build log.
        mBuildTables->vtsi.push_back(std::make_unique<CVtsi>());
        mBuildTables->vtsi.back()->mMessenger = this;
    }
    return *mBuildTables;
}

uint32_t CCompileController::CompileNavigationTables()
{
    CBuildTables& tables = BuildTables();
    if (tables.navigationCompiled)
        return 0;
    tables.navigationCompiled = true;
    SendMessageCode(COMP_VMG_INFO_LOG_MSG);
    // The sheet names this step (it would go on naming the encode otherwise), and a stop asked for
    // meanwhile ends the build before it.
    mProgress->Announce(CDVDCompileMessenger::GetLocString(QStringLiteral("Navigation_Label")));
    if (StopRequested())
        return COMP_BUILD_CANCELLED_LOG_MSG;
    const bool ntsc = mProject->isNTSC();
    const uint32_t numVts = mDVDMapper.GetNumVTS();
    const uint32_t numLanguages = std::max<uint32_t>(mProject->getNumDiskLanguages(), 1);
    auto languageCode = [this](uint32_t k) { return mProject->getLanguageCode(mProject->getDiskLanguageID(k)); };

    // The video manager's own fields.
    CVmgi& vmgi = tables.vmgi;
    const QString provider = mProject->getDiskProviderID();
    vmgi.mVmgiMat.SetProviderID((provider.isEmpty() ? mProject->getDiskName() : provider).toStdString());
    vmgi.mVmgiMat.SetSide(mProject->getDiskSide());
    vmgi.mVmgiMat.SetRMA(kAllRegions);
    vmgi.mVmgiMat.SetTVSystem(!ntsc);
    vmgi.mVmgiMat.SetAspectRatio(EDVDAspectRatio(mDVDMapper.GetVMGMAspecRatio()));
    if (const uint32_t status = vmgi.SetNumVTSs(uint16_t(numVts)))
        return status;
    vmgi.mPtlMait.SetNumVTSTitles(uint8_t(numVts));
    const auto ratingLevel = uint8_t(mProject->getDiskRatingLevel());
    const bool temporaryCheck = mProject->isDiskTempParentalCheck();
    vmgi.mPtlMait.SetPTL(ratingLevel, temporaryCheck);
    const uint16_t parentalField = CPtlMait::GetIDFld(ratingLevel, temporaryCheck);

    // One language unit of video manager menus, in the first disc language.
    CVmgmPgciUT& vmgm = *tables.vmgmUnits;
    vmgm.SetNumLUs(1);
    const uint16_t first = languageCode(0);
    if (first)
        vmgm.SetLUCode(0, uint8_t(first >> 8), uint8_t(first));
    vmgm.SetNumPGCs(0, uint16_t(mDVDMapper.GetNumVMGMPGCs()), CDVDMapper::GetVMGMTitlePGC(), parentalField);

    if (mProject->isDiskAccessTextData() || mProject->isDiskTextInfo())
        if (const uint32_t status = SetupDVDTextData(vmgi.mTxtDtMg))
            return status;

    // The menu language units of every title set, one per disc language.
    std::vector<CVtsmPgciUT*> vtsm;
    for (uint32_t v = 0; v < numVts; ++v) {
        CVtsmPgciUT& units = tables.vtsi[v]->MenuPGCs();
        units.SetNumLUs(uint16_t(numLanguages));
        for (uint32_t k = 0; k < numLanguages; ++k) {
            const uint16_t code = languageCode(k);
            if (code)
                units.SetLUCode(uint16_t(k), uint8_t(code >> 8), uint8_t(code));
            const uint32_t pgcs = mDVDMapper.GetNumVTSMPGCs(v);
            units.SetNumPGCs(uint16_t(k), uint16_t(pgcs), uint16_t(mDVDMapper.GetRootMenuPGC(v)), parentalField);
            SendMessageCodeWithArgs(COMP_CREATED_N_PGC_IN_VTSM_LOG_MSG, eCompilerInformationMessage, int(pgcs),
                                    int(v + 1));
        }
        vtsm.push_back(&units);
    }

    CNavigationPGCs navigation(mDVDMapper, mProject, this);
    navigation.SetTables(tables.vmgmUnits, &vmgi.mVmgiMat.mFirstPlayPGC, vtsm);
    if (const uint32_t status = navigation.CompileFirstPlay(ntsc, numLanguages))
        return status;
    if (const uint32_t status = navigation.CompileTitlePGC())
        return status;
    SendMessageCodeWithArgs(COMP_N_MENUS_CREATED_LOG_MSG, eCompilerInformationMessage, int(mDVDMapper.GetNumMenus()));
    uint32_t status = 0;
    for (uint32_t v = 0; v < numVts; ++v) {
        const uint32_t result = navigation.CompileCmdSeqPGCs(uint8_t(v), numLanguages);
        if (status == 0)
            status = result;
    }
    if (status)
        return status;
    if (const uint32_t result = navigation.InstallVTSRouterPGCs(numLanguages))
        return result;
    if (const uint32_t result = navigation.CompileTmpParentalPGCs())
        return result;
    if (!StopRequested() && mDVDMapper.GetNumTitles() > 0) {
        SendMessageCodeWithArgs(COMP_N_VTS_N_TITLES_CREATED_LOG_MSG, eCompilerInformationMessage, int(numVts),
                                int(mDVDMapper.GetNumTitles()));
        if (const uint32_t result = navigation.CompileVMGMTargetPGCs())
            return result;
    }
    return 0;
}

uint32_t CCompileController::SetupStandInTitles()
{
    CBuildTables& tables = BuildTables();
    const bool ntsc = mProject->isNTSC();
    for (uint32_t v = 0; v < tables.vtsi.size(); ++v) {
        CVtsi& vtsi = *tables.vtsi[v];
        if (vtsi.TitlePGCs().GetNumPGCs() != 0)
            continue;
        // The stand-in still: one VOBU, one cell, per playlist a title of one chapter.
        CVobuTable still(ntsc ? kTimeCode2997 : kTimeCode25);
        DummyVob::FillVobuTable(still, ntsc);
        const uint16_t playlists = std::max<uint16_t>(mDVDMapper.GetNumPlaylistsInMovie(uint16_t(v)), 1);
        vtsi.SetTitleVOBLength(still.GetTotalBlocks());
        vtsi.SetupStillTitles(playlists, still, !ntsc);
        CCellManager cells(still);
        cells.FillCellAddressTable(vtsi.mVtsCAdt);
        vtsi.SetupVobuAdmap(&still);
        // Each title is the still, shorter than a second: its time map has no entry (and no time unit).
        if (const uint32_t status = vtsi.TimeMaps().SetNumMaps(playlists))
            return status;
        for (uint16_t p = 0; p < playlists; ++p)
            vtsi.TimeMaps().SetTMU(p, 0);
        if (mDVDMapper.GetNumVTSMenus(v) == 0)
            vtsi.SetupPlaceholderMenu(!ntsc, blackPalette());
        if (const uint32_t status = GenerateDummyVOB(mVideoTSPath, v, DummyVob::kVTSTitleDomain))
            return status;
    }
    return 0;
}

uint32_t CCompileController::SetupTitleSearchPointers()
{
    CBuildTables& tables = BuildTables();
    CVmgi& vmgi = tables.vmgi;
    // The movie compile fills them when it has run.
    if (vmgi.mTTSrpt.GetNumSRPs() != 0)
        return 0;
    const uint32_t titles = mDVDMapper.GetNumTitles();
    vmgi.mTTSrpt.SetNumSRPs(uint16_t(titles));
    if (const uint32_t status = vmgi.mTTSrpt.AllocSRPs())
        return status;
    // The manager's size settles where the first title set starts.
    vmgi.PreCompile();
    uint32_t start = vmgi.VMGSize();
    for (uint32_t v = 0; v < tables.vtsi.size(); ++v) {
        CVtsi& vtsi = *tables.vtsi[v];
        vmgi.mVtsAtrt.CopyFromVTS(uint16_t(v), &vtsi.mVtsiMat);
        const uint16_t playlists = vtsi.mPTTSrpt.GetNumTTUs();
        for (uint16_t p = 0; p < playlists; ++p) {
            const uint16_t title = mDVDMapper.GetTitleIndex(uint16_t(v), p);
            if (title >= titles)
                continue;
            vmgi.mTTSrpt.SetSRP(title, uint8_t(v + 1), uint8_t(p + 1), start, std::max<uint16_t>(vtsi.mPTTSrpt.GetNumPtts(p), 1),
                                1, 0, false, 0, true, true);
        }
        start += vtsi.VTSSize();
    }
    return 0;
}

uint32_t CCompileController::DoLink()
{
    SendMessageCode(COMP_LINKING_VMG_LOG_MSG);
    TSAssert(mIsPrecompiled && "mIsPrecompiled");
    if (const uint32_t status = CompileNavigationTables())
        return status;
    if (const uint32_t status = SetupStandInTitles())
        return status;
    CBuildTables& tables = BuildTables();
    for (uint32_t v = 0; v < tables.vtsi.size(); ++v) {
        SendMessageCodeWithArgs(COMP_LINKING_VTS_N_LOG_MSG, eCompilerInformationMessage, int(v + 1));
        tables.vtsi[v]->PreCompile();
    }
    if (const uint32_t status = SetupTitleSearchPointers())
        return status;
    return tables.vmgi.PreCompile();
}

uint32_t CCompileController::WriteInformationFile(const QString& name, CDVDClass& table)
{
    return InformationFile::Write(QDir(mVideoTSPath).filePath(name), table);
}

uint32_t CCompileController::DoWrite()
{
    TSAssert(mIsPrecompiled && "mIsPrecompiled");
    CBuildTables& tables = BuildTables();
    for (uint32_t v = 0; v < tables.vtsi.size(); ++v) {
        const QString base = QString::asprintf("VTS_%02u_0", v + 1);
        SendMessageCodeWithArgs(COMP_WRITING_VTS_N_LOG_MSG, eCompilerInformationMessage, int(v + 1));
        if (const uint32_t status = WriteInformationFile(base + QStringLiteral(".IFO"), *tables.vtsi[v]))
            return status;
        if (const uint32_t status = WriteInformationFile(base + QStringLiteral(".BUP"), *tables.vtsi[v]))
            return status;
    }
    SendMessageCode(COMP_WRITING_VMG_LOG_MSG);
    if (const uint32_t status = WriteInformationFile(QStringLiteral("VIDEO_TS.IFO"), tables.vmgi))
        return status;
    if (const uint32_t status = WriteInformationFile(QStringLiteral("VIDEO_TS.BUP"), tables.vmgi))
        return status;
    RemoveUnusedIntermediateFiles();
    return 0;
}

void CCompileController::RemoveUnusedIntermediateFiles()
{
    DVDProject* project = mProject ? mProject->dvdProject() : nullptr;
    CDVDRenderedMenuCompiler::RemoveUnusedIntermediateFiles(project, mVideoTSPath, mMenuCheckSums.get());
    if (mTransitionCheckSums)
        CDVDTransitionGenerator::RemoveUnusedIntermediateFiles(project, mVideoTSPath, *mTransitionCheckSums);
}
