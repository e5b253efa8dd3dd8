// Patching the navigation packs in place. A navigation pack is written with zero PCI and DSI data
// when its VOBU begins; once the next VOBU begins, the finished VOBU's general information (times,
// elapsed cell time, user operations, highlight, end address, VOB and cell numbers) is written into
// its pack and the VOBU table gets its entry. The search information of a VOBU points up to 120 s
// ahead and back: it is written once 240 s of later VOBUs are known, and at the end of a cell for the
// VOBUs still waiting. In angle blocks the interleaving fields and the angle destinations go in with
// it. Nothing is read back from the files: every value comes from memory.
#include "Muxer/VOBFile.h"

#include "Compiler/CVobuTable.h"
#include "Muxer/DVDMuxer.h"
#include "Muxer/MuxerAssert.h"
#include "Muxer/NavPackPatch.h"
#include "Muxer/VOBUTimes.h"
#include "UDFBridge/ByteFields.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {
constexpr const char* kVOBNavPatchSource = "VOBFile";

// Offsets in the PCI and DSI records.
constexpr uint32_t kPCI_VOBU_UOP_CTL = 8;
constexpr uint32_t kVOBNavPatchPCI_VOBU_S_PTM = 12;
constexpr uint32_t kVOBNavPatchPCI_VOBU_E_PTM = 16;
constexpr uint32_t kVOBNavPatchPCI_VOBU_SE_E_PTM = 20;
constexpr uint32_t kPCI_C_ELTM = 24;
constexpr uint32_t kPCI_GI_Written = 28;
constexpr uint32_t kPCI_HLI = 60;
constexpr uint32_t kPCI_HLI_SS = 96;
constexpr uint32_t kPCI_HLI_S_PTM = 98;
constexpr uint32_t kPCI_HLI_E_PTM = 102;
constexpr uint32_t kPCI_BTN_SL_E_PTM = 106;
constexpr uint32_t kDSI_NV_PCK_SCR = 0;
constexpr uint32_t kDSI_VOBU_EA = 8;
constexpr uint32_t kDSI_VOBU_VOB_IDN = 24;
constexpr uint32_t kDSI_VOBU_C_IDN = 27;
constexpr uint32_t kDSI_C_ELTM = 28;
constexpr uint32_t kDSI_SML_PBI = 32;
constexpr uint32_t kDSI_SML_AGLI_End = 44; // VOBU_SML_CAT to NXT_ILVU_SZ
constexpr uint32_t kVOBNavPatchDSI_VOB_V_S_PTM = 44;
constexpr uint32_t kVOBNavPatchDSI_VOB_V_E_PTM = 48;
constexpr uint32_t kDSI_VOBU_SRI = 234;
constexpr uint32_t kDSI_SP_SYNCA = 418;


using DiscBytes::GetBE16;
using DiscBytes::GetBE32;
using DiscBytes::PutBE16;
using DiscBytes::PutBE32;

using NavPackPatch::kSMLAGLIBack;
using NavPackPatch::kSMLPBIBack;
using NavPackPatch::kSRISize;
using NavPackPatch::kSRIWindow;
using VOBUTimes::SinceVOBStart;

} // namespace

// ---- Finishing a VOBU ----

void CVOBFile::MakeC_ELTM(uint8_t* out, const CTimeCode& cellStart, uint64_t start27)
{
    const int32_t format = cellStart.format;
    const int64_t now = CTimeCode::ClockToFrames(int64_t(start27), format);
    int64_t elapsed = now - cellStart.GetTotalFrames();
    if (elapsed < 1)
        elapsed = 0;
    CTimeCode tc{ETimeCodeFormat(format)};
    tc.SetFromTotalFrames(elapsed);
    PB_TIME_STRUCT t{};
    tc.FillPBTimeStruct(&t);
    std::memcpy(out, &t, 4);
}

