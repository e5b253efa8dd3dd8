// The transitions that move the pictures in space or bend them: flip, cube and spring under a
// perspective camera, the three page transitions and the page curl, the motion dissolve and the twirl.
// Each saves the enables and the state it changes and restores them, with the matrix stacks, before it
// returns, so that the patch's next frame starts from what it left.
#include "TransitionCatalogue.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Lumivane {

using namespace transitiondraw;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Saves the enables, lighting, culling, blending, texture and current state and the matrix mode, and
// brings them back when the draw ends; unit 0 is made active so that the texture matrix pushed is the
// one popped.
class SavedState {
public:
    SavedState()
    {
        glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_POLYGON_BIT | GL_TRANSFORM_BIT | GL_TEXTURE_BIT |
                     GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT);
        glActiveTexture(GL_TEXTURE0);
    }
    ~SavedState() { glPopAttrib(); }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;
};

void pushIdentity(GLenum mode)
{
    glMatrixMode(mode);
    glPushMatrix();
    glLoadIdentity();
}

// Pops projection, texture and model-view (model-view left current).
void popAll()
{
    for (GLenum mode : {GL_PROJECTION, GL_TEXTURE, GL_MODELVIEW}) {
        glMatrixMode(mode);
        glPopMatrix();
    }
}

// The frustum that makes the square at depth 0 fill the view from distance d, with the translation by
// −d on the model-view matrix or on the projection itself.
void pushCamera(float nearPlane, float farPlane, float distance, bool onProjection)
{
    pushIdentity(GL_PROJECTION);
    glFrustum(-0.1, 0.1, -0.1, 0.1, nearPlane, farPlane);
    if (onProjection)
        glTranslatef(0, 0, -distance);
    pushIdentity(GL_TEXTURE);
    pushIdentity(GL_MODELVIEW);
    if (!onProjection)
        glTranslatef(0, 0, -distance);
}

void pushOrthographic(double height)
{
    pushIdentity(GL_PROJECTION);
    glOrtho(-1, 1, -height, height, -1, 1);
    pushIdentity(GL_TEXTURE);
    pushIdentity(GL_MODELVIEW);
}

void bindScreenMapped(const OpenGLCapturedFrame& frame, uint32_t target, float angle)
{
    glBindTexture(target, frame.texture);
    glMatrixMode(GL_TEXTURE);
    ScreenMappedTextureMatrix(frame, angle);
    glMatrixMode(GL_MODELVIEW);
}

void vertexQuad(const float (*corners)[5])
{
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
        glTexCoord2f(corners[k][3], corners[k][4]);
        glVertex3f(corners[k][0], corners[k][1], corners[k][2]);
    }
    glEnd();
}

void screenMappedQuad()
{
    const float corners[4][5] = {{-1, -1, 0, -1, -1}, {-1, 1, 0, -1, 1}, {1, 1, 0, 1, 1}, {1, -1, 0, 1, -1}};
    vertexQuad(corners);
}

void clearToTransparentBlack()
{
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Straight directions only: RIGHT 0°, TOP 90°, LEFT 180°, BOTTOM 270°.
float straightAngle(TransitionDirection direction)
{
    return DirectionAngle(direction, false);
}

} // namespace

