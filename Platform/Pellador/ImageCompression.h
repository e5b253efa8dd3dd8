// Image compressors of Pellador. One codec is ours: 'yuv2', packed 4:2:2 Y'CbCr made from 32-bit ARGB
// pixel maps, bytes Y0 Cb Y1 Cr per pixel pair with full-range luma (0 to 255) and signed chroma
// (two's complement, BT.601 studio scale, -112 to 112) taken from the pair's mean colour. Rows follow
// each other without padding: (width + 1) ÷ 2 × 4 bytes each, an odd last pixel paired with itself.
#pragma once

#include "Pellador/Vimo.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t kQAVVimoYUV2CodecType = Platform::fourCC("yuv2");
// No compressor for that codec type or source format.
constexpr int16_t kQAVVimoNoCodec = -8960;
// Quality levels; every level of 'yuv2' gives the same bytes.
constexpr int32_t kQAVVimoLosslessQuality = 0x400;
constexpr int32_t kQAVVimoHighQuality = 0x300;

// Compresses sourceRect of the pixel map (clipped to its bounds) into destination, which holds
// capacity bytes; *dataSize receives the bytes written. Statuses: 0; -50 without source pixels or
// destination, or when the data would not fit; kQAVVimoNoCodec for another codec or a source that is
// not 32-bit ARGB.
int16_t QAVVimoCompressImage(const QAVVimoPixMap& source, const QAVVimoRect& sourceRect, uint32_t codecType,
                             int32_t quality, uint8_t* destination, size_t capacity, size_t* dataSize);
