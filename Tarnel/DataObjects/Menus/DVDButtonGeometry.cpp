// Where a button sits. The rectangle, the text offset and the content offset are stored in unit
// coordinates (the picture is the unit square, x to the right, y downward) so they survive a change
// of the disc's resolution; everything here answers and takes pixels of the button's resolution.
#include "DataObjects/Menus/DVDButton.h"

#include "CoreUtils/QAVScalingUtilities.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Menus/DVDButtonParent.h"
#include "DataObjects/Tracks/DVDClipRoles.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"

#include <cmath>

namespace {
const char* const kDVDButtonGeometrySource = "DataObjects/DVDButton";

QAVRect toQAV(const QRectF& r)
{
    return {{float(r.x()), float(r.y())}, {float(r.width()), float(r.height())}};
}

QRectF fromQAV(const QAVRect& r)
{
    return QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height);
}

// Expanded outward to whole pixels.
QRectF integral(const QRectF& r)
{
    if (r.width() <= 0 || r.height() <= 0)
        return QRectF();
    const double x0 = std::floor(r.left()), y0 = std::floor(r.top());
    return QRectF(x0, y0, std::ceil(r.right()) - x0, std::ceil(r.bottom()) - y0);
}

// The union, where an empty rectangle adds nothing.
QRectF unite(const QRectF& a, const QRectF& b)
{
    if (a.width() <= 0 || a.height() <= 0)
        return b;
    if (b.width() <= 0 || b.height() <= 0)
        return a;
    return a.united(b);
}

// Keeps [origin, origin + size] inside [0, 1]; a size beyond the picture becomes the picture.
void clampIntoUnit(double& origin, double& size)
{
    if (size >= 1.0) {
        origin = 0;
        size = 1.0;
        return;
    }
    origin = std::max(0.0, origin);
    if (origin + size > 1.0)
        origin = 1.0 - size;
}
} // namespace

// ---- Resolution and conversions ----

DVDResolutionSpecPtr DVDButton::_resolutionSpecFromParent() const
{
    DVDResolutionSpecPtr found;
    const DVDButtonParentP* owner = getButtonParent();
    if (owner && owner->isMenu()) {
        if (const auto* menu = dynamic_cast<const DVDTransitionMenuP*>(owner->buttonParentObject()))
            found = menu->getResolutionSpec();
    } else {
        const Tarnelobject* holder = getParentOfType(eDVDSlideShow_CLASSID);
        if (!holder)
            holder = getParentOfType(eDVDTrack_CLASSID);
        if (const auto* track = dynamic_cast<const DVDClipTrackP*>(holder))
            found = track->getResolutionSpec();
    }
    const DVDStandard* standard = nullptr;
    bool ntsc = true;
    if (getProject() && getProject()->getDisk()) {
        DVDDiskInterface disc(*getProject());
        standard = disc.getDVDStandard();
        ntsc = disc.isNTSC();
    }
    if (!found)
        if (const DVDStandard* first = DVDStandardVersion1::sharedInstance(ntsc))
            found = first->resolutionSpecDefault();
    if (!found)
        DVDModelAssertText("resSpec", kDVDButtonGeometrySource);
    return standard && found ? standard->resolutionSpecWithD1LowerBounds(found) : found;
}

QRectF DVDButton::_getUnscaledRect() const
{
    const DVDProperty* p = getProperty(kInspectList, m_RectPropertyID);
    return p ? p->currentValueForMessage().toRectF() : QRectF();
}

QPointF DVDButton::_getUnscaledTextPos() const
{
    const DVDProperty* p = getProperty(kInspectList, m_TextPositionPropertyID);
    return p ? p->currentValueForMessage().toPointF() : QPointF();
}

QPointF DVDButton::_getUnscaledContentAssetOffset() const
{
    const DVDProperty* p = getProperty(kInspectList, m_ButtonContentOffsetID);
    return p ? p->currentValueForMessage().toPointF() : QPointF();
}

QRectF DVDButton::_unitRectFromPixelRect(const QRectF& pixels, const DVDResolutionSpec* resolution) const
{
    return fromQAV(QAVScalingUtilities::sharedInstance().unitRectFromPixelRect(toQAV(pixels), resolution));
}

