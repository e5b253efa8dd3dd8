// Every kind of picture a user has becomes a still as it shows: pictures made at test time (ffmpeg or Qt
// writes the pixels; the EXIF orientation segment and a CMYK JPEG are written here byte by byte) are
// imported through the asset folder into a slideshow of an NTSC project (and one as a menu background)
// and built by the Build command's compiler entry, DVD and HD DVD. ffmpeg decodes each slide and compares
// it (PSNR in Y, U and V, frames paired by index) with the picture as the program should show it: the
// source turned and mirrored as its EXIF orientation says, over black where it is transparent, fitted
// whole into the frame. The asset's reported size and its thumbnail are those of the upright picture.
// Suites: PictureOrientationBuild (the eight orientations on the DVD, slides and a menu),
// PictureOrientationHDBuild (the HD DVD's slides at 720 x 480 and 1920 x 1080, and its menu; a dissolve
// on a 1920 x 1080 track and a rendered 1280 x 720 menu in BT.709),
// PictureKindsBuild (PNGs of alpha, palette and 16 bits), PictureExtremesBuild (CMYK, 1 x 1, 8000 x
// 6000) and PictureRefusals (what the import turns away, named, with its reason). Floors: docs/images.md.
#include "../Compiler/OpenProjectTestSupport.h"
#include "MediaJudgeSupport.h"
#include "../../../Platform/tests/Media/ExifJpeg.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDTransitionInterface.h"
#include "DVDUtils/MenuRenderer/VEZITransitionRenderer.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DVDStandard/DVDResolutionNames.h"
#include "HDCompiler/HDDVDCompilerInterface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace CompilerTest;

namespace {

// ffmpeg's filter that shows a stored picture as EXIF orientation 1 to 8 asks: as stored, mirrored,
// turned half, flipped, transposed, turned a quarter clockwise, transversed, turned a quarter
// counter-clockwise.
const char* const kOrientationFilters[9] = {"null",   "null",           "hflip",          "hflip,vflip",  "vflip",
                                            "transpose=cclock_flip", "transpose=clock", "transpose=clock_flip",
                                            "transpose=cclock"};

QString orientationFilter(int orientation)
{
    return QString::fromLatin1(kOrientationFilters[orientation]);
}

// A smooth picture that no turn or mirror leaves alike: red grows to the right, green downwards, blue
// waves across both (ffmpeg's expression source, one frame of `size`).
QString unevenPicture(const QString& size)
{
    return QStringLiteral("color=c=black:size=%1,format=rgb24,geq=r='40+180*X/W':g='30+190*Y/H':"
                          "b='128+90*sin(X/37)*cos(Y/53)'")
        .arg(size);
}

// ffmpeg's filter that fits a picture of `shown` (square pixels, upright) into a 720 x 480 slide the way
// the slideshow does: whole, centred, at its own shape on black. The frame is shown as 648 x 480
// squares in a 4:3 title and 864 x 480 in a 16:9 one (each column 9/10 or 6/5 of a square wide), so a
// 4:3 photo fills the height at 712 columns of a 4:3 slide and at 534 of a 16:9 one. The slides are
// coded in BT.601 colours on both discs, as their sequence display extensions say (SMPTE 170M).
QString ntscSlideFit(QSize shown, bool wide = false)
{
    const double units = wide ? 864.0 : 648.0, column = units / 720.0;
    const double scale = std::min(units / shown.width(), 480.0 / shown.height());
    const auto even = [](double v) { return std::max(2, int(std::lround(v / 2.0)) * 2); };
    const int w = std::min(720, even(shown.width() * scale / column)), h = std::min(480, even(shown.height() * scale));
    return QStringLiteral("scale=%1:%2:flags=bicubic:out_color_matrix=bt601:out_range=tv,format=yuv444p,pad=720:480:%3:%4:black")
        .arg(w)
        .arg(h)
        .arg((720 - w) / 2)
        .arg((480 - h) / 2);
}

// RGB PSNR of two pictures of one size (a thumbnail against ffmpeg's reduction of the source).
double pictureRgbPsnr(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 0;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                sum += double(d) * d;
        }
    const double mse = sum / (3.0 * a.width() * a.height());
    return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// A project of one track "Slides" (HD DVD when asked) showing each picture file for a second, every
// slide transition off; the pictures imported through the asset folder.
struct PictureSlideDisc {
    // `resolution`: the track's own (a DVDResolution name), or the disc's default when empty; each slide
    // `seconds` long.
    PictureSlideDisc(const QStringList& files, bool hd, const QString& resolution = {}, uint64_t seconds = 1)
    {
        DVDProject& p = *f.project;
        DVDDiskInterface disc(p);
        disc.setNTSC(1);
        if (hd)
            EXPECT_TRUE(disc.setDVDStandardVersion(2));
        endTurn();
        second = disc.getDVDTimePerSecond();
        const uint64_t length = seconds * second;
        DVDTrackInterface tracks(p);
        track = disc.newTrack(~0u, true);
        tracks.createEmptyStreamsForTrack(track);
        tracks.setTrackName(track, QStringLiteral("Slides"));
        endTurn();
        uint64_t at = 0;
        for (const QString& file : files) {
            const DVDOID asset = importAsset(p, file);
            assets.push_back(asset);
            const DVDOID slide = tracks.newSlideshowClip(track, asset, at);
            EXPECT_TRUE(isValidOID(slide)) << file.toStdString();
            endTurn();
            tracks.changeSlideshowClipDuration(track, slide, length);
            endTurn();
            slides.push_back(slide);
            at += length;
        }
        for (const DVDOID slide : slides)
            DVDClipInterface(p).setSlideTransitionMode(slide, DVDTransition::kModeOff);
        endTurn();
        // After the slides: the first picture gives a new track its form.
        if (!resolution.isEmpty()) {
            tracks.setTrackResolution(track, resolution);
            endTurn();
            EXPECT_EQ(tracks.getTrackResolutionString(track), resolution);
        }
    }

