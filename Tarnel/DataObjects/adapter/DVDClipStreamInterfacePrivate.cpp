#include "DataObjects/adapter/DVDClipStreamInterfacePrivate.h"

#include "DataObjects/DVDProject.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/Tracks/DVDTrackUndoFrame.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

namespace {
const char* const kDVDClipStreamInterfacePrivateSource = "DVDClipStreamInterfacePrivate";
// A track holds at most this many subtitle streams.
constexpr uint32_t kMaxSubtitleStreams = 32;
constexpr uint32_t kNoIndex = ~uint32_t(0);
constexpr DVDOID kNoParent = ~DVDOID(0);
} // namespace

DVDProject* DVDSubtitleUpkeepProject(const Tarnelobject& object)
{
    DVDProject* project = object.getProject();
    if (!project || project->isUndoingRedoingOrLoading() || project->isDuplicating())
        return nullptr;
    const Tarnelobject* parent = object.getParent();
    if (dynamic_cast<const DVDMarker*>(&object))
        parent = parent ? parent->getParent() : nullptr;
    return dynamic_cast<const DVDTrack*>(parent) ? project : nullptr;
}

DVDRangeListPtr DVDClipStreamInterfacePrivate::_getRangeListOfStream_noCopy(DVDOID oid) const
{
    if (auto* stream = dynamic_cast<DVDStream*>(getDataObject(oid)))
        return stream->getRangeListOf();
    if (auto* track = dynamic_cast<DVDTrack*>(getDataObject(oid)))
        return track->getHighLightRangeList();
    return nullptr;
}

DVDRangeListPtr DVDClipStreamInterfacePrivate::_getHighLightRangeList_noCopy(DVDOID oid) const
{
    return _getRangeListOfStream_noCopy(oid);
}

DVDRangeListPtr DVDClipStreamInterfacePrivate::__getClipsOfRangeList(DVDOID stream, uint64_t start,
                                                                     uint64_t end) const
{
    const DVDRangeListPtr all = _getRangeListOfStream_noCopy(stream);
    if (!all)
        return nullptr;
    DVDRangeListPtr within = all->createSubRangeFromSCR(start, end);
    if (!within)
        return nullptr;
    while (within->numRanges() > 0 && within->endOfNthRange(0) <= start)
        within->removeRange(0);
    while (within->numRanges() > 0 && within->startposOfNthRange(within->numRanges() - 1) >= end)
        within->removeRange(within->numRanges() - 1);
    return within;
}

std::vector<DVDOID> DVDClipStreamInterfacePrivate::subtitleStreamsWithClips(DVDOID track) const
{
    const DVDTrackInterface tracks(client());
    const DVDStreamInterface streams(client());
    std::vector<DVDOID> found;
    for (uint32_t i = 0; i < kMaxSubtitleStreams; ++i) {
        const DVDOID stream = tracks.getTrackSubtitleStreamID(track, i);
        if (!isValidOID(stream))
            break;
        if (streams.getNumStreamClips(stream) > 0)
            found.push_back(stream);
    }
    return found;
}

// The clips are placed by their three values, each a change message, not by the validated edits:
// those keep a subtitle clip inside the highlight span it starts in, and the spans are what just
// changed. A clip that shrinks does so before it moves, one that grows after.
void DVDClipStreamInterfacePrivate::placeClip(DVDOID clip, uint64_t start, std::optional<uint64_t> offset,
                                              uint64_t duration)
{
    const DVDClipInterface clips(client());
    const uint64_t oldStart = clips.getClipStartTime(clip);
    const uint64_t oldDuration = clips.getClipDuration(clip);
    if (duration == 0)
        return;
    auto position = [&] {
        if (start != oldStart)
            setUInt64Property(clip, QStringLiteral("ClipPosition"), start);
    };
    auto length = [&] {
        if (duration != oldDuration)
            setUInt64Property(clip, QStringLiteral("ClipLength"), duration);
    };
    auto media = [&] {
        if (offset && *offset != clips.getClipAssetOffset(clip))
            setUInt64Property(clip, QStringLiteral("ClipOffset"), *offset);
    };
    if (duration < oldDuration) {
        length();
        media();
        position();
    } else {
        position();
        media();
        length();
    }
}

