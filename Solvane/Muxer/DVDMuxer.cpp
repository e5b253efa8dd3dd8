#include "Muxer/DVDMuxer.h"

#include "Compiler/CVobuTable.h"
#include "CoreUtils/MSEvent.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "Muxer/MuxerAssert.h"
#include "Muxer/MuxerClockRules.h"
#include "Muxer/MuxerPackRules.h"
#include "Muxer/VOBFile.h"
#include "Support/CDVDProgressManager.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <system_error>

namespace {

constexpr const char* kDVDMuxerSource = "DVDMuxer";
// The subpicture mark of the multi-angle watch queue (audio slots lie below it).
constexpr uint32_t kSubPicWatchMark = 16;

// The multiplexer's log lines ("VEZI_CompilerMuxer", level 1) are kept in the code as its notes
// but reach no log: there is one line per VOBU and pack decision, far too many for the build log.
void MuxerLog(const char*, ...) {}

} // namespace

// ---- Construction and destruction ----

CDVDMuxer::CDVDMuxer()
    : m_pFinishEvent(std::make_unique<MSEvent>()), m_pThreadEndEvent(std::make_unique<MSEvent>()),
      m_pWakeEvent(std::make_unique<MSEvent>())
{
    MuxerLog("Muxer Creation\n");
    for (uint16_t i = 0; i < MAX_NUM_AUDIO; ++i) {
        m_nAudioStreamNum[i] = uint16_t(i + 1);
        m_ABufFullList[i] = 4096;
        m_nABufSize[i] = 4096;
        m_nSizePCMAudioPacketData[i] = 2013;
        m_nAudioPacketBufBytes[i] = 2013;
    }
    Initialize();
}

CDVDMuxer::~CDVDMuxer()
{
    MuxerLog("Muxer Destructor Start\n");
    Stop();
    if (m_bThreadStarted && !m_pThreadEndEvent->wait(5.0))
        MuxerLog("Muxer Thread Time Out!\n");
    // The thread reads and writes every member: it must have ended before anything is freed, so a
    // session that outlasts the five seconds is waited for rather than left running on freed state.
    if (m_Thread.joinable())
        m_Thread.join();
    FreeQueuedItems();
    delete m_pVobFile;
    m_pVobFile = nullptr;
    for (auto& info : m_pVideoMuxInfoArray) {
        if (info)
            for (CC_DATA_INSERT_HELPER_STRUCT* element : info->rCCInsertDQ)
                CleanCCDataInsertStruct(element);
        delete info;
        info = nullptr;
    }
    for (auto& pairs : m_apOffsetSizePairDQ) {
        if (pairs)
            for (OffsetSizePair* pair : *pairs)
                delete pair;
    }
    for (PCI_STRUCT* pci : m_rCellPCIStructForAngles)
        delete pci;
    m_rCellPCIStructForAngles.clear();
    MuxerLog("Muxer Destructor End\n");
}

void CDVDMuxer::FreeQueuedItems()
{
    CleanSPAuxDataStructs();
    CleanPCIAuxDataStructs();
}

void CDVDMuxer::Initialize()
{
    {
        std::lock_guard<std::mutex> lock(m_StatusMutex);
        m_eStatus = kModuleStatusInitialized;
        m_nRefCount = 0;
        m_nProgress = 0;
    }
    m_bThreadStarted = 0;
    m_nLastError = 0;
    m_ShortRead.Reset();
    m_Failure.Reset();
    m_nWarning = 0;
    m_nAudioVOBUStreamID = 1;
    m_nFramesTotal = 0;
    m_nFramesDone = 0;
    m_nNumInputsDone = 0;
    m_nCurrAngleID = 0;
    m_nILVUVobuCount = 0;
    m_nCurrILVUSize = m_nOrigILVUSize = 3;
    m_bCellIDIncFlag = 0;
    m_bUpdatePCI_VOBU_PTM = 0;
    m_bCurrFrameInPESPacket = 1;
    ResetRefPicFlags();
    m_nStreamEndPTS = 0;
    m_dRunningSCR = 0;
    m_nTotalAudioBitRate = 0;
    m_dAudioOnlyVOBUSeconds = 0;
    m_dVideoEndPTS = DBL_MAX;
    m_bNavPackWritten = 0;
    m_nSubPicCounters[0] = m_nSubPicCounters[1] = 0;
    m_bSPMultiplexable = 0;
    m_LateSubPicture = LATE_SUBPICTURE{};
    m_bSPBufferWait = 0;
    m_dProgramStartTime90 = 0;
    m_dPrevProgramStartTime90 = 0;
    m_bVideoRead = 0;
    m_rAAUDescInProgress = _AudioAccessUnitDescriptor{};
    for (uint16_t i = 0; i < MAX_NUM_AUDIO; ++i) {
        m_bAudioDone[i] = 0;
        m_bContinuousAudioRead[i] = 1;
        m_nAudioCounters[i] = 0;
        m_nAudioBytePos[i] = 0;
        m_nAudioStreamFlags[i] = 0;
        m_nNextAAUIDList[i] = 0;
        m_apNextAAUPTSList[i] = std::make_unique<std::list<uint64_t>>();
        m_apNextAAUSizeList[i] = std::make_unique<std::list<uint32_t>>();
        m_apNextAAUSizeList2[i] = std::make_unique<std::list<uint32_t>>();
        if (m_apOffsetSizePairDQ[i])
            for (OffsetSizePair* pair : *m_apOffsetSizePairDQ[i])
                delete pair;
        m_apOffsetSizePairDQ[i] = std::make_unique<std::deque<OffsetSizePair*>>();
    }
    for (uint16_t angle = 0; angle < MAX_NUM_ANGLES; ++angle)
        m_nAnglePTSOffset[angle] = 0;
    for (uint16_t sp = 0; sp < MAX_NUM_SUBPIC; ++sp) {
        m_nSPBufSize[sp] = 0xE800;
        m_bSPFirstPacketInVOB[sp] = 1;
    }
}

