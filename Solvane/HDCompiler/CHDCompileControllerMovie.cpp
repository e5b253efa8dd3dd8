// The movies of an HD build: every title set's track becomes its title EVO through one run of the HD
// engine on the engine's own thread while the build thread polls it every 100 ms, reports progress and
// feeds the subtitles; the VOBU table it fills drives the title set's tables. Title sets whose EVO the
// build cache vouches for are not multiplexed again; a title set without a track gets the stand-in
// still of its resolution, and so does the menu domain of a title set without menus. Pictures in a
// track are stills of the track's form, as in a DVD-Video movie (Compiler/SlideClips.h).
#include "HDCompiler/CHDCompileController.h"

#include "Compiler/CVobuTable.h"
#include "Compiler/CompileAssetPhase.h"
#include "Compiler/DVDCompileProject.h"
#include "Compiler/EnginePoll.h"
#include "Compiler/SlideClips.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "HDCompiler/CHDVmgi.h"
#include "HDCompiler/CHDVmgiTables.h"
#include "HDCompiler/CHDVobDataCache.h"
#include "HDCompiler/CHDDVDTransitionGenerator.h"
#include "HDCompiler/CHDVtsi.h"
#include "HDDVDMuxer/DVDMultiplexer.h"
#include "HDDVDMuxer/DVDPacketizer.h"
#include "HDDVDMuxer/MuxIOManager.h"
#include "HDDVDMuxer/HDVobuTable.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Support/HDSubPictureFeeder.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

namespace {

constexpr uint64_t kHDMovieNoEnd = 0x7FFFFFFFFFFFFFFFull;
constexpr int32_t kHDMovieVideoKind = 1;
constexpr int32_t kHDMoviePictureKind = 3;
constexpr auto kHDMoviePoll = std::chrono::milliseconds(100);

constexpr uint32_t kHDVtsNLogMsg = 0x4103000Du;
constexpr uint32_t kHDMuxingNLogMsg = 0x41030014u;
constexpr uint32_t kHDDoneLogMsg = 0x41030015u;
constexpr uint32_t kHDWritingNLogMsg = 0x41030016u;
constexpr uint32_t kHDPreparingSubtitles = 0x4103002Cu;
constexpr uint32_t kHDFieldReversalLogMsg = 0x4103003Bu;
constexpr uint32_t kHDMuxingSkippedLogMsg = 0x4103003Cu;
constexpr uint32_t kHDNoAltPreconTargetLogMsg = 0x41030042u;

[[noreturn]] void HDMovieThrow(uint32_t code)
{
    throw CStdException(int32_t(code));
}

} // namespace

