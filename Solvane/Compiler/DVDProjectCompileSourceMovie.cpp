// The open project's answers for the movie compile: how a track's streams and clips sit on its time
// line, the assets under the clips with their GOP ranges, the audio of a stream as one virtual
// asset, the per-cell protection and user operations, the caption file and the track's content
// fingerprint. Each is read on the main thread; the asset objects handed out are the project's own,
// which the multiplexer then reads on its thread.
#include "Compiler/DVDProjectCompileSource.h"

#include "CoreUtils/ToolSupport/CTimeCode.h"
#include "DataObjects/CDVDCheckSumGenerator.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVirtualAudioAsset.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDChecksumInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

namespace {
// Continuity of a stream the model cannot answer: no content.
constexpr uint32_t kNoContent = 1;

bool isStream(DVDProject& project, DVDOID oid)
{
    if (!isValidOID(oid))
        return false;
    switch (MethodsFromInterfaceLayer(project).getClassID(oid)) {
    case eDVDStream_CLASSID:
    case eDVDVideoStream_CLASSID:
    case eDVDAudioStream_CLASSID:
    case eDVDSubtitleStream_CLASSID:
    case eDVDMenuAudioStream_CLASSID: // a menu's audio of one language
        return true;
    default:
        return false;
    }
}
} // namespace

uint32_t DVDProjectCompileSource::getStreamContinuity(DVDOID stream) const
{
    const int32_t continuity = onMainThread([stream](DVDProject& p) {
        return isStream(p, stream) ? DVDStreamInterface(p).getStreamContinuity(stream)
                                                          : int32_t(kNoContent);
    });
    return continuity >= 0 && continuity <= 3 ? uint32_t(continuity) : kNoContent;
}

uint64_t DVDProjectCompileSource::getStreamLength(DVDOID stream) const
{
    return ask<DVDStreamInterface>(&DVDStreamInterface::getStreamLength, stream);
}

int32_t DVDProjectCompileSource::getStreamClipIndexAtTime(DVDOID stream, uint64_t time, int32_t searchAttrib) const
{
    return onMainThread([=](DVDProject& p) {
        return isStream(p, stream)
                   ? DVDStreamInterface(p).getStreamClipIndexAtTime(stream, time, searchAttrib)
                   : int32_t(-1);
    });
}

uint32_t DVDProjectCompileSource::getTrackTimeCodeFormat(DVDOID track) const
{
    const int32_t format = onMainThread([track](DVDProject& p) {
        return isOfClass(p, track, {kTrackClassID, kSlideShowClassID}) ? DVDTrackInterface(p).getTrackTimeCodeFormat(track)
                                                                        : int32_t(-1);
    });
    // A rate the time code has no format for (the model answers 11) counts in the disc's own.
    if (format < kTimeCode2997 || format > kTimeCode50)
        return DVDCompileProject::getTrackTimeCodeFormat(track);
    return uint32_t(format);
}

uint32_t DVDProjectCompileSource::getTrackCompatibilityFlags(DVDOID track) const
{
    return onMainThread([track](DVDProject& p) {
        const std::shared_ptr<DVDBitset> flags = DVDTrackInterface(p).getTrackCompatibilityFlags(track);
        return flags ? flags->get32BitValue() : 0u;
    });
}

uint64_t DVDProjectCompileSource::getClipStartTime(DVDOID clip) const
{
    return ask<DVDClipInterface>(&DVDClipInterface::getClipStartTime, clip);
}

int32_t DVDProjectCompileSource::getAssetType(DVDOID asset) const
{
    return ask<DVDAssetInterface>(&DVDAssetInterface::getAssetType, asset);
}

QString DVDProjectCompileSource::getAssetName(DVDOID asset) const
{
    return onMainThread([asset](DVDProject& p) {
        return isValidOID(asset) && DVDAssetInterface(p).assetObj(asset) ? DVDAssetInterface(p).getPropertyName(asset)
                                                                         : QString();
    });
}

std::shared_ptr<DVDAsset> DVDProjectCompileSource::getObjectPtr(DVDOID asset) const
{
    return onMainThread([asset](DVDProject& p) -> std::shared_ptr<DVDAsset> {
        DVDAsset* object = isValidOID(asset) ? DVDAssetInterface(p).assetObj(asset) : nullptr;
        if (!object)
            return nullptr;
        // The project owns its assets; the build shares them for as long as it reads them.
        return std::dynamic_pointer_cast<DVDAsset>(object->weak_from_this().lock());
    });
}

uint64_t DVDProjectCompileSource::getClipAssetStartGopID(DVDOID clip) const
{
    return ask<DVDClipInterface>(&DVDClipInterface::getClipAssetStartGopID, clip);
}

uint64_t DVDProjectCompileSource::getClipAssetEndGopID(DVDOID clip) const
{
    return ask<DVDClipInterface>(&DVDClipInterface::getClipAssetEndGopID, clip);
}

uint64_t DVDProjectCompileSource::getClipAssetOffset(DVDOID clip) const
{
    return ask<DVDClipInterface>(&DVDClipInterface::getClipAssetOffset, clip);
}

uint64_t DVDProjectCompileSource::getClipAssetAdjustedEndGopID(DVDOID clip) const
{
    return ask<DVDClipInterface>(&DVDClipInterface::getClipAssetAdjustedEndGopID, clip);
}