// ---- Attach operations ----

int32_t CDVDMuxer::AttachVobuTable(CVobuTable* table)
{
    if (!table)
        return INVALID_PTR_ERR;
    m_pVobuTable = table;
    return 0;
}

int32_t CDVDMuxer::AttachOutputFile(CStdFile* file, uint64_t startPos)
{
    if (!file)
        throw CStdException(INVALID_PTR_ERR);
    m_pOutFile = file;
    m_nOutFileStartPos = startPos;
    return 0;
}

int32_t CDVDMuxer::AttachVideoInput(DVDAsset* asset, uint64_t startSCR, uint64_t relStartOffsetSCR, uint64_t endSCR,
                                    uint16_t angle)
{
    if (!asset)
        throw CStdException(INVALID_PTR_ERR);
    if (GetStatus() == kModuleStatusRunning)
        return kMuxerInputWhileRunning;
    if (asset->getAssetType() != DVDAsset::eASSETTYPE_VIDEO)
        return OBJECT_NOT_FOUND_ERR;
    // The per-angle tables hold nine angles.
    if (angle >= MAX_NUM_ANGLES || m_nNumAngleFiles >= MAX_NUM_ANGLES)
        return INVALID_SETTING_ERR;

    // The compiler attaches assets that are being parsed: wait for the parse, but not for ever, and
    // not past a Stop.
    if (!MuxerClockRules::WaitForParse(*asset, *m_pFinishEvent, m_ParseWaitLimit))
        return VIDEO_INPUTFILE_READ_ERR;

    // The list refuses a nonzero relative offset by throwing: nothing is counted then.
    m_InputAssetList.Add(asset, startSCR, relStartOffsetSCR, endSCR, angle);
    ++m_nNumInputs;
    ++m_nNumAngleFiles;
    if (m_nNumAngleFiles > 1 && !m_bMultiAngleRate) {
        m_bMultiAngleRate = 1;
        m_dMuxRate = 1000000.0;
    }
    return 0;
}

int32_t CDVDMuxer::AttachAudioInput(DVDAsset* asset, uint64_t startSCR, uint64_t, uint64_t, uint16_t)
{
    if (!asset)
        throw CStdException(INVALID_PTR_ERR);
    if (GetStatus() == kModuleStatusRunning)
        return kMuxerInputWhileRunning;
    auto* audio = dynamic_cast<DVDAudioAsset*>(asset);
    if (!audio)
        return OBJECT_NOT_FOUND_ERR;
    // The per-stream tables hold eight streams.
    const size_t n = m_AudioAssetList.size();
    if (n >= MAX_NUM_AUDIO)
        return INVALID_SETTING_ERR;

    _AudioAttributes attributes;
    audio->getAudioAttributes(&attributes);
    const MuxerClockRules::AudioSlotSetup setup = MuxerClockRules::AudioSlotSetupOf(attributes);
    MuxerClockRules::ApplyAudioSlotSetup<uint8_t>(
        setup,
        {m_nAudioStreamID[n], m_nAudioPacketSize[n], m_nAudioPacketBufBytes[n], m_nNumPrivateDataInPacket[n],
         m_nSizePCMAudioPacketData[n], m_nSamplesPerFrame[n], m_bAudioWordSwap[n], m_bPCM96k[n], m_nAudioSubstreamNum[n]},
        m_nSubstreamCounters);
    // Of the linear-PCM kinds only plain PCM takes the decoder buffer and start offset here.
    const bool buffered = setup.buffered && (!setup.pcm || attributes.type == DVDAsset::eASSETFORMAT_AUDIO_PCM);
    if (buffered) {
        m_ABufFullList[n] = 4096;
        m_nABufSize[n] = 4096;
        m_nAudioStartOffset[n] = startSCR;
    }
    m_AudioAssetList.push_back(audio);
    m_AudioBitRateList.push_back(uint32_t(attributes.bitRate));
    // The MPEG audio packs begin a frame at each VOBU's end: the VOB writer keeps the finished ends.
    m_bTrackVOBUEndTimes = 1;
    ++m_nNumInputs;
    return 0;
}

