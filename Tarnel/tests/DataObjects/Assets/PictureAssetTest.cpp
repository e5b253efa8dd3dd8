// Picture assets: attributes and inspector properties of flat and layered pictures, layer names,
// bounds and composites, thumbnail sizes, pictures that cannot be read here, the rule that says
// whether an encoding is current (its 40-byte stamp), archives and a saved project.
#include "../../../../Platform/tests/Graphics/LayeredPictureWriter.h"
#include "../DiscTestSupport.h"
#include "CoreUtils/ImageUtils/QAVImageRep.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDObjectArchiver.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/DVDSourceStamp.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Graphics/ImageRep.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace TestFixtures;

namespace {

std::shared_ptr<DVDPictureAsset> importPicture(DiscFixture& f, const QString& path)
{
    auto asset = DVDPictureAsset::createAsset(f.project.get(), mainFolder(*f.project), path);
    if (asset)
        mainFolder(*f.project)->addCreatedChild(asset);
    return asset;
}

// A one-colour picture made by ffmpeg (the format follows the extension).
QString writePicture(const QTemporaryDir& dir, const QString& name, int width, int height)
{
    const QString path = dir.filePath(name);
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                            QStringLiteral("color=c=0x285078:size=%1x%2").arg(width).arg(height), "-frames:v", "1", path});
    EXPECT_TRUE(ffmpeg.waitForFinished(60000));
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    return path;
}

QString writeBytes(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

uint32_t inspected(const Tarnelobject& o, const char* name)
{
    auto* p = dynamic_cast<DVDUIntegerProperty*>(o.getPropertyByNameNS(Tarnelobject::kInspectList, QString::fromLatin1(name)));
    return p ? p->getValue() : ~0u;
}

uint64_t maintainAspect(const Tarnelobject& o)
{
    auto* p = dynamic_cast<DVDSingleChoiceProperty*>(o.getPropertyByNameNS(Tarnelobject::kInspectList, "MaintainAspectRatio"));
    return p ? p->getSelectedItemValue() : 99;
}

// Three layers: a mask over the whole picture, a shape and a highlight in their own rectangles.
QByteArray threeLayers()
{
    std::vector<TestLayer> layers(3);
    layers[0] = {QStringLiteral("Mask"), QRect(0, 0, 60, 40), solid(60, 40, qRgba(255, 255, 255, 255))};
    layers[1] = {QStringLiteral("Shape"), QRect(10, 5, 20, 10), solid(20, 10, qRgba(255, 0, 0, 255))};
    layers[2] = {QStringLiteral("Highlight"), QRect(30, 20, 25, 15), solid(25, 15, qRgba(0, 0, 255, 255))};
    layers[2].packBits = true;
    return writeLayeredPicture(60, 40, layers, solid(60, 40, qRgba(0, 255, 0, 255)));
}

// The pixel at (x, y) of an image made of a QAVImageRep (premultiplied ARGB words).
uint32_t pixelAt(Platform::Image& image, int x, int y)
{
    auto rep = QAVImageRepExtensions::qavImageRep(image);
    if (!rep || !rep->bitmapData())
        return 0;
    uint32_t word = 0;
    std::memcpy(&word, rep->bitmapData() + size_t(y) * rep->bytesPerRow() + size_t(x) * 4, 4);
    return word;
}

} // namespace

