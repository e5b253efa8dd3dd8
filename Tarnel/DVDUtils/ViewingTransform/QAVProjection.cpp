#include "DVDUtils/ViewingTransform/QAVProjection.h"

void QAVProjectionSpec::orthoLeft(double* left, double* right, double* bottom, double* top, double* znear,
                                  double* zfar) const
{
    *left = mLeft;
    *right = mRight;
    *bottom = mBottom;
    *top = mTop;
    *znear = mZNear;
    *zfar = mZFar;
}

void QAVProjectionSpec::setOrthoLeft(double left, double right, double bottom, double top, double znear, double zfar)
{
    mLeft = left;
    mRight = right;
    mBottom = bottom;
    mTop = top;
    mZNear = znear;
    mZFar = zfar;
}
