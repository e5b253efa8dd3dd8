// What a clip knows of the media under it: the GOPs of its video and the snapping of clip times to
// them, copies of the clip, and the slide transition that plays over a still.
#include "CoreUtils/QAVThemes/QAVTransitionManager.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/Menus/DVDFixedChildren.h"
#include "DataObjects/Menus/DVDMenuTransition.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDClipArray.h"
#include "DataObjects/Tracks/DVDSlideTransitionPlayed.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {
const char* const kDVDClipMediaSource = "DVDClip";
constexpr int32_t kTransitionModeNr = 544;

DVDVideoAsset* videoAssetOf(const DVDClip& clip)
{
    return dynamic_cast<DVDVideoAsset*>(clip.getAssetObject());
}

// The nearest slideshow or track above the object.
Tarnelobject* transitionOwnerAbove(const Tarnelobject* o)
{
    for (Tarnelobject* p = o ? o->getParent() : nullptr; p; p = p->getParent())
        if (p->getClassID() == eDVDSlideShow_CLASSID || p->getClassID() == eDVDTrack_CLASSID)
            return p;
    return nullptr;
}

} // namespace

const QString QAVClipDurationChangedNotification = QStringLiteral("QAVClipDurationChangedNotification");
const QString QAVSlideTransitionModeDidChangeNotification =
    QStringLiteral("QAVSlideTransitionModeDidChangeNotification");

uint64_t DVDTransitionModeOf(const Tarnelobject& owner)
{
    const uint32_t index = owner.findPropertyByNameNr(Tarnelobject::kInspectList, kTransitionModeNr);
    const DVDProperty* p = index == Tarnelobject::kNotFound ? nullptr
                                                            : owner.getProperty(Tarnelobject::kInspectList, index);
    return p ? p->currentValueForMessage().toULongLong() : DVDTransition::kModeOff;
}

// ---- GOPs ----

uint64_t DVDClip::getAssetStartGop() const
{
    DVDVideoAsset* video = videoAssetOf(*this);
    return video ? video->getVideoGopIDAt(getClipOffset()) : 0;
}

uint64_t DVDClip::getAssetEndGop() const
{
    DVDVideoAsset* video = videoAssetOf(*this);
    return video ? video->getVideoGopIDAt(getClipOffset() + getAssetDuration()) : 0;
}

uint64_t DVDClip::getAssetAdjustedEndGop() const
{
    DVDVideoAsset* video = videoAssetOf(*this);
    if (!video)
        return 0;
    DVDResolutionSpecPtr spec = video->getResolutionSpec();
    if (!spec && getProject() && getProject()->getDisk())
        spec = getProject()->getDisk()->getDefaultResolutionSpec();
    const uint64_t halfFrame = spec ? spec->dvdTimePerFrame() / 2 : 0;
    return video->getVideoGopIDAt(getClipOffset() + getAssetDuration() + halfFrame);
}

bool DVDClip::getGOPAdjustedSCRWithTime(uint64_t* time, int snap, bool forceMove)
{
    return _getClipGOPAdjustedSCRWithResizeWithTime(time, snap, forceMove, false, false, false);
}

bool DVDClip::getGOPAdjustedSCRForPan(uint64_t* time, int snap, bool forceMove, bool forPan)
{
    return _getClipGOPAdjustedSCRWithResizeWithTime(time, snap, forceMove, false, forPan, false);
}

bool DVDClip::getGOPAdjustedSCRWithResizeWithTime(uint64_t* time, int snap, bool forceMove, bool forResize)
{
    return _getClipGOPAdjustedSCRWithResizeWithTime(time, snap, forceMove, forResize, false, false);
}

bool DVDClip::getGOPAdjustedSCRIncludeEndSCR(uint64_t* time, int snap, bool forceMove, bool includeEndSCR)
{
    return _getClipGOPAdjustedSCRWithResizeWithTime(time, snap, forceMove, false, false, includeEndSCR);
}

