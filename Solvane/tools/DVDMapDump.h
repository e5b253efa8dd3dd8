// The printed form of a mapper's numbering, as dvd-map shows it: title sets, titles, chapters and
// cells, the PGC numbers of the VMGM, VTSM and VTS domains, the menu and command-sequence spaces,
// and every VMGM target with its 16-bit register value. Indexes and PGC numbers from 0, as the
// compiler counts them; title and title-set numbers as the disc shows them. The tests compare
// maps through it.
#pragma once

#include "Compiler/CDVDMapper.h"

#include <QString>

namespace DVDMapDumpDetail {
inline const char* kindName(uint16_t kind)
{
    static const char* const names[] = {"menu", "title", "resume", "cmdseq", "relayed-cmdseq", "relayed-menu", "exit"};
    return kind < 7 ? names[kind] : "?";
}
} // namespace DVDMapDumpDetail

inline QString DVDMapDump(const CDVDMapper& map)
{
    QString out;
    out += QString::asprintf("title sets: %u, titles: %u, menus: %u, command sequences: %u, VMGM PGCs: %u\n",
                             map.GetNumVTS(), map.GetNumTitles(), map.GetNumMenus(), map.GetTotalCmdSeqs(),
                             map.GetNumVMGMPGCs());
    for (uint32_t v = 0; v < map.GetNumVTS(); ++v) {
        out += QString::asprintf("VTS %u: playlists %u, chapters %u, cells %u, PTTs %u, menus %u (from %u), command "
                                 "sequences %u (scripts %u)\n",
                                 v + 1, map.GetNumPlaylistsInMovie(uint16_t(v)), map.GetNumChaptersInVTS(uint16_t(v)),
                                 map.GetNumCellsInVTS(uint16_t(v)), map.GetVTSNumPTTs(uint16_t(v)),
                                 map.GetNumVTSMenus(v), map.GetVTSFirstMenuIndex(v), map.GetNumVTSCmdSeqs(v),
                                 map.GetNumVTSScripts(v));
        out += QString::asprintf("  VTSM: %u PGCs; root %u, key routers %u, resume %u, first-play setup %u, "
                                 "command-sequence routers %u at %u, menu routers %u at %u, menus at %u, transitions "
                                 "at %u, command sequences at %u, go-up at %u\n",
                                 map.GetNumVTSMPGCs(v), map.GetRootMenuPGC(v), map.GetNumTitleKeyRouterPGCs(v),
                                 map.GetVTSResumePGC(v), map.GetVTSFPSetupPGC(v), map.GetVTSNumCmdSeqRouterPGCs(v),
                                 map.GetVTSCmdSeqRouterPGC(v, 0), map.GetVTSNumMenuRouterPGCs(v),
                                 map.GetVTSMenuRouterPGC(v, 0), map.GetVTSFirstMenuPGC(v),
                                 map.GetVTSFirstMenuTransitionPGC(v), map.GetVTSFirstCmdSeqPGC(v),
                                 map.GetVTSFirstGoUpPGC(v));
        out += QString::asprintf("  VTS: %u PGCs\n", map.GetNumPGCsInVTS(uint16_t(v)));
    }
    for (uint32_t t = 0; t < map.GetNumTitles(); ++t) {
        uint16_t playlist = 0;
        const int16_t v = map.GetVTSIndex(uint16_t(t), &playlist);
        out += QString::asprintf("title %u: VTS %d playlist %u, chapters %d, end commands %u, value 0x%04X\n", t + 1,
                                 v + 1, playlist, map.GetNumChaptersInTitle(uint16_t(t)),
                                 map.GetNumTitleEndCmds(uint16_t(t)),
                                 CDVDMapper::EncodeTarget16Value(CDVDMapper::kTargetTitle, uint16_t(t), 0));
    }
    for (uint32_t m = 0; m < map.GetNumMenus(); ++m)
        out += QString::asprintf("menu %u: VTS %u, VTSM PGC %u, value 0x%04X\n", m, map.GetMenuVTSNum(m) + 1u,
                                 map.GetVTSMenuPGC(m),
                                 CDVDMapper::EncodeTarget16Value(CDVDMapper::kTargetMenu, uint16_t(m), 0xFFFF));
    for (uint32_t c = 0; c < map.GetTotalCmdSeqs(); ++c)
        out += QString::asprintf("command sequence %u: VTS %u, VTSM PGC %u, value 0x%04X\n", c,
                                 map.GetCmdSeqVTSNum(c) + 1u, map.GetVTSCmdSeqPGC(c),
                                 CDVDMapper::EncodeTarget16Value(CDVDMapper::kTargetCmdSeq, uint16_t(c), 0));
    for (uint16_t i = 0; i < map.GetNumVMGMTargetPGCs(); ++i) {
        uint16_t kind = 0, number = 0, element = 0;
        map.GetVMGMTargetPGC(i, kind, number, element);
        out += QString::asprintf("VMGM target PGC %u: %s %u element %u, value 0x%04X\n",
                                 CDVDMapper::GetVMGMFirstEndPGC() + i, DVDMapDumpDetail::kindName(kind), number,
                                 element, CDVDMapper::EncodeTarget16Value(kind, number, element));
    }
    return out;
}
