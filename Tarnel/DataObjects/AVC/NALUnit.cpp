#include "DataObjects/AVC/NALUnit.h"

#include "DataObjects/Tools/BitStream.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace {

constexpr uint32_t kRBSPWindowStep = 128;

// NAL payload bytes -> RBSP bytes (emulation-prevention bytes dropped). Copies whole steps only: a
// destination without room for the next step ends the copy. `consumed` receives the payload bytes read.
int64_t unpackPayload(const uint8_t* payload, int64_t payloadLength, uint8_t* destination, int64_t room, int64_t& consumed)
{
    int64_t i = 0, written = 0;
    while (i < payloadLength) {
        if (i + 2 < payloadLength && payload[i] == 0 && payload[i + 1] == 0 && payload[i + 2] == 3) {
            if (room - written < 2)
                break;
            destination[written++] = 0;
            destination[written++] = 0;
            i += 3;
        } else {
            if (room - written < 1)
                break;
            destination[written++] = payload[i];
            i += 1;
        }
    }
    consumed = i;
    return written;
}

// Bits read from the start of the stream.
int64_t bitsConsumed(const BitStream& bs)
{
    const int64_t bytes = bs.getBytePosition();
    const int bitPos = bs.getBitPos();
    return (bitPos == 7 || bitPos < 0) ? bytes * 8 : bytes * 8 - (bitPos + 1);
}

bool exhausted(const BitStream& bs) { return bs.getBitPos() < 0; }

} // namespace

NALUnit::NALUnit() = default;
NALUnit::~NALUnit() = default;

std::unique_ptr<NALUnit> NALUnit::initWithInputBitStream(std::shared_ptr<BitStream> input)
{
    if (!input || !dynamic_cast<BufferStream*>(input->getStream()))
        return nullptr;
    std::unique_ptr<NALUnit> unit(new NALUnit);
    unit->_bitPosition = input->getBytePosition();
    unit->_bs = std::move(input);
    unit->_fromInputBuffer = true;
    unit->_allInfoContainedInNALUData = true;
    return unit;
}

void NALUnit::_setData(std::vector<uint8_t> bytes)
{
    if (_fromInputBuffer)
        return;
    auto block = std::make_shared<GrowableBufferStream>();
    if (!bytes.empty() && block->increaseBufferSizeTo(uint32_t(bytes.size())) != 0)
        return;
    std::copy(bytes.begin(), bytes.end(), block->getBuffer());
    _block = std::move(block);
    _bs = std::make_shared<BitStream>(_block);
    _bitPosition = 0;
    _length = uint32_t(bytes.size());
}

void NALUnit::discardData()
{
    if (_fromInputBuffer)
        return;
    _block.reset();
    _bs.reset();
    _bsRBSP.reset();
    _rbspBlock.reset();
    _length = 0;
    _allInfoContainedInNALUData = false;
}

void NALUnit::_setHeaderDataWithType(int32_t type, uint8_t refIdc)
{
    _type = type;
    _refIdc = refIdc;
    if (_fromInputBuffer || !_bs || !_block || _block->getByteSize() < 1)
        return;
    _bs->setBytePosition(0);
    _bs->putBits(1, 0);
    _bs->putBits(2, refIdc & 3u);
    _bs->putBits(5, uint32_t(type) & 31u);
}

std::unique_ptr<NALUnit> NALUnit::createFillerDataNALU(uint32_t& length)
{
    length = 0;
    std::unique_ptr<NALUnit> unit(new NALUnit);
    unit->_setData(std::vector<uint8_t>(3, 0));
    if (unit->_length != 3)
        return nullptr;
    unit->_setHeaderDataWithType(kNALTypeFillerData, 0);
    unit->_bs->putBits(8, 0xFF);
    _putRBSPTrailingBitsInBitStream(*unit->_bs, 8);
    unit->_allInfoContainedInNALUData = true;
    length = unit->_length;
    return unit;
}

std::unique_ptr<NALUnit> NALUnit::createAUDelimiterNALU(uint32_t& length, int32_t primaryPicType)
{
    length = 0;
    if (primaryPicType < 0 || primaryPicType > 7)
        return nullptr;
    std::unique_ptr<NALUnit> unit(new NALUnit);
    unit->_setData(std::vector<uint8_t>(2, 0));
    if (unit->_length != 2)
        return nullptr;
    unit->_setHeaderDataWithType(kNALTypeAUDelimiter, 0);
    unit->_bs->putBits(3, uint32_t(primaryPicType));
    _putRBSPTrailingBitsInBitStream(*unit->_bs, 5);
    unit->_allInfoContainedInNALUData = true;
    length = unit->_length;
    return unit;
}

