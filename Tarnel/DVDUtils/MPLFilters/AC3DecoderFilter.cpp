#include "AC3DecoderFilter.h"

#include "DVDUtils/MediaPipeline/MPLFilterFactory.h"
#include "DVDUtils/MediaPipeline/MPLInstrumentation.h"
#include "Media/AC3FrameDecoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

static MPLFilterRegistration<AC3DecoderFilter> myAC3DecoderRegistration("AC3DecoderFilter");

namespace {

constexpr size_t kBlockSamples = 256;

const char* frameInfoMessage(Platform::AC3FrameInfo::Status status)
{
    switch (status) {
    case Platform::AC3FrameInfo::NoSyncWord: return "AC3DecoderFilter: Sync word not found\n";
    case Platform::AC3FrameInfo::BadSampleRate: return "AC3DecoderFilter: Invalid sample rate\n";
    case Platform::AC3FrameInfo::BadDataRate: return "AC3DecoderFilter: Invalid data rate\n";
    case Platform::AC3FrameInfo::UnsupportedBitstream: return "AC3DecoderFilter: Unsupported bitstream id\n";
    default: return "AC3DecoderFilter: Unknown failure in AC-3 frame info\n";
    }
}

} // namespace

AC3DecoderFilter::AC3DecoderFilter() : m_blockBuffer(kBlockSamples * 6, 0.0) { openDecoder(); }

AC3DecoderFilter::~AC3DecoderFilter() { stopWorkerThread(); }

Platform::AC3FrameDecoder::Settings::Downmix AC3DecoderFilter::downmixFor(uint16_t outputMode)
{
    using Downmix = Platform::AC3FrameDecoder::Settings::Downmix;
    // 1/0 is the centre alone; 2/0, and 2/0 surround-compatible, two fronts; the layouts with a
    // centre or surrounds keep the stream's own channels.
    switch (outputMode) {
    case 1: return Downmix::Mono;
    case 0:
    case 2: return Downmix::Stereo;
    default: return Downmix::None;
    }
}

bool AC3DecoderFilter::openDecoder()
{
    Platform::AC3FrameDecoder::Settings settings;
    // Line mode applies the cut scale; the RF-remodulation profile (mode 3) uses the heavy words.
    settings.dynamicRangeScale = m_settings.dynamicRangeHigh;
    settings.heavyCompression = m_settings.compMode == 3;
    settings.downmix = downmixFor(m_settings.outputMode);
    std::string error;
    m_decoder = Platform::AC3FrameDecoder::create(settings, &error);
    if (!m_decoder)
        std::fprintf(stderr, "AC3DecoderFilter: %s\n", error.c_str());
    return m_decoder != nullptr;
}

void AC3DecoderFilter::applyDualMono(double* block, uint16_t mode, const std::array<uint32_t, 6>& index)
{
    // Channel 1 of a 1+1 stream is served on the left front, channel 2 on the right front.
    double* left = block + index[0];
    double* right = block + index[2];
    for (size_t n = 0; n < kBlockSamples; ++n) {
        const double one = left[n * 6], two = right[n * 6];
        switch (mode) {
        case 1: right[n * 6] = one; break;
        case 2: left[n * 6] = two; break;
        case 3: left[n * 6] = right[n * 6] = 0.5 * (one + two); break;
        default: break;
        }
    }
}

