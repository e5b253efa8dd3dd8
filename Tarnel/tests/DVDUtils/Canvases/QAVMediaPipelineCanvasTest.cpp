// The media-pipeline canvas: frames a renderer draws into it come out of its source filter as media
// samples (format, pool, times, pixels), its two frame queues, the filter's configuration and seeking,
// and a track preview played into it, checked against ffmpeg's decoding of the same stream.
#include "../../DataObjects/ModelTestSupport.h"
#include "../../DataObjects/Tracks/TrackTestSupport.h"
#include "../EncodingBridge/EncodingFixtures.h"

#include "DVDUtils/Canvases/QAVMediaPipelineCanvas.h"
#include "DVDUtils/MediaPipeline/MPLFilterFactory.h"
#include "DVDUtils/MediaPipeline/QAVMediaPipeline.h"
#include "DVDUtils/Preview/VEZISubtitleEditorCompositor.h"
#include "DVDUtils/ViewingTransform/QAVViewingTransform.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <vector>

namespace {

// What reaches the filter behind the canvas: each sample's times and, when asked, its bytes.
struct Received {
    uint64_t cts = 0;
    uint64_t dts = 0;
    double mediaTime = 0;
    bool discontinuity = false;
    uint32_t timeScale = 0;
    uint32_t length = 0;
    std::vector<unsigned char> bytes;
};

struct Recording {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Received> samples;
    std::vector<std::tuple<uint64_t, uint64_t, double>> segments;
    int endsOfStream = 0;
    int flushes = 0;
    bool keepBytes = true;

    template <typename Predicate>
    bool waitFor(Predicate predicate, int seconds = 30)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(seconds), [&] { return predicate(*this); });
    }
};

Recording& recording()
{
    static Recording r;
    return r;
}

class CanvasRecorderInputPin : public MPLInputPin {
public:
    using MPLInputPin::MPLInputPin;
    int doReceive(MPLiMediaSample* sample) override
    {
        Received r;
        MPLMediaSampleProperties properties;
        sample->getProperties(properties);
        r.cts = properties.cts;
        r.dts = properties.dts;
        r.mediaTime = properties.mediaCurrentTime;
        r.discontinuity = properties.discontinuity;
        r.timeScale = properties.timeScale;
        r.length = sample->getLength();
        Recording& rec = recording();
        {
            std::lock_guard lock(rec.mutex);
            if (rec.keepBytes)
                r.bytes.assign(sample->getDataPtr(), sample->getDataPtr() + sample->getLength());
            rec.samples.push_back(std::move(r));
        }
        rec.changed.notify_all();
        return MPLInputPin::doReceive(sample);
    }
    int newSegment(uint64_t start, uint64_t stop, double rate) override
    {
        {
            std::lock_guard lock(recording().mutex);
            recording().segments.emplace_back(start, stop, rate);
        }
        return MPLInputPin::newSegment(start, stop, rate);
    }
    int endOfStream() override
    {
        {
            std::lock_guard lock(recording().mutex);
            ++recording().endsOfStream;
        }
        recording().changed.notify_all();
        return 0;
    }
    int beginFlush() override
    {
        {
            std::lock_guard lock(recording().mutex);
            ++recording().flushes;
        }
        return MPLInputPin::beginFlush();
    }
};

class TestCanvasRecorderFilter : public MPLFilter {
public:
    ~TestCanvasRecorderFilter() override
    {
        if (m_pin) {
            removeInputPin("Input");
            delete m_pin;
        }
    }
    int onConfigure(const MPLParams&) override
    {
        if (!m_pin) {
            m_pin = new CanvasRecorderInputPin(this);
            addInputPin(m_pin, "Input");
        }
        return 0;
    }
    CanvasRecorderInputPin* pin() const { return m_pin; }

private:
    CanvasRecorderInputPin* m_pin = nullptr;
};

MPLFilterRegistration<TestCanvasRecorderFilter> myRecorderRegistration("TestCanvasRecorderFilter");

