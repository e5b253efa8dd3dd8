#include "TransitionTestSupport.h"

#include "DVDUtils/MenuRenderer/VEZITransitionRenderer.h"

#include "../../DVDUtils/EncodingBridge/EncodingFixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using EncodingFixtures::haveTools;
using EncodingFixtures::probe;

TEST(FrameCountComputer, FramesOfADurationRoundUp)
{
    struct Case {
        uint64_t duration;
        uint64_t frame;
        int32_t frames;
    } cases[] = {{54054000, 900900, 60}, {40500000, 1080000, 38}, {900900, 900900, 1}, {900901, 900900, 2},
                 {0, 900900, 0},         {54054000, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(FrameCountComputer::totalFramesForDuration(c.duration, c.frame), c.frames) << c.duration;
}

// Decodes frame `index` of a stream as 24-bit RGB rows (or 8-bit luma rows).
QByteArray decodedFrame(const QString& path, int index, int width, int height, bool luma = false)
{
    const int bytes = luma ? 1 : 3;
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", path, "-vf", QString("select=eq(n\\,%1)").arg(index), "-vframes",
                            "1", "-f", "rawvideo", "-pix_fmt", luma ? "gray" : "rgb24", "-"});
    if (!ffmpeg.waitForFinished(120000))
        return {};
    const QByteArray frame = ffmpeg.readAllStandardOutput();
    return frame.size() == width * height * bytes ? frame : QByteArray();
}

// The mean of one channel over every other row, starting at `first`.
double rowMean(const QByteArray& rgb, int width, int height, int first, int channel, int channels = 3)
{
    double sum = 0;
    int count = 0;
    for (int y = first; y < height; y += 2)
        for (int x = 0; x < width; ++x, ++count)
            sum += uint8_t(rgb[(y * width + x) * channels + channel]);
    return count ? sum / count : 0;
}

class TransitionExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTools())
            GTEST_SKIP() << "ffmpeg and ffprobe are needed";
        ASSERT_TRUE(folder.isValid());
    }
    static bool hasOpenGL(VEZITransitionRenderer& renderer) { return !renderer.exportStillImage(0, 0).isNull(); }

    SolidTransitionPictures pictures;
    QTemporaryDir folder;
};

TEST_F(TransitionExport, TwoNtscSecondsMakeSixtyInterlacedFrames)
{
    TransitionProject p(true, 54054000);
    VEZITransitionRenderer renderer(VEZITransitionRenderer::kForExport);
    renderer.setOIDWithLanguage(p.transition, p.project.get(), 0);
    if (!hasOpenGL(renderer))
        GTEST_SKIP() << "no headless OpenGL";
    EncodingParams params = StandardMovieEncodingParams(true);
    const QString path = folder.filePath("dissolve.m2v");
    ASSERT_EQ(renderer.exportVideoWithParams(params, path, nullptr, 0), 0);

    EXPECT_EQ(renderer.totalFrames(), 60);
    EXPECT_EQ(renderer.frameDuration(), 900900u);
    EXPECT_TRUE(renderer.getExportGWorld().empty());
    struct Case {
        int32_t frame;
        uint64_t t0;
        uint64_t t1;
    } cases[] = {{0, 0, 0}, {1, 900900, 1351350}, {58, 52252200, 52702650}, {59, 53153100, 53153100}};
    for (const Case& c : cases) {
        uint64_t t0 = 0, t1 = 0;
        renderer.fieldTimes(c.frame, &t0, &t1);
        EXPECT_EQ(t0, c.t0) << c.frame;
        EXPECT_EQ(t1, c.t1) << c.frame;
    }
    renderer.transitionLayer()->setCurrentTime(53153100);
    EXPECT_FLOAT_EQ(renderer.transitionLayer()->getTransitionAdvance(), 1.0f);

    const QJsonObject video = probe(path).value("streams").toArray().at(0).toObject();
    EXPECT_EQ(video.value("codec_name").toString(), "mpeg2video");
    EXPECT_EQ(video.value("nb_read_packets").toString().toInt(), 60);
    EXPECT_EQ(video.value("width").toInt(), 720);
    EXPECT_EQ(video.value("height").toInt(), 480);
    EXPECT_EQ(video.value("field_order").toString(), "tt");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", path, "-f", "null", "-"});
    ASSERT_TRUE(ffmpeg.waitForFinished(120000));
    EXPECT_EQ(ffmpeg.exitCode(), 0);
    EXPECT_TRUE(ffmpeg.readAllStandardError().isEmpty());

    // The first frame is the start picture, the last the end picture.
    const QByteArray first = decodedFrame(path, 0, 720, 480);
    const QByteArray last = decodedFrame(path, 59, 720, 480);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(last.isEmpty());
    EXPECT_GT(rowMean(first, 720, 480, 0, 0), 200);
    EXPECT_LT(rowMean(first, 720, 480, 0, 2), 40);
    EXPECT_LT(rowMean(last, 720, 480, 0, 0), 40);
    EXPECT_GT(rowMean(last, 720, 480, 0, 2), 200);
}

