#include "QAVMediaPipelineCanvas.h"

#include "DVDUtils/MediaPipeline/M2VFileSourceFilter.h"
#include "DVDUtils/MediaPipeline/MPLFilterFactory.h"
#include "DVDUtils/MediaPipeline/MPLReferenceClock.h"
#include "DVDUtils/MediaPipeline/QAVMediaPipeline.h"
#include "DVDUtils/ViewingTransform/QAVViewingTransform.h"
#include "Graphics/HeadlessGLContext.h"
#include "Runtime/Log.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstring>
#include <limits>

static MPLFilterRegistration<QAVMediaPipelineCanvasSourceFilter>
    myQAVMediaPipelineCanvasSourceRegistration("QAVMediaPipelineCanvasSourceFilter");

namespace {

const std::string OutputPinName = "Output";

enum : unsigned long { kRequestStopLoop = 0, kRequestRunLoop = 1, kRequestExit = 2 };

// The sample's presentation time runs this far ahead of the frame's own time.
constexpr uint64_t kPresentationOffset = 9009000;
constexpr uint32_t kTimeScale = 27000000;
constexpr uint32_t kTotalBuffers = 20;
constexpr uint32_t kBufferAlignment = 16;
constexpr uint32_t kLargestSide = 16384;

uint32_t configUInt32(const QVariantMap& config, const QString& key, uint32_t fallback = 0)
{
    const QVariant value = config.value(key);
    if (!value.isValid())
        return fallback;
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (ok)
        return uint32_t(number);
    const double real = value.toDouble(&ok);
    return ok ? uint32_t(qlonglong(real)) : fallback;
}

bool configBool(const QVariantMap& config, const QString& key, bool fallback)
{
    const QVariant value = config.value(key);
    if (!value.isValid())
        return fallback;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? number != 0 : fallback;
}

void logGLError(const char* where)
{
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
        Platform::systemLog(QStringLiteral("QAVMediaPipelineCanvas %1: OpenGL error 0x%2\n")
                                .arg(QLatin1String(where))
                                .arg(uint32_t(error), 0, 16));
}

// The canvas factory makes this class by name, with the whole configuration.
[[maybe_unused]] const bool myCanvasClassRegistered = QAVRenderCanvasFactory::registerCanvasClass(
    QStringLiteral("QAVMediaPipelineCanvas"), [](const QVariantMap& config) -> QAVRenderCanvas* {
        const uint32_t width = configUInt32(config, QStringLiteral("width"));
        const uint32_t height = configUInt32(config, QStringLiteral("height"));
        if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide)
            return nullptr;
        return new QAVMediaPipelineCanvas(config);
    });

} // namespace

// ---- QAVMediaPipelineCanvas ----------------------------------------------------------------------

QAVMediaPipelineCanvas::QAVMediaPipelineCanvas(const QVariantMap& config)
    : QAVOffscreenCanvas(QStringLiteral("QAVMediaPipelineCanvas"), configUInt32(config, QStringLiteral("width")),
                         configUInt32(config, QStringLiteral("height"))),
      m_width(configUInt32(config, QStringLiteral("width"))),
      m_height(configUInt32(config, QStringLiteral("height"))),
      m_outputAlpha(configBool(config, QStringLiteral("outputAlpha"), true)),
      m_activateOnInit(configBool(config, QStringLiteral("activateOnInit"), false))
{
    initTransformWithFrame(m_width, m_height);
    createFrames();
    m_pipeline = static_cast<QAVMediaPipeline*>(config.value(QStringLiteral("pipeline")).value<void*>());
    m_connectToFilter = config.value(QStringLiteral("connectToFilter")).toString();
    configurePipeline();
    if (m_activateOnInit)
        setActive(true);
}

QAVMediaPipelineCanvas::~QAVMediaPipelineCanvas() { destroyFrames(); }

QAVRect QAVMediaPipelineCanvas::frame() const { return {{0, 0}, {float(m_width), float(m_height)}}; }

