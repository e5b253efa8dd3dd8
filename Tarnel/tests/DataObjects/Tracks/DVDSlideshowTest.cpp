// Slideshows on a real NTSC disc: slides added, moved, timed and deleted with their markers, the
// four audio modes (fitting on whole frames, looping with fabricated copies, a clip per slide),
// the 99-slide limit, the two-frame rule of a slide's audio clip, conversion to a track, and undo
// of a random edit sequence.
#include "../BuilderTestSupport.h"
#include "ClipTestSupport.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDPictureAsset.h"
#include "CoreUtils/QAVThemes/QAVTransitionManager.h"
#include "DataObjects/Menus/DVDMenuTransition.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "Runtime/NotificationCenter.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDMarkerArray.h"
#include "DataObjects/Tracks/DVDSlideTransitionPlayed.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/Tracks/DVDTrackArray.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <QProcess>
#include <QTemporaryDir>

#include <random>

namespace {
constexpr uint64_t kNTSCSecond = 27027000;
constexpr uint64_t kNTSCFrame = 900900;

uint64_t slideTransitionStart(const DVDClip* slide)
{
    const auto* t = dynamic_cast<const DVDTransition*>(slide->getChildObj(slide->findChildByName("Transition")));
    return t ? t->getStartTime() : 0;
}

uint64_t roundUpTo(uint64_t d, uint64_t frame)
{
    return d % frame ? d + frame - d % frame : d;
}

struct SlideshowFixture : DiscFixture {
    SlideshowFixture()
    {
        ui = std::make_unique<MethodsFromInterfaceLayer>(*project);
        DVDDiskInterface(*project).setNTSC(1);
        auto* folder = dynamic_cast<DVDTrackArray*>(disk->getDVDSlideShowArray());
        show = dynamic_cast<DVDTrack*>(project->getObjectByID(ui->sendAddSlideShowChild(folder->getID())));
        show->createEmptyStreamsFor();
        Platform::EndOfTurnQueue::instance().drain();
        undo->removeAllActions();
        slideLength = uint64_t(VEZIUserPreferences().getSlideLength()) * kNTSCSecond;
    }
    std::shared_ptr<StandInAsset> asset(int32_t kind, int32_t format, uint64_t duration)
    {
        const QString path = dir.filePath(QStringLiteral("asset%1.media").arg(++assets));
        auto a = StandInAsset::make(project.get(), project->getMainAssetArray(), path, kind, format, duration);
        static_cast<TarnelobjectArray*>(project->getMainAssetArray())->addCreatedChild(a);
        return a;
    }
    std::shared_ptr<StandInAsset> picture()
    {
        return asset(DVDAsset::eASSETTYPE_PICTURE, DVDAsset::eASSETFORMAT_PICTURE_BMP, 0);
    }
    std::shared_ptr<StandInAsset> audio(uint64_t seconds)
    {
        return asset(DVDAsset::eASSETTYPE_AUDIO, DVDAsset::eASSETFORMAT_AUDIO_AC3, seconds * kNTSCSecond);
    }
    DVDStream* slides() const { return show->getFirstVideoStream(); }
    DVDStream* sound() const { return show->getFirstAudioStream(); }
    // n slides appended, each its own turn.
    void addSlides(uint32_t n)
    {
        auto p = picture();
        for (uint32_t i = 0; i < n; ++i) {
            ASSERT_TRUE(show->newSlideshowClipWithAsset(p.get(), slides()->getLength())) << i;
            Platform::EndOfTurnQueue::instance().drain();
        }
    }
    // Audio added by the interface layer's message at the end of the slideshow's audio.
    DVDClip* addAudio(const DVDAsset* a)
    {
        DVDClip* c = show->newSlideshowAudioClipWithAudioAsset(a, -1);
        Platform::EndOfTurnQueue::instance().drain();
        return c;
    }
    static std::vector<uint64_t> starts(const DVDStream* s)
    {
        std::vector<uint64_t> out;
        for (uint32_t i = 0; i < s->numberOfClips(); ++i)
            out.push_back(s->getClip(i)->getStartTime());
        return out;
    }
    std::vector<uint64_t> markerTimes() const
    {
        std::vector<uint64_t> out;
        for (uint32_t i = 0; i < show->getNumMarkers(); ++i)
            out.push_back(show->markerAtIndex(i)->getTimePosition());
        return out;
    }
    // Every slide starts a chapter marker, and only those markers are there.
    ::testing::AssertionResult markersFollowSlides() const
    {
        if (markerTimes() != starts(slides()))
            return ::testing::AssertionFailure() << "marker times differ from slide starts";
        for (uint32_t i = 0; i < show->getNumMarkers(); ++i)
            if (!show->markerAtIndex(i)->isChapter())
                return ::testing::AssertionFailure() << "marker " << i << " is no chapter";
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<MethodsFromInterfaceLayer> ui;
    DVDTrack* show = nullptr;
    uint64_t slideLength = 0;
    QTemporaryDir dir;
    int assets = 0;
};
} // namespace

TEST(DVDSlideshow, SlidesLieEndToEndWithAChapterMarkerEach)
{
    SlideshowFixture f;
    f.addSlides(3);
    ASSERT_EQ(f.slides()->numberOfClips(), 3u);
    EXPECT_EQ(f.starts(f.slides()), (std::vector<uint64_t>{0, f.slideLength, 2 * f.slideLength}));
    EXPECT_TRUE(f.markersFollowSlides());
    // Each marker carries its slide's name, which is the asset's.
    EXPECT_EQ(f.show->markerAtIndex(1)->getName(), f.slides()->getClip(1)->getName());

    // A slide with manual advance pauses for ever; the others do not.
    const bool pause = true;
    DVDClip* paused = f.show->newSlideshowClipWithAsset(f.picture().get(), f.slides()->getLength(), &pause);
    ASSERT_TRUE(paused);
    EXPECT_TRUE(f.show->getPauseForSlide(paused));
    EXPECT_FALSE(f.show->getPauseForSlide(f.slides()->getClip(0)));
    f.show->setPauseForSlide(true, f.slides()->getClip(0));
    EXPECT_TRUE(f.show->getPauseForSlide(f.slides()->getClip(0)));

    // A slide inserted at the start pushes the others later; the markers follow.
    ASSERT_TRUE(f.show->newSlideshowClipWithAsset(f.picture().get(), 0));
    EXPECT_EQ(f.slides()->numberOfClips(), 5u);
    EXPECT_EQ(f.slides()->getLength(), 5 * f.slideLength);
    EXPECT_TRUE(f.markersFollowSlides());
}

TEST(DVDSlideshow, ARefusedSlideChangesNothing)
{
    SlideshowFixture f;
    f.addSlides(2);
    const auto before = savedText(f.show->saveToDictionary());
    // The slide folder takes no audio: the add is refused and no marker appears at 0.
    auto m = DVDMessage::createDVDMessage(DVDTrack::kAddSlideMessage, 0, f.show->getID());
    m->appendUInt64Value(f.audio(3)->getID());
    m->appendUInt64Value(0);
    EXPECT_FALSE(f.project->getDataDispatcher()->sendMessage(m.get()));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(savedText(f.show->saveToDictionary()), before);
    // Slideshow edits on a track are refused the same way.
    auto* tracks = dynamic_cast<DVDTrackArray*>(f.disk->getDVDTrackArray());
    auto* track = dynamic_cast<DVDTrack*>(f.project->getObjectByID(f.ui->sendAddChild(tracks->getID())));
    ASSERT_TRUE(track);
    EXPECT_FALSE(track->newSlideshowClipWithAsset(f.picture().get(), 0));
    EXPECT_FALSE(track->fitSlideshowVideoStreamToAudio());
}

TEST(DVDSlideshow, TheHundredthSlideIsRefusedUntilOneGoes)
{
    SlideshowFixture f;
    f.addSlides(99);
    ASSERT_EQ(f.show->getNumChapters(), 99u);
    EXPECT_FALSE(f.show->newSlideshowClipWithAsset(f.picture().get(), f.slides()->getLength()));
    EXPECT_EQ(f.slides()->numberOfClips(), 99u);
    ASSERT_TRUE(f.show->deleteSlideshowClipWithClipIndex(50));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.slides()->numberOfClips(), 98u);
    EXPECT_TRUE(f.markersFollowSlides());
    EXPECT_TRUE(f.show->newSlideshowClipWithAsset(f.picture().get(), f.slides()->getLength()));
}

