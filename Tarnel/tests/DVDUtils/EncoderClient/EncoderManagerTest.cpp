// The background encoding managers driven with movie-file assets over ffmpeg-made movies and a fake
// encoder server on the real port transport: priority order and pre-emption, the back-off counter and
// the encoding mode, stop and cancel, the outcome of each kind of reply, progress through the client
// port, and a closing project.
#include "../EncodingBridge/EncodingFixtures.h"
#include "../../DataObjects/DiscTestSupport.h"
#include "EncoderTestSupport.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/EncoderClient/AIFFEncoderManager.h"
#include "DVDUtils/EncoderClient/MPEGEncoderManager.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDAssetScheduler.h"
#include "DataObjects/DVDEncodedMaterial.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVimoAudioAsset.h"
#include "DataObjects/QAVAssetPerformanceRecorder.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"

#include <unistd.h>

using namespace EncodingFixtures;
using namespace encoder_test;

class EncoderManagers : public FixtureSuite<EncoderManagers> {
public:
    static bool makeFixtures()
    {
        return ffmpeg(lavfi("testsrc=s=176x120:r=30000/1001:d=1") +
                      QStringList{"-c:v", "mpeg4", path("clip.mov")}) &&
               ffmpeg(lavfi("sine=f=440:r=48000:d=1") + QStringList{"-c:a", "pcm_s16le", path("tone.wav")});
    }

protected:
    void SetUp() override
    {
        FixtureSuite::SetUp();
        m_oldMode = VEZIUserPreferences().getEncodingMode();
        VEZIUserPreferences().setEncodingMode(0);
    }
    void TearDown() override { VEZIUserPreferences().setEncodingMode(m_oldMode); }

    // A movie asset in the disc's main asset folder.
    std::shared_ptr<TestMovieAsset> movie(DiscFixture& disc, int32_t priority)
    {
        auto* top = dynamic_cast<DVDAssetArray*>(disc.project->getDVDAssetArray());
        auto* folder = top ? dynamic_cast<DVDAssetArray*>(top->getMainAssetArray()) : nullptr;
        if (!folder)
            return nullptr;
        auto asset = TestMovieAsset::make(disc.project.get(), folder, path("clip.mov"));
        if (asset) {
            folder->appendChild(asset);
            asset->setParsingPriority(priority);
            asset->setAssetEncodedPath(QDir(sandbox.path()).filePath(QStringLiteral("clip%1.m2v").arg(++m_outputs)));
        }
        return asset;
    }
    static bool send(int32_t type, const std::vector<std::pair<int32_t, uint64_t>>& values,
                     uint32_t manager = kDVDMPEGEncoderManagerSerial)
    {
        auto message = DVDMessage::createDVDMessage(type, 0, DVDMakeOID(0, kDVDApplicationDispatcherGroup, manager));
        for (auto [kind, value] : values) {
            if (kind == eDATATYPE_UINT64)
                message->appendUInt64Value(value);
            else
                message->appendUInt32Value(uint32_t(value));
        }
        return DVDMessageDispatcher::sharedInstance()->sendMessage(message.get());
    }
    static bool requestEncode(const DVDAsset& asset)
    {
        return send(eMESSAGE_MPEGSERVER_VIMOVIDEO_FILE,
                    {{eDATATYPE_UINT64, asset.getID()}, {eDATATYPE_UINT32, DVDOIDProjectPart(asset.getID())}});
    }
    static std::shared_ptr<MPEGEncoderManager> startManager()
    {
        auto manager = std::make_shared<MPEGEncoderManager>();
        manager->init();
        return manager;
    }
    static std::vector<uint64_t> waiting(DVDEncoderManager& manager)
    {
        std::vector<uint64_t> ids;
        for (const auto& item : manager.queue().snapshot())
            ids.push_back(item->getIdentifier());
        return ids;
    }

    TestApplication app;
    PortSandbox sandbox;
    int32_t m_oldMode = 1;
    int m_outputs = 0;
};

