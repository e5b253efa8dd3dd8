// Markers, chapters and cells of a track: counts and searches, creation within the disc's limits
// (99 chapters, 255 cells), at least 0.4 s apart and on GOP boundaries of the main video,
// deletion together with the story entries and buttons that refer to a marker, re-snapping
// after the video changed, and the chapter markers a video asset carries. Creations and deletions
// are messages, so undo sees them.
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/DVDModelTexts.h"

#include "CoreUtils/PMR/Extensions/Paneloft/PMRScreenRefreshController.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/MarkerSupport/MPEGMarkers.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDStringConstants_Property.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDClipArray.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDMarkerArray.h"
#include "DataObjects/Tracks/DVDStory.h"
#include "DataObjects/Tracks/DVDTrackArray.h"
#include "DataObjects/Tracks/DVDTrackUndoFrame.h"
#include "DataObjects/adapter/DVDClipStreamInterfacePrivate.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <algorithm>

namespace {
const char* const kDVDTrackMarkerOpsSource = "DataObjects/DVDTrackMarkerOps";
constexpr uint32_t kMaxChapters = 99;
constexpr uint32_t kMaxCells = 255;
constexpr uint32_t kChapterBit = 1u << DVDMarker::kChapterBit;
constexpr uint32_t kCellBit = 1u << DVDMarker::kCellBit;
// A marker is never closer than this fraction of a second to its neighbours.
constexpr double kLeastMarkerDistance = 0.4;
} // namespace

// ---- Counts and lists ----

uint32_t DVDTrack::getNumChapters() const
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < getNumMarkers(); ++i)
        if (const DVDMarker* m = markerAtIndex(i); m && m->isChapter())
            ++n;
    return n;
}

uint32_t DVDTrack::getNumCells() const
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < getNumMarkers(); ++i)
        if (const DVDMarker* m = markerAtIndex(i); m && m->isCell())
            ++n;
    return n;
}

int32_t DVDTrack::getMarkerIndex(const Tarnelobject* marker) const
{
    const DVDMarkerArray* folder = getMarkers();
    if (!folder || !marker)
        return -1;
    const uint32_t at = adapter().getChildIndexByID(folder->getID(), marker->getID());
    return at == ~uint32_t(0) ? -1 : int32_t(at);
}

std::vector<DVDOID> DVDTrack::getMarkerArray() const
{
    std::vector<DVDOID> out;
    for (uint32_t i = 0; i < getNumMarkers(); ++i)
        if (const DVDMarker* m = markerAtIndex(i))
            out.push_back(m->getID());
    return out;
}

std::vector<DVDOID> DVDTrack::getCellMarkerArrayWithOmitChapters(bool omitChapters) const
{
    std::vector<DVDOID> out;
    for (uint32_t i = 0; i < getNumMarkers(); ++i)
        if (const DVDMarker* m = markerAtIndex(i); m && m->isCell() && !(omitChapters && m->isChapter()))
            out.push_back(m->getID());
    return out;
}

std::vector<DVDOID> DVDTrack::getChapterMarkerArray() const
{
    std::vector<DVDOID> out;
    for (uint32_t i = 0; i < getNumMarkers(); ++i)
        if (const DVDMarker* m = markerAtIndex(i); m && m->isChapter())
            out.push_back(m->getID());
    return out;
}

namespace {
int32_t indexIn(const std::vector<DVDOID>& ids, DVDOID id)
{
    const auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? -1 : int32_t(it - ids.begin());
}
} // namespace

int32_t DVDTrack::getChapterIndexWithMarker(const DVDMarker* marker) const
{
    if (!marker)
        return -1;
    DVDModelAssert(marker->isChapter(), kDVDTrackMarkerOpsSource);
    return indexIn(getChapterMarkerArray(), marker->getID());
}

int32_t DVDTrack::getCellIndexWithMarker(const DVDMarker* marker) const
{
    if (!marker)
        return -1;
    DVDModelAssert(marker->isCell(), kDVDTrackMarkerOpsSource);
    return indexIn(getCellMarkerArray(), marker->getID());
}

