// The VOBU table of one multiplexed HD DVD stream (an EVO file, a menu, transition or jacket-picture
// stream): one entry per VOBU in disc order (start block from the stream's first block, start time in
// 27 MHz units from the stream's start, VOB, cell and program), the stream's length in blocks, its end
// time and the time-code format that turns frame counts into times and back.
//
// The multiplexer fills it while it writes; the HD DVD compiler owns it, reads it afterwards for the
// cell, time-map and address-map tables, joins and copies tables and keeps them in its checksum
// records as archive chunks ('TBOV'). The entries, their growth, the lookup by time, joining, copying
// and the chunk are the DVD-Video table's (Compiler/VobuTableChunk.h); the frame rates (30 / 1.001 for
// 29.97), the end of a VOBU's last frame and the answers to a broken precondition are this table's.
//
// In a multi-angle stream the angles' VOBUs are interleaved in disc order, so start times repeat: a
// VOBU lasts until the first later entry that starts later. The lookups by time are built for that.
//
// A failed check (an entry index at or past the count, a table appended to itself, a time that no entry
// covers) is logged as an assertion and answered without touching memory outside the entries: an empty
// entry (all 0) for an index, kFailedCheck for the append, kNoIndex for a lookup.
// One thread uses a table at a time.
#pragma once

#include "Compiler/VobuTableChunk.h"
#include "CoreUtils/ToolSupport/CTimeCode.h"

#include <cstdint>

class CArchiver;

// One VOBU (Compiler/VobuTableChunk.h: the entry of the DVD-Video table too).
using HD_VOBU_INFO_STRUCT = VobuEntry;

class CHDVobuTable {
public:
    static constexpr uint32_t kArchiveError = 0xC10C0007; // ARCHIVE_ERROR
    static constexpr uint32_t kOutOfMemory = 8;
    static constexpr uint32_t kFailedCheck = 0xC10C0006; // OBJECT_NOT_FOUND_ERR: a broken precondition
    static constexpr uint32_t kNoIndex = 0xFFFFFFFF;      // a time that no entry covers

    // Drop-frame formats are kept as their non-drop twins (1 as 0, 3 as 2, 7 as 6, 9 as 8). The table
    // holds at most maxVobus entries (an append past it answers 8).
    explicit CHDVobuTable(ETimeCodeFormat format = kTimeCode2997, uint32_t maxVobus = UINT32_MAX);
    virtual ~CHDVobuTable();
    CHDVobuTable(const CHDVobuTable&) = delete;
    CHDVobuTable& operator=(const CHDVobuTable&) = delete;

    void SetTCFormat(ETimeCodeFormat format);
    ETimeCodeFormat GetTCFormat() const { return mTCFormat; }

    // 0, or 8 when the entries cannot grow (the table is then unchanged).
    uint32_t AppendVobu(uint32_t startBlock, uint64_t startSCR, uint16_t vobID, uint16_t cellID, uint16_t program);
    uint32_t AppendVobu(uint32_t startBlock, uint32_t startFrame, uint16_t vobID, uint16_t cellID, uint16_t program);
    uint32_t AppendVobuAtFrame(uint32_t startBlock, uint32_t startFrame, uint16_t vobID, uint16_t cellID,
                               uint16_t program)
    {
        return AppendVobu(startBlock, startFrame, vobID, cellID, program);
    }
    // Overwrites entry n; kFailedCheck (nothing written) for n at or past the count.
    uint32_t SetVobu(uint32_t n, uint32_t startBlock, uint64_t startSCR, uint16_t vobID, uint16_t cellID,
                     uint16_t program);
    uint32_t SetVobu(uint32_t n, uint32_t startBlock, uint32_t startFrame, uint16_t vobID, uint16_t cellID,
                     uint16_t program);
    // Entry n, valid until the table next grows or is emptied; null for n at or past the count.
    const HD_VOBU_INFO_STRUCT* GetVobuInfo(uint32_t n) const;

