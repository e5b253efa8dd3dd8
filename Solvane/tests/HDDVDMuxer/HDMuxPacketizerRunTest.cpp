// A pack run driven by hand, as the worker loop will drive it for one angle: the angle manager picks
// each pack and the packetizer writes it, VOBU after VOBU, over ffmpeg-made MPEG-2 video, AC-3 and
// LPCM audio and one fed subtitle. ffprobe and ffmpeg read the program stream written; the pack
// walker's dump of the file equals that of a second identical run.
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVideoAsset.h"
#include "HDDVDMuxer/DVDAngleManager.h"
#include "HDDVDMuxer/DVDPacketizer.h"
#include "HDDVDMuxer/DVDSubPicInput.h"
#include "HDDVDMuxer/DVDVideoInput.h"
#include "HDDVDMuxer/HDVobuTable.h"
#include "HDDVDMuxer/NavPackFiles/NavPack.h"
#include "HDMuxer/HDAuxDataFeed.h"
#include "UDFBridge/ByteFields.h"
#include "../Muxer/MuxerClipFixtures.h"
#include "../Muxer/MuxerFakeAssets.h"
#include "../ToolRunner.h"
#include "../tools/PackWalker.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One subpicture unit: a 2 x 2 picture shown at once, four colours.
std::vector<uint8_t> SubtitleUnit()
{
    std::vector<uint8_t> spu = {0, 0, 0, 0};
    const size_t rle = spu.size();
    spu.insert(spu.end(), {0x41, 0x40, 0x41, 0x40}); // two pixels of colour 1 per field line
    const size_t control = spu.size();
    spu.insert(spu.end(), {0x00, 0x00, uint8_t(control >> 8), uint8_t(control), 0x01, 0x03, 0x32, 0x10, 0x04, 0xFF,
                           0xF0, 0x05, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x06, 0x00, uint8_t(rle), 0x00,
                           uint8_t(rle + 2), 0xFF});
    spu[0] = uint8_t(spu.size() >> 8);
    spu[1] = uint8_t(spu.size());
    spu[2] = uint8_t(control >> 8);
    spu[3] = uint8_t(control);
    return spu;
}

struct TitleRun {
    std::string path;
    uint32_t vobus = 0;
    std::vector<uint64_t> videoPTS; // 90 kHz, as written
    std::map<uint8_t, std::vector<uint64_t>> privatePTS; // by sub-stream id
};

