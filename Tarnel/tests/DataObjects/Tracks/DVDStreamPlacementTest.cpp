// Placing clips in streams: new subtitles take the user's defaults and fit the button highlights,
// audio inserted under new video cuts and pushes the clips around it, the stream-level validations
// keep clips inside their assets, and clips are copied within and across streams.
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/Tools/DVDRangeList.h"
#include "StreamTestSupport.h"

using namespace stream_test;
using A = DVDAsset;

namespace {

// Subtitle preferences set for one test and put back afterwards.
struct SubtitlePreferences {
    SubtitlePreferences()
    {
        length = prefs.getSubtitleDefaultLength();
        fadeIn = prefs.getSubtitleDefaultFadeInFrames();
        fadeOut = prefs.getSubtitleDefaultFadeOutFrames();
        vertical = prefs.getSubtitleDefaultVertAlignment();
        x = prefs.getSubtitleDefaultXOffset();
        y = prefs.getSubtitleDefaultYOffset();
        font = prefs.getSubtitleDefaultFont();
        prefs.getSubtitleDefaultNormalColorInfo(colors);
    }
    ~SubtitlePreferences()
    {
        prefs.setSubtitleDefaultLength(length);
        prefs.setSubtitleDefaultFadeInFrames(fadeIn);
        prefs.setSubtitleDefaultFadeOutFrames(fadeOut);
        prefs.setSubtitleDefaultVertAlignment(vertical);
        prefs.setSubtitleDefaultXOffset(x);
        prefs.setSubtitleDefaultYOffset(y);
        prefs.setSubtitleDefaultFont(font);
        prefs.setSubtitleDefaultNormalColorInfo(colors);
    }
    VEZIUserPreferences prefs;
    int32_t length, fadeIn, fadeOut, vertical, x, y;
    VEZIFont font;
    uint8_t colors[4] = {};
};

uint64_t perSecond(const StreamFixture& f)
{
    return f.disk->isNTSC() ? 27027000 : 27000000;
}

} // namespace

TEST(DVDStreamPlacement, NewSubtitlesTakeTheUsersDefaults)
{
    StreamFixture f;
    f.disk->setNTSC(false);
    SubtitlePreferences saved;
    saved.prefs.setSubtitleDefaultLength(3);
    saved.prefs.setSubtitleDefaultFadeInFrames(4);
    saved.prefs.setSubtitleDefaultFadeOutFrames(6);
    saved.prefs.setSubtitleDefaultVertAlignment(1);
    saved.prefs.setSubtitleDefaultXOffset(10);
    saved.prefs.setSubtitleDefaultYOffset(20);
    saved.prefs.setSubtitleDefaultFont(VEZIFont{QStringLiteral("DejaVu Sans"), 30});
    const uint8_t colors[4] = {0x21, 0x43, 0x65, 0x87};
    saved.prefs.setSubtitleDefaultNormalColorInfo(colors);

    DVDStream* s = f.subtitles->streamAt(0);
    DVDClip* clip = s->newClipAtWithAsset(nullptr, uint64_t(2 * S));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->getStartTime(), 2 * S);
    EXPECT_EQ(clip->getDurationForInterface(), 3 * perSecond(f));
    DVDSubtitleInfo* info = static_cast<DVDSubtitleClip*>(clip)->getSubtitleProp();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->getSubPropFadeIn(), 4u);
    EXPECT_EQ(info->getSubPropFadeOut(), 6u);
    EXPECT_EQ(info->getSubPropVertTextAlignment(), 1u);
    EXPECT_NEAR(info->getSubPropTextOffset().x(), 10.0, 1e-3);
    EXPECT_NEAR(info->getSubPropTextOffset().y(), 20.0, 1e-3);
    EXPECT_EQ(info->getSubPropFontName(), QStringLiteral("DejaVu Sans"));
    BColorInfo stored = 0;
    ASSERT_TRUE(info->getSubPropColorInfo(&stored));
    EXPECT_EQ(stored, 0x87654321u);

    // With a duration the clip takes it; a length that is not positive counts as 5 s.
    DVDClip* longer = s->newClipAtWithAsset(nullptr, uint64_t(20 * S), uint64_t(7 * S));
    ASSERT_TRUE(longer);
    EXPECT_EQ(longer->getDurationForInterface(), 7 * S);
    saved.prefs.setSubtitleDefaultLength(0);
    EXPECT_EQ(s->defaultSubtitleLength(), 5 * perSecond(f));

    // A clip made but not inserted takes the defaults too; inserting it puts it in the stream.
    saved.prefs.setSubtitleDefaultLength(2);
    DVDClip* created = s->createClipWithSetSubtitleDefaults(true);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->getDurationForInterface(), 2 * perSecond(f));
    EXPECT_EQ(s->numberOfClips(), 2u);
    s->addCreatedClip(created);
    EXPECT_EQ(s->numberOfClips(), 3u);
    EXPECT_EQ(s->getClip(0), created) << "inserted by its start";
}

