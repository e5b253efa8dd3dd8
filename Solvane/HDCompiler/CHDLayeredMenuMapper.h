// The cells of an HD DVD layered menu. The plan (a normal cell when some button looks the same
// selected as normal, then per button a selection and an action cell, shared where the layers are
// equal), the cell length (12 NTSC frames, 10 PAL frames), the composite pictures per language and
// the limits (36 buttons, 72 cells) are the DVD-Video layered menu's (Compiler/CLayeredMenuMapper.h).
// The HD layered menu compiler refuses a menu of more buttons before it makes a mapper.
#pragma once

#include "Compiler/CLayeredMenuMapper.h"

using CHDLayeredMenuMapper = CLayeredMenuMapper;
