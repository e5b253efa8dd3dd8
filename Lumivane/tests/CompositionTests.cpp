// Layer state composition against QMatrix4x4 built step by step, the coverage list, and pick identifiers.
#include "Coverage.h"
#include "LayerState.h"
#include "PickIds.h"

#include <gtest/gtest.h>

#include <QMatrix4x4>
#include <QVector4D>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

using namespace Lumivane;

namespace {

constexpr float kDegrees = 180.0f / static_cast<float>(std::numbers::pi);

MNodeSetupData resetSetup()
{
    MNodeSetupData s {};
    s.Reset();
    return s;
}

void expectMatrix(const MTransformationMatrix& ours, const QMatrix4x4& theirs, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(ours.m[i], theirs.constData()[i], 1e-5f) << what << " element " << i;
}

} // namespace

TEST(ComposeLayerState, MatchesQtStepByStep)
{
    struct Case {
        const char* what;
        std::function<void(MNodeSetupData&)> set;
        std::function<void(QMatrix4x4&)> expect; // applied to the parent's matrix
        float aspect;                              // expected out aspect at parent aspect 4/3
    };
    const float a = 4.0f / 3.0f;
    const std::vector<Case> cases = {
        {"reset", [](MNodeSetupData&) {}, [](QMatrix4x4&) {}, a},
        {"placement",
         [](MNodeSetupData& s) {
             s.PositionTop = 0.25;
             s.PositionLeft = 0.5;
             s.PositionBottom = 0.75;
             s.PositionRight = 1;
         },
         [](QMatrix4x4& q) {
             q.translate(0.5f, 0, 0);
             q.scale(0.5f);
         },
         a},
        {"flat placement keeps the aspect",
         [](MNodeSetupData& s) {
             s.PositionTop = s.PositionBottom = 0.5;
             s.PositionRight = 0.5;
         },
         [&](QMatrix4x4& q) {
             q.translate(-0.5f, 0, 0);
             q.scale(0.5f);
         },
         a},
        {"z offset and rotations in order",
         [](MNodeSetupData& s) {
             s.ZOffset = 0.3f;
             s.UniformScale = 2;
             s.AxisAngle = 0.4f;
             s.Axis[0] = 1;
             s.Axis[1] = 1;
             s.RotationX = 0.1f;
             s.RotationY = 0.2f;
             s.RotationZ = 0.3f;
         },
         [](QMatrix4x4& q) {
             q.translate(0, 0, -0.3f);
             q.scale(2);
             q.rotate(0.4f * kDegrees, 1, 1, 1);
             q.rotate(0.1f * kDegrees, 1, 0, 0);
             q.rotate(-0.2f * kDegrees, 0, 1, 0);
             q.rotate(-0.3f * kDegrees, 0, 0, 1);
         },
         a},
        {"rotation centre shifts around the turn",
         [](MNodeSetupData& s) {
             s.RotationCenter[0] = 1;
             s.RotationCenter[2] = 1;
             s.RotationZ = 0.5f;
         },
         [&](QMatrix4x4& q) {
             q.translate(1, 0, 1);
             q.rotate(-0.5f * kDegrees, 0, 0, 1);
             q.translate(-1, 0, -1);
         },
         a},
        {"rotation centre alone shifts nothing", [](MNodeSetupData& s) { s.RotationCenter[0] = 0; },
         [](QMatrix4x4&) {}, a},
        {"own matrix last",
         [](MNodeSetupData& s) { s.TransformationMatrix.SetRotation(0.7f, 0, 1, 0); },
         [](QMatrix4x4& q) { q.rotate(0.7f * kDegrees, 0, 1, 0); }, a},
        {"placement changes the aspect",
         [](MNodeSetupData& s) { s.PositionBottom = 0.5; },
         [&](QMatrix4x4& q) { q.translate(0, 0.5f / a, 0); }, 2 * a},
    };
    for (const Case& c : cases) {
        MNodeSetupData setup = resetSetup();
        c.set(setup);
        LayerState parent(true);
        parent.aspect = a;
        parent.transform.Translate(0.1f, 0.2f, 0);
        parent.transform.Rotate(0.25f, 0, 0, 1);
        QMatrix4x4 q;
        q.translate(0.1f, 0.2f, 0);
        q.rotate(0.25f * kDegrees, 0, 0, 1);
        c.expect(q);
        LayerState out(true);
        ComposeLayerState(setup, parent, out);
        expectMatrix(out.transform, q, c.what);
        EXPECT_FLOAT_EQ(out.aspect, c.aspect) << c.what;
        // The records' own matrices keep no inverse, so composing one ends the kept inverse.
        const bool keepsInverse = setup.TransformationMatrix.isIdentity;
        EXPECT_EQ(out.transform.inverseValid != 0, keepsInverse) << c.what;
        if (!keepsInverse)
            continue;
        const QMatrix4x4 inverse = q.inverted();
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(out.transform.inverse[i], inverse.constData()[i], 1e-4f) << c.what << " inverse " << i;
    }
}

