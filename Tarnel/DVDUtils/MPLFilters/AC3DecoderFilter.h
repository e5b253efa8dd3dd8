// The pipeline's AC-3 decoder: each input sample holds one syncframe (in stream byte order or with
// every 16-bit word swapped); each output sample receives the frame's six blocks as interleaved PCM,
// 1,536 sample frames, in 16-bit or N-bit integer words or 64-bit floats.
#pragma once

#include "DVDUtils/MediaPipeline/MPLTransformFilter.h"

#include <array>
#include <memory>
#include <vector>

#include "Media/AC3FrameDecoder.h"

class AC3DecoderFilter : public MPLTransformFilter {
public:
    AC3DecoderFilter();
    ~AC3DecoderFilter() override;

    int onConfigure(const MPLParams& params) override;
    int getOutputAllocatorProperties(MPLParams& properties) const override;
    int checkInputFormat(const MPLParams& format) override;
    int transform(const unsigned char* source, unsigned long sourceLength, unsigned char* destination,
                  unsigned long& destinationLength) override;

    uint32_t getBitsPerSample() const;
    // Bytes of one frame of six channels at the configured word size: what an output sample must hold.
    unsigned long frameCapacity() const;
    // One decoded value as a word of `bits` bits (16 and up; 3 bytes for anything but 16), least
    // significant byte first; returns the bytes written.
    static size_t convertSample(double x, uint32_t bits, unsigned char* out);
    // Whether the last frame failed one of its CRC checks, and how many blocks were concealed so far.
    bool lastFrameDamaged() const { return m_lastFrameDamaged; }
    uint64_t concealedBlocks() const { return m_concealedBlocks; }
    // The decoder's downmix for an "outputmode" (an A/52 audio coding mode of the output).
    static Platform::AC3FrameDecoder::Settings::Downmix downmixFor(uint16_t outputMode);
    // Dual-mono reproduction on one block: 0 both channels, 1 channel 1 on both fronts, 2 channel 2
    // on both, 3 their mix on both.
    static void applyDualMono(double* block, uint16_t mode, const std::array<uint32_t, 6>& index);

private:
    struct Settings {
        uint32_t wordSize = 0;
        uint32_t karaokeMode = 3;
        uint32_t compMode = 2;
        uint32_t outputLFE = 0;
        uint16_t outputMode = 2;
        uint32_t numChannels = 2;
        double pcmScale = 1.0;
        uint16_t stereoMode = 1;
        uint16_t dualMonoMode = 0;
        double dynamicRangeHigh = 1.0;
        double dynamicRangeLow = 1.0;
        // Positions of left front, centre, right front, left rear, right rear and subwoofer.
        std::array<uint32_t, 6> outputIndex { 0, 2, 1, 3, 4, 5 };
    };
    // Opens the decoder for the current settings; false when it cannot be opened.
    bool openDecoder();

    Settings m_settings;
    std::unique_ptr<Platform::AC3FrameDecoder> m_decoder;
    std::vector<double> m_blockBuffer;
    bool m_prioritySet = false;
    bool m_lastFrameDamaged = false;
    uint64_t m_concealedBlocks = 0;
};
