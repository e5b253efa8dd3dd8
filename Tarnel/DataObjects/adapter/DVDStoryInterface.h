// Stories of a track and their entries by id, for the story editor, the inspectors and the
// compilers: a story's settings, targets, enabled streams, entries (added, moved and deleted by
// message) and virtual media; an entry's chapter marker, targets and place in the story.
//
//   DVDStoryInterface stories(*project);
//   const DVDOID entry = stories.newStoryEntry(storyID, -1);
//   stories.setEntryMarkerRef(entry, chapterID);
//
// A first id that names no story (or entry) answers 0, false or none (indexes too) and changes
// nothing; an object of another class is reported as a failed assertion first. Other ids are
// resolved without a class check. Objects are answered by their ids (0 for none). Main thread only.
#pragma once

#include "DataObjects/adapter/DVDDiskInterface.h"

class DVDChoiceList;
class DVDStory;
class DVDStoryEntry;
class DVDVirtualAudioAsset;
class DVDVirtualVideoAsset;

class DVDStoryInterface : public DVDDiskInterface {
public:
    using DVDDiskInterface::DVDDiskInterface;

    // ==== Story entries ====
    DVDOID getEntryEndTarget(DVDOID entry) const;
    void setEntryEndTarget(DVDOID entry, DVDOID target);
    DVDOID getEntryMenuKeyTarget(DVDOID entry) const;
    void setEntryMenuKeyTarget(DVDOID entry, DVDOID target);
    DVDOID getEntryMarkerRef(DVDOID entry) const;
    void setEntryMarkerRef(DVDOID entry, DVDOID marker);
    // The entry's start in story time.
    uint64_t getEntryMarkerPosition(DVDOID entry) const;

    // ==== Stories ====
    QString getStoryName(DVDOID story) const;
    void setStoryName(DVDOID story, const QString& name);
    uint64_t getStoryLength(DVDOID story) const;
    // The entry playing at a story time; 0 past the end.
    DVDOID getStoryEntry(DVDOID story, uint64_t forTime) const;
    uint8_t getStoryStillTime(DVDOID story) const;
    void setStoryStillTime(DVDOID story, uint8_t stillTime);
    bool isStoryWaitAfterPlayback(DVDOID story) const;
    void setStoryWaitAfterPlayback(DVDOID story, bool wait);
    bool isStoryWaitAfterPlaybackInfinite(DVDOID story) const;
    void setStoryWaitAfterPlaybackInfinite(DVDOID story, bool waitInfinite);
    // With ultimateTarget a stored "Same as Track" (or "Same as Disc") answers that object's target.
    DVDOID getStoryEndTarget(DVDOID story, bool ultimateTarget) const;
    void setStoryEndTarget(DVDOID story, DVDOID target);
    DVDOID getStoryMenuTarget(DVDOID story, bool ultimateTarget) const;
    void setStoryMenuTarget(DVDOID story, DVDOID target);
    DVDOID getStoryNextTarget(DVDOID story) const;
    void setStoryNextTarget(DVDOID story, DVDOID target);
    DVDOID getStoryPrevTarget(DVDOID story) const;
    void setStoryPrevTarget(DVDOID story, DVDOID target);
    DVDOID getStoryPreScriptTarget(DVDOID story) const;
    void setStoryPreScriptTarget(DVDOID story, DVDOID target);
    DVDOID getStoryPreConditionID(DVDOID story) const;
    std::shared_ptr<DVDBitset> getStoryAudioFlags(DVDOID story) const;
    void setStoryAudioFlags(DVDOID story, const std::shared_ptr<DVDBitset>& flags);
    std::shared_ptr<DVDChoiceList> getStoryAudioStreamsEnabledList(DVDOID story) const;
    std::shared_ptr<DVDBitset> getStorySubtitleFlags(DVDOID story) const;
    void setStorySubtitleFlags(DVDOID story, const std::shared_ptr<DVDBitset>& flags);
    std::shared_ptr<DVDChoiceList> getStorySubtitleStreamsEnabledList(DVDOID story) const;
    std::shared_ptr<DVDBitset> getStoryUOPs(DVDOID story) const;
    void setStoryUOPs(DVDOID story, const std::shared_ptr<DVDBitset>& uop);

    // ==== Entries of a story ====
    uint32_t getNumStoryEntries(DVDOID story) const;
    DVDOID getStoryEntryID(DVDOID story, uint32_t entry) const;
    int32_t getStoryEntryIndex(DVDOID story, DVDOID entry) const;
    DVDOID getStoryEntryFolderID(DVDOID story) const;
    // Appended, then moved to index when 0 <= index < count.
    DVDOID newStoryEntry(DVDOID story, int32_t index);
    // A detached entry; 0 when the story holds the standard's most chapters.
    DVDOID createStoryEntry(DVDOID story);
    void addCreatedStoryEntry(DVDOID story, DVDOID storyEntryID, int32_t index);
    bool deleteStoryEntry(DVDOID story, DVDOID entryID);
    // The entry's old index; -1 when the index lies outside the entries.
    int32_t moveStoryEntry(DVDOID story, DVDOID entry, int32_t toIndex);
    std::shared_ptr<DVDVirtualVideoAsset> createStoryVirtualVideoAsset(DVDOID story, DVDOID streamID,
                                                                      bool fillGapsWithMainAngle, uint64_t at,
                                                                      uint64_t duration,
                                                                      bool includeVimoVideo = false);
    std::shared_ptr<DVDVirtualAudioAsset> createStoryVirtualAudioAsset(DVDOID story, DVDOID streamID, uint64_t at,
                                                                      uint64_t duration);
    DVDOID getStoryParentTrack(DVDOID story) const;

protected:
    DVDStory* storyObj(DVDOID story) const;
    DVDStoryEntry* entryObj(DVDOID entry) const;
};
