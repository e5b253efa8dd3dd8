#include "HDMuxer/HD_DVDMuxer.h"

#include "CoreUtils/MSEvent.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "HDMuxer/HDVOBFile.h"
#include "Muxer/MuxerAssert.h"
#include "Support/CDVDProgressManager.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

// ---- Construction and destruction ----

HD_VIDEO_MUXINFO_STRUCT::~HD_VIDEO_MUXINFO_STRUCT()
{
    for (HD_CC_DATA_INSERT_HELPER_STRUCT* element : rCCInsertQ)
        CHD_DVDMuxer::CleanCCDataInsertStruct(element);
}

CHD_DVDMuxer::CHD_DVDMuxer()
    : m_pFinishEvent(std::make_unique<MSEvent>()), m_pThreadEndEvent(std::make_unique<MSEvent>()),
      m_pWakeEvent(std::make_unique<MSEvent>()), m_pPCMPktParam(std::make_unique<AUDIO_PKT_WRITE_FUNC_PARAM_STRUCT>())
{
    Initialize();
}

CHD_DVDMuxer::~CHD_DVDMuxer()
{
    Stop();
    // The worker reads and writes every member: it must have ended before anything is freed, so a
    // run that outlasts a bounded wait is waited for rather than left running on freed state.
    if (m_hThread.joinable())
        m_hThread.join();
    CleanSPAuxDataStructs();
    CleanPCIAuxDataStructs();
    m_pVOBFile.reset();
    for (auto& pairs : m_apOffsetSizePairDQ) {
        if (pairs)
            for (HDOffsetSizePair* pair : *pairs)
                delete pair;
    }
    for (auto& info : m_pVideoMuxInfoArray) {
        delete info;
        info = nullptr;
    }
}

void CHD_DVDMuxer::Initialize()
{
    {
        std::lock_guard<std::mutex> lock(m_StatusMutex);
        m_eStatus = kModuleStatusInitialized;
        m_nRefCount = 0;
        m_nProgress = 0;
    }
    m_bThreadCreated = false;
    m_Failure.Reset();
    m_nWarning = 0;
    m_bTrimAudioToVideo = false;
    m_bMuxFlag2 = false;
    m_nMaxVideoBitRate = 0;
    m_nTotalAudioBitRate = 0;
    m_dCurrSCR = 0;
    m_nNumAudioDone = 0;
    m_nCurrAudioID = 1;
    m_nTotalVideoFrames = 0;
    m_nNumVAURead = 0;
    m_bRepeatSeqHeader = false;
    m_nVideoStartDelay = 0;
    m_bCellIDIncFlag = false;
    m_bAngle0CellEnded = false;
    m_bAudioOnlyEPTMAdjusted = false;
    m_bStopped = false;
    m_nVideoEndSCR = 0;
    m_nCurrAngleID = 0;
    m_nILVUCounter = 0;
    m_nILVUSize = 3;
    m_nOrgILVUSize = 3;
    m_bCCInsertAllowed = true;
    m_bSeqEndPending = false;
    m_bSPDue = false;
    m_dVideoEndPTS = DBL_MAX;
    m_bLastAudioOnlyVOBU = false;
    for (uint16_t slot = 0; slot < kHDMaxNumAudio; ++slot) {
        m_nNextAAUIDList[slot] = 0;
        m_nAudioVOBStart[slot] = 0;
        m_nAudSrcFilePos[slot] = 0;
        m_bAudioDone[slot] = false;
        m_bAudioContiguous[slot] = true;
        m_nNumAAUInPack[slot] = 1;
        m_nPCMLeftOverSamples[slot] = 0;
        m_nPCMFirstFrameNum[slot] = 0;
        m_nPCMLastFrameNum[slot] = 0;
        m_nPCMVOBFirstAUID[slot] = 0;
        m_apNextAAUPTSList[slot] = std::make_unique<std::list<double>>();
        m_apNextAAUSizeList[slot] = std::make_unique<std::list<uint32_t>>();
        m_apNextAAUSizeList2[slot] = std::make_unique<std::list<uint32_t>>();
    }
    // The first eight angles' offsets are set again; the ninth keeps its own.
    for (uint16_t angle = 0; angle < HD_MAX_NUM_ANGLES - 1; ++angle)
        m_nAngleSCROffset[angle] = 0;
    for (uint16_t angle = 0; angle < HD_MAX_NUM_ANGLES; ++angle) {
        m_bAngleVideoEnded[angle] = false;
        m_bAngleDTSReached[angle] = false;
    }
    for (bool& first : m_bSPFirstInVOB)
        first = true;
    for (auto& pairs : m_apOffsetSizePairDQ) {
        if (pairs)
            for (HDOffsetSizePair* pair : *pairs)
                delete pair;
        pairs = std::make_unique<std::deque<HDOffsetSizePair*>>();
    }
}

