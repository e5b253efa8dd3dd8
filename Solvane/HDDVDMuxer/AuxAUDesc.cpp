#include "HDDVDMuxer/AuxAUDesc.h"

#include "CoreUtils/ToolSupport/CStdException.h"
#include "HDDVDMuxer/HDMuxAlloc.h"
#include "HDDVDMuxer/HDMuxerDefs.h"

#include <algorithm>
#include <cstring>

// ---- CAuxAUDesc ----

CAuxAUDesc::CAuxAUDesc() : CAUDesc(static_cast<const AUDESC_MAIN_STRUCT*>(nullptr))
{
    m_Main.isAudio = kAUDescAuxiliary;
}

CAuxAUDesc::CAuxAUDesc(const HDAUX_DATA_FEED_STRUCT* feed) : CAUDesc(static_cast<const AUDESC_MAIN_STRUCT*>(nullptr))
{
    m_pAuxDataFeed = CopyAuxDataStruct(feed);
    m_Main.isAudio = kAUDescAuxiliary;
    if (!feed)
        return;
    const uint32_t dataSize = feed->dataSize;
    m_Main.fullSize = dataSize;
    SetCurrSize(dataSize);
    m_nCellID = uint16_t(feed->cellID & 0xFFFF);
    m_Main.audio.pts = feed->startPTS;
}

CAuxAUDesc::~CAuxAUDesc() { FreeAuxDataFeedStruct(); }

HDAUX_DATA_FEED_STRUCT* CAuxAUDesc::CopyAuxDataStruct(const HDAUX_DATA_FEED_STRUCT* feed)
{
    if (!feed || feed->dataSize == 0)
        return nullptr;
    const uint32_t dataSize = feed->dataSize;
    const uint8_t* source = feed->dataPtr;
    if (!source) {
        HDMuxAssertText("pAuxDataFeed->dataPtr");
        throw CStdException(INVALID_PARAMETER_ERR);
    }
    uint8_t* data = HDMuxAlloc::NewBytes(dataSize);
    auto* copy = data ? HDMuxAlloc::New<HDAUX_DATA_FEED_STRUCT>(*feed) : nullptr;
    if (!copy) {
        delete[] data;
        HDMuxAssertText("FALSE");
        throw CStdException(kHDMuxOutOfMemory);
    }
    std::memcpy(data, source, dataSize);
    copy->dataPtr = data;
    return copy;
}

void CAuxAUDesc::FreeAuxDataStruct(HDAUX_DATA_FEED_STRUCT* feed)
{
    if (!feed)
        return;
    delete[] feed->dataPtr;
    delete feed;
}

void CAuxAUDesc::FreeAuxDataFeedStruct()
{
    FreeAuxDataStruct(m_pAuxDataFeed);
    m_pAuxDataFeed = nullptr;
}

CAuxAUDesc& CAuxAUDesc::operator=(const CAuxAUDesc& other)
{
    if (this == &other)
        return *this;
    // Copy first, so that a failed copy leaves this unit as it was.
    HDAUX_DATA_FEED_STRUCT* copy = CopyAuxDataStruct(other.m_pAuxDataFeed);
    CAUDesc::operator=(other);
    FreeAuxDataFeedStruct();
    m_pAuxDataFeed = copy;
    m_nCellID = other.m_nCellID;
    m_bVobuEndMarker = other.m_bVobuEndMarker;
    m_nHLIStatus = other.m_nHLIStatus;
    std::copy(std::begin(other.m_nHLITimes), std::end(other.m_nHLITimes), std::begin(m_nHLITimes));
    m_nHLITotalSize = other.m_nHLITotalSize;
    m_nHLIRemainingSize = other.m_nHLIRemainingSize;
    return *this;
}

const uint8_t* CAuxAUDesc::GetCurrAuxDataPtr() const
{
    if (!m_pAuxDataFeed)
        return nullptr;
    const uint32_t dataSize = m_pAuxDataFeed->dataSize;
    const uint32_t taken = m_Main.fullSize - std::min(GetCurrSize(), m_Main.fullSize);
    return m_pAuxDataFeed->dataPtr + std::min(taken, dataSize);
}