// Writes the title with the angle manager and packetizer alone; false on a failure reported by them.
::testing::AssertionResult WriteTitle(DVDProject* project, const std::string& dir, const std::string& name, TitleRun& run)
{
    auto video = MuxerTest::parsedAsset<DVDVideoAsset>(project, dir + "/clip.m2v");
    auto ac3 = MuxerTest::parsedAsset<DVDAudioAsset>(project, dir + "/tone.ac3");
    auto pcm = MuxerTest::parsedAsset<DVDAudioAsset>(project, dir + "/tone.wav");
    if (!video || !ac3 || !pcm)
        return ::testing::AssertionFailure() << "assets not parsed";
    run.path = dir + "/" + name;
    CStdFile file(run.path.c_str(), CStdFile::kModeCreateTruncate);
    CDVDSDPacketizer packetizer;
    packetizer.AttachOutputFile(&file, 0);
    CDVDAngleManager manager(false);
    MUX_STARTTIME_DESC start;
    auto* videoInput = dynamic_cast<CDVDVideoInput*>(packetizer.AttachVideoInput(video, &start));
    if (!videoInput || manager.AttachVideoInput(videoInput) != 0)
        return ::testing::AssertionFailure() << "video input";
    for (uint16_t n = 0; n < 2; ++n) {
        start.number = n;
        CDVDAudioInput* audio = packetizer.AttachAudioInput(n == 0 ? ac3 : pcm, &start);
        if (!audio || manager.AttachAudioInput(audio) != 0)
            return ::testing::AssertionFailure() << "audio input " << n;
    }
    std::vector<uint8_t> spu = SubtitleUnit();
    HDAUX_DATA_FEED_STRUCT feed;
    feed.streamID = 0;
    feed.startPTS = 27000000 / 2;
    feed.dataSize = uint32_t(spu.size());
    feed.dataPtr = spu.data();
    feed.cellID = 1;
    CDVDSubPicInput* sub = packetizer.AttachSubPicInput(&feed);
    if (!sub)
        return ::testing::AssertionFailure() << "subpicture input";
    manager.SetSequentialReadOption(true);
    manager.SetMuxRateBytes(1260000.0);
    sub->SetMuxRateBytes(1260000.0);
    manager.AttachSubPicInput(sub, false);
    manager.SetMuxOutputFormat(CDVDAngleManager::kOutDVDVideo);
    manager.CalculateInitialDelay(true);
    manager.SetMultiAngleMultiplexing(false);
    packetizer.SetNumReadersForNonVideoInputStreams(1);

    CHDVobuTable table;
    packetizer.Initialize();
    packetizer.SetVobuTable(&table);
    CNavPack* nav = manager.GetNavPack();
    for (int guard = 0; guard < 100 && !manager.IsVideoDone(); ++guard) {
        const int32_t length = manager.DetermineVOBULength(0);
        if (length != 0 && length != EOF_ERR)
            return ::testing::AssertionFailure() << "VOBU length " << std::hex << length;
        packetizer.SetCurrAngleID(0);
        if (CNavPack* last = packetizer.GetLastStoredNavPack()) {
            last->CopyDSIPatchedFields(nav);
            nav->ResetDSIPatchedFields();
        }
        nav->ResetForReuse();
        nav->SetSCR(manager.GetCurrSCRIn90kHz());
        nav->SetLBN(packetizer.GetTotalLBN());
        nav->SetCellID(manager.GetCellID());
        nav->SetVobIDN(manager.GetVOBID());
        nav->m_nProgramNo = manager.GetProgramID();
        int32_t status = packetizer.WriteNAVPack(&manager);
        if (status != 0)
            return ::testing::AssertionFailure() << "nav pack " << std::hex << status;
        manager.NavPackWritten();
        ++run.vobus;
        for (int packs = 0; packs < 20000 && !manager.IsCurrVOBUDone(); ++packs) {
            const uint16_t code = manager.PickNextPackToGo();
            uint32_t written = 0;
            if (code <= 8)
                status = packetizer.WriteVideoPack(&manager, code, written);
            else if (code >= 16 && code < 24)
                status = packetizer.WriteAudioPack(&manager, code, written);
            else if (code >= 32 && code < 64)
                status = packetizer.WriteSubPicPack(&manager, code, written);
            else
                manager.AddPackToSCR(); // nothing is due: the slot passes
            if (status != 0 && status != EOF_ERR)
                return ::testing::AssertionFailure() << "pack of " << code << ": " << std::hex << status;
            if (code < 64 && (packetizer.GetPackBuffer()[21] & 0x80)) {
                const uint64_t pts = packetizer.GetCurrPacketTimestamp();
                if (code <= 8)
                    run.videoPTS.push_back(pts);
                else
                    run.privatePTS[packetizer.GetPackBuffer()[23 + packetizer.GetPackBuffer()[22]]].push_back(pts);
            }
            manager.UpdateForNextPack(code, written, packetizer.GetTotalLBN());
        }
    }
    nav->m_bEndMarker = 1;
    packetizer.SetCurrAngleID(0);
    if (CNavPack* last = packetizer.GetLastStoredNavPack())
        last->CopyDSIPatchedFields(nav);
    nav->SetLBN(packetizer.GetTotalLBN());
    packetizer.WriteNAVPack(&manager);
    if (table.GetNumVobus() != run.vobus || table.GetTotalBlocks() != packetizer.GetTotalLBN())
        return ::testing::AssertionFailure() << "VOBU table " << table.GetNumVobus() << " / " << table.GetTotalBlocks();
    return ::testing::AssertionSuccess();
}

std::string Tool(const std::vector<std::string>& args, int* status = nullptr)
{
    std::string out;
    const int rc = DiscTest::RunTool(args, &out, false);
    if (status)
        *status = rc;
    return out;
}

