// The HD copy multiplexer's subpicture output: when the queued units may go (into slots no other
// pack wants, while their stream's decoder buffer holds them) and from when they must (their times
// less the lead of their packs, Muxer/MuxerPackRules.h), one pack at a time under the writer's rate
// rule, and the move of a unit whose bytes are all written to the
// queue of units waiting for their time to pass. The feeding threads add units under the status
// mutex; every look at the queue here takes it too.
#include "HDMuxer/HD_DVDMuxer.h"

#include "HDMuxer/HDVOBFile.h"
#include "Muxer/MuxerAssert.h"
#include "Muxer/MuxerPackRules.h"

namespace {
constexpr const char* kHDMuxerSubPicSource = "HDMuxer/HD_DVDMuxer";
constexpr uint32_t kHDSubPicMonitorTag = 16; // the subpicture entry of the multi-angle watch queue
} // namespace

void CHD_DVDMuxer::UpdateNextSPMuxTime()
{
    uint64_t muxTime = 0;
    {
        std::lock_guard<std::mutex> lock(m_StatusMutex);
        if (m_SPDataMap.empty()) {
            m_nNextSPMuxTime = kHDNoSubPicTime;
            m_nNextSPFeedTime = kHDNoSubPicTime;
            m_nFirstSPTime = 0;
            m_nNumSPPacks = 0;
            m_nNextSPCellNo = 1;
            return;
        }
        const auto first = m_SPDataMap.begin();
        const uint64_t t = first->first;
        if (m_dVideoEndPTS <= double(t * 300 + m_nVideoStartDelay)) {
            // The earliest unit, and so every later one, would be shown after the video.
            for (auto& [time, unit] : m_SPDataMap)
                FreeAuxDataFeedStruct(unit);
            m_SPDataMap.clear();
            return;
        }
        m_nFirstSPTime = t;
        m_nNextSPFeedTime = t;
        m_nNextSPCellNo = first->second->programNum;
        uint16_t units = 1;
        for (auto it = std::next(first); it != m_SPDataMap.end() && it->first <= t; ++it) {
            m_nNextSPFeedTime = it->first;
            ++units;
        }
        m_nNextSPMuxTime = MuxerPackRules::SubPicUrgentFrom(m_SPDataMap, m_dMuxRate, kHDNoSubPicTime);
        m_nNumSPPacks = units;
        muxTime = m_nNextSPMuxTime;
    }
    if (m_bMultiAngle)
        AddToMCASCRMonitorQ(double(uint32_t(muxTime)), kHDSubPicMonitorTag);
}

int32_t CHD_DVDMuxer::PopSubPicData()
{
    if (QuerySubPicDataFeedQSize() == 0)
        return 0;
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    m_SPOutQ.push_back(m_SPDataMap.begin()->second);
    m_SPDataMap.erase(m_SPDataMap.begin());
    return 1;
}

void CHD_DVDMuxer::MoveWrittenSubPicUnit(AUX_DATA_FEED_STRUCT* unit)
{
    // A feeder may have queued an earlier unit since this one was looked up: the written unit
    // moves, not whichever is first now.
    for (auto it = m_SPDataMap.begin(); it != m_SPDataMap.end(); ++it) {
        if (it->second == unit) {
            m_SPOutQ.push_back(unit);
            m_SPDataMap.erase(it);
            return;
        }
    }
}

