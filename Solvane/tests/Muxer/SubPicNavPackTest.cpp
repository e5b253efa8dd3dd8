// Subpicture packs, the packs kept for other angles and navigation packs of the VOB writer, checked
// byte by byte in the written file.
#include "DiscTestSupport.h"
#include "Muxer/VOBFile.h"

#include "DVDUtils/RLEncoder/BigEndianBytes.h"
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

class VOBWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (uint16_t a = 0; a < 2; ++a)
            muxer.m_pVideoMuxInfoArray[a] = new VIDEO_MUXINFO_STRUCT;
        muxer.m_nTicksPerFrameIn90kHz = 3003;
        path = dir.filePath("VTS_01_1.VOB").toStdString();
        file = std::make_unique<CStdFile>(path.c_str(), CStdFile::kModeCreateTruncate);
        vob = std::make_unique<CVOBFile>(file.get(), &muxer, 0);
        vob->SaveNonVideoPacks(0);
    }
    void TearDown() override { vob.reset(); }

    uint64_t& clock(uint16_t angle = 0) { return muxer.m_pVideoMuxInfoArray[angle]->nNumBytesWritten; }
    Bytes written()
    {
        return DiscTest::ReadFile(path);
    }
    // A subpicture unit of the given size whose bytes count up.
    AUX_DATA_FEED_STRUCT* unit(uint32_t size, uint64_t time90, uint8_t stream = 0)
    {
        data.emplace_back(size);
        for (uint32_t i = 0; i < size; ++i)
            data.back()[i] = uint8_t(i * 13 + 1);
        units.emplace_back();
        AUX_DATA_FEED_STRUCT& u = units.back();
        u.streamNum = stream;
        u.time = time90;
        u.dataSize = size;
        u.data = data.back().data();
        return &u;
    }
    // Writes every pack of a unit, advancing the byte clock after each.
    void writeAll(AUX_DATA_FEED_STRUCT* u, uint8_t vobStart = 0)
    {
        while (u->writtenBytes < u->dataSize) {
            vob->WriteSubPicPackets(u, vobStart);
            vobStart = 0;
            clock() += 2048;
        }
    }

    QTemporaryDir dir;
    CDVDMuxer muxer;
    std::string path;
    std::unique_ptr<CStdFile> file;
    std::unique_ptr<CVOBFile> vob;
    std::deque<Bytes> data;
    std::deque<AUX_DATA_FEED_STRUCT> units;
};

} // namespace

TEST_F(VOBWriterTest, SubpictureUnitIsCutIntoPacksWithItsPTSOnTheFirst)
{
    AUX_DATA_FEED_STRUCT* u = unit(3000, 90000);
    writeAll(u);
    const Bytes b = written();
    ASSERT_EQ(b.size(), 4096u);
    // First pack: PTS, 2019 data bytes, the sub-stream byte 0x20.
    EXPECT_EQ(Bytes(b.begin() + 14, b.begin() + 23), (Bytes{0x00, 0x00, 0x01, 0xBD, 0x07, 0xEC, 0x81, 0x80, 0x05}));
    EXPECT_EQ(decodeTimeStamp(&b[23]), 90000u);
    EXPECT_EQ(b[23] >> 4, 0x2);
    EXPECT_EQ(b[28], 0x20);
    EXPECT_EQ(Bytes(b.begin() + 29, b.begin() + 2048), Bytes(data[0].begin(), data[0].begin() + 2019));
    // Second pack: 981 bytes, PES length 985 and a 1043-byte padding packet.
    const uint8_t* p = &b[2048];
    EXPECT_EQ(Get16(p + 18), 985u);
    EXPECT_EQ(p[21], 0x00);
    EXPECT_EQ(p[22], 0x00);
    EXPECT_EQ(p[23], 0x20);
    EXPECT_EQ(Bytes(p + 24, p + 24 + 981), Bytes(data[0].begin() + 2019, data[0].end()));
    EXPECT_EQ(Bytes(p + 1005, p + 1009), (Bytes{0x00, 0x00, 0x01, 0xBE}));
    EXPECT_EQ(Get16(p + 1009), 1043u - 6);
    EXPECT_EQ(u->writtenBytes, 3000u);
    EXPECT_EQ(vob->GetVOBU_LB_Counter(), 2u);
    EXPECT_EQ(vob->GetSubPicSCRQueue(0).size(), 2u);
}

