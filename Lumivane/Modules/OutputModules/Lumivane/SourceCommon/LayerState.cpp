#include "LayerState.h"

#include <cmath>
#include <numbers>

namespace Lumivane {

namespace {

// Projects onto the plane z = -0.5 along a fixed light from above (elevation 82.5°, azimuth 90°): row-major
// rows of the projection, applied before the parent's matrix.
void applyShadow(MTransformationMatrix& t, const MTransformationMatrix& parent)
{
    const float toRadians = static_cast<float>(std::numbers::pi) / 180.0f;
    const float e = 82.5f * toRadians, h = 90.0f * toRadians;
    const float ce = std::cos(e), se = std::sin(e), ch = std::cos(h), sh = std::sin(h);
    const float rows[4][4] = {{se, 0, -ch * ce, -0.5f * ch * ce},
                              {0, se, -sh * ce, -0.5f * sh * ce},
                              {0, 0, 0, -0.5f * se},
                              {0, 0, 0, se}};
    float s[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            s[r + 4 * c] = rows[r][c];
    if (parent.isIdentity) {
        std::copy(s, s + 16, t.m);
    } else {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                float sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += s[r + 4 * k] * parent.m[k + 4 * c];
                t.m[r + 4 * c] = sum;
            }
    }
    t.isIdentity = 0;
    t.isScaleTranslate = 0;
    t.inverseValid = 0;
}

bool isFullRect(const MNodeSetupData& s)
{
    return s.PositionTop == 0 && s.PositionLeft == 0 && s.PositionBottom == 1 && s.PositionRight == 1;
}

} // namespace

void ComposeLayerState(const MNodeSetupData& setup, float aspect, const MTransformationMatrix& parentTransform,
                       const float parentColor[4], int32_t parentFrozen, int32_t parentMuted, LayerState& out)
{
    MTransformationMatrix& t = out.transform;
    t.CopyFrom(parentTransform);
    out.aspect = aspect;
    if (aspect > 0) {
        if (setup.IsShadow)
            applyShadow(t, parentTransform);
        if (setup.ZOffset != 0)
            t.Translate(0, 0, -setup.ZOffset);
        if (!isFullRect(setup)) {
            const double width = setup.PositionRight - setup.PositionLeft;
            const double height = setup.PositionBottom - setup.PositionTop;
            const double cx = setup.PositionLeft + width * 0.5, cy = setup.PositionTop + height * 0.5;
            t.Translate(static_cast<float>(2 * cx - 1), static_cast<float>(-(2 * cy - 1) / aspect), 0);
            const auto w = static_cast<float>(width);
            t.Scale(w, w, w);
            if (height > 0)
                out.aspect = static_cast<float>(aspect * width / height);
        }
        const float* c = setup.RotationCenter;
        const bool turns = setup.UniformScale != 1 || setup.AxisAngle != 0 || setup.RotationX != 0 ||
                           setup.RotationY != 0 || setup.RotationZ != 0 || !setup.TransformationMatrix.isIdentity;
        const bool shift = (c[0] != 0.5f || c[1] != 0.5f || c[2] != 0) && turns && out.aspect != 0;
        const float sx = 2 * c[0] - 1, sy = -(2 * c[1] - 1) / out.aspect, sz = 2 * c[2] - 1;
        if (shift)
            t.Translate(sx, sy, sz);
        if (setup.UniformScale != 1)
            t.Scale(setup.UniformScale, setup.UniformScale, setup.UniformScale);
        if (setup.AxisAngle != 0)
            t.Rotate(setup.AxisAngle, setup.Axis[0], setup.Axis[1], setup.Axis[2]);
        if (setup.RotationX != 0)
            t.Rotate(setup.RotationX, 1, 0, 0);
        if (setup.RotationY != 0)
            t.Rotate(-setup.RotationY, 0, 1, 0);
        if (setup.RotationZ != 0)
            t.Rotate(-setup.RotationZ, 0, 0, 1);
        if (!setup.TransformationMatrix.isIdentity)
            t.Multiply(setup.TransformationMatrix);
        if (shift)
            t.Translate(-sx, -sy, -sz);
    }
    const float filter[4] = {setup.FilterAlpha, setup.FilterRed, setup.FilterGreen, setup.FilterBlue};
    for (int i = 0; i < 4; ++i)
        out.color[i] = parentColor[i] * filter[i];
    out.frozen = parentFrozen || setup.FreezeFrame ? 1 : 0;
    out.muted = parentMuted || setup.Muted ? 1 : 0;
}

} // namespace Lumivane
