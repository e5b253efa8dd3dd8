// The track preview without a decoder or canvas: content loading, the frame tick's pacing, which
// clip, picture or rendered transition covers a time on a track, story entries and their offsets,
// the end of content, and stream choice. The track is a real one with stand-in media.
#include "../../DataObjects/ModelTestSupport.h"
#include "../../DataObjects/Tracks/TrackTestSupport.h"

#include "DVDUtils/Compositing/VEZICompositeLayerBase.h"
#include "DVDUtils/Compositing/VEZICompositorStackInfo.h"
#include "DVDUtils/Preview/VEZISubtitleEditorCompositor.h"
#include "DVDUtils/Rendering/QAViContentState.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDStory.h"
#include "DataObjects/DVDVirtualAudioAsset.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/DVDMessage.h"
#include "DVDStandard/DVDResolutionNames.h"
#include "DataObjects/Tracks/DVDTrackArray.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"

#include <gtest/gtest.h>

#include <vector>

using namespace track_test;

namespace {

constexpr uint64_t S = 27000000; // one second (the fixture's disc is PAL)
constexpr uint64_t kFrame = 1080000;

// A track of a video clip [0, 4 s), a picture [4, 8 s) whose own transition of 1 s leads into a
// second video clip [8, 12 s).
struct PreviewTrack : InterfaceFixture {
    PreviewTrack()
    {
        video = track->getVideoStream(0);
        auto movie = asset(DVDAsset::eASSETTYPE_VIDEO, DVDAsset::eASSETFORMAT_VIDEO_MPEG2, 1000 * S);
        auto still = asset(DVDAsset::eASSETTYPE_PICTURE, DVDAsset::eASSETFORMAT_PICTURE_PSD, 0);
        video->setClipPositionUpdateAllowed(false);
        add(movie->getID(), 0, 4 * S);
        add(still->getID(), 4 * S, 4 * S);
        add(movie->getID(), 8 * S, 4 * S);
        video->setClipPositionUpdateAllowed(true);
        Platform::EndOfTurnQueue::instance().drain();
        picture = video->getClip(1);
        if (auto* own = picture ? dynamic_cast<DVDTransition*>(picture->getSlideTransition()) : nullptr) {
            own->setParameters({{"InternalName", "NoSuchTransition"},
                                {"Duration", QVariantMap {{"Min", 1.0}, {"Max", 9.0}, {"Default", 1.0}}}});
            picture->setSlideTransitionMode(DVDVideoClip::kOwnTransition);
            own->setDurationForInterface(S);
            transition = own;
        }
        Platform::EndOfTurnQueue::instance().drain();
    }
    void add(DVDOID assetID, uint64_t start, uint64_t length)
    {
        auto m = DVDMessage::createDVDMessage(eMESSAGE_ADD_CLIP, 0, video->getClipFolder()->getID());
        m->appendUInt64Value(assetID);
        m->appendUInt64Value(start);
        m->appendUInt64Value(length);
        project->getDataDispatcher()->sendMessage(m.get());
    }
    DVDStream* video = nullptr;
    DVDClip* picture = nullptr;
    DVDTransition* transition = nullptr;
};

// What the preview shows at a time, as a row of the expected table.
struct Shown {
    uint64_t from;
    const char* what; // "video", "picture" or "transition"
    uint64_t switchAt;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& s)
{
    return out << "{" << s.from << " " << s.what << " until " << s.switchAt << "}";
}

const char* whatIsShown(const VEZISubtitleEditorCompositor& preview)
{
    if (preview.currentClipIsRenderedTransition())
        return "transition";
    return preview.currentClipIsPicture() ? "picture" : "video";
}

TEST(VEZISubtitleEditorCompositor, FrameTicksCatchUpWithTheDecoderThenComeOneAFrame)
{
    struct Case {
        uint64_t n;
        uint64_t frame;
        uint64_t progress;
        float seconds;
    } cases[] = {
        {0, 900900, 0, 0.0f},                  // the first tick at once
        {1, 900900, 0, 0.033f},                // one NTSC frame, in whole milliseconds
        {1, 1080000, 0, 0.040f},               // one PAL frame
        {5, 900900, 300 * 900900, 0.0f},       // started 10 s into the track: late ticks come at once
        {300, 900900, 300 * 900900, 0.0f},     // caught up
        {301, 900900, 300 * 900900, 0.033f},   // from then on one a frame
        {10, 1080000, 12 * 1080000, 0.0f},     // a tick that is behind never waits
    };
    for (const Case& c : cases)
        EXPECT_NEAR(VEZISubtitleEditorCompositor::frameTickDelay(c.n, c.frame, c.progress), c.seconds, 1e-6)
            << c.n << " " << c.frame << " " << c.progress;
}

TEST(VEZISubtitleEditorCompositor, LoadingATrackResetsTimesAndTakesItsFirstStreams)
{
    TestApplication app; // the frame tick is a timer of the main thread
    PreviewTrack f;
    ASSERT_TRUE(f.transition);
    VEZISubtitleEditorCompositor preview;
    preview.setProject(f.project.get());
    preview.setCurrentTime(5 * S, 20 * S);
    preview.setOID(f.track->getID(), 0);

    EXPECT_EQ(preview.contentState().getContentType(), 1);
    EXPECT_EQ(preview.playbackState(), 2);
    EXPECT_EQ(preview.currentTime(), 0u);
    EXPECT_EQ(preview.endTime(), DVDVisualContentInterface(*f.project).getPrimaryStreamLength(f.track->getID()));
    EXPECT_EQ(preview.endTime(), 12 * S);
    DVDTrackInterface tracks(*f.project);
    EXPECT_EQ(preview.streamInfo().m_VideoStreamID, tracks.getTrackVideoStreamID(f.track->getID(), 0));
    EXPECT_EQ(preview.streamInfo().m_AudioStreamID, tracks.getTrackAudioStreamID(f.track->getID(), 0));
    EXPECT_TRUE(preview.backgroundNeedsRedraw());
    EXPECT_EQ(preview.entityParams().mFrameDuration, kFrame);
    EXPECT_EQ(preview.layerElements().size(), 3u);

    // Nothing valid: empty content, no layers, and playing does nothing.
    preview.setOID(0, 0);
    EXPECT_EQ(preview.contentState().getContentType(), 0);
    EXPECT_EQ(preview.endTime(), VEZISubtitleEditorCompositor::kAllOnes);
    EXPECT_TRUE(preview.layerElements().empty());
    preview.playFromSCR(0);
    EXPECT_EQ(preview.playbackState(), 2);
}

TEST(VEZISubtitleEditorCompositor, PlayingATrackSwitchesClipsPicturesAndTransitionsByTheClipTimes)
{
    TestApplication app; // the frame tick is a timer of the main thread
    PreviewTrack f;
    ASSERT_TRUE(f.transition && f.picture);
    ASSERT_EQ(f.picture->getStartTime(), 4 * S);
    ASSERT_EQ(f.picture->getEndTime(), 8 * S);
    const uint64_t d = f.transition->getActualEffectiveDuration();
    ASSERT_GT(d, 0u);

    VEZISubtitleEditorCompositor preview;
    preview.setProject(f.project.get());
    preview.setOID(f.track->getID(), 0);
    preview.playFromSCR(0);
    ASSERT_TRUE(preview.isPlaying());
    EXPECT_TRUE(preview.frameTickPending());

    // Every frame of the track, as the ticks deliver them; a row whenever what is shown changes.
    std::vector<Shown> log {{0, whatIsShown(preview), preview.videoStreamSwitchTime()}};
    for (uint64_t t = kFrame; t < preview.endTime(); t += kFrame) {
        preview._updateTimeDuringPlayback(t);
        const Shown now {t, whatIsShown(preview), preview.videoStreamSwitchTime()};
        if (now.what != log.back().what || now.switchAt != log.back().switchAt)
            log.push_back(now);
    }
    // The table from the clip times: a switch at the first frame at or after each boundary.
    const auto frameAt = [](uint64_t time) { return (time + kFrame - 1) / kFrame * kFrame; };
    const std::vector<Shown> expected {
        {0, "video", 4 * S},
        {frameAt(4 * S), "picture", 8 * S - d},
        {frameAt(8 * S - d), "transition", 8 * S},
        {frameAt(8 * S), "video", 12 * S},
    };
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(preview.isPlaying());

    // The end: the time stops at the end, the still is shown and the state still reads playing.
    preview._updateTimeDuringPlayback(preview.endTime() + kFrame);
    EXPECT_EQ(preview.currentTime(), 12 * S);
    EXPECT_TRUE(preview.isPlaying());
    EXPECT_FALSE(preview.frameTickPending());

    // Pausing shows the still at the time reached; stopping as well; playing again goes on.
    preview.playFromSCR(2 * S);
    preview.pause();
    EXPECT_EQ(preview.playbackState(), 0);
    EXPECT_EQ(preview.currentTime(), 2 * S);
    EXPECT_EQ(preview.backgroundAssetStartFrame(), 2 * S);
    EXPECT_FALSE(preview.frameTickPending());
    EXPECT_TRUE(preview.setCurrentTime(6 * S));
    EXPECT_EQ(preview.playbackState(), 0);
    EXPECT_EQ(preview.backgroundAssetStartFrame(), 6 * S);
    preview.play();
    EXPECT_TRUE(preview.isPlaying());
    EXPECT_EQ(whatIsShown(preview), std::string("picture"));
    preview.stop();
    EXPECT_EQ(preview.playbackState(), 2);
}

TEST(VEZISubtitleEditorCompositor, ATracksNewResolutionRebuildsTheLayersAndPlaybackGoesOn)
{
    TestApplication app; // the frame tick is a timer of the main thread
    PreviewTrack f;
    VEZISubtitleEditorCompositor preview;
    preview.setProject(f.project.get());
    preview.setOID(f.track->getID(), 0);
    preview.playFromSCR(2 * S);
    ASSERT_TRUE(preview.isPlaying());
    preview._updateTimeDuringPlayback(3 * S);
    const auto builds = [&] { return preview.redrawCounts().layerGraphBuilds; };
    const auto settle = [] { Platform::EndOfTurnQueue::instance().drain(); };

    // A narrower picture: new layers, and playback goes on from where it was.
    uint64_t before = builds();
    ASSERT_TRUE(f.track->setResolution(DVDResolution704x576at25i));
    settle();
    EXPECT_EQ(builds(), before + 1);
    EXPECT_EQ(preview.entityParams().mSize.width, 704.0f);
    EXPECT_TRUE(preview.isPlaying());
    EXPECT_TRUE(preview.frameTickPending());
    EXPECT_EQ(preview.currentTime(), 3 * S);

    // The resolution announced again without a new size or rate keeps the layers.
    before = builds();
    auto again = DVDMessage::createDVDMessage(eMESSAGE_PROPERTY_CHANGED, f.track->getID(),
                                              DVDMakeBroadcastOID(0, kDVDModelBroadcastGroupMask));
    DVDProperty* resolution = f.track->getPropertyByNameNr(Tarnelobject::kInspectList, DVDTrack::kResolutionNr);
    ASSERT_TRUE(resolution);
    again->appendPropertyValue(resolution->shared_from_this());
    f.track->sendMessage(again.get());
    settle();
    EXPECT_EQ(builds(), before);
    EXPECT_TRUE(preview.isPlaying());

    // Paused, a new resolution rebuilds and shows the still of the time reached.
    preview.pause();
    before = builds();
    ASSERT_TRUE(f.track->setResolution(DVDResolution720x576at25i));
    settle();
    EXPECT_EQ(builds(), before + 1);
    EXPECT_EQ(preview.entityParams().mSize.width, 720.0f);
    EXPECT_FALSE(preview.isPlaying());
    EXPECT_EQ(preview.currentTime(), 3 * S);
}

TEST(VEZISubtitleEditorCompositor, StoryEntriesMapStoryTimeToTheirChapters)
{
    TestApplication app; // the frame tick is a timer of the main thread
    PreviewTrack f;
    // Chapters at 0, 4 s and 8 s; the story plays the third (8-12 s), then the first (0-4 s).
    f.addMarker(4 * S);
    f.addMarker(8 * S);
    DVDTrackInterface tracks(*f.project);
    const DVDOID storyID = tracks.newTrackStory(f.track->getID());
    Platform::EndOfTurnQueue::instance().drain();
    auto* story = dynamic_cast<DVDStory*>(f.project->getObjectByID(storyID));
    ASSERT_TRUE(story);
    ASSERT_EQ(tracks.getNumTrackMarkers(f.track->getID()), 3u);
    ASSERT_TRUE(story->newEntryWithIndex(-1)->setMarkerRef(f.track->markerAtIndex(2)));
    ASSERT_TRUE(story->newEntryWithIndex(-1)->setMarkerRef(f.track->markerAtIndex(0)));
    Platform::EndOfTurnQueue::instance().drain();
    const DVDOID first = story->getEntry(0)->getID();
    const DVDOID second = story->getEntry(1)->getID();

    VEZISubtitleEditorCompositor preview;
    preview.setProject(f.project.get());
    preview.setOID(storyID, 0);
    ASSERT_EQ(preview.contentState().getContentType(), 2);
    EXPECT_EQ(preview.contentState().getOID(), f.track->getID());
    EXPECT_EQ(preview.endTime(), 8 * S);

    const struct {
        uint64_t time;
        DVDOID entry;
        uint64_t entryStart;
        uint64_t entryEnd;
    } cases[] = {{0, first, 0, 4 * S}, {4 * S - 1, first, 0, 4 * S}, {4 * S, second, 4 * S, 8 * S},
                 {7 * S, second, 4 * S, 8 * S}};
    for (const auto& c : cases) {
        EXPECT_EQ(preview._getStoryEntryForTime(c.time), c.entry) << c.time;
        EXPECT_EQ(preview.storyEntryCurrentTime(), c.entryStart) << c.time;
        EXPECT_EQ(preview.storyEntrySwitchTime(), c.entryEnd) << c.time;
    }
    // Past the entries: no entry, and the offsets keep what they were.
    EXPECT_EQ(preview._getStoryEntryForTime(8 * S), 0u);
    EXPECT_EQ(preview.storyEntryCurrentTime(), 4 * S);
    EXPECT_EQ(preview.storyEntrySwitchTime(), 8 * S);

    // Playing the story: the first entry shows the track from 8 s, the second from 0.
    preview.playFromSCR(0);
    EXPECT_EQ(preview.currentStoryEntry(), first);
    EXPECT_EQ(preview.chapterPos(), 8 * S);
    EXPECT_EQ(preview.streamTimeOf(S), 9 * S);
    EXPECT_EQ(whatIsShown(preview), std::string("video"));
    EXPECT_EQ(preview.videoStreamSwitchTime(), 12 * S);
    preview._updateTimeDuringPlayback(4 * S);
    EXPECT_EQ(preview.currentStoryEntry(), second);
    EXPECT_EQ(preview.chapterPos(), 0u);
    EXPECT_EQ(preview.streamTimeOf(5 * S), S);
    EXPECT_EQ(preview.videoStreamSwitchTime(), 4 * S);
    preview._updateTimeDuringPlayback(8 * S);
    EXPECT_EQ(preview.currentTime(), 8 * S);
    EXPECT_TRUE(preview.isPlaying());
}

TEST(VEZISubtitleEditorCompositor, StreamChoiceFallsBackToTheFirstAngle)
{
    TestApplication app; // the frame tick is a timer of the main thread
    PreviewTrack f;
    VEZISubtitleEditorCompositor preview;
    preview.setProject(f.project.get());
    preview.setOID(f.track->getID(), 0);
    DVDTrackInterface tracks(*f.project);
    const DVDOID angle0 = tracks.getTrackVideoStreamID(f.track->getID(), 0);
    const uint32_t angles = tracks.getNumTrackVideoStreams(f.track->getID(), false);
    ASSERT_GT(angles, 0u);
    EXPECT_EQ(preview.setPreferredAngle(angles), 0);
    EXPECT_EQ(preview.streamInfo().m_VideoStreamID, angle0);
    EXPECT_EQ(preview.endTime(), 12 * S);

    // Audio and subpicture streams are taken as the track numbers them.
    preview.setPreferredAngle(0, 1, 2);
    EXPECT_EQ(preview.streamInfo().m_AudioStreamID, tracks.getTrackAudioStreamID(f.track->getID(), 1));
    EXPECT_EQ(preview.streamInfo().m_SubtitleStreamID, tracks.getTrackSubtitleStreamID(f.track->getID(), 2));

    // A change of the stream in use is the preview's; another stream is not.
    EXPECT_TRUE(preview.streamChanged(angle0));
    EXPECT_EQ(preview.playbackState(), 2);
    EXPECT_FALSE(preview.streamChanged(0));
}

TEST(VEZISubtitleEditorCompositor, AnAudioAssetShowsTheAudioPictureCentredOnBlack)
{
    TestApplication app;
    InterfaceFixture f;
    auto tone = f.asset(DVDAsset::eASSETTYPE_AUDIO, DVDAsset::eASSETFORMAT_AUDIO_AC3, 10 * S);
    VEZISubtitleEditorCompositor preview;
    preview.setProject(f.project.get());
    preview.setOID(tone->getID(), 0);
    EXPECT_EQ(preview.contentState().getContentType(), 4);
    EXPECT_EQ(preview.endTime(), 10 * S);
    ASSERT_TRUE(preview.layerSet().mBackground);
    const QImage& background = preview.layerSet().mBackground->getComposedImage();
    const VEZISize size = preview.size();
    ASSERT_EQ(background.width(), int(size.width));
    // The 128 x 128 picture's speaker body lies 24-44 by 48-80 pixels into it.
    const int left = (int(size.width) - 128) / 2;
    const int top = (int(size.height) - 128) / 2;
    EXPECT_EQ(background.pixel(left + 30, top + 64), qRgb(200, 200, 200));
    EXPECT_EQ(background.pixel(5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(background.pixel(left - 1, top + 64), qRgb(0, 0, 0));
}

} // namespace

TEST(VEZISubtitleEditorCompositor, StillsOfAnAssetStopBeforeItsEndAndDisplayStatesHideLayers)
{
    TestApplication app;
    InterfaceFixture f;
    auto movie = f.asset(DVDAsset::eASSETTYPE_VIDEO, DVDAsset::eASSETFORMAT_VIDEO_MPEG2, 10 * S);
    VEZISubtitleEditorCompositor preview;
    preview.setProject(f.project.get());
    preview.setOID(movie->getID(), 0);
    ASSERT_EQ(preview.contentState().getContentType(), 4);
    ASSERT_EQ(preview.endTime(), 10 * S);

    // Past the end: the still of the last unit before it, the time itself as asked.
    EXPECT_TRUE(preview.setCurrentTime(12 * S));
    EXPECT_EQ(preview.currentTime(), 12 * S);
    EXPECT_EQ(preview.backgroundAssetStartFrame(), 10 * S - 1);
    EXPECT_TRUE(preview.setCurrentTime(3 * S));
    EXPECT_EQ(preview.backgroundAssetStartFrame(), 3 * S);
    // All ones: the still again at the current time, which stays.
    preview._thumbnailAtSCR(VEZISubtitleEditorCompositor::kAllOnes);
    EXPECT_EQ(preview.currentTime(), 3 * S);
    EXPECT_EQ(preview.backgroundAssetStartFrame(), 3 * S);

    const SEC_LayerSet& layers = preview.layerSet();
    const struct {
        int32_t state;
        bool background;
        bool overlay;
    } cases[] = {{2, false, true}, {1, true, false}, {0, true, true}};
    for (const auto& c : cases) {
        preview.setDisplayState(c.state);
        EXPECT_EQ(preview.getDisplayState(), c.state);
        EXPECT_EQ(layers.mBackgroundStackInfo->getVisible(), c.background) << c.state;
        EXPECT_EQ(layers.mOverlayStackInfo->getVisible(), c.overlay) << c.state;
    }

    // Drawing off: the background waits for the next drawing with it on.
    preview.enableOnScreenRendering(false);
    preview.setBackgroundAssetStartFrame(5 * S);
    EXPECT_TRUE(preview.backgroundNeedsRedraw());
    EXPECT_EQ(preview.backgroundAssetStartFrame(), 3 * S);
}

TEST(VEZISubtitleEditorCompositor, ASlideshowEndsWithTheShorterOfItsSlidesAndItsAudio)
{
    TestApplication app;
    InterfaceFixture f(true);
    constexpr uint64_t kSecond = 27027000;
    auto* folder = dynamic_cast<DVDTrackArray*>(f.disk->getDVDSlideShowArray());
    ASSERT_TRUE(folder);
    auto* show = dynamic_cast<DVDTrack*>(f.project->getObjectByID(f.ui->sendAddSlideShowChild(folder->getID())));
    ASSERT_TRUE(show);
    show->createEmptyStreamsFor();
    Platform::EndOfTurnQueue::instance().drain();
    auto picture = f.asset(DVDAsset::eASSETTYPE_PICTURE, DVDAsset::eASSETFORMAT_PICTURE_BMP, 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(show->newSlideshowClipWithAsset(picture.get(), show->getFirstVideoStream()->getLength()));
        Platform::EndOfTurnQueue::instance().drain();
    }
    // 10 s of AC-3 made by ffmpeg and imported.
    const QString tonePath = f.dir.filePath(QStringLiteral("tone.ac3"));
    if (M2VTest::run("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=10:sample_rate=48000 -ac 2 "
                     "-c:a ac3 -b:a 192k '" + tonePath.toStdString() + "'") != 0)
        GTEST_SKIP() << "ffmpeg missing";
    auto* assets = dynamic_cast<DVDAssetArray*>(f.project->getMainAssetArray());
    auto tone = DVDAsset::createAsset(f.project.get(), assets, tonePath);
    ASSERT_TRUE(tone);
    assets->addCreatedChild(tone);
    for (int i = 0; i < 4 && tone->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
        tone->doParse();
    ASSERT_EQ(tone->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    ASSERT_TRUE(show->newSlideshowAudioClipWithAudioAsset(tone.get(), -1));
    Platform::EndOfTurnQueue::instance().drain();
    const uint64_t slides = DVDVisualContentInterface(*f.project).getPrimaryStreamLength(show->getID());
    ASSERT_GT(slides, 0u);

    VEZISubtitleEditorCompositor preview;
    preview.setProject(f.project.get());
    preview.setOID(show->getID(), 0);
    EXPECT_EQ(preview.endTime(), slides);
    preview.playFromSCR(0);
    const auto& audio = preview.virtualAudioAsset();
    ASSERT_TRUE(audio) << "no virtual audio for the slideshow";
    const uint64_t sound = audio->getDuration();
    // Whichever ends first ends the show: here the audio, which the slideshow fits to its slides and
    // which ends on its last whole AC-3 frame, a little before the last slide.
    EXPECT_EQ(preview.endTime(), std::min(slides, sound)) << slides << " " << sound;
    EXPECT_LT(preview.endTime(), slides);
    EXPECT_GT(preview.endTime(), slides - kSecond / 10);
}

// ---- Decoded stills, headless ----

#include "../EncodingBridge/EncodingFixtures.h"
#include "../MenuRenderer/TransitionTestSupport.h"
#include "PreviewTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace {

TEST(VEZISubtitleEditorCompositorMedia, AScrubbedStillIsTheDecodersFrameOfThatTime)
{
    if (!EncodingFixtures::haveTools())
        GTEST_SKIP() << "ffmpeg missing";
    TestApplication app;
    InterfaceFixture f(true);
    DVDMPEGVideoAsset* clip = f.importStream(60);
    ASSERT_TRUE(clip);
    ASSERT_TRUE(f.placeAsset(f.track->getVideoStream(0), clip, 0));
    QAVRenderCanvasRef canvas = currentHeadlessCanvas();
    if (!canvas)
        GTEST_SKIP() << "no headless OpenGL";

    VEZISubtitleEditorCompositor preview(canvas.get());
    ASSERT_TRUE(preview.decoder());
    preview.setProject(f.project.get());
    preview.setOID(f.track->getID(), 0);
    ASSERT_TRUE(preview.virtualVideoAsset());

    constexpr uint64_t kNTSCFrame = 900900;
    const uint64_t at = 30 * kNTSCFrame;
    preview.beginScrubbing();
    EXPECT_EQ(preview.playbackState(), 0);
    EXPECT_TRUE(preview.inScrubbingSession());
    preview.setCurrentTime(at);
    // The middle of the picture is a coloured bar, never black.
    const QImage frame = settledPreviewPicture(preview, QPoint(360, 240));
    preview.endScrubbing();
    EXPECT_EQ(preview.playbackState(), 2);
    ASSERT_FALSE(frame.isNull());

    const QString mine = f.dir.filePath("preview.png");
    const QString theirs = f.dir.filePath("ffmpeg.png");
    // An offscreen canvas holds its picture bottom row first (as its memory copy reads it).
    ASSERT_TRUE(frame.mirrored(false, true).convertToFormat(QImage::Format_RGB32).save(mine));
    // Frame 30 exactly: seeking a raw stream by time is not frame-exact.
    ASSERT_TRUE(EncodingFixtures::ffmpeg({"-i", QString::fromStdString(f.m2vPath), "-vf", "select=eq(n\\,30)",
                                          "-frames:v", "1", theirs}));
    const double db = EncodingFixtures::picturePSNR(mine, theirs);
    EXPECT_GT(db, 30.0);
    if (db <= 30.0) {
        const QString kept = QDir::temp().filePath(QStringLiteral("VEZISubtitleEditorCompositor-still.png"));
        QFile::remove(kept);
        QFile::copy(mine, kept);
        QFile::remove(kept + ".ffmpeg.png");
        QFile::copy(theirs, kept + ".ffmpeg.png");
        ADD_FAILURE() << "the preview's still is saved as " << kept.toStdString();
    }
}

} // namespace

