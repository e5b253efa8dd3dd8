// Still pictures: flat files through Qt's image readers (PNG, JPEG, TIFF, GIF, BMP, recognised by
// content) and layered pictures through our own reader, with one description for both.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace Platform {

class LayeredPicture;

class PictureFile {
public:
    // File type codes.
    static constexpr uint32_t kTypeJPEG = 0x4A504547;    // 'JPEG'
    static constexpr uint32_t kTypePNG = 0x504E4766;     // 'PNGf'
    static constexpr uint32_t kTypeTIFF = 0x54494646;    // 'TIFF'
    static constexpr uint32_t kTypeGIF = 0x47494666;     // 'GIFf'
    static constexpr uint32_t kTypeBMP = 0x424D5066;     // 'BMPf'
    static constexpr uint32_t kTypeLayered = 0x38425053; // '8BPS'

    // Colour modes (those of the layered file header).
    enum ColorMode : uint16_t { Bitmap = 0, Grayscale = 1, Indexed = 2, RGB = 3, CMYK = 4 };

    // Reads the description (and, for layered files, the whole file). Null with a reason when the
    // file is missing, unreadable, not a picture or damaged in its header.
    static std::unique_ptr<PictureFile> open(const QString& path, QString* error);
    ~PictureFile();

    QString path() const { return m_path; }
    uint32_t fileType() const { return m_fileType; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int bitDepth() const { return m_bitDepth; } // bits per pixel as stored
    uint16_t colorMode() const { return m_colorMode; }
    bool hasAlpha() const { return m_hasAlpha; }

    // Layers (none for flat pictures): names, rectangles in picture pixels with y growing downwards,
    // and visibility as stored.
    int layerCount() const;
    QStringList layerNames() const;
    std::vector<QRect> layerRects() const;
    std::vector<bool> layerVisibility() const;

    // The whole picture, Format_ARGB32_Premultiplied at its own size, or at `size` when one smaller
    // than the picture is given (a flat JPEG file is decoded at that size as it loads). Flat files are
    // decoded here: a file damaged after its header gives a null image and a reason.
    QImage image(QString* error, QSize size = QSize()) const;
    // The chosen layers composited (layered pictures only; a flat picture answers image()).
    QImage layers(const std::vector<bool>& include, QString* error) const;

private:
    PictureFile() = default;

    QString m_path;
    uint32_t m_fileType = 0;
    int m_width = 0;
    int m_height = 0;
    int m_bitDepth = 0;
    uint16_t m_colorMode = RGB;
    bool m_hasAlpha = false;
    std::unique_ptr<LayeredPicture> m_layered;
};

} // namespace Platform