// A pipeline with the recorder named "sink" and a pipeline canvas feeding it.
struct CanvasGraph {
    explicit CanvasGraph(uint32_t width, uint32_t height, bool alpha = true, bool keepBytes = true)
    {
        {
            Recording& r = recording();
            std::lock_guard lock(r.mutex);
            r.samples.clear();
            r.segments.clear();
            r.endsOfStream = 0;
            r.flushes = 0;
            r.keepBytes = keepBytes;
        }
        pipeline.createFilter("TestCanvasRecorderFilter", {}, "sink");
        QVariantMap config{{"width", width},
                           {"height", height},
                           {"outputAlpha", alpha ? 1 : 0},
                           {"pipeline", QVariant::fromValue(static_cast<void*>(&pipeline))},
                           {"connectToFilter", "sink"}};
        canvas = QAVRenderCanvasRef::adopt(QAVRenderCanvasFactory::createCanvas("QAVMediaPipelineCanvas", config));
    }
    ~CanvasGraph() { pipeline.setPlayState(QAVMediaPipeline::kStopped); }
    QAVMediaPipelineCanvas* pipelineCanvas() const { return dynamic_cast<QAVMediaPipelineCanvas*>(canvas.get()); }
    QAVMediaPipelineCanvasSourceFilter* source()
    {
        return dynamic_cast<QAVMediaPipelineCanvasSourceFilter*>(
            pipeline.graph().getFilter("QAVMediaPipelineCanvasSourceFilter"));
    }
    MPLParams sinkFormat()
    {
        MPLParams format;
        if (MPLiFilter* sink = pipeline.graph().getFilter("sink"))
            sink->getInputPin("Input")->getFormat(format);
        return format;
    }
    // One frame cleared to a colour at a time.
    void drawFrame(uint64_t time, float r, float g, float b)
    {
        canvas->beginFrame(time);
        if (canvas->hasCurrentContext()) {
            glClearColor(r, g, b, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        canvas->endFrame();
    }

    QAVMediaPipeline pipeline;
    QAVRenderCanvasRef canvas;
};

bool haveHeadlessGL(QAVMediaPipelineCanvas* canvas) { return canvas && canvas->hasFrames(); }

TEST(QAVMediaPipelineCanvas, SampleFormatAndPoolFollowTheAlphaChoice)
{
    const struct {
        bool alpha;
        const char* formatName;
        uint32_t rowBytes;
        uint32_t bufferSize;
    } cases[] = {{true, "ARGB", 2880, 1382400}, {false, "RGB", 2160, 1036800}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formatName);
        CanvasGraph graph(720, 480, c.alpha);
        QAVMediaPipelineCanvas* canvas = graph.pipelineCanvas();
        ASSERT_TRUE(canvas);
        EXPECT_EQ(1, canvas->orientation());
        EXPECT_EQ(720.f, canvas->frame().size.width);
        EXPECT_EQ(480.f, canvas->frame().size.height);
        EXPECT_TRUE(dynamic_cast<QAVDeviceViewingTransform*>(canvas->viewingTransform()));
        EXPECT_FALSE(canvas->isActive()) << "not active before the pipeline runs";
        ASSERT_TRUE(graph.source()) << "the canvas made its source filter in the pipeline";
        QAVMediaPipelineCanvasSourceOutputPin* pin = graph.source()->outputPin();
        ASSERT_TRUE(pin);
        ASSERT_TRUE(pin->connectedTo()) << "connected to the named filter";

        const MPLParams format = graph.sinkFormat();
        std::string name;
        uint32_t width = 0, height = 0, rowBytes = 0;
        EXPECT_TRUE(format.getString("formatName", name));
        EXPECT_TRUE(format.getUInt32("width", width));
        EXPECT_TRUE(format.getUInt32("height", height));
        EXPECT_TRUE(format.getUInt32("rowBytes", rowBytes));
        EXPECT_EQ(c.formatName, name);
        EXPECT_EQ(720u, width);
        EXPECT_EQ(480u, height);
        EXPECT_EQ(c.rowBytes, rowBytes);
        EXPECT_EQ(c.bufferSize, pin->bufferSize());

        ASSERT_TRUE(pin->allocator());
        MPLParams pool;
        pin->allocator()->getProperties(pool);
        uint32_t total = 0, size = 0, align = 0;
        pool.getUInt32("totalBuffers", total);
        pool.getUInt32("bufferSize", size);
        pool.getUInt32("align", align);
        EXPECT_EQ(20u, total);
        EXPECT_EQ(c.bufferSize, size);
        EXPECT_EQ(16u, align);
    }
}

TEST(QAVMediaPipelineCanvas, TheSourceFilterTakesOnlyALivePipelineCanvas)
{
    MPLFilterFactory& factory = theFilterFactory();
    const auto registered = factory.registeredFilters();
    EXPECT_NE(registered.end(), std::find(registered.begin(), registered.end(), "QAVMediaPipelineCanvasSourceFilter"));

    int notACanvas = 7;
    QAVRenderCanvasRef memory = QAVRenderCanvasRef::adopt(
        QAVRenderCanvasFactory::createCanvas("QAVSystemMemoryCanvas", {{"width", 16}, {"height", 16}}));
    const struct {
        const char* what;
        void* pointer;
        bool present;
    } refused[] = {{"no entry", nullptr, false},
                   {"a pointer to something else", &notACanvas, true},
                   {"a canvas of another kind", static_cast<void*>(memory.get()), true}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        MPLiFilter* filter = factory.createFilter("QAVMediaPipelineCanvasSourceFilter");
        ASSERT_TRUE(filter);
        MPLParams params;
        void* pointer = r.pointer;
        if (r.present)
            params.setPointer("QAVMediaPipelineCanvas", pointer);
        EXPECT_EQ(-1, filter->configure(params));
        std::vector<std::string> pins;
        filter->getOutputPinNames(pins);
        EXPECT_TRUE(pins.empty()) << "no pin without a canvas";
        factory.destroyFilter(filter);
    }

    // Seeking answers of a configured filter.
    CanvasGraph graph(32, 16);
    QAVMediaPipelineCanvasSourceFilter* source = graph.source();
    ASSERT_TRUE(source);
    std::vector<std::string> pins;
    source->getOutputPinNames(pins);
    EXPECT_EQ(std::vector<std::string>{"Output"}, pins);
    EXPECT_EQ(0, source->setPlaybackRate(1.0));
    EXPECT_EQ(-1, source->setPlaybackRate(2.0));
    EXPECT_EQ(1.0, source->getPlaybackRate());
    uint64_t current = 5, stop = 5;
    source->getPositions(current, stop);
    EXPECT_EQ(0u, current);
    EXPECT_EQ(0u, stop);
    EXPECT_EQ(0u, source->getDuration());
    EXPECT_EQ(kMPLTimeFormat27MHz, source->getTimeFormat());
    EXPECT_EQ(0, source->outputPin()->setPositions(0, kMPLTimeFormat27MHz));
    EXPECT_EQ(1, recording().flushes);
    EXPECT_EQ(-1, source->outputPin()->setPositions(0, kMPLTimeFormatMicroseconds));
    EXPECT_EQ(1, recording().flushes) << "a refused seek flushes nothing";
    EXPECT_EQ(0, source->setTimeFormat(kMPLTimeFormatMicroseconds));
    EXPECT_EQ(kMPLTimeFormatMicroseconds, source->getTimeFormat());
    EXPECT_EQ(-1, source->setPositions(0, 0, 0, 0)) << "the pin takes 27 MHz only";
}

TEST(QAVMediaPipelineCanvas, FramesBecomeSamplesStampedAheadOfTheirFrameTimes)
{
    const struct {
        bool alpha;
        // The first pixel of a red, a green and a blue frame as the sample holds it.
        std::vector<unsigned char> red, green, blue;
    } cases[] = {
        // Host-order 0xAARRGGBB words: B, G, R, A in memory on this byte order.
        {true, {0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}},
        {false, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alpha ? "ARGB" : "RGB");
        CanvasGraph graph(64, 48, c.alpha);
        QAVMediaPipelineCanvas* canvas = graph.pipelineCanvas();
        if (!haveHeadlessGL(canvas))
            GTEST_SKIP() << "no headless OpenGL";

        // Inactive: frames are drawn over the same one and nothing is queued.
        graph.drawFrame(0, 1, 1, 1);
        graph.drawFrame(900900, 1, 1, 1);
        EXPECT_EQ(0u, canvas->queuedCount());
        EXPECT_EQ(11u, canvas->freeCount());

        ASSERT_TRUE(graph.pipeline.setPlayState(QAVMediaPipeline::kRunning));
        EXPECT_TRUE(canvas->isActive());
        graph.drawFrame(0, 1, 0, 0);
        graph.drawFrame(900900, 0, 1, 0);
        graph.drawFrame(1801800, 0, 0, 1);
        canvas->setActive(false);
        ASSERT_TRUE(recording().waitFor([](Recording& r) { return r.endsOfStream == 1; }))
            << "the end of the stream after the frames queued before it";

        std::lock_guard lock(recording().mutex);
        const std::vector<Received>& samples = recording().samples;
        ASSERT_EQ(3u, samples.size());
        const uint64_t cts[] = {9009000, 9909900, 10810800};
        const uint64_t dts[] = {0, 9009000, 9909900};
        const std::vector<unsigned char>* pixels[] = {&c.red, &c.green, &c.blue};
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(cts[i], samples[i].cts);
            EXPECT_EQ(dts[i], samples[i].dts);
            EXPECT_EQ(27000000u, samples[i].timeScale);
            EXPECT_DOUBLE_EQ(double(cts[i]) / 27000000.0, samples[i].mediaTime);
            EXPECT_FALSE(samples[i].discontinuity);
            EXPECT_EQ(64u * 48u * (c.alpha ? 4u : 3u), samples[i].length);
            const size_t bpp = pixels[i]->size();
            ASSERT_GE(samples[i].bytes.size(), 64u * 48u * bpp);
            // The first and the last pixel: the whole frame was read.
            EXPECT_EQ(*pixels[i], std::vector<unsigned char>(samples[i].bytes.begin(), samples[i].bytes.begin() + bpp));
            EXPECT_EQ(*pixels[i], std::vector<unsigned char>(samples[i].bytes.end() - bpp, samples[i].bytes.end()));
        }
        EXPECT_NEAR(0.3336666, samples[0].mediaTime, 1e-6);
        ASSERT_EQ(1u, recording().segments.size()) << "one new segment before the first sample only";
        EXPECT_EQ(9009000u, std::get<0>(recording().segments[0]));
        EXPECT_EQ(~uint64_t(0), std::get<1>(recording().segments[0]));
        EXPECT_EQ(1.0, std::get<2>(recording().segments[0]));
    }
}

