#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDObjectIDs.h"

#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDVirtualAudioAsset.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDStory.h"
#include "DataObjects/Tracks/DVDStream.h"

// The story's and the entry's own operations do the work; these only resolve ids and answer ids.

#define STORY_OR(id, fallback)                                                                                         \
    DVDStory* st = storyObj(id);                                                                                       \
    if (!st)                                                                                                           \
        return fallback;
#define ENTRY_OR(id, fallback)                                                                                         \
    DVDStoryEntry* e = entryObj(id);                                                                                   \
    if (!e)                                                                                                            \
        return fallback;

DVDStory* DVDStoryInterface::storyObj(DVDOID story) const
{
    return objectOfClass<DVDStory>(story, "storyObj");
}

DVDStoryEntry* DVDStoryInterface::entryObj(DVDOID entry) const
{
    return objectOfClass<DVDStoryEntry>(entry, "entryObj");
}

// ==== Story entries ====

DVDOID DVDStoryInterface::getEntryEndTarget(DVDOID entry) const
{
    ENTRY_OR(entry, 0);
    return e->getEndTarget();
}

void DVDStoryInterface::setEntryEndTarget(DVDOID entry, DVDOID target)
{
    ENTRY_OR(entry, );
    e->setEndTarget(target);
}

DVDOID DVDStoryInterface::getEntryMenuKeyTarget(DVDOID entry) const
{
    ENTRY_OR(entry, 0);
    return e->getMenuKeyTarget();
}

void DVDStoryInterface::setEntryMenuKeyTarget(DVDOID entry, DVDOID target)
{
    ENTRY_OR(entry, );
    e->setMenuKeyTarget(target);
}

DVDOID DVDStoryInterface::getEntryMarkerRef(DVDOID entry) const
{
    ENTRY_OR(entry, 0);
    return idOf(e->getMarkerRef());
}

void DVDStoryInterface::setEntryMarkerRef(DVDOID entry, DVDOID marker)
{
    ENTRY_OR(entry, );
    e->setMarkerRef(getDataObject(marker));
}

uint64_t DVDStoryInterface::getEntryMarkerPosition(DVDOID entry) const
{
    ENTRY_OR(entry, 0);
    return e->getMarkerPosition();
}

// ==== Stories ====

QString DVDStoryInterface::getStoryName(DVDOID story) const
{
    STORY_OR(story, QString());
    return st->getNameForInterface();
}

void DVDStoryInterface::setStoryName(DVDOID story, const QString& name)
{
    STORY_OR(story, );
    st->setNameForInterface(name);
}

uint64_t DVDStoryInterface::getStoryLength(DVDOID story) const
{
    STORY_OR(story, 0);
    return st->getLength();
}

DVDOID DVDStoryInterface::getStoryEntry(DVDOID story, uint64_t forTime) const
{
    STORY_OR(story, 0);
    return idOf(st->getEntryForTime(forTime));
}

uint8_t DVDStoryInterface::getStoryStillTime(DVDOID story) const
{
    STORY_OR(story, 0);
    return st->getStillTime();
}

void DVDStoryInterface::setStoryStillTime(DVDOID story, uint8_t stillTime)
{
    STORY_OR(story, );
    st->setStillTime(stillTime);
}

bool DVDStoryInterface::isStoryWaitAfterPlayback(DVDOID story) const
{
    STORY_OR(story, false);
    return st->isWaitAfterPlayback();
}

void DVDStoryInterface::setStoryWaitAfterPlayback(DVDOID story, bool wait)
{
    STORY_OR(story, );
    st->setWaitAfterPlayback(wait);
}

bool DVDStoryInterface::isStoryWaitAfterPlaybackInfinite(DVDOID story) const
{
    STORY_OR(story, false);
    return st->isWaitAfterPlaybackInfinite();
}

void DVDStoryInterface::setStoryWaitAfterPlaybackInfinite(DVDOID story, bool waitInfinite)
{
    STORY_OR(story, );
    st->setWaitAfterPlaybackInfinite(waitInfinite);
}

