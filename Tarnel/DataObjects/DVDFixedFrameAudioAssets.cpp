#include "DataObjects/DVDFixedFrameAudioAssets.h"

#include "CoreUtils/ToolSupport/DVDTimecode.h"
#include "DataObjects/QAVAssetPerformanceRecorder.h"
#include "DataObjects/Tools/BitStream.h"
#include "DataObjects/Tools/BufferStream.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/FileAccess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace {

constexpr uint64_t kTicksPerSecond = 27000000;

// Registers a kind with the audio cluster and by its format code.
const bool kAC3Registered = DVDRegisterAudioAssetKind<DVDAC3AudioAsset>(0, "DVDAC3AudioAsset");
const bool kDTSRegistered = DVDRegisterAudioAssetKind<DVDDTSAudioAsset>(2, "DVDDTSAudioAsset");
const bool kPCMRegistered = DVDRegisterAudioAssetKind<DVDPCMAudioAsset>(3, "DVDPCMAudioAsset");

// The class operation every kind shares: the resolved path, the format and display names, then the
// kind of the format code.
std::shared_ptr<DVDAsset> createKindAsset(DVDProject* project, Tarnelobject* parent, const QString& path,
                                          int32_t format)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty())
        return nullptr;
    return DVDAudioAsset::createAsset(project, DVDAsset::nameStringForAsset(resolved), parent, resolved,
                                      DVDAudioAsset::formatStringForAssetType(format), format);
}

bool fullAttributeCheck(const QString& path, int32_t (*reader)(const QString&, _AudioAttributes*))
{
    _AudioAttributes attributes;
    return reader(path, &attributes) == 0;
}

bool quickCheckFile(const QString& path, size_t count, bool (*check)(const uint8_t*, uint64_t))
{
    QByteArray head;
    if (!DVDAudioAsset::readFileHead(path, count, &head, nullptr) || size_t(head.size()) != count)
        return false;
    return check(reinterpret_cast<const uint8_t*>(head.constData()), uint64_t(head.size()));
}

void swapWords(QByteArray& bytes, qsizetype from)
{
    for (qsizetype i = from; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

// The access unit n of a stream of equal frames.
int32_t fixedFrameDescriptor(uint64_t n, uint64_t bytesPerFrame, uint64_t durationPerFrame, uint64_t startOffset,
                             uint64_t headerSize, _AudioAccessUnitDescriptor* desc)
{
    desc->size = bytesPerFrame - headerSize;
    desc->duration = durationPerFrame;
    desc->auID = n;
    desc->pts = n * durationPerFrame;
    desc->offset = desc->actualOffset = startOffset + n * bytesPerFrame + headerSize;
    desc->prevOffset = n == 0 ? 0 : desc->offset - bytesPerFrame;
    desc->prevPTS = n == 0 ? 0 : desc->pts - durationPerFrame;
    return 0;
}

// SCR to frame number; a zero frame duration (no attributes) answers none.
bool frameAtScr(uint64_t scr, uint64_t durationPerFrame, uint64_t* n)
{
    TSAssert(durationPerFrame != 0);
    if (durationPerFrame == 0)
        return false;
    *n = scr / durationPerFrame;
    return true;
}

// The time of one association under "Associate With File".
void recordAssociation(const QString& className, const QString& path, const QElapsedTimer& timer)
{
    QAVAssetPerformanceRecorder::shared().recordTime(
        DVDAsset::performanceRegistration(QStringLiteral("Associate With File")), className,
        QFileInfo(path).fileName(), double(timer.nsecsElapsed()) / 1e9);
}

} // namespace

// ===================================================================================== AC-3

namespace {

constexpr uint32_t kAC3BitRates[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};
// Words per sync frame at 44.1 kHz by frmsizecod (48 and 32 kHz are 2 and 3 words per kbit/s).
constexpr uint32_t kAC3Words441[38] = {69,  70,  87,  88,  104, 105, 121, 122, 139, 140, 174, 175, 208,
                                       209, 243, 244, 278, 279, 348, 349, 417, 418, 487, 488, 557, 558,
                                       696, 697, 835, 836, 975, 976, 1114, 1115, 1253, 1254, 1393, 1394};

// The timecode format of the header's BCD rate code.
int32_t ac3BCDFormat(uint32_t rateCode, bool dropFrame)
{
    switch (rateCode) {
    case 2: return 5;
    case 3: return 4;
    case 4: return dropFrame ? 1 : 0;
    case 5: return dropFrame ? 3 : 2;
    default: return DVDTimecode::kUnknownFormat;
    }
}

uint8_t fromBCD(uint8_t v)
{
    return uint8_t((v >> 4) * 10 + (v & 0x0F));
}

} // namespace

std::shared_ptr<DVDAsset> DVDAC3AudioAsset::createAsset(DVDProject* project, Tarnelobject* parent, const QString& path)
{
    return createKindAsset(project, parent, path, kFormat);
}

bool DVDAC3AudioAsset::isValidFileType(const QString& path, bool quickCheck, int32_t)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty())
        return false;
    if (quickCheck)
        return quickFileTypeValidation(resolved);
    _AudioAttributes attributes;
    return getAudioAttributesFromFile(resolved, &attributes) == 0;
}

