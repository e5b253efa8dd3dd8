// One movie sample as the movie-file read stream hands it on; times in 27 MHz ticks.
#pragma once

#include <cstdint>

struct _VimoVideoSampleInfo {
    uint64_t auID = 0;          // sample number from 0, in decode order
    uint32_t sampleFlags = 0;   // the media layer's sample flags
    int64_t decodeTimeScr = 0;
    int64_t decodeDurationScr = 0;
    int64_t displayOffsetScr = 0; // presentation time minus decode time
};
