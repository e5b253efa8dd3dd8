// The motion search kernels, every variant this processor runs side by side: block SADs, the half-pel
// SAD in the picture layout (what one refinement candidate costs) and the interpolation into a block.
// Blocks are taken at varying positions of a 720x480-sized plane, as the search does.
#include "M2V/Kernels.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

using M2V::Kernels;

constexpr int kPitch = 720;
constexpr int kLines = 96;

struct Plane {
    std::vector<uint8_t> bytes;
    Plane() : bytes(size_t(kPitch) * kLines)
    {
        std::mt19937 rng(3);
        for (auto& b : bytes)
            b = uint8_t(rng());
    }
    // Block positions: 64 spread over the plane, each leaving room for 48 lines and 17 bytes.
    const uint8_t* at(int i) const { return bytes.data() + (i * 37 % 40) * kPitch + (i * 97) % (kPitch - 17); }
};

const Plane& plane()
{
    static const Plane p;
    return p;
}

void sad16x16(benchmark::State& state, const Kernels* k)
{
    const Plane& p = plane();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(k->sad_16x16(p.at(i & 63), kPitch, p.at((i + 7) & 63), kPitch));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void sad16x8(benchmark::State& state, const Kernels* k)
{
    const Plane& p = plane();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(k->sad_16x8(p.at(i & 63), 3 * kPitch, p.at((i + 7) & 63), 3 * kPitch));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

// A frame candidate of the refinement: 16 rows in the picture layout with interpolation flags
// (hx, hy) = state.range(0) bits 0 and 1.
void sadHalfPelFrame(benchmark::State& state, const Kernels* k)
{
    const Plane& p = plane();
    const int hx = int(state.range(0) & 1), hy = int(state.range(0) >> 1);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            M2V::sad_hpel_frame(*k, p.at(i & 63), kPitch, p.at((i + 7) & 63), kPitch, i & 1, hx, hy, 1 << 30));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void interpolate16x16(benchmark::State& state, const Kernels* k)
{
    const Plane& p = plane();
    const int hx = int(state.range(0) & 1), hy = int(state.range(0) >> 1);
    alignas(16) uint8_t block[256];
    int i = 0;
    for (auto _ : state) {
        k->interpolate_16(block, 16, p.at(i & 63), kPitch, kPitch, 16, hx, hy);
        benchmark::DoNotOptimize(block);
        benchmark::ClobberMemory();
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

// One vertical position of the coarse search: a 4x4 block against state.range(0) displacements.
void coarseSweep(benchmark::State& state, const Kernels* k)
{
    const Plane& p = plane();
    const int count = int(state.range(0));
    std::vector<uint16_t> out(static_cast<size_t>(M2V::sweep_out_count(count)));
    int i = 0;
    for (auto _ : state) {
        k->sad_4x4_sweep(p.at(i & 63), kPitch, p.at((i + 7) & 63), kPitch, count, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

// Row tables of a 16-row block and of its reference rows around a centre (the search passes the reference
// rows of the picture as one table).
struct WindowRows {
    const uint8_t* src[16];
    const uint8_t* ref[20];
    WindowRows(const Plane& p, int i)
    {
        for (int r = 0; r < 16; ++r)
            src[r] = p.at(i & 63) + r * kPitch;
        const uint8_t* centre = p.at((i + 7) & 63) + 2;
        for (int r = 0; r < 20; ++r)
            ref[r] = centre + r * kPitch;
    }
};

// The full-pel window with its choice (sad_window_5x5_least): the search's pass around a candidate.
void windowLeast(benchmark::State& state, const Kernels* k)
{
    const Plane& p = plane();
    std::vector<WindowRows> tables;
    for (int i = 0; i < 64; ++i)
        tables.emplace_back(p, i);
    int i = 0, centre = 0;
    for (auto _ : state) {
        const WindowRows& t = tables[size_t(i & 63)];
        benchmark::DoNotOptimize(k->sad_window_5x5_least(t.src, t.ref, 0, &centre));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

// The eight half-pel neighbours of a frame block with their choice (sad_half_pel_8_least).
void halfPelLeast(benchmark::State& state, const Kernels* k)
{
    const Plane& p = plane();
    std::vector<WindowRows> tables;
    for (int i = 0; i < 64; ++i)
        tables.emplace_back(p, i);
    int i = 0;
    for (auto _ : state) {
        const WindowRows& t = tables[size_t(i & 63)];
        benchmark::DoNotOptimize(k->sad_half_pel_8_least(t.src, t.ref, 0));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

[[maybe_unused]] const int registered = [] {
    for (const Kernels* k : M2V::available_kernels()) {
        const std::string v = std::string("/") + k->name;
        benchmark::RegisterBenchmark(("M2VKernels/Sad16x16" + v).c_str(), sad16x16, k);
        benchmark::RegisterBenchmark(("M2VKernels/Sad16x8" + v).c_str(), sad16x8, k);
        // Modes 0 (full-pel), 1 (horizontal), 2 (vertical), 3 (both).
        benchmark::RegisterBenchmark(("M2VKernels/SadHalfPelFrame" + v).c_str(), sadHalfPelFrame, k)->DenseRange(0, 3);
        benchmark::RegisterBenchmark(("M2VKernels/Interpolate16x16" + v).c_str(), interpolate16x16, k)->Arg(1)->Arg(3);
        benchmark::RegisterBenchmark(("M2VKernels/CoarseSweep" + v).c_str(), coarseSweep, k)->Arg(9)->Arg(25)->Arg(49);
        benchmark::RegisterBenchmark(("M2VKernels/WindowLeast" + v).c_str(), windowLeast, k);
        benchmark::RegisterBenchmark(("M2VKernels/HalfPelLeast" + v).c_str(), halfPelLeast, k);
    }
    return 0;
}();

} // namespace
