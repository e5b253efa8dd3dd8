// Runs one of the media parsers' libFuzzer targets (built with clang, beside the test program) for a
// fixed number of inputs over the seeds given: a bounded amount of work, not a time limit. The fuzzer
// inherits the sanitizer settings of the test run, leak checking included. VANTARO_FUZZ_SEEDS names a
// folder that keeps each fuzzer's seeds (in a folder of its name) for a longer run by hand.
#pragma once

#include "../../../Platform/tests/Support/FuzzRunCheck.h"
#include "M2V/M2VTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace MediaFuzz {

inline void run(const char* name, const std::vector<std::vector<uint8_t>>& seeds, unsigned long runs, size_t maxLength)
{
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
    if (!std::filesystem::exists(exe)) {
#ifdef VANTARO_FUZZERS_BUILT
        FAIL() << "the build makes the fuzzer, but it is missing: " << exe;
#else
        GTEST_SKIP() << "fuzzer not built (needs clang and its fuzzer runtime)";
#endif
    }
    ASSERT_FALSE(seeds.empty());
    M2VTest::TempDir dir;
    const std::filesystem::path corpus = dir.path / "corpus";
    std::filesystem::create_directory(corpus);
    const char* kept = std::getenv("VANTARO_FUZZ_SEEDS");
    const std::filesystem::path keep = kept && *kept ? std::filesystem::path(kept) / name : std::filesystem::path();
    if (!keep.empty())
        std::filesystem::create_directories(keep);
    for (size_t n = 0; n < seeds.size(); ++n)
        for (const std::filesystem::path& folder : {corpus, keep})
            if (!folder.empty())
                std::ofstream(folder / std::to_string(n), std::ios::binary)
                    .write(reinterpret_cast<const char*>(seeds[n].data()), std::streamsize(seeds[n].size()));
    const std::string command = "'" + exe.string() + "' -runs=" + std::to_string(runs) + " -seed=1 -max_len=" +
                                std::to_string(maxLength) + " '" + corpus.string() + "' 2>&1 | tail -40";
    const std::string output = M2VTest::runCapture(command);
    EXPECT_TRUE(FuzzRunCheck::ranAtLeast(output, runs)) << output;
}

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
