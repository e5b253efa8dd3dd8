// The HD copy multiplexer's pack output: one 2048-byte pack of the stream the VOBU generation chose.
// A video pack carries the rest of the current picture and goes on with the following pictures until
// it is full or must close early (before an I-picture, at the VOBU's end, when a subpicture falls
// due, around the sequence end code); an audio pack carries as much of the slot's queued frames as
// fits, with the frame count and first-unit pointer of its coding. Every pack moves the current
// angle's byte clock on by 2048.
#include "HDMuxer/HD_DVDMuxer.h"

#include "HDMuxer/HDVOBFile.h"
#include "Muxer/MuxerAssert.h"
#include "Muxer/MuxerPackRules.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {
constexpr const char* kHDMuxerPacksSource = "HDMuxer/HD_DVDMuxer";
constexpr uint32_t kHDFirstVideoPayload = 2012; // an angle's first video pack of a VOB: PTS, DTS, extension
constexpr uint32_t kHDVideoPayload = 2025;
constexpr uint8_t kHDStampsNone = 0;
constexpr uint8_t kHDStampsPTSAndDTS = CHDPackFormat::kPTSAndDTS;
constexpr uint32_t kHDTimeStampBytes = 10;
constexpr uint64_t kHDPackBytes = 2048;
} // namespace

// ---- Video ----

void CHD_DVDMuxer::WriteVideoPacket(uint32_t status, uint32_t payload, uint32_t stuffing, uint8_t kind,
                                    uint8_t extension)
{
    MuxerAssertOrThrow(m_pVOBFile, kHDMuxerPacksSource);
    HD_PACK_DATA_ADDR_STRUCT data = MuxerPackRules::VideoPacketRecord(status, payload, kHDMuxerPacksSource);
    m_pVOBFile->WriteVideoPacket(&data, stuffing, kind, extension);
}

void CHD_DVDMuxer::OutputVideoPack(int32_t& count)
{
    const uint16_t angle = m_nCurrAngleID;
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(angle);
    MuxerAssertOrThrow(m && m_pVOBFile, kHDMuxerPacksSource);
    _VideoAccessUnitDescriptor& d = m->rCurrVUDesc;
    uint32_t cap = m->nNextVideoPackPayload;
    m->nNextVideoPackPayload = kHDVideoPayload;
    const uint64_t size = d.size;
    const uint32_t status = GetSeqEndCodeStatus(angle);
    const bool started = size != m->nCurrVAUFullSize;

    if (cap < size) {
        // The picture fills this pack and goes on.
        uint32_t n = cap;
        uint32_t z = 0;
        uint8_t kind = kHDStampsNone;
        const uint8_t ext = cap == kHDFirstVideoPayload ? 1 : 0;
        if (ext) {
            kind = kHDStampsPTSAndDTS;
        } else if (started || d.FrameType != 1) {
            // The packet with the picture's blanked last four bytes carries at least four of it.
            if (status == MuxerPackRules::kBlankOwnEndCode && size - cap <= 4) {
                n = cap - 4;
                z = 4;
            }
        } else {
            // An I-picture starts here: its PTS and DTS take ten bytes.
            kind = kHDStampsPTSAndDTS;
            n = cap - kHDTimeStampBytes;
            if (status == MuxerPackRules::kBlankOwnEndCode && size - n <= 4) {
                n = cap - kHDTimeStampBytes - 4;
                z = 4;
            }
        }
        WriteVideoPacket(0, n, z, kind, ext);
        const uint32_t bytesout = n;
        MuxerAssertOrThrow(m_pVideoMuxInfoArray[m_nCurrAngleID]->nVidStdBufFull >= bytesout, kHDMuxerPacksSource);
        m->nVidStdBufFull -= bytesout;
        // The writer may have grown the picture by the headers and captions it put in front of it.
        d.size = d.size > n ? d.size - n : 0;
    } else {
        // The rest of the picture fits.
        uint8_t kind = kHDStampsNone;
        uint32_t n = uint32_t(size);
        uint32_t z = 0;
        bool captioned = false;
        if (!started) {
            if (d.FrameType == 1) {
                kind = kHDStampsPTSAndDTS;
                if (cap != kHDFirstVideoPayload) {
                    const uint32_t bytesout = cap;
                    MuxerAssertOrThrow(bytesout > 10, kHDMuxerPacksSource);
                    cap -= kHDTimeStampBytes;
                }
            }
            const auto& captions = m->rCCInsertQ;
            if (!captions.empty() && captions.front() && captions.front()->auID == uint32_t(d.auID)) {
                n += captions.front()->length;
                captioned = true;
                z = n < cap ? cap - n : 0;
            }
        }
        const bool allRead = m->nNextVAUID >= m->paramHeader.videoAttributes.totalFrames;
        if (allRead || !captioned) {
            ReadMoreVideoData(cap, n, count, kind, cap);
        } else {
            // The writer puts the caption bytes behind the picture's GOP header and grows the
            // picture by them, so the picture is charged after the write, once, with what the
            // packet carried: the picture and its captions, or as much of them as fits.
            const uint32_t carried = cap - z;
            WriteVideoPacket(0, carried, z, kind, cap == kHDFirstVideoPayload ? 1 : 0);
            const uint32_t nDescSize = carried;
            MuxerAssertOrThrow(m_pVideoMuxInfoArray[m_nCurrAngleID]->nVidStdBufFull >= nDescSize, kHDMuxerPacksSource);
            MuxerAssertOrThrow(m_pVideoMuxInfoArray[m_nCurrAngleID]->rCurrVUDesc.size >= nDescSize, kHDMuxerPacksSource);
            m->nVidStdBufFull -= nDescSize;
            d.size -= nDescSize;
        }
    }
    m->nNumBytesWritten += kHDPackBytes;
    UpdateNextCycles();
}

