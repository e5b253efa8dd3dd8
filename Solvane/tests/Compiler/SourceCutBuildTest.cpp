// A source file cut short after the build has parsed it and before the multiplexer reads it: the build
// fails, and its log names the file and the time in it where the data ran out; it never answers
// success with a short disc. The same files whole build.
#include "OpenProjectTestSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"
#include "../../../Tarnel/tests/DVDUtils/MediaPipeline/MPLTestWatchdog.h"

#include "Compiler/DVDProjectCompileSource.h"
#include "HDCompiler/CHDCompileController.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

#include "Runtime/Bundle.h"
#include "Runtime/Format.h"

#include <QFile>
#include <QRegularExpression>

#include <functional>

using namespace CompilerTest;

namespace {

constexpr uint32_t kSourceCutTitleSetLine = 0x4103000D; // COMP_VTS_N_LOG_MSG: the title set's multiplexing begins


class SourceCutBuild : public MediaBuildFixture {
protected:
    void SetUp() override
    {
        log = cutLog;
        MediaBuildFixture::SetUp();
    }

    QString file(const char* name) const { return media.filePath(QLatin1String(name)); }

    // A track of 20 s of NTSC MPEG-2 video ("testsrc.m2v") with 20 s of AC-3 sound ("tone.ac3"), both
    // imported (and so parsed) before any build.
    void makeTrack(DVDProject& p)
    {
        DVDDiskInterface disc(p);
        disc.setNTSC(1);
        endTurn();
        const DVDOID video = importVideo(p, media, QStringLiteral("testsrc"), QStringLiteral("720x480"),
                                         QStringLiteral("30000/1001"), QStringLiteral("600"), QStringLiteral("15"));
        const ToolRun made = runMerged(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                                  "sine=frequency=440:sample_rate=48000:duration=20",
                                                                  "-ac", "2", "-c:a", "ac3", "-b:a", "192k",
                                                                  file("tone.ac3")});
        ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
        const DVDOID audio = importAsset(p, file("tone.ac3"));
        const DVDOID track = newMovieTrack(p, QStringLiteral("Movie"), video);
        DVDStreamInterface(p).newStreamClipAt(DVDTrackInterface(p).getTrackAudioStreamID(track, 0), audio, 0);
        endTurn();
    }

    // Builds the project; `cut` (when set) is cut to `keep` of its bytes as the title set's
    // multiplexing begins. The build's end code.
    uint32_t build(const std::shared_ptr<DVDProject>& project, const QString& target, const QString& cut = {},
                   double keep = 1)
    {
        const QString line = messageText(kSourceCutTitleSetLine, 1, QStringLiteral("Movie"));
        bool didCut = false;
        cutLog->onLine = [&](const QString& text) {
            if (cut.isEmpty() || didCut || text != line)
                return;
            didCut = true;
            QFile source(cut);
            EXPECT_TRUE(source.resize(qint64(double(source.size()) * keep))) << cut.toStdString();
        };
        DVDProjectCompileSource source(project);
        CCompileController controller(&source, target, nullptr, 0, 1);
        uint32_t status = 0;
        {
            Watchdog watchdog("A build of a cut source", 120);
            status = runBuild(controller);
        }
        cutLog->onLine = nullptr;
        EXPECT_EQ(didCut, !cut.isEmpty()) << buildLog().toStdString();
        controllerSupplement = controller.GetSupplementalErrorString();
        return status;
    }

    // The same as an HD DVD disc: `cut` is cut as the title set begins, before the multiplexer starts
    // (its readers run ahead of its log line, so a cut there could land seconds past the line's time).
    uint32_t buildHD(const std::shared_ptr<DVDProject>& project, const QString& target, const QString& cut,
                     double keep)
    {
        const QString line = messageText(kSourceCutTitleSetLine, 1, QStringLiteral("Movie"));
        bool didCut = false;
        cutLog->onLine = [&](const QString& text) {
            if (didCut || text != line)
                return;
            didCut = true;
            QFile source(cut);
            EXPECT_TRUE(source.resize(qint64(double(source.size()) * keep))) << cut.toStdString();
        };
        DVDProjectCompileSource source(project);
        CHDCompileController controller(&source, target, nullptr, 0);
        uint32_t status = 0;
        {
            Watchdog watchdog("An HD DVD build of a cut source", 180);
            status = runThreadBuild(controller);
        }
        cutLog->onLine = nullptr;
        EXPECT_TRUE(didCut) << buildLog().toStdString();
        controllerSupplement = controller.GetSupplementalErrorString();
        return status;
    }

