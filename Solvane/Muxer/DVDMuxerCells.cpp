// Cells, chapters and VOB ids: the cell starts the compiler gives move onto the first picture of
// their GOP and get their times, every angle learns where its next cell starts, a finished VOBU tells
// whether it closed a cell, and each angle numbers its cells (1-255 within a VOB) and VOBs. A new
// VOB begins only when angles mix cells with and without multi-angle video, after a block of
// multi-angle cells.
#include "Muxer/DVDMuxer.h"

#include "DataObjects/DVDVideoAsset.h"
#include "Muxer/MuxerAssert.h"
#include "Muxer/VOBFile.h"

#include <algorithm>

namespace {
constexpr const char* kDVDMuxerCellsSource = "DVDMuxer";
}

void CDVDMuxer::AdjustChapterPoints()
{
    m_nNumCellBounds = uint32_t(m_rCellBoundInfoTable.size());
    MuxerAssertOrThrow(m_nCurrAngleID < MAX_NUM_ANGLES && m_pVideoMuxInfoArray[m_nCurrAngleID], kDVDMuxerCellsSource);
    MuxerAssertOrThrow(m_pVideoMuxInfoArray[m_nCurrAngleID]->pVideoAsset, kDVDMuxerCellsSource);
    auto* video = dynamic_cast<DVDVideoAsset*>(m_pVideoMuxInfoArray[m_nCurrAngleID]->pVideoAsset);
    MuxerAssertOrThrow(video, kDVDMuxerCellsSource);
    const uint64_t offset = m_nAnglePTSOffset[m_nCurrAngleID];

    // Each cell starts at the first picture of its GOP, at the GOP's start time.
    m_dCellStartPTS.clear();
    for (uint32_t& picture : m_rCellBoundInfoTable) {
        _VideoAccessUnitDescriptor d{};
        const int32_t result = video->getVideoAUDescAtauID(picture, &d);
        MuxerAssertOrThrow(result == 0, kDVDMuxerCellsSource);
        picture = uint32_t(d.gopInfo.gopHeaderFirstPicID);
        m_dCellStartPTS.push_back(d.gopInfo.gopStartPTS + offset);
    }
    // The first cell starts with the session.
    if (!m_rCellBoundInfoTable.empty()) {
        m_rCellBoundInfoTable.pop_front();
        m_dLastCellStartPTS = double(m_dCellStartPTS.front());
        m_dCellStartPTS.pop_front();
        MuxerAssertOrThrow(m_rCellBoundInfoTable.size() == m_dCellStartPTS.size(), kDVDMuxerCellsSource);
        InitNextCellStartID();
    }

    m_ExpandedStillPTS.clear();
    for (const uint32_t picture : m_ExpandedStillFrames) {
        _VideoAccessUnitDescriptor d{};
        const int32_t result = video->getVideoAUDescAtauID(picture, &d);
        MuxerAssertOrThrow(result == 0, kDVDMuxerCellsSource);
        m_ExpandedStillPTS.push_back(d.gopInfo.gopStartPTS + offset);
    }
}

void CDVDMuxer::InitNextCellStartID()
{
    if (m_rCellBoundInfoTable.empty())
        return;
    for (uint16_t a = 0; a < m_nNumAngleFiles && a < MAX_NUM_ANGLES; ++a) {
        if (!m_pVideoMuxInfoArray[a])
            continue;
        m_pVideoMuxInfoArray[a]->nNextCellStartID = m_rCellBoundInfoTable.front();
        m_pVideoMuxInfoArray[a]->dNextCellStartPTS = m_dCellStartPTS.front();
    }
}

