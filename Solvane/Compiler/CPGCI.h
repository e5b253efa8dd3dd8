// One program chain in the byte layout of the disc: the 236-byte general information PGC_GI, the
// command table PGC_CMDT, the program map PGC_PGMAP, the cell playback table C_PBIT and the cell
// position table C_POSIT. The compile steps fill it; PreCompile settles the start addresses; the
// owning table writes it with Size and WriteTo. Every field is kept in disc (big-endian) order.
#pragma once

#include "Compiler/CDVDClass.h"
#include "CoreUtils/ToolSupport/CTimeCode.h"

#include <array>
#include <cstdint>
#include <vector>

class CVobuTable;

// The general information record, byte for byte as on disc.
struct PGC_GI {
    static constexpr uint32_t kSize = 236;
    // Field offsets.
    static constexpr uint32_t kNumPrograms = 0x02, kNumCells = 0x03, kPlaybackTime = 0x04, kUOP = 0x08,
                              kAudioControl = 0x0C, kSubpictureControl = 0x1C, kNextPGC = 0x9C, kPrevPGC = 0x9E,
                              kGoUpPGC = 0xA0, kPlaybackMode = 0xA2, kStillTime = 0xA3, kPalette = 0xA4,
                              kCommandTable = 0xE4, kProgramMap = 0xE6, kCellPlayback = 0xE8, kCellPosition = 0xEA;
    uint8_t bytes[kSize] = {};
};

// One 8-byte navigation command as it goes to disc.
using NAV_CMD = std::array<uint8_t, 8>;

// 16 palette entries of 4 bytes: 0, Y, Cr, Cb.
struct PGC_SP_PLTSET_STRUCT {
    uint8_t entries[16][4] = {};
};

class CPGC_CMDT : public CDVDClass {
public:
    static constexpr uint32_t kSlots = 128;
    static constexpr uint32_t kHeaderSize = 8;

    uint32_t WriteTo(CStdFile& file) override;
    uint32_t PreCompile() override;
    uint32_t Size() override;
    using CDVDClass::ReadFrom;
    uint32_t ReadFrom(CStdFile& file, const PGC_GI& gi);
    void CopyFrom(const CPGC_CMDT& other);

    uint16_t NumPre() const { return IfoBytes::Get16(mHeader); }
    uint16_t NumPost() const { return IfoBytes::Get16(mHeader + 2); }
    uint16_t NumCell() const { return IfoBytes::Get16(mHeader + 4); }
    // Counts above the 128 slots of an area are kept at 128.
    void SetNumPre(uint16_t n) { IfoBytes::Put16(mHeader, std::min<uint16_t>(n, kSlots)); }
    void SetNumPost(uint16_t n) { IfoBytes::Put16(mHeader + 2, std::min<uint16_t>(n, kSlots)); }
    void SetNumCell(uint16_t n) { IfoBytes::Put16(mHeader + 4, std::min<uint16_t>(n, kSlots)); }
    uint32_t NumCommands() const { return uint32_t(NumPre()) + NumPost() + NumCell(); }

    uint8_t mHeader[kHeaderSize] = {}; // pre, post, cell counts, end address
    NAV_CMD mPre[kSlots] = {};
    NAV_CMD mPost[kSlots] = {};
    NAV_CMD mCell[kSlots] = {};
};

class CPGC_PGMAP : public CDVDClass {
public:
    CPGC_PGMAP() { SetNumPrograms(0); }
    void SetNumPrograms(uint8_t n);
    void SetMapEntry(uint8_t program, uint8_t cell);
    uint8_t NumPrograms() const { return mLength; }
    uint8_t Entry(uint8_t program) const { return program < mLength ? mMap[program] : 0; }
    void CopyFrom(const CPGC_PGMAP& other);
    uint32_t WriteTo(CStdFile& file) override;
    uint32_t Size() override; // the entries and the pad byte of an odd count
    using CDVDClass::ReadFrom;
    uint32_t ReadFrom(CStdFile& file, const PGC_GI& gi);

private:
    std::vector<uint8_t> mMap; // always one more than mLength: the pad byte, zero
    uint8_t mLength = 0;
};

