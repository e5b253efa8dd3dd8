// The HD copy writer's video and audio packs. Each pack is built whole on the stack (pack header,
// PES header, private header, data, padding packet) and written at the stream's byte position; the
// layouts are the DVD-Video writer's (through CHDPackFormat), the audio reading through a gap list is
// the DVD-Video writer's too.
#include "HDMuxer/HDVOBFile.h"

#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "HDMuxer/HD_DVDMuxer.h"
#include "Muxer/AudioGapList.h"
#include "Muxer/MuxerAssert.h"
#include "Muxer/MuxerPackRules.h"
#include "Muxer/PackLayout.h"

#include <QString>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr const char* kHDVOBPacketsSource = "HDMuxer/HDVOBFile";

// Logs what an asset's input cannot be written with, naming the asset, and fails with code.
[[noreturn]] void HDVOBPacketsRefuse(DVDAsset* asset, const QString& what, uint32_t code)
{
    const QString name = asset ? asset->getName() : QStringLiteral("(none)");
    const QByteArray text = QStringLiteral("%1 in asset \"%2\"").arg(what, name).toUtf8();
    DVDModelAssertText(text.constData(), kHDVOBPacketsSource);
    throw CStdException(code);
}
} // namespace

HD_VIDEO_MUXINFO_STRUCT& CHDVOBFile::CurrentVideo() const
{
    HD_VIDEO_MUXINFO_STRUCT* info = m_pMuxer->GetVideoMuxInfo(CurrentAngle());
    MuxerAssertOrThrow(info && info->pVideoAsset, kHDVOBPacketsSource);
    return *info;
}

void CHDVOBFile::FinishPack(const uint8_t* pack, uint32_t length, uint32_t padding)
{
    if (length + padding != HD_SIZE_DVD_PACK)
        throw CStdException(INVALID_PACK_PACKET_SIZE_ERR);
    Write(pack, HD_SIZE_DVD_PACK, m_nOutFilePos, 1);
    m_nOutFilePos += HD_SIZE_DVD_PACK;
    MuxerAssertOrThrow((m_nOutFilePos % 2048) == 0, kHDVOBPacketsSource);
    ++m_nVOBU_LB_Counter;
}

// ---- Video ----

int32_t CHDVOBFile::ReadVideoData(uint8_t* buffer, uint32_t& index, uint64_t position, uint32_t count)
{
    MuxerAssertOrThrow(buffer, kHDVOBPacketsSource);
    HD_VIDEO_MUXINFO_STRUCT& m = CurrentVideo();
    MuxerAssertOrThrow(uint64_t(index) + count <= HD_SIZE_DVD_PACK, kHDVOBPacketsSource);
    const auto readAt = [&](uint64_t at, uint32_t n) {
        uint64_t got = 0;
        if (n && (m.pVideoAsset->read(buffer + index, n, at, &got) != 0 || got != n))
            throw CStdException(VIDEO_INPUTFILE_READ_ERR);
        index += n;
    };
    if (m_nVideoSkipLength) {
        const uint64_t s = m_nVideoSkipPos;
        const uint64_t k = m_nVideoSkipLength;
        if (position + count <= s) {
            // Ends before the region: plain.
        } else if (position > s) {
            m_nVideoSkipLength = 0;
            m_nVideoSkipPos = 0;
        } else {
            const uint32_t before = uint32_t(s - position);
            readAt(position, before);
            readAt(s + k, count - before);
            m.nVideoInputFilePos = s + k + (count - before);
            m_nVideoSkipLength = 0;
            m_nVideoSkipPos = 0;
            return 0;
        }
    }
    readAt(position, count);
    m.nVideoInputFilePos = position + count;
    return 0;
}

