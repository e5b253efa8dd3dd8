// A movie-file video asset before and after its encode: the units it answers from the stream the
// encoder will write, the encoder settings it builds from its properties, the output file's name and
// its reuse, the background-encode requests sent to a fake encoder manager, and the MPEG-2 child
// made for a finished encode; whether an encoded stream still serves the chapters asked of it (the
// frames an encode request has the encoder start a GOP at, and the GOP starts read from the index of a
// stream whose encode can be continued, its "tePI" record made here by hand).
#include "../../DVDUtils/EncodingBridge/EncodingFixtures.h"
#include "../DiscTestSupport.h"
#include "../TestDataObject.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/EncodingBridge/MPEGParInfo.h"
#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"
#include "DataObjects/DVDEncodedMaterial.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDObjectID.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "Pellador/ResourceFile.h"
#include "Runtime/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>

using namespace EncodingFixtures;

namespace {
constexpr uint64_t T = 900900;
} // namespace

class VimoVideoEncoding : public FixtureSuite<VimoVideoEncoding> {
public:
    static bool makeFixtures()
    {
        return ffmpeg(lavfi("testsrc=s=720x480:r=30000/1001:d=1") +
                      QStringList{"-c:v", "mpeg4", "-q:v", "10", path("clip.mov")}) &&
               ffmpeg(lavfi("testsrc=s=720x480:r=30000/1001") +
                      QStringList{"-frames:v", "30", "-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-flags", "+cgop", "-sc_threshold", "1000000000",
                                  "-b:v", "6M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3", "-f", "mpeg2video",
                                  path("encoded.m2v")});
    }

protected:
    void SetUp() override
    {
        FixtureSuite::SetUp();
        asset = std::dynamic_pointer_cast<DVDVimoVideoAsset>(
            DVDVimoVideoAsset::createAsset(f.project.get(), f.disk, path("clip.mov")));
        ASSERT_TRUE(asset);
        f.disk->createAndAddChildProperty(asset);
        // Every output of an earlier test goes.
        for (const QString& name : QDir(asset->getTempDirectory()).entryList({"clip.mov_*.m2v"}, QDir::Files))
            QFile::remove(QDir(asset->getTempDirectory()).filePath(name));
    }
    // Sets the bit rate (and nothing else) through the properties.
    void setBitRate(int32_t bitRate)
    {
        EncodingParams p;
        asset->getEncodingParamsFromProperties(&p);
        p.bitRate = bitRate;
        asset->setEncodingPropertiesWithParams(p, false);
    }
    DiscFixture f;
    std::shared_ptr<DVDVimoVideoAsset> asset;
};

TEST_F(VimoVideoEncoding, UnitsComeFromTheStreamTheEncoderWillWrite)
{
    ASSERT_EQ(asset->getVideoTotalFrames(), 30u);
    EXPECT_EQ(asset->getInitialDelay(), 3 * T);
    EXPECT_EQ(asset->getVideoParamHeader()->numGOPHeaders, 2u);
    _VideoAccessUnitDescriptor d;
    ASSERT_EQ(asset->getVideoAUDescAtauID(0, &d), 0);
    EXPECT_EQ(d.pts, 3 * T);
    EXPECT_EQ(d.dts, 2 * T);
    EXPECT_EQ(d.FrameType, 1);
    ASSERT_EQ(asset->getNthGOPDescriptor(0, &d), 0);
    EXPECT_EQ(d.auID, 0u);
    ASSERT_EQ(asset->getNthGOPDescriptor(2, &d), 0);
    EXPECT_EQ(d.auID, 15u);
    EXPECT_EQ(asset->getNthGOPDescriptor(3, &d), int32_t(0x8000100E));
    uint64_t id = 0;
    asset->getClosestAUID(&id, 10 * 27000000ull);
    ASSERT_EQ(asset->getVideoAUDescAtauID(id, &d), 0);
    EXPECT_EQ(d.pts, (29 + 3) * T) << "beyond the end: the picture shown last";
    ASSERT_EQ(asset->getVideoAUDescAtScr(5 * T, &d), 0);
    EXPECT_EQ(d.pts, 8 * T);

    // A chapter marker at frame 10 starts a GOP: 10 | 10, 10.
    asset->setMovieMarkerTimes({10 * T});
    EXPECT_EQ(asset->markerAUIDs(), std::vector<uint64_t>{10});
    EXPECT_EQ(asset->getVideoParamHeader()->numGOPHeaders, 3u);
    EXPECT_EQ(asset->getFirstVideoAUDescIDAtGOPID(2), 10u);
    EXPECT_EQ(asset->getFirstVideoAUDescIDAtGOPID(3), 20u);
}

