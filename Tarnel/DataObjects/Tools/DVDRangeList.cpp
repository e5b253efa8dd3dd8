#include "DataObjects/Tools/DVDRangeList.h"
#include "DataObjects/Tools/DVDRangeSums.h"

#include "DataObjects/DVDModelAssert.h"

#include <algorithm>
#include <cstring>

namespace {
const char* const kDVDRangeListSource = "DVDRangeList";

// Hands a gap to the caller's optional outputs and answers the verdict.
bool writeGap(bool answer, uint64_t gapStart, uint64_t gapDuration, uint64_t* start, uint64_t* duration)
{
    if (start)
        *start = gapStart;
    if (duration)
        *duration = gapDuration;
    return answer;
}

} // namespace

// ---- Creation ----

DVDRangeList::DVDRangeList(uint32_t count, int32_t type)
{
    init(count, std::max<uint32_t>(count / 16, 16), type);
}

DVDRangeList::DVDRangeList(uint32_t count, uint32_t blocksize, int32_t type)
{
    init(count, blocksize, type);
}

DVDRangeList::DVDRangeList(const DVDRangeList* other)
{
    if (!other) {
        init(0, 16, 0);
        return;
    }
    init(other->m_allocated, std::max<uint32_t>(other->m_allocated / 16, 16), other->m_streamListType);
    DVDModelAssert(m_allocated >= other->m_filled + 1, kDVDRangeListSource);
    _checksize(other->m_filled + 1);
    std::memcpy(static_cast<void*>(m_data.get()), other->m_data.get(), sizeof(_RangeItem) * (other->m_filled + 1));
    m_filled = other->m_filled;
    m_grid = other->m_grid;
}

void DVDRangeList::init(uint32_t count, uint32_t blocksize, int32_t type)
{
    m_blocksize = blocksize;
    m_streamListType = type;
    m_grid = 1;
    // Room for the ranges and the sentinel, which must always exist.
    m_allocated = count == UINT32_MAX ? count : count + 1;
    m_data.reset(new _RangeItem[m_allocated]());
}

DVDRangeListPtr DVDRangeList::createDVDRangeList(uint32_t count, int32_t type)
{
    return std::make_shared<DVDRangeList>(count, type);
}

DVDRangeListPtr DVDRangeList::createDVDRangeList(uint32_t count, uint32_t blocksize, int32_t type)
{
    return std::make_shared<DVDRangeList>(count, blocksize, type);
}

DVDRangeListPtr DVDRangeList::createDVDRangeListWithDVDRangeList(const DVDRangeList* other)
{
    return std::make_shared<DVDRangeList>(other);
}

void DVDRangeList::_checksize(uint32_t items)
{
    if (m_allocated >= items)
        return;
    const uint64_t grown = uint64_t(m_allocated) + m_blocksize;
    const uint32_t capacity = uint32_t(std::min<uint64_t>(std::max<uint64_t>(items, grown), UINT32_MAX));
    std::unique_ptr<_RangeItem[]> data(new _RangeItem[capacity]());
    std::memcpy(static_cast<void*>(data.get()), m_data.get(), sizeof(_RangeItem) * (m_filled + 1));
    m_data = std::move(data);
    m_allocated = capacity;
}

void DVDRangeList::setSentinel(uint64_t start)
{
    m_data[m_filled] = _RangeItem{start, 0, 0, 0};
}

// ---- Queries ----

uint64_t DVDRangeList::listMinimum() const
{
    return m_filled ? m_data[0].start : kRangeNoTime;
}

uint64_t DVDRangeList::listMaximum() const
{
    if (!m_filled)
        return 0;
    DVDModelAssert(m_data[m_filled].start == end(m_filled - 1), kDVDRangeListSource);
    return m_data[m_filled].start;
}

bool DVDRangeList::inListRange(uint64_t time) const
{
    return listMinimum() <= time && time < listMaximum();
}

