#include "QAVOpenGLView.h"

#include <QMetaObject>
#include <QOpenGLContext>
#include <QThread>

QAVOpenGLView::QAVOpenGLView(QWidget* parent) : QOpenGLWidget(parent)
{
    // Renderers draw outside paintGL: the framebuffer must keep their frame between repaints.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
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
    makeCurrent();
    return QOpenGLContext::currentContext() == context();
}

void QAVOpenGLView::doneViewContextCurrent()
{
    if (!isValid())
        return;
    doneCurrent();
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

QImage QAVOpenGLView::readFrameBuffer() { return isValid() ? grabFramebuffer() : QImage(); }
