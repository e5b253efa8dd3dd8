// A window of a story as one medium: the track's stretches of the chapters the window plays, one
// after the other on the window's own time line.
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDVirtualAudioAsset.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "DataObjects/Tracks/DVDStory.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/Tracks/DVDTrack.h"

#include <algorithm>

namespace {
const char* const kDVDStoryVirtualMediaSource = "DataObjects/DVDStory";
} // namespace

std::shared_ptr<DVDVirtualVideoAsset> DVDStory::createVirtualVideoAssetWithStream(DVDStream* stream,
                                                                                  bool fillGapsWithMainAngle,
                                                                                  uint64_t at, uint64_t duration,
                                                                                  bool includeVimoVideo)
{
    auto* track = dynamic_cast<DVDTrack*>(getParentTrack());
    DVDModelAssert(track != nullptr, kDVDStoryVirtualMediaSource); // parentTrack!=UNKNOWN_ID
    if (!stream)
        return nullptr;
    DVDStream* mainAngle = nullptr;
    if (fillGapsWithMainAngle && track && track->getVideoFolder())
        mainAngle = track->getVideoFolder()->streamAt(0);
    std::shared_ptr<DVDVirtualVideoAsset> result;
    for (const WindowPiece& piece : windowPieces(at, duration)) {
        auto part = stream->createVirtualVideoAssetWithMainAngleStream(mainAngle, piece.sourceStart, piece.length,
                                                                      includeVimoVideo);
        if (!part)
            return nullptr;
        if (!result) {
            result = std::move(part);
            continue;
        }
        const uint64_t from = part->getVideoGopIDAtScr(0, true), to = part->getVideoGopIDAtScr(piece.length, true);
        if (result->appendDVDVideoAsset(part.get(), from, to, std::max(piece.resultAt, result->getDuration()), 0) != 0)
            return nullptr;
    }
    return result;
}

std::shared_ptr<DVDVirtualAudioAsset> DVDStory::createVirtualAudioAssetWithStream(DVDStream* stream, uint64_t at,
                                                                                  uint64_t duration)
{
    const uint64_t length = getLength();
    if (duration == 0)
        duration = length > at ? length - at : 0;
    auto* track = dynamic_cast<DVDTrack*>(getParentTrack());
    DVDModelAssert(track != nullptr, kDVDStoryVirtualMediaSource); // parentTrack!=UNKNOWN_ID
    const uint64_t primary = track ? track->getPrimaryStreamLength() : 0;

    // The stream's audio over the whole track, cut into the window's pieces.
    std::shared_ptr<DVDVirtualAudioAsset> whole = stream ? stream->createVirtualAudioAsset(0, primary) : nullptr;
    if (!whole || whole->getAssetDuration() == 0) {
        uint64_t silence = primary;
        whole = DVDVirtualAudioAsset::createDVDSilenceOnlyVirtualAudioAsset(getProject(), &silence);
    }
    std::shared_ptr<DVDVirtualAudioAsset> result;
    if (whole && whole->getAssetDuration() > 0 && getNumEntries() > 0) {
        result = DVDVirtualAudioAsset::createDVDVirtualAudioAsset(getProject());
        const uint64_t last = whole->getAssetDuration() - 1;
        for (const WindowPiece& piece : windowPieces(at, duration)) {
            // Measured from the result's end, so that the window never drifts from the story's time.
            const uint64_t end = piece.resultAt + piece.length;
            if (end <= result->getDuration())
                continue;
            const uint64_t take = end - result->getDuration();
            _AudioAccessUnitDescriptor first, final;
            if (whole->getAudioAUDescAtScr(std::min(piece.sourceStart, last), &first) != 0 ||
                whole->getAudioAUDescAtScr(std::min(piece.sourceStart + take - 1, last), &final) != 0)
                return nullptr;
            if (result->appendDVDAudioAsset(whole.get(), first.auID, final.auID, result->getDuration(), 0) != 0)
                return nullptr;
        }
    }
    if (result && result->getAssetDuration() > 0)
        return result;
    uint64_t silence = duration;
    return DVDVirtualAudioAsset::createDVDSilenceOnlyVirtualAudioAsset(getProject(), &silence);
}