TEST_F(TransitionExport, EvenRowsHoldTheEarlierInstant)
{
    // Three frames: frame 1's fields sit at advance 0.5 and 0.75.
    TransitionProject p(true, 2702700);
    VEZITransitionRenderer renderer(VEZITransitionRenderer::kForExport);
    renderer.setOIDWithLanguage(p.transition, p.project.get(), 0);
    if (!hasOpenGL(renderer))
        GTEST_SKIP() << "no headless OpenGL";
    EncodingParams params = StandardMovieEncodingParams(true);
    const QString path = folder.filePath("fields.m2v");
    ASSERT_EQ(renderer.exportVideoWithParams(params, path, nullptr, 0), 0);
    EXPECT_EQ(renderer.totalFrames(), 3);
    // Luma, which every row carries on its own (4:2:0 chroma is shared between rows): red is brighter
    // than blue, so the earlier, redder field is the brighter one.
    const QByteArray frame = decodedFrame(path, 1, 720, 480, true);
    ASSERT_FALSE(frame.isEmpty());
    const double even = rowMean(frame, 720, 480, 0, 0, 1);
    const double odd = rowMean(frame, 720, 480, 1, 0, 1);
    EXPECT_GT(even, odd + 4) << even << " " << odd;
}

TEST_F(TransitionExport, AFailedEncodeLeavesNoFileAndAnswersItsStatus)
{
    TransitionProject p(true, 54054000);
    VEZITransitionRenderer renderer(VEZITransitionRenderer::kForExport);
    renderer.setOIDWithLanguage(p.transition, p.project.get(), 0);
    if (!hasOpenGL(renderer))
        GTEST_SKIP() << "no headless OpenGL";
    EncodingParams params = StandardMovieEncodingParams(true);
    const QString path = folder.filePath("stopped.m2v");
    int calls = 0;
    const MPEGProgressProc stopAtFive = [&calls](int32_t, int32_t done, int32_t) -> int16_t {
        ++calls;
        return done >= 5 ? 7 : 0;
    };
    EXPECT_EQ(renderer.exportVideoWithParams(params, path, stopAtFive, 0), 7);
    EXPECT_GT(calls, 0);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(renderer.getExportGWorld().empty());

    // A folder that is not there: an error, and nothing written.
    EXPECT_NE(renderer.exportVideoWithParams(params, folder.filePath("none/t.m2v"), nullptr, 0), 0);
    EXPECT_FALSE(QFile::exists(folder.filePath("none")));
}

