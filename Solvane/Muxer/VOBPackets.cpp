// The VOB writer's video and audio packs: pack header, one PES packet (video; MPEG audio; AC-3, DTS
// and LPCM inside private stream 1) and, where the multiplexer asks for it, a padding packet.
// Video packets repeat the sequence header at each VOBU start and insert or blank sequence end
// codes; audio packets record which pack holds which audio time for the navigation packs' A_SYNCA.
#include "Muxer/VOBFile.h"

#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "Muxer/DVDMuxer.h"
#include "Muxer/MuxerAssert.h"
#include "Muxer/MuxerAssets.h"
#include "Muxer/MuxerPackRules.h"
#include "Muxer/PackLayout.h"

#include <QString>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace {
constexpr const char* kVOBPacketsSource = "VOBFile";
constexpr uint32_t kFirstVideoPacketRoom = 2012; // video bytes of a VOBU's first packet

using PackLayout::kMPEGAudioBufferField;
using PackLayout::kPrivateBufferField;
using PackLayout::kVideoBufferField;
using PackLayout::kVideoBufferFieldH;

// The coding type of a video record: its parameter header, or the asset's attributes.
int32_t VideoTypeOf(const VIDEO_MUXINFO_STRUCT* info)
{
    if (info->rVideoParamHeader.videoAttributes.type)
        return info->rVideoParamHeader.videoAttributes.type;
    if (auto* video = dynamic_cast<DVDVideoAsset*>(info->pVideoAsset)) {
        _VideoAttributes attributes;
        if (video->getVideoAttributes(&attributes))
            return attributes.type;
    }
    return 0;
}
} // namespace

// ---- Time stamps ----

namespace {
// A 90 kHz time of a VOB that starts at a PTS offset: the time must lie after the offset.
uint64_t LessVOBOffset(uint64_t v90, uint64_t offset)
{
    if (!offset)
        return v90;
    if (v90 <= offset)
        throw CStdException(MCA_INCOMPATABLE_VOBU_ERR);
    return v90 - offset;
}
} // namespace

void CVOBFile::MakeVideoPTS(uint64_t t27)
{
    FillTimeStamp(m_aVideoPTS, LessVOBOffset(t27 / 300, m_nVOBPTSOffset));
}

void CVOBFile::MakeVideoDTS(uint64_t t27)
{
    FillTimeStamp(m_aVideoDTS, LessVOBOffset(t27 / 300, m_nVOBPTSOffset));
}

void CVOBFile::SetSeqEndTime(uint64_t t27)
{
    m_nSeqEndTime = LessVOBOffset(t27 / 300, m_nVOBPTSOffset);
}

// ---- Video packets ----

void CVOBFile::SourceReadAhead::Fill(DVDAsset& source, uint64_t position, uint64_t count, uint64_t ahead)
{
    bytes.resize(std::max(ahead, count));
    uint64_t got = 0;
    source.read(bytes.data(), bytes.size(), position, &got);
    asset = &source;
    start = position;
    size = std::min<uint64_t>(got, bytes.size());
}

int32_t CVOBFile::ReadVideoData(uint8_t* buffer, uint32_t& index, uint64_t position, uint32_t count)
{
    MuxerAssertOrThrow(buffer, kVOBPacketsSource);
    const uint16_t angle = m_pMuxer->m_nCurrAngleID;
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES && m_pMuxer->m_pVideoMuxInfoArray[angle], kVOBPacketsSource);
    DVDAsset* asset = m_pMuxer->m_pVideoMuxInfoArray[angle]->pVideoAsset;
    MuxerAssertOrThrow(asset, kVOBPacketsSource);
    MuxerAssertOrThrow(uint64_t(index) + count <= kPackSize, kVOBPacketsSource);
    SourceReadAhead& ahead = m_VideoReadAhead[angle];
    if (count && !ahead.Holds(asset, position, count)) {
        ahead.Fill(*asset, position, count, 512 * 1024);
        if (ahead.size < count)
            m_pMuxer->ThrowShortSourceRead(VIDEO_INPUTFILE_READ_ERR, asset, position + ahead.size,
                                           m_pMuxer->m_pVideoMuxInfoArray[angle]->rCurrVUDesc.pts);
    }
    if (count)
        std::memcpy(buffer + index, ahead.bytes.data() + (position - ahead.start), count);
    index += count;
    m_pMuxer->m_pVideoMuxInfoArray[angle]->nVideoInputFilePos = position + count;
    return 0;
}

void CVOBFile::SetLeftOverBytes(uint16_t angle, const uint8_t* data, uint32_t size)
{
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES, kVOBPacketsSource);
    VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[angle];
    MuxerPackRules::KeepCaptionLeftOver(v.pCCLeftOverBuf, v.nCCLeftOverSize, data, size, kVOBPacketsSource);
}