uint8_t CVOBFile::PatchPCI_DSI_GI()
{
    const uint16_t angle = m_pMuxer->m_nCurrAngleID;
    uint8_t result = 0;
    if (m_nPatchDSIAngleID < 10) {
        m_nPatchDSIAngleID = 255;
    } else if (angle != 0 && angle < MAX_NUM_ANGLES && !m_rVobVideoInfoStruct[angle].bVOBUInProgress &&
               m_pMuxer->GetCurrDescPresentationType(angle) == EMPTY_IMG_PRESENTATION_TYPE) {
        // An angle whose video starts later (a mixed-angle title) has no VOBU to finish: its VOBU ids
        // begin with its first VOBU, beside the main angle's VOBUs of the same time.
    } else {
        MuxerAssertOrThrow(angle < MAX_NUM_ANGLES, kVOBNavPatchSource);
        VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[angle];
        if (v.bVOBUInProgress)
            ++v.nCurrVobuID;
        else
            pmrTimer_resume(&m_nPatchTimer);
        // The angle's next VOBU starts where the finished one ended.
        m_rNavRewriteHelper.Add(double(v.nLastVideoVOBU_E_PTM), v.nCurrVobuID, angle, 0);
        const bool unit = v.nCurrVobuID == 1 || v.nCurrVobuID == v.nUnitStartVobuID;
        if (angle == 0) {
            if (v.nCurrVobuID == 1) {
                m_rNavRewriteHelper.Add(double(GetBE32(v.rPCI_GI + kVOBNavPatchPCI_VOBU_S_PTM)), 0, 0, 1);
                m_rNavRewriteHelper.SetUnitStartFlag(1, 0, 0, 1);
                m_rNavRewriteHelper.m_dSRIStepTicks = m_pMuxer->m_dHalf90kHz ? m_pMuxer->m_dHalf90kHz : 45000.0;
            }
        } else if (unit) {
            if (v.nUnitStartVobuID == 0)
                m_rNavRewriteHelper.Add(double(GetBE32(v.rPCI_GI + kVOBNavPatchPCI_VOBU_S_PTM)), 0, angle, 0);
            m_rNavRewriteHelper.SetUnitStartFlag(1, v.nUnitStartVobuID, angle, 0);
            v.bVOBUInProgress = 1;
        }
        if (m_nOutFilePos == m_nInitOutFilePos) {
            // The session's first navigation pack: nothing is finished yet.
            const uint16_t nAngleID = angle;
            MuxerAssertOrThrow(nAngleID == 0, kVOBNavPatchSource);
            pmrTimer_begin(&m_nPatchTimer);
            m_rVobVideoInfoStruct[0].bVOBUInProgress = 1;
            result = 1;
        } else {
            if (m_pMuxer->m_bTrackVOBUEndTimes)
                m_rPrevVOBU_E_PTMFixedDQ[angle].push_back(uint64_t(v.nLastVideoVOBU_E_PTM) * 300);
            if (GetPatchPCI_DSI_GI_Flag(angle))
                RewritePCI_DSI_GI();
            result = 1;
        }
    }
    if (m_bPendingAGLIWrite) {
        m_bPendingAGLIWrite = 0;
        SML_AGLI_STRUCT agli;
        CNavRewriteHelper::FillLastSML_AGLI_Fields(&agli, m_pMuxer->m_nNumAngleFiles);
        if (m_nPendingAGLIPos > kSMLAGLIBack)
            Write(agli.bytes, sizeof(agli.bytes), m_nPendingAGLIPos - kSMLAGLIBack, 0);
    }
    pmrTimer_pause(&m_nPatchTimer);
    return result;
}

