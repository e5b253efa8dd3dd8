// The HD DVD information tables ("HV000I01.IFO", "HV%03dI01.IFO") follow the DVD-Video tables' life
// cycle exactly: fill, PreCompile, Size, WriteTo (a sector-aligned table ends with WriteFillRlbn),
// ReadFrom. They share that one base and its sector helpers (RoundRlbn, WriteFillRlbn), the
// big-endian field writers (IfoBytes) and the file-error discipline: a short write or a full disk is
// the status kFileWriteError, which the build passes on; a read that a table refuses leaves its
// reason in CDVDClass::LastReadError().
#pragma once

#include "Compiler/CDVDClass.h"
#include "Compiler/CPGCI.h"

using CHDDVDClass = CDVDClass;

// One navigation command: 8 bytes in file order, the DVD-Video command record.
using HD_NAV_CMD = NAV_CMD;

// 16 palette entries of 4 bytes.
using HD_PGC_SP_PLTSET_STRUCT = PGC_SP_PLTSET_STRUCT;