HD_VIDEO_MUXINFO_STRUCT* CHD_DVDMuxer::GetOrCreateVideoMuxInfo(uint16_t angle)
{
    if (angle >= HD_MAX_NUM_ANGLES)
        return nullptr;
    if (!m_pVideoMuxInfoArray[angle])
        m_pVideoMuxInfoArray[angle] = new HD_VIDEO_MUXINFO_STRUCT();
    return m_pVideoMuxInfoArray[angle];
}

int32_t CHD_DVDMuxer::CreateVOBFile()
{
    m_pVOBFile.reset();
    try {
        m_pVOBFile = std::make_unique<CHDVOBFile>(m_pOutFile, this, m_nOutFileStartOffset);
    } catch (const std::bad_alloc&) {
        throw CStdException(OBJECT_CREATION_ERR);
    }
    m_pVOBFile->SetMuxRate(m_dMuxRate);
    return 0;
}

// ---- Status ----

tModuleStatus CHD_DVDMuxer::GetStatus()
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    return m_eStatus;
}

void CHD_DVDMuxer::SetStatus(tModuleStatus status)
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    m_eStatus = status;
}

uint32_t CHD_DVDMuxer::GetProgress()
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    return m_nProgress;
}

void CHD_DVDMuxer::SetProgress(uint32_t progress)
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    m_nProgress = progress;
}

uint32_t CHD_DVDMuxer::GetRefCount()
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    return m_nRefCount;
}

uint32_t CHD_DVDMuxer::IncrementRefCount()
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    return ++m_nRefCount;
}

uint64_t CHD_DVDMuxer::GetPauseSCR()
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    return m_nPauseSCR;
}

// ---- Attach and set operations ----

void CHD_DVDMuxer::SetAPSType(EMacrovisionLevel level, uint8_t cell)
{
    m_APSTypeList[cell] = level;
}

void CHD_DVDMuxer::SetUOPs(uint32_t mask, uint8_t cell)
{
    m_UOPList[cell] = mask;
}

uint16_t CHD_DVDMuxer::SetSubtitleQThreshold(uint16_t threshold)
{
    m_nSubtitleQThreshold = threshold;
    return threshold;
}

int32_t CHD_DVDMuxer::AttachVobuTable(CHDVobuTable* table)
{
    if (!table)
        return INVALID_PTR_ERR;
    m_pVobuTable = table;
    return 0;
}

int32_t CHD_DVDMuxer::AttachOutputFile(CStdFile* file, uint64_t startPos)
{
    if (!file)
        throw CStdException(INVALID_PTR_ERR);
    m_pOutFile = file;
    m_nOutFileStartOffset = startPos;
    return 0;
}

int32_t CHD_DVDMuxer::AttachCCParser(CHDCloseCaptionParser* parser)
{
    m_pCCParser = parser;
    return 0;
}

// ---- Subpicture feeds ----

