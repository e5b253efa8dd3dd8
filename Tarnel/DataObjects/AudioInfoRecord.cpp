#include "DataObjects/AudioInfoRecord.h"

#include "DataObjects/ParseInfoBytes.h"
#include "Runtime/FileAccess.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

using namespace ParseInfoBytes;

uint32_t writeAudioParamHeaderToBuffer(const _AudioParamHeader* h, uint8_t* b, uint32_t* pSize)
{
    if (!pSize) {
        TSAssert(pSize != nullptr);
        return 0;
    }
    if (!b || *pSize < AUDIOPARAMHEADER_SIZE) {
        *pSize = AUDIOPARAMHEADER_SIZE;
        return 0;
    }
    if (!h) {
        TSAssert(h != nullptr);
        return 0;
    }
    const _AudioAttributes& a = h->audioAttributes;
    putU64(b, 0, h->startPTS);
    putU64(b, 8, h->endPTS);
    putU64(b, 16, h->scrLength);
    putU32(b, 24, h->reserved);
    putU32(b, 28, h->SMPTE_StartTime);
    putU32(b, 32, h->SMPTE_EndTime);
    putU64(b, 36, h->totalPTS);
    putU16(b, 44, h->concatInfo);
    putU16(b, 46, h->continuousTC);
    putU8(b, 48, uint32_t(a.type));
    putU8(b, 49, uint32_t(a.mode));
    putU8(b, 50, a.wordSwap);
    putZero(b, 51, 1);
    putU64(b, 52, a.duration);
    putU32(b, 60, a.sampleRate);
    putU64(b, 64, a.samplePerFrame);
    putU64(b, 72, a.samplePerPESPacket);
    putU64(b, 80, a.channels);
    putU64(b, 88, a.bitsPerSample);
    putU64(b, 96, a.bitRate);
    putU64(b, 104, a.bytesPerFrame);
    putU64(b, 112, a.durationPerFrame);
    putU64(b, 120, a.startTimeCode);
    putU64(b, 128, a.encodedFileSize);
    putU64(b, 136, a.startOffset);
    putU64(b, 144, a.totalFrames);
    putU64(b, 152, a.originalFileSize);
    putU32(b, 160, a.originalSampleRate);
    putU64(b, 164, a.originalBitsPerSample);
    return AUDIOPARAMHEADER_SIZE;
}

uint32_t readAudioParamHeaderFromBuffer(_AudioParamHeader* h, const uint8_t* b, uint32_t size)
{
    if (!h || !b || size != AUDIOPARAMHEADER_SIZE) {
        TSAssert(h && b && size == AUDIOPARAMHEADER_SIZE);
        return 0;
    }
    _AudioAttributes& a = h->audioAttributes;
    h->startPTS = getU64(b, 0);
    h->endPTS = getU64(b, 8);
    h->scrLength = getU64(b, 16);
    h->reserved = getU32(b, 24);
    h->SMPTE_StartTime = getU32(b, 28);
    h->SMPTE_EndTime = getU32(b, 32);
    h->totalPTS = getU64(b, 36);
    h->concatInfo = getU16(b, 44);
    h->continuousTC = getU16(b, 46);
    a.type = getU8(b, 48);
    a.mode = getU8(b, 49);
    a.wordSwap = getU8(b, 50) != 0;
    a.duration = getU64(b, 52);
    a.sampleRate = getU32(b, 60);
    a.samplePerFrame = getU64(b, 64);
    a.samplePerPESPacket = getU64(b, 72);
    a.channels = getU64(b, 80);
    a.bitsPerSample = getU64(b, 88);
    a.bitRate = getU64(b, 96);
    a.bytesPerFrame = getU64(b, 104);
    a.durationPerFrame = getU64(b, 112);
    a.startTimeCode = getU64(b, 120);
    a.encodedFileSize = getU64(b, 128);
    a.startOffset = getU64(b, 136);
    a.totalFrames = getU64(b, 144);
    a.originalFileSize = getU64(b, 152);
    a.originalSampleRate = getU32(b, 160);
    a.originalBitsPerSample = getU64(b, 164);
    return AUDIOPARAMHEADER_SIZE;
}

void writeAudioAUDescriptorToBuffer(const _AudioAccessUnitDescriptor& d, uint8_t* b)
{
    const uint64_t fields[] = {d.size, d.duration, d.auID, d.pts, d.offset, d.actualOffset, d.prevOffset, d.prevPTS};
    for (uint32_t i = 0; i < 8; ++i)
        putU64(b, 8 * i, fields[i]);
}

void readAudioAUDescriptorFromBuffer(_AudioAccessUnitDescriptor* d, const uint8_t* b)
{
    uint64_t* fields[] = {&d->size,         &d->duration,   &d->auID,    &d->pts,
                          &d->offset,       &d->actualOffset, &d->prevOffset, &d->prevPTS};
    for (uint32_t i = 0; i < 8; ++i)
        *fields[i] = getU64(b, 8 * i);
}

