#include "HDCompiler/CHDDVDMenuCompiler.h"

#include "Compiler/CDVDLayeredMenuCompiler.h"
#include "Compiler/CDVDMenuCompiler.h"
#include "Compiler/EnginePoll.h"
#include "Compiler/MenuCompileSteps.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVirtualAudioAsset.h"
#include "DVDUtils/StillEncoding/MpegStillEncoder.h"
#include "HDCompiler/CHDDVDMapper.h"
#include "HDCompiler/CHDPGCI.h"
#include "HDCompiler/CHDVtsi.h"
#include "HDDVDMuxer/DVDMultiplexer.h"
#include "HDDVDMuxer/DVDPacketizer.h"
#include "HDDVDMuxer/HDVobuTable.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Support/CDVDProgressManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {
constexpr uint64_t kHDMenuCompilerNoEnd = 0x7FFFFFFFFFFFFFFFull;
} // namespace

void HDMenuCompilerInfoStruct::AllocateMaps(uint32_t entries)
{
    const size_t n = std::max<uint32_t>(entries, 1);
    cellStartMap.assign(n, 0);
    cellStopMap.assign(n, 0);
    vobIDMap.assign(n, 0);
}

QString HDMenuCompilerInfoStruct::HVDVDFolder() const
{
    return QDir(buildFolder).filePath(QStringLiteral("HVDVD_TS"));
}

CHDDVDMenuCompiler::CHDDVDMenuCompiler(DVDCompileProject* project, CHDDVDMapper& mapper, unsigned long muxRefCon,
                                       const GeneralCallStruct* call)
    : CHDDVDCompileMessenger(project, call), mMapper(&mapper), mMessageClient(project), mMuxRefCon(uint32_t(muxRefCon))
{
}

CHDDVDMenuCompiler::~CHDDVDMenuCompiler()
{
    ReleaseMenuStill();
}

void CHDDVDMenuCompiler::ReleaseMenuStill()
{
    // The still's file, its resource side file and its parse information go with it.
    if (mMenuStill)
        RemoveLayeredCellStills(&mMenuStill, 1, MenuAssetProject(mProject, mAssetProject));
}

QString CHDDVDMenuCompiler::MakeVTSMenuFileName(const QString& folder, unsigned long vtsIndex)
{
    return QDir(folder).filePath(QString::asprintf("HV%03luM01.EVO", vtsIndex + 1));
}

namespace {
// A menu rate without a time-code format of its own.
constexpr ETimeCodeFormat kHDNoMenuTimeCodeFormat = ETimeCodeFormat(11);
} // namespace

ETimeCodeFormat CHDDVDMenuCompiler::MenuTimeCodeFormat(double rate)
{
    const ETimeCodeFormat format = MenuVobuTimeCodeFormat(rate);
    return format == kHDNoMenuTimeCodeFormat ? kTimeCode2997 : format;
}

ETimeCodeFormat CHDDVDMenuCompiler::MenuVobuTimeCodeFormat(double rate)
{
    if (rate == 24.0)
        return kTimeCode24;
    if (rate == 25.0)
        return kTimeCode25;
    if (rate == 30000.0 / 1001.0)
        return kTimeCode2997;
    if (rate == 30.0)
        return kTimeCode30;
    if (rate == 50.0)
        return kTimeCode50;
    if (rate == 60000.0 / 1001.0)
        return kTimeCode5994;
    if (rate == 60.0)
        return kTimeCode60;
    return kHDNoMenuTimeCodeFormat;
}

namespace {
double HDMenuExactRate(ETimeCodeFormat format)
{
    switch (format) {
    case kTimeCode24: return 24.0;
    case kTimeCode25: return 25.0;
    case kTimeCode30: return 30.0;
    case kTimeCode50: return 50.0;
    case kTimeCode60: return 60.0;
    case kTimeCode5994: return 60000.0 / 1001.0;
    default: return 30000.0 / 1001.0;
    }
}

uint64_t HDMenuFrames(uint64_t duration, ETimeCodeFormat format)
{
    return uint64_t(HDMenuExactRate(format) * double(duration) / 27000000.0 + 0.49);
}
} // namespace

