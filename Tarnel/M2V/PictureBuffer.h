// A 4:2:0 picture in the encoder's macroblock-row layout: every macroblock row is 24 lines of pitch
// 16 x macroblocks; line 3k is luma row 2k, line 3k + 1 chroma row k (Cb, Cr alternating), line 3k + 2
// luma row 2k + 1. A macroblock is 16 bytes of each of its row's 24 lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace M2V {

class PictureBuffer {
public:
    // The storage is not initialised unless asked for.
    PictureBuffer(int mbWidth, int mbHeight, int bytesPerMacroblock = 384, bool zeroed = false);
    virtual ~PictureBuffer();
    PictureBuffer(const PictureBuffer&) = delete;
    PictureBuffer& operator=(const PictureBuffer&) = delete;

    int mbWidth() const { return mbWidth_; }
    int mbHeight() const { return mbHeight_; }
    // Line pitch in bytes.
    int pitch() const { return 16 * mbWidth_; }
    size_t rowPitch() const { return size_t(384) * mbWidth_; }
    uint8_t* origin() { return origin_; }
    const uint8_t* origin() const { return origin_; }
    uint8_t* macroblock(int mbx, int mby) { return origin_ + size_t(mby) * rowPitch() + size_t(16) * mbx; }
    const uint8_t* macroblock(int mbx, int mby) const { return origin_ + size_t(mby) * rowPitch() + size_t(16) * mbx; }

    // Luma sample (x, y) and chroma sample (x, y) of plane 0 (Cb) or 1 (Cr), in picture coordinates. The
    // lines run on from one macroblock row to the next, so luma row y is line 3 (y / 2) + 2 (y % 2) and
    // chroma row y line 3 y + 1 of the whole picture.
    uint8_t* lumaAt(int x, int y) { return origin_ + ptrdiff_t(3 * (y >> 1) + 2 * (y & 1)) * pitch() + x; }
    const uint8_t* lumaAt(int x, int y) const { return const_cast<PictureBuffer*>(this)->lumaAt(x, y); }
    uint8_t* chromaAt(int plane, int x, int y) { return origin_ + ptrdiff_t(3 * y + 1) * pitch() + 2 * x + plane; }
    const uint8_t* chromaAt(int plane, int x, int y) const { return const_cast<PictureBuffer*>(this)->chromaAt(plane, x, y); }

    // Planar I420 export/import of the top-left width x height samples (tools, tests).
    void exportPlanar(uint8_t* y, uint8_t* cb, uint8_t* cr, int width, int height) const;

private:
    int mbWidth_, mbHeight_;
    struct Release {
        void operator()(uint8_t* storage) const;
    };
    std::unique_ptr<uint8_t, Release> storage_;
    uint8_t* origin_;
};

} // namespace M2V
