// The HD copy multiplexer's side of its VOB writer: the per-angle queries the writer asks while it
// builds packs, the cell and angle bookkeeping it triggers at each navigation pack, the size changes
// of the current picture when the writer adds bytes to it, and the jumps of an angle's byte clock.
#include "HDMuxer/HD_DVDMuxer.h"

#include "DataObjects/DVDAudioAsset.h"
#include "HDMuxer/HDVOBFile.h"
#include "Muxer/MuxerAssert.h"

#include <algorithm>
#include <iterator>

namespace {
constexpr const char* kHDMuxerCallsSource = "HDMuxer/HD_DVDMuxer";

// Moves an angle's byte clock forward to the byte count b by the multiplexers' jump rule, counting
// the packs it skips. True when it moved.
bool HDMuxerCallsJump(HD_VIDEO_MUXINFO_STRUCT& info, uint64_t b, bool lessThan)
{
    const uint64_t moved = MuxerClockRules::ClockJumpTarget(info.nNumBytesWritten, b, lessThan);
    if (moved == info.nNumBytesWritten)
        return false;
    info.nNumSkippedPacks += uint32_t((moved - info.nNumBytesWritten) / 2048);
    info.nNumBytesWritten = moved;
    return true;
}
} // namespace

// ---- Per-angle queries ----

uint64_t CHD_DVDMuxer::GetCurrVAUDescPTS(uint16_t angle) const
{
    const HD_VIDEO_MUXINFO_STRUCT* info = GetVideoMuxInfo(angle);
    MuxerAssertOrThrow(info, kHDMuxerCallsSource);
    return info->rCurrVUDesc.pts;
}

uint64_t CHD_DVDMuxer::GetCurrVAUDescDTS(uint16_t angle) const
{
    const HD_VIDEO_MUXINFO_STRUCT* info = GetVideoMuxInfo(angle);
    MuxerAssertOrThrow(info, kHDMuxerCallsSource);
    return info->rCurrVUDesc.dts;
}

uint8_t CHD_DVDMuxer::GetCellIDNumber(uint16_t angle) const
{
    const HD_VIDEO_MUXINFO_STRUCT* info = GetVideoMuxInfo(angle);
    MuxerAssertOrThrow(info, kHDMuxerCallsSource);
    return info->nCellID;
}

uint16_t CHD_DVDMuxer::GetVOBIDNumber(uint16_t angle) const
{
    const HD_VIDEO_MUXINFO_STRUCT* info = GetVideoMuxInfo(angle);
    MuxerAssertOrThrow(info, kHDMuxerCallsSource);
    return info->nVOBID;
}

bool CHD_DVDMuxer::IsCellBeginVOBU(uint16_t angle) const
{
    const HD_VIDEO_MUXINFO_STRUCT* info = GetVideoMuxInfo(angle);
    MuxerAssertOrThrow(info, kHDMuxerCallsSource);
    return info->bCellBeginVOBU;
}

void CHD_DVDMuxer::SetCellBegEndVOBUFlag(uint8_t flag, uint16_t angle)
{
    HD_VIDEO_MUXINFO_STRUCT* info = GetVideoMuxInfo(angle);
    MuxerAssertOrThrow(info, kHDMuxerCallsSource);
    info->bCellBeginVOBU = flag != 0;
}

uint64_t CHD_DVDMuxer::GetBytesWritten(uint16_t angle) const
{
    const HD_VIDEO_MUXINFO_STRUCT* info = GetVideoMuxInfo(angle);
    MuxerAssertOrThrow(info, kHDMuxerCallsSource);
    return info->nNumBytesWritten;
}

bool CHD_DVDMuxer::IsVideoStillOnly() const
{
    const HD_VIDEO_MUXINFO_STRUCT* info = GetVideoMuxInfo(m_nCurrAngleID);
    if (!info)
        return false;
    return (info->rCurrVUDesc.userData & 0xE0000000) != 0 && info->rCurrVUDesc.pts < info->rCurrVUDesc.gopInfo.gopEndPTS;
}

DVDAudioAsset* CHD_DVDMuxer::GetAudioInput(uint8_t slot) const
{
    if (slot >= m_AudioInputList.size())
        return nullptr;
    return *std::next(m_AudioInputList.begin(), long(slot));
}