DVDMarker* DVDTrack::getChapterWithChapterIndex(int32_t chapter) const
{
    const auto ids = getChapterMarkerArray();
    return chapter >= 0 && size_t(chapter) < ids.size() ? dynamic_cast<DVDMarker*>(adapter().getDataObject(ids[chapter]))
                                                       : nullptr;
}

DVDMarker* DVDTrack::getCellWithCellIndex(int32_t cell) const
{
    const auto ids = getCellMarkerArray();
    return cell >= 0 && size_t(cell) < ids.size() ? dynamic_cast<DVDMarker*>(adapter().getDataObject(ids[cell]))
                                                 : nullptr;
}

// ---- Searches by time ----

int32_t DVDTrack::getMarkerIndexAtTime(uint64_t time, int32_t searchAttrib) const
{
    const DVDMarkerArray* folder = getMarkers();
    return folder ? folder->getMarkerIndexAtTime(time, searchAttrib) : -1;
}

int32_t DVDTrack::getMarkerIndexAtExactTime(uint64_t time) const
{
    const int32_t at = getMarkerIndexAtTime(time, DVDMarkerArray::kAtOrBefore);
    const DVDMarker* m = at >= 0 ? markerAtIndex(uint32_t(at)) : nullptr;
    return m && m->getTimePosition() == time ? at : -1;
}

int32_t DVDTrack::getChapterIndexAtTime(uint64_t time) const
{
    const int32_t at = getMarkerIndexAtTime(time, DVDMarkerArray::kAtOrBefore);
    for (int32_t i = at; i >= 0; --i)
        if (const DVDMarker* m = markerAtIndex(uint32_t(i)); m && m->isChapter())
            return getChapterIndexWithMarker(m);
    return -1;
}

int32_t DVDTrack::adjacentChapterAtTime(uint64_t time, bool forward) const
{
    const int32_t chapter = getChapterIndexAtTime(time);
    if (chapter < 0)
        return -1;
    const int32_t next = chapter + (forward ? 1 : -1);
    if (next < 0)
        return -1;
    const DVDMarker* m = getChapterWithChapterIndex(next);
    return m ? getMarkerIndex(m) : -1;
}

int32_t DVDTrack::previousMarkerIndexForBeforeTime(uint64_t time) const
{
    return getMarkerIndexAtTime(time, DVDMarkerArray::kBefore);
}

int32_t DVDTrack::nextMarkerIndexForAfterTime(uint64_t time) const
{
    return getMarkerIndexAtTime(time, DVDMarkerArray::kAfter);
}

DVDMarker* DVDTrack::previousMarkerForBeforeTime(uint64_t time) const
{
    const int32_t at = previousMarkerIndexForBeforeTime(time);
    return at >= 0 ? markerAtIndex(uint32_t(at)) : nullptr;
}

DVDMarker* DVDTrack::nextMarkerForAfterTime(uint64_t time) const
{
    const int32_t at = nextMarkerIndexForAfterTime(time);
    return at >= 0 ? markerAtIndex(uint32_t(at)) : nullptr;
}

bool DVDTrack::markerForWithIgnoring(const DVDMarker* ignoring, uint64_t time) const
{
    const int32_t at = getMarkerIndexAtExactTime(time);
    return at >= 0 && markerAtIndex(uint32_t(at)) != ignoring;
}

// ---- Lengths ----

uint64_t DVDTrack::getMarkerLengthWithMarkerIndex(uint32_t index) const
{
    return rangeOfMarker(index).second;
}

uint64_t DVDTrack::getChapterLengthWithChapterIndex(uint32_t chapter) const
{
    return rangeOfChapter(chapter).second;
}

