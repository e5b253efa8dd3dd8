// The export renderer's pictures for the compilers: the still per language (no overlay, opaque), the
// overlay in the four export colours of its encoding (written as PNG and read back), the menu and
// button thumbnails (a button past the menu's edge shows only its part on the menu), the frame-by-frame
// path of the background export, the frame count a 30 s motion menu asks of the encoder, and a 3 s one
// encoded to MPEG-2 and read by ffprobe: its frame count and the loop point's marker picture.
#include "MenuRendererTestFixture.h"

#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"
#include "DVDUtils/MenuRenderer/QAVMenuExportState.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "Graphics/HeadlessGLContext.h"

#include "../../DataObjects/DiscTestSupport.h"
#include "../../DataObjects/Menus/MenuTestSupport.h"
#include "../../support/ScopedGuiApplication.h"
#include "../Compositing/CompositingTestSupport.h"
#include "../EncodingBridge/EncodingFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <set>

namespace {

using namespace menu_render_test;

constexpr uint64_t kFrame = 900900; // 29.97 Hz in 27 MHz counts
const QColor kBackground(0x30, 0x60, 0xa0);

// Distinct ARGB words of a picture.
std::set<uint32_t> coloursOf(const QImage& picture)
{
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    std::set<uint32_t> colours;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(argb.constScanLine(y));
        colours.insert(row, row + argb.width());
    }
    return colours;
}

// A picture in four bands of the given colours, top to bottom.
QString fourBandPicture(const QDir& dir, const QString& name, const std::array<QColor, 4>& colours)
{
    QImage image(720, 480, QImage::Format_ARGB32);
    QPainter painter(&image);
    for (int i = 0; i < 4; ++i)
        painter.fillRect(QRect(0, i * 120, 720, 120), colours[size_t(i)]);
    painter.end();
    const QString path = dir.filePath(name);
    return image.save(path) ? path : QString();
}

using MenuRendererExport = MenuFixture;

} // namespace

TEST(MenuRendererExportGeometry, PitchBandsStackTimesAndClippedButtons)
{
    for (const auto& [width, pitch] : {std::pair{710, 2848}, {720, 2880}, {1, 32}, {8, 32}, {0, 0}})
        EXPECT_EQ(pitch, VEZIMenuRenderer::thumbnailRowBytes(width)) << width;
    for (const auto& [rowBytes, rows] : {std::pair{2880, 2}, {7680, 1}, {8192, 1}, {4096, 2}, {2048, 4}, {0, 1}})
        EXPECT_EQ(rows, VEZIMenuRenderer::conversionBandRows(rowBytes)) << rowBytes;
    EXPECT_NEAR(VEZIMenuRenderer::exportStackTime(0, kFrame), 0.0033367, 1e-7);
    EXPECT_NEAR(VEZIMenuRenderer::exportStackTime(30, kFrame), 1.001 + 0.00333667, 1e-8); // 30 frames are 1.001 s
    struct Case {
        QRectF bounds;
        QRect clipped;
    } cases[] = {
        {QRectF(60, 300, 160, 100), QRect(60, 300, 160, 100)},
        {QRectF(650, 400, 160, 100), QRect(650, 400, 70, 80)}, // past the right and bottom edges
        {QRectF(-20, -10, 60, 40), QRect(0, 0, 40, 30)},       // past the left and top edges
        {QRectF(800, 10, 50, 50), QRect()},                    // wholly outside
    };
    for (const Case& c : cases) {
        const QRect got = VEZIMenuRenderer::clippedButtonBounds(c.bounds, 720, 480);
        if (c.clipped.isNull())
            EXPECT_TRUE(got.isEmpty());
        else
            EXPECT_EQ(got, c.clipped);
    }
}

