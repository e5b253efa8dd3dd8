// Runs the fuzzers of the MPEG audio frame parser and of the MPEG video parser as the import drives
// them, for a fixed number of inputs each, seeded with ffmpeg-made layer II audio and MPEG-1 and MPEG-2
// video (progressive, interlaced, closed and open groups) and copies of them cut and with flipped bits.
#include "../MediaFuzzRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::vector<std::vector<uint8_t>> ffmpegSeeds(const std::vector<std::string>& commands, const std::string& name)
{
    M2VTest::TempDir dir;
    std::vector<std::vector<uint8_t>> seeds;
    uint32_t random = 5;
    for (const std::string& command : commands) {
        const std::filesystem::path out = dir.path / name;
        EXPECT_EQ(0, M2VTest::run("ffmpeg -v error -y " + command + " '" + out.string() + "'")) << command;
        const std::vector<uint8_t> bytes = M2VTest::readFile(out);
        if (bytes.empty())
            continue;
        seeds.push_back(bytes);
        MediaFuzz::addDamaged(seeds, bytes, random++);
    }
    return seeds;
}

} // namespace

TEST(MPEGStreamFuzz, AudioFramesRunBriefly)
{
    const auto fuzzer = FuzzRun::find("MPEGAudioParserFuzzer");
    if (!fuzzer)
        GTEST_SKIP() << FuzzRun::kNotBuilt;
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not available";
    auto seeds = ffmpegSeeds({"-f lavfi -i sine=frequency=440:sample_rate=48000:duration=0.2 -ac 2 -c:a mp2 -b:a 192k -f mp2",
                              "-f lavfi -i sine=frequency=1000:sample_rate=48000:duration=0.1 -ac 1 -c:a mp2 -b:a 64k -f mp2",
                              "-f lavfi -i sine=sample_rate=44100:duration=0.1 -c:a mp2 -f mp2"},
                             "a.mp2");
    ASSERT_FALSE(seeds.empty());
    // Leading bytes before the first frame, and a free-format header.
    std::vector<uint8_t> led(37, 0x5A);
    led.insert(led.end(), seeds[0].begin(), seeds[0].end());
    seeds.push_back(led);
    seeds.push_back({0xFF, 0xFD, 0x04, 0x44, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    FuzzRun::run(*fuzzer, seeds, 2000, 16384);
}

TEST(MPEGStreamFuzz, VideoStreamsAsTheImportReadsThemRunBriefly)
{
    const auto fuzzer = FuzzRun::find("MPEGVideoImportFuzzer");
    if (!fuzzer)
        GTEST_SKIP() << FuzzRun::kNotBuilt;
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not available";
    const std::string source = "-f lavfi -i testsrc2=size=352x240:rate=30000/1001 -frames:v 5 -q:v 25 ";
    auto seeds = ffmpegSeeds({source + "-c:v mpeg2video -g 3 -bf 1 -f mpeg2video",
                              source + "-c:v mpeg2video -g 4 -bf 2 -flags +ildct+ilme -f mpeg2video",
                              source + "-c:v mpeg2video -g 2 -bf 0 -flags +cgop -sc_threshold 1000000000 -f mpeg2video",
                              source + "-c:v mpeg1video -g 3 -bf 1 -f mpeg1video"},
                             "v.m2v");
    ASSERT_FALSE(seeds.empty());
    FuzzRun::run(*fuzzer, seeds, 2500, 65536);
}
