#include "QAVRenderCanvas.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/ViewingTransform/QAVViewingTransform.h"
#include "Graphics/HeadlessGLContext.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Log.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <QMetaType>

#include <map>
#include <mutex>
#include <new>
#include <set>

namespace {

// The canvases alive now, so that an untyped pointer can be checked before it is used as one.
std::mutex& liveMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::set<const void*>& liveCanvases()
{
    static std::set<const void*> canvases;
    return canvases;
}

// Larger sides than any OpenGL framebuffer takes; a canvas of them could never draw.
constexpr uint32_t kQAVRenderCanvasLargestSide = 16384;

bool drawableSize(uint32_t width, uint32_t height)
{
    return width > 0 && height > 0 && width <= kQAVRenderCanvasLargestSide && height <= kQAVRenderCanvasLargestSide;
}

void reportNoContext(const QString& className)
{
    _TSAssertionToLog(TSAssertionObject(), "makeCurrent", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                      QStringLiteral("%@ has no OpenGL context: nothing is drawn"), className);
}

} // namespace

// ---- QAVRenderCanvas -----------------------------------------------------------------------------

QAVRenderCanvas::QAVRenderCanvas()
{
    std::lock_guard lock(liveMutex());
    liveCanvases().insert(this);
}

QAVRenderCanvas::~QAVRenderCanvas()
{
    std::lock_guard lock(liveMutex());
    liveCanvases().erase(this);
}

