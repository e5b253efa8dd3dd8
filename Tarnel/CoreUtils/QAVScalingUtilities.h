// Conversions between unit coordinates (0 to 1 across the picture, which survive a change of
// resolution) and the pixels of a resolution; font sizes of text kept for a 480-line picture,
// scaled up or down for a resolution; and the horizontal pixel shape of the standard-definition and
// 1440-wide resolutions. All geometry is single precision, as the model keeps it.
#pragma once

#include "CoreUtils/VEZIUserPreferences.h"

#include <QVariantMap>

class DVDResolutionSpec;
class DVDStyledText;

struct QAVRect {
    VEZIPoint origin;
    VEZISize size;
    bool operator==(const QAVRect&) const = default;
};

class QAVScalingUtilities {
public:
    // The one instance; it has no state.
    static QAVScalingUtilities& sharedInstance();

    // Multiplies by the resolution's size and rounds each value to the nearest integer, halves away
    // from zero.
    QAVRect pixelRectFromUnitRect(const QAVRect& unitRect, const DVDResolutionSpec* resolution) const;
    VEZIPoint pixelPointFromUnitPoint(const VEZIPoint& unitPoint, const DVDResolutionSpec* resolution) const;
    // Divides without rounding; a width or height of 0 (or no resolution) logs an assertion and
    // divides by 1.
    QAVRect unitRectFromPixelRect(const QAVRect& pixelRect, const DVDResolutionSpec* resolution) const;
    VEZIPoint unitPointFromPixelPoint(const VEZIPoint& pixelPoint, const DVDResolutionSpec* resolution) const;
    // Through unit coordinates: the result is rounded once.
    QAVRect mapPixelRect(const QAVRect& pixelRect, const DVDResolutionSpec* from, const DVDResolutionSpec* to) const;

    // A copy with the font (kDVDFontAttribute) scaled by the resolution's text factor: multiplied
    // when up, divided otherwise.
    QVariantMap scaledAttributes(const QVariantMap& attributes, bool up, bool isNTSC,
                                 const DVDResolutionSpec* resolution) const;
    // A copy with every run's font scaled so.
    DVDStyledText scaledText(const DVDStyledText& text, bool up, bool isNTSC,
                             const DVDResolutionSpec* resolution) const;

    // 720 wide: 5/6 (NTSC 16:9), 45/64 (PAL 16:9), 10/9 (NTSC 4:3), 15/16 (PAL 4:3); 1440 wide and
    // 16:9: 3/4; everything else 1.
    float horizontalScaleFactorForResolution(const DVDResolutionSpec* resolution, bool is16x9) const;
    float palTextScaleFactor() const { return 1.2f; }
    // Height / 480 for 576, 720 and 1080 lines (1.2, 1.5, 2.25); 1 for any other height.
    float _resolutionFactor(bool isNTSC, const DVDResolutionSpec* resolution) const;

private:
    QAVScalingUtilities() = default;
};
