// One HD subpicture unit: run-length coded pixel data and a chain of display-control sequences, in
// the HD byte layout that the subtitle feeder and the HD menu compilers hand to the multiplexer.
// The standard-definition unit (CSPUnit) shares the command codes and the colour word.
//
// Layout of a written unit (multi-byte fields big-endian): 0x0000, the unit size with its pad byte
// (32 bits), the address of the first sequence = 10 + pixel data length (32 bits), the pixel data,
// then the sequences in ascending time order, each a 16-bit start time, the 32-bit address of the
// next sequence (the last points to itself) and its commands ending with 0xFF; one 0xFF pad byte when
// the length so far is odd. Addresses count from the unit's first byte.
//
// Start times count 1024 ticks of the 90 kHz clock in 16 bits: frames whose time does not fit
// (past NTSC frame 22,347 or PAL frame 18,641) are refused rather than written wrapped.
#pragma once

#include "DVDUtils/RLEncoder/CSPUnit.h"

#include <cstdint>
#include <memory>
#include <vector>

class CStdFile;

namespace HDSPUnit {
constexpr uint32_t kNoError = 0;
constexpr uint32_t kOutOfMemory = 8;
// A refused request or unit (COMP_SUBPIC_ERR): a start time past 16 bits, an area outside 12-bit
// coordinates, a command code of no known size, pixel data without bytes, or, when reading, a unit
// that is cut short, has no pixel data or has a broken sequence chain.
constexpr uint32_t kSubPicErr = SPUnit::kSubPicErr;
// A broken invariant of the unit (a sequence that cannot be found after it was made, a sequence
// whose last command is not the end command): logged and answered, never fatal.
constexpr uint32_t kInvariantErr = 0xC1030010u;
constexpr uint32_t kHeaderSize = 10;
} // namespace HDSPUnit

class CHDSP_DCCMD {
public:
    CHDSP_DCCMD() = default;
    virtual ~CHDSP_DCCMD() = default;

    // Parameter bytes after the code byte; -1 for a code of no known size (code 7 is sized by its
    // length word).
    static int ParameterSize(tDCCmd code);
    // Stores the code and copies its parameters. For code 7 the buffer starts with the big-endian
    // length word (it counts its own two bytes), followed by length - 2 bytes. kSubPicErr for a code
    // of no known size, a length word below 2, or missing parameters.
    uint32_t SetCmd(tDCCmd code, const uint8_t* parameters);

    tDCCmd GetCmdType() const { return mCode; }
    const uint8_t* Parameters() const { return mParameters; }
    const std::vector<uint8_t>& VariableParameters() const { return mData; }
    // The code byte and its parameters.
    uint32_t Size() const;
    // Writes the command at buffer + position; answers the position after it.
    uint32_t FillStruct(uint8_t* buffer, uint32_t position, int32_t unused = 0) const;
    // Writes the code byte and its parameters to the file.
    uint32_t WriteTo(CStdFile& file) const;
    uint32_t PreCompile() { return 0; }

private:
    tDCCmd mCode = eCMD_END;
    uint8_t mParameters[8] = {}; // code 7: the length word in its first two bytes
    std::vector<uint8_t> mData;  // code 7: the length - 2 bytes after the word
};

class CHDDCSQ {
public:
    explicit CHDDCSQ(uint16_t startTime = 0) : mStartTime(startTime) {}
    virtual ~CHDDCSQ() = default;

    // Appends before the end command (an empty sequence gets its end command first); adding the end
    // command itself adds nothing more.
    uint32_t AddCmd(tDCCmd code, const uint8_t* parameters);

    uint16_t GetStartTime() const { return mStartTime; }
    uint32_t GetNextAddress() const { return mNextAddress; }
    void SetNextAddress(uint32_t address) { mNextAddress = address; }
    const std::vector<CHDSP_DCCMD>& Commands() const { return mCommands; }
    // 6 header bytes and the commands.
    uint32_t Size() const;
    uint32_t FillStruct(uint8_t* buffer, uint32_t position, int32_t passOn = 0) const;
    uint32_t PreCompile() { return 0; }
    uint32_t WriteTo(CStdFile&) { return 0; }

private:
    friend class CHDSPUnit;
    uint16_t mStartTime;
    uint32_t mNextAddress = 0;
    std::vector<CHDSP_DCCMD> mCommands;
};

// The parameter area of a change-colour-contrast command: line records, each with the pixel
// records that change colour and contrast along the line.
//
// Line record (4 bytes): start line (bytes 0-1, 11 bits), then the number of pixel records (top 4
// bits of bytes 2-3) and the end line (low 11 bits). Pixel record (6 bytes): start pixel (bytes 0-1,
// 10 bits) and the four bytes of the colour word in memory order. The area ends with 0F FF FF FF.
class CHDChangeColorContrastCommand {
public:
    struct HDSPPixelControlInformation {
        uint16_t startPixel = 0;
        BColorInfo colors = 0;
    };
    struct HDSPLineControlInformation {
        uint16_t startLine = 0;
        uint16_t endLine = 0;
        uint8_t pixelCount = 0; // modulo 16
        std::vector<HDSPPixelControlInformation> pixels;
    };

