// The movie calls of Pellador over Platform/Media: thread-safe access to movies, their tracks and
// media, the sound export, and the process-wide re-entrant lock that guards resource steps.
// Statuses are 16-bit platform codes (0 success; -43 no file, -50 bad parameter, -2048 not a movie).
// Tracks and media are indexed from 1; a movie owns its tracks and media.
#pragma once

#include "Media/MovieFile.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

struct QAVVimoMovieRecord;
using QAVVimoMovie = QAVVimoMovieRecord*;
// A track and its media are the same record seen two ways.
using QAVVimoTrack = const Platform::MovieTrack*;
using QAVVimoMedia = const Platform::MovieTrack*;

struct QAVVimoRect {
    int16_t top = 0, left = 0, bottom = 0, right = 0;
};

// Drawing worlds: pixels in a caller's memory that a movie draws its frames into. The world never owns
// the memory; the caller keeps it alive (and the world detached from any movie) until it disposes the world.
struct QAVVimoGWorldRecord;
using QAVVimoGWorld = QAVVimoGWorldRecord*;

// Pixel formats of a world.
enum : uint32_t {
    kQAVVimo24RGBPixelFormat = 24,  // bytes R G B
    kQAVVimo32ARGBPixelFormat = 32, // host-order words 0xAARRGGBB, premultiplied
    kQAVVimo2vuyPixelFormat = Platform::fourCC("2vuy"), // bytes Cb Y0 Cr Y1, video range
    kQAVVimoYUVSPixelFormat = Platform::fourCC("yuvs"), // bytes Y0 Cb Y1 Cr, video range
    // Planar 4:2:0, video range: the rows of Y (rowBytes each), then the Cb and the Cr plane, each of
    // height / 2 rows of rowBytes / 2 bytes. Its memory holds rowBytes × height × 3 / 2 bytes.
    kQAVVimoY420PixelFormat = Platform::fourCC("y420"),
};

// Status of a task pass into a world whose format the movie's decompressor cannot draw.
constexpr int16_t kQAVVimoCannotDrawFormat = -8961;

// Play hints of a movie.
enum : uint32_t {
    kQAVVimoHintHighQuality = 0x100,
    kQAVVimoHintDeinterlaceFields = 0x100000, // draw the field shown first, spread over the box
};

struct QAVVimoPixMap {
    uint32_t pixelFormat = 0;
    QAVVimoRect bounds;          // top and left are 0
    uint8_t* baseAddress = nullptr;
    int32_t rowBytes = 0;
    int32_t gammaLevel = 0;      // 16.16 fixed; the gamma the world was asked for
};

int16_t QAVVimoEnterMovies();
// The framework version (0xMMmmpp00): the movie layer as it stands answers 7.3.
int32_t QAVVimoGetVersion();
// The process-wide lock; the thread that holds it may take it again.
void QAVVimoLockGlobalMutex();
void QAVVimoUnlockGlobalMutex();

int16_t QAVVimoNewMovieFromFile(const QString& path, QAVVimoMovie* movie);
// The same for a movie only its sound is taken from (its export): its tracks' times and the sound's
// facts are those above, its video's picture facts may be the header's (Platform::MovieFacts::Sound).
int16_t QAVVimoNewMovieFromFileForSound(const QString& path, QAVVimoMovie* movie);
void QAVVimoDisposeMovie(QAVVimoMovie movie);
// A new movie over the same file with the same tracks and track enables; changes to one do not reach
// the other. Null without a movie.
QAVVimoMovie QAVVimoCopyMovie(QAVVimoMovie movie);
int32_t QAVVimoGetMovieTimeScale(QAVVimoMovie movie);
int64_t QAVVimoGetMovieDuration(QAVVimoMovie movie);
// The natural bounds of the movie's pictures, from the origin.
QAVVimoRect QAVVimoGetMovieNaturalBoundsRect(QAVVimoMovie movie);
// The box the movie draws into within its world: the natural bounds until it is set.
QAVVimoRect QAVVimoGetMovieBox(QAVVimoMovie movie);
void QAVVimoSetMovieBox(QAVVimoMovie movie, const QAVVimoRect& box);
// Sets the hints selected by mask to those of flags.
void QAVVimoSetMoviePlayHints(QAVVimoMovie movie, uint32_t flags, uint32_t mask);
// Only an active movie draws in a task pass; a new movie is active.
void QAVVimoSetMovieActive(QAVVimoMovie movie, bool active);
bool QAVVimoGetMovieActive(QAVVimoMovie movie);
// The movie's current time (movie scale); setting it draws nothing until the next task pass.
int64_t QAVVimoGetMovieTime(QAVVimoMovie movie);
int16_t QAVVimoSetMovieTimeValue(QAVVimoMovie movie, int64_t time);

