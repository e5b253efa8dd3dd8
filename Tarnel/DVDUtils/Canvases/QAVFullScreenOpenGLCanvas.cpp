#include "QAVFullScreenOpenGLCanvas.h"

#include "DVDUtils/ViewingTransform/QAVViewingTransform.h"
#include "Graphics/OpenGLContext.h"
#include "Runtime/Log.h"

#include <QEvent>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QWindow>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <new>

const QString QAVFullScreenOpenGLCanvas::kMainDisplayName = QStringLiteral("** Broadlume - Main");

namespace {

// The canvas factory makes this class by name, for the display named under "deviceName".
[[maybe_unused]] const bool myCanvasClassRegistered = QAVRenderCanvasFactory::registerCanvasClass(
    QStringLiteral("QAVFullScreenOpenGLCanvas"), [](const QVariantMap& config) -> QAVRenderCanvas* {
        const QVariant name = config.value(QStringLiteral("deviceName"));
        return QAVFullScreenOpenGLCanvas::create(name.isValid() ? name.toString() : QString());
    });

// Draws a rectangle texture as one quad over (0, 0)-(w, h) with texel coordinates (0, 0)-(tw, th).
void drawTextureQuad(GLuint texture, float w, float h, float tw, float th)
{
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_RECTANGLE);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glDisable(GL_BLEND);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(tw, 0);
    glVertex2f(w, 0);
    glTexCoord2f(tw, th);
    glVertex2f(w, h);
    glTexCoord2f(0, th);
    glVertex2f(0, h);
    glEnd();
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glDisable(GL_TEXTURE_RECTANGLE);
}

} // namespace

// Hands the canvas its window's expose events.
class FullScreenWindowWatcher : public QObject {
public:
    explicit FullScreenWindowWatcher(QAVFullScreenOpenGLCanvas* canvas) : m_canvas(canvas) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && watched == m_canvas->m_window.get())
            m_canvas->_windowExposed();
        return false;
    }

private:
    QAVFullScreenOpenGLCanvas* m_canvas;
};

// ---- qav::graphics::PixelData --------------------------------------------------------------------

