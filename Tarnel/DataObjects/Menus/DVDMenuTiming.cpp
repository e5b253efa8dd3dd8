// A menu's timing: the motion section (start, duration, loop point), what happens after it (end
// state, timeout), the longest duration the editors offer, and the rules that keep them in step with
// the menu's background and audio. Times are DVD time (27 MHz units), shared by all languages.
#include "DataObjects/Menus/DVDMenu.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/MarkerSupport/MPEGMarkers.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/Menus/DVDButtonArray.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <typeinfo>

namespace {
const char* const kDVDMenuTimingSource = "DataObjects/DVDMenu";
const QString kMotionStart = QStringLiteral("MotionStart");
const QString kMotionDuration = QStringLiteral("MotionDuration");
const QString kLoopPoint = QStringLiteral("LoopPoint");
const QString kMaxDuration = QStringLiteral("MenuMaxDuration");
const QString kEndState = QStringLiteral("MenuEndState");
} // namespace

bool DVDMenu::setChoice(const char* pname, uint64_t v)
{
    return adapter().setSingleChoiceProperty(getID(), QString::fromLatin1(pname), v);
}

bool DVDMenu::setUInt64(const char* pname, uint64_t v)
{
    return adapter().setUInt64Property(getID(), QString::fromLatin1(pname), v);
}

bool DVDMenu::setUInt32(const char* pname, uint32_t v)
{
    return adapter().setUInt32Property(getID(), QString::fromLatin1(pname), v);
}

// ---- Plain reads and writes ----

uint64_t DVDMenu::getMotionStart() const
{
    return adapter().getUInt64Property(getID(), kMotionStart);
}

bool DVDMenu::setMotionStartWithTime(uint64_t time)
{
    return setUInt64("MotionStart", time);
}

uint64_t DVDMenu::getLoopPoint() const
{
    return adapter().getUInt64Property(getID(), kLoopPoint);
}

bool DVDMenu::setLoopPointWithTime(uint64_t time)
{
    return setUInt64("LoopPoint", time);
}

uint64_t DVDMenu::getMaxDuration() const
{
    return adapter().getUInt64Property(getID(), kMaxDuration);
}

bool DVDMenu::setMaxDuration(uint64_t duration)
{
    return setUInt64("MenuMaxDuration", duration);
}

uint64_t DVDMenu::getMotionDuration() const
{
    return adapter().getDurationProperty(getID(), kMotionDuration);
}

uint32_t DVDMenu::getPlaybackEndState() const
{
    return uint32_t(adapter().getSingleChoiceProperty(getID(), kEndState));
}

bool DVDMenu::setPlaybackEndState(uint32_t state)
{
    return setChoice("MenuEndState", state);
}

uint8_t DVDMenu::getTimeoutValue() const
{
    return uint8_t(adapter().getUInt32Property(getID(), QStringLiteral("MenuTimeout")) & 0xFFu);
}

bool DVDMenu::setTimeoutValue(uint8_t seconds)
{
    return setUInt32("MenuTimeout", seconds);
}

DVDOID DVDMenu::getTimeoutTarget() const
{
    return value("MenuTimeoutTarget");
}

bool DVDMenu::setTimeoutTarget(DVDOID target)
{
    return setChoice("MenuTimeoutTarget", target);
}

bool DVDMenu::getBackgroundMotion() const
{
    return adapter().getSingleChoiceProperty(getID(), QStringLiteral("BackgrondMotion")) != 0;
}

bool DVDMenu::setBackgroundMotion(bool on)
{
    return setChoice("BackgrondMotion", on ? 1 : 0);
}

// ---- Predicates ----

bool DVDMenu::isMotion() const
{
    return getMotionDuration() != 0;
}

bool DVDMenu::isMotionWithLanguageIndex(uint32_t language) const
{
    (void)language;
    return isMotion();
}

bool DVDMenu::setMotionWithValue(bool on)
{
    return setChoice("IsMotionMenu", on ? 1 : 0);
}

uint64_t DVDMenu::getLoopDuration() const
{
    const uint64_t end = getMotionStart() + getMotionDuration();
    const uint64_t loop = getLoopPoint();
    return loop < end ? end - loop : 0;
}

bool DVDMenu::is2Cell() const
{
    return getLoopDuration() != 0 && isMotion() && getLoopPoint() > getMotionStart();
}

bool DVDMenu::is2CellWithLanguageIndex(uint32_t language) const
{
    return getLoopDuration() != 0 && isMotionWithLanguageIndex(language) && getLoopPoint() > getMotionStart();
}

bool DVDMenu::isValidLoop() const
{
    if (getPlaybackEndState() != kEndLoop)
        return false;
    return isMotion() ? getLoopDuration() != 0 : getNumAudioAssets() != 0;
}

bool DVDMenu::isValidTimeout() const
{
    return isValidOID(getTimeoutTarget()) && getPlaybackEndState() == kEndTimeout;
}

bool DVDMenu::_hasAudioButNoVideo() const
{
    if (getNumAudioAssets() == 0 || !assetOf(getAudioAssetIDAtIndex(0)))
        return false;
    const DVDAsset* background = assetOf(getActualPictureAsset());
    return !background || background->getAssetType() != DVDAsset::eASSETTYPE_VIDEO;
}

// ---- Rules ----

