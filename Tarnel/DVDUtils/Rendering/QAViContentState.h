// The content a preview shows, as the preview drives it: its kind and object ids, how long its
// video runs and whether playback has already run past that end. The kinds are the content states
// of QAVContentState.h; the preview owns exactly one and deletes it through this interface.
#pragma once

#include <cstdint>

class QAVPlaybackStateController;

class QAViContentState {
public:
    virtual ~QAViContentState() = default;

    virtual uint64_t getOID() const = 0;
    // The current child of the content where its kind has one (a story of a track), else 0.
    virtual uint64_t getChildOID() const = 0;
    // 0 empty, 1 track or slideshow, 2 story, 3 transition, 4 asset, 5 subtitle.
    virtual int32_t getContentType() const = 0;
    virtual bool isPastEndOfVideo(uint64_t time) const = 0;
    virtual bool isMarkedPastEndOfVideo() const = 0;
    virtual void markPastEndOfVideo() = 0;
    // Told with the implementation's play state when playback of the content starts and stops.
    virtual void startPlayback(const QAVPlaybackStateController& controller) = 0;
    virtual void stopPlayback() = 0;
};
