#include "DataObjects/Tools/VimoHDVFileReadStream.h"

#include "DataObjects/AssetInfoRecord.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

namespace {

const QString kHDVAssetLog = QStringLiteral("VEZI_HDVAssetLog");

// A parser note's position: byte position and bit position packed as the parser gives them.
uint64_t notedByte(uint64_t note) { return note >> 3; }
int8_t notedBit(uint64_t note) { return int8_t(note & 7); }

} // namespace

VimoHDVFileReadStream::VimoHDVFileReadStream(int32_t bufferSize, std::shared_ptr<VideoInfoRecord> infoRecord)
    : VimoVideoFileReadStream(bufferSize > 0 ? bufferSize : kDefaultBufferSize), _infoRecord(std::move(infoRecord))
{
    TSSetLogDetailLevelFromDefault(kHDVAssetLog, kHDVAssetLog);
}

VimoHDVFileReadStream::~VimoHDVFileReadStream() = default;

uint32_t VimoHDVFileReadStream::sixtyHertzFrameRateCode(uint32_t code)
{
    return code == 4 ? 7 : code == 5 ? 8 : code;
}

void VimoHDVFileReadStream::didOpenFileWithMedia(QAVVimoMedia media, uint32_t sourceType)
{
    VimoVideoFileReadStream::didOpenFileWithMedia(media, sourceType);
    _needToConvert30pTo60p = sourceType == Platform::fourCC("hdv1");
}

// ===================================================================================== fields

bool VimoHDVFileReadStream::fieldBytes(uint64_t position, int8_t bitPosition, uint32_t width, uint8_t** first,
                                       uint32_t* count, uint32_t* shift)
{
    // The field's last bit is bit n (from the least significant) of the byte before the position; an
    // exhausted read (bit position below -1) counts as n = 0.
    const int32_t n = bitPosition < -1 ? 0 : (bitPosition + 1) % 8;
    const uint32_t bytes = (width + uint32_t(n) + 7) / 8;
    if (position < bytes)
        return false;
    const int64_t start = int64_t(position) - int64_t(bytes);
    const int64_t windowStart = getBytePosition() - mBufferStream.getBytePosition();
    const int64_t windowEnd = windowStart + mBufferStream.getByteSize();
    if (start < windowStart || int64_t(position) > windowEnd)
        return false;
    *first = windowBuffer() + (start - windowStart);
    *count = bytes;
    *shift = uint32_t(n);
    return true;
}

int32_t VimoHDVFileReadStream::replaceField(uint64_t position, int8_t bitPosition, uint32_t width, uint32_t value)
{
    uint8_t* p = nullptr;
    uint32_t count = 0, shift = 0;
    if (!fieldBytes(position, bitPosition, width, &p, &count, &shift)) {
        TSLog(kHDVAssetLog, 0, QStringLiteral("ERROR: field at %llu is outside of current window"),
              (unsigned long long)position);
        return 0;
    }
    uint32_t word = 0;
    for (uint32_t i = 0; i < count; ++i)
        word = (word << 8) | p[i];
    const uint32_t mask = ((1u << width) - 1) << shift;
    word = (word & ~mask) | ((value << shift) & mask);
    for (uint32_t i = count; i-- > 0; word >>= 8)
        p[i] = uint8_t(word & 0xFF);
    return int32_t(count);
}

bool VimoHDVFileReadStream::readField(uint64_t position, int8_t bitPosition, uint32_t width, uint32_t* value)
{
    uint8_t* p = nullptr;
    uint32_t count = 0, shift = 0;
    if (!fieldBytes(position, bitPosition, width, &p, &count, &shift))
        return false;
    uint32_t word = 0;
    for (uint32_t i = 0; i < count; ++i)
        word = (word << 8) | p[i];
    *value = (word >> shift) & ((1u << width) - 1);
    return true;
}

int32_t VimoHDVFileReadStream::_resetRepeatFirstFieldFlagAtStreamPosition(uint64_t position, int8_t bitPosition)
{
    return replaceField(position, bitPosition, 1, 1);
}