std::shared_ptr<DVDAsset> DVDProjectCompileSource::createStreamVirtualAudioAsset(DVDOID stream) const
{
    return onMainThread([stream](DVDProject& p) -> std::shared_ptr<DVDAsset> {
        if (!isStream(p, stream))
            return nullptr;
        // At 0 for 0: the whole stream, clip after clip, silence in the gaps.
        return DVDStreamInterface(p).createStreamVirtualAudioAsset(stream, 0, 0);
    });
}

uint32_t DVDProjectCompileSource::getActualMarkerMacrovisionLevel(DVDOID marker) const
{
    const int32_t level = ask<DVDMarkerInterface>(&DVDMarkerInterface::getActualMarkerMacrovisionLevel, marker);
    return level > 0 ? uint32_t(level) : 0;
}

bool DVDProjectCompileSource::isMarkerUserOperationsSameAsTrack(DVDOID marker) const
{
    return onMainThread([marker](DVDProject& p) {
        // Only a marker of the model has operations of its own.
        return !isOfClass(p, marker, {eDVDMarker_CLASSID}) ||
               DVDMarkerInterface(p).isMarkerUserOperationsSameAsTrack(marker);
    });
}

uint32_t DVDProjectCompileSource::getMarkerUOPs(DVDOID marker) const
{
    return onMainThread([marker](DVDProject& p) {
        const std::shared_ptr<DVDBitset> uops = DVDMarkerInterface(p).getMarkerUOPs(marker);
        return uops ? uops->get32BitValue() : 0u;
    });
}

QString DVDProjectCompileSource::getLine21File(DVDOID track) const
{
    return onMainThread([track](DVDProject& p) {
        return isOfClass(p, track, {kTrackClassID}) ? DVDTrackInterface(p).getLine21File(track) : QString();
    });
}

uint64_t DVDProjectCompileSource::getTrackContentCheckSum(DVDOID track) const
{
    return onMainThread([track](DVDProject& p) -> uint64_t {
        if (!isOfClass(p, track, {kTrackClassID, kSlideShowClassID}))
            return 0;
        // The change checksum of a track or slideshow covers its settings, streams, clips (a
        // slide's time, picture and transition among them), the assets' files and its cells; 0 is
        // kept for "cannot tell", so a sum of 0 moves to 1.
        const uint64_t sum = DVDChecksumInterface(p).generateTrackCheckSum(track);
        return sum ? sum : 1;
    });
}

namespace {
constexpr uint32_t kCheckSumClipsPerStep = 256;
} // namespace

std::unique_ptr<DVDCompileProject::TrackCheckSumSteps>
DVDProjectCompileSource::getTrackContentCheckSumSteps(DVDOID track) const
{
    // The generator's parts in getTrackContentCheckSum's order, a few hundred clips a turn of the
    // main thread (a subtitle stream of a feature holds a few thousand).
    class Steps : public TrackCheckSumSteps {
    public:
        Steps(const DVDProjectCompileSource& source, DVDOID track) : mSource(source), mTrack(track) {}
        bool Step() override
        {
            // Without a project nothing is folded: the value stays 0, as the whole question's.
            if (!mSource.m_project)
                return true;
            if (!mFinished) {
                try {
                    mSource.onMainThread([this](DVDProject& p) { Fold(p); });
                } catch (...) {
                    // A part half folded cannot be folded again: 0 is "cannot tell", and the next
                    // build multiplexes the track again.
                    mValue = 0;
                    mFinished = true;
                }
            }
            return mFinished;
        }
        uint64_t Value() const override { return mValue; }

    private:
        void Fold(DVDProject& p)
        {
            if (!mGenerator) {
                if (!isOfClass(p, mTrack, {kTrackClassID, kSlideShowClassID})) {
                    mFinished = true;
                    return;
                }
                mGenerator = std::make_unique<CDVDCheckSumGenerator>(&p);
                mGenerator->BeginTrackCheckSum(mTrack, mStreams);
            }
            for (uint32_t budget = kCheckSumClipsPerStep; mStream < mStreams.size() && budget > 0;) {
                const DVDOID stream = mStreams[mStream];
                if (!mStreamBegun) {
                    mClips = mGenerator->GenerateStreamHeadCS(stream);
                    mClip = 0;
                    mStreamBegun = true;
                }
                const uint32_t to = mClip + std::min(budget, mClips - mClip);
                mGenerator->GenerateStreamClipsCS(stream, mClip, to);
                budget -= to - mClip;
                mClip = to;
                if (mClip >= mClips) {
                    ++mStream;
                    mStreamBegun = false;
                }
            }
            if (mStream < mStreams.size())
                return;
            const uint64_t sum = mGenerator->EndTrackCheckSum(mTrack);
            mValue = sum ? sum : 1;
            mFinished = true;
        }

        const DVDProjectCompileSource& mSource;
        DVDOID mTrack;
        std::unique_ptr<CDVDCheckSumGenerator> mGenerator;
        std::vector<DVDOID> mStreams;
        size_t mStream = 0;
        uint32_t mClip = 0, mClips = 0;
        bool mStreamBegun = false;
        bool mFinished = false;
        uint64_t mValue = 0;
    };
    return std::make_unique<Steps>(*this, track);
}

bool DVDProjectCompileSource::isDiskTempParentalCheck() const
{
    return onMainThread([](DVDProject& p) {
        const DVDDisk* disk = DVDDiskInterface(p).diskObj();
        return disk && disk->isTempParentalCheck();
    });
}
