// The time maps of a title set (VTS_TMAPT), one per playlist, and the coarse VOBU table a title set
// read back stands for. The HD DVD title set's maps are the same arithmetic over its VOBU table.
#include "Compiler/TitleSetTimeMaps.h"

#include "Compiler/CCellManager.h"
#include "Compiler/CDVDMapper.h"
#include "Compiler/CVobuTable.h"
#include "Compiler/CVtsi.h"
#include "Compiler/DVDCompileProject.h"
#include "HDDVDMuxer/HDVobuTable.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t COMP_GENERAL_ERR = 0xC1030002u;
constexpr uint64_t kClockPerSecond = 27000000u;
// A rebuilt VOBU table puts its VOBUs this many frames apart.
constexpr uint32_t kCoarseVobuFrames = 15;

ETimeCodeFormat tableFormat(const CVobuTable& table) { return table.GetTimeCodeFormat(); }
ETimeCodeFormat tableFormat(const CHDVobuTable& table) { return table.GetTCFormat(); }
uint32_t appendCoarseVobu(CVobuTable& table, uint32_t sector, uint32_t frame)
{
    return table.AppendVobuAtFrame(sector, frame, 1, 1, 1);
}
uint32_t appendCoarseVobu(CHDVobuTable& table, uint32_t sector, uint32_t frame)
{
    return table.AppendVobu(sector, frame, 1, 1, 1);
}

// The VOBU that plays at scr; the last one for a time at or past the table's end.
template <class VobuTable>
uint32_t vobuAt(const VobuTable& table, uint64_t scr)
{
    const uint32_t count = table.GetNumVobus();
    if (count == 0)
        return 0;
    if (scr >= table.GetVobuEndSCR(count - 1) && scr >= table.GetVobuStartSCR(count - 1))
        return count - 1;
    const uint32_t index = table.GetIndexAtSCR(scr);
    return std::min(index, count - 1);
}

// What every time-map entry of one playlist asks alike: the first cell of each chapter (-1 for a story
// entry whose marker is not a cell of the track). The track and the cells are questions to the project,
// answered on the main thread during a build, so a map reads them once rather than for each of its up to
// 2,048 entries and each chapter before the entry's.
struct PlaylistChapters {
    std::vector<long> firstCells;
};

uint32_t readPlaylistChapters(const DVDCompileProject& client, const CDVDMapper& mapper, uint16_t vts,
                              uint16_t playlist, PlaylistChapters& out)
{
    const DVDOID track = mapper.GetTrackIDForVTS(uint8_t(vts));
    if (!track)
        return COMP_GENERAL_ERR;
    const uint16_t title = mapper.GetTitleIndex(vts, playlist);
    const int16_t chapters = mapper.GetNumChaptersInTitle(title);
    if (chapters <= 0)
        return COMP_GENERAL_ERR;
    out.firstCells.assign(size_t(chapters), -1);
    const DVDOID story = playlist > 0 ? client.getTrackStoryID(track, playlist - 1u) : 0;
    if (!story) {
        for (int16_t k = 0; k < chapters; ++k)
            out.firstCells[size_t(k)] = mapper.GetCellFromChapterIndex(title, uint16_t(k));
        return 0;
    }
    // A story's chapters are its entries' markers: their places among the track's cell markers.
    std::unordered_map<DVDOID, long> cellOfMarker;
    long cell = 0;
    for (const DVDOID m : client.getTrackMarkerArray(track))
        if (client.isMarkerCell(m))
            cellOfMarker.emplace(m, cell++);
    for (int16_t k = 0; k < chapters; ++k) {
        const auto found = cellOfMarker.find(client.getEntryMarkerRef(client.getStoryEntryID(story, uint32_t(k))));
        out.firstCells[size_t(k)] = found != cellOfMarker.end() ? found->second : -1;
    }
    return 0;
}

// A timecode on the 27 MHz clock, at the exact rate of its format.
uint64_t clockAt(const CTimeCode& time)
{
    const double rate = CVobuTable::FrameRate(time.format);
    return uint64_t(double(time.GetTotalFrames()) / rate * double(kClockPerSecond) + 0.5);
}