void CHDDVDMenuCompiler::SetPGCPlaybackTime(CHDPGCI& pgc, uint64_t duration, ETimeCodeFormat format)
{
    CTimeCode time(format);
    time.SetFromTotalFrames(int64_t(HDMenuFrames(duration, format)));
    HD_PB_TIME_STRUCT playback{};
    time.FillHDPBTimeStruct(&playback);
    const uint8_t bytes[4] = {playback.hours, playback.minutes, playback.seconds, playback.frames};
    std::copy(bytes, bytes + 4, pgc.mGI.bytes + HD_PGC_GI::kPlaybackTime);
}

uint32_t CHDDVDMenuCompiler::HighlightEndTime(uint64_t duration, ETimeCodeFormat format)
{
    const double rate = HDMenuExactRate(format);
    const uint64_t n = HDMenuFrames(duration, format);
    const uint64_t last = n ? n - 1 : 0;
    return uint32_t(uint64_t(double(last) / rate * 27000000.0 + 0.5) / 300);
}

ETimeCodeFormat CHDDVDMenuCompiler::MenuFormat() const
{
    int32_t width = 0, height = 0;
    double rate = 0;
    mProject->getMenuSpec(mMenuID, width, height, rate);
    return MenuTimeCodeFormat(rate);
}

void CHDDVDMenuCompiler::InitAspectRepresentations()
{
    uint32_t reps[3];
    mNumAspectReps = MenuAspectRepresentations(mProject->getMenuAspectRatio(mMenuID), reps);
    for (int k = 0; k < 3; ++k)
        mAspectReps[k] = E_HDSPAspectRepresentation(reps[k]);
}

uint32_t CHDDVDMenuCompiler::ProgressUpdateCallback(long done, long total)
{
    if (!mInfo || !mInfo->callStruct.callback || total <= 0)
        return 0;
    mInfo->callStruct.progress = uint32_t(done * 100 / total);
    return mInfo->callStruct.callback(&mInfo->callStruct);
}

CHDPGCI* CHDDVDMenuCompiler::PGC(unsigned long languageIndex, uint32_t pgcIndex) const
{
    if (!mInfo || !mInfo->vtsi)
        return nullptr;
    return mInfo->vtsi->mVtsmPgciUT.GetPGCI(uint16_t(languageIndex), uint16_t(pgcIndex));
}

CHDPGCI* CHDDVDMenuCompiler::MenuPGC(unsigned long languageIndex) const
{
    return PGC(languageIndex, mMapper->GetVTSMenuPGC(mMenuIndex));
}

MenuCompileContext CHDDVDMenuCompiler::CommandContext() const
{
    return {mProject, mMapper, const_cast<CHDDVDMenuCompiler*>(this), mMenuIndex, mMenuID,
            uint8_t(mInfo ? mInfo->vtsIndex : 0)};
}

namespace {
TMenuCommandCompile<CHDPGCI> HDMenuCommands(const MenuCompileContext& context, CHDVtsi* vtsi,
                                            unsigned long languageIndex)
{
    return TMenuCommandCompile<CHDPGCI>(context, [vtsi, languageIndex](uint32_t pgc) -> CHDPGCI* {
        return vtsi ? vtsi->mVtsmPgciUT.GetPGCI(uint16_t(languageIndex), uint16_t(pgc)) : nullptr;
    });
}
} // namespace

uint32_t CHDDVDMenuCompiler::DoCompileMenu(unsigned long menuIndex, HDMenuCompilerInfoStruct* info,
                                           unsigned long& cellsAdded)
{
    cellsAdded = 0;
    if (!info || !info->vtsi || !info->vobuTable)
        return COMP_INTERNAL_ERR;
    const uint32_t cellsBefore = info->numMapCells;
    mInfo = info;
    mMenuIndex = uint32_t(menuIndex);
    mNumLanguages = std::max<uint32_t>(mProject->getNumDiskLanguages(), 1);
    mMenuID = mMapper->GetSortedMenuID(menuIndex);
    TSAssert(mMenuID && "mMenuID");
    InitAspectRepresentations();
    SendMessageCodeWithArgs(COMP_MENU_N_LOG_MSG, eCompilerInformationMessage, int(menuIndex + 1),
                            mProject->getMenuName(mMenuID));
    for (uint32_t l = 0; l < mNumLanguages; ++l) {
        mLanguageIndex = l;
        if (const uint32_t status = CompilePGC(l))
            return status;
        if (const uint32_t status = CompileStream(l))
            return status;
        ++mInfo->numVOBs;
    }
    cellsAdded = mInfo->numMapCells - cellsBefore;
    return 0;
}

