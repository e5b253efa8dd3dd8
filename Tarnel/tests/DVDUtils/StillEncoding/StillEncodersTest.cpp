// Pictures to MPEG-2 stills: the colour conversion's edges, both still encoders checked with ffprobe
// and ffmpeg, the retry with coarser quantisers and its failure, and the cached still of a picture
// asset that a second request finds again.
#include "../../DataObjects/DiscTestSupport.h"
#include "../../M2V/M2VTestSupport.h"
#include "StillTestSupport.h"
#include "../../support/ScopedGuiApplication.h"
#include "CoreUtils/ImageUtils/DrellImageRep.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"
#include "DVDUtils/StillEncoding/ImageToMpegConverter.h"
#include "DVDUtils/StillEncoding/MpegStillEncoder.h"
#include "DVDUtils/StillEncoding/Rgb2Yuv.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDAssetImportError.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVimoAssetUtils.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "Runtime/UserDefaults.h"
#include "ErrorManagement/DVDErrorContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRect>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

namespace {

ImagePtr imageOf(const QImage& picture)
{
    auto shared = std::make_shared<QImage>(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    auto rep = std::make_shared<DrellImageRep>(std::shared_ptr<const QImage>(shared));
    rep->setSize(QSizeF(shared->size()));
    auto image = std::make_shared<Platform::Image>(QSizeF(shared->size()));
    image->addRepresentation(rep);
    return image;
}

// Colour bars with a gradient: detail enough to need a few quantisers, flat enough to fit.
QImage testPicture(int w, int h)
{
    QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&picture);
    QLinearGradient gradient(0, 0, w, h);
    gradient.setColorAt(0, Qt::yellow);
    gradient.setColorAt(1, Qt::darkBlue);
    p.fillRect(picture.rect(), gradient);
    const QColor bars[] = {Qt::white, Qt::red, Qt::green, Qt::blue};
    for (int i = 0; i < 4; ++i)
        p.fillRect(i * w / 4, h / 3, w / 8, h / 3, bars[i]);
    p.end();
    return picture;
}

// Random noise: no quantiser makes it small.
QImage noisePicture(int w, int h)
{
    QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
    uint32_t state = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            picture.setPixel(x, y, 0xFF000000u | (state >> 8));
        }
    return picture;
}

std::string probe(const QString& path) { return StillTest::probe(path.toStdString()); }

// display_horizontal_size of the sequence display extension; -1 without one.
int displayWidthOf(const std::vector<uint8_t>& s)
{
    for (size_t i = 0; i + 10 < s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1 && s[i + 3] == 0xB5 && (s[i + 4] >> 4) == 2) {
            const bool colour = s[i + 4] & 1;
            const size_t at = i + 5 + (colour ? 3 : 0);
            return (s[at] << 6) | (s[at + 1] >> 2);
        }
    return -1;
}

QStringList leftovers(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("TempStill*")}, QDir::Files);
}

} // namespace

