// The steps of a title set's compile that the DVD-Video (CVtsi) and HD DVD (CHDVtsi) title sets take
// alike, over either program chain (CPGCI, CHDPGCI) and PGC table: a title's chapter-end commands, its
// cells chapter by chapter, its display condition, its end action and still, the previous and next
// relay PGCs, the other menu sources (subtitle, audio, angle, chapter menus) and the title-key
// routers of the root menu. What the two chains store differently (the program map's width, a menu's
// type in the search pointer) comes in as overloads or arguments.
#pragma once

#include "Compiler/CCellManager.h"
#include "Compiler/CDVDCompileMessenger.h"
#include "Compiler/CDVDMapper.h"
#include "Compiler/CPGCI.h"
#include "Compiler/CVtsi.h"
#include "Compiler/DVDCompileProject.h"
#include "DVDStandard/DVDContentProfiles.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class CHDPGCI;

namespace TitleSetCompile {

constexpr uint32_t kPrecondition = 0xC1030006u; // COMP_INTERNAL_ERR
// A playlist cell without a track marker; a key pair without a key target (a bad connection).
constexpr uint32_t kCellWithoutMarker = 0xC103003Au;
constexpr uint32_t kConnectionError = 0xC1030003u;
// Key pairs a title-key router PGC tests, and the pair that ends a title set's list.
constexpr uint16_t kKeysPerRouter = 25;
constexpr uint16_t kKeyListEnd = 100;

// Program `program` (from 0) starts at cell `cell` (from 1).
void SetProgramStart(CPGCI& pgc, uint16_t program, uint16_t cell);
void SetProgramStart(CHDPGCI& pgc, uint16_t program, uint16_t cell);

inline void Report(CDVDCompileMessenger* messenger, uint32_t code, const QString& first, const QString& second = {})
{
    if (!messenger)
        return;
    messenger->SetSupplementalErrorString(first);
    messenger->SetSupplementalErrorString2(second);
    messenger->SendMessageCode(code, eCompilerErrorMessage);
}

// A marker's still time (DVD time) as the cell's still seconds: at least 1 for any still, at most 255.
inline uint8_t CellStillSeconds(const DVDCompileProject* client, DVDOID marker)
{
    const uint64_t time = client->getMarkerStillTime(marker);
    if (time == 0)
        return 0;
    const uint64_t seconds = time / client->getDVDTimePerSecond();
    return uint8_t(std::clamp<uint64_t>(seconds, 1, 255));
}

// What a title PGC takes from its story, or for the track's own title (playlist 0) from the track:
// the user operations, the audio and subtitle stream flags and the marker its first chapter starts at.
struct TitleSource {
    DVDOID story = 0;
    uint32_t uops = 0;
    uint32_t audioFlags = 0xFFFFFFFFu;
    uint32_t subpictureFlags = 0xFFFFFFFFu;
    DVDOID start = 0;
};

inline TitleSource TitleSourceOf(const DVDCompileProject* client, DVDOID track, uint16_t playlist)
{
    TitleSource source;
    source.story = playlist > 0 ? client->getTrackStoryID(track, playlist - 1u) : 0;
    if (source.story) {
        source.uops = client->getStoryUOPs(source.story);
        source.audioFlags = client->getStoryAudioFlags(source.story);
        source.subpictureFlags = client->getStorySubtitleFlags(source.story);
        source.start = client->getStoryEntryID(source.story, 0);
    } else {
        source.uops = client->getTrackUOPs(track);
        const std::vector<DVDOID> markers = client->getTrackMarkerArray(track);
        source.start = markers.empty() ? 0 : markers.front();
    }
    return source;
}

// The subpicture streams of the included virtual tracks: the language of virtual track k goes to the
// management table's subpicture attribute k and its stream numbers to the PGC's entry k, the entry
// that the stream count marks present for it.
template <class Mat, class PGCI>
void SetupTitleSubpictures(const DVDCompileProject* client, DVDOID track, uint8_t numSubpictures, uint32_t flags,
                           Mat& mat, PGCI& pgc, uint16_t noLanguage)
{
    const uint32_t included = numSubpictures >= 32 ? flags : flags & ((1u << numSubpictures) - 1);
    const std::vector<CVtsi::VirtSubtitleTrack> tracks = CVtsi::GetVirtSubtitleTracks(client, track, included);
    for (uint32_t k = 0; k < numSubpictures && k < 32; ++k) {
        if (!(flags & (1u << k)))
            continue;
        const CVtsi::VirtSubtitleTrack& virt = tracks[k];
        mat.SetVTSSubTitleTrackLanguage(uint8_t(k), virt.language ? virt.language : noLanguage);
        pgc.SetSubTitleTrackStreamNumber(uint8_t(k), virt.positions[0], virt.positions[1], virt.positions[2],
                                         virt.positions[3]);
    }
}

// The languages of the track's used audio streams, one per audio spec at least; noLanguage for a
// stream without one.
inline std::vector<uint16_t> TrackAudioLanguages(const DVDCompileProject* client, DVDOID track,
                                                 const DVDTrackSpec& spec, uint8_t numAudio, uint16_t noLanguage)
{
    std::vector<uint16_t> languages(std::max<size_t>(spec.audioSpecArray().size(), numAudio), noLanguage);
    for (uint32_t i = 0; i < numAudio; ++i) {
        const DVDOID stream = client->getTrackAudioStreamID(track, client->getTrackAudioStreamByUsedIndex(track, i));
        if (const uint16_t language = client->getStreamLanguage(stream))
            languages[i] = language;
    }
    return languages;
}

// The language units of a title set whose menus nothing has compiled: one per disc language, each
// with the mapper's menu PGCs (at least the one a still menu needs), the root menu the entry.
template <class UnitTable>
void SizeMenuUnits(UnitTable& units, const DVDCompileProject* client, const CDVDMapper* mapper, uint32_t vts)
{
    const uint16_t languages = uint16_t(std::max<uint32_t>(client->getNumDiskLanguages(), 1));
    const uint16_t pgcs = uint16_t(std::max<uint32_t>(mapper->GetNumVTSMPGCs(vts), 1));
    const uint32_t root = mapper->GetRootMenuPGC(vts);
    units.SetNumLUs(languages);
    for (uint16_t lu = 0; lu < languages; ++lu) {
        if (const uint16_t code = client->getLanguageCode(client->getDiskLanguageID(lu)))
            units.SetLUCode(lu, uint8_t(code >> 8), uint8_t(code & 0xFF));
        units.SetNumPGCs(lu, pgcs, uint16_t(root < pgcs ? root : 0), 0);
    }
}

// The chapter router and the cell commands of title t's chapter ends and, for the last chapter's
// when it is the title's end action, post command 1.
template <class PGCI>
void InstallChapterEndCommands(CDVDMapper* mapper, uint16_t t, PGCI& pgc, uint16_t chapters, uint16_t target)
{
    const uint16_t firstEndPGC = CDVDMapper::GetVMGMFirstEndPGC();
    const uint16_t numEnds = std::min<uint16_t>(mapper->GetNumTitleEndCmds(t), CPGC_CMDT::kSlots);
    pgc.InstallVtsChapterRouterCmds(chapters, numEnds, firstEndPGC, target);
    pgc.mCmdt.SetNumCell(numEnds);
    for (uint16_t g = 0; g < numEnds; ++g) {
        const int32_t chapter = mapper->GetEndChapterIndexFromCmdNum(t, g);
        uint16_t kind = 0, number = 0, element = 0, setting = 0;
        if (chapter < 0 || !mapper->GetChapterEndTarget(t, uint16_t(chapter), kind, number, element, setting))
            continue;
        NAV_CMD& cmd = pgc.mCmdt.mCell[g];
        if (kind == CDVDMapper::kTargetTitle && number == t) {
            // A chapter of this title: the next one plays on by itself.
            if (element == uint32_t(chapter) + 1) {
                if (setting)
                    PGCI::SetSystemCmdType(cmd, setting);
            } else if (setting) {
                PGCI::SetSystemAndLinkCmdType(cmd, setting, uint16_t(element + 1), 0);
            } else {
                PGCI::SetCmdType30(cmd, uint16_t(element + 1), 0);
            }
        } else {
            const uint16_t offset = mapper->GetVMGMPGCOffset(t, kind, number, element, setting);
            PGCI::SetCmdType13(cmd, uint16_t(firstEndPGC + offset + 1), 1);
        }
        if (g + 1 == numEnds && mapper->IsLastChapterEndAction(t)) {
            pgc.mCmdt.mPost[0] = cmd;
            pgc.mCmdt.SetNumPost(1);
        }
    }
}

// Title t's cells, chapter by chapter: each chapter's program starts at its first cell; a cell is
// seamless when it follows the previous one on the track, unless it opens a chapter after one with an
// end action or a still is involved. pgcCells counts the cell entries filled, duration sums the cells'
// 27 MHz lengths.
template <class PGCI>
uint32_t FillTitleCells(const DVDCompileProject* client, CDVDMapper* mapper, const CCellManager& cells,
                        DVDOID track, uint16_t t, uint16_t chapters, PGCI& pgc, CDVDCompileMessenger* messenger,
                        unsigned short& pgcCells, uint64_t& duration)
{
    const std::vector<DVDOID> cellMarkers = client->getTrackCellMarkerArray(track);
    const bool onlyLastEnd = mapper->IsTitleOnlyLastEndAction(t);
    int32_t previousCell = -2;
    bool previousChapterEnds = false;
    uint8_t previousStill = 0;
    bool previousVobuStill = false;
    uint8_t commands = 0;
    for (uint16_t c = 0; c < chapters; ++c) {
        const uint16_t first = mapper->GetCellFromChapterIndex(t, c);
        const uint16_t n = mapper->NumCellsInChapter(t, c);
        uint16_t kind = 0, number = 0, element = 0, other = 0;
        const bool ends = mapper->GetChapterEndTarget(t, c, kind, number, element, other);
        SetProgramStart(pgc, c, uint16_t(pgcCells + 1));
        for (uint16_t j = 0; j < n; ++j) {
            const uint32_t cell = uint32_t(first) + j;
            const DVDOID marker = cell < cellMarkers.size() ? cellMarkers[cell] : 0;
            if (!marker) {
                Report(messenger, kCellWithoutMarker, client->getTrackName(track), QString::number(cell + 1));
                return kCellWithoutMarker;
            }
            if (cell >= cells.size())
                return CCellManager::OBJECT_NOT_FOUND_ERR;
            CCellPlayInfo info(*cells[cell]);
            const bool discontinuity = cell == 0 || int32_t(cell) != previousCell + 1;
            const bool vobuStill = client->isMarkerVobuStill(marker);
            bool seamless = !(discontinuity || (j == 0 && previousChapterEnds));
            if (previousStill != 0 || vobuStill || previousVobuStill)
                seamless = false;
            info.mSTCDiscontinuity = discontinuity ? 1 : 0;
            info.mSeamlessPlay = seamless ? 1 : 0;
            info.mVobuStillMode = vobuStill ? 1 : 0;
            info.mStillTime = CellStillSeconds(client, marker);
            info.mAccessRestricted = 0;
            info.mCellType = 0;
            info.mCellCommand = (j + 1 == n && ends && !onlyLastEnd) ? ++commands : 0;
            if (const uint32_t status = info.FillPGCCellPlaybackInfo(pgc, pgcCells))
                return status;
            duration += cells[cell]->mDuration;
            previousCell = int32_t(cell);
            previousChapterEnds = ends;
            previousStill = info.mStillTime;
            previousVobuStill = vobuStill;
        }
    }
    return 0;
}

// After title t's chapters: its end action and the still after playback. A title may leave its domain
// only by a call (JumpSS is for first play and the menus): the relay is called with resume cell 1, as
// the chapter ends do.
template <class PGCI>
void InstallTitleEndAndStill(const DVDCompileProject* client, CDVDMapper* mapper, uint16_t t, DVDOID track,
                             const TitleSource& source, PGCI& pgc)
{
    uint16_t relay = 0, kind = 0, number = 0, element = 0, other = 0;
    if (mapper->GetTitleEndTarget(t, &relay, kind, number, element, other)) {
        const int16_t end = pgc.InstallVTSPostCommandJump(int16_t(pgc.mCmdt.NumPost()), kind, number, element, other,
                                                          relay, 1);
        pgc.mCmdt.SetNumPost(uint16_t(std::max<int16_t>(end, 0)));
    }
    const DVDOID story = source.story;
    if (story ? client->isStoryWaitAfterPlayback(story) : client->isTrackWaitAfterPlayback(track))
        pgc.InstallPGCStillTime(story ? client->getStoryStillTime(story) : client->getTrackStillTime(track));
}

// The title's precondition: the track's (for the track's title, or when it applies to the stories)
// or the story's, as a compare and jump before the title plays.
template <class PGCI>
uint32_t SetupTitleDisplayCondition(DVDCompileProject* client, CDVDMapper* mapper, uint16_t titleIndex, PGCI* pgc)
{
    if (!client || !mapper || !pgc)
        return kPrecondition;
    uint16_t playlist = 0;
    const int16_t vts = mapper->GetVTSIndex(titleIndex, &playlist);
    const DVDOID track = vts < 0 ? 0 : mapper->GetTrackIDForVTS(uint8_t(vts));
    if (!track)
        return kPrecondition;

    DVDOID condition = 0;
    uint16_t title = titleIndex;
    if (playlist > 0 && !client->isTrackPreConditionAppliedToStories(track)) {
        condition = client->getStoryPreConditionID(client->getTrackStoryID(track, playlist - 1u));
    } else {
        condition = client->getTrackPreConditionID(track);
        title = uint16_t(titleIndex - playlist);
    }
    if (!condition || !client->isPreConditionEnabled(condition))
        return 0;
    uint16_t kind = 0, number = 0, element = 0;
    if (!mapper->GetTitleCondJumpTarget(title, kind, number, element))
        return 0;

    const int32_t reg = client->getPreConditionRegisterNumber(condition);
    uint16_t value = client->getPreConditionRightValue(condition);
    uint16_t op = client->getPreConditionCompareOperator(condition);
    if (reg == 8)
        value = uint16_t(value << 10);
    else if (reg == 2)
        value = uint16_t(value | 0x40);
    uint16_t type = uint16_t(reg);
    if (reg == 4 || reg == 5) {
        const uint16_t g = value == 0 ? 0 : value <= 99 ? uint16_t(value - 1) : 98;
        type = 0xE3;
        value = CDVDMapper::EncodeTarget16Value(CDVDMapper::kTargetTitle, g, 0);
    } else if (reg == 100) {
        type = 14;
        value = 0xC00;
        op = 0;
    }
    uint16_t relay = 0, other = 0;
    mapper->TranslateCrossVTSMTarget(255, relay, kind, number, element, other);
    return pgc->InsertMoviePreCondition(type, value, op, kind, number, element, relay);
}

// Every title's previous and next relay PGCs: a copy of the title's PGC that jumps on to the target,
// named as the title's previous or next PGC.
template <class Pgcit>
uint32_t SetupNextPrevPGCs(CDVDMapper* mapper, Pgcit& pgcit, uint16_t vts)
{
    for (uint16_t p = 0, n = mapper->GetNumPlaylistsInMovie(vts); p < n; ++p) {
        const uint16_t t = mapper->GetTitleIndex(vts, p);
        auto* title = pgcit.GetPGCI(p);
        if (!title)
            return kPrecondition;
        for (int next = 0; next < 2; ++next) {
            uint16_t kind = 0, number = 0, element = 0, other = 0;
            const bool marked = next ? mapper->IsTitleNextPGC(vts, p) : mapper->IsTitlePrevPGC(vts, p);
            if (!marked || !(next ? mapper->GetTitleNextTarget(t, kind, number, element, other)
                                  : mapper->GetTitlePrevTarget(t, kind, number, element, other)))
                continue;
            const uint32_t index = next ? mapper->GetTitleNextPGC(vts, p) : mapper->GetTitlePrevPGC(vts, p);
            auto* copy = pgcit.GetPGCI(uint16_t(index));
            if (!copy || copy == title)
                return kPrecondition;
            copy->CopyFrom(*title);
            uint16_t relay = 0;
            mapper->TranslateCrossVTSMTarget(255, relay, kind, number, element, other);
            copy->InstallNextPrevJumpCmd(kind, number, element, other, relay);
            if (next)
                title->InstallNextPGC(uint16_t(index));
            else
                title->InstallPrevPGC(uint16_t(index));
        }
    }
    return 0;
}

// The subtitle, audio, angle and chapter menus the mapper reports, in every language unit: the
// menu's PGC gets its menu type (markMenu(search pointer, type)) and the jump to its target, the
// unit's existence byte the menu's flag.
template <class UnitTable, class MarkMenu>
void InstallOtherMenuSources(CDVDMapper* mapper, UnitTable& units, uint32_t vts, MarkMenu markMenu)
{
    using Exists = bool (CDVDMapper::*)(uint32_t) const;
    using PGC = uint32_t (CDVDMapper::*)(uint32_t) const;
    using Target = bool (CDVDMapper::*)(uint16_t, uint16_t*, uint16_t&, uint16_t&, uint16_t&, uint16_t&) const;
    struct MenuSource {
        Exists exists;
        PGC pgc;
        Target target;
        uint8_t menuType;
        uint8_t existenceFlag;
    };
    static const MenuSource kSources[] = {
        {&CDVDMapper::IsSubtitleMenu, &CDVDMapper::GetSubtitleMenuPGC, &CDVDMapper::GetSubtitleMenuTarget, 4, 0x40},
        {&CDVDMapper::IsAudioMenu, &CDVDMapper::GetAudioMenuPGC, &CDVDMapper::GetAudioMenuTarget, 5, 0x20},
        {&CDVDMapper::IsAngleMenu, &CDVDMapper::GetAngleMenuPGC, &CDVDMapper::GetAngleMenuTarget, 6, 0x10},
        {&CDVDMapper::IsChapterMenu, &CDVDMapper::GetChapterMenuPGC, &CDVDMapper::GetChapterMenuTarget, 7, 0x08},
    };
    for (uint16_t lu = 0; lu < units.GetNumLUs(); ++lu) {
        auto* unit = units.GetLU(lu);
        uint8_t* unitPointer = units.SearchPointer(lu);
        if (!unit || !unitPointer)
            continue;
        for (const MenuSource& source : kSources) {
            if (!(mapper->*source.exists)(vts))
                continue;
            const uint16_t index = uint16_t((mapper->*source.pgc)(vts));
            uint8_t* pointer = unit->SearchPointer(index);
            auto* pgc = unit->GetPGCI(index);
            if (!pointer || !pgc)
                continue;
            markMenu(pointer, source.menuType);
            unitPointer[3] = uint8_t(unitPointer[3] | source.existenceFlag);
            uint16_t relay = 0, kind = 0, number = 0, element = 0, other = 0;
            if ((mapper->*source.target)(uint16_t(vts), &relay, kind, number, element, other))
                pgc->InstallVTSPreCommandJump(-1, kind, number, element, other, relay, 0);
        }
    }
}

// The title-key routers of every language unit: router i (PGC root + i) tests key pairs 25 i to
// 25 i + 24 and jumps to each pair's target; router 0 also carries the root key commands and the
// root key router over all of them. A listed key without a target is a fault of the project's
// connections: kConnectionError, reported by the track's name.
template <class UnitTable>
uint32_t InstallKeyRouters(DVDCompileProject* client, CDVDMapper* mapper, UnitTable& units, uint16_t vts,
                           CDVDCompileMessenger* messenger)
{
    uint32_t total = 0;
    mapper->GetMovieKeyPGCs(vts, &total, nullptr, nullptr);
    std::vector<uint16_t> playlists(size_t(total) + 1, 0), keys(size_t(total) + 1, 0);
    const uint16_t numRouters = uint16_t(mapper->GetMovieKeyPGCs(vts, &total, playlists.data(), keys.data()));
    playlists[total] = kKeyListEnd;
    keys[total] = kKeyListEnd;

    struct KeyJump {
        uint16_t kind = 0, number = 0, element = 0, relay = 0;
    };
    std::vector<KeyJump> jumps(total);
    for (uint32_t pair = 0; pair < total; ++pair) {
        KeyJump& jump = jumps[pair];
        uint16_t other = 0;
        const uint16_t title = mapper->GetTitleIndex(vts, playlists[pair]);
        if (!mapper->GetTitleKeyTarget(title, keys[pair], jump.kind, jump.number, jump.element, other)) {
            Report(messenger, kConnectionError, client->getTrackName(mapper->GetTrackIDForVTS(uint8_t(vts))));
            return kConnectionError;
        }
        mapper->TranslateCrossVTSMTarget(vts, jump.relay, jump.kind, jump.number, jump.element, other);
    }

    const uint32_t root = mapper->GetRootMenuPGC(vts);
    // The plan gives every title set at least one router of each kind.
    const uint32_t menuRouter = mapper->GetVTSMenuRouterPGC(vts, 0);
    const uint32_t cmdSeqRouter = mapper->GetVTSCmdSeqRouterPGC(vts, 0);
    for (uint16_t lu = 0; lu < units.GetNumLUs(); ++lu) {
        for (uint16_t i = 0; i < numRouters; ++i) {
            auto* pgc = units.GetPGCI(lu, uint16_t(root + i));
            if (!pgc)
                continue;
            const uint32_t first = uint32_t(i) * kKeysPerRouter;
            const uint16_t count = uint16_t(first < total ? std::min<uint32_t>(total - first, kKeysPerRouter) : 0);
            pgc->InstallKeyRouter(count, playlists.data() + first, keys.data() + first);
            if (i == 0) {
                pgc->InstallVTSMRootKeyCmds(menuRouter, cmdSeqRouter, mapper->GetVTSFPSetupPGC(vts));
                pgc->InstallRootKeyRouter(numRouters, root, kKeysPerRouter, playlists.data(), keys.data());
            }
            for (uint16_t n = 0; n < count; ++n) {
                const KeyJump& jump = jumps[first + n];
                if (const uint32_t status =
                        pgc->InstallInlineVTSMKeyJump(n, jump.kind, jump.number, jump.element, jump.relay))
                    return status;
            }
        }
    }
    return 0;
}

} // namespace TitleSetCompile
