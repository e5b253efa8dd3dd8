// The HD copy multiplexer's reading of access units: the current angle's next picture (the end of
// its video and its sequence end time, a still held until its GOP ends, the subtitle gate while a
// pause point is set, the size the packs must carry, the angle's time offset and the video buffer
// model) and an audio slot's next frame (its queues for the buffer model, the ranges of frames that
// do not follow each other in the file, the end of an audio-only VOBU).
#include "HDMuxer/HD_DVDMuxer.h"

#include "CoreUtils/MSEvent.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "HDMuxer/HDVOBFile.h"
#include "Muxer/MuxerAssert.h"
#include "Muxer/MuxerPackRules.h"

namespace {
constexpr const char* kHDMuxerReadSource = "HDMuxer/HD_DVDMuxer";
constexpr uint32_t kHDMuxerReadStillType = 0x40000000; // presentation type 2
constexpr uint64_t kHDMuxerReadHeaderBytesMask = 0x3FFFFFF;
} // namespace

int32_t CHD_DVDMuxer::ReadNextAUDescriptor(uint16_t stream)
{
    if (stream == 0)
        return ReadNextVAUDescriptor();
    MuxerAssertOrThrow(stream <= kHDMaxNumAudio, kHDMuxerReadSource);
    const uint16_t k = uint16_t(stream - 1);
    if (m_bAudioDone[k]) {
        // The slot's last frame was read by the call before: it is counted as done once.
        if (!m_bAudioDoneCounted[k]) {
            m_bAudioDoneCounted[k] = true;
            ++m_nNumAudioDone;
        }
        return EOF_ERR;
    }
    DVDAudioAsset* audio = GetAudioInput(uint8_t(k));
    MuxerAssertOrThrow(audio, kHDMuxerReadSource);
    _AudioAccessUnitDescriptor& a = m_AAUList[k];
    if (audio->getAudioAUDescAtauID(m_nNextAAUIDList[k], &a) != 0 || uint64_t(m_nNextAAUIDList[k]) + 1 >= m_nAudioEndAUID[k])
        m_bAudioDone[k] = true;
    a.pts += m_nAudioStartOffset[k];
    m_apNextAAUPTSList[k]->push_back(double(a.pts));
    m_apNextAAUSizeList[k]->push_back(uint32_t(a.size));
    m_apNextAAUSizeList2[k]->push_back(uint32_t(a.size));
    ++m_nNextAAUIDList[k];
    m_AudioStartPTSMap.emplace(uint32_t(a.pts / 300), k);
    AddToMCASCRMonitorQ(double(a.pts / 300), k);
    if (!m_bAudioContiguous[k])
        MuxerPackRules::QueueAudioRange(*m_apOffsetSizePairDQ[k], a.offset, uint32_t(a.size), kHDMuxerReadSource);

    // The slot that paces the audio-only VOBUs moves their end on.
    const HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(m_nCurrAngleID);
    if (m && m->bAudioOnlyVOBU && m_nCurrAudioID == stream && m_pVOBFile) {
        const uint32_t type = GetCurrDescPresentationType(m_nCurrAngleID);
        if (type == kHDMuxerReadStillType) {
            m_pVOBFile->UpdateAudioOnlyVOBUPCI_VOBU_EPTM(a.pts);
        } else if (type == 0) {
            const bool pastEnd = m->nVOBUEndSCR != 0 && a.pts >= m->nVOBUEndSCR;
            // A one-picture video with audio: its audio-only VOBUs go on to the audio's end.
            if (!pastEnd || (m->paramHeader.videoAttributes.totalFrames == 1 && m_nNumInputs >= 2))
                m_pVOBFile->UpdateAudioOnlyVOBUPCI_VOBU_EPTM(a.pts);
        }
    }
    return 0;
}

