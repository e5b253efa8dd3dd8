// Movie-file clips as one stream: the frame grid and exact NTSC time scales, clip lookup, stepping
// across clips and seeking (frames named by their luma index), skipping late frames on a hand-set clock,
// and the source filter in a graph writing through the file dump.
#include "DVDUtils/MPLFilters/MPLMultiClipVideoStream.h"
#include "DVDUtils/MPLFilters/MPLMultiVimoreelFileSourceFilter.h"
#include "DVDUtils/MediaPipeline/MPLFileDumpFilter.h"
#include "DVDUtils/MediaPipeline/MPLInstrumentation.h"
#include "Pellador/VimoMovieUtilities.h"
#include "../EncodingBridge/EncodingFixtures.h"
#include "../MediaPipeline/MPLTestChain.h"
#include "support/RecordingInstrument.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <vector>

using namespace EncodingFixtures;

namespace {

constexpr uint64_t kClipFrame = 900900;
constexpr uint32_t kWidth = 72, kHeight = 48;
constexpr uint32_t k2vuyRowBytes = 192; // 72 × 2 rounded up to 64

// Frame N of a fixture is grey with luma 16 + 3 (N + first): its '2vuy' bytes name it.
int lumaIndex(const uint8_t* frame, uint32_t rowBytes)
{
    const uint8_t y = frame[rowBytes * (kHeight / 2) + 4 * 18 + 1];
    return int(std::lround((int(y) - 16) / 3.0));
}

QStringList indexSource(int first)
{
    return lavfi(QStringLiteral("color=c=gray:s=72x48:r=30000/1001,format=yuv420p,geq=lum='16+3*(N+%1)':cb=128:cr=128")
                     .arg(first));
}

class MultiClipMovieSource : public FixtureSuite<MultiClipMovieSource> {
public:
    static QString file(const QString& name) { return path(name); }
    static bool makeFixtures()
    {
        const QStringList tone{"-f", "lavfi", "-t", "1", "-i", "sine=frequency=440:sample_rate=48000"};
        // H.264 with B-frames and open GOPs, sound and a 30000 scale: frames 0 to 29.
        return ffmpeg(indexSource(0) + tone +
                      QStringList{"-frames:v", "30", "-c:v", "libx264", "-qp", "0", "-bf", "2", "-g", "12",
                                  "-x264-params", "open-gop=1", "-c:a", "aac", path("idx.mp4")}) &&
               // MPEG-2 program stream, interlaced, 90 kHz: frames 40 to 69.
               ffmpeg(indexSource(40) + tone +
                      QStringList{"-frames:v", "30", "-c:v", "mpeg2video", "-q:v", "2", "-bf", "2", "-g", "15",
                                  "-flags", "+ilme+ildct", "-top", "1", "-c:a", "mp2", "-f", "vob",
                                  path("ps.mpg")}) &&
               // Samples at frames 0, 1, 4, 5, 6, 7: the third sample lasts three frame periods.
               ffmpeg(indexSource(0) +
                      QStringList{"-frames:v", "6", "-vf", "settb=1/30000,setpts='(N+2*gte(N,2))*1001'", "-fps_mode",
                                  "passthrough", "-video_track_timescale", "30000", "-c:v", "libx264", "-qp", "0",
                                  "-bf", "0", path("gap.mp4")}) &&
               ffmpeg(indexSource(0) +
                      QStringList{"-frames:v", "5", "-video_track_timescale", "2997", "-c:v", "libx264", "-qp", "0",
                                  "-bf", "0", path("scale2997.mp4")});
    }
};

void commitPool(MPLMediaSampleAllocator& allocator, uint32_t buffers)
{
    MPLParams properties;
    properties.setUInt32("totalBuffers", buffers);
    properties.setUInt32("bufferSize", k2vuyRowBytes * kHeight);
    properties.setUInt32("prefixSize", 0);
    properties.setUInt32("align", 16);
    EXPECT_EQ(0, allocator.setProperties(properties));
    EXPECT_EQ(0, allocator.commit());
}

// Drives a stream the way the source pin does and reads back what each snapshot holds.
struct Walker {
    Walker() { commitPool(allocator, 2); }
    ~Walker() { allocator.decommit(); }
    int format() { return stream.setOutputFormat(MPLMultiClipVideoStream::kFormat2vuy, kWidth, kHeight, k2vuyRowBytes, false, kClipFrame, false); }

