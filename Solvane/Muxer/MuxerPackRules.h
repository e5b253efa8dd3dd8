// Rules of the pack output that the DVD-Video multiplexer and its HD copy share: the end-code
// record of a video packet, the header bytes in front of a last one-picture GOP, the subtitle gate
// before a picture is read, the queue of audio units that do not follow each other in the file, the
// short last frame of a DTS or linear-PCM stream, the MPEG audio frame that opens a pack at a VOBU's
// end, the frames that begin in a linear-PCM packet, the
// subpicture schedule (when queued units may go, and from when they must) and the caption bytes an
// angle's video packet could not take. Each multiplexer keeps its own state and passes the values in.
#pragma once

#include "Muxer/AudioGapList.h"
#include "Muxer/DVDMuxer.h"
#include "Muxer/MuxerAssert.h"
#include "Muxer/VOBFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace MuxerPackRules {

// Sequence-end status of a picture (bits 27-26 of its userData): an end code to append after it,
// or the stream's own last four bytes (its end code) to blank.
constexpr uint32_t kAppendEndCode = 0x08000000;
constexpr uint32_t kBlankOwnEndCode = 0x04000000;

// MPEG audio at a VOBU boundary: the frame whose time (27 MHz) reaches the oldest of an angle's
// finished VOBU end times begins a pack. The end time is used up whenever a frame reaches it, also
// where that frame begins the next pack anyway, so the frames after it are not held back as well.
// True when the frame reached it.
inline bool TakeReachedVOBUEnd(std::deque<uint64_t>& finishedEnds, uint64_t framePTS)
{
    if (finishedEnds.empty() || finishedEnds.front() == 0 || framePTS < finishedEnds.front())
        return false;
    finishedEnds.pop_front();
    return true;
}

// The packet record of payload video bytes: with an end-code status the last four bytes are the
// code to append (0x1B7) or the source's own to blank (0). A payload under four bytes cannot hold
// them: MUXER_INTERNAL_ERROR.
inline PACK_DATA_ADDR_STRUCT VideoPacketRecord(uint32_t status, uint32_t payload, const char* source)
{
    PACK_DATA_ADDR_STRUCT data{payload, -1, 0, 0};
    if (status == kAppendEndCode || status == kBlankOwnEndCode) {
        const uint32_t nPayload = payload;
        MuxerAssertOrThrow(nPayload >= 4, source);
        data.insert_position = int32_t(payload - 4);
        data.insert_bytes = 4;
        data.insert_data = status == kAppendEndCode ? 0x1B7 : 0;
    }
    return data;
}

// The header bytes a last picture that is a GOP of its own carries in front of its picture header:
// from its sequence header when that lies after the previous picture, else from its GOP header when
// that does, else none.
inline uint64_t LastGOPHeaderBytes(uint64_t picHeaderOffset, uint64_t seqHeaderOffset, uint64_t gopHeaderOffset,
                                   uint64_t prevPicHeaderOffset)
{
    if (seqHeaderOffset > prevPicHeaderOffset)
        return picHeaderOffset - seqHeaderOffset;
    if (gopHeaderOffset > prevPicHeaderOffset)
        return picHeaderOffset - gopHeaderOffset;
    return 0;
}

// The subtitle gate: while needFeeds() holds (asked each time after the wake event is cleared, so
// that a feed arriving meanwhile still ends the wait), the status reads 6 and the worker waits for a
// wake; a wait of `seconds` without one throws SUBTITLE_MUXING_TIMED_OUT_ERR. The status is put
// back after every wake.
template <class Event, class NeedFeeds, class GetStatus, class SetStatus>
void WaitForSubtitleFeeds(Event& wake, NeedFeeds needFeeds, GetStatus getStatus, SetStatus setStatus, double seconds)
{
    for (;;) {
        wake.reset();
        if (!needFeeds())
            return;
        const tModuleStatus entry = getStatus();
        setStatus(kModuleStatusWaitingForSubPic);
        if (!wake.wait(seconds))
            throw CStdException(SUBTITLE_MUXING_TIMED_OUT_ERR);
        setStatus(entry);
    }
}