int32_t CHD_DVDMuxer::ReadNextVAUDescriptor()
{
    const uint16_t angle = m_nCurrAngleID;
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(angle);
    // An angle without state has no picture to read.
    if (!m)
        return EOF_ERR;
    MuxerAssertOrThrow(m_pVOBFile, kHDMuxerReadSource);
    _VideoAccessUnitDescriptor& d = m->rCurrVUDesc;
    const uint64_t total = m->paramHeader.videoAttributes.totalFrames;
    const auto allRead = [&] { return m->nNextVAUID >= total; };

    // 1-2: where the current picture's data ends, and the end of the video or a still held.
    m->nNextVAUFilePos = m->nCurrVAUSize + d.picHeaderOffset - (d.userData & kHDMuxerReadHeaderBytesMask);
    const uint32_t type = GetCurrDescPresentationType(angle);
    if (type == HD_EMPTY_IMG_PRESENTATION_TYPE) {
        if (allRead())
            return EOF_ERR;
    } else if (type == 0) {
        if (allRead()) {
            m->nNextVAUFilePos = d.picHeaderOffset;
            if (d.numberOfFields != 0) {
                m_pVOBFile->SetSeqEndTime(m->nEndPTS);
                UpdateReferenceFrames();
            }
            return EOF_ERR;
        }
    } else {
        if (m_bAngleVideoEnded[angle])
            return EOF_ERR;
        if (allRead()) {
            m_pVOBFile->SetSeqEndTime(d.pts + d.duration);
            UpdateReferenceFrames();
            m_bAngleVideoEnded[angle] = true;
            return EOF_ERR;
        }
        if (d.pts < d.gopInfo.gopEndPTS) {
            // The still stays on screen: nothing more of it to send.
            if (m_bSeqEndPending) {
                m_pVOBFile->SetSeqEndTime(d.pts + d.duration);
                UpdateReferenceFrames();
                m_bSeqEndPending = false;
            }
            d.size = 0;
            d.numberOfFields = 0;
            return 0;
        }
    }

    // 3: while a pause point is set, the subtitles must be fed ahead of the pictures. A stop ends
    // the wait; the run notices it after the read.
    MuxerPackRules::WaitForSubtitleFeeds(
        *m_pWakeEvent,
        [&] {
            return !m_pFinishEvent->isSet() && GetPauseSCR() < kNoPausePos &&
                   QuerySubPicDataFeedQSize() < m_nSubtitleQThreshold;
        },
        [&] { return GetStatus(); }, [&](tModuleStatus s) { SetStatus(s); }, m_dSubtitleWaitSeconds);

    // 4-5: the next picture.
    if (d.numberOfFields != 0)
        UpdateReferenceFrames();
    const uint64_t prevPicHeader = d.picHeaderOffset;
    auto* video = dynamic_cast<DVDVideoAsset*>(m->pVideoAsset);
    MuxerAssertOrThrow(video, kHDMuxerReadSource);
    int32_t result = video->getVideoAUDescAtauID(m->nNextVAUID, &d) == 0 ? 0 : INVALID_FILE_POS_ERR;
    ++m->nNextVAUID;
    if (result == 0 && allRead()) {
        result = EOF_ERR;
        // A last GOP of one picture: its headers travel with it.
        if ((d.userData & 0xE0000000) == 0 && d.gopInfo.gopSize == 1)
            d.size += MuxerPackRules::LastGOPHeaderBytes(d.picHeaderOffset, d.gopInfo.seqHeaderOffset,
                                                         d.gopInfo.gopHeaderOffset, prevPicHeader);
    }

    // 6-7: the size the packs carry (a GOP's first picture with its headers) and the buffer check.
    m->nCurrVAUSize = uint32_t(d.size);
    auto& firstSizes = m->rGOPFirstAUSizeList;
    if (!firstSizes.empty() && firstSizes.begin()->first == m->nNextVAUID - 1) {
        d.size = firstSizes.begin()->second;
        firstSizes.erase(firstSizes.begin());
    }
    m->nCurrVAUFullSize = uint32_t(d.size);
    if (d.size > kHDVideoBufferSize)
        throw CStdException(VIDEO_BITRATE_TOO_HIGH);

    // 8: onto the multiplex time line.
    const uint64_t offset = m_nAngleSCROffset[angle];
    d.dts += offset;
    d.pts += offset;
    d.gopInfo.gopStartPTS += offset;
    d.gopInfo.gopEndPTS += offset;
    if (angle == 0)
        ++m_nNumVAURead;

    // 9: an angle without a picture here.
    const uint32_t newType = GetCurrDescPresentationType(angle);
    if (newType == HD_EMPTY_IMG_PRESENTATION_TYPE) {
        if (angle == 0)
            m_pVOBFile->SetSeqEndTime(d.pts - uint64_t(m_nTicksPerFrameIn90kHz) * 300);
        if (!allRead())
            return 0;
        UpdateReferenceFrames();
        m_bAngleVideoEnded[angle] = true;
        return EOF_ERR;
    }
    // 10: the sequence-end bit of a normal picture.
    if (newType == 0)
        UpdateSECFlag();
    // 11: the video buffer model.
    m->rVAUSizeList.emplace(d.dts, uint32_t(d.size));
    // 12: the last picture is still to be packed; the end is reported by the next call.
    if (result == EOF_ERR)
        return 0;
    if (!m->bDTSQueued) {
        m->rAngleSCRPoints.push_back(d.dts);
        m->bDTSQueued = true;
    }
    return result;
}