void QAVMediaPipelineCanvas::createFrames()
{
    if (!m_context || !m_context->makeCurrent())
        return;
    m_readContext = new Platform::HeadlessGLContext(1, 1, m_context);
    if (!m_readContext->valid()) {
        m_readContext->release();
        m_readContext = nullptr;
        m_context->doneCurrent();
        return;
    }
    // The reading context's own work is done; the frames are made in the canvas's context.
    m_context->makeCurrent();
    bool complete = true;
    for (size_t i = 0; i < kFrameCount && complete; ++i) {
        auto* frame = new QAVCanvasFrame;
        glGenTextures(1, &frame->mTexture);
        glBindTexture(GL_TEXTURE_RECTANGLE, frame->mTexture);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, GLsizei(m_width), GLsizei(m_height), 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        glGenRenderbuffers(1, &frame->mDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, frame->mDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, GLsizei(m_width), GLsizei(m_height));
        glGenFramebuffers(1, &frame->mFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, frame->mFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, frame->mTexture, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, frame->mDepth);
        logGLError("createFrames");
        m_frames.insert(frame);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            complete = false;
            break;
        }
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glFinish();
    m_context->doneCurrent();
    if (!complete) {
        Platform::systemLog(QStringLiteral("QAVMediaPipelineCanvas: a %1 x %2 frame cannot be drawn into\n")
                                .arg(m_width)
                                .arg(m_height));
        destroyFrames();
        return;
    }
    for (QAVCanvasFrame* frame : m_frames)
        m_freeFrameQueue.push(frame);
}

void QAVMediaPipelineCanvas::destroyFrames()
{
    // The read side's framebuffers belong to the reading context, the rest to the canvas's.
    if (m_readContext && m_readContext->makeCurrent()) {
        for (QAVCanvasFrame* frame : m_frames)
            if (frame->mReadFramebuffer)
                glDeleteFramebuffers(1, &frame->mReadFramebuffer);
        m_readContext->doneCurrent();
    }
    if (!m_frames.empty() && m_context && m_context->makeCurrent()) {
        for (QAVCanvasFrame* frame : m_frames) {
            glDeleteFramebuffers(1, &frame->mFramebuffer);
            glDeleteRenderbuffers(1, &frame->mDepth);
            glDeleteTextures(1, &frame->mTexture);
        }
        m_context->doneCurrent();
    }
    for (QAVCanvasFrame* frame : m_frames)
        delete frame;
    m_frames.clear();
    m_currentDrawable = nullptr;
    m_frameQueue.drain([](QAVCanvasFrame*) {});
    m_freeFrameQueue.drain([](QAVCanvasFrame*) {});
    if (m_readContext) {
        m_readContext->release();
        m_readContext = nullptr;
    }
}

bool QAVMediaPipelineCanvas::bindCurrentFrame()
{
    QAVOffscreenCanvas::makeCurrent();
    m_frameBound = QAVOffscreenCanvas::hasCurrentContext() && m_currentDrawable;
    if (m_frameBound) {
        glBindFramebuffer(GL_FRAMEBUFFER, m_currentDrawable->mFramebuffer);
        glViewport(0, 0, GLsizei(m_width), GLsizei(m_height));
    }
    return m_frameBound;
}

bool QAVMediaPipelineCanvas::hasCurrentContext() const { return m_frameBound && QAVOffscreenCanvas::hasCurrentContext(); }

void QAVMediaPipelineCanvas::makeCurrent()
{
    // Without frames there is nothing to wait for: the canvas draws nothing.
    if (m_frames.empty()) {
        m_frameBound = false;
        QAVOffscreenCanvas::makeCurrent();
        return;
    }
    if (!m_currentDrawable)
        m_currentDrawable = getFreeFrame();
    bindCurrentFrame();
}

void QAVMediaPipelineCanvas::beginFrame(uint64_t time)
{
    makeCurrent();
    if (m_currentDrawable)
        m_currentDrawable->mFrameTime = time;
}

void QAVMediaPipelineCanvas::endFrame()
{
    if (!m_active.load() || !m_currentDrawable)
        return;
    // The reader works in another context: the frame must be complete before it is handed over, and
    // the renderer's context must not stay bound to it.
    if (hasCurrentContext())
        glFinish();
    QAVCanvasFrame* finished = m_currentDrawable;
    if (!m_frameQueue.push(finished))
        return; // the queue is interrupted: the next frame is drawn over this one
    m_currentDrawable = nullptr;
    makeCurrent();
}

void QAVMediaPipelineCanvas::setActive(bool active)
{
    m_active.store(active);
    if (!active)
        m_frameQueue.push(nullptr);
}

