// Images of the GUI layer: an image holds representations, each of which can draw itself, whole or in
// part, into the current graphics context. Coordinates are the painter's (y grows downwards).
#pragma once

#include "Graphics/GraphicsContext.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

namespace Platform {

inline const QString kDeviceRGBColorSpace = QStringLiteral("DeviceRGBColorSpace");
inline const QString kCalibratedRGBColorSpace = QStringLiteral("CalibratedRGBColorSpace");
inline const QString kPatternColorSpace = QStringLiteral("PatternColorSpace");

class ImageRep {
public:
    virtual ~ImageRep();

    // A copy of the same kind (sharing whatever pixels the representation refers to).
    virtual std::shared_ptr<ImageRep> copy() const = 0;

    // Draws at the origin of the current context in a rectangle of size(); true when drawn.
    virtual bool draw() = 0;
    // Draws the source rectangle (points of the representation) into the destination rectangle of
    // the current context. compositing aligns the drawing on device pixels; flipped mirrors it
    // vertically inside the destination.
    virtual bool drawFromRect(const QRectF& source, const QRectF& destination, CompositingOperation operation,
                              double alpha, bool compositing, bool flipped, bool ignoreContext) = 0;

    bool hasAlpha() const { return m_hasAlpha; }
    void setAlpha(bool alpha) { m_hasAlpha = alpha; }
    int bitsPerSample() const { return m_bitsPerSample; }
    void setBitsPerSample(int bits) { m_bitsPerSample = bits; }
    int pixelsWide() const { return m_pixelsWide; }
    void setPixelsWide(int pixels) { m_pixelsWide = pixels; }
    int pixelsHigh() const { return m_pixelsHigh; }
    void setPixelsHigh(int pixels) { m_pixelsHigh = pixels; }
    QSizeF size() const { return m_size; }
    void setSize(const QSizeF& size) { m_size = size; }
    QString colorSpaceName() const { return m_colorSpaceName; }
    void setColorSpaceName(const QString& name) { m_colorSpaceName = name; }

protected:
    ImageRep() = default;
    ImageRep(const ImageRep&) = default;
    ImageRep& operator=(const ImageRep&) = default;

private:
    bool m_hasAlpha = false;
    int m_bitsPerSample = 0;
    int m_pixelsWide = 0;
    int m_pixelsHigh = 0;
    QSizeF m_size;
    QString m_colorSpaceName = kDeviceRGBColorSpace;
};

class Image {
public:
    enum CacheMode { CacheDefault = 0, CacheAlways = 1, CacheBySize = 2, CacheNever = 3 };

    explicit Image(const QSizeF& size = QSizeF()) : m_size(size) {}

    QSizeF size() const { return m_size; }
    void setSize(const QSizeF& size) { m_size = size; }

    const std::vector<std::shared_ptr<ImageRep>>& representations() const { return m_representations; }
    void addRepresentation(std::shared_ptr<ImageRep> representation);
    void removeRepresentation(const std::shared_ptr<ImageRep>& representation);

    CacheMode cacheMode() const { return m_cacheMode; }
    void setCacheMode(CacheMode mode) { m_cacheMode = mode; }
    bool dataRetained() const { return m_dataRetained; }
    void setDataRetained(bool retained) { m_dataRetained = retained; }

    // Draws the source rectangle of the image (all of it when empty) into the destination rectangle
    // of the current context through its first representation; false without one.
    bool drawInRect(const QRectF& destination, const QRectF& source, CompositingOperation operation, double alpha);

private:
    QSizeF m_size;
    std::vector<std::shared_ptr<ImageRep>> m_representations;
    CacheMode m_cacheMode = CacheDefault;
    bool m_dataRetained = true;
};

} // namespace Platform