bool DVDAC3AudioAsset::quickFileTypeValidation(const QString& path)
{
    return quickCheckFile(path, 32, &quickBufferTypeValidation);
}

bool DVDAC3AudioAsset::quickBufferTypeValidation(const uint8_t* b, uint64_t length)
{
    if (!b || length < 32)
        return false;
    const uint64_t at = (b[0] == 0 || b[0] == 1) ? 16 : 0;
    return (b[at] == 0x0B && b[at + 1] == 0x77) || (b[at] == 0x77 && b[at + 1] == 0x0B);
}

int32_t DVDAC3AudioAsset::getAudioAttributesFromFile(const QString& path, _AudioAttributes* a, int32_t* timeCodeFormat)
{
    QByteArray head;
    uint64_t fileSize = 0;
    if (!a || !readFileHead(path, 100, &head, &fileSize) || head.size() < 100)
        return kAudioAC3Unusable;
    const auto* b = reinterpret_cast<const uint8_t*>(head.constData());
    a->encodedFileSize = fileSize;

    int32_t format = DVDTimecode::kUnknownFormat;
    uint64_t headerSize = 0;
    a->startTimeCode = 0;
    if (b[0] == 0 || b[0] == 1) {
        uint8_t hours, minutes, seconds, frames;
        if (b[0] == 0) {
            if (b[2] || b[4] || b[6])
                return kAudioAC3Unusable;
            format = 1;
            hours = b[1], minutes = b[3], seconds = b[5], frames = b[7];
        } else {
            format = ac3BCDFormat((b[13] >> 2) & 0x0F, b[13] & 1);
            hours = fromBCD(b[3]), minutes = fromBCD(b[5]), seconds = fromBCD(b[7]), frames = fromBCD(b[9]);
        }
        // A header without a known rate gives no start time: its frames cannot be counted.
        if (format != DVDTimecode::kUnknownFormat)
            a->startTimeCode = DVDTimecode(format, hours, minutes, seconds, frames).getSCR();
        headerSize = 16;
    }
    if (timeCodeFormat)
        *timeCodeFormat = format;

    const uint16_t sync = uint16_t((b[headerSize] << 8) | b[headerSize + 1]);
    if (sync == 0x0B77)
        a->wordSwap = false;
    else if (sync == 0x770B) {
        a->wordSwap = true;
        swapWords(head, qsizetype(headerSize));
    } else
        return kAudioAC3Unusable;
    a->type = kFormat;

    BitStream bits(std::make_shared<BufferStream>(head.data() + headerSize, head.size() - qsizetype(headerSize)));
    bits.getBits(16); // sync word
    bits.getBits(16); // crc1
    const uint32_t fscod = bits.getBits(2);
    const uint32_t frmsizecod = bits.getBits(6);
    const uint32_t bsid = bits.getBits(5);
    bits.getBits(3); // bsmod
    const uint32_t acmod = bits.getBits(3);
    if ((acmod & 1) && acmod != 1)
        bits.getBits(2); // cmixlev
    if (acmod & 4)
        bits.getBits(2); // surmixlev
    if (acmod == 2)
        bits.getBits(2); // dsurmod
    const bool lfeon = bits.getBits(1) != 0;

    if (bsid > 8)
        return kAudioAC3Unusable;
    int32_t status = 0;
    switch (fscod) {
    case 0: a->sampleRate = 48000; break;
    case 1: a->sampleRate = 44100; status = kAudioOutsideDiscLimits; break;
    case 2: a->sampleRate = 32000; status = kAudioOutsideDiscLimits; break;
    default: return kAudioAC3Unusable;
    }
    // A frame-size code beyond the table names no frame size.
    if (frmsizecod > 37)
        return kAudioAC3Unusable;

    static constexpr struct { uint64_t channels; int32_t withLFE, withoutLFE; } kModes[8] = {
        {2, 3, 3}, {1, 1, 1}, {2, 4, 4}, {3, 7, 8}, {3, 9, 10}, {4, 11, 12}, {4, 13, 14}, {5, 15, 16}};
    a->channels = kModes[acmod].channels;
    a->mode = lfeon ? kModes[acmod].withLFE : kModes[acmod].withoutLFE;
    if (acmod == 0)
        status = kAudioOutsideDiscLimits;

    const uint32_t kbits = kAC3BitRates[frmsizecod / 2];
    a->bitRate = uint64_t(kbits) * 1000;
    if (a->bitRate < 64000 || a->bitRate > 448000)
        status = kAudioOutsideDiscLimits;

    const uint64_t words = fscod == 0 ? 2 * kbits : fscod == 2 ? 3 * kbits : kAC3Words441[frmsizecod];
    a->bytesPerFrame = 2 * words + headerSize;
    a->samplePerFrame = 1536;
    a->durationPerFrame = uint64_t(1536.0 / double(a->sampleRate) * double(kTicksPerSecond));
    a->totalFrames = fileSize / a->bytesPerFrame;
    a->duration = a->totalFrames * a->durationPerFrame;
    a->bitsPerSample = 16;
    a->startOffset = headerSize;
    a->samplePerPESPacket = 0;
    a->originalFileSize = fileSize;
    a->originalSampleRate = a->sampleRate;
    a->originalBitsPerSample = 16;
    return status;
}