// A unit of a stream whose units do not follow each other in the file: its range joins the queue,
// which holds the stream's first range already, and must not start before the range queued last.
inline void QueueAudioRange(std::deque<OffsetSizePair*>& pairs, uint64_t offset, uint32_t size, const char* source)
{
    const size_t nQSize = pairs.size();
    MuxerAssertOrThrow(nQSize, source);
    const uint64_t nTest = pairs.back()->offset;
    MuxerAssertOrThrow(offset >= nTest, source);
    pairs.push_back(new OffsetSizePair{offset, size});
}

// The last packet of a stream whose last frame is `incomplete` bytes short of a whole frame of
// frameBytes: the zeros that complete it take that much of the stuffing when it is there; otherwise
// the frame's bytes in the packet are left out (they must all lie in it) and the stream has no short
// frame any more.
inline void FinishShortLastFrame(uint32_t& data, uint32_t& stuffing, uint16_t& incomplete, uint32_t frameBytes,
                                 const char* source)
{
    if (incomplete == 0)
        return;
    if (stuffing >= incomplete) {
        data += incomplete;
        stuffing -= incomplete;
        return;
    }
    const uint32_t nAULength = data;
    const uint32_t nLastAUSize = frameBytes - incomplete;
    MuxerAssertOrThrow(nAULength >= nLastAUSize, source);
    data -= nLastAUSize;
    stuffing += nLastAUSize;
    incomplete = 0;
}

// A linear-PCM packet record begun afresh: the stream's attributes must exist, with channels, a rate
// of 48,000 or 96,000 and 16, 20 or 24 bits per sample (each failure MUXER_INTERNAL_ERROR); the record
// gets the format, the stream, sizes, flags and times, and the caller adds the frame fields. The
// layout is returned with the frame length in samples (80 at 48 kHz, 160 at 96 kHz).
struct LPCMLayout {
    uint32_t channels = 0;
    uint32_t bitsPerSample = 0;
    uint32_t frameSamples = 0;
};

struct LPCMPacketFields {
    uint8_t subStream = 0;
    uint8_t stream = 0;
    uint16_t dataBytes = 0;
    uint16_t stuffing = 0;
    uint8_t vobStart = 0;
    uint8_t endOfStream = 0;
    bool swap = false;
    uint64_t pts = 0;
    uint64_t secondTime = 0;
};

inline LPCMLayout BeginLPCMPacketRecord(AUDIO_PKT_WRITE_FUNC_PARAM_STRUCT& record, const _AudioAttributes* attributes,
                                        const LPCMPacketFields& fields, const char* source)
{
    MuxerAssertOrThrow(attributes, source);
    const uint32_t nChannels = uint32_t(attributes->channels);
    const uint32_t nRate = uint32_t(attributes->sampleRate);
    const uint32_t nBitsPerSample = uint32_t(attributes->bitsPerSample);
    MuxerAssertOrThrow(nChannels, source);
    MuxerAssertOrThrow((nRate == 48000) || (nRate == 96000), source);
    MuxerAssertOrThrow((nBitsPerSample == 16) || (nBitsPerSample == 20) || (nBitsPerSample == 24), source);
    record = AUDIO_PKT_WRITE_FUNC_PARAM_STRUCT{};
    record.streamID = fields.subStream;
    record.streamNum = fields.stream;
    record.channels = uint8_t(nChannels - 1);
    record.sampleFreq = nRate == 96000 ? 1 : 0;
    record.quantization = nBitsPerSample == 16 ? 0 : nBitsPerSample == 20 ? 1 : 2;
    record.dynamicRange = 0x80;
    record.padding = fields.stuffing;
    record.payload = fields.dataBytes;
    record.vobStart = fields.vobStart;
    record.endOfVOB = fields.endOfStream;
    record.swap = fields.swap ? 1 : 0;
    record.pts = double(fields.pts);
    record.secondTime = double(fields.secondTime);
    return {nChannels, nBitsPerSample, nRate == 48000 ? 80u : 160u};
}