int32_t CDVDMuxer::AttachCCParser(CCloseCaptionParser* parser)
{
    m_pCCParser = parser;
    return 0;
}

uint32_t CDVDMuxer::AddExpandedStillInfo(uint32_t frame)
{
    m_ExpandedStillFrames.push_back(frame);
    return uint32_t(m_ExpandedStillFrames.size());
}

int32_t CDVDMuxer::SetAPSType(EMacrovisionLevel level, uint8_t cellNum)
{
    m_APSLevels[cellNum] = level;
    return 0;
}

uint32_t CDVDMuxer::SetUOPs(uint32_t mask, uint8_t cellNum)
{
    m_UOPMasks[cellNum] = mask;
    return mask;
}

uint16_t CDVDMuxer::SetSubtitleQThreshold(uint16_t threshold)
{
    m_nSubtitleQThreshold = threshold;
    return threshold;
}

uint8_t CDVDMuxer::SetSplit1GBVobFile(uint8_t split)
{
    m_bSplitVobFile = split;
    return split;
}

// ---- Feed operations ----

AUX_DATA_FEED_STRUCT* CDVDMuxer::CopyAuxDataFeedStruct(const AUX_DATA_FEED_STRUCT* pStruct, const char* sourceName)
{
    const char* source = sourceName ? sourceName : kDVDMuxerSource;
    MuxerAssertOrThrow(pStruct && pStruct->dataSize, source);
    MuxerAssertOrThrow(pStruct->data, source);
    uint8_t* pNewData = new (std::nothrow) uint8_t[pStruct->dataSize];
    MuxerAssertOrThrow(pNewData, source);
    auto* pCopiedStruct = new (std::nothrow) AUX_DATA_FEED_STRUCT(*pStruct);
    if (!pCopiedStruct)
        delete[] pNewData;
    MuxerAssertOrThrow(pCopiedStruct, source);
    std::memcpy(pNewData, pStruct->data, pStruct->dataSize);
    pCopiedStruct->data = pNewData;
    return pCopiedStruct;
}

void CDVDMuxer::FreeAuxDataFeedStruct(AUX_DATA_FEED_STRUCT* pStruct)
{
    if (!pStruct)
        return;
    delete[] pStruct->data;
    delete pStruct;
}

int32_t CDVDMuxer::FeedPCIData(AUX_DATA_FEED_STRUCT* pStruct)
{
    MuxerAssertOrThrow(pStruct, kDVDMuxerSource);
    MuxerAssertOrThrow(pStruct->dataSize == sizeof(PCI_STRUCT), kDVDMuxerSource);
    MuxerAssertOrThrow(pStruct->data, kDVDMuxerSource);
    const uint16_t program = uint16_t(pStruct->programNum);
    if (m_nFirstPCIProgramNum == 0)
        m_nFirstPCIProgramNum = program;
    if (m_PCIFeedMap.count(program) == 0) {
        auto pci = std::make_unique<PCI_STRUCT>();
        std::memcpy(pci->bytes, pStruct->data, sizeof(PCI_STRUCT));
        m_PCIFeedMap.emplace(program, pci.release());
    }
    return 0;
}

int32_t CDVDMuxer::FeedSubPicData(AUX_DATA_FEED_STRUCT* pStruct)
{
    MuxerAssertOrThrow(pStruct, kDVDMuxerSource);
    if (m_nTicksPerFrameIn90kHz == 0)
        CalculateTicksPerFrame();
    AuxDataPtr copy(CopyAuxDataFeedStruct(pStruct));

    uint32_t t90 = MuxerClockRules::SubPicFeedTime90(pStruct->time, m_nTicksPerFrameIn90kHz);
    copy->time = t90;

    if (!m_bFirstSubPicFed) {
        m_bFirstSubPicFed = 1;
        m_nFirstSubPicProgramNum = uint16_t(pStruct->programNum);
    }
    const uint8_t nStreamID = uint8_t(pStruct->streamNum & 0xFF);
    MuxerAssertOrThrow(nStreamID < MAX_NUM_SUBPIC, kDVDMuxerSource);

    bool reschedule;
    {
        std::lock_guard<std::mutex> lock(m_StatusMutex);
        // Nothing comes before the title's first cell to carry the packs of its units ahead of them:
        // a unit whose packs, with those of the units due by then, need more lead than the time from
        // the title's start is shown the whole pictures later that its data needs.
        if (m_bDelayFirstCellSubPictures && copy->programNum == 1 && m_nTicksPerFrameIn90kHz) {
            // The first picture's delay, as far as it is known yet: the main angle's decoder delay.
            const VIDEO_MUXINFO_STRUCT* main = m_pVideoMuxInfoArray[0];
            const uint64_t origin = std::max<uint64_t>(m_nVideoStartDelay, main ? main->nAssetInitialDelay : 0) / 300;
            const uint32_t delayed = MuxerPackRules::SubPicEarliestTime90(m_SubPicQueue, *copy, t90, m_dMuxRate,
                                                                          m_nTicksPerFrameIn90kHz, origin);
            if (delayed > t90) {
                m_DelayedSubPictures.push_back({nStreamID, t90, uint64_t(delayed - t90)});
                t90 = delayed;
                copy->time = t90;
            }
        }
        m_SubPicQueue.emplace(t90, copy.release());
        reschedule = t90 <= m_nLastSPTime;
    }
    if (reschedule)
        UpdateNextSPMuxTime();
    return 0;
}

