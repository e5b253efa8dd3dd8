// The streams of a track by index and by "used" index, the full set of empty streams a new track
// gets, the first clips and assets of each kind, the angle checks of a multi-angle track and the
// points of interest the editor's play head snaps to. New and deleted streams are child messages.
#include "DataObjects/Tracks/DVDTrack.h"

#include "CoreUtils/ImageUtils/QAVImageRep.h"
#include "DataObjects/CDVDCheckSumGenerator.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDDiskThumbnails.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "Graphics/ImageRep.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDClipArray.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDMarkerArray.h"
#include "DataObjects/Tracks/DVDStreamStretch.h"
#include "DataObjects/Tracks/DVDTrackUndoFrame.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DVDStandard/DVDStandard.h"

#include <algorithm>

namespace {
const char* const kDVDTrackStreamOpsSource = "DataObjects/DVDTrackStreamOps";
constexpr uint32_t kFullVideoStreams = DVDStandard::kMaxAngleCount;
constexpr uint32_t kFullAudioStreams = DVDStandard::kMaxAudioStreamCount;
constexpr uint32_t kFullSubtitleStreams = DVDStandard::kMaxSubtitleStreamCount;
// The play head looks for the next point of interest this far (20 ms) from where it is.
constexpr uint64_t kPOIOffset = 540000;

DVDStream* streamIn(const DVDStreamArray* folder, uint32_t index)
{
    return folder && index < folder->getNumChildren() ? folder->streamAt(index) : nullptr;
}

int32_t indexIn(const MethodsFromInterfaceLayer& ui, const DVDStreamArray* folder, const DVDStream* stream)
{
    if (!folder || !stream)
        return -1;
    const uint32_t at = ui.getChildIndexByID(folder->getID(), stream->getID());
    return at == ~uint32_t(0) ? -1 : int32_t(at);
}

uint32_t usedCount(const DVDStreamArray* folder)
{
    uint32_t n = 0;
    for (uint32_t i = 0, c = folder ? folder->getNumChildren() : 0; i < c; ++i) {
        const DVDStream* s = folder->streamAt(i);
        DVDModelAssert(s, kDVDTrackStreamOpsSource);
        if (s && s->isUsed())
            ++n;
    }
    return n;
}

int32_t usedIndexToFolderIndex(const DVDStreamArray* folder, uint32_t used)
{
    for (uint32_t i = 0, c = folder ? folder->getNumChildren() : 0; i < c; ++i) {
        const DVDStream* s = folder->streamAt(i);
        DVDModelAssert(s, kDVDTrackStreamOpsSource);
        if (s && s->isUsed() && used-- == 0)
            return int32_t(i);
    }
    return -1;
}

int32_t firstSelected(const MethodsFromInterfaceLayer& ui, const DVDStreamArray* folder)
{
    for (uint32_t i = 0, c = folder ? folder->getNumChildren() : 0; i < c; ++i)
        if (const DVDStream* s = folder->streamAt(i); s && ui.isSelected(s->getID()))
            return int32_t(i);
    return -1;
}
} // namespace

// ---- By index ----

DVDStream* DVDTrack::getVideoStream(uint32_t index) const
{
    return streamIn(getVideoFolder(), index);
}

DVDStream* DVDTrack::getAudioStream(uint32_t index) const
{
    return streamIn(getAudioFolder(), index);
}

DVDStream* DVDTrack::getSubtitleStream(uint32_t index) const
{
    return streamIn(getSubtitleFolder(), index);
}

int32_t DVDTrack::getVideoStreamIndex(const DVDStream* stream) const
{
    return indexIn(adapter(), getVideoFolder(), stream);
}

int32_t DVDTrack::getAudioStreamIndex(const DVDStream* stream) const
{
    return indexIn(adapter(), getAudioFolder(), stream);
}

int32_t DVDTrack::getSubtitleStreamIndex(const DVDStream* stream) const
{
    return indexIn(adapter(), getSubtitleFolder(), stream);
}

// ---- By use ----

uint32_t DVDTrack::getNumVideoStreamsWithOnlyUsed(bool onlyUsed) const
{
    const DVDStreamArray* f = getVideoFolder();
    return onlyUsed ? usedCount(f) : (f ? f->getNumChildren() : 0);
}