void CHD_DVDMuxer::ReadMoreVideoData(uint32_t room, uint32_t prev, int32_t& count, uint8_t kind, uint32_t payload)
{
    const uint16_t angle = m_nCurrAngleID;
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(angle);
    MuxerAssertOrThrow(m && m_pVOBFile, kHDMuxerPacksSource);
    _VideoAccessUnitDescriptor& d = m->rCurrVUDesc;
    const uint8_t ext = payload == kHDFirstVideoPayload ? 1 : 0;
    const uint32_t originalBytesOut = payload;
    // The packet's time stamps are those of the picture it begins with.
    const uint64_t stampPTS = d.pts;
    const uint64_t stampDTS = d.dts;
    const auto write = [&](uint32_t status, uint32_t data, uint32_t stuffing, uint8_t extension) {
        m_pVOBFile->HoldVideoStamps(stampPTS, stampDTS);
        WriteVideoPacket(status, data, stuffing, kind, extension);
    };
    // An end-code status goes back onto its picture while the angle's record still holds it.
    const auto restoreStatus = [&](uint32_t s, uint64_t auID) {
        if (s == MuxerPackRules::kAppendEndCode || s == MuxerPackRules::kBlankOwnEndCode)
            SetSeqEndCodeStatus(angle, s, auID);
    };
    for (;;) {
        if (count < 1)
            throw CStdException(INVALID_VOBU_DURATION_ERROR);
        --count;
        if (prev != 0 && GetCurrDescPresentationType(angle) != 0)
            m_bSeqEndPending = true;
        const uint32_t s = GetSeqEndCodeStatus(angle);
        const uint64_t notedID = d.auID;
        const uint64_t notedPTS = d.pts;
        const uint32_t notedFields = uint32_t(d.numberOfFields);
        const int32_t read = ReadNextAUDescriptor(0);
        const uint32_t bytesout = room;
        const uint32_t nPrevDescLen = prev;
        MuxerAssertOrThrow(bytesout >= nPrevDescLen, kHDMuxerPacksSource);
        const uint32_t left = room - prev;

        if (read != 0) {
            // The angle has no further picture: the video is a finished input from here on.
            if (GetCurrDescPresentationType(angle) != HD_EMPTY_IMG_PRESENTATION_TYPE) {
                ++m_nNumAudioDone;
                m->bAudioOnlyVOBU = true;
            }
            uint64_t pts = notedPTS;
            uint32_t fields = notedFields;
            if (m->nCurrVAUFullSize != 0) {
                MuxerAssertOrThrow(m_pVideoMuxInfoArray[m_nCurrAngleID]->rCurrVUDesc.size == nPrevDescLen,
                                   kHDMuxerPacksSource);
                d.size = 0;
                pts = d.pts;
                fields = uint32_t(d.numberOfFields);
            } else {
                MuxerAssertOrThrow(GetCurrDescPresentationType(m_nCurrAngleID) == HD_EMPTY_IMG_PRESENTATION_TYPE,
                                   kHDMuxerPacksSource);
            }
            m_pVOBFile->UpdatePCI_VOBU_PTMs(pts, uint16_t(fields), uint16_t(m->nNumVOBUsInCell));
            const uint32_t nPadding = left;
            if (s == MuxerPackRules::kAppendEndCode) {
                if (left < 4) {
                    write(0, payload - left, left, ext);
                    m->nNumBytesWritten += kHDPackBytes;
                    // The end code alone, in a packet of the same kind without the extension.
                    const uint32_t room2 = ext ? payload + 3 : payload;
                    write(MuxerPackRules::kAppendEndCode, 4, room2 - 4, 0);
                } else {
                    write(MuxerPackRules::kAppendEndCode, payload - left + 4, left - 4, ext);
                }
            } else if (s == MuxerPackRules::kBlankOwnEndCode) {
                MuxerAssertOrThrow(originalBytesOut >= nPadding + 4, kHDMuxerPacksSource);
                write(MuxerPackRules::kBlankOwnEndCode, payload - left, left, ext);
            } else {
                MuxerAssertOrThrow(originalBytesOut >= nPadding, kHDMuxerPacksSource);
                write(0, payload - left, left, ext);
            }
            restoreStatus(s, notedID);
            return;
        }

        // The record holds the next picture now.
        const bool nextIsI = d.FrameType == 1;
        if (count != 0 && !(nextIsI && prev != 0)) {
            m_pVOBFile->UpdatePCI_VOBU_PTMs(d.pts, uint16_t(d.numberOfFields), uint16_t(m->nNumVOBUsInCell));
            MuxerAssertOrThrow(m_pVideoMuxInfoArray[m_nCurrAngleID]->nVidStdBufFull >= nPrevDescLen, kHDMuxerPacksSource);
            m->nVidStdBufFull -= prev;
            if (left < 4) {
                m_bCCInsertAllowed = false;
                write(0, payload - left, left, ext);
                return;
            }
            uint64_t next = d.size;
            const auto& captions = m->rCCInsertQ;
            if (!captions.empty() && captions.front() && captions.front()->auID == uint32_t(d.auID))
                next += captions.front()->length;
            if (next < left) {
                // The whole next picture fits too, unless a subpicture is due before it.
                if (d.dts / 300 < GetSPSchedule().nextMuxTime) {
                    room = left;
                    prev = uint32_t(next);
                    continue;
                }
                m_bCCInsertAllowed = false;
                write(0, payload - left, left, ext);
                return;
            }
            d.size = d.size > left ? d.size - left : 0;
            const uint32_t nNewAUDataToWrite = left;
            MuxerAssertOrThrow(m_pVideoMuxInfoArray[m_nCurrAngleID]->nVidStdBufFull >= nNewAUDataToWrite,
                               kHDMuxerPacksSource);
            m->nVidStdBufFull -= left;
            write(0, payload, 0, ext);
            return;
        }

        // Closing before the next picture: at the VOBU's end, or before an I-picture.
        if (count != 0)
            m_pVOBFile->UpdatePCI_VOBU_PTMs(d.pts, uint16_t(d.numberOfFields), uint16_t(m->nNumVOBUsInCell));
        m_bCCInsertAllowed = false;
        MuxerAssertOrThrow(m_pVideoMuxInfoArray[m_nCurrAngleID]->nVidStdBufFull >= nPrevDescLen, kHDMuxerPacksSource);
        m->nVidStdBufFull -= prev;
        if (s == MuxerPackRules::kAppendEndCode) {
            if (left >= 4)
                write(MuxerPackRules::kAppendEndCode, payload - left + 4, left - 4, ext);
            else
                write(0, payload - left, left, ext);
        } else {
            if (s == MuxerPackRules::kBlankOwnEndCode) {
                const uint32_t nTemp = left;
                MuxerAssertOrThrow(nTemp >= 4, kHDMuxerPacksSource);
            }
            write(s, payload - left, left, ext);
        }
        restoreStatus(s, notedID);
        return;
    }
}

