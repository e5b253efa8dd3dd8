// Pictures placed in a track (the slides of a slideshow, picture clips between movie clips), shared by
// the DVD-Video and HD DVD movie compiles (implemented in CCompileControllerSlides.cpp): each becomes a
// one-picture MPEG-2 still of the track's picture form (the compile project makes it) that the angle's
// virtual video asset holds for the clip's expansion duration. A still that begins right after moving
// video is an expanded still for the multiplexer, which starts a VOBU there. A slide with an active
// transition gives the end of its time to the transition's rendered video, which follows it as moving
// video.
//
//   SlideClips::Host host = SlideClips::ControllerHost({...});  // once per movie
//   SlideClips::State state;                       // one per angle
//   status = SlideClips::Append(host, angle, state, {track, clip, clipIndex, start, wide, panScan});
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class CDVDCompileMessenger;
class CDVDTransitionGenerator;
class DVDCompileProject;
class DVDVideoAsset;
class DVDVirtualVideoAsset;
struct GeneralCallStruct;

namespace SlideClips {

constexpr uint32_t COMP_BUILD_CANCELLED_LOG_MSG = 0x41030008u;
constexpr uint32_t COMP_INVALID_VIDEO_ASSET = 0xC1030032u;
constexpr uint32_t PARSING_ERR = 0xC1070003u;

// What one angle's clip loop carries from clip to clip: whether moving video was appended last, and the
// time at which a still that follows it begins (0: none).
struct State {
    bool afterMotion = false;
    uint64_t pendingStillPoint = 0;
};

struct Host {
    DVDCompileProject* project = nullptr;
    std::function<bool()> stopRequested;
    // How long a still may take to parse before the build fails naming it.
    std::chrono::milliseconds parseWaitLimit{std::chrono::minutes(10)};
    // Names the still that did not parse in the build's error.
    std::function<void(const QString&)> nameFailure;
    // Tells the multiplexer that a still starts at this frame of the angle (an expanded still).
    std::function<void(uint32_t frame)> expandedStill;
    // The slide's transition rendered to video (nothing when it cannot be rendered); clipIndex is the
    // clip's 0-based place in its stream.
    std::function<std::shared_ptr<DVDVideoAsset>(DVDOID transition, uint32_t clipIndex, bool wide)> renderTransition;
};

// What a build controller (DVD-Video or HD DVD) gives its host. The controller's messenger names a still
// that does not parse in its supplemental string, and that string names the track in a transition's log
// line; a transition renders into renderFolder with the generator makeGenerator gives for the build's
// progress record (filled by fillProgress) and the log line.
struct ControllerParts {
    DVDCompileProject* project = nullptr;
    CDVDCompileMessenger* messenger = nullptr;
    std::function<bool()> stopRequested;
    std::chrono::milliseconds parseWaitLimit{std::chrono::minutes(10)};
    std::function<void(uint32_t frame)> expandedStill;
    std::function<void(GeneralCallStruct& progress)> fillProgress;
    std::function<std::unique_ptr<CDVDTransitionGenerator>(GeneralCallStruct* progress, const QString* logText)>
        makeGenerator;
    QString renderFolder;
};
Host ControllerHost(ControllerParts parts);

struct Clip {
    DVDOID track = 0;
    DVDOID clip = 0;
    uint32_t clipIndex = 0;
    uint64_t start = 0;
    bool wide = false;
    bool panScan = false;
};

// Appends the clip's picture as a still that shows for the clip's expansion duration, with its
// transition after it. 0, COMP_BUILD_CANCELLED_LOG_MSG when stopped, PARSING_ERR when the still does not
// parse in time, or the converter's status; a still or transition that cannot be appended throws
// CStdException(COMP_INVALID_VIDEO_ASSET).
uint32_t Append(const Host& host, DVDVirtualVideoAsset& angle, State& state, const Clip& clip);
// After any append: a still that begins after moving video goes to the multiplexer by its frame number.
void ReportExpandedStill(const Host& host, DVDVirtualVideoAsset& angle, State& state);

} // namespace SlideClips
