// Slide transitions of an open project: a track of three two-second pictures whose first slide
// cross-fades into the second for one second. The build renders and encodes the fade, the first
// picture holds only until the fade begins, and the second and third pictures keep their times; a
// later build takes the encoded fade up again instead of rendering it. Four pictures that each fade
// into the next, by the slideshow's transition or each by its own, make four encodes, each of its
// own two pictures, which later builds and a saved and reopened project take up again. A page flip and
// a page roll show both pictures half way, each where its page lies.
#include "CompilerTestSupport.h"
#include "OpenProjectTestSupport.h"
#include "SlideshowTestSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/CDVDTransitionGenerator.h"
#include "Compiler/CEncodeCheckSum.h"
#include "Compiler/CVobDataCache.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DVDUtils/MenuRenderer/VEZITransitionRenderer.h"
#include "DVDUtils/Thumbnails/QAVTransitionPreviewServices.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDTransitionInterface.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRect>
#include <QRegularExpression>
#include <QThread>

#include <cstdlib>
#include <map>
#include <set>
#include <vector>

using namespace CompilerTest;

namespace {

using CompilerTest::endTurn;
using CompilerTest::hasTool;
using CompilerTest::runMerged;

// Every frame of the video (in presentation order) averaged down to one RGB pixel, from one decode by
// ffmpeg; what ffmpeg reported about the stream goes to errors.
struct DecodedColours {
    std::vector<QColor> frames;
    QString errors;
    QColor at(int n) const { return n >= 0 && size_t(n) < frames.size() ? frames[size_t(n)] : QColor(); }
};

DecodedColours decodedColours(const QString& vob)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", vob, "-map", "0:v:0", "-vf", "scale=1:1:flags=area",
                                            "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    DecodedColours decoded;
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        decoded.errors = QStringLiteral("ffmpeg failed: ") + QString::fromUtf8(ffmpeg.readAllStandardError());
        return decoded;
    }
    decoded.errors = QString::fromUtf8(ffmpeg.readAllStandardError()).trimmed();
    const QByteArray rgb = ffmpeg.readAllStandardOutput();
    for (qsizetype i = 0; i + 3 <= rgb.size(); i += 3)
        decoded.frames.emplace_back(uint8_t(rgb[i]), uint8_t(rgb[i + 1]), uint8_t(rgb[i + 2]));
    return decoded;
}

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

// The track "Slides" of red, green and blue pictures, two seconds each; the first slide's transition
// (the default cross-fade) is on and one second long.
struct SlideshowDisc : CompilerTest::SlideTrackDisc {
    SlideshowDisc() : SlideTrackDisc({QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)})
    {
        DVDProject& p = *f.project;
        DVDClipInterface clips(p);
        clips.setSlideTransitionMode(slides[0], DVDTransition::kModeStill);
        endTurn();
        transition = clips.getSlideTransitionID(slides[0]);
        DVDTransitionInterface(p).setTransitionDuration(transition, second);
        endTurn();
    }

    DVDOID transition = 0;
};

class SlideTransitionProject : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        if (!hasTool("ffmpeg") || !hasTool("ffprobe"))
            GTEST_SKIP() << "ffmpeg/ffprobe missing";
        QAVTransitionPreviewServices::installShared();
    }
    void TearDown() override
    {
        DVDTransitionPreviewServices::setShared(nullptr);
        LogFixture::TearDown();
    }
};

} // namespace

