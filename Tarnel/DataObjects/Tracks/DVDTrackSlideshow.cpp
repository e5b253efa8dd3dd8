// Slideshows: the slides are the clips of the first video stream (laid end to end by the stream),
// the audio the clips of the first audio stream. The interface layer sends the edits as direct
// messages 3000-3009 to the slideshow; their handlers here change slides, audio and markers only
// through messages, so the undo manager records every step of an edit. The audio mode decides how
// the audio follows: 0 independent, 1 the user's clips repeated (fabricated copies) under the
// slides, 2 the slides share the audio's length on whole frames, 3 each slide owns the audio clip
// that starts with it.
#include "DataObjects/Tracks/DVDTrack.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDStringConstants_Property.h"
#include "CoreUtils/QAVThemes/QAVTransitionManager.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDClipArray.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDMarkerArray.h"
#include "DataObjects/Tracks/DVDSlideTransitionPlayed.h"
#include "DataObjects/Tracks/DVDTrackUndoFrame.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <algorithm>

namespace {
const char* const kDVDTrackSlideshowSource = "DataObjects/DVDTrackSlideshow";
constexpr DVDOID kNoID = ~DVDOID(0);
constexpr uint32_t kMaxSlides = 99;
constexpr uint32_t kChapterCell = DVDMarker::kChapterAndCell;
constexpr uint32_t kCellOnly = 1u << DVDMarker::kCellBit;

DVDClipArray* clipsOf(const DVDStream* s)
{
    return s ? s->getClipFolder() : nullptr;
}

// A slide's transition that plays (its own or the one it follows), as the stream and the build see it.
DVDTransition* activeTransitionOf(const DVDClip* slide)
{
    return DVDPlayedSlideTransition(slide);
}

// The numbers of an array value (value type 1 holding a list, or 10).
bool numbersOf(const DVDMessage* m, uint16_t index, std::vector<uint64_t>* out)
{
    if (!m || index >= m->getCountValues())
        return false;
    const int32_t type = m->getValueType(index);
    QVariantList list;
    if (type == eDATATYPE_NSARRAY)
        list = m->getNSArrayValue(index);
    else if (type == eDATATYPE_ANYOBJECT)
        list = m->getIDValue(index).toList();
    else
        return false;
    if (list.isEmpty())
        return false;
    out->clear();
    for (const QVariant& v : list)
        out->push_back(v.toULongLong());
    return true;
}

int32_t indexOfClip(const DVDClipArray* folder, const DVDClip* clip)
{
    const uint32_t at = folder && clip ? folder->findChild(clip) : Tarnelobject::kNotFound;
    return at == Tarnelobject::kNotFound ? -1 : int32_t(at);
}

bool valueIs(const DVDMessage* m, uint16_t index, int32_t type)
{
    return m && index < m->getCountValues() && m->getValueType(index) == type;
}

QVariant arrayValue(const std::vector<uint64_t>& numbers)
{
    QVariantList list;
    for (uint64_t n : numbers)
        list.append(QVariant::fromValue<qulonglong>(n));
    return list;
}
} // namespace

// ---- Small helpers of the layout ----

namespace {
struct SlideshowParts {
    DVDStream* video = nullptr;
    DVDStream* audio = nullptr;
    DVDClipArray* slides = nullptr;
    DVDClipArray* audioClips = nullptr;
};

SlideshowParts partsOf(const DVDTrack& t)
{
    SlideshowParts p;
    p.video = t.getFirstVideoStream();
    p.audio = t.getFirstAudioStream();
    p.slides = clipsOf(p.video);
    p.audioClips = clipsOf(p.audio);
    return p;
}

uint64_t roundUpToFrame(uint64_t d, uint64_t frame)
{
    return frame > 0 && d % frame != 0 ? d + frame - d % frame : d;
}

bool notSlideshow(const DVDTrack& t)
{
    if (t.isSlideshow())
        return false;
    DVDModelAssertText("[self isSlideshow]", kDVDTrackSlideshowSource);
    return true;
}
} // namespace

// ==== Senders (what the interface layer calls) ====

DVDClip* DVDTrack::newSlideshowClipWithAsset(const DVDAsset* asset, uint64_t time, const bool* manualAdvance,
                                             bool delayedUpdate)
{
    const DVDOID id = _newSlideshowClip(getID(), asset ? asset->getID() : 0, time, manualAdvance, delayedUpdate);
    return isValidOID(id) ? dynamic_cast<DVDClip*>(adapter().getDataObject(id)) : nullptr;
}

DVDOID DVDTrack::_newSlideshowClip(DVDOID slideshow, DVDOID asset, uint64_t time, const bool* manualAdvance,
                                   bool delayedUpdate)
{
    const DVDTrackUndoFrame frame(*this);
    auto* target = dynamic_cast<DVDTrack*>(adapter().getDataObject(slideshow));
    if (!target || notSlideshow(*target))
        return kNoID;
    if (target->getNumChapters() >= kMaxSlides)
        return kNoID;
    auto m = DVDMessage::createDVDMessage(kAddSlideMessage, getID(), slideshow);
    m->appendUInt64Value(asset);
    m->appendUInt64Value(time);
    if (manualAdvance)
        m->appendBoolValue(*manualAdvance);
    sendMessage(m.get());
    const uint16_t at = manualAdvance ? 3 : 2;
    const DVDOID slide = valueIs(m.get(), at, eDATATYPE_UINT64) ? m->getUInt64Value(at) : kNoID;
    auto* clip = isValidOID(slide) ? dynamic_cast<DVDClip*>(adapter().getDataObject(slide)) : nullptr;
    if (clip && isValidOID(asset)) {
        adapter().setPropertyName(slide, adapter().getPropertyName(asset));
        target->newMarkersForSlide(clip);
    }
    if (!delayedUpdate && clip)
        target->updateSlideshowAudioModeForClip(clip);
    return clip ? slide : kNoID;
}

namespace {
bool sendArrayMessage(DVDTrack& t, int32_t type, const std::vector<uint64_t>& numbers,
                      const std::function<void(DVDMessage&)>& more = nullptr)
{
    auto m = DVDMessage::createDVDMessage(type, t.getID(), t.getID());
    m->appendIDValue(arrayValue(numbers));
    if (more)
        more(*m);
    return t.sendMessage(m.get());
}

std::vector<uint64_t> toNumbers(const QList<uint32_t>& indexes)
{
    return {indexes.begin(), indexes.end()};
}
} // namespace

bool DVDTrack::deleteSlideshowClipWithClipIndex(uint32_t index)
{
    return deleteSlideshowClipsWithClipArray({index});
}

bool DVDTrack::deleteSlideshowClipsWithClipArray(const QList<uint32_t>& indexes)
{
    return sendArrayMessage(*this, kDeleteSlidesMessage, toNumbers(indexes));
}

