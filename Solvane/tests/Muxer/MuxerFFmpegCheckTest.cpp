// An independent check of the pack writers: ffmpeg-made MPEG-2 video, AC-3, MP2 and LPCM audio, parsed by
// the asset layer, go through the multiplexer's timing and the VOB writer's packets by a small
// hand-driven pack loop; ffprobe must find every stream at the times we wrote and ffmpeg must
// decode the result without a message.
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
#include <map>
#include <sstream>

namespace {

using MuxerTest::parseFully;

std::vector<std::vector<std::string>> csvLines(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> row;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, ','))
            row.push_back(cell);
        if (!row.empty())
            rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(MuxerFFmpegCheck, HandDrivenPacksDecodeWithTheTimesWeWrote)
{
    if (DiscTest::FindTool("ffmpeg").empty() || DiscTest::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string m2v = dir.filePath("clip.m2v").toStdString();
    const std::string ac3 = dir.filePath("tone.ac3").toStdString();
    const std::string mp2 = dir.filePath("tone.mp2").toStdString();
    const std::string aiff = dir.filePath("tone.aiff").toStdString();
    const std::string vobPath = dir.filePath("VTS_01_1.VOB").toStdString();
    ASSERT_EQ(MuxerTest::makeTestClip(m2v, "16:9"), 0);
    ASSERT_EQ(MuxerTest::makeTestTone(ac3, 440, "1", "ac3", {"-b:a", "192k"}), 0);
    ASSERT_EQ(MuxerTest::makeTestTone(mp2, 660, "1", "mp2", {"-b:a", "224k"}), 0);
    ASSERT_EQ(MuxerTest::makeTestTone(aiff, 880, "1", "pcm_s16be"), 0);

    auto project = DVDProject::createProject();
    auto video = std::dynamic_pointer_cast<DVDVideoAsset>(
        DVDAsset::createAsset(project.get(), nullptr, QString::fromStdString(m2v)));
    std::vector<std::shared_ptr<DVDAudioAsset>> audios;
    for (const std::string& file : {ac3, mp2, aiff})
        audios.push_back(std::dynamic_pointer_cast<DVDAudioAsset>(
            DVDAsset::createAsset(project.get(), nullptr, QString::fromStdString(file))));
    ASSERT_TRUE(video);
    ASSERT_TRUE(audios[0] && audios[1] && audios[2]);
    parseFully(*video);
    ASSERT_EQ(video->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    for (auto& audio : audios) {
        parseFully(*audio);
        ASSERT_EQ(audio->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    }
    ASSERT_EQ(audios[0]->getAssetFormat(), DVDAsset::eASSETFORMAT_AUDIO_AC3);
    ASSERT_EQ(audios[1]->getAssetFormat(), DVDAsset::eASSETFORMAT_AUDIO_MPEG1L2);
    ASSERT_EQ(audios[2]->getAssetFormat(), DVDAsset::eASSETFORMAT_AUDIO_PCM);

    CDVDMuxer muxer;
    ASSERT_EQ(muxer.AttachVideoInput(video.get(), 0, 0, 0, 0), 0);
    for (auto& audio : audios)
        ASSERT_EQ(muxer.AttachAudioInput(audio.get(), 0, 0, 0, 0), 0);
    CStdFile out(vobPath.c_str(), CStdFile::kModeCreateTruncate);
    ASSERT_TRUE(out.IsOpen());
    muxer.AttachOutputFile(&out, 0);
    muxer.Verify();
    muxer.UpdateMuxInfoArrayStruct(1);
    muxer.CreateVOBFile();
    muxer.CalculateInitialDelay();
    CVOBFile* vob = muxer.GetVOBFile();
    VIDEO_MUXINFO_STRUCT* info = muxer.m_pVideoMuxInfoArray[0];
    const uint64_t offset = muxer.m_nAnglePTSOffset[0];

    std::vector<_VideoAccessUnitDescriptor> pictures(info->nTotalPictures);
    for (uint64_t i = 0; i < pictures.size(); ++i) {
        ASSERT_EQ(video->getVideoAUDescAtauID(i, &pictures[i]), 0);
        pictures[i].pts += offset;
        pictures[i].dts += offset;
    }
    struct Stream {
        std::vector<_AudioAccessUnitDescriptor> frames;
        uint64_t pos = 0;
        uint64_t end = 0;
        size_t nextFrame = 0;
        int kind = 0; // 0 AC-3, 1 MPEG audio, 2 LPCM
        std::vector<uint64_t> stamped; // 90 kHz PTS of the packets that carry one
    };
    std::vector<Stream> streams(audios.size());
    for (size_t k = 0; k < audios.size(); ++k) {
        Stream& st = streams[k];
        st.frames.resize(audios[k]->getAudioTotalFrames());
        ASSERT_FALSE(st.frames.empty());
        for (uint64_t i = 0; i < st.frames.size(); ++i)
            ASSERT_EQ(audios[k]->getAudioAUDescAtauID(i, &st.frames[i]), 0);
        st.pos = st.frames.front().offset;
        st.end = st.frames.back().offset + st.frames.back().size;
        st.kind = int(k);
        muxer.m_nAudSrcFilePos[k] = st.pos;
    }
    const uint64_t videoEnd = video->getFileSize();
    ASSERT_GT(videoEnd, 0u);

    // The pack loop: video packets stamped where a picture starts, audio packets in step by bytes.
    size_t nextPicture = 0;
    bool first = true;
    std::vector<uint64_t> stampedPTS; // 90 kHz times of the pictures whose packets carry a PTS
    uint64_t stampedDTS = 0;
    uint64_t pos = info->nVideoInputFilePos;
    const auto behind = [&](size_t k) {
        const Stream& st = streams[k];
        return st.pos < st.end && (pos >= videoEnd || double(st.pos) / st.end <= double(pos) / videoEnd);
    };
    const auto audioLeft = [&] {
        return std::any_of(streams.begin(), streams.end(), [](const Stream& st) { return st.pos < st.end; });
    };
    uint8_t lpcmFrameNumber = 0;
    while (pos < videoEnd || audioLeft()) {
        const int k = behind(0) ? 0 : behind(1) ? 1 : behind(2) ? 2 : -1;
        if (k >= 0) {
            Stream& st = streams[size_t(k)];
            const uint32_t room = st.kind == 0 ? 2016 : st.kind == 1 ? 2020 : muxer.m_nSizePCMAudioPacketData[k];
            const uint32_t bytes = uint32_t(std::min<uint64_t>(room, st.end - st.pos));
            uint16_t count = 0;
            const size_t firstStart = st.nextFrame;
            while (st.nextFrame < st.frames.size() && st.frames[st.nextFrame].offset < st.pos + bytes) {
                ++count;
                ++st.nextFrame;
            }
            const uint16_t pointer = count ? uint16_t(st.frames[firstStart].offset - st.pos + 1) : 0;
            const uint64_t pts = count ? st.frames[firstStart].pts + muxer.m_nAudioStartOffset[k] : 0;
            if (count)
                st.stamped.push_back(pts / 300);
            if (st.kind == 0) {
                ASSERT_EQ(vob->WriteAC3AudioPacket(uint8_t(k), pts, pts, uint16_t(room - bytes), count, pointer, 0, 0),
                          0);
            } else if (st.kind == 1) {
                ASSERT_EQ(vob->WriteMPEG1AudioPacket(uint8_t(k), pts, pts, uint16_t(room - bytes), count, 0, 0), 0);
            } else {
                AUDIO_PKT_WRITE_FUNC_PARAM_STRUCT lpcm;
                lpcm.streamNum = uint8_t(k);
                lpcm.frameNum = lpcmFrameNumber++;
                lpcm.channels = 1;
                lpcm.dynamicRange = 0x80;
                lpcm.payload = uint16_t(bytes);
                lpcm.padding = uint16_t(2048 - 14 - 9 - 5 - 7 - bytes);
                lpcm.frameCount = count;
                lpcm.firstAU = pointer;
                lpcm.pts = double(pts);
                lpcm.secondTime = double(pts);
                ASSERT_EQ(vob->WritePCMAudioPacket(&lpcm), 0);
            }
            st.pos += bytes;
        } else {
            const bool vobuStart = first;
            const uint32_t stampedRoom = vobuStart ? 2012 : 2015;
            const bool stamp = nextPicture < pictures.size() && pictures[nextPicture].picHeaderOffset < pos + stampedRoom;
            const uint32_t room = stamp ? stampedRoom : 2025;
            if (stamp && !vobuStart)
                info->rCurrVUDesc = pictures[nextPicture];
            if (stamp) {
                stampedPTS.push_back(pictures[nextPicture].pts / 300);
                if (vobuStart)
                    stampedDTS = pictures[nextPicture].dts / 300;
            }
            const uint32_t bytes = uint32_t(std::min<uint64_t>(room, videoEnd - pos));
            while (nextPicture < pictures.size() && pictures[nextPicture].picHeaderOffset < pos + bytes)
                ++nextPicture;
            muxer.m_bVOBUStart = vobuStart;
            PACK_DATA_ADDR_STRUCT data{bytes, -1, 0, 0};
            ASSERT_EQ(vob->WriteVideoPacket(&data, room - bytes, stamp ? 0x11 : 0, vobuStart), 0);
            pos = info->nVideoInputFilePos;
            first = false;
        }
        info->nNumBytesWritten += 2048;
    }
    out.Close();

    std::string probe;
    ASSERT_EQ(DiscTest::RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                                 vobPath},
                                &probe),
              0);
    EXPECT_NE(probe.find("mpeg2video"), std::string::npos) << probe;
    EXPECT_NE(probe.find("ac3"), std::string::npos) << probe;
    EXPECT_NE(probe.find("mp2"), std::string::npos) << probe;
    EXPECT_NE(probe.find("pcm_dvd"), std::string::npos) << probe;

    std::string packets;
    ASSERT_EQ(DiscTest::RunTool({"ffprobe", "-v", "error", "-show_packets", "-show_entries",
                                 "packet=codec_type,pts,dts,stream_index", "-of", "csv=p=0", vobPath},
                                &packets),
              0);
    std::vector<uint64_t> videoPTS, videoDTS;
    std::map<std::string, std::vector<uint64_t>> audioPTS; // by ffprobe's stream index
    size_t videoPackets = 0;
    // ffprobe writes the fields in its own order: codec_type, stream_index, pts, dts.
    for (const auto& row : csvLines(packets)) {
        if (row.size() < 4)
            continue;
        if (row[0] == "video")
            ++videoPackets;
        if (row[2] == "N/A")
            continue;
        if (row[0] == "video") {
            videoPTS.push_back(std::stoull(row[2]));
            if (row[3] != "N/A")
                videoDTS.push_back(std::stoull(row[3]));
        } else if (row[0] == "audio") {
            audioPTS[row[1]].push_back(std::stoull(row[2]));
        }
    }
    // Every picture is found; those whose packets carry a time stamp have the one we wrote, and
    // every time ffprobe shows (some it works out itself) is a picture's time.
    EXPECT_EQ(videoPackets, pictures.size());
    ASSERT_EQ(audioPTS.size(), 3u);
    std::vector<uint64_t> allPTS;
    for (const auto& p : pictures)
        allPTS.push_back(p.pts / 300);
    std::sort(allPTS.begin(), allPTS.end());
    std::sort(stampedPTS.begin(), stampedPTS.end());
    std::sort(videoPTS.begin(), videoPTS.end());
    EXPECT_TRUE(std::includes(videoPTS.begin(), videoPTS.end(), stampedPTS.begin(), stampedPTS.end()));
    EXPECT_TRUE(std::includes(allPTS.begin(), allPTS.end(), videoPTS.begin(), videoPTS.end()));
    EXPECT_GE(stampedPTS.size(), 20u);
    ASSERT_FALSE(videoDTS.empty());
    EXPECT_EQ(*std::min_element(videoDTS.begin(), videoDTS.end()), stampedDTS);
    // The compressed streams are found frame by frame at the times we gave them; LPCM comes out
    // packet by packet with the time stamps we wrote.
    for (size_t k = 0; k < streams.size(); ++k) {
        std::vector<uint64_t> wrote;
        if (streams[k].kind == 2)
            wrote = streams[k].stamped;
        else
            for (const auto& f : streams[k].frames)
                wrote.push_back((f.pts + muxer.m_nAudioStartOffset[k]) / 300);
        bool matched = false;
        for (const auto& [index, times] : audioPTS)
            matched = matched || times == wrote;
        EXPECT_TRUE(matched) << "audio stream " << k;
    }

    std::string messages;
    EXPECT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-i", vobPath, "-f", "null", "-"}, &messages, true), 0);
    EXPECT_EQ(messages, "");
}
