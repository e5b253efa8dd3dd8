// The outside face of the MPEG-2 video encoder: the facade, the client callbacks and the records that
// cross the boundary. Standard C++ only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace M2V {

class EncoderParams;
class EncoderImpl;

enum WhichPass : int { kSinglePass = 0, kFirstPass = 1, kSecondPass = 2 };

// Every failure of the encoder leaves the facade as one of these, thrown by value.
class Exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    virtual ~Exception() = default;
    virtual const char* what() const { return message_.c_str(); }
    virtual const std::string& string() const { return message_; }

private:
    std::string message_;
};

// Pixel formats the encoder imports ("r408", "2vuy", "Y420").
constexpr uint32_t kPixelFormat_r408 = 0x72343038;
constexpr uint32_t kPixelFormat_2vuy = 0x32767579;
constexpr uint32_t kPixelFormat_Y420 = 0x59343230;

struct SourceFrame {
    const void* baseAddress = nullptr;
    int32_t rowBytes = 0;
    uint32_t pixelFormat = 0;
    bool topFieldFirst = true;
};

// One index word each, stored big-endian.
struct GOPIndexInfo {
    uint8_t bytes[4] = {0, 0, 0, 0};
    uint32_t word() const { return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]; }
    void setWord(uint32_t w) { bytes[0] = uint8_t(w >> 24); bytes[1] = uint8_t(w >> 16); bytes[2] = uint8_t(w >> 8); bytes[3] = uint8_t(w); }
    // Byte length of the sequence header that opened the GOP (from the header size code).
    unsigned sequenceHdrSize() const;
};
struct FrameIndexInfo {
    uint8_t bytes[4] = {0, 0, 0, 0};
    uint32_t word() const { return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]; }
    void setWord(uint32_t w) { bytes[0] = uint8_t(w >> 24); bytes[1] = uint8_t(w >> 16); bytes[2] = uint8_t(w >> 8); bytes[3] = uint8_t(w); }
};

struct EncodedData {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    int32_t bitRate = 0;
    int32_t pictureCount = 0;
    bool startsAtMarker = false;
    double vbvStartFullness = 0;
    double vbvEndFullness = 0;
    uint32_t timeCode = 0;
    const GOPIndexInfo* gopIndexInfo = nullptr;
    const FrameIndexInfo* frameIndexInfo = nullptr;
};

// Marker names are shared, immutable strings; a copy keeps the name alive.
using MarkerName = std::shared_ptr<const std::string>;

struct MarkerInfo {
    uint32_t kind = 0;
    uint32_t frame = 0;
    uint32_t flags = 0;
    uint64_t time = ~uint64_t(0);
    MarkerName name;
};
using Marker = MarkerInfo;

struct AudioParams {
    uint32_t sampleRate = 48000;
    uint32_t channels = 2;
    int32_t bitRate = 128000;
};

struct GetAudioSamplesParams {
    uint32_t reserved[4] = {0, 0, 0, 0};
    uint32_t samplesReturned = 0;
};

class EncoderClient {
public:
    virtual ~EncoderClient() = default;
    virtual int sendProgress(int codedIndex, int frameCount) { return 0; }
    virtual int getAudioSamples(GetAudioSamplesParams& params) { params.samplesReturned = 0; return 0; }
    virtual int writeEncodedData(const EncodedData& data) { return 0; }
    virtual void writeSequenceIndexInfo(unsigned long size, unsigned char* bytes) {}
    virtual void writeEachGOPIndexInfo(const GOPIndexInfo* gop, const FrameIndexInfo* frames) {}
    virtual void logMessage(int level, const char* format, ...);
};

// Opaque stand-in for the platform dictionaries of resumable encodes; the encoder keeps no state in them.
struct StateDictionary;

class Encoder {
public:
    Encoder(EncoderClient& client, const EncoderParams& params);
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    static const char* version();

    void beginPass(WhichPass pass, long frameCount);
    void encodeFrame(const SourceFrame& frame);
    int flushFrames();
    void endPass();
    void saveState(StateDictionary* dictionary);
    void restoreState(const StateDictionary* dictionary);
    int encodeSingleProgressiveFrame(const SourceFrame& frame, unsigned long maxBytes);

    // Read-only access for tests and tools: the implementation behind the facade.
    EncoderImpl& impl() { return *impl_; }

private:
    EncoderImpl* impl_;
};

} // namespace M2V
