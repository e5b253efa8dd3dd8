#include "OpenGLRenderer.h"

#include "Layer.h"
#include "OpenGLCachedImage.h"
#include "PickIds.h"
#include "TransitionCatalogue.h"
#include "VideoOutput.h"

#include "Runtime/UserDefaults.h"
#include "Zephron/GLContextInterface.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <vector>

namespace Lumivane {

namespace {

// Feedback tokens and the values each takes in all (the token included), with 11 values a vertex.
constexpr int kVertexValues = 11;

int tokenLength(float token, const float* next, int remaining)
{
    switch (int(token)) {
    case GL_PASS_THROUGH_TOKEN:
        return 2;
    case GL_POINT_TOKEN:
    case GL_BITMAP_TOKEN:
    case GL_DRAW_PIXEL_TOKEN:
    case GL_COPY_PIXEL_TOKEN:
        return 1 + kVertexValues;
    case GL_LINE_TOKEN:
    case GL_LINE_RESET_TOKEN:
        return 1 + 2 * kVertexValues;
    case GL_POLYGON_TOKEN:
        return remaining > 1 ? 2 + kVertexValues * int(next[0]) : 2;
    default:
        return 1;
    }
}

void colorOf(uint32_t packed, float& red, float& green, float& blue, float& alpha)
{
    const float k = 1.0f / 255.0f;
    red = float((packed >> 16) & 0xFF) * k;
    green = float((packed >> 8) & 0xFF) * k;
    blue = float(packed & 0xFF) * k;
    alpha = float(packed >> 24) * k;
}

} // namespace

RendererDebugFlags& DebugFlags()
{
    static RendererDebugFlags flags = [] {
        const Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
        return RendererDebugFlags {defaults.boolForKey(QStringLiteral("ZephronVideoOutputDebugScale")),
                                   defaults.boolForKey(QStringLiteral("ZephronVideoOutputDebugRotate"))};
    }();
    return flags;
}

OpenGLRenderer::OpenGLRenderer(VideoOutput& output, const ZImageServicesAPI* imageServices, PatchSettings& settings)
    : mOutput(output), mImageServices(imageServices), mSettings(settings)
{
    DebugFlags();
}

OpenGLRenderer::~OpenGLRenderer()
{
    releaseTransition();
}

void OpenGLRenderer::releaseTransition()
{
    mCurrentTransition.reset();
    releaseFrames();
}

void OpenGLRenderer::releaseFrames()
{
    if (!mSourceFrame && !mDestinationFrame)
        return;
    auto* context = static_cast<Platform::GLContextInterface*>(mOutput.context());
    if (!context || context != mFrameContext || !context->makeCurrent()) {
        for (OpenGLCapturedFrame* frame : {mSourceFrame.get(), mDestinationFrame.get()})
            if (frame)
                frame->ForgetTexture();
    }
    mSourceFrame.reset();
    mDestinationFrame.reset();
    mFrameContext = nullptr;
}

bool OpenGLRenderer::makeCurrent()
{
    return mContext && mContext->makeCurrent();
}

void OpenGLRenderer::StartPerforming(COpaqueErrorReporter)
{
    mContext = static_cast<Platform::GLContextInterface*>(mOutput.context());
    mLimits = {};
    if (!makeCurrent())
        return;
    mImageContext = mContext;
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions && std::strstr(extensions, "GL_EXT_texture_rectangle")) {
        GLint size = 0;
        glGetIntegerv(kMaxRectangleTextureSize, &size);
        if (size > 0)
            mLimits.maxRectangleTextureSize = size;
    }
    const auto* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    if (mLimits.maxRectangleTextureSize == 0 && vendor && std::strstr(vendor, "ATI")) {
        LogLine("Detected an ATI Rage128, will use special texture management");
        mLimits.rage128Mode = true;
    }
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    if (size > 0)
        mLimits.maxTextureSize = size;
}

void OpenGLRenderer::StopPerforming()
{
    mContext = nullptr;
}

void OpenGLRenderer::GetViewportSize(float& width, float& height)
{
    width = height = 0;
    if (!makeCurrent())
        return;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    width = float(viewport[2]);
    height = float(viewport[3]);
}

