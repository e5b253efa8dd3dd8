// One H.264 NAL unit: either a view onto a unit inside the read stream's input buffer (input unit) or
// a byte block that the unit builds and owns (owned unit: filler, delimiters, rewritten parameter sets,
// generated SEI). Also the bit-level codings that the parameter-set and SEI units share: the header
// byte, emulation prevention, Exp-Golomb codes and trailing bits, and two small readers that run over
// the unit's RBSP unpacked on demand.
//
// Units come from files: every read is bounded by the unit's bytes, every Exp-Golomb code by the bits
// left, and a unit that cannot be built completely is reported, never handed out half written.
#pragma once

#include "DataObjects/AVC/GrowableBufferStream.h"
#include "DVDStandard/DVDContentProfiles.h" // the frame-rate constants

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class BitStream;

// Statuses of the H.264 units: a reader that failed over the whole unit, and memory that could not be had.
inline constexpr int32_t kNALStatusFailed = -1;
inline constexpr int32_t kNALStatusNoMemory = -108;

// nal_unit_type values that this system writes or recognises.
enum : int32_t {
    kNALTypeSliceNonIDR = 1,
    kNALTypeSliceDataA = 2,
    kNALTypeSliceIDR = 5,
    kNALTypeSEI = 6,
    kNALTypeSPS = 7,
    kNALTypePPS = 8,
    kNALTypeAUDelimiter = 9,
    kNALTypeFillerData = 12,
};


class NALUnit {
public:
    // An empty owned unit.
    NALUnit();
    virtual ~NALUnit();
    NALUnit(const NALUnit&) = delete;
    NALUnit& operator=(const NALUnit&) = delete;

    // An input unit over `input`, which must run over a BufferStream and stand at the header byte;
    // null otherwise. The caller sets the length (setLength) before the unit is read.
    static std::unique_ptr<NALUnit> initWithInputBitStream(std::shared_ptr<BitStream> input);

    // Fixed units; `length` receives the unit's size.
    static std::unique_ptr<NALUnit> createFillerDataNALU(uint32_t& length);
    static std::unique_ptr<NALUnit> createAUDelimiterNALU(uint32_t& length, int32_t primaryPicType);

    // Gives an owned unit its bytes (ignored for an input unit).
    void _setData(std::vector<uint8_t> bytes);
    // Sets type and nal_ref_idc; an owned unit with data also gets the header byte written at 0.
    void _setHeaderDataWithType(int32_t type, uint8_t refIdc);

    uint32_t length() const { return _length; }
    int32_t type() const { return _type; }
    uint8_t refIdc() const { return _refIdc; }
    uint32_t seqParameterSetID() const { return seq_parameter_set_id; }
    int64_t bitPosition() const { return _bitPosition; }
    bool isFromInputBuffer() const { return _fromInputBuffer; }
    // The unit's bytes are final (a generator asked again hands back these).
    bool isComplete() const { return _allInfoContainedInNALUData; }
    void setLength(uint32_t length) { _length = length; }
    void setType(int32_t type) { _type = type; }
    void setRefIdc(uint8_t refIdc) { _refIdc = refIdc; }
    virtual void setSeqParameterSetID(uint32_t id) { seq_parameter_set_id = id; }
    void setBitPosition(int64_t position) { _bitPosition = position; }

    // The header byte's address, null without bytes. For an input unit also null when its length
    // runs past the input buffer.
    const uint8_t* pData() const;
    // The unit's bytes (header byte included), empty when pData() is null.
    std::vector<uint8_t> bytes() const;
    std::string description() const;

    // ---- Codings, on a bit stream given by the caller ----
    // ue(v) and se(v): writers return the bits written; readers fail (value 0) when the stream runs out
    // before the code ends or leaves no bit after it, and on codes longer than 32-bit values allow.
    static uint32_t put_uevValueInRBSP(uint32_t value, BitStream& bs);
    static bool next_uevValueInRBSP(uint32_t& value, BitStream& bs);
    static uint32_t put_sevValueInRBSP(int32_t value, BitStream& bs);
    static bool next_sevValueInRBSP(int32_t& value, BitStream& bs);

