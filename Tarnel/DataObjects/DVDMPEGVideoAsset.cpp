#include "DataObjects/DVDMPEGVideoAsset.h"

#include "CoreUtils/ToolSupport/DVDTimecode.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "DVDStandard/DVDResolutionNames.h"
#include "DVDStandard/DVDStandard.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "DataObjects/AssetInfoRecord.h"
#include "DataObjects/DVDAssetImportError.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDResolutionCL.h"
#include "DataObjects/DVDVideoParserUtilities.h"
#include "DataObjects/DVDVimoAssetUtils.h"
#include "DataObjects/MPEGVideoParser.h"
#include "DataObjects/DVDDictionaryProperty.h"
#include "DVDUtils/MarkerSupport/MPEGMarkers.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "M2V/IndexInfo.h"
#include "Runtime/Bundle.h"
#include "Runtime/Format.h"
#include "DataObjects/Tools/BitStream.h"
#include "DataObjects/Tools/BufferStream.h"
#include "DataObjects/Tools/FileReadStream.h"
#include "Runtime/FileAccess.h"

#include <algorithm>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char DVDMPEGVideoAsset::kEncoderSignature[25] = "VANTARO-M2V-ENCODER-DATA";

namespace {
constexpr int32_t kStageFinished = kMPEGVideoStreamFinished;
constexpr char kMarkerPayload[] = "KAVRO_MARKER_INFO";

std::shared_ptr<DVDAsset> makeVideoAsset(DVDProject* project, Tarnelobject* parent, const QString& path)
{
    return DVDAssetCluster::createAsset(QStringLiteral("DVDVideoAsset"), project, parent, path);
}

const bool kDVDMPEGVideoAssetRegistered = [] {
    DVDAssetCluster::add({QStringLiteral("DVDAsset"), 2, QStringLiteral("DVDVideoAsset"), makeVideoAsset,
                          &DVDVideoAsset::isValidFileType});
    DVDAssetCluster::add({QStringLiteral("DVDTemporalAsset"), 0, QStringLiteral("DVDVideoAsset"), makeVideoAsset,
                          &DVDVideoAsset::isValidFileType});
    DVDAssetCluster::add({QStringLiteral("DVDVideoAsset"), 0, QStringLiteral("DVDMPEG2VideoAsset"),
                          [](DVDProject* project, Tarnelobject* parent, const QString& path) -> std::shared_ptr<DVDAsset> {
                              return DVDMPEG2VideoAsset::createAsset(project, parent, path);
                          },
                          &DVDMPEG2VideoAsset::isValidFileType});
    DVDAssetCluster::add({QStringLiteral("DVDVideoAsset"), 1, QStringLiteral("DVDMPEG1VideoAsset"),
                          [](DVDProject* project, Tarnelobject* parent, const QString& path) -> std::shared_ptr<DVDAsset> {
                              return DVDMPEG1VideoAsset::createAsset(project, parent, path);
                          },
                          &DVDMPEG1VideoAsset::isValidFileType});
    return true;
}();

struct RateEntry {
    double rate;
    int32_t timeCodeFormat;
    int32_t tvSystem;
};

bool rateEntry(uint32_t code, RateEntry* e)
{
    switch (code) {
    case 1: *e = {24000.0 / 1001.0, 5, 2}; return true;
    case 2: *e = {24.0, 5, 2}; return true;
    case 3: *e = {25.0, 4, 1}; return true;
    case 4: *e = {30000.0 / 1001.0, 1, 2}; return true;
    case 5: *e = {30.0, 2, 2}; return true;
    case 6: *e = {50.0, 10, 1}; return true;
    case 7: *e = {60000.0 / 1001.0, 7, 2}; return true;
    case 8: *e = {60.0, 8, 2}; return true;
    default: return false;
    }
}

// The next start code at or after from: its position (of the 00 00 01), or -1.
int64_t nextStartCode(const uint8_t* b, uint64_t n, uint64_t from)
{
    for (uint64_t i = from; i + 2 < n; ++i) {
        if (b[i + 2] > 1) {
            i += 2;
            continue;
        }
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1)
            return int64_t(i);
    }
    return -1;
}

int64_t fileSizeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int64_t(st.st_size);
}

// Whether the first sequence header of an MPEG-1 stream declares its rate (its bit_rate field neither
// zero nor the variable-rate marker, all ones).
bool mpeg1RateDeclared(const uint8_t* bytes, uint64_t length)
{
    for (uint64_t i = 0; i + 11 <= length; ++i)
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0xB3) {
            const uint32_t field = uint32_t(bytes[i + 8]) << 10 | uint32_t(bytes[i + 9]) << 2 | bytes[i + 10] >> 6;
            return field != 0 && field != 0x3FFFF;
        }
    return false;
}

// The picture start codes of the whole elementary stream; 0 when it cannot be read.
uint64_t countPictures(const QString& path)
{
    QFile file(path);
    if (!Platform::openRegularFileForReading(file))
        return 0;
    uint64_t pictures = 0;
    uint32_t window = 0xFFFFFFFF; // the last four bytes read, across reads
    QByteArray chunk;
    while (!(chunk = file.read(1 << 20)).isEmpty())
        for (const char c : chunk) {
            window = window << 8 | uint8_t(c);
            if (window == 0x00000100)
                ++pictures;
        }
    return pictures;
}

int32_t readFileHead(const QString& path, std::vector<uint8_t>* bytes, uint64_t* fileSize)
{
    const int fd = Platform::openRegularFile(QFile::encodeName(path), O_RDONLY);
    if (fd < 0)
        return kMPEGAssetBadFile;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return kMPEGAssetBadFile;
    }
    *fileSize = uint64_t(st.st_size);
    bytes->resize(DVDMPEGVideoAsset::kAttributeProbeSize);
    size_t done = 0;
    while (done < bytes->size()) {
        const ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    ::close(fd);
    bytes->resize(done);
    if (done < DVDMPEGVideoAsset::kAttributeProbeSize && uint64_t(st.st_size) > done)
        return kMPEGAssetBadFile;
    return 0;
}
} // namespace

// ---- Recognition ----

bool DVDMPEGVideoAsset::quickBufferTypeValidation(const uint8_t* bytes, uint64_t length)
{
    if (!bytes || length < 16)
        return false;
    const uint32_t be = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    const uint32_t le = (uint32_t(bytes[3]) << 24) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[1]) << 8) | bytes[0];
    return be == 0x000001B3 || le == 0x000001B3;
}

bool DVDMPEGVideoAsset::quickFileTypeValidation(const QString& path)
{
    QFile f(QFileInfo(path).canonicalFilePath());
    if (!Platform::openRegularFileForReading(f))
        return false;
    const QByteArray head = f.read(16);
    return head.size() == 16 &&
           quickBufferTypeValidation(reinterpret_cast<const uint8_t*>(head.constData()), uint64_t(head.size()));
}

static int64_t findSequenceExtension(const uint8_t* bytes, uint64_t length, bool* seqHeader)
{
    *seqHeader = false;
    int64_t p = nextStartCode(bytes, length, 0);
    // An MPEG stream starts with a start code (zero bytes may stuff it): three bytes that happen to read
    // as one inside another kind of file (an Ogg page's serial after its zero granule) do not make it one.
    if (p < 0 || std::any_of(bytes, bytes + p, [](uint8_t b) { return b != 0; }))
        return -1;
    while (p >= 0 && uint64_t(p) + 3 < length) {
        const uint8_t code = bytes[p + 3];
        if (code == 0xB3)
            *seqHeader = true;
        else if (*seqHeader && code == 0xB5 && uint64_t(p) + 4 < length)
            return (bytes[p + 4] >> 4) == 1 ? p : -1;
        else if (*seqHeader && (code == 0xB8 || code == 0x00))
            return -1;
        p = nextStartCode(bytes, length, uint64_t(p) + 3);
    }
    return -1;
}

