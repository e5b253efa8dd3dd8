// The VOB writer's subpicture packs (private stream 1, sub-stream 0x20 + n) with the PTS checks
// against cell starts, and the packs the main angle keeps so that the other angles of an
// interleaved unit carry the same audio and subpictures.
#include "Muxer/VOBFile.h"

#include "Muxer/DVDMuxer.h"
#include "Muxer/MuxerAssert.h"
#include "Muxer/PackLayout.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr const char* kVOBSubPicSource = "VOBFile";
constexpr const uint8_t* kSubPicBufferField = PackLayout::kPrivateBufferField; // scale 1, 58 × 1024 bytes
// Ten 2048-byte packs at 3.36 Mbit/s, in 27 MHz ticks.
} // namespace

// ---- Subpicture packets ----

int32_t CVOBFile::WriteSubPicPackets(AUX_DATA_FEED_STRUCT* pSPStruct, uint8_t vobStart)
{
    MuxerAssertOrThrow(pSPStruct, kVOBSubPicSource);
    const uint8_t* pData = pSPStruct->data;
    MuxerAssertOrThrow(pData, kVOBSubPicSource);
    MuxerAssertOrThrowCode(pSPStruct->writtenBytes < pSPStruct->dataSize, kVOBSubPicSource,
                           INVALID_PACK_PACKET_SIZE_ERR);
    const uint8_t stream = uint8_t(pSPStruct->streamNum & 0xFF);
    MuxerAssertOrThrow(stream < MAX_NUM_SUBPIC, kVOBSubPicSource);

    const double scr = CreatePackHeader(0);
    // A pack that leaves after its unit is due cannot be fixed by waiting.
    if (scr > double((pSPStruct->time + m_nFirstVideoFramePTS) * 300)) {
        if (m_pMuxer)
            m_pMuxer->NoteLateSubPicture(*pSPStruct);
        throw CStdException(MUX_BITRATE_TOO_HIGH);
    }
    AddSubPicSCR2Q(uint64_t(scr), stream);

    const bool firstPack = pSPStruct->writtenBytes == 0;
    const bool extension = firstPack && vobStart;
    uint32_t capacity = firstPack ? (vobStart ? 2016 : 2019) : 2024;
    const uint32_t remaining = pSPStruct->dataSize - pSPStruct->writtenBytes;
    uint32_t padding = 0;
    uint32_t stuffing = 0;
    if (remaining < capacity) {
        const uint32_t m = capacity - remaining;
        if (m >= 8)
            padding = m;
        else
            stuffing = m;
    }
    const uint32_t count = remaining < capacity ? remaining : capacity;

    uint8_t pack[kPackSize];
    uint32_t n = 0;
    std::memcpy(pack, m_aPackHeader, kPackHeaderSize);
    n += kPackHeaderSize;
    uint8_t* pes = pack + n;
    std::memcpy(pes, m_aSubPicPESHeader, kPESHeaderSize);
    const uint32_t pesLength = 2028 - padding;
    pes[4] = uint8_t(pesLength >> 8);
    pes[5] = uint8_t(pesLength);
    pes[6] = 0x81;
    pes[7] = uint8_t((firstPack ? 0x80 : 0x00) | (extension ? 0x01 : 0x00));
    pes[8] = uint8_t((firstPack ? 5 : 0) + (extension ? 3 : 0) + stuffing);
    n += kPESHeaderSize;
    if (firstPack) {
        MakeSPPTS(pSPStruct->time);
        m_aSubPicPTS[0] = uint8_t((m_aSubPicPTS[0] & 0x0F) | 0x20);
        std::memcpy(pack + n, m_aSubPicPTS, 5);
        n += 5;
    }
    if (extension) {
        pack[n++] = 0x1E;
        pack[n++] = kSubPicBufferField[0];
        pack[n++] = kSubPicBufferField[1];
    }
    std::memset(pack + n, 0xFF, stuffing);
    n += stuffing;
    pack[n++] = uint8_t(0x20 + stream);
    const uint32_t headerLength = n;
    if (headerLength + count + padding != kPackSize)
        throw CStdException(INVALID_PACK_PACKET_SIZE_ERR);
    std::memcpy(pack + n, pData + pSPStruct->writtenBytes, count);
    n += count;

    // The headers may start the next file; the data and padding follow them in the same file.
    m_Files.WritePack(pack, headerLength, count, padding, m_nOutFilePos, m_pMuxer->m_bSplitVobFile != 0);
    if (m_bSaveNonVideoPacks)
        KeepNonVideoPack(NV_SUBPIC_PACK, stream, pSPStruct->time, pSPStruct->time, pack, n, padding);
    MuxerAssertOrThrow((m_nOutFilePos % 2048) == 0, kVOBSubPicSource);
    ++m_nVOBU_LB_Counter;
    ++m_pMuxer->m_nSubPicCounters[0];
    pSPStruct->writtenBytes += count;
    return 0;
}