    struct Shown {
        uint64_t pts;
        int index;
    };
    Shown snapshot()
    {
        MPLiMediaSample* sample = nullptr;
        EXPECT_EQ(0, stream.takeSnapshot(&allocator, sample, binding));
        if (!sample)
            return { ~0ull, -1 };
        MPLMediaSampleProperties properties;
        sample->getProperties(properties);
        EXPECT_EQ(properties.cts, properties.dts);
        const Shown shown { properties.cts, lumaIndex(sample->getBaseAddress(), k2vuyRowBytes) };
        allocator.releaseMediaSample(sample);
        return shown;
    }
    Shown seek(uint64_t t)
    {
        EXPECT_EQ(0, stream.seekToDVDTime(t, movieTime, binding)) << t;
        return snapshot();
    }
    // Steps to the end of the stream from where it stands.
    std::vector<Shown> walk()
    {
        std::vector<Shown> frames { snapshot() };
        for (;;) {
            movieTime = stream.findNextInterestingMovieTime(movieTime, true, binding);
            if (movieTime == -1)
                return frames;
            EXPECT_EQ(0, stream.goToMovieTime(movieTime, binding));
            frames.push_back(snapshot());
        }
    }

    MPLMultiClipVideoStream stream;
    MPLThreadedMovieHelper binding;
    MPLMediaSampleAllocator allocator;
    int32_t movieTime = 0;
};

// Two clips: idx.mp4 frames 0-29 at frames 0-29, and ps.mpg's frames 5-24 (indexes 45-64) at 30-49.
void addTwoClips(MPLMultiClipVideoStream& stream, MPLThreadedMovieHelper& binding)
{
    ASSERT_EQ(0, stream.addClip(MultiClipMovieSource::file("idx.mp4"), 0, 30 * kClipFrame, 0, 30 * kClipFrame, binding));
    ASSERT_EQ(0, stream.addClip(MultiClipMovieSource::file("ps.mpg"), 5 * kClipFrame, 25 * kClipFrame, 30 * kClipFrame, 50 * kClipFrame, binding));
}

int expectedIndex(uint64_t pts)
{
    const uint64_t k = pts / kClipFrame;
    return k < 30 ? int(k) : int(40 + k - 30 + 5);
}

class FakeClock : public MPLiReferenceClock {
public:
    int getTime(MPLTimeValue& time) override
    {
        time = now;
        return 0;
    }
    unsigned long adviseTime(const MPLTimeValue&, const MPLTimeValue&, void (*)(void*), void*) override { return 0; }
    unsigned long advisePeriodic(const MPLTimeValue&, const MPLTimeValue&, void (*)(void*), void*) override { return 0; }
    int unadvise(unsigned long) override { return 0; }
    MPLTimeValue now;
};

} // namespace

TEST(MultiClipVideoStream, SnapsToTheFrameGridAndRefusesAZeroFramePeriod)
{
    MPLMultiClipVideoStream stream;
    EXPECT_EQ(-1, stream.setOutputFormat(MPLMultiClipVideoStream::kFormat2vuy, kWidth, kHeight, k2vuyRowBytes, false, 0, false));
    ASSERT_EQ(0, stream.setOutputFormat(MPLMultiClipVideoStream::kFormat2vuy, kWidth, kHeight, k2vuyRowBytes, false, kClipFrame, false));
    EXPECT_EQ(k2vuyRowBytes * kHeight, stream.getImageBufferSize());
    const struct {
        uint64_t in, out;
    } cases[] = { { 0, 0 }, { 450449, 0 }, { 450450, 900900 }, { 900900, 900900 }, { 1351350, 1801800 },
                  { 1351349, 900900 } };
    for (const auto& c : cases)
        EXPECT_EQ(c.out, stream.findNearestDVDTime(c.in)) << c.in;
}

