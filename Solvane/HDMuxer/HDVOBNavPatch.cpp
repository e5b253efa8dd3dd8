// The HD copy writer's navigation side: the navigation pack that opens every VOBU with the angle
// turns and cell starts, the general information of each finished VOBU written into its pack with its
// VOBU table entry, and the search, seamless and angle fields patched once later VOBUs are known.
// The search entries, the unit fields and the trimming of the rewrite helper are the DVD-Video
// writer's (NavPackPatch); the navigation pack layout is DVD-Video's.
#include "HDMuxer/HDVOBFile.h"

#include "HDDVDMuxer/HDVobuTable.h"
#include "HDMuxer/HD_DVDMuxer.h"
#include "Muxer/MuxerAssert.h"
#include "Muxer/NavPackPatch.h"
#include "Muxer/VOBUTimes.h"
#include "UDFBridge/ByteFields.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
constexpr const char* kHDVOBNavSource = "HDMuxer/HDVOBFile";

// Offsets in an angle's PCI general information and DSI image.
constexpr uint32_t kHDNavPciVobuCat = 4;
constexpr uint32_t kHDNavPciUopCtl = 8;
constexpr uint32_t kHDNavPciSPtm = 12;
constexpr uint32_t kHDNavPciEPtm = 16;
constexpr uint32_t kHDNavPciSeEPtm = 20;
constexpr uint32_t kHDNavPciCEltm = 24;
constexpr uint32_t kHDNavPciGIWritten = 28; // NV_PCK_LBN to C_ELTM
constexpr uint32_t kHDNavDsiVobuEa = 8;
constexpr uint32_t kHDNavDsiVobIdn = 24;
constexpr uint32_t kHDNavDsiCIdn = 27;
constexpr uint32_t kHDNavDsiCEltm = 28;
constexpr uint32_t kHDNavDsiGISize = 32;
constexpr uint32_t kHDNavDsiVobVSPtm = 44;
constexpr uint32_t kHDNavDsiVobuSri = 234;
constexpr uint32_t kHDNavDsiSynci = 402;
constexpr uint32_t kHDNavDsiSynciSize = 144;
constexpr uint32_t kHDNavDsiSpSynca = 418;
constexpr uint64_t kHDNavPciToDsi = 1031 - 45;

using DiscBytes::GetBE32;
using DiscBytes::PutBE16;
using DiscBytes::PutBE32;
using VOBUTimes::SinceVOBStart;

} // namespace

// ---- Starting a VOBU ----

