#include "Timeline/QAVXHIMetricsHelper.h"

#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QApplication>

namespace {

struct RGB {
    int r, g, b;
};
constexpr RGB kClipLabelColors[8] = {{0, 0, 0},   {31, 8, 77},  {8, 31, 77},  {8, 77, 36},
                                     {8, 71, 77}, {8, 63, 77},  {77, 42, 8},  {77, 65, 8}};
constexpr RGB kMarkerColors[5] = {{44, 46, 52}, {80, 0, 120}, {0, 94, 47}, {120, 60, 0}, {0, 4, 13}};
constexpr uint32_t kMarkerThemeValues[8] = {0, 2, 1, 5, 3, 4, 6, 7};

} // namespace

float QAVXHIMetricsHelper::streamHeightFromIndex(int32_t index)
{
    switch (index) {
    case 0:
        return kReducedStreamHeight;
    case 2:
        return kMediumStreamHeight;
    case 3:
        return kLargeStreamHeight;
    default:
        return kSmallStreamHeight;
    }
}

QSizeF QAVXHIMetricsHelper::thumbnailSizeForStreamHeight(float height, bool wide)
{
    if (height == kReducedStreamHeight)
        return QSizeF(0, 0);
    if (height == kMediumStreamHeight)
        return QSizeF(wide ? kMedium16x9ThumbnailWidth : kMedium4x3ThumbnailWidth, kMediumThumbnailHeight);
    if (height == kLargeStreamHeight)
        return QSizeF(wide ? kLarge16x9ThumbnailWidth : kLarge4x3ThumbnailWidth, kLargeThumbnailHeight);
    return QSizeF(wide ? kSmall16x9ThumbnailWidth : kSmall4x3ThumbnailWidth, kSmallThumbnailHeight);
}

const QAVClipLabelAttributes& QAVXHIMetricsHelper::textAttributesForClipIndex(int32_t index, int32_t themeState,
                                                                        bool isSelected)
{
    static QAVClipLabelAttributes attributes = [] {
        QAVClipLabelAttributes a;
        a.font = QApplication::font();
        a.font.setPointSizeF(9);
        a.elideMode = Qt::ElideMiddle;
        return a;
    }();
    attributes.foregroundColor = textColorForClipIndex(index, themeState, isSelected);
    return attributes;
}

QColor QAVXHIMetricsHelper::textColorForClipIndex(int32_t index, int32_t themeState, bool isSelected)
{
    if (isSelected || themeState == 2)
        return QColor(255, 255, 255);
    if (index < 0 || index > 7) {
        _TSAssertionToLog(TSAssertionObject(), "textColorForClipIndex:themeState:isSelected:", __func__, __FILE__,
                          __LINE__, QStringLiteral("Invalid theme index"));
        index = 0;
    }
    const RGB c = kClipLabelColors[index];
    const double alpha = themeState == 4 ? 0.5 : themeState == 5 ? 0.6 : 1.0;
    QColor color(c.r, c.g, c.b);
    color.setAlphaF(float(alpha));
    return color;
}

int32_t QAVXHIMetricsHelper::markerTypeFromTypeBits(uint32_t typeBits)
{
    switch (typeBits) {
    case 2:
        return 2;
    case 1:
    case 3:
        return 1;
    case 4:
    case 6:
        return 3;
    default:
        return 0;
    }
}

int32_t QAVXHIMetricsHelper::markerTypeFromMarker(const DVDMarker* marker)
{
    return marker ? markerTypeFromTypeBits(marker->typeBits()) : 0;
}

QColor QAVXHIMetricsHelper::colorForMarkerType(int32_t markerType)
{
    if (markerType < 0 || markerType > 4) {
        _TSAssertionToLog(TSAssertionObject(), "colorForMarkerType:", __func__, __FILE__, __LINE__,
                          QStringLiteral("Invalid marker type"));
        markerType = 0;
    }
    const RGB c = kMarkerColors[markerType];
    QColor color(c.r, c.g, c.b);
    color.setAlphaF(0.75f);
    return color;
}

uint32_t QAVXHIMetricsHelper::themeValueForMarkerTypeBits(uint32_t t)
{
    const uint32_t index = (t & 8) ? ((t & ~8u) | 2u) : (t & 5u);
    return index < 8 ? kMarkerThemeValues[index] : 0;
}

uint32_t QAVXHIMetricsHelper::themeValueFromMarkerOID(DVDOID marker, VEZIProject* project)
{
    if (!project || !isValidOID(marker))
        return 0;
    auto* m = dynamic_cast<DVDMarker*>(MethodsFromInterfaceLayer(*project).getObjectPtr(marker));
    return m ? themeValueForMarkerTypeBits(m->typeBits()) : 0;
}

QRectF QAVXHIMetricsHelper::rectForImage(const QImage& image, bool isFlipped, const QRectF& frame)
{
    if (image.isNull())
        return QRectF();
    const QSizeF size = image.size();
    const double x = frame.right() - size.width();
    const double y = isFlipped ? frame.bottom() - size.height() : frame.top();
    return QRectF(QPointF(x, y), size);
}
