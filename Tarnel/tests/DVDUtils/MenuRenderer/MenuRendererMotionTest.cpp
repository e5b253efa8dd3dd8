// Motion menus in the renderer: an ffmpeg-made MPEG-2 background whose frames carry their own number in
// their brightness plays through the renderer's decoder into an offscreen canvas, the highlights appear
// from the loop point on, a played frame is compared with ffmpeg's picture of it through the shared PSNR
// tool, and a decoder whose streams differ from the menu's stops instead of writing into wrong layers.
#include "MenuRendererTestProject.h"

#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/DecoderUtils/MSDPipelineAdapter.h"
#include "DVDUtils/MenuRenderer/QAVMenuRendererPerformanceMonitor.h"
#include "DVDUtils/MenuRenderer/QAVMenuStreamingLayers.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDVimoAssetUtils.h"
#include "DataObjects/DVDVirtualAudioAsset.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Log.h"

#include "../../DataObjects/DiscTestSupport.h"
#include "../../DataObjects/Menus/MenuTestSupport.h"
#include "../../support/ScopedGuiApplication.h"
#include "../Compositing/CompositingTestSupport.h"
#include "../EncodingBridge/EncodingFixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>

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

// An MPEG-2 clip imported into the project's asset folder, as an author would, and parsed; 0 when
// that failed.
DVDOID importClip(DVDProject& project, const QString& file)
{
    DVDOID clip = 0, second = 0;
    DVDAssetFolderInterface(project).newAssetInMainFolder(file, &clip, &second, 0, 0, false);
    if (!isValidOID(clip))
        return 0;
    DVDVideoAsset* object = DVDAssetInterface(project).videoAssetObj(clip);
    if (!object)
        return 0;
    for (int i = 0; i < 4 && object->getParsingState() != DVDAsset::ePARSESTATE_PARSED && object->getParsingLevel() != 0; ++i)
        object->doParse();
    return object->getParsingState() == DVDAsset::ePARSESTATE_PARSED ? clip : 0;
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
               EncodingFixtures::ffmpeg({"-i", path("motion.m2v"), path("ffmpeg%02d.png")}) &&
               EncodingFixtures::ffmpeg(EncodingFixtures::lavfi(source) +
                                        QStringList{"-frames:v", "1", "-c:v", "mpeg2video", "-g", "15", "-bf", "0",
                                                    "-b:v", "8M", "-maxrate", "9M", "-bufsize", "1835k", "-aspect",
                                                    "4:3", path("single.m2v")}) &&
               // Half a second of tone: 16 AC-3 frames of 32 ms, shorter than the motion.
               EncodingFixtures::ffmpeg(EncodingFixtures::lavfi(QStringLiteral("sine=frequency=440:sample_rate=48000")) +
                                        QStringList{"-t", "0.5", "-ac", "2", "-c:a", "ac3", "-b:a", "192k",
                                                    path("tone.ac3")}) &&
               // The same tone as MPEG audio, whose frames are found through the asset's index file.
               EncodingFixtures::ffmpeg(EncodingFixtures::lavfi(QStringLiteral("sine=frequency=440:sample_rate=48000")) +
                                        QStringList{"-t", "0.5", "-ac", "2", "-c:a", "mp2", "-b:a", "192k", "-f",
                                                    "mp2", path("tone.mp2")});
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
        ASSERT_NO_FATAL_FAILURE(makeTestMenu(QDir(pictureDir.path()), *disc.project, pictures, menu));
        // Imported as an author would, into the project's asset folder.
        const DVDOID clip = importClip(*disc.project, path("motion.m2v"));
        ASSERT_TRUE(isValidOID(clip)) << "the clip was not imported and parsed";
        video = std::dynamic_pointer_cast<DVDVideoAsset>(
            DVDAssetInterface(*disc.project).videoAssetObj(clip)->shared_from_this());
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
    // The renderer feeds the process's menu-renderer monitor by itself (logged as "MenuRenderer").
    ASSERT_NE(gMenuPerformanceMonitor, nullptr) << "a menu renderer makes the monitor";
    const auto& figures = gMenuPerformanceMonitor->getRecorder();
    const uint32_t rendersBefore = figures.renderStats().total();
    const uint32_t playedBefore = figures.playbackStats().total();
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
    // Under a loaded machine the decoder hands over a few repeated frames when it runs late; a frame
    // drawn twice over would come to about twice the clip's frames.
    EXPECT_LE(renderer.frameCount(), uint64_t(kFrames + kFrames / 2));
    EXPECT_FALSE(renderer.streamRoutingStopped());
    EXPECT_GT(figures.renderStats().total(), rendersBefore) << "render times recorded";
    EXPECT_GE(figures.playbackStats().total() - playedBefore, uint32_t(kFrames / 3)) << "frames played counted";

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

TEST_F(MenuRendererMotion, SwitchingMenusWhilePlayingPlaysTheNextMenuAndWhileStoppedShowsItsStartPoint)
{
    DVDMenuInterface menus(*disc.project);
    const DVDOID other = menus.newMenu(~0u);
    ASSERT_TRUE(isValidOID(other));
    menus.setMenuVideoAssetID(other, menus.getMenuVideoAssetID(menu.menu));
    menus.setMenuMotionStart(other, 0);
    menus.setMenuMotionDuration(other, kFrames * kFrame);
    menus.setMenuLoopPoint(other, kLoopFrame * kFrame);
    Platform::EndOfTurnQueue::instance().drain();

    VEZIMenuRenderer renderer(canvas);
    renderer.setMenu(menu.menu, disc.project.get());
    renderer.startPlayback();
    ASSERT_TRUE(renderer.isPlaying());
    renderer.setMenu(other, disc.project.get());
    EXPECT_TRUE(renderer.isPlaying()) << "the menu switched to goes on playing";
    EXPECT_EQ(1, renderer.playbackState());

    renderer.stop();
    ASSERT_FALSE(renderer.isPlaying());
    renderer.setMenu(menu.menu, disc.project.get());
    EXPECT_FALSE(renderer.isPlaying()) << "a stopped menu switches to a stopped one";
    EXPECT_EQ(0u, renderer.currentTime()) << "at its start point";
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
    // The tool plays the 1.5 s motion in real time; a busy machine shows fewer of its frames, but the
    // times logged always move on.
    EXPECT_GE(times.size(), 2u) << output.toStdString();
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << "frame times only go forward";
    EXPECT_EQ(2, written);
    const QImage later(path("tool-1.png"));
    ASSERT_EQ(QSize(720, 480), later.size());
    EXPECT_GE(lumaIndex(later, QRect(10, 190, 30, 30)), 0) << "the second picture shows the clip";
    EXPECT_EQ(QSize(720, 480), QImage(path("tool-0.png")).size());
}
#endif

// ---- Motion buttons -------------------------------------------------------------------------------------

namespace {

constexpr int kButtonStart = 15;

// The clip's frame a motion button starting at frame 15 shows at a frame of the menu: its stream repeats
// the clip from the start frame on until the menu's motion is covered.
int buttonFrameAt(int menuFrame)
{
    return kButtonStart + menuFrame % (kFrames - kButtonStart);
}

// The two lumas of a checkerboard in the area: the medians of its darker and its brighter pixels; none
// when the area is flat.
std::optional<std::pair<double, double>> checkerLevels(const QImage& picture, const QRect& area)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    std::vector<double> lumas;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            lumas.push_back((0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p)) * 219.0 / 255.0 + 16.0);
        }
    std::sort(lumas.begin(), lumas.end());
    const double middle = (lumas.front() + lumas.back()) / 2;
    const auto split = std::lower_bound(lumas.begin(), lumas.end(), middle);
    if (split == lumas.begin() || split == lumas.end())
        return std::nullopt;
    return std::make_pair(*(lumas.begin() + (split - lumas.begin()) / 2), *(split + (lumas.end() - split) / 2));
}