int32_t CVOBFile::RewritePCI_DSI_GI()
{
    const uint16_t a = m_pMuxer->m_nCurrAngleID;
    MuxerAssertOrThrow(a < MAX_NUM_ANGLES, kVOBNavPatchSource);
    VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[a];
    const uint32_t S = GetBE32(v.rPCI_GI + kVOBNavPatchPCI_VOBU_S_PTM);
    if (m_nFirstVOBUStartPTM == 0)
        m_nFirstVOBUStartPTM = S;
    const uint8_t cell = m_pMuxer->GetCellIDNumber(a);
    const uint16_t vob = m_pMuxer->GetVOBIDNumber(a);
    VOBUTimes::AppendVOBU(m_pMuxer->m_pVobuTable, m_nVOBUStartLBN, S, m_nFirstVOBUStartPTM, vob, cell,
                          m_pMuxer->GetCurProgramNum());
    PutBE16(v.rDSI_data + kDSI_VOBU_VOB_IDN, vob);
    v.rDSI_data[kDSI_VOBU_C_IDN] = cell;

    const uint32_t c = m_nVOBU_LB_Counter;
    m_nCellLBTotal += c + 1;
    m_nVOBUStartLBN += c + 1;
    v.nCellVOBU_LB_Counter += c + 1;
    v.nAngleBlockTotal += c + 1;
    PutBE32(v.rDSI_data + kDSI_VOBU_EA, c);

    if (m_pMuxer->IsCellBeginVOBU(a)) {
        m_pMuxer->SetCellBegEndVOBUFlag(0, a);
        if (m_nVOBPTSOffset && S < m_nVOBPTSOffset)
            throw CStdException(MCA_INCOMPATABLE_VOBU_ERR);
        auto begin = std::make_unique<CELL_BEGIN_END_STRUCT>();
        begin->cellNum = uint32_t(m_pMuxer->GetCurProgramNum()) + 1;
        begin->startPTM = uint32_t(S - m_nVOBPTSOffset);
        v.rCellBegEndList.push_back(std::move(begin));
        AdjustSPPTSValues();
        v.rCellStartTC.SetFromTotalFrames(CTimeCode::ClockToFrames(int64_t(uint64_t(S) * 300), v.rCellStartTC.format));
    }
    FillAudioSyncInfo(S);
    if (m_bPCI_VOBU_SE_E_PTMFlag) {
        PutBE32(v.rPCI_GI + kVOBNavPatchPCI_VOBU_SE_E_PTM, uint32_t(m_nSeqEndTime));
        m_bPCI_VOBU_SE_E_PTMFlag = 0;
    }
    // The VOBU being finished is the last one whose extent was decided: its size is the current
    // one (the size of the VOBU before it was counted when that one was finished).
    m_nTotalVOBUFrames += m_nCurrVOBUSize;
    m_nFirstVOBUSize = m_nCurrVOBUSize;
    m_nVOBU_LB_Counter = 0;

    uint8_t eltm[4];
    MakeC_ELTM(eltm, v.rCellStartTC, uint64_t(S) * 300);
    std::memcpy(v.rPCI_GI + kPCI_C_ELTM, eltm, 4);
    std::memcpy(v.rDSI_data + kDSI_C_ELTM, eltm, 4);

    // User operations: bits 0-3 and 5-24 of the cell's mask; bit 4 keeps its value.
    const uint32_t mask = m_pMuxer->m_UOPMasks[m_pMuxer->GetCurProgramNum() % kNumCellNumbers];
    const uint32_t field = GetBE32(v.rPCI_GI + kPCI_VOBU_UOP_CTL);
    PutBE32(v.rPCI_GI + kPCI_VOBU_UOP_CTL, (field & 0x10) | (mask & 0x01FFFFEF));

    uint8_t gi[kPCI_GI_Written];
    std::memcpy(gi, v.rPCI_GI, sizeof(gi));
    if (m_nVOBPTSOffset) {
        PutBE32(gi + kVOBNavPatchPCI_VOBU_S_PTM,
                SinceVOBStart(GetBE32(gi + kVOBNavPatchPCI_VOBU_S_PTM), m_nVOBPTSOffset));
        PutBE32(gi + kVOBNavPatchPCI_VOBU_E_PTM,
                SinceVOBStart(GetBE32(gi + kVOBNavPatchPCI_VOBU_E_PTM), m_nVOBPTSOffset));
    }
    Write(gi, sizeof(gi), m_nPrevPCIDataStartOffset, 0);

    // Highlight information of the cell.
    PCI_STRUCT* p = m_pMuxer->GetPCIStructPtr(a);
    bool writeHLI = false;
    const auto setSS = [&](uint16_t value) {
        const uint16_t ss = GetBE16(p->bytes + kPCI_HLI_SS);
        if (ss & 3)
            PutBE16(p->bytes + kPCI_HLI_SS, uint16_t((ss & ~3u) | value));
    };
    if (m_pMuxer->IsAudioMenuMuxing()) {
        if (p && m_pMuxer->m_nFirstSubPicProgramNum == cell) {
            if (m_bHLIFirstVobuInCell[a]) {
                setSS(1);
                const uint32_t nVOBUStartPTM = S;
                MuxerAssertOrThrow(!m_nVOBPTSOffset || nVOBUStartPTM > m_nVOBPTSOffset, kVOBNavPatchSource);
                PutBE32(p->bytes + kPCI_HLI_S_PTM, SinceVOBStart(S, m_nVOBPTSOffset));
                m_bHLIFirstVobuInCell[a] = 0;
            } else {
                setSS(2);
            }
            writeHLI = true;
        }
    } else if (p) {
        if (m_pMuxer->m_nFirstPCIProgramNum != uint32_t(m_pMuxer->GetCurProgramNum()) + 1 &&
            m_pMuxer->m_nCurrPCIProgramNum != uint32_t(m_pMuxer->GetCurProgramNum()) + 1) {
            if (!m_bHLIFirstVobuInCell[a]) {
                m_bHLIFirstVobuInCell[a] = 1;
                std::memset(v.rPCIStruct.bytes + kPCI_HLI, 0, sizeof(PCI_STRUCT) - kPCI_HLI);
            }
        } else if (m_bHLIFirstVobuInCell[a]) {
            setSS(1);
            const uint32_t nVOBUStartPTM = S;
            MuxerAssertOrThrow(!m_nVOBPTSOffset || nVOBUStartPTM > m_nVOBPTSOffset, kVOBNavPatchSource);
            PutBE32(p->bytes + kPCI_HLI_S_PTM, SinceVOBStart(S, m_nVOBPTSOffset));
            const uint32_t end = GetBE32(p->bytes + kPCI_HLI_E_PTM);
            if (end != 0xFFFFFFFF) {
                const uint64_t first = m_nFirstVideoFramePTS;
                const uint32_t selEnd = GetBE32(p->bytes + kPCI_BTN_SL_E_PTM);
                PutBE32(p->bytes + kPCI_HLI_E_PTM, SinceVOBStart(uint32_t(end + first), m_nVOBPTSOffset));
                PutBE32(p->bytes + kPCI_BTN_SL_E_PTM, SinceVOBStart(uint32_t(selEnd + first), m_nVOBPTSOffset));
            }
            m_bHLIFirstVobuInCell[a] = 0;
            writeHLI = true;
        } else {
            setSS(2);
            writeHLI = true;
        }
    }
    if (writeHLI)
        Write(p->bytes + kPCI_HLI, sizeof(PCI_STRUCT) - kPCI_HLI, m_nPrevPCIDataStartOffset + kPCI_HLI, 0);

    // The DSI record.
    uint8_t dsi[kDSIDataSize];
    std::memcpy(dsi, v.rDSI_data, sizeof(dsi));
    if (m_nVOBPTSOffset) {
        const uint32_t e = GetBE32(dsi + kVOBNavPatchDSI_VOB_V_E_PTM);
        const uint32_t s = GetBE32(dsi + kVOBNavPatchDSI_VOB_V_S_PTM);
        MuxerAssertOrThrow(uint32_t(e) > m_nVOBPTSOffset, kVOBNavPatchSource);
        MuxerAssertOrThrow(uint32_t(s) > m_nVOBPTSOffset, kVOBNavPatchSource);
        PutBE32(dsi + kVOBNavPatchDSI_VOB_V_E_PTM, SinceVOBStart(e, m_nVOBPTSOffset));
        PutBE32(dsi + kVOBNavPatchDSI_VOB_V_S_PTM, SinceVOBStart(s, m_nVOBPTSOffset));
    }
    if (m_bPendingAGLIWrite) {
        Write(dsi, kDSI_SML_PBI, m_nCurrDSIDataStartOffset, 0);
        Write(dsi + kDSI_SML_AGLI_End, kDSIDataSize - kDSI_SML_AGLI_End, m_nCurrDSIDataStartOffset + kDSI_SML_AGLI_End, 0);
    } else {
        Write(dsi, kDSIDataSize, m_nCurrDSIDataStartOffset, 0);
    }
    PutBE32(v.rPCI_GI + kVOBNavPatchPCI_VOBU_SE_E_PTM, 0);
    return 0;
}