QRectF DVDButton::_unitRectFromPixelRect(const QRectF& pixels) const
{
    return _unitRectFromPixelRect(pixels, _resolutionSpecFromParent().get());
}

QRectF DVDButton::_pixelRectFromUnitRect(const QRectF& unit) const
{
    const auto resolution = _resolutionSpecFromParent();
    return fromQAV(QAVScalingUtilities::sharedInstance().pixelRectFromUnitRect(toQAV(unit), resolution.get()));
}

QPointF DVDButton::_unitPointFromPixelPoint(const QPointF& pixels, const DVDResolutionSpec* resolution) const
{
    const VEZIPoint p = QAVScalingUtilities::sharedInstance().unitPointFromPixelPoint(
        {float(pixels.x()), float(pixels.y())}, resolution);
    return QPointF(p.x, p.y);
}

QPointF DVDButton::_pixelPointFromUnitPoint(const QPointF& unit, const DVDResolutionSpec* resolution) const
{
    const VEZIPoint p =
        QAVScalingUtilities::sharedInstance().pixelPointFromUnitPoint({float(unit.x()), float(unit.y())}, resolution);
    return QPointF(p.x, p.y);
}

QPointF DVDButton::_unitPointFromPixelPoint(const QPointF& pixels) const
{
    return _unitPointFromPixelPoint(pixels, _resolutionSpecFromParent().get());
}

QPointF DVDButton::_pixelPointFromUnitPoint(const QPointF& unit) const
{
    return _pixelPointFromUnitPoint(unit, _resolutionSpecFromParent().get());
}

// ---- The rectangle ----

QRectF DVDButton::getRect() const
{
    return _pixelRectFromUnitRect(_getUnscaledRect());
}

void DVDButton::setRect(const QRectF& rect)
{
    setRect(rect, _resolutionSpecFromParent().get());
}

void DVDButton::setRect(const QRectF& rect, const DVDResolutionSpec* resolution)
{
    QRectF r = rect;
    if (mRectConstraint)
        r = mRectConstraint->validRectFromTarget(r, getRect());
    r.setWidth(std::max(kMinimumSide, r.width()));
    r.setHeight(std::max(kMinimumSide, r.height()));
    const QRectF u = _unitRectFromPixelRect(r, resolution);
    double x = u.x(), w = u.width(), y = u.y(), h = u.height();
    clampIntoUnit(x, w);
    clampIntoUnit(y, h);
    adapter().setRectProperty(getID(), QStringLiteral("ButtonRect"), QRectF(x, y, w, h));
}

void DVDButton::setInvertRect(const QRectF& rect)
{
    const auto resolution = _resolutionSpecFromParent();
    const double height = resolution ? resolution->height() : 0;
    setRect(QRectF(rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height()));
}

QRectF DVDButton::getInvertRect() const
{
    const auto resolution = _resolutionSpecFromParent();
    const double height = resolution ? resolution->height() : 0;
    const QRectF r = getRect();
    return QRectF(r.x(), height - r.y() - r.height(), r.width(), r.height());
}

QPointF DVDButton::getCenter() const
{
    const QRectF r = getRect();
    return QPointF(r.x() + r.width() * 0.5, r.y() + r.height() * 0.5);
}

void DVDButton::moveButtonOriginByOffset(QPointF offset)
{
    if (offset.isNull())
        return;
    setRect(getRect().translated(offset));
}

// ---- Bounds ----

