// Motion menus in the renderer: an ffmpeg-made MPEG-2 background whose frames carry their own number in
// their brightness plays through the renderer's decoder into an offscreen canvas, the highlights appear
// from the loop point on, a played frame is compared with ffmpeg's picture of it through the shared PSNR
// tool, and a decoder whose streams differ from the menu's stops instead of writing into wrong layers.
#include "MenuRendererTestProject.h"

#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/DecoderUtils/MSDPipelineAdapter.h"
#include "DVDUtils/MenuRenderer/QAVMenuStreamingLayers.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include "../../DataObjects/DiscTestSupport.h"
#include "../../DataObjects/Menus/MenuTestSupport.h"
#include "../../support/ScopedGuiApplication.h"
#include "../Compositing/CompositingTestSupport.h"
#include "../EncodingBridge/EncodingFixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

namespace {

using namespace menu_render_test;

constexpr uint64_t kFrame = 900900; // 29.97 Hz in 27 MHz counts
constexpr int kFrames = 45;
constexpr uint64_t kLoopFrame = 15;

// The mean video-range luma of the area.
double meanLuma(const QImage& picture, const QRect& area)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            sum += 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p);
            ++count;
        }
    // Full-range RGB of a video-range luma Y: (Y − 16) × 255 / 219.
    return sum / count * 219.0 / 255.0 + 16.0;
}

// The frame number a picture of the clip carries: its dark squares have luma 16 + 5 × n, the bright ones
// 40 more; −1 for a picture that is not the clip's checkerboard.
int lumaIndex(const QImage& picture, const QRect& dark)
{
    const double y = meanLuma(picture, dark);
    const double bright = meanLuma(picture, dark.translated(45, 0));
    if (std::abs(bright - y - 40.0) > 8.0)
        return -1;
    return int(std::lround((y - 16.0) / 5.0));
}

class MenuRendererMotion : public EncodingFixtures::FixtureSuite<MenuRendererMotion> {
public:
    static bool makeFixtures()
    {
        // A checkerboard of 45-pixel squares whose dark squares brighten by 5 luma steps a frame.
        const QString source = QStringLiteral(
            "color=c=black:s=720x480:r=30000/1001,format=yuv420p,"
            "geq=lum='16+5*N+40*mod(floor(X/45)+floor(Y/45),2)':cb=128:cr=128");
        return EncodingFixtures::ffmpeg(EncodingFixtures::lavfi(source) +
                                        QStringList{"-frames:v", QString::number(kFrames), "-c:v", "mpeg2video",
                                                    "-g", "15", "-bf", "0", "-b:v", "8M", "-maxrate", "9M",
                                                    "-bufsize", "1835k", "-aspect", "4:3",
                                                    path("motion.m2v")}) &&
               EncodingFixtures::ffmpeg({"-i", path("motion.m2v"), path("ffmpeg%02d.png")});
    }

protected:
    void SetUp() override
    {
        FixtureSuite::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        Platform::HeadlessGLContext probe(16, 16);
        if (!probe.valid())
            GTEST_SKIP() << "no headless OpenGL context";
        qputenv("ZEPHRON_MODULES_DIR", LUMIVANE_MODULES);
        ASSERT_TRUE(pictureDir.isValid());
        pictures = makeTestPictures(QDir(pictureDir.path()));
        ASSERT_TRUE(pictures.made);
        menu = buildTestMenu(*disc.project, pictures.background, pictures.shape, pictures.contents);
        ASSERT_TRUE(menu.error.isEmpty()) << menu.error.toStdString();
        // Imported as an author would, into the project's asset folder.
        DVDOID clip = 0, second = 0;
        DVDAssetFolderInterface(*disc.project).newAssetInMainFolder(path("motion.m2v"), &clip, &second, 0, 0, false);
        ASSERT_TRUE(isValidOID(clip)) << "the clip was not imported";
        DVDVideoAsset* object = DVDAssetInterface(*disc.project).videoAssetObj(clip);
        ASSERT_NE(object, nullptr) << "the clip is not a video asset";
        for (int i = 0; i < 4 && object->getParsingState() != DVDAsset::ePARSESTATE_PARSED && object->getParsingLevel() != 0; ++i)
            object->doParse();
        ASSERT_EQ(DVDAsset::ePARSESTATE_PARSED, object->getParsingState());
        video = std::dynamic_pointer_cast<DVDVideoAsset>(object->shared_from_this());
        ASSERT_TRUE(video);
        ASSERT_EQ(int32_t(DVDAsset::eASSETFORMAT_VIDEO_MPEG2), DVDAssetInterface(*disc.project).getAssetFormat(clip));
        DVDMenuInterface menus(*disc.project);
        menus.setMenuVideoAssetID(menu.menu, clip);
        menus.setMenuMotionStart(menu.menu, 0);
        menus.setMenuMotionDuration(menu.menu, kFrames * kFrame);
        menus.setMenuLoopPoint(menu.menu, kLoopFrame * kFrame);
        Platform::EndOfTurnQueue::instance().drain();

        canvas = dynamic_cast<QAVSystemMemoryCanvas*>(QAVRenderCanvasFactory::createCanvas(
            QStringLiteral("QAVSystemMemoryCanvas"), {{QStringLiteral("width"), 720}, {QStringLiteral("height"), 480}}));
        ASSERT_NE(canvas, nullptr);
    }
    void TearDown() override
    {
        if (canvas)
            canvas->release();
        qunsetenv("ZEPHRON_MODULES_DIR");
    }
    QImage memory() const
    {
        return QImage(canvas->memory(), 720, 480, int(canvas->rowBytes()), QImage::Format_ARGB32_Premultiplied).copy();
    }
    // Runs the main thread's events until the condition holds or the seconds pass.
    template <class Condition>
    bool pumpUntil(Condition done, int seconds)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < seconds * 1000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        return done();
    }

    ScopedGuiApplication app;
    ScopedDefaults defaults{{{QStringLiteral("DefaultMenuCanvasBGColor"), QVariant()},
                             {QStringLiteral("VEZIEnableButtonAlphaChannel"), QVariant()}}};
    QTemporaryDir pictureDir;
    TestPictures pictures;
    DiscFixture disc;
    TestMenu menu;
    std::shared_ptr<DVDVideoAsset> video;
    QAVSystemMemoryCanvas* canvas = nullptr;
};

} // namespace

