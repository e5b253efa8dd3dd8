// The movies of a build: every title set's track becomes its title VOBs through one multiplexer run
// on the multiplexer's own thread while the build thread polls it, reports progress and feeds the
// subtitles; the VOBU table it fills drives the title set's tables. Title sets whose VOBs the build
// cache vouches for are not multiplexed again; a title set without a track gets the stand-in still.
#include "Compiler/CCompileController.h"
#include "Compiler/CCompileControllerLink.h"
#include "Compiler/CCloseCaptionParser.h"
#include "Compiler/CSubPictureFeeder.h"
#include "Compiler/CVobDataCache.h"
#include "Compiler/CVobuTable.h"
#include "Compiler/CompileAssetPhase.h"
#include "Compiler/DummyVob.h"
#include "Compiler/EnginePoll.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "CoreUtils/ToolSupport/CTimeCode.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "Muxer/DVDMuxer.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Support/AttributeCodeConverter.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr uint64_t kNoEnd = 0x7FFFFFFFFFFFFFFFull;
constexpr int32_t kVideoAssetKind = 1;
constexpr int32_t kPictureAssetKind = 3;

[[noreturn]] void Throw(uint32_t code)
{
    throw CStdException(int32_t(code));
}

} // namespace

void CCompileController::VobDataCacheDeleter::operator()(CVobDataCache* cache) const
{
    delete cache;
}

CVobDataCache& CCompileController::VobDataCache()
{
    // A rebuild of everything reuses nothing, so the cache is not read then.
    if (!mVobDataCache)
        mVobDataCache.reset(new CVobDataCache(mProject, mVideoTSPath, !mRebuildAll));
    return *mVobDataCache;
}

uint32_t CCompileController::CompileTitleSetMenus(unsigned long vts)
{
    // The title set's menus (or its placeholder menu VOB), and with the first set the manager's menu video.
    return CompileVTSMenus(uint8_t(vts));
}

uint32_t CCompileController::WaitForAssetParse(DVDAsset& asset)
{
    return CompileAssetPhase::WaitForParse(asset, *this, [this] { return StopRequested(); }, kParseWaitLimit);
}

uint32_t CCompileController::DoCompileAndMux()
{
    TSAssert(mIsPrecompiled && "mIsPrecompiled");
    if (const uint32_t status = CompileNavigationTables())
        return status;
    for (uint32_t v = 0; v < mDVDMapper.GetNumVTS(); ++v)
        if (const uint32_t status = CompileTitleSetMenus(v))
            return status;
    if (StopRequested() || mDVDMapper.GetNumTitles() == 0 || !mProject->hasTrackMedia())
        return 0;
    return CompileMovieStreams();
}

