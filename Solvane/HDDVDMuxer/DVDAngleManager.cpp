#include "HDDVDMuxer/DVDAngleManager.h"

#include "CoreUtils/ToolSupport/CStdException.h"
#include "HDDVDMuxer/NavPackFiles/NavPack.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kOneSecond = 27000000.0;
constexpr double kHalfSecond = 13500000.0;
constexpr double kFrameRateLimit = 2700000.0; // frame durations from here on: 10 frames a second or fewer
constexpr uint32_t kVideoPackPayload = 2025;
constexpr uint32_t kSmallILVUPacks = 460;

} // namespace

CDVDAngleManager::CDVDAngleManager(bool hd) : m_bHD(hd)
{
    if (hd)
        m_pNavPack = std::make_unique<CHDNavPack>();
    else
        m_pNavPack = std::make_unique<CSDNavPack>();
    m_pNavPack->SystemHeaderInit(0);
}

CDVDAngleManager::~CDVDAngleManager()
{
    DeletePCIDataStructs();
    DeleteGCIDataStructs();
    m_rChapterStartDescList.DeleteAll();
}

// ---- Set-up ----

int32_t CDVDAngleManager::AttachVideoInput(CDVDVideoInput* video)
{
    if (!video)
        return INVALID_PARAMETER_ERR;
    m_pVideoInput = video;
    m_nTotalVideoFrames = video->GetTotalNumFrames();
    return 0;
}

int32_t CDVDAngleManager::AttachAudioInput(CDVDAudioInput* audio)
{
    if (!audio) {
        HDMuxAssertText("pAudioInput");
        return 0;
    }
    m_rAudioInputList.Add(audio);
    return 0;
}

void CDVDAngleManager::SetSequentialReadOption(bool on)
{
    if (m_pVideoInput)
        m_pVideoInput->SetSequentialReadOption(on);
    m_rAudioInputList.SetSequentialReadOption(on);
}

void CDVDAngleManager::SetMuxRateBytes(double rate)
{
    m_dMuxRate = rate > kMinMuxRate ? rate : kMinMuxRate;
    if (m_pVideoInput)
        m_pVideoInput->SetMuxRateBytes(m_dMuxRate);
    m_rAudioInputList.SetMuxRateBytes(m_dMuxRate);
    m_rSubPicInputList.SetMuxRateBytes(m_dMuxRate);
}

void CDVDAngleManager::CopyAudioInputList(CDVDAudioInputList* target) const
{
    if (!target)
        return;
    for (CDVDInputStream* s : m_rAudioInputList)
        target->Add(s);
}

void CDVDAngleManager::SetMuxOutputFormat(eCompTypeForMuxOutFormat format)
{
    m_eMuxOutputFormat = format;
    m_pNavPack->SystemHeaderInit(0);
}

double CDVDAngleManager::GetDefaultDelay()
{
    double base = m_nFrameDuration;
    if (m_pVideoInput && m_pVideoInput->VideoParamHeader().videoAttributes.frameRate > 30.0)
        base *= 2;
    base *= m_bHD ? 10 : 7;
    double bytes = 0;
    for (CDVDInputStream* s : m_rAudioInputList)
        if (auto* audio = dynamic_cast<CDVDAudioInput*>(s))
            bytes += audio->CalculateMuxInitVariables();
    {
        auto lock = m_rSubPicInputList.Lock();
        for (CDVDInputStream* s : m_rSubPicInputList)
            if (auto* sp = dynamic_cast<CDVDSubPicInput*>(s))
                bytes += sp->CalculateMuxInitVariables();
    }
    double need = BytesToTicks(bytes);
    if (m_pVideoInput)
        need += m_pVideoInput->GetReaderInfoObj()->GetNextPacketTime();
    if (need > base)
        return (std::floor(need / m_nFrameDuration) + 1) * m_nFrameDuration;
    return base;
}

void CDVDAngleManager::CalculateInitialDelay(bool mainAngle)
{
    if (!m_pVideoInput)
        return;
    m_pNavPack->SetAudioBound(uint16_t(m_rAudioInputList.size()));
    if (!m_bHD)
        m_pNavPack->SetVobuCat(m_nProgramAPSTypes[0]);
    if (m_pVideoInput->GetFrameDuration() >= kFrameRateLimit)
        throw CStdException(INVALID_FRAME_RATE);
    m_dMinVOBUDuration = m_pVideoInput->GetMinVOBUDuration();
    m_nFrameDuration = m_pVideoInput->GetFrameDuration();
    m_dwVideoStartDTSDelay = m_pVideoInput->CalculateMuxInitVariables();
    const double delay = GetDefaultDelay();
    double duration = 0;
    if (!VideoHasNoMore()) {
        const double own = m_pVideoInput->GetAssetInitDelay();
        m_dVideoDelayShift = delay - own;
        m_dAudioStartShift = delay;
        m_dInitialDelay = delay;
        m_pVideoInput->SetInitialDelays(delay - own, delay - own + m_dwVideoStartDTSDelay);
        m_nVOBStartTime = uint32_t(delay / 300.0);
        duration = double(m_pVideoInput->VideoParamHeader().videoAttributes.duration);
        if (delay < m_dwVideoStartDTSDelay)
            HDMuxAssertText("dDefaultDelay >= m_dwVideoStartDTSDelay");
    }
    if (!mainAngle)
        return;
    for (CDVDInputStream* s : m_rAudioInputList) {
        auto* audio = dynamic_cast<CDVDAudioInput*>(s);
        if (!audio)
            continue;
        MUX_STARTTIME_DESC start = audio->GetMuxStartTime();
        start.start = uint64_t(double(start.start) + m_dAudioStartShift);
        audio->SetMuxStartTime(&start);
        audio->SetInitialDelays(double(start.start), double(start.start));
        audio->SetStartDTSDelay(m_dwVideoStartDTSDelay);
        audio->MuxForHD(m_bHD);
    }
    m_nVOBEndTime = uint32_t(duration / 300.0) + m_nVOBStartTime;
}

void CDVDAngleManager::SetUOPArray(const uint32_t* masks)
{
    if (masks)
        std::copy(masks, masks + kMaxPrograms, m_nProgramUOPs);
}

void CDVDAngleManager::SetAPSTypeArray(const uint8_t* types)
{
    if (types)
        std::copy(types, types + kMaxPrograms, m_nProgramAPSTypes);
}

int64_t CDVDAngleManager::CheckAngleCompatibility(CDVDAngleManager* mainAngle)
{
    // The angles are always compared, multi-angle or not: an angle that differs from the main angle
    // in frame rate, delays or GOP structure cannot be interleaved with it.
    if (!mainAngle || !m_pVideoInput || !mainAngle->m_pVideoInput)
        return INVALID_PARAMETER_ERR;
    return uint32_t(m_pVideoInput->CheckAngleCompatibility(mainAngle->m_pVideoInput));
}

