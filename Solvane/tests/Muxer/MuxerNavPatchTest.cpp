// Patching navigation packs in the written file: the elapsed cell time, the end address and the
// VOBU table entry of a finished VOBU, the search information of a cell's VOBUs and the PREU
// categories before an angle block.
#include "DiscTestSupport.h"
#include "Muxer/VOBFile.h"

#include "DVDUtils/RLEncoder/BigEndianBytes.h"
#include "Compiler/CVobuTable.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "Muxer/DVDMuxer.h"
#include "MuxerFakeAssets.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace MuxerTest;

namespace {

using Bytes = std::vector<uint8_t>;

std::string hex(const uint8_t* p, size_t n)
{
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof(b), "%02X ", p[i]);
        s += b;
    }
    s.pop_back();
    return s;
}

class NavPatchTest : public ::testing::Test {
protected:
    static constexpr uint32_t kStep = 45045; // half a second at 29.97, 90 kHz

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (uint16_t a = 0; a < 2; ++a)
            muxer.m_pVideoMuxInfoArray[a] = new VIDEO_MUXINFO_STRUCT;
        muxer.m_nTicksPerFrameIn90kHz = 3003;
        muxer.m_dHalf90kHz = kStep;
        muxer.m_pVobuTable = &table;
        path = dir.filePath("VTS_01_1.VOB").toStdString();
        file = std::make_unique<CStdFile>(path.c_str(), CStdFile::kModeCreateTruncate);
        vob = std::make_unique<CVOBFile>(file.get(), &muxer, 0);
        vob->SaveNonVideoPacks(0);
    }
    void TearDown() override
    {
        vob.reset();
        muxer.m_pVobuTable = nullptr;
    }
    Bytes written()
    {
        return DiscTest::ReadFile(path);
    }
    // One VOBU of `packs` packs (its navigation pack included) shown from start for one step.
    void vobu(uint32_t packs, uint32_t start90, bool video = true)
    {
        vob->WriteNAVPack();
        vob->SetPCI_VOBU_SPTM(uint64_t(start90) * 300, 0);
        vob->SetPCI_VOBU_EPTM(uint64_t(start90 + kStep) * 300);
        vob->GetNavRewriteHelper().Add(uint8_t(video), vob->GetCurrVobuID(0), 0);
        vob->ResetVOBU_LB_Counter();
        for (uint32_t k = 1; k < packs; ++k)
            vob->WritePaddingPack();
    }
    // The 42 search entries of the navigation pack at a block.
    std::vector<uint32_t> sri(const Bytes& bytes, uint32_t block)
    {
        std::vector<uint32_t> e;
        for (uint32_t k = 0; k < 42; ++k)
            e.push_back(Get32(bytes.data() + block * 2048 + 1265 + 4 * k));
        return e;
    }

    QTemporaryDir dir;
    CDVDMuxer muxer;
    CVobuTable table{kTimeCode2997};
    std::string path;
    std::unique_ptr<CStdFile> file;
    std::unique_ptr<CVOBFile> vob;
};

} // namespace

TEST(MuxerNavPatch, ElapsedCellTimeInBothFrameRates)
{
    struct {
        ETimeCodeFormat format;
        int64_t cellStart;
        int64_t vobuStart; // frames
        const char* bytes;
    } const cases[] = {
        {kTimeCode2997, 0, 70, "00 00 02 D0"},  // 2 s 10 frames, flag 11
        {kTimeCode25, 0, 50, "00 00 02 40"},    // 2 s, flag 01
        {kTimeCode2997, 100, 50, "00 00 00 C0"}, // before its cell start: 0 with the flag
        {kTimeCode25, 25, 25 + 90010, "01 00 00 50"}, // an hour and 10 frames
    };
    for (const auto& c : cases) {
        CTimeCode cell(c.format);
        cell.SetFromTotalFrames(c.cellStart);
        uint8_t out[4];
        CVOBFile::MakeC_ELTM(out, cell, uint64_t(CTimeCode::FramesToClock(c.vobuStart, c.format)));
        EXPECT_EQ(hex(out, 4), c.bytes) << c.vobuStart;
    }
}

