// Hierarchical motion search: a coarse search on copies reduced by 4 in both directions (L2), an optional
// full-pel search over the whole picture (L0Search), then full-pel and half-pel refinement of frame and
// field vectors macroblock by macroblock inside the slice jobs (L0Refine).
#pragma once

#include "M2V/MotionVectors.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace M2V {

class PictureBuffer;
class ReferenceBuffer;
class SourceBuffer;
class Sequence;
class Picture;

// Motion-estimation flags (the settings' motion word).
constexpr unsigned kMEPNoField = 0x40000;    // no field vectors in P pictures
constexpr unsigned kMEBNoField = 0x80000;    // no field vectors in B pictures
constexpr unsigned kMEL2Orig = 0x100000;     // coarse search in the slice jobs, against the references' sources
constexpr unsigned kMEL0MBLoop = 0x200000;   // no picture-level full-pel search
constexpr unsigned kMESmoothing = 0x400000;  // neighbours' vectors join the candidate lists
constexpr unsigned kMEFullSearch = 0x800000; // exhaustive full-pel search of frame vectors, no field vectors
constexpr unsigned kMERdopt = 0x1000000;     // candidate costs add lambda x vector bits

// Luma reduced by 4 x 4: one 4 x 4 block per macroblock, stored as a plane of 4 x (mbWidth + 1) by
// 4 x (mbHeight + 1) samples. The extra block column and row form a border of rows alternating 255 and 0,
// so that the coarse search may read one block beyond the picture's right and bottom edges.
class L2Buffer {
public:
    L2Buffer(int mbWidth, int mbHeight);
    int mb_width, mb_height;
    int stride() const { return stride_; }
    uint8_t* row(int y) { return data_.get() + size_t(y) * size_t(stride_); }
    const uint8_t* row(int y) const { return data_.get() + size_t(y) * size_t(stride_); }

private:
    int stride_;
    std::unique_ptr<uint8_t[]> data_;
};

// Frame copy: every sample the rounded mean of a 4 x 4 luma block (of macroblock rows firstRow .. endRow - 1;
// -1: to the last).
void downsample_frame(const PictureBuffer& picture, L2Buffer& copy, int firstRow = 0, int endRow = -1);
// Field copy: each macroblock's four rows are top field rows 0-3, bottom 0-3, top 4-7, bottom 4-7, each
// sample the rounded mean of 4 columns of those 4 field rows. Even rows form the reduced top field.
void downsample_field(const PictureBuffer& picture, L2Buffer& copy, int firstRow = 0, int endRow = -1);

class L2Search {
public:
    // Coarse vectors (copy pixels; field: copy rows) of every macroblock of one row, against the reference
    // copy, within the ranges (luma pixels). records is the picture's array of the direction.
    static void search(const L2Buffer& current, const L2Buffer& reference, int rangeX, int rangeY,
                       FrameMVInfo* records, int row);
    static void search(const L2Buffer& current, const L2Buffer& reference, int rangeX, int rangeY,
                       FieldMVInfo* records, int row);
    // One macroblock; wx, wy are the ranges in macroblocks (range >> 4).
    static void search_mb(int mbx, int mby, int wx, int wy, const L2Buffer& current, const L2Buffer& reference,
                          const FrameMVInfo& left, FrameMVInfo& record);
    static void search_mb(int mbx, int mby, int wx, int wy, const L2Buffer& current, const L2Buffer& reference,
                          const FieldMVInfo& left, FieldMVInfo& record);
};

// Search window of one macroblock and direction, half-pel units: every vector inside keeps the block inside
// the picture and inside the direction's range.
struct SearchWindow {
    int low_x = 0, high_x = 0, low_y = 0, high_y = 0, high_y_field = 0;
    void set(int mbx, int mby, int mbWidth, int mbHeight, int rangeX2, int rangeY2);
    // set's horizontal and vertical halves.
    void setColumns(int mbx, int mbWidth, int rangeX2);
    void setRows(int mby, int mbHeight, int rangeY2);
    bool inside(int x, int y) const { return x >= low_x && x <= high_x && y >= low_y && y <= high_y; }
    bool insideField(int x, int y) const { return x >= low_x && x <= high_x && y >= low_y && y <= high_y_field; }
};

