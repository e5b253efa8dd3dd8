#include "Pellador/QMR.h"

#include "Media/PictureFile.h"
#include "Media/VideoFrameReader.h"
#include "Runtime/Log.h"

#include <QPainter>
#include <cstring>
#include <memory>
#include <vector>

struct QMRProxy {
};

struct QMRContext {
};

namespace {

constexpr int32_t kMaxBitmapSide = 32768;
constexpr qint64 kMaxBitmapBytes = qint64(1) << 30;

// A bitmap the helper owns: rows of bytesPerRow bytes, wrapped by a QImage for drawing.
struct Bitmap {
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t bytesPerRow = 0;
    QImage image;
    bool highQuality = true;

    bool make(int32_t width, int32_t height, int32_t rowAlignment)
    {
        if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide)
            return false;
        const qint64 alignment = rowAlignment > 0 ? std::min<qint64>(rowAlignment, 4096) : 16;
        const qint64 row = (qint64(width) * 4 + alignment - 1) / alignment * alignment;
        if (row * height > kMaxBitmapBytes || row > std::numeric_limits<int>::max())
            return false;
        bytes.reset(new (std::nothrow) uint8_t[size_t(row * height)]());
        if (!bytes)
            return false;
        bytesPerRow = uint32_t(row);
        image = QImage(bytes.get(), width, height, int(row), QImage::Format_ARGB32_Premultiplied);
        return !image.isNull();
    }
    void release()
    {
        image = QImage();
        bytes.reset();
        bytesPerRow = 0;
    }
    bool loaded() const { return bool(bytes); }

    // Copies (scales) a picture into the bitmap, replacing every pixel.
    void fill(const QImage& source)
    {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, highQuality);
        painter.drawImage(QRect(0, 0, image.width(), image.height()), source);
    }
};

QString localPath(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

} // namespace

struct QMRPicture {
    QString path;
    std::unique_ptr<Platform::PictureFile> file;
    Bitmap bitmap;
};

struct QMRMovie {
    QString path;
    std::unique_ptr<Platform::VideoFrameReader> reader;
    Bitmap bitmap;
    bool singleField = false;
};

// ---- Proxy and context ----

QMRProxyRef QMRProxy_Create()
{
    return new QMRProxy;
}

void QMRProxy_Delete(QMRProxyRef proxy)
{
    delete proxy;
}

QMRContextRef QMRContext_Create(QMRProxyRef proxy)
{
    return proxy ? new QMRContext : nullptr;
}

void QMRContext_Delete(QMRContextRef context)
{
    delete context;
}

// ---- Pictures ----

QMRPictureRef QMRPicture_Create(QMRContextRef context, const QUrl& url)
{
    const QString path = localPath(url);
    if (!context || path.isEmpty())
        return nullptr;
    QString error;
    auto file = Platform::PictureFile::open(path, &error);
    if (!file) {
        Platform::systemLog(QStringLiteral("QMRPicture_Create: %1: %2").arg(path, error));
        return nullptr;
    }
    auto* picture = new QMRPicture;
    picture->path = path;
    picture->file = std::move(file);
    return picture;
}

bool QMRPicture_GetParams(QMRPictureRef picture, int32_t* width, int32_t* height, int32_t* pixelDepth, float* scale,
                          bool* premultiplied, int32_t* layerCount, int32_t* bitDepth, uint16_t* colorMode,
                          uint32_t* fileType)
{
    if (!picture)
        return false;
    const Platform::PictureFile& file = *picture->file;
    if (width)
        *width = file.width();
    if (height)
        *height = file.height();
    if (pixelDepth)
        *pixelDepth = 32;
    if (scale)
        *scale = 1.0f;
    if (premultiplied)
        *premultiplied = true;
    if (layerCount)
        *layerCount = file.layerCount();
    if (bitDepth)
        *bitDepth = file.bitDepth();
    if (colorMode)
        *colorMode = file.colorMode();
    if (fileType)
        *fileType = file.fileType();
    return true;
}

bool QMRPicture_GetLayerSet(QMRPictureRef picture, QByteArray* layerSet)
{
    if (!picture || !layerSet || picture->file->layerCount() == 0)
        return false;
    layerSet->clear();
    for (bool visible : picture->file->layerVisibility())
        layerSet->append(char(visible ? 1 : 0));
    return true;
}

bool QMRPicture_GetLayerNames(QMRPictureRef picture, QStringList* names)
{
    if (!picture || !names || picture->file->layerCount() == 0)
        return false;
    *names = picture->file->layerNames();
    return true;
}

bool QMRPicture_GetLayerRects(QMRPictureRef picture, QByteArray* rects)
{
    if (!picture || !rects || picture->file->layerCount() == 0)
        return false;
    const int height = picture->file->height();
    rects->clear();
    for (const QRect& r : picture->file->layerRects()) {
        // y counted from the bottom edge of the picture.
        const float values[4] = {float(r.x()), float(height - (r.y() + r.height())), float(r.width()),
                                 float(r.height())};
        rects->append(reinterpret_cast<const char*>(values), sizeof values);
    }
    return true;
}

bool QMRPicture_Load(QMRPictureRef picture, int32_t width, int32_t height, int32_t pixelDepth, int32_t rowAlignment,
                     int32_t highQuality, void** bitmap, uint32_t* bytesPerRow)
{
    if (!picture || pixelDepth != 32)
        return false;
    picture->bitmap.release();
    if (!picture->bitmap.make(width, height, rowAlignment))
        return false;
    picture->bitmap.highQuality = highQuality != 0;
    if (bitmap)
        *bitmap = picture->bitmap.bytes.get();
    if (bytesPerRow)
        *bytesPerRow = picture->bitmap.bytesPerRow;
    return true;
}

