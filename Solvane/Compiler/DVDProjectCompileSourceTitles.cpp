// The open project's answers for the title program chains of a title set: user operations, the
// streams of stories, the display numbers and languages of streams, stills, preconditions, the
// colour palette, ratings and the formats of tracks and menus.
#include "Compiler/DVDProjectCompileSource.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDLanguageInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDPreConditionInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDVideoTitleSetInterface.h"

namespace {
// A bit set's first 32 bits; fallback when the object has none.
uint32_t bits32(const std::shared_ptr<DVDBitset>& bits, uint32_t fallback)
{
    return bits ? bits->get32BitValue() : fallback;
}
} // namespace

uint32_t DVDProjectCompileSource::getTrackUOPs(DVDOID track) const
{
    return onMainThread([track](DVDProject& p) { return bits32(DVDTrackInterface(p).getTrackUOPs(track), 0); });
}

uint32_t DVDProjectCompileSource::getStoryUOPs(DVDOID story) const
{
    return onMainThread([story](DVDProject& p) { return bits32(DVDStoryInterface(p).getStoryUOPs(story), 0); });
}

uint32_t DVDProjectCompileSource::getStoryAudioFlags(DVDOID story) const
{
    return onMainThread(
        [story](DVDProject& p) { return bits32(DVDStoryInterface(p).getStoryAudioFlags(story), 0xFFFFFFFFu); });
}

uint32_t DVDProjectCompileSource::getStorySubtitleFlags(DVDOID story) const
{
    return onMainThread(
        [story](DVDProject& p) { return bits32(DVDStoryInterface(p).getStorySubtitleFlags(story), 0xFFFFFFFFu); });
}

uint32_t DVDProjectCompileSource::getStreamDecode4x3(DVDOID stream) const
{
    return ask<DVDStreamInterface>(&DVDStreamInterface::getStreamDecode4x3, stream);
}

uint32_t DVDProjectCompileSource::getStreamDecodeWide(DVDOID stream) const
{
    return ask<DVDStreamInterface>(&DVDStreamInterface::getStreamDecodeWide, stream);
}

uint32_t DVDProjectCompileSource::getStreamDecode16x9LB(DVDOID stream) const
{
    return ask<DVDStreamInterface>(&DVDStreamInterface::getStreamDecode16x9LB, stream);
}

uint32_t DVDProjectCompileSource::getStreamDecode16x9PS(DVDOID stream) const
{
    return ask<DVDStreamInterface>(&DVDStreamInterface::getStreamDecode16x9PS, stream);
}

uint16_t DVDProjectCompileSource::getStreamLanguage(DVDOID stream) const
{
    return ask<DVDStreamInterface>(&DVDStreamInterface::getStreamLanguage, stream);
}

uint32_t DVDProjectCompileSource::getTrackAspectRatio(DVDOID track) const
{
    const int32_t ratio = ask<DVDTrackInterface>(&DVDTrackInterface::getTrackAspectRatio, track);
    return ratio > 0 ? uint32_t(ratio) : 0;
}

bool DVDProjectCompileSource::isMarkerVobuStill(DVDOID marker) const
{
    return ask<DVDMarkerInterface>(&DVDMarkerInterface::isMarkerVobuStill, marker);
}

bool DVDProjectCompileSource::isTrackPreConditionAppliedToStories(DVDOID track) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::isTrackPreConditionAppliedToStories, track);
}

// The comparison of a precondition, read from its owner (a track, story or menu); nothing for other ids.
int32_t DVDProjectCompileSource::getPreConditionRegisterNumber(DVDOID condition) const
{
    return onMainThread([condition](DVDProject& p) -> int32_t {
        if (!isOfClass(p, condition, {kTrackClassID, kSlideShowClassID, eDVDStory_CLASSID, kMenuClassID}))
            return 0;
        // Cell registers come as 200 + the register in a byte.
        const int8_t reg = DVDPreConditionInterface(p).getPreConditionRegisterNumber(condition);
        return reg == -1 ? -1 : int32_t(uint8_t(reg));
    });
}

