#include "Compiler/CompileIntegrity.h"
#include "DVDStandard/DVDStandard.h"

#include "Compiler/CDVDCompileMessenger.h"
#include "Compiler/CDVDMapper.h"
#include "Compiler/CDVDTransitionGenerator.h"
#include "Compiler/DVDCompileProject.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDMainThread.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <vector>

namespace {

constexpr int32_t kAudioPCM = 6;
constexpr int32_t kAudioAC3 = 7;
constexpr int32_t kAudioVimoReel = 12;

} // namespace

CCompileIntegrity::CCompileIntegrity(DVDCompileProject* project, const CDVDMapper& mapper,
                                     CDVDCompileMessenger& messenger, bool fixMarkers)
    : mProject(project), mDVDMapper(mapper), mMessenger(messenger), mFixMarkers(fixMarkers)
{
}

uint32_t CCompileIntegrity::CheckPlayerIntegrity()
{
    for (uint32_t t = 0; t < mDVDMapper.GetNumTitles(); ++t) {
        const int16_t chapters = mDVDMapper.GetNumChaptersInTitle(uint16_t(t));
        const uint16_t endCommands = mDVDMapper.GetNumTitleEndCmds(uint16_t(t));
        if (int32_t(chapters) + int32_t(endCommands) + 21 > 127) {
            const int16_t vts = mDVDMapper.GetVTSIndex(uint16_t(t), nullptr);
            mMessenger.SetSupplementalErrorString(
                vts < 0 ? QString() : mProject->getTrackName(mDVDMapper.GetTrackIDForVTS(uint8_t(vts))));
            return COMP_CHAPTER_END_LIMIT_ERR;
        }
    }
    return 0;
}

uint32_t CCompileIntegrity::CheckLanguageIntegrity()
{
    const uint32_t count = mProject->getNumDiskLanguages();
    for (uint8_t i = 0; i < count; ++i) {
        const DVDOID first = mProject->getDiskLanguageID(i);
        for (uint8_t j = uint8_t(i + 1); j < count; ++j) {
            const DVDOID second = mProject->getDiskLanguageID(j);
            if (mProject->getLanguageCode(first) == mProject->getLanguageCode(second)) {
                mMessenger.SetSupplementalErrorString(mProject->getLanguageName(first));
                mMessenger.SetSupplementalErrorString2(mProject->getLanguageName(second));
                return COMP_DUPLICATE_LANGUAGES_ERR;
            }
        }
    }
    return 0;
}

uint32_t CCompileIntegrity::CheckMenuCompileIntegrity(const std::function<bool(DVDOID menu)>& alsoAccepted)
{
    bool failed = false;
    for (uint32_t v = 0; v < mDVDMapper.GetNumVTS(); ++v) {
        const DVDOID titleSet = mProject->videoTitleSetAtIndex(v);
        const uint32_t first = mDVDMapper.GetVTSFirstMenuIndex(v);
        for (uint32_t m = 0; m < mDVDMapper.GetNumVTSMenus(v); ++m) {
            const DVDOID menu = mDVDMapper.GetSortedMenuID(first + m);
            TSAssert(menu && "menuID");
            if (!mProject->isItemCompatibleWithVideoTitleSet(menu, titleSet) || (alsoAccepted && !alsoAccepted(menu))) {
                mMessenger.SendMessageCodeWithArgs(COMP_MENU_INCOMPATIBLE_LOG_MSG, eCompilerErrorMessage,
                                        mProject->getMenuName(menu), QString::number(v + 1));
                failed = true;
            }
        }
    }
    return failed ? COMP_MENU_VTS_MISMATCH : 0;
}

