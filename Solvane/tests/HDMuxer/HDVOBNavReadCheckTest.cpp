// The HD copy writer's navigation packs as the multiplexer drives them, read back by independent
// tools: libdvdread's PCI and DSI parsers (SolvaneNavPackFieldCheck) read the general information
// and every search entry of each navigation pack, and ffprobe and ffmpeg read the video packets of
// an ffmpeg-made MPEG-2 clip written VOBU by VOBU.
#include "HDMuxer/HDVOBFile.h"

#include "CoreUtils/ToolSupport/CStdException.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "HDDVDMuxer/HDVobuTable.h"
#include "HDMuxer/HD_DVDMuxer.h"
#include "../Muxer/MuxerFakeAssets.h"
#include "../ToolRunner.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<std::string> hdNavTokens(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string t; in >> t;)
        out.push_back(t);
    return out;
}

std::vector<std::string> hdNavLines(const std::string& text, const std::string& first)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(first, 0) == 0)
            out.push_back(line);
    return out;
}

// The n values after key on a printed line.
std::vector<std::string> hdNavField(const std::vector<std::string>& line, const std::string& key, size_t n)
{
    for (size_t i = 0; i + n < line.size(); ++i)
        if (line[i] == key)
            return {line.begin() + long(i) + 1, line.begin() + long(i + 1 + n)};
    ADD_FAILURE() << "no " << key;
    return std::vector<std::string>(n, "0");
}

uint32_t hdNavHex(const std::string& s)
{
    return uint32_t(std::stoul(s, nullptr, 16));
}

class HDVOBNavReadCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        video = std::make_shared<MuxerTest::FakeVideoAsset>(29.97, 2);
        video->bytes.resize(400000);
        for (size_t i = 0; i < video->bytes.size(); ++i)
            video->bytes[i] = uint8_t(i * 5 + 1);
        info = muxer.GetOrCreateVideoMuxInfo(0);
        info->pVideoAsset = video.get();
        info->paramHeader.videoAttributes.type = 2;
        muxer.Initialize();
        muxer.SetTicksPerFrame(900900);
        ASSERT_EQ(muxer.AttachVobuTable(&table), 0);
        path = dir.filePath("VTS_01_1.VOB").toStdString();
        file = std::make_unique<CStdFile>(path.c_str(), CStdFile::kModeCreateTruncate);
        muxer.AttachOutputFile(file.get(), 0);
        ASSERT_EQ(muxer.CreateVOBFile(), 0);
        vob = muxer.GetVOBFile();
    }
    void tick() { info->nNumBytesWritten += 2048; }
    // The navigation pack of the next VOBU; the multiplexer counts the packs after it.
    void beginVOBU()
    {
        tick();
        ASSERT_EQ(vob->WriteNAVPack(), 0);
        vob->ResetVOBU_LB_Counter();
    }
    void videoPack(uint32_t data, uint32_t shortBy, uint8_t ts, uint8_t ext)
    {
        HD_PACK_DATA_ADDR_STRUCT d;
        d.data_size = data;
        tick();
        ASSERT_EQ(vob->WriteVideoPacket(&d, shortBy, ts, ext), 0);
    }
    void endRun()
    {
        vob->RewritePCI_DSI_GI();
        vob->PatchDSI_VOBU_SRIInfo(1, 0);
        vob->SetVobuTableTotalBlocksAndFrames(0);
    }
    std::string fieldCheck()
    {
        std::string printed;
#ifdef SOLVANE_NAV_PACK_FIELD_CHECK
        EXPECT_EQ(DiscTest::RunTool({SOLVANE_NAV_PACK_FIELD_CHECK, path}, &printed, true), 0) << printed;
#endif
        return printed;
    }

    QTemporaryDir dir;
    std::string path;
    std::shared_ptr<MuxerTest::FakeVideoAsset> video;
    std::unique_ptr<CStdFile> file;
    CHDVobuTable table;
    CHD_DVDMuxer muxer;
    HD_VIDEO_MUXINFO_STRUCT* info = nullptr;
    CHDVOBFile* vob = nullptr;
};

} // namespace

#ifdef SOLVANE_NAV_PACK_FIELD_CHECK