int32_t CHD_DVDMuxer::FeedSubPicData(AUX_DATA_FEED_STRUCT* pStruct)
{
    MuxerAssertOrThrow(pStruct, "HDMuxer/HD_DVDMuxer");
    if (m_nTicksPerFrameIn90kHz == 0)
        CalculateTicksPerFrame();
    AUX_DATA_FEED_STRUCT* copy = CopyAuxDataFeedStruct(pStruct);
    // Kept under the 90 kHz time of the first whole frame at or after the fed time.
    copy->time = MuxerClockRules::SubPicFeedTime90(pStruct->time, m_nTicksPerFrameIn90kHz);
    if ((pStruct->streamNum & 0xFF) >= HD_MAX_NUM_SUBPIC) {
        FreeAuxDataFeedStruct(copy);
        MuxerAssertOrThrow((pStruct->streamNum & 0xFF) < HD_MAX_NUM_SUBPIC, "HDMuxer/HD_DVDMuxer");
    }
    bool reschedule = false;
    {
        std::lock_guard<std::mutex> lock(m_StatusMutex);
        m_SPDataMap.emplace(uint32_t(copy->time), copy);
        reschedule = copy->time <= m_nNextSPFeedTime;
    }
    // A unit at or before the last one due next changes what is due next.
    if (reschedule)
        UpdateNextSPMuxTime();
    // A worker waiting at a pause point for subpictures looks again.
    m_pWakeEvent->set();
    return 0;
}

uint32_t CHD_DVDMuxer::QuerySubPicDataFeedQSize()
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    return uint32_t(m_SPDataMap.size());
}

bool CHD_DVDMuxer::IsSPDataAvailable()
{
    return QuerySubPicDataFeedQSize() != 0;
}

void CHD_DVDMuxer::CleanSPAuxDataStructs()
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    for (auto& [time, item] : m_SPDataMap)
        FreeAuxDataFeedStruct(item);
    m_SPDataMap.clear();
    for (AUX_DATA_FEED_STRUCT* item : m_SPOutQ)
        FreeAuxDataFeedStruct(item);
    m_SPOutQ.clear();
}

void CHD_DVDMuxer::CleanPCIAuxDataStructs()
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    for (auto& [key, pci] : m_PCIDataMap)
        delete pci;
    m_PCIDataMap.clear();
    for (HD_PCI_STRUCT* pci : m_rCellPCIStructForAngles)
        delete pci;
    m_rCellPCIStructForAngles.clear();
}

int32_t CHD_DVDMuxer::FeedPCIData(AUX_DATA_FEED_STRUCT* pStruct)
{
    MuxerAssertOrThrow(pStruct && pStruct->data, "HDMuxer/HD_DVDMuxer");
    MuxerAssertOrThrow(pStruct->dataSize == sizeof(HD_PCI_STRUCT), "HDMuxer/HD_DVDMuxer");
    const uint16_t key = uint16_t(pStruct->programNum);
    auto copy = std::make_unique<HD_PCI_STRUCT>();
    std::memcpy(copy->bytes, pStruct->data, sizeof(copy->bytes));
    // The worker takes payloads out while it runs: the map changes only under the status mutex.
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    if (m_nFirstPCIKey == 0)
        m_nFirstPCIKey = key;
    if (m_PCIDataMap.emplace(key, copy.get()).second)
        copy.release();
    return 0;
}

void CHD_DVDMuxer::AddCellPCIStructForAngle()
{
    auto* pci = new (std::nothrow) HD_PCI_STRUCT();
    MuxerAssertOrThrow(pci, "HDMuxer/HD_DVDMuxer");
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    m_rCellPCIStructForAngles.push_back(pci);
}

void CHD_DVDMuxer::UpdatePCIInfoMap()
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    if (m_PCIDataMap.empty())
        return;
    MuxerAssertOrThrow(m_rCellPCIStructForAngles.size(), "HDMuxer/HD_DVDMuxer");
    const auto first = m_PCIDataMap.begin();
    if (first->first != uint32_t(m_nCurrCellIndex) + 1)
        return;
    m_nFirstPCIKey = first->first;
    for (HD_PCI_STRUCT* pci : m_rCellPCIStructForAngles)
        if (pci)
            *pci = *first->second;
    delete first->second;
    m_PCIDataMap.erase(first);
}