int32_t CHDVOBFile::WriteVideoPacket(HD_PACK_DATA_ADDR_STRUCT* pDataStruct, uint32_t shortBy, uint8_t tsCode,
                                     uint8_t extension)
{
    MuxerAssertOrThrow(pDataStruct, kHDVOBPacketsSource);
    uint32_t nData = pDataStruct->data_size;
    bool insertEndCode = false;
    bool blankEndCode = false;
    if (pDataStruct->insert_position >= 0) {
        MuxerAssertOrThrow(pDataStruct->insert_bytes == 4, kHDVOBPacketsSource);
        if (pDataStruct->insert_data == 0x1B7) {
            MuxerAssertOrThrow(nData >= 4, kHDVOBPacketsSource);
            nData -= 4;
            insertEndCode = true;
        } else {
            MuxerAssertOrThrow(pDataStruct->insert_data == 0, kHDVOBPacketsSource);
            blankEndCode = true;
        }
    }
    const uint16_t angle = CurrentAngle();
    HD_VIDEO_MUXINFO_STRUCT& m = CurrentVideo();
    HD_VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[angle];
    if (!m_bFirstVideoPack) {
        m_bFirstVideoPack = 1;
        m_rNavRewriteHelper.Add(uint8_t(1), v.nCurrVobuID, angle);
    }

    uint8_t pack[HD_SIZE_DVD_PACK];
    CreatePackHeader(0);
    std::memcpy(pack, m_aPackHeader, PackLayout::kPackHeaderSize);
    uint32_t n = PackLayout::kPackHeaderSize;
    const int32_t type = m.paramHeader.videoAttributes.type;
    uint8_t ext[3];
    if (extension)
        CHDPackFormat::MakePESExtension(ext, PackLayout::StreamKind::Video, type);
    uint64_t pts90 = 0;
    uint64_t dts90 = 0;
    if (tsCode == CHDPackFormat::kPTSOnly || tsCode == CHDPackFormat::kPTSAndDTS) {
        pts90 = (m_bVideoStampsHeld ? m_nHeldVideoPTS : m_pMuxer->GetCurrVAUDescPTS(angle)) / 300;
        dts90 = (m_bVideoStampsHeld ? m_nHeldVideoDTS : m_pMuxer->GetCurrVAUDescDTS(angle)) / 300;
    }
    m_bVideoStampsHeld = 0;
    uint32_t padding = 0;
    n += m_Format.MakePESHeader(pack + n, 0xE0, tsCode, pts90, dts90, extension ? ext : nullptr, shortBy, padding);
    // Nothing may spill over the pack, whatever the caller asked for.
    if (n + pDataStruct->data_size + padding != HD_SIZE_DVD_PACK)
        throw CStdException(INVALID_PACK_PACKET_SIZE_ERR);

    uint64_t& readPos = m.nVideoInputFilePos;
    const _VideoAccessUnitDescriptor& d = m.rCurrVUDesc;
    uint32_t growth = 0;
    const bool repeatStep = m_pMuxer->IsRepeatSeqHeader();
    if (repeatStep) {
        bool repeated = false;
        uint32_t headerBytes = 0;
        if (readPos == d.gopInfo.seqHeaderOffset) {
            // The stream's own header: it is cached for the VOBUs that follow.
            if (d.gopInfo.seqHeaderSize > sizeof(m_aSeqHeaderBuf))
                HDVOBPacketsRefuse(m.pVideoAsset,
                                   QStringLiteral("sequence header of %1 bytes").arg(d.gopInfo.seqHeaderSize),
                                   INVALID_PARAMFILE_ERR);
            const uint32_t size = uint32_t(d.gopInfo.seqHeaderSize);
            MuxerAssertOrThrow(nData >= size, kHDVOBPacketsSource);
            uint64_t got = 0;
            if (size && (m.pVideoAsset->read(m_aSeqHeaderBuf, size, readPos, &got) != 0 || got != size))
                throw CStdException(VIDEO_INPUTFILE_READ_ERR);
            m_nSeqHeaderSize = size;
            readPos += size;
            if (type == 2) {
                got = 0;
                if (m.pVideoAsset->read(m_aSeqExtBuf, sizeof(m_aSeqExtBuf), readPos, &got) != 0 ||
                    got != sizeof(m_aSeqExtBuf) || m_aSeqExtBuf[0] != 0 || m_aSeqExtBuf[1] != 0 ||
                    m_aSeqExtBuf[2] != 1 || m_aSeqExtBuf[3] != 0xB5 || (m_aSeqExtBuf[4] >> 4) != 1)
                    throw CStdException(VIDEO_INPUTFILE_READ_ERR);
            }
            std::memcpy(pack + n, m_aSeqHeaderBuf, size);
            n += size;
            nData -= size;
        } else {
            if (m_nSeqHeaderSize == 0)
                throw CStdException(SEQHDR_DUPLICATION_ERR);
            MuxerAssertOrThrow(nData >= m_nSeqHeaderSize, kHDVOBPacketsSource);
            std::memcpy(pack + n, m_aSeqHeaderBuf, m_nSeqHeaderSize);
            n += m_nSeqHeaderSize;
            nData -= m_nSeqHeaderSize;
            headerBytes = m_nSeqHeaderSize;
            if (type == 2) {
                MuxerAssertOrThrow(nData > 10, kHDVOBPacketsSource);
                std::memcpy(pack + n, m_aSeqExtBuf, sizeof(m_aSeqExtBuf));
                n += sizeof(m_aSeqExtBuf);
                nData -= sizeof(m_aSeqExtBuf);
                headerBytes += sizeof(m_aSeqExtBuf);
            }
            repeated = true;
        }
        if (d.picHeaderOffset > m.nNextVAUFilePos)
            growth += uint32_t(d.picHeaderOffset - m.nNextVAUFilePos);
        if (repeated)
            growth += headerBytes;
    }

    // Bytes the angle's last video packet could not take come first.
    MuxerPackRules::TakeCaptionLeftOver(v.pCCLeftOverBuf, v.nCCLeftOverSize, pack, n, nData, kHDVOBPacketsSource);

    // Caption user data goes right behind the GOP header of the picture it belongs to.
    auto& captions = m.rCCInsertQ;
    if (!captions.empty() && captions.front() && captions.front()->auID == uint32_t(d.auID) &&
        m_pMuxer->IsCCInsertAllowed() && !m_pMuxer->IsVideoStillOnly()) {
        HD_CC_DATA_INSERT_HELPER_STRUCT* cc = captions.front();
        MuxerAssertOrThrow((m.rCurrVUDesc).gopInfo.gopHeaderOffset >= m.nVideoInputFilePos, kHDVOBPacketsSource);
        const uint64_t upTo = d.gopInfo.gopHeaderOffset - readPos + 8;
        if (upTo <= nData) {
            ReadVideoData(pack, n, readPos, uint32_t(upTo));
            nData -= uint32_t(upTo);
            const uint32_t fit = std::min(cc->length, nData);
            std::memcpy(pack + n, cc->data, fit);
            n += fit;
            nData -= fit;
            if (fit < cc->length) {
                MuxerAssertOrThrow(m_rVobVideoInfoStruct[angle].pCCLeftOverBuf == NULL, kHDVOBPacketsSource);
                MuxerPackRules::KeepCaptionLeftOver(v.pCCLeftOverBuf, v.nCCLeftOverSize, cc->data + fit,
                                                    cc->length - fit, kHDVOBPacketsSource);
            }
        } else {
            // The insertion point lies beyond this packet: the video bytes up to it and the caption
            // bytes open the angle's next video packet.
            const uint32_t before = uint32_t(upTo - nData);
            ReadVideoData(pack, n, readPos, nData);
            nData = 0;
            MuxerAssertOrThrow(m_rVobVideoInfoStruct[angle].pCCLeftOverBuf == NULL, kHDVOBPacketsSource);
            std::vector<uint8_t> rest(before + cc->length);
            uint64_t got = 0;
            if (before && (m.pVideoAsset->read(rest.data(), before, readPos, &got) != 0 || got != before))
                throw CStdException(VIDEO_INPUTFILE_READ_ERR);
            readPos += before;
            std::memcpy(rest.data() + before, cc->data, cc->length);
            MuxerPackRules::KeepCaptionLeftOver(v.pCCLeftOverBuf, v.nCCLeftOverSize, rest.data(), uint32_t(rest.size()),
                                                kHDVOBPacketsSource);
        }
        growth += cc->length;
        captions.pop_front();
        CHD_DVDMuxer::CleanCCDataInsertStruct(cc);
    }
    if (growth)
        m_pMuxer->AdjustVAUSizeInVAUSizeList(growth, repeatStep ? 1 : 0);
    m_pMuxer->SetRepeatSeqHeader(false);

    if (nData)
        ReadVideoData(pack, n, readPos, nData);
    if (insertEndCode) {
        const uint8_t endCode[4] = {0x00, 0x00, 0x01, 0xB7};
        std::memcpy(pack + n, endCode, 4);
        n += 4;
    } else if (blankEndCode) {
        MuxerAssertOrThrow(n >= 4, kHDVOBPacketsSource);
        std::memset(pack + n - 4, 0, 4);
    }
    m_pMuxer->SetCCInsertAllowed(true);
    if (padding) {
        MuxerAssertOrThrow(n + padding <= HD_SIZE_DVD_PACK, kHDVOBPacketsSource);
        PackLayout::FillPaddingPacket(pack + n, padding);
    }
    FinishPack(pack, n, padding);
    if (angle == 0)
        m_pMuxer->CalculateAdjustableSCR();
    else
        m_pMuxer->CalculateAdjustableSCRForAngleVOBU();
    return 0;
}