uint32_t CHDDVDMenuCompiler::CompilePGC(unsigned long languageIndex)
{
    CHDPGCI* pgc = MenuPGC(languageIndex);
    TSAssert(pgc && "menuPGC");
    if (!pgc)
        return COMP_INTERNAL_ERR;
    const bool twoCell = mProject->isMenu2Cell(mMenuID, uint32_t(languageIndex));
    if (const uint32_t status = HDMenuCommands(CommandContext(), mInfo->vtsi, languageIndex).InstallEntry(*pgc, twoCell))
        return status;
    return InstallButtonRouterJumps(languageIndex);
}

uint32_t CHDDVDMenuCompiler::InstallButtonRouterJumps(unsigned long languageIndex)
{
    return HDMenuCommands(CommandContext(), mInfo->vtsi, languageIndex).InstallButtonRouters(kMaxButtons);
}

uint32_t CHDDVDMenuCompiler::InstallGoUpPGC(unsigned char languageIndex)
{
    return HDMenuCommands(CommandContext(), mInfo->vtsi, languageIndex).InstallGoUp();
}

uint32_t CHDDVDMenuCompiler::SetupMenuTimeoutPGCs(unsigned char languageIndex)
{
    return HDMenuCommands(CommandContext(), mInfo->vtsi, languageIndex).InstallTimeout();
}

uint32_t CHDDVDMenuCompiler::CompileStream(unsigned long languageIndex)
{
    CHDVobuTable table(MenuFormat());
    if (const uint32_t status = Mux(mInfo->HVDVDFolder(), table, uint8_t(languageIndex)))
        return status;
    const uint64_t start = mInfo->vobuTable->GetEndSCR();
    if (const uint32_t status = mInfo->vobuTable->AppendVobuTable(table))
        return status;
    const uint64_t end = mInfo->vobuTable->GetEndSCR();
    return SetupPBInfo(start, end, uint8_t(languageIndex));
}

void CHDDVDMenuCompiler::RecordCell(uint64_t start, uint64_t end, uint32_t vobID)
{
    MenuCellSteps::Record(*mInfo->vobuTable, start, end, vobID, mInfo->cellStartMap, mInfo->cellStopMap,
                          mInfo->vobIDMap, mInfo->numMapCells);
}

uint32_t CHDDVDMenuCompiler::SetMenuPGCPaletteTimeAndTracks(CHDPGCI& pgc, uint64_t startSCR, uint64_t endSCR,
                                                            unsigned char languageIndex)
{
    HD_PGC_SP_PLTSET_STRUCT palette;
    if (const uint32_t status = TranslatePalette(mProject->getMenuColorPaletteID(mMenuID), &palette))
        return status;
    pgc.InitPalette(&palette);
    SetPGCPlaybackTime(pgc, endSCR - startSCR, MenuFormat());
    // Every PGC of the unit carries the menu's one subpicture track.
    CHDVtsmPgciUT& units = mInfo->vtsi->mVtsmPgciUT;
    if (const uint32_t status = units.SetNumSubTitleTracks(languageIndex, 1, mProject->isHD(mMenuID) ? 1 : 0))
        return status;
    return 0;
}

void CHDDVDMenuCompiler::ClearButtonlessFlag(unsigned char languageIndex)
{
    // A menu with buttons: the unit's search pointer no longer marks the PGC as one without.
    if (mMapper->GetNumButtons(mMenuIndex) == 0)
        return;
    if (CHDVtsmLu* unit = mInfo->vtsi->mVtsmPgciUT.GetLU(languageIndex))
        if (uint8_t* srp = unit->SearchPointer(uint16_t(mMapper->GetVTSMenuPGC(mMenuIndex))))
            srp[0] = uint8_t(srp[0] & ~0x02);
}

