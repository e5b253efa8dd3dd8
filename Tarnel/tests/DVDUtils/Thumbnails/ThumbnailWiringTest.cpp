// The data model's thumbnails through the thumbnail cache: a track's picture of its main video stream,
// the disc's pictures of every kind of object (what stands for it, drawn at a size, kept under what
// stands for it), and picture assets through the high-resolution cache; a refreshed movie or picture
// drops its old thumbnails.
#include "../../DataObjects/Tracks/TrackTestSupport.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/Thumbnails/ThumbnailCache.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/DVDDiskThumbnails.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskPictureInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/Tracks/DVDStory.h"
#include "Graphics/ImageRep.h"

#include <QImage>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

namespace {

constexpr uint64_t kThumbnailFrame = 900900;

// Installs an adapter over its own cache as the disc's cache for one test.
struct InstalledCache {
    InstalledCache() { DVDDiskThumbnailCacheP::setDefaultCache(&adapter); }
    ~InstalledCache() { DVDDiskThumbnailCacheP::setDefaultCache(nullptr); }
    std::shared_ptr<ThumbnailCache> cache = std::make_shared<ThumbnailCache>();
    ThumbnailCacheDiskAdapter adapter{cache};
};

// A flat picture file of that colour imported into the project's main folder; none when refused.
DVDAsset* addPicture(track_test::InterfaceFixture& f, const char* name, QRgb colour, QSize size = QSize(720, 480))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = f.dir.filePath(QString::fromLatin1(name));
    if (!image.save(path))
        return nullptr;
    auto* main = dynamic_cast<DVDAssetArray*>(f.project->getMainAssetArray());
    auto asset = DVDPictureAsset::createAsset(f.project.get(), main, path);
    if (!asset)
        return nullptr;
    main->addCreatedChild(asset);
    return asset.get();
}

} // namespace

TEST(ThumbnailWiring, TracksAndTheDiscAnswerTheMainStreamsFrameThroughTheCache)
{
    track_test::InterfaceFixture f(true);
    DVDMPEGVideoAsset* video = f.importStream(30);
    if (!video)
        GTEST_SKIP() << "ffmpeg could not make an MPEG-2 stream";
    ASSERT_TRUE(f.placeAsset(f.track->getVideoStream(0), video, 0));
    InstalledCache installed;
    const QSizeF size(160, 120);

    const auto first = f.track->getThumbnailWithAt(10 * kThumbnailFrame, size);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), size);
    EXPECT_EQ(installed.cache->entryCount(), 1u);
    // The second lookup is answered by the cache: same pixels, no new entry.
    const auto again = f.track->getThumbnailWithAt(10 * kThumbnailFrame, size);
    ASSERT_TRUE(again);
    EXPECT_EQ(DVDThumbnailImages::toQImage(*again), DVDThumbnailImages::toQImage(*first));
    EXPECT_EQ(installed.cache->entryCount(), 1u);
    // Another time is another picture (testsrc moves).
    const auto later = f.track->getThumbnailWithAt(25 * kThumbnailFrame, size);
    ASSERT_TRUE(later);
    EXPECT_NE(DVDThumbnailImages::toQImage(*later), DVDThumbnailImages::toQImage(*first));
    // Past the last clip there is no picture.
    EXPECT_EQ(f.track->getThumbnailWithAt(1000 * kThumbnailFrame, size), nullptr);
}

