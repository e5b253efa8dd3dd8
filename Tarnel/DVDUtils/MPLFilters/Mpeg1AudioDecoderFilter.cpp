#include "Mpeg1AudioDecoderFilter.h"

#include "DVDUtils/MediaPipeline/MPLFilterFactory.h"
#include "DVDUtils/MediaPipeline/MPLInstrumentation.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

static MPLFilterRegistration<Mpeg1AudioDecoderFilter> myMpeg1AudioDecoderRegistration("Mpeg1AudioDecoderFilter");

namespace {

// kbit/s by bit-rate index 1 to 14.
constexpr uint16_t kLayer2BitRates[15] = { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 };
constexpr uint16_t kLayer1BitRates[15] = { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 };
constexpr uint32_t kFrequencies[3] = { 44100, 48000, 32000 };

// Steps of quantisation classes 1 to 17 (index 0 unused).
constexpr uint32_t kSteps[18] = { 0, 3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767, 65535 };
// Bits of one code (ungrouped) or of one group of three codes (classes 1, 2 and 4).
constexpr uint8_t kCodeBits[18] = { 0, 5, 7, 3, 10, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
constexpr bool isGrouped(uint8_t quantClass) { return quantClass == 1 || quantClass == 2 || quantClass == 4; }

// One subband's row of an allocation table: the allocation field's width and the quantisation
// class of each non-zero code.
struct AllocationRow {
    uint8_t nbal;
    uint8_t classes[15];
};
constexpr AllocationRow kRowWide { 4, { 1, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17 } };
constexpr AllocationRow kRowMiddle { 4, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17 } };
constexpr AllocationRow kRowNarrow { 3, { 1, 2, 3, 4, 5, 6, 17 } };
constexpr AllocationRow kRowLast { 2, { 1, 2, 17 } };
constexpr AllocationRow kRowLowRateWide { 4, { 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 } };
constexpr AllocationRow kRowLowRateNarrow { 3, { 1, 2, 4, 5, 6, 7, 8 } };

struct AllocationTable {
    uint8_t sblimit;
    const AllocationRow* rows[32];
};

constexpr AllocationTable makeHighRateTable(uint8_t sblimit)
{
    AllocationTable t {};
    t.sblimit = sblimit;
    for (int sb = 0; sb < sblimit; ++sb)
        t.rows[sb] = sb < 3 ? &kRowWide : sb < 11 ? &kRowMiddle : sb < 23 ? &kRowNarrow : &kRowLast;
    return t;
}

constexpr AllocationTable makeLowRateTable(uint8_t sblimit)
{
    AllocationTable t {};
    t.sblimit = sblimit;
    for (int sb = 0; sb < sblimit; ++sb)
        t.rows[sb] = sb < 2 ? &kRowLowRateWide : &kRowLowRateNarrow;
    return t;
}

constexpr AllocationTable kTables[4] = { makeHighRateTable(27), makeHighRateTable(30), makeLowRateTable(8),
                                         makeLowRateTable(12) };

constexpr uint8_t kPerChannelColumn[16] = { 0, 0, 0, 0, 1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0 };
constexpr uint8_t kTableChoice[3][11] = {
    { 1, 2, 2, 0, 0, 0, 1, 1, 1, 1, 1 },
    { 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0 },
    { 1, 3, 3, 0, 0, 0, 1, 1, 1, 1, 1 },
};

// The first half of the synthesis window (D[0] to D[256]) in units of 2^-16; the rest follows by
// D[512 - i] = -D[i], except at multiples of 64 where D[512 - i] = D[i].
constexpr int32_t kWindowHalf[257] = {
    0, -1, -1, -1, -1, -1, -1, -2, -2, -2, -2, -3, -3, -4, -4, -5, -5, -6, -7, -7, -8, -9, -10, -11, -13, -14, -16,
    -17, -19, -21, -24, -26, -29, -31, -35, -38, -41, -45, -49, -53, -58, -63, -68, -73, -79, -85, -91, -97, -104,
    -111, -117, -125, -132, -139, -147, -154, -161, -169, -176, -183, -190, -196, -202, -208, 213, 218, 222, 225, 227,
    228, 228, 227, 224, 221, 215, 208, 200, 189, 177, 163, 146, 127, 106, 83, 57, 29, -2, -36, -72, -111, -153, -197,
    -244, -294, -347, -401, -459, -519, -581, -645, -711, -779, -848, -919, -991, -1064, -1137, -1210, -1283, -1356,
    -1428, -1498, -1567, -1634, -1698, -1759, -1817, -1870, -1919, -1962, -2001, -2032, -2057, -2075, -2085, -2087,
    -2080, -2063, 2037, 2000, 1952, 1893, 1822, 1739, 1644, 1535, 1414, 1280, 1131, 970, 794, 605, 402, 185, -45,
    -288, -545, -814, -1095, -1388, -1692, -2006, -2330, -2663, -3004, -3351, -3705, -4063, -4425, -4788, -5153,
    -5517, -5879, -6237, -6589, -6935, -7271, -7597, -7910, -8209, -8491, -8755, -8998, -9219, -9416, -9585, -9727,
    -9838, -9916, -9959, -9966, -9935, -9863, -9750, -9592, -9389, -9139, -8840, -8492, -8092, -7640, -7134, 6574,
    5959, 5288, 4561, 3776, 2935, 2037, 1082, 70, -998, -2122, -3300, -4533, -5818, -7154, -8540, -9975, -11455,
    -12980, -14548, -16155, -17799, -19478, -21189, -22929, -24694, -26482, -28289, -30112, -31947, -33791, -35640,
    -37489, -39336, -41176, -43006, -44821, -46617, -48390, -50137, -51853, -53534, -55178, -56778, -58333, -59838,
    -61289, -62684, -64019, -65290, -66494, -67629, -68692, -69679, -70590, -71420, -72169, -72835, -73415, -73908,
    -74313, -74630, -74856, -74992, 75038,
};

float windowCoefficient(int i)
{
    int32_t units = 0;
    if (i <= 256)
        units = kWindowHalf[i];
    else
        units = (512 - i) % 64 ? -kWindowHalf[512 - i] : kWindowHalf[512 - i];
    return static_cast<float>(units) / 65536.0f;
}

constexpr int kRowShift[8] = { 9, 5, 3, 0, 0, 3, 5, 9 };

float scaleFactor(uint8_t index)
{
    static const auto table = [] {
        std::array<float, 64> t {};
        for (int i = 0; i < 63; ++i)
            t[static_cast<size_t>(i)] = static_cast<float>(2.0 * std::pow(2.0, -i / 3.0));
        t[63] = 0.0f;
        return t;
    }();
    return table[index & 63];
}

} // namespace

