#include "DataObjects/AVC/AVCVideoInfoRecord.h"

#include "DataObjects/ParseInfoBytes.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

using namespace ParseInfoBytes;

void writeAVCVideoAUDescriptorToBuffer(const _AVCVideoAccessUnitDescriptor& d, uint8_t* b)
{
    putU64(b, 0, d.auID);
    putU32(b, 8, d.auSize);
    putU64(b, 12, d.auOffset);
    putU64(b, 20, d.auDTS);
    putU64(b, 28, d.auPTS);
    putU64(b, 36, d.auDuration);
    putU8(b, 44, d.nal_ref_idc_value);
    putU8(b, 45, d.auType);
    putU16(b, 46, d.numberOfFields);
    putU64(b, 48, d.embeddedTC);
    putU32(b, 56, d.govuSize);
    putU32(b, 60, d.govuBitrate);
    putU64(b, 64, d.govu1stDisplayAUID);
    putU64(b, 72, d.govu1stEncodedAUID);
    putU64(b, 80, d.govuStartOffset);
    putU64(b, 88, d.govuStartPTS);
    putU64(b, 96, d.govuEndPTS);
    putU64(b, 104, d.govuHeaderID);
    putU8(b, 112, d.isEOSFrame);
    putU8(b, 113, d.isGOVUStartableAU);
    putU8(b, 114, d.repeatField);
    putZero(b, 115, 1);
}

void readAVCVideoAUDescriptorFromBuffer(_AVCVideoAccessUnitDescriptor* d, const uint8_t* b)
{
    d->auID = getU64(b, 0);
    d->auSize = getU32(b, 8);
    d->auOffset = getU64(b, 12);
    d->auDTS = getU64(b, 20);
    d->auPTS = getU64(b, 28);
    d->auDuration = getU64(b, 36);
    d->nal_ref_idc_value = getU8(b, 44);
    d->auType = getU8(b, 45);
    d->numberOfFields = getU16(b, 46);
    d->embeddedTC = getU64(b, 48);
    d->govuSize = getU32(b, 56);
    d->govuBitrate = getU32(b, 60);
    d->govu1stDisplayAUID = getU64(b, 64);
    d->govu1stEncodedAUID = getU64(b, 72);
    d->govuStartOffset = getU64(b, 80);
    d->govuStartPTS = getU64(b, 88);
    d->govuEndPTS = getU64(b, 96);
    d->govuHeaderID = getU64(b, 104);
    d->isEOSFrame = getU8(b, 112);
    d->isGOVUStartableAU = getU8(b, 113);
    d->repeatField = getU8(b, 114);
}

std::shared_ptr<AVCVideoInfoRecord> AVCVideoInfoRecord::createWithPath(const QString& path)
{
    return makeInfoRecordWithPath<AVCVideoInfoRecord>(path);
}

int32_t AVCVideoInfoRecord::_writeAVCVideoAUDescriptor(const _AVCVideoAccessUnitDescriptor& desc, uint64_t offset)
{
    uint8_t bytes[AVCVIDEOACCESSUNITDESCRIPTOR_SIZE];
    writeAVCVideoAUDescriptorToBuffer(desc, bytes);
    return write(bytes, AVCVIDEOACCESSUNITDESCRIPTOR_SIZE, offset);
}

int32_t AVCVideoInfoRecord::_readAVCVideoAUDescriptor(_AVCVideoAccessUnitDescriptor* desc, uint64_t offset)
{
    uint8_t bytes[AVCVIDEOACCESSUNITDESCRIPTOR_SIZE];
    if (const int32_t err = read(bytes, AVCVIDEOACCESSUNITDESCRIPTOR_SIZE, offset))
        return err;
    readAVCVideoAUDescriptorFromBuffer(desc, bytes);
    return 0;
}

int32_t AVCVideoInfoRecord::writeAU(const AVCAccessUnit& au)
{
    return _writeAVCVideoAUDescriptor(*au._getAVCAUDesc(), descriptorOffset(au.auID()));
}

int32_t AVCVideoInfoRecord::_getAUDescFromRecord(uint64_t auID, _AVCVideoAccessUnitDescriptor* desc)
{
    return _readAVCVideoAUDescriptor(desc, descriptorOffset(auID));
}

