// Test fixture: writes small layered pictures ("8BPS", version 1, 8-bit RGB or greyscale) byte by
// byte from the file format's public description, with raw or PackBits channels.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

namespace TestFixtures {

struct TestLayer {
    QString name;
    QRect rect;                // top-left based picture pixels
    QImage pixels;             // Format_ARGB32 (straight alpha), rect.size()
    bool hidden = false;
    uint8_t opacity = 255;
    bool packBits = false;     // compress the channels
    bool unicodeName = false;  // also store the name as UTF-16 ('luni'); the 8-bit name is then "x"
};

inline void putBE16(QByteArray& out, int v)
{
    out.append(char((v >> 8) & 0xFF));
    out.append(char(v & 0xFF));
}

inline void putBE32(QByteArray& out, qint64 v)
{
    putBE16(out, int((v >> 16) & 0xFFFF));
    putBE16(out, int(v & 0xFFFF));
}

inline QByteArray packBitsRow(const QByteArray& row)
{
    QByteArray out;
    int i = 0;
    const int n = int(row.size());
    while (i < n) {
        int run = 1;
        while (i + run < n && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 3) {
            out.append(char(1 - run));
            out.append(row[i]);
            i += run;
            continue;
        }
        int literal = 0;
        while (i + literal < n && literal < 128) {
            if (i + literal + 2 < n && row[i + literal] == row[i + literal + 1] && row[i + literal] == row[i + literal + 2])
                break;
            ++literal;
        }
        out.append(char(literal - 1));
        out.append(row.mid(i, literal));
        i += literal;
    }
    return out;
}

// One channel of an image (0 red / grey, 1 green, 2 blue, 3 alpha).
inline QByteArray channelPlane(const QImage& image, int channel, bool grey)
{
    QByteArray plane;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            int v = channel == 3 ? qAlpha(p) : grey ? qGray(p) : channel == 0 ? qRed(p) : channel == 1 ? qGreen(p) : qBlue(p);
            plane.append(char(v));
        }
    return plane;
}

// A channel block: compression, then (PackBits) row counts and rows, or raw bytes.
inline QByteArray channelBlock(const QByteArray& plane, int width, int height, bool packBits)
{
    QByteArray out;
    putBE16(out, packBits ? 1 : 0);
    if (!packBits) {
        out.append(plane);
        return out;
    }
    QByteArray rows;
    for (int y = 0; y < height; ++y) {
        const QByteArray packed = packBitsRow(plane.mid(qsizetype(y) * width, width));
        putBE16(out, int(packed.size()));
        rows.append(packed);
    }
    out.append(rows);
    return out;
}

inline QByteArray writeLayeredPicture(int width, int height, const std::vector<TestLayer>& layers, const QImage& merged,
                                      bool mergedPackBits = true, bool grey = false)
{
    const int colourChannels = grey ? 1 : 3;
    QByteArray out("8BPS");
    putBE16(out, 1);
    out.append(QByteArray(6, '\0'));
    putBE16(out, colourChannels + 1);
    putBE32(out, height);
    putBE32(out, width);
    putBE16(out, 8);
    putBE16(out, grey ? 1 : 3);
    putBE32(out, 0); // colour mode data
    putBE32(out, 4); // image resources: one unused word
    putBE32(out, 0);

    QByteArray records, channelData;
    for (const TestLayer& layer : layers) {
        putBE32(records, layer.rect.top());
        putBE32(records, layer.rect.left());
        putBE32(records, layer.rect.top() + layer.rect.height());
        putBE32(records, layer.rect.left() + layer.rect.width());
        const int ids[4] = {-1, 0, 1, 2};
        std::vector<QByteArray> blocks;
        for (int c = 0; c < colourChannels + 1; ++c) {
            const int id = ids[c];
            const QByteArray plane = channelPlane(layer.pixels, id < 0 ? 3 : id, grey);
            blocks.push_back(channelBlock(plane, layer.rect.width(), layer.rect.height(), layer.packBits));
        }
        putBE16(records, colourChannels + 1);
        for (int c = 0; c < colourChannels + 1; ++c) {
            putBE16(records, ids[c] & 0xFFFF);
            putBE32(records, blocks[size_t(c)].size());
            channelData.append(blocks[size_t(c)]);
        }
        records.append("8BIMnorm");
        records.append(char(layer.opacity));
        records.append(char(0));
        records.append(char(layer.hidden ? 0x02 : 0x00));
        records.append(char(0));
        QByteArray extra;
        putBE32(extra, 0); // mask
        putBE32(extra, 0); // blending ranges
        const QByteArray name = layer.unicodeName ? QByteArray("x") : layer.name.toLatin1();
        extra.append(char(name.size()));
        extra.append(name);
        while ((extra.size() - 8) % 4)
            extra.append('\0');
        if (layer.unicodeName) {
            QByteArray luni;
            putBE32(luni, layer.name.size());
            for (QChar ch : layer.name)
                putBE16(luni, ch.unicode());
            while (luni.size() % 4)
                luni.append('\0');
            extra.append("8BIMluni");
            putBE32(extra, luni.size());
            extra.append(luni);
        }
        putBE32(records, extra.size());
        records.append(extra);
    }
    QByteArray layerInfo;
    if (!layers.empty()) {
        putBE16(layerInfo, -int(layers.size()) & 0xFFFF); // negative: merged alpha in the first extra channel
        layerInfo.append(records);
        layerInfo.append(channelData);
        if (layerInfo.size() % 2)
            layerInfo.append('\0');
    }
    QByteArray layerAndMask;
    putBE32(layerAndMask, layerInfo.size());
    layerAndMask.append(layerInfo);
    putBE32(layerAndMask, 0); // global mask
    putBE32(out, layerAndMask.size());
    out.append(layerAndMask);

    // Merged image.
    std::vector<QByteArray> planes;
    for (int c = 0; c < colourChannels; ++c)
        planes.push_back(channelPlane(merged, c, grey));
    planes.push_back(channelPlane(merged, 3, grey));
    putBE16(out, mergedPackBits ? 1 : 0);
    if (!mergedPackBits) {
        for (const auto& plane : planes)
            out.append(plane);
    } else {
        QByteArray counts, rows;
        for (const auto& plane : planes)
            for (int y = 0; y < height; ++y) {
                const QByteArray packed = packBitsRow(plane.mid(qsizetype(y) * width, width));
                putBE16(counts, int(packed.size()));
                rows.append(packed);
            }
        out.append(counts);
        out.append(rows);
    }
    return out;
}

