#include "CoreUtils/ImageUtils/DrellImageRep.h"

#include <cmath>

DrellImageRep::DrellImageRep(Platform::ImageRef image) : _ref(std::move(image))
{
    const QImage& img = _ref ? *_ref : QImage();
    setAlpha(img.hasAlphaChannel());
    setBitsPerSample(img.isNull() ? 0 : int(img.pixelFormat().redSize()));
    setPixelsWide(img.width());
    setPixelsHigh(img.height());
    setSize(QSizeF(img.width(), img.height()));
}

std::shared_ptr<Platform::ImageRep> DrellImageRep::copy() const
{
    return std::make_shared<DrellImageRep>(*this);
}

bool DrellImageRep::draw()
{
    const auto context = Platform::GraphicsContext::currentContext();
    if (!context || !_ref || size().width() <= 0 || size().height() <= 0)
        return true;
    QPainter* painter = context->drellworkPort();
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(QRectF(QPointF(0, 0), size()), *_ref);
    painter->restore();
    return true;
}

void DrellImageRep::stretchToRect(const QRectF& rect)
{
    stretchToRect(rect, Platform::CompositingOperation::SourceOver, 1.0, false);
}

void DrellImageRep::stretchToRect(const QRectF& rect, Platform::CompositingOperation operation, double alpha,
                                  bool flipped)
{
    drawFromRect(QRectF(QPointF(0, 0), size()), rect, operation, alpha, true, flipped, true);
}

bool DrellImageRep::drawFromRect(const QRectF& source, const QRectF& destination,
                                 Platform::CompositingOperation operation, double alpha, bool compositing, bool flipped,
                                 bool /*ignoreContext*/)
{
    const auto context = Platform::GraphicsContext::currentContext();
    if (!context || !_ref || !(source.width() > 0) || !(source.height() > 0))
        return true;
    QPainter* painter = context->drellworkPort();
    const QTransform m = painter->combinedTransform();

    // The rectangle that the whole image must fill so that the source part lands on the destination.
    const double sourceY = compositing && m.m22() < 0 ? -source.y() : source.y();
    QRectF whole(destination.x() - source.x() * destination.width() / source.width(),
                 destination.y() - sourceY * destination.height() / source.height(),
                 destination.width() * size().width() / source.width(),
                 destination.height() * size().height() / source.height());
    QRectF clip = destination;

    painter->save();
    if (compositing) {
        // Draw in device space on whole pixels.
        whole = m.mapRect(whole);
        clip = m.mapRect(clip);
        whole = QRectF(std::floor(whole.x() + 0.5), std::floor(whole.y() + 0.5), std::floor(whole.width() + 0.5),
                       std::floor(whole.height() + 0.5));
        painter->resetTransform();
    }
    if (flipped) {
        // Mirror the drawing inside the clip rectangle.
        painter->scale(1, -1);
        painter->translate(0, -(2 * clip.y() + clip.height()));
    }
    const double left = std::floor(clip.left()), top = std::floor(clip.top());
    painter->setClipRect(QRectF(left, top, std::ceil(clip.right()) - left, std::ceil(clip.bottom()) - top),
                         Qt::IntersectClip);
    painter->setOpacity(alpha);
    painter->setCompositionMode(Platform::compositionModeFor(operation));
    painter->drawImage(whole, *_ref);
    painter->restore();
    return true;
}
