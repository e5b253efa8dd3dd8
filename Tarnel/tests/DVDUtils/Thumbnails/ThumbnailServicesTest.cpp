// The installed thumbnail services: stream pictures drawn by the track preview offscreen (compared
// with ffmpeg's frame), the transition previews' services over the caches, and the thumbnails saved
// in and read back from the project bundle.
#include "../../DataObjects/ModelTestSupport.h"
#include "../../DataObjects/Tracks/TrackTestSupport.h"
#include "../EncodingBridge/EncodingFixtures.h"
#include "../MenuRenderer/TransitionTestSupport.h"

#include "DVDUtils/Thumbnails/QAVCompositorThumbnailRenderer.h"
#include "DVDUtils/Thumbnails/QAVProjectThumbnailArchive.h"
#include "DVDUtils/Thumbnails/QAVTransitionPreviewServices.h"
#include "DVDUtils/Thumbnails/ThumbnailCache.h"
#include "DVDUtils/MenuRenderer/VEZICompositeLayerTransition.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Menus/DVDMenuTransition.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDChecksumInterface.h"
#include "Runtime/Log.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace track_test;

namespace {

constexpr uint64_t kNTSCFrame = 900900;

QImage pixels(const std::shared_ptr<Platform::Image>& image)
{
    return image ? DVDThumbnailImages::toQImage(*image) : QImage();
}

// Fresh shared caches for one test; the process's own come back afterwards.
struct FreshCaches {
    FreshCaches()
    {
        ThumbnailCache::replaceDefaultCache(small);
        ThumbnailCache::replaceHighResPictureCache(large);
    }
    ~FreshCaches()
    {
        ThumbnailCache::replaceDefaultCache(nullptr);
        ThumbnailCache::replaceHighResPictureCache(nullptr);
    }
    std::shared_ptr<ThumbnailCache> small = std::make_shared<ThumbnailCache>();
    std::shared_ptr<ThumbnailCache> large = std::make_shared<ThumbnailCache>(
        ThumbnailCache::kHiResMaxCapacity, ThumbnailCache::kHiResMaxThumbnailPixelCount);
};

struct InstalledServices {
    InstalledServices() { QAVTransitionPreviewServices::installShared(); }
    ~InstalledServices() { DVDTransitionPreviewServices::setShared(nullptr); }
};

// ---- Stream pictures ----

TEST(QAVCompositorThumbnailRenderer, AStreamPictureIsTheDecodedFrameOfThatTime)
{
    if (!EncodingFixtures::haveTools())
        GTEST_SKIP() << "ffmpeg missing";
    TestApplication app;
    InterfaceFixture f(true);
    DVDMPEGVideoAsset* clip = f.importStream(60);
    ASSERT_TRUE(clip);
    ASSERT_TRUE(f.placeAsset(f.track->getVideoStream(0), clip, 0));
    if (!currentHeadlessCanvas())
        GTEST_SKIP() << "no headless OpenGL";

    QAVCompositorThumbnailRenderer renderer;
    const DVDOID video = f.track->getVideoStream(0)->getID();
    const QImage frame = pixels(renderer.getStreamThumbnail(*f.project, video, 30 * kNTSCFrame, QSizeF(720, 480)));
    ASSERT_EQ(frame.size(), QSize(720, 480));
    const QString mine = f.dir.filePath("stream.png");
    const QString theirs = f.dir.filePath("ffmpeg.png");
    ASSERT_TRUE(frame.convertToFormat(QImage::Format_RGB32).save(mine));
    ASSERT_TRUE(EncodingFixtures::ffmpeg({"-i", QString::fromStdString(f.m2vPath), "-vf", "select=eq(n\\,30)",
                                          "-frames:v", "1", theirs}));
    const double db = EncodingFixtures::picturePSNR(mine, theirs);
    RecordProperty("psnr", std::to_string(db));
    EXPECT_GT(db, 30.0);
    // Another time is another picture (testsrc moves).
    const QImage later = pixels(renderer.getStreamThumbnail(*f.project, video, 50 * kNTSCFrame, QSizeF(720, 480)));
    ASSERT_FALSE(later.isNull());
    EXPECT_NE(later.convertToFormat(QImage::Format_RGB32), frame.convertToFormat(QImage::Format_RGB32));

    // Installed, it serves the stream exporter: a 4:3 track at 160 x 120 is asked for as it is.
    QAVOffscreenThumbnailRenderer::setShared(&renderer);
    const QImage small = pixels(QAVStreamThumbnailExporter(video, f.track->getID(), f.project.get())
                                    .getThumbnailWith(QSizeF(160, 120), 30 * kNTSCFrame, Qt::black, true));
    QAVOffscreenThumbnailRenderer::setShared(nullptr);
    EXPECT_EQ(small.size(), QSize(160, 120));

    // No picture: an audio stream, a time past the track's end, a zero size.
    struct Case {
        DVDOID stream;
        uint64_t time;
        QSizeF size;
    } none[] = {
        {f.track->getAudioStream(0)->getID(), 0, QSizeF(160, 120)},
        {video, 1000 * kNTSCFrame, QSizeF(160, 120)},
        {video, 0, QSizeF(0, 120)},
        {0x7777777, 0, QSizeF(160, 120)},
    };
    for (const Case& c : none)
        EXPECT_EQ(renderer.getStreamThumbnail(*f.project, c.stream, c.time, c.size), nullptr) << c.stream << " " << c.time;
}

TEST(QAVThumbnailExporters, WithoutAnOffscreenPictureAStreamAnswersItsClipsFrame)
{
    if (!EncodingFixtures::haveTools())
        GTEST_SKIP() << "ffmpeg missing";
    InterfaceFixture f(true);
    DVDMPEGVideoAsset* clip = f.importStream(30);
    ASSERT_TRUE(clip);
    ASSERT_TRUE(f.placeAsset(f.track->getVideoStream(0), clip, 0));
    ASSERT_EQ(QAVOffscreenThumbnailRenderer::shared(), nullptr);
    const DVDOID video = f.track->getVideoStream(0)->getID();
    const QImage picture = pixels(QAVStreamThumbnailExporter(video, f.track->getID(), f.project.get())
                                      .getThumbnailWith(QSizeF(160, 120), 10 * kNTSCFrame, Qt::black, true));
    EXPECT_EQ(picture.size(), QSize(160, 120));
    EXPECT_EQ(QAVStreamThumbnailExporter(video, f.track->getID(), f.project.get())
                  .getThumbnailWith(QSizeF(160, 120), 1000 * kNTSCFrame, Qt::black, true),
              nullptr);
}

// ---- Transition previews ----

TEST(QAVTransitionPreviewServices, PicturesComeThroughTheCachesTheDiscAndTheChecksumAdapter)
{
    FreshCaches caches;
    InstalledServices installed;
    InterfaceFixture f(true);
    DVDTransitionPreviewServices& services = DVDTransitionPreviewServices::shared();
    ASSERT_NE(dynamic_cast<QAVTransitionPreviewServices*>(&services), nullptr);

    // A menu's transition without button or time-out ends on the fallback picture, read through
    // the default cache once.
    auto* menus = dynamic_cast<TarnelobjectArray*>(f.disk->getDVDMenuArray());
    ASSERT_TRUE(menus);
    auto menu = DVDMenu::createMenu(f.project.get(), QStringLiteral("Main"), menus, false);
    ASSERT_TRUE(menu);
    menus->addCreatedChild(menu);
    DVDMenuTransition* transition = menu->getTransition();
    ASSERT_TRUE(transition);
    const QSizeF size(160, 120);
    const QImage end = pixels(transition->getEndImage(size, true, false, false));
    EXPECT_EQ(end.size(), QSize(160, 120));
    EXPECT_EQ(caches.small->entryCount(), 1u);
    EXPECT_EQ(pixels(transition->getEndImage(size, true, false, false)), end);
    EXPECT_EQ(caches.small->entryCount(), 1u);

    // The checksum is the checksum adapter's.
    const uint64_t checksum = services.transitionChecksum(*f.project, transition->getID(), 0);
    EXPECT_EQ(checksum, DVDChecksumInterface(*f.project).generateTransitionCheckSum(transition->getID(), 0));

    // Frames are kept in the high-resolution cache under the transition, time, checksum and size:
    // the second request does not make it again.
    int made = 0;
    const auto make = [&made, size] {
        ++made;
        QImage solid(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        solid.fill(qRgb(40, 200, 90));
        return DVDThumbnailImages::fromQImage(solid);
    };
    ASSERT_TRUE(services.cachedThumbnail(transition->getID(), 5, checksum, size, make));
    ASSERT_TRUE(services.cachedThumbnail(transition->getID(), 5, checksum, size, make));
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(caches.large->findThumbnail(QString(""), 5, transition->getID(), checksum, size));
    // Another checksum (the transition changed) makes it anew.
    ASSERT_TRUE(services.cachedThumbnail(transition->getID(), 5, checksum + 1, size, make));
    EXPECT_EQ(made, 2);
}

TEST(QAVTransitionPreviewServices, ClipsAndVideoAssetsShowTheirFrames)
{
    if (!EncodingFixtures::haveTools())
        GTEST_SKIP() << "ffmpeg missing";
    FreshCaches caches;
    InstalledServices installed;
    InterfaceFixture f(true);
    DVDMPEGVideoAsset* movie = f.importStream(30);
    ASSERT_TRUE(movie);
    DVDClip* clip = f.placeAsset(f.track->getVideoStream(0), movie, 0);
    ASSERT_TRUE(clip);
    DVDTransitionPreviewServices& services = DVDTransitionPreviewServices::shared();
    const QSizeF size(160, 120);

    const QImage ofClip = pixels(services.diskObjectThumbnail(*f.project, clip->getID(), 0, size, true, false, false));
    const QImage ofAsset = pixels(services.videoAssetThumbnail(*movie, 0, 0, size, false));
    ASSERT_EQ(ofClip.size(), QSize(160, 120));
    ASSERT_EQ(ofAsset.size(), QSize(160, 120));
    EXPECT_EQ(ofClip.convertToFormat(QImage::Format_RGB32), ofAsset.convertToFormat(QImage::Format_RGB32));
    // The track is drawn by the disc (its main stream's frame) through the disc's cache.
    ThumbnailCacheDiskAdapter disc(caches.small);
    DVDDiskThumbnailCacheP::setDefaultCache(&disc);
    EXPECT_FALSE(pixels(services.diskObjectThumbnailWithOffset(*f.project, f.track->getID(), 0, size, true, false,
                                                               10 * kNTSCFrame, false))
                     .isNull());
    DVDDiskThumbnailCacheP::setDefaultCache(nullptr);
    // Nothing: an unknown object, a zero size.
    EXPECT_EQ(services.diskObjectThumbnail(*f.project, 0x7777777, 0, size, true, false, false), nullptr);
    EXPECT_EQ(services.diskObjectThumbnail(*f.project, clip->getID(), 0, QSizeF(0, 0), true, false, false), nullptr);
}

// The transition layer (and so the preview's transition layer drawn from it) takes its start and
// end pictures from the transition adapter when no picture source is installed.
TEST(QAVTransitionPreviewServices, TheTransitionLayerDrawsTheAdaptersStartAndEndPictures)
{
    FreshCaches caches;
    InstalledServices installed;
    InterfaceFixture f(true);
    ASSERT_EQ(VEZITransitionPictureSource::shared(), nullptr);
    auto* main = dynamic_cast<DVDAssetArray*>(f.project->getMainAssetArray());
    std::vector<std::shared_ptr<DVDPictureAsset>> pictures;
    for (QRgb colour : {qRgb(200, 30, 30), qRgb(30, 30, 200)}) {
        QImage picture(720, 480, QImage::Format_RGB32);
        picture.fill(colour);
        const QString path = f.dir.filePath(QStringLiteral("%1.png").arg(colour, 0, 16));
        ASSERT_TRUE(picture.save(path));
        auto asset = DVDPictureAsset::createAsset(f.project.get(), main, path);
        ASSERT_TRUE(asset);
        main->addCreatedChild(asset);
        pictures.push_back(asset);
    }
    auto* menus = dynamic_cast<TarnelobjectArray*>(f.disk->getDVDMenuArray());
    auto menu = DVDMenu::createMenu(f.project.get(), QStringLiteral("Main"), menus, false);
    ASSERT_TRUE(menu);
    menus->addCreatedChild(menu);
    DVDMenuTransition* transition = menu->getTransition();
    ASSERT_TRUE(transition);
    transition->setMode(DVDTransition::kModeStill);
    transition->getStartMedia()->setAsset(pictures[0].get());
    transition->getEndMedia()->setAsset(pictures[1].get());
    Platform::EndOfTurnQueue::instance().drain();

    VEZICompositeLayerTransition layer(transition->getID(), f.project.get());
    layer.setCurrentTime(0);
    const QImage& start = layer.getSourceComposedImage();
    const QImage& end = layer.getTargetComposedImage();
    ASSERT_FALSE(start.isNull());
    ASSERT_FALSE(end.isNull());
    const QPoint middle(start.width() / 2, start.height() / 2);
    EXPECT_TRUE(nearColour(start.pixel(middle) | 0xFF000000u, qRgb(200, 30, 30), 4)) << std::hex << start.pixel(middle);
    EXPECT_TRUE(nearColour(end.pixel(middle) | 0xFF000000u, qRgb(30, 30, 200), 4)) << std::hex << end.pixel(middle);

    // The transition's frames are rendered by the transition renderer and kept in the
    // high-resolution cache: the start frame, made once.
    if (!currentHeadlessCanvas())
        GTEST_SKIP() << "no headless OpenGL";
    const QImage first = pixels(transition->getThumbnailWithLanguageIndex(0, 0, QSizeF(360, 240), true));
    ASSERT_EQ(first.size(), QSize(360, 240));
    EXPECT_TRUE(nearColour(first.pixel(180, 120) | 0xFF000000u, qRgb(200, 30, 30), 6)) << std::hex << first.pixel(180, 120);
    EXPECT_EQ(caches.large->entryCount(), 1u);
    EXPECT_EQ(pixels(transition->getThumbnailWithLanguageIndex(0, 0, QSizeF(360, 240), true)), first);
    EXPECT_EQ(caches.large->entryCount(), 1u);
}

// ---- Thumbnails saved with the project ----

// A project with one picture asset; the picture and the bundle lie in the given folder, which
// outlives the project.
struct SavedPictureProject {
    explicit SavedPictureProject(const QTemporaryDir& folder) : folder(folder)
    {
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(qRgb(10, 120, 230));
        path = folder.filePath("blue.png");
        picture.save(path);
        auto* main = dynamic_cast<DVDAssetArray*>(f.project->getMainAssetArray());
        asset = DVDPictureAsset::createAsset(f.project.get(), main, path);
        if (asset)
            main->addCreatedChild(asset);
        DVDPictureThumbnailSource::install(std::make_shared<ThumbnailCachePictureSource>());
    }
    ~SavedPictureProject() { DVDPictureThumbnailSource::install(nullptr); }
    // Saves the project into a bundle in the folder and answers its path.
    QString save()
    {
        DVDProjectStore store(*f.project);
        if (!store.saveProjectData(folder.filePath("Thumbs")))
            return QString();
        return store.getPath();
    }

    const QTemporaryDir& folder;
    InterfaceFixture f{true};
    QString path;
    std::shared_ptr<DVDPictureAsset> asset;
};

// The picture asset of a reopened project.
DVDPictureAsset* reopenedPicture(DVDProject& project, const QString& path)
{
    DVDOID first = 0, second = 0;
    if (!DVDAssetFolderInterface(project).findAssetInMainFolder(path, &first, &second, 1, 3))
        return nullptr;
    return dynamic_cast<DVDPictureAsset*>(project.getObjectByID(first));
}

TEST(QAVProjectThumbnailArchive, SavedWithTheProjectAndAnsweredAfterReopening)
{
    FreshCaches caches;
    QTemporaryDir folder;
    QString bundle;
    QImage before;
    QString path;
    {
        SavedPictureProject saved(folder);
        ASSERT_TRUE(saved.asset);
        path = saved.path;
        before = pixels(saved.asset->getThumbnail(QSizeF(200, 150)));
        ASSERT_EQ(before.size(), QSize(200, 150));
        ASSERT_EQ(caches.large->entryCount(), 1u);
        // Another project's picture is not saved with this one.
        caches.large->addThumbnailForPath(DVDThumbnailImages::fromQImage(before), QString(""), 0, 0x7FFF000000000001ull,
                                          0, QSizeF(200, 150));
        bundle = saved.save();
        ASSERT_FALSE(bundle.isEmpty());
        const QString folder = DVDProjectBundle::thumbnailPath(bundle);
        EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QAVProjectThumbnailArchive::kHiResCacheFile)));
        EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QAVProjectThumbnailArchive::kDefaultCacheFile)));
        // No temporary file is left beside them.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
    }
    // A new session: empty caches.
    caches.large->removeAllThumbnails();
    caches.small->removeAllThumbnails();

    InterfaceFixture again(true);
    const auto data = DVDProjectStore::readProjectData(bundle);
    ASSERT_TRUE(data.has_value());
    DVDProjectStore store(*again.project);
    ASSERT_TRUE(store.loadProjectData(bundle, *data));
    EXPECT_EQ(caches.large->entryCount(), 1u);
    DVDPictureAsset* picture = reopenedPicture(*again.project, path);
    ASSERT_TRUE(picture);
    // The reopened asset's thumbnail is the saved one: answered without a new entry.
    DVDPictureThumbnailSource::install(std::make_shared<ThumbnailCachePictureSource>());
    const QImage after = pixels(picture->getThumbnail(QSizeF(200, 150)));
    DVDPictureThumbnailSource::install(nullptr);
    EXPECT_EQ(after, before);
    EXPECT_EQ(caches.large->entryCount(), 1u);
}