int32_t CHDVOBFile::WriteNAVPack()
{
    const uint16_t prev = m_pMuxer->GetCurrAngleID();
    MuxerAssertOrThrow(prev < HD_MAX_NUM_ANGLES, kHDVOBNavSource);
    ClearVOBU_PTMUpdated();
    const uint8_t closed = PatchPCI_DSI_GI();

    bool cellBegan = false;
    if (m_pMuxer->IsCellIDIncPending()) {
        m_pMuxer->UpdateMuxInfoArrayStruct(0);
        m_pMuxer->IncCellIDNumber();
        m_pMuxer->SetCellIDIncFlag(false);
        for (uint16_t a = 0; a < m_pMuxer->GetNumAngleFiles() && a < HD_MAX_NUM_ANGLES; ++a)
            if (m_pMuxer->GetVideoMuxInfo(a))
                m_pMuxer->SetCellBegEndVOBUFlag(1, a);
        m_pMuxer->ResetILVUSizeToOriginal();
        m_bUnitSizeKnown = 0;
        m_bUnitStartMark = 0;
        m_pMuxer->UpdatePCIInfoMap();
        ResetHLIFirstVobuInCellFlags();
        cellBegan = true;
    }

    const uint16_t angle = m_bUnitSizeKnown ? m_pMuxer->GetNextAngle() : m_pMuxer->ReCalculateAngleID();
    MuxerAssertOrThrow(angle < HD_MAX_NUM_ANGLES, kHDVOBNavSource);
    HD_VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[angle];
    if (m_pMuxer->GetCurrDescPresentationType(angle) == HD_EMPTY_IMG_PRESENTATION_TYPE) {
        if (angle == 0) {
            m_rNavRewriteHelper.SetUnitStartFlag(1, v.nCurrVobuID, 0, 0);
            return int32_t(HD_EMPTY_IMG_PRESENTATION_TYPE);
        }
        if (!m_SavedPacks.Map().empty()) {
            auto next = GetNextNonVideoPackPtr(angle);
            if (!IsEndOfNonVideoPackInfoMap(next)) {
                HD_VIDEO_MUXINFO_STRUCT* info = m_pMuxer->GetVideoMuxInfo(angle);
                if (info && info->nNumBytesWritten < next->first)
                    info->nNumBytesWritten = next->first;
                ProcessUnusedNonVideoPacks(angle);
            }
        }
        if (closed && prev == 0)
            m_rNavRewriteHelper.SetUnitStartFlag(1, m_rVobVideoInfoStruct[0].nCurrVobuID, 0, 0);
        if (m_bUnitSizeKnown && angle != prev)
            m_pMuxer->SetCurrAngleID(angle);
        if (v.nCurrVobuID == 0)
            m_rNavRewriteHelper.SetUnitStartFlag(1, 0, angle, 0);
        return int32_t(HD_EMPTY_IMG_PRESENTATION_TYPE);
    }

    if (angle != prev) {
        if (m_bUnitSizeKnown)
            m_pMuxer->SetCurrAngleID(angle);
        if (closed)
            m_rNavRewriteHelper.SetUnitStartFlag(1, m_rVobVideoInfoStruct[prev].nCurrVobuID, prev, 0);
        if (angle == 0) {
            m_bUnitSizeKnown = m_pMuxer->DetermineCurrILVUSize() ? 1 : 0;
            // Angle 0 goes on after the longest angle of the unit.
            HD_VIDEO_MUXINFO_STRUCT* main = m_pMuxer->GetVideoMuxInfo(0);
            for (uint16_t a = 1; a < HD_MAX_NUM_ANGLES && m_pMuxer->GetVideoMuxInfo(a); ++a)
                if (main && main->nNumBytesWritten < m_pMuxer->GetVideoMuxInfo(a)->nNumBytesWritten)
                    main->nNumBytesWritten = m_pMuxer->GetVideoMuxInfo(a)->nNumBytesWritten;
        } else {
            m_rNavRewriteHelper.SetUnitStartFlag(1, v.nCurrVobuID, angle, 0);
            m_bUnitStartMark = 1;
        }
    }
    if (cellBegan && angle == 0) {
        m_pMuxer->UpdateEmptyAngleDesc();
        if (!m_rPREUSRIPosDQ.empty() && prev != 0)
            PatchPREUFlags();
    }

    // The records of the new VOBU; the seamless, angle and search fields keep their values.
    std::memset(v.rPCI_GI, 0, sizeof(v.rPCI_GI));
    std::memset(v.rDSI_data, 0, kHDNavDsiGISize);
    std::memset(v.rDSI_data + kHDNavDsiSynci, 0, kHDNavDsiSynciSize);
    v.rPCI_GI[kHDNavPciVobuCat] = uint8_t((m_pMuxer->GetPCICell_VOBU_CAT() & 0x03) << 6);

    if (angle == 0) {
        CreatePackHeader(1);
        RemoveUsedNonVideoPacks(0);
        if (m_bSaveNonVideoPacks) {
            HD_NONVIDEO_PACK_DESC* marker = nullptr;
            if (CSavedPackMap::CreateElement(&marker, m_rVobVideoInfoStruct[0].nCurrVobuID, HD_NV_NAV_PACK, 0, 0, 0) != 0 ||
                !marker)
                throw CStdException(OBJECT_CREATION_ERR);
            m_SavedPacks.Insert(m_nPackSCRSource, marker);
        }
        return OutNavPack(0);
    }

    MuxerAssertOrThrow(m_SavedPacks.Map().size(), kHDVOBNavSource);
    auto P_it = GetNextNonVideoPackPtr(angle);
    MuxerAssertOrThrow(!IsEndOfNonVideoPackInfoMap(P_it), kHDVOBNavSource);
    MuxerAssertOrThrow(((*P_it).second)->packType == HD_NV_NAV_PACK, kHDVOBNavSource);
    HD_VIDEO_MUXINFO_STRUCT* info = m_pMuxer->GetVideoMuxInfo(angle);
    MuxerAssertOrThrow(info, kHDVOBNavSource);
    if (m_pMuxer->IsAngleVideoEnded(angle))
        m_pMuxer->SetAngleVideoEnded(angle, false);
    else if (info->nNumBytesWritten < P_it->first)
        info->nNumBytesWritten = P_it->first;
    P_it->second->processedAngleID = angle;
    CreatePackHeader(1);
    return OutNavPack(angle);
}