bool DVDMPEG2VideoAsset::quickBufferTypeValidation(const uint8_t* bytes, uint64_t length)
{
    bool seq = false;
    return bytes && findSequenceExtension(bytes, length, &seq) >= 0;
}

bool DVDMPEG1VideoAsset::quickBufferTypeValidation(const uint8_t* bytes, uint64_t length)
{
    bool seq = false;
    return bytes && findSequenceExtension(bytes, length, &seq) < 0 && seq;
}

int32_t DVDMPEGVideoAsset::sizeFormatForSize(int32_t w, int32_t h)
{
    const bool sdLines = h == 480 || h == 576;
    if (w == 720 && sdLines)
        return 0;
    if (w == 704 && sdLines)
        return 1;
    if (w == 352 && sdLines)
        return 2;
    if ((w == 352 && (h == 240 || h == 288)) || (w == 176 && (h == 112 || h == 144)) ||
        (w == 96 && (h == 64 || h == 80)))
        return 3;
    if (w == 1280 && h == 720)
        return 4;
    if (w == 1440 && h == 1080)
        return 6;
    if (w == 1920 && h == 1080)
        return 7;
    return 5;
}

// ---- Attributes ----

namespace {
// The highest video rate the disc of the standard version takes for the stream's picture size and
// rate; the DVD's for a size it has no codec for.
uint64_t highestRateForStream(const _VideoAttributes& attr, int32_t standardVersion)
{
    auto spec = DVDResolutionSpec::initWithWidth(uint32_t(attr.frameWidth), uint32_t(attr.frameHeight), attr.frameRate);
    const DVDStandard* standard = DVDStandard::standardForVersion(standardVersion == 2 ? 2 : 1, attr.tvSystem == 2);
    const DVDVideoCodecSpecPtr codec = spec && standard ? standard->videoCodecSpecForResolutionSpec(spec.get()) : nullptr;
    return codec ? codec->maxBitrate() : MPEG2SDCodecSpec::kMaxBitrate;
}
} // namespace

int32_t DVDMPEGVideoAsset::getVideoAttributesFromBuffer(const uint8_t* bytes, uint64_t length, uint64_t fileSize,
                                                         _VideoAttributes* attr, DVDMPEGVideoAsset* asset,
                                                         int32_t standardVersion)
{
    if (!bytes || !attr)
        return kVideoAssetNoStream;
    length = std::min<uint64_t>(length, kAttributeProbeSize);
    attr->encodedFileSize = fileSize;
    int32_t status = 0;
    int64_t p = nextStartCode(bytes, length, 0);
    if (p < 0 || uint64_t(p) + 3 >= length)
        return kMPEGAssetBadFile;
    const uint8_t first = bytes[p + 3];
    if (first != 0xB3)
        return first == 0xBA ? kMPEGAssetProgramStream : first >= 0xBC ? kMPEGAssetPESStream : kMPEGAssetBadFile;

    auto stream = BufferStream::bufferStreamWithBuffer(const_cast<uint8_t*>(bytes), int64_t(length));
    BitStream bs(stream);
    bs.setBytePosition(p + 4);
    attr->frameWidth = int32_t(bs.getBits(12));
    attr->frameHeight = int32_t(bs.getBits(12));
    attr->aspectRatio = int32_t(bs.getBits(4));
    const uint32_t rateCode = bs.getBits(4);
    const uint32_t bitRateField = bs.getBits(18);
    attr->bitRate = uint64_t(bitRateField) * 400;
    // The marker bit, buffer size, constrained flag and matrices are not needed: the next start code
    // is found by scanning, which also passes over the matrices.
    attr->type = 1;
    bool sampledFinerThan420 = false;
    bool rateDeclared = bitRateField != 0 && bitRateField != 0x3FFFF;
    {
        const int64_t next = nextStartCode(bytes, length, uint64_t(p) + 4);
        if (next >= 0 && uint64_t(next) + 4 < length && bytes[next + 3] == 0xB5 && (bytes[next + 4] >> 4) == 1) {
            attr->type = 2;
            // extension id (4), profile and level (8), progressive_sequence (1), chroma_format (2)
            if (uint64_t(next) + 6 < length)
                sampledFinerThan420 = ((bytes[next + 5] & 0x06) >> 1) != 1;
            // ... horizontal and vertical size extensions (2 + 2), bit_rate_extension (12), marker (1):
            // the rate's upper bits. A header cut off before them declares no rate.
            if (uint64_t(next) + 8 <= length) {
                const uint32_t word = uint32_t(bytes[next + 4]) << 24 | uint32_t(bytes[next + 5]) << 16 |
                                      uint32_t(bytes[next + 6]) << 8 | bytes[next + 7];
                attr->bitRate = (uint64_t((word >> 1) & 0xFFF) << 18 | bitRateField) * 400;
            } else {
                rateDeclared = false;
            }
        }
    }

    RateEntry rate{};
    if (rateEntry(rateCode, &rate)) {
        attr->frameRate = rate.rate;
        attr->timeCodeFormat = rate.timeCodeFormat;
        attr->tvSystem = rate.tvSystem;
        const int32_t format = sizeFormatForSize(attr->frameWidth, attr->frameHeight);
        attr->dvdSizeFormat = format;
        const int32_t version = standardVersion == 2 ? 2 : 1;
        if (format == 5 || (attr->type == 1 && version == 2)) {
            status = kMPEGAssetNotAllowed;
        } else {
            const DVDStandard* standard = DVDStandard::standardForVersion(version, rate.tvSystem == 2);
            const QString resolution =
                SizeFormatResolutionConverter::resolutionFromSizeFormat(uint32_t(format), rate.rate, standard);
            if (resolution == DVDResolutionInvalid || resolution.isEmpty()) {
                const bool at30 = rate.rate == 30000.0 / 1001.0 || rate.rate == 30.0;
                status = (format == 4 && at30 && version == 2) ? kMPEGAsset720pAt30 : kMPEGAssetNotAllowed;
            }
        }
        if (rateCode == 1 || rateCode == 2 || rateCode == 8)
            status = kMPEGAssetNotAllowed;
    } else {
        attr->tvSystem = 0;
        status = kMPEGAssetBadFile;
    }
    if (status == 0 && sampledFinerThan420)
        status = kMPEGAssetChromaNotAllowed;
    // In an MPEG-1 header the highest value means a variable bit rate, not 104.86 Mbit/s: until the
    // parse measures the stream, it counts at the highest rate a disc takes for MPEG-1.
    if (attr->type == 1 && bitRateField == 0x3FFFF)
        attr->bitRate = kMPEG1VariableRateCeiling;
    // An MPEG-2 stream that declares no peak rate (the field all ones, as encoders write it for a
    // variable rate they did not bound, or zero) counts at the highest rate the disc takes for its
    // picture size until the parse measures it; the multiplexer goes by what the parse measured.
    if (attr->type == 2 && !rateDeclared)
        attr->bitRate = highestRateForStream(*attr, standardVersion);

    // The user-data block after the first sequence header, up to the group header.
    bool started = false, markerSeen = false, gopFound = false;
    uint64_t userOffset = 0, userSize = 0, markerOffset = 0, markerSize = 0;
    int64_t q = nextStartCode(bytes, length, uint64_t(p) + 4);
    while (q >= 0 && uint64_t(q) + 3 < length) {
        const uint64_t pos = uint64_t(q);
        const uint8_t code = bytes[pos + 3];
        const uint8_t* payload = bytes + pos + 4;
        const bool payloadComplete = pos + 4 + 24 <= length;
        auto closeBlock = [&] {
            userSize = pos - userOffset;
            if (markerSeen)
                markerSize = pos - markerOffset;
        };
        if (code == 0xB2) {
            if (!payloadComplete)
                break;
            const bool ours = std::memcmp(payload, kEncoderSignature, 24) == 0;
            const bool marker = std::memcmp(payload, kMarkerPayload, 17) == 0;
            if (started && !ours && !marker)
                closeBlock();
            const bool captions = payload[0] == 0x43 && payload[1] == 0x43 && payload[2] == 0x01 && payload[3] == 0xF8;
            if (!captions) {
                if (marker) {
                    markerOffset = pos + 4;
                    markerSeen = true;
                }
                if (!started) {
                    started = true;
                    userOffset = pos;
                }
            }
        } else {
            if (started)
                closeBlock();
            if (code == 0xB8) {
                gopFound = true;
                bs.setBytePosition(int64_t(pos + 4));
                break;
            }
        }
        q = nextStartCode(bytes, length, pos + 3);
    }
    if (asset)
        asset->setUserDataPositions(userOffset, userSize, markerOffset, markerSize);

    if (gopFound) {
        const bool dropFrame = bs.getBits(1) != 0;
        if (!dropFrame) {
            if (attr->timeCodeFormat == 1)
                attr->timeCodeFormat = 0;
            else if (attr->timeCodeFormat == 7)
                attr->timeCodeFormat = 6;
        }
        const uint32_t hours = bs.getBits(5), minutes = bs.getBits(6);
        bs.getBits(1);
        const uint32_t seconds = bs.getBits(6), pictures = bs.getBits(6);
        attr->closedGop = bs.getBits(1) != 0;
        DVDTimecode tc(attr->timeCodeFormat, uint8_t(hours), uint8_t(minutes), uint8_t(seconds), uint8_t(pictures));
        attr->startTimeCode = tc.getSCR();
        attr->originalFileSize = attr->encodedFileSize;
        attr->originalFrameWidth = attr->frameWidth;
        attr->originalFrameHeight = attr->frameHeight;
        attr->originalFrameRate = attr->frameRate;
    } else {
        status = kMPEGAssetBadFile;
    }
    const uint64_t bytesPerSecond = attr->bitRate / 8;
    if (bytesPerSecond > 0) {
        attr->duration = uint64_t(double(attr->encodedFileSize) * 27000000.0 / double(bytesPerSecond));
        attr->totalFrames = uint64_t(double(attr->encodedFileSize) * attr->frameRate) / bytesPerSecond;
    } else {
        attr->duration = attr->totalFrames = 0;
    }
    return status;
}