uint64_t DVDTrack::getCellLengthWithCellIndex(uint32_t cell) const
{
    const auto cells = getCellMarkerArray();
    DVDModelAssert(!cells.empty() && cell < cells.size(), kDVDTrackMarkerOpsSource);
    if (cell >= cells.size())
        return 0;
    auto timeOf = [&](DVDOID id) {
        const auto* m = dynamic_cast<const DVDMarker*>(adapter().getDataObject(id));
        return m ? m->getTimePosition() : 0;
    };
    const uint64_t at = timeOf(cells[cell]);
    if (cell + 1 < cells.size()) {
        const uint64_t next = timeOf(cells[cell + 1]);
        return next > at ? next - at : 0;
    }
    const uint64_t end = getPrimaryStreamLength();
    return end > at ? end - at : 0;
}

// ---- The clip under a marker ----

int32_t DVDTrack::_getTrackMarkerClipIndex(DVDOID marker) const
{
    DVDModelAssert(marker != 0, kDVDTrackMarkerOpsSource);
    const DVDStream* video = getFirstVideoStream();
    DVDModelAssert(video, kDVDTrackMarkerOpsSource);
    const auto* m = dynamic_cast<const DVDMarker*>(adapter().getDataObject(marker));
    if (!video || !m)
        return -1;
    return video->getClipIndexAtTime(m->getTimePosition(), DVDClipArray::kClipCovering);
}

DVDAsset* DVDTrack::GetMarkerClipAssetIDAndOffsetWithMarker(const DVDMarker* marker, uint64_t* offset) const
{
    DVDModelAssert(marker && isValidOID(marker->getID()), kDVDTrackMarkerOpsSource);
    if (!marker)
        return nullptr;
    const int32_t at = _getTrackMarkerClipIndex(marker->getID());
    const DVDClip* clip = at >= 0 ? getFirstVideoStream()->getClip(uint32_t(at)) : nullptr;
    if (!clip)
        return nullptr;
    if (offset)
        *offset = marker->getTimePosition() - clip->getStartTime() + clip->getAssetOffset();
    return clip->getAsset();
}

// ---- Creation ----

uint64_t DVDTrack::validate_Marker(const DVDMarker* marker, uint64_t time)
{
    const DVDDiskInterface disc(*this);
    const auto least = uint64_t(kLeastMarkerDistance * double(disc.getDVDTimePerSecond()));
    DVDStream* video = getFirstVideoStream();
    const uint64_t end = getPrimaryStreamLength();
    const uint64_t requested = time;
    uint64_t t = time;
    // Every round moves t later, so it ends past the last marker at the latest.
    for (;;) {
        const DVDMarker* p = previousMarkerForBeforeTime(t);
        if (p && p == marker)
            p = previousMarkerForBeforeTime(marker->getTimePosition());
        if (!p) {
            if (requested != 0)
                DVDModelAssertText("aPreviousMarkerOID", kDVDTrackMarkerOpsSource);
            p = markerAtIndex(0);
            DVDModelAssert(p, kDVDTrackMarkerOpsSource);
        }
        const DVDMarker* n = nextMarkerForAfterTime(t);
        if (n && n == marker)
            n = nextMarkerForAfterTime(marker->getTimePosition());
        if (video && t < end)
            video->getMarkerAdjustedSCRWithTime(&t, 1, false, true);
        const bool farFromPrevious = !p || p == marker || (t >= p->getTimePosition() && t - p->getTimePosition() >= least);
        const bool farFromNext = !n || (n->getTimePosition() >= t && n->getTimePosition() - t >= least);
        if (!markerForWithIgnoring(marker, t) && farFromPrevious && farFromNext)
            return t;
        uint64_t moved = t;
        if (video && t < end && video->getMarkerAdjustedSCRWithTime(&moved, 1, true, true) && moved > t)
            t = moved;
        else
            t += least;
    }
}

bool DVDTrack::refusesMarkerPastMovieEnd(uint64_t time, uint32_t typeBits) const
{
    // A cell plays from its marker to the next one or the movie's end, so a cell or chapter at or
    // past the end would play nothing; the build refuses it too. A track without video yet takes
    // markers anywhere.
    const uint64_t end = getPrimaryStreamLength();
    if (!(typeBits & (kChapterBit | kCellBit)) || end == 0 || time < end)
        return false;
    DVDRecordModelError("MarkerPastMovieEnd");
    return true;
}