// ---- Angles and cells ----

void CHD_DVDMuxer::ResetILVUSizeToOriginal()
{
    m_nILVUSize = m_nOrgILVUSize;
    m_nILVUCounter = 0;
    m_nNextAngle = 0;
}

uint16_t CHD_DVDMuxer::ReCalculateAngleID()
{
    if (!m_bMultiAngle || m_nNumAngleFiles == 0 || m_nILVUSize == 0)
        return m_nCurrAngleID;
    const uint16_t angle = uint16_t((m_nILVUCounter / m_nILVUSize) % m_nNumAngleFiles);
    if (angle != m_nCurrAngleID && angle == 0 && m_pVOBFile)
        m_pVOBFile->CleanSavedNonVideoPacks();
    m_nCurrAngleID = angle;
    return angle;
}

void CHD_DVDMuxer::AdjustVAUSizeInVAUSizeList(uint32_t bytes, uint8_t check)
{
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(m_nCurrAngleID);
    MuxerAssertOrThrow(m, kHDMuxerCallsSource);
    if (m->rVAUSizeList.empty()) {
        m->rCurrVUDesc.size += bytes;
        return;
    }
    auto v_it = std::prev(m->rVAUSizeList.end());
    if (check) {
        MuxerAssertOrThrow((*v_it).second == m_pVideoMuxInfoArray[m_nCurrAngleID]->rCurrVUDesc.size,
                           kHDMuxerCallsSource);
        MuxerAssertOrThrow((*v_it).first == m_pVideoMuxInfoArray[m_nCurrAngleID]->rCurrVUDesc.dts, kHDMuxerCallsSource);
    }
    const uint32_t old = v_it->second;
    m->rCurrVUDesc.size += bytes;
    m->rVAUSizeList.erase(v_it);
    m->rVAUSizeList[m->rCurrVUDesc.dts] = old + bytes;
}

void CHD_DVDMuxer::ResetVOBStartFlags()
{
    const uint16_t angles = m_InputAssetList.GetNumAnglesInCurrProgram();
    MuxerAssertOrThrow(angles, kHDMuxerCallsSource);
    for (uint16_t a = 0; a < angles && a < HD_MAX_NUM_ANGLES; ++a)
        if (m_pVideoMuxInfoArray[a])
            m_pVideoMuxInfoArray[a]->nNextVideoPackPayload = 2012;
    for (uint32_t& start : m_nAudioVOBStart)
        start = 0;
    for (bool& first : m_bSPFirstInVOB)
        first = true;
}

double CHD_DVDMuxer::GetNextVOB_V_E_PTM()
{
    MuxerAssertOrThrow(m_rCellBoundInfoTable.size(), kHDMuxerCallsSource);
    MuxerAssertOrThrow(m_rVideoExistIn2ndAngleDQ.size(), kHDMuxerCallsSource);
    double e = m_dCellStartPTS.empty() ? m_dVideoEndPTS : double(m_dCellStartPTS.front());
    size_t k = 0;
    while (k < m_rVideoExistIn2ndAngleDQ.size()) {
        if (m_rVideoExistIn2ndAngleDQ[k] == 0)
            return e;
        if (k == m_rCellBoundInfoTable.size() || k >= m_dCellStartPTS.size())
            return m_dVideoEndPTS;
        e = double(m_dCellStartPTS[k]);
        ++k;
    }
    return e;
}