void CVOBFile::HoldVideoStamps(uint64_t pts27, uint64_t dts27)
{
    m_bVideoStampsHeld = 1;
    m_nHeldVideoPTS = pts27;
    m_nHeldVideoDTS = dts27;
}

void CVOBFile::PrepareVOBUStartHeader()
{
    if (m_bVOBUStartHeaderReady || !m_pMuxer->m_bVOBUStart)
        return;
    const uint16_t nCurrAngleID = m_pMuxer->m_nCurrAngleID;
    MuxerAssertOrThrow(nCurrAngleID < MAX_NUM_ANGLES, kVOBPacketsSource);
    VIDEO_MUXINFO_STRUCT* pMuxInfoStruct = m_pMuxer->m_pVideoMuxInfoArray[nCurrAngleID];
    MuxerAssertOrThrow(pMuxInfoStruct, kVOBPacketsSource);
    DVDAsset* pVideoAsset = pMuxInfoStruct->pVideoAsset;
    MuxerAssertOrThrow(pVideoAsset, kVOBPacketsSource);
    uint64_t& readPos = pMuxInfoStruct->nVideoInputFilePos;
    const _VideoAccessUnitDescriptor& d = pMuxInfoStruct->rCurrVUDesc;
    const int32_t type = VideoTypeOf(pMuxInfoStruct);
    std::vector<uint8_t> header;
    uint32_t growth = 0;
    if (d.gopInfo.seqHeaderOffset == readPos) {
        // The header size comes from the parse record: a damaged or crafted record must not
        // overrun the buffer (nor a first packet).
        if (d.gopInfo.seqHeaderSize > sizeof(m_aSeqHeaderBuf) || d.gopInfo.seqHeaderSize >= kFirstVideoPacketRoom) {
            const QByteArray name = pVideoAsset->getName().toUtf8();
            const QByteArray text = QStringLiteral("sequence header of %1 bytes in asset \"%2\"")
                                        .arg(d.gopInfo.seqHeaderSize)
                                        .arg(QString::fromUtf8(name))
                                        .toUtf8();
            DVDModelAssertText(text.constData(), kVOBPacketsSource);
            throw CStdException(INVALID_PARAMFILE_ERR);
        }
        const uint32_t size = uint32_t(d.gopInfo.seqHeaderSize);
        uint64_t got = 0;
        if (pVideoAsset->read(m_aSeqHeaderBuf, size, readPos, &got) != 0 || got != size)
            m_pMuxer->ThrowShortSourceRead(VIDEO_INPUTFILE_READ_ERR, pVideoAsset, readPos + got, d.pts);
        m_nSeqHeaderSize = size;
        readPos += size;
        if (type == 2) {
            got = 0;
            if (pVideoAsset->read(m_aSeqExtBuf, sizeof(m_aSeqExtBuf), readPos, &got) != 0 ||
                got != sizeof(m_aSeqExtBuf) || m_aSeqExtBuf[0] != 0 || m_aSeqExtBuf[1] != 0 ||
                m_aSeqExtBuf[2] != 1 || m_aSeqExtBuf[3] != 0xB5 || (m_aSeqExtBuf[4] >> 4) != 1)
                throw CStdException(VIDEO_INPUTFILE_READ_ERR);
        }
        header.assign(m_aSeqHeaderBuf, m_aSeqHeaderBuf + size);
    } else {
        if (m_nSeqHeaderSize == 0)
            throw CStdException(SEQHDR_DUPLICATION_ERR);
        header.assign(m_aSeqHeaderBuf, m_aSeqHeaderBuf + m_nSeqHeaderSize);
        if (type == 2)
            header.insert(header.end(), std::begin(m_aSeqExtBuf), std::end(m_aSeqExtBuf));
        growth += uint32_t(header.size());
    }
    if (d.picHeaderOffset > pMuxInfoStruct->nVideoReadEnd)
        growth += uint32_t(d.picHeaderOffset - pMuxInfoStruct->nVideoReadEnd);
    m_aVOBUStartHeader = std::move(header);
    m_bVOBUStartHeaderReady = 1;
    if (growth)
        m_pMuxer->AdjustVAUSizeInVAUSizeList(growth, 1);
}