uint16_t DVDProjectCompileSource::getPreConditionRightValue(DVDOID condition) const
{
    return onMainThread([condition](DVDProject& p) -> uint16_t {
        if (!isOfClass(p, condition, {kTrackClassID, kSlideShowClassID, eDVDStory_CLASSID, kMenuClassID}))
            return 0;
        return uint16_t(DVDPreConditionInterface(p).getPreConditionRightValue(condition));
    });
}

uint16_t DVDProjectCompileSource::getPreConditionCompareOperator(DVDOID condition) const
{
    return onMainThread([condition](DVDProject& p) -> uint16_t {
        if (!isOfClass(p, condition, {kTrackClassID, kSlideShowClassID, eDVDStory_CLASSID, kMenuClassID}))
            return 0;
        return uint16_t(DVDPreConditionInterface(p).getPreConditionCompareOperator(condition));
    });
}

bool DVDProjectCompileSource::isTrackWaitAfterPlayback(DVDOID track) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::isTrackWaitAfterPlayback, track);
}

// An infinite wait is the still time 255.
uint8_t DVDProjectCompileSource::getTrackStillTime(DVDOID track) const
{
    return onMainThread([track](DVDProject& p) -> uint8_t {
        const DVDTrackInterface tracks(p);
        return tracks.isTrackWaitAfterPlaybackInfinite(track) ? 255 : tracks.getTrackStillTime(track);
    });
}

bool DVDProjectCompileSource::isStoryWaitAfterPlayback(DVDOID story) const
{
    return ask<DVDStoryInterface>(&DVDStoryInterface::isStoryWaitAfterPlayback, story);
}

uint8_t DVDProjectCompileSource::getStoryStillTime(DVDOID story) const
{
    return onMainThread([story](DVDProject& p) -> uint8_t {
        const DVDStoryInterface stories(p);
        return stories.isStoryWaitAfterPlaybackInfinite(story) ? 255 : stories.getStoryStillTime(story);
    });
}

DVDOID DVDProjectCompileSource::getTrackColorPaletteID(DVDOID track) const
{
    const DVDOID palette = ask<DVDTrackInterface>(&DVDTrackInterface::getTrackColorPaletteID, track);
    return isValidOID(palette) ? palette : 0;
}

uint32_t DVDProjectCompileSource::getPaletteColor(DVDOID palette, uint32_t index) const
{
    if (index > 15)
        return 0;
    return ask<DVDColorPaletteInterface>(&DVDColorPaletteInterface::getPaletteColor, palette, uint8_t(index));
}

uint32_t DVDProjectCompileSource::getDiskRatingLevel() const
{
    return ask<DVDDiskInterface>(&DVDDiskInterface::getDiskRatingLevel);
}

bool DVDProjectCompileSource::isDiskGlobalRating() const
{
    return ask<DVDDiskInterface>(&DVDDiskInterface::isDiskGlobalRating);
}

uint32_t DVDProjectCompileSource::getTrackRatingLevel(DVDOID track) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::getTrackRatingLevel, track);
}

std::shared_ptr<DVDTrackSpec> DVDProjectCompileSource::getTrackSpec(DVDOID track) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::getTrackSpec, track);
}

bool DVDProjectCompileSource::getLine21TopFieldSwitch(DVDOID track) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::getLine21TopFieldSwitch, track);
}

bool DVDProjectCompileSource::getLine21BottomFieldSwitch(DVDOID track) const
{
    return ask<DVDTrackInterface>(&DVDTrackInterface::getLine21BottomFieldSwitch, track);
}

std::shared_ptr<DVDMenuSpec> DVDProjectCompileSource::videoTitleSetMenuSpec(DVDOID titleSet) const
{
    return ask<DVDVideoTitleSetInterface>(&DVDVideoTitleSetInterface::videoTitleSetMenuSpec, titleSet);
}
