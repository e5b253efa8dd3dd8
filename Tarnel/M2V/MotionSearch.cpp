#include "M2V/MotionSearch.h"

#include "M2V/Kernels.h"
#include "M2V/PictureBuffer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace M2V {

L2Buffer::L2Buffer(int mbWidth, int mbHeight)
    : width_(4 * mbWidth), height_(4 * mbHeight), data_(new uint8_t[size_t(4 * mbWidth) * 4 * mbHeight]())
{
}

void downsample_frame(const PictureBuffer& picture, L2Buffer& copy)
{
    for (int y = 0; y < copy.height(); ++y) {
        const uint8_t* rows[4];
        for (int k = 0; k < 4; ++k)
            rows[k] = picture.lumaAt(0, 4 * y + k);
        uint8_t* out = copy.row(y);
        for (int x = 0; x < copy.width(); ++x) {
            int sum = 8;
            for (int k = 0; k < 4; ++k)
                sum += rows[k][4 * x] + rows[k][4 * x + 1] + rows[k][4 * x + 2] + rows[k][4 * x + 3];
            out[x] = uint8_t(sum >> 4);
        }
    }
}

void L2Search::search(const L2Buffer& cur, const L2Buffer& ref, int rangeX, int rangeY, FrameMVInfo* records, int mbWidth,
                      int mbHeight, int r)
{
    const int Wx = std::max(1, rangeX >> 4), Wy = std::max(1, rangeY >> 4);
    // One SAD per horizontal displacement, accumulated column by column so that the loop over the
    // displacements runs over contiguous reference bytes (and vectorises).
    std::vector<int> acc(size_t(8 * Wx + 2));
    FrameMVInfo left{};
    for (int c = 0; c < mbWidth; ++c) {
        const int Lb = std::min(c, Wx), Rb = std::min(Wx, mbWidth - 1 - c);
        const int Ub = std::min(r, Wy), Db = std::min(Wy, mbHeight - 1 - r);
        // Displacements keep the whole 4 x 4 block inside the copy.
        const int ax = left.x, ay = left.y;
        const int nx = 4 * (Lb + Rb) + 1;
        int best = INT_MAX, bx = 0, by = 0;
        for (int dy = -4 * Ub; dy <= 4 * Db; ++dy) {
            kernels().sad_4x4_sweep(cur.row(4 * r) + 4 * c, cur.width(), ref.row(4 * r + dy) + 4 * c - 4 * Lb,
                                    ref.width(), nx, acc.data());
            for (int k = 0; k < nx; ++k) {
                const int dx = k - 4 * Lb;
                const int cost = acc[size_t(k)] + 4 * (std::abs(dx - ax) + std::abs(dy - ay));
                // Ties go to the shorter vector, so still areas keep zero vectors.
                if (cost < best || (cost == best && std::abs(dx) + std::abs(dy) < std::abs(bx) + std::abs(by))) {
                    best = cost;
                    bx = dx;
                    by = dy;
                }
            }
        }
        FrameMVInfo& rec = records[size_t(r) * mbWidth + c];
        rec.x = int16_t(bx);
        rec.y = int16_t(by);
        rec.cost = best;
        left = rec;
    }
}

L0Refine::L0Refine(int mbWidth, int mbHeight)
    : mbWidth_(mbWidth), mbHeight_(mbHeight), maxX_(32 * (mbWidth - 1)), maxY_(32 * (mbHeight - 1)),
      columnMemory_(size_t(mbWidth))
{
}

void L0Refine::init_search(int firstRow, int, const PictureBuffer& reference, int rangeX, int rangeY, int, int, int,
                           unsigned flags)
{
    reference_ = &reference;
    rangeX2_ = 2 * rangeX;
    rangeY2_ = 2 * rangeY;
    flags_ = flags;
    firstRow_ = firstRow;
    std::fill(columnMemory_.begin(), columnMemory_.end(), FrameMVInfo{});
}

int L0Refine::count_mv_bits(int dx, int dy, int fCodeX, int fCodeY)
{
    static constexpr int L[17] = {1, 2, 3, 4, 6, 7, 7, 7, 9, 9, 9, 10, 10, 10, 10, 10, 10};
    auto bits = [](int d, int fCode) {
        if (d == 0)
            return 1;
        const int r = fCode - 1, f = 1 << r;
        int a = std::abs(d);
        if (a > 16 * f - 1)
            a = std::abs(a - 32 * f);
        const int m = std::min(16, (a + f - 1) >> r);
        return L[m] + 1 + r;
    };
    return bits(dx, fCodeX) + bits(dy, fCodeY);
}

int L0Refine::sad(const uint8_t* source, int sourcePitch, int vx, int vy, int mbx, int mby, int limit) const
{
    const int y = 16 * mby + (vy >> 1);
    return sad_hpel_frame(kernels(), source, sourcePitch, reference_->lumaAt(16 * mbx + (vx >> 1), y),
                          reference_->pitch(), y & 1, vx & 1, vy & 1, limit);
}