TEST_F(TransitionExport, PalTransitionOfThirtySevenAndAHalfFramesGivesThirtyEight)
{
    TransitionProject pal(false, 40500000);
    VEZITransitionRenderer renderer(VEZITransitionRenderer::kForExport);
    // Nothing chosen yet: no canvas, no export, no still.
    EncodingParams params = StandardMovieEncodingParams(false);
    EXPECT_EQ(renderer.exportVideoWithParams(params, folder.filePath("none.m2v"), nullptr, 0), -1);
    EXPECT_TRUE(renderer.exportStillImage(0, 0).isNull());

    renderer.setOIDWithLanguage(pal.transition, pal.project.get(), 0);
    if (!hasOpenGL(renderer))
        GTEST_SKIP() << "no headless OpenGL";
    const QString path = folder.filePath("pal.m2v");
    ASSERT_EQ(renderer.exportVideoWithParams(params, path, nullptr, 0), 0);
    EXPECT_EQ(renderer.totalFrames(), 38);
    EXPECT_EQ(renderer.frameDuration(), 1080000u);
    const QJsonObject video = probe(path).value("streams").toArray().at(0).toObject();
    EXPECT_EQ(video.value("nb_read_packets").toString().toInt(), 38);
    EXPECT_EQ(video.value("width").toInt(), 720);
    EXPECT_EQ(video.value("height").toInt(), 576);
}

TEST(TransitionRenderer, StillsAreUprightAtTheirAdvance)
{
    TransitionProject p;
    SolidTransitionPictures pictures;
    pictures.start = SolidTransitionPictures::solid(Qt::red, QSizeF(720, 480));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 720; ++x)
            pictures.start.setPixel(x, y, 0xFFFFFFFFu);
    VEZITransitionRenderer renderer(VEZITransitionRenderer::kForThumbnailGeneration);
    renderer.setOID(p.transition, p.project.get(), 42);
    const QImage start = renderer.exportStillImage(0, 0);
    if (start.isNull())
        GTEST_SKIP() << "no headless OpenGL";
    ASSERT_EQ(start.size(), QSize(720, 480));
    EXPECT_TRUE(nearColour(pixelAt(start, 360, 2), 0xFFFFFFFFu));
    EXPECT_TRUE(nearColour(pixelAt(start, 360, 470), 0xFFFF0000u));
    const QImage middle = renderer.exportStillImage(0, 13063050);
    EXPECT_TRUE(nearColour(pixelAt(middle, 360, 240), 0xFF800080u)) << std::hex << pixelAt(middle, 360, 240);

    // The same id, project and checksum choose nothing again.
    VEZICompositeLayerTransition* layer = renderer.transitionLayer();
    renderer.setOID(p.transition, p.project.get(), 42);
    EXPECT_EQ(renderer.transitionLayer(), layer);
}

TEST(TransitionRenderer, MeshingTakesTheTopFieldFromTheFirstRenderingAndStaysInsideOddHeights)
{
    TransitionProject p;
    VEZITransitionRenderer renderer(VEZITransitionRenderer::kForExport);
    renderer.oddPixels().allocate(p.transition, p.project.get());
    renderer.evenPixels().allocate(p.transition, p.project.get());
    ASSERT_EQ(renderer.oddPixels().getWidth(), 720u);
    const size_t words = renderer.oddPixels().getRowBytes() / 4 * (renderer.oddPixels().getHeight() + 1);
    std::fill_n(renderer.oddPixels().getPixels(), words, 0xFFFFFFFFu); // first rendering: white
    std::fill_n(renderer.evenPixels().getPixels(), words, 0xFF000000u); // second: black

    for (int32_t height : {480, 5, 1}) {
        // Exactly height rows: the sanitizer catches a write past them.
        std::vector<uint8_t> destination(size_t(720) * 2 * size_t(height), 0x55);
        renderer._convertAndMeshOffScreenToYUV(destination.data(), 720 * 2, 720, height, false);
        for (int32_t row = 0; row < height; ++row) {
            const uint8_t luma = destination[size_t(row) * 1440 + 1];
            // Destination row height − 1 − r holds source row r: even r from the second rendering.
            const bool fromSecond = (height - 1 - row) % 2 == 0;
            EXPECT_EQ(luma, fromSecond ? 16 : 235) << height << " row " << row;
        }
    }
}

} // namespace
