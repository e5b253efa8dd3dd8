// What an edit of a clip may become, asked of its stream's range list, and the points of interest
// (range starts and ends) that the playhead steps between.
#include "DataObjects/Tools/DVDRangeList.h"
#include "DataObjects/Tools/DVDRangeSums.h"

#include "DataObjects/DVDModelAssert.h"

#include <algorithm>

namespace {
const char* const kDVDRangeListValidationSource = "DVDRangeListValidation";

// Ends of highlight areas that count as "never ends", by the question asked.
constexpr uint64_t kOpenEndResize = ~uint64_t(0) - 65535; // at least this: resizing the end
constexpr uint64_t kOpenEndWindow = ~uint64_t(0) - 65536; // above this: move, add, drop, set
constexpr uint64_t kOpenEndAdjust = ~uint64_t(0) - 255;   // at least this: adjusting a clip

bool isNoTimeWord(uint64_t t)
{
    return (t >> 32) == 0xFFFFFFFFu;
}

void put(uint64_t* out, uint64_t value)
{
    if (out)
        *out = value;
}
} // namespace

// ---- Grid ----

uint64_t DVDRangeList::_gridRound(uint64_t t) const
{
    if (m_grid <= 1 || isNoTimeWord(t))
        return t;
    const uint64_t r = rangeSaturatingAdd(t, m_grid / 2);
    return r == kRangeNoTime ? t : (r / m_grid) * m_grid;
}

uint64_t DVDRangeList::_gridUp(uint64_t t) const
{
    if (m_grid <= 1 || isNoTimeWord(t))
        return t;
    const uint64_t r = rangeSaturatingAdd(t, m_grid - 1);
    return r == kRangeNoTime ? t : (r / m_grid) * m_grid;
}

uint64_t DVDRangeList::_gridDown(uint64_t t) const
{
    if (m_grid <= 1 || isNoTimeWord(t))
        return t;
    return t - t % m_grid;
}

// ---- Resizing ----

bool DVDRangeList::validate_isResizable(uint32_t, const DVDRangeList*) const
{
    return false;
}

uint64_t DVDRangeList::validate_resizeStart(uint32_t i, uint64_t to, const DVDRangeList* h) const
{
    if (i >= m_filled) {
        DVDModelAssert(i < m_filled, kDVDRangeListValidationSource);
        return to;
    }
    const uint64_t m = _getMinimumClipSize();
    const uint64_t clipStart = m_data[i].start;
    const uint64_t clipEnd = end(i);
    if (m_data[i].duration < m) {
        DVDModelAssertText("clip is shorter than the minimum clip size", kDVDRangeListValidationSource);
        if (clipEnd < m)
            return 0;
    }
    uint64_t s = _gridRound(to);
    if (h && h->numRanges()) {
        const uint32_t r = h->findRange(clipStart);
        if (r == kRangeInGap)
            s = std::max(s, h->getPreviousPOI(clipStart, true));
        else if (r == kRangeAfterList)
            s = std::max(s, h->listMaximum());
        else if (r < h->numRanges())
            s = h->startposOfNthRange(r);
    }
    if (s <= clipEnd - m) {
        if (i > 0 && m_streamListType != 1 && s < end(i - 1))
            s = end(i - 1);
        return s;
    }
    return clipEnd - m;
}

uint64_t DVDRangeList::validate_resizeEnd(uint32_t i, uint64_t to, const DVDRangeList* h) const
{
    if (i >= m_filled) {
        DVDModelAssert(i < m_filled, kDVDRangeListValidationSource);
        return to;
    }
    const uint64_t m = _getMinimumClipSize();
    const uint64_t clipStart = m_data[i].start;
    uint64_t e = _gridRound(to);
    if (h && h->numRanges()) {
        const uint32_t r = h->findRange(clipStart);
        if (r == kRangeInGap) {
            e = std::min(e, h->getNextPOI(clipStart, false));
        } else if (r == kRangeBeforeList) {
            e = std::min(e, h->listMinimum());
        } else if (r < h->numRanges()) {
            const uint64_t areaEnd = h->endOfNthRange(r);
            e = areaEnd >= kOpenEndResize ? std::min(e, areaEnd) : areaEnd;
        }
    }
    const uint64_t minEnd = rangeSaturatingAdd(clipStart, m);
    if (e >= minEnd) {
        if (i + 1 < m_filled && m_streamListType != 1 && e > m_data[i + 1].start)
            return m_data[i + 1].start;
        return e;
    }
    return minEnd;
}

