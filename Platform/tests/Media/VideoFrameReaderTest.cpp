#include "Media/VideoFrameReader.h"
#include "MediaFixtures.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace TestFixtures;

namespace {

constexpr int64_t kFrame = 900900; // one frame at 29.97 in 27 MHz units

class VideoFrameReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(haveFfmpeg()) << "ffmpeg is needed to make the test movies";
        dir = new QTemporaryDir;
        ASSERT_TRUE(makeIndexMovie(dir->filePath(QStringLiteral("idx.mp4"))));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static QString path(const char* name) { return dir->filePath(QString::fromLatin1(name)); }

    static int indexAt(Platform::VideoFrameReader& reader, int64_t time)
    {
        QImage target(reader.width(), reader.height(), QImage::Format_ARGB32_Premultiplied);
        QString error;
        if (!reader.frameAt(uint64_t(time), target, false, &error)) {
            ADD_FAILURE() << error.toStdString();
            return -1;
        }
        const QRgb word = reinterpret_cast<const QRgb*>(target.constScanLine(target.height() / 2))[target.width() / 2];
        EXPECT_EQ(qAlpha(word), 255);
        EXPECT_NEAR(qRed(word), qBlue(word), 2); // grey
        return frameIndexForGrey(qGreen(word));
    }

    static QTemporaryDir* dir;
};

QTemporaryDir* VideoFrameReaderTest::dir = nullptr;

} // namespace

TEST_F(VideoFrameReaderTest, DescribesTheMovie)
{
    QString error;
    auto reader = Platform::VideoFrameReader::open(path("idx.mp4"), &error);
    ASSERT_TRUE(reader) << error.toStdString();
    EXPECT_EQ(reader->width(), 64);
    EXPECT_EQ(reader->height(), 48);
    EXPECT_FALSE(reader->hasAlpha());
    EXPECT_EQ(reader->frameDuration(), kFrame);
    EXPECT_NEAR(double(reader->duration()), 40.0 * kFrame, double(kFrame));
}

TEST_F(VideoFrameReaderTest, FramesAtRandomBackwardAndCrossGopTimes)
{
    auto reader = Platform::VideoFrameReader::open(path("idx.mp4"), nullptr);
    ASSERT_TRUE(reader);
    // Forward steps, a jump back across GOPs, repeats, mid-frame times, before the start and past the end.
    struct Case {
        int64_t time;
        int frame;
    };
    const Case cases[] = {
        {0, 0},
        {kFrame, 1},
        {2 * kFrame, 2},
        {2 * kFrame, 2},
        {13 * kFrame + kFrame / 2, 13},
        {35 * kFrame, 35},
        {11 * kFrame, 11},
        {12 * kFrame, 12},
        {3 * kFrame - kFrame / 3, 2}, // times round to the stream's own ticks
        {24 * kFrame, 24},
        {23 * kFrame, 23},
        {39 * kFrame, 39},
        {500 * kFrame, 39},
        {0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(indexAt(*reader, c.time), c.frame) << "time " << c.time;
}

// Steps forward of more than a second inside one long GOP are decoded on from the frame shown, not
// from the GOP's key frame (the field-order vote walks its places that way); the frames are the same.
TEST_F(VideoFrameReaderTest, LongStepsForwardInsideOneGop)
{
    const QString movie = path("longgop.mp4");
    ASSERT_TRUE(runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("color=c=gray:s=64x48:r=30000/1001,format=yuv420p,geq=lum='16+3*N':cb=128:"
                                          "cr=128"),
                           QStringLiteral("-frames:v"), QStringLiteral("72"), QStringLiteral("-c:v"),
                           QStringLiteral("libx264"), QStringLiteral("-qp"), QStringLiteral("0"), QStringLiteral("-bf"),
                           QStringLiteral("3"), QStringLiteral("-g"), QStringLiteral("48"), QStringLiteral("-sc_threshold"),
                           QStringLiteral("0"), movie}));
    auto reader = Platform::VideoFrameReader::open(movie, nullptr);
    ASSERT_TRUE(reader);
    // 1 to 40 and 40 to 47 inside the first GOP, 47 to 71 across the key frame at 48, then back.
    for (const int frame : {1, 2, 40, 41, 47, 71, 5, 46, 50})
        EXPECT_EQ(indexAt(*reader, int64_t(frame) * kFrame), frame) << "frame " << frame;
}

