// The VOB writer's navigation packs: every VOBU begins with one, written with zero PCI and DSI data
// and registered with the rewrite helper; the multiplexer fills the angle's navigation records
// through the setters below while the VOBU is written, and the patching passes bring them into the
// packs on disk later.
#include "Muxer/VOBFile.h"

#include "Muxer/DVDMuxer.h"
#include "Muxer/MuxerAssert.h"
#include "Muxer/NavPackPatch.h"
#include "Muxer/VOBUTimes.h"
#include "UDFBridge/ByteFields.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
constexpr const char* kVOBNavPackSource = "VOBFile";
constexpr uint32_t SIZE_DVD_PACK = kPackSize;

// Offsets in the angle's PCI_GI and DSI records.
constexpr uint32_t kPCI_NV_PCK_LBN = 0;
constexpr uint32_t kPCI_VOBU_CAT = 4;
constexpr uint32_t kPCI_VOBU_S_PTM = 12;
constexpr uint32_t kPCI_VOBU_E_PTM = 16;
constexpr uint32_t kPCI_VOBU_SE_E_PTM = 20;
constexpr uint32_t kDSI_NV_PCK_LBN = 4;
constexpr uint32_t kDSI_1STREF_EA = 12;
constexpr uint32_t kDSI_2NDREF_EA = 16;
constexpr uint32_t kDSI_3RDREF_EA = 20;
constexpr uint32_t kDSI_GI_Size = 32;
constexpr uint32_t kDSI_VOB_V_S_PTM = 44;
constexpr uint32_t kDSI_VOB_V_E_PTM = 48;
constexpr uint32_t kDSI_SYNCI = 402;
constexpr uint32_t kDSI_SYNCI_Size = 144;

// Pack offsets of the navigation pack's parts.
constexpr uint32_t kPCIDataOffset = 45;
constexpr uint32_t kDSIDataOffset = 1031;
constexpr uint32_t kVOBU_SRIOffset = 1265;

using DiscBytes::GetBE32;
using DiscBytes::PutBE32;
} // namespace

VOBFILE_VIDEO_INFO_STRUCT& CVOBFile::GetVideoInfo(uint16_t angle)
{
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES, kVOBNavPackSource);
    return m_rVobVideoInfoStruct[angle];
}

// ---- Starting a VOBU ----

