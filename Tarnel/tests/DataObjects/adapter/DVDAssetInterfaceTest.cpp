// The asset adapter over a parsed ffmpeg-made MPEG-2 stream: GOP snapping that keeps the disc's
// minimum VOBU distance, frame rounding for other ids, the picture placement in a frame, the error
// image for invalid assets and the neutral answers of kind-only questions.
#include "../../M2V/M2VTestSupport.h"
#include "../../support/ScopedGuiApplication.h"
#include "../DiscTestSupport.h"
#include "CoreUtils/ImageUtils/QAVImageRep.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/DVDVirtualAudioAsset.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "DataObjects/adapter/DVDAssetInterface.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sstream>

namespace {

constexpr uint64_t F = 900900; // one NTSC frame in DVD time

struct AssetAdapterFixture : DiscFixture {
    // 36 frames in groups of 12: group starts at frames 0, 12 and 24.
    DVDMPEGVideoAsset* importParsedStream()
    {
        const std::string path = dir.path().toStdString() + "/clip.m2v";
        if (M2VTest::run("ffmpeg -v error -y -f lavfi -i testsrc=size=720x480:rate=30000/1001 -frames:v 36 "
                         "-c:v mpeg2video -g 12 -bf 2 -flags +cgop -sc_threshold 1000000000 -b:v 4M -maxrate 8M "
                         "-bufsize 1835k -aspect 4:3 '" +
                         path + "'") != 0)
            return nullptr;
        auto* top = dynamic_cast<DVDAssetArray*>(project->getDVDAssetArray());
        auto* main = dynamic_cast<DVDAssetArray*>(top->getMainAssetArray());
        auto asset = std::dynamic_pointer_cast<DVDMPEGVideoAsset>(
            DVDAsset::createAsset(project.get(), main, QString::fromStdString(path)));
        if (!asset)
            return nullptr;
        main->addCreatedChild(asset);
        for (int i = 0; i < 4 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
            asset->doParse();
        return asset.get();
    }
    QTemporaryDir dir;
};

QRgb pixelOf(const Platform::Image& image, int x, int y)
{
    const auto rep = QAVImageRepExtensions::qavImageRep(image);
    if (!rep || !rep->bitmapData())
        return 0;
    return reinterpret_cast<const QRgb*>(rep->bitmapData() + size_t(y) * rep->bytesPerRow())[x];
}

} // namespace

TEST(DVDAssetInterface, GOPSnappingKeepsTheMinimumVOBUDistance)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    AssetAdapterFixture f;
    DVDMPEGVideoAsset* asset = f.importParsedStream();
    ASSERT_TRUE(asset);
    ASSERT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    DVDAssetInterface ui(*f.project);
    ASSERT_TRUE(ui.isNTSC());
    ASSERT_EQ(ui.getDVDMinVOBUTime(), 15 * F);
    const DVDOID id = asset->getID();
    const auto res = DVDResolutionSpec::initWithWidth(720, 480, kFrameRate_2997i);
    // Where the groups start, as ffprobe sees the stream: its key frames (closed groups of ten
    // frames here, whatever -g asked for).
    std::vector<uint64_t> keys;
    int index = 0;
    std::istringstream rows(M2VTest::runCapture("ffprobe -v error -show_frames -show_entries frame=key_frame -of "
                                                "csv=p=0 '" + asset->getAssetFileName().toStdString() + "'"));
    // One row per frame starts with its key flag; side-data rows in between start otherwise.
    for (std::string row; std::getline(rows, row);) {
        if (row.rfind("0,", 0) != 0 && row.rfind("1,", 0) != 0 && row != "0" && row != "1")
            continue;
        if (row[0] == '1')
            keys.push_back(uint64_t(index) * F);
        ++index;
    }
    ASSERT_EQ(keys, (std::vector<uint64_t>{0, 10 * F, 20 * F, 30 * F}));
    struct Case {
        const char* what;
        bool previous;
        uint64_t time, bound;
        bool allowSame;
        uint64_t expected;
    } cases[] = {
        // A time past the maximum starts from the maximum; its nearest group (20) lies within
        // 15 frames of it, so the walk goes back to a group at least 15 frames earlier.
        {"previous, past the maximum", true, 30 * F, 24 * F, false, 0},
        {"previous, the maximum a group start and allowed", true, 30 * F, 20 * F, true, 20 * F},
        {"previous, the same not allowed", true, 30 * F, 20 * F, false, 0},
        {"previous, one group back is far enough", true, 30 * F, 36 * F, false, 20 * F},
        // A maximum below the VOBU time leaves only the first group.
        {"previous, maximum below the VOBU time", true, 10 * F, 10 * F, false, 0},
        {"next, from the minimum", false, 0, 0, false, 20 * F},
        {"next, the minimum itself allowed", false, 0, 0, true, 0},
        {"next, far enough already", false, 19 * F, 0, false, 20 * F},
    };
    for (const Case& c : cases) {
        const uint64_t got = c.previous
                                 ? ui.getPreviousGOPWithMinVobuDistance(id, c.time, c.bound, c.allowSame, res.get())
                                 : ui.getNextGOPWithMinVobuDistance(id, c.time, c.bound, c.allowSame, res.get());
        EXPECT_EQ(got, c.expected) << c.what << ": " << got / F << " frames";
    }
    // Any other id rounds to the nearest frame: half a frame rounds up; the bound still holds.
    EXPECT_EQ(ui.getPreviousGOPWithMinVobuDistance(0, 3 * F + F / 2, 100 * F, false, res.get()), 4 * F);
    EXPECT_EQ(ui.getPreviousGOPWithMinVobuDistance(0, 3 * F + F / 2 - 1, 100 * F, false, res.get()), 3 * F);
    EXPECT_EQ(ui.getPreviousGOPWithMinVobuDistance(0, 9 * F, 5 * F, false, res.get()), 5 * F);
    EXPECT_EQ(ui.getNextGOPWithMinVobuDistance(0, 2 * F, 5 * F, false, res.get()), 5 * F);
    EXPECT_EQ(ui.getNextGOPWithMinVobuDistance(0, 6 * F + 10, 5 * F, false, res.get()), 6 * F);
}