TEST(ThumbnailWiring, TheDiscDrawsWhatStandsForEachKindOfObject)
{
    track_test::InterfaceFixture f(true);
    // A flat blue movie in the track, an orange slide in a slideshow, a green picture behind a menu.
    DVDMPEGVideoAsset* video = f.importStream(30, "720x480", "30000/1001", "color=c=0x2050C0");
    if (!video)
        GTEST_SKIP() << "ffmpeg could not make an MPEG-2 stream";
    DVDAsset* orange = addPicture(f, "orange.png", qRgb(240, 128, 32));
    DVDAsset* green = addPicture(f, "green.png", qRgb(40, 200, 60));
    ASSERT_TRUE(orange && green);

    DVDClip* movie = f.placeAsset(f.track->getVideoStream(0), video, 0);
    ASSERT_TRUE(movie);
    DVDMarker* marker = f.addMarker(10 * kThumbnailFrame);
    ASSERT_TRUE(marker);
    Tarnelobject* story = f.project->getObjectByID(f.ui->sendAddChild(f.track->getStories()->getID()));
    ASSERT_TRUE(story);
    const DVDOID entry = DVDStoryInterface(*f.project).newStoryEntry(story->getID(), -1);
    ASSERT_TRUE(isValidOID(entry));
    DVDStoryInterface(*f.project).setEntryMarkerRef(entry, marker->getID());

    DVDDiskPictureInterface disc(*f.project);
    DVDTrackInterface tracks(*f.project);
    const DVDOID show = disc.newTrack(~0u, true);
    tracks.createEmptyStreamsForTrack(show);
    Platform::EndOfTurnQueue::instance().drain();
    const DVDOID slide = tracks.newSlideshowClip(show, orange->getID(), 0);
    ASSERT_TRUE(isValidOID(slide));
    const DVDOID menu = disc.newMenu(~0u);
    ASSERT_TRUE(isValidOID(menu));
    DVDMenuInterface(*f.project).setMenuVideoAssetID(menu, green->getID());
    const DVDOID empty = disc.newTrack(~0u, false);
    Platform::EndOfTurnQueue::instance().drain();

    // The primitive: the asset at the item's time, the offset inside it added.
    uint64_t offset = 0;
    std::optional<VEZIColor> colour;
    EXPECT_EQ(disc.getDiskObjectPrimitive(entry, &offset, &colour, nullptr, 0, 1), video->getID());
    EXPECT_EQ(offset, 10 * kThumbnailFrame);
    EXPECT_TRUE(colour && colour->red == 0 && colour->green == 0 && colour->blue == 0) << "black behind video";
    offset = 0;
    EXPECT_EQ(disc.getDiskObjectPrimitive(menu, &offset, nullptr, nullptr, 0, 0), menu) << "a full render";
    EXPECT_EQ(disc.getDiskObjectPrimitive(menu, &offset, nullptr, nullptr, 0, 1), green->getID()) << "a quick one";
    EXPECT_EQ(disc.getDiskObjectPrimitive(empty, &offset, nullptr, nullptr, 0, 1), 0u);
    EXPECT_EQ(offset, 0u);

    const QColor blue(0x20, 0x50, 0xC0), slideBackground(Qt::black);
    struct Case {
        const char* what;
        DVDOID item;
        QColor colour;
        int tolerance;
    };
    const Case cases[] = {
        {"marker", marker->getID(), blue, 14},
        {"story", story->getID(), blue, 14},
        {"story entry", entry, blue, 14},
        {"movie clip", movie->getID(), blue, 14},
        {"track", f.track->getID(), blue, 14},
        {"video asset", video->getID(), blue, 14},
        {"slide", slide, QColor(240, 128, 32), 3},
        {"slideshow", show, QColor(240, 128, 32), 3},
        {"picture asset", orange->getID(), QColor(240, 128, 32), 3},
        {"menu (its background)", menu, QColor(40, 200, 60), 3},
        {"an empty track: the background alone", empty, slideBackground, 3},
    };
    // The size the test cache keeps at most.
    const QSizeF size(160, 120);
    InstalledCache installed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image = disc.getDiskObjectThumbnailWithOffset(c.item, 0, size, false, false, 0, false, false, true);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(160, 120));
        for (const QPoint at : {QPoint(80, 60), QPoint(10, 10), QPoint(150, 110)}) {
            const QColor got = image.pixelColor(at);
            EXPECT_LE(std::abs(got.red() - c.colour.red()), c.tolerance) << got.name().toStdString();
            EXPECT_LE(std::abs(got.green() - c.colour.green()), c.tolerance) << got.name().toStdString();
            EXPECT_LE(std::abs(got.blue() - c.colour.blue()), c.tolerance) << got.name().toStdString();
        }
    }
    // The menu's quick picture is kept under its background picture, the menu's background colour
    // and layers in the key.
    EXPECT_FALSE(installed.adapter
                     .findThumbnail(0, green->getID(),
                                    disc.getDiskObjectImageChecksum(
                                        green->getID(), 0, size, false, false, 0,
                                        VEZIUserPreferences().getMenuDefaultBackgroundColor(),
                                        DVDMenuInterface(*f.project).getSelectedBackgroundLayers(menu).get()),
                                    size)
                     .isNull());
    // Kept: asking again is answered from the cache.
    const size_t kept = installed.cache->entryCount();
    // One picture for each thing shown: the movie at the marker (marker, story, entry), the movie's
    // start (clip, track, movie), the orange picture, the green one; the background alone is not kept.
    EXPECT_EQ(kept, 4u);
    const QImage again = disc.getDiskObjectThumbnailWithOffset(marker->getID(), 0, size, false, false, 0, false,
                                                               false, true);
    EXPECT_FALSE(again.isNull());
    EXPECT_EQ(installed.cache->entryCount(), kept);
    // Without the local cache the same picture is drawn anew, and nothing is kept.
    const QImage drawn =
        DVDDiskPictures::getObjectThumbnail(*f.disk, f.project->getObjectByID(slide), 0, size, false, false, false);
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn.pixelColor(80, 60), QColor(240, 128, 32));
    EXPECT_EQ(installed.cache->entryCount(), kept);
}

