#include "MPLMultiVimoreelFileSourceFilter.h"

#include "DVDUtils/MediaPipeline/MPLFilterFactory.h"
#include "DVDUtils/MediaPipeline/MPLInstrumentation.h"

#include <QString>

static MPLFilterRegistration<MPLMultiVimoreelFileSourceFilter>
    myMultiVimoreelRegistration("MPLMultiVimoreelFileSourceFilter");

namespace {

const std::string VideoOutputPinName = "VideoOutput";

} // namespace

// ---- pin

MPLMultiVimoreelFileSourceVideoOutputPin::MPLMultiVimoreelFileSourceVideoOutputPin(
    MPLMultiVimoreelFileSourceFilter* owner)
    : MPLMovieSourceStreamingPin(1, owner), m_filter(owner), m_stream(owner->getMultiClipVideoStream()),
      m_dvdTimePerFrame(m_stream->getDVDTimePerFrame())
{
}

int MPLMultiVimoreelFileSourceVideoOutputPin::connect(MPLiInputPin* input)
{
    uint32_t perFrame = 0;
    m_dvdTimePerFrame = m_filter->getConfig().getUInt32("dvdTimePerFrame", perFrame) ? perFrame : 0;
    // The stream's own period when the configuration gives none: skipping must advance.
    if (m_dvdTimePerFrame == 0)
        m_dvdTimePerFrame = m_stream->getDVDTimePerFrame();
    if (m_dvdTimePerFrame == 0)
        return -1;
    m_format = MPLParams();
    m_format.setString("formatName", getPixelFormatString());
    m_format.setUInt32("width", m_stream->getWidth());
    m_format.setUInt32("height", m_stream->getHeight());
    m_format.setUInt32("rowBytes", m_stream->getRowBytes());
    if (const int result = prepareForPlayback())
        return result;
    if (const int result = MPLOutputPin::connect(input))
        return result;
    return MPLConnectWithAllocator(*this, input, m_allocator, 7, m_stream->getImageBufferSize(), 16);
}

int MPLMultiVimoreelFileSourceVideoOutputPin::prepareForPlayback()
{
    MPLThreadedMovieHelper binding;
    m_position = m_stream->getFirstPTS();
    return m_stream->seekToDVDTime(m_position, m_currentMovieTime, binding);
}

bool MPLMultiVimoreelFileSourceVideoOutputPin::setMoviePosition(uint64_t t, MPLThreadedMovieHelper& binding)
{
    return m_stream->seekToDVDTime(t, m_currentMovieTime, binding) == 0;
}

bool MPLMultiVimoreelFileSourceVideoOutputPin::shouldSkipThisFrame(MPLiReferenceClock* clock, uint64_t pts) const
{
    if (!clock || m_filter->getPlayState() != MPLiGraph::Running)
        return false;
    return MPLTimerManager::mediaSampleIsLate(clock, pts, runStart(), m_position);
}

bool MPLMultiVimoreelFileSourceVideoOutputPin::goToNextFrame(MPLiReferenceClock* clock, bool forward,
                                                             MPLThreadedMovieHelper& binding)
{
    const int32_t m = m_stream->findNextInterestingMovieTime(m_currentMovieTime, forward, binding);
    if (m == -1)
        return false;
    m_currentMovieTime = m;
    const uint64_t pts = m_stream->getPTSForMovieTime(m);
    if (shouldSkipThisFrame(clock, pts)) {
        // Late frames are not drawn: go straight to the first frame that is on time.
        uint64_t t = pts;
        if (m_dvdTimePerFrame == 0)
            return false;
        do {
            mplInstrumentation_incrementCount(QStringLiteral("VimoFileSourceFilter Dropped Frame"));
            t += m_dvdTimePerFrame;
        } while (shouldSkipThisFrame(clock, t));
        if (m_stream->seekToDVDTime(t, m_currentMovieTime, binding) != 0)
            return false;
    }
    return m_stream->goToMovieTime(m_currentMovieTime, binding) == 0;
}

