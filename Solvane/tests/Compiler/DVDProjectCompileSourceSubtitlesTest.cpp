// The open project's answers to the subpicture feeder and to the jacket step: a real NTSC disc with
// a track, cell markers (one with a still), a subtitle stream with two clips (one a picture of its own look),
// and a jacket picture. The answers are asked from a worker thread while the main thread serves
// them, as a build asks.
#include "CompilerTestSupport.h"

#include "../../../Tarnel/tests/DataObjects/Tracks/TrackTestSupport.h"

#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDSubtitlePropInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "Graphics/ImageRep.h"

#include <QImage>
#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

using namespace track_test;
using CompilerTest::onWorker;

namespace {

struct SubtitledTrack {
    SubtitledTrack() : f(true)
    {
        DVDStreamInterface streams(*f.project);
        DVDSubtitlePropInterface looks(*f.project);
        DVDMarkerInterface markers(*f.project);
        stream = f.track->getSubtitleStream(0)->getID();
        first = streams.newStreamClipAt(stream, 0, 2 * f.second, 3 * f.second);
        second = streams.newStreamClipAt(stream, 0, 8 * f.second, 1 * f.second);
        Platform::EndOfTurnQueue::instance().drain();
        DVDClipInterface clips(*f.project);
        firstProp = clips.getClipSubtitlePropID(first);
        secondProp = clips.getClipSubtitlePropID(second);
        // A picture-only subtitle: a 40×20 bitmap placed at (30, 400).
        QImage bitmap(40, 20, QImage::Format_ARGB32);
        bitmap.fill(Qt::black);
        bitmapPath = f.dir.filePath(QStringLiteral("subtitle.png"));
        EXPECT_TRUE(bitmap.save(bitmapPath));
        looks.setSubPropBitmapFileName(firstProp, bitmapPath);
        looks.setSubPropImageOffset(firstProp, QPointF(30, 400));
        looks.setSubPropForcedDisplay(firstProp, true);
        looks.setSubPropFadeIn(firstProp, 4);
        looks.setSubPropFadeOut(firstProp, 6);
        const BColorInfo word = 0x1234FF00u;
        looks.setSubPropColorInfo(firstProp, &word);
        cells = {f.addMarker(4 * f.second, kCellOnly), f.addMarker(7 * f.second, kCellOnly),
                 f.addMarker(10 * f.second, kCellOnly)};
        markers.setMarkerWaitAfterPlayback(cells[0]->getID(), true);
        markers.setMarkerStillTime(cells[0]->getID(), 5);
        markers.setMarkerWaitAfterPlayback(cells[1]->getID(), true);
        markers.setMarkerWaitAfterPlaybackInfinite(cells[1]->getID(), true);
        Platform::EndOfTurnQueue::instance().drain();
    }

    InterfaceFixture f;
    DVDOID stream = 0, first = 0, second = 0, firstProp = 0, secondProp = 0;
    QString bitmapPath;
    std::vector<DVDMarker*> cells;
};

} // namespace

TEST(DVDProjectCompileSourceSubtitles, AnswersTheFeedersQuestionsFromTheModel)
{
    SubtitledTrack made;
    const DVDOID track = made.f.track->getID();
    ASSERT_TRUE(isValidOID(made.firstProp));
    DVDProjectCompileSource source(made.f.project);
    const DVDTrackInterface tracks(*made.f.project);
    const std::vector<DVDOID> cellArray = tracks.getTrackCellMarkerArray(track, false);
    const auto indexOf = [&](const DVDMarker* m) {
        return int32_t(std::find(cellArray.begin(), cellArray.end(), m->getID()) - cellArray.begin());
    };
    const int32_t first = indexOf(made.cells[0]), last = indexOf(made.cells[2]);
    ASSERT_LT(size_t(last), cellArray.size());
    ASSERT_EQ(last, first + 2);
    const uint64_t second = made.f.second;

    onWorker([&] {
        // One subtitle stream has clips; the stream at index 0 is it.
        EXPECT_EQ(source.getNumTrackSubtitleStreams(track, true), 1u);
        EXPECT_EQ(source.getNumTrackSubtitleStreams(track, false), tracks.getNumTrackSubtitleStreams(track, false));
        EXPECT_EQ(source.getTrackSubtitleStreamID(track, 0), made.stream);

        EXPECT_EQ(source.getClipStart(made.first), 2 * second);
        EXPECT_EQ(source.getClipDuration(made.first), 3 * second);
        EXPECT_EQ(source.getClipStart(made.second), 8 * second);
        EXPECT_EQ(source.getClipSubtitlePropID(made.first), made.firstProp);

        // The first clip's own look; the second keeps the defaults.
        EXPECT_TRUE(source.getSubPropForcedDisplay(made.firstProp));
        EXPECT_FALSE(source.getSubPropForcedDisplay(made.secondProp));
        EXPECT_EQ(source.getSubPropFadeIn(made.firstProp), 4u);
        EXPECT_EQ(source.getSubPropFadeOut(made.firstProp), 6u);
        EXPECT_EQ(source.getSubPropColorInfo(made.firstProp), 0x1234FF00u);
        EXPECT_FALSE(source.getSubPropIsChromaConversion(made.firstProp));

        // A picture-only subtitle comes cropped to its bitmap, with its place on the frame.
        int32_t x = -1, y = -1;
        const std::shared_ptr<Platform::Image> picture = source.getSubPropImage(made.firstProp, x, y);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->size().toSize(), QSize(40, 20));
        EXPECT_EQ(x, 30);
        EXPECT_EQ(y, 400);

        // Still times in DVD time; 255 is an endless still; a marker without one answers 0.
        EXPECT_EQ(source.getMarkerStillTime(made.cells[0]->getID()), 5 * second);
        EXPECT_EQ(source.getMarkerStillTime(made.cells[1]->getID()), UINT64_MAX);
        EXPECT_EQ(source.getMarkerStillTime(made.cells[2]->getID()), 0u);

        // The cell marker at or before a time, by the cell markers' order.
        EXPECT_EQ(source.getTrackMarkerIndexAtTime(track, 4 * second - 1, 2), first - 1);
        EXPECT_EQ(source.getTrackMarkerIndexAtTime(track, 4 * second, 2), first);
        EXPECT_EQ(source.getTrackMarkerIndexAtTime(track, 9 * second, 2), first + 1);
        EXPECT_EQ(source.getTrackMarkerIndexAtTime(track, 60 * second, 2), last);

        // Ids of other kinds answer nothing.
        EXPECT_EQ(source.getClipSubtitlePropID(track), 0u);
        EXPECT_EQ(source.getSubPropFadeIn(track), 0u);
        int32_t ox = 7, oy = 7;
        EXPECT_FALSE(source.getSubPropImage(0, ox, oy));
    });
}