    // A menu of no buttons whose background is the picture of slide i.
    void addMenuOf(size_t i)
    {
        DVDProject& p = *f.project;
        menu = DVDDiskInterface(p).newMenu(~0u);
        endTurn();
        DVDMenuInterface(p).setMenuVideoAssetID(menu, assets.at(i), 0);
        endTurn();
        // The first background picture gives an HD DVD menu the resolution nearest its size; the
        // menus these builds judge are the HD DVD's 1280 x 720 ones, so the author sets it back.
        DVDDiskInterface disc(p);
        if (disc.getDVDStandardVersion() == 2) {
            DVDMenuInterface(p).setMenuResolution(
                menu, disc.isNTSC() ? DVDResolution1280x720at5994p : DVDResolution1280x720at50p);
            endTurn();
        }
    }

    DVDPictureAsset* asset(size_t i)
    {
        return dynamic_cast<DVDPictureAsset*>(MethodsFromInterfaceLayer(*f.project).getDataObject(assets.at(i)));
    }

    DiscFixture f;
    uint64_t second = 0;
    DVDOID track = 0, menu = 0;
    std::vector<DVDOID> assets, slides;
};

class PictureBuildFixture : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        for (const char* tool : {"ffmpeg", "ffprobe"})
            if (!hasTool(tool))
                GTEST_SKIP() << tool << " missing";
        window.show();
    }

    // Runs ffmpeg; whether it made its output.
    bool ffmpeg(const QStringList& arguments)
    {
        const ToolRun made = runMerged(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments);
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        return made.exitCode == 0;
    }

    // Builds the disc's project as the Build command does; the title's video file.
    QString build(PictureSlideDisc& disc, bool hd)
    {
        auto compiler = CompilerInterface::createByClassName(hd ? QStringLiteral("HDDVDCompilerInterface")
                                                                : QStringLiteral("DVDCompilerInterface"));
        EXPECT_TRUE(compiler);
        if (!compiler)
            return {};
        if (hd)
            static_cast<HDDVDCompilerInterface*>(compiler.get())->setParentWindow(&window);
        else
            static_cast<DVDCompilerInterface*>(compiler.get())->setParentWindow(&window);
        compiler->initWithParams(std::make_shared<DVDProjectCompileSource>(disc.f.project), target.path(), true, false,
                                 nullptr);
        const uint32_t status = checkedBuild(*compiler);
        EXPECT_EQ(status, 0u) << buildLog().toStdString();
        if (status != 0)
            return {};
        if (!hd)
            return target.filePath(QStringLiteral("VIDEO_TS/VTS_01_1.VOB"));
        const QStringList evos = QDir(target.filePath(QStringLiteral("HVDVD_TS")))
                                     .entryList({QStringLiteral("HV*T*.EVO")}, QDir::Files, QDir::Name);
        EXPECT_FALSE(evos.isEmpty()) << QDir(target.filePath(QStringLiteral("HVDVD_TS"))).entryList().join(' ').toStdString();
        return evos.isEmpty() ? QString() : target.filePath(QStringLiteral("HVDVD_TS/") + evos.first());
    }

    // The first picture of a menu or title showing the photo of `orientation` against the photo
    // upright, within `box`, the part of the frame the photo covers (a menu's own colour shows beside
    // it); `matrix` is the colours' coding (ffmpeg's name).
    Psnr menuPsnr(const QString& menu, int orientation, QRect box, const char* matrix)
    {
        const QString crop = QStringLiteral("crop=%1:%2:%3:%4").arg(box.width()).arg(box.height()).arg(box.x()).arg(box.y());
        return titlePsnr(media.path(), menu, storedPng(orientation),
                         orientationFilter(orientation) +
                             QStringLiteral(",scale=%1:%2:flags=bicubic:out_color_matrix=%3:out_range=tv")
                                 .arg(box.width())
                                 .arg(box.height())
                                 .arg(QLatin1String(matrix)),
                         QStringLiteral("select=eq(n\\,0),") + crop);
    }

    QString storedPng(int orientation) const
    {
        return media.filePath(orientation >= 5 ? QStringLiteral("tall.png") : QStringLiteral("wide.png"));
    }

    // The slide's picture (index k of the title's decoded pictures) against `reference` after `filter`.
    Psnr slidePsnr(const QString& title, int k, const QString& reference, const QString& filter)
    {
        return titlePsnr(media.path(), title, reference, filter, QStringLiteral("select=eq(n\\,%1)").arg(k));
    }

    QTemporaryDir media, target;
    QWidget window;
};

