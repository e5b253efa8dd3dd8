// Stop during a build of an open project, at the moments a user meets: while its movie is being
// encoded, as its title is multiplexed and as its tables are written, and as the build sends each
// line of its log; through the entry object's stop() and through the progress sheet's Cancel button.
// Stop returns, the build answers cancelled, the earlier build in the target folder stays as it was
// and the project keeps its track; a stop once the disc is in place is refused and the build ends whole.
// An encoder server that stops answering fails the build, naming it.
#include "../Compiler/OpenProjectTestSupport.h"
#include "EncoderServersSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"
#include "../../../Tarnel/tests/DVDUtils/MediaPipeline/MPLTestWatchdog.h"

#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "UDFBridge/UI/ModalProgressSheet.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

#include "Runtime/MainThread.h"

#include <algorithm>
#include <csignal>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace CompilerTest;

namespace {

constexpr uint32_t kStoppedBuild = 0x41030008;
constexpr uint32_t kStopEncodingLine = 0x41030010;  // COMP_ENCODING_LOG_MSG
constexpr uint32_t kStopTitleSetLine = 0x4103000D;  // COMP_VTS_N_LOG_MSG: the title set's multiplexing begins
constexpr uint32_t kStopWritingLine = 0x41030019;   // COMP_WRITING_VTS_N_LOG_MSG: its tables are written

enum class Moment { Encoding, Multiplexing, Writing };
enum class Press { StopCall, CancelButton };

const char* name(Moment m)
{
    return m == Moment::Encoding ? "encoding" : m == Moment::Multiplexing ? "multiplexing" : "writing";
}

// A controller that holds its build thread at the first log line of a code until Stop has been
// pressed, so that the press falls inside that step (a press the build refuses, once its disc is in
// place, lets it go on), and that records the code of every line the build thread sends.
class HoldingController : public CCompileController {
public:
    HoldingController(DVDCompileProject* project, const QString& target, uint32_t holdAt)
        : CCompileController(project, target, nullptr, 0, 0), m_holdAt(holdAt)
    {
    }
    uint32_t SendMessageString(uint32_t code, const Platform::FormatArgList* args, eCompilerTypeMessage type) override
    {
        if (!Platform::isMainThread()) {
            std::lock_guard lock(m_mutex);
            m_codes.push_back(code);
        }
        if (code == kStopEncodingLine)
            m_encoding = true;
        if (code == m_holdAt && !Platform::isMainThread() && !m_reached.exchange(true))
            while (!StopRequested() && !(m_pressed.load() && !Stoppable()))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return CCompileController::SendMessageString(code, args, type);
    }
    bool reached() const { return m_reached.load(); }
    bool encoding() const { return m_encoding.load(); }
    // Called just before the press.
    void pressing() { m_pressed = true; }
    std::vector<uint32_t> codes() const
    {
        std::lock_guard lock(m_mutex);
        return m_codes;
    }

private:
    const uint32_t m_holdAt;
    std::atomic<bool> m_reached{false};
    std::atomic<bool> m_encoding{false};
    std::atomic<bool> m_pressed{false};
    mutable std::mutex m_mutex;
    std::vector<uint32_t> m_codes;
};

class HoldingCompiler : public DVDCompilerInterface {
public:
    explicit HoldingCompiler(uint32_t holdAt) : m_holdAt(holdAt) {}
    HoldingController* holding() const { return static_cast<HoldingController*>(controller()); }

protected:
    std::unique_ptr<CCompileController> makeController(DVDCompileProject* project, const QString& targetDir,
                                                       bool) override
    {
        return std::make_unique<HoldingController>(project, targetDir, m_holdAt);
    }

private:
    const uint32_t m_holdAt;
};

class OpenProjectStop : public MediaBuildFixture {
protected:
    void SetUp() override
    {
        MediaBuildFixture::SetUp();
        if (IsSkipped())
            return;
        if (!encoderServersBuilt())
            GTEST_SKIP() << "the encoder server programs are not beside the test binary";
        window.show();
    }