TEST(DVDSlideshow, DurationsAreRoundedUpToWholeFrames)
{
    SlideshowFixture f;
    f.addSlides(3);
    DVDClip* middle = f.slides()->getClip(1);
    ASSERT_TRUE(f.show->changeSlideshowClipDurationWithClip(middle, 3 * kNTSCSecond + 1));
    EXPECT_EQ(middle->getDurationForInterface(), 3 * kNTSCSecond + kNTSCFrame);
    EXPECT_EQ(f.slides()->getClip(2)->getStartTime(), f.slideLength + 3 * kNTSCSecond + kNTSCFrame);
    EXPECT_TRUE(f.markersFollowSlides());
    // Below the shortest still the minimum is sent.
    ASSERT_TRUE(f.show->changeSlideshowClipDurationWithClip(middle, 1));
    EXPECT_EQ(middle->getDurationForInterface(), roundUpTo(middle->minDurationForMedia(), kNTSCFrame));
}

TEST(DVDSlideshow, TenSlidesFitSixtyOneSecondsOfAudioOnWholeFrames)
{
    SlideshowFixture f;
    f.addSlides(10);
    ASSERT_TRUE(f.show->setAudioMode(DVDTrack::kFitToAudio));
    ASSERT_TRUE(f.addAudio(f.audio(61).get()));
    const uint64_t audio = f.sound()->getLength();
    ASSERT_EQ(audio, 61 * kNTSCSecond);
    uint64_t sum = 0, shortest = ~uint64_t(0), longest = 0;
    for (uint32_t i = 0; i < 10; ++i) {
        const uint64_t d = f.slides()->getClip(i)->getDurationForInterface();
        EXPECT_EQ(d % kNTSCFrame, 0u) << i;
        sum += d;
        shortest = std::min(shortest, d);
        longest = std::max(longest, d);
    }
    EXPECT_LE(longest - shortest, kNTSCFrame);
    EXPECT_EQ(sum, f.slides()->getLength());
    EXPECT_LE(sum, audio);
    EXPECT_LT(audio - sum, kNTSCFrame);
    EXPECT_TRUE(f.markersFollowSlides());

    // A deleted slide leaves the others sharing the same audio.
    ASSERT_TRUE(f.show->deleteSlideshowClipWithClipIndex(3));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.slides()->numberOfClips(), 9u);
    EXPECT_LE(audio - f.slides()->getLength(), kNTSCFrame);
    EXPECT_TRUE(f.markersFollowSlides());
}