// Steps forward of under a second across key frames (the field-order vote's places in a short movie) are
// decoded from the last key frame before the frame asked when it lies well past the frame shown: the
// same frames, from fewer decodes. H.264 with B-frames and open GOPs in an .mp4 (a key frame's display
// time follows its decoding time: a key frame up to four frames before the one asked is not sought),
// MPEG-4 part 2 without B-frames in an .avi (its index the file's own); a key frame every 12 frames.
TEST_F(VideoFrameReaderTest, ShortStepsForwardAcrossKeyFramesDecodeFromTheLastOne)
{
    const QString grey = QStringLiteral("color=c=gray:s=64x48:r=30000/1001,format=yuv420p,geq=lum='16+3*N':cb=128:cr=128");
    struct Case {
        const char* file;
        QStringList coding;
        std::vector<int> steps;
        int64_t fewerThan; // decodes
    } const cases[] = {
        // From the key frames 12, 36 and 48: about 34 decodes, a few more where the decoder holds frames
        // back to reorder them; decoding on from frame 1 takes every frame up to 59.
        {"steps.mp4", {"-c:v", "libx264", "-qp", "0", "-bf", "2", "-g", "12", "-x264-params", "open-gop=1"},
         {1, 20, 40, 58}, 45},
        // From the key frames 24, 48 and 60, one or two frames before each step: about 13 decodes.
        {"steps.avi", {"-c:v", "mpeg4", "-q:v", "1", "-g", "12", "-bf", "0"}, {1, 25, 49, 62}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString movie = path(c.file);
        ASSERT_TRUE(runFfmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), grey,
                                          QStringLiteral("-frames:v"), QStringLiteral("64")}
                              + c.coding + QStringList{movie}));
        auto reader = Platform::VideoFrameReader::open(movie, nullptr);
        ASSERT_TRUE(reader);
        // Each step is inside the 30 frames that were always decoded on from the frame shown.
        for (const int frame : c.steps)
            EXPECT_EQ(indexAt(*reader, int64_t(frame) * kFrame), frame) << "frame " << frame;
        EXPECT_LT(reader->framesDecoded(), c.fewerThan) << "frames decoded";
        EXPECT_GE(reader->framesDecoded(), int64_t(c.steps.size()) * 2);
        // Back and forward again: the same frames.
        for (const int frame : {13, 25, 49, 63})
            EXPECT_EQ(indexAt(*reader, int64_t(frame) * kFrame), frame) << "frame " << frame;
    }
}

TEST_F(VideoFrameReaderTest, ScalesIntoAnyTargetSize)
{
    auto reader = Platform::VideoFrameReader::open(path("idx.mp4"), nullptr);
    ASSERT_TRUE(reader);
    QImage small(17, 9, QImage::Format_ARGB32_Premultiplied);
    small.fill(0);
    ASSERT_TRUE(reader->frameAt(uint64_t(7 * kFrame), small, false, nullptr));
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            ASSERT_EQ(frameIndexForGrey(qGreen(small.pixel(x, y))), 7);
    QImage wrongFormat(8, 8, QImage::Format_RGB888);
    QString error;
    EXPECT_FALSE(reader->frameAt(0, wrongFormat, false, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(VideoFrameReaderTest, SingleFieldTakesTheFieldShownFirst)
{
    // Even lines (the top field) dark, odd lines (the bottom field) bright, stored losslessly.
    for (const char* order : {"tt", "bb"}) {
        const QString movie = path(order) + QStringLiteral(".mov");
        ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "color=c=black:s=32x16:r=25,format=gray,geq=lum='if(mod(Y,2),200,40)'",
                               "-frames:v", "2", "-c:v", "qtrle", "-pix_fmt", "rgb24", "-field_order", order, movie}));
        auto reader = Platform::VideoFrameReader::open(movie, nullptr);
        ASSERT_TRUE(reader);
        const bool top = QString::fromLatin1(order) == QStringLiteral("tt");
        EXPECT_EQ(reader->fieldOrder(), top ? Platform::VideoFrameReader::FieldOrder::TopFirst
                                            : Platform::VideoFrameReader::FieldOrder::BottomFirst);
        QImage target(32, 16, QImage::Format_ARGB32_Premultiplied);
        ASSERT_TRUE(reader->frameAt(0, target, true, nullptr));
        for (int y = 0; y < 16; ++y)
            EXPECT_NEAR(qGreen(target.pixel(10, y)), top ? 40 : 200, 3) << order << " line " << y;
        // The whole frame keeps both fields.
        ASSERT_TRUE(reader->frameAt(0, target, false, nullptr));
        EXPECT_NEAR(qGreen(target.pixel(10, 0)), 40, 3);
        EXPECT_NEAR(qGreen(target.pixel(10, 1)), 200, 3);
    }
}