bool DVDMenu::setMotionDurationWithTime(uint64_t duration)
{
    const uint64_t start = getMotionStart();
    const uint64_t loop = getLoopPoint();
    if (loop < start)
        DVDModelAssertText("loopPoint >= motionStart", kDVDMenuTimingSource);
    // The motion section always reaches the loop point.
    const uint64_t toLoop = loop > start ? loop - start : 0;
    return adapter().setDurationProperty(getID(), kMotionDuration, std::max(duration, toLoop));
}

bool DVDMenu::setLoopPointFromAssetMarker(DVDAsset* asset)
{
    auto* movie = dynamic_cast<DVDVimoVideoAsset*>(asset);
    if (!movie || typeid(*asset) != typeid(DVDVimoVideoAsset))
        return false;
    const VimoMovieMarkerArray* markers = movie->getVimoMovieMarkers();
    if (!markers)
        return false;
    for (int i = 0; i < markers->count(); ++i) {
        if (markers->nameOfMarkerAtIndex(i) != QStringLiteral("MenuLoopPoint"))
            continue;
        uint64_t time = markers->scrtimeOfMarkerAtIndex(i);
        movie->adjustSCRToGOP(&time, 0, false);
        setLoopPointWithTime(time);
        return true;
    }
    return false;
}

void DVDMenu::_adjustDuration(DVDAsset* asset)
{
    DVDProject* project = getProject();
    if (!project)
        return;
    const int32_t type = asset ? asset->getAssetType() : 0;
    auto* video = type == DVDAsset::eASSETTYPE_VIDEO ? dynamic_cast<DVDVideoAsset*>(asset) : nullptr;
    uint64_t d = getMotionDuration();
    if (d != 0) {
        if (type == DVDAsset::eASSETTYPE_VIDEO) {
            d = std::min(d, asset->getAssetDuration());
            setLoopPointWithTime(0);
            setMotionStartWithTime(0);
        }
    } else if (type == DVDAsset::eASSETTYPE_VIDEO || type == DVDAsset::eASSETTYPE_AUDIO) {
        const uint64_t preferred =
            uint64_t(VEZIUserPreferences().getMenuMotionDuration()) * DVDDiskInterface(*project).getDVDTimePerSecond();
        d = std::min(preferred, asset->getAssetDuration());
        if (d != 0)
            setPlaybackEndState(kEndLoop);
    } else if (getPlaybackEndState() == kEndLoop) {
        setPlaybackEndState(kEndStill);
    }
    if (video) {
        const uint64_t start = getMotionStart();
        uint64_t end = start + d;
        // Snapping on (mode 1, forward), no forced move.
        if (video->adjustSCRToGOP(&end, 1, false) && end >= start)
            d = end - start;
    }
    setMotionDurationWithTime(d);
    recalcMaxDuration();
    if (d == 0) {
        setLoopPointWithTime(0);
        setMotionStartWithTime(0);
    }
}

void DVDMenu::recalcMaxDuration()
{
    DVDProject* project = getProject();
    if (!project || project->isUndoingRedoingOrLoading() || getIsBroadcastDisabled() || !isAttached())
        return;
    uint64_t longest = 0;
    DVDAsset* background = assetOf(getActualPictureAsset());
    if (background && background->getAssetType() == DVDAsset::eASSETTYPE_VIDEO) {
        longest = background->getDuration();
    } else {
        const DVDButtonArray* folder = getButtonArray();
        longest = folder ? folder->getLongestButtonAssetDuration() : 0;
        if (!m_AudioStreamLanguageArray || !isValidOID(m_AudioStreamLanguageArray->getID()))
            DVDModelAssertText("[m_AudioStreamLanguageArray getOID] != 0", kDVDMenuTimingSource);
        if (const Tarnelobject* stream = objectOf(_getLanguageAtIndex(m_ActualLanguage)))
            longest = std::max(longest, stream->getDuration());
    }
    const uint64_t maximum = longest ? longest : kDefaultMaxDuration;
    if (maximum != getMaxDuration())
        setMaxDuration(maximum);
}

void DVDMenu::_postProcess_clearHiddenLoopPoint()
{
    if (m_IsRenderedInAnyLanguage)
        setLoopPointWithTime(getMotionStart());
}

// ---- The refreshed background tracker ----

void DVDAdjustMenuDuration::assetChanged(const Platform::Notification& notification)
{
    const auto message = notification.userInfo.value(QStringLiteral("DVDMessage")).value<DVDMessagePtr>();
    auto* menu = dynamic_cast<DVDMenu*>(object());
    if (!message || message->getCountValues() == 0 || !menu || !project())
        return;
    // A property-changed message comes from the object whose property changed: the asset.
    const DVDOID owner = message->getMessageSource();
    auto* asset = isValidOID(owner) ? dynamic_cast<DVDAsset*>(project()->getObjectByID(owner)) : nullptr;
    if (!asset || asset->getClassID() != eDVDVideoAsset_CLASSID)
        return;
    const uint64_t length = asset->getAssetDuration();
    const uint64_t duration = std::min(menu->getMotionDuration(), length);
    if (menu->getMotionStart() >= length)
        menu->setMotionStartWithTime(0);
    if (menu->getLoopPoint() >= length)
        menu->setLoopPointWithTime(menu->getMotionStart());
    menu->setMotionDurationWithTime(duration);
    menu->recalcMaxDuration();
}