int AC3DecoderFilter::onConfigure(const MPLParams& params)
{
    MPLTransformFilter::onConfigure(params);
    Settings s;
    params.getUInt32("wordsize", s.wordSize);
    params.getUInt32("kcapablemode", s.karaokeMode);
    params.getUInt32("compmode", s.compMode);
    params.getUInt32("outlfeon", s.outputLFE);
    params.getUInt16("outputmode", s.outputMode);
    params.getUInt32("numchans", s.numChannels);
    params.getFloat64("pcmscalefac", s.pcmScale);
    params.getUInt16("stereomode", s.stereoMode);
    params.getUInt16("dualmonomode", s.dualMonoMode);
    params.getFloat64("dynrngscalehi", s.dynamicRangeHigh);
    params.getFloat64("dynrngscalelow", s.dynamicRangeLow);
    static const char* const indexKeys[6] = { "LeftFrontOutputIndex", "CenterOutputIndex", "RightFrontOutputIndex",
                                              "LeftRearOutputIndex", "RightRearOutputIndex", "SubwooferOutputIndex" };
    for (size_t i = 0; i < 6; ++i)
        params.getUInt32(indexKeys[i], s.outputIndex[i]);
    // Word sizes 2 to 15 and above 24 do not fit the three bytes a word gets; more channels than the
    // six slots, or an index outside them, would write past the block.
    if ((s.wordSize >= 2 && (s.wordSize < 16 || s.wordSize > 24)) || s.numChannels == 0 || s.numChannels > 6)
        return -1;
    // Modes the decoder has no meaning for are refused rather than taken for another.
    if (s.outputMode > 7 || s.dualMonoMode > 3 || s.stereoMode > 2 || s.karaokeMode > 3 || s.compMode > 3)
        return -1;
    for (uint32_t index : s.outputIndex)
        if (index > 5)
            return -1;
    m_settings = s;
    return openDecoder() ? 0 : -1;
}

uint32_t AC3DecoderFilter::getBitsPerSample() const
{
    return m_settings.wordSize == 0 ? 16 : m_settings.wordSize == 1 ? 64 : m_settings.wordSize;
}

unsigned long AC3DecoderFilter::frameCapacity() const
{
    if (m_settings.wordSize == 0)
        return 18432;
    if (m_settings.wordSize == 1)
        return 73728;
    return static_cast<unsigned long>(m_settings.wordSize) * 1152;
}

int AC3DecoderFilter::checkInputFormat(const MPLParams& format)
{
    uint32_t sampleRate = 48000;
    format.getUInt32("sampleRate", sampleRate);
    const uint32_t bits = getBitsPerSample();
    const uint32_t channels = m_settings.numChannels;
    m_outputFormat.setString("formatName", "PCM");
    m_outputFormat.setUInt32("bitsPerSample", bits);
    m_outputFormat.setUInt32("numChannels", channels);
    m_outputFormat.setUInt32("sampleRate", sampleRate);
    m_outputFormat.setUInt32("samplesPerFrame", channels);
    m_outputFormat.setUInt32("bytesPerFrame", bits * channels / 8);
    m_outputFormat.setUInt32("bitRate", channels * sampleRate * bits);
    m_outputFormat.setString("byteOrder", "littleEndian");
    return MPLTransformFilter::checkInputFormat(format);
}

int AC3DecoderFilter::getOutputAllocatorProperties(MPLParams& properties) const
{
    properties.setUInt32("totalBuffers", 48);
    properties.setUInt32("bufferSize", static_cast<uint32_t>(frameCapacity()));
    properties.setUInt32("prefixSize", 0);
    const uint32_t align = m_settings.wordSize == 0 ? 2 : m_settings.wordSize == 1 ? 8 : m_settings.wordSize / 8;
    properties.setUInt32("align", align);
    return 0;
}

size_t AC3DecoderFilter::convertSample(double x, uint32_t bits, unsigned char* out)
{
    if (bits == 16) {
        const double v = std::clamp(std::floor(x * 32768.0 + 0.5), -32768.0, 32767.0);
        const auto word = static_cast<uint16_t>(static_cast<int16_t>(v));
        out[0] = static_cast<unsigned char>(word & 0xFF);
        out[1] = static_cast<unsigned char>(word >> 8);
        return 2;
    }
    const double a = std::ldexp(1.0, static_cast<int>(bits) - 1);
    const double v = std::clamp(std::floor(x * a + 0.5), -a, a - 1.0);
    const uint32_t shifted = static_cast<uint32_t>(static_cast<int32_t>(v)) << (32 - bits);
    out[0] = static_cast<unsigned char>(shifted >> 8);
    out[1] = static_cast<unsigned char>(shifted >> 16);
    out[2] = static_cast<unsigned char>(shifted >> 24);
    return 3;
}

