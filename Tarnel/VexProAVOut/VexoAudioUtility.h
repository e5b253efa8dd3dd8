// Arithmetic between video frame numbers and audio sample numbers, exact for the 1000/1001 (NTSC)
// rates: at 30 frame/s NTSC and 48 kHz five frames take 8008 samples (1602, 1601, 1602, 1601, 1602).
#pragma once

#include <cstdint>

class VexoAudioUtility {
public:
    // S(frame): the first sample of `frame` (0 for frame 0); negative frames count back from 0.
    static double soundSampleFromFrame(int32_t frame, int framebase, bool ntscrate, double sampleRate);
    // The samples of the `frame` frames that end at frame `phaseFrame` (S(frame) when it is 0).
    static double soundSampleFromFrame(int32_t frame, int framebase, bool ntscrate, double sampleRate, int32_t phaseFrame);
    static uint32_t audioSamplesPerVideoFrame(int32_t frame, int framebase, bool ntscrate, double audioRate);
    static uint32_t maxAudioSamplesPerVideoFrameForAudioRate(double rate, int framebase, bool ntscrate);
    // The frame that holds `sample`; *sampleRemainder (optional) the samples since that frame's start.
    static int32_t soundFrameFromSample(double sample, double sampleRate, int framebase, bool ntscrate,
                                        double* sampleRemainder = nullptr);
};