int32_t CVOBFile::WriteVideoPacket(PACK_DATA_ADDR_STRUCT* pDataStruct, uint32_t padding, uint8_t tsCode,
                                   uint8_t bufferFlag)
{
    MuxerAssertOrThrow(pDataStruct, kVOBPacketsSource);
    uint32_t nData = pDataStruct->data_size;
    bool insertEndCode = false;
    bool blankEndCode = false;
    if (pDataStruct->insert_position >= 0) {
        MuxerAssertOrThrow(pDataStruct->insert_bytes == 4, kVOBPacketsSource);
        if (pDataStruct->insert_data == 0x1B7) {
            MuxerAssertOrThrow(nData >= 4, kVOBPacketsSource);
            nData -= 4;
            insertEndCode = true;
        } else {
            MuxerAssertOrThrow(pDataStruct->insert_data == 0, kVOBPacketsSource);
            blankEndCode = true;
        }
    }
    // What was held for this packet applies to it alone.
    const bool stampsHeld = m_bVideoStampsHeld != 0;
    const uint64_t heldPTS = m_nHeldVideoPTS;
    const uint64_t heldDTS = m_nHeldVideoDTS;
    const bool deferCaptions = m_bCaptionsDeferred != 0;
    m_bVideoStampsHeld = 0;
    m_bCaptionsDeferred = 0;
    const uint16_t nCurrAngleID = m_pMuxer->m_nCurrAngleID;
    MuxerAssertOrThrow(nCurrAngleID < MAX_NUM_ANGLES, kVOBPacketsSource);
    VIDEO_MUXINFO_STRUCT* pMuxInfoStruct = m_pMuxer->m_pVideoMuxInfoArray[nCurrAngleID];
    MuxerAssertOrThrow(pMuxInfoStruct, kVOBPacketsSource);
    // Every angle reads its own source: the read position belongs to the angle's record.
    uint64_t& readPos = pMuxInfoStruct->nVideoInputFilePos;
    if (!m_bVideoPacketWritten) {
        m_bVideoPacketWritten = 1; // this VOBU contains video
        m_rNavRewriteHelper.Add(uint8_t(1), m_rVobVideoInfoStruct[nCurrAngleID].nCurrVobuID, nCurrAngleID);
    }

    CreatePackHeader(0);
    uint8_t packet[kPackSize];
    uint32_t n = 0;
    std::memcpy(packet, m_aPackHeader, kPackHeaderSize);
    n += kPackHeaderSize;
    uint8_t* pes = packet + n;
    std::memcpy(pes, m_aVideoPESHeader, kPESHeaderSize);
    n += kPESHeaderSize;
    uint32_t tsBytes = 0;
    if (tsCode == 0x10) {
        pes[7] = 0x80;
        m_aVideoPTS[0] = uint8_t((m_aVideoPTS[0] & 0x0F) | 0x20);
        MakeVideoPTS(stampsHeld ? heldPTS : m_pMuxer->GetCurrVAUDescPTS(nCurrAngleID));
        tsBytes = 5;
    } else if (tsCode == 0x11) {
        pes[7] = 0xC0;
        m_aVideoPTS[0] = uint8_t((m_aVideoPTS[0] & 0x0F) | 0x30);
        m_aVideoDTS[0] = uint8_t((m_aVideoDTS[0] & 0x0F) | 0x10);
        MakeVideoPTS(stampsHeld ? heldPTS : m_pMuxer->GetCurrVAUDescPTS(nCurrAngleID));
        MakeVideoDTS(stampsHeld ? heldDTS : m_pMuxer->GetCurrVAUDescDTS(nCurrAngleID));
        tsBytes = 10;
    } else {
        pes[7] = 0x00;
    }
    const uint32_t stuffing = padding >= 1 && padding <= 7 ? padding : 0;
    const uint32_t pesLength = padding >= 8 ? 2028 - padding : 2028;
    MuxerAssertOrThrow(padding < 2028, kVOBPacketsSource);
    pes[4] = uint8_t(pesLength >> 8);
    pes[5] = uint8_t(pesLength);
    if (bufferFlag) {
        pes[7] |= 0x01;
        pes[8] = uint8_t(tsBytes + 3 + stuffing);
    } else {
        pes[8] = uint8_t(tsBytes + stuffing);
    }
    if (tsBytes) {
        std::memcpy(packet + n, m_aVideoPTS, 5);
        n += 5;
    }
    if (tsBytes == 10) {
        std::memcpy(packet + n, m_aVideoDTS, 5);
        n += 5;
    }
    if (bufferFlag) {
        packet[n++] = 0x1E;
        const int32_t type = VideoTypeOf(pMuxInfoStruct);
        const uint8_t* field = nullptr;
        if (type == 1 || type == 2 || type == 3)
            field = kVideoBufferField;
        else if (type == 8)
            field = kVideoBufferFieldH;
        else
            throw CStdException(INVALID_PARAMFILE_ERR);
        packet[n++] = field[0];
        packet[n++] = field[1];
    }
    std::memset(packet + n, 0xFF, stuffing);
    n += stuffing;

    DVDAsset* pVideoAsset = pMuxInfoStruct->pVideoAsset;
    MuxerAssertOrThrow(pVideoAsset, kVOBPacketsSource);
    // Nothing may spill over the pack, whatever the caller asked for.
    const uint32_t room = kPackSize - n - (padding >= 8 ? padding : 0);
    if (pDataStruct->data_size != room)
        throw CStdException(INVALID_PACK_PACKET_SIZE_ERR);

    uint32_t growth = 0;
    const _VideoAccessUnitDescriptor& d = pMuxInfoStruct->rCurrVUDesc;
    if (m_pMuxer->m_bVOBUStart) {
        if (!m_bVOBUStartHeaderReady)
            PrepareVOBUStartHeader();
        const uint32_t size = uint32_t(m_aVOBUStartHeader.size());
        MuxerAssertOrThrow(nData > size, kVOBPacketsSource);
        std::memcpy(packet + n, m_aVOBUStartHeader.data(), size);
        n += size;
        nData -= size;
        m_bVOBUStartHeaderReady = 0;
        m_aVOBUStartHeader.clear();
    }

    VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[nCurrAngleID];
    MuxerPackRules::TakeCaptionLeftOver(v.pCCLeftOverBuf, v.nCCLeftOverSize, packet, n, nData, kVOBPacketsSource);

    // Caption data goes right after the GOP header of the picture it belongs to.
    auto& captions = pMuxInfoStruct->rCCInsertDQ;
    if (!captions.empty() && captions.front() && captions.front()->auID == uint32_t(d.auID) &&
        !m_pMuxer->IsVideoStillOnly() && !deferCaptions) {
        CC_DATA_INSERT_HELPER_STRUCT* cc = captions.front();
        MuxerAssertOrThrow(d.gopInfo.gopHeaderOffset >= readPos, kVOBPacketsSource);
        const uint64_t upTo = d.gopInfo.gopHeaderOffset - readPos + 8;
        if (upTo < nData) {
            ReadVideoData(packet, n, readPos, uint32_t(upTo));
            nData -= uint32_t(upTo);
            const uint32_t fit = std::min(cc->length, nData);
            std::memcpy(packet + n, cc->data, fit);
            n += fit;
            nData -= fit;
            if (fit < cc->length) {
                MuxerAssertOrThrow(m_rVobVideoInfoStruct[nCurrAngleID].pCCLeftOverBuf == NULL, kVOBPacketsSource);
                SetLeftOverBytes(nCurrAngleID, cc->data + fit, cc->length - fit);
                nData = 0;
            }
        } else {
            // The insertion point lies beyond this packet: the source bytes up to it and the whole
            // caption data open the angle's next video packet.
            const uint32_t before = uint32_t(upTo - nData);
            ReadVideoData(packet, n, readPos, nData);
            nData = 0;
            std::vector<uint8_t> rest(before + cc->length);
            uint64_t got = 0;
            if (before && (pVideoAsset->read(rest.data(), before, readPos, &got) != 0 || got != before))
                m_pMuxer->ThrowShortSourceRead(VIDEO_INPUTFILE_READ_ERR, pVideoAsset, readPos + got,
                                               pMuxInfoStruct->rCurrVUDesc.pts);
            readPos += before;
            std::memcpy(rest.data() + before, cc->data, cc->length);
            MuxerAssertOrThrow(m_rVobVideoInfoStruct[nCurrAngleID].pCCLeftOverBuf == NULL, kVOBPacketsSource);
            SetLeftOverBytes(nCurrAngleID, rest.data(), uint32_t(rest.size()));
        }
        growth += cc->length;
        captions.pop_front();
        CDVDMuxer::CleanCCDataInsertStruct(cc);
    }

    if (growth)
        m_pMuxer->AdjustVAUSizeInVAUSizeList(growth, m_pMuxer->m_bVOBUStart);
    m_pMuxer->m_bVOBUStart = 0;

    if (nData)
        ReadVideoData(packet, n, readPos, nData);
    if (insertEndCode) {
        const uint8_t endCode[4] = {0x00, 0x00, 0x01, 0xB7};
        std::memcpy(packet + n, endCode, 4);
        n += 4;
    } else if (blankEndCode) {
        MuxerAssertOrThrow(n >= 4, kVOBPacketsSource);
        std::memset(packet + n - 4, 0, 4);
    }

    FinishPack(packet, n, padding);
    pMuxInfoStruct->bDTSQueued = 0;
    if (nCurrAngleID == 0)
        m_pMuxer->CalculateAdjustableSCR();
    else
        m_pMuxer->CalculateAdjustableSCRForAngleVOBU();
    return 0;
}