// Luma rows of a picture in the interleaved layout, by luma row number.
class LumaRows {
public:
    void set(const PictureBuffer& picture);
    const uint8_t* operator[](int y) const { return rows_[size_t(y)]; }
    // The table from row y on.
    const uint8_t* const* from(int y) const { return rows_.data() + y; }
    int rows() const { return int(rows_.size()); }
    int pitch = 0;

private:
    std::vector<const uint8_t*> rows_;
    const uint8_t* origin_ = nullptr;
};

// Picture-level full-pel search around the coarse vectors, one macroblock after the other in raster order.
class L0Search {
public:
    void search(const PictureBuffer& current, const PictureBuffer& reference, int rangeX, int rangeY,
                FrameMVInfo* records);
    void search(const PictureBuffer& current, const PictureBuffer& reference, int rangeX, int rangeY,
                FieldMVInfo* records);
    void search_mb(int mbx, int mby, const uint8_t* source, const FrameMVInfo* left, FrameMVInfo* record);
    void search_mb(int mbx, int mby, const uint8_t* source, const FieldMVInfo* left, FieldMVInfo* record);

private:
    void setUp(const PictureBuffer& reference, int rangeX, int rangeY);
    int mb_width = 0, mb_height = 0;
    int range_x2 = 0, range_y2 = 0;
    LumaRows reference_;
};

// Refinement of one direction's vectors inside a slice job.
class L0Refine {
public:
    L0Refine(int mbWidth, int mbHeight, bool progressive);

    void init_search(int firstRow, int rowCount, const PictureBuffer& reference, int rangeX, int rangeY, int fCodeX,
                     int fCodeY, int lambda, unsigned flags);
    // The picture's arrays of this direction (neighbours of the refinement of picture-level vectors), and
    // copies of them made before the slice jobs started, read for rows of other jobs. Any may be null.
    void set_picture_records(const FrameMVInfo* frames, const FrameMVInfo* frameCopy, const FieldMVInfo* fields,
                             const FieldMVInfo* fieldCopy);

    // Frame vector only. pmv: the direction's predictors (first x, y, second x, y) of the macroblock context.
    // On entry the record holds the coarse vector, or the picture-level result when l0mbloop is clear.
    void search_mb(int mbx, int mby, const uint8_t* source, const int32_t* pmv, FrameMVInfo* record);
    // Frame and field vectors.
    void search_mb(int mbx, int mby, const uint8_t* source, const int32_t* pmv, FrameMVInfo* record,
                   FieldMVInfo* field);

    int count_mv_bits(int dx, int dy) const { return count_mv_bits(dx, dy, f_code_x, f_code_y); }
    static int count_mv_bits(int dx, int dy, int fCodeX, int fCodeY);

    // Candidate admission of neighbours: rounded to full-pel, inside the window, and at squared distance of
    // at least threshold from every candidate already listed. Returns whether it was added.
    bool add_predictor_to_list(int x, int y, int threshold, bool field);
    void clear_candidates() { count_ = 0; }
    int candidate_count() const { return count_; }
    const FrameMVInfo& candidate(int i) const { return candidates_[size_t(i)]; }
    const SearchWindow& window() const { return window_; }
    void set_window(int mbx, int mby)
    {
        // The vertical limits follow from the row (kept while the row's macroblocks are searched), the
        // horizontal ones from the column's entry.
        if (mby != window_row_) {
            window_.setRows(mby, mb_height, range_y2);
            window_row_ = mby;
        }
        window_.low_x = column_windows_[size_t(mbx)].low;
        window_.high_x = column_windows_[size_t(mbx)].high;
    }
    // Starts loading what the frame search of macroblock (mbx, mby) reads first from the reference: the block
    // at its coarse vector (`coarse` in copy pixels, as the coarse search leaves it) with the full-pel
    // window's margin, luma and the chroma lines between. A hint to the processor; it changes no result.
    void prefetch_frame(int mbx, int mby, const FrameMVInfo& coarse) const;
    // Whether a frame vector that a neighbour gave the candidate list and that wins it skips the full-pel
    // window at a looser match than other vectors (B pictures; set after init_search).
    bool neighbour_window_skip = false;

private:
    struct Memory {
        int x = 0, y = 0, cost = 0;
    };

