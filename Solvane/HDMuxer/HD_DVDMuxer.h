// The HD copy of the DVD-Video program-stream multiplexer: the same run control, inputs and pack
// layout as CDVDMuxer with the HD values (a default mux rate of 3,780,000 bytes per second, a video
// buffer of 1,230,848 bytes and a 976-byte PCI payload). A caller attaches the inputs, the output
// file and the VOBU table, calls Mux (the session runs on a worker thread of its own), feeds
// subpictures, polls the status and progress, and stops or waits for the end.
//
// Status, run count, progress, pause point and the subpicture queue are shared with the caller's
// thread and guarded by m_StatusMutex; everything else belongs to the worker while it runs, and the
// attach and set operations are made before Mux.
#pragma once

#include "HDMuxer/HDInputAssetList.h"
#include "Muxer/DVDMuxer.h"
#include "Muxer/MuxerClockRules.h"
#include "Muxer/SavedPackMap.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CHDCloseCaptionParser;
class CHDVOBFile;
class CHDVobuTable;
class CStdFile;
class DVDAsset;
class DVDAudioAsset;
class MSEvent;
struct GeneralCallStruct;

constexpr uint16_t HD_MAX_NUM_SUBPIC = 32;
constexpr uint16_t kHDMaxNumAudio = 8;
constexpr double kHDDefaultMuxRate = 3780000.0;   // 30.24 Mbit/s
constexpr double kHDMultiAngleMuxRate = 1000000.0;
constexpr uint32_t kHDVideoBufferSize = 1230848;
constexpr uint64_t kHDNoSubPicTime = (~uint64_t(0) - 30000) / 300;

// The 976-byte PCI payload of one cell.
struct HD_PCI_STRUCT {
    uint8_t bytes[976];
};
static_assert(sizeof(HD_PCI_STRUCT) == 976);

// An audio access unit that does not follow its predecessor in the file.
using HDOffsetSizePair = OffsetSizePair;

// Caption user data that a video packet inserts for a picture: the DVD-Video multiplexer's record.
using HD_CC_DATA_INSERT_HELPER_STRUCT = CC_DATA_INSERT_HELPER_STRUCT;

// Presentation type 7 in bits 31-29 of a video descriptor's userData: an angle without a picture.
constexpr uint64_t HD_EMPTY_IMG_PRESENTATION_TYPE = EMPTY_IMG_PRESENTATION_TYPE;

// The state of one angle.
struct HD_VIDEO_MUXINFO_STRUCT {
    HD_VIDEO_MUXINFO_STRUCT() = default;
    ~HD_VIDEO_MUXINFO_STRUCT();
    HD_VIDEO_MUXINFO_STRUCT(const HD_VIDEO_MUXINFO_STRUCT&) = delete;
    HD_VIDEO_MUXINFO_STRUCT& operator=(const HD_VIDEO_MUXINFO_STRUCT&) = delete;

    DVDAsset* pVideoAsset = nullptr;
    _VideoAttributes videoAttributes{};
    uint64_t nVideoInputFilePos = 0; // the VOB writer's read position in the angle's video
    _VideoAccessUnitDescriptor rCurrVUDesc{};
    _VideoAccessUnitDescriptor rLastVUDesc{};
    bool bAudioOnlyVOBU = false;
    uint32_t nNextVAUID = 0;
    uint32_t nVidStdBufFull = kHDVideoBufferSize; // free space of the video buffer
    uint64_t nVideoTxTime = 0;
    std::map<uint64_t, uint32_t> rVAUSizeList;       // DTS → size of the units in the buffer
    std::map<uint32_t, uint32_t> rGOPFirstAUSizeList; // GOP's first unit → its size with the headers
    std::deque<HD_CC_DATA_INSERT_HELPER_STRUCT*> rCCInsertQ; // owned
    std::deque<uint32_t> rSCRAdjustPoints;
    uint32_t nNumFieldsMuxed = 0;
    uint64_t nNumBytesWritten = 0; // the angle's clock in bytes
    uint64_t nVOBUEndSCR = 0;
    _VideoParamHeader paramHeader{};
    uint32_t nCurrVAUFullSize = 0;
    uint32_t nCurrVAUSize = 0;
    uint64_t nNextVAUFilePos = 0;
    bool bDTSQueued = false;
    std::deque<uint64_t> rAngleSCRPoints;
    uint32_t nNumSkippedPacks = 0;
    uint8_t nCellID = 1;
    uint16_t nVOBID = 1;
    bool bCellBeginVOBU = true;
    uint32_t nNextVideoPackPayload = 2012; // 2012 at a VOB start, 2025 after
    uint32_t nVOBUStartAUID = 0;
    uint32_t nNextCellStartID = 0xFFFFFFFF;
    uint64_t dNextCellStartPTS = 0x7FFFFFFFFFFFFFFFull;
    uint32_t nNumVOBUsInCell = 0;
    uint32_t nNumNAVPacks = 0;
    uint64_t nVOBUDuration = 0;
    uint64_t nVOBUTargetBytes = 0;
    uint64_t nInitialDelay = 0;
    uint64_t nEndPTS = 0;
};

class CHD_DVDMuxer : public CTarnelMuxer {
public:
    CHD_DVDMuxer();
    ~CHD_DVDMuxer() override;
    CHD_DVDMuxer(const CHD_DVDMuxer&) = delete;
    CHD_DVDMuxer& operator=(const CHD_DVDMuxer&) = delete;

    // ---- Operations of the base ----
    int32_t FeedSubPicData(AUX_DATA_FEED_STRUCT* pStruct) override;
    tModuleStatus GetStatus() override;
    int32_t GetWarning() override { return m_nWarning; }
    uint32_t QuerySubPicDataFeedQSize() override;
    void PauseAt(uint64_t scr) override;
    uint16_t SetSubtitleQThreshold(uint16_t threshold) override;

