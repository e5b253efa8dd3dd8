// The 4×4 single-precision placement matrix of layers and groups, in OpenGL's conventions: column-major
// storage, column vectors, each new transform multiplied on the right. It can keep its inverse beside it.
#pragma once

#include <cstdint>

namespace Lumivane {

struct MTransformationMatrix {
    int32_t keepsInverse;
    int32_t isIdentity;
    int32_t isScaleTranslate; // only per-axis scaling and translation
    int32_t inverseValid;
    float m[16];              // element (row r, column c) at r + 4c
    float inverse[16];

    void Init(bool keeps);
    void Reset();
    void SetScale(float sx, float sy, float sz);
    void SetRotation(float angle, float x, float y, float z);
    void SetElements(const double values[16]);

    void Translate(float tx, float ty, float tz);
    void Scale(float sx, float sy, float sz);
    void Rotate(float angle, float x, float y, float z);
    void Multiply(const MTransformationMatrix& other);

    // Takes other's matrix and flags; this one keeps its own choice of keeping an inverse, which is
    // valid only when other's was.
    void CopyFrom(const MTransformationMatrix& other);
    // Same matrix and flags (inverse validity compared only when both keep one).
    bool IsSame(const MTransformationMatrix& other) const;

    // Gauss-Jordan with partial pivoting; 0 leaves the destination untouched.
    static int32_t Invert(const float source[16], float destination[16]);

private:
    void compose(const MTransformationMatrix& b);
};

} // namespace Lumivane
