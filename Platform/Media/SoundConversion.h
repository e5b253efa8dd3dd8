// Sound of movie files as plain samples: a decoding reader that answers any stretch of a sound track as
// host-order signed 16-bit samples at the track's own rate and channels, and a converter that turns such
// samples into the disc's 48 kHz stereo big-endian 16-bit PCM.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Platform {

class SoundReader {
public:
    ~SoundReader();
    // The reader of FFmpeg stream streamIndex. Statuses as describeMovieFile's.
    static int16_t open(const QString& path, int streamIndex, std::unique_ptr<SoundReader>* out);
    int32_t sampleRate() const { return m_rate; }
    int32_t channels() const { return m_channels; }
    // The source's sample size in bits (0 when it has none) and whether it is compressed.
    int32_t bitsPerSample() const { return m_bits; }
    bool variableBitRate() const { return m_variable; }
    // Up to maxFrames frames from media time t (frames at the track's rate; 0 is the first decoded
    // frame) into out, interleaved. *got is 0 at and after the end. Reading on from where the last
    // read ended never seeks. Statuses: 0, -50, -2010 a decoding failure.
    int16_t read(int64_t t, int64_t maxFrames, std::vector<int16_t>& out, int64_t* got);

private:
    SoundReader() = default;
    struct State;
    std::unique_ptr<State> m;
    int32_t m_rate = 0;
    int32_t m_channels = 0;
    int32_t m_bits = 0;
    bool m_variable = false;
};

// Source data for the converter: `frames` interleaved host-order 16-bit frames at `data`; answer false
// (with no frames) when the source has ended.
using SoundConverterInput = std::function<bool(const int16_t** data, int64_t* frames)>;

class SoundConverter {
public:
    static constexpr int32_t kOutputRate = 48000;
    static constexpr uint32_t kMoreOutput = 2; // output flag: the converter has more to give

    ~SoundConverter();
    // A converter from channels × rate host-order 16-bit input; null when it cannot be made.
    static std::unique_ptr<SoundConverter> create(int32_t channels, int32_t sampleRate);
    void setInput(SoundConverterInput input) { m_input = std::move(input); }
    // Fills up to `bytes` bytes (a whole number of 4-byte frames) of big-endian stereo output. *flags
    // gets kMoreOutput while more follows. Statuses: 0, or -2010 when the conversion failed.
    int16_t fill(uint8_t* out, uint32_t bytes, uint32_t* written, uint32_t* flags);

private:
    SoundConverter() = default;
    struct State;
    std::unique_ptr<State> m;
    SoundConverterInput m_input;
};

} // namespace Platform
