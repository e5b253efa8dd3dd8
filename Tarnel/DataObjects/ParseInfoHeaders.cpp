#include "DataObjects/ParseInfoHeaders.h"

#include "DataObjects/ParseInfoBytes.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <cstring>

using namespace ParseInfoBytes;

namespace {

bool byteRange(int64_t v) { return v >= 0 && v <= 255; }

// The size-query protocol of the write functions: false (and the needed size set) for a query.
bool sizeGiven(uint8_t* buffer, uint32_t* pSize, uint32_t needed)
{
    if (!pSize) {
        TSAssert(pSize != nullptr);
        return false;
    }
    if (!buffer || *pSize < needed) {
        *pSize = needed;
        return false;
    }
    return true;
}

} // namespace

uint32_t writeGeneralParamHeaderToBuffer(const _GeneralParamHeader* h, uint8_t* b, uint32_t* pSize)
{
    if (!sizeGiven(b, pSize, GENERALPARAMHEADER_SIZE))
        return 0;
    if (!h || !byteRange(h->assetType)) {
        TSAssert(h && byteRange(h->assetType));
        return 0;
    }
    putU32(b, 0, h->tag);
    putU32(b, 4, h->version);
    putU64(b, 8, h->recordSize);
    putU64(b, 16, h->streamSize);
    std::memcpy(b + 24, h->filePath, kGeneralParamFilePathSize);
    putU32(b, 1048, uint32_t(h->fileModTime.tv_sec));
    putU32(b, 1052, uint32_t(h->fileModTime.tv_nsec));
    putU64(b, 1056, h->streamSizeCopy);
    putU8(b, 1064, uint32_t(h->assetType));
    putU8(b, 1065, uint8_t(h->isComplete));
    putZero(b, 1066, 2);
    return GENERALPARAMHEADER_SIZE;
}

uint32_t readGeneralParamHeaderFromBuffer(_GeneralParamHeader* h, const uint8_t* b, uint32_t size)
{
    if (!h || !b || size < GENERALPARAMHEADER_SIZE) {
        TSAssert(h && b && size >= GENERALPARAMHEADER_SIZE);
        return 0;
    }
    h->tag = getU32(b, 0);
    h->version = getU32(b, 4);
    h->recordSize = getU64(b, 8);
    h->streamSize = getU64(b, 16);
    std::memcpy(h->filePath, b + 24, kGeneralParamFilePathSize);
    h->fileModTime.tv_sec = int32_t(getU32(b, 1048));
    h->fileModTime.tv_nsec = int32_t(getU32(b, 1052));
    h->streamSizeCopy = getU64(b, 1056);
    h->assetType = getU8(b, 1064);
    h->isComplete = char(getU8(b, 1065));
    return GENERALPARAMHEADER_SIZE;
}

uint32_t writeVideoParamHeaderToBuffer(const _VideoParamHeader* h, uint8_t* b, uint32_t* pSize)
{
    if (!sizeGiven(b, pSize, VIDEOPARAMHEADER_SIZE))
        return 0;
    const _VideoAttributes* a = h ? &h->videoAttributes : nullptr;
    if (!a || !byteRange(a->type) || !byteRange(a->tvSystem) || !byteRange(a->dvdSizeFormat) ||
        !byteRange(a->aspectRatio) || !byteRange(a->timeCodeFormat)) {
        TSAssert(false);
        return 0;
    }
    putU64(b, 0, h->startPTS);
    putU64(b, 8, h->endPTS);
    putU64(b, 16, h->scrLength);
    putU32(b, 24, h->damagedUnits);
    putU32(b, 28, h->SMPTE_StartTime);
    putU32(b, 32, h->SMPTE_EndTime);
    putU32(b, 36, h->numSeqHeaders);
    putU32(b, 40, h->numGOPHeaders);
    putU32(b, 44, h->numSeqEndCode);
    putU64(b, 48, h->totalPTS);
    putU64(b, 56, h->totalDTS);
    putU16(b, 64, h->concatInfo);
    putU16(b, 66, h->continuousTC);
    putU8(b, 68, uint32_t(a->type));
    putU8(b, 69, uint32_t(a->tvSystem));
    putU8(b, 70, uint32_t(a->dvdSizeFormat));
    putU8(b, 71, uint32_t(a->aspectRatio));
    putU64(b, 72, a->duration);
    putU64(b, 80, a->bitRate);
    putU32(b, 88, uint32_t(a->frameWidth));
    putU32(b, 92, uint32_t(a->frameHeight));
    putDouble(b, 96, a->frameRate);
    putU64(b, 104, a->startTimeCode);
    putU64(b, 112, a->encodedFileSize);
    putU64(b, 120, a->totalFrames);
    putU64(b, 128, a->originalFileSize);
    putU32(b, 136, uint32_t(a->originalFrameWidth));
    putU32(b, 140, uint32_t(a->originalFrameHeight));
    putDouble(b, 144, a->originalFrameRate);
    putU8(b, 152, uint32_t(a->timeCodeFormat));
    putU8(b, 153, uint8_t(a->closedGop));
    putZero(b, 154, 2);
    return VIDEOPARAMHEADER_SIZE;
}

