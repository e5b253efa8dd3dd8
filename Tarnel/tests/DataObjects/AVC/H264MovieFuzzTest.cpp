// Runs the H.264 movie fuzzer and the unit fuzzer for a fixed number of inputs each, seeded with libx264 streams made by ffmpeg
// (progressive with B-frames at 240 lines, interlaced with picture-timing SEI at 480, one without
// B-frames and with an HRD), one with the decoder configuration record of ffmpeg's own movie in front, and copies of
// them cut and with flipped bits.
#include "../MediaFuzzRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The payload of the first 'avcC' box of a movie file; empty without one.
std::vector<uint8_t> avcCOf(const std::vector<uint8_t>& movie)
{
    static const char kType[] = "avcC";
    for (size_t i = 4; i + 4 <= movie.size(); ++i)
        if (std::equal(kType, kType + 4, movie.begin() + std::ptrdiff_t(i))) {
            const size_t size = size_t(movie[i - 4]) << 24 | size_t(movie[i - 3]) << 16 | size_t(movie[i - 2]) << 8 | movie[i - 1];
            if (size < 8 || i - 4 + size > movie.size())
                return {};
            return std::vector<uint8_t>(movie.begin() + std::ptrdiff_t(i + 4), movie.begin() + std::ptrdiff_t(i - 4 + size));
        }
    return {};
}

} // namespace

TEST(H264MovieFuzz, BothRunBrieflyOverX264StreamsCutAndFlipped)
{
    const auto movieFuzzer = FuzzRun::find("H264MovieFuzzer");
    const auto unitFuzzer = FuzzRun::find("H264UnitFuzzer");
    if (!movieFuzzer || !unitFuzzer)
        GTEST_SKIP() << FuzzRun::kNotBuilt;
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not available";
    M2VTest::TempDir dir;
    struct Kind {
        uint8_t flags; // the fuzzer's first byte: prefix size and picture size
        const char* source;
        const char* options;
    };
    const Kind kinds[] = {
        {0x16, "testsrc2=size=352x240:rate=30000/1001", "-profile:v main -bf 2 -x264-params keyint=3:scenecut=0"},
        {0x1E, "testsrc2=size=720x480:rate=30000/1001",
         "-profile:v high -bf 1 -flags +ildct+ilme -top 1 -x264-params keyint=2:scenecut=0:tff=1:pic-struct=1"},
        // With an HRD: buffering-period SEI of the source's own.
        {0x16, "testsrc2=size=352x240:rate=30000/1001",
         "-bf 0 -b:v 200k -maxrate 200k -bufsize 400k -x264-params keyint=2:scenecut=0:nal-hrd=vbr"},
    };
    std::vector<std::vector<uint8_t>> seeds;
    uint32_t random = 11;
    for (const Kind& kind : kinds) {
        const std::string stream = (dir.path / "s.264").string();
        ASSERT_EQ(0, M2VTest::run("ffmpeg -v error -y -f lavfi -i " + std::string(kind.source) +
                                  " -frames:v 4 -c:v libx264 -preset veryfast -crf 51 -pix_fmt yuv420p " + kind.options +
                                  " -f h264 '" + stream + "'"));
        std::vector<uint8_t> seed{kind.flags};
        const std::vector<uint8_t> bytes = M2VTest::readFile(stream);
        ASSERT_FALSE(bytes.empty());
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        seeds.push_back(seed);
        MediaFuzz::addDamaged(seeds, seed, random++, 1);
    }
    // ffmpeg's own record in front of the first stream (the fuzzer's first bit set).
    const std::string movie = (dir.path / "m.mp4").string();
    ASSERT_EQ(0, M2VTest::run("ffmpeg -v error -y -f h264 -i '" + (dir.path / "s.264").string() + "' -c copy '" + movie + "'"));
    const std::vector<uint8_t> avcC = avcCOf(M2VTest::readFile(movie));
    ASSERT_FALSE(avcC.empty());
    std::vector<uint8_t> withRecord{0x17};
    withRecord.insert(withRecord.end(), avcC.begin(), avcC.end());
    const std::vector<uint8_t> stream = M2VTest::readFile(dir.path / "s.264");
    withRecord.insert(withRecord.end(), stream.begin(), stream.end());
    seeds.push_back(withRecord);
    // Every input of the movie fuzzer opens a movie through the media layer: tens of inputs a second.
    ASSERT_NO_FATAL_FAILURE(FuzzRun::run(*movieFuzzer, seeds, 200, 65536));
    FuzzRun::run(*unitFuzzer, seeds, 20000, 65536);
}
