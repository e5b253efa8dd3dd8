// The attach-and-feed face of the multiplexer engine. A compiler builds one engine per output stream
// (the HD front CHDDVDMuxer, or the SD front CSDDVDMuxer), attaches the video of each angle, the
// audio streams, the output file and the VOBU table, feeds highlight, PCI and GCI records, calls Mux,
// and then polls the worker's status while the subpicture feeder goes on feeding units.
//
// The base holds what the worker loop (CDVDMultiplexer) needs before it starts: up to nine angle
// managers (0 the main angle), the packetizer (made by the front), chapter points and expanded
// stills, the per-program user-operation and analogue-protection tables, the fed PCI and GCI
// records, the feeder's pause request and the mux rate. When a run starts it chooses the mux rate,
// checks the total bit rate against it and sets up every angle.
//
// Threads: attach operations run on the caller's thread before Mux and answer 170 while a run goes
// on; FeedSubPicData, FeedHLIData, FeedPCIData, FeedGCIData and PauseAt may come from the feeder while
// the worker runs. m_PauseMutex guards the pause request (with whether its unit has been fed and the
// feeder's end) and the PCI and GCI maps; the subpicture inputs have the I/O manager's feed lock.
#pragma once

#include "HDDVDMuxer/DVDAngleManager.h"
#include "HDDVDMuxer/ThreadBase.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

class CDVDAudioInput;
class CDVDPacketizer;
class CGciData;
class CHDCloseCaptionParser;
class CHDVobuTable;
class CPciData;
class CStdFile;
class DVDAsset;
struct GeneralCallStruct;
struct HDAUX_DATA_FEED_STRUCT;

// The answer of an attach operation while a mux run goes on.
constexpr int32_t kHDMuxAttachWhileMuxing = 170;

class CDVDMuxerBase : public CThreadBase {
public:
    static constexpr uint16_t kMaxAngles = 9;
    static constexpr uint64_t kNoPauseTime = 0x7FFFFFFFFFFFFFFFull;

    CDVDMuxerBase();
    ~CDVDMuxerBase() override;

    // ---- Attaching (before Mux; 170 while muxing) ----
    // Throws CStdException INVALID_PTR_ERR without an asset; OBJECT_NOT_FOUND_ERR for an asset that is
    // not video; throws OBJECT_CREATION_ERR when no input can be made. A second video at an angle
    // replaces that angle.
    virtual int32_t AttachVideoInput(std::shared_ptr<DVDAsset> asset, uint64_t start, uint64_t inPoint,
                                     uint64_t outPoint, uint16_t angle);
    // Attached to the main angle; the other angles get the audio list when the run starts.
    virtual int32_t AttachAudioInput(std::shared_ptr<DVDAsset> asset, uint64_t start, uint64_t inPoint,
                                     uint64_t outPoint, uint16_t stream);
    // Throws INVALID_PTR_ERR without a file; the packetizer's answer (it throws
    // INVALID_VOB_APPEND_BOUNDARY_ERR for an offset that is not a whole pack).
    virtual int32_t AttachOutputFile(CStdFile* file, uint64_t offset);
    virtual int32_t AttachCCParser(CHDCloseCaptionParser* parser)
    {
        m_pCCParser = parser;
        return 0;
    }
    virtual uint32_t AddExpandedStillInfo(uint32_t frame);
    virtual int32_t AttachVobuTable(CHDVobuTable* table);
    virtual void SetSplit1GBVobFile(uint8_t split) { m_bSplit1GBVobFile = split; }
    virtual void SetAudioPacketStreamID(CDVDAudioInput* input);
    virtual void SelectLongestAudio(CDVDAudioInput* input);
    void SetAPSType(uint8_t level, uint8_t program) { m_APSTypeArray[program] = level; }