bool DVDAC3AudioAsset::associateWithFile(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    int32_t format = DVDTimecode::kUnknownFormat;
    if (!associateFromReader(path, [&](_AudioAttributes* a) { return getAudioAttributesFromFile(path, a, &format); }))
        return false;
    m_TimeCodeFormat = format;
    _AudioAttributes a = attributes();
    if (a.startOffset != 0) {
        m_FrameHeaderSize = a.startOffset;
        a.startOffset = 0;
        _audioSpec->setAttributes(a);
    } else {
        m_FrameHeaderSize = 0;
    }
    _setParsingLevel(ePARSELEVEL_NONE);
    _setParsingState(ePARSESTATE_PARSED);
    _setParseProgress(100);
    recordAssociation(QStringLiteral("DVDAC3AudioAsset"), path, timer);
    return true;
}

int32_t DVDAC3AudioAsset::getAudioAUDescAtScr(uint64_t scr, _AudioAccessUnitDescriptor* desc)
{
    uint64_t n = 0;
    if (!frameAtScr(scr, getAudioDurationPerFrame(), &n))
        return kAudioAUBeyondEnd;
    return getAudioAUDescAtauID(n, desc);
}

int32_t DVDAC3AudioAsset::getAudioAUDescAtauID(uint64_t auID, _AudioAccessUnitDescriptor* desc)
{
    const _AudioAttributes& a = attributes();
    if (!desc || a.bytesPerFrame <= m_FrameHeaderSize)
        return kAudioAUBeyondEnd;
    recalcSize();
    _AudioAccessUnitDescriptor d;
    fixedFrameDescriptor(auID, a.bytesPerFrame, a.durationPerFrame, a.startOffset, m_FrameHeaderSize, &d);
    if (d.offset >= getSize())
        return kAudioAUBeyondEnd;
    *desc = d;
    return 0;
}