int32_t CVOBFile::RewritePCI_DSI_ForSingleFrame()
{
    const uint16_t a = m_pMuxer->m_nCurrAngleID;
    MuxerAssertOrThrow(a < MAX_NUM_ANGLES, kVOBNavPatchSource);
    VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[a];
    VOBUTimes::AppendSinglePictureVOBU(m_pMuxer->m_pVobuTable, v.nAngleBlockTotal, m_nTotalVOBUFrames,
                                       m_pMuxer->GetVOBIDNumber(a), m_pMuxer->GetCurProgramNum());
    PutBE32(v.rDSI_data + kDSI_NV_PCK_SCR, 0);
    PutBE16(v.rDSI_data + kDSI_VOBU_VOB_IDN, m_pMuxer->GetVOBIDNumber(a));
    v.rDSI_data[kDSI_VOBU_C_IDN] = m_pMuxer->GetCellIDNumber(a);
    PutBE32(v.rDSI_data + kDSI_VOBU_EA, m_nVOBU_LB_Counter);
    v.nAngleBlockTotal += m_nVOBU_LB_Counter + 1;

    const uint32_t s = GetBE32(v.rPCI_GI + kVOBNavPatchPCI_VOBU_S_PTM);
    const uint32_t e = GetBE32(v.rPCI_GI + kVOBNavPatchPCI_VOBU_E_PTM);
    const uint32_t frame = m_pMuxer->m_nTicksPerFrameIn90kHz;
    MuxerAssertOrThrow(frame, kVOBNavPatchSource);
    PutBE32(v.rPCI_GI + kVOBNavPatchPCI_VOBU_SE_E_PTM, s + frame);
    PutBE32(v.rDSI_data + kVOBNavPatchDSI_VOB_V_S_PTM, s);
    PutBE32(v.rDSI_data + kVOBNavPatchDSI_VOB_V_E_PTM, e);
    m_nTotalVOBUFrames += e > s ? (e - s) / frame : 0;

    CTimeCode zero{ETimeCodeFormat(v.rCellStartTC.format)};
    zero.SetFromTotalFrames(0);
    PB_TIME_STRUCT t{};
    zero.FillPBTimeStruct(&t);
    std::memcpy(v.rPCI_GI + kPCI_C_ELTM, &t, 4);
    std::memcpy(v.rDSI_data + kDSI_C_ELTM, &t, 4);
    PutBE32(v.rDSI_data + kDSI_SP_SYNCA, 0x7FFFFFFF);
    const uint32_t mask = m_pMuxer->m_UOPMasks[m_pMuxer->GetCurProgramNum() % kNumCellNumbers];
    const uint32_t field = GetBE32(v.rPCI_GI + kPCI_VOBU_UOP_CTL);
    PutBE32(v.rPCI_GI + kPCI_VOBU_UOP_CTL, (field & 0x10) | (mask & 0x01FFFFEF));

    Write(v.rPCI_GI, kPCI_GI_Written, m_nPrevPCIDataStartOffset, 0);
    if (PCI_STRUCT* p = m_pMuxer->GetPCIStructPtr(a)) {
        const uint16_t ss = GetBE16(p->bytes + kPCI_HLI_SS);
        if (ss & 3)
            PutBE16(p->bytes + kPCI_HLI_SS, uint16_t((ss & ~3u) | 1));
        PutBE32(p->bytes + kPCI_HLI_S_PTM, s);
        Write(p->bytes + kPCI_HLI, sizeof(PCI_STRUCT) - kPCI_HLI, m_nPrevPCIDataStartOffset + kPCI_HLI, 0);
    }
    Write(v.rDSI_data, 52, m_nCurrDSIDataStartOffset, 0);
    Write(v.rDSI_data + kDSI_SP_SYNCA, 4, m_nCurrDSIDataStartOffset + kDSI_SP_SYNCA, 0);
    return 0;
}