bool CDVDMuxer::IsEndOfChapter(uint32_t picturesToCome)
{
    const uint16_t angle = m_nCurrAngleID;
    MuxerAssertOrThrow(angle < MAX_NUM_ANGLES && m_pVideoMuxInfoArray[angle] && m_pVobFile, kDVDMuxerCellsSource);
    VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[angle];
    VIDEO_MUXINFO_STRUCT* main = m_pVideoMuxInfoArray[0];
    MuxerAssertOrThrow(main, kDVDMuxerCellsSource);
    const bool complete = picturesToCome == 0;
    if (complete)
        m_pVobFile->SetPatchPCI_DSI_GI_Flag(angle, 1);
    const auto clearPatchFlag = [&] {
        if (complete)
            m_pVobFile->SetPatchPCI_DSI_GI_Flag(angle, 0);
    };
    const _VideoAccessUnitDescriptor& d = info->rCurrVUDesc;

    if (GetCurrDescPresentationType(angle) == EMPTY_IMG_PRESENTATION_TYPE) {
        if (angle == 0)
            return false;
        if (GetCurrDescPresentationType(0) == kStillPresentationType && main->rCurrVUDesc.size == 0) {
            clearPatchFlag();
            return false;
        }
        if (d.gopInfo.gopStartPTS == main->rCurrVUDesc.gopInfo.gopStartPTS)
            return true;
        // The angle's video ended inside the cell that the main angle has just closed (its last GOP
        // ends a few pictures before the cell start): the VOBU just made is the angle's last one in
        // the block and ends the cell like the main angle's, its navigation pack to be finished.
        if (m_bMainAngleCellStart && double(d.gopInfo.gopStartPTS) > m_dLastCellStartPTS &&
            d.gopInfo.gopStartPTS < main->rCurrVUDesc.gopInfo.gopStartPTS)
            return true;
        clearPatchFlag();
        if (m_pVobFile->IsEndOfNonVideoPackInfoMap(m_pVobFile->GetNextNonVideoPackPtr(angle))) {
            if (main->bAngleEnded) {
                if (complete) {
                    info->bAngleEnded = 1;
                    ++m_nNumInputsDone;
                }
                return false;
            }
            return d.gopInfo.gopEndPTS == main->rCurrVUDesc.gopInfo.gopStartPTS || IsMainAngleCellStart();
        }
        return false;
    }

    if (uint64_t(picturesToCome) + info->nGeneratedPictures == info->nNextCellStartID) {
        // A still goes on until its GOP ends.
        if ((d.userData & kPresentationTypeMask) != 0 && d.pts != d.gopInfo.gopEndPTS &&
            d.pts != info->dNextCellStartPTS && d.pts + info->nVobuDuration < d.gopInfo.gopEndPTS)
            return false;
        return true;
    }
    return false;
}

bool CDVDMuxer::IsEndOfVOB(uint32_t picturesToCome, uint8_t flag)
{
    return IsMixedAngleMultiplexing() && flag && IsEndOfChapter(picturesToCome);
}

void CDVDMuxer::IncCellIDNumber()
{
    const uint16_t k = std::min<uint16_t>(m_InputAssetList.GetNumAnglesInCurrProgram(), MAX_NUM_ANGLES);
    const auto forEachAngle = [&](auto&& f) {
        for (uint16_t a = 0; a < k; ++a)
            if (m_pVideoMuxInfoArray[a])
                f(*m_pVideoMuxInfoArray[a]);
    };
    if (IsMixedAngleMultiplexing()) {
        MuxerAssertOrThrow(m_nNumAngleFiles > 1, kDVDMuxerCellsSource);
        MuxerAssertOrThrow(m_pVideoMuxInfoArray[0] && m_pVobFile, kDVDMuxerCellsSource);
        const VIDEO_MUXINFO_STRUCT* second = m_pVideoMuxInfoArray[1];
        if (GetCurrDescPresentationType(1) == EMPTY_IMG_PRESENTATION_TYPE || (second && second->bAngleEnded)) {
            // Angle 1 has no video in the new cell (it has not begun yet or it has ended): a block of
            // multi-angle cells begins or ends, and with it a VOB.
            m_pVideoMuxInfoArray[0]->nVOBIDNum = ++m_nLastVOBIDNum;
            ResetVOBStartFlags();
            const double end = m_rCellBoundInfoTable.empty() ? m_dVideoEndPTS : GetNextVOB_V_E_PTM();
            m_pVobFile->SetSML_PBI_VOB_V_S_PTM(m_pVobFile->GetLastVOBU_E_PTM(0), m_nNumAngleFiles);
            m_pVobFile->SetSML_PBI_VOB_V_E_PTM(end > 0 ? uint64_t(end) : 0, m_nNumAngleFiles);
            m_pVobFile->UpdateVOBSCROffset();
            forEachAngle([](VIDEO_MUXINFO_STRUCT& info) { info.nCellIDNum = 1; });
        } else {
            forEachAngle([](VIDEO_MUXINFO_STRUCT& info) { ++info.nCellIDNum; });
        }
    } else if (m_nNumAngleFiles <= 1) {
        if (m_pVideoMuxInfoArray[0])
            ++m_pVideoMuxInfoArray[0]->nCellIDNum;
    } else {
        forEachAngle([](VIDEO_MUXINFO_STRUCT& info) { ++info.nCellIDNum; });
    }
    if (!m_rVideoExistIn2ndAngleDQ.empty())
        m_rVideoExistIn2ndAngleDQ.pop_front();
    ++m_nCurProgramNum;
    m_dPrevProgramStartTime90 = m_dProgramStartTime90;
    m_dProgramStartTime90 = GetCurrMuxerSCR(m_nCurrAngleID) / 300.0;
    RepeatCarriedSubPictures();
}