TEST_F(HDVOBNavReadCheckTest, GeneralInformationAndSearchEntriesOfEveryVOBU)
{
    // Six VOBUs of half a second (the helper's step), some without video: video flag and the packs
    // after the navigation pack.
    struct VOBU {
        bool video;
        int packs;
    };
    const VOBU vobus[] = {{true, 2}, {false, 1}, {true, 3}, {true, 1}, {false, 2}, {false, 1}};
    const uint32_t n = uint32_t(std::size(vobus));
    info->nVideoInputFilePos = 1000;
    std::vector<uint32_t> blocks;
    for (uint32_t k = 0; k < n; ++k) {
        blocks.push_back(uint32_t(vob->GetOutFilePos() / 2048));
        beginVOBU();
        if (k == 0)
            EXPECT_EQ(vob->GetVideoInfo(0).nCurrVobuID, 0u) << "the first navigation pack advances nothing";
        else
            EXPECT_EQ(vob->GetVideoInfo(0).nCurrVobuID, k);
        vob->SetPCI_VOBU_SPTM(300ull * (90000 + 45000 * k), 0);
        vob->SetPCI_VOBU_EPTM(300ull * (90000 + 45000 * (k + 1)));
        for (int p = 0; p < vobus[k].packs; ++p) {
            if (vobus[k].video) {
                videoPack(2025, 0, 0, 0);
            } else {
                tick();
                vob->WritePaddingPack();
            }
        }
    }
    const uint32_t total = uint32_t(vob->GetOutFilePos() / 2048);
    endRun();

    // The VOBU table: one entry per navigation pack, at its block, half a second apart.
    ASSERT_EQ(table.GetNumVobus(), n);
    for (uint32_t k = 0; k < n; ++k) {
        EXPECT_EQ(table.GetVobuStartBlock(k), blocks[k]) << k;
        EXPECT_EQ(table.GetVobuStartSCR(k), 300ull * 45000 * k) << k;
        EXPECT_EQ(table.GetVobuVobID(k), 1u);
        EXPECT_EQ(table.GetVobuCellID(k), 1u);
    }
    EXPECT_EQ(table.GetTotalBlocks(), total);

    const std::vector<std::string> lines = hdNavLines(fieldCheck(), "nav ");
    ASSERT_EQ(lines.size(), n);
    const auto next = [&](uint32_t k) { return k + 1 < n ? blocks[k + 1] : total; };
    const auto bit = [&](uint32_t k) { return vobus[k].video ? 0x80000000u : 0u; };
    for (uint32_t k = 0; k < n; ++k) {
        SCOPED_TRACE(k);
        const auto t = hdNavTokens(lines[k]);
        EXPECT_EQ(std::stoul(t[1]), blocks[k]);
        const auto lbn = hdNavField(t, "lbn", 2);
        EXPECT_EQ(std::stoul(lbn[0]), blocks[k]) << "NV_PCK_LBN of the PCI";
        EXPECT_EQ(std::stoul(lbn[1]), blocks[k]) << "NV_PCK_LBN of the DSI";
        EXPECT_EQ(std::stoul(hdNavField(t, "ea", 1)[0]), next(k) - blocks[k] - 1) << "VOBU_EA";
        EXPECT_EQ(std::stoul(hdNavField(t, "s", 1)[0]), 90000u + 45000u * k);
        EXPECT_EQ(std::stoul(hdNavField(t, "e", 1)[0]), 90000u + 45000u * (k + 1));
        EXPECT_EQ(std::stoul(hdNavField(t, "vob", 1)[0]), 1u);
        EXPECT_EQ(std::stoul(hdNavField(t, "cell", 1)[0]), 1u);
        EXPECT_NE(std::stoul(hdNavField(t, "scr", 1)[0]), 0u);
        EXPECT_EQ(hdNavField(t, "pci_eltm", 1), hdNavField(t, "dsi_eltm", 1));

        const auto sri = hdNavField(t, "sri", 42);
        std::vector<uint32_t> e;
        for (const std::string& s : sri)
            e.push_back(hdNavHex(s));
        // Forward: step s is VOBU k + s while there is one; the coarse steps stay empty.
        for (uint32_t s = 1; s <= 15; ++s) {
            const uint32_t expected = k + s < n ? (blocks[k + s] - blocks[k]) | bit(k + s) : 0x3FFFFFFFu;
            EXPECT_EQ(e[20 - s], expected) << "forward " << s;
        }
        for (uint32_t c = 1; c <= 4; ++c)
            EXPECT_EQ(e[c], 0x3FFFFFFFu);
        EXPECT_EQ(e[20], k + 1 < n ? (blocks[k + 1] - blocks[k]) | bit(k + 1) : 0x3FFFFFFFu) << "next";
        uint32_t nextVideo = 0xBFFFFFFF;
        for (uint32_t j = k + 1; j < n; ++j)
            if (vobus[j].video) {
                nextVideo = (blocks[j] - blocks[k]) | 0x80000000u;
                break;
            }
        EXPECT_EQ(e[0], nextVideo) << "next with video";
        // Backward, mirrored.
        for (uint32_t s = 1; s <= 15; ++s) {
            const uint32_t expected = s <= k ? (blocks[k] - blocks[k - s]) | bit(k - s) : 0x3FFFFFFFu;
            EXPECT_EQ(e[21 + s], expected) << "backward " << s;
        }
        EXPECT_EQ(e[21], k > 0 ? (blocks[k] - blocks[k - 1]) | bit(k - 1) : 0x3FFFFFFFu) << "previous";
        uint32_t prevVideo = 0xBFFFFFFF;
        for (uint32_t j = k; j-- > 0;)
            if (vobus[j].video) {
                prevVideo = (blocks[k] - blocks[j]) | 0x80000000u;
                break;
            }
        EXPECT_EQ(e[41], prevVideo) << "previous with video";
    }
}