TEST_F(NavPatchTest, AFinishedVOBUGetsItsEndAddressIdsAndTableEntry)
{
    vobu(100, 90000);
    muxer.m_pVideoMuxInfoArray[0]->nCellIDNum = 3;
    muxer.m_pVideoMuxInfoArray[0]->nVOBIDNum = 2;
    muxer.m_UOPMasks[0] = 0xFFFFFFFF; // bit 4 and bits 25-31 never reach the pack
    vob->WriteNAVPack(); // the next VOBU finishes the first
    const Bytes bytes = written();
    ASSERT_EQ(bytes.size(), 101u * 2048);
    const uint8_t* dsi = bytes.data() + 1031;
    const uint8_t* pci = bytes.data() + 45;
    EXPECT_EQ(Get32(dsi + 8), 99u);                // VOBU_EA
    EXPECT_EQ(hex(dsi + 24, 4), "00 02 00 03"); // VOBU_VOB_IDN, VOBU_C_IDN
    EXPECT_EQ(Get32(pci + 12), 90000u);            // VOBU_S_PTM
    EXPECT_EQ(Get32(pci + 16), 90000u + kStep);    // VOBU_E_PTM
    EXPECT_EQ(Get32(pci + 8), 0x01FFFFEFu);        // VOBU_UOP_CTL
    // The next VOBU's navigation pack is block 100 of the writer.
    EXPECT_EQ(vob->GetNavRewriteHelper().ReadRLBNField(1, 0), 100u);
    ASSERT_EQ(table.GetNumVobus(), 1u);
    EXPECT_EQ(table.GetVobuStartBlock(0), 0u);
    EXPECT_EQ(table.GetVobuStartSCR(0), 0u);
    EXPECT_EQ(table.GetVobuVobID(0), 2);
    EXPECT_EQ(table.GetVobuCellID(0), 3);
    // The first VOBU began the cell: the angle's next VOBU does not.
    EXPECT_EQ(muxer.IsCellBeginVOBU(0), 0);
}

// The session gives each VOBU's picture count after its navigation pack; every finished VOBU is
// counted once, the first one included.
TEST_F(NavPatchTest, TotalFramesCountEveryFinishedVOBUOnce)
{
    const uint32_t sizes[] = {15, 12, 9};
    uint32_t finished = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        vobu(2, 90000 + i * kStep);
        EXPECT_EQ(vob->GetTotalVOBUFrames(), finished) << "after navigation pack " << i;
        vob->SetCurrVOBUSize(sizes[i]);
        finished += sizes[i];
    }
    vob->RewritePCI_DSI_GI(); // the end of the session finishes the last VOBU
    EXPECT_EQ(vob->GetTotalVOBUFrames(), 36u);
}

