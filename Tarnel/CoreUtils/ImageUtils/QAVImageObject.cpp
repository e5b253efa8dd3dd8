#include "CoreUtils/ImageUtils/QAVImageObject.h"

#include "CoreUtils/ImageUtils/DrellImageRep.h"
#include "Pellador/QMR.h"
#include "Runtime/Log.h"

#include <QPainter>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// The one helper context of the process, made by the first picture or movie opened and kept.
QMRContextRef sharedContext()
{
    static std::mutex mutex;
    // The one context and its proxy live for the process.
    static QMRProxyRef proxy = nullptr;
    static QMRContextRef context = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    if (!context) {
        proxy = QMRProxy_Create();
        if (!proxy)
            return nullptr;
        context = QMRContext_Create(proxy);
        if (!context) {
            QMRProxy_Delete(proxy);
            proxy = nullptr;
        }
    }
    return context;
}

QImage::Format formatForAlphaInfo(int32_t alphaInfo)
{
    switch (alphaInfo) {
    case 0: // none
    case 6: // none, skip first
        return QImage::Format_RGB32;
    case 1: return QImage::Format_RGBA8888_Premultiplied; // premultiplied last
    case 3: return QImage::Format_RGBA8888;               // last
    case 4: return QImage::Format_ARGB32;                 // first
    case 5: return QImage::Format_RGBX8888;               // none, skip last
    default: return QImage::Format_ARGB32_Premultiplied;
    }
}

struct BitmapPainter {
    QImage image;
    QPainter painter;
};

} // namespace

// ---- Initialisers ----

std::shared_ptr<QAVImageObject> QAVImageObject::initWithPictureURL(const QUrl& url)
{
    std::shared_ptr<QAVImageObject> object(new QAVImageObject);
    object->_url = url;
    object->_layer = -1;
    object->_layerCount = 0;
    object->_alphaInfo = kAlphaPremultipliedFirst;
    QMRContextRef context = sharedContext();
    if (!context)
        return nullptr;
    object->_picture = QMRPicture_Create(context, url);
    if (!object->_picture)
        return nullptr;
    int32_t width = 1, height = 1, pixelDepth = 32, layerCount = 0, bitDepth = 0;
    float scale = 1.0f;
    bool premultiplied = true;
    uint16_t colorMode = 0;
    uint32_t fileType = 0;
    if (!QMRPicture_GetParams(object->_picture, &width, &height, &pixelDepth, &scale, &premultiplied, &layerCount,
                              &bitDepth, &colorMode, &fileType))
        return nullptr;
    object->_layerCount = layerCount;
    if (layerCount > 0) {
        QByteArray set, rects;
        QStringList names;
        if (!QMRPicture_GetLayerSet(object->_picture, &set) || !QMRPicture_GetLayerNames(object->_picture, &names)
            || !QMRPicture_GetLayerRects(object->_picture, &rects))
            return nullptr;
        set.resize(layerCount, '\0');
        object->_layerSet = set;
        object->_layerNames = names;
        object->_layerBounds = rects;
    }
    object->_fileType = fileType;
    object->_pixelSize = QSizeF(width, height);
    object->_bitDepth = bitDepth;
    object->_colorMode = colorMode;
    return object;
}

std::shared_ptr<QAVImageObject> QAVImageObject::initWithMovieURL(const QUrl& url, uint64_t time, bool singleField)
{
    std::shared_ptr<QAVImageObject> object(new QAVImageObject);
    object->_url = url;
    object->_time = time;
    object->_singleField = singleField;
    object->_layer = -1;
    object->_alphaInfo = kAlphaPremultipliedFirst;
    QMRContextRef context = sharedContext();
    if (!context)
        return nullptr;
    object->_movie = QMRMovie_Create(context, url);
    if (!object->_movie)
        return nullptr;
    int32_t width = 1, height = 1, pixelDepth = 32;
    float scale = 1.0f;
    uint64_t duration = 0, frameDuration = 0;
    if (!QMRMovie_GetParams(object->_movie, &width, &height, &pixelDepth, &scale, &duration, &frameDuration))
        return nullptr; // the destructor deletes the movie handle
    object->_pixelSize = QSizeF(width, height);
    return object;
}

