// RGB pictures to Y'CbCr planes (4:4:4, 4:2:2 or 4:2:0) with fixed coefficients and fixed filters: a
// mild horizontal luma filter, a 7-tap horizontal and a 12-tap vertical chroma decimation.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

class CRgb2Yuv {
public:
    // bitsPerPixel 32: host-order ARGB words (0xAARRGGBB); any other value: packed red, green, blue bytes.
    CRgb2Yuv(const uint8_t* rgb, uint16_t width, uint16_t height, int16_t bitsPerPixel);
    virtual ~CRgb2Yuv() = default;
    CRgb2Yuv(const CRgb2Yuv&) = delete;
    CRgb2Yuv& operator=(const CRgb2Yuv&) = delete;

    bool ConvertTo444();
    bool ConvertTo422YUV();
    bool ConvertTo420YUV();
    bool GetYUVPointers(uint8_t** y, uint8_t** cb, uint8_t** cr);
    bool SetClipTable();
    void ApplyYFilter(const uint8_t* source, uint8_t* destination) const;
    void From444To422(const uint8_t* source, uint8_t* destination) const;
    void From422To420(const uint8_t* source, uint8_t* destination) const;
    bool ConvertToPPM(const char* path) const;

    uint16_t width() const { return m_Width; }
    uint16_t height() const { return m_Height; }

private:
    uint8_t Clip(int value) const { return m_ClipTable[size_t(std::clamp(value, -384, 639) + 384)]; }
    bool DecimateChroma(bool vertical);

    const uint8_t* m_Rgb;
    std::vector<uint8_t> m_Y;
    std::vector<uint8_t> m_Cb;
    std::vector<uint8_t> m_Cr;
    std::vector<uint8_t> m_ClipTable;
    uint16_t m_Width;
    uint16_t m_Height;
    int16_t m_BitsPerPixel;
};
