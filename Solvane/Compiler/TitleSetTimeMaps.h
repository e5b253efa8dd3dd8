// The time-map arithmetic of a title set, shared by the DVD-Video (CVtsi) and HD DVD (CHDVtsi) title
// sets over their VOBU tables (CVobuTable, CHDVobuTable): one map per playlist (the track, then each
// story), with a time unit U of seconds / 2048 + 1 and entries for U, 2U, ... seconds, each the start
// sector of the VOBU that plays then; an entry whose successor lies in another cell, and the last
// entry, carry the discontinuity flag. secondsFormat says what a second is (its nominal frame rate);
// with countPartSecond a playlist a part of a second longer than whole seconds gets one entry more.
// The title set's VOBU address map is made from the same tables, and a coarse table from the map.
#pragma once

#include "CoreUtils/ToolSupport/CTimeCode.h"

#include <cstdint>

class CCellManager;
class CDVDMapper;
class CVobuAdmapBase;
class CVtsTmapt;
class DVDCompileProject;

namespace TitleSetTimeMaps {
// The summed duration of the cells of the playlist's chapters, in frames of the VOBU table's format.
template <class VobuTable>
void PlaylistDuration(const DVDCompileProject* client, const CDVDMapper* mapper, CCellManager& cells,
                      unsigned long vtsIndex, uint16_t playlist, CTimeCode* duration, const VobuTable* vobuTable);
// The VOBU (and the title set's cell) that plays at entryTime into the playlist; a time past the
// title's end lands in the title set's last cell. 0xC1030002 for a title without chapters or a story
// entry whose marker is not a cell of the track.
template <class VobuTable>
uint32_t TmapVobuEntry(const DVDCompileProject* client, const CDVDMapper* mapper, CCellManager& cells,
                       unsigned long vtsIndex, const CTimeCode* entryTime, const VobuTable* vobuTable,
                       uint16_t playlist, unsigned long& vobuIndex, unsigned long& cellIndex);
// Every map of the title set; the first failure stops the maps.
template <class VobuTable>
uint32_t SetupPlaylistTMap(CVtsTmapt& maps, const DVDCompileProject* client, CCellManager& cells,
                           unsigned long vtsIndex, const CDVDMapper* mapper, ETimeCodeFormat secondsFormat,
                           const VobuTable* vobuTable, bool countPartSecond = false);
// The VOBU address map of the table: the start sector of every VOBU; 8 for an empty table or when
// memory runs out.
template <class VobuTable>
uint32_t SetupVobuAdmap(CVobuAdmapBase& map, const VobuTable& vobuTable);
// A coarse VOBU table from a title set read back: one VOBU per VOBU-map entry, 15 frames apart. 0, or
// the table's answer (8) when it refuses an entry: the table is then short and its totals are not set,
// so it must not be used.
template <class VobuTable>
uint32_t GenerateVobuTable(const CVobuAdmapBase& vobus, const CVtsTmapt& maps, VobuTable& table);
} // namespace TitleSetTimeMaps