TEST_F(SlideTransitionProject, TheFadeTakesTheEndOfTheSlideAndALaterBuildReusesItsEncode)
{
    SlideshowDisc disc;
    DVDProject& p = *disc.f.project;
    const DVDTransitionInterface transitions(p);
    ASSERT_TRUE(isValidOID(disc.transition));
    ASSERT_TRUE(transitions.isActualTransitionActive(disc.transition));
    ASSERT_EQ(transitions.getActualEffectiveTransitionDuration(disc.transition), disc.second);
    for (const DVDOID slide : disc.slides)
        ASSERT_EQ(DVDClipInterface(p).getClipExpansionDuration(slide), 2 * disc.second);
    {
        VEZITransitionRenderer probe(VEZITransitionRenderer::kForExport);
        probe.setOIDWithLanguage(disc.transition, &p, 0);
        if (probe.exportStillImage(0, 0).isNull())
            GTEST_SKIP() << "no headless OpenGL";
    }

    DVDProjectCompileSource source(disc.f.project);
    QTemporaryDir target;
    const QString videoTS = target.path() + QStringLiteral("/VIDEO_TS");
    {
        CCompileController controller(&source, target.path(), nullptr, 0, 1);
        ASSERT_EQ(runBuild(controller), 0u) << buildLog().toStdString();
    }
    // The fade was rendered under the slide's name.
    const QString renderedName = QStringLiteral("Slides, slide 1");
    EXPECT_TRUE(log->texts().contains(messageText(CDVDTransitionGenerator::kCompTransitionLogMsg, renderedName)))
        << buildLog().toStdString();
    const QStringList encodes = QDir(videoTS + QStringLiteral("/Transition Data")).entryList({QStringLiteral("TX_*.M2V")});
    ASSERT_EQ(encodes.size(), 1) << buildLog().toStdString();
    const QString encode = videoTS + QStringLiteral("/Transition Data/") + encodes.first();

    // Presentation times (the decoder's, as not every picture carries a time stamp): the red picture
    // at 0, the 30 frames of the fade from 1 s, the green picture at 2 s and the blue one at 4 s, as
    // without the fade.
    const QString vob = videoTS + QStringLiteral("/VTS_01_1.VOB");
    const ToolRun times = runMerged(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                                 "frame=best_effort_timestamp_time", "-of", "csv=p=0", vob});
    ASSERT_EQ(times.exitCode, 0) << times.output.toStdString();
    QList<double> pts;
    for (const QString& line : times.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        pts.append(line.section(QLatin1Char(','), 0, 0).toDouble());
    ASSERT_EQ(pts.size(), 33) << times.output.toStdString();
    const double frame = 1001.0 / 30000.0;
    EXPECT_NEAR(pts[1] - pts[0], 1.0, frame / 2) << times.output.toStdString();
    for (int n = 2; n <= 30; ++n)
        EXPECT_NEAR(pts[n] - pts[n - 1], frame, frame / 4) << n;
    EXPECT_NEAR(pts[31] - pts[0], 2.0, frame / 2) << times.output.toStdString();
    EXPECT_NEAR(pts[32] - pts[0], 4.0, frame / 2) << times.output.toStdString();
    const DecodedColours decoded = decodedColours(vob);
    EXPECT_TRUE(decoded.errors.isEmpty()) << decoded.errors.toStdString();
    EXPECT_EQ(decoded.frames.size(), 33u);

    // The pictures as they were; half way through the fade a mix of red and green, neither picture.
    const QColor red = decoded.at(0), mid = decoded.at(16), green = decoded.at(31), blue = decoded.at(32);
    ASSERT_TRUE(red.isValid() && mid.isValid() && green.isValid() && blue.isValid());
    EXPECT_GT(red.red(), 200);
    EXPECT_LT(red.green(), 50);
    EXPECT_GT(green.green(), 200);
    EXPECT_LT(green.red(), 50);
    EXPECT_GT(blue.blue(), 200);
    for (const int channel : {mid.red(), mid.green()}) {
        EXPECT_GT(channel, 60) << mid.name().toStdString();
        EXPECT_LT(channel, 195) << mid.name().toStdString();
    }
    EXPECT_LT(mid.blue(), 50) << mid.name().toStdString();
    // The fade runs one way: red falls and green rises from frame to frame.
    const QColor early = decoded.at(6), late = decoded.at(26);
    EXPECT_GT(early.red(), mid.red());
    EXPECT_LT(early.green(), mid.green());
    EXPECT_LT(late.red(), mid.red());
    EXPECT_GT(late.green(), mid.green());

#ifdef SOLVANE_VTSI_READ_CHECK
    // libdvdread: the title still lasts six seconds.
    const ToolRun set = runTool(QStringLiteral(SOLVANE_VTSI_READ_CHECK), {target.path(), QStringLiteral("1")});
    ASSERT_EQ(set.exitCode, 0) << set.output.toStdString();
    EXPECT_TRUE(set.output.contains(QRegularExpression(QStringLiteral("pgc 0 programs \\d+ cells \\d+ time 00:00:0[56]"))))
        << set.output.toStdString();
#endif

    // Without the build cache the title is multiplexed again; the fade's encode is taken up as it is.
    QByteArray bytes;
    {
        QFile file(encode);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        bytes = file.readAll();
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    }
    const QDateTime encoded = QFileInfo(encode).lastModified();
    QFile::remove(videoTS + QLatin1Char('/') + QLatin1String(CVobDataCache::kFileName));
    log->clear();
    {
        CCompileController controller(&source, target.path(), nullptr, 0, 0);
        ASSERT_EQ(runBuild(controller), 0u) << buildLog().toStdString();
    }
    EXPECT_TRUE(log->texts().contains(messageText(0x41030014u, QStringLiteral("VTS_01_1.VOB")))) << buildLog().toStdString();
    EXPECT_FALSE(log->texts().contains(messageText(CDVDTransitionGenerator::kCompTransitionLogMsg, renderedName)))
        << buildLog().toStdString();
    EXPECT_EQ(QFileInfo(encode).lastModified(), encoded);
    QFile again(encode);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_TRUE(again.readAll() == bytes);
    const ToolRun remade = runMerged(QStringLiteral("ffprobe"), {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                                                  "-show_entries", "stream=nb_read_frames", "-of",
                                                                  "csv=p=0", vob});
    EXPECT_EQ(remade.output.trimmed().section(QLatin1Char(','), 0, 0), QStringLiteral("33")) << remade.output.toStdString();

    // A title VOB taken from the build cache still uses the fade's file: it is recorded without
    // rendering.
    CCompileController kept(&source, target.path(), nullptr, 0, 0);
    onWorker([&] {
        ASSERT_EQ(kept.PreCompile(), 0u) << buildLog().toStdString();
        EXPECT_EQ(kept.ExemptTransitionEncodedFiles(0), 0u);
    });
    ASSERT_EQ(kept.TransitionCheckSums().GetCount(), 1u);
    EXPECT_EQ(kept.TransitionCheckSums().Get(0)->GetEncodedFileName(), QFileInfo(encode).absoluteFilePath());
    EXPECT_EQ(QFileInfo(encode).lastModified(), encoded);
}