// ---- Finishing a VOBU ----

int32_t CHDVOBFile::RewritePCI_DSI_GI()
{
    const uint16_t a = CurrentAngle();
    HD_VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[a];
    // Each navigation pack gets its general information once, also when a VOBU is closed again.
    if (!v.bGIOpen)
        return 0;
    v.bGIOpen = 0;
    const uint64_t ptsOffset = m_Format.GetPTSOffset();
    const uint32_t S = GetBE32(v.rPCI_GI + kHDNavPciSPtm);
    if (!m_bFirstVOBUStartKnown) {
        m_nFirstVOBUStartPTM = S;
        m_bFirstVOBUStartKnown = 1;
    }
    const uint8_t cell = m_pMuxer->GetCellIDNumber(a);
    const uint16_t vob = m_pMuxer->GetVOBIDNumber(a);
    const uint8_t program = m_pMuxer->GetCurProgramNum();
    // The VOBU runs from its navigation pack to the last pack written.
    const uint32_t end = uint32_t((m_nOutFilePos - m_nInitOutFilePos) / HD_SIZE_DVD_PACK);
    MuxerAssertOrThrow(end > m_nVOBUStartLBN, kHDVOBNavSource);
    const uint32_t blocks = end - m_nVOBUStartLBN;
    VOBUTimes::AppendVOBU(m_pMuxer->GetVobuTable(), m_nVOBUStartLBN, S, m_nFirstVOBUStartPTM, vob, cell, program);
    PutBE32(v.rDSI_data + kHDNavDsiVobuEa, blocks - 1);
    PutBE16(v.rDSI_data + kHDNavDsiVobIdn, vob);
    v.rDSI_data[kHDNavDsiCIdn] = cell;
    m_nCellLBTotal += blocks;
    v.nCellVOBU_LB_Counter += blocks;
    v.nAngleBlockTotal += blocks;

    if (m_pMuxer->IsCellBeginVOBU(a)) {
        m_pMuxer->SetCellBegEndVOBUFlag(0, a);
        if (ptsOffset && S < ptsOffset)
            throw CStdException(MCA_INCOMPATABLE_VOBU_ERR);
        auto begin = std::make_unique<HD_CELL_BEGIN_END_STRUCT>();
        begin->cellNum = uint32_t(program) + 1;
        begin->startPTM = uint32_t(S - ptsOffset);
        v.rCellBegEndList.push_back(std::move(begin));
        v.nCellStartPTM = S;
        AdjustSPPTSValues();
    }
    FillAudioSyncInfo(S);
    m_nTotalVOBUFrames += m_nCurrVOBUSize;

    // C_ELTM: the VOBU's start from the start of its cell, in the angle's time-code format.
    CTimeCode cellStart{ETimeCodeFormat(v.rC_ELTM.format)};
    cellStart.SetFromTotalFrames(CTimeCode::ClockToFrames(int64_t(uint64_t(v.nCellStartPTM) * 300), cellStart.format));
    uint8_t eltm[4];
    CVOBFile::MakeC_ELTM(eltm, cellStart, uint64_t(S) * 300);
    std::memcpy(v.rPCI_GI + kHDNavPciCEltm, eltm, 4);
    std::memcpy(v.rDSI_data + kHDNavDsiCEltm, eltm, 4);

    // User operations: bits 0-3 and 5-24 of the cell's mask; bit 4 keeps its value.
    const uint32_t mask = m_pMuxer->GetUOPs(program);
    const uint32_t field = GetBE32(v.rPCI_GI + kHDNavPciUopCtl);
    PutBE32(v.rPCI_GI + kHDNavPciUopCtl, (field & 0x10) | (mask & 0x01FFFFEF));

    // The times in the packs are relative to their VOB.
    uint8_t gi[kHDNavPciGIWritten];
    std::memcpy(gi, v.rPCI_GI, sizeof(gi));
    PutBE32(gi + kHDNavPciSPtm, SinceVOBStart(GetBE32(gi + kHDNavPciSPtm), ptsOffset));
    PutBE32(gi + kHDNavPciEPtm, SinceVOBStart(GetBE32(gi + kHDNavPciEPtm), ptsOffset));
    const uint64_t pciPos = v.nPrevPCIDataStartOffset;
    MuxerAssertOrThrow(pciPos >= m_nInitOutFilePos + 45, kHDVOBNavSource);
    Write(gi, sizeof(gi), pciPos, 0);
    uint8_t dsiGI[kHDNavDsiGISize];
    std::memcpy(dsiGI, v.rDSI_data, sizeof(dsiGI));
    Write(dsiGI, sizeof(dsiGI), pciPos + kHDNavPciToDsi, 0);
    uint8_t vobTimes[8];
    PutBE32(vobTimes, SinceVOBStart(GetBE32(v.rDSI_data + kHDNavDsiVobVSPtm), ptsOffset));
    PutBE32(vobTimes + 4, SinceVOBStart(GetBE32(v.rDSI_data + kHDNavDsiVobVSPtm + 4), ptsOffset));
    Write(vobTimes, sizeof(vobTimes), pciPos + kHDNavPciToDsi + kHDNavDsiVobVSPtm, 0);
    uint8_t synci[kHDNavDsiSynciSize];
    std::memcpy(synci, v.rDSI_data + kHDNavDsiSynci, sizeof(synci));
    Write(synci, 16, pciPos + kHDNavPciToDsi + kHDNavDsiSynci, 0); // the A_SYNCA entries
    m_nVOBUStartLBN = end;
    return 0;
}