uint32_t CDVDMuxer::QuerySubPicDataFeedQSize()
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    return uint32_t(m_SubPicQueue.size());
}

void CDVDMuxer::UpdateNextSPMuxTime()
{
    std::unique_lock<std::mutex> lock(m_StatusMutex);
    const auto resetSchedule = [this] {
        m_nNextSPMuxTime = kNoSubPicTime;
        m_nLastSPTime = kNoSubPicTime;
        m_nNextSPTime = 0;
        m_nNumSPUnitsDue = 0;
        m_nNextSPProgramNum = 1;
    };
    if (m_SubPicQueue.empty()) {
        resetSchedule();
        return;
    }
    auto first = m_SubPicQueue.begin();
    const uint32_t firstTime = first->first;
    if (double(uint64_t(firstTime) * 300 + m_nVideoStartDelay) >= m_dVideoEndPTS) {
        // The first unit, and so every later one, lies after the end of the video.
        for (auto& [time, item] : m_SubPicQueue)
            FreeAuxDataFeedStruct(item);
        m_SubPicQueue.clear();
        resetSchedule();
        return;
    }
    m_nNextSPTime = firstTime;
    m_nLastSPTime = firstTime;
    m_nNextSPProgramNum = first->second->programNum;
    uint16_t count = 1;
    for (auto it = std::next(first); it != m_SubPicQueue.end() && it->first <= firstTime; ++it) {
        m_nLastSPTime = it->first;
        ++count;
    }
    m_nNextSPMuxTime = MuxerPackRules::SubPicUrgentFrom(m_SubPicQueue, m_dMuxRate, kNoSubPicTime);
    m_nNumSPUnitsDue = count;
    const double muxTime = double(m_nNextSPMuxTime);
    lock.unlock();
    // The later angles replay the main angle's subpicture packs: their clocks must not jump past
    // the time the next ones go out.
    AddToMCASCRMonitorQ(muxTime, kSubPicWatchMark);
}

PCI_STRUCT* CDVDMuxer::GetPCIStructPtr(uint16_t angle)
{
    if (angle >= m_rCellPCIStructForAngles.size())
        return nullptr;
    return m_rCellPCIStructForAngles[angle];
}

// ---- Status, progress, session control ----

tModuleStatus CDVDMuxer::GetStatus()
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    return m_eStatus;
}

void CDVDMuxer::SetStatus(tModuleStatus status)
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    m_eStatus = status;
}

uint32_t CDVDMuxer::GetProgress()
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    return m_nProgress;
}

void CDVDMuxer::SetProgress(uint32_t progress)
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    m_nProgress = progress;
}

uint32_t CDVDMuxer::GetRefCount()
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    return m_nRefCount;
}

uint32_t CDVDMuxer::IncrementRefCount()
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    return ++m_nRefCount;
}

int32_t CDVDMuxer::Mux(GeneralCallStruct* call, uint32_t, uint8_t titleMux)
{
    if (GetRefCount() != 0)
        return kMuxerAlreadyStarted;
    // A stopped session ends after its current VOBU; its thread must be gone before the next one
    // takes the state.
    if (m_Thread.joinable())
        m_Thread.join();
    // The ended thread's mark must not answer for the new session's thread.
    m_pThreadEndEvent->reset();
    Initialize();
    IncrementRefCount();
    m_bTitleMux = titleMux;
    m_bTitleMuxActive = titleMux;
    m_pCallStruct = call;
    try {
        m_Thread = std::thread(&CDVDMuxer::Process, this);
    } catch (const std::system_error& error) {
        m_Failure.Record(MuxerFailureRecord::OfThreadStart(error));
        return GENERAL_ERR;
    }
    m_bThreadStarted = 1;
    return 0;
}

void CDVDMuxer::Stop()
{
    // Finish first: a wait that the wake ends must find the session finishing.
    m_pFinishEvent->set();
    m_pWakeEvent->set();
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    m_nRefCount = 0;
}

