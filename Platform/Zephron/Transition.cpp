#include "Zephron/ZephronTransition.h"

#include "ZephronInternal.h"

#include <QDir>

#include <dlfcn.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

namespace {

enum class TransitionKind { Crossfade, Wipe, Move, Bundle };

// The video output's transitions that this library does not draw itself.
constexpr const char* kBundleDrawn[] = {"Flip",       "Cube",     "Twirl",    "Spring",   "Mosaic",      "MotionDissolve",
                                        "MatrixZoom", "PageCurl", "PageFlip", "PageRoll", "PageRollCone"};

// The first bundle of the engine's module folder that lends its transition drawing, looked up once
// and kept loaded for the life of the process; none when no bundle does.
const ZTTransitionDrawing* bundleDrawing()
{
    static const ZTTransitionDrawing* const drawing = []() -> const ZTTransitionDrawing* {
        const QDir dir(ZephronInternal::modulesFolder());
        for (const QString& file : dir.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name)) {
            const QByteArray path = dir.absoluteFilePath(file).toLocal8Bit();
            void* library = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
            if (!library)
                continue;
            auto entry = reinterpret_cast<ZTTransitionDrawingEntryProc>(dlsym(library, "ZTTransitionDrawingEntry"));
            const ZTTransitionDrawing* found = entry ? entry() : nullptr;
            if (found && found->create && found->render && found->destroy)
                return found;
            dlclose(library);
        }
        return nullptr;
    }();
    return drawing;
}

// Where the target comes from: the unit step of its offset, in normalised device coordinates.
struct Direction {
    float dx;
    float dy;
};

Direction parseDirection(const QVariant& value)
{
    const QString text = value.toString();
    if (text.compare(QLatin1String("Right"), Qt::CaseInsensitive) == 0)
        return {-1, 0};
    if (text.compare(QLatin1String("Top"), Qt::CaseInsensitive) == 0)
        return {0, -1};
    if (text.compare(QLatin1String("Bottom"), Qt::CaseInsensitive) == 0)
        return {0, 1};
    return {1, 0}; // "Left" and anything else: the target enters from the right, moving left
}

bool flag(const QVariantMap& parameters, const char* key)
{
    return parameters.value(QLatin1String(key)).toBool();
}

// One texture drawn over the NDC rectangle (x0, y0)-(x1, y1), the texture's top row at y1.
void drawQuad(const ZTTextureRecord& texture, float x0, float y0, float x1, float y1, float s0 = 0, float s1 = 1)
{
    if (texture.name == 0)
        return;
    glEnable(texture.target);
    glBindTexture(texture.target, texture.name);
    const float w = texture.width;
    const float h = texture.height;
    glBegin(GL_QUADS);
    glTexCoord2f(s0 * w, h);
    glVertex2f(x0, y0);
    glTexCoord2f(s1 * w, h);
    glVertex2f(x1, y0);
    glTexCoord2f(s1 * w, 0);
    glVertex2f(x1, y1);
    glTexCoord2f(s0 * w, 0);
    glVertex2f(x0, y1);
    glEnd();
    glDisable(texture.target);
}

} // namespace

struct ZTTransition {
    TransitionKind kind = TransitionKind::Crossfade;
    bool fadeThroughBlack = false;
    bool push = false;
    Direction direction {1, 0};
    void* bundleHandle = nullptr; // the bundle's transition, for TransitionKind::Bundle
};

