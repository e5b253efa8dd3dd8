// The multiplexer's input side and its clock: the per-angle records, the first descriptors of each
// angle (empty ones for angles that start later), reading the next video and audio access unit, the
// frame timing, the initial delay, the audio decoder buffer model and the adjustable SCR.
//
// The multiplexer never parses a stream: it works from the access-unit descriptors of parsed
// assets. Its clock is the byte count of each angle: SCR = bytes × 27,000,000 / mux rate.
#include "Muxer/DVDMuxer.h"

#include "CoreUtils/MSEvent.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "Muxer/MuxerAssert.h"
#include "Muxer/MuxerAssets.h"
#include "Muxer/MuxerClockRules.h"
#include "Muxer/MuxerPackRules.h"
#include "Muxer/VOBFile.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {
constexpr const char* kDVDMuxerInputSource = "DVDMuxer";

// A double time as an unsigned count: values of 2^63 and more keep their magnitude.
uint64_t ToU64(double value)
{
    if (!(value > 0))
        return 0;
    if (value >= 9223372036854775808.0)
        return uint64_t(int64_t(value - 9223372036854775808.0)) + 0x8000000000000000ull;
    return uint64_t(value);
}

// The 90 kHz time of an angle's next pack; the waits that time has passed are dropped.
uint64_t NextPackTime90(VIDEO_MUXINFO_STRUCT* info, double muxRate)
{
    const uint64_t t = ToU64(double(info->nNumBytesWritten + 2048) * 27000000.0 / muxRate / 300.0);
    while (!info->rWaitTimeDQ.empty() && info->rWaitTimeDQ.front() <= t)
        info->rWaitTimeDQ.pop_front();
    return t;
}

// Drops the pending decode times (less the angle's offset) that are not after T.
void DropPassedDTS(VIDEO_MUXINFO_STRUCT* info, uint64_t angleOffset, double T)
{
    while (!info->rPendingDTSDQ.empty() && double(info->rPendingDTSDQ.front()) - double(angleOffset) <= T)
        info->rPendingDTSDQ.pop_front();
}

void AddAngleOffset(_VideoAccessUnitDescriptor& desc, uint64_t offset)
{
    desc.dts += offset;
    desc.pts += offset;
    desc.gopInfo.gopStartPTS += offset;
    desc.gopInfo.gopEndPTS += offset;
}
} // namespace

// ---- Per-angle records ----

void CDVDMuxer::InitVideoMuxInfoStruct(VIDEO_MUXINFO_STRUCT* info)
{
    MuxerAssertOrThrow(info, kDVDMuxerInputSource);
    *info = VIDEO_MUXINFO_STRUCT{};
    info->nVidStdBufFull = kVideoBufferSize;
}

int32_t CDVDMuxer::UpdateMuxInfoArrayStruct(uint8_t bInit)
{
    const uint16_t nNumAngles = m_InputAssetList.GetNumAnglesInCurrProgram();
    MuxerAssertOrThrow(nNumAngles, kDVDMuxerInputSource);
    for (uint16_t angle = 0; angle < nNumAngles && angle < MAX_NUM_ANGLES; ++angle) {
        if (!m_pVideoMuxInfoArray[angle])
            m_pVideoMuxInfoArray[angle] = new VIDEO_MUXINFO_STRUCT;
        if (bInit) {
            InitVideoMuxInfoStruct(m_pVideoMuxInfoArray[angle]);
            m_pVideoMuxInfoArray[angle]->pVideoAsset = m_InputAssetList.GetCurrVideoInputAsset(angle);
        } else if (m_InputAssetList.IsInputFileReplaced(angle)) {
            throw CStdException(NOT_IMPLEMENTED_ERR);
        }
        auto* pStruct = new (std::nothrow) PCI_STRUCT{};
        MuxerAssertOrThrow(pStruct, kDVDMuxerInputSource);
        m_rCellPCIStructForAngles.push_back(pStruct);
    }
    return 0;
}

bool CDVDMuxer::PrepareFirstDescriptors(uint16_t angle)
{
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES, kDVDMuxerInputSource);
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[angle];
    DVDVideoAsset* video = VideoOf(info);
    MuxerAssertOrThrow(video, kDVDMuxerInputSource);
    info->nAssetInitialDelay = video->getInitialDelay();
    info->nTotalPictures = info->rVideoParamHeader.videoAttributes.totalFrames;
    const int32_t status = video->getVideoAUDescAtauID(0, &info->rCurrVUDesc);
    if (status != 0 && !(status == EOF_ERR && info->nTotalPictures == 1))
        throw CStdException(VIDEO_INPUTFILE_READ_ERR);
    _VideoAccessUnitDescriptor& d = info->rCurrVUDesc;
    if (d.size > kVideoBufferSize) {
        NoteLateVideo(angle, 0, d.size);
        throw CStdException(VIDEO_BITRATE_TOO_HIGH);
    }
    info->nPicturesDone = 1;
    info->nCurrAUBufSize = info->nCurrAUReadSize = uint32_t(d.size);
    info->nSeqHeaderStart = info->nVideoReadEnd = d.gopInfo.seqHeaderOffset;
    info->nVideoInputFilePos = d.gopInfo.seqHeaderOffset;
    AddAngleOffset(d, m_nAnglePTSOffset[angle]);
    if (angle == 0)
        m_nFirstPictureDTS = d.dts;
    info->rVAUSizeList[d.dts] = uint32_t(d.size);
    info->nVidStdBufFull = kVideoBufferSize;

    info->nFirstAUDeliveryTime = MuxerClockRules::FirstPictureDeliveryTime(d.size + d.picHeaderOffset, m_dMuxRate);
    return (d.userData & 0xFFFFFFFFull) == EMPTY_IMG_PRESENTATION_TYPE;
}

bool CDVDMuxer::InsertEmptyDescriptor(uint16_t angle)
{
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES && m_pVideoMuxInfoArray[angle] && m_pVideoMuxInfoArray[0], kDVDMuxerInputSource);
    const uint64_t nBaseAngleStartSCR = m_InputAssetList.GetStartSCR(0);
    const uint64_t nAngleSCR = m_InputAssetList.GetStartSCR(angle);
    MuxerAssertOrThrow(nAngleSCR >= nBaseAngleStartSCR, kDVDMuxerInputSource);
    if (nAngleSCR == nBaseAngleStartSCR)
        return PrepareFirstDescriptors(angle);

    const uint64_t D = nAngleSCR - nBaseAngleStartSCR;
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[angle];
    const _VideoAccessUnitDescriptor& base = m_pVideoMuxInfoArray[0]->rCurrVUDesc;
    info->rCurrVUDesc = _VideoAccessUnitDescriptor{};
    info->rCurrVUDesc.dts = base.dts;
    info->rCurrVUDesc.pts = base.gopInfo.gopStartPTS;
    info->rCurrVUDesc.gopInfo.gopStartPTS = base.gopInfo.gopStartPTS;
    info->rCurrVUDesc.gopInfo.gopEndPTS = base.gopInfo.gopStartPTS + D;
    info->rCurrVUDesc.userData = EMPTY_IMG_PRESENTATION_TYPE;
    m_nAnglePTSOffset[angle] = m_nAnglePTSOffset[0] + D;
    info->nPicturesDone = 0;
    info->nVidStdBufFull = kVideoBufferSize;
    info->nAssetInitialDelay = m_pVideoMuxInfoArray[0]->nAssetInitialDelay;
    return true;
}

