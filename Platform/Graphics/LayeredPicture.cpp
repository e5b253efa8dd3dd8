#include "Graphics/LayeredPicture.h"
#include "Runtime/FileAccess.h"

#include <QFile>
#include <QPainter>
#include <algorithm>
#include <limits>
#include <new>

namespace Platform {

namespace {

constexpr int kMaxDimension = 30000;
constexpr qint64 kMaxPixels = qint64(256) * 1024 * 1024 / 4; // same budget as Qt's image readers
constexpr qint64 kMaxFileSize = qint64(2) * 1024 * 1024 * 1024;
// The whole file's budget: the merged image and every layer together. Each decoded pixel is held as
// four bytes, so the file's pixels take at most 512 MB (plus one layer's channel planes while it is
// read), however many layers it declares.
constexpr qint64 kMaxFilePixels = 2 * kMaxPixels;
// PackBits turns at best two bytes into 128 of one channel, and every row costs its count word besides:
// a file decodes fewer than 64 pixels for each of its bytes unless its layers leave out their channels.
// Pixels past twice that are declared, not stored, and are refused before anything is allocated.
constexpr qint64 kMaxPixelsPerFileByte = 128;

// Big-endian reads that never run past the end: a short read marks the cursor failed and yields 0.
class Cursor {
public:
    Cursor(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool ok() const { return m_ok; }
    size_t pos() const { return m_pos; }
    size_t remaining() const { return m_size - m_pos; }
    const uint8_t* here() const { return m_data + m_pos; }

    bool need(size_t n)
    {
        if (!m_ok || n > remaining()) {
            m_ok = false;
            return false;
        }
        return true;
    }
    uint8_t u8() { return need(1) ? m_data[m_pos++] : 0; }
    uint16_t u16()
    {
        if (!need(2))
            return 0;
        const uint16_t v = uint16_t(m_data[m_pos] << 8 | m_data[m_pos + 1]);
        m_pos += 2;
        return v;
    }
    int16_t i16() { return int16_t(u16()); }
    uint32_t u32()
    {
        if (!need(4))
            return 0;
        const uint32_t v = uint32_t(m_data[m_pos]) << 24 | uint32_t(m_data[m_pos + 1]) << 16
                           | uint32_t(m_data[m_pos + 2]) << 8 | uint32_t(m_data[m_pos + 3]);
        m_pos += 4;
        return v;
    }
    int32_t i32() { return int32_t(u32()); }
    void skip(size_t n)
    {
        if (need(n))
            m_pos += n;
    }
    void seek(size_t pos)
    {
        if (pos > m_size)
            m_ok = false;
        else
            m_pos = pos;
    }
    // A cursor over the next n bytes, which this one skips.
    Cursor sub(size_t n)
    {
        if (!need(n))
            return Cursor(m_data, 0).failed();
        Cursor c(m_data + m_pos, n);
        m_pos += n;
        return c;
    }
    Cursor failed()
    {
        m_ok = false;
        return *this;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_ok = true;
};

// PackBits: a count n in 0..127 copies n + 1 bytes, −1..−127 repeats the next byte 1 − n times, −128 is a no-op.
// A null out walks the row without writing it.
bool unpackBitsRow(Cursor& in, uint8_t* out, size_t width)
{
    size_t x = 0;
    while (x < width) {
        const int8_t n = int8_t(in.u8());
        if (!in.ok())
            return false;
        if (n >= 0) {
            const size_t count = size_t(n) + 1;
            if (count > width - x || !in.need(count))
                return false;
            if (out)
                std::copy_n(in.here(), count, out + x);
            in.skip(count);
            x += count;
        } else if (n != -128) {
            const size_t count = size_t(1 - n);
            const uint8_t value = in.u8();
            if (!in.ok() || count > width - x)
                return false;
            if (out)
                std::fill_n(out + x, count, value);
            x += count;
        }
    }
    return true;
}

// One channel of width × height from a raw or PackBits block whose row byte counts come first. A null
// plane checks the block without decoding it.
bool readPlane(Cursor& in, uint16_t compression, size_t width, size_t height, uint8_t* plane, const uint16_t* rowCounts,
               QString* error)
{
    if (compression == 0) {
        if (!in.need(width * height)) {
            *error = QStringLiteral("truncated channel data");
            return false;
        }
        if (plane)
            std::copy_n(in.here(), width * height, plane);
        in.skip(width * height);
        return true;
    }
    if (compression == 1) {
        for (size_t y = 0; y < height; ++y) {
            Cursor row = in.sub(rowCounts[y]);
            if (!in.ok() || !unpackBitsRow(row, plane ? plane + y * width : nullptr, width)) {
                *error = QStringLiteral("damaged compressed row");
                return false;
            }
        }
        return true;
    }
    *error = QStringLiteral("unsupported channel compression %1").arg(compression);
    return false;
}

QImage makeImage(int width, int height, QString* error)
{
    if (qint64(width) * height > kMaxPixels) {
        *error = QStringLiteral("picture too large");
        return QImage();
    }
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        *error = QStringLiteral("out of memory");
        return QImage();
    }
    if (width == 0 || height == 0)
        return QImage(0, 0, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    return image;
}

// Planes in the order of the colour mode (grey, or red, green, blue), then alpha (null when none).
void storePixels(QImage& image, uint16_t colorMode, const std::vector<const uint8_t*>& colour, const uint8_t* alpha)
{
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const size_t offset = size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            const size_t i = offset + size_t(x);
            const int a = alpha ? alpha[i] : 255;
            int r, g, b;
            if (colorMode == LayeredPicture::Grayscale) {
                r = g = b = colour[0][i];
            } else {
                r = colour[0][i];
                g = colour[1][i];
                b = colour[2][i];
            }
            line[x] = qPremultiply(qRgba(r, g, b, a));
        }
    }
}

} // namespace

bool LayeredPicture::hasSignature(const QByteArray& head)
{
    return head.startsWith("8BPS");
}

namespace {

bool readWholeFile(const QString& path, QByteArray* data, QString* error)
{
    QFile file(path);
    if (!Platform::openRegularFileForReading(file)) {
        *error = file.errorString();
        return false;
    }
    if (file.size() > kMaxFileSize) {
        *error = QStringLiteral("file too large");
        return false;
    }
    *data = file.readAll();
    if (data->size() != file.size()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

QString outOfMemory()
{
    return QStringLiteral("not enough memory to read the picture");
}

} // namespace

std::unique_ptr<LayeredPicture> LayeredPicture::read(const QString& path, QString* error)
{
    QString dummy;
    QString& reason = error ? *error : dummy;
    try {
        QByteArray data;
        if (!readWholeFile(path, &data, &reason))
            return nullptr;
        return fromData(data, &reason);
    } catch (const std::bad_alloc&) {
        reason = outOfMemory();
        return nullptr;
    }
}

std::unique_ptr<LayeredPicture> LayeredPicture::fromData(const QByteArray& data, QString* error)
{
    QString dummy;
    QString& reason = error ? *error : dummy;
    try {
        std::unique_ptr<LayeredPicture> picture(new LayeredPicture);
        if (!picture->parse(data, &reason, true))
            return nullptr;
        return picture;
    } catch (const std::bad_alloc&) {
        reason = outOfMemory();
        return nullptr;
    }
}

bool LayeredPicture::check(const QString& path, QString* error)
{
    QString dummy;
    QString& reason = error ? *error : dummy;
    try {
        QByteArray data;
        return readWholeFile(path, &data, &reason) && checkData(data, &reason);
    } catch (const std::bad_alloc&) {
        reason = outOfMemory();
        return false;
    }
}

bool LayeredPicture::checkData(const QByteArray& data, QString* error)
{
    QString dummy;
    QString& reason = error ? *error : dummy;
    try {
        LayeredPicture picture;
        return picture.parse(data, &reason, false);
    } catch (const std::bad_alloc&) {
        reason = outOfMemory();
        return false;
    }
}

bool LayeredPicture::parse(const QByteArray& data, QString* error, bool decode)
{
    Cursor in(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
    auto fail = [&](const QString& reason) {
        *error = reason;
        return false;
    };

    // Header.
    if (in.u32() != 0x38425053) // '8BPS'
        return fail(QStringLiteral("not a layered picture"));
    const uint16_t version = in.u16();
    in.skip(6);
    m_channels = in.u16();
    m_height = int(std::min<uint32_t>(in.u32(), std::numeric_limits<int>::max()));
    m_width = int(std::min<uint32_t>(in.u32(), std::numeric_limits<int>::max()));
    m_bitsPerChannel = in.u16();
    m_colorMode = in.u16();
    if (!in.ok())
        return fail(QStringLiteral("truncated header"));
    if (version != 1)
        return fail(QStringLiteral("unsupported version %1").arg(version));
    if (m_channels < 1 || m_channels > 56 || m_width < 1 || m_height < 1 || m_width > kMaxDimension
        || m_height > kMaxDimension)
        return fail(QStringLiteral("invalid header"));
    if (m_bitsPerChannel != 8)
        return fail(QStringLiteral("unsupported depth of %1 bits per channel").arg(m_bitsPerChannel));
    const int colourChannels = m_colorMode == RGB ? 3 : m_colorMode == Grayscale ? 1 : 0;
    if (colourChannels == 0)
        return fail(QStringLiteral("unsupported colour mode %1").arg(m_colorMode));
    if (m_channels < colourChannels)
        return fail(QStringLiteral("too few channels"));
    m_hasAlpha = m_channels > colourChannels;

    // Colour mode data and image resources: not needed.
    in.skip(in.u32());
    in.skip(in.u32());
    if (!in.ok())
        return fail(QStringLiteral("truncated picture"));

    // Layer and mask information.
    const uint32_t layerAndMaskLength = in.u32();
    Cursor layerAndMask = in.sub(layerAndMaskLength);
    if (!in.ok())
        return fail(QStringLiteral("truncated layer information"));
    if (layerAndMaskLength >= 4) {
        const uint32_t layerInfoLength = layerAndMask.u32();
        Cursor info = layerAndMask.sub(layerInfoLength);
        if (!layerAndMask.ok())
            return fail(QStringLiteral("truncated layer information"));
        if (layerInfoLength >= 2) {
            const int count = std::abs(int(info.i16()));
            struct Channel {
                int16_t id;
                uint32_t length;
            };
            std::vector<std::vector<Channel>> channels;
            for (int i = 0; i < count && info.ok(); ++i) {
                PictureLayer layer;
                const int32_t top = info.i32(), left = info.i32(), bottom = info.i32(), right = info.i32();
                if (bottom < top || right < left || qint64(bottom) - top > kMaxDimension
                    || qint64(right) - left > kMaxDimension)
                    return fail(QStringLiteral("invalid layer rectangle"));
                layer.bounds = QRect(left, top, right - left, bottom - top);
                const uint16_t channelCount = info.u16();
                if (channelCount > 56)
                    return fail(QStringLiteral("invalid layer channel count"));
                std::vector<Channel> list;
                for (uint16_t c = 0; c < channelCount; ++c) {
                    const int16_t id = info.i16();
                    list.push_back({id, info.u32()});
                }
                if (info.u32() != 0x3842494D) // '8BIM'
                    return fail(QStringLiteral("damaged layer record"));
                info.skip(4); // blend mode
                layer.opacity = info.u8();
                info.skip(1); // clipping
                const uint8_t flags = info.u8();
                layer.visible = !(flags & 0x02);
                info.skip(1);
                Cursor extra = info.sub(info.u32());
                extra.skip(extra.u32()); // mask
                extra.skip(extra.u32()); // blending ranges
                const uint8_t nameLength = extra.u8();
                if (extra.need(nameLength))
                    layer.name = QString::fromLatin1(reinterpret_cast<const char*>(extra.here()), nameLength);
                extra.skip(nameLength);
                extra.skip((4 - (1 + nameLength) % 4) % 4);
                // Additional blocks: the Unicode name replaces the 8-bit one.
                while (extra.ok() && extra.remaining() >= 12) {
                    const uint32_t signature = extra.u32();
                    const uint32_t key = extra.u32();
                    Cursor block = extra.sub(extra.u32());
                    if (signature != 0x3842494D && signature != 0x38423634) // '8BIM', '8B64'
                        break;
                    if (key == 0x6C756E69) { // 'luni'
                        const uint32_t units = block.u32();
                        if (block.need(size_t(units) * 2)) {
                            QString name(qsizetype(units), Qt::Uninitialized);
                            for (uint32_t u = 0; u < units; ++u)
                                name[qsizetype(u)] = QChar(block.u16());
                            while (name.endsWith(QChar(0)))
                                name.chop(1);
                            layer.name = name;
                        }
                    }
                }
                if (!info.ok())
                    return fail(QStringLiteral("damaged layer record"));
                m_layers.push_back(std::move(layer));
                channels.push_back(std::move(list));
            }
            if (!info.ok())
                return fail(QStringLiteral("damaged layer records"));
            if (!withinBudget(data.size(), error))
                return false;

            // Channel image data, layer by layer in record order.
            for (size_t i = 0; i < m_layers.size(); ++i) {
                PictureLayer& layer = m_layers[i];
                const size_t w = size_t(layer.bounds.width()), h = size_t(layer.bounds.height());
                std::vector<std::vector<uint8_t>> planes;
                if (decode) {
                    layer.pixels = makeImage(int(w), int(h), error);
                    if (layer.pixels.isNull() && w && h)
                        return false;
                    planes.assign(size_t(colourChannels), std::vector<uint8_t>(w * h, 0));
                }
                std::vector<uint8_t> alpha;
                for (const Channel& channel : channels[i]) {
                    Cursor block = info.sub(channel.length);
                    if (!info.ok())
                        return fail(QStringLiteral("truncated layer channel data"));
                    if (channel.length < 2)
                        continue;
                    const bool used = (channel.id >= 0 && channel.id < colourChannels) || channel.id == -1;
                    if (!used || w == 0 || h == 0)
                        continue; // masks and extra channels are not used
                    uint8_t* plane = nullptr;
                    if (decode && channel.id == -1) {
                        alpha.assign(w * h, 0);
                        plane = alpha.data();
                    } else if (decode) {
                        plane = planes[size_t(channel.id)].data();
                    }
                    const uint16_t compression = block.u16();
                    std::vector<uint16_t> rowCounts(h);
                    if (compression == 1)
                        for (size_t y = 0; y < h; ++y)
                            rowCounts[y] = block.u16();
                    if (!block.ok() || !readPlane(block, compression, w, h, plane, rowCounts.data(), error))
                        return fail(QStringLiteral("layer %1: %2").arg(i).arg(block.ok() ? *error : QStringLiteral("truncated channel")));
                }
                if (decode && w && h) {
                    std::vector<const uint8_t*> colour;
                    for (const auto& p : planes)
                        colour.push_back(p.data());
                    storePixels(layer.pixels, m_colorMode, colour, alpha.empty() ? nullptr : alpha.data());
                }
            }
        }
    }

    // A file without layer records is held to the budget by its merged image alone.
    if (m_layers.empty() && !withinBudget(data.size(), error))
        return false;

    // The merged image: all channels, planar, one compression for all.
    const uint16_t compression = in.u16();
    if (!in.ok())
        return fail(QStringLiteral("missing merged image"));
    const size_t w = size_t(m_width), h = size_t(m_height);
    const int used = std::min(m_channels, colourChannels + 1);
    std::vector<uint16_t> rowCounts;
    if (compression == 1) {
        if (!in.need(2 * h * size_t(m_channels)))
            return fail(QStringLiteral("truncated merged image"));
        rowCounts.resize(h * size_t(m_channels));
        for (auto& count : rowCounts)
            count = in.u16();
        if (!in.ok())
            return fail(QStringLiteral("truncated merged image"));
    }
    if (!decode) {
        for (int c = 0; c < used; ++c)
            if (!readPlane(in, compression, w, h, nullptr, rowCounts.empty() ? nullptr : rowCounts.data() + size_t(c) * h,
                           error))
                return fail(QStringLiteral("merged image: %1").arg(*error));
        return true;
    }
    m_merged = makeImage(m_width, m_height, error);
    if (m_merged.isNull())
        return false;
    std::vector<std::vector<uint8_t>> planes(size_t(used), std::vector<uint8_t>(w * h));
    for (int c = 0; c < used; ++c) {
        if (!readPlane(in, compression, w, h, planes[size_t(c)].data(),
                       rowCounts.empty() ? nullptr : rowCounts.data() + size_t(c) * h, error))
            return fail(QStringLiteral("merged image: %1").arg(*error));
    }
    std::vector<const uint8_t*> colour;
    for (int c = 0; c < colourChannels; ++c)
        colour.push_back(planes[size_t(c)].data());
    storePixels(m_merged, m_colorMode, colour, m_hasAlpha ? planes[size_t(colourChannels)].data() : nullptr);
    return true;
}

bool LayeredPicture::withinBudget(qint64 fileSize, QString* error) const
{
    qint64 pixels = qint64(m_width) * m_height;
    for (const PictureLayer& layer : m_layers) {
        const qint64 area = qint64(layer.bounds.width()) * layer.bounds.height();
        if (area > kMaxPixels) {
            *error = QStringLiteral("a layer of %1 x %2 pixels is too large").arg(layer.bounds.width()).arg(layer.bounds.height());
            return false;
        }
        pixels += area; // at most 32768 layers of kMaxPixels: no overflow
    }
    const QString layers = m_layers.size() == 1 ? QStringLiteral("1 layer") : QStringLiteral("%1 layers").arg(m_layers.size());
    if (pixels > kMaxFilePixels) {
        *error = QStringLiteral("its %1 and merged image come to %2 pixels, more than the %3 a layered picture may hold")
                     .arg(layers)
                     .arg(pixels)
                     .arg(kMaxFilePixels);
        return false;
    }
    if (pixels > kMaxPixelsPerFileByte * fileSize) {
        *error = QStringLiteral("its %1 and merged image come to %2 pixels, more than a file of %3 bytes can hold")
                     .arg(layers)
                     .arg(pixels)
                     .arg(fileSize);
        return false;
    }
    return true;
}

QImage LayeredPicture::composite(const std::vector<bool>& include) const
{
    try {
        return compositeLayers(include);
    } catch (const std::bad_alloc&) {
        return QImage();
    }
}

QImage LayeredPicture::compositeLayers(const std::vector<bool>& include) const
{
    QImage canvas(m_width, m_height, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return canvas;
    canvas.fill(0);
    QPainter painter(&canvas);
    for (size_t i = 0; i < m_layers.size(); ++i) {
        const PictureLayer& layer = m_layers[i];
        if (i >= include.size() || !include[i] || layer.pixels.isNull() || layer.bounds.isEmpty())
            continue;
        painter.setOpacity(layer.opacity / 255.0);
        painter.drawImage(layer.bounds.topLeft(), layer.pixels);
    }
    painter.end();
    return canvas;
}

} // namespace Platform