bool ZTTransition_IsBundleDrawn(const QString& name)
{
    for (const char* known : kBundleDrawn)
        if (name.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

extern "C" {

ZTTransitionRef ZTTransition_Create(const QVariantMap* parameters)
{
    if (!parameters)
        return nullptr;
    auto* transition = new ZTTransition;
    const QString name = parameters->value(QStringLiteral("InternalName")).toString();
    if (name == QLatin1String("Wipe"))
        transition->kind = TransitionKind::Wipe;
    else if (name == QLatin1String("Move"))
        transition->kind = TransitionKind::Move;
    transition->fadeThroughBlack = flag(*parameters, "FadeThroughBlack");
    transition->push = flag(*parameters, "Push");
    transition->direction = parseDirection(parameters->value(QStringLiteral("Direction")));
    if (ZTTransition_IsBundleDrawn(name)) {
        if (const ZTTransitionDrawing* drawing = bundleDrawing())
            transition->bundleHandle = drawing->create(parameters);
        if (transition->bundleHandle)
            transition->kind = TransitionKind::Bundle;
    }
    return transition;
}

void ZTTransition_Render(ZTTransitionRef transition, const ZTTextureRecord* source, const ZTTextureRecord* target,
                         float advance, float /*unused*/)
{
    if (!transition || !source || !target)
        return;
    const float a = std::isnan(advance) ? 0.0f : std::clamp(advance, 0.0f, 1.0f);
    if (transition->kind == TransitionKind::Bundle) {
        bundleDrawing()->render(transition->bundleHandle, source, target, a);
        return;
    }

    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_TEXTURE_BIT | GL_TRANSFORM_BIT |
                 GL_SCISSOR_BIT);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE);
    glDisable(GL_BLEND);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    // Black under everything, within the viewport only (a clear would reach past it).
    glColor4f(0, 0, 0, 1);
    glRectf(-1, -1, 1, 1);

    switch (transition->kind) {
    case TransitionKind::Bundle:
    case TransitionKind::Crossfade:
        if (transition->fadeThroughBlack) {
            const bool first = a < 0.5f;
            const float level = first ? 1.0f - 2.0f * a : 2.0f * a - 1.0f;
            glColor4f(level, level, level, 1.0f);
            drawQuad(first ? *source : *target, -1, -1, 1, 1);
        } else {
            glColor4f(1, 1, 1, 1);
            drawQuad(*source, -1, -1, 1, 1);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glColor4f(1, 1, 1, a);
            drawQuad(*target, -1, -1, 1, 1);
        }
        break;
    case TransitionKind::Wipe: {
        // The target is uncovered from the side it comes from; the two parts meet at the edge.
        glColor4f(1, 1, 1, 1);
        drawQuad(*source, -1, -1, 1, 1);
        const Direction d = transition->direction;
        glEnable(GL_SCISSOR_TEST);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        const int w = viewport[2];
        const int h = viewport[3];
        const int covered = int(std::lround(a * float(d.dx != 0 ? w : h)));
        if (d.dx > 0)
            glScissor(viewport[0] + w - covered, viewport[1], covered, h);
        else if (d.dx < 0)
            glScissor(viewport[0], viewport[1], covered, h);
        else if (d.dy > 0)
            glScissor(viewport[0], viewport[1], w, covered);
        else
            glScissor(viewport[0], viewport[1] + h - covered, w, covered);
        drawQuad(*target, -1, -1, 1, 1);
        break;
    }
    case TransitionKind::Move: {
        const Direction d = transition->direction;
        const float ox = 2.0f * (1.0f - a) * d.dx;
        const float oy = 2.0f * (1.0f - a) * d.dy;
        glColor4f(1, 1, 1, 1);
        if (transition->push)
            drawQuad(*source, ox - 2.0f * d.dx - 1, oy - 2.0f * d.dy - 1, ox - 2.0f * d.dx + 1, oy - 2.0f * d.dy + 1);
        else
            drawQuad(*source, -1, -1, 1, 1);
        drawQuad(*target, ox - 1, oy - 1, ox + 1, oy + 1);
        break;
    }
    }

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glPopAttrib();
}

void ZTTransition_Delete(ZTTransitionRef transition)
{
    if (transition && transition->bundleHandle)
        bundleDrawing()->destroy(transition->bundleHandle);
    delete transition;
}

} // extern "C"