    // ---- Own operations ----
    virtual uint32_t IncrementRefCount();
    virtual uint32_t GetRefCount();
    virtual void SetAPSType(EMacrovisionLevel level, uint8_t cell);
    virtual void SetUOPs(uint32_t mask, uint8_t cell);
    virtual int32_t AttachVobuTable(CHDVobuTable* table);
    virtual int32_t AttachOutputFile(CStdFile* file, uint64_t startPos);
    virtual uint32_t GetProgress();
    virtual int32_t Mux(GeneralCallStruct* call, uint32_t unused, uint8_t trimAudioToVideo);
    virtual int32_t AttachVideoInput(DVDAsset* asset, uint64_t startSCR, uint64_t relStartOffsetSCR, uint64_t endSCR,
                                     uint16_t trackID);
    virtual void Stop();
    virtual void Pause();
    virtual void Resume();
    virtual void EndThreadLoop();
    virtual void SetSplit1GBVobFile(uint8_t split) { m_bSplit1GBVobFile = split; }
    virtual void AttachSingleFrameVideoInput(char*) {}
    virtual int32_t AttachCCParser(CHDCloseCaptionParser* parser);
    // A new VOB writer over the output file from its start position, at the multiplexer's rate.
    virtual int32_t CreateVOBFile();
    virtual void SetStatus(tModuleStatus status);

    // The asset and its start offset; the further arguments are not used. The slot is set up by the
    // stream's coding. A ninth stream is refused.
    int32_t AttachAudioInput(DVDAsset* asset, uint64_t startSCR, uint64_t, uint64_t, uint16_t);
    // How long AttachVideoInput waits for an asset's parse before it gives up.
    void SetParseWaitLimit(std::chrono::milliseconds limit) { m_ParseWaitLimit = limit; }
    // The cells of the title: the video AU id at which each cell starts (the first cell's too) and
    // for each cell whether the second angle has video in it. Set before Mux.
    void SetCellBoundaries(std::deque<uint32_t> cellStartAUIDs, std::deque<uint32_t> videoIn2ndAngle)
    {
        m_rCellBoundInfoTable = std::move(cellStartAUIDs);
        m_rVideoExistIn2ndAngleDQ = std::move(videoIn2ndAngle);
    }
    uint32_t AddExpandedStillInfo(uint32_t auID);

    // ---- Run set-up: inputs, timing and the initial delay ----
    // The frame timing, the PCI payload of the first cell in every angle's buffer, the audio
    // attributes, their bit rates and the longest audio stream.
    int32_t Verify();
    // The frame duration from angle 0's video rate (29.97: 900,900 and 3003 exactly).
    void CalculateTicksPerFrame();
    // The first access units of the video and audio, the SCR offset that lets the first packs
    // arrive before them, the audio queues, the cells' start times and every angle's first picture.
    void CalculateInitialDelay();
    static void InitVideoMuxInfoStruct(HD_VIDEO_MUXINFO_STRUCT* info);
    void PrepareFirstDescriptors(uint16_t angle);
    // An angle that starts later than angle 0 gets an empty picture (type 7) until it begins; true
    // then.
    bool InsertEmptyDescriptor(uint16_t angle);
    void ApplyInitialDelayToAngleFiles();
    double GetCurrMuxerSCR(uint16_t angle) const;
    uint64_t SCR2NumBytesWritten(double scr) const;
    // The audio frames in that many seconds (0.4 to 1.2), -1 outside or without attributes.
    static int32_t CalculateAudioOnlyVOBULen(DVDAudioAsset* asset, double seconds);
    void Initialize();
    void SetProgress(uint32_t progress);
    // 0 when the finish event is set within ms milliseconds, 1 on time-out, OBJECT_NOT_FOUND_ERR
    // before any Mux. 0xFFFFFFFF waits without limit and forgets the started thread.
    int32_t WaitForFinishMux(uint32_t ms);
    // 0 when the event is set within ms milliseconds (0xFFFFFFFF: without limit), else the platform's
    // time-out code; the DVD-Video multiplexer's wait.
    static int32_t WaitForSingleObject(MSEvent* event, uint32_t ms) { return CDVDMuxer::WaitForSingleObject(event, ms); }
    void SendLastCallbackMsg();
    bool IsSPDataAvailable();
    uint8_t GetPCICell_VOBU_CAT() const { return uint8_t(m_APSTypeList[m_nCurrCellIndex]); }
    // The DVD-Video multiplexer's deep copy of a fed item (a null record or payload, an empty payload
    // or a failed allocation throws MUXER_INTERNAL_ERROR), and its free.
    static AUX_DATA_FEED_STRUCT* CopyAuxDataFeedStruct(const AUX_DATA_FEED_STRUCT* pStruct)
    {
        return CDVDMuxer::CopyAuxDataFeedStruct(pStruct, "HDMuxer/HD_DVDMuxer");
    }
    static void FreeAuxDataFeedStruct(AUX_DATA_FEED_STRUCT* pStruct) { CDVDMuxer::FreeAuxDataFeedStruct(pStruct); }
    void CleanSPAuxDataStructs();
    void CleanPCIAuxDataStructs();
    // A copy of a fed 976-byte PCI payload, kept under its cell key (the low 16 bits of programNum);
    // the first payload of a key stays. Another size logs and throws MUXER_INTERNAL_ERROR.
    int32_t FeedPCIData(AUX_DATA_FEED_STRUCT* pStruct);
    // At the start of a cell: the payload fed for that cell (the smallest key, when it is the
    // current cell index + 1) goes into every angle's PCI buffer and leaves the map.
    void UpdatePCIInfoMap();
    // A zeroed PCI buffer for each angle (attach order); MUXER_INTERNAL_ERROR without memory.
    void AddCellPCIStructForAngle();
    // The angle's PCI buffer, or null.
    const HD_PCI_STRUCT* GetCellPCIStruct(uint16_t angle) const
    {
        return angle < m_rCellPCIStructForAngles.size() ? m_rCellPCIStructForAngles[angle] : nullptr;
    }
    void SetCurrCellIndex(uint16_t index) { m_nCurrCellIndex = index; }
    // The 90 kHz times under which the queued subpicture feeds are kept, in order.
    std::vector<uint32_t> GetSubPicFeedTimes()
    {
        std::lock_guard<std::mutex> lock(m_StatusMutex);
        std::vector<uint32_t> times;
        for (const auto& entry : m_SPDataMap)
            times.push_back(entry.first);
        return times;
    }
    size_t GetNumPCIFeeds()
    {
        std::lock_guard<std::mutex> lock(m_StatusMutex);
        return m_PCIDataMap.size();
    }
    // A caption record with a zeroed buffer of size bytes; null without memory.
    static HD_CC_DATA_INSERT_HELPER_STRUCT* CreateCCDataInsertTElement(uint32_t size)
    {
        return CDVDMuxer::CreateCCDataInsertTElement(size);
    }
    static void CleanCCDataInsertStruct(HD_CC_DATA_INSERT_HELPER_STRUCT* element)
    {
        CDVDMuxer::CleanCCDataInsertStruct(element);
    }

