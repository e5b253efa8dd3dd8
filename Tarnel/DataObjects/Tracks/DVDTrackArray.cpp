#include "DataObjects/Tracks/DVDTrackArray.h"

#include "DataObjects/DVDCachedChoiceList.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "Runtime/SequentialArchive.h"

#include <algorithm>

std::shared_ptr<DVDTrackArray> DVDTrackArray::createTracksFolder(DVDProject* project, const QString& name,
                                                                 Tarnelobject* parent)
{
    auto f = std::make_shared<DVDTrackArray>();
    return f->init(project, name, parent) ? f : nullptr;
}

std::shared_ptr<DVDTrackArray> DVDTrackArray::createSlideShowFolder(DVDProject* project, const QString& name,
                                                                    Tarnelobject* parent)
{
    auto f = std::make_shared<DVDTrackArray>();
    return f->initSlideShowFolder(project, name, parent) ? f : nullptr;
}

bool DVDTrackArray::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    return initKind(project, name, parent, false);
}

bool DVDTrackArray::initSlideShowFolder(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    return initKind(project, name, parent, true);
}

bool DVDTrackArray::initKind(DVDProject* project, const QString& name, Tarnelobject* parent, bool slideshows)
{
    mIsSlideshowFolder = slideshows;
    const int32_t child = slideshows ? eDVDSlideShow_CLASSID : eDVDTrack_CLASSID;
    return TarnelobjectArray::init(project, name, parent, uint32_t(child), Tarnelobject::getClassNameOfClassWithID(child),
                                   false, true);
}

void DVDTrackArray::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    TarnelobjectArray::encodeWithCoder(coder);
    coder.encodeChar(mIsSlideshowFolder ? 1 : 0);
}

void DVDTrackArray::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    TarnelobjectArray::initWithCoder(coder);
    if (coder.versionForClassName(archiveClassName()) > 0)
        mIsSlideshowFolder = coder.decodeChar() != 0;
}

QString DVDTrackArray::getBaseName() const
{
    return mIsSlideshowFolder ? QStringLiteral("Slideshows") : QStringLiteral("Tracks");
}

namespace {
uint32_t titlesOf(const DVDDisk* disk)
{
    if (!disk)
        return 0;
    uint32_t n = 0;
    if (const auto* tracks = dynamic_cast<const DVDTrackArray*>(disk->getDVDTrackArray()))
        n += tracks->getNumChildren() + tracks->numberOfStories();
    if (const Tarnelobject* slideshows = disk->getDVDSlideShowArray())
        n += slideshows->getNumChildren();
    return n;
}
} // namespace

uint32_t DVDTrackArray::getNumTracksStoriesAndSlideshows(const DVDProject* project)
{
    return titlesOf(project ? project->getDisk() : nullptr);
}

uint32_t DVDTrackArray::getNumTracksStoriesAndSlideshows(const Tarnelobject* onDisc)
{
    if (!onDisc)
        return 0;
    if (const auto* disk = dynamic_cast<const DVDDisk*>(onDisc->getParentOfType(eDVDDisk_CLASSID)))
        return titlesOf(disk);
    return getNumTracksStoriesAndSlideshows(onDisc->getProject());
}

bool DVDTrackArray::roomForTitles(const Tarnelobject* onDisc, uint32_t adding)
{
    if (getNumTracksStoriesAndSlideshows(onDisc) + adding <= kMaxTitles)
        return true;
    DVDRecordModelError("MaxNumberTracks99");
    return false;
}

std::shared_ptr<Tarnelobject> DVDTrackArray::createChild(DVDMessage* request)
{
    if (!roomForTitles(this, 1))
        return nullptr;
    const QString name = DVDObjectNameText(mIsSlideshowFolder ? "DefaultSlideshowName" : "DefaultTrackName");
    if (mIsSlideshowFolder)
        return DVDTrack::createSlideshowTrack(getProject(), name, this);
    if (!request || (getProject() && getProject()->isLoading()))
        return DVDTrack::createTrackNoDefMarker(getProject(), name, this);
    return DVDTrack::createTrack(getProject(), name, this);
}