namespace {
// The AC-3 checksum: CRC-16 of generator x^16 + x^15 + x^2 + 1, most significant bit first, from 0.
// A stretch that carries its own checksum at its end leaves 0.
class AC3CRC {
public:
    AC3CRC()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint16_t crc = uint16_t(i << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = uint16_t((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
            m_table[i] = crc;
        }
    }
    uint16_t of(const uint8_t* bytes, size_t count) const
    {
        uint16_t crc = 0;
        for (size_t i = 0; i < count; ++i)
            crc = uint16_t((crc << 8) ^ m_table[(crc >> 8) ^ bytes[i]]);
        return crc;
    }

private:
    uint16_t m_table[256];
};

// Whether one sync frame (in stream byte order) begins with the sync word and both checksums hold:
// the first covers the words after the sync word up to five eighths of the frame, the second the rest.
bool ac3FrameIsWhole(const AC3CRC& crc, const uint8_t* frame, size_t bytes)
{
    if (bytes < 8 || frame[0] != 0x0B || frame[1] != 0x77)
        return false;
    const size_t words = bytes / 2;
    const size_t fiveEighths = 2 * ((words >> 1) + (words >> 3));
    return crc.of(frame + 2, fiveEighths - 2) == 0 && crc.of(frame + fiveEighths, bytes - fiveEighths) == 0;
}
} // namespace

std::vector<DVDAC3AudioAsset::DamagedFrames> DVDAC3AudioAsset::findDamagedFrames(const QString& path, uint64_t stride,
                                                                                 uint64_t header, bool wordSwap)
{
    std::vector<DamagedFrames> runs;
    QFile file(path);
    if (stride <= header + 8 || stride > (1u << 20) || !file.open(QIODevice::ReadOnly))
        return runs;
    static const AC3CRC crc;
    // Many frames a read: the file is read once, in large pieces.
    const qint64 perRead = std::max<qint64>(1, (qint64(1) << 20) / qint64(stride));
    QByteArray chunk;
    for (uint64_t frame = 0;;) {
        chunk = file.read(perRead * qint64(stride));
        const uint64_t whole = uint64_t(chunk.size()) / stride;
        if (whole == 0)
            break;
        if (wordSwap)
            swapWords(chunk, 0);
        for (uint64_t i = 0; i < whole; ++i, ++frame) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(chunk.constData()) + i * stride + header;
            if (ac3FrameIsWhole(crc, bytes, size_t(stride - header)))
                continue;
            if (!runs.empty() && runs.back().first + runs.back().count == frame)
                ++runs.back().count;
            else
                runs.push_back({frame, 1});
        }
        if (whole < uint64_t(perRead))
            break;
    }
    return runs;
}

std::vector<DVDAC3AudioAsset::DamagedFrames> DVDAC3AudioAsset::findDamagedFrames() const
{
    const _AudioAttributes& a = attributes();
    return findDamagedFrames(getAssetFileName(), a.bytesPerFrame, m_FrameHeaderSize, a.wordSwap);
}

int32_t DVDAC3AudioAsset::getTimecodeFormat() const
{
    return m_TimeCodeFormat != DVDTimecode::kUnknownFormat ? m_TimeCodeFormat : DVDAudioAsset::getTimecodeFormat();
}

void DVDAC3AudioAsset::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    DVDAudioAsset::encodeWithCoder(coder);
    coder.encodeUnsignedLongLong(m_FrameHeaderSize);
    coder.encodeInt(m_TimeCodeFormat);
}

void DVDAC3AudioAsset::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDAudioAsset::initWithCoder(coder);
    if (coder.versionForClassName(archiveClassName()) > 0) {
        m_FrameHeaderSize = coder.decodeUnsignedLongLong();
        m_TimeCodeFormat = coder.decodeInt();
    }
}

// ===================================================================================== DTS

std::shared_ptr<DVDAsset> DVDDTSAudioAsset::createAsset(DVDProject* project, Tarnelobject* parent, const QString& path)
{
    return createKindAsset(project, parent, path, kFormat);
}

bool DVDDTSAudioAsset::isValidFileType(const QString& path, bool quickCheck, int32_t)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty())
        return false;
    return quickCheck ? quickFileTypeValidation(resolved) : fullAttributeCheck(resolved, &getAudioAttributesFromFile);
}

bool DVDDTSAudioAsset::quickFileTypeValidation(const QString& path)
{
    return quickCheckFile(path, 16, &quickBufferTypeValidation);
}

bool DVDDTSAudioAsset::quickBufferTypeValidation(const uint8_t* b, uint64_t length)
{
    if (!b || length < 16)
        return false;
    return (b[0] == 0x7F && b[1] == 0xFE && b[2] == 0x80 && b[3] == 0x01) ||
           (b[0] == 0xFE && b[1] == 0x7F && b[2] == 0x01 && b[3] == 0x80);
}

