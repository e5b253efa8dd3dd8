#include "HDCompiler/CHDCellManager.h"

#include "HDDVDMuxer/HDVobuTable.h"

#include <cstring>
#include <memory>

// The HD DVD playback time's four bytes, kept in the unit's playback-time field.
PB_TIME_STRUCT CellPlaybackTime(const CHDVobuTable& table, uint64_t duration)
{
    CTimeCode time(table.GetTCFormat());
    time.SetFromTotalFrames(int64_t(table.SCRToFrames(duration)));
    HD_PB_TIME_STRUCT hd{};
    time.FillHDPBTimeStruct(&hd);
    PB_TIME_STRUCT out{};
    std::memcpy(&out, &hd, sizeof out);
    return out;
}

CHDCellManager::CHDCellManager(const CHDVobuTable& table, uint32_t titleSet)
    : CCellManager(std::make_unique<TCellVobuSource<CHDVobuTable>>(table), titleSet)
{
}

HD_PB_TIME_STRUCT CHDCellPlayInfo::PlaybackTime(const CHDCellUnit& unit)
{
    HD_PB_TIME_STRUCT hd{};
    std::memcpy(&hd, &unit.mPlaybackTime, sizeof hd);
    return hd;
}