uint32_t CCompileIntegrity::CheckMovieClipAssets(unsigned long vts)
{
    const DVDOID track = mDVDMapper.GetTrackIDForVTS(uint8_t(vts));
    TSAssert(track && "trackID");
    const auto check = [&](DVDOID stream) {
        for (uint32_t c = 0, n = mProject->getNumStreamClips(stream); c < n; ++c)
            if (mProject->getClipAssetID(mProject->getStreamClipID(stream, c)) == 0)
                return false;
        return true;
    };
    for (uint32_t s = 0, n = mProject->getNumTrackVideoStreams(track, false); s < n; ++s)
        if (!check(mProject->getTrackVideoStreamID(track, s)))
            return COMP_NO_ASSET_IN_CLIP;
    for (uint32_t s = 0, n = mProject->getNumTrackAudioStreams(track, false); s < n; ++s)
        if (!check(mProject->getTrackAudioStreamID(track, s)))
            return COMP_NO_ASSET_IN_CLIP;
    return 0;
}

uint32_t CCompileIntegrity::AdjustMovieCompileIntegrity(unsigned long vts)
{
    const DVDOID track = mDVDMapper.GetTrackIDForVTS(uint8_t(vts));
    TSAssert(track && "trackID");
    const uint64_t length = mProject->getPrimaryStreamLength(track);
    const DVDOID primary = mProject->getTrackVideoStreamID(track, 0);
    TSAssert(primary && "primaryStreamID");
    const auto onMainThread = DVDMainThread::invokeMethodOnTarget(mProject);
    bool changed = false;

    // First pass: every marker on a GOP start, none twice at one time, none at or past the end.
    DVDOID prev = 0;
    for (const DVDOID marker : mProject->getTrackCellMarkerArray(track)) {
        TSAssert(marker && "markerID");
        mMessenger.SetSupplementalErrorString2(mProject->getMarkerName(marker));
        const uint64_t pos = mProject->getMarkerPos(marker);
        if (pos < length) {
            const uint64_t gop = mProject->getStreamGOPAdjustedSCR(primary, pos, false, false);
            if (gop != pos) {
                if (!mFixMarkers)
                    return COMP_INVALID_MARKER_IN_MOVIE;
                onMainThread.invoke([&](DVDCompileProject& p) { p.setMarkerPos(marker, gop); });
                changed = true;
            }
            if (prev && mProject->getMarkerPos(prev) == mProject->getMarkerPos(marker)) {
                if (!mFixMarkers)
                    return COMP_INVALID_MARKER_IN_MOVIE;
                // The earlier marker stays the one a later marker at this time is compared with.
                onMainThread.invoke([&](DVDCompileProject& p) { p.deleteTrackMarker(track, marker); });
                changed = true;
                continue;
            }
        } else {
            if (!mFixMarkers)
                return COMP_INVALID_MARKER_IN_MOVIE;
            onMainThread.invoke([&](DVDCompileProject& p) { p.deleteTrackMarker(track, marker); });
            changed = true;
        }
        prev = marker;
    }

    // Second pass: no marker closer than 0.4 s to its neighbours. The first marker (the track's
    // start) stays; a later one too close to the marker kept before it, or to the next marker or the
    // end, goes. Looking back as well keeps a marker just after the start from surviving the repair
    // only to fail the distance check.
    const uint64_t minimum = mProject->getDVDTimePerSecond() * 4 / 10;
    const std::vector<DVDOID> markers = mProject->getTrackCellMarkerArray(track);
    uint64_t kept = markers.empty() ? 0 : mProject->getMarkerPos(markers[0]);
    for (size_t i = 0; i < markers.size(); ++i) {
        const uint64_t pos = mProject->getMarkerPos(markers[i]);
        const uint64_t next = i + 1 < markers.size() ? mProject->getMarkerPos(markers[i + 1]) : length;
        mMessenger.SetSupplementalErrorString2(mProject->getMarkerName(markers[i]));
        if (i == 0)
            continue;
        const bool tooCloseAhead = next - pos < minimum;
        const bool tooCloseBehind = pos - kept < minimum;
        if (tooCloseAhead || (mFixMarkers && tooCloseBehind)) {
            if (!mFixMarkers)
                return COMP_INVALID_MARKER_POSITION;
            const DVDOID marker = markers[i];
            onMainThread.invoke([&](DVDCompileProject& p) { p.deleteTrackMarker(track, marker); });
            changed = true;
            continue;
        }
        kept = pos;
    }

    if (changed)
        mMessenger.SendMessageCodeWithArgs(COMP_ILLEGAL_MARKER_LOG_MSG, eCompilerWarningMessage, mProject->getTrackName(track));
    return 0;
}

