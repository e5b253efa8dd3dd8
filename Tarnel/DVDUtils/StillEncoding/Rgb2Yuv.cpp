#include "DVDUtils/StillEncoding/Rgb2Yuv.h"

#include <cstdio>
#include <new>

namespace {

// Horizontal 4:4:4 to 4:2:2 taps, centred on the even input sample (sum 256).
constexpr int g444To422ConvFilter[7] = {-29, 0, 88, 138, 88, 0, -29};

} // namespace

CRgb2Yuv::CRgb2Yuv(const uint8_t* rgb, uint16_t width, uint16_t height, int16_t bitsPerPixel)
    : m_Rgb(rgb), m_Width(width), m_Height(height), m_BitsPerPixel(bitsPerPixel)
{
}

bool CRgb2Yuv::SetClipTable()
{
    if (!m_ClipTable.empty())
        return true;
    try {
        m_ClipTable.resize(1024);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int i = 0; i < 1024; ++i)
        m_ClipTable[size_t(i)] = uint8_t(std::clamp(i - 384, 0, 255));
    return true;
}

void CRgb2Yuv::ApplyYFilter(const uint8_t* source, uint8_t* destination) const
{
    const int w = m_Width;
    for (int row = 0; row < m_Height; ++row) {
        const uint8_t* in = source + size_t(row) * size_t(w);
        uint8_t* out = destination + size_t(row) * size_t(w);
        auto at = [&](int x) { return int(in[std::clamp(x, 0, w - 1)]); };
        for (int x = 0; x < w; ++x)
            out[x] = uint8_t((at(x - 2) + 2 * at(x - 1) + 58 * at(x) + 2 * at(x + 1) + at(x + 2)) >> 6);
    }
}

void CRgb2Yuv::From444To422(const uint8_t* source, uint8_t* destination) const
{
    const int w = m_Width;
    const int half = w / 2;
    for (int row = 0; row < m_Height; ++row) {
        const uint8_t* in = source + size_t(row) * size_t(w);
        uint8_t* out = destination + size_t(row) * size_t(half);
        for (int k = 0; k < half; ++k) {
            int sum = 128;
            for (int t = 0; t < 7; ++t)
                sum += g444To422ConvFilter[t] * int(in[std::clamp(2 * k + t - 3, 0, w - 1)]);
            out[k] = Clip(sum >> 8);
        }
    }
}

void CRgb2Yuv::From422To420(const uint8_t* source, uint8_t* destination) const
{
    const int w = m_Width / 2;
    const int h = m_Height;
    for (int column = 0; column < w; ++column) {
        auto at = [&](int y) { return int(source[size_t(std::clamp(y, 0, h - 1)) * size_t(w) + size_t(column)]); };
        for (int k = 0; k < h / 2; ++k) {
            const int y = 2 * k;
            const int sum = 228 * (at(y) + at(y + 1)) + 70 * (at(y - 1) + at(y + 2)) - 37 * (at(y - 2) + at(y + 3)) -
                            21 * (at(y - 3) + at(y + 4)) + 11 * (at(y - 4) + at(y + 5)) + 5 * (at(y - 5) + at(y + 6)) +
                            256;
            destination[size_t(k) * size_t(w) + size_t(column)] = Clip(sum >> 9);
        }
    }
}

bool CRgb2Yuv::ConvertTo444()
{
    if (!m_Rgb || m_Width == 0 || m_Height == 0 || !SetClipTable())
        return false;
    const size_t pixels = size_t(m_Width) * m_Height;
    std::vector<uint8_t> scratch;
    try {
        scratch.resize(pixels);
        m_Y.assign(pixels, 0);
        m_Cb.assign(pixels, 0);
        m_Cr.assign(pixels, 0);
    } catch (const std::bad_alloc&) {
        m_Y.clear();
        m_Cb.clear();
        m_Cr.clear();
        return false;
    }
    for (size_t i = 0; i < pixels; ++i) {
        double r, g, b;
        if (m_BitsPerPixel == 32) {
            const uint32_t word = reinterpret_cast<const uint32_t*>(m_Rgb)[i];
            r = (word >> 16) & 0xFF;
            g = (word >> 8) & 0xFF;
            b = word & 0xFF;
        } else {
            r = m_Rgb[3 * i];
            g = m_Rgb[3 * i + 1];
            b = m_Rgb[3 * i + 2];
        }
        scratch[i] = uint8_t(0.257 * r + 0.504 * g + 0.098 * b + 16);
        m_Cb[i] = uint8_t(-0.148 * r - 0.291 * g + 0.439 * b + 128);
        m_Cr[i] = uint8_t(0.439 * r - 0.368 * g - 0.071 * b + 128);
    }
    ApplyYFilter(scratch.data(), m_Y.data());
    return true;
}

bool CRgb2Yuv::DecimateChroma(bool vertical)
{
    const size_t columns = m_Width / 2;
    const size_t rows = vertical ? m_Height / 2 : m_Height;
    std::vector<uint8_t> cb, cr;
    try {
        cb.resize(columns * rows);
        cr.resize(columns * rows);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (vertical) {
        From422To420(m_Cb.data(), cb.data());
        From422To420(m_Cr.data(), cr.data());
    } else {
        From444To422(m_Cb.data(), cb.data());
        From444To422(m_Cr.data(), cr.data());
    }
    m_Cb = std::move(cb);
    m_Cr = std::move(cr);
    return true;
}

bool CRgb2Yuv::ConvertTo422YUV() { return ConvertTo444() && DecimateChroma(false); }

bool CRgb2Yuv::ConvertTo420YUV() { return ConvertTo444() && DecimateChroma(false) && DecimateChroma(true); }

bool CRgb2Yuv::GetYUVPointers(uint8_t** y, uint8_t** cb, uint8_t** cr)
{
    if (m_Y.empty() || m_Cb.empty() || m_Cr.empty())
        return false;
    if (y)
        *y = m_Y.data();
    if (cb)
        *cb = m_Cb.data();
    if (cr)
        *cr = m_Cr.data();
    return true;
}

bool CRgb2Yuv::ConvertToPPM(const char* path) const
{
    if (!m_Rgb || !path)
        return false;
    FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    std::fprintf(file, "P6\n%d %d\n%d\n", int(m_Width), int(m_Height), 255);
    const size_t pixels = size_t(m_Width) * m_Height;
    for (size_t i = 0; i < pixels; ++i) {
        uint8_t rgb[3];
        if (m_BitsPerPixel == 32) {
            const uint32_t word = reinterpret_cast<const uint32_t*>(m_Rgb)[i];
            rgb[0] = uint8_t(word >> 16);
            rgb[1] = uint8_t(word >> 8);
            rgb[2] = uint8_t(word);
        } else {
            rgb[0] = m_Rgb[3 * i];
            rgb[1] = m_Rgb[3 * i + 1];
            rgb[2] = m_Rgb[3 * i + 2];
        }
        std::fwrite(rgb, 1, 3, file);
    }
    return std::fclose(file) == 0;
}