// ---- Audio ----

void CHDVOBFile::Write_N_Save_AudioPTS(uint16_t stream, uint64_t pts90, uint64_t secondTime27)
{
    MuxerAssertOrThrow(stream < 8, kHDVOBPacketsSource);
    const uint32_t block = m_nVOBUStartLBN + m_nVOBU_LB_Counter + 1;
    auto& map = m_rVobVideoInfoStruct[CurrentAngle()].rAudioTimeMap[stream];
    map.emplace(uint32_t(pts90), block);
    map.emplace(uint32_t(secondTime27 / 300), block);
}

void CHDVOBFile::DisContinuousDataRead(uint8_t stream, uint8_t* destination, uint16_t count, uint8_t streamEnd)
{
    std::deque<HDOffsetSizePair*>* queue = m_pMuxer->GetOffsetSizePairDQ(stream);
    MuxerAssertOrThrow(queue, kHDVOBPacketsSource);
    ReadAudioThroughGapList(*queue, m_pMuxer->GetAudioInput(stream), m_pMuxer->AudioSourcePos(stream), destination,
                            count, streamEnd != 0, kHDVOBPacketsSource);
}

void CHDVOBFile::ReadAudioData(uint8_t stream, uint8_t* destination, uint32_t count, uint8_t streamEnd,
                               bool contiguous)
{
    if (!count)
        return;
    if (!contiguous) {
        DisContinuousDataRead(stream, destination, uint16_t(count), streamEnd);
        return;
    }
    DVDAudioAsset* audio = m_pMuxer->GetAudioInput(stream);
    MuxerAssertOrThrow(audio, kHDVOBPacketsSource);
    uint64_t& position = m_pMuxer->AudioSourcePos(stream);
    uint64_t got = 0;
    if (audio->read(destination, count, position, &got) != 0 || got != count)
        throw CStdException(AUDIO_INPUTFILE_READ_ERR);
    position += count;
}