namespace transitionshape {

float EasedProgress(float progress)
{
    const float x = 2 * progress - 1;
    return 0.5f + 0.5f * std::sin(kPi / 2 * x);
}

PageCurl PageCurlAt(float p, float aspect, TransitionDirection direction, float initialFlipAngle)
{
    PageCurl c{};
    c.q = float(0.5 * (p + std::sin(std::numbers::pi * (p - 1) / 2)) + 0.5);
    c.gamma = initialFlipAngle * kPi / 180 * (1 - c.q);
    c.radius = std::max(0.5f - 0.4f * c.q, 0.2f);
    c.wrapAngle = std::min(2 * kPi * c.q, kPi);
    c.a = (direction == kDirectionBottom || direction == kDirectionTop) ? 1 / aspect : aspect;
    c.halfDiagonal = std::sqrt(c.a * c.a + 1);
    c.line = c.halfDiagonal * (1 - 2 * c.q);
    c.wrappedLength = c.radius * c.wrapAngle;
    return c;
}

float PageRollLine(float progress)
{
    return 2 - 4 * progress;
}

SpringPhase SpringPhaseAt(float p)
{
    if (p < 0.7f) {
        const float w = 1 - p;
        return {w, 10 * (1 - w), 0};
    }
    if (p < 0.8f)
        return {0.3f, 7, 0};
    const float q = (p - 0.8f) / 0.2f;
    return {q + 0.3f, 7, 2 * q};
}

float DissolveFade(float progress)
{
    return float(1 - std::cos(std::numbers::pi / 2 * progress));
}

int BlurCopies(int32_t motion)
{
    if (motion < 16 || motion > 18)
        return 0;
    const int n = motion - 15;
    return (2 * n + 1) * (2 * n + 1);
}

float DropletRippleHeight(float amplitude, float fade)
{
    float m = amplitude * 0.1f;
    if (fade < 0.1f)
        m *= 10 * fade;
    return m;
}

float TwirlSize(float eased, float scale)
{
    return (scale - 1) * std::sin(kPi * eased) + 1;
}

TwirlMix TwirlMixAt(float e)
{
    if (e < 0.33f)
        return {1, false};
    if (e >= 0.66f)
        return {0, true};
    const float f = 1 - (e - 0.33f) / 0.33f;
    return {f > 0 ? f : 0, f < 1};
}

} // namespace transitionshape

using namespace transitionshape;

// ---- Flip and cube ----

// Clear, camera, blend state and the turn by the direction, with the faces of one side culled;
// answers the direction angle.
float OpenGLTransitionTurning::beginTurn(uint32_t textureTarget, uint32_t culledFaces) const
{
    clearToTransparentBlack();
    const float d = CameraDistance, angle = straightAngle(Direction);
    pushCamera(0.1f * d, 10 * d, d, false);
    StandardBlendState(textureTarget);
    glRotatef(angle, 0, 0, 1);
    glEnable(GL_CULL_FACE);
    glCullFace(culledFaces);
    return angle;
}

void OpenGLTransitionFlip::Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination,
                                float p, uint32_t textureTarget, float)
{
    if (!source || !destination)
        return;
    SavedState saved;
    const float angle = beginTurn(textureTarget, GL_BACK);
    const float e = EasedProgress(p);
    const float x0 = 2 * e - 1, theta = kPi * e;
    const float x1 = x0 + 2 * std::cos(theta), z = -2 * std::sin(theta);
    const float b = Lighting ? std::fabs(e - 0.5f) + 0.5f : 1;
    glColor4f(b, b, b, 1);
    bindScreenMapped(*destination, textureTarget, angle);
    const float back[4][5] = {{x0, -1, 0, 1, -1}, {x0, 1, 0, 1, 1}, {x1, 1, z, -1, 1}, {x1, -1, z, -1, -1}};
    vertexQuad(back);
    bindScreenMapped(*source, textureTarget, angle);
    const float front[4][5] = {{x0, -1, 0, -1, -1}, {x1, -1, z, 1, -1}, {x1, 1, z, 1, 1}, {x0, 1, 0, -1, 1}};
    vertexQuad(front);
    popAll();
}

void OpenGLTransitionCube::Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination,
                                float p, uint32_t textureTarget, float)
{
    if (!source || !destination)
        return;
    SavedState saved;
    const float angle = beginTurn(textureTarget, GL_FRONT);
    const float e = EasedProgress(p);
    const float x0 = 2 * e - 1, theta = kPi * e / 2;
    const float cx = x0 + 2 * std::cos(theta), cz = -2 * std::sin(theta);
    const float dx = x0 - 2 * std::sin(theta), dz = -2 * std::cos(theta);
    const float bs = Lighting ? 1 - 0.7f * e : 1, bd = Lighting ? 0.3f + 0.7f * e : 1;
    bindScreenMapped(*source, textureTarget, angle);
    glColor4f(bs, bs, bs, 1);
    const float sourceFace[4][5] = {{x0, -1, 0, -1, -1}, {x0, 1, 0, -1, 1}, {cx, 1, cz, 1, 1}, {cx, -1, cz, 1, -1}};
    vertexQuad(sourceFace);
    bindScreenMapped(*destination, textureTarget, angle);
    glColor4f(bd, bd, bd, 1);
    const float destinationFace[4][5] = {{x0, -1, 0, 1, -1}, {dx, -1, dz, -1, -1}, {dx, 1, dz, -1, 1}, {x0, 1, 0, 1, 1}};
    vertexQuad(destinationFace);
    popAll();
}