TEST_F(MenuRendererExport, TheStillIsOpaqueWithoutOverlayAndMatchesTheFirstExport)
{
    auto exporter = VEZIMenuRenderer::initWithForExport();
    exporter->setMenu(menu.menu, disc.project.get());
    const QImage still = exporter->exportStillImage(uint8_t(0), uint64_t(0));
    ASSERT_EQ(still.size(), QSize(720, 480));
    EXPECT_TRUE(regionIs(still, QRect(10, 200, 700, 60), kBackground, 3, "still-background"));
    for (uint32_t colour : coloursOf(still.copy(0, 0, 720, 40)))
        EXPECT_EQ(colour >> 24, 0xFFu);
    // The same picture with a single field asked for and again with both: the flag changes what loads,
    // not where things are on a still background.
    const QImage single = exporter->exportStillImage(uint8_t(0), true, uint64_t(0));
    const QImage both = exporter->exportStillImage(uint8_t(0), false, uint64_t(0));
    ASSERT_EQ(single.size(), still.size());
    EXPECT_LE(maxDifference(single, still), 2);
    EXPECT_LE(maxDifference(both, still), 2);
}

TEST_F(MenuRendererExport, TheOverlayHoldsOnlyTheFourExportColoursOfItsEncoding)
{
    struct Case {
        int32_t encoding;
        std::array<QColor, 4> source;
        std::set<uint32_t> expected;
    } cases[] = {
        {0,
         {QColor(0, 0, 0), QColor(80, 80, 80), QColor(160, 160, 160), QColor(255, 255, 255)},
         {0xFF000000u, 0xFF4F4F4Fu, 0xFF8F8F8Fu, 0xFFFFFFFFu}},
        {1,
         {QColor(0, 0, 0), QColor(255, 0, 0), QColor(0, 0, 255), QColor(255, 255, 255)},
         {0xFF000000u, 0xFFFF0000u, 0xFF0000FFu, 0xFFFFFFFFu}},
    };
    for (const Case& c : cases) {
        const QString source = fourBandPicture(QDir(dir.path()), QStringLiteral("overlay%1.png").arg(c.encoding), c.source);
        ASSERT_FALSE(source.isEmpty());
        const DVDOID asset = importPicture(*disc.project, source);
        ASSERT_TRUE(isValidOID(asset));
        DVDMenuInterface menus(*disc.project);
        menus.setMenuSubpictureAssetID(menu.menu, asset);
        menus.setMenuSubpictureAssetID(menu.menu, asset, 0);
        menus.setMenuOverlayEncoding(menu.menu, c.encoding);
        Platform::EndOfTurnQueue::instance().drain();

        auto exporter = VEZIMenuRenderer::initWithForExport();
        exporter->setMenu(menu.menu, disc.project.get(), 0);
        const QImage overlay = exporter->exportOverlayImage(0);
        ASSERT_EQ(overlay.size(), QSize(720, 480));
        const QString png = dir.filePath(QStringLiteral("exported-overlay%1.png").arg(c.encoding));
        ASSERT_TRUE(overlay.save(png));
        const std::set<uint32_t> colours = coloursOf(QImage(png));
        EXPECT_EQ(colours, c.expected) << "encoding " << c.encoding;
    }
}

