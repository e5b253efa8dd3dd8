// The H.264 movie asset over libx264 movies made by ffmpeg: import into HD and SD projects, the SPS
// check per resolution, the attributes, the background parse into the record, and the served stream,
// which must decode with ffmpeg to the source's frames.
#include "../../DataObjects/AVC/H264MovieFixtures.h"
#include "../DiscTestSupport.h"
#include "DataObjects/AVC/AVCAccessUnit.h"
#include "DataObjects/AVC/AVCVideoInfoRecord.h"
#include "DataObjects/DVDVimoH264VideoAsset.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStandard.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "ErrorManagement/DVDErrorContext.h"

using namespace H264Fixtures;

namespace {

std::shared_ptr<DVDVimoH264VideoAsset> importH264(DiscFixture& f, const QString& path)
{
    return DVDVimoH264VideoAsset::createAsset(f.project.get(), f.disk, path);
}

void makeHD(DiscFixture& f, bool ntsc = true)
{
    ASSERT_TRUE(f.disk->setNTSC(ntsc));
    ASSERT_TRUE(f.disk->setDVDStandardVersion(2));
    DVDErrorContext::currentErrorContext().clear();
}

// Both parse stages, as the scheduler runs them.
int32_t parseH264Fully(DVDVimoH264VideoAsset& asset)
{
    asset.doParse();
    return asset.doParse();
}

QByteArray readAllFromAsset(DVDVimoH264VideoAsset& asset, uint64_t size, uint64_t piece)
{
    QByteArray all;
    for (uint64_t at = 0; at < size;) {
        QByteArray bytes(int(std::min(piece, size - at)), 0);
        uint64_t got = 0;
        const int32_t status = asset.read(bytes.data(), uint64_t(bytes.size()), at, &got);
        EXPECT_EQ(status, 0) << at;
        all += bytes.left(int(got));
        if (status != 0 || got == 0)
            break;
        at += got;
    }
    return all;
}

} // namespace

class H264MovieAsset : public FixtureSuite<H264MovieAsset> {
public:
    static bool makeFixtures()
    {
        // The disc takes H.264 at 720 progressive lines (59.94, 50), and 1080 lines or standard
        // definition coded as fields.
        return x264Movie(path("p720.mp4"), "1280x720", "60000/1001", 36, 12, {"-profile:v", "high", "-bf", "2"}) &&
               x264Movie(path("main40.mov"), "1280x720", "60000/1001", 8, 8,
                         {"-profile:v", "main", "-level", "4.0", "-bf", "2"}) &&
               x264Movie(path("high1080.mp4"), "1920x1080", "30000/1001", 8, 8, {"-bf", "2"}) &&
               x264Movie(path("i1080.mp4"), "1920x1080", "30000/1001", 8, 8, {"-bf", "2", "-flags", "+ildct+ilme"}) &&
               x264Movie(path("interlaced.mp4"), "720x480", "30000/1001", 8, 8, {"-bf", "2", "-flags", "+ildct+ilme"}) &&
               x264Movie(path("nob.mp4"), "1280x720", "60000/1001", 6, 6, {"-bf", "0"}) &&
               x264Movie(path("hi10.mp4"), "1280x720", "60000/1001", 6, 6, {"-bf", "2", "-pix_fmt", "yuv420p10le"});
    }

protected:
    void SetUp() override
    {
        FixtureSuite::SetUp();
        DVDErrorContext::currentErrorContext().clear();
    }
    DiscFixture f;
};

