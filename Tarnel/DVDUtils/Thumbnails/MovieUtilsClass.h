// Questions about an open movie (sound, video, colour depth, DV, whether its frames need rendering), a
// copy of its start, and its sound extracted as an AIFF file beside the movie. Class operations only.
// Every movie call goes through Pellador's thread-safe wrappers; the AIFF is written by the encoding
// bridge's exporter.
#pragma once

#include "Pellador/Vimo.h"

#include <QString>
#include <cstdint>

class MovieUtilsClass {
public:
    MovieUtilsClass() = delete;

    // Statuses of extractAIFFFromVimoMovie beyond those of the exporter.
    static constexpr int16_t kNoSoundDescriptionMemory = -23;
    static constexpr int16_t kMovieRefusedByExporter = -2071;
    // An earlier output that could not be removed, or an export that wrote nothing.
    static constexpr int16_t kCannotRemoveOldOutput = -47;
    static constexpr int16_t kNothingWritten = -39;

    // The first enabled sound track decides; its duration (movie scale) goes to *duration.
    static bool muMovieHasSound(QAVVimoMovie movie, uint64_t* duration);
    // The same for the first enabled track of kind 'vide', 'm1v ', 'm2v ' or 'flsh'.
    static bool muMovieHasVideo(QAVVimoMovie movie, uint64_t* duration);
    // The depth of the first enabled 'vide' track's description; 32 when there is none.
    static uint8_t muMovieColorDepth(QAVVimoMovie movie);
    static bool muMovieIsDV(QAVVimoMovie movie);
    static bool muIsMovieRendered(QAVVimoMovie movie);
    // A new movie of the source's first `duration` units, or null; the caller disposes of it.
    static QAVVimoMovie muMakeMovieCopy(QAVVimoMovie movie, int32_t duration);
    // Writes the movie's sound as an AIFF (16-bit big-endian stereo at 48 kHz) named like outputSpec in
    // the movie's folder. 0 without a movie description or sound (nothing is written) and on success;
    // otherwise the failure's status, kept whole.
    static int16_t extractAIFFFromVimoMovie(const QString& outputSpec, const QString& movieSpec, QAVVimoMovie movie);
    // The folder and name extractAIFFFromVimoMovie writes to.
    static QString aiffOutputPath(const QString& outputSpec, const QString& movieSpec);
};