bool DVDClip::_getClipGOPAdjustedSCRWithResizeWithTime(uint64_t* time, int snap, bool forceMove, bool forResize,
                                                       bool forPan, bool includeEndSCR)
{
    DVDModelAssert(time, kDVDClipMediaSource);
    DVDAsset* asset = getAssetObject();
    if (!time || !asset)
        return false;
    const uint64_t entry = *time;
    const uint64_t minimum = minDurationForMedia();
    uint64_t maximum = maxDurationForMedia();
    const uint64_t o = getClipOffset();
    if (auto* video = dynamic_cast<DVDVideoAsset*>(asset)) {
        if (o != 0 && o < maximum)
            maximum -= o;
        // Into the asset's time, snapped there, and back.
        uint64_t assetTime = forPan ? *time : *time + o;
        video->adjustSCRToGOP(&assetTime, snap, forceMove, includeEndSCR);
        *time = forPan ? assetTime : (assetTime > o ? assetTime - o : 0);
        if (forResize)
            *time = std::clamp(*time, minimum, std::max(minimum, maximum));
        if (*time != minimum && *time != maximum) {
            // A GOP is at most about a second long: a longer move is worth a line in the log.
            const uint64_t moved = *time > entry ? *time - entry : entry - *time;
            DVDModelAssert(double(moved) <= 1.2 * (27000000.0 + 1), kDVDClipMediaSource);
        }
    } else if (!forResize) {
        *time = 0;
    } else {
        if (asset->getAssetType() == DVDAsset::eASSETTYPE_AUDIO) {
            if (o != 0 && o < maximum)
                maximum -= o;
            *time = std::min(*time, maximum);
        }
        *time = std::max(*time, minimum);
    }
    return *time != entry;
}

// ---- Copies ----

DVDClip* DVDClip::duplicateWithNewStart(uint64_t start)
{
    auto* stream = dynamic_cast<DVDStream*>(getStream());
    DVDModelAssert(stream, kDVDClipMediaSource);
    DVDProject* project = getProject();
    if (!stream || !project)
        return nullptr;
    uint64_t newStart = start, newDuration = getClipDuration();
    if (!stream->validate_addClipWithUsingAsset(getAssetObject(), start, getClipDuration(), &newStart, &newDuration))
        return nullptr;
    const DVDOID copyID = project->duplicateObject(getID());
    auto* copy = isValidOID(copyID) ? dynamic_cast<DVDClip*>(project->getObjectPtr(copyID)) : nullptr;
    if (!copy)
        return nullptr;
    // The stream's start is taken; its duration is only a proposal.
    copy->moveWithNewStart(newStart);
    return copy;
}

DVDClip* DVDClip::duplicateIntoStream(Tarnelobject* stream, uint64_t newStart)
{
    auto* target = dynamic_cast<DVDStream*>(stream);
    DVDProject* project = getProject();
    DVDClipArray* folder = target ? target->getClipFolder() : nullptr;
    if (!folder || !project)
        return nullptr;
    const DVDOID copyID = project->duplicateObject(getID(), folder->getID());
    auto* copy = isValidOID(copyID) ? dynamic_cast<DVDClip*>(project->getObjectPtr(copyID)) : nullptr;
    if (!copy)
        return nullptr;
    copy->moveWithNewStart(newStart);
    return copy;
}

// ---- Slide transition ----

Tarnelobject* DVDClip::getSlideTransition() const
{
    if (getAssetType(getActualAsset()) != DVDAsset::eASSETTYPE_PICTURE)
        return nullptr;
    const uint32_t pos = findChildByName(QStringLiteral("Transition"));
    return pos == kNotFound ? nullptr : getChildObj(pos);
}

uint64_t DVDClip::getSlideTransitionMode() const
{
    if (!getSlideTransition() || !getProject())
        return 0;
    return MethodsFromInterfaceLayer(*getProject()).getSingleChoiceProperty(getID(), QStringLiteral("TransitionMode"));
}

bool DVDClip::setSlideTransitionMode(uint64_t mode)
{
    if (!getSlideTransition() || !getProject())
        return false;
    return MethodsFromInterfaceLayer(*getProject()).setUInt64Property(getID(), QStringLiteral("TransitionMode"), mode);
}

bool DVDClip::clipHasTransition() const
{
    const auto* transition = dynamic_cast<const DVDTransition*>(getSlideTransition());
    return transition && transition->isActualActive();
}

DVDTransition* DVDPlayedSlideTransition(const DVDClip* clip)
{
    auto* transition = clip ? dynamic_cast<DVDTransition*>(clip->getSlideTransition()) : nullptr;
    return transition && transition->isActualActive() && transition->getActualEffectiveDuration() > 0 ? transition
                                                                                                       : nullptr;
}

std::optional<uint64_t> DVDPlayedSlideTransitionStart(const DVDClip* clip)
{
    if (const DVDTransition* transition = DVDPlayedSlideTransition(clip))
        return transition->getStartTime();
    return std::nullopt;
}