// ---- Search information ----

bool CVOBFile::IsDSISRIPatchable()
{
    const uint16_t a = m_pMuxer->m_nCurrAngleID;
    MuxerAssertOrThrow(a < MAX_NUM_ANGLES, kVOBNavPatchSource);
    return m_rNavRewriteHelper.GetVOBUDuration(m_rVobVideoInfoStruct[a].nCurrVobuID, 0, a) >= kSRIWindow;
}

bool CVOBFile::IsVOBU_SRI_ClearedAll(uint16_t angle)
{
    return m_rNavRewriteHelper.IsClearedAll(angle);
}

void CVOBFile::PatchDSI_VOBU_SRIInfo(uint8_t endOfUnit, uint8_t inclusive)
{
    const uint16_t a = m_pMuxer->m_nCurrAngleID;
    MuxerAssertOrThrow(a < MAX_NUM_ANGLES, kVOBNavPatchSource);
    VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[a];
    CNavRewriteHelper& h = m_rNavRewriteHelper;
    pmrTimer_resume(&m_nPatchTimer);
    const uint32_t n = h.Size(a);
    const uint8_t ilvu = h.IsILVUExist() || (m_pMuxer->m_nNumAngleFiles >= 2 && n == m_pMuxer->m_nCurrILVUSize);
    if (!GetPatchPCI_DSI_GI_Flag(a)) {
        UpdateSRIInfo(0, 0, 0, endOfUnit, ilvu, inclusive, 1);
        pmrTimer_pause(&m_nPatchTimer);
        return;
    }
    uint32_t last = 0;
    if (endOfUnit) {
        m_nUnitEndLBN = m_nVOBUStartLBN + m_nVOBU_LB_Counter;
        last = n;
    } else {
        last = v.nSRIPatchIndex + 1;
    }
    h.m_dLastVideoEndPTM = v.nLastVideoVOBU_E_PTM;
    const uint32_t end = inclusive ? m_nUnitEndLBN + 1 : m_nUnitEndLBN;
    int64_t preu = -1;
    if (a == 0 && m_pMuxer->IsMixedAngleMultiplexing() && m_pMuxer->GetCurrDescPresentationType(a) == 0) {
        if (last < 2) {
            preu = 0;
        } else {
            preu = h.GetNthVOBURefIndex(last - 1, -3, 0);
            if (preu == -1)
                preu = 0;
        }
    }

    const uint32_t i = NavPackPatch::WriteSearchEntries(h, a, v.nSRIPatchIndex, last, ilvu, m_bAngleSwitched != 0,
                                                        endOfUnit, end, preu, m_rPREUSRIPosDQ, m_rPREUStartPTMDQ,
                                                        v.rVOBU_SRI, Patcher());
    if (i > v.nSRIPatchIndex)
        std::memcpy(v.rDSI_data + kDSI_VOBU_SRI, v.rVOBU_SRI, kSRISize);
    else
        std::memset(v.rDSI_data + kDSI_VOBU_SRI, 0, kSRISize);
    UpdateSRIInfo(int32_t(i), last, end, endOfUnit, ilvu, inclusive, 0);
    pmrTimer_pause(&m_nPatchTimer);
}

