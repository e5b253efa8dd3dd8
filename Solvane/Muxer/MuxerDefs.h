// What the standard-definition multiplexer, its VOB writer and the compiler that drives them share:
// the status codes they return or throw, the fed-item record, the PCI record and the limits.
//
// Times inside the multiplexer are 27 MHz counts; times in packets and navigation records are
// 90 kHz counts (the 27 MHz time divided by 300).
#pragma once

#include <cstdint>

// ---- Status codes ----
constexpr int32_t EOF_ERR = int32_t(0xC1010001);
constexpr int32_t VIDEO_BITRATE_TOO_HIGH = int32_t(0xC1070004);
constexpr int32_t INVALID_PARAMFILE_ERR = int32_t(0xC1070006);
constexpr int32_t INVALID_FILE_POS_ERR = int32_t(0xC1070007);
constexpr int32_t INVALID_SETTING_ERR = int32_t(0xC107000B);
constexpr int32_t VIDEO_INPUTFILE_READ_ERR = int32_t(0xC107000C);
constexpr int32_t AUDIO_INPUTFILE_READ_ERR = int32_t(0xC107000D);
constexpr int32_t INVALID_PACK_PACKET_SIZE_ERR = int32_t(0xC1070010);
constexpr int32_t SEQHDR_DUPLICATION_ERR = int32_t(0xC1070011);
constexpr int32_t INVALID_FRAME_RATE = int32_t(0xC1070014);
constexpr int32_t MUX_BITRATE_TOO_HIGH = int32_t(0xC1070017);
constexpr int32_t INVALID_AUDIO_VOBUID_ERR = int32_t(0xC1070018);
constexpr int32_t CAN_T_DETERMINE_VOBU_LENGTH_ERR = int32_t(0xC1070019);
constexpr int32_t PCM_BYTE_SWAP_ERR = int32_t(0xC107001A);
constexpr int32_t INVALID_VOBU_DURATION_ERROR = int32_t(0xC1070025);
constexpr int32_t VTS_MGR_VOB_1GB_LIMIT_ERR = int32_t(0xC1070030);
constexpr int32_t MCA_INCOMPATABLE_VOBU_ERR = int32_t(0xC1070031);
constexpr int32_t MCA_MUX_BITRATE_TOO_HIGH = int32_t(0xC1070033);
constexpr int32_t MUXER_INTERNAL_ERROR = int32_t(0xC107006B);
constexpr int32_t VTS_MGR_VOB_9GB_LIMIT_ERR = int32_t(0xC107006C);
constexpr int32_t SUBTITLE_MUXING_TIMED_OUT_ERR = int32_t(0xC10A000D);
constexpr int32_t MEDIA_NOT_SUPPORTED_ERR = int32_t(0xC10B0002);
constexpr int32_t NOT_IMPLEMENTED_ERR = int32_t(0xC10C0001);
constexpr int32_t OBJECT_CREATION_ERR = int32_t(0xC10C0002);
constexpr int32_t GENERAL_ERR = int32_t(0xC10C0003);
constexpr int32_t INVALID_PTR_ERR = int32_t(0xC10C0004);
constexpr int32_t OBJECT_NOT_FOUND_ERR = int32_t(0xC10C0006);
constexpr int32_t BUFFER_UNDERFLOW_DUE_TO_HIGH_BITRATE = int32_t(0x8107006B); // a warning

// Plain results of the attach and start calls (not status codes).
constexpr int32_t kMuxerInputWhileRunning = 170; // an input attached while a mux session runs
constexpr int32_t kMuxerAlreadyStarted = 21;     // a second Mux before Stop

// The file layer's codes that the VOB writer throws as they are.
constexpr int32_t kVOBWriteError = 29;   // short write, or the next VOB file could not be made
constexpr int32_t kVOBPathNoDigit = 123; // the output path has no digit before ".VOB"

// ---- Limits ----
constexpr uint16_t MAX_NUM_ANGLES = 9;
constexpr uint16_t MAX_NUM_AUDIO = 8;
constexpr uint16_t MAX_NUM_SUBPIC = 32;
constexpr uint32_t kNumCellNumbers = 256;

constexpr uint32_t kPackSize = 2048;
// The system header of a DVD-Video navigation pack: rate_bound 25200, audio_bound (byte 9, bits 5..2)
// 0 until the stream count is known, both lock flags, video_bound 1, and the buffer bounds of all
// video (232 KiB), all audio (4 KiB), private stream 1 (58 KiB) and 2 (2 KiB).
inline constexpr uint8_t kNavPackSystemHeaderSD[24] = {0x00, 0x00, 0x01, 0xBB, 0x00, 0x12, 0x80, 0xC4,
                                                       0xE1, 0x00, 0xE1, 0x7F, 0xB9, 0xE0, 0xE8, 0xB8,
                                                       0xC0, 0x20, 0xBD, 0xE0, 0x3A, 0xBF, 0xE0, 0x02};
