// The pipeline's MPEG-1 audio decoder: each input sample carries one Layer II frame, each output
// sample the frame's 1,152 stereo sample frames as 16-bit little-endian PCM (a single-channel frame
// plays on both sides). Layer I and Layer III frames are recognised and skipped. Dequantisation is in
// single-precision floating point; the synthesis window runs in integer arithmetic on 16-bit values.
#pragma once

#include "DVDUtils/MediaPipeline/MPLTransformFilter.h"

#include <cstdint>

class Mpeg1AudioDecoderFilter : public MPLTransformFilter {
public:
    static constexpr unsigned long kFrameOutputBytes = 4608;

    Mpeg1AudioDecoderFilter();
    ~Mpeg1AudioDecoderFilter() override;

    int onConfigure(const MPLParams& params) override;
    int getOutputAllocatorProperties(MPLParams& properties) const override;
    int checkInputFormat(const MPLParams& format) override;
    // Always 0; `outputLength` is the output's capacity on entry and 0 or 4,608 on return.
    int transform(const unsigned char* input, unsigned long inputLength, unsigned char* output,
                  unsigned long& outputLength) override;

    // Header fields of the last frame found (for callers that inspect a stream).
    uint8_t lastMode() const { return m_mode; }
    uint32_t lastHeaderBit() const { return m_headerBit; }

private:
    bool ParseFrame();
    bool ParseHeader();
    void ParseErrorCheck();
    bool ParseAudioData();
    void ParseAncillaryData();
    void SynthesisFilter();
    void AddToOutputBuffer(const int16_t (*pcm)[2], uint32_t frames);

    uint32_t readBits(uint32_t count);
    float dequantise(uint32_t code, uint8_t quantClass, uint8_t scaleIndex) const;
    void readTriple(uint8_t quantClass, uint32_t codes[3]);

    uint32_t m_outputChannels = 2;
    uint32_t m_inputBitsPerSample = 0;
    uint32_t m_inputChannels = 0;
    uint32_t m_samplesPerFrame = 0;
    uint32_t m_prioritySet = 0;

    float m_cosine[128];
    int16_t m_window[512];

    // The current frame's header.
    uint16_t m_syncWord = 0;
    uint8_t m_id = 0;
    uint8_t m_layer = 0;
    uint8_t m_protection = 0;
    uint8_t m_bitRateIndex = 0;
    uint8_t m_frequencyIndex = 0;
    uint8_t m_mode = 0;
    uint8_t m_modeExtension = 0;
    uint8_t m_copyright = 0;
    uint8_t m_original = 0;
    uint8_t m_emphasis = 0;
    uint32_t m_headerBit = 0;
    uint32_t m_frameBits = 0;
    uint16_t m_crc = 0;

    uint8_t m_sblimit = 0;
    uint8_t m_frameChannels = 0;
    uint8_t m_allocation[2][32] = {};
    uint8_t m_scfsi[2][32] = {};
    uint8_t m_scaleIndex[2][32][3] = {};
    float m_samples[2][3][32] = {};
    int16_t m_v[2][1024] = {};
    uint32_t m_ringOffset = 0;

    // Bit reader and output.
    uint32_t m_bitPosition = 0;
    const unsigned char* m_data = nullptr;
    unsigned long m_dataLength = 0;
    unsigned char* m_output = nullptr;
    unsigned long m_outputCapacity = 0;
    unsigned long m_outputCount = 0;
};
