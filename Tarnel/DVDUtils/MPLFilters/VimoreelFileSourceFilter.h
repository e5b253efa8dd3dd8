// The video of one movie file as a source of a filter graph: the first video track, decoded frame by
// frame into a drawing buffer of the configured pixel format, delivered as pooled samples stamped with
// their stream time. A stretch of the movie ("inPTS" to "outPTS") is shown from "segmentStartPTS" on;
// frames that would be late against the graph's clock are skipped.
#pragma once

#include "DVDUtils/MediaPipeline/MPLReferenceClock.h"
#include "MPLMovieSourceSupport.h"
#include "MPLMultiClipVideoStream.h"

#include <string>
#include <vector>

class VimoreelFileSourceFilter;

class VimoreelFileSourceOutputPin : public MPLOutputPin {
public:
    VimoreelFileSourceOutputPin(VimoreelFileSourceFilter* owner, QAVVimoMovie movie);

protected:
    VimoreelFileSourceFilter* m_filter;
    QAVVimoMovie m_movie;
};

// Sound tracks get no pin; the class stands for the kind.
class VimoreelFileSourceAudioOutputPin : public VimoreelFileSourceOutputPin {
public:
    using VimoreelFileSourceOutputPin::VimoreelFileSourceOutputPin;
};

class VimoreelFileSourceVideoOutputPin : public MPLMovieSourceStreamingPin<VimoreelFileSourceOutputPin> {
public:
    // The lateness margin, in microseconds.
    static const uint64_t frameIsLateTime;

    VimoreelFileSourceVideoOutputPin(VimoreelFileSourceFilter* owner, QAVVimoMovie movie);
    ~VimoreelFileSourceVideoOutputPin() override;

    uint32_t getPixelFormat() const { return m_pixelFormat; }
    uint32_t getBytesPerPixel() const { return MPLMovieBytesPerPixel(m_pixelFormat); }
    const char* getPixelFormatString() const { return MPLMovieFormatName(m_pixelFormat); }

    int connect(MPLiInputPin* input) override;
    int disconnect() override;

    int prepareForPlayback();
    void setMoviePosition(uint64_t target);
    int setPositions(int64_t current, uint32_t flags);
    int32_t findNextInterestingMovieTime(int32_t movieTime, int32_t mediaTime, int32_t* outMediaTime, bool forward);
    bool goToNextFrame(MPLiReferenceClock* clock, bool forward);
    bool shouldSkipThisFrame(MPLiReferenceClock* clock) const;
    void updateMovieAndCurrentMediaSample();

    uint64_t movieTimeToDVDTime(int32_t m) const;
    uint64_t mediaTimeToDVDTime(size_t index, int32_t t) const;
    int32_t mediaTimeToMovieTime(size_t index, int32_t t) const;
    int32_t movieTimeToMediaTime(size_t index, int32_t t) const;
    int32_t expectedNextInterestingMovieTime(int32_t m, bool forward) const;
    int numberOfVideoTracksInMovie() const;
    bool shouldUseMediaTime() const;
    void setCurrentMediaSampleProperties(uint32_t duration);

    int32_t currentMovieTime() const { return m_currentMovieTime; }
    uint64_t inPoint() const { return m_inPoint; }
    uint64_t outPoint() const { return m_outPoint; }
    const MPLMediaSampleProperties& currentSampleProperties() const { return m_properties; }

protected:
    void process() override;

private:
    uint64_t frameTime() const;
    void releaseDrawing();

    uint32_t m_naturalWidth = 0, m_naturalHeight = 0;
    uint32_t m_outputWidth = 0, m_outputHeight = 0;
    QAVVimoGWorld m_world = nullptr;
    int32_t m_rowBytes = 0, m_imageSize = 0;
    uint8_t* m_drawingBuffer = nullptr;
    std::vector<QAVVimoMedia> m_videoMedia;
    int32_t m_currentMediaTime = 0, m_currentMovieTime = 0;
    MPLMediaSampleProperties m_properties;
    int32_t m_movieTimeScale = 0;
    std::vector<int32_t> m_mediaTimeScales;
    bool m_useMediaTime = true;
    uint32_t m_pixelFormat = MPLMultiClipVideoStream::kFormat2vuy;
    bool m_singleField = false;
    uint64_t m_inPoint = 0, m_outPoint = ~0ull, m_segmentStart = 0;
    uint64_t m_position = 0;
    size_t m_mediaIndex = 0;
    uint64_t m_dvdTimePerFrame = 0;
};

class VimoreelFileSourceFilter : public MPLFilter, public MPLMovieSourceSeeking {
public:
    VimoreelFileSourceFilter();
    ~VimoreelFileSourceFilter() override;

    int onConfigure(const MPLParams& params) override;
    int getMovieParameters();
    int createOutputPins();
    int getMovieInfo(unsigned long& width, unsigned long& height, double& timeScale, double& durationSeconds) const;
    VimoreelFileSourceVideoOutputPin* videoPin() const { return m_videoPin; }

    uint64_t getDuration() const override;
    int setPositions(int64_t current, uint32_t currentFlags, int64_t stop, uint32_t stopFlags) override;

private:
    QAVVimoMovie m_movie = nullptr;
    std::string m_fileName;
    double m_movieTimeScale = 0;
    double m_duration = 0;
    int32_t m_naturalWidth = 0, m_naturalHeight = 0;
    VimoreelFileSourceVideoOutputPin* m_videoPin = nullptr;
    std::string m_videoPinName;
};