// ---- EXIF orientation ----

class PictureOrientationBuild : public PictureBuildFixture {
protected:
    // The eight JPEGs of one stored picture: 640 x 480 for the orientations that keep the sides, 480 x
    // 640 for those that swap them, so that each shows upright at 640 x 480, the frame's own shape.
    // The stored pictures are kept as PNG for the references.
    QStringList makeOrientedPhotos()
    {
        QStringList files;
        for (const bool tall : {false, true}) {
            const QString png = media.filePath(tall ? QStringLiteral("tall.png") : QStringLiteral("wide.png"));
            const QString size = tall ? QStringLiteral("480x640") : QStringLiteral("640x480");
            if (!ffmpeg({"-f", "lavfi", "-i", unevenPicture(size), "-frames:v", "1", png}))
                return {};
            const QString jpg = media.filePath(tall ? QStringLiteral("tall.jpg") : QStringLiteral("wide.jpg"));
            if (!ffmpeg({"-i", png, "-q:v", "2", jpg}))
                return {};
        }
        for (int orientation = 1; orientation <= 8; ++orientation) {
            QFile stored(media.filePath(orientation >= 5 ? QStringLiteral("tall.jpg") : QStringLiteral("wide.jpg")));
            EXPECT_TRUE(stored.open(QIODevice::ReadOnly));
            const QString path = media.filePath(QStringLiteral("orientation%1.jpg").arg(orientation));
            QFile out(path);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(jpegWithExifOrientation(stored.readAll(), orientation));
            files << path;
        }
        return files;
    }
};

} // namespace

// A phone's portrait photo (stored landscape, orientation 6) and every other orientation: the asset
// reports the upright size, its thumbnail is upright, and each slide on the DVD is the upright picture
// filling the 4:3 frame.
TEST_F(PictureOrientationBuild, EveryExifOrientationShowsUprightOnTheDVD)
{
    const QStringList files = makeOrientedPhotos();
    ASSERT_EQ(files.size(), 8);
    PictureSlideDisc disc(files, false);
    disc.addMenuOf(5);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(testing::Message() << "orientation " << orientation);
        DVDPictureAsset* asset = disc.asset(size_t(orientation - 1));
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->getPictureAttributes().width, 640);
        EXPECT_EQ(asset->getPictureAttributes().height, 480);
        const auto thumbnail = asset->getThumbnail(QSizeF(160, 120));
        ASSERT_TRUE(thumbnail);
        const QImage shown = DVDThumbnailImages::toQImage(*thumbnail).convertToFormat(QImage::Format_RGB32);
        const QString want = media.filePath(QStringLiteral("thumb%1.png").arg(orientation));
        ASSERT_TRUE(ffmpeg({"-i", storedPng(orientation), "-vf", orientationFilter(orientation) + ",scale=160:120:flags=area",
                            want}));
        const QImage reference = QImage(want).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), reference.size());
        const double thumbnailPsnr = pictureRgbPsnr(shown, reference);
        std::printf("orientation %d: thumbnail %.2f dB\n", orientation, thumbnailPsnr);
        EXPECT_GE(thumbnailPsnr, 30.0) << "thumbnail";
    }

    const QString title = build(disc, false);
    ASSERT_FALSE(title.isEmpty());
    EXPECT_EQ(pictureFlagsOf(title).pictures, 8);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(testing::Message() << "orientation " << orientation);
        const Psnr psnr = slidePsnr(title, orientation - 1, storedPng(orientation),
                                    orientationFilter(orientation) + "," + ntscSlideFit(QSize(640, 480)));
        std::printf("orientation %d: Y %.2f U %.2f V %.2f dB\n", orientation, psnr.y, psnr.u, psnr.v);
        EXPECT_EQ(psnr.frames, 1);
        EXPECT_GE(psnr.y, 40.0);
        EXPECT_GE(psnr.u, 40.0);
        EXPECT_GE(psnr.v, 40.0);
    }
    // The menu's background: the portrait upright, fitted as a slide is (the bars beside it are the
    // menu's own colour, not judged here).
    const Psnr menu = menuPsnr(target.filePath(QStringLiteral("VIDEO_TS/VTS_01_0.VOB")), 6, QRect(4, 0, 712, 480), "bt601");
    std::printf("menu background, orientation 6: Y %.2f U %.2f V %.2f dB\n", menu.y, menu.u, menu.v);
    EXPECT_EQ(menu.frames, 1);
    EXPECT_GE(menu.y, 40.0);
    EXPECT_GE(menu.u, 40.0);
    EXPECT_GE(menu.v, 40.0);
}

