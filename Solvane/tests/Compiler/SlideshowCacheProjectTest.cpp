// The build cache and a slideshow of an open project: a second build of the unchanged slideshow
// takes its title VOB from the cache and leaves it untouched; a changed slide duration builds it
// again with the pictures at their new times; and the slideshow's checksum follows the transition
// that its slides take from the slideshow.
#include "CompilerTestSupport.h"
#include "OpenProjectTestSupport.h"
#include "SlideshowTestSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDTransitionInterface.h"

#include <QColor>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QThread>

using namespace CompilerTest;

namespace {

using CompilerTest::endTurn;
using CompilerTest::hasTool;
using CompilerTest::runMerged;

// The slideshow "Slides": a red and a blue picture, two seconds each, no transitions.
struct TwoSlideDisc : CompilerTest::SlideTrackDisc {
    TwoSlideDisc() : SlideTrackDisc({QColor(Qt::red), QColor(Qt::blue)}) {}
};

class SlideshowCacheProject : public MediaBuildFixture {
protected:
    uint32_t build(DVDProjectCompileSource& source, const QString& target, bool rebuildAll)
    {
        log->clear();
        CCompileController controller(&source, target, nullptr, 0, rebuildAll ? 1 : 0);
        return runBuild(controller);
    }
};

struct FileState {
    QDateTime modified;
    QByteArray bytes;
    bool operator==(const FileState&) const = default;
};

FileState stateOf(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return {QFileInfo(file).lastModified(), file.readAll()};
}

// The presentation times of the VOB's pictures, in seconds from the first.
QList<double> pictureTimes(const QString& vob)
{
    const ToolRun times = runMerged(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                                 "frame=best_effort_timestamp_time", "-of", "csv=p=0", vob});
    QList<double> pts;
    for (const QString& line : times.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        pts.append(line.section(QLatin1Char(','), 0, 0).toDouble());
    for (qsizetype i = pts.size() - 1; i >= 0; --i)
        pts[i] -= pts[0];
    return pts;
}

} // namespace

TEST_F(SlideshowCacheProject, AnUnchangedSlideshowIsTakenFromTheCacheAndAChangedDurationBuildsItAgain)
{
    TwoSlideDisc disc;
    DVDProjectCompileSource source(disc.f.project);
    QTemporaryDir target;
    const QString vob = target.path() + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB");
    ASSERT_EQ(build(source, target.path(), true), 0u) << buildLog().toStdString();
    EXPECT_TRUE(log->texts().contains(messageText(0x41030014u, QStringLiteral("VTS_01_1.VOB")))) << buildLog().toStdString();
    const QList<double> first = pictureTimes(vob);
    ASSERT_EQ(first.size(), 2);
    EXPECT_NEAR(first[1], 2.0, 0.02);

    // Unchanged: the cache vouches for the title VOB, which keeps its bytes and its time.
    const FileState built = stateOf(vob);
    QThread::msleep(20);
    ASSERT_EQ(build(source, target.path(), false), 0u) << buildLog().toStdString();
    EXPECT_TRUE(log->texts().contains(messageText(0x4103003Cu, QStringLiteral("Slides")))) << buildLog().toStdString();
    EXPECT_FALSE(log->texts().contains(messageText(0x41030014u, QStringLiteral("VTS_01_1.VOB")))) << buildLog().toStdString();
    EXPECT_TRUE(stateOf(vob) == built);

    // The first slide held for three seconds: the title set is multiplexed again and the blue
    // picture comes a second later.
    DVDTrackInterface(*disc.f.project).changeSlideshowClipDuration(disc.track, disc.slides[0], 3 * disc.second);
    endTurn();
    ASSERT_EQ(build(source, target.path(), false), 0u) << buildLog().toStdString();
    EXPECT_FALSE(log->texts().contains(messageText(0x4103003Cu, QStringLiteral("Slides")))) << buildLog().toStdString();
    EXPECT_TRUE(log->texts().contains(messageText(0x41030014u, QStringLiteral("VTS_01_1.VOB")))) << buildLog().toStdString();
    const QList<double> later = pictureTimes(vob);
    ASSERT_EQ(later.size(), 2);
    EXPECT_NEAR(later[1], 3.0, 0.02);
    const ToolRun errors = runMerged(QStringLiteral("ffmpeg"), {"-v", "error", "-i", vob, "-f", "null", "-"});
    EXPECT_TRUE(errors.output.trimmed().isEmpty()) << errors.output.toStdString();
}

TEST_F(SlideshowCacheProject, TheChecksumFollowsTheTransitionASlideTakesFromTheSlideshow)
{
    TwoSlideDisc disc;
    DVDProject& p = *disc.f.project;
    DVDProjectCompileSource source(disc.f.project);
    const auto checksum = [&] {
        uint64_t value = 0;
        onWorker([&] { value = source.getTrackContentCheckSum(disc.track); });
        return value;
    };
    const uint64_t plain = checksum();
    EXPECT_NE(plain, 0u);
    EXPECT_EQ(checksum(), plain);

    // The first slide follows the slideshow's transition, a one-second still transition.
    DVDTrackInterface tracks(p);
    tracks.setTrackTransitionMode(disc.track, DVDTransition::kModeStill);
    endTurn();
    const DVDOID shared = tracks.getTrackTransitionID(disc.track);
    ASSERT_TRUE(isValidOID(shared));
    DVDTransitionInterface transitions(p);
    transitions.setTransitionDuration(shared, disc.second);
    DVDClipInterface(p).setSlideTransitionMode(disc.slides[0], DVDTransition::kModeSameAsParent);
    endTurn();
    const DVDOID own = DVDClipInterface(p).getSlideTransitionID(disc.slides[0]);
    ASSERT_TRUE(transitions.isActualTransitionActive(own));
    const uint64_t following = checksum();
    EXPECT_NE(following, plain);

    // The slideshow's transition made longer: what the slide shows changes, and so does the value.
    transitions.setTransitionDuration(shared, 2 * disc.second / 3);
    endTurn();
    EXPECT_EQ(transitions.getActualEffectiveTransitionDuration(own), 2 * disc.second / 3);
    EXPECT_NE(checksum(), following);
}