// ---- Run control ----

int32_t CHD_DVDMuxer::Mux(GeneralCallStruct* call, uint32_t, uint8_t trimAudioToVideo)
{
    if (GetRefCount() != 0)
        return kMuxerAlreadyStarted;
    // A stopped run's worker must be gone before the next run takes the state.
    if (m_hThread.joinable())
        m_hThread.join();
    Initialize();
    IncrementRefCount();
    m_pFinishEvent->reset();
    m_pThreadEndEvent->reset();
    m_pWakeEvent->reset();
    // With several angles the audio ends with the video: the angles of an interleaved block end
    // together, and VOBUs without video after it would be written for angle 0 alone.
    const bool trim = trimAudioToVideo != 0 || m_nNumAngleFiles >= 2;
    m_bTrimAudioToVideo = trim;
    m_bMuxFlag2 = trim;
    m_pCallback = call;
    try {
        m_hThread = std::thread(&CHD_DVDMuxer::Process, this);
    } catch (const std::system_error& error) {
        m_Failure.Record(MuxerFailureRecord::OfThreadStart(error));
        return GENERAL_ERR;
    }
    m_bThreadCreated = true;
    return 0;
}

void CHD_DVDMuxer::Stop()
{
    // Finish first: a wait that the wake ends must find the run finishing.
    m_pFinishEvent->set();
    m_pWakeEvent->set();
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    m_nRefCount = 0;
}

void CHD_DVDMuxer::EndThreadLoop()
{
    m_pWakeEvent->set();
    m_pFinishEvent->set();
    m_pThreadEndEvent->set();
}

void CHD_DVDMuxer::Pause()
{
    if (GetStatus() != kModuleStatusWaitingForSubPic)
        m_pWakeEvent->set();
}

void CHD_DVDMuxer::PauseAt(uint64_t scr)
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    m_nPauseSCR = scr;
    m_pWakeEvent->set();
}

void CHD_DVDMuxer::Resume()
{
    // The pause point is lifted, not moved: a worker waiting for subpicture feeds goes on.
    if (GetStatus() == kModuleStatusWaitingForSubPic)
        PauseAt(kNoPausePos);
}

int32_t CHD_DVDMuxer::WaitForFinishMux(uint32_t ms)
{
    if (!m_bThreadCreated)
        return OBJECT_NOT_FOUND_ERR;
    // The end of the worker, not the finish request: Stop() sets that at once, while the worker still
    // calls back into the caller's call record until it has ended.
    const bool set = ms == 0xFFFFFFFF ? m_pThreadEndEvent->waitInfinite() : m_pThreadEndEvent->wait(ms / 1000.0);
    if (ms == 0xFFFFFFFF)
        m_bThreadCreated = false;
    return set ? 0 : 1;
}

void CHD_DVDMuxer::SendLastCallbackMsg()
{
    SetStatus(kModuleStatusFailed);
    if (!m_pCallback)
        return;
    m_pCallback->progress = GetProgress();
    m_pCallback->phase = 2;
    if (m_pCallback->callback)
        m_pCallback->callback(m_pCallback);
}

// ---- Worker ----

void CHD_DVDMuxer::Process(CHD_DVDMuxer* muxer)
{
    int32_t result = 0;
    muxer->m_nRunResult = 0;
    // Nothing may leave the thread: the run fails instead of ending the program, and says why.
    if (const int32_t fault =
            muxer->m_Failure.RunCaught([muxer, &result] { result = muxer->ThreadLoop(); }, OBJECT_CREATION_ERR, GENERAL_ERR))
        result = fault;
    if (result != 0) {
        // Nothing more reaches the output once the run has failed: the caller may close it as soon as
        // it sees the failure.
        if (muxer->m_pVOBFile)
            muxer->m_pVOBFile->AbandonWrites();
        muxer->m_nRunResult = result;
        muxer->SendLastCallbackMsg();
    }
    muxer->EndThreadLoop();
}

