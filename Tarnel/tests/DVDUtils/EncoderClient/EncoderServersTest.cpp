// The real encoder server programs: started at launch, they encode a project's ffmpeg-made movie to
// an MPEG-2 stream and its sound to an AIFF file that ffprobe reads; a video server killed in the
// middle of an encode is started again by the watcher, and the encode then continues its partial
// output; at termination both quit by themselves.
#include "../EncodingBridge/EncodingFixtures.h"
#include "../../DataObjects/DiscTestSupport.h"
#include "EncoderTestSupport.h"
#include "../../../servers/EncoderServer.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/EncoderClient/AIFFEncoderManager.h"
#include "DVDUtils/EncoderClient/MPEGEncoderManager.h"
#include "DVDUtils/EncodingBridge/OutputFileWrapper.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDVimoAudioAsset.h"

#include <QJsonArray>
#include <csignal>
#include <future>
#include <vector>
#include <unistd.h>

using namespace EncodingFixtures;
using namespace encoder_test;

class EncoderServers : public FixtureSuite<EncoderServers> {
public:
    static bool makeFixtures()
    {
        return ffmpeg(lavfi("testsrc=s=176x120:r=30000/1001:d=3") + QStringList{"-c:v", "mpeg4", path("clip.mov")}) &&
               ffmpeg(lavfi("testsrc=s=176x120:r=30000/1001:d=6") + QStringList{"-c:v", "mpeg4", path("long.mov")}) &&
               ffmpeg(lavfi("sine=f=440:r=48000:d=2") + QStringList{"-c:a", "pcm_s16le", path("tone.wav")});
    }

protected:
    void SetUp() override
    {
        FixtureSuite::SetUp();
        if (ServerManager::serverProgramPath(ServerManager::gEncoderServerName).isEmpty() ||
            ServerManager::serverProgramPath(ServerManager::gAEncoderServerName).isEmpty())
            GTEST_SKIP() << "the server programs are not beside the test binary";
        m_oldMode = VEZIUserPreferences().getEncodingMode();
        VEZIUserPreferences().setEncodingMode(0);
        ServerManager::Timing& t = ServerManager::Timing::current();
        t.encodeReplyTimeout = 300;
        t.watcherPeriod = 4;
        // The servers must quit by themselves: however long that takes on a loaded machine (a sanitizer
        // build's exit takes 0.6 to 2.2 s under load), the wait ends when they have gone.
        t.serverQuitPoll = 60;
    }
    void TearDown() override
    {
        if (!IsSkipped())
            VEZIUserPreferences().setEncodingMode(m_oldMode);
    }
    static void send(int32_t type, uint32_t serial, const DVDAsset& asset)
    {
        auto message = DVDMessage::createDVDMessage(type, 0, DVDMakeOID(0, kDVDApplicationDispatcherGroup, serial));
        message->appendUInt64Value(asset.getID());
        message->appendUInt32Value(DVDOIDProjectPart(asset.getID()));
        DVDMessageDispatcher::sharedInstance()->sendMessage(message.get());
    }
    std::shared_ptr<TestMovieAsset> movie(DiscFixture& disc, const QString& file, const QString& out)
    {
        auto asset = TestMovieAsset::make(disc.project.get(), disc.disk, path(file));
        if (asset) {
            asset->settings.width = 352;
            asset->settings.height = 240;
            asset->settings.bitRate = 2000000;
            asset->setAssetEncodedPath(QDir(sandbox.path()).filePath(out));
        }
        return asset;
    }

    TestApplication app;
    PortSandbox sandbox;
    int32_t m_oldMode = 1;
};