void QAVMediaPipelineCanvas::onEndOfStream(QAVRendererImpl*)
{
    if (m_active.load())
        m_frameQueue.push(nullptr);
}

QAVCanvasFrame* QAVMediaPipelineCanvas::getFreeFrame()
{
    QAVCanvasFrame* frame = nullptr;
    m_freeFrameQueue.take(frame);
    return frame;
}

QAVCanvasFrame* QAVMediaPipelineCanvas::nextFrame(bool* interrupted)
{
    QAVCanvasFrame* frame = nullptr;
    const bool taken = m_frameQueue.take(frame);
    if (interrupted)
        *interrupted = !taken;
    return taken ? frame : nullptr;
}

void QAVMediaPipelineCanvas::releaseFrame(QAVCanvasFrame* frame)
{
    if (frame)
        m_freeFrameQueue.push(frame);
}

void QAVMediaPipelineCanvas::clearFrameQueue()
{
    std::vector<QAVCanvasFrame*> frames;
    m_frameQueue.drain([&frames](QAVCanvasFrame* frame) {
        if (frame)
            frames.push_back(frame);
    });
    for (QAVCanvasFrame* frame : frames)
        m_freeFrameQueue.push(frame);
}

void QAVMediaPipelineCanvas::interruptFrameQueue() { m_frameQueue.close(); }

void QAVMediaPipelineCanvas::reopenFrameQueue() { m_frameQueue.open(); }