uint32_t CCompileController::CompileMovieStreams()
{
    CBuildTables& tables = BuildTables();
    CVmgi& vmgi = tables.vmgi;
    const uint32_t numVts = mDVDMapper.GetNumVTS();
    const bool ntsc = mProject->isNTSC();
    if (const uint32_t status = vmgi.SetNumVTSs(uint16_t(numVts)))
        return status;
    vmgi.mTTSrpt.SetNumSRPs(uint16_t(mDVDMapper.GetNumTitles()));
    if (const uint32_t status = vmgi.mTTSrpt.AllocSRPs())
        return status;
    CVobDataCache& cache = VobDataCache();
    cache.SetNumVobs(uint8_t(numVts));

    for (uint32_t v = 0; v < numVts; ++v) {
        CVtsi& vtsi = *tables.vtsi[v];
        const DVDOID track = mDVDMapper.GetTrackIDForVTS(uint8_t(v));
        if (track) {
            const QString name = mProject->getTrackName(track);
            SetSupplementalErrorString(name);
            if (const uint32_t status = UpdateProgessDlg(eProgressPhaseInitializing, track, 0, 0))
                return status;
            SendMessageCodeWithArgs(COMP_VTS_N_LOG_MSG, eCompilerInformationMessage, int(v + 1), name);
            CVobuTable table(ETimeCodeFormat(mProject->getTrackTimeCodeFormat(track)));
            unsigned short firstVOBID = 1;
            const uint32_t status = MuxEntireMovie(mVideoTSPath, table, v, firstVOBID);
            if (status != 0 || StopRequested())
                return StopRequested() && status == COMP_BUILD_CANCELLED_LOG_MSG ? 0 : status;
            if (const uint32_t compiled = vtsi.Compile(mProject, v, &table, &mDVDMapper))
                return compiled;
        } else {
            CVobuTable table(ntsc ? kTimeCode2997 : kTimeCode25);
            DummyVob::FillVobuTable(table, ntsc);
            if (const uint32_t status = GenerateDummyVOB(mVideoTSPath, v, DummyVob::kVTSTitleDomain))
                return status;
            cache.SetVOBTableAndChecksum(uint8_t(v), table, 0);
            if (const uint32_t compiled = vtsi.Compile(mProject, v, &table, &mDVDMapper))
                return compiled;
        }
        vmgi.mVtsAtrt.CopyFromVTS(uint16_t(v), &vtsi.mVtsiMat);
    }

    // The title search pointers: each title set starts where the one before it ends.
    for (auto& vtsi : tables.vtsi)
        vtsi->PreCompile();
    vmgi.PreCompile();
    uint32_t start = vmgi.VMGSize();
    for (uint32_t v = 0; v < numVts; ++v) {
        CVtsi& vtsi = *tables.vtsi[v];
        const DVDOID track = mDVDMapper.GetTrackIDForVTS(uint8_t(v));
        if (track) {
            const uint16_t playlists = std::max<uint16_t>(mDVDMapper.GetNumPlaylistsInMovie(uint16_t(v)), 1);
            const uint16_t parental = mProject->isDiskGlobalRating()
                                          ? CPtlMait::GetIDFld(uint8_t(mProject->getDiskRatingLevel()),
                                                               mProject->isDiskTempParentalCheck())
                                          : CPtlMait::GetIDFld(uint8_t(mProject->getTrackRatingLevel(track)), false);
            const bool shortTitle = CVobuTable::WholeSeconds(mProject->getTrackLength(track),
                                                             ETimeCodeFormat(mProject->getTrackTimeCodeFormat(track))) < 2;
            // Angles as the player counts them: used video streams that have clips.
            uint32_t angles = 0;
            for (uint32_t i = 0, n = mProject->getNumTrackVideoStreams(track, true); i < n; ++i) {
                const DVDOID stream =
                    mProject->getTrackVideoStreamID(track, mProject->getTrackVideoStreamByUsedIndex(track, i));
                if (i == 0 || mProject->getStreamContinuity(stream) != 1)
                    ++angles;
            }
            for (uint16_t j = 0; j < playlists; ++j) {
                const uint16_t title = mDVDMapper.GetTitleIndex(uint16_t(v), j);
                if (mDVDMapper.IsTitleCondJumpTargetMissing(title))
                    SendMessageCodeWithArgs(COMP_NO_ALT_PRECON_TARGET_LOG_MSG, eCompilerWarningMessage,
                                            j == 0 ? mProject->getTrackName(track)
                                                   : mProject->getStoryName(mProject->getTrackStoryID(track, j - 1u)));
                vmgi.mTTSrpt.SetSRP(title, uint8_t(v + 1), uint8_t(j + 1), start,
                                    uint16_t(std::max<int16_t>(mDVDMapper.GetNumChaptersInTitle(title), 1)),
                                    uint8_t(std::max<uint32_t>(angles, 1)), parental,
                                    mDVDMapper.IsMultiPGCTitle(uint16_t(v), j), mDVDMapper.GetNumButtonsInTitle(title),
                                    shortTitle, !mDVDMapper.HasCellJumpCmds(title));
            }
        } else {
            vmgi.mTTSrpt.SetSRP(mDVDMapper.GetTitleIndex(uint16_t(v), 0), uint8_t(v + 1), 1, start, 1, 1, 0, false, 0,
                                true, true);
        }
        start += vtsi.VTSSize();
    }
    // The cache describes the VOBs now on disc; a cache that cannot be written only costs a rebuild.
    cache.Write();
    return 0;
}

