// The thumbnail cache: keys, budgets, recency and eviction, lookups that make or resize their image,
// removal, background makings with their announcement, the archive (round trip, changed files,
// damaged bytes) and re-keying to a loaded project's assets.
#include "../../DataObjects/DataObjectTestSupport.h"
#include "CoreUtils/ImageUtils/QAVImageRep.h"
#include "DVDUtils/Thumbnails/ThumbnailCache.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDConnectionList.h"
#include "DataObjects/DVDObjectLinkProperty.h"
#include "Graphics/ImageRep.h"
#include "Runtime/SequentialArchive.h"
#include "support/ScopedApplication.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <utime.h>

using ImagePtr = ThumbnailCache::ImagePtr;

namespace {

const SChoiceList kNoItems[] = {{0, nullptr, nullptr, 0}};

ImagePtr solid(QSizeF size, QRgb colour = qRgb(40, 80, 120))
{
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return DVDThumbnailImages::fromQImage(image);
}

// A creation callback that counts its calls.
ThumbnailCache::CreationCallback making(QSizeF size, std::shared_ptr<std::atomic<int>> calls)
{
    return [size, calls] {
        ++*calls;
        return solid(size);
    };
}

QString writePicture(const QTemporaryDir& dir, const QString& name, QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
}

void touch(const QString& path, int secondsLater)
{
    struct stat info {};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &info), 0);
    struct utimbuf times {info.st_atime, info.st_mtime + secondsLater};
    ASSERT_EQ(::utime(path.toLocal8Bit().constData(), &times), 0);
}

void runEventsUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

TEST(ThumbnailCache, KeysAndBudgets)
{
    EXPECT_EQ(ThumbnailCache::keyFromElements("/pics/a.png", 900900, 42, 7, QSizeF(160, 120)),
              QString("42 /pics/a.png 900900 {160, 120} 7"));
    EXPECT_EQ(ThumbnailCache::keyFromElements(QString(), 0, 5, 0, QSizeF(160.5, 90)), QString("5  0 {160.5, 90} 0"));
    CachedImage entry(nullptr, 9, 3, QSizeF(80, 60));
    EXPECT_EQ(ThumbnailCache::keyFromCachedImage(entry), QString("9  0 {80, 60} 3"));
    EXPECT_EQ(ThumbnailCache::pixelCount(QSizeF(160, 120)), 19200u);
    EXPECT_EQ(ThumbnailCache::pixelCount(QSizeF(10.5, 10.5)), 110u); // 110.25, truncated

    ThumbnailCache plain;
    EXPECT_EQ(plain.getMaxCapacity(), 1000000u);
    EXPECT_EQ(plain.getMaxThumbnailPixelCount(), 19200u);
    EXPECT_EQ(ThumbnailCache::defaultCache()->getMaxCapacity(), 1000000u);
    EXPECT_EQ(ThumbnailCache::defaultHiResPictureCache()->getMaxCapacity(), 25000000u);
    EXPECT_EQ(ThumbnailCache::defaultHiResPictureCache()->getMaxThumbnailPixelCount(), 2500000u);

    // 160 x 120 is cached; 200 x 100 (20000 pixels) is answered but not kept.
    auto calls = std::make_shared<std::atomic<int>>(0);
    EXPECT_TRUE(plain.getThumbnailForObjectID(1, 0, 0, QSizeF(160, 120), making(QSizeF(160, 120), calls)));
    EXPECT_TRUE(plain.getThumbnailForObjectID(1, 0, 0, QSizeF(160, 120), making(QSizeF(160, 120), calls)));
    EXPECT_EQ(calls->load(), 1);
    EXPECT_TRUE(plain.getThumbnailForObjectID(2, 0, 0, QSizeF(200, 100), making(QSizeF(200, 100), calls)));
    EXPECT_TRUE(plain.getThumbnailForObjectID(2, 0, 0, QSizeF(200, 100), making(QSizeF(200, 100), calls)));
    EXPECT_EQ(calls->load(), 3);
    EXPECT_EQ(plain.entryCount(), 1u);
    EXPECT_EQ(plain.getCapacity(), 19200u);

    // No path and id 0, or a zero size: none, and the callback is not run.
    EXPECT_FALSE(plain.getThumbnailForObjectID(0, 0, 0, QSizeF(16, 16), making(QSizeF(16, 16), calls)));
    EXPECT_FALSE(plain.getThumbnailForObjectID(3, 0, 0, QSizeF(0, 16), making(QSizeF(16, 16), calls)));
    EXPECT_FALSE(plain.getThumbnailForObjectID(3, 0, 0, QSizeF(16, -4), making(QSizeF(16, 16), calls)));
    EXPECT_EQ(calls->load(), 3);
}