constexpr uint64_t kNoPausePos = 0x7FFFFFFFFFFFFFFFull;
constexpr uint64_t kNoSubPicTime = 0x00DA740DA740DA10ull;

// ---- Records ----

// The DVD-Video PCI record of a navigation pack, kept as its 979 disc bytes (big-endian fields).
struct PCI_STRUCT {
    uint8_t bytes[979];
};
static_assert(sizeof(PCI_STRUCT) == 979);

// One fed item: a subpicture unit or a PCI record.
struct AUX_DATA_FEED_STRUCT {
    uint32_t streamNum = 0;    // subpicture stream 0-31 in the low byte; 0 for PCI records
    uint64_t time = 0;         // 27 MHz as fed; 90 kHz in the multiplexer's copy of a subpicture unit
    uint32_t dataSize = 0;     // payload bytes
    uint8_t* data = nullptr;   // the payload (a subpicture unit or a PCI_STRUCT)
    uint32_t writtenBytes = 0; // 0 from every feeder; the VOB writer counts the unit's bytes written
    uint32_t reserved = 0;     // 0 from every feeder
    uint32_t programNum = 0;   // 1-based program (cell) the item belongs to; low 16 bits read
    uint32_t userWord = 0;     // copied unchanged
    // The multiplexer's own copy, in its cell, of a unit whose packs went in the cell before (none is
    // copied again). It takes only room no other unit wants (no priority until it has begun), and its
    // time, from `time` on, is set as its first pack goes; `copiedTime` is the unit's own (90 kHz).
    bool chapterRepeat = false;
    uint64_t copiedTime = 0;
};

namespace MuxerPackRules {

// The bytes of the units each stream's decoder buffer holds (written, waiting for their time) and the
// earliest of their times, kept as the units come and go, so that asking whether a unit fits, or
// whether any is due, does not walk every waiting unit. The caller sets firstTime again when it
// removes units.
struct SubPicWaitingBytes {
    uint64_t bytes[32] = {};
    uint64_t firstTime = UINT64_MAX;
    void add(const AUX_DATA_FEED_STRUCT& unit)
    {
        bytes[unit.streamNum & 31] += unit.dataSize;
        if (unit.time < firstTime)
            firstTime = unit.time;
    }
    void remove(const AUX_DATA_FEED_STRUCT& unit)
    {
        uint64_t& held = bytes[unit.streamNum & 31];
        held -= held < unit.dataSize ? held : unit.dataSize;
    }
    void clear()
    {
        for (uint64_t& held : bytes)
            held = 0;
        firstTime = UINT64_MAX;
    }
};

} // namespace MuxerPackRules

// A subpicture unit the multiplex could not bring in whole before its time (the multiplexer keeps the
// first one, for the build's message): its stream (0-31), its time (90 kHz from the program's start,
// as fed) and why.
struct LATE_SUBPICTURE {
    enum Cause : uint8_t {
        kNone = 0,
        kRate,      // the packs due by its time exceed what the multiplex carries beside the other streams
        kCellStart, // its cell begins too shortly before it for its packs
        kBuffer,    // its stream's decoder buffer still holds the stream's earlier units
    };
    Cause cause = kNone;
    uint8_t stream = 0;
    uint64_t time90 = 0;
};

// A subpicture unit of the title's first cell shown later than its cue, because no earlier part of the
// title exists to carry its packs ahead of it: its stream (0-31), its cue (90 kHz from the program's
// start, as fed) and the delay (90 kHz, whole pictures).
struct DELAYED_SUBPICTURE {
    uint8_t stream = 0;
    uint64_t time90 = 0;
    uint64_t delay90 = 0;
};

// A subpicture unit of a cell whose packs went in the cell before, where playback that starts at the
// cell does not read them: its stream (0-31), its cue (90 kHz from the program's start, as fed) and
// the delay (90 kHz, whole pictures) of the copy sent in its own cell, 0 when none could be (its
// display ends before the copy could arrive).
struct REPEATED_SUBPICTURE {
    uint8_t stream = 0;
    uint64_t time90 = 0;
    uint64_t delay90 = 0;
};

// Module states of the multiplexer.
enum tModuleStatus : int32_t {
    kModuleStatusNone = 0,
    kModuleStatusRunning = 1,
    kModuleStatusFinished = 2,
    kModuleStatusStopped = 3, // ended by Stop: the stream ends where the stop found it
    kModuleStatusInitialized = 4,
    kModuleStatusFailed = 5,
    kModuleStatusWaitingForSubPic = 6,
};

// Analogue-protection level of a cell.
enum EMacrovisionLevel : uint8_t {
    kMacrovisionOff = 0,
};
