// Forward and inverse 8x8 DCT of one block (64 int16, raster order, in place).
#pragma once

#include <cstdint>

namespace M2V {

// Forward DCT in 16-bit fixed point (separable, tangent-based column stage and table row stage), for
// 9-bit input (residuals and samples, -256..255).
void fdct_vec(int16_t* block);
// Coefficients of the forward transform's row stage, [row group][output k][input pair j] (in 1/16384);
// row r of the block uses group fdct_row_group(r). For the SIMD variants, which must equal fdct_vec.
const int (*fdct_row_coefficients())[8][4];
int fdct_row_group(int row);

// Inverse DCT used for every reconstruction. It is the integer "simple" inverse transform that the common
// software decoders use by default (row pass with a DC-only shortcut, 11-bit row shift, 20-bit column
// shift), so that the encoder's reference pictures equal what such a decoder rebuilds, bit for bit. It
// meets the IEEE 1180 accuracy limits. Output is not clamped.
void idct_vec(int16_t* block);
// idct_vec of a block whose only coefficients are `dc` at position 0 and, with lastOne, a 1 at position 63
// (what the mismatch control leaves of a block with a DC level alone), into block: the same results
// without the passes.
void idct_dc(int16_t* block, int dc, bool lastOne);

// Floating-point reference transforms (tests, accuracy checks).
void fdct_reference(const double in[64], double out[64]);
void idct_reference(const double in[64], double out[64]);

} // namespace M2V