int32_t CHDVOBFile::WriteAudioPack(uint8_t stream, uint8_t streamID, const uint8_t* privateHeader,
                                   uint32_t privateSize, uint32_t dataBytes, uint64_t pts27, uint64_t secondTime27,
                                   uint32_t shortBy, uint16_t frames, uint8_t extension, uint8_t streamEnd,
                                   bool contiguous, bool zeroFill, uint32_t swapBits, PackLayout::StreamKind kind)
{
    MuxerAssertOrThrow(stream < 8, kHDVOBPacketsSource);
    const uint16_t angle = CurrentAngle();
    uint8_t pack[HD_SIZE_DVD_PACK];
    CreatePackHeader(0);
    std::memcpy(pack, m_aPackHeader, PackLayout::kPackHeaderSize);
    uint32_t n = PackLayout::kPackHeaderSize;
    uint8_t ext[3];
    if (extension)
        CHDPackFormat::MakePESExtension(ext, kind, 0);
    const uint64_t pts90 = pts27 / 300;
    uint32_t padding = 0;
    n += m_Format.MakeAudioPESHeader(pack + n, streamID, frames != 0, pts90, extension ? ext : nullptr, shortBy,
                                     padding);
    if (privateSize) {
        std::memcpy(pack + n, privateHeader, privateSize);
        n += privateSize;
    }
    if (n + dataBytes + padding != HD_SIZE_DVD_PACK)
        throw CStdException(INVALID_PACK_PACKET_SIZE_ERR);
    uint32_t fill = 0;
    if (zeroFill && streamEnd && m_pMuxer->GetEOVAudioFill(stream)) {
        fill = m_pMuxer->GetEOVAudioFill(stream);
        if (dataBytes < fill)
            throw CStdException(AUDIO_INPUTFILE_READ_ERR);
    }
    ReadAudioData(stream, pack + n, dataBytes - fill, streamEnd, contiguous);
    std::memset(pack + n + dataBytes - fill, 0, fill);
    if (swapBits)
        ByteSwap(pack + n, swapBits == 16 ? (dataBytes & ~1u) : dataBytes, swapBits);
    n += dataBytes;
    if (padding)
        PackLayout::FillPaddingPacket(pack + n, padding);
    // The pack's times, under the block it is written at.
    if (frames)
        Write_N_Save_AudioPTS(stream, pts90, secondTime27);
    const uint64_t clock = m_nPackSCRSource;
    FinishPack(pack, n, padding);
    if (m_bSaveNonVideoPacks)
        m_SavedPacks.KeepPack(clock, m_rVobVideoInfoStruct[0].nCurrVobuID, NV_AUDIO_PACK, stream, pts90,
                              secondTime27 / 300, pack);
    (void)angle;
    m_pMuxer->CalculateAdjustableSCR();
    return 0;
}

