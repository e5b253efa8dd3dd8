// Pictures placed in a track (the slides of a slideshow, picture clips between movie clips): each
// becomes a one-picture MPEG-2 still that the angle's virtual video asset holds for the clip's
// expansion duration. A still that begins right after moving video is an expanded still for the
// multiplexer, which starts a VOBU there. A slide with an active transition gives the end of its
// time to the transition's generated video, which follows it as moving video.
#include "Compiler/CCompileController.h"
#include "Compiler/CDVDTransitionGenerator.h"
#include "Compiler/CEncodeCheckSum.h"
#include "Compiler/CompileIntegrity.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "DataObjects/ParseInfoHeaders.h"
#include "Muxer/DVDMuxer.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Format.h"

#include <algorithm>
#include <chrono>
#include <thread>

void CCompileController::ReportExpandedStill(CDVDMuxer* muxer, DVDVirtualVideoAsset& angle, SlideAppendState& state)
{
    if (state.pendingStillPoint == 0)
        return;
    const int32_t frame = angle.getFrameNumAtScr(state.pendingStillPoint);
    if (muxer && frame >= 0)
        muxer->AddExpandedStillInfo(uint32_t(frame));
    state.pendingStillPoint = 0;
}

uint32_t CCompileController::AppendSlideClip(CDVDMuxer* muxer, DVDVirtualVideoAsset& angle, SlideAppendState& state,
                                             DVDOID track, DVDOID clip, uint32_t clipIndex, uint64_t start,
                                             bool wide, bool panScan)
{
    const DVDOID picture = mProject->getClipAssetID(clip);
    int32_t converted = 0;
    std::shared_ptr<DVDAsset> still = mProject->convertPictureToMpegStill(
        track, picture, mProject->getSlideShowDefaultBackgroundColor(), wide, panScan, converted);
    if (!still)
        return uint32_t(converted ? converted : int32_t(COMP_INVALID_VIDEO_ASSET));

    // The still is parsed here, on the build thread; a stop or the parse-wait limit ends the wait.
    const auto until = std::chrono::steady_clock::now() + mParseWaitLimit;
    while (still->getParsingState() != DVDAsset::ePARSESTATE_PARSED) {
        if (StopRequested())
            return COMP_BUILD_CANCELLED_LOG_MSG;
        if (std::chrono::steady_clock::now() >= until) {
            SetSupplementalErrorString(still->getAssetFileName());
            return PARSING_ERR;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        still->doParse();
    }
    auto* video = dynamic_cast<DVDVideoAsset*>(still.get());
    if (!video)
        throw CStdException(int32_t(COMP_INVALID_VIDEO_ASSET));
    const _VideoParamHeader* header = video->getVideoParamHeader();
    if (!header || header->numGOPHeaders == 0)
        throw CStdException(int32_t(COMP_INVALID_VIDEO_ASSET));

    // The picture shows for the clip's expansion duration; the still's own picture is part of it.
    // A clip shorter than that picture holds nothing more (it never wraps to an endless hold).
    const uint64_t shows = mProject->getClipExpansionDuration(clip);
    const uint64_t expansion = shows > header->scrLength ? shows - header->scrLength : 0;
    const uint64_t at = std::max(start, angle.getDuration());
    state.pendingStillPoint = state.afterMotion ? at : 0;

    const DVDOID transition = mProject->getSlideTransitionID(clip);
    const uint64_t fade = transition && mProject->isActualTransitionActive(transition)
                              ? mProject->getActualEffectiveTransitionDuration(transition)
                              : 0;
    if (fade == 0) {
        state.afterMotion = false;
        if (angle.appendDVDVideoAsset(video, 1, uint64_t(header->numGOPHeaders) + 1, at, expansion) != 0)
            throw CStdException(int32_t(COMP_INVALID_VIDEO_ASSET));
        ReportExpandedStill(muxer, angle, state);
        return StopRequested() ? COMP_BUILD_CANCELLED_LOG_MSG : 0;
    }

    // The transition plays the last part of the slide's time: the picture holds until it begins.
    if (angle.appendDVDVideoAsset(video, 1, uint64_t(header->numGOPHeaders) + 1, at,
                                  expansion > fade ? expansion - fade : 0) != 0)
        throw CStdException(int32_t(COMP_INVALID_VIDEO_ASSET));
    video = nullptr;
    still.reset();

    const QString logText = Platform::stringWithFormat(GetLocString(QStringLiteral("DVDCompiler SlideTransitionLogMsg")),
                                                       GetSupplementalErrorString(), int(clipIndex + 1));
    std::shared_ptr<DVDVideoAsset> rendered;
    {
        GeneralCallStruct progress = ProgressCallStruct();
        CDVDTransitionGenerator generator(mProject, &mDVDMapper, &TransitionCheckSums(), mRebuildAll != 0, nullptr,
                                          &progress, &logText);
        if (generator.GenerateTransitionAsset(mVideoTSPath, transition, 0, wide, &rendered) != 0 || !rendered) {
            if (StopRequested())
                return COMP_BUILD_CANCELLED_LOG_MSG;
            throw CStdException(int32_t(COMP_INVALID_VIDEO_ASSET));
        }
    }
    const _VideoParamHeader* renderedHeader = rendered->getVideoParamHeader();
    if (rendered->getAssetType() != DVDAsset::eASSETTYPE_VIDEO || !renderedHeader ||
        renderedHeader->numGOPHeaders == 0)
        throw CStdException(int32_t(COMP_INVALID_VIDEO_ASSET));
    if (angle.appendDVDVideoAsset(rendered.get(), 1, uint64_t(renderedHeader->numGOPHeaders) + 1,
                                  std::max(start, angle.getDuration()), 0) != 0)
        throw CStdException(int32_t(COMP_INVALID_VIDEO_ASSET));
    ReportExpandedStill(muxer, angle, state);
    state.afterMotion = true;
    return StopRequested() ? COMP_BUILD_CANCELLED_LOG_MSG : 0;
}

// ---- The transitions' encode files ----

uint32_t CCompileController::ExemptTransitionEncodedFiles(unsigned long vts)
{
    CDVDTransitionGenerator generator(mProject, &mDVDMapper, &TransitionCheckSums(), false, nullptr, nullptr, nullptr);
    return Integrity().ExemptTransitionEncodedFiles(vts, generator, mVideoTSPath);
}
