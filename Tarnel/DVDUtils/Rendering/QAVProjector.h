// Where a point lands in the window under the current OpenGL matrices and viewport (the OpenGL
// transition drawing finds its quad corners so). The arithmetic is also available over given
// matrices, for callers without a current context.
#pragma once

class QAVProjector {
public:
    // Reads the current model-view and projection matrices and the viewport and projects
    // (x, y, z) into window x, y and depth. Without a current context every output is 0 and the
    // answer is false.
    bool project(double x, double y, double z, double* windowX, double* windowY, double* windowZ) const;
    // The inverse: window coordinates back to object coordinates, under the same current state.
    // False (outputs 0) without a context or when the matrices cannot be inverted.
    bool unproject(double windowX, double windowY, double windowZ, double* x, double* y, double* z) const;

    // The projection over column-major matrices and a viewport (x, y, width, height), as OpenGL
    // computes it. False, outputs untouched, when the clip w is 0.
    static bool projectWithMatrices(double x, double y, double z, const double modelView[16],
                                    const double projection[16], const int viewport[4], double* windowX,
                                    double* windowY, double* windowZ);
};