void CHD_DVDMuxer::IncCellIDNumber()
{
    const uint16_t angles = m_InputAssetList.GetNumAnglesInCurrProgram();
    if (m_bNewVOBPerCell) {
        MuxerAssertOrThrow(m_nNumAngleFiles > 1, kHDMuxerCallsSource);
        const HD_VIDEO_MUXINFO_STRUCT* second = m_pVideoMuxInfoArray[1];
        if (second && GetCurrDescPresentationType(1) != HD_EMPTY_IMG_PRESENTATION_TYPE) {
            for (uint16_t a = 0; a < angles && a < HD_MAX_NUM_ANGLES; ++a)
                if (m_pVideoMuxInfoArray[a])
                    ++m_pVideoMuxInfoArray[a]->nCellID;
        } else {
            HD_VIDEO_MUXINFO_STRUCT* main = m_pVideoMuxInfoArray[0];
            MuxerAssertOrThrow(main, kHDMuxerCallsSource);
            main->nVOBID = uint16_t(m_nLastVOBID + 1);
            ++m_nLastVOBID;
            ResetVOBStartFlags();
            const double e = m_dCellStartPTS.empty() ? m_dVideoEndPTS : GetNextVOB_V_E_PTM();
            if (m_pVOBFile) {
                m_pVOBFile->SetSML_PBI_VOB_V_S_PTM(m_pVOBFile->GetLastVOBU_E_PTM(0), m_nNumAngleFiles);
                m_pVOBFile->SetSML_PBI_VOB_V_E_PTM(e >= 1.8e19 ? ~uint64_t(0) : uint64_t(e), m_nNumAngleFiles);
                m_pVOBFile->UpdateVOBSCROffset();
            }
            for (HD_VIDEO_MUXINFO_STRUCT* info : m_pVideoMuxInfoArray)
                if (info)
                    info->nCellID = 1;
        }
    } else if (m_nNumAngleFiles <= 1) {
        if (m_pVideoMuxInfoArray[0])
            ++m_pVideoMuxInfoArray[0]->nCellID;
    } else {
        for (uint16_t a = 0; a < angles && a < HD_MAX_NUM_ANGLES; ++a)
            if (m_pVideoMuxInfoArray[a])
                ++m_pVideoMuxInfoArray[a]->nCellID;
    }
    if (!m_rVideoExistIn2ndAngleDQ.empty())
        m_rVideoExistIn2ndAngleDQ.pop_front();
    ++m_nCurrCellIndex;
}

int32_t CHD_DVDMuxer::UpdateEmptyAngleDesc()
{
    const HD_VIDEO_MUXINFO_STRUCT* main = m_pVideoMuxInfoArray[0];
    if (!main || !m_pVOBFile)
        return 0;
    const uint16_t saved = m_nCurrAngleID;
    for (uint16_t i = 1; i < m_nNumAngleFiles && i < HD_MAX_NUM_ANGLES; ++i) {
        HD_VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[i];
        if (!info || GetCurrDescPresentationType(i) != HD_EMPTY_IMG_PRESENTATION_TYPE ||
            info->rCurrVUDesc.gopInfo.gopEndPTS != main->rCurrVUDesc.gopInfo.gopStartPTS)
            continue;
        m_nCurrAngleID = i;
        m_pVOBFile->SyncVOBUStartInfo(i);
        // The angle's next picture is read by the access-unit reading of the run; once it has a
        // picture the angle opens a VOB of its own at angle 0's clock.
        if (GetCurrDescPresentationType(i) != HD_EMPTY_IMG_PRESENTATION_TYPE) {
            info->nVOBID = uint16_t(m_nLastVOBID + 1);
            ++m_nLastVOBID;
            MuxerAssertOrThrow(m_pVideoMuxInfoArray[i]->nNumBytesWritten <= m_pVideoMuxInfoArray[0]->nNumBytesWritten,
                               kHDMuxerCallsSource);
            info->nNumBytesWritten = main->nNumBytesWritten;
        }
    }
    m_nCurrAngleID = saved;
    return 0;
}

// ---- Byte clock jumps ----