int32_t DVDMPEGVideoAsset::getVideoAttributesFromFile(const QString& path, _VideoAttributes* attr,
                                                       DVDMPEGVideoAsset* asset, int32_t standardVersion)
{
    std::vector<uint8_t> head;
    uint64_t size = 0;
    if (!attr)
        return kVideoAssetNoStream;
    const int32_t status = readFileHead(path, &head, &size);
    attr->encodedFileSize = size;
    if (status != 0)
        return status;
    const int32_t read = getVideoAttributesFromBuffer(head.data(), head.size(), size, attr, asset, standardVersion);
    // An MPEG-1 header that declares no rate (the variable-rate marker, or zero) says nothing of what the
    // stream runs at: its real rate is its size over its pictures' duration, so that a VCD-like stream of
    // 0.45 Mbit/s is judged at 0.45, not at the ceiling it was counted at.
    if (attr->type == 1 && attr->frameRate > 0 && !mpeg1RateDeclared(head.data(), head.size())) {
        const uint64_t pictures = countPictures(path);
        if (pictures > 0) {
            const double seconds = double(pictures) / attr->frameRate;
            attr->bitRate = uint64_t(std::llround(double(size) * 8.0 / seconds));
            attr->totalFrames = pictures;
            attr->duration = uint64_t(std::llround(seconds * 27000000.0));
        }
    }
    return read;
}

int32_t DVDMPEG2VideoAsset::checkAttributes(int32_t status, _VideoAttributes* attr, int32_t standardVersion)
{
    if (status != 0 || attr->type != 2)
        return kMPEGAssetNotMPEG2;
    auto spec = DVDResolutionSpec::initWithWidth(uint32_t(attr->frameWidth), uint32_t(attr->frameHeight),
                                                 attr->frameRate);
    if (!spec)
        return kMPEGAssetNotMPEG2;
    const DVDStandard* standard = DVDStandard::standardForVersion(standardVersion == 2 ? 2 : 1, attr->tvSystem == 2);
    const DVDVideoCodecSpecPtr codec = standard ? standard->videoCodecSpecForResolutionSpec(spec.get()) : nullptr;
    if (!codec)
        _TSAssertionToLog(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, "DVDMPEGVideoAsset.cpp", __LINE__,
                          QStringLiteral("Assertion failed: %s"), "aCodec");
    else if (attr->bitRate > codec->maxBitrate())
        return kMPEGAssetBitRateTooHigh;
    if (attr->aspectRatio != 2 && attr->aspectRatio != 3)
        return kMPEGAssetAspectNotAllowed;
    if (attr->dvdSizeFormat == 6 && attr->aspectRatio != 3)
        return kMPEGAssetAspectNotAllowed;
    return 0;
}

int32_t DVDMPEG2VideoAsset::getVideoAttributesFromFile(const QString& path, _VideoAttributes* attr,
                                                        DVDMPEGVideoAsset* asset, int32_t standardVersion)
{
    const int32_t status = DVDMPEGVideoAsset::getVideoAttributesFromFile(path, attr, asset, standardVersion);
    return checkAttributes(status, attr, standardVersion);
}

int32_t DVDMPEG1VideoAsset::checkAttributes(int32_t status, _VideoAttributes* attr)
{
    if (status != 0 || attr->type != 1)
        return kMPEGAssetNotMPEG1;
    if (attr->bitRate < 1000000 || attr->bitRate > kMPEG1VariableRateCeiling)
        return kMPEGAssetNotAllowed;
    const int32_t wanted = attr->tvSystem == 2 ? 12 : attr->tvSystem == 1 ? 8 : -1;
    if (attr->aspectRatio != wanted)
        return kMPEGAssetNotAllowed;
    attr->aspectRatio = 2;
    return 0;
}

int32_t DVDMPEG1VideoAsset::getVideoAttributesFromFile(const QString& path, _VideoAttributes* attr,
                                                        DVDMPEGVideoAsset* asset, int32_t standardVersion)
{
    const int32_t status = DVDMPEGVideoAsset::getVideoAttributesFromFile(path, attr, asset, standardVersion);
    return checkAttributes(status, attr);
}

bool DVDMPEG2VideoAsset::isValidFileType(const QString& path, bool quickCheck, int32_t standardVersion)
{
    if (quickCheck)
        return quickFileTypeValidation(path);
    _VideoAttributes attr;
    return getVideoAttributesFromFile(QFileInfo(path).canonicalFilePath(), &attr, nullptr, standardVersion) == 0;
}

bool DVDMPEG1VideoAsset::isValidFileType(const QString& path, bool quickCheck, int32_t standardVersion)
{
    if (quickCheck)
        return quickFileTypeValidation(path);
    _VideoAttributes attr;
    return getVideoAttributesFromFile(QFileInfo(path).canonicalFilePath(), &attr, nullptr, standardVersion) == 0;
}