uint64_t DVDRangeList::startposOfNthRange(uint32_t n) const
{
    return n < m_filled ? m_data[n].start : kRangeNoTime;
}

uint64_t DVDRangeList::durationOfNthRange(uint32_t n) const
{
    return n < m_filled ? m_data[n].duration : 0;
}

uint64_t DVDRangeList::oidOfNthRange(uint32_t n) const
{
    return n < m_filled ? m_data[n].oid : 0;
}

uint64_t DVDRangeList::endOfNthRange(uint32_t n) const
{
    return n < m_filled ? end(n) : 0;
}

uint64_t DVDRangeList::startposOfRangeAtSCR(uint64_t time) const
{
    return startposOfNthRange(findRange(time));
}

uint64_t DVDRangeList::durationOfRangeAtSCR(uint64_t time) const
{
    return durationOfNthRange(findRange(time));
}

uint64_t DVDRangeList::oidOfRangeAtSCR(uint64_t time) const
{
    return oidOfNthRange(findRange(time));
}

int32_t DVDRangeList::getClipAssetType(uint32_t n) const
{
    return n < m_filled ? int32_t(m_data[n].status & kRangeTypeMask) : 1;
}

bool DVDRangeList::isSelected(uint32_t n) const
{
    return n < m_filled && (m_data[n].status & kRangeSelectedBit);
}

bool DVDRangeList::isInButtonHighlightArea(uint32_t n) const
{
    return n < m_filled && (m_data[n].status & kRangeHighlightBit);
}

bool DVDRangeList::containsClipOfType(int32_t type) const
{
    return std::any_of(m_data.get(), m_data.get() + m_filled,
                       [type](const _RangeItem& r) { return int32_t(r.status & kRangeTypeMask) == type; });
}

uint64_t DVDRangeList::getFirstClipOfType(int32_t type) const
{
    for (uint32_t i = 0; i < m_filled; ++i)
        if (int32_t(m_data[i].status & kRangeTypeMask) == type)
            return m_data[i].oid;
    return 0;
}

// ---- Searches ----

uint32_t DVDRangeList::search(uint64_t t, uint32_t lo, uint32_t hi, bool interpolate) const
{
    DVDModelAssert(lo < m_filled && hi <= m_filled, kDVDRangeListSource);
    if (lo >= hi) {
        DVDModelAssert(lo < hi, kDVDRangeListSource);
        return lo;
    }
    // Out-of-order bounds were reported above; clamp them so that no read leaves the array.
    hi = std::min(hi, m_filled);
    lo = std::min(lo, hi);
    for (;;) {
        const uint64_t startLo = m_data[lo].start;
        if (startLo == t)
            return lo;
        const uint64_t startHi = m_data[hi].start;
        if (t >= startHi) {
            DVDModelAssert(t < startHi, kDVDRangeListSource);
            return kRangeAfterList;
        }
        if (t < startLo) {
            DVDModelAssert(t >= startLo, kDVDRangeListSource);
            return kRangeBeforeList;
        }
        if (startLo >= startHi) {
            DVDModelAssert(startLo < startHi, kDVDRangeListSource);
            return lo;
        }
        const uint32_t width = hi - lo;
        if (width == 1)
            return lo;
        uint32_t p;
        if (width == 2)
            p = lo + 1;
        else if (!interpolate || (t - startLo) >= kRangeNoTime / width)
            p = lo + width / 2; // the product would overflow: bisect
        else
            p = lo + uint32_t((uint64_t(width) * (t - startLo)) / (startHi - startLo));
        if (p == lo)
            p = lo + 1;
        if (p == hi)
            p = p - 1;
        if (m_data[p].start <= t)
            lo = p;
        else
            hi = p;
    }
}

uint32_t DVDRangeList::_findRange(uint64_t time, uint32_t lowerBound, uint32_t upperBound) const
{
    return search(time, lowerBound, upperBound, true);
}

uint32_t DVDRangeList::_findRange_Simple(uint64_t time, uint32_t lowerBound, uint32_t upperBound) const
{
    return search(time, lowerBound, upperBound, false);
}

