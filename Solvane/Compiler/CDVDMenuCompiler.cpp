#include "Compiler/CDVDMenuCompiler.h"

#include "Compiler/CDVDMapper.h"
#include "Compiler/CPGCI.h"
#include "Compiler/CPGCITables.h"
#include "Compiler/CVobuTable.h"
#include "Compiler/CVtsi.h"
#include "Compiler/MenuCompileSteps.h"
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
    uint32_t reps[3];
    mNumAspectReps = MenuAspectRepresentations(mProject->getMenuAspectRatio(mMenuID), reps);
    for (int k = 0; k < 3; ++k)
        mAspectReps[k] = E_SPAspectRepresentation(reps[k]);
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

MenuCompileContext CDVDMenuCompiler::CommandContext() const
{
    return {mProject, mMapper, const_cast<CDVDMenuCompiler*>(this), mMenuIndex, mMenuID,
            uint8_t(mInfo ? mInfo->vtsIndex : 0)};
}

namespace {
TMenuCommandCompile<CPGCI> SDMenuCommands(const MenuCompileContext& context, CVtsi* vtsi, unsigned long languageIndex)
{
    return TMenuCommandCompile<CPGCI>(context, [vtsi, languageIndex](uint32_t pgc) -> CPGCI* {
        return vtsi ? vtsi->MenuPGCs().GetPGCI(uint16_t(languageIndex), uint16_t(pgc)) : nullptr;
    });
}
} // namespace

uint32_t CDVDMenuCompiler::CompilePGC(unsigned long languageIndex)
{
    CPGCI* pgc = MenuPGC(languageIndex);
    if (!pgc)
        return COMP_INTERNAL_ERR;
    const bool twoCell = mProject->isMenu2Cell(mMenuID, uint32_t(languageIndex));
    if (const uint32_t status = SDMenuCommands(CommandContext(), mInfo->vtsInfo, languageIndex).InstallEntry(*pgc, twoCell))
        return status;
    return InstallButtonRouterJumps(languageIndex);
}

uint32_t CDVDMenuCompiler::InstallPreCondition(CPGCI& pgc)
{
    return SDMenuCommands(CommandContext(), mInfo->vtsInfo, mLanguageIndex).InstallPreCondition(pgc);
}

uint32_t CDVDMenuCompiler::InstallButtonRouterJumps(unsigned long languageIndex)
{
    return SDMenuCommands(CommandContext(), mInfo->vtsInfo, languageIndex).InstallButtonRouters(kMaxButtons);
}

uint32_t CDVDMenuCompiler::InstallGoUpPGC(unsigned char languageIndex)
{
    return SDMenuCommands(CommandContext(), mInfo->vtsInfo, languageIndex).InstallGoUp();
}

uint32_t CDVDMenuCompiler::SetupMenuTimeoutPGCs(unsigned char languageIndex)
{
    return SDMenuCommands(CommandContext(), mInfo->vtsInfo, languageIndex).InstallTimeout();
}

uint32_t CDVDMenuCompiler::RouteThroughTransition(unsigned long languageIndex, DVDOID source, bool timeout,
                                                  uint16_t& kind, uint16_t& number, uint16_t& element,
                                                  uint16_t& other, uint16_t& relay)
{
    return SDMenuCommands(CommandContext(), mInfo->vtsInfo, languageIndex)
        .RouteThroughTransition(source, timeout, kind, number, element, other, relay);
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
    MenuCellSteps::Record(*mInfo->vobuTable, start, end, vobID, mInfo->cellStartMap, mInfo->cellStopMap,
                          mInfo->vobIDMap, mInfo->numCells);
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
    if (const uint32_t status = InstallGoUpPGC(languageIndex))
        return status;
    return MenuCellSteps::Install(
        CommandContext(), *pgc, twoCell, vobID, mInfo->vobuTable, startTime, loopStart, endTime, format,
        [&] { return SetupMenuTimeoutPGCs(languageIndex); },
        [&](uint64_t from, uint64_t to) { RecordCell(from, to, vobID); });
}