void CHD_DVDMuxer::CalculateAdjustableSCR()
{
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(m_nCurrAngleID);
    MuxerAssertOrThrow(m && m_dMuxRate > 0, kHDMuxerCallsSource);
    const uint64_t offset = m_nAngleSCROffset[m_nCurrAngleID];
    const auto toBytes = [this](double t27) { return uint64_t(t27 * m_dMuxRate / 27000000.0); };
    const uint64_t t90 = uint64_t(double(m->nNumBytesWritten + 2048) * 27000000.0 / m_dMuxRate / 300.0);
    const uint64_t nextSPMuxTime = GetSPSchedule().nextMuxTime;
    while (!m->rSCRAdjustPoints.empty() && m->rSCRAdjustPoints.front() <= t90)
        m->rSCRAdjustPoints.pop_front();
    m_AudioStartPTSMap.erase(m_AudioStartPTSMap.begin(), m_AudioStartPTSMap.upper_bound(uint32_t(t90)));
    const auto audioLimit = [this]() {
        const uint32_t key = m_AudioStartPTSMap.begin()->first;
        return key > 5770 ? uint64_t(key - 5770) : 0;
    };
    if (m->rSCRAdjustPoints.empty()) {
        const uint64_t t27 = t90 * 300;
        const auto point = [&]() {
            const uint64_t p = m->rAngleSCRPoints.front();
            return p > offset ? p - offset : 0;
        };
        while (!m->rAngleSCRPoints.empty() && point() <= t27)
            m->rAngleSCRPoints.pop_front();
        if (m->rAngleSCRPoints.empty()) {
            if (m_AudioStartPTSMap.empty())
                return;
            const uint64_t x = std::min(audioLimit() * 300, nextSPMuxTime * 300);
            const uint64_t dts = m->rCurrVUDesc.dts > offset ? m->rCurrVUDesc.dts - offset : 0;
            if (dts <= x)
                return;
            HDMuxerCallsJump(*m, toBytes(double(x)), false);
            return;
        }
        const uint64_t f = point();
        if (!m_AudioStartPTSMap.empty()) {
            const uint64_t x = std::min(audioLimit() * 300, nextSPMuxTime * 300);
            if (x <= f) {
                m->rSCRAdjustPoints.push_back(uint32_t(f / 300));
                return;
            }
            if (HDMuxerCallsJump(*m, toBytes(double(f)), false))
                m->rAngleSCRPoints.pop_front();
        } else if (HDMuxerCallsJump(*m, toBytes(double(std::min(nextSPMuxTime * 300, f))), false)) {
            m->rAngleSCRPoints.pop_front();
        }
        return;
    }
    const uint64_t d = m->rSCRAdjustPoints.front();
    bool jumped = false;
    if (m_AudioStartPTSMap.empty()) {
        jumped = HDMuxerCallsJump(*m, toBytes(double(std::min(nextSPMuxTime, d)) * 300.0), true);
    } else if (std::min(audioLimit(), nextSPMuxTime) >= d) {
        jumped = HDMuxerCallsJump(*m, toBytes(double(d) * 300.0), false);
    }
    if (jumped)
        m->rSCRAdjustPoints.pop_front();
}

void CHD_DVDMuxer::CalculateAdjustableSCRForAngleVOBU()
{
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(m_nCurrAngleID);
    MuxerAssertOrThrow(m && m_dMuxRate > 0, kHDMuxerCallsSource);
    // As in the DVD-Video multiplexer: the clock jumps only where a picture's data would otherwise wait
    // in the buffer longer than the hold, not as close to its decode time as the angle's start offset.
    const uint64_t hold = MuxerClockRules::AngleVideoHold(m_nAngleSCROffset[m_nCurrAngleID]);
    const auto toBytes = [this](double t27) { return uint64_t(t27 * m_dMuxRate / 27000000.0); };
    const uint64_t t90 = uint64_t(double(m->nNumBytesWritten + 2048) * 27000000.0 / m_dMuxRate / 300.0);
    while (!m->rSCRAdjustPoints.empty() && m->rSCRAdjustPoints.front() <= t90)
        m->rSCRAdjustPoints.pop_front();
    UpdateMCASCRMonitorQ(t90);
    const auto monitorFront = [this]() -> uint64_t { return GetMCASCRMonitorQFront(); };
    if (m->rSCRAdjustPoints.empty()) {
        const uint64_t t27 = t90 * 300;
        const auto point = [&]() {
            const uint64_t p = m->rAngleSCRPoints.front();
            return p > hold ? p - hold : 0;
        };
        while (!m->rAngleSCRPoints.empty() && point() <= t27)
            m->rAngleSCRPoints.pop_front();
        if (m->rAngleSCRPoints.empty())
            return;
        const uint64_t f = point();
        if (monitorFront() * 300 < f)
            m->rSCRAdjustPoints.push_back(uint32_t(f / 300));
        else if (HDMuxerCallsJump(*m, toBytes(double(f)), false))
            m->rAngleSCRPoints.pop_front();
        return;
    }
    const uint64_t d = m->rSCRAdjustPoints.front();
    if (monitorFront() < d)
        return;
    if (HDMuxerCallsJump(*m, toBytes(double(d) * 300.0), true))
        m->rSCRAdjustPoints.pop_front();
}