TEST_F(HDVOBNavReadCheckTest, ACellStartRenumbersTheCellAndRestartsItsElapsedTime)
{
    ASSERT_EQ(muxer.AttachVideoInput(video.get(), 0, 0, 0, 0), 0);
    info->nVideoInputFilePos = 1000;
    for (uint32_t k = 0; k < 4; ++k) {
        // The multiplexer marks the start of cell 2 before the third VOBU.
        if (k == 2)
            muxer.SetCellIDIncFlag(true);
        beginVOBU();
        vob->SetPCI_VOBU_SPTM(300ull * (90090 + 45045 * k), 0);
        vob->SetPCI_VOBU_EPTM(300ull * (90090 + 45045 * (k + 1)));
        videoPack(2025, 0, 0, 0);
    }
    endRun();
    EXPECT_FALSE(muxer.IsCellIDIncPending());
    EXPECT_EQ(muxer.GetCurrCellIndex(), 1u);
    ASSERT_EQ(table.GetNumVobus(), 4u);
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(table.GetVobuCellID(k), k < 2 ? 1u : 2u) << k;
        EXPECT_EQ(table.GetVobuProgramNum(k), k < 2 ? 0u : 1u) << k;
    }
    const std::vector<std::string> lines = hdNavLines(fieldCheck(), "nav ");
    ASSERT_EQ(lines.size(), 4u);
    std::vector<std::string> eltm;
    for (uint32_t k = 0; k < 4; ++k) {
        const auto t = hdNavTokens(lines[k]);
        EXPECT_EQ(std::stoul(hdNavField(t, "cell", 1)[0]), k < 2 ? 1u : 2u) << k;
        eltm.push_back(hdNavField(t, "dsi_eltm", 1)[0]);
        EXPECT_EQ(hdNavField(t, "pci_eltm", 1)[0], eltm.back()) << k;
    }
    // The elapsed time starts again with the cell: its first VOBU is at 0, the next half a second on.
    EXPECT_EQ(eltm[2], eltm[0]);
    EXPECT_EQ(eltm[3], eltm[1]);
    EXPECT_NE(eltm[1], eltm[0]);
}

