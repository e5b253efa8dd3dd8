#include "HDMuxer/HD_DVDMuxer.h"

#include "CoreUtils/MSEvent.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "HDMuxer/HDVOBFile.h"
#include "Muxer/MuxerAssert.h"
#include "Support/CDVDProgressManager.h"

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
      m_pWakeEvent(std::make_unique<MSEvent>())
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
    m_bCellBoundConsumed = false;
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

AUX_DATA_FEED_STRUCT* CHD_DVDMuxer::CopyAuxDataFeedStruct(const AUX_DATA_FEED_STRUCT* pStruct)
{
    if (!pStruct || !pStruct->dataSize)
        throw CStdException(MUXER_INTERNAL_ERROR);
    auto* copy = new (std::nothrow) AUX_DATA_FEED_STRUCT(*pStruct);
    if (!copy)
        throw CStdException(MUXER_INTERNAL_ERROR);
    copy->data = new (std::nothrow) uint8_t[pStruct->dataSize];
    if (!copy->data) {
        delete copy;
        throw CStdException(MUXER_INTERNAL_ERROR);
    }
    if (pStruct->data)
        std::memcpy(copy->data, pStruct->data, pStruct->dataSize);
    else
        std::memset(copy->data, 0, pStruct->dataSize);
    return copy;
}

void CHD_DVDMuxer::FreeAuxDataFeedStruct(AUX_DATA_FEED_STRUCT* pStruct)
{
    if (!pStruct)
        return;
    delete[] pStruct->data;
    delete pStruct;
}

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
    {
        std::lock_guard<std::mutex> lock(m_StatusMutex);
        m_SPDataMap.emplace(uint32_t(copy->time), copy);
    }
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
    m_bTrimAudioToVideo = trimAudioToVideo != 0;
    m_bMuxFlag2 = trimAudioToVideo != 0;
    m_pCallback = call;
    try {
        m_hThread = std::thread(&CHD_DVDMuxer::Process, this);
    } catch (const std::system_error&) {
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
    const bool set = ms == 0xFFFFFFFF ? m_pFinishEvent->waitInfinite() : m_pFinishEvent->wait(ms / 1000.0);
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
    try {
        result = muxer->ThreadLoop();
    } catch (CStdException& error) {
        result = error.ErrorCode();
    } catch (const std::bad_alloc&) {
        result = OBJECT_CREATION_ERR;
    } catch (...) {
        // Nothing may leave the thread: the run fails instead of ending the program.
        result = GENERAL_ERR;
    }
    if (result != 0)
        muxer->SendLastCallbackMsg();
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
    SetStatus(kModuleStatusRunning);
    // The set-up of a run: the frame timing and audio attributes first (the bit-rate check of the
    // initial delay adds up the audio rates), then the writer, which the initial delay informs.
    Verify();
    CreateVOBFile();
    CalculateInitialDelay();
    // The pack generation of the copy is not part of this class yet: the run holds after its set-up
    // (where a pause point at 0 stops it) until it is stopped, and then ends without output.
    while (WaitAtPausePoint(0)) {
        // A new pause point is looked at within a twentieth of a second.
        if (m_pFinishEvent->wait(0.05))
            break;
    }
    SetStatus(kModuleStatusFinished);
    return 0;
}
