#include "HDDVDMuxer/StdBuf.h"

#include "HDDVDMuxer/HDMuxerDefs.h"

// ---- CStdBuf ----

CStdBuf& CStdBuf::operator=(const CStdBuf& source)
{
    if (this == &source)
        return *this;
    m_nMaxBufSize = source.m_nMaxBufSize;
    m_nBufFullness = source.m_nBufFullness;
    m_bVideo = source.m_bVideo;
    source.CopyFrameOrderMap(&m_rFrameOrderMap);
    source.CopyLastUpdatedFrameOrderMap(&m_rLastUpdatedFrameTimeMap);
    return *this;
}

void CStdBuf::Add(uint32_t count)
{
    if (uint64_t(m_nBufFullness) + count > m_nMaxBufSize) {
        HDMuxAssertText("m_nBufFullness + nBytes <= m_nMaxBufSize");
        m_nBufFullness = m_nMaxBufSize;
        return;
    }
    m_nBufFullness += count;
}

void CStdBuf::Subtract(uint32_t count)
{
    if (count > m_nBufFullness) {
        HDMuxAssertText("m_nBufFullness >= nBytes");
        m_nBufFullness = 0;
        return;
    }
    m_nBufFullness -= count;
}

void CStdBuf::AddFrameUnitInfo(uint32_t count, double removalTime)
{
    m_rFrameOrderMap.emplace(removalTime, count);
}

uint32_t CStdBuf::UpdateFullness(double now)
{
    while (!m_rFrameOrderMap.empty() && !(m_rFrameOrderMap.begin()->first > now)) {
        if (m_nMaxBufSize < m_nBufFullness)
            HDMuxAssertText("m_nMaxBufSize >= m_nBufFullness");
        Subtract(m_rFrameOrderMap.begin()->second);
        m_rFrameOrderMap.erase(m_rFrameOrderMap.begin());
    }
    return m_nMaxBufSize > m_nBufFullness ? m_nMaxBufSize - m_nBufFullness : 0;
}

void CStdBuf::SetLastUpdatedFrameTime(double time) { m_rLastUpdatedFrameTimeMap.emplace(time, 0); }

void CStdBuf::RemoveOutdatedFrameTime(double time)
{
    while (!m_rLastUpdatedFrameTimeMap.empty() && !(m_rLastUpdatedFrameTimeMap.begin()->first > time))
        m_rLastUpdatedFrameTimeMap.erase(m_rLastUpdatedFrameTimeMap.begin());
}

double CStdBuf::GetLastUpdatedFrameTime()
{
    if (!m_rLastUpdatedFrameTimeMap.empty())
        m_dLastUpdatedFrameTime = m_rLastUpdatedFrameTimeMap.begin()->first;
    return m_dLastUpdatedFrameTime;
}

void CStdBuf::CopyFrameOrderMap(std::map<double, uint32_t>* dest) const
{
    if (!dest)
        return;
    *dest = m_rFrameOrderMap;
    if (m_rFrameOrderMap != *dest)
        HDMuxAssertText("m_rFrameOrderMap==*pDestMap");
}

void CStdBuf::CopyLastUpdatedFrameOrderMap(std::map<double, uint32_t>* dest) const
{
    if (!dest)
        return;
    *dest = m_rLastUpdatedFrameTimeMap;
    if (m_rLastUpdatedFrameTimeMap != *dest)
        HDMuxAssertText("m_rLastUpdatedFrameTimeMap==*pDestMap");
}

// ---- CCompileStatistics ----

std::atomic<EIntervalOfCallback> CCompileStatistics::mIntervalOfCallback{eCallbackEveryCell};

CCompileStatistics::CCompileStatistics() { mIntervalOfCallback = eCallbackEveryCell; }

int32_t CCompileStatistics::BufferFullnessUpdate(GeneralCallStruct*) { return 0; }
