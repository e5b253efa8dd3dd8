#include "DVDUtils/ViewingTransform/QAVViewingTransform.h"

#include "DVDUtils/Rendering/QAVContentAdapter.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"

#include <cmath>
#include <functional>

namespace {
const char* const kQAVViewingTransformSource = "QAVViewingTransform";

QAVRect makeRect(float x, float y, float w, float h)
{
    return {{x, y}, {w, h}};
}

// The origin rounded down and the far edges up; an empty rectangle gives the zero rectangle.
QAVRect integralRect(const QAVRect& r)
{
    if (!(r.size.width > 0) || !(r.size.height > 0))
        return {};
    const float x = std::floor(r.origin.x), y = std::floor(r.origin.y);
    return makeRect(x, y, std::ceil(r.origin.x + r.size.width) - x, std::ceil(r.origin.y + r.size.height) - y);
}

// A surface without area has nothing to fit into: the transforms then show it as it is.
bool hasArea(const QAVRect& s)
{
    return s.size.width > 0 && s.size.height > 0;
}

// What the fitting steps need of the content.
struct ContentSize {
    float width = 0, height = 0;
    int32_t aspectCode = QAVContentAdapter::kPictureAspectSquare;
};

// The content's resolution; false without one (no disc).
bool resolutionOf(uint64_t oid, DVDProject* project, ContentSize* out)
{
    const QAVContentAdapter content(oid, project);
    const DVDResolutionSpecPtr spec = content.getResolutionSpec();
    if (!spec || spec->width() == 0 || spec->height() == 0)
        return false;
    out->width = float(spec->width());
    out->height = float(spec->height());
    out->aspectCode = content.getPictureAspectRatio();
    return true;
}
} // namespace

QAVViewingTransform::~QAVViewingTransform() = default;

// ---- Factory ----

std::unique_ptr<QAVViewingTransform> QAVViewingTransformFactory::createUsingClassName(const QString& className,
                                                                                      const QVariantMap& config)
{
    (void)config;
    using Maker = std::function<std::unique_ptr<QAVViewingTransform>()>;
    auto make = [](auto* tag) -> Maker {
        using T = std::remove_pointer_t<decltype(tag)>;
        return [] { return std::make_unique<T>(); };
    };
    // Only these surfaces have transforms; the order is the order of the checks.
    static const std::pair<const char*, Maker> kSurfaces[] = {
        {"VEZIPreviewView", make(static_cast<QAVPreviewTransform*>(nullptr))},
        {"VEZIMenuEditorView", make(static_cast<QAVMenuViewTransform*>(nullptr))},
        {"VEZISimulatorVideoView", make(static_cast<QAVPreviewSimulationTransform*>(nullptr))},
        {"SimulatorMenuView", make(static_cast<QAVMenuSimulationTransform*>(nullptr))},
        {"QAVOffscreenCanvas", make(static_cast<QAVOffscreenViewingTransform*>(nullptr))},
        {"QAVVideoMemoryCanvas", make(static_cast<QAVOffscreenViewingTransform*>(nullptr))},
        {"QAVSystemMemoryCanvas", make(static_cast<QAVOffscreenViewingTransform*>(nullptr))},
        {"QAVMediaPipelineCanvas", make(static_cast<QAVDeviceViewingTransform*>(nullptr))},
        {"QAVFullScreenOpenGLCanvas", make(static_cast<QAVFullScreenViewingTransform*>(nullptr))},
    };
    for (const auto& [name, maker] : kSurfaces)
        if (className == QLatin1String(name))
            return maker();
    return nullptr;
}

// ---- Shared state and fitting ----

void QAVFittingViewingTransform::init()
{
    mProjection = std::make_unique<QAVProjectionSpec>();
}

void QAVFittingViewingTransform::initWithFrame(const QAVRect& frame)
{
    mProjection = std::make_unique<QAVProjectionSpec>();
    _setWithRect(frame);
}

void QAVFittingViewingTransform::setProjection(double left, double right, double bottom, double top)
{
    if (mProjection)
        mProjection->setOrthoLeft(left, right, bottom, top, -1, 1);
}

