// The thumbnail exporters: the size asked of the data model for each display aspect, the boxing on
// black into the requested size, a 4:3 video asset and a picture in a 16:9 menu end to end, streams
// through the offscreen renderer, and the answers without project, menu or visual object.
#include "../../DataObjects/Tracks/TrackTestSupport.h"
#include "../Rendering/RenderingTestProject.h"
#include "CoreUtils/ImageUtils/QAVImageRep.h"
#include "DVDUtils/Thumbnails/QAVThumbnailExporters.h"
#include "DVDUtils/Thumbnails/ThumbnailCache.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDPictureAsset.h"
#include "Graphics/ImageRep.h"
#include "../../DataObjects/ModelTestSupport.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QImage pixels(const QAVThumbnailImagePtr& image)
{
    return image ? DVDThumbnailImages::toQImage(*image) : QImage();
}

bool rowIsBlack(const QImage& image, int y)
{
    for (int x = 0; x < image.width(); ++x)
        if (qRed(image.pixel(x, y)) > 8 || qGreen(image.pixel(x, y)) > 8 || qBlue(image.pixel(x, y)) > 8)
            return false;
    return true;
}

bool columnIsBlack(const QImage& image, int x)
{
    for (int y = 0; y < image.height(); ++y)
        if (qRed(image.pixel(x, y)) > 8 || qGreen(image.pixel(x, y)) > 8 || qBlue(image.pixel(x, y)) > 8)
            return false;
    return true;
}

// Bars of `bar` rows above and below a picture that is not black.
void expectLetterbox(const QImage& image, QSize size, int bar)
{
    ASSERT_EQ(image.size(), size);
    for (int y : {0, bar - 1, size.height() - bar, size.height() - 1})
        EXPECT_TRUE(rowIsBlack(image, y)) << "row " << y;
    for (int y : {bar + 1, size.height() / 2, size.height() - bar - 2})
        EXPECT_FALSE(rowIsBlack(image, y)) << "row " << y;
}

// Answers a solid picture at whatever size it is asked for, and notes the size.
struct FakeRenderer : QAVOffscreenThumbnailRenderer {
    FakeRenderer() { setShared(this); }
    ~FakeRenderer() override { setShared(nullptr); }
    QAVThumbnailImagePtr getStreamThumbnail(DVDProject&, DVDOID stream, uint64_t time, QSizeF size) override
    {
        asked = size;
        askedStream = stream;
        askedTime = time;
        QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(qRgb(200, 100, 50));
        return DVDThumbnailImages::fromQImage(image);
    }
    QSizeF asked;
    DVDOID askedStream = 0;
    uint64_t askedTime = 0;
};

} // namespace