double CDVDMuxer::GetNextVOB_V_E_PTM()
{
    MuxerAssertOrThrow(m_rCellBoundInfoTable.size(), kDVDMuxerCellsSource);
    MuxerAssertOrThrow(m_rVideoExistIn2ndAngleDQ.size(), kDVDMuxerCellsSource);
    double result = double(m_dCellStartPTS.front());
    for (size_t i = 0; i < m_rVideoExistIn2ndAngleDQ.size() && m_rVideoExistIn2ndAngleDQ[i]; ++i) {
        if (i == m_rCellBoundInfoTable.size())
            result = m_dVideoEndPTS;
        else if (i < m_dCellStartPTS.size())
            result = double(m_dCellStartPTS[i]);
    }
    return result;
}

void CDVDMuxer::ResetVOBStartFlags()
{
    const uint16_t nNumAngles = std::min<uint16_t>(m_InputAssetList.GetNumAnglesInCurrProgram(), MAX_NUM_ANGLES);
    MuxerAssertOrThrow(nNumAngles, kDVDMuxerCellsSource);
    for (uint16_t a = 0; a < nNumAngles; ++a)
        if (m_pVideoMuxInfoArray[a])
            m_pVideoMuxInfoArray[a]->nNextVideoPayload = 2012;
    for (uint32_t& packets : m_nPacketsInVOB)
        packets = 0;
    for (uint8_t& flag : m_bSPFirstPacketInVOB)
        flag = 1;
}

uint8_t CDVDMuxer::GetCellIDNumber(uint16_t nAngleID) const
{
    MuxerAssertOrThrow(nAngleID < MAX_NUM_ANGLES, kDVDMuxerCellsSource);
    return m_pVideoMuxInfoArray[nAngleID] ? m_pVideoMuxInfoArray[nAngleID]->nCellIDNum : 0;
}

uint16_t CDVDMuxer::GetVOBIDNumber(uint16_t nAngleID) const
{
    MuxerAssertOrThrow(nAngleID < MAX_NUM_ANGLES, kDVDMuxerCellsSource);
    return m_pVideoMuxInfoArray[nAngleID] ? m_pVideoMuxInfoArray[nAngleID]->nVOBIDNum : 0;
}

uint8_t CDVDMuxer::IsCellBeginVOBU(uint16_t nAngleID) const
{
    MuxerAssertOrThrow(nAngleID < MAX_NUM_ANGLES, kDVDMuxerCellsSource);
    return m_pVideoMuxInfoArray[nAngleID] ? m_pVideoMuxInfoArray[nAngleID]->bCellBeginVOBU : 0;
}

void CDVDMuxer::SetCellBegEndVOBUFlag(uint8_t flag, uint16_t nAngleID)
{
    MuxerAssertOrThrow(nAngleID < MAX_NUM_ANGLES, kDVDMuxerCellsSource);
    if (m_pVideoMuxInfoArray[nAngleID])
        m_pVideoMuxInfoArray[nAngleID]->bCellBeginVOBU = flag;
}

uint64_t CDVDMuxer::GetBytesWritten(uint16_t nAngleID) const
{
    MuxerAssertOrThrow(nAngleID < MAX_NUM_ANGLES, kDVDMuxerCellsSource);
    return m_pVideoMuxInfoArray[nAngleID] ? m_pVideoMuxInfoArray[nAngleID]->nNumBytesWritten : 0;
}