// ---- Spring ----

void OpenGLTransitionSpring::Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination,
                                  float p, uint32_t textureTarget, float)
{
    if (!source || !destination)
        return;
    SavedState saved;
    const float d = CameraDistance, angle = straightAngle(Direction);
    pushCamera(0.1f * d, 10 * d, d, true);
    StandardBlendState(textureTarget);
    glRotatef(angle, 0, 0, 1);
    bindScreenMapped(*destination, textureTarget, angle);
    glColor4f(1, 1, 1, 1);
    screenMappedQuad();
    bindScreenMapped(*source, textureTarget, angle);
    const SpringPhase s = SpringPhaseAt(p);
    constexpr float kColumn = 1.0f / 80, kRow = 1.0f / 60;
    for (int i = 0; i < 80; ++i) {
        const float u0 = 2 * float(i) * kColumn - 1, u1 = 2 * float(i + 1) * kColumn - 1;
        const float a0 = s.twist * float(i) * kColumn, a1 = s.twist * float(i + 1) * kColumn;
        const float x0 = (u0 * s.width + s.width) - 1 + s.shift, x1 = (u1 * s.width + s.width) - 1 + s.shift;
        const float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        glBegin(GL_QUAD_STRIP);
        for (int j = 0; j <= 60; ++j) {
            const float v = 2 * float(j) * kRow - 1;
            glTexCoord2f(u0, v);
            glVertex3f(x0, c0 * v, s0 * v);
            glTexCoord2f(u1, v);
            glVertex3f(x1, c1 * v, s1 * v);
        }
        glEnd();
    }
    popAll();
}

// ---- Page flip, page roll and cone page roll ----

namespace {

struct Point2 {
    float x, z;
};

// A ribbon standing from y = −1 to 1 whose cross-section follows the cubic Bézier curve of the control
// polygon, textured by arc length along the curve and shaded by its slope to the light. The curve runs
// on past its end point until the length 1 is reached, in at most 999 bands.
void drawCurvedPage(Point2 p0, Point2 p1, Point2 p2, Point2 p3, int lightSide)
{
    const float lx = lightSide ? 0.15f : -0.15f, lz = lightSide ? -0.988686f : 0.988686f;
    Point2 previous = p0;
    float s0 = 0, g0 = 1, u = 0;
    for (int band = 0; band < 999; ++band) {
        u += 0.01f;
        const float m = 1 - u;
        const float b0 = m * m * m, b1 = 3 * u * m * m, b2 = 3 * u * u * m, b3 = u * u * u;
        const Point2 point{b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x, b0 * p0.z + b1 * p1.z + b2 * p2.z + b3 * p3.z};
        const float dx = point.x - previous.x, dz = point.z - previous.z;
        const float length = std::sqrt(dx * dx + dz * dz);
        const float s1 = s0 + length;
        const float g1 = length > 0 ? (lz * dx - lx * dz) / length + 0.5f : g0;
        glBegin(GL_QUAD_STRIP);
        for (int i = 0; i <= 60; ++i) {
            const float y = 2 * float(i) / 60 - 1;
            glColor4f(g0, g0, g0, 1);
            glTexCoord2f(s0, y);
            glVertex3f(previous.x, y, previous.z);
            glColor4f(g1, g1, g1, 1);
            glTexCoord2f(s1, y);
            glVertex3f(point.x, y, point.z);
        }
        glEnd();
        if (s1 > 1)
            break;
        previous = point;
        s0 = s1;
        g0 = g1;
    }
}

void texturedQuad(float s0, float t0, float s1, float t1, float x0, float x1)
{
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0);
    glVertex2f(x0, -1);
    glTexCoord2f(s0, t1);
    glVertex2f(x0, 1);
    glTexCoord2f(s1, t1);
    glVertex2f(x1, 1);
    glTexCoord2f(s1, t0);
    glVertex2f(x1, -1);
    glEnd();
}

