// The VOBU rule (how many pictures a VOBU holds before a cell start, a still or the end of the
// stream), the ILVU sizes before a cell start, and the cell and VOB numbering of the angles.
#include "Muxer/DVDMuxer.h"

#include "CoreUtils/ToolSupport/CStdFile.h"
#include "Muxer/VOBFile.h"
#include "MuxerFakeAssets.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace MuxerTest;

namespace {

constexpr uint64_t kFrame = 900900; // 29.97 frames per second

// A multiplexer prepared up to the first VOBU over a video, with a VOB writer on a scratch file.
struct Session {
    QTemporaryDir dir;
    std::unique_ptr<CStdFile> file;
    CDVDMuxer muxer;
    VIDEO_MUXINFO_STRUCT* info = nullptr;

    explicit Session(FakeVideoAsset& video, std::vector<uint32_t> cells = {})
    {
        EXPECT_EQ(muxer.AttachVideoInput(&video, 0, 0, 0, 0), 0);
        file = std::make_unique<CStdFile>(dir.filePath("VTS_01_1.VOB").toStdString().c_str(),
                                          CStdFile::kModeCreateTruncate);
        muxer.AttachOutputFile(file.get(), 0);
        EXPECT_EQ(codeOf([&] {
                      muxer.Verify();
                      muxer.UpdateMuxInfoArrayStruct(1);
                      muxer.CreateVOBFile();
                      muxer.CalculateInitialDelay();
                  }),
                  0);
        info = muxer.m_pVideoMuxInfoArray[0];
        muxer.m_nMinVOBUDuration = 12 * kFrame; // 0.4 s at 29.97
        muxer.m_nMaxVOBUDuration = 32400000;
        if (!cells.empty()) {
            muxer.m_rCellBoundInfoTable.assign(cells.begin(), cells.end());
            muxer.AdjustChapterPoints();
        }
    }
    // The pictures of the VOBU that starts at picture `at`, after `done` pictures were multiplexed.
    long vobuAt(FakeVideoAsset& video, uint32_t at, uint32_t done)
    {
        info->rCurrVUDesc = video.units[at];
        info->rCurrVUDesc.dts += muxer.m_nAnglePTSOffset[0];
        info->rCurrVUDesc.pts += muxer.m_nAnglePTSOffset[0];
        info->rCurrVUDesc.gopInfo.gopStartPTS += muxer.m_nAnglePTSOffset[0];
        info->rCurrVUDesc.gopInfo.gopEndPTS += muxer.m_nAnglePTSOffset[0];
        info->nGeneratedPictures = done;
        unsigned long stream = 0;
        long pictures = -1;
        uint8_t audioOnly = 9;
        EXPECT_EQ(muxer.DetermineVOBULength(stream, pictures, audioOnly), 0);
        EXPECT_EQ(audioOnly, 0);
        return pictures;
    }
};

// GOP picture counts at 29.97: 3 = 0.1 s, 6 = 0.2 s, 9 = 0.3 s, 12 = 0.4 s, 15 = 0.5 s, 45 = 1.5 s.
struct RuleCase {
    const char* name;
    std::vector<uint32_t> gops;
    uint32_t cellGOP; // the GOP (0-based) at which the second cell starts; 0: none
    std::vector<long> vobus;
};

} // namespace

TEST(MuxerVOBURule, PicturesPerVOBUBeforeBoundaries)
{
    const std::vector<RuleCase> cases = {
        {"cell start 0.3 s ahead: one short VOBU", {3, 3, 3, 15, 15}, 3, {9}},
        {"0.9 s ahead in GOPs of 0.5 and 0.4 s", {15, 12, 15, 15}, 2, {15, 12}},
        {"1.0 s ahead in GOPs of 0.5, 0.3, 0.2 s", {15, 9, 6, 15, 15}, 3, {15, 15}},
        {"0.5 + 0.2 s: the remainder joins the VOBU", {15, 6, 15, 15}, 2, {21}},
        {"no boundary ahead, GOPs of 0.2 s pair up", {6, 6, 6, 6, 6, 6, 6, 6, 6, 6}, 0, {12, 12, 12}},
        {"a 1.5 s GOP stays alone", {45, 45, 45}, 0, {45, 45}},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGOPVideo video(c.gops);
        std::vector<uint32_t> cells;
        if (c.cellGOP)
            cells = {0, uint32_t(video.gopFirst[c.cellGOP])};
        Session s(video, cells);
        uint32_t at = 0;
        for (long expected : c.vobus) {
            const long got = s.vobuAt(video, at, at);
            EXPECT_EQ(got, expected) << "VOBU at picture " << at;
            at += uint32_t(got);
        }
    }
}