uint32_t DVDTrack::getNumAudioStreamsWithOnlyUsed(bool onlyUsed) const
{
    const DVDStreamArray* f = getAudioFolder();
    return onlyUsed ? usedCount(f) : (f ? f->getNumChildren() : 0);
}

uint32_t DVDTrack::getNumSubtitleStreamsWithOnlyUsed(bool onlyUsed) const
{
    // Subtitle streams keep their numbers: a used count reaches up to the highest used stream.
    const DVDStreamArray* f = getSubtitleFolder();
    return onlyUsed ? getMaxSubtitleStream() : (f ? f->getNumChildren() : 0);
}

int32_t DVDTrack::getVideoStreamByUsedIndex(uint32_t used) const
{
    return usedIndexToFolderIndex(getVideoFolder(), used);
}

int32_t DVDTrack::getAudioStreamByUsedIndex(uint32_t used) const
{
    return usedIndexToFolderIndex(getAudioFolder(), used);
}

int32_t DVDTrack::getSubtitleStreamByUsedIndex(uint32_t used) const
{
    return used < getNumSubtitleStreamsWithOnlyUsed(true) ? int32_t(used) : -1;
}

// ---- New and deleted streams ----

namespace {
DVDStream* newStreamIn(const MethodsFromInterfaceLayer& ui, const DVDStreamArray* folder)
{
    const DVDOID id = folder ? const_cast<MethodsFromInterfaceLayer&>(ui).sendAddChild(folder->getID()) : 0;
    return id ? dynamic_cast<DVDStream*>(ui.getDataObject(id)) : nullptr;
}

bool deleteStreamIn(const MethodsFromInterfaceLayer& ui, const DVDStreamArray* folder, const DVDStream* stream)
{
    const int32_t at = indexIn(ui, folder, stream);
    return at >= 0 && const_cast<MethodsFromInterfaceLayer&>(ui).sendDeleteChild(folder->getID(), uint32_t(at));
}
} // namespace

DVDStream* DVDTrack::newVideoStream()
{
    return newStreamIn(adapter(), getVideoFolder());
}

DVDStream* DVDTrack::newAudioStream()
{
    return newStreamIn(adapter(), getAudioFolder());
}

DVDStream* DVDTrack::newSubtitleStream()
{
    return newStreamIn(adapter(), getSubtitleFolder());
}

bool DVDTrack::deleteVideoStreamWithStream(const DVDStream* stream)
{
    return deleteStreamIn(adapter(), getVideoFolder(), stream);
}

bool DVDTrack::deleteAudioStreamWithStream(const DVDStream* stream)
{
    return deleteStreamIn(adapter(), getAudioFolder(), stream);
}

bool DVDTrack::deleteSubtitleStreamWithStream(const DVDStream* stream)
{
    return deleteStreamIn(adapter(), getSubtitleFolder(), stream);
}

void DVDTrack::createEmptyStreamsFor()
{
    if (!isValidOID(getID()) || getNumVideoStreamsWithOnlyUsed(true) > 0)
        return;
    const DVDTrackUndoFrame frame(*this);
    for (uint32_t i = 0; i < kFullVideoStreams; ++i)
        newVideoStream();
    for (uint32_t i = 0; i < kFullAudioStreams; ++i)
        newAudioStream();
    for (uint32_t i = 0; i < kFullSubtitleStreams; ++i)
        newSubtitleStream();
}

// ---- Selection ----

int32_t DVDTrack::getSelectedVideoStreamIndex() const
{
    return firstSelected(adapter(), getVideoFolder());
}

int32_t DVDTrack::getSelectedAudioStreamIndex() const
{
    return firstSelected(adapter(), getAudioFolder());
}

int32_t DVDTrack::getSelectedSubtitleStreamIndex() const
{
    return firstSelected(adapter(), getSubtitleFolder());
}

// ---- First clips and assets ----

namespace {
DVDClip* firstClipOf(const DVDStream* s)
{
    return s && s->numberOfClips() > 0 ? s->getClip(0) : nullptr;
}
} // namespace

DVDClip* DVDTrack::getFirstVideoClip() const
{
    return firstClipOf(getVideoStream(0));
}

DVDClip* DVDTrack::getFirstAudioClip() const
{
    return firstClipOf(getAudioStream(0));
}

DVDClip* DVDTrack::getFirstSubtitleClip() const
{
    return firstClipOf(getSubtitleStream(0));
}

