// A colour that paints with a tiled 2D-graphics image, for fills and strokes on screen and in print.
#pragma once

#include "Graphics/ImageRep.h"

#include <QBrush>
#include <QString>
#include <memory>
#include <optional>

class DrellPatternColor {
public:
    // initWithImageRef: alpha 1.0.
    explicit DrellPatternColor(Platform::ImageRef image);

    // The screen pattern, made on first use and kept.
    const QBrush& pattern();
    // A new pattern: the image tiled at its pixel size; while printing, in the print's base
    // transform without its translation.
    QBrush _createPattern() const;
    // Makes this the current context's fill and stroke; on screen with the colour's alpha, in print
    // with a fresh pattern and alpha 1.0.
    void set();

    QString colorSpaceName() const;
    // This colour for the pattern colour space, none for any other.
    const DrellPatternColor* colorUsingColorSpaceName(const QString& name, const QString& device = QString()) const;

    Platform::ImageRef patternImageRef() const { return _patternImage; }
    // A new, empty image of the pattern image's pixel size.
    std::shared_ptr<Platform::Image> patternImage() const;

    float alpha() const { return _alpha; }
    void setAlpha(float alpha) { _alpha = alpha; }

    // Equal: the same colour, or another pattern colour of the same colour space over the same image
    // object (images with equal pixels are not enough).
    bool isEqual(const DrellPatternColor* other) const;
    size_t hash() const;
    QString description() const;

    // The colour is never archived: both raise Platform::Exception.
    [[noreturn]] void encodeWithCoder() const;
    [[noreturn]] static void initWithCoder();

    // The pattern's cell: draws the image into the unit square (0, 0, 1, 1) of the painter.
    static void drawPatternBitmap(const QImage* info, QPainter* context);
    // The colour owns the image: nothing to release.
    static void releasePatternBitmap(const QImage* info);

private:
    Platform::ImageRef _patternImage;
    std::optional<QBrush> _pattern;
    float _alpha = 1.0f;
};

// Sets the pattern as the painter's fill and stroke; nothing without a pattern.
void _PlinthSetPattern(QPainter* context, const QBrush* pattern);
