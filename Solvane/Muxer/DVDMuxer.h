// The standard-definition program-stream multiplexer. One object makes one VOB (a title with all
// its angles, a menu, a menu transition or a jacket picture): the compiler attaches the VOBU table,
// the video of each angle, the audio streams, a caption parser and the output file, feeds PCI
// records and subpicture units, calls Mux (the mux session runs on a thread of its own), polls the
// status and progress, stops on a cancel and reads the last error after a failure.
//
// The state is kept in plain members that the mux session's parts and the VOB writer read and write
// directly; the compiler writes a few of them (the cell tables, the split flag, the VOB id) before
// Mux. Status, progress, the mux session counter, the pause position and the subpicture queue are
// shared with the compiler's thread and guarded by m_StatusMutex; the PCI map and the expanded-still
// queue are filled before Mux.
#pragma once

#include "DataObjects/AccessUnit.h"
#include "DataObjects/ParseInfoHeaders.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "Muxer/AudioGapList.h"
#include "Muxer/InputAssetList.h"
#include "Muxer/MuxerClockRules.h"
#include "Muxer/MuxerDefs.h"
#include "Muxer/MuxerFailure.h"
#include "Muxer/ShortSourceRead.h"

#include <QString>

#include <atomic>
#include <cfloat>
#include <chrono>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class CCloseCaptionParser;
class CStdFile;
class CVOBFile;
class CVobuTable;
class DVDAsset;
class DVDAudioAsset;
class MSEvent;
struct AUDIO_PKT_WRITE_FUNC_PARAM_STRUCT;
struct CC_DATA_INSERT_HELPER_STRUCT;
struct NONVIDEO_PACK_DESC;
struct GeneralCallStruct;

// One angle of the program being multiplexed.
struct VIDEO_MUXINFO_STRUCT {
    DVDAsset* pVideoAsset = nullptr;
    _VideoAttributes rVideoAttributes;
    uint32_t nWords[2] = {0, 0};
    _VideoAccessUnitDescriptor rCurrVUDesc{};
    _VideoAccessUnitDescriptor rLastVUDesc{};
    uint8_t bAngleEnded = 0;
    uint32_t nPicturesDone = 0;
    uint32_t nVidStdBufFull = 0x3A000;
    uint64_t nFirstAUDeliveryTime = 0;
    std::map<uint64_t, uint32_t> rVAUSizeList;
    std::map<uint32_t, uint32_t> rAUSizeOverrideMap;
    std::deque<CC_DATA_INSERT_HELPER_STRUCT*> rCCInsertDQ; // caption data for the pictures ahead (owned)
    std::deque<uint32_t> rWaitTimeDQ;
    uint32_t nFieldCount = 0;
    uint64_t nNumBytesWritten = 0; // the angle's byte clock
    uint64_t nVobuEndTime = 0;
    _VideoParamHeader rVideoParamHeader{};
    uint64_t nVideoReadEnd = 0;
    uint64_t nSeqHeaderStart = 0;
    uint64_t nVideoInputFilePos = 0; // the VOB writer's read position in this angle's source
    uint8_t bDTSQueued = 0;
    std::deque<uint64_t> rPendingDTSDQ;
    uint32_t nNumSkippedPacks = 0;
    uint8_t nCellIDNum = 1; // the angle's cell within its VOB, 1-255
    uint16_t nVOBIDNum = 1;
    uint8_t bCellBeginVOBU = 1; // the angle's next VOBU begins a cell
    uint32_t nGeneratedPictures = 0;
    uint32_t nNextCellStartID = 0xFFFFFFFF;
    uint64_t dNextCellStartPTS = kNoPausePos;
    uint32_t nCellVobuCount = 0;
    uint32_t nVobuNumber = 0;
    uint64_t nVobuDuration = 0;
    uint64_t nMaxNumBytesWritten = 0;
    uint64_t nAssetInitialDelay = 0;
    uint64_t nEndPTS = 0;
    uint8_t bFlagC = 0;
    // The current access unit's size as it enters the buffer and as read from the source.
    uint32_t nCurrAUBufSize = 0;
    uint32_t nCurrAUReadSize = 0;
    uint64_t nTotalPictures = 0;
    // The payload of the next video packet (2012 for the first of a VOB, whose header also carries
    // the buffer-size extension) and the time the current picture would be complete (27 MHz).
    uint32_t nNextVideoPayload = 2012;
    uint64_t nVideoArrival = 0;
};

// Caption data that a video packet inserts after the GOP header of a picture.
struct CC_DATA_INSERT_HELPER_STRUCT {
    uint32_t auID = 0;       // the picture whose GOP header the data follows
    uint32_t length = 0;
    uint8_t* data = nullptr; // owned (C allocator)
};

