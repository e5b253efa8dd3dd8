#include "M2V/Sequence.h"

#include "M2V/Picture.h"
#include "M2V/Quantizer.h"
#include "M2V/RateControl.h"
#include "M2V/RateControlVBR.h"
#include "M2V/ScanTables.h"

#include <cmath>
#include <cstring>

namespace M2V {

int decide_level(const EncoderParamsImpl& s)
{
    const long R = long(s.width) * s.height * nominal_frame_rate(s.frameRate);
    const long T = s.bitRate;
    const int r = s.frameRate;
    const int H = s.streamType == kMPEG2Video ? 4 : 6;
    if (s.width <= 720 && s.height <= 576 && s.aspectRatio <= 3 && T <= 15000000 && r <= 5 && R <= 10368000)
        return (s.height <= 480 || r == 3) ? 8 : H;
    if (s.width > 1920)
        return 0;
    if (s.width <= 1440 && s.height <= 1088 && T <= 60000000 && r <= 8 && R <= 47001600)
        return H;
    return (s.height <= 1088 && T <= 60000000 && r <= 8 && R <= 62668800) ? 4 : 0;
}

int mpeg1_pel_aspect_code(int aspectRatio, int height)
{
    const bool ntsc = height == 240 || height == 480;
    const bool pal = height == 288 || height == 576;
    if (aspectRatio == kAspect4x3)
        return ntsc ? 12 : pal ? 8 : 1;
    if (aspectRatio == kAspect16x9)
        return ntsc ? 6 : pal ? 3 : 1;
    return 1;
}

Sequence::Sequence(const EncoderParamsImpl& s) : settings(s)
{
    const int level = decide_level(settings);
    extension.profileAndLevel = 0x40 | level;
    extension.progressiveSequence =
        (settings.isMpeg1() || (settings.progressive && !settings.interlacedSequence)) ? 1 : 0;

    header.width = settings.width;
    header.height = settings.height;
    header.aspectCode = settings.isMpeg1() ? mpeg1_pel_aspect_code(settings.aspectRatio, settings.height)
                                           : settings.aspectRatio;
    header.frameRateCode = settings.frameRate;
    const bool cbr = settings.rateControlMode == kRCCBR || settings.rateControlMode == kRCCCBR;
    const long rate = cbr ? settings.bitRate : settings.maxBitRate;
    header.bitRateValue = int((rate + 399) / 400);
    int vbv;
    if (settings.streamType == kJVCHDVElementary || settings.streamType == kJVCHDVTransport)
        vbv = 224;
    else {
        vbv = level == 8 ? 112 : level == 6 ? 448 : level == 4 ? 597 : 0;
        if (cbr) {
            long c = long(double(settings.bitRate) * 0.7281666666666666);
            if (c < long(vbv) * 16384)
                vbv = int(c / 16384);
        }
    }
    header.vbvBufferSize = vbv;
    header.intraMatrix = nullptr;
    // 0 the flat default, 1 the rising matrix, 2 the rising matrix at half its slope.
    header.nonIntraMatrix = settings.nonIntraQuantMatrix == 1   ? Quantizer::alternate_non_intra_quantizer_matrix
                            : settings.nonIntraQuantMatrix == 2 ? Quantizer::gentle_non_intra_quantizer_matrix
                                                                : nullptr;

    switch (settings.videoFormat) {
    case kVideoPAL:
        display = {1, 1, 5, 5, 6, 0, 0};
        break;
    case kVideoNTSC:
        display = {2, 1, 6, 6, 6, 0, 0};
        break;
    case kVideo709:
        display = {0, 1, 1, 1, 1, 0, 0};
        break;
    default:
        display = {int(settings.videoFormat) & 7, 0, 2, 2, 2, 0, 0};
        break;
    }
    display.displayWidth = settings.width;
    display.displayHeight = settings.height;

    const int S = settings.pulldownSource;
    const int f = settings.frameRate;
    pulldownMode = 0;
    if (S != 0) {
        if (settings.pulldownMode != 4)
            pulldownMode = settings.pulldownMode;
        else if (settings.progressive) {
            if ((f == kFrameRate29_97 && S == kFrameRate23_976) || (f == kFrameRate30 && S == kFrameRate24)) {
                pulldownMode = 1;
                extension.progressiveSequence = 0;
            } else if ((f == kFrameRate59_94 && S == kFrameRate23_976) || (f == kFrameRate60 && S == kFrameRate24)) {
                pulldownMode = 2;
                extension.progressiveSequence = 1;
            } else if ((f == kFrameRate59_94 && S == kFrameRate29_97) || (f == kFrameRate60 && S == kFrameRate30)) {
                pulldownMode = 3;
                extension.progressiveSequence = 1;
            }
        }
    }
    mbWidth = (settings.width + 15) / 16;
    mbHeight = extension.progressiveSequence ? (settings.height + 15) / 16 : 2 * ((settings.height + 31) / 32);
}

Sequence::~Sequence() = default;

void Sequence::begin_pass(WhichPass p, long n)
{
    pass = p;
    expectedFrames = int(n);
    codedFrames = 0;
    retries = 0;
    timeCode = GopTimeCode{};
    timeCode.dropFrame = settings.dropFrame;
    timeCode.hours = settings.startHours;
    timeCode.minutes = settings.startMinutes;
    timeCode.seconds = settings.startSeconds;
    timeCode.pictures = settings.startFrames;
    timeCode.halfFrame = 0;
    const float fps = frames_per_second(settings.frameRate);
    timeCode.base = nominal_frame_rate(settings.frameRate);
    if (timeCode.base <= 0)
        timeCode.base = 30;
    if (!(std::fabs(fps - 29.97f) <= 0.01f || std::fabs(fps - 59.94f) <= 0.01f))
        timeCode.dropFrame = false;
    rateControl.reset();
    if (settings.rateControlMode == kRC2PassVBR && p == kFirstPass)
        profile = std::make_unique<RCProfile>(*this);
    rateControl = RateControl::create(*this);
}

void GopTimeCode::advance(int f)
{
    const int m0 = minutes;
    halfFrame += f & 1;
    pictures += f / 2 + halfFrame / 2;
    seconds += pictures / base;
    minutes += seconds / 60;
    hours += minutes / 60;
    if (dropFrame) {
        const int k = base == 60 ? 4 : 2;
        pictures += k * ((minutes - m0) - (minutes / 10 - m0 / 10));
    }
    halfFrame &= 1;
    pictures %= base;
    seconds %= 60;
    minutes %= 60;
    hours %= 24;
}

uint32_t GopTimeCode::to_mpeg_25bit_format() const
{
    return uint32_t(dropFrame ? 1 : 0) << 24 | uint32_t(hours & 31) << 19 | uint32_t(minutes & 63) << 13 |
           uint32_t(1) << 12 | uint32_t(seconds & 63) << 6 | uint32_t(pictures & 63);
}

namespace {

void startCode(Bitstream<WriteBits>& bs, uint32_t code)
{
    bs.align();
    bs.put(code, 32);
}

void putMatrix(Bitstream<WriteBits>& bs, const uint8_t* matrix, const uint8_t* defaults)
{
    if (matrix && std::memcmp(matrix, defaults, 64) != 0) {
        bs.put(1, 1);
        for (int i = 0; i < 64; ++i)
            bs.put(matrix[zig_zag_scan_table[i]], 8);
    } else {
        bs.put(0, 1);
    }
}

} // namespace

void put_sequence_header(Bitstream<WriteBits>& bs, const SequenceHeader& h)
{
    startCode(bs, 0x1B3);
    bs.put(uint32_t(h.width), 12);
    bs.put(uint32_t(h.height), 12);
    bs.put(uint32_t(h.aspectCode), 4);
    bs.put(uint32_t(h.frameRateCode), 4);
    bs.put(uint32_t(h.bitRateValue), 18);
    bs.put(1, 1);
    bs.put(uint32_t(h.vbvBufferSize), 10);
    bs.put(0, 1);
    putMatrix(bs, h.intraMatrix, Quantizer::default_intra_quantizer_matrix);
    putMatrix(bs, h.nonIntraMatrix, Quantizer::default_non_intra_quantizer_matrix);
}

void put_sequence_extension(Bitstream<WriteBits>& bs, const SequenceExtension& e)
{
    startCode(bs, 0x1B5);
    bs.put(1, 4);
    bs.put(uint32_t(e.profileAndLevel), 8);
    bs.put(uint32_t(e.progressiveSequence), 1);
    bs.put(1, 2);  // 4:2:0
    bs.put(0, 2);
    bs.put(0, 2);
    bs.put(0, 12);
    bs.put(1, 1);
    bs.put(0, 8);
    bs.put(0, 1);
    bs.put(0, 2);
    bs.put(0, 5);
}

void put_sequence_display_extension(Bitstream<WriteBits>& bs, const SequenceDisplayExtension& d)
{
    startCode(bs, 0x1B5);
    bs.put(2, 4);
    bs.put(uint32_t(d.videoFormat), 3);
    bs.put(uint32_t(d.colourDescription), 1);
    if (d.colourDescription) {
        bs.put(uint32_t(d.colourPrimaries), 8);
        bs.put(uint32_t(d.transferCharacteristics), 8);
        bs.put(uint32_t(d.matrixCoefficients), 8);
    }
    bs.put(uint32_t(d.displayWidth), 14);
    bs.put(1, 1);
    bs.put(uint32_t(d.displayHeight), 14);
}

void put_gop_header(Bitstream<WriteBits>& bs, uint32_t timeCode25, bool closedGop)
{
    startCode(bs, 0x1B8);
    bs.put(timeCode25, 25);
    bs.put(closedGop ? 1 : 0, 1);
    bs.put(0, 1);
}

void put_picture_header(Bitstream<WriteBits>& bs, const Picture& p)
{
    startCode(bs, 0x100);
    bs.put(uint32_t(p.temporalReference), 10);
    bs.put(uint32_t(p.codingType), 3);
    bs.put(uint32_t(p.vbvDelay), 16);
    if (p.codingType == kPictureP || p.codingType == kPictureB)
        bs.put(p.isMpeg1 ? uint32_t(p.fCode[0]) : 7u, 4);
    if (p.codingType == kPictureB)
        bs.put(p.isMpeg1 ? uint32_t(p.fCode[2]) : 7u, 4);
    bs.put(0, 1);
}

void put_picture_coding_extension(Bitstream<WriteBits>& bs, const Picture& p)
{
    startCode(bs, 0x1B5);
    bs.put(8, 4);
    for (int i = 0; i < 4; ++i)
        bs.put(uint32_t(p.fCode[i]), 4);
    bs.put(uint32_t(p.intraDcPrecision), 2);
    bs.put(3, 2);
    bs.put(p.topFieldFirst, 1);
    bs.put(p.framePredFrameDct, 1);
    bs.put(0, 1);
    bs.put(p.qScaleType, 1);
    bs.put(p.intraVlcFormat, 1);
    bs.put(p.alternateScan, 1);
    bs.put(p.repeatFirstField, 1);
    bs.put(p.chroma420Type, 1);
    bs.put(p.progressiveFrame, 1);
    bs.put(0, 1);
}

void put_user_data(Bitstream<WriteBits>& bs, const uint8_t* bytes, size_t count)
{
    startCode(bs, 0x1B2);
    bs.putBytes(bytes, count);
}

} // namespace M2V