    // A track over a movie the project's encoder must encode (MPEG-4 video, so nothing is taken as it
    // is), with a chapter at 2 s; each project gets a movie file of its own, so that every build
    // encodes.
    DVDOID makeTrack(DVDProject& project, const QString& movieName, int seconds = 20)
    {
        const QString movie = media.filePath(movieName);
        const ToolRun made = runMerged(
            QStringLiteral("ffmpeg"),
            {"-v", "error", "-y", "-f", "lavfi", "-i",
             QStringLiteral("testsrc2=size=720x480:rate=30000/1001:duration=%1,noise=alls=12:allf=t").arg(seconds),
             "-c:v", "mpeg4", "-q:v", "4", movie});
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        DVDDiskInterface disc(project);
        disc.setNTSC(1);
        endTurn();
        const DVDOID asset = importAsset(project, movie);
        DVDTrackInterface tracks(project);
        const DVDOID track = disc.createTrack();
        tracks.createEmptyStreamsForTrack(track);
        disc.addCreatedTrack(track, ~0u);
        tracks.PopulateTrackWithVideoAsset(track, asset, true, false);
        endTurn();
        tracks.newTrackMarkerAt(track, 2 * disc.getDVDTimePerSecond(), 3);
        endTurn();
        return track;
    }

    // An earlier build in the folder (a stub disc).
    void buildEarlier(const QString& folder)
    {
        DVDCompileProjectInMemory earlier;
        fillStubProject(earlier, 1);
        DVDCompilerInterface first;
        first.setParentWindow(&window);
        first.initWithParams(std::shared_ptr<DVDCompileProject>(&earlier, [](DVDCompileProject*) {}), folder, false,
                             false, nullptr);
        ASSERT_EQ(checkedBuild(first), 0u) << buildLog().toStdString();
    }

    QTemporaryDir media, target;
    QWidget window;
};

// Each of the long cases is a suite of its own, so that ctest runs them side by side.
class OpenProjectStopAtEachLine : public OpenProjectStop {};
class OpenProjectStopStalledServer : public OpenProjectStop {};

} // namespace

