// Frames read back from a headless context, checked region by region; a failing region saves the whole
// frame as a PNG beside the test's temporary files so that it can be looked at.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace glpictures {

// Host ARGB words, top row first.
struct Frame {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;

    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    QImage image() const
    {
        QImage copy(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y)
            std::copy(pixels.begin() + ptrdiff_t(y) * width, pixels.begin() + ptrdiff_t(y + 1) * width,
                      reinterpret_cast<uint32_t*>(copy.scanLine(y)));
        return copy;
    }
};

inline std::string savedAs(const QImage& image, const std::string& name)
{
    const std::string path = ::testing::TempDir() + name + ".png";
    image.save(QString::fromStdString(path));
    return path;
}

// Every pixel of the region within tolerance of the colour (alpha ignored).
inline ::testing::AssertionResult RegionIs(const Frame& frame, const QRect& region, uint32_t rgb, int tolerance,
                                           const std::string& name)
{
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const uint32_t p = frame.at(x, y);
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(int((p >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > tolerance)
                    return ::testing::AssertionFailure()
                           << name << ": pixel (" << x << ", " << y << ") is " << std::hex << p << ", expected " << rgb
                           << " ± " << std::dec << tolerance << "; frame saved as " << savedAs(frame.image(), name);
        }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult RegionIs(const QImage& image, const QRect& region, uint32_t rgb, int tolerance,
                                           const std::string& name)
{
    Frame frame;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    frame.width = argb.width();
    frame.height = argb.height();
    for (int y = 0; y < frame.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(argb.constScanLine(y));
        frame.pixels.insert(frame.pixels.end(), row, row + frame.width);
    }
    return RegionIs(frame, region, rgb, tolerance, name);
}

} // namespace glpictures