// The frame number a scaled picture of the clip carries in the area: its two squares' lumas are 16 + 5 × n
// and 40 more; −1 when the area shows no checkerboard of the clip.
int checkerIndex(const QImage& picture, const QRect& area)
{
    const auto levels = checkerLevels(picture, area);
    if (!levels || std::abs(levels->second - levels->first - 40.0) > 12.0)
        return -1;
    return int(std::lround((levels->first - 16.0) / 5.0));
}

// The menu played with its decoder stepping frame by frame: each frame is decoded at its time in every
// stream before the renderer draws it, and the canvas is read right after the draw on the decoder's
// thread. Every frame is seen and what it shows depends on no clock. Made before the renderer loads the
// menu, so that the menu's streams go to this decoder.
class SteppedPlayback : public MSDFrameTarget {
public:
    struct Frame {
        uint64_t time;
        QImage picture;
    };

    SteppedPlayback(VEZIMenuRenderer& renderer, std::function<QImage()> read)
        : m_renderer(renderer), m_read(std::move(read))
    {
        renderer.setDecoder(MSDPipelineAdapter::createMultiStreamDecoder(37, nullptr, MSDPipelineAdapter::kModeFrameStepping, 0));
        renderer.multiStreamDecoder()->setCallbackTarget(this);
    }
    ~SteppedPlayback() override
    {
        if (MSDPipelineAdapter* decoder = m_renderer.multiStreamDecoder())
            decoder->setCallbackTarget(nullptr);
    }
    // Plays from the time to the end of the motion and hands back every frame drawn; the renderer is
    // stopped again.
    std::vector<Frame> play(uint64_t from, uint64_t end)
    {
        {
            std::lock_guard lock(m_mutex);
            m_frames.clear();
        }
        m_renderer.startPlaybackWithTime(from);
        EXPECT_TRUE(m_renderer.isPlaying());
        const auto last = [&] { return !m_frames.empty() && m_frames.back().time + kFrame >= end; };
        // The main thread's events run meanwhile; the deadline guards against a hang only (stepping
        // through the frames takes a few seconds).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::unique_lock lock(m_mutex);
        while (!last() && std::chrono::steady_clock::now() < deadline) {
            lock.unlock();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            lock.lock();
            m_done.wait_for(lock, std::chrono::milliseconds(10), last);
        }
        EXPECT_TRUE(last()) << m_frames.size() << " frames drawn from " << from / kFrame;
        std::vector<Frame> frames = std::move(m_frames);
        m_frames.clear();
        return frames;
    }
    void processFrame(uint64_t scr) override
    {
        m_renderer.processFrame(scr);
        QImage picture = m_read();
        std::lock_guard lock(m_mutex);
        m_frames.push_back({scr, std::move(picture)});
        m_done.notify_all();
    }

private:
    VEZIMenuRenderer& m_renderer;
    std::function<QImage()> m_read;
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::vector<Frame> m_frames;
};

} // namespace

