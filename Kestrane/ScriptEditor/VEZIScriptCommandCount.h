// How many navigation commands a script assembles to on its project's disc: the script editor's
// long-script warning and the script header count with the command forms of the project's standard,
// so that an HD DVD script that needs more commands than its DVD-Video twin is warned about in time.
#pragma once

#include "DataObjects/DVDObjectID.h"

class DVDMessageClient;

// The count (at most 0xFFFF) for the script of the project that `client` serves.
unsigned long VEZIScriptCommandCount(DVDMessageClient& client, DVDOID script);