int32_t CHDVOBFile::WriteMPEG1AudioPacket(uint8_t stream, uint64_t pts, uint64_t secondTime, uint16_t shortBy,
                                          uint16_t frames, uint8_t extension, uint8_t)
{
    MuxerAssertOrThrow(stream < 8, kHDVOBPacketsSource);
    const uint32_t data = 2020u - std::min<uint32_t>(shortBy, 2020u) - (extension ? 3u : 0u);
    return WriteAudioPack(stream, uint8_t(0xC0 + stream), nullptr, 0, data, pts, secondTime, shortBy, frames,
                          extension, 0, true, false, 0, PackLayout::StreamKind::MPEGAudio);
}

int32_t CHDVOBFile::WriteAC3AudioPacket(uint8_t stream, uint64_t pts, uint64_t secondTime, uint16_t shortBy,
                                        uint16_t frames, uint16_t firstAU, uint8_t extension, uint8_t streamEnd)
{
    MuxerAssertOrThrow(stream < 8, kHDVOBPacketsSource);
    const uint16_t pointer = (frames == 0 && streamEnd) ? 0 : firstAU;
    const uint8_t header[4] = {uint8_t(0x80 + stream), uint8_t(frames), uint8_t(pointer >> 8), uint8_t(pointer)};
    const uint32_t data = 2016u - std::min<uint32_t>(shortBy, 2016u) - (extension ? 3u : 0u);
    DVDAudioAsset* audio = m_pMuxer->GetAudioInput(stream);
    MuxerAssertOrThrow(audio, kHDVOBPacketsSource);
    _AudioAttributes attributes{};
    audio->getAudioAttributes(&attributes);
    return WriteAudioPack(stream, 0xBD, header, sizeof(header), data, pts, secondTime, shortBy, frames, extension,
                          streamEnd, m_pMuxer->IsAudioContiguous(stream), false, attributes.wordSwap ? 16 : 0,
                          PackLayout::StreamKind::PrivateStream1);
}

int32_t CHDVOBFile::WriteDTSAudioPacket(uint8_t stream, uint32_t dataBytes, uint64_t pts, uint64_t secondTime,
                                        uint16_t shortBy, uint16_t frames, uint16_t firstAU, uint8_t extension,
                                        uint8_t streamEnd)
{
    MuxerAssertOrThrow(stream < 8, kHDVOBPacketsSource);
    const uint8_t header[4] = {uint8_t(0x88 + stream), uint8_t(frames), uint8_t(firstAU >> 8), uint8_t(firstAU)};
    return WriteAudioPack(stream, 0xBD, header, sizeof(header), dataBytes, pts, secondTime, shortBy, frames,
                          extension, streamEnd, m_pMuxer->IsAudioContiguous(stream), true,
                          m_pMuxer->IsAudioWordSwap(stream) ? 16 : 0, PackLayout::StreamKind::PrivateStream1);
}

