// An independent check of the pack loop: ffmpeg-made MPEG-2 video and AC-3 with two fed subtitle
// units and caption data go through navigation packs and the pack loop VOBU by VOBU; ffprobe must
// find the subtitle stream with its units at the fed times and the captions as A53 side data, ffmpeg
// must decode the video with the subtitles laid over it without a message, and libdvdread's parsers
// must read every navigation pack.
#include "Muxer/DVDMuxer.h"

#include "../ToolRunner.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVideoAsset.h"
#include "Muxer/VOBFile.h"
#include "MuxerClipFixtures.h"
#include "MuxerFakeAssets.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {


using Bytes = std::vector<uint8_t>;

// A subpicture unit of the given size showing a 4×2 block of colour 1 for about 0.7 s; the bytes
// between the pixel data and the control sequences are unused.
Bytes makeSubPictureUnit(size_t total)
{
    Bytes u(total, 0);
    const size_t c = total - 30;
    u[0] = uint8_t(total >> 8);
    u[1] = uint8_t(total);
    u[2] = uint8_t(c >> 8);
    u[3] = uint8_t(c);
    const Bytes fields = {0x00, 0x01, 0x00, 0x01}; // each field's line: colour 1 to the end
    std::copy(fields.begin(), fields.end(), u.begin() + 4);
    const size_t stop = c + 24;
    const Bytes control = {0x00, 0x00, uint8_t(stop >> 8), uint8_t(stop), // at once, then the next sequence
                           0x01,                                          // start display
                           0x03, 0x32, 0x10,                              // colours
                           0x04, 0xFF, 0xF0,                              // contrasts
                           0x05, 0x00, 0x00, 0x03, 0x00, 0x00, 0x01,      // x 0-3, y 0-1
                           0x06, 0x00, 0x04, 0x00, 0x06,                  // the two fields
                           0xFF,
                           0x00, 0x40, uint8_t(stop >> 8), uint8_t(stop), // 64 × 1024 ticks later
                           0x02,                                          // stop display
                           0xFF};
    std::copy(control.begin(), control.end(), u.begin() + long(c));
    return u;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            out.push_back(line);
    return out;
}

} // namespace

