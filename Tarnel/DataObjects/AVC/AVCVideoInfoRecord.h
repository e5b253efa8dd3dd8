// The parse-info record of an H.264 video asset (version 33: the converted stream no longer carries the
// source's timing SEI units, so the positions of an earlier record are stale): the general header and the 156-byte
// video parameter header of the MPEG record, then one 116-byte descriptor per access unit from 1224
// (unit n at 1224 + 116 × n), written from and read into AVCAccessUnit. Callers that work with the
// generic video descriptor get a mapped copy (mapAVCAccessUnit). H.264 records live only in record
// files. The GOVU collector hands it finished units through AVCAccessUnitReceiver; a unit that
// cannot be written is remembered, and the record then refuses to complete.
#pragma once

#include "DataObjects/AVC/AVCAccessUnit.h"
#include "DataObjects/AssetInfoRecord.h"

constexpr uint32_t AVCVIDEOACCESSUNITDESCRIPTOR_SIZE = 116;

enum : int32_t {
    kParseInfoNotSupported = int32_t(0x80001100), // the generic per-id read of an H.264 record
};

void writeAVCVideoAUDescriptorToBuffer(const _AVCVideoAccessUnitDescriptor& desc, uint8_t* buffer);
void readAVCVideoAUDescriptorFromBuffer(_AVCVideoAccessUnitDescriptor* desc, const uint8_t* buffer);

class AVCVideoInfoRecord : public VideoInfoRecord, public AVCAccessUnitReceiver {
public:
    static constexpr uint32_t kVersion = 33;

    static std::shared_ptr<AVCVideoInfoRecord> createWithPath(const QString& path);
    // H.264 records exist only as record files.
    static std::shared_ptr<AVCVideoInfoRecord> createForAsset(const QString&) { return nullptr; }
    static std::shared_ptr<AVCVideoInfoRecord> createFromResourceFork(const QString&) { return nullptr; }
    static uint32_t currentInfoRecordVersionID() { return kVersion; }

    uint32_t recordVersion() const override { return kVersion; }
    uint32_t descriptorSize() const override { return AVCVIDEOACCESSUNITDESCRIPTOR_SIZE; }
    uint32_t descriptorAUIDOffset() const override { return 0; }

    // Into slot auID; a failure is kept for completeRecord.
    void addAU(const AVCAccessUnit& au) override { writeAU(au); }
    int32_t writeAU(const AVCAccessUnit& au);
    int32_t _writeAVCVideoAUDescriptor(const _AVCVideoAccessUnitDescriptor& desc, uint64_t offset);
    int32_t _readAVCVideoAUDescriptor(_AVCVideoAccessUnitDescriptor* desc, uint64_t offset);
    int32_t _getAUDescFromRecord(uint64_t auID, _AVCVideoAccessUnitDescriptor* desc);
    // The unit of slot auID, or none (and the read status).
    int32_t getAU(std::shared_ptr<AVCAccessUnit>* unit, uint64_t auID);
    int32_t _getLastAUDescFromRecord(uint64_t* auID, _AVCVideoAccessUnitDescriptor* desc);
    int32_t getLastAUFromRecord(std::shared_ptr<AVCAccessUnit>* unit);

    // The generic forms: units are added through addAU; the per-id read is not offered.
    int32_t addAUToRecord(const VideoAccessUnit&) override { return 0; }
    int32_t getAUDescFromRecord(uint64_t, _VideoAccessUnitDescriptor*) override { return kParseInfoNotSupported; }
    std::shared_ptr<VideoAccessUnit> getAUFromRecord(uint64_t) override { return nullptr; }
    // The last unit, mapped onto the generic descriptor.
    int32_t getLastAUDescFromRecord(uint64_t* auID, _VideoAccessUnitDescriptor* desc) override;
    uint64_t getLastAuID() override;
    // govuStartPTS of unit 0; 0 when unreadable.
    uint64_t getStartPTS() override;
    // The last unit's govuEndPTS − getStartPTS; 0 without units.
    uint64_t getduration() override;
    bool isClosedGOP() override { return true; }

    // Clears desc and fills the fields an H.264 unit gives (frame type from the slice type, user
    // data from the EOS, startable and nal_ref_idc values, the GOVU as the group).
    static void mapAVCAccessUnit(const AVCAccessUnit& unit, _VideoAccessUnitDescriptor* desc);
};
