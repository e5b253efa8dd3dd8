// The input of one subpicture stream of the multiplexer engine, which also carries the highlight
// records of menus. It has no asset: the subpicture feeder hands the engine one record per subpicture
// unit while the engine runs; the I/O manager makes the input from the first record of a stream number
// and queues every later one into it. Highlight records wait in a map beside the queue and ride with
// the unit that has the same start time.
//
// Before each VOBU the engine asks the input to move the units of the VOBU's presentation interval
// into the readers' VOBU sequences: the main reader takes them from the queue, every secondary reader
// of an interleaved angle block gets a copy followed by a VOBU end marker and replays the main
// reader's bytes from the angle cache.
//
// Threads: the feeding thread appends units (the queue has its own mutex) and highlight records and may
// create the input while the worker packs. The highlight map is guarded by the feed lock, which the
// I/O manager shares with its subpicture list and every input it makes (see MuxIOManager.h).
//
// Times are 27 MHz counts; sizes are bytes.
#pragma once

#include "HDDVDMuxer/AuxAUDesc.h"
#include "HDDVDMuxer/DVDInputStream.h"

#include <map>
#include <memory>
#include <mutex>

class CHliData;

// The lock between the feeding thread and the engine's worker for everything the feeding side can
// add while the worker runs (new subpicture inputs in the lists, highlight records).
using HDMuxFeedLock = std::recursive_mutex;

class CDVDSubPicInput : public CDVDInputStream {
public:
    static constexpr uint32_t kHDStdBufSize = 393216;
    static constexpr uint32_t kSDStdBufSize = 59392;

    // Queues the record when one is given. lock: the feed lock to share; null makes one of its own.
    explicit CDVDSubPicInput(const HDAUX_DATA_FEED_STRUCT* feed = nullptr,
                             std::shared_ptr<HDMuxFeedLock> lock = nullptr);
    ~CDVDSubPicInput() override;

    // Buffer size (HD or SD), average payload 2025, sub-stream id (number & 0x1F) | 0x20. Answers 0.
    int32_t InitAttributes(uint8_t streamNumber, bool hd);
    uint8_t GetOriginalTrackID() const override { return m_nStreamNumber; }
    const std::shared_ptr<HDMuxFeedLock>& FeedLock() const { return m_pFeedLock; }

    // ---- Feeding (the feeding thread) ----
    // Queues a copy of the unit under the next AU id; a null record is logged and ignored. Throws
    // GENERAL_ERR when the unit cannot be made.
    void AddAuxDataStruct(const HDAUX_DATA_FEED_STRUCT* feed);
    // Keeps a highlight record (exactly 9780 bytes, else INVALID_PARAMETER_ERR is thrown) under the low
    // 16 bits of its cell; a cell already present keeps its earlier record.
    void AddHliDataStruct(const HDAUX_DATA_FEED_STRUCT* feed);
    // The first queued unit, without or with taking it; null when the queue is empty.
    CAuxAUDesc* CheckNextAUDescritor() { return m_rAuxAUSequence.PeekFirstAUDesc(); }
    CAuxAUDesc* FetchNextAUDescritor() { return m_rAuxAUSequence.GetFirstAUDesc(); }
    uint32_t GetWaitQueueLength() { return m_rAuxAUSequence.GetLengthInAUs(); }
    uint32_t GetNumHLIRecords();

    // ---- Per VOBU (the worker) ----
    // Moves the queued units with start <= PTS + delay < end into the readers' VOBU sequences, with the
    // highlight record of the same time attached; a unit timed before start can never be placed and is
    // dropped (logged with stream and time). Answers EOF_ERR, or 0 when a secondary reader finds a unit
    // of its VOBU with the queue empty.
    int32_t AddAUsForVOBU(double start, double end);
    // Main reader: the unit to reader 0, a copy to every further reader. Secondary reader: nothing
    // (the unit is deleted, so it cannot leak).
    void StoreAUDescIntoVobuSequence(CAuxAUDesc* desc);
    void AddVobuEndMarkerDesc();
    void RemoveVobuEndMarker(uint16_t readerID);
    void SyncReraderInfoWithMainReader() override;
    // The PES extension goes with the first pack of the current unit, or else of the next queued unit.
    void MarkPESExtensionStartID();

    // ---- Per pack (the worker) ----
    CAUDesc* GetCurrentAUDescInVOBU(bool advance) override;
    uint16_t GetNextPayloadSize(uint16_t& stuffing) override;
    bool IsPTSRequired() override;
    bool IsFirstSPPackInAUDesc();
    bool IsFirstHLIPackInAUDesc();
    uint32_t GetCurrHLIDataSizeInAUDesc();
    int32_t Read(uint8_t* buffer, uint32_t n, uint32_t& got) override;
    int32_t ReadHLIData(uint8_t* buffer, uint32_t n, uint32_t& got);
    void UpdateHLIPayloadReadAmount(uint32_t n);
    // Deletes the fully read records at the front of the map.
    void UpdateForNextHLIPack();
    void DeleteHLIDataStructs();
    uint32_t GetSizeRemainedInVOBUInBytes() override;
    int32_t UpdateNextPacketCycle(uint64_t bytes, double rate) override;
    // The next packet time for the first queued unit; its size when its time is 0, else 0.
    uint32_t CalculateMuxInitVariables();
    // The fed start time of the current unit, or else of the first queued unit; no time without one.
    double GetNextMuxTimeInWaitQ();
    bool IsMediaProcessingDone() override;

private:
    CAuxAUDesc* CurrAux() const;
    std::unique_lock<HDMuxFeedLock> LockFeed() { return std::unique_lock<HDMuxFeedLock>(*m_pFeedLock); }

    CAuxAUSequence m_rAuxAUSequence;
    uint32_t m_nNextAuxAUID = 0;
    std::map<uint16_t, CHliData*> m_rHLIDataMap;
    std::shared_ptr<HDMuxFeedLock> m_pFeedLock;
    uint8_t m_nStreamNumber = 0;
};

// A graphic-unit input: a subpicture input without behaviour of its own. The engine multiplexes no
// graphic-unit stream, so nothing makes one.
class CDVDGRUInput : public CDVDSubPicInput {
public:
    using CDVDSubPicInput::CDVDSubPicInput;
    ~CDVDGRUInput() override = default;
};
