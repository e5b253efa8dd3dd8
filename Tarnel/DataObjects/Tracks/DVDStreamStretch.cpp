#include "DataObjects/Tracks/DVDStreamStretch.h"

#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDVideoAsset.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>

// ---- Video ----

uint64_t DVDVideoStretchPlan::gopStartTime(DVDVideoAsset* asset, uint64_t gop)
{
    if (!asset)
        return 0;
    _VideoParamHeader header;
    asset->getVideoParamHeader(&header);
    if (gop > header.numGOPHeaders)
        return asset->getAssetDuration();
    _VideoAccessUnitDescriptor d;
    if (asset->getNthGOPDescriptor(gop, &d) != 0)
        return asset->getAssetDuration();
    const uint64_t delay = asset->getInitialDelay();
    return d.gopInfo.gopStartPTS >= delay ? d.gopInfo.gopStartPTS - delay : 0;
}

int32_t DVDVideoStretchPlan::appendDVDVideoAsset(DVDVideoAsset* asset, uint64_t fromGOP, uint64_t toGOP, uint64_t at,
                                                 uint64_t stillExpansion)
{
    if (at < m_duration)
        return kStretchPositionBeforeEnd;
    if (at > m_duration && !m_segments.empty())
        m_segments.back().hold += at - m_duration; // the picture before holds up to the position
    else if (at > m_duration)
        m_segments.push_back(Segment{nullptr, nullptr, 0, 0, m_duration, 0, at - m_duration});
    Segment s;
    s.asset = asset;
    s.at = at;
    if (asset && fromGOP < toGOP) {
        s.fromGOP = fromGOP;
        s.toGOP = toGOP;
        const uint64_t a = gopStartTime(asset, fromGOP), b = gopStartTime(asset, toGOP);
        s.length = b > a ? b - a : 0;
    }
    s.hold = stillExpansion;
    m_duration = at + s.length + s.hold;
    m_segments.push_back(std::move(s));
    return 0;
}

void DVDVideoStretchPlan::adopt(std::shared_ptr<DVDVideoAsset> asset)
{
    if (asset)
        m_owned.push_back(std::move(asset));
}

std::vector<uint64_t> DVDVideoStretchPlan::gopStarts() const
{
    std::vector<uint64_t> out;
    for (const Segment& s : m_segments) {
        if (!s.asset)
            continue;
        const uint64_t base = gopStartTime(s.asset, s.fromGOP);
        for (uint64_t g = s.fromGOP; g < s.toGOP; ++g)
            out.push_back(s.at + gopStartTime(s.asset, g) - base);
    }
    return out;
}

