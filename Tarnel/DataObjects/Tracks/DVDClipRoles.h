// What clips and clip folders ask of the objects around them: the track (or slideshow) that shows
// them and the stream that owns the folder. Tracks and streams take these roles on; clips find them
// through their ancestors, so a clip works (with neutral answers) in a tree that has neither.
#pragma once

#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/Tools/DVDRangeList.h"

#include <cstdint>

class DVDClipTrackP {
public:
    virtual ~DVDClipTrackP() = default;
    // Duration of one frame of the track's video (DVD time); the grid of video and subtitle clips.
    virtual uint64_t getFrameSize() const = 0;
    // The button-highlight areas of the track's markers (a list of type 0); none without markers.
    virtual DVDRangeListPtr getHighlightRangeList() const { return nullptr; }
    // Whether the track's resolution is high definition.
    virtual bool isHDTrack() const { return false; }
    // The shortest video clip the disc allows (its minimum VOBU time).
    virtual uint64_t minDurationForVideoClip() const { return 0; }
    // Length of the track's primary stream; the longest a clip without asset may be.
    virtual uint64_t getPrimaryStreamLength() const { return 0; }
    // Markers after the time must be checked again (a clip of the main video moved or changed).
    virtual void revalidateTrackMarkers(uint64_t afterTime) { (void)afterTime; }
    // The timecode format of the track (0 29.97 non-drop, 1 drop frame, 4 PAL ...).
    virtual int32_t getTrackTimeCodeFormat() const { return 0; }
    // The track's resolution; none when it has none of its own (the disc's default then holds).
    virtual DVDResolutionSpecPtr getResolutionSpec() const { return nullptr; }
    // Display aspect ratio code (0 4:3, else a 16:9 form).
    virtual int32_t getDisplayAspectRatio() const { return 0; }
    // How subpictures are encoded over the video (1: chroma conversion).
    virtual int32_t getTrackOverlayEncoding() const { return 0; }
};

class DVDClipStreamP {
public:
    virtual ~DVDClipStreamP() = default;
    // Time positions of the clips from index on must be recomputed (a main video stream butts
    // its clips end to end).
    virtual void updateTimePositions(uint32_t index) { (void)index; }
};
