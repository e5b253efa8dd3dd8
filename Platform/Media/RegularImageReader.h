// An image reader over a picture file that comes from outside: the file is opened only when it is a
// regular file (Runtime/FileAccess.h), so that a FIFO or device under a picture's name never blocks.
// For anything else the reader has no device, reads nothing, and errorString() gives the reason. The
// file's name still hints its format, as with QImageReader(path).
//
// Pictures of today's cameras are large (48 megapixels and more): readPicture() decodes a JPEG file at
// the size asked for as it loads (a fraction of the memory of the whole picture) and allows the
// decoder what a picture of up to kMaxPixels needs at full size (Qt's own allowance, 128 MB, stops at
// 32 megapixels of 4 bytes).
//
// A photo is read upright: the orientation its EXIF data gives (a JPEG's or TIFF's, all eight values)
// is applied as it is read, and uprightSize() is its size as shown, sides swapped for a quarter turn.
// Every user of the picture (its reported size, thumbnails, viewers, stills) gets the same pixels.
#pragma once

#include "Runtime/FileAccess.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace Platform {

class RegularImageReader {
public:
    explicit RegularImageReader(const QString& path) : m_file(path)
    {
        if (openRegularFileForReading(m_file, &m_error))
            m_reader.setDevice(&m_file);
        m_reader.setAutoTransform(true);
    }
    RegularImageReader(const RegularImageReader&) = delete;
    RegularImageReader& operator=(const RegularImageReader&) = delete;

    // The largest picture, in pixels, decoded whole: 64 megapixels (an 8192 x 8192 square), at up to 8
    // bytes a pixel (16 bits a channel).
    static constexpr qint64 kMaxPixels = qint64(64) * 1024 * 1024;
    static constexpr qint64 kMaxBytesPerPixel = 8;

    // Lets a decoder hold a picture of the size whole; past kMaxPixels Qt's allowance stays.
    static void allowPictureOfSize(QImageReader& reader, QSize size)
    {
        const qint64 pixels = size.isValid() ? qint64(size.width()) * size.height() : 0;
        if (pixels <= 0 || pixels > kMaxPixels)
            return;
        const int megabytes = int(std::ceil(double(pixels * kMaxBytesPerPixel) / (1024.0 * 1024.0))) + 1;
        if (megabytes > reader.allocationLimit())
            reader.setAllocationLimit(megabytes);
    }

    // The stored picture turns a quarter turn (EXIF orientations 5 to 8) to be shown upright.
    bool turnsQuarter()
    {
        return (m_reader.transformation() & QImageIOHandler::TransformationRotate90) != 0;
    }

    // The picture's size as it is shown (invalid when the reader cannot tell).
    QSize uprightSize()
    {
        QSize size = m_reader.size();
        if (size.isValid() && turnsQuarter())
            size.transpose();
        return size;
    }

    // The picture upright, or at `wanted` (upright too) when that is smaller than it in either
    // direction (the shape of `wanted` is taken as it is). A null image when it cannot be read;
    // errorString() says why.
    QImage readPicture(QSize wanted = QSize())
    {
        const QSize size = m_reader.size();
        allowPictureOfSize(m_reader, size);
        // The decoder scales the picture as stored, before it is turned.
        if (wanted.isValid() && turnsQuarter())
            wanted.transpose();
        if (size.isValid() && wanted.isValid() && !wanted.isEmpty() &&
            (wanted.width() < size.width() || wanted.height() < size.height()))
            m_reader.setScaledSize(wanted);
        return m_reader.read();
    }

    QImageReader* operator->() { return &m_reader; }
    QImageReader& reader() { return m_reader; }
    bool isOpen() const { return m_file.isOpen(); }
    QString errorString() const { return isOpen() ? m_reader.errorString() : m_error; }

private:
    QFile m_file;
    QString m_error;
    QImageReader m_reader; // after the file: it goes first
};

} // namespace Platform