void CVOBFile::FinishPack(const uint8_t* packet, uint32_t length, uint32_t padding)
{
    const uint32_t total = length + (padding >= 8 ? padding : 0);
    // The size is checked before anything is written: a wrong pack leaves the file as it was.
    if (total != kPackSize)
        throw CStdException(INVALID_PACK_PACKET_SIZE_ERR);
    Write(packet, length, m_nOutFilePos, 1);
    m_nOutFilePos += length;
    if (padding >= 8)
        WritePaddingPacket(padding, nullptr);
    MuxerAssertOrThrow((m_nOutFilePos % 2048) == 0, kVOBPacketsSource);
    ++m_nVOBU_LB_Counter;
}

// ---- Audio packets ----

const std::multimap<uint32_t, uint32_t>* CVOBFile::GetAudioTimeMap(uint16_t angle, uint16_t stream) const
{
    if (angle >= MAX_NUM_ANGLES || stream >= MAX_NUM_AUDIO)
        return nullptr;
    return &m_rVobVideoInfoStruct[angle].rAudioTimeMap[stream];
}

void CVOBFile::Write_N_Save_AudioPTS(uint16_t stream, uint64_t pts90, uint64_t secondTime27)
{
    MuxerAssertOrThrow(stream < MAX_NUM_AUDIO, kVOBPacketsSource);
    FillTimeStamp(m_aAudioPTS, LessVOBOffset(pts90, m_nVOBPTSOffset));
    const uint16_t angle = m_pMuxer->m_nCurrAngleID;
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES, kVOBPacketsSource);
    const uint32_t pack = m_nVOBUStartLBN + m_nVOBU_LB_Counter + 1;
    auto& map = m_rVobVideoInfoStruct[angle].rAudioTimeMap[stream];
    map.emplace(uint32_t(pts90), pack);
    map.emplace(uint32_t(secondTime27 / 300), pack);
}

