// The pack loop of a VOBU: each pass picks the stream whose next packet is most urgent, writes it as
// one 2048-byte pack and advances the angle's byte clock; an idle pass only moves the clock. Here
// also the video and audio pack writers of the multiplexer, the arrival-time estimates, the
// subpicture queue and schedule, the highlight record of each cell, caption elements and the
// navigation pack that starts every VOBU.
#include "Muxer/DVDMuxer.h"

#include "CoreUtils/MSEvent.h"
#include "DataObjects/DVDAudioAsset.h"
#include "Muxer/MuxerAssert.h"
#include "Muxer/MuxerPackRules.h"
#include "Muxer/VOBFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {
constexpr const char* kDVDMuxerOutputSource = "DVDMuxer";
constexpr uint32_t kFullVideoPayload = 2025;
constexpr uint32_t kFirstVideoPayload = 2012;

double& DeliveryTime(std::list<double>& list, uint32_t k)
{
    while (list.size() <= k)
        list.push_back(0.0);
    return *std::next(list.begin(), long(k));
}
} // namespace

// ---- The pack loop ----

void CDVDMuxer::MuxVOBUPacks(long& pictures, uint8_t audioOnlyVOBU)
{
    const uint16_t angle = m_nCurrAngleID;
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES && m_pVideoMuxInfoArray[angle], kDVDMuxerOutputSource);
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[angle];
    const uint32_t numAudio = uint32_t(std::min<size_t>(m_AudioAssetList.size(), MAX_NUM_AUDIO));
    bool audioOnly = audioOnlyVOBU != 0;
    const long vobuPictures = pictures;
    bool tail = !audioOnly;
    bool previousIdle = false;
    const auto active = [&](uint32_t k) { return !m_bAudioDone[k] || m_AAUList[k].size != 0; };
    const auto exhausted = [&] {
        if (!m_bAngleVideoEnded[angle] && (pictures > 0 || info->rCurrVUDesc.size))
            return false;
        for (uint32_t k = 0; k < numAudio; ++k)
            if (active(k))
                return false;
        return true;
    };
    // The title's last VOBU, its last picture written: the sound that plays until the title's end (the
    // VOBU's end) is still to be sent. It goes in this VOBU past the VOBU's byte budget, the clock moving
    // on with it until the title's end, instead of being left off the disc (the sound's delivery runs
    // behind the video's by the video's buffer delay, about 0.3 s). With several angles the main angle's
    // packs are saved as any others, and the other angles' last VOBUs replay them.
    const auto titleSoundLeft = [&] {
        if (!m_bTitleMuxActive || audioOnly || pictures > 0 || !m_bAngleVideoEnded[angle] ||
            info->rCurrVUDesc.size != 0 || !info->nVobuEndTime)
            return false;
        if (double(info->nNumBytesWritten) * 27000000.0 / m_dMuxRate >= double(info->nVobuEndTime))
            return false;
        for (uint32_t k = 0; k < numAudio; ++k)
            if (active(k) && m_AAUList[k].pts < info->nVobuEndTime)
                return true;
        return false;
    };
    // Whether stream k's next packet may go in this VOBU: at the title's end, and in the VOBU that holds
    // a still menu's sound, every unit that starts before the end goes (no VOBU follows to take it).
    // At a VOB's end a unit is also held back once the VOBU's byte budget has passed its time.
    const auto pushable = [&](uint32_t k, bool endOfVOB) {
        return (m_bMenuSoundHeld && !audioOnly) || titleSoundLeft()
                   ? m_AAUList[k].pts < info->nVobuEndTime
                   : IsNextAudioPushable(k, uint8_t(audioOnly), uint8_t(endOfVOB));
    };
    UpdateNextCycles();
    while (m_bSPMultiplexable || ((pictures > 0 || audioOnly || tail) && !exhausted())) {
        // 1. The VOBU's byte budget.
        if (info->nNumBytesWritten + 2048 >= info->nMaxNumBytesWritten && !IsAudioMenuMuxing() && pictures <= 0 &&
            !audioOnly && !IsEOVExtraPaddingRemained() && !IsPushableAudio(0) && !titleSoundLeft()) {
            if (!IsPCM96kAudioMuxing() || info->nNumBytesWritten >= info->nMaxNumBytesWritten)
                break;
        }
        // 2. The clock.
        m_dCurrSCR = double(info->nNumBytesWritten) * 27000000.0 / m_dMuxRate;
        const double t90 = m_dCurrSCR / 300.0;
        int32_t candidate = -1;
        double best = DBL_MAX;
        bool audioChosen = false;

        // 3. Video: pictures due leave the decoder buffer.
        if (!m_bAngleVideoEnded[angle]) {
            auto& list = info->rVAUSizeList;
            while (!list.empty() && double(list.begin()->first) <= m_dCurrSCR) {
                if (uint64_t(info->nVidStdBufFull) + list.begin()->second > kVideoBufferSize) {
                    if (IsAudioUnderflow(info->nNumBytesWritten + 2048, uint8_t(audioOnly))) {
                        m_nWarning = BUFFER_UNDERFLOW_DUE_TO_HIGH_BITRATE;
                        NoteLateVideo(angle, list.begin()->first);
                        throw CStdException(VIDEO_BITRATE_TOO_HIGH);
                    }
                    break;
                }
                info->nVidStdBufFull += list.begin()->second;
                list.erase(list.begin());
            }
            uint64_t chunk = kFullVideoPayload;
            if (info->rCurrVUDesc.size < chunk && pictures <= 1)
                chunk = info->rCurrVUDesc.size;
            if (chunk < info->nVidStdBufFull && info->rCurrVUDesc.size) {
                candidate = 0;
                best = double(info->rCurrVUDesc.dts) - double(info->nVideoArrival);
            }
        }

        // 4. Audio.
        bool finished[MAX_NUM_AUDIO] = {};
        bool notPushable[MAX_NUM_AUDIO] = {};
        // Whether this VOBU ends the VOB (a block of angles begins or ends after it). The cell test
        // counts the VOBU's pictures from its start, as the session does once the VOBU is done: the
        // pictures already written are not yet in the angle's count of generated pictures. A VOBU of
        // sound alone counts sound units, not pictures.
        const bool endOfVOB =
            numAudio != 0 && !audioOnlyVOBU && vobuPictures > 0 && IsEndOfVOB(uint32_t(vobuPictures), 1);
        for (uint32_t k = 0; k < numAudio; ++k) {
            if (!active(k))
                continue;
            auto& pts = *m_apNextAAUPTSList[k];
            auto& sizes = *m_apNextAAUSizeList[k];
            auto& sizes2 = *m_apNextAAUSizeList2[k];
            while (!pts.empty() && !sizes2.empty() && double(pts.front()) <= m_dCurrSCR &&
                   uint32_t(m_ABufFullList[k]) + sizes2.front() <= m_nABufSize[k]) {
                m_ABufFullList[k] = uint16_t(m_ABufFullList[k] + sizes2.front());
                pts.pop_front();
                sizes2.pop_front();
                if (!sizes.empty())
                    sizes.pop_front();
            }
            const double urgency = double(m_AAUList[k].pts) - DeliveryTime(m_dFirstAudioDeliveryList, k);
            if (audioOnly && info->nVobuEndTime && m_AAUList[k].pts >= info->nVobuEndTime) {
                finished[k] = true;
                continue;
            }
            if (pictures <= 0 && !audioChosen && candidate == 0 && (tail || info->rCurrVUDesc.size == 0)) {
                candidate = -1;
                best = DBL_MAX;
            }
            if (urgency < best) {
                // The last packs of the VOB carry the units that begin by its end, the last one whole,
                // so that the next VOB starts with a whole unit of its own.
                if (m_nEOVAudioPayload[k] == 0 && pictures <= 0 && tail && endOfVOB)
                    m_nEOVAudioPayload[k] = GetEndOfVOBAudioPayload(uint16_t(k));
                const bool limited = m_nEOVAudioPayload[k] != 0;
                if (m_nAudioPacketBufBytes[k] < m_ABufFullList[k]) {
                    if (limited || pushable(k, endOfVOB)) {
                        candidate = int32_t(k + 1);
                        best = urgency;
                        audioChosen = true;
                    } else {
                        notPushable[k] = true;
                    }
                } else if (pictures <= 0 && tail && !limited && !pushable(k, endOfVOB)) {
                    notPushable[k] = true;
                }
            }
        }

        // 5. The end of the VOBU's audio.
        if (audioOnly) {
            bool allDone = true;
            for (uint32_t k = 0; k < numAudio; ++k)
                allDone = allDone && (finished[k] || !active(k));
            if (allDone) {
                audioOnly = false;
                if (pictures <= 0 && info->rCurrVUDesc.size == 0 && !audioChosen)
                    candidate = -1;
            }
        } else if (tail) {
            bool anyActive = false;
            bool allStuck = true;
            for (uint32_t k = 0; k < numAudio; ++k) {
                if (!active(k))
                    continue;
                anyActive = true;
                allStuck = allStuck && notPushable[k];
            }
            if (allStuck) {
                tail = false;
                if (pictures <= 0 && !anyActive)
                    candidate = -1;
            }
        }
        if (pictures <= 0 && info->rCurrVUDesc.size == 0 && !audioChosen)
            candidate = -1;

        // 6. Subpicture units whose time has come leave the subpicture decoder buffer.
        {
            std::lock_guard<std::mutex> lock(m_StatusMutex);
            // Units of several streams finish in turn, not always in time order: every unit due goes.
            // The earliest time among them is kept, so that a pack before it looks at none of them.
            if (double(m_SubPicOutBytes.firstTime) <= t90) {
                uint64_t later = UINT64_MAX;
                for (auto it = m_SubPicOutQueue.begin(); it != m_SubPicOutQueue.end();) {
                    AUX_DATA_FEED_STRUCT* unit = *it;
                    if (double(unit->time) > t90) {
                        later = std::min<uint64_t>(later, unit->time);
                        ++it;
                        continue;
                    }
                    it = m_SubPicOutQueue.erase(it);
                    m_SubPicOutBytes.remove(*unit);
                    const uint8_t stream = uint8_t(unit->streamNum & 0x1F);
                    m_nSPBufSize[stream] = uint16_t(std::min<uint32_t>(0xFFFF, m_nSPBufSize[stream] + unit->dataSize));
                    FreeAuxDataFeedStruct(unit);
                }
                m_SubPicOutBytes.firstTime = later;
            }
        }

        // 7. Output.
        const SP_SCHEDULE schedule = GetSPSchedule();
        const bool subPicDue = (t90 >= double(schedule.nextMuxTime) && SubPicMayGoNow(schedule.nextProgramNum)) ||
                               (m_bSPMultiplexable && info->nPicturesDone >= info->nTotalPictures);
        if (candidate >= 0) {
            if (m_pPackTrace)
                m_pPackTrace->push_back({candidate == 0 ? 'V' : 'A', uint16_t(candidate), info->nNumBytesWritten});
            // Only an audio-only VOBU counts its "pictures" in units of its driving audio stream.
            OutputData(uint16_t(candidate), pictures,
                       uint8_t(audioOnlyVOBU && uint32_t(candidate) == m_nAudioVOBUStreamID));
            if (subPicDue)
                OutputSubPicData();
            previousIdle = false;
            continue;
        }
        if (subPicDue || CanSendSubPicEarly()) {
            // A slot no video or audio pack wants carries a subpicture pack whenever its unit may go.
            OutputSubPicData();
        } else {
            if (m_pPackTrace)
                m_pPackTrace->push_back({'I', 0, info->nNumBytesWritten});
            if (previousIdle && IsPCM96kAudioMuxing())
                OutputPaddingFor96kPCMAudio();
            else
                OutputPadding();
            previousIdle = true;
        }
        if (m_pFinishEvent && m_pFinishEvent->isSet()) {
            pictures = 0;
            Stop();
            break;
        }
    }
}