TEST(Rgb2Yuv, FlatPlanesStayFlatAndEdgesStayInRange)
{
    // A flat colour: the filters' edge rule and normalisation keep every sample.
    const uint32_t w = 16, h = 8;
    std::vector<uint32_t> flat(w * h, 0xFF336699);
    CRgb2Yuv yuv(reinterpret_cast<const uint8_t*>(flat.data()), w, h, 32);
    ASSERT_TRUE(yuv.ConvertTo420YUV());
    uint8_t *y = nullptr, *cb = nullptr, *cr = nullptr;
    ASSERT_TRUE(yuv.GetYUVPointers(&y, &cb, &cr));
    const int Y = int(0.257 * 0x33 + 0.504 * 0x66 + 0.098 * 0x99 + 16);
    const int Cb = int(-0.148 * 0x33 - 0.291 * 0x66 + 0.439 * 0x99 + 128);
    const int Cr = int(0.439 * 0x33 - 0.368 * 0x66 - 0.071 * 0x99 + 128);
    for (uint32_t i = 0; i < w * h; ++i)
        ASSERT_EQ(y[i], Y) << i;
    for (uint32_t i = 0; i < w * h / 4; ++i) {
        ASSERT_NEAR(cb[i], Cb, 1) << i;
        ASSERT_NEAR(cr[i], Cr, 1) << i;
    }

    // Saturated blue against saturated yellow, in 24-bit pixels: the overshoot of the chroma filters is
    // clipped, not wrapped (a wrap would turn the darkest blue-difference samples bright).
    std::vector<uint8_t> edge(w * h * 3);
    for (uint32_t i = 0; i < w * h; ++i) {
        const bool blue = (i % w) < w / 2;
        edge[3 * i] = blue ? 0 : 255;
        edge[3 * i + 1] = blue ? 0 : 255;
        edge[3 * i + 2] = blue ? 255 : 0;
    }
    CRgb2Yuv sharp(edge.data(), w, h, 24);
    ASSERT_TRUE(sharp.ConvertTo422YUV());
    ASSERT_TRUE(sharp.GetYUVPointers(&y, &cb, &cr));
    // Blue's Cb is 239, yellow's 16: the filter overshoots to 264 just before the edge and to -9 just
    // after it; wrapped, those would read 8 and 247.
    for (uint32_t row = 0; row < h; ++row) {
        EXPECT_EQ(cb[row * w / 2 + 2], 239) << row;
        EXPECT_EQ(cb[row * w / 2 + 3], 255) << row;
        EXPECT_EQ(cb[row * w / 2 + 5], 0) << row;
        EXPECT_EQ(cb[row * w / 2 + 7], 16) << row;
    }
    CRgb2Yuv none(nullptr, w, h, 32);
    EXPECT_FALSE(none.ConvertTo420YUV());
    EXPECT_FALSE(none.GetYUVPointers(&y, &cb, &cr));
}

TEST(MpegStillEncoder, SingleFrameLimits)
{
    struct Case {
        int w, h;
        double rate;
        uint32_t limit;
    };
    const Case cases[] = {{720, 480, kFrameRate_2997i, 150000}, {720, 576, 25, 150000},
                          {1920, 1080, kFrameRate_2997i, 300000}, {720, 480, kFrameRate_5994p, 300000}};
    for (const Case& c : cases) {
        const EncodingParams p = MpegStillEncoder::StillEncodingParams(c.w, c.h, c.rate, true, false);
        EXPECT_EQ(p.singleFrameMaxBytes, c.limit) << c.w << "x" << c.h << "@" << c.rate;
        EXPECT_EQ(p.isProgressive, 1);
        EXPECT_EQ(p.bitRate, 7000000);
        EXPECT_EQ(p.maxBitRate, 8000000);
        EXPECT_EQ(p.is4x3, 1);
    }
}

TEST(MpegStillEncoder, IFrameVariantRetriesAndFails)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    M2VTest::TempDir dir;
    const QString folder = QString::fromStdString(dir.path.string());
    const QString path = folder + "/jacket.m2v";
    const ImagePtr picture = imageOf(testPicture(720, 480));

    int encodes = 0;
    ASSERT_EQ(MpegStillEncoder::doEncodeWithKolvarVariant(picture, path, 720, 480, true, true, true, &encodes), 0);
    EXPECT_EQ(encodes, 1);
    // 16:9 pan-scan is written as a 4:3 window 540 wide: the whole frame shows as 16:9.
    EXPECT_EQ(probe(path), "mpeg2video,720,480,16:9,1");
    const auto stream = M2VTest::readFile(path.toStdString());
    ASSERT_GT(stream.size(), 8u);
    EXPECT_EQ(stream[7] >> 4, 2);
    EXPECT_EQ(displayWidthOf(stream), 540);
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::ReadOther);
    EXPECT_EQ(M2VTest::run("ffmpeg -v error -i '" + path.toStdString() + "' -f null - 2>&1 | grep -q ."), 1);
    EXPECT_TRUE(leftovers(folder).isEmpty());

    // Noise never fits a tight cap: twelve encodes (scales 8 to 30), then a failure and no file.
    const QString tooBig = folder + "/noise.m2v";
    EXPECT_EQ(MpegStillEncoder::doEncodeWithKolvarVariant(imageOf(noisePicture(64, 48)), tooBig, 64, 48, true, false,
                                                          false, &encodes, 2000),
              StillStatus::kCompMenuStillErr);
    EXPECT_EQ(encodes, 12);
    EXPECT_FALSE(QFileInfo::exists(tooBig));
    EXPECT_TRUE(leftovers(folder).isEmpty());

    EXPECT_EQ(MpegStillEncoder::doEncodeWithKolvarVariant(picture, folder + "/missing/x.m2v", 720, 480, true, false,
                                                          false),
              StillStatus::kCompFileErr);
    EXPECT_EQ(MpegStillEncoder::doEncodeWithKolvarVariant(picture, path, 100, 480, true, false, false),
              StillStatus::kGeneralErr);
}