bool CHD_DVDMuxer::WaitAtPausePoint(uint64_t currentSCR)
{
    for (;;) {
        if (m_pFinishEvent->isSet())
            return false;
        {
            std::lock_guard<std::mutex> lock(m_StatusMutex);
            if (m_nPauseSCR == kNoPausePos || currentSCR < m_nPauseSCR || !m_SPDataMap.empty()) {
                if (m_eStatus == kModuleStatusWaitingForSubPic)
                    m_eStatus = kModuleStatusRunning;
                return true;
            }
            m_eStatus = kModuleStatusWaitingForSubPic;
            m_pWakeEvent->reset();
            // Stop sets the finish event before the wake event: a wake consumed by the reset above
            // is seen here.
            if (m_pFinishEvent->isSet())
                return false;
        }
        m_pWakeEvent->waitInfinite();
    }
}

int32_t CHD_DVDMuxer::ThreadLoop()
{
    Go();
    return 0;
}

void CHD_DVDMuxer::ReportProgress(uint32_t kind, uint32_t value)
{
    if (!m_pCallback)
        return;
    m_pCallback->progress = value;
    m_pCallback->phase = kind;
    if (m_pCallback->callback)
        m_pCallback->callback(m_pCallback);
}

void CHD_DVDMuxer::Go()
{
    SetStatus(kModuleStatusRunning);
    m_nWarning = 0;
    // The set-up of a run: the frame timing and audio attributes first (the bit-rate check of the
    // initial delay adds up the audio rates), then the writer, which the initial delay informs.
    Verify();
    CreateVOBFile();
    m_pVOBFile->SetGathering(true); // flushed at the end of the run
    CalculateInitialDelay();
    m_pVOBFile->SetSysHdrAudioBound(uint8_t(std::min<size_t>(m_AudioInputList.size(), 63)));

    // The cell elapsed times count in the programme's time code: 25 fps (4) or 29.97 (0).
    HD_VIDEO_MUXINFO_STRUCT* current = GetVideoMuxInfo(m_nCurrAngleID);
    auto* video = current ? dynamic_cast<DVDVideoAsset*>(current->pVideoAsset) : nullptr;
    _VideoAttributes attributes{};
    if (video && video->getVideoAttributes(&attributes)) {
        m_nTimeCodeFormat = uint32_t(attributes.timeCodeFormat);
        if (m_nTimeCodeFormat == 11)
            throw CStdException(INVALID_SETTING_ERR);
        if (m_nTimeCodeFormat != 4)
            m_nTimeCodeFormat = 0;
    }
    for (uint16_t angle = 0; angle < m_nNumAngleFiles && angle < HD_MAX_NUM_ANGLES; ++angle)
        m_pVOBFile->SetC_ELTM_TCFormat(angle, ETimeCodeFormat(m_nTimeCodeFormat));
    if (m_nNumAngleFiles >= 2)
        DetermineCurrILVUSize();
    else
        m_pVOBFile->SaveNonVideoPacks(0);

    const uint16_t lastAngle = m_nNumAngleFiles ? uint16_t(m_nNumAngleFiles - 1) : 0;
    const auto numAngles = [&] { return std::max<uint16_t>(m_InputAssetList.GetNumAnglesInCurrProgram(), 1); };
    const auto isSingleFrame = [&](const HD_VIDEO_MUXINFO_STRUCT* m, uint16_t angle) {
        return m && m->paramHeader.videoAttributes.totalFrames == 1 && angle < HD_MAX_NUM_ANGLES &&
               GetCurrDescPresentationType(angle) == 0;
    };
    bool singleFrameEnd = false;
    bool stopped = false;
    for (;;) {
        long n = 0;
        const int32_t r = GenerateVOBU(n);
        const uint16_t a = m_nCurrAngleID;
        HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(a);
        MuxerAssertOrThrow(m, "HDMuxer/HD_DVDMuxer");
        m->nVOBUStartAUID += uint32_t(n);
        ++m->nNumVOBUsInCell;
        std::deque<uint64_t>& ends = m_pVOBFile->VOBUEndTimes(a);
        if (!ends.empty())
            ends.pop_front();
        if (m_pVOBFile->IsDSISRIPatchable())
            m_pVOBFile->PatchDSI_VOBU_SRIInfo(0, 1);
        if (IsEndOfChapter(0))
            EndCellOfCurrentAngle();
        bool finish = m_pFinishEvent->isSet() || r == EOF_ERR;
        stopped = m_pFinishEvent->isSet() && r != EOF_ERR;
        if (m_nTotalVideoFrames != 0) {
            const uint32_t p = uint32_t(uint64_t(m_nNumVAURead) * 100 / m_nTotalVideoFrames);
            if (p != GetProgress()) {
                SetProgress(p);
                ReportProgress(1, p);
            }
        }
        if (m->bAudioOnlyVOBU && m_bTrimAudioToVideo) {
            const HD_VIDEO_MUXINFO_STRUCT* first = GetVideoMuxInfo(0);
            const HD_VIDEO_MUXINFO_STRUCT* last = GetVideoMuxInfo(lastAngle);
            if (first && last && first->bAudioOnlyVOBU && last->bAudioOnlyVOBU)
                finish = true;
            else
                m_pVOBFile->SetPatchDSIAngleID(a);
            if (isSingleFrame(m, a)) {
                m_pVOBFile->RewritePCI_DSI_ForSingleFrame();
                m_pVOBFile->SetVobuTableTotalBlocksAndFrames(1);
                m_pVOBFile->PatchDSI_VOBU_SRIInfo(1, 0);
                singleFrameEnd = true;
                break;
            }
            m_nNextAngle = uint16_t((a + 1) % numAngles());
            if (first && first->bAudioOnlyVOBU) {
                if (a >= HD_MAX_NUM_ANGLES || m_pVOBFile->GetVideoInfo(a).bGIOpen)
                    m_pVOBFile->RewritePCI_DSI_GI();
                m_pVOBFile->PatchDSI_VOBU_SRIInfo(1, 0);
            }
        }
        if (finish)
            break;
    }
    FinishRun(singleFrameEnd, stopped);
}