int32_t CDVDMuxer::UpdateEmptyAngleDesc()
{
    if (!m_pVideoMuxInfoArray[0])
        return 0;
    const uint16_t saved = m_nCurrAngleID;
    for (uint16_t i = 1; i < m_nNumAngleFiles && i < MAX_NUM_ANGLES; ++i) {
        VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[i];
        if (!info || GetCurrDescPresentationType(i) != EMPTY_IMG_PRESENTATION_TYPE ||
            info->rCurrVUDesc.gopInfo.gopEndPTS != m_pVideoMuxInfoArray[0]->rCurrVUDesc.gopInfo.gopStartPTS)
            continue;
        m_nCurrAngleID = i;
        ReadNextVAUDescriptor();
        if (GetCurrDescPresentationType(i) != EMPTY_IMG_PRESENTATION_TYPE) {
            info->nVOBIDNum = uint16_t(++m_nLastVOBIDNum);
            MuxerAssertOrThrow(info->nNumBytesWritten <= m_pVideoMuxInfoArray[0]->nNumBytesWritten, kDVDMuxerInputSource);
            info->nNumBytesWritten = m_pVideoMuxInfoArray[0]->nNumBytesWritten;
        }
    }
    m_nCurrAngleID = saved;
    return 0;
}

// ---- Reading access units ----

int32_t CDVDMuxer::ReadNextAUDescriptor(uint16_t stream)
{
    if (stream == 0)
        return ReadNextVAUDescriptor();
    MuxerAssertOrThrow(stream <= MAX_NUM_AUDIO, kDVDMuxerInputSource);
    const uint32_t i = stream - 1u;
    if (m_bAudioDone[i]) {
        if (!m_bInputDoneCounted[i]) {
            m_bInputDoneCounted[i] = 1;
            ++m_nNumInputsDone;
        }
        return EOF_ERR;
    }
    DVDAudioAsset* audio = AudioAt(m_AudioAssetList, i);
    MuxerAssertOrThrow(audio, kDVDMuxerInputSource);
    _AudioAccessUnitDescriptor& d = m_AAUList[i];
    const int32_t status = audio->getAudioAUDescAtauID(m_nNextAAUIDList[i], &d);
    if (status != 0 || m_nNextAAUIDList[i] + 1 >= m_nLastAAUID[i])
        m_bAudioDone[i] = 1;
    d.pts += m_nAudioStartOffset[i];
    m_apNextAAUPTSList[i]->push_back(d.pts);
    m_apNextAAUSizeList[i]->push_back(uint32_t(d.size));
    m_apNextAAUSizeList2[i]->push_back(uint32_t(d.size));
    ++m_nNextAAUIDList[i];
    m_AudioTimeMap.emplace(uint32_t(d.pts / 300), i);
    AddToMCASCRMonitorQ(double(d.pts / 300), i);
    if (!m_bContinuousAudioRead[i])
        MuxerPackRules::QueueAudioRange(*m_apOffsetSizePairDQ[i], d.offset, uint32_t(d.size), kDVDMuxerInputSource);

    // The stream that paces the VOBUs without video moves their end on.
    const VIDEO_MUXINFO_STRUCT* angle = m_nCurrAngleID < MAX_NUM_ANGLES ? m_pVideoMuxInfoArray[m_nCurrAngleID] : nullptr;
    if (angle && angle->bAngleEnded && stream == m_nAudioVOBUStreamID && m_pVobFile) {
        const uint32_t type = GetCurrDescPresentationType(m_nCurrAngleID);
        const bool pastEnd = angle->nVobuEndTime != 0 && d.pts >= angle->nVobuEndTime && !IsAudioMenuMuxing();
        if (type == kStillPresentationType || (type == 0 && !pastEnd))
            m_pVobFile->UpdateAudioOnlyVOBUPCI_VOBU_EPTM(d.pts);
    }
    return 0;
}