TEST(MpegStillEncoder, FullEncoderStillsInParallel)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    M2VTest::TempDir dir;
    const QString folder = QString::fromStdString(dir.path.string());
    const ImagePtr picture = imageOf(testPicture(720, 480));
    // Two build threads making stills in one folder must not share a temporary file.
    int32_t status[2] = {-1, -1};
    std::thread other([&] {
        status[1] = MpegStillEncoder::doEncode(picture, folder + "/b.m2v", 720, 480, kFrameRate_2997i, true, false, false);
    });
    status[0] = MpegStillEncoder::doEncode(picture, folder + "/a.m2v", 720, 480, kFrameRate_2997i, true, false, false);
    other.join();
    for (const char* name : {"/a.m2v", "/b.m2v"}) {
        const QString path = folder + name;
        EXPECT_EQ(probe(path), "mpeg2video,720,480,4:3,1") << name;
        EXPECT_EQ(M2VTest::runCapture("ffmpeg -v error -i '" + path.toStdString() + "' -f null - 2>&1"), "");
    }
    EXPECT_EQ(status[0], 0);
    EXPECT_EQ(status[1], 0);
    EXPECT_TRUE(leftovers(folder).isEmpty());
}

namespace {

// A project with one picture asset, its still files going next to the picture while the test runs.
struct StillProjectFixture : DiscFixture {
    StillProjectFixture()
    {
        for (const char* key : {"ImageEncodingLocation", "ImageEncodingFolder"})
            saved.insert(key, Platform::UserDefaults::standard().objectForKey(key));
        DVDVimoAssetUtils::setDefaultTempFileLocationPref(DVDVimoAssetUtils::kNextToSource,
                                                          DVDVimoAssetUtils::kEncodedStill);
    }
    ~StillProjectFixture()
    {
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            if (it.value().isValid())
                Platform::UserDefaults::standard().setObject(it.value(), it.key());
            else
                Platform::UserDefaults::standard().removeObjectForKey(it.key());
    }
    DVDOID importPicture(const QImage& picture, const QString& name)
    {
        const QString path = QString::fromStdString(dir.path.string()) + "/" + name;
        if (!picture.save(path, "JPEG", 95))
            return 0;
        return importFile(path);
    }
    DVDOID importFile(const QString& path)
    {
        auto* top = dynamic_cast<DVDAssetArray*>(project->getDVDAssetArray());
        auto* main = dynamic_cast<DVDAssetArray*>(top->getMainAssetArray());
        auto asset = DVDAsset::createAsset(project.get(), main, path);
        if (!asset)
            return 0;
        main->addCreatedChild(asset);
        return asset->getID();
    }
    ScopedGuiApplication app;
    M2VTest::TempDir dir;
    QVariantMap saved;
};

} // namespace

