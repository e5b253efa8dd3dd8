// The layer engine's transition library: draws a transition between two textures into the current
// viewport of the current OpenGL context (a compatibility-profile context: fixed-function drawing).
//
// A transition is made from its parameter dictionary; "InternalName" names the drawing: "Crossfade"
// ("FadeThroughBlack" true fades out to black and in again), "Wipe" and "Move" ("Push" true moves the
// source out with the target; "Direction" "Left", "Right", "Top" or "Bottom", default "Left"). The
// other transitions of the video output ("Flip", "Cube", "Twirl", "Spring", "Mosaic", "MotionDissolve",
// "MatrixZoom", "PageCurl", "PageFlip", "PageRoll", "PageRollCone", with the parameters the output
// reads) are drawn by the output's plug-in bundle, found in the engine's module folder through its
// entry ZTTransitionDrawingEntry. Any other name, or one of those without the bundle, draws a
// crossfade. The stock definitions are the resource "Transitions/Transitions.plist".
#pragma once

#include <QVariantMap>

#include <cstdint>

extern "C" {

struct ZTTransition;
typedef ZTTransition* ZTTransitionRef;

// A texture as the library reads it: the target (GL_TEXTURE_2D or GL_TEXTURE_RECTANGLE), the name, and
// the picture's extent in texture coordinates (a fraction of the texture for 2D textures, texels for
// rectangle textures).
struct ZTTextureRecord {
    uint32_t target;
    uint32_t name;
    float width;
    float height;
};

// The drawing a plug-in bundle lends the library: create (parameters; a handle or none), render
// (handle, source, target, advance 0 to 1, into the current viewport; OpenGL state restored) and delete.
struct ZTTransitionDrawing {
    void* (*create)(const QVariantMap* parameters);
    void (*render)(void* handle, const ZTTextureRecord* source, const ZTTextureRecord* target, float advance);
    void (*destroy)(void* handle);
};
typedef const ZTTransitionDrawing* (*ZTTransitionDrawingEntryProc)();

// None for a null dictionary.
ZTTransitionRef ZTTransition_Create(const QVariantMap* parameters);
// Draws the transition at the advance (clamped to 0..1; 0 shows the source, 1 the target) into the
// current viewport, the texture rows running from the top of the picture down. The OpenGL state it
// touches is restored before it returns. The last argument is kept for the callers and not used.
void ZTTransition_Render(ZTTransitionRef transition, const ZTTextureRecord* source, const ZTTextureRecord* target,
                         float advance, float unused);
void ZTTransition_Delete(ZTTransitionRef transition);

} // extern "C"

// Whether the name (compared without regard to case) is one of the video output's transitions that
// the library hands to the output's bundle.
bool ZTTransition_IsBundleDrawn(const QString& name);