int32_t CHDVOBFile::RewritePCI_DSI_ForSingleFrame()
{
    const uint16_t a = CurrentAngle();
    HD_VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[a];
    if (!v.bGIOpen)
        return 0;
    v.bGIOpen = 0;
    const uint16_t vob = m_pMuxer->GetVOBIDNumber(a);
    VOBUTimes::AppendSinglePictureVOBU(m_pMuxer->GetVobuTable(), v.nAngleBlockTotal, uint32_t(m_nTotalVOBUFrames), vob,
                                       m_pMuxer->GetCurProgramNum());
    const uint32_t end = uint32_t((m_nOutFilePos - m_nInitOutFilePos) / HD_SIZE_DVD_PACK);
    const uint32_t blocks = end > m_nVOBUStartLBN ? end - m_nVOBUStartLBN : 1;
    PutBE32(v.rDSI_data, 0);
    PutBE16(v.rDSI_data + kHDNavDsiVobIdn, vob);
    v.rDSI_data[kHDNavDsiCIdn] = m_pMuxer->GetCellIDNumber(a);
    PutBE32(v.rDSI_data + kHDNavDsiVobuEa, blocks - 1);
    v.nAngleBlockTotal += blocks;
    const uint32_t s = GetBE32(v.rPCI_GI + kHDNavPciSPtm);
    const uint32_t e = GetBE32(v.rPCI_GI + kHDNavPciEPtm);
    const uint32_t frame = m_pMuxer->GetTicksPerFrameIn90kHz();
    MuxerAssertOrThrow(frame, kHDVOBNavSource);
    PutBE32(v.rPCI_GI + kHDNavPciSeEPtm, s + frame);
    PutBE32(v.rDSI_data + kHDNavDsiVobVSPtm, s);
    PutBE32(v.rDSI_data + kHDNavDsiVobVSPtm + 4, e);
    m_nTotalVOBUFrames += e > s ? (e - s) / frame : 0;
    CTimeCode zero{ETimeCodeFormat(v.rC_ELTM.format)};
    zero.SetFromTotalFrames(0);
    PB_TIME_STRUCT t{};
    zero.FillPBTimeStruct(&t);
    std::memcpy(v.rPCI_GI + kHDNavPciCEltm, &t, 4);
    std::memcpy(v.rDSI_data + kHDNavDsiCEltm, &t, 4);
    PutBE32(v.rDSI_data + kHDNavDsiSpSynca, 0x7FFFFFFF);
    const uint32_t mask = m_pMuxer->GetUOPs(m_pMuxer->GetCurProgramNum());
    const uint32_t field = GetBE32(v.rPCI_GI + kHDNavPciUopCtl);
    PutBE32(v.rPCI_GI + kHDNavPciUopCtl, (field & 0x10) | (mask & 0x01FFFFEF));
    const uint64_t pciPos = v.nPrevPCIDataStartOffset;
    MuxerAssertOrThrow(pciPos >= m_nInitOutFilePos + 45, kHDVOBNavSource);
    Write(v.rPCI_GI, kHDNavPciGIWritten, pciPos, 0);
    Write(v.rDSI_data, 52, pciPos + kHDNavPciToDsi, 0);
    Write(v.rDSI_data + kHDNavDsiSpSynca, 4, pciPos + kHDNavPciToDsi + kHDNavDsiSpSynca, 0);
    m_nVOBUStartLBN = end;
    return 0;
}