    // ---- What the VOB writer reads ----
    uint16_t GetCurrAngleID() const { return m_nCurrAngleID; }
    void SetCurrAngleID(uint16_t angle) { m_nCurrAngleID = angle; }
    // The angle's state, or null when the angle has none yet.
    HD_VIDEO_MUXINFO_STRUCT* GetVideoMuxInfo(uint16_t angle) const
    {
        return angle < HD_MAX_NUM_ANGLES ? m_pVideoMuxInfoArray[angle] : nullptr;
    }
    // The angle's state, made on first use; null for an angle above 8.
    HD_VIDEO_MUXINFO_STRUCT* GetOrCreateVideoMuxInfo(uint16_t angle);
    bool IsSplit1GBVobFile() const { return m_bSplit1GBVobFile != 0; }
    uint16_t GetCurrCellIndex() const { return m_nCurrCellIndex; }
    // Bits 31-29 of the angle's current video descriptor's userData (0xE0000000, type 7, for an
    // angle without state).
    uint32_t GetCurrDescPresentationType(uint16_t angle) const
    {
        const HD_VIDEO_MUXINFO_STRUCT* info = GetVideoMuxInfo(angle);
        return info ? uint32_t(info->rCurrVUDesc.userData & 0xE0000000) : uint32_t(HD_EMPTY_IMG_PRESENTATION_TYPE);
    }
    double GetHalfSecondIn90kHz() const { return m_dHalfSecondIn90kHz; }
    // Attached MPEG audio streams (their VOBU end times are kept for them).
    uint8_t GetNumMPEGAudioStreams() const { return m_nNumAudioByCoding[0]; }
    // The frame duration at 90 kHz (3003 or 3600 and the like); the timing set-up sets it.
    uint32_t GetTicksPerFrameIn90kHz() const { return m_nTicksPerFrameIn90kHz; }
    void SetTicksPerFrame(uint32_t ticks27)
    {
        m_nTicksPerFrame = ticks27;
        m_nTicksPerFrameIn90kHz = ticks27 / 300;
        m_dHalfFrameDuration = ticks27 / 2.0;
    }
    uint32_t GetTicksPerFrame() const { return m_nTicksPerFrame; }
    void IncrementSPPacksWritten() { ++m_nSPPacksWritten; }
    uint32_t GetSPPacksWritten() const { return m_nSPPacksWritten; }
    CHDVOBFile* GetVOBFile() const { return m_pVOBFile.get(); }
    CHDVobuTable* GetVobuTable() const { return m_pVobuTable; }

    double GetMuxRate() const { return m_dMuxRate; }
    uint64_t GetPauseSCR();
    bool IsMultiAngle() const { return m_bMultiAngle; }
    uint16_t GetNumAngleFiles() const { return m_nNumAngleFiles; }
    size_t GetNumAudioInputs() const { return m_AudioInputList.size(); }
    CHDInputAssetList& GetInputAssetList() { return m_InputAssetList; }

    // ---- What the VOB writer calls back (per-angle queries throw MUXER_INTERNAL_ERROR above 8) ----
    uint64_t GetCurrVAUDescPTS(uint16_t angle) const;
    uint64_t GetCurrVAUDescDTS(uint16_t angle) const;
    uint8_t GetCellIDNumber(uint16_t angle) const;
    uint16_t GetVOBIDNumber(uint16_t angle) const;
    bool IsCellBeginVOBU(uint16_t angle) const;
    void SetCellBegEndVOBUFlag(uint8_t flag, uint16_t angle);
    uint64_t GetBytesWritten(uint16_t angle) const;
    // The current angle shows a still: a presentation type other than 0 before the GOP's end.
    bool IsVideoStillOnly() const;
    // The interleaving starts again from angle 0 with the original unit size.
    void ResetILVUSizeToOriginal();
    // The angle whose turn it is: (counter / unit size) mod angles; the kept packs are dropped when
    // the turn comes back to angle 0. Without a second video input the current angle.
    uint16_t ReCalculateAngleID();
    // The writer added b bytes to the current picture: its size and its entry in the buffer model
    // grow (with check, the entry must be the picture's: MUXER_INTERNAL_ERROR otherwise).
    void AdjustVAUSizeInVAUSizeList(uint32_t bytes, uint8_t check);
    // A cell boundary: the cell numbers of the angles rise (with cells that open VOBs, a new VOB
    // for angle 0 and its video times in the writer), and the cell index advances.
    void IncCellIDNumber();
    // The video end time of the VOB that holds the current cells when an angle starts later.
    double GetNextVOB_V_E_PTM();
    // Every angle starts its VOB again: first video packs of 2012 bytes, first audio and subpicture
    // packs of the VOB.
    void ResetVOBStartFlags();
    // The state of each angle of the current program (made when missing; with reset made afresh
    // over the angle's input) and a zeroed PCI buffer for each.
    int32_t UpdateMuxInfoArrayStruct(uint8_t reset);
    // The angles whose empty lead-in ends at angle 0's GOP start begin their VOBUs where angle 0's
    // ended.
    int32_t UpdateEmptyAngleDesc();
    // The byte clock of the current angle jumps ahead to the next point the packs must reach when
    // nothing is due before it (audio starts, subpicture times, the angle's SCR points).
    void CalculateAdjustableSCR();
    void CalculateAdjustableSCRForAngleVOBU();
    // The interleaved unit is shortened to end on the next cell boundary; true when it changed.
    bool DetermineCurrILVUSize();

