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

// Decodes an elementary stream with ffmpeg into planar frames.
std::vector<std::vector<uint8_t>> decode(const TempDir& dir, const std::vector<uint8_t>& stream, int width, int height,
                                         const std::string& extraOptions, std::string* stderrText = nullptr);

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

} // namespace M2VTest