TEST_F(MenuRendererMotion, AMotionBackgroundPlaysFromItsStillShowsTheHighlightsFromTheLoopPointAndMatchesFfmpeg)
{
    VEZIMenuRenderer renderer(canvas);
    renderer.setMenu(menu.menu, disc.project.get());
    ASSERT_EQ(kFrames * kFrame, renderer.duration());
    EXPECT_EQ((kFrames - kLoopFrame) * kFrame, renderer.loopDuration());
    // Stopped, the still layer shows the loop point's frame; one stream waits on the decoder.
    ASSERT_NE(renderer.backgroundLayer(), nullptr);
    EXPECT_EQ(renderer.backgroundStreamingLayer(), nullptr);
    EXPECT_EQ(1u, renderer.streamCount());
    renderer.setDisplayState(QAVRendererImpl::kDisplayBackgroundOnly);
    renderer.render();
    EXPECT_EQ(int(kLoopFrame), lumaIndex(memory(), QRect(10, 10, 30, 30))) << "the still is the loop point's frame";
    renderer.setDisplayState(QAVRendererImpl::kDisplayBackgroundAndOverlay);

    TSSetLogDetailLevelForAspect(QStringLiteral("VEZI_MenuRenderer"), 3);
    renderer.startPlayback();
    TSSetLogDetailLevelForAspect(QStringLiteral("VEZI_MenuRenderer"), 0);
    ASSERT_TRUE(renderer.isPlaying());
    EXPECT_EQ(1, renderer.playbackState());
    ASSERT_NE(renderer.backgroundStreamingLayer(), nullptr) << "the decoder reported the stream";
    EXPECT_TRUE(dynamic_cast<QAVMenuYUVLayer*>(renderer.backgroundStreamingLayer()) != nullptr) << "MPEG-2 plays as '2vuy'";
    EXPECT_FALSE(renderer.backgroundLayer()->isVisible()) << "the streaming layer stands for the still";
    EXPECT_FALSE(renderer.overlayLayer()->isVisible()) << "the highlights wait for the loop point";

    // Sample the highlights' visibility against the playback time while it plays, and take one frame
    // drawn from the decoder's thread (under the renderer's lock) together with the time it showed.
    bool shownEarly = false, shownLate = false;
    QImage played;
    uint64_t playedTime = 0;
    pumpUntil(
        [&] {
            const uint64_t now = renderer.currentTime();
            const bool shown = renderer.overlayLayer()->isVisible();
            if (played.isNull() && now >= 25 * kFrame) {
                renderer.lock();
                played = memory();
                playedTime = renderer.currentTime();
                renderer.unlock();
            }
            if (shown && now + kFrame < kLoopFrame * kFrame)
                shownEarly = true;
            if (shown && now >= (kLoopFrame + 2) * kFrame)
                shownLate = true;
            return renderer.isAtEndOfStream();
        },
        30);
    ASSERT_TRUE(renderer.isAtEndOfStream()) << "played to the end in 30 s";
    EXPECT_FALSE(shownEarly) << "highlights before the loop point";
    EXPECT_TRUE(shownLate) << "highlights after the loop point";
    EXPECT_TRUE(renderer.overlayLayer()->isVisible());
    EXPECT_GE(renderer.frameCount(), uint64_t(kFrames / 3)) << "frames drawn from the decoder's thread";
    EXPECT_LE(renderer.frameCount(), uint64_t(kFrames + 2));
    EXPECT_FALSE(renderer.streamRoutingStopped());

    // The frame on screen carries the number of the frame due at that time (give or take the frames
    // drawn while the time was read) and matches ffmpeg's picture of that frame.
    ASSERT_FALSE(played.isNull()) << "no frame was taken while playing";
    const int index = lumaIndex(played, QRect(10, 10, 30, 30));
    ASSERT_GE(index, 0) << "the played frame is the clip's";
    EXPECT_NEAR(double(index), double(playedTime / kFrame), 3.0) << "frame at " << playedTime;
    // A band of the menu where no button, text or drop zone lies over the background.
    const QRect band(0, 180, 720, 100);
    const QString mine = path("played-band.png");
    const QString theirs = path("ffmpeg-band.png");
    ASSERT_TRUE(played.convertToFormat(QImage::Format_RGB32).copy(band).save(mine));
    const QImage reference(path(QStringLiteral("ffmpeg%1.png").arg(index + 1, 2, 10, QChar('0'))));
    ASSERT_FALSE(reference.isNull());
    ASSERT_TRUE(reference.convertToFormat(QImage::Format_RGB32).copy(band).save(theirs));
    const double psnr = EncodingFixtures::picturePSNR(mine, theirs);
    EXPECT_GT(psnr, 35.0) << "PSNR " << psnr << " for frame " << index;

    // Stopping releases the streaming layer and shows the still of the current time again.
    renderer.stop();
    EXPECT_FALSE(renderer.isPlaying());
    EXPECT_EQ(2, renderer.playbackState());
    EXPECT_EQ(renderer.backgroundStreamingLayer(), nullptr);
    EXPECT_TRUE(renderer.backgroundLayer()->isVisible());
}