uint32_t CHDCompileController::CompileMovieStreams()
{
    const uint32_t numVts = mMapper.GetNumVTS();
    if (const uint32_t status = mVmgi->SetNumVTSs(uint16_t(numVts)))
        return status;
    mVmgi->mTTSrpt.SetNumSRPs(uint16_t(mMapper.GetNumTitles()));
    if (const uint32_t status = mVmgi->mTTSrpt.AllocSRPs())
        return status;
    mVobDataCache->SetNumVobs(uint8_t(numVts));
    // The title-set tables: those the earlier steps made, the others now.
    MakeTitleSetTables();

    uint32_t compileFailure = 0;
    for (uint32_t v = 0; v < numVts; ++v) {
        CHDVtsi& vtsi = *mVtsi[v];
        vtsi.mMessenger = this;
        const DVDOID track = mMapper.GetTrackIDForVTS(uint8_t(v));
        if (track) {
            const QString name = mProject->getTrackName(track);
            SetSupplementalErrorString(name);
            if (const uint32_t status = UpdateProgessDlg(eProgressPhaseInitializing, track, 0, 0))
                return status;
            SendMessageCodeWithArgs(kHDVtsNLogMsg, eCompilerInformationMessage, int(v + 1), name);
            CHDVobuTable table(ETimeCodeFormat(mProject->getTrackTimeCodeFormat(track)));
            uint16_t firstVOBID = 1;
            const uint32_t status = MuxEntireMovie(mHDVideoFolder, table, v, firstVOBID);
            if (StopRequested())
                return 0;
            if (status)
                return status;
            // A title set whose tables fail still lets the others build; the build ends with the failure.
            if (const uint32_t compiled = vtsi.Compile(mProject, v, &table, &mMapper); compiled && !compileFailure)
                compileFailure = compiled;
        } else {
            CHDVobuTable table(mMapper.GetDummyVOBDefaultTimecodeFormat(v));
            if (const uint32_t status = GenerateDummyVOB(mHDVideoFolder, v, kHDTitleDomain,
                                                         mMapper.GetResolutionSpecForDummyVOB(v).get(), &table))
                return status;
            mVobDataCache->SetVOBTableAndChecksum(uint8_t(v), table);
            if (const uint32_t compiled = vtsi.Compile(mProject, v, &table, &mMapper); compiled && !compileFailure)
                compileFailure = compiled;
        }
        mVmgi->mVtsAtrt.CopyFromVTS(uint16_t(v), &vtsi.mVtsiMat);
    }
    if (compileFailure)
        return compileFailure;

    // The title search pointers: each title set starts where the one before it ends.
    for (auto& vtsi : mVtsi)
        vtsi->PreCompile();
    mVmgi->PreCompile();
    uint32_t start = mVmgi->VMGSize();
    for (uint32_t v = 0; v < numVts; ++v) {
        const DVDOID track = mMapper.GetTrackIDForVTS(uint8_t(v));
        if (track) {
            SetSupplementalErrorString(mProject->getTrackName(track));
            const uint32_t angles = mProject->getNumTrackVideoStreams(track, true);
            const uint16_t parental =
                mProject->isDiskGlobalRating()
                    ? CHDPtlMait::GetIDFld(uint8_t(mProject->getDiskRatingLevel()), mProject->isDiskTempParentalCheck())
                    : CHDPtlMait::GetIDFld(uint8_t(mProject->getTrackRatingLevel(track)), false);
            const bool shortTitle = CVobuTable::WholeSeconds(mProject->getTrackLength(track),
                                                             ETimeCodeFormat(mProject->getTrackTimeCodeFormat(track))) <= 1;
            const uint16_t playlists = mMapper.GetNumPlaylistsInMovie(uint16_t(v));
            for (uint16_t j = 0; j < playlists; ++j) {
                const uint16_t title = mMapper.GetTitleIndex(uint16_t(v), j);
                if (mMapper.IsTitleCondJumpTargetMissing(title))
                    SendMessageCodeWithArgs(kHDNoAltPreconTargetLogMsg, eCompilerWarningMessage,
                                            j == 0 ? mProject->getTrackName(track)
                                                   : mProject->getStoryName(mProject->getTrackStoryID(track, j - 1u)));
                mVmgi->mTTSrpt.SetSRP(title, uint16_t(v + 1), uint16_t(j + 1), start,
                                      uint16_t(mMapper.GetNumChaptersInTitle(title)), uint8_t(angles), parental,
                                      mMapper.IsMultiPGCTitle(uint16_t(v), j), mMapper.GetNumButtonsInTitle(title),
                                      shortTitle, !mMapper.HasCellJumpCmds(title));
            }
        } else {
            mVmgi->mTTSrpt.SetSRP(mMapper.GetTitleIndex(uint16_t(v), 0), uint16_t(v + 1), 1, start, 1, 1, 0, false, 0,
                                  true, true);
        }
        start += mVtsi[v]->VTSSize();
    }
    return 0;
}

