#include "HDDVDMuxer/ReadSegmentDesc.h"

#include "CoreUtils/ToolSupport/CStdException.h"
#include "HDDVDMuxer/HDMuxAlloc.h"
#include "HDDVDMuxer/HDMuxerDefs.h"

#include <algorithm>
#include <cstring>

CReadSegmentDesc::CReadSegmentDesc(EReadSegmentType type, const void* source, uint32_t size, uint8_t zeroFlag)
    : m_nRemainingSize(size), m_eType(type), m_bZeroFlag(zeroFlag)
{
    if (type != eReadSegmentInMemory)
        return;
    m_pBuffer = HDMuxAlloc::NewBytes(size);
    if (!m_pBuffer) {
        HDMuxAssertText("m_pBuffer");
        throw CStdException(OBJECT_CREATION_ERR);
    }
    if (source)
        std::memcpy(m_pBuffer, source, size);
    else
        std::memset(m_pBuffer, 0, size);
    m_pReadPos = m_pBuffer;
}

CReadSegmentDesc::~CReadSegmentDesc() { delete[] m_pBuffer; }

int32_t CReadSegmentDesc::Read(uint8_t* buffer, uint32_t capacity, uint32_t& bytesRead)
{
    bytesRead = 0;
    if (m_eType == eReadSegmentInAssetFile)
        return READ_FROM_ASSET_ERR;
    if (m_nRemainingSize == 0)
        return EMPTY_READ_SEGMENT_ERR;
    if (!buffer)
        return INVALID_PARAMETER_ERR;
    const uint32_t n = std::min(capacity, m_nRemainingSize);
    std::memcpy(buffer, m_pReadPos, n);
    m_pReadPos += n;
    m_nRemainingSize -= n;
    bytesRead = n;
    return m_nRemainingSize ? 0 : EMPTY_READ_SEGMENT_ERR;
}

void CReadSegmentDesc::DecreaseRemainingSize(uint32_t n)
{
    n = std::min(n, m_nRemainingSize);
    m_nRemainingSize -= n;
    if (m_pReadPos)
        m_pReadPos += n;
}

CReadSegmentDescList::~CReadSegmentDescList() { DeleteAll(); }

void CReadSegmentDescList::AddSegment(CReadSegmentDesc* segment)
{
    if (segment)
        push_back(segment);
}

uint32_t CReadSegmentDescList::GetTotalSizeInBytes() const
{
    uint32_t total = 0;
    for (const CReadSegmentDesc* segment : *this)
        total += segment->GetRemainingSize();
    return total;
}

void CReadSegmentDescList::DeleteAll()
{
    while (!empty()) {
        delete front();
        pop_front();
    }
}