TEST_F(OpenProjectStop, StopAtAnyStepReturnsAndKeepsTheProjectAndTheEarlierBuild)
{
    buildEarlier(target.path());
    ASSERT_FALSE(HasFatalFailure());
    const auto earlier = folderSnapshot(target.path());
    ASSERT_TRUE(earlier.contains(QStringLiteral("VIDEO_TS/VIDEO_TS.IFO")));

    RunningEncoderServers servers;
    ASSERT_TRUE(servers.started());

    const struct {
        Moment moment;
        Press press;
    } cases[] = {{Moment::Encoding, Press::StopCall},     {Moment::Encoding, Press::CancelButton},
                 {Moment::Multiplexing, Press::StopCall}, {Moment::Multiplexing, Press::CancelButton},
                 {Moment::Writing, Press::StopCall}};
    constexpr int kShortSeconds = 4;
    std::unique_ptr<DiscFixture> last;
    DVDOID lastTrack = 0;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(name(c.moment)) + (c.press == Press::StopCall ? ", stop()" : ", Cancel"));
        log->clear();
        auto f = std::make_unique<DiscFixture>();
        // A stop during the encoding comes early in a long movie; the later moments come after a whole
        // encode, which a short movie keeps short.
        const DVDOID track = makeTrack(*f->project, QStringLiteral("movie%1.mov").arg(++n),
                                       c.moment == Moment::Encoding ? 20 : kShortSeconds);
        ASSERT_FALSE(HasFatalFailure());
        DVDTrackInterface tracks(*f->project);
        const DVDOID asset = tracks.getTrackFirstVideoAsset(track);
        const std::vector<DVDOID> markers = tracks.getTrackMarkerArray(track);
        auto* movie = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(*f->project).getDataObject(asset));
        ASSERT_NE(movie, nullptr);

        HoldingCompiler compiler(c.moment == Moment::Encoding       ? 0
                                 : c.moment == Moment::Multiplexing ? kStopTitleSetLine
                                                                    : kStopWritingLine);
        compiler.setParentWindow(&window);
        compiler.initWithParams(std::make_shared<DVDProjectCompileSource>(f->project), target.path(), false, false,
                                nullptr);

        // The press, from the main thread's event loop as a user's press comes: during the encoding
        // once the encoder works on the movie, else once the build thread is held at its step.
        bool pressed = false;
        uint32_t stopAnswer = 0;
        QElapsedTimer sincePress;
        std::function<void()> press = [&] {
            HoldingController* controller = compiler.holding();
            const bool due = compiler.progressSheet() && controller &&
                             (c.moment == Moment::Encoding ? controller->encoding() && movie->getIsAssetEncodingInProgress()
                                                           : controller->reached());
            if (!due) {
                QTimer::singleShot(5, press);
                return;
            }
            pressed = true;
            controller->pressing();
            Watchdog watchdog("Stop", 60);
            sincePress.start();
            if (c.press == Press::StopCall) {
                stopAnswer = compiler.stop();
            } else {
                QPushButton* cancel = compiler.progressSheet()->findChild<QPushButton*>();
                ASSERT_NE(cancel, nullptr);
                cancel->click();
                stopAnswer = kStoppedBuild;
            }
        };
        QTimer::singleShot(5, press);
        uint32_t status = 0;
        {
            Watchdog watchdog("The build after Stop", 60);
            status = checkedBuild(compiler);
        }
        ASSERT_TRUE(pressed) << buildLog().toStdString();
        // What the user waits for: from the press until the build has ended and its sheet is gone.
        std::printf("[ stop ] %s, %s: the build ended %lld ms after the press\n", name(c.moment),
                    c.press == Press::StopCall ? "stop()" : "Cancel", static_cast<long long>(sincePress.elapsed()));
        EXPECT_EQ(status, kStoppedBuild) << buildLog().toStdString();
        EXPECT_EQ(stopAnswer, kStoppedBuild);
        EXPECT_EQ(compiler.getStatus(), 4u);

        const auto after = folderSnapshot(target.path());
        EXPECT_EQ(after.keys(), earlier.keys()) << entries(target.path() + QStringLiteral("/VIDEO_TS")).join(QLatin1Char(' ')).toStdString();
        for (const QString& file : earlier.keys())
            EXPECT_TRUE(after.value(file) == earlier.value(file)) << file.toStdString() << " changed";
        EXPECT_EQ(tracks.getTrackFirstVideoAsset(track), asset);
        EXPECT_EQ(tracks.getTrackMarkerArray(track), markers);
        endTurn();
        last = std::move(f);
        lastTrack = track;
    }

    // The last project, stopped as its tables were written, builds whole afterwards: ffprobe reads its
    // seconds of MPEG-2 video.
    log->clear();
    DVDCompilerInterface compiler;
    compiler.setParentWindow(&window);
    compiler.initWithParams(std::make_shared<DVDProjectCompileSource>(last->project), target.path(), false, false,
                            nullptr);
    ASSERT_EQ(checkedBuild(compiler), 0u) << buildLog().toStdString();
    EXPECT_TRUE(isValidOID(DVDTrackInterface(*last->project).getTrackFirstVideoAsset(lastTrack)));
    const ToolRun probed = runMerged(QStringLiteral("ffprobe"),
                                     {"-v", "error", "-show_entries", "stream=codec_name:format=duration", "-of",
                                      "default=nw=1", target.filePath(QStringLiteral("VIDEO_TS/VTS_01_1.VOB"))});
    ASSERT_EQ(probed.exitCode, 0) << probed.output.toStdString();
    EXPECT_TRUE(probed.output.contains(QStringLiteral("codec_name=mpeg2video"))) << probed.output.toStdString();
    const QRegularExpressionMatch duration = QRegularExpression(QStringLiteral("duration=([\\d.]+)")).match(probed.output);
    ASSERT_TRUE(duration.hasMatch()) << probed.output.toStdString();
    EXPECT_NEAR(duration.captured(1).toDouble(), double(kShortSeconds), 0.6);
    endTurn();
}