TEST(DVDSlideshow, LoopedAudioIsRepeatedUnderTheSlides)
{
    SlideshowFixture f;
    f.addSlides(5); // 25 s with the default 5 s slides
    ASSERT_EQ(f.slideLength, 5 * kNTSCSecond) << "the tests assume the default slide length";
    ASSERT_TRUE(f.show->setAudioMode(DVDTrack::kLoopAudio));
    ASSERT_TRUE(f.addAudio(f.audio(10).get()));
    EXPECT_EQ(f.starts(f.sound()), (std::vector<uint64_t>{0, 10 * kNTSCSecond, 20 * kNTSCSecond}));
    EXPECT_EQ(f.show->getNumSlideshowAudioClips(), 1u);

    // Slides shortened to 15 s in all: the copies go, one comes back at 10 s.
    std::vector<DVDOID> ids;
    for (uint32_t i = 0; i < 5; ++i)
        ids.push_back(f.slides()->getClip(i)->getID());
    ASSERT_TRUE(f.show->changeSlideshowClipDurationsWithClipArray(ids, 3 * kNTSCSecond));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.slides()->getLength(), 15 * kNTSCSecond);
    EXPECT_EQ(f.starts(f.sound()), (std::vector<uint64_t>{0, 10 * kNTSCSecond}));
    EXPECT_TRUE(f.markersFollowSlides());

    // Slides exactly as long as the user's audio: nothing changes, copies included.
    ASSERT_TRUE(f.show->changeSlideshowClipDurationsWithClipArray(ids, 2 * kNTSCSecond));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.slides()->getLength(), 10 * kNTSCSecond);
    EXPECT_EQ(f.sound()->numberOfClips(), 2u);

    // Deleting the user's clip takes its repeats with it.
    ASSERT_TRUE(f.show->deleteSlideshowAudioClipWithClipIndex(0));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.sound()->numberOfClips(), 0u);
}

TEST(DVDSlideshow, AClipPerSlideMovesWithItsSlide)
{
    SlideshowFixture f;
    ASSERT_EQ(f.show->getAudioMode(), DVDTrack::kAudioClipPerSlide);
    f.addSlides(3);
    DVDOID own = 0;
    ASSERT_TRUE(f.show->associateAudioClipWithSlideshowClipWithVideoClip(f.slides()->getClip(1), f.audio(7).get(), &own));
    Platform::EndOfTurnQueue::instance().drain();
    // The slide takes its audio's length, rounded up to a frame; the later slide follows.
    EXPECT_EQ(f.slides()->getClip(1)->getDurationForInterface(), roundUpTo(7 * kNTSCSecond, kNTSCFrame));
    ASSERT_TRUE(isValidOID(own));
    EXPECT_TRUE(f.show->hasAudioAtSlideshowClipWithVideoClip(f.slides()->getClip(1)));
    EXPECT_FALSE(f.show->hasAudioAtSlideshowClipWithVideoClip(f.slides()->getClip(0)));
    EXPECT_TRUE(f.markersFollowSlides());

    // A slide added in front moves the audio later by its length.
    const uint64_t audioStart = f.sound()->getClip(0)->getStartTime();
    ASSERT_TRUE(f.show->newSlideshowClipWithAsset(f.picture().get(), 0));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.sound()->getClip(0)->getStartTime(), audioStart + f.slideLength);
    EXPECT_EQ(f.sound()->getClip(0)->getStartTime(), f.slides()->getClip(2)->getStartTime());

    // Deleting the slide deletes its own audio clip.
    ASSERT_TRUE(f.show->deleteSlideshowClipWithClipIndex(2));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.sound()->numberOfClips(), 0u);
    EXPECT_EQ(f.slides()->numberOfClips(), 3u);
    EXPECT_TRUE(f.markersFollowSlides());
}