bool DVDMPEGVideoAsset::hasIndexInfo(const QString& path)
{
    QFile f(QFileInfo(path).canonicalFilePath());
    if (!Platform::openRegularFileForReading(f))
        return false;
    const qint64 size = f.size();
    if (size < 32 || !f.seek(size - 32))
        return false;
    const QByteArray footer = f.read(32);
    if (footer.size() != 32 || !footer.endsWith("INDX"))
        return false;
    const auto* b = reinterpret_cast<const uint8_t*>(footer.constData());
    uint64_t total = 0;
    for (int word = 0; word < 4; ++word)
        total = (total << 16) | (uint64_t(b[2 + 4 * word]) << 8) | b[3 + 4 * word];
    if (total != uint64_t(size)) {
        qWarning("index footer: recorded size %llu, file size %lld", static_cast<unsigned long long>(total),
                 static_cast<long long>(size));
        return false;
    }
    return true;
}

bool DVDMPEGVideoAsset::fileHasInternalEncodeResourceSignature(const QString& path, bool* encodeCompleted)
{
    if (encodeCompleted)
        *encodeCompleted = false;
    QFile f(QFileInfo(path).canonicalFilePath());
    if (!Platform::openRegularFileForReading(f))
        return false;
    const QByteArray head = f.read(kAttributeProbeSize);
    const auto* b = reinterpret_cast<const uint8_t*>(head.constData());
    const qsizetype n = head.size();
    bool signed_ = false;
    for (qsizetype i = 0; i + 4 <= n && !signed_; ++i) {
        if (b[i] != 0 || b[i + 1] != 0 || b[i + 2] != 1)
            continue;
        if (b[i + 3] == 0xB8)
            break;
        signed_ = b[i + 3] == 0xB2 && i + 4 + 24 <= n && std::memcmp(b + i + 4, kEncoderSignature, 24) == 0;
    }
    if (!signed_)
        return false;
    if (encodeCompleted) {
        const qint64 size = f.size();
        QByteArray tail;
        if (size >= 4 && f.seek(size - 4))
            tail = f.read(4);
        f.close();
        *encodeCompleted = tail == QByteArray("\x00\x00\x01\xB7", 4) || hasIndexInfo(path);
    }
    return true;
}

void DVDMPEGVideoAsset::initVideoParamHeader(_VideoParamHeader* h, const DVDVideoSpec& spec)
{
    *h = _VideoParamHeader{};
    h->endPTS = h->scrLength = spec.duration();
    if (spec.frameRate() == 0)
        _TSAssertionToLog(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, "DVDMPEGVideoAsset.cpp", __LINE__,
                          QStringLiteral("Assertion failed: %s"), "spec.frameRate() != 0");
    else
        h->SMPTE_EndTime = uint32_t(double(spec.duration()) / spec.frameRate());
    h->numSeqEndCode = 1;
    h->totalPTS = h->totalDTS = spec.duration();
    h->continuousTC = 1;
    h->videoAttributes = *spec.attributes(nullptr);
}

// ---- The asset ----

DVDMPEGVideoAsset::DVDMPEGVideoAsset() = default;

DVDMPEGVideoAsset::~DVDMPEGVideoAsset()
{
    m_MPEGParser.reset();
    m_Parser.reset();
    if (isRemoveFilesOnRelease() && m_VideoInfoRec) {
        const QString par = m_VideoInfoRec->getparFilePath();
        m_VideoInfoRec.reset();
        if (!par.isEmpty())
            QFile::remove(par);
    }
}

int32_t DVDMPEGVideoAsset::discStandardVersion() const
{
    const DVDDisk* disk = getProject() ? getProject()->getDisk() : nullptr;
    return disk ? disk->getDVDStandardVersion() : 1;
}

QString DVDMPEGVideoAsset::getTempDirectory() const
{
    return DVDVimoAssetUtils::getTempDirectoryForFile(getAssetFileName(), DVDVimoAssetUtils::kParamFile, getProject());
}

bool DVDMPEGVideoAsset::initWithFile(DVDProject* project, const QString& name, Tarnelobject* parent,
                                     const QString& file, const QString& format, int32_t fType)
{
    if (!DVDVideoAsset::init(project, name, parent, file, format, fType))
        return false;
    return associateWithFile(file);
}

bool DVDMPEGVideoAsset::associateWithFile(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    if (!_associateWithFile_DVDAsset_(path))
        return false;
    _VideoAttributes attr;
    if (readAttributes(path, &attr, discStandardVersion()) != 0)
        return false;
    _videoSpec->setAttributes(attr);
    bool completed = false;
    if (fileHasInternalEncodeResourceSignature(path, &completed) && !completed)
        return false;
    m_MPEGParser.reset();
    m_Parser.reset();
    setVideoInfoRecord(nullptr);
    if (validateParseInfo() != 0)
        initVideoParamHeader(&m_VideoParamHeader, *_videoSpec);
    auto resolution = getResolutionSpec();
    if (attr.type == 1)
        _videoSpec->setCodecSpec(std::make_shared<MPEG1CodecSpec>());
    else if (resolution && resolution->isHD())
        _videoSpec->setCodecSpec(DVDVideoCodecSpec::codecSpecWithClassName(QStringLiteral("MPEG2HDCodecSpec")));
    else
        _videoSpec->setCodecSpec(std::make_shared<MPEG2SDCodecSpec>());
    setPropertiesFromAttributes();
    setPercentEncoded(100);
    recalcSizeAndDuration(true);
    recordElapsed(QStringLiteral("Associate With File"), QStringLiteral("DVDMPEGVideoAsset"), path, timer);
    return true;
}

template <class A>
static std::shared_ptr<A> createMPEGAsset(DVDProject* project, Tarnelobject* parent, const QString& path,
                                          int32_t format, bool (*quick)(const uint8_t*, uint64_t))
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty())
        return nullptr;
    {
        QFile f(resolved);
        if (!Platform::openRegularFileForReading(f))
            return nullptr;
        const QByteArray head = f.read(DVDMPEGVideoAsset::kAttributeProbeSize);
        if (!quick(reinterpret_cast<const uint8_t*>(head.constData()), uint64_t(head.size())))
            return nullptr;
    }
    const QString formatText = DVDVideoAsset::formatStringForAssetType(format);
    const QString name = DVDAsset::nameStringForAsset(resolved);
    if (formatText.isEmpty() || name.isEmpty())
        return nullptr;
    auto asset = std::make_shared<A>();
    if (!asset->initWithFile(project, name, parent, resolved, formatText, format)) {
        asset->recordRefusal(resolved);
        return nullptr;
    }
    return asset;
}

namespace {
// A bit rate in Mbit/s with at most two decimals ("104.86", "9.8").
QString megabits(uint64_t bitsPerSecond)
{
    QString text = QString::number(double(bitsPerSecond) / 1e6, 'f', 2);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}
} // namespace

