#include "VexoDVFrame.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

void assertionFailure(const char* what, const char* expression)
{
    std::fprintf(stderr, "DVFrameAccess assertion failure: %s (%s)\n", what, expression);
}

const uint16_t SAMPLE_COUNT_TABLE_32K[15] = { 1066, 1068, 1068, 1068, 1068, 1068, 1068, 1066,
                                              1068, 1068, 1068, 1068, 1068, 1068, 1068 };
const uint16_t SAMPLE_COUNT_TABLE_48K[5] = { 1600, 1602, 1602, 1602, 1602 };

const std::array<uint16_t, 100>& sampleCountTable44k()
{
    static const std::array<uint16_t, 100> table = [] {
        std::array<uint16_t, 100> t {};
        for (int i = 0; i < 100; ++i)
            t[i] = (i % 2 == 0 && i != 22 && i != 46 && i != 70) ? 1472 : 1471;
        return t;
    }();
    return table;
}

constexpr uint32_t BASE_SAMPLE_COUNT_NTSC_32K = 1053, BASE_SAMPLE_COUNT_NTSC_44K = 1452, BASE_SAMPLE_COUNT_NTSC_48K = 1580;
constexpr uint32_t BASE_SAMPLE_COUNT_PAL_32K = 1264, BASE_SAMPLE_COUNT_PAL_44K = 1742, BASE_SAMPLE_COUNT_PAL_48K = 1896;

constexpr uint32_t H0_AP_FIELDS_MASK = 0x07070707;
constexpr uint32_t H0_AP_FIELDS_DVCPRO = 0x01010101;
constexpr int VA2_STYPE_422 = 4, VA2_STYPE_1080I = 20, VA2_STYPE_1080I_ALT = 21, VA2_STYPE_720P = 24;

bool baseSampleCount(DVSampleRate rate, bool isNTSC, uint32_t& base)
{
    switch (rate) {
    case kDVSampleRate32k:
        base = isNTSC ? BASE_SAMPLE_COUNT_NTSC_32K : BASE_SAMPLE_COUNT_PAL_32K;
        return true;
    case kDVSampleRate44k:
        base = isNTSC ? BASE_SAMPLE_COUNT_NTSC_44K : BASE_SAMPLE_COUNT_PAL_44K;
        return true;
    case kDVSampleRate48k:
        base = isNTSC ? BASE_SAMPLE_COUNT_NTSC_48K : BASE_SAMPLE_COUNT_PAL_48K;
        return true;
    }
    return false;
}

// The IEC 61834 shuffle: byte offset of sample n within one block.
std::vector<uint32_t> makePacking(bool isNTSC, int wordBytes)
{
    const uint32_t sequences = isNTSC ? 5 : 6;
    const uint32_t perRow = isNTSC ? 45 : 54; // samples per byte position across the half's audio blocks
    const uint32_t count = (72 / wordBytes) * perRow;
    std::vector<uint32_t> table(count);
    for (uint32_t n = 0; n < count; ++n) {
        const uint32_t d = (n / 3 + 2 * (n % 3)) % sequences;
        const uint32_t b = 3 * (n % 3) + (n % perRow) / (perRow / 3);
        const uint32_t e = 8 + wordBytes * (n / perRow);
        table[n] = 12000 * d + 80 * (6 + 16 * b) + e;
    }
    return table;
}

const std::vector<uint32_t>& packingTable(bool isNTSC, bool twelveBit)
{
    static const std::vector<uint32_t> DV_AUDIO_PACKING_16BIT_NTSC = makePacking(true, 2);
    static const std::vector<uint32_t> DV_AUDIO_PACKING_16BIT_PAL = makePacking(false, 2);
    static const std::vector<uint32_t> DV_AUDIO_PACKING_12BIT_NTSC = makePacking(true, 3);
    static const std::vector<uint32_t> DV_AUDIO_PACKING_12BIT_PAL = makePacking(false, 3);
    if (twelveBit)
        return isNTSC ? DV_AUDIO_PACKING_12BIT_NTSC : DV_AUDIO_PACKING_12BIT_PAL;
    return isNTSC ? DV_AUDIO_PACKING_16BIT_NTSC : DV_AUDIO_PACKING_16BIT_PAL;
}

const std::array<int16_t, 4096>& DV_AUDIO_CONVERT_12_TO_16()
{
    static const std::array<int16_t, 4096> table = [] {
        std::array<int16_t, 4096> t {};
        for (int code = 0; code < 4096; ++code)
            t[code] = VexoDVFrameMinder::ConvertFrom12Bit(int16_t(code >= 2048 ? code - 4096 : code));
        return t;
    }();
    return table;
}

