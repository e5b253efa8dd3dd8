// Movies whose display matrix turns their pictures (a phone's portrait recording keeps landscape pictures
// and a matrix of -90 degrees). ffmpeg makes each from a 160 x 96 testsrc2 and writes the matrix into the
// .mp4/.mov with its rotate tag; ffprobe confirms the matrix's angle. The description gives the size and
// pixel shape as shown, and the frame reader draws every frame as shown: against ffmpeg's own decoding of
// the file, which turns the pictures by the matrix, frame by frame, in each pixel format the reader turns
// directly (4:2:0, full-range 4:2:0, packed RGB) or after a conversion (4:2:2), as 4:2:0 planes.
#include "Media/MovieFile.h"
#include "Media/VideoFrameReader.h"
#include "MediaFixtures.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

using namespace TestFixtures;

namespace {

constexpr int kTurnWidth = 160, kTurnHeight = 96, kTurnFrames = 6;
constexpr int64_t kTurnFrame = 27000000 / 25;

struct TurnCase {
    const char* name;   // the file's name
    const char* coding; // ffmpeg's video coding options, space-separated
    int rotateTag;      // ffmpeg's rotate tag for the muxer
    int matrixAngle;    // the matrix's angle as ffprobe reads it (counterclockwise)
    int turn;           // the quarter turn clockwise that shows it upright
};

const TurnCase kTurnCases[] = {
    {"h264_90.mp4", "-c:v libx264 -pix_fmt yuv420p -qp 10", 90, 90, 270},
    {"h264_180.mp4", "-c:v libx264 -pix_fmt yuv420p -qp 10", 180, -180, 180},
    {"h264_270.mp4", "-c:v libx264 -pix_fmt yuv420p -qp 10", 270, -90, 90},
    {"h264_minus90.mov", "-c:v libx264 -pix_fmt yuv420p -qp 10", -90, -90, 90},
    {"h264_422_minus90.mov", "-c:v libx264 -pix_fmt yuv422p -qp 10", -90, -90, 90},
    {"mjpeg_90.mov", "-c:v mjpeg -pix_fmt yuvj420p -q:v 2", 90, 90, 270},
    {"png_minus90.mov", "-c:v png -pix_fmt rgb24", -90, -90, 90},
    {"png_180.mov", "-c:v png -pix_fmt rgb24", 180, -180, 180},
};

QByteArray toolOutput(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

double turnPsnr(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size() || a.isEmpty())
        return 0;
    double sum = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const double d = double(uchar(a[i])) - double(uchar(b[i]));
        sum += d * d;
    }
    const double mse = sum / double(a.size());
    return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

class DisplayTurn : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(haveFfmpeg()) << "ffmpeg is needed to make the test movies";
        dir = new QTemporaryDir;
        // The pictures first, then the matrix written by a copy (an encode leaves the tag out).
        for (const TurnCase& c : kTurnCases) {
            const QString plain = path(c.name) + QStringLiteral(".plain.") + QString::fromLatin1(c.name).section('.', -1);
            QStringList arguments{"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1x%2:rate=25").arg(kTurnWidth).arg(kTurnHeight),
                                  "-frames:v", QString::number(kTurnFrames)};
            arguments << QString::fromLatin1(c.coding).split(' ') << plain;
            ASSERT_TRUE(runFfmpeg(arguments)) << c.name;
            ASSERT_TRUE(runFfmpeg({"-i", plain, "-c", "copy", "-metadata:s:v:0",
                                   QStringLiteral("rotate=%1").arg(c.rotateTag), path(c.name)}))
                << c.name;
        }
        // Interlaced pictures (x264's field coding, top first) turned a quarter, and non-square pixels.
        ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x96:rate=25", "-frames:v", "4", "-vf",
                               "setsar=4/3", "-c:v", "libx264", "-flags", "+ildct+ilme", "-x264-params", "tff=1",
                               path("interlaced.plain.mp4")}));
        ASSERT_TRUE(runFfmpeg({"-i", path("interlaced.plain.mp4"), "-c", "copy", "-metadata:s:v:0", "rotate=-90",
                               path("interlaced_minus90.mp4")}));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static QString path(const char* name) { return dir->filePath(QString::fromLatin1(name)); }
    static QString path(const QString& name) { return dir->filePath(name); }

    static QTemporaryDir* dir;
};

QTemporaryDir* DisplayTurn::dir = nullptr;

} // namespace