// The linear-PCM frames (80 samples per channel at 48 kHz, 160 at 96 kHz) of a packet of dataBytes:
// `samples` per channel in it; `whole` frames begin after the leftOver samples the frame begun
// earlier still needs and end in it; when one does, the first access unit pointer and the samples
// the frame begun last still needs after the packet.
struct LPCMFrameCount {
    uint32_t samples = 0;
    uint32_t whole = 0;
    uint16_t firstAU = 0;
    uint16_t leftOver = 0;
};

inline LPCMFrameCount CountLPCMFrames(uint32_t dataBytes, uint32_t bitsPerSample, uint32_t channels,
                                      uint32_t frameSamples, uint32_t leftOver)
{
    LPCMFrameCount c;
    c.samples = dataBytes / (bitsPerSample / 8) / channels;
    if (c.samples > leftOver)
        c.whole = (c.samples - leftOver) / frameSamples;
    if (c.whole) {
        c.firstAU = uint16_t(leftOver * (bitsPerSample / 8) * channels + 4);
        c.leftOver = uint16_t((frameSamples - (c.samples - leftOver) % frameSamples) % frameSamples);
    }
    return c;
}

// ---- Subpicture scheduling ----
//
// A subpicture unit may reach the stream as soon as its stream's decoder buffer holds it beside the
// units of that stream still waiting for their time; it must have arrived whole by its own time. The
// pack loop writes queued units into slots no video or audio pack wants while the buffer allows, and
// gives them a pack after every video or audio pack once the lead below says the units due by some
// time would otherwise arrive late.

// The decoder buffer of one subpicture stream (the largest unit the standard allows).
constexpr uint32_t kSubPicBufferBytes = 53220;
// Ten packs of one stream take at least this long (27 MHz).
constexpr uint64_t kSubPicTenPackTicks = 1316571;

// The packs a unit of `bytes` takes when none of it is written yet: the first carries 2016 bytes at
// most (2019, less the P-STD extension at a VOB start), every later one 2024; once begun, the rest.
inline uint32_t SubPicPacksLeft(uint32_t bytes, uint32_t written)
{
    if (written >= bytes)
        return 0;
    const uint32_t left = bytes - written;
    if (written)
        return (left + 2023) / 2024;
    return left <= 2016 ? 1u : 1u + (left - 2016 + 2023) / 2024;
}

// The time (90 kHz ticks at muxRate bytes per second) in which `packs` subpicture packs reach the
// stream in the pack loop's worst case: each shares the loop with a video or audio pack (two packs of
// the multiplex); a navigation pack begins a VOBU within every 0.4 s; the stream with the most of
// the packs waits tenPackWaits times for its ten-pack window (the other streams' packs go
// meanwhile); five packs of margin cover the pack in progress when the lead begins.
inline uint64_t SubPicLeadTicks90(uint64_t packs, uint64_t tenPackWaits, double muxRate)
{
    double bytes = double(2 * packs + 5) * 2048.0;
    bytes += (std::floor(bytes / muxRate / 0.4) + 1.0) * 2048.0;
    return uint64_t(std::ceil(bytes * 90000.0 / muxRate + double(tenPackWaits * kSubPicTenPackTicks) / 300.0));
}