int32_t CDVDMuxer::ReadNextVAUDescriptor()
{
    const uint16_t A = m_nCurrAngleID;
    MuxerAssertOrThrow(A < MAX_NUM_ANGLES && m_pVideoMuxInfoArray[A], kDVDMuxerInputSource);
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[A];
    _VideoAccessUnitDescriptor& d = info->rCurrVUDesc;
    const bool left = info->nPicturesDone < info->nTotalPictures;

    info->nVideoReadEnd = d.picHeaderOffset + info->nCurrAUReadSize - (d.userData & 0x3FFFFFF);
    const uint64_t type = d.userData & kPresentationTypeMask;
    if (type == EMPTY_IMG_PRESENTATION_TYPE) {
        if (!left)
            return EOF_ERR;
    } else if (type != 0) {
        // A held still: no further data until its GOP ends.
        if (m_bAngleVideoEnded[A])
            return EOF_ERR;
        if (!left) {
            if (m_pVobFile) {
                m_pVobFile->SetSeqEndTime(d.pts + d.duration);
                m_pVobFile->SetPCI_VOBU_SE_E_PTMFlag(1);
            }
            m_bAngleVideoEnded[A] = 1;
            return EOF_ERR;
        }
        if (d.pts < d.gopInfo.gopEndPTS) {
            if (m_bStillEndPending) {
                if (m_pVobFile) {
                    m_pVobFile->SetSeqEndTime(d.pts + d.duration);
                    m_pVobFile->SetPCI_VOBU_SE_E_PTMFlag(1);
                }
                m_bStillEndPending = 0;
            }
            d.size = 0;
            d.numberOfFields = 0;
            return 0;
        }
    }

    if (!left) {
        info->nVideoReadEnd = d.picHeaderOffset;
        if (m_pVobFile) {
            if (d.numberOfFields) {
                m_pVobFile->SetSeqEndTimeDuration(d.numberOfFields);
                m_pVobFile->SetSeqEndTime(info->nEndPTS);
                m_pVobFile->SetPCI_VOBU_SE_E_PTMFlag(m_nNumAngleFiles < 2 || !IsMixedAngleMultiplexing() ? 1 : 0);
            } else {
                m_pVobFile->SetPCI_VOBU_SE_E_PTMFlag(0);
            }
        }
        return EOF_ERR;
    }

    // Subpicture data may be needed before the video can go on. The wake event is cleared before the
    // queue is looked at, so that a unit fed meanwhile still wakes the wait and a wake already used
    // does not make the wait spin.
    MuxerPackRules::WaitForSubtitleFeeds(
        *m_pWakeEvent,
        [&] {
            if (m_pFinishEvent->isSet() || QuerySubPicDataFeedQSize() >= m_nSubtitleQThreshold)
                return false;
            std::lock_guard<std::mutex> lock(m_StatusMutex);
            return m_nPausePos < kNoPausePos;
        },
        [&] { return GetStatus(); }, [&](tModuleStatus s) { SetStatus(s); }, 50.0);

    DVDVideoAsset* video = VideoOf(info);
    MuxerAssertOrThrow(video, kDVDMuxerInputSource);
    const uint64_t prevPicHeader = d.picHeaderOffset;
    _VideoAccessUnitDescriptor next{};
    // A picture the parse counted that cannot be found now (the source changed under the build) ends
    // the session: a title cut short there would pass for a whole one.
    if (video->getVideoAUDescAtauID(info->nPicturesDone, &next) != 0)
        ThrowShortSourceRead(VIDEO_INPUTFILE_READ_ERR, info->pVideoAsset, d.offset + d.size, d.pts + d.duration);
    ++info->nPicturesDone;
    int32_t result = info->nPicturesDone < info->nTotalPictures ? 0 : EOF_ERR;
    if (result == EOF_ERR && next.gopInfo.gopSize == 1 && (next.userData & kPresentationTypeMask) == 0) {
        // The last one-picture GOP starts at its own sequence or GOP header.
        next.size += MuxerPackRules::LastGOPHeaderBytes(next.picHeaderOffset, next.gopInfo.seqHeaderOffset,
                                                        next.gopInfo.gopHeaderOffset, prevPicHeader);
    }
    d = next;
    info->nCurrAUReadSize = uint32_t(d.size);
    if (!info->rAUSizeOverrideMap.empty() && info->rAUSizeOverrideMap.begin()->first + 1 == info->nPicturesDone) {
        d.size = info->rAUSizeOverrideMap.begin()->second;
        info->rAUSizeOverrideMap.erase(info->rAUSizeOverrideMap.begin());
    }
    if (d.size > kVideoBufferSize) {
        NoteLateVideo(A, d.dts + m_nAnglePTSOffset[A], d.size);
        throw CStdException(VIDEO_BITRATE_TOO_HIGH);
    }
    info->nCurrAUBufSize = uint32_t(d.size);
    AddAngleOffset(d, m_nAnglePTSOffset[A]);
    if (A == 0)
        ++m_nFramesDone;

    const uint64_t newType = d.userData & kPresentationTypeMask;
    if (newType == EMPTY_IMG_PRESENTATION_TYPE) {
        if (A == 0 && m_pVobFile) {
            m_pVobFile->SetSeqEndTime(d.pts - uint64_t(m_nTicksPerFrameIn90kHz) * 300);
            m_pVobFile->SetPCI_VOBU_SE_E_PTMFlag(1);
        }
        if (result == 0)
            return 0;
        m_bAngleVideoEnded[A] = 1;
        return EOF_ERR;
    }
    // A picture of its own decides whether the sequence end code follows it: the stream's last one
    // ends its VOB with one (appended, or its own kept), whatever the source ended with.
    if (newType == 0)
        UpdateSECFlag();
    info->rVAUSizeList[d.dts] = uint32_t(d.size);
    if (result == EOF_ERR)
        return 0; // the last unit is still to be packed
    if (!info->bDTSQueued) {
        info->rPendingDTSDQ.push_back(d.dts);
        info->bDTSQueued = 1;
    }
    return result;
}

void CDVDMuxer::AdjustVAUSizeInVAUSizeList(uint32_t added, uint8_t bCheck)
{
    VIDEO_MUXINFO_STRUCT* info = m_nCurrAngleID < MAX_NUM_ANGLES ? m_pVideoMuxInfoArray[m_nCurrAngleID] : nullptr;
    MuxerAssertOrThrow(info, kDVDMuxerInputSource);
    _VideoAccessUnitDescriptor& d = info->rCurrVUDesc;
    if (!info->rVAUSizeList.empty()) {
        auto v_it = std::prev(info->rVAUSizeList.end());
        if (bCheck) {
            MuxerAssertOrThrow((*v_it).second == d.size, kDVDMuxerInputSource);
            MuxerAssertOrThrow((*v_it).first == d.dts, kDVDMuxerInputSource);
        }
        const uint32_t old = v_it->second;
        info->rVAUSizeList.erase(v_it);
        info->rVAUSizeList[d.dts] = old + added;
    }
    d.size += added;
}

uint32_t CDVDMuxer::GetCurrDescPresentationType(uint16_t angle) const
{
    if (angle >= MAX_NUM_ANGLES || !m_pVideoMuxInfoArray[angle])
        return uint32_t(EMPTY_IMG_PRESENTATION_TYPE);
    return uint32_t(m_pVideoMuxInfoArray[angle]->rCurrVUDesc.userData & kPresentationTypeMask);
}

uint32_t CDVDMuxer::GetSeqEndCodeStatus(uint16_t angle) const
{
    if (angle >= MAX_NUM_ANGLES || !m_pVideoMuxInfoArray[angle])
        return 0;
    return uint32_t(m_pVideoMuxInfoArray[angle]->rCurrVUDesc.userData & kSeqEndMask);
}

void CDVDMuxer::SetSeqEndCodeStatus(uint16_t angle, uint32_t status, uint64_t auID)
{
    if (angle >= MAX_NUM_ANGLES || !m_pVideoMuxInfoArray[angle])
        return;
    _VideoAccessUnitDescriptor& d = m_pVideoMuxInfoArray[angle]->rCurrVUDesc;
    if (d.auID == auID)
        d.userData = (d.userData & ~kSeqEndMask) | (status & kSeqEndMask);
}

uint64_t CDVDMuxer::GetCurrVAUDescPTS(uint16_t angle) const
{
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES, kDVDMuxerInputSource);
    MuxerAssertOrThrow(m_pVideoMuxInfoArray[angle], kDVDMuxerInputSource);
    return m_pVideoMuxInfoArray[angle]->rCurrVUDesc.pts;
}

uint64_t CDVDMuxer::GetCurrVAUDescDTS(uint16_t angle) const
{
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES, kDVDMuxerInputSource);
    MuxerAssertOrThrow(m_pVideoMuxInfoArray[angle], kDVDMuxerInputSource);
    return m_pVideoMuxInfoArray[angle]->rCurrVUDesc.dts;
}