// The subpicture schedule as the pack loop reads it.
struct SP_SCHEDULE {
    uint64_t nextMuxTime = kNoSubPicTime;
    uint32_t nextProgramNum = 1;
    uint16_t numUnitsDue = 0;
};

// One video packet as the pack loop hands it to the VOB writer.
struct PACK_DATA_ADDR_STRUCT {
    uint32_t data_size = 0;        // video bytes, an inserted sequence end code included
    int32_t insert_position = -1;  // negative: no end-code handling; else data_size - 4
    uint32_t insert_bytes = 0;     // 4 with end-code handling
    uint32_t insert_data = 0;      // 0x1B7: append an end code; 0: blank the last four bytes
};

// Presentation types and sequence-end bits of a video descriptor's userData word.
constexpr uint64_t EMPTY_IMG_PRESENTATION_TYPE = 0xE0000000;
constexpr uint64_t kStillPresentationType = 0x40000000;
constexpr uint64_t kPresentationTypeMask = 0xE0000000;
constexpr uint64_t kSeqEndInSource = 0x04000000;
constexpr uint64_t kSeqEndToAppend = 0x08000000;
constexpr uint64_t kSeqEndMask = 0x0C000000;
constexpr uint32_t kVideoBufferSize = 0x3A000; // 237,568 bytes

// The operations the compiler reaches through the multiplexer's base.
class CTarnelMuxer {
public:
    virtual ~CTarnelMuxer() = default;
    virtual int32_t FeedSubPicData(AUX_DATA_FEED_STRUCT* pStruct) = 0;
    virtual tModuleStatus GetStatus() = 0;
    virtual int32_t GetWarning() { return 0; }
    virtual uint32_t QuerySubPicDataFeedQSize() = 0;
    virtual void PauseAt(uint64_t pos) = 0;
    virtual uint16_t ConvertToCellID(uint64_t) { return 1; }
    virtual uint16_t SetSubtitleQThreshold(uint16_t threshold) { return threshold; }
};

class CDVDMuxer : public CTarnelMuxer {
public:
    CDVDMuxer();
    ~CDVDMuxer() override;
    CDVDMuxer(const CDVDMuxer&) = delete;
    CDVDMuxer& operator=(const CDVDMuxer&) = delete;

    // ---- Operations of the base ----
    int32_t FeedSubPicData(AUX_DATA_FEED_STRUCT* pStruct) override;
    tModuleStatus GetStatus() override;
    int32_t GetWarning() override { return m_nWarning; }
    uint32_t QuerySubPicDataFeedQSize() override;
    void PauseAt(uint64_t pos) override;
    uint16_t SetSubtitleQThreshold(uint16_t threshold) override;

    // ---- Own operations ----
    virtual uint32_t IncrementRefCount();
    virtual uint32_t GetRefCount();
    virtual int32_t SetAPSType(EMacrovisionLevel level, uint8_t cellNum);
    virtual uint32_t SetUOPs(uint32_t mask, uint8_t cellNum);
    virtual int32_t AttachVobuTable(CVobuTable* table);
    virtual int32_t AttachOutputFile(CStdFile* file, uint64_t startPos);
    virtual uint32_t GetProgress();
    virtual int32_t Mux(GeneralCallStruct* call, uint32_t unused, uint8_t titleMux);
    // The asset, its start SCR, relative start offset (must be 0), end SCR and the angle (0-8).
    virtual int32_t AttachVideoInput(DVDAsset* asset, uint64_t startSCR, uint64_t relStartOffsetSCR, uint64_t endSCR,
                                     uint16_t angle);
    virtual void Stop();
    virtual void Pause();
    virtual void Resume();
    virtual void EndThreadLoop();
    virtual uint8_t SetSplit1GBVobFile(uint8_t split);
    virtual int32_t AttachSingleFrameVideoInput(char*) { return 0; }
    virtual int32_t AttachCCParser(CCloseCaptionParser* parser);
    virtual int32_t CreateVOBFile();
    virtual void SetStatus(tModuleStatus status);

    // The asset and its start SCR; the three further arguments are not used.
    int32_t AttachAudioInput(DVDAsset* asset, uint64_t startSCR, uint64_t, uint64_t, uint16_t);
    int32_t FeedPCIData(AUX_DATA_FEED_STRUCT* pStruct);
    uint32_t AddExpandedStillInfo(uint32_t frame);