    uint32_t GetNumVobus() const { return mVobuInfo.Count(); }
    uint32_t GetMaxVobus() const { return mVobuInfo.MaxCount(); }
    uint32_t GetAllocVobus() const { return mVobuInfo.Capacity(); }
    uint32_t GetTotalBlocks() const { return mVobuInfo.TotalBlocks(); }
    void SetTotalBlocks(uint32_t blocks) { mVobuInfo.SetTotalBlocks(blocks); }
    uint64_t GetEndSCR() const { return mVobuInfo.EndSCR(); }
    void SetEndSCR(uint64_t scr) { mVobuInfo.SetEndSCR(scr); }
    void SetTotalFrames(uint32_t frames) { mVobuInfo.SetEndSCR(FramesToSCR(frames)); }
    uint32_t GetTotalFrames() const { return SCRToFrames(mVobuInfo.EndSCR()); }

    // Free the entries (count and capacity 0); the totals and the format stay. Answer 0.
    uint32_t Clear();
    uint32_t FreeSpace() { return Clear(); }
    // One growth step of AppendVobu: 0, or 8 when the entries cannot grow.
    uint32_t ReallocSpace();

    // ---- Per entry (n below the count) ----
    uint32_t GetVobuStartBlock(uint32_t n) const { return Entry(n).nStartBlock; }
    uint64_t GetVobuStartSCR(uint32_t n) const { return Entry(n).nStartSCR; }
    uint16_t GetVobuVobID(uint32_t n) const { return Entry(n).nVobID; }
    uint16_t GetVobuCellID(uint32_t n) const { return Entry(n).nCellID; }
    uint16_t GetVobuProgramNum(uint32_t n) const { return Entry(n).nProgramNum; }
    // The next entry's start block − 1; for the last entry the total blocks − 1.
    uint32_t GetVobuEndBlock(uint32_t n) const;
    uint32_t GetNumVobuBlocks(uint32_t n) const;
    // The plain difference to the next entry's start time (also across angles); the last entry's to
    // the end time.
    uint64_t GetNumVobuSCRs(uint32_t n) const;
    // To the start of the first later entry that starts later (or the end time).
    uint64_t GetVobuSCRLength(uint32_t n) const;
    // The time of the VOBU's last frame: the next entry's start (or the end time) less one frame.
    uint64_t GetVobuEndSCR(uint32_t n) const;
    uint32_t GetVobuStartFrame(uint32_t n) const { return SCRToFrames(Entry(n).nStartSCR); }
    uint32_t GetVobuEndFrame(uint32_t n) const { return SCRToFrames(GetVobuEndSCR(n)); }
    uint32_t GetNumVobuFrames(uint32_t n) const { return SCRToFrames(GetNumVobuSCRs(n)); }

    // ---- Lookups ----
    // The last entry that starts at or before the block (0 before the first entry or when empty).
    uint32_t GetIndexAtBlock(uint32_t block) const;
    // The first entry whose time range holds the time; kNoIndex (logged) when none does.
    uint32_t GetIndexAtSCR(uint64_t scr) const;
    // The entry at which a range ending at the time stops; kNoIndex (logged) on an empty table.
    uint32_t GetStopIndexAtSCR(uint64_t scr) const;
    uint32_t GetIndexAtFrame(uint32_t frame) const { return GetIndexAtSCR(FramesToSCR(frame)); }
    uint32_t GetStopIndexAtFrame(uint32_t frame) const { return GetStopIndexAtSCR(FramesToSCR(frame)); }

    // ---- Whole tables ----
    // Appends the other's entries shifted by this table's blocks and end time, then adds the totals.
    // 0, or 8 (the table unchanged) when the entries cannot grow.
    uint32_t AppendVobuTable(const CHDVobuTable& other);
    uint32_t CopyFrom(const CHDVobuTable& other);
    // The entries of the first angle (each that starts later than the one taken before) and the totals.
    uint32_t CopyToSingleAngleVobuTable(CHDVobuTable& destination) const;

    uint32_t Save(CArchiver& archiver) const;
    // 0; kArchiveError for another chunk (the table untouched); kArchiveError for a chunk cut short or
    // damaged and 8 for entries that cannot be allocated, both leaving the table without entries.
    uint32_t Load(CArchiver& archiver);

    // The table's frame-to-time and time-to-frame rules.
    uint64_t FramesToSCR(uint32_t frames) const;
    uint32_t SCRToFrames(uint64_t scr) const;

private:
    const HD_VOBU_INFO_STRUCT& Entry(uint32_t n) const;
    bool CheckIndex(uint32_t n) const;

    VobuEntries mVobuInfo; // with the totals
    ETimeCodeFormat mTCFormat = kTimeCode2997;
};
