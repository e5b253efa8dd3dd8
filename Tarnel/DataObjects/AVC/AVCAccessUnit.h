// One access unit of a converted H.264 byte stream and the values of the GOVU (group of video access
// units, from one access unit that may start a group to the next) it belongs to. The H.264 parse-info
// record stores one descriptor per access unit from this record.
#pragma once

#include <cstdint>

struct _AVCVideoAccessUnitDescriptor {
    uint64_t auID = 0;       // movie sample number, from 0 in decode order
    uint32_t auSize = 0;     // bytes of the converted access unit
    uint64_t auOffset = 0;   // position in the converted stream
    uint64_t auDTS = 0;      // 27 MHz
    uint64_t auPTS = 0;
    uint64_t auDuration = 0;
    uint8_t isEOSFrame = 0;
    uint8_t isGOVUStartableAU = 0;
    uint8_t repeatField = 0;
    uint8_t nal_ref_idc_value = 0;
    uint8_t auType = 0;      // slice_type of the first slice
    uint16_t numberOfFields = 0;
    uint64_t embeddedTC = 0;
    uint32_t govuSize = 0;
    uint32_t govuBitrate = 0;
    uint64_t govu1stDisplayAUID = 0;
    uint64_t govu1stEncodedAUID = 0;
    uint64_t govuStartOffset = 0;
    uint64_t govuStartPTS = 0;
    uint64_t govuEndPTS = 0;
    uint64_t govuHeaderID = 0;
};

class AVCAccessUnit {
public:
    AVCAccessUnit() = default;

#define AVC_AU_FIELD(type, name)                                                                          \
    type name() const { return _auDesc.name; }                                                            \
    void set##name(type value) { _auDesc.name = value; }
    AVC_AU_FIELD(uint64_t, auID)
    AVC_AU_FIELD(uint32_t, auSize)
    AVC_AU_FIELD(uint64_t, auOffset)
    AVC_AU_FIELD(uint64_t, auDTS)
    AVC_AU_FIELD(uint64_t, auPTS)
    AVC_AU_FIELD(uint64_t, auDuration)
    AVC_AU_FIELD(uint8_t, nal_ref_idc_value)
    AVC_AU_FIELD(uint8_t, auType)
    AVC_AU_FIELD(uint16_t, numberOfFields)
    AVC_AU_FIELD(uint64_t, embeddedTC)
    AVC_AU_FIELD(uint32_t, govuSize)
    AVC_AU_FIELD(uint32_t, govuBitrate)
    AVC_AU_FIELD(uint64_t, govu1stDisplayAUID)
    AVC_AU_FIELD(uint64_t, govu1stEncodedAUID)
    AVC_AU_FIELD(uint64_t, govuStartOffset)
    AVC_AU_FIELD(uint64_t, govuStartPTS)
    AVC_AU_FIELD(uint64_t, govuEndPTS)
    AVC_AU_FIELD(uint64_t, govuHeaderID)
#undef AVC_AU_FIELD
    bool isEOSFrame() const { return _auDesc.isEOSFrame != 0; }
    void setisEOSFrame(bool value) { _auDesc.isEOSFrame = value; }
    bool isGOVUStartableAU() const { return _auDesc.isGOVUStartableAU != 0; }
    void setisGOVUStartableAU(bool value) { _auDesc.isGOVUStartableAU = value; }
    bool repeatField() const { return _auDesc.repeatField != 0; }
    void setrepeatField(bool value) { _auDesc.repeatField = value; }

    _AVCVideoAccessUnitDescriptor* _getAVCAUDesc() { return &_auDesc; }
    const _AVCVideoAccessUnitDescriptor* _getAVCAUDesc() const { return &_auDesc; }

    // What the generic video descriptor carries for this unit: the MPEG frame type of the slice type
    // (1 I or SI, 2 P or SP, 3 B, 0 for other values) and the user-data word (isEOSFrame in bits 0-7,
    // isGOVUStartableAU in bits 8-15, nal_ref_idc_value in bits 16-23).
    static int32_t frameTypeForAUType(uint8_t auType);
    uint32_t genericUserData() const;

private:
    _AVCVideoAccessUnitDescriptor _auDesc;
};

// Where finished access units go, GOVU by GOVU, in decode order: the H.264 parse-info record.
class AVCAccessUnitReceiver {
public:
    virtual ~AVCAccessUnitReceiver() = default;
    virtual void addAU(const AVCAccessUnit& au) = 0;
};