std::shared_ptr<AudioInfoRecord> AudioInfoRecord::createWithPath(const QString& path)
{
    return makeInfoRecordWithPath<AudioInfoRecord>(path);
}

std::shared_ptr<AudioInfoRecord> AudioInfoRecord::createForAsset(const QString& mediaPath)
{
    return mediaPath.isEmpty() ? nullptr : createWithPath(Platform::derivedFilePath(mediaPath, QStringLiteral(".par")));
}

int32_t AudioInfoRecord::writeAudioInfoHeader(const _AudioParamHeader& header, uint64_t offset)
{
    uint8_t bytes[AUDIOPARAMHEADER_SIZE];
    uint32_t size = sizeof bytes;
    if (writeAudioParamHeaderToBuffer(&header, bytes, &size) != AUDIOPARAMHEADER_SIZE)
        return kParseInfoWriteFailed;
    return write(bytes, AUDIOPARAMHEADER_SIZE, offset);
}

bool AudioInfoRecord::readAudioInfoHeader(_AudioParamHeader* header, uint64_t offset)
{
    if (!header)
        return false;
    *header = _AudioParamHeader();
    uint8_t bytes[AUDIOPARAMHEADER_SIZE];
    if (read(bytes, AUDIOPARAMHEADER_SIZE, offset) != 0)
        return false;
    return readAudioParamHeaderFromBuffer(header, bytes, AUDIOPARAMHEADER_SIZE) == AUDIOPARAMHEADER_SIZE;
}

int32_t AudioInfoRecord::completeRecord(const _GeneralParamHeader& general, const _AudioParamHeader& audio)
{
    uint8_t bytes[AUDIOPARAMHEADER_SIZE];
    uint32_t size = sizeof bytes;
    if (writeAudioParamHeaderToBuffer(&audio, bytes, &size) != AUDIOPARAMHEADER_SIZE)
        return kParseInfoWriteFailed;
    return AssetInfoRecord::completeRecord(general, bytes, AUDIOPARAMHEADER_SIZE);
}

int32_t AudioInfoRecord::writeAudioAUDescriptor(const _AudioAccessUnitDescriptor& desc, uint64_t offset)
{
    uint8_t bytes[AUDIOACCESSUNITDESCRIPTOR_SIZE];
    writeAudioAUDescriptorToBuffer(desc, bytes);
    return write(bytes, AUDIOACCESSUNITDESCRIPTOR_SIZE, offset);
}

int32_t AudioInfoRecord::readAudioAUDescriptor(_AudioAccessUnitDescriptor* desc, uint64_t offset)
{
    uint8_t bytes[AUDIOACCESSUNITDESCRIPTOR_SIZE];
    if (const int32_t err = read(bytes, AUDIOACCESSUNITDESCRIPTOR_SIZE, offset))
        return err;
    readAudioAUDescriptorFromBuffer(desc, bytes);
    return 0;
}

int32_t AudioInfoRecord::addAUToRecord(const AudioAccessUnit& unit)
{
    return writeAudioAUDescriptor(*unit.getAudioAUDesc(), descriptorOffset(unit.getAudioAUDesc()->auID));
}

int32_t AudioInfoRecord::getAUDescFromRecord(uint64_t auID, _AudioAccessUnitDescriptor* desc)
{
    return readAudioAUDescriptor(desc, descriptorOffset(auID));
}

std::shared_ptr<AudioAccessUnit> AudioInfoRecord::getAUFromRecord(uint64_t auID)
{
    _AudioAccessUnitDescriptor desc;
    if (getAUDescFromRecord(auID, &desc) != 0)
        return nullptr;
    return AudioAccessUnit::createWithAudioAUDesc(desc);
}

int32_t AudioInfoRecord::getLastAUDescFromRecord(uint64_t* auID, _AudioAccessUnitDescriptor* desc)
{
    if (!desc) {
        TSAssert(desc != nullptr); // "audioAUDesc != NULL"
        return kParseInfoNoAccessUnit;
    }
    uint64_t offset = 0;
    if (const int32_t err = lastDescriptorOffset(&offset))
        return err;
    if (const int32_t err = readAudioAUDescriptor(desc, offset))
        return err;
    if (auID)
        *auID = desc->auID;
    return 0;
}

uint64_t AudioInfoRecord::getLastAuID()
{
    _AudioAccessUnitDescriptor desc;
    return getLastAUDescFromRecord(nullptr, &desc) == 0 ? desc.auID : 0;
}

uint64_t AudioInfoRecord::getStartPTS()
{
    _AudioAccessUnitDescriptor desc;
    return getAUDescFromRecord(0, &desc) == 0 ? desc.pts : 0;
}

uint64_t AudioInfoRecord::getduration()
{
    _AudioAccessUnitDescriptor desc;
    if (getLastAUDescFromRecord(nullptr, &desc) != 0)
        return 0;
    return desc.pts + desc.duration - getStartPTS();
}