bool DVDTrack::refusesMarkerNearMovieEnd(uint64_t time, uint32_t typeBits)
{
    // The last chapter or cell plays to the movie's end, and the build makes none shorter than the
    // least marker distance. (Where the snapping takes a time is the callers' to check: the row's M
    // and the marker-list import do.)
    const uint64_t end = getPrimaryStreamLength();
    if (!(typeBits & (kChapterBit | kCellBit)) || end == 0 || time == 0)
        return false;
    const auto least = uint64_t(kLeastMarkerDistance * double(DVDDiskInterface(*this).getDVDTimePerSecond()));
    if (time < end && end - time >= least)
        return false;
    DVDRecordModelError("MarkerNearMovieEnd");
    return true;
}

DVDMarker* DVDTrack::newMarkerAtWithTime(uint64_t time, uint32_t typeBits)
{
    if ((typeBits & kChapterBit) && getNumChapters() >= kMaxChapters) {
        DVDRecordModelError("MaxNumberChapters", QString::number(kMaxChapters));
        return nullptr;
    }
    if (getNumCells() >= kMaxCells) {
        DVDRecordModelError("MaxNumberCells", QString::number(kMaxCells));
        return nullptr;
    }
    DVDMarkerArray* folder = getMarkers();
    if (!folder)
        return nullptr;
    if (refusesMarkerPastMovieEnd(time, typeBits) || refusesMarkerNearMovieEnd(time, typeBits))
        return nullptr;
    uint64_t t = time;
    if (DVDStream* video = getFirstVideoStream(); video && t < getPrimaryStreamLength()) {
        video->getMarkerAdjustedSCRWithTime(&t, VEZIUserPreferences().getSnapDirection(), false);
        t = validate_Marker(nullptr, t);
    }
    if (getMarkerIndexAtExactTime(t) >= 0)
        return nullptr;
    auto m = DVDMessage::createDVDMessage(eMESSAGE_ADD_CHILD, getID(), folder->getID());
    m->appendUInt64Value(t);
    m->appendBitsetValue(DVDBitset::createDVDBitsetWithBits(typeBits));
    sendMessage(m.get());
    DVDOID id = 0;
    if (m->getCountValues() > 2 && m->getValueType(2) == eDATATYPE_UINT64)
        id = m->getUInt64Value(2);
    if (PMRScreenRefreshController* refresh = PMRScreenRefreshController::sharedInstance())
        refresh->startWatchingForInstrument(QStringLiteral("Application"), QStringLiteral("Add Marker"),
                                            QStringLiteral("seconds to add a marker and refresh preview and inspector"));
    return isValidOID(id) ? dynamic_cast<DVDMarker*>(adapter().getDataObject(id)) : nullptr;
}

DVDMarker* DVDTrack::getMarkerAtExactTime(uint64_t time, bool createIfNeeded, uint32_t createType)
{
    const DVDTrackUndoFrame frame(*this);
    const int32_t at = getMarkerIndexAtExactTime(time);
    if (at < 0)
        return createIfNeeded ? newMarkerAtWithTime(time, createType) : nullptr;
    DVDMarker* m = markerAtIndex(uint32_t(at));
    if (m && m->typeBits() != createType)
        m->setType(DVDBitset::createDVDBitsetWithBits(createType));
    return m;
}

// ---- Deletion ----

bool DVDTrack::deleteMarker(const DVDMarker* marker)
{
    const DVDTrackUndoFrame frame(*this);
    const int32_t at = getMarkerIndex(marker);
    if (at < 0)
        return false;
    MethodsFromInterfaceLayer ui = adapter();
    // Story entries that play the marker's chapter go first.
    for (DVDOID source : ui.getAllSourcesOfConnectionsWithTarget(marker->getID())) {
        if (ui.getClassID(source) != eDVDStoryEntry_CLASSID)
            continue;
        const DVDOID storyID = ui.getParentIDOfType(source, eDVDStory_CLASSID);
        auto* story = dynamic_cast<DVDStory*>(ui.getDataObject(storyID));
        DVDModelAssert(story, kDVDTrackMarkerOpsSource);
        if (story)
            story->deleteEntryWithEntry(dynamic_cast<const DVDStoryEntry*>(ui.getDataObject(source)));
    }
    if (const Tarnelobject* buttons = marker->getButtonFolder())
        for (uint32_t i = buttons->getNumChildren(); i-- > 0;)
            ui.sendDeleteChild(buttons->getID(), i);
    return ui.sendDeleteChild(getMarkers()->getID(), uint32_t(at));
}