uint32_t CHDDVDMenuCompiler::SetupPBInfo(uint64_t startSCR, uint64_t endSCR, unsigned char languageIndex)
{
    CHDPGCI* pgc = MenuPGC(languageIndex);
    if (!pgc)
        return COMP_INTERNAL_ERR;
    const bool twoCell = mProject->isMenu2Cell(mMenuID, languageIndex);
    const uint16_t cells = twoCell ? 2 : 1;
    const uint32_t vobID = mInfo->numVOBs + 1;
    if (const uint32_t status = pgc->SetNumCells(cells))
        return status;
    if (const uint32_t status = pgc->SetNumPrograms(cells))
        return status;
    const ETimeCodeFormat format = MenuFormat();
    ClearButtonlessFlag(languageIndex);
    if (const uint32_t status = SetMenuPGCPaletteTimeAndTracks(*pgc, startSCR, endSCR, languageIndex))
        return status;
    // The menu's audio stream as its VOB carries it.
    if (const uint32_t status = pgc->SetNumAudioTracks(mAudioAttached ? 1 : 0, 0xFFFFFFFFu))
        return status;
    SetMenuSubtitleProps(pgc);

    const uint64_t loopStart = startSCR + mProject->getMenuLoopPoint(mMenuID) - mProject->getMenuMotionStart(mMenuID);
    if (const uint32_t status = InstallGoUpPGC(languageIndex))
        return status;
    return MenuCellSteps::Install(
        CommandContext(), *pgc, twoCell, vobID, mInfo->vobuTable, startSCR, loopStart, endSCR, format,
        [&] { return SetupMenuTimeoutPGCs(languageIndex); },
        [&](uint64_t from, uint64_t to) { RecordCell(from, to, vobID); });
}

// ---- The menu stream ----

uint64_t CHDDVDMenuCompiler::DiskFreeBytes(const QString& folder) const
{
    return CStdFile::GetDiskFree(QFile::encodeName(folder).constData());
}

uint32_t CHDDVDMenuCompiler::DoStillEncode(const std::shared_ptr<Platform::Image>& image, const QString& path,
                                           unsigned short width, unsigned short height, double frameRate,
                                           unsigned char is16x9)
{
    if (DiskFreeBytes(QFileInfo(path).absolutePath()) < kStillEncodeMinFreeBytes)
        return COMP_NO_ENCODING_DISK_SPACE;
    return uint32_t(MpegStillEncoder::doEncode(image, path, width, height, frameRate, mProject->isNTSC(), is16x9 != 0,
                                               mProject->isDiskMenuAspectPanScan()));
}

uint32_t CHDDVDMenuCompiler::OpenTempStillAsset(const QString& path, std::shared_ptr<DVDVideoAsset>& out)
{
    return OpenParsedMenuStill(MenuAssetProject(mProject, mAssetProject), path, mStillParseLimitMs,
                               mInfo ? &mInfo->callStruct : nullptr, *this, out);
}

uint32_t CHDDVDMenuCompiler::CreateTempEncodedMenuStillAsset(const QString& folder, DVDOID assetID,
                                                             std::shared_ptr<DVDVideoAsset>& out)
{
    out.reset();
    return EncodeMenuBackgroundStill(
        *mProject, mMenuID, mMapper->IsMenu16x9(mMenuIndex), folder, assetID,
        [this](const std::shared_ptr<Platform::Image>& image, const QString& path, uint16_t width, uint16_t height,
               double rate, uint8_t wide) { return DoStillEncode(image, path, width, height, rate, wide); },
        [this, &out](const QString& path) { return OpenTempStillAsset(path, out); });
}

uint32_t CHDDVDMenuCompiler::AttachMenuAudioAsset(DVDAudioAsset* asset, CHDDVDMuxer* muxer)
{
    if (!muxer)
        return 0;
    std::shared_ptr<DVDVirtualAudioAsset> audio =
        MakeRepeatedMenuAudio(MenuAssetProject(mProject, mAssetProject), asset, mProject->getMenuMotionStart(mMenuID),
                              mProject->getMenuMotionDuration(mMenuID));
    if (!audio)
        return 0;
    if (const int32_t attached = muxer->AttachAudioInput(audio, 0, 0, kHDMenuCompilerNoEnd, 0))
        return uint32_t(attached);
    mMenuAudio = std::move(audio);
    mAudioAttached = true;
    return 0;
}

uint32_t WaitForHDMenuMuxer(CHDDVDMuxer& muxer, HDMenuCompilerInfoStruct* info)
{
    return PollEngineRun(muxer,
                         {.period = std::chrono::milliseconds(10), .failedCode = CHDDVDMenuCompiler::COMP_INTERNAL_ERR},
                         ReportToCallback(info ? &info->callStruct : nullptr), nullptr, nullptr)
        .code;
}