// ---- Search information ----

bool CHDVOBFile::IsDSISRIPatchable()
{
    const uint16_t c = m_pMuxer->GetCurrAngleID();
    MuxerAssertOrThrow(c < HD_MAX_NUM_ANGLES, kHDVOBNavSource);
    return m_rNavRewriteHelper.GetVOBUDuration(m_rVobVideoInfoStruct[c].nCurrVobuID, 0, c) >= NavPackPatch::kSRIWindow;
}

void CHDVOBFile::PatchDSI_VOBU_SRIInfo(uint8_t all, uint8_t unitFlag)
{
    const uint16_t c = m_pMuxer->GetCurrAngleID();
    MuxerAssertOrThrow(c < HD_MAX_NUM_ANGLES, kHDVOBNavSource);
    HD_VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[c];
    CHDNavRewriteHelper& h = m_rNavRewriteHelper;
    const uint32_t n = h.Size(c);
    const uint8_t ilvu = h.IsILVUExist() || (m_pMuxer->GetNumAngleFiles() > 1 && m_pMuxer->GetILVUSize() == n);
    if (!v.bSRIPatchEnable) {
        UpdateSRIInfo(0, 0, 0, all, ilvu, unitFlag, 1);
        return;
    }
    uint32_t last = 0;
    if (all) {
        m_nUnitEndLBN = m_nVOBUStartLBN + m_nVOBU_LB_Counter;
        last = n;
    } else {
        last = v.nSRIPatchIndex + 1;
    }
    h.m_dLastVideoEndPTM = v.nLastVideoVOBU_E_PTM;
    const uint32_t end = unitFlag ? m_nUnitEndLBN + 1 : m_nUnitEndLBN;
    int64_t preu = -1;
    if (c == 0 && m_pMuxer->IsNewVOBPerCell() && m_pMuxer->GetCurrDescPresentationType(0) == 0) {
        preu = 0;
        if (last >= 2) {
            const uint32_t k = h.GetNthVOBURefIndex(last - 1, -3, 0);
            preu = k == CHDNavRewriteHelper::kNoRow ? 0 : int64_t(k);
        }
    }
    const uint32_t i = NavPackPatch::WriteSearchEntries(h, c, v.nSRIPatchIndex, last, ilvu, m_bUnitStartMark, all, end,
                                                        preu, m_rPREUSRIPosDQ, m_rPREUStartPTMDQ, v.rVOBU_SRI,
                                                        Patcher());
    if (i > v.nSRIPatchIndex)
        std::memcpy(v.rDSI_data + kHDNavDsiVobuSri, v.rVOBU_SRI, NavPackPatch::kSRISize);
    UpdateSRIInfo(int32_t(i), last, end, all, ilvu, unitFlag, 0);
}