// A world over `rowBytes` × bounds' height bytes at baseAddress. Statuses: -50 for a bad format, empty
// bounds, rows too short for the format or no memory; 0 with the world in *world.
int16_t QAVVimoNewGWorldFromPtr(QAVVimoGWorld* world, uint32_t pixelFormat, const QAVVimoRect& bounds,
                                void* baseAddress, int32_t rowBytes, int32_t requestedGamma);
void QAVVimoDisposeGWorld(QAVVimoGWorld world);
// The world's pixel map, changed in place (its gamma level, say); null without a world.
QAVVimoPixMap* QAVVimoGetGWorldPixMap(QAVVimoGWorld world);
// The world the movie draws into (null: none). A world must be detached before it is disposed.
void QAVVimoSetMovieGWorld(QAVVimoMovie movie, QAVVimoGWorld world);
QAVVimoGWorld QAVVimoGetMovieGWorld(QAVVimoMovie movie);
// Draws the frame of the first enabled visual track shown at the movie's time, scaled into the movie's
// box (clipped to the world). A time outside the movie leaves the world untouched, and so does a Y'CbCr
// world ('2vuy', 'yuvs') when the track's decompressor does not give 8-bit Y'CbCr without alpha, or a
// 'y420' world when its pictures have alpha: the caller sees its pixels unchanged and draws through an
// RGB world instead. A 'y420' world is drawn whole: the box must be its bounds. Statuses: 0 drawn or
// nothing to draw; -50 no movie or no world; -2010 the frame could not be decoded;
// kQAVVimoCannotDrawFormat a Y'CbCr world the decompressor cannot draw.
int16_t QAVVimoMoviesTask(QAVVimoMovie movie, int32_t maxMilliseconds);
// Why the movie's first frame that could not be drawn (status -2010) was not: empty while all were.
QString QAVVimoGetMovieDrawFailure(QAVVimoMovie movie);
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
// The frames a video stream's container declares, 0 where it declares none (MovieTrack::declaredFrameCount).
int64_t QAVVimoGetMediaDeclaredFrameCount(QAVVimoMedia media);
// The rate a video stream declares its frames at, 0 where it declares none (MovieTrack::declaredRateNum).
double QAVVimoGetMediaDeclaredFrameRate(QAVVimoMedia media);
int64_t QAVVimoGetMediaDataSize(QAVVimoMedia media);
bool QAVVimoMediaContainsDisplayOffsets(QAVVimoMedia media);
// The first sample description: data format and depth.
int16_t QAVVimoGetMediaSampleDescription(QAVVimoMedia media, uint32_t* dataFormat, int16_t* depth);
// The shape of the media's pixels, horizontal to vertical (1:1 when the file gives none).
int16_t QAVVimoGetMediaPixelAspect(QAVVimoMedia media, int32_t* horizontal, int32_t* vertical);
// Decode time of the first and of the last sample of the media.
int16_t QAVVimoGetMediaDecodeRange(QAVVimoMedia media, int64_t* start, int64_t* end);
// An installed decompressor of the media's codec lists '2vuy' among its pixel formats.
bool QAVVimoDecompressorGives2vuy(QAVVimoMedia media);
// A decoder reads the media's stream (MovieTrack::decoderExists).
bool QAVVimoMediaHasDecoder(QAVVimoMedia media);
// The media's pictures are progressive frames, as its stream says (false when it does not say).
bool QAVVimoMediaIsProgressive(QAVVimoMedia media);
// The media's stream carries 8-bit 4:2:0 planes in video range (its header's pixel format, yuv420p).
bool QAVVimoMediaIsVideoRange420(QAVVimoMedia media);
// Where the file declares no field order, the order its pictures show: 0 none, 1 top first, 2 bottom first.
int32_t QAVVimoMediaFieldOrderShown(QAVVimoMedia media);
// The quarter turn clockwise (0, 90, 180, 270) the video's pictures are shown and drawn at (its display
// matrix); the media's size and pixel shape are the turned picture's.
int32_t QAVVimoGetMediaDisplayTurn(QAVVimoMedia media);
// Text samples: data (16-bit big-endian length + text), time and duration in the media's scale.
int16_t QAVVimoGetMediaTextSample(QAVVimoMedia media, int32_t index, QByteArray* data, int64_t* time,
                                  int64_t* duration);

// Exports the movie's sound as an AIFF ('twos', stereo, 16 bits, 48 kHz) from start for duration (movie
// scale). Statuses: -2055 no sound, -2019 cancelled (the file is deleted), -34 disk full.
int16_t QAVVimoExportMovieSoundToAIFF(QAVVimoMovie movie, int64_t start, int64_t duration, const QString& outPath,
                                      const Platform::MovieExportProgress& progress);

