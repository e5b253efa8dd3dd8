#include "HDDVDMuxer/DVDMuxerBase.h"

#include "CoreUtils/ToolSupport/CStdException.h"
#include "DataObjects/DVDAsset.h"
#include "HDDVDMuxer/DVDAudioInput.h"
#include "HDDVDMuxer/DVDPacketizer.h"
#include "HDDVDMuxer/DVDSubPicInput.h"
#include "HDDVDMuxer/DVDVideoInput.h"
#include "HDDVDMuxer/MuxIOManager.h"
#include "HDDVDMuxer/NavPackFiles/NavPack.h"
#include "HDMuxer/HDAuxDataFeed.h"

#include <algorithm>
#include <chrono>
#include <thread>

CDVDMuxerBase::CDVDMuxerBase() = default;

CDVDMuxerBase::~CDVDMuxerBase()
{
    {
        std::lock_guard<std::mutex> lock(m_PauseMutex);
        for (auto& [program, record] : m_PCIDataMap)
            delete record;
        m_PCIDataMap.clear();
        for (auto& [program, record] : m_GCIDataMap)
            delete record;
        m_GCIDataMap.clear();
    }
    for (CDVDAngleManager*& manager : m_pAngleManager) {
        delete manager;
        manager = nullptr;
    }
}

// ---- Attaching ----

int32_t CDVDMuxerBase::AttachVideoInput(std::shared_ptr<DVDAsset> asset, uint64_t start, uint64_t inPoint,
                                        uint64_t outPoint, uint16_t angle)
{
    if (!asset)
        throw CStdException(INVALID_PTR_ERR);
    const tModuleStatus status = GetStatus();
    if (status == kModuleStatusRunning || status == kModuleStatusWaitingForSubPic)
        return kHDMuxAttachWhileMuxing;
    if (asset->getAssetType() != DVDAsset::eASSETTYPE_VIDEO)
        return OBJECT_NOT_FOUND_ERR;
    if (angle >= kMaxAngles || !m_pPacketizer)
        return INVALID_PARAMETER_ERR;
    MUX_STARTTIME_DESC desc;
    desc.number = angle;
    desc.start = start;
    desc.inPoint = inPoint;
    desc.outPoint = outPoint;
    auto* input = dynamic_cast<CDVDVideoInput*>(m_pPacketizer->AttachVideoInput(std::move(asset), &desc));
    if (!input)
        throw CStdException(OBJECT_CREATION_ERR);
    m_nVideoFormat = input->GetVideoCodingType();
    if (m_pAngleManager[angle]) {
        delete m_pAngleManager[angle];
        m_pAngleManager[angle] = nullptr;
        --m_nNumAngles;
    }
    auto* manager = new CDVDAngleManager(m_bHDOutput != 0);
    // The feeder adds subpicture inputs to the angle's list while the worker walks it.
    if (CMuxIOManager* io = m_pPacketizer->GetIOManager())
        manager->SubPicInputs().SetFeedLock(io->FeedLock());
    m_pAngleManager[angle] = manager;
    ++m_nNumAngles;
    return manager->AttachVideoInput(input);
}

int32_t CDVDMuxerBase::AttachAudioInput(std::shared_ptr<DVDAsset> asset, uint64_t start, uint64_t inPoint,
                                        uint64_t outPoint, uint16_t stream)
{
    if (!asset)
        throw CStdException(INVALID_PTR_ERR);
    const tModuleStatus status = GetStatus();
    if (status == kModuleStatusRunning || status == kModuleStatusWaitingForSubPic)
        return kHDMuxAttachWhileMuxing;
    if (!m_pPacketizer || !m_pAngleManager[0])
        return OBJECT_NOT_FOUND_ERR;
    MUX_STARTTIME_DESC desc;
    desc.number = stream;
    desc.start = start;
    desc.inPoint = inPoint;
    desc.outPoint = outPoint;
    CDVDAudioInput* input = m_pPacketizer->AttachAudioInput(std::move(asset), &desc);
    if (!input)
        throw CStdException(OBJECT_CREATION_ERR);
    SelectLongestAudio(input);
    return m_pAngleManager[0]->AttachAudioInput(input);
}

int32_t CDVDMuxerBase::AttachOutputFile(CStdFile* file, uint64_t offset)
{
    if (!file)
        throw CStdException(INVALID_PTR_ERR);
    if (!m_pPacketizer)
        return OBJECT_NOT_FOUND_ERR;
    return m_pPacketizer->AttachOutputFile(file, offset);
}