uint64_t DVDRangeList::validate_resizeDuration(uint32_t i, uint64_t to, const DVDRangeList* h) const
{
    if (i >= m_filled) {
        DVDModelAssert(i < m_filled, kDVDRangeListValidationSource);
        return to;
    }
    const uint64_t clipStart = m_data[i].start;
    return validate_resizeEnd(i, rangeSaturatingAdd(clipStart, to), h) - clipStart;
}

// ---- Windows for moves, additions, drops and set values ----

bool DVDRangeList::clipWindow(uint64_t time, uint64_t clipLength, uint32_t exclude, const DVDRangeList* h,
                              Window& w) const
{
    const uint64_t m = _getMinimumClipSize();
    uint64_t gapStart = 0, gapDuration = 0;
    const bool mainVideo = m_streamListType == 1;
    if (!findGAP_Nearest(time, mainVideo ? 0 : m, &gapStart, &gapDuration, exclude))
        DVDModelAssertText("no gap long enough near the time; the short leading gap is used", kDVDRangeListValidationSource);
    const uint64_t length = mainVideo ? clipLength : gapDuration;
    w.start = gapStart;
    w.end = length == kRangeUnboundedGap ? kRangeNoTime : rangeSaturatingAdd(gapStart, length);
    w.inArea = false;
    if (h && h->numRanges()) {
        const uint64_t p = std::clamp(time, w.start, w.end);
        uint64_t lo = 0, hi = kRangeNoTime;
        const uint32_t r = h->findRange(p);
        if (r == kRangeInGap) {
            lo = h->getPreviousPOI(p, true);
            hi = h->getNextPOI(p, false);
        } else if (r == kRangeBeforeList) {
            hi = h->listMinimum();
        } else if (r == kRangeAfterList) {
            lo = h->listMaximum();
        } else if (r < h->numRanges()) {
            lo = h->startposOfNthRange(r);
            hi = h->endOfNthRange(r);
            if (hi > kOpenEndWindow)
                hi = rangeSaturatingAdd(lo, clipLength);
            w.inArea = true;
        }
        if (lo != kRangeNoTime)
            w.start = std::max(w.start, lo);
        if (hi != kRangeNoTime)
            w.end = std::min(w.end, hi);
    }
    // Gap and area do not meet: nothing the clip could take.
    return w.start < w.end;
}

void DVDRangeList::placeInWindow(uint64_t proposed, uint64_t duration, const Window& w, bool snapEnd,
                                 uint64_t* newStart, uint64_t* newDuration) const
{
    const uint64_t m = _getMinimumClipSize();
    const bool mainVideo = m_streamListType == 1;
    uint64_t s = proposed;
    if (proposed <= w.start || mainVideo)
        s = w.start;
    else if (w.end <= rangeSaturatingAdd(proposed, m))
        s = w.end >= w.start + m ? w.end - m : w.start;
    uint64_t e = w.end;
    const uint64_t wanted = rangeSaturatingAdd(s, duration);
    if (!mainVideo && wanted <= w.end)
        e = snapEnd ? _gridDown(wanted) : wanted;
    if (e <= s) // snapping the end down must not empty the clip
        e = std::min(w.end, rangeSaturatingAdd(s, m));
    put(newStart, s);
    put(newDuration, e - s);
}

bool DVDRangeList::placeClip(uint64_t proposed, uint64_t clipLength, uint64_t duration, uint32_t exclude,
                             const DVDRangeList* h, bool snapEnd, uint64_t* newStart, uint64_t* newDuration) const
{
    Window w;
    if (!clipWindow(proposed, clipLength, exclude, h, w))
        return false;
    if (w.inArea) {
        put(newStart, w.start);
        put(newDuration, w.end - w.start);
        return true;
    }
    placeInWindow(proposed, duration, w, snapEnd, newStart, newDuration);
    return true;
}

