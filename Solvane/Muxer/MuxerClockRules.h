// The timing and scheduling rules that the DVD-Video multiplexer and its HD copy share: frame
// durations, the packs a first picture takes and its delivery time, the initial delay, the bit-rate
// budget, the audio slot set-up by coding, the audio decoder buffer walk, the audio push and
// end-of-VOB rules, the byte-clock jumps, the multi-angle watch queue and the wait for a parse.
//
// Each multiplexer keeps its own state; these rules take the values they need and hand back the
// result, so that one rule serves both. Times are 27 MHz counts unless a name says 90 kHz; byte
// counts convert at the mux rate (SCR = bytes × 27,000,000 / rate).
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>

#include "DataObjects/AccessUnit.h"

class DVDAsset;
class DVDAudioAsset;
class MSEvent;
struct _AudioAttributes;

namespace MuxerClockRules {

// ---- Frames and the first picture ----

// Frame duration at 27 MHz and at 90 kHz: the 29.97 band (above 29.9, below 30) gives 900,900 and
// 3003 exactly; any other rate 27,000,000 / rate truncated and that / 300. A rate of 0 or less, or
// one whose frame is shorter than a 90 kHz tick, throws INVALID_FRAME_RATE.
struct FrameTicks {
    uint32_t ticks27 = 0;
    uint32_t ticks90 = 0;
};
FrameTicks FrameTicksOf(double frameRate);
// The frame durations of a run's first video: VIDEO_INPUTFILE_READ_ERR without one,
// INVALID_PARAMFILE_ERR for an asset that is no video whose parse holds its attributes.
FrameTicks FrameTicksOfVideo(DVDAsset* asset);

// The video packs that carry a first picture of `bytes` bytes (its size plus its picture-header
// offset): 2012 bytes go into the first pack and 2025 into every further one. A picture of 2012
// bytes or less takes one pack and leaves no rest.
struct FirstPicturePacks {
    uint64_t packs = 1;
    uint64_t rest = 0; // (bytes - 2012) mod 2025
};
FirstPicturePacks FirstPicturePacksOf(uint64_t bytes);

// The time (27 MHz, truncated) the mux rate takes to deliver such a picture with its navigation
// pack and packet headers: packs × 2048 + rest + 4115 bytes.
uint64_t FirstPictureDeliveryTime(uint64_t bytes, double muxRate);

// The SCR offset by which the first packs arrive before the first picture and audio frame: one
// navigation pack, the first picture's video packs and one pack per audio stream at the mux rate,
// rounded up; with video (frameTicks not 0) rounded up to whole frames and to no less than six.
uint64_t InitialDelay(uint64_t audioStreams, uint64_t videoPacks, double muxRate, uint32_t frameTicks);

// Audio and video bit rates plus 200,000 bit/s of overhead fit into the mux rate (bytes/s).
bool BitRatesFit(uint64_t totalAudioBitRate, uint64_t maxVideoBitRate, double muxRate);

// ---- Audio slots ----

// How an audio slot of a coding is packed.
struct AudioSlotSetup {
    bool known = false;        // a coding the multiplexer packs (MPEG, AC-3, LPCM, DTS, SDDS)
    bool buffered = false;     // the slot gets the 4096-byte buffer and its start offset (all five)
    uint32_t streamCode = 0;   // 0x1C0 MPEG, 0x180 AC-3, 0x1A0 LPCM, 0x188 DTS, 0x190 SDDS
    bool packed = false;       // the packet sizes below apply (all but SDDS)
    uint32_t packetSize = 0;   // audio payload bytes of one pack
    uint32_t payloadMax = 0;   // payload with the private header
    uint16_t privateBytes = 0; // private-stream header bytes per pack
    bool setsSamplesPerFrame = false;
    uint32_t samplesPerFrame = 0;
    int counter = -1;          // sub-stream counter: 0 MPEG, 1 AC-3, 2 LPCM, 3 DTS; -1 none
    bool setsWordSwap = false;
    bool wordSwap = false;
    bool pcm = false;          // linear PCM: samplePerPESPacket is the pack payload
    bool pcm96k = false;
};
AudioSlotSetup AudioSlotSetupOf(const _AudioAttributes& attributes);

// A slot's fields as a multiplexer keeps them (its flags may be bool or byte-wide).
template <class Flag>
struct AudioSlotFields {
    uint32_t& streamCode;
    uint32_t& packetSize;
    uint32_t& payloadMax;
    uint16_t& privateBytes;
    uint32_t& pcmPacketSize;
    uint32_t& samplesPerFrame;
    Flag& wordSwap;
    Flag& pcm96k;
    uint8_t& subStream;
};

// Sets a new slot up by its coding; the sub-stream number is the next of its coding's counter.
template <class Flag>
void ApplyAudioSlotSetup(const AudioSlotSetup& s, AudioSlotFields<Flag> f, uint8_t (&counters)[4])
{
    if (s.known)
        f.streamCode = s.streamCode;
    if (!s.packed)
        return;
    f.packetSize = s.packetSize;
    f.payloadMax = s.payloadMax;
    f.privateBytes = s.privateBytes;
    if (s.pcm)
        f.pcmPacketSize = s.packetSize;
    if (s.setsSamplesPerFrame)
        f.samplesPerFrame = s.samplesPerFrame;
    if (s.setsWordSwap)
        f.wordSwap = Flag(s.wordSwap);
    f.pcm96k = Flag(s.pcm96k);
    f.subStream = counters[s.counter]++;
}

// The first two access units of an audio stream as the initial delay reads them.
struct FirstAudioUnits {
    _AudioAccessUnitDescriptor first;
    bool contiguous = true;  // the units follow each other in the file
    uint32_t auDuration = 0; // PTS distance of the first two units
};
// False when the first unit cannot be read. Units without a PTS distance log the failed condition
// under `source` and throw MUXER_INTERNAL_ERROR. An AC-3 stream that does not start at offset 0
// is read through its gap list.
bool ReadFirstAudioUnits(DVDAudioAsset& audio, FirstAudioUnits& units, const char* source);
// A DTS pack carries whole units only: as many as fit into 2016 bytes (payload + 4 with the header).
uint32_t DTSPacketSizeOf(uint32_t unitSize);

// The room an audio slot's decoder buffer has filled by a time: starting at `level`, the queued
// units (PTS and pack size in step) that are due by `time` and still fit the buffer are added.
template <class PTSList, class SizeList>
uint32_t AudioBufferLevelAt(uint32_t level, uint32_t bufferSize, const PTSList& pts, const SizeList& sizes, double time)
{
    auto s = sizes.begin();
    for (auto p = pts.begin(); p != pts.end() && s != sizes.end(); ++p, ++s) {
        if (time < double(*p) || int64_t(bufferSize) - int64_t(*s) < int64_t(level))
            break;
        level += uint32_t(*s);
    }
    return level;
}

// The whole packs of `payloadMax` bytes that a buffer level holds (a level equal to one pack counts
// none: a pack must leave room for the next unit's start).
uint32_t PacksInLevel(uint32_t level, uint32_t payloadMax);

// The audio unit under the clock, as the push and end-of-VOB rules read it.
struct AudioUnitAtVOBUEnd {
    uint64_t pts = 0;
    uint64_t size = 0;       // bytes of the unit still to pack
    uint32_t auSize = 0;     // size of a whole unit of the stream
    uint32_t auDuration = 0; // PTS distance between units
    uint32_t packetSize = 0; // audio payload of one pack
};

// Whether the unit may still go into a VOBU that ends at vobuEnd: units more than three frames
// before the end always may; from there on not at or after the end, nor when a pack filled from the
// following units would cross it.
bool AudioPushableBefore(const AudioUnitAtVOBUEnd& unit, uint64_t vobuEnd);

// The audio bytes of a stream that belong before `limit` (the VOBU end or the clock, whichever is
// earlier): none for a whole unit that ends after it, the rest of a partly packed one, else the
// unit's rest and every further whole unit that ends by the limit.
uint32_t EndOfVOBAudioPayload(const AudioUnitAtVOBUEnd& unit, double limit);

// ---- The byte clock ----

// Where an angle's byte clock goes when it may jump ahead to byte count `target`: not at all when
// the target is within 4096 bytes (4096 itself counts as within unless lessThan), else to one pack
// before the target's pack, never backwards. Returns the new clock (the old one when it stays).
uint64_t ClockJumpTarget(uint64_t clock, uint64_t target, bool lessThan);

// The longest a picture's data may wait in the video decoder's buffer before its decode time (27 MHz).
constexpr uint64_t kLongestVideoHold = 27000000;

// How long before its decode time an angle other than the main one may send a picture's data before its
// clock jumps (27 MHz): its start offset, or `kLongestVideoHold` where that is longer. The main angle
// places the audio and subpicture packs the other angles replay; a jump of another angle to its start
// offset only leaves its share of the disc unused while its buffer has room, and every angle's next
// interleaved unit begins after the angle that took longest.
constexpr uint64_t AngleVideoHold(uint64_t angleOffset)
{
    return angleOffset > kLongestVideoHold ? angleOffset : kLongestVideoHold;
}

// The clock that lets `packs` audio packs and one more end at byte count `target`: the target less
// (packs + 1) packs, rounded down to a whole pack, when that lies after the clock; else the clock.
uint64_t LastAudioPacksClock(uint64_t clock, uint64_t target, uint32_t packs);

// 90 kHz time that a fed subpicture is keyed under: its 27 MHz time in 90 kHz, rounded up to a
// whole frame.
uint32_t SubPicFeedTime90(uint64_t time27, uint32_t ticks90);

// ---- The multi-angle watch queue (90 kHz time → audio slot below 16, else another mark) ----

// Each multiplexer owns one. Subpicture feeds add marks from the caller's thread while the worker
// adds, reads and drops them, so the queue takes its own lock for every operation; two multiplexers
// running at once never wait on each other's.
class WatchQueue {
public:
    // The first time the byte clock must not jump past: 0 when empty; 5770 ticks before an audio
    // start (0 when that would go below), the time itself for other marks.
    uint32_t Front() const;
    // Adds a mark (a negative time counts as 0); a time already present keeps its entry.
    void Add(double time90, uint32_t value);
    // Drops every mark at or before the 90 kHz time.
    void DropUpTo(uint64_t time90);

private:
    mutable std::mutex m_Mutex;
    std::map<uint32_t, uint32_t> m_Marks; // under m_Mutex
};

// ---- Inputs ----

// Waits for an asset's parse to end (Support/AssetParseWait.h), looking again at most every second:
// true once it is parsed, false when `stop` is set first or the limit passes.
bool WaitForParse(DVDAsset& asset, MSEvent& stop, std::chrono::milliseconds limit);

} // namespace MuxerClockRules
