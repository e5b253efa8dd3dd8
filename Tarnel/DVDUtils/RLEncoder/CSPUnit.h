// One DVD-Video subpicture unit: run-length coded pixel data and a chain of display-control
// sequences, each a start time and its commands, written in the disc's byte layout for the
// multiplexer. The subtitle feeder, the menu overlays, the HD DVD compiler and the still-encode tool
// all write their units through this one class.
//
// Layout of a written unit (16-bit fields big-endian): SPDSZ (the whole unit with its pad byte),
// SP_DCSQTA (4 + pixel data length), the pixel data, then the sequences in ascending time order,
// each SP_DCSQ_STM, SP_NXT_DCSQ_SA and its commands ending with 0xFF; one 0xFF pad byte when the
// length so far is odd. The last sequence points to itself.
//
// Start times count 1024 ticks of the 90 kHz clock in 16 bits: frames whose time does not fit
// (past NTSC frame 22,347 or PAL frame 18,641) are refused rather than written wrapped.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Colour and contrast of the four pixel kinds (the same word as the menu colour records): bytes 0
// and 1 are the SET_COLOR parameters, bytes 2 and 3 the SET_CONTR parameters.
using BColorInfo = uint32_t;

// Inclusive pixel coordinates.
struct _RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

enum tDCCmd : uint8_t {
    eCMD_FSTA_DSP = 0x00,  // forced start of display
    eCMD_STA_DSP = 0x01,   // start of display
    eCMD_STP_DSP = 0x02,   // stop of display
    eCMD_SET_COLOR = 0x03, // 2 bytes
    eCMD_SET_CONTR = 0x04, // 2 bytes
    eCMD_SET_DAREA = 0x05, // 6 bytes
    eCMD_SET_DSPXA = 0x06, // 4 bytes
    eCMD_CHG_COLCON = 0x07, // 16-bit size counting itself, then size - 2 bytes
    eCMD_86 = 0x86,        // 8 bytes
    eCMD_END = 0xFF,
    // The same codes under the names of the HD unit (CHDSPUnit).
    eCMD_FORCED_START = eCMD_FSTA_DSP,
    eCMD_START = eCMD_STA_DSP,
    eCMD_STOP = eCMD_STP_DSP,
    eCMD_SET_CONTRAST = eCMD_SET_CONTR,
    eCMD_SET_AREA = eCMD_SET_DAREA,
    eCMD_SET_ADDRESS = eCMD_SET_DSPXA,
    eCMD_CHANGE_COLOR_CONTRAST = eCMD_CHG_COLCON,
    eCMD_SET_ADDRESS_HD = eCMD_86, // two 32-bit field addresses
};

namespace SPUnit {
constexpr uint32_t kNoError = 0;
constexpr uint32_t kOutOfMemory = 8;
// COMP_SUBPIC_ERR: a command whose start time would not fit 16 bits, an area outside 12-bit
// coordinates, a command code of no known size, or a unit larger than its 16-bit size field.
constexpr uint32_t kSubPicErr = 0xC103000Fu;
constexpr uint32_t kMaxUnitSize = 0xFFFF;
} // namespace SPUnit

class CSP_DCCMD {
public:
    CSP_DCCMD() = default;
    virtual ~CSP_DCCMD() = default;

    // Parameter bytes of a code; -1 for a code of no known size (code 7 is sized by its data).
    static int ParameterSize(tDCCmd code);
    // Stores the code and copies its parameter bytes. For code 7 the buffer starts with the size in
    // host order (it counts its own two bytes), followed by size - 2 data bytes. kSubPicErr for a
    // code of no known size, a code-7 size below 2, or missing parameters.
    uint32_t SetCmd(tDCCmd code, const uint8_t* parameters);

    tDCCmd GetCmdType() const { return mCode; }
    const uint8_t* Parameters() const { return mParameters; }
    // Bytes written: the code and its parameters (code 7: code, size, data).
    uint32_t Size() const;
    // Writes the command at out; returns the bytes written.
    uint32_t Write(uint8_t* out) const;

private:
    tDCCmd mCode = eCMD_END;
    uint8_t mParameters[8] = {};
    uint16_t mDataSize = 0;          // code 7: the size field
    std::vector<uint8_t> mData;      // code 7: the size - 2 bytes after it
};

