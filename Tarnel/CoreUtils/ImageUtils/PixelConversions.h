// Row converters between 32-bit ARGB, '2vuy' 4:2:2 Y'CbCr (bytes Cb Y0 Cr Y1 per pixel pair) and 4:4:4
// AYUV, plus the 1.8 → 2.2 gamma correction of ARGB rows. They are the path every picture takes on its
// way to the encoders and back out of the MPEG-2 decoder.
//
// ARGB pixels are host-order words 0xAARRGGBB (premultiplied); AYUV pixels are words of the same shape
// with Y, Cb and Cr in the red, green and blue places (0xAAYYUUVV). '2vuy' rows are plain bytes.
//
// Every routine has a _Scalar twin that walks one pixel (or pair) at a time; the plain entry works on
// several pixels per step so the compiler can vectorise it. Both give the same bytes.
#pragma once

#include <cstdint>

int clip0To255(int value);

// '2vuy' rows to AYUV rows: each pixel becomes (255, its Y, the pair's Cb, the pair's Cr).
void TwoVUYtoYUV444(const void* source, int sourceRowBytes, void* destination, int destinationRowBytes, int width,
                    int rows);
void TwoVUYtoYUV444_Scalar(const void* source, int sourceRowBytes, void* destination, int destinationRowBytes,
                           int width, int rows);

// ARGB rows [firstRow, endRow) to '2vuy' with BT.601 studio-range coefficients; the chroma of a pair
// comes from its first pixel. An odd last pixel is paired with itself.
void ARGBtoYUV422(const void* source, int sourceRowBytes, void* destination, int destinationRowBytes, int width,
                  int firstRow, int endRow);
void ARGBtoYUV422_Scalar(const void* source, int sourceRowBytes, void* destination, int destinationRowBytes,
                         int width, int firstRow, int endRow);
// The same with BT.709 coefficients.
void ARGBtoYUV422_BT709(const void* source, int sourceRowBytes, void* destination, int destinationRowBytes, int width,
                        int firstRow, int endRow);

// The MPEG-2 encoder says its frames wider than 720 are in BT.709 colours (their sequence display
// extension), those of SD sizes in BT.601 (EncodingBridge/Vimo2MPEGBridge.cpp): pictures drawn in RGB
// for a frame of `frameWidth` go to Y'CbCr in the coefficients the frame will be said to have.
inline bool frameCodedInBT709(int frameWidth) { return frameWidth > 720; }
void ARGBtoYUV422ForFrame(int frameWidth, const void* source, int sourceRowBytes, void* destination,
                          int destinationRowBytes, int width, int firstRow, int endRow);

// AYUV to ARGB in place, alpha kept, over the whole row bytes of rows [firstRow, endRow).
void YUV444toARGB(void* buffer, int rowBytes, int unused, int firstRow, int endRow);
void YUV444toARGB_Scalar(void* buffer, int rowBytes, int unused, int firstRow, int endRow);

// Gamma 1.8 to 2.2 through a 256-entry table, in place, on all four bytes of each pixel.
void ARGB18to22(void* buffer, int rowBytes, int width, int firstRow, int endRow);
void ARGB18to22_Scalar(void* buffer, int rowBytes, int width, int firstRow, int endRow);

// The reverse correction is deliberately a no-op: nothing downstream asks for 1.8 gamma.
void ARGB22to18(void* buffer, int rowBytes, int width, int firstRow, int endRow);
void ARGB22to18_Scalar(void* buffer, int rowBytes, int width, int firstRow, int endRow);

// The gamma table, built on first use (thread-safe).
const uint8_t* ARGB18to22Table();
