// The stored layout of the parse-info record's general header (1068 bytes), of the video parameter
// header (156 bytes) and of the video access-unit descriptor (264 bytes), and the functions that
// convert each between its in-memory record and its big-endian bytes. A video record is
//   0     general header
//   1068  video parameter header
//   1224 + 264 × n  descriptor of access unit n
// (record version 31 for MPEG video and MPEG audio, 32 for H.264). The layout is in docs/formats.md.
//
// Each function answers the number of bytes converted. The write functions take an in/out size:
// a null buffer or a size below the stored size is a size query (the size is set, 0 answered).
// Wrong sizes and out-of-range one-byte fields are programming errors: asserted, 0 answered.
#pragma once

#include "DVDStandard/DVDStreamAttributes.h"
#include "DataObjects/AccessUnit.h"

#include <cstdint>

constexpr uint32_t GENERALPARAMHEADER_SIZE = 1068;
constexpr uint32_t VIDEOPARAMHEADER_SIZE = 156;
constexpr uint32_t VIDEOACCESSUNITDESCRIPTOR_SIZE = 264;
constexpr uint32_t kGeneralParamFilePathSize = 1024;

constexpr uint32_t kParseInfoVideoTag = 0x56504152; // "VPAR"
constexpr uint32_t kParseInfoAudioTag = 0x41504152; // "APAR"

struct _GeneralParamHeader {
    uint32_t tag = 0;
    uint32_t version = 0;
    uint64_t recordSize = 0;
    int32_t assetType = 0;
    uint64_t streamSize = 0;
    char filePath[kGeneralParamFilePathSize] = {};
    struct {
        int32_t tv_sec = 0;
        int32_t tv_nsec = 0;
    } fileModTime;
    uint64_t streamSizeCopy = 0;
    char isComplete = 0;
};

// The attributes inside the parameter header are the record the video spec keeps.
struct _VideoParamHeader {
    uint64_t startPTS = 0;
    uint64_t endPTS = 0;
    uint64_t scrLength = 0;
    uint32_t damagedUnits = 0; // units the parser marked damaged (MPEG video; 0 in older records)
    uint32_t SMPTE_StartTime = 0;
    uint32_t SMPTE_EndTime = 0;
    uint32_t numSeqHeaders = 0;
    uint32_t numGOPHeaders = 0;
    uint32_t numSeqEndCode = 0;
    uint64_t totalPTS = 0;
    uint64_t totalDTS = 0;
    uint16_t concatInfo = 0;
    uint16_t continuousTC = 0;
    _VideoAttributes videoAttributes;
};

uint32_t writeGeneralParamHeaderToBuffer(const _GeneralParamHeader* generalParamHdr, uint8_t* buffer, uint32_t* pSize);
uint32_t readGeneralParamHeaderFromBuffer(_GeneralParamHeader* generalParamHdr, const uint8_t* buffer, uint32_t size);
uint32_t writeVideoParamHeaderToBuffer(const _VideoParamHeader* videoParamHdr, uint8_t* buffer, uint32_t* pSize);
uint32_t readVideoParamHeaderFromBuffer(_VideoParamHeader* videoParamHdr, const uint8_t* buffer, uint32_t size);
uint32_t writeVideoAUDescriptorToBuffer(const _VideoAccessUnitDescriptor* videoAUDesc, uint8_t* buffer,
                                        uint32_t* pSize);
uint32_t readVideoAUDescriptorFromBuffer(_VideoAccessUnitDescriptor* videoAUDesc, const uint8_t* buffer,
                                         uint32_t size);