int32_t DVDDTSAudioAsset::getAudioAttributesFromFile(const QString& path, _AudioAttributes* a)
{
    QByteArray head;
    uint64_t fileSize = 0;
    if (!a || !readFileHead(path, 100, &head, &fileSize) || head.size() < 100)
        return kAudioDTSUnusable;
    a->originalFileSize = fileSize;
    const auto* b = reinterpret_cast<const uint8_t*>(head.constData());
    if (b[0] == 0x7F && b[1] == 0xFE && b[2] == 0x80 && b[3] == 0x01)
        a->wordSwap = false;
    else if (b[0] == 0xFE && b[1] == 0x7F && b[2] == 0x01 && b[3] == 0x80) {
        a->wordSwap = true;
        swapWords(head, 0);
    } else
        return kAudioDTSUnusable;
    a->type = kFormat;

    BitStream bits(std::make_shared<BufferStream>(head.data(), head.size()));
    bits.getBits(32); // sync
    bits.getBits(6);  // FTYPE, SHORT
    const uint32_t cpf = bits.getBits(1);
    const uint32_t nblks = bits.getBits(7);
    const uint32_t fsize = bits.getBits(14);
    const uint32_t amode = bits.getBits(6);
    const uint32_t sfreq = bits.getBits(4);
    bits.getBits(5); // RATE
    bits.getBits(5); // the flags up to HDCD
    const uint32_t extAudioID = bits.getBits(3);
    const uint32_t extAudio = bits.getBits(1);
    bits.getBits(1); // ASPF
    const uint32_t lff = bits.getBits(2);
    bits.getBits(8); // HFLAG, FILTS, VERNUM, CHIST
    const uint32_t pcmr = bits.getBits(3);

    if (cpf || nblks * 32 != 480 || fsize < 96 || fsize > 8192)
        return kAudioDTSKindRefused;
    a->bytesPerFrame = fsize + 1;
    a->samplePerFrame = 512;
    a->samplePerPESPacket = 0;
    a->durationPerFrame = 288000;
    a->startTimeCode = 0;
    a->startOffset = 0;
    a->totalFrames = fileSize / a->bytesPerFrame;
    a->encodedFileSize = a->bytesPerFrame * a->totalFrames;

    if (amode > 9)
        return kAudioDTSKindRefused;
    if (lff == 3)
        return kAudioDTSUnusable;
    const bool lfe = lff != 0;
    if (sfreq != 13)
        return kAudioDTSKindRefused;
    a->sampleRate = 48000;
    // AMODE → channels, mode without and with LFE; 0 marks a layout the disc does not take.
    static constexpr struct { uint64_t channels; int32_t plain, withLFE; } kModes[10] = {
        {1, 1, 2}, {2, 0, 0}, {2, 4, 5}, {2, 0, 0}, {2, 0, 0}, {3, 8, 7}, {3, 10, 9}, {4, 0, 0}, {4, 14, 13}, {5, 16, 15}};
    int32_t mode = lfe ? kModes[amode].withLFE : kModes[amode].plain;
    if (extAudio) {
        if (extAudioID == 0 || extAudioID == 3)
            mode = lfe ? 18 : 17;
        else if (extAudioID != 2)
            return kAudioDTSKindRefused;
    }
    if (kModes[amode].plain == 0)
        return kAudioDTSKindRefused;
    a->mode = mode;
    a->channels = kModes[amode].channels;

    static constexpr uint64_t kBits[8] = {16, 18, 20, 21, 22, 23, 24, 0};
    a->bitsPerSample = kBits[pcmr];
    if (a->bitsPerSample == 0)
        return kAudioDTSUnusable;
    a->bitRate = uint64_t(double(a->bytesPerFrame) * 93.75 * 8);
    if (a->bitRate != 754500 && a->bitRate != 1509750)
        return kAudioDTSUnusable;
    a->duration = a->totalFrames * 288000;

    if (a->bytesPerFrame + 4 < a->encodedFileSize) {
        // Every frame has the first one's size: the next frame starts with the same four bytes.
        QFile file(path);
        if (!Platform::openRegularFileForReading(file))
            return kAudioDTSUnusable;
        const QByteArray first = file.read(4);
        if (!file.seek(qint64(a->bytesPerFrame)))
            return kAudioDTSUnusable;
        const QByteArray second = file.read(4);
        if (first.size() != 4 || second.size() != 4)
            return kAudioDTSUnusable;
        if (first != second)
            return kAudioDTSKindRefused;
    }
    a->originalSampleRate = 48000;
    a->originalBitsPerSample = a->bitsPerSample;
    return 0;
}

