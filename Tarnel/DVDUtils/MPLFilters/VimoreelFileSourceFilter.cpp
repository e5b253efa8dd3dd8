#include "VimoreelFileSourceFilter.h"

#include "DVDUtils/MediaPipeline/MPLFilterFactory.h"
#include "Pellador/VimoMovieUtilities.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

static MPLFilterRegistration<VimoreelFileSourceFilter> myVimoreelRegistration("VimoreelFileSourceFilter");

const uint64_t VimoreelFileSourceVideoOutputPin::frameIsLateTime = 100000;

namespace {

constexpr double kVimoreelFileSourceFilterDVDClock = 27000000.0;

bool isVideoType(uint32_t type) { return type == Platform::fourCC("vide") || type == Platform::fourCC("m2v "); }

uint32_t mediaTypeOf(QAVVimoTrack track)
{
    uint32_t type = 0;
    return track && QAVVimoGetMediaHandlerDescription(QAVVimoGetTrackMedia(track), &type) == 0 ? type : 0;
}

int32_t toMovieTime(double value)
{
    return value < double(INT32_MIN) || value > double(INT32_MAX) ? INT32_MIN : int32_t(value);
}

// A decimal unsigned 64-bit stream time given as a string; absent leaves `out` alone.
bool readTime(const MPLParams& config, const char* key, uint64_t& out)
{
    std::string text;
    if (!config.getString(key, text))
        return true;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return false;
    out = value;
    return true;
}

} // namespace

// ---- pins

VimoreelFileSourceOutputPin::VimoreelFileSourceOutputPin(VimoreelFileSourceFilter* owner, QAVVimoMovie movie)
    : MPLOutputPin(owner), m_filter(owner), m_movie(movie)
{
}

VimoreelFileSourceVideoOutputPin::VimoreelFileSourceVideoOutputPin(VimoreelFileSourceFilter* owner,
                                                                   QAVVimoMovie movie)
    : MPLMovieSourceStreamingPin(0, owner, movie)
{
    unsigned long width = 0, height = 0;
    double scale = 0, seconds = 0;
    owner->getMovieInfo(width, height, scale, seconds);
    m_naturalWidth = m_outputWidth = uint32_t(width);
    m_naturalHeight = m_outputHeight = uint32_t(height);
    MPLThreadedMovieHelper binding;
    binding.setMovie(movie);
    const int32_t count = QAVVimoGetMovieTrackCount(movie);
    for (int32_t i = 1; i <= count; ++i) {
        QAVVimoTrack track = QAVVimoGetMovieIndTrack(movie, i);
        if (isVideoType(mediaTypeOf(track))) {
            m_videoMedia.push_back(QAVVimoGetTrackMedia(track));
            m_mediaTimeScales.push_back(QAVVimoGetMediaTimeScale(m_videoMedia.back()));
        }
    }
    // Chapter markers are text tracks: they must not draw over the picture.
    disableTracksOfType(movie, Platform::fourCC("text"));
}

VimoreelFileSourceVideoOutputPin::~VimoreelFileSourceVideoOutputPin()
{
    close();
    releaseDrawing();
}

void VimoreelFileSourceVideoOutputPin::releaseDrawing()
{
    if (m_world) {
        if (QAVVimoGetMovieGWorld(m_movie) == m_world)
            QAVVimoSetMovieGWorld(m_movie, nullptr);
        QAVVimoDisposeGWorld(m_world);
        m_world = nullptr;
    }
    std::free(m_drawingBuffer);
    m_drawingBuffer = nullptr;
}