TEST(MuxerVOBURule, ACellStartMovesToItsGOPAndTheVOBUEndsThere)
{
    // A cell start at a middle picture of the third GOP becomes the GOP's first picture.
    FakeGOPVideo video({15, 15, 15, 15});
    Session s(video, {0, 37});
    ASSERT_EQ(s.muxer.m_rCellBoundInfoTable.size(), 1u);
    EXPECT_EQ(s.muxer.m_rCellBoundInfoTable.front(), 30u);
    EXPECT_EQ(s.muxer.m_dCellStartPTS.front(), video.units[30].gopInfo.gopStartPTS + s.muxer.m_nAnglePTSOffset[0]);
    EXPECT_EQ(s.info->nNextCellStartID, 30u);
    EXPECT_EQ(s.vobuAt(video, 0, 0), 15);
    EXPECT_EQ(s.vobuAt(video, 15, 15), 15);
    // The VOBU ends the cell: 15 generated + 15 to come is the next cell's first picture.
    s.info->nGeneratedPictures = 15;
    EXPECT_TRUE(s.muxer.IsEndOfChapter(15));
    EXPECT_FALSE(s.muxer.IsEndOfChapter(14));

    // With a single cell start the queues are empty and the stream end is the boundary.
    FakeGOPVideo one({15, 15});
    Session t(one, {0});
    EXPECT_TRUE(t.muxer.m_rCellBoundInfoTable.empty());
    EXPECT_EQ(t.info->nNextCellStartID, 0xFFFFFFFFu);
}

// A still's VOBU of several angles lasts half a second unless its still is shorter than 0.9 s; of one
// angle, the VOBU that holds the still's picture lasts the still (its sound goes with the picture).
TEST(MuxerVOBURule, StillVOBUsLastHalfASecondUnlessShorterThan0_9sOrOfOneAngle)
{
    struct {
        uint32_t pictures; // the still GOP's length in frame periods
        uint16_t angles;
        uint64_t duration;
    } const cases[] = {{90, 2, 13513500}, {18, 2, 18 * kFrame}, {90, 1, 90 * kFrame}, {18, 1, 18 * kFrame}};
    for (const auto& c : cases) {
        FakeGOPVideo video({c.pictures, 15}, 1);
        // The still is one picture shown for the GOP's time.
        Session s(video);
        s.muxer.m_nNumAngleFiles = c.angles;
        s.info->rCurrVUDesc.size = 3000;
        unsigned long stream = 0;
        long pictures = 0;
        uint8_t audioOnly = 0;
        ASSERT_EQ(s.muxer.DetermineVOBULength(stream, pictures, audioOnly), 0);
        EXPECT_EQ(s.info->nVobuDuration, c.duration) << c.pictures << " pictures, " << c.angles << " angles";
        EXPECT_EQ(s.info->nVobuEndTime, s.info->rCurrVUDesc.pts + c.duration);
    }
}

TEST(MuxerILVU, SizesBeforeACellStartAndTheAngleOrder)
{
    // Three angles; VOBUs of 0.6 s before the cell start: 7 give units of 3 and 4, 6 of 3 and 3,
    // 5 of 3 and 2.
    struct {
        uint32_t vobus;
        uint16_t second;
    } const cases[] = {{7, 4}, {6, 3}, {5, 2}};
    for (const auto& c : cases) {
        std::vector<uint32_t> gops(c.vobus + 3, 18);
        FakeGOPVideo video(gops);
        Session s(video, {0, uint32_t(video.gopFirst[c.vobus])});
        s.muxer.m_nOrigILVUSize = s.muxer.m_nCurrILVUSize = 3;
        EXPECT_EQ(s.muxer.DetermineCurrILVUSize(), 0) << c.vobus;
        EXPECT_EQ(s.muxer.m_nCurrILVUSize, 3);
        s.info->rCurrVUDesc = video.units[video.gopFirst[3]];
        s.info->rCurrVUDesc.gopInfo.gopStartPTS += s.muxer.m_nAnglePTSOffset[0];
        s.info->rCurrVUDesc.gopInfo.gopEndPTS += s.muxer.m_nAnglePTSOffset[0];
        s.muxer.DetermineCurrILVUSize();
        EXPECT_EQ(s.muxer.m_nCurrILVUSize, c.second) << c.vobus;
    }

    // Two angles, units of 3: VOBUs 0-2 of angle 0, 0-2 of angle 1, 3-5 of angle 0, ...
    CDVDMuxer muxer;
    muxer.m_nNumAngleFiles = 2;
    muxer.m_nCurrILVUSize = 3;
    std::string order;
    for (muxer.m_nILVUVobuCount = 0; muxer.m_nILVUVobuCount < 12; ++muxer.m_nILVUVobuCount)
        order += char('0' + muxer.ReCalculateAngleID());
    EXPECT_EQ(order, "000111000111");
    muxer.ResetILVUSizeToOriginal();
    EXPECT_EQ(muxer.m_nILVUVobuCount, 0u);
    muxer.m_nNumAngleFiles = 0; // the records above were never made
}

