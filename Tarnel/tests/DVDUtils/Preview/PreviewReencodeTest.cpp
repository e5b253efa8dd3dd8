// A clip's movie encoded again while the track preview shows it: the preview lets go of the old
// stream when the change is announced and builds its video again, once, when the new stream is
// parsed, showing the new stream's pictures; only an original the preview plays counts as the
// notification's asset, whatever object the notification carries.
#include "../../DataObjects/ModelTestSupport.h"
#include "../../DataObjects/Tracks/TrackTestSupport.h"
#include "../EncoderClient/EncoderTestSupport.h"
#include "../EncodingBridge/EncodingFixtures.h"
#include "../MenuRenderer/TransitionTestSupport.h"
#include "PreviewTestSupport.h"

#include "DVDUtils/DecoderUtils/MSDStreamConfig.h"
#include "DVDUtils/EncodingBridge/OutputFileWrapper.h"
#include "DVDUtils/Preview/QAVPreviewVirtualAssets.h"
#include "DVDUtils/Preview/VEZISubtitleEditorCompositor.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "DataObjects/Tracks/DVDStory.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <functional>

#include <gtest/gtest.h>

using namespace track_test;
using encoder_test::pumpUntil;

namespace {

constexpr uint64_t kNTSCFrame = 900900;
constexpr int kShownFrame = 15;

// The movie's encoded stream as the encoder manager delivers it: written to a fresh encoded path by
// write, reported finished, then parsed as the parse thread would.
bool deliverEncodedStream(DVDVimoVideoAsset& movie, const std::function<bool(const QString&)>& write)
{
    movie.setAssetEncodedPath(QString());
    movie.createNewPathForEncFile();
    const QString out = movie.getAssetEncodedPath();
    if (out.isEmpty() || !QFile::remove(out) || !write(out))
        return false;
    movie.encoderDidFinishEncoding({{"inProgress", false}, {"isEncoded", true}});
    return movie.getEncodedAsset() != nullptr;
}

void parse(DVDVimoVideoAsset& movie)
{
    for (int i = 0; i < 8 && movie.getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
        movie.doParse();
}

// The preview's still at kShownFrame, saved as a picture; empty when none settles.
QString shownStill(VEZISubtitleEditorCompositor& preview, const QString& path)
{
    preview.setCurrentTime(kShownFrame * kNTSCFrame);
    const QImage frame = settledPreviewPicture(preview, QPoint(360, 240));
    // An offscreen canvas holds its picture bottom row first.
    if (frame.isNull() || !frame.mirrored(false, true).convertToFormat(QImage::Format_RGB32).save(path))
        return QString();
    return path;
}

// ffmpeg's picture of kShownFrame of a stream.
QString referenceStill(const QString& stream, const QString& path)
{
    const bool made = EncodingFixtures::ffmpeg(
        {"-i", stream, "-vf", QStringLiteral("select=eq(n\\,%1)").arg(kShownFrame), "-frames:v", "1", path});
    return made ? path : QString();
}

// A movie-file asset of the test pattern whose earlier encode is a flat blue stream (the two cannot be
// taken for each other), parsed and placed at the start of the track.
struct ReencodeFixture : InterfaceFixture {
    ReencodeFixture() : InterfaceFixture(true) {}
    bool make()
    {
        if (!EncodingFixtures::ffmpeg(EncodingFixtures::lavfi(QStringLiteral("testsrc=s=720x480:r=30000/1001")) +
                                      QStringList{"-frames:v", "30", "-c:v", "mpeg4", "-q:v", "4", mov}) ||
            !EncodingFixtures::ffmpeg(EncodingFixtures::lavfi(QStringLiteral("color=c=0x2040c0:s=720x480:r=30000/1001")) +
                                      QStringList{"-frames:v", "30", "-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-b:v",
                                                  "6M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3", "-f",
                                                  "mpeg2video", earlier}))
            return false;
        auto* main = dynamic_cast<DVDAssetArray*>(project->getMainAssetArray());
        movie = std::dynamic_pointer_cast<DVDVimoVideoAsset>(DVDVimoVideoAsset::createAsset(project.get(), main, mov));
        if (!movie)
            return false;
        main->addCreatedChild(movie);
        if (encoded && !deliverEncodedStream(*movie, copyOfEarlier))
            return false;
        parse(*movie);
        // A movie without its encode is read as far as its file goes (the stream's parse comes with it).
        const int32_t parsed = encoded ? DVDAsset::ePARSESTATE_PARSED : DVDAsset::ePARSESTATE_LEVEL1DONE;
        return movie->getParsingState() >= parsed &&
               placeAsset(track->getVideoStream(0), movie.get(), 0) != nullptr;
    }
    const std::function<bool(const QString&)> copyOfEarlier = [this](const QString& out) {
        return QFile::copy(earlier, out);
    };
    const QString mov = dir.filePath(QStringLiteral("movie.mov"));
    const QString earlier = dir.filePath(QStringLiteral("earlier.m2v"));
    std::shared_ptr<DVDVimoVideoAsset> movie;
    bool encoded = true; // whether the movie has its earlier encode before it is placed
};

TEST(PreviewReencode, AReencodedClipIsReloadedOnceItsNewStreamIsParsedAndShowsIt)
{
    if (!EncodingFixtures::haveTools())
        GTEST_SKIP() << "ffmpeg missing";
    TestApplication app;
    ReencodeFixture f;
    ASSERT_TRUE(f.make());
    const std::shared_ptr<DVDVimoVideoAsset>& movie = f.movie;
    QAVRenderCanvasRef canvas = currentHeadlessCanvas();
    if (!canvas)
        GTEST_SKIP() << "no headless OpenGL";

    VEZISubtitleEditorCompositor preview(canvas.get());
    ASSERT_TRUE(preview.decoder());
    preview.setProject(f.project.get());
    preview.setOID(f.track->getID(), 0);
    ASSERT_TRUE(preview.virtualVideoAsset());
    preview.beginScrubbing();
    const QString before = shownStill(preview, f.dir.filePath(QStringLiteral("before.png")));
    ASSERT_FALSE(before.isEmpty());
    const QString earlierStill = referenceStill(f.earlier, f.dir.filePath(QStringLiteral("earlier.png")));
    EXPECT_GT(EncodingFixtures::picturePSNR(before, earlierStill), 30.0);
    const uint64_t reloads = preview.redrawCounts().videoReloads;

    // Encoded again by our encoder with the asset's own settings.
    const auto encode = [&](const QString& out) {
        EncodingParams params;
        movie->getEncodingParamsFromProperties(&params);
        COutputFileWrapper wrapper(f.mov, out, QString(), &params);
        return wrapper.isValid() && wrapper.encodeMPEG([](int32_t, int32_t, int32_t) -> int16_t { return 0; },
                                                       nullptr, 0, true) == 0;
    };
    ASSERT_TRUE(deliverEncodedStream(*movie, encode));
    const QString fresh = movie->getAssetEncodedPath();
    // Announced, not parsed yet: the old stream is let go of and nothing is built over the new one.
    EXPECT_FALSE(preview.virtualVideoAsset());
    EXPECT_EQ(preview.redrawCounts().videoReloads, reloads);

    parse(*movie);
    ASSERT_TRUE(pumpUntil([&] { return preview.redrawCounts().videoReloads != reloads; }));
    ASSERT_TRUE(preview.virtualVideoAsset());
    // The scrubbing session interrupted by the change is running again.
    EXPECT_TRUE(preview.inScrubbingSession());
    if (!preview.inScrubbingSession())
        preview.beginScrubbing();
    const QString after = shownStill(preview, f.dir.filePath(QStringLiteral("after.png")));
    preview.endScrubbing();
    ASSERT_FALSE(after.isEmpty());
    const QString freshStill = referenceStill(fresh, f.dir.filePath(QStringLiteral("fresh.png")));
    EXPECT_GT(EncodingFixtures::picturePSNR(after, freshStill), 30.0);
    EXPECT_LT(EncodingFixtures::picturePSNR(after, earlierStill), 20.0);
    // One reload for the change, however long the queue is run afterwards.
    pumpUntil([] { return false; }, 1000);
    EXPECT_EQ(preview.redrawCounts().videoReloads, reloads + 1);
}

// What the decoder is told of the preview's virtual asset: the clip's movie as the original and the
// stream it reads as the encoded asset, so the decoder plays that stream, not the movie file.
void expectDecodesEncodedStream(const std::shared_ptr<DVDVirtualVideoAsset>& asset, const DVDVimoVideoAsset& movie)
{
    const auto segments =
        MSDStreamConfigCollection::segmentsOfVirtualAsset(QAVPreviewVirtualAssets::asVideoAsset(asset).get());
    ASSERT_TRUE(segments);
    ASSERT_EQ(segments->size(), 1u);
    EXPECT_EQ(segments->front().original.get(), static_cast<const DVDVideoAsset*>(&movie));
    EXPECT_EQ(segments->front().encoded.get(), static_cast<const DVDVideoAsset*>(movie.getEncodedAsset()));
    EXPECT_EQ(segments->front().start, 0u);
}

// Without a canvas or decoder the same: the virtual asset over the old stream goes at once, one over
// the new stream comes when it is parsed.
TEST(PreviewReencode, AClipsMovieEncodedAgainWhilePreviewedIsLetGoOfAndReloaded)
{
    if (!EncodingFixtures::haveTools())
        GTEST_SKIP() << "ffmpeg missing";
    TestApplication app;
    ReencodeFixture f;
    ASSERT_TRUE(f.make());
    VEZISubtitleEditorCompositor preview;
    preview.setProject(f.project.get());
    preview.setOID(f.track->getID(), 0);
    const std::shared_ptr<DVDVirtualVideoAsset> before = preview.virtualVideoAsset();
    ASSERT_TRUE(before);
    ASSERT_TRUE(QAVPreviewVirtualAssets::containsPostedOriginalAsset(
        before.get(), static_cast<const DVDVideoAsset*>(f.movie.get())));
    expectDecodesEncodedStream(before, *f.movie);
    // A plain asset has no spans of its own.
    EXPECT_FALSE(MSDStreamConfigCollection::segmentsOfVirtualAsset(f.movie.get()));
    const uint64_t reloads = preview.redrawCounts().videoReloads;

    ASSERT_TRUE(deliverEncodedStream(*f.movie, f.copyOfEarlier));
    EXPECT_NE(preview.virtualVideoAsset(), before);
    parse(*f.movie);
    ASSERT_TRUE(pumpUntil([&] { return preview.redrawCounts().videoReloads != reloads; }));
    ASSERT_TRUE(preview.virtualVideoAsset());
    EXPECT_NE(preview.virtualVideoAsset(), before);
    EXPECT_EQ(preview.redrawCounts().videoReloads, reloads + 1);
    expectDecodesEncodedStream(preview.virtualVideoAsset(), *f.movie);
}

TEST(PreviewReencode, OnlyAnOriginalThePreviewPlaysIsTheNotificationsAsset)
{
    if (!EncodingFixtures::haveTools())
        GTEST_SKIP() << "ffmpeg missing";
    TestApplication app;
    InterfaceFixture f(true);
    DVDMPEGVideoAsset* shown = f.importStream(30);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(f.placeAsset(f.track->getVideoStream(0), shown, 0));
    DVDMPEGVideoAsset* other = f.importStream(30, "352x240");
    ASSERT_TRUE(other);

    VEZISubtitleEditorCompositor preview;
    preview.setProject(f.project.get());
    preview.setOID(f.track->getID(), 0);
    const std::shared_ptr<DVDVirtualVideoAsset> virtualAsset = preview.virtualVideoAsset();
    ASSERT_TRUE(virtualAsset);

    const struct {
        const char* what;
        const void* object;
        bool original;
    } cases[] = {
        {"the clip's asset", static_cast<const DVDVideoAsset*>(shown), true},
        {"a video asset not on the track", static_cast<const DVDVideoAsset*>(other), false},
        {"the project", f.project.get(), false},
        {"the track", f.track, false},
        {"the virtual asset itself", QAVPreviewVirtualAssets::asVideoAsset(virtualAsset).get(), false},
        {"nothing", nullptr, false},
    };
    auto& center = Platform::NotificationCenter::defaultCenter();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QAVPreviewVirtualAssets::containsPostedOriginalAsset(virtualAsset.get(), c.object), c.original);
        EXPECT_EQ(QAVPreviewVirtualAssets::postedOriginalAsset(virtualAsset.get(), c.object).get(),
                  c.original ? static_cast<const DVDVideoAsset*>(shown) : nullptr);
        if (c.original)
            continue;
        // Announced for something else: the preview keeps what it plays.
        const uint64_t reloads = preview.redrawCounts().videoReloads;
        center.postNotification(QStringLiteral("DVDAssetEncodedAssetWillChange"), c.object);
        center.postNotification(QStringLiteral("DVDAssetEncodedAssetDidChange"), c.object);
        EXPECT_EQ(preview.virtualVideoAsset(), virtualAsset);
        EXPECT_EQ(preview.redrawCounts().videoReloads, reloads);
    }
    EXPECT_FALSE(QAVPreviewVirtualAssets::containsPostedOriginalAsset(nullptr, shown));

