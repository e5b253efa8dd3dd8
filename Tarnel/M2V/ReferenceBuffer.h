// A reconstructed reference picture and the predictions fetched from it.
#pragma once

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
    // (the macroblock layout). The vector must keep the prediction inside the picture.
    void get_frame_predictor(uint8_t* prediction, int mbx, int mby, int mvx, int mvy) const;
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
    bool lumaInside(int x, int y, int rows, int halfX, int halfY, int rowStep) const;
    void predictBlock(uint8_t* dst, int dstLineStep, int plane, int x, int y, int w, int h,
                      int mvx, int mvy, int fieldParity) const;
    // Both chroma planes of `rows` rows (8 samples each) from chroma position (x, y), interleaved as in the
    // layout; fieldParity as for predictBlock.
    void predictChroma(uint8_t* dst, int dstLineStep, int x, int y, int rows, int mvx, int mvy, int fieldParity) const;
};

} // namespace M2V
