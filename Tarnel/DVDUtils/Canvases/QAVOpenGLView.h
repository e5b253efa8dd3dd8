// A plain on-screen OpenGL view that hosts a QAVOpenGLViewCanvas: renderers draw into the widget's
// framebuffer between the canvas's beginFrame and endFrame (on the GUI thread), and the widget shows
// what was drawn when the canvas lets go of its context. The editors' own views answer the
// view-related operations of the canvas; this one answers the drawing ones.
#pragma once

#include "QAVRenderCanvas.h"

#include <QOpenGLWidget>

class QAVOpenGLView : public QOpenGLWidget, public QAVCanvasHostView {
public:
    explicit QAVOpenGLView(QWidget* parent = nullptr);

    QAVRect viewFrame() const override;
    // False until the widget has made its context (it is shown).
    bool makeViewContextCurrent() override;
    // Lets go of the context and schedules the widget's repaint with what was drawn.
    void doneViewContextCurrent() override;
    void* viewContextHandle() const override;
    // Takes effect for a view not shown yet.
    void setViewSwapInterval(uint32_t interval) override;
    QColor videoBackgroundColor() const override { return Qt::black; }
    QImage readFrameBuffer() override;

protected:
    void paintGL() override {}
};