Mpeg1AudioDecoderFilter::Mpeg1AudioDecoderFilter()
{
    for (int n = 0; n < 128; ++n)
        m_cosine[n] = static_cast<float>(std::cos(n * 3.14159265359 / 64.0) * 16384.0);
    // Ordered for the window loop: per output pair (2k, 2k + 1) and row r, the values for
    // D[64r + 2k], D[64r + 2k + 32], D[64r + 2k + 1], D[64r + 2k + 33].
    int n = 0;
    for (int k = 0; k < 16; ++k) {
        for (int r = 0; r < 8; ++r) {
            for (int i : { 64 * r + 2 * k, 64 * r + 2 * k + 32, 64 * r + 2 * k + 1, 64 * r + 2 * k + 33 }) {
                const float product = std::ldexp(1.0f, kRowShift[r]) * windowCoefficient(i) * 16384.0f;
                m_window[n++] = static_cast<int16_t>(std::floor(static_cast<double>(product) + 0.5));
            }
        }
    }
}

Mpeg1AudioDecoderFilter::~Mpeg1AudioDecoderFilter() { stopWorkerThread(); }

int Mpeg1AudioDecoderFilter::onConfigure(const MPLParams& params)
{
    MPLTransformFilter::onConfigure(params);
    std::memset(m_v, 0, sizeof m_v);
    m_ringOffset = 0;
    return 0;
}

