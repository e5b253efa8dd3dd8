#include "Graphics/HeadlessGLContext.h"
#include "Zephron/ZephronTransition.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 48;
constexpr int kHeight = 24;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;

int channel(uint32_t pixel, int shift)
{
    return int((pixel >> shift) & 0xFF);
}

bool near(uint32_t a, uint32_t b, int tolerance = 3)
{
    for (int shift : {0, 8, 16})
        if (std::abs(channel(a, shift) - channel(b, shift)) > tolerance)
            return false;
    return true;
}

// A picture of kWidth x kHeight in host-order ARGB words: `left` on the left half, `right` on the right,
// and a top row of white, so that a picture upside down shows.
std::vector<uint32_t> transitionPicture(uint32_t left, uint32_t right, int rowLength)
{
    std::vector<uint32_t> pixels(size_t(rowLength) * kHeight, 0xFF000000u);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels[size_t(y) * rowLength + x] = y == 0 ? 0xFFFFFFFFu : (x < kWidth / 2 ? left : right);
    return pixels;
}

class ZephronTransition : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_canvas.valid() || !m_canvas.makeCurrent())
            GTEST_SKIP() << "no headless OpenGL";
        glViewport(0, 0, kWidth, kHeight);
    }
    void TearDown() override
    {
        if (!m_textures.empty())
            glDeleteTextures(GLsizei(m_textures.size()), m_textures.data());
    }

    // A 2D texture of 64 x 32 (picture in its corner) or a rectangle texture of the picture's size.
    ZTTextureRecord texture(uint32_t left, uint32_t right, bool powerOfTwo)
    {
        const int texWidth = powerOfTwo ? 64 : kWidth;
        const int texHeight = powerOfTwo ? 32 : kHeight;
        std::vector<uint32_t> pixels = transitionPicture(left, right, texWidth);
        pixels.resize(size_t(texWidth) * texHeight, 0xFF00FF00u);
        const GLenum target = powerOfTwo ? GL_TEXTURE_2D : GL_TEXTURE_RECTANGLE;
        GLint previous = 0;
        glGetIntegerv(powerOfTwo ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_RECTANGLE, &previous);
        GLuint name = 0;
        glGenTextures(1, &name);
        m_textures.push_back(name);
        glBindTexture(target, name);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(target, 0, GL_RGB, texWidth, texHeight, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
        glBindTexture(target, GLuint(previous));
        if (powerOfTwo)
            return {target, name, float(kWidth) / texWidth, float(kHeight) / texHeight};
        return {target, name, float(kWidth), float(kHeight)};
    }

    std::vector<uint32_t> render(const QVariantMap& parameters, float advance, bool powerOfTwo = false)
    {
        const ZTTextureRecord source = texture(kRed, kRed, powerOfTwo);
        const ZTTextureRecord target = texture(kBlue, kBlue, powerOfTwo);
        ZTTransitionRef transition = ZTTransition_Create(&parameters);
        EXPECT_NE(transition, nullptr);
        ZTTransition_Render(transition, &source, &target, advance, 1.0f);
        ZTTransition_Delete(transition);
        return m_canvas.readPixels();
    }

    static uint32_t at(const std::vector<uint32_t>& pixels, int x, int y) { return pixels[size_t(y) * kWidth + x]; }

    Platform::HeadlessGLContext m_canvas {kWidth, kHeight};
    std::vector<GLuint> m_textures;
};

QVariantMap named(const char* name)
{
    return {{QStringLiteral("InternalName"), QString::fromLatin1(name)}};
}

TEST(ZephronTransitionCreate, NullDictionaryGivesNoHandle)
{
    EXPECT_EQ(ZTTransition_Create(nullptr), nullptr);
    ZTTransition_Delete(nullptr);
    ZTTransition_Render(nullptr, nullptr, nullptr, 0.5f, 1.0f);
}

TEST_F(ZephronTransition, CrossfadeAtStartMiddleAndEnd)
{
    struct Case {
        float advance;
        uint32_t expected;
    };
    // Out of range advances are clamped.
    for (const Case& c : {Case {0.0f, kRed}, Case {0.5f, 0xFF800080u}, Case {1.0f, kBlue}, Case {-3.0f, kRed},
                          Case {7.0f, kBlue}}) {
        const auto pixels = render(named("Crossfade"), c.advance);
        EXPECT_TRUE(near(at(pixels, 10, 10), c.expected)) << c.advance << " " << std::hex << at(pixels, 10, 10);
    }
}

TEST_F(ZephronTransition, UnknownNamesDrawACrossfade)
{
    const auto pixels = render(named("NoSuchTransition"), 0.5f);
    EXPECT_TRUE(near(at(pixels, 30, 12), 0xFF800080u)) << std::hex << at(pixels, 30, 12);
}