TEST_F(VimoVideoEncoding, SettingsComeFromTheProperties)
{
    setBitRate(6000000);
    EncodingParams p;
    asset->getEncodingParamsFromProperties(&p);
    EXPECT_EQ(p.isNTSC, 1);
    EXPECT_EQ(p.bitRate, 6000000);
    EXPECT_EQ(p.gopType, 1);
    EXPECT_EQ(p.gopSize, 15);
    EXPECT_EQ(p.gopSpacing, 3);
    EXPECT_EQ(p.wantIndexInfo, 1);
    EXPECT_EQ(p.firstSegment, 1);
    EXPECT_EQ(p.width, 720u);
    EXPECT_EQ(p.height, 480u);
    EXPECT_DOUBLE_EQ(p.frameRate, 30000.0 / 1001.0);
    EXPECT_GE(p.fieldOrderMode, 1);
    EXPECT_LE(p.fieldOrderMode, 3);

    // Each changed setting is one broadcast; an unchanged record changes nothing.
    p.startTimeCode = 0x01020304;
    p.isTwoPass = !p.isTwoPass;
    EXPECT_TRUE(asset->setEncodingPropertiesWithParams(p, false));
    EncodingParams back;
    asset->getEncodingParamsFromProperties(&back);
    EXPECT_EQ(back.startTimeCode, 0x01020304u);
    EXPECT_EQ(back.isTwoPass, p.isTwoPass);
    EXPECT_FALSE(asset->setEncodingPropertiesWithParams(back, false));

    // Drop frame is kept only at exactly 30000/1001.
    back.isDropFrame = 1;
    back.frameRate = 30.0;
    asset->setEncodingPropertiesWithParams(back, false);
    EXPECT_EQ(asset->encodingPropertyValue(507), 0);
    back.frameRate = 30000.0 / 1001.0;
    asset->setEncodingPropertiesWithParams(back, false);
    EXPECT_EQ(asset->encodingPropertyValue(507), 1);

    DVDVimoVideoAsset::clearEncodingParams(&back);
    EXPECT_EQ(back.bitRate, 0);
    EXPECT_EQ(back.gopSize, 0);
}

TEST_F(VimoVideoEncoding, OutputFileNamesAndReuse)
{
    setBitRate(6000000);
    asset->setAssetEncodedPath(QString());
    asset->createNewPathForEncFile();
    const QString first = asset->getAssetEncodedPath();
    EXPECT_EQ(QFileInfo(first).fileName(), "clip.mov_NTSC_6000.m2v");
    EXPECT_EQ(QFileInfo(first).absolutePath(), QFileInfo(asset->getTempDirectory()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_EQ(QFileInfo(first).size(), 0);

    // Named once: asking again keeps the name.
    asset->createNewPathForEncFile();
    EXPECT_EQ(asset->getAssetEncodedPath(), first);

    // Beside the existing file a new name is numbered, and the existing file is left alone.
    QFile existing(first);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly | QIODevice::Append));
    existing.write("keep");
    existing.close();
    asset->setAssetEncodedPath(QString());
    asset->createNewPathForEncFile();
    EXPECT_EQ(QFileInfo(asset->getAssetEncodedPath()).fileName(), "clip.mov_NTSC_6000_1.m2v");
    EXPECT_EQ(QFileInfo(first).size(), 4);
}

TEST_F(VimoVideoEncoding, ChangedSettingsStartTheEncodeOver)
{
    setBitRate(6000000);
    asset->setAssetEncodedPath(QString());
    asset->createNewPathForEncFile();
    const QString out = asset->getAssetEncodedPath();
    ASSERT_TRUE(QFileInfo::exists(out));
    EncodingParams p;
    asset->getEncodingParamsFromProperties(&p);
    p.startTimeCode = 5;
    EXPECT_TRUE(asset->setEncodingPropertiesWithParams(p, false));
    EXPECT_TRUE(QFileInfo::exists(out)) << "without background handling only the property changes";
    p.startTimeCode = 6;
    EXPECT_TRUE(asset->setEncodingPropertiesWithParams(p, true));
    EXPECT_FALSE(QFileInfo::exists(out)) << "an encode for the old settings is of no use";
    EXPECT_EQ(asset->getParsingLevel(), DVDAsset::ePARSELEVEL_FIRST) << "described afresh";
    EXPECT_FALSE(asset->setEncodingPropertiesWithParams(p, true)) << "nothing changed";
}

