#include "DataObjects/Menus/DVDTransition.h"

#include "CoreUtils/QAVThemes/QAVTransitionManager.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/Menus/DVDFixedChildren.h"
#include "DataObjects/Menus/DVDMenuTransition.h"
#include "DataObjects/Menus/DVDTransitionOwnerRoles.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDClipRoles.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"

#include <algorithm>

namespace {
const char* const kDVDTransitionSource = "DataObjects/DVDTransition";
const QString kModeName = QStringLiteral("TransitionMode");
const QString kDurationName = QStringLiteral("TransitionDuration");
const QString kParametersName = QStringLiteral("TransitionParameters");

// The value of an inspect property (the selected value of a choice); none when it is missing.
std::optional<uint64_t> propertyValue(const Tarnelobject* object, const QString& pname)
{
    if (!object)
        return std::nullopt;
    const DVDProperty* p = object->getPropertyByNameNS(Tarnelobject::kInspectList, pname);
    if (!p)
        return std::nullopt;
    return p->currentValueForMessage().toULongLong();
}

Tarnelobject* objectOf(const Tarnelobject& from, DVDOID oid)
{
    if (!isValidOID(oid) || !from.getProject())
        return nullptr;
    return dynamic_cast<Tarnelobject*>(from.getProject()->getObjectPtr(oid));
}

// The track's first video stream (the main angle): the nearest video stream below it, level by
// level, so the stream folder's first one wins over anything deeper.
const DVDStream* firstVideoStreamOf(const Tarnelobject* track)
{
    std::vector<const Tarnelobject*> level{track};
    for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
        std::vector<const Tarnelobject*> next;
        for (const Tarnelobject* object : level)
            for (uint32_t i = 0; object && i < object->getNumChildren(); ++i) {
                const Tarnelobject* child = object->getChildObj(i);
                if (child && child->getClassID() == eDVDVideoStream_CLASSID)
                    return dynamic_cast<const DVDStream*>(child);
                next.push_back(child);
            }
        level = std::move(next);
    }
    return nullptr;
}

uint64_t secondsToTicks(float seconds, uint64_t timePerSecond)
{
    const double ticks = double(seconds) * double(timePerSecond);
    return ticks <= 0 ? 0 : uint64_t(ticks);
}
} // namespace

std::shared_ptr<DVDTransition> DVDTransition::createTransition(DVDProject* project, const QString& name,
                                                               Tarnelobject* parent)
{
    auto transition = std::make_shared<DVDTransition>();
    return transition->init(project, name, parent) ? transition : nullptr;
}

bool DVDTransition::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    if (!Tarnelobject::init(project, name, parent, true, true, false))
        return false;
    // The library first: reading it makes it the source of the type list.
    const QVariantMap parameters = defaultParameters();
    disableBroadcastMessagesRecursive(false);
    m_TransitionTypeID = addSingleChoiceInspPropertyNr(kTypeNr, 0, getChoiceList(118));
    m_TransitionParametersID = addDictionaryPropertyNr(kParametersNr, parameters);
    m_TransitionDurationID = addULIntegerInspPropertyNr(kDurationNr, defaultDurationInFrames());
    enableBroadcastMessagesRecursive(false);
    recalcSize();
    return true;
}

QString DVDTransition::getBaseName() const
{
    return DVDObjectNameText("DefaultTransitionName");
}

void DVDTransition::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    Tarnelobject::initWithCoder(coder);
    lookUpPropertyIndexes();
}

void DVDTransition::lookUpPropertyIndexes()
{
    m_TransitionTypeID = findPropertyByNameNr(kInspectList, kTypeNr);
    m_TransitionDurationID = findPropertyByNameNr(kInspectList, kDurationNr);
    m_TransitionParametersID = findPropertyByNameNr(kInspectList, kParametersNr);
}

QVariantMap DVDTransition::defaultParameters()
{
    const QString type = VEZIUserPreferences().getTransitionDefaultType();
    return QAVTransitionManager::sharedInstance().transitionInfoDictionaryForKey(type);
}

uint64_t DVDTransition::defaultDurationInFrames() const
{
    const uint64_t t = timePerSecond();
    const uint64_t value = secondsToTicks(VEZIUserPreferences().getTransitionDefaultDuration(), t);
    const uint64_t frame = t / (DVDDiskInterface(*getProject()).isNTSC() ? 30 : 25);
    return frame == 0 ? value : value - value % frame;
}