TEST(DVDSlideshow, ASlidesAudioClipStartsWithinTwoFrames)
{
    SlideshowFixture f;
    f.addSlides(2);
    const uint64_t second = f.slides()->getClip(1)->getStartTime();
    const DVDOID a = f.audio(1)->getID();
    const struct {
        uint32_t slide;
        uint64_t audioStart;
        bool belongs;
    } cases[] = {
        {1, second + kNTSCFrame, true},      {1, second - kNTSCFrame, true},  {1, second + 2 * kNTSCFrame, false},
        {1, second - 2 * kNTSCFrame, false}, {1, second, true},              {0, kNTSCFrame, false},
        {0, 0, true},
    };
    for (const auto& c : cases) {
        DVDClipArray* clips = f.sound()->getClipFolder();
        while (clips->getNumChildren() > 0)
            clips->removeChildAtPos(0);
        auto m = DVDMessage::createDVDMessage(eMESSAGE_ADD_CLIP, 0, clips->getID());
        m->appendUInt64Value(a);
        m->appendUInt64Value(c.audioStart);
        f.project->getDataDispatcher()->sendMessage(m.get());
        ASSERT_EQ(clips->getNumChildren(), 1u);
        const DVDClip* slide = f.slides()->getClip(c.slide);
        EXPECT_EQ(f.show->_getAudioClipIndexAtSlideshowClip(f.show->getID(), slide->getID(), nullptr),
                  c.belongs ? 0 : -1)
            << "slide " << c.slide << " audio at " << c.audioStart;
    }
}

TEST(DVDSlideshow, AudioModeFromTheDurationOptions)
{
    SlideshowFixture f;
    f.addSlides(2);
    DVDClip* first = f.slides()->getClip(0);
    ASSERT_TRUE(f.show->changeSlideshowClipDurationWithClip(first, 3 * kNTSCSecond));
    // Normal to loop keeps the durations.
    f.show->setAudioMode(DVDTrack::kNormalAudio);
    f.show->setSlideshowAudioModeFromDurationOptions(DVDTrack::kLoopAudio, nullptr);
    EXPECT_EQ(f.show->getAudioMode(), DVDTrack::kLoopAudio);
    EXPECT_EQ(first->getDurationForInterface(), 3 * kNTSCSecond);
    // Loop without an overall audio file ends with a clip per slide and default durations.
    f.show->setSlideshowAudioModeFromDurationOptions(DVDTrack::kFitToAudio, nullptr);
    EXPECT_EQ(f.show->getAudioMode(), DVDTrack::kAudioClipPerSlide);
    EXPECT_EQ(first->getDurationForInterface(), f.slideLength);
    // Fit to normal resets the durations.
    f.show->setAudioMode(DVDTrack::kFitToAudio);
    f.show->changeSlideshowClipDurationWithClip(first, 3 * kNTSCSecond);
    f.show->setSlideshowAudioModeFromDurationOptions(DVDTrack::kNormalAudio, nullptr);
    EXPECT_EQ(f.show->getAudioMode(), DVDTrack::kNormalAudio);
    EXPECT_EQ(first->getDurationForInterface(), f.slideLength);
}

TEST(DVDSlideshow, MovingASlideReordersSlidesAndMarkers)
{
    SlideshowFixture f;
    f.show->setAudioMode(DVDTrack::kNormalAudio);
    f.addSlides(3);
    DVDClip* firstSlide = f.slides()->getClip(0);
    ASSERT_TRUE(f.show->moveSlideshowClipWithClip(firstSlide, 2 * f.slideLength + f.slideLength / 2));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.slides()->getClip(2), firstSlide);
    EXPECT_EQ(f.starts(f.slides()), (std::vector<uint64_t>{0, f.slideLength, 2 * f.slideLength}));
    EXPECT_TRUE(f.markersFollowSlides());
}

TEST(DVDSlideshow, RandomEditsUndoneGiveBackTheFirstState)
{
    SlideshowFixture f;
    f.show->setAudioMode(DVDTrack::kLoopAudio);
    Platform::EndOfTurnQueue::instance().drain();
    f.addAudio(f.audio(12).get());
    f.addSlides(4);
    f.undo->removeAllActions();
    const std::string first = savedText(f.show->saveToDictionary());

    std::mt19937 random(55);
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    auto pictures = f.picture();
    for (int step = 0; step < 40; ++step) {
        const uint32_t n = f.slides()->numberOfClips();
        switch (pick(4)) {
        case 0:
            f.show->newSlideshowClipWithAsset(pictures.get(), n ? f.slides()->getClip(pick(n))->getStartTime() : 0);
            break;
        case 1:
            if (n > 1)
                f.show->moveSlideshowClipWithClip(f.slides()->getClip(pick(n)), uint64_t(pick(30)) * kNTSCSecond);
            break;
        case 2:
            if (n > 1)
                f.show->deleteSlideshowClipWithClipIndex(pick(n));
            break;
        default:
            if (n > 0)
                f.show->changeSlideshowClipDurationWithClip(f.slides()->getClip(pick(n)),
                                                            uint64_t(1 + pick(8)) * kNTSCSecond);
            break;
        }
        Platform::EndOfTurnQueue::instance().drain();
        ASSERT_TRUE(f.markersFollowSlides()) << "step " << step;
    }
    ASSERT_NE(savedText(f.show->saveToDictionary()), first);
    while (f.undo->canUndo()) {
        f.undo->undo();
        Platform::EndOfTurnQueue::instance().drain();
    }
    EXPECT_EQ(savedText(f.show->saveToDictionary()), first);
}