void CVOBFile::UpdateSRIInfo(int32_t start, uint32_t last, uint32_t end, uint8_t endOfUnit, uint8_t ilvu,
                             uint8_t inclusive, uint8_t noRewrite)
{
    uint16_t lastAngle = m_pMuxer->m_nNumAngleFiles ? uint16_t(m_pMuxer->m_nNumAngleFiles - 1) : 0;
    const uint16_t a = m_pMuxer->m_nCurrAngleID;
    MuxerAssertOrThrow(a < MAX_NUM_ANGLES, kVOBNavPatchSource);
    // In a mixed-angle title a cell before or after an angle block holds the main angle alone: it is
    // the cell's last angle, and its VOBUs leave the helper at the cell's end so that the block's
    // first VOBUs of every angle share their ids.
    if (a == 0 && m_pMuxer->IsMixedAngleMultiplexing()) {
        const VIDEO_MUXINFO_STRUCT* second = m_pMuxer->m_pVideoMuxInfoArray[1];
        if (!second || second->bAngleEnded ||
            m_pMuxer->GetCurrDescPresentationType(1) == EMPTY_IMG_PRESENTATION_TYPE)
            lastAngle = 0;
    }
    CNavRewriteHelper& h = m_rNavRewriteHelper;
    const auto trim = [&] {
        TrimSRIInfoTable();
        ++m_rVobVideoInfoStruct[a].nSRIPatchIndex;
        ++m_nNumSRIPatched;
    };
    const auto flush = [&] {
        const uint32_t k = h.Clear(a, uint8_t(a == lastAngle));
        for (uint32_t b = 0; b < k && b < MAX_NUM_ANGLES; ++b) {
            m_rVobVideoInfoStruct[b].nSRIPatchIndex = 0;
            m_rVobVideoInfoStruct[b].bSRIPatchFlag = 0;
        }
        m_nNumSRIPatched = 0;
        m_rVobVideoInfoStruct[a].nUnitStartVobuID = m_rVobVideoInfoStruct[a].nCurrVobuID + 1;
    };
    if (!noRewrite && a == lastAngle && ilvu && m_bAngleSwitched) {
        if (endOfUnit) {
            m_bPendingAGLIWrite = 1;
            m_nPendingAGLIPos = start > 0 ? h.ReadSRILocField(uint32_t(start - 1), a) : 0;
        }
        PatchPrevChapterLastILVUFields(end);
        if (!endOfUnit) {
            trim();
        } else {
            RewriteLastANGL_ILVUFields(last, inclusive);
            flush();
        }
        return;
    }
    if (noRewrite && a == lastAngle) {
        if (!endOfUnit) {
            trim();
            return;
        }
        NavPackPatch::WriteKeptUnitsAsLast(h, Patcher());
        flush();
        return;
    }
    if (!endOfUnit)
        trim();
    else
        flush();
}

