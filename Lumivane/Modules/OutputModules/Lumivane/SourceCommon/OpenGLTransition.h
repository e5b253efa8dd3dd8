// Transitions between two captured pictures of the output: the source (captured on request) and the
// destination (the patch's own picture, captured at the end of frames). A transition paints the blend
// of the two over the whole frame buffer for a progress value from 0 (source) to 1 (destination).
#pragma once

#include <cstdint>

class QVariant;

namespace Lumivane {

// Bit set: right 1, left 2, bottom 4, top 8; the diagonals are sums.
using TransitionDirection = int32_t;
constexpr TransitionDirection kDirectionRight = 1;
constexpr TransitionDirection kDirectionLeft = 2;
constexpr TransitionDirection kDirectionBottom = 4;
constexpr TransitionDirection kDirectionTop = 8;

// A picture copied from the read buffer into a texture of its own. The transition samples it in the
// rectangle (0, 0)..(extentS, extentT): fractions of 1 for the 2D target, pixels for the rectangle one.
class OpenGLCapturedFrame {
public:
    // Needs a current context: the texture name is made here.
    OpenGLCapturedFrame();
    virtual ~OpenGLCapturedFrame();
    OpenGLCapturedFrame(const OpenGLCapturedFrame&) = delete;
    OpenGLCapturedFrame& operator=(const OpenGLCapturedFrame&) = delete;

    // Copies the lower-left width by height pixels of the read buffer. The storage is remade when the
    // picture outgrows it or the target changes; false (and the storage to be remade next time) when
    // OpenGL refused the copy.
    bool Capture(int32_t width, int32_t height, uint32_t textureTarget);
    // The texture's context is gone or not current: the name is dropped without deleting it.
    void ForgetTexture() { texture = 0; }

    uint32_t texture = 0;
    float extentS = 0;
    float extentT = 0;
    int32_t allocated = 0;
    // The storage the texture holds, in pixels, and the target it was made for.
    int32_t storageWidth = 0;
    int32_t storageHeight = 0;
    uint32_t storageTarget = 0;
};

class OpenGLTransition {
public:
    virtual ~OpenGLTransition() = default;
    // Either frame may be null; aspect is the frame buffer's display aspect ratio. Matrices changed
    // are restored; enables, blend function, texture environment and colour are not.
    virtual void Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination, float progress,
                      uint32_t textureTarget, float aspect);
};

// "LEFT", "RIGHT", "BOTTOM", "TOP" and, when allowed, the four diagonals, without regard to case. A
// string outside them writes "OpenGL transition wrong direction"; any other value is ignored silently.
TransitionDirection ParseTransitionDirection(const QVariant& value, bool allowDiagonals, TransitionDirection defaultCode);

// 2 to the power (floor(log2 n) + 1): the power of two above n's highest bit; 1 for 0.
uint32_t CaptureStorageSize(uint32_t n);

// Drawing steps that the transitions share; they need a current context.
namespace transitiondraw {

// Depth test off, blending with source alpha, GL_MODULATE, texture units 1 and 0 cleared and the
// frames' target enabled on unit 0.
void StandardBlendState(uint32_t textureTarget);
// Texture coordinates in the −1..1 space of the vertices sample the frame where the point lies on
// screen, whatever rotation by angle (degrees) the geometry got. Loads the current texture matrix.
void ScreenMappedTextureMatrix(const OpenGLCapturedFrame& frame, float angle);
// The frame's picture over the square (−1, −1)..(1, 1) as one GL_QUADS quad.
void FullScreenQuad(const OpenGLCapturedFrame& frame);
// RIGHT 0°, TOP 90°, LEFT 180°, BOTTOM 270°; with diagonals TOPRIGHT 45°, TOPLEFT 135°, BOTTOMLEFT
// 225°, BOTTOMRIGHT 315°; any other code 0°.
float DirectionAngle(TransitionDirection direction, bool diagonals);

} // namespace transitiondraw

} // namespace Lumivane