    void SetProgress(uint32_t progress);
    // 0 when the session's thread has ended within ms milliseconds (also after a Stop, which only asks
    // it to end), 1 on time-out, OBJECT_NOT_FOUND_ERR before any mux session was started. 0xFFFFFFFF
    // also forgets the started thread.
    int32_t WaitForFinishMux(uint32_t ms);
    // 0 when the event is set within ms milliseconds (0xFFFFFFFF: without limit), else 1.
    static int32_t WaitForSingleObject(MSEvent* event, uint32_t ms);
    // A deep copy of a fed item (record and payload), which FreeAuxDataFeedStruct frees; a missing item,
    // payload or size, or no memory for the copy, is MUXER_INTERNAL_ERROR logged under sourceName (this
    // multiplexer's when null). The HD copy of this multiplexer copies its feeds with it too.
    static AUX_DATA_FEED_STRUCT* CopyAuxDataFeedStruct(const AUX_DATA_FEED_STRUCT* pStruct,
                                                       const char* sourceName = nullptr);
    static void FreeAuxDataFeedStruct(AUX_DATA_FEED_STRUCT* pStruct);
    PCI_STRUCT* GetPCIStructPtr(uint16_t angle);
    void SendLastCallbackMsg();

    // How long AttachVideoInput waits for an asset's parse before it gives up.
    void SetParseWaitLimit(std::chrono::milliseconds limit) { m_ParseWaitLimit = limit; }

    // A source file that gave fewer bytes than its parse promised (cut short, or unreadable there):
    // the file and the time of the unit the read was for, in 27 MHz ticks from the VOB's start.
    using ShortSourceRead = ::ShortSourceRead;
    // Records the read of asset at filePos for the unit at pts27 (the session's first such record
    // stays) and throws code.
    [[noreturn]] void ThrowShortSourceRead(int32_t code, const DVDAsset* asset, uint64_t filePos, uint64_t pts27);
    // The session's short read, if one ended it.
    std::optional<ShortSourceRead> GetShortSourceRead() const;
    // Why the session (or its start) failed where its code names no cause ("out of memory", ...);
    // empty otherwise.
    QString GetFailureReason() const;

    // ---- Inline accessors ----
    void SetLastError(long error) { m_nLastError = int32_t(error); }
    uint16_t GetCurProgramNum() const { return m_nCurProgramNum; }
    bool IsMixedAngleMultiplexing() const { return m_bMixedAngleMuxing != 0; }
    bool IsMultiAngleMuxing() const { return m_nNumAngleFiles > 1; }
    void SetCellIDIncFlag(uint8_t flag) { m_bCellIDIncFlag = flag; }
    void SetUpdatePCI_VOBU_PTMFlag(uint8_t flag) { m_bUpdatePCI_VOBU_PTM = flag; }
    void SetCurrFrameInPESPacket(uint8_t flag) { m_bCurrFrameInPESPacket = flag; }
    void ResetRefPicFlags() { m_bRefPicFlags[0] = m_bRefPicFlags[1] = m_bRefPicFlags[2] = 0; }
    bool IsMainAngleCellStart() const { return m_bMainAngleCellStart != 0; }
    void SetAudioVOBUStreamID(uint32_t id) { m_nAudioVOBUStreamID = id; }
    uint32_t GetAudioVOBUStreamID() const { return m_nAudioVOBUStreamID; }
    CVOBFile* GetVOBFile() const { return m_pVobFile; }
    CInputAssetList& GetInputAssetList() { return m_InputAssetList; }

    // ---- Mux session ----
    static int32_t Process(CDVDMuxer* muxer);
    int32_t ThreadLoop();
    void Go();
    void Initialize();
    int32_t Verify();
    void CalculateTicksPerFrame();
    void UpdateNextSPMuxTime();

    // ---- Pack output ----
    // The pack loop of one main-angle VOBU whose extent and budget are set.
    void MuxVOBUPacks(long& pictures, uint8_t audioOnlyVOBU);
    // Writes one pack of a stream (0 video, 1-8 audio).
    void OutputData(uint16_t stream, long& pictures, uint8_t audioVOBUStream);
    void UpdateNextCycles();
    void OutputPadding();
    void OutputPaddingFor96kPCMAudio();
    void OutputLeftOverAudioAUData();
    void WriteVideoPacket(uint32_t status, uint32_t payload, uint32_t stuffing, uint8_t headerMode,
                          uint8_t firstPacket);
    // Records where the VOBU's first three reference pictures end, once a picture is written.
    void UpdateReferenceFrames();
    // Decides whether a sequence end code follows the current picture.
    void UpdateSECFlag();
    void OutputSavedPacks(std::multimap<uint64_t, NONVIDEO_PACK_DESC*>::iterator it);
    void PushRestSavedNonVideoPacks();
    void FillFuncParamStruct(AUDIO_PKT_WRITE_FUNC_PARAM_STRUCT* param, uint16_t stream, uint16_t dataBytes,
                             uint64_t firstTime, uint64_t currTime, uint16_t stuffing, uint8_t vobStart,
                             uint8_t endOfStream, uint64_t frameID);
    // The kinds and clocks of the packs written, for the tests that follow a VOBU pack by pack.
    struct PackTraceEntry {
        char kind;        // 'V' video, 'A' audio, 'S' subpicture, 'I' idle
        uint16_t stream;  // stream number (audio 1-8, subpicture 0-31)
        uint64_t clock;   // the angle's byte clock before the pack
    };
    std::vector<PackTraceEntry>* m_pPackTrace = nullptr;

