// The stream and story adapters on a real disc: the gaps around a clip (neighbours skipped when
// excluded), a stream's picture where no clip is, the attribute bits, clips added and deleted by
// id and undone, a story's time line over its chapters, and the standard's chapter limit.
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tracks/DVDClip.h"

#include "../ModelTestSupport.h"
#include "../Tracks/TrackTestSupport.h"

#include <gtest/gtest.h>

using namespace track_test;

namespace {

constexpr uint64_t kNoLimit = ~uint64_t(0);

TEST(DVDStreamInterface, GapsAroundAClip)
{
    InterfaceFixture f;
    DVDStreamInterface streams(*f.project);
    DVDStream* audio = f.track->getAudioStream(0);
    f.place(audio, {{2, 3}, {8, 2}, {15, 5}});
    ASSERT_EQ(audio->numberOfClips(), 3u);
    const DVDOID a = audio->getClip(0)->getID();
    const DVDOID b = audio->getClip(1)->getID();
    const DVDOID c = audio->getClip(2)->getID();
    const uint64_t s = f.second;
    struct Case {
        const char* what;
        DVDOID clip, excluded;
        uint64_t before, after;
    };
    for (const Case& k : {Case{"first", a, 0, 2 * s, 3 * s}, Case{"middle", b, 0, 3 * s, 5 * s},
                          Case{"last", c, 0, 5 * s, kNoLimit},
                          Case{"middle without its neighbour before", b, a, 8 * s, 5 * s},
                          Case{"middle without its neighbour after", b, c, 3 * s, kNoLimit},
                          Case{"first without the middle", a, b, 2 * s, 10 * s},
                          Case{"last without the middle", c, b, 10 * s, kNoLimit},
                          Case{"first excluding itself", a, a, 2 * s, 3 * s}}) {
        EXPECT_EQ(streams.getStreamGapBeforeClip(k.clip, k.excluded), k.before) << k.what;
        EXPECT_EQ(streams.getStreamGapAfterClip(k.clip, k.excluded), k.after) << k.what;
    }
    // A clip id that names nothing: no gap, and the id is reported when it is not a valid one.
    AssertionCapture log;
    EXPECT_EQ(streams.getStreamGapBeforeClip(0, 0), 0u);
    EXPECT_EQ(streams.getStreamGapAfterClip(0, 0), 0u);
    EXPECT_EQ(log.count(), 2);
}

TEST(DVDStreamInterface, NoPictureWhereNoClipIs)
{
    InterfaceFixture f;
    DVDStreamInterface streams(*f.project);
    DVDStream* audio = f.track->getAudioStream(0);
    f.place(audio, {{2, 3}});
    const QSizeF size(72, 48);
    for (uint64_t at : {uint64_t(0), f.second, 5 * f.second, 100 * f.second})
        EXPECT_EQ(streams.getStreamThumbnail(audio->getID(), at, size), nullptr) << at;
    EXPECT_EQ(streams.getStreamThumbnail(f.track->getSubtitleStream(0)->getID(), 0, size), nullptr);
    EXPECT_EQ(streams.getStreamThumbnail(0x7777777, 0, size), nullptr);
}

TEST(DVDStreamInterface, EachAttributeSetterChangesOnlyItsBit)
{
    InterfaceFixture f;
    DVDStreamInterface streams(*f.project);
    const DVDOID stream = f.track->getAudioStream(0)->getID();
    auto bits = [&] {
        const auto set = streams.getStreamAttributes(stream);
        uint32_t word = 0;
        for (uint32_t i = 0; set && i < 8; ++i)
            word |= set->get(i) ? 1u << i : 0;
        return word;
    };
    streams.setStreamAttributes(stream, DVDBitset::createDVDBitsetWithBits(0b11001));
    Platform::EndOfTurnQueue::instance().drain();
    f.undo->removeAllActions();
    struct Case {
        void (DVDStreamInterface::*set)(DVDOID, bool);
        bool (DVDStreamInterface::*is)(DVDOID) const;
        uint32_t bit;
    };
    for (const Case& c : {Case{&DVDStreamInterface::setStreamMuted, &DVDStreamInterface::isStreamMuted, 2},
                          Case{&DVDStreamInterface::setStreamDisabled, &DVDStreamInterface::isStreamDisabled, 0},
                          Case{&DVDStreamInterface::setStreamLocked, &DVDStreamInterface::isStreamLocked, 3},
                          Case{&DVDStreamInterface::setStreamNormal, &DVDStreamInterface::isStreamNormal, 4}}) {
        const uint32_t before = bits();
        const bool on = !(before & (1u << c.bit));
        (streams.*c.set)(stream, on);
        Platform::EndOfTurnQueue::instance().drain();
        EXPECT_EQ(bits(), before ^ (1u << c.bit)) << c.bit;
        EXPECT_EQ((streams.*c.is)(stream), on) << c.bit;
        f.undo->undo();
        EXPECT_EQ(bits(), before) << c.bit;
    }
}

TEST(DVDStreamInterface, ClipsAddedAndDeletedByIdAreUndone)
{
    InterfaceFixture f;
    DVDStreamInterface streams(*f.project);
    const DVDOID stream = f.track->getAudioStream(0)->getID();
    const auto sound = f.asset(DVDAsset::eASSETTYPE_AUDIO, DVDAsset::eASSETFORMAT_AUDIO_AC3, 6 * f.second);
    const DVDOID first = streams.newStreamClipAt(stream, sound->getID(), 0);
    Platform::EndOfTurnQueue::instance().drain();
    const DVDOID second = streams.newStreamClipAt(stream, sound->getID(), 10 * f.second, 3 * f.second);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_TRUE(isValidOID(first));
    ASSERT_TRUE(isValidOID(second));
    EXPECT_EQ(streams.getNumStreamClips(stream), 2u);
    EXPECT_EQ(streams.getStreamClipIndex(stream, second), 1);
    EXPECT_EQ(streams.getClipAtTime(stream, 11 * f.second), second);
    EXPECT_EQ(streams.getStreamClipIndexAtTime(stream, 7 * f.second, 2), -1);
    EXPECT_EQ(streams.getStreamClipIndexAtTime(stream, 7 * f.second, 1), 1);
    EXPECT_EQ(streams.getStreamLength(stream), 13 * f.second);
    EXPECT_EQ(streams.getStreamParentTrack(stream), f.track->getID());

    EXPECT_TRUE(streams.deleteStreamClip(stream, first));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(streams.getNumStreamClips(stream), 1u);
    f.undo->undo();
    EXPECT_EQ(streams.getNumStreamClips(stream), 2u);
    EXPECT_EQ(streams.getStreamClipID(stream, 0), first);
    f.undo->undo();
    f.undo->undo();
    EXPECT_EQ(streams.getNumStreamClips(stream), 0u);
    f.undo->redo();
    f.undo->redo();
    f.undo->redo();
    EXPECT_EQ(streams.getNumStreamClips(stream), 1u);
    EXPECT_EQ(streams.getStreamClipID(stream, 0), second);
}

TEST(DVDStreamInterface, SelectedClipsThroughTheClipFolder)
{
    InterfaceFixture f;
    DVDStreamInterface streams(*f.project);
    DVDStream* audio = f.track->getAudioStream(0);
    f.place(audio, {{0, 2}, {4, 2}, {8, 2}});
    const DVDOID stream = audio->getID();
    const DVDOID middle = streams.getStreamClipID(stream, 1);
    EXPECT_FALSE(streams.clipIsSelected(stream));
    streams.setSelectedAllStreamClips(stream, true, middle);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(streams.numSelectedClips(stream), 2u);
    EXPECT_TRUE(streams.multiClipsAreSelected(stream));
    EXPECT_EQ(streams.getOidListOfSelectedClips(stream),
              (std::vector<DVDOID>{streams.getStreamClipID(stream, 0), streams.getStreamClipID(stream, 2)}));
    f.undo->removeAllActions();
    EXPECT_TRUE(streams.deleteSelectedClips(stream));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(streams.getNumStreamClips(stream), 1u);
    EXPECT_EQ(streams.getStreamClipID(stream, 0), middle);
    f.undo->undo();
    EXPECT_EQ(streams.getNumStreamClips(stream), 3u);
}

TEST(DVDStoryInterface, AStoryPlaysItsChaptersInItsOwnOrder)
{
    InterfaceFixture f;
    DVDStoryInterface stories(*f.project);
    DVDTrackInterface tracks(*f.project);
    f.place(f.track->getVideoStream(0), {{0, 40}});
    DVDMarker* ten = f.addMarker(10 * f.second);
    DVDMarker* twentyFive = f.addMarker(25 * f.second);
    ASSERT_TRUE(ten && twentyFive);
    const DVDOID story = tracks.newTrackStory(f.track->getID());
    const DVDOID late = stories.newStoryEntry(story, -1);
    const DVDOID early = stories.newStoryEntry(story, -1);
    stories.setEntryMarkerRef(late, twentyFive->getID());
    stories.setEntryMarkerRef(early, f.track->getMarker(0)->getID());
    Platform::EndOfTurnQueue::instance().drain();

    EXPECT_EQ(stories.getStoryLength(story), 25 * f.second);
    EXPECT_EQ(stories.getEntryMarkerPosition(late), 0u);
    EXPECT_EQ(stories.getEntryMarkerPosition(early), 15 * f.second);
    EXPECT_EQ(stories.getStoryEntry(story, 15 * f.second - 1), late);
    EXPECT_EQ(stories.getStoryEntry(story, 15 * f.second), early);
    EXPECT_EQ(stories.getStoryEntry(story, 25 * f.second), 0u);
    EXPECT_EQ(stories.getStoryParentTrack(story), f.track->getID());
    EXPECT_TRUE(isValidOID(stories.getStoryPreConditionID(story)));

    // Reordered by id, and back by undo.
    f.undo->removeAllActions();
    EXPECT_EQ(stories.moveStoryEntry(story, early, 0), 1);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(stories.getStoryEntryID(story, 0), early);
    EXPECT_EQ(stories.getEntryMarkerPosition(late), 10 * f.second);
    EXPECT_EQ(stories.moveStoryEntry(story, early, 2), -1);
    stories.setStoryNextTarget(story, f.track->getID());
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(stories.getStoryNextTarget(story), f.track->getID());
    f.undo->undo();
    EXPECT_EQ(stories.getStoryNextTarget(story), 0u);
    f.undo->undo();
    EXPECT_EQ(stories.getStoryEntryID(story, 0), late);
}

TEST(DVDStoryInterface, NoEntryPastTheStandardsChapterLimit)
{
    InterfaceFixture f;
    DVDStoryInterface stories(*f.project);
    const DVDOID story = DVDTrackInterface(*f.project).newTrackStory(f.track->getID());
    for (int i = 0; i < 98; ++i)
        ASSERT_TRUE(isValidOID(stories.newStoryEntry(story, -1))) << i;
    Platform::EndOfTurnQueue::instance().drain();
    const DVDOID created = stories.createStoryEntry(story);
    EXPECT_TRUE(isValidOID(created));
    stories.addCreatedStoryEntry(story, created, 0);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(stories.getNumStoryEntries(story), 99u);
    EXPECT_EQ(stories.getStoryEntryID(story, 0), created);
    EXPECT_EQ(stories.createStoryEntry(story), 0u);
    EXPECT_EQ(stories.getNumStoryEntries(story), 99u);
}

} // namespace