bool DVDTrack::moveSlideshowClipWithClip(const DVDClip* slide, uint64_t time)
{
    DVDModelAssert(slide, kDVDTrackSlideshowSource);
    if (!slide)
        return false;
    auto m = DVDMessage::createDVDMessage(kMoveSlideMessage, getID(), getID());
    m->appendUInt64Value(slide->getID());
    m->appendUInt64Value(time);
    return sendMessage(m.get());
}

bool DVDTrack::changeSlideshowClipDurationWithClip(const DVDClip* slide, uint64_t duration)
{
    DVDModelAssert(slide, kDVDTrackSlideshowSource);
    if (!slide)
        return false;
    return sendArrayMessage(*this, kChangeSlideDurationsMessage, {slide->getID()},
                            [&](DVDMessage& m) { m.appendUInt64Value(slide->validate_setDurationFor(duration)); });
}

bool DVDTrack::changeSlideshowClipDurationsWithClipArray(const std::vector<DVDOID>& slides, uint64_t duration)
{
    uint64_t least = 0;
    for (DVDOID id : slides)
        if (const auto* c = dynamic_cast<const DVDClip*>(adapter().getDataObject(id)))
            least = std::max(least, c->minDurationForMedia());
    return sendArrayMessage(*this, kChangeSlideDurationsMessage, {slides.begin(), slides.end()},
                            [&](DVDMessage& m) { m.appendUInt64Value(std::max(duration, least)); });
}

DVDClip* DVDTrack::newSlideshowAudioClipWithAudioAsset(const DVDAsset* asset, int32_t index)
{
    const DVDTrackUndoFrame frame(*this);
    DVDStream* audio = getFirstAudioStream();
    if (notSlideshow(*this) || !audio || !asset ||
        !audio->checkIfAudioAssetIsLegalForWithAsset(const_cast<DVDAsset*>(asset), 0))
        return nullptr;
    const uint32_t n = getNumSlideshowAudioClips();
    uint64_t time = 0;
    if (index == -1 || (index >= 0 && uint32_t(index) >= n)) {
        const DVDClip* last = n > 0 ? audio->getClip(n - 1) : nullptr;
        time = last ? last->getEndTime() : 0;
    } else if (index >= 0) {
        time = audio->getClip(uint32_t(index))->getStartTime();
    }
    auto m = DVDMessage::createDVDMessage(kAddSlideshowAudioMessage, getID(), getID());
    m->appendUInt64Value(asset->getID());
    m->appendUInt64Value(time);
    if (!sendMessage(m.get()) || !valueIs(m.get(), 2, eDATATYPE_UINT64))
        return nullptr;
    const DVDOID clip = m->getUInt64Value(2);
    if (!isValidOID(clip))
        return nullptr;
    adapter().setPropertyName(clip, adapter().getPropertyName(asset->getID()));
    return dynamic_cast<DVDClip*>(adapter().getDataObject(clip));
}

bool DVDTrack::deleteSlideshowAudioClipWithClipIndex(uint32_t index)
{
    return deleteSlideshowAudioClipsWithClipArray({index});
}

bool DVDTrack::deleteSlideshowAudioClipsWithClipArray(const QList<uint32_t>& indexes)
{
    return sendArrayMessage(*this, kDeleteSlideshowAudioMessage, toNumbers(indexes));
}

bool DVDTrack::moveSlideshowAudioClipWithClip(const DVDClip* clip, uint32_t index)
{
    DVDModelAssert(clip, kDVDTrackSlideshowSource);
    if (!clip)
        return false;
    auto m = DVDMessage::createDVDMessage(kMoveSlideshowAudioMessage, getID(), getID());
    m->appendUInt64Value(clip->getID());
    m->appendUInt32Value(index);
    return sendMessage(m.get());
}

bool DVDTrack::associateAudioClipWithSlideshowClipWithVideoClip(const DVDClip* slide, const DVDAsset* asset,
                                                                DVDOID* audioClip)
{
    DVDModelAssert(slide, kDVDTrackSlideshowSource);
    if (!slide)
        return false;
    auto m = DVDMessage::createDVDMessage(kAssociateSlideAudioMessage, getID(), getID());
    m->appendUInt64Value(slide->getID());
    m->appendUInt64Value(asset ? asset->getID() : 0);
    const bool sent = sendMessage(m.get());
    if (audioClip && valueIs(m.get(), 2, eDATATYPE_UINT64))
        *audioClip = m->getUInt64Value(2);
    return sent;
}

int32_t DVDTrack::_getAudioClipIndexAtSlideshowClip(DVDOID slideshow, DVDOID slide, DVDOID* audioStream) const
{
    DVDModelAssert(slide != 0 && slide != kNoID, kDVDTrackSlideshowSource);
    DVDModelAssert(slideshow != 0 && slideshow != kNoID, kDVDTrackSlideshowSource);
    const auto* track = dynamic_cast<const DVDTrack*>(adapter().getDataObject(slideshow));
    const auto* clip = dynamic_cast<const DVDClip*>(adapter().getDataObject(slide));
    const DVDStream* audio = track ? track->getFirstAudioStream() : nullptr;
    if (audioStream)
        *audioStream = audio ? audio->getID() : 0;
    if (!clip || !audio)
        return -1;
    const uint64_t s = clip->getStartTime();
    const uint64_t two = 2 * track->getFrameSize();
    const uint64_t low = s >= two ? s - two : s;
    // Within two frames either way counts; a slide at the very start takes only an exact start.
    for (int32_t candidate : {audio->getClipIndexAtTime(s, DVDClipArray::kClipStartingAt),
                              audio->getClipIndexAtTime(low, DVDClipArray::kInsertionIndex)}) {
        const DVDClip* a = candidate >= 0 ? audio->getClip(uint32_t(candidate)) : nullptr;
        if (!a)
            continue;
        const uint64_t c = a->getStartTime();
        if (c == s || (s - two < c && c < s + two))
            return candidate;
    }
    return -1;
}

bool DVDTrack::hasAudioAtSlideshowClipWithVideoClip(const DVDClip* slide) const
{
    return slide && _getAudioClipIndexAtSlideshowClip(getID(), slide->getID(), nullptr) >= 0;
}

bool DVDTrack::hasAudioAssetAtSlideshowClipWithVideoClip(const DVDClip* slide) const
{
    const int32_t at = slide ? _getAudioClipIndexAtSlideshowClip(getID(), slide->getID(), nullptr) : -1;
    const DVDClip* audio = at >= 0 ? getFirstAudioStream()->getClip(uint32_t(at)) : nullptr;
    return audio && audio->getAsset();
}

