// The page transitions on the disc: a red slide turning into a green one by a page flip or a page
// roll, built into a title and decoded by ffmpeg. Half way the frame holds both pictures unmixed,
// each where its page lies, where a cross-fade shows one even mix everywhere.
#include "CompilerTestSupport.h"
#include "OpenProjectTestSupport.h"
#include "SlideshowTestSupport.h"

#include "Compiler/DVDProjectCompileSource.h"
#include "DVDUtils/MenuRenderer/VEZITransitionRenderer.h"
#include "DVDUtils/Thumbnails/QAVTransitionPreviewServices.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDTransitionInterface.h"

#include <QColor>
#include <QImage>
#include <QRect>

using namespace CompilerTest;

namespace {

constexpr int kDecodedW = 72, kDecodedH = 48;

// Frame n of the title's video as ffmpeg decodes it, scaled to 72 x 48.
QImage decodedFrame(const QString& vob, int n, QString* errors)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-i", vob, "-map", "0:v:0", "-vf",
                  QStringLiteral("select=eq(n\\,%1),scale=%2:%3:flags=area").arg(n).arg(kDecodedW).arg(kDecodedH),
                  "-fps_mode", "passthrough", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        *errors = QStringLiteral("ffmpeg failed: ") + QString::fromUtf8(ffmpeg.readAllStandardError());
        return {};
    }
    *errors = QString::fromUtf8(ffmpeg.readAllStandardError()).trimmed();
    const QByteArray rgb = ffmpeg.readAllStandardOutput();
    if (rgb.size() != kDecodedW * kDecodedH * 3)
        return {};
    return QImage(reinterpret_cast<const uchar*>(rgb.constData()), kDecodedW, kDecodedH, kDecodedW * 3,
                  QImage::Format_RGB888)
        .copy();
}

// Whether every pixel of the region is near the colour (coded pictures: a wide tolerance).
::testing::AssertionResult regionIs(const QImage& frame, const QRect& region, QColor colour, const char* what)
{
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const QColor c = frame.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) > 60 || std::abs(c.green() - colour.green()) > 60 ||
                std::abs(c.blue() - colour.blue()) > 60)
                return ::testing::AssertionFailure() << what << ": (" << x << ", " << y << ") is "
                                                     << c.name().toStdString() << ", not " << colour.name().toStdString();
        }
    return ::testing::AssertionSuccess();
}

class SlidePageTransition : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        if (!hasTool("ffmpeg"))
            GTEST_SKIP() << "ffmpeg missing";
        QAVTransitionPreviewServices::installShared();
    }
    void TearDown() override
    {
        DVDTransitionPreviewServices::setShared(nullptr);
        LogFixture::TearDown();
    }
};

} // namespace

TEST_F(SlidePageTransition, HalfWayThePagesLieWhereTheyTurnNotAsAFade)
{
    struct Case {
        const char* type;
        QRect red;   // where the red slide still lies flat half way
        QRect green; // where the green slide is already uncovered
    } cases[] = {
        // The page stands over the spine; its right half still lies on the table, the left is turned.
        {"Page Flip", QRect(44, 4, 24, 40), QRect(1, 4, 3, 40)},
        // Rolled up from the top right corner along a line through the middle.
        {"Page Roll", QRect(2, 30, 18, 16), QRect(56, 2, 14, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SlideTrackDisc disc({QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)});
        DVDProject& p = *disc.f.project;
        DVDClipInterface clips(p);
        clips.setSlideTransitionMode(disc.slides[0], DVDTransition::kModeStill);
        endTurn();
        const DVDOID transition = clips.getSlideTransitionID(disc.slides[0]);
        DVDTransitionInterface transitions(p);
        transitions.setTransitionTypeKey(transition, QString::fromLatin1(c.type), false);
        transitions.setTransitionDuration(transition, disc.second);
        endTurn();
        ASSERT_EQ(transitions.getActualTransitionTypeKey(transition), QString::fromLatin1(c.type));
        {
            VEZITransitionRenderer probe(VEZITransitionRenderer::kForExport);
            probe.setOIDWithLanguage(transition, &p, 0);
            if (probe.exportStillImage(0, 0).isNull())
                GTEST_SKIP() << "no headless OpenGL";
        }
        DVDProjectCompileSource source(disc.f.project);
        QTemporaryDir target;
        {
            CCompileController controller(&source, target.path(), nullptr, 0, 1);
            ASSERT_EQ(runBuild(controller), 0u) << buildLog().toStdString();
        }
        // Frame 0 the red slide, frames 1 to 30 the second-long transition, 31 the green slide.
        const QString vob = target.path() + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB");
        QString errors;
        const QImage half = decodedFrame(vob, 16, &errors);
        ASSERT_FALSE(half.isNull()) << errors.toStdString();
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        half.save(QString::fromStdString(::testing::TempDir()) + QStringLiteral("slide-%1.png").arg(QString::fromLatin1(c.type)));
        EXPECT_TRUE(regionIs(half, c.red, QColor(Qt::red), "the red slide"));
        EXPECT_TRUE(regionIs(half, c.green, QColor(Qt::green), "the green slide"));
        const QImage after = decodedFrame(vob, 31, &errors);
        ASSERT_FALSE(after.isNull()) << errors.toStdString();
        EXPECT_TRUE(regionIs(after, QRect(0, 0, kDecodedW, kDecodedH), QColor(Qt::green), "after the transition"));
    }
}