uint32_t DVDRangeList::findRangeWith(uint64_t t, bool interpolate) const
{
    if (t < listMinimum())
        return kRangeBeforeList;
    if (t >= listMaximum())
        return kRangeAfterList;
    const uint32_t i = search(t, 0, m_filled, interpolate);
    if (i == kRangeBeforeList || i == kRangeAfterList)
        return i;
    return t >= end(i) ? kRangeInGap : i;
}

uint32_t DVDRangeList::findRange(uint64_t time) const
{
    return findRangeWith(time, true);
}

uint32_t DVDRangeList::findRange_simple(uint64_t time) const
{
    return findRangeWith(time, false);
}

uint32_t DVDRangeList::findRange_Predecessor(uint64_t t) const
{
    if (t < listMinimum())
        return kRangeBeforeList;
    if (t >= listMaximum())
        return m_filled - 1;
    return _findRange(t, 0, m_filled);
}

uint32_t DVDRangeList::findRange_Successor(uint64_t t) const
{
    if (!m_filled)
        return kRangeBeforeList;
    if (t < listMinimum())
        return 0;
    if (t >= listMaximum())
        return kRangeAfterList;
    const uint32_t i = _findRange(t, 0, m_filled);
    if (i >= m_filled)
        return i;
    if (t < end(i))
        return i;
    return i + 1 < m_filled ? i + 1 : kRangeAfterList;
}

uint32_t DVDRangeList::findRange_Nearest(uint64_t t) const
{
    if (!m_filled)
        return kRangeBeforeList;
    if (t < listMinimum())
        return 0;
    if (t >= listMaximum())
        return m_filled - 1;
    const uint32_t i = _findRange(t, 0, m_filled);
    if (i >= m_filled)
        return i;
    if (t < end(i) || i + 1 == m_filled)
        return i;
    // A tie goes to the later range.
    return t - end(i) < m_data[i + 1].start - t ? i : i + 1;
}

bool DVDRangeList::_findGAP(uint64_t t, uint32_t* pos, uint64_t* start, uint64_t* duration, uint32_t x) const
{
    uint64_t gapStart = 0;
    uint64_t gapDuration = 0;
    uint32_t index;
    bool inGap = true;
    const uint64_t min = listMinimum();
    const uint64_t max = listMaximum();
    if (t < min) {
        index = kRangeBeforeList;
        gapStart = 0;
        if (x != 0)
            gapDuration = min;
        else
            gapDuration = m_filled < 2 ? kRangeUnboundedGap : m_data[1].start;
    } else if (t >= max) {
        index = kRangeAfterList;
        gapStart = max;
        if (x == m_filled - 1 || x == m_filled)
            gapStart = m_filled >= 2 ? end(m_filled - 2) : 0;
        gapDuration = kRangeUnboundedGap;
    } else {
        index = _findRange(t, 0, m_filled);
        if (index >= m_filled) {
            inGap = false; // reported by the search; the list is out of order
        } else if (index == x) {
            gapStart = index == 0 ? 0 : end(index - 1);
            gapDuration = index + 1 == m_filled ? kRangeUnboundedGap : m_data[index + 1].start - gapStart;
        } else if (t < end(index)) {
            inGap = false;
        } else {
            gapStart = end(index);
            uint32_t next = index + 1;
            if (next == x)
                ++next;
            gapDuration = next >= m_filled ? kRangeUnboundedGap : m_data[next].start - gapStart;
        }
    }
    if (pos)
        *pos = index;
    if (inGap) {
        if (start)
            *start = gapStart;
        if (duration)
            *duration = gapDuration;
    }
    return inGap;
}

bool DVDRangeList::findGAP(uint64_t time, uint64_t* start, uint64_t* duration) const
{
    return _findGAP(time, nullptr, start, duration, kRangeNoExclusion);
}

