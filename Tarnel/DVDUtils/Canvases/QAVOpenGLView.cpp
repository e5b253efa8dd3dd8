#include "QAVOpenGLView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QOpenGLContext>

QAVOpenGLView::QAVOpenGLView(QWidget* parent) : QOpenGLWidget(parent)
{
    // Renderers draw outside paintGL: the framebuffer must keep their frame between repaints.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    // Render threads make the widget's context current (one thread at a time, see the header).
    QCoreApplication::setAttribute(Qt::AA_DontCheckOpenGLContextThreadAffinity, true);
    // The window composes the widget's framebuffer on the GUI thread, from a context that shares it:
    // a renderer must not draw into it meanwhile (the driver is not safe against that).
    connect(this, &QOpenGLWidget::aboutToCompose, this, [this] {
        if (holdsContext() || m_guiUses)
            return;
        m_contextLock.lock();
        m_composing = true;
    }, Qt::DirectConnection);
    connect(this, &QOpenGLWidget::frameSwapped, this, [this] {
        if (!m_composing)
            return;
        m_composing = false;
        m_contextLock.unlock();
    }, Qt::DirectConnection);
}

QAVRect QAVOpenGLView::viewFrame() const
{
    const QRect r = geometry();
    return {{float(r.x()), float(r.y())}, {float(r.width()), float(r.height())}};
}

bool QAVOpenGLView::makeViewContextCurrent()
{
    if (!isValid())
        return false;
    const bool held = holdsContext();
    if (!held)
        m_contextLock.lock();
    makeCurrent();
    if (QOpenGLContext::currentContext() != context()) {
        if (!held)
            m_contextLock.unlock();
        return false;
    }
    m_holder = std::this_thread::get_id();
    return true;
}

void QAVOpenGLView::doneViewContextCurrent()
{
    // A canvas lets go also after a makeCurrent that failed: only the holder has anything to release.
    if (!holdsContext())
        return;
    doneCurrent();
    m_holder = std::thread::id();
    m_contextLock.unlock();
    QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
}

void* QAVOpenGLView::viewContextHandle() const { return context(); }

void QAVOpenGLView::setViewSwapInterval(uint32_t interval)
{
    if (isValid())
        return;
    QSurfaceFormat surfaceFormat = format();
    surfaceFormat.setSwapInterval(int(interval));
    setFormat(surfaceFormat);
}

template <class Use>
void QAVOpenGLView::useContext(bool wait, Use use)
{
    if (holdsContext()) { // a renderer on this thread holds it and lets go itself
        use();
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
    m_guiUses = false;
    if (context() && QOpenGLContext::currentContext() == context())
        doneCurrent();
}

QImage QAVOpenGLView::readFrameBuffer()
{
    QImage image;
    if (isValid())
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