DVDAsset* DVDTrack::getFirstVideoAsset() const
{
    const DVDClip* c = getFirstVideoClip();
    return c ? c->getAsset() : nullptr;
}

DVDAsset* DVDTrack::getFirstAudioAsset() const
{
    const DVDClip* c = getFirstAudioClip();
    return c ? c->getAsset() : nullptr;
}

DVDAsset* DVDTrack::getFirstSubtitleAsset() const
{
    const DVDClip* c = getFirstSubtitleClip();
    return c ? c->getAsset() : nullptr;
}

DVDClip* DVDTrack::getFirstVideoClipOfType(int32_t clipType) const
{
    const DVDStream* video = getVideoStream(0);
    for (uint32_t i = 0, n = video ? video->numberOfClips() : 0; i < n; ++i)
        if (DVDClip* c = video->getClip(i); c && c->getClipType() == clipType)
            return c;
    return nullptr;
}

// ---- Angles ----

namespace {
// Whether the angle's GOPs start where the main angle's do over the stretch. Stretches that cannot
// be planned (media not parsed yet) are not held against the angle here; the compiler's own
// checks see them.
bool sharesGOPStructure(DVDStream& main, DVDStream& angle, uint64_t at, uint64_t duration)
{
    const auto mainPlan = main.planVirtualVideoStretch(nullptr, at, duration);
    const auto anglePlan = angle.planVirtualVideoStretch(nullptr, at, duration);
    if (!mainPlan || !anglePlan)
        return true;
    return mainPlan->gopStarts() == anglePlan->gopStarts();
}
} // namespace

int32_t DVDTrack::CheckAngleIntegrity() const
{
    const uint32_t used = getNumVideoStreamsWithOnlyUsed(true);
    if (used == 0)
        return kCompNoVideoErr;
    DVDStream* main = getVideoStream(uint32_t(getVideoStreamByUsedIndex(0)));
    if (!main)
        return kCompNoVideoErr;
    const uint64_t length = main->getLength();
    if (main->getContinuityInRangeWithAt(0, length) != DVDStream::kContinuous)
        return kCompVideoNotContiguous;
    if (used == 1)
        return 0;
    if (used > DVDStandard::kMaxAngleCount)
        return kCompTooManyAngles;
    uint64_t cellStart = 0;
    const auto cells = getCellMarkerArray();
    for (uint32_t c = 0; c < cells.size(); ++c) {
        const uint64_t cellLength = getCellLengthWithCellIndex(c);
        int32_t previous = -1;
        for (uint32_t k = 1; k < used; ++k) {
            if (getVideoStreamByUsedIndex(k) != int32_t(k))
                return kCompAngleAllSame;
            DVDStream* angle = getVideoStream(k);
            const int32_t f = angle->getContinuityInRangeWithAt(cellStart, cellLength);
            if (angle->getLength() > length)
                return kCompAngleAllSame;
            if (k > 1 && f != previous)
                return kCompAngleAllSame;
            previous = f;
            if (f == DVDStream::kGap)
                return kCompAngleMissingMarker;
            if (f == DVDStream::kOverlap)
                return kCompVideoNotContiguous;
            if (f == DVDStream::kContinuous && !sharesGOPStructure(*main, *angle, cellStart, cellLength))
                return kMcaGopStructureDiff;
        }
        cellStart += cellLength;
    }
    return 0;
}

namespace {
struct SecondAngle {
    bool present = false;
    uint64_t mainLength = 0;
    uint64_t length = 0;
    int32_t continuity = 0;
};
SecondAngle secondAngleOf(const DVDTrack& track)
{
    SecondAngle out;
    if (track.getNumVideoStreamsWithOnlyUsed(true) < 2)
        return out;
    const DVDStream* main = track.getVideoStream(uint32_t(track.getVideoStreamByUsedIndex(0)));
    const DVDStream* second = track.getVideoStream(uint32_t(track.getVideoStreamByUsedIndex(1)));
    if (!main || !second)
        return out;
    out.present = true;
    out.mainLength = main->getLength();
    out.length = second->getLength();
    out.continuity = second->getContinuityInRangeWithAt(0, out.mainLength);
    return out;
}
} // namespace

bool DVDTrack::IsMixedAngle() const
{
    const SecondAngle a = secondAngleOf(*this);
    return a.present && (a.continuity == DVDStream::kGap || a.length != a.mainLength);
}