TEST(ImageToMpegConverter, CachedStillIsNamedAfterTheTargetAndReused)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    StillProjectFixture f;
    const DVDOID id = f.importPicture(testPicture(640, 480), "Title.jpg");
    ASSERT_NE(id, 0u);
    DVDAssetInterface ui(*f.project);
    ASSERT_EQ(ui.getAssetType(id), 3);
    const auto ntsc = DVDResolutionSpec::initWithWidth(720, 480, kFrameRate_2997i);

    QString path;
    ASSERT_EQ(ImageToMpeg::doConvert(&ui, id, QColor(), 0, ntsc.get(), false, false, &path), 0);
    EXPECT_EQ(QFileInfo(path).fileName(), "Title.jpg_720x480i30_4x3_2.m2v");
    EXPECT_EQ(probe(path), "mpeg2video,720,480,4:3,1");
    EXPECT_EQ(M2VTest::runCapture("ffmpeg -v error -i '" + path.toStdString() + "' -f null - 2>&1"), "");
    const QDateTime made = QFileInfo(path).lastModified();
    const qint64 size = QFileInfo(path).size();

    // The second request is answered from the cache: same file, not written again.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    QString again;
    ASSERT_EQ(ImageToMpeg::doConvert(&ui, id, QColor(), 0, ntsc.get(), false, false, &again), 0);
    EXPECT_EQ(again, path);
    EXPECT_EQ(QFileInfo(path).lastModified(), made);
    EXPECT_EQ(QFileInfo(path).size(), size);

    // Another target, another name; the colour counts only when the picture keeps its aspect ratio.
    struct Case {
        bool wide, panScan, keepAspect;
        QColor colour;
        const char* appendix;
    };
    const Case cases[] = {
        {true, true, false, QColor(), "_720x480i30_16x9_PS_2"},
        {true, false, false, QColor(), "_720x480i30_16x9_LB_2"},
        {false, false, false, QColor(0, 0, 255), "_720x480i30_4x3_2"},
        {false, false, true, QColor(0, 0, 255), "_720x480i30_4x3_0000FF_2"},
    };
    for (const Case& c : cases) {
        ui.setPictureAssetShouldMaintainAspectRatio(id, c.keepAspect);
        CImageToMpegConverter converter(&ui, id, c.colour, 0, ntsc.get(), c.wide, c.panScan);
        EXPECT_EQ(converter.NameAppendix(), c.appendix);
        EXPECT_EQ(converter.status(), 0) << c.appendix;
        EXPECT_EQ(QFileInfo(converter.GetVideoFileName()).fileName(), QString("Title.jpg") + c.appendix + ".m2v");
    }
    const auto pal = DVDResolutionSpec::initWithWidth(720, 576, 25);
    CImageToMpegConverter palStill(&ui, id, QColor(), 0, pal.get(), false, false);
    EXPECT_EQ(palStill.NameAppendix(), "_720x576i25_4x3_2");
    EXPECT_EQ(probe(palStill.GetVideoFileName()), "mpeg2video,720,576,4:3,1");
    EXPECT_TRUE(leftovers(QFileInfo(path).absolutePath()).isEmpty());

    // No free space to be had where the still goes (here: no volume answers for a folder that is a
    // symbolic link to itself): refused before any work, nothing made. (A folder that does not exist
    // yet has the space of the folder it will be made in.)
    const QString loop = QString::fromStdString(f.dir.path.string()) + "/loop";
    ASSERT_TRUE(QFile::link(loop, loop));
    const QString nowhere = loop + "/still.m2v";
    EXPECT_EQ(palStill._DoStillEncode(nullptr, nowhere), StillStatus::kCompNoEncodingDiskSpace);
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    QFile::remove(loop);
}

// The encoder the application installs for stretches and virtual assets: the picture becomes the
// cached still file, and that file a parsed MPEG-2 video asset of the project; a picture that cannot
// be read gives no asset.
// A picture's still is a copy of the picture: no more readable than the picture file, and narrowed by
// the umask; a still made from no user file (a menu's) is an ordinary data file, 0666 less the umask.
TEST(ImageToMpegStillEncoder, AStillIsNoMoreReadableThanItsPicture)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    StillProjectFixture f;
    struct Case {
        mode_t picture, umask, still;
    } cases[] = {
        {0600, 022, 0600},
        {0640, 022, 0640},
        {0644, 022, 0644},
        {0644, 077, 0600},
        {0666, 002, 0664},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("picture %1 umask %2").arg(c.picture, 0, 8).arg(c.umask, 0, 8).toStdString());
        const QString name = QStringLiteral("Private%1_%2.jpg").arg(c.picture, 0, 8).arg(c.umask, 0, 8);
        const QString file = QString::fromStdString(f.dir.path.string()) + "/" + name;
        ASSERT_TRUE(testPicture(64, 48).save(file, "JPEG", 95));
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.picture), 0);
        const DVDOID id = f.importFile(file);
        ASSERT_NE(id, 0u);
        ImageToMpegStillEncoder encoder;
        DVDStillEncoderP::Request request;
        request.project = f.project.get();
        request.picture = dynamic_cast<DVDAsset*>(f.project->getObjectByID(id));
        ASSERT_NE(request.picture, nullptr);
        request.resolution = DVDResolutionSpec::initWithWidth(720, 480, kFrameRate_2997i);
        const mode_t old = ::umask(c.umask);
        const std::shared_ptr<DVDVideoAsset> still = encoder.encodeStill(request);
        ::umask(old);
        ASSERT_TRUE(still);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(still->getAssetFileName()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.still) << still->getAssetFileName().toStdString();
    }

    const ImagePtr picture = imageOf(testPicture(720, 480));
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(002)}) {
        SCOPED_TRACE(mask);
        const QString menu = QString::fromStdString(f.dir.path.string()) + QStringLiteral("/Menu%1.m2v").arg(mask, 0, 8);
        const mode_t old = ::umask(mask);
        const int32_t status = MpegStillEncoder::doEncode(picture, menu, 720, 480, kFrameRate_2997i, true, false, false);
        ::umask(old);
        ASSERT_EQ(status, 0);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(menu).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
    }
}