    // Announced for the clip's own asset (it has no encoded stream to wait for): built again at once.
    const uint64_t reloads = preview.redrawCounts().videoReloads;
    center.postNotification(QStringLiteral("DVDAssetEncodedAssetWillChange"), static_cast<const DVDVideoAsset*>(shown));
    center.postNotification(QStringLiteral("DVDAssetEncodedAssetDidChange"), static_cast<const DVDVideoAsset*>(shown));
    EXPECT_EQ(preview.redrawCounts().videoReloads, reloads + 1);
    EXPECT_NE(preview.virtualVideoAsset(), virtualAsset);
}

// A movie not encoded yet plays in the viewer from its own file, on the track and in a story of the
// track: the story's video takes the movie's pictures as the track's does, not a gap.
TEST(PreviewReencode, AStoryShowsAMovieNotYetEncodedAsItsTrackDoes)
{
    if (!EncodingFixtures::haveTools())
        GTEST_SKIP() << "ffmpeg missing";
    TestApplication app;
    ReencodeFixture f;
    f.encoded = false;
    ASSERT_TRUE(f.make());
    ASSERT_FALSE(f.movie->getAssetIsEncoded());
    DVDTrackInterface tracks(*f.project);
    const DVDOID storyID = tracks.newTrackStory(f.track->getID());
    Platform::EndOfTurnQueue::instance().drain();
    auto* story = dynamic_cast<DVDStory*>(f.project->getObjectByID(storyID));
    ASSERT_TRUE(story);
    ASSERT_TRUE(story->newEntryWithIndex(-1)->setMarkerRef(f.track->markerAtIndex(0)));
    Platform::EndOfTurnQueue::instance().drain();

    VEZISubtitleEditorCompositor preview;
    preview.setProject(f.project.get());
    for (const auto& [what, oid] : {std::pair{"the track", f.track->getID()}, std::pair{"the story", storyID}}) {
        SCOPED_TRACE(what);
        preview.setOID(oid, 0);
        const auto video = preview.virtualVideoAsset();
        ASSERT_TRUE(video);
        EXPECT_TRUE(video->containsOriginalAsset(f.movie.get())) << video->description().toStdString();
    }
}

} // namespace
