// What a clip knows of the media under it: the bounds of a resize without video, the slide
// transition of a still (its mode, the room the still leaves it, the fitting in both directions),
// and the subtitle info's colours and guides.
#include "ClipTestSupport.h"
#include "StreamTestSupport.h"
#include "CoreUtils/QAVThemes/QAVTransitionManager.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/Menus/DVDTransition.h"

namespace {
using stream_test::S;
using A = DVDAsset;

DVDTransition* transitionOf(DVDClip* clip)
{
    return dynamic_cast<DVDTransition*>(clip->getSlideTransition());
}
} // namespace

TEST(DVDClipMedia, WithoutVideoOnlyAResizeIsBounded)
{
    ClipFixture f;
    auto tone = f.asset(A::eASSETTYPE_AUDIO, A::eASSETFORMAT_AUDIO_AC3, 10 * S);
    DVDClip* c = f.clip(f.newClip(f.audio(), tone->getID(), 0, 5 * S));
    ASSERT_TRUE(c);
    c->panWithNewOffset(2 * S);
    ASSERT_EQ(c->getClipOffset(), 2 * S);
    EXPECT_EQ(c->getAssetStartGop(), 0u);
    EXPECT_EQ(c->getAssetEndGop(), 0u);
    EXPECT_EQ(c->getAssetAdjustedEndGop(), 0u);

    struct Case {
        uint64_t in;
        bool resize;
        uint64_t out;
    };
    // A resize stays within one frame and the 8 s of audio after the offset; any other time has
    // no GOP to go to.
    for (const Case& k : {Case{20 * S, true, 8 * S}, Case{0, true, kPALFrame}, Case{3 * S, true, 3 * S},
                          Case{3 * S, false, 0}}) {
        uint64_t t = k.in;
        const bool changed = c->getGOPAdjustedSCRWithResizeWithTime(&t, 0, false, k.resize);
        EXPECT_EQ(t, k.out) << k.in << (k.resize ? " resize" : "");
        EXPECT_EQ(changed, k.in != k.out);
    }
    // A clip without asset changes nothing.
    DVDClip* empty = f.clip(f.newClip(f.audio(), 0, 20 * S, S));
    uint64_t t = 3 * S;
    EXPECT_FALSE(empty->getGOPAdjustedSCRWithTime(&t, 0, false));
    EXPECT_EQ(t, 3 * S);
}

TEST(DVDClipMedia, StillsMakeRoomForTheirOwnTransition)
{
    ClipFixture f;
    f.disk->setNTSC(false);
    const uint64_t vobu = 12 * kPALFrame; // the stand-in track's shortest video clip
    auto picture = f.asset(A::eASSETTYPE_PICTURE, A::eASSETFORMAT_PICTURE_PSD, 0);
    auto movie = f.asset(A::eASSETTYPE_VIDEO, A::eASSETFORMAT_VIDEO_MPEG2, 60 * S);
    DVDClip* still = f.clip(f.newClip(f.angle(), picture->getID(), 0, S));
    DVDClip* video = f.clip(f.newClip(f.angle(), movie->getID(), 10 * S, 5 * S));
    ASSERT_TRUE(still && video);
    Platform::EndOfTurnQueue::instance().drain();

    // Only stills have a slide transition.
    EXPECT_EQ(video->getSlideTransition(), nullptr);
    EXPECT_EQ(video->getSlideTransitionMode(), 0u);
    EXPECT_FALSE(video->setSlideTransitionMode(DVDVideoClip::kOwnTransition));
    DVDTransition* own = transitionOf(still);
    ASSERT_TRUE(own);
    EXPECT_EQ(still->getSlideTransitionMode(), DVDVideoClip::kSameAsParentTransition);
    EXPECT_FALSE(still->clipHasTransition()) << "the track has no transition";
    EXPECT_EQ(still->_minTransitionDurationForClip(), 0u);
    EXPECT_EQ(still->minDurationForMedia(), vobu);

    // Its own transition of 1 s to 9 s: the 1 s still grows to 1 s plus the minimum VOBU time.
    own->setParameters({{"InternalName", "NoSuchTransition"},
                        {"Duration", QVariantMap{{"Min", 1.0}, {"Max", 9.0}, {"Default", 2.0}}}});
    ASSERT_EQ(own->getMinDuration(), S);
    ASSERT_TRUE(still->setSlideTransitionMode(DVDVideoClip::kOwnTransition));
    EXPECT_EQ(still->getSlideTransitionMode(), DVDVideoClip::kOwnTransition);
    EXPECT_TRUE(still->clipHasTransition());
    EXPECT_EQ(still->getClipDuration(), S + vobu);
    EXPECT_EQ(still->_minTransitionDurationForClip(), S);
    EXPECT_EQ(still->minDurationForMedia(), S + vobu);

    // A shorter still shortens a transition that no longer fits, down to its minimum.
    still->setClipDuration(10 * S);
    own->setDurationForInterface(5 * S);
    ASSERT_EQ(own->getDuration(), 5 * S);
    still->setClipDuration(3 * S);
    EXPECT_EQ(still->getClipDuration(), 3 * S);
    EXPECT_EQ(own->getDuration(), 3 * S - vobu);
    // Below the minimum the transition stays; the still takes the length it was given.
    still->setClipDuration(S);
    EXPECT_EQ(still->getClipDuration(), S);
    EXPECT_EQ(own->getDuration(), 3 * S - vobu);
}