    void search_mb_from_l2(int mbx, int mby, const uint8_t* source, FrameMVInfo* record);
    void refine_mb(int mbx, int mby, const uint8_t* source, FrameMVInfo* record);
    void full_search_mb(int mbx, int mby, const uint8_t* source, FrameMVInfo* record);
    void field_search_mb_from_l2(int mbx, int mby, const uint8_t* source, FieldMVInfo* record);
    void refine_field_mb(int mbx, int mby, const uint8_t* source, FieldMVInfo* record);

    void search_mb_full_pel_in_list(int mbx, int mby, const uint8_t* source, int first, FrameMVInfo* work);
    // centreTerm >= 0: the record's cost is not set yet; the centre's SAD + centreTerm becomes it (and spare).
    void search_mb_full_pel_window(int mbx, int mby, const uint8_t* source, FrameMVInfo* work, int centreTerm = -1);
    bool whole_window(int x, int y) const;
    void search_mb_half_pel(int mbx, int mby, const uint8_t* source, FrameMVInfo* work);
    void field_search_mb_full_pel_in_list(int mbx, int mby, int field, const uint8_t* source, int first,
                                          FrameMVInfo* work);
    void field_search_mb_full_pel_window(int mbx, int mby, int field, const uint8_t* source, FrameMVInfo* work);
    void field_search_mb_half_pel(int mbx, int mby, int field, const uint8_t* source, FrameMVInfo* work);

    const FrameMVInfo* neighbourFrame(int mbx, int mby) const;
    const FieldMVInfo* neighbourField(int mbx, int mby) const;

    int mb_width, mb_height;
    int range_x2 = 32, range_y2 = 32;
    int f_code_x = 1, f_code_y = 1;
    int lambda_me = 0;
    int pmv[4] = {0, 0, 0, 0};
    SearchWindow window_;
    struct ColumnWindow {
        int low, high;
    };
    // The window's horizontal limits of every column for range_x2, and the row the vertical ones are of.
    std::vector<ColumnWindow> column_windows_;
    int window_row_ = -1;
    void set_column_windows();
    unsigned flags = 0;
    int first_row = 0, row_count = 0;
    Memory above_left;
    std::vector<Memory> column_memory;
    Memory above_left_field[2];
    std::vector<Memory> column_memory_field; // two entries (top, bottom) per column
    std::vector<FrameMVInfo> candidates_;
    int count_ = 0;
    FrameMVInfo top_work, bottom_work;
    LumaRows reference_;
    // The row pointers of the macroblock last searched (the full-pel, window and half-pel steps share them).
    const uint8_t* sourceRows_[16] = {};
    const uint8_t* rowsOf_ = nullptr;
    int rowsPitch_ = 0;
    const uint8_t* const* sourceRows(const uint8_t* source);
    const FrameMVInfo* frames_ = nullptr;
    const FrameMVInfo* frameCopy_ = nullptr;
    const FieldMVInfo* fields_ = nullptr;
    const FieldMVInfo* fieldCopy_ = nullptr;
};

// The motion search of a whole picture, run by the picture encoder before the slice jobs.
class MotionEstimator {
public:
    explicit MotionEstimator(unsigned flags_) : flags(flags_) {}
    virtual ~MotionEstimator() = default;
    static std::unique_ptr<MotionEstimator> create(const Sequence& sequence);

    // Runs the picture-level stages for each direction that has a reconstructed reference.
    void search(Picture& picture);

    unsigned flags;

protected:
    // referenceSource: the reference picture's source (its reduced copies are searched when l2orig is set
    // and l0mbloop clear), or null.
    virtual void do_search(const SourceBuffer& current, const ReferenceBuffer& reference,
                           const SourceBuffer* referenceSource, int rangeX, int rangeY, unsigned long flags,
                           std::vector<FrameMVInfo>& frames, std::vector<FieldMVInfo>* fields) = 0;
};

class HierarchicalME : public MotionEstimator {
public:
    using MotionEstimator::MotionEstimator;

protected:
    void do_search(const SourceBuffer& current, const ReferenceBuffer& reference, const SourceBuffer* referenceSource,
                   int rangeX, int rangeY, unsigned long flags, std::vector<FrameMVInfo>& frames,
                   std::vector<FieldMVInfo>* fields) override;

private:
    L0Search l0_;
};

// Whether a picture uses field vectors: not progressive, and not switched off for its type (or by the
// exhaustive search, which leaves them unrefined).
bool field_vectors_in_use(const Picture& picture);

} // namespace M2V