int Mpeg1AudioDecoderFilter::checkInputFormat(const MPLParams& format)
{
    uint32_t bits = 0, channels = 0, samplesPerFrame = 0, sampleRate = 0;
    if (!format.getUInt32("bitsPerSample", bits) || !format.getUInt32("numChannels", channels)
        || !format.getUInt32("samplesPerFrame", samplesPerFrame) || !format.getUInt32("sampleRate", sampleRate))
        return -1;
    m_inputBitsPerSample = bits;
    m_inputChannels = channels;
    m_samplesPerFrame = samplesPerFrame;
    m_outputFormat.setUInt32("bitsPerSample", bits);
    m_outputFormat.setUInt32("numChannels", m_outputChannels);
    m_outputFormat.setUInt32("sampleRate", sampleRate);
    m_outputFormat.setString("formatName", "PCM");
    m_outputFormat.setUInt32("bitRate", 2 * sampleRate * bits);
    m_outputFormat.setUInt32("bytesPerFrame", samplesPerFrame * 2 * bits / 8);
    m_outputFormat.setString("byteOrder", "littleEndian");
    return MPLTransformFilter::checkInputFormat(format);
}

int Mpeg1AudioDecoderFilter::getOutputAllocatorProperties(MPLParams& properties) const
{
    properties.setUInt32("totalBuffers", 48);
    properties.setUInt32("bufferSize", 2 * m_samplesPerFrame * m_inputBitsPerSample / 8);
    properties.setUInt32("prefixSize", 0);
    properties.setUInt32("align", 16);
    return 0;
}

int Mpeg1AudioDecoderFilter::transform(const unsigned char* input, unsigned long inputLength, unsigned char* output,
                                       unsigned long& outputLength)
{
    const auto started = std::chrono::steady_clock::now();
    if (!m_prioritySet) {
        setWorkerPriority(kMPLPriorityRealTime2);
        m_prioritySet = 2;
    }
    m_bitPosition = 0;
    m_data = input;
    m_dataLength = input ? inputLength : 0;
    m_output = output;
    m_outputCapacity = outputLength;
    m_outputCount = 0;
    ParseFrame();
    outputLength = m_outputCount;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    mplInstrumentation_recordTime(QStringLiteral("Mpeg1AudioDecoderFilter Frame Decode"), seconds);
    return 0;
}

uint32_t Mpeg1AudioDecoderFilter::readBits(uint32_t count)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < count; ++i, ++m_bitPosition) {
        const unsigned long byte = m_bitPosition >> 3;
        const uint32_t bit = byte < m_dataLength ? (m_data[byte] >> (7 - (m_bitPosition & 7))) & 1 : 0;
        value = value << 1 | bit;
    }
    return value;
}

bool Mpeg1AudioDecoderFilter::ParseFrame()
{
    const uint64_t totalBits = static_cast<uint64_t>(m_dataLength) * 8;
    const bool found = ParseHeader();
    if (found && totalBits - m_headerBit >= m_frameBits) {
        ParseErrorCheck();
        if (m_layer == 2) {
            if (m_outputCapacity < kFrameOutputBytes)
                std::fprintf(stderr, "Mpeg1AudioDecoderFilter: output buffer of %lu bytes cannot hold a frame\n",
                             m_outputCapacity);
            else
                ParseAudioData();
        }
    }
    ParseAncillaryData();
    return found;
}

bool Mpeg1AudioDecoderFilter::ParseHeader()
{
    const uint64_t totalBits = static_cast<uint64_t>(m_dataLength) * 8;
    uint64_t candidate = 0;
    while (candidate + 40 <= totalBits) {
        m_bitPosition = static_cast<uint32_t>(candidate);
        const uint32_t header = readBits(32);
        m_syncWord = static_cast<uint16_t>(header >> 20);
        m_id = (header >> 19) & 1;
        m_layer = (header >> 17) & 3;
        if (m_syncWord != 0xFFF || m_id != 1 || m_layer == 0) {
            candidate += 8;
            continue;
        }
        m_protection = (header >> 16) & 1;
        m_bitRateIndex = (header >> 12) & 15;
        m_frequencyIndex = (header >> 10) & 3;
        m_mode = (header >> 6) & 3;
        m_modeExtension = (header >> 4) & 3;
        m_copyright = (header >> 3) & 1;
        m_original = (header >> 2) & 1;
        m_emphasis = header & 3;
        if (m_bitRateIndex == 0 || m_bitRateIndex == 15 || m_frequencyIndex == 3 || m_emphasis == 2) {
            candidate += 32;
            continue;
        }
        m_headerBit = static_cast<uint32_t>(candidate);
        const uint32_t frequency = kFrequencies[m_frequencyIndex];
        if (m_layer == 2)
            m_frameBits = kLayer2BitRates[m_bitRateIndex] * 1152000u / frequency;
        else if (m_layer == 3)
            m_frameBits = kLayer1BitRates[m_bitRateIndex] * 384000u / frequency;
        else
            m_frameBits = 0;
        return true;
    }
    return false;
}

