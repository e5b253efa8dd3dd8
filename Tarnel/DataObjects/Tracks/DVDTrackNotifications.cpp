// What a track hears from the rest of the model: slide transitions that change length (their cell
// markers follow), a slide's transition mode (a fitted or looped slideshow lays out again), assets
// of its clips that were read again (markers re-snap, stories are told), and, for slideshows, the
// audio clips that change length. Registered while the track is in a tree; nothing is done while
// undo, redo or loading replays recorded changes.
#include "DataObjects/Tracks/DVDTrack.h"

#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDPropertyP.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/Menus/DVDMenuTransition.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDClipArray.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDStory.h"
#include "CoreUtils/QAVThemes/QAVTransitionManager.h"
#include "DataObjects/Tracks/DVDMarkerArray.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/NotificationCenter.h"

#include <optional>

namespace {
const QString kClipDurationChanged = QStringLiteral("QAVClipDurationChangedNotification");
const QString kTrackTransitionWillChange = QStringLiteral("QAVTrackTransitionWillChangeNotification");
const QString kClipTransitionDurationWillChange = QStringLiteral("QAVClipTransitionDurationWillChangedNotification");
const QString kClipTransitionDurationDidChange = QStringLiteral("QAVClipTransitionDurationDidChangedNotification");
const QString kTrackTransitionDurationDidChange = QStringLiteral("QAVTrackTransitionDurationDidChangeNotification");
const QString kAssociatedAssetWasModified = QStringLiteral("QAVAssociatedAssetWasModifiedNotification");
const QString kSlideTransitionModeDidChange = QStringLiteral("QAVSlideTransitionModeDidChangeNotification");
const QString kVimoEncodingResolutionDidChange =
    QStringLiteral("QAVVimoVideoAssetEncodingResolutionDidChangeNotification");
const QString kVimoEncodingAspectRatioDidChange =
    QStringLiteral("QAVVimoVideoAssetEncodingAspectRatioDidChangeNotification");
const char* const kDVDTrackNotificationsSource = "DataObjects/DVDTrackNotifications";

bool replaying(const DVDTrack& t)
{
    const DVDProject* p = t.getProject();
    return !p || p->isUndoingRedoingOrLoading();
}

// The video clip of this track that a notification names. Senders pass the clip either as itself
// or as its message client; both pointers are compared, none is cast.
DVDClip* videoClipPosted(const DVDTrack& t, const void* object)
{
    if (!object)
        return nullptr;
    for (uint32_t s = 0, n = t.getNumVideoStreamsWithOnlyUsed(false); s < n; ++s) {
        const DVDStream* stream = t.getVideoStream(s);
        for (uint32_t i = 0, c = stream ? stream->numberOfClips() : 0; i < c; ++i) {
            DVDClip* clip = stream->getClip(i);
            if (static_cast<const void*>(clip) == object ||
                static_cast<const void*>(static_cast<const DVDMessageClient*>(clip)) == object)
                return clip;
        }
    }
    return nullptr;
}

// The movie-file asset of one of this track's video clips that a notification names.
DVDVimoVideoAsset* movieAssetPosted(const DVDTrack& t, const void* object)
{
    if (!object)
        return nullptr;
    for (uint32_t s = 0, n = t.getNumVideoStreamsWithOnlyUsed(false); s < n; ++s) {
        const DVDStream* stream = t.getVideoStream(s);
        for (uint32_t i = 0, c = stream ? stream->numberOfClips() : 0; i < c; ++i) {
            auto* movie = dynamic_cast<DVDVimoVideoAsset*>(stream->getClip(i)->getAsset());
            if (movie && (static_cast<const void*>(movie) == object ||
                          static_cast<const void*>(static_cast<const DVDMessageClient*>(movie)) == object))
                return movie;
        }
    }
    return nullptr;
}

// The slide whose transition the message (the notification's object) changes.
DVDClip* clipOfTransitionMessage(const DVDTrack& t, const void* object)
{
    const auto* m = static_cast<const DVDMessage*>(object);
    if (!m)
        return nullptr;
    MethodsFromInterfaceLayer ui(*const_cast<DVDTrack*>(&t));
    if (ui.getClassID(m->getMessageTarget()) != eDVDSlideTransition_CLASSID)
        return nullptr;
    auto* clip = dynamic_cast<DVDClip*>(ui.getDataObject(ui.getParentID(m->getMessageTarget())));
    if (!clip || clip->getClassID() != eDVDVideoClip_CLASSID)
        return nullptr;
    const DVDOID owner = ui.getParentIDOfType(clip->getID(), {eDVDTrack_CLASSID, eDVDSlideShow_CLASSID});
    return owner == t.getID() ? clip : nullptr;
}
} // namespace

