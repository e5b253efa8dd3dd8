// AC-3 (ATSC A/52) syncframes: header information, the frame's two CRC-16 runs, and decoding of one
// frame whose six audio blocks are then served one at a time, 256 samples per channel, as doubles
// in the range -1 to 1. Frames are handed over in stream byte order (beginning with the bytes 0B 77).
// Callers never see FFmpeg.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Platform {

struct AC3FrameInfo {
    enum Status { Ok = 0, NoSyncWord = 1, BadSampleRate = 2, BadDataRate = 3, UnsupportedBitstream = 4, Other = 5 };
    Status status = Other;
    uint32_t frameWords = 0;  // 16-bit words in the frame
    uint32_t crc1Words = 0;   // words after the sync word that the first CRC covers (5/8 of the frame, less 1)
    uint32_t sampleRate = 0;
    uint8_t bitstreamId = 0;
    uint8_t bitstreamMode = 0;
    uint8_t codingMode = 0;   // acmod
    bool lfe = false;
};

// Reads the header from the first bytes of a frame (at least 8). Nothing is decoded.
AC3FrameInfo parseAC3Header(const uint8_t* frame, size_t size);

// The A/52 CRC-16 (x^16 + x^15 + x^2 + 1) over `size` bytes in stream order, continuing from
// `registerIn`; an intact run that ends with its CRC word gives 0.
uint16_t ac3Crc(uint16_t registerIn, const uint8_t* bytes, size_t size);

class AC3FrameDecoder {
public:
    // What the caller asks of the decoder.
    struct Settings {
        double dynamicRangeScale = 1.0; // how much of the stream's dynamic-range words to apply (0 to 1)
        bool heavyCompression = false;  // the RF-remodulation profile instead of line mode
        // The channels served: the stream's own, or a downmix to two fronts or to the centre alone.
        enum class Downmix { None, Stereo, Mono };
        Downmix downmix = Downmix::Stereo;
    };
    // The channel slots a block is served in.
    enum Channel { LeftFront = 0, Centre = 1, RightFront = 2, LeftRear = 3, RightRear = 4, Subwoofer = 5 };

    // Null, with a reason, when no decoder can be opened.
    static std::unique_ptr<AC3FrameDecoder> create(const Settings& settings, std::string* error);
    ~AC3FrameDecoder();
    AC3FrameDecoder(const AC3FrameDecoder&) = delete;
    AC3FrameDecoder& operator=(const AC3FrameDecoder&) = delete;

    // Decodes one whole frame (stream byte order). False, with a reason, when the decoder refuses it;
    // the blocks then serve silence.
    bool decode(const uint8_t* frame, size_t size, std::string* error);
    // Writes block `block` (0 to 5) of the last decoded frame: 256 samples per channel slot, at
    // destination[slot index + 6 * n] for n = 0..255, where slotIndex[Channel] gives the position
    // of each slot. Slots the stream does not carry get zeros. A single-channel stream is served on
    // both fronts unless a mono downmix was asked for (the centre then carries it).
    void readBlock(int block, double* destination, const uint32_t slotIndex[6]) const;
    uint32_t decodedChannels() const;

private:
    AC3FrameDecoder();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Platform
