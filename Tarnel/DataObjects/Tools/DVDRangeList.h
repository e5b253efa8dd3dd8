// The sorted time ranges of one timeline (the clips of a stream, the button-highlight areas of a
// track, and lists derived from them), kept in one contiguous array closed by a sentinel whose start
// is the end of the last range. Times are DVD time (27 MHz); all ones means no time.
//
// Searches answer an index or one of three codes, read as unsigned 32-bit values:
// kRangeBeforeList (-1), kRangeInGap (-2) and kRangeAfterList (-3). Lookups interpolate over the
// start times with the sentinel as the upper bound: close to constant time on evenly spread ranges,
// logarithmic at worst.
//
// Bad calls never crash: a violated assumption logs an assertion and the call answers its code or
// leaves the list unchanged. One thread uses a list at a time; it has no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct _RangeItem {
    uint64_t start = 0;
    uint64_t duration = 0;
    uint64_t oid = 0;    // what the range stands for; 0 for none
    uint8_t status = 0;  // bit 7 selected, bit 6 in a button-highlight area, bits 0-5 clip asset type
};

inline constexpr uint32_t kRangeBeforeList = uint32_t(-1);
inline constexpr uint32_t kRangeInGap = uint32_t(-2);
inline constexpr uint32_t kRangeAfterList = uint32_t(-3);
// No range excluded from a gap search.
inline constexpr uint32_t kRangeNoExclusion = uint32_t(-1);
inline constexpr uint64_t kRangeNoTime = ~uint64_t(0);
// The duration of a gap that never ends.
inline constexpr uint64_t kRangeUnboundedGap = ~uint64_t(0);
// The oid of a coalesced run of several ranges.
inline constexpr uint64_t kRangeCoalescedOID = ~uint64_t(0) - 1;

inline constexpr uint8_t kRangeSelectedBit = 0x80;
inline constexpr uint8_t kRangeHighlightBit = 0x40;
inline constexpr uint8_t kRangeTypeMask = 0x3F;

class DVDRangeList;
using DVDRangeListPtr = std::shared_ptr<DVDRangeList>;

class DVDRangeList {
public:
    // List types: 0 none (highlight areas, derived lists), 1 main video, 2 other video, 3 audio,
    // 4 subtitles.
    static DVDRangeListPtr createDVDRangeList(uint32_t count, int32_t type);
    static DVDRangeListPtr createDVDRangeList(uint32_t count, uint32_t blocksize, int32_t type);
    // A copy; from none an empty list of type 0.
    static DVDRangeListPtr createDVDRangeListWithDVDRangeList(const DVDRangeList* other);

    // Block size count / 16, at least 16.
    DVDRangeList(uint32_t count, int32_t type);
    DVDRangeList(uint32_t count, uint32_t blocksize, int32_t type);
    explicit DVDRangeList(const DVDRangeList* other);
    DVDRangeList(const DVDRangeList&) = delete;
    DVDRangeList& operator=(const DVDRangeList&) = delete;

    // ---- Queries ----
    uint32_t numRanges() const { return m_filled; }
    int32_t getListType() const { return m_streamListType; }
    uint64_t listMinimum() const;
    uint64_t listMaximum() const;
    bool inListRange(uint64_t time) const;
    uint64_t startposOfNthRange(uint32_t n) const;
    uint64_t durationOfNthRange(uint32_t n) const;
    uint64_t oidOfNthRange(uint32_t n) const;
    uint64_t endOfNthRange(uint32_t n) const;
    uint64_t startposOfRangeAtSCR(uint64_t time) const;
    uint64_t durationOfRangeAtSCR(uint64_t time) const;
    uint64_t oidOfRangeAtSCR(uint64_t time) const;
    int32_t getClipAssetType(uint32_t n) const;
    bool isSelected(uint32_t n) const;
    bool isInButtonHighlightArea(uint32_t n) const;
    bool containsClipOfType(int32_t type) const;
    uint64_t getFirstClipOfType(int32_t type) const;
    uint64_t grid() const { return m_grid; }

    // ---- Searches ----
    uint32_t findRange(uint64_t time) const;
    uint32_t findRange_simple(uint64_t time) const;
    uint32_t findRange_Predecessor(uint64_t time) const;
    uint32_t findRange_Successor(uint64_t time) const;
    uint32_t findRange_Nearest(uint64_t time) const;
    // Gaps: yes when the time lies in a gap; start may be null, duration must be given.
    bool findGAP(uint64_t time, uint64_t* start, uint64_t* duration) const;
    bool findGAP_Predecessor(uint64_t time, uint64_t minDuration, uint64_t* start, uint64_t* duration,
                             uint32_t exclude = kRangeNoExclusion) const;
    bool findGAP_Successor(uint64_t time, uint64_t minDuration, uint64_t* start, uint64_t* duration,
                           uint32_t exclude = kRangeNoExclusion) const;
    bool findGAP_Nearest(uint64_t time, uint64_t minDuration, uint64_t* start, uint64_t* duration,
                         uint32_t exclude = kRangeNoExclusion) const;