TEST(DVDPictureAsset, AttributesAndPropertiesOfFlatPictures)
{
    QTemporaryDir dir;
    DiscFixture f;
    struct Case {
        int width, height;
        uint64_t maintain;
    };
    // The high-definition frame sizes are frames of an HD DVD only: on a DVD-Video disc such a photo
    // (a 1440 x 1080 landscape of square pixels) keeps its shape.
    for (const Case& c : {Case{720, 480, 0}, Case{720, 576, 0}, Case{1440, 1080, 1}, Case{1280, 1080, 1},
                          Case{960, 720, 1}, Case{640, 480, 1}, Case{720, 486, 1}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const QString path = writePicture(dir, QStringLiteral("p%1x%2.png").arg(c.width).arg(c.height), c.width, c.height);
        auto asset = importPicture(f, path);
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->getAssetFormat(), DVDAsset::eASSETFORMAT_PICTURE_VIMO);
        EXPECT_EQ(asset->getAssetType(), DVDAsset::eASSETTYPE_PICTURE);
        EXPECT_EQ(asset->getClassID(), eDVDPictureAsset_CLASSID);
        EXPECT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
        EXPECT_EQ(inspected(*asset, "Width"), uint32_t(c.width));
        EXPECT_EQ(inspected(*asset, "Height"), uint32_t(c.height));
        EXPECT_EQ(inspected(*asset, "Layers"), 0u);
        EXPECT_EQ(maintainAspect(*asset), c.maintain);
        EXPECT_EQ(asset->getAssetSize(), 153600u);
        EXPECT_EQ(asset->getFileSize(), uint64_t(QFileInfo(path).size()));
        EXPECT_EQ(asset->boundsAtLayer(0), QRectF(0, 0, c.width, c.height));
        EXPECT_TRUE(asset->getLayerName(0).isNull());
    }
    // A picture outside a project-assets folder is a shape.
    auto shape = DVDPictureAsset::createAsset(f.project.get(), nullptr, writePicture(dir, "s.png", 32, 32));
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->getClassID(), eDVDShape_CLASSID);
    // A file with no picture extension is recognised by its content.
    QFile::rename(dir.filePath("s.png"), dir.filePath("s.data"));
    EXPECT_TRUE(DVDPictureAsset::quickFileTypeValidation(dir.filePath("s.data")));
    EXPECT_FALSE(DVDPictureAsset::quickFileTypeValidation(writeBytes(dir, "t.data", "plain text, no picture")));
}

TEST(DVDPictureAsset, HighDefinitionFrameSizesAreShownAsTheyAreOnAnHDDVDOnly)
{
    QTemporaryDir dir;
    DiscFixture f;
    ASSERT_TRUE(f.disk->setDVDStandardVersion(2));
    for (const QSize size : {QSize(1440, 1080), QSize(1280, 1080), QSize(960, 720), QSize(720, 480)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        auto asset = importPicture(f, writePicture(dir, QStringLiteral("hd%1x%2.png").arg(size.width()).arg(size.height()),
                                                   size.width(), size.height()));
        ASSERT_TRUE(asset);
        EXPECT_EQ(maintainAspect(*asset), 0u);
    }
    auto photo = importPicture(f, writePicture(dir, QStringLiteral("photo.png"), 1600, 1200));
    ASSERT_TRUE(photo);
    EXPECT_EQ(maintainAspect(*photo), 1u);
}

TEST(DVDPictureAsset, LayerNamesBoundsAndComposites)
{
    QTemporaryDir dir;
    DiscFixture f;
    const QString path = writeBytes(dir, "button.psd", threeLayers());
    int32_t count = 0;
    EXPECT_TRUE(DVDPictureAsset::getQuickPSDFileLayerCountForPath(path, &count));
    EXPECT_EQ(count, 3);
    auto asset = importPicture(f, path);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->getAssetFormat(), DVDAsset::eASSETFORMAT_PICTURE_PSD);
    EXPECT_EQ(inspected(*asset, "Layers"), 3u);
    EXPECT_EQ(maintainAspect(*asset), 1u);
    EXPECT_EQ(asset->getNumLayers(), 3u);
    EXPECT_EQ(QStringList({asset->getLayerName(0), asset->getLayerName(1), asset->getLayerName(2)}),
              QStringList({"Mask", "Shape", "Highlight"}));
    EXPECT_TRUE(asset->getLayerName(3).isNull());
    EXPECT_EQ(asset->boundsAtLayer(1), QRectF(10, 5, 20, 10));
    EXPECT_EQ(asset->boundsAtLayer(2), QRectF(30, 20, 25, 15));
    EXPECT_EQ(asset->boundsAtLayer(3), QRectF());
    EXPECT_EQ(asset->imageAtLayer(3), nullptr);
    auto shape = asset->imageAtLayer(1);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->size(), QSizeF(20, 10));

    // Composites: shape and highlight, not the mask, land where their rectangles are.
    auto composite = asset->imageFromCompositedLayers(0b110);
    ASSERT_TRUE(composite);
    EXPECT_EQ(composite->size(), QSizeF(60, 40));
    EXPECT_EQ(pixelAt(*composite, 15, 8) & 0x00FFFFFF, 0xFF0000u);
    EXPECT_EQ(pixelAt(*composite, 40, 30) & 0x00FFFFFF, 0x0000FFu);
    EXPECT_EQ(pixelAt(*composite, 2, 2) >> 24, 0u) << "the mask is left out";
    auto mask = asset->imageFromCompositedLayers(0b001);
    ASSERT_TRUE(mask);
    EXPECT_EQ(pixelAt(*mask, 2, 2), 0xFFFFFFFFu);

    // A layered file without layers is a flat picture.
    auto flat = importPicture(f, writeBytes(dir, "flat.psd", writeLayeredPicture(30, 20, {}, solid(30, 20, qRgba(9, 9, 9, 255)))));
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->getAssetFormat(), DVDAsset::eASSETFORMAT_PICTURE_VIMO);
    EXPECT_EQ(flat->getNumLayers(), 0u);
}

