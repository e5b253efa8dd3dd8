// Whether an asset may share a stream (and its track) with the clips already there. The rules
// work on the few facts that decide them, so that callers and tests can judge assets without
// parsing media; `videoFactsOf` and `audioFactsOf` read those facts from real assets.
//
// Video: within one track every video clip is judged against the track's first video clip.
// Mixable assets (stills, movie files, HDV and full-width MPEG-2) mix while their resolutions
// agree (a still always agrees); other MPEG video joins only video of its own format and size
// format. Frame rates must be those of the disc's TV system, compared exactly.
// Audio: the stream's first clip fixes format, channel count and either the bit rate (AC-3, DTS)
// or the sample rate and bit depth (everything else); PCM and movie-file audio mix.
#pragma once

#include "DVDStandard/DVDContentProfiles.h"

#include <cstdint>

class DVDAsset;

struct DVDVideoLegalityFacts {
    bool present = false;
    int32_t type = 0;   // asset kind (1 video, 3 still picture)
    int32_t format = 0; // asset format (0 unknown)
    bool isVideoAsset = false;
    bool isPicture = false;
    // 0 720 wide, 1 704, 2 352, 4 1280, 6 1440, 7 1920; -1 other or unknown.
    int32_t dvdSizeFormat = -1;
    double frameRate = 0;
    DVDResolutionSpecPtr resolution;
};

struct DVDAudioLegalityFacts {
    bool present = false;
    bool hasValidID = true; // a clip without asset gives a reference without id
    int32_t format = 0;
    uint64_t channels = 0;
    uint64_t sampleRate = 0;
    uint64_t bitsPerSample = 0;
    uint64_t bitRate = 0;
};

// The accepted rates are the kFrameRate_ constants of DVDContentProfiles.h.
namespace DVDStreamLegality {
int32_t dvdSizeFormatForWidth(int32_t width);
bool isMixable(const DVDVideoLegalityFacts& asset);
// The key of the refusal, or none when the asset may go there. reference is the track's first
// video clip's asset, none while the main angle is empty.
const char* videoRefusal(const DVDVideoLegalityFacts& asset, const DVDVideoLegalityFacts* reference, bool ntsc);
// reference is the asset of the stream's first clip (or of the second, when the first is to be
// replaced), none when the stream takes any audio.
const char* audioRefusal(const DVDAudioLegalityFacts& asset, const DVDAudioLegalityFacts* reference);

DVDVideoLegalityFacts videoFactsOf(DVDAsset* asset);
DVDAudioLegalityFacts audioFactsOf(DVDAsset* asset);
} // namespace DVDStreamLegality
