#include "M2VDecoderFilter.h"

#include "MPLFilterFactory.h"
#include "MPLInstrumentation.h"
#include "MPLReferenceClock.h"
#include "Media/Mpeg2PictureDecoder.h"

#include <cstdio>

static MPLFilterRegistration<M2VDecoderFilter> myM2VDecoderRegistration("M2VDecoderFilter");

M2VDecoderFilter::~M2VDecoderFilter() { stopWorkerThread(); }

int M2VDecoderFilter::onConfigure(const MPLParams& params)
{
    m_pixelFormat = kFormat2vuy;
    std::string pixelFormat;
    if (params.getString("pixelFormat", pixelFormat) && pixelFormat == "ARGB")
        m_pixelFormat = kFormatARGB;
    uint32_t quarter = 0;
    params.getUInt32("quarterFrame", quarter);
    m_quarter = quarter != 0;
    m_outputWidth = 0;
    m_outputHeight = 0;
    return MPLTransformFilter::onConfigure(params);
}

unsigned long M2VDecoderFilter::getOutRowBytes() const
{
    const uint32_t bytesPerPixel = m_pixelFormat == kFormatARGB ? 4 : 2;
    return MPLM2VAlign(bytesPerPixel * m_outputWidth, 16);
}

int M2VDecoderFilter::checkInputFormat(const MPLParams& format)
{
    if (!format.getUInt32("width", m_inputWidth) || !format.getUInt32("height", m_inputHeight))
        return -1;
    m_outputWidth = m_quarter ? m_inputWidth / 2 : m_inputWidth;
    m_outputHeight = m_quarter ? m_inputHeight / 2 : m_inputHeight;
    if (m_outputWidth == 0)
        m_outputWidth = m_inputWidth;
    if (m_outputHeight == 0)
        m_outputHeight = m_inputHeight;
    MPLParams& output = getOutputFormat();
    output.setString("formatName", m_pixelFormat == kFormatARGB ? "ARGB" : "2vuy");
    output.setUInt32("rowBytes", static_cast<uint32_t>(getOutRowBytes()));
    output.setUInt32("width", m_outputWidth);
    output.setUInt32("height", m_outputHeight);
    // A decoder that cannot be made fails the connection instead of a silent stream of nothing.
    std::string error;
    if (!CreateContext(m_pixelFormat == kFormatARGB, m_quarter, &error)) {
        std::fprintf(stderr, "M2VDecoderFilter: %s\n", error.c_str());
        return -1;
    }
    return MPLTransformFilter::checkInputFormat(format);
}

int M2VDecoderFilter::getOutputAllocatorProperties(MPLParams& properties) const
{
    properties.setUInt32("totalBuffers", 5);
    properties.setUInt32("bufferSize", static_cast<uint32_t>(getOutRowBytes() * MPLM2VAlign(m_outputHeight, 32)));
    properties.setUInt32("prefixSize", 0);
    properties.setUInt32("align", 16);
    return 0;
}

M2VDecoderFilter::SkipMode M2VDecoderFilter::nextSkipMode(SkipMode mode, bool late, bool intraPicture,
                                                           double averageSeconds, double frameSeconds)
{
    if (late) {
        if (mode == kAllPictures && averageSeconds > frameSeconds)
            return kReferencePictures;
        if (mode == kReferencePictures && averageSeconds > 2 * frameSeconds)
            return kSequenceHeadersOnly;
    } else if (intraPicture) {
        if (mode == kSequenceHeadersOnly && averageSeconds < 0.2 * frameSeconds)
            return kReferencePictures;
        if (mode == kReferencePictures && averageSeconds < 0.5 * frameSeconds)
            return kAllPictures;
    }
    return mode;
}

uint64_t M2VDecoderFilter::nextAverageDecodeTime(uint64_t average, uint64_t elapsedMicroseconds)
{
    return average == 0 ? elapsedMicroseconds : (average * 15 + elapsedMicroseconds) / 16;
}

