// The state of one reader of an input stream: everything that advances while the stream is packed.
// Reader 0 is the main reader; in an interleaved angle block each further angle reads the shared
// audio and subpicture streams through a secondary reader, which first takes over the main reader's
// state (SyncWithMainReader) and then replays the main reader's bytes from the stream's angle cache.
// For audio, a secondary reader also counts down the payload bytes each VOBU must carry, so that
// every angle carries exactly the same audio.
// Used by the engine's worker thread only.
#pragma once

#include "HDDVDMuxer/AUDesc.h"
#include "HDDVDMuxer/StdBuf.h"

#include <cstdint>
#include <deque>
#include <functional>

class DVDAsset;

class CReaderSpecificInfo {
public:
    CReaderSpecificInfo();
    virtual ~CReaderSpecificInfo();
    CReaderSpecificInfo(const CReaderSpecificInfo&) = delete;
    CReaderSpecificInfo& operator=(const CReaderSpecificInfo&) = delete;

    // Clears the times, counters, read position, flags and totals and deletes the current unit.
    void Init();

    // A unit's current size and the VOBU sequence's total change together.
    void IncreaseCurrAUSize(CAUDesc* desc, uint32_t n);
    void DecreaseCurrAUSize(CAUDesc* desc, uint32_t n, bool lowerFullSize);
    // Makes target a copy of the VOBU sequence (null: nothing).
    void CopyAUSequence(CAUSequence* target) const;
    // Appends an empty fed unit flagged as VOBU end marker. Throws CStdException 8 without memory.
    void AddVobuEndMarkerDescToVobuSequence();
    // Removes the end marker at the front of the VOBU sequence; another unit there is logged and kept.
    void RemoveVobuEndMarker();
    // Takes over the main reader's state: 0, or INVALID_PARAMETER_ERR without a main reader.
    int32_t SyncWithMainReader(const CReaderSpecificInfo* main);

    // ---- Audio payload per VOBU (secondary readers) ----
    uint32_t GetTotalAudioPayloadSizeForVOBU() const;
    void LoadTotalAudioPayloadSizeForVOBUAtAngleStart();
    void DecreaseAudioPayloadSizeForVOBU(uint32_t n);
    void CopyAudioPayloadDQ(const std::deque<uint32_t>* totals);
    const std::deque<uint32_t>& GetAudioPayloadDQ() const { return m_nTotalAudioPayloadSizeDQ; }
    // The main reader queues the total of each VOBU it packed.
    void QueueTotalAudioPayloadSize(uint32_t total) { m_nTotalAudioPayloadSizeDQ.push_back(total); }
    void ClearAudioPayloadDQ() { m_nTotalAudioPayloadSizeDQ.clear(); }
    uint32_t GetTotalAudioPayloadSize() const { return m_nTotalAudioPayloadSize; }
    void SetTotalAudioPayloadSize(uint32_t n) { m_nTotalAudioPayloadSize = n; }

    // ---- Reading the current unit ----
    // Reads n bytes at the read position and advances it by the bytes read: 0, EOF_ERR when the
    // asset reports a failure after a full read, READ_FROM_ASSET_ERR for a short or failed read.
    int32_t ReadFromAsset(DVDAsset* asset, uint8_t* buffer, uint32_t n, uint32_t& got);
    // After n bytes of the current unit went into a pack: they leave the unit and enter the buffer.
    void UpdatePayloadReadAmount(uint32_t n);
    // Delivers up to n bytes of the current unit: its read segments first (memory segments from
    // memory, asset segments from the asset, zeros for an asset segment with the zero flag), then the
    // rest of the unit from the asset; each part goes through UpdatePayloadReadAmount. Answers 0 (or
    // the last segment's EMPTY_READ_SEGMENT_ERR turned into 0 when all n bytes came),
    // NO_AU_AVAILABLE_ERR without a current unit, or the asset read's status.
    int32_t ReadCurrAU(DVDAsset* asset, uint8_t* buffer, uint32_t n, uint32_t& got);
    // The same step for an input stream, which reads the asset its own way (byte order, the angle
    // cache) and counts delivered bytes into its own bookkeeping. With sequenceEndCode, a read from
    // the asset that comes exactly 4 bytes short of the unit's bytes gets a sequence end code
    // (00 00 01 B7) in their place.
    using AssetReadFn = std::function<int32_t(uint8_t* buffer, uint32_t n, uint32_t& got)>;
    using DeliveredFn = std::function<void(uint32_t n)>;
    int32_t ReadCurrAU(const AssetReadFn& read, const DeliveredFn& delivered, uint8_t* buffer, uint32_t n,
                       uint32_t& got, bool sequenceEndCode = false);

    // ---- State ----
    uint32_t GetReaderID() const { return m_nReaderID; }
    void SetReaderID(uint32_t id) { m_nReaderID = id; }
    double GetNextPacketTime() const { return m_dNextPacketTime; }
    void SetNextPacketTime(double t) { m_dNextPacketTime = t; }
    CStdBuf& StdBuf() { return m_rStdBuf; }
    const CStdBuf& StdBuf() const { return m_rStdBuf; }
    uint32_t GetNumAUProcessed() const { return m_nNumAUProcessed; }
    void SetNumAUProcessed(uint32_t n) { m_nNumAUProcessed = n; }
    CAUSequence& VobuSequence() { return m_rVobuSequence; }
    const CAUSequence& VobuSequence() const { return m_rVobuSequence; }
    CAUDesc* GetCurrAUDesc() const { return m_pCurrAUDesc; }
    // The reader owns the unit from then on; the previous one is deleted.
    void SetCurrAUDesc(CAUDesc* desc);
    // Hands the current unit to the caller.
    CAUDesc* TakeCurrAUDesc();
    uint32_t GetNextDescIDToRead() const { return m_nNextDescIDToRead; }
    void SetNextDescIDToRead(uint32_t id) { m_nNextDescIDToRead = id; }
    uint64_t GetReadPos() const { return m_nReadPos; }
    void SetReadPos(uint64_t pos) { m_nReadPos = pos; }
    double GetCurrFramePTS() const { return m_dCurrFramePTS; }
    void SetCurrFramePTS(double pts) { m_dCurrFramePTS = pts; }
    bool IsSequenceEnd() const { return m_bSequenceEnd != 0; }
    void SetSequenceEndFlag(bool flag) { m_bSequenceEnd = flag ? 1 : 0; }
    double GetCurrVOBUMaxPTS() const { return m_dCurrVOBUMaxPTS; }
    void SetCurrVOBUMaxPTS(double pts) { m_dCurrVOBUMaxPTS = pts; }
    uint16_t GetPCMFrameCounter() const { return m_nPCMFrameCounter; }
    void SetPCMFrameCounter(uint16_t n) { m_nPCMFrameCounter = n; }

private:
    uint32_t m_nReaderID = 0;
    double m_dNextPacketTime = 0;
    CStdBuf m_rStdBuf;
    uint32_t m_nNumAUProcessed = 0;
    CAUSequence m_rVobuSequence;
    CAUDesc* m_pCurrAUDesc = nullptr;
    uint32_t m_nNextDescIDToRead = 0;
    uint64_t m_nReadPos = 0;
    double m_dCurrFramePTS = 0;
    uint8_t m_bSequenceEnd = 0;
    double m_dCurrVOBUMaxPTS = 0;
    std::deque<uint32_t> m_nTotalAudioPayloadSizeDQ;
    uint32_t m_nTotalAudioPayloadSize = 0;
    uint16_t m_nPCMFrameCounter = 0;
};