    // ---- Cells and the current picture ----
    // The cell starts move onto the first picture of their GOP and get their start times; the first
    // cell's start is dropped and every angle learns where its next cell starts.
    void AdjustChapterPoints();
    void InitNextCellStartID();
    uint32_t GetSeqEndCodeStatus(uint16_t angle) const;
    void SetSeqEndCodeStatus(uint16_t angle, uint32_t status, uint64_t auID);
    bool IsNormalSingleFrameMultiplexing() const;
    bool IsAudioMenuMuxing() const;
    bool IsAudioOnlyVOBU() const;
    // Whether the VOBU being planned, with n pictures placed, ends the current angle's cell.
    bool IsEndOfChapter(uint32_t n);
    bool IsEndOfVOB(uint32_t n, uint8_t flag);
    // The current angle's byte clock goes to the VOBU's target when nothing else will fill it.
    void AdjustVOBUStartSCR();
    // The multi-angle watch queue: times an SCR jump must not pass (audio starts 5770 ticks early).
    uint32_t GetMCASCRMonitorQFront() const;
    void AddToMCASCRMonitorQ(double time90, uint32_t value);
    void UpdateMCASCRMonitorQ(uint64_t time90);

    // ---- Audio scheduling and the byte clock ----
    bool IsAudioDone() const;
    // Whether the slot's current unit may go into the VOBU being built.
    bool IsNextAudioPushable(uint16_t slot, uint8_t vobuEnd, uint8_t checkClock);
    bool IsPushableAudio(uint8_t vobuEnd);
    // Full audio packs that the active slots' buffers hold by the time t.
    uint32_t GetNumAudioPacksToBeOut(double t);
    bool IsAudioUnderflow(uint64_t bytes, uint8_t flag);
    bool IsPCM96kAudioMuxing() const;
    uint32_t GetEndOfVOBAudioPayload(uint16_t slot) const;
    void InitEOVAudioPayloadSize();
    bool IsEOVExtraPaddingRemained() const;
    // When the current picture and each slot's next unit will have fully arrived at the clock.
    void UpdateNextCycles();
    void OutputPadding();
    void OutputPaddingFor96kPCMAudio();
    // The angle's clock jumps so that the last n audio packs and one more end at pts.
    void AdjustLastAudioPackSCR(uint64_t pts, uint16_t angle, uint32_t n);
    uint64_t GetMaxPossibleNumBytesWritten();
    void OutputSavedPacks(NonVideoPackMap::iterator it);
    void PushRestSavedNonVideoPacks();
    // Records where the VOBU's first three reference pictures end.
    void UpdateReferenceFrames();
    // Whether a sequence end code follows the current picture.
    void UpdateSECFlag();
    bool IsSPMultiplexable();
    uint32_t GetNumSPPacksToBeOut(double t90);

    // ---- Reading access units ----
    // Stream 0: the current angle's next picture; 1 to 8: audio slot stream - 1's next frame. 0 when
    // a unit was read (a still before its GOP's end stays current with nothing left to send),
    // EOF_ERR when the stream has none left, INVALID_FILE_POS_ERR when the video asset cannot give
    // the next picture. Reading a picture waits (status 6) while a pause point is set and fewer
    // subtitle feeds are queued than the threshold; SUBTITLE_MUXING_TIMED_OUT_ERR when no feed
    // comes in the wait limit. A picture above the video buffer throws VIDEO_BITRATE_TOO_HIGH.
    int32_t ReadNextAUDescriptor(uint16_t stream);
    int32_t ReadNextVAUDescriptor();
    // How long reading a picture waits for a subtitle feed at a pause point (50 s).
    void SetSubtitleWaitLimit(double seconds) { m_dSubtitleWaitSeconds = seconds; }
    bool IsSeqEndPending() const { return m_bSeqEndPending; }
    void SetSeqEndPending(bool on) { m_bSeqEndPending = on; }
    uint16_t GetNumAudioDone() const { return m_nNumAudioDone; }
    // The slot's last frame has been read.
    bool IsAudioSlotDone(uint16_t slot) const { return m_bAudioDone[slot % kHDMaxNumAudio]; }

    // ---- Pack output ----
    // One pack of the stream: 0 a video pack of the current angle, 1 to 8 an audio pack of slot
    // stream - 1 (a stream above 8 writes nothing). count is what the VOBU still takes of its pacing
    // stream: lowered per picture placed, and with pacing per audio frame completed.
    void OutputData(uint16_t stream, int32_t& count, uint8_t pacing);
    // Fills the rest of a video pack whose current picture has prev bytes left that fit into room;
    // payload is the pack's whole payload room (2012 for an angle's first video pack of a VOB).
    void ReadMoreVideoData(uint32_t room, uint32_t prev, int32_t& count, uint8_t kind, uint32_t payload);
    // A video packet of payload bytes (an end-code status puts the code in its last four) with the
    // stuffing, time-stamp kind (0 or PTS and DTS) and P-STD extension.
    void WriteVideoPacket(uint32_t status, uint32_t payload, uint32_t stuffing, uint8_t kind, uint8_t extension);
    // The linear-PCM packet record of a slot.
    void FillFuncParamStruct(uint16_t slot, uint16_t dataBytes, uint64_t pts, uint64_t secondTime, uint16_t stuffing,
                             uint8_t vobStart, uint8_t zeroFill, uint64_t frameID);
    const AUDIO_PKT_WRITE_FUNC_PARAM_STRUCT& GetPCMPktParam() const { return *m_pPCMPktParam; }
    // At the end: one pack with the unsent rest of every slot's current frame, after the clock
    // jumped so that they end before the earliest of their times.
    void OutputLeftOverAudioAUData();
    // The slot's free buffer room, its packs in the current VOB and the VOB's bytes left for it.
    uint16_t GetAudioBufferRoom(uint16_t slot) const { return m_ABufFullList[slot % kHDMaxNumAudio]; }
    void SetAudioBufferRoom(uint16_t slot, uint16_t bytes) { m_ABufFullList[slot % kHDMaxNumAudio] = bytes; }
    uint32_t GetAudioPacksInVOB(uint16_t slot) const { return m_nAudioVOBStart[slot % kHDMaxNumAudio]; }
    void SetEOVAudioPayload(uint16_t slot, uint32_t bytes) { m_nEOVAudioPayload[slot % kHDMaxNumAudio] = bytes; }
    uint16_t GetPCMLeftOverSamples(uint16_t slot) const { return m_nPCMLeftOverSamples[slot % kHDMaxNumAudio]; }