DVDOID DVDStoryInterface::getStoryEndTarget(DVDOID story, bool ultimateTarget) const
{
    STORY_OR(story, 0);
    return st->getEndTargetAsIntegerWithUltimateTarget(ultimateTarget);
}

void DVDStoryInterface::setStoryEndTarget(DVDOID story, DVDOID target)
{
    STORY_OR(story, );
    st->setEndTargetAsInteger(target);
}

DVDOID DVDStoryInterface::getStoryMenuTarget(DVDOID story, bool ultimateTarget) const
{
    STORY_OR(story, 0);
    return st->getMenuTargetAsIntegerWithUltimateTarget(ultimateTarget);
}

void DVDStoryInterface::setStoryMenuTarget(DVDOID story, DVDOID target)
{
    STORY_OR(story, );
    st->setMenuTargetAsInteger(target);
}

DVDOID DVDStoryInterface::getStoryNextTarget(DVDOID story) const
{
    STORY_OR(story, 0);
    return getSingleChoiceProperty(st->getID(), QStringLiteral("StoryNextTarget"));
}

void DVDStoryInterface::setStoryNextTarget(DVDOID story, DVDOID target)
{
    STORY_OR(story, );
    setSingleChoiceProperty(st->getID(), QStringLiteral("StoryNextTarget"), target);
}

DVDOID DVDStoryInterface::getStoryPrevTarget(DVDOID story) const
{
    STORY_OR(story, 0);
    return getSingleChoiceProperty(st->getID(), QStringLiteral("StoryPrevTarget"));
}

void DVDStoryInterface::setStoryPrevTarget(DVDOID story, DVDOID target)
{
    STORY_OR(story, );
    setSingleChoiceProperty(st->getID(), QStringLiteral("StoryPrevTarget"), target);
}

DVDOID DVDStoryInterface::getStoryPreScriptTarget(DVDOID story) const
{
    STORY_OR(story, 0);
    return getSingleChoiceProperty(st->getID(), QStringLiteral("StoryPrescriptTarget"));
}

void DVDStoryInterface::setStoryPreScriptTarget(DVDOID story, DVDOID target)
{
    STORY_OR(story, );
    setSingleChoiceProperty(st->getID(), QStringLiteral("StoryPrescriptTarget"), target);
}

DVDOID DVDStoryInterface::getStoryPreConditionID(DVDOID story) const
{
    STORY_OR(story, 0);
    return getChildIDByPersname(st->getID(), QStringLiteral("StoryPrecondition"));
}

std::shared_ptr<DVDBitset> DVDStoryInterface::getStoryAudioFlags(DVDOID story) const
{
    STORY_OR(story, nullptr);
    return st->getAudioFlags();
}

void DVDStoryInterface::setStoryAudioFlags(DVDOID story, const std::shared_ptr<DVDBitset>& flags)
{
    STORY_OR(story, );
    st->setAudioFlags(flags);
}

std::shared_ptr<DVDChoiceList> DVDStoryInterface::getStoryAudioStreamsEnabledList(DVDOID story) const
{
    STORY_OR(story, nullptr);
    return st->getAudioStreamsEnabledList();
}

std::shared_ptr<DVDBitset> DVDStoryInterface::getStorySubtitleFlags(DVDOID story) const
{
    STORY_OR(story, nullptr);
    return st->getSubtitleFlags();
}

void DVDStoryInterface::setStorySubtitleFlags(DVDOID story, const std::shared_ptr<DVDBitset>& flags)
{
    STORY_OR(story, );
    st->setSubtitleFlags(flags);
}

std::shared_ptr<DVDChoiceList> DVDStoryInterface::getStorySubtitleStreamsEnabledList(DVDOID story) const
{
    STORY_OR(story, nullptr);
    return st->getSubtitleStreamsEnabledList();
}

std::shared_ptr<DVDBitset> DVDStoryInterface::getStoryUOPs(DVDOID story) const
{
    STORY_OR(story, nullptr);
    return st->getUOPs();
}

void DVDStoryInterface::setStoryUOPs(DVDOID story, const std::shared_ptr<DVDBitset>& uop)
{
    STORY_OR(story, );
    st->setUOPs(uop);
}