int32_t CDVDMuxer::WaitForFinishMux(uint32_t ms)
{
    if (!m_bThreadStarted)
        return OBJECT_NOT_FOUND_ERR;
    // The session's end is its thread's end: Stop sets the finish event at once, while the session
    // still finishes its VOBU and the VOB on its thread.
    const int32_t result = m_pThreadEndEvent->wait(ms / 1000.0) ? 0 : 1;
    if (ms == 0xFFFFFFFF)
        m_bThreadStarted = 0;
    return result;
}

int32_t CDVDMuxer::WaitForSingleObject(MSEvent* event, uint32_t ms)
{
    if (!event)
        return EINVAL;
    const bool set = ms == 0xFFFFFFFF ? event->waitInfinite() : event->wait(ms / 1000.0);
    return set ? 0 : ETIMEDOUT;
}

void CDVDMuxer::PauseAt(uint64_t pos)
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    m_nPausePos = pos;
    m_pWakeEvent->set();
}

void CDVDMuxer::Pause()
{
    if (GetStatus() != kModuleStatusWaitingForSubPic)
        m_pWakeEvent->set();
}

void CDVDMuxer::Resume()
{
    // No pause position at all: the waiting session goes on without further subpicture data.
    if (GetStatus() == kModuleStatusWaitingForSubPic)
        PauseAt(kNoPausePos);
}

void CDVDMuxer::ThrowShortSourceRead(int32_t code, const DVDAsset* asset, uint64_t filePos, uint64_t pts27)
{
    m_ShortRead.Record(asset, filePos, pts27, m_pVobFile ? m_pVobFile->VOBPTSOffset() * 300 : 0);
    throw CStdException(code);
}

QString CDVDMuxer::GetFailureReason() const
{
    return m_Failure.Get();
}

std::optional<CDVDMuxer::ShortSourceRead> CDVDMuxer::GetShortSourceRead() const
{
    return m_ShortRead.Get();
}

void CDVDMuxer::EndThreadLoop()
{
    MuxerLog("/t Muxer EndThreadLoop is Called");
    m_pWakeEvent->set();
    m_pFinishEvent->set();
    m_pThreadEndEvent->set();
}

void CDVDMuxer::ReportToCallStruct(uint32_t progress, uint32_t phase)
{
    if (!m_pCallStruct)
        return;
    m_pCallStruct->progress = progress;
    m_pCallStruct->phase = phase;
    if (m_pCallStruct->callback)
        m_pCallStruct->callback(m_pCallStruct);
}

void CDVDMuxer::SendLastCallbackMsg()
{
    SetStatus(kModuleStatusFailed);
    ReportToCallStruct(GetProgress(), 2);
}

int32_t CDVDMuxer::CreateVOBFile()
{
    delete m_pVobFile;
    m_pVobFile = nullptr;
    try {
        m_pVobFile = new CVOBFile(m_pOutFile, this, m_nOutFileStartPos);
    } catch (const std::bad_alloc&) {
        throw CStdException(OBJECT_CREATION_ERR);
    }
    m_pVobFile->SetMuxRateBytes(m_dMuxRate);
    return 0;
}

// ---- Mux session ----

int32_t CDVDMuxer::Process(CDVDMuxer* muxer)
{
    MuxerLog("Muxer Thread Start\n");
    // Nothing may leave the thread: the session fails instead of ending the program, and says why.
    int32_t result = 0;
    if (const int32_t fault =
            muxer->m_Failure.RunCaught([muxer, &result] { result = muxer->ThreadLoop(); }, OBJECT_CREATION_ERR, GENERAL_ERR))
        result = fault;
    if (result != 0) {
        // Nothing more reaches the output once the session has failed.
        if (muxer->m_pVobFile)
            muxer->m_pVobFile->AbandonWrites();
        muxer->SetLastError(result);
        muxer->SetStatus(kModuleStatusFailed);
        muxer->SendLastCallbackMsg();
    }
    muxer->EndThreadLoop();
    MuxerLog("Muxer Thread End\n");
    return result;
}

int32_t CDVDMuxer::ThreadLoop()
{
    Go();
    return 0;
}

void CDVDMuxer::CalculateTicksPerFrame()
{
    DVDAsset* asset = m_pVideoMuxInfoArray[0] ? m_pVideoMuxInfoArray[0]->pVideoAsset : nullptr;
    if (!asset)
        asset = m_InputAssetList.GetCurrVideoInputAsset(0);
    const MuxerClockRules::FrameTicks ticks = MuxerClockRules::FrameTicksOfVideo(asset);
    m_nTicksPerFrame = ticks.ticks27;
    m_nTicksPerFrameIn90kHz = ticks.ticks90;
    m_dHalf90kHz = 45000.0;
}