uint32_t CVOBFile::BeginAudioPacket(uint8_t* packet, uint8_t streamID, uint32_t& padding, uint16_t frames,
                                    uint8_t vobStart, const uint8_t* bufferField, uint8_t stream, uint64_t pts,
                                    uint64_t secondTime)
{
    // Without a frame start the 5 PTS bytes become padding or stuffing.
    if (frames == 0)
        padding += 5;
    MuxerAssertOrThrow(padding < 2028, kVOBPacketsSource);
    CreatePackHeader(0);
    std::memcpy(packet, m_aPackHeader, kPackHeaderSize);
    uint32_t n = kPackHeaderSize;
    uint8_t* pes = packet + n;
    FillTimeStamp(m_aAudioPTS, 0);
    const uint32_t stuffing = padding >= 1 && padding <= 7 ? padding : 0;
    const uint32_t pesLength = padding >= 8 ? 2028 - padding : 2028;
    pes[0] = 0x00;
    pes[1] = 0x00;
    pes[2] = 0x01;
    pes[3] = streamID;
    pes[4] = uint8_t(pesLength >> 8);
    pes[5] = uint8_t(pesLength);
    pes[6] = 0x81;
    pes[7] = uint8_t((frames ? 0x80 : 0x00) | (vobStart ? 0x01 : 0x00));
    pes[8] = uint8_t((frames ? 5 : 0) + (vobStart ? 3 : 0) + stuffing);
    n += kPESHeaderSize;
    if (frames) {
        Write_N_Save_AudioPTS(stream, pts / 300, secondTime);
        m_aAudioPTS[0] = uint8_t((m_aAudioPTS[0] & 0x0F) | 0x20);
        std::memcpy(packet + n, m_aAudioPTS, 5);
        n += 5;
    }
    if (vobStart) {
        packet[n++] = 0x1E;
        packet[n++] = bufferField[0];
        packet[n++] = bufferField[1];
    }
    std::memset(packet + n, 0xFF, stuffing);
    return n + stuffing;
}

