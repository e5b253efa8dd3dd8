// One picture to code: the values of its picture header and coding extension, its source, its references,
// its motion vectors and the results the rate control and the index read.
#pragma once

#include "M2V/MotionVectors.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace M2V {

class Sequence;
class SourceBuffer;
class ReferenceBuffer;

enum PictureCodingType : int { kPictureI = 1, kPictureP = 2, kPictureB = 3 };
enum PullDownMode : int { kPulldownNone = 0, kPulldown32Interlaced = 1, kPulldown32Progressive = 2, kPulldownDouble = 3 };

constexpr float kAltScanThreshold = 0.1f;
bool decide_alternate_scan(float fieldFraction);
int get_lambda(int quant);

class Picture {
public:
    Picture(const Sequence& sequence, unsigned long codedNumber, unsigned long displayNumber, int temporalReference,
            PictureCodingType codingType, const std::shared_ptr<SourceBuffer>& source,
            const Picture* forwardReference, const Picture* backwardReference);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    void set_pulldown(PullDownMode mode, unsigned long displayNumber, unsigned long expectedFrames);

    uint32_t codedNumber, displayNumber;
    bool isMpeg1;
    int mbWidth, mbHeight;
    int temporalReference;
    PictureCodingType codingType;
    int vbvDelay = 0xFFFF;
    int fCode[4] = {15, 15, 15, 15};
    int intraDcPrecision = 0;
    uint8_t topFieldFirst = 0, framePredFrameDct = 0, qScaleType = 0, intraVlcFormat = 0, alternateScan = 0,
            repeatFirstField = 0, progressiveFrame = 0, chroma420Type = 0;
    int fieldCount = 2;
    double vbvDuration = 0;
    SourceBuffer* source;
    std::shared_ptr<SourceBuffer> sourceRef;
    std::unique_ptr<ReferenceBuffer> reconstruction;
    const Picture* forwardReference;
    const Picture* backwardReference;
    int lambda = 0;
    // The rate-distortion quantiser's weight for every macroblock of the picture; 0: each macroblock's own
    // (the mode decision's weight at the macroblock's quantiser).
    int trellisLambda = 0;
    unsigned featureFlags, motionFlags, rdFlags;
    int forwardRangeX = 0, forwardRangeY = 0, backwardRangeX = 0, backwardRangeY = 0;
    std::vector<FrameMVInfo> forwardFrameMV, backwardFrameMV;
    std::vector<FieldMVInfo> forwardFieldMV, backwardFieldMV;
    // The picture-level search's results, kept while the slice jobs refine the arrays above.
    std::vector<FrameMVInfo> forwardFrameMVStart, backwardFrameMVStart;
    std::vector<FieldMVInfo> forwardFieldMVStart, backwardFieldMVStart;
    float quant = 0;
    int fade = 0;
    bool sceneChange = false, still = false;
    int retries = 0;
    // Whether the vectors above hold a search's results: every later attempt at the picture, its own
    // re-codes and those of its GOP, codes with them instead of searching again.
    bool vectorsSearched = false;
    int headerBytes = 0;
    int codedBytes = 0;
    float meanQuant = 0;
    int coefficientBits = 0, complexity = 0, overheadBits = 0;
    // Macroblock counts of the last attempt, by kind.
    int fieldMotionMacroblocks = 0, intraMacroblocks = 0, skippedMacroblocks = 0;
    int codedMacroblocks = 0, fieldDctMacroblocks = 0; // with coded blocks; of those, in field DCT
};

} // namespace M2V