uint64_t DVDClip::_minTransitionDurationForClip() const
{
    if (!clipHasTransition())
        return 0;
    if (DVDTransitionModeOf(*this) != DVDTransition::kModeSameAsParent) {
        const auto* own = dynamic_cast<const DVDTransition*>(getSlideTransition());
        return own ? own->getMinDuration() : 0;
    }
    const Tarnelobject* owner = transitionOwnerAbove(this);
    if (!owner || !isValidOID(owner->getID()) || DVDTransitionModeOf(*owner) == DVDTransition::kModeOff)
        return 0;
    const auto* transition = DVDFixedChildNamed<DVDTransition>(*owner, QStringLiteral("Transition"));
    return transition ? transition->getMinDuration() : 0;
}

// ---- The video clip's transition ----

Tarnelobject* DVDVideoClip::transitionOwner() const
{
    // A slideshow wins over a track.
    Tarnelobject* track = nullptr;
    for (Tarnelobject* p = getParent(); p; p = p->getParent()) {
        if (p->getClassID() == eDVDSlideShow_CLASSID)
            return p;
        if (!track && p->getClassID() == eDVDTrack_CLASSID)
            track = p;
    }
    return track;
}

uint64_t DVDVideoClip::minVOBUTime() const
{
    const DVDClipTrackP* track = getTrackRole();
    return track ? track->minDurationForVideoClip() : 0;
}

void DVDVideoClip::adjustTransitionDuration(DVDOID transitionID, uint64_t clipDuration, DVDMessage* message)
{
    DVDModelAssert(isValidOID(transitionID), kDVDClipMediaSource);
    DVDProject* project = getProject();
    auto* transition = project ? dynamic_cast<DVDTransition*>(project->getObjectPtr(transitionID)) : nullptr;
    if (!transition)
        return;
    const uint64_t m = minVOBUTime();
    if (transition->getDuration() + m <= clipDuration)
        return;
    uint64_t minimum = 0, maximum = 0, defaultValue = 0;
    transition->getDurationBoundaries(&minimum, &maximum, &defaultValue);
    if (minimum + m <= clipDuration) {
        MethodsFromInterfaceLayer ui(*this);
        ui.sendComplexChangeNotification();
        auto change = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME, getID(), transitionID);
        change->appendNSStringValue(QStringLiteral("TransitionDuration"));
        change->appendUInt64Value(clipDuration - m);
        change->appendBoolValue(false);
        sendMessage(change.get());
        return;
    }
    if (message) {
        // Not even the shortest transition fits: the request is answered as refused.
        auto answer = message->createResponseDVDMessage(eMESSAGE_PROPERTY_CHANGED, getID());
        answer->setMessageType(eMESSAGE_PROPERTY_CHANGE_ERROR);
        sendMessage(answer.get());
    }
}

void DVDVideoClip::lengthenedForTransition()
{
    // The slides after this one moved: a slideshow lays its markers out on the slides again; a
    // track puts the cells of its transitions back where the transitions start.
    auto* owner = dynamic_cast<DVDTrack*>(transitionOwner());
    if (!owner)
        return;
    if (owner->isSlideshow())
        owner->updateMarkerPositions(0);
    else
        owner->revalidateTransitionMarkers();
}

