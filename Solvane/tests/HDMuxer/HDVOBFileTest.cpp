// The HD copy's VOB writer as the multiplexer makes it: output files and their splitting (sparse
// files in a temporary folder, read back with pread), pack headers and NV_PCK_SCR, the subpicture
// rate queue, sample swapping, saved-pack records and the VOB time base.
#include "HDMuxer/HDVOBFile.h"

#include "CoreUtils/ToolSupport/CStdException.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "HDMuxer/HD_DVDMuxer.h"
#include "../Muxer/MuxerFakeAssets.h"
#include "../Muxer/MuxerFileBytes.h"
#include "../ToolRunner.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

using MuxerTest::codeOf;
using MuxerTest::readAt;
using MuxerTest::sizeOf;

uint64_t scrBaseOf(const uint8_t* s)
{
    return (uint64_t((s[0] >> 3) & 7) << 30) | (uint64_t(s[0] & 3) << 28) | (uint64_t(s[1]) << 20) |
           (uint64_t(s[2] >> 3) << 15) | (uint64_t(s[2] & 3) << 13) | (uint64_t(s[3]) << 5) | uint64_t(s[4] >> 3);
}

// A padding pack as the writer lays it out, for the comparisons below.
bool isPaddingPack(const Bytes& pack)
{
    if (pack.size() != 2048)
        return false;
    const Bytes start{0x00, 0x00, 0x01, 0xBA};
    const Bytes padding{0x00, 0x00, 0x01, 0xBE, 0x07, 0xEC};
    return Bytes(pack.begin(), pack.begin() + 4) == start && Bytes(pack.begin() + 14, pack.begin() + 20) == padding &&
           pack[20] == 0xFF && pack[2047] == 0xFF;
}

// A multiplexer with angle 0's state and an output file in a temporary folder; the writer is the
// one the multiplexer makes.
class HDVOBFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_NE(muxer.GetOrCreateVideoMuxInfo(0), nullptr);
    }
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    CHDVOBFile* open(const char* name = "VTS_01_1.VOB", uint64_t startPos = 0)
    {
        file = std::make_unique<CStdFile>(path(name).c_str(), CStdFile::kModeCreateTruncate);
        EXPECT_TRUE(file->IsOpen());
        muxer.AttachOutputFile(file.get(), startPos);
        EXPECT_EQ(muxer.CreateVOBFile(), 0);
        return muxer.GetVOBFile();
    }
    void setClock(uint16_t angle, uint64_t bytes) { muxer.GetOrCreateVideoMuxInfo(angle)->nNumBytesWritten = bytes; }

    QTemporaryDir dir;
    std::unique_ptr<CStdFile> file; // declared before the multiplexer, which is destroyed first
    CHD_DVDMuxer muxer;
};

} // namespace

TEST_F(HDVOBFileTest, PacksSplitIntoTheNextFileAndPatchesReachTheFirst)
{
    muxer.SetSplit1GBVobFile(1);
    CHDVOBFile* vob = open("VTS_01_1.VOB", kVOBSplitSize - 2048);
    vob->WritePaddingPack();
    EXPECT_EQ(vob->GetNumVOBFiles(), 1u);
    vob->WritePaddingPack(); // at 0x3FFD5000: the next file, at 0
    ASSERT_EQ(vob->GetNumVOBFiles(), 2u);
    EXPECT_TRUE(vob->IsFileSplit());
    EXPECT_EQ(vob->GetOutFilePos(), kVOBSplitSize + 2048);
    EXPECT_EQ(sizeOf(path("VTS_01_1.VOB")), kVOBSplitSize);
    EXPECT_EQ(sizeOf(path("VTS_01_2.VOB")), 2048u);
    EXPECT_TRUE(isPaddingPack(readAt(path("VTS_01_1.VOB"), kVOBSplitSize - 2048, 2048)));
    EXPECT_TRUE(isPaddingPack(readAt(path("VTS_01_2.VOB"), 0, 2048)));

    // A later patch of the first file's pack lands there.
    const uint8_t patch[4] = {0xAA, 0xBB, 0xCC, 0xDD};
    vob->Write(patch, 4, kVOBSplitSize - 2048 + 45, 0);
    EXPECT_EQ(readAt(path("VTS_01_1.VOB"), kVOBSplitSize - 2048 + 45, 4), Bytes(patch, patch + 4));
    EXPECT_EQ(sizeOf(path("VTS_01_2.VOB")), 2048u);

    EXPECT_EQ(vob->ReopenAsReadOnly(), 0);
    EXPECT_FALSE(file->IsWritable());
}

