// The base of every input of the multiplexer engine. An input stream owns one parsed asset and turns
// it into a flow of access units: the derived inputs queue the units of each VOBU, the stream hands
// the packetizer the current unit's bytes pack by pack and answers the scheduling questions (when
// its next unit is due, whether its decoder buffer has room, how large the next payload is, whether
// the packet needs a PTS, the values of its private-stream header).
//
// A stream is read by up to 32 readers: reader 0 is the main reader, and in an interleaved angle
// block every further angle reads the shared audio and subpicture streams through a reader of its
// own. Everything that moves while packing (the VOBU's units, the current unit, the read position,
// the decoder-buffer model) is held per reader; the current reader is chosen with SetCurrReaderID.
//
// Times are 27 MHz counts; sizes are bytes. Used by the engine's worker thread only.
#pragma once

#include "Muxer/ShortSourceRead.h"
#include "HDDVDMuxer/AUDesc.h"
#include "HDDVDMuxer/MAngleCachedInput.h"
#include "HDDVDMuxer/ReaderSpecificInfo.h"

#include <cstdint>
#include <deque>
#include <limits>
#include <memory>

class DVDAsset;

// Where and when an input starts in the multiplexer's timeline.
#pragma pack(push, 1)
struct MUX_STARTTIME_DESC {
    uint16_t number = 0;   // the stream or angle number
    uint64_t start = 0;    // 27 MHz
    uint64_t inPoint = 0;  // carried, not read by the inputs
    uint64_t outPoint = 0; // carried, not read by the inputs
};
#pragma pack(pop)

// A count of frames (or a frame id) and a time in ticks (an SCR or a duration): the distance to the next
// VOBU boundary on the way into a video input and the length of the VOBU it chose on the way out; for
// the audio input the VOBU's duration and the bytes still free in it for non-video data (0: no limit).
class CFrameSCRPair {
public:
    CFrameSCRPair() = default;
    CFrameSCRPair(uint32_t frames, double scr, uint32_t freeBytes = 0)
        : m_nFrameID(frames), m_dSCR(scr), m_nFreeBytes(freeBytes)
    {
    }
    virtual ~CFrameSCRPair() = default;
    CFrameSCRPair(const CFrameSCRPair&) = default;
    // Copies the count and the time.
    CFrameSCRPair& operator=(const CFrameSCRPair& other)
    {
        m_nFrameID = other.m_nFrameID;
        m_dSCR = other.m_dSCR;
        return *this;
    }
    uint32_t GetFrameID() const { return m_nFrameID; }
    void SetFrameID(uint32_t id) { m_nFrameID = id; }
    double GetSCR() const { return m_dSCR; }
    void SetSCR(double scr) { m_dSCR = scr; }
    uint32_t GetNumFrames() const { return m_nFrameID; }
    double GetDuration() const { return m_dSCR; }
    uint32_t GetFreeBytes() const { return m_nFreeBytes; }
    void SetFreeBytes(uint32_t n) { m_nFreeBytes = n; }

private:
    uint32_t m_nFrameID = 0;
    double m_dSCR = 0;
    uint32_t m_nFreeBytes = 0;
};

// An ordered queue of owned pairs: appended at the end, consumed from the front (chapter points and
// expanded stills of a title, in time order).
class CFrameSCRPairList {
public:
    CFrameSCRPairList() = default;
    virtual ~CFrameSCRPairList() { RemoveAll(); }
    CFrameSCRPairList(const CFrameSCRPairList&) = delete;
    CFrameSCRPairList& operator=(const CFrameSCRPairList&) = delete;