// The time (90 kHz) from which the queued units need the pack loop's priority: over every time T of
// the queue (a multimap of 90 kHz time to unit, in time order), T less the lead of every pack not yet
// written of the units due by T; 0 when that lies before 0, noTime for an empty queue. Only the first
// `horizon` units count: the later ones are far enough off to be planned when they come up.
template <class Queue>
uint64_t SubPicUrgentFrom(const Queue& queue, double muxRate, uint64_t noTime, size_t horizon = 512)
{
    uint64_t from = noTime;
    uint64_t packs = 0;
    uint32_t streamPacks[32] = {};
    // The most packs of one stream so far: a stream's count only grows, so its waits are those of
    // the largest count (rather than a look at every stream at every time).
    uint32_t mostPacks = 0;
    size_t counted = 0;
    for (auto it = queue.begin(); it != queue.end() && counted < horizon;) {
        const uint64_t time = it->first;
        bool due = false;
        for (; it != queue.end() && uint64_t(it->first) == time; ++it, ++counted) {
            // A copy for spare room that has not begun has no time yet and asks for no priority.
            if (it->second->chapterRepeat && !it->second->writtenBytes)
                continue;
            due = true;
            const uint32_t p = SubPicPacksLeft(it->second->dataSize, it->second->writtenBytes);
            packs += p;
            uint32_t& n = streamPacks[it->second->streamNum & 31];
            n += p;
            mostPacks = std::max(mostPacks, n);
        }
        if (!due)
            continue;
        const uint64_t waits = mostPacks > 10 ? (mostPacks - 1) / 10 : 0;
        const uint64_t lead = SubPicLeadTicks90(packs, waits, muxRate);
        from = std::min(from, lead >= time ? 0 : time - lead);
    }
    return from;
}

// The earliest time (90 kHz, `time` or whole pictures of `frame` ticks after it) at which `unit`,
// queued at that time with the units of its cell due by then (the queue, a multimap of 90 kHz time to
// unit), can arrive whole when its packs can begin no earlier than `start` on the multiplex's clock,
// on which time 0 falls `origin` ticks after the multiplex's start (the first picture's delay): the
// lead of all those packs (SubPicLeadTicks90, with the ten-pack waits of the stream with the most of
// them) ends by it. Units of other cells do not count.
template <class Queue>
uint32_t SubPicEarliestTime90(const Queue& queue, const AUX_DATA_FEED_STRUCT& unit, uint32_t time, double muxRate,
                              uint32_t frame, uint64_t origin = 0, uint64_t start = 0)
{
    uint64_t at = time;
    for (int round = 0; round < 64; ++round) {
        uint64_t packs = SubPicPacksLeft(unit.dataSize, unit.writtenBytes);
        uint32_t streamPacks[32] = {};
        streamPacks[unit.streamNum & 31] = uint32_t(packs);
        for (auto it = queue.begin(); it != queue.end() && uint64_t(it->first) <= at; ++it) {
            if (it->second->programNum != unit.programNum)
                continue;
            const uint32_t p = SubPicPacksLeft(it->second->dataSize, it->second->writtenBytes);
            packs += p;
            streamPacks[it->second->streamNum & 31] += p;
        }
        const uint32_t most = *std::max_element(std::begin(streamPacks), std::end(streamPacks));
        const uint64_t waits = most > 10 ? (most - 1) / 10 : 0;
        const uint64_t lead = SubPicLeadTicks90(packs, waits, muxRate) + start;
        if (lead <= at + origin)
            break;
        // Whole pictures later than the cue: the units that fall due by the new time count too.
        const uint64_t frames = (lead - origin - time + frame - 1) / frame;
        const uint64_t next = time + frames * frame;
        if (next <= at)
            break;
        at = next;
    }
    return uint32_t(std::min<uint64_t>(at, UINT32_MAX));
}