namespace {

// The track "Slides" of a red, a green, a blue and a white picture, two seconds each, every slide
// with a half-second transition (the default cross-fade): with followed, the slideshow's transition
// that each slide follows (what a user gets), otherwise one of each slide's own.
struct FourSlideDisc : CompilerTest::SlideTrackDisc {
    explicit FourSlideDisc(bool followed)
        : SlideTrackDisc({QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue), QColor(Qt::white)})
    {
        DVDProject& p = *f.project;
        DVDClipInterface clips(p);
        DVDTransitionInterface transitions(p);
        if (followed) {
            DVDTrackInterface tracks(p);
            tracks.setTrackTransitionMode(track, DVDTransition::kModeStill);
            endTurn();
            transitions.setTransitionDuration(tracks.getTrackTransitionID(track), fade());
            endTurn();
        }
        for (const DVDOID slide : slides) {
            clips.setSlideTransitionMode(slide, followed ? DVDTransition::kModeSameAsParent : DVDTransition::kModeStill);
            endTurn();
            if (!followed) {
                transitions.setTransitionDuration(clips.getSlideTransitionID(slide), fade());
                endTurn();
            }
        }
    }
    // Half a second: fifteen pictures to render and encode a fade.
    uint64_t fade() const { return second / 2; }
};