void MPLMultiVimoreelFileSourceVideoOutputPin::process()
{
    MPLiInputPin* peer = connectedTo();
    if (!peer)
        return;
    MPLThreadedMovieHelper binding;
    MPLiMediaSample* sample = nullptr;
    MPLiReferenceClock* clock = m_filter->getReferenceClock();
    bool first = true;
    for (;;) {
        unsigned long code = 0;
        if (checkRequest(code, 0))
            break;
        if (m_stream->takeSnapshot(m_allocator, sample, binding) != 0) {
            // A pool that refuses because the pin is stopping is no end of the stream.
            if (!checkRequest(code, 0))
                peer->endOfStream();
            break;
        }
        MPLMediaSampleProperties properties;
        sample->getProperties(properties);
        if (first)
            peer->newSegment(m_position, m_filter->getDuration(), m_filter->getPlaybackRate());
        properties.discontinuity = first;
        sample->setProperties(properties);
        MPLiMediaSample* delivered = sample;
        sample = nullptr;
        if (peer->receive(delivered) != 0) {
            m_allocator->releaseMediaSample(delivered);
            break;
        }
        if (!goToNextFrame(clock, true, binding)) {
            peer->endOfStream();
            break;
        }
        first = false;
    }
    if (sample)
        m_allocator->releaseMediaSample(sample);
}

int MPLMultiVimoreelFileSourceVideoOutputPin::setPositions(int64_t current, uint32_t flags)
{
    if (!connectedTo())
        return -1;
    const EMPLTimeFormat format = m_filter->getTimeFormat();
    // A running loop is stopped through its handshake too: the worker never reads a position that a
    // seek is changing.
    return seekWithWorkerStopped([&] {
        if (!MPLIsClockTimeFormat(format))
            return -1;
        const int result = (flags & kMPLSeekRelativePositioning) ? -1 : 0;
        if (flags & kMPLSeekAbsolutePositioning) {
            m_position = current > 0 ? uint64_t(current) : 0;
            MPLThreadedMovieHelper binding;
            setMoviePosition(m_position, binding);
        }
        return result;
    });
}

// ---- filter

MPLMultiVimoreelFileSourceFilter::MPLMultiVimoreelFileSourceFilter() { QAVVimoEnterMovies(); }

MPLMultiVimoreelFileSourceFilter::~MPLMultiVimoreelFileSourceFilter()
{
    if (m_pin) {
        removeOutputPin(VideoOutputPinName);
        delete m_pin;
    }
    m_wrapper.reset();
}

int MPLMultiVimoreelFileSourceFilter::onConfigure(const MPLParams& params)
{
    if (m_pin)
        return -1;
    void* pointer = nullptr;
    if (params.getPointer("multiClipVideoStream", pointer)) {
        // Only a wrapper that shared ownership holds can be retained.
        auto* given = static_cast<MPLMultiClipVideoStreamWrapper*>(pointer);
        std::shared_ptr<MPLMultiClipVideoStreamWrapper> wrapper = given ? given->weak_from_this().lock() : nullptr;
        if (!wrapper)
            return -1;
        m_wrapper = std::move(wrapper);
    } else {
        uint32_t colorFormat = 0;
        std::string text;
        if (params.getString("colorFormat", text))
            colorFormat = text == "2vuy" ? MPLMultiClipVideoStream::kFormat2vuy : MPLMultiClipVideoStream::kFormatARGB;
        if (params.getString("fileName", text)) {
            auto wrapper = std::make_shared<MPLMultiClipVideoStreamWrapper>();
            if (const int result = wrapper->addFile(QString::fromStdString(text), 0, colorFormat))
                return result;
            m_wrapper = std::move(wrapper);
        }
    }
    // An unknown video standard has no frame period; every time mapping of the stream divides by it.
    uint32_t perFrame = 0;
    if (params.getUInt32("dvdTimePerFrame", perFrame) && perFrame == 0) {
        std::fprintf(stderr, "MPLMultiVimoreelFileSourceFilter: dvdTimePerFrame is 0\n");
        m_wrapper.reset();
        return -1;
    }
    if (!m_wrapper || m_wrapper->stream()->getDVDTimePerFrame() == 0) {
        m_wrapper.reset();
        return -1;
    }
    return createOutputPins();
}

int MPLMultiVimoreelFileSourceFilter::createOutputPins()
{
    auto* pin = new MPLMultiVimoreelFileSourceVideoOutputPin(this);
    return MPLAdoptSourcePin(pin, 0, [this](MPLMultiVimoreelFileSourceVideoOutputPin* p) {
        return addOutputPin(p, VideoOutputPinName);
    }, m_pin);
}

uint64_t MPLMultiVimoreelFileSourceFilter::getDuration() const
{
    const MPLMultiClipVideoStream* stream = getMultiClipVideoStream();
    return stream ? MPLDurationInTimeFormat(stream->getDuration(), getTimeFormat()) : 0;
}

int MPLMultiVimoreelFileSourceFilter::setPositions(int64_t current, uint32_t currentFlags, int64_t, uint32_t)
{
    return isOnlyOutputPin(*this, m_pin) ? m_pin->setPositions(current, currentFlags) : -1;
}
