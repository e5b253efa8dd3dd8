// The VOBUs of one multiplexed program stream: first block (2048-byte blocks from the stream's
// start), start SCR (27 MHz, from the stream's first SCR), VOB, cell and program of each. The VOB
// writer fills it; the cell, address-map and time-map builders read it; the VOB data cache keeps it
// in its archive ("VOB_DATA.LAY") as a chunk 'TBOV' of 18-byte entries. The entries, their lookups
// and the chunk are the ones the HD DVD table has too (Compiler/VobuTableChunk.h); the frame rates
// (30000/1001 for 29.97) and the answers to an index past the count are this table's.
//
// In a multi-angle stream the angles' VOBUs are interleaved: several entries may share a start SCR,
// so a VOBU ends at the first later entry with a greater start SCR (or at the table's end SCR).
#pragma once

#include "Compiler/VobuTableChunk.h"
#include "CoreUtils/ToolSupport/CTimeCode.h"

#include <cstdint>

class CArchiver;

class CVobuTable {
public:
    static constexpr uint32_t kArchiveChunkID = VobuTableChunk::kChunkID;
    static constexpr uint32_t kArchiveError = 0xC10C0007; // ARCHIVE_ERROR
    static constexpr uint32_t kOutOfMemory = 8;
    static constexpr uint32_t kInitialCapacity = VobuTableChunk::kInitialCapacity;
    // The most VOBUs a table holds: a title set's VOBs are at most nine files of 1 GB, and every VOBU
    // takes at least one 2048-byte block of them (its navigation pack). An append past it answers 8.
    static constexpr uint32_t kMaxVobus = 9 * ((1u << 30) / 2048);

    using Entry = VobuEntry;

    // Drop-frame formats are kept as their non-drop twins (same rate).
    explicit CVobuTable(ETimeCodeFormat format);
    virtual ~CVobuTable();
    CVobuTable(const CVobuTable&) = delete;
    CVobuTable& operator=(const CVobuTable&) = delete;

    uint32_t AppendVobu(uint32_t startBlock, uint64_t startSCR, uint16_t vobID, uint16_t cellID, uint16_t program);
    uint32_t AppendVobuAtFrame(uint32_t startBlock, uint32_t startFrame, uint16_t vobID, uint16_t cellID,
                               uint16_t program);
    void SetTotalFrames(uint32_t frames);

    uint32_t GetNumVobus() const { return mEntries.Count(); }
    uint32_t GetCapacity() const { return mEntries.Capacity(); }
    uint32_t GetMaxVobus() const { return mEntries.MaxCount(); }
    uint64_t GetEndSCR() const { return mEntries.EndSCR(); }
    void SetEndSCR(uint64_t scr) { mEntries.SetEndSCR(scr); }
    uint32_t GetTotalBlocks() const { return mEntries.TotalBlocks(); }
    void SetTotalBlocks(uint32_t blocks) { mEntries.SetTotalBlocks(blocks); }
    ETimeCodeFormat GetTimeCodeFormat() const { return mFormat; }

    uint32_t GetVobuStartBlock(uint32_t i) const { return entry(i).nStartBlock; }
    uint64_t GetVobuStartSCR(uint32_t i) const { return entry(i).nStartSCR; }
    uint16_t GetVobuVobID(uint32_t i) const { return entry(i).nVobID; }
    uint16_t GetVobuCellID(uint32_t i) const { return entry(i).nCellID; }
    uint16_t GetVobuProgramNum(uint32_t i) const { return entry(i).nProgramNum; }
    uint32_t GetVobuEndBlock(uint32_t i) const;
    // The SCR at which VOBU i ends.
    uint64_t GetVobuEndSCR(uint32_t i) const;
    uint32_t GetVobuStartFrame(uint32_t i) const;
    uint32_t GetTotalFrames() const;

    // The VOBU that contains scr; the count when none does (reported as an assertion).
    uint32_t GetIndexAtSCR(uint64_t scr) const;
    // The last VOBU that ends at or before scr.
    uint32_t GetStopIndexAtSCR(uint64_t scr) const;

    // Appends other's entries shifted by this table's blocks and end SCR; 8 when memory runs out or the
    // joined table would hold more than kMaxVobus (the table is then as before).
    uint32_t AppendVobuTable(const CVobuTable& other);
    uint32_t CopyFrom(const CVobuTable& other);

    uint32_t Save(CArchiver& archiver) const;
    // 0xC10C0007 with the table unchanged when the next chunk is not a VOBU table or is cut short.
    uint32_t Load(CArchiver& archiver);

    // Frames and SCR at the exact rate of the format.
    static uint64_t FramesToSCR(uint64_t frames, ETimeCodeFormat format);
    static uint64_t SCRToFrames(uint64_t scr, ETimeCodeFormat format);
    static double FrameRate(ETimeCodeFormat format);
    // Whole seconds of a 27 MHz length in the format's own time code (its frames, rounded as
    // (rate × length + 0.49), through CTimeCode).
    static int64_t WholeSeconds(uint64_t scr, ETimeCodeFormat format);

private:
    // False, after an assertion, for an index at or past the count.
    bool checked(uint32_t i) const;
    const Entry& entry(uint32_t i) const;

    VobuEntries mEntries;
    ETimeCodeFormat mFormat;
};

// The time a cell over the table's VOBUs first..last plays, asked for over [startSCR, endSCR): from where
// its first VOBU starts to where the VOBU after its last one starts (endSCR when its last VOBU is the
// table's last). A cell split inside a VOB (a menu's loop point) begins and ends at VOBU boundaries, and
// its playback time is theirs. For the DVD-Video and the HD DVD tables alike.
template <class Table>
uint64_t CellPlaySCR(const Table& table, uint32_t first, uint32_t last, uint64_t endSCR)
{
    const uint64_t start = table.GetVobuStartSCR(first);
    uint64_t end = endSCR;
    if (last + 1 < table.GetNumVobus() && table.GetVobuStartSCR(last + 1) <= endSCR)
        end = table.GetVobuStartSCR(last + 1);
    return end > start ? end - start : 0;
}