void CHDVOBFile::UpdateSRIInfo(int32_t start, uint32_t last, uint32_t end, uint8_t all, uint8_t ilvu,
                               uint8_t unitFlag, uint8_t skipped)
{
    const uint16_t c = m_pMuxer->GetCurrAngleID();
    MuxerAssertOrThrow(c < HD_MAX_NUM_ANGLES, kHDVOBNavSource);
    const bool lastAngle = IsLastAngle(c);
    CHDNavRewriteHelper& h = m_rNavRewriteHelper;
    const auto trim = [&] {
        TrimSRIInfoTable();
        ++m_rVobVideoInfoStruct[c].nSRIPatchIndex;
        ++m_nNumSRIPatched;
    };
    const auto forget = [&] {
        const uint32_t k = h.Clear(c, uint8_t(lastAngle));
        for (uint32_t b = 0; b < k && b < HD_MAX_NUM_ANGLES; ++b)
            m_rVobVideoInfoStruct[b].nSRIPatchIndex = 0;
        m_nNumSRIPatched = 0;
        m_rVobVideoInfoStruct[c].nUnitStartVobuID = m_rVobVideoInfoStruct[c].nCurrVobuID + 1;
    };
    if (skipped && lastAngle) {
        if (!all) {
            trim();
            return;
        }
        NavPackPatch::WriteKeptUnitsAsLast(h, Patcher());
        forget();
        return;
    }
    if (!skipped && lastAngle && ilvu && m_bUnitStartMark) {
        if (all) {
            m_bPendingAGLIWrite = 1;
            m_nPendingAGLIPos = start > 0 ? h.ReadSRILocField(uint32_t(start - 1), c) : 0;
        }
        PatchPrevChapterLastILVUFields(end);
        if (!all) {
            trim();
            return;
        }
        RewriteLastANGL_ILVUFields(last, unitFlag);
        forget();
        return;
    }
    if (!all)
        trim();
    else
        forget();
}

void CHDVOBFile::TrimSRIInfoTable()
{
    const uint16_t c = m_pMuxer->GetCurrAngleID();
    MuxerAssertOrThrow(c < HD_MAX_NUM_ANGLES, kHDVOBNavSource);
    NavPackPatch::TrimSRIInfo(m_rNavRewriteHelper, c, m_rVobVideoInfoStruct[c].nCurrVobuID,
                              [this](uint16_t b) -> uint32_t& { return m_rVobVideoInfoStruct[b].nSRIPatchIndex; });
}

void CHDVOBFile::RewriteLastANGL_ILVUFields(uint32_t last, uint8_t flag)
{
    const uint32_t end = flag ? m_nUnitEndLBN + 1 : m_nUnitEndLBN;
    NavPackPatch::RewriteLastAngleILVUFields(m_rNavRewriteHelper, last, end,
                                             m_pMuxer->GetCurrDescPresentationType(1) == 0, flag != 0, Patcher());
}

void CHDVOBFile::PatchPrevChapterLastILVUFields(uint32_t end)
{
    NavPackPatch::PatchPrevChapterLastILVUFields(m_rNavRewriteHelper, end, Patcher());
}