TEST(ImageToMpegStillEncoder, APictureBecomesAParsedStillAssetOfTheProject)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    StillProjectFixture f;
    const DVDOID id = f.importPicture(testPicture(640, 480), "Slide.jpg");
    ASSERT_NE(id, 0u);
    ImageToMpegStillEncoder encoder;
    DVDStillEncoderP::Request request;
    request.project = f.project.get();
    request.picture = dynamic_cast<DVDAsset*>(f.project->getObjectByID(id));
    ASSERT_NE(request.picture, nullptr);
    request.resolution = DVDResolutionSpec::initWithWidth(720, 480, kFrameRate_2997i);
    request.is16x9 = true;
    const std::shared_ptr<DVDVideoAsset> still = encoder.encodeStill(request);
    ASSERT_TRUE(still);
    DVDVideoAsset* a = still.get();
    ASSERT_EQ(DVDWaitUntilParsed([a] { return a->getParsingState(); }, [a] { a->doParse(); }, encoder.parseTimeout()), 0);
    const QString file = still->getAssetFileName();
    // The still file of the picture and the target (the background colour is part of its name).
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith("Slide.jpg_720x480i30_16x9_LB_")) << file.toStdString();
    EXPECT_TRUE(file.endsWith(".m2v")) << file.toStdString();
    EXPECT_EQ(probe(file), "mpeg2video,720,480,16:9,1");
    EXPECT_GT(still->getAssetDuration(), 0u);

    // Without its picture file there is nothing to encode.
    DVDAssetInterface ui(*f.project);
    ASSERT_TRUE(QFile::remove(ui.getAssetFileName(id)));
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_FALSE(encoder.encodeStill(request));
    DVDErrorContext::currentErrorContext().clear();
    request.picture = nullptr;
    EXPECT_FALSE(encoder.encodeStill(request));
}

TEST(ImageToMpegConverter, UnreadablePictureIsAnErrorNamingIt)
{
    StillProjectFixture f;
    const DVDOID id = f.importPicture(testPicture(64, 48), "Gone.jpg");
    ASSERT_NE(id, 0u);
    DVDAssetInterface ui(*f.project);
    const QString picture = ui.getAssetFileName(id);
    ASSERT_TRUE(QFile::remove(picture));
    const auto ntsc = DVDResolutionSpec::initWithWidth(720, 480, kFrameRate_2997i);
    QString path = "untouched";
    EXPECT_EQ(ImageToMpeg::doConvert(&ui, id, QColor(), 0, ntsc.get(), false, false, &path), StillStatus::kGeneralErr);
    EXPECT_EQ(path, "untouched");
    const auto error = std::dynamic_pointer_cast<DVDAssetImportError>(DVDErrorContext::currentErrorContext().currentError());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->filename(), "Gone.jpg");
    // Nothing was left where the still would have gone.
    const QStringList stills = QDir(QFileInfo(picture).absolutePath() + "/MPEG").entryList(QDir::Files);
    EXPECT_TRUE(stills.isEmpty()) << stills.join(", ").toStdString();
}