TEST_F(HDVOBFileTest, StreamBelowTheSplitStaysInOneFileWhateverTheFlag)
{
    for (uint8_t split : {0, 1}) {
        SCOPED_TRACE(int(split));
        muxer.SetSplit1GBVobFile(split);
        CHDVOBFile* vob = open("VTS_01_1.VOB", kVOBSplitSize - 3 * 2048);
        vob->WritePaddingPack();
        vob->WritePaddingPack();
        vob->WritePaddingPack();
        EXPECT_EQ(vob->GetNumVOBFiles(), 1u);
        EXPECT_FALSE(vob->IsFileSplit());
        EXPECT_EQ(sizeOf(path("VTS_01_1.VOB")), kVOBSplitSize);
        EXPECT_EQ(vob->GetVOBU_LB_Counter(), 3u);
    }
}

TEST_F(HDVOBFileTest, RefusedSplitsAndPositions)
{
    struct Case {
        const char* name;
        uint8_t split;
        int32_t code;
    };
    const Case cases[] = {
        {"VTS_01_1.VOB", 0, int32_t(0xC1070030)}, // splitting not allowed
        {"VTS_01_9.VOB", 1, int32_t(0xC107006C)}, // past digit 9
        {"VTS_01_A.VOB", 1, int32_t(0xC107006C)}, // a letter sorts above '8'
        {"VTS_01_-.VOB", 1, 0x7B},                // below '0'
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        muxer.SetSplit1GBVobFile(c.split);
        CHDVOBFile* vob = open(c.name, kVOBSplitSize);
        EXPECT_EQ(codeOf([&] { vob->WritePaddingPack(); }), c.code);
        EXPECT_EQ(vob->GetNumVOBFiles(), 1u);
        EXPECT_EQ(sizeOf(path(c.name)), 0u) << "nothing of the refused pack is written";
        EXPECT_EQ(vob->GetOutFilePos(), kVOBSplitSize);
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path("VTS_01_2.VOB"))));

    // A start off the 2048-byte grid: the pack is written, then refused.
    muxer.SetSplit1GBVobFile(0);
    CHDVOBFile* vob = open("VTS_02_1.VOB", 1000);
    EXPECT_EQ(codeOf([&] { vob->WritePaddingPack(); }), int32_t(0xC107006B));
    EXPECT_EQ(sizeOf(path("VTS_02_1.VOB")), 1000u + 2048u);
}

TEST_F(HDVOBFileTest, WriterOfTheMultiplexer)
{
    // Without an output file there is no writer.
    EXPECT_EQ(codeOf([&] { muxer.CreateVOBFile(); }), int32_t(0xC10C0004));
    EXPECT_EQ(muxer.GetVOBFile(), nullptr);
    EXPECT_EQ(codeOf([&] { auto writer = std::make_unique<CHDVOBFile>(nullptr, &muxer, 0); }), int32_t(0xC10C0004));

    // The writer takes the multiplexer's rate.
    CHDVOBFile* vob = open();
    EXPECT_EQ(vob->GetMuxRate(), 3780000.0);
    EXPECT_EQ(vob->GetInitOutFilePos(), 0u);
    // A second writer replaces the first.
    CHDVOBFile* second = open("VTS_03_1.VOB", 4096);
    EXPECT_EQ(second->GetOutFilePos(), 4096u);
    EXPECT_EQ(muxer.GetVOBFile(), second);
}

