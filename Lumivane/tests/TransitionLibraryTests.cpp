// The engine's transition library draws the output's transitions through this bundle's drawing entry,
// as the program's slideshow, track and menu transitions reach them: from the library's textures
// (pictures top row first) into the current viewport. The frames read back show what the output's
// own transitions show at the start, half way and the end, the right way up.
#include "GLPictures.h"

#include "Graphics/HeadlessGLContext.h"
#include "Zephron/ZephronTransition.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <QRect>
#include <QVariantMap>

#include <cstdlib>
#include <string>
#include <vector>

using glpictures::Frame;
using glpictures::RegionIs;

namespace {

constexpr int kW = 720, kH = 480;
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kYellow = 0xFFFF00;
const QRect kTopLeft(20, 20, 320, 200), kTopRight(380, 20, 320, 200), kBottomLeft(20, 260, 320, 200),
    kBottomRight(380, 260, 320, 200);

struct Region {
    QRect rect;
    uint32_t rgb;
};
const std::vector<Region> kSource = {{kTopLeft, kRed}, {kTopRight, kGreen}, {kBottomLeft, kBlue}, {kBottomRight, kWhite}};
const std::vector<Region> kDestination = {{QRect(0, 0, kW, kH), kYellow}};

class TransitionLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!context.valid() || !context.makeCurrent())
            GTEST_SKIP() << "no headless OpenGL context";
        glViewport(0, 0, kW, kH);
        // The source in quadrants, red, green, blue and white from the top left; the target yellow.
        std::vector<uint32_t> quadrants(size_t(kW) * kH), yellow(size_t(kW) * kH, 0xFF000000u | kYellow);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                quadrants[size_t(y) * kW + x] =
                    0xFF000000u | (y < kH / 2 ? (x < kW / 2 ? kRed : kGreen) : (x < kW / 2 ? kBlue : kWhite));
        source = texture(quadrants);
        target = texture(yellow);
    }
    void TearDown() override
    {
        if (!names.empty())
            glDeleteTextures(GLsizei(names.size()), names.data());
    }
    // A rectangle texture of the picture, its top row first as the library's textures hold them.
    ZTTextureRecord texture(const std::vector<uint32_t>& pixels)
    {
        GLuint name = 0;
        glGenTextures(1, &name);
        names.push_back(name);
        glBindTexture(GL_TEXTURE_RECTANGLE, name);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGB, kW, kH, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        return {GL_TEXTURE_RECTANGLE, name, float(kW), float(kH)};
    }
    Frame render(const char* engineName, float advance)
    {
        const QVariantMap parameters{{QStringLiteral("InternalName"), QString::fromLatin1(engineName)}};
        ZTTransitionRef transition = ZTTransition_Create(&parameters);
        EXPECT_NE(transition, nullptr);
        glClearColor(0.2f, 0.4f, 0.6f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ZTTransition_Render(transition, &source, &target, advance, 1.0f);
        ZTTransition_Delete(transition);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return {context.readPixels(), kW, kH};
    }

    Platform::HeadlessGLContext context{kW, kH};
    std::vector<GLuint> names;
    ZTTextureRecord source{}, target{};
};

} // namespace

// The page transitions half way, as the output draws them: the flip's page stands over the left half,
// the rolls have rolled the top right away; at the start the source shows upright, at the end the
// target.
TEST_F(TransitionLibrary, PageTransitionsDrawAsTheOutputDrawsThem)
{
    struct Case {
        const char* name;
        float p;
        std::vector<Region> expected;
    } cases[] = {
        {"PageFlip", 0, kSource},
        {"PageFlip", 0.5f, {{QRect(4, 4, 60, 472), kYellow}, {QRect(400, 20, 300, 200), kGreen}, {QRect(400, 260, 300, 200), kWhite}}},
        {"PageFlip", 1, kDestination},
        {"PageRoll", 0, kSource},
        {"PageRoll", 0.5f, {{QRect(20, 300, 200, 160), kBlue}, {QRect(560, 20, 140, 80), kYellow}}},
        {"PageRoll", 1, kDestination},
        {"PageRollCone", 0, kSource},
        {"PageRollCone", 0.5f, {{QRect(20, 330, 200, 130), kBlue}, {QRect(600, 20, 100, 60), kYellow}}},
        {"PageRollCone", 1, kDestination},
    };
    for (const Case& c : cases) {
        const std::string name = std::string("library-") + c.name + "-" + std::to_string(int(c.p * 100));
        SCOPED_TRACE(name);
        const Frame frame = render(c.name, c.p);
        for (const Region& r : c.expected)
            EXPECT_TRUE(RegionIs(frame, r.rect, r.rgb, 4, name));
    }
}

// Every transition the output adds to the library's own is the output's, not a crossfade: half way it
// differs from the crossfade's even mix, while both ends show the pictures upright.
TEST_F(TransitionLibrary, EveryOutputTransitionDiffersFromACrossfadeHalfWay)
{
    ASSERT_TRUE(ZTTransition_IsBundleDrawn(QStringLiteral("pagerollcone")));
    EXPECT_FALSE(ZTTransition_IsBundleDrawn(QStringLiteral("Crossfade")));
    const Frame crossfade = render("Crossfade", 0.5f);
    EXPECT_TRUE(RegionIs(crossfade, kTopLeft, 0xFF8000, 2, "library-crossfade-50"));
    for (const char* name : {"Flip", "Cube", "Twirl", "Spring", "Mosaic", "MotionDissolve", "MatrixZoom", "PageCurl",
                             "PageFlip", "PageRoll", "PageRollCone"}) {
        SCOPED_TRACE(name);
        for (const Region& r : kSource)
            EXPECT_TRUE(RegionIs(render(name, 0), r.rect, r.rgb, 4, std::string("library-start-") + name));
        EXPECT_TRUE(RegionIs(render(name, 1), QRect(0, 0, kW, kH), kYellow, 4, std::string("library-end-") + name));
        const Frame half = render(name, 0.5f);
        int differing = 0;
        for (size_t i = 0; i < half.pixels.size(); ++i)
            for (int shift : {0, 8, 16})
                if (std::abs(int((half.pixels[i] >> shift) & 0xFF) - int((crossfade.pixels[i] >> shift) & 0xFF)) > 24) {
                    ++differing;
                    break;
                }
        EXPECT_GT(differing, kW * kH / 20) << "pixels unlike the crossfade's";
    }
}
