// Runs the syntax parser's libFuzzer target (built with clang) for a fixed number of inputs, seeded
// with ffmpeg-made streams, cut and with flipped bytes: a bounded amount of work, not a time limit.
#include "M2V/M2VTestSupport.h"
#include "../../../../Platform/tests/Support/FuzzRun.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(StreamParserFuzz, RunsBrieflyOverCutAndFlippedStreams)
{
    const auto fuzzer = FuzzRun::find("StreamParserFuzzer");
    if (!fuzzer)
        GTEST_SKIP() << FuzzRun::kNotBuilt;
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not available";
    M2VTest::TempDir dir;
    std::vector<std::vector<uint8_t>> seeds;
    const char* kinds[] = { "-g 3 -bf 1", "-g 4 -bf 2 -flags +ildct+ilme", "-g 1 -bf 0" };
    std::mt19937 random(7);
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
            seeds.push_back(std::move(seed));
        }
    }
    FuzzRun::run(*fuzzer, seeds, 20000, 65536);
}

} // namespace