TEST(QAVMediaPipelineCanvas, FrameQueuesKeepEveryFrameInOnePlace)
{
    QAVRenderCanvasRef ref = QAVRenderCanvasRef::adopt(
        QAVRenderCanvasFactory::createCanvas("QAVMediaPipelineCanvas", {{"width", 32}, {"height", 16}}));
    auto* canvas = dynamic_cast<QAVMediaPipelineCanvas*>(ref.get());
    ASSERT_TRUE(canvas);
    if (!haveHeadlessGL(canvas))
        GTEST_SKIP() << "no headless OpenGL";
    EXPECT_TRUE(canvas->outputAlpha()) << "alpha unless asked otherwise";
    EXPECT_EQ(12u, canvas->freeCount());

    canvas->setActive(true);
    const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        canvas->beginFrame(uint64_t(i) * 900900);
        glClearColor(colours[i][0], colours[i][1], colours[i][2], 1);
        glClear(GL_COLOR_BUFFER_BIT);
        canvas->endFrame();
    }
    canvas->onEndOfStream(nullptr);
    EXPECT_EQ(4u, canvas->queuedCount()) << "three frames and the end entry";
    EXPECT_EQ(8u, canvas->freeCount()) << "one more is being drawn";

    // The next queued frame read back: red, in RGBA bytes.
    const QImage first = canvas->readFrameBuffer();
    ASSERT_EQ(QSize(32, 16), first.size());
    EXPECT_EQ(qRgba(255, 0, 0, 255), first.pixel(0, 0));
    EXPECT_EQ(qRgba(255, 0, 0, 255), first.pixel(31, 15));
    EXPECT_EQ(9u, canvas->freeCount()) << "the frame read goes back";

    canvas->clearFrameQueue();
    EXPECT_EQ(0u, canvas->queuedCount());
    EXPECT_EQ(11u, canvas->freeCount()) << "the two frames back, the end entry dropped";

    canvas->onEndOfStream(nullptr);
    EXPECT_TRUE(canvas->readFrameBuffer().isNull()) << "the end entry gives no image";

    // Inactive again: the end entry is queued once, and frames are drawn over.
    canvas->setActive(false);
    canvas->onEndOfStream(nullptr);
    EXPECT_EQ(1u, canvas->queuedCount());
    canvas->beginFrame(0);
    canvas->endFrame();
    EXPECT_EQ(1u, canvas->queuedCount());
}