namespace qav::graphics {

void PixelData::clear()
{
    mPixels.clear();
    mPixels.shrink_to_fit();
    mWidth = 0;
    mHeight = 0;
    mColorBytesPerRow = 0;
}

bool PixelData::build(uint32_t width, uint32_t height)
{
    clear();
    const uint64_t rowBytes = ((uint64_t(width) + 15) & ~uint64_t(15)) * 4;
    const uint64_t bytes = rowBytes * height;
    // QImage addresses its rows with signed 32-bit offsets.
    if (width == 0 || height == 0 || bytes > 0x7FFFFFFF)
        return false;
    try {
        mPixels.assign(size_t(bytes), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    mWidth = width;
    mHeight = height;
    mColorBytesPerRow = uint32_t(rowBytes);
    return true;
}

void PixelData::setImage(const QImage& image)
{
    clear();
    if (image.isNull() || !build(uint32_t(image.width()), uint32_t(image.height())))
        return;
    QImage target(mPixels.data(), int(mWidth), int(mHeight), int(mColorBytesPerRow),
                  QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawImage(QRect(0, 0, int(mWidth), int(mHeight)), image);
}

} // namespace qav::graphics

// ---- QAVFullScreenOpenGLCanvas -------------------------------------------------------------------

int QAVFullScreenOpenGLCanvas::chooseDisplay(const QString& name, int mainIndex, int count)
{
    if (count <= 0)
        return -1;
    if (name == kMainDisplayName)
        return mainIndex;
    for (int i = 0; i < count && i < kMaxDisplays; ++i)
        if (i != mainIndex)
            return i;
    return mainIndex;
}

size_t QAVFullScreenOpenGLCanvas::savedPixelsSizeFor(const QAVRect& frame)
{
    return size_t(uint32_t(frame.size.width)) * size_t(uint32_t(frame.size.height)) * 4;
}

QAVFullScreenOpenGLCanvas* QAVFullScreenOpenGLCanvas::create(const QString& deviceName)
{
    auto* canvas = new QAVFullScreenOpenGLCanvas(deviceName);
    if (!canvas->init()) {
        canvas->release();
        return nullptr;
    }
    return canvas;
}

QAVFullScreenOpenGLCanvas::QAVFullScreenOpenGLCanvas(const QString& deviceName) : m_deviceName(deviceName) {}

bool QAVFullScreenOpenGLCanvas::init()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    m_displayID = _getDisplayID(m_deviceName);
    if (!m_displayID)
        return false;
    m_frame = _getDisplayFrame(m_displayID);
    if (!_createOpenGLContext(m_displayID))
        return false;
    _registerForAppNotifications();
    m_appIsActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    m_viewingTransform = QAVViewingTransformFactory::createUsingClassName(className());
    if (m_viewingTransform)
        m_viewingTransform->initWithFrame(m_frame);
    m_impl = std::make_unique<FSOGLCanvas_Impl>();
    return true;
}

QAVFullScreenOpenGLCanvas::~QAVFullScreenOpenGLCanvas()
{
    // Nothing here draws or shows anything: the texture goes with the context, and a shown window is
    // only hidden.
    _unregisterForAppNotifications();
    if (m_current && m_openGLContext)
        m_openGLContext->doneCurrent();
    if (m_active && m_window)
        m_window->hide();
    m_active = false;
    m_impl.reset();
    m_openGLContext.reset();
    m_window.reset();
    m_viewingTransform.reset();
    _deallocateSavedPixels();
}

QScreen* QAVFullScreenOpenGLCanvas::_getDisplayID(const QString& name) const
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* main = QGuiApplication::primaryScreen();
    if (screens.isEmpty())
        return main;
    const int mainIndex = main ? int(screens.indexOf(main)) : 0;
    const int chosen = chooseDisplay(name, mainIndex < 0 ? 0 : mainIndex, int(std::min<qsizetype>(screens.size(), kMaxDisplays)));
    return chosen < 0 ? main : screens.at(chosen);
}

QAVRect QAVFullScreenOpenGLCanvas::_getDisplayFrame(QScreen* display) const
{
    if (!display)
        return {};
    const QSize pixels = display->geometry().size() * display->devicePixelRatio();
    return {{0, 0}, {float(pixels.width()), float(pixels.height())}};
}

bool QAVFullScreenOpenGLCanvas::_createOpenGLContext(QScreen* display)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setDepthBufferSize(16);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    // Swaps wait for the vertical retrace while the canvas is shown.
    format.setSwapInterval(1);

    auto window = std::make_unique<QWindow>(display);
    window->setSurfaceType(QSurface::OpenGLSurface);
    window->setFormat(format);
    window->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->setGeometry(display->geometry());
    window->create();
    if (!window->handle())
        return false;
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(window->requestedFormat());
    context->setScreen(display);
    if (!context->create())
        return false;
    m_oldSwapInterval = context->format().swapInterval();
    m_window = std::move(window);
    m_openGLContext = std::move(context);
    return true;
}

void QAVFullScreenOpenGLCanvas::_registerForAppNotifications()
{
    m_notificationReceiver = std::make_unique<FullScreenWindowWatcher>(this);
    if (m_window)
        m_window->installEventFilter(m_notificationReceiver.get());
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    QObject::connect(application, &QGuiApplication::applicationStateChanged, m_notificationReceiver.get(),
                     [this](Qt::ApplicationState state) { _appNotificationHandler(state); });
}

void QAVFullScreenOpenGLCanvas::_unregisterForAppNotifications() { m_notificationReceiver.reset(); }

void QAVFullScreenOpenGLCanvas::_appNotificationHandler(Qt::ApplicationState state)
{
    std::lock_guard lock(m_frameMutex);
    if (state != Qt::ApplicationActive) {
        // Resigning: only a change away from active counts.
        if (!m_appIsActive)
            return;
        m_appIsActive = false;
        if (m_active) {
            _savePixels();
            _deactivate();
            m_wantsToActivate = true;
        }
        return;
    }
    m_appIsActive = true;
    if (m_wantsToActivate && _activate()) {
        m_wantsToActivate = false;
        if (m_window->isExposed())
            _restorePixels();
        else
            m_restorePending = true;
    }
}