// The VOBU (and the title set's cell) that plays at time into the playlist of those chapters.
template <class VobuTable>
uint32_t vobuEntryAt(const CDVDMapper& mapper, CCellManager& cells, uint16_t vts, const PlaylistChapters& chapters,
                     uint64_t time, const VobuTable& vobuTable, unsigned long& vobuIndex, unsigned long& cellIndex)
{
    // The chapter that plays at that time (the last one for a later time).
    const size_t count = chapters.firstCells.size();
    uint64_t chapterStart = 0;
    long firstCell = -1;
    for (size_t k = 0; k < count; ++k) {
        firstCell = chapters.firstCells[k];
        if (firstCell < 0)
            return COMP_GENERAL_ERR;
        const uint64_t length = mapper.GetChapterLengthAtCellIndex(vts, uint16_t(firstCell));
        if (chapterStart + length > time || k + 1 == count)
            break;
        chapterStart += length;
    }

    // The cell of the title set that plays then, walking on from the chapter's first cell.
    const uint32_t lastCell = uint32_t(std::min<size_t>(mapper.GetNumCellsInVTS(vts), cells.size())) - 1;
    uint32_t cell = std::min<uint32_t>(uint32_t(firstCell), lastCell);
    uint64_t cellStart = chapterStart;
    while (cell < lastCell) {
        const uint64_t length = mapper.GetCellLength(vts, uint16_t(cell));
        if (cellStart + length > time)
            break;
        cellStart += length;
        ++cell;
    }

    const uint64_t cellSCR = vobuTable.GetVobuStartSCR(cells[cell]->mFirstVobu);
    vobuIndex = vobuAt(vobuTable, cellSCR + (time - std::min(time, cellStart)));
    cellIndex = cell;
    return 0;
}
} // namespace

template <class VobuTable>
void TitleSetTimeMaps::PlaylistDuration(const DVDCompileProject* client, const CDVDMapper* mapper, CCellManager& cells,
                                        unsigned long vtsIndex, uint16_t playlist, CTimeCode* duration,
                                        const VobuTable* vobuTable)
{
    if (!duration)
        return;
    const ETimeCodeFormat format = vobuTable ? tableFormat(*vobuTable) : duration->format;
    *duration = CTimeCode(format);
    if (!client || !mapper)
        return;
    const uint16_t title = mapper->GetTitleIndex(uint16_t(vtsIndex), playlist);
    const int16_t chapters = mapper->GetNumChaptersInTitle(title);
    uint64_t clock = 0;
    for (int16_t k = 0; k < chapters; ++k) {
        const uint16_t first = mapper->GetCellFromChapterIndex(title, uint16_t(k));
        const uint16_t count = mapper->NumCellsInChapter(title, uint16_t(k));
        for (uint32_t c = first; c < uint32_t(first) + count && c < cells.size(); ++c)
            clock += cells[c]->mDuration;
    }
    duration->SetFromTotalFrames(int64_t(CVobuTable::SCRToFrames(clock, format)));
}

template <class VobuTable>
uint32_t TitleSetTimeMaps::TmapVobuEntry(const DVDCompileProject* client, const CDVDMapper* mapper, CCellManager& cells,
                                         unsigned long vtsIndex, const CTimeCode* entryTime,
                                         const VobuTable* vobuTable, uint16_t playlist, unsigned long& vobuIndex,
                                         unsigned long& cellIndex)
{
    if (!client || !mapper || !entryTime || !vobuTable || cells.empty() || vobuTable->GetNumVobus() == 0)
        return COMP_GENERAL_ERR;
    PlaylistChapters chapters;
    if (const uint32_t status = readPlaylistChapters(*client, *mapper, uint16_t(vtsIndex), playlist, chapters))
        return status;
    return vobuEntryAt(*mapper, cells, uint16_t(vtsIndex), chapters, clockAt(*entryTime), *vobuTable, vobuIndex,
                       cellIndex);
}