TEST_F(MenuRendererMotion, AMotionButtonPlaysItsClipFromItsStartFrameLoopsWithTheMenuAndStopsWithIt)
{
    const DVDOID clip = DVDMenuInterface(*disc.project).getMenuVideoAssetID(menu.menu);
    DVDButtonInterface buttons(*disc.project);
    const DVDOID button = menu.buttons[0];
    // No shape: the video fills the button's rectangle, so the canvas shows its pixels unmixed.
    buttons.setButtonShapeAsset(button, 0);
    buttons.setButtonHasShadow(button, false);
    buttons.setButtonContentAsset(button, clip);
    buttons.setButtonMotion(button, true);
    buttons.setButtonStartFrame(button, kButtonStart * kFrame);
    Platform::EndOfTurnQueue::instance().drain();

    VEZIMenuRenderer renderer(canvas);
    SteppedPlayback stepped(renderer, [this] { return memory(); });
    renderer.setMenu(menu.menu, disc.project.get());
    ASSERT_EQ(kFrames * kFrame, renderer.duration());
    EXPECT_EQ(2u, renderer.streamCount()) << "the background's stream and the button's";
    VEZIMenuRendererButton* motion = renderer.getContents()[0].get();
    ASSERT_EQ(button, motion->oid());
    ASSERT_TRUE(motion->streamingClient()) << "the motion button asked for a stream";
    EXPECT_GE(motion->streamImageSize().width, 160.0f);
    EXPECT_GE(motion->streamImageSize().height, 100.0f);
    for (size_t i = 1; i < renderer.getContents().size(); ++i)
        EXPECT_FALSE(renderer.getContents()[i]->streamingClient()) << "button " << i << " has a still picture";
    EXPECT_EQ(motion->streamingLayer(), nullptr) << "no layer before the decoder has configured the stream";
    const QRect inside(80, 315, 120, 70);
    // Stopped, the content layer shows the still at the start frame.
    renderer.setDisplayState(QAVRendererImpl::kDisplayBackgroundOnly);
    renderer.render();
    EXPECT_EQ(kButtonStart, checkerIndex(memory(), inside)) << "the still is the start frame";

    // Every frame drawn carries the background's number and, in the button, the clip's frame due then.
    // Past frame 35 the bright squares leave the video range (16 + 5 × 36 + 40 > 235) and clip.
    auto check = [&](const std::vector<SteppedPlayback::Frame>& frames, uint64_t from, const char* what) {
        EXPECT_EQ(size_t(kFrames) - from / kFrame, frames.size()) << what << ": one draw a frame";
        std::set<int> shown;
        for (const SteppedPlayback::Frame& f : frames) {
            const int n = int(f.time / kFrame);
            if (n <= 35) {
                EXPECT_NEAR(double(n), double(lumaIndex(f.picture, QRect(10, 10, 30, 30))), 1.0) << what;
            }
            if (buttonFrameAt(n) > 35)
                continue;
            const int seen = checkerIndex(f.picture, inside);
            EXPECT_NEAR(double(buttonFrameAt(n)), double(seen), 1.0) << what << ": background frame " << n;
            shown.insert(seen);
        }
        EXPECT_GE(shown.size(), 10u) << what << ": the button's content moves";
    };

    const std::vector<SteppedPlayback::Frame> first = stepped.play(0, kFrames * kFrame);
    check(first, 0, "from the start");
    ASSERT_NE(motion->streamingLayer(), nullptr) << "the decoder reported the button's stream";
    EXPECT_TRUE(dynamic_cast<QAVMenuYUVLayer*>(motion->streamingLayer()) != nullptr) << "MPEG-2 plays as '2vuy'";
    EXPECT_TRUE(motion->streamingLayer()->isVisible());
    EXPECT_FALSE(motion->contentLayer()->isVisible()) << "the stream stands for the still";

    // The player loops at the menu's loop point: the button goes on where its repeated clip stands then,
    // frame 30 of the clip, and wraps to its start frame with the background's frame 30.
    const std::vector<SteppedPlayback::Frame> looped = stepped.play(kLoopFrame * kFrame, kFrames * kFrame);
    check(looped, kLoopFrame * kFrame, "from the loop point");
    ASSERT_FALSE(looped.empty());
    EXPECT_EQ(kLoopFrame * kFrame, looped.front().time);
    EXPECT_EQ(buttonFrameAt(int(kLoopFrame)), checkerIndex(looped.front().picture, inside));

    // Stopping gives the still back and lets the streaming layer go; the stream stays asked for.
    renderer.stop();
    EXPECT_FALSE(renderer.isPlaying());
    EXPECT_EQ(motion->streamingLayer(), nullptr);
    EXPECT_TRUE(motion->contentLayer()->isVisible());
    EXPECT_EQ(2u, renderer.streamCount());
    const int still = checkerIndex(memory(), inside);
    EXPECT_GE(still, kButtonStart) << "the still is a frame of the repeated clip";
    EXPECT_LT(still, kFrames);
}