uint32_t CCompileController::MuxEntireMovie(const QString& videoTSPath, CVobuTable& vobuTable, unsigned long vts,
                                            unsigned short& firstVOBID)
{
    CVobDataCache& cache = VobDataCache();
    const DVDOID track = mDVDMapper.GetTrackIDForVTS(uint8_t(vts));
    // Without an earlier VOB that a checksum could vouch for, the track is multiplexed whatever its
    // checksum: it is folded beside the multiplexing, between the subtitle feed's questions to the
    // project (reading a feature's subtitles for it held the main thread for a second before).
    std::unique_ptr<DVDCompileProject::TrackCheckSumSteps> checksumBeside;
    uint64_t checksum = 0;
    if (cache.CanBeUpToDate(uint8_t(vts)))
        checksum = mProject->getTrackContentCheckSum(track);
    else
        checksumBeside = mProject->getTrackContentCheckSumSteps(track);
    if (checksum != 0 && cache.IsVOBUpToDate(uint8_t(vts), checksum)) {
        SendMessageCodeWithArgs(COMP_MUXING_SKIPPED_LOG_MSG, eCompilerInformationMessage, mProject->getTrackName(track));
        if (const uint32_t status = ExemptTransitionEncodedFiles(vts))
            return status;
        return cache.GetVOBTable(uint8_t(vts), vobuTable, false, checksum);
    }
    CleanDirectory(videoTSPath, int8_t(vts));
    // Cleaning an empty folder removes the folder itself (nothing else of the disc is written yet when a
    // title set without menu VOBs comes first): the title VOBs need it back.
    if (!QDir().mkpath(videoTSPath)) {
        SetSupplementalErrorString(videoTSPath);
        return COMP_FILE_ERR;
    }
    if (const uint32_t status = MuxMovie(videoTSPath, vobuTable, vts, firstVOBID, 0, 0, -1, checksumBeside.get()))
        return status;
    if (checksumBeside) {
        while (!checksumBeside->Step()) {
        }
        checksum = checksumBeside->Value();
    }
    return cache.SetVOBTableAndChecksum(uint8_t(vts), vobuTable, checksum);
}

