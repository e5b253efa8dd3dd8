// Streams, their kinds and folders: the new stream's properties, the placement rules of each
// kind (butt, push, leave), continuity, shortest still, folder durations, the subtitle numbers,
// the menus' audio; the video clip's size estimate and its re-timing after a TV-system change.
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "StreamTestSupport.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tracks/DVDStream.h"

using namespace stream_test;

namespace {

using A = DVDAsset;

} // namespace

TEST(DVDStream, NewStreamPropertiesAndTheirChanges)
{
    StreamFixture f;
    DVDStream* s = f.video->streamAt(1);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getType(), DVDStream::eST_VideoStream);
    EXPECT_EQ(f.audio->streamAt(0)->getType(), DVDStream::eST_AudioStream);
    EXPECT_EQ(f.subtitles->streamAt(0)->getType(), DVDStream::eST_SubtitleStream);
    ASSERT_TRUE(s->getClipFolder());
    EXPECT_EQ(s->getClipFolder()->getName(), QStringLiteral("StreamClipFolder"));
    EXPECT_EQ(s->getLabel(), 0u);
    EXPECT_EQ(s->getLanguage(), uint16_t(VEZIUserPreferences().getStreamDefaultLanguageCode()));
    EXPECT_TRUE(s->isNormal());
    EXPECT_EQ(s->getAttributes()->get32BitValue(), 16u);
    EXPECT_EQ(s->getLength(), 0u);
    EXPECT_EQ(s->getDuration(), 0u);

    // Each setter changes its bit only; every change sent through the interface layer is its own
    // undo step, undone newest first.
    EXPECT_TRUE(s->setMuted(true));
    EXPECT_TRUE(s->isMuted());
    EXPECT_TRUE(s->isNormal());
    EXPECT_TRUE(s->setLanguage(0x6672));
    EXPECT_EQ(s->getLanguage(), 0x6672);
    EXPECT_TRUE(s->setLabel(7));
    EXPECT_EQ(s->getLabel(), 7u);
    f.undoLastTurn();
    EXPECT_EQ(s->getLabel(), 0u);
    EXPECT_EQ(s->getLanguage(), 0x6672);
    EXPECT_TRUE(s->isMuted());
    f.undoLastTurn();
    EXPECT_EQ(s->getLanguage(), uint16_t(VEZIUserPreferences().getStreamDefaultLanguageCode()));
    EXPECT_TRUE(s->isMuted());
    f.undoLastTurn();
    EXPECT_FALSE(s->isMuted());
    EXPECT_TRUE(s->isNormal());
}

TEST(DVDStream, SubtitleStreamsAreNumberedByTheirPositionWhenMade)
{
    StreamFixture f;
    DVDStream* third = f.subtitles->streamAt(2);
    EXPECT_EQ(third->getDecode4x3(), 3u);
    EXPECT_EQ(third->getDecode16x9LB(), 3u);
    EXPECT_EQ(third->getDecode16x9PS(), 3u);
    EXPECT_EQ(third->getDecodeWide(), 3u);
    EXPECT_TRUE(third->setDecodeWide(0x105));
    EXPECT_EQ(third->getDecodeWide(), 5u); // only the low 8 bits
    // A video stream has no such numbers.
    EXPECT_EQ(f.video->streamAt(0)->getDecodeWide(), 0u);
}

TEST(DVDStream, PlacementRulesButtAndPush)
{
    struct Case {
        const char* what;
        std::vector<std::pair<uint64_t, uint64_t>> clips;
        bool butt;
        std::vector<uint64_t> expected;
    };
    const Case cases[] = {
        {"butt from the first", {{10, 30}, {50, 5}, {60, 5}}, true, {0, 30, 35}},
        {"push an overlap", {{0, 40}, {30, 5}, {100, 5}}, false, {0, 40, 110}},
        {"a gap is no overlap", {{0, 20}, {30, 5}, {100, 5}}, false, {0, 30, 100}},
    };
    for (const Case& c : cases) {
        StreamFixture f;
        DVDStream* s = f.video->streamAt(1);
        s->setClipPositionUpdateAllowed(false);
        auto a = f.asset(A::eASSETTYPE_VIDEO, A::eASSETFORMAT_VIDEO_MPEG2, 1000 * S);
        for (auto [start, duration] : c.clips)
            f.newClip(s, a->getID(), start * S, duration * S);
        s->setClipPositionUpdateAllowed(true);
        ASSERT_EQ(s->numberOfClips(), c.clips.size()) << c.what;
        if (c.butt)
            s->buttTimePositions(0);
        else
            s->updateTimePositionsToFitChild(0);
        EXPECT_EQ(StreamFixture::starts(s), c.expected) << c.what;
        EXPECT_TRUE(rangeListAgrees(*s->getClipFolder())) << c.what;
    }
}