// ==== Entries of a story ====

uint32_t DVDStoryInterface::getNumStoryEntries(DVDOID story) const
{
    STORY_OR(story, 0);
    return st->getNumEntries();
}

DVDOID DVDStoryInterface::getStoryEntryID(DVDOID story, uint32_t entry) const
{
    STORY_OR(story, 0);
    return entry < st->getNumEntries() ? idOf(st->getEntry(entry)) : 0;
}

int32_t DVDStoryInterface::getStoryEntryIndex(DVDOID story, DVDOID entry) const
{
    STORY_OR(story, 0);
    return st->getEntryIndex(dynamic_cast<DVDStoryEntry*>(getDataObject(entry)));
}

DVDOID DVDStoryInterface::getStoryEntryFolderID(DVDOID story) const
{
    STORY_OR(story, 0);
    return idOf(st->getStoryEntryFolder());
}

DVDOID DVDStoryInterface::newStoryEntry(DVDOID story, int32_t index)
{
    STORY_OR(story, 0);
    return idOf(st->newEntryWithIndex(index));
}

DVDOID DVDStoryInterface::createStoryEntry(DVDOID story)
{
    STORY_OR(story, 0);
    const DVDStandard* standard = getDVDStandard();
    const uint32_t most = standard ? standard->maxTrackChapterCount() : DVDStory::kMaxEntries;
    if (st->getNumEntries() >= most)
        return 0;
    const DVDOID created = sendCreateChild(idOf(st->getStoryEntryFolder()));
    return isValidOID(created) ? created : 0;
}

void DVDStoryInterface::addCreatedStoryEntry(DVDOID story, DVDOID storyEntryID, int32_t index)
{
    STORY_OR(story, );
    const DVDOID folder = idOf(st->getStoryEntryFolder());
    if (!isValidOID(folder) || !dynamic_cast<DVDStoryEntry*>(getDataObject(storyEntryID)))
        return;
    sendAddCreatedChild(storyEntryID, folder);
    const int32_t at = st->getEntryIndex(dynamic_cast<DVDStoryEntry*>(getDataObject(storyEntryID)));
    if (at >= 0 && index >= 0 && uint32_t(index) < st->getNumEntries() && index != at)
        sendMoveChild(folder, uint32_t(at), uint32_t(index));
}

bool DVDStoryInterface::deleteStoryEntry(DVDOID story, DVDOID entryID)
{
    STORY_OR(story, false);
    return st->deleteEntryWithEntry(dynamic_cast<DVDStoryEntry*>(getDataObject(entryID)));
}

int32_t DVDStoryInterface::moveStoryEntry(DVDOID story, DVDOID entry, int32_t toIndex)
{
    STORY_OR(story, -1);
    return st->moveEntry(dynamic_cast<DVDStoryEntry*>(getDataObject(entry)), toIndex);
}

std::shared_ptr<DVDVirtualVideoAsset> DVDStoryInterface::createStoryVirtualVideoAsset(DVDOID story, DVDOID streamID,
                                                                                     bool fillGapsWithMainAngle,
                                                                                     uint64_t at, uint64_t duration,
                                                                                     bool includeVimoVideo)
{
    STORY_OR(story, nullptr);
    return st->createVirtualVideoAssetWithStream(dynamic_cast<DVDStream*>(getDataObject(streamID)),
                                                 fillGapsWithMainAngle, at, duration, includeVimoVideo);
}

std::shared_ptr<DVDVirtualAudioAsset> DVDStoryInterface::createStoryVirtualAudioAsset(DVDOID story, DVDOID streamID,
                                                                                     uint64_t at, uint64_t duration)
{
    STORY_OR(story, nullptr);
    return st->createVirtualAudioAssetWithStream(dynamic_cast<DVDStream*>(getDataObject(streamID)), at, duration);
}

DVDOID DVDStoryInterface::getStoryParentTrack(DVDOID story) const
{
    STORY_OR(story, 0);
    return idOf(st->getParentTrack());
}