TEST_F(MultiClipMovieSource, UsesTheExactNTSCScale)
{
    Walker w;
    ASSERT_EQ(0, w.format());
    ASSERT_EQ(0, w.stream.addClip(path("scale2997.mp4"), 0, 5 * kClipFrame, 0, 5 * kClipFrame, w.binding));
    int32_t m = -1;
    ASSERT_EQ(0, w.stream.openMovieAtTime(0, m, w.binding));
    EXPECT_DOUBLE_EQ(3000000.0 / 1001.0, w.stream.getPreciseTimeScale());
    EXPECT_EQ(900900u, w.stream.dvdTimeOfMovieTime(100));
    EXPECT_EQ(100, w.stream.movieTimeOfDVDTime(900900));
    EXPECT_EQ(100, w.stream.getFrameDurationInMovieTimeScale());
    // The plain scale would be one tick off: 100 × 27,000,000 / 2997 = 900900.9.
    EXPECT_EQ(900901, std::llround(100 * 27000000.0 / 2997));
    EXPECT_EQ(3 * kClipFrame, w.seek(3 * kClipFrame).pts);
}

TEST_F(MultiClipMovieSource, ClipRangesAndClipLookup)
{
    struct Clip {
        uint64_t start, end;
    };
    const struct {
        std::vector<Clip> clips;
        MPLClipRange range;
    } cases[] = {
        { { { 0, 1000000 }, { 1000000, 2000000 } }, { { 0, true }, { 1000000, true }, { 2000000, false } } },
        { { { 0, 1000000 }, { 1500000, 2000000 } },
          { { 0, true }, { 1000000, false }, { 1500000, true }, { 2000000, false } } },
    };
    for (const auto& c : cases) {
        Walker w;
        ASSERT_EQ(0, w.format());
        for (const Clip& clip : c.clips)
            ASSERT_EQ(0, w.stream.addClip(path("idx.mp4"), 0, clip.end - clip.start, clip.start, clip.end, w.binding));
        MPLClipRange range;
        w.stream.getClipRange(range);
        EXPECT_EQ(c.range, range);
        EXPECT_EQ(2000000u, w.stream.getDuration());
    }

    // Gap from 10F to 20F: a time in it opens the clip after it, past the end the last clip, before
    // the first clip the first one.
    Walker w;
    ASSERT_EQ(0, w.format());
    ASSERT_EQ(0, w.stream.addClip(path("idx.mp4"), 0, 10 * kClipFrame, 5 * kClipFrame, 10 * kClipFrame, w.binding));
    ASSERT_EQ(0, w.stream.addClip(path("idx.mp4"), 0, 10 * kClipFrame, 20 * kClipFrame, 30 * kClipFrame, w.binding));
    EXPECT_EQ(-1, w.stream.addClip(path("idx.mp4"), 0, 10 * kClipFrame, 20 * kClipFrame, 25 * kClipFrame, w.binding)) << "same start";
    const struct {
        uint64_t t, clipStart;
        int32_t movieTime;
    } lookups[] = { { 15 * kClipFrame, 20 * kClipFrame, 0 }, { 40 * kClipFrame, 20 * kClipFrame, 10010 }, { 0, 5 * kClipFrame, 0 }, { 7 * kClipFrame, 5 * kClipFrame, 2002 } };
    for (const auto& l : lookups) {
        int32_t m = -2;
        ASSERT_EQ(0, w.stream.openMovieAtTime(l.t, m, w.binding)) << l.t;
        EXPECT_EQ(l.clipStart, w.stream.currentClip()->start) << l.t;
        EXPECT_EQ(l.movieTime, m) << l.t;
    }
    // Both clips share one open movie (disposed of once with the stream), whose sound track is off.
    QAVVimoMovie movie = w.stream.getMovieForFilename(path("idx.mp4"));
    ASSERT_NE(nullptr, movie);
    QAVVimoTrack sound = QAVVimoGetMovieIndTrackType(movie, 1, Platform::fourCC("soun"));
    QAVVimoTrack video = QAVVimoGetMovieIndTrackType(movie, 1, Platform::fourCC("vide"));
    ASSERT_NE(nullptr, sound);
    EXPECT_FALSE(QAVVimoGetTrackEnabled(movie, sound));
    EXPECT_TRUE(QAVVimoGetTrackEnabled(movie, video));
}