    // Appends a new pair (logged when it cannot be made).
    void Add(uint32_t frameID, double scr);
    // The i-th pair from the front; null when there are not that many.
    CFrameSCRPair* PeekNextPair(uint32_t i) const { return i < m_Pairs.size() ? m_Pairs[i] : nullptr; }
    // The first pair's time, 0.0 when empty; its frame id, 0xFFFFFFFF when empty.
    double GetNextStartSCR() const { return m_Pairs.empty() ? 0.0 : m_Pairs.front()->GetSCR(); }
    uint32_t GetNextStartFrameID() const { return m_Pairs.empty() ? 0xFFFFFFFFu : m_Pairs.front()->GetFrameID(); }
    // Removes the first pair and hands it to the caller; null when empty.
    CFrameSCRPair* GetNextPair();
    // Removes and deletes the first pair; nothing when empty.
    void DeleteNextPair() { delete GetNextPair(); }
    void RemoveAll();
    // Empties dst, then appends copies of all pairs in order; a null dst is ignored.
    void Duplicate(CFrameSCRPairList* dst) const;
    uint32_t GetCount() const { return uint32_t(m_Pairs.size()); }

private:
    std::deque<CFrameSCRPair*> m_Pairs;
};

// No time (the largest double).
constexpr double kHDMuxNoTime = std::numeric_limits<double>::max();

class CDVDInputStream {
public:
    static constexpr uint32_t kMaxReaders = 32;
    static constexpr uint32_t kMaxVOBUsInAngleBlock = 128;

    explicit CDVDInputStream(std::shared_ptr<DVDAsset> asset);
    virtual ~CDVDInputStream();
    CDVDInputStream(const CDVDInputStream&) = delete;
    CDVDInputStream& operator=(const CDVDInputStream&) = delete;