std::shared_ptr<QAVImageObject> QAVImageObject::initErrorWithURL(const QUrl& url)
{
    std::shared_ptr<QAVImageObject> object(new QAVImageObject);
    object->_url = url;
    object->_layer = -1;
    object->_layerCount = 0;
    object->_alphaInfo = kAlphaPremultipliedFirst;
    return object;
}

std::shared_ptr<QAVImageObject> QAVImageObject::makeBitmapObject(uint32_t bytesPerRow, const QSizeF& size,
                                                                 int32_t alphaInfo)
{
    // A row shorter than the pixels would let every drawing run past the bitmap.
    if (!(size.width() >= 0) || !(size.height() >= 0) || size.width() > 1e6 || size.height() > 1e6
        || uint64_t(bytesPerRow) < uint64_t(size.width()) * 4)
        return nullptr;
    std::shared_ptr<QAVImageObject> object(new QAVImageObject);
    object->_pixelSize = size;
    object->_alphaInfo = alphaInfo;
    object->_layer = -1;
    object->_bytesPerRow = bytesPerRow;
    object->_bitmapExtent = QSize(int(size.width()), int(size.height()));
    return object;
}

std::shared_ptr<QAVImageObject> QAVImageObject::initByCreatingBitmapDataWithBytesPerRow(uint32_t bytesPerRow, const QSizeF& size,
                                                                         int32_t alphaInfo)
{
    auto object = makeBitmapObject(bytesPerRow, size, alphaInfo);
    if (!object)
        return nullptr;
    const uint64_t bytes = uint64_t(bytesPerRow) * (uint64_t(size.height()) + 1);
    if (bytes > (uint64_t(1) << 32))
        return nullptr;
    object->_data.reset(new (std::nothrow) uint8_t[size_t(bytes)]());
    if (!object->_data)
        return nullptr;
    object->_bitmapData = object->_data.get();
    return object;
}

std::shared_ptr<QAVImageObject> QAVImageObject::initByReferencingBitmapData(void* bitmap, uint32_t bytesPerRow,
                                                                            const QSizeF& size, int32_t alphaInfo)
{
    if (!bitmap)
        return nullptr;
    auto object = makeBitmapObject(bytesPerRow, size, alphaInfo);
    if (object)
        object->_bitmapData = static_cast<uint8_t*>(bitmap);
    return object;
}

std::shared_ptr<QAVImageObject> QAVImageObject::initWithCopyOfBitmapData(const void* bitmap, uint32_t bytesPerRow,
                                                                         const QSizeF& size, int32_t alphaInfo)
{
    if (!bitmap)
        return nullptr;
    auto object = initByCreatingBitmapDataWithBytesPerRow(bytesPerRow, size, alphaInfo);
    if (object)
        std::memcpy(object->_data.get(), bitmap, size_t(bytesPerRow) * size_t(size.height()));
    return object;
}

QAVImageObject::~QAVImageObject()
{
    _drellImageRep.reset();
    _nsContext.reset();
    if (_drellContext && _drellContext->isActive())
        _drellContext->end(); // a context still current somewhere must not reach freed pixels
    _drellContext.reset();
    _releaseBitmapData();
    if (_picture)
        QMRPicture_Delete(_picture);
    if (_movie)
        QMRMovie_Delete(_movie);
}

// ---- Layers ----

void QAVImageObject::setLayerSet(const QByteArray& layerSet)
{
    if (_layerSet.isEmpty() || layerSet.isNull())
        return;
    QByteArray set = layerSet;
    set.resize(_layerCount, '\0');
    _layerSet = set;
    _layer = -1;
}

