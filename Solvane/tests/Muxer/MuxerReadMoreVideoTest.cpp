// A video packet that the current picture cannot fill: the next pictures (or the end of the angle's
// video with its sequence end code) complete it; and the VOBU start clock.
#include "DiscTestSupport.h"
#include "Muxer/DVDMuxer.h"

#include "CoreUtils/ToolSupport/CStdFile.h"
#include "Muxer/VOBFile.h"
#include "MuxerFakeAssets.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace MuxerTest;

namespace {

using Bytes = std::vector<uint8_t>;

class ReadMoreVideoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        video.bytes.assign(100000, 0x11);
        for (uint32_t i = 0; i < 3; ++i) {
            _VideoAccessUnitDescriptor d;
            d.auID = i;
            d.size = 3000;
            d.numberOfFields = 2;
            d.FrameType = 2;
            d.picHeaderOffset = 100 + i * 3000;
            d.dts = 27000000 + i * 900900;
            d.pts = d.dts + 900900;
            video.units.push_back(d);
        }
        video.finish(3 * 900900);
        info = new VIDEO_MUXINFO_STRUCT;
        info->pVideoAsset = &video;
        info->nTotalPictures = 3;
        info->nPicturesDone = 1;
        info->rCurrVUDesc = video.units[0];
        info->rCurrVUDesc.size = 500; // what is left of picture 0
        info->nCurrAUBufSize = info->nCurrAUReadSize = 3000;
        muxer.m_pVideoMuxInfoArray[0] = info;
        muxer.m_nTicksPerFrameIn90kHz = 3003;
        muxer.m_nNumInputs = 1;
        path = dir.filePath("VTS_01_1.VOB").toStdString();
        file = std::make_unique<CStdFile>(path.c_str(), CStdFile::kModeCreateTruncate);
        muxer.m_pVobFile = new CVOBFile(file.get(), &muxer, 0);
        muxer.m_pVobFile->SaveNonVideoPacks(0);
    }
    Bytes written()
    {
        return DiscTest::ReadFile(path);
    }

    QTemporaryDir dir;
    FakeVideoAsset video{29.97, 2};
    std::string path;
    std::unique_ptr<CStdFile> file; // outlives the multiplexer's writer
    CDVDMuxer muxer;
    VIDEO_MUXINFO_STRUCT* info = nullptr;
};

} // namespace

TEST_F(ReadMoreVideoTest, TheNextPictureFillsTheRestOfThePacket)
{
    int32_t budget = 5;
    ASSERT_EQ(codeOf([&] { muxer.ReadMoreVideoData(2025, 500, budget, 0, 2025); }), 0);
    EXPECT_EQ(budget, 4);
    // 1525 bytes of picture 1 went into the packet with the 500 of picture 0.
    EXPECT_EQ(info->rCurrVUDesc.auID, 1u);
    EXPECT_EQ(info->rCurrVUDesc.size, 3000u - 1525u);
    EXPECT_EQ(info->nVidStdBufFull, 0x3A000u - 500u - 1525u);
    EXPECT_EQ(written().size(), 2048u);
}

TEST_F(ReadMoreVideoTest, APictureThatFillsTheRoomExactlyIsComplete)
{
    // Picture 1 takes exactly the 1525 bytes behind picture 0's last 500: it ends with the packet, and
    // picture 2 becomes the current one, whole (a picture left with no bytes would never be written
    // nor read past).
    video.units[1].size = 1525;
    int32_t budget = 5;
    ASSERT_EQ(codeOf([&] { muxer.ReadMoreVideoData(2025, 500, budget, 0, 2025); }), 0);
    EXPECT_EQ(budget, 3);
    EXPECT_EQ(info->rCurrVUDesc.auID, 2u);
    EXPECT_EQ(info->rCurrVUDesc.size, 3000u);
    EXPECT_EQ(info->nVidStdBufFull, 0x3A000u - 500u - 1525u);
    const Bytes pack = written();
    ASSERT_EQ(pack.size(), 2048u);
    EXPECT_EQ(pack[14 + 3], 0xE0);
    EXPECT_EQ(size_t(pack[14 + 4]) << 8 | pack[14 + 5], 2028u) << "no padding packet";
}

TEST_F(ReadMoreVideoTest, TheEndOfTheVideoAppendsASequenceEndCode)
{
    info->nPicturesDone = 3; // picture 2 is the angle's last
    info->rCurrVUDesc = video.units[2];
    info->rCurrVUDesc.size = 500;
    info->rCurrVUDesc.userData = kSeqEndToAppend;
    int32_t budget = 5;
    ASSERT_EQ(codeOf([&] { muxer.ReadMoreVideoData(2025, 500, budget, 0, 2025); }), 0);
    // The video has ended; the VOBU generation counts the input as done after the VOBU.
    EXPECT_EQ(muxer.m_bAngleVideoEnded[0], 1);
    EXPECT_EQ(info->bAngleEnded, 0);
    EXPECT_EQ(muxer.m_nNumInputsDone, 0);
    EXPECT_EQ(info->rCurrVUDesc.size, 0u);
    const Bytes pack = written();
    ASSERT_EQ(pack.size(), 2048u);
    // The picture's 500 bytes and the end code, then a padding packet for the 1521 bytes left.
    const uint8_t code[] = {0x00, 0x00, 0x01, 0xB7};
    const auto end = std::search(pack.begin(), pack.end(), std::begin(code), std::end(code));
    ASSERT_NE(end, pack.end());
    EXPECT_EQ(Bytes(end + 4, end + 8), (Bytes{0x00, 0x00, 0x01, 0xBE}));
    EXPECT_EQ(size_t(pack.end() - (end + 4)), 1521u);

    // No budget left: the VOBU is too long.
    budget = 0;
    EXPECT_EQ(codeOf([&] { muxer.ReadMoreVideoData(2025, 500, budget, 0, 2025); }), int32_t(0xC1070025));
}

TEST_F(ReadMoreVideoTest, TheVOBUStartClockWaitsForTheNextPictureOrItsBudget)
{
    info->nVobuNumber = 2;
    info->nNumBytesWritten = 100 * 2048;
    info->nMaxNumBytesWritten = 110 * 2048;
    // The next picture (3 packs) is due long after the budget's end: the clock takes the budget.
    info->rCurrVUDesc.dts = 27000000 * 10ull;
    muxer.AdjustVOBUStartSCR();
    EXPECT_EQ(info->nNumBytesWritten, 110u * 2048);
    // It is due before its packs could arrive: the clock stays.
    info->nNumBytesWritten = 100 * 2048;
    info->nMaxNumBytesWritten = 110 * 2048;
    info->rCurrVUDesc.dts = 0;
    muxer.AdjustVOBUStartSCR();
    EXPECT_EQ(info->nNumBytesWritten, 100u * 2048);
    // The clock never runs back, and the session's first VOBU starts where it is.
    info->nVobuNumber = 0;
    info->nMaxNumBytesWritten = 50 * 2048;
    muxer.AdjustVOBUStartSCR();
    EXPECT_EQ(info->nNumBytesWritten, 100u * 2048);
}