int32_t AVCVideoInfoRecord::getAU(std::shared_ptr<AVCAccessUnit>* unit, uint64_t auID)
{
    auto made = std::make_shared<AVCAccessUnit>();
    const int32_t status = _getAUDescFromRecord(auID, made->_getAVCAUDesc());
    if (unit)
        *unit = status == 0 ? made : nullptr;
    return status;
}

int32_t AVCVideoInfoRecord::_getLastAUDescFromRecord(uint64_t* auID, _AVCVideoAccessUnitDescriptor* desc)
{
    if (!desc) {
        TSAssert(desc != nullptr); // "videoAUDesc"
        return kParseInfoNoAccessUnit;
    }
    uint64_t offset = 0;
    if (const int32_t err = lastDescriptorOffset(&offset))
        return err;
    if (const int32_t err = _readAVCVideoAUDescriptor(desc, offset))
        return err;
    if (auID)
        *auID = desc->auID;
    return 0;
}

int32_t AVCVideoInfoRecord::getLastAUFromRecord(std::shared_ptr<AVCAccessUnit>* unit)
{
    auto made = std::make_shared<AVCAccessUnit>();
    const int32_t status = _getLastAUDescFromRecord(nullptr, made->_getAVCAUDesc());
    if (unit)
        *unit = status == 0 ? made : nullptr;
    return status;
}

int32_t AVCVideoInfoRecord::getLastAUDescFromRecord(uint64_t* auID, _VideoAccessUnitDescriptor* desc)
{
    AVCAccessUnit unit;
    if (const int32_t err = _getLastAUDescFromRecord(nullptr, unit._getAVCAUDesc()))
        return err;
    if (desc) {
        mapAVCAccessUnit(unit, desc);
        if (auID)
            *auID = desc->auID;
    }
    return 0;
}

uint64_t AVCVideoInfoRecord::getLastAuID()
{
    _AVCVideoAccessUnitDescriptor desc;
    return _getLastAUDescFromRecord(nullptr, &desc) == 0 ? desc.auID : 0;
}

uint64_t AVCVideoInfoRecord::getStartPTS()
{
    _AVCVideoAccessUnitDescriptor desc;
    return _getAUDescFromRecord(0, &desc) == 0 ? desc.govuStartPTS : 0;
}

uint64_t AVCVideoInfoRecord::getduration()
{
    _AVCVideoAccessUnitDescriptor desc;
    if (_getLastAUDescFromRecord(nullptr, &desc) != 0)
        return 0;
    return desc.govuEndPTS - getStartPTS();
}

void AVCVideoInfoRecord::mapAVCAccessUnit(const AVCAccessUnit& unit, _VideoAccessUnitDescriptor* desc)
{
    if (!desc) {
        TSAssert(desc != nullptr);
        return;
    }
    const _AVCVideoAccessUnitDescriptor& a = *unit._getAVCAUDesc();
    *desc = _VideoAccessUnitDescriptor();
    desc->size = a.auSize;
    desc->duration = a.auDuration;
    desc->numberOfFields = a.numberOfFields;
    desc->FrameType = AVCAccessUnit::frameTypeForAUType(a.auType);
    desc->auID = a.auID;
    desc->pts = a.auPTS;
    desc->dts = a.auDTS;
    desc->offset = a.auOffset;
    desc->picHeaderOffset = a.auOffset;
    desc->timeCode = a.embeddedTC;
    desc->repeatField = a.repeatField;
    desc->tempRefZeroID = a.govu1stDisplayAUID;
    desc->userData = unit.genericUserData();
    desc->gopInfo.gopSize = a.govuSize;
    desc->gopInfo.gopBitRate = a.govuBitrate;
    desc->gopInfo.gopStartPTS = a.govuStartPTS;
    desc->gopInfo.gopEndPTS = a.govuEndPTS;
    desc->gopInfo.gopHeaderOffset = a.govuStartOffset;
    desc->gopInfo.seqHeaderOffset = a.govuStartOffset;
    desc->gopInfo.gopHeaderID = a.govuHeaderID;
    desc->gopInfo.seqHeaderID = a.govuHeaderID;
    desc->gopInfo.gopHeaderFirstPicID = a.govu1stEncodedAUID;
}