// Every channel of the picture half way through a cross-fade lies half way between the two
// pictures it joins (within the encoder's error).
::testing::AssertionResult isMixOf(const QColor& mid, const QColor& from, const QColor& to)
{
    const int got[3] = {mid.red(), mid.green(), mid.blue()};
    const int a[3] = {from.red(), from.green(), from.blue()};
    const int b[3] = {to.red(), to.green(), to.blue()};
    for (int c = 0; c < 3; ++c)
        if (std::abs(got[c] - (a[c] + b[c]) / 2) > 45)
            return ::testing::AssertionFailure() << mid.name().toStdString() << " is no mix of "
                                                 << from.name().toStdString() << " and " << to.name().toStdString();
    return ::testing::AssertionSuccess();
}

struct FileStamp {
    QDateTime modified;
    QByteArray bytes;
    bool operator==(const FileStamp&) const = default;
};

// The encoded transitions of the build folder by name, each with its time and bytes.
std::map<QString, FileStamp> renderedTransitions(const QString& videoTS)
{
    std::map<QString, FileStamp> files;
    const QDir folder(videoTS + QStringLiteral("/Transition Data"));
    for (const QString& name : folder.entryList({QStringLiteral("TX_*.M2V")})) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        files[name] = {QFileInfo(file).lastModified(), file.readAll()};
    }
    return files;
}

} // namespace

class SlideTransitionPairs : public SlideTransitionProject, public ::testing::WithParamInterface<bool> {
protected:
    uint32_t build(DVDProjectCompileSource& source, const QString& target, bool rebuildAll)
    {
        log->clear();
        CCompileController controller(&source, target, nullptr, 0, rebuildAll ? 1 : 0);
        return runBuild(controller);
    }
    // Each slide's picture for its first one and a half seconds, then the fifteen pictures of its fade
    // into the next slide (the last into the black after the slideshow): the middle one mixes the right
    // two.
    void expectFourFades(const QString& vob)
    {
        const DecodedColours decoded = decodedColours(vob);
        EXPECT_TRUE(decoded.errors.isEmpty()) << decoded.errors.toStdString();
        EXPECT_EQ(decoded.frames.size(), 64u);
        const QColor colours[5] = {Qt::red, Qt::green, Qt::blue, Qt::white, Qt::black};
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            const QColor still = decoded.at(16 * k), mid = decoded.at(16 * k + 8);
            ASSERT_TRUE(still.isValid() && mid.isValid());
            EXPECT_TRUE(isMixOf(still, colours[k], colours[k])) << "the slide's own picture";
            EXPECT_TRUE(isMixOf(mid, colours[k], colours[k + 1]));
        }
    }
    // Four fades, four encodes under four names; the transitions' table names each.
    void expectFourEncodes(DVDProjectCompileSource& source, const QString& target,
                           const std::map<QString, FileStamp>& files)
    {
        ASSERT_EQ(files.size(), 4u) << buildLog().toStdString();
        CCompileController kept(&source, target, nullptr, 0, 0);
        onWorker([&] {
            ASSERT_EQ(kept.PreCompile(), 0u) << buildLog().toStdString();
            EXPECT_EQ(kept.ExemptTransitionEncodedFiles(0), 0u);
        });
        ASSERT_EQ(kept.TransitionCheckSums().GetCount(), 4u);
        std::set<QString> named;
        for (uint32_t i = 0; i < 4; ++i)
            named.insert(QFileInfo(kept.TransitionCheckSums().Get(i)->GetEncodedFileName()).fileName());
        std::set<QString> onDisc;
        for (const auto& [name, stamp] : files)
            onDisc.insert(name);
        EXPECT_EQ(named, onDisc);
    }
    // No fade rendered again: every encode is taken up as it is.
    void expectNothingRendered()
    {
        for (int k = 1; k <= 4; ++k)
            EXPECT_FALSE(log->texts().contains(messageText(CDVDTransitionGenerator::kCompTransitionLogMsg,
                                                           QStringLiteral("Slides, slide %1").arg(k))))
                << k << buildLog().toStdString();
    }
};