TEST(DVDStreamPlacement, NewSubtitlesFitTheButtonHighlights)
{
    StreamFixture f;
    f.disk->setNTSC(false);
    SubtitlePreferences saved;
    saved.prefs.setSubtitleDefaultLength(3);
    // Highlights over [10 s, 20 s) and from 30 s on, open to the end of the track.
    f.track->highlights = DVDRangeList::createDVDRangeList(2, 0);
    f.track->highlights->addRange(1, 10 * S, 10 * S);
    f.track->highlights->addRange(2, 30 * S, (kRangeNoTime - 15) - 30 * S);
    f.track->primaryLength = 100 * S;
    DVDStream* s = f.subtitles->streamAt(0);

    DVDClip* inArea = s->newClipAtWithAsset(nullptr, uint64_t(12 * S));
    ASSERT_TRUE(inArea);
    EXPECT_EQ(inArea->getStartTime(), 10 * S);
    EXPECT_EQ(inArea->getDurationForInterface(), 10 * S);

    DVDClip* last = s->newClipAtWithAsset(nullptr, uint64_t(40 * S));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->getEndTime(), 100 * S) << "the open area reaches the end of the main video";

    // Outside the areas the clip keeps its place and length.
    DVDClip* free = s->newClipAtWithAsset(nullptr, uint64_t(22 * S));
    ASSERT_TRUE(free);
    EXPECT_EQ(free->getStartTime(), 22 * S);
    EXPECT_EQ(free->getDurationForInterface(), 3 * perSecond(f));
}

TEST(DVDStreamPlacement, AudioInsertedUnderNewVideoCutsAndPushesTheClipsAround)
{
    StreamFixture f;
    DVDStream* audio = f.audio->streamAt(0);
    f.place(audio, {{0, 10}, {10, 10}});
    auto tone = f.asset(A::eASSETTYPE_AUDIO, A::eASSETFORMAT_AUDIO_AC3, 60 * S);
    // The picture the clips go with, 4 s longer with the new video.
    f.track->primaryLength = 24 * S;

    // Video of 4 s inserted at 5 s, with 3 s of its audio.
    DVDClip* inserted = audio->insertAndOverwriteNewAudioClipAtWithAsset(tone.get(), 5 * S, 3 * S, 4 * S);
    ASSERT_TRUE(inserted);
    ASSERT_EQ(audio->numberOfClips(), 3u);
    EXPECT_EQ(audio->getClip(0)->getStartTime(), 0u);
    EXPECT_EQ(audio->getClip(0)->getEndTime(), 5 * S) << "the clip across the time ends there";
    EXPECT_EQ(audio->getClip(1), inserted);
    EXPECT_EQ(inserted->getStartTime(), 5 * S);
    EXPECT_EQ(inserted->getDurationForInterface(), 3 * S);
    EXPECT_EQ(audio->getClip(2)->getStartTime(), 14 * S) << "later clips move by the video's length";
    EXPECT_EQ(audio->getClip(2)->getDurationForInterface(), 10 * S);

    // At a time after every clip the audio goes there and nothing moves.
    DVDClip* after = audio->insertAndOverwriteNewAudioClipAtWithAsset(tone.get(), 30 * S, 2 * S, 2 * S);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->getStartTime(), 30 * S);
    EXPECT_EQ(audio->getClip(2)->getStartTime(), 14 * S);
}