void Mpeg1AudioDecoderFilter::ParseErrorCheck()
{
    if (m_protection == 0)
        m_crc = static_cast<uint16_t>(readBits(16));
}

void Mpeg1AudioDecoderFilter::ParseAncillaryData()
{
    m_bitPosition = static_cast<uint32_t>(m_dataLength * 8);
}

float Mpeg1AudioDecoderFilter::dequantise(uint32_t code, uint8_t quantClass, uint8_t scaleIndex) const
{
    const uint32_t n = kSteps[quantClass];
    const float c = 2.0f / static_cast<float>(n);
    return static_cast<float>(static_cast<int32_t>(code) - static_cast<int32_t>((n - 1) / 2)) * c
        * scaleFactor(scaleIndex);
}

void Mpeg1AudioDecoderFilter::readTriple(uint8_t quantClass, uint32_t codes[3])
{
    if (isGrouped(quantClass)) {
        const uint32_t n = kSteps[quantClass];
        const uint32_t v = readBits(kCodeBits[quantClass]);
        codes[0] = v % n;
        codes[1] = (v / n) % n;
        codes[2] = v / (n * n);
    } else {
        for (int i = 0; i < 3; ++i)
            codes[i] = readBits(kCodeBits[quantClass]);
    }
}

bool Mpeg1AudioDecoderFilter::ParseAudioData()
{
    uint8_t tableIndex = 0;
    if (m_mode == 3) {
        // A single channel has no column above index 10 (the standard does not allow those rates).
        if (m_bitRateIndex > 10)
            return false;
        m_frameChannels = 1;
        tableIndex = kTableChoice[m_frequencyIndex][m_bitRateIndex];
    } else {
        m_frameChannels = 2;
        tableIndex = kTableChoice[m_frequencyIndex][kPerChannelColumn[m_bitRateIndex]];
    }
    const AllocationTable& table = kTables[tableIndex];
    m_sblimit = table.sblimit;
    const uint32_t bound = m_mode == 1 ? std::min<uint32_t>(4u * m_modeExtension + 4u, m_sblimit) : m_sblimit;
    const uint32_t channels = m_frameChannels;

    auto classOf = [&](uint32_t sb, uint32_t code) -> uint8_t {
        return code ? table.rows[sb]->classes[code - 1] : 0;
    };
    for (uint32_t sb = 0; sb < bound; ++sb)
        for (uint32_t ch = 0; ch < channels; ++ch)
            m_allocation[ch][sb] = classOf(sb, readBits(table.rows[sb]->nbal));
    for (uint32_t sb = bound; sb < m_sblimit; ++sb) {
        const uint8_t c = classOf(sb, readBits(table.rows[sb]->nbal));
        m_allocation[0][sb] = m_allocation[1][sb] = c;
    }
    for (uint32_t sb = 0; sb < m_sblimit; ++sb)
        for (uint32_t ch = 0; ch < channels; ++ch)
            if (m_allocation[ch][sb])
                m_scfsi[ch][sb] = static_cast<uint8_t>(readBits(2));
    for (uint32_t sb = 0; sb < m_sblimit; ++sb) {
        for (uint32_t ch = 0; ch < channels; ++ch) {
            uint8_t* s = m_scaleIndex[ch][sb];
            if (!m_allocation[ch][sb]) {
                for (int t = 0; t < 3; ++t)
                    m_samples[ch][t][sb] = 0.0f;
                continue;
            }
            switch (m_scfsi[ch][sb]) {
            case 0:
                s[0] = static_cast<uint8_t>(readBits(6));
                s[1] = static_cast<uint8_t>(readBits(6));
                s[2] = static_cast<uint8_t>(readBits(6));
                break;
            case 1:
                s[0] = s[1] = static_cast<uint8_t>(readBits(6));
                s[2] = static_cast<uint8_t>(readBits(6));
                break;
            case 2: s[0] = s[1] = s[2] = static_cast<uint8_t>(readBits(6)); break;
            default:
                s[0] = static_cast<uint8_t>(readBits(6));
                s[1] = s[2] = static_cast<uint8_t>(readBits(6));
                break;
            }
        }
    }
    for (uint32_t sb = m_sblimit; sb < 32; ++sb)
        for (uint32_t ch = 0; ch < channels; ++ch)
            for (int t = 0; t < 3; ++t)
                m_samples[ch][t][sb] = 0.0f;

    for (uint32_t granule = 0; granule < 12; ++granule) {
        const uint32_t part = granule / 4;
        uint32_t codes[3];
        for (uint32_t sb = 0; sb < bound; ++sb) {
            for (uint32_t ch = 0; ch < channels; ++ch) {
                const uint8_t c = m_allocation[ch][sb];
                if (!c)
                    continue;
                readTriple(c, codes);
                for (int t = 0; t < 3; ++t)
                    m_samples[ch][t][sb] = dequantise(codes[t], c, m_scaleIndex[ch][sb][part]);
            }
        }
        for (uint32_t sb = bound; sb < m_sblimit; ++sb) {
            const uint8_t c = m_allocation[0][sb];
            if (!c)
                continue;
            readTriple(c, codes);
            for (uint32_t ch = 0; ch < channels; ++ch)
                for (int t = 0; t < 3; ++t)
                    m_samples[ch][t][sb] = dequantise(codes[t], c, m_scaleIndex[ch][sb][part]);
        }
        SynthesisFilter();
    }
    return true;
}