const uint8_t* NALUnit::pData() const
{
    if (!_bs)
        return nullptr;
    if (!_fromInputBuffer)
        return _block && _length ? _block->getBuffer() : nullptr;
    auto* stream = dynamic_cast<BufferStream*>(_bs->getStream());
    if (!stream || !stream->getBuffer() || _bitPosition < 0 || _length == 0 ||
        _bitPosition + int64_t(_length) > stream->getByteSize())
        return nullptr;
    return stream->getBuffer() + _bitPosition;
}

std::vector<uint8_t> NALUnit::bytes() const
{
    const uint8_t* p = pData();
    return p ? std::vector<uint8_t>(p, p + _length) : std::vector<uint8_t>();
}

std::string NALUnit::description() const
{
    char text[256];
    std::snprintf(text, sizeof text, "===== NALU:%" PRIxPTR " \t pData:%" PRIxPTR " \t From input buffer?:%d \n Length:%u, Type:%d, RefIdc:%d",
                  uintptr_t(this), uintptr_t(pData()), int(_fromInputBuffer), _length, _type, int(_refIdc));
    return text;
}

// ---- Codings ----

uint32_t NALUnit::put_uevValueInRBSP(uint32_t value, BitStream& bs)
{
    // value + 1 has k + 1 significant bits: k zeros, then those bits.
    const uint64_t code = uint64_t(value) + 1;
    int k = 0;
    while ((code >> (k + 1)) != 0)
        ++k;
    if (k)
        bs.putBits(k, 0);
    if (k + 1 > 32) {
        bs.putBits(1, 1);
        bs.putBits(32, uint32_t(code));
    } else {
        bs.putBits(k + 1, uint32_t(code));
    }
    return uint32_t(2 * k + 1);
}

bool NALUnit::next_uevValueInRBSP(uint32_t& value, BitStream& bs)
{
    value = 0;
    int k = 0;
    for (;;) {
        if (exhausted(bs))
            return false;
        if (bs.getOneBit())
            break;
        if (++k > 31) // longer codes do not fit 32 bits
            return false;
    }
    uint64_t suffix = 0;
    if (k) {
        if (exhausted(bs))
            return false;
        suffix = bs.getBits(k);
    }
    if (exhausted(bs))
        return false;
    value = uint32_t((uint64_t(1) << k) - 1 + suffix);
    return true;
}

uint32_t NALUnit::put_sevValueInRBSP(int32_t value, BitStream& bs)
{
    const int64_t v = value;
    const uint64_t code = v > 0 ? uint64_t(2 * v - 1) : uint64_t(-2 * v);
    if (code > 0xFFFFFFFEu) // -2^31 has no se(v) code within 32 bits
        return put_uevValueInRBSP(0xFFFFFFFEu, bs);
    return put_uevValueInRBSP(uint32_t(code), bs);
}

bool NALUnit::next_sevValueInRBSP(int32_t& value, BitStream& bs)
{
    value = 0;
    uint32_t code = 0;
    if (!next_uevValueInRBSP(code, bs))
        return false;
    const int64_t half = (int64_t(code) + 1) / 2;
    value = int32_t((code & 1) ? half : -half);
    return true;
}

void NALUnit::_putRBSPTrailingBitsInBitStream(BitStream& bs, uint16_t bitCount)
{
    if (bitCount == 0) {
        bs.putBits(7, 0);
        return;
    }
    bs.putBits(1, 1);
    if (bitCount > 1)
        bs.putBits(bitCount - 1, 0);
}

void NALUnit::_writeRBSPTrailingBits(BitStream& bs)
{
    bs.putBits(1, 1);
    const int left = bs.getBitPos();
    if (left >= 0 && left != 7)
        bs.putBits(left + 1, 0);
}

bool NALUnit::_consumeRBSPTrailingBits(BitStream& bs)
{
    if (exhausted(bs) || bs.getOneBit() != 1)
        return false;
    while (!exhausted(bs) && bs.getBitPos() != 7)
        if (bs.getOneBit() != 0)
            return false;
    return true;
}

void NALUnit::_putEmulationByteInBitStream(BitStream* bs)
{
    if (bs)
        bs->putBits(8, 0x03);
}

void NALUnit::_putNBits(uint32_t n, uint32_t value, BitStream& bs, uint32_t& bitCounter, uint32_t& byteCounter)
{
    if (n)
        bs.putBits(int(std::min<uint32_t>(n, 32)), value);
    const uint32_t total = bitCounter + n;
    bitCounter = total % 8;
    byteCounter += total / 8;
}

// ---- Emulation prevention ----