TEST(HDMuxPacketizerRunTest, HandDrivenRunDecodesInFFmpegAndDumpsAlike)
{
    if (DiscTest::FindTool("ffmpeg").empty() || DiscTest::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg missing";
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string dir = tmp.path().toStdString();
    ASSERT_EQ(MuxerTest::makeTestClip(dir + "/clip.m2v", "4:3"), 0);
    ASSERT_EQ(MuxerTest::makeTestTone(dir + "/tone.ac3", 440, "1.3", "ac3", {"-b:a", "192k"}), 0);
    ASSERT_EQ(MuxerTest::makeTestTone(dir + "/tone.wav", 550, "1.3", "pcm_s16le"), 0);
    auto project = DVDProject::createProject();

    TitleRun first, second;
    ASSERT_TRUE(WriteTitle(project.get(), dir, "VTS_01_1.VOB", first));
    ASSERT_TRUE(WriteTitle(project.get(), dir, "VTS_02_1.VOB", second));
    EXPECT_GE(first.vobus, 2u);

    // The streams ffprobe finds, and the PTS of their packets.
    const std::string probe = Tool({"ffprobe", "-v", "error", "-show_entries", "stream=index,codec_name,id",
                                    "-of", "csv=p=0", first.path});
    for (const char* codec : {"mpeg2video", "ac3", "pcm_dvd", "dvd_subtitle"})
        EXPECT_NE(probe.find(codec), std::string::npos) << codec << "\n" << probe;
    const std::string packets = Tool({"ffprobe", "-v", "error", "-show_entries", "packet=stream_index,pts",
                                      "-of", "csv=p=0", first.path});
    std::set<std::string> seen;
    std::istringstream lines(packets);
    for (std::string line; std::getline(lines, line);)
        seen.insert(line.substr(line.find(',') + 1));
    ASSERT_FALSE(first.videoPTS.empty());
    for (uint64_t pts : first.videoPTS)
        EXPECT_TRUE(seen.count(std::to_string(pts))) << "video PTS " << pts;
    for (const auto& [sub, list] : first.privatePTS)
        for (uint64_t pts : list)
            EXPECT_TRUE(seen.count(std::to_string(pts))) << std::hex << int(sub) << std::dec << " PTS " << pts;
    EXPECT_EQ(first.privatePTS.count(0x80), 1u);
    EXPECT_EQ(first.privatePTS.count(0xA0) + first.privatePTS.count(0xA1), 1u);
    EXPECT_EQ(first.privatePTS.count(0x20), 1u);

    int status = -1;
    const std::string messages = Tool({"ffmpeg", "-hide_banner", "-v", "error", "-i", first.path, "-map", "0:v",
                                       "-map", "0:a", "-f", "null", "-"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(messages, "");

    CPacketDump a, b;
    a.SetDumpOnDestruction(false);
    b.SetDumpOnDestruction(false);
    ASSERT_TRUE(PackWalker::WalkFile(first.path, false, a));
    ASSERT_TRUE(PackWalker::WalkFile(second.path, false, b));
    EXPECT_GT(a.Elements().size(), 100u);
    EXPECT_FALSE(a.CompareWith(b));
    // Every pack adds up to 2048 bytes and VOBUs are counted at the navigation packs.
    for (const CPacketDumpElement* e : a.Elements()) {
        if (e->m_ePacketType == CPacketDumpElement::kNavPack)
            continue;
        EXPECT_EQ(e->m_nPayloadOffset + e->m_nPayloadSize + e->m_nPaddingSize, 2048);
    }
    EXPECT_EQ(a.Elements().back()->m_nVOBUIndex + 1, first.vobus);

    // Audio sync addresses, read from the DSI as stored on disc (SYNCI 402 bytes into the DSI data at
    // 1031): each VOBU's entry for a stream points at a time-stamped pack of that stream. For the AC-3
    // stream (frames of 1536 samples at 48 kHz: 2880 ticks at 90 kHz) it is the VOBU's first pack in
    // which a frame starts at or after the VOBU's start (PCI VOBU_S_PTM, 12 bytes into the PCI data
    // at 45): the pack's PTS plus its frame count less one, in frames.
    constexpr uint64_t kAC3Frame90 = 2880;
    auto lastFrameStart = [&](const uint8_t* pack) {
        const uint8_t* priv = pack + 23 + pack[22];
        return PackWalker::TimeStamp(pack + 23) + (priv[1] ? priv[1] - 1u : 0u) * kAC3Frame90;
    };
    std::ifstream in(first.path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size() % 2048, 0u);
    const uint8_t subStreams[2] = {0x80, uint8_t(first.privatePTS.count(0xA0) ? 0xA0 : 0xA1)};
    int checked = 0, ac3Checked = 0;
    for (size_t nav = 0; nav < bytes.size(); nav += 2048) {
        if (!(bytes[nav + 14] == 0 && bytes[nav + 17] == 0xBB))
            continue;
        for (int n = 0; n < 2; ++n) {
            const uint8_t* entry = bytes.data() + nav + 1031 + 402 + 2 * n;
            const uint32_t distance = ((entry[0] & 0x7F) << 8) | entry[1];
            if (distance == 0)
                continue;
            const size_t at = nav + size_t(distance) * 2048;
            ASSERT_LT(at, bytes.size());
            const uint8_t* pack = bytes.data() + at;
            EXPECT_EQ(pack[17], 0xBD) << nav / 2048 << " stream " << n;
            EXPECT_TRUE(pack[21] & 0x80) << nav / 2048 << " stream " << n;
            EXPECT_EQ(pack[23 + pack[22]], subStreams[n]) << nav / 2048 << " stream " << n;
            if (n == 0) {
                const uint8_t* pci = bytes.data() + nav + 45;
                const uint64_t vobuStart = DiscBytes::GetBE32(pci + 12);
                EXPECT_GE(lastFrameStart(pack), vobuStart) << "VOBU at " << nav / 2048;
                for (size_t before = nav + 2048; before < at; before += 2048) {
                    const uint8_t* p = bytes.data() + before;
                    if (p[17] == 0xBD && (p[21] & 0x80) && p[23 + p[22]] == subStreams[0])
                        EXPECT_LT(lastFrameStart(p), vobuStart) << "an earlier pack of VOBU " << nav / 2048;
                }
                ++ac3Checked;
            }
            ++checked;
        }
    }
    EXPECT_GE(checked, 2);
    EXPECT_GE(ac3Checked, 1);
}

} // namespace