QRectF DVDButton::textRect(const QRectF& r) const
{
    const QPointF offset = getTextPositionAsPoint();
    // Measured as the renderer measures the text it draws, so the bounds hold all of it.
    const auto resolution = _resolutionSpecFromParent();
    if (!resolution)
        return QRectF();
    const DVDStyledText text = getTextForRendering();
    const QSizeF size = DVDButtonInterface::calcTextSizeForString(&text, *resolution);
    const double tw = size.width(), th = size.height();
    double x = 0, y = 0;
    switch (getTextboxAlignment()) {
    case kTextBottom: x = r.x() + (r.width() - tw) * 0.5 + offset.x(); y = r.y() + r.height() + offset.y(); break;
    case kTextTop: x = r.x() + (r.width() - tw) * 0.5 + offset.x(); y = r.y() - th + offset.y(); break;
    case kTextRight: x = r.x() + r.width() + offset.x(); y = r.y() + (r.height() - th) * 0.5 + offset.y(); break;
    case kTextLeft: x = r.x() - tw + offset.x(); y = r.y() + (r.height() - th) * 0.5 + offset.y(); break;
    case kTextCenter:
        x = r.x() + (r.width() - tw) * 0.5 + offset.x();
        y = r.y() + (r.height() - th) * 0.5 + offset.y();
        break;
    default: break;
    }
    return integral(QRectF(x, y, tw, th));
}

QRectF DVDButton::getBounds() const
{
    QRectF r = getRect();
    if (isTextOnlyButton()) {
        // A text object is found by an 8-pixel strip at the side its text is aligned to.
        switch (getTextboxAlignment()) {
        case kTextRight: r.moveLeft(r.x() + r.width() - kMinimumSide); break;
        case kTextLeft: break;
        default: r.moveLeft(r.x() + r.width() * 0.5 - kMinimumSide / 2); break;
        }
        r.setWidth(kMinimumSide);
        return r;
    }
    if (!isDropZone() && isTextInHighlight())
        return unite(r, textRect(r));
    return r;
}

QRectF DVDButton::getBoundsForAlignment() const
{
    const QRectF r = getRect();
    if (isTextOnlyButton() || (!isDropZone() && isTextInHighlight()))
        return unite(r, textRect(r));
    return r;
}

// ---- Text and content offsets ----

QPointF DVDButton::getTextPositionAsPoint() const
{
    return _pixelPointFromUnitPoint(_getUnscaledTextPos());
}

void DVDButton::setTextPositionWithRelPos(QPointF pixels)
{
    adapter().setPointProperty(getID(), QStringLiteral("TextPosition"), _unitPointFromPixelPoint(pixels));
}

void DVDButton::setTextPositionWithRelPos(QPointF pixels, const DVDResolutionSpec* source)
{
    adapter().setPointProperty(getID(), QStringLiteral("TextPosition"), _unitPointFromPixelPoint(pixels, source));
}

void DVDButton::setTextPositionWithRelPosX(int16_t x, int16_t y)
{
    adapter().setPointProperty(getID(), QStringLiteral("TextPosition"), QPointF(x, y));
}

void DVDButton::setContentAssetOffset(QPointF offset)
{
    adapter().setPointProperty(getID(), QStringLiteral("ButtonContentAssetOffset"), offset);
}

// ---- Simulated displays of a track ----

QRectF DVDButton::getMarkerCorrectedRectForSimulationAspectRatio(int32_t mode) const
{
    QRectF r = getBounds();
    const auto* track = dynamic_cast<const DVDClipTrackP*>(getParentOfType(eDVDTrack_CLASSID));
    if (!track || mode == 2)
        return r;
    const DVDResolutionSpecPtr spec = track->getResolutionSpec();
    if (!spec)
        return r;
    const int32_t aspect = track->getDisplayAspectRatio();
    if (mode == 0 && (aspect == 1 || aspect == 3)) {
        // Letterbox: the picture is squeezed to three quarters of the height between two bands.
        const double height = spec->height();
        const int32_t band = int32_t(height - height * 0.75) >> 1;
        r.setRect(r.x(), r.y() * 0.75 + band, r.width(), r.height() * 0.75);
    } else if (mode == 1 && (aspect == 2 || aspect == 3)) {
        // Pan and scan: the middle three quarters of the width fill the screen.
        const double width = spec->width();
        auto map = [width](double e) { return std::clamp((e - width * 0.5) / 0.75 + width * 0.5, 0.0, width); };
        const double left = map(r.x()), right = map(r.x() + r.width());
        r.setRect(left, r.y(), right - left, r.height());
    }
    return r;
}
