// Pictures placed in a track: the slide code that the DVD-Video and HD DVD movie compiles share
// (Compiler/SlideClips.h), and the DVD-Video controller's use of it through its multiplexer and
// transition generator.
#include "Compiler/CCompileController.h"
#include "Compiler/CDVDTransitionGenerator.h"
#include "Compiler/CEncodeCheckSum.h"
#include "Compiler/CompileIntegrity.h"
#include "Compiler/SlideClips.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "DataObjects/ParseInfoHeaders.h"
#include "Muxer/DVDMuxer.h"
#include "Runtime/Format.h"
#include "Support/AssetParseWait.h"

#include <algorithm>

namespace SlideClips {

namespace {

// Between two parse steps of a still whose parser another thread holds.
constexpr std::chrono::milliseconds kSlideParsePause{2};

[[noreturn]] void SlideClipsThrow(uint32_t code)
{
    throw CStdException(int32_t(code));
}

// Appends GOPs 1 .. all of a parsed still or rendered video, held for `expansion` after its pictures.
void SlideClipsAppendWhole(DVDVirtualVideoAsset& angle, DVDVideoAsset* video, uint64_t at, uint64_t expansion)
{
    const _VideoParamHeader* header = video ? video->getVideoParamHeader() : nullptr;
    if (!header || header->numGOPHeaders == 0 ||
        angle.appendDVDVideoAsset(video, 1, uint64_t(header->numGOPHeaders) + 1, at, expansion) != 0)
        SlideClipsThrow(COMP_INVALID_VIDEO_ASSET);
}

} // namespace

void ReportExpandedStill(const Host& host, DVDVirtualVideoAsset& angle, State& state)
{
    if (state.pendingStillPoint == 0)
        return;
    const int32_t frame = angle.getFrameNumAtScr(state.pendingStillPoint);
    if (host.expandedStill && frame >= 0)
        host.expandedStill(uint32_t(frame));
    state.pendingStillPoint = 0;
}

uint32_t Append(const Host& host, DVDVirtualVideoAsset& angle, State& state, const Clip& clip)
{
    DVDCompileProject* project = host.project;
    const DVDOID picture = project->getClipAssetID(clip.clip);
    int32_t converted = 0;
    std::shared_ptr<DVDAsset> still = project->convertPictureToMpegStill(
        clip.track, picture, project->getSlideShowDefaultBackgroundColor(), clip.wide, clip.panScan, converted);
    if (!still)
        return uint32_t(converted ? converted : int32_t(COMP_INVALID_VIDEO_ASSET));

    // The still is parsed here, on the build thread; a stop or the parse-wait limit ends the wait.
    const AssetParseWait::End parsed =
        AssetParseWait::Wait(*still, {.limit = host.parseWaitLimit, .period = kSlideParsePause,
                                      .stopRequested = host.stopRequested, .parseStep = [&still] { still->doParse(); }});
    if (parsed == AssetParseWait::End::Stopped)
        return COMP_BUILD_CANCELLED_LOG_MSG;
    if (parsed == AssetParseWait::End::TimedOut) {
        if (host.nameFailure)
            host.nameFailure(still->getAssetFileName());
        return PARSING_ERR;
    }
    auto* video = dynamic_cast<DVDVideoAsset*>(still.get());
    const _VideoParamHeader* header = video ? video->getVideoParamHeader() : nullptr;
    if (!header || header->numGOPHeaders == 0)
        SlideClipsThrow(COMP_INVALID_VIDEO_ASSET);

    // The picture shows for the clip's expansion duration; the still's own picture is part of it.
    // A clip shorter than that picture holds nothing more (it never wraps to an endless hold).
    const uint64_t shows = project->getClipExpansionDuration(clip.clip);
    const uint64_t expansion = shows > header->scrLength ? shows - header->scrLength : 0;
    const uint64_t at = std::max(clip.start, angle.getDuration());
    state.pendingStillPoint = state.afterMotion ? at : 0;

    const DVDOID transition = project->getSlideTransitionID(clip.clip);
    const uint64_t fade = transition && project->isActualTransitionActive(transition)
                              ? project->getActualEffectiveTransitionDuration(transition)
                              : 0;
    if (fade == 0) {
        state.afterMotion = false;
        SlideClipsAppendWhole(angle, video, at, expansion);
        ReportExpandedStill(host, angle, state);
        return host.stopRequested() ? COMP_BUILD_CANCELLED_LOG_MSG : 0;
    }

    // The transition plays the last part of the slide's time: the picture holds until it begins.
    SlideClipsAppendWhole(angle, video, at, expansion > fade ? expansion - fade : 0);
    video = nullptr;
    still.reset();

    const std::shared_ptr<DVDVideoAsset> rendered =
        host.renderTransition ? host.renderTransition(transition, clip.clipIndex, clip.wide) : nullptr;
    if (!rendered) {
        if (host.stopRequested())
            return COMP_BUILD_CANCELLED_LOG_MSG;
        SlideClipsThrow(COMP_INVALID_VIDEO_ASSET);
    }
    if (rendered->getAssetType() != DVDAsset::eASSETTYPE_VIDEO)
        SlideClipsThrow(COMP_INVALID_VIDEO_ASSET);
    SlideClipsAppendWhole(angle, rendered.get(), std::max(clip.start, angle.getDuration()), 0);
    ReportExpandedStill(host, angle, state);
    state.afterMotion = true;
    return host.stopRequested() ? COMP_BUILD_CANCELLED_LOG_MSG : 0;
}

Host ControllerHost(ControllerParts parts)
{
    Host host;
    host.project = parts.project;
    host.stopRequested = std::move(parts.stopRequested);
    host.parseWaitLimit = parts.parseWaitLimit;
    CDVDCompileMessenger* messenger = parts.messenger;
    host.nameFailure = [messenger](const QString& name) { messenger->SetSupplementalErrorString(name); };
    host.expandedStill = std::move(parts.expandedStill);
    host.renderTransition = [messenger, fillProgress = std::move(parts.fillProgress),
                             makeGenerator = std::move(parts.makeGenerator),
                             folder = std::move(parts.renderFolder)](DVDOID transition, uint32_t clipIndex, bool wide) {
        const QString logText = Platform::stringWithFormat(
            CDVDCompileMessenger::GetLocString(QStringLiteral("DVDCompiler SlideTransitionLogMsg")),
            messenger->GetSupplementalErrorString(), int(clipIndex + 1));
        GeneralCallStruct progress;
        fillProgress(progress);
        const std::unique_ptr<CDVDTransitionGenerator> generator = makeGenerator(&progress, &logText);
        std::shared_ptr<DVDVideoAsset> rendered;
        if (generator->GenerateTransitionAsset(folder, transition, 0, wide, &rendered) != 0)
            rendered.reset();
        return rendered;
    };
    return host;
}

} // namespace SlideClips

SlideClips::Host CCompileController::SlideHost(CDVDMuxer* muxer)
{
    return SlideClips::ControllerHost(
        {.project = mProject,
         .messenger = this,
         .stopRequested = [this] { return StopRequested(); },
         .parseWaitLimit = kParseWaitLimit,
         .expandedStill =
             [muxer](uint32_t frame) {
                 if (muxer)
                     muxer->AddExpandedStillInfo(frame);
             },
         .fillProgress = [this](GeneralCallStruct& progress) { progress = ProgressCallStruct(); },
         .makeGenerator =
             [this](GeneralCallStruct* progress, const QString* logText) {
                 return std::make_unique<CDVDTransitionGenerator>(mProject, &mDVDMapper, &TransitionCheckSums(),
                                                                  mRebuildAll != 0, nullptr, progress, logText);
             },
         .renderFolder = mVideoTSPath});
}

// ---- The transitions' encode files ----

uint32_t CCompileController::ExemptTransitionEncodedFiles(unsigned long vts)
{
    CDVDTransitionGenerator generator(mProject, &mDVDMapper, &TransitionCheckSums(), false, nullptr, nullptr, nullptr);
    return Integrity().ExemptTransitionEncodedFiles(vts, generator, mVideoTSPath);
}