TEST(QAVThumbnailExportHelper, ImageSizeFollowsTheDisplayAspect)
{
    RenderingTestProject p;
    const DVDOID video43 = p.addVideoAsset(720, 480, 2)->getID();
    const DVDOID video169 = p.addVideoAsset(720, 480, 3)->getID();
    const DVDOID square = p.addVideoAsset(720, 480, 1)->getID();
    const DVDOID picture = p.addPictureAsset(640, 480)->getID();
    const DVDOID menu43 = p.addMenu(kMode4x3, DVDResolution720x480at2997i)->getID();
    const DVDOID wide = p.addMenu(kModeLetterBox, DVDResolution720x480at2997i)->getID();
    const DVDOID either = p.addTrack(kModeEither, DVDResolution720x480at2997i)->getID();
    struct Case {
        const char* what;
        DVDOID object, container;
        QSizeF requested, expected;
    } cases[] = {
        {"4:3 video asset, square box", video43, 0, {160, 160}, {160, 120}},
        {"16:9 video asset, 4:3 box", video169, 0, {160, 120}, {160, 90}},
        {"4:3 box matches exactly", video43, 0, {160, 120}, {160, 120}},
        {"other aspect code keeps the box", square, 0, {160, 160}, {160, 160}},
        {"a picture keeps the box", picture, 0, {100, 50}, {100, 50}},
        {"16:9 menu", picture, wide, {160, 120}, {160, 90}},
        {"4:3 menu, wide box: pillarbox", video169, menu43, {160, 90}, {120, 90}},
        {"either mode counts as 16:9", picture, either, {160, 120}, {160, 90}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QAVThumbnailExportHelper(c.object, c.container, p.project.get()).getImageSize(c.requested),
                  c.expected)
            << c.what;
}

TEST(QAVThumbnailExportHelper, FixupCentresTheImageOnBlack)
{
    QImage white(160, 90, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    const auto boxed = QAVThumbnailExportHelper::fixupImage(DVDThumbnailImages::fromQImage(white), QSizeF(160, 120),
                                                            QSizeF(160, 90));
    const QImage out = pixels(boxed);
    expectLetterbox(out, QSize(160, 120), 15);
    EXPECT_EQ(out.pixel(80, 60), qRgb(255, 255, 255));

    // Pillarbox: 120 x 120 in 160 x 120 leaves 20 columns each side.
    QImage tall(120, 120, QImage::Format_ARGB32_Premultiplied);
    tall.fill(Qt::white);
    const QImage pillar = pixels(QAVThumbnailExportHelper::fixupImage(DVDThumbnailImages::fromQImage(tall),
                                                                       QSizeF(160, 120), QSizeF(120, 120)));
    ASSERT_EQ(pillar.size(), QSize(160, 120));
    EXPECT_TRUE(columnIsBlack(pillar, 0));
    EXPECT_TRUE(columnIsBlack(pillar, 19));
    EXPECT_FALSE(columnIsBlack(pillar, 21));
    EXPECT_TRUE(columnIsBlack(pillar, 159));
    // Matching sizes are answered unchanged; none stays none.
    const auto same = DVDThumbnailImages::fromQImage(white);
    EXPECT_EQ(QAVThumbnailExportHelper::finish(same, QSizeF(160, 90), QSizeF(160, 90)), same);
    EXPECT_EQ(QAVThumbnailExportHelper::finish(nullptr, QSizeF(160, 120), QSizeF(160, 90)), nullptr);
}

TEST(QAVThumbnailExporters, AFourByThreeVideoAssetInASquareBoxGetsBarsOfTwenty)
{
    track_test::InterfaceFixture f(true);
    DVDMPEGVideoAsset* video = f.importStream(20);
    if (!video)
        GTEST_SKIP() << "ffmpeg could not make an MPEG-2 stream";
    const auto exporter = QAVAssetThumbnailExporter::createExporterForAsset(video->getID(), f.project.get());
    const QImage out = pixels(exporter->getThumbnailWith(QSizeF(160, 160), 0, QColor(Qt::blue), true));
    expectLetterbox(out, QSize(160, 160), 20);
    // An exact 4:3 box is not boxed.
    const auto exact = exporter->getThumbnailWith(QSizeF(160, 120), 0, QColor(Qt::blue), false);
    ASSERT_TRUE(exact);
    EXPECT_FALSE(rowIsBlack(pixels(exact), 1));

    // A picture asset is scaled by the builder in its own proportions.
    QTemporaryDir dir;
    QImage red(320, 240, QImage::Format_RGB32);
    red.fill(qRgb(220, 0, 0));
    ASSERT_TRUE(red.save(dir.filePath("red.png")));
    auto* main = dynamic_cast<DVDAssetArray*>(f.project->getMainAssetArray());
    auto picture = DVDPictureAsset::createAsset(f.project.get(), main, dir.filePath("red.png"));
    ASSERT_TRUE(picture);
    main->addCreatedChild(picture);
    const QImage scaled = pixels(QAVAssetThumbnailExporter(picture->getID(), f.project.get())
                                     .getThumbnailWith(QSizeF(160, 120), 0, QColor(Qt::black), true));
    ASSERT_EQ(scaled.size(), QSize(160, 120));
    EXPECT_EQ(qRed(scaled.pixel(80, 60)), 220);

    // No project: an assertion and none.
    AssertionCapture assertions;
    EXPECT_EQ(QAVAssetThumbnailExporter(video->getID(), nullptr).getThumbnailWith(QSizeF(160, 120), 0, Qt::black, true),
              nullptr);
    EXPECT_EQ(assertions.count(), 1);
}

TEST(QAVThumbnailExporters, APictureInASixteenByNineMenuGetsBarsOfFifteen)
{
    RenderingTestProject p;
    const DVDOID wide = p.addMenu(kModeLetterBox, DVDResolution720x480at2997i)->getID();
    const DVDOID track = p.addTrack(kMode4x3, DVDResolution720x480at2997i)->getID();
    QTemporaryDir dir;
    QImage green(720, 480, QImage::Format_RGB32);
    green.fill(qRgb(0, 180, 0));
    ASSERT_TRUE(green.save(dir.filePath("green.png")));
    auto* main = dynamic_cast<DVDAssetArray*>(p.project->getMainAssetArray());
    auto picture = DVDPictureAsset::createAsset(p.project.get(), main, dir.filePath("green.png"));
    ASSERT_TRUE(picture);
    main->addCreatedChild(picture);

    const auto exporter = QAVMenuThumbnailExporter::createExporterForAsset(picture->getID(), wide, p.project.get());
    const QImage out = pixels(exporter->getThumbnailWith(QSizeF(160, 120), 0, nullptr, QColor(Qt::black)));
    expectLetterbox(out, QSize(160, 120), 15);
    EXPECT_EQ(qGreen(out.pixel(80, 60)), 180);
    // Something that is not a menu answers none.
    EXPECT_EQ(QAVMenuThumbnailExporter(picture->getID(), track, p.project.get())
                  .getThumbnailWith(QSizeF(160, 120), 0, nullptr, QColor(Qt::black)),
              nullptr);
}

TEST(QAVThumbnailExporters, StreamsComeFromTheOffscreenRendererAndTransitionsNeedAVisual)
{
    RenderingTestProject p;
    ContentObject* wideTrack = p.addTrack(kModeLetterBox, DVDResolution720x480at2997i);
    const DVDOID stream = p.add(wideTrack, eTarnelobject_CLASSID, "Stream")->getID();
    const auto exporter =
        QAVStreamThumbnailExporter::createExporterForStream(stream, wideTrack->getID(), p.project.get());
    // No renderer yet: no stream thumbnail.
    EXPECT_EQ(exporter->getThumbnailWith(QSizeF(160, 120), 5, Qt::black, true), nullptr);

    FakeRenderer renderer;
    const QImage adjusted = pixels(exporter->getThumbnailWith(QSizeF(160, 120), 5, Qt::black, true));
    EXPECT_EQ(renderer.asked, QSizeF(160, 90));
    EXPECT_EQ(renderer.askedStream, stream);
    EXPECT_EQ(renderer.askedTime, 5u);
    expectLetterbox(adjusted, QSize(160, 120), 15);
    // Without adjusting, the requested size is asked for and never boxed.
    const QImage plain = pixels(exporter->getThumbnailWith(QSizeF(160, 120), 5, Qt::black, false));
    EXPECT_EQ(renderer.asked, QSizeF(160, 120));
    EXPECT_FALSE(rowIsBlack(plain, 0));

    // A transition outside any track, slideshow or menu has no visual object: none.
    const DVDOID loose = p.add(p.assets, eDVDMenuTransition_CLASSID, "Transition")->getID();
    EXPECT_EQ(QAVTransitionThumbnailExporter(loose, p.project.get()).getStartThumbnailWith(QSizeF(160, 120)), nullptr);
    AssertionCapture assertions;
    EXPECT_EQ(QAVTransitionThumbnailExporter(loose, nullptr).getEndThumbnailWith(QSizeF(160, 120)), nullptr);
    EXPECT_EQ(assertions.count(), 1);
}
