// The content states: what the track preview shows, one kind per content type. A state tells the
// kind, its object ids and how long its video runs, which it reads when playback starts, and
// remembers whether playback has already run past that end (the preview blanks the picture once
// and marks it; a new start clears the mark).
//
// The track, story, transition and asset kinds read their length through the project's adapter
// only for a valid id; otherwise the length keeps its value. The project is not owned.
#pragma once

#include "DVDUtils/Rendering/QAViContentState.h"

class DVDProject;

class QAVContentStateImpl : public virtual QAViContentState {
public:
    enum ContentType : int32_t {
        kEmpty = 0,
        kTrackOrSlideshow = 1,
        kStory = 2,
        kTransition = 3,
        kAsset = 4,
        kSubtitle = 5,
    };

    // Past the end when strictly after the video's length.
    bool isPastEndOfVideo(uint64_t time) const override { return time > mVideoDuration; }
    bool isMarkedPastEndOfVideo() const override { return mMarkedPastEndOfVideo; }
    void markPastEndOfVideo() override { mMarkedPastEndOfVideo = true; }
    void stopPlayback() override {}

    void setMarked(bool marked) { mMarkedPastEndOfVideo = marked; }
    void setVideoDuration(uint64_t duration) { mVideoDuration = duration; }
    uint64_t videoDuration() const { return mVideoDuration; }

private:
    uint64_t mVideoDuration = 0;
    bool mMarkedPastEndOfVideo = false;
};

class QAVEmptyContentState : public QAVContentStateImpl {
public:
    QAVEmptyContentState(uint64_t oid, DVDProject* project) : mOID(oid) { (void)project; }
    uint64_t getOID() const override { return mOID; }
    uint64_t getChildOID() const override { return 0; }
    int32_t getContentType() const override { return mContentType; }
    void startPlayback(const QAVPlaybackStateController& controller) override;

private:
    uint64_t mOID;
    int32_t mContentType = kEmpty;
};

class QAVTrackContentState : public QAVContentStateImpl {
public:
    QAVTrackContentState(uint64_t oid, DVDProject* project) : mOID(oid), mContentProject(project) {}
    uint64_t getOID() const override { return mOID; }
    uint64_t getChildOID() const override { return 0; }
    int32_t getContentType() const override { return mContentType; }
    void startPlayback(const QAVPlaybackStateController& controller) override;

private:
    uint64_t mOID;
    DVDProject* mContentProject;
    int32_t mContentType = kTrackOrSlideshow;
};

class QAVStoryContentState : public QAVContentStateImpl {
public:
    QAVStoryContentState(uint64_t trackOID, uint64_t storyOID, DVDProject* project)
        : mOID(trackOID), mChildOID(storyOID), mContentProject(project)
    {
    }
    // The story's track; the story is the child.
    uint64_t getOID() const override { return mOID; }
    uint64_t getChildOID() const override { return mChildOID; }
    int32_t getContentType() const override { return mContentType; }
    void startPlayback(const QAVPlaybackStateController& controller) override;

private:
    uint64_t mOID;
    uint64_t mChildOID;
    DVDProject* mContentProject;
    int32_t mContentType = kStory;
};

class QAVTransitionContentState : public QAVContentStateImpl {
public:
    QAVTransitionContentState(uint64_t oid, DVDProject* project) : mOID(oid), mContentProject(project) {}
    uint64_t getOID() const override { return mOID; }
    uint64_t getChildOID() const override { return 0; }
    int32_t getContentType() const override { return mContentType; }
    void startPlayback(const QAVPlaybackStateController& controller) override;

private:
    uint64_t mOID;
    DVDProject* mContentProject;
    int32_t mContentType = kTransition;
};

class QAVAssetContentState : public QAVContentStateImpl {
public:
    QAVAssetContentState(uint64_t oid, DVDProject* project) : mOID(oid), mContentProject(project) {}
    uint64_t getOID() const override { return mOID; }
    uint64_t getChildOID() const override { return 0; }
    int32_t getContentType() const override { return mContentType; }
    void startPlayback(const QAVPlaybackStateController& controller) override;

private:
    uint64_t mOID;
    DVDProject* mContentProject;
    int32_t mContentType = kAsset;
};

// A subtitle runs as long as the play range the controller was given.
class QAVSubtitleContentState : public QAVContentStateImpl {
public:
    QAVSubtitleContentState(uint64_t oid, DVDProject* project) : mOID(oid) { (void)project; }
    uint64_t getOID() const override { return mOID; }
    uint64_t getChildOID() const override { return 0; }
    int32_t getContentType() const override { return mContentType; }
    void startPlayback(const QAVPlaybackStateController& controller) override;

private:
    uint64_t mOID;
    int32_t mContentType = kSubtitle;
};
