// The fourteen transitions and the catalogue that makes one from a parameter dictionary. Each class
// holds only its parameters, read once by its constructor; a missing or unreadable value keeps the
// default. Names, keys and keywords compare without regard to case where they are strings.
#pragma once

#include "OpenGLTransition.h"

#include <QVariantMap>

#include <memory>

namespace Lumivane {

class OpenGLTransitionCrossfade : public OpenGLTransition {
public:
    OpenGLTransitionCrossfade() = default;
    explicit OpenGLTransitionCrossfade(const QVariantMap& parameters);
    void Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination, float progress,
              uint32_t textureTarget, float aspect) override;

    int32_t FadeThroughBlack = 0;
};

class OpenGLTransitionWipe : public OpenGLTransition {
public:
    OpenGLTransitionWipe() = default;
    explicit OpenGLTransitionWipe(const QVariantMap& parameters);
    void Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination, float progress,
              uint32_t textureTarget, float aspect) override;

    TransitionDirection Direction = kDirectionRight;
    float BorderThickness = 0.1f;
};

class OpenGLTransitionMove : public OpenGLTransition {
public:
    OpenGLTransitionMove() = default;
    explicit OpenGLTransitionMove(const QVariantMap& parameters);
    void Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination, float progress,
              uint32_t textureTarget, float aspect) override;

    TransitionDirection Direction = kDirectionRight;
    int32_t MoveOut = 1;
    int32_t Push = 0;
    int32_t Bounce = 0;
};

// The bouncing progress curve of the move: reaches 1 early, then three ever smaller hops.
float MoveBounce(float progress);

// Flip and cube turn the picture about an axis and read the same parameters.
class OpenGLTransitionTurning : public OpenGLTransition {
public:
    TransitionDirection Direction = kDirectionRight;
    float CameraDistance = 3.5f;
    int32_t Lighting = 1;

protected:
    OpenGLTransitionTurning() = default;
    explicit OpenGLTransitionTurning(const QVariantMap& parameters);
    // The drawing both begin with; the saved state's restore undoes the culling.
    float beginTurn(uint32_t textureTarget, uint32_t culledFaces) const;
};

class OpenGLTransitionFlip : public OpenGLTransitionTurning {
public:
    OpenGLTransitionFlip() = default;
    explicit OpenGLTransitionFlip(const QVariantMap& parameters) : OpenGLTransitionTurning(parameters) {}
    void Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination, float progress,
              uint32_t textureTarget, float aspect) override;
};

class OpenGLTransitionCube : public OpenGLTransitionTurning {
public:
    OpenGLTransitionCube() = default;
    explicit OpenGLTransitionCube(const QVariantMap& parameters) : OpenGLTransitionTurning(parameters) {}
    void Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination, float progress,
              uint32_t textureTarget, float aspect) override;
};

class OpenGLTransitionTwirl : public OpenGLTransition {
public:
    OpenGLTransitionTwirl() = default;
    explicit OpenGLTransitionTwirl(const QVariantMap& parameters);
    void Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination, float progress,
              uint32_t textureTarget, float aspect) override;

    int32_t NumberOfRotations = -2;
    float Scale = 0.25f;
};

class OpenGLTransitionSpring : public OpenGLTransition {
public:
    OpenGLTransitionSpring() = default;
    explicit OpenGLTransitionSpring(const QVariantMap& parameters);
    void Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination, float progress,
              uint32_t textureTarget, float aspect) override;

    TransitionDirection Direction = kDirectionRight;
    float CameraDistance = 3.0f;
};

class OpenGLTransitionMosaic : public OpenGLTransition {
public:
    OpenGLTransitionMosaic() = default;
    explicit OpenGLTransitionMosaic(const QVariantMap& parameters);
    void Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination, float progress,
              uint32_t textureTarget, float aspect) override;

    TransitionDirection Direction = kDirectionRight;
    float CameraDistance = 2.0f;
    int32_t Lighting = 1;
    uint32_t NumberOfTilesX = 8;
    uint32_t NumberOfTilesY = 6;
    float LineFlipDisparity = 0.2f;
    float TileFlipOverlap = 0.8f;
};

