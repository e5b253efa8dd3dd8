// A canvas whose finished frames become video samples in the media pipeline. A renderer draws into
// it as into any offscreen canvas; every frame goes into a framebuffer of its own and, when the frame
// ends, into a bounded queue. The source filter "QAVMediaPipelineCanvasSourceFilter", which the canvas
// creates in the pipeline it is given and connects to a named filter, reads the queue on its own
// worker thread into media samples. So at most twelve frames lie between the renderer and the
// pipeline, and the renderer is held back to the pace at which the pipeline takes the samples.
//
// OpenGL: the frames are framebuffer objects over rectangle textures in the canvas's own context
// (renderers keep their state in the context they are given, so every frame is drawn in the same
// one). The frames are read back in a second context that shares the textures and serves one reader
// at a time (the worker, or a caller of readFrameBuffer), so the reader never needs the renderer's
// context.
#pragma once

#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/MediaPipeline/MPLBufferQueue.h"
#include "DVDUtils/MediaPipeline/MPLFilter.h"
#include "DVDUtils/MediaPipeline/MPLMediaSample.h"

#include <atomic>
#include <mutex>
#include <set>

class QAVMediaPipeline;

// One frame: its time (27 MHz) and the framebuffer drawn into. The read side keeps a framebuffer of
// its own over the same texture.
struct QAVCanvasFrame {
    uint64_t mFrameTime = 0;
    unsigned mTexture = 0;
    unsigned mDepth = 0;
    unsigned mFramebuffer = 0;
    unsigned mReadFramebuffer = 0;
};

class QAVMediaPipelineCanvas : public QAVOffscreenCanvas {
public:
    static constexpr size_t kFrameCount = 12;

    // Keys: "width", "height" (unsigned 32-bit), "outputAlpha" (default true), "activateOnInit"
    // (default false), "pipeline" (a QAVMediaPipeline*, as void*), "connectToFilter" (the name of the
    // filter the source filter feeds).
    explicit QAVMediaPipelineCanvas(const QVariantMap& config);

    QString className() const override { return QStringLiteral("QAVMediaPipelineCanvas"); }
    QAVRect frame() const override;
    // Takes a free frame when none is being drawn (waiting until one is free).
    void makeCurrent() override;
    void beginFrame(uint64_t time) override;
    // Queues the frame when active and takes the next free one; inactive, the next frame is drawn
    // over the same one.
    void endFrame() override;
    void onEndOfStream(QAVRendererImpl* renderer) override;
    // The next queued frame as an image (RGB888, or RGBA8888 with alpha), rows as OpenGL reads them
    // (the bottom of the framebuffer first); a null image for the end entry or without a context.
    QImage readFrameBuffer() override;
    bool hasCurrentContext() const override;

    // Own operations.
    bool outputAlpha() const { return m_outputAlpha; }
    bool isActive() const { return m_active.load(); }
    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    // Whether the twelve frames could be made (without them nothing is drawn nor queued).
    bool hasFrames() const { return !m_frames.empty(); }
    void configurePipeline();
    void setActive(bool active);
    QAVCanvasFrame* getFreeFrame();
    // The next queued entry (waiting for one); the end entry is null. `interrupted` is set when the
    // wait was ended by interruptFrameQueue instead.
    QAVCanvasFrame* nextFrame(bool* interrupted = nullptr);
    void releaseFrame(QAVCanvasFrame* frame);
    void clearFrameQueue();
    size_t queuedCount() const { return m_frameQueue.count(); }
    size_t freeCount() const { return m_freeFrameQueue.count(); }
    // Wakes a reader waiting in nextFrame (and refuses new entries) until the queue is reopened;
    // frames the renderer ends meanwhile are drawn over, as when inactive.
    void interruptFrameQueue();
    void reopenFrameQueue();