void QAVRenderCanvas::release()
{
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

bool QAVRenderCanvas::isLiveCanvas(const void* address)
{
    if (!address)
        return false;
    std::lock_guard lock(liveMutex());
    return liveCanvases().count(address) != 0;
}

// ---- QAVOpenGLViewCanvas -------------------------------------------------------------------------

QAVOpenGLViewCanvas::QAVOpenGLViewCanvas(QAVCanvasHostView* view) : m_view(view) {}

QAVRect QAVOpenGLViewCanvas::frame() const { return m_view ? m_view->viewFrame() : QAVRect{}; }

void QAVOpenGLViewCanvas::makeCurrent()
{
    const std::thread::id self = std::this_thread::get_id();
    if (m_view && m_view->makeViewContextCurrent()) {
        m_currentThread = self;
        return;
    }
    // A view that failed let go of a hold this thread had kept; another thread's stays its own.
    std::thread::id mine = self;
    m_currentThread.compare_exchange_strong(mine, std::thread::id());
    if (!m_reported.exchange(true))
        reportNoContext(className());
}

void QAVOpenGLViewCanvas::doneCurrent()
{
    // Cleared before the view lets go: a thread waiting for the context may have it the moment it does.
    std::thread::id mine = std::this_thread::get_id();
    m_currentThread.compare_exchange_strong(mine, std::thread::id());
    if (m_view)
        m_view->doneViewContextCurrent();
}

bool QAVOpenGLViewCanvas::releaseContextHeldByThisThread()
{
    // Another thread's hold (it draws now) is not this thread's to end.
    if (!m_view || !m_view->viewContextHeldByThisThread())
        return false;
    doneCurrent();
    return true;
}

void QAVOpenGLViewCanvas::beginFrame(uint64_t) { makeCurrent(); }

void QAVOpenGLViewCanvas::endFrame()
{
    if (hasCurrentContext())
        glFinish();
}

void* QAVOpenGLViewCanvas::_contextAuxiliary() const { return m_view ? m_view->viewContextHandle() : nullptr; }

QAVViewingTransform* QAVOpenGLViewCanvas::viewingTransform() const
{
    return m_view ? m_view->viewViewingTransform() : nullptr;
}

void QAVOpenGLViewCanvas::mouseDown(QInputEvent* event)
{
    if (m_view)
        m_view->viewMouseDown(event);
}

void QAVOpenGLViewCanvas::mouseUp(QInputEvent* event)
{
    if (m_view)
        m_view->viewMouseUp(event);
}

void QAVOpenGLViewCanvas::setRenderer(QAVRendererImpl* renderer)
{
    if (m_view)
        m_view->setRenderer(renderer);
}

void QAVOpenGLViewCanvas::selectionChanged(const QVariantList& selection)
{
    if (m_view)
        m_view->selectionChanged(selection);
}

void QAVOpenGLViewCanvas::setSquarePixelDisplay(bool square)
{
    if (m_view)
        m_view->setSquarePixelDisplay(square);
}

void QAVOpenGLViewCanvas::setNTSC(bool ntsc)
{
    if (m_view)
        m_view->setNTSC(ntsc);
}

void QAVOpenGLViewCanvas::resizeViewToSettings()
{
    if (m_view)
        m_view->resizeViewToSettings();
}

void QAVOpenGLViewCanvas::registerHitFor(uint64_t oid, QInputEvent* event)
{
    if (m_view)
        m_view->registerHitFor(oid, event);
}

QWidget* QAVOpenGLViewCanvas::showSubviewInOverlayWindow(QWidget* view)
{
    return m_view ? m_view->showSubviewInOverlayWindow(view) : nullptr;
}

void QAVOpenGLViewCanvas::removeOverlayWindow()
{
    if (m_view)
        m_view->removeOverlayWindow();
}

QColor QAVOpenGLViewCanvas::videoBackgroundColor() const { return m_view ? m_view->videoBackgroundColor() : QColor(); }

void QAVOpenGLViewCanvas::selectAdjacentSubtitleClip(bool next)
{
    if (m_view)
        m_view->selectAdjacentSubtitleClip(next);
}

QImage QAVOpenGLViewCanvas::readFrameBuffer() { return m_view ? m_view->readFrameBuffer() : QImage(); }

void QAVOpenGLViewCanvas::setSwapInterval(uint32_t interval)
{
    if (m_view)
        m_view->setViewSwapInterval(interval);
}

// ---- QAVOffscreenCanvas --------------------------------------------------------------------------

QAVOffscreenCanvas::QAVOffscreenCanvas(const QString& className, uint32_t width, uint32_t height)
{
    if (drawableSize(width, height)) {
        auto* context = new Platform::HeadlessGLContext(int(width), int(height));
        if (context->valid())
            m_context = context;
        else
            context->release();
    }
    m_viewingTransform = QAVViewingTransformFactory::createUsingClassName(className);
}

QAVOffscreenCanvas::~QAVOffscreenCanvas()
{
    m_viewingTransform.reset();
    if (m_context)
        m_context->release();
}

void QAVOffscreenCanvas::initTransformWithFrame(uint32_t width, uint32_t height)
{
    if (m_viewingTransform)
        m_viewingTransform->initWithFrame(QAVRect{{0, 0}, {float(width), float(height)}});
}

bool QAVOffscreenCanvas::hasContext() const { return m_context != nullptr; }

bool QAVOffscreenCanvas::hasCurrentContext() const { return m_context && m_context->isCurrent(); }

void QAVOffscreenCanvas::makeCurrent()
{
    if (!m_context || !m_context->makeCurrent()) {
        if (!m_reported.exchange(true))
            reportNoContext(className());
        return;
    }
    // A pending error belongs to whoever drew before; it is noted and the frame goes on.
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
        Platform::systemLog(QStringLiteral("%1 makeCurrent: OpenGL error 0x%2 pending\n")
                                .arg(className())
                                .arg(uint32_t(error), 0, 16));
}

void QAVOffscreenCanvas::doneCurrent()
{
    if (m_context)
        m_context->doneCurrent();
}

void QAVOffscreenCanvas::beginFrame(uint64_t) { makeCurrent(); }

void* QAVOffscreenCanvas::_contextAuxiliary() const { return m_context ? m_context->nativeHandle() : nullptr; }

// ---- Memory canvases -----------------------------------------------------------------------------

QAVVideoMemoryCanvas::QAVVideoMemoryCanvas(uint32_t width, uint32_t height)
    : QAVOffscreenCanvas(QStringLiteral("QAVVideoMemoryCanvas"), width, height), m_width(width), m_height(height)
{
    initTransformWithFrame(width, height);
}

QAVRect QAVVideoMemoryCanvas::frame() const { return {{0, 0}, {float(m_width), float(m_height)}}; }

uint32_t QAVSystemMemoryCanvas::defaultRowBytes(uint32_t width)
{
    const uint64_t bytes = (uint64_t(width) * 4 + 15) & ~uint64_t(15);
    return bytes > UINT32_MAX ? 0 : uint32_t(bytes);
}

QAVSystemMemoryCanvas::QAVSystemMemoryCanvas(uint32_t width, uint32_t height, uint32_t rowBytes)
    : QAVOffscreenCanvas(QStringLiteral("QAVSystemMemoryCanvas"), width, height),
      m_width(width),
      m_height(height),
      m_rowBytes(rowBytes ? rowBytes : defaultRowBytes(width))
{
    if (!hasContext())
        _TSAssertionToLog(TSAssertionObject(), "initWithWidth:height:rowBytes:", __PRETTY_FUNCTION__, __FILE__,
                          __LINE__, QStringLiteral("no OpenGL context for a %u x %u canvas"), width, height);
    // Rows shorter than the picture would be written past; such a canvas keeps no memory.
    if (drawableSize(width, height) && uint64_t(m_rowBytes) >= uint64_t(width) * 4)
        m_memory.reset(new (std::nothrow) unsigned char[size_t(m_rowBytes) * size_t(height)]);
    initTransformWithFrame(width, height);
}

QAVSystemMemoryCanvas::~QAVSystemMemoryCanvas() = default;

QAVRect QAVSystemMemoryCanvas::frame() const { return {{0, 0}, {float(m_width), float(m_height)}}; }

void QAVSystemMemoryCanvas::endFrame()
{
    if (!hasCurrentContext() || !m_memory)
        return;
    unsigned char* memory = m_memory.get();
    if (m_rowBytes % 4 == 0) {
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, GLint(m_rowBytes / 4));
        glReadPixels(0, 0, GLsizei(m_width), GLsizei(m_height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, memory);
    } else {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        for (uint32_t row = 0; row < m_height; ++row)
            glReadPixels(0, GLint(row), GLsizei(m_width), 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                         memory + size_t(row) * m_rowBytes);
    }
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

// ---- QAVRenderCanvasFactory ----------------------------------------------------------------------

namespace {

// A number of the configuration as unsigned 32-bit (the low word), 0 when it is missing or no number.
uint32_t configUInt32(const QVariantMap& config, const QString& key)
{
    const QVariant value = config.value(key);
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!ok) {
        const double real = value.toDouble(&ok);
        return ok ? uint32_t(qlonglong(real)) : 0;
    }
    return uint32_t(number);
}

struct Registry {
    std::mutex mutex;
    std::map<QString, QAVRenderCanvasFactory::Maker> makers;

    Registry()
    {
        makers.emplace(QStringLiteral("QAVOpenGLViewCanvas"), [](const QVariantMap& config) -> QAVRenderCanvas* {
            auto* view = config.value(QStringLiteral("view")).value<QAVCanvasHostView*>();
            return view ? new QAVOpenGLViewCanvas(view) : nullptr;
        });
        makers.emplace(QStringLiteral("QAVOffscreenCanvas"), [](const QVariantMap& config) -> QAVRenderCanvas* {
            const bool hardware = VEZIUserPreferences().getUseHardwareRenderer();
            return QAVRenderCanvasFactory::createCanvas(
                hardware ? QStringLiteral("QAVVideoMemoryCanvas") : QStringLiteral("QAVSystemMemoryCanvas"), config);
        });
        makers.emplace(QStringLiteral("QAVVideoMemoryCanvas"), [](const QVariantMap& config) -> QAVRenderCanvas* {
            const uint32_t width = configUInt32(config, QStringLiteral("width"));
            const uint32_t height = configUInt32(config, QStringLiteral("height"));
            return drawableSize(width, height) ? new QAVVideoMemoryCanvas(width, height) : nullptr;
        });
        makers.emplace(QStringLiteral("QAVSystemMemoryCanvas"), [](const QVariantMap& config) -> QAVRenderCanvas* {
            const uint32_t width = configUInt32(config, QStringLiteral("width"));
            const uint32_t height = configUInt32(config, QStringLiteral("height"));
            const uint32_t rowBytes = configUInt32(config, QStringLiteral("rowBytes"));
            if (!drawableSize(width, height) || (rowBytes != 0 && uint64_t(rowBytes) < uint64_t(width) * 4))
                return nullptr;
            return new QAVSystemMemoryCanvas(width, height, rowBytes);
        });
    }
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

QAVRenderCanvas* QAVRenderCanvasFactory::createCanvas(const QString& className, const QVariantMap& config)
{
    Maker maker;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.makers.find(className);
        if (it == r.makers.end())
            return nullptr;
        maker = it->second;
    }
    return maker(config);
}

bool QAVRenderCanvasFactory::registerCanvasClass(const QString& className, Maker maker)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.makers.emplace(className, std::move(maker)).second;
}