bool DVDVideoClip::changeProperty(DVDProperty* property, DVDMessage* message)
{
    DVDProject* project = getProject();
    // Undo and redo bring the transition back by its own record; loading changes nothing.
    if (!property || !project || project->isDuplicating() || project->isUndoingRedoingOrLoading())
        return DVDClip::changeProperty(property, message);
    const uint32_t index = property->getPropertyID();
    const bool still = getAssetType(getActualAsset()) == DVDAsset::eASSETTYPE_PICTURE;
    const bool isMode = property->getPropertyNameNumber() == kTransitionModeNr;
    const auto valueAt1 = [message]() -> std::optional<uint64_t> {
        if (!message || message->getCountValues() < 2)
            return std::nullopt;
        switch (message->getValueType(1)) {
        case eDATATYPE_UINT64:
            return message->getUInt64Value(1);
        case eDATATYPE_UINT32:
            return message->getUInt32Value(1);
        default:
            return std::nullopt;
        }
    };

    if (still && index == m_DurationPropID) {
        if (const std::optional<uint64_t> n = valueAt1()) {
            const uint64_t mode = getTransitionMode();
            if (mode == kOwnTransition) {
                if (const Tarnelobject* own = getSlideTransition())
                    adjustTransitionDuration(own->getID(), *n, message);
            } else if (mode == kSameAsParentTransition) {
                Tarnelobject* owner = transitionOwner();
                const Tarnelobject* transition =
                    owner ? DVDFixedChildNamed<DVDTransition>(*owner, QStringLiteral("Transition")) : nullptr;
                if (owner && transition && DVDTransitionModeOf(*owner) != DVDTransition::kModeOff) {
                    MethodsFromInterfaceLayer(*this).sendComplexChangeNotification();
                    adjustTransitionDuration(transition->getID(), *n, message);
                    Platform::NotificationCenter::defaultCenter().postNotification(QAVClipDurationChangedNotification,
                                                                                   message);
                }
            }
        }
    }
    // A slideshow keeps a cell marker where each slide's transition starts: the old one goes before
    // the mode changes and the new one is set after it.
    auto* slideshow = dynamic_cast<DVDTrack*>(transitionOwner());
    if (slideshow && !slideshow->isSlideshow())
        slideshow = nullptr;
    if (isMode && slideshow)
        slideshow->deleteCellMarkersForSlide(this);
    if (isMode) {
        if (const std::optional<uint64_t> mode = valueAt1()) {
            // The clip must leave the disc's minimum VOBU time beside its transition.
            const uint64_t m = minVOBUTime();
            uint64_t required = 0;
            if (*mode == kSameAsParentTransition) {
                const Tarnelobject* owner = transitionOwner();
                const auto* transition =
                    owner ? DVDFixedChildNamed<DVDTransition>(*owner, QStringLiteral("Transition")) : nullptr;
                if (transition && DVDTransitionModeOf(*owner) != DVDTransition::kModeOff)
                    required = transition->getActualEffectiveDuration() + m;
            } else if (*mode == kOwnTransition) {
                const auto* own = DVDFixedChildNamed<DVDTransition>(*this, QStringLiteral("Transition"));
                DVDModelAssert(own, kDVDClipMediaSource);
                if (own)
                    required = own->getMinDuration() + m;
            }
            if (still && required > getClipDuration()) {
                setClipDuration(required);
                lengthenedForTransition();
            }
        }
    }
    const bool changed = DVDClip::changeProperty(property, message);
    if (isMode && changed) {
        recalcSize_recalcChildren(true);
        if (slideshow) {
            slideshow->setCellMarkerAtTransitionForSlide(this);
            Platform::NotificationCenter::defaultCenter().postNotification(QAVSlideTransitionModeDidChangeNotification,
                                                                           this);
        }
    }
    return changed;
}

void DVDVideoClip::observeTransitionChanges()
{
    m_observers.remove(DVDSlideTransitionNotifications::ClipTransitionWillChange);
    m_observers.add(DVDSlideTransitionNotifications::ClipTransitionWillChange, nullptr,
                    [this](const Platform::Notification& n) {
                        clipTransitionWillChange(static_cast<const DVDMessage*>(n.object));
                    });
}

void DVDVideoClip::clipTransitionWillChange(const DVDMessage* message)
{
    const Tarnelobject* own = DVDFixedChildNamed<DVDTransition>(*this, QStringLiteral("Transition"));
    if (!message || !own || message->getMessageTarget() != own->getID() || getTransitionMode() != kOwnTransition)
        return;
    if (message->getCountValues() < 2 || message->getValueType(1) != eDATATYPE_NSDICTIONARY)
        return;
    const QString key = message->getNSDictionaryValue(1).value(QStringLiteral("InternalName")).toString();
    const QVariantMap info = QAVTransitionManager::sharedInstance().transitionInfoDictionaryForKey(key);
    const float minSeconds = info.value(QStringLiteral("Duration")).toMap().value(QStringLiteral("Min")).toFloat();
    const uint64_t perSecond = getProject() && getProject()->getDisk() && !getProject()->getDisk()->isNTSC()
                                   ? 27000000
                                   : 27027000;
    const uint64_t required = minVOBUTime() + uint64_t(float(perSecond) * std::max(0.0f, minSeconds));
    if (getClipDuration() < required) {
        setClipDuration(required);
        lengthenedForTransition();
    }
}

bool DVDVideoClip::postProcess()
{
    const bool ok = DVDClip::postProcess();
    if (auto* own = DVDFixedChildNamed<DVDTransition>(*this, QStringLiteral("Transition")))
        own->fixInvalidTransition();
    return ok;
}

void DVDVideoClip::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDClip::initWithCoder(coder);
    observeTransitionChanges();
}