namespace {

// The GOP starts of a plan's segments as one ordered sequence whose entries are read when asked: a
// search reads a few GOP records of the assets instead of every GOP of the stretch (a subtitle or
// marker snapped in a two-hour track read 15,000 records).
class StretchGOPStarts {
public:
    explicit StretchGOPStarts(const std::vector<DVDVideoStretchPlan::Segment>& segments)
    {
        for (const DVDVideoStretchPlan::Segment& s : segments)
            if (s.asset && s.toGOP > s.fromGOP) {
                m_parts.push_back({&s, m_count, std::nullopt});
                m_count += s.toGOP - s.fromGOP;
            }
    }
    uint64_t size() const { return m_count; }
    uint64_t at(uint64_t i)
    {
        auto part = std::upper_bound(m_parts.begin(), m_parts.end(), i,
                                     [](uint64_t index, const Part& p) { return index < p.first; }) -
                    1;
        const DVDVideoStretchPlan::Segment& s = *part->segment;
        if (!part->base)
            part->base = DVDVideoStretchPlan::gopStartTime(s.asset, s.fromGOP);
        return s.at + DVDVideoStretchPlan::gopStartTime(s.asset, s.fromGOP + (i - part->first)) - *part->base;
    }
    // The first index in [0, n) whose value (at(i), or end for i == size()) is above the time, or at
    // or above it with orEqual; n when there is none.
    uint64_t firstAbove(uint64_t time, bool orEqual, uint64_t end, uint64_t n)
    {
        uint64_t lo = 0, hi = n;
        while (lo < hi) {
            const uint64_t mid = lo + (hi - lo) / 2;
            const uint64_t v = mid < m_count ? at(mid) : end;
            if (orEqual ? v >= time : v > time)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }

private:
    struct Part {
        const DVDVideoStretchPlan::Segment* segment;
        uint64_t first;
        std::optional<uint64_t> base;
    };
    std::vector<Part> m_parts;
    uint64_t m_count = 0;
};

} // namespace

uint64_t DVDVideoStretchPlan::gopIndexAt(uint64_t time) const
{
    StretchGOPStarts starts(m_segments);
    if (time >= m_duration)
        return starts.size();
    // The GOP whose start is the last at or before the time.
    const uint64_t after = starts.firstAbove(time, false, m_duration, starts.size());
    return after == 0 ? 0 : after - 1;
}

int32_t DVDVideoStretchPlan::appendGOPsOf(const DVDVideoStretchPlan& other, uint64_t fromIndex, uint64_t toIndex,
                                          uint64_t at)
{
    uint64_t index = 0;
    for (const Segment& s : other.m_segments) {
        if (!s.asset)
            continue;
        const uint64_t count = s.toGOP - s.fromGOP;
        const uint64_t lo = std::max(fromIndex, index), hi = std::min(toIndex, index + count);
        if (lo < hi) {
            const uint64_t from = s.fromGOP + (lo - index), to = s.fromGOP + (hi - index);
            // The segment's hold goes with it when its last GOP is copied.
            const uint64_t hold = to == s.toGOP ? s.hold : 0;
            if (const int32_t status = appendDVDVideoAsset(s.asset, from, to, std::max(at, m_duration), hold))
                return status;
            at = m_duration;
        }
        index += count;
    }
    return 0;
}

bool DVDVideoStretchPlan::adjustSCRToGOP(uint64_t* time, int snap, bool forceMove) const
{
    if (!time)
        return false;
    // The GOP starts and then the stretch's end.
    StretchGOPStarts starts(m_segments);
    const uint64_t n = starts.size() + 1;
    auto point = [&](uint64_t i) { return i < starts.size() ? starts.at(i) : m_duration; };
    const uint64_t t = *time;
    if (n < 2)
        return false;
    const uint64_t after = starts.firstAbove(t, false, m_duration, n);    // first point > t
    const uint64_t atOrAfter = starts.firstAbove(t, true, m_duration, n); // first point >= t
    switch (snap) {
    case 1:
        if (!forceMove && atOrAfter != n)
            *time = point(atOrAfter);
        else if (after != n)
            *time = point(after);
        else
            return false;
        return true;
    case -1:
        if (after == 0)
            return false;
        if (forceMove && point(after - 1) == t && after - 1 != 0)
            *time = point(after - 2);
        else
            *time = point(after - 1);
        return true;
    default: {
        const uint64_t previous = after == 0 ? point(0) : point(after - 1);
        const uint64_t next = after == n ? point(n - 1) : point(after);
        *time = t - previous < next - t ? previous : next;
        return true;
    }
    }
}

// ---- Audio ----

int32_t DVDAudioStretchPlan::appendDVDAudioAsset(DVDAudioAsset* asset, uint64_t fromAU, uint64_t toAU, uint64_t at,
                                                 uint64_t silence)
{
    if (at < m_duration)
        return kStretchPositionBeforeEnd;
    if (at > m_duration)
        m_segments.push_back(Segment{nullptr, 0, 0, m_duration, at - m_duration});
    Segment s;
    s.asset = asset;
    s.at = at;
    if (asset && fromAU <= toAU) {
        s.fromAU = fromAU;
        s.toAU = toAU;
        s.length = (toAU - fromAU + 1) * asset->getAudioDurationPerFrame();
    } else {
        s.asset = nullptr;
        s.length = silence;
    }
    m_duration = at + s.length;
    m_segments.push_back(s);
    return 0;
}

// ---- Still encoding ----

namespace {
std::mutex& encoderMutex()
{
    static std::mutex m;
    return m;
}
std::shared_ptr<DVDStillEncoderP>& encoderSlot()
{
    static std::shared_ptr<DVDStillEncoderP> encoder;
    return encoder;
}
} // namespace

void DVDStillEncoderP::setShared(std::shared_ptr<DVDStillEncoderP> encoder)
{
    std::lock_guard lock(encoderMutex());
    encoderSlot() = std::move(encoder);
}

std::shared_ptr<DVDStillEncoderP> DVDStillEncoderP::shared()
{
    std::lock_guard lock(encoderMutex());
    return encoderSlot();
}

int32_t DVDWaitUntilParsed(const std::function<int32_t()>& state, const std::function<void()>& parse,
                           std::chrono::milliseconds timeout, std::chrono::microseconds step)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (state() != 2) {
        if (std::chrono::steady_clock::now() >= deadline) {
            DVDRecordModelError("StillParseTimedOutError");
            return kStretchStillParseTimedOut;
        }
        std::this_thread::sleep_for(step);
        parse();
    }
    return 0;
}