namespace {

// The HD DVD's builds, a suite of their own so that they run beside the DVD's.
class PictureOrientationHDBuild : public PictureOrientationBuild {};

} // namespace

// The HD DVD's slideshow road: the phone's portrait (orientation 6) and its mirror images turned the
// other way (8) and half (3) show upright on the HD DVD's slides.
TEST_F(PictureOrientationHDBuild, PortraitPhotosShowUprightOnTheHDDVD)
{
    const QStringList all = makeOrientedPhotos();
    ASSERT_EQ(all.size(), 8);
    const int orientations[] = {6, 8, 3};
    QStringList files;
    for (const int o : orientations)
        files << all.at(o - 1);
    PictureSlideDisc disc(files, true);
    disc.addMenuOf(0);
    const QString title = build(disc, true);

    ASSERT_FALSE(title.isEmpty());
    // The HD DVD's slides of an NTSC project: 720 x 480 MPEG-2 shown 16:9.
    const auto entries = streamEntries(title, "v:0", "codec_name,width,height,display_aspect_ratio");
    EXPECT_EQ(entries.value(QStringLiteral("codec_name")), QStringLiteral("mpeg2video"));
    EXPECT_EQ(entries.value(QStringLiteral("width")), QStringLiteral("720"));
    EXPECT_EQ(entries.value(QStringLiteral("height")), QStringLiteral("480"));
    EXPECT_EQ(entries.value(QStringLiteral("display_aspect_ratio")), QStringLiteral("16:9"));
    EXPECT_EQ(pictureFlagsOf(title).pictures, 3);
    for (int k = 0; k < 3; ++k) {
        const int orientation = orientations[k];
        SCOPED_TRACE(testing::Message() << "orientation " << orientation);
        const Psnr psnr = slidePsnr(title, k, storedPng(orientation),
                                    orientationFilter(orientation) + "," + ntscSlideFit(QSize(640, 480), true));
        std::printf("HD DVD, orientation %d: Y %.2f U %.2f V %.2f dB\n", orientation, psnr.y, psnr.u, psnr.v);
        EXPECT_EQ(psnr.frames, 1);
        EXPECT_GE(psnr.y, 40.0);
        EXPECT_GE(psnr.u, 40.0);
        EXPECT_GE(psnr.v, 40.0);
    }
    // The title set's menu: 1280 x 720 square pixels, the photo 960 x 720 in the middle, in the BT.709
    // colours its sequence display extension gives.
    const QString menuEvo = target.filePath(QStringLiteral("HVDVD_TS/HV001M01.EVO"));
    const auto shape = streamEntries(menuEvo, "v:0", "width,height");
    EXPECT_EQ(shape.value(QStringLiteral("width")), QStringLiteral("1280"));
    EXPECT_EQ(shape.value(QStringLiteral("height")), QStringLiteral("720"));
    const Psnr menu = menuPsnr(menuEvo, 6, QRect(160, 0, 960, 720), "bt709");
    EXPECT_EQ(streamEntries(menuEvo, "v:0", "color_space").value(QStringLiteral("color_space")), QStringLiteral("bt709"));
    std::printf("HD DVD menu background, orientation 6: Y %.2f U %.2f V %.2f dB\n", menu.y, menu.u, menu.v);
    EXPECT_EQ(menu.frames, 1);
    EXPECT_GE(menu.y, 40.0);
    EXPECT_GE(menu.u, 40.0);
    EXPECT_GE(menu.v, 40.0);
}