int32_t CDVDAngleManager::CheckAnglesCompatibility(const std::vector<CDVDAngleManager*>& angles)
{
    if (angles.empty() || !angles[0])
        return INVALID_PARAMETER_ERR;
    for (size_t i = 1; i < angles.size(); ++i) {
        if (!angles[i])
            return INVALID_PARAMETER_ERR;
        const int32_t status = int32_t(angles[i]->CheckAngleCompatibility(angles[0]) & 0xFFFFFFFF);
        if (status != 0)
            return status;
    }
    return 0;
}

int32_t CDVDAngleManager::AttachCCParser(CHDCloseCaptionParser* parser)
{
    if (!m_pVideoInput)
        return OBJECT_NOT_FOUND_ERR;
    m_pVideoInput->AttachCCParser(parser);
    return 0;
}

int32_t CDVDAngleManager::AttachSubPicInput(CDVDSubPicInput* input, bool highlight)
{
    if (!input) {
        HDMuxAssertText("pSPInput");
        return 0;
    }
    m_rSubPicInputList.Add(input);
    if (!m_bHD)
        return 0;
    auto* hd = dynamic_cast<CHDNavPack*>(m_pNavPack.get());
    if (!hd) {
        HDMuxAssertText("pNavPack");
        return 0;
    }
    CSynci* synci = hd->GetNavDSI().GetSynci();
    if (!synci)
        return 0;
    synci->SetSubPicSyncAddr(input->GetOriginalTrackID(), 0, 1);
    if (highlight)
        if (auto* hdSynci = dynamic_cast<CHDSynci*>(synci))
            hdSynci->SetHLISyncAddr(0, 1);
    return 0;
}

CPciData* CDVDAngleManager::NewPCI(const CPciData* from) const
{
    CPciData* copy = m_bHD ? new CHDPciData() : new CPciData();
    if (from)
        *copy = *from;
    return copy;
}

void CDVDAngleManager::FeedPCIData(const std::map<uint16_t, CPciData*>& records)
{
    bool first = true;
    for (const auto& [cell, record] : records) {
        if (!record)
            continue;
        CPciData* copy = NewPCI(record);
        if (first) {
            first = false;
            if (!m_bHD && copy->GetHLIStatus() != 0)
                copy->SetHLIStatus(1);
            if (cell <= 1) {
                m_pNavPack->CopyPCIData(copy);
                delete copy;
                continue;
            }
        }
        if (!m_PendingPCI.emplace(cell, copy).second)
            delete copy;
    }
}

void CDVDAngleManager::FeedGCIData(const std::map<uint16_t, CGciData*>& records)
{
    auto* hd = dynamic_cast<CHDNavPack*>(m_pNavPack.get());
    bool first = true;
    for (const auto& [cell, record] : records) {
        if (!record)
            continue;
        auto* copy = new CGciData();
        *copy = *record;
        if (first) {
            first = false;
            if (cell < 2) {
                if (hd)
                    hd->CopyGCIData(copy);
                delete copy;
                continue;
            }
        }
        if (!m_PendingGCI.emplace(cell, copy).second)
            delete copy;
    }
}

// ---- Clock ----

double CDVDAngleManager::GetCurrVOBSCR() const
{
    double scr = GetCurrSCRIn27MHz();
    if (m_nSCROffsetForNewVOB90kHz[0] != 0) {
        if (!(scr >= m_dSCROffsetForNewVOBIn27MHz))
            HDMuxAssertText("dSCR >= m_dSCROffsetForNewVOBIn27MHz");
        scr -= m_dSCROffsetForNewVOBIn27MHz;
    }
    return scr;
}

double CDVDAngleManager::GetPTSInCurrVOB(uint16_t stream)
{
    uint16_t index = 0;
    double pts = 0;
    if (IsVideoStream(stream))
        pts = m_pVideoInput ? m_pVideoInput->GetPacketPTS() : 0;
    else if (CDVDInputStreamList* list = ListOf(stream, index))
        pts = list->GetPacketPTS(index);
    if (m_nSCROffsetForNewVOB90kHz[0] != 0) {
        if (!(pts > m_dPTSDTSOffsetForNewVOBIn27MHz))
            HDMuxAssertText("dPTS > m_dPTSDTSOffsetForNewVOBIn27MHz");
        pts -= m_dPTSDTSOffsetForNewVOBIn27MHz;
    }
    return pts;
}

double CDVDAngleManager::GetDTSInCurrVOB(uint16_t stream)
{
    uint16_t index = 0;
    double dts = 0;
    if (IsVideoStream(stream))
        dts = m_pVideoInput ? m_pVideoInput->GetPacketDTS() : 0;
    else if (CDVDInputStreamList* list = ListOf(stream, index))
        dts = list->GetPacketPTS(index);
    if (m_nSCROffsetForNewVOB90kHz[0] != 0) {
        if (!(dts >= m_dPTSDTSOffsetForNewVOBIn27MHz))
            HDMuxAssertText("dDTS >= m_dPTSDTSOffsetForNewVOBIn27MHz");
        dts -= m_dPTSDTSOffsetForNewVOBIn27MHz;
    }
    return dts;
}

double CDVDAngleManager::GetCurrFramePTSInCurrVOB(uint16_t stream)
{
    uint16_t index = 0;
    CDVDInputStreamList* list = ListOf(stream, index);
    CDVDInputStream* input = list ? list->GetStream(index) : nullptr;
    double pts = input ? input->GetCurrFramePTS() : 0;
    // A frame completed in the VOB before lies before this one's start.
    if (m_nSCROffsetForNewVOB90kHz[0] != 0)
        pts = pts > m_dPTSDTSOffsetForNewVOBIn27MHz ? pts - m_dPTSDTSOffsetForNewVOBIn27MHz : 0;
    return pts;
}

uint64_t CDVDAngleManager::CalculateFrameGridTime(uint64_t t) const
{
    return m_pVideoInput ? m_pVideoInput->CalculateFrameGridTime(t) : t;
}