TEST_F(HDVOBNavReadCheckTest, ASingleFrameStreamIsOneVOBUOfOneFrame)
{
    info->nVideoInputFilePos = 1000;
    beginVOBU();
    vob->SetPCI_VOBU_SPTM(300ull * 90090, 0);
    vob->SetPCI_VOBU_EPTM(300ull * 93093);
    videoPack(2025, 0, 0, 0);
    videoPack(2025, 0, 0, 0);
    ASSERT_EQ(vob->RewritePCI_DSI_ForSingleFrame(), 0);
    EXPECT_EQ(vob->RewritePCI_DSI_ForSingleFrame(), 0) << "a pack gets its information once";
    vob->SetVobuTableTotalBlocksAndFrames(1);
    ASSERT_EQ(table.GetNumVobus(), 1u);
    EXPECT_EQ(table.GetVobuStartBlock(0), 0u);
    EXPECT_EQ(table.GetTotalBlocks(), 3u);
    EXPECT_EQ(table.GetTotalFrames(), 1u);
    const std::vector<std::string> lines = hdNavLines(fieldCheck(), "nav ");
    ASSERT_EQ(lines.size(), 1u);
    const auto t = hdNavTokens(lines[0]);
    EXPECT_EQ(std::stoul(hdNavField(t, "ea", 1)[0]), 2u);
    EXPECT_EQ(std::stoul(hdNavField(t, "se", 1)[0]), 93093u) << "VOBU_SE_E_PTM: one frame after the start";
    EXPECT_EQ(std::stoul(hdNavField(t, "vobs", 1)[0]), 90090u);
    EXPECT_EQ(std::stoul(hdNavField(t, "vobe", 1)[0]), 93093u);
    EXPECT_EQ(std::stoul(hdNavField(t, "scr", 1)[0]), 0u);
    EXPECT_EQ(hdNavField(t, "spsync", 1)[0], "7FFFFFFF");
}