TEST(ComposeLayerState, PlacementFromIdentityAndAspectRules)
{
    MNodeSetupData setup = resetSetup();
    setup.PositionTop = 0.25;
    setup.PositionLeft = 0.5;
    setup.PositionBottom = 0.75;
    setup.PositionRight = 1;
    LayerState root;
    root.aspect = 4.0f / 3.0f;
    LayerState out;
    ComposeLayerState(setup, root, out);
    EXPECT_FLOAT_EQ(out.transform.m[12], 0.5f);
    EXPECT_FLOAT_EQ(out.transform.m[13], 0);
    EXPECT_FLOAT_EQ(out.transform.m[0], 0.5f);
    EXPECT_FLOAT_EQ(out.transform.m[5], 0.5f);
    EXPECT_FLOAT_EQ(out.transform.m[10], 0.5f);
    EXPECT_TRUE(out.transform.isScaleTranslate);
    EXPECT_FLOAT_EQ(out.aspect, 4.0f / 3.0f);

    // No aspect: only the colour and the switches compose.
    for (float aspect : {0.0f, -1.0f}) {
        root.aspect = aspect;
        setup.FilterAlpha = 0.5f;
        setup.FreezeFrame = 1;
        LayerState noAspect;
        ComposeLayerState(setup, root, noAspect);
        EXPECT_TRUE(noAspect.transform.isIdentity) << aspect;
        EXPECT_EQ(noAspect.aspect, aspect);
        EXPECT_FLOAT_EQ(noAspect.color[0], 0.5f);
        EXPECT_EQ(noAspect.frozen, 1);
        EXPECT_EQ(noAspect.muted, 0);
    }
}

TEST(ComposeLayerState, ShadowProjectsDownAndDropsTheInverse)
{
    MNodeSetupData setup = resetSetup();
    setup.IsShadow = 1;
    LayerState parent(true);
    parent.aspect = 1;
    LayerState out(true);
    ComposeLayerState(setup, parent, out);
    EXPECT_FALSE(out.transform.inverseValid);
    EXPECT_FALSE(out.transform.isScaleTranslate);
    // A point one unit above the plane lands on it, moved down by cot(82.5°) × 1.
    QMatrix4x4 q(out.transform.m);
    const QVector4D p = q.transposed() * QVector4D(0.2f, 0.3f, 0.5f, 1);
    const float down = std::cos(82.5f / kDegrees) / std::sin(82.5f / kDegrees);
    EXPECT_NEAR(p.x() / p.w(), 0.2f, 1e-5f);
    EXPECT_NEAR(p.y() / p.w(), 0.3f - down, 1e-5f);
    EXPECT_NEAR(p.z() / p.w(), -0.5f, 1e-5f);
    EXPECT_NEAR(down, 0.1317f, 1e-4f);
}

TEST(ComposeLayerState, ColourMultipliesAndSwitchesStick)
{
    MNodeSetupData setup = resetSetup();
    setup.FilterAlpha = 0.5f;
    setup.FilterRed = 0.25f;
    setup.Muted = 1;
    LayerState parent;
    parent.aspect = 1;
    parent.color[0] = 0.5f;
    parent.color[3] = 0.5f;
    parent.frozen = 1;
    LayerState child;
    ComposeLayerState(setup, parent, child);
    EXPECT_FLOAT_EQ(child.color[0], 0.25f);
    EXPECT_FLOAT_EQ(child.color[1], 0.25f);
    EXPECT_FLOAT_EQ(child.color[2], 1);
    EXPECT_FLOAT_EQ(child.color[3], 0.5f);
    MNodeSetupData plain = resetSetup();
    LayerState grandchild;
    ComposeLayerState(plain, child, grandchild);
    EXPECT_EQ(grandchild.frozen, 1);
    EXPECT_EQ(grandchild.muted, 1);
}