TEST(ThumbnailWiring, ThePrimitiveOfAMarkerIsTheAssetPlayingThere)
{
    // A marker 20 frames into the second of two clips of a movie: the movie, 20 frames in.
    track_test::InterfaceFixture f(true);
    DVDMPEGVideoAsset* video = f.importStream(60);
    if (!video)
        GTEST_SKIP() << "ffmpeg could not make an MPEG-2 stream";
    ASSERT_TRUE(f.placeAsset(f.track->getVideoStream(0), video, 0));
    DVDClip* clip = f.placeAsset(f.track->getVideoStream(0), video, 60 * kThumbnailFrame);
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->getAssetOffset(), 0u);
    ASSERT_EQ(clip->getStartTime(), 60 * kThumbnailFrame);
    DVDMarker* marker = f.addMarker(80 * kThumbnailFrame);
    ASSERT_TRUE(marker);
    uint64_t offset = 5;
    std::optional<VEZIColor> colour;
    EXPECT_EQ(DVDDiskPictures::getObjectPrimitive(*f.disk, marker, &offset, &colour, nullptr, 0, 0), video);
    EXPECT_EQ(offset, 5 + 20 * kThumbnailFrame);
    // Nothing: none, and the offset stays.
    offset = 0;
    EXPECT_EQ(DVDDiskPictures::getObjectPrimitive(*f.disk, nullptr, &offset, nullptr, nullptr, 0, 0), nullptr);
}

