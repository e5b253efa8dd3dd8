// The assets behind the multiplexer's stream records, for the muxer's sources.
#pragma once

#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "Muxer/DVDMuxer.h"

#include <cstdint>
#include <iterator>
#include <list>

// The video asset of a stream record, or null.
inline DVDVideoAsset* VideoOf(const VIDEO_MUXINFO_STRUCT* info)
{
    return info ? dynamic_cast<DVDVideoAsset*>(info->pVideoAsset) : nullptr;
}

// The index-th audio asset of the list, or null past its end.
inline DVDAudioAsset* AudioAt(const std::list<DVDAudioAsset*>& list, uint32_t index)
{
    if (index >= list.size())
        return nullptr;
    return *std::next(list.begin(), long(index));
}
