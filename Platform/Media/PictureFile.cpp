#include "Media/PictureFile.h"
#include "Runtime/FileAccess.h"

#include "Graphics/LayeredPicture.h"
#include "Media/RegularImageReader.h"

#include <QFile>
#include <QImageReader>

namespace Platform {

namespace {

uint32_t typeForFormat(const QByteArray& format)
{
    if (format == "jpeg" || format == "jpg")
        return PictureFile::kTypeJPEG;
    if (format == "png")
        return PictureFile::kTypePNG;
    if (format == "tiff" || format == "tif")
        return PictureFile::kTypeTIFF;
    if (format == "gif")
        return PictureFile::kTypeGIF;
    if (format == "bmp")
        return PictureFile::kTypeBMP;
    return 0;
}

} // namespace

PictureFile::~PictureFile() = default;

std::unique_ptr<PictureFile> PictureFile::open(const QString& path, QString* error)
{
    QString dummy;
    QString& reason = error ? *error : dummy;
    QFile file(path);
    if (!Platform::openRegularFileForReading(file, &reason))
        return nullptr;
    const QByteArray head = file.read(4);
    file.close();

    std::unique_ptr<PictureFile> picture(new PictureFile);
    picture->m_path = path;
    if (LayeredPicture::hasSignature(head)) {
        picture->m_layered = LayeredPicture::read(path, &reason);
        if (!picture->m_layered)
            return nullptr;
        const LayeredPicture& layered = *picture->m_layered;
        picture->m_fileType = kTypeLayered;
        picture->m_width = layered.width();
        picture->m_height = layered.height();
        picture->m_bitDepth = layered.bitsPerChannel() * std::min(layered.channelCount(), layered.colorMode() == LayeredPicture::RGB ? 4 : 2);
        picture->m_colorMode = layered.colorMode();
        picture->m_hasAlpha = layered.hasAlpha();
        return picture;
    }

    RegularImageReader imageFile(path);
    QImageReader& reader = imageFile.reader();
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        reason = imageFile.errorString();
        return nullptr;
    }
    const QSize size = imageFile.uprightSize();
    picture->m_fileType = typeForFormat(reader.format());
    if (picture->m_fileType == 0 || !size.isValid() || size.isEmpty()) {
        reason = picture->m_fileType == 0 ? QStringLiteral("unsupported picture format") : QStringLiteral("picture without a size");
        return nullptr;
    }
    picture->m_width = size.width();
    picture->m_height = size.height();
    switch (reader.imageFormat()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        picture->m_bitDepth = 1;
        picture->m_colorMode = Bitmap;
        break;
    case QImage::Format_Indexed8:
        picture->m_bitDepth = 8;
        picture->m_colorMode = Indexed;
        break;
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8:
        picture->m_bitDepth = 8;
        picture->m_colorMode = Grayscale;
        break;
    case QImage::Format_Grayscale16:
        picture->m_bitDepth = 16;
        picture->m_colorMode = Grayscale;
        break;
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        picture->m_bitDepth = 64;
        picture->m_hasAlpha = true;
        break;
    case QImage::Format_RGBX64:
        picture->m_bitDepth = 48;
        break;
    case QImage::Format_RGB32:
    case QImage::Format_RGB888:
    case QImage::Format_RGBX8888:
    case QImage::Format_Invalid: // readers that only know it after decoding
        picture->m_bitDepth = 24;
        break;
    default: {
        const QPixelFormat pixel = QImage::toPixelFormat(reader.imageFormat());
        picture->m_bitDepth = int(pixel.bitsPerPixel());
        picture->m_hasAlpha = pixel.alphaUsage() == QPixelFormat::UsesAlpha;
        break;
    }
    }
    return picture;
}

int PictureFile::layerCount() const
{
    return m_layered ? int(m_layered->layers().size()) : 0;
}

QStringList PictureFile::layerNames() const
{
    QStringList names;
    if (m_layered)
        for (const PictureLayer& layer : m_layered->layers())
            names << layer.name;
    return names;
}

std::vector<QRect> PictureFile::layerRects() const
{
    std::vector<QRect> rects;
    if (m_layered)
        for (const PictureLayer& layer : m_layered->layers())
            rects.push_back(layer.bounds);
    return rects;
}

std::vector<bool> PictureFile::layerVisibility() const
{
    std::vector<bool> visible;
    if (m_layered)
        for (const PictureLayer& layer : m_layered->layers())
            visible.push_back(layer.visible);
    return visible;
}

QImage PictureFile::image(QString* error, QSize size) const
{
    QString dummy;
    QString& reason = error ? *error : dummy;
    if (m_layered)
        return m_layered->mergedImage();
    RegularImageReader file(m_path);
    file.reader().setDecideFormatFromContent(true);
    QImage image = file.readPicture(size);
    if (image.isNull()) {
        reason = file.errorString();
        return image;
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage PictureFile::layers(const std::vector<bool>& include, QString* error) const
{
    if (!m_layered)
        return image(error);
    QImage composite = m_layered->composite(include);
    if (composite.isNull() && error)
        *error = QStringLiteral("out of memory");
    return composite;
}

} // namespace Platform
