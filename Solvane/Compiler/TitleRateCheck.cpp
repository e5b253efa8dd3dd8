#include "Compiler/TitleRateCheck.h"

#include "Muxer/MuxerPackRules.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace TitleRateCheck {

namespace {
constexpr double kPack = 2048.0;
constexpr double kVideoPayload = 2025.0;
constexpr double kAudioPayload = 2020.0;
constexpr double kNavigationBitsPerSecond = kPack * 8.0;

struct Due {
    uint64_t time90;
    const SubtitleUnit* unit;
};
} // namespace

uint32_t UnitPacks(uint32_t bytes)
{
    return bytes ? MuxerPackRules::SubPicPacksLeft(bytes, 0) : 0;
}

Verdict Judge(const Title& title)
{
    Verdict verdict;
    const double mux = title.angles > 1 ? kAngleBlockRate : kTitleRate;
    verdict.muxBitRate = mux;
    double audio = 0, audioOnDisc = 0;
    for (const double rate : title.audioBitRates) {
        audio += rate;
        audioOnDisc += rate * kPack / kAudioPayload;
    }
    const double videoOnDisc = title.videoBitRate * kPack / kVideoPayload;

    // The time by which each unit must have arrived.
    std::vector<const SubtitleUnit*> byTime;
    for (const SubtitleUnit& unit : title.units)
        if (unit.bytes)
            byTime.push_back(&unit);
    std::stable_sort(byTime.begin(), byTime.end(),
                     [](const SubtitleUnit* a, const SubtitleUnit* b) { return a->time90 < b->time90; });
    std::vector<Due> due;
    due.reserve(byTime.size());
    uint64_t firstCellPacks = 0;
    uint32_t streamPacks[32] = {};
    uint32_t mostPacks = 0;
    for (size_t i = 0; i < byTime.size();) {
        // The units of one time together: the lead counts every pack due by it.
        size_t end = i;
        while (end < byTime.size() && byTime[end]->time90 == byTime[i]->time90)
            ++end;
        for (size_t k = i; k < end; ++k)
            if (byTime[k]->firstCell) {
                const uint32_t packs = UnitPacks(byTime[k]->bytes);
                firstCellPacks += packs;
                uint32_t& n = streamPacks[byTime[k]->stream & 31];
                n += packs;
                mostPacks = std::max(mostPacks, n);
            }
        const uint64_t waits = mostPacks > 10 ? (mostPacks - 1) / 10 : 0;
        const uint64_t lead = MuxerPackRules::SubPicLeadTicks90(firstCellPacks, waits, mux / 8.0) + title.frameTicks90;
        for (size_t k = i; k < end; ++k)
            due.push_back({byTime[k]->firstCell ? std::max(byTime[k]->time90, lead) : byTime[k]->time90, byTime[k]});
        i = end;
    }
    std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.time90 < b.time90; });

    // Every time a unit is due by: what the angle must have carried by then.
    double fitting = mux - audio - kNamedRateMargin; // the multiplexer's own check of video and audio
    uint64_t bytes = 0;
    uint32_t units = 0;
    std::set<uint32_t> streams;
    for (size_t i = 0; i < due.size();) {
        const uint64_t time = due[i].time90;
        for (; i < due.size() && due[i].time90 == time; ++i) {
            bytes += uint64_t(UnitPacks(due[i].unit->bytes)) * 2048u;
            ++units;
            streams.insert(due[i].unit->stream);
        }
        if (time == 0)
            continue;
        const double seconds = double(time) / 90000.0;
        const double subtitles = double(bytes) * 8.0 / seconds;
        const double needed = videoOnDisc + audioOnDisc + kNavigationBitsPerSecond + subtitles;
        const double room = (mux - audioOnDisc - kNavigationBitsPerSecond - subtitles) * kVideoPayload / kPack;
        fitting = std::min(fitting, room - kNamedRateMargin);
        if (verdict.fits && needed > mux) {
            verdict.fits = false;
            verdict.time90 = time;
            verdict.units = units;
            verdict.streams = uint32_t(streams.size());
            verdict.subtitleBytes = bytes;
            verdict.neededBitRate = needed;
        }
    }
    verdict.fittingVideoBitRate = fitting > 0 ? std::floor(fitting / 100000.0) * 100000.0 : 0.0;
    return verdict;
}

} // namespace TitleRateCheck