void OpenGLRenderer::UpdateCachedImage(const ImageUpdate& update, CachedImage*& image, bool& uploaded)
{
    if (!makeCurrent())
        return;
    uploaded = false;
    const auto* description = static_cast<const ZPixelMap*>(update.pictureDescription);
    if (!update.picture || !description)
        return;
    const float* c = update.color;
    const bool simple = update.transform && update.transform->isScaleTranslate && c && c[0] == 1 && c[1] == 1 &&
                        c[2] == 1 && c[3] == 1;
    auto* cached = static_cast<OpenGLRendererCachedImage*>(image);
    if (cached && mLimits.rage128Mode && cached->IsRectangle() && !simple) {
        ReleaseCachedImage(cached);
        image = cached = nullptr;
    }
    if (!cached) {
        const bool hasMask = update.mask && update.maskDescription;
        const CachedImagePlan plan = PlanCachedImage(mLimits, uint32_t(std::max(description->width, 0)),
                                                     uint32_t(std::max(description->height, 0)),
                                                     description->pixelFormat, hasMask, simple, update.mipMapping);
        switch (plan.kind) {
        case CachedImageKind::None:
            return;
        case CachedImageKind::Rectangle:
            cached = new OpenGLRendererCachedImageRectangle(mImageServices, update.maskDescription != nullptr,
                                                            mLimits.rage128Mode, update.noClientStorage);
            break;
        case CachedImageKind::PowerOfTwoPremasked:
        case CachedImageKind::PowerOfTwoUnmasked:
            cached = new OpenGLRendererCachedImagePowerOfTwo(mImageServices, plan, *description,
                                                             plan.kind == CachedImageKind::PowerOfTwoUnmasked);
            break;
        }
        image = cached;
    }
    cached->Update(update, uploaded);
}

void OpenGLRenderer::ReleaseCachedImage(CachedImage* image)
{
    // Texture names belong to the context they were made in: they are deleted only with that context
    // current, and otherwise go with it rather than deleting another context's textures.
    auto* cached = static_cast<OpenGLRendererCachedImage*>(image);
    if (!cached)
        return;
    auto* context = static_cast<Platform::GLContextInterface*>(mOutput.context());
    if (!context || context != mImageContext || !context->makeCurrent())
        cached->ForgetTextures();
    delete cached;
}

float OpenGLRenderer::GetAlphaAt(CachedImage* image, float s, float t, bool useImageAlpha, bool pixelCoordinates)
{
    if (!image)
        return 1.0f;
    return static_cast<OpenGLRendererCachedImage*>(image)->GetAlphaAt(s, t, useImageAlpha, pixelCoordinates);
}

bool OpenGLRenderer::BeginFrame(bool& drawLayers)
{
    if (!makeCurrent())
        return false;
    // A frozen transition that is playing repaints the whole frame from its captures.
    drawLayers = !(mCurrentTransition && mFreezeDestination && !mStartPending && !mCaptureNextFrame);
    return mRedrawNeeded;
}

void OpenGLRenderer::SetupView(const float scissorRect[4])
{
    const float origin[2] = {0, 0};
    SetupProjection(scissorRect, false, origin);
}

void OpenGLRenderer::EndFrame()
{
    FinishFrame(false);
}