// Records of a fixed size, counted by a 16-bit number.
template <uint32_t RecordSize, uint32_t CountOffset>
class CPGCRecordTable : public CDVDClass {
public:
    // Resizes (new records zero, old ones kept; 0 frees); 8 when memory cannot be had (unchanged).
    uint32_t SetNumCells(uint16_t n);
    uint16_t GetNumCells() const { return mCount; }
    uint8_t* Record(uint16_t i) { return i < mCount ? mRecords.data() + size_t(i) * RecordSize : nullptr; }
    const uint8_t* Record(uint16_t i) const { return i < mCount ? mRecords.data() + size_t(i) * RecordSize : nullptr; }
    void CopyFrom(const CPGCRecordTable& other)
    {
        mRecords = other.mRecords;
        mCount = other.mCount;
    }
    uint32_t WriteTo(CStdFile& file) override;
    uint32_t Size() override { return RecordSize * mCount; }
    using CDVDClass::ReadFrom;
    uint32_t ReadFrom(CStdFile& file, const PGC_GI& gi);

private:
    std::vector<uint8_t> mRecords;
    uint16_t mCount = 0;
};

class CC_PBIT : public CPGCRecordTable<24, PGC_GI::kNumCells> {};
class CC_POSIT : public CPGCRecordTable<4, PGC_GI::kNumCells> {};

class CPGCI : public CDVDClass {
public:
    static constexpr uint32_t kCommandTableStart = 0x00EC;
    // Set by the build controller for the whole process: true for a 625/50 project.
    static bool mIsPALSystem;

    CPGCI();

    uint32_t ReadFrom(CStdFile& file) override;
    uint32_t WriteTo(CStdFile& file) override;
    uint32_t PreCompile() override;
    uint32_t Size() override;

    void SetNumPrograms(uint8_t n);
    void SetNumCells(uint16_t n);
    // Fills cell cellNum (0-based) from the VOBU table; vobId and cellId are 0-based. 0, or the
    // status of a broken precondition (no table, no such cell, an end at frame 0), nothing written.
    uint32_t InitCell(uint16_t vobId, uint16_t cellId, uint16_t cellNum, const CVobuTable* vobuTable, uint64_t startSCR,
                      uint64_t endSCR, ETimeCodeFormat format, uint8_t stillTime);
    void InitCellCommand(uint16_t cellNum, uint16_t cmdNum);
    void SetupStill(const PGC_SP_PLTSET_STRUCT& palette, const PB_TIME_STRUCT& time, uint32_t startSector,
                    uint32_t endSector, uint16_t vobId, uint8_t stillTime);
    void SetUOP(uint32_t mask);
    void SetNumAudioTracks(uint8_t numTracks, uint32_t mask);
    void SetNumSubTitleTracks(uint8_t numTracks, uint32_t mask);
    void SetSubTitleTrackStreamNumber(uint8_t trackNum, uint8_t stream4x3, uint8_t streamWide, uint8_t streamLetterbox,
                                      uint8_t streamPanScan);
    void CopyTrackProps(CPGCI& other) const;
    void InstallPGCStillTime(uint8_t seconds) { mGI.bytes[PGC_GI::kStillTime] = seconds; }
    void InitPalette(const PGC_SP_PLTSET_STRUCT& palette);
    void InstallNextPGC(uint16_t pgc) { IfoBytes::Put16(mGI.bytes + PGC_GI::kNextPGC, uint16_t(pgc + 1)); }
    void InstallPrevPGC(uint16_t pgc) { IfoBytes::Put16(mGI.bytes + PGC_GI::kPrevPGC, uint16_t(pgc + 1)); }
    void InstallGoUpPGC(uint16_t pgc) { IfoBytes::Put16(mGI.bytes + PGC_GI::kGoUpPGC, uint16_t(pgc + 1)); }
    void SetPlaybackTime(const PB_TIME_STRUCT& time);
    void CopyFrom(const CPGCI& other);
    void CopyPGCCommands(const CPGCI& other) { mCmdt.CopyFrom(other.mCmdt); }

    uint8_t NumPrograms() const { return mGI.bytes[PGC_GI::kNumPrograms] & 0x7F; }
    uint8_t NumCells() const { return mGI.bytes[PGC_GI::kNumCells]; }

    PGC_GI mGI;
    CPGC_CMDT mCmdt;
    CPGC_PGMAP mPgmap;
    CC_PBIT mCPbit;
    CC_POSIT mCPosit;

private:
    uint32_t ProgramMapBytes() const { return (uint32_t(mPgmap.NumPrograms()) + 1) & ~1u; }
};