// ---- Packs of one stream ----

void CDVDMuxer::WriteVideoPacket(uint32_t status, uint32_t payload, uint32_t stuffing, uint8_t headerMode,
                                 uint8_t firstPacket)
{
    PACK_DATA_ADDR_STRUCT data = MuxerPackRules::VideoPacketRecord(status, payload, kDVDMuxerOutputSource);
    m_pVobFile->WriteVideoPacket(&data, stuffing, headerMode, firstPacket);
}

void CDVDMuxer::OutputData(uint16_t stream, long& pictures, uint8_t audioVOBUStream)
{
    const uint16_t angle = m_nCurrAngleID;
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES && m_pVideoMuxInfoArray[angle] && m_pVobFile, kDVDMuxerOutputSource);
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[angle];
    if (stream == 0) {
        _VideoAccessUnitDescriptor& d = info->rCurrVUDesc;
        uint32_t payload = info->nNextVideoPayload;
        info->nNextVideoPayload = kFullVideoPayload;
        const bool first = payload == kFirstVideoPayload;
        // Whether the packet starts an I picture, judged before the VOBU's headers are added to it.
        const bool iStart = d.FrameType == 1 && d.size == info->nCurrAUBufSize;
        // The headers that open a VOBU belong to its first picture: counted now, the picture's
        // size says exactly where it ends.
        if (m_bVOBUStart)
            m_pVobFile->PrepareVOBUStartHeader();
        if (payload < d.size) {
            // The picture goes on in later packs.
            const uint32_t status = GetSeqEndCodeStatus(angle);
            uint32_t stuffing = 0;
            uint8_t mode = 0;
            if (first) {
                mode = 17;
            } else {
                if (iStart) {
                    mode = 17;
                    payload -= 10;
                }
                // The picture's own end code is never split over two packs.
                if (status == kSeqEndInSource && d.size - payload <= 4) {
                    payload -= 4;
                    stuffing = 4;
                }
            }
            const uint32_t bytesout = payload;
            MuxerAssertOrThrow(m_pVideoMuxInfoArray[m_nCurrAngleID]->nVidStdBufFull >= bytesout, kDVDMuxerOutputSource);
            WriteVideoPacket(0, payload, stuffing, mode, first ? 1 : 0);
            d.size -= payload;
            info->nVidStdBufFull -= payload;
        } else {
            // The picture ends in this packet.
            uint32_t bytesout = payload;
            uint8_t mode = first ? 17 : 0;
            if (iStart) {
                mode = 17;
                if (!first) {
                    MuxerAssertOrThrow(bytesout > 10, kDVDMuxerOutputSource);
                    bytesout -= 10;
                }
            }
            const uint32_t nDescSize = uint32_t(d.size);
            const bool lastPicture = info->nPicturesDone >= info->nTotalPictures;
            const bool caption = !info->rCCInsertDQ.empty() && info->rCCInsertDQ.front() &&
                                 info->rCCInsertDQ.front()->auID == uint32_t(d.auID);
            // The rest of the packet takes the next pictures, except after a whole I picture (the
            // next picture starts a pack of its own) and after a picture whose caption data the
            // packet carries; the angle's last picture always goes this way, for its end code.
            // Stills and empty stretches keep a packet to themselves.
            const bool fill = pictures > 0 && GetCurrDescPresentationType(angle) == 0 && !caption &&
                              nDescSize <= bytesout && (lastPicture || !iStart);
            if (fill) {
                MuxerAssertOrThrow(m_pVideoMuxInfoArray[m_nCurrAngleID]->nVidStdBufFull >= nDescSize, kDVDMuxerOutputSource);
                // The packet's stamps are those of the picture that begins in it.
                m_pVobFile->HoldVideoStamps(d.pts, d.dts);
                int32_t budget = int32_t(std::min<long>(pictures, INT32_MAX));
                ReadMoreVideoData(bytesout, nDescSize, budget, mode, bytesout);
                pictures = budget;
                if (info->nPicturesDone >= info->nTotalPictures && d.size == 0)
                    m_bAngleVideoEnded[angle] = 1;
            } else {
                MuxerAssertOrThrow(m_pVideoMuxInfoArray[m_nCurrAngleID]->nVidStdBufFull >= nDescSize, kDVDMuxerOutputSource);
                MuxerAssertOrThrow(m_pVideoMuxInfoArray[m_nCurrAngleID]->rCurrVUDesc.size >= nDescSize, kDVDMuxerOutputSource);
                // Caption data inserted after the picture's GOP header travels in the same packet.
                const uint32_t full = nDescSize + (caption ? info->rCCInsertDQ.front()->length : 0);
                uint32_t data = std::min(full, bytesout);
                const bool ends = data == full;
                uint32_t status = GetSeqEndCodeStatus(angle) & kSeqEndMask;
                const uint32_t endCode = status == kSeqEndToAppend ? 4 : 0;
                if (status && (!ends || data + endCode > bytesout))
                    status = 0;
                if (status == kSeqEndToAppend)
                    data += 4;
                if (ends) {
                    // The VOBU's presentation ends with its last picture; a reference picture
                    // ends in this pack, the one about to be written.
                    m_pVobFile->UpdatePCI_VOBU_PTMs(d.pts, uint16_t(d.numberOfFields),
                                                    uint16_t(info->nCellVobuCount));
                    UpdateReferenceFrames();
                }
                WriteVideoPacket(status, data, bytesout - data, mode, first ? 1 : 0);
                // What the packet took of the picture, with the caption data the writer added to it.
                const uint32_t taken = data - (status == kSeqEndToAppend ? 4 : 0);
                const uint32_t consumed = uint32_t(std::min<uint64_t>(d.size, taken));
                MuxerAssertOrThrow(info->nVidStdBufFull >= consumed, kDVDMuxerOutputSource);
                d.size -= consumed;
                info->nVidStdBufFull -= consumed;
                if (d.size == 0) {
                    if (pictures > 0)
                        --pictures;
                    if (ReadNextVAUDescriptor() != 0 && d.size == 0)
                        m_bAngleVideoEnded[angle] = 1;
                    else if (info->nPicturesDone >= info->nTotalPictures && d.size == 0)
                        m_bAngleVideoEnded[angle] = 1;
                }
            }
        }
        info->nNumBytesWritten += kPackSize;
        UpdateNextCycles();
        return;
    }
    if (stream > MAX_NUM_AUDIO)
        return;
    const uint32_t k = stream - 1u;
    const uint32_t format = m_nAudioStreamID[k];
    uint32_t payload = 0;
    switch (format) {
    case 0x180:
        payload = 2016;
        break;
    case 0x188:
        payload = std::min<uint32_t>(m_nAudioPacketSize[k], 2016);
        break;
    case 0x190:
        payload = 2020;
        break;
    case 0x1A0:
        payload = std::min<uint32_t>(m_nSizePCMAudioPacketData[k], 2013);
        break;
    case 0x1C0:
        payload = 2020;
        break;
    default:
        throw CStdException(MEDIA_NOT_SUPPORTED_ERR);
    }
    _AudioAccessUnitDescriptor& unit = m_AAUList[k];
    uint64_t firstTime = unit.pts;
    uint64_t currTime = unit.pts;
    uint16_t firstAU = 1;
    uint64_t frameID = 0;
    auto& readSizes = *m_apNextAAUSizeList[k];
    if (!readSizes.empty() && readSizes.back() == unit.size && m_nFramesInPacket[k] == 0) {
        ++m_nFramesInPacket[k];
        frameID = unit.auID;
    }
    uint32_t shortfall = 0;
    if (m_nEOVAudioPayload[k] >= payload) {
        m_nEOVAudioPayload[k] -= payload;
    } else if (m_nEOVAudioPayload[k] != 0) {
        shortfall = payload - m_nEOVAudioPayload[k];
        payload = m_nEOVAudioPayload[k];
        m_nEOVAudioPayload[k] = 0;
        firstAU = 0;
    }
    const uint32_t nID = k;
    MuxerAssertOrThrow(m_ABufFullList[nID] >= (m_nNumPrivateDataInPacket[nID] + m_nAudioPacketSize[nID]),
                       kDVDMuxerOutputSource);
    m_ABufFullList[k] = uint16_t(m_ABufFullList[k] > m_nNumPrivateDataInPacket[k]
                                     ? m_ABufFullList[k] - m_nNumPrivateDataInPacket[k]
                                     : 0);
    uint8_t endFlag = 0;
    const uint8_t vobStart = m_nPacketsInVOB[k] == 0;
    // MPEG audio: the first frame whose time reaches the end of the angle's VOBU before begins a pack
    // of its own, so a pack is closed early before it (the rest is padding) and it opens the next.
    const bool mpeg = format == 0x1C0;
    bool crossed = false;
    std::deque<uint64_t>& vobuEnds = m_pVobFile->FinishedVOBUEndTimes(angle);
    const auto completeUnit = [&] {
        if (audioVOBUStream && pictures > 0)
            --pictures;
        if (ReadNextAUDescriptor(stream) != 0)
            endFlag = 1;
    };
    uint32_t left = payload;
    while (left) {
        if (unit.size > left) {
            const uint32_t nBytesOut = left;
            MuxerAssertOrThrow(m_ABufFullList[nID] >= nBytesOut, kDVDMuxerOutputSource);
            unit.size -= left;
            m_ABufFullList[k] = uint16_t(m_ABufFullList[k] - left);
            left = 0;
        } else if (unit.size == left) {
            MuxerAssertOrThrow(m_ABufFullList[nID] >= m_AAUList[nID].size, kDVDMuxerOutputSource);
            m_ABufFullList[k] = uint16_t(m_ABufFullList[k] - left);
            unit.size = 0;
            left = 0;
            const bool wasDone = m_bAudioDone[k] != 0;
            completeUnit();
            if (wasDone)
                endFlag = 1;
            if ((format == 0x188 || format == 0x1A0) && unit.size < m_nSamplesPerFrame[k] && !endFlag)
                m_nIncompleteSize[k] = uint16_t(m_nSamplesPerFrame[k] - unit.size);
            // The frame that reaches the VOBU's end begins the next pack as it is.
            if (mpeg && !endFlag && MuxerPackRules::TakeReachedVOBUEnd(vobuEnds, unit.pts))
                crossed = !vobStart;
        } else {
            if (m_nFramesInPacket[k] == 0)
                firstAU = uint16_t(unit.size + 1);
            MuxerAssertOrThrow(m_ABufFullList[nID] >= m_AAUList[nID].size, kDVDMuxerOutputSource);
            m_ABufFullList[k] = uint16_t(m_ABufFullList[k] - unit.size);
            left -= uint32_t(unit.size);
            unit.size = 0;
            const bool wasDone = m_bAudioDone[k] != 0;
            if (!wasDone)
                completeUnit();
            if (wasDone || endFlag) {
                endFlag = 1;
                currTime = unit.pts;
                m_nEOVAudioPayload[k] = 0;
                shortfall += left;
                payload -= left;
                left = 0;
                break;
            }
            if (m_nIncompleteSize[k] != 0)
                throw CStdException(AUDIO_INPUTFILE_READ_ERR);
            // A stream's first pack in the VOB keeps its frames (it carries the buffer extension).
            if (mpeg && MuxerPackRules::TakeReachedVOBUEnd(vobuEnds, unit.pts) && !vobStart) {
                crossed = true;
                // The bytes left unfilled are padding; an end-of-VOB limit gets them back.
                if (m_nEOVAudioPayload[k] != 0)
                    m_nEOVAudioPayload[k] += left;
                shortfall += left;
                payload -= left;
                left = 0;
                break;
            }
            if (m_nFramesInPacket[k] == 0) {
                firstTime = unit.pts;
                frameID = unit.auID;
            }
            ++m_nFramesInPacket[k];
            currTime = unit.pts;
        }
    }
    MuxerAssertOrThrow(m_apNextAAUSizeList2[nID]->size(), kDVDMuxerOutputSource);
    m_apNextAAUSizeList2[k]->back() += m_nNumPrivateDataInPacket[k];
    m_pVobFile->SaveNonVideoPacks(uint8_t(m_nNumAngleFiles > 1 && angle == 0));
    switch (format) {
    case 0x1A0: {
        const uint32_t nDataOut = 2013;
        MuxerAssertOrThrow(nDataOut >= m_nSizePCMAudioPacketData[nID], kDVDMuxerOutputSource);
        uint32_t data = m_nSizePCMAudioPacketData[k] - shortfall;
        uint32_t nPadding = 2013 + shortfall - m_nSizePCMAudioPacketData[k];
        if (endFlag)
            MuxerPackRules::FinishShortLastFrame(data, nPadding, m_nIncompleteSize[k], m_nSamplesPerFrame[k],
                                                 kDVDMuxerOutputSource);
        if (!vobStart) {
            if (m_nPCMFirstFrameIDInVOB[k])
                frameID = frameID > m_nPCMFirstFrameIDInVOB[k] ? frameID - m_nPCMFirstFrameIDInVOB[k] : 0;
        } else {
            MuxerAssertOrThrow(nPadding >= 3, kDVDMuxerOutputSource);
            nPadding -= 3;
            if (frameID)
                m_nPCMFirstFrameIDInVOB[k] = frameID;
            frameID = 0;
        }
        AUDIO_PKT_WRITE_FUNC_PARAM_STRUCT param;
        FillFuncParamStruct(&param, uint16_t(k), uint16_t(data), firstTime, currTime, uint16_t(nPadding), vobStart,
                            endFlag, frameID);
        m_pVobFile->WritePCMAudioPacket(&param);
        m_nFramesInPacket[k] = 0;
        break;
    }
    case 0x1C0:
    case 0x180: {
        uint32_t pad = shortfall;
        if (vobStart) {
            if (unit.size == 0 && m_bAudioDone[k] && pad > 2) {
                pad -= 3;
            } else {
                // Three bytes make room for the buffer-size extension and go to the next packet.
                unit.size += 3;
                m_ABufFullList[k] = uint16_t(m_ABufFullList[k] >= 3 ? m_ABufFullList[k] - 3 : 0);
            }
        }
        if (format == 0x1C0)
            m_pVobFile->WriteMPEG1AudioPacket(uint8_t(k), firstTime, currTime, uint16_t(pad), m_nFramesInPacket[k],
                                              vobStart, vobStart ? 0 : endFlag);
        else
            m_pVobFile->WriteAC3AudioPacket(uint8_t(k), firstTime, currTime, uint16_t(pad), m_nFramesInPacket[k],
                                            firstAU, vobStart, vobStart ? 0 : endFlag);
        // A frame held back for the next pack begins there.
        m_nFramesInPacket[k] = crossed ? 1 : 0;
        break;
    }
    case 0x188: {
        const uint32_t nDataOut = 2016;
        MuxerAssertOrThrow(nDataOut >= m_nAudioPacketSize[nID], kDVDMuxerOutputSource);
        const uint32_t data = m_nAudioPacketSize[k] - shortfall;
        uint32_t nPadding = 2016 + shortfall - m_nAudioPacketSize[k];
        if (vobStart) {
            MuxerAssertOrThrow(nPadding >= 3, kDVDMuxerOutputSource);
            nPadding -= 3;
        }
        m_pVobFile->WriteDTSAudioPacket(uint8_t(k), data, firstTime, currTime, uint16_t(nPadding),
                                        m_nFramesInPacket[k], firstAU, vobStart, vobStart ? 0 : endFlag);
        m_nFramesInPacket[k] = 0;
        break;
    }
    default:
        throw CStdException(NOT_IMPLEMENTED_ERR);
    }
    ++m_nPacketsInVOB[k];
    info->nNumBytesWritten += kPackSize;
    UpdateNextCycles();
}