uint32_t CCompileController::MuxMovie(const QString& videoTSPath, CVobuTable& vobuTable, unsigned long vts,
                                      unsigned short& firstVOBID, unsigned long long startOffset,
                                      unsigned char cellNumberOffset, short fileNumber,
                                      DVDCompileProject::TrackCheckSumSteps* checksumBeside)
{
    // The inputs and the output are declared first: they must outlive the multiplexer.
    mMovieVideoAssets.clear();
    std::vector<std::shared_ptr<DVDAsset>> audioAssets;
    std::unique_ptr<CStdFile> out;
    CCloseCaptionParser ccParser(mProject);
    CDVDMuxer muxer;
    muxer.m_bDelayFirstCellSubPictures = true; // a title's subtitles at its start wait for their data
    std::unique_ptr<CSubPictureFeeder> feeder;
    const DVDOID track = mDVDMapper.GetTrackIDForVTS(uint8_t(vts));
    const QString fileName =
        QString::asprintf("VTS_%02d_1.VOB", int(fileNumber < 0 ? long(vts) : long(fileNumber)) + 1);
    const QString path = QDir(videoTSPath).filePath(fileName);
    try {
        const uint32_t numAudio = mProject->getNumTrackAudioStreams(track, true);
        muxer.AttachVobuTable(&vobuTable);
        muxer.SetSplit1GBVobFile(1);

        if (const uint32_t status = AttachMovieVideoToMuxer(&muxer, uint16_t(vts), &ccParser))
            return status;

        // Program search prohibited at the track's ends, as the track's compatibility flags ask.
        const uint32_t flags = mProject->getTrackCompatibilityFlags(track);
        const std::vector<DVDOID> cells = mProject->getTrackCellMarkerArray(track);
        const size_t numCells = cells.size();
        uint32_t firstMask = (flags & 1) ? 0x40 : 0;
        uint32_t lastMask = (flags & 2) ? 0x80 : 0;
        if (numCells == 1) {
            firstMask |= lastMask;
            lastMask = 0;
        }
        if (numCells > 0) {
            if (firstMask)
                muxer.SetUOPs(muxer.m_UOPMasks[0] | firstMask, 0);
            if (lastMask)
                muxer.SetUOPs(muxer.m_UOPMasks[(numCells - 1) % kNumCellNumbers] | lastMask, uint8_t(numCells - 1));
        }

        for (uint32_t i = 0; i < numAudio; ++i) {
            const DVDOID stream = mProject->getTrackAudioStreamID(track, mProject->getTrackAudioStreamByUsedIndex(track, i));
            if (mProject->getNumStreamClips(stream) == 0)
                continue;
            std::shared_ptr<DVDAsset> audio = mProject->createStreamVirtualAudioAsset(stream);
            if (!audio) {
                TSAssert(false && "audioAsset");
                continue;
            }
            if (const uint32_t status = WaitForAssetParse(*audio))
                return status;
            CompileAssetPhase::WarnOfAudioDamage(*mProject, stream);
            if (const int32_t attached = muxer.AttachAudioInput(audio.get(), 0, 0, kNoEnd, 0))
                Throw(uint32_t(attached));
            audioAssets.push_back(std::move(audio));
        }

        feeder = std::make_unique<CSubPictureFeeder>(&muxer, mProject, track, -1);
        feeder->SetCellNumberOffset(cellNumberOffset);
        if (mProject->getNumTrackSubtitleStreams(track, true) > 0)
            SendMessageCodeWithArgs(COMP_PREPARING_SUBTITLES, eCompilerInformationMessage, mProject->getTrackName(track));
        if (const int32_t fed = feeder->DoFeed(10))
            Throw(uint32_t(fed));

        out = std::make_unique<CStdFile>(QFile::encodeName(path).constData(),
                                         startOffset ? CStdFile::kModeReadWrite : CStdFile::kModeCreateTruncate);
        if (!out->IsOpen()) {
            SetSupplementalErrorString(fileName);
            Throw(COMP_FILE_ERR);
        }
        muxer.m_nFirstVOBIDNum = firstVOBID;
        muxer.AttachOutputFile(out.get(), startOffset);
        const auto muxerFailed = [&] {
            CompileAssetPhase::ReportMuxerFailure(*mProject, mProject->getTrackName(track), fileName,
                                                  muxer.GetFailureReason());
        };
        if (const int32_t started = muxer.Mux(nullptr, mBuildOption, 1)) {
            muxerFailed();
            Throw(uint32_t(started));
        }
        // The checksum's parts are folded on a thread of their own while the multiplexer runs: each
        // waits for its turn of the main thread, and neither the setting up of the inputs before nor
        // the feed this thread keeps going waits behind them. Whatever is left is the caller's.
        std::atomic<bool> stopFolding{false};
        std::thread folding;
        if (checksumBeside)
            folding = std::thread([checksumBeside, &stopFolding] {
                while (!stopFolding.load(std::memory_order_relaxed) && !checksumBeside->Step()) {
                }
            });
        struct JoinFolding {
            std::thread& thread;
            std::atomic<bool>& stop;
            ~JoinFolding()
            {
                if (thread.joinable()) {
                    stop = true;
                    thread.join();
                }
            }
        } joinFolding{folding, stopFolding};
        SendMessageCodeWithArgs(COMP_MUXING_N_LOG_MSG, eCompilerInformationMessage, fileName);

        // The multiplexer holds each picture (up to 50 ms) while fewer units than its threshold are
        // queued: the feed keeps twice the threshold queued and looks every 10 ms. Ten units topped up
        // every 100 ms held a title of 32 subtitle streams at a few megabytes a second.
        const unsigned long keep = std::max<unsigned long>(10, 2ul * feeder->QueueThreshold());
        const EngineRunEnd run = PollEngineRun(
            muxer, {.period = std::chrono::milliseconds(10), .failedCode = COMP_GENERAL_ERR, .progressCeiling = 100},
            [&](uint32_t progress) { return UpdateProgessDlg(eProgressPhaseMuxing, track, progress, 0); },
            [this] { return StopRequested(); }, [&feeder, keep] { return uint32_t(feeder->DoFeed(keep)); });
        if (run.code == uint32_t(MUX_BITRATE_TOO_HIGH) && muxer.m_LateSubPicture.cause != LATE_SUBPICTURE::kNone)
            CompileAssetPhase::ReportLateSubPicture(*mProject, *this, mProject->getTrackName(track),
                                                    muxer.m_LateSubPicture.stream + 1u, muxer.m_LateSubPicture.time90,
                                                    muxer.m_LateSubPicture.cause);
        if (run.code == uint32_t(VIDEO_BITRATE_TOO_HIGH) && muxer.m_LateVideo.angle >= 0)
            CompileAssetPhase::ReportLateVideo(*mProject, *this, mProject->getTrackName(track),
                                               uint32_t(muxer.m_LateVideo.angle) + 1u, muxer.m_LateVideo.time,
                                               muxer.m_LateVideo.oversizeBytes);
        if (!run.code)
            for (const DELAYED_SUBPICTURE& delayed : muxer.m_DelayedSubPictures)
                CompileAssetPhase::ReportDelayedSubPicture(*mProject, mProject->getTrackName(track), delayed.stream + 1u,
                                                           delayed.time90, delayed.delay90,
                                                           muxer.m_nTicksPerFrameIn90kHz);
        if (!run.code)
            for (const REPEATED_SUBPICTURE& repeated : muxer.m_RepeatedSubPictures)
                CompileAssetPhase::ReportRepeatedSubPicture(*mProject, mProject->getTrackName(track),
                                                            repeated.stream + 1u, repeated.time90, repeated.delay90,
                                                            muxer.m_nTicksPerFrameIn90kHz);
        if (run.code) {
            if (const std::optional<CDVDMuxer::ShortSourceRead> cut = muxer.GetShortSourceRead())
                CompileAssetPhase::ReportShortSourceRead(*mProject, *this, cut->file, cut->time);
            muxerFailed();
            Throw(run.code);
        }
        feeder.reset();
        if (!StopRequested())
            UpdateProgessDlg(eProgressPhaseMuxing, track, 100, 0);
        out->Close();
        SendMessageCode(COMP_DONE_LOG_MSG);
        firstVOBID = muxer.m_nFirstVOBIDNum;
        return run.stopped ? COMP_BUILD_CANCELLED_LOG_MSG : 0;
    } catch (CStdException& e) {
        feeder.reset();
        return uint32_t(e.ErrorCode());
    }
}