uint64_t DVDTransition::timePerSecond() const
{
    return getProject() ? DVDDiskInterface(*getProject()).getDVDTimePerSecond() : 0;
}

uint64_t DVDTransition::minVOBUTime() const
{
    return getProject() ? DVDDiskInterface(*getProject()).getDVDMinVOBUTime() : 0;
}

DVDOID DVDTransition::ancestorOfType(std::initializer_list<int32_t> classIDs) const
{
    const DVDOID id = getParentOfTypeAsID(std::vector<int32_t>(classIDs));
    return isValidOID(id) ? id : 0;
}

// ---- Direct operations ----

bool DVDTransition::isActive() const
{
    const uint64_t mode = getMode();
    return mode != kModeOff && mode != kModeSameAsParent;
}

bool DVDTransition::typeIsValid() const
{
    return QAVTransitionManager::sharedInstance().hasTransition(getTypeKey());
}

void DVDTransition::fixInvalidTransition()
{
    if (!isActive() || typeIsValid())
        return;
    DVDRecordModelError("TransitionMissing");
    setToDefault();
}

void DVDTransition::setToDefault()
{
    setTransitionParameterDictionary(defaultParameters());
}

void DVDTransition::setTransitionParameterDictionary(const QVariantMap& parameters)
{
    DVDProperty* p = getProperty(kInspectList, m_TransitionParametersID);
    if (!p)
        return;
    auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, getID(), getID());
    m->appendUInt32Value(m_TransitionParametersID);
    m->appendNSDictionaryValue(parameters);
    changeProperty(p, m.get());
}

uint64_t DVDTransition::getDuration() const
{
    const DVDProperty* p = getProperty(kInspectList, m_TransitionDurationID);
    return p ? p->currentValueForMessage().toULongLong() : 0;
}

bool DVDTransition::changeProperty(DVDProperty* property, DVDMessage* message)
{
    const bool changed = Tarnelobject::changeProperty(property, message);
    if (property && property->getPropertyNameNumber() == kDurationNr)
        recalcSize();
    return changed;
}

void DVDTransition::recalcSize_recalcParent(bool recalcParent)
{
    const DVDProject* p = getProject();
    setSize(p && p->isLoadingOrImporting() ? 0 : getSizeForInterface(), recalcParent);
}

DVDResolutionSpecPtr DVDTransition::_resolutionSpec() const
{
    if (!getProject())
        return nullptr;
    DVDVisualContentInterface ui(*getProject());
    const DVDOID visual = ui.visualObjectIDFor(getID());
    if (!isValidOID(visual))
        return nullptr;
    // Tracks and menus that answer for themselves are asked first.
    const Tarnelobject* owner = objectOf(*this, visual);
    if (const auto* track = dynamic_cast<const DVDClipTrackP*>(owner))
        return track->getResolutionSpec();
    if (const auto* menu = dynamic_cast<const DVDTransitionMenuP*>(owner))
        return menu->getResolutionSpec();
    return ui.getResolutionSpec(visual);
}

// ---- Interface layer: mode and master ----

uint64_t DVDTransition::getMode() const
{
    return propertyValue(getParent(), kModeName).value_or(kModeOff);
}

void DVDTransition::setMode(uint64_t mode)
{
    const DVDOID parent = getParentAsID();
    if (isValidOID(parent) && getProject())
        MethodsFromInterfaceLayer(*getProject()).setSingleChoiceProperty(parent, kModeName, mode);
}

bool DVDTransition::isMenu() const
{
    return typeid(*this) == typeid(DVDMenuTransition);
}

bool DVDTransition::isSlide() const
{
    return typeid(*this) == typeid(DVDSlideTransition);
}

DVDTransition* DVDTransition::getMaster() const
{
    auto self = const_cast<DVDTransition*>(this);
    const auto transitionOf = [this](DVDOID owner) -> DVDTransition* {
        Tarnelobject* o = objectOf(*this, owner);
        return o ? DVDFixedChildNamed<DVDTransition>(*o, QStringLiteral("Transition")) : nullptr;
    };
    if (isMenu()) {
        const DVDOID button = ancestorOfType({eDVDButton_CLASSID});
        const DVDOID menu = ancestorOfType({eDVDMenu_CLASSID});
        if (button && menu && propertyValue(objectOf(*this, button), kModeName) == kModeSameAsParent)
            if (DVDTransition* master = transitionOf(menu))
                return master;
    } else if (isSlide()) {
        const DVDOID clip = ancestorOfType({eDVDVideoClip_CLASSID});
        if (clip) {
            DVDModelAssert(dynamic_cast<DVDClip*>(objectOf(*this, clip)), kDVDTransitionSource);
            const DVDOID track = ancestorOfType({eDVDTrack_CLASSID, eDVDSlideShow_CLASSID});
            if (track && propertyValue(objectOf(*this, clip), kModeName) == kModeSameAsParent)
                if (DVDTransition* master = transitionOf(track))
                    return master;
        }
    }
    return self;
}