// Lateness is measured against the reference clock, so modes change only while the graph runs
// with a clock.
void M2VDecoderFilter::adjustSkipMode(const MPLMediaSampleProperties& properties, const HevraPictureInfo& info)
{
    MPLiReferenceClock* clock = getReferenceClock();
    if (!clock || getPlayState() != MPLiGraph::Running)
        return;
    const bool late = MPLTimerManager::mediaSampleIsLate(clock, properties.cts, m_graphStartTime, m_segmentStart);
    const SkipMode next = nextSkipMode(m_skipMode, late, info.codingType == 1,
                                       double(m_averageDecodeMicroseconds) * 1e-6, m_frameSeconds);
    if (next == m_skipMode)
        return;
    timeSkipMode(m_skipMode, kModeChanged);
    m_skipMode = next;
}

void M2VDecoderFilter::timeSkipMode(SkipMode mode, SkipModeTiming function)
{
    MPLTimeValue now;
    MPLTimerManager::getSystemTime(now);
    if (function != kStartTiming) {
        const char* key = mode == kSequenceHeadersOnly ? "M2VDecoderFilter I Only Decode Mode"
            : mode == kReferencePictures              ? "M2VDecoderFilter I and P Decode Mode"
            : mode == kAllPictures                    ? "M2VDecoderFilter All Frames Decode Mode"
                                                      : "M2VDecoderFilter Unknown Frame Decode Mode";
        mplInstrumentation_incrementTime(QString::fromLatin1(key), double(now.value - m_skipModeSince.value) * 1e-6);
    }
    m_skipModeSince = now;
}

bool M2VDecoderFilter::accepts(const HevraPictureInfo& info) const
{
    switch (m_skipMode) {
    case kSequenceHeadersOnly: return info.sequenceHeader;
    case kReferencePictures: return info.codingType != 3;
    default: return true;
    }
}

void M2VDecoderFilter::clearPending() { m_pending.clear(); }

bool M2VDecoderFilter::deliverFrames()
{
    Platform::Mpeg2PictureDecoder* d = decoder();
    int64_t tag = 0;
    while (d->receive(tag)) {
        if (m_pending.empty())
            continue;
        const auto first = m_pending.begin();
        const MPLMediaSampleProperties properties = first->second;
        m_pending.erase(first);
        // Pictures decoded only as references for a later start are not shown.
        if (properties.cts < m_segmentStart
            && (properties.duration == 0 || properties.cts + properties.duration - 1 < m_segmentStart))
            continue;
        MPLiMediaSample* output = m_outputPin->getMediaSample();
        if (!output)
            return false;
        output->setProperties(properties);
        output->lockData();
        const int rowBytes = static_cast<int>(getOutRowBytes());
        std::string error;
        const bool converted = d->convert(output->getBaseAddress(), rowBytes, static_cast<int>(m_outputWidth),
                                          static_cast<int>(m_outputHeight), &error);
        output->unlockData();
        if (!converted) {
            std::fprintf(stderr, "M2VDecoderFilter: %s\n", error.c_str());
            m_outputPin->releaseMediaSample(output);
            continue;
        }
        output->setLength(static_cast<uint32_t>(rowBytes) * m_outputHeight);
        if (m_outputPin->sendMediaSample(output) != 0) {
            m_outputPin->releaseMediaSample(output);
            return false;
        }
    }
    return true;
}

void M2VDecoderFilter::decodePicture(const uint8_t* data, size_t length, const MPLMediaSampleProperties& properties,
                                     const HevraPictureInfo& info)
{
    if (m_waitForSequenceHeader && !info.sequenceHeader)
        return;
    m_waitForSequenceHeader = false;
    if (info.frameRateCode)
        m_frameSeconds = HevraDecoder::frameDuration(info.frameRateCode);
    // A picture whose references were never read (a leading B picture after a seek) is not decoded.
    if (!accepts(info) || properties.incomplete)
        return;
    if (!m_pending.emplace(properties.cts, properties).second) {
        // Two pictures in flight cannot share a stamp: the later one is dropped, the stream goes on.
        std::fprintf(stderr, "M2VDecoderFilter: duplicate CTS %llu, picture dropped\n",
                     static_cast<unsigned long long>(properties.cts));
        return;
    }
    countPicture(info);
    MPLTimeValue before, after;
    MPLTimerManager::getSystemTime(before);
    if (!decoder()->send(data, length, static_cast<int64_t>(properties.cts))) {
        std::fprintf(stderr, "M2VDecoderFilter: the decoder refused the picture at CTS %llu\n",
                     static_cast<unsigned long long>(properties.cts));
        m_pending.erase(properties.cts);
        return;
    }
    MPLTimerManager::getSystemTime(after);
    const uint64_t elapsed = after.value > before.value ? uint64_t(after.value - before.value) : 0;
    static const char* const keys[] = { "M2VDecoderFilter Unknown Frame Type Decode", "M2VDecoderFilter I Frame Decode",
                                        "M2VDecoderFilter P Frame Decode", "M2VDecoderFilter B Frame Decode" };
    mplInstrumentation_recordTime(QString::fromLatin1(keys[info.codingType >= 1 && info.codingType <= 3 ? info.codingType : 0]),
                                  double(elapsed) * 1e-6);
    m_averageDecodeMicroseconds = nextAverageDecodeTime(m_averageDecodeMicroseconds, elapsed);
    adjustSkipMode(properties, info);
}