uint32_t readVideoParamHeaderFromBuffer(_VideoParamHeader* h, const uint8_t* b, uint32_t size)
{
    if (!h || !b || size != VIDEOPARAMHEADER_SIZE) {
        TSAssert(h && b && size == VIDEOPARAMHEADER_SIZE);
        return 0;
    }
    _VideoAttributes* a = &h->videoAttributes;
    h->startPTS = getU64(b, 0);
    h->endPTS = getU64(b, 8);
    h->scrLength = getU64(b, 16);
    h->damagedUnits = getU32(b, 24);
    h->SMPTE_StartTime = getU32(b, 28);
    h->SMPTE_EndTime = getU32(b, 32);
    h->numSeqHeaders = getU32(b, 36);
    h->numGOPHeaders = getU32(b, 40);
    h->numSeqEndCode = getU32(b, 44);
    h->totalPTS = getU64(b, 48);
    h->totalDTS = getU64(b, 56);
    h->concatInfo = getU16(b, 64);
    h->continuousTC = getU16(b, 66);
    a->type = getU8(b, 68);
    a->tvSystem = getU8(b, 69);
    a->dvdSizeFormat = getU8(b, 70);
    a->aspectRatio = getU8(b, 71);
    a->duration = getU64(b, 72);
    a->bitRate = getU64(b, 80);
    a->frameWidth = int32_t(getU32(b, 88));
    a->frameHeight = int32_t(getU32(b, 92));
    a->frameRate = getDouble(b, 96);
    a->startTimeCode = getU64(b, 104);
    a->encodedFileSize = getU64(b, 112);
    a->totalFrames = getU64(b, 120);
    a->originalFileSize = getU64(b, 128);
    a->originalFrameWidth = int32_t(getU32(b, 136));
    a->originalFrameHeight = int32_t(getU32(b, 140));
    a->originalFrameRate = getDouble(b, 144);
    a->timeCodeFormat = getU8(b, 152);
    a->closedGop = getU8(b, 153) != 0;
    return VIDEOPARAMHEADER_SIZE;
}