uint64_t DVDTransition::getActualMode() const
{
    const DVDTransition* master = getMaster();
    const uint64_t mode = master ? master->getMode() : kModeOff;
    return mode == kModeSameAsParent ? kModeOff : mode;
}

bool DVDTransition::isActualActive() const
{
    return getActualMode() != kModeOff && !isActualIncomplete();
}

uint64_t DVDTransition::getActualDuration() const
{
    return getMaster()->getDurationForInterface();
}

QVariantMap DVDTransition::getActualParameters() const
{
    return getMaster()->getParameters();
}

QString DVDTransition::getActualTypeKey() const
{
    return getMaster()->getTypeKey();
}

DVDAsset* DVDTransition::getActualAudioAsset() const
{
    return getMaster()->getAudioAsset();
}

bool DVDTransition::isActualMotion() const
{
    return getMaster()->isMotion();
}

bool DVDTransition::isActualIncomplete() const
{
    return getMaster()->isIncomplete();
}

bool DVDTransition::isActualAspect16x9() const
{
    return getMaster()->isAspect16x9();
}

uint64_t DVDTransition::getActualSize() const
{
    const DVDTransition* master = getMaster();
    return master ? master->getSizeForInterface() : 0;
}

uint64_t DVDTransition::getActualEffectiveDuration() const
{
    const DVDTransition* master = getMaster();
    const bool active = getMode() == kModeSameAsParent ? master->isActive() : isActive();
    return active ? master->getEffectiveDuration() : 0;
}

// ---- Interface layer: type and parameters ----

QVariantMap DVDTransition::getParameters() const
{
    const DVDProperty* p = getProperty(kInspectList, m_TransitionParametersID);
    return p ? p->getDictValueRepresentation().toMap() : QVariantMap();
}

void DVDTransition::setParameters(const QVariantMap& parameters)
{
    if (m_TransitionParametersID == kNotFound || !getProject())
        return;
    auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, getID(), getID());
    m->appendUInt32Value(m_TransitionParametersID);
    m->appendNSDictionaryValue(parameters);
    sendMessage(m.get());
}

void DVDTransition::setParameterWithKey(const QString& key, const QVariant& value)
{
    QVariantMap parameters = getParameters();
    parameters.insert(key, value);
    setParameters(parameters);
}

QString DVDTransition::getTypeKey() const
{
    return getParameters().value(QStringLiteral("InternalName")).toString();
}

void DVDTransition::setTypeKey(const QString& key, bool useDefaultDuration)
{
    setParameters(QAVTransitionManager::sharedInstance().transitionInfoDictionaryForKey(key));
    setNormalizedDurationWithForceDefault(useDefaultDuration);
}

// ---- Interface layer: durations ----

void DVDTransition::getDurationBoundaries(uint64_t* minimum, uint64_t* maximum, uint64_t* defaultValue) const
{
    const uint64_t t = timePerSecond();
    const QVariantMap parameters = getParameters();
    uint64_t lo = t, hi = 10 * t, def = t;
    if (parameters.contains(QStringLiteral("Duration"))) {
        const QVariantMap d = parameters.value(QStringLiteral("Duration")).toMap();
        def = secondsToTicks(d.value(QStringLiteral("Default")).toFloat(), t);
        lo = secondsToTicks(d.value(QStringLiteral("Min")).toFloat(), t);
        hi = secondsToTicks(d.value(QStringLiteral("Max")).toFloat(), t);
    }
    if (minimum)
        *minimum = lo;
    if (maximum)
        *maximum = hi;
    if (defaultValue)
        *defaultValue = def;
}