namespace {
// A one-colour still made by ffmpeg, imported as a picture asset.
DVDAsset* importStill(SlideshowFixture& f, int n)
{
    const QString path = f.dir.filePath(QStringLiteral("still%1.png").arg(n));
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                            QStringLiteral("color=c=0x%1:size=720x480").arg(0x203040 + n * 0x101010, 6, 16, QChar('0')),
                            "-frames:v", "1", path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return nullptr;
    auto* folder = dynamic_cast<DVDAssetArray*>(f.project->getMainAssetArray());
    auto asset = DVDPictureAsset::createAsset(f.project.get(), folder, path);
    if (!asset)
        return nullptr;
    folder->addCreatedChild(asset);
    return asset.get();
}
} // namespace

TEST(DVDSlideshow, StillsFromFilesBuiltReorderedFittedAndConvertedUndoToTheStart)
{
    SlideshowFixture f;
    std::vector<DVDAsset*> stills;
    for (int i = 0; i < 4; ++i) {
        stills.push_back(importStill(f, i));
        ASSERT_TRUE(stills.back()) << "ffmpeg still " << i;
    }
    // Two slides to begin with: a marker folder that drops below two markers keeps its duration.
    for (DVDAsset* still : {stills[0], stills[1]}) {
        ASSERT_TRUE(f.show->newSlideshowClipWithAsset(still, f.slides()->getLength()));
        Platform::EndOfTurnQueue::instance().drain();
    }
    f.undo->removeAllActions();
    const std::string first = savedText(f.disk->saveToDictionary());

    for (DVDAsset* still : {stills[2], stills[3]}) {
        ASSERT_TRUE(f.show->newSlideshowClipWithAsset(still, f.slides()->getLength()));
        Platform::EndOfTurnQueue::instance().drain();
    }
    EXPECT_EQ(f.slides()->getClip(0)->getClipType(), eCLIPTYPE_STILL);
    EXPECT_EQ(f.show->markerAtIndex(2)->getName(), f.ui->getPropertyName(stills[2]->getID()));
    // Reordered, fitted to audio.
    ASSERT_TRUE(f.show->moveSlideshowClipWithClip(f.slides()->getClip(0), f.slides()->getLength() - 1));
    Platform::EndOfTurnQueue::instance().drain();
    f.show->setAudioMode(DVDTrack::kFitToAudio);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_TRUE(f.addAudio(f.audio(30).get()));
    EXPECT_TRUE(f.markersFollowSlides());
    const std::vector<uint64_t> markers = f.markerTimes();
    std::vector<QString> names;
    for (uint32_t i = 0; i < f.show->getNumMarkers(); ++i)
        names.push_back(f.show->markerAtIndex(i)->getName());

    // Converted: a track in the track folder with the same markers.
    f.show->transformSlideshowTo();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_FALSE(f.show->isSlideshow());
    EXPECT_EQ(f.show->getParent(), f.disk->getDVDTrackArray());
    EXPECT_EQ(f.markerTimes(), markers);
    for (uint32_t i = 0; i < f.show->getNumMarkers(); ++i)
        EXPECT_EQ(f.show->markerAtIndex(i)->getName(), names[i]);

    while (f.undo->canUndo()) {
        f.undo->undo();
        Platform::EndOfTurnQueue::instance().drain();
    }
    EXPECT_EQ(savedText(f.disk->saveToDictionary()), first);
}

TEST(DVDSlideshow, TransitionCellMarkersSitWhereTransitionsStart)
{
    SlideshowFixture f;
    f.show->setAudioMode(DVDTrack::kNormalAudio);
    f.addSlides(3);
    DVDClip* middle = f.slides()->getClip(1);
    // Switching the slide's transition on sets its cell marker; switching it off takes it away.
    ASSERT_TRUE(f.ui->setSingleChoiceProperty(middle->getID(), "TransitionMode", DVDVideoClip::kOwnTransition));
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_TRUE(f.show->cellMarkerAtTransitionForSlide(middle));
    ASSERT_TRUE(f.ui->setSingleChoiceProperty(middle->getID(), "TransitionMode", DVDVideoClip::kTransitionOff));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.show->getNumMarkers(), 3u);
    ASSERT_TRUE(f.ui->setSingleChoiceProperty(middle->getID(), "TransitionMode", DVDVideoClip::kOwnTransition));
    Platform::EndOfTurnQueue::instance().drain();
    const DVDMarker* cell = f.show->cellMarkerAtTransitionForSlide(middle);
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->isChapter());
    EXPECT_GT(cell->getTimePosition(), middle->getStartTime());
    EXPECT_LT(cell->getTimePosition(), middle->getEndTime());
    EXPECT_TRUE(cell->getName().endsWith(middle->getName()));
    // A slide without an active transition has none.
    EXPECT_FALSE(f.show->cellMarkerAtTransitionForSlide(f.slides()->getClip(0)));

    // A stray cell inside a slide without transition goes; the transition's cell stays.
    auto m = DVDMessage::createDVDMessage(eMESSAGE_ADD_CHILD, 0, f.show->getMarkers()->getID());
    m->appendUInt64Value(f.slideLength / 2);
    m->appendBitsetValue(DVDBitset::createDVDBitsetWithBits(1u << DVDMarker::kCellBit));
    f.project->getDataDispatcher()->sendMessage(m.get());
    ASSERT_EQ(f.show->getNumMarkers(), 5u);
    f.show->removeRedundantCellMarkersInSlideshow();
    EXPECT_EQ(f.show->getNumMarkers(), 4u);
    EXPECT_EQ(f.show->cellMarkerAtTransitionForSlide(middle), cell);

    // Moving the slide carries its transition's cell along.
    ASSERT_TRUE(f.show->moveSlideshowClipWithClip(middle, 0));
    Platform::EndOfTurnQueue::instance().drain();
    const DVDMarker* moved = f.show->cellMarkerAtTransitionForSlide(middle);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->getTimePosition(), slideTransitionStart(middle));
}