void CHD_DVDMuxer::OutputSubPicData()
{
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(m_nCurrAngleID);
    MuxerAssertOrThrow(m && m_pVOBFile, kHDMuxerSubPicSource);
    // Only this thread takes units out: a unit stays valid once looked up under the lock. The first
    // unit goes on, or, while its stream's decoder buffer or ten-pack window makes it wait, the next
    // unit of its cell that may go.
    AUX_DATA_FEED_STRUCT* unit = nullptr;
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(m_StatusMutex);
        if (!m_SPDataMap.empty()) {
            queued = true;
            const AUX_DATA_FEED_STRUCT& first = *m_SPDataMap.begin()->second;
            const double scr = GetCurrMuxerSCR(m_nCurrAngleID);
            const auto it = MuxerPackRules::NextSubPicUnit(
                m_SPDataMap, m_SPOutQ, first.programNum,
                [&](uint8_t stream) { return m_pVOBFile->Is10_30RuleSatisfied(scr, stream); });
            if (it != m_SPDataMap.end())
                unit = it->second;
        }
    }
    if (queued) {
        const uint8_t stream = unit ? uint8_t(unit->streamNum & 0xFF) : 0;
        MuxerAssertOrThrow(stream < HD_MAX_NUM_SUBPIC, kHDMuxerSubPicSource);
        if (!unit) {
            // The decoder buffer or the rate rule refuses: the clock moves one pack on without one.
            m->nNumBytesWritten += 2048;
            return;
        }
        m_pVOBFile->SaveNonVideoPacks(uint8_t(m_nCurrAngleID == 0 && m_bMultiAngle));
        const bool firstInVOB = m_bSPFirstInVOB[stream];
        m_pVOBFile->WriteSubPicPackets(unit, firstInVOB ? 1 : 0);
        m->nNumBytesWritten += 2048;
        m_bSPFirstInVOB[stream] = false;
        if (unit->writtenBytes == unit->dataSize) {
            std::lock_guard<std::mutex> lock(m_StatusMutex);
            MoveWrittenSubPicUnit(unit);
        }
    }
    UpdateNextSPMuxTime();
    UpdateNextCycles();
    if (m_bSPDue)
        m_bSPDue = IsSPMultiplexable();
}

bool CHD_DVDMuxer::CanSendSubPicEarly()
{
    if (!m_pVOBFile)
        return false;
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    const double scr = GetCurrMuxerSCR(m_nCurrAngleID);
    const auto it = MuxerPackRules::NextSubPicUnit(
        m_SPDataMap, m_SPOutQ, uint32_t(m_nCurrCellIndex) + 1,
        [&](uint8_t stream) { return m_pVOBFile->Is10_30RuleSatisfied(scr, stream); });
    return it != m_SPDataMap.end() && double(uint64_t(it->first) * 300 + m_nVideoStartDelay) < m_dVideoEndPTS;
}

void CHD_DVDMuxer::FillVOBUWithSubPictures()
{
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(m_nCurrAngleID);
    MuxerAssertOrThrow(m && m_pVOBFile, kHDMuxerSubPicSource);
    while (m->nNumBytesWritten + 2048 <= m->nVOBUTargetBytes) {
        const SPSchedule schedule = GetSPSchedule();
        const double c90 = GetCurrMuxerSCR(m_nCurrAngleID) / 300.0;
        const bool due = c90 >= double(schedule.nextMuxTime) && schedule.nextCellNo == uint32_t(m_nCurrCellIndex) + 1;
        if (!due && !CanSendSubPicEarly())
            break;
        const uint64_t before = m->nNumBytesWritten;
        OutputSubPicData();
        if (m->nNumBytesWritten == before)
            break;
    }
}

void CHD_DVDMuxer::OutputLeftSubpicData()
{
    HD_VIDEO_MUXINFO_STRUCT* m = GetVideoMuxInfo(m_nCurrAngleID);
    MuxerAssertOrThrow(m && m_pVOBFile, kHDMuxerSubPicSource);
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    while (!m_SPDataMap.empty()) {
        AUX_DATA_FEED_STRUCT* unit = m_SPDataMap.begin()->second;
        if (m_dVideoEndPTS <= double(uint64_t(m_SPDataMap.begin()->first) * 300 + m_nVideoStartDelay))
            return;
        const uint8_t stream = uint8_t(unit->streamNum & 0xFF);
        MuxerAssertOrThrow(stream < HD_MAX_NUM_SUBPIC, kHDMuxerSubPicSource);
        m_pVOBFile->WriteSubPicPackets(unit, m_bSPFirstInVOB[stream] ? 1 : 0);
        m->nNumBytesWritten += 2048;
        m_bSPFirstInVOB[stream] = false;
        if (unit->writtenBytes == unit->dataSize) {
            MoveWrittenSubPicUnit(unit);
            return;
        }
    }
}