    // ---- Subpicture output ----
    // When the earliest queued unit (with those of its time) must start being multiplexed; a unit
    // due after the video's end is dropped with every later one.
    void UpdateNextSPMuxTime();
    // One pack of the earliest unit when the writer's rate rule allows it (else the clock moves one
    // pack on); a unit whose bytes are all written moves to the queue of written units.
    void OutputSubPicData();
    // Whether the first queued unit may go now into a slot no other pack wants (its cell has begun,
    // its stream's decoder buffer holds it, the rate rule allows a pack).
    bool CanSendSubPicEarly();
    // The time between the VOBU's last pack and its budget's end carries the subpicture packs that
    // may go or are due.
    void FillVOBUWithSubPictures();
    // 1 when the first queued unit moved to the written units, 0 when none was queued.
    int32_t PopSubPicData();
    // At the end of a video of one picture: the packs of the earliest unit shown before its end.
    void OutputLeftSubpicData();
    uint64_t GetNextSPMuxTime()
    {
        std::lock_guard<std::mutex> lock(m_StatusMutex);
        return m_nNextSPMuxTime;
    }
    uint16_t GetNumSPUnitsDue() { return GetSPSchedule().numPacks; }
    size_t GetNumWrittenSPUnits() const { return m_SPOutQ.size(); }
    bool IsSPFirstInVOB(uint8_t stream) const { return stream < HD_MAX_NUM_SUBPIC && m_bSPFirstInVOB[stream]; }
    void SetSPDue(bool on) { m_bSPDue = on; }
    bool IsSPDue() const { return m_bSPDue; }

    // Per-slot views for the pack output and the tests.
    const _AudioAccessUnitDescriptor& GetCurrAudioUnit(uint16_t slot) const { return m_AAUList[slot % kHDMaxNumAudio]; }
    uint32_t GetAudioStreamCode(uint16_t slot) const { return m_nAudioStreamCode[slot % kHDMaxNumAudio]; }
    uint32_t GetAudioPacketSize(uint16_t slot) const { return m_nAudioPacketSize[slot % kHDMaxNumAudio]; }
    uint32_t GetAudioPacketPayloadMax(uint16_t slot) const { return m_nAudioPacketPayloadMax[slot % kHDMaxNumAudio]; }
    uint8_t GetAudioSubStreamNo(uint16_t slot) const { return m_nAudioSubStreamNo[slot % kHDMaxNumAudio]; }
    uint32_t GetAudioAUSize(uint16_t slot) const { return m_nAudioAUSize[slot % kHDMaxNumAudio]; }
    uint32_t GetAudioAUDuration(uint16_t slot) const { return m_nAudioAUDuration[slot % kHDMaxNumAudio]; }
    uint32_t GetAudioEndAUID(uint16_t slot) const { return m_nAudioEndAUID[slot % kHDMaxNumAudio]; }
    uint64_t GetAudioStartOffset(uint16_t slot) const { return m_nAudioStartOffset[slot % kHDMaxNumAudio]; }
    const std::list<double>& GetQueuedAudioPTS(uint16_t slot) const { return *m_apNextAAUPTSList[slot % kHDMaxNumAudio]; }
    const std::list<double>& GetNextAudioCycles() const { return m_NextAudioCycleList; }
    uint32_t GetCurrAudioID() const { return m_nCurrAudioID; }
    // The id of the slot's next frame to read.
    uint32_t GetNextAudioUnitID(uint16_t slot) const { return m_nNextAAUIDList[slot % kHDMaxNumAudio]; }
    uint64_t GetAngleSCROffset(uint16_t angle) const { return m_nAngleSCROffset[angle % HD_MAX_NUM_ANGLES]; }
    uint64_t GetVideoStartDelay() const { return m_nVideoStartDelay; }
    uint64_t GetVideoEndSCR() const { return m_nVideoEndSCR; }
    uint16_t GetLastVOBID() const { return m_nLastVOBID; }
    const std::deque<uint32_t>& GetCellBoundInfoTable() const { return m_rCellBoundInfoTable; }
    const std::deque<uint64_t>& GetCellStartPTS() const { return m_dCellStartPTS; }
    const std::deque<uint64_t>& GetExpandedStillPTSList() const { return m_ExpandedStillPTSList; }
    const std::map<uint32_t, uint32_t>& GetAudioStartPTSMap() const { return m_AudioStartPTSMap; }
    bool IsAngleDTSReached(uint16_t angle) const { return m_bAngleDTSReached[angle % HD_MAX_NUM_ANGLES]; }
    bool IsRefFrameAddrSet(uint16_t n) const { return m_bRefFrameAddrSet[n % 3]; }
    void SetAngle0CellEnded(bool on) { m_bAngle0CellEnded = on; }
    uint16_t GetNextAngle() const { return m_nNextAngle; }
    uint16_t GetILVUSize() const { return m_nILVUSize; }
    void SetILVUSize(uint16_t size) { m_nILVUSize = size; }
    void SetILVUCounter(uint64_t counter) { m_nILVUCounter = counter; }
    bool IsCellIDIncPending() const { return m_bCellIDIncFlag; }
    void SetCellIDIncFlag(bool on) { m_bCellIDIncFlag = on; }
    bool IsNewVOBPerCell() const { return m_bNewVOBPerCell; }
    void SetNewVOBPerCell(bool on) { m_bNewVOBPerCell = on; }
    bool IsAngleVideoEnded(uint16_t angle) const { return angle < HD_MAX_NUM_ANGLES && m_bAngleVideoEnded[angle]; }
    void SetAngleVideoEnded(uint16_t angle, bool on)
    {
        if (angle < HD_MAX_NUM_ANGLES)
            m_bAngleVideoEnded[angle] = on;
    }
    bool IsCCInsertAllowed() const { return m_bCCInsertAllowed; }
    void SetCCInsertAllowed(bool on) { m_bCCInsertAllowed = on; }
    bool IsRepeatSeqHeader() const { return m_bRepeatSeqHeader; }
    void SetRepeatSeqHeader(bool on) { m_bRepeatSeqHeader = on; }
    // Per audio slot: the source position, contiguity, gap list, asset, attributes and word swap
    // that the writer's audio reads use, and the zeros that end the stream's last pack.
    uint64_t& AudioSourcePos(uint8_t slot) { return m_nAudSrcFilePos[slot < kHDMaxNumAudio ? slot : 0]; }
    bool IsAudioContiguous(uint8_t slot) const { return slot < kHDMaxNumAudio && m_bAudioContiguous[slot]; }
    void SetAudioContiguous(uint8_t slot, bool on)
    {
        if (slot < kHDMaxNumAudio)
            m_bAudioContiguous[slot] = on;
    }
    std::deque<HDOffsetSizePair*>* GetOffsetSizePairDQ(uint8_t slot)
    {
        return slot < kHDMaxNumAudio ? m_apOffsetSizePairDQ[slot].get() : nullptr;
    }
    DVDAudioAsset* GetAudioInput(uint8_t slot) const;
    bool IsAudioWordSwap(uint8_t slot) const { return slot < kHDMaxNumAudio && m_bAudioWordSwap[slot]; }
    void SetAudioWordSwap(uint8_t slot, bool on)
    {
        if (slot < kHDMaxNumAudio)
            m_bAudioWordSwap[slot] = on;
    }
    uint32_t GetEOVAudioFill(uint8_t slot) const { return slot < kHDMaxNumAudio ? m_nIncompleteSize[slot] : 0; }
    void SetEOVAudioFill(uint8_t slot, uint32_t bytes)
    {
        if (slot < kHDMaxNumAudio)
            m_nIncompleteSize[slot] = uint16_t(bytes);
    }
    uint8_t GetCurProgramNum() const { return uint8_t(m_nCurrCellIndex); }
    uint32_t GetUOPs(uint16_t cell) const { return m_UOPList[cell & 0xFF]; }