int AC3DecoderFilter::transform(const unsigned char* source, unsigned long sourceLength, unsigned char* destination,
                                unsigned long& destinationLength)
{
    const auto started = std::chrono::steady_clock::now();
    if (!m_prioritySet) {
        m_prioritySet = true;
        setWorkerPriority(kMPLPriorityRealTime2);
    }
    const unsigned long capacity = destinationLength;
    if (capacity < frameCapacity()) {
        std::fprintf(stderr, "input buffer size is %lu\n", sourceLength);
        std::fprintf(stderr, "output buffer size is %lu\n", capacity);
        return -1;
    }
    destinationLength = 0;
    if (!m_decoder || !source || sourceLength < 2)
        return -1;
    // The decoder reads stream order (0B 77 first); a frame with its words swapped is put back in place.
    auto* frame = const_cast<unsigned char*>(source);
    if (frame[0] == 0x77 && frame[1] == 0x0B) {
        for (unsigned long i = 0; i + 1 < sourceLength; i += 2)
            std::swap(frame[i], frame[i + 1]);
    } else if (frame[0] != 0x0B || frame[1] != 0x77) {
        return -1;
    }
    if (sourceLength < 20) {
        std::fputs("AC3DecoderFilter: Frame is incomplete\n", stderr);
        return -1;
    }
    const Platform::AC3FrameInfo info = Platform::parseAC3Header(frame, sourceLength);
    if (info.status != Platform::AC3FrameInfo::Ok) {
        std::fputs(frameInfoMessage(info.status), stderr);
        // Without a frame size nothing can be decoded safely.
        if (info.frameWords == 0)
            return -1;
    }
    const unsigned long frameBytes = static_cast<unsigned long>(info.frameWords) * 2;
    if (sourceLength < frameBytes) {
        std::fputs("AC3DecoderFilter: Frame is incomplete\n", stderr);
        return -1;
    }
    // The two CRC runs: the first part after the sync word, then the rest from the kept register.
    const size_t firstBytes = static_cast<size_t>(info.crc1Words) * 2;
    uint16_t crc = Platform::ac3Crc(0, frame + 2, firstBytes);
    bool error = crc != 0;
    std::string reason;
    const bool decoded = m_decoder->decode(frame, frameBytes, &reason);
    if (!decoded)
        std::fprintf(stderr, "AC3DecoderFilter: %s\n", reason.c_str());
    const bool dualMono = info.codingMode == 0;
    const uint32_t lfeSlot = m_settings.outputIndex[Platform::AC3FrameDecoder::Subwoofer];

    const uint32_t bits = getBitsPerSample();
    const uint32_t channels = m_settings.numChannels;
    const uint32_t* channelSlots = m_settings.outputIndex.data();
    unsigned char* out = destination;
    for (int block = 0; block < 6; ++block) {
        // A block under a failed CRC is concealed: the last block served plays again. (The block
        // buffer holds it, scale and all; the first frame's predecessor is silence.)
        if (error) {
            m_concealedBlocks++;
        } else {
            if (decoded)
                m_decoder->readBlock(block, m_blockBuffer.data(), channelSlots);
            else
                std::fill(m_blockBuffer.begin(), m_blockBuffer.end(), 0.0);
            if (dualMono)
                applyDualMono(m_blockBuffer.data(), m_settings.dualMonoMode, m_settings.outputIndex);
            if (!m_settings.outputLFE)
                for (size_t n = 0; n < kBlockSamples; ++n)
                    m_blockBuffer[lfeSlot + 6 * n] = 0.0;
        }
        if (!error && m_settings.pcmScale != 1.0)
            for (double& v : m_blockBuffer)
                v *= m_settings.pcmScale;
        if (bits == 64) {
            // Floats go out in the buffer's own six-channel interleave, as many bytes as channels ask.
            const size_t bytes = static_cast<size_t>(channels) * 2048;
            std::memcpy(out, m_blockBuffer.data(), bytes);
            out += bytes;
        } else {
            for (size_t n = 0; n < kBlockSamples; ++n)
                for (uint32_t c = 0; c < channels; ++c)
                    out += convertSample(m_blockBuffer[n * 6 + c], bits, out);
        }
        if (block == 1) {
            crc = Platform::ac3Crc(crc, frame + 2 + firstBytes, frameBytes - 2 - firstBytes);
            error = error || crc != 0;
        }
    }
    m_lastFrameDamaged = error;
    destinationLength = static_cast<unsigned long>(out - destination);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    mplInstrumentation_recordTime(QStringLiteral("AC3DecoderFilter Frame Decode"), seconds);
    return 0;
}
