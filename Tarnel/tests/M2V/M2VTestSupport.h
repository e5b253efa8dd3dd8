// Helpers of the encoder tests: media made at test time with ffmpeg, a capturing client, decoding.
#pragma once

#include "M2V/Encoder.h"
#include "M2V/EncoderParams.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace M2VTest {

struct TempDir {
    TempDir();
    ~TempDir();
    std::filesystem::path path;
};

bool haveFFmpeg();
// Runs a shell command; returns its exit status.
int run(const std::string& command);
std::string runCapture(const std::string& command);
std::vector<uint8_t> readFile(const std::filesystem::path& path);

// Frames of a lavfi source as planar 4:2:0, one vector per frame.
std::vector<std::vector<uint8_t>> makeFrames(const TempDir& dir, const std::string& source, int width, int height, int count);

// A client that keeps the stream, the log and, for every coded I and P picture, its reconstruction by
// display number (planar 4:2:0).
class CapturingClient : public M2V::EncoderClient {
public:
    int writeEncodedData(const M2V::EncodedData& data) override;
    void logMessage(int level, const char* format, ...) override;
    int sendProgress(int coded, int count) override { ++progressCalls; return 0; }

    std::vector<uint8_t> stream;
    std::vector<M2V::EncodedData> gops;
    std::vector<std::vector<uint8_t>> gopBytes;
    std::string log;
    std::map<uint32_t, std::vector<uint8_t>> reconstructions;
    std::map<uint32_t, int> pictureTypes; // display number -> coding type
    int progressCalls = 0;
    int width = 0, height = 0;
    // Set while encodeFrames runs, so that the reconstructions can be read during the hand-over.
    M2V::Encoder* encoder = nullptr;
};

// Encodes planar frames; returns the client with the stream and reconstructions.
void encodeFrames(CapturingClient& client, const M2V::EncoderParams& params, const std::vector<std::vector<uint8_t>>& frames,
                  long announcedCount);
// Both passes of two-pass VBR over the same frames; the client keeps the second pass's stream.
void encodeTwoPass(CapturingClient& client, const M2V::EncoderParams& params, const std::vector<std::vector<uint8_t>>& frames);

// Decodes an elementary stream with ffmpeg into planar frames.
std::vector<std::vector<uint8_t>> decode(const TempDir& dir, const std::vector<uint8_t>& stream, int width, int height,
                                         const std::string& extraOptions, std::string* stderrText = nullptr);

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// Stream checker of the rate-control tests, written from the MPEG-2 video buffering verifier rules and
// reading only the stream (picture positions, vbv_delay, sequence header).
struct StreamPicture {
    size_t chunkStart = 0; // first byte of the headers before the picture, or of its start code
    size_t pictureCode = 0;
    size_t chunkEnd = 0;
    int vbvDelay = 0;
};

struct ParsedStream {
    double bitRate = 0;
    double bufferBits = 0;
    std::vector<StreamPicture> pictures;
    std::vector<size_t> gopFirstPicture; // index of the first picture after each GOP header
};

ParsedStream parse(const std::vector<uint8_t>& stream);

struct BufferReport {
    int underflows = 0, overflows = 0, delayMismatches = 0;
    double minFullness = 1e18, maxFullness = 0;
    double peakGopRate = 0; // highest bit rate of one GOP over its display time
};

// Highest bit rate of one GOP over its display time.
double peakGopRate(const ParsedStream& stream, double fps);

// Constant-rate delivery: picture n is decoded vbv_delay after its start code arrives; later pictures
// follow one frame period apart (no repeated fields).
BufferReport simulateCbr(const ParsedStream& stream, double fps);
// Variable rate (vbv_delay 0xFFFF): the buffer fills at the maximum rate until full; decoding starts full.
BufferReport simulateVbr(const ParsedStream& stream, double fps);

} // namespace M2VTest