class CDCSQ {
public:
    explicit CDCSQ(uint16_t startTime = 0) : mStartTime(startTime) {}
    virtual ~CDCSQ() = default;

    // Appends before the end command (an empty sequence gets its end command first); adding the end
    // command itself adds nothing more.
    uint32_t AddCmd(tDCCmd code, const uint8_t* parameters);

    uint16_t GetStartTime() const { return mStartTime; }
    uint16_t GetNextAddress() const { return mNextAddress; }
    void SetNextAddress(uint16_t address) { mNextAddress = address; }
    const std::vector<CSP_DCCMD>& Commands() const { return mCommands; }
    // 4 header bytes and the commands.
    uint32_t Size() const;
    uint32_t Write(uint8_t* out) const;

private:
    uint16_t mStartTime;
    uint16_t mNextAddress = 0;
    std::vector<CSP_DCCMD> mCommands;
};

class CSPUnit {
public:
    explicit CSPUnit(uint8_t isNTSC);
    virtual ~CSPUnit();
    CSPUnit(const CSPUnit&) = delete;
    CSPUnit& operator=(const CSPUnit&) = delete;

    // Replaces the pixel data with a copy (length 0: no data).
    uint32_t SetPixelData(const void* data, uint32_t length);

    // Each adds its command to the sequence of the frame's start time; kSubPicErr when that time
    // does not fit 16 bits (nothing is added).
    uint32_t AddForcedStartCmd(uint32_t frame);
    uint32_t AddStartCmd(uint32_t frame);
    uint32_t AddStopCmd(uint32_t frame);
    // SET_COLOR from bytes 0 and 1 of the word, then SET_CONTR from bytes 2 and 3.
    uint32_t AddColorContrastCmd(uint32_t frame, BColorInfo colors);
    // The area starts on an even line (the top's lowest bit is cleared); kSubPicErr for coordinates
    // outside 0-4095 or an empty rectangle.
    uint32_t AddSetAreaCmd(uint32_t frame, const _RECT& area);
    // The offsets of the top-field and bottom-field lines within the pixel data.
    uint32_t AddDisplayAddressCmd(uint32_t frame, uint16_t topFieldOffset, uint16_t bottomFieldOffset);

    // The start time of a frame, not cut to 16 bits.
    uint64_t FrameToStartTime(uint32_t frame) const;

    // Unit size in bytes with the pad byte.
    uint32_t Size() const;
    // SPDSZ, SP_DCSQTA and the next-sequence addresses; kSubPicErr when the unit is larger than its
    // 16-bit size field can say.
    uint32_t PreCompile();
    // Writes the unit at buffer + offset (Size() bytes) and answers the offset after the last
    // command (the pad byte, when written, follows it); 0 when the unit cannot be written.
    uint32_t FillStruct(uint8_t* buffer, uint32_t offset);
    // The whole unit, pad byte included; empty when it cannot be written.
    std::vector<uint8_t> Bytes();

    // The index of the sequence of a start time; with create a missing one is made first; -1 when none.
    int32_t FindSequenceIndex(uint16_t startTime, uint8_t create);
    // Inserts a sequence with the time and its end command, in time order (nothing when one exists).
    uint32_t AddSequence(uint16_t startTime);

    uint16_t GetSPDSZ() const { return mSPDSZ; }
    uint16_t GetDCSQTA() const { return mDCSQTA; }
    uint32_t GetPixelDataLength() const { return uint32_t(mPixelData.size()); }
    const std::vector<CDCSQ>& Sequences() const { return mSequences; }
    bool IsNTSC() const { return mIsNTSC != 0; }

private:
    uint32_t AddCmdAtFrame(uint32_t frame, tDCCmd code, const uint8_t* parameters);

    uint16_t mSPDSZ = 0;
    uint16_t mDCSQTA = 0;
    std::vector<uint8_t> mPixelData;
    std::vector<CDCSQ> mSequences; // ascending start times
    uint8_t mIsNTSC;
};