uint32_t CDVDMuxerBase::AddExpandedStillInfo(uint32_t frame)
{
    m_ExpandedStillFrameList.push_back(frame);
    return uint32_t(m_ExpandedStillFrameList.size());
}

int32_t CDVDMuxerBase::AttachVobuTable(CHDVobuTable* table)
{
    if (!table)
        return INVALID_PTR_ERR;
    m_pVobuTable = table;
    return 0;
}

void CDVDMuxerBase::SetAudioPacketStreamID(CDVDAudioInput* input)
{
    if (!input) {
        HDMuxAssertText("pAudioInput");
        return;
    }
    uint16_t* counter = nullptr;
    switch (input->GetAssetFileFormat()) {
    case 8:
        counter = &m_nMPEGAudioStreams;
        break;
    case 7:
        counter = &m_nAC3AudioStreams;
        break;
    case 6:
    case 12:
    case 13:
        counter = &m_nPCMAudioStreams;
        break;
    case 9:
        counter = &m_nDTSAudioStreams;
        break;
    default:
        return;
    }
    input->SetAudioPacketStreamID(uint8_t(*counter));
    ++*counter;
}

void CDVDMuxerBase::SelectLongestAudio(CDVDAudioInput* input)
{
    if (!input) {
        HDMuxAssertText("pAudioInput");
        return;
    }
    const double duration = double(input->Attributes().duration);
    if (duration > m_dLongestAudioDuration) {
        m_dLongestAudioDuration = duration;
        m_nLongestAudioTrackID = input->GetOriginalTrackID();
    }
}

// ---- The start of a run ----

int32_t CDVDMuxerBase::SetDefaultPCIStruct()
{
    std::lock_guard<std::mutex> lock(m_PauseMutex);
    for (uint16_t i = 0; i < m_nNumAngles && i < kMaxAngles; ++i) {
        if (!m_pAngleManager[i]) {
            HDMuxAssertText("m_pAngleManager[i]");
            continue;
        }
        if (!m_PCIDataMap.empty())
            m_pAngleManager[i]->FeedPCIData(m_PCIDataMap);
        // GCI records go the same way, so that a fed one reaches the angles' HD navigation packs.
        if (!m_GCIDataMap.empty())
            m_pAngleManager[i]->FeedGCIData(m_GCIDataMap);
    }
    return 0;
}

uint64_t CDVDMuxerBase::GetMaxTotalBitRate()
{
    uint64_t video = 0;
    for (uint16_t i = 0; i < kMaxAngles; ++i) {
        if (!m_pAngleManager[i])
            continue;
        const CDVDVideoInput* input = m_pAngleManager[i]->GetVideoInput();
        const uint64_t rate = input ? input->VideoAttributes().bitRate : 1;
        video = std::max(video, rate);
    }
    const uint64_t other = m_pAngleManager[0] ? m_pAngleManager[0]->AudioInputs().GetTotalStreamBitRate() : 0;
    return video + other;
}