TEST(DVDProjectCompileSourceSubtitles, AnswersTheJacketPicture)
{
    SubtitledTrack made;
    DVDProject& project = *made.f.project;
    DVDProjectCompileSource source(made.f.project);
    EXPECT_EQ(source.getJacketPicture(), 0u);
    EXPECT_EQ(source.getPictureAssetScaleImage(0x7777777, 96, 64, 0xFF000000u, false, false), nullptr);
    EXPECT_EQ(source.getMenuDefaultBackgroundColor() >> 24, 0xFFu);

    // A picture asset of the disc as its jacket: scaled to each size asked for.
    QImage picture(320, 240, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const QString path = made.f.dir.filePath(QStringLiteral("jacket.png"));
    ASSERT_TRUE(picture.save(path));
    auto* main = dynamic_cast<DVDAssetArray*>(project.getMainAssetArray());
    ASSERT_TRUE(main);
    auto asset = DVDAsset::createAsset(&project, main, path);
    ASSERT_TRUE(asset);
    main->addCreatedChild(asset);
    DVDDiskInterface(project).setJacketPicture(asset->getID());
    Platform::EndOfTurnQueue::instance().drain();
    onWorker([&] {
        EXPECT_EQ(source.getJacketPicture(), asset->getID());
        const std::shared_ptr<Platform::Image> small =
            source.getPictureAssetScaleImage(asset->getID(), 96, 64, 0xFF000000u, false, false);
        ASSERT_TRUE(small);
        EXPECT_EQ(small->size().toSize(), QSize(96, 64));
    });
}

// The build folds a track's checksum a part at a time beside its multiplexing and stores that value
// in the build cache, which the next build compares with the checksum taken whole: the parts must
// give the same value, across a stream cut between two parts and from one stream to the next, and
// follow a subtitle's text as the whole does.
TEST(DVDProjectCompileSourceSubtitles, TheChecksumInPartsIsTheWholeChecksum)
{
    SubtitledTrack made;
    const DVDOID track = made.f.track->getID();
    DVDStreamInterface streams(*made.f.project);
    DVDSubtitlePropInterface looks(*made.f.project);
    const DVDOID other = made.f.track->getSubtitleStream(1)->getID();
    DVDOID lastProp = 0;
    for (uint64_t i = 0; i < 300; ++i) {
        const DVDOID clip = streams.newStreamClipAt(other, 0, 20 * made.f.second + i * made.f.second / 5,
                                                    made.f.second / 10);
        Platform::EndOfTurnQueue::instance().drain();
        lastProp = DVDClipInterface(*made.f.project).getClipSubtitlePropID(clip);
        looks.setSubPropString(lastProp, QStringLiteral("Line %1").arg(i));
    }
    Platform::EndOfTurnQueue::instance().drain();
    ASSERT_TRUE(isValidOID(lastProp));
    DVDProjectCompileSource source(made.f.project);
    const auto inParts = [&](DVDOID of, int& parts) {
        const std::unique_ptr<DVDCompileProject::TrackCheckSumSteps> steps = source.getTrackContentCheckSumSteps(of);
        for (parts = 1; !steps->Step(); ++parts) {
        }
        EXPECT_TRUE(steps->Step()) << "stays folded";
        return steps->Value();
    };

    uint64_t before = 0;
    onWorker([&] {
        before = source.getTrackContentCheckSum(track);
        int parts = 0;
        EXPECT_EQ(inParts(track, parts), before);
        EXPECT_GT(parts, 1);
        EXPECT_EQ(inParts(made.stream, parts), 0u) << "no track";
        EXPECT_EQ(parts, 1);
    });

    // The last subtitle's text changed: the whole and the parts move together.
    looks.setSubPropString(lastProp, QStringLiteral("Line 299, said again"));
    Platform::EndOfTurnQueue::instance().drain();
    onWorker([&] {
        int parts = 0;
        const uint64_t after = source.getTrackContentCheckSum(track);
        EXPECT_NE(after, before);
        EXPECT_EQ(inParts(track, parts), after);
    });
}
