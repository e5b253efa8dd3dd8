// The HD copy multiplexer's audio scheduling against the video: which slot's unit may go into the
// VOBU being built, how many audio packs the decoder buffers take by a time, the end-of-VOB audio
// payload; the ways an angle's byte clock advances other than by writing a pack; the reference
// picture and sequence-end flags the VOB writer needs; and the subpicture schedule the pack planning
// reads. The buffer walk, the push and end-of-VOB rules and the clock jumps are the DVD-Video
// multiplexer's (MuxerClockRules).
#include "HDMuxer/HD_DVDMuxer.h"

#include "DataObjects/DVDAudioAsset.h"
#include "HDMuxer/HDVOBFile.h"
#include "Muxer/MuxerAssert.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr const char* kHDMuxerAudioSource = "HDMuxer/HD_DVDMuxer";
constexpr uint32_t kHDMuxerAudioStillType = 0x40000000; // presentation type 2
} // namespace

// ---- Slots ----

uint16_t CHD_DVDMuxer::NumAudioSlots() const
{
    return uint16_t(std::min<size_t>(m_AudioInputList.size(), kHDMaxNumAudio));
}

MuxerClockRules::AudioUnitAtVOBUEnd CHD_DVDMuxer::AudioUnitOf(uint16_t slot) const
{
    return {m_AAUList[slot].pts, m_AAUList[slot].size, m_nAudioAUSize[slot], m_nAudioAUDuration[slot],
            m_nAudioPacketSize[slot]};
}

CHD_DVDMuxer::SPSchedule CHD_DVDMuxer::GetSPSchedule()
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    return {m_nNextSPMuxTime, m_nNextSPCellNo, m_nNumSPPacks};
}

bool CHD_DVDMuxer::IsAudioDone() const
{
    if (m_AudioInputList.empty())
        return true;
    const uint32_t nID = m_nCurrAudioID;
    MuxerAssertOrThrow(nID, kHDMuxerAudioSource);
    return nID <= kHDMaxNumAudio && m_bAudioDone[nID - 1];
}

bool CHD_DVDMuxer::IsPCM96kAudioMuxing() const
{
    for (uint16_t slot = 0; slot < NumAudioSlots(); ++slot)
        if (IsAudioSlotActive(slot) && m_bPCM96k[slot])
            return true;
    return false;
}

// ---- Pushing audio ----

bool CHD_DVDMuxer::IsNextAudioPushable(uint16_t slot, uint8_t vobuEnd, uint8_t checkClock)
{
    MuxerAssertOrThrow(slot < kHDMaxNumAudio, kHDMuxerAudioSource);
    const HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(m_nCurrAngleID);
    MuxerAssertOrThrow(m, kHDMuxerAudioSource);
    if (m->bAudioOnlyVOBU)
        return true;
    const uint64_t pts = m_AAUList[slot].pts;
    if (vobuEnd)
        return pts < m->nVOBUEndSCR;
    if (checkClock) {
        const double t = std::min(double(m->nVOBUEndSCR), BytesToSCR(std::max(m->nVOBUTargetBytes, m->nNumBytesWritten)));
        if (t <= double(pts))
            return false;
    }
    return MuxerClockRules::AudioPushableBefore(AudioUnitOf(slot), m->nVOBUEndSCR);
}

bool CHD_DVDMuxer::IsPushableAudio(uint8_t vobuEnd)
{
    const double t = GetCurrMuxerSCR(0);
    for (uint16_t slot = 0; slot < NumAudioSlots(); ++slot) {
        if (!IsAudioSlotActive(slot))
            continue;
        const uint32_t level = MuxerClockRules::AudioBufferLevelAt(m_ABufFullList[slot], m_nABufSize[slot],
                                                                   *m_apNextAAUPTSList[slot],
                                                                   *m_apNextAAUSizeList2[slot], t);
        if (level >= m_nAudioPacketPayloadMax[slot] && IsNextAudioPushable(slot, vobuEnd, 0))
            return true;
    }
    return false;
}

uint32_t CHD_DVDMuxer::GetNumAudioPacksToBeOut(double t)
{
    uint32_t packs = 0;
    for (uint16_t slot = 0; slot < NumAudioSlots(); ++slot) {
        if (!IsAudioSlotActive(slot))
            continue;
        const uint32_t level = MuxerClockRules::AudioBufferLevelAt(m_ABufFullList[slot], m_nABufSize[slot],
                                                                   *m_apNextAAUPTSList[slot],
                                                                   *m_apNextAAUSizeList2[slot], t);
        packs += MuxerClockRules::PacksInLevel(level, m_nAudioPacketPayloadMax[slot]);
    }
    return packs;
}

bool CHD_DVDMuxer::IsAudioUnderflow(uint64_t bytes, uint8_t)
{
    // The first slot stands for the audio.
    if (m_AudioInputList.empty() || (m_bAudioDone[0] && m_AAUList[0].size == 0))
        return false;
    const double t = BytesToSCR(bytes);
    if (t >= double(m_AAUList[0].pts))
        return true;
    const std::list<double>& pts = *m_apNextAAUPTSList[0];
    const std::list<uint32_t>& sizes = *m_apNextAAUSizeList2[0];
    if (pts.empty() || sizes.empty())
        return true;
    uint64_t level = m_ABufFullList[0];
    auto s = sizes.begin();
    for (auto p = pts.begin(); p != pts.end() && s != sizes.end(); ++p, ++s) {
        if (*p > t)
            return false;
        if (level + *s > m_nABufSize[0])
            return true;
        level += *s;
    }
    return true;
}