int32_t CDVDMuxerBase::CalculateInitialDelay()
{
    CDVDAngleManager* main = m_pAngleManager[0];
    if (!main)
        return OBJECT_NOT_FOUND_ERR;
    const CFrameSCRPair longest(m_nLongestAudioTrackID, m_dLongestAudioDuration);
    if (m_bHDOutput)
        m_dMuxRateBytes = m_nNumAngles > 1 ? 3000000.0 : 3780000.0;
    else
        m_dMuxRateBytes = m_nNumAngles > 1 ? 1000000.0 : 1260000.0;

    const float need = float(double(GetMaxTotalBitRate()) * 1.04);
    const float have = float(m_dMuxRateBytes * 8.0);
    if (need > have && main->GetTotalNumFrames(0) > 1)
        throw CStdException(m_nNumAngles > 1 ? MCA_MUX_BITRATE_TOO_HIGH : MUX_BITRATE_TOO_HIGH);

    for (uint16_t i = 0; i < m_nNumAngles && i < kMaxAngles; ++i) {
        CDVDAngleManager* angle = m_pAngleManager[i];
        if (!angle)
            continue;
        angle->SetSequentialReadOption(true);
        angle->SetMuxRateBytes(m_dMuxRateBytes);
        if (i > 0)
            main->CopyAudioInputList(&angle->AudioInputs());
        angle->SetLongestAudio(longest);
        angle->SetMuxOutputFormat(CDVDAngleManager::eCompTypeForMuxOutFormat(m_eMuxOutputFormat));
        angle->CalculateInitialDelay(i == 0);
        angle->SetUOPArray(m_UOPArray);
        angle->SetFirstProgramUOPs(m_nFirstProgramExtraUOPs);
        angle->SetLastProgramUOPs(m_nLastProgramExtraUOPs);
        angle->SetAPSTypeArray(m_APSTypeArray);
        angle->SetAngleIndex(uint8_t(i));
        CNavPack* nav = angle->GetNavPack();
        if (m_nNumAngles == 1) {
            angle->SetMultiAngleMultiplexing(false);
        } else {
            nav->SetVOBUCatUnitStartFlag(1);
            if (!m_bMixedAngleBlock) {
                nav->m_bInterleaved = 1;
            } else if (i == 1) {
                CAUDesc next;
                const int32_t peek = angle->GetVideoInput() ? angle->GetVideoInput()->PrepareNextAUDescForVOBU(&next) : 0;
                const bool blank = peek == 0 && next.IsBlankDescriptor();
                CNavPack* mainNav = main->GetNavPack();
                mainNav->m_bInterleaved = blank ? 0 : 1;
                if (blank)
                    mainNav->SetVOBUCatUnitStartFlag(0);
            }
            angle->SetMultiAngleMultiplexing(true);
            if (CDVDVideoInput* video = angle->GetVideoInput())
                video->SetMultiAngleMux(true, !m_bMixedAngleBlock);
        }
        if (i == 0) {
            angle->SetVOBNumber(uint8_t(m_nFirstVOBID));
        } else {
            if (const int64_t status = angle->CheckAngleCompatibility(main); status != 0)
                return int32_t(status);
            m_pPacketizer->CreateNavRewriterForAngle();
            angle->SetVOBNumber(uint8_t(m_nFirstVOBID + i));
            angle->SetVOBEndTime(main->GetVOBEndTime());
        }
    }
    if (m_pCCParser)
        main->AttachCCParser(m_pCCParser);
    m_pPacketizer->SetNumReadersForNonVideoInputStreams(m_nNumAngles);
    return 0;
}

int32_t CDVDMuxerBase::AdjustChapter_N_ExpandedStillList()
{
    CDVDAngleManager* main = m_pAngleManager[0];
    if (!main)
        return OBJECT_NOT_FOUND_ERR;
    main->AdjustChapterPoints(&m_ChapterFrameList);
    main->AdjustExpandedStillInfoList(&m_ExpandedStillFrameList);
    if (m_nNumAngles > 1) {
        for (uint16_t i = 1; i < kMaxAngles; ++i) {
            CDVDAngleManager* angle = m_pAngleManager[i];
            if (!angle)
                continue;
            main->ChapterList().Duplicate(&angle->ChapterList());
            if (m_bMixedAngleBlock) {
                angle->ConstructMixedAngleBlockMap();
                angle->AdjustVOBEndTime(0, true);
            }
        }
        if (m_bMixedAngleBlock && m_pAngleManager[1]) {
            main->CopyMixedAngleBlockMap(m_pAngleManager[1]->MixedAngleBlockMap());
            main->AdjustVOBEndTime(0, true);
        }
    }
    return 0;
}

// ---- Control and feeding ----

int32_t CDVDMuxerBase::Mux(GeneralCallStruct*, uint32_t, uint8_t option)
{
    m_bMuxOption = option;
    Run();
    return 0;
}

uint32_t CDVDMuxerBase::QuerySubPicDataFeedQSize()
{
    return m_pAngleManager[0] ? m_pAngleManager[0]->SubPicInputs().GetMaxSPDataFeedQSize() : 0;
}

int32_t CDVDMuxerBase::FeedSubPicData(HDAUX_DATA_FEED_STRUCT* feed)
{
    return FeedUnit(feed, false);
}

int32_t CDVDMuxerBase::FeedHLIData(HDAUX_DATA_FEED_STRUCT* feed)
{
    return FeedUnit(feed, true);
}

int32_t CDVDMuxerBase::FeedUnit(HDAUX_DATA_FEED_STRUCT* feed, bool highlight)
{
    if (!feed || !m_pAngleManager[0] || !m_pPacketizer)
        return INVALID_PARAMETER_ERR;
    const uint64_t due = feed->startPTS;
    feed->startPTS = m_pAngleManager[0]->CalculateFrameGridTime(feed->startPTS);
    CDVDSubPicInput* input = highlight ? m_pPacketizer->AttachHLIInput(feed) : m_pPacketizer->AttachSubPicInput(feed);
    if (input) {
        input->SetMuxRateBytes(m_dMuxRateBytes);
        for (CDVDAngleManager* angle : m_pAngleManager)
            if (angle)
                angle->AttachSubPicInput(input, highlight);
    }
    NoteFedUnit(due);
    return 0;
}