std::shared_ptr<DVDError> DVDMPEGVideoAsset::refusalError(const QString& path, int32_t status,
                                                         const _VideoAttributes& attr, int32_t standardVersion)
{
    const QString name = QFileInfo(path).fileName();
    const auto text = [](const char* key) { return DVDAssetImportError::localizedText(QLatin1String(key)); };
    std::shared_ptr<DVDBadAssetError> error;
    switch (status) {
    case kMPEGAssetProgramStream:
        error = DVDError::errorWithFormat<DVDBadAssetError>(text("MPEGRefusedProgramStreamKey"), name);
        break;
    case kMPEGAssetPESStream:
        error = DVDError::errorWithFormat<DVDBadAssetError>(text("MPEGRefusedPESStreamKey"), name);
        break;
    case kMPEGAssetBadFile:
        error = DVDError::errorWithFormat<DVDBadAssetError>(text("MPEGRefusedNoSequenceKey"), name);
        break;
    case kMPEGAssetBitRateTooHigh: {
        auto spec = DVDResolutionSpec::initWithWidth(uint32_t(attr.frameWidth), uint32_t(attr.frameHeight),
                                                     attr.frameRate);
        const DVDStandard* standard =
            DVDStandard::standardForVersion(standardVersion == 2 ? 2 : 1, attr.tvSystem == 2);
        const DVDVideoCodecSpecPtr codec =
            spec && standard ? standard->videoCodecSpecForResolutionSpec(spec.get()) : nullptr;
        if (codec)
            error = DVDError::errorWithFormat<DVDBadAssetError>(text("MPEGRefusedBitRateKey"), name,
                                                                megabits(attr.bitRate), megabits(codec->maxBitrate()));
        break;
    }
    case kMPEGAssetAspectNotAllowed:
        error = DVDError::errorWithFormat<DVDBadAssetError>(text("MPEGRefusedAspectKey"), name);
        break;
    case kMPEGAssetChromaNotAllowed:
        error = DVDError::errorWithFormat<DVDBadAssetError>(text("MPEGRefusedChromaKey"), name);
        break;
    case kMPEGAsset720pAt30:
        error = DVDError::errorWithFormat<DVDBadAssetError>(text("MPEGRefused720pAt30Key"), name);
        break;
    case kMPEGAssetNotAllowed:
        if (attr.type == 1)
            error = DVDError::errorWithFormat<DVDBadAssetError>(
                text(standardVersion == 2 ? "MPEGRefusedMPEG1OnHDKey" : "MPEGRefusedMPEG1Key"), name,
                megabits(attr.bitRate));
        else
            error = DVDError::errorWithFormat<DVDBadAssetError>(
                text("MPEGRefusedSizeOrRateKey"), name, QString::number(attr.frameWidth),
                QString::number(attr.frameHeight), QString::number(attr.frameRate, 'g', 4));
        break;
    case kMPEGAssetNotMPEG2:
        error = DVDError::errorWithFormat<DVDBadAssetError>(text("MPEGRefusedNotMPEG2Key"), name,
                                                            QString::number(attr.frameWidth),
                                                            QString::number(attr.frameHeight),
                                                            QString::number(attr.frameRate, 'g', 4));
        break;
    default:
        break;
    }
    if (error)
        error->setFilename(name);
    return error;
}

void DVDMPEGVideoAsset::recordRefusal(const QString& path)
{
    const int32_t version = discStandardVersion();
    _VideoAttributes attr;
    // The base reader's reason comes first: the kinds' checks fold it into "not this kind".
    int32_t status = DVDMPEGVideoAsset::getVideoAttributesFromFile(path, &attr, nullptr, version);
    if (status == 0)
        status = readAttributes(path, &attr, version);
    DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
    bool completed = false;
    DVDErrorPtr error;
    if (status == 0 && fileHasInternalEncodeResourceSignature(path, &completed) && !completed)
        error = DVDAssetImportError::withFilename<DVDIncompleteEncodeError>(path);
    else
        error = refusalError(path, status, attr, version);
    // The factory may offer the file to this kind twice (by its guess, then in its fallback): one
    // reason is said once.
    const DVDErrorPtr current = errors.currentError();
    if (error && !(current && current->description() == error->description()))
        errors.recordError(error);
}

std::shared_ptr<DVDMPEG2VideoAsset> DVDMPEG2VideoAsset::createAsset(DVDProject* project, Tarnelobject* parent,
                                                                    const QString& path)
{
    return createMPEGAsset<DVDMPEG2VideoAsset>(project, parent, path, eASSETFORMAT_VIDEO_MPEG2,
                                               &DVDMPEG2VideoAsset::quickBufferTypeValidation);
}

std::shared_ptr<DVDMPEG1VideoAsset> DVDMPEG1VideoAsset::createAsset(DVDProject* project, Tarnelobject* parent,
                                                                    const QString& path)
{
    return createMPEGAsset<DVDMPEG1VideoAsset>(project, parent, path, eASSETFORMAT_VIDEO_MPEG1,
                                               &DVDMPEG1VideoAsset::quickBufferTypeValidation);
}

bool DVDMPEG2VideoAsset::allowedForDVDStandardVersion(int32_t version) const
{
    const DVDStandard* standard = DVDStandard::standardForVersion(version, isNTSC());
    if (!standard || standard->resolutionWithResolutionSpec(getResolutionSpec().get()) == DVDResolutionInvalid)
        return false;
    if (version == 2)
        return true;
    // Read for the DVD: a stream that declares no rate counts at the DVD's highest.
    _VideoAttributes attr;
    DVDMPEGVideoAsset::getVideoAttributesFromFile(getAssetFileName(), &attr, nullptr, version);
    return attr.bitRate <= MPEG2SDCodecSpec::kMaxBitrate;
}

// ---- User data ----

void DVDMPEGVideoAsset::setUserDataPositions(uint64_t offset, uint64_t size, uint64_t markerOffset, uint64_t markerSize)
{
    m_userDataFileOffset = offset;
    m_userDataSize = size;
    m_markerInfoFileOffset = markerOffset;
    m_markerInfoSize = markerSize;
}

uint64_t DVDMPEGVideoAsset::readUserDataForMarkerInfo(uint8_t* buffer, uint64_t count)
{
    uint64_t got = 0;
    if (!buffer || read(buffer, std::min(count, m_markerInfoSize), m_markerInfoFileOffset, &got) != 0)
        return 0;
    return got;
}

int32_t DVDMPEGVideoAsset::readStream(void* buffer, uint64_t numBytes, uint64_t filePos, uint64_t* pBytesRead)
{
    uint64_t got = 0;
    const int32_t status = read(buffer, numBytes, filePos, &got);
    if (pBytesRead)
        *pBytesRead = got;
    const uint64_t blockStart = m_userDataFileOffset, blockEnd = m_userDataFileOffset + m_userDataSize;
    const uint64_t from = std::max(filePos, blockStart), to = std::min(filePos + got, blockEnd);
    if (m_userDataSize > 0 && from < to)
        std::memset(static_cast<uint8_t*>(buffer) + (from - filePos), 0, size_t(to - from));
    return status;
}

// ---- Parse info ----

int32_t DVDMPEGVideoAsset::checkRecord(VideoInfoRecord& record, _VideoParamHeader* header, bool* completeButOld)
{
    return DVDVideoParserUtilities::checkParseInfoRecord(*this, record, VideoInfoRecord::currentInfoRecordVersionID(),
                                                         header, completeButOld);
}

int32_t DVDMPEGVideoAsset::createAssetInfoRecord()
{
    if (m_VideoInfoRec)
        return 0;
    auto record = VideoInfoRecord::createFromResourceFork(getAssetFileName());
    if (record && checkRecord(*record, nullptr, nullptr) == 0) {
        setVideoInfoRecord(record);
        return 0;
    }
    const QString path = DVDVimoAssetUtils::tempFileForAsset(this, DVDVimoAssetUtils::kParamFile, QString(),
                                                             QStringLiteral("par"), getProject());
    if (path.isEmpty())
        return kParseInfoStale;
    record = VideoInfoRecord::createWithPath(path);
    if (!record)
        return kParseInfoStale;
    setVideoInfoRecord(record);
    return 0;
}

bool DVDMPEGVideoAsset::matchesTempFile(const QString& path, bool* fullyProcessed)
{
    const bool matches = validateParseInfoInFile(path) == 0;
    if (fullyProcessed)
        *fullyProcessed = matches;
    return matches;
}