TEST(QAVProjectThumbnailArchive, ADamagedArchiveIsLoggedAndTheProjectStillOpens)
{
    FreshCaches caches;
    QTemporaryDir folder;
    QString bundle;
    {
        SavedPictureProject saved(folder);
        ASSERT_TRUE(saved.asset);
        ASSERT_TRUE(saved.asset->getThumbnail(QSizeF(200, 150)));
        bundle = saved.save();
        ASSERT_FALSE(bundle.isEmpty());
    }
    const QString archive =
        QDir(DVDProjectBundle::thumbnailPath(bundle)).filePath(QAVProjectThumbnailArchive::kHiResCacheFile);
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray whole = file.readAll();
    ASSERT_GT(whole.size(), 64);
    for (const QByteArray& damaged : {whole.left(whole.size() / 2), QByteArray(300, '\xFF')}) {
        file.resize(0);
        file.seek(0);
        file.write(damaged);
        file.flush();
        caches.large->removeAllThumbnails();
        QStringList logged;
        const auto previous = Platform::setLogSink([&logged](const QString& text) { logged << text; });
        InterfaceFixture again(true);
        const auto data = DVDProjectStore::readProjectData(bundle);
        ASSERT_TRUE(data.has_value());
        DVDProjectStore store(*again.project);
        const bool opened = store.loadProjectData(bundle, *data);
        Platform::setLogSink(previous);
        EXPECT_TRUE(opened);
        EXPECT_EQ(caches.large->entryCount(), 0u);
        EXPECT_TRUE(logged.filter(QStringLiteral("are ignored")).size() == 1) << logged.join('\n').toStdString();
    }
}

} // namespace
