// Settings of one encode and the settings log the encoder writes at construction.
#pragma once

#include "M2V/Encoder.h"

#include <vector>

namespace M2V {

enum StreamType : int { kMPEG1Video = 0, kMPEG1Systems = 1, kMPEG2Video = 2, kMPEG2Transport = 3,
                        kJVCHDVElementary = 4, kJVCHDVTransport = 5, kSonyHDVElementary = 6, kSonyHDVTransport = 7 };
enum AspectRatio : int { kAspectSquare = 1, kAspect4x3 = 2, kAspect16x9 = 3 };
enum FrameRate : int { kFrameRateNone = 0, kFrameRate23_976 = 1, kFrameRate24 = 2, kFrameRate25 = 3, kFrameRate29_97 = 4,
                       kFrameRate30 = 5, kFrameRate50 = 6, kFrameRate59_94 = 7, kFrameRate60 = 8 };
enum VideoFormat : int { kVideoComponent = 0, kVideoPAL = 1, kVideoNTSC = 2, kVideoUnspecified = 5, kVideo709 = 709 };
enum GopType : int { kGopOpen = 0, kGopClosedIBB = 1, kGopClosedBBI = 2 };
using GopSpacing = int;
enum RateControlMode : int { kRCFixedQuant = 0, kRC1PassVBR = 2, kRC2PassVBR = 3, kRCCBR = 4, kRCCCBR = 5 };
enum SegmentType : int { kSegmentFirst = 0, kSegmentMiddle = 1, kSegmentLast = 2 };
using MotionEstMode = int;
using RDOptMode = int;
using IntraDCPrecision = int;
enum QuantScaleMode : int { kQuantLinear = 0, kQuantNonLinear = 1, kQuantAuto = 2 };
using IntraVLCMode = int;
enum CoefScanMode : int { kScanZigZag = 0, kScanAlternate = 1, kScanAuto = 2 };
using NonIntraQuantMatrix = int;

// Motion-estimation flag bits.
constexpr unsigned kMotionPNoField = 0x40000, kMotionBNoField = 0x80000, kMotionL2Orig = 0x100000,
                   kMotionL0MBLoop = 0x200000, kMotionSmoothing = 0x400000, kMotionFullSearch = 0x800000,
                   kMotionRDOpt = 0x1000000;
// Rate-distortion flag bits.
constexpr unsigned kRDFast = 0x2000000, kRDDct = 0x4000000, kRDQuant = 0x8000000, kRDMode = 0x10000000;
// Feature flag bits (every bit the encoder reads is here, so that no two share one).
constexpr unsigned kFeatureSequenceIndex = 0x2, kFeatureGOPIndex = 0x4, kFeatureNoVisualMasking = 0x10000,
                   kFeatureNoGopRateCheck = 0x20000, kFeaturePlainIntraInP = 0x40000;

struct EncoderParamsImpl {
    StreamType streamType = kMPEG2Video;
    int width = 720, height = 480;
    AspectRatio aspectRatio = kAspect4x3;
    FrameRate frameRate = kFrameRate29_97;
    FrameRate pulldownSource = kFrameRateNone;
    bool progressive = false;
    // Progressive frames in a sequence of an interlaced display (progressive_sequence 0, every picture
    // progressive_frame 1): a progressive movie on a disc whose frame rate is an interlaced one.
    bool interlacedSequence = false;
    VideoFormat videoFormat = kVideoUnspecified;
    int timeBase = 0;
    bool dropFrame = false;
    int startHours = 0, startMinutes = 0, startSeconds = 0, startFrames = 0;
    int startHalfFrame = 0;
    int gopLength = 15;
    GopSpacing gopSpacing = 3;
    GopType gopType = kGopClosedIBB;
    RateControlMode rateControlMode = kRCFixedQuant;
    long bitRate = 5000000;
    long maxBitRate = 8000000;
    double vbvBufferStart = 0;
    double vbvLowerBound = 0;
    int ccbrConstraintLow = -1, ccbrConstraintHigh = -1;
    unsigned motionFlags = 0x700000;
    unsigned rdFlags = 0;
    unsigned featureFlags = 0;
    SegmentType segmentType = kSegmentLast;
    int multiprocessorUsage = 0;
    std::vector<Marker> markers;
    bool hasNamedMarkers = false;
    int audioSampleRate = 48000, audioChannels = 2, audioBitRate = 128000;
    int constantQuant1 = 2, constantQuant2 = 2, constantQuant3 = 2;
    int searchRangeX = 16, searchRangeY = 16;
    IntraDCPrecision intraDcPrecision = 0;
    QuantScaleMode quantScaleMode = kQuantAuto;
    IntraVLCMode intraVlcMode = 2;
    CoefScanMode coefScanMode = kScanAuto;
    int pulldownMode = 4;
    NonIntraQuantMatrix nonIntraQuantMatrix = 1;
    unsigned long stillMaxBytes = 0;