DVDClip* DVDTrack::getSlideshowAudioClipWithClipIndex(uint32_t index) const
{
    const DVDStream* audio = getFirstAudioStream();
    return audio && index < audio->numberOfClips() ? audio->getClip(index) : nullptr;
}

int32_t DVDTrack::getSlideshowAudioClipIndexWithClip(const DVDClip* clip) const
{
    const DVDStream* audio = getFirstAudioStream();
    return audio && clip ? audio->getClipIndex(clip) : -1;
}

bool DVDTrack::removeAudioClipFromSlideshowClipWithVideoClip(const DVDClip* slide)
{
    const int32_t at = slide ? _getAudioClipIndexAtSlideshowClip(getID(), slide->getID(), nullptr) : -1;
    DVDStream* audio = getFirstAudioStream();
    return at >= 0 && audio && audio->deleteClipWithClipIndex(uint32_t(at));
}

bool DVDTrack::setAudioMode(int32_t mode)
{
    return setSingleChoice("SlideshowAudioMode", uint64_t(uint32_t(mode)));
}

void DVDTrack::setSlideshowAudioModeFromDurationOptions(int32_t mode, const QString* overallAudioFile)
{
    const DVDTrackUndoFrame frame(*this);
    const int32_t current = getAudioMode();
    // Every slide gets the default slide length, but a slide that plays its own sound keeps its sound's length.
    auto reset = [this, current] {
        const SlideshowParts p = partsOf(*this);
        const DVDDiskInterface disc(*this);
        const int32_t seconds = VEZIUserPreferences().getSlideLength();
        const uint64_t length = seconds > 0 ? uint64_t(seconds) * disc.getDVDTimePerSecond()
                                            : DVDClipInterface(*this).minDurationForVideoClip();
        std::vector<DVDOID> ids;
        for (uint32_t i = 0, n = p.slides ? p.slides->getNumChildren() : 0; i < n; ++i) {
            const DVDClip* slide = p.slides->clipAt(i);
            if (!slide || slide->getClipDuration() == length ||
                (current == kAudioClipPerSlide && hasAudioAtSlideshowClipWithVideoClip(slide)))
                continue;
            ids.push_back(slide->getID());
        }
        if (!ids.empty())
            changeSlideshowClipDurationsWithClipArray(ids, length);
    };
    if (mode == current)
        return;
    if (current == kLoopAudio && !overallAudioFile) {
        reset();
        setAudioMode(kAudioClipPerSlide);
    } else if (mode == kFitToAudio) {
        setAudioMode(kFitToAudio);
    } else if (mode == kNormalAudio) {
        if (current != kLoopAudio)
            reset();
        setAudioMode(kNormalAudio);
    } else if (mode == kLoopAudio) {
        if (current != kNormalAudio)
            reset();
        setAudioMode(kLoopAudio);
    } else {
        reset();
        setAudioMode(mode);
    }
}

void DVDTrack::updateSlideshowAudioModeForClip(const DVDClip* slide)
{
    int32_t a = 0;
    if (slide) {
        a = getMarkerIndexAtTime(slide->getStartTime(), DVDMarkerArray::kAtOrBefore);
        if (a < 0)
            a = getMarkerIndexAtTime(slide->getStartTime(), DVDMarkerArray::kBefore);
        a = std::max(a, 0);
    }
    updateMarkerPositions(uint32_t(a));
    if (getAudioMode() == kFitToAudio)
        fitSlideshowVideoStreamToAudio();
    else if (getAudioMode() == kLoopAudio)
        layoutSlideshowAudioToLoop();
}

// ---- Slide pauses ----

namespace {
DVDMarker* markerOfSlide(const DVDTrack& t, const DVDClip* slide)
{
    if (!slide)
        return nullptr;
    int32_t at = t.getMarkerIndexAtExactTime(slide->getStartTime());
    if (at < 0)
        at = t.previousMarkerIndexForBeforeTime(slide->getStartTime());
    return at >= 0 ? t.markerAtIndex(uint32_t(at)) : nullptr;
}
} // namespace

bool DVDTrack::getPauseForSlide(const DVDClip* slide) const
{
    const DVDMarker* m = markerOfSlide(*this, slide);
    return m && m->isWaitAfterPlayback() && m->isWaitAfterPlaybackInfinite();
}

void DVDTrack::setPauseForSlide(bool pause, const DVDClip* slide)
{
    const DVDTrackUndoFrame frame(*this);
    if (DVDMarker* m = markerOfSlide(*this, slide)) {
        m->setWaitAfterPlayback(pause);
        m->setWaitAfterPlaybackInfinite(pause);
    }
}

// ---- Slide markers and transition cell markers ----

void DVDTrack::newMarkersForSlide(const DVDClip* slide)
{
    if (!slide)
        return;
    if (DVDMarker* m = getMarkerAtExactTime(slide->getStartTime(), true, kChapterCell))
        m->setName(slide->getName());
    if (activeTransitionOf(slide))
        setCellMarkerAtTransitionForSlide(slide);
}

void DVDTrack::deleteCellMarkersForSlide(const DVDClip* slide)
{
    if (!slide || getNumMarkers() == 0)
        return;
    const int32_t first = getMarkerIndexAtExactTime(slide->getStartTime());
    if (first < 0)
        return;
    std::vector<DVDOID> cells;
    for (uint32_t i = uint32_t(first); i < getNumMarkers(); ++i) {
        if (i == 0)
            continue;
        const DVDMarker* m = markerAtIndex(i);
        DVDModelAssert(m, kDVDTrackSlideshowSource);
        if (!m || !isValidOID(m->getID()))
            continue;
        const uint64_t t = m->getTimePosition();
        if (t < slide->getStartTime() || t > slide->getEndTime())
            break;
        if (!m->isChapter())
            cells.push_back(m->getID());
    }
    if (!cells.empty())
        deleteCellMarkerArray(cells);
}

void DVDTrack::refreshMarkerForSlide(const DVDClip* slide)
{
    const DVDTrackUndoFrame frame(*this);
    deleteCellMarkersForSlide(slide);
    newMarkersForSlide(slide);
}

DVDMarker* DVDTrack::cellMarkerAtTransitionForSlide(const DVDClip* slide, bool createIfNeeded)
{
    const DVDTransition* t = activeTransitionOf(slide);
    if (!t)
        return nullptr;
    const uint64_t start = t->getStartTime();
    if (start <= slide->getStartTime())
        DVDModelAssertText("aTransitionStartTime > [aSlideObj getStartTime]", kDVDTrackSlideshowSource);
    const int32_t at = getMarkerIndexAtExactTime(start);
    if (at < 0 && !createIfNeeded)
        return nullptr;
    return getMarkerAtExactTime(start, true, kCellOnly);
}