class OpenGLTransitionMotionDissolve : public OpenGLTransition {
public:
    OpenGLTransitionMotionDissolve() = default;
    explicit OpenGLTransitionMotionDissolve(const QVariantMap& parameters);
    void Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination, float progress,
              uint32_t textureTarget, float aspect) override;

    int32_t Motion = 10; // "Droplet"
    float Amplitude = 0.5f;
};

class OpenGLTransitionMatrixZoom : public OpenGLTransition {
public:
    void Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination, float progress,
              uint32_t textureTarget, float aspect) override;
};

class OpenGLTransitionPageCurl : public OpenGLTransition {
public:
    OpenGLTransitionPageCurl() = default;
    explicit OpenGLTransitionPageCurl(const QVariantMap& parameters);
    void Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination, float progress,
              uint32_t textureTarget, float aspect) override;

    float CameraDistance = 2.0f;
    int32_t Lighting = 1;
    TransitionDirection Direction = kDirectionLeft;
    float InitialFlipAngle = -45.0f;
};

class OpenGLTransitionPageFlip : public OpenGLTransition {
public:
    void Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination, float progress,
              uint32_t textureTarget, float aspect) override;
};
class OpenGLTransitionPageRoll : public OpenGLTransition {
public:
    void Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination, float progress,
              uint32_t textureTarget, float aspect) override;
};
class OpenGLTransitionPageRollCone : public OpenGLTransition {
public:
    void Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination, float progress,
              uint32_t textureTarget, float aspect) override;
};

// The shapes the transitions draw, computed without OpenGL so that they can be checked on their own.
namespace transitionshape {

// 0.5 + 0.5·sin(π/2·(2p − 1)): 0 to 1 with zero slope at both ends (flip, cube, twirl).
float EasedProgress(float progress);

// The page curl at a progress: eased progress q, slant γ (radians), cylinder radius r, wrap angle θm,
// frame stretch a (aspect, or its inverse for BOTTOM and TOP), half diagonal D, curl line L, wrapped length A.
struct PageCurl {
    float q, gamma, radius, wrapAngle, a, halfDiagonal, line, wrappedLength;
};
PageCurl PageCurlAt(float progress, float aspect, TransitionDirection direction, float initialFlipAngle);

// The page roll's line: 2 at the start (beyond the far corner), −2 at the end.
float PageRollLine(float progress);

// The spring's ribbon: width w, twist T (radians) and shift h.
struct SpringPhase {
    float width, twist, shift;
};
SpringPhase SpringPhaseAt(float progress);

// The motion dissolve's fade c = 1 − cos(π/2·p).
float DissolveFade(float progress);
// How many shifted copies a blur motion draws (9, 25 or 49); 0 for other motions.
int BlurCopies(int32_t motion);
// The droplet's ripple height for an amplitude at fade c: it grows in over the first tenth.
float DropletRippleHeight(float amplitude, float fade);
// The twirl's picture size at eased progress e: 1 at both ends, scale at the middle.
float TwirlSize(float eased, float scale);
// The twirl's pictures at eased progress e: the source's alpha (0 when not drawn) and whether the
// destination is drawn beneath it.
struct TwirlMix {
    float sourceAlpha;
    bool destination;
};
TwirlMix TwirlMixAt(float eased);

} // namespace transitionshape

// The transition that the dictionary names under "TransitionEffect" (else "InternalName"); a missing,
// unknown or non-string name gives a plain crossfade. Null for a null dictionary. A value that is not a
// dictionary counts as an empty one.
std::unique_ptr<OpenGLTransition> CreateTransition(const QVariant* dictionary);

} // namespace Lumivane
