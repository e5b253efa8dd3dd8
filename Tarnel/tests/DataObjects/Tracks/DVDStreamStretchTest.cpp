// A stream's stretch as one medium, with media made by ffmpeg: two 10 s MPEG-2 clips give one
// 20 s stretch whose GOP starts are the key frames ffprobe reports; the stream's GOP snapping
// lands on them (and on a still's snap points); audio stretches are whole AC-3 frames with
// silence where no clip plays. The bounded wait for an encoded still is checked with stand-ins.
#include "../../DVDUtils/EncodingBridge/EncodingFixtures.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/DVDVirtualAudioAsset.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "DataObjects/Tracks/DVDStreamStretch.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "StreamTestSupport.h"

#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cmath>

using namespace stream_test;

namespace {

constexpr uint64_t kFrame = 1080000; // PAL

std::shared_ptr<DVDAsset> importParsed(StreamFixture& f, const QString& path)
{
    f.disk->setNTSC(false);
    auto a = DVDAsset::createAsset(f.project.get(), f.project->getMainAssetArray(), path);
    if (!a) {
        for (const auto& e : DVDErrorContext::currentErrorContext().errors())
            ADD_FAILURE() << "import of " << path.toStdString() << ": " << e->description().toStdString();
        return nullptr;
    }
    static_cast<TarnelobjectArray*>(f.project->getMainAssetArray())->addCreatedChild(a);
    for (int i = 0; i < 4 && a->getParsingState() != DVDAsset::ePARSESTATE_PARSED && a->getParsingLevel() != 0; ++i)
        a->doParse();
    return a;
}

// Key-frame times of the file's video as ffprobe reads them, in DVD time.
std::vector<uint64_t> ffprobeKeyFrames(const QString& path)
{
    QByteArray out;
    if (!EncodingFixtures::run(QStringLiteral("ffprobe"),
                               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                QStringLiteral("v:0"), QStringLiteral("-show_frames"), QStringLiteral("-show_entries"),
                                QStringLiteral("frame=key_frame,best_effort_timestamp_time"), QStringLiteral("-of"),
                                QStringLiteral("csv=p=0"), path},
                               &out))
        return {};
    std::vector<uint64_t> keys;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> cells = line.trimmed().split(',');
        if (cells.size() >= 2 && cells[0] == "1")
            keys.push_back(uint64_t(std::llround(cells[1].toDouble() * 27000000.0)));
    }
    // Times from the stream's first picture, as asset times count (ffprobe starts an elementary
    // stream one frame in).
    const uint64_t first = keys.empty() ? 0 : keys.front();
    for (uint64_t& k : keys)
        k -= first;
    return keys;
}

class StretchMedia : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!EncodingFixtures::haveTools())
            return;
        s_dir = new QTemporaryDir;
        for (const char* name : {"a.m2v", "b.m2v"}) {
            const QString path = s_dir->filePath(QString::fromLatin1(name));
            // Closed GOPs of 12 pictures without B-pictures: each GOP starts with its key frame.
            if (!EncodingFixtures::ffmpeg(EncodingFixtures::lavfi(QStringLiteral("testsrc=size=720x576:rate=25")) +
                                          QStringList{QStringLiteral("-t"), QStringLiteral("10"), QStringLiteral("-c:v"),
                                                      QStringLiteral("mpeg2video"), QStringLiteral("-g"),
                                                      QStringLiteral("12"), QStringLiteral("-bf"), QStringLiteral("0"),
                                                      QStringLiteral("-flags"), QStringLiteral("+cgop"),
                                                      QStringLiteral("-sc_threshold"), QStringLiteral("1000000000"),
                                                      QStringLiteral("-b:v"), QStringLiteral("5M"), QStringLiteral("-maxrate"),
                                                      QStringLiteral("8M"), QStringLiteral("-bufsize"),
                                                      QStringLiteral("1835k"), QStringLiteral("-aspect"),
                                                      QStringLiteral("4:3"), path}))
                return;
        }
        const QString ac3 = s_dir->filePath(QStringLiteral("tone.ac3"));
        if (!EncodingFixtures::ffmpeg(EncodingFixtures::lavfi(QStringLiteral("sine=frequency=440:sample_rate=48000")) +
                                      QStringList{QStringLiteral("-t"), QStringLiteral("10"), QStringLiteral("-c:a"),
                                                  QStringLiteral("ac3"), QStringLiteral("-b:a"), QStringLiteral("192k"),
                                                  ac3}))
            return;
        s_ready = true;
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        if (!s_ready)
            GTEST_SKIP() << "ffmpeg/ffprobe missing or failed";
    }
    static QString path(const char* name) { return s_dir->filePath(QString::fromLatin1(name)); }

    // Two 10 s clips end to end on the main angle.
    static DVDStream* twoClipStream(StreamFixture& f, std::shared_ptr<DVDAsset>* a, std::shared_ptr<DVDAsset>* b)
    {
        *a = importParsed(f, path("a.m2v"));
        *b = importParsed(f, path("b.m2v"));
        if (!*a || !*b || !dynamic_cast<DVDVideoAsset*>(a->get()))
            return nullptr;
        DVDStream* s = f.video->streamAt(0);
        f.newClip(s, (*a)->getID(), 0, 10 * S);
        f.newClip(s, (*b)->getID(), 10 * S, 10 * S);
        return s->numberOfClips() == 2 ? s : nullptr;
    }

    static QTemporaryDir* s_dir;
    static bool s_ready;
};
QTemporaryDir* StretchMedia::s_dir = nullptr;
bool StretchMedia::s_ready = false;

