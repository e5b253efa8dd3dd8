// A slideshow's Dissolve built by the Build command's compiler entry in a host that installs none of
// the application's preview services: the transition's start and end pictures come from the disc's
// own thumbnails of its slides. Two pictures made by ffmpeg (a dark and a light grey) and a one-second
// Dissolve between them; ffmpeg decodes the title and every picture of the dissolve lies between the
// two slides' brightness, never black and, half way, neither slide. A host whose thumbnails give no
// picture for the slide the dissolve starts from, or the one it ends at, fails the build with an error
// that names the transition, and no title is written.
#include "../Compiler/OpenProjectTestSupport.h"
#include "../Compiler/SlideshowTestSupport.h"

#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DVDUtils/MenuRenderer/VEZITransitionRenderer.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/Menus/DVDTransitionPreview.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDTransitionInterface.h"

#include <QFileInfo>
#include <QStringList>
#include <QWidget>

#include <vector>

using namespace CompilerTest;

namespace {

constexpr int kDissolveW = 720, kDissolveH = 480;

// A 720 x 480 PNG of one grey made by ffmpeg's colour source.
bool ffmpegPicture(const QString& path, const char* colour)
{
    const ToolRun made = runMerged(QStringLiteral("ffmpeg"),
                                   {"-v", "error", "-y", "-f", "lavfi", "-i",
                                    QStringLiteral("color=c=%1:s=%2x%3").arg(QLatin1String(colour)).arg(kDissolveW).arg(kDissolveH),
                                    "-frames:v", "1", path});
    return made.exitCode == 0 && QFileInfo(path).size() > 0;
}

// The mean luma of every picture of the title's video in presentation order, as ffmpeg decodes it.
std::vector<double> decodedLumaMeans(const QString& vob, QString& errors)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", vob, "-map", "0:v:0", "-fps_mode", "passthrough", "-f",
                                            "rawvideo", "-pix_fmt", "gray", "-"});
    std::vector<double> means;
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        errors = QStringLiteral("ffmpeg failed: ") + QString::fromUtf8(ffmpeg.readAllStandardError());
        return means;
    }
    errors = QString::fromUtf8(ffmpeg.readAllStandardError()).trimmed();
    const QByteArray luma = ffmpeg.readAllStandardOutput();
    const qsizetype frame = kDissolveW * kDissolveH;
    for (qsizetype at = 0; at + frame <= luma.size(); at += frame) {
        uint64_t sum = 0;
        for (qsizetype i = at; i < at + frame; ++i)
            sum += uint8_t(luma[i]);
        means.push_back(double(sum) / double(frame));
    }
    return means;
}

// A host whose disc thumbnails give no picture of one object (the stand-in's for every other).
class ThumbnailsWithout : public DVDTransitionPreviewStandIn {
public:
    explicit ThumbnailsWithout(DVDOID without) : mWithout(without) { setShared(this); }
    ~ThumbnailsWithout() override { setShared(nullptr); }
    ImagePtr diskObjectThumbnailWithOffset(DVDProject& project, DVDOID object, uint8_t language, QSizeF size,
                                           bool squarePixels, bool aspectRatio, uint64_t offset,
                                           bool doFullRender) override
    {
        if (object == mWithout)
            return nullptr;
        return DVDTransitionPreviewStandIn::diskObjectThumbnailWithOffset(project, object, language, size, squarePixels,
                                                                          aspectRatio, offset, doFullRender);
    }
    ImagePtr diskObjectThumbnail(DVDProject& project, DVDOID object, uint8_t language, QSizeF size, bool squarePixels,
                                 bool aspectRatio, bool doFullRender) override
    {
        return diskObjectThumbnailWithOffset(project, object, language, size, squarePixels, aspectRatio, 0,
                                             doFullRender);
    }

private:
    DVDOID mWithout;
};

// The track "Slides" of a dark and a light ffmpeg picture, two seconds each, the first dissolving
// into the second for its last second.
struct DissolveDisc {
    DissolveDisc()
    {
        ok = ffmpegPicture(pictures.filePath(QStringLiteral("dark.png")), "0x303030") &&
             ffmpegPicture(pictures.filePath(QStringLiteral("light.png")), "0xd0d0d0");
        if (!ok)
            return;
        disc = std::make_unique<SlideTrackDisc>(
            QStringList{pictures.filePath(QStringLiteral("dark.png")), pictures.filePath(QStringLiteral("light.png"))});
        DVDProject& p = *disc->f.project;
        DVDClipInterface clips(p);
        clips.setSlideTransitionMode(disc->slides[0], DVDTransition::kModeStill);
        endTurn();
        transition = clips.getSlideTransitionID(disc->slides[0]);
        DVDTransitionInterface transitions(p);
        transitions.setTransitionTypeKey(transition, QStringLiteral("Dissolve"), false);
        endTurn();
        transitions.setTransitionDuration(transition, disc->second);
        endTurn();
    }