namespace {

// The picture size the title set's information file states for the track's video: the DVD-Video size of
// the track's resolution (720 wide without one), in the lines of its TV system.
std::pair<int32_t, int32_t> StatedPictureSize(const DVDCompileProject& project, DVDOID track)
{
    const std::shared_ptr<DVDTrackSpec> spec = project.getTrackSpec(track);
    const DVDResolutionSpec* resolution = spec ? spec->resolutionSpec().get() : nullptr;
    const uint8_t code = resolution ? CDVDSpecConverter::ResolutionSpecToSDSourcePictureRes(resolution) : 0;
    const bool pal = resolution ? (CDVDSpecConverter::ResolutionSpecToTVSystem(resolution) & 1) != 0 : !project.isNTSC();
    static constexpr int32_t kWidths[4] = {720, 704, 352, 352};
    const int32_t lines = pal ? 576 : 480;
    return {kWidths[code & 3], code == 3 ? lines / 2 : lines};
}

} // namespace

uint32_t CCompileController::AttachMovieVideoToMuxer(CDVDMuxer* muxer, unsigned short vts, CCloseCaptionParser* ccParser)
{
    const DVDOID track = mDVDMapper.GetTrackIDForVTS(uint8_t(vts));
    TSAssert(track && "trackID");
    const uint32_t numStreams = mProject->getNumTrackVideoStreams(track, true);
    if (numStreams == 0)
        Throw(COMP_NO_VIDEO_ASSET_ERR);
    const std::vector<DVDOID> cells = mProject->getTrackCellMarkerArray(track);
    if (uint64_t(numStreams) * cells.size() > 255)
        Throw(COMP_ANGLE_CHAPTER_LIMIT);
    const uint32_t tvSystem = mProject->isNTSC() ? 2 : 1;
    const uint32_t aspect = mProject->getTrackAspectRatio(track);
    const std::pair<int32_t, int32_t> statedSize = StatedPictureSize(*mProject, track);
    // Pictures in the track become stills (Compiler/SlideClips.h).
    const SlideClips::Host slideHost = SlideHost(muxer);

    std::shared_ptr<DVDVirtualVideoAsset> mainAsset;
    CompileAssetPhase::AngleStreams streams;
    uint64_t captionStart = 0;
    for (uint32_t i = 0; i < numStreams; ++i) {
        const DVDOID stream = mProject->getTrackVideoStreamID(track, mProject->getTrackVideoStreamByUsedIndex(track, i));
        TSAssert(stream && "videoStreamID");
        const uint32_t numClips = mProject->getNumStreamClips(stream);
        const uint32_t continuity = mProject->getStreamContinuity(stream);
        const uint64_t length = mProject->getStreamLength(stream);
        if (!streams.take(continuity, length))
            continue;
        auto angle = DVDVirtualVideoAsset::createDVDVirtualVideoAsset(true, int32_t(tvSystem));
        if (i == 0)
            mainAsset = angle;
        SlideClips::State slides;

        for (uint32_t j = 0; j < numClips; ++j) {
            const DVDOID clip = mProject->getStreamClipID(stream, j);
            TSAssert(clip && "clipID");
            const DVDOID assetID = mProject->getClipAssetID(clip);
            if (!assetID)
                Throw(COMP_NO_ASSET_IN_CLIP);
            const uint64_t start = mProject->getClipStartTime(clip);
            if (mProject->getAssetType(assetID) == kPictureAssetKind) {
                if (const uint32_t status = SlideClips::Append(slideHost, *angle, slides,
                                                               {track, clip, j, start, aspect != 0, aspect == 2}))
                    return status;
                continue;
            }
            std::shared_ptr<DVDAsset> asset = mProject->getObjectPtr(assetID);
            if (!asset) {
                TSAssert(false && "videoAsset");
                Throw(COMP_INVALID_VIDEO_ASSET);
            }
            if (const uint32_t status = WaitForAssetParse(*asset))
                return status;
            CompileAssetPhase::WarnOfVideoDamage(*mProject, assetID, *asset);
            const uint64_t fromGop = mProject->getClipAssetStartGopID(clip);
            const uint64_t toGop = mProject->getClipAssetAdjustedEndGopID(clip);
            if (toGop != mProject->getClipAssetEndGopID(clip))
                SendMessageCodeWithArgs(COMP_FIELD_REVERSAL_LOG_MSG, eCompilerWarningMessage, mProject->getTrackName(track));
            auto* video = dynamic_cast<DVDVideoAsset*>(asset.get());
            if (mProject->getAssetType(assetID) != kVideoAssetKind || !video)
                Throw(COMP_INVALID_VIDEO_ASSET);
            // Video goes into the VOB as it is (an HD clip left in a DVD-Video project is refused, not
            // written under another size or shape).
            if (const uint32_t refused = CompileAssetPhase::RefuseVideoOfAnotherForm(
                    *mProject, *this, track, assetID, *video, {statedSize.first, statedSize.second, aspect != 0}))
                Throw(refused);
            // A caption file is timed in the source's own time code: its lines count from the time code
            // at which the title starts, that of the main angle's first movie plus the clip's offset into it.
            if (angle == mainAsset && j == 0)
                captionStart = video->getVideoStartTimeCode() + mProject->getClipAssetOffset(clip);
            const uint64_t at = std::max(start, angle->getDuration());
            if (angle->appendDVDVideoAsset(video, fromGop, toGop, at, 0) != 0)
                Throw(COMP_INVALID_VIDEO_ASSET);
            slides.afterMotion = true;
            SlideClips::ReportExpandedStill(slideHost, *angle, slides);
            if (StopRequested())
                return COMP_BUILD_CANCELLED_LOG_MSG;
        }
        streams.holdToMainLength(*angle, length);
        if (const int32_t attached = muxer->AttachVideoInput(angle.get(), 0, 0, kNoEnd, uint16_t(i)))
            Throw(uint32_t(attached));
        // The multiplexer reads the asset until the session ends: this controller's list keeps it.
        mMovieVideoAssets.push_back(angle);
    }
    muxer->m_bMixedAngleMuxing = streams.mixed() ? 1 : 0;
    if (!mainAsset)
        Throw(COMP_NO_VIDEO_ASSET_ERR);

    const QString line21 = mProject->getLine21File(track);
    if (!line21.isEmpty()) {
        if (!QFile::exists(line21)) {
            SendMessageCodeWithArgs(COMP_MOVIE_NON_EXISTENT_LOG_MSG, eCompilerWarningMessage, mProject->getTrackName(track));
        } else {
            TSAssert(ccParser && "ccParser");
            if (const uint32_t opened = ccParser->Open(QFile::encodeName(line21).constData()))
                Throw(opened);
            if (const uint32_t parsed = ccParser->DoParse(ETimeCodeFormat(mProject->getTrackTimeCodeFormat(track)),
                                                          captionStart, streams.mainLength())) {
                SetSupplementalErrorString2(QString::asprintf("%d", int(ccParser->GetLineCount())));
                Throw(parsed);
            }
            if (ccParser->IsOutOfBounds())
                SendMessageCodeWithArgs(COMP_CC_PARTIAL_OB_LOG_MSG, eCompilerWarningMessage, mProject->getTrackName(track));
            muxer->AttachCCParser(ccParser);
        }
    }

    if (cells.empty())
        return 0;
    const DVDOID second = numStreams > 1 ? mProject->getTrackVideoStreamID(track, 1) : 0;
    for (uint32_t k = 0; k < cells.size(); ++k) {
        const DVDOID marker = cells[k];
        const uint64_t pos = mProject->getMarkerPos(marker);
        const int32_t frame = mainAsset->getFrameNumAtScr(pos);
        muxer->m_rCellBoundInfoTable.push_back(uint32_t(std::max(frame, 0)));
        const bool secondHasVideo = second && mProject->getStreamClipIndexAtTime(second, pos, 2) != -1;
        muxer->m_rVideoExistIn2ndAngleDQ.push_back(secondHasVideo ? 1 : 0);
        InsertMovieHighlightInfo(muxer, vts, uint16_t(k));
        muxer->SetAPSType(EMacrovisionLevel(mProject->getActualMarkerMacrovisionLevel(marker)), uint8_t(k));
        if (!mProject->isMarkerUserOperationsSameAsTrack(marker))
            muxer->SetUOPs(mProject->getMarkerUOPs(marker), uint8_t(k));
    }
    return 0;
}
