// The data model's thumbnails through the thumbnail cache: a track's picture of its main video stream,
// the disc's lookup of a track, and picture assets through the high-resolution cache.
#include "../../DataObjects/Tracks/TrackTestSupport.h"
#include "DVDUtils/Thumbnails/ThumbnailCache.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "Graphics/ImageRep.h"

#include <QImage>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

namespace {

constexpr uint64_t kFrame = 900900;

// Installs an adapter over its own cache as the disc's cache for one test.
struct InstalledCache {
    InstalledCache() { DVDDiskThumbnailCacheP::setDefaultCache(&adapter); }
    ~InstalledCache() { DVDDiskThumbnailCacheP::setDefaultCache(nullptr); }
    std::shared_ptr<ThumbnailCache> cache = std::make_shared<ThumbnailCache>();
    ThumbnailCacheDiskAdapter adapter{cache};
};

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

    const auto first = f.track->getThumbnailWithAt(10 * kFrame, size);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), size);
    EXPECT_EQ(installed.cache->entryCount(), 1u);
    // The second lookup is answered by the cache: same pixels, no new entry.
    const auto again = f.track->getThumbnailWithAt(10 * kFrame, size);
    ASSERT_TRUE(again);
    EXPECT_EQ(DVDThumbnailImages::toQImage(*again), DVDThumbnailImages::toQImage(*first));
    EXPECT_EQ(installed.cache->entryCount(), 1u);
    // Another time is another picture (testsrc moves).
    const auto later = f.track->getThumbnailWithAt(25 * kFrame, size);
    ASSERT_TRUE(later);
    EXPECT_NE(DVDThumbnailImages::toQImage(*later), DVDThumbnailImages::toQImage(*first));
    // Past the last clip there is no picture.
    EXPECT_EQ(f.track->getThumbnailWithAt(1000 * kFrame, size), nullptr);

    // The disc's lookup of the track answers the same picture.
    const QImage disc = f.disk->getObjectThumbnailWithOffset(f.track, 0, size, false, false, 10 * kFrame, false,
                                                             false, true);
    EXPECT_EQ(disc, DVDThumbnailImages::toQImage(*first));
    // Without the local cache it still answers nothing, as before.
    EXPECT_TRUE(f.disk->getObjectThumbnailWithOffset(f.track, 0, size, false, false, 10 * kFrame, false, false,
                                                     false)
                    .isNull());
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