TEST_F(HDVOBFileTest, PackHeaderAndNavigationPackSCR)
{
    CHDVOBFile* vob = open();
    // 100 packs at 3,780,000 bytes per second: 1,462,857.14 ticks, base 4876.
    setClock(0, 100 * 2048);
    EXPECT_NEAR(vob->CreatePackHeader(1), 1462857.14, 0.01);
    EXPECT_EQ(vob->GetPackSCRSource(), 100u * 2048u);
    EXPECT_EQ(scrBaseOf(vob->GetPackHeader() + 4), 4876u);
    const uint8_t* dsi = vob->GetVideoInfo(0).rDSI_data;
    EXPECT_EQ(Bytes(dsi, dsi + 4), (Bytes{0x00, 0x00, 0x13, 0x0C})) << "NV_PCK_SCR";

    // A pack without the navigation flag leaves NV_PCK_SCR alone; another angle has a clock of its own.
    setClock(0, 200 * 2048);
    vob->CreatePackHeader(0);
    EXPECT_EQ(Bytes(dsi, dsi + 4), (Bytes{0x00, 0x00, 0x13, 0x0C}));
    setClock(1, 50 * 2048);
    muxer.SetCurrAngleID(1);
    vob->CreatePackHeader(1);
    EXPECT_EQ(scrBaseOf(vob->GetPackHeader() + 4), 2438u);
    // An angle without state is an internal error.
    muxer.SetCurrAngleID(2);
    EXPECT_EQ(codeOf([&] { vob->CreatePackHeader(0); }), int32_t(0xC107006B));
}

TEST_F(HDVOBFileTest, SubpictureRateQueueKeepsTheLastTen)
{
    CHDVOBFile* vob = open();
    for (uint64_t i = 0; i < 11; ++i)
        vob->AddSubPicSCR2Q(1000 * (i + 1), 3);
    const auto& queue = vob->GetSubPicSCRQueue(3);
    ASSERT_EQ(queue.size(), 10u);
    EXPECT_EQ(queue.front(), 2000u);
    EXPECT_EQ(queue.back(), 11000u);
    // Measured from the 10th-last pack's SCR.
    EXPECT_FALSE(vob->Is10_30RuleSatisfied(2000.0 + 1316570.0, 3));
    EXPECT_TRUE(vob->Is10_30RuleSatisfied(2000.0 + 1316571.0, 3));
    EXPECT_TRUE(vob->Is10_30RuleSatisfied(0.0, 4)) << "another stream has its own queue";
    EXPECT_EQ(codeOf([&] { vob->AddSubPicSCR2Q(0, 32); }), int32_t(0xC107006B));
}

TEST_F(HDVOBFileTest, SampleSwapping)
{
    uint8_t samples[6] = {1, 2, 3, 4, 5, 6};
    CHDVOBFile::ByteSwap(samples, 6, 24);
    EXPECT_EQ(Bytes(samples, samples + 6), (Bytes{3, 2, 1, 6, 5, 4}));
    // 20-bit samples are not whole bytes; data must be whole samples.
    EXPECT_EQ(codeOf([&] { CHDVOBFile::ByteSwap(samples, 6, 20); }), int32_t(0xC107001A));
    EXPECT_EQ(codeOf([&] { CHDVOBFile::ByteSwap(samples, 5, 16); }), int32_t(0xC107001A));
    EXPECT_EQ(codeOf([&] { CHDVOBFile::ArrangePCMBytes(samples, 6, 20, 1); }), int32_t(0xC107006B));
}

TEST_F(HDVOBFileTest, SavedPackRecords)
{
    CHDVOBFile* vob = open();
    vob->GetVideoInfo(0).nCurrVobuID = 7;
    HD_NONVIDEO_PACK_DESC* desc = nullptr;
    ASSERT_EQ(vob->CreateNVPackDescElement(&desc, NV_AUDIO_PACK, 2, 100, 200), 0);
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->vobuID, 7u);
    EXPECT_EQ(desc->packType, NV_AUDIO_PACK);
    EXPECT_EQ(desc->streamID, 2);
    EXPECT_EQ(Bytes(desc->data, desc->data + 2048), Bytes(2048, 0));
    std::free(desc->data);
    delete desc;
    // Angle 0 never walks the map, and an empty map has nothing to walk.
    EXPECT_EQ(codeOf([&] { vob->GetNextNonVideoPackPtr(0); }), int32_t(0xC107006B));
    EXPECT_EQ(codeOf([&] { vob->GetNextNonVideoPackPtr(1); }), int32_t(0xC107006B));
    EXPECT_EQ(codeOf([&] { vob->RemoveUsedNonVideoPacks(1); }), int32_t(0xC107006B));
    EXPECT_TRUE(vob->IsSavingNonVideoPacks());
}