TEST_F(EncoderManagers, UrgentRequestStopsTheRunningEncodeWhichWaitsAgain)
{
    DiscFixture disc;
    FakeServer server(ServerMessages::kEncoderServerPortName);
    ASSERT_TRUE(server.isValid());
    auto manager = startManager();
    auto a = movie(disc, 2), b = movie(disc, 0), c = movie(disc, 2);
    ASSERT_TRUE(a && b && c);

    EXPECT_TRUE(requestEncode(*a));
    ASSERT_TRUE(pumpUntil([&] { return server.waitingInEncode(); }));
    EXPECT_TRUE(a->getIsAssetEncodingInProgress());
    // As urgent as the running one: it waits, nothing is stopped.
    EXPECT_TRUE(requestEncode(*c));
    EXPECT_EQ(server.count(eSERVER_STOP), 0);
    // More urgent: the running encode is stopped and queued again behind everything as urgent.
    EXPECT_TRUE(requestEncode(*b));
    EXPECT_TRUE(pumpUntil([&] { return server.count(eSERVER_STOP) == 1; }));
    server.answerAtOnce(true);
    ASSERT_TRUE(pumpUntil([&] { return server.count(eSERVER_ENCODE) == 4 && a->getAssetIsEncoded(); }));
    ASSERT_TRUE(pumpUntil([&] { return a->finished.size() == 2 && b->getAssetIsEncoded() && c->getAssetIsEncoded(); }));
    EXPECT_EQ(server.encodedAssets(), (std::vector<uint64_t>{a->getID(), b->getID(), c->getID(), a->getID()}));

    // The stopped encode was told "not encoded" while it waited again, keeping its in-progress mark.
    EXPECT_FALSE(a->finished[0].value("isEncoded").toBool());
    EXPECT_FALSE(a->finished[0].contains("inProgress"));
    EXPECT_TRUE(a->finished[1].value("isEncoded").toBool());
    EXPECT_FALSE(a->getIsAssetEncodingInProgress());
    // The second run names the same output and parameter files, so it continues the first.
    const auto requests = server.received();
    std::vector<ServerMessages::MovieEncodeRequest> ofA;
    for (const auto& r : requests)
        if (r.id == eSERVER_ENCODE)
            if (auto parsed = ServerMessages::parseMovieEncodeRequest(r.data); parsed && parsed->assetID == a->getID())
                ofA.push_back(*parsed);
    ASSERT_EQ(ofA.size(), 2u);
    EXPECT_EQ(ofA[0].outPath, ofA[1].outPath);
    EXPECT_EQ(ofA[0].parPath, ofA[1].parPath);
    EXPECT_EQ(ofA[0].outPath, a->getAssetEncodedPath());
    EXPECT_EQ(ofA[0].params.width, 720u);
}