TEST(QAVMediaPipelineCanvas, ASeekWhilePausedReachesAWorkerWaitingForAFrame)
{
    CanvasGraph graph(32, 16);
    QAVMediaPipelineCanvas* canvas = graph.pipelineCanvas();
    if (!haveHeadlessGL(canvas))
        GTEST_SKIP() << "no headless OpenGL";
    ASSERT_TRUE(graph.pipeline.setPlayState(QAVMediaPipeline::kPaused));
    EXPECT_TRUE(canvas->isActive());
    // The worker waits for a frame that nobody draws; the seek must not wait with it.
    auto seek = std::async(std::launch::async, [&] { return graph.source()->outputPin()->setPositions(0, kMPLTimeFormat27MHz); });
    ASSERT_EQ(std::future_status::ready, seek.wait_for(std::chrono::seconds(20))) << "the seek waited for a frame";
    EXPECT_EQ(0, seek.get());
    EXPECT_EQ(1, recording().flushes);

    // The worker streams again after the seek.
    graph.drawFrame(1801800, 0, 1, 0);
    ASSERT_TRUE(recording().waitFor([](Recording& r) { return r.samples.size() == 1; }));
    {
        std::lock_guard lock(recording().mutex);
        EXPECT_EQ(1801800u + 9009000u, recording().samples[0].cts);
    }
    // Stopping while the worker waits for the next frame returns too.
    auto stop = std::async(std::launch::async, [&] { return graph.pipeline.setPlayState(QAVMediaPipeline::kStopped); });
    ASSERT_EQ(std::future_status::ready, stop.wait_for(std::chrono::seconds(20))) << "stopping waited for a frame";
    EXPECT_TRUE(stop.get());
    EXPECT_FALSE(canvas->isActive());
    EXPECT_EQ(0u, canvas->queuedCount());
}

