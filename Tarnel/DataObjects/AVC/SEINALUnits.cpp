#include "DataObjects/AVC/SEINALUnits.h"

#include "DataObjects/Tools/BitStream.h"


namespace {

constexpr uint32_t kSEIBlockSize = 128;
// Room asked before each message: more than the longest message written here.
constexpr uint32_t kSEIMessageRoom = 32;
// pan_scan_rect_id: the characters "DVD2".
constexpr uint32_t kPanScanRectID = 0x44564432;

enum : uint8_t {
    kSEIBufferingPeriod = 0,
    kSEIPicTiming = 1,
    kSEIPanScanRect = 2,
    kSEIRecoveryPoint = 6,
};

} // namespace

// ---- PPS ----

int32_t PPSNALUnit::init(uint32_t& length, const _VimoVideoSampleInfo&, const _SeqTimingInfo&, const uint8_t* ppsData,
                         uint16_t ppsDataLength)
{
    length = 0;
    if (!ppsData || ppsDataLength < 2 || (ppsData[0] & 31) != kNALTypePPS)
        return kNALStatusFailed;
    _setData(std::vector<uint8_t>(ppsData, ppsData + ppsDataLength));
    if (_length != ppsDataLength)
        return kNALStatusNoMemory;
    const uint8_t refIdc = uint8_t((ppsData[0] >> 5) & 3);
    _setHeaderDataWithType(kNALTypePPS, refIdc ? refIdc : 3);
    _allInfoContainedInNALUData = true;
    length = _length;
    return 0;
}

std::unique_ptr<PPSNALUnit> PPSNALUnit::createPPSNALU(uint32_t& length, const _VimoVideoSampleInfo& sample,
                                                      const _SeqTimingInfo& timingInfo, const uint8_t* ppsData,
                                                      uint16_t ppsDataLength)
{
    auto unit = std::make_unique<PPSNALUnit>();
    return unit->init(length, sample, timingInfo, ppsData, ppsDataLength) == 0 ? std::move(unit) : nullptr;
}

// ---- SEI building ----

void SEINALUnit::_countBits(uint32_t n, uint32_t& bits, uint32_t& bytes)
{
    const uint32_t total = bits + n;
    bits = total % 8;
    bytes += total / 8;
}

int64_t SEINALUnit::_writeMessage(BitStream& rbsp, uint8_t payloadType, uint8_t placeholderSize,
                                  const std::function<void(BitStream&, uint32_t&, uint32_t&)>& payload)
{
    if (const int32_t status = _checkBitStreamMinCapacity(rbsp, kSEIMessageRoom); status != 0)
        return status;
    if (rbsp.getBitPos() != 7)
        return kNALStatusFailed;
    rbsp.putBits(8, payloadType);
    const int64_t sizePosition = rbsp.getBytePosition();
    rbsp.putBits(8, placeholderSize);
    uint32_t bits = 0, bytes = 2;
    payload(rbsp, bits, bytes);
    if (bits != 0) {
        // bit_equal_to_one, then bit_equal_to_zero up to the byte's end
        const uint32_t fill = 8 - bits;
        _putNBits(1, 1, rbsp, bits, bytes);
        if (fill > 1)
            _putNBits(fill - 1, 0, rbsp, bits, bytes);
    }
    if (rbsp.getBitPos() != 7)
        return kNALStatusFailed;
    const uint32_t payloadSize = bytes - 2;
    if (payloadSize > 254)
        return kNALStatusFailed; // one size byte is all these messages have room for
    if (payloadSize != placeholderSize) {
        const int64_t end = rbsp.getBytePosition();
        rbsp.setBytePosition(sizePosition);
        rbsp.putBits(8, payloadSize);
        rbsp.setBytePosition(end);
    }
    return bytes;
}

int32_t SEINALUnit::_buildSEIUnit(uint32_t& length, const MessageGenerator& first, const MessageGenerator& second)
{
    length = 0;
    if (_allInfoContainedInNALUData) {
        length = _length;
        return 0;
    }
    _setData(std::vector<uint8_t>(kSEIBlockSize, 0));
    if (_length != kSEIBlockSize)
        return kNALStatusNoMemory;
    _setHeaderDataWithType(kNALTypeSEI, 0);
    _length = 1;
    const std::shared_ptr<BitStream> rbsp = _getRBSPBitStream(kSEIBlockSize);
    if (!rbsp)
        return kNALStatusNoMemory;
    rbsp->setBytePosition(0);

    const int64_t count1 = first(*rbsp);
    if (count1 < 0)
        return int32_t(count1);
    const int64_t count2 = second(*rbsp);
    if (count2 < 0)
        return int32_t(count2);
    if (count1 + count2 == 0)
        return kNALStatusFailed;
    if (const int32_t status = _checkBitStreamMinCapacity(*rbsp, 1); status != 0)
        return status;
    rbsp->putBits(8, 0x80); // rbsp_trailing_bits for a full byte

    auto* rbspStream = dynamic_cast<GrowableBufferStream*>(rbsp->getStream());
    if (!rbspStream)
        return kNALStatusFailed;
    if (const int32_t status = packRBSPIntoUnit(*rbspStream, uint32_t(count1 + count2 + 1)); status != 0)
        return status;
    length = _length;
    return 0;
}