TEST_F(HDVOBFileTest, VOBTimeBaseAndCellElapsedTime)
{
    CHDVOBFile* vob = open();
    // Before a VOB offset, times are kept as they are.
    vob->SetSeqEndTime(300 * 1000);
    EXPECT_EQ(vob->GetSeqEndTime(), 1000u);
    // 1000 packs at 3,780,000 bytes per second: 14,628,571 ticks, 48,761 at 90 kHz.
    setClock(0, 1000 * 2048);
    vob->UpdateVOBSCROffset();
    EXPECT_EQ(vob->Format().GetPTSOffset(), 48761u);
    vob->SetSeqEndTime(300 * 50000);
    EXPECT_EQ(vob->GetSeqEndTime(), 50000u - 48761u);
    EXPECT_EQ(codeOf([&] { vob->SetSeqEndTime(300 * 48761); }), int32_t(0xC1070031));

    struct Case {
        int32_t format;
        int64_t frames; // at ten seconds
    };
    const Case cases[] = {{0, 300}, {4, 250}, {5, 240}, {10, 500}, {11, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        vob->SetC_ELTM_TCFormat(0, ETimeCodeFormat(c.format));
        vob->SetC_ELTM_PTSValue(270000000);
        EXPECT_EQ(vob->GetVideoInfo(0).rC_ELTM.GetTotalFrames(), c.frames);
    }
    EXPECT_EQ(codeOf([&] { vob->SetC_ELTM_TCFormat(0, ETimeCodeFormat(12)); }), int32_t(0xC1070071));
}

TEST_F(HDVOBFileTest, SubpicturePacksOfAUnit)
{
    CHDVOBFile* vob = open();
    std::vector<uint8_t> unit(3000);
    for (size_t i = 0; i < unit.size(); ++i)
        unit[i] = uint8_t(i * 7);
    unit[0] = 0x0B; // the unit's size, which a reader of the stream uses to gather its packs
    unit[1] = 0xB8;
    AUX_DATA_FEED_STRUCT feed;
    feed.streamNum = 3;
    feed.time = 90000; // 1 s
    feed.dataSize = uint32_t(unit.size());
    feed.data = unit.data();
    vob->SaveNonVideoPacks(1);

    // First pack: PTS and the extension, 2016 bytes; the second carries the rest and a padding packet.
    setClock(0, 0);
    ASSERT_EQ(vob->WriteSubPicPackets(&feed, 1), 0);
    EXPECT_EQ(feed.writtenBytes, 2016u);
    setClock(0, 2048);
    ASSERT_EQ(vob->WriteSubPicPackets(&feed, 1), 0);
    EXPECT_EQ(feed.writtenBytes, 3000u);
    EXPECT_EQ(vob->GetOutFilePos(), 4096u);
    EXPECT_EQ(muxer.GetSPPacksWritten(), 2u);
    EXPECT_EQ(vob->GetVOBU_LB_Counter(), 2u);
    EXPECT_EQ(vob->GetSubPicSCRQueue(3).size(), 2u);

    const Bytes first = readAt(path("VTS_01_1.VOB"), 0, 2048);
    ASSERT_EQ(first.size(), 2048u);
    EXPECT_EQ(Bytes(first.begin() + 14, first.begin() + 23), (Bytes{0x00, 0x00, 0x01, 0xBD, 0x07, 0xEC, 0x81, 0x81, 0x08}));
    EXPECT_EQ(Bytes(first.begin() + 23, first.begin() + 28), (Bytes{0x21, 0x00, 0x05, 0xBF, 0x21})) << "PTS 90000";
    EXPECT_EQ(Bytes(first.begin() + 28, first.begin() + 32), (Bytes{0x1E, 0x60, 0x3A, 0x23}));
    EXPECT_EQ(Bytes(first.begin() + 32, first.end()), Bytes(unit.begin(), unit.begin() + 2016));
    const Bytes second = readAt(path("VTS_01_1.VOB"), 2048, 2048);
    ASSERT_EQ(second.size(), 2048u);
    // The last 984 bytes leave a later pack (2024 bytes) 1040 short: a padding packet follows them.
    const uint32_t pad = 2024 - 984;
    EXPECT_EQ(Bytes(second.begin() + 14, second.begin() + 24),
              (Bytes{0x00, 0x00, 0x01, 0xBD, uint8_t((2028 - pad) >> 8), uint8_t(2028 - pad), 0x81, 0x00, 0x00, 0x23}));
    EXPECT_EQ(Bytes(second.begin() + 24, second.begin() + 24 + 984), Bytes(unit.begin() + 2016, unit.end()));
    EXPECT_EQ(Bytes(second.begin() + 1008, second.begin() + 1012), (Bytes{0x00, 0x00, 0x01, 0xBE}));

    // Both packs are kept whole for the other angles, and the PTS position is remembered.
    ASSERT_EQ(vob->GetNonVideoPackMap().size(), 2u);
    EXPECT_EQ(Bytes(vob->GetNonVideoPackMap().rbegin()->second->data, vob->GetNonVideoPackMap().rbegin()->second->data + 2048),
              second);
    ASSERT_EQ(vob->GetSPPTSChecks(0).size(), 1u);
    EXPECT_EQ(vob->GetSPPTSChecks(0).front()->ptsPos, 23u);
    EXPECT_EQ(vob->GetSPPTSChecks(0).front()->pts, 90000u);
    EXPECT_EQ(vob->GetSPPTSChecks(0).front()->cellNum, 1u);

    // A pack that would leave after its unit is due, and a unit already written.
    AUX_DATA_FEED_STRUCT late = feed;
    late.writtenBytes = 0;
    late.time = 1;
    setClock(0, 100 * 2048);
    EXPECT_EQ(codeOf([&] { vob->WriteSubPicPackets(&late, 0); }), int32_t(0xC1070017));
    EXPECT_EQ(codeOf([&] { vob->WriteSubPicPackets(&feed, 0); }), int32_t(0xC1070010));

    // ffprobe reads the stream as a DVD subtitle stream with the PTS written.
    if (DiscTest::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffprobe not found";
    std::string out;
    DiscTest::RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name:packet=pts,size", "-of",
                       "csv=p=0", path("VTS_01_1.VOB")},
                      &out, true);
    EXPECT_NE(out.find("dvd_subtitle"), std::string::npos) << out;
    EXPECT_NE(out.find("90000,3000"), std::string::npos) << "one unit of 3000 bytes at 1 s: " << out;
}

