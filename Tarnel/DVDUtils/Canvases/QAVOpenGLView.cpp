#include "QAVOpenGLView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QThread>

// The renderers' side of the view: their context, sharing the widget's, and its framebuffer over the
// widget's framebuffer texture. Changed on the GUI thread and used by the renderer holding the lock.
struct QAVOpenGLView::DrawTarget {
    QPointer<QOpenGLContext> widgetContext; // the context shared with; null once it is gone
    std::unique_ptr<QOpenGLContext> context;
    std::unique_ptr<QOffscreenSurface> surface;
    GLuint texture = 0; // the widget framebuffer's colour texture, shared
    QSize size;         // in pixels
    // Objects of `context`.
    GLuint framebuffer = 0;
    GLuint depthStencil = 0;
    QSize depthStencilSize;

    // Deletes this context's objects; the context is current.
    void deleteObjects()
    {
        QOpenGLFunctions* gl = context->functions();
        if (framebuffer)
            gl->glDeleteFramebuffers(1, &framebuffer);
        if (depthStencil)
            gl->glDeleteRenderbuffers(1, &depthStencil);
        framebuffer = depthStencil = 0;
    }
};

QAVOpenGLView::QAVOpenGLView(QWidget* parent) : QOpenGLWidget(parent)
{
    // Renderers draw outside paintGL: the framebuffer must keep their frame between repaints.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    // Render threads make the renderers' context current (one thread at a time, see the header).
    QCoreApplication::setAttribute(Qt::AA_DontCheckOpenGLContextThreadAffinity, true);
    // The window composes the widget's framebuffer texture on the GUI thread: a renderer's frame is
    // waited for (a frame half drawn would show), but only for a while: a renderer may wait for the
    // GUI thread itself.
    connect(this, &QOpenGLWidget::aboutToCompose, this, [this] {
        if (holdsContext() || m_guiUses || m_composing)
            return;
        m_composing = m_contextLock.try_lock_for(kComposeWait);
    }, Qt::DirectConnection);
    connect(this, &QOpenGLWidget::frameSwapped, this, [this] {
        if (m_composing) {
            endComposeHold();
        } else if (holdsContext()) {
            // The GUI thread composed while it held the renderers' context (events served while it
            // draws): the composition made other contexts current.
            makeDrawContextCurrent();
        }
    }, Qt::DirectConnection);
}

QAVOpenGLView::~QAVOpenGLView()
{
    // A composition the window began and never ended (it is closing) holds nothing any more.
    endComposeHold();
    // A renderer still drawing on another thread ends its frame first.
    std::unique_lock lock(m_contextLock, std::defer_lock);
    if (!holdsContext())
        lock.lock();
    if (m_draw && m_draw->context && m_draw->context->makeCurrent(m_draw->surface.get())) {
        m_draw->deleteObjects();
        m_draw->context->doneCurrent();
    }
    m_draw.reset();
    m_drawContextHandle = nullptr;
}

void QAVOpenGLView::endComposeHold()
{
    if (!m_composing)
        return;
    m_composing = false;
    m_contextLock.unlock();
}

QAVRect QAVOpenGLView::viewFrame() const
{
    const QRect r = geometry();
    return {{float(r.x()), float(r.y())}, {float(r.width()), float(r.height())}};
}

bool QAVOpenGLView::makeDrawContextCurrent()
{
    if (!m_draw || !m_draw->context || !m_draw->texture || !m_draw->context->makeCurrent(m_draw->surface.get()))
        return false;
    QOpenGLFunctions* gl = m_draw->context->functions();
    if (!m_draw->framebuffer)
        gl->glGenFramebuffers(1, &m_draw->framebuffer);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, m_draw->framebuffer);
    // Attached by name each time: a texture the widget made again may have the old one's name.
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_draw->texture, 0);
    if (m_draw->depthStencilSize != m_draw->size) {
        if (!m_draw->depthStencil)
            gl->glGenRenderbuffers(1, &m_draw->depthStencil);
        gl->glBindRenderbuffer(GL_RENDERBUFFER, m_draw->depthStencil);
        gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, m_draw->size.width(), m_draw->size.height());
        gl->glBindRenderbuffer(GL_RENDERBUFFER, 0);
        gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_draw->depthStencil);
        gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_draw->depthStencil);
        m_draw->depthStencilSize = m_draw->size;
    }
    if (gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        m_draw->context->doneCurrent();
        return false;
    }
    return true;
}

bool QAVOpenGLView::makeViewContextCurrent()
{
    if (!isValid())
        return false;
    const bool held = holdsContext();
    if (!held)
        m_contextLock.lock();
    if (!makeDrawContextCurrent()) {
        // Nothing is current, so the caller will not let go: a hold kept from before goes now, or it
        // would stay with this thread for good.
        m_holder = std::thread::id();
        m_contextLock.unlock();
        return false;
    }
    if (!held) {
        // As each of the widget's own paints leaves it: the whole framebuffer.
        m_draw->context->functions()->glViewport(0, 0, m_draw->size.width(), m_draw->size.height());
    }
    m_holder = std::this_thread::get_id();
    return true;
}

