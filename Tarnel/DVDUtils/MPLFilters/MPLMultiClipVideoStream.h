// A list of movie-file clips seen as one continuous video stream in 27 MHz time. Each clip shows a
// stretch of one movie (in and out points measured from the movie's start) at a stretch of the
// stream (start and end). Every distinct file is opened once and kept; the stream finds the clip that
// covers a time, converts between stream time and the movie's own time with the exact NTSC scales,
// steps from frame to frame across clips and lets the movie draw each frame into its drawing buffer,
// which snapshots copy into pooled samples.
//
// The stream has no lock: one thread at a time calls it. Movies serve the thread they are attached to;
// each calling thread passes its own MPLThreadedMovieHelper, which attaches the movie it is switched to.
#pragma once

#include "DVDUtils/MediaPipeline/MPLMediaSample.h"
#include "Pellador/Vimo.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>

// One thread's hold on the movie it currently uses.
class MPLThreadedMovieHelper {
public:
    MPLThreadedMovieHelper() = default;
    ~MPLThreadedMovieHelper() { release(); }
    MPLThreadedMovieHelper(const MPLThreadedMovieHelper&) = delete;
    MPLThreadedMovieHelper& operator=(const MPLThreadedMovieHelper&) = delete;

    // Lets go of the movie held so far and attaches `movie` to this thread when no thread holds it; a
    // movie attached elsewhere is used as it is.
    void setMovie(QAVVimoMovie movie);
    // Detaches the held movie when this binding attached it, and holds none.
    void release();
    // Holds none without touching the movie (it has been disposed of).
    void forget();
    QAVVimoMovie movie() const { return m_movie; }
    bool attached() const { return m_attached; }

private:
    QAVVimoMovie m_movie = nullptr;
    bool m_attached = false;
};

struct MPLVideoClip {
    QString fileName;
    uint64_t inPoint = 0;
    uint64_t outPoint = 0;
    uint64_t start = 0;
    uint64_t end = 0;
    // The shape the clip's frames are shown at (4/3, 16/9): a movie of another shape keeps its own
    // inside black bars, as the encoder puts it on the disc. 0 fills the frame.
    double frameAspect = 0.0;
};

// true where a clip begins, false where a covered stretch ends (a gap or the end follows).
using MPLClipRange = std::map<uint64_t, bool>;

// One open movie of the stream's table; the stream disposes of the movies itself.
class MPLVimoMovieWrapper {
public:
    static std::shared_ptr<MPLVimoMovieWrapper> createMovieWrapper(QAVVimoMovie movie)
    {
        return std::make_shared<MPLVimoMovieWrapper>(movie);
    }
    explicit MPLVimoMovieWrapper(QAVVimoMovie movie) : m_movie(movie) {}
    void setMovie(QAVVimoMovie movie) { m_movie = movie; }
    QAVVimoMovie getMovie() const { return m_movie; }

private:
    QAVVimoMovie m_movie = nullptr;
};

class MPLMultiClipVideoStream {
public:
    static constexpr uint32_t kFormatRGB = 24;
    static constexpr uint32_t kFormatARGB = 32;
    static constexpr uint32_t kFormat2vuy = 0x32767579;
    static constexpr uint32_t kFormatYuvs = 0x79757673;
    static constexpr int32_t kVideoGammaLevel = 0x0001DC29;
    static constexpr int32_t kInvalidMovieTime = INT32_MIN;

    MPLMultiClipVideoStream();
    virtual ~MPLMultiClipVideoStream();
    MPLMultiClipVideoStream(const MPLMultiClipVideoStream&) = delete;
    MPLMultiClipVideoStream& operator=(const MPLMultiClipVideoStream&) = delete;

    // Output format and drawing. A zero frame period is refused (-1): every time mapping divides by it.
    int setOutputFormat(uint32_t pixelFormat, uint32_t width, uint32_t height, uint32_t rowBytes, bool singleField,
                        uint64_t dvdTimePerFrame, bool videoGamma);
    virtual uint32_t getImageBufferSize() const { return m_imageBufferSize; }
    virtual int takeSnapshot(MPLMediaSampleAllocator* allocator, MPLiMediaSample*& sample,
                             MPLThreadedMovieHelper& binding) const;
    // A new, unconfigured allocator that the caller owns.
    virtual MPLMediaSampleAllocator* createMediaSampleAllocator() { return new MPLMediaSampleAllocator; }
    virtual int createDrawingContext();
    virtual void destroyDrawingContext();
    virtual void moveDrawingContext(QAVVimoMovie, QAVVimoMovie, MPLThreadedMovieHelper&) {}
    // Opens the file and sets it up to draw into the world, kept in its shape for frameAspect.
    virtual int openMovie(const QString& file, QAVVimoMovie& movie, MPLThreadedMovieHelper& binding,
                          double frameAspect = 0.0);
    // Black over the whole drawing buffer (the bars around a movie that keeps its shape).
    void fillDrawingBufferWithBlack();

    uint32_t getPixelFormat() const { return m_pixelFormat; }
    uint32_t getWidth() const { return m_width; }
    uint32_t getHeight() const { return m_height; }
    uint32_t getRowBytes() const { return m_rowBytes; }
    uint64_t getDVDTimePerFrame() const { return m_dvdTimePerFrame; }
    double getPreciseTimeScale() const { return m_preciseTimeScale; }
    int32_t getFrameDurationInMovieTimeScale() const;
    const uint8_t* drawingBuffer() const { return m_drawingBuffer; }

