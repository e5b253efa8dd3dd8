// What a movie file holds, read once over FFmpeg: its tracks with their time scales, durations, sample
// counts, data sizes and codec codes, and its chapters as one text track. Callers never see FFmpeg.
//
// Time model: a media's scale is its stream's time-base denominator (sound: its sample rate); the
// movie's scale is the first video media's, else the first sound media's. A track's offset is the
// movie time of its first shown sample, counted from the earliest start of all tracks, and its
// duration runs from movie time 0 to its end (offset included), as an edit list with one edit would.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace Platform {

// Four-character codes, first character in the high byte.
constexpr uint32_t fourCC(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint32_t(uint8_t(code[3]));
}

// Platform statuses of the movie calls.
enum MovieStatus : int16_t {
    kMovieNoErr = 0,
    kMovieFileNotFound = -43,
    kMoviePermission = -54,
    kMovieOutOfMemory = -108,
    kMovieDiskFull = -34,
    kMovieInvalidMovie = -2010,
    kMovieUserCancelled = -2019,
    kMovieBadFormat = -2048,
    kMovieNoSound = -2055,
};

struct MovieTextSample {
    int64_t time = 0;     // media time (movie scale)
    int64_t duration = 0; // media time
    QByteArray data;      // 16-bit big-endian length, then the text (UTF-8)
};

struct MovieTrack {
    uint32_t mediaType = 0; // 'vide', 'm2v ', 'm1v ', 'soun', 'text'
    int32_t id = 0;
    bool enabled = false;
    bool chapterTrack = false; // the synthetic chapter track (user data 'kgit' 'chap')
    int32_t mediaTimeScale = 0;
    int64_t mediaDuration = 0;        // display duration, media units
    int64_t mediaDecodeDuration = 0;  // last decode time + its duration, media units
    int64_t offset = 0;               // movie units
    int64_t duration = 0;             // movie units, offset included
    int64_t sampleCount = 0;
    // The frames the container's header gives a video track to show (an .mp4's sample table less the
    // packets its edit list leaves out, an .avi's stream header), or where it gives no count, those its
    // times span at the stream's rate (a Matroska segment's length; a program or transport stream's
    // first and last stamps); 0 where it gives neither: a file cut short or damaged holds fewer that can
    // be read.
    int64_t declaredFrameCount = 0;
    int64_t dataSize = 0;
    int64_t lastDecodeTime = 0;       // decode time of the last sample, media units
    uint32_t codecType = 0;
    int16_t depth = 0;
    // The picture as it is shown, turned by displayTurn: a 1920 x 1080 stream turned a quarter is 1080 wide
    // and 1920 high, and its pixels' shape is turned with it.
    int32_t width = 0;
    int32_t height = 0;
    // The shape of one pixel ('pasp', the stream's sample aspect ratio): 1:1 when the file gives none.
    int32_t pixelAspectH = 1;
    int32_t pixelAspectV = 1;
    // The quarter turn clockwise its pictures are shown at (0, 90, 180, 270: the stream's display matrix);
    // the frame reader turns them so. A track turned a quarter is progressive.
    int16_t displayTurn = 0;
    // The rate the stream declares its frames at: an .avi's frame clock (its stream header's rate: one
    // chunk a tick, an empty chunk a dropped frame); a Matroska (WebM) or QuickTime-family stream's rate
    // where its stamps and its average agree (FFmpeg's r_frame_rate and avg_frame_rate). 0/0 for frames
    // at varying times and for other containers.
    int32_t declaredRateNum = 0;
    int32_t declaredRateDen = 0;
    bool hasDisplayOffsets = false;
    bool decoderExists = false;
    bool can2vuy = false; // a decoder exists and gives 8-bit Y'CbCr without alpha
    bool canY420 = false; // a decoder exists and gives pictures without alpha (converted to 8-bit 4:2:0)
    bool videoRange420 = false; // the stream's pictures are 8-bit 4:2:0 planes in video range (yuv420p)
    bool progressive = false; // the stream says its frames are progressive, or its pictures show it
    // Where the file declares no field order, the order its decoded pictures show: 0 none shown,
    // 1 top field first, 2 bottom field first.
    int8_t fieldOrderShown = 0;
    int32_t channels = 0;
    int32_t sampleRate = 0;
    int streamIndex = -1; // FFmpeg's stream, -1 for the chapter track
    std::vector<MovieTextSample> textSamples;
};

// What a description is read for. Sound: the sound tracks' facts and every track's times, counts and
// sizes, as All gives them; a video track's picture facts (depth, can2vuy, canY420, progressive, pixel
// shape, which of several video tracks is enabled) may then be the header's alone, for the streams'
// probe leaves the video's frames undecoded where the file's sample table gives all the rest.
enum class MovieFacts { All, Sound };

struct MovieDescription {
    QString path;
    MovieFacts facts = MovieFacts::All;
    int32_t timeScale = 0;
    int64_t duration = 0; // movie units: the end of the longest track
    int32_t width = 0;
    int32_t height = 0;
    std::vector<MovieTrack> tracks;
};

// Reads the description of the file (one pass over its packets). Statuses: -43 no such file, -54 not
// readable, -2048 not a movie, -108 out of memory, -2010 other failures; *error says why. A file
// described before and unchanged since (the same file, size and modification and change times, and
// settled two seconds before that description) gives the description kept then, under the path asked for.
// A description kept for the sound alone serves only a later one for the sound.
int16_t describeMovieFile(const QString& path, MovieDescription& out, QString* error = nullptr,
                          MovieFacts facts = MovieFacts::All);

// What FFmpeg reads a file as, for telling a user why it was refused: its container's short name and
// its first sound stream's codec in FFmpeg's names ("ogg", "vorbis"; empty where it reads none), and
// whether it holds a video stream other than a cover picture. False where FFmpeg cannot open the file.
struct MediaKind {
    QString container;
    QString soundCodec;
    bool video = false;
    // Streams of other kinds (subtitles, data, attachments) besides video and sound.
    int otherStreams = 0;
};
bool readMediaKind(const QString& path, MediaKind& out);

// How many descriptions this process has read from files (not those it kept), and forgetting the kept ones.
uint64_t movieDescriptionsRead();
void forgetMovieDescriptions();
// How many readers of this process started from a kept description's probe instead of probing.
uint64_t movieProbesReused();
// How many probes of a file's streams (avformat_find_stream_info) this process has made.
uint64_t movieStreamProbes();

// Progress of a sound export: the fraction done in 16.16 fixed point. A non-zero answer cancels.
using MovieExportProgress = std::function<int16_t(int32_t fraction)>;

// Writes the movie's sound from start for duration (movie units) as an AIFF file of big-endian signed
// 16-bit stereo samples at 48 kHz: every enabled sound track is decoded, converted and mixed (with
// saturation) at its offset, silence elsewhere, exactly duration × 48000 ÷ scale frames. The file is
// created with mode 0666 less the umask. A failure or a cancel (-2019) deletes the file.
int16_t exportMovieSoundToAiff(const MovieDescription& movie, int64_t start, int64_t duration, const QString& outPath,
                               const MovieExportProgress& progress, QString* error = nullptr);

// Our own AIFF writer: COMM right after the form type, then SSND with offset 0 and block size 0.
QByteArray aiffHeader(uint16_t channels, uint32_t frames, uint16_t bits, uint32_t sampleRate);

} // namespace Platform