bool DVDTrack::IsContinuousAngle() const
{
    const SecondAngle a = secondAngleOf(*this);
    return a.present && a.continuity == DVDStream::kContinuous && a.length == a.mainLength;
}

// ---- Points of interest ----

std::vector<DVDRangeListPtr> DVDTrack::_getAllRangeLists() const
{
    std::vector<DVDRangeListPtr> lists;
    lists.reserve(50);
    const std::pair<const DVDStreamArray*, uint32_t> folders[] = {
        {getVideoFolder(), kFullVideoStreams}, {getAudioFolder(), kFullAudioStreams},
        {getSubtitleFolder(), kFullSubtitleStreams}};
    for (const auto& [folder, count] : folders)
        for (uint32_t i = 0; i < count; ++i)
            if (const DVDStream* s = streamIn(folder, i))
                if (DVDClipArray* clips = s->getClipFolder())
                    if (DVDRangeListPtr list = clips->getRangeList())
                        lists.push_back(list);
    if (DVDMarkerArray* markers = getMarkers())
        if (DVDRangeListPtr all = markers->getRangeListForAllMarkers())
            lists.push_back(all);
    return lists;
}

namespace {
std::vector<const DVDRangeList*> raw(const std::vector<DVDRangeListPtr>& lists)
{
    std::vector<const DVDRangeList*> out;
    for (const auto& l : lists)
        out.push_back(l.get());
    return out;
}
} // namespace

uint64_t DVDTrack::getPreviousPOIAtSCR(uint64_t time, bool inclusive) const
{
    const auto lists = _getAllRangeLists();
    return DVDRangeList::getPreviousPOI(time > kPOIOffset ? time - kPOIOffset : time, inclusive, raw(lists));
}

uint64_t DVDTrack::getNextPOIAtSCR(uint64_t time, bool inclusive) const
{
    const auto lists = _getAllRangeLists();
    return DVDRangeList::getNextPOI(time + kPOIOffset, inclusive, raw(lists));
}

uint64_t DVDTrack::getNearestPOIAtSCR(uint64_t time, bool inclusive) const
{
    const auto lists = _getAllRangeLists();
    return DVDRangeList::getNearestPOI(time, inclusive, raw(lists));
}

DVDAsset* DVDTrack::getFirstAudioAssetInStream(uint8_t index) const
{
    const DVDStream* audio = getAudioStream(index);
    DVDModelAssert(audio, kDVDTrackStreamOpsSource);
    const DVDClip* first = firstClipOf(audio);
    return first ? first->getAsset() : nullptr;
}

// ---- Frames, thumbnails and stretches as media ----

int32_t DVDTrack::getFrameNumAtTime(uint64_t time) const
{
    const DVDClip* first = getFirstVideoClip();
    DVDAsset* asset = first ? first->getAsset() : nullptr;
    if (!asset)
        return -1;
    if (auto* video = dynamic_cast<DVDVideoAsset*>(asset))
        return video->getFrameNumAtScr(time);
    // A picture (and anything else) is one frame.
    return 0;
}

DVDTrack::ImagePtr DVDTrack::getThumbnailWithAt(uint64_t time, QSizeF size) const
{
    // The main video stream's picture at the time: the frame of the clip that covers it, at the size
    // asked. The disc's thumbnail cache keeps it under the track, the time, the size and a checksum of
    // what the picture shows (the asset, its file and the time in it), so another clip there, or a
    // changed file, makes it anew.
    if (!(size.width() > 0) || !(size.height() > 0))
        return nullptr;
    const DVDStream* stream = getVideoStream(0);
    const DVDClip* clip = stream ? stream->getClipAtTime(time) : nullptr;
    DVDAsset* asset = clip ? clip->getAsset() : nullptr;
    if (!asset || time < clip->getStartTime())
        return nullptr;
    const uint64_t assetTime = time - clip->getStartTime() + clip->getAssetOffset();
    const DVDDisk* disk = getProject() ? getProject()->getDisk() : nullptr;
    const uint64_t checksum = CDVDCheckSumGenerator::generateGenericCheckSum({
        QVariant::fromValue<qulonglong>(disk ? disk->getObjectImageChecksum(this, 0, size, false, false, time,
                                                                            std::nullopt, nullptr)
                                             : 0),
        QVariant::fromValue<qulonglong>(asset->getID()),
        QVariant::fromValue<qulonglong>(assetTime),
        QVariant::fromValue<qulonglong>(CDVDCheckSumGenerator::generateFilePathCheckSum(asset->getFileName())),
    });
    DVDDiskThumbnailCacheP* cache = DVDDiskThumbnailCacheP::defaultCache();
    if (cache) {
        if (const QImage hit = cache->findThumbnail(time, getID(), checksum, size); !hit.isNull())
            return DVDThumbnailImages::fromQImage(hit);
    }
    ImagePtr image = asset->getThumbnailWithAt(assetTime, size, false);
    if (!image)
        return nullptr;
    if (image->size() != size) {
        if (ImagePtr resized = QAVImageRepExtensions::resizedImageWithQAVImageRepWithSize(*image, size))
            image = resized;
    }
    if (cache)
        cache->addThumbnail(DVDThumbnailImages::toQImage(*image), time, getID(), checksum, size);
    return image;
}