    // The time of the log's short-read line for file, in seconds; -1 without one.
    double shortReadSeconds(const QString& file)
    {
        const QString format = Platform::Bundle::named(QStringLiteral("Solvane"))
                                   .localizedString(QStringLiteral("Source_Read_Short"), QStringLiteral(""),
                                                    QStringLiteral("CompilerNonLegacyErrors"));
        QStringList parts = Platform::stringWithFormat(format, file, QStringLiteral("\x01")).split(QChar(1));
        for (QString& part : parts)
            part = QRegularExpression::escape(part);
        const QRegularExpression pattern(QLatin1Char('^') +
                                         parts.join(QStringLiteral("(\\d+):(\\d\\d):(\\d\\d\\.\\d\\d\\d)")) +
                                         QLatin1Char('$'));
        for (const QString& text : log->texts())
            if (const QRegularExpressionMatch m = pattern.match(text); m.hasMatch())
                return m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toDouble();
        return -1;
    }

    std::shared_ptr<ActingLog> cutLog = std::make_shared<ActingLog>();
    QTemporaryDir media;
    QString controllerSupplement; // the last build's

};

} // namespace

TEST_F(SourceCutBuild, ACutSourceFailsTheBuildNamingTheFileAndTheTime)
{
    const struct {
        const char* name;
        double keep;
    } cases[] = {{nullptr, 1}, {"testsrc.m2v", 0.5}, {"tone.ac3", 0.5}, {"testsrc.m2v", 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name ? c.name : "nothing") + " cut to " + std::to_string(c.keep));
        log->clear();
        DiscFixture f;
        makeTrack(*f.project);
        ASSERT_FALSE(HasFatalFailure());
        QTemporaryDir target;
        const uint32_t status = build(f.project, target.path(), c.name ? file(c.name) : QString(), c.keep);
        if (!c.name) {
            EXPECT_EQ(status, 0u) << buildLog().toStdString();
            continue;
        }
        EXPECT_NE(status, 0u) << buildLog().toStdString();
        EXPECT_NE(status, 0x41030008u) << buildLog().toStdString();
        EXPECT_FALSE(log->texts().contains(messageText(0x41030007))) << buildLog().toStdString();
        EXPECT_FALSE(QFileInfo::exists(target.filePath(QStringLiteral("VIDEO_TS/VIDEO_TS.IFO"))));
        // The log names the file that ran short and the time in the title it was needed for: the cut
        // half way through, or the start.
        const QString format = Platform::Bundle::named(QStringLiteral("Solvane"))
                                   .localizedString(QStringLiteral("Source_Read_Short"), QStringLiteral(""),
                                                    QStringLiteral("CompilerNonLegacyErrors"));
        QStringList parts = Platform::stringWithFormat(format, file(c.name), QStringLiteral("\x01")).split(QChar(1));
        for (QString& part : parts)
            part = QRegularExpression::escape(part);
        const QRegularExpression pattern(QLatin1Char('^') + parts.join(QStringLiteral("(\\d+):(\\d\\d):(\\d\\d\\.\\d\\d\\d)")) +
                                         QLatin1Char('$'));
        QRegularExpressionMatch named;
        for (const QString& text : log->texts())
            if (const QRegularExpressionMatch m = pattern.match(text); m.hasMatch())
                named = m;
        ASSERT_TRUE(named.hasMatch()) << buildLog().toStdString();
        const double seconds =
            named.captured(1).toInt() * 3600 + named.captured(2).toInt() * 60 + named.captured(3).toDouble();
        EXPECT_GE(seconds, c.keep * 20 - 3) << named.captured(0).toStdString();
        EXPECT_LE(seconds, c.keep * 20 + 1) << named.captured(0).toStdString();
        EXPECT_EQ(controllerSupplement, file(c.name));
        endTurn();
    }
}

// The HD DVD road: a source cut under its multiplexing fails the build, named with the time.
TEST_F(SourceCutBuild, ACutSourceFailsTheHDDVDBuildNamingTheFileAndTheTime)
{
    for (const char* name : {"testsrc.m2v", "tone.ac3"}) {
        SCOPED_TRACE(name);
        log->clear();
        DiscFixture f;
        ASSERT_TRUE(DVDDiskInterface(*f.project).setDVDStandardVersion(2));
        endTurn();
        makeTrack(*f.project);
        ASSERT_FALSE(HasFatalFailure());
        QTemporaryDir target;
        const uint32_t status = buildHD(f.project, target.path(), file(name), 0.5);
        // A failure, never success with a short disc: no success line, no disc left.
        EXPECT_NE(status, 0u) << buildLog().toStdString();
        EXPECT_NE(status, 0x41030008u) << buildLog().toStdString();
        EXPECT_FALSE(log->texts().contains(messageText(0x41030007))) << buildLog().toStdString();
        EXPECT_FALSE(QFileInfo::exists(target.filePath(QStringLiteral("HVDVD_TS/HV000I01.IFO"))));
        const double seconds = shortReadSeconds(file(name));
        EXPECT_GE(seconds, 20 * 0.5 - 3) << buildLog().toStdString();
        EXPECT_LE(seconds, 20 * 0.5 + 1) << buildLog().toStdString();
        EXPECT_EQ(controllerSupplement, file(name));
        endTurn();
    }
}
