// The information tables one build fills and writes: the video manager (VIDEO_TS.IFO) with its menu
// PGCI unit table, and one title-set information (VTS_nn_0.IFO) per title set. The compile steps fill
// them, the link step lays them out on sectors, the write step writes every IFO and its BUP.
#pragma once

#include "Compiler/CPGCITables.h"
#include "Compiler/CVmgi.h"
#include "Compiler/CVtsi.h"

#include <memory>
#include <vector>

struct CBuildTables {
    CVmgi vmgi;
    // Owned by vmgi; language unit 0 holds the navigation PGCs of the video manager menus.
    CVmgmPgciUT* vmgmUnits = nullptr;
    std::vector<std::unique_ptr<CVtsi>> vtsi;
    // The video manager and navigation PGCs have been compiled.
    bool navigationCompiled = false;
};