void L0Refine::search_mb(int mbx, int mby, const uint8_t* source, int pitch, FrameMVInfo* record)
{
    lowX_ = std::max(-rangeX2_, -32 * mbx);
    highX_ = std::min(rangeX2_ - 1, maxX_ - 32 * mbx);
    lowY_ = std::max(-rangeY2_, -32 * mby);
    highY_ = std::min(rangeY2_ - 1, maxY_ - 32 * mby);
    auto inside = [&](int x, int y) { return x >= lowX_ && x <= highX_ && y >= lowY_ && y <= highY_; };

    // Full-pel candidates: the coarse vector, zero, and (smoothing) the neighbours' results.
    int candidates[8][2];
    int n = 0;
    auto add = [&](int x, int y, int spacing) {
        x &= ~1;
        y &= ~1;
        if (!inside(x, y))
            return;
        for (int i = 0; i < n; ++i) {
            const int dx = x - candidates[i][0], dy = y - candidates[i][1];
            if (dx * dx + dy * dy < spacing)
                return;
        }
        candidates[n][0] = x;
        candidates[n][1] = y;
        ++n;
    };
    add(8 * record->x, 8 * record->y, 1);
    add(0, 0, 25);
    if (flags_ & 0x400000) {
        if (mbx > 0)
            add(columnMemory_[size_t(mbx - 1)].x, columnMemory_[size_t(mbx - 1)].y, 25);
        if (mby > firstRow_)
            add(columnMemory_[size_t(mbx)].x, columnMemory_[size_t(mbx)].y, 25);
    }
    int bestX = 0, bestY = 0, best = INT_MAX;
    for (int i = 0; i < n; ++i) {
        const int c = sad(source, pitch, candidates[i][0], candidates[i][1], mbx, mby, best);
        if (c < best) {
            best = c;
            bestX = candidates[i][0];
            bestY = candidates[i][1];
        }
    }
    // Full-pel window of +-2 pixels around the best candidate, then one more step if it moved to the edge.
    for (int pass = 0; pass < 2; ++pass) {
        const int cx = bestX, cy = bestY;
        for (int i = -4; i <= 4; i += 2)
            for (int j = -4; j <= 4; j += 2) {
                const int x = cx + i, y = cy + j;
                if ((i == 0 && j == 0) || !inside(x, y))
                    continue;
                const int c = sad(source, pitch, x, y, mbx, mby, best);
                if (c < best) {
                    best = c;
                    bestX = x;
                    bestY = y;
                }
            }
        if (std::abs(bestX - cx) < 4 && std::abs(bestY - cy) < 4)
            break;
    }
    // Half-pel neighbours.
    const int fx = bestX, fy = bestY;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            if ((i == 0 && j == 0) || !inside(fx + i, fy + j))
                continue;
            const int c = sad(source, pitch, fx + i, fy + j, mbx, mby, best);
            if (c < best) {
                best = c;
                bestX = fx + i;
                bestY = fy + j;
            }
        }
    record->x = int16_t(bestX);
    record->y = int16_t(bestY);
    record->cost = best;
    columnMemory_[size_t(mbx)] = *record;
}

int L0Refine::fieldSad(const uint8_t* source, int pitch, int field, int select, int vx, int vy, int mbx, int mby,
                       int /*limit*/) const
{
    const int x = 16 * mbx + (vx >> 1), y = 8 * mby + (vy >> 1);
    return sad_hpel_field(kernels(), source + 2 * field * pitch, pitch, reference_->lumaAt(x, 2 * y + select),
                          reference_->pitch(), vx & 1, vy & 1);
}

void L0Refine::search_field_mb(int mbx, int mby, const uint8_t* source, int pitch, const FrameMVInfo& frame,
                               FieldMVInfo* record)
{
    // Window in half field lines: the 8 field lines of the macroblock stay inside the reference field.
    const int lowX = std::max(-rangeX2_, -32 * mbx);
    const int highX = std::min(rangeX2_ - 1, maxX_ - 32 * mbx);
    const int rangeY = std::max(2, rangeY2_ / 2);
    const int lowY = std::max(-rangeY, -16 * mby);
    const int highY = std::min(rangeY - 1, 16 * (mbHeight_ - 1 - mby));
    auto inside = [&](int x, int y) { return x >= lowX && x <= highX && y >= lowY && y <= highY; };
    const int startX = frame.x & ~1;
    const int startY = (frame.y / 2) & ~1; // frame half-lines to field half-lines, full field line

    for (int field = 0; field < 2; ++field) {
        int best = INT_MAX, bestX = 0, bestY = 0, bestSelect = field;
        for (int select = 0; select < 2; ++select) {
            int cx = std::clamp(startX, lowX & ~1, highX & ~1);
            int cy = std::clamp(startY, lowY & ~1, highY & ~1);
            if (!inside(cx, cy)) {
                cx = 0;
                cy = 0;
            }
            // The frame vector is already refined: one full-pel step around it is enough.
            for (int i = -2; i <= 2; i += 2)
                for (int j = -2; j <= 2; j += 2) {
                    const int x = cx + i, y = cy + j;
                    if (!inside(x, y))
                        continue;
                    const int c = fieldSad(source, pitch, field, select, x, y, mbx, mby, best);
                    if (c < best) {
                        best = c;
                        bestX = x;
                        bestY = y;
                        bestSelect = select;
                    }
                }
        }
        if (best == INT_MAX) {
            bestX = 0;
            bestY = 0;
            best = fieldSad(source, pitch, field, bestSelect, 0, 0, mbx, mby, INT_MAX);
        }
        const int fx = bestX, fy = bestY;
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) {
                if ((i == 0 && j == 0) || !inside(fx + i, fy + j))
                    continue;
                const int c = fieldSad(source, pitch, field, bestSelect, fx + i, fy + j, mbx, mby, best);
                if (c < best) {
                    best = c;
                    bestX = fx + i;
                    bestY = fy + j;
                }
            }
        const int combined = 4 * (bestY >> 1) + 2 * bestSelect + (bestY & 1);
        const int16_t cost = int16_t(std::min(best, 32766)); // 32767 marks fields not searched
        if (field == 0) {
            record->top_x = int16_t(bestX);
            record->top_y = int16_t(combined);
            record->top_cost = cost;
        } else {
            record->bottom_x = int16_t(bestX);
            record->bottom_y = int16_t(combined);
            record->bottom_cost = cost;
        }
    }
}

} // namespace M2V