TEST_F(EncoderManagers, BackOffCounterAndEncodingModeGateNewRequests)
{
    DiscFixture disc;
    FakeServer server(ServerMessages::kEncoderServerPortName);
    auto manager = startManager();
    EXPECT_EQ(manager->blockNewRequestsCounter(), 0u);
    auto plain = movie(disc, 1), forced = movie(disc, 1);
    forced->setForceEncode(true);

    EXPECT_TRUE(send(eMESSAGE_MPEGSERVER_ACCEPT_REQUESTS_OFF, {}));
    EXPECT_TRUE(requestEncode(*plain));
    EXPECT_FALSE(plain->getIsAssetEncodingInProgress());
    EXPECT_TRUE(requestEncode(*forced));
    EXPECT_TRUE(forced->getIsAssetEncodingInProgress());
    ASSERT_TRUE(pumpUntil([&] { return server.waitingInEncode(); }));
    // Already in progress, already encoded, another class, malformed: no change, still answered YES.
    auto encoded = movie(disc, 1);
    encoded->setAssetIsEncoded(true);
    encoded->setForceEncode(true);
    EXPECT_TRUE(requestEncode(*forced));
    EXPECT_TRUE(requestEncode(*encoded));
    EXPECT_TRUE(send(eMESSAGE_MPEGSERVER_VIMOVIDEO_FILE, {{eDATATYPE_UINT64, disc.disk->getID()},
                                                          {eDATATYPE_UINT32, DVDOIDProjectPart(disc.disk->getID())}}));
    EXPECT_TRUE(send(eMESSAGE_MPEGSERVER_VIMOVIDEO_FILE, {{eDATATYPE_UINT64, plain->getID()}}));
    EXPECT_TRUE(send(eMESSAGE_MPEGSERVER_VIMOVIDEO_FILE, {{eDATATYPE_UINT64, plain->getID()}, {eDATATYPE_UINT32, 0}}));
    EXPECT_EQ(manager->queue().count(), 0u);

    EXPECT_TRUE(send(eMESSAGE_MPEGSERVER_ACCEPT_REQUESTS_ON, {}));
    EXPECT_TRUE(send(eMESSAGE_MPEGSERVER_ACCEPT_REQUESTS_ON, {})); // never below 0
    EXPECT_EQ(manager->blockNewRequestsCounter(), 0u);
    EXPECT_TRUE(requestEncode(*plain));
    EXPECT_EQ(waiting(*manager), std::vector<uint64_t>{plain->getID()});

    // Mode 1 raises the counter once and drops what waits; back to 0 lowers it.
    VEZIUserPreferences().setEncodingMode(1);
    EXPECT_EQ(manager->blockNewRequestsCounter(), 1u);
    EXPECT_EQ(manager->queue().count(), 0u);
    EXPECT_FALSE(plain->getIsAssetEncodingInProgress());
    VEZIUserPreferences().setEncodingMode(1);
    EXPECT_EQ(manager->blockNewRequestsCounter(), 1u);
    VEZIUserPreferences().setEncodingMode(0);
    EXPECT_EQ(manager->blockNewRequestsCounter(), 0u);
    server.answerAtOnce(true);
    ASSERT_TRUE(pumpUntil([&] { return !forced->getIsAssetEncodingInProgress(); }));

    // A manager made while the mode is 1 starts blocked.
    manager.reset();
    VEZIUserPreferences().setEncodingMode(1);
    auto blocked = startManager();
    EXPECT_EQ(blocked->blockNewRequestsCounter(), 1u);
    EXPECT_EQ(blocked->previousEncodingMode(), 1);
}

TEST_F(EncoderManagers, StopAndCancelActOnTheRunningOrTheWaitingRequest)
{
    DiscFixture disc;
    FakeServer server(ServerMessages::kEncoderServerPortName);
    auto manager = startManager();
    auto running = movie(disc, 0), waitingAsset = movie(disc, 1), other = movie(disc, 2);
    ASSERT_TRUE(requestEncode(*running));
    ASSERT_TRUE(pumpUntil([&] { return server.waitingInEncode(); }));
    ASSERT_TRUE(requestEncode(*waitingAsset));
    // A second request for the same asset, as a re-queued stop leaves one.
    manager->queueRequest(std::make_shared<DVDEncodedMaterial>(waitingAsset->getAssetFileName(),
                                                               waitingAsset->getAssetEncodedPath(),
                                                               waitingAsset->getID(), disc.project.get(), 2));
    ASSERT_TRUE(requestEncode(*other));
    ASSERT_EQ(waiting(*manager), (std::vector<uint64_t>{waitingAsset->getID(), waitingAsset->getID(), other->getID()}));

    // Stopping a waiting asset removes every request of it.
    EXPECT_TRUE(send(eMESSAGE_MPEGSERVER_STOPENCODING, {{eDATATYPE_UINT64, waitingAsset->getID()}}));
    EXPECT_EQ(waiting(*manager), std::vector<uint64_t>{other->getID()});
    EXPECT_EQ(server.count(eSERVER_STOP), 0);
    // Asked for again, as the asset does once it is no longer in progress.
    waitingAsset->setIsAssetEncodingInProgress(false);
    ASSERT_TRUE(requestEncode(*waitingAsset));
    ASSERT_EQ(waiting(*manager), (std::vector<uint64_t>{waitingAsset->getID(), other->getID()}));
    // An all-ones id is ignored.
    EXPECT_TRUE(send(eMESSAGE_MPEGSERVER_STOPENCODING, {{eDATATYPE_UINT64, ~0ull}}));
    EXPECT_EQ(manager->queue().count(), 2u);

    // Cancelling a waiting asset removes it and deletes its encoded file.
    QFile partial(other->getAssetEncodedPath());
    ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
    partial.write("partial");
    partial.close();
    // With the side file the encoder writes as it makes the stream, which marks it as the program's.
    QFile side(other->getAssetEncodedPath() + QStringLiteral(".rsrc"));
    ASSERT_TRUE(side.open(QIODevice::WriteOnly));
    side.write("type and creator");
    side.close();
    EXPECT_TRUE(send(eMESSAGE_MPEGSERVER_CANCELENCODING,
                     {{eDATATYPE_UINT64, other->getID()}, {eDATATYPE_UINT32, DVDOIDProjectPart(other->getID())}}));
    EXPECT_FALSE(QFile::exists(other->getAssetEncodedPath()));
    EXPECT_EQ(waiting(*manager), std::vector<uint64_t>{waitingAsset->getID()});

    // Cancelling the running asset goes to the server, which answers the encode as cancelled.
    EXPECT_TRUE(send(eMESSAGE_MPEGSERVER_CANCELENCODING,
                     {{eDATATYPE_UINT64, running->getID()}, {eDATATYPE_UINT32, DVDOIDProjectPart(running->getID())}}));
    EXPECT_TRUE(pumpUntil([&] { return server.count(eSERVER_CANCEL) == 1; }));
    ASSERT_TRUE(pumpUntil([&] { return !running->finished.empty(); }));
    EXPECT_FALSE(running->getAssetIsEncoded());
    EXPECT_FALSE(running->getIsAssetEncodingInProgress());

    // Stopping the one that now runs goes to the server too.
    ASSERT_TRUE(pumpUntil([&] { return server.waitingInEncode(); }));
    EXPECT_TRUE(send(eMESSAGE_MPEGSERVER_STOPENCODING, {{eDATATYPE_UINT64, waitingAsset->getID()}}));
    EXPECT_TRUE(pumpUntil([&] { return server.count(eSERVER_STOP) == 1; }));
    ASSERT_TRUE(pumpUntil([&] { return !waitingAsset->finished.empty(); }));
    EXPECT_FALSE(waitingAsset->getAssetIsEncoded());
    // Another asset (or none) running: waitForStoppedAsset does not wait.
    EXPECT_FALSE(manager->waitForStoppedAsset(running->getID()));
}

