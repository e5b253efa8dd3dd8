#include "QAVZephronShapeMaskImage.h"

#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "Graphics/GraphicsContext.h"
#include "Graphics/ImageRep.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

uint32_t QAVZephronShapeMaskImage::bytesPerRowForWidth(float width)
{
    const uint32_t pixels = width > 0 ? uint32_t(width) : 0;
    return 4 * ((pixels + 15) / 16 * 16);
}

QAVZephronShapeMaskImage::QAVZephronShapeMaskImage(uint64_t shapeOID, DVDProject* project)
{
    if (!project)
        return;
    const DVDAssetInterface assets(*project);
    const QRectF rect = assets.getButtonShapeMaskRect(shapeOID);
    mRect = QAVRect{{float(rect.x()), float(rect.y())}, {float(rect.width()), float(rect.height())}};
    mBytesPerRow = bytesPerRowForWidth(mRect.size.width);
    const int width = mRect.size.width > 0 ? int(mRect.size.width) : 0;
    const int height = mRect.size.height > 0 ? int(mRect.size.height) : 0;
    mPixels.assign(size_t(mBytesPerRow / 4) * size_t(height), 0);
    const std::shared_ptr<Platform::Image> mask = assets.getButtonShapeMaskImage(shapeOID);
    if (!mask || width == 0 || height == 0)
        return;
    // Qt's premultiplied ARGB32 is already the host-order word with alpha on top that the mask module
    // takes, so no byte swap follows.
    QImage bitmap(reinterpret_cast<uchar*>(mPixels.data()), width, height, int(mBytesPerRow),
                  QImage::Format_ARGB32_Premultiplied);
    auto painter = std::make_shared<QPainter>(&bitmap);
    Platform::GraphicsContext::saveGraphicsState();
    Platform::GraphicsContext::setCurrentContext(Platform::GraphicsContext::initWithDrellworkContext(painter));
    mask->drawInRect(QRectF(0, 0, width, height), QRectF(), Platform::CompositingOperation::SourceOver, 1.0);
    Platform::GraphicsContext::restoreGraphicsState();
    painter->end();
}

bool QAVZephronShapeMaskImage::isEmpty() const
{
    // Premultiplied words: a clear pixel is all zero.
    return std::all_of(mPixels.begin(), mPixels.end(), [](uint32_t word) { return (word >> 24) == 0; });
}