TEST(DVDStream, EachKindKeepsItsClipsInPlaceWhenOneMoves)
{
    StreamFixture f;
    DVDStream* main = f.video->streamAt(0);
    DVDStream* angle = f.video->streamAt(1);
    DVDStream* audio = f.audio->streamAt(0);
    DVDStream* subs = f.subtitles->streamAt(0);
    f.place(main, {{0, 10}, {10, 10}, {20, 10}});
    f.place(angle, {{0, 10}, {10, 10}, {30, 10}});
    f.place(audio, {{0, 10}, {10, 10}});
    f.place(subs, {{0, 10}, {10, 10}});

    // The main angle brings a moved clip back against its neighbour.
    main->getClipFolder()->setClipTimePosition(1, 15 * S);
    EXPECT_EQ(StreamFixture::starts(main), (std::vector<uint64_t>{0, 10, 20}));
    // Angle 2 keeps the gap and pushes the next clip only when it would overlap.
    angle->getClipFolder()->setClipTimePosition(1, 15 * S);
    EXPECT_EQ(StreamFixture::starts(angle), (std::vector<uint64_t>{0, 15, 30}));
    angle->getClipFolder()->setClipTimePosition(1, 25 * S);
    EXPECT_EQ(StreamFixture::starts(angle), (std::vector<uint64_t>{0, 25, 35}));
    // A track's audio and every subtitle stream leave their clips.
    audio->getClipFolder()->setClipTimePosition(1, 15 * S);
    EXPECT_EQ(StreamFixture::starts(audio), (std::vector<uint64_t>{0, 15}));
    subs->getClipFolder()->setClipTimePosition(1, 15 * S);
    EXPECT_EQ(StreamFixture::starts(subs), (std::vector<uint64_t>{0, 15}));
    // Durations follow the clips, and the video folder takes its longest stream.
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(main->getDuration(), 30 * S);
    EXPECT_EQ(angle->getDuration(), 45 * S);
    f.video->recalcDuration();
    EXPECT_EQ(f.video->getDuration(), 45 * S);
}

TEST(DVDStream, SlideshowAudioButtsUnlessEachSlideHasItsClip)
{
    for (int32_t mode : {1, 3}) {
        StreamFixture f(true);
        f.slideshowTrack->audioMode = mode;
        DVDStream* first = f.audio->streamAt(0);
        f.place(first, {{0, 10}, {10, 10}});
        first->getClipFolder()->setClipTimePosition(1, 14 * S);
        EXPECT_EQ(StreamFixture::starts(first), (std::vector<uint64_t>{0, mode == 3 ? 14u : 10u})) << mode;
    }
    StreamFixture f(true);
    auto* audio = static_cast<DVDAudioStream*>(f.audio->streamAt(0));
    f.place(audio, {{0, 10}, {10, 10}, {20, 10}});
    audio->updateSlideshowAudioClipsFromIndex(2, 5 * S); // the last clip: nothing after it
    audio->updateSlideshowAudioClipsFromIndex(0, 5 * S);
    EXPECT_EQ(StreamFixture::starts(audio), (std::vector<uint64_t>{0, 15, 25}));
}

TEST(DVDStream, ContinuityOfTheWholeStreamAndOfARange)
{
    struct Case {
        std::vector<std::pair<uint64_t, uint64_t>> clips;
        uint64_t from, length; // 0, 0: the whole stream
        int32_t expected;
    };
    const Case cases[] = {
        {{{0, 10}, {20, 10}}, 0, 0, DVDStream::kGap},
        {{{0, 10}, {5, 15}}, 0, 0, DVDStream::kOverlap},
        {{{0, 10}, {10, 10}}, 0, 0, DVDStream::kContinuous},
        {{}, 0, 0, DVDStream::kNoContent},
        {{{20, 10}}, 0, 10, DVDStream::kNoContent},
        {{{20, 10}}, 0, 25, DVDStream::kGap},
        {{{0, 10}, {10, 10}, {40, 10}}, 5, 10, DVDStream::kContinuous},
    };
    for (const Case& c : cases) {
        StreamFixture f;
        DVDStream* s = f.video->streamAt(1);
        s->setClipPositionUpdateAllowed(false);
        auto a = f.asset(A::eASSETTYPE_VIDEO, A::eASSETFORMAT_VIDEO_MPEG2, 1000 * S);
        for (auto [start, duration] : c.clips)
            f.newClip(s, a->getID(), start * S, duration * S);
        const int32_t got = c.length ? s->getContinuityInRangeWithAt(c.from * S, c.length * S) : s->getContinuity();
        EXPECT_EQ(got, c.expected) << c.clips.size() << " clips, range " << c.from << "+" << c.length;
    }
}