TEST_F(MenuRendererMotion, OnlyAMotionButtonWithAMovingClipAsksForAStreamAndTheCountFollowsItsContent)
{
    const DVDOID clip = DVDMenuInterface(*disc.project).getMenuVideoAssetID(menu.menu);
    const DVDOID single = importClip(*disc.project, path("single.m2v"));
    ASSERT_TRUE(isValidOID(single)) << "the one-frame clip was not imported";
    DVDButtonInterface buttons(*disc.project);
    const DVDOID button = menu.buttons[1];
    struct Case {
        const char* what;
        DVDOID content;
        bool motion;
        bool stream;
    };
    for (const Case& c : {Case{"a moving clip", clip, true, true}, Case{"motion off", clip, false, false},
                          Case{"a still picture", menu.contents[1], true, false},
                          Case{"a one-frame clip", single, true, false}}) {
        buttons.setButtonContentAsset(button, c.content);
        buttons.setButtonMotion(button, c.motion);
        Platform::EndOfTurnQueue::instance().drain();
        VEZIMenuRenderer renderer(canvas);
        renderer.setMenu(menu.menu, disc.project.get());
        const VEZIMenuRendererButton* b = renderer.getContents()[1].get();
        EXPECT_EQ(c.stream, b->streamingClient() != nullptr) << c.what;
        EXPECT_EQ(c.stream ? 2u : 1u, renderer.streamCount()) << c.what;
    }

    // Through the model: replacing the clip by a picture gives the stream back; the clip asks again.
    buttons.setButtonContentAsset(button, clip);
    buttons.setButtonMotion(button, true);
    Platform::EndOfTurnQueue::instance().drain();
    VEZIMenuRenderer renderer(canvas);
    renderer.setMenu(menu.menu, disc.project.get());
    ASSERT_EQ(2u, renderer.streamCount());
    buttons.setButtonContentAsset(button, menu.contents[1]);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(1u, renderer.streamCount()) << "a picture";
    EXPECT_FALSE(renderer.getContents()[1]->streamingClient());
    buttons.setButtonContentAsset(button, clip);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(2u, renderer.streamCount()) << "the clip again";
    buttons.setButtonMotion(button, false);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(1u, renderer.streamCount()) << "motion switched off";
    buttons.setButtonMotion(button, true);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(2u, renderer.streamCount()) << "motion switched on";

    // While scrubbing a new timing asks for no stream; the end of the scrub asks again.
    renderer.beginScrubbing();
    renderer.getContents()[1]->setLoopDuration(renderer.loopDuration());
    EXPECT_FALSE(renderer.getContents()[1]->streamingClient());
    EXPECT_EQ(1u, renderer.streamCount());
    renderer.endScrubbing();
    EXPECT_TRUE(renderer.getContents()[1]->streamingClient());
    EXPECT_EQ(2u, renderer.streamCount());

    // Both streams play together and stop together; the content changed while playing swaps the stream
    // with the decoder stopped, so the streams stay in step.
    renderer.startPlayback();
    EXPECT_TRUE(renderer.isPlaying());
    EXPECT_FALSE(renderer.streamRoutingStopped());
    EXPECT_NE(renderer.getContents()[1]->streamingLayer(), nullptr);
    buttons.setButtonStartFrame(button, 30 * kFrame);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_TRUE(renderer.isPlaying()) << "playback goes on after the new start frame";
    EXPECT_FALSE(renderer.streamRoutingStopped());
    EXPECT_EQ(2u, renderer.streamCount());
    EXPECT_NE(renderer.getContents()[1]->streamingLayer(), nullptr);
    renderer.stop();
    EXPECT_EQ(renderer.getContents()[1]->streamingLayer(), nullptr);
}