uint32_t CHD_DVDMuxer::GetEndOfVOBAudioPayload(uint16_t slot) const
{
    MuxerAssertOrThrow(slot < kHDMaxNumAudio, kHDMuxerAudioSource);
    const HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(m_nCurrAngleID);
    MuxerAssertOrThrow(m, kHDMuxerAudioSource);
    const double limit =
        std::min(double(m->nVOBUEndSCR), BytesToSCR(std::max(m->nVOBUTargetBytes, m->nNumBytesWritten)));
    return MuxerClockRules::EndOfVOBAudioPayload(AudioUnitOf(slot), limit);
}

void CHD_DVDMuxer::InitEOVAudioPayloadSize()
{
    std::fill(std::begin(m_nEOVAudioPayload), std::end(m_nEOVAudioPayload), 0u);
}

bool CHD_DVDMuxer::IsEOVExtraPaddingRemained() const
{
    return std::any_of(std::begin(m_nEOVAudioPayload), std::end(m_nEOVAudioPayload), [](uint32_t v) { return v; });
}

// ---- The byte clock ----

void CHD_DVDMuxer::UpdateNextCycles()
{
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(m_nCurrAngleID);
    MuxerAssertOrThrow(m, kHDMuxerAudioSource);
    if (!m->bAudioOnlyVOBU) {
        // The rest of the current picture: 2012 bytes in the next pack, 2025 in each further one.
        const uint64_t size = m->rCurrVUDesc.size;
        const uint64_t rest = size < 2012 ? size + 19 : (size - 2012) / 2025 * 2048 + (size - 2012) % 2025 + 19;
        m->nVideoTxTime = uint64_t(BytesToSCR(m->nNumBytesWritten + 2048 + rest));
    }
    uint16_t slot = 0;
    for (double& cycle : m_NextAudioCycleList) {
        if (slot >= kHDMaxNumAudio)
            break;
        if (!m_bAudioDone[slot])
            cycle = BytesToSCR(m->nNumBytesWritten + m_AAUList[slot].size + 2065);
        ++slot;
    }
}

void CHD_DVDMuxer::OutputPadding()
{
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(m_nCurrAngleID);
    MuxerAssertOrThrow(m, kHDMuxerAudioSource);
    ++m->nNumSkippedPacks;
    m->nNumBytesWritten += 2048;
    UpdateNextCycles();
}

void CHD_DVDMuxer::OutputPaddingFor96kPCMAudio()
{
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(m_nCurrAngleID);
    MuxerAssertOrThrow(m, kHDMuxerAudioSource);
    ++m->nNumSkippedPacks;
    // The active slot with the highest bit rate (the first of equal ones) sets the pace.
    int32_t chosen = -1;
    uint64_t highest = 0;
    for (uint16_t slot = 0; slot < NumAudioSlots(); ++slot) {
        if (!IsAudioSlotActive(slot))
            continue;
        const uint64_t rate = m_aAudioAttributeList[slot] ? m_aAudioAttributeList[slot]->bitRate : 0;
        if (chosen < 0 || rate > highest) {
            chosen = slot;
            highest = rate;
        }
    }
    if (chosen < 0) {
        m->nNumBytesWritten += 2048;
        return;
    }
    const std::list<double>& pts = *m_apNextAAUPTSList[chosen];
    const std::list<uint32_t>& sizes = *m_apNextAAUSizeList2[chosen];
    if (pts.empty()) {
        m->nNumBytesWritten += 2048;
    } else if (sizes.empty() || m_ABufFullList[chosen] + sizes.front() < m_nAudioPacketPayloadMax[chosen]) {
        m->nNumBytesWritten += 448;
    } else {
        const double b = (pts.front() + 9600.0) / 27000000.0 * m_dMuxRate;
        if (b > double(m->nNumBytesWritten) && b - double(m->nNumBytesWritten) < 2048.0)
            m->nNumBytesWritten = uint64_t(b);
        else
            m->nNumBytesWritten += 448;
    }
    UpdateNextCycles();
}

void CHD_DVDMuxer::AdjustLastAudioPackSCR(uint64_t pts, uint16_t angle, uint32_t n)
{
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(angle);
    MuxerAssertOrThrow(m, kHDMuxerAudioSource);
    const uint64_t moved = MuxerClockRules::LastAudioPacksClock(m->nNumBytesWritten, SCR2NumBytesWritten(double(pts)), n);
    m->nNumSkippedPacks += uint32_t((moved - m->nNumBytesWritten) / 2048);
    m->nNumBytesWritten = moved;
}

