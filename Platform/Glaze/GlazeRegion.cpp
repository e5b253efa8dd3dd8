#include "Glaze/GlazeRegion.h"

#include <atomic>

namespace Glaze {

namespace {
std::atomic<Region::RectRounding> s_rounding{nullptr};
}

void Region::setRectRounding(RectRounding rounding)
{
    s_rounding.store(rounding);
}

Region::RectRounding Region::rectRounding()
{
    return s_rounding.load();
}

QRect Region::roundedRect(const QRectF& rect)
{
    if (RectRounding rounding = s_rounding.load()) {
        const QRectF whole = rounding(rect);
        return QRect(qRound(whole.x()), qRound(whole.y()), qRound(whole.width()), qRound(whole.height()));
    }
    return rect.toAlignedRect();
}

bool Region::containsRect(const QRectF& rect) const
{
    const QRect r = roundedRect(rect);
    // An empty rectangle lies in a region when its origin does.
    if (r.isEmpty())
        return m_region.contains(r.topLeft());
    return (QRegion(r) - m_region).isEmpty();
}

} // namespace Glaze