int16_t readWord(const uint8_t* p) { return int16_t(uint16_t(p[0] << 8 | p[1])); }
void writeWord(uint8_t* p, int16_t v)
{
    p[0] = uint8_t(uint16_t(v) >> 8);
    p[1] = uint8_t(v);
}

} // namespace

// ---- Frame minder ----

VexoDVFrameMinder::VexoDVFrameMinder(uint8_t* frame, size_t length) : frame_(frame), length_(length)
{
    if (frame_ && length_ > 451)
        frameSize_ = InferFrameInfo(frame_, type_, isNTSC_);
}

size_t VexoDVFrameMinder::InferFrameInfo(const uint8_t* frame, DVType& type, bool& isNTSC)
{
    const uint8_t pc3 = frame[451];
    isNTSC = !(pc3 & 0x20);
    const int stype = pc3 & 0x1F;
    const uint32_t ap = uint32_t(frame[4]) << 24 | uint32_t(frame[5]) << 16 | uint32_t(frame[6]) << 8 | frame[7];
    if ((ap & H0_AP_FIELDS_MASK) == H0_AP_FIELDS_DVCPRO) {
        if (stype == VA2_STYPE_422)
            type = kDVCPRO50;
        else if (stype == VA2_STYPE_1080I || stype == VA2_STYPE_1080I_ALT || stype == VA2_STYPE_720P)
            type = kDVCPROHD;
        else
            type = kDVCPRO25;
    } else {
        type = kConsumerDV;
    }
    const size_t block = isNTSC ? kBlockSizeNTSC : kBlockSizePAL;
    return type == kDVCPROHD ? 4 * block : type == kDVCPRO50 ? 2 * block : block;
}

size_t VexoDVFrameMinder::InferFrameSize(const uint8_t* frame)
{
    DVType type;
    bool isNTSC;
    return InferFrameInfo(frame, type, isNTSC);
}

bool VexoDVFrameMinder::blocksFit(int blocks, const char* what) const
{
    if (frameSize_ != 0 && size_t(blocks) * blockSize() <= length_)
        return true;
    assertionFailure(what, "blocks * blockSize <= frameLength");
    return false;
}

uint32_t VexoDVFrameMinder::samplePosition(bool isNTSC, bool twelveBit, uint32_t n)
{
    return packingTable(isNTSC, twelveBit)[n];
}

uint32_t VexoDVFrameMinder::samplePositions(bool isNTSC, bool twelveBit)
{
    return uint32_t(packingTable(isNTSC, twelveBit).size());
}

uint32_t VexoDVFrameMinder::positionsFor(uint32_t count, bool twelveBit) const
{
    const uint32_t positions = samplePositions(isNTSC_, twelveBit);
    if (count <= positions)
        return count;
    // More samples than the frame has places for: the rest would be written outside the audio blocks.
    assertionFailure("sample count exceeds the frame's audio positions", "count <= positions");
    return positions;
}

uint32_t VexoDVFrameMinder::GetNumSampleFrames(DVSampleRate rate, uint16_t& position) const
{
    if (!isNTSC_) {
        switch (rate) {
        case kDVSampleRate32k: return 1280;
        case kDVSampleRate44k: return 1764;
        case kDVSampleRate48k: return 1920;
        }
        assertionFailure("unreasonable sample rate", "false");
        return uint32_t(rate) / 30;
    }
    const uint16_t* table = nullptr;
    uint16_t length = 0;
    switch (rate) {
    case kDVSampleRate32k:
        table = SAMPLE_COUNT_TABLE_32K;
        length = 15;
        break;
    case kDVSampleRate44k:
        table = sampleCountTable44k().data();
        length = 100;
        break;
    case kDVSampleRate48k:
        table = SAMPLE_COUNT_TABLE_48K;
        length = 5;
        break;
    default:
        assertionFailure("unreasonable sample rate", "false");
        return uint32_t(rate) / 30;
    }
    const uint32_t samples = table[position % length];
    position = uint16_t((position % length + 1) % length);
    return samples;
}

uint32_t VexoDVFrameMinder::GetMaxSampleFrames(DVSampleRate rate, bool isNTSC)
{
    uint32_t base = 0;
    if (!baseSampleCount(rate, isNTSC, base)) {
        assertionFailure("unreasonable sample rate", "false");
        return 0;
    }
    return base + 63;
}