TEST_F(MenuRendererExport, ThumbnailsScaleTheMenuAndClipAButtonToTheMenu)
{
    auto exporter = VEZIMenuRenderer::initWithForExport();
    exporter->setMenu(menu.menu, disc.project.get());
    const QImage still = exporter->exportStillImage(uint8_t(0), uint64_t(0));
    ASSERT_FALSE(still.isNull());

    const QImage thumbnail = exporter->exportThumbnailImageWithSize(QSize(360, 240));
    ASSERT_EQ(thumbnail.size(), QSize(360, 240));
    EXPECT_TRUE(regionIs(thumbnail, QRect(5, 100, 350, 30), kBackground, 4, "thumbnail-background"));

    // A button at its own size is the still's pixels of its bounds.
    const QRectF bounds = DVDButtonInterface(*disc.project).getButtonBounds(menu.buttons[0]);
    const QRect area = bounds.toRect();
    const QImage button = exporter->exportButtonThumbnailImage(menu.buttons[0], area.size());
    ASSERT_EQ(button.size(), area.size());
    EXPECT_LE(maxDifference(button, still.copy(area)), 3);

    // Moved past the right edge, only the part on the menu is read: it fills the thumbnail.
    DVDButtonInterface(*disc.project).setButtonRect(menu.buttons[2], QRectF(650, 300, 160, 100));
    Platform::EndOfTurnQueue::instance().drain();
    exporter->setMenu(0, disc.project.get());
    exporter->setMenu(menu.menu, disc.project.get());
    const QImage moved = exporter->exportStillImage(uint8_t(0), uint64_t(0));
    const QRect onMenu = VEZIMenuRenderer::clippedButtonBounds(
        DVDButtonInterface(*disc.project).getButtonBounds(menu.buttons[2]), 720, 480);
    ASSERT_FALSE(onMenu.isEmpty());
    EXPECT_EQ(onMenu.right(), 719);
    const QImage clipped = exporter->exportButtonThumbnailImage(menu.buttons[2], onMenu.size());
    ASSERT_EQ(clipped.size(), onMenu.size());
    EXPECT_LE(maxDifference(clipped, moved.copy(onMenu)), 3);
}

TEST_F(MenuRendererExport, FramesAskedForOutOfOrderRestartTheDecoderAndInOrderOnesDoNot)
{
    auto exporter = VEZIMenuRenderer::initWithForExport();
    exporter->setMenu(menu.menu, disc.project.get());
    ASSERT_FALSE(exporter->exportStillImage(uint8_t(0), uint64_t(0)).isNull());
    exporter->exportState()->setFrameNumber(0);
    for (long n = 0; n <= 3; ++n)
        exporter->renderFrame(n);
    EXPECT_EQ(0u, exporter->exportDecoderRestarts());
    exporter->renderFrame(7);
    EXPECT_EQ(1u, exporter->exportDecoderRestarts()) << "7 after 3";
    EXPECT_EQ(8, exporter->exportState()->frameNumber());
    exporter->exportState()->setFrameNumber(4);
    exporter->renderFrame(4);
    EXPECT_EQ(1u, exporter->exportDecoderRestarts()) << "4 after 3";
}

namespace {

class MenuBackgroundExport : public EncodingFixtures::FixtureSuite<MenuBackgroundExport> {
public:
    static constexpr int kClipFrames = 45;
    static bool makeFixtures()
    {
        // A checkerboard whose dark squares brighten by 5 luma steps a frame (the frame's number).
        const QString source = QStringLiteral(
            "color=c=black:s=720x480:r=30000/1001,format=yuv420p,"
            "geq=lum='16+5*N+40*mod(floor(X/45)+floor(Y/45),2)':cb=128:cr=128");
        return EncodingFixtures::ffmpeg(EncodingFixtures::lavfi(source) +
                                        QStringList{"-frames:v", QString::number(kClipFrames), "-c:v", "mpeg2video",
                                                    "-g", "15", "-bf", "0", "-b:v", "8M", "-maxrate", "9M",
                                                    "-bufsize", "1835k", "-aspect", "4:3", path("motion.m2v")});
    }

protected:
    void SetUp() override
    {
        FixtureSuite::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        Platform::HeadlessGLContext probe(16, 16);
        if (!probe.valid())
            GTEST_SKIP() << "no headless OpenGL context";
        qputenv("ZEPHRON_MODULES_DIR", LUMIVANE_MODULES);
        ASSERT_NO_FATAL_FAILURE(makeTestMenu(QDir(pictureDir.path()), *disc.project, pictures, menu));
        const DVDOID clip = importClip(path("motion.m2v"));
        ASSERT_TRUE(isValidOID(clip));
        DVDMenuInterface menus(*disc.project);
        menus.setMenuVideoAssetID(menu.menu, clip);
        menus.setMenuMotionStart(menu.menu, 0);
        Platform::EndOfTurnQueue::instance().drain();
    }
    void TearDown() override { qunsetenv("ZEPHRON_MODULES_DIR"); }