// A track of 1920 x 1080 on the HD DVD: the portrait's slide is coded at the frame's size, upright, the
// photo 1440 x 1080 in the middle of the square-pixel frame, in the BT.709 colours its stream declares.
TEST_F(PictureOrientationHDBuild, APortraitPhotoShowsUprightOnA1080TrackOfTheHDDVD)
{
    const QStringList all = makeOrientedPhotos();
    ASSERT_EQ(all.size(), 8);
    PictureSlideDisc disc({all.at(5)}, true, DVDResolution1920x1080at2997i);
    const QString title = build(disc, true);
    ASSERT_FALSE(title.isEmpty());
    const auto entries = streamEntries(title, "v:0", "width,height,color_space");
    EXPECT_EQ(entries.value(QStringLiteral("width")), QStringLiteral("1920"));
    EXPECT_EQ(entries.value(QStringLiteral("height")), QStringLiteral("1080"));
    EXPECT_EQ(entries.value(QStringLiteral("color_space")), QStringLiteral("bt709"));
    const Psnr psnr = menuPsnr(title, 6, QRect(240, 0, 1440, 1080), "bt709");
    std::printf("HD DVD 1080 track, orientation 6: Y %.2f U %.2f V %.2f dB\n", psnr.y, psnr.u, psnr.v);
    EXPECT_EQ(psnr.frames, 1);
    EXPECT_GE(psnr.y, 40.0);
    EXPECT_GE(psnr.u, 40.0);
    EXPECT_GE(psnr.v, 40.0);
}

// A Dissolve between two slides of the same colour bars on a 1920 x 1080 track of the HD DVD: the
// rendered transition is coded in the BT.709 colours its stream declares, so that half way through it
// ffmpeg decodes the bars as they are (coded in BT.601 under that description the bars' colours are off).
TEST_F(PictureOrientationHDBuild, ADissolveOnA1080TrackIsCodedInTheColoursItsStreamDeclares)
{
    const QString bars = media.filePath(QStringLiteral("bars.png"));
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "smptehdbars=s=1920x1080", "-frames:v", "1", bars}));
    PictureSlideDisc disc({bars, bars}, true, DVDResolution1920x1080at2997i, 2);
    DVDProject& p = *disc.f.project;
    DVDClipInterface clips(p);
    clips.setSlideTransitionMode(disc.slides[0], DVDTransition::kModeStill);
    endTurn();
    const DVDOID fade = clips.getSlideTransitionID(disc.slides[0]);
    DVDTransitionInterface transitions(p);
    transitions.setTransitionTypeKey(fade, QStringLiteral("Dissolve"), false);
    endTurn();
    transitions.setTransitionDuration(fade, disc.second);
    endTurn();
    {
        VEZITransitionRenderer probe(VEZITransitionRenderer::kForExport);
        probe.setOIDWithLanguage(fade, &p, 0);
        if (probe.exportStillImage(0, 0).isNull())
            GTEST_SKIP() << "no headless OpenGL";
    }

    const QString title = build(disc, true);
    ASSERT_FALSE(title.isEmpty());
    const auto entries = streamEntries(title, "v:0", "width,height,color_space");
    EXPECT_EQ(entries.value(QStringLiteral("width")), QStringLiteral("1920"));
    EXPECT_EQ(entries.value(QStringLiteral("color_space")), QStringLiteral("bt709"));
    // The first slide, the 30 pictures of the one-second dissolve, the second slide.
    ASSERT_EQ(pictureFlagsOf(title).pictures, 32);
    for (const int n : {8, 15, 22}) {
        SCOPED_TRACE(testing::Message() << "dissolve picture " << n);
        const Psnr psnr = slidePsnr(title, n, bars, QStringLiteral("scale=out_color_matrix=bt709:out_range=tv"));
        std::printf("HD DVD 1080 dissolve, picture %d: Y %.2f U %.2f V %.2f dB\n", n, psnr.y, psnr.u, psnr.v);
        EXPECT_EQ(psnr.frames, 1);
        EXPECT_GE(psnr.y, 38.0);
        EXPECT_GE(psnr.u, 38.0);
        EXPECT_GE(psnr.v, 38.0);
    }
}

// The HD DVD's title-set menu (1280 x 720) over the colour bars, moving for half a second: the menu
// renderer's frames are coded in the BT.709 colours the menu's stream declares.
TEST_F(PictureOrientationHDBuild, ARenderedHDMenuIsCodedInTheColoursItsStreamDeclares)
{
    const QString bars = media.filePath(QStringLiteral("bars.png"));
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "smptehdbars=s=1920x1080", "-frames:v", "1", bars}));
    PictureSlideDisc disc({bars}, true);
    disc.addMenuOf(0);
    DVDProject& p = *disc.f.project;
    DVDMenuInterface menus(p);
    menus.setMenuMotionDuration(disc.menu, disc.second / 2);
    endTurn();
    ASSERT_TRUE(menus.isMenuRenderedInAnyLanguage(disc.menu));

    ASSERT_FALSE(build(disc, true).isEmpty());
    const QString menuEvo = target.filePath(QStringLiteral("HVDVD_TS/HV001M01.EVO"));
    const auto entries = streamEntries(menuEvo, "v:0", "width,height,color_space");
    EXPECT_EQ(entries.value(QStringLiteral("width")), QStringLiteral("1280"));
    EXPECT_EQ(entries.value(QStringLiteral("height")), QStringLiteral("720"));
    EXPECT_EQ(entries.value(QStringLiteral("color_space")), QStringLiteral("bt709"));
    for (const int n : {0, 7}) {
        SCOPED_TRACE(testing::Message() << "menu picture " << n);
        const Psnr psnr = titlePsnr(media.path(), menuEvo, bars,
                                    QStringLiteral("scale=1280:720:flags=bicubic:out_color_matrix=bt709:out_range=tv"),
                                    QStringLiteral("select=eq(n\\,%1)").arg(n));
        std::printf("HD DVD rendered menu, picture %d: Y %.2f U %.2f V %.2f dB\n", n, psnr.y, psnr.u, psnr.v);
        EXPECT_EQ(psnr.frames, 1);
        EXPECT_GE(psnr.y, 35.0);
        EXPECT_GE(psnr.u, 35.0);
        EXPECT_GE(psnr.v, 35.0);
    }
}

