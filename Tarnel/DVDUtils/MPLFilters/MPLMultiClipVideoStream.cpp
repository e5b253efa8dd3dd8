#include "MPLMultiClipVideoStream.h"

#include "CoreUtils/FileUtils.h"
#include "DVDUtils/MediaPipeline/MPLInstrumentation.h"
#include "DVDUtils/MediaPipeline/MPLReferenceClock.h"
#include "Pellador/VimoMovieUtilities.h"
#include "VimoAccess/VimoAccess.h"
#include "VimoAccess/VimoDisplayShape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr double kDVDClock = 27000000.0;
const std::vector<uint32_t> kVideoTypes = { Platform::fourCC("vide"), Platform::fourCC("m2v ") };

int32_t clampToMovieTime(int64_t value)
{
    return value < INT32_MIN || value > INT32_MAX ? INT32_MIN : int32_t(value);
}

} // namespace

uint32_t MPLMovieBytesPerPixel(uint32_t pixelFormat)
{
    switch (pixelFormat) {
    case MPLMultiClipVideoStream::kFormatRGB:
        return 3;
    case MPLMultiClipVideoStream::kFormat2vuy:
    case MPLMultiClipVideoStream::kFormatYuvs:
        return 2;
    default:
        return 4;
    }
}

const char* MPLMovieFormatName(uint32_t pixelFormat)
{
    switch (pixelFormat) {
    case MPLMultiClipVideoStream::kFormat2vuy:
        return "2vuy";
    case MPLMultiClipVideoStream::kFormatYuvs:
        return "yuvs";
    case MPLMultiClipVideoStream::kFormatRGB:
        return "RGB";
    default:
        return "ARGB";
    }
}

bool MPLSetUpMovieDrawing(QAVVimoMovie movie, uint32_t width, uint32_t height, QAVVimoGWorld world, bool singleField,
                          double frameAspect)
{
    const uint32_t hints = kQAVVimoHintHighQuality | (singleField ? uint32_t(kQAVVimoHintDeinterlaceFields) : 0u);
    QAVVimoSetMoviePlayHints(movie, hints, kQAVVimoHintHighQuality | kQAVVimoHintDeinterlaceFields);
    QAVVimoSetMovieRate(movie, 0);
    const int w = int(std::min<uint32_t>(width, INT16_MAX));
    const int h = int(std::min<uint32_t>(height, INT16_MAX));
    const QAVVimoRect box = VimoMovieShapeKeepingBox(movie, w, h, frameAspect);
    QAVVimoSetMovieBox(movie, box);
    QAVVimoSetMovieGWorld(movie, world);
    return box.top == 0 && box.left == 0 && box.bottom == h && box.right == w;
}

// ---- MPLThreadedMovieHelper

void MPLThreadedMovieHelper::setMovie(QAVVimoMovie movie)
{
    if (movie == m_movie)
        return;
    release();
    m_movie = movie;
    if (!movie)
        return;
    bool here = false, anywhere = false;
    if (QAVVimoGetMovieThreadAttachState(movie, &here, &anywhere) != 0)
        return;
    if (!anywhere) {
        if (QAVVimoAttachMovieToCurrentThread(movie) == 0) {
            m_attached = true;
            QAVVimoMoviesTask(movie, 0);
        }
    } else if (here) {
        m_attached = true;
    }
}

void MPLThreadedMovieHelper::release()
{
    if (m_movie && m_attached)
        QAVVimoDetachMovieFromCurrentThread(m_movie);
    forget();
}

void MPLThreadedMovieHelper::forget()
{
    m_movie = nullptr;
    m_attached = false;
}

// ---- MPLMultiClipVideoStream

MPLMultiClipVideoStream::MPLMultiClipVideoStream() : m_currentClip(m_clips.end()) {}

MPLMultiClipVideoStream::~MPLMultiClipVideoStream()
{
    MPLThreadedMovieHelper binding;
    if (m_currentMovie) {
        moveDrawingContext(m_currentMovie, nullptr, binding);
        m_currentMovie = nullptr;
    }
    // Movies first: a world is never disposed of while a movie still draws into it.
    disposeAllMovies(binding);
    destroyDrawingContext();
    m_movieTable.clear();
}