bool DVDDTSAudioAsset::associateWithFile(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    if (!associateFromReader(path, [&](_AudioAttributes* a) { return getAudioAttributesFromFile(path, a); }))
        return false;
    recordAssociation(QStringLiteral("DVDDTSAudioAsset"), path, timer);
    return true;
}

int32_t DVDDTSAudioAsset::getAudioAUDescAtScr(uint64_t scr, _AudioAccessUnitDescriptor* desc)
{
    uint64_t n = 0;
    if (!frameAtScr(scr, getAudioDurationPerFrame(), &n))
        return kAudioAUBeyondEnd;
    return getAudioAUDescAtauID(n, desc);
}

int32_t DVDDTSAudioAsset::getAudioAUDescAtauID(uint64_t auID, _AudioAccessUnitDescriptor* desc)
{
    const _AudioAttributes& a = attributes();
    if (!desc || a.bytesPerFrame == 0)
        return kAudioAUBeyondEnd;
    recalcSize();
    _AudioAccessUnitDescriptor d;
    fixedFrameDescriptor(auID, a.bytesPerFrame, a.durationPerFrame, a.startOffset, 0, &d);
    if (d.offset >= getSize())
        return kAudioAUBeyondEnd;
    *desc = d;
    return 0;
}

// ===================================================================================== PCM

namespace {

struct ChunkTag {
    QByteArray id;
    uint32_t size = 0;
};

// Reads a chunk's id and size (little-endian in RIFF, big-endian in AIFF).
bool fiGetNextTag(QIODevice& file, ChunkTag* tag, bool littleEndian)
{
    char bytes[8];
    if (file.read(bytes, 8) != 8)
        return false;
    tag->id = QByteArray(bytes, 4);
    tag->size = littleEndian ? qFromLittleEndian<uint32_t>(bytes + 4) : qFromBigEndian<uint32_t>(bytes + 4);
    return true;
}

// Moves past the chunk's body, and its pad byte when the size is odd (both containers pad chunks to
// an even length).
bool fiSkipTag(QIODevice& file, const ChunkTag& tag)
{
    return file.seek(file.pos() + qint64(tag.size) + qint64(tag.size & 1));
}

// The 80-bit extended float of an AIFF sample rate, truncated.
uint32_t extendedToRate(const uint8_t b[10])
{
    const int exponent = ((b[0] & 0x7F) << 8 | b[1]) - 16383;
    uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = mantissa << 8 | b[2 + i];
    if ((b[0] & 0x80) || exponent < 0 || exponent > 31)
        return 0;
    return uint32_t(mantissa >> (63 - exponent));
}

uint16_t readAIFF(DVDPCMContainerInfo* info, QIODevice& file)
{
    constexpr uint16_t kRefused = 0xFFFF;
    ChunkTag tag;
    if (!fiGetNextTag(file, &tag, false) || tag.id != "FORM" || file.read(4) != "AIFF")
        return kRefused;
    for (;;) {
        if (!fiGetNextTag(file, &tag, false) || tag.id == "SSND" || tag.size == 0)
            return kRefused;
        if (tag.id == "COMM")
            break;
        if (!fiSkipTag(file, tag))
            return kRefused;
    }
    uint8_t comm[18];
    if (tag.size < 18 || file.read(reinterpret_cast<char*>(comm), 18) != 18)
        return kRefused;
    info->channels = qFromBigEndian<uint16_t>(comm);
    info->bitsPerSample = qFromBigEndian<uint16_t>(comm + 6);
    info->sampleRate = extendedToRate(comm + 8);
    if (!file.seek(file.pos() + qint64(tag.size - 18) + qint64(tag.size & 1)))
        return kRefused;
    for (;;) {
        if (!fiGetNextTag(file, &tag, false) || tag.size == 0)
            return kRefused;
        if (tag.id == "SSND")
            break;
        if (!fiSkipTag(file, tag))
            return kRefused;
    }
    info->dataStart = uint64_t(file.pos()) + 8;
    info->littleEndian = false;
    return 0;
}

uint16_t readWAVE(DVDPCMContainerInfo* info, QIODevice& file)
{
    constexpr uint16_t kRefused = 0xFFFF;
    ChunkTag tag;
    if (!fiGetNextTag(file, &tag, true) || tag.id != "RIFF" || file.read(4) != "WAVE")
        return kRefused;
    uint8_t fmt[16];
    if (!fiGetNextTag(file, &tag, true) || tag.id != "fmt " || tag.size < 16 ||
        file.read(reinterpret_cast<char*>(fmt), 16) != 16)
        return kRefused;
    if (qFromLittleEndian<uint16_t>(fmt) != 1)
        return kRefused;
    info->channels = qFromLittleEndian<uint16_t>(fmt + 2);
    info->sampleRate = qFromLittleEndian<uint32_t>(fmt + 4);
    info->bitsPerSample = qFromLittleEndian<uint16_t>(fmt + 14);
    if (!file.seek(file.pos() + qint64(tag.size - 16) + qint64(tag.size & 1)))
        return kRefused;
    for (;;) {
        if (!fiGetNextTag(file, &tag, true))
            return kRefused;
        if (tag.id == "data")
            break;
        if (!fiSkipTag(file, tag))
            return kRefused;
    }
    info->dataStart = uint64_t(file.pos());
    info->littleEndian = true;
    return 0;
}

} // namespace