// ---- Kinds of picture ----

namespace {

// A baseline JPEG of four components in the Adobe form (transform 0: stored as they are, ink inverted,
// as photo editors write CMYK), written here byte by byte: every 8 x 8 block one flat colour, so that a
// block is its DC coefficient alone. `ink(bx, by)` gives the block's C, M, Y, K (0 none, 255 full).
template <class Ink>
QByteArray cmykJpeg(int width, int height, Ink&& ink)
{
    QByteArray out;
    const auto u8 = [&out](int v) { out += char(v & 0xFF); };
    const auto u16 = [&](int v) {
        u8(v >> 8);
        u8(v);
    };
    u16(0xFFD8);
    u16(0xFFEE); // Adobe: version 100, no flags, transform 0
    u16(14);
    out += QByteArray("Adobe", 5);
    u16(100);
    u16(0);
    u16(0);
    u8(0);
    u16(0xFFDB); // one quantisation table of ones
    u16(67);
    u8(0);
    for (int i = 0; i < 64; ++i)
        u8(1);
    u16(0xFFC0); // baseline frame of four components, none subsampled
    u16(8 + 3 * 4);
    u8(8);
    u16(height);
    u16(width);
    u8(4);
    for (int c = 1; c <= 4; ++c) {
        u8(c);
        u8(0x11);
        u8(0);
    }
    u16(0xFFC4); // DC: sizes 0 to 11 in four bits each; AC: the end of block alone, in one bit
    u16(2 + 17 + 12 + 17 + 1);
    u8(0x00);
    for (int len = 1; len <= 16; ++len)
        u8(len == 4 ? 12 : 0);
    for (int s = 0; s < 12; ++s)
        u8(s);
    u8(0x10);
    for (int len = 1; len <= 16; ++len)
        u8(len == 1 ? 1 : 0);
    u8(0x00);
    u16(0xFFDA);
    u16(6 + 2 * 4);
    u8(4);
    for (int c = 1; c <= 4; ++c) {
        u8(c);
        u8(0x00);
    }
    u8(0);
    u8(63);
    u8(0);
    // The entropy-coded blocks, a byte 0xFF followed by a stuffed zero.
    uint32_t bits = 0;
    int count = 0;
    const auto put = [&](uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            bits = bits << 1 | ((value >> i) & 1);
            if (++count == 8) {
                u8(int(bits));
                if ((bits & 0xFF) == 0xFF)
                    u8(0);
                bits = 0;
                count = 0;
            }
        }
    };
    int previous[4] = {0, 0, 0, 0};
    for (int by = 0; by < height / 8; ++by)
        for (int bx = 0; bx < width / 8; ++bx) {
            const std::array<int, 4> cmyk = ink(bx, by);
            for (int c = 0; c < 4; ++c) {
                const int dc = 8 * ((255 - cmyk[size_t(c)]) - 128); // stored inverted
                const int diff = dc - previous[c];
                previous[c] = dc;
                int size = 0;
                while ((std::abs(diff) >> size) != 0)
                    ++size;
                put(uint32_t(size), 4);
                if (size)
                    put(uint32_t(diff >= 0 ? diff : diff + (1 << size) - 1), size);
                put(0, 1); // end of block
            }
        }
    if (count)
        put(0x7F, 8 - count);
    u16(0xFFD9);
    return out;
}

// One kind of picture on the slideshow: the file imported, its size as shown, the file ffmpeg reads
// as the picture the slide should show and the filter that makes it that (before the fit), and the
// lowest PSNR (Y, U and V) its slide may have.
struct PictureKind {
    QString name, file;
    QSize shown;
    QString reference, filter;
    double floor;
};

