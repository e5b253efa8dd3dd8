#include "CoreUtils/ImageUtils/DrellPatternColor.h"

#include "Runtime/Exception.h"

#include <QPen>
#include <functional>

DrellPatternColor::DrellPatternColor(Platform::ImageRef image) : _patternImage(std::move(image)) {}

const QBrush& DrellPatternColor::pattern()
{
    if (!_pattern)
        _pattern = _createPattern();
    return *_pattern;
}

QBrush DrellPatternColor::_createPattern() const
{
    if (!_patternImage || _patternImage->isNull())
        return QBrush();
    // A texture brush tiles the image at its pixel size, one tile per pixel step.
    QBrush brush(*_patternImage);
    const auto context = Platform::GraphicsContext::currentContext();
    if (context && !context->isDrawingToScreen()) {
        const QTransform base = context->printBaseTransform();
        brush.setTransform(QTransform(base.m11(), base.m12(), base.m21(), base.m22(), 0, 0));
    }
    return brush;
}

void DrellPatternColor::set()
{
    const auto context = Platform::GraphicsContext::currentContext();
    if (!context)
        return;
    QPainter* painter = context->drellworkPort();
    if (context->isDrawingToScreen()) {
        _PlinthSetPattern(painter, &pattern());
        painter->setOpacity(_alpha);
    } else {
        const QBrush fresh = _createPattern();
        _PlinthSetPattern(painter, &fresh);
        painter->setOpacity(1.0);
    }
}

QString DrellPatternColor::colorSpaceName() const
{
    return Platform::kPatternColorSpace;
}

const DrellPatternColor* DrellPatternColor::colorUsingColorSpaceName(const QString& name, const QString&) const
{
    return name == colorSpaceName() ? this : nullptr;
}

std::shared_ptr<Platform::Image> DrellPatternColor::patternImage() const
{
    const QSize size = _patternImage ? _patternImage->size() : QSize(0, 0);
    return std::make_shared<Platform::Image>(QSizeF(size));
}

bool DrellPatternColor::isEqual(const DrellPatternColor* other) const
{
    if (other == this)
        return true;
    return other && other->colorSpaceName() == colorSpaceName() && other->_patternImage == _patternImage;
}

size_t DrellPatternColor::hash() const
{
    return std::hash<const void*>()(this);
}

QString DrellPatternColor::description() const
{
    const int width = _patternImage ? _patternImage->width() : 0;
    const int height = _patternImage ? _patternImage->height() : 0;
    return QStringLiteral("DrellPatternColor: (%1x%2) %3").arg(width).arg(height).arg(colorSpaceName());
}

void DrellPatternColor::encodeWithCoder() const
{
    throw Platform::Exception(Platform::kInvalidArgumentException,
                              QStringLiteral("** Illegal attempt to archive DrellPatternColor **"));
}

void DrellPatternColor::initWithCoder()
{
    throw Platform::Exception(Platform::kInvalidArgumentException,
                              QStringLiteral("** Illegal attempt to unarchive DrellPatternColor **"));
}

void DrellPatternColor::drawPatternBitmap(const QImage* info, QPainter* context)
{
    if (info && context)
        context->drawImage(QRectF(0, 0, 1, 1), *info);
}

void DrellPatternColor::releasePatternBitmap(const QImage*) {}

void _PlinthSetPattern(QPainter* context, const QBrush* pattern)
{
    if (!context || !pattern)
        return;
    context->setBrush(*pattern);
    QPen pen = context->pen();
    pen.setBrush(*pattern);
    context->setPen(pen);
}