TEST_P(SlideTransitionPairs, EachFadeJoinsItsTwoPicturesFromItsOwnEncodeAndLaterBuildsReuseThemAll)
{
    FourSlideDisc disc(GetParam());
    DVDProject& p = *disc.f.project;
    for (const DVDOID slide : disc.slides) {
        const DVDOID transition = DVDClipInterface(p).getSlideTransitionID(slide);
        ASSERT_TRUE(DVDTransitionInterface(p).isActualTransitionActive(transition));
        ASSERT_EQ(DVDTransitionInterface(p).getActualEffectiveTransitionDuration(transition), disc.fade());
    }
    {
        VEZITransitionRenderer probe(VEZITransitionRenderer::kForExport);
        probe.setOIDWithLanguage(DVDClipInterface(p).getSlideTransitionID(disc.slides[0]), &p, 0);
        if (probe.exportStillImage(0, 0).isNull())
            GTEST_SKIP() << "no headless OpenGL";
    }

    DVDProjectCompileSource source(disc.f.project);
    QTemporaryDir target;
    const QString videoTS = target.path() + QStringLiteral("/VIDEO_TS");
    const QString vob = videoTS + QStringLiteral("/VTS_01_1.VOB");
    ASSERT_EQ(build(source, target.path(), true), 0u) << buildLog().toStdString();
    for (int k = 1; k <= 4; ++k)
        EXPECT_TRUE(log->texts().contains(messageText(CDVDTransitionGenerator::kCompTransitionLogMsg,
                                                      QStringLiteral("Slides, slide %1").arg(k))))
            << k << buildLog().toStdString();
    expectFourFades(vob);
    std::map<QString, FileStamp> files = renderedTransitions(videoTS);
    expectFourEncodes(source, target.path(), files);
    // Dated a day back, so that a file written again would show.
    for (auto& [name, stamp] : files) {
        QFile file(videoTS + QStringLiteral("/Transition Data/") + name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
        file.close();
        stamp.modified = QFileInfo(file).lastModified();
    }

    // Without the build cache the title is multiplexed again from the four encodes as they are.
    QFile::remove(videoTS + QLatin1Char('/') + QLatin1String(CVobDataCache::kFileName));
    ASSERT_EQ(build(source, target.path(), false), 0u) << buildLog().toStdString();
    EXPECT_TRUE(log->texts().contains(messageText(0x41030014u, QStringLiteral("VTS_01_1.VOB")))) << buildLog().toStdString();
    expectNothingRendered();
    EXPECT_TRUE(renderedTransitions(videoTS) == files);
    expectFourFades(vob);

    // Saved and reopened: the reopened project's transitions are the same four, and its build takes
    // them up too.
    QTemporaryDir saved;
    DVDProjectStore store(p);
    ASSERT_TRUE(store.saveProjectData(saved.filePath(QStringLiteral("Slides"))));
    DiscFixture again;
    const auto data = DVDProjectStore::readProjectData(store.getPath());
    ASSERT_TRUE(data.has_value());
    DVDProjectStore reopen(*again.project);
    ASSERT_TRUE(reopen.loadProjectData(store.getPath(), *data));
    endTurn();
    DVDProjectCompileSource reopened(again.project);
    QFile::remove(videoTS + QLatin1Char('/') + QLatin1String(CVobDataCache::kFileName));
    ASSERT_EQ(build(reopened, target.path(), false), 0u) << buildLog().toStdString();
    EXPECT_TRUE(log->texts().contains(messageText(0x41030014u, QStringLiteral("VTS_01_1.VOB")))) << buildLog().toStdString();
    expectNothingRendered();
    EXPECT_TRUE(renderedTransitions(videoTS) == files);
    expectFourFades(vob);
    expectFourEncodes(reopened, target.path(), files);
}

INSTANTIATE_TEST_SUITE_P(FollowedOrOwn, SlideTransitionPairs, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("FollowingTheSlideshow") : std::string("EachSlidesOwn");
                         });