TEST_F(EncoderServers, EncodeInTheBackgroundAndSurviveAKilledServer)
{
    DiscFixture disc;
    ASSERT_EQ(ServerManager::_launchServers(), ServerManager::eLaunchOK);
    const pid_t firstVideo = ServerManager::encoderServerPID();
    ASSERT_GT(firstVideo, 0);
    ASSERT_GT(ServerManager::audioEncoderServerPID(), 0);
    ASSERT_TRUE(pumpUntil([] {
        return Platform::LocalMessagePort::isNameHeld(ServerMessages::kEncoderServerPortName) &&
               Platform::LocalMessagePort::isNameHeld(ServerMessages::kAudioEncoderServerPortName);
    }));
    // A second application cannot take the client port.
    bool taken = false;
    Platform::LocalMessagePort second;
    EXPECT_FALSE(second.create(ServerMessages::kClientPortName, nullptr, &taken));
    EXPECT_TRUE(taken);

    auto video = movie(disc, "clip.mov", "clip.m2v");
    ASSERT_TRUE(video);
    auto sound = std::dynamic_pointer_cast<DVDVimoAudioAsset>(DVDVimoAudioAsset::createAsset(
        disc.project.get(), "sound", disc.disk, path("tone.wav"), DVDAudioAsset::formatStringForAssetType(12), 12));
    ASSERT_TRUE(sound);
    sound->setAssetEncodedPath(QDir(sandbox.path()).filePath("tone.aiff"));

    send(eMESSAGE_MPEGSERVER_VIMOVIDEO_FILE, kDVDMPEGEncoderManagerSerial, *video);
    send(eMESSAGE_AIFFSERVER_ENCODE_VIMOAUDIO_FILE, kDVDAIFFEncoderManagerSerial, *sound);
    EXPECT_TRUE(video->getIsAssetEncodingInProgress());
    ASSERT_TRUE(pumpUntil([&] { return !video->finished.empty() && sound->getAssetIsEncoded(); }, 240000))
        << video->getDVDAssetError() << " " << sound->getDVDAssetError();
    EXPECT_TRUE(video->getAssetIsEncoded());
    EXPECT_EQ(video->getPercentEncoded(), 100u);
    const QJsonObject m2v = probe(video->getAssetEncodedPath());
    ASSERT_FALSE(m2v.isEmpty());
    const QJsonObject v = m2v["streams"].toArray()[0].toObject();
    EXPECT_EQ(v["codec_name"].toString(), "mpeg2video");
    EXPECT_EQ(v["width"].toInt(), 352);
    EXPECT_EQ(v["nb_read_packets"].toString().toInt(), 90);
    const QJsonObject aiff = probe(sound->getAssetEncodedPath());
    const QJsonObject a = aiff["streams"].toArray()[0].toObject();
    EXPECT_EQ(a["codec_name"].toString(), "pcm_s16be");
    EXPECT_EQ(a["sample_rate"].toString(), "48000");
    EXPECT_TRUE(sound->getEncodedAsset());

    // Kill the video server in the middle of an encode: the encode fails, the watcher starts the
    // server again, and asking again continues the partial stream.
    auto longer = movie(disc, "long.mov", "long.m2v");
    ASSERT_TRUE(longer);
    send(eMESSAGE_MPEGSERVER_VIMOVIDEO_FILE, kDVDMPEGEncoderManagerSerial, *longer);
    ASSERT_TRUE(pumpUntil([&] { return longer->getPercentEncoded() >= 30; }, 240000));
    ::kill(firstVideo, SIGKILL);
    ASSERT_TRUE(pumpUntil([&] { return !longer->finished.empty(); }, 60000));
    EXPECT_FALSE(longer->getAssetIsEncoded());
    EXPECT_FALSE(longer->getIsAssetEncodingInProgress());
    // The watcher starts the server again by itself (no request asks for it).
    ASSERT_TRUE(pumpUntil([&] {
        return ServerManager::encoderServerPID() != firstVideo && ServerManager::_isEncoderServerRunning() &&
               Platform::LocalMessagePort::isNameHeld(ServerMessages::kEncoderServerPortName);
    }, 60000));
    EncodingParams params = StandardMovieEncodingParams(true);
    params.width = 352;
    params.height = 240;
    params.bitRate = 2000000;
    const uint32_t resumedAt = COutputFileWrapper::getPercentEncoded(longer->getAssetFileName(),
                                                                      longer->getAssetEncodedPath(), &params);
    EXPECT_GT(resumedAt, 0u);
    send(eMESSAGE_MPEGSERVER_VIMOVIDEO_FILE, kDVDMPEGEncoderManagerSerial, *longer);
    ASSERT_TRUE(pumpUntil([&] { return longer->finished.size() == 2; }, 240000));
    EXPECT_TRUE(longer->getAssetIsEncoded());
    const QJsonObject resumed = probe(longer->getAssetEncodedPath());
    EXPECT_EQ(resumed["streams"].toArray()[0].toObject()["nb_read_packets"].toString().toInt(), 180);

    EXPECT_TRUE(ServerManager::_terminateServers());
    EXPECT_FALSE(ServerManager::encoderManager());
    EXPECT_FALSE(Platform::LocalMessagePort::isNameHeld(ServerMessages::kClientPortName));
}