TEST_F(MenuRendererMotion, TimesOutsideTheMotionAreRefusedAndAStillFrameIsShownWhenPaused)
{
    VEZIMenuRenderer renderer(canvas);
    renderer.setMenu(menu.menu, disc.project.get());
    renderer.setDisplayState(QAVRendererImpl::kDisplayBackgroundOnly);
    struct Case {
        uint64_t time, end;
        bool accepted;
    };
    for (const Case& c : {Case{0, kFrames * kFrame, true}, Case{5 * kFrame, 4 * kFrame, false},
                          Case{0, (kFrames + 1) * kFrame, false}, Case{(kFrames + 1) * kFrame, (kFrames + 1) * kFrame, false},
                          Case{10 * kFrame, 20 * kFrame, true}})
        EXPECT_EQ(c.accepted, renderer.setCurrentTime(c.time, c.end)) << c.time / kFrame << " to " << c.end / kFrame;
    renderer.setCurrentTime(0, kFrames * kFrame);

    // Stopped, a new time changes nothing; paused, its still frame is drawn.
    EXPECT_TRUE(renderer.setCurrentTime(30 * kFrame));
    EXPECT_EQ(0u, renderer.currentTime());
    renderer.startPlayback();
    ASSERT_TRUE(renderer.isPlaying());
    renderer.pause();
    EXPECT_EQ(0, renderer.playbackState());
    EXPECT_FALSE(renderer.isPlaying());
    EXPECT_TRUE(renderer.setCurrentTime(30 * kFrame));
    EXPECT_EQ(30 * kFrame, renderer.currentTime());
    EXPECT_EQ(30, lumaIndex(memory(), QRect(10, 10, 30, 30)));
    EXPECT_FALSE(renderer.setCurrentTime((kFrames + 5) * kFrame)) << "after the end";
    EXPECT_EQ(30 * kFrame, renderer.currentTime());
}