int VimoreelFileSourceVideoOutputPin::connect(MPLiInputPin* input)
{
    const MPLParams& config = m_filter->getConfig();
    std::string color;
    if (!config.getString("colorFormat", color) || color == "2vuy")
        m_pixelFormat = MPLMultiClipVideoStream::kFormat2vuy;
    else if (color == "ARGB")
        m_pixelFormat = MPLMultiClipVideoStream::kFormatARGB;
    else
        return -1;
    uint32_t value = 0;
    m_outputWidth = config.getUInt32("width", value) ? value : m_naturalWidth;
    m_outputHeight = config.getUInt32("height", value) ? value : m_naturalHeight;
    m_singleField = config.getUInt32("singleField", value) && value != 0;
    m_inPoint = 0;
    m_outPoint = m_filter->getDuration();
    m_segmentStart = 0;
    // A stream time that is not a number is refused rather than read as 0.
    if (!readTime(config, "inPTS", m_inPoint) || !readTime(config, "outPTS", m_outPoint)
        || !readTime(config, "segmentStartPTS", m_segmentStart))
        return -1;
    m_inPoint = std::min(m_inPoint, m_outPoint);
    m_dvdTimePerFrame = config.getUInt32("dvdTimePerFrame", value) ? value : 0;

    const uint64_t rowBytes = (uint64_t(m_outputWidth) * getBytesPerPixel() + 15) & ~uint64_t(15);
    const uint64_t imageSize = rowBytes * m_outputHeight;
    if (imageSize == 0 || imageSize > 0x7FFFFFFF / 7 || m_outputWidth > INT16_MAX || m_outputHeight > INT16_MAX)
        return -1;
    m_rowBytes = int32_t(rowBytes);
    m_imageSize = int32_t(imageSize);
    m_format = MPLParams();
    m_format.setString("formatName", getPixelFormatString());
    m_format.setUInt32("width", m_outputWidth);
    m_format.setUInt32("height", m_outputHeight);
    m_format.setUInt32("rowBytes", uint32_t(m_rowBytes));

    releaseDrawing();
    m_drawingBuffer = static_cast<uint8_t*>(std::calloc(size_t(m_imageSize), 1));
    QAVVimoRect bounds;
    bounds.bottom = int16_t(m_outputHeight);
    bounds.right = int16_t(m_outputWidth);
    if (!m_drawingBuffer
        || QAVVimoNewGWorldFromPtr(&m_world, m_pixelFormat, bounds, m_drawingBuffer, m_rowBytes, 0) != 0) {
        m_world = nullptr;
        releaseDrawing();
        return -1;
    }
    int result = prepareForPlayback();
    if (result == 0)
        result = MPLOutputPin::connect(input);
    if (result == 0)
        result = MPLConnectWithAllocator(*this, input, m_allocator, 7, uint32_t(m_imageSize), 16);
    if (result != 0)
        releaseDrawing();
    return result;
}

int VimoreelFileSourceVideoOutputPin::disconnect()
{
    releaseDrawing();
    return MPLOutputPin::disconnect();
}

int VimoreelFileSourceVideoOutputPin::prepareForPlayback()
{
    MPLThreadedMovieHelper binding;
    binding.setMovie(m_movie);
    m_movieTimeScale = QAVVimoGetMovieTimeScale(m_movie);
    if (m_movieTimeScale <= 0)
        return -1;
    QAVVimoLoadMovieIntoRam(m_movie, 0, QAVVimoGetMovieDuration(m_movie), kQAVVimoLoadForcesLoad);
    MPLSetUpMovieDrawing(m_movie, m_outputWidth, m_outputHeight, m_world, m_singleField);
    m_useMediaTime = shouldUseMediaTime();
    setMoviePosition(m_inPoint);
    return 0;
}

// ---- time

uint64_t VimoreelFileSourceVideoOutputPin::movieTimeToDVDTime(int32_t m) const
{
    return m <= 0 || m_movieTimeScale <= 0 ? 0 : uint64_t(std::floor(double(m) * kVimoreelFileSourceFilterDVDClock / m_movieTimeScale + 0.5));
}

uint64_t VimoreelFileSourceVideoOutputPin::mediaTimeToDVDTime(size_t index, int32_t t) const
{
    const int32_t scale = index < m_mediaTimeScales.size() ? m_mediaTimeScales[index] : 0;
    return t <= 0 || scale <= 0 ? 0 : uint64_t(std::floor(double(t) * kVimoreelFileSourceFilterDVDClock / scale + 0.5));
}

int32_t VimoreelFileSourceVideoOutputPin::mediaTimeToMovieTime(size_t index, int32_t t) const
{
    const int32_t scale = index < m_mediaTimeScales.size() ? m_mediaTimeScales[index] : 0;
    if (scale == m_movieTimeScale || scale <= 0)
        return t;
    return toMovieTime(std::floor(double(t) / scale * m_movieTimeScale + 0.5));
}

int32_t VimoreelFileSourceVideoOutputPin::movieTimeToMediaTime(size_t index, int32_t t) const
{
    const int32_t scale = index < m_mediaTimeScales.size() ? m_mediaTimeScales[index] : 0;
    if (scale == m_movieTimeScale || m_movieTimeScale <= 0)
        return t;
    return toMovieTime(std::floor(double(t) / m_movieTimeScale * scale + 0.5));
}