int32_t CDVDMuxerBase::FeedPCIData(HDAUX_DATA_FEED_STRUCT* feed)
{
    const uint32_t size = m_bHDOutput ? kHDPCIStructSize : kSDPCIStructSize;
    if (!feed || feed->dataSize != size || !feed->dataPtr) {
        HDMuxAssertText("pStruct->dataSize == nPCIStructSize");
        throw CStdException(INVALID_PARAMETER_ERR);
    }
    CPciData* record = m_bHDOutput ? new CHDPciData(feed) : new CPciData(feed);
    std::lock_guard<std::mutex> lock(m_PauseMutex);
    if (!m_PCIDataMap.emplace(uint16_t(feed->cellID & 0xFFFF), record).second)
        delete record;
    return 0;
}

int32_t CDVDMuxerBase::FeedGCIData(HDAUX_DATA_FEED_STRUCT* feed)
{
    if (!feed || feed->dataSize != kHDGCIStructSize || !feed->dataPtr) {
        HDMuxAssertText("pStruct->dataSize == sizeof(HD_GCI_STRUCT)");
        throw CStdException(INVALID_PARAMETER_ERR);
    }
    auto* record = new CGciData(feed);
    std::lock_guard<std::mutex> lock(m_PauseMutex);
    if (!m_GCIDataMap.emplace(uint16_t(feed->cellID & 0xFFFF), record).second)
        delete record;
    return 0;
}

size_t CDVDMuxerBase::GetNumPCIRecords()
{
    std::lock_guard<std::mutex> lock(m_PauseMutex);
    return m_PCIDataMap.size();
}

size_t CDVDMuxerBase::GetNumGCIRecords()
{
    std::lock_guard<std::mutex> lock(m_PauseMutex);
    return m_GCIDataMap.size();
}

const CPciData* CDVDMuxerBase::GetPCIRecord(uint16_t program)
{
    std::lock_guard<std::mutex> lock(m_PauseMutex);
    auto it = m_PCIDataMap.find(program);
    return it == m_PCIDataMap.end() ? nullptr : it->second;
}

void CDVDMuxerBase::PauseAt(uint64_t time)
{
    SetPauseAtTime(time);
    Pause();
}

void CDVDMuxerBase::SetPauseAtTime(uint64_t time)
{
    std::lock_guard<std::mutex> lock(m_PauseMutex);
    m_nPauseAtTime = time;
    m_bNewPauseRequestPending = 1;
    m_bPauseUnitFed = time >= kNoPauseTime ? 1 : 0;
}

void CDVDMuxerBase::EndSubPicFeed(int32_t status)
{
    {
        std::lock_guard<std::mutex> lock(m_PauseMutex);
        m_nPauseAtTime = kNoPauseTime;
        m_bNewPauseRequestPending = 1;
        m_bPauseUnitFed = 1;
        if (status != 0 && m_nFeederFailure == 0)
            m_nFeederFailure = status;
    }
    Pause();
}

void CDVDMuxerBase::NoteFedUnit(uint64_t due)
{
    {
        std::lock_guard<std::mutex> lock(m_PauseMutex);
        if (due >= m_nPauseAtTime)
            m_bPauseUnitFed = 1;
    }
    Pause();
}

bool CDVDMuxerBase::IsPauseUnitFed()
{
    std::lock_guard<std::mutex> lock(m_PauseMutex);
    return m_bPauseUnitFed != 0;
}

void CDVDMuxerBase::ThrowOnFeederFailure()
{
    int32_t failure = 0;
    {
        std::lock_guard<std::mutex> lock(m_PauseMutex);
        failure = m_nFeederFailure;
    }
    if (failure != 0)
        throw CStdException(failure);
}

bool CDVDMuxerBase::IsNewPauseRequestPending()
{
    std::lock_guard<std::mutex> lock(m_PauseMutex);
    return m_bNewPauseRequestPending != 0;
}

void CDVDMuxerBase::SetNewPauseRequestPending(bool on)
{
    std::lock_guard<std::mutex> lock(m_PauseMutex);
    m_bNewPauseRequestPending = on ? 1 : 0;
}