// A stop of the asset whose encode runs ends all of its encoding: a request of it waiting again (put
// back when a more urgent one stopped it) goes too, and a more urgent request arriving before the
// stopped encode has ended does not put it back. Nothing of the asset is encoded after its stop.
TEST_F(EncoderManagers, AStoppedAssetIsNotEncodedAgainByARequestPutBack)
{
    DiscFixture disc;
    FakeServer server(ServerMessages::kEncoderServerPortName);
    auto manager = startManager();
    auto stopped = movie(disc, 2), urgent = movie(disc, 0), later = movie(disc, 0);
    ASSERT_TRUE(stopped && urgent && later);
    ASSERT_TRUE(requestEncode(*stopped));
    ASSERT_TRUE(pumpUntil([&] { return server.waitingInEncode(); }));
    // Its request waits again too, as a stop for a more urgent request leaves it.
    manager->queueRequest(std::make_shared<DVDEncodedMaterial>(stopped->getAssetFileName(), stopped->getAssetEncodedPath(),
                                                               stopped->getID(), disc.project.get(), 2));
    ASSERT_EQ(waiting(*manager), std::vector<uint64_t>{stopped->getID()});

    // The server takes its time to stop the encode.
    server.heedInterrupts(false);
    EXPECT_TRUE(send(eMESSAGE_MPEGSERVER_STOPENCODING, {{eDATATYPE_UINT64, stopped->getID()}}));
    EXPECT_TRUE(waiting(*manager).empty());
    EXPECT_TRUE(pumpUntil([&] { return server.count(eSERVER_STOP) == 1; }));
    // A more urgent request meanwhile: the stopped encode is neither put back nor stopped again.
    ASSERT_TRUE(requestEncode(*urgent));
    EXPECT_EQ(waiting(*manager), std::vector<uint64_t>{urgent->getID()});
    EXPECT_EQ(server.count(eSERVER_STOP), 1);

    server.setReply(ServerMessages::buildEncodeReply(-128));
    server.release();
    ASSERT_TRUE(pumpUntil([&] { return server.count(eSERVER_ENCODE) == 2 && server.waitingInEncode(); }));
    server.setReply(ServerMessages::buildEncodeReply(0));
    server.heedInterrupts(true);
    // Each new request takes the next turn; the last one's end shows the queue has run dry.
    ASSERT_TRUE(requestEncode(*later));
    server.answerAtOnce(true);
    ASSERT_TRUE(pumpUntil([&] { return urgent->getAssetIsEncoded() && later->getAssetIsEncoded(); }));
    ASSERT_TRUE(pumpUntil([&] { return !manager->getCurrTaskCopy() && manager->queue().count() == 0; }));
    EXPECT_EQ(server.encodedAssets(), (std::vector<uint64_t>{stopped->getID(), urgent->getID(), later->getID()}));
    EXPECT_FALSE(stopped->getAssetIsEncoded());
}