    bool isMpeg1() const { return streamType == kMPEG1Video || streamType == kMPEG1Systems; }
};

class EncoderParams {
public:
    EncoderParams();
    EncoderParams(const EncoderParams& other);
    EncoderParams& operator=(const EncoderParams& other);
    virtual ~EncoderParams();

    void setStreamType(StreamType v) { impl_->streamType = v; }
    void setFrameDimensions(int width, int height) { impl_->width = width; impl_->height = height; }
    void setFrameRate(FrameRate v) { impl_->frameRate = v; }
    void setPulldownMode(FrameRate source, unsigned int) { impl_->pulldownSource = source; }
    void setProgressive(bool v) { impl_->progressive = v; }
    void setInterlacedSequence(bool v) { impl_->interlacedSequence = v; }
    void setAspectRatio(AspectRatio v) { impl_->aspectRatio = v; }
    void setVideoFormat(VideoFormat v) { impl_->videoFormat = v; }
    void setStartTimeCode(int hours, int minutes, int seconds, int frames, bool dropFrame);
    void setGopPattern(int length, GopSpacing spacing, GopType type);
    void setRateControlMode(RateControlMode v) { impl_->rateControlMode = v; }
    void setBitRate(long target, long maximum);
    void setVBVBufferStart(double v) { impl_->vbvBufferStart = v; }
    void setVBVBufferLowerBound(double v);
    void setCCBRConstraints(int low, int high) { impl_->ccbrConstraintLow = low; impl_->ccbrConstraintHigh = high; }
    void setMotionEstMode(MotionEstMode mode);
    void setRDOptMode(RDOptMode mode);
    void setFeatureFlags(unsigned int v) { impl_->featureFlags = v; }
    // 0 the default non-intra matrix, 1 the rising one, 2 the rising one at half its slope (the movie road's).
    void setNonIntraQuantMatrix(NonIntraQuantMatrix v) { impl_->nonIntraQuantMatrix = v; }
    void setSegmentType(SegmentType v) { impl_->segmentType = v; }
    void setMultiprocessorUsage(int v) { impl_->multiprocessorUsage = v; }
    void setMarkers(const MarkerInfo* markers, unsigned long count);
    void setAudioParams(const AudioParams& audio);

    const EncoderParamsImpl& impl() const { return *impl_; }

protected:
    EncoderParamsImpl* impl_;
};

class EncoderParamsInternal : public EncoderParams {
public:
    void setCustomMotionEstMode(unsigned int v) { impl_->motionFlags = v; }
    void setCustomRDOptMode(unsigned int v) { impl_->rdFlags = v; }
    void setConstantQuant(int q1, int q2, int q3) { impl_->constantQuant1 = q1; impl_->constantQuant2 = q2; impl_->constantQuant3 = q3; }
    void setMotionSearchRange(int x, int y) { impl_->searchRangeX = x; impl_->searchRangeY = y; }
    void setIntraDCPrecision(IntraDCPrecision v) { impl_->intraDcPrecision = v; }
    void setQuantScaleMode(QuantScaleMode v) { impl_->quantScaleMode = v; }
    void setIntraVLCMode(IntraVLCMode v) { impl_->intraVlcMode = v; }
    void setCoefficientScanMode(CoefScanMode v) { impl_->coefScanMode = v; }
};

// Frames per second of a frame-rate code 0..8 (0 for anything else).
float frames_per_second(int frameRateCode);
// The integer nearest the frame rate.
int nominal_frame_rate(int frameRateCode);

void log_settings(EncoderClient& client, const EncoderParamsImpl& params);

} // namespace M2V
