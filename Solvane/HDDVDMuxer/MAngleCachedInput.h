// The cache of an input stream in an interleaved angle block: the main reader stores every block of
// non-video bytes it reads, and the secondary readers (one per further angle) replay exactly those
// blocks, in the same order and sizes, instead of reading the source again.
// Used by the engine's worker thread only.
#pragma once

#include <cstdint>
#include <deque>

class CCachedInputElement {
public:
    // Copies size bytes; without memory the element is empty (size 0, offset 0).
    CCachedInputElement(const uint8_t* bytes, uint32_t size, uint64_t globalStartOffset);
    virtual ~CCachedInputElement();
    CCachedInputElement(const CCachedInputElement&) = delete;
    CCachedInputElement& operator=(const CCachedInputElement&) = delete;

    // Copies min(n, block size) bytes and answers that count; n should be the block size.
    uint32_t ReadCachedData(uint8_t* buffer, uint32_t n) const;
    uint64_t GetGlobalStartOffset() const { return m_nGlobalStartOffset; }
    uint32_t GetCachedSize() const { return m_nSize; }

private:
    uint64_t m_nGlobalStartOffset = 0;
    uint32_t m_nSize = 0;
    uint8_t* m_pData = nullptr;
};

class CMAngleCachedInput {
public:
    CMAngleCachedInput() = default;
    virtual ~CMAngleCachedInput();
    CMAngleCachedInput(const CMAngleCachedInput&) = delete;
    CMAngleCachedInput& operator=(const CMAngleCachedInput&) = delete;

    // Stores a copy of n bytes as the next block at the current global offset; stored = n. Throws
    // CStdException 8 when the block cannot be kept.
    int32_t StoreInCache(const uint8_t* bytes, uint32_t n, uint32_t& stored);
    // Replays the next block: 0 with its bytes (at most n, never more than the block holds),
    // MCA_NO_CACHED_DATA_AVAILABLE_ERR and 0 bytes when every stored block has been replayed. A
    // block asked for with another size or offset than it was stored with is logged.
    int32_t Read(uint8_t* buffer, uint32_t n, uint64_t offset, uint32_t& bytesRead);
    bool IsCachedDataAvailable() const { return m_nNextCachedIndex < m_Elements.size(); }
    // The next angle replays from the first block again.
    void ResetCurrElementIndex() { m_nNextCachedIndex = 0; }
    int32_t DeleteAllCachedData();
    // Empties the cache for the next angle block; the global offset keeps counting.
    void RenewObjectForNextAngleCache();

    uint64_t GetGlobalOffset() const { return m_nGlobalOffset; }
    // The offset the next stored block starts at (the main reader's read position).
    void SetGlobalOffset(uint64_t offset) { m_nGlobalOffset = offset; }
    uint32_t GetNumCachedElements() const { return uint32_t(m_Elements.size()); }
    uint32_t GetNextCachedIndex() const { return m_nNextCachedIndex; }

private:
    std::deque<CCachedInputElement*> m_Elements;
    uint64_t m_nGlobalOffset = 0;
    uint32_t m_nNextCachedIndex = 0;
};