void CVOBFile::ReadAudioData(uint8_t stream, uint8_t* destination, uint32_t count, uint8_t allowEmpty,
                             bool contiguous)
{
    if (!count)
        return;
    if (!contiguous) {
        DisContinuousDataRead(stream, destination, uint16_t(count), allowEmpty);
        return;
    }
    DVDAudioAsset* audio = AudioAt(m_pMuxer->m_AudioAssetList, stream);
    MuxerAssertOrThrow(audio, kVOBPacketsSource);
    MuxerAssertOrThrow(stream < MAX_NUM_AUDIO, kVOBPacketsSource);
    const uint64_t position = m_pMuxer->m_nAudSrcFilePos[stream];
    SourceReadAhead& ahead = m_AudioReadAhead[stream];
    if (!ahead.Holds(audio, position, count))
        ahead.Fill(*audio, position, count, 64 * 1024);
    if (!ahead.Holds(audio, position, count)) {
        // Less than the packet needs (the source's end, or a read that failed on the way): the
        // packet's own read, so that it fails where and as it did.
        ahead.asset = nullptr;
        uint64_t got = 0;
        if (audio->read(destination, count, position, &got) != 0 || got != count)
            m_pMuxer->ThrowShortSourceRead(AUDIO_INPUTFILE_READ_ERR, audio, position + got,
                                           m_pMuxer->m_AAUList[stream].pts);
    } else {
        std::memcpy(destination, ahead.bytes.data() + (position - ahead.start), count);
    }
    m_pMuxer->m_nAudSrcFilePos[stream] += count;
}

int32_t CVOBFile::WriteMPEG1AudioPacket(uint8_t stream, uint64_t pts, uint64_t secondTime, uint16_t padding,
                                        uint16_t frames, uint8_t vobStart, uint8_t)
{
    MuxerAssertOrThrow(stream < MAX_NUM_AUDIO, kVOBPacketsSource);
    // A pack closed before a frame that begins the next may carry as little as the last byte of a frame.
    MuxerAssertOrThrow(padding + (vobStart ? 3u : 0u) < 2020, kVOBPacketsSource);
    const uint32_t payload = 2020u - padding - (vobStart ? 3u : 0u);
    uint8_t packet[kPackSize];
    uint32_t pad = padding;
    uint32_t n = BeginAudioPacket(packet, uint8_t(0xC0 + stream), pad, frames, vobStart, kMPEGAudioBufferField,
                                  stream, pts, secondTime);
    MuxerAssertOrThrow(n + payload <= kPackSize, kVOBPacketsSource);
    ReadAudioData(stream, packet + n, payload, 0, true);
    n += payload;
    FinishPack(packet, n, pad);
    if (m_bSaveNonVideoPacks)
        KeepNonVideoPack(NV_AUDIO_PACK, stream, pts / 300, secondTime / 300, packet, n, pad >= 8 ? pad : 0);
    m_pMuxer->CalculateAdjustableSCR();
    return 0;
}

int32_t CVOBFile::WriteAC3AudioPacket(uint8_t stream, uint64_t pts, uint64_t secondTime, uint16_t padding,
                                      uint16_t frames, uint16_t firstAU, uint8_t vobStart, uint8_t endOfVOB)
{
    MuxerAssertOrThrow(stream < MAX_NUM_AUDIO, kVOBPacketsSource);
    // The last packet of a stream may carry only the last one to three bytes of its last frame.
    MuxerAssertOrThrow(padding < (endOfVOB ? 2016 : 2013), kVOBPacketsSource);
    const uint32_t payload = 2016u - padding - (vobStart ? 3u : 0u);
    uint8_t packet[kPackSize];
    uint32_t pad = padding;
    uint32_t n =
        BeginAudioPacket(packet, 0xBD, pad, frames, vobStart, kPrivateBufferField, stream, pts, secondTime);
    const uint16_t pointer = (frames == 0 && endOfVOB) ? 0 : firstAU;
    packet[n++] = uint8_t(0x80 + stream);
    packet[n++] = uint8_t(frames);
    packet[n++] = uint8_t(pointer >> 8);
    packet[n++] = uint8_t(pointer);
    MuxerAssertOrThrow(n + payload <= kPackSize, kVOBPacketsSource);
    ReadAudioData(stream, packet + n, payload, endOfVOB, m_pMuxer->m_bContinuousAudioRead[stream] != 0);
    const _AudioAttributes* attributes = m_pMuxer->m_aAudioAttributeList[stream].get();
    if (attributes && attributes->wordSwap)
        ByteSwap(packet + n, payload & ~1u, 16);
    n += payload;
    FinishPack(packet, n, pad);
    if (m_bSaveNonVideoPacks)
        KeepNonVideoPack(NV_AUDIO_PACK, stream, pts / 300, secondTime / 300, packet, n, pad >= 8 ? pad : 0);
    m_pMuxer->CalculateAdjustableSCR();
    return 0;
}