TEST_F(HDVOBNavReadCheckTest, TwoAnglesTakeTurnsAndTheSecondRepeatsTheKeptAudio)
{
    // Two video inputs: two angles in units of three VOBUs; an AC-3 stream on the main angle.
    auto second = std::make_shared<MuxerTest::FakeVideoAsset>(29.97, 2);
    second->bytes = video->bytes;
    auto audio = std::make_shared<MuxerTest::FakeAudioAsset>(7);
    audio->bytes.assign(100000, 0x5A);
    ASSERT_EQ(muxer.AttachVideoInput(video.get(), 0, 0, 0, 0), 0);
    ASSERT_EQ(muxer.AttachVideoInput(second.get(), 0, 0, 0, 1), 0);
    ASSERT_EQ(muxer.AttachAudioInput(audio.get(), 0, 0, 0, 0), 0);
    HD_VIDEO_MUXINFO_STRUCT* info1 = muxer.GetOrCreateVideoMuxInfo(1);
    info1->pVideoAsset = second.get();
    info1->paramHeader.videoAttributes.type = 2;
    info->nVideoInputFilePos = 1000;
    info1->nVideoInputFilePos = 1000;
    ASSERT_EQ(muxer.CreateVOBFile(), 0);
    vob = muxer.GetVOBFile();
    EXPECT_EQ(vob->GetMuxRate(), 1000000.0);

    std::vector<uint32_t> navBlocks;
    std::vector<uint64_t> audioPacks; // positions of angle 0's audio packs
    std::vector<uint64_t> copyClocks; // angle 1's clock when it wrote each copy
    const auto clockOf = [&](uint16_t a) -> uint64_t& { return muxer.GetOrCreateVideoMuxInfo(a)->nNumBytesWritten; };
    for (uint32_t counter = 0; counter < 7; ++counter) {
        SCOPED_TRACE(counter);
        const uint16_t angle = counter / 3 % 2;
        muxer.SetILVUCounter(counter);
        navBlocks.push_back(uint32_t(vob->GetOutFilePos() / 2048));
        clockOf(muxer.GetCurrAngleID()) += 2048;
        ASSERT_EQ(vob->WriteNAVPack(), 0);
        ASSERT_EQ(muxer.GetCurrAngleID(), angle);
        vob->ResetVOBU_LB_Counter();
        const uint64_t start = 90000 + 45000ull * (counter % 3 + (counter / 6) * 3);
        vob->SetPCI_VOBU_SPTM(300 * start, 0);
        vob->SetPCI_VOBU_EPTM(300 * (start + 45000));
        if (angle == 0) {
            clockOf(0) += 2048;
            audioPacks.push_back(vob->GetOutFilePos());
            ASSERT_EQ(vob->WriteAC3AudioPacket(0, 300 * start, 300 * start, 0, 1, 1, 0, 0), 0);
        } else {
            // The other angle writes the main angle's kept audio of the same VOBU under its own clock.
            auto it = vob->GetNextNonVideoPackPtr(1);
            ASSERT_FALSE(vob->IsEndOfNonVideoPackInfoMap(it));
            ASSERT_EQ(it->second->packType, uint16_t(NV_AUDIO_PACK));
            copyClocks.push_back(clockOf(1));
            ASSERT_EQ(vob->WriteSavedNonVideoPacks(it, 1), 0);
        }
        clockOf(angle) += 2048;
        HD_PACK_DATA_ADDR_STRUCT d;
        d.data_size = 2025;
        ASSERT_EQ(vob->WriteVideoPacket(&d, 0, 0, 0), 0);
    }
    const uint32_t total = uint32_t(vob->GetOutFilePos() / 2048);
    vob->RewritePCI_DSI_GI();
    vob->SetVobuTableTotalBlocksAndFrames(0);
    // Angle 0 went on after the longer angle.
    EXPECT_GE(clockOf(0), clockOf(1));

    // Every navigation pack is in the VOBU table in disc order, with its end address.
    ASSERT_EQ(table.GetNumVobus(), 7u);
    for (uint32_t k = 0; k < 7; ++k)
        EXPECT_EQ(table.GetVobuStartBlock(k), navBlocks[k]) << k;
    EXPECT_EQ(table.GetTotalBlocks(), total);
    const std::vector<std::string> lines = hdNavLines(fieldCheck(), "nav ");
    ASSERT_EQ(lines.size(), 7u);
    for (uint32_t k = 0; k < 7; ++k) {
        const auto t = hdNavTokens(lines[k]);
        const uint32_t next = k + 1 < 7 ? navBlocks[k + 1] : total;
        EXPECT_EQ(std::stoul(hdNavField(t, "lbn", 2)[1]), navBlocks[k]) << k;
        EXPECT_EQ(std::stoul(hdNavField(t, "ea", 1)[0]), next - navBlocks[k] - 1) << k;
        // A_SYNCA: the audio pack of the VOBU's start time follows its navigation pack.
        EXPECT_EQ(hdNavField(t, "async", 2), (std::vector<std::string>{"0001", "0000"})) << k;
    }

    // The second angle's copies are the main angle's audio packs with the SCR of the second angle's
    // clock (1,000,000 bytes per second with two angles).
    std::ifstream in(path, std::ios::binary);
    const Bytes all(std::istreambuf_iterator<char>(in), {});
    for (uint32_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const uint64_t original = audioPacks[k];
        const uint64_t copy = uint64_t(navBlocks[3 + k] + 1) * 2048;
        EXPECT_TRUE(std::equal(all.begin() + long(original + 14), all.begin() + long(original + 2048),
                               all.begin() + long(copy + 14)));
        const uint8_t* scr = all.data() + copy + 4;
        const uint64_t base = (uint64_t((scr[0] >> 3) & 7) << 30) | (uint64_t(scr[0] & 3) << 28) |
                              (uint64_t(scr[1]) << 20) | (uint64_t(scr[2] >> 3) << 15) | (uint64_t(scr[2] & 3) << 13) |
                              (uint64_t(scr[3]) << 5) | uint64_t(scr[4] >> 3);
        EXPECT_EQ(base, uint64_t(double(copyClocks[k]) * 27000000.0 / 1000000.0 / 300.0));
    }
}

