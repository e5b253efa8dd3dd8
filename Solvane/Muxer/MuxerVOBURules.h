// The VOBU length rules that the DVD-Video multiplexer and its HD copy share: how long a still or a
// single picture with audio lasts, how the stretch before a boundary splits into VOBUs of whole
// GOPs, how many audio frames an audio-only VOBU takes and how long it lasts, and when an
// interleaved unit is shortened so that a cell ends on its boundary. Each multiplexer keeps its own
// state and asks these with the values it holds.
#pragma once

#include <cstdint>
#include <vector>

namespace MuxerVOBURules {

constexpr uint64_t kStillVOBU25 = 13500000;   // 0.5 s at 25 frames per second (27 MHz)
constexpr uint64_t kStillVOBU2997 = 13513500; // 0.5005 s at 29.97
// A still whose GOP ends less than 0.9 s after its picture ends its VOBU at the GOP end.
constexpr uint64_t kLongestKeptStill = 24299999;

// The time a still, an empty picture or a single picture with audio holds a VOBU.
inline uint64_t StillVOBUDuration(bool pal)
{
    return pal ? kStillVOBU25 : kStillVOBU2997;
}

// One GOP as the split reads it.
struct GOPExtent {
    uint64_t pictures = 0;
    uint64_t duration = 0; // 27 MHz
};

// The pictures of the first VOBU when the next `remaining` pictures are split into groups of whole
// GOPs of at least minDuration each (a shorter remainder joins the last group). readGOP(n) gives GOP
// n of the stream from `first` on and false past the last. 0 when a GOP straddles the boundary or no
// group reaches the minimum.
template <class ReadGOP>
uint32_t FirstMinimalVOBU(uint64_t first, uint64_t remaining, uint64_t minDuration, ReadGOP&& readGOP)
{
    std::vector<uint64_t> groups;
    uint64_t pictures = 0;
    uint64_t duration = 0;
    for (uint64_t g = first; remaining > 0; ++g) {
        GOPExtent gop;
        // A GOP without pictures cannot bring the boundary nearer: the split ends there.
        if (!readGOP(g, gop) || gop.pictures == 0)
            break;
        if (gop.pictures > 0xFFFFFFFFull || gop.pictures > remaining)
            return 0;
        duration += gop.duration;
        pictures += gop.pictures;
        remaining -= gop.pictures;
        if (duration >= minDuration) {
            groups.push_back(pictures);
            pictures = 0;
            duration = 0;
        } else if (remaining == 0 && !groups.empty()) {
            groups.back() += pictures;
        }
    }
    return groups.empty() ? 0 : uint32_t(groups.front());
}

// The audio frames of an audio-only VOBU: half a second's worth while more than a second's worth
// is left, else everything left and one more (the last VOBU). half and whole are the frame counts
// of 0.5 s and 1 s, negative when unknown (then the rest goes into one last VOBU).
struct AudioOnlyUnits {
    int64_t units = 0;
    bool last = false;
};
inline AudioOnlyUnits AudioOnlyVOBUUnits(int64_t half, int64_t whole, uint64_t left)
{
    if (whole >= 0 && uint64_t(whole) < left)
        return {half, false};
    return {int64_t(left) + 1, true};
}

// How long an audio-only VOBU of `units` frames lasts: its seconds, the whole video frames in them
// and their 27 MHz duration (1,080,000 per frame at 25 fps, 900,900 otherwise).
struct AudioOnlyTiming {
    double seconds = 0;
    uint64_t frames = 0;
    uint64_t duration = 0;
};
inline AudioOnlyTiming AudioOnlyVOBUTiming(int64_t units, uint64_t durationPerFrame, bool pal)
{
    AudioOnlyTiming t;
    t.seconds = double(units) * double(durationPerFrame) / 27000000.0;
    t.frames = t.seconds > 0 ? uint64_t(t.seconds * (pal ? 25.0 : 30.0)) : 0;
    t.duration = t.frames * (pal ? 1080000 : 900900);
    return t;
}

// The interleaved unit's new size when the cell ends after vobus VOBUs (1 to 4; 0 when no boundary
// is that near), or 0 when the unit keeps its size (the count is a multiple of the original size).
inline uint16_t ShortenedILVUSize(uint16_t vobus, uint16_t original)
{
    if (vobus == 0 || vobus > 4 || original == 0 || vobus % original == 0)
        return 0;
    return vobus;
}

} // namespace MuxerVOBURules