void QAVImageObject::setLayer(int32_t index)
{
    if (_layerSet.isEmpty() || index < 0 || index >= _layerSet.size())
        return;
    _layer = index;
    _layerSet.fill('\0');
    _layerSet[index] = 1;
}

QRectF QAVImageObject::boundsAtLayer(int32_t index) const
{
    if (index < 0 || index >= _layerCount || _layerBounds.size() < qsizetype(index + 1) * 16)
        return QRectF();
    float values[4];
    std::memcpy(values, _layerBounds.constData() + index * 16, sizeof values);
    const double height = _pixelSize.height();
    const QRectF bounds = QRectF(values[0], values[1], values[2], values[3])
                              .intersected(QRectF(0, 0, _pixelSize.width(), height));
    if (bounds.isEmpty())
        return QRectF();
    return QRectF(bounds.x(), height - (bounds.y() + bounds.height()), bounds.width(), bounds.height());
}

// ---- Bitmap ----

uint8_t* QAVImageObject::bitmapData()
{
    if (!_createBitmapData())
        return nullptr;
    if (_layer < 0)
        return _bitmapData;
    const QRect bounds = bitmapRectAtLayer(_layer);
    return _bitmapData + size_t(_bytesPerRow) * size_t(bounds.y()) + 4 * size_t(bounds.x());
}

QRect QAVImageObject::bitmapRectAtLayer(int32_t index) const
{
    const QRect extent(QPoint(0, 0), _bitmapExtent);
    if (index < 0)
        return QRect(QPoint(0, 0), QSize(int(_pixelSize.width()), int(_pixelSize.height()))).intersected(extent);
    // Truncated like the offset arithmetic of the bitmap: x, y, width and height each cut to whole pixels.
    const QRectF bounds = boundsAtLayer(index);
    const QRect whole(int(bounds.x()), int(bounds.y()), int(bounds.width()), int(bounds.height()));
    const QRect inside = whole.intersected(extent);
    return inside.isEmpty() ? QRect() : inside;
}

uint32_t QAVImageObject::bytesPerRow()
{
    return _createBitmapData() ? _bytesPerRow : 0;
}

bool QAVImageObject::_createBitmapData()
{
    if (_bitmapData)
        return true;
    const int32_t width = int32_t(_pixelSize.width());
    const int32_t height = int32_t(_pixelSize.height());
    void* bitmap = nullptr;
    uint32_t bytesPerRow = 0;
    if (_picture) {
        if (!QMRPicture_Load(_picture, width, height, 32, 0, 1, &bitmap, &bytesPerRow))
            return _bitmapData != nullptr;
        const bool rendered = _layerCount > 0 ? QMRPicture_GetImageLayers(_picture, _layerSet)
                                              : QMRPicture_GetImage(_picture);
        if (!rendered) {
            QMRPicture_Unload(_picture);
            return false;
        }
    } else if (_movie) {
        int32_t fieldOrder = 0;
        if (!QMRMovie_Load(_movie, width, height, 32, 1, _singleField, &bitmap, &bytesPerRow, &fieldOrder))
            return false;
        if (!QMRMovie_GetImage(_movie, _time)) {
            QMRMovie_Unload(_movie);
            return false;
        }
    } else {
        return false;
    }
    _bitmapData = static_cast<uint8_t*>(bitmap);
    _bytesPerRow = bytesPerRow;
    _bitmapFromHelper = true;
    _bitmapExtent = QSize(width, height);
    return true;
}

void QAVImageObject::_releaseBitmapData()
{
    if (_bitmapData && _bitmapFromHelper) {
        if (_picture)
            QMRPicture_Unload(_picture);
        if (_movie)
            QMRMovie_Unload(_movie);
    }
    _bitmapData = nullptr;
    _bitmapFromHelper = false;
}