TEST_F(HDVOBNavReadCheckTest, AnMPEG2ClipWrittenVOBUByVOBUIsReadByFFmpeg)
{
    if (DiscTest::FindTool("ffmpeg").empty() || DiscTest::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    // Eight pictures in two GOPs of four (I P P P), each GOP with its sequence header.
    const std::string clip = dir.filePath("clip.m2v").toStdString();
    ASSERT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                 "testsrc=size=352x240:rate=30000/1001", "-frames:v", "8", "-c:v", "mpeg2video", "-g",
                                 "4", "-bf", "0", "-b:v", "2M", "-f", "mpeg2video", clip}),
              0);
    std::ifstream in(clip, std::ios::binary);
    video->bytes.assign(std::istreambuf_iterator<char>(in), {});
    const Bytes& es = video->bytes;
    std::vector<uint64_t> pictures, sequences;
    for (size_t i = 0; i + 3 < es.size(); ++i)
        if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1) {
            if (es[i + 3] == 0x00)
                pictures.push_back(i);
            else if (es[i + 3] == 0xB3)
                sequences.push_back(i);
        }
    ASSERT_EQ(pictures.size(), 8u);
    ASSERT_EQ(sequences.size(), 2u);

    // Each picture starts a pack: its first pack carries PTS and DTS (and in the stream's first pack
    // the P-STD extension), the last one ends short. A GOP is a VOBU.
    std::vector<uint64_t> pts;
    bool first = true;
    for (uint32_t k = 0; k < 8; ++k) {
        const bool gopStart = k % 4 == 0;
        const uint64_t start = gopStart ? sequences[k / 4] : pictures[k];
        const uint64_t end = k + 1 < 8 ? (k % 4 == 3 ? sequences[(k + 1) / 4] : pictures[k + 1]) : es.size();
        const uint64_t dts = 90090 + 3003ull * k; // on the frame grid
        pts.push_back(dts + 3003);
        _VideoAccessUnitDescriptor& d = info->rCurrVUDesc;
        d = _VideoAccessUnitDescriptor{};
        d.auID = k;
        d.pts = 300 * (dts + 3003);
        d.dts = 300 * dts;
        d.size = end - start;
        d.picHeaderOffset = pictures[k];
        d.gopInfo.seqHeaderOffset = sequences[k / 4];
        d.gopInfo.seqHeaderSize = 12;
        d.gopInfo.gopHeaderOffset = sequences[k / 4] + 22;
        info->nVideoInputFilePos = start;
        info->nNextVAUFilePos = start;
        if (gopStart) {
            beginVOBU();
            vob->SetPCI_VOBU_SPTM(d.pts, 0);
            vob->SetPCI_VOBU_EPTM(d.pts);
            muxer.SetRepeatSeqHeader(true);
        }
        vob->UpdatePCI_VOBU_PTMs(d.pts, 2, 0);
        uint64_t left = end - start;
        bool firstPack = true;
        while (left) {
            const uint32_t room = 2025 - (firstPack ? 10 : 0) - (first ? 3 : 0);
            const uint32_t data = uint32_t(std::min<uint64_t>(left, room));
            videoPack(data, room - data, firstPack ? CHDPackFormat::kPTSAndDTS : 0, first ? 1 : 0);
            left -= data;
            firstPack = false;
            first = false;
        }
    }
    endRun();

    // ffprobe: one video stream, its eight packets with the time stamps written.
    std::string printed;
    ASSERT_EQ(DiscTest::RunTool({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "packet=pts,dts",
                                 "-of", "csv=p=0", path},
                                &printed),
              0);
    std::vector<std::string> rows;
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            rows.push_back(line);
    ASSERT_EQ(rows.size(), 8u) << printed;
    for (uint32_t k = 0; k < 8; ++k)
        EXPECT_EQ(rows[k].substr(0, rows[k].find(',')), std::to_string(pts[k])) << rows[k];
    // ffmpeg decodes every picture without an error.
    std::string decoded;
    ASSERT_EQ(DiscTest::RunTool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
                                 "stream=codec_name,nb_read_frames", "-of", "csv=p=0", path},
                                &decoded),
              0);
    EXPECT_EQ(decoded.substr(0, decoded.find('\n')).substr(0, 12), "mpeg2video,8");
    std::string errors;
    EXPECT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-i", path, "-f", "null", "-"}, &errors, true), 0);
    EXPECT_EQ(errors, "");

    // libdvdread: two navigation packs with the VOBU times of their GOPs.
    const std::vector<std::string> navs = hdNavLines(fieldCheck(), "nav ");
    ASSERT_EQ(navs.size(), 2u);
    for (uint32_t g = 0; g < 2; ++g) {
        const auto t = hdNavTokens(navs[g]);
        EXPECT_EQ(std::stoul(hdNavField(t, "s", 1)[0]), pts[4 * g]);
        EXPECT_EQ(std::stoul(hdNavField(t, "e", 1)[0]), pts[4 * g + 3] + 3003);
    }
    EXPECT_EQ(table.GetNumVobus(), 2u);
}

#endif