int32_t VimoreelFileSourceVideoOutputPin::expectedNextInterestingMovieTime(int32_t m, bool forward) const
{
    if (m_dvdTimePerFrame == 0)
        return -1;
    const int32_t fm = toMovieTime(std::floor(double(m_dvdTimePerFrame) * m_movieTimeScale / kVimoreelFileSourceFilterDVDClock + 0.5));
    if (forward)
        return toMovieTime(double(m) + fm);
    return m >= fm ? m - fm : m;
}

int VimoreelFileSourceVideoOutputPin::numberOfVideoTracksInMovie() const
{
    int count = 0;
    const int32_t tracks = QAVVimoGetMovieTrackCount(m_movie);
    for (int32_t i = 1; i <= tracks; ++i)
        count += isVideoType(mediaTypeOf(QAVVimoGetMovieIndTrack(m_movie, i)));
    return count;
}

bool VimoreelFileSourceVideoOutputPin::shouldUseMediaTime() const
{
    if (numberOfVideoTracksInMovie() > 1 || m_videoMedia.empty())
        return false;
    return QAVVimoGetMediaNextInterestingTime(m_videoMedia.front(), kQAVVimoNextTimeMediaSample | kQAVVimoNextTimeEdgeOK,
                                              0, 1)
        != -1;
}

uint64_t VimoreelFileSourceVideoOutputPin::frameTime() const
{
    return m_useMediaTime ? mediaTimeToDVDTime(m_mediaIndex, m_currentMediaTime) : movieTimeToDVDTime(m_currentMovieTime);
}

void VimoreelFileSourceVideoOutputPin::setCurrentMediaSampleProperties(uint32_t duration)
{
    const uint64_t pts = std::max(frameTime(), m_inPoint) + m_segmentStart - m_inPoint;
    m_properties.dts = m_properties.cts = pts;
    m_properties.mediaCurrentTime = double(pts) / kVimoreelFileSourceFilterDVDClock;
    m_properties.duration = duration;
    m_properties.incomplete = false;
}

void VimoreelFileSourceVideoOutputPin::updateMovieAndCurrentMediaSample()
{
    QAVVimoSetMovieTimeValue(m_movie, m_currentMovieTime);
    QAVVimoMoviesTask(m_movie, 0);
    setCurrentMediaSampleProperties(0);
}

// ---- stepping

int32_t VimoreelFileSourceVideoOutputPin::findNextInterestingMovieTime(int32_t movieTime, int32_t mediaTime,
                                                                        int32_t* outMediaTime, bool forward)
{
    const int32_t expected = !m_useMediaTime && m_dvdTimePerFrame != 0
        ? expectedNextInterestingMovieTime(m_currentMovieTime, forward)
        : -1;
    const int32_t rate = forward ? 1 : -1;
    int64_t sample = -1;
    if (m_videoMedia.size() == 1 && m_useMediaTime) {
        const int64_t n = QAVVimoGetMediaNextInterestingTime(m_videoMedia.front(), kQAVVimoNextTimeMediaSample, mediaTime, rate);
        if (n >= 0 && n <= INT32_MAX) {
            sample = mediaTimeToMovieTime(0, int32_t(n));
            if (outMediaTime)
                *outMediaTime = int32_t(n);
        }
    } else if (m_videoMedia.size() == 1) {
        sample = QAVVimoGetMovieNextInterestingTime(m_movie, kQAVVimoNextTimeMediaSample, {}, movieTime, rate);
    } else {
        for (size_t i = 0; i < m_videoMedia.size(); ++i) {
            const int64_t n = QAVVimoGetMediaNextInterestingTime(m_videoMedia[i], kQAVVimoNextTimeMediaSample,
                                                                 movieTimeToMediaTime(i, movieTime), rate);
            if (n < 0 || n > INT32_MAX)
                continue;
            const int64_t m = mediaTimeToMovieTime(i, int32_t(n));
            if (sample == -1 || (forward ? m < sample : m > sample))
                sample = m;
        }
    }
    if (sample > INT32_MAX)
        sample = -1;
    if (expected != -1 && sample != -1 && (forward ? expected < sample : expected > sample))
        return expected;
    return int32_t(sample);
}