TEST_F(HDVOBFileTest, NavigationPackOfAnAngle)
{
    CHDVOBFile* vob = open();
    setClock(0, 0);
    vob->WritePaddingPack();
    vob->ResetVOBU_LB_Counter();
    vob->SetVOBUStartLBN(1);
    setClock(0, 2048);
    vob->CreatePackHeader(1);
    ASSERT_EQ(vob->OutNavPack(0), 0);
    EXPECT_EQ(vob->GetOutFilePos(), 4096u);
    EXPECT_EQ(vob->GetVOBU_LB_Counter(), 1u);
    EXPECT_EQ(vob->GetPrevPCIDataStartOffset(), 2048u + 45u);
    EXPECT_EQ(vob->GetCurrDSIDataStartOffset(), 2048u + 1031u);

    const Bytes pack = readAt(path("VTS_01_1.VOB"), 2048, 2048);
    ASSERT_EQ(pack.size(), 2048u);
    EXPECT_EQ(Bytes(pack.begin(), pack.begin() + 4), (Bytes{0x00, 0x00, 0x01, 0xBA}));
    EXPECT_EQ(Bytes(pack.begin() + 14, pack.begin() + 18), (Bytes{0x00, 0x00, 0x01, 0xBB}));
    EXPECT_EQ(Bytes(pack.begin() + 38, pack.begin() + 45), (Bytes{0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x00}));
    EXPECT_EQ(Bytes(pack.begin() + 45, pack.begin() + 1024), Bytes(979, 0)) << "the angle's PCI image";
    EXPECT_EQ(Bytes(pack.begin() + 1024, pack.begin() + 1031), (Bytes{0x00, 0x00, 0x01, 0xBF, 0x03, 0xFA, 0x01}));
    EXPECT_EQ(Bytes(pack.begin() + 1031, pack.end()), Bytes(1017, 0)) << "the DSI is patched later";

    // NV_PCK_LBN in memory, and what the rewrite helper knows of VOBU 0.
    HD_VOBFILE_VIDEO_INFO_STRUCT& info = vob->GetVideoInfo(0);
    EXPECT_EQ(Bytes(info.rPCI_GI, info.rPCI_GI + 4), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(Bytes(info.rDSI_data + 4, info.rDSI_data + 8), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(vob->GetNavRewriteHelper().ReadSRILocField(0, 0), 2048u + 1265u);
    EXPECT_EQ(vob->GetNavRewriteHelper().ReadRLBNField(0, 0), 1u);
    EXPECT_FALSE(vob->GetNavRewriteHelper().VideoExist(0, 0));

    // The reference-picture end addresses count the packs since the navigation pack, plus 1.
    vob->Set1stRefFrameAddr(0);
    EXPECT_EQ(Bytes(info.rDSI_data + 12, info.rDSI_data + 16), (Bytes{0, 0, 0, 2}));
    vob->SetSML_PBI_VOB_V_E_PTM(300 * 90000, 2);
    EXPECT_EQ(vob->GetVOB_V_E_PTM(0), 90000u);
    EXPECT_EQ(vob->GetVOB_V_E_PTM(1), 90000u);
    EXPECT_EQ(vob->GetVOB_V_E_PTM(2), 0u);
}

TEST_F(HDVOBFileTest, VOBUTimes)
{
    CHDVOBFile* vob = open();
    muxer.SetTicksPerFrame(900900); // 3003 at 90 kHz
    vob->SetPCI_VOBU_SPTM(300 * 30030, 0);
    // A three-field frame ends 1.5 frames on.
    vob->UpdatePCI_VOBU_PTMs(300 * 30030, 3, 0);
    EXPECT_EQ(vob->GetPCI_VOBU_SPTM(0), 30030u);
    EXPECT_EQ(vob->GetPCI_VOBU_EPTM(0), 30030u + 4504u);
    EXPECT_EQ(vob->GetLastVOBU_E_PTM(0), 30030u + 4504u);
    EXPECT_EQ(vob->GetVOB_V_S_PTM(0), 30030u);
    // A frame between two grid points ends half a frame further.
    vob->UpdatePCI_VOBU_PTMs(300 * (36036 + 1000), 2, 0);
    EXPECT_EQ(vob->GetPCI_VOBU_EPTM(0), 36036u + 3003u + 1501u);
    // The next VOBU may start where this one ended.
    vob->SetPCI_VOBU_SPTM(0, 1);
    EXPECT_EQ(vob->GetPCI_VOBU_SPTM(0), 36036u + 3003u + 1501u);

    // VOBUs without video: whole frames, at least one, and at least 36,000 or 36,036 ticks.
    struct Case {
        uint32_t ticks27;
        uint32_t span;
        uint32_t length;
    };
    const Case cases[] = {{1080000, 100, 36000}, {900900, 100, 36036}, {900900, 50000, 17 * 3003}, {1080000, 0, 36000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks27 + c.span);
        muxer.SetTicksPerFrame(c.ticks27);
        vob->SetPCI_VOBU_EPTM(300 * 90000);
        vob->SetAudioOnlyVOBUPCI_VOBU_SPTM(1);
        vob->UpdateAudioOnlyVOBUPCI_VOBU_EPTM(300 * uint64_t(90000 + c.span));
        vob->AdjustAudioOnlyVOBUPCI_VOBU_EPTM();
        EXPECT_EQ(vob->GetPCI_VOBU_SPTM(0), 90000u);
        EXPECT_EQ(vob->GetPCI_VOBU_EPTM(0), 90000u + c.length);
        EXPECT_EQ(vob->GetLastVOBU_E_PTM(0), 90000u + c.length);
    }
}

TEST_F(HDVOBFileTest, ClosingVOBUs)
{
    CHDVOBFile* vob = open();
    HD_VOBFILE_VIDEO_INFO_STRUCT& info = vob->GetVideoInfo(0);
    // The run's first navigation pack closes nothing of angle 0: its VOBU number stays 0.
    EXPECT_EQ(vob->PatchPCI_DSI_GI(), 1);
    EXPECT_EQ(info.nCurrVobuID, 0u);
    setClock(0, 0);
    vob->CreatePackHeader(1);
    vob->OutNavPack(0);

    // The next one closes VOBU 0 and moves to VOBU 1.
    EXPECT_EQ(vob->PatchPCI_DSI_GI(), 1);
    EXPECT_EQ(info.nCurrVobuID, 1u);
    EXPECT_TRUE(vob->GetNavRewriteHelper().IsStartUnit(0, 0));
    EXPECT_TRUE(vob->VOBUEndTimes(0).empty()) << "kept only with MPEG audio";

    // A skip marker closes no VOBU and is cleared.
    vob->SetPatchDSIAngleID(1);
    EXPECT_EQ(vob->PatchPCI_DSI_GI(), 0);
    EXPECT_EQ(info.nCurrVobuID, 1u);
    EXPECT_EQ(vob->GetPatchDSIAngleID(), CHDVOBFile::kNoSkipAngle);
    EXPECT_EQ(vob->PatchPCI_DSI_GI(), 1);
    EXPECT_EQ(info.nCurrVobuID, 2u);
}

TEST_F(HDVOBFileTest, FedPCIReachesTheNavigationPacksOfItsCell)
{
    CHDVOBFile* vob = open();
    std::vector<uint8_t> first(976), second(976), late(976, 0xEE);
    for (size_t i = 0; i < first.size(); ++i) {
        first[i] = uint8_t(i + 1);
        second[i] = uint8_t(255 - i);
    }
    AUX_DATA_FEED_STRUCT feed;
    feed.dataSize = 976;
    feed.data = first.data();
    feed.programNum = 1;
    ASSERT_EQ(muxer.FeedPCIData(&feed), 0);
    feed.data = late.data(); // a second payload for cell 1 is not taken
    ASSERT_EQ(muxer.FeedPCIData(&feed), 0);
    feed.data = second.data();
    feed.programNum = 2;
    ASSERT_EQ(muxer.FeedPCIData(&feed), 0);
    EXPECT_EQ(muxer.GetNumPCIFeeds(), 2u);
    feed.dataSize = 979; // the DVD-Video size
    EXPECT_EQ(codeOf([&] { muxer.FeedPCIData(&feed); }), int32_t(0xC107006B));

    // Payloads wait for buffers, and go one per cell in cell order.
    EXPECT_EQ(codeOf([&] { muxer.UpdatePCIInfoMap(); }), int32_t(0xC107006B));
    muxer.AddCellPCIStructForAngle();
    muxer.AddCellPCIStructForAngle();
    muxer.UpdatePCIInfoMap();
    EXPECT_EQ(muxer.GetNumPCIFeeds(), 1u);
    EXPECT_EQ(Bytes(muxer.GetCellPCIStruct(1)->bytes, muxer.GetCellPCIStruct(1)->bytes + 976), first);
    muxer.UpdatePCIInfoMap();
    EXPECT_EQ(muxer.GetNumPCIFeeds(), 1u) << "cell 2's payload waits for cell 2";

    // The navigation pack carries the 976 bytes and three zeros.
    setClock(0, 0);
    vob->CreatePackHeader(1);
    vob->OutNavPack(0);
    Bytes expected = first;
    expected.insert(expected.end(), 3, 0);
    EXPECT_EQ(readAt(path("VTS_01_1.VOB"), 45, 979), expected);

    muxer.SetCurrCellIndex(1);
    muxer.UpdatePCIInfoMap();
    EXPECT_EQ(muxer.GetNumPCIFeeds(), 0u);
    setClock(0, 2048);
    vob->CreatePackHeader(1);
    vob->OutNavPack(0);
    expected = second;
    expected.insert(expected.end(), 3, 0);
    EXPECT_EQ(readAt(path("VTS_01_1.VOB"), 2048 + 45, 979), expected);
}

TEST_F(HDVOBFileTest, PreUnitFlags)
{
    CHDVOBFile* vob = open();
    setClock(0, 0);
    vob->WritePaddingPack();
    // The second angle shows a picture (presentation type 0): one VOBU before the block is pre-unit,
    // unit start and unit end at once.
    muxer.GetOrCreateVideoMuxInfo(1);
    vob->PREUPositions().push_back(1265);
    vob->PREUDurations().push_back(45045);
    vob->PatchPREUFlags();
    EXPECT_EQ(readAt(path("VTS_01_1.VOB"), 1265 - 202, 2), (Bytes{0xB0, 0x00}));
    EXPECT_TRUE(vob->PREUPositions().empty());
    EXPECT_TRUE(vob->PREUDurations().empty());

    // Without a picture in the second angle nothing is written, and the queues are emptied.
    muxer.GetOrCreateVideoMuxInfo(1)->rCurrVUDesc.userData = 0xE0000000;
    vob->PREUPositions().push_back(1265 + 2048);
    vob->PREUDurations().push_back(45045);
    vob->PatchPREUFlags();
    EXPECT_EQ(vob->GetOutFilePos(), 2048u);
    EXPECT_EQ(sizeOf(path("VTS_01_1.VOB")), 2048u);
    EXPECT_TRUE(vob->PREUPositions().empty());
}