uint64_t nearest(const std::vector<uint64_t>& points, uint64_t t)
{
    uint64_t best = points.front();
    for (uint64_t p : points)
        if ((p > t ? p - t : t - p) <= (best > t ? best - t : t - best))
            best = p; // the later one on a tie
    return best;
}

} // namespace

TEST_F(StretchMedia, TwoClipsMakeOneStretchWithTheKeyFramesFFprobeReports)
{
    StreamFixture f;
    std::shared_ptr<DVDAsset> a, b;
    DVDStream* s = twoClipStream(f, &a, &b);
    ASSERT_TRUE(s);
    ASSERT_EQ(a->getDuration(), 10 * S);
    auto plan = s->planVirtualVideoStretch(nullptr, 0, 0);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->getDuration(), 20 * S);

    std::vector<uint64_t> expected = ffprobeKeyFrames(path("a.m2v"));
    ASSERT_EQ(expected.size(), 21u); // 250 pictures in GOPs of 12
    for (uint64_t k : ffprobeKeyFrames(path("b.m2v")))
        expected.push_back(10 * S + k);
    EXPECT_EQ(plan->gopStarts(), expected);

    // A stretch from inside the first clip to inside the second starts at the GOP of its start.
    auto middle = s->planVirtualVideoStretch(nullptr, 5 * S, 10 * S);
    ASSERT_TRUE(middle);
    ASSERT_FALSE(middle->gopStarts().empty());
    EXPECT_EQ(middle->gopStarts().front(), 0u);
    // Whole GOPs: the stretch enters at the GOP holding 5 s (picture 120) and leaves the second
    // clip at the GOP holding its 5 s, so both ends move 0.2 s earlier.
    ASSERT_EQ(middle->segments().size(), 2u);
    EXPECT_EQ(middle->segments()[0].fromGOP, 11u);
    EXPECT_EQ(middle->segments()[0].length, 10 * S - 120 * kFrame);
    EXPECT_EQ(middle->segments()[1].toGOP, 11u);
    EXPECT_EQ(middle->getDuration(), 10 * S);

    // Snapping to the nearest GOP start, on either clip.
    std::vector<uint64_t> points = expected;
    points.push_back(20 * S);
    for (uint64_t t : {3 * kFrame, 7 * kFrame, 10 * S - kFrame, 10 * S + 13 * kFrame, 19 * S + 12 * kFrame}) {
        uint64_t snapped = t;
        s->getGOPAdjustedSCRWithTime(&snapped, 0, false);
        EXPECT_EQ(snapped, nearest(points, t)) << t;
    }
    // Forward with force from a GOP start goes to the next one; backward to the one before.
    uint64_t t = 12 * kFrame;
    EXPECT_TRUE(s->getGOPAdjustedSCRWithTime(&t, 1, true));
    EXPECT_EQ(t, 24 * kFrame);
    EXPECT_TRUE(s->getGOPAdjustedSCRWithTime(&t, -1, true));
    EXPECT_EQ(t, 12 * kFrame);
    // Beyond the end: retried from half a second before it.
    t = 25 * S;
    EXPECT_TRUE(s->getGOPAdjustedSCRWithTime(&t, 0, false));
    EXPECT_EQ(t, nearest(points, 20 * S - S / 2));
}