void QAVImageObject::refreshFile()
{
    if (_picture && !QMRPicture_RefreshFile(_picture))
        Platform::systemLog(QStringLiteral("QMRPicture_RefreshFile failed"));
    if (_movie && !QMRMovie_RefreshFile(_movie))
        Platform::systemLog(QStringLiteral("QMRMovie_RefreshFile failed"));
}

// ---- Drawing ----

void QAVImageObject::releaseDataProc(void*)
{
    // The bitmap belongs to the image object.
}

bool QAVImageObject::_createDrellImageRep()
{
    if (_drellImageRep)
        return true;
    uint8_t* data = bitmapData();
    if (!data)
        return false;
    const QSize size = bitmapRectAtLayer(_layer).size();
    const int width = size.width(), height = size.height();
    if (width <= 0 || height <= 0)
        return false;
    QImage image(static_cast<const uchar*>(data), width, height, qsizetype(_bytesPerRow),
                 formatForAlphaInfo(_alphaInfo), releaseDataProc, this);
    if (image.isNull())
        return false;
    _drellImageRep = std::make_shared<DrellImageRep>(std::make_shared<const QImage>(std::move(image)));
    return true;
}

bool QAVImageObject::_createDrellContext()
{
    if (_drellContext)
        return true;
    if (!_createBitmapData())
        return false;
    const QSize size = bitmapRectAtLayer(-1).size();
    const int width = size.width(), height = size.height();
    if (width <= 0 || height <= 0 || uint64_t(_bytesPerRow) < uint64_t(width) * 4)
        return false;
    // The drawing destination is always premultiplied ARGB, whatever the alpha information says.
    auto holder = std::make_shared<BitmapPainter>();
    holder->image = QImage(_bitmapData, width, height, qsizetype(_bytesPerRow), QImage::Format_ARGB32_Premultiplied);
    if (holder->image.isNull() || !holder->painter.begin(&holder->image))
        return false;
    _drellContext = std::shared_ptr<QPainter>(holder, &holder->painter);
    return true;
}

bool QAVImageObject::_createNSContext()
{
    if (_nsContext)
        return true;
    if (!_drellContext)
        return false;
    _nsContext = Platform::GraphicsContext::initWithDrellworkContext(_drellContext);
    if (!_nsContext)
        return false;
    _nsContext->setImageInterpolation(Platform::ImageInterpolation::None);
    return true;
}

bool QAVImageObject::lockFocusOnBitmap()
{
    if (!_createBitmapData() || !_createDrellContext() || !_createNSContext())
        return false;
    Platform::GraphicsContext::saveGraphicsState();
    Platform::GraphicsContext::setCurrentContext(_nsContext);
    return true;
}

void QAVImageObject::unlockFocusFromBitmap()
{
    if (_nsContext)
        Platform::GraphicsContext::restoreGraphicsState();
}

void QAVImageObject::_drawErrorInRect(const QRectF& rect)
{
    const auto context = Platform::GraphicsContext::currentContext();
    if (context)
        context->drellworkPort()->fillRect(rect, QColor(255, 0, 255));
}

bool QAVImageObject::draw()
{
    if (_createBitmapData() && _createDrellImageRep())
        return _drellImageRep->draw();
    _drawErrorInRect(QRectF(0, 0, _pixelSize.width(), _pixelSize.height()));
    return false;
}

bool QAVImageObject::_drawFromRect(const QRectF& source, const QRectF& destination,
                                   Platform::CompositingOperation operation, double alpha, bool compositing,
                                   bool flipped, bool ignoreContext)
{
    if (!(source.width() > 0) || !(source.height() > 0))
        return true;
    if (_createBitmapData() && _createDrellImageRep())
        return _drellImageRep->drawFromRect(source, destination, operation, alpha, compositing, flipped,
                                            ignoreContext);
    _drawErrorInRect(QRectF(0, 0, _pixelSize.width(), _pixelSize.height()));
    return false;
}
