#include "DataObjects/DVDSourceStamp.h"
#include "Runtime/FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Seconds from 1904-01-01 to 1970-01-01.
constexpr int64_t kCatalogEpochOffset = 2082844800;

template <class T>
void put(QByteArray& out, int offset, T value)
{
    std::memcpy(out.data() + offset, &value, sizeof value);
}

template <class T>
T get(const QByteArray& in, int offset)
{
    T value{};
    std::memcpy(&value, in.constData() + offset, sizeof value);
    return value;
}

void putDate(QByteArray& out, int offset, const DVDCatalogDate& date)
{
    put<uint16_t>(out, offset, date.highSeconds);
    put<uint32_t>(out, offset + 2, date.lowSeconds);
    put<uint16_t>(out, offset + 6, date.fraction);
}

DVDCatalogDate getDate(const QByteArray& in, int offset)
{
    return {get<uint16_t>(in, offset), get<uint32_t>(in, offset + 2), get<uint16_t>(in, offset + 6)};
}

QByteArray commonRecord(const DVDSourceCatalogInfo& info, int size)
{
    QByteArray out(size, '\0');
    put<uint32_t>(out, 0, DVDSourceStamp::kSignature);
    putDate(out, 4, info.creationDate);
    putDate(out, 12, info.contentModDate);
    put<uint64_t>(out, 20, info.dataSize);
    return out;
}

bool commonMatches(const QByteArray& data, const DVDSourceCatalogInfo& info, int size)
{
    return data.size() >= size && get<uint32_t>(data, 0) == DVDSourceStamp::kSignature &&
           getDate(data, 4) == info.creationDate && getDate(data, 12) == info.contentModDate &&
           get<uint64_t>(data, 20) == info.dataSize;
}

} // namespace

DVDCatalogDate DVDCatalogDate::fromUnix(int64_t seconds, int64_t nanoseconds)
{
    if (seconds == 0 && nanoseconds == 0)
        return {};
    const uint64_t total = uint64_t(std::max<int64_t>(seconds + kCatalogEpochOffset, 0));
    DVDCatalogDate date;
    date.highSeconds = uint16_t((total >> 32) & 0xFFFF);
    date.lowSeconds = uint32_t(total & 0xFFFFFFFF);
    date.fraction = uint16_t((uint64_t(std::clamp<int64_t>(nanoseconds, 0, 999999999)) << 16) / 1000000000);
    return date;
}

namespace DVDSourceStamp {

std::optional<DVDSourceCatalogInfo> readCatalogInfo(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QByteArray native = QFile::encodeName(path);
    struct statx sx {};
    if (::statx(AT_FDCWD, native.constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return std::nullopt;
    DVDSourceCatalogInfo info;
    if (sx.stx_mask & STATX_BTIME)
        info.creationDate = DVDCatalogDate::fromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    info.contentModDate = DVDCatalogDate::fromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    info.dataSize = sx.stx_size;
    return info;
}

QByteArray audioRecord(const DVDSourceCatalogInfo& info)
{
    return commonRecord(info, kAudioRecordSize);
}

QByteArray pictureRecord(const DVDSourceCatalogInfo& info, bool ntsc, uint32_t bitRate)
{
    QByteArray out = commonRecord(info, kPictureRecordSize);
    put<uint8_t>(out, 28, ntsc ? 1 : 0);
    put<uint8_t>(out, 29, 1);
    put<uint32_t>(out, 32, bitRate);
    put<uint16_t>(out, 36, 2);
    return out;
}

bool audioRecordMatches(const QByteArray& data, const DVDSourceCatalogInfo& info)
{
    return commonMatches(data, info, kAudioRecordSize);
}

bool pictureRecordMatches(const QByteArray& data, const DVDSourceCatalogInfo& info, bool ntsc, uint32_t bitRate)
{
    return commonMatches(data, info, kPictureRecordSize) && get<uint8_t>(data, 28) == (ntsc ? 1 : 0) &&
           get<uint8_t>(data, 29) == 1 && get<uint32_t>(data, 32) == bitRate && get<uint16_t>(data, 36) == 2;
}

bool writeSideFile(const QString& encodedPath, const QByteArray& record)
{
    // The program's own file beside its encode: written whole through a temporary whose name fits
    // whatever the side file's name, and a link under the name is replaced, never written through.
    const QFileInfo side(sideFilePath(encodedPath));
    return Platform::writeFileInsideFolder(side.path(), side.fileName(), record);
}

QByteArray readSideFile(const QString& encodedPath, int count)
{
    QFile file(sideFilePath(encodedPath));
    if (!Platform::openRegularFileForReading(file))
        return {};
    return file.read(count);
}

} // namespace DVDSourceStamp
