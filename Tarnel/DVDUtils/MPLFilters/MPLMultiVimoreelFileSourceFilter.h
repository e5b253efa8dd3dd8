// The source filter through which movie-file clips enter a preview graph: one pin, "VideoOutput",
// whose worker walks a multi-clip stream frame by frame and delivers each drawn frame stamped with its
// stream time. Frames that would be shown too late against the graph's clock are skipped without being
// drawn. Configured with a ready stream ("multiClipVideoStream", a shared MPLMultiClipVideoStreamWrapper)
// or with one movie file ("fileName", "colorFormat"); "dvdTimePerFrame" sets the skipping step.
#pragma once

#include "DVDUtils/MediaPipeline/MPLReferenceClock.h"
#include "MPLMovieSourceSupport.h"
#include "MPLMultiClipVideoStream.h"

#include <memory>

class MPLMultiVimoreelFileSourceFilter;

class MPLMultiVimoreelFileSourceVideoOutputPin : public MPLMovieSourceStreamingPin<MPLOutputPin> {
public:
    explicit MPLMultiVimoreelFileSourceVideoOutputPin(MPLMultiVimoreelFileSourceFilter* owner);
    ~MPLMultiVimoreelFileSourceVideoOutputPin() override { close(); }

    uint32_t getPixelFormat() const { return m_stream->getPixelFormat(); }
    uint32_t getBytesPerPixel() const { return MPLMovieBytesPerPixel(getPixelFormat()); }
    const char* getPixelFormatString() const { return MPLMovieFormatName(getPixelFormat()); }

    int connect(MPLiInputPin* input) override;
    int prepareForPlayback();
    bool setMoviePosition(uint64_t t, MPLThreadedMovieHelper& binding);
    int setPositions(int64_t current, uint32_t flags);
    bool shouldSkipThisFrame(MPLiReferenceClock* clock, uint64_t pts) const;
    bool goToNextFrame(MPLiReferenceClock* clock, bool forward, MPLThreadedMovieHelper& binding);

    uint64_t position() const { return m_position; }
    int32_t currentMovieTime() const { return m_currentMovieTime; }

protected:
    void process() override;

private:
    MPLMultiVimoreelFileSourceFilter* m_filter;
    MPLMultiClipVideoStream* m_stream;
    int32_t m_currentMovieTime = 0;
    uint64_t m_position = 0;
    uint64_t m_dvdTimePerFrame;
};

class MPLMultiVimoreelFileSourceFilter : public MPLFilter, public MPLMovieSourceSeeking {
public:
    MPLMultiVimoreelFileSourceFilter();
    ~MPLMultiVimoreelFileSourceFilter() override;

    int onConfigure(const MPLParams& params) override;
    int createOutputPins();
    MPLMultiClipVideoStream* getMultiClipVideoStream() const { return m_wrapper ? m_wrapper->stream() : nullptr; }
    MPLMultiVimoreelFileSourceVideoOutputPin* videoPin() const { return m_pin; }

    uint64_t getDuration() const override;
    int setPositions(int64_t current, uint32_t currentFlags, int64_t stop, uint32_t stopFlags) override;

private:
    std::shared_ptr<MPLMultiClipVideoStreamWrapper> m_wrapper;
    MPLMultiVimoreelFileSourceVideoOutputPin* m_pin = nullptr;
};
