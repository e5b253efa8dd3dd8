#include "DVDUtils/Rendering/QAVProjector.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace {
// libGL answers no version string when no context is current on the thread.
bool haveCurrentContext()
{
    return glGetString(GL_VERSION) != nullptr;
}

struct CurrentState {
    GLdouble modelView[16];
    GLdouble projection[16];
    GLint viewport[4];
};

CurrentState readCurrentState()
{
    CurrentState s;
    glGetDoublev(GL_MODELVIEW_MATRIX, s.modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, s.projection);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    return s;
}

void clear(double* a, double* b, double* c)
{
    *a = *b = *c = 0;
}

// out = m · v, m column-major.
void transform(const double m[16], const double v[4], double out[4])
{
    for (int row = 0; row < 4; ++row)
        out[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
}
} // namespace

bool QAVProjector::projectWithMatrices(double x, double y, double z, const double modelView[16],
                                       const double projection[16], const int viewport[4], double* windowX,
                                       double* windowY, double* windowZ)
{
    const double object[4] = {x, y, z, 1.0};
    double eye[4], clip[4];
    transform(modelView, object, eye);
    transform(projection, eye, clip);
    if (clip[3] == 0.0)
        return false;
    const double nx = clip[0] / clip[3], ny = clip[1] / clip[3], nz = clip[2] / clip[3];
    *windowX = viewport[0] + viewport[2] * (nx * 0.5 + 0.5);
    *windowY = viewport[1] + viewport[3] * (ny * 0.5 + 0.5);
    *windowZ = nz * 0.5 + 0.5;
    return true;
}

bool QAVProjector::project(double x, double y, double z, double* windowX, double* windowY, double* windowZ) const
{
    clear(windowX, windowY, windowZ);
    if (!haveCurrentContext())
        return false;
    const CurrentState s = readCurrentState();
    GLdouble wx = 0, wy = 0, wz = 0;
    if (gluProject(x, y, z, s.modelView, s.projection, s.viewport, &wx, &wy, &wz) != GL_TRUE)
        return false;
    *windowX = wx;
    *windowY = wy;
    *windowZ = wz;
    return true;
}

bool QAVProjector::unproject(double windowX, double windowY, double windowZ, double* x, double* y, double* z) const
{
    clear(x, y, z);
    if (!haveCurrentContext())
        return false;
    const CurrentState s = readCurrentState();
    GLdouble ox = 0, oy = 0, oz = 0;
    if (gluUnProject(windowX, windowY, windowZ, s.modelView, s.projection, s.viewport, &ox, &oy, &oz) != GL_TRUE)
        return false;
    *x = ox;
    *y = oy;
    *z = oz;
    return true;
}