    // Clips.
    // frameAspect: the shape the clip's frames are shown at (see MPLVideoClip).
    int addClip(const QString& file, uint64_t inPoint, uint64_t outPoint, uint64_t start, uint64_t end,
                MPLThreadedMovieHelper& binding, double frameAspect = 0.0);
    size_t clipCount() const { return m_clips.size(); }
    uint64_t getFirstPTS() const;
    uint64_t getDuration() const { return getEndPTS(); }
    uint64_t getEndPTS() const;
    bool startOfFirstSegment(uint64_t t) const;
    bool endOfLastSegment(uint64_t t) const;
    void getClipRange(MPLClipRange& range) const;
    QAVVimoMovie getMovieForFilename(const QString& file) const;
    uint64_t findNearestDVDTime(uint64_t t) const;

    // Time mapping in the current clip.
    uint64_t getPTSForMovieTime(int32_t m) const;
    uint64_t getCurrentPTS(MPLThreadedMovieHelper& binding) const;
    int32_t movieTimeFromDVDTime(uint64_t t, MPLThreadedMovieHelper& binding);
    int32_t findNearestMovieTime(int32_t m, MPLThreadedMovieHelper& binding) const;

    // Movement.
    int openMovieAtTime(uint64_t t, int32_t& movieTime, MPLThreadedMovieHelper& binding);
    int setCurrentMovie(uint64_t t, int32_t& movieTime, MPLThreadedMovieHelper& binding);
    int goToNextClip(bool forward, int32_t& movieTime, MPLThreadedMovieHelper& binding);
    int seekToDVDTime(uint64_t t, int32_t& movieTime, MPLThreadedMovieHelper& binding);
    int32_t findNextInterestingMovieTime(int32_t m, bool forward, MPLThreadedMovieHelper& binding);
    int goToMovieTime(int32_t m, MPLThreadedMovieHelper& binding);
    void closeCurrentMovie(MPLThreadedMovieHelper& binding);
    void disposeAllMovies(MPLThreadedMovieHelper& binding);

    QAVVimoMovie currentMovie() const { return m_currentMovie; }
    const MPLVideoClip* currentClip() const;

    // The stream's time rules, exposed for the source pins.
    uint64_t dvdTimeOfMovieTime(int32_t m) const;
    int32_t movieTimeOfDVDTime(uint64_t t) const;

private:
    friend class MPLMultiClipVideoStreamWrapper;
    int32_t nextVideoSample(int32_t m, bool forward, MPLThreadedMovieHelper& binding) const;
    uint64_t ptsInClip(int32_t m, const MPLVideoClip& clip) const;

    QAVVimoMovie m_currentMovie = nullptr;
    std::map<uint64_t, MPLVideoClip> m_clips;
    std::map<uint64_t, MPLVideoClip>::const_iterator m_currentClip;
    bool m_haveCurrentClip = false;
    int32_t m_movieTimeScale = 0;
    double m_preciseTimeScale = 0;
    int32_t m_movieDuration = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    QAVVimoGWorld m_drawingContext = nullptr;
    bool m_singleField = false;
    int32_t m_frameDuration = 0;
    uint32_t m_pixelFormat = 0;
    uint32_t m_rowBytes = 0;
    uint32_t m_imageBufferSize = 0;
    uint8_t* m_drawingBuffer = nullptr;
    uint64_t m_dvdTimePerFrame = 0;
    bool m_videoGamma = false;
    std::map<QString, std::shared_ptr<MPLVimoMovieWrapper>> m_movieTable;
};

// What the movie sources' output pins say of a pixel format.
uint32_t MPLMovieBytesPerPixel(uint32_t pixelFormat);     // 3 RGB, 2 '2vuy' and 'yuvs', 4 otherwise
const char* MPLMovieFormatName(uint32_t pixelFormat);     // "formatName": "2vuy", "yuvs", "RGB" or "ARGB"

// Makes a movie stand still and draw into `world` over a box of width × height: high-quality hints
// (plus one field when asked), rate 0, the box, the world. With a frameAspect the box is the part of
// the frame that keeps the movie's shape (the encoder's box); the rest of the world is not drawn.
// Whether the box is the whole frame.
bool MPLSetUpMovieDrawing(QAVVimoMovie movie, uint32_t width, uint32_t height, QAVVimoGWorld world, bool singleField,
                          double frameAspect = 0.0);

// Owns one stream so that it can travel through configurations; shared by whoever holds it.
class MPLMultiClipVideoStreamWrapper : public std::enable_shared_from_this<MPLMultiClipVideoStreamWrapper> {
public:
    MPLMultiClipVideoStreamWrapper() : m_impl(std::make_unique<MPLMultiClipVideoStream>()) {}
    MPLMultiClipVideoStream* stream() const { return m_impl.get(); }
    // Replaces the stream with a fresh one and returns it.
    MPLMultiClipVideoStream* switchToGWorldImplementation();
    // Shows the whole movie at `path` from stream time `time`, in `pixelFormat` (0: '2vuy' when the
    // movie's decompressor gives it, else ARGB). -1 when the file is not a readable movie or its frame
    // rate is unknown.
    int addFile(const QString& path, uint64_t time, uint32_t pixelFormat);

private:
    std::unique_ptr<MPLMultiClipVideoStream> m_impl;
};
