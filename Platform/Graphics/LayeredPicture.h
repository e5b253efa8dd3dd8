// Reader of layered pictures ("8BPS" files, version 1): the header, the layer records with their
// names, rectangles, visibility and opacity, each layer's pixels (raw or PackBits) and the file's own
// merged image. 8 bits per channel, RGB and greyscale. Masks, effects and blend modes are not applied:
// layers composite with normal blending and their opacity.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace Platform {

struct PictureLayer {
    QString name;
    QRect bounds;        // in picture pixels, y growing downwards; may reach outside the picture
    bool visible = true;
    uint8_t opacity = 255;
    QImage pixels;       // Format_ARGB32_Premultiplied, bounds.size()
};

class LayeredPicture {
public:
    // Colour modes of the file header.
    enum ColorMode : uint16_t { Bitmap = 0, Grayscale = 1, Indexed = 2, RGB = 3, CMYK = 4, Multichannel = 7, Duotone = 8, Lab = 9 };

    static bool hasSignature(const QByteArray& head);

    // Null, with a readable reason in *error, for a file that is not a complete picture of a kind
    // this reader handles. Every length and count in the file is checked against the data, and the
    // whole file against one budget of decoded pixels (the merged image and every layer together, and
    // no more than the file's own size can hold), before any pixel is allocated. A failed allocation
    // is a refusal too ("not enough memory"), never an exception.
    static std::unique_ptr<LayeredPicture> read(const QString& path, QString* error);
    static std::unique_ptr<LayeredPicture> fromData(const QByteArray& data, QString* error);
    // Whether read would accept the file, checked without decoding a pixel (the same checks,
    // compressed rows walked but not written): what an import asks before it takes the file.
    static bool check(const QString& path, QString* error);
    static bool checkData(const QByteArray& data, QString* error);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int channelCount() const { return m_channels; }
    int bitsPerChannel() const { return m_bitsPerChannel; }
    uint16_t colorMode() const { return m_colorMode; }
    bool hasAlpha() const { return m_hasAlpha; }
    const std::vector<PictureLayer>& layers() const { return m_layers; }

    // The file's own merged image (Format_ARGB32_Premultiplied, width × height).
    const QImage& mergedImage() const { return m_merged; }
    // The layers whose entry in include is true (missing entries count as false), composited bottom
    // to top onto a transparent picture; null when memory runs out.
    QImage composite(const std::vector<bool>& include) const;

private:
    LayeredPicture() = default;
    // decode false: every check, no pixel allocated or written.
    bool parse(const QByteArray& data, QString* error, bool decode);
    bool withinBudget(qint64 fileSize, QString* error) const;
    QImage compositeLayers(const std::vector<bool>& include) const;

    int m_width = 0;
    int m_height = 0;
    int m_channels = 0;
    int m_bitsPerChannel = 0;
    uint16_t m_colorMode = 0;
    bool m_hasAlpha = false;
    std::vector<PictureLayer> m_layers;
    QImage m_merged;
};

} // namespace Platform
