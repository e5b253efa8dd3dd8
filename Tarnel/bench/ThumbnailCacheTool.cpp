// Makes the thumbnails of a small test project (two picture assets, a menu showing one of them and the
// menu's still transition from one picture to the other) as PNGs, headless, through the thumbnail
// caches, and keeps the caches in an archive in the folder. A second run finds the pictures unchanged
// and answers the thumbnails from the archive without making any.
//
//   thumbnail-cache [--] <folder>
//
// Prints one line per thumbnail and a last line "made N, from the archive M".
#include "ToolArguments.h"

#include "DVDUtils/Thumbnails/QAVThumbnailExporters.h"
#include "DVDUtils/Thumbnails/ThumbnailCache.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Menus/DVDMenuTransition.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/TarnelobjectArray.h"
#include "Graphics/ImageRep.h"
#include "Runtime/MainThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

// The high-resolution cache, noting which pictures it had and which it had to make.
class CountingPictureSource : public DVDPictureThumbnailSource {
public:
    explicit CountingPictureSource(std::shared_ptr<ThumbnailCache> cache) : m_cache(std::move(cache)) {}
    std::shared_ptr<Platform::Image> thumbnailForImagePath(const QString& path, DVDOID oid, QSizeF size) override
    {
        if (m_cache->findThumbnail(path, 0, oid, 0, size))
            ++fromArchive;
        else
            ++made;
        return m_cache->getThumbnailForImagePath(path, oid, size);
    }
    int made = 0;
    int fromArchive = 0;

private:
    std::shared_ptr<ThumbnailCache> m_cache;
};

// A picture with a frame and a diagonal, so that boxing and scaling show.
bool writePicture(const QString& path, QSize size, QColor colour)
{
    if (QFileInfo::exists(path))
        return true;
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, 8));
    painter.drawRect(image.rect().adjusted(4, 4, -4, -4));
    painter.drawLine(0, 0, size.width(), size.height());
    painter.end();
    return image.save(path);
}

bool save(const std::shared_ptr<Platform::Image>& image, const QString& path)
{
    const QImage pixels = image ? DVDThumbnailImages::toQImage(*image) : QImage();
    if (pixels.isNull() || !pixels.save(path)) {
        std::fprintf(stderr, "thumbnail-cache: no thumbnail for %s\n", qPrintable(QFileInfo(path).fileName()));
        return false;
    }
    std::printf("%s %dx%d\n", qPrintable(QFileInfo(path).fileName()), pixels.width(), pixels.height());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    static const char kUsage[] = "usage: thumbnail-cache [--] folder\n";
    int exitCode = 0;
    const std::optional<QStringList> operands =
        ToolArguments::operandsOnly("thumbnail-cache", argc, argv, kUsage, &exitCode);
    if (!operands)
        return exitCode;
    if (operands->size() != 1) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const QDir folder(operands->first());
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "thumbnail-cache: cannot make %s\n", qPrintable(folder.path()));
        return 1;
    }
    const QString wide = folder.filePath("wide.png");
    const QString standard = folder.filePath("standard.png");
    if (!writePicture(wide, QSize(640, 360), QColor(30, 90, 160)) ||
        !writePicture(standard, QSize(640, 480), QColor(170, 60, 40))) {
        std::fprintf(stderr, "thumbnail-cache: cannot write the pictures\n");
        return 1;
    }

    // The project: two picture assets, a 4:3 menu whose still transition runs from one to the other.
    auto project = DVDProject::createProject();
    auto disk = DVDDisk::createDVDDisk(project.get());
    project->setDVDDisk(disk);
    auto* assets = dynamic_cast<DVDAssetArray*>(project->getMainAssetArray());
    auto* menus = dynamic_cast<TarnelobjectArray*>(disk->getDVDMenuArray());
    if (!assets || !menus) {
        std::fprintf(stderr, "thumbnail-cache: the project has no asset or menu folder\n");
        return 1;
    }
    std::vector<std::shared_ptr<DVDPictureAsset>> pictures;
    for (const QString& path : {wide, standard}) {
        auto picture = DVDPictureAsset::createAsset(project.get(), assets, path);
        if (!picture) {
            std::fprintf(stderr, "thumbnail-cache: %s is not a picture asset\n", qPrintable(path));
            return 1;
        }
        assets->addCreatedChild(picture);
        pictures.push_back(picture);
    }
    auto menu = DVDMenu::createMenu(project.get(), QStringLiteral("Main"), menus, false);
    if (!menu) {
        std::fprintf(stderr, "thumbnail-cache: the menu could not be made\n");
        return 1;
    }
    menus->addCreatedChild(menu);
    DVDMenuTransition* transition = menu->getTransition();
    if (!transition) {
        std::fprintf(stderr, "thumbnail-cache: the menu has no transition\n");
        return 1;
    }
    transition->setMode(DVDTransition::kModeStill);
    transition->getStartMedia()->setAsset(pictures[0].get());
    transition->getEndMedia()->setAsset(pictures[1].get());
    Platform::EndOfTurnQueue::instance().drain();

    // The caches of the last run, re-keyed to this project's assets; new ones when there are none.
    const QString archive = folder.filePath("thumbnails.archive");
    QString error;
    std::shared_ptr<ThumbnailCache> cache = ThumbnailCache::readFromFile(archive, &error);
    if (cache)
        cache->postProcess(*project);
    else
        cache = std::make_shared<ThumbnailCache>(ThumbnailCache::kHiResMaxCapacity,
                                                 ThumbnailCache::kHiResMaxThumbnailPixelCount);
    ThumbnailCache::replaceHighResPictureCache(cache);
    auto source = std::make_shared<CountingPictureSource>(cache);
    DVDPictureThumbnailSource::install(source);

    const QSizeF size(160, 120);
    bool ok = true;
    for (size_t i = 0; i < pictures.size(); ++i)
        ok &= save(QAVAssetThumbnailExporter(pictures[i]->getID(), project.get())
                       .getThumbnailWith(size, 0, QColor(Qt::black), true),
                   folder.filePath(QStringLiteral("asset-%1.png").arg(i + 1)));
    ok &= save(QAVMenuThumbnailExporter(pictures[0]->getID(), menu->getID(), project.get())
                   .getThumbnailWith(size, 0, nullptr, QColor(Qt::black)),
               folder.filePath("menu.png"));
    const QAVTransitionThumbnailExporter transitions(transition->getID(), project.get());
    ok &= save(transitions.getStartThumbnailWith(size), folder.filePath("transition-start.png"));
    ok &= save(transitions.getEndThumbnailWith(size), folder.filePath("transition-end.png"));

    if (!cache->writeToFile(archive, &error)) {
        std::fprintf(stderr, "thumbnail-cache: the archive could not be written: %s\n", qPrintable(error));
        ok = false;
    }
    std::printf("made %d, from the archive %d\n", source->made, source->fromArchive);
    DVDPictureThumbnailSource::install(nullptr);
    ThumbnailCache::replaceHighResPictureCache(nullptr);
    return ok ? 0 : 1;
}