int32_t CVOBFile::WriteNAVPack()
{
    const uint16_t prev = m_pMuxer->m_nCurrAngleID;
    MuxerAssertOrThrow(prev < MAX_NUM_ANGLES, kVOBNavPackSource);
    m_bVOBU_E_PTMUpdated = 0;
    const uint8_t registered = PatchPCI_DSI_GI();

    bool cellBegan = false;
    if (m_pMuxer->m_bCellIDIncFlag) {
        m_pMuxer->UpdateMuxInfoArrayStruct(0);
        m_pMuxer->IncCellIDNumber();
        m_pMuxer->SetCellIDIncFlag(0);
        for (uint16_t a = 0; a < m_pMuxer->m_nNumAngleFiles && a < MAX_NUM_ANGLES; ++a)
            m_pMuxer->SetCellBegEndVOBUFlag(1, a);
        m_pMuxer->ResetILVUSizeToOriginal();
        m_bReCalILVUSize = 0;
        m_pMuxer->m_bMainAngleCellStart = 0;
        m_bAngleSwitched = 0;
        m_pMuxer->UpdatePCIInfoMap();
        ResetHLIFirstVobuInCellFlags();
        cellBegan = true;
    }

    const uint16_t angle = m_bReCalILVUSize ? m_pMuxer->m_nNextAngleID : m_pMuxer->ReCalculateAngleID();
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES, kVOBNavPackSource);
    VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[angle];
    if (m_pMuxer->GetCurrDescPresentationType(angle) == EMPTY_IMG_PRESENTATION_TYPE) {
        if (angle == 0) {
            m_rNavRewriteHelper.SetUnitStartFlag(1, v.nCurrVobuID, 0, 0);
            return int32_t(EMPTY_IMG_PRESENTATION_TYPE);
        }
        VIDEO_MUXINFO_STRUCT* info = m_pMuxer->m_pVideoMuxInfoArray[angle];
        if (!m_SavedPacks.Map().empty()) {
            auto next = GetNextNonVideoPackPtr(angle);
            if (!IsEndOfNonVideoPackInfoMap(next)) {
                if (info && info->nNumBytesWritten < next->first)
                    info->nNumBytesWritten = next->first;
                ProcessUnusedNonVideoPacks(angle);
            }
        }
        bool lastStep = false;
        if (registered && prev == 0)
            m_rNavRewriteHelper.SetUnitStartFlag(1, m_rVobVideoInfoStruct[0].nCurrVobuID, 0, 0);
        else if (angle == prev)
            lastStep = true;
        if (!lastStep && m_bReCalILVUSize)
            m_pMuxer->m_nCurrAngleID = angle;
        if (v.nCurrVobuID == 0)
            m_rNavRewriteHelper.SetUnitStartFlag(1, 0, angle, 0);
        return int32_t(EMPTY_IMG_PRESENTATION_TYPE);
    }

    if (angle != prev) {
        if (m_bReCalILVUSize)
            m_pMuxer->m_nCurrAngleID = angle;
        if (registered)
            m_rNavRewriteHelper.SetUnitStartFlag(1, m_rVobVideoInfoStruct[prev].nCurrVobuID, prev, 0);
        if (angle == 0) {
            m_bReCalILVUSize = m_pMuxer->DetermineCurrILVUSize();
            // Angle 0 continues after the longest angle of the unit.
            VIDEO_MUXINFO_STRUCT* main = m_pMuxer->m_pVideoMuxInfoArray[0];
            for (uint16_t a = 1; a < MAX_NUM_ANGLES && m_pMuxer->m_pVideoMuxInfoArray[a]; ++a)
                if (main && main->nNumBytesWritten < m_pMuxer->m_pVideoMuxInfoArray[a]->nNumBytesWritten)
                    main->nNumBytesWritten = m_pMuxer->m_pVideoMuxInfoArray[a]->nNumBytesWritten;
        } else {
            m_rNavRewriteHelper.SetUnitStartFlag(1, v.nCurrVobuID, angle, 0);
            m_bAngleSwitched = 1;
        }
    }
    if (cellBegan && angle == 0) {
        // A cell of the main angle alone ends here: the packs kept for the other angles belong to
        // time they have no VOBU in, and must not be replayed at the start of their next unit.
        if (prev == 0)
            CleanSavedNonVideoPacks();
        m_pMuxer->UpdateEmptyAngleDesc();
        // The VOBUs just before an angle block are its pre-unit, whichever angle came last.
        if (!m_rPREUSRIPosDQ.empty())
            PatchPREUFlags();
    }

    // The records of the new VOBU; SML_PBI, SML_AGLI and VOBU_SRI keep their values.
    std::memset(v.rPCI_GI, 0, sizeof(v.rPCI_GI));
    std::memset(v.rDSI_data, 0, kDSI_GI_Size);
    v.rPCI_GI[kPCI_VOBU_CAT] = uint8_t((m_pMuxer->GetPCICell_VOBU_CAT() & 0x03) << 6);
    std::memset(v.rDSI_data + kDSI_SYNCI, 0, kDSI_SYNCI_Size);

    if (angle == 0) {
        CreatePackHeader(1);
        RemoveUsedNonVideoPacks(0);
        if (m_bSaveNonVideoPacks) {
            auto* data = static_cast<uint8_t*>(std::calloc(kPackSize, 1));
            if (!data)
                throw CStdException(OBJECT_CREATION_ERR);
            auto* desc = new (std::nothrow) NONVIDEO_PACK_DESC();
            if (!desc) {
                std::free(data);
                throw CStdException(OBJECT_CREATION_ERR);
            }
            desc->vobuID = m_rVobVideoInfoStruct[0].nCurrVobuID;
            desc->packType = NV_NAV_PACK;
            desc->data = data;
            InsertNonVideoPack(desc);
        }
        const int32_t result = OutNavPack(0);
        // The session's first VOBU opens the main angle's first unit, also when it stays the angle's
        // only VOBU (a still angle) and no later VOBU of the angle marks it; a cell start opens a unit
        // too (after a cell of the main angle alone, the first unit of an angle block).
        if (m_rVobVideoInfoStruct[0].nCurrVobuID == 0 || cellBegan)
            m_rNavRewriteHelper.SetUnitStartFlag(1, m_rVobVideoInfoStruct[0].nCurrVobuID, 0, 0);
        return result;
    }

    MuxerAssertOrThrow(m_SavedPacks.Map().size(), kVOBNavPackSource);
    auto P_it = GetNextNonVideoPackPtr(angle);
    MuxerAssertOrThrow(!IsEndOfNonVideoPackInfoMap(P_it), kVOBNavPackSource);
    MuxerAssertOrThrow(((*P_it).second)->packType == NV_NAV_PACK, kVOBNavPackSource);
    VIDEO_MUXINFO_STRUCT* info = m_pMuxer->m_pVideoMuxInfoArray[angle];
    MuxerAssertOrThrow(info, kVOBNavPackSource);
    if (m_pMuxer->m_bMaxBytesWrittenSet[angle])
        m_pMuxer->m_bMaxBytesWrittenSet[angle] = 0;
    else if (info->nNumBytesWritten < P_it->first)
        info->nNumBytesWritten = P_it->first;
    P_it->second->processedAngleID = angle;
    CreatePackHeader(1);
    return OutNavPack(angle);
}

