// The output's transitions for the engine's transition library: the library draws its own crossfade,
// wipe and move, and finds every other transition of the catalogue here (ZephronTransition.h). The
// library's textures hold their pictures top row first; a transition of the output samples pictures
// captured from the frame buffer, bottom row first. Each drawing therefore first lays each picture
// upright into the viewport and captures it, as the output captures its own frames, and then lets the
// transition paint the viewport.
#include "TransitionCatalogue.h"

#include "Zephron/ZephronTransition.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <QVariant>

#include <cmath>
#include <memory>

namespace Lumivane {

namespace {

constexpr GLenum kTextureRectangleTarget = 0x84F5;

struct CatalogueTransition {
    std::unique_ptr<OpenGLTransition> transition;
    std::unique_ptr<OpenGLCapturedFrame> source;
    std::unique_ptr<OpenGLCapturedFrame> destination;
};

// The library's texture drawn upright over the viewport, then copied from the viewport's pixels into
// the frame's rectangle texture.
bool captureUpright(const ZTTextureRecord& texture, OpenGLCapturedFrame& frame, const GLint viewport[4])
{
    if (texture.name == 0 || !frame.texture)
        return false;
    glColor4f(1, 1, 1, 1);
    glEnable(texture.target);
    glBindTexture(texture.target, texture.name);
    glBegin(GL_QUADS);
    glTexCoord2f(0, texture.height);
    glVertex2f(-1, -1);
    glTexCoord2f(texture.width, texture.height);
    glVertex2f(1, -1);
    glTexCoord2f(texture.width, 0);
    glVertex2f(1, 1);
    glTexCoord2f(0, 0);
    glVertex2f(-1, 1);
    glEnd();
    glDisable(texture.target);

    const GLint width = viewport[2], height = viewport[3];
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindTexture(kTextureRectangleTarget, frame.texture);
    if (!frame.allocated || frame.storageWidth != width || frame.storageHeight != height)
        glCopyTexImage2D(kTextureRectangleTarget, 0, GL_RGB, viewport[0], viewport[1], width, height, 0);
    else
        glCopyTexSubImage2D(kTextureRectangleTarget, 0, 0, 0, viewport[0], viewport[1], width, height);
    if (glGetError() != GL_NO_ERROR) {
        frame.allocated = 0;
        return false;
    }
    frame.allocated = 1;
    frame.storageWidth = width;
    frame.storageHeight = height;
    frame.storageTarget = kTextureRectangleTarget;
    frame.extentS = float(width);
    frame.extentT = float(height);
    glTexParameteri(kTextureRectangleTarget, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(kTextureRectangleTarget, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(kTextureRectangleTarget, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(kTextureRectangleTarget, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return true;
}

void* createTransition(const QVariantMap* parameters)
{
    if (!parameters)
        return nullptr;
    const QVariant dictionary(*parameters);
    auto* made = new CatalogueTransition;
    made->transition = CreateTransition(&dictionary);
    return made;
}

void renderTransition(void* handle, const ZTTextureRecord* source, const ZTTextureRecord* target, float advance)
{
    auto* drawn = static_cast<CatalogueTransition*>(handle);
    if (!drawn || !drawn->transition || !source || !target)
        return;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] <= 0 || viewport[3] <= 0)
        return;
    const float progress = std::isnan(advance) ? 0.0f : std::fmin(std::fmax(advance, 0.0f), 1.0f);

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    for (GLenum matrix : {GLenum(GL_TEXTURE), GLenum(GL_PROJECTION), GLenum(GL_MODELVIEW)}) {
        glMatrixMode(matrix);
        glPushMatrix();
        glLoadIdentity();
    }
    for (GLenum off : {GLenum(GL_DEPTH_TEST), GLenum(GL_LIGHTING), GLenum(GL_CULL_FACE), GLenum(GL_ALPHA_TEST),
                       GLenum(GL_BLEND), GLenum(GL_SCISSOR_TEST), GLenum(GL_TEXTURE_2D), kTextureRectangleTarget})
        glDisable(off);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    if (!drawn->source)
        drawn->source = std::make_unique<OpenGLCapturedFrame>();
    if (!drawn->destination)
        drawn->destination = std::make_unique<OpenGLCapturedFrame>();
    const bool captured = captureUpright(*source, *drawn->source, viewport) &&
                          captureUpright(*target, *drawn->destination, viewport);
    // Black under the transition: the shapes that move leave the viewport's rest uncovered.
    glColor4f(0, 0, 0, 1);
    glRectf(-1, -1, 1, 1);
    if (captured)
        drawn->transition->Draw(drawn->source.get(), drawn->destination.get(), progress, kTextureRectangleTarget,
                                float(viewport[2]) / float(viewport[3]));

    for (GLenum matrix : {GLenum(GL_MODELVIEW), GLenum(GL_PROJECTION), GLenum(GL_TEXTURE)}) {
        glMatrixMode(matrix);
        glPopMatrix();
    }
    glPopAttrib();
}

void deleteTransition(void* handle)
{
    delete static_cast<CatalogueTransition*>(handle);
}

const ZTTransitionDrawing kDrawing = {createTransition, renderTransition, deleteTransition};

} // namespace

} // namespace Lumivane

extern "C" __attribute__((visibility("default"))) const ZTTransitionDrawing* ZTTransitionDrawingEntry()
{
    return &Lumivane::kDrawing;
}
