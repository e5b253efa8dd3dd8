#include "TransformationMatrix.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace Lumivane {

namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// out = a × b, column-major.
void multiply(const float a[16], const float b[16], float out[16])
{
    float r[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[row + 4 * k] * b[k + 4 * c];
            r[row + 4 * c] = sum;
        }
    std::memcpy(out, r, sizeof r);
}

} // namespace

void MTransformationMatrix::Init(bool keeps)
{
    keepsInverse = keeps ? 1 : 0;
    Reset();
}

void MTransformationMatrix::Reset()
{
    std::memcpy(m, kIdentity, sizeof m);
    isIdentity = 1;
    isScaleTranslate = 1;
    inverseValid = keepsInverse;
    if (keepsInverse)
        std::memcpy(inverse, kIdentity, sizeof inverse);
}

void MTransformationMatrix::SetScale(float sx, float sy, float sz)
{
    if (sx == 1 && sy == 1 && sz == 1) {
        Reset();
        return;
    }
    std::memcpy(m, kIdentity, sizeof m);
    m[0] = sx;
    m[5] = sy;
    m[10] = sz;
    isIdentity = 0;
    isScaleTranslate = 1;
    inverseValid = keepsInverse && sx != 0 && sy != 0 && sz != 0;
    if (inverseValid) {
        std::memcpy(inverse, kIdentity, sizeof inverse);
        inverse[0] = 1 / sx;
        inverse[5] = 1 / sy;
        inverse[10] = 1 / sz;
    }
}

void MTransformationMatrix::SetRotation(float angle, float x, float y, float z)
{
    if (angle == 0) {
        Reset();
        return;
    }
    const float len = std::sqrt(x * x + y * y + z * z);
    if (!(len > 0)) {
        Reset();
        return;
    }
    x /= len;
    y /= len;
    z /= len;
    const float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    const float r[16] = {t * x * x + c,     t * x * y + z * s, t * x * z - y * s, 0,
                         t * x * y - z * s, t * y * y + c,     t * y * z + x * s, 0,
                         t * x * z + y * s, t * y * z - x * s, t * z * z + c,     0,
                         0,                 0,                 0,                 1};
    std::memcpy(m, r, sizeof m);
    isIdentity = 0;
    isScaleTranslate = 0;
    inverseValid = keepsInverse;
    if (keepsInverse)
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
                inverse[row + 4 * col] = m[col + 4 * row];
}

void MTransformationMatrix::SetElements(const double values[16])
{
    Reset();
    bool identity = true;
    for (int i = 0; i < 16; ++i) {
        m[i] = static_cast<float>(values[i]);
        identity = identity && m[i] == kIdentity[i];
    }
    isIdentity = identity ? 1 : 0;
    isScaleTranslate = 1;
    if (!identity) {
        for (int i = 0; i < 12; ++i)
            if (i % 5 != 0 && m[i] != 0)
                isScaleTranslate = 0;
        if (m[15] != 1)
            isScaleTranslate = 0;
    }
    inverseValid = keepsInverse;
    if (keepsInverse)
        inverseValid = Invert(m, inverse);
}

void MTransformationMatrix::compose(const MTransformationMatrix& b)
{
    if (b.isIdentity)
        return;
    if (isIdentity) {
        std::memcpy(m, b.m, sizeof m);
        isIdentity = 0;
        isScaleTranslate = b.isScaleTranslate;
        inverseValid = keepsInverse && b.inverseValid;
        if (inverseValid)
            std::memcpy(inverse, b.inverse, sizeof inverse);
        return;
    }
    multiply(m, b.m, m);
    isIdentity = 0;
    isScaleTranslate = isScaleTranslate && b.isScaleTranslate;
    inverseValid = keepsInverse && inverseValid && b.inverseValid;
    if (inverseValid)
        multiply(b.inverse, inverse, inverse);
}

void MTransformationMatrix::Translate(float tx, float ty, float tz)
{
    if (tx == 0 && ty == 0 && tz == 0)
        return;
    MTransformationMatrix b;
    b.Init(keepsInverse);
    b.m[12] = tx;
    b.m[13] = ty;
    b.m[14] = tz;
    b.isIdentity = 0;
    if (b.keepsInverse) {
        b.inverse[12] = -tx;
        b.inverse[13] = -ty;
        b.inverse[14] = -tz;
    }
    compose(b);
}

void MTransformationMatrix::Scale(float sx, float sy, float sz)
{
    if (sx == 1 && sy == 1 && sz == 1)
        return;
    MTransformationMatrix b;
    b.Init(keepsInverse);
    b.SetScale(sx, sy, sz);
    compose(b);
}

void MTransformationMatrix::Rotate(float angle, float x, float y, float z)
{
    if (angle == 0 || !(std::sqrt(x * x + y * y + z * z) > 0))
        return;
    MTransformationMatrix b;
    b.Init(keepsInverse);
    b.SetRotation(angle, x, y, z);
    compose(b);
}

void MTransformationMatrix::CopyFrom(const MTransformationMatrix& other)
{
    std::memcpy(m, other.m, sizeof m);
    isIdentity = other.isIdentity;
    isScaleTranslate = other.isScaleTranslate;
    inverseValid = keepsInverse && other.keepsInverse && other.inverseValid;
    if (inverseValid)
        std::memcpy(inverse, other.inverse, sizeof inverse);
}

bool MTransformationMatrix::IsSame(const MTransformationMatrix& other) const
{
    if (isIdentity && other.isIdentity)
        return true;
    if (isIdentity != other.isIdentity || isScaleTranslate != other.isScaleTranslate)
        return false;
    if (keepsInverse && other.keepsInverse && inverseValid != other.inverseValid)
        return false;
    for (int i = 0; i < 16; ++i)
        if (m[i] != other.m[i])
            return false;
    return true;
}

void MTransformationMatrix::Multiply(const MTransformationMatrix& other)
{
    compose(other);
}

int32_t MTransformationMatrix::Invert(const float source[16], float destination[16])
{
    float a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c)
            a[r][c] = c < 4 ? source[4 * r + c] : (c - 4 == r ? 1.0f : 0.0f);
    for (int k = 0; k < 4; ++k) {
        int pivot = k;
        float largest = std::fabs(a[k][k]);
        for (int r = k + 1; r < 4; ++r)
            if (std::fabs(a[r][k]) > largest) {
                largest = std::fabs(a[r][k]);
                pivot = r;
            }
        if (!(largest > 0))
            return 0;
        if (pivot != k)
            for (int c = 0; c < 8; ++c)
                std::swap(a[k][c], a[pivot][c]);
        const float reciprocal = 1 / a[k][k];
        for (int c = 0; c < 8; ++c)
            a[k][c] *= reciprocal;
        for (int r = 0; r < 4; ++r) {
            if (r == k)
                continue;
            const float factor = a[r][k];
            for (int c = 0; c < 8; ++c)
                a[r][c] -= a[k][c] * factor;
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            destination[4 * r + c] = a[r][c + 4];
    return 1;
}

} // namespace Lumivane