TEST_F(DisplayTurn, TheDescriptionGivesThePictureAsShown)
{
    for (const TurnCase& c : kTurnCases) {
        SCOPED_TRACE(c.name);
        const QByteArray angle = toolOutput(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0",
                                                                 "-show_entries", "stream_side_data=rotation", "-of",
                                                                 "csv=p=0", path(c.name)});
        ASSERT_EQ(angle.trimmed().toInt(), c.matrixAngle) << angle.toStdString();
        Platform::forgetMovieDescriptions();
        Platform::MovieDescription movie;
        QString error;
        ASSERT_EQ(Platform::describeMovieFile(path(c.name), movie, &error), 0) << error.toStdString();
        const bool quarter = c.turn == 90 || c.turn == 270;
        EXPECT_EQ(movie.width, quarter ? kTurnHeight : kTurnWidth);
        EXPECT_EQ(movie.height, quarter ? kTurnWidth : kTurnHeight);
        ASSERT_FALSE(movie.tracks.empty());
        EXPECT_EQ(movie.tracks[0].displayTurn, c.turn);
        EXPECT_EQ(movie.tracks[0].width, movie.width);
        EXPECT_EQ(movie.tracks[0].height, movie.height);
    }
    // The same pictures without a matrix: as stored.
    Platform::MovieDescription plain;
    ASSERT_EQ(Platform::describeMovieFile(path("h264_90.mp4.plain.mp4"), plain), 0);
    EXPECT_EQ(plain.width, kTurnWidth);
    EXPECT_EQ(plain.height, kTurnHeight);
    EXPECT_EQ(plain.tracks[0].displayTurn, 0);

    // Turned a quarter, wide pixels become tall ones, and fields (which would run down the columns) are
    // no more: the track is progressive.
    Platform::MovieDescription interlaced, unturned;
    ASSERT_EQ(Platform::describeMovieFile(path("interlaced.plain.mp4"), unturned), 0);
    ASSERT_EQ(Platform::describeMovieFile(path("interlaced_minus90.mp4"), interlaced), 0);
    EXPECT_FALSE(unturned.tracks[0].progressive);
    EXPECT_EQ(unturned.tracks[0].pixelAspectH * 3, unturned.tracks[0].pixelAspectV * 4);
    EXPECT_TRUE(interlaced.tracks[0].progressive);
    EXPECT_EQ(interlaced.tracks[0].pixelAspectH * 4, interlaced.tracks[0].pixelAspectV * 3);
    EXPECT_EQ(interlaced.width, kTurnHeight);
    EXPECT_EQ(interlaced.height, kTurnWidth);
    auto reader = Platform::VideoFrameReader::open(path("interlaced_minus90.mp4"), nullptr);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->fieldOrder(), Platform::VideoFrameReader::FieldOrder::Progressive);
}

TEST_F(DisplayTurn, EveryFrameIsDrawnAsFfmpegShowsIt)
{
    for (const TurnCase& c : kTurnCases) {
        SCOPED_TRACE(c.name);
        QString error;
        auto reader = Platform::VideoFrameReader::open(path(c.name), &error);
        ASSERT_TRUE(reader) << error.toStdString();
        EXPECT_EQ(reader->displayTurn(), c.turn);
        const int w = reader->width(), h = reader->height();
        const bool quarter = c.turn == 90 || c.turn == 270;
        ASSERT_EQ(w, quarter ? kTurnHeight : kTurnWidth);
        ASSERT_EQ(h, quarter ? kTurnWidth : kTurnHeight);

        // ffmpeg turns the pictures by the matrix as it decodes them.
        int exitCode = -1;
        const QByteArray shown = toolOutput(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path(c.name), "-f", "rawvideo",
                                                               "-pix_fmt", "yuv420p", "-"},
                                     &exitCode);
        ASSERT_EQ(exitCode, 0);
        const qsizetype frameBytes = qsizetype(w) * h * 3 / 2;
        ASSERT_EQ(shown.size(), frameBytes * kTurnFrames);
        // Its pictures as stored, or turned the other way a quarter: what a wrong turn would give.
        const char* wrongTurn = c.turn == 90 ? "transpose=cclock" : c.turn == 270 ? "transpose=clock" : "null";
        const QByteArray stored = toolOutput(QStringLiteral("ffmpeg"), {"-v", "error", "-noautorotate", "-i", path(c.name),
                                                                "-vf", wrongTurn,
                                                                "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"},
                                      &exitCode);
        ASSERT_EQ(exitCode, 0);
        ASSERT_EQ(stored.size(), shown.size());

        for (int i = 0; i < kTurnFrames; ++i) {
            QByteArray drawn(frameBytes, 0);
            ASSERT_TRUE(reader->frameAt(uint64_t(i * kTurnFrame), Platform::VideoFrameReader::PixelLayout::Y420,
                                        reinterpret_cast<uint8_t*>(drawn.data()), w, w, h, false, &error))
                << error.toStdString();
            const double good = turnPsnr(drawn, shown.mid(i * frameBytes, frameBytes));
            // The same pictures (4:2:2 loses its chroma lines to 4:2:0 here and in ffmpeg, by other filters).
            EXPECT_GE(good, 35.0) << "frame " << i;
            EXPECT_LT(turnPsnr(drawn, stored.mid(i * frameBytes, frameBytes)), good - 10.0) << "frame " << i;
        }
        // Drawn into another size, the turned picture is scaled: its middle row still matches.
        QImage half(w / 2, h / 2, QImage::Format_ARGB32_Premultiplied);
        ASSERT_TRUE(reader->frameAt(uint64_t(2 * kTurnFrame), half, false, &error)) << error.toStdString();
        QImage full(w, h, QImage::Format_ARGB32_Premultiplied);
        ASSERT_TRUE(reader->frameAt(uint64_t(2 * kTurnFrame), full, false, &error)) << error.toStdString();
        const QImage reduced = full.scaled(w / 2, h / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        double sum = 0;
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x)
                sum += std::abs(qGray(half.pixel(x, y)) - qGray(reduced.pixel(x, y)));
        EXPECT_LT(sum / (w / 2 * h / 2), 12.0) << "mean grey difference of the scaled picture";
    }
}
