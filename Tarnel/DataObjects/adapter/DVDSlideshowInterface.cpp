#include "DataObjects/adapter/DVDSlideshowInterface.h"
#include "DataObjects/adapter/DVDObjectIDs.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/Tracks/DVDTrackUndoFrame.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

// The slideshow's (the track's) own operations do the work; these only resolve ids and answer ids.

#define SLIDESHOW_OR(id, fallback)                                                                                     \
    DVDTrack* t = slideShowObj(id);                                                                                    \
    if (!t)                                                                                                            \
        return fallback;

DVDTrack* DVDSlideshowInterface::slideShowObj(DVDOID slideshow) const
{
    return objectOfClass<DVDTrack>(slideshow, "slideShowObj");
}

// ==== Slideshow ====

uint32_t DVDSlideshowInterface::getNumSlideShowVideoStreams(DVDOID slideshow) const
{
    SLIDESHOW_OR(slideshow, 0);
    return t->getNumVideoStreams();
}

uint32_t DVDSlideshowInterface::getNumSlideShowAudioStreams(DVDOID slideshow) const
{
    SLIDESHOW_OR(slideshow, 0);
    return t->getNumAudioStreams();
}

DVDOID DVDSlideshowInterface::getSlideShowVideoStreamID(DVDOID slideshow, uint32_t stream) const
{
    SLIDESHOW_OR(slideshow, 0);
    return idOf(t->getSlideshowVideoStream(stream));
}

DVDOID DVDSlideshowInterface::getSlideShowAudioStreamID(DVDOID slideshow, uint32_t stream) const
{
    SLIDESHOW_OR(slideshow, 0);
    return idOf(t->getSlideshowAudioStream(stream));
}

int32_t DVDSlideshowInterface::getSlideShowVideoStreamIndex(DVDOID slideshow, DVDOID stream) const
{
    SLIDESHOW_OR(slideshow, 0);
    return t->getSlideshowVideoStreamIndex(dynamic_cast<DVDStream*>(getDataObject(stream)));
}

int32_t DVDSlideshowInterface::getSlideShowAudioStreamIndex(DVDOID slideshow, DVDOID stream) const
{
    SLIDESHOW_OR(slideshow, 0);
    return t->getSlideshowAudioStreamIndex(dynamic_cast<DVDStream*>(getDataObject(stream)));
}

int32_t DVDSlideshowInterface::getSlideShowAudioMode(DVDOID slideshow) const
{
    SLIDESHOW_OR(slideshow, 0);
    return t->getAudioMode();
}

void DVDSlideshowInterface::setSlideShowAudioMode(DVDOID slideshow, int32_t mode)
{
    SLIDESHOW_OR(slideshow, );
    t->setAudioMode(mode);
}

DVDOID DVDSlideshowInterface::getSlideShowOverallAudioAssetInTrack(DVDOID slideshow) const
{
    SLIDESHOW_OR(slideshow, 0);
    return idOf(t->getFirstAudioAssetInStream(0));
}

void DVDSlideshowInterface::setSlideShowAudioModeFromDurationOptions(DVDOID slideshow, int32_t audioMode,
                                                                     const QString& withOverallAudioFile,
                                                                     DVDOID forStream)
{
    // The slideshow's own video stream is the only one it has: the model resets its slides.
    (void)forStream;
    SLIDESHOW_OR(slideshow, );
    t->setSlideshowAudioModeFromDurationOptions(audioMode, withOverallAudioFile.isEmpty() ? nullptr : &withOverallAudioFile);
}

void DVDSlideshowInterface::setSlideShowAudioModeFromDurationOptions(DVDOID slideshow, int32_t audioMode,
                                                                     DVDOID forStream)
{
    SLIDESHOW_OR(slideshow, );
    const DVDAsset* overall = t->getFirstAudioAssetInStream(0);
    setSlideShowAudioModeFromDurationOptions(slideshow, audioMode, overall ? getAssetFileName(overall->getID()) : QString(),
                                             forStream);
}