void CHDVOBFile::SyncVOBUStartInfo(uint16_t angle)
{
    HD_VOBFILE_VIDEO_INFO_STRUCT& v = GetVideoInfo(angle);
    const HD_VOBFILE_VIDEO_INFO_STRUCT& main = m_rVobVideoInfoStruct[0];
    NavPackPatch::SyncVOBUStartToMain(m_rNavRewriteHelper, v.rPCI_GI, v.nLastVideoVOBU_E_PTM, main.rPCI_GI,
                                      main.nLastVideoVOBU_E_PTM, v.nCurrVobuID, angle);
}

// ---- The VOBU table and the end of a run ----

void CHDVOBFile::SetVobuTableTotalBlocksAndFrames(uint8_t final)
{
    VOBUTimes::SetTableTotals(m_pMuxer->GetVobuTable(), final != 0, m_nTotalVOBUFrames,
                              m_rVobVideoInfoStruct[0].nAngleBlockTotal, m_nVOBUStartLBN,
                              m_rVobVideoInfoStruct[0].rPCI_GI, m_nFirstVOBUStartPTM);
}

void CHDVOBFile::SetLastVOBU_E_PTM()
{
    const HD_VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[CurrentAngle()];
    if (GetBE32(v.rDSI_data + kHDNavDsiVobVSPtm + 4) != GetBE32(v.rPCI_GI + kHDNavPciEPtm))
        RewriteVOB_V_E_PTM();
}

void CHDVOBFile::RewriteVOB_V_E_PTM()
{
    const HD_VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[CurrentAngle()];
    NavPackPatch::WriteVOBEndToEveryVOBU(m_pMuxer->GetVobuTable(),
                                         SinceVOBStart(GetBE32(v.rPCI_GI + kHDNavPciEPtm), m_Format.GetPTSOffset()),
                                         m_nInitOutFilePos, Patcher());
}

// ---- Operations kept with the writer ----

void CHDVOBFile::FillAudioSyncInfo(uint32_t vobuStart90)
{
    const uint16_t c = CurrentAngle();
    HD_VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[c];
    const uint64_t pciPos = v.nPrevPCIDataStartOffset;
    MuxerAssertOrThrow(pciPos >= m_nInitOutFilePos + 45, kHDVOBNavSource);
    MuxerAssertOrThrow(((pciPos - m_nInitOutFilePos - 45) % 2048) == 0, kHDVOBNavSource);
    const uint32_t nav = uint32_t((pciPos - m_nInitOutFilePos - 45) / 2048);
    for (uint16_t s = 0; s < 8; ++s) {
        if (v.rAudioTimeMap[s].empty())
            continue;
        const int32_t r = NavPackPatch::GetAudioSyncPktAddress(v.rAudioTimeMap[s], v.rAudioSyncRequests[s], vobuStart90,
                                                               nav, pciPos + kHDNavPciToDsi + 402 + 2u * s, Patcher());
        if (r == 0)
            continue;
        const uint32_t value = r > 0 ? uint32_t(r & 0x7FFF) : (0x8000u | uint32_t((-r) & 0x7FFF));
        v.rDSI_data[kHDNavDsiSynci + 2 * s] = uint8_t(value >> 8);
        v.rDSI_data[kHDNavDsiSynci + 2 * s + 1] = uint8_t(value);
    }
}

int32_t CHDVOBFile::GetAudioSyncPktAddress(uint16_t stream, uint32_t time90, uint32_t navPack)
{
    MuxerAssertOrThrow(stream < 8, kHDVOBNavSource);
    HD_VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[CurrentAngle()];
    return NavPackPatch::GetAudioSyncPktAddress(v.rAudioTimeMap[stream], v.rAudioSyncRequests[stream], time90, navPack,
                                                m_nCurrDSIDataStartOffset + 402 + 2u * stream, Patcher());
}

