// What the virtual video and audio assets share about their segment lists: a segment is found by
// the first end (time, unit or byte) beyond a value, and parse state and validity summarise the
// segments' sources (a segment without a source, a gap or silence, counts for nothing).
#pragma once

#include <cstdint>
#include <vector>

// The first segment whose end (the member given) lies beyond the value; none.
template <class Segment>
const Segment* DVDFirstSegmentEndingAfter(const std::vector<Segment>& list, uint64_t Segment::*end, uint64_t value)
{
    for (const Segment& s : list)
        if (s.*end > value)
            return &s;
    return nullptr;
}

// Copies that segment out: 0, noSegment when there is none, badRequest without a record.
template <class Segment>
int32_t DVDFindSegment(const std::vector<Segment>& list, uint64_t Segment::*end, uint64_t value, Segment* out,
                       int32_t badRequest, int32_t noSegment)
{
    if (!out)
        return badRequest;
    const Segment* found = DVDFirstSegmentEndingAfter(list, end, value);
    if (!found)
        return noSegment;
    *out = *found;
    return 0;
}

// 1 when any source is at level 1, else 2 when any is at 2, else 0.
template <class Segment>
int32_t DVDCombinedParsingLevel(const std::vector<Segment>& list)
{
    bool one = false, two = false;
    for (const Segment& s : list)
        if (s.asset) {
            const int32_t level = s.asset->getParsingLevel();
            one = one || level == 1;
            two = two || level == 2;
        }
    return one ? 1 : two ? 2 : 0;
}

// 0 when any source is at state 0, else 1 when any is at 1, else 2.
template <class Segment>
int32_t DVDCombinedParsingState(const std::vector<Segment>& list)
{
    bool zero = false, one = false;
    for (const Segment& s : list)
        if (s.asset) {
            const int32_t state = s.asset->getParsingState();
            zero = zero || state == 0;
            one = one || state == 1;
        }
    return zero ? 0 : one ? 1 : 2;
}

// Every source checked afresh and valid (an empty list is valid).
template <class Segment>
bool DVDAllSourcesValid(const std::vector<Segment>& list)
{
    bool valid = true;
    for (const Segment& s : list)
        if (s.asset) {
            s.asset->checkAssetValidity();
            valid = valid && s.asset->isValid();
        }
    return valid;
}