int32_t DVDMPEGVideoAsset::validateParseInfo()
{
    const int32_t made = createAssetInfoRecord();
    if (made != 0)
        return made;
    if (fileSizeOf(getAssetFileName()) < 0)
        return kVideoAssetNoStream;
    _VideoParamHeader header;
    const int32_t status = checkRecord(*m_VideoInfoRec, &header, nullptr);
    if (status == 0) {
        setParsedHeader(header);
        handParsedHeaderToModel(header, false);
        return 0;
    }
    if (status == kVideoAssetNoStream)
        return status;
    return m_PausedParse ? int32_t(kMPEGAssetParseInProgress) : int32_t(kParseInfoStale);
}

int32_t DVDMPEGVideoAsset::validateParseInfoInFile(const QString& path)
{
    return DVDVideoParserUtilities::validateParseInfoInFile(*this, VideoInfoRecord::createWithPath(path), path,
                                                            VideoInfoRecord::currentInfoRecordVersionID());
}

int32_t DVDMPEGVideoAsset::invalidateParseInfo()
{
    const int32_t made = createAssetInfoRecord();
    if (made != 0)
        return made;
    return m_VideoInfoRec->removeContent();
}

int32_t DVDMPEGVideoAsset::updateAssetInfoRecord()
{
    return DVDVideoParserUtilities::completeParseInfoRecord(*this, VideoInfoRecord::currentInfoRecordVersionID());
}

void DVDMPEGVideoAsset::updateParsingState(int32_t status)
{
    DVDVideoParserUtilities::updateStagedParsingState(*this, status, VideoInfoRecord::currentInfoRecordVersionID());
}

int32_t DVDMPEGVideoAsset::createParser()
{
    if (!m_VideoInfoRec)
        return kMPEGAssetNoRecord;
    if (m_MPEGParser)
        return 0;
    auto file = std::make_shared<FileReadStream>();
    if (file->openFile(QFile::encodeName(getAssetFileName()).constData(), 0) != -1)
        return kAssetFileOpenFailed;
    m_bs = BitStream::bitStreamWithStream(file);
    m_MPEGParser = MPEGVideoParser::parserFromBitStreamWithInfoRecord(m_bs, m_VideoInfoRec);
    m_Parser = m_MPEGParser;
    return m_MPEGParser ? 0 : kMPEGAssetNoRecord;
}

void DVDMPEGVideoAsset::disposeParser()
{
    m_MPEGParser.reset();
    m_Parser.reset();
    m_bs.reset();
}

int32_t DVDMPEGVideoAsset::parseCurrentLevel()
{
    QElapsedTimer timer;
    timer.start();
    const int32_t level = getParsingLevel();
    int32_t status = 0;
    if (!m_PausedParse) {
        // The parse measures into its own header; the model's takes it over on the main thread.
        resetParsedHeader();
        status = validateParseInfo();
        if (status == 0)
            return kStageFinished;
        if (!m_VideoInfoRec || getAssetFileName().isEmpty() || m_VideoInfoRec->getparFilePath().isEmpty())
            return status;
        if ((status = m_VideoInfoRec->removeContent()) != 0)
            return status;
        disposeParser();
        if (level == ePARSELEVEL_SECOND && hasIndexInfo(getAssetFileName())) {
            const int32_t indexed = parseFromIndexInfo();
            if (indexed == kStageFinished || indexed == kMPEGVideoEndOfData) {
                const int32_t finished = finishStage(indexed, level);
                if (finished == kStageFinished)
                    recordElapsed(QStringLiteral("Parse From Index"), QStringLiteral("DVDMPEGVideoAsset"),
                                  getAssetFileName(), timer);
                return finished;
            }
            // Not an index this reader takes: the stream itself is parsed.
            disposeParser();
            if ((status = m_VideoInfoRec->removeContent()) != 0)
                return status;
        }
        if (level == ePARSELEVEL_SECOND && (status = createParser()) != 0) {
            _setParsingLevel(ePARSELEVEL_NONE);
            _setParseProgress(0);
            changeOnMainThread([](DVDAsset& asset) { asset.setValidFlag(false); });
            return status;
        }
    }
    m_PausedParse = false;
    const uint64_t fileSize = std::max<uint64_t>(1, _videoSpec->encodedFileSize());
    for (;;) {
        if (getPauseCondition()) {
            m_PausedParse = level == ePARSELEVEL_SECOND;
            return 0;
        }
        if (level == ePARSELEVEL_SECOND && m_MPEGParser) {
            status = m_MPEGParser->parseAU();
            _setParseProgress(uint32_t(std::min<uint64_t>(100, m_MPEGParser->getParserFileOffset() * 100 / fileSize)));
            if (status != 0)
                break;
        } else if (level == ePARSELEVEL_FIRST) {
            status = m_VideoInfoRec->removeContent();
            if (status == 0)
                status = kStageFinished;
            break;
        } else {
            status = kStageFinished;
            break;
        }
    }
    status = finishStage(status, level);
    if (status == kStageFinished && level == ePARSELEVEL_SECOND)
        recordElapsed(QStringLiteral("Parse"), QStringLiteral("DVDMPEGVideoAsset"), getAssetFileName(), timer);
    return status;
}

int32_t DVDMPEGVideoAsset::finishStage(int32_t status, int32_t level)
{
    if (status == kStageFinished || (status == kMPEGVideoEndOfData && level == ePARSELEVEL_SECOND)) {
        if (m_MPEGParser) {
            _VideoParamHeader measured = parsedHeader();
            measured.videoAttributes.totalFrames = m_MPEGParser->getNumFrames();
            measured.numSeqHeaders = uint32_t(m_MPEGParser->getNumSeqHdr());
            measured.numGOPHeaders = uint32_t(m_MPEGParser->getNumGopHdr());
            measured.numSeqEndCode = uint32_t(m_MPEGParser->getNumSeqEndCode());
            measured.damagedUnits = uint32_t(std::min<uint64_t>(m_MPEGParser->getNumDamaged(), UINT32_MAX));
            setParsedHeader(measured);
            // A stream without a single picture has nothing to play.
            status = m_MPEGParser->getNumFrames() == 0 ? kParseInfoCorrupt : kStageFinished;
            // A stream cut off inside a group keeps its whole groups; the author learns what was left out.
            if (const uint64_t leftOut = m_MPEGParser->getPicturesLeftOut(); leftOut > 0 && status == kStageFinished) {
                const uint64_t end = m_MPEGParser->getNextPTS() > m_MPEGParser->getInitialDelay()
                                         ? m_MPEGParser->getNextPTS() - m_MPEGParser->getInitialDelay()
                                         : 0;
                DVDDialogManagerInterface::sendLogStringForProject(
                    QStringLiteral("The video stream \"%1\" is cut off inside a group of pictures: it is used up to "
                                   "%2 s, and its last %3 pictures were left out.")
                        .arg(QFileInfo(getAssetFileName()).fileName())
                        .arg(double(end) / 27000000.0, 0, 'f', 3)
                        .arg(leftOut),
                    getProject(), DVDDialogManagerInterface::kImportLog, 0);
            }
        } else {
            status = kStageFinished;
        }
    } else if (status == kMPEGVideoShapeChanged && m_MPEGParser) {
        DVDDialogManagerInterface::sendLogStringForProject(shapeChangeLine(*m_MPEGParser), getProject(),
                                                           DVDDialogManagerInterface::kImportLog, 0);
    }
    disposeParser();
    return status;
}