bool VimoreelFileSourceVideoOutputPin::goToNextFrame(MPLiReferenceClock* clock, bool forward)
{
    do {
        const int32_t previousMediaTime = m_currentMediaTime;
        const int32_t n = findNextInterestingMovieTime(m_currentMovieTime, m_currentMediaTime, &m_currentMediaTime, forward);
        if (n == -1)
            return false;
        if (m_currentMovieTime != 0 && n == m_currentMovieTime && m_currentMediaTime == previousMediaTime)
            return false;
        m_currentMovieTime = n;
    } while (shouldSkipThisFrame(clock));
    updateMovieAndCurrentMediaSample();
    return true;
}

bool VimoreelFileSourceVideoOutputPin::shouldSkipThisFrame(MPLiReferenceClock* clock) const
{
    if (!clock || m_filter->getPlayState() != MPLiGraph::Running)
        return false;
    // The frame is due at its place in the segment: segment start − in point + frame time.
    const int64_t due = int64_t(m_segmentStart) - int64_t(m_inPoint) + int64_t(frameTime());
    return MPLTimerManager::mediaSampleIsLate(clock, due > 0 ? uint64_t(due) : 0, runStart(), 0);
}

void VimoreelFileSourceVideoOutputPin::setMoviePosition(uint64_t target)
{
    QAVVimoSetMovieTimeValue(m_movie, toMovieTime(std::floor(double(target) * m_movieTimeScale / kVimoreelFileSourceFilterDVDClock + 0.5)));
    QAVVimoMoviesTask(m_movie, 0);
    const int64_t settled = QAVVimoGetMovieTime(m_movie);
    m_currentMovieTime = settled > INT32_MAX ? INT32_MAX : int32_t(std::max<int64_t>(settled, 0));
    const int32_t mediaScale = m_mediaTimeScales.empty() ? m_movieTimeScale : m_mediaTimeScales[m_mediaIndex];
    m_currentMediaTime = toMovieTime(std::floor(double(m_currentMovieTime) * mediaScale / m_movieTimeScale + 0.5));
    updateMovieAndCurrentMediaSample();
    while (movieTimeToDVDTime(m_currentMovieTime) > target && goToNextFrame(nullptr, false)) {
    }
}

int VimoreelFileSourceVideoOutputPin::setPositions(int64_t current, uint32_t flags)
{
    if (!connectedTo())
        return -1;
    const EMPLTimeFormat format = m_filter->getTimeFormat();
    // A streaming loop is stopped through its handshake first, whether paused or running.
    return seekWithWorkerStopped([&] {
        const double units = MPLUnitsPerSecond(format);
        if (units == 0)
            return -1;
        MPLThreadedMovieHelper binding;
        binding.setMovie(m_movie);
        int64_t position;
        if (flags & kMPLSeekRelativePositioning)
            position = int64_t(std::floor((m_movieTimeScale * 0.5 + units * m_currentMovieTime) / m_movieTimeScale)) + current;
        else if (flags & kMPLSeekAbsolutePositioning)
            position = current;
        else
            return 0;
        const uint64_t where = position > 0 ? uint64_t(position) : 0;
        const uint64_t segmentEnd = m_outPoint + m_segmentStart - m_inPoint;
        uint64_t target = m_outPoint;
        if (where <= m_segmentStart)
            target = m_inPoint;
        else if (where <= segmentEnd)
            target = m_inPoint + (where - m_segmentStart);
        m_position = where;
        setMoviePosition(target);
        return 0;
    });
}

// ---- streaming

void VimoreelFileSourceVideoOutputPin::process()
{
    MPLiInputPin* peer = connectedTo();
    if (!peer)
        return;
    MPLThreadedMovieHelper binding;
    binding.setMovie(m_movie);
    m_properties.discontinuity = true;
    MPLiReferenceClock* clock = m_filter->getReferenceClock();
    bool first = true;
    for (;;) {
        unsigned long code = 0;
        if (checkRequest(code, 0))
            return;
        MPLiMediaSample* sample = nullptr;
        if (m_allocator->getMediaSample(sample, uint32_t(m_imageSize)) != 0 || !sample)
            return;
        MPLTimerManager::getSystemTime(m_properties.timeStamp);
        sample->setProperties(m_properties);
        if (first)
            peer->newSegment(m_position, m_filter->getDuration(), m_filter->getPlaybackRate());
        else
            m_properties.discontinuity = false;
        sample->lockData();
        std::memcpy(sample->getBaseAddress(), m_drawingBuffer, size_t(m_imageSize));
        sample->unlockData();
        sample->setLength(uint32_t(m_imageSize));
        if (peer->receive(sample) != 0) {
            m_allocator->releaseMediaSample(sample);
            return;
        }
        first = false;
        if (movieTimeToDVDTime(m_currentMovieTime) >= m_outPoint || !goToNextFrame(clock, true)) {
            peer->endOfStream();
            return;
        }
    }
}