TEST(DVDAssetInterface, VirtualAssetsCoverAnAssetOrAStretchOfIt)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    AssetAdapterFixture f;
    DVDMPEGVideoAsset* asset = f.importParsedStream();
    ASSERT_TRUE(asset);
    DVDAssetInterface ui(*f.project);
    const DVDOID id = asset->getID();
    // Groups start at frames 0, 10, 20 and 30 (see above).
    struct Case {
        const char* what;
        uint64_t offset, duration; // none: the whole asset
        uint64_t frames;
    } const cases[] = {
        {"the whole asset", 0, 0, 36},
        {"from the group holding the offset to the one holding the end", 12 * F, 10 * F, 10},
        {"an end past the asset's end covers it to its end", 15 * F, 100 * F, 26},
    };
    for (const Case& c : cases) {
        auto v = c.duration ? ui.createAssetVirtualVideoAsset(id, c.offset, c.duration, false)
                            : ui.createAssetVirtualVideoAsset(id, false);
        ASSERT_TRUE(v) << c.what;
        EXPECT_EQ(v->getVideoTotalFrames(), c.frames) << c.what;
        EXPECT_EQ(v->getDuration(), c.frames * F) << c.what;
        EXPECT_TRUE(v->containsOriginalAsset(asset)) << c.what;
    }
    // Unknown ids and the wrong kind answer none; the empty ones are ready to be filled.
    EXPECT_FALSE(ui.createAssetVirtualVideoAsset(0, false));
    EXPECT_FALSE(ui.createAssetVirtualAudioAsset(id));
    auto emptyVideo = ui.createEmptyVirtualVideoAsset(true);
    ASSERT_TRUE(emptyVideo);
    EXPECT_EQ(emptyVideo->getDuration(), 0u);
    EXPECT_EQ(emptyVideo->getVideoAttributes(nullptr)->frameHeight, 480);
    auto emptyAudio = ui.createEmptyVirtualAudioAsset();
    ASSERT_TRUE(emptyAudio);
    EXPECT_EQ(emptyAudio->segmentCount(), 1u);
}

