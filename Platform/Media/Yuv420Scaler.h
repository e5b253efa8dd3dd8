#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Platform {

// Scales 8-bit 4:2:0 pictures to 4:2:0 pictures of another size, sample for sample what libswscale's
// bicubic scaling gives by default (ffmpeg's scale filter), at about half its cost.
//
// The filters are libswscale's own, read from it when the scaler is made (impulses through a context of
// the same sizes), and they are applied with its arithmetic: rows across into 15-bit values, the sums cut
// to 7 fractional bits; rows down by 16-bit products summed from a rounding start, the last lines of the
// picture by exact sums. A probe picture scaled both ways must agree sample for sample before a scaler is
// handed out, so a libswscale that computes otherwise is never imitated wrongly: the caller then uses
// libswscale itself.
class Yuv420Scaler {
public:
    // Null where the processor lacks the vector instructions, the sizes are beyond the kernels (a plane
    // shrunk to less than about a tenth, an output narrower than 64 samples) or the probe differs.
    static std::unique_ptr<Yuv420Scaler> make(int sourceWidth, int sourceHeight, int width, int height);
    ~Yuv420Scaler();
    Yuv420Scaler(const Yuv420Scaler&) = delete;
    Yuv420Scaler& operator=(const Yuv420Scaler&) = delete;

    // Planes Y, Cb, Cr of the source ((width + 1) / 2 by (height + 1) / 2 for the chroma) into those of
    // the destination (width / 2 by height / 2 for the chroma).
    void scale(const uint8_t* const source[3], const std::ptrdiff_t sourceStrides[3], uint8_t* const destination[3],
               const std::ptrdiff_t destinationStrides[3]);

private:
    struct Impl;
    explicit Yuv420Scaler(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace Platform