TEST_F(MenuRendererMotion, ADecoderWhoseStreamsDifferFromTheMenusStopsInsteadOfRoutingFrames)
{
    VEZIMenuRenderer renderer(canvas);
    renderer.setMenu(menu.menu, disc.project.get());
    ASSERT_EQ(1u, renderer.streamCount());
    MSDPipelineAdapter* decoder = renderer.multiStreamDecoder();
    ASSERT_NE(decoder, nullptr);
    // A stream the menu knows nothing of.
    int32_t stray = -1;
    ASSERT_EQ(0, decoder->AttachVideoStreamWithAttributes(video, QSize(180, 120), false,
                                                          MSDPipelineAdapter::kPixelFormat2vuy, 0, &stray));
    renderer.startPlayback();
    EXPECT_TRUE(renderer.streamRoutingStopped());
    EXPECT_FALSE(renderer.isPlaying());
    EXPECT_EQ(renderer.backgroundStreamingLayer(), nullptr) << "no layer was given a configuration";
    EXPECT_EQ(MSDPipelineAdapter::kStateStopped, decoder->getState());
    decoder->DetachVideoStream(stray);

    // With the streams in step again it plays.
    renderer.startPlayback();
    EXPECT_FALSE(renderer.streamRoutingStopped());
    EXPECT_TRUE(renderer.isPlaying());
    renderer.stop();
}

TEST_F(MenuRendererMotion, AStillBackgroundAttachesNoStreamAndPlaysOnTheMainThread)
{
    DVDMenuInterface(*disc.project).setMenuVideoAssetID(menu.menu, menu.background);
    Platform::EndOfTurnQueue::instance().drain();
    VEZIMenuRenderer renderer(canvas);
    renderer.setMenu(menu.menu, disc.project.get());
    EXPECT_EQ(0u, renderer.streamCount()) << "a picture is no stream";
    renderer.startPlayback();
    ASSERT_TRUE(renderer.isPlaying());
    // Frames come from the main thread's timer: they advance only while its events run.
    pumpUntil([&] { return renderer.frameCount() >= 3; }, 10);
    EXPECT_GE(renderer.frameCount(), 3u);
    EXPECT_EQ(renderer.backgroundStreamingLayer(), nullptr);
    EXPECT_TRUE(renderer.backgroundLayer()->isVisible());
    renderer.stop();
    EXPECT_FALSE(renderer.isPlaying());
    EXPECT_EQ(0u, renderer.frameCount());
    const uint64_t stopped = renderer.frameCount();
    pumpUntil([] { return false; }, 1);
    EXPECT_EQ(stopped, renderer.frameCount()) << "no timer is left running";
}

#ifdef MENU_RENDER_TOOL
TEST_F(MenuRendererMotion, TheToolPlaysAMotionMenuLogsItsFramesAndWritesTwoOfThem)
{
    QByteArray output;
    const QString out = path("tool.png");
    ASSERT_TRUE(EncodingFixtures::run(QStringLiteral(MENU_RENDER_TOOL),
                                      {QStringLiteral("--motion"), path("motion.m2v"), pictures.background, pictures.shape,
                                       pictures.contents[0], pictures.contents[1], pictures.contents[2], out},
                                      &output))
        << output.toStdString();
    const QList<QByteArray> lines = output.split('\n');
    std::vector<double> times;
    int written = 0;
    for (const QByteArray& line : lines) {
        if (const qsizetype at = line.indexOf("frame time "); at >= 0 && line.contains("refreshes"))
            times.push_back(line.mid(at + 11).split(' ').first().toDouble());
        if (line.startsWith("wrote "))
            ++written;
    }
    EXPECT_GE(times.size(), 10u) << output.toStdString();
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << "frame times only go forward";
    EXPECT_EQ(2, written);
    const QImage later(path("tool-1.png"));
    ASSERT_EQ(QSize(720, 480), later.size());
    EXPECT_GE(lumaIndex(later, QRect(10, 190, 30, 30)), 0) << "the second picture shows the clip";
    EXPECT_EQ(QSize(720, 480), QImage(path("tool-0.png")).size());
}
#endif
