// The transitions that stay in the plane of the screen: crossfade, wipe and move, each drawn with an
// orthographic projection of the square (−1, −1)..(1, 1) onto the whole frame.
#include "TransitionCatalogue.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <cmath>
#include <numbers>

namespace Lumivane {

using namespace transitiondraw;

namespace {

void pushOrthographic()
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void popProjectionAndModelView()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// A quad over the square whose texture coordinates equal its vertices (for the screen-mapped matrix).
void screenMappedQuad()
{
    glBegin(GL_QUADS);
    for (const auto& v : {std::pair(-1.0f, -1.0f), {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}}) {
        glTexCoord2f(v.first, v.second);
        glVertex2f(v.first, v.second);
    }
    glEnd();
}

void clearToTransparentBlack()
{
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

} // namespace

void OpenGLTransitionCrossfade::Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination,
                                     float p, uint32_t textureTarget, float)
{
    if (!source || !destination)
        return;
    if (FadeThroughBlack)
        clearToTransparentBlack();
    pushOrthographic();
    StandardBlendState(textureTarget);
    float destinationAlpha = 1, sourceAlpha = 1 - p;
    if (FadeThroughBlack) {
        destinationAlpha = p > 0.5f ? 2 * (p - 0.5f) : 0;
        sourceAlpha = p < 0.5f ? 2 * (0.5f - p) : 0;
    }
    if (!FadeThroughBlack || destinationAlpha > 0) {
        glBindTexture(textureTarget, destination->texture);
        glColor4f(1, 1, 1, destinationAlpha);
        FullScreenQuad(*destination);
    }
    if (sourceAlpha > 0) {
        glBindTexture(textureTarget, source->texture);
        glColor4f(1, 1, 1, sourceAlpha);
        FullScreenQuad(*source);
    }
    popProjectionAndModelView();
}

void OpenGLTransitionWipe::Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination, float p,
                                uint32_t textureTarget, float)
{
    if (!source || !destination)
        return;
    pushOrthographic();
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    StandardBlendState(textureTarget);
    const float angle = DirectionAngle(Direction, false);
    glRotatef(angle, 0, 0, 1);

    glBindTexture(textureTarget, destination->texture);
    glMatrixMode(GL_TEXTURE);
    ScreenMappedTextureMatrix(*destination, angle);
    glColor4f(1, 1, 1, 1);
    screenMappedQuad();

    // The source and its soft trailing edge move along; the texture matrix moves with them, so the
    // source stays where it was on screen while the boundary sweeps over it.
    glBindTexture(textureTarget, source->texture);
    ScreenMappedTextureMatrix(*source, angle);
    const float b = BorderThickness;
    const float d = 2 * b * p + 2 * p;
    const float e = -1 - 2 * b;
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(d, 0, 0);
    glMatrixMode(GL_TEXTURE);
    glTranslatef(d, 0, 0);
    glMatrixMode(GL_MODELVIEW);
    glBegin(GL_QUAD_STRIP);
    glColor4f(1, 1, 1, 0);
    glTexCoord2f(e, -1);
    glVertex2f(e, -1);
    glTexCoord2f(e, 1);
    glVertex2f(e, 1);
    glColor4f(1, 1, 1, 1);
    glTexCoord2f(-1, -1);
    glVertex2f(-1, -1);
    glTexCoord2f(-1, 1);
    glVertex2f(-1, 1);
    glEnd();
    glColor4f(1, 1, 1, 1);
    screenMappedQuad();

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

float MoveBounce(float p)
{
    constexpr float kEnd = 1.8183704614639282f;
    const float x = kEnd * p;
    if (x < 0.4472136f)
        return 5 * x * x;
    if (x < 1.0733126f) {
        const float u = x - 0.4472136f;
        return 5 * u * u - 3.130495f * u + 1;
    }
    if (x < 1.511582f) {
        const float u = x - 1.0733126f;
        return 5 * u * u - 2.1913466f * u + 1;
    }
    if (x < kEnd) {
        const float u = x - 1.511582f;
        return 5 * u * u - 1.5339426f * u + 1;
    }
    return 1;
}

void OpenGLTransitionMove::Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination, float p,
                                uint32_t textureTarget, float)
{
    if (!source || !destination)
        return;
    if (Push)
        clearToTransparentBlack();
    pushOrthographic();
    StandardBlendState(textureTarget);
    if (Bounce)
        p = MoveBounce(p);
    float theta = DirectionAngle(Direction, true) * std::numbers::pi_v<float> / 180;
    if (!MoveOut) {
        theta += std::numbers::pi_v<float>;
        p = 1 - p;
    }
    // The distance that moves the square wholly out of itself: 2 along the axes, 2√2 on the diagonals.
    const float tangent = std::tan(theta);
    const float t = tangent * tangent;
    const float distance = t <= 1 ? 2 * std::sqrt(t + 1) : 2 * std::sqrt(1 / t + 1);
    const float c = std::cos(theta), s = std::sin(theta);
    const float pushX = Push ? (p - 1) * c * distance : 0, pushY = Push ? (p - 1) * s * distance : 0;
    const OpenGLCapturedFrame* still = MoveOut ? destination : source;
    const OpenGLCapturedFrame* moving = MoveOut ? source : destination;

    glBindTexture(textureTarget, still->texture);
    glLoadIdentity();
    glTranslatef(pushX, pushY, 0);
    glColor4f(1, 1, 1, 1);
    FullScreenQuad(*still);

    glBindTexture(textureTarget, moving->texture);
    glLoadIdentity();
    glTranslatef(p * distance * c, p * distance * s, 0);
    FullScreenQuad(*moving);
    popProjectionAndModelView();
}

} // namespace Lumivane