void CDVDAngleManager::UpdateSCR()
{
    double need = m_pVideoInput ? m_pVideoInput->GetLastUpdatedFrameTime() : kHDMuxNoTime;
    need = std::min(need, m_rAudioInputList.GetMinUpdatedFrameTime());
    uint32_t spBytes = 0;
    const double spTime = m_rSubPicInputList.GetNextMinMuxTimeInWaitQ(spBytes);
    if (spTime != kHDMuxNoTime)
        need = std::min(need, spTime - BytesToTicks(spBytes));
    // No stream with a time: nothing to move to (and the conversion below would not fit).
    const double targetBytes = need * m_dMuxRate / kClock + 0.5;
    if (!(need >= 0) || !(targetBytes < 18446744073709551615.0))
        return;
    uint64_t target = uint64_t(targetBytes);
    while (!m_NonVideoPackFootprint.empty() && m_NonVideoPackFootprint.front() < m_nSCR)
        m_NonVideoPackFootprint.pop_front();
    if (!m_NonVideoPackFootprint.empty()) {
        const uint64_t next = m_NonVideoPackFootprint.front();
        if (target >= next || (m_pVideoInput && m_pVideoInput->IsCurrVOBUDone()))
            target = next;
    }
    if (target > m_nSCR && target <= m_nVOBUEnd)
        m_nSCR = target;
}

// ---- Packs ----

CDVDInputStreamList* CDVDAngleManager::ListOf(uint16_t stream, uint16_t& index)
{
    if (stream >= kAudioBase && stream < kAudioBase + 8) {
        index = uint16_t(stream - kAudioBase);
        return &m_rAudioInputList;
    }
    if (stream >= kSubPicBase && stream < kSubPicBase + 32) {
        index = uint16_t(stream - kSubPicBase);
        return &m_rSubPicInputList;
    }
    return nullptr;
}

bool CDVDAngleManager::VideoHasNoMore()
{
    return !m_pVideoInput || m_pVideoInput->IsMediaProcessingDone() ||
           (m_pVideoInput->IsCurrVOBUDone() && m_pVideoInput->IsLastAUReached());
}

uint16_t CDVDAngleManager::PickNextPackToGo()
{
    const double clock = GetCurrSCRIn27MHz();
    const double videoDeadline = m_pVideoInput ? m_pVideoInput->CalculateDeadline() : kHDMuxNoTime;
    uint16_t audioIndex = kNoPack;
    uint16_t spIndex = kNoPack;
    const double audioTime = m_rAudioInputList.ScanNextMediaPool(clock, audioIndex);
    double spTime = m_rSubPicInputList.ScanNextMediaPool(clock, spIndex);
    if (m_pVideoInput && m_pVideoInput->GetTotalNumFrames() == 1 && spIndex != kNoPack) {
        CAUDesc* current = m_pVideoInput->GetCurrentAUDescInVOBU(true);
        CDVDSubPicInput* sp = m_rSubPicInputList.GetStream(spIndex);
        if (current && current->IsStarted() && sp && sp->GetCurrHLIDataSizeInAUDesc() != 0)
            spTime = videoDeadline - 1.0;
    }
    uint16_t candidate = kNoPack;
    double candidateTime = kHDMuxNoTime;
    if (audioIndex != kNoPack) {
        candidate = uint16_t(audioIndex + kAudioBase);
        candidateTime = audioTime;
    }
    if (spIndex != kNoPack && (audioIndex == kNoPack || spTime < audioTime)) {
        candidate = uint16_t(spIndex + kSubPicBase);
        candidateTime = spTime;
    }
    if (candidate != kNoPack && (m_nVobuCount > 1 || !(videoDeadline < candidateTime)))
        return candidate;
    if (m_pVideoInput && m_pVideoInput->IsBufSpaceAvailable(clock) && m_pVideoInput->GetSizeRemainedInVOBUInBytes() != 0)
        return 0;
    return kNoPack;
}

int32_t CDVDAngleManager::UpdateForNextPack(uint16_t stream, uint32_t, uint32_t packCount)
{
    int32_t status = 0;
    uint16_t index = 0;
    if (IsVideoStream(stream)) {
        if (m_pVideoInput) {
            status = m_pVideoInput->UpdateForNextPack();
            CDsiGi& dsi = m_pNavPack->GetNavDSI().GetDsiGi();
            for (int i = 0; i < 3; ++i) {
                if (dsi.GetRefEndAddr(i) != 0 || !m_pVideoInput->IsEndOfRefFrame(i))
                    continue;
                const uint32_t last = packCount ? packCount - 1 : 0;
                if (i == 0)
                    m_pNavPack->Set1stRefEndAddr(last);
                else if (i == 1)
                    m_pNavPack->Set2ndRefEndAddr(last);
                else
                    m_pNavPack->Set3rdRefEndAddr(last);
            }
        }
    } else if (CDVDInputStreamList* list = ListOf(stream, index)) {
        status = list->UpdateForNextPack(index);
    }
    const double clock = GetCurrSCRIn27MHz();
    if (m_pVideoInput)
        m_pVideoInput->RemoveOutdatedFrameTime(clock);
    m_rAudioInputList.RemoveOutdatedFrameTime(clock);
    m_rSubPicInputList.RemoveOutdatedFrameTime(clock);
    UpdateSCR();
    UpdateNextPacketCycles();
    return status;
}

bool CDVDAngleManager::IsCurrVOBUDone()
{
    if (m_pVideoInput) {
        if (!m_pVideoInput->IsCurrVOBUDone())
            return false;
        if (!m_pVideoInput->IsMediaProcessingDone() && m_nSCR + 2048 >= m_nVOBUEnd)
            return true;
    }
    return m_rAudioInputList.IsCurrVOBUDone() && m_rSubPicInputList.IsCurrVOBUDone();
}

uint32_t CDVDAngleManager::EstimateCurrVobuSizeInBytes()
{
    uint32_t n = m_pVideoInput ? m_pVideoInput->GetSizeRemainedInVOBUInBytes() : 0;
    return n + m_rAudioInputList.GetSizeRemainedInVOBUInBytesForAllStreams() +
           m_rSubPicInputList.GetSizeRemainedInVOBUInBytesForAllStreams();
}

bool CDVDAngleManager::IsVideoDone()
{
    return VideoHasNoMore();
}

bool CDVDAngleManager::IsSecondaryAngleVideoDone()
{
    if (m_nAngleIndex == 0 || !m_pVideoInput)
        return false;
    const uint32_t done = m_pVideoInput->GetNumAUProcessed();
    const uint32_t total = m_pVideoInput->GetTotalNumFrames();
    return done >= total || (done + 1 == total && m_pVideoInput->IsCurrAUBlankDescriptor());
}

int32_t CDVDAngleManager::GetProgress()
{
    if (m_nTotalVideoFrames == 0 || !m_pVideoInput)
        return 0;
    return int32_t(uint64_t(m_pVideoInput->GetNumAUProcessed()) * 100 / m_nTotalVideoFrames);
}

