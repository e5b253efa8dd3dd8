// Helpers of the H.264 unit tests: Annex B streams, libx264 files made at test time, and the fields
// that ffmpeg's trace_headers bitstream filter reads from a stream.
#pragma once

#include "../../M2V/M2VTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AVCTest {

using Bytes = std::vector<uint8_t>;
using M2VTest::TempDir;

// NAL units of an Annex B stream, without start codes.
std::vector<Bytes> splitAnnexB(const Bytes& stream);
// Units joined with 4-byte start codes.
Bytes annexB(const std::vector<Bytes>& units);
// The first unit of that type, or empty.
Bytes firstUnitOfType(const std::vector<Bytes>& units, int type);

// An Annex B stream of `frames` frames that libx264 makes from a lavfi test source; empty when ffmpeg fails.
Bytes x264Stream(const TempDir& dir, const std::string& size, const std::string& rate, const std::string& options,
                 int frames = 3);

// One field as trace_headers prints it.
struct TraceField {
    std::string name;
    int64_t value = 0;
};

class Trace {
public:
    explicit Trace(std::vector<TraceField> fields) : mFields(std::move(fields)) {}
    // The value of the n-th field of that name; -1 when there is none.
    int64_t value(const std::string& name, int occurrence = 0) const;
    int count(const std::string& name) const;
    bool empty() const { return mFields.empty(); }

private:
    std::vector<TraceField> mFields;
};

// Runs the stream through ffmpeg's trace_headers; `log` receives ffmpeg's output.
Trace traceHeaders(const TempDir& dir, const Bytes& stream, std::string* log = nullptr);

// trace_headers reported an error in ffmpeg's log (as traceHeaders keeps it).
bool ffmpegComplained(const std::string& log);

std::string hex(const Bytes& bytes);

} // namespace AVCTest
