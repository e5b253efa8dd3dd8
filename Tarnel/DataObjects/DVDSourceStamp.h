// What an encoded file remembers of the source it was made from, so a later check can tell whether
// the encoding is still current: the source's creation date, content-modification date and data
// size, kept in a small side file next to the encoded file (the encoded path with "Info" appended).
//
// Dates are catalogue dates: 48-bit whole seconds since 1904-01-01 UTC, split into a 16-bit high
// and a 32-bit low part, and a 16-bit fraction in 1/65536 s. On Linux the creation date comes from
// statx (all zero where the file system keeps none), the modification date from st_mtim. Every
// field of a side file is in the machine's byte order. Layouts in docs/formats.md.
#pragma once

#include "Runtime/FileAccess.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

struct DVDCatalogDate {
    uint16_t highSeconds = 0;
    uint32_t lowSeconds = 0;
    uint16_t fraction = 0;
    bool operator==(const DVDCatalogDate&) const = default;
    // From seconds and nanoseconds since 1970 (0 and 0 give the zero date).
    static DVDCatalogDate fromUnix(int64_t seconds, int64_t nanoseconds);
};

struct DVDSourceCatalogInfo {
    DVDCatalogDate creationDate;
    DVDCatalogDate contentModDate;
    uint64_t dataSize = 0;
    bool operator==(const DVDSourceCatalogInfo&) const = default;
};

namespace DVDSourceStamp {

constexpr uint32_t kSignature = 0x50755061;
constexpr int kAudioRecordSize = 28;
constexpr int kPictureRecordSize = 40;

// None when the file cannot be examined (missing, unreadable).
std::optional<DVDSourceCatalogInfo> readCatalogInfo(const QString& path);
// The side file's path for an encoded file ("Info" added to its name, shortened where the name is
// too long for it: Runtime/FileAccess.h).
inline QString sideFilePath(const QString& encodedPath) { return Platform::derivedFilePath(encodedPath, QStringLiteral("Info")); }

// The 28-byte record of an encoded audio file: signature, the two dates, the data size.
QByteArray audioRecord(const DVDSourceCatalogInfo& info);
// The 40-byte stamp of an encoded picture: the audio record's fields, the NTSC flag, 1, two unused
// bytes, the disc's bit rate (32-bit), 2 (16-bit), two unused bytes.
QByteArray pictureRecord(const DVDSourceCatalogInfo& info, bool ntsc, uint32_t bitRate);

// Whether the record at the head of data (at least its size long) carries the signature and the
// source's dates and size; the picture form also compares the NTSC flag and the bit rate.
bool audioRecordMatches(const QByteArray& data, const DVDSourceCatalogInfo& info);
bool pictureRecordMatches(const QByteArray& data, const DVDSourceCatalogInfo& info, bool ntsc, uint32_t bitRate);

// Writes the record to the side file of encodedPath (through a temporary file and a rename).
bool writeSideFile(const QString& encodedPath, const QByteArray& record);
// The first count bytes of the side file; fewer when it is shorter, empty when it cannot be read.
QByteArray readSideFile(const QString& encodedPath, int count);

} // namespace DVDSourceStamp