int32_t CDVDAngleManager::UpdateNextPacketCycles()
{
    if (m_pVideoInput && !m_pVideoInput->IsMediaProcessingDone())
        m_pVideoInput->UpdateNextPacketCycle(m_nSCR, m_dMuxRate);
    m_rAudioInputList.UpdateNextPacketCycle(m_nSCR, m_dMuxRate);
    m_rSubPicInputList.UpdateNextPacketCycle(m_nSCR, m_dMuxRate);
    return 0;
}

void CDVDAngleManager::NavPackWritten()
{
    m_bFirstVOBUInCell = false;
    ++m_nVobuCount;
}

// ---- Per-stream questions ----

uint16_t CDVDAngleManager::GetNextPayloadSize(uint16_t stream, uint16_t& unfilled)
{
    unfilled = 0;
    uint16_t index = 0;
    if (IsVideoStream(stream))
        return m_pVideoInput ? m_pVideoInput->GetNextPayloadSize(unfilled) : 0;
    CDVDInputStreamList* list = ListOf(stream, index);
    return list ? list->GetNextPayloadSize(index, unfilled) : 0;
}

uint8_t CDVDAngleManager::GetSubStreamID(uint16_t stream)
{
    uint16_t index = 0;
    CDVDInputStreamList* list = IsVideoStream(stream) ? nullptr : ListOf(stream, index);
    return list ? list->GetPacketSubStreamID(index) : 0;
}

bool CDVDAngleManager::IsPESExtensionExpected(uint16_t stream)
{
    uint16_t index = 0;
    if (IsVideoStream(stream))
        return m_pVideoInput && m_pVideoInput->IsPESExtensionExpected();
    CDVDInputStreamList* list = ListOf(stream, index);
    return list && list->IsPESExtensionExpected(index);
}

bool CDVDAngleManager::IsPacketTimestamp(uint16_t stream)
{
    uint16_t index = 0;
    if (IsVideoStream(stream))
        return m_pVideoInput && m_pVideoInput->IsPTSRequired();
    CDVDInputStreamList* list = ListOf(stream, index);
    return list && list->IsPTSRequired(index);
}

int32_t CDVDAngleManager::GetStreamFileFormat(uint16_t stream)
{
    uint16_t index = 0;
    if (IsVideoStream(stream))
        return m_pVideoInput ? m_pVideoInput->GetAssetFileFormat() : 21;
    CDVDInputStreamList* list = ListOf(stream, index);
    if (list == &m_rAudioInputList)
        return list->GetAssetFileFormat(index);
    return list ? 19 : 21;
}

uint32_t CDVDAngleManager::GetTotalNumFrames(uint16_t stream)
{
    uint16_t index = 0;
    if (IsVideoStream(stream))
        return m_pVideoInput ? m_pVideoInput->GetTotalNumFrames() : 0;
    CDVDInputStreamList* list = ListOf(stream, index);
    return list ? list->GetTotalNumFrames(index) : 0;
}

uint32_t CDVDAngleManager::GetSTDBufSizeForPESExtension(uint16_t stream)
{
    uint16_t index = 0;
    const int32_t format = m_eMuxOutputFormat;
    if (IsVideoStream(stream)) {
        const bool hdSize = m_pVideoInput && m_pVideoInput->IsHDSizeResolution();
        switch (format) {
        case kOutDVDVideo:
            return m_pVideoInput && m_pVideoInput->GetAssetFileFormat() == 1 ? 46 : 232;
        case kOutHDMPEG2:
            return hdSize ? 1202 : 232;
        case kOutHDAVC:
            return hdSize ? 1808 : 924;
        default:
            return 2048;
        }
    }
    CDVDInputStreamList* list = ListOf(stream, index);
    if (list == &m_rAudioInputList) {
        if (format == kOutDVDVideo)
            return m_rAudioInputList.IsMpegAudio(index) ? 32 : 58;
        if (m_rAudioInputList.IsMpegAudio(index))
            return 64;
        return m_rAudioInputList.IsAC3Audio(index) ? 58 : 1568;
    }
    if (list == &m_rSubPicInputList)
        return format == kOutDVDVideo ? 58 : 1568;
    return 2048;
}

int32_t CDVDAngleManager::GetPCMParameters(uint16_t stream, PES_PRIVATE_PCM_DATA* header)
{
    if (stream < kAudioBase || stream >= kAudioBase + 8)
        return INVALID_STREAM_ID_ERR;
    uint16_t unfilled = 0;
    const uint16_t index = uint16_t(stream - kAudioBase);
    return m_rAudioInputList.FillupPCMParameters(index, m_rAudioInputList.GetNextPayloadSize(index, unfilled), header);
}

namespace {
int32_t FillCodedAudioHeader(CDVDAudioInputList& list, uint16_t index, uint8_t subStream, uint8_t* b)
{
    uint16_t unfilled = 0;
    const uint32_t frames = list.GetNumFrameHeadersInPacket(index, list.GetNextPayloadSize(index, unfilled));
    const uint32_t pointer = list.GetFirstAUPointer(index, list.GetNextPayloadSize(index, unfilled));
    b[0] = subStream;
    b[1] = uint8_t(frames);
    b[2] = uint8_t(pointer >> 8);
    b[3] = uint8_t(pointer);
    return 0;
}
} // namespace

int32_t CDVDAngleManager::GetAC3Parameters(uint16_t stream, PES_PRIVATE_AC3_DATA* header)
{
    if (!header || stream < kAudioBase || stream >= kAudioBase + 8) {
        HDMuxAssertText("FALSE");
        return INVALID_PARAMETER_ERR;
    }
    const uint16_t index = uint16_t(stream - kAudioBase);
    const uint8_t id = uint8_t(GetSubStreamID(stream) | (m_bHD ? 0x40 : 0));
    return FillCodedAudioHeader(m_rAudioInputList, index, id, header->bytes);
}

int32_t CDVDAngleManager::GetDTSParameters(uint16_t stream, PES_PRIVATE_DTS_DATA* header)
{
    if (!header || stream < kAudioBase || stream >= kAudioBase + 8) {
        HDMuxAssertText("FALSE");
        return INVALID_PARAMETER_ERR;
    }
    const uint16_t index = uint16_t(stream - kAudioBase);
    return FillCodedAudioHeader(m_rAudioInputList, index, GetSubStreamID(stream), header->bytes);
}

int32_t CDVDAngleManager::GetHDPCMParameters(uint16_t stream, HD_PES_PRIVATE_PCM_DATA* header)
{
    if (stream < kAudioBase || stream >= kAudioBase + 8)
        return INVALID_STREAM_ID_ERR;
    uint16_t unfilled = 0;
    const uint16_t index = uint16_t(stream - kAudioBase);
    return m_rAudioInputList.FillupHDPCMParameters(index, m_rAudioInputList.GetNextPayloadSize(index, unfilled),
                                                   header);
}

