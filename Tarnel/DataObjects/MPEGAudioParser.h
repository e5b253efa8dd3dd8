// The frame parser of MPEG-1 layer II audio at 48 kHz: one call of parseAU reads one frame header,
// checks it and writes the frame's descriptor into the audio parse-info record. The first frame may
// follow leading bytes; every later frame must start where the one before it ended.
#pragma once

#include "DataObjects/AccessUnit.h"

#include <cstdint>
#include <memory>

class AudioInfoRecord;

// Status codes of the audio frame parser.
enum : int32_t {
    kMPEGAudioNotLayerII48k = int32_t(0x8000100A), // no valid first frame
    kMPEGAudioBadLaterFrame = int32_t(0x8000110A), // a later frame is invalid or truncated
    kMPEGAudioStreamFinished = int32_t(0x80001107),
};

// The fields of one MPEG-1 audio frame header (four bytes, big-endian).
struct MPEGAudioFrameHeader {
    uint32_t sync = 0;
    uint32_t id = 0;
    uint32_t layer = 0; // the coded value: 3 layer I, 2 layer II, 1 layer III
    uint32_t protection = 0;
    uint32_t bitRateIndex = 0;
    uint32_t sampleRateIndex = 0;
    uint32_t padding = 0;
    uint32_t mode = 0;

    static MPEGAudioFrameHeader fromBytes(const uint8_t bytes[4]);
    // Sync, MPEG-1, layer II, a bit-rate index of 1 to 14 and 48 kHz.
    bool isLayerII48k() const;
    // The layer II rate of the index in bit/s; 0 for the free-format index 0 and the forbidden 15.
    static uint32_t layerIIBitRate(uint32_t index);
    // 44100, 48000 or 32000; 0 for the reserved index.
    static uint32_t sampleRate(uint32_t index);
};

class MPEGAudioParser : public BaseParser {
public:
    static constexpr uint64_t kFrameDuration = 648000; // 1152 samples at 48 kHz in 27 MHz ticks

    MPEGAudioParser(std::shared_ptr<BitStream> bs, std::shared_ptr<AudioInfoRecord> record);
    // None without a record.
    static std::shared_ptr<MPEGAudioParser> parserFromBitStreamWithInfoRecord(std::shared_ptr<BitStream> bs,
                                                                              std::shared_ptr<AudioInfoRecord> record);

    // 0 after a frame (call again), 0x80001107 when the last frame ends at the end of the stream,
    // 0x8000100A when no valid first frame is found, 0x8000110A when a later frame is bad or cut off
    // (the cut frame is not recorded); a write failure of the record as it is. A finished parser
    // answers 0.
    int32_t parseAU() override;
    uint64_t getNumFrames() const { return m_NumFrames; }
    uint64_t streamStartOffset() const { return m_StartOffset; }

private:
    std::shared_ptr<AudioInfoRecord> m_Record;
    bool m_Parsed = false;
    bool m_FoundStart = false;
    uint64_t m_StartOffset = 0;
    uint64_t m_NumFrames = 0;
    uint64_t m_Position = 0;
    uint64_t m_PrevOffset = 0;
    uint64_t m_PrevPTS = 0;
};