int MPLMultiClipVideoStream::setOutputFormat(uint32_t pixelFormat, uint32_t width, uint32_t height, uint32_t rowBytes,
                                             bool singleField, uint64_t dvdTimePerFrame, bool videoGamma)
{
    if (dvdTimePerFrame == 0) {
        std::fprintf(stderr, "MPLMultiClipVideoStream: no frame period (unknown video standard)\n");
        return -1;
    }
    m_pixelFormat = pixelFormat;
    m_width = width;
    m_height = height;
    m_rowBytes = rowBytes;
    m_singleField = singleField;
    m_dvdTimePerFrame = dvdTimePerFrame;
    m_videoGamma = videoGamma;
    return createDrawingContext();
}

int MPLMultiClipVideoStream::createDrawingContext()
{
    destroyDrawingContext();
    const uint64_t size = uint64_t(m_rowBytes) * m_height;
    if (size == 0 || size > 0x7FFFFFFF)
        return -1;
    m_drawingBuffer = static_cast<uint8_t*>(std::calloc(size_t(size), 1));
    if (!m_drawingBuffer)
        return -1;
    m_imageBufferSize = uint32_t(size);
    fillDrawingBufferWithBlack();
    if (m_width > INT16_MAX || m_height > INT16_MAX)
        return -1;
    QAVVimoRect bounds;
    bounds.bottom = int16_t(m_height);
    bounds.right = int16_t(m_width);
    if (QAVVimoNewGWorldFromPtr(&m_drawingContext, m_pixelFormat, bounds, m_drawingBuffer, int32_t(m_rowBytes),
                                m_videoGamma ? kVideoGammaLevel : 0)
        != 0) {
        m_drawingContext = nullptr;
        return -1;
    }
    return 0;
}

void MPLMultiClipVideoStream::fillDrawingBufferWithBlack()
{
    if (!m_drawingBuffer)
        return;
    // Zero bytes are black in the RGB formats; the luma and chroma ones take video-range black.
    uint8_t pair[2];
    if (m_pixelFormat == kFormat2vuy) {
        pair[0] = 0x80;
        pair[1] = 0x10;
    } else if (m_pixelFormat == kFormatYuvs) {
        pair[0] = 0x10;
        pair[1] = 0x80;
    } else {
        std::memset(m_drawingBuffer, 0, m_imageBufferSize);
        return;
    }
    for (uint32_t i = 0; i + 1 < m_imageBufferSize; i += 2) {
        m_drawingBuffer[i] = pair[0];
        m_drawingBuffer[i + 1] = pair[1];
    }
}

void MPLMultiClipVideoStream::destroyDrawingContext()
{
    if (m_drawingContext) {
        for (const auto& [name, wrapper] : m_movieTable)
            if (wrapper->getMovie() && QAVVimoGetMovieGWorld(wrapper->getMovie()) == m_drawingContext)
                QAVVimoSetMovieGWorld(wrapper->getMovie(), nullptr);
        QAVVimoDisposeGWorld(m_drawingContext);
        m_drawingContext = nullptr;
    }
    std::free(m_drawingBuffer);
    m_drawingBuffer = nullptr;
    m_imageBufferSize = 0;
}

int32_t MPLMultiClipVideoStream::getFrameDurationInMovieTimeScale() const
{
    return clampToMovieTime(int64_t(std::floor(m_preciseTimeScale * double(m_dvdTimePerFrame) / kDVDClock + 0.5)));
}

uint64_t MPLMultiClipVideoStream::dvdTimeOfMovieTime(int32_t m) const
{
    if (m <= 0 || m_preciseTimeScale <= 0)
        return 0;
    return uint64_t(std::floor(double(m) * kDVDClock / m_preciseTimeScale + 0.5));
}

int32_t MPLMultiClipVideoStream::movieTimeOfDVDTime(uint64_t t) const
{
    const double m = std::floor(double(t) / kDVDClock * m_preciseTimeScale + 0.5);
    return m < double(INT32_MIN) || m > double(INT32_MAX) ? INT32_MIN : int32_t(m);
}