// ---- Cells, programs, navigation records ----

void CDVDAngleManager::IncrementCellID()
{
    if (!m_MixedAngleBlockMap.empty() && m_MixedAngleBlockMap.front() != 0) {
        m_nCellID = 1;
        if (m_nAngleIndex == 0)
            m_nVOBID = ++m_nLastVOBID;
    } else {
        ++m_nCellID;
    }
    m_nCellElapsedTime = 0;
    ++m_nProgramID;
    UpdatePCIDataStruct();
    if (m_bHD) {
        UpdateGCIDataStruct();
    } else {
        if (m_nProgramID == 0)
            HDMuxAssertText("nProgID");
        else
            m_pNavPack->SetVobuCat(m_nProgramAPSTypes[m_nProgramID - 1]);
    }
    m_bFirstVOBUInCell = true;
}

uint32_t CDVDAngleManager::GetCurrUOPs() const
{
    if (m_nProgramID == 0) {
        HDMuxAssertText("nProgID");
        return 0;
    }
    uint32_t mask = m_nProgramUOPs[m_nProgramID - 1];
    if (m_nProgramID == 1)
        mask |= m_nFirstProgramUOPs;
    else if (m_nProgramID == m_nNumPrograms)
        mask |= m_nLastProgramUOPs;
    return mask;
}

void CDVDAngleManager::ResetPCIData()
{
    std::unique_ptr<CPciData> empty(NewPCI(nullptr));
    m_pNavPack->CopyPCIData(empty.get());
}

void CDVDAngleManager::UpdatePCIDataStruct()
{
    const uint16_t next = uint16_t(m_pNavPack->GetNavDSI().GetCellID() + 1);
    if (m_PendingPCI.empty()) {
        ResetPCIData();
        return;
    }
    for (auto it = m_PendingPCI.begin(); it != m_PendingPCI.end(); ++it) {
        if (it->first != next) {
            ResetPCIData();
            continue;
        }
        CPciData* record = it->second;
        if (!m_bHD && record->GetHLIStatus() != 0)
            record->SetHLIStatus(1);
        m_pNavPack->CopyPCIData(record);
        delete record;
        m_PendingPCI.erase(it);
        return;
    }
}

void CDVDAngleManager::UpdateGCIDataStruct()
{
    auto* hd = dynamic_cast<CHDNavPack*>(m_pNavPack.get());
    const uint16_t next = uint16_t(m_pNavPack->GetNavDSI().GetCellID() + 1);
    auto it = m_PendingGCI.find(next);
    if (it == m_PendingGCI.end())
        return;
    if (hd)
        hd->CopyGCIData(it->second);
    delete it->second;
    m_PendingGCI.erase(it);
}

void CDVDAngleManager::DeletePCIDataStructs()
{
    for (auto& [cell, record] : m_PendingPCI)
        delete record;
    m_PendingPCI.clear();
}

void CDVDAngleManager::DeleteGCIDataStructs()
{
    for (auto& [cell, record] : m_PendingGCI)
        delete record;
    m_PendingGCI.clear();
}

void CDVDAngleManager::ResetEndOfRefFrameFlag()
{
    if (m_pVideoInput)
        m_pVideoInput->ResetEndOfRefFrameFlag();
}

void CDVDAngleManager::IncrementNumVideoAUProcessed()
{
    if (m_pVideoInput)
        {
        CReaderSpecificInfo* reader = m_pVideoInput->GetReaderInfoObj();
        reader->SetNumAUProcessed(reader->GetNumAUProcessed() + 1);
    }
}

int32_t CDVDAngleManager::PeekVideoAUDescAtSCR(CAUDesc* desc, uint64_t scr)
{
    return m_pVideoInput ? m_pVideoInput->PeekAUDescritorAtSCR(desc, scr) : OBJECT_NOT_FOUND_ERR;
}

// ---- VOBU boundaries and interleaving ----

int32_t CDVDAngleManager::AdjustChapterPoints(const std::deque<uint32_t>* frames)
{
    if (!frames) {
        HDMuxAssertText("pCellInfoDQ");
        return 0;
    }
    if (!m_pVideoInput)
        return OBJECT_NOT_FOUND_ERR;
    m_nNumPrograms = uint8_t(frames->size());
    for (uint32_t frame : *frames) {
        auto desc = std::make_unique<CAUDesc>(static_cast<const _VideoAccessUnitDescriptor*>(nullptr));
        const int32_t status = m_pVideoInput->PeekAUDescritor(desc.get(), frame);
        // A chapter on a picture the video does not have cannot be placed.
        if (status != 0)
            throw CStdException(MUXER_INTERNAL_ERROR);
        const auto& gop = desc->Main().video.gopInfo;
        if (gop.gopHeaderFirstPicID != 0) {
            m_rChapterList.Add(uint32_t(gop.gopHeaderFirstPicID), double(gop.gopStartPTS));
            m_rChapterStartDescList.AddAUDesc(desc.release());
        }
    }
    auto last = std::make_unique<CAUDesc>(static_cast<const _VideoAccessUnitDescriptor*>(nullptr));
    const uint32_t total = m_pVideoInput->GetTotalNumFrames();
    if (total)
        m_pVideoInput->PeekAUDescritor(last.get(), total - 1);
    m_rChapterStartDescList.AddAUDesc(last.release());
    return 0;
}

void CDVDAngleManager::AdjustExpandedStillInfoList(const std::deque<uint32_t>* frames)
{
    if (!frames || !m_pVideoInput)
        return;
    for (uint32_t frame : *frames) {
        CAUDesc desc(static_cast<const _VideoAccessUnitDescriptor*>(nullptr));
        const int32_t status = m_pVideoInput->PeekAUDescritor(&desc, frame);
        if (status != 0)
            throw CStdException(MUXER_INTERNAL_ERROR);
        const auto& gop = desc.Main().video.gopInfo;
        m_rExpandedStillList.Add(uint32_t(gop.gopHeaderFirstPicID), double(gop.gopStartPTS));
    }
}