TEST_F(MenuRendererMotion, AMotionButtonWithABitmapShapeShowsItsClipThroughTheShapesMaskAsItsStillDoes)
{
    const DVDOID clip = DVDMenuInterface(*disc.project).getMenuVideoAssetID(menu.menu);
    DVDButtonInterface buttons(*disc.project);
    const DVDOID button = menu.buttons[0];
    // The fixture's shape: a half-transparent white rectangle inset by 10 pixels, clear around it; it is
    // its own mask, so inside it the clip shows at the mask's strength under the shape's white veil.
    buttons.setButtonHasShadow(button, false);
    buttons.setButtonContentAsset(button, clip);
    buttons.setButtonMotion(button, true);
    buttons.setButtonStartFrame(button, kButtonStart * kFrame);
    Platform::EndOfTurnQueue::instance().drain();
    const double alpha = qAlpha(QImage(pictures.shape).pixel(80, 50)) / 255.0;
    ASSERT_NEAR(0.5, alpha, 0.01);

    VEZIMenuRenderer renderer(canvas);
    SteppedPlayback stepped(renderer, [this] { return memory(); });
    renderer.setMenu(menu.menu, disc.project.get());
    renderer.setDisplayState(QAVRendererImpl::kDisplayBackgroundOnly);
    VEZIMenuRendererButton* motion = renderer.getContents()[0].get();
    ASSERT_TRUE(motion->streamingClient()) << "a shaped motion button asks for a stream as well";
    // Inside the shape, over one square of the background (a bright one: luma 56 + 5 × n), the clip's
    // checkerboard shows at the mask's strength under the veil. Outside the shape's mask (its clear
    // border, inside the button's rectangle) the background shows unmixed.
    const QRect inside(95, 320, 35, 35);
    const QRect border(62, 305, 6, 90);
    // What the area shows for the background's frame n: its dark level from ffmpeg's pictures of the
    // background's frame and of the clip's frame due in the button, both composited as the layers are:
    // the clip over the background at the mask's strength, the white (luma 235) veil over both.
    auto expectedDark = [&](int n) {
        const auto ffmpegFrame = [](int frame) {
            return QImage(path(QStringLiteral("ffmpeg%1.png").arg(frame + 1, 2, 10, QChar('0'))));
        };
        const double background = meanLuma(ffmpegFrame(n), inside);
        const double clipDark = meanLuma(ffmpegFrame(buttonFrameAt(n)), QRect(10, 10, 30, 30));
        return (1 - alpha) * ((1 - alpha) * background + alpha * clipDark) + alpha * 235.0;
    };

    const std::vector<SteppedPlayback::Frame> frames = stepped.play(0, kFrames * kFrame);
    ASSERT_EQ(size_t(kFrames), frames.size());
    ASSERT_NE(motion->streamingLayer(), nullptr);
    EXPECT_TRUE(dynamic_cast<QAVMenuYUVLayer*>(motion->streamingLayer()) != nullptr) << "MPEG-2 plays as '2vuy'";
    EXPECT_FALSE(motion->contentLayer()->isVisible());
    std::map<int, double> played;
    for (const SteppedPlayback::Frame& f : frames) {
        const int n = int(f.time / kFrame);
        // Past frame 35 the clip's bright squares leave the video range and clip.
        if (n > 35 || buttonFrameAt(n) > 35)
            continue;
        EXPECT_NEAR(double(n), double(checkerIndex(f.picture, border)), 1.0) << "the border shows the background";
        const auto levels = checkerLevels(f.picture, inside);
        ASSERT_TRUE(levels) << "a checkerboard in the shape at background frame " << n;
        EXPECT_NEAR(expectedDark(n), levels->first, 3.0) << "background frame " << n;
        // The canvas holds premultiplied pixels: a frame left partly transparent reads brighter than drawn.
        EXPECT_EQ(255, qAlpha(f.picture.pixel(inside.center()))) << "the menu stays opaque, frame " << n;
        played[n] = levels->first;
    }
    ASSERT_GE(played.size(), 20u);
    // The played picture brightens with the clip as the still does: from frame 2 to 18 the clip's
    // frame goes up by 16 and the background's by 16, which the composite shows at a quarter strength each
    // (× 5 luma steps a frame): about 40 steps.
    EXPECT_NEAR(played.at(18) - played.at(2), expectedDark(18) - expectedDark(2), 4.0);

    // The still of each time shows what the stream showed then.
    renderer.stop();
    EXPECT_EQ(motion->streamingLayer(), nullptr);
    EXPECT_TRUE(motion->contentLayer()->isVisible());
    renderer.startPlayback();
    renderer.pause();
    for (int n : {2, 10, 18, 32}) {
        ASSERT_TRUE(renderer.setCurrentTime(uint64_t(n) * kFrame));
        const auto still = checkerLevels(memory(), inside);
        ASSERT_TRUE(still) << "a checkerboard in the shape's still at frame " << n;
        EXPECT_NEAR(played.at(n), still->first, 3.0) << "the still of background frame " << n;
    }
    renderer.stop();
}

