// A reconstructed reference picture and the predictions fetched from it.
#pragma once

#include "M2V/Kernels.h"
#include "M2V/PictureBuffer.h"

#include <memory>

namespace M2V {

class L2Buffer;

class ReferenceBuffer : public PictureBuffer {
public:
    ReferenceBuffer(int mbWidth, int mbHeight, bool progressive);
    ~ReferenceBuffer() override;

    // Fills the reduced copies of the reconstruction for the coarse search (made on first use; the field
    // copy only for interlaced pictures).
    void downsample();

    // 16x16 frame prediction of macroblock (mbx, mby) with a half-pel vector, into 384 bytes of pitch 16
    // (the macroblock layout). The vector must keep the prediction inside the picture. Inline: the coder
    // fetches two to four of them a macroblock, nearly all wholly inside the picture.
    void get_frame_predictor(uint8_t* prediction, int mbx, int mby, int mvx, int mvy) const
    {
        const int x = 16 * mbx + (mvx >> 1), y = 16 * mby + (mvy >> 1);
        // The chroma block of a 4:2:0 vector (halved toward zero) lies inside the picture wherever its luma
        // block does: a luma displacement d within the picture keeps ceil(d / 2) and floor(d / 2) within it
        // at half the size.
        if (lumaInside(x, y, 16, mvx & 1, mvy & 1, 1)) {
            // The luma rows and the eight chroma rows of both planes in one pass, each reference row loaded once.
            const int cvx = mvx / 2, cvy = mvy / 2;
            const int cx = 8 * mbx + (cvx >> 1), cy = 8 * mby + (cvy >> 1);
            const ptrdiff_t P = pitch();
            kernels().predict_frame_mb(prediction, lumaAt(x, y), (y & 1) ? P : 2 * P, chromaAt(0, cx, cy), P,
                                       (mvx & 1) | ((mvy & 1) << 1), (cvx & 1) | ((cvy & 1) << 1));
            return;
        }
        predictFrameAtEdges(prediction, mbx, mby, mvx, mvy);
    }
    // 16x16 field prediction of a frame picture: the top and bottom fields of the macroblock each from the
    // field their vector selects (vertical component in field half-pels, field select in bit 1 of the
    // stored form), into 384 bytes of pitch 16.
    void get_field_predictor(uint8_t* prediction, int mbx, int mby, int topX, int topY, int bottomX, int bottomY) const;

    bool progressive;
    std::unique_ptr<L2Buffer> l2_frame, l2_field;

private:
    // get_frame_predictor where a row or a column of the prediction lies outside the picture (kept apart
    // from the usual case, whose few instructions it would otherwise burden with its registers).
    [[gnu::noinline]] void predictFrameAtEdges(uint8_t* prediction, int mbx, int mby, int mvx, int mvy) const;
    // Whether `rows` luma rows from frame row y, `rowStep` frame rows apart, plus the column and the row that
    // half-pel interpolation adds, lie inside the picture.
    bool lumaInside(int x, int y, int rows, int halfX, int halfY, int rowStep) const
    {
        return x >= 0 && x + 16 + halfX <= 16 * mbWidth() && y >= 0 && y + (rows - 1 + halfY) * rowStep < 16 * mbHeight();
    }
    void predictBlock(uint8_t* dst, int dstLineStep, int plane, int x, int y, int w, int h,
                      int mvx, int mvy, int fieldParity) const;
    // Both chroma planes of `rows` rows (8 samples each) from chroma position (x, y), interleaved as in the
    // layout; fieldParity as for predictBlock.
    void predictChroma(uint8_t* dst, int dstLineStep, int x, int y, int rows, int mvx, int mvy, int fieldParity) const;
};

} // namespace M2V