std::optional<bool> DVDRangeList::gapSearchStart(uint64_t t, uint64_t m, uint32_t x, uint32_t& i, uint64_t& gapStart,
                                                 uint64_t& gapDuration) const
{
    const bool found = _findGAP(t, &i, &gapStart, &gapDuration, x);
    if ((found && gapDuration >= m) || i == kRangeAfterList)
        return true;
    if (i == kRangeBeforeList)
        return gapDuration >= m; // only the leading gap is looked at
    if (i >= m_filled)
        return false;
    return std::nullopt; // walk on from range i
}

bool DVDRangeList::findGAP_Predecessor(uint64_t t, uint64_t m, uint64_t* start, uint64_t* duration,
                                       uint32_t x) const
{
    uint32_t i = 0;
    uint64_t gapStart = 0, gapDuration = 0;
    std::optional<bool> answer = gapSearchStart(t, m, x, i, gapStart, gapDuration);
    while (!answer && i > 0) {
        --i;
        gapStart = i == x ? (i == 0 ? 0 : end(i - 1)) : end(i);
        gapDuration = m_data[i + 1].start - gapStart;
        if (gapDuration >= m)
            answer = true;
    }
    if (!answer) {
        gapStart = 0;
        gapDuration = m_data[0].start;
        answer = gapDuration >= m;
    }
    return writeGap(*answer, gapStart, gapDuration, start, duration);
}

bool DVDRangeList::findGAP_Successor(uint64_t t, uint64_t m, uint64_t* start, uint64_t* duration, uint32_t x) const
{
    uint32_t i = 0;
    uint64_t gapStart = 0, gapDuration = 0;
    std::optional<bool> answer = gapSearchStart(t, m, x, i, gapStart, gapDuration);
    while (!answer && i < m_filled) {
        gapStart = end(i);
        uint32_t next = i + 1;
        if (next == x)
            ++next;
        // Past the last range the gap never ends, so it always suffices.
        gapDuration = next >= m_filled ? kRangeUnboundedGap : m_data[next].start - gapStart;
        if (gapDuration >= m)
            answer = true;
        i = next;
    }
    if (!answer) {
        gapStart = listMaximum();
        gapDuration = kRangeUnboundedGap;
        answer = true;
    }
    return writeGap(*answer, gapStart, gapDuration, start, duration);
}

bool DVDRangeList::findGAP_Nearest(uint64_t t, uint64_t m, uint64_t* start, uint64_t* duration, uint32_t x) const
{
    uint64_t predStart = 0, predDuration = 0;
    if (!findGAP_Predecessor(t, m, &predStart, &predDuration, x))
        return findGAP_Successor(t, m, start, duration, x);
    if (predDuration != kRangeUnboundedGap && predStart + predDuration < t) {
        uint64_t succStart = 0, succDuration = 0;
        if (findGAP_Successor(t, m, &succStart, &succDuration, x)) {
            const uint64_t predDistance = t - (predStart + predDuration);
            const uint64_t succDistance = succStart > t ? succStart - t : 0;
            if (succDistance <= predDistance) {
                predStart = succStart;
                predDuration = succDuration;
            }
        }
    }
    return writeGap(true, predStart, predDuration, start, duration);
}

// ---- Derived lists ----

DVDRangeListPtr DVDRangeList::createSubRangeFrom(uint32_t a, uint32_t b) const
{
    // An end before the list leaves nothing; it must not read as "past the end".
    if (b == kRangeBeforeList)
        return createDVDRangeList(0, 0);
    if (a == kRangeBeforeList)
        a = 0;
    if (b == kRangeAfterList || b > m_filled)
        b = m_filled;
    if (a < m_filled && m_data[a].oid == 0)
        ++a;
    if (a == kRangeAfterList || a > b || a >= m_filled)
        return createDVDRangeList(0, 0);
    if (b < m_filled && m_data[b].oid != 0)
        ++b; // the last index becomes the end
    auto list = createDVDRangeList(b > a ? b - a : 0, 0);
    list->m_grid = m_grid;
    if (b > a) {
        list->_checksize(b - a + 1);
        std::memcpy(static_cast<void*>(list->m_data.get()), m_data.get() + a, sizeof(_RangeItem) * (b - a));
        list->m_filled = b - a;
        list->setSentinel(list->end(list->m_filled - 1));
    }
    return list;
}