TEST_F(MenuRendererMotion, ANewShapeForAMotionButtonAsksForItsStreamAgainAndThePlayingMenuPlaysOn)
{
    const DVDOID clip = DVDMenuInterface(*disc.project).getMenuVideoAssetID(menu.menu);
    DVDButtonInterface buttons(*disc.project);
    const DVDOID button = menu.buttons[0];
    buttons.setButtonContentAsset(button, clip);
    buttons.setButtonMotion(button, true);
    buttons.setButtonShapeAsset(button, 0);
    Platform::EndOfTurnQueue::instance().drain();
    VEZIMenuRenderer renderer(canvas);
    renderer.setMenu(menu.menu, disc.project.get());
    const VEZIMenuRendererButton* motion = renderer.getContents()[0].get();
    ASSERT_EQ(button, motion->oid());
    ASSERT_TRUE(motion->streamingClient());
    const VEZISize unshaped = motion->streamImageSize();
    EXPECT_EQ(2u, renderer.streamCount());

    // The fixture's shape, through the model: the stream is asked for again, sized by the shape's mask.
    buttons.setButtonShapeAsset(button, menu.shape);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(menu.shape, motion->shapeOID());
    EXPECT_FALSE(motion->isPatchBased());
    ASSERT_TRUE(motion->streamingClient());
    EXPECT_EQ(2u, renderer.streamCount()) << "one stream for the button, not a second one";
    EXPECT_GE(motion->streamImageSize().width, 1.0f);
    EXPECT_NE(unshaped.width * unshaped.height, 0.0f);

    // While the menu plays: it stops for the new shape and plays again with the button's stream.
    renderer.startPlayback();
    ASSERT_TRUE(renderer.isPlaying());
    buttons.setButtonShapeAsset(button, 0);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(0u, motion->shapeOID());
    EXPECT_TRUE(renderer.isPlaying());
    EXPECT_FALSE(renderer.streamRoutingStopped());
    EXPECT_TRUE(motion->streamingClient());
    EXPECT_EQ(2u, renderer.streamCount());
    renderer.stop();
    EXPECT_FALSE(renderer.isPlaying());
    EXPECT_EQ(nullptr, motion->streamingLayer());
}