void DVDTrack::setCellMarkerAtTransitionForSlide(const DVDClip* slide)
{
    if (!slide || !isValidOID(slide->getID()))
        return;
    DVDMarker* cell = cellMarkerAtTransitionForSlide(slide, true);
    if (!cell)
        return;
    if (cell->isChapter())
        DVDModelAssertText("![aCellMarkerObj isChapter]", kDVDTrackSlideshowSource);
    adapter().setPropertyName(cell->getID(), QStringLiteral("%1 %2").arg(
                                                 localizedPropertyName(QStringLiteral("TransitionCellMarkerName")),
                                                 slide->getName()));
    updateStartTimeInSlideshowForMarker(cell);
}

void DVDTrack::updateStartTimeInSlideshowForMarker(const DVDMarker* marker)
{
    if (!marker || !isValidOID(marker->getID()) || !isSlideshow())
        return;
    const int32_t at = _getTrackMarkerClipIndex(marker->getID());
    const DVDClip* clip = at >= 0 ? getFirstVideoStream()->getClip(uint32_t(at)) : nullptr;
    if (!clip)
        return;
    if (marker->isChapter()) {
        DVDModelAssert(marker->getTimePosition() == clip->getStartTime(), kDVDTrackSlideshowSource);
        return;
    }
    if (const DVDTransition* t = activeTransitionOf(clip); t && marker->isCell()) {
        const int32_t index = getMarkerIndex(marker);
        if (marker->getTimePosition() != t->getStartTime() && index >= 0)
            getMarkers()->setMarkerTimePosition(uint32_t(index), t->getStartTime());
    }
}

void DVDTrack::removeRedundantCellMarkersInSlideshow()
{
    const DVDStream* video = getFirstVideoStream();
    for (uint32_t i = getNumMarkers(); i-- > 0;) {
        const DVDMarker* m = markerAtIndex(i);
        if (!m || m->isChapter() || !m->isCell())
            continue;
        int32_t at = video ? video->getClipIndexAtTime(m->getTimePosition(), DVDClipArray::kClipCovering) : -1;
        if (at < 0 && video)
            at = video->getClipIndexAtTime(m->getTimePosition(), DVDClipArray::kClipBefore);
        const DVDClip* clip = at >= 0 ? video->getClip(uint32_t(at)) : nullptr;
        if (!activeTransitionOf(clip))
            deleteMarker(m);
    }
}

void DVDTrack::revalidateTransitionMarkerForClip(const DVDClip* clip)
{
    const DVDTransition* t = activeTransitionOf(clip);
    if (!t)
        return;
    DVDModelAssert(t->getStartTime() > clip->getStartTime(), kDVDTrackSlideshowSource);
    const int32_t at = nextMarkerIndexForAfterTime(clip->getStartTime());
    const DVDMarker* m = at >= 0 ? markerAtIndex(uint32_t(at)) : nullptr;
    if (m && m->getTimePosition() > clip->getStartTime() && m->getTimePosition() < clip->getEndTime() &&
        m->getTimePosition() != t->getStartTime())
        getMarkers()->setMarkerTimePosition(uint32_t(at), t->getStartTime());
}

void DVDTrack::reassignMarkersFor()
{
    const DVDTrackUndoFrame frame(*this);
    const SlideshowParts p = partsOf(*this);
    if (!p.slides || p.slides->getNumChildren() == 0)
        return;
    deleteAllCellMarkers();
    for (uint32_t i = 0; i < p.slides->getNumChildren(); ++i)
        newMarkersForSlide(p.slides->clipAt(i));
}

void DVDTrack::_recreateSlideshowMarkers()
{
    if (notSlideshow(*this))
        return;
    DVDMarkerArray* markers = getMarkers();
    const SlideshowParts p = partsOf(*this);
    if (!markers)
        return;
    struct SortingOff {
        DVDMarkerArray& folder;
        ~SortingOff() { folder.setSortingEnabled(true); }
    } sortingOff{*markers};
    markers->setSortingEnabled(false);
    // Only slide markers stay; transition cells are made again below. Removal by the folder is
    // announced (209) and so recorded for undo like a deletion message.
    for (uint32_t i = markers->getNumChildren(); i-- > 0;)
        if (const DVDMarker* m = markers->markerAt(i); m && !m->isChapter())
            markers->removeChildAtPos(i);
    const uint32_t slides = p.slides ? p.slides->getNumChildren() : 0;
    if (slides != markers->getNumChildren())
        DVDModelAssertText("numVideoClips == numMarkers", kDVDTrackSlideshowSource);
    for (uint32_t i = 0; i < std::min(slides, markers->getNumChildren()); ++i)
        if (markers->getMarkerTimePosition(i) != p.slides->getClipTimePosition(i))
            markers->setMarkerTimePosition(i, p.slides->getClipTimePosition(i));
    markers->setSortingEnabled(true);
    for (uint32_t i = 0; i < slides; ++i)
        if (activeTransitionOf(p.slides->clipAt(i)))
            setCellMarkerAtTransitionForSlide(p.slides->clipAt(i));
}

bool DVDTrack::preProcessTransitionsForSlideShow()
{
    for (DVDOID id : getMarkerArray())
        if (const auto* m = dynamic_cast<const DVDMarker*>(adapter().getDataObject(id)))
            updateStartTimeInSlideshowForMarker(m);
    removeRedundantCellMarkersInSlideshow();
    return false;
}

void DVDTrack::transformSlideshowTo()
{
    const DVDTrackUndoFrame frame(*this);
    if (notSlideshow(*this))
        return;
    preProcessTransitionsForSlideShow();
    auto m = DVDMessage::createDVDMessage(kConvertSlideshowMessage, getID(), getID());
    sendMessage(m.get());
    const DVDStream* audio = getFirstAudioStream();
    if (audio && audio->numberOfClips() > 0 && !adapter().isSelected(audio->getID()))
        adapter().setSelected(audio->getID(), true);
}

// ==== Handlers of the slideshow messages ====