// Of `carried`, the units of cell `program` sent whole or in part in the cell before, in time order:
// the latest time T (90 kHz) at which they had to go there, because their packs, counted whole, and
// those of the cell's units still queued (`queue`, a multimap of 90 kHz time to unit) due by T need
// more lead (SubPicLeadTicks90) than the cell's start, `start` on the units' clock, leaves before T.
// Those due by T went ahead of the cell for want of time; a later one only because the multiplex had
// room. 0 when none had to.
template <class Queue>
uint64_t SubPicCarriedForTime(const std::vector<const AUX_DATA_FEED_STRUCT*>& carried, const Queue& queue,
                              uint32_t program, uint64_t start, double muxRate)
{
    uint64_t until = 0;
    for (const AUX_DATA_FEED_STRUCT* last : carried) {
        const uint64_t time = last->time;
        uint64_t packs = 0;
        uint32_t streamPacks[32] = {};
        for (const AUX_DATA_FEED_STRUCT* unit : carried) {
            if (unit->time > time)
                continue;
            const uint32_t p = SubPicPacksLeft(unit->dataSize, 0);
            packs += p;
            streamPacks[unit->streamNum & 31] += p;
        }
        for (auto it = queue.begin(); it != queue.end() && uint64_t(it->first) <= time; ++it) {
            const AUX_DATA_FEED_STRUCT& unit = *it->second;
            if (unit.programNum != program || unit.writtenBytes || unit.chapterRepeat)
                continue;
            const uint32_t p = SubPicPacksLeft(unit.dataSize, 0);
            packs += p;
            streamPacks[unit.streamNum & 31] += p;
        }
        const uint32_t most = *std::max_element(std::begin(streamPacks), std::end(streamPacks));
        const uint64_t waits = most > 10 ? (most - 1) / 10 : 0;
        if (time < start + SubPicLeadTicks90(packs, waits, muxRate))
            until = time;
    }
    return until;
}

// Moves the display-control times of a subpicture unit (its `size` bytes at `data`) earlier by
// `shift` ticks of 90 kHz, for a copy of the unit presented that much later: every sequence keeps its
// moment, one that falls before the new time takes place at once. False, and nothing changed, when
// the unit's display ends by the new time (its last sequence stops the display then) or its sequence
// table cannot be read.
inline bool ShiftSubPicDisplayTimes(uint8_t* data, uint32_t size, uint64_t shift)
{
    if (!data || size < 4)
        return false;
    const auto be16 = [data](uint32_t at) { return uint32_t(data[at]) << 8 | data[at + 1]; };
    std::vector<uint32_t> sequences;
    for (uint32_t at = be16(2);;) {
        if (at + 4 > size || sequences.size() > size / 4 ||
            std::find(sequences.begin(), sequences.end(), at) != sequences.end())
            return false;
        sequences.push_back(at);
        const uint32_t next = be16(at + 2);
        if (next == at)
            break;
        at = next;
    }
    // A time counts 1024 ticks: each moment keeps its place to the nearest count.
    const auto moved = [shift](uint32_t count) {
        const uint64_t ticks = uint64_t(count) * 1024;
        return ticks <= shift ? 0u : uint32_t((ticks - shift + 512) / 1024);
    };
    // Whether the last sequence stops the display (its commands up to the end command).
    const uint32_t last = sequences.back();
    bool stops = false;
    for (uint32_t at = last + 4; at < size && data[at] != 0xFF;) {
        static constexpr uint8_t kParams[] = {0, 0, 0, 2, 2, 6, 4};
        const uint8_t code = data[at];
        if (code == 0x02)
            stops = true;
        if (code < 7)
            at += 1u + kParams[code];
        else if (code == 0x07 && at + 3 <= size)
            at += 1u + be16(at + 1);
        else if (code == 0x86)
            at += 9;
        else
            break;
    }
    if (sequences.size() > 1 && stops && moved(be16(last)) == 0)
        return false;
    for (const uint32_t at : sequences) {
        const uint32_t count = moved(be16(at));
        data[at] = uint8_t(count >> 8);
        data[at + 1] = uint8_t(count);
    }
    return true;
}

// Whether the first queued unit may go now by its stream's decoder buffer: the bytes of its stream
// that have arrived and wait for their time (the written units of `waiting`, a sequence of units) and
// the unit together fit the buffer. A unit already begun goes on.
template <class Waiting>
bool SubPicBufferHolds(const Waiting& waiting, const AUX_DATA_FEED_STRUCT& unit)
{
    if (unit.writtenBytes)
        return true;
    uint64_t held = unit.dataSize;
    for (const AUX_DATA_FEED_STRUCT* w : waiting)
        if (w && (w->streamNum & 31) == (unit.streamNum & 31))
            held += w->dataSize;
    return held <= kSubPicBufferBytes;
}