TEST(DVDClipMedia, ANewKindOfOwnTransitionLengthensTheStill)
{
    ClipFixture f;
    f.disk->setNTSC(false);
    const uint64_t vobu = 12 * kPALFrame;
    const QVariantMap info = QAVTransitionManager::sharedInstance().transitionInfoDictionaryForKey("Dissolve");
    const float minSeconds = info.value("Duration").toMap().value("Min").toFloat();
    if (minSeconds <= 0)
        GTEST_SKIP() << "the transition library has no minimum for this kind";
    auto picture = f.asset(A::eASSETTYPE_PICTURE, A::eASSETFORMAT_PICTURE_PSD, 0);
    DVDClip* still = f.clip(f.newClip(f.angle(), picture->getID(), 0, 20 * S));
    ASSERT_TRUE(still);
    DVDTransition* own = transitionOf(still);
    own->setParameters({{"InternalName", "NoSuchTransition"}, {"Duration", QVariantMap{{"Min", 0.1}, {"Max", 9.0}}}});
    ASSERT_TRUE(still->setSlideTransitionMode(DVDVideoClip::kOwnTransition));
    still->setClipDuration(vobu + 3 * kPALFrame);
    own->setParameters({{"InternalName", "Dissolve"}});
    EXPECT_EQ(still->getClipDuration(), vobu + uint64_t(float(S) * minSeconds));
}

TEST(DVDSubtitleInfo, ColoursAreAChildOfTheirOwn)
{
    ClipFixture f;
    DVDClip* c = f.clip(f.newClip(f.subtitles(), 0, 0, S));
    auto* info = static_cast<DVDSubtitleClip*>(c)->getSubtitleProp();
    ASSERT_TRUE(info);
    DVDColorInfo* colors = info->getSubPropColorInfo();
    ASSERT_TRUE(colors);
    EXPECT_EQ(colors->getName(), QStringLiteral("SubtitleColorInfo"));
    BColorInfo read = 1;
    ASSERT_TRUE(info->getSubPropColorInfo(&read));
    EXPECT_EQ(read, 0u);

    const BColorInfo written = 0xFEDCBA98u;
    EXPECT_TRUE(info->setSubPropColorInfo(&written));
    info->getSubPropColorInfo(&read);
    EXPECT_EQ(read, written);
    EXPECT_FALSE(info->setSubPropColorInfo(nullptr));
    EXPECT_EQ(info->getSubPropColorInfo(nullptr), nullptr);
}

TEST(DVDSubtitleInfo, GuidesLiveInAnOptionalFolder)
{
    ClipFixture f;
    DVDClip* c = f.clip(f.newClip(f.subtitles(), 0, 0, S));
    auto* info = static_cast<DVDSubtitleClip*>(c)->getSubtitleProp();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->guideFolder(), nullptr);
    EXPECT_EQ(info->numGuides(), 0u);
    EXPECT_EQ(info->guideAtIndex(0), 0u);
    EXPECT_EQ(info->guideIndex(5), -1);
    EXPECT_EQ(info->createGuide(), ~DVDOID(0));
    EXPECT_EQ(info->newGuideWithIndex(0), 0u);

    // A folder put there by other means holds the guides.
    auto folder = std::make_shared<TarnelobjectArray>();
    ASSERT_TRUE(folder->init(f.project.get(), QStringLiteral("GuideFolder"), info, eDVDClip_CLASSID,
                             QStringLiteral("Guide"), false, true));
    info->createAndAddChildProperty(folder);
    std::vector<DVDOID> ids;
    for (int i = 0; i < 3; ++i) {
        auto guide = std::make_shared<Tarnelobject>();
        ASSERT_TRUE(guide->init(f.project.get(), QStringLiteral("Guide"), folder.get(), true, true));
        folder->addCreatedChild(guide);
        ids.push_back(guide->getID());
    }
    EXPECT_EQ(info->guideFolder(), folder.get());
    EXPECT_EQ(info->numGuides(), 3u);
    EXPECT_EQ(info->guideAtIndex(2), ids[2]);
    EXPECT_EQ(info->guideIndex(ids[1]), 1);
    EXPECT_EQ(info->guideIndex(c->getID()), -1);
}