int32_t CVOBFile::OutNavPack(uint16_t angle)
{
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES, kVOBNavPackSource);
    VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[angle];
    if (m_nOutFilePos) {
        const uint32_t lbn = uint32_t(m_nOutFilePos / kPackSize);
        PutBE32(v.rPCI_GI + kPCI_NV_PCK_LBN, lbn);
        std::memcpy(v.rDSI_data + kDSI_NV_PCK_LBN, v.rPCI_GI + kPCI_NV_PCK_LBN, 4);
    }

    const uint16_t current = m_pMuxer->m_nCurrAngleID;
    MuxerAssertOrThrow(current < MAX_NUM_ANGLES, kVOBNavPackSource);
    uint8_t pack[kPackSize] = {};
    uint32_t n = 0;
    std::memcpy(pack + n, m_aPackHeader, kPackHeaderSize);
    n += kPackHeaderSize;
    std::memcpy(pack + n, m_aSystemHeader, kSystemHeaderSize);
    n += kSystemHeaderSize;
    std::memcpy(pack + n, m_aPCIPacketHeader, sizeof(m_aPCIPacketHeader));
    n += sizeof(m_aPCIPacketHeader);
    std::memcpy(pack + n, m_rVobVideoInfoStruct[current].rPCIStruct.bytes, sizeof(PCI_STRUCT));
    n += sizeof(PCI_STRUCT);
    std::memcpy(pack + n, m_aDSIPacketHeader, sizeof(m_aDSIPacketHeader));

    m_nPrevPCIDataStartOffset = m_nOutFilePos + kPCIDataOffset;
    m_rVobVideoInfoStruct[current].nPCIDataStartOffset = m_nPrevPCIDataStartOffset;
    m_nCurrDSIDataStartOffset = m_nOutFilePos + kDSIDataOffset;

    const uint32_t id = v.nCurrVobuID;
    m_rNavRewriteHelper.Add(uint64_t(m_nOutFilePos + kVOBU_SRIOffset), id, angle);
    m_rNavRewriteHelper.Add(uint32_t(m_nVOBUStartLBN), id, angle);
    m_bVideoPacketWritten = 0;
    m_rNavRewriteHelper.Add(uint8_t(0), id, angle);
    v.bVOBUInProgress = 1;

    Write(pack, kPackSize, m_nOutFilePos, 1);
    m_nOutFilePos += kPackSize;
    MuxerAssertOrThrow((m_nOutFilePos % SIZE_DVD_PACK) == 0, kVOBNavPackSource);
    ++m_nVOBU_LB_Counter;
    return 0;
}

// ---- VOBU times ----

void CVOBFile::SetPCI_VOBU_SPTM(uint64_t time27, uint8_t fromLastEnd)
{
    VOBFILE_VIDEO_INFO_STRUCT& v = GetVideoInfo(m_pMuxer->m_nCurrAngleID);
    VOBUTimes::SetStart({v.rPCI_GI, v.rDSI_data, v.nLastVideoVOBU_E_PTM, v.rCellStartTC}, time27, fromLastEnd != 0);
}

void CVOBFile::SetPCI_VOBU_EPTM(uint64_t time27)
{
    VOBFILE_VIDEO_INFO_STRUCT& v = GetVideoInfo(m_pMuxer->m_nCurrAngleID);
    VOBUTimes::SetEnd({v.rPCI_GI, v.rDSI_data, v.nLastVideoVOBU_E_PTM, v.rCellStartTC}, time27);
}

void CVOBFile::SetVOB_V_S_PTM(uint16_t angle, uint32_t ptm)
{
    PutBE32(GetVideoInfo(angle).rDSI_data + kDSI_VOB_V_S_PTM, ptm);
}

void CVOBFile::SetSML_PBI_VOB_V_S_PTM(uint32_t ptm, uint16_t numAngles)
{
    for (uint16_t a = 0; a < numAngles && a < MAX_NUM_ANGLES; ++a)
        PutBE32(m_rVobVideoInfoStruct[a].rDSI_data + kDSI_VOB_V_S_PTM, ptm);
}