uint64_t MPLMultiClipVideoStream::findNearestDVDTime(uint64_t t) const
{
    const uint64_t f = m_dvdTimePerFrame;
    if (f == 0)
        return t;
    const uint64_t r = t % f;
    if (r == 0)
        return t;
    return r < (f >> 1) ? t - r : t + (f - r);
}

uint64_t MPLMultiClipVideoStream::ptsInClip(int32_t m, const MPLVideoClip& clip) const
{
    const uint64_t t = std::clamp(dvdTimeOfMovieTime(m), clip.inPoint, std::max(clip.inPoint, clip.outPoint));
    return std::min(findNearestDVDTime(clip.start + t - clip.inPoint), clip.end);
}

const MPLVideoClip* MPLMultiClipVideoStream::currentClip() const
{
    return m_haveCurrentClip && m_currentClip != m_clips.end() ? &m_currentClip->second : nullptr;
}

uint64_t MPLMultiClipVideoStream::getPTSForMovieTime(int32_t m) const
{
    const MPLVideoClip* clip = currentClip();
    return clip ? ptsInClip(m, *clip) : 0;
}

uint64_t MPLMultiClipVideoStream::getCurrentPTS(MPLThreadedMovieHelper& binding) const
{
    binding.setMovie(m_currentMovie);
    if (!m_currentMovie)
        return 0;
    return getPTSForMovieTime(clampToMovieTime(QAVVimoGetMovieTime(m_currentMovie)));
}

int32_t MPLMultiClipVideoStream::nextVideoSample(int32_t m, bool forward, MPLThreadedMovieHelper& binding) const
{
    binding.setMovie(m_currentMovie);
    if (!m_currentMovie)
        return -1;
    const int64_t n = QAVVimoGetMovieNextInterestingTime(m_currentMovie, kQAVVimoNextTimeMediaSample, kVideoTypes, m,
                                                         forward ? 1 : -1);
    return n < 0 ? -1 : clampToMovieTime(n);
}

// ---- clips

int MPLMultiClipVideoStream::addClip(const QString& file, uint64_t inPoint, uint64_t outPoint, uint64_t start,
                                     uint64_t end, MPLThreadedMovieHelper& binding, double frameAspect)
{
    if (m_pixelFormat == 0)
        return -1;
    if (m_movieTable.find(file) == m_movieTable.end()) {
        QAVVimoMovie movie = nullptr;
        if (const int status = openMovie(file, movie, binding, frameAspect); status != 0 || !movie) {
            std::fprintf(stderr, "MPLMultiClipVideoStream: cannot open the movie file %s (%d)\n",
                         file.toLocal8Bit().constData(), status);
            return -1;
        }
        m_movieTable[file] = MPLVimoMovieWrapper::createMovieWrapper(movie);
    }
    if (!m_clips.emplace(start, MPLVideoClip { file, inPoint, outPoint, start, end, frameAspect }).second)
        return -1;
    return 0;
}

uint64_t MPLMultiClipVideoStream::getFirstPTS() const { return m_clips.empty() ? 0 : m_clips.begin()->second.start; }

uint64_t MPLMultiClipVideoStream::getEndPTS() const { return m_clips.empty() ? 0 : m_clips.rbegin()->second.end; }

bool MPLMultiClipVideoStream::startOfFirstSegment(uint64_t t) const
{
    return !m_clips.empty() && t == m_clips.begin()->second.start;
}

bool MPLMultiClipVideoStream::endOfLastSegment(uint64_t t) const
{
    return !m_clips.empty() && t == m_clips.rbegin()->second.end;
}

void MPLMultiClipVideoStream::getClipRange(MPLClipRange& range) const
{
    for (const auto& [start, clip] : m_clips) {
        range[clip.start] = true;
        range[clip.end] = false;
    }
}

QAVVimoMovie MPLMultiClipVideoStream::getMovieForFilename(const QString& file) const
{
    auto it = m_movieTable.find(file);
    return it == m_movieTable.end() ? nullptr : it->second->getMovie();
}