int32_t CVOBFile::WriteDTSAudioPacket(uint8_t stream, uint32_t payload, uint64_t pts, uint64_t secondTime,
                                      uint16_t padding, uint16_t frames, uint16_t firstAU, uint8_t vobStart,
                                      uint8_t endOfVOB)
{
    MuxerAssertOrThrow(stream < MAX_NUM_AUDIO, kVOBPacketsSource);
    uint32_t fill = 0;
    if (endOfVOB && m_pMuxer->m_nEOVAudioFill[stream]) {
        fill = m_pMuxer->m_nEOVAudioFill[stream];
        if (payload < fill)
            throw CStdException(AUDIO_INPUTFILE_READ_ERR);
    }
    uint8_t packet[kPackSize];
    uint32_t pad = padding;
    uint32_t n =
        BeginAudioPacket(packet, 0xBD, pad, frames, vobStart, kPrivateBufferField, stream, pts, secondTime);
    packet[n++] = uint8_t(0x88 + stream);
    packet[n++] = uint8_t(frames);
    packet[n++] = uint8_t(firstAU >> 8);
    packet[n++] = uint8_t(firstAU);
    if (n + payload + (pad >= 8 ? pad : 0) != kPackSize)
        throw CStdException(INVALID_PACK_PACKET_SIZE_ERR);
    ReadAudioData(stream, packet + n, payload - fill, endOfVOB, m_pMuxer->m_bContinuousAudioRead[stream] != 0);
    std::memset(packet + n + payload - fill, 0, fill);
    if (m_pMuxer->m_bAudioWordSwap[stream])
        ByteSwap(packet + n, payload, 16);
    n += payload;
    FinishPack(packet, n, pad);
    if (m_bSaveNonVideoPacks)
        KeepNonVideoPack(NV_AUDIO_PACK, stream, pts / 300, secondTime / 300, packet, n, pad >= 8 ? pad : 0);
    m_pMuxer->CalculateAdjustableSCR();
    return 0;
}

int32_t CVOBFile::WritePCMAudioPacket(AUDIO_PKT_WRITE_FUNC_PARAM_STRUCT* param)
{
    MuxerAssertOrThrow(param, kVOBPacketsSource);
    const uint8_t stream = param->streamNum;
    MuxerAssertOrThrow(stream < MAX_NUM_AUDIO, kVOBPacketsSource);
    const uint8_t bVOBStart = param->vobStart;
    if (param->frameCount == 0)
        MuxerAssertOrThrow(!bVOBStart, kVOBPacketsSource);
    uint32_t payload = param->payload;
    uint32_t fill = 0;
    if (param->endOfVOB && m_pMuxer->m_nEOVAudioFill[stream]) {
        fill = m_pMuxer->m_nEOVAudioFill[stream];
        if (payload < fill)
            throw CStdException(AUDIO_INPUTFILE_READ_ERR);
    }
    uint8_t packet[kPackSize];
    uint32_t pad = param->padding;
    uint32_t n = BeginAudioPacket(packet, 0xBD, pad, param->frameCount, bVOBStart, kPrivateBufferField, stream,
                                  uint64_t(param->pts), uint64_t(param->secondTime));
    packet[n++] = uint8_t(0xA0 + stream);
    packet[n++] = uint8_t(param->frameCount);
    packet[n++] = uint8_t(param->firstAU >> 8);
    packet[n++] = uint8_t(param->firstAU);
    packet[n++] = uint8_t(((param->emphasis & 1) << 7) | ((param->mute & 1) << 6) | (param->frameNum & 0x1F));
    packet[n++] = uint8_t(((param->quantization & 3) << 6) | ((param->sampleFreq & 3) << 4) | (param->channels & 7));
    packet[n++] = param->dynamicRange;
    if (n + payload + (pad >= 8 ? pad : 0) != kPackSize)
        throw CStdException(INVALID_PACK_PACKET_SIZE_ERR);
    const bool contiguous = m_pMuxer->m_bContinuousAudioRead[stream] != 0;
    ReadAudioData(stream, packet + n, payload - fill, param->endOfVOB, contiguous);
    std::memset(packet + n + payload - fill, 0, fill);
    if (!contiguous && param->swap) {
        static const uint32_t kBits[4] = {16, 20, 24, 0};
        ByteSwap(packet + n, payload, kBits[param->quantization & 3]);
    }
    n += payload;
    FinishPack(packet, n, pad);
    if (m_bSaveNonVideoPacks)
        KeepNonVideoPack(NV_AUDIO_PACK, stream, uint64_t(param->pts) / 300, uint64_t(param->secondTime) / 300,
                         packet, n, pad >= 8 ? pad : 0);
    m_pMuxer->CalculateAdjustableSCR();
    return 0;
}