TEST(DVDPictureAsset, ThumbnailSizesCoverTheBoxWithinTheStandardsLargestPicture)
{
    QTemporaryDir dir;
    DiscFixture f;
    ASSERT_TRUE(f.project->getDisk()->isNTSC()) << "an NTSC disc: the largest picture is 720 × 480";
    struct Case {
        int width, height;
        QSizeF asked, made;
    };
    for (const Case& c : {Case{4000, 3000, {200, 100}, {200, 150}}, Case{4000, 3000, {100, 200}, {266.6666666666667, 200}},
                          Case{100, 50, {400, 400}, {100, 50}}, Case{4000, 3000, {2000, 1500}, {720, 540}},
                          Case{3000, 4000, {1500, 2000}, {720, 960}}, Case{4000, 1000, {1600, 400}, {1600, 400}}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.asked.width() << "x" << c.asked.height());
        auto asset = importPicture(f, writePicture(dir, QStringLiteral("big%1x%2.png").arg(c.width).arg(c.height), c.width, c.height));
        ASSERT_TRUE(asset);
        const QSizeF made = asset->getCachedSizeWithDesiredSize(c.asked);
        EXPECT_NEAR(made.width(), c.made.width(), 1e-6);
        EXPECT_NEAR(made.height(), c.made.height(), 1e-6);
    }
    auto asset = importPicture(f, writePicture(dir, "thumb.png", 400, 300));
    ASSERT_TRUE(asset);
    auto thumbnail = asset->getThumbnail(QSizeF(80, 60));
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->size(), QSizeF(80, 60));
    EXPECT_EQ(asset->getThumbnail(QSizeF(0, 60)), nullptr);
}

TEST(DVDPictureAsset, PicturesThatCannotBeReadHereAreRefusedWithAnErrorNamingThem)
{
    QTemporaryDir dir;
    DiscFixture f;
    for (const char* name : {"old.pict", "page.pdf", "page.bin"}) {
        SCOPED_TRACE(name);
        DVDErrorContext::currentErrorContext().clear();
        const QByteArray bytes = QByteArray(name).endsWith(".pict") ? QByteArray(600, '\0') : QByteArray("%PDF-1.4\n%%EOF\n");
        const QString path = writeBytes(dir, name, bytes);
        _PictureAttributes a;
        EXPECT_EQ(DVDPictureAsset::getPictureAttributesFromFile(path, &a), int32_t(0x8000100D));
        EXPECT_EQ(importPicture(f, path), nullptr);
        auto error = DVDErrorContext::currentErrorContext().currentError();
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->message().contains(QString::fromLatin1(name)))
            << error->message().toStdString();
        // The folder's import reports the same reason.
        DVDErrorContext::currentErrorContext().clear();
        DVDOID first = 0, second = 0;
        DVDAssetFolderInterface(*f.project).newAssetInMainFolder(path, &first, &second, 0, 0, false);
        error = DVDErrorContext::currentErrorContext().currentError();
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->message().contains(QStringLiteral("cannot be read on this system"))) << error->message().toStdString();
    }
    DVDErrorContext::currentErrorContext().clear();
}