TEST(DVDAssetInterface, ReadsAnswerForEveryKindAndInvalidAssetsShowTheErrorImage)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    AssetAdapterFixture f;
    DVDMPEGVideoAsset* asset = f.importParsedStream();
    ASSERT_TRUE(asset);
    DVDAssetInterface ui(*f.project);
    const DVDOID id = asset->getID();
    EXPECT_EQ(ui.getAssetType(id), DVDAsset::eASSETTYPE_VIDEO);
    EXPECT_EQ(ui.getAssetFormat(id), DVDAsset::eASSETFORMAT_VIDEO_MPEG2);
    EXPECT_EQ(ui.getAssetDuration(id), 36 * F);
    EXPECT_EQ(ui.getAssetParsingStatus(id), DVDAsset::ePARSESTATE_PARSED);
    EXPECT_EQ(ui.getAssetParsingProgress(id), 100u);
    EXPECT_EQ(ui.getVideoAssetTotalFrames(id), 36u);
    EXPECT_EQ(ui.getAssetEncodedImageSize(id), QSizeF(720, 480));
    // Picture and shape questions of a video asset: neutral answers.
    EXPECT_EQ(ui.getLayerCountOfPictureAsset(id), 0u);
    EXPECT_TRUE(ui.getName(id, 0).isNull());
    EXPECT_EQ(ui.getButtonShapeHighlightRect(id), QRectF());
    EXPECT_EQ(ui.getButtonShapeBounds(id), QSizeF());
    _PictureAttributes attributes;
    EXPECT_EQ(ui.getAssetPictureAttributes(id, &attributes), nullptr);
    EXPECT_EQ(ui.getAudioAssetSampleRate(id), 0u); // another class: logged, neutral
    EXPECT_FALSE(ui.videoHasAlpha(id));
    // Unknown ids.
    EXPECT_EQ(ui.getAssetSize(12345), 0u);
    EXPECT_EQ(ui.getAssetThumbnail(12345, 0, QSizeF(10, 10)), nullptr);
    // A valid video asset shows its frame through the thumbnail decoder: 120 lines asked for give the
    // quarter frame.
    const auto thumbnail = ui.getAssetThumbnail(id, 0, QSizeF(160, 120));
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->size(), QSizeF(360, 240));

    // Invalid: the error image at the size asked, also on a background (not resized onto it).
    ScopedGuiApplication app; // the error image draws text
    asset->setValidFlag(false);
    for (const auto& image : {ui.getAssetThumbnail(id, 0, QSizeF(160, 120)),
                              ui.getAssetThumbnailOnBackground(id, 0, QSizeF(160, 120), true, QColor(Qt::blue))}) {
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), QSizeF(160, 120));
        EXPECT_EQ(pixelOf(*image, 0, 0), qRgba(0, 0, 0, 255));
        EXPECT_EQ(pixelOf(*image, 0, 60), qRgba(255, 0, 0, 255));
    }
}

TEST(DVDAssetInterface, PictureScalingKeepsTheDiscsPixelAspect)
{
    struct Case {
        const char* what;
        QSizeF source, target;
        bool squarePixels, aspectRatio, ntsc;
        uint32_t width;
        QRectF expected;
    } cases[] = {
        {"square pixels fill the frame", {720, 480}, {720, 480}, true, false, true, 720, {0, 0, 720, 480}},
        {"NTSC 4:3", {720, 480}, {720, 480}, false, false, true, 720, {0, 24, 720, 432}},
        {"NTSC 16:9", {720, 480}, {720, 480}, false, true, true, 720, {60, 0, 600, 480}},
        {"PAL 4:3", {720, 576}, {720, 576}, false, false, false, 720, {22, 0, 675, 576}},
        {"1440 wide 16:9", {1440, 1080}, {1440, 1080}, false, true, true, 1440, {180, 0, 1080, 1080}},
        {"other widths keep square pixels", {320, 240}, {640, 480}, false, true, true, 1920, {0, 0, 640, 480}},
        {"a wide picture in a tall frame", {400, 100}, {200, 200}, true, false, true, 720, {0, 75, 200, 50}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DVDAssetInterface::scaledPictureRect(c.source, c.target, c.squarePixels, c.aspectRatio, c.ntsc,
                                                       c.width),
                  c.expected)
            << c.what;
    EXPECT_EQ(DVDAssetInterface::scaledPictureRect({0, 0}, {720, 480}, true, false, true, 720), QRectF());

    // Id 0: the background alone, at the target size.
    DiscFixture f;
    DVDAssetInterface ui(*f.project);
    const auto plain = ui.getPictureAssetScaleImage(0, QSizeF(8, 6), QColor(0, 0, 255), false, false, nullptr);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->size(), QSizeF(8, 6));
    EXPECT_EQ(pixelOf(*plain, 7, 5), qRgba(0, 0, 255, 255));
    // Not a picture: none.
    EXPECT_EQ(ui.getPictureAssetScaleImage(f.disk->getID(), QSizeF(8, 6), QColor(), false, false, nullptr), nullptr);
}