    // ---- Subpicture, highlight and caption output ----
    bool IsSPDataAvailable();
    bool IsSPMultiplexable();
    bool CanSendSubPicEarly();
    // Whether a subpicture unit of the next cell may go in the current one: playback runs on from one
    // cell into the next within the angle block or a title without one. Where a block of angles
    // begins or ends a new VOB begins, and each unit stays in its own cell.
    bool CanCarrySubPicIntoPreviousCell() const { return !IsMixedAngleMultiplexing(); }
    // Whether the unit of cell `program` (1-based) may go in the cell being written.
    bool SubPicMayGoNow(uint32_t program) const;
    void FillVOBUWithSubPictures();
    int32_t PopSubPicData();
    void OutputSubPicData();
    // Records why the unit about to be written late is late (the VOB writer throws MUX_BITRATE_TOO_HIGH).
    void NoteLateSubPicture(const AUX_DATA_FEED_STRUCT& unit);
    void OutputLeftSubpicData();
    uint32_t GetNumSPPacksToBeOut(double time90);
    SP_SCHEDULE GetSPSchedule();
    void CleanSPAuxDataStructs();
    void CleanPCIAuxDataStructs();
    void UpdatePCIInfoMap();
    uint8_t GetPCICell_VOBU_CAT() const;
    static CC_DATA_INSERT_HELPER_STRUCT* CreateCCDataInsertTElement(uint32_t size);
    static void CleanCCDataInsertStruct(CC_DATA_INSERT_HELPER_STRUCT* element);
    int32_t CreateNAVPack();

    // ---- VOBU and ILVU decisions ----
    // One VOBU of the current angle; 0, or EOF_ERR when every input is exhausted. pictures receives
    // the VOBU's picture count.
    int32_t GenerateVOBU(long& pictures);
    int32_t DetermineVOBULength(unsigned long& audioStream, long& pictures, uint8_t& audioOnly);
    int32_t GetNextGOPLength(unsigned long gopIndex, unsigned long& firstPicID, unsigned long& gopPictures,
                             unsigned long long& vobuEnd, uint8_t notFirstGOP, unsigned long& seqHeaderID,
                             _VideoAccessUnitDescriptor* current, _VideoAccessUnitDescriptor* next,
                             uint8_t& endOfStream, uint8_t evenFields, unsigned long gopFields);
    uint32_t GetNextMinimalVOBULength(unsigned long gopIndex, unsigned long picturesToBoundary);
    uint8_t DetermineCurrILVUSize();
    uint32_t EvalNextVOBU(uint16_t angle, unsigned long& gopIndex, _VideoAccessUnitDescriptor& desc,
                          _VideoAccessUnitDescriptor& next);
    uint16_t ReCalculateAngleID();
    void ResetILVUSizeToOriginal();
    int32_t SimulateAngleVOBUs(long& pictures, uint8_t audioOnly);
    void CalculatePauseTime();
    // An audio-only VOBU of the angle that has not ended after its start ends at its planned end.
    void EndAudioOnlyVOBUAfterItsStart(uint16_t angle);
    // The next boundary of the current angle (a cell start, else the stream end): its picture
    // (none when 0xFFFFFFFF) and its distance from the current GOP start.
    void GetNextBoundary(uint16_t angle, const _VideoAccessUnitDescriptor& d, uint32_t& picture, uint64_t& distance,
                         bool applyStills);

    // ---- Cells, chapters and VOB ids ----
    void AdjustChapterPoints();
    void InitNextCellStartID();
    bool IsEndOfChapter(uint32_t picturesToCome);
    bool IsEndOfVOB(uint32_t picturesToCome, uint8_t flag);
    void IncCellIDNumber();
    double GetNextVOB_V_E_PTM();
    void ResetVOBStartFlags();
    uint8_t GetCellIDNumber(uint16_t angle) const;
    uint16_t GetVOBIDNumber(uint16_t angle) const;
    uint8_t IsCellBeginVOBU(uint16_t angle) const;
    void SetCellBegEndVOBUFlag(uint8_t flag, uint16_t angle);
    uint64_t GetBytesWritten(uint16_t angle) const;