bool QAVMediaPipelineCanvas::readFramePixels(QAVCanvasFrame* frame, uint32_t bitsPerPixel, unsigned char* destination)
{
    if (!frame || !destination || !m_readContext)
        return false;
    std::lock_guard lock(m_readMutex);
    if (!m_readContext->makeCurrent())
        return false;
    if (!frame->mReadFramebuffer) {
        glGenFramebuffers(1, &frame->mReadFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, frame->mReadFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, frame->mTexture, 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, frame->mReadFramebuffer);
    while (glGetError() != GL_NO_ERROR) {
    }
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, bitsPerPixel == 24 ? 1 : 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    if (bitsPerPixel == 24)
        glReadPixels(0, 0, GLsizei(m_width), GLsizei(m_height), GL_RGB, GL_UNSIGNED_BYTE, destination);
    else
        glReadPixels(0, 0, GLsizei(m_width), GLsizei(m_height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, destination);
    glPopClientAttrib();
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        std::printf("QAVMediaPipelineCanvas err: %d %s\n", int(error),
                    reinterpret_cast<const char*>(gluErrorString(error)));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_readContext->doneCurrent();
    return true;
}

QImage QAVMediaPipelineCanvas::readFrameBuffer()
{
    if (m_frames.empty())
        return {};
    QAVCanvasFrame* frame = nextFrame();
    if (!frame)
        return {}; // the end entry: nothing to show
    QImage image(int(m_width), int(m_height), m_outputAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    bool read = false;
    if (!image.isNull()) {
        // The image's rows may be padded; the read is packed, so it goes through a packed block.
        const uint32_t bytesPerPixel = m_outputAlpha ? 4 : 3;
        std::vector<unsigned char> pixels(size_t(m_width) * m_height * bytesPerPixel);
        read = readFramePixels(frame, m_outputAlpha ? 32 : 24, pixels.data());
        for (uint32_t row = 0; read && row < m_height; ++row) {
            const unsigned char* source = pixels.data() + size_t(row) * m_width * bytesPerPixel;
            unsigned char* target = image.scanLine(int(row));
            if (m_outputAlpha) {
                // Host-order ARGB words to bytes R, G, B, A.
                for (uint32_t x = 0; x < m_width; ++x) {
                    uint32_t word;
                    std::memcpy(&word, source + size_t(x) * 4, 4);
                    target[x * 4 + 0] = uint8_t(word >> 16);
                    target[x * 4 + 1] = uint8_t(word >> 8);
                    target[x * 4 + 2] = uint8_t(word);
                    target[x * 4 + 3] = uint8_t(word >> 24);
                }
            } else {
                std::memcpy(target, source, size_t(m_width) * 3);
            }
        }
    }
    releaseFrame(frame);
    return read ? image : QImage();
}

// ---- QAVMediaPipelineCanvas::configurePipeline ---------------------------------------------------

void QAVMediaPipelineCanvas::configurePipeline()
{
    if (!m_pipeline)
        return;
    const QVariantMap config{
        {QStringLiteral("QAVMediaPipelineCanvas"), QVariant::fromValue(static_cast<void*>(static_cast<QAVRenderCanvas*>(this)))},
        {QStringLiteral("formatName"), m_outputAlpha ? QStringLiteral("ARGB") : QStringLiteral("RGB")},
    };
    if (!m_pipeline->createFilter(QStringLiteral("QAVMediaPipelineCanvasSourceFilter"), config,
                                  QStringLiteral("QAVMediaPipelineCanvasSourceFilter")))
        return;
    m_pipeline->connectFilter(QStringLiteral("QAVMediaPipelineCanvasSourceFilter"), m_connectToFilter);
}

// ---- QAVMediaPipelineCanvasSourceOutputPin -------------------------------------------------------

QAVMediaPipelineCanvasSourceOutputPin::~QAVMediaPipelineCanvasSourceOutputPin()
{
    close();
    if (m_canvas)
        m_canvas->release();
    delete mAllocator;
}

int QAVMediaPipelineCanvasSourceOutputPin::setCanvas(QAVMediaPipelineCanvas* canvas)
{
    if (!canvas)
        return -1;
    canvas->retain();
    if (m_canvas)
        m_canvas->release();
    m_canvas = canvas;
    const QAVRect frame = canvas->frame();
    mFrameWidth = uint32_t(frame.size.width);
    mFrameHeight = uint32_t(frame.size.height);
    return 0;
}

int QAVMediaPipelineCanvasSourceOutputPin::connect(MPLiInputPin* input)
{
    auto* filter = dynamic_cast<MPLFilter*>(getOwningFilter());
    if (!filter || !input)
        return -1;
    m_format = filter->getConfig();
    std::string name;
    m_format.getString("formatName", name);
    if (name == "RGB") {
        mBitsPerPixel = 24;
    } else {
        name = "ARGB";
        mBitsPerPixel = 32;
    }
    // A frame too large for the sample pool is refused rather than wrapped.
    const uint64_t rowBytes = uint64_t(mFrameWidth) * mBitsPerPixel / 8;
    if (rowBytes == 0 || mFrameHeight == 0 || rowBytes * mFrameHeight > 0x7FFFFFFF / kTotalBuffers)
        return -1;
    mRowBytes = uint32_t(rowBytes);
    mBufferSize = mRowBytes * mFrameHeight;
    m_format.setUInt32("width", mFrameWidth);
    m_format.setUInt32("height", mFrameHeight);
    m_format.setUInt32("rowBytes", mRowBytes);
    m_format.setString("formatName", name);
    if (const int result = MPLOutputPin::connect(input))
        return result;
    return MPLConnectWithAllocator(*this, input, mAllocator, kTotalBuffers, mBufferSize, kBufferAlignment);
}

int QAVMediaPipelineCanvasSourceOutputPin::activate()
{
    if (!m_canvas)
        return -1;
    if (const int result = MPLStartSourceWorker(*this, mAllocator))
        return result;
    const int answer = callWorker(kRequestRunLoop);
    m_canvas->setActive(true);
    return answer;
}

int QAVMediaPipelineCanvasSourceOutputPin::deactivate()
{
    if (!m_canvas)
        return MPLStopSourceWorker(*this, mAllocator, kRequestExit);
    // The worker may wait for a frame that will never come: its wait is ended before it is asked to
    // stop, and the end entry is not needed by a worker that stops anyway.
    m_canvas->interruptFrameQueue();
    m_canvas->setActive(false);
    const int answer = MPLStopSourceWorker(*this, mAllocator, kRequestExit);
    m_canvas->clearFrameQueue();
    m_canvas->reopenFrameQueue();
    return answer;
}

int QAVMediaPipelineCanvasSourceOutputPin::threadProc()
{
    return serveRequests(kRequestExit, kRequestRunLoop, [this] { process(); });
}

int QAVMediaPipelineCanvasSourceOutputPin::setPositions(int64_t, EMPLTimeFormat format)
{
    if (format != kMPLTimeFormat27MHz)
        return -1;
    MPLiInputPin* peer = connectedTo();
    const bool paused = getOwningFilter() && getOwningFilter()->getPlayState() == MPLiGraph::Paused;
    if (peer)
        peer->beginFlush();
    if (paused) {
        // A worker waiting for a frame would see the request only when the next frame came: its
        // wait is ended first.
        if (m_canvas)
            m_canvas->interruptFrameQueue();
        callWorker(kRequestStopLoop);
    }
    if (m_canvas) {
        m_canvas->clearFrameQueue();
        m_canvas->reopenFrameQueue();
    }
    if (peer)
        peer->endFlush();
    if (paused)
        callWorker(kRequestRunLoop);
    return 0;
}

void QAVMediaPipelineCanvasSourceOutputPin::process()
{
    MPLiInputPin* peer = connectedTo();
    if (!peer || !m_canvas || !mAllocator)
        return;
    uint64_t previous = 0;
    bool first = true;
    MPLiMediaSample* sample = nullptr;
    for (;;) {
        unsigned long code = 0;
        if (checkRequest(code, 0))
            break;
        if (!sample) {
            if (mAllocator->getMediaSample(sample, mBufferSize) != 0) {
                sample = nullptr;
                std::printf("getMediaSample failed\n");
                std::fflush(stdout);
                break;
            }
        }
        sample->setLength(mBufferSize);
        bool interrupted = false;
        QAVCanvasFrame* frame = m_canvas->nextFrame(&interrupted);
        if (interrupted) {
            // The queue was interrupted for a request that is on its way: wait for it here.
            checkRequest(code, kMPLInfinite);
            break;
        }
        if (!frame) {
            peer->endOfStream();
            break;
        }
        sample->lockData();
        m_canvas->readFramePixels(frame, mBitsPerPixel, sample->getBaseAddress());
        sample->unlockData();
        MPLMediaSampleProperties properties;
        MPLTimerManager::getSystemTime(properties.timeStamp);
        properties.timeScale = kTimeScale;
        properties.duration = 0;
        properties.dts = previous;
        properties.cts = frame->mFrameTime + kPresentationOffset;
        properties.mediaCurrentTime = double(properties.cts) / double(kTimeScale);
        properties.discontinuity = properties.cts == 0;
        properties.incomplete = false;
        sample->setProperties(properties);
        m_canvas->releaseFrame(frame);
        previous = properties.cts;
        if (first) {
            peer->newSegment(properties.cts, std::numeric_limits<uint64_t>::max(), 1.0);
            first = false;
        }
        MPLiMediaSample* delivered = sample;
        sample = nullptr;
        if (peer->receive(delivered) != 0) {
            mAllocator->releaseMediaSample(delivered);
            break;
        }
    }
    if (sample)
        mAllocator->releaseMediaSample(sample);
}

// ---- QAVMediaPipelineCanvasSourceFilter ----------------------------------------------------------

QAVMediaPipelineCanvasSourceFilter::~QAVMediaPipelineCanvasSourceFilter()
{
    if (mOutputPin) {
        removeOutputPin(OutputPinName);
        delete mOutputPin;
    }
}

int QAVMediaPipelineCanvasSourceFilter::onConfigure(const MPLParams& params)
{
    void* pointer = nullptr;
    // Only a pipeline canvas alive now is taken: the pointer comes through an untyped dictionary.
    if (!params.getPointer("QAVMediaPipelineCanvas", pointer) || !QAVRenderCanvas::isLiveCanvas(pointer))
        return -1;
    auto* canvas = dynamic_cast<QAVMediaPipelineCanvas*>(static_cast<QAVRenderCanvas*>(pointer));
    if (!canvas)
        return -1;
    if (mOutputPin)
        return mOutputPin->setCanvas(canvas);
    auto* pin = new QAVMediaPipelineCanvasSourceOutputPin(this);
    return MPLAdoptSourcePin(
        pin, pin->setCanvas(canvas), [this](QAVMediaPipelineCanvasSourceOutputPin* p) { return addOutputPin(p, OutputPinName); },
        mOutputPin);
}

int QAVMediaPipelineCanvasSourceFilter::setTimeFormat(EMPLTimeFormat format)
{
    mTimeFormat = format;
    return 0;
}

int QAVMediaPipelineCanvasSourceFilter::setPositions(int64_t current, uint32_t, int64_t, uint32_t)
{
    return mOutputPin ? mOutputPin->setPositions(current, mTimeFormat) : -1;
}

void QAVMediaPipelineCanvasSourceFilter::getPositions(uint64_t& current, uint64_t& stop) const
{
    current = 0;
    stop = 0;
}
