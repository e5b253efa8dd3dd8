// The HD DVD highlight record (HD_HLI_STRUCT, 9780 bytes) of one fed highlight item, with the state
// of reading it out: the subpicture input keeps one per fed item and hands it out in consecutive
// pieces, one per highlight pack. The record is not part of a navigation pack.
#pragma once

#include "HDDVDMuxer/NavPackFiles/NavPackBase.h"

struct HDAUX_DATA_FEED_STRUCT;

class CHliData : public CNavPackBase {
public:
    static constexpr uint32_t kSize = 9780;
    // Three colour blocks of 2048 bytes after the 84-byte general part, each with two tables of 256
    // three-byte entries (luma, two chroma) at block offsets 0 and 1024.
    static constexpr uint32_t kColourBlocks = 84;
    static constexpr uint32_t kColourBlockSize = 2048;
    static constexpr uint32_t kColourTableOffset = 1024;
    static constexpr uint32_t kColourEntries = 256;
    static constexpr uint32_t kButtons = 6228;

    CHliData() { CHliData::Init(); }
    // From a fed highlight item: the record (colours brought into video range), its start time and cell,
    // and the whole record to read. An item shorter than a record leaves it as Init made it.
    explicit CHliData(const HDAUX_DATA_FEED_STRUCT* feed);
    void Init() override;
    uint32_t Size() const override { return kSize; }
    uint8_t* Dump(void* out) const override { return NavBytes::DumpBytes(out, m_b, kSize); }
    // The record bytes (colours brought into range); the read state stays.
    const uint8_t* CopyFrom(const void* source);
    // Copies the next at most maxCount bytes to out and reports their count; 0 once all are read.
    int32_t Read(uint8_t* out, uint32_t maxCount, uint32_t& count);
    // Luma entries into 16..235, chroma into 16..240.
    void ValidateMinMaxValue();
    // Record bytes and read state (the same read position).
    CHliData& operator=(const CHliData& other);

    uint64_t GetStartPTS() const { return m_nStartPTS; }
    uint32_t GetTotalSize() const { return m_nTotalSize; }
    uint32_t GetRemainSize() const { return m_nRemainSize; }
    void SetIndex(uint32_t index) { m_nIndex = index; }
    uint32_t GetIndex() const { return m_nIndex; }
    uint16_t GetCellID() const { return m_nCellID; }
    const uint8_t* Bytes() const { return m_b; }

private:
    uint8_t m_b[kSize] = {};
    uint64_t m_nStartPTS = 0; // 27 MHz
    uint32_t m_nTotalSize = 0;
    uint32_t m_nRemainSize = 0;
    uint32_t m_nIndex = 0;
    uint16_t m_nCellID = 0;
    uint32_t m_nReadPos = 0; // from the start of the record
};