// An encode that ended (stopped as the background encoding was switched off, or failed) while its
// asset was asked for again, its answer still on its way to the main thread when the new request was
// taken: the late answer is not the new request's. The asset stays in progress, keeps no error, and
// hears only the new request's outcome.
TEST_F(EncoderManagers, AnEndedEncodesLateOutcomeIsNotTakenForTheRequestThatReplacedIt)
{
    DiscFixture disc;
    FakeServer server(ServerMessages::kEncoderServerPortName);
    auto manager = startManager();
    struct Case {
        const char* name;
        bool stopped; // else it fails with error -36
    } cases[] = {{"stopped", true}, {"failed", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto asset = movie(disc, 1);
        ASSERT_TRUE(asset);
        ASSERT_TRUE(requestEncode(*asset));
        ASSERT_TRUE(pumpUntil([&] { return server.waitingInEncode(); }));
        const int encodes = server.count(eSERVER_ENCODE);
        // As the asset does when the mode switches to "when the disc is built": stop, and no longer in
        // progress.
        if (c.stopped) {
            ASSERT_TRUE(send(eMESSAGE_MPEGSERVER_STOPENCODING, {{eDATATYPE_UINT64, asset->getID()}}));
        } else {
            server.setReply(ServerMessages::buildEncodeReply(-36));
            server.release();
        }
        asset->setIsAssetEncodingInProgress(false);
        // The worker has handed its outcome to the main thread, which has not taken it yet.
        QElapsedTimer waited;
        waited.start();
        while (manager->getCurrTaskCopy() && waited.elapsed() < 30000)
            QThread::msleep(5);
        ASSERT_FALSE(manager->getCurrTaskCopy());
        server.setReply(ServerMessages::buildEncodeReply(0));

        // Asked for again at once (as a build's forced encode asks).
        asset->setForceEncode(true);
        ASSERT_TRUE(requestEncode(*asset));
        ASSERT_TRUE(asset->getIsAssetEncodingInProgress());
        ASSERT_TRUE(pumpUntil([&] { return server.count(eSERVER_ENCODE) == encodes + 1 && server.waitingInEncode(); }));
        // What the main thread was handed before now has run: the late answer among it.
        bool drained = false;
        Platform::performOnMainThread([&] { drained = true; });
        ASSERT_TRUE(pumpUntil([&] { return drained; }));
        EXPECT_TRUE(asset->finished.empty()) << "the late answer reached the asset";
        EXPECT_TRUE(asset->getIsAssetEncodingInProgress());
        EXPECT_EQ(asset->getDVDAssetError(), 0);

        server.release();
        ASSERT_TRUE(pumpUntil([&] { return !asset->finished.empty(); }));
        ASSERT_EQ(asset->finished.size(), 1u);
        EXPECT_TRUE(asset->finished[0].value("isEncoded").toBool());
        EXPECT_FALSE(asset->getIsAssetEncodingInProgress());
        EXPECT_EQ(asset->getDVDAssetError(), 0);
    }
}

// A build's encode that no manager takes ends the build's wait with an error naming the movie; asked
// again once a manager runs, it is taken and the error goes.
TEST_F(EncoderManagers, AForcedEncodeNoManagerTakesIsAnErrorNamingTheMovie)
{
    DiscFixture disc;
    FakeServer server(ServerMessages::kEncoderServerPortName);
    auto asset = movie(disc, 1);
    ASSERT_TRUE(asset);
    auto* folder = dynamic_cast<DVDAssetArray*>(asset->getParent());
    ASSERT_TRUE(folder);
    asset->setForceEncode(true);
    uint64_t left = 0;
    int32_t error = 0;
    QString path;
    EXPECT_FALSE(folder->getEncodeProgressForAllAssets(&left, false, &error, &path));
    EXPECT_EQ(error, DVDAssetArray::kEncodeNotTaken);
    EXPECT_EQ(path, asset->getAssetFileName());

    auto manager = startManager();
    error = 0;
    path.clear();
    EXPECT_FALSE(folder->getEncodeProgressForAllAssets(&left, false, &error, &path));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(path.isEmpty());
    EXPECT_TRUE(asset->getIsAssetEncodingInProgress());
    server.answerAtOnce(true);
    ASSERT_TRUE(pumpUntil([&] { return !asset->finished.empty(); }));
    EXPECT_TRUE(asset->getAssetIsEncoded());
}

TEST_F(EncoderManagers, OnlyAZeroReplyOfTwelveBytesMeansEncoded)
{
    LogReporter log;
    DiscFixture disc;
    FakeServer server(ServerMessages::kEncoderServerPortName);
    server.answerAtOnce(true);
    auto manager = startManager();
    struct Case {
        std::optional<QByteArray> reply;
        bool encoded;
        int32_t error; // the asset's error afterwards (it starts at 99)
        QString line;  // flag and text of the last log line
    } cases[] = {
        {ServerMessages::buildEncodeReply(0), true, 0, "1|0|Encoding of \"clip.mov\" completed."},
        {ServerMessages::buildEncodeReply(-34), false, -34,
         "1|2|Encoding of \"clip.mov\" failed (error -34). Encoder disk full."},
        {ServerMessages::buildEncodeReply(-128), false, 0,
         "1|1|Encoding of \"clip.mov\" was stopped and nothing of it could be kept (a two-pass encode writes its "
         "stream only in its second pass): the next build encodes it from the start."},
        {std::nullopt, false, ServerMessages::kBadServerReply, "1|2|Encoding of \"clip.mov\" failed (error -4)."},
        {QByteArray(11, '\0'), false, ServerMessages::kBadServerReply, "1|2|Encoding of \"clip.mov\" failed (error -4)."},
    };
    for (const Case& c : cases) {
        server.setReply(c.reply);
        auto asset = movie(disc, 1);
        asset->setDVDAssetError(99);
        const auto timed = [&] {
            return QAVAssetPerformanceRecorder::shared().info("Encode", asset->getClassName()).m_numberOfMeasurements;
        };
        const uint64_t timedBefore = timed();
        ASSERT_TRUE(requestEncode(*asset));
        ASSERT_TRUE(pumpUntil([&] { return !asset->finished.empty(); }));
        EXPECT_EQ(asset->getAssetIsEncoded(), c.encoded) << c.line.toStdString();
        EXPECT_EQ(asset->getDVDAssetError(), c.error) << c.line.toStdString();
        // Only a finished encode counts in the encode timings.
        EXPECT_EQ(timed() - timedBefore, c.encoded ? 1u : 0u) << c.line.toStdString();
        ASSERT_TRUE(pumpUntil([&] { return log.log->snapshot().size() >= 2; }));
        const QStringList lines = log.log->snapshot();
        EXPECT_EQ(lines.front(), "1|0|Encoding \"clip.mov\" in the background.");
        EXPECT_EQ(lines.back(), c.line);
        log.log->lines.clear();
    }
}

// A sound whose encode failed gives way: the scheduler orders its list again, so the asset that is
// now more urgent is the next one taken.
TEST_F(EncoderManagers, AFailedSoundEncodeLetsTheSchedulerPickAgain)
{
    DiscFixture disc;
    FakeServer server(ServerMessages::kAudioEncoderServerPortName);
    server.setReply(ServerMessages::buildEncodeReply(-34));
    server.answerAtOnce(true);
    auto manager = std::make_shared<AIFFEncoderManager>();
    manager->init();
    auto* top = dynamic_cast<DVDAssetArray*>(disc.project->getDVDAssetArray());
    ASSERT_NE(top, nullptr);
    auto* folder = dynamic_cast<DVDAssetArray*>(top->getMainAssetArray());
    DVDAssetScheduler* scheduler = top->getAssetScheduler();
    ASSERT_TRUE(folder && scheduler);
    auto other = movie(disc, 2);
    ASSERT_TRUE(other);
    auto sound = std::dynamic_pointer_cast<DVDVimoAudioAsset>(DVDVimoAudioAsset::createAsset(
        disc.project.get(), "sound", folder, path("tone.wav"), DVDAudioAsset::formatStringForAssetType(12), 12));
    ASSERT_TRUE(sound);
    folder->appendChild(sound);
    sound->setAssetEncodedPath(QDir(sandbox.path()).filePath(QStringLiteral("tone.aiff")));
    sound->setParsingPriority(1);
    folder->updateSchedulerPriority();
    ASSERT_EQ(scheduler->list(), (std::vector<DVDAsset*>{sound.get(), other.get()}));

    // The sound becomes the less urgent one; nothing has told the scheduler yet.
    sound->setParsingPriority(3);
    ASSERT_TRUE(send(eMESSAGE_AIFFSERVER_ENCODE_VIMOAUDIO_FILE,
                     {{eDATATYPE_UINT64, sound->getID()}, {eDATATYPE_UINT32, DVDOIDProjectPart(sound->getID())}},
                     kDVDAIFFEncoderManagerSerial));
    ASSERT_TRUE(pumpUntil([&] { return sound->getDVDAssetError() == -34 && !sound->getIsAssetEncodingInProgress(); }));
    EXPECT_FALSE(sound->getAssetIsEncoded());
    EXPECT_EQ(scheduler->list(), (std::vector<DVDAsset*>{other.get(), sound.get()}))
        << "the failed sound's outcome ordered the scheduler's list again";
}

TEST_F(EncoderManagers, ProgressIsTakenOnlyFromTheServerProcess)
{
    DiscFixture disc;
    auto manager = startManager();
    auto asset = movie(disc, 1);
    ASSERT_TRUE(ServerManager::openClientPort());
    ServerManager::setManagersForTesting(manager, nullptr);
    // The test process stands in for the video server.
    ServerManager::setServerPIDsForTesting(::getpid(), 0);
    // Each report waits for the port's (empty) answer, so it has been judged before the next step.
    auto report = [&](int32_t id, QByteArray message) {
        ASSERT_EQ(ServerManager::sendDVDClientRequest(message, message.size(), id, 1, 1), 0);
    };
    report(eCLIENT_PROGRESS, ServerMessages::buildProgressMessage(asset->getID(), 0.999f));
    ASSERT_TRUE(pumpUntil([&] { return asset->getPercentEncoded() == 99; }));
    report(eCLIENT_PROGRESS, ServerMessages::buildProgressMessage(asset->getID(), 0.5f).left(31));
    report(eCLIENT_PROGRESS, ServerMessages::buildProgressMessage(asset->getID(), 0.5f) + '\0');
    report(6, ServerMessages::buildProgressMessage(asset->getID(), 0.5f));
    // A report whose header claims the server's id, from a process that is not the server.
    ServerManager::setServerPIDsForTesting(::getpid() + 1, 0);
    report(eCLIENT_PROGRESS, ServerMessages::buildProgressMessage(asset->getID(), 0.25f));
    ServerManager::setServerPIDsForTesting(::getpid(), 0);
    report(eCLIENT_PROGRESS, ServerMessages::buildProgressMessage(asset->getID() + 1000, 0.25f));
    report(eCLIENT_PROGRESS, ServerMessages::buildProgressMessage(asset->getID(), 0.3f));
    ASSERT_TRUE(pumpUntil([&] { return asset->getPercentEncoded() == 30; }));
    ServerManager::setServerPIDsForTesting(0, 0);
    ServerManager::setManagersForTesting(nullptr, nullptr);
    ServerManager::closeClientPort();
}

TEST_F(EncoderManagers, ClosingProjectDropsOnlyItsOwnRequests)
{
    DiscFixture closing, staying;
    FakeServer server(ServerMessages::kEncoderServerPortName);
    auto manager = startManager();
    auto running = movie(closing, 0), waitingHere = movie(closing, 1), waitingThere = movie(staying, 1);
    ASSERT_TRUE(requestEncode(*running));
    ASSERT_TRUE(pumpUntil([&] { return server.waitingInEncode(); }));
    ASSERT_TRUE(requestEncode(*waitingHere));
    ASSERT_TRUE(requestEncode(*waitingThere));
    Platform::NotificationCenter::defaultCenter().postNotification(DVDProjectWillCloseNotification, closing.project.get());
    // The running encode of the closing project was stopped; the other project's request runs next.
    EXPECT_TRUE(pumpUntil([&] { return server.count(eSERVER_STOP) == 1; }));
    EXPECT_FALSE(waitingHere->getIsAssetEncodingInProgress());
    EXPECT_TRUE(waitingThere->getIsAssetEncodingInProgress());
    server.answerAtOnce(true);
    ASSERT_TRUE(pumpUntil([&] { return waitingThere->getAssetIsEncoded(); }));
    EXPECT_EQ(server.encodedAssets(), (std::vector<uint64_t>{running->getID(), waitingThere->getID()}));
}

TEST_F(EncoderManagers, RequestsKeepTheirParameterFileOnlyOnceWritten)
{
    DiscFixture disc;
    FakeServer server(ServerMessages::kEncoderServerPortName);
    server.answerAtOnce(true);
    auto asset = movie(disc, 1);
    QString unused, written;
    {
        DVDEncodedMaterial request(asset->getAssetFileName(), asset->getAssetEncodedPath(), asset->getID(),
                                   disc.project.get(), 1);
        unused = request.getParPath();
        ASSERT_FALSE(unused.isEmpty());
        EXPECT_TRUE(QFile::exists(unused));
        EXPECT_TRUE(request.hasEncodeSettings());
        SEncodedInfo info;
        EXPECT_EQ(request.getEncodedInfo(&info), 0);
        EXPECT_EQ(info.isDone, 1);
        // Done: the server is not asked again.
        SEncodedInfo again;
        EXPECT_EQ(request.getEncodedInfo(&again), 0);
        EXPECT_EQ(again.isDone, 1);
        EXPECT_EQ(server.count(eSERVER_ENCODE), 1);
    }
    EXPECT_FALSE(QFile::exists(unused));
    {
        DVDEncodedMaterial request(asset->getAssetFileName(), asset->getAssetEncodedPath() + "2", asset->getID(),
                                   disc.project.get(), 1);
        written = request.getParPath();
        QFile par(written);
        ASSERT_TRUE(par.open(QIODevice::WriteOnly));
        par.write("VPAR");
    }
    EXPECT_TRUE(QFile::exists(written));
    QFile::remove(written);

    uint32_t bitRate = 1;
    bool ntsc = true;
    EXPECT_EQ(MPEGEncoderManager::getEncodeBitrate(&bitRate, &ntsc, static_cast<const DVDDisk*>(nullptr)), -1);
    EXPECT_EQ(bitRate, 0u);
    EXPECT_FALSE(ntsc);
    EXPECT_EQ(MPEGEncoderManager::getEncodeBitrate(&bitRate, &ntsc, asset.get()), 0);
    EXPECT_EQ(bitRate, disc.disk->getBitRate());
    EXPECT_EQ(ntsc, disc.disk->isNTSC());
}

TEST(EncoderManagerHandOff, TwelveBytesFromTheWorkerReadOnTheMainThread)
{
    MPEGThreadData item(std::make_shared<DVDEncodedMaterial>(QString(), QString(), 0x0000000700000123ull, nullptr, 2));
    item.setError(-34);
    item.setPercentage(0.5f);
    const QByteArray data = DVDEncoderManager::packPortHandOff(item);
    ASSERT_EQ(data.size(), 12);
    const auto read = DVDEncoderManager::handlePortMessage(1, data);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->requestReference, 0x123u);
    EXPECT_EQ(read->error, -34);
    EXPECT_FLOAT_EQ(read->percentage, 0.5f);
    // Anything but 12 bytes is not read.
    for (int size : {0, 11, 13})
        EXPECT_FALSE(DVDEncoderManager::handlePortMessage(1, QByteArray(size, '\0'))) << size;
}