template <class VobuTable>
uint32_t TitleSetTimeMaps::SetupPlaylistTMap(CVtsTmapt& maps, const DVDCompileProject* client, CCellManager& cells,
                                             unsigned long vtsIndex, const CDVDMapper* mapper,
                                             ETimeCodeFormat secondsFormat, const VobuTable* vobuTable,
                                             bool countPartSecond)
{
    if (!client || !mapper || !vobuTable)
        return COMP_GENERAL_ERR;
    const uint16_t vts = uint16_t(vtsIndex);
    const uint16_t playlists = mapper->GetNumPlaylistsInMovie(vts);
    if (const uint32_t status = maps.SetNumMaps(playlists))
        return status;
    const bool hasTrack = mapper->GetTrackIDForVTS(uint8_t(vts)) != 0;
    const int framesPerSecond = CTimeCode::NominalRate(secondsFormat);
    const ETimeCodeFormat trackFormat = tableFormat(*vobuTable);

    for (uint16_t p = 0; p < playlists; ++p) {
        CTimeCode duration(trackFormat);
        PlaylistDuration(client, mapper, cells, vts, p, &duration, vobuTable);
        const int64_t frames = std::max<int64_t>(duration.GetTotalFrames(), 0);
        const bool partSecond = countPartSecond && uint64_t(frames) % uint64_t(framesPerSecond) != 0;
        const TmapGeometry geometry =
            TmapGeometryForSeconds(uint64_t(frames) / uint64_t(framesPerSecond), hasTrack, partSecond);
        maps.SetTMU(p, geometry.timeUnit);
        if (const uint32_t status = maps.SetNumMapEntries(p, geometry.entries))
            return status;

        if (geometry.entries == 0)
            continue;
        if (cells.empty() || vobuTable->GetNumVobus() == 0)
            return COMP_GENERAL_ERR;
        PlaylistChapters chapters;
        if (const uint32_t status = readPlaylistChapters(*client, *mapper, vts, p, chapters))
            return status;
        unsigned long previousCell = 0;
        for (uint16_t j = 0; j < geometry.entries; ++j) {
            CTimeCode entryTime(trackFormat);
            entryTime.SetFromTotalFrames(int64_t(geometry.timeUnit) * (j + 1) * framesPerSecond);
            unsigned long vobu = 0, cell = 0;
            if (const uint32_t status =
                    vobuEntryAt(*mapper, cells, vts, chapters, clockAt(entryTime), *vobuTable, vobu, cell))
                return status;
            maps.SetMapEntry(p, j, vobuTable->GetVobuStartBlock(uint32_t(vobu)), 0);
            // The entry before a change of cell marks the discontinuity.
            if (j > 0 && cell != previousCell)
                maps.SetMapEntry(p, uint16_t(j - 1), maps.GetMapEntry(p, uint16_t(j - 1)), 1);
            previousCell = cell;
        }
        const uint16_t last = uint16_t(geometry.entries - 1);
        maps.SetMapEntry(p, last, maps.GetMapEntry(p, last), 1);
    }
    return 0;
}

uint32_t CVtsi::SetupTMap(CCellManager* cells, const DVDCompileProject* client, DVDOID trackID, ETimeCodeFormat format,
                          const CVobuTable* vobuTable)
{
    (void)client;
    if (!vobuTable)
        return COMP_GENERAL_ERR;
    if (const uint32_t status = mVtsTmapt.SetNumMaps(1))
        return status;
    // Whole frames per second: 29 and 59 for the NTSC rates.
    int rate = CTimeCode::NominalRate(format);
    if (std::fabs(CTimeCode::ActualRate(format) - double(rate)) > 0.001)
        rate -= 1;
    const uint64_t seconds = rate > 0 ? vobuTable->GetTotalFrames() / uint64_t(rate) : 0;
    const TmapGeometry geometry = TmapGeometryForSeconds(seconds, trackID != 0);
    mVtsTmapt.SetTMU(0, geometry.timeUnit);
    if (const uint32_t status = mVtsTmapt.SetNumMapEntries(0, geometry.entries))
        return status;

    size_t nextCell = 1;
    for (uint16_t j = 0; j < geometry.entries; ++j) {
        const uint32_t vobu = vobuAt(*vobuTable, uint64_t(geometry.timeUnit) * (j + 1) * kClockPerSecond);
        mVtsTmapt.SetMapEntry(0, j, vobuTable->GetVobuStartBlock(vobu), 0);
        // The entry before the first one that reaches the next cell marks the discontinuity.
        bool reached = false;
        while (cells && nextCell < cells->size() && vobu >= (*cells)[nextCell]->mFirstVobu) {
            reached = true;
            ++nextCell;
        }
        if (reached && j > 0)
            mVtsTmapt.SetMapEntry(0, uint16_t(j - 1), mVtsTmapt.GetMapEntry(0, uint16_t(j - 1)), 1);
    }
    if (geometry.entries > 0) {
        const uint16_t last = uint16_t(geometry.entries - 1);
        mVtsTmapt.SetMapEntry(0, last, mVtsTmapt.GetMapEntry(0, last), 1);
    }
    return 0;
}