    // ---- Steps of the start of a run (the worker calls them in this order) ----
    virtual int32_t SetDefaultPCIStruct();
    // 0, or why the run cannot start (an angle that does not match the main angle); throws
    // MUX_BITRATE_TOO_HIGH / MCA_MUX_BITRATE_TOO_HIGH when the streams do not fit the mux rate.
    virtual int32_t CalculateInitialDelay();
    virtual int32_t AdjustChapter_N_ExpandedStillList();
    virtual void DetermineMuxOutputFormat() { m_eMuxOutputFormat = 0; }

    // ---- Control and feeding ----
    // Starts a run on the worker and answers 0 at once; the first two arguments are not used.
    virtual int32_t Mux(GeneralCallStruct* call, uint32_t unused, uint8_t option);
    virtual uint32_t QuerySubPicDataFeedQSize();
    virtual void SetSubtitleQThreshold(uint16_t threshold) { m_nSubtitleQThreshold = threshold; }
    // INVALID_PARAMETER_ERR without a record or a main angle. The record's time is snapped to the
    // main angle's frame grid and written back.
    virtual int32_t FeedSubPicData(HDAUX_DATA_FEED_STRUCT* feed);
    virtual int32_t FeedHLIData(HDAUX_DATA_FEED_STRUCT* feed);
    // Throw INVALID_PARAMETER_ERR for a record of the wrong size (PCI 976 HD / 979 SD, GCI 256); the
    // first record of a program is kept.
    virtual int32_t FeedPCIData(HDAUX_DATA_FEED_STRUCT* feed);
    virtual int32_t FeedGCIData(HDAUX_DATA_FEED_STRUCT* feed);
    virtual uint32_t QueryGRUDataFeedQSize() { return 0; }
    virtual void SetGRUQThreshold(uint16_t threshold) { m_nGRUQThreshold = threshold; }
    virtual int32_t FeedGRUData(HDAUX_DATA_FEED_STRUCT*) { return 0; }
    // The feeder's pause point (27 MHz): the time of the next unit it has not fed yet; kNoPauseTime
    // withdraws it. Wakes a worker waiting for data. Until a unit due at or after the point is fed, the
    // worker does not start a VOBU that could hold that time.
    virtual void PauseAt(uint64_t time);
    void SetPauseAtTime(uint64_t time);
    // The feeder's end: status 0 when it has nothing more to feed (as PauseAt(kNoPauseTime)); any other
    // status is its failure, with which the run ends (status 5) at its next pause check instead of
    // waiting for units that will not come. Wakes a worker waiting for data.
    virtual void EndSubPicFeed(int32_t status);
    // Whether a unit due at or after the pause point has been fed since the point was set (true without
    // a pause point).
    bool IsPauseUnitFed();
    bool IsNewPauseRequestPending();
    void SetNewPauseRequestPending(bool on);
    uint64_t GetPauseAtTime();
    uint32_t GetPauseAtAUID();
    // The largest video bit rate of the angles plus the main angle's audio bit rates.
    uint64_t GetMaxTotalBitRate();

    // ---- State the compiler writes before Mux ----
    std::deque<uint32_t> m_ChapterFrameList;
    std::deque<uint32_t> m_ChapterSubtitleFlagList;
    uint8_t m_bMixedAngleBlock = 0;
    uint16_t m_nFirstVOBID = 1;
    uint32_t m_UOPArray[256] = {};
    uint32_t m_nFirstProgramExtraUOPs = 0;
    uint32_t m_nLastProgramExtraUOPs = 0;