void CDVDMuxer::UpdateReferenceFrames()
{
    const uint16_t angle = m_nCurrAngleID;
    VIDEO_MUXINFO_STRUCT* info = angle < MAX_NUM_ANGLES ? m_pVideoMuxInfoArray[angle] : nullptr;
    MuxerAssertOrThrow(info && m_pVobFile, kDVDMuxerOutputSource);
    const _VideoAccessUnitDescriptor& d = info->rCurrVUDesc;
    const uint8_t bytesLeft = d.size != 0;
    if (d.numberOfFields == 1) {
        if (d.FrameType == 1)
            m_bFirstIFieldSeen = 1;
        if (d.auID % 2 == 0)
            return; // the pair completes at its second field
    }
    const auto record = [&](int k) {
        m_bRefPicFlags[k] = 1;
        m_bVOBURefPicFlags[k] = 1;
        if (k == 0)
            m_pVobFile->Set1stRefFrameAddr(angle, bytesLeft);
        else if (k == 1)
            m_pVobFile->Set2ndRefFrameAddr(angle, bytesLeft);
        else
            m_pVobFile->Set3rdRefFrameAddr(angle, bytesLeft);
    };
    if (m_bFirstIFieldSeen || d.FrameType == 1) {
        for (int k = 0; k < 3; ++k) {
            if (!m_bRefPicFlags[k]) {
                record(k);
                break;
            }
        }
    } else if (d.FrameType == 2) {
        if (!m_bRefPicFlags[0]) {
            // A P picture before any I picture of the VOBU only marks the first reference as seen.
            m_bRefPicFlags[0] = 1;
            m_bVOBURefPicFlags[0] = 1;
        } else if (!m_bRefPicFlags[1]) {
            record(1);
        } else if (!m_bRefPicFlags[2]) {
            record(2);
        }
    }
    m_bFirstIFieldSeen = 0;
}