    // ---- Access-unit input ----
    int32_t UpdateMuxInfoArrayStruct(uint8_t bInit);
    static void InitVideoMuxInfoStruct(VIDEO_MUXINFO_STRUCT* info);
    bool PrepareFirstDescriptors(uint16_t angle);
    bool InsertEmptyDescriptor(uint16_t angle);
    int32_t UpdateEmptyAngleDesc();
    int32_t ReadNextAUDescriptor(uint16_t stream);
    int32_t ReadNextVAUDescriptor();
    void AdjustVAUSizeInVAUSizeList(uint32_t added, uint8_t bCheck);
    // Completes a video packet whose current picture has only nPrevDescLen of its bytesout bytes
    // left, with the next pictures (or the end of the angle's video).
    void ReadMoreVideoData(uint32_t bytesout, uint32_t nPrevDescLen, int32_t& budget, uint8_t headerMode,
                           uint32_t originalBytesOut);
    uint32_t GetCurrDescPresentationType(uint16_t angle) const;
    uint32_t GetSeqEndCodeStatus(uint16_t angle) const;
    void SetSeqEndCodeStatus(uint16_t angle, uint32_t status, uint64_t auID);
    uint64_t GetCurrVAUDescPTS(uint16_t angle) const;
    uint64_t GetCurrVAUDescDTS(uint16_t angle) const;
    bool IsVideoStillOnly() const;
    // Whether the still VOBU about to be made, holding `pictures` pictures, lasts its still's whole GOP:
    // a still picture of one angle carries its sound in its own VOBU, so that no VOBU of the still's
    // cell is left without its picture (the still's sound would otherwise go on in VOBUs of sound
    // alone). The still of an angle block keeps VOBUs of the standard length.
    bool HoldsWholeStill(long pictures) const;
    // The end (27 MHz) of a still menu's sound, when the session is a menu of one picture and one
    // angle with sound (IsAudioMenuMuxing); 0 otherwise. The menu's one VOBU lasts until then.
    uint64_t HeldMenuSoundEnd();
    bool IsNormalSingleFrameMultiplexing() const;
    bool IsAudioMenuMuxing() const;
    bool IsAudioOnlyVOBU() const;

    // ---- Clock, initial delay and audio scheduling ----
    bool SetVideoFrameRateTicks();
    double GetCurrMuxerSCR(uint16_t angle) const;
    uint64_t SCR2NumBytesWritten(double time) const;
    void CalculateInitialDelay();
    void ApplyInitialDelayToAngleFiles();
    // Free room of an audio stream's decoder buffer at a 27 MHz time, as the clock would leave it.
    uint32_t GetAudioBufferRoomAt(uint32_t stream, double time) const;
    bool IsPushableAudio(uint8_t bCheckVOBUEnd);
    bool IsNextAudioPushable(uint32_t stream, uint8_t bCheckVOBUEnd, uint8_t bCheckClock);
    bool IsAudioUnderflow(uint64_t clock, uint8_t flag);
    uint32_t GetNumAudioPacksToBeOut(double time);
    // Moves the current angle's clock towards a time without writing packs; true when it moved.
    // With orEqual a target exactly two packs ahead is enough.
    bool AdvanceClockTo(double time, bool orEqual);
    void CalculateAdjustableSCR();
    void CalculateAdjustableSCRForAngleVOBU();
    void AdjustLastAudioPackSCR(uint64_t time, uint16_t angle, uint32_t packs);
    void AdjustVOBUStartSCR();
    uint64_t GetMaxPossibleNumBytesWritten();
    void AddToMCASCRMonitorQ(double time90, uint32_t streamID);
    void UpdateMCASCRMonitorQ(uint64_t time90);
    uint32_t GetMCASCRMonitorQFront() const;
    bool IsAudioDone() const;
    bool IsPCM96kAudioMuxing() const;
    static int32_t CalculateAudioOnlyVOBULen(DVDAudioAsset* asset, double seconds);
    void InitEOVAudioPayloadSize();
    bool IsEOVExtraPaddingRemained() const;
    uint32_t GetEndOfVOBAudioPayload(uint16_t stream) const;