bool CDVDMuxer::IsVideoStillOnly() const
{
    const VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[m_nCurrAngleID];
    if (!info)
        return false;
    const _VideoAccessUnitDescriptor& d = info->rCurrVUDesc;
    return (d.userData & kPresentationTypeMask) != 0 && d.pts < d.gopInfo.gopEndPTS;
}

bool CDVDMuxer::HoldsWholeStill(long pictures) const
{
    const VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[m_nCurrAngleID];
    return info && pictures == 1 && m_nCurrAngleID == 0 && !IsMultiAngleMuxing() && !IsMixedAngleMultiplexing() &&
           (info->rCurrVUDesc.userData & kPresentationTypeMask) == kStillPresentationType;
}

uint64_t CDVDMuxer::HeldMenuSoundEnd()
{
    if (m_bTitleMux || m_nCurrAngleID != 0 || IsMultiAngleMuxing() || IsMixedAngleMultiplexing() ||
        !IsAudioMenuMuxing())
        return 0;
    uint64_t end = 0;
    uint32_t k = 0;
    for (auto it = m_AudioAssetList.begin(); it != m_AudioAssetList.end() && k < MAX_NUM_AUDIO; ++it, ++k) {
        DVDAudioAsset* audio = *it;
        _AudioAttributes attributes;
        _AudioAccessUnitDescriptor last{};
        if (!audio || !m_nLastAAUID[k] || !audio->getAudioAttributes(&attributes) ||
            audio->getAudioAUDescAtauID(m_nLastAAUID[k] - 1, &last) != 0)
            continue;
        end = std::max<uint64_t>(end, last.pts + m_nAudioStartOffset[k] + attributes.durationPerFrame);
    }
    return end;
}

bool CDVDMuxer::IsNormalSingleFrameMultiplexing() const
{
    const VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[m_nCurrAngleID];
    return info && info->nTotalPictures == 1 && (info->rCurrVUDesc.userData & kPresentationTypeMask) == 0;
}

bool CDVDMuxer::IsAudioMenuMuxing() const
{
    const VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[m_nCurrAngleID];
    return info && info->nTotalPictures == 1 && m_nNumInputs >= 2;
}

bool CDVDMuxer::IsAudioOnlyVOBU() const
{
    const VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[m_nCurrAngleID];
    return info && info->bAngleEnded;
}

// ---- Frame timing and initial delay ----

bool CDVDMuxer::SetVideoFrameRateTicks()
{
    DVDVideoAsset* video = VideoOf(m_pVideoMuxInfoArray[m_nCurrAngleID]);
    _VideoAttributes attributes;
    if (!video || !video->getVideoAttributes(&attributes))
        return false;
    if (attributes.bitRate == 0 || !(attributes.frameRate > 0))
        return false;
    m_dFrameTicks = std::trunc(27000000.0 / attributes.frameRate);
    return true;
}

double CDVDMuxer::GetCurrMuxerSCR(uint16_t angle) const
{
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES, kDVDMuxerInputSource);
    MuxerAssertOrThrow(m_pVideoMuxInfoArray[angle], kDVDMuxerInputSource);
    return double(m_pVideoMuxInfoArray[angle]->nNumBytesWritten) * 27000000.0 / m_dMuxRate;
}

uint64_t CDVDMuxer::SCR2NumBytesWritten(double time) const
{
    return ToU64(time / 27000000.0 * m_dMuxRate);
}

void CDVDMuxer::CalculateInitialDelay()
{
    if (!m_pVideoMuxInfoArray[0])
        UpdateMuxInfoArrayStruct(1);
    VIDEO_MUXINFO_STRUCT* info0 = m_pVideoMuxInfoArray[0];
    DVDVideoAsset* video = VideoOf(info0);
    int64_t N = 0;
    if (video) {
        if (!video->getVideoParamHeader(&info0->rVideoParamHeader))
            throw CStdException(INVALID_PARAMFILE_ERR);
        if (video->getVideoAUDescAtauID(0, &info0->rCurrVUDesc) != 0)
            throw CStdException(VIDEO_INPUTFILE_READ_ERR);
        ++m_nFramesDone;
        info0->nVideoInputFilePos = info0->rCurrVUDesc.gopInfo.seqHeaderOffset;
        if (m_pVobFile)
            m_pVobFile->SetVideoInputFilePos(info0->nVideoInputFilePos);
        const _VideoAccessUnitDescriptor& d = info0->rCurrVUDesc;
        N = int64_t(MuxerClockRules::FirstPicturePacksOf(d.size + d.picHeaderOffset).packs);
        info0->nFirstAUDeliveryTime = MuxerClockRules::FirstPictureDeliveryTime(d.size + d.picHeaderOffset, m_dMuxRate);
    } else if (info0) {
        info0->bAngleEnded = 1;
    }

    // First audio pass: the first two access units of every stream.
    uint32_t A = 0;
    for (auto it = m_AudioAssetList.begin(); it != m_AudioAssetList.end() && A < MAX_NUM_AUDIO; ++it, ++A) {
        const uint32_t i = A;
        if (m_bAudioDone[i])
            continue;
        DVDAudioAsset* audio = *it;
        MuxerClockRules::FirstAudioUnits units;
        if (!MuxerClockRules::ReadFirstAudioUnits(*audio, units, kDVDMuxerInputSource)) {
            m_bAudioDone[i] = 1;
            if (!m_bInputDoneCounted[i]) {
                m_bInputDoneCounted[i] = 1;
                ++m_nNumInputsDone;
            }
            continue;
        }
        const _AudioAccessUnitDescriptor& au0 = m_AAUList[i] = units.first;
        m_dFirstAudioDeliveryList.push_back(double(au0.size + 4113) * 27000000.0 / m_dMuxRate);
        if (!units.contiguous) {
            m_bContinuousAudioRead[i] = 0;
            m_apOffsetSizePairDQ[i]->push_back(new OffsetSizePair{au0.offset, uint32_t(au0.size)});
        }
        m_nAAUSize[i] = uint32_t(au0.size);
        m_nAAUPTSInterval[i] = units.auDuration;
        if (m_nAudioStreamID[i] == 0x188 && m_nAAUSize[i]) {
            // A DTS packet carries whole frames only.
            m_nAudioPacketSize[i] = MuxerClockRules::DTSPacketSizeOf(m_nAAUSize[i]);
            m_nAudioPacketBufBytes[i] = m_nAudioPacketSize[i] + 4;
            m_nSamplesPerFrame[i] = m_nAAUSize[i];
        }
    }

    m_nVideoStartDelay = video ? video->getInitialDelay() : 0;
    // One pack per audio stream, the packs of the first picture and one more pack.
    if (video)
        MuxerAssertOrThrow(m_nTicksPerFrame, kDVDMuxerInputSource);
    m_nAnglePTSOffset[0] = MuxerClockRules::InitialDelay(A, uint64_t(N), m_dMuxRate, video ? m_nTicksPerFrame : 0);
    m_nVideoStartDelay += m_nAnglePTSOffset[0];

    if (video) {
        if (m_pVobFile)
            m_pVobFile->StoreFirstVideoFramePTS(info0->rVideoParamHeader.startPTS + m_nAnglePTSOffset[0]);
        m_nStreamEndPTS = info0->rVideoParamHeader.totalPTS + m_nAnglePTSOffset[0];
    }

    // Second audio pass: audio time 0 meets the first picture.
    A = 0;
    for (auto it = m_AudioAssetList.begin(); it != m_AudioAssetList.end() && A < MAX_NUM_AUDIO; ++it, ++A) {
        const uint32_t i = A;
        if (m_bAudioDone[i])
            continue;
        DVDAudioAsset* audio = *it;
        m_nAudioStartOffset[i] += m_nVideoStartDelay;
        _AudioAccessUnitDescriptor& au0 = m_AAUList[i];
        au0.pts += m_nAudioStartOffset[i];
        m_apNextAAUPTSList[i]->push_back(au0.pts);
        m_apNextAAUSizeList[i]->push_back(uint32_t(au0.size));
        m_apNextAAUSizeList2[i]->push_back(uint32_t(au0.size) + m_nNumPrivateDataInPacket[i]);
        m_nNextAAUIDList[i] = 1;
        m_AudioTimeMap.emplace(uint32_t(au0.pts / 300), i);
        AddToMCASCRMonitorQ(double(au0.pts / 300), i);
        _AudioAttributes attributes;
        audio->getAudioAttributes(&attributes);
        _AudioAccessUnitDescriptor last{};
        if (attributes.totalFrames == 0 || audio->getAudioAUDescAtauID(attributes.totalFrames - 1, &last) != 0)
            throw CStdException(INVALID_PARAMFILE_ERR);
        m_nLastAAUID[i] = uint32_t(attributes.totalFrames);
        if (m_bTitleMux && last.pts + m_nAudioStartOffset[i] > m_nStreamEndPTS &&
            m_nStreamEndPTS > m_nAudioStartOffset[i]) {
            _AudioAccessUnitDescriptor cut{};
            if (audio->getAudioAUDescAtScr(m_nStreamEndPTS - m_nAudioStartOffset[i], &cut) == 0)
                m_nLastAAUID[i] = uint32_t(cut.auID);
        }
        audio->startSequentialReadAtSCRTime(0);
    }

    m_dVideoEndPTS = double(m_nStreamEndPTS);
    ApplyInitialDelayToAngleFiles();
    MuxerAssertOrThrow(m_nTicksPerFrameIn90kHz && m_nTicksPerFrame, kDVDMuxerInputSource);
}

