// Runs one libFuzzer target (built with clang, beside the test program) for a fixed number of inputs over
// the seeds a test gives: a bounded amount of work, not a time limit. The fuzzer inherits the sanitizer
// settings of the test run, leak checking included. VANTARO_FUZZ_SEEDS names a folder that keeps each
// fuzzer's seeds (in a folder of its name) for a longer run by hand: <fuzzer> -max_total_time=600
// <folder>/<fuzzer> (docs/build.md).
//
//     const auto fuzzer = FuzzRun::find("SomeFuzzer");
//     if (!fuzzer)
//         GTEST_SKIP() << FuzzRun::kNotBuilt;
//     ... make the seeds ...
//     ASSERT_NO_FATAL_FAILURE(FuzzRun::run(*fuzzer, seeds, 20000, 4096));
#pragma once

#include "FuzzRunCheck.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace FuzzRun {

inline constexpr const char* kNotBuilt = "fuzzer not built (needs clang and its fuzzer runtime)";

// The fuzzer of that name beside the test program; none when it is not there. A build that makes the
// fuzzers (VANTARO_FUZZERS_BUILT) has it missing as a failure; the test skips in either case.
inline std::optional<std::filesystem::path> find(const char* name)
{
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
    if (std::filesystem::exists(exe))
        return exe;
#ifdef VANTARO_FUZZERS_BUILT
    ADD_FAILURE() << "the build makes the fuzzer, but it is missing: " << exe;
#endif
    return std::nullopt;
}

namespace detail {

inline std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A folder of its own under the system's temporary folder, removed with its files at the end.
struct TempFolder {
    std::filesystem::path path;
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantaro-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

inline void writeSeed(const std::filesystem::path& file, const char* data, size_t size)
{
    std::ofstream out(file, std::ios::binary);
    out.write(data, std::streamsize(size));
    out.close();
    ASSERT_TRUE(out) << "cannot write the seed " << file;
}

} // namespace detail

// Runs the fuzzer for `runs` inputs of at most `maxLength` bytes (-seed=1, so the same inputs each time)
// over the seeds, any range of byte containers with data() and size() (QByteArray, std::string,
// std::vector<uint8_t>). It passes when the fuzzer ends normally with status 0 after at least `runs` inputs.
template <typename Seeds>
void run(const std::filesystem::path& exe, const Seeds& seeds, unsigned long runs, size_t maxLength)
{
    ASSERT_FALSE(std::empty(seeds)) << "no seeds for " << exe.filename();
    detail::TempFolder corpus;
    ASSERT_FALSE(corpus.path.empty()) << "cannot make a temporary folder";
    const char* kept = std::getenv("VANTARO_FUZZ_SEEDS");
    const std::filesystem::path keep = kept && *kept ? std::filesystem::path(kept) / exe.filename() : std::filesystem::path();
    if (!keep.empty()) {
        std::error_code error;
        std::filesystem::create_directories(keep, error);
        ASSERT_FALSE(error) << "cannot make " << keep << ": " << error.message();
    }
    size_t n = 0;
    for (const auto& seed : seeds) {
        const char* data = reinterpret_cast<const char*>(std::data(seed));
        const size_t size = size_t(std::size(seed));
        for (const std::filesystem::path& folder : {corpus.path, keep})
            if (!folder.empty())
                ASSERT_NO_FATAL_FAILURE(detail::writeSeed(folder / std::to_string(n), data, size));
        ++n;
    }
    const std::string command = detail::quoted(exe.string()) + " -runs=" + std::to_string(runs) +
                                " -seed=1 -max_len=" + std::to_string(maxLength) + " " +
                                detail::quoted(corpus.path.string()) + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr) << "cannot start " << exe;
    std::string output;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    const int status = ::pclose(pipe);
    const std::string tail = output.size() > 4000 ? output.substr(output.size() - 4000) : output;
    EXPECT_TRUE(WIFEXITED(status)) << exe.filename() << " did not end normally (status " << status << ")\n" << tail;
    if (WIFEXITED(status))
        EXPECT_EQ(WEXITSTATUS(status), 0) << exe.filename() << "\n" << tail;
    EXPECT_TRUE(FuzzRunCheck::ranAtLeast(output, runs)) << exe.filename() << "\n" << tail;
}

} // namespace FuzzRun