    // ---- VOBU length and interleaved units ----
    // The current angle's next VOBU: its pictures (audio frames for an audio-only VOBU, paced by
    // slot `stream`), its end and duration, and its times in the writer. A VOBU of whole GOPs: before
    // a boundary less than 0.4 s ahead everything up to it, before one less than 1.2 s ahead the
    // first group of at least 0.4 s, else GOPs until 0.4 s. CAN_T_DETERMINE_VOBU_LENGTH_ERR when an
    // audio-only angle has no audio left to pace it, or when no picture of moving video fits (its GOPs
    // cannot be walked): such a VOBU would not move the run on.
    int32_t DetermineVOBULength(unsigned long& stream, long& count, uint8_t& audioOnly);
    // Measures GOP `gopIndex` - 1 (whose first picture is `current`) up to the next one (into
    // `next`): its pictures, the VOBU's end time, the header-inclusive size of a later GOP's first
    // picture and the GOP's caption data. EOF_ERR for the last GOP.
    int32_t GetNextGOPLength(unsigned long gopIndex, unsigned long& firstAU, unsigned long& count,
                             unsigned long long& endPTS, uint8_t continuing, unsigned long& seqHeaderID,
                             _VideoAccessUnitDescriptor* current, _VideoAccessUnitDescriptor* next, uint8_t& last,
                             uint8_t fieldParity, unsigned long fields);
    // The first of the VOBUs that split the next `remaining` pictures from GOP gopIndex on into
    // groups of at least 0.4 s; 0 when a GOP straddles the boundary.
    uint32_t GetNextMinimalVOBULength(unsigned long gopIndex, unsigned long remaining);
    // Whether the VOBU that starts with `current` reaches the next boundary (no side effects).
    bool EvalNextVOBU(uint16_t angle, unsigned long& gopIndex, _VideoAccessUnitDescriptor& current,
                      _VideoAccessUnitDescriptor& next);
    bool IsLastAudioOnlyVOBU() const { return m_bLastAudioOnlyVOBU; }
    void SetTimeCodeFormat(uint32_t format) { m_nTimeCodeFormat = format; }
    uint32_t GetTimeCodeFormat() const { return m_nTimeCodeFormat; }
    uint64_t GetMinVOBUDuration() const { return m_nMinVOBUDuration; }
    void SetOrgILVUSize(uint16_t size) { m_nOrgILVUSize = size; }

    // ---- VOBU generation ----
    // One VOBU of the current angle: 0 after a VOBU (count: its pictures, 0 when the angle had no
    // picture now), EOF_ERR when the stream is finished.
    int32_t GenerateVOBU(long& count);
    // The VOBU's navigation pack: 0, EOF_ERR (the angle's video is finished) or 0xE0000000 (the
    // angle chosen has no picture now).
    int32_t CreateNAVPack();
    // An angle other than 0: its own video and the packs angle 0 kept, at the same byte positions.
    int32_t SimulateAngleVOBUs(long& count, uint8_t audioOnly);
    bool IsAudioOnlyEPTMAdjusted() const { return m_bAudioOnlyEPTMAdjusted; }
    double GetCurrSCR() const { return m_dCurrSCR; }