// ---- Audio ----

void CHD_DVDMuxer::OutputAudioPack(uint16_t stream, int32_t& count, uint8_t pacing)
{
    const uint16_t k = uint16_t(stream - 1);
    const uint16_t nID = k;
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(m_nCurrAngleID);
    MuxerAssertOrThrow(m && m_pVOBFile, kHDMuxerPacksSource);
    const uint32_t code = m_nAudioStreamCode[k];
    uint32_t r = 0;
    switch (code) {
    case 0x1C0:
    case 0x190:
        r = 2020;
        break;
    case 0x180:
        r = 2016;
        break;
    case 0x188:
        r = m_nAudioPacketSize[k];
        break;
    case 0x1A0:
        r = m_nSizePCMAudioPacketData[k];
        break;
    default:
        throw CStdException(MEDIA_NOT_SUPPORTED_ERR);
    }
    _AudioAccessUnitDescriptor& a = m_AAUList[k];
    uint16_t& b = m_ABufFullList[k];
    const auto lowerRoom = [&](uint32_t bytes) { b = uint16_t(b > bytes ? b - bytes : 0); };

    // A frame not started yet begins in this pack.
    uint64_t frameID = 0;
    const auto& sizes = *m_apNextAAUSizeList[k];
    if (!sizes.empty() && sizes.back() == (a.size & 0xFFFF) && m_nNumAAUInPack[k] == 0) {
        m_nNumAAUInPack[k] = 1;
        frameID = a.auID;
    }
    // What the slot may still send before the VOB ends.
    uint32_t& eov = m_nEOVAudioPayload[k];
    uint32_t n = r;
    uint32_t z = 0;
    if (eov >= r) {
        eov -= r;
    } else if (eov != 0) {
        n = eov;
        z = r - eov;
        eov = 0;
    }
    uint16_t pointer = z == 0 ? 1 : 0;
    MuxerAssertOrThrow(m_ABufFullList[nID] >= (m_nNumPrivateDataInPacket[nID] + m_nAudioPacketSize[nID]),
                       kHDMuxerPacksSource);
    lowerRoom(m_nNumPrivateDataInPacket[k]);

    uint64_t firstTime = a.pts;
    uint64_t secondTime = a.pts;
    bool end = false;
    bool cut = false;
    const bool mpeg = code == 0x1C0;
    // MPEG audio: the frame due at the end of the angle's oldest finished VOBU begins a pack.
    std::deque<uint64_t>& vobuEnds = m_pVOBFile->VOBUEndTimes(m_nCurrAngleID);
    const auto frameDone = [&] {
        if (pacing && count > 0)
            --count;
        return ReadNextAUDescriptor(stream) != 0;
    };
    while (n > 0) {
        const uint64_t S = a.size;
        if (S > n) {
            const uint32_t nBytesOut = n;
            MuxerAssertOrThrow(m_ABufFullList[nID] >= nBytesOut, kHDMuxerPacksSource);
            a.size -= n;
            lowerRoom(n);
            n = 0;
        } else if (S == n) {
            // The frame ends exactly at the end of the pack.
            MuxerAssertOrThrow(m_ABufFullList[nID] >= m_AAUList[nID].size, kHDMuxerPacksSource);
            lowerRoom(uint32_t(S));
            a.size = 0;
            end = frameDone();
            if (mpeg && !end && MuxerPackRules::TakeReachedVOBUEnd(vobuEnds, a.pts))
                cut = true;
            n = 0;
        } else {
            // The frame ends inside the pack; the next one begins in it.
            if (m_nNumAAUInPack[k] == 0)
                pointer = uint16_t(S + 1);
            MuxerAssertOrThrow(m_ABufFullList[nID] >= m_AAUList[nID].size, kHDMuxerPacksSource);
            lowerRoom(uint32_t(S));
            a.size = 0;
            n -= uint32_t(S);
            if (frameDone()) {
                // The slot has ended: the rest of the pack is stuffing.
                secondTime = a.pts;
                eov = 0;
                end = true;
                break;
            }
            if (m_nIncompleteSize[k] != 0)
                throw CStdException(AUDIO_INPUTFILE_READ_ERR);
            const uint16_t before = m_nNumAAUInPack[k];
            if (before == 0) {
                firstTime = a.pts;
                frameID = a.auID;
            }
            ++m_nNumAAUInPack[k];
            if ((code == 0x188 || code == 0x1A0) && a.size < m_nSamplesPerFrame[k])
                m_nIncompleteSize[k] = uint16_t(m_nSamplesPerFrame[k] - a.size);
            // The slot's first pack in the VOB keeps its frames (it carries the buffer extension).
            if (mpeg && MuxerPackRules::TakeReachedVOBUEnd(vobuEnds, a.pts) && m_nAudioVOBStart[k] != 0) {
                // The frame begins the next pack.
                m_nNumAAUInPack[k] = before;
                if (eov != 0)
                    eov += n;
                cut = true;
                break;
            }
            secondTime = a.pts;
        }
    }
    // The private header bytes are charged to the last queued frame.
    MuxerAssertOrThrow(m_apNextAAUSizeList2[nID]->size(), kHDMuxerPacksSource);
    m_apNextAAUSizeList2[k]->back() += m_nNumPrivateDataInPacket[k];
    m_pVOBFile->SaveNonVideoPacks(uint8_t(m_nCurrAngleID == 0 && m_bMultiAngle));

    // Stuffing: what the end-of-VOB limit cut off and what the pack left unfilled (a frame held for the
    // next pack, the stream's end).
    const uint32_t T = z + n;
    const bool first = m_nAudioVOBStart[k] == 0;
    const uint16_t frames = m_nNumAAUInPack[k];
    // DTS and linear PCM: the slot's packet size less the unfilled bytes is data, the rest of the
    // pack's room stuffing; at the stream's end a short last frame is completed or left out.
    uint32_t data = 0;
    uint32_t nPadding = 0;
    const auto splitPacket = [&](uint32_t room, uint32_t packet) {
        const uint32_t nDataOut = room;
        MuxerAssertOrThrow(nDataOut >= packet, kHDMuxerPacksSource);
        data = packet - T;
        nPadding = room - packet + T;
        if (end)
            MuxerPackRules::FinishShortLastFrame(data, nPadding, m_nIncompleteSize[k], m_nSamplesPerFrame[k],
                                                 kHDMuxerPacksSource);
    };
    switch (code) {
    case 0x180:
        if (!first) {
            m_pVOBFile->WriteAC3AudioPacket(uint8_t(k), firstTime, secondTime, uint16_t(T), frames, pointer, 0, end);
        } else {
            // The PES extension takes three bytes of the pack: they go back to the frame.
            uint32_t stuffing = T;
            if (a.size == 0 && m_bAudioDone[k] && T > 2) {
                stuffing = T - 3;
            } else if (m_bAudioWordSwap[k]) {
                a.size += 4;
                lowerRoom(4);
                stuffing = T + 1;
            } else {
                a.size += 3;
                lowerRoom(3);
            }
            m_pVOBFile->WriteAC3AudioPacket(uint8_t(k), firstTime, secondTime, uint16_t(stuffing), frames, pointer, 1,
                                            0);
        }
        m_nNumAAUInPack[k] = 0;
        break;
    case 0x1C0:
        if (!first) {
            m_pVOBFile->WriteMPEG1AudioPacket(uint8_t(k), firstTime, secondTime, uint16_t(T), frames, 0, end);
            m_nNumAAUInPack[k] = cut ? 1 : 0;
        } else {
            uint32_t stuffing = T;
            if (a.size != 0 || !m_bAudioDone[k] || T <= 2) {
                a.size += 3;
                lowerRoom(3);
            } else {
                stuffing = T - 3;
            }
            m_pVOBFile->WriteMPEG1AudioPacket(uint8_t(k), firstTime, secondTime, uint16_t(stuffing), frames, 1, 0);
            m_nNumAAUInPack[k] = 0;
        }
        break;
    case 0x188: {
        splitPacket(2016, m_nAudioPacketSize[k]);
        uint8_t extension = 0;
        uint8_t endFlag = end ? 1 : 0;
        if (first) {
            MuxerAssertOrThrow(nPadding >= 3, kHDMuxerPacksSource);
            nPadding -= 3;
            extension = 1;
            endFlag = 0;
        }
        m_pVOBFile->WriteDTSAudioPacket(uint8_t(k), data, firstTime, secondTime, uint16_t(nPadding), frames, pointer,
                                        extension, endFlag);
        m_nNumAAUInPack[k] = 0;
        break;
    }
    case 0x1A0: {
        splitPacket(2013, m_nSizePCMAudioPacketData[k]);
        if (!first) {
            // Frames are numbered from the slot's first frame of the VOB.
            const uint64_t vobFirst = m_nPCMVOBFirstAUID[k];
            if (vobFirst != 0)
                frameID = frameID >= vobFirst ? frameID - vobFirst : 0;
        } else {
            MuxerAssertOrThrow(nPadding >= 3, kHDMuxerPacksSource);
            if (frameID != 0)
                m_nPCMVOBFirstAUID[k] = frameID;
            frameID = 0;
            nPadding -= 3;
        }
        FillFuncParamStruct(k, uint16_t(data), firstTime, secondTime, uint16_t(nPadding), first ? 1 : 0, end ? 1 : 0,
                            frameID);
        m_pVOBFile->WritePCMAudioPacket(m_pPCMPktParam.get());
        m_nNumAAUInPack[k] = 0;
        break;
    }
    default:
        throw CStdException(NOT_IMPLEMENTED_ERR);
    }
    ++m_nAudioVOBStart[k];
    m->nNumBytesWritten += kHDPackBytes;
    UpdateNextCycles();
}

