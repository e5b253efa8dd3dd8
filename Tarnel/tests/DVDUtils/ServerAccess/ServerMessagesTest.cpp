// The encoder server messages byte for byte, the request header through the real port transport, the
// client port's progress rule and the priority queue.
#include "../EncoderClient/EncoderTestSupport.h"
#include "DVDUtils/EncoderClient/DVDEncoderManager.h"
#include "DVDUtils/ServerAccess/ServerMessages.h"
#include "DVDUtils/ServerAccess/ServerParentMonitor.h"
#include "DVDUtils/ServerAccess/ThreadSafeQueue.h"

#include <QEventLoop>
#include <QTimer>
#include <cmath>
#include <functional>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace ServerMessages;

namespace {

template <class T>
T at(const QByteArray& b, int offset)
{
    T v;
    std::memcpy(&v, b.constData() + offset, sizeof(T));
    return v;
}

MovieEncodeRequest sampleRequest()
{
    MovieEncodeRequest r;
    r.assetID = 0x0001000100000123ull;
    r.params = StandardMovieEncodingParams(true);
    r.params.isDropFrame = 1;
    r.params.bitRate = 7000000;
    r.params.startTimeCode = 0x01000000;
    r.inPath = QStringLiteral("/m/in.mov");
    r.outPath = QStringLiteral("/m/out.m2v");
    r.parPath = QStringLiteral("/m/out.par");
    return r;
}

} // namespace

TEST(ServerMessages, MovieRequestWithoutMarkersLaysOutSettingsAndPaths)
{
    const MovieEncodeRequest r = sampleRequest();
    const QByteArray b = buildMovieEncodeRequest(r);
    const int units = int(r.inPath.size() + r.outPath.size() + r.parPath.size());
    ASSERT_EQ(b.size(), 116 + 2 * units);
    EXPECT_EQ(at<uint64_t>(b, 20), r.assetID);
    EXPECT_EQ(b[28], 1);                         // NTSC
    EXPECT_EQ(b[29], 1);                         // drop frame at exactly 30000/1001
    EXPECT_EQ(at<int32_t>(b, 32), 7000000);
    EXPECT_EQ(at<int16_t>(b, 36), r.params.fieldOrderMode);
    EXPECT_EQ(at<uint32_t>(b, 40), 0x01000000u);
    EXPECT_EQ(b[56], 1);
    EXPECT_EQ(at<uint32_t>(b, 60), 720u);
    EXPECT_EQ(at<uint32_t>(b, 64), 480u);
    EXPECT_DOUBLE_EQ(at<double>(b, 68), 30000.0 / 1001.0);
    EXPECT_EQ(at<uint32_t>(b, 76), uint32_t(r.inPath.size()));
    EXPECT_EQ(at<uint32_t>(b, 88), 0u); // no plug-in path
    EXPECT_EQ(at<uint32_t>(b, 92), 0u);
    // Offsets, not addresses: the in path starts right after the fixed part.
    EXPECT_EQ(at<uint32_t>(b, 96), 116u);
    EXPECT_EQ(at<uint32_t>(b, 100), 116u + 2 * uint32_t(r.inPath.size()));
    EXPECT_EQ(at<uint32_t>(b, 112), 0u);
    EXPECT_EQ(QString(reinterpret_cast<const QChar*>(b.constData() + 116), r.inPath.size()), r.inPath);

    const auto parsed = parseMovieEncodeRequest(b);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->outPath, r.outPath);
    EXPECT_EQ(parsed->parPath, r.parPath);
    EXPECT_TRUE(parsed->plugInPath.isEmpty());
    EXPECT_EQ(parsed->params.bitRate, 7000000);
    EXPECT_EQ(parsed->params.width, 720u);
}

TEST(ServerMessages, DropFrameFlagNeedsTheExactNTSCRate)
{
    struct Case {
        uint8_t dropFrame;
        double rate;
        char expected;
    } cases[] = {{1, 30000.0 / 1001.0, 1}, {1, 29.97, 0}, {0, 30000.0 / 1001.0, 0}, {1, 25.0, 0}};
    for (const Case& c : cases) {
        MovieEncodeRequest r = sampleRequest();
        r.params.isDropFrame = c.dropFrame;
        r.params.frameRate = c.rate;
        EXPECT_EQ(buildMovieEncodeRequest(r)[29], c.expected) << c.rate;
    }
}