void CDVDMuxer::UpdateSECFlag()
{
    VIDEO_MUXINFO_STRUCT* info = m_nCurrAngleID < MAX_NUM_ANGLES ? m_pVideoMuxInfoArray[m_nCurrAngleID] : nullptr;
    MuxerAssertOrThrow(info, kDVDMuxerOutputSource);
    _VideoAccessUnitDescriptor& d = info->rCurrVUDesc;
    const bool cellEnd = d.auID + 1 == info->nNextCellStartID ||
                         (d.gopInfo.gopEndPTS == info->dNextCellStartPTS &&
                          d.gopInfo.gopHeaderFirstPicID + d.gopInfo.gopSize == d.auID + 1);
    const bool last = !(info->nPicturesDone < info->nTotalPictures);
    if (!cellEnd && !last)
        return;
    if (m_bMixedAngleMuxing) {
        // A cell end inside the title goes on seamlessly into the next cell; the title's last picture
        // keeps the end code it asked for.
        if (!last)
            d.userData &= ~kSeqEndToAppend;
        return;
    }
    if (!last)
        return;
    // The stream's last picture ends the title: of a title that is an angle block as a whole, each
    // angle's last picture is the last one its viewer sees, and ends with the end code as well.
    d.userData |= kSeqEndToAppend;
}