void QAVFullScreenOpenGLCanvas::_windowExposed()
{
    std::lock_guard lock(m_frameMutex);
    if (!m_restorePending || !m_active || !m_window->isExposed())
        return;
    m_restorePending = false;
    _restorePixels();
}

bool QAVFullScreenOpenGLCanvas::_captureDisplay()
{
    m_window->setGeometry(m_displayID->geometry());
    m_window->showFullScreen();
    m_window->raise();
    return m_window->isVisible();
}

void QAVFullScreenOpenGLCanvas::_releaseDisplay()
{
    if (m_window)
        m_window->hide();
}

bool QAVFullScreenOpenGLCanvas::_activate()
{
    std::lock_guard lock(m_frameMutex);
    if (m_active)
        return true;
    if (!m_appIsActive) {
        m_wantsToActivate = true;
        return false;
    }
    if (!m_window || !m_openGLContext)
        return false;
    if (QThread::currentThread() != m_window->thread()) {
        // Windows are shown on the application's thread only: the activation goes there, and this
        // frame is not drawn. The context is let go there so that this thread can take it.
        m_wantsToActivate = true;
        QMetaObject::invokeMethod(
            m_notificationReceiver.get(),
            [this] {
                std::lock_guard lock(m_frameMutex);
                if (m_wantsToActivate && m_appIsActive && _activate()) {
                    m_wantsToActivate = false;
                    doneCurrent();
                }
            },
            Qt::QueuedConnection);
        return false;
    }
    // A window that cannot be shown, or a context that cannot draw into it, leaves the canvas
    // inactive: nothing would be seen.
    if (!_captureDisplay() || !m_openGLContext->makeCurrent(m_window.get())) {
        _releaseDisplay();
        return false;
    }
    m_current = true;
    m_active = true;
    return true;
}

void QAVFullScreenOpenGLCanvas::_deactivate()
{
    std::lock_guard lock(m_frameMutex);
    if (!m_active)
        return;
    m_wantsToActivate = false;
    m_restorePending = false;
    if (m_openGLContext->makeCurrent(m_window.get())) {
        glClearColor(0, 0, 0, 0);
        for (int i = 0; i < 2; ++i) {
            glClear(GL_COLOR_BUFFER_BIT);
            m_openGLContext->swapBuffers(m_window.get());
        }
        m_openGLContext->doneCurrent();
    }
    m_current = false;
    _releaseDisplay();
    m_active = false;
}

void QAVFullScreenOpenGLCanvas::makeCurrent()
{
    if (!_activate()) {
        m_current = false;
        return;
    }
    m_current = m_openGLContext->makeCurrent(m_window.get());
    if (m_current && !m_nativeHandle)
        m_nativeHandle = Platform::currentOpenGLContextHandle();
}

void QAVFullScreenOpenGLCanvas::doneCurrent()
{
    if (m_openGLContext && m_current)
        m_openGLContext->doneCurrent();
    m_current = false;
}

void QAVFullScreenOpenGLCanvas::beginFrame(uint64_t)
{
    m_frameMutex.lock();
    makeCurrent();
}

void QAVFullScreenOpenGLCanvas::endFrame()
{
    if (m_current) {
        glFinish();
        m_openGLContext->swapBuffers(m_window.get());
    }
    m_frameMutex.unlock();
}

void* QAVFullScreenOpenGLCanvas::_contextAuxiliary() const { return m_nativeHandle; }

bool QAVFullScreenOpenGLCanvas::_allocateSavedPixels()
{
    const size_t bytes = savedPixelsSizeFor(m_frame);
    if (bytes == 0)
        return false;
    try {
        m_savedPixels.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        m_savedPixels.clear();
        return false;
    }
    return true;
}

void QAVFullScreenOpenGLCanvas::_deallocateSavedPixels()
{
    m_savedPixels.clear();
    m_savedPixels.shrink_to_fit();
}