TEST_F(VideoFrameReaderTest, FourTwoZeroPlanesOfAnotherSizeAreFfmpegsScale)
{
    // A movie's frames (and the first field of an interlaced one) scaled into a disc's 4:2:0 planes, in
    // rows longer than the picture: what ffmpeg's scale filter makes of the same frames, sample for sample.
    struct Case {
        const char* file;
        QStringList make;
        int width, height;
        bool field;
        const char* filters;
    } const cases[] = {
        {"hd.mp4",
         {"-f", "lavfi", "-i", "testsrc2=s=1280x720:r=30000/1001,noise=alls=12:allf=t", "-frames:v", "2", "-pix_fmt",
          "yuv420p", "-c:v", "libx264", "-qp", "0"},
         720, 480, false, "scale=720:480"},
        {"field.mp4",
         {"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30000/1001", "-frames:v", "2", "-pix_fmt", "yuv420p", "-c:v",
          "libx264", "-qp", "0", "-flags", "+ildct+ilme", "-top", "1"},
         720, 240, true, "field=top,scale=720:240"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(runFfmpeg(c.make + QStringList{path(c.file)}));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-i", path(c.file), "-frames:v",
                                                "1", "-vf", c.filters, "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000));
        const QByteArray reference = ffmpeg.readAllStandardOutput();
        ASSERT_EQ(reference.size(), c.width * c.height * 3 / 2);

        auto reader = Platform::VideoFrameReader::open(path(c.file), nullptr);
        ASSERT_TRUE(reader);
        const int rowBytes = 736;
        std::vector<uint8_t> planes(std::size_t(rowBytes) * std::size_t(c.height) * 3 / 2, 0);
        QString error;
        ASSERT_TRUE(reader->frameAt(0, Platform::VideoFrameReader::PixelLayout::Y420, planes.data(), rowBytes,
                                    c.width, c.height, c.field, &error))
            << error.toStdString();
        const uint8_t* expected = reinterpret_cast<const uint8_t*>(reference.constData());
        const uint8_t* row = planes.data();
        int differing = 0;
        for (int y = 0; y < c.height * 3 / 2; ++y) {
            const int width = y < c.height ? c.width : c.width / 2;
            differing += !std::equal(row, row + width, expected);
            expected += width;
            row += y < c.height ? rowBytes : rowBytes / 2;
        }
        EXPECT_EQ(differing, 0) << "rows differ from ffmpeg's";
    }
}

TEST_F(VideoFrameReaderTest, FramesWithAlphaArePremultiplied)
{
    const QString movie = path("alpha.mov");
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "color=c=red@0.5:s=16x16:r=25,format=argb", "-frames:v", "1", "-c:v",
                           "qtrle", "-pix_fmt", "argb", movie}));
    auto reader = Platform::VideoFrameReader::open(movie, nullptr);
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->hasAlpha());
    QImage target(16, 16, QImage::Format_ARGB32_Premultiplied);
    ASSERT_TRUE(reader->frameAt(0, target, false, nullptr));
    const QRgb word = reinterpret_cast<const QRgb*>(target.constScanLine(8))[8];
    EXPECT_NEAR(qAlpha(word), 128, 1);
    EXPECT_NEAR(qRed(word), 128, 1);
    EXPECT_EQ(qGreen(word), 0);
    EXPECT_EQ(qBlue(word), 0);
}

TEST_F(VideoFrameReaderTest, DamagedAndMissingFilesGiveAReason)
{
    const QByteArray movie = readFile(path("idx.mp4"));
    ASSERT_FALSE(movie.isEmpty());
    QByteArray garbage(4096, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919) & 0xFF);
    struct Case {
        const char* name;
        QByteArray data;
    };
    const Case cases[] = {
        {"empty.mp4", QByteArray()},
        {"garbage.mp4", garbage},
        {"head.mp4", movie.left(200)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeFile(path(c.name), c.data));
        QString error;
        EXPECT_FALSE(Platform::VideoFrameReader::open(path(c.name), &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
    QString error;
    EXPECT_FALSE(Platform::VideoFrameReader::open(path("missing.mp4"), &error));
    EXPECT_FALSE(error.isEmpty());

    // An audio-only file opens as a file but has no video.
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "sine=d=0.2", path("tone.wav")}));
    EXPECT_FALSE(Platform::VideoFrameReader::open(path("tone.wav"), &error));
    EXPECT_EQ(error, QStringLiteral("no video in the file"));

    // Damaged payload in the middle: either frames decode or a clear failure, never a crash.
    QByteArray damaged = movie;
    for (qsizetype i = damaged.size() / 3; i < damaged.size() * 2 / 3; i += 13)
        damaged[i] = char(damaged[i] ^ 0x5A);
    ASSERT_TRUE(writeFile(path("damaged.mp4"), damaged));
    if (auto reader = Platform::VideoFrameReader::open(path("damaged.mp4"), nullptr)) {
        QImage target(64, 48, QImage::Format_ARGB32_Premultiplied);
        for (int64_t t : {int64_t(0), 20 * kFrame, 5 * kFrame, 39 * kFrame})
            reader->frameAt(uint64_t(t), target, false, nullptr);
    }
}

