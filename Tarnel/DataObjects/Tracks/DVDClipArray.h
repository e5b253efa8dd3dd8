// The clip folder of a stream: its clips in order of their start time, made from new-clip
// messages (1430; slideshows 3000 and 3007), re-sorted when a start changes, and mirrored by a
// cached range list so that edits can be validated against the neighbours without walking the
// clips. The cache is patched range by range while editing and dropped (rebuilt on the next
// getRangeList) whenever an update finds it out of step, and during undo, redo and loading.
#pragma once

#include "DataObjects/TarnelobjectArray.h"
#include "DataObjects/Tools/DVDRangeList.h"

class DVDClip;
class DVDClipTrackP;

class DVDClipArray : public TarnelobjectArray {
public:
    // Slideshow clip messages handled like a new clip.
    static constexpr int32_t kNewSlideshowClipMessage = 3000;
    static constexpr int32_t kNewSlideshowAudioClipMessage = 3007;
    // Clip searches (getClipIndexAtTime).
    enum SearchMode : int32_t {
        kClipBefore = -1,      // the clip ending strictly before the time
        kInsertionIndex = 1,   // the first clip starting at or after the time
        kClipCovering = 2,     // the clip covering the time
        kClipStartingAt = 3,   // the clip starting exactly at the time
    };

    static std::shared_ptr<DVDClipArray> createClipFolder(DVDProject* project, const QString& name,
                                                          Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);
    ~DVDClipArray() override;

    int32_t getClassID() const override { return eDVDClipFolder_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDClipArray"); }

    // ---- Children ----
    bool handleDirectMessages(DVDMessage* message) override;
    // A new clip of the stream's kind for [asset id, start, duration]; none when the stream does
    // not take that asset kind.
    std::shared_ptr<Tarnelobject> createChild(DVDMessage* request) override;
    // Inserts a made clip at its place by start time.
    uint32_t addCreatedClip(const std::shared_ptr<Tarnelobject>& clip);
    using TarnelobjectArray::createAndAddChildPropertyAtPos;
    uint32_t createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child,
                                            QPointF offset) override;
    std::shared_ptr<Tarnelobject> takeOutChildAtPos(uint32_t pos) override;
    bool moveClipFrom(uint32_t from, uint32_t to);
    void recalcDuration_recalcParent(bool recalcParent) override;

    // ---- Order ----
    bool isClipPositionUpdateAllowed() const { return m_AllowClipPositionUpdate; }
    void setClipPositionUpdateAllowed(bool allowed) { m_AllowClipPositionUpdate = allowed; }
    // Re-sorts after a clip's start changed; its new index, or -1.
    int32_t updateClipPosition(DVDOID clipID);
    // Binary search over [first, end): a clip starting exactly at the time, else the first that
    // starts after it.
    uint32_t findInsertPosAtTime(uint64_t time, uint32_t first, uint32_t end) const;
    int32_t getClipIndexAtTime(uint64_t time, int32_t mode) const;
    int32_t getClipIndexAtTime(uint64_t time, DVDOID excludedClip) const;
    void updateTimePositionsWithChildID(DVDOID clipID);
    void updateTimePositionsWithChildIndex(uint32_t index);

    // ---- Values by index (0 without a clip there) ----
    uint64_t getClipTimePosition(uint32_t index) const;
    uint64_t getClipOffset(uint32_t index) const;
    uint64_t getClipDuration(uint32_t index) const;
    DVDClip* clipAt(uint32_t index) const;
    // A change request from the folder to the clip at the index.
    bool setClipTimePosition(uint32_t index, uint64_t time);
    bool setClipDurationAtIndex(uint32_t index, uint64_t duration);

    // ---- Surroundings and the range cache ----
    DVDClipTrackP* getTrack() const;
    // The track's frame duration; 0 without track.
    uint64_t getFrameSize() const;
    uint64_t getClipGrid() const;
    // 1 main video, 2 other video, 3 audio, 4 subtitles, 0 other.
    int32_t _getStreamType() const;
    // Built on demand from the clips.
    DVDRangeListPtr getRangeList();
    void invalidateClipCache() { m_LocalRangeList.reset(); }
    bool clipCacheIsInvalidated() const { return !m_LocalRangeList; }
    // The cache as it is, none when dropped (for the clips' own patches).
    DVDRangeList* cachedRangeList() const { return m_LocalRangeList.get(); }

private:
    DVDRangeListPtr _createRangeList();
    bool quietProject() const;
    void setCacheGrid();
    // Mirrors a clip at the index of the cache, or drops the cache when it cannot.
    void insertIntoCache(uint32_t index, DVDClip& clip);

    bool m_AllowClipPositionUpdate = true;
    bool m_insertingByStart = false;
    DVDRangeListPtr m_LocalRangeList;
};
