// The cell address tables and VOBU address maps of an HD DVD title-set information file have the
// DVD-Video tables' layouts (8-byte header and 12-byte cell entries; a 4-byte end address and 4-byte
// start sectors), the same sizes in whole sectors and the same cell numbering (a menu map counts
// cells within each VOB, a title map over the whole table). One implementation serves both discs;
// the one difference is the cell id, a 16-bit field in the HD DVD entry.
#pragma once

#include "Compiler/CAddressTables.h"
#include "HDCompiler/CHDDVDClass.h"

class CHDVtsCAdt : public CVtsCAdt {
public:
    CHDVtsCAdt() { UseWideCellIds(); }
};

class CHDVtsmCAdt : public CVtsmCAdt {
public:
    CHDVtsmCAdt() { UseWideCellIds(); }
};

using CHDVtsVobuAdmap = CVtsVobuAdmap;
using CHDVtsmVobuAdmap = CVtsmVobuAdmap;
