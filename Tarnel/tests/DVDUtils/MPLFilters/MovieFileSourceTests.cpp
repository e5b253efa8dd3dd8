// One movie file's first video track as a graph source: the pin per video track, a stretch of the
// movie placed at a segment start, seeks clamped to the stretch, and stepping by the frame period when
// several video tracks make the movie's own time the one followed.
#include "DVDUtils/MPLFilters/VimoreelFileSourceFilter.h"
#include "../EncodingBridge/EncodingFixtures.h"
#include "../MediaPipeline/MPLTestChain.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace EncodingFixtures;

namespace {

constexpr uint64_t kMovieFrame = 900900;

int lumaIndex(const std::vector<uint8_t>& frame, uint32_t rowBytes, uint32_t height)
{
    const uint8_t y = frame[rowBytes * (height / 2) + 4 * 8 + 1];
    return int(std::lround((int(y) - 16) / 3.0));
}

class MovieFileSource : public FixtureSuite<MovieFileSource> {
public:
    static bool makeFixtures()
    {
        const QStringList grey = lavfi("color=c=gray:s=32x16:r=30000/1001,format=yuv420p,geq=lum='16+3*N':cb=128:cr=128");
        // Sound shorter than the pictures, so that the pictures end the movie.
        const QStringList tone{"-f", "lavfi", "-t", "0.5", "-i", "sine=frequency=440:sample_rate=48000"};
        // Frames 0-19; the sound track comes first, so the video track has identifier 2.
        return ffmpeg(grey + tone +
                      QStringList{"-map", "1:a", "-map", "0:v", "-frames:v", "20", "-c:v", "libx264", "-qp", "0",
                                  "-bf", "2", "-c:a", "aac", path("soundfirst.mp4")}) &&
               // Two video tracks with a sample every two seconds.
               ffmpeg(lavfi("color=c=gray:s=32x16:r=1/2,format=yuv420p,geq=lum='16+3*N':cb=128:cr=128") +
                      lavfi("color=c=gray:s=32x16:r=1/2,format=yuv420p") +
                      QStringList{"-map", "0:v", "-map", "1:v", "-frames:v", "2", "-c:v", "libx264", "-qp", "0",
                                  "-video_track_timescale", "30000", path("twotracks.mp4")});
    }
};

MPLParams configFor(const QString& file, std::initializer_list<std::pair<const char*, const char*>> strings = {})
{
    MPLParams config;
    config.setString("fileName", file.toStdString());
    for (const auto& [key, value] : strings)
        config.setString(key, value);
    return config;
}

} // namespace

TEST_F(MovieFileSource, OnePinForTheFirstVideoTrack)
{
    VimoreelFileSourceFilter filter;
    ASSERT_EQ(0, filter.configure(configFor(path("soundfirst.mp4"))));
    std::vector<std::string> names;
    filter.getOutputPinNames(names);
    EXPECT_EQ(std::vector<std::string> { "Track 2 (video)" }, names);
    EXPECT_EQ(-1, filter.setPlaybackRate(0.5));
    EXPECT_EQ(0, filter.setPlaybackRate(1.0));
    EXPECT_EQ(-1, filter.setTimeFormat(kMPLTimeFormatFrames));

    VimoreelFileSourceFilter missing;
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, missing.configure(configFor(path("missing.mov"))));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("missing.mov"));
    EXPECT_EQ(nullptr, missing.videoPin());
}

TEST_F(MovieFileSource, ConnectionReadsTheStretchAndRefusesBadValues)
{
    const struct {
        std::initializer_list<std::pair<const char*, const char*>> strings;
        int result;
        uint64_t in, out;
    } cases[] = {
        { { { "inPTS", "900900" }, { "outPTS", "450450" } }, 0, 450450, 450450 },
        { { { "inPTS", "1801800" } }, 0, 1801800, 18018000 }, // out: the movie's duration
        { { { "colorFormat", "yuvs" } }, -1, 0, 0 },
        { { { "inPTS", "12 frames" } }, -1, 0, 0 },
    };
    for (const auto& c : cases) {
        MPLTestChain chain;
        chain.add("VimoreelFileSourceFilter", configFor(path("soundfirst.mp4"), c.strings)).capture();
        ASSERT_TRUE(chain.configured);
        EXPECT_EQ(c.result, chain.connect());
        if (c.result != 0)
            continue;
        auto* pin = dynamic_cast<VimoreelFileSourceFilter*>(chain.filter(0))->videoPin();
        EXPECT_EQ(c.in, pin->inPoint());
        EXPECT_EQ(c.out, pin->outPoint());
    }
}