// The frustum of both page rolls, the destination flat beneath, and the source's 50 by 50 mesh whose
// vertices the shape places from (x, y).
template <typename Shape>
void drawRoll(const OpenGLCapturedFrame& source, const OpenGLCapturedFrame& destination, uint32_t textureTarget,
              Shape shape)
{
    SavedState saved;
    pushIdentity(GL_PROJECTION);
    glFrustum(-0.1, 0.1, -0.1, 0.1, 0.1, 50);
    pushIdentity(GL_MODELVIEW);
    glTranslatef(0, 0, -1);
    StandardBlendState(textureTarget);
    glBindTexture(textureTarget, destination.texture);
    glColor4f(1, 1, 1, 1);
    FullScreenQuad(destination);
    glBindTexture(textureTarget, source.texture);
    for (int j = 0; j < 50; ++j) {
        glBegin(GL_QUAD_STRIP);
        for (int i = 0; i <= 50; ++i)
            for (int yy : {j, j + 1}) {
                const float x = 2 * float(i) / 50 - 1, y = 2 * float(yy) / 50 - 1;
                glTexCoord2f(source.extentS * float(i) / 50, source.extentT * float(yy) / 50);
                const auto [vx, vy, vz] = shape(x, y);
                glVertex3f(vx, vy, vz);
            }
        glEnd();
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

struct Vertex3 {
    float x, y, z;
};

} // namespace

void OpenGLTransitionPageFlip::Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination,
                                    float p, uint32_t textureTarget, float)
{
    if (!source || !destination)
        return;
    SavedState saved;
    glClear(GL_DEPTH_BUFFER_BIT);
    pushIdentity(GL_PROJECTION);
    glFrustum(-0.1, 0.1, -0.1, 0.1, 0.3, 150);
    glTranslatef(0, 0, -3);
    pushIdentity(GL_TEXTURE);
    pushIdentity(GL_MODELVIEW);
    StandardBlendState(textureTarget);

    // The halves lying on the table, darkened in the page's shadow.
    glBindTexture(textureTarget, destination->texture);
    const float b1 = std::min(2 * p + 0.5f, 1.0f);
    glColor4f(b1, b1, b1, 1);
    texturedQuad(0, 0, destination->extentS / 2, destination->extentT, -1, 0);
    glBindTexture(textureTarget, source->texture);
    const float b2 = std::min(2 * (1 - p) + 0.5f, 1.0f);
    glColor4f(b2, b2, b2, 1);
    texturedQuad(source->extentS / 2, 0, source->extentS, source->extentT, 0, 1);

    glEnable(GL_DEPTH_TEST);
    glColor4f(1, 1, 1, 1);
    glTexParameteri(textureTarget, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(textureTarget, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float border[4] = {0, 0, 0, 0};
    glTexParameterfv(textureTarget, GL_TEXTURE_BORDER_COLOR, border);

    const float alpha = kPi * (p - 0.5f), beta = alpha - 2 * p * (1 - p);
    const Point2 p0{0, 0}, p12{0.5f * std::sin(alpha), 0.5f * std::cos(alpha)}, p3{std::sin(beta), std::cos(beta)};
    glEnable(GL_CULL_FACE);

    // Front: the source's left half read from the middle outwards.
    glCullFace(GL_FRONT);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScalef(source->extentS / 2, source->extentT / 2, 1);
    glTranslatef(1, 1, 0);
    glScalef(-1, 1, 0);
    glMatrixMode(GL_MODELVIEW);
    drawCurvedPage(p0, p12, p12, p3, 1);

    // Back: the destination's right half.
    glCullFace(GL_BACK);
    glBindTexture(textureTarget, destination->texture);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScalef(destination->extentS / 2, destination->extentT / 2, 1);
    glTranslatef(1, 1, 0);
    glMatrixMode(GL_MODELVIEW);
    drawCurvedPage(p0, p12, p12, p3, 0);

    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    popAll();
}

void OpenGLTransitionPageRoll::Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination,
                                    float p, uint32_t textureTarget, float)
{
    if (!source || !destination)
        return;
    const float line = PageRollLine(p), c = std::cos(kPi / 6), n = std::sin(kPi / 6);
    drawRoll(*source, *destination, textureTarget, [=](float x, float y) {
        const float w = c * x + n * y, v = -n * x + c * y, u = w - line;
        if (u < 0)
            return Vertex3{x, y, 0};
        const float a = u / 0.2f;
        const float rolled = line + 0.2f * std::sin(a), z = 0.1f * (1 - std::cos(a));
        return Vertex3{c * rolled - n * v, n * rolled + c * v, z};
    });
}

void OpenGLTransitionPageRollCone::Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination,
                                        float p, uint32_t textureTarget, float)
{
    if (!source || !destination)
        return;
    const float line = PageRollLine(p), c = std::cos(kPi / 6), n = std::sin(kPi / 6);
    const float k = kPi / 40, sk = std::sin(k), ck = std::cos(k);
    drawRoll(*source, *destination, textureTarget, [=](float x, float y) {
        const float w = c * x + 0.75f * n * y, v = -n * x + 0.75f * c * y, u = w - line;
        if (u < 0)
            return Vertex3{x, y, 0};
        const float rho = std::sqrt(u * u + (v - 1) * (v - 1));
        const float r = rho + 0.2f * u;
        const float theta = std::atan(u / (1 - v)), phi = theta / sk;
        const float rolled = line + sk * r * std::sin(phi);
        const float along = 1 - r * ck * ck + sk * sk * r * std::cos(phi);
        const float z = sk * ck * r * (1 + std::cos(phi));
        return Vertex3{c * rolled - n * along, (n * rolled + c * along) / 0.75f, z};
    });
}

