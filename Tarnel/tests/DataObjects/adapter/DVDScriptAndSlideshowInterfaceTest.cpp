// The script and slideshow adapters on a real disc: commands added and moved by id, the default
// slide length on both video systems, durations applied only where they change something, and a
// slideshow built through the adapters from stills and a sound file made by ffmpeg, fitted to its
// audio, saved and opened again.
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDScriptInterface.h"
#include "DataObjects/adapter/DVDSlideshowInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "Runtime/UserDefaults.h"

#include "../BuilderTestSupport.h"
#include "../ModelTestSupport.h"
#include "../Tracks/TrackTestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace track_test;

namespace {

// The user's slide length for one test, put back afterwards.
class SlideLength {
public:
    explicit SlideLength(const QVariant& seconds)
        : m_old(Platform::UserDefaults::standard().objectForKey(QStringLiteral("SlideLength")))
    {
        Platform::UserDefaults::standard().setObject(seconds, QStringLiteral("SlideLength"));
    }
    ~SlideLength()
    {
        if (m_old.isValid())
            Platform::UserDefaults::standard().setObject(m_old, QStringLiteral("SlideLength"));
        else
            Platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("SlideLength"));
    }

private:
    QVariant m_old;
};

// A slideshow of the disc with its streams, and its first video stream.
struct SlideshowOnDisc {
    explicit SlideshowOnDisc(InterfaceFixture& f) : tracks(*f.project)
    {
        show = DVDDiskInterface(*f.project).newTrack(~0u, true);
        tracks.createEmptyStreamsForTrack(show);
        slides = tracks.getTrackVideoStreamID(show, 0);
        Platform::EndOfTurnQueue::instance().drain();
    }
    DVDTrackInterface tracks;
    DVDOID show = 0;
    DVDOID slides = 0;
};

TEST(DVDScriptInterface, CommandsByIdAndTheIndexPastTheLast)
{
    InterfaceFixture f;
    DVDScriptInterface scripts(*f.project);
    const DVDOID script = DVDDiskInterface(*f.project).newScript(~0u);
    ASSERT_TRUE(isValidOID(script));
    // A new script starts with commands of its own; ours follow them.
    const uint32_t n = scripts.getNumScriptCommands(script);
    const DVDOID a = scripts.newScriptCommand(script, -1);
    const DVDOID b = scripts.newScriptCommand(script, -1);
    const DVDOID c = scripts.newScriptCommand(script, 0);
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_EQ(scripts.getNumScriptCommands(script), n + 3);
    EXPECT_EQ(scripts.getScriptCommandID(script, 0), c);
    EXPECT_EQ(scripts.getScriptCommandIndex(script, b), int32_t(n + 2));
    EXPECT_TRUE(isValidOID(scripts.getScriptCommandFolderID(script)));
    f.undo->removeAllActions();

    // One past the last and below 0: -1, nothing moved, nothing to undo.
    EXPECT_EQ(scripts.moveScriptCommand(script, a, int32_t(n + 3)), -1);
    EXPECT_EQ(scripts.moveScriptCommand(script, a, -1), -1);
    EXPECT_EQ(scripts.moveScriptCommand(script, 0x7777777, 0), -1);
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_FALSE(f.undo->canUndo());
    EXPECT_EQ(scripts.getScriptCommandID(script, n + 1), a);
    // The last place is a place.
    EXPECT_EQ(scripts.moveScriptCommand(script, a, int32_t(n + 2)), int32_t(n + 1));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(scripts.getScriptCommandID(script, n + 2), a);
    EXPECT_TRUE(scripts.deleteScriptCommand(script, c));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(scripts.getNumScriptCommands(script), n + 2);
    f.undo->undo();
    f.undo->undo();
    EXPECT_EQ(scripts.getScriptCommandID(script, 0), c);
    EXPECT_EQ(scripts.getScriptCommandID(script, n + 1), a);

    // No title set of its own, whatever is set.
    scripts.setScriptTitleSetID(script, 3);
    EXPECT_EQ(scripts.getScriptTitleSetID(script), 0);
    scripts.setScriptName(script, "Intro");
    EXPECT_EQ(scripts.getScriptName(script), "Intro");
}