// ---- A track preview played into the canvas ------------------------------------------------------

using namespace track_test;

TEST(QAVMediaPipelineCanvasMedia, APlayedTrackComesOutAsItsDecodedFrames)
{
    if (!EncodingFixtures::haveTools())
        GTEST_SKIP() << "ffmpeg missing";
    TestApplication app;
    InterfaceFixture f(true);
    DVDMPEGVideoAsset* clip = f.importStream(90);
    ASSERT_TRUE(clip);
    ASSERT_TRUE(f.placeAsset(f.track->getVideoStream(0), clip, 0));
    CanvasGraph graph(720, 480, true, true);
    QAVMediaPipelineCanvas* canvas = graph.pipelineCanvas();
    if (!haveHeadlessGL(canvas))
        GTEST_SKIP() << "no headless OpenGL";

    {
        VEZISubtitleEditorCompositor preview(canvas);
        ASSERT_TRUE(preview.decoder());
        preview.setProject(f.project.get());
        preview.setOID(f.track->getID(), 0);
        ASSERT_TRUE(graph.pipeline.setPlayState(QAVMediaPipeline::kRunning));
        preview.playFromSCR(0);
        QElapsedTimer timer;
        timer.start();
        // Played in real time, a busy machine drops late frames: it plays on (at most the clip's three
        // seconds) until ten frames have come out, however long the machine takes to draw them.
        const auto enoughFrames = [] {
            std::lock_guard lock(recording().mutex);
            return recording().samples.size() >= 10;
        };
        while (timer.elapsed() < 120000 && preview.currentTime() < 81000000 &&
               (preview.currentTime() < 27000000 || !enoughFrames())) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        // Stopping ends the canvas's stream.
        preview.stop();
    }
    ASSERT_TRUE(recording().waitFor([](Recording& r) { return r.endsOfStream == 1; }));
    ASSERT_TRUE(graph.pipeline.setPlayState(QAVMediaPipeline::kStopped));

    std::lock_guard lock(recording().mutex);
    const std::vector<Received>& samples = recording().samples;
    ASSERT_GE(samples.size(), 10u) << "a second of playing gives frames";
    uint64_t previous = 0;
    for (const Received& s : samples) {
        EXPECT_GE(s.cts, 9009000u);
        EXPECT_EQ(previous, s.dts) << "each decode time is the presentation time before";
        previous = s.cts;
    }
    // A frame from the middle, at a time on the frame grid, against ffmpeg's frame of that time.
    const Received* chosen = nullptr;
    for (size_t i = samples.size() / 2; i < samples.size() && !chosen; ++i)
        if ((samples[i].cts - 9009000) % 900900 == 0 && samples[i].cts > 9009000)
            chosen = &samples[i];
    ASSERT_TRUE(chosen) << "a frame on the grid";
    const uint64_t frameNumber = (chosen->cts - 9009000) / 900900;
    ASSERT_LT(frameNumber, 90u);
    // The canvas's device transform runs content rows downward from the framebuffer's first row, so
    // the samples hold the picture top row first; it shows a 4:3 picture with square pixels, 640 x 480
    // in the middle of the frame.
    const QImage dumped(chosen->bytes.data(), 720, 480, 720 * 4, QImage::Format_ARGB32);
    const QString mine = f.dir.filePath("pipeline.png");
    const QString theirs = f.dir.filePath("ffmpeg.png");
    ASSERT_TRUE(dumped.convertToFormat(QImage::Format_RGB32).save(mine));
    ASSERT_TRUE(EncodingFixtures::ffmpeg({"-i", QString::fromStdString(f.m2vPath), "-vf",
                                          QStringLiteral("select=eq(n\\,%1),scale=640:480:flags=bilinear,pad=720:480:40:0")
                                              .arg(frameNumber),
                                          "-frames:v", "1", theirs}));
    const double db = EncodingFixtures::picturePSNR(mine, theirs);
    EXPECT_GT(db, 30.0) << "frame " << frameNumber;
    if (db <= 30.0) {
        const QString kept = QDir::temp().filePath(QStringLiteral("QAVMediaPipelineCanvas-frame.png"));
        QFile::remove(kept);
        QFile::copy(mine, kept);
        QFile::remove(kept + ".ffmpeg.png");
        QFile::copy(theirs, kept + ".ffmpeg.png");
        ADD_FAILURE() << "the dumped frame is saved as " << kept.toStdString();
    }
}