// ---- Buffering period and recovery point ----

int32_t SEIBufferingPeriodNALUnit::init(uint32_t& length, uint64_t /*auID*/, uint32_t seqParameterSetID)
{
    seq_parameter_set_id = seqParameterSetID;
    _initialCpbRemovalDelay = _initialCpbRemovalDelayOffset = 0;
    return _initSEIBufferingPeriodNALU(length);
}

int32_t SEIBufferingPeriodNALUnit::init(uint32_t& length, uint32_t initialCpbRemovalDelay, uint32_t initialCpbRemovalDelayOffset)
{
    _initialCpbRemovalDelay = initialCpbRemovalDelay;
    _initialCpbRemovalDelayOffset = initialCpbRemovalDelayOffset;
    return _initSEIBufferingPeriodNALU(length);
}

std::unique_ptr<SEIBufferingPeriodNALUnit> SEIBufferingPeriodNALUnit::createSEIBufferingPeriodNALU(uint32_t& length, uint64_t auID,
                                                                                                  uint32_t seqParameterSetID)
{
    auto unit = std::make_unique<SEIBufferingPeriodNALUnit>();
    return unit->init(length, auID, seqParameterSetID) == 0 ? std::move(unit) : nullptr;
}

std::unique_ptr<SEIBufferingPeriodNALUnit> SEIBufferingPeriodNALUnit::createSEIBufferingPeriodNALU(
    uint32_t& length, uint32_t initialCpbRemovalDelay, uint32_t initialCpbRemovalDelayOffset)
{
    auto unit = std::make_unique<SEIBufferingPeriodNALUnit>();
    return unit->init(length, initialCpbRemovalDelay, initialCpbRemovalDelayOffset) == 0 ? std::move(unit) : nullptr;
}

void SEIBufferingPeriodNALUnit::setSeqParameterSetID(uint32_t id)
{
    if (id == seq_parameter_set_id && _allInfoContainedInNALUData)
        return;
    seq_parameter_set_id = id;
    discardData();
    uint32_t length = 0;
    _initSEIBufferingPeriodNALU(length);
}

int32_t SEIBufferingPeriodNALUnit::_initSEIBufferingPeriodNALU(uint32_t& length)
{
    if (seq_parameter_set_id > 31) {
        _status = kNALStatusFailed;
    } else {
        _status = _buildSEIUnit(
            length, [this](BitStream& rbsp) { return _generateBufferingPeriodSEIIntoBitStream(rbsp); },
            [this](BitStream& rbsp) { return _generateRecoveryPointSEIIntoBitStream(rbsp); });
    }
    if (_status != 0) {
        discardData(); // never hand out a half-built message
        length = 0;
    }
    return _status;
}

int64_t SEIBufferingPeriodNALUnit::_generateBufferingPeriodSEIIntoBitStream(BitStream& rbsp)
{
    return _writeMessage(rbsp, kSEIBufferingPeriod, 7, [this](BitStream& bs, uint32_t& bits, uint32_t& bytes) {
        _countBits(put_uevValueInRBSP(seq_parameter_set_id, bs), bits, bytes);
        _putNBits(24, _initialCpbRemovalDelay, bs, bits, bytes);
        _putNBits(24, _initialCpbRemovalDelayOffset, bs, bits, bytes);
    });
}

int64_t SEIBufferingPeriodNALUnit::_generateRecoveryPointSEIIntoBitStream(BitStream& rbsp)
{
    return _writeMessage(rbsp, kSEIRecoveryPoint, 0, [this](BitStream& bs, uint32_t& bits, uint32_t& bytes) {
        _countBits(put_uevValueInRBSP(recovery_frame_cnt, bs), bits, bytes);
        _putNBits(1, exact_match_flag, bs, bits, bytes);
        _putNBits(1, broken_link_flag, bs, bits, bytes);
        _putNBits(2, changing_slice_group_idc, bs, bits, bytes);
    });
}

// ---- Picture timing and pan-scan rectangle ----