int32_t CAuxAUDesc::Read(uint8_t* buffer, uint32_t n, uint32_t& got)
{
    got = 0;
    const uint8_t* from = GetCurrAuxDataPtr();
    if (!from || !buffer)
        return 0;
    // Never past the payload copy, whatever the sizes say.
    const uint32_t dataSize = m_pAuxDataFeed->dataSize;
    const uint32_t left = dataSize - uint32_t(from - m_pAuxDataFeed->dataPtr);
    const uint32_t count = std::min({n, GetCurrSize(), left});
    std::memcpy(buffer, from, count);
    got = count;
    return 0;
}

void CAuxAUDesc::SetHLIInfo(uint16_t status, const uint32_t times[4], uint32_t totalSize)
{
    m_nHLIStatus = status;
    for (int i = 0; i < 4; ++i)
        m_nHLITimes[i] = times ? times[i] : 0;
    m_nHLITotalSize = totalSize;
    m_nHLIRemainingSize = totalSize;
}

// ---- CAuxAUSequence ----

CAuxAUSequence::~CAuxAUSequence() { DeleteAll(); }

void CAuxAUSequence::AddAUDesc(CAuxAUDesc* desc)
{
    if (!desc)
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    try {
        m_Queue.push_back(desc);
    } catch (const std::bad_alloc&) {
        delete desc;
        throw CStdException(kHDMuxOutOfMemory);
    }
}

uint32_t CAuxAUSequence::GetLengthInAUs()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return uint32_t(m_Queue.size());
}

CAuxAUDesc* CAuxAUSequence::PeekFirstAUDesc()
{
    if (GetLengthInAUs() == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Queue.empty() ? nullptr : m_Queue.front();
}

CAuxAUDesc* CAuxAUSequence::PeekAUDesc(uint32_t i)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return i < m_Queue.size() ? m_Queue[i] : nullptr;
}

CAuxAUDesc* CAuxAUSequence::PeekLastAUDesc()
{
    if (GetLengthInAUs() == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Queue.empty() ? nullptr : m_Queue.back();
}

CAuxAUDesc* CAuxAUSequence::GetFirstAUDesc()
{
    if (GetLengthInAUs() == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Queue.empty())
        return nullptr;
    CAuxAUDesc* desc = m_Queue.front();
    m_Queue.pop_front();
    return desc;
}

CAuxAUDesc* CAuxAUSequence::GetLastAUDesc()
{
    if (GetLengthInAUs() == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Queue.empty())
        return nullptr;
    CAuxAUDesc* desc = m_Queue.back();
    m_Queue.pop_back();
    return desc;
}

uint32_t CAuxAUSequence::GetTotalSizeInBytes()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    uint32_t total = 0;
    for (const CAuxAUDesc* desc : m_Queue)
        total += desc->GetCurrSize() + desc->GetHLIRemainingSize();
    return total;
}

void CAuxAUSequence::DeleteAll()
{
    for (;;) {
        CAuxAUDesc* desc = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Queue.empty())
                return;
            desc = m_Queue.front();
            m_Queue.pop_front();
        }
        delete desc;
    }
}

// ---- CClosedCaptionDataElement ----

CClosedCaptionDataElement::CClosedCaptionDataElement(uint32_t capacity)
{
    m_pData = HDMuxAlloc::NewBytes(capacity);
    m_nCapacity = m_pData ? capacity : 0;
    if (m_pData && capacity)
        std::memset(m_pData, 0, capacity);
}

CClosedCaptionDataElement::~CClosedCaptionDataElement() { delete[] m_pData; }

void CClosedCaptionDataElement::SetDataSize(uint32_t n)
{
    if (n > m_nCapacity) {
        HDMuxAssertText("nDataSize <= m_nCapacity");
        n = m_nCapacity;
    }
    m_nDataSize = n;
}