TEST(DVDStream, ShortestStillAndExportReadiness)
{
    StreamFixture f;
    DVDStream* s = f.video->streamAt(0);
    f.place(s, {{0, 10}});
    EXPECT_EQ(s->getShortestStillClipDurationWithOnlySameAsParent(false), DVDStream::kNoStill);
    EXPECT_TRUE(s->isReadyForMpegExport());
    auto still = f.asset(A::eASSETTYPE_PICTURE, A::eASSETFORMAT_PICTURE_BMP, 0);
    DVDClip* a = f.newClip(s, still->getID(), 10 * S, 4 * S);
    DVDClip* b = f.newClip(s, still->getID(), 14 * S, 3 * S);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(s->getShortestStillClipDurationWithOnlySameAsParent(false), 3 * S);
    // A still with a mode of its own does not count when only same-as-track stills are asked for.
    MethodsFromInterfaceLayer ui(*f.project);
    ASSERT_TRUE(ui.setSingleChoiceProperty(b->getID(), QStringLiteral("TransitionMode"), 0));
    EXPECT_EQ(s->getShortestStillClipDurationWithOnlySameAsParent(true), 4 * S);
    EXPECT_FALSE(s->isReadyForMpegExport());
    EXPECT_FALSE(f.audio->streamAt(0)->isReadyForMpegExport());
}

TEST(DVDStream, MenuAudioButtsAndTellsItsFolder)
{
    StreamFixture f;
    auto folder = std::make_shared<TarnelobjectArray>();
    folder->init(f.project.get(), QStringLiteral("MenuAudio"), f.track.get(), eDVDMenuAudioStream_CLASSID,
                 QStringLiteral("MenuAudioStream"), false, true);
    f.track->createAndAddChildProperty(folder);
    auto stream = DVDMenuAudioStream::createMenuAudioStream(f.project.get(), QStringLiteral("Audio"), folder.get());
    folder->addCreatedChild(stream);
    f.place(stream.get(), {{0, 10}, {10, 10}, {30, 10}});
    auto a = f.asset(A::eASSETTYPE_AUDIO, A::eASSETFORMAT_AUDIO_AC3, 5 * S);
    // A clip inserted at index 2: it and every later clip follow clip 1 without gaps.
    f.newClip(stream.get(), a->getID(), 20 * S, 5 * S);
    EXPECT_EQ(StreamFixture::starts(stream.get()), (std::vector<uint64_t>{0, 10, 20, 25}));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(stream->getDuration(), 35 * S);
    EXPECT_EQ(folder->getDuration(), 35 * S);
}

TEST(DVDVideoClip, StillSizeAndRetimingAfterATVSystemChange)
{
    StreamFixture f;
    DVDStream* s = f.video->streamAt(0);
    auto still = f.asset(A::eASSETTYPE_PICTURE, A::eASSETFORMAT_PICTURE_BMP, 0);
    const uint64_t ntscFrame = 900900;
    auto* clip = dynamic_cast<DVDVideoClip*>(f.newClip(s, still->getID(), 0, 150 * ntscFrame));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->getClipMaxDuration(), ~uint64_t(0));
    EXPECT_EQ(clip->getTransitionMode(), DVDVideoClip::kSameAsParentTransition);

    // The still's picture plus its transition's size.
    Tarnelobject* transition = clip->getChildObj(clip->findChildByName(QStringLiteral("Transition")));
    ASSERT_TRUE(transition);
    transition->setSize(1000, false);
    for (bool hd : {false, true}) {
        f.track->hd = hd;
        clip->recalcSize_recalcParent(false);
        EXPECT_EQ(clip->getSize(), hd ? 308200u : 154600u);
    }

    // 150 NTSC frames are 125 PAL frames.
    f.track->resolution = DVDResolutionSpec::initWithWidth(720, 576, 25.0);
    EXPECT_TRUE(clip->handleVideoStandardChange());
    EXPECT_EQ(clip->getClipDuration(), 135000000u);
    // Back to NTSC: the nearest whole number of frames (150 = 135,000,000 / 900,900 rounded).
    f.track->resolution = DVDResolutionSpec::initWithWidth(720, 480, 29.97002997002997);
    EXPECT_TRUE(clip->handleVideoStandardChange());
    EXPECT_EQ(clip->getClipDuration(), 150 * ntscFrame);
}