bool DVDTrack::addSlideshowClip(DVDMessage* message)
{
    const DVDTrackUndoFrame frame(*this);
    if (notSlideshow(*this) || !message)
        return false;
    const SlideshowParts p = partsOf(*this);
    if (!p.slides)
        return false;
    const bool hasPause = valueIs(message, 2, eDATATYPE_BOOLEAN);
    const bool pause = hasPause && message->getBoolValue(2);
    const uint16_t idAt = hasPause ? 3 : 2;
    forwardMessage(message, p.slides->getID());
    const DVDOID slideID = valueIs(message, idAt, eDATATYPE_UINT64) ? message->getUInt64Value(idAt) : kNoID;
    auto* slide = isValidOID(slideID) ? dynamic_cast<DVDClip*>(adapter().getDataObject(slideID)) : nullptr;
    // A slide the folder refused leaves everything as it was: no marker, no layout.
    if (!slide)
        return false;
    const DVDDiskInterface disc(*this);
    slide->setDurationForInterface(uint64_t(VEZIUserPreferences().getSlideLength()) * disc.getDVDTimePerSecond());
    const uint64_t start = slide->getStartTime();
    const uint64_t duration = slide->getDurationForInterface();
    if (getFirstVideoClipOfType(eCLIPTYPE_STILL) == slide)
        setTrackResolutionAndAspectRatioWithClip(slide);

    auto add = DVDMessage::createDVDMessage(eMESSAGE_ADD_CHILD, getID(), getMarkers()->getID());
    add->appendUInt64Value(start);
    if (!sendMessage(add.get()))
        return true;
    uint32_t first = 1;
    if (valueIs(add.get(), 1, eDATATYPE_UINT64)) {
        auto* marker = dynamic_cast<DVDMarker*>(adapter().getDataObject(add->getUInt64Value(1)));
        if (marker && hasPause) {
            marker->setWaitAfterPlayback(pause);
            marker->setWaitAfterPlaybackInfinite(pause);
        }
        if (marker)
            first = uint32_t(std::max(getMarkerIndex(marker), 0)) + 1;
    }
    updateMarkerPositions(first);
    if (getAudioMode() == kAudioClipPerSlide && p.audioClips) {
        const int32_t at = p.audioClips->getClipIndexAtTime(start, DVDClipArray::kInsertionIndex);
        if (at >= 0 && uint32_t(at) < p.audioClips->getNumChildren())
            updateAudioClipPositions(uint32_t(at), nullptr, int64_t(duration));
    }
    return true;
}

bool DVDTrack::deleteSlideshowClipsWithMessage(DVDMessage* message)
{
    const DVDTrackUndoFrame frame(*this);
    if (notSlideshow(*this))
        return false;
    adapter().sendComplexChangeNotification();
    std::vector<uint64_t> indexes;
    if (!numbersOf(message, 0, &indexes)) {
        DVDModelAssertText("slide index array", kDVDTrackSlideshowSource);
        return false;
    }
    const SlideshowParts p = partsOf(*this);
    std::vector<DVDOID> ids;
    for (uint64_t i : indexes)
        if (const DVDClip* c = p.slides && i < p.slides->getNumChildren() ? p.slides->clipAt(uint32_t(i)) : nullptr)
            ids.push_back(c->getID());
    if (ids.empty())
        return false;
    MethodsFromInterfaceLayer ui = adapter();
    const DVDOID markerFolder = getMarkers()->getID();
    uint32_t deleted = 0;
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        const auto* slide = dynamic_cast<const DVDClip*>(ui.getDataObject(*it));
        const int32_t index = slide ? indexOfClip(p.slides, slide) : -1;
        if (index < 0)
            continue;
        const uint64_t start = slide->getStartTime();
        const uint64_t duration = slide->getDurationForInterface();
        if (const DVDMarker* cell = cellMarkerAtTransitionForSlide(slide); cell && isValidOID(cell->getID()))
            if (!ui.sendDeleteChild(markerFolder, uint32_t(getMarkerIndex(cell))))
                continue;
        if (const int32_t m = getMarkerIndexAtTime(start, DVDMarkerArray::kAtOrBefore); m >= 0)
            if (!ui.sendDeleteChild(markerFolder, uint32_t(m)))
                continue;
        if (!ui.sendDeleteChild(p.slides->getID(), uint32_t(index)))
            continue;
        if (getAudioMode() == kAudioClipPerSlide && p.audioClips) {
            const int32_t own = p.audioClips->getClipIndexAtTime(start, DVDClipArray::kClipCovering);
            if (own >= 0) {
                const uint64_t ownLength = p.audioClips->getClipDuration(uint32_t(own));
                ui.sendDeleteChild(p.audioClips->getID(), uint32_t(own));
                if (uint32_t(own) < p.audioClips->getNumChildren())
                    updateAudioClipPositions(uint32_t(own), nullptr, -int64_t(ownLength));
            } else {
                const int32_t after = p.audioClips->getClipIndexAtTime(start, DVDClipArray::kInsertionIndex);
                if (after >= 0 && uint32_t(after) < p.audioClips->getNumChildren())
                    updateAudioClipPositions(uint32_t(after), nullptr, -int64_t(duration));
            }
        }
        updateMarkerPositions(uint32_t(index));
        ++deleted;
    }
    if (deleted > 0) {
        if (getAudioMode() == kLoopAudio)
            layoutSlideshowAudioToLoop();
        else if (getAudioMode() == kFitToAudio)
            fitSlideshowVideoStreamToAudio();
    }
    return true;
}

bool DVDTrack::moveSlideshowClip(DVDMessage* message)
{
    const DVDTrackUndoFrame frame(*this);
    if (notSlideshow(*this))
        return false;
    if (!valueIs(message, 0, eDATATYPE_UINT64) || !valueIs(message, 1, eDATATYPE_UINT64)) {
        DVDModelAssertText("slide id and time", kDVDTrackSlideshowSource);
        return false;
    }
    const SlideshowParts p = partsOf(*this);
    auto* slide = dynamic_cast<DVDClip*>(adapter().getDataObject(message->getUInt64Value(0)));
    const int32_t index = slide && p.slides ? indexOfClip(p.slides, slide) : -1;
    if (index < 0) {
        DVDModelAssertText("[aSlideObj isKindOfClass:[DVDClip class]]", kDVDTrackSlideshowSource);
        return false;
    }
    const uint64_t requested = message->getUInt64Value(1);
    const uint64_t oldStart = slide->getStartTime();
    const uint64_t duration = slide->getDurationForInterface();
    uint64_t cellOffset = 0;
    if (const DVDMarker* cell = cellMarkerAtTransitionForSlide(slide))
        cellOffset = cell->getTimePosition() - oldStart;
    if (!p.slides->setClipTimePosition(uint32_t(index), requested))
        return true;
    const uint64_t newStart = slide->getStartTime();
    DVDMarkerArray* markers = getMarkers();
    if (const int32_t m = getMarkerIndexAtTime(oldStart, DVDMarkerArray::kAtOrBefore); m >= 0) {
        const DVDMarker* cell = cellOffset ? cellMarkerAtTransitionForSlide(slide) : nullptr;
        markers->setMarkerTimePosition(uint32_t(m), requested);
        if (cell)
            if (const int32_t c = getMarkerIndex(cell); c >= 0)
                markers->setMarkerTimePosition(uint32_t(c), requested + cellOffset);
    }
    switch (getAudioMode()) {
    case kAudioClipPerSlide:
        if (p.audioClips) {
            const uint64_t window = 2 * slide->minDurationForMedia();
            const int32_t ownAt = p.audioClips->getClipIndexAtTime(oldStart, DVDClipArray::kClipCovering);
            const DVDClip* own = ownAt >= 0 ? p.audioClips->clipAt(uint32_t(ownAt)) : nullptr;
            if (requested <= oldStart) {
                int32_t from = p.audioClips->getClipIndexAtTime(newStart, DVDClipArray::kClipStartingAt);
                if (from < 0)
                    from = p.audioClips->getClipIndexAtTime(newStart > window ? newStart - window : newStart,
                                                            DVDClipArray::kInsertionIndex);
                if (from >= 0 && uint32_t(from) < p.audioClips->getNumChildren())
                    updateAudioClipPositions(uint32_t(from), &oldStart, int64_t(duration));
            } else {
                const int32_t from = p.audioClips->getClipIndexAtTime(oldStart + window, DVDClipArray::kInsertionIndex);
                if (from >= 0 && uint32_t(from) < p.audioClips->getNumChildren())
                    updateAudioClipPositions(uint32_t(from), &requested, -int64_t(duration));
            }
            if (own)
                if (const int32_t at = indexOfClip(p.audioClips, own); at >= 0)
                    p.audioClips->setClipTimePosition(uint32_t(at), newStart);
        }
        _recreateSlideshowMarkers();
        break;
    case kFitToAudio:
        fitSlideshowVideoStreamToAudio();
        break;
    case kLoopAudio:
        layoutSlideshowAudioToLoop();
        _recreateSlideshowMarkers();
        break;
    default:
        _recreateSlideshowMarkers();
        break;
    }
    return true;
}

