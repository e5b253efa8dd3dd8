// The cells of a title set, cut from the VOBU table of its title VOB. A new cell unit starts wherever
// the program number changes; a unit whose VOBUs carry rising VOB ids is an angle block (one angle
// per VOB id, up to nine), its angles' VOBUs interleaved in runs (interleaved units). Each unit knows
// its sector boundaries per angle, its duration and its playback time; the manager fills the cell
// address table VTS_C_ADT from them and CCellPlayInfo the cell playback and position entries of a
// program chain. The HD DVD cells (HDCompiler/CHDCellManager.h) are these classes over the HD DVD
// VOBU table, playback time and program chain.
#pragma once

#include "CoreUtils/ToolSupport/CTimeCode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CHDPGCI;
class CHDVobuTable;
class CPGCI;
class CVobuTable;
class CVtsCAdt;

// What cutting cells reads of a VOBU table: the entries, the end time, and the playback time of a
// duration in the disc's 4-byte form (PB_TIME_STRUCT, or the HD DVD HD_PB_TIME_STRUCT).
class CCellVobuSource {
public:
    virtual ~CCellVobuSource() = default;
    virtual uint32_t NumVobus() const = 0;
    virtual uint16_t VobID(uint32_t n) const = 0;
    virtual uint16_t CellID(uint32_t n) const = 0;
    virtual uint16_t ProgramNum(uint32_t n) const = 0;
    virtual uint32_t StartBlock(uint32_t n) const = 0;
    virtual uint32_t EndBlock(uint32_t n) const = 0;
    virtual uint64_t StartSCR(uint32_t n) const = 0;
    virtual uint64_t EndSCR() const = 0;
    virtual PB_TIME_STRUCT PlaybackTime(uint64_t duration) const = 0;
};

// The playback time of a duration in each table's time code.
PB_TIME_STRUCT CellPlaybackTime(const CVobuTable& table, uint64_t duration);
PB_TIME_STRUCT CellPlaybackTime(const CHDVobuTable& table, uint64_t duration);

template <class Table>
class TCellVobuSource : public CCellVobuSource {
public:
    explicit TCellVobuSource(const Table& table) : mTable(table) {}
    uint32_t NumVobus() const override { return mTable.GetNumVobus(); }
    uint16_t VobID(uint32_t n) const override { return mTable.GetVobuVobID(n); }
    uint16_t CellID(uint32_t n) const override { return mTable.GetVobuCellID(n); }
    uint16_t ProgramNum(uint32_t n) const override { return mTable.GetVobuProgramNum(n); }
    uint32_t StartBlock(uint32_t n) const override { return mTable.GetVobuStartBlock(n); }
    uint32_t EndBlock(uint32_t n) const override { return mTable.GetVobuEndBlock(n); }
    uint64_t StartSCR(uint32_t n) const override { return mTable.GetVobuStartSCR(n); }
    uint64_t EndSCR() const override { return mTable.GetEndSCR(); }
    PB_TIME_STRUCT PlaybackTime(uint64_t duration) const override { return CellPlaybackTime(mTable, duration); }

private:
    const Table& mTable;
};

class CCellAngleInfo {
public:
    static constexpr uint32_t kInitialIlus = 128;
    struct IluInfo {
        uint32_t start = 0;
        uint32_t end = 0;
        uint32_t lastVobuStart = 0;
    };

    CCellAngleInfo() = default;
    virtual ~CCellAngleInfo() = default;

    // 8 when the records cannot grow.
    uint32_t AppendIluInfo(uint32_t start, uint32_t end, uint32_t lastVobuStart);
    // Block position and the four sector fields from the records.
    void AssembleAngleInfo(unsigned char blockPosition);
    void Reset() { FreeSpace(); }
    void FreeSpace();
    uint32_t ReallocSpace();

    uint8_t mBlockPosition = 0;
    uint32_t mFirstVobuStart = 0;
    uint32_t mFirstIlvuEnd = 0;
    uint32_t mLastVobuStart = 0;
    uint32_t mLastVobuEnd = 0;
    std::vector<IluInfo> mIlus; // the first mNumIlus are used
    uint32_t mNumIlus = 0;
    uint32_t mAllocIlus = 0;
    uint16_t mVobID = 0;
};