    // ---- State record ----
    uint32_t m_nProgress = 0;
    std::list<DVDAudioAsset*> m_AudioAssetList;
    _AudioAccessUnitDescriptor m_AAUList[MAX_NUM_AUDIO]{};
    uint32_t m_nAudioWord = 0;
    uint32_t m_nTotalAudioBitRate = 0;
    std::list<uint32_t> m_AudioBitRateList;
    std::list<double> m_dFirstAudioDeliveryList;
    double m_dRunningSCR = 0;
    uint32_t m_nNextAAUIDList[MAX_NUM_AUDIO] = {};
    uint16_t m_nAudioStreamNum[MAX_NUM_AUDIO] = {};
    uint16_t m_ABufFullList[MAX_NUM_AUDIO] = {};
    uint16_t m_nABufSize[MAX_NUM_AUDIO] = {};
    uint32_t m_nAudioCounters[MAX_NUM_AUDIO] = {};
    uint64_t m_nAudioBytePos[MAX_NUM_AUDIO] = {};
    std::unique_ptr<std::list<uint64_t>> m_apNextAAUPTSList[MAX_NUM_AUDIO];
    std::unique_ptr<std::list<uint32_t>> m_apNextAAUSizeList[MAX_NUM_AUDIO];
    std::unique_ptr<std::deque<OffsetSizePair*>> m_apOffsetSizePairDQ[MAX_NUM_AUDIO];
    std::unique_ptr<_AudioAttributes> m_aAudioAttributeList[MAX_NUM_AUDIO];
    tModuleStatus m_eStatus = kModuleStatusInitialized;
    std::thread m_Thread;
    uint8_t m_bThreadStarted = 0;
    uint32_t m_nRefCount = 0;
    std::unique_ptr<MSEvent> m_pFinishEvent;
    std::unique_ptr<MSEvent> m_pThreadEndEvent;
    std::unique_ptr<MSEvent> m_pWakeEvent;
    std::mutex m_StatusMutex;
    _AudioAccessUnitDescriptor m_rAAUDescInProgress{};
    uint64_t m_nAnglePTSOffset[MAX_NUM_ANGLES] = {};
    uint8_t m_bAudioDone[MAX_NUM_AUDIO] = {};
    uint8_t m_bContinuousAudioRead[MAX_NUM_AUDIO] = {};
    uint32_t m_nAudioStreamID[MAX_NUM_AUDIO] = {};
    uint16_t m_nNumInputsDone = 0;
    uint16_t m_nNumInputs = 0;
    double m_dFrameTicks = 0;
    uint32_t m_nAudioVOBUStreamID = 1;
    CVOBFile* m_pVobFile = nullptr;
    uint32_t m_nFramesTotal = 0;
    uint32_t m_nFramesDone = 0;
    uint8_t m_bNavPackWritten = 0;
    uint32_t m_nSubPicCounters[2] = {};
    uint8_t m_bVOBURefPicFlags[3] = {};
    double m_dAudioOnlyVOBUSeconds = 0;
    GeneralCallStruct* m_pCallStruct = nullptr;
    uint16_t m_nAudioStreamFlags[MAX_NUM_AUDIO] = {};
    std::multimap<uint32_t, AUX_DATA_FEED_STRUCT*> m_SubPicQueue;
    std::deque<AUX_DATA_FEED_STRUCT*> m_SubPicOutQueue;
    // The bytes of m_SubPicOutQueue's units by stream (changed with it, under the same lock).
    MuxerPackRules::SubPicWaitingBytes m_SubPicOutBytes;
    uint16_t m_nSPBufSize[MAX_NUM_SUBPIC] = {};
    uint64_t m_nNextSPMuxTime = kNoSubPicTime;
    uint64_t m_nNextSPTime = 0;
    uint64_t m_nLastSPTime = kNoSubPicTime;
    uint16_t m_nNumSPUnitsDue = 0;
    uint32_t m_nNextSPProgramNum = 1;
    uint8_t m_bSPFirstPacketInVOB[MAX_NUM_SUBPIC] = {};
    CVobuTable* m_pVobuTable = nullptr;
    std::deque<uint32_t> m_rCellBoundInfoTable;
    std::deque<uint32_t> m_rVideoExistIn2ndAngleDQ;
    uint8_t m_bCellIDIncFlag = 0;
    uint64_t m_nOutFileStartPos = 0;
    CStdFile* m_pOutFile = nullptr;
    int32_t m_nLastError = 0;
    // The first subpicture unit that could not arrive in time, for the build's message.
    LATE_SUBPICTURE m_LateSubPicture;
    // The picture whose data could not reach the video decoder in time (VIDEO_BITRATE_TOO_HIGH), for
    // the build's message: its angle (0-based; -1 for none), its decoding time from the title's first
    // picture (27 MHz) and, for a picture larger than the decoder's buffer, its size (else 0).
    // NoteLateVideo keeps the first one.
    struct LateVideo {
        int32_t angle = -1;
        uint64_t time = 0;
        uint64_t oversizeBytes = 0;
    };
    LateVideo m_LateVideo;
    uint64_t m_nFirstPictureDTS = 0;
    void NoteLateVideo(uint16_t angle, uint64_t dts, uint64_t oversizeBytes = 0)
    {
        if (m_LateVideo.angle < 0)
            m_LateVideo = {int32_t(angle), dts > m_nFirstPictureDTS ? dts - m_nFirstPictureDTS : 0, oversizeBytes};
    }
    // The first queued unit waited for its stream's decoder buffer; the clock at the current cell's start.
    uint8_t m_bSPBufferWait = 0;
    double m_dProgramStartTime90 = 0;
    // The clock at the previous cell's start (where the units of the current cell could begin).
    double m_dPrevProgramStartTime90 = 0;
    // The subtitles of the title's first cell shown later than their cues (added under m_StatusMutex as
    // they are fed, read after the run).
    std::vector<DELAYED_SUBPICTURE> m_DelayedSubPictures;
    // Whether a unit of the first cell that cannot arrive by its cue is shown later (a title's). A
    // menu's highlights are shown with its first picture, which a still menu holds alone: they are
    // never moved.
    bool m_bDelayFirstCellSubPictures = false;
    // The subtitles whose units went in the cell before their own and were sent again in it (added as
    // each cell begins, read after the run; only in a title's multiplex, as above).
    std::vector<REPEATED_SUBPICTURE> m_RepeatedSubPictures;
    // Copies the units of the cell just begun whose packs went in the cell before into its own.
    void RepeatCarriedSubPictures();
    // Gives a copy of RepeatCarriedSubPictures's its time as its first pack is about to go (true), or
    // takes it off the queue when its display would end by then or its stream's order forbids it.
    bool PlanSpareRoomCopy(AUX_DATA_FEED_STRUCT* unit);
    // Whether a copy of the unit at `cue`, shown at `at`, keeps its stream's units in order (under m_StatusMutex).
    bool CopyKeepsStreamOrder(const AUX_DATA_FEED_STRUCT& copy, uint64_t cue, uint64_t at) const;
    uint64_t m_nPausePos = kNoPausePos;
    uint32_t m_nPausePictureID = 0;
    uint8_t m_bPausePending = 0;
    uint64_t m_nStreamEndPTS = 0;
    uint32_t m_nMinVOBUFrames = 0;
    uint32_t m_nMaxVOBUFrames = 0;
    uint64_t m_nMinVOBUDuration = 0;
    uint64_t m_nMaxVOBUDuration = 0;
    int32_t m_eCellTimeCodeFormat = 0;
    uint8_t m_APSLevels[kNumCellNumbers] = {};
    uint32_t m_UOPMasks[kNumCellNumbers] = {};
    uint64_t m_nAudioStartOffset[MAX_NUM_AUDIO] = {};
    uint32_t m_nAudioPacketSize[MAX_NUM_AUDIO] = {};
    uint32_t m_nSizePCMAudioPacketData[MAX_NUM_AUDIO] = {};
    uint8_t m_nAudioSubstreamNum[MAX_NUM_AUDIO] = {};
    // Next substream number per kind: MPEG audio, AC-3, PCM, DTS.
    uint8_t m_nSubstreamCounters[4] = {};
    uint8_t m_bAudioWordSwap[MAX_NUM_AUDIO] = {};
    CCloseCaptionParser* m_pCCParser = nullptr;
    double m_dFieldDuration = 0;
    uint8_t m_bTitleMuxActive = 0;
    uint8_t m_bTitleMux = 0;
    bool m_bMenuSoundHeld = false; // the VOBU being made is a still menu's picture holding its sound
    std::deque<uint64_t> m_dCellStartPTS;
    uint8_t m_bRefPicFlags[3] = {};
    std::map<uint32_t, uint32_t> m_AudioTimeMap;
    // Subpicture feeds on the caller's thread add marks too (the queue's own lock).
    MuxerClockRules::WatchQueue m_MCASCRMonitorQ;
    VIDEO_MUXINFO_STRUCT* m_pVideoMuxInfoArray[MAX_NUM_ANGLES] = {};
    uint8_t m_bMultiAngleRate = 0;
    uint16_t m_nCurrAngleID = 0;
    uint64_t m_nILVUVobuCount = 0;
    uint32_t m_nTicksPerFrameIn90kHz = 0;
    uint32_t m_nTicksPerFrame = 0;
    double m_dHalf90kHz = 0;
    uint16_t m_nSubtitleQThreshold = 15;
    uint16_t m_nNumAngleFiles = 0;
    double m_dMuxRate = 1260000.0;
    uint16_t m_nFirstVOBIDNum = 1;
    uint16_t m_nCurProgramNum = 0;
    uint16_t m_nCurrILVUSize = 0;
    uint16_t m_nOrigILVUSize = 0;
    CInputAssetList m_InputAssetList;
    double m_dLastCellStartPTS = 0;
    uint16_t m_nLastVOBIDNum = 1;
    uint16_t m_nNextAngleID = 0;
    uint8_t m_bSplitVobFile = 0;
    uint8_t m_bFirstSubPicFed = 0;
    uint16_t m_nFirstSubPicProgramNum = 1;
    uint8_t m_bUpdatePCI_VOBU_PTM = 0;
    uint8_t m_bCurrFrameInPESPacket = 0;
    uint8_t m_bPCM96k[MAX_NUM_AUDIO] = {};
    uint32_t m_nAudioPacketBufBytes[MAX_NUM_AUDIO] = {};
    uint16_t m_nNumPrivateDataInPacket[MAX_NUM_AUDIO] = {};
    std::unique_ptr<std::list<uint32_t>> m_apNextAAUSizeList2[MAX_NUM_AUDIO];
    uint32_t m_nSamplesPerFrame[MAX_NUM_AUDIO] = {};
    uint8_t m_bVideoRead = 0;
    uint8_t m_bSPMultiplexable = 0;
    uint8_t m_bMixedAngleMuxing = 0;
    uint8_t m_bMainAngleCellStart = 0;
    double m_dVideoEndPTS = DBL_MAX;
    uint64_t m_nVideoStartDelay = 0;
    uint32_t m_nEOVAudioPayload[MAX_NUM_AUDIO] = {};
    std::map<uint16_t, PCI_STRUCT*> m_PCIFeedMap;
    std::deque<PCI_STRUCT*> m_rCellPCIStructForAngles;
    uint16_t m_nFirstPCIProgramNum = 0;
    uint8_t m_bFixLastVOBUEndPTM = 0;
    int32_t m_nWarning = 0;
    std::deque<uint32_t> m_ExpandedStillFrames;
    std::deque<uint64_t> m_ExpandedStillPTS;
    // Access-unit input and audio scheduling.
    uint32_t m_nLastAAUID[MAX_NUM_AUDIO] = {};
    uint32_t m_nAAUSize[MAX_NUM_AUDIO] = {};
    uint32_t m_nAAUPTSInterval[MAX_NUM_AUDIO] = {};
    uint8_t m_bInputDoneCounted[MAX_NUM_AUDIO] = {};
    uint64_t m_nAudSrcFilePos[MAX_NUM_AUDIO] = {};
    uint32_t m_nMaxVideoBitRate = 0;
    uint8_t m_bAngleVideoEnded[MAX_NUM_ANGLES] = {};
    uint8_t m_bStillEndPending = 0;
    uint8_t m_bVOBUStart = 0; // set by the VOBU generation, cleared by the VOBU's first video packet
    uint16_t m_nEOVAudioFill[MAX_NUM_AUDIO] = {}; // zero bytes that end a stream's last LPCM or DTS packet
    // Pack output.
    double m_dCurrSCR = 0;
    uint16_t m_nFramesInPacket[MAX_NUM_AUDIO] = {};
    uint32_t m_nPacketsInVOB[MAX_NUM_AUDIO] = {};
    uint16_t m_nIncompleteSize[MAX_NUM_AUDIO] = {};
    uint16_t m_nPCMLeftoverSamples[MAX_NUM_AUDIO] = {};
    uint32_t m_nPCMFirstFrameNum[MAX_NUM_AUDIO] = {};
    uint32_t m_nPCMLastFrameNum[MAX_NUM_AUDIO] = {};
    uint64_t m_nPCMFirstFrameIDInVOB[MAX_NUM_AUDIO] = {};
    uint8_t m_bFirstIFieldSeen = 0;
    uint8_t m_bTrackVOBUEndTimes = 0;
    uint8_t m_bMaxBytesWrittenSet[MAX_NUM_ANGLES] = {};
    uint16_t m_nCurrPCIProgramNum = 0;
    // VOBU decisions and the session loop.
    uint8_t m_bLastAudioOnlyVOBU = 0;
    uint32_t m_nNumCellBounds = 0;

private:
    void FreeQueuedItems();
    // Hands progress and phase (1 progress, 2 finished or failed) to the attached call struct.
    void ReportToCallStruct(uint32_t progress, uint32_t phase);

    std::chrono::milliseconds m_ParseWaitLimit = std::chrono::minutes(10);
    ShortSourceReadRecord m_ShortRead;
    MuxerFailureRecord m_Failure;
};

// A fed unit's copy, released with the multiplexer's own release.
struct AuxDataDeleter {
    void operator()(AUX_DATA_FEED_STRUCT* item) const { CDVDMuxer::FreeAuxDataFeedStruct(item); }
};
using AuxDataPtr = std::unique_ptr<AUX_DATA_FEED_STRUCT, AuxDataDeleter>;