void CVOBFile::SetSML_PBI_VOB_V_E_PTM(uint64_t time27, uint16_t numAngles)
{
    for (uint16_t a = 0; a < numAngles && a < MAX_NUM_ANGLES; ++a)
        PutBE32(m_rVobVideoInfoStruct[a].rDSI_data + kDSI_VOB_V_E_PTM, uint32_t(time27 / 300));
}

void CVOBFile::Set1stRefFrameAddr(uint16_t angle, uint8_t)
{
    PutBE32(GetVideoInfo(angle).rDSI_data + kDSI_1STREF_EA, m_nVOBU_LB_Counter + 1);
}

void CVOBFile::Set2ndRefFrameAddr(uint16_t angle, uint8_t)
{
    PutBE32(GetVideoInfo(angle).rDSI_data + kDSI_2NDREF_EA, m_nVOBU_LB_Counter + 1);
}

void CVOBFile::Set3rdRefFrameAddr(uint16_t angle, uint8_t)
{
    PutBE32(GetVideoInfo(angle).rDSI_data + kDSI_3RDREF_EA, m_nVOBU_LB_Counter + 1);
}

void CVOBFile::UpdatePCI_VOBU_PTMs(uint64_t time27, uint16_t halfFrames, uint16_t flag)
{
    VOBFILE_VIDEO_INFO_STRUCT& v = GetVideoInfo(m_pMuxer->m_nCurrAngleID);
    VOBUTimes::UpdateWithPicture({v.rPCI_GI, v.rDSI_data, v.nLastVideoVOBU_E_PTM, v.rCellStartTC}, time27, halfFrames,
                                 flag != 0, m_pMuxer->m_nTicksPerFrameIn90kHz, m_bVOBU_E_PTMUpdated, kVOBNavPackSource);
}

void CVOBFile::SetAudioOnlyVOBUPCI_VOBU_SPTM(uint16_t flag)
{
    VOBFILE_VIDEO_INFO_STRUCT& v = GetVideoInfo(m_pMuxer->m_nCurrAngleID);
    VOBUTimes::StartWithoutVideo({v.rPCI_GI, v.rDSI_data, v.nLastVideoVOBU_E_PTM, v.rCellStartTC}, flag != 0);
}

void CVOBFile::UpdateAudioOnlyVOBUPCI_VOBU_EPTM(uint64_t time27)
{
    VOBFILE_VIDEO_INFO_STRUCT& v = GetVideoInfo(m_pMuxer->m_nCurrAngleID);
    VOBUTimes::RaiseEndWithoutVideo({v.rPCI_GI, v.rDSI_data, v.nLastVideoVOBU_E_PTM, v.rCellStartTC}, time27);
}

void CVOBFile::AdjustAudioOnlyVOBUPCI_VOBU_EPTM()
{
    VOBFILE_VIDEO_INFO_STRUCT& v = GetVideoInfo(m_pMuxer->m_nCurrAngleID);
    VOBUTimes::AdjustEndWithoutVideo({v.rPCI_GI, v.rDSI_data, v.nLastVideoVOBU_E_PTM, v.rCellStartTC},
                                     m_pMuxer->m_nTicksPerFrameIn90kHz, kVOBNavPackSource);
}

void CVOBFile::SyncVOBUStartInfo(uint16_t angle)
{
    VOBFILE_VIDEO_INFO_STRUCT& v = GetVideoInfo(angle);
    const VOBFILE_VIDEO_INFO_STRUCT& main = m_rVobVideoInfoStruct[0];
    NavPackPatch::SyncVOBUStartToMain(m_rNavRewriteHelper, v.rPCI_GI, v.nLastVideoVOBU_E_PTM, main.rPCI_GI,
                                      main.nLastVideoVOBU_E_PTM, v.nCurrVobuID, angle);
}

void CVOBFile::SetC_ELTM_TCFormat(uint16_t angle, ETimeCodeFormat format)
{
    GetVideoInfo(angle).rCellStartTC.format = format;
}

void CVOBFile::SetC_ELTM_PTSValue(uint64_t time27)
{
    VOBFILE_VIDEO_INFO_STRUCT& v = GetVideoInfo(m_pMuxer->m_nCurrAngleID);
    v.rCellStartTC.SetFromTotalFrames(CTimeCode::ClockToFrames(int64_t(time27), v.rCellStartTC.format));
}

void CVOBFile::UpdateVOBSCROffset()
{
    const VIDEO_MUXINFO_STRUCT* main = m_pMuxer->m_pVideoMuxInfoArray[0];
    MuxerAssertOrThrow(main, kVOBNavPackSource);
    m_nVOBClockOffset = main->nNumBytesWritten;
    const double v = double(m_nVOBClockOffset) * 27000000.0 / m_dMuxRateBytes / 300.0;
    m_nVOBPTSOffset = uint64_t(v) & 0x1FFFFFFFFull;
}