// The tool renders two seconds of a track through the canvas into the file dump; ffmpeg reads the
// file as raw video with as many frames as the tool says it wrote, about two seconds' worth.
TEST(QAVMediaPipelineCanvasMedia, TheToolWritesRawFramesFfmpegReads)
{
    if (!EncodingFixtures::haveTools())
        GTEST_SKIP() << "ffmpeg missing";
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.m2v");
    ASSERT_TRUE(EncodingFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001", "-frames:v",
                                          "90", "-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-flags", "+cgop",
                                          "-sc_threshold", "1000000000", "-b:v", "4M", "-maxrate", "8M", "-bufsize",
                                          "1835k", "-aspect", "4:3", clip}));
    const QString raw = dir.filePath("frames.raw");
    QProcess tool;
    tool.start(PIPELINE_CANVAS_TRACK_TOOL, {clip, raw, "2"});
    ASSERT_TRUE(tool.waitForFinished(300000)) << "the tool did not end";
    const QByteArray output = tool.readAllStandardOutput();
    ASSERT_EQ(0, tool.exitCode()) << output.toStdString() << tool.readAllStandardError().toStdString();
    // The decoder's sources may note a refused sample when playing stops; the tool's lines come last.
    QList<QByteArray> lines = output.trimmed().split('\n');
    ASSERT_GE(lines.size(), 2);
    lines = lines.mid(lines.size() - 2);
    ASSERT_TRUE(lines[0].startsWith("frames ")) << output.toStdString();
    const int frames = lines[0].mid(7).toInt();
    EXPECT_EQ("frame 720x480 bgra", lines[1]);
    // Real-time playing: two seconds are at most 60 frames and a few drawn twice at the start; the
    // decoder skips frames that are late, which a loaded machine under the sanitizers makes many.
    EXPECT_GE(frames, 10);
    EXPECT_LE(frames, 75);

    QByteArray probe;
    ASSERT_TRUE(EncodingFixtures::run("ffprobe", {"-v", "error", "-f", "rawvideo", "-pixel_format", "bgra",
                                                  "-video_size", "720x480", "-count_frames", "-select_streams", "v:0",
                                                  "-show_entries", "stream=nb_read_frames,width,height,pix_fmt",
                                                  "-of", "default=noprint_wrappers=1", raw},
                                      &probe));
    EXPECT_TRUE(probe.contains("nb_read_frames=" + QByteArray::number(frames))) << probe.toStdString();
    EXPECT_TRUE(probe.contains("width=720")) << probe.toStdString();
    EXPECT_TRUE(probe.contains("height=480")) << probe.toStdString();
    EXPECT_TRUE(probe.contains("pix_fmt=bgra")) << probe.toStdString();
}

} // namespace