void DVDTrack::deleteAllMarkersExceptMarker0(bool keepFirst)
{
    const DVDTrackUndoFrame frame(*this);
    const uint32_t last = keepFirst ? 1 : 0;
    for (uint32_t i = getNumMarkers(); i-- > last;)
        deleteMarker(markerAtIndex(i));
    if (keepFirst)
        if (DVDMarker* first = markerAtIndex(0); first && first->getTimePosition() != 0)
            first->setPos(0);
}

void DVDTrack::deleteCellMarkerArray(const std::vector<DVDOID>& markers)
{
    const DVDTrackUndoFrame frame(*this);
    for (auto it = markers.rbegin(); it != markers.rend(); ++it) {
        const auto* m = dynamic_cast<const DVDMarker*>(adapter().getDataObject(*it));
        if (!m)
            continue;
        DVDModelAssert(m->isCell(), kDVDTrackMarkerOpsSource);
        deleteMarker(m);
    }
}

void DVDTrack::deleteAllCellMarkers()
{
    const auto cells = getCellMarkerArrayWithOmitChapters(true);
    if (!cells.empty())
        deleteCellMarkerArray(cells);
}

// ---- After the video changed ----

void DVDTrack::revalidateMarkersAfterTime(uint64_t time)
{
    const DVDTrackUndoFrame frame(*this);
    DVDStream* video = getFirstVideoStream();
    const uint64_t end = getPrimaryStreamLength();
    for (uint32_t i = getNumMarkers(); i-- > 0;) {
        DVDMarker* m = markerAtIndex(i);
        DVDModelAssert(m, kDVDTrackMarkerOpsSource);
        if (!m)
            continue;
        const uint64_t p = m->getTimePosition();
        if (p < time || p > end)
            continue;
        uint64_t q = p;
        if (video)
            video->getMarkerAdjustedSCRWithTime(&q, 0, false);
        const int32_t w = getMarkerIndexAtExactTime(q);
        if (w == -1 || w == int32_t(i)) {
            if (q != p)
                m->setPos(q);
        } else if (w < int32_t(i)) {
            deleteMarker(m);
        } else {
            deleteMarker(markerAtIndex(uint32_t(w)));
            if (q != p)
                m->setPos(q);
        }
    }
    // The last highlight span runs to the end of the video, which may have moved: its subtitle
    // clips are fitted to it again.
    const uint32_t n = getNumMarkers();
    const DVDMarker* last = n ? markerAtIndex(n - 1) : nullptr;
    if (last && last->getTimePosition() < end && last->isButtonHighlight())
        if (DVDProject* upkeep = DVDSubtitleUpkeepProject(*last))
            DVDClipStreamInterfacePrivate(*upkeep)._checkSubTitleHighLight_MarkerStatusChanged(last->getID(), true);
}

// ---- Markers on the movies the build encodes ----