// A stop travels to the video server on a connection of its own and may be read before the encode
// message it is meant for, or after that encode has ended and the asset's next one has begun. Naming
// its encode by number, it acts on that encode alone, whenever it arrives.
TEST_F(EncoderServers, AStopActsOnTheEncodeItNamesWhenItArrives)
{
    ASSERT_EQ(ServerManager::_launchServers(), ServerManager::eLaunchOK);
    ASSERT_TRUE(pumpUntil([] { return Platform::LocalMessagePort::isNameHeld(ServerMessages::kEncoderServerPortName); }));
    constexpr uint64_t kAsset = 0x10001000001BCull;
    ServerMessages::MovieEncodeRequest request;
    request.assetID = kAsset;
    request.params = StandardMovieEncodingParams(true);
    request.params.width = 352;
    request.params.height = 240;
    request.params.bitRate = 2000000;
    request.inPath = path("long.mov");
    const auto encode = [&](const QString& out, uint64_t number) {
        request.outPath = QDir(sandbox.path()).filePath(out);
        QByteArray message = ServerMessages::buildMovieEncodeRequest(request);
        QByteArray reply;
        bool answered = false;
        const int32_t sent = ServerManager::sendDVDServerRequest(message, message.size(), ServerMessages::kEncoderServerPortName,
                                                                 eSERVER_ENCODE, 30, 300, &reply, &answered, number);
        const std::optional<int16_t> status = ServerMessages::parseEncodeReply(reply);
        return sent == 0 && answered && status ? int32_t(*status) : int32_t(-100000 + sent);
    };
    const auto stop = [](uint64_t number) {
        QByteArray command = ServerMessages::buildAssetCommandRequest(kAsset, number);
        // Answered once the server has taken it in.
        return ServerManager::sendDVDServerRequest(command, command.size(), ServerMessages::kEncoderServerPortName,
                                                   eSERVER_STOP, 30, 30);
    };
    const auto started = [&](const QString& out) {
        return pumpUntil([&] { return QFileInfo(QDir(sandbox.path()).filePath(out)).size() > 0; }, 240000);
    };

    // The stop comes first: the encode it names ends as it begins, and codes nothing.
    const uint64_t first = ServerManager::newRequestNumber();
    ASSERT_EQ(stop(first), 0);
    EXPECT_EQ(encode("first.m2v", first), -128);
    EXPECT_FALSE(QFileInfo::exists(QDir(sandbox.path()).filePath("first.m2v")));

    // A stop of that encode, late, meets the asset's next encode running: that one goes on to its end.
    const uint64_t second = ServerManager::newRequestNumber();
    std::future<int32_t> running = std::async(std::launch::async, [&] { return encode("second.m2v", second); });
    ASSERT_TRUE(started("second.m2v"));
    EXPECT_EQ(stop(first), 0);
    EXPECT_EQ(running.get(), 0);
    EXPECT_EQ(probe(QDir(sandbox.path()).filePath("second.m2v"))["streams"].toArray()[0].toObject()["nb_read_packets"]
                  .toString().toInt(), 180);

    EXPECT_TRUE(ServerManager::_terminateServers());
}