TEST(ImageToMpegConverter, ToolMakesACachedStillThatFfmpegDecodesSilently)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    M2VTest::TempDir dir;
    const std::string picture = (dir.path / "Title.jpg").string();
    ASSERT_EQ(M2VTest::run("ffmpeg -v error -y -f lavfi -i testsrc2=size=640x480 -frames:v 1 '" + picture + "'"), 0);
    auto still = [&] {
        std::string out = M2VTest::runCapture(std::string(STILL_ENCODE_TOOL) + " m2v '" + picture + "' 2>/dev/null");
        return QString::fromStdString(out.substr(0, out.find('\n')));
    };
    const QString path = still();
    EXPECT_EQ(QFileInfo(path).fileName(), "Title.jpg_720x480i30_4x3_2.m2v");
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(M2VTest::runCapture("ffmpeg -v error -i '" + path.toStdString() + "' -f null - 2>&1"), "");
    const QDateTime made = QFileInfo(path).lastModified();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(still(), path); // from the cache
    EXPECT_EQ(QFileInfo(path).lastModified(), made);
    if (!path.startsWith(QString::fromStdString(dir.path.string())))
        QFile::remove(path); // the user's chosen still folder
}

namespace {

// The box of the luma above half-way between black (16) and the photo's colour, in a 720 x 480
// picture of the still as ffmpeg decodes it.
QRect drawnBoxOfStill(const QString& still)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", still, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return QRect();
    const QByteArray luma = ffmpeg.readAllStandardOutput();
    if (luma.size() < 720 * 480)
        return QRect();
    QRect box;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 720; ++x)
            if (uint8_t(luma[y * 720 + x]) > 98)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

// Photos of today's cameras, past what Qt decodes at once by default (128 MB): 48 megapixels and
// squares up to 8192 pixels are imported, read at the size the still needs as they load (a PNG, which
// cannot be, whole), and become stills at their shape; the still tool reads them too.
TEST(ImageToMpegConverter, LargePhotosBecomeStillsAtTheirShape)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    StillProjectFixture f;
    DVDAssetInterface ui(*f.project);
    const auto ntsc = DVDResolutionSpec::initWithWidth(720, 480, kFrameRate_2997i);
    const QString folder = QString::fromStdString(f.dir.path.string());
    struct Photo {
        int width, height;
        const char* type;
    };
    for (const Photo& photo : {Photo{8000, 6000, "jpg"}, Photo{5800, 5800, "jpg"}, Photo{8192, 8192, "jpg"},
                               Photo{6000, 6000, "png"}}) {
        const QString name = QStringLiteral("photo%1x%2.%3").arg(photo.width).arg(photo.height).arg(QLatin1String(photo.type));
        SCOPED_TRACE(name.toStdString());
        const QString path = folder + QLatin1Char('/') + name;
        ASSERT_EQ(M2VTest::run(QStringLiteral("ffmpeg -v error -y -f lavfi -i color=c=0xE6C828:size=%1x%2 -frames:v 1 '%3'")
                                   .arg(photo.width)
                                   .arg(photo.height)
                                   .arg(path)
                                   .toStdString()),
                  0);
        DVDErrorContext::currentErrorContext().clear();
        const DVDOID id = f.importFile(path);
        const auto refusal = DVDErrorContext::currentErrorContext().currentError();
        ASSERT_NE(id, 0u) << (refusal ? refusal->message().toStdString() : std::string("no reason"));
        EXPECT_EQ(ui.getPictureAssetWidth(id), uint32_t(photo.width));
        QString still;
        ASSERT_EQ(ImageToMpeg::doConvert(&ui, id, QColor(Qt::black), 0, ntsc.get(), false, false, &still), 0);
        // Pillarboxed or filling the frame at the photo's shape (NTSC pixels 0.9 of a square wide).
        const QRect box = drawnBoxOfStill(still);
        ASSERT_FALSE(box.isEmpty());
        EXPECT_GE(box.height(), 476) << box.width() << " x " << box.height();
        EXPECT_NEAR(box.width() * 0.9 / box.height(), double(photo.width) / photo.height, 0.03)
            << box.width() << " x " << box.height();
    }
    DVDErrorContext::currentErrorContext().clear();

#ifdef STILL_ENCODE_TOOL
    // The jacket still of the 48-megapixel photo.
    const std::string jacket = folder.toStdString() + "/jacket.m2v";
    EXPECT_EQ(M2VTest::run(std::string(STILL_ENCODE_TOOL) + " iframe '" + folder.toStdString() + "/photo8000x6000.jpg' '" +
                           jacket + "' 2>/dev/null"),
              0);
    EXPECT_EQ(probe(QString::fromStdString(jacket)), "mpeg2video,720,480,4:3,1");
#endif
}
