// The pipeline's MPEG-2 video decoder: each input sample carries one coded picture (a frame or one
// field, with the headers in front of it); each output sample one decoded frame in display order, as
// '2vuy' or 32-bit ARGB, at full or quarter size. Under time pressure it keeps only I and P pictures,
// or only pictures that begin with a sequence header.
#pragma once

#include "HevraDecoder.h"
#include "MPLTransformFilter.h"

#include <map>
#include <vector>

constexpr uint32_t MPLM2VAlign(uint32_t value, uint32_t a) { return (value + a - 1) & ~(a - 1); }

class M2VDecoderFilter : public MPLTransformFilter, public HevraDecoder {
public:
    enum SkipMode { kSequenceHeadersOnly = 1, kReferencePictures = 2, kAllPictures = 3 };
    static constexpr uint32_t kFormat2vuy = 0x32767579;
    static constexpr uint32_t kFormatARGB = 32;

    M2VDecoderFilter() = default;
    ~M2VDecoderFilter() override;

    int onConfigure(const MPLParams& params) override;
    int checkInputFormat(const MPLParams& format) override;
    int getOutputAllocatorProperties(MPLParams& properties) const override;
    void process() override;

    unsigned long getOutRowBytes() const;
    uint32_t outputWidth() const { return m_outputWidth; }
    uint32_t outputHeight() const { return m_outputHeight; }
    SkipMode skipMode() const { return m_skipMode; }

    // The skip mode after a decoded picture: a late picture steps down (all -> I and P when the
    // average decode time exceeds a frame, I and P -> sequence-header pictures when it exceeds two);
    // an I picture on time steps back up (sequence-header pictures -> I and P below 0.2 frame,
    // I and P -> all below half a frame).
    static SkipMode nextSkipMode(SkipMode mode, bool late, bool intraPicture, double averageSeconds,
                                 double frameSeconds);
    // The running decode time: the first measurement, then 15/16 of the old plus 1/16 of the new.
    static uint64_t nextAverageDecodeTime(uint64_t average, uint64_t elapsedMicroseconds);

private:
    enum SkipModeTiming { kStartTiming = 0, kModeChanged = 1, kStopTiming = 2 };
    bool accepts(const HevraPictureInfo& info) const;
    // Takes input until its end, a stop or a refused output.
    void decodeUntilStopped();
    void adjustSkipMode(const MPLMediaSampleProperties& properties, const HevraPictureInfo& info);
    // Adds the time spent in `mode` to its instrumentation counter.
    void timeSkipMode(SkipMode mode, SkipModeTiming function);
    void decodePicture(const uint8_t* data, size_t length, const MPLMediaSampleProperties& properties,
                       const HevraPictureInfo& info);
    // Sends every frame the decoder has ready; false when the output refused one.
    bool deliverFrames();
    void clearPending();
    // Decodes a waiting first field, hands every frame the decoder holds on and readies it for more.
    void drain();

    uint32_t m_pixelFormat = kFormat2vuy;
    bool m_quarter = false;
    uint32_t m_inputWidth = 0;
    uint32_t m_inputHeight = 0;
    uint32_t m_outputWidth = 0;
    uint32_t m_outputHeight = 0;
    SkipMode m_skipMode = kAllPictures;
    bool m_waitForSequenceHeader = true;
    uint64_t m_averageDecodeMicroseconds = 0;
    double m_frameSeconds = HevraDecoder::frameDuration(0);
    MPLTimeValue m_skipModeSince;
    // Properties of the pictures in the decoder, by CTS: frames leave in display order and take the
    // smallest CTS, so the stamps rise in display order.
    std::map<uint64_t, MPLMediaSampleProperties> m_pending;
    // The first field of a pair, waiting for its second.
    std::vector<uint8_t> m_firstField;
    MPLMediaSampleProperties m_firstFieldProperties;
    HevraPictureInfo m_firstFieldInfo;
};