    virtual void Initialize();
    // Delivers up to n bytes of the current and following units of the VOBU into a payload; got
    // counts them. NO_AU_AVAILABLE_ERR without a unit; else the last read's status.
    virtual int32_t Read(uint8_t* buffer, uint32_t n, uint32_t& got);
    // The same for units without read segments: each unit's bytes straight from the asset.
    virtual int32_t Read_N_UpdateCurrVOBUSequence(uint8_t* buffer, uint32_t n, uint32_t& got);
    virtual void SetMuxStartTime(const MUX_STARTTIME_DESC* desc);
    virtual uint8_t GetOriginalTrackID() const { return uint8_t(m_MuxStartTime.number & 0xFF); }
    virtual double GetStartTimelineOffset() const { return 0.0; }
    virtual int32_t AddAUDescToVOBU(uint16_t, uint16_t);
    virtual int32_t ScanFramesForVOBU(CFrameSCRPair* pair, bool chapterPointsLeft, bool expandedStill);
    virtual int32_t PeekNextAUDescritor(CAUDesc* desc);
    virtual uint32_t GetTotalNumFrames() { return 0; }
    // A unit's size and the current reader's sequence total change together.
    virtual void IncreaseCurrAUSize(CAUDesc* desc, uint32_t n);
    virtual void DecreaseCurrAUSize(CAUDesc* desc, uint32_t n, bool lowerFullSize);
    // The current unit's bytes still to send plus the VOBU sequence's total.
    virtual uint32_t GetSizeRemainedInVOBUInBytes();
    // The current unit's DTS less the reader's deadline offset; no time without a unit.
    virtual double CalculateDeadline();
    virtual int32_t UpdateNextPacketCycle(uint64_t bytes, double rate);
    // Brings the reader's buffer model up to the time and answers its free space.
    virtual uint32_t UpdateStdBuf(double time);
    virtual void SetAvgPayloadSize(uint16_t n) { m_nAvgPayloadSize = n; }
    virtual uint16_t GetAvgPayloadSize() const { return m_nAvgPayloadSize; }
    virtual int32_t UpdateForNextPack();
    virtual uint16_t GetNextPayloadSize(uint16_t& unfilled);
    virtual bool IsBufSpaceAvailable(double time);
    virtual void SetInitialDelays(double delay, double secondaryDelay);
    virtual double GetCurrFramePTS();
    virtual double GetPacketPTS();
    virtual void SetPacketSubStreamID(uint8_t id) { m_nPacketSubStreamID = id; }
    virtual uint8_t GetPacketSubStreamID() const { return m_nPacketSubStreamID; }
    // n bytes of the current unit went into a packet.
    virtual void UpdatePayloadReadAmount(uint32_t n);
    // The unit being sent: see the source for how a finished unit is completed.
    virtual CAUDesc* GetCurrentAUDescInVOBU(bool advance);
    virtual void SetEndOfRefFrameFlag() {}
    virtual bool IsMediaProcessingDone();
    virtual bool IsPTSRequired() { return false; }
    virtual int32_t GetAssetFileFormat() const { return m_nAssetFileFormat; }
    virtual uint32_t GetNumFrameHeadersInPacket(uint32_t payload);
    virtual uint32_t GetFirstAUPointer(uint32_t payload);
    virtual void SetFramePTSInterval(uint32_t interval) { m_nFramePTSInterval = interval; }
    virtual uint32_t GetFramePTSInterval() const { return m_nFramePTSInterval; }
    virtual int32_t GetTimeCodeFormat() const { return 11; }
    virtual bool IsCurrVOBUDone();
    // Adds a reader and answers the new count; -1 when the table is full or it cannot be made.
    virtual int32_t AddReaderMemberShip();
    virtual bool IsPESExtensionExpected();
    virtual void SetStdBufMaxSize(uint32_t size);
    virtual uint32_t GetStdBufMaxSize();
    virtual void SetLastUpdatedFrameTime(double time);
    virtual double GetLastUpdatedFrameTime();
    virtual void RemoveOutdatedFrameTime(double time);
    virtual void AddFrameUnitInfo(uint32_t size, double time, uint32_t privSize);
    virtual void AddDataToStdBuf(uint32_t n);
    virtual uint32_t GetNumAUProcessed();
    virtual uint64_t GetAUSequenceStartTime();
    virtual uint64_t GetAUSequenceEndTime();
    // Appends a unit made from the record to the current reader's VOBU sequence.
    virtual CAUDesc* AddToVobuSequence(const _AudioAccessUnitDescriptor* desc);
    virtual uint32_t GetNextDescIDToRead();
    virtual void SetSequenceEndFlag(bool flag);
    virtual bool IsSequenceEnd();
    virtual void RenewNonVideoCacheObjects() { m_AngleCache.RenewObjectForNextAngleCache(); }
    // The next secondary angle replays the cache from its first element.
    void ReSetCurrElementIndexes() { m_AngleCache.ResetCurrElementIndex(); }
    virtual void SyncReraderInfoWithMainReader();
    virtual bool IsCachedDataAvailable() { return m_AngleCache.IsCachedDataAvailable(); }
    virtual bool IsMPEGVideoStream() const { return false; }
    virtual void SetSequentialReadOption(bool on);
    virtual void MuxForHD(bool hd) { m_bMuxForHD = hd; }
    virtual bool IsMuxForHD() const { return m_bMuxForHD; }
    // Reads n bytes at the current reader's position and advances it: 0, EOF_ERR when the asset
    // failed after a full read, READ_FROM_ASSET_ERR for fewer bytes.
    virtual int32_t ReadFromAsset(uint8_t* buffer, uint32_t n, uint32_t& got);
    // Reverses the bytes of each sample in place. Throws CStdException PCM_BYTE_SWAP_ERR for a
    // sample width that is not whole bytes or a count that is not whole samples.
    virtual void ByteSwap(uint8_t* buffer, uint32_t n, uint32_t bitsPerSample);

    // ---- Readers ----
    void RemovePreviousSecondaryReaders();
    // Only the main reader stays, then readers are added until there are n.
    void RenewReaderMembership(uint16_t n);
    // Ignored (and logged) for a reader that does not exist.
    void SetCurrReaderID(uint16_t id);
    uint16_t GetCurrReaderID() const { return m_nCurrReaderID; }
    uint32_t GetNumReaders() const { return m_nNumReaders; }
    CReaderSpecificInfo* GetReaderInfoObj() const;
    // The current reader moves past the descriptor just read: EOF_ERR when that was the last of total.
    int32_t StepPastReadDescriptor(uint32_t total);
    CReaderSpecificInfo* GetReader(uint32_t i) const { return i < m_nNumReaders ? m_rReaderSpecificInfoDQ[i] : nullptr; }
    bool IsMainReaderCurrent() const { return m_nCurrReaderID == 0; }
    void MarkCurrElementsAsLastInVOBU(uint32_t index);
    uint32_t GetVOBUCacheMark(uint32_t index) const { return index < kMaxVOBUsInAngleBlock ? m_nVOBUCacheMarks[index] : 0; }
    uint8_t GetVOBUIndexInAngleBlock() const { return m_nVOBUIndexInAngleBlock; }
    void SetVOBUIndexInAngleBlock(uint8_t index) { m_nVOBUIndexInAngleBlock = index; }
    void IncrementVobuIndexInAngleBlock() { ++m_nVOBUIndexInAngleBlock; }
    void ResetVobuIndexInAngleBlock() { m_nVOBUIndexInAngleBlock = 0; }
    CMAngleCachedInput& AngleCache() { return m_AngleCache; }