// ---- movement

int MPLMultiClipVideoStream::openMovieAtTime(uint64_t t, int32_t& movieTime, MPLThreadedMovieHelper& binding)
{
    if (m_clips.empty())
        return -1;
    auto later = m_clips.upper_bound(t);
    auto chosen = m_clips.cbegin();
    if (later != m_clips.begin()) {
        auto previous = std::prev(later);
        if (t < previous->second.end || later == m_clips.end())
            chosen = previous;
        else
            chosen = later;
    }
    m_currentClip = chosen;
    m_haveCurrentClip = true;
    const MPLVideoClip& clip = chosen->second;
    t = std::clamp(t, clip.start, std::max(clip.start, clip.end));

    QAVVimoMovie previous = m_currentMovie;
    m_currentMovie = getMovieForFilename(clip.fileName);
    // Another movie may keep its shape in another box: the last one's picture must not show in the bars.
    if (m_currentMovie != previous)
        fillDrawingBufferWithBlack();
    moveDrawingContext(nullptr, m_currentMovie, binding);
    binding.setMovie(m_currentMovie);
    if (!m_currentMovie)
        return -1;
    m_movieTimeScale = QAVVimoGetMovieTimeScale(m_currentMovie);
    m_preciseTimeScale = VimoAccess::preciseTimeScale(m_movieTimeScale);
    m_frameDuration = getFrameDurationInMovieTimeScale();
    movieTime = movieTimeFromDVDTime(t, binding);
    m_movieDuration = clampToMovieTime(QAVVimoGetMovieDuration(m_currentMovie));
    QAVVimoLoadMovieIntoRam(m_currentMovie, 0, m_movieDuration, kQAVVimoLoadForcesLoad);
    return 0;
}

int32_t MPLMultiClipVideoStream::movieTimeFromDVDTime(uint64_t t, MPLThreadedMovieHelper& binding)
{
    const MPLVideoClip* clip = currentClip();
    if (!clip || t < clip->start || t > clip->end)
        return -1;
    int32_t m = movieTimeOfDVDTime(t - clip->start + clip->inPoint);
    if (m != -1) {
        // A sample that starts less than half a frame later is the frame for t.
        const int32_t n = nextVideoSample(m, true, binding);
        const int64_t d = int64_t(n) - m;
        if (n != -1 && d != -1 && d < (m_frameDuration >> 1))
            m = n;
    }
    if (m < 0 || ptsInClip(m, *clip) <= t)
        return m;
    while (m > -1) {
        --m;
        if (m < 0)
            break;
        if (ptsInClip(m, *clip) <= t)
            return m;
        // Below the in point every movie time shows the clip's first PTS: stepping further changes
        // nothing, so the answer is already known.
        if (dvdTimeOfMovieTime(m) <= clip->inPoint)
            return -1;
    }
    return -1;
}

int32_t MPLMultiClipVideoStream::findNearestMovieTime(int32_t m, MPLThreadedMovieHelper& binding) const
{
    if (m == -1)
        return -1;
    const int32_t next = nextVideoSample(m, true, binding);
    const int64_t d = int64_t(next) - m;
    return next != -1 && d != -1 && d < (m_frameDuration >> 1) ? next : m;
}

int MPLMultiClipVideoStream::setCurrentMovie(uint64_t t, int32_t& movieTime, MPLThreadedMovieHelper& binding)
{
    const MPLVideoClip* clip = currentClip();
    if (!m_currentMovie || !clip) {
        const uint64_t first = getFirstPTS(), last = std::max(first, getEndPTS());
        return openMovieAtTime(std::clamp(t, first, last), movieTime, binding);
    }
    auto mapped = [&](uint64_t time) {
        movieTime = movieTimeFromDVDTime(time, binding);
        return movieTime == -1 ? -1 : 0;
    };
    if (t < clip->start) {
        if (clip->start == m_clips.begin()->second.start)
            return mapped(clip->start);
    } else if (t < clip->end) {
        return mapped(t);
    } else if (clip->end == m_clips.rbegin()->second.end) {
        return mapped(clip->end);
    }
    closeCurrentMovie(binding);
    return openMovieAtTime(t, movieTime, binding);
}

