#include "JPEGImageRep.h"
#include "Media/RegularImageReader.h"
#include "Runtime/FileAccess.h"

#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <mutex>

namespace {
const QString kAspect = QStringLiteral("JPEGImageRep");
}

void JPEGImageRep::initialize()
{
    static std::once_flag once;
    std::call_once(once, [] { TSSetLogDetailLevelFromDefault(kAspect, QStringLiteral("JPEGImageRepDebugLevel")); });
}

QStringList JPEGImageRep::imageUnfilteredFileTypes()
{
    return {QStringLiteral("jpeg"), QStringLiteral("JPEG"), QStringLiteral("jpg"), QStringLiteral("JPG"),
            QStringLiteral("'JPEG'")};
}

JPEGImageRep::JPEGImageRep(Platform::ImageRef image) : DrellImageRep(image)
{
    setPixelsWide(image->width());
    setPixelsHigh(image->height());
    setSize(QSizeF(image->width(), image->height()));
    setBitsPerSample(8);
    setAlpha(false);
}

std::shared_ptr<Platform::ImageRep> JPEGImageRep::copy() const
{
    auto other = std::shared_ptr<JPEGImageRep>(new JPEGImageRep(imageRef()));
    other->setSize(size());
    return other;
}

std::shared_ptr<JPEGImageRep> JPEGImageRep::initWithProvider(QIODevice& provider)
{
    initialize();
    // Content decides: only JPEG data makes this representation.
    QImageReader reader(&provider, "jpeg");
    Platform::RegularImageReader::allowPictureOfSize(reader, reader.size());
    QImage decoded;
    if (!reader.read(&decoded) || decoded.isNull())
        return nullptr;
    auto image = std::make_shared<const QImage>(decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return std::shared_ptr<JPEGImageRep>(new JPEGImageRep(image));
}

std::shared_ptr<JPEGImageRep> JPEGImageRep::initWithData(const QByteArray& data)
{
    QByteArray copy = data;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return nullptr;
    return initWithProvider(buffer);
}

std::shared_ptr<JPEGImageRep> JPEGImageRep::initWithURL(const QUrl& url)
{
    if (!url.isLocalFile())
        return nullptr;
    QFile file(url.toLocalFile());
    if (!Platform::openRegularFileForReading(file))
        return nullptr;
    return initWithProvider(file);
}

std::shared_ptr<JPEGImageRep> JPEGImageRep::imageRepWithContentsOfFile(const QString& path)
{
    return initWithURL(QUrl::fromLocalFile(path));
}

std::shared_ptr<JPEGImageRep> JPEGImageRep::imageRepWithContentsOfURL(const QUrl& url) { return initWithURL(url); }

std::vector<std::shared_ptr<JPEGImageRep>> JPEGImageRep::imageRepsWithContentsOfFile(const QString& path)
{
    return imageRepsWithContentsOfURL(QUrl::fromLocalFile(path));
}

std::vector<std::shared_ptr<JPEGImageRep>> JPEGImageRep::imageRepsWithContentsOfURL(const QUrl& url)
{
    if (auto rep = initWithURL(url))
        return {rep};
    return {};
}

std::shared_ptr<JPEGImageRep> JPEGImageRep::imageRepWithData(const QByteArray& data) { return initWithData(data); }