TEST(DVDSlideshow, TransitionCellMarkersLieOnTheStreamsSnapPointsWhetherFollowedOrOwn)
{
    SlideshowFixture f;
    f.show->setAudioMode(DVDTrack::kNormalAudio);
    // The slideshow's transition is on before the slides come, so each new slide follows it.
    ASSERT_TRUE(f.show->setTransitionMode(DVDTrack::kStillTransition));
    Platform::EndOfTurnQueue::instance().drain();
    f.addSlides(3);
    // Each slide's transition cell sits where its transition starts, and the stream snaps a time
    // there to itself: the build finds a picture starting at the marker.
    const auto cellsOnSnapPoints = [&](const char* what) {
        SCOPED_TRACE(what);
        for (uint32_t i = 0; i < f.slides()->numberOfClips(); ++i) {
            const DVDClip* slide = f.slides()->getClip(i);
            const std::optional<uint64_t> start = DVDPlayedSlideTransitionStart(slide);
            ASSERT_TRUE(start) << i;
            EXPECT_GT(*start, slide->getStartTime()) << i;
            EXPECT_LT(*start, slide->getEndTime()) << i;
            const DVDMarker* cell = f.show->cellMarkerAtTransitionForSlide(slide);
            ASSERT_TRUE(cell) << i;
            EXPECT_EQ(cell->getTimePosition(), *start) << i;
            uint64_t t = *start;
            f.slides()->getGOPAdjustedSCRWithTime(&t, 0, false);
            EXPECT_EQ(t, *start) << i;
            // From just before it, forward snapping reaches it (the last slide snaps to its start).
            uint64_t before = *start - kNTSCFrame;
            f.slides()->getGOPAdjustedSCRWithTime(&before, 1, false);
            if (i + 1 < f.slides()->numberOfClips())
                EXPECT_EQ(before, *start) << i;
        }
    };
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_EQ(f.slides()->getClip(i)->getSlideTransitionMode(), DVDVideoClip::kSameAsParentTransition) << i;
    cellsOnSnapPoints("all follow the slideshow");

    DVDClip* middle = f.slides()->getClip(1);
    ASSERT_TRUE(f.ui->setSingleChoiceProperty(middle->getID(), "TransitionMode", DVDVideoClip::kOwnTransition));
    Platform::EndOfTurnQueue::instance().drain();
    cellsOnSnapPoints("the middle one has its own");

    // Switched off: neither a transition start nor a snap point inside the slide.
    ASSERT_TRUE(f.ui->setSingleChoiceProperty(middle->getID(), "TransitionMode", DVDVideoClip::kTransitionOff));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_FALSE(DVDPlayedSlideTransitionStart(middle));
    EXPECT_FALSE(f.show->cellMarkerAtTransitionForSlide(middle));
    uint64_t inside = middle->getEndTime() - kNTSCFrame;
    f.slides()->getGOPAdjustedSCRWithTime(&inside, 0, false);
    EXPECT_EQ(inside, middle->getEndTime());
    // The slideshow's transition switched off: the slides that followed it play none.
    ASSERT_TRUE(f.show->setTransitionMode(0));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_FALSE(DVDPlayedSlideTransitionStart(f.slides()->getClip(0)));
}

TEST(DVDSlideshow, AnAudioClipOfAnotherLengthRefitsTheSlides)
{
    SlideshowFixture f;
    f.addSlides(4);
    f.show->setAudioMode(DVDTrack::kFitToAudio);
    DVDClip* audio = f.addAudio(f.audio(20).get());
    ASSERT_TRUE(audio);
    EXPECT_LE(20 * kNTSCSecond - f.slides()->getLength(), kNTSCFrame);
    // The audio clip trimmed to 12 s: the observer fits the slides again.
    ASSERT_TRUE(audio->trimEndWithNewEnd(12 * kNTSCSecond));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_LE(f.slides()->getLength(), 12 * kNTSCSecond);
    EXPECT_LT(12 * kNTSCSecond - f.slides()->getLength(), kNTSCFrame);
    EXPECT_TRUE(f.markersFollowSlides());
}