int MPLMultiClipVideoStream::seekToDVDTime(uint64_t t, int32_t& movieTime, MPLThreadedMovieHelper& binding)
{
    if (const int result = setCurrentMovie(t, movieTime, binding))
        return result;
    return goToMovieTime(movieTime, binding);
}

int MPLMultiClipVideoStream::goToMovieTime(int32_t m, MPLThreadedMovieHelper& binding)
{
    binding.setMovie(m_currentMovie);
    if (!m_currentMovie)
        return -1;
    QAVVimoSetMovieTimeValue(m_currentMovie, m);
    MPLTimeValue before, after;
    MPLTimerManager::getSystemTime(before);
    QAVVimoMoviesTask(m_currentMovie, 0);
    MPLTimerManager::getSystemTime(after);
    mplInstrumentation_recordTime(QStringLiteral("VimoFileSourceFilter (MoviesTask) Frame Grab/Decode"),
                                  double(after.value - before.value) / 1e6);
    return 0;
}

int32_t MPLMultiClipVideoStream::findNextInterestingMovieTime(int32_t m, bool forward, MPLThreadedMovieHelper& binding)
{
    const MPLVideoClip* clip = currentClip();
    if (!clip || !m_currentMovie)
        return -1;
    const int32_t n = nextVideoSample(m, forward, binding);
    const int64_t fm = m_frameDuration, half = fm >> 1;
    // A frame at least every frame period, even while one sample lasts longer; a sample that starts
    // within one and a half frames is the next frame. Backward mirrors forward.
    int64_t c;
    if (forward)
        c = n == -1 || n > m + fm + half ? m + fm : n;
    else
        c = n == -1 || n < m - fm - half ? m - fm : n;
    if (forward ? c < movieTimeFromDVDTime(clip->end, binding) : c >= 0 && c >= movieTimeFromDVDTime(clip->start, binding))
        return clampToMovieTime(c);
    int32_t movieTime = -1;
    if (goToNextClip(forward, movieTime, binding) != 0)
        return -1;
    return movieTime;
}

int MPLMultiClipVideoStream::goToNextClip(bool forward, int32_t& movieTime, MPLThreadedMovieHelper& binding)
{
    if (m_clips.empty() || !m_haveCurrentClip || m_currentClip == m_clips.end())
        return -1;
    if (forward) {
        auto next = std::next(m_currentClip);
        if (next == m_clips.end())
            return -1;
        return setCurrentMovie(next->second.start, movieTime, binding);
    }
    if (m_currentClip == m_clips.begin())
        return -1;
    const MPLVideoClip& previous = std::prev(m_currentClip)->second;
    return setCurrentMovie(previous.end > 0 ? previous.end - 1 : 0, movieTime, binding);
}

void MPLMultiClipVideoStream::closeCurrentMovie(MPLThreadedMovieHelper& binding)
{
    if (!m_currentMovie)
        return;
    moveDrawingContext(m_currentMovie, nullptr, binding);
    binding.release();
    m_currentMovie = nullptr;
}

int MPLMultiClipVideoStream::openMovie(const QString& file, QAVVimoMovie& movie, MPLThreadedMovieHelper& binding,
                                       double frameAspect)
{
    movie = nullptr;
    FileUtils::FSSpec spec;
    if (const int16_t status = FileUtils::getFSSpec(&spec, file, true))
        return status;
    QAVVimoMovieFileRef reference = nullptr;
    int16_t status = QAVVimoOpenMovieFile(spec.path, &reference, kQAVVimoReadPermission);
    if (status == 0)
        status = QAVVimoNewMovieFromFile(&movie, reference, nullptr, nullptr,
                                         kQAVVimoNewMovieActive | kQAVVimoNewMovieDontResolveDataRefs, nullptr);
    if (reference)
        QAVVimoCloseMovieFile(reference);
    if (status != 0 || !movie) {
        movie = nullptr;
        return status != 0 ? status : -1;
    }
    binding.setMovie(movie);
    disableTracksOfType(movie, Platform::fourCC("text"));
    disableTracksOfType(movie, Platform::fourCC("soun"));
    MPLSetUpMovieDrawing(movie, m_width, m_height, m_drawingContext, m_singleField, frameAspect);
    return 0;
}