void Mpeg1AudioDecoderFilter::SynthesisFilter()
{
    int16_t pcm[96][2];
    const uint32_t channels = m_frameChannels;
    for (int slot = 0; slot < 3; ++slot) {
        m_ringOffset = (m_ringOffset + 1024 - 64) & 1023;
        for (uint32_t ch = 0; ch < channels; ++ch) {
            const float* s = m_samples[ch][slot];
            int16_t* ring = m_v[ch];
            int16_t v[64];
            auto matrix = [&](int i) {
                float sum = 0.0f;
                for (int k = 0; k < 32; ++k)
                    sum += m_cosine[((16 + i) * (2 * k + 1)) & 127] * s[k];
                // Kept inside the 16-bit range: a wrapped value would be a loud click.
                return static_cast<int16_t>(std::clamp(std::trunc(sum), -32768.0f, 32767.0f));
            };
            for (int i = 0; i < 16; ++i)
                v[i] = matrix(i);
            for (int i = 33; i < 49; ++i)
                v[i] = matrix(i);
            v[16] = 0;
            for (int i = 0; i < 16; ++i)
                v[32 - i] = static_cast<int16_t>(std::min(-int(v[i]), 32767));
            for (int i = 33; i < 48; ++i)
                v[96 - i] = v[i];
            for (int i = 0; i < 64; ++i)
                ring[(m_ringOffset + static_cast<uint32_t>(i)) & 1023] = v[i];

            for (int j = 0; j < 32; ++j) {
                const uint32_t b = m_ringOffset + static_cast<uint32_t>(j);
                const int16_t* w = m_window + (j / 2) * 32 + (j & 1) * 2;
                auto row = [&](int r) -> int64_t {
                    const int16_t* rw = w + r * 4;
                    return int64_t(rw[0]) * ring[(b + 128u * r) & 1023] + int64_t(rw[1]) * ring[(b + 128u * r + 96u) & 1023];
                };
                int64_t acc = int64_t(1) << 21;
                acc += row(0) + row(7);
                acc >>= 4;
                acc += row(6) + row(1);
                acc >>= 2;
                acc += row(2) + row(5);
                acc >>= 3;
                acc += row(4) + row(3);
                acc >>= 13;
                pcm[slot * 32 + j][ch] = static_cast<int16_t>(std::clamp<int64_t>(acc, -32768, 32767));
            }
        }
        if (channels == 1)
            for (int j = 0; j < 32; ++j)
                pcm[slot * 32 + j][1] = pcm[slot * 32 + j][0];
    }
    AddToOutputBuffer(pcm, 96);
}

void Mpeg1AudioDecoderFilter::AddToOutputBuffer(const int16_t (*pcm)[2], uint32_t frames)
{
    for (uint32_t f = 0; f < frames; ++f) {
        if (m_outputCount + 4 > m_outputCapacity)
            return;
        for (int ch = 0; ch < 2; ++ch) {
            const auto word = static_cast<uint16_t>(pcm[f][ch]);
            m_output[m_outputCount++] = static_cast<unsigned char>(word & 0xFF);
            m_output[m_outputCount++] = static_cast<unsigned char>(word >> 8);
        }
    }
}