uint32_t CCompileIntegrity::CheckMovieCompileIntegrity(unsigned long vts)
{
    const DVDOID track = mDVDMapper.GetTrackIDForVTS(uint8_t(vts));
    TSAssert(track && "trackID");
    const uint32_t ptts = mDVDMapper.GetVTSNumPTTs(uint16_t(vts));
    if (ptts > 999) {
        mMessenger.SetSupplementalErrorString2(QString::number(ptts));
        return COMP_MAX_PTT_EXCEEDED;
    }
    const uint32_t angles = uint8_t(mProject->getNumTrackVideoStreams(track, true));
    if (angles * mProject->getNumTrackCells(track) > 255)
        return COMP_ANGLE_CHAPTER_LIMIT;
    for (uint32_t s = 0, n = mProject->getNumTrackStories(track); s < n; ++s) {
        const DVDOID story = mProject->getTrackStoryID(track, s);
        const uint32_t entries = mProject->getNumStoryEntries(story);
        if (entries == 0 || entries > 99) {
            mMessenger.SetSupplementalErrorString(mProject->getStoryName(story));
            return entries == 0 ? COMP_EMPTY_PLAYLIST_ERR : COMP_TOO_MANY_CHAPTERS_ERR;
        }
    }
    return CheckMovieMinimumMarkerDistance(vts);
}

uint32_t CCompileIntegrity::CheckMovieMinimumMarkerDistance(unsigned long vts)
{
    const DVDOID track = mDVDMapper.GetTrackIDForVTS(uint8_t(vts));
    TSAssert(track && "trackID");
    const uint64_t length = mProject->getPrimaryStreamLength(track);
    const std::vector<DVDOID> markers = mProject->getTrackCellMarkerArray(track);
    const uint64_t minimum = mProject->getDVDTimePerSecond() * 4 / 10;
    const uint64_t mixed = mProject->getDVDTimePerSecond() * 3 / 2;
    const bool mixedAngle = mProject->isMixedAngle(track);
    uint64_t prev = 0;
    if (markers.size() >= 2) {
        for (size_t i = 1; i < markers.size(); ++i) {
            const uint64_t pos = mProject->getMarkerPos(markers[i]);
            if (pos < prev || pos - prev < minimum)
                return COMP_INVALID_MARKER_POSITION;
            if (mixedAngle && pos - prev < mixed)
                return COMP_INVALID_MIXANGLE_MARKER_POS;
            prev = pos;
        }
        if (prev > length)
            return COMP_INVALID_MARKER_POSITION;
    }
    if (length - prev < minimum)
        return COMP_INVALID_MARKER_POSITION;
    if (mixedAngle && length - prev < mixed)
        return COMP_INVALID_MIXANGLE_MARKER_POS;
    return 0;
}

uint32_t CCompileIntegrity::CheckMovieAudioIntegrity(unsigned long vts)
{
    const DVDOID track = mDVDMapper.GetTrackIDForVTS(uint8_t(vts));
    TSAssert(track && "trackID");
    const uint32_t used = mProject->getNumTrackAudioStreams(track, true);
    if (used == 0 || !mProject->isNTSC())
        return 0;
    for (uint32_t u = 0; u < used; ++u) {
        const DVDOID stream =
            mProject->getTrackAudioStreamID(track, mProject->getTrackAudioStreamByUsedIndex(track, u));
        TSAssert(stream && "audioStreamID");
        if (mProject->getNumStreamClips(stream) == 0)
            continue;
        const DVDOID asset = mProject->getClipAssetID(mProject->getStreamClipID(stream, 0));
        TSAssert(asset && "assetID");
        const int32_t format = mProject->getAssetFormat(asset);
        if (format == kAudioPCM || format == kAudioAC3 || format == kAudioVimoReel)
            return 0;
    }
    mMessenger.SendMessageCodeWithArgs(COMP_AUDIO_NOT_COMPATIBLE, eCompilerWarningMessage, mProject->getTrackName(track));
    return 0;
}