bool DVDRangeList::validate_move(uint32_t i, uint64_t o, uint64_t t, uint64_t* newStart, uint64_t* newDuration,
                                 const DVDRangeList* h) const
{
    if (i >= m_filled)
        return false;
    const uint64_t d = m_data[i].duration;
    Window w;
    if (!clipWindow(t, d, i, h, w))
        return false;
    if (w.inArea) {
        put(newStart, w.start);
        put(newDuration, w.end - w.start);
        return true;
    }
    uint64_t s = w.start, e = w.end;
    if (d <= w.end - w.start) {
        if (rangeSaturatingAdd(w.start, o) < t)
            s = _gridUp(t - o);
        if (rangeSaturatingAdd(s, d) <= w.end) {
            e = _gridDown(s + d);
        } else {
            s = _gridUp(w.end - d);
            e = w.end;
        }
        if (e <= s) { // grid rounding at both ends met: keep the window's own placement
            s = w.start;
            e = std::min(w.end, rangeSaturatingAdd(s, d));
        }
    }
    put(newStart, s);
    put(newDuration, e - s);
    return true;
}

bool DVDRangeList::validate_addClip(uint64_t t, uint64_t maxDuration, uint64_t* newStart, uint64_t* newDuration,
                                    const DVDRangeList* h) const
{
    return placeClip(_gridRound(t), maxDuration, _gridDown(maxDuration), kRangeNoExclusion, h, false, newStart,
                     newDuration);
}

bool DVDRangeList::acceptsFileFormat(int32_t listType, int32_t f)
{
    if (listType < 1 || listType > 4)
        return false;
    if (f == 0)
        return true;
    switch (listType) {
    case 1:
    case 2:
        return (f >= 1 && f <= 5) || (f >= 14 && f <= 17);
    case 3:
        return (f >= 6 && f <= 12) || f == 14;
    default:
        // Subtitles: subtitle files (18, 19) and still pictures shown as graphic subtitles.
        return f >= 15 && f <= 19;
    }
}

bool DVDRangeList::validate_dropAsset(uint64_t t, uint64_t d, int32_t f, uint64_t* newStart, uint64_t* newDuration,
                                      const DVDRangeList* h) const
{
    if (!acceptsFileFormat(m_streamListType, f))
        return false;
    if (m_streamListType == 4) {
        const uint32_t r = findRange(t);
        if (r < m_filled) {
            put(newStart, m_data[r].start);
            put(newDuration, m_data[r].duration);
            return false;
        }
    } else {
        h = nullptr;
    }
    return placeClip(_gridRound(t), d, d, kRangeNoExclusion, h, true, newStart, newDuration);
}

bool DVDRangeList::validate_setValues(uint32_t i, uint64_t s, uint64_t d, uint64_t* newStart,
                                      uint64_t* newDuration, const DVDRangeList* h) const
{
    if (i >= m_filled)
        return false;
    const uint64_t duration = std::max(_gridRound(d), _getMinimumClipSize());
    return placeClip(_gridRound(s), duration, duration, i, h, false, newStart, newDuration);
}

// ---- Highlight areas ----

bool DVDRangeList::adjustIfInHighLight(uint64_t S, uint64_t D, uint64_t* newStart, uint64_t* newDuration,
                                       bool useStart) const
{
    put(newStart, S);
    put(newDuration, D);
    const uint64_t E = rangeSaturatingAdd(S, D);
    if (!m_filled || E < listMinimum() || S >= listMaximum())
        return false;
    const uint64_t min = listMinimum(), max = listMaximum();
    const uint32_t a = S < min ? kRangeBeforeList : _findRange(S, 0, m_filled);
    const uint32_t b = E >= max ? kRangeAfterList : _findRange(E, a < m_filled ? a : 0, m_filled);
    uint64_t M = S + D / 2;
    uint32_t w;
    if (a == b) {
        if (a >= m_filled || end(b) <= S)
            return false;
        w = b;
    } else {
        if (useStart)
            M = S;
        if (a < m_filled && b < m_filled) {
            w = _findRange(M, a, b + 1);
        } else if (M < min) {
            put(newDuration, m_data[0].start - S);
            return true;
        } else if (M >= max) {
            put(newStart, max);
            put(newDuration, E - max);
            return true;
        } else {
            w = _findRange(M, 0, m_filled);
        }
    }
    if (w >= m_filled)
        return false;
    const uint64_t areaEnd = end(w);
    if (M >= areaEnd) {
        if (S < areaEnd) {
            put(newStart, areaEnd);
            put(newDuration, E - areaEnd);
            return true;
        }
        return false;
    }
    const uint64_t s = m_data[w].start;
    const bool startChanged = s != S;
    put(newStart, s);
    if (areaEnd < kOpenEndAdjust) {
        put(newDuration, m_data[w].duration);
        return m_data[w].duration != D || startChanged;
    }
    if (s < S) {
        put(newDuration, E - s);
        return true;
    }
    return startChanged;
}

