// The open project's answers for the title PGCs: values set through the adapters come back as the
// compiler reads them (bit sets as their 32-bit value, an infinite wait as still time 255, decode
// numbers and languages of a subtitle stream, the palette).
#include "CompilerTestSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDLanguageInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

TEST(DVDProjectCompileSourceTitles, AnswersTheTitleQuestionsFromTheModel)
{
    DiscFixture f;
    DVDProject& p = *f.project;
    DVDDiskInterface disc(p);
    DVDTrackInterface tracks(p);
    DVDStoryInterface stories(p);
    const DVDOID track = disc.createTrack();
    tracks.createEmptyStreamsForTrack(track);
    disc.addCreatedTrack(track, ~0u);
    const DVDOID story = tracks.newTrackStory(track);
    Platform::EndOfTurnQueue::instance().drain();

    tracks.setTrackUOPs(track, DVDBitset::createDVDBitsetWithBits(0x00010203u));
    tracks.setTrackAspectRatio(track, 2);
    tracks.setTrackWaitAfterPlayback(track, true);
    tracks.setTrackWaitAfterPlaybackInfinite(track, true);
    tracks.setTrackRatingLevel(track, 5);
    tracks.setLine21TopFieldSwitch(track, true);
    stories.setStoryUOPs(story, DVDBitset::createDVDBitsetWithBits(0x40u));
    stories.setStorySubtitleFlags(story, DVDBitset::createDVDBitsetWithBits(0x5u));
    stories.setStoryWaitAfterPlayback(story, true);
    stories.setStoryStillTime(story, 7);
    disc.setDiskRatingLevel(3);
    disc.setDiskGlobalRating(0);
    const DVDOID subtitle = tracks.getTrackSubtitleStreamID(track, 0);
    DVDStreamInterface streams(p);
    streams.setStreamDecode4x3(subtitle, 2);
    streams.setStreamDecodeWide(subtitle, 3);
    streams.setStreamLanguage(subtitle, 0x6672);
    const DVDOID palette = tracks.getTrackColorPaletteID(track);
    ASSERT_TRUE(isValidOID(palette));
    DVDColorPaletteInterface(p).setPaletteColor(palette, 1, 0x123456);
    Platform::EndOfTurnQueue::instance().drain();

    const DVDProjectCompileSource source(f.project);
    EXPECT_EQ(source.getTrackUOPs(track), 0x00010203u);
    EXPECT_EQ(source.getStoryUOPs(story), 0x40u);
    EXPECT_EQ(source.getStorySubtitleFlags(story), 0x5u);
    EXPECT_EQ(source.getTrackAspectRatio(track), 2u);
    EXPECT_TRUE(source.isTrackWaitAfterPlayback(track));
    EXPECT_EQ(source.getTrackStillTime(track), 255);
    EXPECT_TRUE(source.isStoryWaitAfterPlayback(story));
    EXPECT_EQ(source.getStoryStillTime(story), 7);
    EXPECT_EQ(source.getTrackRatingLevel(track), 5u);
    EXPECT_EQ(source.getDiskRatingLevel(), 3u);
    EXPECT_FALSE(source.isDiskGlobalRating());
    EXPECT_TRUE(source.getLine21TopFieldSwitch(track));
    EXPECT_FALSE(source.getLine21BottomFieldSwitch(track));
    ASSERT_TRUE(isValidOID(subtitle));
    EXPECT_EQ(source.getStreamDecode4x3(subtitle), 2u);
    EXPECT_EQ(source.getStreamDecodeWide(subtitle), 3u);
    EXPECT_EQ(source.getStreamLanguage(subtitle), 0x6672);
    EXPECT_EQ(source.getTrackColorPaletteID(track), palette);
    EXPECT_EQ(source.getPaletteColor(palette, 1), 0x123456u);
    EXPECT_NE(source.getTrackSpec(track), nullptr);

    // A stream is no precondition owner: no comparison is read from it; no colour past the 16th.
    EXPECT_EQ(source.getPreConditionRegisterNumber(subtitle), 0);
    EXPECT_EQ(source.getPaletteColor(palette, 16), 0u);
}