// A request sent while its server is starting (started and not listening yet, or being started
// again by the watcher) waits for the port within its send time-out; with no server on its way it
// fails at once. Stand-ins start the real servers only once a gate file exists, so the port opens
// when the test says and never before the request has found it missing.
TEST_F(EncoderServers, ARequestWaitsForAServerThatIsStarting)
{
    ServerManager::Timing& t = ServerManager::Timing::current();
    t.watcherPeriod = 3600; // the test plays the watcher's relaunch itself
    QTemporaryDir programs;
    const QString gate = QDir(programs.path()).filePath("open");
    for (const QString& name : {ServerManager::gEncoderServerName, ServerManager::gAEncoderServerName}) {
        const QString real = ServerManager::serverProgramPath(name);
        QFile f(QDir(programs.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nwhile [ ! -e '" + QFile::encodeName(gate) + "' ]; do sleep 0.02; done\nexec '" +
                QFile::encodeName(real) + "' \"$@\"\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ServerManager::setServerProgramFolder(programs.path());
    struct Restore {
        ~Restore() { ServerManager::setServerProgramFolder(QString()); }
    } restore;
    const auto openGate = [&] {
        QFile f(gate);
        return f.open(QIODevice::WriteOnly);
    };
    // A stop without an encode to act on: answered as soon as the server reads it.
    const auto stop = [](const QString& port) {
        QByteArray command = ServerMessages::buildAssetCommandRequest(0x10001000001BCull);
        return ServerManager::sendDVDServerRequest(command, command.size(), port, eSERVER_STOP, 300, 300);
    };
    const QString ports[] = {ServerMessages::kEncoderServerPortName, ServerMessages::kAudioEncoderServerPortName};

    ASSERT_EQ(ServerManager::_launchServers(), ServerManager::eLaunchOK);
    ASSERT_TRUE(ServerManager::_isEncoderServerRunning());
    ASSERT_TRUE(ServerManager::_isAEncoderServerRunning());
    uint64_t waits = ServerManager::portWaitCount();
    std::vector<std::future<int32_t>> sent;
    for (const QString& port : ports)
        sent.push_back(std::async(std::launch::async, [&stop, port] { return stop(port); }));
    // Both requests have found no port and wait for it.
    ASSERT_TRUE(pumpUntil([&] { return ServerManager::portWaitCount() == waits + 2; }, 240000));
    for (const QString& port : ports)
        EXPECT_FALSE(Platform::LocalMessagePort::isNameHeld(port));
    ASSERT_TRUE(openGate());
    for (auto& f : sent)
        EXPECT_EQ(f.get(), 0);

    // The video server ends: with no relaunch asked for, a request fails at once without waiting.
    ASSERT_TRUE(QFile::remove(gate));
    const pid_t first = ServerManager::encoderServerPID();
    ::kill(first, SIGKILL);
    // Its threads may still hold the port a moment after the process counts as ended.
    ASSERT_TRUE(pumpUntil([] {
        return !ServerManager::_isEncoderServerRunning() &&
               !Platform::LocalMessagePort::isNameHeld(ServerMessages::kEncoderServerPortName);
    }, 240000));
    waits = ServerManager::portWaitCount();
    EXPECT_EQ(stop(ports[0]), -1);
    EXPECT_EQ(ServerManager::portWaitCount(), waits);

    // The watcher has asked for a relaunch: a request waits through it until the new server listens.
    ASSERT_TRUE(ServerManager::_markEncoderServerRelaunching());
    EXPECT_FALSE(ServerManager::_markEncoderServerRelaunching()) << "one relaunch at a time";
    std::future<int32_t> during = std::async(std::launch::async, [&stop, &ports] { return stop(ports[0]); });
    ASSERT_TRUE(pumpUntil([&] { return ServerManager::portWaitCount() == waits + 1; }, 240000));
    ServerManager::_launchEncoderServer();
    EXPECT_NE(ServerManager::encoderServerPID(), first);
    EXPECT_TRUE(ServerManager::_isEncoderServerRunning());
    ASSERT_TRUE(openGate());
    EXPECT_EQ(during.get(), 0);

    // No server at all: at once, for both.
    EXPECT_TRUE(ServerManager::_terminateServers());
    waits = ServerManager::portWaitCount();
    for (const QString& port : ports)
        EXPECT_EQ(stop(port), -1) << port.toStdString();
    EXPECT_EQ(ServerManager::portWaitCount(), waits);
}

// The server's record of its encode: a numbered stop or cancel reaches the encode it names while it
// runs, or as it begins when it came first, and no other; one without a number reaches the asset's
// running encode.
TEST(EncoderServerJob, StopsReachTheEncodeTheyName)
{
    using namespace EncoderServer;
    constexpr uint64_t kAsset = 7;
    Job job;
    job.begin(5);
    job.assetID = kAsset;
    job.running = true;
    job.interruptEncode(kAsset, 4, eStop); // an encode that is over
    EXPECT_EQ(job.interrupt, eRun);
    job.interruptEncode(kAsset, 5, eCancel);
    EXPECT_EQ(job.interrupt, eCancel);
    job.running = false;
    job.end();

    job.interruptEncode(kAsset, 9, eStop); // before its encode
    job.interruptEncode(kAsset, 8, eCancel);
    job.begin(6);
    EXPECT_EQ(job.interrupt, eRun);
    job.end();
    job.begin(9);
    EXPECT_EQ(job.interrupt, eStop);
    job.end();
    job.begin(9); // taken once
    EXPECT_EQ(job.interrupt, eRun);
    job.end();
    job.begin(8);
    EXPECT_EQ(job.interrupt, eCancel);
    job.end();

    // Without a number: the asset's running encode, and nothing when none runs.
    job.begin(0);
    job.interruptEncode(kAsset, 0, eStop);
    EXPECT_EQ(job.interrupt, eRun);
    job.assetID = kAsset;
    job.running = true;
    job.interruptEncode(kAsset + 1, 0, eStop);
    EXPECT_EQ(job.interrupt, eRun);
    job.interruptEncode(kAsset, 0, eStop);
    EXPECT_EQ(job.interrupt, eStop);
    job.end();
}

// Termination waits a while for each server to end by itself and terminates the one that does not.
// Stand-in programs that only live for a given time play the servers: one that ends well within its
// limit, or one that outlives it many times over, so that the machine's load decides nothing.
TEST(EncoderServerTermination, ServersThatEndLateAreTerminated)
{
    TestApplication app;
    PortSandbox sandbox;
    ServerManager::Timing& t = ServerManager::Timing::current();
    t.serverQuitPoll = 1;
    t.videoServerQuitPolls = 3; // the video server gets 3 s, the audio server 1 s
    struct Case {
        const char* videoLife;
        const char* audioLife;
        bool clean;
    } cases[] = {{"0.2", "0", true}, {"60", "0", false}, {"0", "60", false}};
    for (const Case& c : cases) {
        QTemporaryDir programs;
        auto write = [&](const QString& name, const char* life) {
            QFile f(QDir(programs.path()).filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("#!/bin/sh\nexec sleep ") + life + "\n");
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
        write(ServerManager::gEncoderServerName, c.videoLife);
        write(ServerManager::gAEncoderServerName, c.audioLife);
        ServerManager::setServerProgramFolder(programs.path());
        ASSERT_EQ(ServerManager::_launchServers(), ServerManager::eLaunchOK);
        EXPECT_TRUE(ServerManager::_wasEncoderServerLaunched());
        EXPECT_EQ(ServerManager::_terminateServers(), c.clean) << c.videoLife << " " << c.audioLife;
        EXPECT_FALSE(ServerManager::_isEncoderServerRunning());
        EXPECT_FALSE(ServerManager::_isAEncoderServerRunning());
    }
    ServerManager::setServerProgramFolder(QString());
}

// The application names itself to each server it starts, so that a server knows whom to outlive no
// matter when its application ends: stand-in programs write down the name they were given.
TEST(EncoderServerTermination, TheApplicationNamesItselfToTheServersItStarts)
{
    TestApplication app;
    PortSandbox sandbox;
    ServerManager::Timing::current().serverQuitPoll = 60;
    QTemporaryDir programs;
    for (const QString& name : {ServerManager::gEncoderServerName, ServerManager::gAEncoderServerName}) {
        QFile f(QDir(programs.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nprintf %s \"$VANTARO_SERVER_PARENT\" > \"$0.parent\"\nexec sleep 0.2\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ServerManager::setServerProgramFolder(programs.path());
    ASSERT_EQ(ServerManager::_launchServers(), ServerManager::eLaunchOK);
    EXPECT_TRUE(ServerManager::_terminateServers());
    ServerManager::setServerProgramFolder(QString());
    for (const QString& name : {ServerManager::gEncoderServerName, ServerManager::gAEncoderServerName}) {
        QFile named(QDir(programs.path()).filePath(name + QStringLiteral(".parent")));
        ASSERT_TRUE(named.open(QIODevice::ReadOnly)) << name.toStdString() << " did not run";
        EXPECT_EQ(named.readAll(), QByteArray::number(qint64(::getpid()))) << name.toStdString();
    }
}

// A server whose application ended before the server first looked at its parent still ends: here
// the starting shell is gone before the server program even runs, so its parent is already another
// process when it starts.
TEST(EncoderServerTermination, ServersEndWhenTheirApplicationEndedBeforeTheyStarted)
{
    TestApplication app;
    PortSandbox sandbox;
    for (const QString& name : {ServerManager::gEncoderServerName, ServerManager::gAEncoderServerName}) {
        const QString program = ServerManager::serverProgramPath(name);
        if (program.isEmpty())
            GTEST_SKIP() << "the server programs are not beside the test binary";
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"),
                     QStringLiteral("export VANTARO_SERVER_PARENT=$$; (sleep 0.5; exec \"$0\") >/dev/null 2>&1 & "
                                    "echo $!"),
                     program});
        ASSERT_TRUE(shell.waitForFinished(10000));
        const qint64 pid = shell.readAllStandardOutput().trimmed().toLongLong();
        ASSERT_GT(pid, 1);
        // Ended means gone or a zombie of whoever adopted it.
        auto running = [pid] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                return false;
            const QByteArray line = stat.readAll();
            const qsizetype close = line.lastIndexOf(')');
            return close < 0 || close + 2 >= line.size() || (line[close + 2] != 'Z' && line[close + 2] != 'X');
        };
        // The servers look every 3 s; sanitizer builds start slowly.
        QElapsedTimer waited;
        waited.start();
        while (running() && waited.elapsed() < 30000)
            QThread::msleep(100);
        const bool stillRunning = running();
        if (stillRunning)
            ::kill(pid_t(pid), SIGKILL);
        EXPECT_FALSE(stillRunning) << name.toStdString() << " outlived its application";
    }
}