TEST_F(MultiClipMovieSource, StepsAcrossTheJoinAndSeeksBack)
{
    Walker w;
    ASSERT_EQ(0, w.format());
    addTwoClips(w.stream, w.binding);
    EXPECT_EQ(0u, w.seek(0).pts);
    const std::vector<Walker::Shown> frames = w.walk();
    ASSERT_EQ(50u, frames.size());
    for (size_t k = 0; k < frames.size(); ++k) {
        EXPECT_EQ(k * kClipFrame, frames[k].pts) << k;
        EXPECT_EQ(expectedIndex(k * kClipFrame), frames[k].index) << k;
    }
    // Seeks from wherever the stream stands, backwards included: the frame shown at t, at its PTS.
    const struct {
        uint64_t t, pts;
    } seeks[] = { { 12 * kClipFrame, 12 * kClipFrame }, { 12 * kClipFrame + 500000, 12 * kClipFrame }, { 40 * kClipFrame, 40 * kClipFrame }, { 3 * kClipFrame, 3 * kClipFrame },
                  { 29 * kClipFrame + 1, 29 * kClipFrame }, { 30 * kClipFrame, 30 * kClipFrame } };
    for (const auto& s : seeks) {
        const Walker::Shown shown = w.seek(s.t);
        EXPECT_EQ(s.pts, shown.pts) << s.t;
        EXPECT_EQ(expectedIndex(s.pts), shown.index) << s.t;
    }
    // After a backward seek the stream steps on from there.
    w.seek(27 * kClipFrame);
    const std::vector<Walker::Shown> rest = w.walk();
    ASSERT_EQ(23u, rest.size());
    EXPECT_EQ(expectedIndex(30 * kClipFrame), rest[3].index);
}

TEST_F(MultiClipMovieSource, RepeatsAFrameWhileASampleLastsLonger)
{
    Walker w;
    ASSERT_EQ(0, w.format());
    ASSERT_EQ(0, w.stream.addClip(path("gap.mp4"), 0, 8 * kClipFrame, 0, 8 * kClipFrame, w.binding));
    w.seek(kClipFrame);
    ASSERT_EQ(1001, w.movieTime);
    const int32_t fm = w.stream.getFrameDurationInMovieTimeScale();
    EXPECT_EQ(1001, fm);
    EXPECT_EQ(1001 + fm, w.stream.findNextInterestingMovieTime(1001, true, w.binding)) << "m + Fm, not the sample";
    // Within one and a half frames the sample itself is the next frame.
    EXPECT_EQ(4004, w.stream.findNextInterestingMovieTime(3003, true, w.binding));
    // Frames at 2F and 3F repeat sample 1; sample 2 (index 2) shows from 4F on.
    const std::vector<Walker::Shown> frames = w.walk();
    std::vector<int> indexes;
    for (const auto& f : frames)
        indexes.push_back(f.index);
    EXPECT_EQ((std::vector<int> { 1, 1, 1, 2, 3, 4, 5 }), indexes);
}