bool DVDTrack::changeSlideshowClipDuration(DVDMessage* message)
{
    const DVDTrackUndoFrame frame(*this);
    if (notSlideshow(*this))
        return false;
    std::vector<uint64_t> ids;
    if (!numbersOf(message, 0, &ids) || !valueIs(message, 1, eDATATYPE_UINT64)) {
        DVDModelAssertText("slide id array and duration", kDVDTrackSlideshowSource);
        return false;
    }
    const uint64_t duration = roundUpToFrame(message->getUInt64Value(1), getFrameSize());
    const SlideshowParts p = partsOf(*this);
    int32_t smallest = -1;
    bool handled = false;
    for (uint64_t id : ids) {
        const auto* slide = isValidOID(id) ? dynamic_cast<const DVDClip*>(adapter().getDataObject(id)) : nullptr;
        const int32_t index = slide && p.slides ? indexOfClip(p.slides, slide) : -1;
        if (index < 0)
            continue;
        handled = true;
        const uint64_t start = slide->getStartTime();
        const uint64_t old = slide->getDurationForInterface();
        if (!p.slides->setClipDurationAtIndex(uint32_t(index), duration))
            continue;
        if (getAudioMode() == kAudioClipPerSlide && p.audioClips) {
            const int64_t delta = int64_t(duration) - int64_t(old);
            const int32_t own = p.audioClips->getClipIndexAtTime(start, DVDClipArray::kClipStartingAt);
            if (own >= 0) {
                p.audioClips->setClipDurationAtIndex(uint32_t(own), duration);
                if (uint32_t(own) + 1 < p.audioClips->getNumChildren())
                    updateAudioClipPositions(uint32_t(own) + 1, nullptr, delta);
            } else {
                const int32_t after = p.audioClips->getClipIndexAtTime(start, DVDClipArray::kInsertionIndex);
                if (after >= 0 && uint32_t(after) < p.audioClips->getNumChildren())
                    updateAudioClipPositions(uint32_t(after), nullptr, delta);
            }
        }
        smallest = smallest < 0 ? index : std::min(smallest, index);
    }
    if (handled) {
        if (getAudioMode() == kLoopAudio)
            layoutSlideshowAudioToLoop();
        if (smallest >= 0)
            updateMarkerPositions(uint32_t(smallest));
    }
    return true;
}

bool DVDTrack::associateSlideshowAudioClip(DVDMessage* message)
{
    const DVDTrackUndoFrame frame(*this);
    if (notSlideshow(*this))
        return false;
    if (getAudioMode() != kAudioClipPerSlide) {
        DVDModelAssertText("audioMode == eCHS_SLIDESHOW_AUDIO_CLIP_PER_SLIDE", kDVDTrackSlideshowSource);
        return false;
    }
    const SlideshowParts p = partsOf(*this);
    auto* slide = valueIs(message, 0, eDATATYPE_UINT64)
                      ? dynamic_cast<DVDClip*>(adapter().getDataObject(message->getUInt64Value(0)))
                      : nullptr;
    const int32_t index = slide && p.slides ? indexOfClip(p.slides, slide) : -1;
    if (index < 0 || !p.audioClips)
        return false;
    const DVDOID asset = valueIs(message, 1, eDATATYPE_UINT64) ? message->getUInt64Value(1) : 0;
    const uint64_t start = slide->getStartTime();
    const uint64_t old = slide->getDurationForInterface();
    auto add = DVDMessage::createDVDMessage(eMESSAGE_ADD_CLIP, getID(), p.audioClips->getID());
    add->appendUInt64Value(asset);
    add->appendUInt64Value(start);
    sendMessage(add.get());
    const uint16_t last = uint16_t(add->getCountValues() - 1);
    const DVDOID clipID = add->getCountValues() > 2 && valueIs(add.get(), last, eDATATYPE_UINT64)
                              ? add->getUInt64Value(last)
                              : kNoID;
    const auto* clip = isValidOID(clipID) ? dynamic_cast<const DVDClip*>(adapter().getDataObject(clipID)) : nullptr;
    if (clip) {
        message->appendUInt64Value(clipID);
        if (isValidOID(asset))
            adapter().setPropertyName(clipID, adapter().getPropertyName(asset));
    }
    const uint64_t length = roundUpToFrame(clip && isValidOID(asset) ? clip->getDurationForInterface() : old,
                                           getFrameSize());
    if (auto* audio = dynamic_cast<DVDAudioStream*>(p.audio); audio && clip)
        audio->updateSlideshowAudioClipsFromIndex(uint32_t(std::max(indexOfClip(p.audioClips, clip), 0)),
                                                  int64_t(length) - int64_t(old));
    p.slides->setClipDurationAtIndex(uint32_t(index), length);
    updateMarkerPositions(uint32_t(index));
    return true;
}

bool DVDTrack::addSlideshowAudioClip(DVDMessage* message)
{
    const DVDTrackUndoFrame frame(*this);
    if (notSlideshow(*this))
        return false;
    if (getAudioMode() == kAudioClipPerSlide)
        DVDModelAssertText("audioMode != eCHS_SLIDESHOW_AUDIO_CLIP_PER_SLIDE", kDVDTrackSlideshowSource);
    const SlideshowParts p = partsOf(*this);
    const bool forwarded = p.audioClips && forwardMessage(message, p.audioClips->getID());
    if (getAudioMode() == kFitToAudio)
        fitSlideshowVideoStreamToAudio();
    else if (getAudioMode() == kLoopAudio)
        layoutSlideshowAudioToLoop();
    return forwarded;
}