// Snapping searches the GOP starts instead of listing them all: every mode, with and without force,
// at every picture of a two-clip stretch and of a stretch that starts inside a clip, lands where the
// list of all GOP starts (and the end) says; the GOP index of a time likewise.
TEST_F(StretchMedia, SnappingAndGOPIndexesAgreeWithTheListOfGOPStarts)
{
    StreamFixture f;
    std::shared_ptr<DVDAsset> a, b;
    DVDStream* s = twoClipStream(f, &a, &b);
    ASSERT_TRUE(s);
    for (const auto& plan : {s->planVirtualVideoStretch(nullptr, 0, 0), s->planVirtualVideoStretch(nullptr, 5 * S, 10 * S)}) {
        ASSERT_TRUE(plan);
        std::vector<uint64_t> points = plan->gopStarts();
        points.push_back(plan->getDuration());
        for (uint64_t t = 0; t <= plan->getDuration() + kFrame; t += kFrame / 2) {
            for (const int snap : {-1, 0, 1})
                for (const bool force : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << "time " << t << " snap " << snap << " force " << force);
                    // The list's answer.
                    const auto after = std::upper_bound(points.begin(), points.end(), t);
                    const auto atOrAfter = std::lower_bound(points.begin(), points.end(), t);
                    bool ok = true;
                    uint64_t want = t;
                    if (snap == 1) {
                        if (!force && atOrAfter != points.end())
                            want = *atOrAfter;
                        else if (after != points.end())
                            want = *after;
                        else
                            ok = false;
                    } else if (snap == -1) {
                        if (after == points.begin())
                            ok = false;
                        else if (force && *(after - 1) == t && after - 1 != points.begin())
                            want = *(after - 2);
                        else
                            want = *(after - 1);
                    } else {
                        const uint64_t previous = after == points.begin() ? points.front() : *(after - 1);
                        const uint64_t next = after == points.end() ? points.back() : *after;
                        want = t - previous < next - t ? previous : next;
                    }
                    uint64_t got = t;
                    EXPECT_EQ(plan->adjustSCRToGOP(&got, snap, force), ok);
                    EXPECT_EQ(got, want);
                }
            const uint64_t starts = points.size() - 1;
            const auto in = std::upper_bound(points.begin(), points.end() - 1, t);
            const uint64_t index = t >= plan->getDuration() ? starts
                                   : in == points.begin()   ? 0
                                                            : uint64_t(in - points.begin()) - 1;
            EXPECT_EQ(plan->gopIndexAt(t), index) << t;
        }
    }
}

TEST_F(StretchMedia, AngleGapsAreFilledFromAContinuousMainAngleOnly)
{
    StreamFixture f;
    std::shared_ptr<DVDAsset> a, b;
    DVDStream* main = twoClipStream(f, &a, &b);
    ASSERT_TRUE(main);
    // Angle 2: the first clip only, then a gap up to 20 s.
    DVDStream* angle = f.video->streamAt(1);
    f.newClip(angle, a->getID(), 0, 10 * S);
    auto held = angle->planVirtualVideoStretch(nullptr, 0, 20 * S);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->getDuration(), 20 * S);
    EXPECT_EQ(held->gopStarts().size(), 21u) << "without the main angle the gap is a held picture";
    auto filled = angle->planVirtualVideoStretch(main, 0, 20 * S);
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->getDuration(), 20 * S);
    EXPECT_EQ(filled->gopStarts().size(), 42u) << "the main angle's GOPs fill the gap";
    ASSERT_GT(filled->segments().size(), 1u);
    EXPECT_EQ(filled->segments().back().asset, dynamic_cast<DVDVideoAsset*>(b.get()));

    // A main angle with a gap cannot fill anything.
    main->getClipFolder()->setClipPositionUpdateAllowed(false);
    main->getClipFolder()->setClipTimePosition(1, 12 * S);
    EXPECT_EQ(main->getContinuity(), DVDStream::kGap);
    EXPECT_FALSE(angle->planVirtualVideoStretch(main, 0, 20 * S));
}