    // ---- Worker ----
    // The thread entry: the run (Go) and its end; a failed run leaves status 5 with its code and a
    // last callback of kind 2.
    static void Process(CHD_DVDMuxer* muxer);
    int32_t ThreadLoop();
    // The run: its set-up, one VOBU after another until the inputs are used up or the run is
    // stopped, progress callbacks, cells kept in step across the angles, and the closing patches.
    void Go();
    // Whether the last run ended because it was stopped.
    bool WasStopped() const { return m_bStopped; }
    // The code a failed run ended with (status 5), 0 otherwise.
    int32_t GetRunResult() const { return m_nRunResult; }
    // Why the last run failed where its code names no cause (out of memory, a library fault); empty
    // otherwise.
    QString GetFailureReason() const { return m_Failure.Get(); }
    // While a pause point is set and reached and no subpicture is queued, waits (status 6) for a
    // feed, a new pause point or a stop; false once the run is stopped.
    bool WaitAtPausePoint(uint64_t currentSCR);

private:
    uint32_t m_nProgress = 0;
    std::list<DVDAudioAsset*> m_AudioInputList;
    _AudioAccessUnitDescriptor m_AAUList[kHDMaxNumAudio]{};
    uint32_t m_nMaxVideoBitRate = 0;
    uint32_t m_nTotalAudioBitRate = 0;
    std::list<double> m_NextAudioCycleList;
    double m_dCurrSCR = 0;
    uint32_t m_nNextAAUIDList[kHDMaxNumAudio] = {};
    uint16_t m_nAudioSlotNo[kHDMaxNumAudio] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint16_t m_ABufFullList[kHDMaxNumAudio] = {4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096};
    uint16_t m_nABufSize[kHDMaxNumAudio] = {4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096};
    uint32_t m_nAudioVOBStart[kHDMaxNumAudio] = {};
    uint64_t m_nAudSrcFilePos[kHDMaxNumAudio] = {};
    std::unique_ptr<std::list<double>> m_apNextAAUPTSList[kHDMaxNumAudio];
    std::unique_ptr<std::list<uint32_t>> m_apNextAAUSizeList[kHDMaxNumAudio];
    std::unique_ptr<std::list<uint32_t>> m_apNextAAUSizeList2[kHDMaxNumAudio];
    std::unique_ptr<std::deque<HDOffsetSizePair*>> m_apOffsetSizePairDQ[kHDMaxNumAudio];
    std::unique_ptr<_AudioAttributes> m_aAudioAttributeList[kHDMaxNumAudio];
    uint64_t m_nAudioStartOffset[kHDMaxNumAudio] = {};
    uint64_t m_nAngleSCROffset[HD_MAX_NUM_ANGLES] = {};
    bool m_bAudioDone[kHDMaxNumAudio] = {};
    bool m_bAudioContiguous[kHDMaxNumAudio] = {true, true, true, true, true, true, true, true};
    uint32_t m_nAudioStreamCode[kHDMaxNumAudio] = {};
    uint16_t m_nNumAudioDone = 0;
    uint32_t m_nCurrAudioID = 1;
    std::unique_ptr<CHDVOBFile> m_pVOBFile;
    uint32_t m_nTotalVideoFrames = 0;
    uint32_t m_nNumVAURead = 0;
    bool m_bRepeatSeqHeader = false;
    uint64_t m_nVideoStartDelay = 0;
    bool m_bRefFrameAddrSet[3] = {};
    uint16_t m_nNumAAUInPack[kHDMaxNumAudio] = {1, 1, 1, 1, 1, 1, 1, 1};
    uint64_t m_nNextSPMuxTime = kHDNoSubPicTime;
    uint64_t m_nFirstSPTime = 0;
    uint64_t m_nNextSPFeedTime = kHDNoSubPicTime;
    uint16_t m_nNumSPPacks = 0;
    uint32_t m_nNextSPCellNo = 1;
    bool m_bSPFirstInVOB[HD_MAX_NUM_SUBPIC] = {};
    std::deque<uint32_t> m_rCellBoundInfoTable;
    std::deque<uint32_t> m_rVideoExistIn2ndAngleDQ;
    uint64_t m_nVideoEndSCR = 0;
    uint64_t m_nMinVOBUDuration = 0;
    uint64_t m_nMaxVOBUDuration = 0;
    uint32_t m_nTimeCodeFormat = 0;
    uint32_t m_nAudioAUSize[kHDMaxNumAudio] = {};
    uint32_t m_nAudioAUDuration[kHDMaxNumAudio] = {};
    uint32_t m_nAudioPacketSize[kHDMaxNumAudio] = {};
    uint32_t m_nSizePCMAudioPacketData[kHDMaxNumAudio] = {2013, 2013, 2013, 2013, 2013, 2013, 2013, 2013};
    uint8_t m_nAudioSubStreamNo[kHDMaxNumAudio] = {};
    uint8_t m_nNumAudioByCoding[4] = {}; // MPEG, AC-3, linear PCM, DTS
    uint16_t m_nPCMLeftOverSamples[kHDMaxNumAudio] = {};
    uint32_t m_nPCMFirstFrameNum[kHDMaxNumAudio] = {};
    uint32_t m_nPCMLastFrameNum[kHDMaxNumAudio] = {};
    bool m_bAudioWordSwap[kHDMaxNumAudio] = {};
    double m_dHalfFrameDuration = 0;
    std::deque<uint64_t> m_dCellStartPTS;
    std::map<uint32_t, uint32_t> m_AudioStartPTSMap;
    // A subpicture feed on the caller's thread enters its time into the watch queue (its own lock).
    MuxerClockRules::WatchQueue m_MCASCRMonitorQ;
    uint16_t m_nCurrAngleID = 0;
    uint64_t m_nILVUCounter = 0;
    // Also read by the subpicture feed on the caller's thread.
    std::atomic<uint32_t> m_nTicksPerFrameIn90kHz{0};
    uint32_t m_nTicksPerFrame = 0;
    double m_dHalfSecondIn90kHz = 45000.0;
    uint16_t m_nFirstVOBID = 1;
    uint16_t m_nILVUSize = 3;
    uint16_t m_nOrgILVUSize = 3;
    uint16_t m_nNumCells = 1;
    uint16_t m_nLastVOBID = 1;
    uint16_t m_nNextAngle = 0;
    bool m_bCCInsertAllowed = true;
    bool m_bPCM96k[kHDMaxNumAudio] = {};
    uint32_t m_nAudioPacketPayloadMax[kHDMaxNumAudio] = {2013, 2013, 2013, 2013, 2013, 2013, 2013, 2013};
    uint16_t m_nNumPrivateDataInPacket[kHDMaxNumAudio] = {};
    uint32_t m_nSamplesPerFrame[kHDMaxNumAudio] = {};
    uint16_t m_nIncompleteSize[kHDMaxNumAudio] = {};
    bool m_bStillRefFrame = false;
    uint32_t m_nAudioEndAUID[kHDMaxNumAudio] = {};
    bool m_bSeqEndPending = false;
    bool m_bAngleVideoEnded[HD_MAX_NUM_ANGLES] = {};
    bool m_bSPDue = false;
    bool m_bNewVOBPerCell = false;
    bool m_bAngle0CellEnded = false;
    double m_dVideoEndPTS = DBL_MAX;
    uint32_t m_nEOVAudioPayload[kHDMaxNumAudio] = {};
    std::map<uint16_t, HD_PCI_STRUCT*> m_PCIDataMap;         // owned
    std::deque<HD_PCI_STRUCT*> m_rCellPCIStructForAngles; // owned
    uint16_t m_nFirstPCIKey = 0;
    bool m_bLastAudioOnlyVOBU = false;
    bool m_bAudioOnlyEPTMAdjusted = false;
    bool m_bAngleDTSReached[HD_MAX_NUM_ANGLES] = {};
    uint64_t m_nPCMVOBFirstAUID[kHDMaxNumAudio] = {};
    bool m_bAudioDoneCounted[kHDMaxNumAudio] = {};
    std::deque<uint32_t> m_ExpandedStillList;
    std::deque<uint64_t> m_ExpandedStillPTSList;
    tModuleStatus m_eStatus = kModuleStatusInitialized;
    std::thread m_hThread;
    bool m_bThreadCreated = false;
    uint32_t m_nRefCount = 0;
    std::unique_ptr<MSEvent> m_pFinishEvent;
    std::unique_ptr<MSEvent> m_pThreadEndEvent;
    std::unique_ptr<MSEvent> m_pWakeEvent;
    std::mutex m_StatusMutex;
    uint16_t m_nNumInputs = 0;
    GeneralCallStruct* m_pCallback = nullptr;
    std::multimap<uint32_t, AUX_DATA_FEED_STRUCT*> m_SPDataMap;
    std::deque<AUX_DATA_FEED_STRUCT*> m_SPOutQ;
    CHDVobuTable* m_pVobuTable = nullptr;
    uint64_t m_nOutFileStartOffset = 0;
    CStdFile* m_pOutFile = nullptr;
    uint64_t m_nPauseSCR = kNoPausePos;
    EMacrovisionLevel m_APSTypeList[256] = {};
    uint32_t m_UOPList[256] = {};
    CHDCloseCaptionParser* m_pCCParser = nullptr;
    bool m_bTrimAudioToVideo = false;
    bool m_bMuxFlag2 = false;
    HD_VIDEO_MUXINFO_STRUCT* m_pVideoMuxInfoArray[HD_MAX_NUM_ANGLES] = {};
    bool m_bMultiAngle = false;
    uint16_t m_nSubtitleQThreshold = 15;
    uint16_t m_nNumAngleFiles = 0;
    double m_dMuxRate = kHDDefaultMuxRate;
    uint16_t m_nCurrCellIndex = 0;
    uint32_t m_nSPPacksWritten = 0; // subpicture packs written in the run
    CHDInputAssetList m_InputAssetList;
    uint8_t m_bSplit1GBVobFile = 0;
    int32_t m_nWarning = 0;
    // A cell-boundary entry was taken from the cell lists: a cell begins with the next navigation
    // pack.
    bool m_bCellIDIncFlag = false;
    std::chrono::milliseconds m_ParseWaitLimit = std::chrono::minutes(10);