void DVDTransition::getValidDurationBoundaries(uint64_t* minimum, uint64_t* maximum, uint64_t* defaultValue) const
{
    DVDModelAssert(minimum && maximum, kDVDTransitionSource);
    uint64_t lo = 0, hi = 0, def = 0;
    getDurationBoundaries(&lo, &hi, &def);
    if (const DVDOID clipID = ancestorOfType({eDVDVideoClip_CLASSID})) {
        if (const auto* clip = dynamic_cast<const DVDClip*>(objectOf(*this, clipID)))
            _determineTransitionDuration(&lo, &hi, clip->getDurationForInterface());
    } else if (const DVDOID trackID = ancestorOfType({eDVDTrack_CLASSID, eDVDSlideShow_CLASSID})) {
        const DVDStream* stream = firstVideoStreamOf(objectOf(*this, trackID));
        DVDModelAssert(stream, kDVDTransitionSource);
        if (stream)
            _determineTransitionDuration(&lo, &hi, stream->getShortestStillClipDurationWithOnlySameAsParent(true));
    }
    if (minimum)
        *minimum = lo;
    if (maximum)
        *maximum = hi;
    if (defaultValue)
        *defaultValue = def;
}

void DVDTransition::_determineTransitionDuration(uint64_t* minimum, uint64_t* maximum, uint64_t clipDuration) const
{
    if (!minimum || !maximum)
        return;
    // The room a clip leaves after its last VOBU; a clip shorter than one VOBU leaves only itself
    // (never a wrapped, unlimited room).
    const uint64_t vobu = minVOBUTime();
    const uint64_t available = clipDuration > vobu ? clipDuration - vobu : clipDuration;
    if (available < *minimum)
        *minimum = *maximum = 0;
    else if (available == *minimum)
        *maximum = available;
    else
        *maximum = std::min(*maximum, available);
}

uint64_t DVDTransition::getMinDuration() const
{
    uint64_t v = 0;
    getDurationBoundaries(&v, nullptr, nullptr);
    return v;
}

uint64_t DVDTransition::getMaxDuration() const
{
    uint64_t v = 0;
    getDurationBoundaries(nullptr, &v, nullptr);
    return v;
}

uint64_t DVDTransition::getDefaultDuration() const
{
    uint64_t v = 0;
    getDurationBoundaries(nullptr, nullptr, &v);
    return v;
}

uint64_t DVDTransition::getDurationForInterface() const
{
    return getProject() ? MethodsFromInterfaceLayer(*getProject()).getUInt64Property(getID(), kDurationName) : 0;
}

void DVDTransition::setDurationForInterface(uint64_t duration)
{
    if (getProject())
        MethodsFromInterfaceLayer(*getProject()).setUInt64Property(getID(), kDurationName, validate_setDurationFor(duration));
}

uint64_t DVDTransition::validate_setDurationFor(uint64_t duration) const
{
    if (isSlide())
        if (const auto* clip = dynamic_cast<const DVDClip*>(objectOf(*this, ancestorOfType({eDVDVideoClip_CLASSID}))))
            DVDModelAssert(clip->getDurationForInterface() != 0, kDVDTransitionSource);
    uint64_t lo = 0, hi = 0;
    getDurationBoundaries(&lo, &hi, nullptr);
    if (duration < lo)
        duration = lo;
    if (duration > hi)
        duration = hi;
    return duration;
}

uint64_t DVDTransition::setNormalizedDurationWithForceDefault(bool force)
{
    const uint64_t current = getDurationForInterface();
    uint64_t lo = 0, hi = 0, def = 0;
    getValidDurationBoundaries(&lo, &hi, &def);
    uint64_t result = 0;
    if (force || isMatte()) {
        if (def == 0)
            def = secondsToTicks(VEZIUserPreferences().getTransitionDefaultDuration(), timePerSecond());
        result = hi == 0 ? getMinDuration() : def < lo ? lo : std::min(def, hi);
    } else {
        result = hi == 0 ? getMinDuration() : current < lo ? lo : std::min(current, hi);
    }
    setDurationForInterface(result);
    return result;
}

uint64_t DVDTransition::getEffectiveDuration() const
{
    const uint64_t t = timePerSecond();
    if (isActualMotion()) {
        DVDAsset* video = getMaster()->getVideoAsset();
        return video ? std::min(video->getDurationForInterface(), kMaxMotionSeconds * t) : 0;
    }
    uint64_t lo = 0, hi = 0, def = 0;
    getDurationBoundaries(&lo, &hi, &def);
    const uint64_t stored = getDuration();
    uint64_t result = lo <= hi ? std::clamp(stored, lo, hi) : def;
    if (isSlide())
        if (const auto* clip = dynamic_cast<const DVDClip*>(objectOf(*this, ancestorOfType({eDVDVideoClip_CLASSID})))) {
            const uint64_t c = clip->getDurationForInterface(), vobu = minVOBUTime();
            if (c <= 2 * vobu)
                return 0;
            result = std::min(result, c - vobu);
        }
    return result;
}