TEST(ThumbnailCache, EntriesByElementsRecencyAndEviction)
{
    // Room for three 100-pixel entries.
    ThumbnailCache cache(300, 100);
    auto calls = std::make_shared<std::atomic<int>>(0);
    // One object at two sizes, and at one size with another checksum: three entries.
    cache.getThumbnailForObjectID(1, 0, 0, QSizeF(10, 10), making(QSizeF(10, 10), calls));
    cache.getThumbnailForObjectID(1, 0, 0, QSizeF(5, 5), making(QSizeF(5, 5), calls));
    cache.getThumbnailForObjectID(1, 0, 9, QSizeF(10, 10), making(QSizeF(10, 10), calls));
    EXPECT_EQ(cache.entryCount(), 3u);
    EXPECT_EQ(cache.getCapacity(), 225u);

    // An image made at another size is resized to the size asked before it is kept and answered.
    const ImagePtr resized = cache.getThumbnailForObjectID(2, 0, 0, QSizeF(8, 6), [] { return solid(QSizeF(64, 48)); });
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->size(), QSizeF(8, 6));

    cache.removeAllThumbnails();
    EXPECT_EQ(cache.entryCount(), 0u);
    EXPECT_EQ(cache.getCapacity(), 0u);
    for (uint64_t oid : {1, 2, 3})
        cache.getThumbnailForObjectID(oid, 0, 0, QSizeF(10, 10), making(QSizeF(10, 10), calls));
    EXPECT_EQ(cache.keysByRecency(),
              (QStringList{"3  0 {10, 10} 0", "2  0 {10, 10} 0", "1  0 {10, 10} 0"}));
    // A hit moves the entry to the front; adding to the full cache evicts the least recently used.
    EXPECT_TRUE(cache.findThumbnail(QString(""), 0, 1, 0, QSizeF(10, 10)));
    cache.getThumbnailForObjectID(4, 0, 0, QSizeF(10, 10), making(QSizeF(10, 10), calls));
    EXPECT_EQ(cache.keysByRecency(),
              (QStringList{"4  0 {10, 10} 0", "1  0 {10, 10} 0", "3  0 {10, 10} 0"}));
    EXPECT_EQ(cache.getCapacity(), 300u);

    // Removal by id: 0 removes nothing; an id removes all its entries.
    cache.getThumbnailForObjectID(3, 0, 5, QSizeF(5, 5), making(QSizeF(5, 5), calls));
    EXPECT_FALSE(cache.removeThumbnailsWithOID(0));
    EXPECT_TRUE(cache.removeThumbnailsWithOID(3));
    EXPECT_FALSE(cache.removeThumbnailsWithOID(3));
    EXPECT_EQ(cache.keysByRecency(), (QStringList{"4  0 {10, 10} 0", "1  0 {10, 10} 0"}));
    EXPECT_EQ(cache.getCapacity(), 200u);

    // addThumbnail with path adds only what is missing and answers the image given.
    const ImagePtr other = solid(QSizeF(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(cache.addThumbnailPath(other, QString(""), 0, 4, 0, QSizeF(10, 10)), other);
    EXPECT_NE(cache.findThumbnail(QString(""), 0, 4, 0, QSizeF(10, 10)), other);
    cache.addThumbnailForPath(other, QString(""), 0, 4, 0, QSizeF(10, 10));
    EXPECT_EQ(cache.findThumbnail(QString(""), 0, 4, 0, QSizeF(10, 10)), other);
    EXPECT_EQ(cache.getCapacity(), 200u);
}

TEST(ThumbnailCache, PictureFilesAspectFittingAndSafeFiles)
{
    QTemporaryDir dir;
    const QString path = writePicture(dir, "blue.png", QSize(320, 240), qRgb(0, 0, 255));
    ThumbnailCache cache;
    const ImagePtr image = cache.getThumbnailForImagePath(path, 7, QSizeF(80, 60));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSizeF(80, 60));
    EXPECT_EQ(DVDThumbnailImages::toQImage(*image).pixel(40, 30), qRgb(0, 0, 255));
    EXPECT_EQ(cache.findThumbnail(path, 0, 7, 0, QSizeF(80, 60)), image);
    EXPECT_FALSE(cache.getThumbnailForImagePath(dir.filePath("missing.png"), 7, QSizeF(80, 60)));

    QRectF rect;
    EXPECT_TRUE(ThumbnailCache::equalAspectRatiosForSizeSmall(QSizeF(160, 120), QSizeF(720, 540), &rect));
    EXPECT_EQ(rect, QRectF(0, 0, 160, 120));
    EXPECT_FALSE(ThumbnailCache::equalAspectRatiosForSizeSmall(QSizeF(160, 120), QSizeF(1600, 900), &rect));
    EXPECT_EQ(rect, QRectF(0, 15, 160, 90));
    EXPECT_FALSE(ThumbnailCache::equalAspectRatiosForSizeSmall(QSizeF(160, 120), QSizeF(100, 100), &rect));
    EXPECT_EQ(rect, QRectF(20, 0, 120, 120));

    struct Case {
        const char* path;
        bool safe;
    } cases[] = {{"", true},          {"/a/b.png", true}, {"/a/b.TIF", true}, {"/a/b.JpG", true},
                 {"/a/b.eps", true},  {"/a/b.EPS", false}, {"/a/b.psd", false}, {"/a/b", false},
                 {"/a/b.mov", false}};
    for (const Case& c : cases)
        EXPECT_EQ(ThumbnailCache::isSafeFileForAsynchProcessing(c.path), c.safe) << c.path;
}