    virtual ~CHDChangeColorContrastCommand() = default;

    // Answers the number of line records.
    uint8_t AddLineControlInformation(uint16_t startLine, uint16_t endLine);
    // Answers the line's number of pixel records, 0 for a line index out of range (nothing added).
    uint8_t AddPixelControlInformation(uint32_t lineIndex, uint16_t startPixel, BColorInfo colors);
    uint8_t GetLineControlInformationCount() const { return uint8_t(mLines.size()); }
    uint8_t GetPixelControlInformationCount(uint32_t lineIndex) const;
    // The whole parameter area, length word and end code included (also the length word's value).
    uint32_t Size() const;
    // Writes Size() bytes at out and empties the command; answers 1.
    uint32_t SetCmdData(uint8_t* out);

private:
    std::vector<HDSPLineControlInformation> mLines;
};

class CHDSPUnit {
public:
    explicit CHDSPUnit(uint8_t isNTSC);
    virtual ~CHDSPUnit();
    CHDSPUnit(const CHDSPUnit&) = delete;
    CHDSPUnit& operator=(const CHDSPUnit&) = delete;

    // Replaces the pixel data with a copy (length 0: no data). A null pointer with a length is
    // refused with kSubPicErr and the unit keeps its data.
    uint32_t SetPixelData(const void* data, uint32_t length);

    // Each adds its command to the sequence of the frame's start time; kSubPicErr when that time
    // does not fit 16 bits (nothing is added).
    uint32_t AddForcedStartCmd(uint32_t frame);
    uint32_t AddStartCmd(uint32_t frame);
    uint32_t AddStopCmd(uint32_t frame);
    // SET_COLOR from bytes 0 and 1 of the word, then SET_CONTRAST from bytes 2 and 3.
    uint32_t AddColorContrastCmd(uint32_t frame, BColorInfo colors);
    // The area starts on an even line (the top's lowest bit is cleared); kSubPicErr for coordinates
    // outside 0-4095 or an empty rectangle.
    uint32_t AddSetAreaCmd(uint32_t frame, const _RECT& area);
    // The offsets of the top-field and bottom-field lines within the pixel data; kSubPicErr when an
    // address past the header would not fit 32 bits.
    uint32_t AddDisplayAddressCmd(uint32_t frame, uint32_t topFieldOffset, uint32_t bottomFieldOffset);
    // Writes the command's parameter area and adds it; the command is empty afterwards.
    uint32_t AddChangeColorContrastCmd(uint32_t frame, CHDChangeColorContrastCommand& command);

    // The start time of a frame, not cut to 16 bits.
    uint64_t FrameToStartTime(uint32_t frame) const;

    // Unit size in bytes with the pad byte.
    uint32_t Size() const;
    // The sequence table with its pad byte.
    uint32_t CommandSize() const { return Size() - GetPixelDataLength() - HDSPUnit::kHeaderSize; }
    // The header and the next-sequence addresses; kSubPicErr when the unit passes 32 bits.
    uint32_t PreCompile();
    // Writes the unit at buffer + offset (Size() bytes) and answers the offset after the last
    // command (the pad byte, when written, follows it); 0 when the unit cannot be written.
    uint32_t FillStruct(uint8_t* buffer, uint32_t offset);
    // The whole unit, pad byte included; empty when it cannot be written.
    std::vector<uint8_t> Bytes();

    // Reads a unit back from its bytes (inspection): the unit is replaced by it. kSubPicErr, leaving
    // the unit empty, for a unit without pixel data, one cut short, an unknown command code, or a
    // sequence chain that leaves the unit or does not move forward; kOutOfMemory when memory runs out.
    // consumed, when given, receives the unit's size.
    uint32_t ReadFrom(const uint8_t* data, size_t length, size_t* consumed = nullptr);
    // The same from the file's current position (which then follows the unit).
    uint32_t ReadFrom(CStdFile& file);
    uint32_t WriteTo(CStdFile&) { return 0; }

    // The index of the sequence of a start time; with create a missing one is made first; -1 when none.
    int32_t FindSequenceIndex(uint16_t startTime, uint8_t create);
    // Inserts a sequence with the time and its end command, in time order (nothing when one exists).
    uint32_t AddSequence(uint16_t startTime);

    uint32_t GetUnitSize() const { return mUnitSize; }
    uint32_t GetDCSQTA() const { return mDCSQTA; }
    uint32_t GetPixelDataLength() const { return uint32_t(mPixelData.size()); }
    const std::vector<uint8_t>& PixelData() const { return mPixelData; }
    const std::vector<CHDDCSQ>& Sequences() const { return mSequences; }
    bool IsNTSC() const { return mIsNTSC != 0; }

private:
    uint32_t AddCmdAtFrame(uint32_t frame, tDCCmd code, const uint8_t* parameters);
    uint64_t RawSize() const;

    uint32_t mUnitSize = 0;
    uint32_t mDCSQTA = 0;
    std::vector<uint8_t> mPixelData;
    std::vector<CHDDCSQ> mSequences; // ascending start times
    uint8_t mIsNTSC;
};