uint32_t CHDCompileController::MuxEntireMovie(const QString& folder, CHDVobuTable& table, unsigned long vts,
                                              uint16_t& firstVOBID)
{
    if (mMapper.GetNumVTSMenus(uint32_t(vts)) == 0) {
        CHDVobuTable menuTable(table.GetTCFormat());
        if (const uint32_t status = GenerateDummyVOB(folder, uint32_t(vts), kHDMenuDomain,
                                                     mMapper.GetResolutionSpecForDummyVOB(uint32_t(vts)).get(),
                                                     &menuTable))
            return status;
    }
    if (mVobDataCache->IsVOBUpToDate(uint8_t(vts))) {
        if (const uint32_t status = ExemptTransitionEncodedFiles(vts))
            return status;
        SendMessageCodeWithArgs(kHDMuxingSkippedLogMsg, eCompilerInformationMessage,
                                mProject->getTrackName(mMapper.GetTrackIDForVTS(uint8_t(vts))));
        return mVobDataCache->GetVOBTable(uint8_t(vts), table, false);
    }
    // The title EVOs an earlier build left for this title set go first: a shorter movie makes fewer.
    // The pre-compile's cleaning kept them while the cache vouched for the title set, which the encode
    // step can have changed since (a clip's file rewritten). (The cleaning removes a folder it leaves
    // empty.)
    CleanDirectory(folder, int8_t(vts));
    if (!QDir().mkpath(folder)) {
        SetSupplementalErrorString(folder);
        return COMP_FILE_ERR;
    }
    if (const uint32_t status = MuxMovie(folder, table, vts, firstVOBID, 0, 0, -1))
        return status;
    return mVobDataCache->SetVOBTableAndChecksum(uint8_t(vts), table);
}

uint32_t CHDCompileController::MuxMovie(const QString& folder, CHDVobuTable& table, unsigned long vts,
                                        uint16_t& firstVOBID, uint64_t startOffset, uint8_t spOffset,
                                        int16_t evoNumber)
{
    // The output and the feeder are declared before the engine: they outlive it.
    std::unique_ptr<CStdFile> out;
    std::unique_ptr<CHDSubPictureFeeder> feeder;
    const DVDOID track = mMapper.GetTrackIDForVTS(uint8_t(vts));
    TSAssert(track && "trackID");
    CHDCloseCaptionParser* noCaptions = nullptr; // HD movies carry no closed captions
    CHDDVDMuxer muxer;
    const QString fileName =
        QStringLiteral("HV%1T01.EVO").arg((evoNumber >= 0 ? long(evoNumber) : long(vts)) + 1, 3, 10, QLatin1Char('0'));
    const QString path = QDir(folder).filePath(fileName);
    try {
        const uint32_t numAudio = mProject->getNumTrackAudioStreams(track, true);
        muxer.AttachVobuTable(&table);
        muxer.SetSplit1GBVobFile(1);

        // Program search prohibited at the track's ends, as the track's compatibility flags ask.
        const uint32_t flags = mProject->getTrackCompatibilityFlags(track);
        if (mProject->getTrackCellMarkerArray(track).size() == 1) {
            muxer.m_nFirstProgramExtraUOPs = ((flags & 1) ? 0x40u : 0u) | ((flags & 2) ? 0x80u : 0u);
        } else {
            if (flags & 1)
                muxer.m_nFirstProgramExtraUOPs = 0x40;
            if (flags & 2)
                muxer.m_nLastProgramExtraUOPs = 0x80;
        }

        if (const uint32_t status = AttachMovieVideoToMuxer(&muxer, uint16_t(vts), noCaptions))
            return status;

        for (uint32_t i = 0; i < numAudio; ++i) {
            const DVDOID stream = mProject->getTrackAudioStreamID(track, mProject->getTrackAudioStreamByUsedIndex(track, i));
            if (mProject->getNumStreamClips(stream) == 0)
                continue;
            std::shared_ptr<DVDAsset> audio = mProject->createStreamVirtualAudioAsset(stream);
            if (!audio) {
                TSAssert(false && "audioAsset");
                continue;
            }
            CompileAssetPhase::WarnOfAudioDamage(*mProject, stream);
            if (const int32_t attached = muxer.AttachAudioInput(audio, 0, 0, kHDMovieNoEnd, 0))
                HDMovieThrow(uint32_t(attached));
        }

        feeder = std::make_unique<CHDSubPictureFeeder>(&muxer, &mMapper, track, -1);
        feeder->SetCellNumberOffset(spOffset);
        if (mProject->getNumTrackSubtitleStreams(track, true) > 0)
            SendMessageCodeWithArgs(kHDPreparingSubtitles, eCompilerInformationMessage, mProject->getTrackName(track));
        if (const int32_t fed = feeder->DoFeed(10))
            HDMovieThrow(uint32_t(fed));

        out = std::make_unique<CStdFile>(QFile::encodeName(path).constData(),
                                         startOffset ? CStdFile::kModeReadWrite : CStdFile::kModeCreateTruncate);
        if (!out->IsOpen()) {
            SetSupplementalErrorString(fileName);
            HDMovieThrow(COMP_FILE_ERR);
        }
        muxer.m_nFirstVOBID = firstVOBID;
        muxer.AttachOutputFile(out.get(), startOffset);
        // An engine that fails for want of a thread or of memory names the cause its code does not.
        const auto muxerFailed = [&] {
            CompileAssetPhase::ReportMuxerFailure(*mProject, mProject->getTrackName(track), fileName,
                                                  muxer.GetFailureReason());
        };
        if (const int32_t started = muxer.Mux(nullptr, mMuxRefCon, 1)) {
            muxerFailed();
            HDMovieThrow(uint32_t(started));
        }
        SendMessageCodeWithArgs(kHDMuxingNLogMsg, eCompilerInformationMessage, fileName);

        // A stopped run counts as done here: the callers look at the stop request themselves.
        const EngineRunEnd run = PollEngineRun(
            muxer, {.period = kHDMoviePoll, .failedCode = COMP_GENERAL_ERR, .progressCeiling = 100, .progressReported = 0},
            [&](uint32_t progress) { return UpdateProgessDlg(eProgressPhaseMuxing, track, progress, 0); },
            [this] { return StopRequested(); }, [&feeder] { return uint32_t(feeder->DoFeed(10)); });
        if (run.code) {
            const CMuxIOManager* io = muxer.GetPacketizer() ? muxer.GetPacketizer()->GetIOManager() : nullptr;
            if (const std::optional<ShortSourceRead> cut = io ? io->GetShortSourceRead() : std::nullopt)
                CompileAssetPhase::ReportShortSourceRead(*mProject, *this, cut->file, cut->time);
            muxerFailed();
            HDMovieThrow(run.code);
        }
        if (!StopRequested())
            UpdateProgessDlg(eProgressPhaseMuxing, track, 100, 0);
        feeder.reset();
        out->Close();
        SendMessageCode(kHDDoneLogMsg);
        firstVOBID = muxer.m_nFirstVOBID;
        return 0;
    } catch (CStdException& e) {
        feeder.reset();
        if (out)
            out->Close();
        return uint32_t(e.ErrorCode());
    }
}