DVDRangeListPtr DVDRangeList::createSubRangeFromSCR(uint64_t s, uint64_t e) const
{
    const uint32_t a = findRange_Successor(s);
    const uint32_t b = a == kRangeAfterList ? kRangeAfterList : findRange_Predecessor(e);
    return createSubRangeFrom(a, b);
}

DVDRangeListPtr DVDRangeList::createSubRangeFromSCRDuration(uint64_t s, uint64_t duration) const
{
    return createSubRangeFromSCR(s, rangeSaturatingAdd(s, duration));
}

DVDRangeListPtr DVDRangeList::createCoalescedRangeList(uint64_t threshold, uint32_t a, uint32_t b) const
{
    if (a == kRangeBeforeList)
        a = 0;
    if (!m_filled || a == kRangeInGap || a == kRangeAfterList || b == kRangeBeforeList || b == kRangeInGap || a > b)
        return createDVDRangeList(0, 0);
    if (b == kRangeAfterList || b > m_filled - 1)
        b = m_filled - 1;
    if (a > b)
        return createDVDRangeList(0, 0);
    auto list = createDVDRangeList((b - a + 1) / 10, 0);
    uint64_t runStart = m_data[a].start;
    uint64_t runEnd = end(a);
    uint64_t runOID = m_data[a].oid;
    for (uint32_t c = a + 1; c <= b; ++c) {
        const _RangeItem& p = m_data[c - 1];
        const _RangeItem& r = m_data[c];
        const uint64_t gap = r.start - runEnd;
        if (rangeSaturatingAdd(p.duration, gap) < threshold && rangeSaturatingAdd(gap, r.duration) < threshold &&
            r.status == p.status) {
            runEnd = end(c);
            runOID = kRangeCoalescedOID;
        } else {
            list->addRange(runOID, runStart, runEnd - runStart);
            runStart = r.start;
            runEnd = end(c);
            runOID = r.oid;
        }
    }
    list->addRange(runOID, runStart, runEnd - runStart);
    return list;
}

DVDRangeListPtr DVDRangeList::createCoalescedRangeList(uint64_t threshold) const
{
    return createCoalescedRangeList(threshold, 0, m_filled);
}

// ---- Editing ----

void DVDRangeList::addRange(uint64_t oid, uint64_t start, uint64_t duration, uint8_t status, bool validate)
{
    if (validate) {
        if (start < m_data[m_filled].start) {
            DVDModelAssert(start >= m_data[m_filled].start, kDVDRangeListSource);
            return;
        }
        if (duration == 0) {
            DVDModelAssert(duration != 0, kDVDRangeListSource);
            return;
        }
        if (duration > kRangeNoTime - start) {
            DVDModelAssert(duration <= kRangeNoTime - start, kDVDRangeListSource);
            return;
        }
    }
    _checksize(m_filled + 2);
    m_data[m_filled] = _RangeItem{start, duration, oid, status};
    ++m_filled;
    setSentinel(start + duration);
}

void DVDRangeList::addRange(uint64_t oid, uint64_t start, uint64_t duration, int32_t type, bool selected,
                            bool highlight, bool validate)
{
    const uint8_t status =
        uint8_t(uint8_t(type) | (selected ? kRangeSelectedBit : 0) | (highlight ? kRangeHighlightBit : 0));
    addRange(oid, start, duration, status, validate);
}