int64_t NALUnit::unpackRBSPDataInBitStream(BitStream& source, uint32_t nalLength, BufferStream& destination)
{
    auto* stream = dynamic_cast<BufferStream*>(source.getStream());
    if (!stream || !stream->getBuffer() || nalLength < 1 || !destination.getBuffer())
        return 0;
    const int64_t start = source.getBytePosition();
    const int64_t available = stream->getByteSize() - start;
    const int64_t payload = std::min<int64_t>(int64_t(nalLength) - 1, available);
    const int64_t position = std::max<int64_t>(destination.getBytePosition(), 0);
    const int64_t room = destination.getByteSize() - position;
    if (start < 0 || payload <= 0 || room <= 0)
        return 0;
    int64_t consumed = 0;
    const int64_t written = unpackPayload(stream->getBuffer() + start, payload, destination.getBuffer() + position, room, consumed);
    source.setBytePosition(start + consumed);
    destination.setBytePosition(position + written);
    return written;
}

int64_t NALUnit::unpackRBSPDataIntoBufferStream(BufferStream& destination)
{
    const uint8_t* p = pData();
    if (!p || !destination.getBuffer())
        return 0;
    const int64_t position = std::max<int64_t>(destination.getBytePosition(), 0);
    int64_t consumed = 0;
    const int64_t written = unpackPayload(p + 1, int64_t(_length) - 1, destination.getBuffer() + position,
                                          destination.getByteSize() - position, consumed);
    destination.setBytePosition(position + written);
    return written;
}

int64_t NALUnit::packRBSPDataInBufferStream(BufferStream& source, uint32_t rbspLength, GrowableBufferStream& destination,
                                            const uint8_t* prior, uint8_t priorCount)
{
    int zeros = 0;
    for (uint8_t i = priorCount > 2 ? priorCount - 2 : 0; prior && i < priorCount; ++i)
        zeros = prior[i] == 0 ? zeros + 1 : 0;

    const int64_t sourceStart = std::max<int64_t>(source.getBytePosition(), 0);
    const int64_t length = std::min<int64_t>(rbspLength, source.getByteSize() - sourceStart);
    if (length <= 0 || !source.getBuffer())
        return 0;
    const int64_t start = std::max<int64_t>(destination.getBytePosition(), 0);
    if (destination.getByteSize() - start < length + 8 && increaseBufferSizeTo(uint32_t(start + length + 8), destination) != 0)
        return kNALStatusNoMemory;

    const uint8_t* rbsp = source.getBuffer() + sourceStart;
    int64_t position = start;
    auto put = [&](uint8_t byte) {
        if (position >= destination.getByteSize() && increaseBufferSizeTo(uint32_t(position + 8), destination) != 0)
            return false;
        destination.getBuffer()[position++] = byte;
        return true;
    };
    for (int64_t i = 0; i < length; ++i) {
        const uint8_t b = rbsp[i];
        if (zeros >= 2 && b <= 3) {
            if (!put(0x03))
                return kNALStatusNoMemory;
            zeros = 0;
        }
        zeros = b == 0 ? zeros + 1 : 0;
        if (!put(b))
            return kNALStatusNoMemory;
    }
    source.setBytePosition(sourceStart + length);
    destination.setBytePosition(position);
    return position - start;
}

int32_t NALUnit::_checkBitStreamMinCapacity(BitStream& bs, uint32_t threshold)
{
    const int64_t position = bs.getBytePosition();
    auto* stream = dynamic_cast<GrowableBufferStream*>(bs.getStream());
    if (!stream)
        return kNALStatusFailed;
    if (stream->getByteSize() - position >= int64_t(threshold))
        return 0;
    return increaseBufferSizeTo(uint32_t(position + threshold), *stream);
}

std::shared_ptr<BitStream> NALUnit::_getRBSPBitStream(uint32_t size)
{
    if (_bsRBSP)
        return _bsRBSP;
    auto block = std::make_shared<GrowableBufferStream>(size);
    if (size && block->getByteSize() != int64_t(size))
        return nullptr;
    _rbspBlock = block;
    _bsRBSP = std::make_shared<BitStream>(std::move(block));
    return _bsRBSP;
}

int32_t NALUnit::packRBSPIntoUnit(GrowableBufferStream& rbsp, uint32_t rbspLength)
{
    if (_fromInputBuffer || !_block || !_bs)
        return kNALStatusFailed;
    _bs->getBytePosition(); // settle the bit stream before its block may move
    _block->setBytePosition(1);
    rbsp.setBytePosition(0);
    const int64_t packed = packRBSPDataInBufferStream(rbsp, rbspLength, *_block, nullptr, 0);
    if (packed < 0)
        return int32_t(packed);
    if (packed == 0)
        return kNALStatusFailed;
    _length = uint32_t(1 + packed);
    _bs->setBytePosition(_length);
    _allInfoContainedInNALUData = true;
    return 0;
}