TEST_F(StretchMedia, AudioStretchesAreWholeFramesWithSilenceAround)
{
    StreamFixture f;
    DVDStream* audio = f.audio->streamAt(0);
    // An empty stream: silence of the asked length.
    auto silent = audio->planVirtualAudioStretch(0, 3 * S);
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->getDuration(), 3 * S);
    ASSERT_EQ(silent->segments().size(), 1u);
    EXPECT_EQ(silent->segments()[0].asset, nullptr);

    auto tone = importParsed(f, path("tone.ac3"));
    auto* ac3 = dynamic_cast<DVDAudioAsset*>(tone.get());
    ASSERT_TRUE(ac3);
    const uint64_t frame = ac3->getAudioDurationPerFrame();
    ASSERT_EQ(frame, 864000u); // 1536 samples at 48 kHz
    // The first AC-3 clip of a stream sets its grid to the AC-3 frame.
    DVDStream* other = f.audio->streamAt(1);
    uint64_t start = 0, duration = 0;
    EXPECT_TRUE(other->validate_addClipWithUsingAsset(tone.get(), 0, 0, &start, &duration));
    EXPECT_EQ(other->getClipFolder()->getRangeList()->grid(), frame);

    f.newClip(audio, tone->getID(), 2 * S, 4 * S);
    auto plan = audio->planVirtualAudioStretch(0, 8 * S);
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->segments().size(), 3u);
    EXPECT_EQ(plan->segments()[0].asset, nullptr);
    EXPECT_EQ(plan->segments()[0].length, 2 * S) << "2 s of silence before the clip";
    const auto& clip = plan->segments()[1];
    EXPECT_EQ(clip.asset, ac3);
    EXPECT_EQ(clip.fromAU, 0u);
    // 4 s are 4.6 frames: the frames that start inside them.
    EXPECT_EQ(clip.toAU, (4 * S - 2) / frame);
    EXPECT_EQ(plan->segments()[2].asset, nullptr);
    EXPECT_EQ(plan->getDuration(), 8 * S);
}