void CDVDMuxer::OutputSavedPacks(NonVideoPackMap::iterator it)
{
    VIDEO_MUXINFO_STRUCT* info = m_nCurrAngleID < MAX_NUM_ANGLES ? m_pVideoMuxInfoArray[m_nCurrAngleID] : nullptr;
    MuxerAssertOrThrow(info && m_pVobFile, kDVDMuxerOutputSource);
    m_pVobFile->WriteSavedNonVideoPacks(it, uint8_t(it->first < info->nNumBytesWritten));
    UpdateNextCycles();
}

void CDVDMuxer::PushRestSavedNonVideoPacks()
{
    MuxerAssertOrThrow(m_pVobFile, kDVDMuxerOutputSource);
    if (m_pVobFile->GetNonVideoPackMap().empty())
        return;
    for (;;) {
        auto it = m_pVobFile->GetNextNonVideoPackPtr(m_nCurrAngleID);
        if (m_pVobFile->IsEndOfNonVideoPackInfoMap(it) || it->second->packType == NV_NAV_PACK)
            return;
        OutputSavedPacks(it);
    }
}

void CDVDMuxer::FillFuncParamStruct(AUDIO_PKT_WRITE_FUNC_PARAM_STRUCT* param, uint16_t stream, uint16_t dataBytes,
                                    uint64_t firstTime, uint64_t currTime, uint16_t stuffing, uint8_t vobStart,
                                    uint8_t endOfStream, uint64_t frameID)
{
    MuxerAssertOrThrow(param && stream < MAX_NUM_AUDIO, kDVDMuxerOutputSource);
    const uint16_t nID = stream;
    const MuxerPackRules::LPCMLayout layout = MuxerPackRules::BeginLPCMPacketRecord(
        *param, m_aAudioAttributeList[nID].get(),
        {m_nAudioSubstreamNum[nID], uint8_t(stream), dataBytes, stuffing, vobStart, endOfStream,
         m_bAudioWordSwap[nID] != 0, firstTime, currTime},
        kDVDMuxerOutputSource);
    const uint32_t frame = layout.frameSamples;
    const uint32_t L = m_nPCMLeftoverSamples[nID];
    const MuxerPackRules::LPCMFrameCount frames =
        MuxerPackRules::CountLPCMFrames(dataBytes, layout.bitsPerSample, layout.channels, frame, L);
    const uint32_t s = frames.samples;
    const uint32_t t = frames.whole;
    if (t > 0) {
        param->firstAU = frames.firstAU;
        m_nPCMLeftoverSamples[nID] = frames.leftOver;
        param->frameNum = uint8_t(frameID % 20);
        m_nPCMLastFrameNum[nID] = m_nPCMFirstFrameNum[nID] + t;
        MuxerAssertOrThrow(m_nPCMLastFrameNum[nID] > m_nPCMFirstFrameNum[nID], kDVDMuxerOutputSource);
        param->frameCount = m_nFramesInPacket[nID];
        ++m_nPCMFirstFrameNum[nID];
    } else {
        param->frameCount = L ? 0 : 1;
        param->firstAU = L ? 0 : 4;
        const uint32_t s2 = L < s ? s - L : s;
        m_nPCMLeftoverSamples[nID] = uint16_t(s2 ? (s2 - s2 % frame) % s2 : 0);
        param->frameNum = 31;
        m_nPCMLastFrameNum[nID] = m_nPCMFirstFrameNum[nID];
    }
}

void CDVDMuxer::UpdateNextCycles()
{
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[m_nCurrAngleID];
    MuxerAssertOrThrow(info, kDVDMuxerOutputSource);
    if (!m_bAngleVideoEnded[m_nCurrAngleID]) {
        const uint64_t R = info->rCurrVUDesc.size;
        uint64_t d = 0;
        uint64_t c = R;
        if (R > 2011) {
            d = (R - 2012) / 2025;
            c = (R - 2012) % 2025;
        }
        info->nVideoArrival =
            uint64_t(double(info->nNumBytesWritten + 2048 + d * 2048 + c + 19) * 27000000.0 / m_dMuxRate);
    }
    const uint32_t numAudio = uint32_t(std::min<size_t>(m_AudioAssetList.size(), MAX_NUM_AUDIO));
    for (uint32_t k = 0; k < numAudio; ++k)
        if (!m_bAudioDone[k] || m_AAUList[k].size)
            DeliveryTime(m_dFirstAudioDeliveryList, k) =
                double(info->nNumBytesWritten + m_AAUList[k].size + 2065) * 27000000.0 / m_dMuxRate;
}

void CDVDMuxer::OutputPadding()
{
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[m_nCurrAngleID];
    MuxerAssertOrThrow(info, kDVDMuxerOutputSource);
    ++info->nNumSkippedPacks;
    info->nNumBytesWritten += kPackSize;
    UpdateNextCycles();
}

void CDVDMuxer::OutputPaddingFor96kPCMAudio()
{
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[m_nCurrAngleID];
    MuxerAssertOrThrow(info, kDVDMuxerOutputSource);
    ++info->nNumSkippedPacks;
    const uint32_t numAudio = uint32_t(std::min<size_t>(m_AudioAssetList.size(), MAX_NUM_AUDIO));
    int32_t chosen = -1;
    uint64_t highest = 0;
    for (uint32_t k = 0; k < numAudio; ++k) {
        if (m_bAudioDone[k] && m_AAUList[k].size == 0)
            continue;
        const uint64_t rate = m_aAudioAttributeList[k] ? uint64_t(m_aAudioAttributeList[k]->bitRate) : 0;
        if (chosen < 0 || rate > highest) {
            chosen = int32_t(k);
            highest = rate;
        }
    }
    if (chosen < 0) {
        info->nNumBytesWritten += kPackSize;
        return;
    }
    const auto& pts = *m_apNextAAUPTSList[chosen];
    const auto& sizes = *m_apNextAAUSizeList2[chosen];
    if (pts.empty()) {
        info->nNumBytesWritten += kPackSize;
    } else if (uint32_t(m_ABufFullList[chosen]) + sizes.front() >= m_nAudioPacketBufBytes[chosen]) {
        const uint64_t at = SCR2NumBytesWritten(double(pts.front()) + 9600.0);
        if (at > info->nNumBytesWritten && at < info->nNumBytesWritten + kPackSize)
            info->nNumBytesWritten = at;
        else
            info->nNumBytesWritten += 448;
    } else {
        info->nNumBytesWritten += 448;
    }
    UpdateNextCycles();
}