    // Reads a frame's pixels in the reading context into `destination` (rows packed, the bottom of
    // the framebuffer first): 24-bit bytes R, G, B, or 32-bit host-order 0xAARRGGBB words. False
    // when nothing could be read (the destination is then left as it was).
    bool readFramePixels(QAVCanvasFrame* frame, uint32_t bitsPerPixel, unsigned char* destination);

protected:
    ~QAVMediaPipelineCanvas() override;

private:
    void createFrames();
    void destroyFrames();
    bool bindCurrentFrame();

    MPLBufferQueueTemplate<QAVCanvasFrame> m_frameQueue{kFrameCount};
    std::set<QAVCanvasFrame*> m_frames;
    MPLBufferQueueTemplate<QAVCanvasFrame> m_freeFrameQueue{kFrameCount};
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    QAVMediaPipeline* m_pipeline = nullptr;
    QString m_connectToFilter;
    QAVCanvasFrame* m_currentDrawable = nullptr;
    std::atomic<bool> m_active{false};
    bool m_outputAlpha = true;
    bool m_activateOnInit = false;
    bool m_frameBound = false;
    // The context frames are read in, and the one reader at a time it serves.
    Platform::HeadlessGLContext* m_readContext = nullptr;
    std::mutex m_readMutex;
};

class QAVMediaPipelineCanvasSourceOutputPin : public MPLOutputPin, public MPLWorkerThread {
public:
    explicit QAVMediaPipelineCanvasSourceOutputPin(MPLiFilter* owner) : MPLOutputPin(owner) {}
    ~QAVMediaPipelineCanvasSourceOutputPin() override;

    // -1 for none; else the canvas is held and its frame size taken.
    int setCanvas(QAVMediaPipelineCanvas* canvas);
    QAVMediaPipelineCanvas* canvas() const { return m_canvas; }

    int connect(MPLiInputPin* input) override;
    int activate() override;
    int run(const MPLTimeValue&) override { return 0; }
    int deactivate() override;

    uint64_t getDuration(EMPLTimeFormat) const { return 0; }
    // -1 unless the format is 27 MHz; the position itself is not used: frames carry their own times.
    int setPositions(int64_t position, EMPLTimeFormat format);

    uint32_t frameWidth() const { return mFrameWidth; }
    uint32_t frameHeight() const { return mFrameHeight; }
    uint32_t rowBytes() const { return mRowBytes; }
    uint32_t bufferSize() const { return mBufferSize; }
    uint32_t bitsPerPixel() const { return mBitsPerPixel; }
    MPLMediaSampleAllocator* allocator() const { return mAllocator; }

protected:
    int threadProc() override;

private:
    void process();

    QAVMediaPipelineCanvas* m_canvas = nullptr;
    MPLMediaSampleAllocator* mAllocator = nullptr;
    uint32_t mFrameWidth = 0;
    uint32_t mFrameHeight = 0;
    uint32_t mRowBytes = 0;
    uint32_t mBufferSize = 0;
    uint32_t mBitsPerPixel = 0;
};

class QAVMediaPipelineCanvasSourceFilter : public MPLFilter, public MPLiMediaSeeking {
public:
    QAVMediaPipelineCanvasSourceFilter() = default;
    ~QAVMediaPipelineCanvasSourceFilter() override;

    // Takes the pointer "QAVMediaPipelineCanvas" (a live pipeline canvas); -1 without one.
    int onConfigure(const MPLParams& params) override;

    int setTimeFormat(EMPLTimeFormat format) override;
    EMPLTimeFormat getTimeFormat() const override { return mTimeFormat; }
    uint64_t getDuration() const override { return 0; }
    int setPositions(int64_t current, uint32_t currentFlags, int64_t stop, uint32_t stopFlags) override;
    void getPositions(uint64_t& current, uint64_t& stop) const override;
    int setPlaybackRate(double rate) override { return rate == 1.0 ? 0 : -1; }
    double getPlaybackRate() const override { return 1.0; }

    QAVMediaPipelineCanvasSourceOutputPin* outputPin() const { return mOutputPin; }

private:
    QAVMediaPipelineCanvasSourceOutputPin* mOutputPin = nullptr;
    EMPLTimeFormat mTimeFormat = kMPLTimeFormat27MHz;
};