void CVOBFile::DisContinuousDataRead(uint8_t stream, uint8_t* destination, uint16_t count, uint8_t allowEmpty)
{
    MuxerAssertOrThrow(stream < MAX_NUM_AUDIO && destination, kVOBPacketsSource);
    MuxerAssertOrThrow(m_pMuxer->m_apOffsetSizePairDQ[stream], kVOBPacketsSource);
    DVDAudioAsset* audio = AudioAt(m_pMuxer->m_AudioAssetList, stream);
    const uint64_t from = m_pMuxer->m_nAudSrcFilePos[stream];
    try {
        ReadAudioThroughGapList(*m_pMuxer->m_apOffsetSizePairDQ[stream], audio, m_pMuxer->m_nAudSrcFilePos[stream],
                                destination, count, allowEmpty != 0, kVOBPacketsSource);
    } catch (CStdException& error) {
        if (error.ErrorCode() != AUDIO_INPUTFILE_READ_ERR)
            throw;
        m_pMuxer->ThrowShortSourceRead(AUDIO_INPUTFILE_READ_ERR, audio, from, m_pMuxer->m_AAUList[stream].pts);
    }
}

void CVOBFile::ByteSwap(uint8_t* buffer, uint32_t length, uint32_t bits)
{
    if (bits == 0 || bits % 8 != 0 || length % (bits / 8) != 0)
        throw CStdException(PCM_BYTE_SWAP_ERR);
    const uint32_t width = bits / 8;
    std::vector<uint8_t> copy(buffer, buffer + length);
    for (uint32_t i = 0; i < length; i += width)
        for (uint32_t b = 0; b < width; ++b)
            buffer[i + b] = copy[i + width - 1 - b];
}

void CVOBFile::ArrangePCMBytes(uint8_t* buffer, uint32_t length, uint32_t bits, uint32_t channels)
{
    MuxerAssertOrThrow(bits != 20, kVOBPacketsSource);
    if (bits != 24)
        return;
    const uint32_t samples = 2 * channels;
    const uint32_t doubleSampleFrameSize = samples * 3;
    MuxerAssertOrThrow(doubleSampleFrameSize && !(length % doubleSampleFrameSize), kVOBPacketsSource);
    std::vector<uint8_t> group(doubleSampleFrameSize);
    for (uint32_t at = 0; at < length; at += doubleSampleFrameSize) {
        std::memcpy(group.data(), buffer + at, doubleSampleFrameSize);
        for (uint32_t s = 0; s < samples; ++s) {
            buffer[at + 2 * s] = group[3 * s];
            buffer[at + 2 * s + 1] = group[3 * s + 1];
            buffer[at + 2 * samples + s] = group[3 * s + 2];
        }
    }
}

// ---- Audio synchronisation ----

int32_t CVOBFile::GetAudioSyncPktAddress(uint16_t stream, uint32_t time90, uint32_t navPack)
{
    MuxerAssertOrThrow(stream < MAX_NUM_AUDIO, kVOBPacketsSource);
    const uint16_t angle = m_pMuxer->m_nCurrAngleID;
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES, kVOBPacketsSource);
    VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[angle];
    return NavPackPatch::GetAudioSyncPktAddress(v.rAudioTimeMap[stream], v.rAudioSyncRequests[stream], time90, navPack,
                                                m_nCurrDSIDataStartOffset + 402 + 2u * stream, Patcher());
}

void CVOBFile::FillAudioSyncInfo(uint32_t vobuStart90)
{
    MuxerAssertOrThrow(m_nPrevPCIDataStartOffset >= m_nInitOutFilePos + 45, kVOBPacketsSource);
    const uint64_t nPrevPCIDataStartOffset = m_nPrevPCIDataStartOffset - m_nInitOutFilePos;
    MuxerAssertOrThrow(((nPrevPCIDataStartOffset - 45) % 2048) == 0, kVOBPacketsSource);
    const uint32_t nav = uint32_t((nPrevPCIDataStartOffset - 45) / 2048);
    const uint16_t angle = m_pMuxer->m_nCurrAngleID;
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES, kVOBPacketsSource);
    uint8_t* dsi = m_rVobVideoInfoStruct[angle].rDSI_data;
    for (uint16_t stream = 0; stream < MAX_NUM_AUDIO; ++stream) {
        if (m_rVobVideoInfoStruct[angle].rAudioTimeMap[stream].empty())
            continue;
        const int32_t a = GetAudioSyncPktAddress(stream, vobuStart90, nav);
        if (a == 0)
            continue;
        const uint32_t value = a > 0 ? uint32_t(a & 0x7FFF) : (0x8000u | uint32_t((-a) & 0x7FFF));
        dsi[402 + 2 * stream] = uint8_t(value >> 8);
        dsi[403 + 2 * stream] = uint8_t(value);
    }
}