// Sound left without its picture (the movie's video clip deleted) is not pushed on by the next movie: with
// no picture after the new video, the new sound takes the place of what lies under it.
TEST(DVDStreamPlacement, AudioUnderTheLastVideoReplacesTheSoundThere)
{
    StreamFixture f;
    DVDStream* audio = f.audio->streamAt(0);
    auto tone = f.asset(A::eASSETTYPE_AUDIO, A::eASSETFORMAT_AUDIO_AC3, 60 * S);
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> before; // start, length in seconds
        int time, length;
        std::vector<std::pair<int, int>> after;
    } cases[] = {
        {"a clip wholly under the new sound goes", {{0, 40}}, 0, 40, {{0, 40}}},
        {"a longer clip keeps what lies past the new sound", {{0, 40}}, 0, 30, {{0, 30}, {30, 10}}},
        {"a clip across the start ends there", {{0, 10}, {10, 40}}, 10, 30, {{0, 10}, {10, 30}, {40, 10}}},
        {"clips after the new sound stay", {{0, 10}, {50, 10}}, 0, 20, {{0, 20}, {50, 10}}},
    };
    for (const Case& c : cases) {
        while (audio->numberOfClips())
            audio->deleteClipWithClipIndex(0);
        for (const auto& [start, length] : c.before)
            f.place(audio, {{uint64_t(start), uint64_t(length)}});
        f.track->primaryLength = uint64_t(c.time + c.length) * S;
        DVDClip* added = audio->insertAndOverwriteNewAudioClipAtWithAsset(tone.get(), uint64_t(c.time) * S,
                                                                          uint64_t(c.length) * S, uint64_t(c.length) * S);
        ASSERT_TRUE(added) << c.what;
        EXPECT_EQ(added->getStartTime(), uint64_t(c.time) * S) << c.what;
        ASSERT_EQ(audio->numberOfClips(), c.after.size()) << c.what;
        for (size_t i = 0; i < c.after.size(); ++i) {
            EXPECT_EQ(audio->getClip(uint32_t(i))->getStartTime(), uint64_t(c.after[i].first) * S) << c.what << " " << i;
            EXPECT_EQ(audio->getClip(uint32_t(i))->getDurationForInterface(), uint64_t(c.after[i].second) * S)
                << c.what << " " << i;
        }
    }
}

TEST(DVDStreamPlacement, ValidationsKeepClipsInsideTheirAssets)
{
    StreamFixture f;
    DVDStream* angle = f.video->streamAt(1);
    auto movie = f.asset(A::eASSETTYPE_VIDEO, A::eASSETFORMAT_VIDEO_VIMO, 10 * S);
    DVDClip* clip = f.newClip(angle, movie->getID(), 0, 5 * S);
    ASSERT_TRUE(clip);
    clip->panWithNewOffset(2 * S);
    ASSERT_EQ(clip->getAssetOffset(), 2 * S);

    // 8 s of the asset are left after the offset.
    EXPECT_EQ(angle->validate_resizeDurationWithPos(0, 20 * S), 8 * S);
    EXPECT_EQ(angle->validate_resizeDurationWithPos(0, 6 * S), 6 * S);
    uint64_t start = 0, duration = 0;
    EXPECT_TRUE(angle->validate_setValuesWithPos(0, 1 * S, 20 * S, &start, &duration));
    EXPECT_EQ(start, 1 * S);
    EXPECT_EQ(duration, 8 * S);
    // Moves are the range list's own answers.
    EXPECT_TRUE(angle->validate_moveWithPos(0, 0, 30 * S, &start, &duration));
    EXPECT_EQ(start, 30 * S);
    EXPECT_EQ(duration, 5 * S);
    // A drop takes the asset's length and format: audio does not go on a video stream.
    auto tone = f.asset(A::eASSETTYPE_AUDIO, A::eASSETFORMAT_AUDIO_AC3, 3 * S);
    EXPECT_FALSE(angle->validate_dropAssetWithTo(40 * S, tone.get(), &start, &duration));
    EXPECT_TRUE(angle->validate_dropAssetWithTo(40 * S, movie.get(), &start, &duration));
    EXPECT_EQ(start, 40 * S);
    EXPECT_EQ(duration, 10 * S);
    // Nothing changed.
    EXPECT_EQ(clip->getStartTime(), 0u);
    EXPECT_EQ(clip->getDurationForInterface(), 5 * S);
}

