// Window frames as configuration dictionaries store them. Stored frames use a y axis that grows
// upwards from the bottom of the primary screen (layouts travel in projects and shared templates,
// so the stored form stays the one those files use); Qt's grows downwards from the top. The top-left
// offset is measured from the top-left of the primary screen's available area: dx to the right,
// dy upwards, so a window below the top of that area has dy <= 0.
// Pure geometry: no widgets, no screens.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

namespace QAVWindowFrames {

// Between Qt's top-down frames and the stored bottom-up ones; primary is the primary screen's full
// geometry (in Qt coordinates). The conversion is its own inverse.
QRect flipped(const QRect& frame, const QRect& primary);

// The offset of a Qt frame's top-left corner from the top-left of the available area.
QSize topLeftOffset(const QRect& frame, const QRect& available);
// The frame of that size whose top-left corner sits at the offset from the available area's top-left.
QRect frameAtOffset(const QSize& size, const QSize& offset, const QRect& available);

// "{dx, dy}"; the parser accepts the numbers as the rect parser does.
QString stringFromSize(const QSize& size);
std::optional<QSize> sizeFromString(const QString& text);

} // namespace QAVWindowFrames