    // A 1 bit and bitCount - 1 zero bits (7 zero bits when bitCount is 0).
    static void _putRBSPTrailingBitsInBitStream(BitStream& bs, uint16_t bitCount);
    static void _writeRBSPTrailingBits(BitStream& bs);
    // The stop bit must be 1 and the alignment bits 0.
    static bool _consumeRBSPTrailingBits(BitStream& bs);
    static void _putEmulationByteInBitStream(BitStream* bs);
    // Writes the n low bits of value; counts bits mod 8 and whole bytes.
    static void _putNBits(uint32_t n, uint32_t value, BitStream& bs, uint32_t& bitCounter, uint32_t& byteCounter);

    // NAL payload -> RBSP. `source` stands just after the header byte and runs over a BufferStream;
    // copies at most to the end of the unit, of the source's bytes and of the destination's room.
    // Returns the RBSP bytes written.
    static int64_t unpackRBSPDataInBitStream(BitStream& source, uint32_t nalLength, BufferStream& destination);
    int64_t unpackRBSPDataIntoBufferStream(BufferStream& destination);

    // RBSP -> NAL payload with emulation prevention, written at the destination's position. `prior`
    // are the bytes written just before (only the last two count). Returns the bytes written, 0 for an
    // empty RBSP, or -108 when the destination could not grow: nothing partial is ever reported as a
    // count.
    static int64_t packRBSPDataInBufferStream(BufferStream& source, uint32_t rbspLength, GrowableBufferStream& destination,
                                              const uint8_t* prior, uint8_t priorCount);

    static int32_t increaseBufferSizeTo(uint32_t size, GrowableBufferStream& stream) { return stream.increaseBufferSizeTo(size); }
    // Grows the bit stream's block to position + threshold when fewer bytes remain.
    static int32_t _checkBitStreamMinCapacity(BitStream& bs, uint32_t threshold);
    // The unit's RBSP bit stream, made over a new zero-filled block of `size` bytes when there is none.
    std::shared_ptr<BitStream> _getRBSPBitStream(uint32_t size);

    // ---- Readers over the unit's RBSP ----
    // 0, or kNALStatusFailed when the reader fails over the whole unit (or -108).
    int32_t parseNALUForSliceType(int32_t& sliceType, uint8_t& nalRefIdc);
    int32_t parseNALUForBufSEIType(bool& isBufSEIType, uint32_t& initialCpbRemovalDelay, uint32_t& initialCpbRemovalDelayOffset);
    // Runs `reader` over the RBSP, unpacked 128 bytes more at a time until it succeeds or the unit
    // ends. Leaves the position of the unit's bit stream as it was.
    int32_t parseNALUUsingInvocation(const std::function<bool(BitStream&)>& reader, uint8_t& nalRefIdc, int32_t& nalUnitType);
    static bool readSliceHeaderFromBitStream(BitStream& rbsp, int32_t& sliceType);
    static bool readSEIFromBitStream(BitStream& rbsp, bool& isBufSEIType, uint32_t& initialCpbRemovalDelay,
                                     uint32_t& initialCpbRemovalDelayOffset);

    // num_units_in_tick for a 27 MHz time_scale: one tick per field.
    static uint32_t numUnitsInTickFromFrameRate(double frameRate);

protected:
    // Packs `rbspLength` bytes of the RBSP stream after the header byte of this owned unit, grows the
    // block as needed and marks the unit complete. 0, kNALStatusFailed when nothing was packed, or -108.
    int32_t packRBSPIntoUnit(GrowableBufferStream& rbsp, uint32_t rbspLength);
    GrowableBufferStream* ownedBlock() const { return _block.get(); }
    // Forgets an owned unit's bytes (a unit whose bytes depend on a changed field).
    void discardData();

    uint32_t _length = 0;
    int32_t _type = 0;
    uint8_t _refIdc = 0;
    bool _fromInputBuffer = false;
    bool _allInfoContainedInNALUData = false;
    std::shared_ptr<BitStream> _bs;
    int64_t _bitPosition = 0;
    std::shared_ptr<BitStream> _bsRBSP;
    uint32_t seq_parameter_set_id = 0;

private:
    std::shared_ptr<GrowableBufferStream> _block; // an owned unit's bytes
    std::shared_ptr<GrowableBufferStream> _rbspBlock;
};