    // ---- Derived lists (type 0) ----
    DVDRangeListPtr createSubRangeFrom(uint32_t first, uint32_t last) const;
    DVDRangeListPtr createSubRangeFromSCR(uint64_t start, uint64_t end) const;
    DVDRangeListPtr createSubRangeFromSCRDuration(uint64_t start, uint64_t duration) const;
    DVDRangeListPtr createCoalescedRangeList(uint64_t threshold, uint32_t first, uint32_t last) const;
    DVDRangeListPtr createCoalescedRangeList(uint64_t threshold) const;

    // ---- Editing ----
    // With validation a start before the end of the last range, a duration of 0 or an end past
    // the clock's range adds nothing (logged).
    void addRange(uint64_t oid, uint64_t start, uint64_t duration, uint8_t status, bool validate);
    void addRange(uint64_t oid, uint64_t start, uint64_t duration) { addRange(oid, start, duration, 0, true); }
    void addRange(uint64_t oid, uint64_t start, uint64_t duration, int32_t type, bool selected, bool highlight,
                  bool validate);
    void addRange(uint64_t oid, uint64_t start, uint64_t duration, int32_t type, bool selected, bool validate)
    {
        addRange(oid, start, duration, type, selected, false, validate);
    }
    // Before the range at index; appends at or past the end.
    void insertRange(uint32_t index, uint64_t oid, uint64_t start, uint64_t duration, uint8_t status, bool validate);
    void insertRange(uint32_t index, uint64_t oid, uint64_t start, uint64_t duration, int32_t type, bool selected,
                     bool validate);
    // These answer the range's oid; 0 for an index outside the list or a refused change.
    uint64_t removeRange(uint32_t index);
    uint64_t changeStartAndDuration(uint32_t index, uint64_t newStart, uint64_t newDuration);
    uint64_t changeStart(uint32_t index, uint64_t newStart);
    uint64_t changeDuration(uint32_t index, uint64_t newDuration);
    uint64_t setSelection(uint32_t index, bool selected);
    uint64_t setButtonHighlightArea(uint32_t index, bool inHighlight);
    uint64_t setClipAssetType(uint32_t index, int32_t type);
    void setGrid(uint64_t grid) { m_grid = grid; }

    // ---- Validation (DVDRangeListValidation.cpp) ----
    // What an edit of a clip may become: the answers are proposals, the list never changes here.
    // Clips keep clear of their neighbours (except in a main video list, type 1), keep at least
    // the minimum size (the grid, at least 1), land in the nearest gap that is long enough and snap
    // to the grid. highLight, when given, is the list of a subtitle clip's button-highlight areas:
    // a clip that touches one covers it exactly. Output pointers may be null.
    bool validate_isResizable(uint32_t index, const DVDRangeList* highLight = nullptr) const;
    uint64_t validate_resizeStart(uint32_t index, uint64_t to, const DVDRangeList* highLight = nullptr) const;
    uint64_t validate_resizeEnd(uint32_t index, uint64_t to, const DVDRangeList* highLight = nullptr) const;
    uint64_t validate_resizeDuration(uint32_t index, uint64_t to, const DVDRangeList* highLight = nullptr) const;
    // hotspotOffset: how far into the clip it was grabbed; to: where the grabbed point goes. No for
    // an index outside the list (outputs untouched).
    bool validate_move(uint32_t index, uint64_t hotspotOffset, uint64_t to, uint64_t* newStart,
                       uint64_t* newDuration, const DVDRangeList* highLight = nullptr) const;
    bool validate_addClip(uint64_t time, uint64_t maxDuration, uint64_t* newStart, uint64_t* newDuration,
                          const DVDRangeList* highLight = nullptr) const;
    // No for a format the list's stream does not take, and on a subtitle list for a drop onto a
    // clip (whose start and duration then go to the outputs).
    bool validate_dropAsset(uint64_t time, uint64_t duration, int32_t fileFormat, uint64_t* newStart,
                            uint64_t* newDuration, const DVDRangeList* highLight = nullptr) const;
    bool validate_setValues(uint32_t index, uint64_t start, uint64_t duration, uint64_t* newStart,
                            uint64_t* newDuration, const DVDRangeList* highLight = nullptr) const;
    // Asked of a highlight list: how a clip [start, start + duration) must change to cover the area
    // it touches exactly (by its middle, or its start with useStart). Yes when anything changed.
    bool adjustIfInHighLight(uint64_t start, uint64_t duration, uint64_t* newStart, uint64_t* newDuration,
                             bool useStart) const;
    // Whether a drop of an asset of this format code suits a list of this type.
    static bool acceptsFileFormat(int32_t listType, int32_t fileFormat);

