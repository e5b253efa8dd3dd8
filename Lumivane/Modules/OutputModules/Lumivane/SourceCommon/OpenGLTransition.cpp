#include "OpenGLTransition.h"

#include "OpenGLCachedImage.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <QString>
#include <QVariant>

#include <bit>

namespace Lumivane {

uint32_t CaptureStorageSize(uint32_t n)
{
    if (n == 0)
        return 1;
    const int highest = 31 - std::countl_zero(n);
    return highest >= 31 ? 0x80000000u : 1u << (highest + 1);
}

OpenGLCapturedFrame::OpenGLCapturedFrame()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    texture = name;
}

OpenGLCapturedFrame::~OpenGLCapturedFrame()
{
    if (texture) {
        const GLuint name = texture;
        glDeleteTextures(1, &name);
    }
}

bool OpenGLCapturedFrame::Capture(int32_t width, int32_t height, uint32_t textureTarget)
{
    if (!texture || width <= 0 || height <= 0)
        return false;
    // A name once bound to one target cannot be bound to another: a new target takes a new name.
    if (allocated && storageTarget != textureTarget) {
        const GLuint old = texture;
        glDeleteTextures(1, &old);
        GLuint name = 0;
        glGenTextures(1, &name);
        texture = name;
        allocated = 0;
        if (!texture)
            return false;
    }
    const bool rectangle = textureTarget != GL_TEXTURE_2D;
    const auto w = uint32_t(width), h = uint32_t(height);
    const int32_t needW = rectangle ? width : int32_t(CaptureStorageSize(w));
    const int32_t needH = rectangle ? height : int32_t(CaptureStorageSize(h));
    // A picture larger than the storage of an earlier capture gets new storage rather than a clipped copy.
    const bool remake = !allocated || width > storageWidth || height > storageHeight;
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindTexture(textureTarget, texture);
    if (remake)
        glCopyTexImage2D(textureTarget, 0, GL_RGB, 0, 0, needW, needH, 0);
    else
        glCopyTexSubImage2D(textureTarget, 0, 0, 0, 0, 0, width, height);
    if (glGetError() != GL_NO_ERROR) {
        LogLine("Could not capture the frame for the transition");
        allocated = 0;
        return false;
    }
    if (remake) {
        storageWidth = needW;
        storageHeight = needH;
        storageTarget = textureTarget;
    }
    // Extents against the storage actually held, so that a smaller picture in larger storage samples
    // only its own pixels.
    extentS = rectangle ? float(width) : float(width) / float(storageWidth);
    extentT = rectangle ? float(height) : float(height) / float(storageHeight);
    allocated = 1;
    glTexParameteri(textureTarget, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(textureTarget, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(textureTarget, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(textureTarget, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return true;
}

void OpenGLTransition::Draw(const OpenGLCapturedFrame*, const OpenGLCapturedFrame*, float, uint32_t, float)
{
}

TransitionDirection ParseTransitionDirection(const QVariant& value, bool allowDiagonals, TransitionDirection defaultCode)
{
    if (value.typeId() != QMetaType::QString)
        return defaultCode;
    const QString text = value.toString();
    static constexpr struct {
        const char* keyword;
        TransitionDirection code;
    } kStraight[] = {{"LEFT", 2}, {"RIGHT", 1}, {"BOTTOM", 4}, {"TOP", 8}},
      kDiagonal[] = {{"BOTTOMLEFT", 6}, {"BOTTOMRIGHT", 5}, {"TOPLEFT", 10}, {"TOPRIGHT", 9}};
    for (const auto& k : kStraight)
        if (text.compare(QLatin1String(k.keyword), Qt::CaseInsensitive) == 0)
            return k.code;
    if (allowDiagonals)
        for (const auto& k : kDiagonal)
            if (text.compare(QLatin1String(k.keyword), Qt::CaseInsensitive) == 0)
                return k.code;
    LogLine("OpenGL transition wrong direction");
    return defaultCode;
}

namespace transitiondraw {

void StandardBlendState(uint32_t textureTarget)
{
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
        glActiveTexture(unit);
        glDisable(GL_TEXTURE_2D);
        glDisable(kTextureRectangleTarget);
    }
    glEnable(textureTarget);
}

void ScreenMappedTextureMatrix(const OpenGLCapturedFrame& frame, float angle)
{
    glLoadIdentity();
    glScalef(frame.extentS / 2, frame.extentT / 2, 1);
    glTranslatef(1, 1, 0);
    glRotatef(angle, 0, 0, 1);
}

void FullScreenQuad(const OpenGLCapturedFrame& frame)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(0, frame.extentT);
    glVertex2f(-1, 1);
    glTexCoord2f(frame.extentS, frame.extentT);
    glVertex2f(1, 1);
    glTexCoord2f(frame.extentS, 0);
    glVertex2f(1, -1);
    glEnd();
}

float DirectionAngle(TransitionDirection direction, bool diagonals)
{
    switch (direction) {
    case kDirectionTop:
        return 90;
    case kDirectionLeft:
        return 180;
    case kDirectionBottom:
        return 270;
    case kDirectionTop | kDirectionRight:
        return diagonals ? 45 : 0;
    case kDirectionTop | kDirectionLeft:
        return diagonals ? 135 : 0;
    case kDirectionBottom | kDirectionLeft:
        return diagonals ? 225 : 0;
    case kDirectionBottom | kDirectionRight:
        return diagonals ? 315 : 0;
    default:
        return 0;
    }
}

} // namespace transitiondraw

} // namespace Lumivane
