// The HD copy VOB writer's memory of recent VOBUs. It records, trims and answers exactly as the
// DVD-Video writer's helper does (the navigation pack's DSI layout is the same), so it is that
// helper under the HD names; the one difference is that a search-step query answers a row number
// with 0xFFFFFFFF for none.
#pragma once

#include "Muxer/NavRewriteHelper.h"

using HD_ANGLE_REWRITE_ELEMENT = ANGLE_REWRITE_ELEMENT;
using HD_NAV_REWRITE_INFO_STRUCT = NAV_REWRITE_INFO_STRUCT;
using HD_ILVU_REWRITE_ELEMENT = ILVU_REWRITE_ELEMENT;
using HD_SML_PBI_STRUCT_A = SML_PBI_STRUCT_A;
using HD_SML_AGLI_STRUCT = SML_AGLI_STRUCT;

class CHDNavRewriteHelper : public CNavRewriteHelper {
public:
    static constexpr uint32_t kNoRow = 0xFFFFFFFF;

    // The row k half-second steps away from row r whose time span holds the target, or kNoRow.
    uint32_t GetNthVOBURefIndex(uint32_t r, int32_t k, uint16_t angle)
    {
        const int64_t row = CNavRewriteHelper::GetNthVOBURefIndex(r, k, angle);
        return row < 0 ? kNoRow : uint32_t(row);
    }
    // The first held row from r on with video, or kNoRow.
    uint32_t FindNextVideoVOBU(uint32_t r, uint16_t angle)
    {
        const int64_t row = CNavRewriteHelper::FindNextVideoVOBU(r, angle);
        return row < 0 ? kNoRow : uint32_t(row);
    }
};
