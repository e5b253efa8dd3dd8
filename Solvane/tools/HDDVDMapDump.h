// The printed form of what the HD DVD build adds to a map, as dvd-map --hd shows it after the
// shared part (DVDMapDump.h): per title set its dummy-VOB defaults; every menu button's target with
// its 16-bit word and, seen from the menu's own title set, its translated form and VMGM relay; and
// the menu-transition entries with the VOB entries they share. Indexes and PGC numbers from 0;
// title-set numbers as the disc shows them.
#pragma once

#include "DVDMapDump.h"
#include "HDCompiler/CHDDVDMapper.h"
#include "HDDVDMuxer/HDVobuTable.h"

#include <QString>

inline QString HDDVDMapDump(const CHDDVDMapper& map)
{
    using DVDMapDumpDetail::kindName;
    QString out;
    for (uint32_t v = 0; v < map.GetNumVTS(); ++v) {
        const DVDResolutionSpecPtr spec = map.GetResolutionSpecForDummyVOB(v);
        const DVDResolutionSpecPtr title = map.GetTitleResolutionSpecForDummyVOB(v);
        CHDVobuTable table(map.GetDummyVOBDefaultTimecodeFormat(v));
        map.FillUpVobuTableForDummyVOB(v, &table);
        QString vobus;
        for (uint32_t k = 0; k < table.GetNumVobus(); ++k)
            vobus += QString::asprintf(" %u/%u", table.GetVobuStartBlock(k), table.GetVobuStartFrame(k));
        out += QString::asprintf("VTS %u dummy: %ux%u at %.2f, TV system %u, file %s, %u blocks, %u frames, "
                                 "timecode format %d, title picture %ux%u at %.2f, VOBUs (block/frame)%s\n",
                                 v + 1, spec ? spec->width() : 0, spec ? spec->height() : 0,
                                 spec ? spec->frameRate() : 0.0, map.GetDummyVOBDefaultTVSystem(v),
                                 map.GetDummyVOBDefaultFileName(v).toUtf8().constData(),
                                 map.GetDummyVOBDefaultLength(v), map.GetDummyVOBDefaultNumFrames(v),
                                 int(map.GetDummyVOBDefaultTimecodeFormat(v)), title ? title->width() : 0,
                                 title ? title->height() : 0, title ? title->frameRate() : 0.0,
                                 vobus.toUtf8().constData());
    }
    for (uint32_t m = 0; m < map.GetNumMenus(); ++m) {
        const uint8_t v = map.GetMenuVTSNum(m);
        for (uint32_t b = 0; b < map.GetNumButtons(m); ++b) {
            uint16_t kind = 0, index = 0, aux = 0, relay = 0, extra = 0;
            DVDStreamSettingWord streams;
            if (!map.GetMenuButtonTarget(m, b, kind, index, aux, streams)) {
                out += QString::asprintf("menu %u button %u: no target\n", m, b);
                continue;
            }
            const uint16_t word = CDVDMapper::EncodeTarget16Value(kind, index, aux);
            const QString target = QString::asprintf("%s %u aux %u", kindName(kind), index, aux);
            map.TranslateCrossVTSMTarget(v, relay, kind, index, aux, extra);
            out += QString::asprintf("menu %u button %u: %s, word 0x%04X; from VTS %u: %s %u aux %u, relay %u, "
                                     "PGC %u\n",
                                     m, b, target.toUtf8().constData(), word, v + 1u, kindName(kind), index, aux,
                                     relay, map.GetMenuButtonPGC(m, b));
        }
    }
    // A transition's source as the map numbers it: "menu m button b", or "menu m" for a time-out.
    const auto sourceName = [&](DVDOID source) {
        for (uint32_t m = 0; m < map.GetNumMenus(); ++m) {
            const DVDOID menu = map.GetSortedMenuID(m);
            if (menu == source)
                return QString::asprintf("menu %u", m);
            for (uint32_t b = 0; b < map.GetNumButtons(m); ++b)
                if (map.Project()->getMenuDVDButtonID(menu, b) == source)
                    return QString::asprintf("menu %u button %u", m, b);
        }
        return QStringLiteral("?");
    };
    const CHDDVDMenuTransitionMapper& transitions = map.TransitionMapper();
    for (uint32_t v = 0; v < map.GetNumVTS(); ++v) {
        const std::vector<HDMenuTransitionEntry>& entries = transitions.GetEntries(v);
        for (size_t k = 0; k < entries.size(); ++k) {
            QString vobs;
            for (uint32_t l = 0; l < map.Project()->getNumDiskLanguages() && l < HDMenuTransitionEntry::kMaxLanguages;
                 ++l)
                vobs += QString::asprintf(" %u", entries[k].vobEntryIndex[l]);
            out += QString::asprintf("VTS %u transition %zu: source %s, PGC %u, VOB entry per language%s\n", v + 1, k,
                                     sourceName(entries[k].sourceID).toUtf8().constData(),
                                     map.GetTransitionPGC(entries[k].sourceID, v), vobs.toUtf8().constData());
        }
        const std::vector<HDMenuTransitionVOBEntry>& vobEntries = transitions.GetVOBEntries(v);
        for (size_t k = 0; k < vobEntries.size(); ++k)
            out += QString::asprintf("VTS %u transition VOB %zu: checksum 0x%llX, language %u\n", v + 1, k,
                                     static_cast<unsigned long long>(vobEntries[k].checkSum),
                                     vobEntries[k].languageIndex);
    }
    return out;
}