class PictureKindsFixture : public PictureBuildFixture {
protected:
    // Builds one DVD of a slide for each kind and judges each slide; the asset's reported size too.
    void buildAndJudge(const std::vector<PictureKind>& kinds)
    {
        QStringList files;
        for (const PictureKind& kind : kinds)
            files << kind.file;
        PictureSlideDisc disc(files, false);
        for (size_t i = 0; i < kinds.size(); ++i) {
            DVDPictureAsset* asset = disc.asset(i);
            ASSERT_TRUE(asset) << kinds[i].name.toStdString();
            EXPECT_EQ(QSize(asset->getPictureAttributes().width, asset->getPictureAttributes().height), kinds[i].shown)
                << kinds[i].name.toStdString();
        }
        const QString title = build(disc, false);
        ASSERT_FALSE(title.isEmpty());
        EXPECT_EQ(pictureFlagsOf(title).pictures, int(kinds.size()));
        for (size_t i = 0; i < kinds.size(); ++i) {
            const PictureKind& kind = kinds[i];
            SCOPED_TRACE(kind.name.toStdString());
            const Psnr psnr = slidePsnr(title, int(i), kind.reference, kind.filter + "," + ntscSlideFit(kind.shown));
            std::printf("%s: Y %.2f U %.2f V %.2f dB (floor %.0f)\n", qPrintable(kind.name), psnr.y, psnr.u, psnr.v,
                        kind.floor);
            EXPECT_EQ(psnr.frames, 1);
            EXPECT_GE(psnr.y, kind.floor);
            EXPECT_GE(psnr.u, kind.floor);
            EXPECT_GE(psnr.v, kind.floor);
        }
    }

    // The smooth picture of `size` as a PNG of ffmpeg's pixel format `format`.
    QString png(const QString& name, const QString& size, const QString& format, const QString& extra = {})
    {
        const QString path = media.filePath(name);
        ffmpeg({"-f", "lavfi", "-i", unevenPicture(size) + extra, "-frames:v", "1", "-pix_fmt", format, path});
        return path;
    }
};

class PictureKindsBuild : public PictureKindsFixture {};
class PictureExtremesBuild : public PictureKindsFixture {};

} // namespace

// PNGs as editors and screenshots write them: with an alpha channel (shown over the slide's black, as
// its transparency says), with a palette, 16 bits a channel in colour and in grey, and plain.
TEST_F(PictureKindsBuild, PngKindsShowAsTheyAreOnTheDVD)
{
    const QString size = QStringLiteral("640x480");
    std::vector<PictureKind> kinds;
    const QString plain = png(QStringLiteral("plain.png"), size, QStringLiteral("rgb24"));
    kinds.push_back({QStringLiteral("plain PNG"), plain, QSize(640, 480), plain, QStringLiteral("null"), 40});
    // Opaque at the left, clear at the right.
    const QString alpha = png(QStringLiteral("alpha.png"), size, QStringLiteral("rgba"),
                              QStringLiteral(",format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='255*clip(1.5-2*X/W,0,1)'"));
    kinds.push_back({QStringLiteral("PNG with alpha"), alpha, QSize(640, 480), alpha,
                     QStringLiteral("premultiply=inplace=1,format=rgb24"), 40});
    const QString palette = media.filePath(QStringLiteral("palette.png"));
    ffmpeg({"-i", plain, "-vf", "split[a][b];[a]palettegen[p];[b][p]paletteuse=dither=none", "-pix_fmt", "pal8", palette});
    kinds.push_back({QStringLiteral("PNG with a palette"), palette, QSize(640, 480), palette, QStringLiteral("null"), 40});
    const QString deep = png(QStringLiteral("deep.png"), size, QStringLiteral("rgb48be"));
    kinds.push_back({QStringLiteral("16-bit PNG"), deep, QSize(640, 480), deep, QStringLiteral("null"), 40});
    const QString grey = png(QStringLiteral("grey.png"), size, QStringLiteral("gray16be"));
    kinds.push_back({QStringLiteral("16-bit grey PNG"), grey, QSize(640, 480), grey, QStringLiteral("null"), 40});
    buildAndJudge(kinds);
}