TEST_F(VimoVideoEncoding, BackgroundEncodeIsAskedOfTheEncoderManager)
{
    struct Seen {
        int32_t type;
        std::vector<uint64_t> values;
    };
    std::vector<Seen> seen;
    auto manager = TestDataObject::make(DVDMessageDispatcher::sharedInstance(), 0, 0,
                                        DVDMakeOID(0, kDVDApplicationDispatcherGroup, kDVDMPEGEncoderManagerSerial));
    manager->onReceive = [&](DVDMessage* m) {
        Seen s{m->getMessageType(), {}};
        for (uint16_t i = 0; i < m->getCountValues(); ++i)
            s.values.push_back(m->getValueType(i) == eDATATYPE_UINT64 ? m->getUInt64Value(i) : m->getUInt32Value(i));
        seen.push_back(s);
    };
    setBitRate(6000000);
    asset->setForceEncode(true);
    asset->startBackEncoding();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, eMESSAGE_MPEGSERVER_VIMOVIDEO_FILE);
    ASSERT_EQ(seen[0].values.size(), 3u);
    EXPECT_EQ(seen[0].values[0], uint64_t(asset->getID()));
    EXPECT_EQ(seen[0].values[1], uint64_t(DVDOIDProjectPart(asset->getID())));
    EXPECT_EQ(seen[0].values[2], 6000000u);
    EXPECT_TRUE(QFileInfo(asset->getAssetEncodedPath()).fileName().startsWith("clip.mov_NTSC_6000"));

    // Stopping asks only while the manager works on the asset.
    asset->stopBackEncoding();
    EXPECT_EQ(seen.size(), 1u);
    asset->setIsAssetEncodingInProgress(true);
    asset->stopBackEncoding();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].type, eMESSAGE_MPEGSERVER_STOPENCODING);
    EXPECT_EQ(seen[1].values, std::vector<uint64_t>{uint64_t(asset->getID())});
    EXPECT_FALSE(asset->getIsAssetEncodingInProgress());

    // Not forced and in the stock-elements folder: never in the background.
    asset->setForceEncode(false);
    EXPECT_EQ(asset->backEncodingAllowed(), !VEZIUserPreferences().encodesWhenBuilt() && !asset->_isStockElement());
    manager->unRegister();
}

TEST_F(VimoVideoEncoding, AFinishedEncodeBecomesTheChild)
{
    setBitRate(6000000);
    asset->setAssetEncodedPath(QString());
    asset->createNewPathForEncFile();
    const QString out = asset->getAssetEncodedPath();
    EXPECT_EQ(asset->updateEncodedAsset(), int32_t(0x80001000)) << "not encoded yet";

    // The encoder's file arrives; the manager reports it finished.
    QFile::remove(out);
    ASSERT_TRUE(QFile::copy(path("encoded.m2v"), out));
    int changes = 0;
    auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        this, "DVDAssetEncodedAssetDidChange", asset.get(), [&](const Platform::Notification&) { ++changes; });
    asset->encoderDidFinishEncoding({{"inProgress", false}, {"isEncoded", true}});
    token.reset();
    ASSERT_TRUE(asset->getEncodedAsset());
    EXPECT_EQ(changes, 1);
    for (int i = 0; i < 8 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
        asset->doParse();
    EXPECT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    EXPECT_EQ(asset->getPreviewAsset(), asset->getEncodedAsset());
    // Units are now the encoded file's.
    _VideoAccessUnitDescriptor d;
    ASSERT_EQ(asset->getVideoAUDescAtauID(0, &d), 0);
    EXPECT_GT(d.size, 0u);
    EXPECT_EQ(asset->getVideoTotalFrames(), 30u);
}