TEST_F(MultiClipMovieSource, AFileThatCannotBeOpenedFailsAndLeavesNothingOpen)
{
    const QString missing = path("missing.mov");
    Walker w;
    EXPECT_EQ(-1, w.stream.addClip(path("idx.mp4"), 0, kClipFrame, 0, kClipFrame, w.binding)) << "no output format yet";
    ASSERT_EQ(0, w.format());
    ASSERT_EQ(0, w.stream.addClip(path("idx.mp4"), 0, 10 * kClipFrame, 0, 10 * kClipFrame, w.binding));
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, w.stream.addClip(missing, 0, 10 * kClipFrame, 10 * kClipFrame, 20 * kClipFrame, w.binding));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find(missing.toStdString()));
    EXPECT_EQ(1u, w.stream.clipCount());
    EXPECT_EQ(nullptr, w.stream.getMovieForFilename(missing));

    // The filter refuses the file, an unknown frame period and a stream nobody shares.
    const struct {
        const char* what;
        std::function<void(MPLParams&)> fill;
    } configs[] = {
        { "missing file", [&](MPLParams& p) { p.setString("fileName", missing.toStdString()); } },
        { "zero frame period",
          [&](MPLParams& p) {
              p.setString("fileName", path("idx.mp4").toStdString());
              p.setUInt32("dvdTimePerFrame", 0);
          } },
        { "null stream",
          [&](MPLParams& p) {
              void* none = nullptr;
              p.setPointer("multiClipVideoStream", none);
          } },
        { "unshared stream",
          [&](MPLParams& p) {
              static MPLMultiClipVideoStreamWrapper loose;
              void* pointer = &loose;
              p.setPointer("multiClipVideoStream", pointer);
          } },
    };
    for (const auto& c : configs) {
        MPLMultiVimoreelFileSourceFilter filter;
        MPLParams config;
        c.fill(config);
        testing::internal::CaptureStderr();
        EXPECT_EQ(-1, filter.configure(config)) << c.what;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(nullptr, filter.videoPin()) << c.what;
        EXPECT_EQ(nullptr, filter.getMultiClipVideoStream()) << c.what;
    }
}

TEST_F(MultiClipMovieSource, SkipsLateFramesWithoutDrawingThem)
{
    mplInstrumentation_clear();
    MPLMultiVimoreelFileSourceFilter filter;
    MPLParams config;
    config.setString("fileName", path("idx.mp4").toStdString());
    config.setString("colorFormat", "2vuy");
    config.setUInt32("dvdTimePerFrame", kClipFrame);
    ASSERT_EQ(0, filter.configure(config));
    // A whole file in '2vuy': rows of 72 × 2 bytes rounded up to 64.
    EXPECT_EQ(k2vuyRowBytes, filter.getMultiClipVideoStream()->getRowBytes());
    EXPECT_EQ(kClipFrame, filter.getMultiClipVideoStream()->getDVDTimePerFrame());
    EXPECT_EQ(30 * kClipFrame, filter.getDuration());
    MPLMultiVimoreelFileSourceVideoOutputPin* pin = filter.videoPin();
    ASSERT_EQ(0, pin->prepareForPlayback());
    FakeClock clock;
    MPLThreadedMovieHelper binding;
    // Not running: nothing is late.
    clock.now = MPLTimeValue(10000000);
    ASSERT_TRUE(pin->goToNextFrame(&clock, true, binding));
    EXPECT_EQ(1001, pin->currentMovieTime());

    ASSERT_EQ(0, filter.changePlayState(MPLiGraph::Running, MPLTimeValue(0)));
    EXPECT_EQ(-1, pin->setPositions(0, 1)) << "an unconnected pin refuses seeks";
    ASSERT_EQ(0, pin->prepareForPlayback());
    // 250 ms after the run start, with 100 ms of margin: frames before 350 ms (frames 1 to 10) are late.
    clock.now = MPLTimeValue(250000);
    ASSERT_TRUE(pin->goToNextFrame(&clock, true, binding));
    EXPECT_EQ(11 * 1001, pin->currentMovieTime());
    MPLiMediaSample* sample = nullptr;
    MPLMediaSampleAllocator allocator;
    commitPool(allocator, 1);
    ASSERT_EQ(0, filter.getMultiClipVideoStream()->takeSnapshot(&allocator, sample, binding));
    EXPECT_EQ(11, lumaIndex(sample->getBaseAddress(), k2vuyRowBytes));
    EXPECT_EQ(11 * kClipFrame, sample->getCts());
    allocator.releaseMediaSample(sample);
    allocator.decommit();
    filter.changePlayState(MPLiGraph::Stopped, MPLTimeValue(0));

    RecordingInstrument out;
    mplInstrumentation_logResults(&out);
    const RecordedMeasurement* dropped = out.find(QStringLiteral("VimoFileSourceFilter Dropped Frame Count"));
    ASSERT_NE(nullptr, dropped);
    EXPECT_EQ(10, dropped->number);
    mplInstrumentation_clear();
}