TEST_F(MovieFileSource, PlaysAStretchFromTheSegmentStartAndSeeksInsideIt)
{
    MPLTestChain chain;
    chain.add("VimoreelFileSourceFilter", configFor(path("soundfirst.mp4"), { { "inPTS", "4504500" },
                                                                              { "outPTS", "8108100" },
                                                                              { "segmentStartPTS", "27000000" } }))
        .capture();
    ASSERT_EQ(0, chain.connect());
    MPLParams format;
    chain.filter(0)->getOutputPin("Track 2 (video)")->getFormat(format);
    uint32_t rowBytes = 0, height = 0;
    ASSERT_TRUE(format.getUInt32("rowBytes", rowBytes));
    ASSERT_TRUE(format.getUInt32("height", height));
    EXPECT_EQ(64u, rowBytes); // 32 × 2, a multiple of 16
    ASSERT_TRUE(chain.runToCapture());
    // Frames 5 to 9 at 1 s + k frames; the first two samples carry the discontinuity.
    const std::vector<Received>& frames = chain.received();
    ASSERT_EQ(5u, frames.size());
    for (size_t k = 0; k < frames.size(); ++k) {
        EXPECT_EQ(27000000 + k * kMovieFrame, frames[k].properties.cts) << k;
        EXPECT_EQ(frames[k].properties.cts, frames[k].properties.dts) << k;
        EXPECT_EQ(k < 2, frames[k].properties.discontinuity) << k;
        EXPECT_EQ(int(5 + k), lumaIndex(frames[k].bytes, rowBytes, height)) << k;
    }
    EXPECT_DOUBLE_EQ(1.0, frames[0].properties.mediaCurrentTime);

    // Seeks are placed in the stretch: before the segment the in point, beyond it the out point. A
    // relative seek counts from the movie time shown (in 27 MHz units).
    auto* filter = dynamic_cast<VimoreelFileSourceFilter*>(chain.filter(0));
    auto* pin = filter->videoPin();
    const struct {
        int64_t position;
        uint32_t flags;
        int32_t movieTime;
    } seeks[] = { { 0, 1, 5 * 1001 },
                  { 27000000 + 2 * kMovieFrame, 1, 7 * 1001 },
                  { 100000000, 1, 9 * 1001 },
                  { 0, 1, 5 * 1001 },
                  { int64_t(27000000 - 2 * kMovieFrame), 2, 8 * 1001 } };
    for (const auto& s : seeks) {
        EXPECT_EQ(0, filter->setPositions(s.position, s.flags, 0, 0)) << s.position;
        EXPECT_EQ(s.movieTime, pin->currentMovieTime()) << s.position;
    }
    EXPECT_EQ(-1, filter->setTimeFormat(kMPLTimeFormatBytes));
}

TEST_F(MovieFileSource, StepsByTheFramePeriodWhenTheMovieTimeIsFollowed)
{
    MPLParams config = configFor(path("twotracks.mp4"));
    config.setUInt32("dvdTimePerFrame", uint32_t(kMovieFrame));
    MPLTestChain chain;
    chain.add("VimoreelFileSourceFilter", config).capture();
    ASSERT_EQ(0, chain.connect());
    auto* pin = dynamic_cast<VimoreelFileSourceFilter*>(chain.filter(0))->videoPin();
    EXPECT_EQ(2, pin->numberOfVideoTracksInMovie());
    EXPECT_FALSE(pin->shouldUseMediaTime());
    ASSERT_EQ(0, pin->currentMovieTime());
    // The next sample is two seconds ahead: each step is one frame period (1001 at 30000).
    ASSERT_TRUE(pin->goToNextFrame(nullptr, true));
    EXPECT_EQ(1001, pin->currentMovieTime());
    ASSERT_TRUE(pin->goToNextFrame(nullptr, true));
    EXPECT_EQ(2002, pin->currentMovieTime());
    // From the last sample on no later sample exists: the stream ends.
    pin->setPositions(int64_t(2 * 27000000), 1);
    ASSERT_EQ(60000, pin->currentMovieTime());
    EXPECT_FALSE(pin->goToNextFrame(nullptr, true));
}