TEST_F(VideoFrameReaderTest, InterlacedMpeg2InAProgramStream)
{
    // Frame N: luma 16 + 3N on the top field lines, 16 + 3N + 100 on the bottom field lines, coded
    // interlaced, top field first, in an MPEG program stream (seeks there go by bytes).
    const QString movie = path("ps.mpg");
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i",
                           "color=c=gray:s=64x48:r=30000/1001,format=yuv420p,"
                           "geq=lum='16+3*N+if(mod(Y,2),100,0)':cb=128:cr=128",
                           "-frames:v", "30", "-c:v", "mpeg2video", "-q:v", "1", "-qmin", "1", "-bf", "2", "-g", "15",
                           "-flags", "+ilme+ildct", "-top", "1", "-f", "vob", movie}));
    auto reader = Platform::VideoFrameReader::open(movie, nullptr);
    ASSERT_TRUE(reader);
    QImage target(64, 48, QImage::Format_ARGB32_Premultiplied);
    for (int frame : {20, 4, 17, 28, 0, 16}) {
        ASSERT_TRUE(reader->frameAt(uint64_t(frame) * kFrame, target, true, nullptr));
        // The top field alone: every line shows the dark value of this frame.
        for (int y : {0, 1, 23, 47})
            EXPECT_NEAR(frameIndexForGrey(qGreen(target.pixel(32, y))), frame, 1) << "frame " << frame << " line " << y;
    }
    ASSERT_TRUE(reader->frameAt(10 * kFrame, target, false, nullptr));
    EXPECT_NEAR(frameIndexForGrey(qGreen(target.pixel(32, 20))), 10, 1);
    EXPECT_NEAR(frameIndexForGrey(qGreen(target.pixel(32, 21)) - 117), 10, 1); // 100 luma steps ≈ 116.4 in RGB
}

TEST_F(VideoFrameReaderTest, Mpeg1InAnAviShowsEachFrameAtItsOwnTime)
{
    // An .avi times an MPEG-1 video's first frame only; the later frames leave the decoder a frame after
    // their packet (with B-frames, a reference frame later still), so a time taken from the packets
    // would show every frame one frame late. Read in order as an encode reads them, and by jumps.
    for (const char* bFrames : {"0", "2"}) {
        SCOPED_TRACE(std::string("B-frames: ") + bFrames);
        const QString movie = path("mpeg1.avi");
        ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "color=c=gray:s=64x48:r=30000/1001,format=yuv420p,"
                               "geq=lum='16+3*N':cb=128:cr=128",
                               "-frames:v", "30", "-c:v", "mpeg1video", "-q:v", "1", "-qmin", "1", "-bf", bFrames,
                               "-g", "12", movie}));
        QString error;
        auto reader = Platform::VideoFrameReader::open(movie, &error);
        ASSERT_TRUE(reader) << error.toStdString();
        for (int frame = 0; frame < 30; ++frame)
            EXPECT_EQ(indexAt(*reader, frame * kFrame), frame);
        for (int frame : {20, 4, 17, 29, 0, 13})
            EXPECT_EQ(indexAt(*reader, frame * kFrame), frame);
    }
}

TEST_F(VideoFrameReaderTest, AnElementaryMpegStreamShowsEachFrameAtItsOwnTime)
{
    // A raw MPEG video stream's only time is its first picture's: the parser stamps every later one with
    // the decoding time of the packet after it, so a time taken from the decoder's frames showed the
    // first picture twice and every later one a picture late. Read in order, and by jumps.
    const struct {
        const char* file;
        const char* codec;
        const char* muxer;
    } streams[] = {{"demuxed.m1v", "mpeg1video", "mpeg1video"}, {"demuxed.m2v", "mpeg2video", "mpeg2video"}};
    for (const auto& stream : streams)
        for (const char* bFrames : {"0", "2"}) {
            SCOPED_TRACE(std::string(stream.file) + ", B-frames: " + bFrames);
            const QString movie = path(stream.file);
            ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "color=c=gray:s=64x48:r=30000/1001,format=yuv420p,"
                                   "geq=lum='16+3*N':cb=128:cr=128",
                                   "-frames:v", "30", "-c:v", stream.codec, "-q:v", "1", "-qmin", "1", "-bf", bFrames,
                                   "-g", "12", "-f", stream.muxer, movie}));
            QString error;
            auto reader = Platform::VideoFrameReader::open(movie, &error);
            ASSERT_TRUE(reader) << error.toStdString();
            for (int frame = 0; frame < 30; ++frame)
                EXPECT_EQ(indexAt(*reader, frame * kFrame), frame);
            for (int frame : {20, 4, 17, 29, 0, 13})
                EXPECT_EQ(indexAt(*reader, frame * kFrame), frame);
        }
}
