// Strategies that keep a clip consistent with its asset when the asset is first attached
// (loading), changes (its duration or file) or changes validity. A strategy is made for one event
// by strategyForClip, used once and dropped; clips without a matching strategy are left alone.
//
//   track video / audio clips: keep the media inside the asset (offset pulled back, or the
//                              duration cut to the asset's with offset 0), on init and change;
//                              the main video's track follows its MPEG video's shape on change
//   slideshow audio clips:     take the asset's duration on change
//   menu audio clips:          take the asset's duration on change and on a validity change
#pragma once

#include <cstdint>
#include <memory>

class DVDClip;

class DVDClipAssetStrategy {
public:
    explicit DVDClipAssetStrategy(DVDClip* clip) : _clip(clip) {}
    virtual ~DVDClipAssetStrategy() = default;

    // A new strategy for the clip, none when its place and asset kind call for none.
    static std::unique_ptr<DVDClipAssetStrategy> strategyForClip(DVDClip* clip);

    DVDClip* clip() const { return _clip; }
    void setClip(DVDClip* clip) { _clip = clip; }

    virtual void handleAssetInit() {}
    virtual void handleAssetChanged() {}
    virtual void handleAssetValidityChanged() {}

protected:
    DVDClip* _clip;
};

// Clips of tracks: the media stays inside the asset.
class DVDTrackStrategy : public DVDClipAssetStrategy {
public:
    using DVDClipAssetStrategy::DVDClipAssetStrategy;
    void handleAssetInit() override { _matchDurationAndOffset(); }
    void handleAssetChanged() override { _matchDurationAndOffset(); }
    // Whether the asset's kind suits the strategy (the base takes any kind).
    virtual bool validateAssetType(uint64_t assetID) const;

protected:
    void _matchDurationAndOffset();
};

// A track's main video clip also keeps the track's resolution and shape those of its MPEG video when
// the video changes them (a file replaced by one of another shape), as they were set when the video was
// first placed; a track that holds other video (in its main video stream or as another angle) keeps its
// own, and the build names the mismatch.
class DVDTrackVideoStrategy : public DVDTrackStrategy {
public:
    using DVDTrackStrategy::DVDTrackStrategy;
    void handleAssetChanged() override;
    bool validateAssetType(uint64_t assetID) const override;

private:
    void _followAssetShape();
};

class DVDTrackAudioStrategy : public DVDTrackStrategy {
public:
    using DVDTrackStrategy::DVDTrackStrategy;
    bool validateAssetType(uint64_t assetID) const override;
};

class DVDSlideshowAudioStrategy : public DVDClipAssetStrategy {
public:
    using DVDClipAssetStrategy::DVDClipAssetStrategy;
    void handleAssetChanged() override;
};

class DVDMenuAudioStrategy : public DVDClipAssetStrategy {
public:
    using DVDClipAssetStrategy::DVDClipAssetStrategy;
    void handleAssetChanged() override { _matchAssetDuration(); }
    void handleAssetValidityChanged() override { _matchAssetDuration(); }

private:
    void _matchAssetDuration();
};