TEST(ServerMessages, OnlyChapterMarkersCarryTheirNames)
{
    MovieEncodeRequest r = sampleRequest();
    r.markers = {{600, false, QStringLiteral("comp")}, {1200, true, QStringLiteral("Intro")},
                 {1800, false, QStringLiteral("xy")}};
    const QByteArray b = buildMovieEncodeRequest(r);
    const int pathUnits = int(r.inPath.size() + r.outPath.size() + r.parPath.size());
    const int table = 116 + 2 * pathUnits;
    // The names of all three are counted in the size; only the chapter's is copied.
    ASSERT_EQ(b.size(), table + 3 * 12 + 2 * (4 + 5 + 2));
    EXPECT_EQ(at<uint32_t>(b, 92), 3u);
    EXPECT_EQ(at<uint32_t>(b, 112), uint32_t(table));
    const int names = table + 36;
    const uint32_t expected[3][3] = {{600, 0, 0}, {1200, 5, uint32_t(names)}, {1800, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(at<int32_t>(b, table + 12 * i), int32_t(expected[i][0])) << i;
        EXPECT_EQ(at<uint32_t>(b, table + 12 * i + 4), expected[i][1]) << i;
        EXPECT_EQ(at<uint32_t>(b, table + 12 * i + 8), expected[i][2]) << i;
    }
    EXPECT_EQ(QString(reinterpret_cast<const QChar*>(b.constData() + names), 5), QStringLiteral("Intro"));
    EXPECT_EQ(b.mid(names + 10), QByteArray(2 * (4 + 2), '\0'));

    const auto parsed = parseMovieEncodeRequest(b);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->markers.size(), 3u);
    EXPECT_FALSE(parsed->markers[0].isChapter);
    EXPECT_TRUE(parsed->markers[1].isChapter);
    EXPECT_EQ(parsed->markers[1].name, QStringLiteral("Intro"));
    EXPECT_EQ(parsed->markers[2].time, 1800);
}

TEST(ServerMessages, ReceiversRefuseMessagesShorterThanTheirLengths)
{
    MovieEncodeRequest r = sampleRequest();
    r.markers = {{1200, true, QStringLiteral("Intro")}};
    const QByteArray movie = buildMovieEncodeRequest(r);
    const QByteArray audio = buildAudioExportRequest({7, QStringLiteral("/a/in.mov"), QStringLiteral("/a/out.aiff")});
    for (int cut : {1, 2, 10, 12}) {
        EXPECT_FALSE(parseMovieEncodeRequest(movie.left(movie.size() - cut))) << cut;
        EXPECT_FALSE(parseAudioExportRequest(audio.left(audio.size() - cut))) << cut;
    }
    EXPECT_FALSE(parseMovieEncodeRequest(movie.left(115)));
    // A length far beyond the message.
    QByteArray huge = movie;
    const uint32_t big = 0x7FFFFFFF;
    std::memcpy(huge.data() + 76, &big, 4);
    EXPECT_FALSE(parseMovieEncodeRequest(huge));

    const auto a = parseAudioExportRequest(audio);
    ASSERT_TRUE(a);
    EXPECT_EQ(audio.size(), 44 + 2 * (9 + 11));
    EXPECT_EQ(at<uint32_t>(audio, 36), 44u);
    EXPECT_EQ(a->assetID, 7u);
    EXPECT_EQ(a->outPath, QStringLiteral("/a/out.aiff"));
}

// Every setting of a movie request is checked where it is read: the server answers -50 to any that the
// encoder cannot use rather than encoding with it (a negative bit rate used to come back as -34, "disk
// full"; 2^31-1 as a 55 KB file for a second; a NaN frame rate as an error number of the encoder's own).
TEST(ServerMessages, MovieRequestSettingsOutOfRangeAreRefused)
{
    ASSERT_TRUE(parseMovieEncodeRequest(buildMovieEncodeRequest(sampleRequest())));
    const struct {
        const char* name;
        std::function<void(MovieEncodeRequest&)> change;
    } cases[] = {
        {"negative bit rate", [](MovieEncodeRequest& r) { r.params.bitRate = -1; }},
        {"largest bit rate", [](MovieEncodeRequest& r) { r.params.bitRate = INT32_MAX; }},
        {"bit rate past the limit", [](MovieEncodeRequest& r) { r.params.bitRate = kMaxEncodeBitRate + 1; }},
        {"negative peak", [](MovieEncodeRequest& r) { r.params.maxBitRate = -8000000; }},
        {"NaN frame rate", [](MovieEncodeRequest& r) { r.params.frameRate = std::nan(""); }},
        {"infinite frame rate", [](MovieEncodeRequest& r) { r.params.frameRate = INFINITY; }},
        {"frame rate the encoder has no code for", [](MovieEncodeRequest& r) { r.params.frameRate = 29.97; }},
        {"zero width", [](MovieEncodeRequest& r) { r.params.width = 0; }},
        {"huge height", [](MovieEncodeRequest& r) { r.params.height = 60000; }},
        {"field order 4", [](MovieEncodeRequest& r) { r.params.fieldOrderMode = 4; }},
        {"negative field order", [](MovieEncodeRequest& r) { r.params.fieldOrderMode = -1; }},
        {"motion search 3", [](MovieEncodeRequest& r) { r.params.motionEstQuality = 3; }},
        {"flag 2", [](MovieEncodeRequest& r) { r.params.is4x3 = 2; }},
        {"start minutes 60", [](MovieEncodeRequest& r) { r.params.startTimeCode = 0x003C0000; }},
        {"start hours 24", [](MovieEncodeRequest& r) { r.params.startTimeCode = 0x18000000; }},
        {"negative marker time", [](MovieEncodeRequest& r) { r.markers = {{-5, true, QStringLiteral("x")}}; }},
    };
    for (const auto& c : cases) {
        MovieEncodeRequest r = sampleRequest();
        c.change(r);
        QByteArray b = buildMovieEncodeRequest(r);
        if (std::string(c.name) == "flag 2")
            b[30] = 2; // the builder writes flags as it finds them; a sender of its own may not
        EXPECT_FALSE(parseMovieEncodeRequest(b)) << c.name;
    }
    // The edges that stay usable.
    MovieEncodeRequest edge = sampleRequest();
    edge.params.bitRate = kMaxEncodeBitRate;
    edge.params.width = 1920;
    edge.params.height = 1088;
    edge.params.frameRate = 60000.0 / 1001.0;
    edge.params.startTimeCode = 0x173B3B3B;
    EXPECT_TRUE(parseMovieEncodeRequest(buildMovieEncodeRequest(edge)));
}