// The stretches as real virtual assets, checked by ffmpeg: the two-clip stream exported is one
// elementary stream of 500 pictures whose key frames are the GOP starts; the audio stretch read out
// is an AC-3 stream of whole frames, silent before and after the clip.
TEST_F(StretchMedia, StretchesBecomeVirtualAssetsThatFFmpegReadsBack)
{
    StreamFixture f;
    std::shared_ptr<DVDAsset> a, b;
    DVDStream* s = twoClipStream(f, &a, &b);
    ASSERT_TRUE(s);
    auto video = s->createVirtualVideoAssetWithMainAngleStream(nullptr, 0, 0);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->getDuration(), 20 * S);
    _VideoParamHeader header;
    video->getVideoParamHeader(&header);
    EXPECT_EQ(header.numGOPHeaders, 42u);
    EXPECT_EQ(video->getVideoTotalFrames(), 500u);
    const QString m2v = s_dir->filePath(QStringLiteral("stretch.m2v"));
    ASSERT_EQ(video->writeVirtualVideoAssetToFile(m2v), 0);
    std::vector<uint64_t> keys = ffprobeKeyFrames(m2v);
    std::vector<uint64_t> expected = s->planVirtualVideoStretch(nullptr, 0, 0)->gopStarts();
    EXPECT_EQ(keys, expected) << "the exported stream's key frames are the plan's GOP starts";
    QByteArray frames;
    ASSERT_TRUE(EncodingFixtures::run(QStringLiteral("ffprobe"),
                                      {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                       "stream=nb_read_frames", "-of", "csv=p=0", m2v},
                                      &frames));
    EXPECT_EQ(frames.trimmed().split(',').front(), "500");

    // Audio: 2 s of silence, 4 s of the tone, silence to 8 s.
    auto tone = importParsed(f, path("tone.ac3"));
    ASSERT_TRUE(tone);
    DVDStream* audio = f.audio->streamAt(0);
    auto silent = audio->createVirtualAudioAsset(0, 3 * S);
    ASSERT_TRUE(silent) << "an empty stream is silence";
    EXPECT_EQ(silent->getAssetDuration(), 3 * S / 864000 * 864000);
    f.newClip(audio, tone->getID(), 2 * S, 4 * S);
    auto sound = audio->createVirtualAudioAsset(0, 8 * S);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->segmentCount(), 3u);
    EXPECT_EQ(sound->getAudioTotalFrames(), 8 * S / 864000);
    QByteArray bytes(qsizetype(sound->getAudioEncodedFileSize()), 0);
    uint64_t got = 0;
    ASSERT_EQ(sound->read(bytes.data(), uint64_t(bytes.size()), 0, &got), 0);
    ASSERT_EQ(got, uint64_t(bytes.size()));
    const QString ac3 = s_dir->filePath(QStringLiteral("stretch.ac3"));
    {
        QFile out(ac3);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {"-v", "error", "-f", "ac3", "-i", ac3, "-ac", "1", "-f", "s16le", "-"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QByteArray pcm = p.readAllStandardOutput();
    EXPECT_EQ(p.readAllStandardError(), QByteArray());
    ASSERT_EQ(pcm.size(), qsizetype(sound->getAudioTotalFrames()) * 1536 * 2);
    const auto silentBetween = [&](double from, double to) {
        for (qsizetype i = qsizetype(from * 96000) & ~1; i < qsizetype(to * 96000); ++i)
            if (pcm[i] != 0)
                return false;
        return true;
    };
    EXPECT_TRUE(silentBetween(0, 1.9));
    EXPECT_FALSE(silentBetween(2.5, 3.0));
    EXPECT_TRUE(silentBetween(6.2, 7.9));
}

// Clips name the GOPs of the video under them (ids from 1), snap clip times to the GOP starts
// ffprobe reports, and streams compare as angles: the same GOP structure is compatible, one with
// GOPs of 15 pictures instead of 12 is not.
TEST_F(StretchMedia, ClipsKnowTheirGOPsAndStreamsCompareAsAngles)
{
    StreamFixture f;
    std::shared_ptr<DVDAsset> a, b;
    DVDStream* main = twoClipStream(f, &a, &b);
    ASSERT_TRUE(main);
    const std::vector<uint64_t> keys = ffprobeKeyFrames(path("a.m2v"));
    ASSERT_EQ(keys.size(), 21u);
    DVDClip* first = main->getClip(0);
    EXPECT_EQ(first->getAssetStartGop(), 1u);
    EXPECT_EQ(first->getAssetEndGop(), 22u) << "the GOP after the last";
    EXPECT_EQ(first->getAssetAdjustedEndGop(), 22u);
    EXPECT_EQ(first->getAssetEndGop() - first->getAssetStartGop(), keys.size());

    // Clip times snap to the key frames (clip-relative, through the clip's offset).
    for (uint64_t t : {3 * kFrame, 7 * kFrame, 5 * S + 2 * kFrame}) {
        uint64_t snapped = t;
        first->getGOPAdjustedSCRWithTime(&snapped, 0, false);
        EXPECT_EQ(snapped, nearest(keys, t)) << t;
    }
    uint64_t forward = keys[3];
    EXPECT_TRUE(first->getGOPAdjustedSCRWithTime(&forward, 1, true));
    EXPECT_EQ(forward, keys[4]);
    // A resize is kept at least the shortest video clip (12 frames here).
    uint64_t shortest = 2 * kFrame;
    first->getGOPAdjustedSCRWithResizeWithTime(&shortest, 0, false, true);
    EXPECT_EQ(shortest, 12 * kFrame);
    // A 5 s clip at an offset of 5 s starts in the GOP holding picture 125.
    DVDStream* spare = f.video->streamAt(2);
    DVDClip* second = f.newClip(spare, a->getID(), 30 * S, 5 * S);
    ASSERT_TRUE(second);
    second->panWithNewOffset(5 * S);
    ASSERT_EQ(second->getAssetOffset(), 5 * S);
    EXPECT_EQ(second->getAssetStartGop(), 11u);
    EXPECT_EQ(second->getAssetEndGop(), 22u);
    uint64_t relative = 2 * kFrame; // asset time 5 s + 2 frames: picture 127
    second->getGOPAdjustedSCRWithTime(&relative, 0, false);
    EXPECT_EQ(relative + 5 * S, nearest(keys, 5 * S + 2 * kFrame));
    // The stream snaps a time inside the clip the same way.
    uint64_t streamTime = 30 * S + 2 * kFrame;
    spare->_adjustToGOPForClip(second, &streamTime);
    EXPECT_EQ(streamTime, 30 * S + nearest(keys, 5 * S + 2 * kFrame) - 5 * S);

    // An angle of the same two clips is compatible with the main angle; so is the first asset.
    DVDStream* angle = f.video->streamAt(1);
    f.newClip(angle, a->getID(), 0, 10 * S);
    f.newClip(angle, b->getID(), 10 * S, 10 * S);
    EXPECT_TRUE(main->isCompatibleToAngleStreamWithAngleStream(angle, 0, 20 * S));
    EXPECT_TRUE(main->isCompatibleWithAngleAsset(dynamic_cast<DVDVideoAsset*>(a.get()), 0, 0, 10 * S));

    // GOPs of 15 pictures do not line up with GOPs of 12.
    const QString other = s_dir->filePath(QStringLiteral("gop15.m2v"));
    ASSERT_TRUE(EncodingFixtures::ffmpeg(
        EncodingFixtures::lavfi(QStringLiteral("testsrc=size=720x576:rate=25")) +
        QStringList{"-t", "10", "-c:v", "mpeg2video", "-g", "15", "-bf", "0", "-flags", "+cgop", "-sc_threshold",
                    "1000000000", "-b:v", "5M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3", other}));
    ASSERT_EQ(ffprobeKeyFrames(other).size(), 17u);
    auto c = importParsed(f, other);
    ASSERT_TRUE(c && dynamic_cast<DVDVideoAsset*>(c.get()));
    DVDStream* third = f.video->streamAt(2);
    f.newClip(third, c->getID(), 0, 10 * S);
    DVDErrorContext::currentErrorContext().clear();
    EXPECT_FALSE(main->isCompatibleToAngleStreamWithAngleStream(third, 0, 10 * S));
    EXPECT_FALSE(main->isCompatibleWithAngleAsset(dynamic_cast<DVDVideoAsset*>(c.get()), 0, 0, 10 * S));
    DVDErrorContext::currentErrorContext().clear();
}

namespace {
// A still encoder whose asset the test chooses; it records what it was asked.
class StandInStillEncoder : public DVDStillEncoderP {
public:
    std::shared_ptr<DVDVideoAsset> encodeStill(const Request& request) override
    {
        ++calls;
        lastRequest = request;
        return result;
    }
    std::chrono::milliseconds parseTimeout() const override { return std::chrono::milliseconds(50); }
    std::shared_ptr<DVDVideoAsset> result;
    Request lastRequest;
    int calls = 0;
};

struct EncoderInstalled {
    explicit EncoderInstalled(std::shared_ptr<DVDStillEncoderP> e) { DVDStillEncoderP::setShared(std::move(e)); }
    ~EncoderInstalled() { DVDStillEncoderP::setShared(nullptr); }
};
} // namespace

TEST(DVDStreamStretch, TheStillParseWaitIsBounded)
{
    int polls = 0, parses = 0;
    EXPECT_EQ(DVDWaitUntilParsed([&] { return ++polls >= 3 ? 2 : 1; }, [&] { ++parses; },
                                 std::chrono::seconds(5)),
              0);
    EXPECT_EQ(parses, 2);
    DVDErrorContext::currentErrorContext().clear();
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(DVDWaitUntilParsed([] { return 1; }, [] {}, std::chrono::milliseconds(30)), kStretchStillParseTimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(30));
    EXPECT_EQ(DVDErrorContext::currentErrorContext().errors().size(), 1u);
    DVDErrorContext::currentErrorContext().clear();
}

TEST_F(StretchMedia, StillsAreHeldOrEncodedAndANeverParsedStillFailsTheStretch)
{
    StreamFixture f;
    auto a = importParsed(f, path("a.m2v"));
    ASSERT_TRUE(a);
    auto picture = f.asset(DVDAsset::eASSETTYPE_PICTURE, DVDAsset::eASSETFORMAT_PICTURE_BMP, 0);
    DVDStream* s = f.video->streamAt(0);
    f.newClip(s, a->getID(), 0, 10 * S);
    DVDClip* still = f.newClip(s, picture->getID(), 10 * S, 5 * S);
    ASSERT_TRUE(still);

    // Without encoding, the still holds the last picture of the clip before it.
    auto held = s->planVirtualVideoStretch(nullptr, 0, 0);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->getDuration(), 15 * S);
    EXPECT_EQ(held->gopStarts().size(), 21u);

    // Encoded: the encoder's stream (here the other ffmpeg file) plays, held to the still's length.
    auto encoder = std::make_shared<StandInStillEncoder>();
    EncoderInstalled installed(encoder);
    encoder->result = std::dynamic_pointer_cast<DVDVideoAsset>(importParsed(f, path("b.m2v")));
    ASSERT_TRUE(encoder->result);
    f.track->aspect = 2;
    auto encoded = s->planVirtualVideoStretch(nullptr, 0, 0, false, true);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(encoder->calls, 1);
    EXPECT_TRUE(encoder->lastRequest.is16x9 && encoder->lastRequest.isPanScan);
    EXPECT_EQ(encoder->lastRequest.picture, picture.get());
    EXPECT_EQ(encoded->segments().back().asset, encoder->result.get());
    EXPECT_EQ(encoded->getDuration(), 10 * S + 10 * S) << "an encoding longer than the still is not cut";

    // An encoded still that never parses: the stretch is unavailable, with a clear error.
    class NeverParsed : public DVDVideoAsset {
    public:
        int32_t getParsingState() const override { return ePARSESTATE_NOTPARSED; }
    };
    encoder->result = std::make_shared<NeverParsed>();
    DVDErrorContext::currentErrorContext().clear();
    EXPECT_FALSE(s->planVirtualVideoStretch(nullptr, 0, 0, false, true));
    EXPECT_EQ(DVDErrorContext::currentErrorContext().errors().size(), 1u);
    DVDErrorContext::currentErrorContext().clear();
}

