#include "DataObjects/Tracks/DVDStreamStretch.h"

#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDVideoAsset.h"

#include <algorithm>
#include <mutex>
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

uint64_t DVDVideoStretchPlan::gopIndexAt(uint64_t time) const
{
    const std::vector<uint64_t> starts = gopStarts();
    if (time >= m_duration)
        return starts.size();
    // The GOP whose start is the last at or before the time.
    const auto it = std::upper_bound(starts.begin(), starts.end(), time);
    return it == starts.begin() ? 0 : uint64_t(it - starts.begin()) - 1;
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
    std::vector<uint64_t> points = gopStarts();
    points.push_back(m_duration);
    const uint64_t t = *time;
    if (points.size() < 2)
        return false;
    const auto after = std::upper_bound(points.begin(), points.end(), t);  // first point > t
    const auto atOrAfter = std::lower_bound(points.begin(), points.end(), t);
    switch (snap) {
    case 1:
        if (!forceMove && atOrAfter != points.end())
            *time = *atOrAfter;
        else if (after != points.end())
            *time = *after;
        else
            return false;
        return true;
    case -1:
        if (after == points.begin())
            return false;
        if (forceMove && *(after - 1) == t && after - 1 != points.begin())
            *time = *(after - 2);
        else
            *time = *(after - 1);
        return true;
    default: {
        const uint64_t previous = after == points.begin() ? points.front() : *(after - 1);
        const uint64_t next = after == points.end() ? points.back() : *after;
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
