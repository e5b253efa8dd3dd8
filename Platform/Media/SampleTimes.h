// The display times of a movie track's samples, read by one pass over the stream's packets.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace Platform {

// Start times of the samples of FFmpeg stream `streamIndex`, in display order and in media units of
// `mediaTimeScale`, counted from the first shown sample. With keyTimes, also those of the key frames
// (the samples a decoder can start from) on the same clock. Statuses as describeMovieFile's.
int16_t readSampleDisplayTimes(const QString& path, int streamIndex, int32_t mediaTimeScale,
                               std::vector<int64_t>& times, std::vector<int64_t>* keyTimes = nullptr);

} // namespace Platform