TEST(DVDStreamSnapping, StillSnapPointsEmptyAndAudioStreams)
{
    StreamFixture f;
    auto picture = f.asset(DVDAsset::eASSETTYPE_PICTURE, DVDAsset::eASSETFORMAT_PICTURE_BMP, 0);
    DVDStream* s = f.video->streamAt(0);
    // Snapping in an empty stream gives 0; in an audio stream nothing changes.
    uint64_t t = 7 * S;
    EXPECT_TRUE(s->getGOPAdjustedSCRWithTime(&t, 0, false));
    EXPECT_EQ(t, 0u);
    t = 7 * S;
    EXPECT_FALSE(f.audio->streamAt(0)->getGOPAdjustedSCRWithTime(&t, 1, true));
    EXPECT_EQ(t, 7 * S);

    DVDClip* first = f.newClip(s, picture->getID(), 0, 10 * S);
    DVDClip* second = f.newClip(s, picture->getID(), 10 * S, 10 * S);
    ASSERT_TRUE(first && second);
    // The first still has a transition of its own over its last 2 s.
    MethodsFromInterfaceLayer ui(*f.project);
    ASSERT_TRUE(ui.setSingleChoiceProperty(first->getID(), QStringLiteral("TransitionMode"),
                                           DVDVideoClip::kOwnTransition));
    auto* transition = dynamic_cast<DVDTransition*>(first->getChildObj(first->findChildByName(QStringLiteral("Transition"))));
    ASSERT_TRUE(transition);
    transition->setDurationForInterface(2 * S);
    ASSERT_EQ(transition->getActualEffectiveDuration(), 2 * S);

    struct Case {
        const char* what;
        uint64_t time;
        int snap;
        bool force;
        uint64_t expected;
    };
    const Case cases[] = {
        {"forward with force from the start goes to the transition", 0, 1, true, 8 * S},
        {"forward without force from the start stays", 0, 1, false, 0},
        {"forward from inside goes to the transition", 3 * S, 1, false, 8 * S},
        {"forward from inside the transition goes to the end", 9 * S, 1, false, 10 * S},
        {"nearest before the transition", 3 * S, 0, false, 0},
        {"nearest inside the transition", 9 * S, 0, false, 10 * S},
        {"backward", 7 * S, -1, false, 0},
        {"nearest at the exact middle goes to the end", 15 * S, 0, false, 20 * S},
        {"forward in the last clip without the end goes to its start", 15 * S, 1, false, 10 * S},
    };
    for (const Case& c : cases) {
        uint64_t time = c.time;
        s->getGOPAdjustedSCRWithTime(&time, c.snap, c.force);
        EXPECT_EQ(time, c.expected) << c.what;
    }
    uint64_t end = 15 * S;
    EXPECT_TRUE(s->getGOPAdjustedSCRWithTime(&end, 1, false, true));
    EXPECT_EQ(end, 20 * S) << "with the end included the last still snaps to it";
}