TEST(DVDStreamPlacement, StartConstraintsByStreamKind)
{
    StreamFixture f;
    DVDStream* main = f.video->streamAt(0);
    DVDStream* angle = f.video->streamAt(1);
    EXPECT_TRUE(main->_isPrimaryVideoStreamView());
    EXPECT_FALSE(angle->_isPrimaryVideoStreamView());
    EXPECT_FALSE(f.audio->streamAt(0)->_isPrimaryVideoStreamView());
    // Audio and subtitles take the time as it is.
    f.place(f.audio->streamAt(0), {{0, 10}});
    EXPECT_EQ(f.audio->streamAt(0)->constrainClipInWithMediaClip(nullptr, 5 * S, false), 5 * S);
    EXPECT_EQ(f.subtitles->streamAt(0)->constrainClipInWithMediaClip(nullptr, 5 * S, false), 5 * S);

    // A clip of the stream moved to a place taken by another lands next to it; a new clip goes to
    // the gap nearest the time.
    f.place(angle, {{0, 10}, {20, 5}});
    DVDClip* second = angle->getClip(1);
    const uint64_t moved = angle->constrainClipInWithMediaClip(second, 8 * S, false);
    EXPECT_EQ(moved, 10 * S);
    EXPECT_EQ(angle->constrainClipInWithMediaClip(nullptr, 12 * S, false), 12 * S);
    EXPECT_EQ(second->getStartTime(), 20 * S) << "a constraint changes nothing";
}

TEST(DVDStreamPlacement, ClipsAreCopiedWhereTheStreamAllows)
{
    StreamFixture f;
    DVDStream* audio = f.audio->streamAt(0);
    DVDStream* other = f.audio->streamAt(1);
    auto tone = f.asset(A::eASSETTYPE_AUDIO, A::eASSETFORMAT_AUDIO_AC3, 60 * S);
    DVDClip* clip = f.newClip(audio, tone->getID(), 0, 5 * S);
    ASSERT_TRUE(clip);
    clip->panWithNewOffset(2 * S);
    Platform::EndOfTurnQueue::instance().drain();

    DVDClip* copy = clip->duplicateWithNewStart(20 * S);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, clip);
    ASSERT_EQ(audio->numberOfClips(), 2u);
    EXPECT_EQ(copy->getStartTime(), 20 * S);
    EXPECT_EQ(copy->getDurationForInterface(), 5 * S);
    EXPECT_EQ(copy->getAssetOffset(), 2 * S);
    EXPECT_EQ(copy->getActualAsset(), tone->getID());

    // Into another stream, at the clip's own start or a given one.
    DVDClip* across = clip->duplicateIntoStream(other);
    ASSERT_TRUE(across);
    EXPECT_EQ(across->getStream(), other);
    EXPECT_EQ(across->getStartTime(), 0u);
    DVDClip* later = clip->duplicateIntoStream(other, 30 * S);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->getStartTime(), 30 * S);
    EXPECT_EQ(other->numberOfClips(), 2u);
    // Not into something that is no stream.
    EXPECT_EQ(clip->duplicateIntoStream(f.track.get()), nullptr);

    // The copies were one turn: one undo takes them all back.
    f.undoLastTurn();
    EXPECT_EQ(audio->numberOfClips(), 1u);
    EXPECT_EQ(other->numberOfClips(), 0u);
    EXPECT_EQ(audio->getClip(0), clip);
    EXPECT_EQ(clip->getAssetOffset(), 2 * S);
}

TEST(DVDStreamPlacement, RangeListCopiesAndAudioReordering)
{
    StreamFixture f;
    DVDStream* audio = f.audio->streamAt(0);
    f.place(audio, {{0, 10}, {20, 5}});
    DVDRangeListPtr copy = audio->getRangeListOf();
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->numRanges(), 2u);
    copy->removeRange(0);
    EXPECT_EQ(audio->getClipFolder()->getRangeList()->numRanges(), 2u) << "the stream's own list is untouched";

    DVDClip* first = audio->getClip(0);
    EXPECT_TRUE(audio->moveAudioClipFromIndex(1, 1));
    EXPECT_EQ(audio->getClip(0), first);
}
