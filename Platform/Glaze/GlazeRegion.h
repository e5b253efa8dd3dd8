// The region of a view (the part to draw, the part to clip to) asked with fractional rectangles.
// Qt's regions are whole pixels: a fractional rectangle is first rounded to whole units by the
// process's rounding rule, which the program installs at start-up (until then, the smallest whole
// rectangle that holds it, as Qt rounds).
//
//   Glaze::Region dirty(event->region());
//   if (dirty.intersectsRect(dividerRect)) ...
#pragma once

#include <QRectF>
#include <QRegion>

namespace Glaze {

class Region {
public:
    using RectRounding = QRectF (*)(const QRectF&);
    // Installs the rounding rule of every region of the process (none: Qt's own).
    static void setRectRounding(RectRounding rounding);
    static RectRounding rectRounding();
    // The whole-unit rectangle a fractional one stands for.
    static QRect roundedRect(const QRectF& rect);

    Region() = default;
    explicit Region(const QRegion& region) : m_region(region) {}
    const QRegion& region() const { return m_region; }

    void intersectWithRect(const QRectF& rect) { m_region &= roundedRect(rect); }
    bool containsRect(const QRectF& rect) const;
    bool intersectsRect(const QRectF& rect) const { return m_region.intersects(roundedRect(rect)); }

private:
    QRegion m_region;
};

} // namespace Glaze