void CVOBFile::AddSubPicSCR2Q(uint64_t scr, uint8_t streamID)
{
    m_SubPicRate.Add(scr, streamID);
}

bool CVOBFile::Is10_30RuleSatisfied(double scr, uint8_t streamID) const
{
    return m_SubPicRate.IsSatisfied(scr, streamID);
}

void CVOBFile::MakeSPPTS(uint64_t time90)
{
    uint64_t v = time90 + m_nFirstVideoFramePTS;
    if (m_nVOBPTSOffset) {
        if (v <= m_nVOBPTSOffset)
            throw CStdException(MCA_INCOMPATABLE_VOBU_ERR);
        v -= m_nVOBPTSOffset;
    }
    FillTimeStamp(m_aSubPicPTS, v);
    const uint16_t angle = m_pMuxer->m_nCurrAngleID;
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES, kVOBSubPicSource);
    auto check = std::make_unique<SP_PTS_CHECK_STRUCT>();
    check->cellNum = uint32_t(m_pMuxer->GetCurProgramNum()) + 1;
    check->ptsPos = m_nOutFilePos + kPackHeaderSize + kPESHeaderSize;
    check->pts = uint32_t(v);
    m_rVobVideoInfoStruct[angle].rSPPTSCheckDQ.push_back(std::move(check));
}

void CVOBFile::RewriteSPPTS(uint32_t pts90, uint64_t position)
{
    m_aRewrittenSubPicPTS[0] = uint8_t((m_aRewrittenSubPicPTS[0] & 0x0F) | 0x20);
    FillTimeStamp(m_aRewrittenSubPicPTS, pts90);
    Write(m_aRewrittenSubPicPTS, 5, position, 0);
}

void CVOBFile::AdjustSPPTSValues()
{
    const uint16_t angle = m_pMuxer->m_nCurrAngleID;
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES, kVOBSubPicSource);
    VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[angle];
    while (!v.rSPPTSCheckDQ.empty()) {
        std::unique_ptr<SP_PTS_CHECK_STRUCT> check = std::move(v.rSPPTSCheckDQ.front());
        v.rSPPTSCheckDQ.pop_front();
        // A cell that has no start recorded has nothing to raise the time to.
        if (check->cellNum == 0 || check->cellNum > v.rCellBegEndList.size())
            continue;
        const uint32_t start = v.rCellBegEndList[check->cellNum - 1]->startPTM;
        if (check->pts < start)
            RewriteSPPTS(start, check->ptsPos);
    }
}

// ---- Packs kept for the other angles ----

void CVOBFile::InsertNonVideoPack(NONVIDEO_PACK_DESC* desc)
{
    m_SavedPacks.Insert(m_nCurrPackClock, desc);
}