// Movie exporters: the one there is writes a movie's sound as AIFF (subtype 'AIFF', manufacturer
// 'soun'), as 'twos' (big-endian signed) samples, 2 channels, 16 bits, 48 000 Hz.
struct QAVVimoMovieExporterRecord;
using QAVVimoMovieExporter = QAVVimoMovieExporterRecord*;
// The first exporter of that subtype and manufacturer that exports to files; null when none.
QAVVimoMovieExporter QAVVimoOpenMovieExporter(uint32_t subtype, uint32_t manufacturer);
void QAVVimoCloseMovieExporter(QAVVimoMovieExporter exporter);
// The sound the exporter is to write; -50 for a description it cannot write.
int16_t QAVVimoMovieExporterSetSoundDescription(QAVVimoMovieExporter exporter, uint32_t format, int16_t channels,
                                                int16_t bits, int32_t sampleRate);
// Whether the exporter can export the movie: an enabled sound track that can be decoded. -50 without
// an exporter or a movie.
int16_t QAVVimoMovieExporterValidate(QAVVimoMovieExporter exporter, QAVVimoMovie movie, bool* valid);
// Conversion flags are accepted as the callers pass them; none changes the file written.
// Writes the movie's sound from start for duration (movie scale) to the file through the exporter and
// records the file's type and creator. Statuses as QAVVimoExportMovieSoundToAIFF; -50 without an
// exporter or before a sound description was given.
int16_t QAVVimoConvertMovieToFile(QAVVimoMovie movie, int64_t start, int64_t duration, const QString& outPath,
                                  uint32_t fileType, uint32_t creator, uint32_t flags, QAVVimoMovieExporter exporter,
                                  const Platform::MovieExportProgress& progress);

// ---- files by reference, movies bound to threads, track ids, media types, rate, next sample times

struct QAVVimoMovieFileRecord;
using QAVVimoMovieFileRef = QAVVimoMovieFileRecord*;

enum : uint32_t {
    kQAVVimoNewMovieActive = 1,
    kQAVVimoNewMovieDontResolveDataRefs = 4,
    kQAVVimoNewMovieDontAskUnresolvedDataRefs = 0x800,
};
enum : int16_t { kQAVVimoReadPermission = 1 };
// Flags of the next-interesting-time calls.
enum : uint32_t { kQAVVimoNextTimeMediaSample = 1, kQAVVimoNextTimeSyncSample = 8, kQAVVimoNextTimeEdgeOK = 0x2000 };
enum : uint32_t { kQAVVimoLoadForcesLoad = 2 };

// A worker thread announces itself before it uses movies and leaves at its end (calls balance).
int16_t QAVVimoEnterMoviesOnThread(uint32_t flags);
int16_t QAVVimoExitMoviesOnThread();
// Whether this thread has entered and not yet left.
bool QAVVimoThreadHasEnteredMovies();

// Statuses: -43 no such file, -54 not readable, -50 a bad permission or place.
int16_t QAVVimoOpenMovieFile(const QString& path, QAVVimoMovieFileRef* reference, int16_t permission);
int16_t QAVVimoCloseMovieFile(QAVVimoMovieFileRef reference);
// The movie of an opened file, attached to the calling thread. The resource id and name are unused
// (null); flags are accepted as the callers pass them.
int16_t QAVVimoNewMovieFromFile(QAVVimoMovie* movie, QAVVimoMovieFileRef reference, int16_t* resourceID,
                                QString* name, uint32_t flags, bool* dataReferencesChanged);

// A movie serves the thread it is attached to. Attaching one that another thread holds fails (-50).
int16_t QAVVimoGetMovieThreadAttachState(QAVVimoMovie movie, bool* attachedToCurrentThread, bool* attachedToAnyThread);
int16_t QAVVimoAttachMovieToCurrentThread(QAVVimoMovie movie);
int16_t QAVVimoDetachMovieFromCurrentThread(QAVVimoMovie movie);

int32_t QAVVimoGetTrackID(QAVVimoTrack track);
// The media type ('vide', 'soun', 'text', 'm2v ' …); -50 without media.
int16_t QAVVimoGetMediaHandlerDescription(QAVVimoMedia media, uint32_t* mediaType);

// 16.16 fixed point; 0 stands still.
void QAVVimoSetMovieRate(QAVVimoMovie movie, int32_t rate);
int32_t QAVVimoGetMovieRate(QAVVimoMovie movie);
// Reads the sample times of the movie's visual tracks now, so later calls find them in memory.
int16_t QAVVimoLoadMovieIntoRam(QAVVimoMovie movie, int64_t time, int64_t duration, uint32_t flags);

// The start of the next visual sample after `time` (rate > 0) or before it (rate < 0), strictly
// unless kQAVVimoNextTimeEdgeOK; -1 when there is none. With kQAVVimoNextTimeSyncSample alone, of the
// next key frame (a sample decoding can start from) instead. Media types 0 or a list of them ('vide' …).
// The movie form counts in movie time over its enabled visual tracks, the media form in media time.
int64_t QAVVimoGetMovieNextInterestingTime(QAVVimoMovie movie, uint32_t flags, const std::vector<uint32_t>& mediaTypes,
                                           int64_t time, int32_t rate);
int64_t QAVVimoGetMediaNextInterestingTime(QAVVimoMedia media, uint32_t flags, int64_t time, int32_t rate);
