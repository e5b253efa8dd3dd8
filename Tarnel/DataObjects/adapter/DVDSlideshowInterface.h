// Slideshows by id, for the slideshow editor and inspector: streams, audio mode, slide pauses,
// the cell markers at slide transitions, and the slideshow utility: the default slide duration
// and slide durations applied through the track, stream and clip adapters (one message 3004 for
// all changed slides, so one undo step).
//
//   DVDSlideshowInterface slideshows(*project);
//   slideshows.setAllSlidesToDefaultDurationForStream(videoStreamID, slideshowID);
//
// A first id that names no track or slideshow answers 0, false or none (indexes too) and changes
// nothing; an object of another class is reported as a failed assertion first. Main thread only.
#pragma once

#include "DataObjects/adapter/DVDDiskInterface.h"

#include <QList>

class DVDTrack;

class DVDSlideshowInterface : public DVDDiskInterface {
public:
    using DVDDiskInterface::DVDDiskInterface;

    // ==== Slideshow ====
    uint32_t getNumSlideShowVideoStreams(DVDOID slideshow) const;
    uint32_t getNumSlideShowAudioStreams(DVDOID slideshow) const;
    DVDOID getSlideShowVideoStreamID(DVDOID slideshow, uint32_t stream) const;
    DVDOID getSlideShowAudioStreamID(DVDOID slideshow, uint32_t stream) const;
    int32_t getSlideShowVideoStreamIndex(DVDOID slideshow, DVDOID stream) const;
    int32_t getSlideShowAudioStreamIndex(DVDOID slideshow, DVDOID stream) const;
    // 0 normal, 1 loop, 2 fit to audio, 3 a clip per slide.
    int32_t getSlideShowAudioMode(DVDOID slideshow) const;
    void setSlideShowAudioMode(DVDOID slideshow, int32_t mode);
    // The asset of the first clip of audio stream 0.
    DVDOID getSlideShowOverallAudioAssetInTrack(DVDOID slideshow) const;
    // Nothing when the mode is unchanged; fit to audio, and loop from normal, are set at once; any
    // other change first gives the stream's slides the default duration. Leaving loop without an
    // overall audio file (empty) sets a clip per slide whatever was asked. One undo step.
    void setSlideShowAudioModeFromDurationOptions(DVDOID slideshow, int32_t audioMode,
                                                  const QString& withOverallAudioFile, DVDOID forStream);
    // The same with the file of the overall audio asset.
    void setSlideShowAudioModeFromDurationOptions(DVDOID slideshow, int32_t audioMode, DVDOID forStream);
    bool getPauseForSlide(DVDOID slideshow, DVDOID slide) const;
    void setPause(DVDOID slideshow, bool pause, DVDOID forSlide);
    DVDOID cellMarkerAtTransitionForSlide(DVDOID slideshow, DVDOID slide, bool createIfNeeded = false);
    void setCellMarkerAtTransitionForSlide(DVDOID slideshow, DVDOID slide);
    void refreshMarkerForSlide(DVDOID slideshow, DVDOID slide);
    void reassignMarkersForSlideShow(DVDOID slideshow);

    // ==== Slideshow utility ====
    // The preferences' slide length in seconds times the disc's DVD time per second; for a length
    // of 0 the minimum video clip duration.
    uint64_t defaultSlideDuration() const;
    // Slides at the indexes whose duration differs (and, for a clip per slide, that have no audio
    // of their own) get the duration in one message; indexes past the last slide are ignored.
    bool applySlideDurations(uint64_t duration, const QList<uint32_t>& slideIndexArray, DVDOID forStream,
                             DVDOID inTrack);
    bool setAllSlidesToDuration(uint64_t duration, DVDOID forStream, DVDOID inTrack);
    bool setAllSlidesToDefaultDurationForStream(DVDOID forStream, DVDOID inTrack);

protected:
    DVDTrack* slideShowObj(DVDOID slideshow) const;
};
