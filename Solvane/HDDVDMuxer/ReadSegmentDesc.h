// Read segments: where a run of an access unit's bytes comes from when a pack is filled. A memory
// segment holds its own copy of bytes that the engine built or patched (repeated sequence headers,
// caption user data, end codes); an asset segment only counts bytes that the input stream reads
// from the source asset at its reader's position. The zero flag is kept for the input stream: when
// it reads an asset segment that has it, it hands out zeros in place of the bytes (an end code in
// the file that must not reach the disc).
//
// Segments and their lists are used by the engine's worker thread only.
#pragma once

#include <cstdint>
#include <deque>

enum EReadSegmentType : int32_t {
    eReadSegmentInMemory = 0,
    eReadSegmentInAssetFile = 1,
};

class CReadSegmentDesc {
public:
    // A memory segment copies size bytes from source (a null source with a size makes a segment of
    // zeros); an asset segment records the size only. Throws CStdException OBJECT_CREATION_ERR when
    // the copy cannot be made.
    CReadSegmentDesc(EReadSegmentType type, const void* source, uint32_t size, uint8_t zeroFlag);
    ~CReadSegmentDesc();
    CReadSegmentDesc(const CReadSegmentDesc&) = delete;
    CReadSegmentDesc& operator=(const CReadSegmentDesc&) = delete;

    // Copies min(capacity, remaining) bytes of a memory segment into buffer. 0 while bytes remain,
    // EMPTY_READ_SEGMENT_ERR when this read emptied the segment or it was empty already (nothing
    // copied), READ_FROM_ASSET_ERR for an asset segment (nothing copied).
    int32_t Read(uint8_t* buffer, uint32_t capacity, uint32_t& bytesRead);

    // The input stream reports n bytes of an asset segment as read (not below 0).
    void DecreaseRemainingSize(uint32_t n);

    EReadSegmentType GetType() const { return m_eType; }
    bool IsSegmentInAssetFile() const { return m_eType == eReadSegmentInAssetFile; }
    uint32_t GetRemainingSize() const { return m_nRemainingSize; }
    uint8_t IsZeroFill() const { return m_bZeroFlag; }

private:
    uint8_t* m_pBuffer = nullptr;
    uint8_t* m_pReadPos = nullptr;
    uint32_t m_nRemainingSize = 0;
    EReadSegmentType m_eType;
    uint8_t m_bZeroFlag = 0;
};

// The owned segments of one access unit, in reading order.
class CReadSegmentDescList : public std::deque<CReadSegmentDesc*> {
public:
    CReadSegmentDescList() = default;
    virtual ~CReadSegmentDescList();
    CReadSegmentDescList(const CReadSegmentDescList&) = delete;
    CReadSegmentDescList& operator=(const CReadSegmentDescList&) = delete;

    // Appends a non-null segment (the list owns it from then on).
    void AddSegment(CReadSegmentDesc* segment);
    // The remaining bytes of all segments.
    uint32_t GetTotalSizeInBytes() const;
    void DeleteAll();
};
