// Seeds for the media parsers' libFuzzer targets, which run through FuzzRun (Platform/tests/Support).
#pragma once

#include "../../../Platform/tests/Support/FuzzRun.h"
#include "M2V/M2VTestSupport.h"

#include <cstdint>
#include <vector>

namespace MediaFuzz {

// Copies of a seed cut short and with flipped bits, the first `keep` bytes left alone (a header the
// fuzzer reads of its own).
inline void addDamaged(std::vector<std::vector<uint8_t>>& seeds, const std::vector<uint8_t>& seed, uint32_t random,
                       size_t keep = 0)
{
    if (seed.size() <= keep + 1)
        return;
    auto next = [&random] { return random = random * 1103515245u + 12345u, random >> 8; };
    std::vector<uint8_t> cut(seed.begin(), seed.begin() + std::ptrdiff_t(keep + 1 + next() % (seed.size() - keep - 1)));
    std::vector<uint8_t> flipped = seed;
    for (int i = 0; i < 8; ++i)
        flipped[keep + next() % (seed.size() - keep)] ^= uint8_t(1u << (next() % 8));
    seeds.push_back(std::move(cut));
    seeds.push_back(std::move(flipped));
}

} // namespace MediaFuzz