TEST_F(VOBWriterTest, SubpictureTailsAndTheVOBStartExtension)
{
    struct Case {
        uint32_t size;
        uint8_t vobStart;
        uint32_t lastData;     // data bytes of the last pack
        uint32_t lastStuffing; // stuffing bytes in its PES header
        uint32_t padding;      // padding packet after it
    };
    const Case cases[] = {
        {2019 + 2019, 0, 2019, 5, 0}, // 5 short of a continuation pack: stuffing
        {2016 - 7, 1, 2009, 7, 0},    // 7 short of a first pack with the extension
        {2016 - 8, 1, 2008, 0, 8},    // 8 short: a padding packet
        {2024 + 2019, 0, 2024, 0, 0}, // exactly two packs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const uint64_t start = vob->GetOutFilePos();
        AUX_DATA_FEED_STRUCT* u = unit(c.size, 900000, 3);
        writeAll(u, c.vobStart);
        const Bytes b = written();
        const uint8_t* last = &b[vob->GetOutFilePos() - 2048];
        const bool firstPack = vob->GetOutFilePos() - start == 2048;
        const uint32_t headerData = last[22];
        EXPECT_EQ(headerData, (firstPack ? 5u : 0u) + (firstPack && c.vobStart ? 3u : 0u) + c.lastStuffing);
        EXPECT_EQ(Get16(last + 18), 2028u - c.padding);
        EXPECT_EQ(last[23 + headerData], 0x23); // sub-stream of stream 3
        if (firstPack && c.vobStart) {
            EXPECT_EQ(last[21] & 0x01, 0x01);
            EXPECT_EQ(Bytes(last + 28, last + 31), (Bytes{0x1E, 0x60, 0x3A}));
        }
        EXPECT_EQ(23 + headerData + 1 + c.lastData + c.padding, 2048u);
    }
}

TEST_F(VOBWriterTest, SubpictureFaultsAndTheRateRule)
{
    AUX_DATA_FEED_STRUCT* u = unit(100, 10);
    // A pack that would leave after its unit is due.
    clock() = 2048 * 100;
    EXPECT_EQ(codeOf([&] { vob->WriteSubPicPackets(u, 0); }), MUX_BITRATE_TOO_HIGH);
    EXPECT_EQ(codeOf([&] { vob->WriteSubPicPackets(nullptr, 0); }), MUXER_INTERNAL_ERROR);
    AUX_DATA_FEED_STRUCT empty;
    EXPECT_EQ(codeOf([&] { vob->WriteSubPicPackets(&empty, 0); }), MUXER_INTERNAL_ERROR);
    EXPECT_EQ(codeOf([&] { vob->AddSubPicSCR2Q(0, 32); }), MUXER_INTERNAL_ERROR);

    // The eleventh SCR pushes the first out; ten packs within 1,316,571 ticks break the rule.
    for (uint64_t i = 0; i < 11; ++i)
        vob->AddSubPicSCR2Q(i * 100000, 5);
    EXPECT_EQ(vob->GetSubPicSCRQueue(5).size(), 10u);
    EXPECT_EQ(vob->GetSubPicSCRQueue(5).front(), 100000u);
    EXPECT_FALSE(vob->Is10_30RuleSatisfied(100000.0 + 1316570.0, 5));
    EXPECT_TRUE(vob->Is10_30RuleSatisfied(100000.0 + 1316571.0, 5));
    EXPECT_TRUE(vob->Is10_30RuleSatisfied(0.0, 6));
}

TEST_F(VOBWriterTest, APTSBeforeItsCellStartIsRaisedWhenTheCellBegins)
{
    muxer.m_nCurProgramNum = 0; // cell 1
    writeAll(unit(100, 1000));
    writeAll(unit(100, 5000));
    muxer.m_nCurProgramNum = 1; // cell 2
    writeAll(unit(100, 9000));
    // Cells 1 and 2 start at 3000 and 8000.
    auto& cells = vob->GetVideoInfo(0).rCellBegEndList;
    cells.push_back(std::make_unique<CELL_BEGIN_END_STRUCT>(CELL_BEGIN_END_STRUCT{2, 3000}));
    cells.push_back(std::make_unique<CELL_BEGIN_END_STRUCT>(CELL_BEGIN_END_STRUCT{3, 8000}));
    vob->AdjustSPPTSValues();
    const Bytes b = written();
    EXPECT_EQ(decodeTimeStamp(&b[23]), 3000u);
    EXPECT_EQ(b[23] >> 4, 0x2);
    EXPECT_EQ(decodeTimeStamp(&b[2048 + 23]), 5000u);
    EXPECT_EQ(decodeTimeStamp(&b[4096 + 23]), 9000u);
    EXPECT_TRUE(vob->GetVideoInfo(0).rSPPTSCheckDQ.empty());
}