void QAVFittingViewingTransform::_setWithRect(const QAVRect& r)
{
    mViewBounds = mViewport = r;
    setProjection(r.origin.x, r.origin.x + r.size.width, r.origin.y + r.size.height, r.origin.y);
}

void QAVFittingViewingTransform::fitToHeight(float W, float H, float par, float sw, float sh)
{
    const float vw = par * sh;
    const float vx = (sw - vw) * 0.5f;
    const float m = W / vw * vx;
    mViewport = makeRect(vx, 0, vw, sh);
    mViewBounds = makeRect(-m, 0, W + 2 * m, H);
    setProjection(0, W, 0, H);
}

void QAVFittingViewingTransform::fitToWidth(float W, float H, float par, float sw, float sh)
{
    const float vh = sw / par;
    const float vy = (sh - vh) * 0.5f;
    const float m = H / vh * vy;
    mViewport = makeRect(0, vy, sw, vh);
    mViewBounds = makeRect(0, -m, W, H + 2 * m);
    setProjection(0, W, 0, H);
}

VEZIPoint QAVFittingViewingTransform::flippedPoint(const VEZIPoint& p) const
{
    const QAVRect& b = mViewBounds;
    return {p.x, 2 * b.origin.y + b.size.height - p.y};
}

QAVRect QAVFittingViewingTransform::flippedRect(const QAVRect& r) const
{
    const QAVRect& b = mViewBounds;
    return makeRect(r.origin.x, 2 * b.origin.y + b.size.height - (r.origin.y + r.size.height), r.size.width,
                    r.size.height);
}

void QAVOutputModeViewingTransform::init()
{
    QAVFittingViewingTransform::init();
    mOutputDisplayMode = 2;
}

void QAVOutputModeViewingTransform::initWithFrame(const QAVRect& frame)
{
    QAVFittingViewingTransform::initWithFrame(frame);
    mOutputDisplayMode = 2;
}

bool QAVOutputModeViewingTransform::isEqualAspect(int32_t code) const
{
    return (code == QAVContentAdapter::kPictureAspect4x3 && (mOutputDisplayMode == 0 || mOutputDisplayMode == 1)) ||
           (code == QAVContentAdapter::kPictureAspect16x9 && mOutputDisplayMode == 2);
}

// ---- Offscreen ----

void QAVOffscreenViewingTransform::_setWithRect(const QAVRect& r)
{
    mViewBounds = mViewport = r;
    setProjection(r.origin.x, r.origin.x + r.size.width, r.origin.y, r.origin.y + r.size.height);
}

void QAVOffscreenViewingTransform::configureWithScreenRect(const QAVRect& s, uint64_t, DVDProject*)
{
    _setWithRect(s);
}

QAVRect QAVOffscreenViewingTransform::boundsRectFromDvd(const QAVRect& r) const
{
    return makeRect(r.origin.x, mViewBounds.size.height - (r.origin.y + r.size.height), r.size.width, r.size.height);
}

// ---- Menu editor ----

void QAVMenuViewTransform::configureWithScreenRect(const QAVRect& s, uint64_t oid, DVDProject* project)
{
    if (!project) {
        _setWithRect(s);
        return;
    }
    const QAVRect overlay = QAVDisplayGeometry(oid, project).getOverlayRect();
    mViewBounds = overlay;
    mViewport = makeRect(0, 0, s.size.width, s.size.height);
    setProjection(0, overlay.size.width, 0, overlay.size.height);
}

// ---- Simulator's menu view ----