// ---- Points of interest ----

uint64_t DVDRangeList::getPreviousPOI(uint64_t t, bool incl) const
{
    if (t == kRangeNoTime || !m_filled)
        return kRangeNoTime;
    const uint64_t min = listMinimum(), max = listMaximum();
    if (incl) {
        if (t < min)
            return kRangeNoTime;
        if (t == min)
            return t;
        if (t >= max)
            return max;
    } else {
        if (t <= min)
            return kRangeNoTime;
        if (t > max)
            return max;
        if (t == max)
            return m_data[m_filled - 1].start;
    }
    const uint32_t i = _findRange(t, 0, m_filled);
    if (i == kRangeBeforeList || i >= m_filled)
        return i == kRangeAfterList ? max : kRangeNoTime;
    if (incl) {
        if (t == m_data[i].start || t == end(i))
            return t;
    } else if (t == m_data[i].start) {
        return i == 0 ? kRangeNoTime : m_data[i - 1].start;
    }
    return t > end(i) ? end(i) : m_data[i].start;
}

uint64_t DVDRangeList::getNextPOI(uint64_t t, bool incl) const
{
    if (t == kRangeNoTime || !m_filled)
        return kRangeNoTime;
    const uint64_t min = listMinimum(), max = listMaximum();
    if (incl) {
        if (t <= min)
            return min;
        if (t > max)
            return kRangeNoTime;
        if (t == max)
            return t;
    } else {
        if (t < min)
            return min;
        if (t == min)
            return end(0);
        if (t >= max)
            return kRangeNoTime;
    }
    const uint32_t i = _findRange(t, 0, m_filled);
    if (i == kRangeBeforeList)
        return min;
    if (i >= m_filled)
        return kRangeNoTime;
    if (incl && (t == m_data[i].start || t == end(i)))
        return t;
    if (t >= end(i))
        return i + 1 < m_filled ? m_data[i + 1].start : kRangeNoTime;
    return end(i);
}

uint64_t DVDRangeList::getNearestPOI(uint64_t t, bool incl) const
{
    const uint64_t p = getPreviousPOI(t, incl);
    if (p == t)
        return p;
    const uint64_t q = getNextPOI(t, incl);
    if (q == t)
        return q;
    if (p == kRangeNoTime)
        return q;
    if (q == kRangeNoTime)
        return p;
    DVDModelAssert(p <= t, kDVDRangeListValidationSource);
    DVDModelAssert(q >= t, kDVDRangeListValidationSource);
    const uint64_t before = p <= t ? t - p : 0;
    const uint64_t after = q >= t ? q - t : 0;
    return after < before ? q : p;
}

namespace {
template <class Ask>
uint64_t closestOfLists(uint64_t t, const std::vector<const DVDRangeList*>& lists, Ask ask)
{
    uint64_t best = kRangeNoTime;
    uint64_t bestDistance = kRangeNoTime;
    for (const DVDRangeList* list : lists) {
        if (!list) {
            DVDModelAssert(list, kDVDRangeListValidationSource);
            continue;
        }
        const uint64_t answer = ask(*list);
        if (answer == kRangeNoTime)
            continue;
        if (answer == t)
            return t;
        const uint64_t distance = answer > t ? answer - t : t - answer;
        if (best == kRangeNoTime || distance < bestDistance) {
            best = answer;
            bestDistance = distance;
        }
    }
    return best;
}
} // namespace

uint64_t DVDRangeList::getPreviousPOI(uint64_t t, bool incl, const std::vector<const DVDRangeList*>& lists)
{
    return closestOfLists(t, lists, [&](const DVDRangeList& l) { return l.getPreviousPOI(t, incl); });
}

uint64_t DVDRangeList::getNextPOI(uint64_t t, bool incl, const std::vector<const DVDRangeList*>& lists)
{
    return closestOfLists(t, lists, [&](const DVDRangeList& l) { return l.getNextPOI(t, incl); });
}

uint64_t DVDRangeList::getNearestPOI(uint64_t t, bool incl, const std::vector<const DVDRangeList*>& lists)
{
    return closestOfLists(t, lists, [&](const DVDRangeList& l) { return l.getNearestPOI(t, incl); });
}
