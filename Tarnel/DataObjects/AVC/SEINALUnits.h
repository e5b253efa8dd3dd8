// The units that the H.264 read stream puts into every converted access unit besides the rewritten
// SPS: the copied picture parameter set, the buffering-period and recovery-point SEI at the start of
// every GOVU, and the picture-timing and pan-scan SEI of every access unit. The messages assume the
// HRD that the SPS rewrite makes: one schedule, NAL HRD only, 24-bit delays, picture structure present.
#pragma once

#include "DataObjects/AVC/SPSNALUnit.h"
#include "DataObjects/VimoVideoSampleInfo.h"

#include <functional>
#include <memory>

// Decode times of the last two GOVU starts.
struct _GOVUStartInfo {
    uint64_t previousGOVUStartDecodeTimeScr = 0;
    uint64_t currentGOVUStartDecodeTimeScr = 0;
};

class PPSNALUnit : public NALUnit {
public:
    // Copies the PPS (header byte included) with nal_ref_idc 3 where the source has 0. 0, or
    // kNALStatusFailed for bytes that are no PPS.
    int32_t init(uint32_t& length, const _VimoVideoSampleInfo& sample, const _SeqTimingInfo& timingInfo,
                 const uint8_t* ppsData, uint16_t ppsDataLength);
    static std::unique_ptr<PPSNALUnit> createPPSNALU(uint32_t& length, const _VimoVideoSampleInfo& sample,
                                                     const _SeqTimingInfo& timingInfo, const uint8_t* ppsData,
                                                     uint16_t ppsDataLength);
};

// An SEI unit generated from its messages.
class SEINALUnit : public NALUnit {
protected:
    using MessageGenerator = std::function<int64_t(BitStream&)>;
    // Builds the unit from the two messages: 0, kNALStatusFailed when nothing could be generated or
    // packed, -108 when memory ran out. A complete unit reports its length without building again.
    int32_t _buildSEIUnit(uint32_t& length, const MessageGenerator& first, const MessageGenerator& second);
    // Writes one sei_message: type, size and the payload that `payload` writes, counting bits and bytes
    // through the counters it is given. The message's bytes, or a negative status.
    static int64_t _writeMessage(BitStream& rbsp, uint8_t payloadType, uint8_t placeholderSize,
                                 const std::function<void(BitStream&, uint32_t& bits, uint32_t& bytes)>& payload);
    // Adds bits that an Exp-Golomb writer returned to the counters.
    static void _countBits(uint32_t n, uint32_t& bits, uint32_t& bytes);
};

class SEIBufferingPeriodNALUnit : public SEINALUnit {
public:
    // Generated with both initial delays 0 for the SPS id.
    int32_t init(uint32_t& length, uint64_t auID, uint32_t seqParameterSetID);
    // With the delays of the source's own buffering-period message; the SPS id is set afterwards.
    int32_t init(uint32_t& length, uint32_t initialCpbRemovalDelay, uint32_t initialCpbRemovalDelayOffset);
    static std::unique_ptr<SEIBufferingPeriodNALUnit> createSEIBufferingPeriodNALU(uint32_t& length, uint64_t auID,
                                                                                  uint32_t seqParameterSetID);
    static std::unique_ptr<SEIBufferingPeriodNALUnit> createSEIBufferingPeriodNALU(uint32_t& length, uint32_t initialCpbRemovalDelay,
                                                                                  uint32_t initialCpbRemovalDelayOffset);

    // The unit's bytes carry the id: a changed id builds them again (see status()).
    void setSeqParameterSetID(uint32_t id) override;
    // The result of the last build.
    int32_t status() const { return _status; }

    uint32_t initialCpbRemovalDelay() const { return _initialCpbRemovalDelay; }
    uint32_t initialCpbRemovalDelayOffset() const { return _initialCpbRemovalDelayOffset; }

private:
    int32_t _initSEIBufferingPeriodNALU(uint32_t& length);
    int64_t _generateBufferingPeriodSEIIntoBitStream(BitStream& rbsp);
    int64_t _generateRecoveryPointSEIIntoBitStream(BitStream& rbsp);

    uint32_t _initialCpbRemovalDelay = 0;
    uint32_t _initialCpbRemovalDelayOffset = 0;
    uint32_t recovery_frame_cnt = 0;
    bool exact_match_flag = false, broken_link_flag = false;
    uint8_t changing_slice_group_idc = 0;
    int32_t _status = 0;
};

class SEIPictureTimingNALUnit : public SEINALUnit {
public:
    // 0; kNALStatusFailed without an SPS of known clock tick or when nothing could be built; -108.
    // `picStruct` is the picture's structure (0 a frame, 1-2 a field, 3-8 fields of a frame), the
    // source's where it said one.
    int32_t init(uint32_t& length, const _VimoVideoSampleInfo& sample, const _GOVUStartInfo& govuInfo, bool isStartOfGOVU,
                 std::shared_ptr<SPSNALUnit> spsNALU, std::shared_ptr<SEIBufferingPeriodNALUnit> seiBufNALU,
                 uint8_t picStruct = 0);
    static std::unique_ptr<SEIPictureTimingNALUnit> createSEIPictureTimingNALU(
        uint32_t& length, const _VimoVideoSampleInfo& sample, const _GOVUStartInfo& govuInfo, bool isStartOfGOVU,
        std::shared_ptr<SPSNALUnit> spsNALU, std::shared_ptr<SEIBufferingPeriodNALUnit> seiBufNALU,
        uint8_t picStruct = 0);

    const _VimoVideoSampleInfo& vimoVideoSampleInfo() const { return _sampleInfo; }
    const _GOVUStartInfo& govuInfo() const { return _govuInfo; }
    bool isStartOfGOVU() const { return _isStartOfGOVU; }
    const std::shared_ptr<SPSNALUnit>& spsNALU() const { return _spsNALU; }
    uint8_t picStruct() const { return _picStruct; }

    // The two delays in clock ticks of the SPS.
    void _calculateCpbRemovalDelay(uint32_t& cpbRemovalDelay, uint32_t& dpbOutputDelay) const;

private:
    int64_t _generatePictureTimingSEIIntoBitStream(BitStream& rbsp);
    int64_t _generatePanScanRectangleSEIIntoBitStream(BitStream& rbsp);

    _VimoVideoSampleInfo _sampleInfo;
    _GOVUStartInfo _govuInfo;
    bool _isStartOfGOVU = false;
    std::shared_ptr<SPSNALUnit> _spsNALU;
    std::shared_ptr<SEIBufferingPeriodNALUnit> _seiBufNALU;
    uint8_t _picStruct = 0;
};