std::shared_ptr<DVDVirtualVideoAsset> DVDTrack::createVirtualVideoAssetWithStream(DVDStream* stream,
                                                                                 bool fillGapsWithMainAngle,
                                                                                 uint64_t at, uint64_t duration,
                                                                                 bool includeVimoVideo)
{
    if (!stream)
        return nullptr;
    DVDStream* mainAngle = fillGapsWithMainAngle ? getVideoStream(0) : nullptr;
    return stream->createVirtualVideoAssetWithMainAngleStream(mainAngle, at, duration ? duration : getLength(),
                                                              includeVimoVideo);
}

std::shared_ptr<DVDVirtualAudioAsset> DVDTrack::createVirtualAudioAssetWithStream(DVDStream* stream, uint64_t at,
                                                                                 uint64_t duration)
{
    return stream ? stream->createVirtualAudioAsset(at, duration ? duration : getLength()) : nullptr;
}

// ---- Selection across all streams ----

namespace {
// Every stream of the video, audio and subtitle folders, in that order.
template <typename F>
void forEachStream(const DVDTrack& track, F&& visit)
{
    const DVDStreamArray* folders[3] = {track.getVideoFolder(), track.getAudioFolder(), track.getSubtitleFolder()};
    for (const DVDStreamArray* folder : folders)
        for (uint32_t i = 0, n = folder ? folder->getNumChildren() : 0; i < n; ++i)
            if (DVDStream* stream = folder->streamAt(i))
                visit(*stream);
}
} // namespace

bool DVDTrack::isSelectedClips() const
{
    bool any = false;
    forEachStream(*this, [&](const DVDStream& s) { any = any || (s.isUsed() && s.isSelectedClips()); });
    return any;
}

bool DVDTrack::setSelectedAllClipsWithIsSelected(bool selected)
{
    return setSelectedAllClipsWithIsSelected(selected, nullptr);
}

bool DVDTrack::setSelectedAllClipsWithIsSelected(bool selected, const DVDClip* except)
{
    // Streams without a selected clip are not told to deselect, so they send nothing.
    forEachStream(*this, [&](DVDStream& s) {
        if (s.isUsed() && (selected || s.numSelectedClips() > 0))
            s.setSelectedAllClipsWithIsSelected(selected, except);
    });
    return true;
}

bool DVDTrack::getSelectedRangeOfWithStart(uint64_t* start, uint64_t* end) const
{
    if (!getProject() || !getID())
        return false;
    uint64_t first = ~uint64_t(0), last = 0;
    forEachStream(*this, [&](const DVDStream& s) {
        uint64_t a = 0, b = 0;
        if (s.getSelectedRangeOfWithStart(&a, &b)) {
            first = std::min(first, a);
            last = std::max(last, b);
        }
    });
    if (last == 0)
        return false;
    if (start)
        *start = first;
    if (end)
        *end = last;
    return true;
}

uint32_t DVDTrack::getNumTrackAudioStreams(DVDOID track) const
{
    const auto* t = dynamic_cast<const DVDTrack*>(adapter().getDataObject(track));
    const DVDStreamArray* folder = t ? t->getAudioFolder() : nullptr;
    return folder ? folder->getNumChildren() : 0;
}

uint32_t DVDTrack::getNumTrackSubtitleStreams(DVDOID track) const
{
    const auto* t = dynamic_cast<const DVDTrack*>(adapter().getDataObject(track));
    const DVDStreamArray* folder = t ? t->getSubtitleFolder() : nullptr;
    return folder ? folder->getNumChildren() : 0;
}