    // ---- Read access ----
    CDVDAngleManager* GetAngleManager(uint16_t angle) const { return angle < kMaxAngles ? m_pAngleManager[angle] : nullptr; }
    CDVDPacketizer* GetPacketizer() const { return m_pPacketizer; }
    uint16_t GetNumAngles() const { return m_nNumAngles; }
    double GetMuxRateBytes() const { return m_dMuxRateBytes; }
    uint32_t GetMuxOutputFormat() const { return m_eMuxOutputFormat; }
    uint32_t GetVideoFormat() const { return m_nVideoFormat; }
    bool IsHDOutput() const { return m_bHDOutput != 0; }
    uint16_t GetSubtitleQThreshold() const { return m_nSubtitleQThreshold; }
    size_t GetNumPCIRecords();
    size_t GetNumGCIRecords();
    const CPciData* GetPCIRecord(uint16_t program);

protected:
    // Run by the worker before a pack of the main angle when a pause request is pending: holds the
    // worker in status 6 until enough subpicture units are queued or the pause is withdrawn. Throws
    // SUBTITLE_MUXING_TIMED_OUT_ERR when no news comes within the wait limit.
    void CheckPausePoint();
    // Before each main-angle VOBU of several angles: holds the worker until the pause point lies past
    // the next VOBU plus one second.
    void WaitForSubtitlesForNextVOBU();
    // Before each main-angle VOBU: a unit is placed into the VOBU its time falls in when that VOBU
    // starts, and one that comes later is dropped. So while the pause point lies within the next VOBU
    // plus one second and no unit due at it has been fed, the worker waits in status 6 (the feeder's
    // end, a Stop or the engine's end release it; a failed feeder fails the run).
    void WaitForPauseUnitForNextVOBU();
    // Waits for the pause event up to the wait limit: true when there is news (or the run is stopped
    // or the engine closes), false when the time ran out. The waits clear the event before they look
    // at the feeder's state, so that only news that came after the look ends the next wait.
    bool WaitForFeederNews();
    // Throws the feeder's failure once EndSubPicFeed reported one.
    void ThrowOnFeederFailure();
    // A unit due at the time was fed: it may be the one the pause point waits for. Wakes the worker.
    void NoteFedUnit(uint64_t due);
    // A subpicture or highlight unit (highlight) snapped to the frame grid, attached to every angle.
    int32_t FeedUnit(HDAUX_DATA_FEED_STRUCT* feed, bool highlight);
    // The time of the next main-angle VOBU's start plus one second (27 MHz).
    uint64_t NextVOBUReach();
    // The wait for the feeder's news in seconds (50 in a running program).
    double PauseWaitLimit() const { return m_dPauseWaitLimit; }

    uint16_t m_nGRUQThreshold = 0;
    CDVDAngleManager* m_pAngleManager[kMaxAngles] = {};
    CDVDPacketizer* m_pPacketizer = nullptr;
    std::map<uint16_t, CPciData*> m_PCIDataMap;
    std::map<uint16_t, CGciData*> m_GCIDataMap;
    std::mutex m_PauseMutex;
    uint16_t m_nMPEGAudioStreams = 0;
    uint16_t m_nAC3AudioStreams = 0;
    uint16_t m_nPCMAudioStreams = 0;
    uint16_t m_nDTSAudioStreams = 0;
    std::deque<uint32_t> m_ExpandedStillFrameList;
    uint16_t m_nNumAngles = 0;
    uint16_t m_nLongestAudioTrackID = 0;
    double m_dMuxRateBytes = 1260000.0;
    double m_dLongestAudioDuration = 0;
    uint8_t m_bMuxOption = 0;
    uint8_t m_bSplit1GBVobFile = 0;
    CHDCloseCaptionParser* m_pCCParser = nullptr;
    CHDVobuTable* m_pVobuTable = nullptr;
    uint8_t m_APSTypeArray[256] = {};
    uint16_t m_nSubtitleQThreshold = 15;
    uint64_t m_nPauseAtTime = kNoPauseTime;
    uint32_t m_nPauseAtAUID = 0;
    uint8_t m_bNewPauseRequestPending = 0;
    uint8_t m_bPauseUnitFed = 1;
    int32_t m_nFeederFailure = 0;
    uint8_t m_bHDOutput = 0;
    uint32_t m_eMuxOutputFormat = 0;
    uint32_t m_nVideoFormat = 0;
    uint8_t m_nVOBUsPerILVU = 3;
    uint8_t m_nVOBUsInCurrILVU = 0;
    uint32_t m_nVOBUCount = 0;
    double m_dPauseWaitLimit = 50.0;

public:
    // Tests: a shorter wait for the feeder's news.
    void SetPauseWaitLimitForTesting(double seconds) { m_dPauseWaitLimit = seconds; }
};
