#include "Pellador/ImageCompression.h"

#include <algorithm>
#include <cstring>

namespace {

inline int redOf(uint32_t w) { return int((w >> 16) & 0xFF); }
inline int greenOf(uint32_t w) { return int((w >> 8) & 0xFF); }
inline int blueOf(uint32_t w) { return int(w & 0xFF); }

inline uint8_t fullRangeLuma(uint32_t w)
{
    return uint8_t((77 * redOf(w) + 150 * greenOf(w) + 29 * blueOf(w) + 128) >> 8);
}

} // namespace

int16_t QAVVimoCompressImage(const QAVVimoPixMap& source, const QAVVimoRect& sourceRect, uint32_t codecType,
                             int32_t, uint8_t* destination, size_t capacity, size_t* dataSize)
{
    if (dataSize)
        *dataSize = 0;
    if (codecType != kQAVVimoYUV2CodecType || source.pixelFormat != kQAVVimo32ARGBPixelFormat)
        return kQAVVimoNoCodec;
    if (!source.baseAddress || !destination)
        return -50;
    const int left = std::max<int>(sourceRect.left, 0);
    const int top = std::max<int>(sourceRect.top, 0);
    const int right = std::min<int>(sourceRect.right, source.bounds.right);
    const int bottom = std::min<int>(sourceRect.bottom, source.bounds.bottom);
    if (right <= left || bottom <= top)
        return 0;
    const int width = right - left;
    const size_t rowBytes = size_t(width + 1) / 2 * 4;
    const size_t total = rowBytes * size_t(bottom - top);
    if (total > capacity)
        return -50;
    uint8_t* out = destination;
    for (int y = top; y < bottom; ++y) {
        const uint8_t* row = source.baseAddress + std::ptrdiff_t(source.rowBytes) * y + std::ptrdiff_t(left) * 4;
        for (int x = 0; x < width; x += 2) {
            uint32_t first, second;
            std::memcpy(&first, row + std::ptrdiff_t(x) * 4, 4);
            if (x + 1 < width)
                std::memcpy(&second, row + std::ptrdiff_t(x + 1) * 4, 4);
            else
                second = first;
            const int r = (redOf(first) + redOf(second) + 1) >> 1;
            const int g = (greenOf(first) + greenOf(second) + 1) >> 1;
            const int b = (blueOf(first) + blueOf(second) + 1) >> 1;
            out[0] = fullRangeLuma(first);
            out[1] = uint8_t(int8_t((112 * b - 38 * r - 74 * g + 128) >> 8));
            out[2] = fullRangeLuma(second);
            out[3] = uint8_t(int8_t((112 * r - 94 * g - 18 * b + 128) >> 8));
            out += 4;
        }
    }
    if (dataSize)
        *dataSize = total;
    return 0;
}