void VexoDVFrameMinder::SetupAudioParameters(DVSampleRate rate, int bits, int channels, uint32_t samples)
{
    (void)channels;
    if (!blocksFit(blockCount(), "frame too short for its type"))
        return;
    uint32_t base = 0;
    uint8_t afSize = 0;
    uint8_t smp = 0;
    if (baseSampleCount(rate, isNTSC_, base)) {
        afSize = uint8_t((samples - base) % 256);
        smp = rate == kDVSampleRate48k ? 0 : rate == kDVSampleRate44k ? 1 : 2;
    } else {
        assertionFailure("unreasonable sample rate", "false");
    }
    if ((afSize & 0x3F) != afSize)
        assertionFailure("size modulo too big", "(afsize & 0x3f) == afsize");
    const bool pro = type_ == kDVCPRO50 || type_ == kDVCPROHD;
    const int sequencesPerBlock = isNTSC_ ? 10 : 12;
    const int sequences = sequencesPerBlock * blockCount();
    for (int i = 0; i < sequences; ++i) {
        uint8_t* sequence = frame_ + size_t(i / sequencesPerBlock) * blockSize() + size_t(i % sequencesPerBlock) * 12000;
        const bool odd = i % 2 == 1;
        uint8_t* source = sequence + 80 * (6 + 16 * (odd ? 0 : 3)) + 3;
        uint8_t* control = sequence + 80 * (6 + 16 * (odd ? 1 : 4)) + 3;
        source[0] = 0x50;
        source[1] = uint8_t(afSize | 0x40);
        source[2] = uint8_t((bits == 12 ? 0x30 : pro ? 0x10 : 0x00) + (i >= sequences / 2 ? 1 : 0));
        source[3] = uint8_t((isNTSC_ ? 0xC0 : 0xE0) + (type_ == kDVCPRO50 ? 2 : type_ == kDVCPROHD ? 3 : 0));
        source[4] = uint8_t(0xC0 | (smp << 3) | (bits != 16 ? 1 : 0));
        control[0] = 0x51;
        control[1] = pro ? 0x3C : 0x03;
        control[2] = 0xCF;
        control[3] = type_ == kConsumerDV ? 0xA0 : isNTSC_ ? 0xF8 : 0xE4;
        control[4] = 0xFF;
    }
}

void VexoDVFrameMinder::PackSilentAudioSingleFrame2Channel16Bit(uint8_t* blockStart, uint32_t count)
{
    const size_t half = blockSize() / 2;
    count = std::min(count, samplePositions(isNTSC_, false));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = samplePosition(isNTSC_, false, i);
        writeWord(blockStart + at, 0);
        writeWord(blockStart + half + at, 0);
    }
}

void VexoDVFrameMinder::PackSilentAudio(int bits, int channels, uint32_t count)
{
    (void)channels;
    if (!blocksFit(blockCount(), "frame too short for its type"))
        return;
    if (bits == 16) {
        for (int block = 0; block < blockCount(); ++block)
            PackSilentAudioSingleFrame2Channel16Bit(frame_ + size_t(block) * blockSize(), count);
        return;
    }
    const size_t half = blockSize() / 2;
    count = std::min(count, samplePositions(isNTSC_, true));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = samplePosition(isNTSC_, true, i);
        std::memset(frame_ + at, 0, 3);
        std::memset(frame_ + half + at, 0, 3);
    }
}

void VexoDVFrameMinder::PackAudio(const void* samples, int bits, int channels, uint32_t count)
{
    if (!samples || channels <= 0 || !blocksFit(blockCount(), "frame too short for its type"))
        return;
    const uint8_t* in = static_cast<const uint8_t*>(samples);
    const size_t half = blockSize() / 2;
    // Word `ch` of sample frame i; channels the input does not have read as silence.
    auto word = [&](uint32_t i, int ch) -> int16_t {
        return ch < channels ? readWord(in + (size_t(i) * channels + ch) * 2) : 0;
    };
    if (bits != 16) {
        count = positionsFor(count, true);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t at = samplePosition(isNTSC_, true, i);
            ConvertSamplesTo12BitCombined(word(i, 0), word(i, 1), frame_ + at);
            if (channels < 3)
                std::memset(frame_ + half + at, 0, 3);
            else
                ConvertSamplesTo12BitCombined(word(i, 2), word(i, 3), frame_ + half + at);
        }
        return;
    }
    count = positionsFor(count, false);
    int blocksUsed = 1;
    if (type_ == kDVCPROHD && channels > 4)
        blocksUsed = 4;
    else if ((type_ == kDVCPRO50 && channels > 2) || (type_ == kDVCPROHD && channels > 2))
        blocksUsed = 2;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = samplePosition(isNTSC_, false, i);
        for (int block = 0; block < blocksUsed; ++block) {
            uint8_t* start = frame_ + size_t(block) * blockSize();
            for (int h = 0; h < 2; ++h) {
                int16_t v = word(i, block * 2 + h);
                if (v == -32768) // the DV error code
                    v = -32767;
                writeWord(start + h * half + at, v);
            }
        }
    }
    for (int block = blocksUsed; block < blockCount(); ++block)
        PackSilentAudioSingleFrame2Channel16Bit(frame_ + size_t(block) * blockSize(), count);
}