void DVDClipStreamInterfacePrivate::trimEnd(DVDOID clip, uint64_t end)
{
    const uint64_t start = DVDClipInterface(client()).getClipStartTime(clip);
    if (end > start)
        placeClip(clip, start, std::nullopt, end - start);
}

void DVDClipStreamInterfacePrivate::trimStart(DVDOID clip, uint64_t start)
{
    const uint64_t end = DVDClipInterface(client()).getClipEndTime(clip);
    if (end > start)
        placeClip(clip, start, std::nullopt, end - start);
}

void DVDClipStreamInterfacePrivate::deleteOrCutBefore(DVDOID stream, const DVDRangeList& ranges, uint32_t index,
                                                      uint64_t end)
{
    const DVDOID clip = ranges.oidOfNthRange(index);
    if (ranges.endOfNthRange(index) <= end)
        DVDStreamInterface(client()).deleteStreamClip(stream, clip);
    else
        trimStart(clip, end);
}

void DVDClipStreamInterfacePrivate::__deleteAndTrimAllClips(DVDOID track, uint64_t start, uint64_t end,
                                                            bool leftSide)
{
    DVDStreamInterface streams(client());
    // One undo step for all of it; within a marker's change, that change's step.
    std::optional<DVDTrackUndoFrame> frame;
    if (const Tarnelobject* owner = getDataObject(track); owner && !m_inMarkerChange)
        frame.emplace(*owner);
    for (DVDOID stream : subtitleStreamsWithClips(track)) {
        const DVDRangeListPtr ranges = __getClipsOfRangeList(stream, start, end);
        const uint32_t n = ranges ? ranges->numRanges() : 0;
        if (n == 0)
            continue;
        if (leftSide) {
            for (uint32_t k = n - 1; k >= 1; --k)
                streams.deleteStreamClip(stream, ranges->oidOfNthRange(k));
            const DVDOID first = ranges->oidOfNthRange(0);
            if (ranges->startposOfNthRange(0) >= start)
                streams.deleteStreamClip(stream, first);
            else
                trimEnd(first, start);
        } else {
            for (uint32_t k = 0; k + 1 < n; ++k)
                streams.deleteStreamClip(stream, ranges->oidOfNthRange(k));
            deleteOrCutBefore(stream, *ranges, n - 1, end);
        }
    }
}

void DVDClipStreamInterfacePrivate::__expandAndTrimAllClips(DVDOID track, uint64_t start, uint64_t end, bool inclLeft)
{
    DVDStreamInterface streams(client());
    // One undo step for all of it; within a marker's change, that change's step.
    std::optional<DVDTrackUndoFrame> frame;
    if (const Tarnelobject* owner = getDataObject(track); owner && !m_inMarkerChange)
        frame.emplace(*owner);
    for (DVDOID stream : subtitleStreamsWithClips(track)) {
        const DVDRangeListPtr ranges = __getClipsOfRangeList(stream, start, end);
        if (!ranges || ranges->numRanges() == 0)
            continue;
        if (!inclLeft && ranges->startposOfNthRange(0) < start) {
            trimEnd(ranges->oidOfNthRange(0), start);
            ranges->removeRange(0);
        }
        const uint32_t n = ranges->numRanges();
        if (n > 1) {
            deleteOrCutBefore(stream, *ranges, n - 1, end);
            for (uint32_t k = n - 2; k >= 1; --k)
                streams.deleteStreamClip(stream, ranges->oidOfNthRange(k));
        }
        if (n >= 1)
            placeClip(ranges->oidOfNthRange(0), start, uint64_t(0), end - start);
    }
}

void DVDClipStreamInterfacePrivate::__expandAndTrimAllClips(DVDOID track, DVDOID afterMarker)
{
    const DVDMarkerInterface markers(client());
    const DVDTrackInterface tracks(client());
    DVDModelAssert(markers.isMarkerButtonHighlight(afterMarker), kDVDClipStreamInterfacePrivateSource);
    const uint64_t position = markers.getMarkerPos(afterMarker);
    const int32_t index = tracks.getTrackMarkerIndex(track, afterMarker);
    if (index < 0)
        return;
    const uint64_t length = tracks.getTrackMarkerLength(track, uint32_t(index));
    if (length != 0)
        __expandAndTrimAllClips(track, position, position + length, false);
}