uint32_t CHDCompileController::AttachMovieVideoToMuxer(CHDDVDMuxer* muxer, uint16_t vts, CHDCloseCaptionParser* ccParser)
{
    const DVDOID track = mMapper.GetTrackIDForVTS(uint8_t(vts));
    TSAssert(track && "trackID");
    (void)ccParser; // no caption source is attached to HD movies
    const uint32_t angles = mProject->getNumTrackVideoStreams(track, true);
    if (angles == 0)
        HDMovieThrow(COMP_NO_VIDEO_ASSET_ERR);
    const std::vector<DVDOID> markers = mProject->getTrackCellMarkerArray(track);
    if (uint64_t(angles) * markers.size() > 255)
        HDMovieThrow(COMP_ANGLE_CHAPTER_LIMIT);
    const int32_t tvSystem = mProject->isNTSC() ? 2 : 1;
    const uint32_t aspect = mProject->getTrackAspectRatio(track);
    std::optional<CompileAssetPhase::StatedPictures> stated;
    if (const std::shared_ptr<DVDTrackSpec> format = mProject->getTrackSpec(track); format && format->resolutionSpec())
        stated = CompileAssetPhase::StatedPictures{int32_t(format->resolutionSpec()->width()),
                                                   int32_t(format->resolutionSpec()->height()),
                                                   format->displayAspectRatio() != 0};

    // Pictures in the track become stills of the track's form and slide transitions are rendered at HD
    // rates, as the DVD-Video compile does (Compiler/SlideClips.h).
    const SlideClips::Host slideHost = SlideClips::ControllerHost(
        {.project = mProject,
         .messenger = this,
         .stopRequested = [this] { return StopRequested(); },
         .parseWaitLimit = kParseWaitLimit,
         .expandedStill = [muxer](uint32_t frame) { muxer->AddExpandedStillInfo(frame); },
         .fillProgress = [this](GeneralCallStruct& progress) { progress = ProgressCallStruct(); },
         .makeGenerator =
             [this](GeneralCallStruct* progress, const QString* logText) {
                 return std::make_unique<CHDDVDTransitionGenerator>(mProject, &mMapper, mTransitionCheckSums.get(),
                                                                    mRebuildAll, nullptr, progress, logText);
             },
         .renderFolder = mHDVideoFolder});

    std::shared_ptr<DVDVirtualVideoAsset> reference;
    CompileAssetPhase::AngleStreams streams;
    for (uint32_t a = 0; a < angles; ++a) {
        const DVDOID stream = mProject->getTrackVideoStreamID(track, mProject->getTrackVideoStreamByUsedIndex(track, a));
        TSAssert(stream && "videoStreamID");
        const uint32_t clips = mProject->getNumStreamClips(stream);
        const uint32_t continuity = mProject->getStreamContinuity(stream);
        const uint64_t len = mProject->getStreamLength(stream);
        if (!streams.take(continuity, len))
            continue;
        auto angle = DVDVirtualVideoAsset::createDVDVirtualVideoAsset(true, tvSystem);
        if (a == 0)
            reference = angle;
        bool formatChecked = false;
        SlideClips::State slides;
        for (uint32_t c = 0; c < clips; ++c) {
            const DVDOID clip = mProject->getStreamClipID(stream, c);
            TSAssert(clip && "clipID");
            const DVDOID assetId = mProject->getClipAssetID(clip);
            if (!assetId)
                HDMovieThrow(COMP_NO_ASSET_IN_CLIP);
            const uint64_t clipStart = mProject->getClipStartTime(clip);
            if (mProject->getAssetType(assetId) == kHDMoviePictureKind) {
                if (const uint32_t status = SlideClips::Append(slideHost, *angle, slides,
                                                               {track, clip, c, clipStart, aspect != 0, aspect == 2}))
                    return status;
                continue;
            }
            std::shared_ptr<DVDAsset> asset = mProject->getObjectPtr(assetId);
            if (!asset) {
                TSAssert(false && "videoAsset");
                HDMovieThrow(COMP_INVALID_VIDEO_ASSET);
            }
            if (const uint32_t parsed = CompileAssetPhase::WaitForParse(*asset, *this, [this] { return StopRequested(); },
                                                                        kParseWaitLimit))
                return parsed;
            CompileAssetPhase::WarnOfVideoDamage(*mProject, assetId, *asset);
            const uint64_t from = mProject->getClipAssetStartGopID(clip);
            const uint64_t to = mProject->getClipAssetAdjustedEndGopID(clip);
            if (to != mProject->getClipAssetEndGopID(clip))
                SendMessageCodeWithArgs(kHDFieldReversalLogMsg, eCompilerWarningMessage, mProject->getTrackName(track));
            auto* video = dynamic_cast<DVDVideoAsset*>(asset.get());
            if (mProject->getAssetType(assetId) != kHDMovieVideoKind || !video)
                HDMovieThrow(COMP_INVALID_VIDEO_ASSET);
            // Video goes into the EVO as it is: its pictures must be those the title's information file
            // states (the track's format), or a player decodes them under the wrong size or shape.
            if (stated)
                if (const uint32_t refused =
                        CompileAssetPhase::RefuseVideoOfAnotherForm(*mProject, *this, track, assetId, *video, *stated))
                    HDMovieThrow(refused);
            if (!formatChecked) {
                formatChecked = true;
                if (video->getAssetFormat() == 5) // H.264
                    angle->setAssetFormat(5);
            }
            const uint64_t at = std::max(clipStart, angle->getDuration());
            if (angle->appendDVDVideoAsset(video, from, to, at, 0) != 0)
                HDMovieThrow(COMP_INVALID_VIDEO_ASSET);
            slides.afterMotion = true;
            SlideClips::ReportExpandedStill(slideHost, *angle, slides);
            if (StopRequested())
                return COMP_BUILD_CANCELLED_LOG_MSG;
        }
        streams.holdToMainLength(*angle, len);
        if (const int32_t attached = muxer->AttachVideoInput(angle, 0, 0, kHDMovieNoEnd, uint16_t(a)))
            HDMovieThrow(uint32_t(attached));
    }
    muxer->m_bMixedAngleBlock = streams.mixed() ? 1 : 0;
    if (markers.empty() || !reference)
        return 0;

    const DVDOID alt = angles > 1 ? mProject->getTrackVideoStreamID(track, 1) : 0;
    for (uint32_t k = 0; k < markers.size(); ++k) {
        const DVDOID marker = markers[k];
        const uint64_t pos = mProject->getMarkerPos(marker);
        muxer->m_ChapterFrameList.push_back(uint32_t(std::max(reference->getFrameNumAtScr(pos), 0)));
        muxer->m_ChapterSubtitleFlagList.push_back(alt && mProject->getStreamClipIndexAtTime(alt, pos, 2) != -1 ? 1 : 0);
        uint8_t usesVMGMJump = 0;
        if (const uint32_t status = InsertMovieHighlightInfo(muxer, vts, uint16_t(k), usesVMGMJump))
            return status;
        if (!mProject->isMarkerUserOperationsSameAsTrack(marker) && k < 256)
            muxer->m_UOPArray[k] = mProject->getMarkerUOPs(marker);
    }
    return 0;
}

