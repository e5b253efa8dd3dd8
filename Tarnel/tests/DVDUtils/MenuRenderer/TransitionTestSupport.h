// A transition of 30 NTSC frames after a 720 x 480 menu, with a picture source that answers one solid
// colour for the start and one for the end.
#pragma once

#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/MenuRenderer/VEZICompositeLayerTransition.h"

#include "../../DVDUtils/Rendering/RenderingTestProject.h"

#include <QColor>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>

struct SolidTransitionPictures : VEZITransitionPictureSource {
    SolidTransitionPictures() { setShared(this); }
    ~SolidTransitionPictures() override { setShared(nullptr); }
    static QImage solid(QColor colour, QSizeF size)
    {
        QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        return image;
    }
    QImage getTransitionStartImage(DVDProject&, DVDOID, uint8_t, QSizeF size, bool, bool, bool) override
    {
        return start.isNull() ? solid(startColour, size) : start;
    }
    QImage getTransitionEndImage(DVDProject&, DVDOID, uint8_t, QSizeF size, bool, bool, bool) override
    {
        return end.isNull() ? solid(endColour, size) : end;
    }
    QColor startColour = Qt::red;
    QColor endColour = Qt::blue;
    QImage start;
    QImage end;
};

struct TransitionProject : RenderingTestProject {
    explicit TransitionProject(bool ntsc = true, uint64_t duration = 27027000)
        : RenderingTestProject(ntsc)
    {
        menu = addMenu(kModeLetterBox, ntsc ? DVDResolution720x480at2997i : DVDResolution720x576at25i);
        transition = add(menu, eDVDMenuTransition_CLASSID, "Transition", duration)->getID();
    }
    ContentObject* menu = nullptr;
    DVDOID transition = 0;
};

// The current framebuffer's (0, 0, width, height) as an image, top row first.
inline QImage readBack(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    for (int row = 0; row < height; ++row)
        glReadPixels(0, height - 1 - row, width, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, image.scanLine(row));
    return image;
}

inline uint32_t pixelAt(const QImage& image, int x, int y)
{
    return image.pixel(x, y) | 0xFF000000u;
}

inline bool nearColour(uint32_t a, uint32_t b, int tolerance = 3)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// A 720 x 480 headless canvas made current; null when no headless OpenGL context can be made.
inline QAVRenderCanvasRef currentHeadlessCanvas()
{
    QAVRenderCanvasRef canvas = QAVRenderCanvasRef::adopt(QAVRenderCanvasFactory::createCanvas(
        QStringLiteral("QAVVideoMemoryCanvas"), {{QStringLiteral("width"), 720}, {QStringLiteral("height"), 480}}));
    auto* offscreen = dynamic_cast<QAVOffscreenCanvas*>(canvas.get());
    if (!offscreen || !offscreen->hasContext())
        return {};
    canvas->makeCurrent();
    return canvas;
}