int32_t CDVDMuxer::Verify()
{
    CalculateTicksPerFrame();
    if (!m_PCIFeedMap.empty()) {
        auto first = m_PCIFeedMap.begin();
        for (PCI_STRUCT* pci : m_rCellPCIStructForAngles)
            if (pci)
                *pci = *first->second;
        if (first->first == 1) {
            delete first->second;
            m_PCIFeedMap.erase(first);
        }
    }
    double longest = 0.0;
    int32_t longestIndex = -1;
    int32_t index = 0;
    for (DVDAudioAsset* audio : m_AudioAssetList) {
        auto attributes = std::make_unique<_AudioAttributes>();
        audio->getAudioAttributes(attributes.get());
        m_nTotalAudioBitRate += uint32_t(attributes->bitRate);
        if (double(attributes->duration) > longest) {
            longest = double(attributes->duration);
            longestIndex = index;
        }
        m_aAudioAttributeList[index] = std::move(attributes);
        ++index;
    }
    if (longestIndex >= 0)
        SetAudioVOBUStreamID(uint32_t(longestIndex + 1));
    return 0;
}

void CDVDMuxer::Go()
{
    SetStatus(kModuleStatusRunning);
    m_nWarning = 0;
    PMRTimer sessionTimer{};
    pmrTimer_begin(&sessionTimer);

    // The angles' records (and their PCI records, which Verify fills) come first.
    if (!m_pVideoMuxInfoArray[0] && m_InputAssetList.GetNumAnglesInCurrProgram())
        UpdateMuxInfoArrayStruct(1);
    Verify();
    SetVideoFrameRateTicks();
    CreateVOBFile();
    m_pVobFile->SetGathering(true); // flushed at the end below
    CalculateInitialDelay();
    if (m_pVideoMuxInfoArray[0] && m_pVideoMuxInfoArray[0]->pVideoAsset)
        AdjustChapterPoints();
    // The first VOB ends with the video, or after the first block of multi-angle cells.
    double firstVOBEnd = m_dVideoEndPTS;
    if (!m_rCellBoundInfoTable.empty() && IsMixedAngleMultiplexing())
        firstVOBEnd = GetNextVOB_V_E_PTM();
    if (!m_rVideoExistIn2ndAngleDQ.empty())
        m_rVideoExistIn2ndAngleDQ.pop_front();
    MuxerAssertOrThrow(m_rVideoExistIn2ndAngleDQ.size() == m_rCellBoundInfoTable.size(), kDVDMuxerSource);
    m_pVobFile->SetSML_PBI_VOB_V_E_PTM(firstVOBEnd > 0 && firstVOBEnd < 1.8e19 ? uint64_t(firstVOBEnd) : 0,
                                       m_nNumAngleFiles);
    m_pVobFile->SetSysHdrAudioBound(uint8_t(m_AudioAssetList.size()));

    DVDAsset* asset = m_InputAssetList.GetCurrVideoInputAsset(m_nCurrAngleID);
    if (auto* video = dynamic_cast<DVDVideoAsset*>(asset)) {
        _VideoAttributes attributes;
        if (video->getVideoAttributes(&attributes))
            m_eCellTimeCodeFormat = attributes.timeCodeFormat;
    }
    if (m_eCellTimeCodeFormat == 11)
        throw CStdException(INVALID_SETTING_ERR);
    if (m_eCellTimeCodeFormat != kTimeCode25)
        m_eCellTimeCodeFormat = kTimeCode2997;
    for (uint16_t a = 0; a < m_nNumAngleFiles && a < MAX_NUM_ANGLES; ++a)
        m_pVobFile->SetC_ELTM_TCFormat(a, ETimeCodeFormat(m_eCellTimeCodeFormat));
    if (IsMultiAngleMuxing())
        DetermineCurrILVUSize();
    else
        m_pVobFile->SaveNonVideoPacks(0);

    const auto anglesInProgram = [this] {
        const uint16_t n = std::min<uint16_t>(m_InputAssetList.GetNumAnglesInCurrProgram(), MAX_NUM_ANGLES);
        return n ? n : uint16_t(1);
    };
    bool done = false;
    // Set when the loop finished a single-picture program's only VOBU itself: the end phase must not
    // finish that VOBU a second time (a second VOBU table entry and a rewritten navigation pack).
    bool singlePictureFinished = false;
    while (!done) {
        PMRTimer vobuTimer{};
        pmrTimer_begin(&vobuTimer);
        long pictures = 0;
        const int32_t r = GenerateVOBU(pictures);
        pmrTimer_end(&vobuTimer);
        VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[m_nCurrAngleID];
        VIDEO_MUXINFO_STRUCT* main = m_pVideoMuxInfoArray[0];
        MuxerAssertOrThrow(info && main, kDVDMuxerSource);
        pmrInstrument_logDouble(pmrContext_cppInstrument(QStringLiteral("SD_Muxer_VOBU_Duration")),
                                QStringLiteral("Kolvar SD Multiplexer - VOBU Duration"), pmrTimer_delta(&vobuTimer),
                                QStringLiteral("Angle # %1, Vobu # %2").arg(m_nCurrAngleID).arg(info->nVobuNumber));
        info->nGeneratedPictures += uint32_t(std::max<long>(pictures, 0));
        ++info->nCellVobuCount;

        m_pVobFile->PopPrevVOBU_E_PTMFixedFirstElement(m_nCurrAngleID);
        if (m_pVobFile->IsDSISRIPatchable())
            m_pVobFile->PatchDSI_VOBU_SRIInfo(0, 1);

        if (IsEndOfChapter(0)) {
            if (m_nCurrAngleID != 0) {
                MuxerAssertOrThrow(m_pVideoMuxInfoArray[0]->nNextCellStartID >
                                       m_pVideoMuxInfoArray[m_nCurrAngleID]->nNextCellStartID,
                                   kDVDMuxerSource);
                MuxerAssertOrThrow(m_pVideoMuxInfoArray[0]->dNextCellStartPTS >
                                       m_pVideoMuxInfoArray[m_nCurrAngleID]->dNextCellStartPTS,
                                   kDVDMuxerSource);
                info->nNextCellStartID = main->nNextCellStartID;
                info->dNextCellStartPTS = main->dNextCellStartPTS;
                if (GetCurrDescPresentationType(m_nCurrAngleID) == EMPTY_IMG_PRESENTATION_TYPE) {
                    info->nMaxNumBytesWritten = main->nMaxNumBytesWritten;
                    info->nGeneratedPictures = main->nGeneratedPictures;
                }
            } else {
                m_bMainAngleCellStart = 1;
                if (m_rCellBoundInfoTable.size() > 1) {
                    info->nNextCellStartID = m_rCellBoundInfoTable[1];
                    info->dNextCellStartPTS = m_dCellStartPTS[1];
                } else {
                    info->nNextCellStartID = 0xFFFFFFFF;
                    info->dNextCellStartPTS = kNoPausePos;
                }
                if (GetCurrDescPresentationType(0) == kStillPresentationType && IsMixedAngleMultiplexing())
                    m_pVobFile->SetReCalILVUSizeFlag(1);
            }
            m_nNextAngleID = uint16_t((m_nCurrAngleID + 1) % anglesInProgram());
            if (info->bAngleEnded) {
                const uint16_t nCurrAngleID = m_nCurrAngleID;
                MuxerAssertOrThrow(nCurrAngleID, kDVDMuxerSource);
                if (m_pVobFile->GetPatchPCI_DSI_GI_Flag(m_nCurrAngleID))
                    m_pVobFile->RewritePCI_DSI_GI();
                m_pVobFile->PatchDSI_VOBU_SRIInfo(1, 0);
                m_pVobFile->IncrementCurrVobuID(m_nCurrAngleID);
            } else {
                m_pVobFile->PatchDSI_VOBU_SRIInfo(1, 1);
            }
            if (m_pVobFile->IsVOBU_SRI_ClearedAll(m_nCurrAngleID)) {
                if (!m_rCellBoundInfoTable.empty()) {
                    m_rCellBoundInfoTable.pop_front();
                    m_dLastCellStartPTS = double(m_dCellStartPTS.front());
                    m_dCellStartPTS.pop_front();
                }
                MuxerAssertOrThrow(m_rCellBoundInfoTable.size() == m_dCellStartPTS.size(), kDVDMuxerSource);
                if (!m_rCellBoundInfoTable.empty()) {
                    info->nNextCellStartID = m_rCellBoundInfoTable.front();
                    info->dNextCellStartPTS = m_dCellStartPTS.front();
                } else {
                    info->nNextCellStartID = 0xFFFFFFFF;
                    info->dNextCellStartPTS = kNoPausePos;
                }
                SetCellIDIncFlag(1);
                // The main angle closed a cell of its own in a mixed-angle title: an angle without
                // video there has no VOBU to close it, so it takes the main angle's place now, as
                // it would at the end of a VOBU of its own.
                if (m_nCurrAngleID == 0 && IsMixedAngleMultiplexing()) {
                    for (uint16_t a = 1; a < anglesInProgram() && m_pVideoMuxInfoArray[a]; ++a) {
                        VIDEO_MUXINFO_STRUCT* other = m_pVideoMuxInfoArray[a];
                        if (GetCurrDescPresentationType(a) != EMPTY_IMG_PRESENTATION_TYPE)
                            continue;
                        other->nNextCellStartID = info->nNextCellStartID;
                        other->dNextCellStartPTS = info->dNextCellStartPTS;
                        other->nGeneratedPictures = main->nGeneratedPictures;
                        other->nMaxNumBytesWritten =
                            std::max(other->nMaxNumBytesWritten, main->nMaxNumBytesWritten);
                    }
                }
            }
            m_pVobFile->ResetCellVOBU_LB_Counter(m_nCurrAngleID);
            info->nCellVobuCount = 0;
        }

        if ((m_pFinishEvent && m_pFinishEvent->isSet()) || r == EOF_ERR)
            done = true;

        // A program without video has no frames to count: its progress stays where it is.
        if (m_nFramesTotal) {
            const uint32_t p = uint32_t(uint64_t(100) * m_nFramesDone / m_nFramesTotal);
            if (p != GetProgress()) {
                SetProgress(p);
                ReportToCallStruct(p, 1);
            }
        }

        if (info->bAngleEnded && m_bTitleMuxActive && !done) {
            const uint16_t lastAngle = m_nNumAngleFiles ? uint16_t(m_nNumAngleFiles - 1) : 0;
            if (main->bAngleEnded && m_pVideoMuxInfoArray[lastAngle] && m_pVideoMuxInfoArray[lastAngle]->bAngleEnded) {
                done = true;
            } else {
                m_pVobFile->SetPatchDSIAngleID(m_nCurrAngleID);
                // A one-picture angle ends the program only when no other angle is still to come: a
                // still title of several angles goes on with the next angle's picture.
                bool angleLeft = false;
                for (uint16_t a = 0; a < anglesInProgram() && m_pVideoMuxInfoArray[a]; ++a)
                    angleLeft = angleLeft || !m_pVideoMuxInfoArray[a]->bAngleEnded;
                if (IsNormalSingleFrameMultiplexing() && !angleLeft) {
                    done = true;
                    singlePictureFinished = true;
                    m_pVobFile->RewritePCI_DSI_ForSingleFrame();
                    m_pVobFile->SetVobuTableTotalBlocksAndFrames(1);
                    m_pVobFile->PatchDSI_VOBU_SRIInfo(1, 0);
                } else {
                    m_nNextAngleID = uint16_t((m_nCurrAngleID + 1) % anglesInProgram());
                    if (main->bAngleEnded) {
                        if (m_pVobFile->GetPatchPCI_DSI_GI_Flag(m_nCurrAngleID))
                            m_pVobFile->RewritePCI_DSI_GI();
                        m_pVobFile->PatchDSI_VOBU_SRIInfo(1, 0);
                    }
                }
            }
        }
    }

    if (singlePictureFinished) {
        // Finished above, with the single-picture totals.
    } else if (m_bTitleMuxActive) {
        // The last VOBU of a title is finished like any other: its navigation pack gets its general
        // and search information and the VOBU table its entry.
        m_pVobFile->RewritePCI_DSI_GI();
        m_pVobFile->PatchDSI_VOBU_SRIInfo(1, 0);
        m_pVobFile->SetVobuTableTotalBlocksAndFrames(0);
    } else if (IsNormalSingleFrameMultiplexing()) {
        if (m_nNumInputs > 1) {
            m_pVobFile->RewritePCI_DSI_GI();
            m_pVobFile->SetVobuTableTotalBlocksAndFrames(0);
        } else {
            m_pVobFile->RewritePCI_DSI_ForSingleFrame();
            m_pVobFile->SetVobuTableTotalBlocksAndFrames(1);
        }
        m_pVobFile->PatchDSI_VOBU_SRIInfo(1, 0);
        m_pVobFile->SetLastVOBU_E_PTM();
    } else {
        m_pVobFile->RewritePCI_DSI_GI();
        m_pVobFile->PatchDSI_VOBU_SRIInfo(1, 0);
        m_pVobFile->SetVobuTableTotalBlocksAndFrames(0);
    }
    if (m_bFixLastVOBUEndPTM)
        m_pVobFile->SetLastVOBU_E_PTM();

    for (DVDAudioAsset* audio : m_AudioAssetList)
        audio->stopSequentialRead();
    // The packs still in memory: a write that fails here fails the session.
    m_pVobFile->Flush();
    m_pVobFile->ReopenAsReadOnly();
    SetStatus(kModuleStatusFinished);
    ReportToCallStruct(GetProgress(), 2);
    pmrTimer_end(&sessionTimer);
    pmrInstrument_logDouble(pmrContext_cppInstrument(QStringLiteral("SD_Muxer_PatchTime")),
                            QStringLiteral("Kolvar SD Multiplexer - Total Patch Time"), m_pVobFile->GetTotalPatchTime(),
                            QStringLiteral("Total patch time for Angle and DSI."));
    pmrInstrument_logDouble(pmrContext_cppInstrument(QStringLiteral("SD_Muxer_Session_Duration")),
                            QStringLiteral("Kolvar SD Multiplexer - Mux Session Duration"),
                            pmrTimer_delta(&sessionTimer), QStringLiteral("Completing one mux session."));
}