    // ---- Units ----
    CAUDesc* GetCurrAUDesc() const { return m_pCurrAUDesc; }
    uint32_t GetCurrAUSize() const;
    uint32_t GetCurrAUID() const;
    void AddPrivDataToAUDesc(uint32_t n);
    double GetCurrPTS() const;
    double GetCurrDTS() const;
    double GetPacketDTS();

    // ---- Settings ----
    void SetMuxRateBytes(double rate) { m_dMuxRate = rate; }
    double GetMuxRateBytes() const { return m_dMuxRate; }
    void SetPESExtensionStartAUID(uint32_t id) { m_nPESExtStartAUID = id; }
    uint32_t GetPESExtensionStartAUID() const { return m_nPESExtStartAUID; }
    uint16_t GetPrivHeaderSize() const { return m_nPrivHeaderSize; }
    double GetMinVOBUDuration() const { return m_dMinVOBUDuration; }
    double GetMaxVOBUDuration() const { return m_dMaxVOBUDuration; }
    double GetInitialDelay() const { return m_dInitialDelays[0]; }
    double GetSecondaryInitialDelay() const { return m_dInitialDelays[1]; }
    const MUX_STARTTIME_DESC& GetMuxStartTime() const { return m_MuxStartTime; }
    DVDAsset* GetAsset() const { return m_pAsset.get(); }
    // Where a read that gives fewer bytes than asked (a source cut short or unreadable under the
    // build) is recorded with its file and time; none: not recorded.
    void SetShortReadRecord(ShortSourceReadRecord* record) { m_pShortReadRecord = record; }

protected:
    // Reads n bytes at an asset position: the status of ReadFromAsset.
    int32_t ReadAssetAt(uint64_t position, uint8_t* buffer, uint32_t n, uint32_t& got, bool rawMode = false);
    // Drops the current reader's finished unit into the buffer model and the counters.
    void CompleteCurrAU(CAUDesc* desc);

    MUX_STARTTIME_DESC m_MuxStartTime;
    double m_dMuxRate = 1260000.0;
    CReaderSpecificInfo* m_rReaderSpecificInfoDQ[kMaxReaders] = {};
    CMAngleCachedInput m_AngleCache;
    uint32_t m_nVOBUCacheMarks[kMaxVOBUsInAngleBlock] = {};
    uint16_t m_nCurrReaderID = 0;
    CAUDesc* m_pCurrAUDesc = nullptr; // the current reader's, owned by it
    int32_t m_nAssetFileFormat = 0;
    std::shared_ptr<DVDAsset> m_pAsset;
    ShortSourceReadRecord* m_pShortReadRecord = nullptr;
    double m_dMinVOBUDuration = 10800000.0;
    double m_dMaxVOBUDuration = 32400002.0;
    double m_dInitialDelays[2] = {};
    uint32_t m_nFramePTSInterval = 0;
    uint32_t m_nPESExtStartAUID = 0;
    uint8_t m_nPacketSubStreamID = 0xFF;
    uint8_t m_nVOBUIndexInAngleBlock = 0;
    uint16_t m_nAvgPayloadSize = 2025;
    uint16_t m_nPrivHeaderSize = 0;
    uint32_t m_nNumReaders = 0;
    bool m_bMuxForHD = false;
};