namespace {
// The 13-byte header of a PNG and its chunk's CRC, written by hand: the picture it names need not exist.
QByteArray pngHeaderOnly(uint32_t width, uint32_t height)
{
    auto be32 = [](QByteArray& b, uint32_t v) {
        for (int shift : {24, 16, 8, 0})
            b.append(char((v >> shift) & 0xFF));
    };
    QByteArray chunk("IHDR");
    be32(chunk, width);
    be32(chunk, height);
    chunk.append("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, no interlace
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : chunk) {
        crc ^= uint8_t(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    be32(png, 13);
    png += chunk;
    be32(png, ~crc);
    return png;
}
} // namespace

// Pictures that the still encoder could not read later are refused at import with an error naming
// them: an empty file, one cut off in its pixel data, and sizes no reader holds (a 60000 x 60000
// header; a side past the limit).
TEST(DVDPictureAsset, DamagedAndOversizedPicturesAreRefusedAtImport)
{
    QTemporaryDir dir;
    DiscFixture f;
    const QString whole = writePicture(dir, QStringLiteral("whole.png"), 320, 240);
    QFile wholeFile(whole);
    ASSERT_TRUE(wholeFile.open(QIODevice::ReadOnly));
    // ffmpeg's one-colour picture compresses to little: noise keeps the pixel data long enough to cut.
    QImage noise(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            noise.setPixel(x, y, qRgb((x * 131 + y * 71) & 255, (x * y * 7) & 255, ((x ^ y) * 13) & 255));
    const QString noisePath = dir.filePath(QStringLiteral("noise.png"));
    ASSERT_TRUE(noise.save(noisePath));
    QFile noiseFile(noisePath);
    ASSERT_TRUE(noiseFile.open(QIODevice::ReadOnly));
    const QByteArray noiseBytes = noiseFile.readAll();
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"cut.png", noiseBytes.left(noiseBytes.size() / 2), "damaged or incomplete"},
        {"huge.png", pngHeaderOnly(60000, 60000), "60000 x 60000 pixels"},
        {"wide.png", pngHeaderOnly(DVDPictureAsset::kMaxPictureSide + 1, 16), "larger than a picture"},
        {"empty.png", QByteArray(), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DVDErrorContext::currentErrorContext().clear();
        const QString path = writeBytes(dir, QString::fromLatin1(c.name), c.bytes);
        _PictureAttributes a;
        EXPECT_EQ(DVDPictureAsset::getPictureAttributesFromFile(path, &a), int32_t(kPictureAssetUnreadable));
        EXPECT_EQ(importPicture(f, path), nullptr);
        if (!c.says)
            continue;
        auto error = DVDErrorContext::currentErrorContext().currentError();
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->message().contains(QString::fromLatin1(c.name)) &&
                    error->message().contains(QString::fromLatin1(c.says)))
            << error->message().toStdString();
        // Imported into the folder as a drop or the Import command does: the reason is the one the
        // user reads, not a general word about the format.
        DVDErrorContext::currentErrorContext().clear();
        DVDOID first = 0, second = 0;
        DVDAssetFolderInterface(*f.project).newAssetInMainFolder(path, &first, &second, 0, 0, false);
        EXPECT_FALSE(isValidOID(first));
        error = DVDErrorContext::currentErrorContext().currentError();
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->message().contains(QString::fromLatin1(c.says))) << error->message().toStdString();
    }
    DVDErrorContext::currentErrorContext().clear();
    // The whole pictures still import.
    EXPECT_TRUE(importPicture(f, whole));
    EXPECT_TRUE(importPicture(f, noisePath));
}