bool VexoDVFrameMinder::ExtractAudio(void* samples, int bits, int channels, uint32_t count)
{
    if (!samples || channels <= 0)
        return false;
    uint8_t* out = static_cast<uint8_t*>(samples);
    const size_t half = blockSize() / 2;
    if (bits != 16) {
        if (!blocksFit(1, "frame too short for its audio"))
            return false;
        count = positionsFor(count, true);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t at = samplePosition(isNTSC_, true, i);
            int16_t v[4] = {};
            ExtractSamplesFrom12BitCombined(v[0], v[1], frame_ + at);
            if (channels >= 3)
                ExtractSamplesFrom12BitCombined(v[2], v[3], frame_ + half + at);
            for (int ch = 0; ch < channels; ++ch)
                writeWord(out + (size_t(i) * channels + ch) * 2, ch < 4 ? v[ch] : 0);
        }
        return true;
    }
    if (channels != 2 && channels != 4 && channels != 8) {
        assertionFailure("channel count is neither 2, 4 nor 8!", "false");
        return false;
    }
    // 4 and 8 channels live in blocks 2 to 4: a frame that lacks them is refused, not read past.
    if (!blocksFit(channels / 2, "frame too small for the channel count"))
        return false;
    count = positionsFor(count, false);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = samplePosition(isNTSC_, false, i);
        for (int ch = 0; ch < channels; ++ch) {
            const uint8_t* from = frame_ + size_t(ch / 2) * blockSize() + (ch % 2) * half + at;
            std::memcpy(out + (size_t(i) * channels + ch) * 2, from, 2);
        }
    }
    return true;
}

bool VexoDVFrameMinder::GetAudioParameters(DVSampleRate& rate, int& bits, int& channels, uint32_t& samples) const
{
    if (frameSize_ == 0 || length_ < 4328)
        return false;
    const uint8_t* pack = frame_ + 4323;
    if (pack[0] != 0x50) // no AAUX source pack: the outputs stay as they were
        return false;
    const int smp = (pack[4] >> 3) & 7;
    if (smp > 2) {
        assertionFailure("unknown sample rate", "false");
        return false;
    }
    rate = smp == 0 ? kDVSampleRate48k : smp == 1 ? kDVSampleRate44k : kDVSampleRate32k;
    bits = (pack[4] & 1) ? 12 : 16;
    uint32_t base = 0;
    baseSampleCount(rate, isNTSC_, base);
    samples = (pack[1] & 0x3F) + base;
    channels = (bits == 12 || type_ == kDVCPRO50) ? 4 : type_ == kDVCPROHD ? 8 : 2;
    return true;
}

const uint8_t* VexoDVFrameMinder::FindFirstTimeCodePack() const
{
    if (frameSize_ == 0)
        return nullptr;
    const int sequences = isNTSC_ ? 10 : 12;
    for (int s = 0; s < sequences; ++s) {
        for (int b = 1; b <= 2; ++b) {
            const size_t block = size_t(s) * 12000 + size_t(b) * 80;
            if (block + 80 > length_)
                return nullptr;
            for (size_t p = block + 6; p < block + 80 && frame_[p] != 0xFF; ++p)
                if (frame_[p] == 0x13)
                    return frame_ + p;
        }
    }
    return nullptr;
}