QString DVDMPEGVideoAsset::shapeChangeLine(const MPEGVideoParser& parser) const
{
    const MPEGVideoParser::SequenceShape& was = parser.firstShape();
    const MPEGVideoParser::SequenceShape& now = parser.changedShape();
    const bool mpeg2 = was.chroma != 0;
    const auto aspect = [mpeg2](uint32_t code) {
        if (mpeg2 && code >= 1 && code <= 4)
            return QString::fromLatin1(code == 1 ? "square pixels" : code == 2 ? "4:3" : code == 3 ? "16:9" : "2.21:1");
        return QStringLiteral("aspect code %1").arg(code);
    };
    const auto chroma = [](uint32_t code) {
        return QString::fromLatin1(code == 2 ? "4:2:2" : code == 3 ? "4:4:4" : "4:2:0");
    };
    QStringList changes;
    if (now.width != was.width || now.height != was.height)
        changes << QStringLiteral("from %1 × %2 to %3 × %4").arg(was.width).arg(was.height).arg(now.width).arg(now.height);
    if (now.aspect != was.aspect)
        changes << QStringLiteral("from %1 to %2").arg(aspect(was.aspect), aspect(now.aspect));
    if (now.rateCode != was.rateCode) {
        RateEntry a{}, b{};
        const auto rate = [](bool known, const RateEntry& e, uint32_t code) {
            return known ? QStringLiteral("%1 frames per second").arg(e.rate, 0, 'g', 4)
                         : QStringLiteral("frame-rate code %1").arg(code);
        };
        changes << QStringLiteral("from %1 to %2")
                       .arg(rate(rateEntry(was.rateCode, &a), a, was.rateCode),
                            rate(rateEntry(now.rateCode, &b), b, now.rateCode));
    }
    if (now.chroma != was.chroma)
        changes << QStringLiteral("from %1 to %2 sampling").arg(chroma(was.chroma), chroma(now.chroma));
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    const QString text =
        bundle.localizedString(QStringLiteral("MPEGShapeChangedLog"), QString(), QStringLiteral("ErrorMessages"));
    RateEntry first{};
    const double seconds =
        rateEntry(was.rateCode, &first) ? double(parser.picturesBeforeShapeChange()) / first.rate : 0.0;
    return Platform::formatString(text, {Platform::FormatArg(QFileInfo(getAssetFileName()).fileName()),
                                         Platform::FormatArg(changes.join(QStringLiteral(", "))),
                                         Platform::FormatArg(QString::number(parser.picturesBeforeShapeChange())),
                                         Platform::FormatArg(QString::number(seconds, 'f', 2))});
}

int32_t DVDMPEGVideoAsset::parseFromIndexInfo()
{
    constexpr int32_t kNotIndexed = kParseInfoCorrupt;
    QFile f(getAssetFileName());
    if (!Platform::openRegularFileForReading(f))
        return kAssetFileOpenFailed;
    const qint64 fileSize = f.size();
    M2V::IndexFooter footer;
    QByteArray bytes;
    if (fileSize < 36 || !f.seek(fileSize - 32) || (bytes = f.read(32)).size() != 32 ||
        !M2V::read_index_footer(reinterpret_cast<const uint8_t*>(bytes.constData()), &footer) ||
        footer.totalSize != uint64_t(fileSize) || footer.indexSize < 36 || footer.indexSize >= uint64_t(fileSize))
        return kNotIndexed;
    const uint64_t streamBytes = uint64_t(fileSize) - footer.indexSize;
    std::vector<M2V::IndexedGop> gops;
    if (!f.seek(qint64(streamBytes)) || (bytes = f.read(qint64(footer.indexSize))).size() != qint64(footer.indexSize) ||
        !M2V::read_sequence_index(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), &gops))
        return kNotIndexed;
    QByteArray last;
    if (streamBytes >= 4 && f.seek(qint64(streamBytes) - 4))
        last = f.read(4);
    f.close();
    const bool endCode = last == QByteArray("\x00\x00\x01\xB7", 4);

    // The words must describe exactly the bytes in front of the index: every group is its headers up
    // to the 8-byte group header, then its pictures; the end code follows the last one or is inside it.
    uint64_t described = 0;
    for (const M2V::IndexedGop& g : gops) {
        unsigned fields = 0;
        described += g.gopHeaderOffset + 8;
        for (const M2V::IndexedPicture& p : g.pictures) {
            described += p.size;
            fields += p.fieldCount;
            if (p.size == 0 || p.codingType < 1 || p.codingType > 3 || p.fieldCount < 2)
                return kNotIndexed;
        }
        if ((fields & 127) != g.fieldCount || M2V::sequence_header_size(g.sequenceHeaderSizeCode) == 0)
            return kNotIndexed;
    }
    const bool endCodeApart = endCode && described + 4 == streamBytes;
    if (described != streamBytes && !endCodeApart)
        return kNotIndexed;

    const _VideoAttributes& attr = *_videoSpec->attributes(nullptr);
    // The rate codes the parser times (the others were refused when the attributes were read).
    uint32_t rateCode = 0;
    for (const auto& [code, rate] : {std::pair{3u, 25.0}, {4u, 30000.0 / 1001.0}, {6u, 50.0}, {7u, 60000.0 / 1001.0}})
        if (std::abs(attr.frameRate - rate) < 1e-3)
            rateCode = code;
    m_MPEGParser = MPEGVideoParser::parserFromBitStreamWithInfoRecord(std::make_shared<BitStream>(), m_VideoInfoRec);
    m_Parser = m_MPEGParser;
    if (!m_MPEGParser || !m_MPEGParser->setFrameRateCode(rateCode))
        return kNotIndexed;

    uint64_t position = 0, offset = 0, prevOffset = 0;
    for (size_t gi = 0; gi < gops.size(); ++gi) {
        if (getPauseCondition())
            return kAssetPauseTimedOut;
        const M2V::IndexedGop& g = gops[gi];
        MPEGVideoParser::IndexedGroupHeaders h;
        h.seqHeaderOffset = position;
        h.seqHeaderSize = M2V::sequence_header_size(g.sequenceHeaderSizeCode);
        h.seqHeadersFullSize = attr.type == 2 ? g.gopHeaderOffset : h.seqHeaderSize;
        h.gopHeaderOffset = position + g.gopHeaderOffset;
        h.closed = g.closed;
        uint64_t picture = h.gopHeaderOffset + 8;
        const bool lastGroup = gi + 1 == gops.size();
        std::vector<_VideoAccessUnitDescriptor> units(g.pictures.size());
        for (size_t i = 0; i < g.pictures.size(); ++i) {
            const M2V::IndexedPicture& p = g.pictures[i];
            _VideoAccessUnitDescriptor& d = units[i];
            d.offset = offset;
            d.prevOffset = prevOffset;
            d.picHeaderOffset = picture;
            d.size = p.size + (lastGroup && i + 1 == g.pictures.size() && endCodeApart ? 4 : 0);
            d.FrameType = int32_t(p.codingType);
            d.temporalRef = int32_t(p.temporalReference);
            d.numberOfFields = uint16_t(p.fieldCount);
            d.repeatField = p.repeatFirstField ? 1 : 0;
            d.pictureStructure = 3;
            prevOffset = offset;
            offset = picture + d.size;
            picture += d.size;
        }
        position = offset;
        const int32_t status = m_MPEGParser->addIndexedGroup(h, std::move(units), lastGroup && endCode);
        if (status != 0)
            return status;
        _setParseProgress(uint32_t(std::min<uint64_t>(99, position * 100 / std::max<uint64_t>(1, streamBytes))));
    }
    return m_MPEGParser->finishIndexed(endCode);
}

// ---- Lookups ----

int32_t DVDMPEGVideoAsset::getVideoAUDescAtauID(uint64_t auID, _VideoAccessUnitDescriptor* desc)
{
    if (!m_VideoInfoRec)
        return kParseInfoStale;
    _VideoAccessUnitDescriptor d;
    const int32_t status = m_VideoInfoRec->getAUDescFromRecord(auID, &d);
    if (status == 0 && desc)
        *desc = d;
    return status;
}