void M2VDecoderFilter::process()
{
    if (!hasContext())
        return;
    if (!getReferenceClock())
        m_skipMode = kAllPictures;
    // Each run starts afresh at the next picture with a sequence header: nothing the decoder held
    // when the last run was stopped comes out, and nothing is predicted from it.
    decoder()->flush();
    clearPending();
    m_firstField.clear();
    m_waitForSequenceHeader = true;
    resetCounters();
    timeSkipMode(m_skipMode, kStartTiming);
    decodeUntilStopped();
    timeSkipMode(m_skipMode, kStopTiming);
}

void M2VDecoderFilter::drain()
{
    if (!m_firstField.empty()) {
        decodePicture(m_firstField.data(), m_firstField.size(), m_firstFieldProperties, m_firstFieldInfo);
        m_firstField.clear();
    }
    decoder()->sendEnd();
    deliverFrames();
    clearPending();
    decoder()->flush();
}

void M2VDecoderFilter::decodeUntilStopped()
{
    for (;;) {
        unsigned long code = 0;
        if (checkRequest(code, 0))
            return;
        MPLiMediaSample* input = nullptr;
        if (!takeInputSample(input))
            return; // stopping: no end of stream
        if (!input) {
            drain();
            m_outputPin->sendEndOfStream();
            return;
        }
        MPLMediaSampleProperties properties;
        input->getProperties(properties);
        input->lockData();
        const uint8_t* data = input->getBaseAddress();
        const size_t length = input->getLength();
        try {
            const HevraPictureInfo info = scanPicture(data, length);
            if (!info.picture) {
                // A sequence end code alone: what the decoder holds comes out, and decoding goes on
                // with the next sequence header, should more follow.
                drain();
                m_waitForSequenceHeader = true;
                data = nullptr;
            }
            const bool field = info.structure == 1 || info.structure == 2;
            if (!m_firstField.empty()) {
                if (field && info.structure != m_firstFieldInfo.structure) {
                    // The second field joins the first: the decoder takes the pair as one frame,
                    // whichever field leads.
                    m_firstField.insert(m_firstField.end(), data, data + length);
                    // The pair shows as one frame of two fields.
                    HevraPictureInfo pair = m_firstFieldInfo;
                    pair.structure = 3;
                    pair.repeatFirstField = false;
                    decodePicture(m_firstField.data(), m_firstField.size(), m_firstFieldProperties, pair);
                    m_firstField.clear();
                    data = nullptr;
                } else {
                    decodePicture(m_firstField.data(), m_firstField.size(), m_firstFieldProperties, m_firstFieldInfo);
                    m_firstField.clear();
                }
            }
            if (data && field) {
                m_firstField.assign(data, data + length);
                m_firstFieldProperties = properties;
                m_firstFieldInfo = info;
            } else if (data) {
                decodePicture(data, length, properties, info);
            }
        } catch (const StreamParserBase::Exception& e) {
            std::fprintf(stderr, "M2VDecoderFilter: %s at byte %llu of the picture at CTS %llu; picture dropped\n",
                         e.what, static_cast<unsigned long long>(e.offset),
                         static_cast<unsigned long long>(properties.cts));
        }
        input->unlockData();
        m_inputPin->releaseMediaSample(input);
        if (!deliverFrames())
            return;
    }
}