uint64_t CHD_DVDMuxer::GetMaxPossibleNumBytesWritten()
{
    const uint16_t c = m_nCurrAngleID;
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(c);
    MuxerAssertOrThrow(m, kHDMuxerAudioSource);
    if (m->bAudioOnlyVOBU || GetCurrDescPresentationType(c) == kHDMuxerAudioStillType)
        return m->nVOBUTargetBytes;
    const uint64_t size = m->rCurrVUDesc.size;
    const uint64_t video = size / 2025 + (size % 2025 ? 2 : 1);
    const double t = BytesToSCR(m->nVOBUTargetBytes + video * 2048);
    const uint64_t audio = GetNumAudioPacksToBeOut(t);
    const uint64_t subpictures = GetNumSPPacksToBeOut(t / 300.0);
    const double end = BytesToSCR(m->nVOBUTargetBytes + (subpictures + audio + video) * 2048);
    if (end >= double(m->rCurrVUDesc.dts)) {
        if (c != 0)
            m_bAngleDTSReached[c] = true;
        return m->nNumBytesWritten;
    }
    return m->nVOBUTargetBytes;
}

// ---- Packs kept for the other angles ----

void CHD_DVDMuxer::OutputSavedPacks(NonVideoPackMap::iterator it)
{
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(m_nCurrAngleID);
    MuxerAssertOrThrow(m && m_pVOBFile, kHDMuxerAudioSource);
    m_pVOBFile->WriteSavedNonVideoPacks(it, it->first < m->nNumBytesWritten ? 1 : 0);
    UpdateNextCycles();
}

void CHD_DVDMuxer::PushRestSavedNonVideoPacks()
{
    MuxerAssertOrThrow(m_pVOBFile, kHDMuxerAudioSource);
    for (;;) {
        const NonVideoPackMap::iterator it = m_pVOBFile->GetNextNonVideoPackPtr(m_nCurrAngleID);
        if (m_pVOBFile->IsEndOfNonVideoPackInfoMap(it) || !it->second)
            return;
        OutputSavedPacks(it);
    }
}

// ---- Picture flags ----

void CHD_DVDMuxer::UpdateReferenceFrames()
{
    const uint16_t c = m_nCurrAngleID;
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(c);
    MuxerAssertOrThrow(m && m_pVOBFile, kHDMuxerAudioSource);
    const _VideoAccessUnitDescriptor& d = m->rCurrVUDesc;
    const int32_t type = d.FrameType;
    if (d.numberOfFields == 1) {
        if (type == 1)
            m_bStillRefFrame = true;
        // The first field of a pair: its reference ends with the second.
        if (d.auID % 2 == 0)
            return;
    }
    const auto record = [&](uint16_t n) {
        m_bRefFrameAddrSet[n] = true;
        if (n == 0)
            m_pVOBFile->Set1stRefFrameAddr(c);
        else if (n == 1)
            m_pVOBFile->Set2ndRefFrameAddr(c);
        else
            m_pVOBFile->Set3rdRefFrameAddr(c);
    };
    const auto recordLater = [&]() {
        if (!m_bRefFrameAddrSet[1])
            record(1);
        else if (!m_bRefFrameAddrSet[2])
            record(2);
    };
    if (!m_bStillRefFrame && type != 1) {
        if (type == 2) {
            if (!m_bRefFrameAddrSet[0])
                m_bRefFrameAddrSet[0] = true;
            else
                recordLater();
        }
    } else if (!m_bRefFrameAddrSet[0]) {
        record(0);
    } else {
        recordLater();
    }
    m_bStillRefFrame = false;
}

void CHD_DVDMuxer::UpdateSECFlag()
{
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(m_nCurrAngleID);
    MuxerAssertOrThrow(m, kHDMuxerAudioSource);
    _VideoAccessUnitDescriptor& d = m->rCurrVUDesc;
    const bool lastOfCell = m->nNextCellStartID == d.auID + 1 ||
                            (m->dNextCellStartPTS == d.gopInfo.gopEndPTS &&
                             d.auID == d.gopInfo.gopHeaderFirstPicID + d.gopInfo.gopSize - 1);
    const bool lastOfStream = m->nNextVAUID >= m->paramHeader.videoAttributes.totalFrames;
    if (!m_bNewVOBPerCell) {
        if (lastOfStream) {
            if (m_nNumAngleFiles <= 1)
                d.userData |= kSeqEndToAppend;
            else
                d.userData &= ~uint64_t(kSeqEndToAppend);
        }
    } else if (lastOfCell || lastOfStream) {
        d.userData &= ~uint64_t(kSeqEndToAppend);
    }
}

// ---- The subpicture schedule ----

bool CHD_DVDMuxer::IsSPMultiplexable()
{
    const HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(m_nCurrAngleID);
    MuxerAssertOrThrow(m, kHDMuxerAudioSource);
    return m->nVOBUEndSCR / 300 >= GetSPSchedule().nextMuxTime;
}

uint32_t CHD_DVDMuxer::GetNumSPPacksToBeOut(double t90)
{
    const SPSchedule schedule = GetSPSchedule();
    if (t90 >= double(schedule.nextMuxTime) && schedule.nextCellNo == uint32_t(m_nCurrCellIndex) + 1)
        return schedule.numPacks;
    return 0;
}