int32_t VexoDVFrameMinder::GetFrameNumber()
{
    if (frameNumber_ != -1)
        return frameNumber_;
    const uint8_t* pack = FindFirstTimeCodePack();
    if (!pack || pack + 5 > frame_ + length_) {
        frameNumber_ = 0;
        return 0;
    }
    auto bcd = [](uint8_t v, int tensMask) { return (v & 0x0F) + 10 * ((v >> 4) & tensMask); };
    const int frames = bcd(pack[1], 0x3), seconds = bcd(pack[2], 0x7), minutes = bcd(pack[3], 0x7),
              hours = bcd(pack[4], 0x3);
    const int rate = isNTSC_ ? 30 : 25;
    int32_t number = frames + rate * (seconds + 60 * minutes + 3600 * hours);
    if ((pack[1] & 0x40) && isNTSC_)
        number = SubtractDropFrameAdjustment(number);
    frameNumber_ = number;
    return number;
}

int32_t VexoDVFrameMinder::SubtractDropFrameAdjustment(int32_t n)
{
    int32_t result = n - 18 * (n / 18000) - 2 * ((n / 1800) % 10);
    if (n % 1800 == 1799)
        result -= 1;
    return result;
}

int16_t VexoDVFrameMinder::ConvertTo12Bit(int16_t sample)
{
    const int x = sample;
    if (x >= -512 && x <= 511)
        return int16_t(x);
    for (int k = 1; k <= 6; ++k) {
        const int upper = (512 << k) - 1; // 1023, 2047, ... 32767
        if (x >= (512 << (k - 1)) && x <= upper)
            return int16_t((x >> k) + 256 * k);
        if (x <= -(512 << (k - 1)) - 1 && x >= -(512 << k))
            return int16_t((x >> k) - 256 * k);
    }
    return 0; // unreachable for 16-bit input
}

int16_t VexoDVFrameMinder::ConvertFrom12Bit(int16_t code)
{
    const int c = code;
    if (c >= -512 && c <= 511)
        return int16_t(c);
    for (int k = 1; k <= 6; ++k) {
        if (c >= 256 * (k + 1) && c <= 256 * (k + 2) - 1)
            return int16_t((1 << k) * (c - 256 * k));
        if (c >= -256 * (k + 2) && c <= -256 * (k + 1) - 1)
            return int16_t((1 << k) * (c + 256 * k) + (1 << k) - 1);
    }
    return 0; // outside the 12-bit range
}

void VexoDVFrameMinder::ConvertSamplesTo12BitCombined(int16_t a, int16_t b, uint8_t out[3])
{
    int ca = ConvertTo12Bit(a), cb = ConvertTo12Bit(b);
    if (ca == -2048) // the error code
        ca = -2047;
    if (cb == -2048)
        cb = -2047;
    const unsigned ua = unsigned(ca) & 0xFFF, ub = unsigned(cb) & 0xFFF;
    out[0] = uint8_t(ua >> 4);
    out[1] = uint8_t(ub >> 4);
    out[2] = uint8_t((ua & 0xF) << 4 | (ub & 0xF));
}

void VexoDVFrameMinder::ExtractSamplesFrom12BitCombined(int16_t& a, int16_t& b, const uint8_t in[3])
{
    const auto& table = DV_AUDIO_CONVERT_12_TO_16();
    a = table[(unsigned(in[0]) << 4 | in[2] >> 4) & 0xFFF];
    b = table[(unsigned(in[1]) << 4 | (in[2] & 0xF)) & 0xFFF];
}

// ---- Recursive lock ----

void VexoSynchronizable::Lock()
{
    if (owner_.load() == std::this_thread::get_id()) {
        ++count_;
        return;
    }
    mutex_.lock();
    count_ = 0;
    owner_ = std::this_thread::get_id();
}

void VexoSynchronizable::Unlock()
{
    if (count_ > 0) {
        --count_;
        return;
    }
    owner_ = std::thread::id();
    mutex_.unlock();
}

bool VexoSynchronizable::Wait()
{
    const int saved = count_;
    owner_ = std::thread::id();
    std::unique_lock lock(mutex_, std::adopt_lock);
    condition_.wait(lock);
    lock.release();
    count_ = saved;
    owner_ = std::this_thread::get_id();
    return true;
}

bool VexoSynchronizable::Wait(int64_t nanoseconds)
{
    if (nanoseconds < 0)
        return false;
    const int saved = count_;
    owner_ = std::thread::id();
    std::unique_lock lock(mutex_, std::adopt_lock);
    const bool woken = condition_.wait_for(lock, std::chrono::nanoseconds(nanoseconds)) == std::cv_status::no_timeout;
    lock.release();
    count_ = saved;
    owner_ = std::this_thread::get_id();
    return woken;
}