int32_t VimoHDVFileReadStream::_resetFrameRateValueAtStreamPosition(uint64_t position, int8_t bitPosition)
{
    uint32_t code = 0;
    if (!readField(position, bitPosition, 4, &code))
        return 0;
    return replaceField(position, bitPosition, 4, sixtyHertzFrameRateCode(code));
}

int32_t VimoHDVFileReadStream::_resetVbvBufferSizeValueAtStreamPosition(uint64_t position, int8_t bitPosition)
{
    return replaceField(position, bitPosition, 10, kHDDVDVbvBufferSizeValue);
}

int32_t VimoHDVFileReadStream::_setProfileAndLevelIndicationTo(uint8_t value, uint64_t position, int8_t bitPosition)
{
    return replaceField(position, bitPosition, 8, value);
}

uint8_t VimoHDVFileReadStream::_readProfileAndLevelIndicationFromStreamPosition(uint64_t position, int8_t bitPosition)
{
    uint32_t value = 0;
    return readField(position, bitPosition, 8, &value) ? uint8_t(value) : 0;
}

// ===================================================================================== parse-time notes

uint32_t VimoHDVFileReadStream::didParseFrameRate(uint64_t note, uint32_t originalValue)
{
    if (!_needToConvert30pTo60p)
        return originalValue;
    _resetFrameRateValueAtStreamPosition(notedByte(note), notedBit(note));
    // The parser times 59.94 only: a true 30 stream (served at 60) is timed at 59.94 there.
    return 7;
}

uint32_t VimoHDVFileReadStream::didParseRepeatFirstField(uint64_t note, uint32_t originalValue)
{
    if (!_needToConvert30pTo60p)
        return originalValue;
    _resetRepeatFirstFieldFlagAtStreamPosition(notedByte(note), notedBit(note));
    return 1;
}

void VimoHDVFileReadStream::didParseVbvBufferSizeValue(uint64_t note, uint32_t)
{
    if (_needToConvert30pTo60p)
        _resetVbvBufferSizeValueAtStreamPosition(notedByte(note), notedBit(note));
}

void VimoHDVFileReadStream::didParseProfileAndLevelIndication(uint64_t note, uint32_t)
{
    if (_needToConvert30pTo60p)
        _setProfileAndLevelIndicationTo(kMainProfileHighLevel, notedByte(note), notedBit(note));
}

// ===================================================================================== read-time patching

int32_t VimoHDVFileReadStream::didFillBufferWithMediaSample(const _VimoVideoSampleInfo& info, uint32_t bytesRead)
{
    const int32_t result = VimoVideoFileReadStream::didFillBufferWithMediaSample(info, bytesRead);
    if (!_infoRecord)
        return result;
    _VideoAccessUnitDescriptor d;
    auto descriptor = [&] { return _infoRecord->getAUDescFromRecord(info.auID, &d) == 0; };
    if (_needToConvert30pTo60p) {
        if (!descriptor())
            return result;
        const _HDVInfo& h = d.hdvInfo;
        _resetRepeatFirstFieldFlagAtStreamPosition(h.rff_StreamPosition, int8_t(h.rff_BitPosition));
        if (h.useSeqHeader) {
            _resetFrameRateValueAtStreamPosition(h.fr_StreamPosition, int8_t(h.fr_BitPosition));
            _resetVbvBufferSizeValueAtStreamPosition(h.vbv_StreamPosition, int8_t(h.vbv_BitPosition));
        }
    } else {
        bool have = false;
        if (original_profile_and_level_indication == 0) {
            have = descriptor();
            if (have && d.hdvInfo.useSeqExtension)
                original_profile_and_level_indication =
                    _readProfileAndLevelIndicationFromStreamPosition(d.hdvInfo.pli_StreamPosition,
                                                                     int8_t(d.hdvInfo.pli_BitPosition));
        }
        const uint8_t known = original_profile_and_level_indication;
        if (known == 68 || known == 72 || known == 88)
            return result;
        if (!have && !descriptor())
            return result;
    }
    if (d.hdvInfo.useSeqExtension)
        _setProfileAndLevelIndicationTo(kMainProfileHighLevel, d.hdvInfo.pli_StreamPosition,
                                        int8_t(d.hdvInfo.pli_BitPosition));
    return result;
}