namespace {

ServerMessages::RequestMarker chapterMarker(int32_t time, bool chapter = true, const QString& name = QStringLiteral("C"))
{
    ServerMessages::RequestMarker m;
    m.time = time;
    m.isChapter = chapter;
    m.name = name;
    return m;
}

// A stream of `bytes` bytes whose "tePI" record holds GOPs of the given picture counts.
QString streamWithGOPs(const QTemporaryDir& dir, const std::vector<uint32_t>& gops, int bytes = 64)
{
    const QString path = dir.filePath(QStringLiteral("partial.m2v"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(bytes, '\x55'));
    file.close();
    if (gops.empty())
        return path;
    QByteArray index(12, '\0');
    uint32_t frames = 0;
    for (const uint32_t n : gops) {
        const uint32_t word = n << 27; // big-endian, the picture count in the top five bits
        const char bytesOfWord[4] = {char(word >> 24), char(word >> 16), char(word >> 8), char(word)};
        index.append(bytesOfWord, 4);
        index.append(QByteArray(int(4 * n), '\0'));
        frames += n;
    }
    const uint32_t header[3] = {uint32_t(index.size()), uint32_t(gops.size()), frames};
    std::memcpy(index.data(), header, sizeof(header));
    EXPECT_EQ(QAVVimoAddResource(path, EncodingBridge::kResTypeTePI, index, 0, 0), 0);
    return path;
}

} // namespace

TEST(EncodedChapterGOPs, ChapterFramesAreThoseTheEncoderServerTakes)
{
    // 25 frames a second in a time scale of 600: 24 units a frame; the movie lasts 200 frames.
    constexpr int32_t kScale = 600, kDuration = 200 * 24;
    const struct {
        const char* what;
        std::vector<ServerMessages::RequestMarker> markers;
        std::vector<uint32_t> frames;
    } cases[] = {
        {"chapters in order", {chapterMarker(80 * 24), chapterMarker(150 * 24)}, {80, 150}},
        {"a marker that is not a chapter starts none", {chapterMarker(80 * 24, false), chapterMarker(150 * 24)}, {150}},
        {"a chapter travels with its name", {chapterMarker(80 * 24, true, QString()), chapterMarker(150 * 24)}, {150}},
        {"the movie's start and end are no chapters", {chapterMarker(0), chapterMarker(kDuration), chapterMarker(kDuration + 24)}, {}},
        {"one out of order is skipped", {chapterMarker(150 * 24), chapterMarker(80 * 24)}, {150}},
        {"within a frame counts as that frame", {chapterMarker(80 * 24 + 23)}, {80}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DVDEncodedMaterial::chapterFrames(c.markers, kDuration, kScale, 25.0), c.frames) << c.what;
    EXPECT_TRUE(DVDEncodedMaterial::chapterFrames({chapterMarker(80 * 24)}, kDuration, 0, 25.0).empty()) << "no time scale";
    // An NTSC rate in a scale of 30000: frame 80 lies at 80 × 1001.
    EXPECT_EQ(DVDEncodedMaterial::chapterFrames({chapterMarker(80 * 1001)}, 200 * 1001, 30000, 30000.0 / 1001.0),
              std::vector<uint32_t>{80});
}

TEST(EncodedChapterGOPs, ATrackChapterOnAFrameIsThatFrameInEveryTimeScale)
{
    // Frame n starts at n × 900 900 (NTSC) or n × 1 080 000 (PAL) DVD time units.
    const struct {
        uint64_t frameTime;
        double rate;
    } rates[] = {{900900, 30000.0 / 1001.0}, {1080000, 25.0}};
    for (const auto& r : rates) {
        for (const int32_t scale : {600, 1000, 2997, 12800, 30000, 90000}) {
            std::vector<uint32_t> wrong;
            for (uint32_t n = 1; n < 2000; ++n) {
                const std::vector<uint32_t> frames = DVDEncodedMaterial::chapterFrames(
                    {chapterMarker(DVDEncodedMaterial::movieTime(n * r.frameTime, scale))}, INT32_MAX, scale, r.rate);
                if (frames != std::vector<uint32_t>{n} && wrong.size() < 5)
                    wrong.push_back(n);
            }
            EXPECT_TRUE(wrong.empty()) << "rate " << r.rate << ", time scale " << scale << ": frame "
                                       << (wrong.empty() ? 0 : wrong.front()) << " and others";
        }
    }
}

TEST(EncodedChapterGOPs, AContinuedStreamServesTheFramesItHoldsOnlyAtItsGOPStarts)
{
    QTemporaryDir dir;
    // GOPs of 12, 12 and 8 pictures: they start at 0, 12 and 24, and the stream holds 32 frames.
    const QString path = streamWithGOPs(dir, {12, 12, 8});
    const struct {
        std::vector<uint32_t> frames;
        bool served;
    } cases[] = {
        {{}, true},        {{12}, true},      {{12, 24}, true}, {{30}, false},
        {{12, 20}, false}, {{32, 40}, true}, // past what it holds: the continued encode starts them
    };
    for (const auto& c : cases) {
        std::string frames;
        for (const uint32_t f : c.frames)
            frames += std::to_string(f) + ' ';
        EXPECT_EQ(DVDEncodedMaterial::startsGOPsAt(DVDEncodedMaterial::readEncodedGOPs(path), c.frames), c.served) << "frames " << frames;
    }
}

TEST(EncodedChapterGOPs, AStreamWithoutAnIndexServesNoChapter)
{
    QTemporaryDir dir;
    const QString unindexed = streamWithGOPs(dir, {});
    EXPECT_FALSE(DVDEncodedMaterial::startsGOPsAt(DVDEncodedMaterial::readEncodedGOPs(unindexed), {12}));
    EXPECT_TRUE(DVDEncodedMaterial::startsGOPsAt(DVDEncodedMaterial::readEncodedGOPs(unindexed), {})) << "no chapter asks for anything";
    // A new, empty output holds nothing yet; a missing one holds nothing to serve.
    const QString empty = dir.filePath(QStringLiteral("new.m2v"));
    QFile file(empty);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(DVDEncodedMaterial::startsGOPsAt(DVDEncodedMaterial::readEncodedGOPs(empty), {12}));
    EXPECT_FALSE(DVDEncodedMaterial::startsGOPsAt(DVDEncodedMaterial::readEncodedGOPs(dir.filePath(QStringLiteral("gone.m2v"))), {12}));
}