TEST(MuxerPackRunCheck, SubtitlesAtTheFedTimesCaptionsAndNavigationPacksThatLibdvdreadReads)
{
    if (DiscTest::FindTool("ffmpeg").empty() || DiscTest::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string m2v = dir.filePath("clip.m2v").toStdString();
    const std::string ac3 = dir.filePath("tone.ac3").toStdString();
    const std::string vobPath = dir.filePath("VTS_01_1.VOB").toStdString();
    ASSERT_EQ(MuxerTest::makeTestClip(m2v, "4:3"), 0);
    ASSERT_EQ(MuxerTest::makeTestTone(ac3, 440, "1.2", "ac3", {"-b:a", "192k"}), 0);

    auto project = DVDProject::createProject();
    auto video = MuxerTest::parsedAsset<DVDVideoAsset>(project.get(), m2v);
    auto audio = MuxerTest::parsedAsset<DVDAudioAsset>(project.get(), ac3);
    ASSERT_TRUE(video && audio);
    ASSERT_EQ(video->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    ASSERT_EQ(audio->getParsingState(), DVDAsset::ePARSESTATE_PARSED);

    CDVDMuxer muxer;
    ASSERT_EQ(muxer.AttachVideoInput(video.get(), 0, 0, 0, 0), 0);
    ASSERT_EQ(muxer.AttachAudioInput(audio.get(), 0, 0, 0, 0), 0);
    CStdFile out(vobPath.c_str(), CStdFile::kModeCreateTruncate);
    ASSERT_TRUE(out.IsOpen());
    muxer.AttachOutputFile(&out, 0);
    VIDEO_MUXINFO_STRUCT* info = nullptr;
    ASSERT_EQ(MuxerTest::codeOf([&] {
                  muxer.Verify();
                  muxer.UpdateMuxInfoArrayStruct(1);
                  muxer.CreateVOBFile();
                  muxer.CalculateInitialDelay();
              }),
              0);
    CVOBFile* vob = muxer.GetVOBFile();
    vob->SaveNonVideoPacks(0);
    info = muxer.m_pVideoMuxInfoArray[0];

    // Two units: 3000 bytes (two packs) at 0.3 s and 600 bytes at 0.8 s after the first frame.
    const uint64_t fed[2] = {8100000, 21600000};
    const size_t sizes[2] = {3000, 600};
    std::vector<Bytes> units;
    for (int i = 0; i < 2; ++i) {
        units.push_back(makeSubPictureUnit(sizes[i]));
        AUX_DATA_FEED_STRUCT u;
        u.time = fed[i];
        u.dataSize = uint32_t(units.back().size());
        u.data = units.back().data();
        u.programNum = 1;
        ASSERT_EQ(muxer.FeedSubPicData(&u), 0);
    }
    muxer.m_bSPFirstPacketInVOB[0] = 1;

    // Each VOBU ends once its pictures are out and the audio must wait.
    const auto runVOBU = [&](long pictures, uint8_t audioOnly) {
        return MuxerTest::codeOf([&] {
            info->nVobuEndTime = 27000000ull * 10;
            muxer.m_bSPMultiplexable = muxer.IsSPMultiplexable();
            muxer.CreateNAVPack();
            vob->ResetVOBU_LB_Counter();
            info->nNumBytesWritten += 2048; // the navigation pack
            info->nMaxNumBytesWritten = info->nNumBytesWritten + 2048;
            muxer.m_bVOBUStart = 1;
            muxer.MuxVOBUPacks(pictures, audioOnly);
        });
    };
    std::vector<CDVDMuxer::PackTraceEntry> trace;
    muxer.m_pPackTrace = &trace;
    const auto traceText = [&] {
        std::string text;
        for (const auto& t : trace)
            text += std::string(1, t.kind) + std::to_string(t.stream) + "@" + std::to_string(t.clock / 2048) + " ";
        return text;
    };
    // One VOBU per GOP (the GOPs are open: the first holds 10 pictures in coded order).
    // The second GOP's first picture carries caption user data (the DVD caption format: "CC",
    // 01 F8, a flag byte, then one field-1 and one field-2 byte pair).
    const Bytes captionData = {0x00, 0x00, 0x01, 0xB2, 0x43, 0x43, 0x01, 0xF8, 0x8A,
                               0xFF, 0x94, 0x20, 0xFE, 0x80, 0x80};
    uint64_t captionedPTS = 0;
    for (int g = 0; g < 6 && !muxer.m_bAngleVideoEnded[0]; ++g) {
        if (g == 1) {
            CC_DATA_INSERT_HELPER_STRUCT* cc = muxer.CreateCCDataInsertTElement(uint32_t(captionData.size()));
            ASSERT_TRUE(cc);
            std::copy(captionData.begin(), captionData.end(), cc->data);
            cc->auID = uint32_t(info->rCurrVUDesc.auID);
            info->rCCInsertDQ.push_back(cc);
            captionedPTS = info->rCurrVUDesc.pts / 300;
        }
        ASSERT_EQ(runVOBU(long(info->rCurrVUDesc.gopInfo.gopSize), 0), 0) << g << " " << traceText();
    }
    EXPECT_TRUE(info->rCCInsertDQ.empty());
    EXPECT_TRUE(muxer.m_bAngleVideoEnded[0]);
    if (!muxer.IsAudioDone() || muxer.m_AAUList[0].size)
        ASSERT_EQ(runVOBU(0, 1), 0);
    EXPECT_EQ(muxer.QuerySubPicDataFeedQSize(), 0u);
    out.Close();

    // The subtitle units are found at the fed times (rounded up to whole frames) after the first
    // picture's presentation time.
    const uint64_t firstFrame = (info->rVideoParamHeader.startPTS + muxer.m_nAnglePTSOffset[0]) / 300;
    std::string probe;
    ASSERT_EQ(DiscTest::RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                                 vobPath},
                                &probe),
              0);
    EXPECT_NE(probe.find("mpeg2video"), std::string::npos) << probe;
    EXPECT_NE(probe.find("ac3"), std::string::npos) << probe;
    EXPECT_NE(probe.find("dvd_subtitle"), std::string::npos) << probe;
    std::string packets;
    ASSERT_EQ(DiscTest::RunTool({"ffprobe", "-v", "error", "-select_streams", "s", "-show_entries", "packet=pts",
                                 "-of", "csv=p=0", vobPath},
                                &packets),
              0);
    std::vector<uint64_t> expected;
    for (const uint64_t t : fed)
        expected.push_back((t / 300 + 3002) / 3003 * 3003 + firstFrame);
    std::vector<uint64_t> found;
    for (const std::string& line : lines(packets))
        found.push_back(std::stoull(line));
    EXPECT_EQ(found, expected) << packets;
    std::string videoPTS;
    ASSERT_EQ(DiscTest::RunTool({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "packet=pts",
                                 "-of", "csv=p=0", vobPath},
                                &videoPTS),
              0);
    std::vector<uint64_t> pictures;
    for (const std::string& line : lines(videoPTS))
        if (line != "N/A")
            pictures.push_back(std::stoull(line));
    ASSERT_FALSE(pictures.empty());
    EXPECT_EQ(*std::min_element(pictures.begin(), pictures.end()), firstFrame);

    // Each unit decodes to one picture area, and everything decodes with the subtitles laid over
    // the pictures. (The frame checksums go to a file: the overlay repeats the last picture while
    // the last subtitle is shown, which the null output would report as a repeated time.)
    std::string frames;
    ASSERT_EQ(DiscTest::RunTool({"ffprobe", "-v", "error", "-select_streams", "s", "-show_frames", "-show_entries",
                                 "frame=num_rects", "-of", "csv=p=0", vobPath},
                                &frames),
              0);
    const auto frameLines = lines(frames);
    EXPECT_EQ(frameLines.size(), 2u) << frames;
    for (const std::string& line : frameLines) // ffprobe adds its own subtitle fields; the count is last
        EXPECT_EQ(line.substr(line.size() - 2), ",1") << line;
    std::string messages;
    EXPECT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-i", vobPath, "-filter_complex", "[0:v][0:s]overlay",
                                 "-f", "framecrc", dir.filePath("frames.crc").toStdString()},
                                &messages, true),
              0);
    EXPECT_EQ(messages, "");
    EXPECT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-i", vobPath, "-map", "0:v", "-map", "0:a", "-f", "null",
                                 "-"},
                                &messages, true),
              0);
    EXPECT_EQ(messages, "");

    // The captions reach the decoder as A53 side data of the picture they were given to.
    std::string sideData;
    ASSERT_EQ(DiscTest::RunTool({"ffprobe", "-v", "error", "-select_streams", "v", "-show_frames", "-show_entries",
                                 "frame=pts:frame_side_data=side_data_type", "-of", "csv=p=0", vobPath},
                                &sideData),
              0);
    // ffprobe writes each frame's side data on lines after the frame's own.
    std::vector<std::string> captioned;
    std::string framePTS;
    for (const std::string& line : lines(sideData)) {
        if (line.find("A53") != std::string::npos)
            captioned.push_back(framePTS);
        else if (line.find(',') != std::string::npos)
            framePTS = line.substr(0, line.find(','));
    }
    EXPECT_EQ(captioned, std::vector<std::string>{std::to_string(captionedPTS)}) << sideData;

#ifdef SOLVANE_NAV_PACK_READ_CHECK
    std::string nav;
    EXPECT_EQ(DiscTest::RunTool({SOLVANE_NAV_PACK_READ_CHECK, vobPath}, &nav, true), 0) << nav;
    const auto navLines = lines(nav);
    ASSERT_FALSE(navLines.empty());
    EXPECT_EQ(navLines.back().rfind("packs ", 0), 0u);
    size_t navPacks = 0;
    for (const std::string& line : navLines) {
        EXPECT_TRUE(line.rfind("nav ", 0) == 0 || line.rfind("packs ", 0) == 0) << line; // no parser complaint
        navPacks += line.rfind("nav ", 0) == 0;
    }
    EXPECT_GE(navPacks, 3u);
    EXPECT_EQ(navLines.front().rfind("nav 0 ", 0), 0u);
#endif
}