// SubPicBufferHolds over the waiting units' sums.
inline bool SubPicBufferHolds(const SubPicWaitingBytes& waiting, const AUX_DATA_FEED_STRUCT& unit)
{
    if (unit.writtenBytes)
        return true;
    return unit.dataSize + waiting.bytes[unit.streamNum & 31] <= kSubPicBufferBytes;
}

// Whether a unit of cell `unitProgram` may go while cell `program` is written: in its own cell, and,
// with `carry` (playback runs on from the cell into the next), in the cell before its own.
inline bool SubPicMayGoIn(uint32_t unitProgram, uint32_t program, bool carry)
{
    return unitProgram == program || (carry && unitProgram == program + 1);
}

// The unit whose next pack goes now: the first of the queue (in time order, among the first
// `horizon`) that may go in `program` (SubPicMayGoIn), whose stream's decoder buffer holds it
// (SubPicBufferHolds) and whose stream's ten-pack window allows a pack (rateAllows(stream)); a copy
// for spare room that has not begun only with `spare`; queue.end() when none may. A unit whose stream
// must wait so lets the other streams' units go meanwhile.
template <class Queue, class Waiting, class RateAllows>
typename Queue::const_iterator NextSubPicUnit(const Queue& queue, const Waiting& waiting, uint32_t program,
                                              RateAllows&& rateAllows, size_t horizon = 64, bool carry = false,
                                              bool spare = true)
{
    size_t looked = 0;
    for (auto it = queue.begin(); it != queue.end() && looked < horizon; ++it, ++looked) {
        const AUX_DATA_FEED_STRUCT& unit = *it->second;
        if (!SubPicMayGoIn(unit.programNum, program, carry))
            continue;
        if (!spare && unit.chapterRepeat && !unit.writtenBytes)
            continue;
        if (SubPicBufferHolds(waiting, unit) && rateAllows(uint8_t(unit.streamNum & 0xFF)))
            return it;
    }
    return queue.end();
}

// Caption bytes that did not fit the video packet of their picture open the angle's next video
// packet: the angle keeps them in buffer (size bytes, from the C allocator).
// Keeps count bytes as the angle's left over in place of any it had (none when count is 0).
inline void KeepCaptionLeftOver(uint8_t*& buffer, uint32_t& size, const uint8_t* bytes, uint32_t count,
                                const char* source)
{
    std::free(buffer);
    buffer = nullptr;
    size = 0;
    if (!count)
        return;
    buffer = static_cast<uint8_t*>(std::malloc(count));
    MuxerAssertOrThrow(buffer, source);
    std::memcpy(buffer, bytes, count);
    size = count;
}

// Copies as many of the left-over bytes as the packet's room holds into the packet at n (n grows and
// room shrinks by as many); those that do not fit stay left over.
inline void TakeCaptionLeftOver(uint8_t*& buffer, uint32_t& size, uint8_t* packet, uint32_t& n, uint32_t& room,
                                const char* source)
{
    if (!buffer || !size)
        return;
    if (room < size) {
        std::memcpy(packet + n, buffer, room);
        n += room;
        const uint32_t rest = size - room;
        auto* kept = static_cast<uint8_t*>(std::malloc(rest));
        MuxerAssertOrThrow(kept, source);
        std::memcpy(kept, buffer + room, rest);
        std::free(buffer);
        buffer = kept;
        size = rest;
        room = 0;
    } else {
        std::memcpy(packet + n, buffer, size);
        n += size;
        room -= size;
        std::free(buffer);
        buffer = nullptr;
        size = 0;
    }
}

} // namespace MuxerPackRules
