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

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class CHDCloseCaptionParser;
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
struct HDOffsetSizePair {
    uint64_t nOffset = 0;
    uint32_t size = 0;
};

// The state of one angle (the parts the run control and inputs set up).
struct HD_VIDEO_MUXINFO_STRUCT {
    DVDAsset* pVideoAsset = nullptr;
    uint64_t nVideoInputFilePos = 0;
    uint32_t nNextVAUID = 0;
    uint32_t nVidStdBufFull = kHDVideoBufferSize;
    uint64_t nNumBytesWritten = 0; // the angle's clock in bytes
    uint8_t nCellID = 1;
    uint16_t nVOBID = 1;
    bool bCellBeginVOBU = true;
    uint32_t nNextVideoPackPayload = 2012;
    uint32_t nNextCellStartID = 0xFFFFFFFF;
    uint64_t dNextCellStartPTS = 0x7FFFFFFFFFFFFFFFull;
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
    virtual void SetStatus(tModuleStatus status);

    // The asset and its start offset; the further arguments are not used. A ninth stream is refused.
    int32_t AttachAudioInput(DVDAsset* asset, uint64_t startSCR, uint64_t, uint64_t, uint16_t);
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
    // A deep copy of a feed record; a null record, an empty payload or a failed allocation throws
    // MUXER_INTERNAL_ERROR.
    static AUX_DATA_FEED_STRUCT* CopyAuxDataFeedStruct(const AUX_DATA_FEED_STRUCT* pStruct);
    static void FreeAuxDataFeedStruct(AUX_DATA_FEED_STRUCT* pStruct);
    void CleanSPAuxDataStructs();

    double GetMuxRate() const { return m_dMuxRate; }
    uint64_t GetPauseSCR();
    bool IsMultiAngle() const { return m_bMultiAngle; }
    uint16_t GetNumAngleFiles() const { return m_nNumAngleFiles; }
    size_t GetNumAudioInputs() const { return m_AudioInputList.size(); }
    CHDInputAssetList& GetInputAssetList() { return m_InputAssetList; }

    // ---- Worker ----
    static void Process(CHD_DVDMuxer* muxer);
    int32_t ThreadLoop();
    // While a pause point is set and reached and no subpicture is queued, waits (status 6) for a
    // feed, a new pause point or a stop; false once the run is stopped.
    bool WaitAtPausePoint(uint64_t currentSCR);

private:
    uint32_t m_nProgress = 0;
    std::list<DVDAudioAsset*> m_AudioInputList;
    uint64_t m_nAudioStartOffset[kHDMaxNumAudio] = {};
    std::unique_ptr<std::deque<HDOffsetSizePair*>> m_apOffsetSizePairDQ[kHDMaxNumAudio];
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
    CHDInputAssetList m_InputAssetList;
    uint8_t m_bSplit1GBVobFile = 0;
    int32_t m_nWarning = 0;
};
