// A story is another way through a track: an ordered list of entries, each naming one chapter
// marker of the track, so the disc can play the track's chapters in another selection and order.
// A story has its own targets (next, previous, prescript, menu, end jump), user operations, enabled
// streams and still; each entry adds a menu-key target and an end jump.
//
// Story time: entry k covers the chapter its marker starts and follows the entries before it, so
// it starts at the sum of their lengths.
//
// Stories live in a track's story folder and count towards the disc's 99 titles; a story holds at
// most 99 entries (every way of adding one checks it). Main thread only.
#pragma once

#include "DataObjects/DVDChoiceListSources.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/Tracks/DVDStillAfterPlayback.h"
#include "DataObjects/TarnelobjectArray.h"

#include <vector>

class DVDBitset;
class DVDChoiceList;
class DVDMarker;
class DVDStoryEntry;
class DVDStoryEntryArray;
class DVDStream;
class DVDVirtualAudioAsset;
class DVDVirtualVideoAsset;

class DVDStory : public Tarnelobject, public DVDStoryP, public DVDHasStillAfterPlayback<DVDStory> {
public:
    static constexpr uint64_t kSameAsTrack = 0xFFFFFF08;
    static constexpr uint64_t kSameAsDisc = 0xFFFFFF03;
    static constexpr uint32_t kMaxEntries = 99;
    static const QString kEntryFolderName; // "StoryEntryArray"

    static std::shared_ptr<DVDStory> createDVDStory(DVDProject* project, const QString& name, Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);

    int32_t getClassID() const override { return eDVDStory_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDStory"); }
    QString getBaseName() const override;
    QString getRelRefName() const override;
    QString getShortRelRefName(uint32_t depth) const override;
    // After a rename: the links that show the names of its markers (entries) follow.
    void namesOfChildrenFollow();
    // Register cells named by the display condition stay counted as used while the story is in a tree.
    bool changeProperty(DVDProperty* property, DVDMessage* message) override;
    void _postAttach(Tarnelobject* parent) override;
    void _preDetach(Tarnelobject* parent) override;
    bool postProcess() override;

    Tarnelobject* getStoryEntryFolder() const override;
    DVDStoryEntryArray* getEntryFolder() const;
    // The track or slideshow (the story folder's parent).
    Tarnelobject* getParentTrack() const;

    // ---- Settings ----
    // "Menu"; with ultimate "Same as Track" becomes the track's target and "Same as Disc" the disc's.
    uint64_t getMenuTargetAsIntegerWithUltimateTarget(bool ultimate) const;
    bool setMenuTargetAsInteger(uint64_t target);
    // "JumpWhenFinished"; with ultimate "Same as Track" becomes the track's end target.
    uint64_t getEndTargetAsIntegerWithUltimateTarget(bool ultimate) const;
    bool setEndTargetAsInteger(uint64_t target);
    // The same as objects: none for 0, "Same as Track", "Same as Disc" and ids of no object; none stores 0.
    Tarnelobject* getMenuTargetWithUltimateTarget(bool ultimate) const;
    bool setMenuTarget(const Tarnelobject* target);
    Tarnelobject* getEndTargetWithUltimateTarget(bool ultimate) const;
    bool setEndTarget(const Tarnelobject* target);
    // The choice lists of "EnabledAudioStreams" and "EnabledSubtitleStreams".
    std::shared_ptr<DVDChoiceList> getAudioStreamsEnabledList() const;
    std::shared_ptr<DVDChoiceList> getSubtitleStreamsEnabledList() const;
    std::shared_ptr<DVDBitset> getAudioFlags() const;
    bool setAudioFlags(const std::shared_ptr<DVDBitset>& flags);
    std::shared_ptr<DVDBitset> getSubtitleFlags() const;
    bool setSubtitleFlags(const std::shared_ptr<DVDBitset>& flags);
    std::shared_ptr<DVDBitset> getUOPs() const;
    bool setUOPs(const std::shared_ptr<DVDBitset>& uops);

    // ---- Entries ----
    uint32_t getNumEntries() const;
    DVDStoryEntry* getEntry(uint32_t index) const;
    int32_t getEntryIndex(const DVDStoryEntry* entry) const;
    // The entry's chapter length in the track; 0 when its marker is no chapter of the track.
    uint64_t lengthOfEntry(const DVDStoryEntry* entry) const;
    uint64_t getLength() const;
    // The first entry whose end lies beyond the time; none at or past the story's length.
    DVDStoryEntry* getEntryForTime(uint64_t time) const;
    // Story time of the entry's start.
    uint64_t startOfEntry(const DVDStoryEntry* entry) const;
    // A new entry (not added); none when the story holds its 99 entries.
    std::shared_ptr<DVDStoryEntry> createEntry();
    // Adds a made entry at the end (a message) and moves it to index when 0 <= index < count.
    bool addCreatedEntryWithStoryEntry(const std::shared_ptr<DVDStoryEntry>& entry, int32_t index);
    // A new entry at the end (a message), moved to index when 0 <= index < count.
    DVDStoryEntry* newEntryWithIndex(int32_t index);
    bool deleteEntryWithEntry(const DVDStoryEntry* entry);
    // The entry's old index; -1 when index is outside the entries.
    int32_t moveEntry(const DVDStoryEntry* entry, int32_t index);

    // One piece of a window of the story: [sourceStart, sourceStart + length) of the track,
    // placed at resultAt in the window.
    struct WindowPiece {
        const DVDStoryEntry* entry;
        uint64_t sourceStart;
        uint64_t length;
        uint64_t resultAt;
    };
    // The pieces of the track that play from at on, in order, up to the entry that reaches
    // at + duration (duration 0: to the story's end); the first is cut at at, the last plays
    // whole. What builds the story's virtual media walks these.
    std::vector<WindowPiece> windowPieces(uint64_t at, uint64_t duration) const;
    // The window as one medium: the stream's stretch of each piece, one after the other. Video: gaps
    // filled from the track's first video stream when asked; none when no entry overlaps the window.
    // Audio: whole access units of the stream's audio, silence where the stream has none; silence of
    // the window's length when nothing plays; none when a unit is missing.
    std::shared_ptr<DVDVirtualVideoAsset> createVirtualVideoAssetWithStream(DVDStream* stream,
                                                                            bool fillGapsWithMainAngle, uint64_t at,
                                                                            uint64_t duration,
                                                                            bool includeVimoVideo = false);
    std::shared_ptr<DVDVirtualAudioAsset> createVirtualAudioAssetWithStream(DVDStream* stream, uint64_t at,
                                                                            uint64_t duration);

private:
    class MethodsFromInterfaceLayer adapter() const;
    uint32_t m_ViewInfoChildID = kNotFound;
    uint32_t m_EntryFolderChildID = kNotFound;
};

class DVDStoryArray : public TarnelobjectArray {
public:
    static std::shared_ptr<DVDStoryArray> createStoryFolder(DVDProject* project, const QString& name,
                                                            Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);
    int32_t getClassID() const override { return eDVDStoryFolder_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDStoryArray"); }
    // None (one error recorded) when the disc holds its 99 titles.
    std::shared_ptr<Tarnelobject> createChild(DVDMessage* request) override;
    using TarnelobjectArray::createAndAddChildPropertyAtPos;
    uint32_t createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child,
                                            QPointF offset) override;
    void childChanged(int32_t classID) override;
};

class DVDStoryEntry : public Tarnelobject {
public:
    static constexpr int32_t kMarkerNr = 251;
    static constexpr int32_t kChapterMarkersOnlyList = 10008;