int32_t DVDMPEGVideoAsset::getVideoAUDescAtScr(uint64_t assetTime, _VideoAccessUnitDescriptor* desc)
{
    return getClosestAU(assetTime, desc);
}

uint64_t DVDMPEGVideoAsset::convertSCRtoAU(uint64_t assetTime)
{
    _VideoAccessUnitDescriptor d;
    return getClosestAU(assetTime, &d) == 0 ? d.auID : 0;
}

int32_t DVDMPEGVideoAsset::getClosestAU(uint64_t t, _VideoAccessUnitDescriptor* desc)
{
    return DVDVideoParserUtilities::closestMPEGAU(*this, t, desc);
}

uint64_t DVDMPEGVideoAsset::getPrevDispVideoAUDesc(uint64_t auID)
{
    return DVDVideoParserUtilities::previousDisplayedMPEGAU(*this, auID);
}

int32_t DVDMPEGVideoAsset::getNthGOPDescriptor(uint64_t n, _VideoAccessUnitDescriptor* desc)
{
    return DVDVideoParserUtilities::nthMPEGGOPDescriptor(*this, n, desc);
}

bool DVDMPEGVideoAsset::isTopFieldFirstAtGopID(uint64_t gop)
{
    _VideoAccessUnitDescriptor first;
    if (getNthGOPDescriptor(gop, &first) != 0 || _videoSpec->type() == 1)
        return true;
    _VideoAccessUnitDescriptor shown;
    if (getVideoAUDescAtauID(first.tempRefZeroID, &shown) != 0)
        return true;
    std::vector<uint8_t> bytes(size_t(std::min<uint64_t>(shown.size, 16 * 1024 * 1024)));
    uint64_t got = 0;
    if (bytes.empty() || readStream(bytes.data(), bytes.size(), shown.picHeaderOffset, &got) != 0)
        return true;
    for (uint64_t i = 0; i + 8 <= got; ++i) {
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0xB5 && (bytes[i + 4] >> 4) == 8) {
            // After the identifier four f_codes and the DC precision; picture_structure ends byte 6,
            // top_field_first starts byte 7.
            const uint32_t ps = bytes[i + 6] & 3;
            if (ps == 1)
                return true;
            if (ps == 3)
                return (bytes[i + 7] & 0x80) != 0;
            return false;
        }
    }
    return true;
}

// ---- Refresh ----

bool DVDMPEGVideoAsset::refreshDiscoveredAssetFile()
{
    if (!assetWillNeedRefresh())
        return false;
    const QString path = getAssetFileName();
    if (savedAssetFileIsEqualToFile(path) && associateWithFile(path) && validateParseInfo() == 0) {
        setParsingLevel(ePARSELEVEL_SECOND);
        updateParsingState(kStageFinished);
        setDVDAssetError(0);
        checkAssetValidity();
        return true;
    }
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    const QString table = QStringLiteral("ErrorMessages");
    DVDDialogManagerInterface::sendShowErrorDialog(
        Platform::formatString(bundle.localizedString(QStringLiteral("AssetFormatInvalidAfterRefresh"), QString(), table),
                               {Platform::FormatArg(path)}),
        bundle.localizedString(QStringLiteral("AssetFormatInvalidAfterRefreshTitle"), QString(), table));
    setDVDAssetError(kMPEGAssetBadFile);
    checkAssetValidity();
    return false;
}

void DVDMPEGVideoAsset::refresh()
{
    QElapsedTimer timer;
    timer.start();
    const auto recordTime = qScopeGuard(
        [&] { recordElapsed(QStringLiteral("Refresh"), QStringLiteral("DVDMPEGVideoAsset"), getAssetFileName(), timer); });
    DVDProject* project = getProject();
    if (project && project->isPostProcessing()) {
        DVDVideoAsset::refresh();
        // The project saved the parse of the file that was there: a new file under its name is
        // parsed again, not built from the old one's record.
        if (validateParseInfo() != 0) {
            _setParsingState(ePARSESTATE_NOTPARSED);
            _setParsingLevel(ePARSELEVEL_FIRST);
        }
        return;
    }
    if (refreshDiscoveredAssetFile())
        return;
    if (validateParseInfo() == kMPEGAssetParseInProgress)
        return;
    DVDVideoAsset::refresh();
    parseMPEGVideoAssetAfterSuperRefresh();
}

// ---- Archiving ----

void DVDMPEGVideoAsset::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    DVDVideoAsset::encodeWithCoder(coder);
    for (uint64_t v : {m_userDataFileOffset, m_userDataSize, m_markerInfoFileOffset, m_markerInfoSize})
        coder.encodeUnsignedLongLong(v);
}

void DVDMPEGVideoAsset::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDVideoAsset::initWithCoder(coder);
    if (coder.versionForClassName(archiveClassName()) <= 0)
        return;
    m_userDataFileOffset = coder.decodeUnsignedLongLong();
    m_userDataSize = coder.decodeUnsignedLongLong();
    m_markerInfoFileOffset = coder.decodeUnsignedLongLong();
    m_markerInfoSize = coder.decodeUnsignedLongLong();
}

void DVDMPEG2VideoAsset::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    DVDMPEGVideoAsset::encodeWithCoder(coder);
    coder.encodeObject(m_MarkerArray.get());
}

void DVDMPEG2VideoAsset::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDMPEGVideoAsset::initWithCoder(coder);
    if (coder.versionForClassName(archiveClassName()) <= 0)
        return;
    m_MarkerArray = std::dynamic_pointer_cast<CMPEGMarkerArray>(coder.decodeObject());
    // An archived array comes back without its format.
    if (m_MarkerArray)
        m_MarkerArray->setTimeCodeFormat(_videoSpec->attributes(nullptr)->timeCodeFormat);
}

// ---- Markers and format validity ----

bool DVDMPEG2VideoAsset::associateWithFile(const QString& path)
{
    m_MarkerArray.reset();
    return DVDMPEGVideoAsset::associateWithFile(path);
}

std::shared_ptr<CMPEGMarkerArray> DVDMPEG2VideoAsset::markerArray()
{
    if (m_MarkerArray)
        return m_MarkerArray;
    const int32_t format = _videoSpec->attributes(nullptr)->timeCodeFormat;
    const uint64_t size = getUserDataSizeForMarkerInfo();
    // The payload lies within the attribute probe, so its size is bounded by it.
    if (size > 0 && size <= kAttributeProbeSize) {
        std::vector<uint8_t> payload(static_cast<size_t>(size));
        const uint64_t got = readUserDataForMarkerInfo(payload.data(), size);
        m_MarkerArray = CMPEGMarkerArray::initWithUserData(payload.data(), int64_t(got), format);
    } else {
        m_MarkerArray = CMPEGMarkerArray::initWithPath(getAssetFileName(), format);
    }
    return m_MarkerArray;
}

namespace {
const QString kFormatValidityKey = QStringLiteral("DVDAssetFormatValidityPropertyKey");
}

void DVDMPEG2VideoAsset::setAssetFormatValidity(bool valid)
{
    const QVariantMap value{{kFormatValidityKey, valid}};
    if (auto* p = dynamic_cast<DVDDictionaryProperty*>(getPropertyByNameNS(kExtendedList, kFormatValidityKey)))
        p->setDictionaryValue(value);
    else
        addExtendedProperty(kFormatValidityKey, value, false, false);
}

bool DVDMPEG2VideoAsset::getAssetFormatValidity()
{
    const auto* p = dynamic_cast<const DVDDictionaryProperty*>(getPropertyByNameNS(kExtendedList, kFormatValidityKey));
    return p ? p->getDictionaryValue().value(kFormatValidityKey, true).toBool() : true;
}
