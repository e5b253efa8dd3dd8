// The engine's lists of non-video inputs: one of audio inputs, one of subpicture (and highlight)
// inputs, addressed by index 0, 1, … in the order the inputs were added. A list forwards per-stream
// questions to the stream at an index (answering a fixed default when there is none), broadcasts
// settings to all its streams, and answers what concerns all streams together: which stream's packet
// is due first, how the bytes due ahead of each stream set its deadline, whether all are done.
//
// A list owns its streams unless it is made without ownership (the angles' lists, which share the
// I/O manager's inputs). A list may be given the feed lock (DVDSubPicInput.h): every operation then
// holds it, so the feeding thread can append a new subpicture input while the worker uses the list.
//
// Times are 27 MHz counts; sizes are bytes.
#pragma once

#include "HDDVDMuxer/DVDAudioInput.h"
#include "HDDVDMuxer/DVDSubPicInput.h"

#include <deque>
#include <memory>
#include <mutex>

class CDVDInputStreamList : public std::deque<CDVDInputStream*> {
public:
    // The index ScanNextMediaPool answers when no stream is due.
    static constexpr uint16_t kNoStream = 64;

    explicit CDVDInputStreamList(bool owning = true) : m_bNoOwnership(!owning) {}
    virtual ~CDVDInputStreamList();
    CDVDInputStreamList(const CDVDInputStreamList&) = delete;
    CDVDInputStreamList& operator=(const CDVDInputStreamList&) = delete;

    void SetFeedLock(std::shared_ptr<HDMuxFeedLock> lock) { m_pLock = std::move(lock); }
    // Holds the feed lock (when the list has one) for a sequence of calls.
    std::unique_lock<HDMuxFeedLock> Lock() const;
    // Appends under the lock.
    void Add(CDVDInputStream* stream);
    // Deletes every stream (owning or not) and empties the list.
    void DeleteAll();

    // ---- Per stream (defaults when there is no stream at the index) ----
    virtual CDVDInputStream* GetStream(uint16_t index) const;
    virtual int32_t UpdateForNextPack(uint16_t index);
    virtual uint16_t GetNextPayloadSize(uint16_t index, uint16_t& unfilled);
    virtual uint32_t GetSizeRemainedInVOBUInBytes(uint16_t index);
    virtual uint32_t GetNumAUProcessed(uint16_t index);
    virtual uint32_t GetTotalNumFrames(uint16_t index);
    virtual uint32_t UpdateStdBufs(double time, uint16_t index);
    uint16_t GetNextPacketSize(uint16_t index);
    virtual void SetLastUpdatedFrameTime(uint16_t index, double time);
    virtual double GetLastUpdatedFrameTime(uint16_t index);
    virtual double GetCurrPTS(uint16_t index);
    virtual double GetPacketPTS(uint16_t index);
    virtual uint8_t GetPacketSubStreamID(uint16_t index);
    virtual bool IsPESExtensionExpected(uint16_t index);
    virtual bool IsPTSRequired(uint16_t index);
    virtual int32_t GetAssetFileFormat(uint16_t index);
    virtual uint32_t GetNumFrameHeadersInPacket(uint16_t index, uint32_t payload);
    virtual uint32_t GetFirstAUPointer(uint16_t index, uint32_t payload);
    uint32_t GetStdBufFullness(uint16_t index);
    bool IsBufSpaceAvailable(uint16_t index, double time);
    virtual int32_t FillupPCMParameters(uint16_t index, uint32_t payload, PES_PRIVATE_PCM_DATA* header);
    virtual int32_t FillupHDPCMParameters(uint16_t index, uint32_t payload, HD_PES_PRIVATE_PCM_DATA* header);
    virtual bool IsMpegAudio(uint16_t index);