TEST(CoverageList, CoversAndOverlaps)
{
    struct Case {
        const char* what;
        std::vector<CoverageRect> stored;
        CoverageRect query;
        bool covered;
    };
    const std::vector<Case> cases = {
        {"empty", {}, {0, 0, 1, 1}, false},
        {"inside one", {{0, 0, 1, 1}}, {0.2, 0.2, 0.8, 0.8}, true},
        {"sticking out", {{0, 0, 1, 1}}, {0.5, 0.5, 1.5, 1.5}, false},
        {"two halves", {{0, 0, 0.5, 1}, {0.5, 0, 1, 1}}, {0, 0, 1, 1}, true},
        {"four quarters", {{0, 0, 0.5, 0.5}, {0.5, 0, 1, 0.5}, {0, 0.5, 0.5, 1}, {0.5, 0.5, 1, 1}}, {0, 0, 1, 1}, true},
        {"a gap", {{0, 0, 0.4, 1}, {0.5, 0, 1, 1}}, {0, 0, 1, 1}, false},
        {"a hole in the middle", {{0, 0, 1, 0.4}, {0, 0.6, 1, 1}, {0, 0, 0.4, 1}, {0.6, 0, 1, 1}}, {0, 0, 1, 1}, false},
        {"touching only", {{1, 0, 2, 1}}, {0, 0, 1, 1}, false},
    };
    for (const Case& c : cases) {
        CoverageList list;
        for (const CoverageRect& r : c.stored)
            list.AddCoveringRect(r, 1.0);
        EXPECT_EQ(list.IsCovered(c.query), c.covered) << c.what;
        EXPECT_EQ(list.IsUncovered(c.query, 0.0), !c.covered) << c.what;
        EXPECT_TRUE(list.IsUncovered(c.query, 0.5)) << c.what; // translucent: never hidden
    }
    CoverageList list;
    list.AddCoveringRect({0, 0, 0.5, 1}, 1.0);
    EXPECT_TRUE(list.OverlapsNoStoredRect({0.5, 0, 1, 1})); // shares an edge only
    EXPECT_FALSE(list.OverlapsNoStoredRect({0.49, 0, 1, 1}));
}

TEST(CoverageList, StoresOnlyClearAlphas)
{
    const struct {
        double alpha;
        std::size_t stored;
    } cases[] = {{0.5, 0}, {0.0, 1}, {0.999, 1}, {1.0, 1}, {0.0011, 0}};
    for (const auto& c : cases) {
        CoverageList list;
        list.AddCoveringRect({0, 0, 1, 1}, c.alpha);
        EXPECT_EQ(list.size(), c.stored) << c.alpha;
    }
}

TEST(PickIds, LowestFreeReusedAndExactAsFloats)
{
    auto* a = reinterpret_cast<MGraphicLayer*>(0x1000);
    auto* b = reinterpret_cast<MGraphicLayer*>(0x2000);
    auto* c = reinterpret_cast<MGraphicLayer*>(0x3000);
    const uint32_t ia = AcquirePickId(a), ib = AcquirePickId(b), ic = AcquirePickId(c);
    EXPECT_EQ(ib, ia + 1);
    EXPECT_EQ(ic, ib + 1);
    EXPECT_EQ(FindLayerByPickId(static_cast<float>(ib)), b);
    ReleasePickId(ib);
    EXPECT_EQ(FindLayerByPickId(static_cast<float>(ib)), nullptr);
    EXPECT_EQ(AcquirePickId(a), ib); // the gap is filled first
    EXPECT_EQ(FindLayerByPickId(static_cast<float>(ib) + 0.5f), nullptr);
    EXPECT_EQ(FindLayerByPickId(0), nullptr);
    EXPECT_EQ(FindLayerByPickId(-1), nullptr);
    EXPECT_EQ(FindLayerByPickId(std::nanf("")), nullptr);
    for (uint32_t id : {ia, ib, ic})
        ReleasePickId(id);
    EXPECT_EQ(AcquirePickId(c), ia); // all gone: numbering starts over
    ReleasePickId(ia);
    // Every identifier below the limit survives the trip through a float.
    EXPECT_EQ(static_cast<uint32_t>(static_cast<float>(kPickIdLimit - 1)), kPickIdLimit - 1);
}
