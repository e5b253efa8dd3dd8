// QAVErrorImage: the placeholder shown where a picture of an asset cannot be made (a thumbnail of
// an invalid asset, a scaled picture of a missing one): a black image with a red band across its
// middle, the localised "MissingAssetKey" line of the table "ErrorMessages" and, below it, the name
// of the missing file, both bold and centred.
//
//   const QImage image = QAVErrorImage::errorImageForFile(asset.getAssetFileName(), QSizeF(160, 120));
#pragma once

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <array>
#include <memory>
#include <vector>

namespace Platform {
class Image;
}

class QAVErrorImage {
public:
    // Each line shows at most this many characters.
    static constexpr int kMaxLineLength = 128;
    // The band's colour function: weight × sin(π t) for red, green, blue and alpha.
    static constexpr std::array<float, 4> kColorsInShading{1.f, 0.f, 0.f, 1.f};

    // The placeholder at the size (truncated to whole pixels); a null image for an empty size.
    static QImage errorImageForFile(const QString& path, QSizeF size);
    static QImage _errorBitmapImageRepWithRect(QSizeF size, const QString& path);
    // The same as an image of one bitmap representation (what asset thumbnails answer).
    static std::shared_ptr<Platform::Image> errorPlatformImageForFile(const QString& path, QSizeF size);
    // A copy of any QImage as such an image; none for a null image.
    static std::shared_ptr<Platform::Image> platformImage(const QImage& image);
    // The band's colour at t (0 top edge, 1 bottom edge): red and alpha sin(π t), green and blue 0.
    static std::array<float, 4> CalculateShadingColors(float t);

    // Where the two lines go: the text, the bold font's size in pixels and the baseline's start,
    // measured from the bottom-left corner.
    struct Line {
        QString text;
        double fontSize = 0;
        QPointF baseline;
    };
    static std::vector<Line> textLayout(QSizeF size, const QString& path);
};