void CHDVOBFile::AdjustSPPTSValues()
{
    HD_VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[CurrentAngle()];
    while (!v.rSPPTSCheckDQ.empty()) {
        const std::unique_ptr<HD_SP_PTS_CHECK_STRUCT>& check = v.rSPPTSCheckDQ.front();
        if (check->cellNum >= 1 && check->cellNum <= v.rCellBegEndList.size()) {
            const uint32_t start = v.rCellBegEndList[check->cellNum - 1]->startPTM;
            if (check->pts < start)
                RewriteSPPTS(start, check->ptsPos);
        }
        v.rSPPTSCheckDQ.pop_front();
    }
}

void CHDVOBFile::RewriteSPPTS(uint32_t pts90, uint64_t position)
{
    // The cell start is already relative to the VOB.
    uint8_t field[5] = {0x21, 0, 0, 0, 0};
    PackLayout::FillTimeStamp(field, pts90);
    Write(field, sizeof(field), position, 0);
}

void CHDVOBFile::IncrementPCI_VOBU_EPTM(double time27, uint16_t numAngles)
{
    for (uint16_t a = 0; a < numAngles && a < HD_MAX_NUM_ANGLES; ++a)
        VOBUTimes::MoveLastVideoEnd(m_rVobVideoInfoStruct[a].rPCI_GI, m_rVobVideoInfoStruct[a].nLastVideoVOBU_E_PTM, time27);
}

void CHDVOBFile::UpdatePCI_VOBU_SE_E_PTM(uint8_t flag)
{
    HD_VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[CurrentAngle()];
    const uint32_t value = flag ? GetBE32(v.rPCI_GI + kHDNavPciSPtm) + m_pMuxer->GetTicksPerFrameIn90kHz()
                                : uint32_t(m_nSeqEndTime);
    PutBE32(v.rPCI_GI + kHDNavPciSeEPtm, value);
}

void CHDVOBFile::ResetSML_PBI_VOB_V_S_PTM(uint32_t ptm90)
{
    if (m_pMuxer->GetNumAngleFiles() >= 2)
        SetVOB_V_S_PTM(m_pMuxer->GetCurrAngleID(), ptm90);
}

void CHDVOBFile::ClearAllDSIPatchInfos(uint16_t angle)
{
    const uint32_t k = m_rNavRewriteHelper.Clear(angle, uint8_t(IsLastAngle(angle)));
    for (uint32_t b = 0; b < k && b < HD_MAX_NUM_ANGLES; ++b)
        m_rVobVideoInfoStruct[b].nSRIPatchIndex = 0;
    m_nNumSRIPatched = 0;
}

int64_t CHDVOBFile::GetNthVOBURefInfo(uint32_t vobuID, int64_t n) const
{
    return VOBUTimes::NthStepVOBU(m_dVOBUStartPTMQueue, vobuID, n);
}

int64_t CHDVOBFile::FindFirstPrecedingVideoVOBU(uint32_t vobuID)
{
    const uint16_t c = m_pMuxer->GetCurrAngleID();
    for (int64_t k = vobuID; k >= 0; --k)
        if (m_rNavRewriteHelper.VideoExist(uint32_t(k), c))
            return k;
    return -1;
}

bool CHDVOBFile::IsLastAngle(uint16_t angle) const
{
    const uint16_t files = m_pMuxer->GetNumAngleFiles();
    return angle == (files ? files - 1 : 0);
}

int64_t CHDVOBFile::GetPREUStartID(uint16_t angle, uint32_t n)
{
    if (angle != 0 || !m_pMuxer->IsNewVOBPerCell() || m_pMuxer->GetCurrDescPresentationType(0) != 0)
        return -1;
    if (n < 2)
        return 0;
    const uint32_t k = m_rNavRewriteHelper.GetNthVOBURefIndex(n - 1, -3, 0);
    return k == CHDNavRewriteHelper::kNoRow ? 0 : int64_t(k);
}

void CHDVOBFile::ResetHLIFirstVobuInCellFlags()
{
    for (uint8_t& flag : m_bHLIFirstVobuInCell)
        flag = 1;
}