class CCellUnit {
public:
    static constexpr uint8_t kMaxAngles = 9;

    explicit CCellUnit(unsigned short cellID) : mCellID(cellID) {}
    virtual ~CCellUnit() = default;

    static constexpr uint32_t kTooManyVobChanges = 0xC1030006u; // COMP_INTERNAL_ERR

    // The unit's interleaved units, sectors, duration and playback time; the VOBU range and the
    // angle count must be set. 0, 8 when a record could not be stored, or kTooManyVobChanges when
    // the VOB id changes more often than the angle count allows (the runs past it are left out).
    uint32_t ProcessCellUnit(const CVobuTable& table);
    uint32_t ProcessCellUnit(const CHDVobuTable& table);
    uint32_t ProcessCellUnit(const CCellVobuSource& table);
    // Appends the cell address entries of one angle, numbered from entry on.
    uint32_t FillCellAddressTable(CVtsCAdt& cAdt, unsigned short& entry, unsigned char angle) const;

    uint16_t mCellID;
    uint8_t mNumAngles = 1;
    CCellAngleInfo mAngles[kMaxAngles];
    uint32_t mFirstVobu = 0;
    uint32_t mEndVobu = 0; // exclusive
    bool mStartsNewVob = false;
    PB_TIME_STRUCT mPlaybackTime = {}; // an HD_PB_TIME_STRUCT's bytes in an HD DVD unit
    uint64_t mDuration = 0;
};

class CCellManager : public std::vector<CCellUnit*> {
public:
    static constexpr uint32_t INVALID_PTR_ERR = 0xC10C0004u;
    static constexpr uint32_t OBJECT_NOT_FOUND_ERR = 0xC10C0006u;

    explicit CCellManager(const CVobuTable& table);
    virtual ~CCellManager();
    CCellManager(const CCellManager&) = delete;
    CCellManager& operator=(const CCellManager&) = delete;

    virtual bool ContainsCellUnit(CCellUnit* unit) const;

    uint32_t FillCellAddressTable(CVtsCAdt& cAdt) const;
    long GetCellUnitIndex(CCellUnit* unit) const;
    uint32_t AddCellUnit(CCellUnit* unit);
    uint32_t InsertCellUnitAt(CCellUnit* unit, long index);
    uint32_t RemoveCellUnit(CCellUnit* unit);
    void EraseContents();

    uint16_t GetMaxVobID() const { return mMaxVobID; }
    // The first status other than 0 that cutting the cells met (8 when memory ran out,
    // CCellUnit::kTooManyVobChanges), and what it was about.
    uint32_t GetStatus() const { return mStatus; }
    const std::string& GetStatusText() const { return mStatusText; }

protected:
    // titleSet (1-based, 0 unknown) only names the title set in the status text.
    CCellManager(std::unique_ptr<CCellVobuSource> source, uint32_t titleSet);

private:
    void CreateCellUnits();

    std::unique_ptr<CCellVobuSource> mSource;
    uint32_t mTitleSet = 0;
    uint16_t mMaxVobID = 0;
    uint32_t mStatus = 0;
    std::string mStatusText;
};

class CCellPlayInfo {
public:
    explicit CCellPlayInfo(CCellUnit& unit);
    virtual ~CCellPlayInfo() = default;

    // Writes one cell entry per angle into the PGC from cellNumber on, advancing it. A DVD-Video
    // PGC holds 255 cells, an HD DVD one 511 (28-byte entries, the HD DVD playback time).
    uint32_t FillPGCCellPlaybackInfo(CPGCI& pgc, unsigned short& cellNumber) const;
    uint32_t FillPGCCellPlaybackInfo(CHDPGCI& pgc, unsigned short& cellNumber) const;

    CCellUnit& mUnit;
    uint8_t mBlockType = 0;
    uint8_t mSeamlessPlay = 0;
    uint8_t mInterleaved = 0;
    uint8_t mSTCDiscontinuity = 0;
    uint8_t mSeamlessAngle = 0;
    uint8_t mVobuStillMode = 0;
    uint8_t mAccessRestricted = 0;
    uint8_t mCellType = 0;
    uint8_t mStillTime = 0;
    uint8_t mCellCommand = 0;
    PB_TIME_STRUCT mPlaybackTime = {};
};