void OpenGLRenderer::SetupProjection(const float rect[4], bool picking, const float point[2])
{
    if (!makeCurrent())
        return;
    glScissor(GLint(rect[0]), GLint(rect[1]), GLsizei(rect[2]), GLsizei(rect[3]));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const float pixelAspect = mOutput.pixelAspect();
    const float a = viewport[3] != 0 ? pixelAspect * float(viewport[2]) / float(viewport[3]) : pixelAspect;
    const float half = a > 0 ? 0.1f / a : 0.1f;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    if (picking)
        gluPickMatrix(viewport[0] + point[0] * viewport[2], viewport[1] + (1 - point[1]) * viewport[3], 1, 1,
                      viewport);
    const RendererDebugFlags& debug = DebugFlags();
    if (debug.scale)
        glScalef(0.5f, 0.5f, 1);
    if (mOutput.flipVertical())
        glScalef(1, -1, 1);
    const float d = mSettings.CameraDistance;
    double nearPlane = d * 0.1, farPlane = d * 10.0, eye = d;
    if (d <= 0.0001f) {
        nearPlane = 0.00001;
        farPlane = 0.001;
        eye = 0.0001;
    }
    glFrustum(-0.1, 0.1, -half, half, nearPlane, farPlane);
    glTranslated(0, 0, -eye);
    if (debug.rotate) {
        glTranslated(0, 0, eye);
        const auto micros = uint32_t(std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
        const double phase = std::fmod(double(micros) * 0.000001 * 0.2, 1.0);
        const double angle = 2 * std::numbers::pi * phase;
        gluLookAt(eye * std::sin(angle), 0, eye * std::cos(angle), 0, 0, 0, 0, 1, 0);
    }
    glMatrixMode(GL_MODELVIEW);
}

void OpenGLRenderer::FinishFrame(bool picking)
{
    if (!makeCurrent())
        return;
    if (!picking) {
        const bool firstTransitionFrame = transitionStep();
        drawSafeArea();
        if (!firstTransitionFrame && !mOutput.noFlush())
            mContext->flush();
        // Once the frame after the last transition operation is drawn, an idle output stops redrawing.
        if (!mCurrentTransition && !mCaptureNextFrame)
            mRedrawNeeded = false;
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void OpenGLRenderer::drawSafeArea()
{
    const PatchSettings& s = mSettings;
    const float x = s.SafeAreaRect[0], y = s.SafeAreaRect[1], w = s.SafeAreaRect[2], h = s.SafeAreaRect[3];
    if (!s.TVSafeAreaEnabled || ((s.SafeAreaMaskColor >> 24) == 0 && (s.SafeAreaOutlineColor >> 24) == 0) ||
        (x <= 0 && y <= 0 && x + w >= 1 && y + h >= 1))
        return;
    glDisable(GL_TEXTURE_2D);
    glDisable(kTextureRectangleTarget);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0, 1, 0, 1);
    glTranslatef(0, 1, 0);
    glScalef(1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    float red, green, blue, alpha;
    if (s.SafeAreaMaskColor >> 24) {
        colorOf(s.SafeAreaMaskColor, red, green, blue, alpha);
        glColor4f(red, green, blue, alpha);
        const float bars[4][4][2] = {
            {{0, 0}, {0, y}, {1, y}, {1, 0}},
            {{0, 1}, {0, y + h}, {1, y + h}, {1, 1}},
            {{0, y}, {0, y + h}, {x, y + h}, {x, y}},
            {{x + w, y}, {x + w, y + h}, {1, y + h}, {1, y}},
        };
        glBegin(GL_QUADS);
        for (const auto& bar : bars)
            for (const auto& v : bar)
                glVertex2f(v[0], v[1]);
        glEnd();
    }
    if (s.SafeAreaOutlineColor >> 24) {
        colorOf(s.SafeAreaOutlineColor, red, green, blue, alpha);
        glColor4f(red, green, blue, alpha);
        glBegin(GL_LINE_LOOP);
        glVertex2f(x, y);
        glVertex2f(x, y + h);
        glVertex2f(x + w, y + h);
        glVertex2f(x + w, y);
        glEnd();
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void OpenGLRenderer::ClearBackground(uint32_t color, bool scissoring)
{
    if (!makeCurrent())
        return;
    if (scissoring)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
    float red, green, blue, alpha;
    colorOf(color, red, green, blue, alpha);
    glClearColor(red, green, blue, alpha);
    glClear(GL_COLOR_BUFFER_BIT);
}

void OpenGLRenderer::DrawImage(CachedImage* image, bool, const float color[4], bool scissoring, float aspect,
                               const MTransformationMatrix& transform, float pickId)
{
    if (!image || !(aspect > 0) || !makeCurrent())
        return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(transform.m);
    if (scissoring)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
    glPassThrough(pickId);
    const float extent = 1.0f / aspect;
    const double rect[4] = {-extent, -1.0, extent, 1.0};
    static_cast<OpenGLRendererCachedImage*>(image)->Draw(rect, color, mPicking);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glDisable(GL_SCISSOR_TEST);
}

void OpenGLRenderer::StartPicking(const float scissorRect[4], const float point[2])
{
    if (!mFeedback)
        mFeedback.reset(new (std::nothrow) float[kFeedbackValues]);
    // Without a context the pass records nothing; it stays a pass so that StopPicking ends it.
    if (mFeedback && makeCurrent()) {
        glFeedbackBuffer(kFeedbackValues, GL_3D_COLOR_TEXTURE, mFeedback.get());
        glRenderMode(GL_FEEDBACK);
    }
    mPicking = true;
    SetupProjection(scissorRect, true, point);
}

MLayer2DWithAlpha* OpenGLRenderer::StopPicking(bool mouseOver, float point[2])
{
    // Only a pass in progress has a projection to pop.
    if (!mPicking) {
        LogLine("Inconsistent call to StopPicking");
        return nullptr;
    }
    FinishFrame(true);
    mPicking = false;
    if (!mFeedback || !makeCurrent())
        return nullptr;
    const GLint count = glRenderMode(GL_RENDER);
    if (count < 0) {
        LogLine("OpenGL feedback buffer is too small for scene complexity");
        return nullptr;
    }
    const float* values = mFeedback.get();
    float current = 0;
    MLayer2DWithAlpha* result = nullptr;
    float hit[2] = {0, 0};
    for (GLint i = 0; i < count;) {
        const float token = values[i];
        if (int(token) == GL_PASS_THROUGH_TOKEN && i + 1 < count) {
            current = values[i + 1];
        } else if (int(token) == GL_POLYGON_TOKEN) {
            const int n = i + 1 < count ? int(values[i + 1]) : 0;
            // A polygon cut short by the buffer's end ends the walk as one without vertices does.
            if (n < 1 || i + 2 + kVertexValues * n > count)
                break;
            const float s = values[i + 2 + 7], t = values[i + 2 + 8];
            auto* layer = dynamic_cast<MLayer2DWithAlpha*>(FindLayerByPickId(current));
            if (layer && layer->PassesHitThreshold(this, s, t, mouseOver)) {
                result = layer;
                hit[0] = s;
                hit[1] = t;
            }
        }
        i += tokenLength(token, values + i + 1, count - i);
    }
    if (point) {
        point[0] = hit[0];
        point[1] = hit[1];
    }
    return result;
}

bool OpenGLRenderer::transitionStep()
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const GLint w = viewport[2], h = viewport[3];
    const GLint m = mLimits.maxRectangleTextureSize;
    const uint32_t target = m != 0 && !(w > m && h > m) ? kTextureRectangleTarget : GL_TEXTURE_2D;
    // Frames made in another context cannot be drawn here; the next captures start afresh.
    if ((mSourceFrame || mDestinationFrame) && mFrameContext != mContext)
        releaseFrames();
    bool first = false;
    if (mCurrentTransition && mTransitionValue <= 1.0f && mSourceFrame) {
        if (!mDestinationFrame)
            mDestinationFrame = std::make_unique<OpenGLCapturedFrame>();
        if (mStartPending || !mFreezeDestination) {
            mDestinationFrame->Capture(w, h, target);
            ++mDestinationCaptures;
        }
        first = mStartPending;
        mStartPending = false;
        const float pixelAspect = mOutput.pixelAspect();
        const float aspect = h != 0 ? pixelAspect * float(w) / float(h) : pixelAspect;
        // A frame whose copy never succeeded holds no picture to show.
        if (mSourceFrame->allocated && mDestinationFrame->allocated) {
            glDisable(GL_SCISSOR_TEST);
            mCurrentTransition->Draw(mSourceFrame.get(), mDestinationFrame.get(), mTransitionValue, target, aspect);
        }
    }
    if (mCaptureNextFrame) {
        if (!mSourceFrame)
            mSourceFrame = std::make_unique<OpenGLCapturedFrame>();
        mSourceFrame->Capture(w, h, target);
        mCaptureNextFrame = false;
    }
    mFrameContext = mContext;
    return first;
}

void OpenGLRenderer::Transition_CaptureNextFrame()
{
    mCaptureNextFrame = true;
    mRedrawNeeded = true;
}

void OpenGLRenderer::Transition_Stop()
{
    releaseTransition();
    mFreezeDestination = false;
    mStartPending = false;
    mRedrawNeeded = true;
}

void OpenGLRenderer::Transition_Start(const void* parameters, bool freezeDestination)
{
    mCurrentTransition = CreateTransition(static_cast<const QVariant*>(parameters));
    mFreezeDestination = freezeDestination;
    mRedrawNeeded = true;
    mStartPending = true;
}

void OpenGLRenderer::Transition_SetValue(float value)
{
    if (mCurrentTransition && value != mTransitionValue)
        mRedrawNeeded = true;
    mTransitionValue = value;
}

bool OpenGLRenderer::CopyPixels(int32_t width, int32_t height, int32_t rowBytes, void* pixels, bool yCbCr)
{
    if (!mContext || width <= 0 || height <= 0 || !pixels)
        return false;
    // Rows shorter than a picture row would be overrun.
    if (int64_t(rowBytes) < int64_t(width) * (yCbCr ? 2 : 4))
        return false;
    if (!makeCurrent())
        return false;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const auto w = uint32_t(std::max(viewport[2], 0)), h = uint32_t(std::max(viewport[3], 0));
    if (w == 0 || h == 0)
        return false;
    const uint32_t pitch = ReadBackPitch(w);
    std::vector<uint32_t> frame;
    try {
        frame.resize(size_t(pitch) * h);
    } catch (const std::bad_alloc&) {
        return false;
    }
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(pitch));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glReadPixels(viewport[0], viewport[1], GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, frame.data());
    glPopClientAttrib();
    ConvertReadBack(frame.data(), w, h, pitch, uint32_t(width), uint32_t(height), rowBytes,
                    static_cast<uint8_t*>(pixels), yCbCr);
    return true;
}

} // namespace Lumivane