    static std::shared_ptr<DVDStoryEntry> createStoryEntry(DVDProject* project, const QString& name,
                                                           Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);

    int32_t getClassID() const override { return eDVDStoryEntry_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDStoryEntry"); }
    QString getBaseName() const override;
    QString getRelRefName() const override;
    QString getShortRelRefName(uint32_t depth) const override;
    // 10008 is the chapter list of the entry's track; the rest are the project's.
    std::shared_ptr<DVDChoiceList> getChoiceList(int32_t nr) const override;

    DVDStory* getParentStory() const;
    Tarnelobject* getParentTrack() const;
    // The chapter marker the entry plays; none when unset.
    DVDMarker* getMarkerRef() const;
    bool setMarkerRef(const Tarnelobject* marker);
    uint64_t getMenuKeyTarget() const;
    bool setMenuKeyTarget(uint64_t target);
    uint64_t getEndTarget() const;
    bool setEndTarget(uint64_t target);
    // Story time of the entry's start.
    uint64_t getMarkerPosition() const;
    // Copies the values to another entry; the marker goes by chapter number, so an entry copied to
    // another track names the chapter of the same number there (left as it was when that track
    // has no such chapter).
    void copyEntryValuesTo(DVDStoryEntry* target) const;
    // A chapter marker of another track given to the entry (a track's copy takes its entries' values
    // from the original's) is taken as the chapter of the same number of the entry's own track.
    bool changeProperty(DVDProperty* property, DVDMessage* message) override;

private:
    class MethodsFromInterfaceLayer adapter() const;
};

class DVDStoryEntryArray : public TarnelobjectArray {
public:
    static std::shared_ptr<DVDStoryEntryArray> createStoryEntryFolder(DVDProject* project, const QString& name,
                                                                      Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);
    int32_t getClassID() const override { return eDVDStoryEntryFolder_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDStoryEntryArray"); }
    std::shared_ptr<Tarnelobject> createChild(DVDMessage* request) override;
    // Every way in (new, paste, duplicate, load) stops at 99 entries with one recorded error.
    using TarnelobjectArray::createAndAddChildPropertyAtPos;
    uint32_t createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child,
                                            QPointF offset) override;
    void childChanged(int32_t classID) override;
};
