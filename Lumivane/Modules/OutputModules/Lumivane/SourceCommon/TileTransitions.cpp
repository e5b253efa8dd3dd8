// The transitions drawn in perspective: the mosaic of turning tiles and the matrix zoom down a
// corridor of panels.
#include "TransitionCatalogue.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Lumivane {

using namespace transitiondraw;

void OpenGLTransitionMosaic::Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination,
                                  float p, uint32_t textureTarget, float)
{
    if (!source || !destination)
        return;
    NumberOfTilesX = std::max(NumberOfTilesX, 1u);
    NumberOfTilesY = std::max(NumberOfTilesY, 1u);
    TileFlipOverlap = std::clamp(TileFlipOverlap, 0.0f, 1.0f);
    const float c = CameraDistance, d = LineFlipDisparity, o = TileFlipOverlap;

    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glFrustum(-0.1, 0.1, -0.1, 0.1, 0.1 * c, 10.0 * c);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(0, 0, -c);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);

    glClear(GL_DEPTH_BUFFER_BIT);
    StandardBlendState(textureTarget);
    glEnable(GL_DEPTH_TEST);

    const float angle = DirectionAngle(Direction, false);
    glRotatef(angle, 0, 0, 1);
    const bool across = Direction == kDirectionTop || Direction == kDirectionBottom;
    const uint32_t columns = across ? NumberOfTilesY : NumberOfTilesX;
    const uint32_t rows = across ? NumberOfTilesX : NumberOfTilesY;
    const float columnCount = float(columns), rowCount = float(rows);
    // Each tile turns during a 1/W share of the schedule; tile k starts k·(1 − o)/W after tile 0.
    const float w = columnCount - (columnCount - 1) * o;

    for (int pass = 0; pass < 2; ++pass) {
        const OpenGLCapturedFrame& frame = pass == 0 ? *destination : *source;
        glEnable(GL_CULL_FACE);
        glCullFace(pass == 0 ? GL_BACK : GL_FRONT);
        glBindTexture(textureTarget, frame.texture);
        glMatrixMode(GL_TEXTURE);
        ScreenMappedTextureMatrix(frame, angle);
        glMatrixMode(GL_MODELVIEW);
        glColor4f(1, 1, 1, 1);
        const float s = (pass == 0 ? -1.0f : 1.0f) / columnCount;
        glBegin(GL_QUADS);
        for (uint32_t r = 0; r < rows; ++r) {
            const float y0 = float(r) * 2 / rowCount - 1, y1 = float(r + 1) * 2 / rowCount - 1;
            // A fixed pseudo-random shift per row.
            const float b = p * (1 + 2 * d) - d + d * std::sin(2.0f * float(r));
            for (uint32_t k = 0; k < columns; ++k) {
                const float t = std::clamp((b - float(k) * (1 - o) / w) * w, 0.0f, 1.0f);
                if (Lighting) {
                    const float g = std::fabs(t - 0.5f) + 0.5f;
                    glColor4f(g, g, g, 1);
                }
                const float phi = t * std::numbers::pi_v<float>;
                const float xc = (2 / columnCount) * (float(k) + 0.5f) - 1;
                const float hx = (1 / columnCount) * std::cos(phi);
                const float z = (1 / rowCount) * std::sin(phi);
                const float xl = xc - hx, xr = xc + hx;
                const float sa = xc - s, sb = xc + s;
                glTexCoord2f(sa, y0);
                glVertex3f(xl, y0, z);
                glTexCoord2f(sa, y1);
                glVertex3f(xl, y1, z);
                glTexCoord2f(sb, y1);
                glVertex3f(xr, y1, -z);
                glTexCoord2f(sb, y0);
                glVertex3f(xr, y0, -z);
            }
        }
        glEnd();
    }

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void OpenGLTransitionMatrixZoom::Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination,
                                      float p, uint32_t textureTarget, float)
{
    if (!source || !destination)
        return;
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glFrustum(-0.1, 0.1, -0.075, 0.075, 0.1, 50);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glScalef(2, 0.75f, 2);
    StandardBlendState(textureTarget);

    // The single-precision 4.2, that plus 24, and that minus 0.5.
    constexpr double kSwing = 4.200000047683716, kFlight = 28.200000047683716, kStart = 3.700000047683716;
    float q;
    if (p <= 0.5f) {
        q = 2 * p;
        const double swing = double(q) * double(q) * std::numbers::pi / 2;
        gluLookAt(-std::cos(swing), 0, kSwing * std::sin(swing) - 0.5, 0, 0, -0.5, 0, 1, 0);
    } else {
        q = 2 * p - 1;
        glTranslated(0, 0, kFlight * double(q) - kStart);
    }

    glBindTexture(textureTarget, source->texture);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    const float s = source->extentS, t = source->extentT;
    for (int k = 3; k >= 0; --k) {
        const float x = float(k) + 0.5f;
        for (int j = -19; j <= 0; ++j) {
            const float z0 = float(j - 1), z1 = float(j);
            glColor4f(1, 1, 1, 1);
            glBegin(GL_QUADS);
            // At +x, seen only from the side facing −x.
            glTexCoord2f(0, 0), glVertex3f(x, -1, z0);
            glTexCoord2f(s, 0), glVertex3f(x, -1, z1);
            glTexCoord2f(s, t), glVertex3f(x, 1, z1);
            glTexCoord2f(0, t), glVertex3f(x, 1, z0);
            // At −x, from both sides.
            glTexCoord2f(0, 0), glVertex3f(-x, -1, z0);
            glTexCoord2f(s, 0), glVertex3f(-x, -1, z1);
            glTexCoord2f(s, t), glVertex3f(-x, 1, z1);
            glTexCoord2f(0, t), glVertex3f(-x, 1, z0);
            glTexCoord2f(s, 0), glVertex3f(-x, -1, z0);
            glTexCoord2f(s, t), glVertex3f(-x, 1, z0);
            glTexCoord2f(0, t), glVertex3f(-x, 1, z1);
            glTexCoord2f(0, 0), glVertex3f(-x, -1, z1);
            glEnd();
        }
    }
    glDisable(GL_CULL_FACE);

    // The destination fades in from the far end during the last quarter.
    if (p > 0.5f && q > 0.5f) {
        glBindTexture(textureTarget, destination->texture);
        const float zd = -25 / q;
        const float ramp = (q - 0.5f) / 0.4f;
        const float alpha = q <= 0.9f ? ramp * ramp : 1;
        const float ds = destination->extentS, dt = destination->extentT;
        glColor4f(1, 1, 1, alpha);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0), glVertex3f(-0.5f, -1, zd);
        glTexCoord2f(0, dt), glVertex3f(-0.5f, 1, zd);
        glTexCoord2f(ds, dt), glVertex3f(0.5f, 1, zd);
        glTexCoord2f(ds, 0), glVertex3f(0.5f, -1, zd);
        glEnd();
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

} // namespace Lumivane
