// The arguments of an orthographic projection (left, right, bottom, top, near, far) that maps
// content coordinates onto a viewport.
#pragma once

class QAVProjectionSpec {
public:
    // (-1, 1, -1, 1, -1, 1)
    QAVProjectionSpec() = default;

    void orthoLeft(double* left, double* right, double* bottom, double* top, double* znear, double* zfar) const;
    void setOrthoLeft(double left, double right, double bottom, double top, double znear, double zfar);

    double left() const { return mLeft; }
    double right() const { return mRight; }
    double bottom() const { return mBottom; }
    double top() const { return mTop; }
    double zNear() const { return mZNear; }
    double zFar() const { return mZFar; }

private:
    double mLeft = -1, mRight = 1, mBottom = -1, mTop = 1, mZNear = -1, mZFar = 1;
};
