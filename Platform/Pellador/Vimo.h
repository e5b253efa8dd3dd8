// The movie calls of Pellador over Platform/Media: thread-safe access to movies, their tracks and
// media, the sound export, and the process-wide re-entrant lock that guards resource steps.
// Statuses are 16-bit platform codes (0 success; -43 no file, -50 bad parameter, -2048 not a movie).
// Tracks and media are indexed from 1; a movie owns its tracks and media.
#pragma once

#include "Media/MovieFile.h"

#include <QString>
#include <cstdint>
#include <memory>

struct QAVVimoMovieRecord;
using QAVVimoMovie = QAVVimoMovieRecord*;
// A track and its media are the same record seen two ways.
using QAVVimoTrack = const Platform::MovieTrack*;
using QAVVimoMedia = const Platform::MovieTrack*;

struct QAVVimoRect {
    int16_t top = 0, left = 0, bottom = 0, right = 0;
};

int16_t QAVVimoEnterMovies();
// The framework version (0xMMmmpp00): the movie layer as it stands answers 7.3.
int32_t QAVVimoGetVersion();
// The process-wide lock; the thread that holds it may take it again.
void QAVVimoLockGlobalMutex();
void QAVVimoUnlockGlobalMutex();

int16_t QAVVimoNewMovieFromFile(const QString& path, QAVVimoMovie* movie);
void QAVVimoDisposeMovie(QAVVimoMovie movie);
// A new movie over the same file with the same tracks and track enables; changes to one do not reach
// the other. Null without a movie.
QAVVimoMovie QAVVimoCopyMovie(QAVVimoMovie movie);
int32_t QAVVimoGetMovieTimeScale(QAVVimoMovie movie);
int64_t QAVVimoGetMovieDuration(QAVVimoMovie movie);
QAVVimoRect QAVVimoGetMovieBox(QAVVimoMovie movie);
QString QAVVimoGetMoviePath(QAVVimoMovie movie);

int32_t QAVVimoGetMovieTrackCount(QAVVimoMovie movie);
QAVVimoTrack QAVVimoGetMovieIndTrack(QAVVimoMovie movie, int32_t index);
// The index-th track (from 1) of a media type ('vide', 'soun', 'text' …) or characteristic ('vfrr',
// 'eyes': visual), or null.
QAVVimoTrack QAVVimoGetMovieIndTrackType(QAVVimoMovie movie, int32_t index, uint32_t typeOrCharacteristic);
bool QAVVimoGetTrackEnabled(QAVVimoMovie movie, QAVVimoTrack track);
void QAVVimoSetTrackEnabled(QAVVimoMovie movie, QAVVimoTrack track, bool enabled);
int64_t QAVVimoGetTrackOffset(QAVVimoTrack track);
int64_t QAVVimoGetTrackDuration(QAVVimoTrack track);
QAVVimoMedia QAVVimoGetTrackMedia(QAVVimoTrack track);
// User data 'kgit' of a track: 'chap' for the chapter track, 0 otherwise.
uint32_t QAVVimoGetTrackKgit(QAVVimoTrack track);

uint32_t QAVVimoGetMediaHandlerType(QAVVimoMedia media);
int32_t QAVVimoGetMediaTimeScale(QAVVimoMedia media);
int64_t QAVVimoGetMediaDuration(QAVVimoMedia media);
int64_t QAVVimoGetMediaDisplayDuration(QAVVimoMedia media);
int64_t QAVVimoGetMediaSampleCount(QAVVimoMedia media);
int64_t QAVVimoGetMediaDataSize(QAVVimoMedia media);
bool QAVVimoMediaContainsDisplayOffsets(QAVVimoMedia media);
// The first sample description: data format and depth.
int16_t QAVVimoGetMediaSampleDescription(QAVVimoMedia media, uint32_t* dataFormat, int16_t* depth);
// Decode time of the first and of the last sample of the media.
int16_t QAVVimoGetMediaDecodeRange(QAVVimoMedia media, int64_t* start, int64_t* end);
// An installed decompressor of the media's codec lists '2vuy' among its pixel formats.
bool QAVVimoDecompressorGives2vuy(QAVVimoMedia media);
// Text samples: data (16-bit big-endian length + text), time and duration in the media's scale.
int16_t QAVVimoGetMediaTextSample(QAVVimoMedia media, int32_t index, QByteArray* data, int64_t* time,
                                  int64_t* duration);

// Exports the movie's sound as an AIFF ('twos', stereo, 16 bits, 48 kHz) from start for duration (movie
// scale). Statuses: -2055 no sound, -2019 cancelled (the file is deleted), -34 disk full.
int16_t QAVVimoExportMovieSoundToAIFF(QAVVimoMovie movie, int64_t start, int64_t duration, const QString& outPath,
                                      const Platform::MovieExportProgress& progress);