TEST(DVDSlideshowInterface, DefaultSlideLengthOnBothVideoSystems)
{
    struct Case {
        bool ntsc;
        QVariant stored;
        uint64_t expected;
    };
    // A stored length of 0 reads as the preferences' 5 seconds.
    for (const Case& c : {Case{true, 4, 4 * 27027000ull}, Case{false, 4, 4 * 27000000ull},
                          Case{false, 0, 5 * 27000000ull}, Case{true, QVariant(), 5 * 27027000ull}}) {
        InterfaceFixture f(c.ntsc);
        const SlideLength length(c.stored);
        EXPECT_EQ(DVDSlideshowInterface(*f.project).defaultSlideDuration(), c.expected) << c.ntsc << " " << c.stored.toString().toStdString();
    }
}

TEST(DVDSlideshowInterface, DurationsAreAppliedOnlyWhereTheyChangeSomething)
{
    InterfaceFixture f;
    const SlideLength length(4);
    SlideshowOnDisc s(f);
    DVDSlideshowInterface slideshows(*f.project);
    DVDClipInterface clips(*f.project);
    DVDStreamInterface streams(*f.project);
    const auto picture = f.asset(DVDAsset::eASSETTYPE_PICTURE, DVDAsset::eASSETFORMAT_PICTURE_BMP, 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(isValidOID(s.tracks.newSlideshowClip(s.show, picture->getID(), streams.getStreamLength(s.slides))));
        Platform::EndOfTurnQueue::instance().drain();
    }
    auto durations = [&] {
        std::vector<uint64_t> out;
        for (uint32_t i = 0; i < streams.getNumStreamClips(s.slides); ++i)
            out.push_back(clips.getClipDuration(streams.getStreamClipID(s.slides, i)));
        return out;
    };
    const uint64_t four = 4 * f.second;
    ASSERT_EQ(durations(), (std::vector<uint64_t>{four, four, four}));
    f.undo->removeAllActions();

    // Every slide has it already: no message, nothing to undo.
    EXPECT_TRUE(slideshows.setAllSlidesToDefaultDurationForStream(s.slides, s.show));
    EXPECT_TRUE(slideshows.applySlideDurations(four, {0, 1, 2}, s.slides, s.show));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_FALSE(f.undo->canUndo());

    // Indexes past the last slide are left out; the rest change in one step.
    EXPECT_TRUE(slideshows.applySlideDurations(6 * f.second, {2, 3, 99, 0}, s.slides, s.show));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(durations(), (std::vector<uint64_t>{6 * f.second, four, 6 * f.second}));
    f.undo->undo();
    EXPECT_EQ(durations(), (std::vector<uint64_t>{four, four, four}));
    EXPECT_FALSE(f.undo->canUndo());
    f.undo->redo();
    EXPECT_EQ(durations(), (std::vector<uint64_t>{6 * f.second, four, 6 * f.second}));

    // A clip per slide: the slide with its own audio keeps its length.
    slideshows.setSlideShowAudioMode(s.show, DVDTrack::kAudioClipPerSlide);
    Platform::EndOfTurnQueue::instance().drain();
    const auto sound = f.asset(DVDAsset::eASSETTYPE_AUDIO, DVDAsset::eASSETFORMAT_AUDIO_AC3, 3 * f.second);
    const DVDOID middle = streams.getStreamClipID(s.slides, 1);
    ASSERT_TRUE(s.tracks.associateAudioClipWithSlideshowClip(s.show, middle, sound->getID()));
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_TRUE(s.tracks.hasAudioAtSlideshowClip(s.show, middle));
    const uint64_t withAudio = clips.getClipDuration(middle);
    EXPECT_TRUE(slideshows.setAllSlidesToDuration(7 * f.second, s.slides, s.show));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(durations(), (std::vector<uint64_t>{7 * f.second, withAudio, 7 * f.second}));
}

// Media made by ffmpeg in the folder: a one-colour still and a sine tone in AC-3.
bool makeMedia(const QString& path, const QStringList& input)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y"} + input + QStringList{path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