int32_t CHDVOBFile::WritePCMAudioPacket(HD_AUDIO_PKT_WRITE_FUNC_PARAM_STRUCT* param)
{
    MuxerAssertOrThrow(param, kHDVOBPacketsSource);
    const uint8_t stream = param->streamNum;
    MuxerAssertOrThrow(stream < 8, kHDVOBPacketsSource);
    const uint8_t bVOBStart = param->vobStart;
    if (param->frameCount == 0)
        MuxerAssertOrThrow(!bVOBStart, kHDVOBPacketsSource);
    const bool contiguous = m_pMuxer->IsAudioContiguous(stream);
    uint32_t swapBits = 0;
    if (!contiguous && param->swap) {
        static const uint32_t kHDVOBPacketsSampleBits[3] = {16, 20, 24};
        // Quantization code 3 names no sample width: nothing can be swapped by it.
        if ((param->quantization & 3) == 3)
            HDVOBPacketsRefuse(m_pMuxer->GetAudioInput(stream),
                               QStringLiteral("linear PCM quantization code 3 with byte swapping"), PCM_BYTE_SWAP_ERR);
        swapBits = kHDVOBPacketsSampleBits[param->quantization & 3];
    }
    const uint16_t pointer = param->firstAU;
    const uint8_t header[7] = {uint8_t(0xA0 + stream),
                               uint8_t(param->frameCount),
                               uint8_t(pointer >> 8),
                               uint8_t(pointer),
                               uint8_t(((param->emphasis & 1) << 7) | ((param->mute & 1) << 6) | (param->frameNum & 0x1F)),
                               uint8_t(((param->quantization & 3) << 6) | ((param->sampleFreq & 3) << 4) |
                                       (param->channels & 7)),
                               param->dynamicRange};
    return WriteAudioPack(stream, 0xBD, header, sizeof(header), param->payload, uint64_t(param->pts),
                          uint64_t(param->secondTime), param->padding, param->frameCount, bVOBStart, param->endOfVOB,
                          contiguous, true, swapBits, PackLayout::StreamKind::PrivateStream1);
}

// ---- Kept packs for the other angles ----

int32_t CHDVOBFile::WriteSavedNonVideoPacks(NonVideoPackMap::iterator it, uint8_t newSCR)
{
    MuxerAssertOrThrow(!IsEndOfNonVideoPackInfoMap(it), kHDVOBPacketsSource);
    HD_NONVIDEO_PACK_DESC* desc = it->second;
    MuxerAssertOrThrow(desc && desc->data, kHDVOBPacketsSource);
    const uint16_t angle = CurrentAngle();
    HD_VIDEO_MUXINFO_STRUCT* info = m_pMuxer->GetVideoMuxInfo(angle);
    if (desc->packType == NV_AUDIO_PACK) {
        MuxerAssertOrThrow(desc->streamID < 8, kHDVOBPacketsSource);
        const uint32_t block = m_nVOBUStartLBN + m_nVOBU_LB_Counter + 1;
        auto& map = m_rVobVideoInfoStruct[angle].rAudioTimeMap[desc->streamID];
        map.emplace(uint32_t(desc->firstTime), block);
        map.emplace(uint32_t(desc->secondTime), block);
    }
    uint8_t copy[HD_SIZE_DVD_PACK];
    const uint8_t* bytes = desc->data;
    if (newSCR) {
        std::memcpy(copy, desc->data, HD_SIZE_DVD_PACK);
        ModifySCRField(info->nNumBytesWritten, copy);
        // Another angle's copy leaves at that angle's own clock: a subpicture pack that would leave
        // after its unit is due fails the session as the main angle's would.
        if (desc->packType == NV_SUBPIC_PACK && PackLayout::LeavesAfter(copy, desc->firstTime + m_nSPPTSOffset))
            throw CStdException(MUX_BITRATE_TOO_HIGH);
        info->nNumBytesWritten += HD_SIZE_DVD_PACK;
        bytes = copy;
    }
    Write(bytes, HD_SIZE_DVD_PACK, m_nOutFilePos, 1);
    desc->processedAngleID = angle;
    m_nOutFilePos += HD_SIZE_DVD_PACK;
    m_pMuxer->CalculateAdjustableSCRForAngleVOBU();
    if (info->nNumBytesWritten < it->first + HD_SIZE_DVD_PACK)
        info->nNumBytesWritten = it->first + HD_SIZE_DVD_PACK;
    ++m_nVOBU_LB_Counter;
    return 0;
}