uint64_t DVDTransition::getStartTime() const
{
    const auto* clip = dynamic_cast<const DVDClip*>(objectOf(*this, ancestorOfType({eDVDVideoClip_CLASSID})));
    if (!clip)
        return 0;
    const uint64_t e = getActualEffectiveDuration();
    DVDModelAssert(clip->getDurationForInterface() >= e, kDVDTransitionSource);
    if (clip->getDurationForInterface() < e)
        return clip->getStartTime();
    return clip->getEndTime() - e;
}

uint64_t DVDTransition::getSizeForInterface() const
{
    if (!isActualActive())
        return 0;
    const DVDResolutionSpecPtr spec = _resolutionSpec();
    const uint64_t rate = spec && spec->isHD() ? 20000000u : 6000000u;
    // In 128 bits: a long motion transition times the rate does not fit in 64.
    return uint64_t((unsigned __int128)rate * getActualEffectiveDuration() / 216000000u);
}

// ---- Interface layer: assets, media and aspect ----

bool DVDTransition::isMotion() const
{
    return isMenu() && getMode() == kModeVideo && getVideoAsset() != nullptr;
}

bool DVDTransition::isIncomplete() const
{
    return isMenu() && getMode() == kModeVideo && getVideoAsset() == nullptr;
}

DVDTransition::MotionStretch DVDTransition::getMotionAsset() const
{
    if (!isMotion())
        return {};
    DVDAsset* video = getVideoAsset();
    return {video, 0, std::min(video->getDurationForInterface(), kMaxMotionSeconds * timePerSecond())};
}

bool DVDTransition::isMatte() const
{
    const QVariantMap engine = QAVTransitionManager::sharedInstance().zephroInfoDictionaryForKey(getActualTypeKey());
    return engine.value(QStringLiteral("InternalName")).toString() == QLatin1String("MotionMatte");
}

DVDAsset* DVDTransition::getVideoAsset() const
{
    return isMenu() ? dynamic_cast<DVDAsset*>(objectOf(*this, propertyValue(this, QStringLiteral("Asset")).value_or(0)))
                    : nullptr;
}

DVDAsset* DVDTransition::getAudioAsset() const
{
    return isMenu()
               ? dynamic_cast<DVDAsset*>(objectOf(*this, propertyValue(this, QStringLiteral("AudioAsset")).value_or(0)))
               : nullptr;
}

void DVDTransition::setVideoAsset(const DVDAsset* asset)
{
    if (getProject())
        MethodsFromInterfaceLayer(*getProject()).setUInt64Property(getID(), QStringLiteral("Asset"), asset ? asset->getID() : 0);
}

void DVDTransition::setAudioAsset(const DVDAsset* asset)
{
    if (getProject())
        MethodsFromInterfaceLayer(*getProject()).setUInt64Property(getID(), QStringLiteral("AudioAsset"),
                                                                   asset ? asset->getID() : 0);
}

DVDTransitionMedia* DVDTransition::getMenuStartMedia() const
{
    return isMenu() ? DVDFixedChildNamed<DVDTransitionMedia>(*this, QStringLiteral("TransitionStartMedia")) : nullptr;
}

DVDTransitionMedia* DVDTransition::getMenuEndMedia() const
{
    return isMenu() ? DVDFixedChildNamed<DVDTransitionMedia>(*this, QStringLiteral("TransitionEndMedia")) : nullptr;
}

bool DVDTransition::isAspect16x9() const
{
    if (isMenu()) {
        const auto* menu = dynamic_cast<const DVDTransitionMenuP*>(objectOf(*this, ancestorOfType({eDVDMenu_CLASSID})));
        return menu && menu->isAspectRatio16x9();
    }
    if (isSlide()) {
        const auto* track = dynamic_cast<const DVDClipTrackP*>(
            objectOf(*this, ancestorOfType({eDVDTrack_CLASSID, eDVDSlideShow_CLASSID})));
        return track && track->getDisplayAspectRatio() != 0;
    }
    return false;
}

uint64_t DVDTransitionLength(const Tarnelobject* transition)
{
    if (const auto* t = dynamic_cast<const DVDTransition*>(transition))
        return t->getActualEffectiveDuration();
    return transition ? transition->getDuration() : 0;
}
