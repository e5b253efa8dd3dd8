// The marker folder of a track or slideshow: its markers sorted by time (while sorting is on), each
// marker's duration (the distance to the next one, 0 for the last), the folder's own duration (the
// last marker's time once there are two), the cached list of chapter markers and the cached range
// list of the stretches in which marker buttons are highlighted.
//
// Searches by time take an attribute: 0 nearest (ties go to the later marker), 1 first strictly
// after, 2 at the time or the last before, -1 last strictly before; they answer -1 for none.
#pragma once

#include "DataObjects/DVDChoiceListSources.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/TarnelobjectArray.h"
#include "DataObjects/Tools/DVDRangeList.h"

#include <vector>

class DVDMarker;

class DVDMarkerArray : public TarnelobjectArray, public DVDMarkerFolderP {
public:
    enum SearchAttrib : int32_t { kNearest = 0, kAfter = 1, kAtOrBefore = 2, kBefore = -1 };
    // The end of the last highlight stretch.
    static constexpr uint64_t kHighlightEnd = ~uint64_t(0) - 15;

    // With one chapter-and-cell marker at 0 when defaultMarker.
    static std::shared_ptr<DVDMarkerArray> createMarkerFolder(DVDProject* project, const QString& name,
                                                              Tarnelobject* parent, bool defaultMarker);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent, bool defaultMarker);

    int32_t getClassID() const override { return eDVDSequenceFolder_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDMarkerArray"); }
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

    // A marker (not yet added) at value 0 (UINT64, 0 when absent) of the type of value 1 (a bit
    // set; chapter and cell when absent).
    std::shared_ptr<Tarnelobject> createChild(DVDMessage* request) override;
    // A marker whose saved time is negative (read as a time past 2^63 ticks) has no place in a track.
    QString reasonToLeaveOutLoadedChild(const Tarnelobject& child) const override;
    // Appending puts a marker where its time belongs while sorting is on; every insertion fixes the
    // durations around it and drops the caches.
    using TarnelobjectArray::createAndAddChildPropertyAtPos;
    uint32_t createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child,
                                            QPointF offset) override;
    std::shared_ptr<Tarnelobject> takeOutChildAtPos(uint32_t pos) override;
    void childChanged(int32_t classID) override;
    // Folder messages (200-229) drop the caches.
    bool handleDirectMessages(DVDMessage* message) override;
    bool moveMarkerFrom(uint32_t from, uint32_t to);
    void setSortingEnabled(bool on) { m_SortingEnabled = on; }
    bool isSortingEnabled() const { return m_SortingEnabled; }

    DVDMarker* markerAt(uint32_t index) const;
    uint32_t numMarkers() const { return getNumChildren(); }
    // 0 for an index out of range.
    uint64_t getMarkerTimePosition(uint32_t index) const;
    // A change message from the folder to the marker, so the marker re-sorts itself.
    bool setMarkerTimePosition(uint32_t index, uint64_t time);

    // ---- Searches ----
    // In [start, end): the index of a marker at exactly time, or the first whose time is greater.
    uint32_t findInsertPos(uint64_t time, uint32_t start, uint32_t end) const;
    int32_t getMarkerIndexAtTime(uint64_t time, int32_t searchAttrib) const;
    // Markers whose type holds every bit of mask (0: any), from the time search on: direction 1
    // upward, 2 the found marker only, -1 downward.
    int32_t getIndexOfMarkerWithType(uint32_t mask, uint64_t time, int32_t direction) const;

    // ---- Order and durations ----
    // Moves the marker whose time changed to where it belongs (nothing with sorting off).
    void sortMarkerArray(DVDOID marker);
    // The durations of the marker and of the one before it, then the folder's.
    void recalcDurationOfMarker(DVDOID marker);
    // The same for the marker at index d.
    void recalcDurationOfMarkerAt(uint32_t d);
    void recalcDuration_recalcParent(bool recalcParent) override;

    // ---- Chapters ----
    uint32_t numOfChapterMarker() const override;
    Tarnelobject* getNthChapterMarker(uint32_t n) const override;
    // Chapter index of a marker; -1 when it is no chapter of this folder.
    int32_t chapterIndexOfMarker(const Tarnelobject* marker) const;
    void resetChapterMarkerChache();
    bool isParentSlideshow() const override;

    // ---- Highlight ranges ----
    // The cached list of highlight stretches (a copy stays valid after later changes).
    DVDRangeListPtr getRangeList();
    // A new list of the stretches of every cell marker.
    DVDRangeListPtr getRangeListForAllMarkers() const { return _createRangeList(true); }
    DVDRangeListPtr getRangeList(bool allMarkers);
    void invalidateRangeListCache() { m_HighLightRangeList.reset(); }
    bool rangeListCacheIsInvalidated() const { return !m_HighLightRangeList; }

private:
    DVDRangeListPtr _createRangeList(bool allMarkers) const;
    void dropCaches();
    void triggerTargets();

    bool m_SortingEnabled = true;
    mutable int32_t m_NumChapterMarker = -1;
    mutable std::vector<DVDOID> m_ChapterMarker;
    DVDRangeListPtr m_HighLightRangeList;
};