void CDVDAngleManager::ConstructMixedAngleBlockMap()
{
    if (!m_pVideoInput)
        return;
    const uint32_t chapters = m_rChapterList.GetCount();
    std::vector<bool> blank;
    {
        CAUDesc desc(static_cast<const _VideoAccessUnitDescriptor*>(nullptr));
        const int32_t status = m_pVideoInput->PeekAUDescritor(&desc, 0);
        if (status != 0 && status != EOF_ERR)
            HDMuxAssertText("eErr==NO_ERR");
        blank.push_back(!desc.IsNormalDescriptor());
    }
    for (uint32_t k = 0; k < chapters; ++k) {
        const CFrameSCRPair* pair = m_rChapterList.PeekNextPair(k);
        if (!pair) {
            HDMuxAssertText("pPair");
            continue;
        }
        CAUDesc desc(static_cast<const _VideoAccessUnitDescriptor*>(nullptr));
        const int32_t status = m_pVideoInput->PeekAUDescritorAtSCR(&desc, uint64_t(pair->GetSCR() + m_nFrameDuration));
        if (status != 0)
            HDMuxAssertText("eErr==NO_ERR");
        blank.push_back(!desc.IsNormalDescriptor());
    }
    m_MixedAngleBlockMap.clear();
    for (size_t i = 0; i < blank.size(); ++i) {
        if (blank[i]) {
            m_MixedAngleBlockMap.push_back(1);
            continue;
        }
        bool neighbourBlank = false;
        if (i + 1 < blank.size())
            neighbourBlank = blank[i + 1];
        else if (i > 0)
            neighbourBlank = blank[i - 1];
        m_MixedAngleBlockMap.push_back(neighbourBlank ? 1 : 0);
    }
    if (m_MixedAngleBlockMap.size() != chapters + 1)
        HDMuxAssertText("nNumChapters+1 == m_MixedAngleBlockMap.size()");
}

void CDVDAngleManager::AdjustVOBEndTime(double time, bool initial)
{
    const size_t start = initial ? 0 : 1;
    if (m_MixedAngleBlockMap.size() <= start)
        return;
    for (size_t i = 0; start + i < m_MixedAngleBlockMap.size(); ++i) {
        const CFrameSCRPair* pair = m_rChapterList.PeekNextPair(uint32_t(i));
        if (!pair) {
            if (time > 0)
                m_nVOBEndTime = uint32_t(time / 300.0) + uint32_t(m_dVideoDelayShift / 300.0);
            return;
        }
        if (m_MixedAngleBlockMap[start + i] != 0) {
            m_nVOBEndTime = uint32_t(pair->GetSCR() / 300.0) + uint32_t(m_dVideoDelayShift / 300.0);
            return;
        }
    }
}

uint32_t CDVDAngleManager::EstimateVideoDataAllowableForVOBU(const CAUDesc* mainAU)
{
    if (VideoHasNoMore() || !mainAU)
        return 0;
    const uint64_t mainStart = mainAU->Main().video.gopInfo.gopStartPTS;
    CAUDesc desc(static_cast<const _VideoAccessUnitDescriptor*>(nullptr));
    if (m_pVideoInput->PeekAUDescritorAtSCR(&desc, mainStart) != 0 || desc.IsBlankDescriptor())
        return 0;
    const auto& gop = desc.Main().video.gopInfo;
    if (gop.gopStartPTS != mainStart) {
        HDMuxAssertText("FALSE");
        return 0;
    }
    uint32_t picture = uint32_t(gop.gopHeaderFirstPicID);
    uint32_t framesLeft = m_pVideoInput->GetTotalNumFrames() - std::min(picture, m_pVideoInput->GetTotalNumFrames());
    double timeLeft = double(m_pVideoInput->VideoParamHeader().totalPTS) - double(gop.gopStartPTS);
    if (timeLeft < 0)
        HDMuxAssertText("dUpToCellDuration >= 0.0F");
    for (uint32_t i = 0; i < m_rChapterList.GetCount(); ++i) {
        const CFrameSCRPair* pair = m_rChapterList.PeekNextPair(i);
        if (pair->GetFrameID() > picture && pair->GetSCR() > double(gop.gopStartPTS)) {
            framesLeft = pair->GetFrameID() - picture;
            timeLeft = pair->GetSCR() - double(gop.gopStartPTS);
            break;
        }
    }
    const double longest = m_rChapterList.GetCount() ? kOneSecond : m_pVideoInput->GetMaxVOBUDuration();
    const double shortest = m_pVideoInput->GetMinVOBUDuration();
    double vobuTime = 0;
    uint64_t bytes = 0;
    while (timeLeft > 0) {
        CAUDesc next(static_cast<const _VideoAccessUnitDescriptor*>(nullptr));
        const int32_t status = m_pVideoInput->PeekAUDescritor(&next, picture);
        if (status != 0)
            break;
        const auto& g = next.Main().video.gopInfo;
        const double duration = double(g.gopEndPTS) - double(g.gopStartPTS);
        if (duration <= 0 || g.gopSize == 0)
            break;
        if (duration > timeLeft)
            HDMuxAssertText("FALSE");
        vobuTime += duration;
        timeLeft -= duration;
        if (framesLeft < g.gopSize)
            HDMuxAssertText("nNumFramesInBoundary >= nNextVOBULen");
        framesLeft -= std::min<uint32_t>(framesLeft, uint32_t(g.gopSize));
        picture += uint32_t(g.gopSize);
        const double bitRate = double(m_pVideoInput->VideoParamHeader().videoAttributes.bitRate);
        bytes += uint64_t(duration * bitRate / kClock * 0.125);
        if (vobuTime >= shortest && (timeLeft >= shortest || vobuTime + timeLeft > longest))
            break;
    }
    return uint32_t(std::min<uint64_t>(bytes, 0xFFFFFFFFu));
}