// A solid straight-alpha image.
inline QImage solid(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// The standard two-layer picture of the tests: 100 × 100, a hidden red "Background" layer over the
// whole picture (PackBits), a half-transparent green layer "Grüne Ebene" at (10, 40, 30, 40) with a
// Unicode name (raw), a merged image of blue.
inline QByteArray standardLayeredPicture()
{
    std::vector<TestLayer> layers(2);
    layers[0].name = QStringLiteral("Background");
    layers[0].rect = QRect(0, 0, 100, 100);
    layers[0].pixels = solid(100, 100, qRgba(255, 0, 0, 255));
    layers[0].hidden = true;
    layers[0].packBits = true;
    layers[1].name = QStringLiteral("Grüne Ebene");
    layers[1].rect = QRect(10, 40, 30, 40);
    QImage green = solid(30, 40, qRgba(0, 255, 0, 128));
    green.setPixel(0, 0, qRgba(0, 0, 255, 255)); // marks the layer's top-left pixel
    layers[1].pixels = green;
    layers[1].unicodeName = true;
    return writeLayeredPicture(100, 100, layers, solid(100, 100, qRgba(0, 0, 255, 255)));
}

// A hostile layered picture: an RGB file with a 1 x 1 merged image and `layers` layer records of
// side x side pixels that list no channels, the image resources padded so that the file is `size`
// bytes (at least 49 + 34 × layers). Each record costs 34 bytes of the file however many pixels it
// declares.
inline QByteArray declaredLayersPicture(int layers, int side, int size)
{
    QByteArray out("8BPS");
    putBE16(out, 1);
    out.append(QByteArray(6, '\0'));
    putBE16(out, 3);
    putBE32(out, 1); // height
    putBE32(out, 1); // width
    putBE16(out, 8);
    putBE16(out, 3);
    putBE32(out, 0); // colour mode data
    const int padding = size - 49 - 34 * layers;
    putBE32(out, padding > 0 ? padding : 0); // image resources: filler
    out.append(QByteArray(padding > 0 ? padding : 0, '\0'));
    QByteArray info;
    putBE16(info, layers);
    for (int i = 0; i < layers; ++i) {
        putBE32(info, 0);
        putBE32(info, 0);
        putBE32(info, side);
        putBE32(info, side);
        putBE16(info, 0); // no channels
        info.append("8BIMnorm");
        info.append("\xff\0\0\0", 4);
        putBE32(info, 0); // no extra data
    }
    putBE32(out, 4 + info.size());
    putBE32(out, info.size());
    out.append(info);
    putBE16(out, 0); // raw merged image: one pixel, three channels
    out.append("\x10\x20\x30", 3);
    return out;
}

} // namespace TestFixtures