// A CMYK JPEG (as print work is kept), a picture of one pixel and a 48-megapixel photo far past the
// disc's frame (read at the slide's size as it loads).
TEST_F(PictureExtremesBuild, CmykOnePixelAndVeryLargePicturesShowOnTheDVD)
{
    std::vector<PictureKind> kinds;
    // CMYK: cyan grows to the right, magenta downwards, a little yellow and black; what it shows is
    // written as the RGB the inks leave of white.
    const auto ink = [](int bx, int by) {
        return std::array<int, 4>{20 + bx * 200 / 80, 10 + by * 200 / 60, 40 + ((bx + by) % 8) * 10, 30};
    };
    const QString cmyk = media.filePath(QStringLiteral("cmyk.jpg"));
    {
        QFile out(cmyk);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(cmykJpeg(640, 480, ink));
    }
    QImage shows(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const std::array<int, 4> c = ink(x / 8, y / 8);
            const auto left = [&](int i) { return (255 - c[size_t(i)]) * (255 - c[3]) / 255; };
            shows.setPixel(x, y, qRgb(left(0), left(1), left(2)));
        }
    const QString cmykShown = media.filePath(QStringLiteral("cmyk-shows.png"));
    ASSERT_TRUE(shows.save(cmykShown));
    kinds.push_back({QStringLiteral("CMYK JPEG"), cmyk, QSize(640, 480), cmykShown, QStringLiteral("null"), 35});

    // ffmpeg's sources make no 1 x 1 picture (their chroma would have no size): Qt writes it.
    const QString dot = media.filePath(QStringLiteral("dot.png"));
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(QColor(0xC0, 0x80, 0x40));
    ASSERT_TRUE(pixel.save(dot));
    kinds.push_back({QStringLiteral("1 x 1 PNG"), dot, QSize(1, 1), dot, QStringLiteral("null"), 35});

    const QString large = media.filePath(QStringLiteral("large.jpg"));
    ffmpeg({"-f", "lavfi", "-i", unevenPicture(QStringLiteral("800x600")), "-frames:v", "1", "-vf",
            "scale=8000:6000:flags=bicubic", "-q:v", "4", large});
    kinds.push_back({QStringLiteral("8000 x 6000 JPEG"), large, QSize(8000, 6000), large, QStringLiteral("null"), 40});
    buildAndJudge(kinds);
}

// ---- What the program does not take ----

namespace {

class PictureRefusals : public PictureBuildFixture {};

} // namespace

// Every picture extension the import panel offers has a reader here, and pictures the program cannot
// take are refused at import, through the asset folder as the Import command does, with the file's
// name and the reason: a photo past the largest picture a project holds (its size as shown), a
// document under a picture's name, a PNG cut off in its pixels. A photo within the limits only once
// it is turned still imports.
TEST_F(PictureRefusals, PicturesTheProgramCannotTakeAreRefusedNamedWithTheirReason)
{
    const QList<QByteArray> readers = QImageReader::supportedImageFormats();
    for (const QString& extension : DVDAsset::importablePictureFileExtensions())
        if (extension.compare(QLatin1String("PSD"), Qt::CaseInsensitive) != 0) // our own layered reader
            EXPECT_TRUE(readers.contains(extension.toLower().toLatin1())) << "offered without a reader: " << extension.toStdString();
    for (const char* unreadable : {"PDF", "PICT", "PCT"})
        EXPECT_FALSE(DVDAsset::importablePictureFileExtensions().contains(QLatin1String(unreadable), Qt::CaseInsensitive))
            << unreadable;

    // 1000 x 16400 stored, shown 16400 x 1000 by its orientation: one side past the largest.
    const QString tall = media.filePath(QStringLiteral("tall-strip.jpg"));
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", unevenPicture(QStringLiteral("100x1640")), "-frames:v", "1", "-vf",
                        "scale=1000:16400", "-q:v", "8", tall}));
    const QString turned = media.filePath(QStringLiteral("turned-strip.jpg"));
    {
        QFile in(tall), out(turned);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        out.write(jpegWithExifOrientation(in.readAll(), 6));
    }
    const QString document = media.filePath(QStringLiteral("letter.png"));
    {
        QFile out(document);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n");
    }
    const QString cut = media.filePath(QStringLiteral("cut.png"));
    {
        const QString whole = media.filePath(QStringLiteral("whole.png"));
        ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240", "-frames:v", "1", whole}));
        QFile in(whole), out(cut);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        out.write(in.readAll().chopped(in.size() / 2));
    }
    const struct {
        QString path;
        const char* says;
    } refused[] = {
        {turned, "16400 x 1000 pixels, larger than a picture"},
        {document, "cannot be read on this system"},
        {cut, "damaged or incomplete"},
    };
    DiscFixture f;
    for (const auto& r : refused) {
        const QString name = QFileInfo(r.path).fileName();
        SCOPED_TRACE(name.toStdString());
        DVDErrorContext::currentErrorContext().clear();
        DVDOID first = 0, second = 0;
        DVDAssetFolderInterface(*f.project).newAssetInMainFolder(r.path, &first, &second, 0, 0, false);
        endTurn();
        EXPECT_FALSE(isValidOID(first));
        const auto error = DVDErrorContext::currentErrorContext().currentError();
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->message().contains(name) && error->message().contains(QLatin1String(r.says)))
            << error->message().toStdString();
    }
    DVDErrorContext::currentErrorContext().clear();
}
