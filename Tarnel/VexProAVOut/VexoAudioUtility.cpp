#include "VexoAudioUtility.h"

#include "VexoLog.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Cumulative samples at the start of each frame of one locked cycle: F + 1 entries from 0 to C.
struct FrameTable {
    int frames;
    std::vector<double> starts;
};

FrameTable makeRounded(int frames, int samples)
{
    FrameTable t { frames, {} };
    for (int i = 0; i <= frames; ++i)
        t.starts.push_back(std::floor(double(i) * samples / frames + 0.5));
    return t;
}

FrameTable make44k()
{
    FrameTable t { 100, { 0 } };
    for (int k = 0; k < 100; ++k) {
        const bool longFrame = k % 2 == 0 && k != 22 && k != 46 && k != 70;
        t.starts.push_back(t.starts.back() + (longFrame ? 1472 : 1471));
    }
    return t;
}

const FrameTable* tableFor(int framebase, bool ntscrate, double rate)
{
    static const FrameTable t24x48 { 1, { 0, 2002 } };
    static const FrameTable t30x48 = makeRounded(5, 8008);
    static const FrameTable t30x32 = makeRounded(15, 16016);
    static const FrameTable t30x44 = make44k();
    if (!ntscrate)
        return nullptr;
    if (framebase == 24 && rate == 48000)
        return &t24x48;
    if (framebase == 30 && rate == 48000)
        return &t30x48;
    if (framebase == 30 && rate == 44100)
        return &t30x44;
    if (framebase == 30 && rate == 32000)
        return &t30x32;
    return nullptr;
}

double sampleFromFrameInt(int32_t frame, int framebase, bool ntscrate, double sampleRate)
{
    const double rate = double(float(sampleRate)); // the rate is narrowed to single precision
    const bool negative = frame < 0;
    const double magnitude = std::fabs(double(frame));
    const FrameTable* table = tableFor(framebase, ntscrate, rate);
    if (!table) {
        double s = rate * magnitude / framebase;
        if (ntscrate)
            s *= 1.001;
        s = std::round(s); // halves away from zero
        return negative ? -s : s;
    }
    const int F = table->frames;
    const double C = table->starts[F];
    const double cycles = std::floor(magnitude / F);
    auto within = [&](double w) {
        const int k = int(w);
        const double phase = w - k;
        double t = table->starts[k];
        if (k < F)
            t += std::floor((table->starts[k + 1] - table->starts[k]) * phase + 0.5);
        return t;
    };
    if (!negative)
        return cycles * C + within(magnitude - cycles * F);
    return -(C - within((cycles + 1) * F - magnitude) + cycles * C);
}

} // namespace

double VexoAudioUtility::soundSampleFromFrame(int32_t frame, int framebase, bool ntscrate, double sampleRate)
{
    if (frame == 0 || framebase <= 0)
        return 0;
    return sampleFromFrameInt(frame, framebase, ntscrate, sampleRate);
}

double VexoAudioUtility::soundSampleFromFrame(int32_t frame, int framebase, bool ntscrate, double sampleRate,
                                              int32_t phaseFrame)
{
    if (frame == 0 || framebase <= 0)
        return 0;
    if (phaseFrame == 0)
        return sampleFromFrameInt(frame, framebase, ntscrate, sampleRate);
    return sampleFromFrameInt(phaseFrame, framebase, ntscrate, sampleRate)
        - sampleFromFrameInt(phaseFrame - frame, framebase, ntscrate, sampleRate);
}

uint32_t VexoAudioUtility::audioSamplesPerVideoFrame(int32_t frame, int framebase, bool ntscrate, double audioRate)
{
    const double samples = soundSampleFromFrame(frame + 1, framebase, ntscrate, audioRate)
        - soundSampleFromFrame(frame, framebase, ntscrate, audioRate);
    return samples <= 0 ? 0 : uint32_t(samples);
}

uint32_t VexoAudioUtility::maxAudioSamplesPerVideoFrameForAudioRate(double rate, int framebase, bool ntscrate)
{
    if (framebase <= 0)
        return 0;
    double samples = rate / framebase;
    if (ntscrate)
        samples *= 1.001;
    return uint32_t(std::ceil(samples));
}

int32_t VexoAudioUtility::soundFrameFromSample(double sample, double sampleRate, int framebase, bool ntscrate,
                                               double* sampleRemainder)
{
    if (framebase <= 0 || sampleRate <= 0) {
        if (sampleRemainder)
            *sampleRemainder = 0;
        return 0;
    }
    const FrameTable* table = tableFor(framebase, ntscrate, sampleRate);
    if (!table) {
        const double s = ntscrate ? sample / 1.001 : sample;
        const double f = s * framebase / sampleRate;
        if (sampleRemainder)
            *sampleRemainder = sampleRate * (f - std::trunc(f)) / framebase;
        return int32_t(std::trunc(f));
    }
    const int F = table->frames;
    const double C = table->starts[F];
    const double cycles = std::floor(sample / C);
    const double w = sample - C * cycles;
    if (w >= table->starts[F])
        vexoLog(0, "VexoAudioUtility soundFrameFromSample: logic error 1");
    int lo = 0, hi = F + 1;
    while (lo < hi - 1) {
        const int mid = (lo + hi) / 2;
        if (w < table->starts[mid])
            hi = mid;
        else
            lo = mid;
    }
    // lo is at most F - 1 for w inside the cycle; clamp so a bad w never reads past the table.
    if (lo >= F)
        lo = F - 1;
    if (sampleRemainder)
        *sampleRemainder = w - table->starts[lo];
    return int32_t(std::trunc(lo + (w - table->starts[lo]) / (table->starts[lo + 1] - table->starts[lo]) + cycles * F));
}