int32_t CDVDAngleManager::GetNextPotentialVOBUBoundary(CFrameSCRPair* pair, bool& still)
{
    still = false;
    int32_t status = 0;
    if (VideoHasNoMore()) {
        status = NO_VIDEO_LEFT_ERR;
    } else {
        CAUDesc au(static_cast<const _VideoAccessUnitDescriptor*>(nullptr));
        status = m_pVideoInput->PrepareNextAUDescForVOBU(&au);
        if (status == 0 && au.IsBlankDescriptor()) {
            m_rAudioInputList.ResetVOBUPayloadSizeDQ(false);
            return BLANK_AU_IN_ANGLE_ERR;
        }
        uint32_t frames = 0;
        double time = 0;
        const auto& gop = au.Main().video.gopInfo;
        const uint64_t auID = au.GetAUID();
        if (status == 0 || status == EOF_ERR) {
            const uint32_t total = m_pVideoInput->GetTotalNumFrames();
            frames = total > auID ? uint32_t(total - auID) : 0;
            time = double(m_pVideoInput->VideoParamHeader().totalPTS) - double(gop.gopStartPTS);
            if (time < 0)
                HDMuxAssertText("dUpToCellDuration >= 0.0F");
            bool newVOB = false;
            while (m_rChapterList.GetCount()) {
                const CFrameSCRPair* chapter = m_rChapterList.PeekNextPair(0);
                if (chapter->GetFrameID() > gop.gopHeaderFirstPicID && chapter->GetSCR() > double(gop.gopStartPTS)) {
                    frames = uint32_t(chapter->GetFrameID() - gop.gopHeaderFirstPicID);
                    time = chapter->GetSCR() - double(gop.gopStartPTS);
                    break;
                }
                m_rChapterList.DeleteNextPair();
                delete m_rChapterStartDescList.GetFirstAUDesc();
                while (m_MixedAngleBlockMap.size() > size_t(m_rChapterList.GetCount()) + 2) {
                    m_MixedAngleBlockMap.pop_front();
                    if (m_nAngleIndex == 0)
                        HDMuxAssertText("GetTrackID()");
                }
                IncrementCellID();
                if (!m_MixedAngleBlockMap.empty() && m_MixedAngleBlockMap.front() != 0)
                    newVOB = true;
            }
            if (newVOB)
                AdjustVOBEndTime(time, false);
        }
        while (m_rExpandedStillList.GetCount()) {
            const CFrameSCRPair* stillPoint = m_rExpandedStillList.PeekNextPair(0);
            if (stillPoint->GetFrameID() > auID) {
                const double toStill = stillPoint->GetSCR() - double(gop.gopStartPTS);
                if (toStill < time) {
                    time = toStill;
                    still = true;
                }
                const uint32_t framesToStill = uint32_t(stillPoint->GetFrameID() - auID);
                if (framesToStill < frames) {
                    frames = framesToStill;
                    still = true;
                }
                break;
            }
            m_rExpandedStillList.DeleteNextPair();
        }
        pair->SetFrameID(frames);
        pair->SetSCR(time);
        if (time > m_dMinVOBUDuration)
            return status;
    }
    if (!m_rAudioInputList.IsAllDone()) {
        if (status == NO_VIDEO_LEFT_ERR)
            status = 0;
        if (m_rLongestAudio.GetFrameID() < m_rAudioInputList.size())
            pair->SetSCR(kHalfSecond);
    }
    return status;
}

int32_t CDVDAngleManager::DetermineVOBULength(uint32_t allowance)
{
    if (m_pVideoInput) {
        m_pVideoInput->SetSequenceEndFlag(false);
        m_pVideoInput->ClearVOBUAtBoundary();
    }
    m_pNavPack->m_bHasVideo = 0;
    CFrameSCRPair bound;
    bool still = false;
    const int32_t status = GetNextPotentialVOBUBoundary(&bound, still);
    if (status != 0 && status != EOF_ERR)
        return status;
    m_pNavPack->m_bChapterListEmpty = m_rChapterList.GetCount() == 0 ? 1 : 0;
    const bool newVOBCell = !m_MixedAngleBlockMap.empty() && m_MixedAngleBlockMap.front() != 0;
    if (newVOBCell) {
        m_pNavPack->m_nTimeOffset = m_nSCROffsetForNewVOB90kHz[0];
        m_pNavPack->m_nVobuTableTimeBase = m_nSCROffsetForNewVOB90kHz[1];
    }
    if (m_nVOBUEnd > m_nSCR)
        m_nSCR = m_nVOBUEnd;

    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t videoEnd = 0;
    bool hadVideo = false;
    bool cellEnd = false;
    if (m_pVideoInput && !VideoHasNoMore()) {
        m_pVideoInput->ScanFramesForVOBU(&bound, m_rChapterList.GetCount() != 0, still);
        hadVideo = m_pVideoInput->GetCurrentAUDescInVOBU(true) != nullptr;
        start = uint32_t(m_pVideoInput->GetAUSequenceStartTime() / 300);
        end = uint32_t(m_pVideoInput->GetAUSequenceEndTime() / 300);
        videoEnd = end;
        if (m_pVideoInput->IsSequenceEnd()) {
            const CReaderSpecificInfo* reader = m_pVideoInput->GetReaderInfoObj();
            uint32_t seqEnd;
            if (reader->VobuSequence().size() > 1 && m_pVideoInput->AreAllNormalDescsInVOBU())
                seqEnd = end;
            else
                seqEnd = uint32_t(m_pVideoInput->GetSeqEndTime() / 300.0);
            m_pNavPack->SetVobuSeqEndTime(seqEnd);
            if (end > m_nVOBEndTime)
                m_nVOBEndTime = end;
        } else {
            m_pNavPack->SetVobuSeqEndTime(0);
        }
        if (m_nAngleIndex == 0 && (m_bMultiAngleMux || newVOBCell))
            m_bLastVOBUInProgramAhead = VerifyLastVOBUInCurrProgram();
        if (newVOBCell && m_bFirstVOBUInCell)
            m_pVideoInput->SetPESExtensionStartAUID(m_pVideoInput->GetCurrAUID());
        cellEnd = m_pVideoInput->IsVOBUAtBoundary();
    } else {
        start = m_pNavPack->GetNavPCI().GetPciGi().GetVobuEndPTM();
    }
    if (!m_rSubPicInputList.IsAllDone()) {
        m_rSubPicInputList.SetInitialDelays(m_dInitialDelay, m_dInitialDelay);
        m_rSubPicInputList.AddAUsForVOBU(double(start) * 300.0, double(end) * 300.0);
        if (newVOBCell && m_bFirstVOBUInCell)
            m_rSubPicInputList.SetAllPESExtensionStartID();
    }
    if (!m_rAudioInputList.IsAllDone()) {
        if (allowance != 0) {
            if (!(end > start))
                HDMuxAssertText("nVOBUEndTime > nVOBUStartTime");
            const double vobuBytes = double(end > start ? end - start : 0) * 300.0 * m_dMuxRate / kClock;
            if (!(vobuBytes > double(m_rSubPicInputList.GetSizeRemainedInVOBUInBytesForAllStreams())))
                HDMuxAssertText("nCurrVobuByteSize > nTotalBytesToBeOut");
        }
        m_rAudioInputList.ScanFramesForVOBU(&bound, status == EOF_ERR);
        end = std::max<uint32_t>(end, uint32_t(m_rAudioInputList.GetMaxAUSequenceEndTime() / 300));
        if (newVOBCell && m_bFirstVOBUInCell)
            m_rAudioInputList.SetAllPESExtensionStartID();
    }
    if (!(end > start))
        HDMuxAssertText("nVOBUEndTime > nVOBUStartTime");
    if (end > start)
        m_nVOBUEnd += uint64_t(double(end - start) * 300.0 * m_dMuxRate / kClock + 0.5);
    if (!m_rAudioInputList.IsAllDone())
        m_rAudioInputList.SetNextChapterMaxPTS(cellEnd && m_rChapterList.GetCount() ? double(m_nVOBUEnd) * kClock / m_dMuxRate
                                                                                   : kHDMuxNoTime);
    m_pNavPack->SetVobuStartTime(start);
    m_pNavPack->SetVobuEndTime(videoEnd ? videoEnd : end);
    m_pNavPack->m_bHasVideo = hadVideo ? 1 : 0;
    m_pNavPack->m_bFirstVobuInCell = m_bFirstVOBUInCell ? 1 : 0;
    m_pNavPack->m_bLastVobuInCell = cellEnd ? 1 : 0;
    if (m_bFirstVOBUInCell && m_pNavPack->GetPCILBN() != 0) {
        if (!m_MixedAngleBlockMap.empty())
            m_MixedAngleBlockMap.pop_front();
        if (!m_MixedAngleBlockMap.empty() && m_MixedAngleBlockMap.size() != m_rChapterList.GetCount() + 1)
            HDMuxAssertText("m_MixedAngleBlockMap.size() == m_rChapterList.Size()+1");
    }
    UpdateNextPacketCycles();
    return 0;
}