TEST_F(MenuRendererMotion, AMotionButtonUnderAFullyTransparentShapeAsksForNoStream)
{
    const DVDOID clip = DVDMenuInterface(*disc.project).getMenuVideoAssetID(menu.menu);
    // A shape whose picture lets nothing through: its mask is empty, so is the frame it leaves the clip.
    QImage clear(160, 100, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    ASSERT_TRUE(clear.save(path("clear-shape.png")));
    const DVDOID shape = DVDThemeInterface(*disc.project).importShape(path("clear-shape.png"), false);
    ASSERT_TRUE(isValidOID(shape));
    DVDButtonInterface buttons(*disc.project);
    const DVDOID button = menu.buttons[0];
    buttons.setButtonContentAsset(button, clip);
    buttons.setButtonMotion(button, true);
    Platform::EndOfTurnQueue::instance().drain();
    VEZIMenuRenderer renderer(canvas);
    renderer.setMenu(menu.menu, disc.project.get());
    const VEZIMenuRendererButton* motion = renderer.getContents()[0].get();
    ASSERT_TRUE(motion->streamingClient()) << "the fixture's shape lets the clip through";
    ASSERT_TRUE(motion->streamedAsset());
    EXPECT_EQ(2u, renderer.streamCount());

    // Through the model, as an author would swap the shape.
    buttons.setButtonShapeAsset(button, shape);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(shape, motion->shapeOID());
    EXPECT_FALSE(motion->isPatchBased());
    EXPECT_FALSE(motion->streamingClient()) << "nothing of the clip would show";
    EXPECT_FALSE(motion->streamedAsset()) << "the virtual asset is let go of";
    EXPECT_EQ(1u, renderer.streamCount()) << "the background's stream only";
    EXPECT_EQ(0.0f, motion->streamImageSize().width);
    // The menu plays all the same, the button without a streaming layer.
    renderer.startPlayback();
    EXPECT_TRUE(renderer.isPlaying());
    EXPECT_FALSE(renderer.streamRoutingStopped());
    EXPECT_EQ(nullptr, motion->streamingLayer());
    renderer.stop();

    // A shape that lets the clip through again asks for the stream again.
    buttons.setButtonShapeAsset(button, menu.shape);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_TRUE(motion->streamingClient());
    EXPECT_EQ(2u, renderer.streamCount());
}

TEST_F(MenuRendererMotion, AMotionButtonWithAPatchShapePlaysItsClipAsRGBAInsideThePatchInFieldModeOne)
{
    // A patch bundle as the button's shape, from the project's patch folder (shape imports take
    // bitmap shapes only): the button is patch-based.
    const QString patch = path("Framed.zph");
    ASSERT_TRUE(QDir().mkpath(patch + "/Contents"));
    QFile::remove(patch + "/Contents/Patch.plist");
    ASSERT_TRUE(QFile::copy(QStringLiteral(STRATEL_PATCHES "/Framed.zph/Contents/Patch.plist"), patch + "/Contents/Patch.plist"));
    DVDAssetFolderInterface folders(*disc.project);
    const DVDAssetArray* patches = folders.mainAssetFolder()->getSuperAssetArray()->getProjectPatchAssetArray();
    ASSERT_NE(patches, nullptr);
    DVDOID shape = 0, second = 0;
    folders.newAsset(patches->getID(), patch, &shape, &second);
    ASSERT_TRUE(isValidOID(shape));
    const DVDOID clip = DVDMenuInterface(*disc.project).getMenuVideoAssetID(menu.menu);
    DVDButtonInterface buttons(*disc.project);
    const DVDOID button = menu.buttons[0];
    buttons.setButtonHasShadow(button, false);
    buttons.setButtonContentAsset(button, clip);
    buttons.setButtonMotion(button, true);
    buttons.setButtonStartFrame(button, kButtonStart * kFrame);
    buttons.setButtonShapeAsset(button, 0);
    Platform::EndOfTurnQueue::instance().drain();

    VEZIMenuRenderer renderer(canvas);
    SteppedPlayback stepped(renderer, [this] { return memory(); });
    renderer.setMenu(menu.menu, disc.project.get());
    VEZIMenuRendererButton* motion = renderer.getContents()[0].get();
    ASSERT_TRUE(motion->streamingClient());
    const VEZISize unshaped = motion->streamImageSize();
    buttons.setButtonShapeAsset(button, shape);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(shape, motion->shapeOID());
    ASSERT_TRUE(motion->isPatchBased());
    // A patch shape decodes at the button's rectangle, its ratios taken from the patch's whole area
    // scaled to that rectangle: the same frame as without a shape.
    ASSERT_TRUE(motion->streamingClient()) << "a patch-shaped motion button asks for a stream";
    EXPECT_EQ(unshaped.width, motion->streamImageSize().width);
    EXPECT_EQ(unshaped.height, motion->streamImageSize().height);
    EXPECT_EQ(2u, renderer.streamCount());
    ASSERT_NE(motion->contentLayer(), nullptr);
    EXPECT_EQ(1, motion->contentLayer()->fieldMode()) << "the still inside the patch shows one field";

    const std::vector<SteppedPlayback::Frame> frames = stepped.play(0, kFrames * kFrame);
    EXPECT_EQ(size_t(kFrames), frames.size());
    ASSERT_NE(motion->streamingLayer(), nullptr) << "the decoder reported the button's stream";
    // The pixel format rule: patch-based content streams as 32-bit ARGB, into a layer inside the patch.
    EXPECT_TRUE(dynamic_cast<QAVMenuRGBALayer*>(motion->streamingLayer()) != nullptr) << "RGBA for a patch";
    EXPECT_FALSE(motion->streamingLayer()->isStreamingLayer()) << "a picture over the frame buffer";
    EXPECT_EQ(1, motion->streamingLayer()->fieldMode()) << "field mode 1 inside a patch";
    EXPECT_TRUE(motion->streamingLayer()->isVisible());
    EXPECT_FALSE(motion->contentLayer()->isVisible()) << "the stream stands for the still";
    renderer.stop();
    EXPECT_EQ(nullptr, motion->streamingLayer());
    EXPECT_TRUE(motion->contentLayer()->isVisible());
}

TEST_F(MenuRendererMotion, BackgroundAudioShorterThanTheMotionRepeatsFromTheMotionStartToCoverIt)
{
    // The tone as an author adds it to the menu.
    const QString tone = path("tone.ac3");
    const QString copy = QDir(pictureDir.path()).filePath(QStringLiteral("menu-tone.ac3"));
    ASSERT_TRUE(QFile::copy(tone, copy));
    DVDOID audio = 0, second = 0;
    DVDAssetFolderInterface(*disc.project).newAssetInMainFolder(copy, &audio, &second, 0, 0, false);
    ASSERT_TRUE(isValidOID(audio));
    auto* asset = dynamic_cast<DVDAsset*>(disc.project->getObjectPtr(audio));
    ASSERT_TRUE(asset);
    for (int i = 0; i < 4 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
        asset->doParse();
    ASSERT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    auto* object = dynamic_cast<DVDMenu*>(disc.project->getObjectPtr(menu.menu));
    ASSERT_TRUE(object);
    ASSERT_TRUE(object->addAudioAsset(audio, -1, 0));
    Platform::EndOfTurnQueue::instance().drain();

    constexpr uint64_t kAC3Frame = 864000; // 1536 samples at 48 kHz
    const uint64_t motion = kFrames * kFrame;
    const uint64_t toneLength = 16 * kAC3Frame;
    ASSERT_LT(toneLength, motion / 2);
    auto* source = dynamic_cast<DVDAudioAsset*>(asset);
    ASSERT_TRUE(source);
    // The bytes of an AC-3 frame (a sine whose phase differs from frame to frame).
    const auto frameBytes = [](DVDAudioAsset& from, uint64_t unit) {
        _AudioAccessUnitDescriptor d;
        if (from.getAudioAUDescAtauID(unit, &d) != 0 || d.size == 0)
            return QByteArray();
        QByteArray bytes(qsizetype(d.size), 0);
        uint64_t got = 0;
        if (from.read(bytes.data(), d.size, d.offset, &got) != 0 || got != d.size)
            return QByteArray();
        return bytes;
    };
    // Starting at the motion start the tone repeats until it covers the motion; the last piece is
    // cut short, to within a frame.
    for (const uint64_t first : {uint64_t(0), uint64_t(4)}) {
        const uint64_t start = first * kAC3Frame;
        SCOPED_TRACE(start);
        DVDMenuInterface(*disc.project).setMenuMotionStart(menu.menu, start);
        Platform::EndOfTurnQueue::instance().drain();
        VEZIMenuRenderer renderer(canvas);
        renderer.setMenu(menu.menu, disc.project.get());
        const auto played = std::dynamic_pointer_cast<DVDVirtualAudioAsset>(renderer.backgroundAudio());
        ASSERT_TRUE(played);
        EXPECT_GE(played->getDuration(), motion);
        EXPECT_LT(played->getDuration(), motion + kAC3Frame);
        // Frame k plays the tone's frame first + k mod (16 - first).
        const uint64_t piece = 16 - first;
        for (const uint64_t k : {uint64_t(0), piece - 1, piece, piece + 1, 2 * piece + 3}) {
            const QByteArray got = frameBytes(*played, k);
            ASSERT_FALSE(got.isEmpty()) << k;
            EXPECT_EQ(got, frameBytes(*source, first + k % piece)) << "frame " << k;
        }
    }
}

TEST_F(MenuRendererMotion, BackgroundAudioWhoseFramesCannotBeFoundIsDroppedWithALogLine)
{
    const QString copy = QDir(pictureDir.path()).filePath(QStringLiteral("menu-tone.mp2"));
    ASSERT_TRUE(QFile::copy(path("tone.mp2"), copy));
    DVDOID audio = 0, second = 0;
    DVDAssetFolderInterface(*disc.project).newAssetInMainFolder(copy, &audio, &second, 0, 0, false);
    ASSERT_TRUE(isValidOID(audio));
    auto* asset = dynamic_cast<DVDAsset*>(disc.project->getObjectPtr(audio));
    ASSERT_TRUE(asset);
    for (int i = 0; i < 4 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
        asset->doParse();
    ASSERT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    ASSERT_EQ(DVDAssetInterface(*disc.project).getAssetFormat(audio), int32_t(DVDAsset::eASSETFORMAT_AUDIO_MPEG1L2));
    auto* object = dynamic_cast<DVDMenu*>(disc.project->getObjectPtr(menu.menu));
    ASSERT_TRUE(object && object->addAudioAsset(audio, -1, 0));
    Platform::EndOfTurnQueue::instance().drain();
    {
        // Read whole, the tone fills the motion.
        VEZIMenuRenderer renderer(canvas);
        renderer.setMenu(menu.menu, disc.project.get());
        ASSERT_TRUE(renderer.backgroundAudio());
    }

    // The index file loses its second half after the parse (a full disk, another program): the
    // frames at the tone's end can no longer be found.
    const QString index = DVDVimoAssetUtils::tempFileForAsset(asset, DVDVimoAssetUtils::kParamFile, QString(),
                                                              QStringLiteral("par"), disc.project.get());
    QFile file(index);
    ASSERT_TRUE(file.exists()) << index.toStdString();
    ASSERT_TRUE(file.resize(file.size() / 2));

    QStringList lines;
    const Platform::LogSink previous = Platform::setLogSink([&](const QString& text) { lines << text; });
    VEZIMenuRenderer renderer(canvas);
    renderer.setMenu(menu.menu, disc.project.get());
    Platform::setLogSink(previous);
    // The menu plays without the audio, and says so.
    EXPECT_FALSE(renderer.backgroundAudio());
    const QString said = lines.join(u'\n');
    EXPECT_TRUE(said.contains(QStringLiteral("the audio of menu %1 is dropped").arg(menu.menu))) << said.toStdString();
    EXPECT_EQ(renderer.menu(), menu.menu);
}
