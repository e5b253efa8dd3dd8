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

// What every kind keeps: its content's id and project (not owned) and its fixed content type.
template <int32_t ContentTypeOfKind>
class QAVContentStateOfKind : public QAVContentStateImpl {
public:
    uint64_t getOID() const override { return mOID; }
    uint64_t getChildOID() const override { return 0; }
    int32_t getContentType() const override { return mContentType; }

protected:
    QAVContentStateOfKind(uint64_t oid, DVDProject* project) : mOID(oid), mContentProject(project) {}

    uint64_t mOID;
    DVDProject* mContentProject;
    int32_t mContentType = ContentTypeOfKind;
};

class QAVEmptyContentState : public QAVContentStateOfKind<QAVContentStateImpl::kEmpty> {
public:
    QAVEmptyContentState(uint64_t oid, DVDProject* project) : QAVContentStateOfKind(oid, project) {}
    void startPlayback(const QAVPlaybackStateController& controller) override;
};

class QAVTrackContentState : public QAVContentStateOfKind<QAVContentStateImpl::kTrackOrSlideshow> {
public:
    QAVTrackContentState(uint64_t oid, DVDProject* project) : QAVContentStateOfKind(oid, project) {}
    void startPlayback(const QAVPlaybackStateController& controller) override;
};

class QAVStoryContentState : public QAVContentStateOfKind<QAVContentStateImpl::kStory> {
public:
    // The story's track is the content; the story is its child.
    QAVStoryContentState(uint64_t trackOID, uint64_t storyOID, DVDProject* project)
        : QAVContentStateOfKind(trackOID, project), mChildOID(storyOID)
    {
    }
    uint64_t getChildOID() const override { return mChildOID; }
    void startPlayback(const QAVPlaybackStateController& controller) override;

private:
    uint64_t mChildOID;
};

class QAVTransitionContentState : public QAVContentStateOfKind<QAVContentStateImpl::kTransition> {
public:
    QAVTransitionContentState(uint64_t oid, DVDProject* project) : QAVContentStateOfKind(oid, project) {}
    void startPlayback(const QAVPlaybackStateController& controller) override;
};

class QAVAssetContentState : public QAVContentStateOfKind<QAVContentStateImpl::kAsset> {
public:
    QAVAssetContentState(uint64_t oid, DVDProject* project) : QAVContentStateOfKind(oid, project) {}
    void startPlayback(const QAVPlaybackStateController& controller) override;
};

// A subtitle runs as long as the play range the controller was given.
class QAVSubtitleContentState : public QAVContentStateOfKind<QAVContentStateImpl::kSubtitle> {
public:
    QAVSubtitleContentState(uint64_t oid, DVDProject* project) : QAVContentStateOfKind(oid, project) {}
    void startPlayback(const QAVPlaybackStateController& controller) override;
};
