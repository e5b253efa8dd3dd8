// Runs the syntax parser's libFuzzer target (built with clang) for a fixed number of inputs, seeded
// with ffmpeg-made streams, cut and with flipped bytes: a bounded amount of work, not a time limit.
#include "M2V/M2VTestSupport.h"
#include "../../../../Platform/tests/Support/FuzzRunCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

TEST(StreamParserFuzz, RunsBrieflyOverCutAndFlippedStreams)
{
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "StreamParserFuzzer";
    if (!std::filesystem::exists(exe)) {
#ifdef VANTARO_FUZZERS_BUILT
        FAIL() << "the build makes the fuzzer, but it is missing: " << exe;
#else
        GTEST_SKIP() << "fuzzer not built (needs clang and its fuzzer runtime)";
#endif
    }
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not available";
    M2VTest::TempDir dir;
    const std::filesystem::path corpus = dir.path / "corpus";
    std::filesystem::create_directory(corpus);
    const char* kinds[] = { "-g 3 -bf 1", "-g 4 -bf 2 -flags +ildct+ilme", "-g 1 -bf 0" };
    std::mt19937 random(7);
    int n = 0;
    for (const char* kind : kinds) {
        const std::string stream = (dir.path / "s.m2v").string();
        ASSERT_EQ(0, M2VTest::run("ffmpeg -v error -y -f lavfi -i testsrc2=size=176x120:rate=30000/1001 -frames:v 4 "
                                  "-c:v mpeg2video -q:v 20 "
                                  + std::string(kind) + " -f mpeg2video '" + stream + "'"));
        const std::vector<uint8_t> bytes = M2VTest::readFile(stream);
        for (int variant = 0; variant < 4; ++variant) {
            std::vector<uint8_t> seed = { uint8_t(variant), uint8_t(random()) };
            seed.insert(seed.end(), bytes.begin(), bytes.end());
            if (variant >= 2)
                seed.resize(2 + random() % bytes.size()); // cut
            if (variant % 2)
                for (int flips = 0; flips < 8; ++flips)
                    seed[2 + random() % (seed.size() - 2)] ^= uint8_t(1 << (random() % 8));
            std::ofstream(corpus / std::to_string(n++), std::ios::binary)
                .write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
        }
    }
    // The fuzzer inherits the sanitizer settings of the test run, leak checking included.
    const std::string command = "'" + exe.string() + "' -runs=20000 -seed=1 -max_len=65536 '" + corpus.string()
                                + "' 2>&1 | tail -40";
    const std::string output = M2VTest::runCapture(command);
    EXPECT_TRUE(FuzzRunCheck::ranAtLeast(output, 20000)) << output;
}

} // namespace