void DVDClipStreamInterfacePrivate::_checkSubTitleHighLight_MarkerStatusChanged(DVDOID marker, bool highLight)
{
    const MarkerChange within(*this);
    if (!highLight)
        return;
    const DVDOID track = getParentIDOfType(marker, {eDVDTrack_CLASSID, eDVDSlideShow_CLASSID});
    if (track == kNoParent || !isValidOID(track))
        return;
    if (uint32_t(DVDTrackInterface(client()).getTrackMarkerIndex(track, marker)) == kNoIndex)
        return;
    __expandAndTrimAllClips(track, marker);
}

void DVDClipStreamInterfacePrivate::_checkSubTitleHighLight_MarkerAdded(DVDOID marker, DVDOID track)
{
    const MarkerChange within(*this);
    const DVDTrackInterface tracks(client());
    const DVDMarkerInterface markers(client());
    const int32_t index = tracks.getTrackMarkerIndex(track, marker);
    if (uint32_t(index) == kNoIndex)
        return;
    if (index > 0) {
        const DVDOID previous = tracks.getTrackMarkerID(track, uint32_t(index - 1));
        if (markers.isMarkerButtonHighlight(previous)) {
            const uint64_t from = markers.getMarkerPos(previous);
            const uint64_t to = markers.getMarkerPos(marker);
            if (from >= to) {
                DVDModelAssertText("the new marker lies after its predecessor", kDVDClipStreamInterfacePrivateSource);
                return;
            }
            __expandAndTrimAllClips(track, from, to, false);
        }
    }
    if (markers.isMarkerButtonHighlight(marker))
        __expandAndTrimAllClips(track, marker);
}

void DVDClipStreamInterfacePrivate::_checkSubTitleHighLight_MarkerDeleted(uint32_t index, DVDOID track,
                                                                         uint64_t position)
{
    const MarkerChange within(*this);
    (void)position;
    if (index == 0)
        return;
    const DVDTrackInterface tracks(client());
    const DVDMarkerInterface markers(client());
    const DVDOID previous = tracks.getTrackMarkerID(track, index - 1);
    if (!markers.isMarkerButtonHighlight(previous))
        return;
    const uint64_t from = markers.getMarkerPos(previous);
    const uint64_t length = tracks.getTrackMarkerLength(track, index - 1);
    if (length != 0)
        __expandAndTrimAllClips(track, from, from + length, false);
}

void DVDClipStreamInterfacePrivate::_checkSubTitleHighLight_MarkerMoved(DVDOID marker, uint32_t oldIndex,
                                                                       DVDOID track, uint64_t from)
{
    const MarkerChange within(*this);
    const DVDTrackInterface tracks(client());
    const DVDMarkerInterface markers(client());
    const bool highlight = markers.isMarkerButtonHighlight(marker);
    if (track == kNoParent || !isValidOID(track))
        return;
    const int32_t newIndex = tracks.getTrackMarkerIndex(track, marker);
    if (newIndex == 0 || uint32_t(newIndex) == kNoIndex)
        return;
    if (uint32_t(newIndex) != oldIndex) {
        // The marker passed another one: the span it left closes, then it opens its new one.
        _checkSubTitleHighLight_MarkerDeleted(oldIndex + (uint32_t(newIndex) < oldIndex ? 1 : 0), track, from);
        _checkSubTitleHighLight_MarkerAdded(marker, track);
        if (highlight)
            _checkSubTitleHighLight_MarkerStatusChanged(marker, true);
        return;
    }
    const DVDOID previous = tracks.getTrackMarkerID(track, uint32_t(newIndex - 1));
    const bool previousHighlight = markers.isMarkerButtonHighlight(previous);
    if (!highlight && !previousHighlight)
        return;
    const uint64_t u = markers.getMarkerPos(previous);
    const uint64_t w = markers.getMarkerPos(marker);
    if (w == from)
        return;
    const uint64_t s = tracks.getTrackMarkerLength(track, uint32_t(newIndex));
    const uint64_t t = w + s;
    if (w < from) {
        if (!previousHighlight)
            __deleteAndTrimAllClips(track, w, from, true);
        else
            __expandAndTrimAllClips(track, u, w, false);
        if (highlight && s != 0)
            __expandAndTrimAllClips(track, w, t, false);
    } else {
        if (highlight && s != 0)
            __expandAndTrimAllClips(track, w, t, true);
        else
            __deleteAndTrimAllClips(track, from, w, false);
        if (previousHighlight)
            __expandAndTrimAllClips(track, u, w, false);
    }
}