// ---- Page curl ----

void OpenGLTransitionPageCurl::Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination,
                                    float p, uint32_t textureTarget, float aspect)
{
    if (!source || !destination || !(aspect > 0))
        return;
    SavedState saved;
    const float d = CameraDistance;
    pushIdentity(GL_PROJECTION);
    glFrustum(-0.1, 0.1, -0.1, 0.1, 0.1 * d, 50 * d);
    pushIdentity(GL_MODELVIEW);
    glTranslatef(0, 0, -d);
    pushIdentity(GL_TEXTURE);
    glMatrixMode(GL_MODELVIEW);
    StandardBlendState(textureTarget);
    glDisable(GL_CULL_FACE);

    float angle = 0;
    switch (Direction) {
    case kDirectionBottom:
        angle = 90;
        break;
    case kDirectionRight:
        angle = 180;
        break;
    case kDirectionTop:
        angle = 270;
        break;
    default:
        break;
    }
    glRotatef(angle, 0, 0, 1);
    const PageCurl curl = PageCurlAt(p, aspect, Direction, InitialFlipAngle);

    bindScreenMapped(*destination, textureTarget, angle);
    glColor4f(1, 1, 1, 1);
    screenMappedQuad();

    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    if (Lighting) {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        const float position[4] = {0.8f, 0, 1, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
        const float front[4] = {1, 1, 1, 1}, back[4] = {0.4f, 0.4f, 0.4f, 1};
        glMaterialfv(GL_FRONT, GL_EMISSION, front);
        glMaterialfv(GL_BACK, GL_EMISSION, back);
    }
    bindScreenMapped(*source, textureTarget, angle);

    const float a = curl.a, sg = std::sin(curl.gamma), cg = std::cos(curl.gamma);
    const float sm = std::sin(curl.wrapAngle), cm = std::cos(curl.wrapAngle);
    for (int j = 0; j < 60; ++j) {
        glBegin(GL_QUAD_STRIP);
        for (int i = 0; i <= 80; ++i) {
            const float x = 2 * float(i) / 80 - 1;
            for (int row : {j + 1, j}) {
                const float y = 2 * float(row) / 60 - 1;
                const float w = a * x * cg + y * sg, v = y * cg - a * x * sg, u = w - curl.line;
                glTexCoord2f(x, y);
                if (u < 0) {
                    glNormal3f(0, 0, 1);
                    glVertex3f(x, y, 0);
                    continue;
                }
                float e, z, sb, cb;
                if (u < curl.wrappedLength) {
                    const float b = u / curl.radius;
                    sb = std::sin(b);
                    cb = std::cos(b);
                    e = curl.radius * sb;
                    z = curl.radius * (1 - cb);
                } else {
                    const float beyond = u - curl.wrappedLength;
                    e = cm * beyond + curl.radius * sm;
                    z = sm * beyond + curl.radius * (1 - cm);
                    sb = sm;
                    cb = cm;
                }
                const float lifted = curl.line + e;
                glNormal3f(-a * cg * sb, -sg * sb, -cb);
                glVertex3f((cg * lifted - sg * v) / a, cg * v + sg * lifted, z);
            }
        }
        glEnd();
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    popAll();
}

// ---- Motion dissolve ----

namespace {

// Alphas of stacked copies: each next copy x/(x + 1) of the one before, so that the stack averages them.
class CopyAlphas {
public:
    explicit CopyAlphas(float first) : next(first) {}
    float take()
    {
        const float x = next;
        next = x / (x + 1);
        return x;
    }

private:
    float next;
};

void drawDroplet(const OpenGLCapturedFrame& source, float amplitude, float c, float alpha, float aspect)
{
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScalef(source.extentS / 2, source.extentT / 2, 1);
    glTranslatef(1, 1, 0);
    glScalef(1 / aspect, 1, 1);
    glMatrixMode(GL_MODELVIEW);
    glScalef(1 / aspect, 1, 1);
    const float corner = std::sqrt(aspect * aspect + 1);
    const float m = DropletRippleHeight(amplitude, c);
    const float offset = -1.2f * (c * corner);
    struct Edge {
        float r, rho, h;
    };
    auto edge = [&](int k) {
        const float r = corner * float(k) / 40;
        if (k == 0)
            return Edge{0, 0, 0};
        const float f = 5 * kPi * (r + offset + 0.2f);
        // At f = 0 the limits keep the ripple continuous.
        const float shift = f != 0 ? m * std::sin(f) / f : m;
        const float slope = f != 0 ? 7 * m * (f * std::cos(f) - std::sin(f)) / (f * f) : 0;
        return Edge{r, std::max(r + shift, 0.0f), slope};
    };
    for (int k = 0; k < 40; ++k) {
        const Edge inner = edge(k), outer = edge(k + 1);
        glBegin(GL_QUAD_STRIP);
        for (int t = 0; t <= 150; ++t) {
            const float theta = 2 * kPi * float(t) / 150, ct = std::cos(theta), st = std::sin(theta);
            for (const Edge& ed : {inner, outer}) {
                const float shade = 1 + ed.h * ct;
                glColor4f(shade, shade, shade, alpha);
                glTexCoord2f(ed.r * ct, ed.r * st);
                glVertex2f(ed.rho * ct, ed.rho * st);
            }
        }
        glEnd();
    }
}

void drawWaveBlur(const OpenGLCapturedFrame& source, float amplitude, float c, CopyAlphas& alphas)
{
    glMatrixMode(GL_TEXTURE);
    ScreenMappedTextureMatrix(source, 0);
    glMatrixMode(GL_MODELVIEW);
    for (int k = 1; k <= 5; ++k) {
        glColor4f(1, 1, 1, alphas.take());
        const float m = c * (amplitude * 0.1f) / float(k);
        for (int j = 0; j < 60; ++j) {
            const float t0 = 2 * float(j) / 60 - 1, t1 = 2 * float(j + 1) / 60 - 1;
            const float y0 = t0 + m * std::sin(2 * kPi * t0 + 2 * kPi * c);
            const float y1 = t1 + m * std::sin(2 * kPi * t1 + 2 * kPi * c);
            glBegin(GL_QUAD_STRIP);
            for (int i = 0; i <= 80; ++i) {
                const float u = 2 * float(i) / 80 - 1, x = u + m * std::sin(2 * kPi * u + 3 * kPi * c);
                glTexCoord2f(u, t1);
                glVertex2f(x, y1);
                glTexCoord2f(u, t0);
                glVertex2f(x, y0);
            }
            glEnd();
        }
    }
}

void drawMeltdown(const OpenGLCapturedFrame& source, float amplitude, float c, CopyAlphas& alphas)
{
    glMatrixMode(GL_TEXTURE);
    ScreenMappedTextureMatrix(source, 0);
    glMatrixMode(GL_MODELVIEW);
    for (int k = 1; k <= 4; ++k) {
        const float x = alphas.take();
        const float s = (c * (2 * amplitude) / float(k)) * 0.5f;
        auto sag = [s](float u) { return s * (2 + std::sin(2 * kPi * u + 5 * kPi * std::cos(u) - 7 * kPi * std::sin(u))); };
        for (int i = 0; i < 80; ++i) {
            const float u0 = 2 * float(i) / 80 - 1, u1 = 2 * float(i + 1) / 80 - 1;
            const float d0 = sag(u0), d1 = sag(u1);
            glBegin(GL_QUAD_STRIP);
            for (int r = 0; r <= 60; ++r) {
                const float v = 2 * float(r) / 60 - 1;
                const float g = std::min(1.0f, 5 * (1 - v));
                glColor4f(1, 1, 1, c < 0.1f ? x * (1 + 10 * c * (g - 1)) : x * g);
                glTexCoord2f(u0, v);
                glVertex2f(u0, v - d0);
                glTexCoord2f(u1, v);
                glVertex2f(u1, v - d1);
            }
            glEnd();
        }
    }
}

} // namespace

void OpenGLTransitionMotionDissolve::Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination,
                                          float p, uint32_t textureTarget, float aspect)
{
    if (!source || !destination || !(aspect > 0))
        return;
    SavedState saved;
    pushOrthographic(1);
    StandardBlendState(textureTarget);
    glBindTexture(textureTarget, destination->texture);
    glColor4f(1, 1, 1, 1);
    FullScreenQuad(*destination);
    glBindTexture(textureTarget, source->texture);
    const float c = DissolveFade(p), alpha = 1 - c, A = Amplitude;
    glColor4f(1, 1, 1, alpha);
    CopyAlphas alphas(alpha);
    const float g = 1 + A * c;
    switch (Motion) {
    case 8:
        glScalef(g, g, 1);
        FullScreenQuad(*source);
        break;
    case 9:
        glRotatef(-90 * A * c, 0, 0, 1);
        glScalef(g, g, 1);
        FullScreenQuad(*source);
        break;
    case 16:
    case 17:
    case 18: {
        // The copies make a square grid centred on the picture, one step apart.
        const int copies = BlurCopies(Motion), side = int(std::lround(std::sqrt(double(copies)))), n = side / 2;
        const float step = c * (A * 0.1f);
        for (int k = 0; k < copies; ++k) {
            glColor4f(1, 1, 1, alphas.take());
            glLoadIdentity();
            glTranslatef(float(k / side - n) * step, float(k % side - n) * step, 0);
            FullScreenQuad(*source);
        }
        if (1 - 7 * c > 0) {
            glColor4f(1, 1, 1, 1 - 7 * c);
            glLoadIdentity();
            FullScreenQuad(*source);
        }
        break;
    }
    case 32: {
        float z = g;
        for (int k = 0; k < 5; ++k) {
            glColor4f(1, 1, 1, alphas.take());
            z = std::max(0.9f * z, 1.0f);
            glLoadIdentity();
            glScalef(z, z, 1);
            FullScreenQuad(*source);
        }
        break;
    }
    case 33: {
        float q = c * (-90 * A);
        for (int k = 0; k < 5; ++k) {
            glColor4f(1, 1, 1, alphas.take());
            q *= 0.9f;
            glLoadIdentity();
            glScalef(g, g, 1);
            glRotatef(q, 0, 0, 1);
            FullScreenQuad(*source);
        }
        break;
    }
    case 34:
        drawWaveBlur(*source, A, c, alphas);
        break;
    case 35:
        drawMeltdown(*source, A, c, alphas);
        break;
    default:
        drawDroplet(*source, A, c, alpha, aspect);
        break;
    }
    popAll();
}

// ---- Twirl ----

void OpenGLTransitionTwirl::Draw(const OpenGLCapturedFrame* source, const OpenGLCapturedFrame* destination,
                                 float p, uint32_t textureTarget, float aspect)
{
    if (!source || !destination || !(aspect > 0))
        return;
    SavedState saved;
    const float height = 1 / aspect;
    clearToTransparentBlack();
    pushIdentity(GL_PROJECTION);
    glOrtho(-1, 1, -height, height, -1, 1);
    pushIdentity(GL_MODELVIEW);
    StandardBlendState(textureTarget);
    const float e = EasedProgress(p), z = TwirlSize(e, Scale);
    glRotatef(e * float(NumberOfRotations * 360), 0, 0, 1);
    glScalef(z, z, 1);
    auto quad = [&](const OpenGLCapturedFrame& frame, float alpha) {
        glBindTexture(textureTarget, frame.texture);
        glColor4f(1, 1, 1, alpha);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(-1, -height);
        glTexCoord2f(0, frame.extentT);
        glVertex2f(-1, height);
        glTexCoord2f(frame.extentS, frame.extentT);
        glVertex2f(1, height);
        glTexCoord2f(frame.extentS, 0);
        glVertex2f(1, -height);
        glEnd();
    };
    const TwirlMix mix = TwirlMixAt(e);
    if (mix.destination)
        quad(*destination, 1);
    if (mix.sourceAlpha > 0)
        quad(*source, mix.sourceAlpha);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

} // namespace Lumivane