bool DVDSlideshowInterface::getPauseForSlide(DVDOID slideshow, DVDOID slide) const
{
    SLIDESHOW_OR(slideshow, false);
    return t->getPauseForSlide(dynamic_cast<DVDClip*>(getDataObject(slide)));
}

void DVDSlideshowInterface::setPause(DVDOID slideshow, bool pause, DVDOID forSlide)
{
    SLIDESHOW_OR(slideshow, );
    t->setPauseForSlide(pause, dynamic_cast<DVDClip*>(getDataObject(forSlide)));
}

DVDOID DVDSlideshowInterface::cellMarkerAtTransitionForSlide(DVDOID slideshow, DVDOID slide, bool createIfNeeded)
{
    SLIDESHOW_OR(slideshow, 0);
    return idOf(t->cellMarkerAtTransitionForSlide(dynamic_cast<DVDClip*>(getDataObject(slide)), createIfNeeded));
}

void DVDSlideshowInterface::setCellMarkerAtTransitionForSlide(DVDOID slideshow, DVDOID slide)
{
    SLIDESHOW_OR(slideshow, );
    t->setCellMarkerAtTransitionForSlide(dynamic_cast<DVDClip*>(getDataObject(slide)));
}

void DVDSlideshowInterface::refreshMarkerForSlide(DVDOID slideshow, DVDOID slide)
{
    SLIDESHOW_OR(slideshow, );
    t->refreshMarkerForSlide(dynamic_cast<DVDClip*>(getDataObject(slide)));
}

void DVDSlideshowInterface::reassignMarkersForSlideShow(DVDOID slideshow)
{
    SLIDESHOW_OR(slideshow, );
    t->reassignMarkersFor();
}

// ==== Slideshow utility ====

uint64_t DVDSlideshowInterface::defaultSlideDuration() const
{
    const int32_t seconds = VEZIUserPreferences().getSlideLength();
    if (seconds > 0)
        return uint64_t(seconds) * getDVDTimePerSecond();
    return DVDClipInterface(client()).minDurationForVideoClip();
}

bool DVDSlideshowInterface::applySlideDurations(uint64_t duration, const QList<uint32_t>& slideIndexArray,
                                                DVDOID forStream, DVDOID inTrack)
{
    const DVDTrackInterface tracks(client());
    const DVDStreamInterface streams(client());
    const DVDClipInterface clips(client());
    const int32_t mode = getSlideShowAudioMode(inTrack);
    const uint32_t count = streams.getNumStreamClips(forStream);
    std::vector<DVDOID> changed;
    for (uint32_t index : slideIndexArray) {
        if (index >= count)
            continue;
        const DVDOID clip = streams.getStreamClipID(forStream, index);
        if (!isValidOID(clip) || clips.getClipDuration(clip) == duration)
            continue;
        if (mode == DVDTrack::kAudioClipPerSlide && tracks.hasAudioAtSlideshowClip(inTrack, clip))
            continue;
        changed.push_back(clip);
    }
    if (!changed.empty())
        DVDTrackInterface(client()).changeSlideshowClipDurations(inTrack, changed, duration);
    return true;
}

bool DVDSlideshowInterface::setAllSlidesToDuration(uint64_t duration, DVDOID forStream, DVDOID inTrack)
{
    const uint32_t count = DVDStreamInterface(client()).getNumStreamClips(forStream);
    if (count == 0)
        return true;
    QList<uint32_t> all;
    for (uint32_t i = 0; i < count; ++i)
        all.append(i);
    return applySlideDurations(duration, all, forStream, inTrack);
}

bool DVDSlideshowInterface::setAllSlidesToDefaultDurationForStream(DVDOID forStream, DVDOID inTrack)
{
    return setAllSlidesToDuration(defaultSlideDuration(), forStream, inTrack);
}