void CDVDMuxer::ApplyInitialDelayToAngleFiles()
{
    const uint16_t nNumAngles = std::min<uint16_t>(m_InputAssetList.GetNumAnglesInCurrProgram(), MAX_NUM_ANGLES);
    uint16_t running = m_nFirstVOBIDNum;
    for (uint16_t a = 0; a < nNumAngles; ++a) {
        VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[a];
        DVDVideoAsset* video = VideoOf(info);
        if (!video)
            break;
        if (video->validateParseInfo() != 0 || !video->getVideoParamHeader(&info->rVideoParamHeader))
            throw CStdException(INVALID_PARAMFILE_ERR);
        info->rVideoAttributes = info->rVideoParamHeader.videoAttributes;
        m_nMaxVideoBitRate = std::max<uint32_t>(m_nMaxVideoBitRate, uint32_t(info->rVideoAttributes.bitRate));
        if (a == 0) {
            PrepareFirstDescriptors(0);
            info->nVOBIDNum = running++;
            m_nLastVOBIDNum = info->nVOBIDNum;
        } else {
            m_nAnglePTSOffset[a] = m_nAnglePTSOffset[0];
            if (InsertEmptyDescriptor(a)) {
                m_bMixedAngleMuxing = 1;
            } else {
                info->nVOBIDNum = running;
                m_nLastVOBIDNum = running++;
            }
        }
        const uint64_t total = info->rVideoAttributes.totalFrames;
        if (total == 0 || video->getVideoAUDescAtauID(total - 1, &info->rLastVUDesc) != 0)
            throw CStdException(INVALID_PARAMFILE_ERR);
        info->nTotalPictures = total;
        info->nEndPTS = info->rVideoParamHeader.totalPTS + m_nAnglePTSOffset[m_nCurrAngleID];
        if ((info->rCurrVUDesc.userData & 0xFFFFFFFFull) == EMPTY_IMG_PRESENTATION_TYPE)
            info->nEndPTS += info->rCurrVUDesc.gopInfo.gopEndPTS - info->rCurrVUDesc.gopInfo.gopStartPTS;
    }

    VIDEO_MUXINFO_STRUCT* info0 = m_pVideoMuxInfoArray[0];
    DVDVideoAsset* video0 = VideoOf(info0);
    _VideoAttributes attributes;
    if (!video0 || !video0->getVideoAttributes(&attributes))
        throw CStdException(INVALID_FRAME_RATE);
    m_nMinVOBUFrames = uint32_t(std::ceil(0.4 * attributes.frameRate));
    m_nMaxVOBUFrames = uint32_t(std::ceil(attributes.frameRate));
    // Frames of 0.1 second or longer (10 fps or less) cannot be cut into VOBUs.
    if (m_nTicksPerFrame >= 2700000 || m_nTicksPerFrame == 0)
        throw CStdException(INVALID_FRAME_RATE);
    m_dFieldDuration = m_nTicksPerFrame / 2.0;
    m_nMinVOBUDuration = uint64_t(m_dHalf90kHz * 240);
    m_nMaxVOBUDuration = 32400000;
    m_nFramesTotal += uint32_t(info0->nTotalPictures);
    if (info0->nTotalPictures == 1) {
        m_pVideoMuxInfoArray[m_nCurrAngleID]->rCurrVUDesc.userData |= kSeqEndToAppend;
        return;
    }
    if (!MuxerClockRules::BitRatesFit(m_nTotalAudioBitRate, m_nMaxVideoBitRate, m_dMuxRate))
        throw CStdException(m_nNumAngleFiles > 1 ? MCA_MUX_BITRATE_TOO_HIGH : MUX_BITRATE_TOO_HIGH);
}

// ---- Audio buffer model ----

uint32_t CDVDMuxer::GetAudioBufferRoomAt(uint32_t stream, double time) const
{
    return MuxerClockRules::AudioBufferLevelAt(m_ABufFullList[stream], m_nABufSize[stream], *m_apNextAAUPTSList[stream],
                                               *m_apNextAAUSizeList2[stream], time);
}