void CDVDMuxer::OutputLeftOverAudioAUData()
{
    const uint32_t numAudio = uint32_t(std::min<size_t>(m_AudioAssetList.size(), MAX_NUM_AUDIO));
    uint64_t dMinPTS = UINT64_MAX;
    uint32_t count = 0;
    for (uint32_t k = 0; k < numAudio; ++k) {
        if (m_AAUList[k].size == 0)
            continue;
        dMinPTS = std::min<uint64_t>(dMinPTS, m_AAUList[k].pts);
        ++count;
    }
    if (count == 0)
        return;
    MuxerAssertOrThrow(dMinPTS < UINT64_MAX, kDVDMuxerOutputSource);
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[m_nCurrAngleID];
    MuxerAssertOrThrow(info, kDVDMuxerOutputSource);
    for (uint32_t k = 0; k < numAudio; ++k) {
        const uint32_t remaining = uint32_t(m_AAUList[k].size);
        if (remaining == 0)
            continue;
        AdjustLastAudioPackSCR(dMinPTS, m_nCurrAngleID, count);
        const uint64_t t = m_AAUList[k].pts;
        switch (m_nAudioStreamID[k]) {
        case 0x1C0:
            m_pVobFile->WriteMPEG1AudioPacket(uint8_t(k), t, t, uint16_t(2020 - remaining), 0, 0, 1);
            break;
        case 0x180:
            m_pVobFile->WriteAC3AudioPacket(uint8_t(k), t, t, uint16_t(2016 - remaining), 0, 1, 0, 1);
            break;
        case 0x1A0: {
            const uint32_t data = remaining + m_nIncompleteSize[k];
            AUDIO_PKT_WRITE_FUNC_PARAM_STRUCT param;
            FillFuncParamStruct(&param, uint16_t(k), uint16_t(data), t, t, uint16_t(2013 - data), 0, 1, 0);
            m_pVobFile->WritePCMAudioPacket(&param);
            break;
        }
        case 0x188:
            m_pVobFile->WriteDTSAudioPacket(uint8_t(k), remaining + m_nIncompleteSize[k], t, t,
                                            uint16_t(2016 - remaining), 0, 1, 0, 1);
            break;
        default:
            throw CStdException(NOT_IMPLEMENTED_ERR);
        }
        m_AAUList[k].size = 0;
        info->nNumBytesWritten += kPackSize;
    }
}

// ---- Subpicture queue and schedule ----

bool CDVDMuxer::IsSPDataAvailable()
{
    return QuerySubPicDataFeedQSize() != 0;
}

bool CDVDMuxer::IsSPMultiplexable()
{
    const VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[m_nCurrAngleID];
    MuxerAssertOrThrow(info, kDVDMuxerOutputSource);
    const SP_SCHEDULE schedule = GetSPSchedule();
    if (schedule.nextMuxTime == kNoSubPicTime)
        return false;
    // Both sides in 90 kHz: the VOBU end is a 27 MHz time.
    return info->nVobuEndTime / 300 >= schedule.nextMuxTime;
}

SP_SCHEDULE CDVDMuxer::GetSPSchedule()
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    return SP_SCHEDULE{m_nNextSPMuxTime, m_nNextSPProgramNum, m_nNumSPUnitsDue};
}

uint32_t CDVDMuxer::GetNumSPPacksToBeOut(double time90)
{
    const SP_SCHEDULE schedule = GetSPSchedule();
    if (time90 >= double(schedule.nextMuxTime) && SubPicMayGoNow(schedule.nextProgramNum))
        return schedule.numUnitsDue;
    return 0;
}

int32_t CDVDMuxer::PopSubPicData()
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    if (m_SubPicQueue.empty())
        return 0;
    m_SubPicOutQueue.push_back(m_SubPicQueue.begin()->second);
    m_SubPicOutBytes.add(*m_SubPicQueue.begin()->second);
    m_SubPicQueue.erase(m_SubPicQueue.begin());
    return 1;
}

void CDVDMuxer::OutputSubPicData()
{
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[m_nCurrAngleID];
    MuxerAssertOrThrow(info && m_pVobFile, kDVDMuxerOutputSource);
    // The feeder only adds units and only this thread removes them: a unit stays valid once it has
    // been looked up under the lock. The first unit of the queue goes on, or, while its stream's
    // decoder buffer or ten-pack window makes it wait, the next unit of its cell that may go.
    AUX_DATA_FEED_STRUCT* unit = nullptr;
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(m_StatusMutex);
        if (!m_SubPicQueue.empty()) {
            queued = true;
            const AUX_DATA_FEED_STRUCT& first = *m_SubPicQueue.begin()->second;
            if (!MuxerPackRules::SubPicBufferHolds(m_SubPicOutBytes, first))
                m_bSPBufferWait = 1;
            const double scr = GetCurrMuxerSCR(m_nCurrAngleID);
            // The units that may go in the current cell (the next cell's too where playback runs on
            // into it); a first unit of a later cell, written when due as before, takes its own cell's.
            const bool now = SubPicMayGoNow(first.programNum);
            // A copy for spare room only where no other unit may go.
            for (const bool spare : {false, true}) {
                const auto it = MuxerPackRules::NextSubPicUnit(
                    m_SubPicQueue, m_SubPicOutBytes, now ? uint32_t(m_nCurProgramNum) + 1 : first.programNum,
                    [&](uint8_t stream) { return m_pVobFile->Is10_30RuleSatisfied(scr, stream); }, 64,
                    now && CanCarrySubPicIntoPreviousCell(), spare);
                if (it != m_SubPicQueue.end()) {
                    unit = it->second;
                    break;
                }
            }
        }
    }
    if (queued) {
        const uint8_t stream = unit ? uint8_t(unit->streamNum & 0xFF) : 0;
        MuxerAssertOrThrow(stream < MAX_NUM_SUBPIC, kDVDMuxerOutputSource);
        if (!unit) {
            if (m_pPackTrace)
                m_pPackTrace->push_back({'I', 0, info->nNumBytesWritten});
            info->nNumBytesWritten += kPackSize;
            return;
        }
        if (unit->chapterRepeat && !unit->writtenBytes && !PlanSpareRoomCopy(unit)) {
            UpdateNextSPMuxTime();
            OutputSubPicData();
            return;
        }
        m_pVobFile->SaveNonVideoPacks(uint8_t(m_nNumAngleFiles > 1 && m_nCurrAngleID == 0));
        if (m_pPackTrace)
            m_pPackTrace->push_back({'S', stream, info->nNumBytesWritten});
        m_pVobFile->WriteSubPicPackets(unit, m_bSPFirstPacketInVOB[stream]);
        m_bSPFirstPacketInVOB[stream] = 0;
        info->nNumBytesWritten += kPackSize;
        if (unit->writtenBytes == unit->dataSize) {
            m_bSPBufferWait = 0;
            // The feeder may have queued an earlier unit meanwhile: move this one, not the first.
            std::lock_guard<std::mutex> lock(m_StatusMutex);
            for (auto it = m_SubPicQueue.begin(); it != m_SubPicQueue.end(); ++it) {
                if (it->second == unit) {
                    m_SubPicOutQueue.push_back(unit);
                    m_SubPicOutBytes.add(*unit);
                    m_SubPicQueue.erase(it);
                    break;
                }
            }
        }
    }
    UpdateNextSPMuxTime();
    UpdateNextCycles();
    if (m_bSPMultiplexable)
        m_bSPMultiplexable = IsSPMultiplexable();
}

