// Reading subpicture pixels back from an RGB24 frame that ffmpeg decoded with the test palette:
// entries 0-3 are black, red, green and blue; anything else (the frame behind) is -1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TestFrames {

inline std::vector<int> paletteCodesAt(const uint8_t* frame, uint32_t frameWidth, uint32_t x, uint32_t y, uint32_t w,
                                       uint32_t h)
{
    std::vector<int> codes;
    for (uint32_t row = y; row < y + h; ++row)
        for (uint32_t column = x; column < x + w; ++column) {
            const uint8_t* p = frame + (size_t(row) * frameWidth + column) * 3;
            int code = -1;
            if (p[0] == 0 && p[1] == 0 && p[2] == 0)
                code = 0;
            else if (p[0] == 255 && p[1] == 0 && p[2] == 0)
                code = 1;
            else if (p[0] == 0 && p[1] == 255 && p[2] == 0)
                code = 2;
            else if (p[0] == 0 && p[1] == 0 && p[2] == 255)
                code = 3;
            codes.push_back(code);
        }
    return codes;
}

} // namespace TestFrames