void DVDRangeList::insertRange(uint32_t i, uint64_t oid, uint64_t start, uint64_t duration, uint8_t status,
                               bool validate)
{
    if (i >= m_filled) {
        addRange(oid, start, duration, status, validate);
        return;
    }
    if (validate) {
        const bool afterPrevious = i == 0 || start >= end(i - 1);
        const bool beforeNext = start < m_data[i].start && duration <= m_data[i].start - start;
        if (!afterPrevious || duration == 0 || !beforeNext) {
            DVDModelAssert(afterPrevious && duration != 0 && beforeNext, kDVDRangeListSource);
            return;
        }
    }
    _checksize(m_filled + 2);
    std::memmove(static_cast<void*>(m_data.get() + i + 1), m_data.get() + i, sizeof(_RangeItem) * (m_filled + 1 - i));
    m_data[i] = _RangeItem{start, duration, oid, status};
    ++m_filled;
}

void DVDRangeList::insertRange(uint32_t index, uint64_t oid, uint64_t start, uint64_t duration, int32_t type,
                               bool selected, bool validate)
{
    const uint8_t status = uint8_t((selected ? kRangeSelectedBit : 0) | (type & 0x7F));
    insertRange(index, oid, start, duration, status, validate);
}

uint64_t DVDRangeList::removeRange(uint32_t i)
{
    if (i >= m_filled)
        return 0;
    const uint64_t oid = m_data[i].oid;
    // The later ranges and the sentinel move down; the freed slot is cleared.
    std::memmove(static_cast<void*>(m_data.get() + i), m_data.get() + i + 1, sizeof(_RangeItem) * (m_filled - i));
    m_data[m_filled] = _RangeItem{};
    --m_filled;
    if (i == m_filled)
        setSentinel(m_filled ? end(m_filled - 1) : 0);
    return oid;
}

bool DVDRangeList::fitsAt(uint32_t i, uint64_t start, uint64_t duration) const
{
    if (i > 0 && start < end(i - 1))
        return false;
    if (duration > kRangeNoTime - start)
        return false;
    const uint64_t nextStart = i + 1 < m_filled ? m_data[i + 1].start : kRangeNoTime;
    return start + duration <= nextStart;
}

uint64_t DVDRangeList::changeStartAndDuration(uint32_t i, uint64_t newStart, uint64_t newDuration)
{
    if (i >= m_filled)
        return 0;
    if (!fitsAt(i, newStart, newDuration)) {
        DVDModelAssertText("changed range stays between its neighbours", kDVDRangeListSource);
        return 0;
    }
    m_data[i].start = newStart;
    m_data[i].duration = newDuration;
    if (i + 1 == m_filled)
        setSentinel(end(i));
    return m_data[i].oid;
}

uint64_t DVDRangeList::changeStart(uint32_t i, uint64_t newStart)
{
    if (i >= m_filled)
        return 0;
    return changeStartAndDuration(i, newStart, m_data[i].duration);
}

uint64_t DVDRangeList::changeDuration(uint32_t i, uint64_t newDuration)
{
    if (i >= m_filled)
        return 0;
    return changeStartAndDuration(i, m_data[i].start, newDuration);
}

uint64_t DVDRangeList::setSelection(uint32_t i, bool selected)
{
    if (i >= m_filled)
        return 0;
    m_data[i].status = uint8_t(selected ? (m_data[i].status | kRangeSelectedBit) : (m_data[i].status & ~kRangeSelectedBit));
    return m_data[i].oid;
}

uint64_t DVDRangeList::setButtonHighlightArea(uint32_t i, bool inHighlight)
{
    if (i >= m_filled)
        return 0;
    m_data[i].status =
        uint8_t(inHighlight ? (m_data[i].status | kRangeHighlightBit) : (m_data[i].status & ~kRangeHighlightBit));
    return m_data[i].oid;
}

uint64_t DVDRangeList::setClipAssetType(uint32_t i, int32_t type)
{
    if (i >= m_filled)
        return 0;
    m_data[i].status = uint8_t((m_data[i].status & ~kRangeTypeMask) | (uint32_t(type) & kRangeTypeMask));
    return m_data[i].oid;
}
