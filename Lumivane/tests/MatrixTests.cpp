// MTransformationMatrix against Qt's QMatrix4x4, which composes and inverts the same way.
#include "TransformationMatrix.h"

#include <gtest/gtest.h>

#include <QMatrix4x4>

#include <cmath>
#include <cstring>
#include <numbers>

using namespace Lumivane;

namespace {

void expectNear(const float* ours, const float* theirs, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(ours[i], theirs[i], 1e-5f) << what << " element " << i;
}

constexpr float kMatrixDegrees = 180.0f / static_cast<float>(std::numbers::pi);

} // namespace

TEST(TransformationMatrix, ComposesAndInvertsLikeQt)
{
    MTransformationMatrix m;
    m.Init(true);
    QMatrix4x4 q;
    m.Translate(0.5f, -0.25f, 1);
    q.translate(0.5f, -0.25f, 1);
    EXPECT_TRUE(m.isScaleTranslate);
    expectNear(m.inverse, q.inverted().constData(), "translation's inverse");
    m.Scale(2, 3, 1);
    q.scale(2, 3, 1);
    EXPECT_TRUE(m.isScaleTranslate);
    m.Rotate(0.7f, 0.2f, 0.3f, 1);
    q.rotate(0.7f * kMatrixDegrees, 0.2f, 0.3f, 1);
    EXPECT_FALSE(m.isScaleTranslate);
    MTransformationMatrix other;
    other.Init(true);
    other.SetRotation(-1.1f, 1, 0, 0);
    QMatrix4x4 qOther;
    qOther.rotate(-1.1f * kMatrixDegrees, 1, 0, 0);
    m.Multiply(other);
    q *= qOther;
    expectNear(m.m, q.constData(), "composed");
    ASSERT_TRUE(m.inverseValid);
    expectNear(m.inverse, q.inverted().constData(), "kept inverse");
    float inverted[16];
    ASSERT_EQ(MTransformationMatrix::Invert(m.m, inverted), 1);
    expectNear(inverted, q.inverted().constData(), "inverted");
}

TEST(TransformationMatrix, SettingAndSkipping)
{
    MTransformationMatrix m;
    m.Init(true);
    m.SetScale(1, 1, 1);
    EXPECT_TRUE(m.isIdentity);
    m.SetScale(2, 0, 1);
    EXPECT_FALSE(m.inverseValid);
    EXPECT_FALSE(m.isIdentity);

    m.Init(true);
    m.Translate(1, 2, 3);
    const MTransformationMatrix before = m;
    m.Rotate(0, 0, 0, 1);
    m.Rotate(1, 0, 0, 0);
    EXPECT_EQ(std::memcmp(&before, &m, sizeof m), 0);

    // Rows (1, 2, 0, 0), (0, 1, 0, 0) … invert exactly to rows (1, -2, 0, 0), (0, 1, 0, 0) …
    const float rows[16] = {1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float expected[16] = {1, -2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float out[16];
    ASSERT_EQ(MTransformationMatrix::Invert(rows, out), 1);
    EXPECT_EQ(std::memcmp(out, expected, sizeof out), 0);

    // A singular matrix leaves the destination alone.
    const float singular[16] = {1, 2, 0, 0, 2, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float untouched[16];
    std::fill(std::begin(untouched), std::end(untouched), 7.0f);
    EXPECT_EQ(MTransformationMatrix::Invert(singular, untouched), 0);
    EXPECT_EQ(untouched[0], 7.0f);

    struct Case {
        const char* name;
        double values[16];
        bool identity, scaleTranslate, inverseValid;
    } cases[] = {
        {"identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, true, true, true},
        {"translation", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1}, false, true, true},
        {"m15 = 2", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2}, false, false, true},
        {"shear", {1, 0.5, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, false, false, true},
        {"singular", {1, 2, 0, 0, 2, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, false, false, false},
    };
    for (const Case& c : cases) {
        MTransformationMatrix loaded;
        loaded.Init(true);
        loaded.SetElements(c.values);
        EXPECT_EQ(loaded.isIdentity, c.identity) << c.name;
        EXPECT_EQ(loaded.isScaleTranslate, c.scaleTranslate) << c.name;
        EXPECT_EQ(loaded.inverseValid, c.inverseValid) << c.name;
        EXPECT_EQ(loaded.m[1], static_cast<float>(c.values[1])) << c.name;
    }
}
