#include "M2V/EncoderParams.h"

#include <algorithm>
#include <cmath>

namespace M2V {

namespace {

constexpr float frame_rate_table[9] = {0.0f, 24000.0f / 1001.0f, 24.0f, 25.0f, 30000.0f / 1001.0f,
                                       30.0f, 50.0f, 60000.0f / 1001.0f, 60.0f};

const char* nameOf(int value, std::initializer_list<std::pair<int, const char*>> names)
{
    for (const auto& [v, n] : names)
        if (v == value)
            return n;
    return "<error>";
}

} // namespace

float frames_per_second(int code)
{
    return code >= 0 && code <= 8 ? frame_rate_table[code] : 0.0f;
}

int nominal_frame_rate(int code)
{
    return int(std::lround(frames_per_second(code)));
}

EncoderParams::EncoderParams() : impl_(new EncoderParamsImpl) {}
EncoderParams::EncoderParams(const EncoderParams& other) : impl_(new EncoderParamsImpl(*other.impl_)) {}
EncoderParams& EncoderParams::operator=(const EncoderParams& other)
{
    if (this != &other)
        *impl_ = *other.impl_;
    return *this;
}
EncoderParams::~EncoderParams() { delete impl_; }

void EncoderParams::setStartTimeCode(int hours, int minutes, int seconds, int frames, bool dropFrame)
{
    impl_->startHours = hours;
    impl_->startMinutes = minutes;
    impl_->startSeconds = seconds;
    impl_->startFrames = frames;
    impl_->dropFrame = dropFrame;
    impl_->startHalfFrame = 0;
}

void EncoderParams::setGopPattern(int length, GopSpacing spacing, GopType type)
{
    impl_->gopLength = length;
    impl_->gopSpacing = spacing;
    impl_->gopType = type;
}

void EncoderParams::setBitRate(long target, long maximum)
{
    impl_->bitRate = target;
    impl_->maxBitRate = std::max(target, maximum);
}

void EncoderParams::setVBVBufferLowerBound(double v)
{
    if (!(v >= 0.0 && v < 1.0))
        throw Exception("EncoderParams::setVBVBufferLowerBound - argument out of range");
    impl_->vbvLowerBound = v;
}

void EncoderParams::setMotionEstMode(MotionEstMode mode)
{
    if (mode == 1)
        impl_->motionFlags = 0x7c0000;
    else if (mode == 2 || mode == 3)
        impl_->motionFlags = 0x700000;
}

void EncoderParams::setRDOptMode(RDOptMode mode)
{
    if (mode == 0)
        impl_->rdFlags = 0;
    else if (mode == 1)
        impl_->rdFlags = 0x12000000;
    else if (mode == 2 || mode == 3)
        impl_->rdFlags = 0x14000000; // full search and DCT; each trial coded in full, not estimated
}

void EncoderParams::setMarkers(const MarkerInfo* markers, unsigned long count)
{
    std::vector<Marker> copy(markers, markers + count);
    impl_->hasNamedMarkers = std::any_of(copy.begin(), copy.end(), [](const Marker& m) { return m.name != nullptr; });
    std::stable_sort(copy.begin(), copy.end(), [](const Marker& a, const Marker& b) { return a.frame < b.frame; });
    impl_->markers = std::move(copy);
}

void EncoderParams::setAudioParams(const AudioParams& audio)
{
    if (audio.sampleRate != 44100 && audio.sampleRate != 48000)
        throw Exception("EncoderParams::setAudioParams - unsupported audio sample rate");
    static constexpr int mono[] = {32000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 160000, 192000};
    static constexpr int stereo[] = {64000, 96000, 112000, 128000, 160000, 192000, 224000, 256000, 320000, 384000};
    if (audio.channels == 1) {
        if (std::find(std::begin(mono), std::end(mono), audio.bitRate) == std::end(mono))
            throw Exception("EncoderParams::setAudioParams - invalid audio bit rate");
    } else if (audio.channels == 2) {
        if (std::find(std::begin(stereo), std::end(stereo), audio.bitRate) == std::end(stereo))
            throw Exception("EncoderParams::setAudioParams - invalid audio bit rate");
    } else {
        throw Exception("EncoderParams::setAudioParams - number of audio channels must be 1 or 2");
    }
    impl_->audioSampleRate = int(audio.sampleRate);
    impl_->audioChannels = int(audio.channels);
    impl_->audioBitRate = audio.bitRate;
}

void log_settings(EncoderClient& client, const EncoderParamsImpl& p)
{
    client.logMessage(2, "MPEG-2 Encoder Settings (v%s)", Encoder::version());
    client.logMessage(2, "\n    Stream Type:        %s",
                      nameOf(p.streamType, {{0, "MPEG-1 Video Elementary"}, {1, "MPEG-1 Systems"},
                                            {2, "MPEG-2 Video Elementary"}, {3, "MPEG-2 Transport"},
                                            {4, "JVC HDV Elementary"}, {5, "JVC HDV Transport"},
                                            {6, "SONY HDV Elementary"}, {7, "SONY HDV Transport"}}));
    client.logMessage(2, "\n    Frame Dimensions:   %dx%d", p.width, p.height);
    client.logMessage(2, "\n    Frame Rate:         %f %s", double(frames_per_second(p.frameRate)),
                      p.progressive ? "progressive" : "interlaced");
    if (p.pulldownSource != 0)
        client.logMessage(2, ", pulldown from %f", double(frames_per_second(p.pulldownSource)));
    client.logMessage(2, "\n    Aspect Ratio:       %s",
                      nameOf(p.aspectRatio, {{0, "<error>"}, {1, "square-pixel"}, {2, "4:3"}, {3, "16:9"}}));
    client.logMessage(2, "\n    Video Format:       %s",
                      nameOf(p.videoFormat, {{0, "Component"}, {1, "PAL / Rec. ITU-R BT.470"},
                                             {2, "NTSC / SMPTE 170M"}, {5, "Unspecified"},
                                             {709, "Component / Rec. ITU-R BT.709"}}));
    client.logMessage(2, "\n    GOP Pattern:        %d/%d %s", p.gopLength, p.gopSpacing,
                      nameOf(p.gopType, {{0, "open"}, {1, "closed IBB"}, {2, "closed BBI"}}));
    client.logMessage(2, "\n    Rate Control:       %s",
                      nameOf(p.rateControlMode, {{0, "FixedQuant"}, {2, "1-pass VBR"}, {3, "2-pass VBR"},
                                                 {4, "CBR"}, {5, "CCBR"}}));
    switch (p.rateControlMode) {
    case kRCFixedQuant:
        client.logMessage(2, " %d/%d/%d", p.constantQuant1, p.constantQuant2, p.constantQuant3);
        break;
    case kRC1PassVBR:
    case kRC2PassVBR:
        client.logMessage(2, " %ld bps target, %ld bps max", p.bitRate, p.maxBitRate);
        break;
    case kRCCBR:
    case kRCCCBR:
        client.logMessage(2, " %ld bps", p.bitRate);
        if (p.rateControlMode == kRCCCBR)
            client.logMessage(2, ", vbv_delay constraints: (%d, %d)", p.ccbrConstraintLow, p.ccbrConstraintHigh);
        break;
    }
    if (p.vbvBufferStart > 0)
        client.logMessage(2, "\n    VBV Buffer Start:   %f", p.vbvBufferStart);
    if (p.vbvLowerBound > 0)
        client.logMessage(2, "\n    VBV Lower Bound:    %f", p.vbvLowerBound);
    client.logMessage(2, "\n    Motion Estimation:  ");
    static constexpr std::pair<unsigned, const char*> motion[] = {
        {kMotionL2Orig, "+l2orig"}, {kMotionL0MBLoop, "+l0mbloop"}, {kMotionSmoothing, "+smoothing"},
        {kMotionFullSearch, "+fullsearch"}, {kMotionRDOpt, "+rdopt"}, {kMotionPNoField, "+pnofield"},
        {kMotionBNoField, "+bnofield"}};
    for (const auto& [bit, name] : motion)
        if (p.motionFlags & bit)
            client.logMessage(2, "%s", name);
    client.logMessage(2, "\n    Search Range:       %dx%d", p.searchRangeX, p.searchRangeY);
    client.logMessage(2, "\n    RD Optimization:    ");
    if (p.rdFlags == 0) {
        client.logMessage(2, "none");
    } else {
        static constexpr std::pair<unsigned, const char*> rd[] = {
            {kRDFast, "+fast"}, {kRDDct, "+dct"}, {kRDQuant, "+quant"}, {kRDMode, "+mode"}};
        for (const auto& [bit, name] : rd)
            if (p.rdFlags & bit)
                client.logMessage(2, "%s", name);
    }
    client.logMessage(2, "\n    Flags:              0x%x", p.featureFlags);
    client.logMessage(2, "\n    Visual Masking:     %s", (p.featureFlags & kFeatureNoVisualMasking) ? "off" : "on");
    client.logMessage(2, "\n    Intra DC Precision: %d-bit", p.intraDcPrecision + 8);
    client.logMessage(2, "\n    Quant Scale Mode:   %s", nameOf(p.quantScaleMode, {{0, "linear"}, {1, "nonlinear"}, {2, "auto"}}));
    client.logMessage(2, "\n    Intra VLC Mode:     %s", nameOf(p.intraVlcMode, {{0, "0"}, {1, "1"}, {2, "auto"}}));
    client.logMessage(2, "\n    Coef Scan Mode:     %s", nameOf(p.coefScanMode, {{0, "zig-zag"}, {1, "alternate"}, {2, "auto"}}));
    client.logMessage(2, "\n    Quant Matrix:       %d", p.nonIntraQuantMatrix);
    if (p.multiprocessorUsage != 0)
        client.logMessage(2, "\n    Forcing %d-processor mode", p.multiprocessorUsage);
    client.logMessage(2, "\n    Segment Type:       %s", nameOf(p.segmentType, {{0, "first"}, {1, "middle"}, {2, "last"}}));
    if (!p.markers.empty()) {
        client.logMessage(2, "\n    I-Frame Markers:    { ");
        for (const Marker& m : p.markers)
            client.logMessage(2, "%d ", int(m.frame));
        client.logMessage(2, "}");
    }
    if (p.streamType == 1 || p.streamType == 3 || p.streamType == 5 || p.streamType == 7)
        client.logMessage(2, "\n    Audio:              %ld Hz %s, %d bps", long(p.audioSampleRate),
                          nameOf(p.audioChannels, {{1, "mono"}, {2, "stereo"}}), p.audioBitRate);
    client.logMessage(2, "\n");
}

} // namespace M2V