uint32_t DVDTrackArray::createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child,
                                                       QPointF offset)
{
    if (!child)
        return kNotFound;
    // Undo and redo put back what was there; everything else (new, duplicate, paste, converted
    // slideshow, load) brings the title and its stories.
    if (!(getProject() && getProject()->isUndoingOrRedoing())) {
        const auto* track = dynamic_cast<const DVDTrack*>(child.get());
        const uint32_t stories = track && child->getClassID() == eDVDTrack_CLASSID ? track->getNumOfStories() : 0;
        if (!roomForTitles(this, 1 + stories))
            return kNotFound;
    }
    triggerTargets();
    return TarnelobjectArray::createAndAddChildPropertyAtPos(pos, child, offset);
}

DVDOID DVDTrackArray::addSlideShowChild(DVDMessage* request)
{
    (void)request;
    if (!roomForTitles(this, 1))
        return ~DVDOID(0);
    auto slideshow = DVDTrack::createSlideshowTrack(getProject(), QStringLiteral("Slideshow"), this);
    if (!slideshow || appendChild(slideshow) == kNotFound)
        return ~DVDOID(0);
    return slideshow->getID();
}

bool DVDTrackArray::handleDirectMessages(DVDMessage* message)
{
    if (message && message->getMessageType() == kAddSlideshowMessage && !message->isBroadcastMessage()) {
        message->appendUInt64Value(addSlideShowChild(message));
        return true;
    }
    return TarnelobjectArray::handleDirectMessages(message);
}

void DVDTrackArray::triggerTargets()
{
    if (getProject())
        getProject()->triggerTargetChange(mIsSlideshowFolder ? kTargetChangeSlideshows : kTargetChangeTracks);
}

void DVDTrackArray::childChanged(int32_t classID)
{
    triggerTargets();
    TarnelobjectArray::childChanged(classID);
}

DVDTrack* DVDTrackArray::getChildTrack(uint32_t index) const
{
    return index < getNumChildren() ? dynamic_cast<DVDTrack*>(getChildObj(index)) : nullptr;
}

uint32_t DVDTrackArray::numberOfStories() const
{
    if (mIsSlideshowFolder)
        return 0;
    uint32_t n = 0;
    for (uint32_t i = getNumChildren(); i-- > 0;)
        if (const DVDTrack* t = getChildTrack(i))
            n += t->getNumOfStories();
    return n;
}

template <typename F>
uint32_t DVDTrackArray::largest(F f) const
{
    uint32_t most = 0;
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (const DVDTrack* t = getChildTrack(i))
            most = std::max(most, (t->*f)());
    return most;
}

template <typename F>
bool DVDTrackArray::any(F f) const
{
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (const DVDTrack* t = getChildTrack(i); t && f(*t))
            return true;
    return false;
}

uint32_t DVDTrackArray::getMaxAudioStream() const
{
    return largest(&DVDTrack::getMaxAudioStream);
}

uint32_t DVDTrackArray::getMaxSubtitleStream() const
{
    return largest(&DVDTrack::getMaxSubtitleStream);
}

uint32_t DVDTrackArray::getMaxAngle() const
{
    return largest(&DVDTrack::getMaxAngle);
}

bool DVDTrackArray::isAudioStreamSet(uint32_t position) const
{
    return any([position](const DVDTrack& t) { return t.isAudioStreamSet(position); });
}

bool DVDTrackArray::isSubtitleStreamSet(uint32_t position) const
{
    return any([position](const DVDTrack& t) { return t.isSubtitleStreamSet(position); });
}

bool DVDTrackArray::isAngleSet(uint32_t position) const
{
    return any([position](const DVDTrack& t) { return t.isAngleSet(position); });
}

void DVDTrackArray::handleVideoStandardChange()
{
    for (uint32_t i = 0; i < getNumChildren(); ++i)
        if (DVDTrack* t = getChildTrack(i))
            t->handleVideoStandardChange();
}