bool CDVDMuxer::IsPushableAudio(uint8_t bCheckVOBUEnd)
{
    const double T = GetCurrMuxerSCR(0);
    uint32_t i = 0;
    for (auto it = m_AudioAssetList.begin(); it != m_AudioAssetList.end() && i < MAX_NUM_AUDIO; ++it, ++i) {
        if (m_bAudioDone[i] && m_AAUList[i].size == 0)
            continue;
        if (GetAudioBufferRoomAt(i, T) >= m_nAudioPacketBufBytes[i] && IsNextAudioPushable(i, bCheckVOBUEnd, 0))
            return true;
    }
    return false;
}

bool CDVDMuxer::IsNextAudioPushable(uint32_t stream, uint8_t bCheckVOBUEnd, uint8_t bCheckClock)
{
    MuxerAssertOrThrow(stream < MAX_NUM_AUDIO, kDVDMuxerInputSource);
    if (IsAudioOnlyVOBU())
        return true;
    const VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[m_nCurrAngleID];
    MuxerAssertOrThrow(info, kDVDMuxerInputSource);
    const uint64_t V = info->nVobuEndTime;
    const uint64_t p = m_AAUList[stream].pts;
    if (bCheckVOBUEnd)
        return p < V;
    if (bCheckClock) {
        const double C = double(std::max(info->nMaxNumBytesWritten, info->nNumBytesWritten)) * 27000000.0 / m_dMuxRate;
        if (std::min(double(V), C) <= double(p))
            return false;
    }
    return MuxerClockRules::AudioPushableBefore({p, m_AAUList[stream].size, m_nAAUSize[stream], m_nAAUPTSInterval[stream],
                                                 m_nAudioPacketSize[stream]},
                                                V);
}

bool CDVDMuxer::IsAudioUnderflow(uint64_t clock, uint8_t)
{
    const double T = double(clock) * 27000000.0 / m_dMuxRate;
    uint32_t i = 0;
    for (auto it = m_dFirstAudioDeliveryList.begin(); it != m_dFirstAudioDeliveryList.end() && i < MAX_NUM_AUDIO;
         ++it, ++i) {
        if (m_bAudioDone[i] && m_AAUList[i].size == 0)
            continue;
        if (T >= double(m_AAUList[i].pts))
            return true;
        uint32_t room = m_ABufFullList[i];
        const auto& pts = *m_apNextAAUPTSList[i];
        const auto& sizes = *m_apNextAAUSizeList2[i];
        if (pts.empty())
            return true;
        auto s = sizes.begin();
        for (auto p = pts.begin(); p != pts.end() && s != sizes.end(); ++p, ++s) {
            if (double(*p) > T)
                return false;
            if (uint64_t(room) + *s > m_nABufSize[i])
                return true;
            room += *s;
        }
        return true;
    }
    return false;
}

uint32_t CDVDMuxer::GetNumAudioPacksToBeOut(double time)
{
    uint32_t count = 0;
    uint32_t i = 0;
    for (auto it = m_dFirstAudioDeliveryList.begin(); it != m_dFirstAudioDeliveryList.end() && i < MAX_NUM_AUDIO;
         ++it, ++i) {
        if (m_bAudioDone[i] && m_AAUList[i].size == 0)
            continue;
        count += MuxerClockRules::PacksInLevel(GetAudioBufferRoomAt(i, time), m_nAudioPacketBufBytes[i]);
    }
    return count;
}

// ---- The adjustable SCR ----

bool CDVDMuxer::AdvanceClockTo(double time, bool orEqual)
{
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[m_nCurrAngleID];
    MuxerAssertOrThrow(info, kDVDMuxerInputSource);
    const uint64_t clock = info->nNumBytesWritten;
    const uint64_t target = MuxerClockRules::ClockJumpTarget(clock, ToU64(m_dMuxRate * time / 27000000.0), orEqual);
    if (target == clock)
        return false;
    info->nNumSkippedPacks += uint32_t((target - clock) / 2048);
    info->nNumBytesWritten = target;
    return true;
}

void CDVDMuxer::CalculateAdjustableSCR()
{
    const uint16_t c = m_nCurrAngleID;
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[c];
    MuxerAssertOrThrow(info, kDVDMuxerInputSource);
    const uint64_t t = NextPackTime90(info, m_dMuxRate);
    while (!m_AudioTimeMap.empty() && m_AudioTimeMap.begin()->first <= t)
        m_AudioTimeMap.erase(m_AudioTimeMap.begin());

    // The subpicture schedule is shared with the feeding thread.
    const double nextSPMuxTime = double(GetSPSchedule().nextMuxTime);
    const auto audioLimit90 = [this, nextSPMuxTime]() -> double {
        const double audio = double(m_AudioTimeMap.begin()->first) - 5770.0;
        return std::min(audio, nextSPMuxTime);
    };
    if (!info->rWaitTimeDQ.empty()) {
        const double W = info->rWaitTimeDQ.front();
        if (!m_AudioTimeMap.empty()) {
            if (W > audioLimit90())
                return;
            if (AdvanceClockTo(300.0 * W, true))
                info->rWaitTimeDQ.pop_front();
        } else if (AdvanceClockTo(300.0 * std::min(W, nextSPMuxTime), true)) {
            info->rWaitTimeDQ.pop_front();
        }
        return;
    }
    const double T = 300.0 * double(t);
    const uint64_t off = m_nAnglePTSOffset[c];
    DropPassedDTS(info, off, T);
    if (!info->rPendingDTSDQ.empty()) {
        const double D = double(info->rPendingDTSDQ.front() - off);
        if (!m_AudioTimeMap.empty()) {
            const double L = 300.0 * audioLimit90();
            if (D >= L) {
                info->rWaitTimeDQ.push_back(uint32_t(D / 300.0));
                return;
            }
            if (AdvanceClockTo(D, false))
                info->rPendingDTSDQ.pop_front();
        } else {
            AdvanceClockTo(std::min(D, 300.0 * nextSPMuxTime), false);
        }
        return;
    }
    if (m_AudioTimeMap.empty())
        return;
    const double D = double(info->rCurrVUDesc.dts - off);
    const double L = 300.0 * audioLimit90();
    if (D > L)
        AdvanceClockTo(L, false);
}