TEST(DVDSlideshow, MarkersFollowSlidesRetimedForAnotherVideoStandard)
{
    SlideshowFixture f;
    f.show->setAudioMode(DVDTrack::kNormalAudio);
    f.addSlides(3);
    ASSERT_TRUE(f.show->changeSlideshowClipDurationWithClip(f.slides()->getClip(0), 2 * kNTSCSecond + 7 * kNTSCFrame));
    Platform::EndOfTurnQueue::instance().drain();
    const uint64_t before = f.slides()->getClip(1)->getStartTime();
    ASSERT_TRUE(DVDDiskInterface(*f.project).setNTSC(0));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_NE(f.slides()->getClip(1)->getStartTime(), before);
    EXPECT_TRUE(f.markersFollowSlides());
}

TEST(DVDSlideshow, ChoosingFitOrLoopLaysTheSlideshowOutAgain)
{
    SlideshowFixture f;
    f.show->setAudioMode(DVDTrack::kNormalAudio);
    f.addSlides(4);
    ASSERT_TRUE(f.addAudio(f.audio(12).get()));
    ASSERT_EQ(f.slides()->getLength(), 4 * f.slideLength);
    // The mode written as a plain property change fits the slides to the audio.
    ASSERT_TRUE(f.ui->setSingleChoiceProperty(f.show->getID(), "SlideshowAudioMode", DVDTrack::kFitToAudio));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_LE(f.slides()->getLength(), 12 * kNTSCSecond);
    EXPECT_LT(12 * kNTSCSecond - f.slides()->getLength(), kNTSCFrame);
    EXPECT_TRUE(f.markersFollowSlides());
    // Undo gives the slides their lengths back.
    f.undoLastTurn();
    EXPECT_EQ(f.show->getAudioMode(), DVDTrack::kNormalAudio);
    EXPECT_EQ(f.slides()->getLength(), 4 * f.slideLength);
}

TEST(DVDSlideshow, SlidesTooShortForATransitionType)
{
    SlideshowFixture f;
    f.show->setAudioMode(DVDTrack::kNormalAudio);
    f.addSlides(3);
    // Dissolve needs its minimum and the minimum VOBU time: 0.5 s + 15 frames = 1 s on NTSC.
    const double minimum = QAVTransitionManager::sharedInstance()
                               .transitionInfoDictionaryForKey("Dissolve")
                               .value("Duration")
                               .toMap()
                               .value("Min")
                               .toDouble();
    const uint64_t least = uint64_t(minimum * double(kNTSCSecond)) + 15 * kNTSCFrame;
    const uint64_t lengths[3] = {least - 2 * kNTSCFrame, least, least + 30 * kNTSCFrame};
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(f.show->changeSlideshowClipDurationWithClip(f.slides()->getClip(i), lengths[i]));
        Platform::EndOfTurnQueue::instance().drain();
        ASSERT_EQ(f.slides()->getClip(i)->getDurationForInterface(), lengths[i]) << i;
    }
    EXPECT_EQ(f.show->getNumClipsWithTooShortForTransitionType("Dissolve"), 1);
    EXPECT_EQ(f.show->getNumClipsInClipIndexArray({1, 2}, "Dissolve"), 0);
    EXPECT_EQ(f.show->getNumClipsInClipIndexArray({0, 7}, "Dissolve"), 1); // 7 names no slide
    // A slide whose transition is switched off is not counted when only slides following the
    // slideshow's transition are asked for.
    ASSERT_TRUE(f.ui->setSingleChoiceProperty(f.slides()->getClip(0)->getID(), "TransitionMode",
                                              DVDVideoClip::kTransitionOff));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.show->getNumClipsWithTooShortForTransitionType("Dissolve", true), 0);
    EXPECT_EQ(f.show->getNumClipsWithTooShortForTransitionType("Dissolve", false), 1);
    // Taking a transition of its own lengthens the slide to what that transition needs.
    ASSERT_TRUE(f.ui->setSingleChoiceProperty(f.slides()->getClip(0)->getID(), "TransitionMode",
                                              DVDVideoClip::kOwnTransition));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_GE(f.slides()->getClip(0)->getDurationForInterface(), least);
    EXPECT_EQ(f.show->getNumClipsWithTooShortForTransitionType("Dissolve", false), 0);
}