void QAVOpenGLView::doneViewContextCurrent()
{
    // A canvas lets go also after a makeCurrent that failed: only the holder has anything to release.
    if (!holdsContext())
        return;
    if (QOpenGLContext* current = QOpenGLContext::currentContext()) {
        // The window composes the texture from another context: the drawing must be complete.
        if (m_draw && current == m_draw->context.get())
            current->functions()->glFinish();
        current->doneCurrent();
    }
    m_holder = std::thread::id();
    m_contextLock.unlock();
    QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
}

void* QAVOpenGLView::viewContextHandle() const { return m_drawContextHandle.load(); }

void QAVOpenGLView::setViewSwapInterval(uint32_t interval)
{
    if (isValid())
        return;
    QSurfaceFormat surfaceFormat = format();
    surfaceFormat.setSwapInterval(int(interval));
    setFormat(surfaceFormat);
}

void QAVOpenGLView::followWidgetFramebuffer()
{
    QOpenGLContext* widgetContext = isValid() ? context() : nullptr;
    if (m_draw && m_draw->widgetContext != widgetContext) {
        // The widget let its context go (another window or screen): its objects went with it.
        if (m_draw->context && m_draw->context->makeCurrent(m_draw->surface.get())) {
            m_draw->deleteObjects();
            m_draw->context->doneCurrent();
        }
        m_draw.reset();
        m_drawContextHandle = nullptr;
    }
    if (!widgetContext)
        return;
    if (!m_draw) {
        auto draw = std::make_unique<DrawTarget>();
        draw->widgetContext = widgetContext;
        draw->context = std::make_unique<QOpenGLContext>();
        draw->context->setFormat(widgetContext->format());
        draw->context->setShareContext(widgetContext);
        draw->context->setScreen(widgetContext->screen());
        draw->surface = std::make_unique<QOffscreenSurface>(widgetContext->screen());
        draw->surface->setFormat(widgetContext->format());
        draw->surface->create();
        if (!draw->context->create() || !draw->surface->isValid())
            return; // renderers then find no context and report it
        m_draw = std::move(draw);
        m_drawContextHandle = m_draw->context.get();
    }
    // The texture behind the widget's framebuffer, made again when the widget is resized or shown.
    makeCurrent();
    if (QOpenGLContext::currentContext() != widgetContext)
        return;
    QOpenGLFunctions* gl = widgetContext->functions();
    GLint type = GL_NONE, name = 0;
    gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    gl->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type == GL_TEXTURE)
        gl->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    m_draw->texture = GLuint(name);
    m_draw->size = size() * devicePixelRatioF();
}

template <class Use>
void QAVOpenGLView::useContext(bool wait, Use use)
{
    if (holdsContext()) {
        // A renderer on this thread (the GUI thread, drawing) holds it: the use makes the widget's
        // own context current, so the renderer's drawing is completed first and its context given
        // back afterwards.
        if (m_draw && QOpenGLContext::currentContext() == m_draw->context.get())
            m_draw->context->functions()->glFinish();
        use();
        followWidgetFramebuffer();
        makeDrawContextCurrent();
        return;
    }
    std::unique_lock lock(m_contextLock, std::defer_lock);
    if (m_composing) { // a use while the window composes already holds the context
        use();
        return;
    }
    if (wait)
        lock.lock();
    else if (!lock.try_lock())
        return;
    m_guiUses = true;
    use();
    followWidgetFramebuffer();
    m_guiUses = false;
    if (context() && QOpenGLContext::currentContext() == context())
        doneCurrent();
}

QImage QAVOpenGLView::readFrameBuffer()
{
    QImage image;
    if (!isValid())
        return image;
    if (holdsContext() && QThread::currentThread() != thread()) {
        // A renderer on its own thread: the widget's context is the GUI thread's, so the picture is
        // read through the renderers' framebuffer (over the same texture), top row first.
        const QSize size = m_draw->size;
        QImage read(size, format().hasAlpha() ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBX8888);
        QOpenGLFunctions* gl = m_draw->context->functions();
        gl->glFinish();
        gl->glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, read.bits());
        image = read.mirrored();
        image.setDevicePixelRatio(devicePixelRatioF());
        return image;
    }
    useContext(true, [&] { image = grabFramebuffer(); });
    return image;
}

void QAVOpenGLView::paintEvent(QPaintEvent* event)
{
    // Skipped while a renderer draws: its doneViewContextCurrent repaints.
    useContext(false, [&] { QOpenGLWidget::paintEvent(event); });
}

bool QAVOpenGLView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Hide:
        // A view that stops showing is composed no more: a composition begun and not ended lets go.
        endComposeHold();
        return QOpenGLWidget::event(event);
    case QEvent::WindowAboutToChangeInternal:
    case QEvent::WindowChangeInternal:
    case QEvent::ScreenChangeInternal:
    case QEvent::Show: {
        bool handled = false;
        useContext(true, [&] { handled = QOpenGLWidget::event(event); });
        return handled;
    }
    default:
        return QOpenGLWidget::event(event);
    }
}

void QAVOpenGLView::resizeEvent(QResizeEvent* event)
{
    useContext(true, [&] { QOpenGLWidget::resizeEvent(event); });
}