bool DVDTrack::deleteSlideshowAudioClips(DVDMessage* message)
{
    const DVDTrackUndoFrame frame(*this);
    if (notSlideshow(*this))
        return false;
    if (getAudioMode() == kAudioClipPerSlide)
        DVDModelAssertText("audioMode != eCHS_SLIDESHOW_AUDIO_CLIP_PER_SLIDE", kDVDTrackSlideshowSource);
    std::vector<uint64_t> indexes;
    if (!numbersOf(message, 0, &indexes)) {
        DVDModelAssertText("audio clip index array", kDVDTrackSlideshowSource);
        return false;
    }
    const SlideshowParts p = partsOf(*this);
    if (!p.audioClips)
        return false;
    // Highest first, so the indexes still to come name the clips they named.
    std::sort(indexes.begin(), indexes.end(), std::greater<>());
    bool result = false;
    bool deletedAny = false;
    for (uint64_t k : indexes) {
        const uint32_t own = getNumSlideshowAudioClips();
        if (own == 0)
            continue;
        // A user's clip goes together with its fabricated repeats.
        for (uint32_t n = p.audioClips->getNumChildren(); n-- > 0;)
            if (n % own == k) {
                result = adapter().sendDeleteChild(p.audioClips->getID(), n);
                deletedAny = deletedAny || result;
            }
    }
    if (deletedAny) {
        if (getAudioMode() == kFitToAudio)
            fitSlideshowVideoStreamToAudio();
        else if (getAudioMode() == kLoopAudio)
            layoutSlideshowAudioToLoop();
    }
    return result;
}

bool DVDTrack::moveSlideshowAudioClip(DVDMessage* message)
{
    const DVDTrackUndoFrame frame(*this);
    if (notSlideshow(*this))
        return false;
    if (!valueIs(message, 0, eDATATYPE_UINT64) || !valueIs(message, 1, eDATATYPE_UINT32)) {
        DVDModelAssertText("audio clip id and index", kDVDTrackSlideshowSource);
        return false;
    }
    const SlideshowParts p = partsOf(*this);
    const auto* clip = dynamic_cast<const DVDClip*>(adapter().getDataObject(message->getUInt64Value(0)));
    const int32_t from = clip && p.audioClips ? indexOfClip(p.audioClips, clip) : -1;
    if (from >= 0 && adapter().sendMoveChild(p.audioClips->getID(), uint32_t(from), message->getUInt32Value(1)) &&
        getAudioMode() == kLoopAudio)
        layoutSlideshowAudioToLoop();
    return true;
}

// ==== Layouts ====

bool DVDTrack::fitSlideshowVideoStreamToAudio()
{
    if (notSlideshow(*this))
        return false;
    if (getAudioMode() != kFitToAudio)
        DVDModelAssertText("audioMode == eCHS_SLIDESHOW_AUDIO_FIT_TO_AUDIO", kDVDTrackSlideshowSource);
    const SlideshowParts p = partsOf(*this);
    const uint32_t slides = p.slides ? p.slides->getNumChildren() : 0;
    const uint32_t clips = p.audioClips ? p.audioClips->getNumChildren() : 0;
    if (slides == 0 || clips == 0)
        return false;
    uint64_t audio = 0;
    for (uint32_t i = 0, own = std::min(getNumSlideshowAudioClips(), clips); i < own; ++i)
        audio += p.audioClips->getClipDuration(i);
    uint64_t share = audio / slides;
    for (uint32_t i = 0; i < slides; ++i) {
        const DVDClip* c = p.slides->clipAt(i);
        DVDModelAssert(c, kDVDTrackSlideshowSource);
        if (c)
            share = std::max(share, c->minDurationForMedia());
    }
    // Boundaries on whole frames, so the slides never outlast the audio.
    const uint64_t frame = getFrameSize();
    auto boundary = [&](uint64_t h) {
        const uint64_t b = share * h;
        return frame ? b - b % frame : b;
    };
    bool changed = false;
    for (uint32_t h = 1; h <= slides; ++h) {
        const uint64_t length = boundary(h) - boundary(h - 1);
        if (length != p.slides->getClipDuration(h - 1)) {
            p.slides->setClipDurationAtIndex(h - 1, length);
            changed = true;
        }
    }
    if (changed)
        updateMarkerPositions(0);
    return changed;
}

bool DVDTrack::layoutSlideshowAudioToLoop()
{
    if (notSlideshow(*this) || getAudioMode() != kLoopAudio)
        return false;
    const SlideshowParts p = partsOf(*this);
    if (!p.audioClips || p.audioClips->getNumChildren() == 0)
        return false;
    std::vector<DVDOID> assets;
    for (uint32_t i = 0, n = std::min(getNumSlideshowAudioClips(), p.audioClips->getNumChildren()); i < n; ++i)
        if (const DVDOID a = p.audioClips->clipAt(i)->getActualAsset(); isValidOID(a))
            assets.push_back(a);
    if (assets.empty())
        return false;
    MethodsFromInterfaceLayer ui = adapter();
    uint64_t audioLength = 0;
    for (DVDOID a : assets)
        if (auto* asset = dynamic_cast<DVDAsset*>(ui.getDataObject(a)))
            audioLength += asset->getAssetDuration();
    const uint64_t videoLength = p.video ? p.video->getLength() : 0;
    if (videoLength == audioLength || videoLength == 0)
        return true;
    for (uint32_t i = p.audioClips->getNumChildren(); i-- > 0;)
        if (ui.getSingleChoiceProperty(p.audioClips->clipAt(i)->getID(), QStringLiteral("ClipIsFabricated")) == 1)
            ui.sendDeleteChild(p.audioClips->getID(), i);
    uint64_t length = p.audio->getLength();
    while (length < videoLength) {
        const DVDOID asset = assets[p.audioClips->getNumChildren() % assets.size()];
        auto create = DVDMessage::createDVDMessage(eMESSAGE_CREATE_CHILD, getID(), p.audioClips->getID());
        create->appendUInt64Value(asset);
        create->appendUInt64Value(length);
        sendMessage(create.get());
        const DVDOID clip = valueIs(create.get(), 2, eDATATYPE_UINT64) ? create->getUInt64Value(2) : kNoID;
        if (!isValidOID(clip))
            return false;
        auto* made = dynamic_cast<DVDClip*>(ui.getDataObject(clip));
        if (!dynamic_cast<DVDAudioClip*>(made))
            DVDModelAssertText("[aClipObj isKindOfClass:[DVDAudioClip class]]", kDVDTrackSlideshowSource);
        if (made) {
            if (const DVDProperty* f = made->getPropertyByNameNr(Tarnelobject::kInspectList, DVDClip::kClipIsFabricatedNr))
                made->setChoicePropertyValueDirect(f->getPropertyID(), 1, false);
            made->setName(ui.getPropertyName(asset));
        }
        ui.sendAddCreatedChild(clip, p.audioClips->getID());
        const uint64_t next = p.audio->getLength();
        // A copy that adds nothing would never end the loop.
        if (next <= length)
            return false;
        length = next;
    }
    return true;
}

