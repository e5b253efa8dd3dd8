// Rectangles of the output that opaque layers cover, and whether a region is hidden by them. Rectangles
// are open sets (low < coordinate < high), so rectangles that only touch do not overlap.
#pragma once

#include <cstddef>
#include <vector>

namespace Lumivane {

struct CoverageRect {
    double lowX, lowY, highX, highY;
};

class CoverageList {
public:
    // Stores the rectangle only for a layer that is clearly opaque or clearly transparent.
    void AddCoveringRect(const CoverageRect& rect, double alpha);
    bool OverlapsNoStoredRect(const CoverageRect& rect) const;
    // The stored rectangles from start on cover rect completely.
    bool IsCovered(const CoverageRect& rect, std::size_t start = 0) const;
    // A translucent query is always uncovered.
    bool IsUncovered(const CoverageRect& rect, double alpha) const;
    std::size_t size() const { return mRects.size(); }

private:
    std::vector<CoverageRect> mRects;
};

} // namespace Lumivane