namespace {

// The box of the pixels that are not the black background.
QRect drawnBox(const Platform::Image& image)
{
    const auto rep = QAVImageRepExtensions::qavImageRep(image);
    if (!rep || !rep->bitmapData())
        return QRect();
    QRect box;
    const int w = int(image.size().width()), h = int(image.size().height());
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rep->bitmapData() + size_t(y) * rep->bytesPerRow());
        for (int x = 0; x < w; ++x)
            if (qRed(row[x]) > 64 || qGreen(row[x]) > 64)
                box |= QRect(x, y, 1, 1);
    }
    return box;
}

} // namespace

// A photo keeps its shape in the frame whatever its own: a portrait is pillarboxed, a 4:3 one fills
// a 4:3 frame, a 3:2 one is letterboxed a little, each by the disc's pixel shape (720-wide NTSC
// pixels are 0.9 of a square wide in a 4:3 frame, 1.2 in a 16:9 one), and in square pixels for a
// thumbnail of any size.
TEST(DVDAssetInterface, PicturesAreDrawnAtTheirOwnShape)
{
    ScopedGuiApplication app;
    DiscFixture f;
    QTemporaryDir dir;
    DVDAssetInterface ui(*f.project);
    ASSERT_TRUE(ui.isNTSC());
    const auto res = DVDResolutionSpec::initWithWidth(720, 480, kFrameRate_2997i);
    struct Photo {
        const char* name;
        int width, height;
    };
    for (const Photo& photo : {Photo{"portrait", 1080, 1440}, Photo{"four-three", 1600, 1200}, Photo{"three-two", 1620, 1080}}) {
        QImage picture(photo.width, photo.height, QImage::Format_RGB32);
        picture.fill(QColor(230, 200, 40));
        const QString path = dir.filePath(QLatin1String(photo.name) + QStringLiteral(".png"));
        ASSERT_TRUE(picture.save(path));
        auto asset = DVDPictureAsset::createAsset(f.project.get(), mainFolder(*f.project), path);
        ASSERT_TRUE(asset);
        mainFolder(*f.project)->addCreatedChild(asset);
        ASSERT_TRUE(asset->shouldPictureMaintainAspectRatio());
        const double shape = double(photo.width) / photo.height;
        struct Frame {
            const char* what;
            QSizeF size;
            bool squarePixels, wide;
            double pixelWidth; // how wide one pixel of the frame shows, in squares
        };
        for (const Frame& frame : {Frame{"4:3 frame", {720, 480}, false, false, 0.9},
                                   Frame{"16:9 frame", {720, 480}, false, true, 1.2},
                                   Frame{"thumbnail", {160, 120}, true, false, 1.0},
                                   Frame{"wide thumbnail", {128, 72}, true, true, 1.0}}) {
            SCOPED_TRACE(testing::Message() << photo.name << " in a " << frame.what);
            const auto image = ui.getPictureAssetScaleImage(asset->getID(), frame.size, QColor(Qt::black),
                                                            frame.squarePixels, frame.wide, res.get());
            ASSERT_TRUE(image);
            ASSERT_EQ(image->size(), frame.size);
            const QRect box = drawnBox(*image);
            ASSERT_FALSE(box.isEmpty());
            // Fitted: one side reaches the frame's edges, and the box is centred.
            const double fw = frame.size.width(), fh = frame.size.height();
            EXPECT_TRUE(box.width() >= fw - 1 || box.height() >= fh - 1) << box.width() << "x" << box.height();
            EXPECT_NEAR(box.center().x() + 0.5, fw / 2, 1.0);
            EXPECT_NEAR(box.center().y() + 0.5, fh / 2, 1.0);
            // At the photo's own shape as it shows, to within the pixels at the box's edges.
            if (box.height() >= fh - 1)
                EXPECT_NEAR(box.width(), box.height() * shape / frame.pixelWidth, 3.0) << box.width() << "x" << box.height();
            else
                EXPECT_NEAR(box.height(), box.width() * frame.pixelWidth / shape, 3.0) << box.width() << "x" << box.height();
        }
    }
}
