#include "Muxer/SavedPackMap.h"

#include "Muxer/MuxerAssert.h"
#include "Muxer/PackLayout.h"

#include <cstdlib>
#include <cstring>
#include <new>

int32_t CSavedPackMap::CreateElement(NONVIDEO_PACK_DESC** out, uint32_t vobuID, uint16_t packType, uint8_t stream,
                                     uint64_t firstTime, uint64_t secondTime)
{
    *out = nullptr;
    auto* data = static_cast<uint8_t*>(std::calloc(1, PackLayout::kPackSize));
    auto* desc = data ? new (std::nothrow) NONVIDEO_PACK_DESC() : nullptr;
    if (!desc) {
        std::free(data);
        return OBJECT_CREATION_ERR;
    }
    desc->vobuID = vobuID;
    desc->packType = packType;
    desc->streamID = stream;
    desc->data = data;
    desc->firstTime = firstTime;
    desc->secondTime = secondTime;
    *out = desc;
    return 0;
}

void CSavedPackMap::KeepPack(uint64_t clock, uint32_t vobuID, uint16_t packType, uint8_t stream, uint64_t firstTime,
                             uint64_t secondTime, const uint8_t* pack)
{
    NONVIDEO_PACK_DESC* desc = nullptr;
    if (CreateElement(&desc, vobuID, packType, stream, firstTime, secondTime) != 0)
        throw CStdException(OBJECT_CREATION_ERR);
    std::memcpy(desc->data, pack, PackLayout::kPackSize);
    Insert(clock, desc);
}

NonVideoPackMap::iterator CSavedPackMap::GetNext(uint16_t angle)
{
    const uint16_t nAngleID = angle;
    MuxerAssertOrThrow(nAngleID, m_pSourceName);
    MuxerAssertOrThrow(m_Map.size(), m_pSourceName);
    for (auto it = m_Map.begin(); it != m_Map.end(); ++it)
        if (it->second->processedAngleID < angle)
            return it;
    return m_Map.end();
}

void CSavedPackMap::ProcessUnused(uint16_t newAngle)
{
    const uint16_t nNewAngleID = newAngle;
    MuxerAssertOrThrow(nNewAngleID, m_pSourceName);
    auto P_it = GetNext(newAngle);
    if (IsEnd(P_it))
        return;
    MuxerAssertOrThrow(((*P_it).second)->packType == NV_NAV_PACK, m_pSourceName);
    // The packs of one VOBU of the previous angle are passed over without being written.
    do {
        MuxerAssertOrThrow(((*P_it).second)->processedAngleID == (nNewAngleID - 1), m_pSourceName);
        P_it->second->processedAngleID = newAngle;
        ++P_it;
    } while (!IsEnd(P_it) && P_it->second->packType != NV_NAV_PACK);
}

void CSavedPackMap::RemoveUsed(uint16_t angle)
{
    const uint16_t nAngleID = angle;
    MuxerAssertOrThrow(!nAngleID, m_pSourceName);
}

void CSavedPackMap::Clean()
{
    for (auto& [clock, desc] : m_Map) {
        std::free(desc->data);
        delete desc;
    }
    m_Map.clear();
}