void CHD_DVDMuxer::EndCellOfCurrentAngle()
{
    const uint16_t a = m_nCurrAngleID;
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(a);
    HD_VIDEO_MUXINFO_STRUCT* m0 = GetVideoMuxInfo(0);
    MuxerAssertOrThrow(m && m0 && m_pVOBFile, "HDMuxer/HD_DVDMuxer");
    if (a == 0) {
        m_bAngle0CellEnded = true;
        if (m_rCellBoundInfoTable.size() < 2 || m_dCellStartPTS.size() < 2) {
            m0->nNextCellStartID = 0xFFFFFFFF;
            m->dNextCellStartPTS = 0x7FFFFFFFFFFFFFFFull;
        } else {
            m0->nNextCellStartID = m_rCellBoundInfoTable[1];
            m->dNextCellStartPTS = m_dCellStartPTS[1];
        }
        if (GetCurrDescPresentationType(a) == 0x40000000 && m_bNewVOBPerCell)
            m_pVOBFile->SetUnitSizeKnown(1);
    } else {
        // The other angles end the cell angle 0 has already left.
        MuxerAssertOrThrow(m0->nNextCellStartID > m->nNextCellStartID, "HDMuxer/HD_DVDMuxer");
        MuxerAssertOrThrow(m0->dNextCellStartPTS > m->dNextCellStartPTS, "HDMuxer/HD_DVDMuxer");
        m->nNextCellStartID = m0->nNextCellStartID;
        m->dNextCellStartPTS = m0->dNextCellStartPTS;
        if (a >= HD_MAX_NUM_ANGLES || GetCurrDescPresentationType(a) == HD_EMPTY_IMG_PRESENTATION_TYPE) {
            m->nVOBUTargetBytes = m0->nVOBUTargetBytes;
            m->nVOBUStartAUID = m0->nVOBUStartAUID;
        }
    }
    m_nNextAngle = uint16_t((a + 1) % std::max<uint16_t>(m_InputAssetList.GetNumAnglesInCurrProgram(), 1));
    if (!m->bAudioOnlyVOBU) {
        m_pVOBFile->PatchDSI_VOBU_SRIInfo(1, 1);
    } else {
        MuxerAssertOrThrow(a != 0, "HDMuxer/HD_DVDMuxer");
        if (a >= HD_MAX_NUM_ANGLES || m_pVOBFile->GetVideoInfo(a).bGIOpen)
            m_pVOBFile->RewritePCI_DSI_GI();
        m_pVOBFile->PatchDSI_VOBU_SRIInfo(1, 0);
        ++m_pVOBFile->GetVideoInfo(a).nCurrVobuID;
    }
    if (m_pVOBFile->IsVOBU_SRI_ClearedAll(a)) {
        // Every angle has finished the cell.
        if (!m_rCellBoundInfoTable.empty())
            m_rCellBoundInfoTable.pop_front();
        if (!m_dCellStartPTS.empty())
            m_dCellStartPTS.pop_front();
        MuxerAssertOrThrow(m_rCellBoundInfoTable.size() == m_dCellStartPTS.size(), "HDMuxer/HD_DVDMuxer");
        if (m_rCellBoundInfoTable.empty()) {
            m->nNextCellStartID = 0xFFFFFFFF;
            m->dNextCellStartPTS = 0x7FFFFFFFFFFFFFFFull;
        } else {
            m->nNextCellStartID = m_rCellBoundInfoTable.front();
            m->dNextCellStartPTS = m_dCellStartPTS.front();
        }
        m_bCellIDIncFlag = true;
    }
    m_pVOBFile->ResetCellVOBU_LB_Counter(a);
    m->nNumVOBUsInCell = 0;
}

