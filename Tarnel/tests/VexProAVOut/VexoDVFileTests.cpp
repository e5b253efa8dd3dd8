// End to end: vexo-dv-write turns test-source pictures and a tone into NTSC and PAL DV files through the
// compressor and the DV write hook; ffprobe and ffmpeg read them back without errors, with the picture
// size, the time codes and 48 kHz audio whose samples are exactly the tone.
#include "M2V/M2VTestSupport.h"
#include "VexProAVOut/VexoDVFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

} // namespace

TEST(VexoDVFile, NTSCAndPALFilesReadBackWithTheTone)
{
    ASSERT_TRUE(M2VTest::haveFFmpeg());
    M2VTest::TempDir dir;
    struct Case {
        bool pal;
        int height;
        size_t frameSize;
        int frames;
        size_t samples;
        const char* rate;
    };
    for (const Case c : { Case { false, 480, 120000, 60, 96096, "30000/1001" }, Case { true, 576, 144000, 50, 96000, "25/1" } }) {
        SCOPED_TRACE(c.pal ? "PAL" : "NTSC");
        const std::filesystem::path dv = dir.path / (c.pal ? "pal.dv" : "ntsc.dv");
        ASSERT_EQ(0, M2VTest::run(std::string(VEXO_DV_WRITE_TOOL) + (c.pal ? " --pal" : "") + " --seconds 2 --tone 1000 "
                                  + quoted(dv) + " > /dev/null"));
        const std::vector<uint8_t> file = M2VTest::readFile(dv);
        ASSERT_EQ(c.frameSize * c.frames, file.size());

        const std::string streams = M2VTest::runCapture(
            "ffprobe -v error -show_entries stream=codec_name,width,height,r_frame_rate,sample_rate,channels -of csv=p=0 " + quoted(dv));
        EXPECT_EQ("dvvideo,720," + std::to_string(c.height) + "," + c.rate + "\npcm_s16le,48000,2,0/0\n", streams);
        EXPECT_EQ("", M2VTest::runCapture("ffmpeg -nostdin -v error -i " + quoted(dv) + " -f null - 2>&1"))
            << "ffmpeg reads the whole file without an error";

        // Audio: exactly the tone, left round(16383 sin), right its negation, in one unbroken run.
        const std::filesystem::path pcm = dir.path / "audio.raw";
        ASSERT_EQ(0, M2VTest::run("ffmpeg -nostdin -v error -y -i " + quoted(dv) + " -map 0:a -f s16le " + quoted(pcm)));
        const std::vector<uint8_t> audio = M2VTest::readFile(pcm);
        ASSERT_EQ(c.samples * 4, audio.size());
        size_t wrong = 0;
        for (size_t i = 0; i < c.samples; ++i) {
            int16_t left, right;
            std::memcpy(&left, &audio[4 * i], 2);
            std::memcpy(&right, &audio[4 * i + 2], 2);
            const long expected = std::lround(16383.0 * std::sin(2 * 3.14159265358979323846 * 1000.0 * double(i) / 48000.0));
            wrong += (left != expected || right != -expected) ? 1 : 0;
        }
        EXPECT_EQ(0u, wrong);

        // Video: the test source's black and white squares, and every frame's number as its time code.
        const std::filesystem::path yuv = dir.path / "first.uyvy";
        ASSERT_EQ(0, M2VTest::run("ffmpeg -nostdin -v error -y -i " + quoted(dv) + " -frames:v 1 -pix_fmt uyvy422 -f rawvideo " + quoted(yuv)));
        const std::vector<uint8_t> picture = M2VTest::readFile(yuv);
        ASSERT_EQ(size_t(720 * 2 * c.height), picture.size());
        EXPECT_NEAR(16, picture[150 * 1440 + 150 * 2 + 1], 6) << "black square";
        EXPECT_NEAR(235, picture[150 * 1440 + 550 * 2 + 1], 6) << "white square";
        for (int f = 0; f < c.frames; ++f) {
            std::vector<uint8_t> frame(file.begin() + std::ptrdiff_t(f * c.frameSize), file.begin() + std::ptrdiff_t((f + 1) * c.frameSize));
            VexoDVFrameMinder minder(frame.data(), frame.size());
            ASSERT_EQ(VexoDVFrameMinder::kConsumerDV, minder.type()) << f;
            ASSERT_EQ(!c.pal, minder.isNTSC());
            ASSERT_EQ(f, minder.GetFrameNumber());
        }
    }
    EXPECT_NE(0, M2VTest::run(std::string(VEXO_DV_WRITE_TOOL) + " --rate 22050 " + quoted(dir.path / "bad.dv") + " 2> /dev/null"));
}
