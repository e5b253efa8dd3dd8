#include "Muxer/VOBUTimes.h"

#include "Muxer/MuxerAssert.h"
#include "UDFBridge/ByteFields.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <string>

namespace {
constexpr uint32_t kVOBUTimesStart = 12;
constexpr uint32_t kVOBUTimesEnd = 16;
constexpr uint32_t kVOBUTimesVobStart = 44;

void VOBUTimesSetTimeCode(const VOBUTimeRecords& r, uint64_t t27)
{
    r.timeCode.SetFromTotalFrames(CTimeCode::ClockToFrames(int64_t(t27), r.timeCode.format));
}
} // namespace

namespace VOBUTimes {

std::string TableRefusal(uint32_t count, uint32_t maxCount)
{
    if (count >= maxCount)
        return "the VOBU table is full: a title set holds at most " + std::to_string(maxCount) + " VOBUs";
    return "out of memory";
}

void ThrowTableRefused(uint32_t count, uint32_t maxCount)
{
    if (count >= maxCount)
        throw std::length_error(TableRefusal(count, maxCount));
    throw std::bad_alloc();
}

using DiscBytes::GetBE32;
using DiscBytes::PutBE32;

void SetStart(const VOBUTimeRecords& r, uint64_t t27, bool fromLastEnd)
{
    PutBE32(r.pciGI + kVOBUTimesStart, fromLastEnd && r.lastEnd ? r.lastEnd : uint32_t(t27 / 300));
}

void SetEnd(const VOBUTimeRecords& r, uint64_t t27)
{
    r.lastEnd = uint32_t(t27 / 300);
    PutBE32(r.pciGI + kVOBUTimesEnd, r.lastEnd);
}

void UpdateWithPicture(const VOBUTimeRecords& r, uint64_t t27, uint16_t fields, bool noTimeCode, uint32_t frame90,
                       uint8_t& updated, const char* sourceName)
{
    const uint64_t t90 = t27 / 300;
    uint32_t start = GetBE32(r.pciGI + kVOBUTimesStart);
    if (t90 < start) {
        if (fields >= 2 && r.lastEnd && !updated && t90 != r.lastEnd)
            start = r.lastEnd;
        else
            start = uint32_t(t90);
        PutBE32(r.pciGI + kVOBUTimesStart, start);
        if (!noTimeCode) {
            VOBUTimesSetTimeCode(r, t27);
            if (start < GetBE32(r.dsi + kVOBUTimesVobStart))
                PutBE32(r.dsi + kVOBUTimesVobStart, start);
        }
    } else if (GetBE32(r.dsi + kVOBUTimesVobStart) == 0) {
        PutBE32(r.dsi + kVOBUTimesVobStart, start);
    }
    if (t90 < GetBE32(r.pciGI + kVOBUTimesEnd))
        return;
    const double f = frame90;
    MuxerAssertOrThrow(f > 0, sourceName);
    double end = std::floor(double(t90) / f) * f + double(fields) * f / 2.0;
    if (t90 % frame90 != 0)
        end += f / 2.0;
    r.lastEnd = uint32_t(uint64_t(end));
    MuxerAssertOrThrow(r.lastEnd > uint32_t(GetBE32(r.pciGI + kVOBUTimesStart)), sourceName);
    PutBE32(r.pciGI + kVOBUTimesEnd, r.lastEnd);
    updated = 1;
}

void StartWithoutVideo(const VOBUTimeRecords& r, bool noTimeCode)
{
    const uint32_t start = r.lastEnd;
    PutBE32(r.pciGI + kVOBUTimesStart, start);
    if (noTimeCode)
        return;
    VOBUTimesSetTimeCode(r, uint64_t(start) * 300);
    if (GetBE32(r.dsi + kVOBUTimesVobStart) == 0)
        PutBE32(r.dsi + kVOBUTimesVobStart, start);
}

void RaiseEndWithoutVideo(const VOBUTimeRecords& r, uint64_t t27)
{
    const uint64_t t90 = t27 / 300;
    if (t90 > GetBE32(r.pciGI + kVOBUTimesEnd)) {
        r.lastEnd = uint32_t(t90);
        PutBE32(r.pciGI + kVOBUTimesEnd, r.lastEnd);
    }
}

void AdjustEndWithoutVideo(const VOBUTimeRecords& r, uint32_t frame90, const char* sourceName)
{
    MuxerAssertOrThrow(frame90 > 0, sourceName);
    const uint32_t start = GetBE32(r.pciGI + kVOBUTimesStart);
    const int64_t d = int64_t(GetBE32(r.pciGI + kVOBUTimesEnd)) - int64_t(start);
    const uint64_t frames = d < 1 ? 1 : uint64_t((d + frame90 - 1) / frame90);
    const uint64_t minimum = frame90 == 3600 ? 36000 : 36036; // ten frames at 25, twelve at 29.97 per second
    const uint64_t length = std::max<uint64_t>(frames * frame90, minimum);
    r.lastEnd = uint32_t(start + length);
    PutBE32(r.pciGI + kVOBUTimesEnd, r.lastEnd);
}

void MoveLastVideoEnd(uint8_t* pciGI, uint32_t& lastEnd, double t27)
{
    if (!lastEnd)
        return;
    const uint32_t add = uint32_t(t27 / 300.0);
    lastEnd += add;
    PutBE32(pciGI + kVOBUTimesEnd, GetBE32(pciGI + kVOBUTimesEnd) + add);
}

int64_t NthStepVOBU(const std::deque<double>& starts, uint32_t vobuID, int64_t n)
{
    constexpr double kStep = 45045.0;
    if (vobuID >= starts.size())
        return -1;
    const double target = starts[vobuID] + double(n) * kStep;
    if (target < starts.front())
        return -1;
    // The last VOBU starting at or before the target; past the newest one nothing is known.
    const auto after = std::upper_bound(starts.begin(), starts.end(), target);
    if (after == starts.end() && target != starts.back())
        return -1;
    return int64_t(after - starts.begin()) - 1;
}

uint64_t EndSinceFirstStart(const uint8_t* mainPciGI, uint32_t firstStart90)
{
    const uint64_t end = uint64_t(GetBE32(mainPciGI + kVOBUTimesEnd)) * 300;
    const uint64_t first = uint64_t(firstStart90) * 300;
    return end > first ? end - first : 0;
}

} // namespace VOBUTimes