void CHD_DVDMuxer::FinishRun(bool singleFrameEnd, bool stopped)
{
    const uint16_t a = m_nCurrAngleID;
    const HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(a);
    if (m_bTrimAudioToVideo) {
        m_pVOBFile->SetVobuTableTotalBlocksAndFrames(0);
    } else if (!singleFrameEnd) {
        if (m && m->paramHeader.videoAttributes.totalFrames == 1 && a < HD_MAX_NUM_ANGLES &&
            GetCurrDescPresentationType(a) == 0) {
            // A single picture: without audio it ends as one frame, with audio as a stream.
            if (m_nNumInputs < 2) {
                m_pVOBFile->RewritePCI_DSI_ForSingleFrame();
                m_pVOBFile->SetVobuTableTotalBlocksAndFrames(1);
            } else {
                m_pVOBFile->RewritePCI_DSI_GI();
                m_pVOBFile->SetVobuTableTotalBlocksAndFrames(0);
            }
            m_pVOBFile->PatchDSI_VOBU_SRIInfo(1, 0);
            m_pVOBFile->SetLastVOBU_E_PTM();
        } else {
            m_pVOBFile->RewritePCI_DSI_GI();
            m_pVOBFile->PatchDSI_VOBU_SRIInfo(1, 0);
            m_pVOBFile->SetVobuTableTotalBlocksAndFrames(0);
        }
    }
    if (m_bAudioOnlyEPTMAdjusted)
        m_pVOBFile->SetLastVOBU_E_PTM();
    for (DVDAudioAsset* audio : m_AudioInputList)
        if (audio)
            audio->stopSequentialRead();
    // The packs still in memory: a write that fails here fails the run.
    m_pVOBFile->Flush();
    m_pVOBFile->ReopenAsReadOnly();
    // A stopped run says so: its stream ends where the stop found it.
    m_bStopped = stopped;
    SetStatus(m_bStopped ? kModuleStatusStopped : kModuleStatusFinished);
    ReportProgress(2, GetProgress());
}
