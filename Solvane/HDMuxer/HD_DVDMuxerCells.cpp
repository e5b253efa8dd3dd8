// The HD copy multiplexer's cells: the cell starts move onto the first picture of their GOP and get
// their start times, a planned VOBU tells whether it closes the current angle's cell, the flags of
// the current picture, the VOBU start of an angle with nothing to send, and the multi-angle watch
// queue of times that an SCR jump must not pass.
#include "HDMuxer/HD_DVDMuxer.h"

#include "DataObjects/DVDVideoAsset.h"
#include "HDMuxer/HDVOBFile.h"
#include "Muxer/MuxerAssert.h"

namespace {
constexpr const char* kHDMuxerCellsSource = "HDMuxer/HD_DVDMuxer";
constexpr uint32_t kHDMuxerCellsStillType = 0x40000000; // presentation type 2
} // namespace

// ---- Cell starts ----

void CHD_DVDMuxer::AdjustChapterPoints()
{
    m_nNumCells = uint16_t(m_rCellBoundInfoTable.size());
    MuxerAssertOrThrow(m_nCurrAngleID < HD_MAX_NUM_ANGLES && m_pVideoMuxInfoArray[m_nCurrAngleID], kHDMuxerCellsSource);
    MuxerAssertOrThrow(m_pVideoMuxInfoArray[m_nCurrAngleID]->pVideoAsset, kHDMuxerCellsSource);
    auto* video = dynamic_cast<DVDVideoAsset*>(m_pVideoMuxInfoArray[m_nCurrAngleID]->pVideoAsset);
    MuxerAssertOrThrow(video, kHDMuxerCellsSource);
    const uint64_t offset = m_nAngleSCROffset[m_nCurrAngleID];

    for (uint32_t& auID : m_rCellBoundInfoTable) {
        _VideoAccessUnitDescriptor d{};
        const int32_t result = video->getVideoAUDescAtauID(auID, &d);
        MuxerAssertOrThrow(result == 0, kHDMuxerCellsSource);
        auID = uint32_t(d.gopInfo.gopHeaderFirstPicID);
        m_dCellStartPTS.push_back(d.gopInfo.gopStartPTS + offset);
    }
    // The first cell starts with the run.
    if (!m_rCellBoundInfoTable.empty()) {
        m_rCellBoundInfoTable.pop_front();
        m_dCellStartPTS.pop_front();
    }
    MuxerAssertOrThrow(m_rCellBoundInfoTable.size() == m_dCellStartPTS.size(), kHDMuxerCellsSource);
    InitNextCellStartID();

    for (const uint32_t auID : m_ExpandedStillList) {
        _VideoAccessUnitDescriptor d{};
        const int32_t result = video->getVideoAUDescAtauID(auID, &d);
        MuxerAssertOrThrow(result == 0, kHDMuxerCellsSource);
        m_ExpandedStillPTSList.push_back(d.gopInfo.gopStartPTS + offset);
    }
}

void CHD_DVDMuxer::InitNextCellStartID()
{
    if (m_rCellBoundInfoTable.empty() || m_dCellStartPTS.empty())
        return;
    const uint16_t angles = m_InputAssetList.GetNumAnglesInCurrProgram();
    for (uint16_t a = 0; a < angles && a < HD_MAX_NUM_ANGLES; ++a) {
        if (!m_pVideoMuxInfoArray[a])
            continue;
        m_pVideoMuxInfoArray[a]->nNextCellStartID = m_rCellBoundInfoTable.front();
        m_pVideoMuxInfoArray[a]->dNextCellStartPTS = m_dCellStartPTS.front();
    }
}

// ---- Flags of the current picture ----

uint32_t CHD_DVDMuxer::GetSeqEndCodeStatus(uint16_t angle) const
{
    const HD_VIDEO_MUXINFO_STRUCT* info = GetVideoMuxInfo(angle);
    return info ? uint32_t(info->rCurrVUDesc.userData & kSeqEndMask) : 0;
}

void CHD_DVDMuxer::SetSeqEndCodeStatus(uint16_t angle, uint32_t status, uint64_t auID)
{
    HD_VIDEO_MUXINFO_STRUCT* info = GetVideoMuxInfo(angle);
    if (!info || info->rCurrVUDesc.auID != auID)
        return;
    info->rCurrVUDesc.userData = (info->rCurrVUDesc.userData & ~kSeqEndMask) | (status & kSeqEndMask);
}

bool CHD_DVDMuxer::IsNormalSingleFrameMultiplexing() const
{
    const HD_VIDEO_MUXINFO_STRUCT* info = GetVideoMuxInfo(m_nCurrAngleID);
    return info && info->paramHeader.videoAttributes.totalFrames == 1 &&
           (info->rCurrVUDesc.userData & 0xE0000000) == 0;
}

bool CHD_DVDMuxer::IsAudioMenuMuxing() const
{
    const HD_VIDEO_MUXINFO_STRUCT* info = GetVideoMuxInfo(m_nCurrAngleID);
    return info && info->paramHeader.videoAttributes.totalFrames == 1 && m_nNumInputs > 1;
}

