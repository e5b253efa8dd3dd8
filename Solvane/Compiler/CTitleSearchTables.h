// Where the titles are and who may watch them: TT_SRPT of VIDEO_TS.IFO (every title of the disc with
// its title set, number in the set, chapter and angle counts and start sector), VTS_PTT_SRPT of a
// title set's IFO (the PGC and program of every chapter of each of the set's titles) and PTL_MAIT of
// VIDEO_TS.IFO (the parental-level masks, for one country).
#pragma once

#include "Compiler/CDVDClass.h"

#include <cstdint>
#include <vector>

class CTTSrpt : public CDVDClass {
public:
    static constexpr uint32_t kHeaderSize = 8, kEntrySize = 12;

    CTTSrpt() : CTTSrpt(kEntrySize) {}

    uint32_t ReadFrom(CStdFile& file) override;
    uint32_t WriteTo(CStdFile& file) override;
    uint32_t PreCompile() override;
    uint32_t Size() override;

    void SetNumSRPs(uint16_t n) { IfoBytes::Put16(mHeader, n); }
    uint16_t GetNumSRPs() const { return IfoBytes::Get16(mHeader); }
    // Zeroed entries for the stored title count; 8 when memory runs out.
    uint32_t AllocSRPs();
    void SetSRP(uint16_t srpNum, uint8_t vtsNum, uint8_t vtsTitleNum, uint32_t startSector, uint16_t chapters,
                uint8_t angles, uint16_t ptlIdFld, bool multiPGC, uint32_t buttons, bool shortTitle, bool noCellJumps);
    const uint8_t* SRP(uint16_t i) const { return const_cast<CTTSrpt*>(this)->Entry(i); }
    // The title-type byte of a search pointer.
    static uint8_t TitleType(bool multiPGC, bool hasButtons, bool shortTitle, bool noCellJumps);

    uint8_t mHeader[kHeaderSize] = {};

protected:
    // The HD DVD table (HDCompiler/CHDVmgiTables.h) has the same header and 16-byte pointers.
    explicit CTTSrpt(uint32_t entrySize) : mEntrySize(entrySize) {}
    // Pointer i, null past the allocated count.
    uint8_t* Entry(uint16_t i) { return i < mEntries.size() / mEntrySize ? &mEntries[size_t(i) * mEntrySize] : nullptr; }

private:
    uint32_t mEntrySize;
    std::vector<uint8_t> mEntries;
};

class CPTTSrpt : public CDVDClass {
public:
    uint32_t ReadFrom(CStdFile& file) override;
    uint32_t WriteTo(CStdFile& file) override;
    uint32_t PreCompile() override;
    uint32_t Size() override;

    // count title units with zero chapters; 8 when memory runs out.
    uint32_t SetTTuSRPs(uint16_t count);
    uint32_t AllocTTuSRPs();
    // Unit ttu gets chapters entries: PGC pgc + 1, programs 1 to chapters.
    uint32_t SetPttSRPs(uint16_t ttu, uint16_t pgc, uint16_t chapters);
    // Entries for the unit's stored chapter count: PGC 1, programs 1 …
    uint32_t AllocPttSRPs(uint16_t ttu);
    uint16_t GetNumPtts(uint16_t ttu) const { return ttu < mUnits.size() ? mUnits[ttu].numPtts : 0; }
    uint16_t GetNumTTUs() const { return IfoBytes::Get16(mHeader); }
    void FreePttSRPs(uint16_t ttu);
    void FreeSpace();
    // Chapter k of unit ttu: PGC and program number.
    uint16_t GetPgcn(uint16_t ttu, uint16_t k) const;
    uint8_t GetPgn(uint16_t ttu, uint16_t k) const;

    uint8_t mHeader[8] = {};
    std::vector<uint32_t> mTTUIntPointer;

private:
    struct Unit {
        uint16_t numPtts = 0;
        std::vector<uint8_t> entries; // 4 bytes each: PGC number, 0, program number
    };
    std::vector<Unit> mUnits;
};

class CPtlMait : public CDVDClass {
public:
    static constexpr uint8_t kLevels = 8;

    uint32_t ReadFrom(CStdFile& file) override;
    uint32_t WriteTo(CStdFile& file) override;
    uint32_t PreCompile() override;
    uint32_t Size() override;

    // n title sets: masks for the video manager and each of them.
    uint32_t SetNumVTSTitles(uint8_t n);
    // Level 0 without a temporary check disables the table.
    void SetPTL(uint8_t level, bool temporaryCheck);
    void SetLevel(uint8_t level, uint16_t mask);
    uint16_t GetMask(uint8_t level, uint8_t column) const;
    bool IsEnabled() const { return mEnabled; }
    // The parental ID field of titles and PGCs of a rating level.
    static uint16_t GetIDFld(uint8_t level, bool temporaryCheck);

    uint8_t mHeader[16] = {};

private:
    bool mEnabled = false;
    uint8_t mNumVTSs = 0;
    std::vector<uint16_t> mLvli; // row r (level 8 - r), column c at r * (n + 1) + c
};