TEST_F(ZephronTransition, FadeThroughBlackIsBlackHalfway)
{
    QVariantMap parameters = named("Crossfade");
    parameters.insert(QStringLiteral("FadeThroughBlack"), true);
    EXPECT_TRUE(near(at(render(parameters, 0.5f), 10, 10), 0xFF000000u));
    EXPECT_TRUE(near(at(render(parameters, 0.25f), 10, 10), 0xFF800000u));
    EXPECT_TRUE(near(at(render(parameters, 0.75f), 10, 10), 0xFF000080u));
    EXPECT_TRUE(near(at(render(parameters, 1.0f), 10, 10), kBlue));
}

TEST_F(ZephronTransition, WipeSplitsTheFrameHalfway)
{
    const auto pixels = render(named("Wipe"), 0.5f);
    for (int y : {2, 12, 22}) {
        EXPECT_TRUE(near(at(pixels, 2, y), kRed));
        EXPECT_TRUE(near(at(pixels, kWidth / 2 - 1, y), kRed));
        EXPECT_TRUE(near(at(pixels, kWidth / 2, y), kBlue));
        EXPECT_TRUE(near(at(pixels, kWidth - 1, y), kBlue));
    }
}

TEST_F(ZephronTransition, PushMovesBothPictures)
{
    QVariantMap parameters = named("Move");
    parameters.insert(QStringLiteral("Push"), true);
    const auto pixels = render(parameters, 0.25f);
    EXPECT_TRUE(near(at(pixels, 2, 12), kRed));
    EXPECT_TRUE(near(at(pixels, kWidth * 3 / 4 + 1, 12), kBlue));
    EXPECT_TRUE(near(at(pixels, kWidth * 3 / 4 - 2, 12), kRed));
}

TEST_F(ZephronTransition, TwoDAndRectangleRecordsDrawAlike)
{
    const QVariantMap parameters = named("Crossfade");
    ZTTransitionRef transition = ZTTransition_Create(&parameters);
    std::vector<uint32_t> results[2];
    for (bool powerOfTwo : {false, true}) {
        const ZTTextureRecord source = texture(kRed, 0xFF00FF00u, powerOfTwo);
        const ZTTextureRecord target = texture(kBlue, kBlue, powerOfTwo);
        ZTTransition_Render(transition, &source, &target, 0.0f, 1.0f);
        results[powerOfTwo] = m_canvas.readPixels();
    }
    ZTTransition_Delete(transition);
    EXPECT_EQ(results[0], results[1]);
    // Upright: the picture's white top row is the canvas's top row; the halves stay apart.
    EXPECT_TRUE(near(at(results[0], 5, 0), 0xFFFFFFFFu));
    EXPECT_TRUE(near(at(results[0], 5, kHeight - 1), kRed));
    EXPECT_TRUE(near(at(results[0], kWidth - 5, kHeight - 1), 0xFF00FF00u));
}

TEST_F(ZephronTransition, LeavesTheOpenGLStateAsItFoundIt)
{
    GLuint bound = 0;
    glGenTextures(1, &bound);
    m_textures.push_back(bound);
    glBindTexture(GL_TEXTURE_2D, bound);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glBlendFunc(GL_ONE, GL_ZERO);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 10, 0, 20, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(3, 4, 0);

    GLfloat projectionBefore[16], modelviewBefore[16], colourBefore[4];
    glGetFloatv(GL_PROJECTION_MATRIX, projectionBefore);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelviewBefore);
    glGetFloatv(GL_CURRENT_COLOR, colourBefore);

    for (const char* name : {"Crossfade", "Wipe", "Move"})
        render(named(name), 0.5f);

    GLfloat projectionAfter[16], modelviewAfter[16], colourAfter[4];
    glGetFloatv(GL_PROJECTION_MATRIX, projectionAfter);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelviewAfter);
    glGetFloatv(GL_CURRENT_COLOR, colourAfter);
    GLint matrixMode = 0, binding = 0, blendSource = 0, blendDestination = 0;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
    glGetIntegerv(GL_BLEND_SRC, &blendSource);
    glGetIntegerv(GL_BLEND_DST, &blendDestination);

    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(projectionAfter[i], projectionBefore[i]);
        EXPECT_FLOAT_EQ(modelviewAfter[i], modelviewBefore[i]);
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(colourAfter[i], colourBefore[i]);
    EXPECT_EQ(matrixMode, GL_MODELVIEW);
    EXPECT_EQ(GLuint(binding), bound);
    EXPECT_EQ(blendSource, GL_ONE);
    EXPECT_EQ(blendDestination, GL_ZERO);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_RECTANGLE));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