bool CHD_DVDMuxer::IsAudioOnlyVOBU() const
{
    const HD_VIDEO_MUXINFO_STRUCT* info = GetVideoMuxInfo(m_nCurrAngleID);
    return info && info->bAudioOnlyVOBU;
}

// ---- The end of a cell ----

bool CHD_DVDMuxer::IsEndOfChapter(uint32_t n)
{
    const uint16_t c = m_nCurrAngleID;
    MuxerAssertOrThrow(c < HD_MAX_NUM_ANGLES && m_pVOBFile, kHDMuxerCellsSource);
    HD_VIDEO_MUXINFO_STRUCT* info = m_pVideoMuxInfoArray[c];
    const HD_VIDEO_MUXINFO_STRUCT* main = m_pVideoMuxInfoArray[0];
    // A complete VOBU (no picture placed yet) gets its navigation data finished.
    uint8_t& patchPending = m_pVOBFile->GetVideoInfo(c).bPatchPending;
    if (n == 0)
        patchPending = 1;

    if (GetCurrDescPresentationType(c) == HD_EMPTY_IMG_PRESENTATION_TYPE) {
        if (c == 0 || !info || !main)
            return false;
        if (GetCurrDescPresentationType(0) == kHDMuxerCellsStillType && main->rCurrVUDesc.size == 0) {
            if (n == 0)
                patchPending = 0;
            return false;
        }
        if (main->rCurrVUDesc.gopInfo.gopStartPTS == info->rCurrVUDesc.gopInfo.gopStartPTS)
            return true;
        if (n == 0)
            patchPending = 0;
        if (!m_pVOBFile->IsEndOfNonVideoPackInfoMap(m_pVOBFile->GetNextNonVideoPackPtr(c)))
            return false;
        if (!main->bAudioOnlyVOBU)
            return main->rCurrVUDesc.gopInfo.gopStartPTS == info->rCurrVUDesc.gopInfo.gopEndPTS || m_bAngle0CellEnded;
        if (n == 0) {
            // Angle 0 carries audio only: so does this angle from now on.
            info->bAudioOnlyVOBU = true;
            ++m_nNumAudioDone;
        }
        return false;
    }

    MuxerAssertOrThrow(info, kHDMuxerCellsSource);
    if (uint64_t(n) + info->nVOBUStartAUID != info->nNextCellStartID)
        return false;
    // A still goes on until its GOP ends.
    const _VideoAccessUnitDescriptor& d = info->rCurrVUDesc;
    if ((d.userData & 0xE0000000) != 0 && d.gopInfo.gopEndPTS != d.pts && info->dNextCellStartPTS != d.pts &&
        d.pts + info->nVOBUDuration < d.gopInfo.gopEndPTS)
        return false;
    return true;
}

bool CHD_DVDMuxer::IsEndOfVOB(uint32_t n, uint8_t flag)
{
    return m_bNewVOBPerCell && flag && IsEndOfChapter(n);
}

// ---- The VOBU start ----

void CHD_DVDMuxer::AdjustVOBUStartSCR()
{
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(m_nCurrAngleID);
    MuxerAssertOrThrow(m, kHDMuxerCellsSource);
    if (m->nNumBytesWritten >= m->nVOBUTargetBytes)
        return;
    if (m->nNumNAVPacks == 0 || m->bAudioOnlyVOBU) {
        const uint32_t type = GetCurrDescPresentationType(m_nCurrAngleID);
        if (type != 0 && m->rCurrVUDesc.pts < m->rCurrVUDesc.gopInfo.gopEndPTS && IsAudioDone()) {
            m->nNumBytesWritten = GetMaxPossibleNumBytesWritten();
            return;
        }
        if (type != HD_EMPTY_IMG_PRESENTATION_TYPE)
            return;
        // An angle without a picture now has nothing to send before the VOBU's target.
        m->nNumBytesWritten = m->nVOBUTargetBytes;
        return;
    }
    // 96 kHz linear PCM keeps the clock while it still has data.
    for (uint16_t slot = 0; slot < NumAudioSlots(); ++slot)
        if (m_bPCM96k[slot] && (!m_bAudioDone[slot] || m_AAUList[slot].size != 0))
            return;
    m->nNumBytesWritten = GetMaxPossibleNumBytesWritten();
}

// ---- The multi-angle watch queue ----

uint32_t CHD_DVDMuxer::GetMCASCRMonitorQFront() const
{
    return m_MCASCRMonitorQ.Front();
}

void CHD_DVDMuxer::AddToMCASCRMonitorQ(double time90, uint32_t value)
{
    if (!m_bMultiAngle)
        return;
    m_MCASCRMonitorQ.Add(time90, value);
}

void CHD_DVDMuxer::UpdateMCASCRMonitorQ(uint64_t time90)
{
    m_MCASCRMonitorQ.DropUpTo(time90);
}