TEST(DVDSlideshowInterface, ASlideshowBuiltThroughTheAdaptersFitsItsAudioAndReopensEqual)
{
    QTemporaryDir dir;
    QString bundle;
    QVariantMap saved;
    std::vector<uint64_t> starts;
    // Alive to the end: its folder holds the media the reopened project refers to.
    InterfaceFixture f(true);
    {
        SlideshowOnDisc s(f);
        DVDSlideshowInterface slideshows(*f.project);
        DVDStreamInterface streams(*f.project);
        DVDClipInterface clips(*f.project);
        auto* folder = dynamic_cast<DVDAssetArray*>(f.project->getMainAssetArray());
        std::vector<DVDOID> stills;
        for (int i = 0; i < 3; ++i) {
            const QString path = f.dir.filePath(QStringLiteral("still%1.png").arg(i));
            ASSERT_TRUE(makeMedia(path, {"-f", "lavfi", "-i",
                                         QStringLiteral("color=c=0x%1:size=720x480").arg(0x304050 + i * 0x202020, 6, 16,
                                                                                          QChar('0')),
                                         "-frames:v", "1"}));
            auto still = DVDPictureAsset::createAsset(f.project.get(), folder, path);
            ASSERT_TRUE(still);
            folder->addCreatedChild(still);
            stills.push_back(still->getID());
        }
        const QString tone = f.dir.filePath("tone.ac3");
        ASSERT_TRUE(makeMedia(tone, {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=12", "-ac",
                                     "2", "-c:a", "ac3", "-b:a", "192k"}));
        auto sound = DVDAsset::createAsset(f.project.get(), folder, tone);
        ASSERT_TRUE(sound);
        folder->addCreatedChild(sound);
        for (int i = 0; i < 4 && sound->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
            sound->doParse();
        ASSERT_GT(sound->getAssetDuration(), 11 * f.second);

        for (DVDOID still : stills) {
            ASSERT_TRUE(isValidOID(s.tracks.newSlideshowClip(s.show, still, streams.getStreamLength(s.slides))));
            Platform::EndOfTurnQueue::instance().drain();
        }
        slideshows.setSlideShowAudioModeFromDurationOptions(s.show, DVDTrack::kFitToAudio, s.slides);
        Platform::EndOfTurnQueue::instance().drain();
        ASSERT_EQ(slideshows.getSlideShowAudioMode(s.show), DVDTrack::kFitToAudio);
        ASSERT_TRUE(isValidOID(s.tracks.newSlideshowAudioClip(s.show, sound->getID(), -1)));
        Platform::EndOfTurnQueue::instance().drain();
        EXPECT_EQ(slideshows.getSlideShowOverallAudioAssetInTrack(s.show), sound->getID());

        // The slides end where the audio ends, within a frame, and lie end to end.
        const uint64_t audio = streams.getStreamLength(slideshows.getSlideShowAudioStreamID(s.show, 0));
        const uint64_t video = streams.getStreamLength(s.slides);
        EXPECT_LE(video > audio ? video - audio : audio - video, 900900u) << video << " " << audio;
        for (uint32_t i = 0; i < streams.getNumStreamClips(s.slides); ++i) {
            const DVDOID slide = streams.getStreamClipID(s.slides, i);
            starts.push_back(clips.getClipStartTime(slide));
            if (i > 0)
                EXPECT_EQ(streams.getStreamGapBeforeClip(slide, 0), 0u) << i;
        }
        ASSERT_EQ(starts.size(), 3u);

        saved = f.disk->saveToDictionary();
        DVDProjectStore store(*f.project);
        ASSERT_TRUE(store.saveProjectData(dir.filePath("Slides")));
        bundle = store.getPath();
    }

    // Opened again: the same slideshow.
    DiscFixture again;
    const auto data = DVDProjectStore::readProjectData(bundle);
    ASSERT_TRUE(data.has_value());
    DVDProjectStore store(*again.project);
    ASSERT_TRUE(store.loadProjectData(bundle, *data));
    again.disk = again.project->getDisk();
    // The slideshows as saved, the clips' links to their assets included.
    auto slideshowsOf = [](const QVariantMap& disc) {
        return savedText(disc.value("Sub").toMap().value("Slideshows").toMap());
    };
    EXPECT_EQ(slideshowsOf(again.disk->saveToDictionary()), slideshowsOf(saved));
    DVDSlideshowInterface slideshows(*again.project);
    const DVDOID show = DVDDiskInterface(*again.project).getDiskSlideShowID(0);
    EXPECT_EQ(slideshows.getSlideShowAudioMode(show), DVDTrack::kFitToAudio);
    DVDStreamInterface streams(*again.project);
    const DVDOID slides = slideshows.getSlideShowVideoStreamID(show, 0);
    ASSERT_EQ(streams.getNumStreamClips(slides), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(DVDClipInterface(*again.project).getClipStartTime(streams.getStreamClipID(slides, i)), starts[i]);
}

} // namespace