TEST(ThumbnailCache, BackgroundMakingsAreMergedCachedAndAnnounced)
{
    ScopedApplication app;
    ProjectFixture f;
    auto target = f.addItem("Menu");
    auto owner = f.addItem("Button");
    owner->addConnectionInspProperty("Jump", "Jump", target->getID(), DVDConstChoiceList::create(kNoItems));
    ASSERT_EQ(f.project->getDVDConnectionList()->getAllConnectionsWithTargetOID(target->getID()).size(), 1u);

    auto cache = std::make_shared<ThumbnailCache>();
    std::vector<Platform::Notification> announced;
    auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        nullptr, kAsynchronousImageIsNowAvailableNotification, nullptr,
        [&](const Platform::Notification& n) { announced.push_back(n); });

    auto calls = std::make_shared<std::atomic<int>>(0);
    const QSizeF size(160, 90);
    // A menu thumbnail (no path): none at once, twice, and one making for both.
    EXPECT_FALSE(cache->getThumbnail(QString(""), 0, 77, 5, size, making(size, calls), target->getID(), f.project.get()));
    EXPECT_FALSE(cache->getThumbnail(QString(""), 0, 77, 5, size, making(size, calls), target->getID(), f.project.get()));
    const QString key = ThumbnailCache::keyFromElements(QString(""), 0, 77, 5, size);
    EXPECT_TRUE(cache->findKeyInBackgroundTaskList(key));
    runEventsUntil([&] { return !announced.empty() && !cache->findKeyInBackgroundTaskList(key); });
    EXPECT_EQ(calls->load(), 1);
    EXPECT_FALSE(cache->findKeyInBackgroundTaskList(key));
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].object, cache.get());
    EXPECT_EQ(announced[0].userInfo.keys(), (QStringList{kConnectionDVDIDListKey, kObjectIDKey, kProjectKey}));
    EXPECT_EQ(announced[0].userInfo.value(kObjectIDKey).toULongLong(), target->getID());
    EXPECT_EQ(announced[0].userInfo.value(kConnectionDVDIDListKey).toList(),
              (QVariantList{QVariant::fromValue<qulonglong>(owner->getID())}));
    // The image is now answered at once.
    const ImagePtr made = cache->getThumbnail(QString(""), 0, 77, 5, size, nullptr, target->getID(), f.project.get());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->size(), size);
    EXPECT_EQ(calls->load(), 1);

    // A picture file with a path is announced with path, image and size too.
    QTemporaryDir dir;
    const QString path = writePicture(dir, "p.png", QSize(64, 48), qRgb(9, 9, 9));
    announced.clear();
    EXPECT_FALSE(cache->getThumbnailForImagePath(path, 78, QSizeF(32, 24), target->getID(), f.project.get()));
    runEventsUntil([&] { return !announced.empty(); });
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].userInfo.value(kPathKey).toString(), path);
    EXPECT_EQ(announced[0].userInfo.value(kRequestedImageSizeKey).toString(), QString("{32, 24}"));
    EXPECT_TRUE(announced[0].userInfo.contains(kImageKey));
    EXPECT_TRUE(cache->findThumbnail(path, 0, 78, 0, QSizeF(32, 24)));

    // A file that may not be read in the background is made at once.
    EXPECT_TRUE(cache->getThumbnail(dir.filePath("clip.mov"), 0, 79, 0, QSizeF(16, 16),
                                    making(QSizeF(16, 16), calls), target->getID(), f.project.get()));
    token.reset();
    runEventsUntil([&] { return BackgroundThumbnailGenerator::defaultGenerator().queueLength() == 0; });
}

