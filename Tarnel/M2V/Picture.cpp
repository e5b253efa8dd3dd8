#include "M2V/Picture.h"

#include "M2V/ReferenceBuffer.h"
#include "M2V/Sequence.h"
#include "M2V/SourceBuffer.h"

#include <algorithm>

namespace M2V {

bool decide_alternate_scan(float fieldFraction) { return fieldFraction >= kAltScanThreshold; }

// q^2 / 3: with the design's q^2 / 6 the rate-distortion decision bought too little quality for its bits (the
// rate control then coded coarser): 0.1-0.2 dB of luma PSNR at the same rate.
int get_lambda(int q) { return int(double(q) * q / 3.0 + 0.5); }

namespace {

int windowFor(int distance, int range)
{
    int w = std::max(distance, 1) * range;
    return (w + 15) / 16 * 16;
}

int fCodeFor(int window)
{
    if (window <= 8)
        return 1;
    window = std::min(window, 2048);
    int k = 2;
    while (window > 8 * (1 << (k - 1)))
        ++k;
    return k;
}

} // namespace

Picture::Picture(const Sequence& sequence, unsigned long codedNumber_, unsigned long displayNumber_,
                 int temporalReference_, PictureCodingType codingType_, const std::shared_ptr<SourceBuffer>& source_,
                 const Picture* forwardReference_, const Picture* backwardReference_)
    : codedNumber(uint32_t(codedNumber_)), displayNumber(uint32_t(displayNumber_)), isMpeg1(sequence.isMpeg1()),
      mbWidth(sequence.mbWidth), mbHeight(sequence.mbHeight), temporalReference(temporalReference_),
      codingType(codingType_), source(source_.get()), sourceRef(source_), forwardReference(forwardReference_),
      backwardReference(backwardReference_)
{
    const EncoderParamsImpl& s = sequence.settings;
    intraDcPrecision = s.intraDcPrecision;
    // Progressive frames of an interlaced display keep the field order the frame came with.
    topFieldFirst = source_->top_field_first || (s.progressive && s.interlacedSequence && source_->frame_top_field_first);
    qScaleType = s.quantScaleMode == kQuantNonLinear;
    intraVlcFormat = s.intraVlcMode == 1;
    alternateScan = s.coefScanMode == kScanAuto ? decide_alternate_scan(source_->stats.field_fraction)
                                                : s.coefScanMode == kScanAlternate;
    progressiveFrame = source_->progressive;
    chroma420Type = progressiveFrame;
    // A progressive frame is predicted and transformed as a frame only (its field flags would mean nothing).
    framePredFrameDct = uint8_t(sequence.extension.progressiveSequence || progressiveFrame);
    if (isMpeg1) {
        // MPEG-1 has none of these.
        alternateScan = 0;
        qScaleType = 0;
        intraVlcFormat = 0;
        intraDcPrecision = 0;
    }
    featureFlags = s.featureFlags;
    motionFlags = s.motionFlags;
    rdFlags = s.rdFlags;
    if (codingType != kPictureB)
        reconstruction = std::make_unique<ReferenceBuffer>(mbWidth, mbHeight, source_->progressive);
    const size_t n = size_t(mbWidth) * mbHeight;
    forwardFrameMV.resize(n);
    backwardFrameMV.resize(n);
    forwardFieldMV.resize(n);
    backwardFieldMV.resize(n);

    if (forwardReference) {
        int d = int(displayNumber) - int(forwardReference->displayNumber);
        forwardRangeX = windowFor(d, s.searchRangeX);
        forwardRangeY = windowFor(d, s.searchRangeY);
        fCode[0] = fCodeFor(forwardRangeX);
        fCode[1] = fCodeFor(forwardRangeY);
    }
    if (backwardReference) {
        int d = int(backwardReference->displayNumber) - int(displayNumber);
        backwardRangeX = windowFor(d, s.searchRangeX);
        backwardRangeY = windowFor(d, s.searchRangeY);
        fCode[2] = fCodeFor(backwardRangeX);
        fCode[3] = fCodeFor(backwardRangeY);
    }
    if (isMpeg1) {
        // One f_code per direction in MPEG-1: the larger of the two windows decides.
        fCode[0] = fCode[1] = std::max(fCode[0] == 15 ? 0 : fCode[0], fCode[1] == 15 ? 0 : fCode[1]);
        fCode[2] = fCode[3] = std::max(fCode[2] == 15 ? 0 : fCode[2], fCode[3] == 15 ? 0 : fCode[3]);
        for (int& f : fCode)
            if (f == 0) f = 15;
            else f = std::min(f, 7);
    }
    set_pulldown(PullDownMode(sequence.pulldownMode), displayNumber, unsigned(sequence.expectedFrames));
    if (sequence.pulldownMode != 0) {
        if (!repeatFirstField)
            fieldCount = 2;
        else if (!sequence.extension.progressiveSequence)
            fieldCount = 3;
        else
            fieldCount = topFieldFirst ? 6 : 4;
    }
}

Picture::~Picture() = default;

void Picture::set_pulldown(PullDownMode mode, unsigned long D, unsigned long E)
{
    // 3:2 from the first picture: three fields top first, two bottom first, three bottom first, two top
    // first (ten fields for four pictures). Film frame k is then shown from field ceil(5k / 2), never
    // before its own time of 2.5k fields. A last picture that would leave the next field a bottom one
    // gives up or takes its repeated field, so the sequence ends on a whole frame. In a progressive
    // sequence the same cadence repeats frames: three frames (top_field_first 1), two (0), from the
    // first, film frame k shown from frame ceil(5k / 2) of the sequence's rate.
    static constexpr uint8_t topFieldFirstTable[4] = {1, 0, 0, 1};
    static constexpr uint8_t endFieldParityTable[4] = {1, 1, 0, 0};
    switch (mode) {
    case kPulldown32Interlaced:
        topFieldFirst = topFieldFirstTable[D % 4];
        repeatFirstField = uint8_t(D % 2 == 0);
        if (E != 0 && D == E - 1 && endFieldParityTable[D % 4])
            repeatFirstField ^= 1;
        break;
    case kPulldown32Progressive:
        repeatFirstField = 1;
        topFieldFirst = uint8_t(D % 2 == 0);
        break;
    case kPulldownDouble:
        repeatFirstField = 1;
        topFieldFirst = 0;
        break;
    default:
        break;
    }
}

} // namespace M2V