int32_t SEIPictureTimingNALUnit::init(uint32_t& length, const _VimoVideoSampleInfo& sample, const _GOVUStartInfo& govuInfo,
                                      bool isStartOfGOVU, std::shared_ptr<SPSNALUnit> spsNALU,
                                      std::shared_ptr<SEIBufferingPeriodNALUnit> seiBufNALU, uint8_t picStruct)
{
    length = 0;
    if (picStruct > 8)
        return kNALStatusFailed;
    _picStruct = picStruct;
    _sampleInfo = sample;
    _govuInfo = govuInfo;
    _isStartOfGOVU = isStartOfGOVU;
    _spsNALU = std::move(spsNALU);
    _seiBufNALU = std::move(seiBufNALU);
    if (!_spsNALU || !(_spsNALU->tc() > 0))
        return kNALStatusFailed;
    const int32_t status = _buildSEIUnit(
        length, [this](BitStream& rbsp) { return _generatePictureTimingSEIIntoBitStream(rbsp); },
        [this](BitStream& rbsp) { return _generatePanScanRectangleSEIIntoBitStream(rbsp); });
    if (status != 0) {
        discardData();
        length = 0;
    }
    return status;
}

std::unique_ptr<SEIPictureTimingNALUnit> SEIPictureTimingNALUnit::createSEIPictureTimingNALU(
    uint32_t& length, const _VimoVideoSampleInfo& sample, const _GOVUStartInfo& govuInfo, bool isStartOfGOVU,
    std::shared_ptr<SPSNALUnit> spsNALU, std::shared_ptr<SEIBufferingPeriodNALUnit> seiBufNALU, uint8_t picStruct)
{
    auto unit = std::make_unique<SEIPictureTimingNALUnit>();
    const int32_t status =
        unit->init(length, sample, govuInfo, isStartOfGOVU, std::move(spsNALU), std::move(seiBufNALU), picStruct);
    return status == 0 ? std::move(unit) : nullptr;
}

void SEIPictureTimingNALUnit::_calculateCpbRemovalDelay(uint32_t& cpbRemovalDelay, uint32_t& dpbOutputDelay) const
{
    cpbRemovalDelay = dpbOutputDelay = 0;
    if (_sampleInfo.auID == 0 || !_spsNALU || !_spsNALU->numUnitsInTick() || !_spsNALU->timeScale())
        return;
    // Ticks of num_units_in_tick / time_scale seconds in 27 MHz times, exactly: a half tick rounds away from zero.
    const __int128 denominator = __int128(_spsNALU->numUnitsInTick()) * 27000000;
    auto ticks = [&](int64_t scr) {
        const __int128 numerator = __int128(scr) * _spsNALU->timeScale();
        const __int128 magnitude = ((numerator < 0 ? -numerator : numerator) * 2 + denominator) / (2 * denominator);
        return uint32_t(int64_t(numerator < 0 ? -magnitude : magnitude)) & 0xFFFFFF;
    };
    // Counted from the access unit that carries the last buffering period before this one.
    const uint64_t reference =
        _isStartOfGOVU ? _govuInfo.previousGOVUStartDecodeTimeScr : _govuInfo.currentGOVUStartDecodeTimeScr;
    cpbRemovalDelay = ticks(_sampleInfo.decodeTimeScr - int64_t(reference));
    if (_sampleInfo.displayOffsetScr > 0)
        dpbOutputDelay = ticks(_sampleInfo.displayOffsetScr);
}

int64_t SEIPictureTimingNALUnit::_generatePictureTimingSEIIntoBitStream(BitStream& rbsp)
{
    uint32_t cpbRemovalDelay = 0, dpbOutputDelay = 0;
    _calculateCpbRemovalDelay(cpbRemovalDelay, dpbOutputDelay);
    return _writeMessage(rbsp, kSEIPicTiming, 7, [&](BitStream& bs, uint32_t& bits, uint32_t& bytes) {
        _putNBits(24, cpbRemovalDelay, bs, bits, bytes);
        _putNBits(24, dpbOutputDelay, bs, bits, bytes);
        _putNBits(4, _picStruct, bs, bits, bytes);
        // One clock_timestamp_flag (none set) for each timestamp the structure has.
        const int clockTimestamps = _picStruct >= 5 && _picStruct != 7 ? 3 : _picStruct >= 3 ? 2 : 1;
        for (int i = 0; i < clockTimestamps; ++i)
            _putNBits(1, 0, bs, bits, bytes);
    });
}

int64_t SEIPictureTimingNALUnit::_generatePanScanRectangleSEIIntoBitStream(BitStream& rbsp)
{
    return _writeMessage(rbsp, kSEIPanScanRect, 0, [](BitStream& bs, uint32_t& bits, uint32_t& bytes) {
        _countBits(put_uevValueInRBSP(kPanScanRectID, bs), bits, bytes);
        _putNBits(1, 0, bs, bits, bytes); // pan_scan_rect_cancel_flag
        _countBits(put_uevValueInRBSP(0, bs), bits, bytes); // pan_scan_cnt_minus1
        for (int offset = 0; offset < 4; ++offset)
            _countBits(put_sevValueInRBSP(0, bs), bits, bytes); // left, right, top, bottom
        _countBits(put_uevValueInRBSP(0, bs), bits, bytes); // pan_scan_rect_repetition_period
    });
}
