// The HD DVD build's cache of multiplexed title EVOs: "VOB_DATA.LAY" in the HVDVD_TS folder, with per
// title set the VOBU table of its title EVOs, the content checksum of its first track and the total
// size of its "HV%03dT%02d.EVO" parts (1, 2, ... up to the first missing one). It is the DVD-Video
// cache (Compiler/CVobDataCache.h) over the HD DVD VOBU table, with the file version 0x00002010, and
// with one difference in reading: a record that is damaged ends the table there, and the title sets
// before it keep theirs (the others are multiplexed again; the fact is logged).
//
// The cache computes the track checksum itself from the project.
//
//     CHDVobDataCache cache(project, hvdvdTsPath, !rebuildAll);
//     if (cache.IsVOBUpToDate(v)) cache.GetVOBTable(v, table, false);
//     else { ...multiplex...; cache.SetVOBTableAndChecksum(v, table); }
//     cache.SetNumVobs(numTitleSets);  cache.Write();
#pragma once

#include "Compiler/CVobDataCache.h"
#include "HDDVDMuxer/HDVobuTable.h"

extern template class TVobCheckSum<CHDVobuTable>;
extern template class TVobCheckSumTable<CHDVobuTable>;
extern template class TVobDataCache<CHDVobuTable>;

using CHDVobCheckSum = TVobCheckSum<CHDVobuTable>;

class CHDVobCheckSumTable : public TVobCheckSumTable<CHDVobuTable> {
public:
    CHDVobCheckSumTable() : TVobCheckSumTable(true) {}
};

class CHDVobDataCache : public TVobDataCache<CHDVobuTable> {
public:
    static constexpr uint32_t kFileVersion = 0x00002010;
    static const VobCacheForm kForm;

    CHDVobDataCache(DVDCompileProject* project, const QString& hvdvdTsPath, bool load)
        : TVobDataCache(kForm, project, hvdvdTsPath, load)
    {
    }

    // The content checksum of title set index's first track; 0 without one.
    uint64_t TrackCheckSum(uint8_t index) const;
    // Whether the title set has a track, a record, and the record's checksum and EVO size are now's.
    bool IsVOBUpToDate(uint8_t index) { return TVobDataCache::IsVOBUpToDate(index, TrackCheckSum(index)); }
    // The record's table; with check only when it is up to date. kNoEntry when there is none to give.
    uint32_t GetVOBTable(uint8_t index, CHDVobuTable& table, bool check)
    {
        return TVobDataCache::GetVOBTable(index, table, check, TrackCheckSum(index));
    }
    uint32_t SetVOBTableAndChecksum(uint8_t index, const CHDVobuTable& table)
    {
        return TVobDataCache::SetVOBTableAndChecksum(index, table, TrackCheckSum(index));
    }
};
