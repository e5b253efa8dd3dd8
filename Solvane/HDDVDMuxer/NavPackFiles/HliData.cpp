#include "HDDVDMuxer/NavPackFiles/HliData.h"

#include "HDMuxer/HDAuxDataFeed.h"

#include <algorithm>

CHliData::CHliData(const HDAUX_DATA_FEED_STRUCT* feed)
{
    CHliData::Init();
    if (!feed || !feed->dataPtr)
        return;
    if (feed->dataSize < kSize) {
        HDMuxAssert(feed->dataSize >= kSize);
        return;
    }
    CopyFrom(feed->dataPtr);
    m_nStartPTS = feed->startPTS;
    // Only the record itself can be read out, whatever size the item claims.
    HDMuxAssert(feed->dataSize == kSize);
    m_nTotalSize = kSize;
    m_nRemainSize = kSize;
    m_nCellID = uint16_t(feed->cellID);
}

void CHliData::Init()
{
    std::memset(m_b, 0, kSize);
    m_nStartPTS = 0;
    m_nTotalSize = 0;
    m_nRemainSize = 0;
    m_nIndex = 0;
    m_nCellID = 0;
    m_nReadPos = 0;
}

const uint8_t* CHliData::CopyFrom(const void* source)
{
    const uint8_t* p = NavBytes::CopyBytes(m_b, source, kSize);
    if (p)
        ValidateMinMaxValue();
    return p;
}

int32_t CHliData::Read(uint8_t* out, uint32_t maxCount, uint32_t& count)
{
    count = std::min({m_nRemainSize, maxCount, kSize - m_nReadPos});
    if (count && out)
        std::memcpy(out, m_b + m_nReadPos, count);
    else
        count = 0;
    m_nReadPos += count;
    m_nRemainSize -= count;
    return 0;
}

void CHliData::ValidateMinMaxValue()
{
    auto clamp = [](uint8_t& v, uint8_t hi) { v = std::clamp<uint8_t>(v, 16, hi); };
    for (uint32_t block = 0; block < 3; ++block) {
        for (uint32_t table : {0u, kColourTableOffset}) {
            uint8_t* e = m_b + kColourBlocks + block * kColourBlockSize + table;
            for (uint32_t i = 0; i < kColourEntries; ++i, e += 3) {
                clamp(e[0], 235);
                clamp(e[1], 240);
                clamp(e[2], 240);
            }
        }
    }
}

CHliData& CHliData::operator=(const CHliData& other)
{
    if (this == &other)
        return *this;
    std::memcpy(m_b, other.m_b, kSize);
    ValidateMinMaxValue();
    m_nStartPTS = other.m_nStartPTS;
    m_nTotalSize = other.m_nTotalSize;
    m_nRemainSize = other.m_nRemainSize;
    m_nIndex = other.m_nIndex;
    m_nCellID = other.m_nCellID;
    m_nReadPos = other.m_nReadPos;
    return *this;
}
