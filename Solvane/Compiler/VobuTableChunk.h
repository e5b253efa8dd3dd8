// What the DVD-Video VOBU table (CVobuTable) and the HD DVD one (CHDVobuTable) share: the entry, the
// entry array with the stream's totals (growth, the time range of an entry, the lookup by time,
// joining, copying) and the archive chunk. Each table keeps its own frame rates, its own checks of
// an index and its own answers to a broken precondition.
//
// The archive chunk: 'TBOV', then the entry count (4 bytes), end SCR (8), total blocks (4), time-code
// format (2) and the entries, 18 bytes each (start block 4, start SCR 8, VOB 2, cell 2, program 2), all
// big-endian. A saved table of n entries takes 16 + 18 + 18 n bytes. Loading never hands out half a
// table: the entries are read into a fresh array, which replaces the old one only when the whole
// chunk was read.
#pragma once

#include "CoreUtils/ToolSupport/CTimeCode.h"

#include <cstddef>
#include <cstdint>
#include <tuple>

class CArchiver;

// One VOBU: its first block (the block of its navigation pack) from the stream's first block, its start
// time in 27 MHz units from the stream's start, and its VOB, cell and program.
struct VobuEntry {
    uint32_t nStartBlock = 0;
    uint64_t nStartSCR = 0;
    uint16_t nVobID = 0;
    uint16_t nCellID = 0;
    uint16_t nProgramNum = 0;
};

namespace VobuTableChunk {

constexpr uint32_t kChunkID = 0x54424F56; // "TBOV"
constexpr uint32_t kArchiveError = 0xC10C0007;
constexpr uint32_t kOutOfMemory = 8;
constexpr uint32_t kInitialCapacity = 128;
constexpr uint32_t kEntryBytes = 18;
constexpr uint16_t kLastFormat = 10; // the last time-code format a table is kept in

// A drop-frame format as its non-drop twin of the same rate (1 as 0, 3 as 2, 7 as 6, 9 as 8).
ETimeCodeFormat WithoutDropFrame(ETimeCodeFormat format);
// A frame count through a time code of the format and back, as every frame count of a disc is (a
// negative count is none).
uint64_t ThroughTimeCode(int64_t frames, ETimeCodeFormat format);

} // namespace VobuTableChunk

class VobuEntries {
public:
    // Room for count entries in place of old, as std::realloc gives it; null when it cannot be had.
    using Reallocate = VobuEntry* (*)(VobuEntry* old, size_t count);

    // A table never holds more than maxCount entries.
    explicit VobuEntries(Reallocate reallocate, uint32_t maxCount = UINT32_MAX);
    ~VobuEntries();
    VobuEntries(const VobuEntries&) = delete;
    VobuEntries& operator=(const VobuEntries&) = delete;

    uint32_t Count() const { return mCount; }
    uint32_t Capacity() const { return mCapacity; }
    uint32_t MaxCount() const { return mMaxCount; }
    // Entry i, i below the count (the tables check it first).
    const VobuEntry& operator[](uint32_t i) const { return mEntries[i]; }
    VobuEntry& operator[](uint32_t i) { return mEntries[i]; }

    uint64_t EndSCR() const { return mEndSCR; }
    void SetEndSCR(uint64_t scr) { mEndSCR = scr; }
    uint32_t TotalBlocks() const { return mTotalBlocks; }
    void SetTotalBlocks(uint32_t blocks) { mTotalBlocks = blocks; }

    // Room for count entries: with no array max(count, 128), else twice the capacity (or count when that
    // is more), never more than the most entries the table holds. False, the entries unchanged, when
    // the room cannot be had or count is past that most.
    bool Reserve(uint64_t count);
    // False, nothing appended, when the array cannot grow.
    bool Append(const VobuEntry& entry);
    // Frees the entries (count and capacity 0); the totals stay.
    void Free();

    // The next entry's start block − 1; for the last entry the total blocks − 1.
    uint32_t EndBlock(uint32_t i) const;
    // The end of entry i's time range: the start of the first later entry that starts later (the entries
    // of other angles of an interleaved block pass over), or the end SCR.
    uint64_t RangeEnd(uint32_t i) const;
    // The first entry whose time range holds scr; the count when none does.
    uint32_t IndexAtSCR(uint64_t scr) const;

    // Appends other's entries (this table itself too) shifted by this table's blocks and end SCR, then
    // adds other's totals. False, the table unchanged, when the entries cannot grow.
    bool AppendShifted(const VobuEntries& other);
    // Other's entries and totals in place of these; false (then no entries, totals 0) when they do not fit.
    bool CopyFrom(const VobuEntries& other);

    void Save(CArchiver& archiver, uint16_t format) const;
    struct Loaded {
        uint32_t result = VobuTableChunk::kArchiveError; // 0, kArchiveError or kOutOfMemory
        bool ownChunk = false; // the chunk at the position was a VOBU table's
        uint16_t format = 0;
    };
    // Reads the chunk at the archive's position. On success its entries and totals replace these; on a
    // failure nothing changes.
    Loaded Load(CArchiver& archiver);

private:
    Reallocate mReallocate;
    uint32_t mMaxCount;
    uint32_t mCount = 0;
    uint32_t mCapacity = 0;
    VobuEntry* mEntries = nullptr;
    uint64_t mEndSCR = 0;
    uint32_t mTotalBlocks = 0;
};
