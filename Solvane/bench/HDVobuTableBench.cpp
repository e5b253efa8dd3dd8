// Lookups in the VOBU table of a two-hour, two-angle HD title (15,000 VOBUs: 7,500 per angle of 0.96 s,
// interleaved two VOBUs per unit) as the HD DVD compiler makes them while it builds cells, time maps
// and address maps, next to the same lookups in the DVD-Video table (CVobuTable) on the same entries.
// Usage: SolvaneHDVobuTableBench [LOOKUPS]
// Prints the time per lookup (best of three runs) and the ratio HD table / DVD-Video table.
#include "Compiler/CVobuTable.h"
#include "HDDVDMuxer/HDVobuTable.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kPerAngle = 7500;
constexpr uint64_t kVobuSCR = 25920000; // 0.96 s at 27 MHz
constexpr uint32_t kVobuBlocks = 300;

// Nanoseconds per call, the best of three runs over the arguments.
double Time(const std::vector<uint64_t>& args, const std::function<uint32_t(uint64_t)>& call, uint64_t& sink)
{
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        for (uint64_t a : args)
            sink += call(a);
        const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / double(args.size());
        best = std::min(best, ns);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const size_t lookups = argc > 1 ? size_t(std::max(1, std::atoi(argv[1]))) : 2000;
    CHDVobuTable hd(kTimeCode2997);
    CVobuTable sd(kTimeCode2997);
    uint32_t block = 0;
    for (uint32_t unit = 0; unit < kPerAngle / 2; ++unit)
        for (uint16_t angle = 0; angle < 2; ++angle)
            for (uint32_t v = 0; v < 2; ++v) {
                const uint64_t start = uint64_t(unit * 2 + v) * kVobuSCR;
                if (hd.AppendVobu(block, start, uint16_t(1), uint16_t(1), uint16_t(1)) != 0 ||
                    sd.AppendVobu(block, start, 1, 1, 1) != 0) {
                    std::fprintf(stderr, "out of memory\n");
                    return 1;
                }
                block += kVobuBlocks;
            }
    const uint64_t end = uint64_t(kPerAngle) * kVobuSCR;
    hd.SetTotalBlocks(block);
    hd.SetEndSCR(end);
    sd.SetTotalBlocks(block);
    sd.SetEndSCR(end);

    std::mt19937_64 random(7);
    std::vector<uint64_t> times(lookups), blocks(lookups);
    for (size_t i = 0; i < lookups; ++i) {
        times[i] = random() % end;
        blocks[i] = random() % block;
    }
    uint64_t sink = 0;
    const double hdAt = Time(times, [&](uint64_t t) { return hd.GetIndexAtSCR(t); }, sink);
    const double sdAt = Time(times, [&](uint64_t t) { return sd.GetIndexAtSCR(t); }, sink);
    const double hdStop = Time(times, [&](uint64_t t) { return hd.GetStopIndexAtSCR(t); }, sink);
    const double sdStop = Time(times, [&](uint64_t t) { return sd.GetStopIndexAtSCR(t); }, sink);
    const double hdBlock = Time(blocks, [&](uint64_t b) { return hd.GetIndexAtBlock(uint32_t(b)); }, sink);
    // The compiler's time map: one lookup per second of the title.
    std::vector<uint64_t> seconds;
    for (uint64_t t = 0; t < end; t += 27000000)
        seconds.push_back(t);
    const double hdMap = Time(seconds, [&](uint64_t t) { return hd.GetIndexAtSCR(t); }, sink) * double(seconds.size());

    std::printf("VOBUs %u (two angles), lookups %zu\n", hd.GetNumVobus(), lookups);
    std::printf("GetIndexAtSCR      HD %10.0f ns  DVD-Video %10.0f ns  ratio %.2f\n", hdAt, sdAt, hdAt / sdAt);
    std::printf("GetStopIndexAtSCR  HD %10.0f ns  DVD-Video %10.0f ns  ratio %.2f\n", hdStop, sdStop, hdStop / sdStop);
    std::printf("GetIndexAtBlock    HD %10.0f ns\n", hdBlock);
    std::printf("time map (%zu lookups, one per second) %.1f ms\n", seconds.size(), hdMap / 1e6);
    std::printf("(checksum %llu)\n", static_cast<unsigned long long>(sink));
    return 0;
}