void QAVMenuSimulationTransform::configureWithScreenRect(const QAVRect& s, uint64_t oid, DVDProject* project)
{
    ContentSize c;
    if (!project || !hasArea(s) || !resolutionOf(oid, project, &c)) {
        _setWithRect(s);
        return;
    }
    const float sw = s.size.width, sh = s.size.height;
    if (isEqualAspect(c.aspectCode)) {
        mViewport = makeRect(0, 0, sw, sh);
        mViewBounds = makeRect(0, 0, c.width, c.height);
        setProjection(0, c.width, 0, c.height);
        return;
    }
    const QAVContentAdapter content(oid, project);
    const float par = c.aspectCode == QAVContentAdapter::kPictureAspectSquare
                          ? c.width / c.height
                          : float(QAVContentAdapter::pictureAspectRatioFloat(c.aspectCode));
    const bool fourThreeOutput = mOutputDisplayMode == 0 || mOutputDisplayMode == 1;
    if (!fourThreeOutput || content.displayIsPanScan() || (content.displayIsEither() && mOutputDisplayMode == 0))
        fitToHeight(c.width, c.height, par, sw, sh);
    else
        fitToWidth(c.width, c.height, par, sw, sh);
}

// ---- Media-pipeline canvas ----

bool QAVDeviceViewingTransform::configureForDevice(const QAVRect& s, uint64_t oid, DVDProject* project)
{
    ContentSize c;
    if (!resolutionOf(oid, project, &c))
        return false;
    const float sw = s.size.width, sh = s.size.height;
    if (isEqualAspect(c.aspectCode)) {
        mViewport = makeRect(0, 0, sw, sh);
        mViewBounds = makeRect(0, 0, c.width, c.height);
        setProjection(0, c.width, 0, c.height);
        return true;
    }
    const float par = float(QAVContentAdapter::pictureAspectRatioFloat(c.aspectCode));
    const bool fourThreeOutput = mOutputDisplayMode == 0 || mOutputDisplayMode == 1;
    if (fourThreeOutput && (QAVContentAdapter(oid, project).displayIsLetterBox() || mOutputDisplayMode == 1))
        fitToWidth(c.width, c.height, par, sw, sh);
    else
        fitToHeight(c.width, c.height, par, sw, sh);
    return true;
}

void QAVDeviceViewingTransform::configureWithScreenRect(const QAVRect& s, uint64_t oid, DVDProject* project)
{
    if (!project || !hasArea(s) || !configureForDevice(s, oid, project))
        _setWithRect(s);
}

// ---- Full screen ----

bool QAVFullScreenViewingTransform::_squarePixelDeviceWithScreenRect(const QAVRect& s, uint64_t oid,
                                                                     DVDProject* project)
{
    ContentSize c;
    if (!resolutionOf(oid, project, &c))
        return false;
    const float sw = s.size.width, sh = s.size.height;
    const float par = float(QAVContentAdapter::pictureAspectRatioFloat(c.aspectCode));
    if (sw / sh > par)
        fitToHeight(c.width, c.height, par, sw, sh);
    else
        fitToWidth(c.width, c.height, par, sw, sh);
    return true;
}

void QAVFullScreenViewingTransform::configureWithScreenRect(const QAVRect& s, uint64_t oid, DVDProject* project)
{
    if (!project || !hasArea(s)) {
        _setWithRect(s);
        return;
    }
    const bool done = s.size.width == 720.0f ? _rectPixelDeviceWithScreenRect(s, oid, project)
                                             : _squarePixelDeviceWithScreenRect(s, oid, project);
    if (!done)
        _setWithRect(s);
}

// ---- Simulator's video view ----

struct QAVPreviewSimulationTransform::Fit {
    float vw, vh; // the content's displayed size
    double par;
    float sw, sh;
    QAVContentAdapter content;
};

void QAVPreviewSimulationTransform::configureWithScreenRect(const QAVRect& s, uint64_t oid, DVDProject* project)
{
    if (!project || !isValidOID(oid) || !hasArea(s)) {
        _setWithRect(s);
        return;
    }
    const QAVRect overlay = QAVDisplayGeometry(oid, project).getOverlayRect();
    const QAVContentAdapter content(oid, project);
    const Fit fit{overlay.size.width, overlay.size.height, content.getPictureAspectRatioFloat(), s.size.width,
                  s.size.height, content};
    mViewport = makeRect(0, 0, fit.sw, fit.sh);
    if (isEqualAspect(content.getPictureAspectRatio()))
        _handleEqualAspectRatiosWith(fit);
    else if (mOutputDisplayMode == 0 || mOutputDisplayMode == 1)
        _handle16x9To4x3OutputWith(fit);
    else
        _handle4x3To16x9OutputWith(fit);
}