DVDTrack::~DVDTrack()
{
    unregisterTrackNotificationHandlers();
}

void DVDTrack::_postAttach(Tarnelobject* parent)
{
    Tarnelobject::_postAttach(parent);
    _initPropertyChangeDelegates();
    registerTrackNotificationHandlers();
    _lockGPRMUsage();
    _addToVTS();
}

void DVDTrack::_preDetach(Tarnelobject* parent)
{
    unregisterTrackNotificationHandlers();
    _releaseGPRMUsage();
    _removeFromVTS();
    Tarnelobject::_preDetach(parent);
}

void DVDTrack::unRegister()
{
    unregisterTrackNotificationHandlers();
    Tarnelobject::unRegister();
}

void DVDTrack::unregisterTrackNotificationHandlers()
{
    if (!mNotificationsRegistered)
        return;
    m_trackObservers.clear();
    mNotificationsRegistered = false;
}

void DVDTrack::registerTrackNotificationHandlers()
{
    if (mNotificationsRegistered || !getProject() || getObjectStatus() != kStatusAttached)
        return;
    mNotificationsRegistered = true;

    m_trackObservers.add(kClipDurationChanged, nullptr, [this](const Platform::Notification& n) {
        if (!replaying(*this))
            clipDurationChanged(static_cast<const DVDMessage*>(n.object));
    });
    m_trackObservers.add(kTrackTransitionWillChange, nullptr, [this](const Platform::Notification& n) {
        if (!replaying(*this))
            trackTransitionWillChange(static_cast<const DVDMessage*>(n.object));
    });
    m_trackObservers.add(kClipTransitionDurationWillChange, nullptr, [this](const Platform::Notification& n) {
        if (replaying(*this) || !isSlideshow())
            return;
        if (const DVDClip* slide = clipOfTransitionMessage(*this, n.object))
            if (const DVDMarker* cell = cellMarkerAtTransitionForSlide(slide))
                deleteMarker(cell);
    });
    m_trackObservers.add(kClipTransitionDurationDidChange, nullptr, [this](const Platform::Notification& n) {
        if (replaying(*this))
            return;
        const DVDClip* clip = clipOfTransitionMessage(*this, n.object);
        if (clip && isSlideshow())
            refreshMarkerForSlide(clip);
        else if (clip)
            revalidateTransitionMarkerForClip(clip);
    });
    m_trackObservers.add(kTrackTransitionDurationDidChange, nullptr, [this](const Platform::Notification& n) {
        const auto* m = static_cast<const DVDMessage*>(n.object);
        const Tarnelobject* own = getTransition();
        if (replaying(*this) || !m || !own || m->getMessageTarget() != own->getID())
            return;
        if (isSlideshow()) {
            updateMarkerPositions(0);
            return;
        }
        const DVDStream* video = getFirstVideoStream();
        for (uint32_t i = 0, c = video ? video->numberOfClips() : 0; i < c; ++i)
            revalidateTransitionMarkerForClip(video->getClip(i));
    });
    m_trackObservers.add(kSlideTransitionModeDidChange, nullptr, [this](const Platform::Notification& n) {
        if (replaying(*this) || !isSlideshow() || !videoClipPosted(*this, n.object))
            return;
        if (getAudioMode() == kFitToAudio)
            fitSlideshowVideoStreamToAudio();
        else if (getAudioMode() == kLoopAudio)
            layoutSlideshowAudioToLoop();
    });
    m_trackObservers.add(kAssociatedAssetWasModified, nullptr, [this](const Platform::Notification& n) {
        const DVDClip* clip = replaying(*this) ? nullptr : videoClipPosted(*this, n.object);
        if (!clip)
            return;
        revalidateMarkersAfterTime(0);
        // Stories that start in the changed clip's media are told in turn (a story is no clip, so
        // this does not come back here).
        const DVDOID asset = clip->getActualAsset();
        for (uint32_t i = 0; i < getNumStories(); ++i) {
            DVDStory* story = getStory(i);
            const auto* entry = story ? story->getEntry(0) : nullptr;
            const DVDMarker* marker = entry ? entry->getMarkerRef() : nullptr;
            const DVDAsset* under = marker ? GetMarkerClipAssetIDAndOffsetWithMarker(marker, nullptr) : nullptr;
            if (under && under->getID() == asset)
                Platform::NotificationCenter::defaultCenter().postNotification(kAssociatedAssetWasModified,
                                                                               static_cast<const DVDMessageClient*>(story));
        }
    });

    // A movie of the track that will be encoded at another resolution takes the track along, unless
    // other video would then no longer fit it.
    m_trackObservers.add(kVimoEncodingResolutionDidChange, nullptr, [this](const Platform::Notification& n) {
        DVDVimoVideoAsset* movie = replaying(*this) ? nullptr : movieAssetPosted(*this, n.object);
        if (!movie)
            return;
        if (hasOtherVideoAssetsBesides(movie)) {
            DVDModelAssertText("![self hasOtherVideoAssetsBesides:asset]", kDVDTrackNotificationsSource);
            return;
        }
        const DVDResolutionSpecPtr spec = movie->getResolutionSpec();
        const DVDStandard* standard = getProject() && getProject()->getDisk() ? getProject()->getDisk()->getDVDStandard()
                                                                              : nullptr;
        const QString name = spec && standard ? standard->resolutionWithResolutionSpec(spec.get()) : QString();
        if (!name.isEmpty() && name != getResolution())
            setResolution(name);
    });

    // A movie of the track that will be encoded at the other shape takes the track along as placing
    // it did: 4:3 makes the track 4:3, 16:9 makes a 4:3 track 16:9 letterbox.
    m_trackObservers.add(kVimoEncodingAspectRatioDidChange, nullptr, [this](const Platform::Notification& n) {
        DVDVimoVideoAsset* movie = replaying(*this) ? nullptr : movieAssetPosted(*this, n.object);
        if (!movie || hasOtherVideoAssetsBesides(movie))
            return;
        const int32_t aspect = movie->getVideoAspectRatio();
        if (aspect == 2 && getAspectRatio() != 0)
            setAspectRatio(0);
        else if (aspect == 3 && getAspectRatio() == 0)
            setAspectRatio(1);
    });

    // A slideshow's audio clip that changes length re-lays the slides or the audio out. Clip changes
    // are announced under the clip's stream.
    MethodsFromInterfaceLayer(*this).addDVDClassObserver(
        m_trackObservers,
        [this](const Platform::Notification& n) {
            const auto m = n.userInfo.value(QStringLiteral("DVDMessage")).value<DVDMessagePtr>();
            if (!m || !isSlideshow() || replaying(*this) || mInSlideshowAudioChange)
                return;
            const auto property = m->getCountValues() > 0 && m->getValueType(0) == eDATATYPE_PROPERTY
                                      ? m->getPropertyValue(0)
                                      : nullptr;
            if (!property || property->getPropertyNameNumber() != DVDClip::kClipLengthNr)
                return;
            const DVDStream* audio = getFirstAudioStream();
            const auto* clip = dynamic_cast<const DVDClip*>(MethodsFromInterfaceLayer(*this).getDataObject(m->getMessageSource()));
            if (!audio || !clip || audio->getClipIndex(clip) < 0)
                return;
            mInSlideshowAudioChange = true;
            switch (getAudioMode()) {
            case kFitToAudio:
                fitSlideshowVideoStreamToAudio();
                break;
            case kLoopAudio:
                layoutSlideshowAudioToLoop();
                break;
            case kAudioClipPerSlide: {
                const DVDStream* video = getFirstVideoStream();
                const int32_t at = video ? video->getClipIndexAtTime(clip->getStartTime(), DVDClipArray::kInsertionIndex) : -1;
                if (const DVDClip* slide = at >= 0 ? video->getClip(uint32_t(at)) : nullptr)
                    changeSlideshowClipDurationsWithClipArray({slide->getID()}, clip->getDurationForInterface());
                break;
            }
            default:
                break;
            }
            mInSlideshowAudioChange = false;
            Platform::NotificationCenter::defaultCenter().postNotification(kAssociatedAssetWasModified,
                                                                           static_cast<const DVDMessageClient*>(this));
        },
        eMESSAGE_PROPERTY_CHANGED, eDVDAudioStream_CLASSID);
}