void QAVFullScreenOpenGLCanvas::_savePixels()
{
    if (m_savedPixels.empty() && !_allocateSavedPixels())
        return;
    // What the display shows of the window: a window's front buffer is not readable through every
    // X driver (the software rasteriser answers black), the screen is.
    const QImage shown = m_displayID->grabWindow(m_window->winId()).toImage().convertToFormat(QImage::Format_ARGB32);
    const int w = int(m_frame.size.width), h = int(m_frame.size.height);
    if (shown.isNull())
        return;
    // Kept as OpenGL reads a framebuffer: the bottom row first.
    const int rows = std::min(h, shown.height());
    const size_t rowBytes = size_t(std::min(w, shown.width())) * 4;
    for (int y = 0; y < rows; ++y)
        std::memcpy(m_savedPixels.data() + size_t(h - 1 - y) * size_t(w) * 4, shown.constScanLine(y), rowBytes);
}

void QAVFullScreenOpenGLCanvas::setProjection(float width, float height)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Rows run downward on this canvas (orientation 2).
    if (orientation() == kOrientationOffscreen)
        glOrtho(0, width, 0, height, -1, 1);
    else
        glOrtho(0, width, height, 0, -1, 1);
    glViewport(0, 0, GLsizei(width), GLsizei(height));
}

void QAVFullScreenOpenGLCanvas::_restorePixels()
{
    if (m_savedPixels.empty())
        return;
    QOpenGLContext* previous = QOpenGLContext::currentContext();
    QSurface* previousSurface = previous ? previous->surface() : nullptr;
    if (!m_openGLContext->makeCurrent(m_window.get()))
        return;
    const GLsizei w = GLsizei(m_frame.size.width), h = GLsizei(m_frame.size.height);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, w);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 m_savedPixels.data());
    glPopClientAttrib();
    // The rows as they were read: the bottom one first.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
    glViewport(0, 0, w, h);
    drawTextureQuad(texture, float(w), float(h), float(w), float(h));
    glFinish();
    m_openGLContext->swapBuffers(m_window.get());
    setProjection(float(w), float(h));
    glDeleteTextures(1, &texture);
    if (previous && previousSurface)
        previous->makeCurrent(previousSurface);
    else
        m_openGLContext->doneCurrent();
    m_current = QOpenGLContext::currentContext() == m_openGLContext.get();
}

void QAVFullScreenOpenGLCanvas::writeFrameBuffer(const QImage& image)
{
    beginFrame(0);
    if (!m_current) {
        endFrame();
        return;
    }
    if (image.isNull()) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        endFrame();
        return;
    }
    qav::graphics::PixelData& pixels = m_impl->mPixelData;
    pixels.setImage(image);
    const int32_t w = int32_t(pixels.getSize().width());
    const int32_t h = int32_t(pixels.getSize().height());
    const int32_t rowLength = int32_t(pixels.getColorBytesPerRow() / 4);
    qav::graphics::OpenGLTexture& texture = m_impl->mTexture;
    if (pixels.getPixels()) {
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
        if (texture.m_texture && texture.m_width == w && texture.m_height == h && texture.m_textureRowLength == rowLength) {
            glBindTexture(GL_TEXTURE_RECTANGLE, texture.m_texture);
            glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                            pixels.getPixels());
        } else {
            if (texture.m_texture)
                glDeleteTextures(1, &texture.m_texture);
            glGenTextures(1, &texture.m_texture);
            texture.m_width = w;
            texture.m_height = h;
            texture.m_textureRowLength = rowLength;
            glBindTexture(GL_TEXTURE_RECTANGLE, texture.m_texture);
            glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                         pixels.getPixels());
        }
        glPopClientAttrib();
    }
    const float fw = m_frame.size.width, fh = m_frame.size.height;
    setProjection(fw, fh);
    if (texture.m_texture)
        drawTextureQuad(texture.m_texture, fw, fh, float(texture.m_width), float(texture.m_height));
    endFrame();
}
