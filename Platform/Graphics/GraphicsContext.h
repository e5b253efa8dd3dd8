// The drawing context of the GUI layer over a QPainter, with the per-thread "current context" that
// image representations and pattern colours draw into. Any QPainter serves as the 2D-graphics context:
// one on a QImage (the bitmap contexts of renderers), a widget or a printer.
#pragma once

#include <QPainter>
#include <QTransform>
#include <memory>

namespace Platform {

// A 2D-graphics image: shared and immutable, so that its identity (the pointer) can be compared.
using ImageRef = std::shared_ptr<const QImage>;

// The operations of image drawing.
enum class CompositingOperation {
    Clear,
    Copy,
    SourceOver,
    SourceIn,
    SourceOut,
    SourceAtop,
    DestinationOver,
    DestinationIn,
    DestinationOut,
    DestinationAtop,
    XOR,
    PlusDarker,
    PlusLighter,
};

QPainter::CompositionMode compositionModeFor(CompositingOperation operation);

enum class ImageInterpolation { Default, None, Low, High };

class GraphicsContext {
public:
    // A context drawing through the given painter, which it keeps alive. Null without a painter
    // or when the painter is not active.
    static std::shared_ptr<GraphicsContext> initWithDrellworkContext(std::shared_ptr<QPainter> painter);

    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    // The 2D-graphics context.
    QPainter* drellworkPort() const { return m_painter.get(); }

    // Screen (or offscreen bitmap) drawing; false while printing.
    bool isDrawingToScreen() const { return m_drawingToScreen; }
    void setDrawingToScreen(bool screen) { m_drawingToScreen = screen; }
    // The print operation's base transform (page to device), used by patterns while printing.
    QTransform printBaseTransform() const { return m_printBaseTransform; }
    void setPrintBaseTransform(const QTransform& transform) { m_printBaseTransform = transform; }

    ImageInterpolation imageInterpolation() const { return m_interpolation; }
    void setImageInterpolation(ImageInterpolation interpolation);

    // The calling thread's current context (null when none).
    static std::shared_ptr<GraphicsContext> currentContext();
    static void setCurrentContext(std::shared_ptr<GraphicsContext> context);
    // Saves the current context and its drawing state on the calling thread's stack; restore makes
    // the saved context current again and restores its state. An unbalanced restore does nothing.
    static void saveGraphicsState();
    static void restoreGraphicsState();

private:
    explicit GraphicsContext(std::shared_ptr<QPainter> painter);

    std::shared_ptr<QPainter> m_painter;
    bool m_drawingToScreen = true;
    QTransform m_printBaseTransform;
    ImageInterpolation m_interpolation = ImageInterpolation::Default;
};

} // namespace Platform