std::shared_ptr<DVDAsset> DVDPCMAudioAsset::createAsset(DVDProject* project, Tarnelobject* parent, const QString& path)
{
    return createKindAsset(project, parent, path, kFormat);
}

bool DVDPCMAudioAsset::isValidFileType(const QString& path, bool, int32_t)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return !resolved.isEmpty() && fullAttributeCheck(resolved, &getAudioAttributesFromFile);
}

bool DVDPCMAudioAsset::isAcceptableCombination(uint32_t channels, uint32_t rate, uint32_t bits)
{
    if ((bits != 16 && bits != 20 && bits != 24) || (rate != 48000 && rate != 96000) || channels < 1 || channels > 8)
        return false;
    const bool hi = rate == 96000;
    switch (channels) {
    case 3: return !(hi && bits == 24);
    case 4: return !hi || bits == 16;
    case 5: return !hi;
    case 6: return !hi && bits != 24;
    case 7:
    case 8: return !hi && bits == 16;
    default: return true;
    }
}

uint64_t DVDPCMAudioAsset::getPCMPacketDataSize(uint32_t channels, uint32_t rate, uint32_t bits)
{
    if (!isAcceptableCombination(channels, rate, bits))
        return 0;
    // Two sample periods of all channels; 20-bit samples take 2.5 bytes.
    const uint64_t group = 2 * uint64_t(channels) * bits / 8;
    return 2010 / group * group;
}

uint16_t DVDPCMAudioAsset::fiGetAudioPCMInfo(DVDPCMContainerInfo* info, QIODevice& file, uint64_t fileSize)
{
    constexpr uint16_t kRefused = 0xFFFF;
    if (!info)
        return kRefused;
    info->containerStart = uint64_t(file.pos());
    const QByteArray magic = file.peek(4);
    const uint16_t status = magic == "FORM" ? readAIFF(info, file) : magic == "RIFF" ? readWAVE(info, file) : kRefused;
    if (status != 0 || info->dataStart > fileSize)
        return kRefused;
    if (!isAcceptableCombination(info->channels, info->sampleRate, info->bitsPerSample))
        return kRefused;
    info->dataSize = fileSize - info->dataStart;
    return 0;
}

int32_t DVDPCMAudioAsset::getAudioAttributesFromFile(const QString& path, _AudioAttributes* a)
{
    const QFileInfo fileInfo(path);
    if (!a || !fileInfo.exists() || fileInfo.size() <= 0)
        return kAudioFileUnusable;
    const uint64_t fileSize = uint64_t(fileInfo.size());
    QFile file(path);
    if (!Platform::openRegularFileForReading(file))
        return kAudioFileUnusable;
    DVDPCMContainerInfo info;
    bool found = false;
    for (qint64 at : {qint64(0), qint64(16)}) {
        info = DVDPCMContainerInfo();
        if (file.seek(at) && fiGetAudioPCMInfo(&info, file, fileSize) == 0) {
            found = true;
            break;
        }
    }
    if (!found)
        return kAudioFileUnusable;
    a->type = kFormat;
    a->sampleRate = info.sampleRate;
    a->channels = info.channels;
    a->bitsPerSample = info.bitsPerSample;
    static constexpr int32_t kModes[9] = {0, 1, 4, 19, 20, 21, 22, 23, 24};
    a->mode = kModes[info.channels];
    a->samplePerFrame = 45000ull * info.sampleRate / kTicksPerSecond;
    a->samplePerPESPacket = getPCMPacketDataSize(info.channels, info.sampleRate, info.bitsPerSample);
    a->bitRate = uint64_t(info.channels) * info.bitsPerSample * info.sampleRate;
    a->bytesPerFrame = uint64_t(info.channels) * (info.sampleRate / 600) * info.bitsPerSample / 8;
    a->durationPerFrame = 45000;
    a->startTimeCode = 0;
    a->encodedFileSize = fileSize;
    a->wordSwap = info.littleEndian;
    a->startOffset = info.dataStart;
    a->totalFrames = (fileSize - info.dataStart) / a->bytesPerFrame;
    a->duration = a->totalFrames * a->durationPerFrame;
    a->originalFileSize = fileSize;
    a->originalSampleRate = info.sampleRate;
    a->originalBitsPerSample = info.bitsPerSample;
    return 0;
}

