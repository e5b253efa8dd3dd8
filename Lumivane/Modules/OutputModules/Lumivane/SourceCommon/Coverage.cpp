#include "Coverage.h"

namespace Lumivane {

namespace {

bool translucent(double alpha)
{
    return alpha > 0.001 && alpha < 0.999;
}

bool overlap(const CoverageRect& a, const CoverageRect& b)
{
    return a.lowX < b.highX && b.lowX < a.highX && a.lowY < b.highY && b.lowY < a.highY;
}

} // namespace

void CoverageList::AddCoveringRect(const CoverageRect& rect, double alpha)
{
    if (!translucent(alpha))
        mRects.push_back(rect);
}

bool CoverageList::OverlapsNoStoredRect(const CoverageRect& rect) const
{
    for (const CoverageRect& r : mRects)
        if (overlap(r, rect))
            return false;
    return true;
}

bool CoverageList::IsCovered(const CoverageRect& q, std::size_t start) const
{
    std::size_t i = start;
    while (i < mRects.size() && !overlap(mRects[i], q))
        ++i;
    if (i >= mRects.size())
        return false;
    const CoverageRect& r = mRects[i];
    if (r.lowY <= q.lowY && q.highY <= r.highY && r.lowX <= q.lowX && q.highX <= r.highX)
        return true;
    // The pieces of q around r; the side pieces take r's own extent, so they may reach outside q.
    const bool left = r.lowX - q.lowX > 0, right = q.highX - r.highX > 0, midX = r.highX - r.lowX > 0;
    const bool below = r.lowY - q.lowY > 0, above = q.highY - r.highY > 0, midY = r.highY - r.lowY > 0;
    const struct {
        bool tested;
        CoverageRect piece;
    } pieces[] = {
        {below && left, {q.lowX, q.lowY, r.lowX, r.lowY}},   {midY && left, {q.lowX, r.lowY, r.lowX, r.highY}},
        {above && left, {q.lowX, r.highY, r.lowX, q.highY}}, {above && midX, {r.lowX, r.highY, r.highX, q.highY}},
        {below && midX, {r.lowX, q.lowY, r.highX, r.lowY}},  {below && right, {r.highX, q.lowY, q.highX, r.lowY}},
        {midY && right, {r.highX, r.lowY, q.highX, r.highY}}, {above && right, {r.highX, r.highY, q.highX, q.highY}},
    };
    for (const auto& p : pieces)
        if (p.tested && !IsCovered(p.piece, i + 1))
            return false;
    return true;
}

bool CoverageList::IsUncovered(const CoverageRect& rect, double alpha) const
{
    return translucent(alpha) || !IsCovered(rect, 0);
}

} // namespace Lumivane