TEST_F(MultiClipMovieSource, GraphWritesTheClipTableThroughTheFileDump)
{
    auto wrapper = std::make_shared<MPLMultiClipVideoStreamWrapper>();
    MPLMultiClipVideoStream& stream = *wrapper->stream();
    ASSERT_EQ(0, stream.setOutputFormat(MPLMultiClipVideoStream::kFormat2vuy, kWidth, kHeight, k2vuyRowBytes, false, kClipFrame, false));
    {
        MPLThreadedMovieHelper binding;
        addTwoClips(stream, binding);
    }
    void* pointer = wrapper.get();
    MPLParams source;
    source.setPointer("multiClipVideoStream", pointer);
    source.setUInt32("dvdTimePerFrame", kClipFrame);

    // Time stamps and indexes as they leave the source.
    {
        MPLTestChain chain;
        chain.add("MPLMultiVimoreelFileSourceFilter", source).capture();
        ASSERT_EQ(0, chain.connect());
        MPLParams format;
        chain.filter(0)->getOutputPin("VideoOutput")->getFormat(format);
        std::string name;
        uint32_t rowBytes = 0;
        EXPECT_TRUE(format.getString("formatName", name));
        EXPECT_EQ("2vuy", name);
        EXPECT_TRUE(format.getUInt32("rowBytes", rowBytes));
        EXPECT_EQ(k2vuyRowBytes, rowBytes);
        ASSERT_TRUE(chain.runToCapture());
        const std::vector<Received>& frames = chain.received();
        ASSERT_EQ(50u, frames.size());
        for (size_t k = 0; k < frames.size(); ++k) {
            EXPECT_EQ(k * kClipFrame, frames[k].properties.cts) << k;
            EXPECT_EQ(k == 0, frames[k].properties.discontinuity) << k;
            EXPECT_EQ(expectedIndex(k * kClipFrame), lumaIndex(frames[k].bytes.data(), k2vuyRowBytes)) << k;
        }
        EXPECT_EQ(std::vector<uint64_t> { 0 }, chain.capturePin().segments);
    }

    // The file dump's frames, read back by ffmpeg as packed 4:2:2 and averaged down to one pixel pair.
    const QString dump = path("dump.uyvy");
    MPLParams sink;
    sink.setString("fileName", dump.toStdString());
    MPLTestChain chain;
    chain.add("MPLMultiVimoreelFileSourceFilter", source).add("MPLFileDumpFilter", sink);
    ASSERT_EQ(0, chain.connect());
    auto* dumpFilter = dynamic_cast<MPLFileDumpFilter*>(chain.filter(1));
    ASSERT_NE(nullptr, dumpFilter);
    ASSERT_TRUE(chain.run([&] { return dumpFilter->inputPin()->waitForEndOfStream(60000); }));
    QByteArray grey;
    ASSERT_TRUE(run("ffmpeg", { "-hide_banner", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "uyvy422",
                                "-s", "96x48", "-i", dump, "-vf", "crop=72:48:0:0,scale=2:1:flags=area", "-pix_fmt",
                                "uyvy422", "-f", "rawvideo", "-" },
                    &grey));
    ASSERT_EQ(50 * 4, grey.size());
    for (int k = 0; k < 50; ++k)
        EXPECT_EQ(expectedIndex(k * kClipFrame), int(std::lround((uint8_t(grey[4 * k + 1]) - 16) / 3.0))) << k;
}
