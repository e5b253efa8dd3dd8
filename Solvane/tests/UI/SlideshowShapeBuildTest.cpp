// Photos keep their shape on the disc: slideshows of a portrait photo, landscape ones and a 3:2 one,
// built by the Build command's compiler entry into a 4:3 title and into a 16:9 letterbox one. ffmpeg
// decodes each title's pictures and the drawn box of every photo (a flat colour on the black slide
// background) shows at the photo's own shape for the title's display shape; the 4:3 slideshow's
// fade from the portrait into the next photo starts and ends at the shapes of the two; lsdvd and
// ffprobe read the 16:9 title as 16:9 with letterbox as its display mode.
#include "../Compiler/OpenProjectTestSupport.h"
#include "../Compiler/SlideshowTestSupport.h"

#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DVDUtils/MenuRenderer/VEZITransitionRenderer.h"
#include "DVDUtils/Thumbnails/QAVTransitionPreviewServices.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDTransitionInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"

#include <QImage>
#include <QRect>
#include <QRegularExpression>
#include <QWidget>

#include <cstdio>
#include <vector>

using namespace CompilerTest;

namespace {

constexpr int kWidth = 720, kHeight = 480;

struct Photo {
    const char* name;
    int width, height;
    double shape() const { return double(width) / height; }
};

// A photo of one bright colour, on which the slide's black background shows as bars.
QImage photo(const Photo& p)
{
    QImage picture(p.width, p.height, QImage::Format_RGB32);
    picture.fill(QColor(230, 200, 40));
    return picture;
}

std::vector<QImage> photos(const std::vector<Photo>& list)
{
    std::vector<QImage> pictures;
    for (const Photo& p : list)
        pictures.push_back(photo(p));
    return pictures;
}

// Every picture of the title's video in presentation order, as 720 x 480 luma planes.
std::vector<QByteArray> decodedPictures(const QString& vob, QString& errors)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", vob, "-map", "0:v:0", "-fps_mode", "passthrough", "-f",
                                            "rawvideo", "-pix_fmt", "gray", "-"});
    std::vector<QByteArray> frames;
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        errors = QStringLiteral("ffmpeg failed: ") + QString::fromUtf8(ffmpeg.readAllStandardError());
        return frames;
    }
    errors = QString::fromUtf8(ffmpeg.readAllStandardError()).trimmed();
    const QByteArray luma = ffmpeg.readAllStandardOutput();
    for (qsizetype at = 0; at + kWidth * kHeight <= luma.size(); at += kWidth * kHeight)
        frames.push_back(luma.mid(at, kWidth * kHeight));
    return frames;
}

// The box of the rows and columns the photo covers: those with more than a few pixels brighter than
// half-way between the background (16) and the photo (about 180), so that coding noise at the edges
// does not count.
QRect drawnBox(const QByteArray& luma)
{
    std::vector<int> columns(kWidth, 0), rows(kHeight, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (uint8_t(luma[y * kWidth + x]) > 98) {
                ++columns[size_t(x)];
                ++rows[size_t(y)];
            }
    const auto span = [](const std::vector<int>& counts) {
        int first = -1, last = -1;
        for (int i = 0; i < int(counts.size()); ++i)
            if (counts[size_t(i)] > 8) {
                if (first < 0)
                    first = i;
                last = i;
            }
        return std::pair{first, last};
    };
    const auto [left, right] = span(columns);
    const auto [top, bottom] = span(rows);
    return left < 0 || top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The photo fills the frame in one direction, is centred, and shows at its own shape: its width in
// the title's display (each of the 720 columns 8/9 of a square wide in a 4:3 title, 32/27 in a 16:9
// one) over its height is the photo's width over its height. The disc's own pixel factors for
// 720-wide NTSC frames (10/9 and 5/6) differ from those by about 1.2 %; 2.5 % allows that and the
// coding noise at the edges.
void expectShape(const QRect& box, const Photo& p, bool wide, const char* what)
{
    SCOPED_TRACE(testing::Message() << what << ": " << p.name << " drawn " << box.width() << " x " << box.height()
                                    << " at " << box.x() << "," << box.y());
    ASSERT_FALSE(box.isEmpty());
    EXPECT_TRUE(box.width() >= kWidth - 12 || box.height() >= kHeight - 4) << "fitted into the frame";
    EXPECT_NEAR(box.center().x() + 0.5, kWidth / 2.0, 3.0);
    EXPECT_NEAR(box.center().y() + 0.5, kHeight / 2.0, 3.0);
    const double pixel = wide ? 32.0 / 27.0 : 8.0 / 9.0;
    const double shown = box.width() * pixel / box.height();
    EXPECT_NEAR(shown / p.shape(), 1.0, 0.025) << "shown at " << shown << " for " << p.shape();
}

class SlideshowShapeBuild : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        for (const char* tool : {"ffmpeg", "ffprobe", "lsdvd"})
            if (!hasTool(tool))
                GTEST_SKIP() << tool << " missing";
        QAVTransitionPreviewServices::installShared();
        window.show();
    }
    void TearDown() override
    {
        DVDTransitionPreviewServices::setShared(nullptr);
        LogFixture::TearDown();
    }

    // Builds the disc's project as the Build command does.
    uint32_t build(SlideTrackDisc& disc, const QString& folder)
    {
        auto compiler = CompilerInterface::createByClassName(QStringLiteral("DVDCompilerInterface"));
        EXPECT_TRUE(compiler);
        if (!compiler)
            return ~0u;
        static_cast<DVDCompilerInterface*>(compiler.get())->setParentWindow(&window);
        compiler->initWithParams(std::make_shared<DVDProjectCompileSource>(disc.f.project), folder, true, false, nullptr);
        return checkedBuild(*compiler);
    }

    QWidget window;
};

} // namespace

