// The transition catalogue and the value readers: names, each class's parameters with their clamps and
// defaults, the messages a bad value writes, and the readers' number and colour conversions.
#include "TransitionCatalogue.h"
#include "ValueReaders.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QVariant>

#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>

using namespace Lumivane;

namespace {

// Standard output while f runs.
std::string printed(const std::function<void()>& f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

template <typename T>
const T* made(const std::unique_ptr<OpenGLTransition>& t)
{
    return dynamic_cast<const T*>(t.get());
}

std::unique_ptr<OpenGLTransition> create(const QVariantMap& map)
{
    const QVariant dictionary(map);
    return CreateTransition(&dictionary);
}

} // namespace

TEST(TransitionCatalogue, NamesSelectTheirClassAndAnythingElseAPlainCrossfade)
{
    EXPECT_EQ(CreateTransition(nullptr), nullptr);
    struct Case {
        QVariantMap dictionary;
        const std::type_info& type;
    } cases[] = {
        {{{"TransitionEffect", "crossfade"}}, typeid(OpenGLTransitionCrossfade)},
        {{{"TransitionEffect", "CROSSFADE"}}, typeid(OpenGLTransitionCrossfade)},
        {{{"TransitionEffect", "wipe"}}, typeid(OpenGLTransitionWipe)},
        {{{"InternalName", "Move"}}, typeid(OpenGLTransitionMove)},
        {{{"TransitionEffect", "Mosaic"}, {"InternalName", "Move"}}, typeid(OpenGLTransitionMosaic)},
        {{{"TransitionEffect", "matrixzoom"}}, typeid(OpenGLTransitionMatrixZoom)},
        {{{"TransitionEffect", "PageRoll"}}, typeid(OpenGLTransitionPageRoll)},
        {{{"TransitionEffect", "PageRollCone"}}, typeid(OpenGLTransitionPageRollCone)},
        {{{"TransitionEffect", "MotionDissolve"}}, typeid(OpenGLTransitionMotionDissolve)},
        {{{"TransitionEffect", "Dissolve"}}, typeid(OpenGLTransitionCrossfade)},
        {{{"TransitionEffect", 7}}, typeid(OpenGLTransitionCrossfade)},
        {{}, typeid(OpenGLTransitionCrossfade)},
    };
    for (const Case& c : cases) {
        const auto t = create(c.dictionary);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(typeid(*t), c.type) << c.dictionary.value("TransitionEffect", c.dictionary.value("InternalName"))
                                             .toString()
                                             .toStdString();
    }
    // Without a known name the crossfade reads nothing, its own parameter included.
    for (const char* name : {"", "FadeThroughBlack"}) {
        QVariantMap d {{"FadeThroughBlack", true}};
        if (*name)
            d["TransitionEffect"] = name;
        const auto t = create(d);
        ASSERT_NE(made<OpenGLTransitionCrossfade>(t), nullptr);
        EXPECT_EQ(made<OpenGLTransitionCrossfade>(t)->FadeThroughBlack, 0) << name;
    }
    const auto fade = create({{"TransitionEffect", "Crossfade"}, {"FadeThroughBlack", true}});
    EXPECT_EQ(made<OpenGLTransitionCrossfade>(fade)->FadeThroughBlack, 1);
}

TEST(TransitionCatalogue, FloatAndWholeParametersAreClampedAndWrongKindsIgnoredSilently)
{
    struct Case {
        QVariant value;
        float border;
    } borders[] = {{2.5, 1.0f}, {-1, 0.0f}, {QStringLiteral("0.5"), 0.1f}, {0.25, 0.25f}, {QVariant(), 0.1f}};
    for (const Case& c : borders) {
        std::string out = printed([&] {
            const auto t = create({{"TransitionEffect", "Wipe"}, {"BorderThickness", c.value}});
            EXPECT_FLOAT_EQ(made<OpenGLTransitionWipe>(t)->BorderThickness, c.border) << c.value.toString().toStdString();
        });
        EXPECT_EQ(out, "");
    }

    const QVariantMap near {{"CameraDistance", 0}};
    auto withName = [&](const char* name) {
        QVariantMap d = near;
        d["TransitionEffect"] = name;
        return create(d);
    };
    EXPECT_FLOAT_EQ(made<OpenGLTransitionFlip>(withName("Flip"))->CameraDistance, 0.1f);
    EXPECT_FLOAT_EQ(made<OpenGLTransitionCube>(withName("Cube"))->CameraDistance, 0.1f);
    EXPECT_FLOAT_EQ(made<OpenGLTransitionMosaic>(withName("Mosaic"))->CameraDistance, 0.1f);
    EXPECT_FLOAT_EQ(made<OpenGLTransitionPageCurl>(withName("PageCurl"))->CameraDistance, 0.1f);
    EXPECT_FLOAT_EQ(made<OpenGLTransitionSpring>(withName("Spring"))->CameraDistance, 0.1f);

    struct Tiles {
        QVariant value;
        uint32_t tiles;
    } tiles[] = {{0, 1}, {1.9, 1}, {2.9, 2}, {5000000, 1000000}, {QStringLiteral("4"), 8}};
    for (const Tiles& c : tiles) {
        const auto t = create({{"TransitionEffect", "Mosaic"}, {"NumberOfTilesX", c.value}});
        EXPECT_EQ(made<OpenGLTransitionMosaic>(t)->NumberOfTilesX, c.tiles) << c.value.toString().toStdString();
        EXPECT_EQ(made<OpenGLTransitionMosaic>(t)->NumberOfTilesY, 6u);
    }
    struct Turns {
        QVariant value;
        int32_t rotations;
    } turns[] = {{3.7, 3}, {-1500, -1000}, {-2.7, -2}, {QVariant(), -2}};
    for (const Turns& c : turns) {
        const auto t = create({{"TransitionEffect", "Twirl"}, {"NumberOfRotations", c.value}});
        EXPECT_EQ(made<OpenGLTransitionTwirl>(t)->NumberOfRotations, c.rotations) << c.value.toString().toStdString();
    }
}

TEST(TransitionCatalogue, BooleansDirectionsAndMotionsWithTheirMessages)
{
    struct Light {
        QVariant value;
        int32_t lighting;
        const char* message;
    } lights[] = {{2, 1, ""}, {0, 0, ""}, {false, 0, ""}, {QStringLiteral("YES"), 1, "LMV: Wrong boolean value\n"}};
    for (const Light& c : lights) {
        int32_t lighting = -1;
        EXPECT_EQ(printed([&] {
                      lighting = made<OpenGLTransitionFlip>(create({{"TransitionEffect", "Flip"}, {"Lighting", c.value}}))
                                     ->Lighting;
                  }),
                  c.message);
        EXPECT_EQ(lighting, c.lighting) << c.value.toString().toStdString();
    }

    const char* wrong = "LMV: OpenGL transition wrong direction\n";
    TransitionDirection moveDirection = 0, wipeDirection = 0;
    EXPECT_EQ(printed([&] {
                  moveDirection =
                      made<OpenGLTransitionMove>(create({{"TransitionEffect", "Move"}, {"Direction", "topleft"}}))->Direction;
              }),
              "");
    EXPECT_EQ(moveDirection, 10);
    EXPECT_EQ(printed([&] {
                  wipeDirection =
                      made<OpenGLTransitionWipe>(create({{"TransitionEffect", "Wipe"}, {"Direction", "topleft"}}))->Direction;
              }),
              wrong);
    EXPECT_EQ(wipeDirection, 1);
    EXPECT_EQ(made<OpenGLTransitionPageCurl>(create({{"TransitionEffect", "PageCurl"}}))->Direction, kDirectionLeft);
    EXPECT_EQ(made<OpenGLTransitionWipe>(create({{"TransitionEffect", "Wipe"}, {"Direction", "Top"}}))->Direction,
              kDirectionTop);

    // The parser alone: a number is ignored silently.
    EXPECT_EQ(printed([] { EXPECT_EQ(ParseTransitionDirection(QStringLiteral("topleft"), false, 1), 1); }), wrong);
    EXPECT_EQ(ParseTransitionDirection(QStringLiteral("topleft"), true, 1), 10);
    EXPECT_EQ(printed([] { EXPECT_EQ(ParseTransitionDirection(QVariant(8), true, 4), 4); }), "");

    struct Motion {
        QVariant value;
        int32_t code;
    } motions[] = {{QStringLiteral("blurstrong"), 18}, {QStringLiteral("ZOOM"), 8}, {QStringLiteral("Swirl"), 10}, {16, 10}};
    for (const Motion& c : motions)
        EXPECT_EQ(printed([&] {
                      const auto t = create({{"TransitionEffect", "MotionDissolve"}, {"Motion", c.value}});
                      EXPECT_EQ(made<OpenGLTransitionMotionDissolve>(t)->Motion, c.code) << c.value.toString().toStdString();
                  }),
                  "");
}

TEST(ValueReaders, NumbersBooleansAndTheirDefaults)
{
    EXPECT_EQ(ReadUInt32(QVariant(qint64(4294967301LL)), 9), 5u);
    EXPECT_EQ(ReadUInt32(QVariant(), 9), 9u);
    EXPECT_EQ(ReadUInt32Clamped(QVariant(3), 9, 4, 8), 4u);
    EXPECT_EQ(ReadInt64Clamped(QVariant(-7.9), 0, -100, 100), -7);
    EXPECT_EQ(ReadInt64(QVariant(1e300), 0), INT64_MAX); // saturates instead of overflowing
    EXPECT_EQ(ReadInt32Clamped(QVariant(50), 0, -10, 10), 10);
    EXPECT_DOUBLE_EQ(ReadDoubleClamped(QVariant(7), 0, 0, 1), 1.0);
    EXPECT_TRUE(ReadBoolean(QVariant(-3), false));
    EXPECT_FALSE(ReadBoolean(QVariant(0.5), true)); // read as a 32-bit integer
    EXPECT_EQ(printed([] { EXPECT_DOUBLE_EQ(ReadDouble(QVariant(true), 2.5), 2.5); }), "LMV: Wrong number value\n");
    EXPECT_EQ(printed([] { EXPECT_EQ(ReadInt32(QVariant(QStringLiteral("3")), 4), 4); }), "LMV: Wrong number value\n");
    EXPECT_EQ(printed([] { EXPECT_TRUE(ReadBoolean(QVariant(QStringLiteral("NO")), true)); }),
              "LMV: Wrong boolean value\n");
    EXPECT_EQ(MakeUInt32Number(0xFFFFFFFFu).typeId(), QMetaType::LongLong);
    EXPECT_EQ(MakeUInt32Number(0xFFFFFFFFu).toLongLong(), 4294967295LL);
    EXPECT_EQ(MakeBoolean(true).typeId(), QMetaType::Bool);
}

TEST(ValueReaders, ColoursPackAndUnpack)
{
    EXPECT_EQ(ReadPackedColor(QColor(255, 0, 0), 0), 0xFFFF0000u);
    EXPECT_EQ(ReadPackedColor(QVariantList {0.0, 1.0, 0.0, 0.5}, 0), 0x7F00FF00u);
    const QColor unpacked = MakeColorFromPacked(0x80FF8000u).value<QColor>();
    EXPECT_NEAR(unpacked.redF(), 1.0, 1e-4);
    EXPECT_NEAR(unpacked.greenF(), 0.50196, 1e-4);
    EXPECT_NEAR(unpacked.blueF(), 0.0, 1e-4);
    EXPECT_NEAR(unpacked.alphaF(), 0.50196, 1e-4);
    EXPECT_EQ(ReadPackedColor(MakeColorFromPacked(0x80FF8000u), 0), 0x80FF8000u);

    struct Bad {
        QVariant value;
        const char* message;
    } bad[] = {{QStringLiteral("red"), "LMV: Wrong color type\n"},
               {QVariantList {1.0, 0.0, 0.0}, "LMV: Wrong color format\n"},
               {QColor(), "LMV: Wrong color format\n"},
               {QVariant(), ""}};
    for (const Bad& c : bad) {
        EXPECT_EQ(printed([&] { EXPECT_EQ(ReadPackedColor(c.value, 0x12345678u), 0x12345678u); }), c.message);
        float red = -1;
        printed([&] { ReadColorComponents(c.value, nullptr, &red, nullptr, nullptr); });
        EXPECT_EQ(red, -1);
    }
    float a = 0, r = 0, g = 0, b = 0;
    ReadColorComponents(MakeColor(0.25f, 1, 0.5f, 0), &a, &r, &g, &b);
    EXPECT_NEAR(a, 0.25, 1e-4);
    EXPECT_NEAR(r, 1.0, 1e-4);
    EXPECT_NEAR(g, 0.5, 1e-4);
    EXPECT_NEAR(b, 0.0, 1e-4);
}

// The move's bounce: at the end position by x = 0.4472, then hops down to 0.51, 0.7599 and 0.8824 (each
// 0.49 times as high as the one before), ending at 1 exactly.
TEST(TransitionCatalogue, MoveBounceReachesTheEndThenHopsLower)
{
    constexpr float kEnd = 1.8183704614639282f;
    EXPECT_EQ(MoveBounce(0), 0);
    EXPECT_NEAR(MoveBounce(0.246f), 1.0f, 0.002f);
    EXPECT_EQ(MoveBounce(1), 1);
    struct Hop {
        float start, slope, lowest;
    } hops[] = {{0.4472136f, 3.130495f, 0.51f}, {1.0733126f, 2.1913466f, 0.7599f}, {1.511582f, 1.5339426f, 0.8824f}};
    for (const Hop& h : hops) {
        const float bottom = (h.start + h.slope / 10) / kEnd;
        EXPECT_NEAR(MoveBounce(bottom), h.lowest, 1e-4f) << h.start;
        EXPECT_NEAR(MoveBounce(h.start / kEnd + 1e-6f), 1.0f, 1e-4f) << h.start; // each hop starts at 1
    }
}

// The shapes the moving transitions draw, without pixels.
TEST(TransitionShapes, CurlRollSpringDissolveAndTwirlGeometry)
{
    using namespace Lumivane::transitionshape;
    const PageCurl half = PageCurlAt(0.5f, 1.5f, kDirectionLeft, -45);
    EXPECT_NEAR(half.q, 0.3964, 1e-4);
    EXPECT_NEAR(half.radius, 0.3414, 1e-4);
    EXPECT_NEAR(half.wrapAngle, 2.49, 0.005);
    EXPECT_NEAR(half.gamma * 180 / 3.14159265, -27.2, 0.05);
    EXPECT_NEAR(half.line, 0.207 * half.halfDiagonal, 1e-3);
    const PageCurl top = PageCurlAt(0.5f, 4.0f / 3, kDirectionTop, -45);
    EXPECT_FLOAT_EQ(top.a, 0.75f);
    EXPECT_FLOAT_EQ(top.halfDiagonal, 1.25f);
    const PageCurl end = PageCurlAt(1, 1.5f, kDirectionLeft, -45);
    EXPECT_FLOAT_EQ(end.radius, 0.2f);
    EXPECT_FLOAT_EQ(end.wrapAngle, 3.14159265f);
    EXPECT_FLOAT_EQ(end.line, -end.halfDiagonal);
    EXPECT_FLOAT_EQ(PageCurlAt(0, 1.5f, kDirectionLeft, -45).line, PageCurlAt(0, 1.5f, kDirectionLeft, -45).halfDiagonal);

    EXPECT_FLOAT_EQ(PageRollLine(0.5f), 0);
    EXPECT_FLOAT_EQ(PageRollLine(0), 2);

    struct SpringCase {
        float p, width, twist, shift;
    } springs[] = {{0, 1, 0, 0}, {0.5f, 0.5f, 5, 0}, {0.75f, 0.3f, 7, 0}, {1, 1.3f, 7, 2}};
    for (const SpringCase& s : springs) {
        const SpringPhase phase = SpringPhaseAt(s.p);
        EXPECT_NEAR(phase.width, s.width, 1e-5) << s.p;
        EXPECT_NEAR(phase.twist, s.twist, 1e-4) << s.p;
        EXPECT_NEAR(phase.shift, s.shift, 1e-5) << s.p;
    }

    EXPECT_EQ(BlurCopies(16), 9);
    EXPECT_EQ(BlurCopies(17), 25);
    EXPECT_EQ(BlurCopies(18), 49);
    EXPECT_EQ(BlurCopies(10), 0);
    EXPECT_FLOAT_EQ(DropletRippleHeight(0.5f, 0.05f), 0.025f); // half the full 0.05
    EXPECT_FLOAT_EQ(DropletRippleHeight(0.5f, 0.5f), 0.05f);
    EXPECT_FLOAT_EQ(DissolveFade(0), 0);
    EXPECT_FLOAT_EQ(DissolveFade(1), 1);

    EXPECT_FLOAT_EQ(EasedProgress(0), 0);
    EXPECT_FLOAT_EQ(EasedProgress(1), 1);
    EXPECT_FLOAT_EQ(TwirlSize(EasedProgress(0.5f), 0.25f), 0.25f);
    EXPECT_FLOAT_EQ(TwirlSize(0, 0.25f), 1);
    struct TwirlCase {
        float e, sourceAlpha;
        bool destination;
    } twirls[] = {{0.2f, 1, false}, {0.33f, 1, false}, {0.495f, 0.5f, true}, {0.66f, 0, true}, {0.9f, 0, true}};
    for (const TwirlCase& t : twirls) {
        const TwirlMix mix = TwirlMixAt(t.e);
        EXPECT_NEAR(mix.sourceAlpha, t.sourceAlpha, 1e-5) << t.e;
        EXPECT_EQ(mix.destination, t.destination) << t.e;
    }
}