QString CHDCompileController::DummyEVOName(uint32_t domain, uint32_t titleSet)
{
    if (domain == kHDVMGMenuDomain)
        return QStringLiteral("HV000M02.EVO");
    return QStringLiteral("HV%1%2")
               .arg(titleSet + 1, 3, 10, QLatin1Char('0'))
               .arg(domain == kHDMenuDomain ? QLatin1Char('M') : QLatin1Char('T')) +
           QStringLiteral("01.EVO");
}

QString CHDCompileController::DummyResourceFolder() const
{
    return Platform::Bundle::named(QStringLiteral("Solvane")).resourcePath();
}

uint32_t CHDCompileController::GenerateDummyVOB(const QString& folder, uint32_t v, uint32_t domain,
                                                const DVDResolutionSpec* spec, CHDVobuTable* table)
{
    TSAssert(spec && "resSpec");
    const QString name = DummyEVOName(domain, v);
    SendMessageCodeWithArgs(kHDWritingNLogMsg, eCompilerInformationMessage, name);
    const QString resource = QDir(DummyResourceFolder()).filePath(mMapper.GetDummyVOBDefaultFileName(v));
    mMapper.FillUpVobuTableForDummyVOB(v, table);

    // The tables built around the stand-in point at exactly its blocks: a resource of another size, or
    // one that cannot be read, fails the build rather than leaving a short EVO.
    const qint64 expected = qint64(mMapper.GetDummyVOBDefaultLength(v)) * 2048;
    QFile source(resource);
    QByteArray bytes;
    if (source.open(QIODevice::ReadOnly) && source.size() == expected)
        bytes = source.readAll();
    if (bytes.size() != expected || expected == 0) {
        SetSupplementalErrorString(resource);
        return COMP_FILE_ERR;
    }
    QSaveFile target(QDir(folder).filePath(name));
    if (!QDir().mkpath(folder) || !target.open(QIODevice::WriteOnly) || target.write(bytes) != expected ||
        !target.commit()) {
        SetSupplementalErrorString(name);
        return COMP_FILE_ERR;
    }
    return 0;
}