bool DVDPCMAudioAsset::associateWithFile(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    if (!associateFromReader(path, [&](_AudioAttributes* a) { return getAudioAttributesFromFile(path, a); }))
        return false;
    _setParsingLevel(ePARSELEVEL_NONE);
    _setParsingState(ePARSESTATE_PARSED);
    _setParseProgress(100);
    recordAssociation(QStringLiteral("DVDPCMAudioAsset"), path, timer);
    return true;
}

int32_t DVDPCMAudioAsset::getAudioAUDescAtScr(uint64_t scr, _AudioAccessUnitDescriptor* desc)
{
    uint64_t n = 0;
    if (!frameAtScr(scr, getAudioDurationPerFrame(), &n))
        return kAudioAUBeyondEnd;
    return getAudioAUDescAtauID(n, desc);
}

int32_t DVDPCMAudioAsset::getAudioAUDescAtauID(uint64_t auID, _AudioAccessUnitDescriptor* desc)
{
    const _AudioAttributes& a = attributes();
    if (!desc || auID >= a.totalFrames)
        return kAudioAUBeyondEnd;
    fixedFrameDescriptor(auID, a.bytesPerFrame, a.durationPerFrame, a.startOffset, 0, desc);
    desc->prevOffset = auID == 0 ? a.startOffset : a.startOffset + (auID - 1) * a.bytesPerFrame;
    desc->prevPTS = auID == 0 ? 0 : (auID - 1) * a.durationPerFrame;
    return 0;
}

uint64_t DVDPCMAudioAsset::regroup24BitSamples(uint8_t* bytes, uint64_t count, uint64_t channels)
{
    const uint64_t group = channels * 6;
    if (group == 0)
        return 0;
    const uint64_t whole = count / group * group;
    std::vector<uint8_t> scratch(group);
    const uint64_t samples = 2 * channels;
    for (uint64_t at = 0; at < whole; at += group) {
        uint8_t* g = bytes + at;
        for (uint64_t s = 0; s < samples; ++s) {
            scratch[2 * s] = g[3 * s];
            scratch[2 * s + 1] = g[3 * s + 1];
            scratch[2 * samples + s] = g[3 * s + 2];
        }
        std::copy(scratch.begin(), scratch.end(), g);
    }
    return whole;
}

int32_t DVDPCMAudioAsset::read(void* buffer, uint64_t numBytes, uint64_t filePos, uint64_t* pBytesRead, bool rawMode)
{
    if (!buffer) {
        if (pBytesRead)
            *pBytesRead = 0;
        return kAudioReadWithoutBuffer;
    }
    uint64_t done = 0;
    int32_t status = DVDAudioAsset::read(buffer, numBytes, filePos, &done, rawMode);
    if (!rawMode && getAudioBitsPerSample() == 24) {
        QElapsedTimer timer;
        timer.start();
        const uint64_t whole = regroup24BitSamples(static_cast<uint8_t*>(buffer), done, getAudioChannels());
        if (whole != done)
            status = kAudioPartialSampleGroup;
        done = whole;
        QAVAssetPerformanceRecorder::shared().recordTime(performanceRegistration(QStringLiteral("Read Access Unit")),
                                                         QStringLiteral("DVDPCMAudioAsset"),
                                                         QFileInfo(getAssetFileName()).fileName(),
                                                         double(timer.nsecsElapsed()) / 1e9);
    }
    if (pBytesRead)
        *pBytesRead = done;
    return status;
}
