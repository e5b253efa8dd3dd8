// Audio streams whose access units do not follow each other in their file (a container with
// headers between frames, a frame list with gaps): the multiplexer queues one source range per such
// unit, and the VOB writers read a pack's audio bytes through that queue. Shared by the DVD-Video
// writer and the HD copy's writer.
#pragma once

#include <cstdint>
#include <deque>

class DVDAsset;

// A source range of the audio reader.
struct OffsetSizePair {
    uint64_t offset = 0;
    uint32_t size = 0;
};

// Reads count bytes through the queue: whole ranges are read and dropped while the rest is larger,
// the last range is shortened (or dropped when used up). srcPos is the stream's source position; it
// ends at the byte after the last read (or at the next range's start). A range that starts before
// the source position, an empty queue or range, or ranges out of order fail with
// MUXER_INTERNAL_ERROR; a short read, or a queue left empty before the stream's end (allowEmpty
// clear), with AUDIO_INPUTFILE_READ_ERR. The queue owns its ranges (delete).
void ReadAudioThroughGapList(std::deque<OffsetSizePair*>& queue, DVDAsset* asset, uint64_t& srcPos,
                             uint8_t* destination, uint32_t count, bool allowEmpty, const char* sourceName);