    // An MPEG-2 clip imported into the project and parsed; 0 when that failed.
    DVDOID importClip(const QString& file)
    {
        DVDOID clip = 0, second = 0;
        DVDAssetFolderInterface(*disc.project).newAssetInMainFolder(file, &clip, &second, 0, 0, false);
        DVDVideoAsset* object = isValidOID(clip) ? DVDAssetInterface(*disc.project).videoAssetObj(clip) : nullptr;
        if (!object)
            return 0;
        for (int i = 0; i < 4 && object->getParsingState() != DVDAsset::ePARSESTATE_PARSED && object->getParsingLevel() != 0; ++i)
            object->doParse();
        return object->getParsingState() == DVDAsset::ePARSESTATE_PARSED ? clip : 0;
    }

    // ffprobe's JSON for the stream's frames (counted by decoding) and each frame's picture type.
    static QJsonObject probeFrames(const QString& file)
    {
        QProcess ffprobe;
        ffprobe.start(QStringLiteral("ffprobe"),
                      {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                       "stream=nb_read_frames,width,height,codec_name:frame=pict_type", "-of", "json", file});
        if (!ffprobe.waitForFinished(300000) || ffprobe.exitCode() != 0)
            return {};
        return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
    }

    ScopedGuiApplication app;
    ScopedDefaults defaults{{{QStringLiteral("DefaultMenuCanvasBGColor"), QVariant()},
                             {QStringLiteral("VEZIEnableButtonAlphaChannel"), QVariant()}}};
    QTemporaryDir pictureDir;
    TestPictures pictures;
    DiscFixture disc;
    TestMenu menu;
};

} // namespace