void CDVDMuxer::CalculateAdjustableSCRForAngleVOBU()
{
    // An angle other than the main one replays the main angle's audio and subpicture packs at their
    // places and sends its video as its decoder buffer takes it: its clock jumps only where a picture's
    // data would otherwise wait in the buffer longer than `MuxerClockRules::AngleVideoHold`.
    const uint16_t c = m_nCurrAngleID;
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[c];
    MuxerAssertOrThrow(info, kDVDMuxerInputSource);
    const uint64_t t = NextPackTime90(info, m_dMuxRate);
    UpdateMCASCRMonitorQ(t);
    if (!info->rWaitTimeDQ.empty()) {
        const uint32_t W = info->rWaitTimeDQ.front();
        if (W <= GetMCASCRMonitorQFront() && AdvanceClockTo(300.0 * W, true))
            info->rWaitTimeDQ.pop_front();
        return;
    }
    const double T = 300.0 * double(t);
    const uint64_t hold = MuxerClockRules::AngleVideoHold(m_nAnglePTSOffset[c]);
    DropPassedDTS(info, hold, T);
    if (info->rPendingDTSDQ.empty())
        return;
    const double D = double(info->rPendingDTSDQ.front()) - double(hold);
    if (D <= 300.0 * double(GetMCASCRMonitorQFront())) {
        if (AdvanceClockTo(D, false))
            info->rPendingDTSDQ.pop_front();
    } else {
        info->rWaitTimeDQ.push_back(uint32_t(D / 300.0));
    }
}

void CDVDMuxer::AdjustLastAudioPackSCR(uint64_t time, uint16_t angle, uint32_t packs)
{
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES && m_pVideoMuxInfoArray[angle], kDVDMuxerInputSource);
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[angle];
    const uint64_t target =
        MuxerClockRules::LastAudioPacksClock(info->nNumBytesWritten, ToU64(m_dMuxRate * double(time) / 27000000.0), packs);
    if (target == info->nNumBytesWritten)
        return;
    info->nNumSkippedPacks += uint32_t((target - info->nNumBytesWritten) / 2048);
    info->nNumBytesWritten = target;
}

void CDVDMuxer::AddToMCASCRMonitorQ(double time90, uint32_t streamID)
{
    if (!m_bMultiAngleRate)
        return;
    m_MCASCRMonitorQ.Add(time90, streamID);
}

void CDVDMuxer::UpdateMCASCRMonitorQ(uint64_t time90)
{
    m_MCASCRMonitorQ.DropUpTo(time90);
}

uint32_t CDVDMuxer::GetMCASCRMonitorQFront() const
{
    return m_MCASCRMonitorQ.Front();
}

bool CDVDMuxer::IsAudioDone() const
{
    if (m_AudioAssetList.empty())
        return true;
    const uint32_t nID = m_nAudioVOBUStreamID;
    MuxerAssertOrThrow(nID, kDVDMuxerInputSource);
    return nID <= MAX_NUM_AUDIO && m_bAudioDone[nID - 1];
}

bool CDVDMuxer::IsPCM96kAudioMuxing() const
{
    uint32_t i = 0;
    for (auto it = m_AudioAssetList.begin(); it != m_AudioAssetList.end() && i < MAX_NUM_AUDIO; ++it, ++i) {
        if (m_bAudioDone[i] && m_AAUList[i].size == 0)
            continue;
        if (m_bPCM96k[i])
            return true;
    }
    return false;
}

int32_t CDVDMuxer::CalculateAudioOnlyVOBULen(DVDAudioAsset* asset, double seconds)
{
    if (!asset || seconds < 0.4 || seconds > 1.2)
        return -1;
    _AudioAttributes attributes;
    if (!asset->getAudioAttributes(&attributes) || attributes.durationPerFrame == 0)
        return -1;
    return int32_t(std::ceil(seconds * 27000000.0 / double(attributes.durationPerFrame)));
}

void CDVDMuxer::InitEOVAudioPayloadSize()
{
    std::fill(std::begin(m_nEOVAudioPayload), std::end(m_nEOVAudioPayload), 0u);
}

bool CDVDMuxer::IsEOVExtraPaddingRemained() const
{
    return std::any_of(std::begin(m_nEOVAudioPayload), std::end(m_nEOVAudioPayload), [](uint32_t v) { return v; });
}

uint32_t CDVDMuxer::GetEndOfVOBAudioPayload(uint16_t stream) const
{
    MuxerAssertOrThrow(stream < MAX_NUM_AUDIO, kDVDMuxerInputSource);
    const VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[m_nCurrAngleID];
    MuxerAssertOrThrow(info, kDVDMuxerInputSource);
    const double V = double(info->nVobuEndTime);
    const double C = double(std::max(info->nMaxNumBytesWritten, info->nNumBytesWritten)) * 27000000.0 / m_dMuxRate;
    const double H = std::min(V, C);
    const _AudioAccessUnitDescriptor& d = m_AAUList[stream];
    return MuxerClockRules::EndOfVOBAudioPayload(
        {d.pts, d.size, m_nAAUSize[stream], m_nAAUPTSInterval[stream], m_nAudioPacketSize[stream]}, H);
}

// ---- The VOBU start ----

uint64_t CDVDMuxer::GetMaxPossibleNumBytesWritten()
{
    const uint16_t angle = m_nCurrAngleID;
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES && m_pVideoMuxInfoArray[angle], kDVDMuxerInputSource);
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[angle];
    if (info->bAngleEnded || GetCurrDescPresentationType(angle) == kStillPresentationType)
        return info->nMaxNumBytesWritten;
    const uint64_t s = info->rCurrVUDesc.size;
    uint64_t P = s / 2025 + (s % 2025 ? 1 : 0) + 1;
    const double T1 = double(info->nMaxNumBytesWritten + P * 2048) * 27000000.0 / m_dMuxRate;
    P += GetNumAudioPacksToBeOut(T1);
    const uint64_t Q = GetNumSPPacksToBeOut(T1 / 300.0);
    const double T2 = double(info->nMaxNumBytesWritten + (P + Q) * 2048) * 27000000.0 / m_dMuxRate;
    if (T2 >= double(info->rCurrVUDesc.dts)) {
        if (angle != 0)
            m_bMaxBytesWrittenSet[angle] = 1;
        return info->nNumBytesWritten;
    }
    return info->nMaxNumBytesWritten;
}

void CDVDMuxer::AdjustVOBUStartSCR()
{
    const uint16_t angle = m_nCurrAngleID;
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES && m_pVideoMuxInfoArray[angle], kDVDMuxerInputSource);
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[angle];
    if (info->nNumBytesWritten >= info->nMaxNumBytesWritten)
        return;
    if (info->nVobuNumber == 0 || info->bAngleEnded) {
        if (!(IsVideoStillOnly() && IsAudioDone())) {
            if (GetCurrDescPresentationType(angle) == EMPTY_IMG_PRESENTATION_TYPE)
                info->nNumBytesWritten = info->nMaxNumBytesWritten;
            return;
        }
    } else if (IsPCM96kAudioMuxing()) {
        return;
    }
    // The clock never runs backwards.
    info->nNumBytesWritten = std::max(info->nNumBytesWritten, GetMaxPossibleNumBytesWritten());
}

// ---- Filling a video packet across access units ----