    QTemporaryDir pictures;
    bool ok = false;
    std::unique_ptr<SlideTrackDisc> disc;
    DVDOID transition = 0;
};

class SlideDissolveBuild : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        for (const char* tool : {"ffmpeg", "ffprobe"})
            if (!hasTool(tool))
                GTEST_SKIP() << tool << " missing";
        // No host services: the data model's own.
        DVDTransitionPreviewServices::setShared(nullptr);
        window.show();
    }
    void TearDown() override
    {
        DVDTransitionPreviewServices::setShared(nullptr);
        LogFixture::TearDown();
    }

    // Whether this machine renders transitions (a headless OpenGL context).
    static bool renders(DissolveDisc& d)
    {
        VEZITransitionRenderer probe(VEZITransitionRenderer::kForExport);
        probe.setOIDWithLanguage(d.transition, d.disc->f.project.get(), 0);
        return !probe.exportStillImage(0, 0).isNull();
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

TEST_F(SlideDissolveBuild, TheDissolveBlendsTheDiscsPicturesWithoutTheApplicationsServices)
{
    DissolveDisc d;
    ASSERT_TRUE(d.ok) << "ffmpeg made no pictures";
    DVDProject& p = *d.disc->f.project;
    const DVDTransitionInterface transitions(p);
    ASSERT_EQ(transitions.getTransitionTypeKey(d.transition), QStringLiteral("Dissolve"));
    ASSERT_TRUE(transitions.isActualTransitionActive(d.transition));
    if (!renders(d))
        GTEST_SKIP() << "no headless OpenGL";

    QTemporaryDir target;
    ASSERT_EQ(build(*d.disc, target.path()), 0u) << buildLog().toStdString();
    QString errors;
    const std::vector<double> luma = decodedLumaMeans(target.filePath(QStringLiteral("VIDEO_TS/VTS_01_1.VOB")), errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    // The dark slide, the 30 pictures of the one-second dissolve, the light slide.
    ASSERT_EQ(luma.size(), 32u);
    const double dark = luma.front(), light = luma.back();
    ASSERT_GT(light - dark, 100.0) << dark << " to " << light;
    for (size_t n = 1; n + 1 < luma.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "dissolve picture " << n << " of luma " << luma[n]);
        // Never black (nor brighter than the light slide): between the two slides.
        EXPECT_GE(luma[n], dark - 6);
        EXPECT_LE(luma[n], light + 6);
        // Brightening all the way.
        EXPECT_GE(luma[n], luma[n - 1] - 4);
    }
    // Half way a mix, neither slide.
    const double mid = luma[luma.size() / 2];
    EXPECT_GT(mid, dark + 30) << mid;
    EXPECT_LT(mid, light - 30) << mid;
}

TEST_F(SlideDissolveBuild, APictureTheDissolveCannotHaveFailsTheBuildNamingIt)
{
    struct Case {
        const char* what;
        size_t slide;
        const char* says;
    };
    for (const Case& c : {Case{"start", 0, "the picture it starts from could not be drawn"},
                          Case{"end", 1, "the picture it ends at could not be drawn"}}) {
        SCOPED_TRACE(c.what);
        log->clear();
        DissolveDisc d;
        ASSERT_TRUE(d.ok) << "ffmpeg made no pictures";
        if (!renders(d))
            GTEST_SKIP() << "no headless OpenGL";
        ThumbnailsWithout host(d.disc->slides[c.slide]);

        QTemporaryDir target;
        EXPECT_NE(build(*d.disc, target.path()), 0u) << buildLog().toStdString();
        const QString expected = QStringLiteral("The transition \"Slides, slide 1\" cannot be made: ") +
                                 QLatin1String(c.says);
        EXPECT_TRUE(buildLog().contains(expected)) << buildLog().toStdString();
        EXPECT_FALSE(buildLog().contains(QStringLiteral("The build finished successfully."))) << buildLog().toStdString();
        EXPECT_FALSE(QFileInfo::exists(target.filePath(QStringLiteral("VIDEO_TS/VTS_01_1.VOB"))));
    }
}