TEST_F(VOBWriterTest, KeptPacksAreReplayedForTheOtherAngles)
{
    muxer.m_nNumAngleFiles = 2;
    vob->SaveNonVideoPacks(1);
    // Angle 0: a navigation pack, then two subpicture packs.
    ASSERT_EQ(vob->WriteNAVPack(), 0);
    clock() += 2048;
    vob->ResetVOBU_LB_Counter();
    writeAll(unit(2500, 900000, 1));
    ASSERT_EQ(vob->GetNonVideoPackMap().size(), 3u);
    const Bytes main = written();

    // Angle 1 takes them in clock order, its SCR rewritten for its own clock.
    muxer.m_nCurrAngleID = 1;
    clock(1) = 2048 * 10;
    auto it = vob->GetNextNonVideoPackPtr(1);
    ASSERT_FALSE(vob->IsEndOfNonVideoPackInfoMap(it));
    EXPECT_EQ(it->second->packType, NV_NAV_PACK);
    it->second->processedAngleID = 1;
    it = vob->GetNextNonVideoPackPtr(1);
    EXPECT_EQ(it->second->packType, NV_SUBPIC_PACK);
    const uint64_t at = vob->GetOutFilePos();
    vob->WriteSavedNonVideoPacks(it, 1);
    const Bytes all = written();
    const Bytes replayed(all.begin() + long(at), all.begin() + long(at) + 2048);
    const Bytes saved(main.begin() + 2048, main.begin() + 4096);
    for (size_t i = 0; i < 2048; ++i)
        if (i < 4 || i >= 10)
            EXPECT_EQ(replayed[i], saved[i]) << i;
    EXPECT_NE(Bytes(replayed.begin() + 4, replayed.begin() + 10), Bytes(saved.begin() + 4, saved.begin() + 10));
    EXPECT_EQ(clock(1), 2048u * 11);
    EXPECT_EQ(it->second->processedAngleID, 1);

    // Angle 2 skips what angle 2 has done and starts with the first one below it.
    EXPECT_EQ(vob->GetNextNonVideoPackPtr(2), vob->GetNonVideoPackMap().begin());
    // One VOBU of the previous angle is passed over at once: angle 2 takes the packs angle 1 had.
    for (const auto& [c, desc] : vob->GetNonVideoPackMap())
        desc->processedAngleID = 1;
    vob->ProcessUnusedNonVideoPacks(2);
    for (const auto& [c, desc] : vob->GetNonVideoPackMap())
        EXPECT_EQ(desc->processedAngleID, 2);
    EXPECT_EQ(codeOf([&] { vob->ProcessUnusedNonVideoPacks(0); }), MUXER_INTERNAL_ERROR);
    EXPECT_EQ(codeOf([&] { vob->RemoveUsedNonVideoPacks(1); }), MUXER_INTERNAL_ERROR);
    EXPECT_EQ(codeOf([&] { vob->GetNextNonVideoPackPtr(0); }), MUXER_INTERNAL_ERROR);
    vob->CleanSavedNonVideoPacks();
    EXPECT_TRUE(vob->GetNonVideoPackMap().empty());
    EXPECT_EQ(codeOf([&] { vob->GetNextNonVideoPackPtr(1); }), MUXER_INTERNAL_ERROR);
}