bool VexoSynchronizable::WaitUntil(uint64_t absoluteNanoseconds)
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t current = uint64_t(now.tv_sec) * 1000000000 + uint64_t(now.tv_nsec);
    return Wait(absoluteNanoseconds > current ? int64_t(absoluteNanoseconds - current) : 0);
}

// ---- Process-wide frame filler ----

namespace {

VexoSynchronizable gStopLock;
VexoDVOutput* sDVOutput = nullptr;
unsigned long sFramesFilled = 0;
DVSampleRate sCurrentAudioSampleRate = kDVSampleRate48k;
int sCurrentAudioSampleBits = 16;
int sCurrentAudioNumChannels = 2;

struct StopLocker {
    StopLocker() { gStopLock.Lock(); }
    ~StopLocker() { gStopLock.Unlock(); }
};

} // namespace

VexoDVOutput::VexoDVOutput(size_t audioBufferSize, VexoDVPullCallback callback) : callback_(callback)
{
    VexoAudioBufferData data;
    data.numberChannels = uint32_t(sCurrentAudioNumChannels);
    data.data = std::calloc(std::max<size_t>(audioBufferSize, 1), 1);
    data.dataByteSize = data.data ? uint32_t(audioBufferSize) : 0;
    audio_.buffers.push_back(data);
    sDVOutput = this;
}

VexoDVOutput::~VexoDVOutput()
{
    for (VexoAudioBufferData& data : audio_.buffers)
        std::free(data.data);
    if (sDVOutput == this)
        sDVOutput = nullptr;
}

int VexoDVOutput::SetAudioFormat(uint32_t rate, int bits, int channels)
{
    DVSampleRate dvRate;
    if (rate == 48000)
        dvRate = kDVSampleRate48k;
    else if (rate == 44100)
        dvRate = kDVSampleRate44k;
    else if (rate == 32000)
        dvRate = kDVSampleRate32k;
    else
        return -50;
    sCurrentAudioSampleRate = dvRate;
    sCurrentAudioSampleBits = bits;
    sCurrentAudioNumChannels = channels;
    return 0;
}

size_t VexoDVOutput::AudioBufferSize()
{
    StopLocker locker;
    return sDVOutput && !sDVOutput->audio_.buffers.empty() ? sDVOutput->audio_.buffers[0].dataByteSize : 0;
}

long VexoDVOutput::ReplaceFrame(uint8_t* frame, size_t length)
{
    VexoDVFrameMinder minder(frame, length);
    const uint32_t samples = minder.GetNumSampleFrames(sCurrentAudioSampleRate, sequencePosition_);
    long result = 0;
    try {
        result = callback_(frame, length, &audio_, samples);
    } catch (long thrown) {
        return thrown;
    } catch (...) {
        return -1;
    }
    const int bits = sCurrentAudioSampleBits;
    const int channels = sCurrentAudioNumChannels;
    // Never read more samples than the audio buffer holds.
    const size_t perFrame = size_t(std::max(channels, 1)) * 2;
    const uint32_t held = uint32_t(audio_.buffers[0].dataByteSize / perFrame);
    minder.SetupAudioParameters(sCurrentAudioSampleRate, bits, channels, samples);
    minder.PackAudio(audio_.buffers[0].data, bits, channels, std::min(samples, held));
    return result;
}

long VexoDVOutput::FillFrame(uint8_t* frame, size_t length)
{
    StopLocker locker;
    long result = 0;
    if (sDVOutput)
        result = sDVOutput->ReplaceFrame(frame, length);
    ++sFramesFilled;
    return result;
}

extern "C" {

int VexoDVSetAudioFormat(uint32_t rate, int bits, int channels) { return VexoDVOutput::SetAudioFormat(rate, bits, channels); }

int VexoDVSetPullCallback(VexoDVPullCallback callback, unsigned long audioBufferSize)
{
    {
        StopLocker locker;
        delete sDVOutput;
        sDVOutput = nullptr;
        if (callback)
            new VexoDVOutput(audioBufferSize, callback); // registers itself as sDVOutput
    }
    return IDHLoad();
}

unsigned long VexoDVFramesProcessed()
{
    StopLocker locker;
    return sFramesFilled;
}

int IDHLoad() { return 0; }

long VexoDVHandleWrite(void* buffer, unsigned long byteCount)
{
    if (!buffer)
        return 0;
    switch (byteCount) {
    case 120000:
    case 144000:
    case 240000:
    case 288000:
    case 480000:
    case 576000:
        return VexoDVOutput::FillFrame(static_cast<uint8_t*>(buffer), byteCount);
    default:
        return 0;
    }
}

} // extern "C"
