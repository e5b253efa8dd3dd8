// The navigation command of a button shown over a movie cell, shared by the DVD-Video highlight
// records and the HD DVD graphic units, each built with its own disc's command setters (CPGCI or
// CHDPGCI): a button without a target only sets what its stream settings say (or does nothing); a
// target in the same title links to that program; any other target calls the VMGM PGC that routes the
// button of that cell.
#pragma once

#include "Compiler/CDVDMapper.h"
#include "Compiler/CPGCI.h"

#include <cstdint>

namespace MovieHighlight {

// title: the title set (DVD-Video) or title index (HD DVD) the cell belongs to; cellIndex 0-based.
// callsManager is set when the command calls the VMGM.
template <class PGCI>
NAV_CMD MovieButtonCommand(const CDVDMapper& mapper, DVDOID button, uint16_t title, uint16_t cellIndex,
                           uint32_t buttonIndex, bool& callsManager)
{
    NAV_CMD command{};
    uint16_t kind = 0, number = 0, element = 0;
    DVDStreamSettingWord streams;
    if (!mapper.GetButtonTarget(button, kind, number, element, streams)) {
        if (streams)
            PGCI::SetSystemCmdType(command, streams.bits());
        return command;
    }
    if (kind == CDVDMapper::kTargetTitle && number == mapper.GetTitleIndex(title, 0)) {
        const uint16_t program = uint16_t(element + 1);
        if (streams)
            PGCI::SetSystemAndLinkCmdType(command, streams.bits(), program, 0);
        else
            PGCI::SetCmdType30(command, program, 0);
        return command;
    }
    const uint16_t pgc = mapper.GetVMGMMovieButtonPGC(title, cellIndex, uint16_t(buttonIndex));
    PGCI::SetCmdType13(command, uint16_t(pgc + 1), uint8_t(cellIndex + 1));
    callsManager = true;
    return command;
}

} // namespace MovieHighlight