// A layered picture of a few hundred bytes that declares gigabytes of layers (recognised by its
// content, also under a ".jpg" name) is refused at import with its name and the reason, before a
// pixel is allocated: the process's peak memory stays where it was. The thumbnail path refuses it too,
// and a real layered picture still imports and looks right afterwards.
TEST(DVDPictureAsset, LayeredPicturesPastTheFilesPixelBudgetAreRefusedAtImport)
{
    QTemporaryDir dir;
    DiscFixture f;
    // Warm up: what one ordinary import costs is not counted.
    ASSERT_TRUE(importPicture(f, writeBytes(dir, "warm.psd", threeLayers())));
    const auto peakKB = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return qint64(usage.ru_maxrss);
    };
    const qint64 before = peakKB();
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"layers848.psd", declaredLayersPicture(2, 8192, 848)},
        {"layers1018.jpg", declaredLayersPicture(7, 8000, 1018)},
        {"layers4214.psd", declaredLayersPicture(100, 8192, 4214)},
        {"onelayer.jpg", declaredLayersPicture(1, 4000, 1024)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DVDErrorContext::currentErrorContext().clear();
        const QString path = writeBytes(dir, QString::fromLatin1(c.name), c.bytes);
        _PictureAttributes a;
        EXPECT_EQ(DVDPictureAsset::getPictureAttributesFromFile(path, &a), int32_t(kPictureAssetUnreadable));
        EXPECT_EQ(importPicture(f, path), nullptr);
        auto error = DVDErrorContext::currentErrorContext().currentError();
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->message().contains(QString::fromLatin1(c.name)) && error->message().contains("pixels"))
            << error->message().toStdString();
        // Through the folder, as a drop or the Import command imports it.
        DVDErrorContext::currentErrorContext().clear();
        DVDOID first = 0, second = 0;
        DVDAssetFolderInterface(*f.project).newAssetInMainFolder(path, &first, &second, 0, 0, false);
        EXPECT_FALSE(isValidOID(first));
        error = DVDErrorContext::currentErrorContext().currentError();
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->message().contains(QString::fromLatin1(c.name)) && error->message().contains("pixels"))
            << error->message().toStdString();
        // A thumbnail or a menu's background asks the image layer directly: no picture (the image
        // layer's log names the file and the reason).
        const auto thumbnail = QAVImageRepExtensions::imageWithQAVImageRepForFile(path, QSizeF(80, 60));
        EXPECT_TRUE(!thumbnail || !QAVImageRepExtensions::qavImageRep(*thumbnail));
    }
    DVDErrorContext::currentErrorContext().clear();
    // The smallest of the cases declares 512 MB of pixels; none of it was allocated.
    EXPECT_LT(peakKB() - before, 64 * 1024) << "peak memory grew by " << (peakKB() - before) / 1024 << " MB";

    // A real layered picture, under a ".jpg" name too, imports with its layers and their pixels.
    for (const char* name : {"after.psd", "after.jpg"}) {
        SCOPED_TRACE(name);
        auto asset = importPicture(f, writeBytes(dir, QString::fromLatin1(name), threeLayers()));
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->getAssetFormat(), DVDAsset::eASSETFORMAT_PICTURE_PSD);
        EXPECT_EQ(asset->getNumLayers(), 3u);
        auto composite = asset->imageFromCompositedLayers(0b110);
        ASSERT_TRUE(composite);
        EXPECT_EQ(pixelAt(*composite, 15, 8) & 0x00FFFFFF, 0xFF0000u);
        EXPECT_EQ(pixelAt(*composite, 40, 30) & 0x00FFFFFF, 0x0000FFu);
        EXPECT_EQ(pixelAt(*composite, 2, 2) >> 24, 0u);
    }
}

