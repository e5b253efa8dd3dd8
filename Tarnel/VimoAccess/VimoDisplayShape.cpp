#include "VimoAccess/VimoDisplayShape.h"

#include "VimoAccess/VimoAccess.h"

#include <algorithm>
#include <cmath>

double VimoDisplayAspect(uint32_t width, uint32_t height, int32_t pixelAspectH, int32_t pixelAspectV)
{
    if (width == 0 || height == 0)
        return 0.0;
    double pixel = pixelAspectH > 0 && pixelAspectV > 0 ? double(pixelAspectH) / double(pixelAspectV) : 1.0;
    // A pixel wider than four times its height (or the reverse) is a broken file's, not a shape.
    if (pixel > 4.0 || pixel < 0.25)
        pixel = 1.0;
    return double(width) * pixel / double(height);
}

double VimoDisplayAspect(const VimoMovieInfo& info)
{
    return VimoDisplayAspect(info.width, info.height, info.pixelAspectH, info.pixelAspectV);
}

bool VimoIsWideDisplayAspect(double aspect)
{
    // The geometric middle of 4:3 and 16:9.
    static const double split = std::sqrt(4.0 / 3.0 * 16.0 / 9.0);
    return aspect >= split;
}

QAVVimoRect VimoShapeKeepingBox(double pictureAspect, int width, int height, double frameAspect)
{
    QAVVimoRect whole;
    whole.right = int16_t(width);
    whole.bottom = int16_t(height);
    if (!(pictureAspect > 0.0) || !(frameAspect > 0.0) || width <= 0 || height <= 0)
        return whole;
    const double ratio = pictureAspect / frameAspect;
    // 3:2 (a DVD frame whose pixels are taken as square) still fills a 4:3 frame.
    if (std::fabs(ratio - 1.0) < 0.15)
        return whole;
    QAVVimoRect box = whole;
    if (ratio > 1.0) {
        // Wider than the frame: full width, fewer lines. Both bars start on an even line so that the
        // fields keep their order.
        const int lines = std::max(2, int(std::lround(height / ratio / 2.0)) * 2);
        const int top = ((height - lines) / 2) & ~1;
        box.top = int16_t(top);
        box.bottom = int16_t(top + lines);
    } else {
        const int pixels = std::max(2, int(std::lround(width * ratio / 2.0)) * 2);
        const int left = ((width - pixels) / 2) & ~1;
        box.left = int16_t(left);
        box.right = int16_t(left + pixels);
    }
    return box;
}

double VimoMovieDisplayAspect(QAVVimoMovie movie)
{
    if (!movie)
        return 0.0;
    const QAVVimoRect natural = QAVVimoGetMovieNaturalBoundsRect(movie);
    const int width = natural.right - natural.left;
    const int height = natural.bottom - natural.top;
    int32_t pixelH = 1, pixelV = 1;
    // The first visual track of any media type: an MPEG program or elementary stream's video is an
    // 'm2v ' or 'm1v ' track, whose pixel shape was taken for square (a 16:9 DVD stream pillarboxed).
    if (QAVVimoTrack track = QAVVimoGetMovieIndTrackType(movie, 1, Platform::fourCC("vfrr")))
        QAVVimoGetMediaPixelAspect(QAVVimoGetTrackMedia(track), &pixelH, &pixelV);
    return VimoDisplayAspect(uint32_t(std::max(width, 0)), uint32_t(std::max(height, 0)), pixelH, pixelV);
}

QAVVimoRect VimoMovieShapeKeepingBox(QAVVimoMovie movie, int width, int height, double frameAspect)
{
    return VimoShapeKeepingBox(frameAspect > 0.0 ? VimoMovieDisplayAspect(movie) : 0.0, width, height, frameAspect);
}