TEST(ThumbnailWiring, PictureAssetsGoThroughTheHighResolutionCache)
{
    track_test::InterfaceFixture f(true);
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(qRgb(10, 120, 230));
    const QString path = f.dir.filePath("blue.png");
    ASSERT_TRUE(picture.save(path));
    auto* main = dynamic_cast<DVDAssetArray*>(f.project->getMainAssetArray());
    auto asset = DVDPictureAsset::createAsset(f.project.get(), main, path);
    ASSERT_TRUE(asset);
    main->addCreatedChild(asset);

    auto cache = std::make_shared<ThumbnailCache>(ThumbnailCache::kHiResMaxCapacity,
                                                  ThumbnailCache::kHiResMaxThumbnailPixelCount);
    DVDPictureThumbnailSource::install(std::make_shared<ThumbnailCachePictureSource>(cache));
    const auto image = asset->getThumbnail(QSizeF(200, 150));
    DVDPictureThumbnailSource::install(nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSizeF(200, 150));
    EXPECT_EQ(DVDThumbnailImages::toQImage(*image).pixel(100, 75), qRgb(10, 120, 230));
    EXPECT_EQ(cache->entryCount(), 1u);
    // A picture changed on disk is made again, not answered from the cache.
    picture.fill(qRgb(250, 250, 0));
    ASSERT_TRUE(picture.save(path));
    struct stat info {};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &info), 0);
    struct utimbuf later {info.st_atime, info.st_mtime + 5};
    ASSERT_EQ(::utime(path.toLocal8Bit().constData(), &later), 0);
    DVDPictureThumbnailSource::install(std::make_shared<ThumbnailCachePictureSource>(cache));
    const auto changed = asset->getThumbnail(QSizeF(200, 150));
    DVDPictureThumbnailSource::install(nullptr);
    ASSERT_TRUE(changed);
    EXPECT_EQ(DVDThumbnailImages::toQImage(*changed).pixel(100, 75), qRgb(250, 250, 0));
    EXPECT_EQ(cache->entryCount(), 2u);
    // Removing the asset's entries from a cache empties it.
    EXPECT_TRUE(cache->removeThumbnailsWithOID(asset->getID()));
    EXPECT_EQ(cache->entryCount(), 0u);

    // An archive of another session names the picture by an old id: re-keying gives it the id of this
    // project's asset of that path; entries without a path keep theirs.
    ThumbnailCache old;
    ASSERT_TRUE(old.getThumbnailForImagePath(path, 999999, QSizeF(40, 30)));
    ASSERT_TRUE(old.getThumbnailForObjectID(888888, 0, 0, QSizeF(8, 8), [] {
        return DVDThumbnailImages::fromQImage(QImage(8, 8, QImage::Format_ARGB32_Premultiplied));
    }));
    auto restored = ThumbnailCache::cacheWithArchivedData(old.archivedData());
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->postProcess(*f.project));
    EXPECT_FALSE(restored->findThumbnail(path, 0, 999999, 0, QSizeF(40, 30)));
    EXPECT_TRUE(restored->findThumbnail(path, 0, asset->getID(), 0, QSizeF(40, 30)));
    EXPECT_TRUE(restored->findThumbnail(QString(""), 0, 888888, 0, QSizeF(8, 8)));
    EXPECT_EQ(restored->entryCount(), 2u);

    // Removal from both shared caches.
    ThumbnailCache::replaceDefaultCache(std::make_shared<ThumbnailCache>());
    ThumbnailCache::replaceHighResPictureCache(restored);
    EXPECT_TRUE(ThumbnailCache::removeFromAllCachesWithOID(asset->getID()));
    EXPECT_FALSE(ThumbnailCache::removeFromAllCachesWithOID(asset->getID()));
    EXPECT_EQ(restored->entryCount(), 1u);
    ThumbnailCache::replaceDefaultCache(nullptr);
    ThumbnailCache::replaceHighResPictureCache(nullptr);
}

