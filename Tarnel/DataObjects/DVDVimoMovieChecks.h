// What the movie-file assets share: whether a movie fits the project's disc, and a look at a file's
// first bytes that says whether it is a movie or sound file the media layer can open.
#pragma once

#include "VimoAccess/VimoAccess.h"

#include <QString>

class DVDProject;

namespace DVDVimoMovieChecks {

// High-definition media (HDV or H.264) need a disc of standard version 2 and, when checkTVSystem,
// a frame rate of the disc's TV system (25 or 50 exactly is PAL, any other NTSC). A TV-system
// mismatch is recorded in the thread's error context when recordWrongTVSystem. *isHD (when given)
// gets the high-definition test.
bool fitsProject(DVDProject* project, const QString& path, const VimoMovieInfo& info, bool checkTVSystem,
                 bool recordWrongTVSystem, bool* isHD = nullptr);

// The first bytes of a movie or sound container: "ftyp", "moov", "mdat" or "wide" atoms, RIFF
// (WAVE, AVI), FORM (AIFF, AIFC), raw DV, an MP3 frame or ID3 tag.
bool looksLikeMovieOrSoundFile(const QString& path);

} // namespace DVDVimoMovieChecks