// ---- Slides and the track's still transition ----

namespace {
// The transition's duration when it does not fit into a clip of that length less the minimum VOBU
// time and its least duration does; none otherwise.
std::optional<uint64_t> fittedTransitionDuration(const DVDTransition& transition, uint64_t clipDuration,
                                                 uint64_t minVOBU)
{
    if (clipDuration < minVOBU || transition.getDuration() <= clipDuration - minVOBU)
        return std::nullopt;
    uint64_t least = 0;
    transition.getDurationBoundaries(&least, nullptr, nullptr);
    if (least + minVOBU > clipDuration)
        return std::nullopt;
    return clipDuration - minVOBU;
}
} // namespace

void DVDTrack::clipDurationChanged(const DVDMessage* message)
{
    if (!message || message->getCountValues() < 2 || message->getValueType(1) != eDATATYPE_UINT64 || !getProject())
        return;
    MethodsFromInterfaceLayer ui = adapter();
    const auto* clip = dynamic_cast<const DVDClip*>(ui.getDataObject(message->getMessageTarget()));
    if (!clip || ui.getParentIDOfType(clip->getID(), {eDVDTrack_CLASSID, eDVDSlideShow_CLASSID}) != getID())
        return;
    DVDSlideTransition* transition = getTransition();
    if (!transition || getTransitionMode() != kStillTransition)
        return;
    const uint64_t minVOBU = DVDDiskInterface(*getProject()).getDVDMinVOBUTime();
    if (const auto fitted = fittedTransitionDuration(*transition, message->getUInt64Value(1), minVOBU))
        ui.setUInt64Property(transition->getID(), QStringLiteral("TransitionDuration"), *fitted);
}

