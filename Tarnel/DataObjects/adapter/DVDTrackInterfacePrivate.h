// Shared by the track adapter's sources: the resolved track, or the fallback answer.
#pragma once

#include "DataObjects/Tracks/DVDTrack.h"

#define TRACK_OR(track, fallback)                                                                                      \
    DVDTrack* t = trackObj(track);                                                                                     \
    if (!t)                                                                                                            \
        return fallback;
