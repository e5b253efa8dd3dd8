#include "HDDVDMuxer/MAngleCachedInput.h"

#include "CoreUtils/ToolSupport/CStdException.h"
#include "HDDVDMuxer/HDMuxAlloc.h"
#include "HDDVDMuxer/HDMuxerDefs.h"

#include <algorithm>
#include <cstring>

// ---- CCachedInputElement ----

CCachedInputElement::CCachedInputElement(const uint8_t* bytes, uint32_t size, uint64_t globalStartOffset)
{
    if (size == 0 || !bytes)
        return;
    m_pData = HDMuxAlloc::NewBytes(size);
    if (!m_pData)
        return;
    std::memcpy(m_pData, bytes, size);
    m_nSize = size;
    m_nGlobalStartOffset = globalStartOffset;
}

CCachedInputElement::~CCachedInputElement() { delete[] m_pData; }

uint32_t CCachedInputElement::ReadCachedData(uint8_t* buffer, uint32_t n) const
{
    if (!buffer)
        return 0;
    if (n != m_nSize)
        HDMuxAssertText("numBytesToRead == GetCachedSize()");
    const uint32_t count = std::min(n, m_nSize);
    if (count)
        std::memcpy(buffer, m_pData, count);
    return count;
}

// ---- CMAngleCachedInput ----

CMAngleCachedInput::~CMAngleCachedInput() { DeleteAllCachedData(); }

int32_t CMAngleCachedInput::StoreInCache(const uint8_t* bytes, uint32_t n, uint32_t& stored)
{
    stored = 0;
    auto* element = HDMuxAlloc::New<CCachedInputElement>(bytes, n, m_nGlobalOffset);
    // An element that lost its bytes would replay a block of another size: that is a failure too.
    if (!element || element->GetCachedSize() != n || (n && !bytes)) {
        delete element;
        HDMuxAssertText("pCachedElement");
        throw CStdException(kHDMuxOutOfMemory);
    }
    try {
        m_Elements.push_back(element);
    } catch (const std::bad_alloc&) {
        delete element;
        throw CStdException(kHDMuxOutOfMemory);
    }
    stored = n;
    m_nGlobalOffset += n;
    return 0;
}

int32_t CMAngleCachedInput::Read(uint8_t* buffer, uint32_t n, uint64_t offset, uint32_t& bytesRead)
{
    bytesRead = 0;
    if (m_nNextCachedIndex >= m_Elements.size())
        return MCA_NO_CACHED_DATA_AVAILABLE_ERR;
    const CCachedInputElement* pCachedElement = m_Elements[m_nNextCachedIndex];
    if (!pCachedElement)
        HDMuxAssertText("pCachedElement");
    if (!buffer || !pCachedElement) {
        HDMuxAssertText("FALSE");
        return 0;
    }
    HDMuxAssert(offset == pCachedElement->GetGlobalStartOffset());
    if (n != pCachedElement->GetCachedSize())
        HDMuxAssertText("numBytesToRead==pCachedElement->GetCachedSize()");
    // The count actually copied: a request larger than the block gets the block, no more.
    bytesRead = pCachedElement->ReadCachedData(buffer, n);
    ++m_nNextCachedIndex;
    return 0;
}

int32_t CMAngleCachedInput::DeleteAllCachedData()
{
    for (CCachedInputElement* element : m_Elements)
        delete element;
    m_Elements.clear();
    return 0;
}

void CMAngleCachedInput::RenewObjectForNextAngleCache()
{
    DeleteAllCachedData();
    m_nNextCachedIndex = 0;
}