uint32_t writeVideoAUDescriptorToBuffer(const _VideoAccessUnitDescriptor* d, uint8_t* b, uint32_t* pSize)
{
    if (!d || !b || !pSize || *pSize != VIDEOACCESSUNITDESCRIPTOR_SIZE || !byteRange(d->FrameType)) {
        TSAssert(false);
        return 0;
    }
    const _GOPInfo& g = d->gopInfo;
    const _HDVInfo& v = d->hdvInfo;
    putU64(b, 0, d->size);
    putU64(b, 8, d->duration);
    putU16(b, 16, d->numberOfFields);
    putU8(b, 18, uint32_t(d->FrameType));
    putU8(b, 19, d->repeatField);
    putU64(b, 20, d->auID);
    putU64(b, 28, d->pts);
    putU64(b, 36, d->dts);
    putU32(b, 44, uint32_t(d->temporalRef));
    putU64(b, 48, d->offset);
    putU64(b, 56, d->prevOffset);
    putU64(b, 64, d->prevPTS);
    putU64(b, 72, d->prevDTS);
    putU64(b, 80, d->timeCode);
    putU64(b, 88, g.gopSize);
    putU64(b, 96, g.gopDuration);
    putU64(b, 104, g.gopStartPTS);
    putU64(b, 112, g.gopEndPTS);
    putU64(b, 120, g.gopBitRate);
    putU64(b, 128, g.seqHeaderOffset);
    putU64(b, 136, g.seqHeaderID);
    putU64(b, 144, g.seqHeaderSize);
    putU64(b, 152, g.seqHeadersFullSize);
    putU64(b, 160, g.gopHeaderOffset);
    putU64(b, 168, g.gopHeaderID);
    putU64(b, 176, g.gopHeaderFirstPicID);
    putU64(b, 184, g.prevGOPHeaderOffset);
    putU8(b, 192, g.closed);
    putZero(b, 193, 3);
    putU64(b, 196, d->picHeaderOffset);
    putU64(b, 204, d->tempRefZeroID);
    putU32(b, 212, d->pictureStructure);
    putU64(b, 216, d->userData);
    putU64(b, 224, v.rff_StreamPosition);
    putU64(b, 232, v.fr_StreamPosition);
    putU64(b, 240, v.vbv_StreamPosition);
    putU64(b, 248, v.pli_StreamPosition);
    putU8(b, 256, v.rff_BitPosition);
    putU8(b, 257, v.fr_BitPosition);
    putU8(b, 258, v.vbv_BitPosition);
    putU8(b, 259, v.pli_BitPosition);
    putU8(b, 260, v.useSeqHeader);
    putU8(b, 261, v.useSeqExtension);
    putZero(b, 262, 2);
    return VIDEOACCESSUNITDESCRIPTOR_SIZE;
}

uint32_t readVideoAUDescriptorFromBuffer(_VideoAccessUnitDescriptor* d, const uint8_t* b, uint32_t size)
{
    if (!d || !b || size != VIDEOACCESSUNITDESCRIPTOR_SIZE) {
        TSAssert(d && b && size == VIDEOACCESSUNITDESCRIPTOR_SIZE);
        return 0;
    }
    _GOPInfo& g = d->gopInfo;
    _HDVInfo& v = d->hdvInfo;
    d->size = getU64(b, 0);
    d->duration = getU64(b, 8);
    d->numberOfFields = getU16(b, 16);
    d->FrameType = getU8(b, 18);
    d->repeatField = getU8(b, 19);
    d->auID = getU64(b, 20);
    d->pts = getU64(b, 28);
    d->dts = getU64(b, 36);
    d->temporalRef = int32_t(getU32(b, 44));
    d->offset = getU64(b, 48);
    d->prevOffset = getU64(b, 56);
    d->prevPTS = getU64(b, 64);
    d->prevDTS = getU64(b, 72);
    d->timeCode = getU64(b, 80);
    g.gopSize = getU64(b, 88);
    g.gopDuration = getU64(b, 96);
    g.gopStartPTS = getU64(b, 104);
    g.gopEndPTS = getU64(b, 112);
    g.gopBitRate = getU64(b, 120);
    g.seqHeaderOffset = getU64(b, 128);
    g.seqHeaderID = getU64(b, 136);
    g.seqHeaderSize = getU64(b, 144);
    g.seqHeadersFullSize = getU64(b, 152);
    g.gopHeaderOffset = getU64(b, 160);
    g.gopHeaderID = getU64(b, 168);
    g.gopHeaderFirstPicID = getU64(b, 176);
    g.prevGOPHeaderOffset = getU64(b, 184);
    g.closed = getU8(b, 192);
    d->picHeaderOffset = getU64(b, 196);
    d->tempRefZeroID = getU64(b, 204);
    d->pictureStructure = getU32(b, 212);
    d->userData = getU64(b, 216);
    v.rff_StreamPosition = getU64(b, 224);
    v.fr_StreamPosition = getU64(b, 232);
    v.vbv_StreamPosition = getU64(b, 240);
    v.pli_StreamPosition = getU64(b, 248);
    v.rff_BitPosition = getU8(b, 256);
    v.fr_BitPosition = getU8(b, 257);
    v.vbv_BitPosition = getU8(b, 258);
    v.pli_BitPosition = getU8(b, 259);
    v.useSeqHeader = getU8(b, 260);
    v.useSeqExtension = getU8(b, 261);
    return VIDEOACCESSUNITDESCRIPTOR_SIZE;
}
