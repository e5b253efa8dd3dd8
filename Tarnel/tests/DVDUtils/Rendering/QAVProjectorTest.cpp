// Window positions through the current OpenGL state (GLU, on a headless Mesa context made with
// EGL) and through the same arithmetic over given matrices: both must agree.
#include "DVDUtils/Rendering/QAVProjector.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

namespace {

// A compatibility-profile context without a surface, current while it lives.
class HeadlessContext {
public:
    HeadlessContext()
    {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay)
            return;
        m_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, nullptr, nullptr))
            return;
        eglBindAPI(EGL_OPENGL_API);
        m_context = eglCreateContext(m_display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
        if (m_context != EGL_NO_CONTEXT && !eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context)) {
            eglDestroyContext(m_display, m_context);
            m_context = EGL_NO_CONTEXT;
        }
    }
    ~HeadlessContext()
    {
        if (m_context != EGL_NO_CONTEXT) {
            eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(m_display, m_context);
        }
        if (m_display != EGL_NO_DISPLAY)
            eglTerminate(m_display);
    }
    bool valid() const { return m_context != EGL_NO_CONTEXT; }

private:
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
};

TEST(QAVProjector, WithoutAContextNothingIsProjected)
{
    double x = 9, y = 9, z = 9;
    EXPECT_FALSE(QAVProjector().project(1, 2, 0, &x, &y, &z));
    EXPECT_EQ(x + y + z, 0.0);
    EXPECT_FALSE(QAVProjector().unproject(1, 2, 0, &x, &y, &z));
}

TEST(QAVProjector, GLUAndTheArithmeticAgree)
{
    HeadlessContext context;
    ASSERT_TRUE(context.valid()) << "no headless OpenGL context";

    // The projections the menu drawing uses: content rows downward, and the offscreen one upward,
    // each with a model-view transform such as a transition applies to its quad.
    const struct {
        const char* what;
        double left, right, bottom, top;
        int viewport[4];
        double translateX, rotateZ;
        double point[3];
        double windowX, windowY;
    } cases[] = {
        {"on-screen 720 x 480", 0, 720, 480, 0, {0, 0, 720, 480}, 0, 0, {0, 0, 0}, 0, 480},
        {"offscreen 720 x 480", 0, 720, 0, 480, {0, 0, 720, 480}, 0, 0, {0, 0, 0}, 0, 0},
        {"letterboxed viewport", 0, 720, 0, 480, {0, 60, 640, 360}, 0, 0, {360, 240, 0}, 320, 240},
        {"moved quad", 0, 720, 0, 480, {0, 0, 720, 480}, 100, 0, {10, 20, 0}, 110, 20},
        {"turned quad", -1, 1, -1, 1, {0, 0, 200, 200}, 0, 90, {0.5, 0, 0}, 100, 150},
    };
    const QAVProjector projector;
    for (const auto& c : cases) {
        glViewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(c.left, c.right, c.bottom, c.top, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslated(c.translateX, 0, 0);
        glRotated(c.rotateZ, 0, 0, 1);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.what;

        double wx, wy, wz;
        ASSERT_TRUE(projector.project(c.point[0], c.point[1], c.point[2], &wx, &wy, &wz)) << c.what;
        // OpenGL keeps its matrices in single precision.
        EXPECT_NEAR(wx, c.windowX, 1e-4) << c.what;
        EXPECT_NEAR(wy, c.windowY, 1e-4) << c.what;
        EXPECT_NEAR(wz, 0.5, 1e-6) << c.what;

        double modelView[16], projection[16];
        int viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        double ax, ay, az;
        ASSERT_TRUE(QAVProjector::projectWithMatrices(c.point[0], c.point[1], c.point[2], modelView, projection,
                                                      viewport, &ax, &ay, &az));
        EXPECT_NEAR(ax, wx, 1e-9) << c.what;
        EXPECT_NEAR(ay, wy, 1e-9) << c.what;
        EXPECT_NEAR(az, wz, 1e-9) << c.what;

        double ox, oy, oz;
        ASSERT_TRUE(projector.unproject(wx, wy, wz, &ox, &oy, &oz)) << c.what;
        EXPECT_NEAR(ox, c.point[0], 1e-6) << c.what;
        EXPECT_NEAR(oy, c.point[1], 1e-6) << c.what;
    }
}

TEST(QAVProjector, ArithmeticRefusesAPointAtInfinity)
{
    // A projection whose w row is zero.
    const double modelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const double flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    const int viewport[4] = {0, 0, 10, 10};
    double x = 7, y = 7, z = 7;
    EXPECT_FALSE(QAVProjector::projectWithMatrices(1, 1, 0, modelView, flat, viewport, &x, &y, &z));
    EXPECT_EQ(x, 7);
}

} // namespace