std::vector<uint64_t> DVDTrack::markerTimesInAsset(const DVDProject& project, DVDOID asset)
{
    std::vector<uint64_t> times;
    const DVDDisk* disc = project.getDisk();
    std::vector<const Tarnelobject*> folders;
    if (const Tarnelobject* tracks = disc ? disc->getDVDTrackArray() : nullptr)
        folders.push_back(tracks);
    while (!folders.empty()) {
        const Tarnelobject* folder = folders.back();
        folders.pop_back();
        for (uint32_t i = 0; i < folder->getNumChildren(); ++i) {
            const Tarnelobject* child = folder->getChildObj(i);
            const auto* track = dynamic_cast<const DVDTrack*>(child);
            if (!track) {
                if (child && child->getNumChildren() > 0 && dynamic_cast<const DVDTrackArray*>(child))
                    folders.push_back(child);
                continue;
            }
            const DVDStream* video = track->getFirstVideoStream();
            if (!video)
                continue;
            for (uint32_t c = 0; c < video->numberOfClips(); ++c) {
                const DVDClip* clip = video->getClip(c);
                if (!clip || clip->getActualAsset() != asset)
                    continue;
                const uint64_t start = clip->getStartTime(), end = clip->getEndTime();
                for (uint32_t m = 0; m < track->getNumMarkers(); ++m) {
                    const DVDMarker* marker = track->markerAtIndex(m);
                    if (!marker || !(marker->isChapter() || marker->isCell()))
                        continue;
                    const uint64_t at = marker->getTimePosition();
                    if (at > start && at < end)
                        times.push_back(at - start + clip->getAssetOffset());
                }
            }
        }
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

// ---- Chapters a video asset carries ----

void DVDTrack::addEmbeddedMarkersForClip(const DVDClip* clip)
{
    const DVDTrackUndoFrame frame(*this);
    auto* asset = clip ? dynamic_cast<DVDMPEG2VideoAsset*>(clip->getAsset()) : nullptr;
    const auto embedded = asset ? asset->markerArray() : nullptr;
    if (!embedded || embedded->count() == 0)
        return;
    const uint64_t start = clip->getStartTime();
    if (start == 0 && embedded->scrtimeOfMarkerAtIndex(0) != 0)
        if (DVDMarker* first = markerAtIndex(0))
            first->setName(localizedPropertyName(QStringLiteral("FirstMarkerName")));
    for (int i = 0; i < embedded->count(); ++i) {
        if (!embedded->isChapterMarkerAtIndex(i))
            continue;
        const uint64_t t = start + embedded->scrtimeOfMarkerAtIndex(i);
        if (t > clip->getEndTime())
            continue;
        DVDMarker* m = getMarkerAtExactTime(t, true);
        const QString name = embedded->nameOfMarkerAtIndex(i);
        if (m && !name.isEmpty())
            m->setName(name);
    }
}

// ---- Filling a track from a video asset ----

DVDClip* DVDTrack::PopulateWithVideoAsset(DVDAsset* asset, bool clearStream, bool importMarkers)
{
    const DVDTrackUndoFrame frame(*this);
    if (!asset || asset->getAssetType() != DVDAsset::eASSETTYPE_VIDEO)
        DVDModelAssertText("[videoAssetObj getType] == eASSETTYPE_VIDEO", kDVDTrackMarkerOpsSource);
    DVDStream* video = getFirstVideoStream();
    if (!video)
        return nullptr;
    if (clearStream) {
        deleteAllMarkersExceptMarker0(true);
        video->deleteAllClips();
    }
    DVDClip* clip = video->newClipAtWithAsset(asset, video->getLength());
    DVDModelAssert(clip, kDVDTrackMarkerOpsSource);
    if (clip && importMarkers)
        addEmbeddedMarkersForClip(clip);
    if (getNumMarkers() == 0)
        newMarkerAtWithTime(0, DVDMarker::kChapterAndCell);
    return clip;
}

int32_t DVDTrack::getIndexOfMarkerWithType(uint32_t typeBits, uint64_t time, int32_t direction) const
{
    const DVDMarkerArray* folder = getMarkers();
    return folder ? folder->getIndexOfMarkerWithType(typeBits, time, direction) : -1;
}

DVDRangeListPtr DVDTrack::getHighLightRangeList() const
{
    DVDMarkerArray* folder = getMarkers();
    const DVDRangeListPtr cached = folder ? folder->getRangeList(false) : nullptr;
    return DVDRangeList::createDVDRangeListWithDVDRangeList(cached.get());
}

DVDRangeListPtr DVDTrack::getAllMarkerRangeList() const
{
    DVDMarkerArray* folder = getMarkers();
    return folder ? folder->getRangeList(true) : nullptr;
}