void CDVDMuxer::ReadMoreVideoData(uint32_t bytesout, uint32_t nPrevDescLen, int32_t& budget, uint8_t headerMode,
                                  uint32_t originalBytesOut)
{
    const uint16_t angle = m_nCurrAngleID;
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES && m_pVideoMuxInfoArray[angle] && m_pVobFile, kDVDMuxerInputSource);
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[angle];
    if (budget <= 0)
        throw CStdException(INVALID_VOBU_DURATION_ERROR);
    --budget;
    MuxerAssertOrThrow(bytesout >= nPrevDescLen, kDVDMuxerInputSource);
    const uint32_t L = bytesout - nPrevDescLen; // the room behind the remainder
    const uint8_t first = originalBytesOut == 2012;
    if (GetCurrDescPresentationType(angle) != 0 && nPrevDescLen > 0)
        m_bStillEndPending = 1;

    const uint32_t E = GetSeqEndCodeStatus(angle);
    const uint64_t leftID = info->rCurrVUDesc.auID;
    // The finishing picture ends in the pack about to be written: the VOBU's times take it in,
    // and a reference picture records that pack, while its descriptor is still the current one.
    if (info->rCurrVUDesc.numberOfFields) {
        m_pVobFile->UpdatePCI_VOBU_PTMs(info->rCurrVUDesc.pts, uint16_t(info->rCurrVUDesc.numberOfFields),
                                        uint16_t(info->nCellVobuCount));
        UpdateReferenceFrames();
    }
    const int32_t read = ReadNextAUDescriptor(0);
    const bool hasNext = read == 0;

    if (!hasNext) {
        // The angle's video has ended; its input is counted as done by the VOBU generation once this
        // VOBU's packs are out (an ended angle makes the rest of the VOBU audio-only).
        if (GetCurrDescPresentationType(angle) != EMPTY_IMG_PRESENTATION_TYPE)
            m_bAngleVideoEnded[angle] = 1;
        if (info->nCurrAUBufSize != 0) {
            MuxerAssertOrThrow(m_pVideoMuxInfoArray[m_nCurrAngleID]->rCurrVUDesc.size == nPrevDescLen, kDVDMuxerInputSource);
            info->rCurrVUDesc.size = 0;
        } else {
            MuxerAssertOrThrow(GetCurrDescPresentationType(m_nCurrAngleID) == EMPTY_IMG_PRESENTATION_TYPE, kDVDMuxerInputSource);
        }
        MuxerAssertOrThrow(info->nVidStdBufFull >= nPrevDescLen, kDVDMuxerInputSource);
        info->nVidStdBufFull -= nPrevDescLen;
        if (E == kSeqEndToAppend) {
            if (L > 3) {
                WriteVideoPacket(E, originalBytesOut - L + 4, L - 4, headerMode, first);
            } else {
                WriteVideoPacket(0, originalBytesOut - L, L, headerMode, first);
                info->nNumBytesWritten += kPackSize;
                // A pack of its own for the code: no picture begins in it.
                WriteVideoPacket(E, 4, 2025 - 4, 0, 0); // a full packet's room
            }
            SetSeqEndCodeStatus(angle, E, leftID);
        } else if (E == kSeqEndInSource) {
            const uint32_t nPadding = L;
            MuxerAssertOrThrow(originalBytesOut >= nPadding + 4, kDVDMuxerInputSource);
            WriteVideoPacket(E, originalBytesOut - L, L, headerMode, first);
            SetSeqEndCodeStatus(angle, E, leftID);
        } else {
            const uint32_t nPadding = L;
            MuxerAssertOrThrow(originalBytesOut >= nPadding, kDVDMuxerInputSource);
            WriteVideoPacket(0, originalBytesOut - L, L, headerMode, first);
        }
        return;
    }

    _VideoAccessUnitDescriptor& d = info->rCurrVUDesc;
    // A caption element waiting for the new picture, and so the start of a GOP.
    const bool caption = !info->rCCInsertDQ.empty() && info->rCCInsertDQ.front() &&
                         info->rCCInsertDQ.front()->auID == uint32_t(d.auID);
    if (budget == 0 || (d.FrameType == 1 && nPrevDescLen > 0) || (d.userData & kPresentationTypeMask) != 0 ||
        caption) {
        // The packet ends with the picture left; the new one starts the next packet (or VOBU).
        if (!budget)
            SetUpdatePCI_VOBU_PTMFlag(1);
        SetCurrFrameInPESPacket(0);
        m_pVobFile->DeferCaptions();
        MuxerAssertOrThrow(m_pVideoMuxInfoArray[m_nCurrAngleID]->nVidStdBufFull >= nPrevDescLen, kDVDMuxerInputSource);
        info->nVidStdBufFull -= nPrevDescLen;
        const uint32_t nTemp = L;
        if (E == kSeqEndToAppend && bytesout >= nPrevDescLen + 4) {
            MuxerAssertOrThrow(nTemp >= 4, kDVDMuxerInputSource);
            WriteVideoPacket(E, originalBytesOut - L + 4, L - 4, headerMode, first);
        } else if (E == kSeqEndInSource) {
            MuxerAssertOrThrow(nTemp >= 4, kDVDMuxerInputSource);
            WriteVideoPacket(E, originalBytesOut - L, L, headerMode, first);
        } else {
            WriteVideoPacket(0, originalBytesOut - L, L, headerMode, first);
        }
        SetSeqEndCodeStatus(angle, E, leftID);
        return;
    }

    // The packet goes on with the next picture.
    MuxerAssertOrThrow(m_pVideoMuxInfoArray[m_nCurrAngleID]->nVidStdBufFull >= nPrevDescLen, kDVDMuxerInputSource);
    info->nVidStdBufFull -= nPrevDescLen;
    if (L <= 3) {
        SetCurrFrameInPESPacket(0);
        m_pVobFile->DeferCaptions();
        WriteVideoPacket(0, originalBytesOut - L, L, headerMode, first);
        return;
    }
    const uint64_t B = d.size;
    // A picture that fills the room exactly is complete as well: the next call reads the picture
    // after it (and writes the packet without padding).
    if (B <= L) {
        if (d.dts / 300 < GetSPSchedule().nextMuxTime) {
            ReadMoreVideoData(L, uint32_t(B), budget, headerMode, originalBytesOut);
        } else {
            // A subpicture is due: the packet ends here.
            SetCurrFrameInPESPacket(0);
            m_pVobFile->DeferCaptions();
            WriteVideoPacket(0, originalBytesOut - L, L, headerMode, first);
        }
        return;
    }
    const uint32_t nNewAUDataToWrite = L;
    d.size = d.size > L ? d.size - L : 0;
    MuxerAssertOrThrow(m_pVideoMuxInfoArray[m_nCurrAngleID]->nVidStdBufFull >= nNewAUDataToWrite, kDVDMuxerInputSource);
    info->nVidStdBufFull -= L;
    WriteVideoPacket(0, originalBytesOut, 0, headerMode, first);
}