TEST_F(SlideTransitionProject, FadesBetweenTheSamePicturesShareOneEncodeThatARebuildMakesOnce)
{
    // Red, green, the same red and the same green again: the first and third fades join the same
    // two pictures, so their content and their encode are one.
    CompilerTest::SlideTrackDisc disc({QColor(Qt::red), QColor(Qt::green)});
    DVDProject& p = *disc.f.project;
    DVDTrackInterface tracks(p);
    DVDClipInterface clips(p);
    for (int k = 2; k < 4; ++k) {
        const DVDOID slide = tracks.newSlideshowClip(disc.track, clips.getClipAssetID(disc.slides[size_t(k - 2)]),
                                                     2 * disc.second * uint64_t(k));
        ASSERT_TRUE(isValidOID(slide));
        endTurn();
        tracks.changeSlideshowClipDuration(disc.track, slide, 2 * disc.second);
        endTurn();
        disc.slides.push_back(slide);
    }
    DVDTransitionInterface transitions(p);
    for (const DVDOID slide : disc.slides) {
        clips.setSlideTransitionMode(slide, DVDTransition::kModeStill);
        endTurn();
        // Half a second: each slide shows as one picture, then the fifteen of its fade.
        transitions.setTransitionDuration(clips.getSlideTransitionID(slide), disc.second / 2);
        endTurn();
    }
    {
        VEZITransitionRenderer probe(VEZITransitionRenderer::kForExport);
        probe.setOIDWithLanguage(clips.getSlideTransitionID(disc.slides[0]), &p, 0);
        if (probe.exportStillImage(0, 0).isNull())
            GTEST_SKIP() << "no headless OpenGL";
    }

    DVDProjectCompileSource source(disc.f.project);
    QTemporaryDir target;
    const QString videoTS = target.path() + QStringLiteral("/VIDEO_TS");
    {
        CCompileController controller(&source, target.path(), nullptr, 0, 1);
        ASSERT_EQ(runBuild(controller), 0u) << buildLog().toStdString();
    }
    EXPECT_EQ(renderedTransitions(videoTS).size(), 3u);
    const auto rendered = [&](int k) {
        return log->texts().contains(
            messageText(CDVDTransitionGenerator::kCompTransitionLogMsg, QStringLiteral("Slides, slide %1").arg(k)));
    };
    EXPECT_TRUE(rendered(1) && rendered(2) && rendered(4)) << buildLog().toStdString();
    EXPECT_FALSE(rendered(3)) << "the first fade's encode is taken up, not made again under it";

    const QString vob = videoTS + QStringLiteral("/VTS_01_1.VOB");
    const DecodedColours decoded = decodedColours(vob);
    EXPECT_TRUE(decoded.errors.isEmpty()) << decoded.errors.toStdString();
    const QColor colours[5] = {Qt::red, Qt::green, Qt::red, Qt::green, Qt::black};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const QColor mid = decoded.at(16 * k + 8);
        ASSERT_TRUE(mid.isValid());
        EXPECT_TRUE(isMixOf(mid, colours[k], colours[k + 1]));
    }
}

// The page transitions on the disc: the red slide turning into the green one by a page flip or a page
// roll. Half way the frame holds both pictures unmixed, each where its page lies, where the fade above
// shows one even mix everywhere.
TEST_F(SlideTransitionProject, HalfWayAPageTransitionShowsBothPagesWhereTheyLieNotAMix)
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
