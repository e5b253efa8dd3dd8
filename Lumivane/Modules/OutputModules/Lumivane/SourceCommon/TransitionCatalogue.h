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
};

class OpenGLTransitionFlip : public OpenGLTransitionTurning {
public:
    OpenGLTransitionFlip() = default;
    explicit OpenGLTransitionFlip(const QVariantMap& parameters) : OpenGLTransitionTurning(parameters) {}
};

class OpenGLTransitionCube : public OpenGLTransitionTurning {
public:
    OpenGLTransitionCube() = default;
    explicit OpenGLTransitionCube(const QVariantMap& parameters) : OpenGLTransitionTurning(parameters) {}
};

class OpenGLTransitionTwirl : public OpenGLTransition {
public:
    OpenGLTransitionTwirl() = default;
    explicit OpenGLTransitionTwirl(const QVariantMap& parameters);

    int32_t NumberOfRotations = -2;
    float Scale = 0.25f;
};

class OpenGLTransitionSpring : public OpenGLTransition {
public:
    OpenGLTransitionSpring() = default;
    explicit OpenGLTransitionSpring(const QVariantMap& parameters);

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

    float CameraDistance = 2.0f;
    int32_t Lighting = 1;
    TransitionDirection Direction = kDirectionLeft;
    float InitialFlipAngle = -45.0f;
};

class OpenGLTransitionPageFlip : public OpenGLTransition {};
class OpenGLTransitionPageRoll : public OpenGLTransition {};
class OpenGLTransitionPageRollCone : public OpenGLTransition {};

// The transition that the dictionary names under "TransitionEffect" (else "InternalName"); a missing,
// unknown or non-string name gives a plain crossfade. Null for a null dictionary. A value that is not a
// dictionary counts as an empty one.
std::unique_ptr<OpenGLTransition> CreateTransition(const QVariant* dictionary);

} // namespace Lumivane