TEST_F(MenuBackgroundExport, AThirtySecondMotionMenuAsksFor899FramesAndAShortOneEncodesThemWithTheMarkerAtTheLoopPoint)
{
    DVDMenuInterface menus(*disc.project);
    const auto exportedMenu = [&](uint64_t duration, uint64_t loopPoint) {
        menus.setMenuMotionDuration(menu.menu, duration);
        menus.setMenuLoopPoint(menu.menu, loopPoint);
        Platform::EndOfTurnQueue::instance().drain();
        auto exporter = VEZIMenuRenderer::initWithForExport();
        exporter->setMenu(menu.menu, disc.project.get());
        return exporter;
    };
    EncodingParams params = StandardMovieEncodingParams(true);

    // 3 s with the loop over the last 2 s: 81,000,000 / 900,900 = 89.9 gives 89 frames and the loop
    // point, 27,000,000 / 900,900 = 29.97, frame 29; both cut off as the 30 s menu's 899.1 and 299.7 are.
    const uint64_t duration = 3ull * 27000000ull;
    auto exporter = exportedMenu(duration, 27000000ull);
    ASSERT_EQ(duration, exporter->duration());
    ASSERT_EQ(2ull * 27000000ull, exporter->loopDuration());
    const QString out = path("background.m2v");
    int32_t lastTotal = 0;
    const MPEGProgressProc progress = [&](int32_t, int32_t, int32_t total) -> int16_t {
        lastTotal = total;
        return 0;
    };
    ASSERT_EQ(0, exporter->exportBackgroundVideoWithParams(params, out, progress, 0));
    EXPECT_EQ(0u, exporter->exportDecoderRestarts()) << "the encoder asks for the frames in order";
    EXPECT_EQ(89, lastTotal);
    EXPECT_EQ(nullptr, exporter->exportState()->contextPixels()) << "the export's memory is freed";

    const QJsonObject probe = probeFrames(out);
    const QJsonObject stream = probe.value("streams").toArray().at(0).toObject();
    EXPECT_EQ(stream.value("codec_name").toString(), "mpeg2video");
    EXPECT_EQ(stream.value("width").toInt(), 720);
    EXPECT_EQ(stream.value("height").toInt(), 480);
    EXPECT_EQ(stream.value("nb_read_frames").toString().toInt(), 89);
    const QJsonArray frames = probe.value("frames").toArray();
    ASSERT_EQ(frames.size(), 89);
    EXPECT_EQ(frames.at(29).toObject().value("pict_type").toString(), "I") << "the loop point starts a GOP";
    EXPECT_EQ(frames.at(0).toObject().value("pict_type").toString(), "I");

    // The decoded frames show the motion background, past the clip's own 45 frames too.
    const QString picture = path("frame60.png");
    ASSERT_TRUE(EncodingFixtures::ffmpeg({"-i", out, "-vf", "select=eq(n\\,60)", "-frames:v", "1", picture}));
    const QImage decoded(picture);
    ASSERT_FALSE(decoded.isNull());
    // Dark squares at luma 16 + 5n after the gamma step; the bright ones 40 steps higher: told apart.
    const QColor dark = decoded.pixelColor(20, 20);
    const QColor bright = decoded.pixelColor(65, 20);
    EXPECT_GT(bright.lightness(), dark.lightness() + 20) << "the checkerboard is in the exported frame";

    // 30 s in 27 MHz counts, the loop over the last 20 s: 899 whole frames are asked of the encoder.
    // Encoding them all takes a minute and a half under the sanitizers, so this export stops after
    // the encoder has announced its count; the short menu above encodes every frame it asks for.
    {
        auto thirty = exportedMenu(30ull * 27000000ull, 10ull * 27000000ull);
        ASSERT_EQ(30ull * 27000000ull, thirty->duration());
        ASSERT_EQ(20ull * 27000000ull, thirty->loopDuration());
        int32_t announced = 0;
        const MPEGProgressProc stop = [&](int32_t, int32_t, int32_t total) -> int16_t {
            announced = total;
            return 1;
        };
        const QString stopped = path("thirty-seconds.m2v");
        EXPECT_NE(0, thirty->exportBackgroundVideoWithParams(params, stopped, stop, 0));
        EXPECT_EQ(899, announced);
        EXPECT_FALSE(QFileInfo::exists(stopped));
    }
}

TEST_F(MenuBackgroundExport, ALoopOverTheWholeMenuSetsNoMarkerAndAMissingFolderIsRefused)
{
    const uint64_t duration = 30ull * kFrame;
    DVDMenuInterface menus(*disc.project);
    menus.setMenuMotionDuration(menu.menu, duration);
    menus.setMenuLoopPoint(menu.menu, 0);
    Platform::EndOfTurnQueue::instance().drain();
    auto exporter = VEZIMenuRenderer::initWithForExport();
    exporter->setMenu(menu.menu, disc.project.get());
    EncodingParams params = StandardMovieEncodingParams(true);
    EXPECT_EQ(-120, exporter->exportBackgroundVideoWithParams(params, path("no/such/folder/x.m2v"), nullptr, 0));

    const QString out = path("whole-loop.m2v");
    ASSERT_EQ(0, exporter->exportBackgroundVideoWithParams(params, out, nullptr, 0));
    const QJsonObject probe = probeFrames(out);
    EXPECT_EQ(probe.value("streams").toArray().at(0).toObject().value("nb_read_frames").toString().toInt(), 30);

    // A cancelled encode leaves no file behind.
    const QString cancelled = path("cancelled.m2v");
    const MPEGProgressProc stop = [](int32_t, int32_t done, int32_t) -> int16_t { return done >= 5 ? 1 : 0; };
    EXPECT_NE(0, exporter->exportBackgroundVideoWithParams(params, cancelled, stop, 0));
    EXPECT_FALSE(QFileInfo::exists(cancelled));
}