// ---- filter

VimoreelFileSourceFilter::VimoreelFileSourceFilter() { QAVVimoEnterMovies(); }

VimoreelFileSourceFilter::~VimoreelFileSourceFilter()
{
    if (m_videoPin) {
        removeOutputPin(m_videoPinName);
        delete m_videoPin;
    }
    if (m_movie) {
        MPLThreadedMovieHelper binding;
        binding.setMovie(m_movie);
        QAVVimoDisposeMovie(m_movie);
        binding.forget();
    }
}

int VimoreelFileSourceFilter::onConfigure(const MPLParams& params)
{
    if (m_movie || !params.getString("fileName", m_fileName))
        return -1;
    if (const int result = getMovieParameters())
        return result;
    return createOutputPins();
}

int VimoreelFileSourceFilter::getMovieParameters()
{
    const QString path = QString::fromStdString(m_fileName);
    QAVVimoMovieFileRef reference = nullptr;
    QAVVimoMovie movie = nullptr;
    int16_t status = QAVVimoOpenMovieFile(path, &reference, kQAVVimoReadPermission);
    if (status == 0)
        status = QAVVimoNewMovieFromFile(&movie, reference, nullptr, nullptr,
                                         kQAVVimoNewMovieActive | kQAVVimoNewMovieDontAskUnresolvedDataRefs, nullptr);
    if (reference)
        QAVVimoCloseMovieFile(reference);
    if (status != 0 || !movie) {
        std::fprintf(stderr, "VimoreelFileSourceFilter: cannot open the movie file %s (%d)\n", m_fileName.c_str(), status);
        return -1;
    }
    MPLThreadedMovieHelper binding;
    binding.setMovie(movie);
    const QAVVimoRect box = QAVVimoGetMovieBox(movie);
    const int32_t scale = QAVVimoGetMovieTimeScale(movie);
    if (scale <= 0) {
        QAVVimoDisposeMovie(movie);
        binding.forget();
        return -1;
    }
    m_movie = movie;
    m_naturalWidth = box.right - box.left;
    m_naturalHeight = box.bottom - box.top;
    m_movieTimeScale = scale;
    m_duration = double(QAVVimoGetMovieDuration(movie)) / scale;
    return 0;
}

int VimoreelFileSourceFilter::createOutputPins()
{
    MPLThreadedMovieHelper binding;
    binding.setMovie(m_movie);
    const int32_t count = QAVVimoGetMovieTrackCount(m_movie);
    for (int32_t i = 1; i <= count && !m_videoPin; ++i) {
        QAVVimoTrack track = QAVVimoGetMovieIndTrack(m_movie, i);
        if (!QAVVimoGetTrackMedia(track) || !isVideoType(mediaTypeOf(track)))
            continue;
        const std::string name = "Track " + std::to_string(QAVVimoGetTrackID(track)) + " (video)";
        auto* pin = new VimoreelFileSourceVideoOutputPin(this, m_movie);
        if (MPLAdoptSourcePin(pin, 0, [&](VimoreelFileSourceVideoOutputPin* p) { return addOutputPin(p, name); },
                              m_videoPin)
            == 0)
            m_videoPinName = name;
    }
    return m_videoPin ? 0 : -1;
}

int VimoreelFileSourceFilter::getMovieInfo(unsigned long& width, unsigned long& height, double& timeScale,
                                           double& durationSeconds) const
{
    if (!m_movie)
        return -1;
    width = static_cast<unsigned long>(std::max(m_naturalWidth, 0));
    height = static_cast<unsigned long>(std::max(m_naturalHeight, 0));
    timeScale = m_movieTimeScale;
    durationSeconds = m_duration;
    return 0;
}

uint64_t VimoreelFileSourceFilter::getDuration() const
{
    return uint64_t(m_duration * MPLUnitsPerSecond(getTimeFormat()) + 0.5);
}

int VimoreelFileSourceFilter::setPositions(int64_t current, uint32_t currentFlags, int64_t, uint32_t)
{
    return isOnlyOutputPin(*this, m_videoPin) ? m_videoPin->setPositions(current, currentFlags) : -1;
}