TEST_F(VOBWriterTest, NavigationPackLayoutAndRegistration)
{
    muxer.m_APSLevels[0] = 2;
    ASSERT_EQ(vob->WriteNAVPack(), 0);
    vob->ResetVOBU_LB_Counter();
    for (int i = 0; i < 3; ++i) {
        clock() += 2048;
        vob->WritePaddingPack();
    }
    clock() += 2048;
    ASSERT_EQ(vob->WriteNAVPack(), 0);
    const Bytes b = written();
    ASSERT_EQ(b.size(), 5u * 2048);
    for (const size_t at : {size_t(0), size_t(4 * 2048)}) {
        const uint8_t* p = &b[at];
        EXPECT_EQ(Bytes(p, p + 4), (Bytes{0x00, 0x00, 0x01, 0xBA}));
        EXPECT_EQ(Bytes(p + 14, p + 18), (Bytes{0x00, 0x00, 0x01, 0xBB}));
        EXPECT_EQ(Bytes(p + 38, p + 45), (Bytes{0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x00}));
        EXPECT_EQ(Bytes(p + 1024, p + 1031), (Bytes{0x00, 0x00, 0x01, 0xBF, 0x03, 0xFA, 0x01}));
        if (at == 0) {
            // The first VOBU was finished when the second began: its end address is in place.
            EXPECT_EQ(Bytes(p + 1039, p + 1043), (Bytes{0x00, 0x00, 0x00, 0x03}));
            continue;
        }
        EXPECT_EQ(Bytes(p + 45, p + 1024), Bytes(979, 0));
        EXPECT_EQ(Bytes(p + 1031, p + 2048), Bytes(1017, 0));
    }
    // The helper knows both VOBUs: the SRI position of each pack and the block of the second.
    // (The second VOBU counts for the searches once its start time is known, at its end.)
    CNavRewriteHelper& helper = vob->GetNavRewriteHelper();
    ASSERT_EQ(helper.size(), 2u);
    EXPECT_EQ(helper.ReadSRILocField(0, 0), 1265u);
    EXPECT_EQ(helper[1]->elements[0]->nSRILoc, 4u * 2048 + 1265);
    EXPECT_EQ(helper[1]->elements[0]->nRlbn, 4u);
    EXPECT_EQ(helper[1]->elements[0]->bVideo, 0);
    EXPECT_EQ(vob->GetCurrVobuID(0), 1u);
    // The second pack's records: its block number and the cell's protection level.
    const VOBFILE_VIDEO_INFO_STRUCT& v = vob->GetVideoInfo(0);
    EXPECT_EQ(Get32(v.rPCI_GI), 4u);
    EXPECT_EQ(Get32(v.rDSI_data + 4), 4u);
    EXPECT_EQ(v.rPCI_GI[4], 0x80);
    // The first pack stays at block 0.
    EXPECT_EQ(vob->GetOutFilePos(), 5u * 2048);
}

TEST_F(VOBWriterTest, AudioOnlyVOBUsLastAtLeastTwelveFrames)
{
    struct Case {
        double seconds;
        uint32_t ticks;
    };
    for (const Case c : {Case{0.2, 36036}, Case{0.5, 45045}, Case{0.0, 36036}, Case{1.0, 90090}}) {
        vob->SetPCI_VOBU_SPTM(27000000, 0); // 90000
        vob->SetPCI_VOBU_EPTM(27000000);
        vob->UpdateAudioOnlyVOBUPCI_VOBU_EPTM(uint64_t((1.0 + c.seconds) * 27000000));
        vob->AdjustAudioOnlyVOBUPCI_VOBU_EPTM();
        EXPECT_EQ(vob->GetPCI_VOBU_EPTM(0) - vob->GetPCI_VOBU_SPTM(0), c.ticks) << c.seconds;
        EXPECT_EQ(vob->GetLastVOBU_E_PTM(0), 90000u + c.ticks);
    }
    muxer.m_nTicksPerFrameIn90kHz = 3600;
    vob->SetPCI_VOBU_EPTM(27000000);
    vob->AdjustAudioOnlyVOBUPCI_VOBU_EPTM();
    EXPECT_EQ(vob->GetPCI_VOBU_EPTM(0) - vob->GetPCI_VOBU_SPTM(0), 36000u);
}

