// A movie-file video asset before and after its encode: the units it answers from the stream the
// encoder will write, the encoder settings it builds from its properties, the output file's name and
// its reuse, the background-encode requests sent to a fake encoder manager, and the MPEG-2 child
// made for a finished encode.
#include "../../DVDUtils/EncodingBridge/EncodingFixtures.h"
#include "../DiscTestSupport.h"
#include "../TestDataObject.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDObjectID.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "Runtime/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    EXPECT_EQ(asset->backEncodingAllowed(), VEZIUserPreferences().getEncodingMode() != 1 && !asset->_isStockElement());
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