void CHD_DVDMuxer::OutputData(uint16_t stream, int32_t& count, uint8_t pacing)
{
    if (stream == 0)
        OutputVideoPack(count);
    else if (stream <= kHDMaxNumAudio)
        OutputAudioPack(stream, count, pacing);
}

void CHD_DVDMuxer::FillFuncParamStruct(uint16_t slot, uint16_t dataBytes, uint64_t pts, uint64_t secondTime,
                                       uint16_t stuffing, uint8_t vobStart, uint8_t zeroFill, uint64_t frameID)
{
    MuxerAssertOrThrow(slot < kHDMaxNumAudio, kHDMuxerPacksSource);
    const uint16_t nID = slot;
    HD_AUDIO_PKT_WRITE_FUNC_PARAM_STRUCT& p = *m_pPCMPktParam;
    const MuxerPackRules::LPCMLayout layout = MuxerPackRules::BeginLPCMPacketRecord(
        p, m_aAudioAttributeList[nID].get(),
        {m_nAudioSubStreamNo[nID], uint8_t(slot), dataBytes, stuffing, vobStart, zeroFill, m_bAudioWordSwap[nID], pts,
         secondTime},
        kHDMuxerPacksSource);
    const uint32_t f = layout.frameSamples;
    const uint32_t t = m_nPCMLeftOverSamples[nID];
    const MuxerPackRules::LPCMFrameCount c =
        MuxerPackRules::CountLPCMFrames(dataBytes, layout.bitsPerSample, layout.channels, f, t);
    if (c.whole >= 1) {
        p.firstAU = c.firstAU;
        m_nPCMLeftOverSamples[nID] = c.leftOver;
        p.frameNum = uint8_t(frameID % 20);
        p.frameCount = m_nNumAAUInPack[nID];
        m_nPCMLastFrameNum[nID] = m_nPCMFirstFrameNum[nID] + c.whole;
        MuxerAssertOrThrow(m_nPCMLastFrameNum[nID] > m_nPCMFirstFrameNum[nID], kHDMuxerPacksSource);
        m_nPCMFirstFrameNum[nID] = m_nPCMLastFrameNum[nID] + 1;
    } else {
        p.frameCount = t ? 0 : 1;
        p.firstAU = t ? 0 : 4;
        p.frameNum = 31;
        m_nPCMLastFrameNum[nID] = m_nPCMFirstFrameNum[nID];
        // No frame ends in the packet: the samples still owed carry to the next one, so that its
        // first-unit pointer lands on the next frame's start.
        const uint32_t u = c.samples;
        m_nPCMLeftOverSamples[nID] = uint16_t(t >= u ? t - u : f - (u - t));
    }
}