bool QMRPicture_GetImage(QMRPictureRef picture)
{
    if (!picture || !picture->bitmap.loaded())
        return false;
    QString error;
    // Decoded at the bitmap's size: a large photo's JPEG is read at that size as it loads.
    const QImage image = picture->file->image(&error, picture->bitmap.image.size());
    if (image.isNull()) {
        Platform::systemLog(QStringLiteral("QMRPicture_GetImage: %1: %2").arg(picture->path, error));
        return false;
    }
    picture->bitmap.fill(image);
    return true;
}

bool QMRPicture_GetImageLayers(QMRPictureRef picture, const QByteArray& layerSet)
{
    if (!picture || !picture->bitmap.loaded() || picture->file->layerCount() == 0)
        return false;
    std::vector<bool> include(size_t(picture->file->layerCount()), false);
    for (size_t i = 0; i < include.size() && i < size_t(layerSet.size()); ++i)
        include[i] = layerSet.at(qsizetype(i)) == 1;
    QString error;
    const QImage image = picture->file->layers(include, &error);
    if (image.isNull()) {
        Platform::systemLog(QStringLiteral("QMRPicture_GetImageLayers: %1: %2").arg(picture->path, error));
        return false;
    }
    picture->bitmap.fill(image);
    return true;
}

bool QMRPicture_Unload(QMRPictureRef picture)
{
    if (!picture || !picture->bitmap.loaded())
        return false;
    picture->bitmap.release();
    return true;
}

void QMRPicture_Delete(QMRPictureRef picture)
{
    delete picture;
}

bool QMRPicture_RefreshFile(QMRPictureRef picture)
{
    if (!picture)
        return false;
    QString error;
    auto file = Platform::PictureFile::open(picture->path, &error);
    if (!file) {
        Platform::systemLog(QStringLiteral("QMRPicture_RefreshFile: %1: %2").arg(picture->path, error));
        return false;
    }
    picture->file = std::move(file);
    return true;
}

// ---- Movies ----

QMRMovieRef QMRMovie_Create(QMRContextRef context, const QUrl& url)
{
    const QString path = localPath(url);
    if (!context || path.isEmpty())
        return nullptr;
    QString error;
    auto reader = Platform::VideoFrameReader::open(path, &error);
    if (!reader) {
        Platform::systemLog(QStringLiteral("QMRMovie_Create: %1: %2").arg(path, error));
        return nullptr;
    }
    auto* movie = new QMRMovie;
    movie->path = path;
    movie->reader = std::move(reader);
    return movie;
}

bool QMRMovie_GetParams(QMRMovieRef movie, int32_t* width, int32_t* height, int32_t* pixelDepth, float* scale,
                        uint64_t* duration, uint64_t* frameDuration)
{
    if (!movie)
        return false;
    if (width)
        *width = movie->reader->width();
    if (height)
        *height = movie->reader->height();
    if (pixelDepth)
        *pixelDepth = 32;
    if (scale)
        *scale = 1.0f;
    if (duration)
        *duration = uint64_t(std::max<int64_t>(0, movie->reader->duration()));
    if (frameDuration)
        *frameDuration = uint64_t(std::max<int64_t>(0, movie->reader->frameDuration()));
    return true;
}

bool QMRMovie_Load(QMRMovieRef movie, int32_t width, int32_t height, int32_t pixelDepth, int32_t highQuality,
                   bool singleField, void** bitmap, uint32_t* bytesPerRow, int32_t* fieldOrder)
{
    if (!movie || pixelDepth != 32)
        return false;
    movie->bitmap.release();
    if (!movie->bitmap.make(width, height, 0))
        return false;
    movie->bitmap.highQuality = highQuality != 0;
    movie->singleField = singleField;
    if (bitmap)
        *bitmap = movie->bitmap.bytes.get();
    if (bytesPerRow)
        *bytesPerRow = movie->bitmap.bytesPerRow;
    if (fieldOrder)
        *fieldOrder = int32_t(movie->reader->fieldOrder());
    return true;
}

bool QMRMovie_GetImage(QMRMovieRef movie, uint64_t time)
{
    if (!movie || !movie->bitmap.loaded())
        return false;
    QString error;
    if (!movie->reader->frameAt(time, movie->bitmap.image, movie->singleField, &error)) {
        Platform::systemLog(QStringLiteral("QMRMovie_GetImage: %1: %2").arg(movie->path, error));
        return false;
    }
    return true;
}

bool QMRMovie_Unload(QMRMovieRef movie)
{
    if (!movie || !movie->bitmap.loaded())
        return false;
    movie->bitmap.release();
    return true;
}

void QMRMovie_Delete(QMRMovieRef movie)
{
    delete movie;
}

bool QMRMovie_RefreshFile(QMRMovieRef movie)
{
    if (!movie)
        return false;
    QString error;
    auto reader = Platform::VideoFrameReader::open(movie->path, &error);
    if (!reader) {
        Platform::systemLog(QStringLiteral("QMRMovie_RefreshFile: %1: %2").arg(movie->path, error));
        return false;
    }
    movie->reader = std::move(reader);
    return true;
}