bool CDVDAngleManager::VerifyLastVOBUInCurrProgram()
{
    if (!m_pVideoInput)
        return false;
    const double boundary = m_rChapterList.GetCount() ? m_rChapterList.GetNextStartSCR()
                                                      : double(m_pVideoInput->VideoParamHeader().totalPTS);
    const double seqEnd = double(m_pVideoInput->GetAUSequenceEndTime()) - m_pVideoInput->GetInitialDelay();
    if (!(seqEnd > 0.0))
        HDMuxAssertText("dAUSeqEndTime > 0.0");
    if (!(boundary >= seqEnd))
        HDMuxAssertText("dUpToNextBoundary >= dAUSeqEndTime");
    if (boundary - seqEnd >= kOneSecond)
        return false;
    const CReaderSpecificInfo* reader = m_pVideoInput->GetReaderInfoObj();
    const CAUDesc* last = reader->VobuSequence().PeekLastAUDesc();
    if (!last)
        last = reader->GetCurrAUDesc();
    if (!last)
        return false;
    CAUDesc next(static_cast<const _VideoAccessUnitDescriptor*>(nullptr));
    if (m_pVideoInput->PeekAUDescritor(&next, uint32_t(last->GetAUID() + 1)) != 0)
        return false;
    const auto& gop = next.Main().video.gopInfo;
    return double(gop.gopStartPTS) < boundary && double(gop.gopEndPTS) >= boundary;
}

bool CDVDAngleManager::IsNextILVUSizeTooSmall()
{
    if (VideoHasNoMore())
        return false;
    const CAUDesc* chapterStart = m_rChapterStartDescList.PeekFirstAUDesc();
    if (!chapterStart) {
        HDMuxAssertText("m_rChapterStartDescList.size()");
        return false;
    }
    CAUDesc next(static_cast<const _VideoAccessUnitDescriptor*>(nullptr));
    const int32_t status = m_pVideoInput->PeekNextAUDescritor(&next);
    if (status != 0 && status != EOF_ERR) {
        HDMuxAssertText("FALSE");
        return false;
    }
    auto position = [](const CAUDesc& d) {
        return d.IsVideo() ? uint64_t(d.Main().video.picHeaderOffset) : uint64_t(d.Main().audio.offset);
    };
    const uint64_t here = position(next);
    const uint64_t there = position(*chapterStart);
    if (there == here)
        return false;
    if (there < here) {
        HDMuxAssertText("FALSE");
        return false;
    }
    return (there - here) / kVideoPackPayload <= kSmallILVUPacks;
}

void CDVDAngleManager::SetSCROffsetForNewVOB(uint64_t scrBytes)
{
    if (scrBytes == 0) {
        m_dSCROffsetForNewVOBIn27MHz = 0;
        m_dPTSDTSOffsetForNewVOBIn27MHz = 0;
        m_nSCROffsetForNewVOB90kHz[0] = m_nSCROffsetForNewVOB90kHz[1] = 0;
        return;
    }
    m_dSCROffsetForNewVOBIn27MHz = BytesToTicks(double(scrBytes));
    const uint32_t offset90k = uint32_t(m_dSCROffsetForNewVOBIn27MHz / 300.0);
    m_nSCROffsetForNewVOB90kHz[0] = m_nSCROffsetForNewVOB90kHz[1] = offset90k;
    m_dPTSDTSOffsetForNewVOBIn27MHz = double(offset90k) * 300.0;
}

void CDVDAngleManager::MarkCurrVOBUEnd()
{
    m_nVOBStartTime = m_pNavPack->GetNavPCI().GetPciGi().GetVobuEndPTM();
    if (m_pNavPack->m_nTimeOffset != 0)
        m_nVOBStartTime += m_pNavPack->m_nTimeOffset;
}

void CDVDAngleManager::CopyNonVideoPackFootprint(const std::deque<uint64_t>& source)
{
    m_NonVideoPackFootprint = source;
}

void CDVDAngleManager::ChangeReaderIDForNonVideoInputs(uint16_t reader)
{
    for (CDVDInputStreamList* list : {static_cast<CDVDInputStreamList*>(&m_rAudioInputList),
                                      static_cast<CDVDInputStreamList*>(&m_rSubPicInputList)}) {
        list->SetReaderID(reader);
        list->ReSetCurrElementIndexes();
        list->ResetVobuIndexInAngleBlock();
    }
}

void CDVDAngleManager::RenewNonVideoCacheObjects()
{
    m_rAudioInputList.RenewNonVideoCacheObjects();
    m_rSubPicInputList.RenewNonVideoCacheObjects();
}

void CDVDAngleManager::SyncReraderInfoWithMainReader()
{
    m_rAudioInputList.SyncReraderInfoWithMainReader();
    m_rSubPicInputList.SyncReraderInfoWithMainReader();
}

void CDVDAngleManager::MarkCurrElementsAsLastInVOBU(uint8_t index)
{
    m_rAudioInputList.MarkCurrElementsAsLastInVOBU(index);
    m_rSubPicInputList.MarkCurrElementsAsLastInVOBU(index);
}

void CDVDAngleManager::IncrementVobuIndexInAngleBlock()
{
    m_rAudioInputList.IncrementVobuIndexInAngleBlock();
    m_rSubPicInputList.IncrementVobuIndexInAngleBlock();
}

void CDVDAngleManager::RemoveVobuEndMarkerForSPStream(uint16_t reader)
{
    m_rSubPicInputList.RemoveVobuEndMarkerForSPStream(reader);
}
