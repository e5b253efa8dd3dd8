// The track editor's metrics and colours: row heights, thumbnail sizes, clip-label colours and
// attributes, marker-type colours and the theme values of marker images. Class functions only.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <cstdint>

class VEZIProject;
class DVDMarker;

inline constexpr float kLargeStreamHeight = 58;
inline constexpr float kMediumStreamHeight = 38;
inline constexpr float kSmallStreamHeight = 28;
inline constexpr float kReducedStreamHeight = 18;
inline constexpr float kLargeThumbnailHeight = 48;
inline constexpr float kLarge16x9ThumbnailWidth = 85;
inline constexpr float kLarge4x3ThumbnailWidth = 64;
inline constexpr float kMediumThumbnailHeight = 30;
inline constexpr float kMedium16x9ThumbnailWidth = 53;
inline constexpr float kMedium4x3ThumbnailWidth = 40;
inline constexpr float kSmallThumbnailHeight = 20;
inline constexpr float kSmall16x9ThumbnailWidth = 36;
inline constexpr float kSmall4x3ThumbnailWidth = 27;

// What a clip label is drawn with: the kit's label font, middle truncation and a colour.
struct QAVClipLabelAttributes {
    QFont font;
    Qt::TextElideMode elideMode = Qt::ElideMiddle;
    QColor foregroundColor;
};

class QAVXHIMetricsHelper {
public:
    // 0: 18, 2: 38, 3: 58, any other index: 28.
    static float streamHeightFromIndex(int32_t index);
    static float largeStreamHeight() { return kLargeStreamHeight; }
    static float mediumStreamHeight() { return kMediumStreamHeight; }
    static float smallStreamHeight() { return kSmallStreamHeight; }
    // 0: reduced rows show no thumbnail.
    static float reducedStreamHeight() { return 0; }
    static float spaceBetweenThumbnailAndClipLabel() { return 3; }
    // 18 none; 38 medium; 58 large; any other height small.
    static QSizeF thumbnailSizeForStreamHeight(float height, bool aspectRatio16x9);

    // One shared set of attributes; only its colour changes per call.
    static const QAVClipLabelAttributes& textAttributesForClipIndex(int32_t index, int32_t themeState, bool isSelected);
    // White when selected or moved (state 2); else the index's label colour, fainter for the
    // disabled (4) and ghost (5) states. An index outside 0-7 is logged and drawn black.
    static QColor textColorForClipIndex(int32_t index, int32_t themeState, bool isSelected);

    // From the marker's type bits (1 chapter, 2 cell, 4 button highlight): 2 -> 2; 1, 3 -> 1;
    // 4, 6 -> 3; else 0 (other). 4 is the play cursor's colour.
    static int32_t markerTypeFromTypeBits(uint32_t typeBits);
    static int32_t markerTypeFromMarker(const DVDMarker* marker);
    // At alpha 0.75. A type outside 0-4 is logged and drawn in the colour of type 0.
    static QColor colorForMarkerType(int32_t markerType);
    // The theme value of a marker image by its type bits; 0 without a project or a valid id.
    static uint32_t themeValueForMarkerTypeBits(uint32_t typeBits);
    static uint32_t themeValueFromMarkerOID(DVDOID marker, VEZIProject* project);

    // A rectangle of the image's size in the frame's bottom-right corner (the maximum-y edge when
    // flipped); the zero rectangle without an image.
    static QRectF rectForImage(const QImage& image, bool isFlipped, const QRectF& frame);
};