    // Grid snapping; a grid of 0 or 1 and times whose upper 32 bits are all ones stay as they are.
    uint64_t _gridRound(uint64_t time) const;
    uint64_t _gridUp(uint64_t time) const;
    uint64_t _gridDown(uint64_t time) const;
    uint64_t _getGrid() const { return m_grid; }
    uint64_t _getMinimumClipSize() const { return m_grid > 1 ? m_grid : 1; }

    // ---- Points of interest: the starts and ends of the ranges; kRangeNoTime for none ----
    uint64_t getPreviousPOI(uint64_t time, bool inclusive) const;
    uint64_t getNextPOI(uint64_t time, bool inclusive) const;
    uint64_t getNearestPOI(uint64_t time, bool inclusive) const;
    // The same over several lists: the closest answer, the earlier list on a tie.
    static uint64_t getPreviousPOI(uint64_t time, bool inclusive, const std::vector<const DVDRangeList*>& lists);
    static uint64_t getNextPOI(uint64_t time, bool inclusive, const std::vector<const DVDRangeList*>& lists);
    static uint64_t getNearestPOI(uint64_t time, bool inclusive, const std::vector<const DVDRangeList*>& lists);

    // ---- Internals, open to the range-list validators ----
    void _checksize(uint32_t items);
    uint32_t _allocated() const { return m_allocated; }
    const _RangeItem* _data() const { return m_data.get(); }
    uint64_t _grid() const { return m_grid; }
    uint32_t _findRange(uint64_t time, uint32_t lowerBound, uint32_t upperBound) const;
    uint32_t _findRange_Simple(uint64_t time, uint32_t lowerBound, uint32_t upperBound) const;

private:
    void init(uint32_t count, uint32_t blocksize, int32_t type);
    uint32_t search(uint64_t time, uint32_t lo, uint32_t hi, bool interpolate) const;
    uint32_t findRangeWith(uint64_t time, bool interpolate) const;
    bool _findGAP(uint64_t time, uint32_t* pos, uint64_t* start, uint64_t* duration, uint32_t exclude) const;
    // The common start of the walking gap searches: the verdict when the gap at the time (or the
    // list's ends) decides it, none when the walk must go on from range i.
    std::optional<bool> gapSearchStart(uint64_t time, uint64_t minDuration, uint32_t exclude, uint32_t& i,
                                       uint64_t& gapStart, uint64_t& gapDuration) const;
    // Where a changed range must stay: not before the previous end, not past the next start.
    bool fitsAt(uint32_t index, uint64_t start, uint64_t duration) const;
    void setSentinel(uint64_t start);
    // The window that a moved, added, dropped or set clip may take: the nearest gap (clipLength
    // long in a main video list) cut to the highlight area or gap around the time. False when no
    // usable window remains.
    struct Window {
        uint64_t start = 0;
        uint64_t end = 0;
        bool inArea = false;
    };
    bool clipWindow(uint64_t time, uint64_t clipLength, uint32_t exclude, const DVDRangeList* highLight,
                    Window& window) const;
    // An added, dropped or set clip: the whole area it lands in, else its place in the window.
    bool placeClip(uint64_t proposed, uint64_t clipLength, uint64_t duration, uint32_t exclude,
                   const DVDRangeList* highLight, bool snapEnd, uint64_t* newStart, uint64_t* newDuration) const;
    // Start and end of an added, dropped or set clip inside its window.
    void placeInWindow(uint64_t proposed, uint64_t duration, const Window& window, bool snapEnd, uint64_t* newStart,
                       uint64_t* newDuration) const;
    uint64_t end(uint32_t n) const { return m_data[n].start + m_data[n].duration; }

    std::unique_ptr<_RangeItem[]> m_data; // ranges, then the sentinel
    uint32_t m_allocated = 0;
    uint32_t m_filled = 0;
    uint32_t m_blocksize = 16;
    int32_t m_streamListType = 0;
    uint64_t m_grid = 1;
};
