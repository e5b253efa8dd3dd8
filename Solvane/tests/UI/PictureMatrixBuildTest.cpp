// Every kind of picture a user has becomes a still as it shows: photos made at test time (ffmpeg writes
// the pixels, the EXIF orientation segment is written here byte by byte) are imported through the asset
// folder into a slideshow of an NTSC project and built by the Build command's compiler entry. ffmpeg
// decodes each slide of the title and compares it (PSNR, frames paired by index) with the picture as
// the program should show it: the source turned and mirrored as its EXIF orientation says, fitted into
// the frame. The asset's reported size and its thumbnail are those of the upright picture too.
#include "../Compiler/OpenProjectTestSupport.h"
#include "MediaJudgeSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/DVDPictureAsset.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "HDCompiler/HDDVDCompilerInterface.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace CompilerTest;

namespace {

// The JPEG file's bytes with an EXIF segment giving `orientation` put right after its start of image:
// the segment's TIFF header (big-endian) and one directory holding the one orientation entry.
QByteArray jpegWithExifOrientation(const QByteArray& jpeg, int orientation)
{
    QByteArray tiff("MM\0\x2a\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);                       // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);     // orientation, SHORT, one value
    tiff += QByteArray(1, '\0') + QByteArray(1, char(orientation)) + QByteArray(2, '\0');
    tiff += QByteArray(4, '\0');                            // no next directory
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xff\xe1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    return jpeg.left(2) + segment + payload + jpeg.mid(2);
}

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
    PictureSlideDisc(const QStringList& files, bool hd)
    {
        DVDProject& p = *f.project;
        DVDDiskInterface disc(p);
        disc.setNTSC(1);
        if (hd)
            EXPECT_TRUE(disc.setDVDStandardVersion(2));
        endTurn();
        const uint64_t second = disc.getDVDTimePerSecond();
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
            tracks.changeSlideshowClipDuration(track, slide, second);
            endTurn();
            slides.push_back(slide);
            at += second;
        }
        for (const DVDOID slide : slides)
            DVDClipInterface(p).setSlideTransitionMode(slide, DVDTransition::kModeOff);
        endTurn();
    }

    DVDPictureAsset* asset(size_t i)
    {
        return dynamic_cast<DVDPictureAsset*>(MethodsFromInterfaceLayer(*f.project).getDataObject(assets.at(i)));
    }

    DiscFixture f;
    DVDOID track = 0;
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
        const uint32_t status = compiler->doBuild();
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

    QString storedPng(int orientation) const
    {
        return media.filePath(orientation >= 5 ? QStringLiteral("tall.png") : QStringLiteral("wide.png"));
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
}

// The HD DVD's slideshow road: the phone's portrait (orientation 6) and its mirror images turned the
// other way (8) and half (3) show upright on the HD DVD's slides.
TEST_F(PictureOrientationBuild, PortraitPhotosShowUprightOnTheHDDVD)
{
    const QStringList all = makeOrientedPhotos();
    ASSERT_EQ(all.size(), 8);
    const int orientations[] = {6, 8, 3};
    QStringList files;
    for (const int o : orientations)
        files << all.at(o - 1);
    PictureSlideDisc disc(files, true);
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
}