TEST(ThumbnailWiring, AssetsDropTheirPicturesFromTheSharedCachesWhenChangedOrDeleted)
{
    // The program's set-up: the disc draws through the shared default cache, picture assets go through
    // the shared high-resolution one.
    track_test::InterfaceFixture f(true);
    const auto small = ThumbnailCache::replaceDefaultCache(std::make_shared<ThumbnailCache>());
    const auto hiRes = ThumbnailCache::replaceHighResPictureCache(std::make_shared<ThumbnailCache>(
        ThumbnailCache::kHiResMaxCapacity, ThumbnailCache::kHiResMaxThumbnailPixelCount));
    ThumbnailCacheDiskAdapter::installAsDiskCache();
    ThumbnailCachePictureSource::installAsPictureSource();
    struct Restore {
        ~Restore()
        {
            DVDDiskThumbnailCacheP::setDefaultCache(nullptr);
            DVDPictureThumbnailSource::install(nullptr);
            ThumbnailCache::replaceDefaultCache(nullptr);
            ThumbnailCache::replaceHighResPictureCache(nullptr);
        }
    } restore;

    DVDMPEGVideoAsset* video = f.importStream(30);
    if (!video)
        GTEST_SKIP() << "ffmpeg could not make an MPEG-2 stream";
    DVDAsset* picture = addPicture(f, "blue.png", qRgb(10, 120, 230), QSize(400, 300));
    ASSERT_TRUE(picture);
    auto* main = f.project->getMainAssetArray();
    const DVDOID videoID = video->getID(), pictureID = picture->getID();

    DVDDiskPictureInterface disc(*f.project);
    const QSizeF size(160, 120);
    const auto draw = [&](DVDOID asset) {
        ASSERT_FALSE(disc.getDiskObjectThumbnailWithOffset(asset, 0, size, false, false, 0, false, false, true).isNull());
        ASSERT_TRUE(dynamic_cast<DVDPictureAsset*>(f.project->getObjectByID(pictureID))->getThumbnail(QSizeF(200, 150)));
    };
    draw(videoID);
    draw(pictureID);
    const size_t smallBefore = small->entryCount(), hiResBefore = hiRes->entryCount();
    ASSERT_GE(smallBefore, 2u) << "the movie's and the picture's disc thumbnails";
    ASSERT_GE(hiResBefore, 1u) << "the picture's own thumbnail";

    // A refreshed movie (its file changed) is drawn anew: its old pictures are gone, the picture's stay.
    video->refresh();
    EXPECT_FALSE(ThumbnailCache::removeFromAllCachesWithOID(videoID));
    EXPECT_LT(small->entryCount(), smallBefore);
    EXPECT_EQ(hiRes->entryCount(), hiResBefore);
    draw(videoID);

    // So is a refreshed picture (its file replaced): its old thumbnails and its layer list go.
    auto* still = dynamic_cast<DVDPictureAsset*>(picture);
    ASSERT_TRUE(still);
    const auto layers = static_cast<DVDLayeredPictureP*>(still)->getLayerChoiceList();
    QImage replaced(400, 300, QImage::Format_RGB32);
    replaced.fill(qRgb(250, 250, 0));
    ASSERT_TRUE(replaced.save(still->getAssetFileName()));
    still->refresh();
    EXPECT_FALSE(ThumbnailCache::removeFromAllCachesWithOID(pictureID)) << "the old file's thumbnails stayed";
    EXPECT_NE(static_cast<DVDLayeredPictureP*>(still)->getLayerChoiceList(), layers);
    const auto redrawn = still->getThumbnail(QSizeF(200, 150));
    ASSERT_TRUE(redrawn);
    EXPECT_EQ(DVDThumbnailImages::toQImage(*redrawn).pixel(100, 75), qRgb(250, 250, 0));
    draw(pictureID);

    // Deleting either asset through the model's delete command leaves none of its entries behind.
    for (const DVDOID gone : {pictureID, videoID}) {
        SCOPED_TRACE(gone == videoID ? "movie" : "picture");
        Tarnelobject* object = f.project->getObjectByID(gone);
        ASSERT_TRUE(object);
        ASSERT_TRUE(f.ui->sendDeleteChildWithOID(main->getID(), gone));
        Platform::EndOfTurnQueue::instance().drain();
        EXPECT_EQ(f.project->getObjectByID(gone), nullptr);
        EXPECT_FALSE(ThumbnailCache::removeFromAllCachesWithOID(gone)) << "the deleted asset's pictures stayed";
    }
    EXPECT_EQ(small->entryCount(), 0u);
    EXPECT_EQ(hiRes->entryCount(), 0u);
}