TEST(MuxerCells, CellIdsPerAngleAndANewVOBAfterAMultiAngleBlock)
{
    FakeGOPVideo main({15, 15, 15, 15});
    FakeGOPVideo second({15, 15, 15, 15});
    QTemporaryDir dir;
    CStdFile out(dir.filePath("VTS_01_1.VOB").toStdString().c_str(), CStdFile::kModeCreateTruncate);
    CDVDMuxer muxer;
    ASSERT_EQ(muxer.AttachVideoInput(&main, 0, 0, 0, 0), 0);
    ASSERT_EQ(muxer.AttachVideoInput(&second, 0, 0, 0, 1), 0);
    muxer.AttachOutputFile(&out, 0);
    ASSERT_EQ(codeOf([&] {
                  muxer.UpdateMuxInfoArrayStruct(1);
                  muxer.CreateVOBFile();
              }),
              0);

    // Multi-angle cells: every angle of the program moves to its next cell.
    muxer.m_bMixedAngleMuxing = 1;
    muxer.IncCellIDNumber();
    EXPECT_EQ(muxer.GetCellIDNumber(0), 2);
    EXPECT_EQ(muxer.GetCellIDNumber(1), 2);
    EXPECT_EQ(muxer.GetVOBIDNumber(0), 1);
    EXPECT_EQ(muxer.GetCurProgramNum(), 1);

    // Angle 1 has no video in the new cell: the main angle begins VOB 2 at cell 1.
    muxer.m_pVideoMuxInfoArray[1]->rCurrVUDesc.userData = EMPTY_IMG_PRESENTATION_TYPE;
    muxer.m_dVideoEndPTS = 90000.0 * 300;
    muxer.IncCellIDNumber();
    EXPECT_EQ(muxer.GetVOBIDNumber(0), 2);
    EXPECT_EQ(muxer.GetCellIDNumber(0), 1);
    EXPECT_EQ(muxer.GetCellIDNumber(1), 1);
    EXPECT_EQ(muxer.m_pVideoMuxInfoArray[0]->nNextVideoPayload, 2012u);
    EXPECT_EQ(muxer.m_bSPFirstPacketInVOB[5], 1);
    EXPECT_EQ(muxer.GetVOBFile()->GetVOB_V_E_PTM(0), 90000u);

    // Without mixed angles and with one angle only the main angle counts.
    muxer.m_bMixedAngleMuxing = 0;
    muxer.m_nNumAngleFiles = 1;
    muxer.IncCellIDNumber();
    EXPECT_EQ(muxer.GetCellIDNumber(0), 2);
    EXPECT_EQ(muxer.GetCellIDNumber(1), 1);
    muxer.m_nNumAngleFiles = 2;

    EXPECT_EQ(codeOf([&] { muxer.GetCellIDNumber(9); }), int32_t(0xC107006B));
}

TEST(MuxerCells, TheVOBEndsAtTheFirstCellWithoutSecondAngleVideo)
{
    CDVDMuxer muxer;
    muxer.m_dVideoEndPTS = 9e9;
    muxer.m_rCellBoundInfoTable = {100, 200, 300};
    muxer.m_dCellStartPTS = {1000, 2000, 3000};
    muxer.m_rVideoExistIn2ndAngleDQ = {1, 1, 0};
    EXPECT_EQ(muxer.GetNextVOB_V_E_PTM(), 2000.0);
    muxer.m_rVideoExistIn2ndAngleDQ = {0, 1, 1};
    EXPECT_EQ(muxer.GetNextVOB_V_E_PTM(), 1000.0);
    muxer.m_rCellBoundInfoTable = {100, 200};
    muxer.m_dCellStartPTS = {1000, 2000};
    muxer.m_rVideoExistIn2ndAngleDQ = {1, 1, 1};
    EXPECT_EQ(muxer.GetNextVOB_V_E_PTM(), 9e9);
    muxer.m_rVideoExistIn2ndAngleDQ.clear();
    EXPECT_EQ(codeOf([&] { muxer.GetNextVOB_V_E_PTM(); }), int32_t(0xC107006B));
}