TEST_F(SlideshowShapeBuild, PhotosShowAtTheirShapeInA4x3Title)
{
    // 1440 x 1080 is one of the disc's frame sizes: shown as it is, it fills the 4:3 frame, as a 4:3
    // photo should.
    const std::vector<Photo> list{{"portrait", 1080, 1440}, {"landscape", 1440, 1080}, {"three-two", 1620, 1080}};
    SlideTrackDisc disc(photos(list));
    DVDProject& p = *disc.f.project;
    ASSERT_EQ(DVDVisualContentInterface(p).getAspectRatio(disc.track), DVDVisualContentInterface::kAspect4x3);
    // The portrait fades into the landscape for the last second of its slide, where the renderer can.
    DVDClipInterface clips(p);
    clips.setSlideTransitionMode(disc.slides[0], DVDTransition::kModeStill);
    endTurn();
    const DVDOID fade = clips.getSlideTransitionID(disc.slides[0]);
    DVDTransitionInterface(p).setTransitionDuration(fade, disc.second);
    endTurn();
    bool fades = true;
    {
        VEZITransitionRenderer probe(VEZITransitionRenderer::kForExport);
        probe.setOIDWithLanguage(fade, &p, 0);
        fades = !probe.exportStillImage(0, 0).isNull();
    }
    if (!fades) {
        std::printf("no headless OpenGL: the slides are built without the fade\n");
        clips.setSlideTransitionMode(disc.slides[0], DVDTransition::kModeOff);
        endTurn();
    }

    QTemporaryDir target;
    ASSERT_EQ(build(disc, target.path()), 0u) << buildLog().toStdString();
    expectPlayerTakesDisc(target.path());
    QString errors;
    const std::vector<QByteArray> frames = decodedPictures(target.filePath(QStringLiteral("VIDEO_TS/VTS_01_1.VOB")), errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    // Without the fade a picture a slide; with it the portrait, 30 pictures of the fade, the others.
    const size_t fadeFrames = fades ? 30 : 0;
    ASSERT_EQ(frames.size(), list.size() + fadeFrames);
    expectShape(drawnBox(frames[0]), list[0], false, "slide");
    expectShape(drawnBox(frames[1 + fadeFrames]), list[1], false, "slide");
    expectShape(drawnBox(frames[2 + fadeFrames]), list[2], false, "slide");
    if (fades) {
        // The fade starts from the portrait as the slide showed it and ends at the landscape.
        expectShape(drawnBox(frames[1]), list[0], false, "fade's first picture");
        expectShape(drawnBox(frames[fadeFrames]), list[1], false, "fade's last picture");
    }

    const ToolRun listed = runMerged(QStringLiteral("lsdvd"), {"-v", target.path()});
    ASSERT_EQ(listed.exitCode, 0) << listed.output.toStdString();
    EXPECT_TRUE(listed.output.contains(QStringLiteral("Aspect ratio: 4/3"))) << listed.output.toStdString();
}

TEST_F(SlideshowShapeBuild, PhotosShowAtTheirShapeInA16x9LetterboxTitle)
{
    const std::vector<Photo> list{{"portrait", 1080, 1440}, {"four-three", 1600, 1200}, {"three-two", 1620, 1080}};
    SlideTrackDisc disc(photos(list));
    DVDProject& p = *disc.f.project;
    ASSERT_TRUE(DVDTrackInterface(p).setTrackAspectRatio(disc.track, DVDVisualContentInterface::kAspect16x9LetterBox));
    endTurn();

    QTemporaryDir target;
    ASSERT_EQ(build(disc, target.path()), 0u) << buildLog().toStdString();
    expectPlayerTakesDisc(target.path());
    const QString vob = target.filePath(QStringLiteral("VIDEO_TS/VTS_01_1.VOB"));
    QString errors;
    const std::vector<QByteArray> frames = decodedPictures(vob, errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    ASSERT_EQ(frames.size(), list.size());
    for (size_t i = 0; i < list.size(); ++i)
        expectShape(drawnBox(frames[i]), list[i], true, "slide");

    // libdvdread (through lsdvd): a 16:9 title whose display mode is letterbox only.
    const ToolRun listed = runMerged(QStringLiteral("lsdvd"), {"-v", target.path()});
    ASSERT_EQ(listed.exitCode, 0) << listed.output.toStdString();
    EXPECT_TRUE(listed.output.contains(QStringLiteral("Aspect ratio: 16/9"))) << listed.output.toStdString();
    EXPECT_TRUE(listed.output.contains(QRegularExpression(QStringLiteral("DF: Letterbox\\b"), QRegularExpression::CaseInsensitiveOption)))
        << listed.output.toStdString();
    const ToolRun probed = runMerged(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                                  "stream=display_aspect_ratio", "-of", "csv=p=0", vob});
    EXPECT_EQ(probed.output.trimmed().section(QLatin1Char(','), 0, 0), QStringLiteral("16:9")) << probed.output.toStdString();
}