TEST(DVDSlideshow, ASlidesNewLengthShortensTheStillTransitionToFit)
{
    SlideshowFixture f;
    f.show->setAudioMode(DVDTrack::kNormalAudio);
    f.addSlides(2);
    DVDSlideTransition* transition = f.show->getTransition();
    ASSERT_TRUE(transition);
    const uint64_t minVOBU = 15 * kNTSCFrame;
    uint64_t minimum = 0;
    transition->getDurationBoundaries(&minimum, nullptr, nullptr);
    const DVDClip* slide = f.slides()->getClip(0);
    const auto announce = [&](uint64_t length) {
        auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, 0, slide->getID());
        m->appendUInt32Value(0);
        m->appendUInt64Value(length);
        Platform::NotificationCenter::defaultCenter().postNotification("QAVClipDurationChangedNotification", m.get());
    };
    struct Case {
        const char* what;
        uint64_t mode;
        uint64_t length;
        uint64_t expected;
    };
    const uint64_t stored = 4 * kNTSCSecond;
    const Case cases[] = {
        {"fits already", DVDTrack::kStillTransition, 5 * kNTSCSecond, stored},
        {"shortened to the slide less the VOBU time", DVDTrack::kStillTransition, 3 * kNTSCSecond,
         3 * kNTSCSecond - minVOBU},
        {"even the minimum does not fit", DVDTrack::kStillTransition, minimum + minVOBU - kNTSCFrame, stored},
        {"no still transition", 0, 3 * kNTSCSecond, stored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(f.show->setTransitionMode(c.mode));
        ASSERT_TRUE(f.ui->setUInt64Property(transition->getID(), "TransitionDuration", stored));
        announce(c.length);
        EXPECT_EQ(transition->getDuration(), c.expected);
    }
}

TEST(DVDSlideshow, ANewTrackTransitionLengthensSlidesTooShortForIt)
{
    SlideshowFixture f;
    f.show->setAudioMode(DVDTrack::kNormalAudio);
    f.addSlides(3);
    ASSERT_TRUE(f.show->changeSlideshowClipDurationWithClip(f.slides()->getClip(1), 20 * kNTSCFrame));
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(f.slides()->getClip(1)->getDurationForInterface(), 20 * kNTSCFrame);
    ASSERT_TRUE(f.show->setTransitionMode(DVDTrack::kStillTransition));
    DVDSlideTransition* transition = f.show->getTransition();
    ASSERT_TRUE(transition);
    // The type changes to Dissolve: 15 frames of VOBU time and its 0.5 s minimum make 1 s.
    transition->setParameters(QAVTransitionManager::sharedInstance().transitionInfoDictionaryForKey("Dissolve"));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.slides()->getClip(1)->getDurationForInterface(), kNTSCSecond);
    EXPECT_EQ(f.slides()->getClip(2)->getStartTime(), f.slideLength + kNTSCSecond);
    EXPECT_EQ(f.slides()->getClip(0)->getDurationForInterface(), f.slideLength);
    // Nothing changes while the track has no still transition.
    ASSERT_TRUE(f.show->setTransitionMode(0));
    ASSERT_TRUE(f.show->changeSlideshowClipDurationWithClip(f.slides()->getClip(1), 20 * kNTSCFrame));
    transition->setParameters(QAVTransitionManager::sharedInstance().transitionInfoDictionaryForKey("Dissolve"));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(f.slides()->getClip(1)->getDurationForInterface(), 20 * kNTSCFrame);
}

TEST(DVDSlideshow, MarkersFollowTheSlidesAfterASlideGrowsForItsTransition)
{
    SlideshowFixture f;
    f.show->setAudioMode(DVDTrack::kNormalAudio);
    f.addSlides(3);
    ASSERT_EQ(f.slideLength, 5 * kNTSCSecond);
    DVDClip* middle = f.slides()->getClip(1);
    // The middle slide's own transition needs 9 s: taking it lengthens the slide to 9 s and the
    // 15 frames of minimum VOBU time, and the third slide moves along.
    auto* own = dynamic_cast<DVDTransition*>(middle->getChildObj(middle->findChildByName("Transition")));
    ASSERT_TRUE(own);
    own->setParameters({{"InternalName", "Dissolve"},
                        {"Duration", QVariantMap{{"Min", 9.0}, {"Max", 10.0}, {"Default", 9.0}}}});
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_TRUE(f.ui->setSingleChoiceProperty(middle->getID(), "TransitionMode", DVDVideoClip::kOwnTransition));
    Platform::EndOfTurnQueue::instance().drain();
    const uint64_t third = 5 * kNTSCSecond + 9 * kNTSCSecond + 15 * kNTSCFrame;
    ASSERT_EQ(f.slides()->getClip(2)->getStartTime(), third);
    // Each slide keeps its chapter marker at its start; the middle one's cell sits where its
    // transition starts.
    const auto chapters = f.show->getChapterMarkerArray();
    ASSERT_EQ(chapters.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        const auto* chapter = dynamic_cast<const DVDMarker*>(f.project->getObjectPtr(chapters[i]));
        ASSERT_TRUE(chapter) << i;
        EXPECT_EQ(chapter->getTimePosition(), f.slides()->getClip(i)->getStartTime()) << i;
    }
    const DVDMarker* cell = f.show->cellMarkerAtTransitionForSlide(middle);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->getTimePosition(), slideTransitionStart(middle));
    EXPECT_LT(cell->getTimePosition(), third);
    EXPECT_EQ(f.show->getNumMarkers(), 4u);
}