uint32_t CVOBFile::GetLastVOBU_E_PTM(uint16_t angle) const
{
    return angle < MAX_NUM_ANGLES ? m_rVobVideoInfoStruct[angle].nLastVideoVOBU_E_PTM : 0;
}

uint64_t CVOBFile::GetPrevVOBU_E_PTMFixedFirstElement(uint16_t angle) const
{
    if (angle >= MAX_NUM_ANGLES || m_rPrevVOBU_E_PTMFixedDQ[angle].empty())
        return 0;
    return m_rPrevVOBU_E_PTMFixedDQ[angle].front();
}

void CVOBFile::PopPrevVOBU_E_PTMFixedFirstElement(uint16_t angle)
{
    if (angle < MAX_NUM_ANGLES && !m_rPrevVOBU_E_PTMFixedDQ[angle].empty())
        m_rPrevVOBU_E_PTMFixedDQ[angle].pop_front();
}

uint32_t CVOBFile::GetVOB_V_S_PTM(uint16_t angle) const
{
    return angle < MAX_NUM_ANGLES ? GetBE32(m_rVobVideoInfoStruct[angle].rDSI_data + kDSI_VOB_V_S_PTM) : 0;
}

uint32_t CVOBFile::GetVOB_V_E_PTM(uint16_t angle) const
{
    return angle < MAX_NUM_ANGLES ? GetBE32(m_rVobVideoInfoStruct[angle].rDSI_data + kDSI_VOB_V_E_PTM) : 0;
}

uint32_t CVOBFile::GetPCI_VOBU_SPTM(uint16_t angle) const
{
    return angle < MAX_NUM_ANGLES ? GetBE32(m_rVobVideoInfoStruct[angle].rPCI_GI + kPCI_VOBU_S_PTM) : 0;
}

uint32_t CVOBFile::GetPCI_VOBU_EPTM(uint16_t angle) const
{
    return angle < MAX_NUM_ANGLES ? GetBE32(m_rVobVideoInfoStruct[angle].rPCI_GI + kPCI_VOBU_E_PTM) : 0;
}

// ---- Operations kept with the writer ----

PCI_STRUCT* CVOBFile::GetPCIStructPtr(uint16_t angle)
{
    return angle < MAX_NUM_ANGLES ? &m_rVobVideoInfoStruct[angle].rPCIStruct : nullptr;
}

void CVOBFile::UpdatePCI_VOBU_SE_E_PTM(uint8_t flag)
{
    VOBFILE_VIDEO_INFO_STRUCT& v = GetVideoInfo(m_pMuxer->m_nCurrAngleID);
    const uint32_t value = flag ? GetBE32(v.rPCI_GI + kPCI_VOBU_S_PTM) + m_pMuxer->m_nTicksPerFrameIn90kHz
                                : uint32_t(m_nSeqEndTime);
    PutBE32(v.rPCI_GI + kPCI_VOBU_SE_E_PTM, value);
}

void CVOBFile::IncrementPCI_VOBU_EPTM(double time27, uint16_t numAngles)
{
    for (uint16_t a = 0; a < numAngles && a < MAX_NUM_ANGLES; ++a)
        VOBUTimes::MoveLastVideoEnd(m_rVobVideoInfoStruct[a].rPCI_GI, m_rVobVideoInfoStruct[a].nLastVideoVOBU_E_PTM, time27);
}

void CVOBFile::ResetSML_PBI_VOB_V_S_PTM(uint32_t ptm)
{
    if (m_pMuxer->m_nNumAngleFiles >= 2)
        SetVOB_V_S_PTM(m_pMuxer->m_nCurrAngleID, ptm);
}

void CVOBFile::ResetHLIFirstVobuInCellFlags()
{
    for (uint8_t& flag : m_bHLIFirstVobuInCell)
        flag = 1;
}

int32_t CVOBFile::CreateNVPackDescElement(NONVIDEO_PACK_DESC** out, uint16_t packType, uint8_t stream,
                                          uint64_t firstTime, uint64_t secondTime)
{
    MuxerAssertOrThrow(out != nullptr, kVOBNavPackSource);
    return CSavedPackMap::CreateElement(out, m_rVobVideoInfoStruct[0].nCurrVobuID, packType, stream, firstTime,
                                        secondTime);
}

int64_t CVOBFile::GetNthVOBURefInfo(uint32_t vobuID, int64_t n) const
{
    return VOBUTimes::NthStepVOBU(m_dVOBUStartPTMQueue, vobuID, n);
}