uint32_t RunHDMenuMux(CHDDVDMuxer& muxer, const QString& path, HDMenuCompilerInfoStruct& info, uint32_t refCon,
                      uint8_t startFlag, CDVDCompileMessenger& messenger)
{
    // The first menu stream of the title set makes the file; later ones are written at its end.
    CStdFile file(QFile::encodeName(path).constData(),
                  info.evoFileLength == 0 ? CStdFile::kModeCreateTruncate : CStdFile::kModeReadWrite);
    if (!file.IsOpen()) {
        messenger.SetSupplementalErrorString(path);
        return CHDDVDMenuCompiler::COMP_FILE_ERR;
    }
    muxer.m_nFirstVOBID = uint16_t(info.numVOBs + 1);
    muxer.AttachOutputFile(&file, info.evoFileLength);
    if (const int32_t started = muxer.Mux(nullptr, refCon, startFlag))
        return uint32_t(started);
    if (const uint32_t status = WaitForHDMenuMuxer(muxer, &info))
        throw CStdException(int32_t(status));
    info.evoFileLength = file.Size();
    file.Close();
    return 0;
}

uint32_t CHDDVDMenuCompiler::WaitUntilMuxerFinished(CHDDVDMuxer* muxer)
{
    return muxer ? WaitForHDMenuMuxer(*muxer, mInfo) : COMP_INTERNAL_ERR;
}

uint32_t CHDDVDMenuCompiler::RunMux(CHDDVDMuxer& muxer, const QString& path, unsigned char languageIndex)
{
    CDVDProgressManager::EncodeProgressCallStruct(&mInfo->callStruct, mMenuID, uint32_t(languageIndex) + 1,
                                               eProgressPhaseMuxing, 0);
    return RunHDMenuMux(muxer, path, *mInfo, mMuxRefCon, 0, *this);
}

uint32_t CHDDVDMenuCompiler::FeedMenuStreamRecords(CHDDVDMuxer* muxer, unsigned char languageIndex)
{
    if (const uint32_t status = SetMenuPCI(muxer))
        return status;
    if (const uint32_t status = SetMenuSubPicture(muxer, mProject->getMenuMotionDuration(mMenuID), languageIndex))
        return status;
    return GenerateGRU(muxer);
}

uint32_t CHDDVDMenuCompiler::Mux(const QString& folder, CHDVobuTable& table, unsigned char languageIndex)
{
    const QString path = MakeVTSMenuFileName(folder, mInfo->vtsIndex);
    ReleaseMenuStill();
    mMenuAudio.reset();
    mAudioAttached = false;
    try {
        CHDDVDMuxer muxer;
        const DVDOID background = mProject->getMenuVideoAssetID(mMenuID, languageIndex);
        if (background == 0)
            SendMessageCodeWithArgs(COMP_NO_BACKGROUND_IMAGE_LOG_MSG, eCompilerWarningMessage,
                                    mProject->getMenuName(mMenuID));
        else
            WarnIfMenuBackgroundUnreadable(*this, *mProject, mMenuID, uint8_t(languageIndex));
        if (const uint32_t status = CreateTempEncodedMenuStillAsset(folder, background, mMenuStill))
            return status;
        if (!mMenuStill)
            throw CStdException(int32_t(COMP_MENU_STILL_ERR));
        if (const int32_t attached = muxer.AttachVideoInput(mMenuStill, 0, 0, kHDMenuCompilerNoEnd, 0))
            return uint32_t(attached);
        if (const DVDOID stream = mProject->getMenuAudioStream(mMenuID, languageIndex)) {
            std::shared_ptr<DVDAsset> audio = mProject->createStreamVirtualAudioAsset(stream);
            if (auto* sound = dynamic_cast<DVDAudioAsset*>(audio.get()))
                if (const uint32_t status = AttachMenuAudioAsset(sound, &muxer))
                    return status;
        }
        muxer.SetAPSType(0, 0);
        muxer.m_UOPArray[0] = mProject->getMenuUOPs(mMenuID) & 0x10;
        muxer.AttachVobuTable(&table);
        muxer.SetSplit1GBVobFile(0);
        if (const uint32_t status = FeedMenuStreamRecords(&muxer, languageIndex))
            return status;
        return RunMux(muxer, path, languageIndex);
    } catch (CStdException& e) {
        return uint32_t(e.ErrorCode());
    }
}