TEST_F(VOBWriterTest, PictureTimesMoveTheVOBUTimes)
{
    vob->SetPCI_VOBU_SPTM(uint64_t(90000) * 300, 0);
    // A picture on a frame boundary shown for two fields: the end is its time + one frame.
    vob->UpdatePCI_VOBU_PTMs(uint64_t(93093) * 300, 2, 1);
    EXPECT_EQ(vob->GetPCI_VOBU_EPTM(0), 93093u + 3003);
    EXPECT_EQ(vob->GetVOB_V_S_PTM(0), 90000u);
    // Off a frame boundary the end grows by half a frame more.
    vob->UpdatePCI_VOBU_PTMs(uint64_t(96100) * 300, 2, 1);
    EXPECT_EQ(vob->GetPCI_VOBU_EPTM(0), 96096u + 3003 + 1501);
    // An earlier picture moves the start back and sets the VOB's start.
    vob->UpdatePCI_VOBU_PTMs(uint64_t(87000) * 300, 2, 0);
    EXPECT_EQ(vob->GetPCI_VOBU_SPTM(0), 87000u);
}

TEST_F(VOBWriterTest, NavigationOperationsKeptWithTheWriter)
{
    VOBFILE_VIDEO_INFO_STRUCT& a0 = vob->GetVideoInfo(0);
    VOBFILE_VIDEO_INFO_STRUCT& a1 = vob->GetVideoInfo(1);
    EXPECT_EQ(vob->GetPCIStructPtr(1), &a1.rPCIStruct);
    EXPECT_EQ(vob->GetPCIStructPtr(MAX_NUM_ANGLES), nullptr);

    // VOBU_SE_E_PTM (PCI_GI bytes 20-23): one frame after the VOBU start, or the sequence end.
    vob->SetPCI_VOBU_SPTM(27000000, 0);
    vob->UpdatePCI_VOBU_SE_E_PTM(1);
    EXPECT_EQ(Get32(a0.rPCI_GI + 20), 90000u + 3003u);
    vob->SetSeqEndTime(uint64_t(0x1'0000'1234) * 300); // stored at 90 kHz
    vob->UpdatePCI_VOBU_SE_E_PTM(0);
    EXPECT_EQ(Get32(a0.rPCI_GI + 20), 0x1234u) << "the low 32 bits";

    // Only angles that have ended a video VOBU move their end.
    vob->SetPCI_VOBU_EPTM(27000000);
    vob->IncrementPCI_VOBU_EPTM(300.0 * 1000, 2);
    EXPECT_EQ(vob->GetPCI_VOBU_EPTM(0), 91000u);
    EXPECT_EQ(a0.nLastVideoVOBU_E_PTM, 91000u);
    EXPECT_EQ(vob->GetPCI_VOBU_EPTM(1), 0u);

    // The VOB's first video time is reset only in multi-angle sessions.
    vob->ResetSML_PBI_VOB_V_S_PTM(5000);
    EXPECT_EQ(vob->GetVOB_V_S_PTM(0), 0u);
    muxer.m_nNumAngleFiles = 2;
    vob->ResetSML_PBI_VOB_V_S_PTM(5000);
    EXPECT_EQ(vob->GetVOB_V_S_PTM(0), 5000u);

    NONVIDEO_PACK_DESC* desc = nullptr;
    a0.nCurrVobuID = 7;
    ASSERT_EQ(vob->CreateNVPackDescElement(&desc, NV_AUDIO_PACK, 0x81, 11, 22), 0);
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->vobuID, 7u);
    EXPECT_EQ(desc->packType, NV_AUDIO_PACK);
    EXPECT_EQ(desc->streamID, 0x81);
    EXPECT_EQ(desc->firstTime, 11u);
    EXPECT_EQ(desc->secondTime, 22u);
    ASSERT_NE(desc->data, nullptr);
    EXPECT_EQ(desc->data[2047], 0);
    std::free(desc->data);
    delete desc;

    // Half-second steps over the writer's own queue of VOBU starts: empty in a session.
    EXPECT_EQ(vob->GetNthVOBURefInfo(0, 1), -1);
    for (double start : {0.0, 45045.0, 90090.0})
        vob->VOBUStartTimes().push_back(start);
    struct Case {
        uint32_t vobu;
        int64_t n, index;
    } const cases[] = {{0, 1, 1}, {2, -1, 1}, {1, -2, -1}, {0, 2, 2}, {0, 3, -1}, {3, 0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(vob->GetNthVOBURefInfo(c.vobu, c.n), c.index) << c.vobu << " " << c.n;
}