// Stop pressed as the build sends each kind of line of its log, from the first to the last, by
// stop() and by Cancel in turn: every press returns. Until the disc is in place the build takes the
// stop and leaves the earlier build and the project as they were; from then on every press is
// refused and the build ends whole.
TEST_F(OpenProjectStopAtEachLine, StopAtEachLineOfTheLogReturnsAndKeepsTheEarlierBuildUntilTheDiscIsInPlace)
{
    RunningEncoderServers servers;
    ASSERT_TRUE(servers.started());
    DiscFixture f;
    const DVDOID track = makeTrack(*f.project, QStringLiteral("short.mov"), 4);
    ASSERT_FALSE(HasFatalFailure());
    DVDTrackInterface tracks(*f.project);
    const DVDOID asset = tracks.getTrackFirstVideoAsset(track);
    const std::vector<DVDOID> markers = tracks.getTrackMarkerArray(track);

    // The first build encodes the movie; the second, into a folder of its own, is what each press
    // interrupts, and its lines are the moments.
    std::vector<uint32_t> moments;
    for (int pass = 0; pass < 2; ++pass) {
        QTemporaryDir scratch;
        HoldingCompiler compiler(0);
        compiler.setParentWindow(&window);
        compiler.initWithParams(std::make_shared<DVDProjectCompileSource>(f.project), scratch.path(), false, false,
                                nullptr);
        Watchdog watchdog("A whole build", 300);
        ASSERT_EQ(checkedBuild(compiler), 0u) << buildLog().toStdString();
        if (pass == 1)
            for (const uint32_t code : compiler.holding()->codes())
                if (std::find(moments.begin(), moments.end(), code) == moments.end())
                    moments.push_back(code);
        endTurn();
    }
    ASSERT_GE(moments.size(), 5u);

    int taken = 0, refused = 0;
    for (size_t i = 0; i < moments.size(); ++i) {
        const uint32_t code = moments[i];
        const bool byCancel = i % 2 == 1;
        SCOPED_TRACE(QStringLiteral("line 0x%1, %2").arg(code, 8, 16, QLatin1Char('0')).arg(byCancel ? "Cancel" : "stop()").toStdString());
        log->clear();
        QTemporaryDir folder;
        buildEarlier(folder.path());
        ASSERT_FALSE(HasFatalFailure());
        const auto earlier = folderSnapshot(folder.path());

        HoldingCompiler compiler(code);
        compiler.setParentWindow(&window);
        compiler.initWithParams(std::make_shared<DVDProjectCompileSource>(f.project), folder.path(), false, false,
                                nullptr);
        bool pressed = false;
        bool stoppable = false;
        std::function<void()> press = [&] {
            HoldingController* controller = compiler.holding();
            if (!compiler.progressSheet() || !controller || !controller->reached()) {
                QTimer::singleShot(5, press);
                return;
            }
            pressed = true;
            stoppable = controller->Stoppable();
            controller->pressing();
            Watchdog watchdog("Stop", 60);
            if (!byCancel) {
                compiler.stop();
            } else {
                QPushButton* cancel = compiler.progressSheet()->findChild<QPushButton*>();
                ASSERT_NE(cancel, nullptr);
                if (cancel->isEnabled())
                    cancel->click();
                else
                    compiler.progressSheet()->cancelProgress(); // a click just before the button went
            }
        };
        QTimer::singleShot(5, press);
        uint32_t status = 0;
        {
            Watchdog watchdog("The build after Stop", 60);
            status = checkedBuild(compiler);
        }
        ASSERT_TRUE(pressed) << buildLog().toStdString();
        if (stoppable) {
            ++taken;
            EXPECT_EQ(refused, 0) << "a stop was taken after one was refused";
            EXPECT_EQ(status, kStoppedBuild) << buildLog().toStdString();
            EXPECT_EQ(compiler.getStatus(), 4u);
            const auto after = folderSnapshot(folder.path());
            EXPECT_EQ(after.keys(), earlier.keys());
            for (const QString& file : earlier.keys())
                EXPECT_TRUE(after.value(file) == earlier.value(file)) << file.toStdString() << " changed";
        } else {
            ++refused;
            EXPECT_EQ(status, 0u) << buildLog().toStdString();
            EXPECT_EQ(compiler.getStatus(), 2u);
            EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("VIDEO_TS/VTS_01_1.VOB"))));
        }
        EXPECT_EQ(tracks.getTrackFirstVideoAsset(track), asset);
        EXPECT_EQ(tracks.getTrackMarkerArray(track), markers);
        endTurn();
    }
    std::printf("[ stop ] %zu kinds of log line: the stop taken at %d, refused at %d\n", moments.size(), taken, refused);
    EXPECT_GT(taken, 0);
}