TEST(ThumbnailCache, ArchiveRoundTripsAndDropsEntriesWhoseFileChanged)
{
    QTemporaryDir dir;
    const QString kept = writePicture(dir, "kept.png", QSize(40, 30), qRgb(200, 10, 10));
    const QString touched = writePicture(dir, "touched.png", QSize(40, 30), qRgb(10, 200, 10));
    ThumbnailCache cache(5000, 1200);
    ASSERT_TRUE(cache.getThumbnailForImagePath(kept, 1, QSizeF(40, 30)));
    ASSERT_TRUE(cache.getThumbnailForImagePath(touched, 2, QSizeF(40, 30)));
    ASSERT_TRUE(cache.getThumbnailForObjectID(3, 900900, 77, QSizeF(20, 10), [] { return solid(QSizeF(20, 10)); }));

    // The layout: u32 count, then per entry the entry and a u64 path code, then three u64 totals.
    const QByteArray data = cache.archivedData();
    {
        auto restored = ThumbnailCache::cacheWithArchivedData(data);
        ASSERT_TRUE(restored);
        EXPECT_EQ(restored->entryCount(), 3u);
        EXPECT_EQ(restored->getCapacity(), 1200u + 1200u + 200u);
        EXPECT_EQ(restored->getMaxCapacity(), 5000u);
        EXPECT_EQ(restored->getMaxThumbnailPixelCount(), 1200u);
        const ImagePtr image = restored->findThumbnail(kept, 0, 1, 0, QSizeF(40, 30));
        ASSERT_TRUE(image);
        EXPECT_EQ(DVDThumbnailImages::toQImage(*image).pixel(20, 15), qRgb(200, 10, 10));
        EXPECT_TRUE(restored->findThumbnail(QString(""), 900900, 3, 77, QSizeF(20, 10)));
    }

    // Touching one file drops its entry, and its pixels leave the held count.
    touch(touched, 10);
    QString error;
    const QString file = dir.filePath("thumbnails.archive");
    ASSERT_TRUE(cache.writeToFile(dir.filePath("thumbnails.archive"), &error)) << error.toStdString();
    touch(touched, 20);
    auto restored = ThumbnailCache::readFromFile(file, &error);
    ASSERT_TRUE(restored) << error.toStdString();
    EXPECT_EQ(restored->entryCount(), 2u);
    EXPECT_FALSE(restored->findThumbnail(touched, 0, 2, 0, QSizeF(40, 30)));
    EXPECT_TRUE(restored->findThumbnail(kept, 0, 1, 0, QSizeF(40, 30)));
    EXPECT_EQ(restored->getCapacity(), 1400u);

    // Every file gone: an empty cache holding nothing (the path-less entry goes with the empty path's
    // code unchanged, so remove it first).
    cache.removeThumbnailsWithOID(3);
    const QByteArray onlyFiles = cache.archivedData();
    QFile::remove(kept);
    QFile::remove(touched);
    auto empty = ThumbnailCache::cacheWithArchivedData(onlyFiles);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->entryCount(), 0u);
    EXPECT_EQ(empty->getCapacity(), 0u);

    EXPECT_FALSE(ThumbnailCache::readFromFile(dir.filePath("none.archive"), &error));
}

