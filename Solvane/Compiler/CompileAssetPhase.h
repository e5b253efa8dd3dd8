// The steps of a build that deal with the project's used assets, shared by the DVD-Video and the
// HD DVD controllers: the opening lines of the pre-compile step, the parsing of what is not parsed
// yet, the encode-and-parse step with the encoder's results turned into status codes, the wait
// for an asset that another thread still parses, and the angles' video streams a title takes.
#pragma once

#include "Compiler/TitleRateCheck.h"
#include "Support/CDVDProgressManager.h"

#include <chrono>
#include <cstdint>
#include <functional>

class CDVDCompileMessenger;
class QString;
class DVDAsset;
class DVDVideoAsset;
class DVDVirtualVideoAsset;
class DVDCompileProject;
enum _EAssetProcessState : int32_t;

namespace CompileAssetPhase {

using ProgressCallback = int16_t (*)(_EAssetProcessState state, float percent);

constexpr uint32_t COMP_INIT_LOG_MSG = 0x41030001u;
constexpr uint32_t COMP_BUILD_CANCELLED_LOG_MSG = 0x41030008u;
constexpr uint32_t COMP_ENCODING_LOG_MSG = 0x41030010u;
constexpr uint32_t COMP_PARSING_LOG_MSG = 0x41030011u;
constexpr uint32_t COMP_MISSING_ASSETS = 0xC1030023u;
constexpr uint32_t PARSING_ERR = 0xC1070003u;
constexpr uint32_t ENCODER_GENERAL_ERROR = 0xC10200A6u;
constexpr uint32_t ENCODER_DISK_FULL_ERROR = 0xC10200A7u;
constexpr uint32_t COMP_VIDEO_FORMAT_MISMATCH = 0xC1030020u;
// MPEG video whose aspect ratio is not its track's (a source replaced by one of the other shape).
constexpr uint32_t COMP_VIDEO_SHAPE_MISMATCH = 0xC1030050u;

// The encoder's answers that have a status of their own.
constexpr int32_t kEncodeCancelled = -128;
constexpr int32_t kEncodeDiskFull = -34;

// COMP_INIT_LOG_MSG, then the localised "Beginning_Precompile_Project_Named" line with the disc name
// when the bundle has one.
void SendBeginning(DVDCompileProject& project, CDVDCompileMessenger& messenger);

// Looks afresh for every file the build will read: 0 when all are there; else logs each missing file
// with what uses it (the first one's path becomes the supplemental string) and answers
// COMP_MISSING_ASSETS, before anything waits for a parse that could never end.
uint32_t RefuseMissingFiles(DVDCompileProject& project, CDVDCompileMessenger& messenger);

// Parses the used assets: 0; PARSING_ERR when the project reports a parser error (each file that
// could not be parsed logged with what uses it, the first one's path the supplemental string); else
// the parse was stopped (COMP_BUILD_CANCELLED_LOG_MSG).
uint32_t ParseUsedAssets(DVDCompileProject& project, CDVDCompileMessenger& messenger, ProgressCallback callback);

// The encoder's non-zero result as a status: cancelled, disk full, or a general encoder failure;
// extraCode maps the results a build tells apart besides those (0: none).
uint32_t EncodeStatus(int32_t result, const std::function<uint32_t(int32_t)>& extraCode = {});

// The encode-and-parse step: when needsEncode, reports the encoding phase, logs it and encodes with
// callback (a failure names the file concerned as the supplemental string); then, unless every used
// asset is parsed, reports the parsing phase, logs it and parses without progress.
uint32_t EncodeAndParse(DVDCompileProject& project, CDVDCompileMessenger& messenger, bool needsEncode,
                        ProgressCallback callback, const std::function<void(EProgressPhaseType)>& reportPhase,
                        const std::function<uint32_t(int32_t)>& extraCode = {});

// Warn in the build log of damage in the media the build takes as it is: the pictures the parse of
// a video asset marked damaged, the AC-3 frames of an audio stream's clips that lack their sync word
// or whose checksums are wrong. One line a run of damaged pictures or frames, naming the asset and
// the time from its start; at most kDamageLinesPerAsset of them an asset, then one line of how many
// more places there are. Nothing stops: players show the damage as it is.
constexpr int kDamageLinesPerAsset = 10;
void WarnOfVideoDamage(DVDCompileProject& project, DVDOID assetID, DVDAsset& video);
void WarnOfAudioDamage(DVDCompileProject& project, DVDOID stream);
// The error line of a source file that ran out (or could not be read) before the multiplexer had
// what its parse promised: the file, and the title's time (27 MHz ticks) it was needed for. Also the
// build's supplemental string.
void ReportShortSourceRead(DVDCompileProject& project, CDVDCompileMessenger& messenger, const QString& file,
                           uint64_t time);

// The error line of a multiplexing session that failed with a reason its code does not give (out of
// memory, ...): what it multiplexed (a track's name), the VOB file it wrote and why. Nothing when why
// is empty.
void ReportMuxerFailure(DVDCompileProject& project, const QString& what, const QString& file, const QString& why);

// The build log's line for a subpicture unit a multiplexer could not bring in before its time
// (LATE_SUBPICTURE, Muxer/MuxerDefs.h): the title, the subtitle stream (1-32), the time (90 kHz from
// the title's start) and the cause. The supplemental strings are cleared: they belong to no object
// of this failure.
void ReportLateSubPicture(DVDCompileProject& project, CDVDCompileMessenger& messenger, const QString& title,
                          uint32_t stream, uint64_t time90, uint32_t cause);

// The build log's line for a picture whose data a multiplexer could not bring to the video decoder in
// time (VIDEO_BITRATE_TOO_HIGH): the title, the angle (1-9), the picture's time (27 MHz from the
// title's first picture) and, for a picture larger than the decoder's buffer, its size (else 0). The
// supplemental strings are cleared.
void ReportLateVideo(DVDCompileProject& project, CDVDCompileMessenger& messenger, const QString& title,
                     uint32_t angle, uint64_t time, uint64_t oversizeBytes);

// The build log's line for a title whose subtitles cannot arrive in time beside its video and audio
// (TitleRateCheck's verdict): the title, what is due by when and what it needs, what the angle's
// share of the disc carries, and the video rate at which it would fit (or that none does). The
// supplemental strings are cleared.
struct TitleRates {
    uint32_t angles = 1;
    double videoBitRate = 0;
    uint32_t audioStreams = 0;
    double audioBitRate = 0; // all streams together
};
void ReportShortTitleRate(DVDCompileProject& project, CDVDCompileMessenger& messenger, const QString& title,
                          const TitleRates& rates, const TitleRateCheck::Verdict& verdict);

// The build log's line for a subtitle of a title's first cell shown later than its cue (DELAYED_SUBPICTURE,
// Muxer/MuxerDefs.h): the title, the subtitle stream (1-32), the cue and the delay (90 kHz) and the
// picture's length (90 kHz), for the delay in pictures.
void ReportDelayedSubPicture(DVDCompileProject& project, const QString& title, uint32_t stream, uint64_t time90,
                             uint64_t delay90, uint32_t frameTicks90);

// The build log's line for a subtitle whose data went in the chapter before its own and was sent again
// in its own (REPEATED_SUBPICTURE, Muxer/MuxerDefs.h), as ReportDelayedSubPicture; a delay of 0: it
// could not be.
void ReportRepeatedSubPicture(DVDCompileProject& project, const QString& title, uint32_t stream, uint64_t time90,
                              uint64_t delay90, uint32_t frameTicks90);

// The build log's line for a subtitle whose subpicture unit could not be made: the title, the
// subtitle stream (1-32), the time (27 MHz from the title's start), the picture file (empty for a
// text subtitle) and whether no line of its picture was left to code (its first lines at the top of
// the frame are passed over).
void ReportUnmadeSubPicture(const DVDCompileProject& project, const QString& title, uint32_t stream,
                            uint64_t time, const QString& file, bool noLinesLeft);

// What a title's information file states of its pictures.
struct StatedPictures {
    int32_t width = 0;
    int32_t height = 0;
    bool wide = false; // 16:9, else 4:3
};
// Video goes into a title as it is, on either disc: 0 when the track's clip of this video asset has
// the pictures the title states; else COMP_VIDEO_FORMAT_MISMATCH (another picture size) or
// COMP_VIDEO_SHAPE_MISMATCH (MPEG video of the other shape), with the asset's name and what differs,
// naming the track, as the supplemental strings.
uint32_t RefuseVideoOfAnotherForm(DVDCompileProject& project, CDVDCompileMessenger& messenger, DVDOID track,
                                  DVDOID assetID, const DVDVideoAsset& video, const StatedPictures& stated);

constexpr uint32_t COMP_NO_VIDEO_IN_1ST_TRACK_ERR = 0xC1030016u;
constexpr uint32_t COMP_VIDEO_NOT_CONTIGUOUS = 0xC103001Au;
constexpr uint32_t COMP_INVALID_VIDEO_ASSET = 0xC1030032u;

// The video streams of a track's angles, offered in the angles' order with their continuity (0
// contiguous, 1 no video, 2 with gaps, 3 not contiguous) and length, as both movie compiles take
// them: the first must have video and no gaps; a later one must not be discontiguous, is left out
// when it has no video, and makes the angles mixed when it has gaps or another length than the first.
class AngleStreams {
public:
    // Whether the stream goes into the title (false: it is left out); a stream the title cannot have
    // throws CStdException with COMP_NO_VIDEO_IN_1ST_TRACK_ERR or COMP_VIDEO_NOT_CONTIGUOUS.
    bool take(uint32_t continuity, uint64_t length);
    // The first stream's length (0 before it).
    uint64_t mainLength() const { return m_mainLength; }
    bool mixed() const { return m_mixed; }
    // A stream shorter than the first holds its angle's last picture until the first ends (a still
    // expansion appended); throws CStdException with COMP_INVALID_VIDEO_ASSET when it cannot be.
    void holdToMainLength(DVDVirtualVideoAsset& angle, uint64_t length) const;

private:
    bool m_first = true;
    uint64_t m_mainLength = 0;
    bool m_mixed = false;
};

// Waits for another thread's parse of the asset, looking every 50 ms: 0 once it is parsed;
// COMP_BUILD_CANCELLED_LOG_MSG as soon as stopRequested answers true; PARSING_ERR, naming the asset's
// file as the supplemental string, once limit has passed without the parse ending.
uint32_t WaitForParse(const DVDAsset& asset, CDVDCompileMessenger& messenger,
                      const std::function<bool()>& stopRequested, std::chrono::milliseconds limit);

} // namespace CompileAssetPhase