void CVOBFile::TrimSRIInfoTable()
{
    const uint16_t a = m_pMuxer->m_nCurrAngleID;
    MuxerAssertOrThrow(a < MAX_NUM_ANGLES, kVOBNavPatchSource);
    NavPackPatch::TrimSRIInfo(m_rNavRewriteHelper, a, m_rVobVideoInfoStruct[a].nCurrVobuID,
                              [this](uint16_t b) -> uint32_t& { return m_rVobVideoInfoStruct[b].nSRIPatchIndex; });
}

// ---- Angle blocks ----

void CVOBFile::RewriteLastANGL_ILVUFields(uint32_t last, uint8_t inclusive)
{
    const uint32_t end = inclusive ? m_nUnitEndLBN + 1 : m_nUnitEndLBN;
    NavPackPatch::RewriteLastAngleILVUFields(m_rNavRewriteHelper, last, end,
                                             m_pMuxer->GetCurrDescPresentationType(1) == 0, inclusive != 0,
                                             Patcher());
}

void CVOBFile::PatchPrevChapterLastILVUFields(uint32_t end)
{
    NavPackPatch::PatchPrevChapterLastILVUFields(m_rNavRewriteHelper, end, Patcher());
}

void CVOBFile::PatchPREUFlags()
{
    if (m_pMuxer->GetCurrDescPresentationType(1) != 0) {
        m_rPREUSRIPosDQ.clear();
        m_rPREUStartPTMDQ.clear();
        return;
    }
    const uint32_t E = m_rVobVideoInfoStruct[0].nLastVideoVOBU_E_PTM;
    const uint32_t limit = E > 135000 ? E - 135000 : 0;
    while (m_rPREUSRIPosDQ.size() > 1 && m_rPREUStartPTMDQ.size() > 1 && m_rPREUStartPTMDQ[1] <= limit) {
        m_rPREUSRIPosDQ.pop_front();
        m_rPREUStartPTMDQ.pop_front();
    }
    const size_t m = m_rPREUSRIPosDQ.size();
    for (size_t j = 0; j < m; ++j) {
        uint16_t category = 0x8000;
        if (j == 0)
            category += 0x2000;
        if (j + 1 == m)
            category += 0x1000;
        const uint64_t nOffset = m_rPREUSRIPosDQ[j];
        MuxerAssertOrThrow(nOffset > 202, kVOBNavPatchSource);
        uint8_t bytes[2];
        PutBE16(bytes, category);
        Write(bytes, 2, nOffset - kSMLPBIBack, 0);
    }
    m_rPREUSRIPosDQ.clear();
    m_rPREUStartPTMDQ.clear();
}

