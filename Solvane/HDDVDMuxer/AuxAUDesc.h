// Fed access units: a subpicture unit (with the highlight record that may be attached to it) that
// reaches the engine while it runs, rather than from a parsed asset. The unit owns a copy of the fed
// record and of its payload, so the producer may reuse both as soon as its feed call returns. An
// empty unit flagged as VOBU end marker stops a secondary reader of an interleaved angle block.
//
// CAuxAUSequence is the queue of fed units between the feeding thread (which appends) and the
// engine's worker (which counts, peeks and removes); every operation holds its mutex only while it
// touches the queue. CClosedCaptionDataElement carries one GOP's caption user data to the video
// input's read segments.
#pragma once

#include "HDDVDMuxer/AUDesc.h"
#include "HDMuxer/HDAuxDataFeed.h"

#include <cstdint>
#include <deque>
#include <mutex>

class CAuxAUDesc : public CAUDesc {
public:
    // An empty unit of the fed kind: no record copy, every own value 0.
    CAuxAUDesc();
    // Copies the record and its payload; original and current size = dataSize, PTS = startPTS, cell
    // = the low 16 bits of cellID. Throws CStdException 8 when the copy cannot be made and
    // INVALID_PARAMETER_ERR for a payload size without payload.
    explicit CAuxAUDesc(const HDAUX_DATA_FEED_STRUCT* feed);
    ~CAuxAUDesc() override;
    CAuxAUDesc(const CAuxAUDesc&) = delete;
    // The base part, a fresh deep copy of the other's record and payload, and the own values.
    CAuxAUDesc& operator=(const CAuxAUDesc& other);
    // The base part only (no payload copy); the own values stay as they are.
    using CAUDesc::operator=;

    // Copies min(n, current size) bytes starting behind the bytes already taken off the unit. The
    // current size is left alone: the input stream lowers it once the bytes are packed.
    int32_t Read(uint8_t* buffer, uint32_t n, uint32_t& got) override;

    // A deep copy of a record and its payload (free with FreeAuxDataFeedStruct); null for a null
    // record or a payload size of 0. Throws as the constructor does.
    static HDAUX_DATA_FEED_STRUCT* CopyAuxDataStruct(const HDAUX_DATA_FEED_STRUCT* feed);
    static void FreeAuxDataStruct(HDAUX_DATA_FEED_STRUCT* feed);
    void FreeAuxDataFeedStruct();

    // The next unread payload byte; null without a payload.
    const uint8_t* GetCurrAuxDataPtr() const;
    const HDAUX_DATA_FEED_STRUCT* GetAuxDataFeed() const { return m_pAuxDataFeed; }

    uint16_t GetCellID() const { return m_nCellID; }
    bool IsNullDesc() const { return m_bVobuEndMarker != 0; }
    void SetVobuEndMarker(bool marker) { m_bVobuEndMarker = marker ? 1 : 0; }

    // The highlight record attached to the unit: its status word, its four times (highlight start,
    // highlight end, button select end, command change start), its size and the bytes still to pack.
    void SetHLIInfo(uint16_t status, const uint32_t times[4], uint32_t totalSize);
    uint16_t GetHLIStatus() const { return m_nHLIStatus; }
    uint32_t GetHLITime(int i) const { return i >= 0 && i < 4 ? m_nHLITimes[i] : 0; }
    uint32_t GetHLITotalSize() const { return m_nHLITotalSize; }
    uint32_t GetHLIRemainingSize() const { return m_nHLIRemainingSize; }
    void SetHLIRemainingSize(uint32_t n) { m_nHLIRemainingSize = n; }

private:
    HDAUX_DATA_FEED_STRUCT* m_pAuxDataFeed = nullptr;
    uint16_t m_nCellID = 0;
    uint16_t m_bVobuEndMarker = 0;
    uint16_t m_nHLIStatus = 0;
    uint32_t m_nHLITimes[4] = {0, 0, 0, 0};
    uint32_t m_nHLITotalSize = 0;
    uint32_t m_nHLIRemainingSize = 0;
};

// The thread-safe queue of fed units; it owns the queued units.
class CAuxAUSequence {
public:
    CAuxAUSequence() = default;
    virtual ~CAuxAUSequence();
    CAuxAUSequence(const CAuxAUSequence&) = delete;
    CAuxAUSequence& operator=(const CAuxAUSequence&) = delete;

    // Appends (the queue owns the unit from then on); a null unit is ignored. Throws CStdException 8,
    // deleting the unit, when the queue cannot grow.
    void AddAUDesc(CAuxAUDesc* desc);
    uint32_t GetLengthInAUs();
    // The first, i-th or last unit without removing it; null when there is none. Only the engine's
    // worker removes units, so a peeked unit stays valid until the worker takes it.
    CAuxAUDesc* PeekFirstAUDesc();
    CAuxAUDesc* PeekAUDesc(uint32_t i);
    CAuxAUDesc* PeekLastAUDesc();
    // Removes the first or last unit and hands it to the caller; null when empty.
    CAuxAUDesc* GetFirstAUDesc();
    CAuxAUDesc* GetLastAUDesc();
    // The bytes still to pack: current sizes plus the highlight bytes still due.
    uint32_t GetTotalSizeInBytes();
    void DeleteAll();

private:
    std::deque<CAuxAUDesc*> m_Queue;
    std::mutex m_Mutex;
};

// One GOP's closed-caption user data.
class CClosedCaptionDataElement {
public:
    // A buffer of the given capacity; without memory the element has no buffer and capacity 0.
    explicit CClosedCaptionDataElement(uint32_t capacity);
    virtual ~CClosedCaptionDataElement();
    CClosedCaptionDataElement(const CClosedCaptionDataElement&) = delete;
    CClosedCaptionDataElement& operator=(const CClosedCaptionDataElement&) = delete;

    uint8_t* GetData() { return m_pData; }
    uint32_t GetCapacity() const { return m_nCapacity; }
    uint32_t GetDataSize() const { return m_nDataSize; }
    // Sets the bytes used; more than the capacity is clamped to it (after logging).
    void SetDataSize(uint32_t n);

private:
    [[maybe_unused]] uint32_t m_nReserved = 0; // always 0
    uint32_t m_nDataSize = 0;
    uint8_t* m_pData = nullptr;
    uint32_t m_nCapacity = 0;
};