TEST(ThumbnailCache, DamagedArchivesAreRefusedWithoutHarm)
{
    ThumbnailCache cache;
    for (uint64_t oid = 1; oid <= 3; ++oid)
        cache.getThumbnailForObjectID(oid, oid, oid, QSizeF(12, 9), [] { return solid(QSizeF(12, 9)); });
    const QByteArray good = cache.archivedData();
    ASSERT_TRUE(ThumbnailCache::cacheWithArchivedData(good));

    // Mutated bytes, truncations and overwritten runs: every read answers a cache or none with an
    // error, and never more entries than were written.
    std::mt19937 random(115);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bad = good;
        switch (round % 3) {
        case 0:
            for (int k = 0; k < 1 + int(random() % 4); ++k)
                bad[qsizetype(random() % uint32_t(bad.size()))] = char(random());
            break;
        case 1:
            bad.truncate(qsizetype(random() % uint32_t(bad.size())));
            break;
        default: {
            const qsizetype at = qsizetype(random() % uint32_t(bad.size()));
            for (qsizetype k = at; k < std::min(bad.size(), at + 4); ++k)
                bad[k] = char(0xFF);
        }
        }
        QString error;
        const auto read = ThumbnailCache::cacheWithArchivedData(bad, &error);
        if (!read) {
            EXPECT_FALSE(error.isEmpty());
            ++refused;
            continue;
        }
        EXPECT_LE(read->entryCount(), 3u);
        EXPECT_LE(read->getCapacity(), read->getMaxCapacity());
    }
    EXPECT_GT(refused, 100);

    // A count far beyond the data, and row bytes that do not match the height, are refused.
    struct HugeCount : Platform::SequentialCodable {
        QString archiveClassName() const override { return "ThumbnailCache"; }
        void encodeWithCoder(Platform::SequentialArchiver& coder) const override
        {
            coder.encodeUnsignedInt(0xFFFFFFFFu);
        }
    } huge;
    QString error;
    EXPECT_FALSE(ThumbnailCache::cacheWithArchivedData(Platform::SequentialArchiver::archivedDataWithRootObject(&huge), &error));
    EXPECT_FALSE(error.isEmpty());

    struct BadRows : Platform::SequentialCodable {
        QString archiveClassName() const override { return "ThumbnailCache"; }
        void encodeWithCoder(Platform::SequentialArchiver& coder) const override
        {
            struct Entry : Platform::SequentialCodable {
                QString archiveClassName() const override { return "CachedImage"; }
                void encodeWithCoder(Platform::SequentialArchiver& c) const override
                {
                    c.encodeString("");
                    c.encodeUnsignedLongLong(1);
                    c.encodeUnsignedLongLong(0);
                    c.encodeUnsignedLongLong(0);
                    c.encodeFloat(100000);
                    c.encodeFloat(100000);
                    c.encodeUnsignedInt(400000);
                    c.encodeBytes(QByteArray(16, 'x'));
                }
            } entry;
            coder.encodeUnsignedInt(1);
            coder.encodeObject(&entry);
            coder.encodeUnsignedLongLong(0);
            coder.encodeUnsignedLongLong(0);
            coder.encodeUnsignedLongLong(1000000);
            coder.encodeUnsignedLongLong(19200);
        }
    } badRows;
    EXPECT_FALSE(ThumbnailCache::cacheWithArchivedData(Platform::SequentialArchiver::archivedDataWithRootObject(&badRows), &error));
    EXPECT_TRUE(error.contains("pixels")) << error.toStdString();
}