// ---- The end of the session ----

void CVOBFile::SetVobuTableTotalBlocksAndFrames(uint8_t singlePicture)
{
    VOBUTimes::SetTableTotals(m_pMuxer->m_pVobuTable, singlePicture != 0, m_nTotalVOBUFrames,
                              m_rVobVideoInfoStruct[0].nAngleBlockTotal, m_nVOBUStartLBN,
                              m_rVobVideoInfoStruct[0].rPCI_GI, m_nFirstVOBUStartPTM);
}

void CVOBFile::SetLastVOBU_E_PTM()
{
    const uint16_t a = m_pMuxer->m_nCurrAngleID;
    MuxerAssertOrThrow(a < MAX_NUM_ANGLES, kVOBNavPatchSource);
    const VOBFILE_VIDEO_INFO_STRUCT& v = m_rVobVideoInfoStruct[a];
    const uint32_t end = GetBE32(v.rPCI_GI + kVOBNavPatchPCI_VOBU_E_PTM);
    if (GetBE32(v.rDSI_data + kVOBNavPatchDSI_VOB_V_E_PTM) == end)
        return;
    RewriteVOB_V_E_PTM();
}

void CVOBFile::RewriteVOB_V_E_PTM()
{
    const uint16_t a = m_pMuxer->m_nCurrAngleID;
    MuxerAssertOrThrow(a < MAX_NUM_ANGLES, kVOBNavPatchSource);
    // The navigation packs carry times relative to their VOB, like every other time written.
    NavPackPatch::WriteVOBEndToEveryVOBU(
        m_pMuxer->m_pVobuTable,
        SinceVOBStart(GetBE32(m_rVobVideoInfoStruct[a].rPCI_GI + kVOBNavPatchPCI_VOBU_E_PTM), m_nVOBPTSOffset),
        m_nInitOutFilePos, Patcher());
}

void CVOBFile::ResetCellVOBU_LB_Counter(uint16_t angle)
{
    GetVideoInfo(angle).nCellVOBU_LB_Counter = 0;
    m_nCellLBTotal = 0;
}

// ---- Kept with the writer ----

void CVOBFile::ClearAllDSIPatchInfos(uint16_t angle)
{
    const uint16_t lastAngle = m_pMuxer->m_nNumAngleFiles ? uint16_t(m_pMuxer->m_nNumAngleFiles - 1) : 0;
    const uint32_t k = m_rNavRewriteHelper.Clear(angle, uint8_t(angle == lastAngle));
    for (uint32_t b = 0; b < k && b < MAX_NUM_ANGLES; ++b) {
        m_rVobVideoInfoStruct[b].nSRIPatchIndex = 0;
        m_rVobVideoInfoStruct[b].bSRIPatchFlag = 0;
    }
    m_nNumSRIPatched = 0;
}

int64_t CVOBFile::GetPREUStartID(uint16_t angle, uint32_t n)
{
    if (!m_pMuxer->IsMixedAngleMultiplexing())
        return -1;
    if (m_pMuxer->GetCurrDescPresentationType(angle) != 0)
        return -1;
    if (n < 2)
        return 0;
    const int64_t k = m_rNavRewriteHelper.GetNthVOBURefIndex(n - 1, -3, angle);
    return k == -1 ? 0 : k;
}

int64_t CVOBFile::FindFirstPrecedingVideoVOBU(uint32_t vobuID)
{
    const uint16_t a = m_pMuxer->m_nCurrAngleID;
    for (int64_t k = vobuID; k >= 0; --k)
        if (m_rNavRewriteHelper.VideoExist(uint32_t(k), a))
            return k;
    return -1;
}

bool CVOBFile::IsLastAngle(uint16_t angle) const
{
    return angle == (m_pMuxer->m_nNumAngleFiles ? m_pMuxer->m_nNumAngleFiles - 1 : 0);
}