    // ---- To every stream ----
    virtual int32_t ScanFramesForVOBU(CFrameSCRPair* pair, bool chapterPointsLeft);
    virtual void SetMuxRateBytes(double rate);
    virtual void RemoveOutdatedFrameTime(double time);
    virtual void RenewReaderMembership(uint16_t readers);
    void SetReaderID(uint16_t id);
    void RenewNonVideoCacheObjects();
    void ReSetCurrElementIndexes();
    virtual void SyncReraderInfoWithMainReader();
    virtual void SetAllPESExtensionStartID();
    void MarkCurrElementsAsLastInVOBU(uint8_t index);
    void IncrementVobuIndexInAngleBlock();
    void ResetVobuIndexInAngleBlock();
    uint32_t GetSizeRemainedInVOBUInBytesForAllStreams();

    // ---- Over all streams ----
    virtual bool IsAllDone();
    virtual bool IsCurrVOBUDone();
    virtual double GetMinUpdatedFrameTime();
    virtual uint64_t GetMaxAUSequenceEndTime();
    // The stream whose packet is due first and has buffer space at the time: its deadline, index set
    // (kNoStream and no time when none). A tie keeps the earlier stream.
    virtual double ScanNextMediaPool(double time, uint16_t& index);
    // Gives each stream the clock (bytes sent) plus the bytes of the units due with it that come after
    // it in the list as the base of its next packet time. Answers 0.
    virtual int32_t UpdateNextPacketCycle(uint64_t bytes, double rate);

private:
    std::shared_ptr<HDMuxFeedLock> m_pLock;
    bool m_bNoOwnership = false;
};

class CDVDAudioInputList : public CDVDInputStreamList {
public:
    using CDVDInputStreamList::CDVDInputStreamList;
    CDVDAudioInput* GetStream(uint16_t index) const override;
    int32_t FillupPCMParameters(uint16_t index, uint32_t payload, PES_PRIVATE_PCM_DATA* header) override;
    int32_t FillupHDPCMParameters(uint16_t index, uint32_t payload, HD_PES_PRIVATE_PCM_DATA* header) override;
    bool IsMpegAudio(uint16_t index) override;
    virtual bool IsAC3Audio(uint16_t index);
    virtual bool IsPCMAudio(uint16_t index);
    void AddToVOBUPayloadSizeDQ(uint16_t index, uint32_t n);
    void SetCurrVOBUMaxPTS(double pts);
    void SetNextChapterMaxPTS(double pts);
    void SetSequentialReadOption(bool on);
    void TransferTotalAudioPayloadSizeForAngleVOBUs();
    void ResetVOBUPayloadSizeDQ(bool mainOnly);
    uint64_t GetTotalStreamBitRate();
};

class CDVDSubPicInputList : public CDVDInputStreamList {
public:
    using CDVDInputStreamList::CDVDInputStreamList;
    CDVDSubPicInput* GetStream(uint16_t index) const override;
    void SetAllPESExtensionStartID() override;
    void SyncReraderInfoWithMainReader() override;
    // Answers the number of streams.
    virtual uint32_t SetInitialDelays(double delay, double secondaryDelay);
    int32_t AddAUsForVOBU(double start, double end);
    uint32_t GetMaxSPDataFeedQSize();
    void RemoveVobuEndMarkerForSPStream(uint16_t readerID);
    int32_t UpdateForNextHLIPack(uint16_t index);
    // The earliest fed start time of the streams' next units (no time when none); size is that unit's
    // size, the sizes added for units of the same time.
    virtual double GetNextMinMuxTimeInWaitQ(uint32_t& size);
    // The first non-zero highlight value among the current (or next queued) units of streams not done.
    uint16_t GetCurrHLIStatus();
    uint32_t GetCurrHLIStartTime();
    uint32_t GetCurrHLIEndTime();
    uint32_t GetCurrBtnSLEndTime();
    uint32_t GetCurrCmdChangeStartTime();

private:
    // The stream's current reader's unit, or else its first queued unit.
    static const CAuxAUDesc* NextUnit(CDVDSubPicInput* stream);
    template <class Get>
    auto FirstHLIValue(Get get) -> decltype(get(static_cast<const CAuxAUDesc*>(nullptr)));
};