uint32_t CCompileIntegrity::ExemptTransitionEncodedFiles(unsigned long vts, CDVDTransitionGenerator& generator,
                                                         const QString& folder)
{
    const DVDOID track = mDVDMapper.GetTrackIDForVTS(uint8_t(vts));
    TSAssert(track && "trackID");
    const DVDOID stream =
        track ? mProject->getTrackVideoStreamID(track, mProject->getTrackVideoStreamByUsedIndex(track, 0)) : 0;
    TSAssert(stream && "videoStreamID");
    if (!stream)
        return 0;
    for (uint32_t j = 0, clips = mProject->getNumStreamClips(stream); j < clips; ++j) {
        const DVDOID clip = mProject->getStreamClipID(stream, j);
        TSAssert(clip && "clipID");
        const DVDOID asset = mProject->getClipAssetID(clip);
        if (!asset)
            return COMP_NO_ASSET_IN_CLIP;
        if (mProject->getAssetType(asset) != DVDAsset::eASSETTYPE_PICTURE)
            continue;
        const DVDOID transition = mProject->getSlideTransitionID(clip);
        if (!transition || !mProject->isActualTransitionActive(transition) ||
            mProject->getActualEffectiveTransitionDuration(transition) == 0)
            continue;
        if (const uint32_t status = generator.UpdateEncodeTable(folder, transition, 0))
            return status;
    }
    return 0;
}

uint32_t CCompileIntegrity::CheckMovieStreamLimits(DVDOID track)
{
    struct Limit {
        uint32_t used, most, code;
    };
    const Limit limits[] = {
        {mProject->getNumTrackVideoStreams(track, true), DVDStandard::kMaxAngleCount, COMP_TOO_MANY_ANGLES_ERR},
        {mProject->getNumTrackAudioStreams(track, true), DVDStandard::kMaxAudioStreamCount,
         COMP_TOO_MANY_AUDIO_STREAMS_ERR},
        {mProject->getNumTrackSubtitleStreams(track, true), DVDStandard::kMaxSubtitleStreamCount,
         COMP_TOO_MANY_SUBTITLE_STREAMS_ERR},
    };
    for (const Limit& limit : limits)
        if (limit.used > limit.most) {
            mMessenger.SetSupplementalErrorString(mProject->getTrackName(track));
            mMessenger.SetSupplementalErrorString2(QString::number(limit.used));
            return limit.code;
        }
    return 0;
}

uint32_t CCompileIntegrity::CheckTitleSetIntegrity()
{
    for (uint32_t v = 0; v < mDVDMapper.GetNumVTS(); ++v) {
        const DVDOID track = mDVDMapper.GetTrackIDForVTS(uint8_t(v));
        if (!track) {
            if (mDVDMapper.GetNumVTSMenus(v) == 0 && mDVDMapper.GetNumVTSCmdSeqs(v) == 0)
                mMessenger.SendMessageCodeWithArgs(COMP_EMPTY_VTS_LOG_MSG, eCompilerWarningMessage,
                                                   QString::number(v + 1));
            continue;
        }
        mMessenger.SetSupplementalErrorString(mProject->getTrackName(track));
        if (mProject->getNumTrackVideoStreams(track, true) == 0)
            // A slideshow without video has no slides: the author is told so under its own kind.
            return mProject->getClassID(track) == DVDCompileProject::kSlideShowClassID ? COMP_NO_SLIDES_ERR
                                                                                      : COMP_NO_VIDEO_ASSET_ERR;
        if (const uint32_t result = CheckMovieStreamLimits(track))
            return result;
        if (const uint32_t result = CheckMovieClipAssets(v))
            return result;
        if (const uint32_t result = mProject->CheckTrackAngleIntegrity(track))
            return result;
        if (const uint32_t result = AdjustMovieCompileIntegrity(v))
            return result;
        if (const uint32_t result = CheckMovieCompileIntegrity(v))
            return result;
        if (const uint32_t result = CheckMovieAudioIntegrity(v))
            return result;
    }
    return 0;
}
