// Hierarchical motion search: a coarse search on copies reduced by 4 in both directions (L2), then full-pel
// and half-pel refinement of frame vectors at full resolution (L0).
#pragma once

#include "M2V/MotionVectors.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace M2V {

class PictureBuffer;

// Luma reduced by 4 x 4, one 4 x 4 block per macroblock, stored as a plain plane of 4 x mbWidth by
// 4 x mbHeight samples.
class L2Buffer {
public:
    L2Buffer(int mbWidth, int mbHeight);
    int width() const { return width_; }
    int height() const { return height_; }
    uint8_t* row(int y) { return data_.get() + size_t(y) * width_; }
    const uint8_t* row(int y) const { return data_.get() + size_t(y) * width_; }

private:
    int width_, height_;
    std::unique_ptr<uint8_t[]> data_;
};

void downsample_frame(const PictureBuffer& picture, L2Buffer& copy);

class L2Search {
public:
    // Coarse frame vectors (in copy pixels) of every macroblock of one row, against the reference copy,
    // within the ranges (luma pixels).
    static void search(const L2Buffer& current, const L2Buffer& reference, int rangeX, int rangeY, FrameMVInfo* records,
                       int mbWidth, int mbHeight, int row);
};

// Refinement of one direction's frame vectors inside a slice job.
class L0Refine {
public:
    L0Refine(int mbWidth, int mbHeight);

    void init_search(int firstRow, int rowCount, const PictureBuffer& reference, int rangeX, int rangeY, int fCodeX,
                     int fCodeY, int lambda, unsigned flags);
    // On entry the record holds the coarse vector (copy pixels); on return the half-pel vector and its SAD.
    void search_mb(int mbx, int mby, const uint8_t* source, int sourcePitch, FrameMVInfo* record);

    // Field vectors of both fields of the macroblock, searched around the refined frame vector.
    void search_field_mb(int mbx, int mby, const uint8_t* source, int sourcePitch, const FrameMVInfo& frame,
                         FieldMVInfo* record);

    static int count_mv_bits(int dx, int dy, int fCodeX, int fCodeY);

private:
    // SAD of one field of the macroblock (8 rows) against reference field `select` displaced by (vx, vy),
    // vy in half field lines.
    int fieldSad(const uint8_t* source, int sourcePitch, int field, int select, int vx, int vy, int mbx, int mby,
                 int limit) const;
    int sad(const uint8_t* source, int sourcePitch, int vx, int vy, int mbx, int mby, int limit) const;

    int mbWidth_, mbHeight_;
    int maxX_, maxY_;
    int rangeX2_ = 32, rangeY2_ = 32;
    int lowX_ = 0, highX_ = 0, lowY_ = 0, highY_ = 0;
    unsigned flags_ = 0;
    const PictureBuffer* reference_ = nullptr;
    std::vector<FrameMVInfo> columnMemory_;
    int firstRow_ = 0;
};

} // namespace M2V
