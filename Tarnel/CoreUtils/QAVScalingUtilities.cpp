#include "CoreUtils/QAVScalingUtilities.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDStyledTextProperty.h"

#include <QFont>
#include <cmath>

namespace {
const char* const kQAVScalingUtilitiesSource = "QAVScalingUtilities";

float widthOf(const DVDResolutionSpec* r)
{
    return r ? float(r->width()) : 0.0f;
}

float heightOf(const DVDResolutionSpec* r)
{
    return r ? float(r->height()) : 0.0f;
}

// The divisors of pixel-to-unit conversions: never 0.
float canvasWidth(const DVDResolutionSpec* r)
{
    const float canvasWidth = widthOf(r);
    DVDModelAssert(canvasWidth != 0.0f, kQAVScalingUtilitiesSource);
    return canvasWidth != 0.0f ? canvasWidth : 1.0f;
}

float canvasHeight(const DVDResolutionSpec* r)
{
    const float canvasHeight = heightOf(r);
    DVDModelAssert(canvasHeight != 0.0f, kQAVScalingUtilitiesSource);
    return canvasHeight != 0.0f ? canvasHeight : 1.0f;
}

QVariantMap withScaledFont(QVariantMap attributes, float factor, bool up)
{
    const auto it = attributes.find(kDVDFontAttribute);
    if (it == attributes.end() || !it->canConvert<QFont>())
        return attributes;
    QFont font = it->value<QFont>();
    // Sizes are single precision, so 20 pt scaled by 1.2 is exactly 24 and back exactly 20.
    const float size = float(font.pointSizeF());
    const float scaled = up ? size * factor : size / factor;
    if (scaled > 0.0f)
        font.setPointSizeF(double(scaled));
    *it = QVariant::fromValue(font);
    return attributes;
}
} // namespace

QAVScalingUtilities& QAVScalingUtilities::sharedInstance()
{
    static QAVScalingUtilities* const instance = new QAVScalingUtilities;
    return *instance;
}

QAVRect QAVScalingUtilities::pixelRectFromUnitRect(const QAVRect& u, const DVDResolutionSpec* r) const
{
    const float w = widthOf(r), h = heightOf(r);
    return {{std::round(u.origin.x * w), std::round(u.origin.y * h)},
            {std::round(u.size.width * w), std::round(u.size.height * h)}};
}

VEZIPoint QAVScalingUtilities::pixelPointFromUnitPoint(const VEZIPoint& u, const DVDResolutionSpec* r) const
{
    return {std::round(u.x * widthOf(r)), std::round(u.y * heightOf(r))};
}

QAVRect QAVScalingUtilities::unitRectFromPixelRect(const QAVRect& p, const DVDResolutionSpec* r) const
{
    const float w = canvasWidth(r), h = canvasHeight(r);
    return {{p.origin.x / w, p.origin.y / h}, {p.size.width / w, p.size.height / h}};
}

VEZIPoint QAVScalingUtilities::unitPointFromPixelPoint(const VEZIPoint& p, const DVDResolutionSpec* r) const
{
    return {p.x / canvasWidth(r), p.y / canvasHeight(r)};
}

QAVRect QAVScalingUtilities::mapPixelRect(const QAVRect& pixelRect, const DVDResolutionSpec* from,
                                          const DVDResolutionSpec* to) const
{
    return pixelRectFromUnitRect(unitRectFromPixelRect(pixelRect, from), to);
}

float QAVScalingUtilities::_resolutionFactor(bool, const DVDResolutionSpec* r) const
{
    const uint32_t height = r ? r->height() : 0;
    if (height == 576 || height == 720 || height == 1080)
        return float(height) / 480.0f;
    return 1.0f;
}

QVariantMap QAVScalingUtilities::scaledAttributes(const QVariantMap& attributes, bool up, bool isNTSC,
                                                  const DVDResolutionSpec* r) const
{
    const float f = _resolutionFactor(isNTSC, r);
    if (f == 0.0f) {
        DVDModelAssert(f != 0.0f, kQAVScalingUtilitiesSource);
        return attributes;
    }
    if (f == 1.0f)
        return attributes;
    return withScaledFont(attributes, f, up);
}

DVDStyledText QAVScalingUtilities::scaledText(const DVDStyledText& text, bool up, bool isNTSC,
                                              const DVDResolutionSpec* r) const
{
    DVDStyledText copy = text;
    const float resFactor = _resolutionFactor(isNTSC, r);
    if (resFactor == 0.0f) {
        DVDModelAssert(resFactor != 0.0f, kQAVScalingUtilitiesSource);
        return copy;
    }
    if (resFactor == 1.0f || text.isEmpty())
        return copy;
    // Runs are taken from the original, so re-joined runs of the copy cannot be scaled twice.
    for (const DVDStyledText::Run& run : text.runs())
        if (run.attributes.contains(kDVDFontAttribute))
            copy.setAttributes(run.start, run.length, withScaledFont(run.attributes, resFactor, up));
    return copy;
}

float QAVScalingUtilities::horizontalScaleFactorForResolution(const DVDResolutionSpec* r, bool is16x9) const
{
    if (!r)
        return 1.0f;
    if (r->width() == 720) {
        if (is16x9)
            return r->isNTSC() ? 720.0f / 864.0f : 720.0f / 1024.0f;
        return r->isNTSC() ? 720.0f / 648.0f : 720.0f / 768.0f;
    }
    if (r->width() == 1440 && is16x9)
        return 1440.0f / 1920.0f;
    return 1.0f;
}