TEST_F(H264MovieAsset, ImportedIntoAnHDProjectParsesAndServesTheSourcesFrames)
{
    makeHD(f);
    auto asset = importH264(f, path("p720.mp4"));
    ASSERT_TRUE(asset);
    const _VideoAttributes* a = asset->getVideoAttributes();
    EXPECT_EQ(a->type, 5);
    EXPECT_EQ(a->frameWidth, 1280);
    EXPECT_EQ(a->frameHeight, 720);
    EXPECT_EQ(a->frameRate, kFrameRate_5994p);
    EXPECT_EQ(a->totalFrames, 36u);
    EXPECT_EQ(a->duration, 36u * 450450);
    EXPECT_EQ(a->timeCodeFormat, 6);
    EXPECT_EQ(a->tvSystem, 2);
    EXPECT_TRUE(a->closedGop);
    EXPECT_TRUE(dynamic_cast<H264HDCodecSpec*>(asset->getVideoSpec()->codecSpec().get()));
    EXPECT_TRUE(asset->hasH264VideoMedia());
    EXPECT_FALSE(asset->ofTypeThatMustBeEncoded());
    EXPECT_FALSE(asset->isReadyForUse());

    ASSERT_EQ(parseH264Fully(*asset), kH264AssetParseComplete);
    EXPECT_EQ(asset->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    EXPECT_TRUE(asset->isReadyForUse());
    const _VideoParamHeader* h = asset->getVideoParamHeader();
    EXPECT_EQ(h->numGOPHeaders, 3u);
    EXPECT_EQ(h->numSeqHeaders, 3u);
    const uint64_t size = asset->getVideoSpec()->encodedFileSize();
    ASSERT_GT(size, 0u);

    const QByteArray served = readAllFromAsset(*asset, size, 50000);
    ASSERT_EQ(uint64_t(served.size()), size);
    ASSERT_TRUE(writeFile(path("served.264"), served));
    EXPECT_TRUE(decodesCleanly(path("served.264"), "h264"));
    EXPECT_EQ(frameHashes(path("served.264"), "h264"), frameHashes(path("p720.mp4")));

    // Sequential reading serves the same bytes; a read past the end gives what is left.
    ASSERT_EQ(asset->startSequentialReadAtSCRTime(0), 0);
    EXPECT_TRUE(readAllFromAsset(*asset, size, 333333) == served);
    QByteArray tail(100, 0);
    uint64_t got = 0;
    EXPECT_EQ(asset->read(tail.data(), 100, size - 40, &got), kH264AssetShortRead);
    EXPECT_EQ(got, 40u);
    EXPECT_TRUE(tail.left(40) == served.right(40));
    asset->stopSequentialRead();

    // GOVU and time lookups.
    _VideoAccessUnitDescriptor d;
    ASSERT_EQ(asset->getNthGOPDescriptor(2, &d), 0);
    EXPECT_EQ(d.auID, 12u);
    EXPECT_EQ(asset->getNthGOPDescriptor(4, &d), kVideoAssetBeyondEnd);
    std::shared_ptr<AVCAccessUnit> unit;
    ASSERT_EQ(asset->getVideoAUDescObjAtauID(12, &unit), 0);
    EXPECT_EQ(served.mid(int(unit->auOffset()), 5), QByteArray("\0\0\0\1\x09", 5));
    // Beyond the end: the unit shown last.
    ASSERT_EQ(asset->getClosestAU(a->duration * 2, &d), 0);
    uint64_t lastShown = 0, lastPTS = 0;
    for (uint64_t id = 0; id < 36; ++id) {
        ASSERT_EQ(asset->getVideoAUDescObjAtauID(id, &unit), 0);
        if (unit->auPTS() >= lastPTS) {
            lastPTS = unit->auPTS();
            lastShown = id;
        }
    }
    EXPECT_EQ(d.auID, lastShown);

    // A second asset on the same file finds the finished record.
    auto again = importH264(f, path("p720.mp4"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->validateParseInfo(), 0);
}

TEST_F(H264MovieAsset, SPSMustSuitTheResolution)
{
    auto spec = [](uint32_t w, uint32_t h, double rate) { return DVDResolutionSpec::initWithWidth(w, h, rate); };
    const auto hd720 = spec(1280, 720, kFrameRate_5994p);
    const auto hdInterlaced = spec(1920, 1080, kFrameRate_2997i);
    const auto sdInterlaced = spec(720, 480, kFrameRate_2997i);
    const auto sdProgressive = spec(720, 480, kFrameRate_23976p);
    ASSERT_TRUE(hd720 && hdInterlaced && sdInterlaced && sdProgressive);
    ASSERT_FALSE(sdProgressive->isHD());
    struct Case {
        const char* file;
        const DVDResolutionSpec* spec;
        int32_t status;
    };
    const Case cases[] = {
        // Main at level 4.0 becomes High at 4.1: an HD level, too high for SD.
        {"main40.mov", hd720.get(), 0},
        {"main40.mov", sdProgressive.get(), kH264AssetUnsuitable},
        // Frame pictures only: not for an interlaced resolution.
        {"high1080.mp4", hdInterlaced.get(), kH264AssetUnsuitable},
        {"i1080.mp4", hdInterlaced.get(), 0},
        {"p720.mp4", hd720.get(), 0},
        // Field pictures suit both.
        {"interlaced.mp4", sdInterlaced.get(), 0},
        {"interlaced.mp4", sdProgressive.get(), 0},
        // Picture order type 2 and High 10 are refused outright.
        {"nob.mp4", hd720.get(), kH264AssetUnsuitable},
        {"hi10.mp4", hd720.get(), kH264AssetUnsuitable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.spec->description().toStdString());
        EXPECT_EQ(DVDVimoH264VideoAsset::_checkSPSValidityForResolutionSpec(c.spec, path(c.file)), c.status);
    }
}

TEST_F(H264MovieAsset, ProjectsThatCannotTakeTheMovieRefuseIt)
{
    // An SD disc, the wrong TV system, and streams whose SPS the rewrite refuses.
    {
        DiscFixture sd;
        ASSERT_TRUE(sd.disk->setDVDStandardVersion(1));
        EXPECT_FALSE(importH264(sd, path("p720.mp4")));
    }
    {
        DiscFixture pal;
        makeHD(pal, false);
        EXPECT_FALSE(importH264(pal, path("p720.mp4")));
    }
    makeHD(f);
    EXPECT_FALSE(importH264(f, path("high1080.mp4"))); // progressive 1080 lines for the interlaced 1080 resolution
    auto i1080 = importH264(f, path("i1080.mp4"));
    ASSERT_TRUE(i1080);
    EXPECT_EQ(i1080->getVideoAttributes()->frameHeight, 1080);
    EXPECT_FALSE(importH264(f, path("nob.mp4")));
    EXPECT_FALSE(importH264(f, path("hi10.mp4")));
    auto p720 = importH264(f, path("p720.mp4"));
    ASSERT_TRUE(p720);
    EXPECT_EQ(p720->getVideoAttributes()->frameHeight, 720);
    EXPECT_EQ(p720->getVideoAttributes()->timeCodeFormat, 6);
}

TEST_F(H264MovieAsset, DefaultTimecodeFormatFollowsTheRate)
{
    struct Case {
        double rate;
        int32_t format;
    };
    for (const Case& c : {Case{kFrameRate_5994p, 6}, Case{kFrameRate_50p, 10}, Case{kFrameRate_25i, 4},
                          Case{kFrameRate_24p, 1}, Case{kFrameRate_23976p, 1}, Case{kFrameRate_30i, 1},
                          Case{kFrameRate_60p, 1}})
        EXPECT_EQ(DVDVimoH264VideoAsset::getDefaultTimecodeFormatFromFrameRate(c.rate), c.format) << c.rate;
    const int32_t ntsc = DVDVimoH264VideoAsset::getDefaultTimecodeFormatFromFrameRate(kFrameRate_2997i);
    EXPECT_TRUE(ntsc == 0 || ntsc == 1);
}