    // The subpicture schedule, read under the status mutex (the feeds change it).
    struct SPSchedule {
        uint64_t nextMuxTime = kHDNoSubPicTime;
        uint32_t nextCellNo = 1;
        uint16_t numPacks = 0;
    };
    SPSchedule GetSPSchedule();
    // The GOP walk of one VOBU's length.
    struct VOBUGOPWalk {
        unsigned long gopIndex = 0;
        unsigned long firstAU = 0;
        unsigned long seqHeaderID = 0;
        _VideoAccessUnitDescriptor current{};
        _VideoAccessUnitDescriptor next{};
        bool continuing = false;
        uint64_t duration = 0;
        long count = 0;
        unsigned long long endPTS = 0;
        uint8_t last = 0;
    };
    int32_t StepGOP(HD_VIDEO_MUXINFO_STRUCT& m, VOBUGOPWalk& w, unsigned long& pictures);
    // The next boundary of a VOBU that starts with d: the cell start (or the end of the video) as a
    // picture id and the distance to it.
    void NextVOBUBoundary(const HD_VIDEO_MUXINFO_STRUCT& m, const _VideoAccessUnitDescriptor& d, uint64_t offset,
                          uint64_t& limit, uint64_t& distance) const;
    int32_t DetermineAudioOnlyVOBULength(unsigned long& stream, long& count, uint8_t& audioOnly);
    // Angle 0's packs of one VOBU; n pictures are left to send, a: an audio-only VOBU paced by slot
    // `pacing`.
    void InterleaveVOBUPacks(int32_t& n, bool a, uint16_t pacing);
    // EOF_ERR when every input is finished and no still is on screen, else 0.
    int32_t EndOfInputsStatus(const HD_VIDEO_MUXINFO_STRUCT* m) const;
    // The current angle's VOBU ended its cell: the angles' next cell starts and the cell lists.
    void EndCellOfCurrentAngle();
    // The closing patches of a run.
    void FinishRun(bool singleFrameEnd, bool stopped);
    void ReportProgress(uint32_t kind, uint32_t value);
    std::atomic<bool> m_bStopped{false};
    std::atomic<int32_t> m_nRunResult{0};
    MuxerFailureRecord m_Failure;
    void OutputVideoPack(int32_t& count);
    void OutputAudioPack(uint16_t stream, int32_t& count, uint8_t pacing);
    // Moves a unit whose bytes are all written to the written units (the status mutex held).
    void MoveWrittenSubPicUnit(AUX_DATA_FEED_STRUCT* unit);
    std::unique_ptr<AUDIO_PKT_WRITE_FUNC_PARAM_STRUCT> m_pPCMPktParam; // the last linear-PCM packet record
    double m_dSubtitleWaitSeconds = 50.0;
    // Adds an audio slot's unit to the decoder-buffer view of the push rules.
    MuxerClockRules::AudioUnitAtVOBUEnd AudioUnitOf(uint16_t slot) const;
    // The SCR of a byte count at the mux rate.
    double BytesToSCR(uint64_t bytes) const { return double(bytes) * 27000000.0 / m_dMuxRate; }
    // The audio slots in use: attached ones, at most eight.
    uint16_t NumAudioSlots() const;
    bool IsAudioSlotActive(uint16_t slot) const { return !m_bAudioDone[slot] || m_AAUList[slot].size > 0; }
};
