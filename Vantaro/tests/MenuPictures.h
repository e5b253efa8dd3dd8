// Pictures of a menu compared in the window tests (the editor's, the renderer's still, the simulator's
// and the built disc's): by the mean difference of their pixels and the correlation of their lumas over a
// region, not by any file name.
#pragma once

#include <QImage>
#include <QRectF>

#include <cmath>
#include <cstdlib>
#include <functional>

using PictureRegion = std::function<bool(int, int)>;

// The region inside the rectangle of menu pixels, for a picture sx and sy times the menu's size.
inline PictureRegion inside(const QRectF& r, double sx = 1, double sy = 1)
{
    const QRectF scaled(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy);
    return [scaled](int x, int y) { return scaled.contains(x + 0.5, y + 0.5); };
}

// The mean absolute difference of the RGB components over the pixels the region keeps (all when it is
// null); 255 when the pictures differ in size or the region keeps none.
inline double meanDifference(const QImage& a, const QImage& b, const PictureRegion& keep = nullptr)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size())
        return 255;
    double sum = 0;
    qint64 count = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            if (keep && !keep(col, row))
                continue;
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
            count += 3;
        }
    }
    return count ? sum / double(count) : 255;
}

// The correlation of the two pictures' lumas over the pixels the region keeps: near 1 where one shows the
// other's drawing, whatever their levels; 0 where either is flat.
inline double lumaCorrelation(const QImage& a, const QImage& b, const PictureRegion& keep = nullptr)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size())
        return 0;
    double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            if (keep && !keep(col, row))
                continue;
            const double u = qGray(x.pixel(col, row)), v = qGray(y.pixel(col, row));
            n += 1;
            sx += u;
            sy += v;
            sxx += u * u;
            syy += v * v;
            sxy += u * v;
        }
    const double vx = sxx - sx * sx / n, vy = syy - sy * sy / n;
    return n > 0 && vx > 0 && vy > 0 ? (sxy - sx * sy / n) / std::sqrt(vx * vy) : 0;
}