int MPLMultiClipVideoStream::takeSnapshot(MPLMediaSampleAllocator* allocator, MPLiMediaSample*& sample,
                                          MPLThreadedMovieHelper& binding) const
{
    if (!sample && (!allocator || allocator->getMediaSample(sample, m_imageBufferSize) != 0 || !sample)) {
        sample = nullptr;
        return -1;
    }
    sample->lockData();
    if (m_drawingBuffer)
        std::memcpy(sample->getBaseAddress(), m_drawingBuffer, m_imageBufferSize);
    sample->unlockData();
    sample->setLength(m_imageBufferSize);
    const uint64_t pts = getCurrentPTS(binding);
    MPLMediaSampleProperties properties;
    MPLTimerManager::getSystemTime(properties.timeStamp);
    properties.timeScale = 27000000;
    properties.dts = properties.cts = pts;
    properties.mediaCurrentTime = double(pts) / kDVDClock;
    sample->setProperties(properties);
    return 0;
}

void MPLMultiClipVideoStream::disposeAllMovies(MPLThreadedMovieHelper& binding)
{
    for (auto& [name, wrapper] : m_movieTable) {
        QAVVimoMovie movie = wrapper->getMovie();
        if (!movie)
            continue;
        binding.setMovie(movie);
        QAVVimoSetMovieGWorld(movie, nullptr);
        QAVVimoDisposeMovie(movie);
        binding.forget();
        wrapper->setMovie(nullptr);
    }
}

// ---- MPLMultiClipVideoStreamWrapper

MPLMultiClipVideoStream* MPLMultiClipVideoStreamWrapper::switchToGWorldImplementation()
{
    m_impl.reset();
    m_impl = std::make_unique<MPLMultiClipVideoStream>();
    return m_impl.get();
}

int MPLMultiClipVideoStreamWrapper::addFile(const QString& path, uint64_t time, uint32_t pixelFormat)
{
    VimoMovieInfo info {};
    if (const int16_t status = VimoAccess::getVimoMovieInfo(&info, nullptr, path); status != 0) {
        std::fprintf(stderr, "MPLMultiClipVideoStream: cannot open the movie file %s (%d)\n",
                     path.toLocal8Bit().constData(), status);
        return -1;
    }
    MPLMultiClipVideoStream& s = *m_impl;
    uint32_t bytesPerPixel = 4;
    if (pixelFormat != 0) {
        bytesPerPixel = pixelFormat == MPLMultiClipVideoStream::kFormat2vuy ? 2 : 4;
    } else if (info.can2vuy) {
        pixelFormat = MPLMultiClipVideoStream::kFormat2vuy;
        bytesPerPixel = 2;
    } else {
        pixelFormat = MPLMultiClipVideoStream::kFormatARGB;
    }
    // Without a frame rate there is no frame grid to place the frames on.
    const double period = info.frameRate > 0 ? std::floor(27000000.0 / info.frameRate + 0.5) : 0;
    if (!(period >= 1 && period < 1e12)) {
        std::fprintf(stderr, "MPLMultiClipVideoStream: %s has no frame rate\n", path.toLocal8Bit().constData());
        return -1;
    }
    s.m_pixelFormat = pixelFormat;
    s.m_width = info.width;
    s.m_height = info.height;
    s.m_rowBytes = (info.width * bytesPerPixel + 63) & ~63u;
    s.m_singleField = false;
    s.m_dvdTimePerFrame = uint64_t(period);
    s.m_videoGamma = false;
    s.createDrawingContext();
    const uint64_t duration = info.duration > 0 ? uint64_t(info.duration) : 0;
    MPLThreadedMovieHelper binding;
    return s.addClip(path, 0, duration, time, time + duration, binding);
}