void CVOBFile::KeepNonVideoPack(uint16_t packType, uint8_t stream, uint64_t firstTime, uint64_t secondTime,
                                const uint8_t* packet, uint32_t length, uint32_t padding)
{
    MuxerAssertOrThrow(length + padding == kPackSize, kVOBSubPicSource);
    NONVIDEO_PACK_DESC* desc = nullptr;
    if (CreateNVPackDescElement(&desc, packType, stream, firstTime, secondTime) != 0)
        throw CStdException(OBJECT_CREATION_ERR);
    uint8_t* data = desc->data;
    std::memcpy(data, packet, length);
    if (padding) {
        std::memcpy(data + length, m_aPaddingPacketHeader, 4);
        data[length + 4] = uint8_t((padding - 6) >> 8);
        data[length + 5] = uint8_t(padding - 6);
        std::memset(data + length + 6, 0xFF, padding - 6);
    }
    InsertNonVideoPack(desc);
}

NonVideoPackMap::iterator CVOBFile::GetNextNonVideoPackPtr(uint16_t angle)
{
    return m_SavedPacks.GetNext(angle);
}

bool CVOBFile::IsEndOfNonVideoPackInfoMap(NonVideoPackMap::iterator it) const
{
    return m_SavedPacks.IsEnd(it);
}

void CVOBFile::ProcessUnusedNonVideoPacks(uint16_t newAngle)
{
    m_SavedPacks.ProcessUnused(newAngle);
}

void CVOBFile::RemoveUsedNonVideoPacks(uint16_t angle)
{
    m_SavedPacks.RemoveUsed(angle);
}

int32_t CVOBFile::WriteSavedNonVideoPacks(NonVideoPackMap::iterator it, uint8_t modify)
{
    MuxerAssertOrThrow(!IsEndOfNonVideoPackInfoMap(it), kVOBSubPicSource);
    NONVIDEO_PACK_DESC* desc = it->second;
    MuxerAssertOrThrow(desc && desc->data, kVOBSubPicSource);
    const uint16_t angle = m_pMuxer->m_nCurrAngleID;
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES, kVOBSubPicSource);
    VIDEO_MUXINFO_STRUCT* info = m_pMuxer->m_pVideoMuxInfoArray[angle];
    MuxerAssertOrThrow(info, kVOBSubPicSource);
    if (desc->packType == NV_AUDIO_PACK) {
        MuxerAssertOrThrow(desc->streamID < MAX_NUM_AUDIO, kVOBSubPicSource);
        const uint32_t pack = m_nVOBUStartLBN + m_nVOBU_LB_Counter + 1;
        auto& map = m_rVobVideoInfoStruct[angle].rAudioTimeMap[desc->streamID];
        map.emplace(uint32_t(desc->firstTime), pack);
        map.emplace(uint32_t(desc->secondTime), pack);
    }
    desc->processedAngleID = angle;
    uint8_t copy[kPackSize];
    const uint8_t* bytes = desc->data;
    if (modify) {
        std::memcpy(copy, desc->data, kPackSize);
        ModifySCRField(info->nNumBytesWritten, copy);
        // Another angle's copy leaves at that angle's own clock: a subpicture pack that would leave
        // after its unit is due fails the session as the main angle's would.
        if (desc->packType == NV_SUBPIC_PACK && PackLayout::LeavesAfter(copy, desc->firstTime + m_nFirstVideoFramePTS)) {
            AUX_DATA_FEED_STRUCT unit;
            unit.streamNum = desc->streamID;
            unit.time = desc->firstTime;
            if (m_pMuxer)
                m_pMuxer->NoteLateSubPicture(unit);
            throw CStdException(MUX_BITRATE_TOO_HIGH);
        }
        info->nNumBytesWritten += kPackSize;
        bytes = copy;
    }
    Write(bytes, kPackSize, m_nOutFilePos, 1);
    m_nOutFilePos += kPackSize;
    m_pMuxer->CalculateAdjustableSCRForAngleVOBU();
    if (info->nNumBytesWritten < it->first + kPackSize)
        info->nNumBytesWritten = it->first + kPackSize;
    ++m_nVOBU_LB_Counter;
    return 0;
}

void CVOBFile::CleanSavedNonVideoPacks()
{
    m_SavedPacks.Clean();
}