template <class VobuTable>
uint32_t TitleSetTimeMaps::SetupVobuAdmap(CVobuAdmapBase& map, const VobuTable& vobuTable)
{
    const uint32_t count = vobuTable.GetNumVobus();
    if (count == 0)
        return CDVDClass::kOutOfMemory;
    std::vector<suint32> sectors;
    try {
        sectors.resize(count);
    } catch (const std::bad_alloc&) {
        return CDVDClass::kOutOfMemory;
    }
    for (uint32_t i = 0; i < count; ++i)
        sectors[i] = suint32::From(vobuTable.GetVobuStartBlock(i));
    return map.SetVobuMap(sectors.data(), count);
}

template <class VobuTable>
uint32_t TitleSetTimeMaps::GenerateVobuTable(const CVobuAdmapBase& vobus, const CVtsTmapt& maps, VobuTable& table)
{
    const uint32_t count = vobus.mNumVobus;
    for (uint32_t i = 0; i < count; ++i)
        if (const uint32_t refused = appendCoarseVobu(table, vobus.GetVobuSA(i), kCoarseVobuFrames * i))
            return refused;
    if (count > 1) {
        // The last time-map entry stands for the end; a table whose last VOBU starts later ends just
        // after that VOBU instead, so that no VOBU ends before it starts.
        const uint32_t lastStart = vobus.GetVobuSA(count - 1);
        const uint16_t entries = maps.GetNumMaps() ? maps.GetNumMapEntries(0) : 0;
        const uint32_t mapped = entries ? maps.GetMapEntry(0, uint16_t(entries - 1)) : 0;
        table.SetTotalBlocks(std::max(mapped, lastStart + 1));
    }
    table.SetTotalFrames(kCoarseVobuFrames * table.GetNumVobus());
    return 0;
}

// ---- The DVD-Video title set's maps ----

void CVtsi::GetPlaylistDuration(const DVDCompileProject* client, const CDVDMapper* mapper, CCellManager& cells,
                                unsigned long vtsIndex, uint16_t playlist, CTimeCode* duration,
                                const CVobuTable* vobuTable)
{
    TitleSetTimeMaps::PlaylistDuration(client, mapper, cells, vtsIndex, playlist, duration, vobuTable);
}

uint32_t CVtsi::GetTmapVobuEntry(const DVDCompileProject* client, const CDVDMapper* mapper, CCellManager& cells,
                                 unsigned long vtsIndex, const CTimeCode* entryTime, const CVobuTable* vobuTable,
                                 uint16_t playlist, unsigned long& vobuIndex, unsigned long& cellIndex)
{
    return TitleSetTimeMaps::TmapVobuEntry(client, mapper, cells, vtsIndex, entryTime, vobuTable, playlist, vobuIndex,
                                           cellIndex);
}

uint32_t CVtsi::SetupPlaylistTMap(const DVDCompileProject* client, CCellManager& cells, unsigned long vtsIndex,
                                  const CDVDMapper* mapper, ETimeCodeFormat secondsFormat, const CVobuTable* vobuTable)
{
    return TitleSetTimeMaps::SetupPlaylistTMap(mVtsTmapt, client, cells, vtsIndex, mapper, secondsFormat, vobuTable);
}

uint32_t CVtsi::GenerateVobuTable(CVobuTable& table)
{
    return TitleSetTimeMaps::GenerateVobuTable(mVtsVobuAdmap, mVtsTmapt, table);
}

#define VANTARO_TITLE_SET_TIME_MAPS(Table)                                                                         \
    template void TitleSetTimeMaps::PlaylistDuration(const DVDCompileProject*, const CDVDMapper*, CCellManager&,   \
                                                     unsigned long, uint16_t, CTimeCode*, const Table*);           \
    template uint32_t TitleSetTimeMaps::TmapVobuEntry(const DVDCompileProject*, const CDVDMapper*, CCellManager&,  \
                                                      unsigned long, const CTimeCode*, const Table*, uint16_t,     \
                                                      unsigned long&, unsigned long&);                             \
    template uint32_t TitleSetTimeMaps::SetupPlaylistTMap(CVtsTmapt&, const DVDCompileProject*, CCellManager&,     \
                                                          unsigned long, const CDVDMapper*, ETimeCodeFormat,       \
                                                          const Table*, bool);                                     \
    template uint32_t TitleSetTimeMaps::SetupVobuAdmap(CVobuAdmapBase&, const Table&);                             \
    template uint32_t TitleSetTimeMaps::GenerateVobuTable(const CVobuAdmapBase&, const CVtsTmapt&, Table&);
VANTARO_TITLE_SET_TIME_MAPS(CVobuTable)
VANTARO_TITLE_SET_TIME_MAPS(CHDVobuTable)
#undef VANTARO_TITLE_SET_TIME_MAPS