void CDVDMuxer::RepeatCarriedSubPictures()
{
    // Playback that starts at a cell (a chapter chosen from a menu, a chapter skip) reads nothing of
    // the cell before: a unit whose packs went there reaches such a player only as a copy in its own
    // cell. The copy is shown the whole pictures later that its packs need, one at least, so that no
    // two units of a stream share a time (PlanSpareRoomCopy); its display ends when the unit's does,
    // so that playback running on into the cell shows the same subtitle on as before.
    if (!m_bDelayFirstCellSubPictures || !CanCarrySubPicIntoPreviousCell() || m_nCurProgramNum == 0 || !m_pVobFile ||
        !m_nTicksPerFrameIn90kHz)
        return;
    const uint32_t cell = uint32_t(m_nCurProgramNum) + 1;
    const uint64_t frame = m_nTicksPerFrameIn90kHz;
    const uint64_t start = uint64_t(std::max(0.0, m_dProgramStartTime90));
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(m_StatusMutex);
        std::vector<const AUX_DATA_FEED_STRUCT*> carried;
        for (const AUX_DATA_FEED_STRUCT* unit : m_SubPicOutQueue)
            if (unit && unit->programNum == cell && !unit->chapterRepeat)
                carried.push_back(unit);
        for (const auto& [time, unit] : m_SubPicQueue)
            if (unit->programNum == cell && unit->writtenBytes && !unit->chapterRepeat)
                carried.push_back(unit);
        std::stable_sort(carried.begin(), carried.end(),
                         [](const AUX_DATA_FEED_STRUCT* a, const AUX_DATA_FEED_STRUCT* b) { return a->time < b->time; });
        // The units due by `needed` went ahead for want of time: their copies are due no earlier than
        // their packs can arrive from the cell's start. The later ones went ahead because the
        // multiplex had room. Every copy takes only room no other unit wants: a title at its rate
        // limit (the check before the encode counts each unit once) has none to give a copy priority,
        // which made the video late. The cell's start on the units' clock: their times lie the first
        // picture's time stamp before the multiplex's clock.
        const uint64_t first = m_pVobFile->FirstVideoFramePTS90();
        const uint64_t needed = MuxerPackRules::SubPicCarriedForTime(carried, m_SubPicQueue, cell,
                                                                     start > first ? start - first : 0, m_dMuxRate);
        for (const AUX_DATA_FEED_STRUCT* original : carried) {
            AuxDataPtr copy(CopyAuxDataFeedStruct(original));
            copy->writtenBytes = 0;
            copy->chapterRepeat = true;
            const uint64_t cue = original->time;
            copy->copiedTime = cue;
            // From a picture after its unit, or from the time its packs need from the cell's start.
            copy->time = cue <= needed ? MuxerPackRules::SubPicEarliestTime90(m_SubPicQueue, *copy, uint32_t(cue + frame),
                                                                              m_dMuxRate, uint32_t(frame), first, start)
                                       : cue + frame;
            m_RepeatedSubPictures.push_back({uint8_t(original->streamNum & 0x1F), cue, 0});
            m_SubPicQueue.emplace(uint32_t(copy->time), copy.get());
            copy.release();
            queued = true;
        }
    }
    if (queued)
        UpdateNextSPMuxTime();
}

bool CDVDMuxer::CopyKeepsStreamOrder(const AUX_DATA_FEED_STRUCT& copy, uint64_t cue, uint64_t at) const
{
    // The copy of the unit at `cue` goes as the stream's next unit, shown at `at`: no later unit of its
    // stream has gone yet or begun, nor falls due by then.
    const uint32_t stream = copy.streamNum & 0x1F;
    const auto later = [&](const AUX_DATA_FEED_STRUCT* other, bool gone) {
        return other && other != &copy && (other->streamNum & 0x1F) == stream && other->time > cue &&
               (gone || other->writtenBytes || other->time <= at);
    };
    for (const AUX_DATA_FEED_STRUCT* other : m_SubPicOutQueue)
        if (later(other, true))
            return false;
    for (const auto& [time, other] : m_SubPicQueue)
        if (later(other, false))
            return false;
    return true;
}

bool CDVDMuxer::PlanSpareRoomCopy(AUX_DATA_FEED_STRUCT* unit)
{
    // Shown when its packs have arrived even if they find no more room than this one (a quarter of
    // the share the lead counts on), a whole number of pictures after its unit, one at least.
    const uint64_t frame = m_nTicksPerFrameIn90kHz ? m_nTicksPerFrameIn90kHz : 3003;
    const uint64_t cue = unit->copiedTime;
    const uint32_t packs = MuxerPackRules::SubPicPacksLeft(unit->dataSize, 0);
    const uint64_t lead = MuxerPackRules::SubPicLeadTicks90(packs, packs > 10 ? (packs - 1) / 10 : 0, m_dMuxRate);
    const uint64_t arrival = uint64_t(std::max(0.0, GetCurrMuxerSCR(m_nCurrAngleID) / 300.0)) + 4 * lead;
    const uint64_t first = m_pVobFile->FirstVideoFramePTS90();
    uint64_t at = std::max<uint64_t>(unit->time, cue + frame);
    if (arrival > at + first)
        at = cue + (arrival - first - cue + frame - 1) / frame * frame;
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    const uint32_t stream = unit->streamNum & 0x1F;
    const bool fits = double(at * 300 + m_nVideoStartDelay) < m_dVideoEndPTS && CopyKeepsStreamOrder(*unit, cue, at) &&
                      MuxerPackRules::ShiftSubPicDisplayTimes(unit->data, unit->dataSize, at - cue);
    for (auto it = m_SubPicQueue.begin(); it != m_SubPicQueue.end(); ++it) {
        if (it->second != unit)
            continue;
        m_SubPicQueue.erase(it);
        break;
    }
    if (!fits) {
        FreeAuxDataFeedStruct(unit);
        return false;
    }
    for (REPEATED_SUBPICTURE& repeated : m_RepeatedSubPictures)
        if (repeated.stream == stream && repeated.time90 == cue)
            repeated.delay90 = at - cue;
    unit->time = at;
    m_SubPicQueue.emplace(uint32_t(at), unit);
    return true;
}

bool CDVDMuxer::SubPicMayGoNow(uint32_t program) const
{
    return MuxerPackRules::SubPicMayGoIn(program, uint32_t(m_nCurProgramNum) + 1, CanCarrySubPicIntoPreviousCell());
}

bool CDVDMuxer::CanSendSubPicEarly()
{
    if (!m_pVobFile)
        return false;
    // A unit goes in its own cell or, where playback runs on into its cell, in the cell before; never
    // after the video, and only while its stream's decoder buffer holds it and its ten-pack window
    // allows a pack.
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    const double scr = GetCurrMuxerSCR(m_nCurrAngleID);
    const auto it = MuxerPackRules::NextSubPicUnit(
        m_SubPicQueue, m_SubPicOutBytes, uint32_t(m_nCurProgramNum) + 1,
        [&](uint8_t stream) { return m_pVobFile->Is10_30RuleSatisfied(scr, stream); }, 64,
        CanCarrySubPicIntoPreviousCell());
    return it != m_SubPicQueue.end() && double(uint64_t(it->second->time) * 300 + m_nVideoStartDelay) < m_dVideoEndPTS;
}

void CDVDMuxer::FillVOBUWithSubPictures()
{
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[m_nCurrAngleID];
    MuxerAssertOrThrow(info && m_pVobFile, kDVDMuxerOutputSource);
    // The clock would jump from the VOBU's last pack to the VOBU's end: the time between carries the
    // subpicture packs that may go or are due.
    while (info->nNumBytesWritten + kPackSize <= info->nMaxNumBytesWritten) {
        const SP_SCHEDULE schedule = GetSPSchedule();
        const double t90 = double(info->nNumBytesWritten) * 27000000.0 / m_dMuxRate / 300.0;
        const bool due = t90 >= double(schedule.nextMuxTime) && SubPicMayGoNow(schedule.nextProgramNum);
        if (!due && !CanSendSubPicEarly())
            break;
        const uint64_t before = info->nNumBytesWritten;
        OutputSubPicData();
        if (info->nNumBytesWritten == before)
            break;
    }
}

