// A stretch of a stream as one medium: the segments of the clips' assets (whole GOPs of video,
// whole access units of audio) placed on the stretch's own time line, with held pictures and
// silence where no clip plays. The stream's builders (DVDStream::createVirtual...) write into a
// sink; the stretch plans below are the sinks this library has, and they answer the questions
// the snapping and the checks ask of a stretch (duration, GOP starts, the GOP at a time).
//
// Stills are encoded to MPEG-2 by the still encoder installed with DVDStillEncoderP::setShared;
// its asset is parsed before use, waiting a bounded time (a still that never parses must not
// block a build thread).
#pragma once

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDContentProfiles.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DVDAsset;
class DVDAudioAsset;
class DVDProject;
class DVDVideoAsset;

// Failures of the builders.
enum DVDStretchError : int32_t {
    kStretchPositionBeforeEnd = int32_t(0x80002001), // a segment placed before the current end
    kStretchStillParseTimedOut = int32_t(0x80002002),
    kStretchNoStillEncoder = int32_t(0x80002003),
    kStretchLookupFailed = int32_t(0x80002004),
};

class DVDVirtualVideoSink {
public:
    virtual ~DVDVirtualVideoSink() = default;
    // GOPs [fromGOP, toGOP) of the asset at the position, its last picture then held for
    // stillExpansion; without an asset only the hold. A position after the end holds the picture
    // before it; one before the end is refused.
    virtual int32_t appendDVDVideoAsset(DVDVideoAsset* asset, uint64_t fromGOP, uint64_t toGOP, uint64_t at,
                                        uint64_t stillExpansion) = 0;
    virtual uint64_t getDuration() const = 0;
};

class DVDVideoStretchPlan : public DVDVirtualVideoSink {
public:
    struct Segment {
        DVDVideoAsset* asset = nullptr;
        std::shared_ptr<DVDVideoAsset> owned; // an encoded still lives as long as the plan
        uint64_t fromGOP = 0, toGOP = 0;
        uint64_t at = 0;      // start on the stretch
        uint64_t length = 0;  // of the GOPs
        uint64_t hold = 0;    // after them
    };

    int32_t appendDVDVideoAsset(DVDVideoAsset* asset, uint64_t fromGOP, uint64_t toGOP, uint64_t at,
                                uint64_t stillExpansion) override;
    uint64_t getDuration() const override { return m_duration; }
    const std::vector<Segment>& segments() const { return m_segments; }
    // Keeps an encoded still alive with the segment that shows it.
    void adopt(std::shared_ptr<DVDVideoAsset> asset);

    // Stretch times of every GOP start, in order.
    std::vector<uint64_t> gopStarts() const;
    // The number of GOPs before the one playing at the time (all GOPs for the end and beyond).
    uint64_t gopIndexAt(uint64_t time) const;
    // Copies the other plan's GOPs [fromIndex, toIndex) (counted as gopIndexAt counts) to the
    // position.
    int32_t appendGOPsOf(const DVDVideoStretchPlan& other, uint64_t fromIndex, uint64_t toIndex, uint64_t at);
    // Snaps a stretch time to a GOP start or the stretch's end: 1 forward, 0 nearest, -1 backward;
    // with force the time moves when it can. False when there is nothing to snap to.
    bool adjustSCRToGOP(uint64_t* time, int snap, bool forceMove) const;

    // Asset time of a GOP's start (1-based ids; beyond the last: the asset's duration).
    static uint64_t gopStartTime(DVDVideoAsset* asset, uint64_t gop);

private:
    std::vector<Segment> m_segments;
    std::vector<std::shared_ptr<DVDVideoAsset>> m_owned;
    uint64_t m_duration = 0;
};

class DVDVirtualAudioSink {
public:
    virtual ~DVDVirtualAudioSink() = default;
    // Access units [fromAU, toAU] inclusive of the asset at the position, silence before it as the
    // position requires; without an asset only silence of the given length.
    virtual int32_t appendDVDAudioAsset(DVDAudioAsset* asset, uint64_t fromAU, uint64_t toAU, uint64_t at,
                                        uint64_t silence) = 0;
    virtual uint64_t getDuration() const = 0;
};

class DVDAudioStretchPlan : public DVDVirtualAudioSink {
public:
    struct Segment {
        DVDAudioAsset* asset = nullptr; // none: silence
        uint64_t fromAU = 0, toAU = 0;
        uint64_t at = 0, length = 0;
    };
    int32_t appendDVDAudioAsset(DVDAudioAsset* asset, uint64_t fromAU, uint64_t toAU, uint64_t at,
                                uint64_t silence) override;
    uint64_t getDuration() const override { return m_duration; }
    const std::vector<Segment>& segments() const { return m_segments; }

private:
    std::vector<Segment> m_segments;
    uint64_t m_duration = 0;
};

// Encodes a still picture as a short MPEG-2 stream and gives the asset made for the file.
class DVDStillEncoderP {
public:
    struct Request {
        DVDProject* project = nullptr;
        DVDAsset* picture = nullptr;
        VEZIColor background;
        int32_t timeCodeFormat = 0;
        DVDResolutionSpecPtr resolution;
        bool is16x9 = false;
        bool isPanScan = false;
    };
    virtual ~DVDStillEncoderP() = default;
    // None on failure.
    virtual std::shared_ptr<DVDVideoAsset> encodeStill(const Request& request) = 0;
    // How long the builders wait for the new asset's parse.
    virtual std::chrono::milliseconds parseTimeout() const { return std::chrono::seconds(30); }

    static void setShared(std::shared_ptr<DVDStillEncoderP> encoder);
    static std::shared_ptr<DVDStillEncoderP> shared();
};

// Polls state() every step, calling parse() meanwhile, until it answers 2 (parsed): 0 then. After
// timeout: kStretchStillParseTimedOut with one recorded error ("StillParseTimedOutError").
int32_t DVDWaitUntilParsed(const std::function<int32_t()>& state, const std::function<void()>& parse,
                           std::chrono::milliseconds timeout,
                           std::chrono::microseconds step = std::chrono::microseconds(100));
