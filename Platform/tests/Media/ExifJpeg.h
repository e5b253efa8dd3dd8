// A camera's JPEG as the tests make it: any JPEG's bytes with an EXIF segment that gives the picture's
// orientation (1 as stored, 2 mirrored, 3 turned half, 4 flipped, 5 transposed, 6 turned a quarter
// clockwise, 7 transversed, 8 turned a quarter counter-clockwise).
#pragma once

#include <QByteArray>

// The JPEG file's bytes with an EXIF segment giving `orientation` put right after its start of image:
// the segment's TIFF header (big-endian) and one directory holding the one orientation entry.
inline QByteArray jpegWithExifOrientation(const QByteArray& jpeg, int orientation)
{
    QByteArray tiff("MM\0\x2a\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);                       // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);     // orientation, SHORT, one value
    tiff += QByteArray(1, '\0') + QByteArray(1, char(orientation)) + QByteArray(2, '\0');
    tiff += QByteArray(4, '\0');                            // no next directory
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xff\xe1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    return jpeg.left(2) + segment + payload + jpeg.mid(2);
}