void DVDTrack::updateAudioClipPositions(uint32_t start, const uint64_t* endTime, int64_t offset)
{
    const SlideshowParts p = partsOf(*this);
    const uint32_t n = p.audioClips ? p.audioClips->getNumChildren() : 0;
    if (n == 0 || start >= n || offset == 0)
        return;
    if (offset > 0) {
        for (uint32_t i = n; i-- > start;) {
            const uint64_t t = p.audioClips->getClipTimePosition(i);
            if (endTime && t >= *endTime)
                continue;
            p.audioClips->setClipTimePosition(i, t + uint64_t(offset));
        }
    } else {
        const uint64_t back = uint64_t(-offset);
        for (uint32_t i = start; i < n; ++i) {
            const uint64_t t = p.audioClips->getClipTimePosition(i);
            if (endTime && t >= *endTime)
                break;
            p.audioClips->setClipTimePosition(i, t > back ? t - back : 0);
        }
    }
}

void DVDTrack::updateMarkerPositions(uint32_t firstChangedSlide)
{
    (void)firstChangedSlide; // the relayout checks every slide; it is cheap next to the messages
    if (notSlideshow(*this))
        return;
    if (_tryMarkersRelayoutBeforeRecreation())
        _recreateSlideshowMarkers();
}

bool DVDTrack::_tryMarkersRelayoutBeforeRecreation()
{
    DVDMarkerArray* markers = getMarkers();
    const SlideshowParts p = partsOf(*this);
    if (!markers)
        return false;
    const uint32_t slides = p.slides ? p.slides->getNumChildren() : 0;
    if (slides != markers->numOfChapterMarker())
        return true;
    struct SortingOff {
        DVDMarkerArray& folder;
        ~SortingOff() { folder.setSortingEnabled(true); }
    } sortingOff{*markers};
    markers->setSortingEnabled(false);
    uint32_t withTransition = 0;
    for (uint32_t i = 0; i < slides; ++i) {
        DVDClip* slide = p.slides->clipAt(i);
        if (!slide || slide->getClipType() != eCLIPTYPE_STILL)
            continue;
        const auto* marker = dynamic_cast<const DVDMarker*>(markers->getNthChapterMarker(i));
        if (!marker)
            return true;
        if (marker->getTimePosition() != slide->getStartTime()) {
            if (marker->getName() != slide->getName())
                return true;
            markers->setMarkerTimePosition(uint32_t(marker->indexInFolder()), slide->getStartTime());
        }
        if (activeTransitionOf(slide))
            ++withTransition;
    }
    const auto cells = getCellMarkerArrayWithOmitChapters(true);
    if (cells.size() != withTransition)
        return true;
    if (cells.empty())
        return false;
    uint32_t j = 0;
    for (uint32_t i = 0; i < slides && j < cells.size(); ++i) {
        const DVDClip* slide = p.slides->clipAt(i);
        const DVDTransition* t = activeTransitionOf(slide);
        if (!t)
            continue;
        const auto* cell = dynamic_cast<const DVDMarker*>(adapter().getDataObject(cells[j++]));
        if (!cell)
            continue;
        if (cell->getTimePosition() == t->getStartTime())
            continue;
        if (!cell->getName().contains(slide->getName()))
            return true;
        markers->setMarkerTimePosition(uint32_t(cell->indexInFolder()), t->getStartTime());
    }
    return false;
}

// ---- Slides too short for a transition ----

namespace {
// The least length a slide needs for a transition of that type: the type's minimum and the
// minimum VOBU time.
uint64_t leastSlideLengthFor(const DVDTrack& track, const QString& type)
{
    if (!track.getProject())
        return 0;
    const DVDDiskInterface disk(*track.getProject());
    const QVariantMap definition = QAVTransitionManager::sharedInstance().transitionInfoDictionaryForKey(type);
    const double seconds = definition.value(QStringLiteral("Duration")).toMap().value(QStringLiteral("Min")).toDouble();
    const double least = seconds * double(disk.getDVDTimePerSecond());
    return (least > 0 ? uint64_t(least) : 0) + disk.getDVDMinVOBUTime();
}
} // namespace

bool DVDTrack::_isClip(DVDOID slide, uint64_t shorterThan, bool onlySameAsParent) const
{
    const auto* clip = dynamic_cast<const DVDVideoClip*>(adapter().getDataObject(slide));
    if (!clip)
        return false;
    if (onlySameAsParent && clip->getTransitionMode() != DVDVideoClip::kSameAsParentTransition)
        return false;
    return clip->getClipDuration() < shorterThan;
}

int32_t DVDTrack::getNumClipsWithTooShortForTransitionType(const QString& type, bool onlySameAsParent) const
{
    const DVDStream* video = getFirstVideoStream();
    const uint64_t least = leastSlideLengthFor(*this, type);
    int32_t count = 0;
    for (uint32_t i = 0, n = video ? video->numberOfClips() : 0; i < n; ++i)
        if (const DVDClip* slide = video->getClip(i); slide && _isClip(slide->getID(), least, onlySameAsParent))
            ++count;
    return count;
}

int32_t DVDTrack::getNumClipsInClipIndexArray(const QList<uint32_t>& indexes, const QString& type,
                                              bool onlySameAsParent) const
{
    const DVDStream* video = getFirstVideoStream();
    const uint64_t least = leastSlideLengthFor(*this, type);
    int32_t count = 0;
    for (uint32_t index : indexes)
        if (const DVDClip* slide = video && index < video->numberOfClips() ? video->getClip(index) : nullptr;
            slide && _isClip(slide->getID(), least, onlySameAsParent))
            ++count;
    return count;
}

int32_t DVDTrack::getAudioClipIndexAtSlideshowClipWithVideoClip(const DVDClip* slide, DVDOID* audioStream) const
{
    return _getAudioClipIndexAtSlideshowClip(getID(), slide ? slide->getID() : 0, audioStream);
}

void DVDTrack::revalidateTransitionMarkers()
{
    const DVDStream* video = getFirstVideoStream();
    for (uint32_t i = 0, n = video ? video->numberOfClips() : 0; i < n; ++i)
        revalidateTransitionMarkerForClip(video->getClip(i));
}