uint32_t CDVDMuxerBase::GetPauseAtAUID()
{
    std::lock_guard<std::mutex> lock(m_PauseMutex);
    return m_nPauseAtAUID;
}

uint64_t CDVDMuxerBase::GetPauseAtTime()
{
    std::lock_guard<std::mutex> lock(m_PauseMutex);
    const uint64_t t = m_nPauseAtTime;
    if (t >= kNoPauseTime) {
        m_nPauseAtAUID = 0xFFFFFFFF;
    } else if (m_pAngleManager[0]) {
        CAUDesc desc;
        const int32_t status = m_pAngleManager[0]->PeekVideoAUDescAtSCR(&desc, t);
        if (status == 0 || status == EOF_ERR)
            m_nPauseAtAUID = uint32_t(desc.GetAUID()) + (desc.IsNormalDescriptor() ? 0 : 1);
    }
    m_bNewPauseRequestPending = 0;
    return t;
}

bool CDVDMuxerBase::WaitForFeederNews()
{
    // In slices, so that a Stop or the engine's end need not wait for the feeder.
    double waited = 0;
    while (waited < m_dPauseWaitLimit) {
        const double slice = std::min(0.1, m_dPauseWaitLimit - waited);
        if (WaitForPause(slice) || IsStopCalled() || IsThreadExitCalled())
            return true;
        waited += slice;
    }
    return false;
}

void CDVDMuxerBase::CheckPausePoint()
{
    CDVDAngleManager* main = m_pAngleManager[0];
    if (!main)
        return;
    const tModuleStatus before = GetStatus();
    for (;;) {
        Resume();
        ThrowOnFeederFailure();
        const uint64_t t = GetPauseAtTime();
        if (t >= kNoPauseTime) {
            SetStatus(before);
            return;
        }
        if (main->SubPicInputs().GetMaxSPDataFeedQSize() >= m_nSubtitleQThreshold)
            break;
        // A stopped run or a closing engine does not wait for a feeder that may be gone.
        if (IsStopCalled() || IsThreadExitCalled())
            break;
        SetStatus(kModuleStatusWaitingForSubPic);
        if (!WaitForFeederNews())
            throw CStdException(SUBTITLE_MUXING_TIMED_OUT_ERR);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (main->GetVideoInput() && !(main->GetVideoInput()->GetCurrAUID() < GetPauseAtAUID()))
        HDMuxAssertText("m_pAngleManager[0]->GetCurrVideoAUID() < GetPauseAtAUID()");
    SetStatus(before);
}

uint64_t CDVDMuxerBase::NextVOBUReach()
{
    CDVDAngleManager* main = m_pAngleManager[0];
    CNavPack* nav = main ? main->GetNavPack() : nullptr;
    // The last VOBU's end is where the next one starts; before the first there is none.
    const uint64_t start = nav ? uint64_t(nav->GetNavPCI().GetPciGi().GetVobuEndPTM()) * 300 : 0;
    return start + 27000000;
}

void CDVDMuxerBase::WaitForSubtitlesForNextVOBU()
{
    CDVDAngleManager* main = m_pAngleManager[0];
    if (!main || !main->GetNavPack())
        return;
    const uint64_t limit = NextVOBUReach();
    const tModuleStatus before = GetStatus();
    for (;;) {
        Resume();
        ThrowOnFeederFailure();
        const uint64_t t = GetPauseAtTime();
        if (limit < t || IsStopCalled() || IsThreadExitCalled())
            break;
        SetStatus(kModuleStatusWaitingForSubPic);
        if (!WaitForFeederNews())
            throw CStdException(SUBTITLE_MUXING_TIMED_OUT_ERR);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    SetStatus(before);
}

void CDVDMuxerBase::WaitForPauseUnitForNextVOBU()
{
    if (!m_pAngleManager[0])
        return;
    const uint64_t limit = NextVOBUReach();
    const tModuleStatus before = GetStatus();
    for (;;) {
        Resume();
        ThrowOnFeederFailure();
        uint64_t t = kNoPauseTime;
        bool fed = true;
        {
            std::lock_guard<std::mutex> lock(m_PauseMutex);
            t = m_nPauseAtTime;
            fed = m_bPauseUnitFed != 0;
        }
        if (t >= kNoPauseTime || fed || limit < t || IsStopCalled() || IsThreadExitCalled())
            break;
        SetStatus(kModuleStatusWaitingForSubPic);
        if (!WaitForFeederNews())
            throw CStdException(SUBTITLE_MUXING_TIMED_OUT_ERR);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    SetStatus(before);
}
