#include "DVDUtils/EncodingBridge/FieldOrder.h"
#include "DVDUtils/EncodingBridge/MovieToYUV.h"
#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"
#include "EncodingFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QTemporaryDir>

using namespace EncodingFixtures;

namespace {

TEST(FieldOrder, DecisionRuleNeedsAClearMajority)
{
    SAnalyzeRecord record;
    for (int i = 1; i <= 5; ++i)
        record.h1[i] = 10;
    record.h0[8] = record.h0[9] = 10;
    EXPECT_EQ(AnalyzeRecord(record), 1); // five against two
    record.h1[5] = 0;
    EXPECT_EQ(AnalyzeRecord(record), 0); // four against two
    std::swap(record.h0, record.h1);
    for (int i = 1; i <= 5; ++i)
        record.h0[i] = 10;
    EXPECT_EQ(AnalyzeRecord(record), -1);
    InitializeAnalyzeRecord(record);
    EXPECT_EQ(AnalyzeRecord(record), 0);
}

TEST(FieldOrder, SamplingPositionsAreSixthsThenOddTwelfths)
{
    int32_t numerator = 0, denominator = 6;
    bool firstPass = false;
    std::vector<int64_t> positions;
    for (int i = 0; i < 13; ++i)
        positions.push_back(GetNextTimeVal(240, numerator, denominator, firstPass));
    EXPECT_EQ(positions, (std::vector<int64_t>{40, 80, 120, 160, 200, 20, 60, 100, 140, 180, 220, 10, 30}));

    numerator = 0;
    denominator = 0;
    EXPECT_EQ(GetNextTimeVal(100, numerator, denominator, firstPass), 50);
    EXPECT_EQ(GetNextTimeVal(100, numerator, denominator, firstPass), 25);
}

// A line of frame A whose own neighbour row disagrees, while frame B's row fits: a vote for that parity.
TEST(FieldOrder, LineVotesGoToTheNearerField)
{
    SAnalyzeRecord record;
    record.width = 2;
    auto row = [](uint8_t y) { return std::vector<uint8_t>{128, y, 128, y}; };
    const auto a0 = row(100), a1 = row(200), a2 = row(104), b0 = row(0), b1 = row(101), b2 = row(255);
    EXPECT_EQ(AnalyzeLine(a0.data(), a1.data(), a2.data(), b0.data(), b1.data(), b2.data(), 1, record), 2);
    EXPECT_EQ(record.h1[1], 2u);   // vote 97 > 30
    EXPECT_EQ(record.h1[7], 0u);   // not above 100
    EXPECT_EQ(record.h1[6], 2u);   // above 80
    EXPECT_EQ(record.h0[1], 0u);   // B's rows are not smooth: no vote the other way
    EXPECT_EQ(record.h1[0], 0u);

    // The same luma as planes: the same votes.
    SAnalyzeRecord planar;
    planar.width = 2;
    planar.planar = true;
    auto plane = [](uint8_t y) { return std::vector<uint8_t>{y, y}; };
    const auto p0 = plane(100), p1 = plane(200), p2 = plane(104), q0 = plane(0), q1 = plane(101), q2 = plane(255);
    EXPECT_EQ(AnalyzeLine(p0.data(), p1.data(), p2.data(), q0.data(), q1.data(), q2.data(), 1, planar), 2);
    EXPECT_TRUE(std::equal(std::begin(planar.h0), std::end(planar.h0), std::begin(record.h0)));
    EXPECT_TRUE(std::equal(std::begin(planar.h1), std::end(planar.h1), std::begin(record.h1)));
}

class FieldOrderMovies : public FixtureSuite<FieldOrderMovies> {
public:
    static bool makeFixtures()
    {
        // Fields made from 59.94 moving frames, so each field shows its own instant.
        const QString moving = "testsrc=s=1000x480:r=60000/1001,crop=720:480:'n*6':0";
        const QStringList lossless{"-frames:v", "40", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-qp", "0"};
        return ffmpeg(lavfi(moving) + QStringList{"-vf", "tinterlace=interleave_top,setfield=tff"} + lossless +
                      QStringList{path("tff.mov")}) &&
               ffmpeg(lavfi(moving) + QStringList{"-vf", "tinterlace=interleave_bottom,setfield=bff"} + lossless +
                      QStringList{path("bff.mov")}) &&
               // Variable frame rate: the first frame is held for 20 seconds, then 39 frames follow at
               // 29.97 a second. Frames spaced evenly over the movie would all lie in the hold.
               ffmpeg(lavfi(moving) +
                      QStringList{"-vf",
                                  "tinterlace=interleave_bottom,setfield=bff,"
                                  "setpts='if(eq(N,0),0,(N+600)*1001/30000/TB)'",
                                  "-fps_mode", "passthrough"} +
                      lossless + QStringList{path("bff-held.mov")}) &&
               ffmpeg(lavfi("testsrc=s=1000x480:r=30000/1001,crop=720:480:'n*6':0") + lossless +
                      QStringList{path("progressive.mov")}) &&
               ffmpeg(lavfi("testsrc=s=720x480:r=30000/1001") +
                      QStringList{"-frames:v", "10", "-target", "ntsc-dv", "-an", path("dv.mov")}) &&
               ffmpeg(lavfi("testsrc=s=320x240:r=30000/1001") + lossless + QStringList{path("small.mov")}) &&
               // Bottom first, 640 wide (drawn scaled across to 720), noisy and coded lossy as MPEG-4
               // part 2 in an .avi, which declares no order; and the same in full range.
               ffmpeg(lavfi("testsrc2=s=640x480:r=60000/1001") +
                      QStringList{"-vf", "tinterlace=interleave_bottom,setfield=bff,noise=alls=12:allf=t",
                                  "-frames:v", "40", "-pix_fmt", "yuv420p", "-c:v", "mpeg4", "-q:v", "4",
                                  path("bff-640.avi")}) &&
               // The same, 240 frames long with a key frame every 8.
               ffmpeg(lavfi("testsrc2=s=640x480:r=60000/1001") +
                      QStringList{"-vf", "tinterlace=interleave_bottom,setfield=bff,noise=alls=12:allf=t",
                                  "-frames:v", "240", "-pix_fmt", "yuv420p", "-c:v", "mpeg4", "-q:v", "4", "-g",
                                  "8", "-sc_threshold", "1000000000", path("bff-640-long.avi")}) &&
               ffmpeg(lavfi("testsrc2=s=640x480:r=60000/1001") +
                      QStringList{"-vf", "tinterlace=interleave_bottom,setfield=bff", "-frames:v", "10",
                                  "-pix_fmt", "yuvj420p", "-c:v", "mjpeg", path("bff-640-full.avi")});
    }
};

TEST_F(FieldOrderMovies, DetectsTheOrderAndSaysHow)
{
    struct Case {
        const char* file;
        bool topFieldFirst;
        int32_t detection;
    } const cases[] = {
        {"tff.mov", true, kFieldOrderAnalyzed},    {"bff.mov", false, kFieldOrderAnalyzed},
        {"progressive.mov", true, kFieldOrderUndecided}, {"dv.mov", false, kFieldOrderDV},
        {"small.mov", true, kFieldOrderScaled},      {"bff-held.mov", false, kFieldOrderAnalyzed},
        {"bff-640.avi", false, kFieldOrderAnalyzed}, {"bff-640-full.avi", false, kFieldOrderAnalyzed},
        {"bff-640-long.avi", false, kFieldOrderAnalyzed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QAVVimoMovie movie = nullptr;
        ASSERT_EQ(QAVVimoNewMovieFromFile(path(c.file), &movie), 0);
        bool top = !c.topFieldFirst;
        int32_t detection = 0;
        // The whole movie, given in 27 MHz units.
        const uint64_t duration =
            uint64_t(QAVVimoGetMovieDuration(movie)) * 27000000u / uint64_t(QAVVimoGetMovieTimeScale(movie));
        EXPECT_EQ(IsVimoTopFieldFirst(true, &movie, 0, duration, &top, &detection), 0);
        EXPECT_EQ(top, c.topFieldFirst);
        EXPECT_EQ(detection, c.detection);
        QAVVimoDisposeMovie(movie);
    }
}

// The vote draws 8-bit 4:2:0 pictures in video range as planes, scaled across by the encode's scaler,
// instead of converting them to '2vuy': the luma it reads must be the '2vuy' drawing's, row for row, so
// that every vote is the same either way. Other pictures keep the '2vuy' drawing.
TEST_F(FieldOrderMovies, PlanarDrawingGivesTheVoteThe2vuyLuma)
{
    struct Case {
        const char* file;
        bool videoRange420;
    } const cases[] = {{"bff-640.avi", true}, {"tff.mov", true}, {"dv.mov", false}, {"bff-640-full.avi", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QAVVimoMovie movie = nullptr;
        ASSERT_EQ(QAVVimoNewMovieFromFile(path(c.file), &movie), 0);
        EXPECT_EQ(MovieIsVideoRange420(movie), c.videoRange420);
        QAVVimoDisposeMovie(movie);
    }
    for (const char* file : {"bff-640.avi", "tff.mov"}) {
        SCOPED_TRACE(file);
        QAVVimoMovie planarMovie = nullptr, packedMovie = nullptr;
        ASSERT_EQ(QAVVimoNewMovieFromFile(path(file), &planarMovie), 0);
        ASSERT_EQ(QAVVimoNewMovieFromFile(path(file), &packedMovie), 0);
        {
            CMovieToYUV planar(planarMovie, 720, 480, kGamma22, 0.0, kQAVVimoY420PixelFormat);
            CMovieToYUV packed(packedMovie, 720, 480, kGamma22, 0.0, kQAVVimo2vuyPixelFormat);
            ASSERT_TRUE(planar.IsValid() && packed.IsValid());
            ASSERT_EQ(planar.GetPixelFormat(), kQAVVimoY420PixelFormat);
            ASSERT_FALSE(planar.VideoIsScaled());
            std::vector<uint8_t> planes(planar.GetDeliveredBytes()), pairs(packed.GetDeliveredBytes());
            const int64_t duration = planar.GetMovieDuration();
            int differing = 0;
            for (int k = 0; k < 5; ++k) {
                const int64_t time = duration * k / 5;
                ASSERT_EQ(planar.MovieToYUV(time, planes.data()), 0);
                ASSERT_EQ(packed.MovieToYUV(time, pairs.data()), 0);
                for (size_t i = 0; i < size_t(720) * 480; ++i)
                    differing += planes[i] != pairs[i * 2 + 1];
            }
            EXPECT_EQ(differing, 0);
            // The whole vote, through either drawing.
            EXPECT_EQ(AnalyzeStreamForFieldOrder(&planar, 10, 50, 5, 20),
                      AnalyzeStreamForFieldOrder(&packed, 10, 50, 5, 20));
        }
        QAVVimoDisposeMovie(planarMovie);
        QAVVimoDisposeMovie(packedMovie);
    }
}

// The places lie at sixths, odd twelfths and odd 24ths of the movie's frames; one moves to a key frame
// within a quarter of their least distance, so that its pair decodes from there.
TEST_F(FieldOrderMovies, PlacesMoveToKeyFramesNearThem)
{
    struct Case {
        const char* file;
        std::vector<int64_t> frames; // each place's first frame, in counting order
    } const cases[] = {
        // 10 frames apart, a key frame every 8: those 2 frames from one move to it, those 4 stay.
        {"bff-640-long.avi",
         {40, 80, 120, 160, 200, 20, 60, 100, 140, 180, 220, 8, 32, 48, 72, 88, 112, 128, 152, 168}},
        // 40 frames and one key frame: none moves.
        {"tff.mov", {7, 14, 20, 27, 34, 4, 10, 17, 24, 30, 37, 2, 5, 9, 12, 15, 19, 22, 25, 29}},
    };
    const std::vector<uint32_t> visual{Platform::fourCC("vide")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QAVVimoMovie movie = nullptr;
        ASSERT_EQ(QAVVimoNewMovieFromFile(path(c.file), &movie), 0);
        const int64_t frame = QAVVimoGetMovieNextInterestingTime(movie, kQAVVimoNextTimeMediaSample, visual, 0, 1);
        ASSERT_GT(frame, 0);
        std::vector<int64_t> frames;
        for (const SFieldOrderPlace& place : FieldOrderPlaces(movie, 0, QAVVimoGetMovieDuration(movie), 5, 20)) {
            EXPECT_EQ(place.firstTime % frame, 0);
            EXPECT_EQ(place.secondTime, place.firstTime + frame);
            frames.push_back(place.firstTime / frame);
        }
        EXPECT_EQ(frames, c.frames);
        QAVVimoDisposeMovie(movie);
    }
}

TEST_F(FieldOrderMovies, MissingOutputsAndMovies)
{
    QAVVimoMovie movie = nullptr;
    ASSERT_EQ(QAVVimoNewMovieFromFile(path("tff.mov"), &movie), 0);
    bool top = false;
    int32_t detection = 0;
    EXPECT_EQ(IsTopFieldFirst(true, movie, 0, 100, nullptr, &detection), -50);
    EXPECT_EQ(IsTopFieldFirst(true, movie, 0, 100, &top, nullptr), -50);
    QAVVimoMovie none = nullptr;
    EXPECT_EQ(IsVimoTopFieldFirst(true, &none, 0, 100, &top, &detection), -2010);
    QAVVimoDisposeMovie(movie);
}

} // namespace