TEST(DVDPictureAsset, EncodingIsCurrentWhileTheStampMatches)
{
    QTemporaryDir dir;
    DiscFixture f;
    auto asset = importPicture(f, writePicture(dir, "menu.png", 720, 480));
    ASSERT_TRUE(asset);
    EXPECT_TRUE(asset->assetNeedsEncoding()) << "nothing encoded yet";
    const QString encoded = asset->getAssetEncodedPath();
    ASSERT_FALSE(encoded.isEmpty());
    EXPECT_TRUE(QFileInfo(encoded).fileName().startsWith("Picture"));
    const DVDDisk* disk = f.project->getDisk();
    const auto source = DVDSourceStamp::readCatalogInfo(asset->getAssetFileName());
    ASSERT_TRUE(source);
    const QByteArray stamp = DVDSourceStamp::pictureRecord(*source, disk->isNTSC(), disk->getBitRate());
    ASSERT_EQ(stamp.size(), 40);
    // The stamp as od prints it: the tag in machine order, the NTSC flag, the constant 1 and the constant 2.
    ASSERT_TRUE(DVDSourceStamp::writeSideFile(encoded, stamp));
    QProcess od;
    od.start("od", {"-An", "-tx1", "-v", DVDSourceStamp::sideFilePath(encoded)});
    ASSERT_TRUE(od.waitForFinished(10000));
    const QStringList bytes = QString::fromLatin1(od.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(bytes.size(), 40);
    EXPECT_EQ(bytes.mid(0, 4).join(' ').simplified(), "61 50 75 50");
    EXPECT_EQ(bytes[28].simplified(), disk->isNTSC() ? "01" : "00");
    EXPECT_EQ(bytes[29].simplified(), "01");
    EXPECT_EQ(bytes.mid(36, 2).join(' ').simplified(), "02 00");

    asset->setAssetIsEncoded(true);
    EXPECT_FALSE(asset->assetNeedsEncoding());
    EXPECT_TRUE(asset->getAssetIsEncoded());
    // Another disc bit rate makes the encoding stale: both files go and a new path is made.
    ASSERT_TRUE(DVDSourceStamp::writeSideFile(encoded, DVDSourceStamp::pictureRecord(*source, disk->isNTSC(), disk->getBitRate() + 1)));
    EXPECT_TRUE(asset->assetNeedsEncoding());
    EXPECT_FALSE(QFileInfo::exists(DVDSourceStamp::sideFilePath(encoded)));
    EXPECT_FALSE(asset->getAssetIsEncoded());
    EXPECT_FALSE(asset->getAssetEncodedPath().isEmpty());
}

TEST(DVDPictureAsset, ArchivesAndSavedProjectsKeepTheLayers)
{
    QTemporaryDir dir;
    const QString path = writeBytes(dir, "button.psd", threeLayers());
    DVDRegisterModelArchiveClasses();
    QString bundle;
    {
        DiscFixture f;
        auto asset = importPicture(f, path);
        ASSERT_TRUE(asset);
        const QByteArray data = DVDArchiver::archivedDataWithRootObject(asset.get(), true);
        auto copy = std::dynamic_pointer_cast<DVDPictureAsset>(
            DVDUnarchiver::unarchiveObjectWithDataForUndo(data, f.project.get(), mainFolder(*f.project)));
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->getNumLayers(), 3u);
        EXPECT_EQ(copy->getPictureAttributes().width, 60);
        EXPECT_EQ(copy->getLayerName(2), "Highlight");
        EXPECT_EQ(copy->getParsingState(), DVDAsset::ePARSESTATE_PARSED);

        auto store = std::make_unique<DVDProjectStore>(*f.project);
        ASSERT_TRUE(store->saveProjectData(dir.filePath("Show")));
        bundle = store->getPath();
        store.reset();
        f.project->getDVDDisk()->deleteRecursive();
    }
    // Reopened without the picture: the project's layer names keep the layer structure.
    QFile::rename(path, path + ".away");
    DiscFixture again;
    auto store = std::make_unique<DVDProjectStore>(*again.project);
    const auto data = DVDProjectStore::readProjectData(bundle);
    ASSERT_TRUE(data.has_value());
    store->loadProjectData(bundle, *data);
    DVDAssetArray* main = mainFolder(*again.project);
    ASSERT_TRUE(main && main->getNumChildren() == 1);
    auto* asset = dynamic_cast<DVDPictureAsset*>(main->getChildObj(0));
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->getAssetFormat(), DVDAsset::eASSETFORMAT_PICTURE_PSD);
    EXPECT_EQ(asset->getNumLayers(), 3u);
    EXPECT_EQ(asset->getLayerName(1), "Shape");
    store.reset();
}