void DVDTrack::trackTransitionWillChange(const DVDMessage* message)
{
    DVDSlideTransition* transition = getTransition();
    if (!message || !transition || message->getMessageTarget() != transition->getID() || !getProject() ||
        getTransitionMode() != kStillTransition)
        return;
    QVariantMap parameters;
    for (uint16_t i = 0; i < message->getCountValues(); ++i)
        if (message->getValueType(i) == eDATATYPE_NSDICTIONARY)
            parameters = message->getNSDictionaryValue(i);
    const QString type = parameters.value(QStringLiteral("InternalName")).toString();
    const QVariantMap definition = QAVTransitionManager::sharedInstance().transitionInfoDictionaryForKey(type);
    const float minSeconds =
        definition.value(QStringLiteral("Duration")).toMap().value(QStringLiteral("Min")).toFloat();
    const DVDDiskInterface disk(*getProject());
    const uint64_t minVOBU = disk.getDVDMinVOBUTime();
    const float least = float(minVOBU) + float(disk.getDVDTimePerSecond()) * minSeconds;
    const uint64_t shortest = least > 0 ? uint64_t(least) : 0;

    DVDStream* video = getFirstVideoStream();
    uint32_t counted = 0;
    bool lengthened = false;
    for (uint32_t i = 0, n = video ? video->numberOfClips() : 0; i < n; ++i) {
        auto* slide = dynamic_cast<DVDVideoClip*>(video->getClip(i));
        if (!slide || slide->getClipType() != eCLIPTYPE_STILL || slide->getTransitionMode() == DVDVideoClip::kTransitionOff)
            continue;
        ++counted;
        if (slide->getTransitionMode() != DVDVideoClip::kSameAsParentTransition)
            continue;
        const uint64_t length = slide->getClipDuration();
        if (length >= shortest) {
            if (const auto fitted = fittedTransitionDuration(*transition, length, minVOBU))
                adapter().setUInt64Property(transition->getID(), QStringLiteral("TransitionDuration"), *fitted);
            continue;
        }
        const uint64_t oldEnd = slide->getEndTime();
        slide->setClipDuration(shortest);
        lengthened = true;
        const DVDStream* audio = getFirstAudioStream();
        if (isSlideshow() && getAudioMode() == kAudioClipPerSlide && audio) {
            const int32_t from = audio->getClipIndexAtTime(oldEnd, DVDClipArray::kInsertionIndex);
            if (from >= 0 && uint32_t(from) < audio->numberOfClips())
                updateAudioClipPositions(uint32_t(from), nullptr, int64_t(shortest - length));
        }
    }
    if (isSlideshow() && (lengthened || counted != getNumCells()))
        updateMarkerPositions(0);
}