// The video encoder server stopped (SIGSTOP) in the middle of a build's encode: once it has said
// nothing for the stall limit, the build fails, its log names the stalled server, and the watcher
// starts a new server.
TEST_F(OpenProjectStopStalledServer, AStoppedEncoderServerFailsTheBuildNamingIt)
{
    RunningEncoderServers servers;
    ASSERT_TRUE(servers.started());
    ServerManager::Timing& timing = ServerManager::Timing::current();
    const double oldLimit = timing.stallLimit;
    DiscFixture f;
    const DVDOID track = makeTrack(*f.project, QStringLiteral("stalled.mov"));
    ASSERT_FALSE(HasFatalFailure());
    const DVDOID asset = DVDTrackInterface(*f.project).getTrackFirstVideoAsset(track);
    auto* movie = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(*f.project).getDataObject(asset));
    ASSERT_NE(movie, nullptr);

    DVDCompilerInterface compiler;
    compiler.setParentWindow(&window);
    compiler.initWithParams(std::make_shared<DVDProjectCompileSource>(f.project), target.path(), false, false,
                            nullptr);
    pid_t stopped = 0;
    std::function<void()> stopServer = [&] {
        if (!compiler.progressSheet() || !movie->getIsAssetEncodingInProgress() || movie->getPercentEncoded() == 0) {
            QTimer::singleShot(5, stopServer);
            return;
        }
        stopped = ServerManager::encoderServerPID();
        ASSERT_GT(stopped, 0);
        // The short limit from the stop on: a server slowed by a loaded machine before it is not the
        // stall this case makes.
        timing.stallLimit = 3;
        ASSERT_EQ(::kill(stopped, SIGSTOP), 0);
    };
    QTimer::singleShot(5, stopServer);
    uint32_t status = 0;
    {
        Watchdog watchdog("A build whose encoder server was stopped", 180);
        status = checkedBuild(compiler);
    }
    ASSERT_GT(stopped, 0) << buildLog().toStdString();
    // However it ended, the stopped server goes on or goes.
    ::kill(stopped, SIGCONT);
    timing.stallLimit = oldLimit;

    EXPECT_NE(status, 0u) << buildLog().toStdString();
    EXPECT_NE(status, kStoppedBuild) << buildLog().toStdString();
    EXPECT_EQ(compiler.getStatus(), 5u);
    const QRegularExpression stall(
        QStringLiteral("^The encoder server VEZI_EncoderServer \\(process %1\\) made no progress for (\\d+) seconds while "
                       "encoding \"stalled\\.mov\"")
            .arg(stopped));
    const QStringList lines = log->texts();
    const auto named = std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return stall.match(l).hasMatch(); });
    ASSERT_NE(named, lines.end()) << buildLog().toStdString();
    EXPECT_GE(stall.match(*named).captured(1).toInt(), 3);
    EXPECT_FALSE(lines.contains(messageText(0x41030007))) << buildLog().toStdString();
    EXPECT_FALSE(QFileInfo::exists(target.filePath(QStringLiteral("VIDEO_TS/VTS_01_1.VOB"))));

    // The stalled server was ended, and the watcher has started another.
    QElapsedTimer waited;
    waited.start();
    while (!(ServerManager::encoderServerPID() != stopped && ServerManager::_isEncoderServerRunning()) &&
           waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_NE(ServerManager::encoderServerPID(), stopped);
    EXPECT_TRUE(ServerManager::_isEncoderServerRunning());
    endTurn();
}