// ---- Readers ----

int32_t NALUnit::parseNALUUsingInvocation(const std::function<bool(BitStream&)>& reader, uint8_t& nalRefIdc, int32_t& nalUnitType)
{
    const uint8_t* p = pData();
    if (!p || _length < 1)
        return kNALStatusFailed;
    nalRefIdc = uint8_t((p[0] >> 5) & 3);
    nalUnitType = p[0] & 31;

    if (_bsRBSP) {
        _bsRBSP->setBytePosition(0);
        return reader(*_bsRBSP) ? 0 : kNALStatusFailed;
    }

    const uint32_t payload = _length - 1;
    uint32_t window = std::min(payload, kRBSPWindowStep);
    for (;;) {
        auto block = std::make_shared<GrowableBufferStream>();
        if (window && block->increaseBufferSizeTo(window) != 0)
            return kNALStatusNoMemory;
        int64_t consumed = 0;
        const int64_t written = window ? unpackPayload(p + 1, payload, block->getBuffer(), window, consumed) : 0;
        const bool whole = consumed >= int64_t(payload);
        block->setByteSize(written); // the reader sees only real RBSP bytes
        auto rbsp = std::make_shared<BitStream>(block);
        if (reader(*rbsp)) {
            if (whole) {
                _rbspBlock = std::move(block);
                _bsRBSP = std::move(rbsp);
            }
            return 0;
        }
        if (whole)
            return kNALStatusFailed;
        window = std::min(payload, window + kRBSPWindowStep);
    }
}

int32_t NALUnit::parseNALUForSliceType(int32_t& sliceType, uint8_t& nalRefIdc)
{
    int32_t type = 0;
    return parseNALUUsingInvocation([&](BitStream& rbsp) { return readSliceHeaderFromBitStream(rbsp, sliceType); }, nalRefIdc, type);
}

int32_t NALUnit::parseNALUForBufSEIType(bool& isBufSEIType, uint32_t& initialCpbRemovalDelay, uint32_t& initialCpbRemovalDelayOffset)
{
    uint8_t refIdc = 0;
    int32_t type = 0;
    return parseNALUUsingInvocation(
        [&](BitStream& rbsp) {
            return readSEIFromBitStream(rbsp, isBufSEIType, initialCpbRemovalDelay, initialCpbRemovalDelayOffset);
        },
        refIdc, type);
}

bool NALUnit::readSliceHeaderFromBitStream(BitStream& rbsp, int32_t& sliceType)
{
    rbsp.setBytePosition(0);
    sliceType = 0;
    uint32_t firstMb = 0, type = 0;
    if (!next_uevValueInRBSP(firstMb, rbsp) || !next_uevValueInRBSP(type, rbsp) || type > 9)
        return false;
    sliceType = int32_t(type);
    return true;
}

bool NALUnit::readSEIFromBitStream(BitStream& rbsp, bool& isBufSEIType, uint32_t& initialCpbRemovalDelay,
                                   uint32_t& initialCpbRemovalDelayOffset)
{
    rbsp.setBytePosition(0);
    isBufSEIType = false;
    initialCpbRemovalDelay = initialCpbRemovalDelayOffset = 0;
    const uint32_t payloadType = rbsp.getBits(8);
    if (exhausted(rbsp))
        return false;
    if (payloadType != 0)
        return true;
    isBufSEIType = true;
    uint64_t payloadSize = 0;
    for (;;) {
        const uint32_t byte = rbsp.getBits(8);
        if (exhausted(rbsp))
            return false;
        payloadSize += byte;
        if (byte != 0xFF)
            break;
    }
    const int64_t payloadStart = bitsConsumed(rbsp);
    uint32_t spsID = 0;
    if (!next_uevValueInRBSP(spsID, rbsp) || spsID > 31)
        return false;
    const uint32_t delay = rbsp.getBits(24);
    const uint32_t offset = rbsp.getBits(24);
    // The fields must lie inside the declared payload, and the RBSP must go on after them.
    if (exhausted(rbsp) || bitsConsumed(rbsp) - payloadStart > int64_t(payloadSize * 8))
        return false;
    initialCpbRemovalDelay = delay;
    initialCpbRemovalDelayOffset = offset;
    return true;
}

uint32_t NALUnit::numUnitsInTickFromFrameRate(double frameRate)
{
    auto near = [frameRate](double rate) { return std::fabs(frameRate - rate) < 0.1; };
    if (near(kFrameRate_2997i) || near(kFrameRate_30i))
        return 450450;
    if (near(kFrameRate_25i))
        return 540000;
    if (near(kFrameRate_5994p) || near(kFrameRate_60p))
        return 225225;
    if (near(kFrameRate_50p))
        return 270000;
    return 225225;
}
