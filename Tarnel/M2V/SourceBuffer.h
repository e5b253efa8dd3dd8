// Source pictures in the encoder's layout, imported from the client's pixel formats, with the macroblock and
// picture statistics gathered while copying.
#pragma once

#include "M2V/PictureBuffer.h"

#include <cstdint>
#include <memory>

namespace M2V {

struct SourceFrame;
class L2Buffer;
class BandRunner;

struct MacroblockStats {
    int32_t luma_sum8 = 0;
    int32_t activity = 0;
    int32_t variance_sum = 0;
    int32_t field_dct = 0;
};

struct FrameStats {
    int32_t mean_luma = 0;
    int32_t mean_activity = 0;
    int32_t mean_variance = 0;
    float field_fraction = 0;
    int32_t region_luma[16] = {};
    int32_t region_activity[16] = {};
    int32_t region_variance[16] = {};

    // The statistics as one row of 52 values (value 0 mean_luma ... 36..51 region_variance).
    double value(int index) const;
};

class SourceBuffer : public PictureBuffer {
public:
    SourceBuffer(int mbWidth, int mbHeight, int bytesPerMacroblock, bool progressive);
    ~SourceBuffer() override;

    // Converts one client frame (height in lines) and measures it; with a runner, in bands of macroblock
    // rows at the same time (the same result: the picture's sums are integers, added band by band).
    void import(const SourceFrame& frame, int height, BandRunner* runner = nullptr);

    bool progressive;
    bool top_field_first = false;
    bool frame_top_field_first = false; // the frame's own flag, whatever the coding
    std::unique_ptr<MacroblockStats[]> mb_stats;
    FrameStats stats;
    // Luma reduced by 4 x 4 for the coarse motion search.
    std::unique_ptr<L2Buffer> l2_frame, l2_field; // field copy only when not progressive

private:
    struct BandSums;
    void import_rows(const SourceFrame& frame, int height, int firstRow, int endRow, BandSums& sums);
};

void compute_mb_stats_progressive(MacroblockStats& stats, const uint8_t* luma, long pitch);
void compute_mb_stats_interlaced(MacroblockStats& stats, const uint8_t* luma, long pitch);

} // namespace M2V