TEST_F(NavPatchTest, SearchInformationOfACellOfEighteenVOBUs)
{
    // 18 VOBUs of three packs, half a second each; VOBU 5 holds no video.
    for (uint32_t i = 0; i < 18; ++i)
        vobu(3, 90000 + i * kStep, i != 5);
    vob->RewritePCI_DSI_GI();
    vob->PatchDSI_VOBU_SRIInfo(1, 0);
    const Bytes bytes = written();
    ASSERT_EQ(bytes.size(), 18u * 3 * 2048);

    // The first VOBU: forward steps 1-15 exist, step 20 does not but later VOBUs hold video.
    auto e = sri(bytes, 0);
    EXPECT_EQ(e[20], 0x80000003u); // next VOBU
    EXPECT_EQ(e[0], 0x80000003u);  // next VOBU with video
    EXPECT_EQ(e[19], 0x80000003u); // step 1
    EXPECT_EQ(e[15], 0x0000000Fu); // step 5 lands on VOBU 5: no video bit
    EXPECT_EQ(e[5], 0x8000002Du);  // step 15
    EXPECT_EQ(e[4], 0x7FFFFFFFu);  // step 20: beyond the cell, with video after step 15
    EXPECT_EQ(e[3], 0x3FFFFFFFu);
    EXPECT_EQ(e[2], 0x3FFFFFFFu);
    EXPECT_EQ(e[1], 0x3FFFFFFFu);
    EXPECT_EQ(e[21], 0x3FFFFFFFu); // no previous VOBU
    EXPECT_EQ(e[41], 0xBFFFFFFFu);
    for (uint32_t k = 22; k <= 40; ++k)
        EXPECT_EQ(e[k], 0x3FFFFFFFu) << k;

    // Before the VOBU without video, the forward video entry skips it.
    e = sri(bytes, 4 * 3);
    EXPECT_EQ(e[20], 0x00000003u);
    EXPECT_EQ(e[0], 0x80000006u);
    e = sri(bytes, 6 * 3);
    EXPECT_EQ(e[21], 0x00000003u);
    EXPECT_EQ(e[41], 0x80000006u);

    // The last VOBU: nothing ahead; fifteen steps back, then video before the step-15 VOBU.
    e = sri(bytes, 17 * 3);
    EXPECT_EQ(e[20], 0x3FFFFFFFu);
    EXPECT_EQ(e[0], 0xBFFFFFFFu);
    EXPECT_EQ(e[21], 0x80000003u);
    EXPECT_EQ(e[36], 0x8000002Du); // 15 steps back
    EXPECT_EQ(e[37], 0x7FFFFFFFu);
    EXPECT_EQ(e[38], 0x3FFFFFFFu);

    // Every VOBU's end address and block number agree with the pack positions.
    for (uint32_t i = 0; i < 18; ++i) {
        EXPECT_EQ(Get32(bytes.data() + i * 3 * 2048 + 45), i * 3) << i;
        EXPECT_EQ(Get32(bytes.data() + i * 3 * 2048 + 1031 + 8), 2u) << i;
    }
    EXPECT_TRUE(vob->IsVOBU_SRI_ClearedAll(0));
    EXPECT_EQ(table.GetNumVobus(), 18u);
}

TEST_F(NavPatchTest, PREUCategoriesOfTheVOBUsBeforeAnAngleBlock)
{
    for (uint32_t i = 0; i < 4; ++i)
        vobu(1, 90000 + i * kStep);
    const uint32_t E = vob->GetLastVOBU_E_PTM(0);
    // Candidates starting 2.0, 1.5 and 1.0 s before the main angle's last VOBU end.
    for (uint32_t i = 0; i < 3; ++i) {
        vob->PREUPositions().push_back(uint64_t(i) * 2048 + 1265);
        vob->PREUStartTimes().push_back(E - 180000 + i * 45000);
    }
    vob->PatchPREUFlags();
    const Bytes bytes = written();
    EXPECT_EQ(hex(bytes.data() + 0 * 2048 + 1063, 2), "00 00"); // dropped: more than 1.5 s before
    EXPECT_EQ(hex(bytes.data() + 1 * 2048 + 1063, 2), "A0 00");
    EXPECT_EQ(hex(bytes.data() + 2 * 2048 + 1063, 2), "90 00");
    EXPECT_TRUE(vob->PREUPositions().empty());

    // Angle 1 without video at the cell start: nothing is written.
    vob->PREUPositions().push_back(3 * 2048 + 1265);
    vob->PREUStartTimes().push_back(E);
    muxer.m_pVideoMuxInfoArray[1]->rCurrVUDesc.userData = EMPTY_IMG_PRESENTATION_TYPE;
    vob->PatchPREUFlags();
    EXPECT_EQ(hex(written().data() + 3 * 2048 + 1063, 2), "00 00");
    EXPECT_TRUE(vob->PREUStartTimes().empty());
}

TEST_F(NavPatchTest, TheLastVOBUEndGoesIntoEveryPackRelativeToItsVOB)
{
    for (uint32_t i = 0; i < 3; ++i)
        vobu(2, 90000 + i * kStep);
    vob->RewritePCI_DSI_GI();
    // The VOB starts 1000 ticks into the session: the written end time is relative to it.
    vob->SetVOBOffset(0, 1000);
    vob->SetLastVOBU_E_PTM();
    const Bytes bytes = written();
    const uint32_t end = 90000 + 3 * kStep - 1000;
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Get32(bytes.data() + i * 2 * 2048 + 1079), end) << i;
    vob->SetVobuTableTotalBlocksAndFrames(0);
    EXPECT_EQ(table.GetTotalBlocks(), 6u);
    EXPECT_EQ(table.GetEndSCR(), uint64_t(3 * kStep) * 300);
}