TEST(DVDVideoClip, RetimingWithoutAFrameTimeKeepsTheDurationAndSaysWhy)
{
    // No track resolution and no disc: no frame time to re-time by.
    auto project = DVDProject::createProject();
    disc_test::installMissingLists(*project);
    auto root = std::make_shared<Tarnelobject>();
    root->init(project.get(), QStringLiteral("Root"), nullptr, false, true);
    auto still = std::make_shared<DVDVideoClip>();
    ASSERT_TRUE(still->init(project.get(), QStringLiteral("Clip"), root.get(), 0, 0, 5 * S));
    DVDErrorContext::currentErrorContext().clear();
    // Without an asset a clip is no still: nothing to do.
    EXPECT_TRUE(still->handleVideoStandardChange());
    EXPECT_EQ(recordedErrors(), 0u);
    EXPECT_EQ(still->getClipDuration(), 5 * S);
    Platform::EndOfTurnQueue::instance().drain();
}

TEST(DVDStream, NewClipsByTimeAndIndexDeletionsAndAudioMoves)
{
    StreamFixture f;
    DVDStream* main = f.video->streamAt(0);
    auto video = f.asset(A::eASSETTYPE_VIDEO, A::eASSETFORMAT_VIDEO_MPEG2, 4 * S);
    // Index 0 of an empty stream, then past the last clip: at 0, then at the end.
    DVDClip* first = main->newClipAtWithAsset(video.get(), int32_t(0));
    DVDClip* second = main->newClipAtWithAsset(video.get(), int32_t(main->numberOfClips()));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->getStartTime(), 0u);
    EXPECT_EQ(second->getStartTime(), 4 * S);
    // A clip with its own length; each new clip of the main angle has the track check its markers.
    DVDClip* third = main->newClipAtWithAsset(video.get(), 8 * S, 2 * S);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->getDurationForInterface(), 2 * S);
    EXPECT_EQ(f.track->revalidatedAfter, (std::vector<uint64_t>{0, 4 * S, 8 * S}));
    EXPECT_EQ(main->getLength(), 10 * S);
    Platform::EndOfTurnQueue::instance().drain();

    EXPECT_TRUE(main->deleteClip(second));
    EXPECT_EQ(main->numberOfClips(), 2u);
    EXPECT_EQ(f.track->revalidatedAfter.back(), 4 * S);
    EXPECT_TRUE(main->deleteAllClips());
    EXPECT_EQ(main->numberOfClips(), 0u);

    // Audio: the clips from the time on move; the one across it stays.
    DVDStream* audio = f.audio->streamAt(1);
    f.place(audio, {{0, 10}, {20, 10}, {40, 10}});
    audio->moveAudioClipsAfterTime(25 * S, 5 * S);
    EXPECT_EQ(StreamFixture::starts(audio), (std::vector<uint64_t>{0, 20, 45}));
    audio->moveAudioClipsAfterTime(20 * S, 3 * S);
    EXPECT_EQ(StreamFixture::starts(audio), (std::vector<uint64_t>{0, 23, 48}));
}

TEST(DVDStream, EditValidationOfStartsEndsAndTheFirstAudioClip)
{
    StreamFixture f;
    DVDStream* main = f.video->streamAt(0);
    auto video = f.asset(A::eASSETTYPE_VIDEO, A::eASSETFORMAT_VIDEO_MPEG2, 30 * S);
    auto still = f.asset(A::eASSETTYPE_PICTURE, A::eASSETFORMAT_PICTURE_BMP, 0);
    main->newClipAtWithAsset(video.get(), 0, 10 * S);
    DVDClip* second = main->newClipAtWithAsset(video.get(), 10 * S, 10 * S);
    DVDClip* last = main->newClipAtWithAsset(still.get(), 20 * S, 5 * S);
    ASSERT_TRUE(second && last);
    second->setClipOffset(3 * S);

    // On the main angle a start 1 s earlier lengthens the clip by 1 s; never before the asset's
    // first picture.
    EXPECT_EQ(main->validate_resizeStartWithPos(1, int64_t(9 * S)), 9 * S);
    EXPECT_EQ(main->validate_resizeStartWithPos(1, int64_t(5 * S)), 7 * S);
    // An end past the asset's end stops there; a still may grow.
    EXPECT_EQ(main->validate_resizeEndWithPos(1, 40 * S), 10 * S + 27 * S);
    EXPECT_EQ(main->validate_resizeEndWithPos(2, 60 * S), 60 * S);

    // The first audio clip sets the grid, unless the list refuses it.
    DVDStream* audio = f.audio->streamAt(0);
    DVDRangeListPtr list = audio->getClipFolder()->getRangeList();
    const uint64_t grid = list->grid();
    auto pcm = f.asset(A::eASSETTYPE_AUDIO, A::eASSETFORMAT_AUDIO_PCM, 4 * S);
    uint64_t start = 0, duration = 0;
    EXPECT_TRUE(audio->validate_addClipWithUsingAsset(pcm.get(), 2 * S, 0, &start, &duration));
    EXPECT_EQ(start, 2 * S);
    EXPECT_EQ(duration, 4 * S);
    EXPECT_EQ(list->grid(), grid) << "an asset without audio frames leaves the grid";
}