void CDVDMuxer::NoteLateSubPicture(const AUX_DATA_FEED_STRUCT& unit)
{
    if (m_LateSubPicture.cause != LATE_SUBPICTURE::kNone)
        return;
    m_LateSubPicture.stream = uint8_t(unit.streamNum & 0x1F);
    m_LateSubPicture.time90 = unit.time;
    // The lead the unit's own packs and those due with it needed, against the time its cell gave them.
    uint64_t packs = 0;
    {
        std::lock_guard<std::mutex> lock(m_StatusMutex);
        for (const auto& [time, queued] : m_SubPicQueue)
            if (time <= unit.time)
                packs += MuxerPackRules::SubPicPacksLeft(queued->dataSize, queued->writtenBytes);
    }
    const double lead = double(MuxerPackRules::SubPicLeadTicks90(packs, 0, m_dMuxRate));
    // The unit could begin at its own cell's start, or at the previous cell's where it may go there.
    const bool inOwnCell = unit.programNum == uint32_t(m_nCurProgramNum) + 1;
    const double from = inOwnCell && m_nCurProgramNum > 0 && CanCarrySubPicIntoPreviousCell()
                            ? m_dPrevProgramStartTime90
                            : m_dProgramStartTime90;
    if (m_bSPBufferWait)
        m_LateSubPicture.cause = LATE_SUBPICTURE::kBuffer;
    else if (double(unit.time) - lead < from)
        m_LateSubPicture.cause = LATE_SUBPICTURE::kCellStart;
    else
        m_LateSubPicture.cause = LATE_SUBPICTURE::kRate;
}

void CDVDMuxer::OutputLeftSubpicData()
{
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[m_nCurrAngleID];
    MuxerAssertOrThrow(info && m_pVobFile, kDVDMuxerOutputSource);
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    // A copy for a player that starts at a chapter that has not begun by the video's end is not sent.
    for (auto it = m_SubPicQueue.begin(); it != m_SubPicQueue.end();) {
        if (!it->second->chapterRepeat || it->second->writtenBytes) {
            ++it;
            continue;
        }
        for (REPEATED_SUBPICTURE& repeated : m_RepeatedSubPictures)
            if (repeated.stream == (it->second->streamNum & 0x1F) && repeated.time90 == it->second->copiedTime)
                repeated.delay90 = 0;
        FreeAuxDataFeedStruct(it->second);
        it = m_SubPicQueue.erase(it);
    }
    while (!m_SubPicQueue.empty()) {
        AUX_DATA_FEED_STRUCT* unit = m_SubPicQueue.begin()->second;
        if (!(double(uint64_t(unit->time) * 300 + m_nVideoStartDelay) < m_dVideoEndPTS))
            break;
        const uint8_t stream = uint8_t(unit->streamNum & 0xFF);
        MuxerAssertOrThrow(stream < MAX_NUM_SUBPIC, kDVDMuxerOutputSource);
        const bool firstPacket = unit->writtenBytes == 0;
        m_pVobFile->WriteSubPicPackets(unit, m_bSPFirstPacketInVOB[stream]);
        info->nNumBytesWritten += kPackSize;
        if (firstPacket)
            m_bSPFirstPacketInVOB[stream] = 0;
        if (unit->writtenBytes == unit->dataSize) {
            m_SubPicOutQueue.push_back(unit);
            m_SubPicOutBytes.add(*unit);
            m_SubPicQueue.erase(m_SubPicQueue.begin());
            break;
        }
    }
}

void CDVDMuxer::CleanSPAuxDataStructs()
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    for (auto& [time, item] : m_SubPicQueue)
        FreeAuxDataFeedStruct(item);
    m_SubPicQueue.clear();
    for (AUX_DATA_FEED_STRUCT* item : m_SubPicOutQueue)
        FreeAuxDataFeedStruct(item);
    m_SubPicOutQueue.clear();
    m_SubPicOutBytes.clear();
}

void CDVDMuxer::CleanPCIAuxDataStructs()
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    for (auto& [program, pci] : m_PCIFeedMap)
        delete pci;
    m_PCIFeedMap.clear();
}

// ---- Highlight records ----

void CDVDMuxer::UpdatePCIInfoMap()
{
    if (m_PCIFeedMap.empty())
        return;
    MuxerAssertOrThrow(m_rCellPCIStructForAngles.size(), kDVDMuxerOutputSource);
    auto first = m_PCIFeedMap.begin();
    if (first->first != uint32_t(m_nCurProgramNum) + 1)
        return; // the angles keep the record applied last
    m_nCurrPCIProgramNum = first->first;
    for (PCI_STRUCT* pci : m_rCellPCIStructForAngles)
        if (pci)
            *pci = *first->second;
    delete first->second;
    m_PCIFeedMap.erase(first);
}

uint8_t CDVDMuxer::GetPCICell_VOBU_CAT() const
{
    return m_APSLevels[m_nCurProgramNum & 0xFF];
}

// ---- Caption elements ----

CC_DATA_INSERT_HELPER_STRUCT* CDVDMuxer::CreateCCDataInsertTElement(uint32_t size)
{
    auto* element = new (std::nothrow) CC_DATA_INSERT_HELPER_STRUCT();
    if (!element)
        return nullptr;
    element->data = static_cast<uint8_t*>(std::calloc(size ? size : 1, 1));
    if (!element->data) {
        delete element;
        return nullptr;
    }
    element->length = size;
    return element;
}

void CDVDMuxer::CleanCCDataInsertStruct(CC_DATA_INSERT_HELPER_STRUCT* element)
{
    if (!element)
        return;
    std::free(element->data);
    delete element;
}

// ---- The navigation pack of a VOBU ----

int32_t CDVDMuxer::CreateNAVPack()
{
    const uint16_t angle = m_nCurrAngleID;
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES && m_pVideoMuxInfoArray[angle] && m_pVobFile, kDVDMuxerOutputSource);
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[angle];
    _VideoAccessUnitDescriptor& d = info->rCurrVUDesc;
    const uint64_t type = d.userData & kPresentationTypeMask;
    if (type == EMPTY_IMG_PRESENTATION_TYPE) {
        if (angle == 0 && d.pts == d.gopInfo.gopStartPTS) {
            d.userData &= kStillPresentationType;
            ++info->nPicturesDone;
        }
        return m_pVobFile->WriteNAVPack();
    }
    if (type == 0) {
        const int32_t result = m_pVobFile->WriteNAVPack();
        if (result == int32_t(EMPTY_IMG_PRESENTATION_TYPE))
            return result;
        ++info->nVobuNumber;
        m_bTitleMuxActive = m_bTitleMux;
        return result;
    }
    // A still: its VOBUs go on until the end of its GOP.
    int32_t result = 0;
    if (info->nVobuEndTime < d.gopInfo.gopEndPTS ||
        (info->nVobuEndTime == d.gopInfo.gopEndPTS && !m_bAngleVideoEnded[angle])) {
        result = m_pVobFile->WriteNAVPack();
        ++info->nVobuNumber;
    }
    if (m_bTitleMux)
        m_bTitleMuxActive = 0;
    if (d.size == 0)
        d.pts = info->nVobuEndTime;
    if (d.pts < d.gopInfo.gopEndPTS)
        return result;
    return ReadNextVAUDescriptor();
}