void QAVPreviewSimulationTransform::_handleEqualAspectRatiosWith(const Fit& fit)
{
    mViewBounds = makeRect(0, 0, fit.vw, fit.vh);
    setProjection(0, fit.vw, 0, fit.vh);
}

void QAVPreviewSimulationTransform::_handle16x9To4x3OutputWith(const Fit& fit)
{
    if (fit.content.displayIsPanScan() || (fit.content.displayIsEither() && mOutputDisplayMode == 0))
        _panScanWith(fit);
    else
        _letterBoxWith(fit);
}

void QAVPreviewSimulationTransform::_handle4x3To16x9OutputWith(const Fit& fit)
{
    // Pillarboxing a 4:3 picture on a wide surface is the pan-and-scan arithmetic.
    _panScanWith(fit);
}

void QAVPreviewSimulationTransform::_panScanWith(const Fit& fit)
{
    const float product = fit.vw * fit.sw;
    const double bw = double(product) / (double(fit.sh) * fit.par);
    const double left = (fit.vw - bw) * 0.5;
    setProjection(left, left + bw, 0, fit.vh);
    mViewBounds = makeRect(float(left), 0, float(bw), fit.vh);
}

void QAVPreviewSimulationTransform::_letterBoxWith(const Fit& fit)
{
    const float product = fit.vh * fit.sh;
    const double bh = fit.par * (double(product) / fit.sw);
    const double bottom = (fit.vh - bh) * 0.5;
    setProjection(0, fit.vw, bottom, bottom + bh);
    mViewBounds = makeRect(0, float(bottom), fit.vw, float(bh));
}

// ---- The viewer ----

bool QAVPreviewTransform::_aspectRatioCorrectFor(uint64_t oid, DVDProject* project)
{
    const int32_t classID = DVDVisualContentInterface(*project).getClassID(oid);
    return classID == eDVDAudioAsset_CLASSID || classID == eDVDPictureAsset_CLASSID;
}

void QAVPreviewTransform::configureWithScreenRect(const QAVRect& s, uint64_t oid, DVDProject* project)
{
    if (!project || !hasArea(s)) {
        _setWithRect(s);
        return;
    }
    const float sw = s.size.width, sh = s.size.height;
    const float A = sw / sh;
    VEZISize video{1, 1};
    float P = 1.0f;
    if (isValidOID(oid)) {
        video = QAVDisplayGeometry(oid, project).getOverlayRect().size;
        P = float(QAVContentAdapter(oid, project).getPictureAspectRatioFloat());
    } else if (DVDResolutionSpecPtr spec = DVDVisualContentInterface(*project).getDefaultResolutionSpec()) {
        video = {float(spec->width()), float(spec->height())};
        P = video.height > 0 ? video.width / video.height : 1.0f;
    }
    if (!(video.height > 0) || !(video.width > 0)) {
        // A picture without size (an asset whose picture is missing): shown as one pixel rather
        // than dividing by zero.
        DVDModelAssert(video.height > 0 && video.width > 0, kQAVViewingTransformSource);
        video = {1, 1};
    }
    const float vw = video.width, vh = video.height;
    const float S = vw / vh;
    const float D = mSquarePixels || _aspectRatioCorrectFor(oid, project) ? S : P;
    const float px = D / S;

    QAVRect b;
    if (vh * D < sw && vh < sh) {
        b = makeRect((vw - sw / px) * 0.5f, (vh - sh) * 0.5f, sw / px, sh);
    } else if (D >= A) {
        const float h = vw / A * px;
        b = makeRect(0, (vh - h) * 0.5f, vw, h);
    } else {
        const float w = A * vh / px;
        b = makeRect((vw - w) * 0.5f, 0, w, vh);
    }
    mViewBounds = integralRect(b);
    mViewport = integralRect(s);
    mViewport.origin = {0, 0};
    setProjection(mViewBounds.origin.x, mViewBounds.origin.x + mViewBounds.size.width, mViewBounds.origin.y,
                  mViewBounds.origin.y + mViewBounds.size.height);
}
