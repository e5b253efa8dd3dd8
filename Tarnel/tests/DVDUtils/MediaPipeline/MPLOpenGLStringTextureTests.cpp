// String labels as rectangle textures: frame sizes from the string and the margins, static frames,
// what is drawn with the default and with set colours, and the log without a current context.
#include "DVDUtils/MediaPipeline/MPLOpenGLStringTexture.h"
#include "Graphics/HeadlessGLContext.h"
#include "Runtime/Log.h"

#include "../../support/ScopedGuiApplication.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

namespace {

// A string whose drawn size the test sets, so that sizes do not depend on the installed fonts.
class SizedStringTexture : public MPLOpenGLStringTexture {
public:
    using MPLOpenGLStringTexture::MPLOpenGLStringTexture;
    QSizeF size { 100, 14 };

protected:
    QSizeF stringSize() const override { return size; }
};

// Text drawing needs the application object; the offscreen platform serves.
using GuiApplication = ScopedGuiApplication;

} // namespace

TEST(MPLOpenGLStringTexture, FrameFollowsTheStringUnlessStatic)
{
    SizedStringTexture label(QStringLiteral("label"), QFont());
    EXPECT_EQ(QSizeF(4, 2), label.marginSize());
    EXPECT_EQ(QSizeF(108, 18), label.frameSize());

    label.size = QSizeF(50, 10);
    label.setString(QStringLiteral("other"), QFont());
    EXPECT_EQ(QSizeF(58, 14), label.frameSize());
    label.setMargins(QSizeF(1, 1));
    EXPECT_EQ(QSizeF(52, 12), label.frameSize());

    label.useStaticFrame(QSizeF(200, 30));
    label.size = QSizeF(10, 10);
    label.setString(QStringLiteral("x"), QFont());
    EXPECT_EQ(QSizeF(200, 30), label.frameSize()) << "a static frame keeps its size";
    label.useDynamicFrame();
    EXPECT_FALSE(label.staticFrame());
    EXPECT_EQ(QSizeF(12, 12), label.frameSize());
}

TEST(MPLOpenGLStringTexture, DrawsTheLabelIntoTheCurrentContext)
{
    GuiApplication application;
    Platform::HeadlessGLContext context(128, 32);
    if (!context.valid())
        GTEST_SKIP() << "no headless OpenGL context";
    ASSERT_TRUE(context.makeCurrent());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 128, 32, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    const struct {
        const char* what;
        QColor border;
        uint32_t corner;
    } cases[] = {
        { "default colours: only the text", QColor(255, 255, 255, 0), 0x00000000u },
        { "an opaque border", QColor(255, 0, 0), 0xFFFF0000u },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SizedStringTexture label(QStringLiteral("label"), QFont());
        label.setBorderColor(c.border);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_TEXTURE_RECTANGLE);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        label.drawAtPoint(QPointF(0, 0));
        glDisable(GL_TEXTURE_RECTANGLE);
        ASSERT_NE(0u, label.texName());
        EXPECT_EQ(QSizeF(108, 18), label.texSize());
        const std::vector<uint32_t> shown = context.readPixels();
        EXPECT_EQ(c.corner, shown[0]);
        EXPECT_EQ(0xFF0000FFu, shown[20 * 128 + 120]) << "outside the label the framebuffer is untouched";
        label.setTextColor(QColor(0, 255, 0));
        EXPECT_EQ(0u, label.texName()) << "a change drops the texture";
    }
    context.doneCurrent();
}

TEST(MPLOpenGLStringTexture, WithoutAContextLogsAndDrawsNothing)
{
    GuiApplication application;
    QStringList logged;
    Platform::LogSink previous = Platform::setLogSink([&](const QString& text) { logged << text; });
    SizedStringTexture label(QStringLiteral("label"), QFont());
    label.drawAtPoint(QPointF(0, 0));
    label.drawWithBounds(QRectF(0, 0, 10, 10));
    Platform::setLogSink(previous);
    EXPECT_EQ(0u, label.texName());
    ASSERT_EQ(2, logged.size()) << "once per attempt";
    EXPECT_EQ(QStringLiteral("MPLOpenGLStringTexture -genTexture: Failure to get current OpenGL context\n"), logged[0]);
}