TEST(ServerMessages, RepliesAndProgressHaveExactSizes)
{
    EXPECT_EQ(parseEncodeReply(buildEncodeReply(-34)), std::optional<int16_t>(-34));
    EXPECT_FALSE(parseEncodeReply(QByteArray()));
    EXPECT_FALSE(parseEncodeReply(QByteArray(11, '\0')));
    EXPECT_FALSE(parseEncodeReply(QByteArray(13, '\0')));

    // A reply with the source's damage: read back whole; cut, lengthened, with counts that contradict
    // one another or more runs than frames, it is no reply.
    Platform::DecodeDamage damage;
    damage.framesSeen = 150;
    damage.framesDamaged = 7;
    damage.spans = {{27000000, 27900000}, {54000000, 54000000}};
    damage.framesExpected = 160;
    damage.expectedFrom = 9009000;
    const QByteArray damaged = buildEncodeReply(0, damage);
    ASSERT_EQ(damaged.size(), 12 + 40 + 2 * 16);
    EXPECT_EQ(parseEncodeReply(damaged), std::optional<int16_t>(0));
    const Platform::DecodeDamage back = parseEncodeReplyDamage(damaged);
    EXPECT_EQ(back.framesSeen, 150);
    EXPECT_EQ(back.framesDamaged, 7);
    EXPECT_EQ(back.spans, damage.spans);
    EXPECT_EQ(back.framesExpected, 160);
    EXPECT_EQ(back.expectedFrom, 9009000);
    EXPECT_EQ(back.framesMissing(), 10);
    // Frames missing and none damaged: still told.
    Platform::DecodeDamage cut;
    cut.framesSeen = 34;
    cut.framesExpected = 60;
    EXPECT_EQ(parseEncodeReplyDamage(buildEncodeReply(-2021, cut)).framesMissing(), 26);
    EXPECT_TRUE(parseEncodeReplyDamage(buildEncodeReply(0)).empty());
    EXPECT_EQ(buildEncodeReply(0, Platform::DecodeDamage{}).size(), 12) << "no damage, the plain reply";
    EXPECT_FALSE(parseEncodeReply(damaged.left(damaged.size() - 1)));
    EXPECT_FALSE(parseEncodeReply(damaged + '\0'));
    for (const auto& [at, value] : std::vector<std::pair<int, int64_t>>{{16, 6}, {24, -1}, {16, -1}, {36, -1}, {44, -1}}) {
        QByteArray changed = damaged;
        std::memcpy(changed.data() + at, &value, 8);
        EXPECT_FALSE(parseEncodeReply(changed)) << at << " " << value;
        EXPECT_TRUE(parseEncodeReplyDamage(changed).empty());
    }
    QByteArray tagless = damaged;
    tagless[12] = 'x';
    EXPECT_FALSE(parseEncodeReply(tagless));
    // More runs than a reply holds: the first ones go, the counts stay whole.
    damage.framesSeen = 2000;
    damage.framesDamaged = 1000;
    damage.spans.assign(100, {0, 0});
    EXPECT_EQ(parseEncodeReplyDamage(buildEncodeReply(0, damage)).spans.size(), size_t(kMaxDamageRuns));
    EXPECT_EQ(parseEncodeReplyDamage(buildEncodeReply(0, damage)).framesDamaged, 1000);

    const QByteArray progress = buildProgressMessage(42, 0.5f);
    ASSERT_EQ(progress.size(), 32);
    EXPECT_EQ(parseProgressMessage(progress)->assetID, 42u);
    EXPECT_FALSE(parseProgressMessage(progress.left(31)));
    EXPECT_FALSE(parseProgressMessage(progress + '\0'));

    struct Case {
        float fraction;
        uint32_t percent;
    } cases[] = {{0.999f, 99}, {0.0f, 0}, {1.0f, 100}, {0.5f, 50}, {-1.0f, 0}, {7.0f, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(percentFromFraction(c.fraction), c.percent) << c.fraction;
}

TEST(ServerRequests, HeaderCarriesSenderNumberAndNoAnswerFlag)
{
    encoder_test::PortSandbox sandbox;
    encoder_test::FakeServer server(kAudioEncoderServerPortName);
    server.answerAtOnce(true);
    ASSERT_TRUE(server.isValid());
    QByteArray tooShort(19, '\0');
    EXPECT_EQ(ServerManager::sendDVDServerRequest(tooShort, tooShort.size(), kAudioEncoderServerPortName, 11, 1, 1), -50);
    EXPECT_TRUE(server.received().empty());
    QByteArray noPort(20, '\0');
    EXPECT_EQ(ServerManager::sendDVDServerRequest(noPort, noPort.size(), kEncoderServerPortName, 11, 1, 1), -1);

    const uint64_t before = ServerManager::lastRequestNumber();
    QByteArray first(28, '\0'), second(28, '\0');
    EXPECT_EQ(ServerManager::sendDVDServerRequest(first, first.size(), kAudioEncoderServerPortName, 13, 1, 1), 0);
    EXPECT_EQ(ServerManager::sendDVDServerRequest(second, second.size(), kAudioEncoderServerPortName, 13, 1, 0.0), 0);
    ASSERT_TRUE(encoder_test::pumpUntil([&] { return server.received().size() == 2; }));
    const auto got = server.received();
    const auto h1 = readHeader(got[0].data), h2 = readHeader(got[1].data);
    ASSERT_TRUE(h1 && h2);
    EXPECT_EQ(h1->firstWord, 1u);
    EXPECT_EQ(h1->pid, ::getpid());
    EXPECT_EQ(h1->refNum, before + 1);
    EXPECT_EQ(h2->refNum, before + 2);
    EXPECT_FALSE(h1->noAnswer);
    EXPECT_TRUE(h2->noAnswer);
}

TEST(ServerQueue, EqualPrioritiesKeepTheirArrivalOrder)
{
    struct Item {
        uint64_t id;
        int32_t priority;
        uint64_t getIdentifier() const { return id; }
        int32_t getPriority() const { return priority; }
    };
    auto q = ThreadSafeQueue<Item>::instance();
    for (auto [id, priority] : std::vector<std::pair<uint64_t, int32_t>>{{1, 2}, {2, 0}, {3, 2}, {4, 3}, {5, 1}, {6, -1}})
        q->insertItemByPriority(std::make_shared<Item>(Item{id, priority}));
    std::vector<uint64_t> order;
    for (const auto& item : q->snapshot())
        order.push_back(item->id);
    // -1 compares as the largest unsigned priority.
    EXPECT_EQ(order, (std::vector<uint64_t>{2, 5, 1, 3, 4, 6}));
    EXPECT_TRUE(q->findAndRemoveItemWithResultUInt64(3));
    EXPECT_FALSE(q->isItemInQueueWithResultUInt64(3));
    EXPECT_EQ(q->headItem()->id, 2u);
    EXPECT_EQ(q->tailItem()->id, 6u);
    EXPECT_FALSE(q->findAndRemoveItem(nullptr));
    EXPECT_EQ(MPEGThreadData::comparePriority1(-1, 3), 1);
    EXPECT_EQ(MPEGThreadData::comparePriority1(0, 3), -1);
}

TEST(ServerParentMonitor, StopsItsLoopOnceTheParentChanged)
{
    TestApplication app;
    QEventLoop loop;
    QElapsedTimer timer;
    // A parent id that is not ours: the first tick ends the loop.
    ServerParentMonitor gone(::getppid() + 100000, &loop, 0.05);
    QTimer::singleShot(5000, &loop, [&loop] { loop.exit(1); });
    timer.start();
    EXPECT_EQ(loop.exec(), 0);
    EXPECT_LT(timer.elapsed(), 4000);

    QEventLoop second;
    ServerParentMonitor alive(::getppid(), &second, 0.02);
    EXPECT_TRUE(alive.isParentProcessRunning());
    QTimer::singleShot(200, &second, [&second] { second.exit(7); });
    EXPECT_EQ(second.exec(), 7);
}