void CHD_DVDMuxer::OutputLeftOverAudioAUData()
{
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(m_nCurrAngleID);
    MuxerAssertOrThrow(m && m_pVOBFile, kHDMuxerPacksSource);
    const uint16_t numSlots = NumAudioSlots();
    uint32_t count = 0;
    uint64_t dMinPTS = std::numeric_limits<uint64_t>::max();
    for (uint16_t k = 0; k < numSlots; ++k) {
        if (m_AAUList[k].size == 0)
            continue;
        ++count;
        dMinPTS = std::min<uint64_t>(dMinPTS, m_AAUList[k].pts);
    }
    for (uint16_t k = 0; k < numSlots; ++k) {
        _AudioAccessUnitDescriptor& a = m_AAUList[k];
        if (a.size == 0)
            continue;
        MuxerAssertOrThrow(dMinPTS < std::numeric_limits<uint64_t>::max(), kHDMuxerPacksSource);
        // The left-over packs end just before the earliest of their times is due.
        AdjustLastAudioPackSCR(dMinPTS, m_nCurrAngleID, count);
        const uint32_t c = uint32_t(a.size);
        const uint32_t fill = m_nIncompleteSize[k];
        const uint64_t t = a.pts;
        switch (m_nAudioStreamCode[k]) {
        case 0x1C0:
            m_pVOBFile->WriteMPEG1AudioPacket(uint8_t(k), t, t, uint16_t(2020 - c), 0, 0, 1);
            break;
        case 0x180:
            m_pVOBFile->WriteAC3AudioPacket(uint8_t(k), t, t, uint16_t(2016 - c), 0, 1, 0, 1);
            break;
        case 0x1A0:
            FillFuncParamStruct(k, uint16_t(c + fill), t, t, uint16_t(2013 - c - fill), 0, 1, a.auID);
            m_pVOBFile->WritePCMAudioPacket(m_pPCMPktParam.get());
            break;
        case 0x188:
            m_pVOBFile->WriteDTSAudioPacket(uint8_t(k), c + fill, t, t, uint16_t(2016 - c - fill), 0, 1, 0, 1);
            break;
        default:
            continue;
        }
        // Written once: a second call finds nothing left.
        a.size = 0;
        m->nNumBytesWritten += kHDPackBytes;
    }
}
