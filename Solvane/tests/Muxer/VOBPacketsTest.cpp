// Video and audio packs of the VOB writer, checked byte by byte in the written file.
#include "DiscTestSupport.h"
#include "Muxer/VOBFile.h"

#include "CoreUtils/ToolSupport/CStdException.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "Muxer/DVDMuxer.h"
#include "Muxer/MuxerPackRules.h"
#include "MuxerFakeAssets.h"
#include "MuxerFileBytes.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

using namespace MuxerTest;

namespace {

using Bytes = std::vector<uint8_t>;

// Source bytes: a 12-byte sequence header, its 10-byte extension, an 8-byte GOP header, then a
// counting pattern.
Bytes makeVideoSource(size_t size)
{
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = uint8_t(i * 7 + 3);
    const Bytes head = {0x00, 0x00, 0x01, 0xB3, 0x2D, 0x01, 0xE0, 0x24, 0x13, 0x88, 0xA8, 0x00,
                        0x00, 0x00, 0x01, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00,
                        0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00, 0x40};
    std::copy(head.begin(), head.end(), b.begin());
    return b;
}

class VOBPacketsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        video = std::make_shared<FakeVideoAsset>(29.97, 2);
        video->bytes = makeVideoSource(200000);
        auto* info = new VIDEO_MUXINFO_STRUCT;
        info->pVideoAsset = video.get();
        info->rVideoParamHeader.videoAttributes.type = 2;
        muxer.m_pVideoMuxInfoArray[0] = info;
        setPicture(0, 30, 100000, 27000000 + 900900, 27000000);
        path = dir.filePath("VTS_01_1.VOB").toStdString();
        file = std::make_unique<CStdFile>(path.c_str(), CStdFile::kModeCreateTruncate);
        vob = std::make_unique<CVOBFile>(file.get(), &muxer, 0);
    }
    void TearDown() override { vob.reset(); }

    // The current access unit, with its entry in the buffer list.
    void setPicture(uint64_t seqHeaderOffset, uint64_t picHeaderOffset, uint32_t size, uint64_t pts, uint64_t dts)
    {
        VIDEO_MUXINFO_STRUCT* info = muxer.m_pVideoMuxInfoArray[0];
        _VideoAccessUnitDescriptor& d = info->rCurrVUDesc;
        d.gopInfo.seqHeaderOffset = seqHeaderOffset;
        d.gopInfo.seqHeaderSize = 12;
        d.picHeaderOffset = picHeaderOffset;
        d.size = size;
        d.pts = pts;
        d.dts = dts;
        info->rVAUSizeList.clear();
        info->rVAUSizeList[dts] = size;
    }
    void nextPack() { muxer.m_pVideoMuxInfoArray[0]->nNumBytesWritten += 2048; }
    void nextPackOf(uint16_t angle) { muxer.m_pVideoMuxInfoArray[angle]->nNumBytesWritten += 2048; }
    Bytes written()
    {
        return DiscTest::ReadFile(path);
    }
    std::shared_ptr<FakeAudioAsset> addAudio(int32_t kind)
    {
        auto audio = std::make_shared<FakeAudioAsset>(kind);
        audio->bytes.resize(100000);
        for (size_t i = 0; i < audio->bytes.size(); ++i)
            audio->bytes[i] = uint8_t(i * 13 + 1);
        EXPECT_EQ(muxer.AttachAudioInput(audio.get(), 0, 0, 0, 0), 0);
        audios.push_back(audio);
        return audio;
    }

    QTemporaryDir dir;
    CDVDMuxer muxer;
    std::shared_ptr<FakeVideoAsset> video;
    std::vector<std::shared_ptr<FakeAudioAsset>> audios;
    std::string path;
    std::unique_ptr<CStdFile> file;
    std::unique_ptr<CVOBFile> vob;
};

} // namespace

TEST_F(VOBPacketsTest, FirstVideoPacketOfAVOBUCarriesTheSourceSequenceHeader)
{
    muxer.m_pVideoMuxInfoArray[0]->nVideoInputFilePos = 0;
    muxer.m_bVOBUStart = 1;
    PACK_DATA_ADDR_STRUCT p{2012, -1, 0, 0};
    ASSERT_EQ(vob->WriteVideoPacket(&p, 0, 0x11, 1), 0);
    const Bytes f = written();
    ASSERT_EQ(f.size(), 2048u);
    EXPECT_EQ(slice(f, 14, 9), (Bytes{0x00, 0x00, 0x01, 0xE0, 0x07, 0xEC, 0x81, 0xC1, 0x0D}));
    EXPECT_EQ(f[23] >> 4, 3) << "PTS prefix 0011";
    EXPECT_EQ(f[28] >> 4, 1) << "DTS prefix 0001";
    EXPECT_EQ(decodeTimeStamp(&f[23]), (27000000u + 900900u) / 300);
    EXPECT_EQ(decodeTimeStamp(&f[28]), 27000000u / 300);
    EXPECT_EQ(slice(f, 33, 3), (Bytes{0x1E, 0x60, 0xE8}));
    // The header comes from the source exactly once, then the source goes on: 2012 bytes in all.
    EXPECT_EQ(slice(f, 36, 2012), slice(video->bytes, 0, 2012));
    EXPECT_EQ(muxer.m_pVideoMuxInfoArray[0]->nVideoInputFilePos, 2012u);
    EXPECT_EQ(muxer.m_pVideoMuxInfoArray[0]->rCurrVUDesc.size, 100030u) << "the headers before the picture";
    EXPECT_EQ(muxer.m_bVOBUStart, 0);
    EXPECT_EQ(vob->GetVOBU_LB_Counter(), 1u);

    // A later VOBU whose GOP has no sequence header repeats the saved one with its extension.
    nextPack();
    setPicture(0, 2012, 50000, 27000000 + 4 * 900900, 27000000 + 900900);
    muxer.m_pVideoMuxInfoArray[0]->nVideoReadEnd = 2012;
    muxer.m_bVOBUStart = 1;
    ASSERT_EQ(vob->WriteVideoPacket(&p, 0, 0x11, 1), 0);
    const Bytes g = slice(written(), 2048, 2048);
    EXPECT_EQ(slice(g, 33, 3), (Bytes{0x1E, 0x60, 0xE8}));
    EXPECT_EQ(slice(g, 36, 22), slice(video->bytes, 0, 22)) << "sequence header and extension";
    EXPECT_EQ(slice(g, 58, 1990), slice(video->bytes, 2012, 1990));
    EXPECT_EQ(muxer.m_pVideoMuxInfoArray[0]->rCurrVUDesc.size, 50022u);
}

// Each angle reads its own source: a packet of angle 1 between two packets of angle 0 takes
// angle 1's bytes from its own start and leaves angle 0's read position where it was.
TEST_F(VOBPacketsTest, EveryAngleReadsItsOwnSourcePosition)
{
    auto second = std::make_shared<FakeVideoAsset>(29.97, 2);
    second->bytes = makeVideoSource(2012 + 2017);
    for (size_t i = 30; i < second->bytes.size(); ++i)
        second->bytes[i] = uint8_t(i * 11 + 5);
    auto* info1 = new VIDEO_MUXINFO_STRUCT;
    info1->pVideoAsset = second.get();
    info1->rVideoParamHeader.videoAttributes.type = 2;
    info1->rCurrVUDesc = muxer.m_pVideoMuxInfoArray[0]->rCurrVUDesc;
    info1->rCurrVUDesc.size = 2900;
    muxer.m_pVideoMuxInfoArray[1] = info1;

    PACK_DATA_ADDR_STRUCT first{2012, -1, 0, 0};
    muxer.m_bVOBUStart = 1;
    ASSERT_EQ(vob->WriteVideoPacket(&first, 0, 0x11, 1), 0);
    EXPECT_EQ(muxer.m_pVideoMuxInfoArray[0]->nVideoInputFilePos, 2012u);

    // Angle 1's VOBU: its own sequence header at 0, then its own bytes.
    muxer.m_nCurrAngleID = 1;
    info1->nNumBytesWritten = muxer.m_pVideoMuxInfoArray[0]->nNumBytesWritten + 2048;
    muxer.m_bVOBUStart = 1;
    ASSERT_EQ(codeOf([&] { vob->WriteVideoPacket(&first, 0, 0x11, 1); }), 0);
    EXPECT_EQ(info1->nVideoInputFilePos, 2012u);
    EXPECT_EQ(muxer.m_pVideoMuxInfoArray[0]->nVideoInputFilePos, 2012u);
    // The rest of angle 1's source: a read beyond its end would fail.
    PACK_DATA_ADDR_STRUCT rest{2017, -1, 0, 0};
    nextPackOf(1);
    ASSERT_EQ(codeOf([&] { vob->WriteVideoPacket(&rest, 8, 0, 0); }), 0);
    EXPECT_EQ(info1->nVideoInputFilePos, 2012u + 2017u);

    // Back to angle 0, which goes on where it stopped.
    muxer.m_nCurrAngleID = 0;
    nextPack();
    nextPack();
    PACK_DATA_ADDR_STRUCT middle{2025, -1, 0, 0};
    ASSERT_EQ(vob->WriteVideoPacket(&middle, 0, 0, 0), 0);
    EXPECT_EQ(muxer.m_pVideoMuxInfoArray[0]->nVideoInputFilePos, 2012u + 2025u);

    const Bytes f = written();
    ASSERT_EQ(f.size(), 4u * 2048u);
    EXPECT_EQ(slice(f, 2048 + 36, 2012), slice(second->bytes, 0, 2012)) << "angle 1 from its own start";
    EXPECT_EQ(slice(f, 4096 + 23, 2017), slice(second->bytes, 2012, 2017));
    EXPECT_EQ(slice(f, 6144 + 23, 2025), slice(video->bytes, 2012, 2025)) << "angle 0 where it stopped";
}

TEST_F(VOBPacketsTest, VideoPacketLayouts)
{
    muxer.m_pVideoMuxInfoArray[0]->nVideoInputFilePos = 5000;
    struct Case {
        const char* what;
        PACK_DATA_ADDR_STRUCT data;
        uint32_t padding;
        uint8_t ts;
        Bytes pesHeader;
        uint32_t sourceBytes;
        Bytes tail;
    };
    const std::vector<Case> cases = {
        {"middle packet", {2025, -1, 0, 0}, 0, 0, {0x00, 0x00, 0x01, 0xE0, 0x07, 0xEC, 0x81, 0x00, 0x00}, 2025, {}},
        {"I-picture start", {2015, -1, 0, 0}, 0, 0x11, {0x00, 0x00, 0x01, 0xE0, 0x07, 0xEC, 0x81, 0xC0, 0x0A}, 2015,
         {}},
        {"PTS only", {2020, -1, 0, 0}, 0, 0x10, {0x00, 0x00, 0x01, 0xE0, 0x07, 0xEC, 0x81, 0x80, 0x05}, 2020, {}},
        {"four stuffing bytes", {2021, -1, 0, 0}, 4, 0, {0x00, 0x00, 0x01, 0xE0, 0x07, 0xEC, 0x81, 0x00, 0x04}, 2021,
         {}},
        {"end code inserted", {2025, 2021, 4, 0x1B7}, 0, 0, {0x00, 0x00, 0x01, 0xE0, 0x07, 0xEC, 0x81, 0x00, 0x00},
         2021, {0x00, 0x00, 0x01, 0xB7}},
        {"end code blanked", {2025, 2021, 4, 0}, 0, 0, {0x00, 0x00, 0x01, 0xE0, 0x07, 0xEC, 0x81, 0x00, 0x00}, 2025,
         {0x00, 0x00, 0x00, 0x00}},
        {"padding packet", {2017, -1, 0, 0}, 8, 0, {0x00, 0x00, 0x01, 0xE0, 0x07, 0xE4, 0x81, 0x00, 0x00}, 2017, {}},
    };
    uint64_t at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nextPack();
        const uint64_t src = muxer.m_pVideoMuxInfoArray[0]->nVideoInputFilePos;
        PACK_DATA_ADDR_STRUCT data = c.data;
        ASSERT_EQ(codeOf([&] { vob->WriteVideoPacket(&data, c.padding, c.ts, 0); }), 0);
        const Bytes f = slice(written(), at, 2048);
        at += 2048;
        EXPECT_EQ(slice(f, 14, 9), c.pesHeader);
        const size_t payloadAt = 23 + f[22];
        if (c.padding > 0 && c.padding < 8)
            EXPECT_EQ(slice(f, payloadAt - c.padding, c.padding), Bytes(c.padding, 0xFF));
        EXPECT_EQ(muxer.m_pVideoMuxInfoArray[0]->nVideoInputFilePos, src + c.sourceBytes);
        const size_t kept = c.data.insert_data == 0 && !c.tail.empty() ? c.sourceBytes - 4 : c.sourceBytes;
        EXPECT_EQ(slice(f, payloadAt, kept), slice(video->bytes, src, kept));
        if (!c.tail.empty())
            EXPECT_EQ(slice(f, payloadAt + c.data.data_size - 4, 4), c.tail);
        if (c.padding >= 8)
            EXPECT_EQ(slice(f, 2040, 8), (Bytes{0x00, 0x00, 0x01, 0xBE, 0x00, 0x02, 0xFF, 0xFF}));
    }
}

TEST_F(VOBPacketsTest, BadVideoPacketsWriteNothing)
{
    muxer.m_pVideoMuxInfoArray[0]->nVideoInputFilePos = 0;
    PACK_DATA_ADDR_STRUCT p{2012, -1, 0, 0};

    // A parse record with a sequence header larger than the writer's 140-byte buffer.
    muxer.m_pVideoMuxInfoArray[0]->rCurrVUDesc.gopInfo.seqHeaderSize = 141;
    muxer.m_bVOBUStart = 1;
    EXPECT_EQ(codeOf([&] { vob->WriteVideoPacket(&p, 0, 0x11, 1); }), int32_t(0xC1070006));
    // No sequence header seen yet and none in the source here.
    muxer.m_pVideoMuxInfoArray[0]->rCurrVUDesc.gopInfo.seqHeaderOffset = 99;
    EXPECT_EQ(codeOf([&] { vob->WriteVideoPacket(&p, 0, 0x11, 1); }), int32_t(0xC1070011));
    muxer.m_bVOBUStart = 0;
    // A size that does not fill the pack, and end-code records that break their rules.
    PACK_DATA_ADDR_STRUCT shortPacket{2000, -1, 0, 0};
    EXPECT_EQ(codeOf([&] { vob->WriteVideoPacket(&shortPacket, 0, 0, 0); }), int32_t(0xC1070010));
    PACK_DATA_ADDR_STRUCT badBytes{2025, 2021, 3, 0x1B7};
    EXPECT_EQ(codeOf([&] { vob->WriteVideoPacket(&badBytes, 0, 0, 0); }), int32_t(0xC107006B));
    PACK_DATA_ADDR_STRUCT badData{2025, 2021, 4, 0x1B8};
    EXPECT_EQ(codeOf([&] { vob->WriteVideoPacket(&badData, 0, 0, 0); }), int32_t(0xC107006B));
    // An MPEG-2 stream whose header is not followed by a sequence extension.
    video->bytes[15] = 0xB2;
    muxer.m_pVideoMuxInfoArray[0]->rCurrVUDesc.gopInfo.seqHeaderOffset = 0;
    muxer.m_pVideoMuxInfoArray[0]->rCurrVUDesc.gopInfo.seqHeaderSize = 12;
    muxer.m_bVOBUStart = 1;
    EXPECT_EQ(codeOf([&] { vob->WriteVideoPacket(&p, 0, 0x11, 1); }), int32_t(0xC107000C));
    EXPECT_TRUE(written().empty());
}

TEST_F(VOBPacketsTest, TimeStampsUnderAVOBOffset)
{
    vob->SetVOBOffset(0, 1000);
    vob->MakeVideoPTS(300 * 1500);
    EXPECT_EQ(codeOf([&] { vob->MakeVideoPTS(300 * 1000); }), int32_t(0xC1070031));
    EXPECT_EQ(codeOf([&] { vob->MakeVideoDTS(300 * 999); }), int32_t(0xC1070031));
    vob->SetSeqEndTime(300 * 4000 + 299);
    EXPECT_EQ(vob->GetSeqEndTime(), 3000u);
    EXPECT_EQ(codeOf([&] { vob->SetSeqEndTime(300 * 1000); }), int32_t(0xC1070031));
}

TEST_F(VOBPacketsTest, AC3PacketWithPrivateHeader)
{
    addAudio(DVDAsset::eASSETFORMAT_AUDIO_AC3);
    addAudio(DVDAsset::eASSETFORMAT_AUDIO_AC3);
    const uint64_t pts = 27000000;
    ASSERT_EQ(vob->WriteAC3AudioPacket(1, pts, pts, 0, 3, 0x0123, 0, 0), 0);
    nextPack();
    ASSERT_EQ(vob->WriteAC3AudioPacket(1, pts + 2880000, pts, 10, 3, 0x0123, 0, 0), 0);
    nextPack();
    ASSERT_EQ(vob->WriteAC3AudioPacket(1, 0, 0, 0, 0, 0x0040, 0, 1), 0);
    const Bytes f = written();
    ASSERT_EQ(f.size(), 3u * 2048);
    EXPECT_EQ(slice(f, 14, 9), (Bytes{0x00, 0x00, 0x01, 0xBD, 0x07, 0xEC, 0x81, 0x80, 0x05}));
    EXPECT_EQ(decodeTimeStamp(&f[23]), 90000u);
    EXPECT_EQ(slice(f, 28, 4), (Bytes{0x81, 0x03, 0x01, 0x23}));
    EXPECT_EQ(slice(f, 32, 2016), slice(audios[1]->bytes, 0, 2016));

    const Bytes g = slice(f, 2048, 2048);
    EXPECT_EQ(slice(g, 18, 2), (Bytes{0x07, 0xE2})) << "PES_packet_length 2018";
    EXPECT_EQ(slice(g, 32, 2006), slice(audios[1]->bytes, 2016, 2006));
    EXPECT_EQ(slice(g, 2038, 10), (Bytes{0x00, 0x00, 0x01, 0xBE, 0x00, 0x04, 0xFF, 0xFF, 0xFF, 0xFF}));

    // No frame start: no PTS, five stuffing bytes, and at the end of a VOB a pointer of 0.
    const Bytes h = slice(f, 4096, 2048);
    EXPECT_EQ(slice(h, 14, 9), (Bytes{0x00, 0x00, 0x01, 0xBD, 0x07, 0xEC, 0x81, 0x00, 0x05}));
    EXPECT_EQ(slice(h, 23, 5), Bytes(5, 0xFF));
    EXPECT_EQ(slice(h, 28, 4), (Bytes{0x81, 0x00, 0x00, 0x00}));
    EXPECT_EQ(muxer.m_nAudSrcFilePos[1], 2016u + 2006 + 2016);
    EXPECT_EQ(muxer.m_nAudSrcFilePos[0], 0u);
}

TEST_F(VOBPacketsTest, TheLastAC3PacketMayCarryTheLastTwoBytesOfAFrame)
{
    addAudio(DVDAsset::eASSETFORMAT_AUDIO_AC3);
    // The stream's last packet: two bytes, then a padding packet; elsewhere such a packet is refused.
    ASSERT_EQ(vob->WriteAC3AudioPacket(0, 27000000, 27000000, 2014, 0, 1, 0, 1), 0);
    const Bytes f = written();
    ASSERT_EQ(f.size(), 2048u);
    // No PTS and no stuffing: the private header, the two bytes, a padding packet of 2013 bytes.
    EXPECT_EQ(slice(f, 23, 4), (Bytes{0x80, 0x00, 0x00, 0x00}));
    EXPECT_EQ(slice(f, 27, 2), slice(audios[0]->bytes, 0, 2));
    EXPECT_EQ(slice(f, 29, 6), (Bytes{0x00, 0x00, 0x01, 0xBE, 0x07, 0xDD}));
    nextPack();
    EXPECT_EQ(codeOf([&] { vob->WriteAC3AudioPacket(0, 0, 0, 2014, 0, 1, 0, 0); }), int32_t(0xC107006B));
}

TEST_F(VOBPacketsTest, MPEGAudioPacketAtTheStartOfAVOB)
{
    addAudio(DVDAsset::eASSETFORMAT_AUDIO_MPEG1L2);
    ASSERT_EQ(vob->WriteMPEG1AudioPacket(0, 27000000, 27000000, 0, 2, 1, 0), 0);
    const Bytes f = written();
    ASSERT_EQ(f.size(), 2048u);
    EXPECT_EQ(slice(f, 14, 9), (Bytes{0x00, 0x00, 0x01, 0xC0, 0x07, 0xEC, 0x81, 0x81, 0x08}));
    EXPECT_EQ(slice(f, 28, 3), (Bytes{0x1E, 0x40, 0x20}));
    EXPECT_EQ(slice(f, 31, 2017), slice(audios[0]->bytes, 0, 2017));
}

TEST_F(VOBPacketsTest, LPCMAndDTSPackets)
{
    addAudio(DVDAsset::eASSETFORMAT_AUDIO_PCM);
    addAudio(DVDAsset::eASSETFORMAT_AUDIO_DTS);
    AUDIO_PKT_WRITE_FUNC_PARAM_STRUCT lpcm;
    lpcm.streamNum = 0;
    lpcm.frameNum = 5;
    lpcm.channels = 1;
    lpcm.quantization = 0;
    lpcm.dynamicRange = 0x80;
    lpcm.padding = 13; // 35 header bytes + 2000 data + 13 = 2048
    lpcm.payload = 2000;
    lpcm.frameCount = 3;
    lpcm.firstAU = 0x0004;
    lpcm.pts = 27000000;
    lpcm.secondTime = 27000000;
    ASSERT_EQ(vob->WritePCMAudioPacket(&lpcm), 0);
    const Bytes f = written();
    EXPECT_EQ(slice(f, 14, 9), (Bytes{0x00, 0x00, 0x01, 0xBD, 0x07, 0xDF, 0x81, 0x80, 0x05}));
    EXPECT_EQ(slice(f, 28, 7), (Bytes{0xA0, 0x03, 0x00, 0x04, 0x05, 0x01, 0x80}));
    EXPECT_EQ(slice(f, 35, 2000), slice(audios[0]->bytes, 0, 2000));

    // DTS with the end-of-VOB fill: the last bytes are zeros instead of source data.
    nextPack();
    muxer.m_nEOVAudioFill[1] = 12;
    ASSERT_EQ(vob->WriteDTSAudioPacket(1, 2013, 27000000, 27000000, 3, 2, 0x0001, 0, 1), 0);
    const Bytes g = slice(written(), 2048, 2048);
    EXPECT_EQ(slice(g, 14, 9), (Bytes{0x00, 0x00, 0x01, 0xBD, 0x07, 0xEC, 0x81, 0x80, 0x08}));
    EXPECT_EQ(slice(g, 31, 4), (Bytes{0x89, 0x02, 0x00, 0x01}));
    EXPECT_EQ(slice(g, 35, 2001), slice(audios[1]->bytes, 0, 2001));
    EXPECT_EQ(slice(g, 2036, 12), Bytes(12, 0x00));
    EXPECT_EQ(codeOf([&] { vob->WriteDTSAudioPacket(1, 10, 0, 0, 2005, 0, 0, 0, 1); }), int32_t(0xC107000D));

    // 20-bit samples cannot be swapped byte by byte; nothing is written.
    nextPack();
    muxer.m_bContinuousAudioRead[0] = 0;
    muxer.m_apOffsetSizePairDQ[0]->push_back(new OffsetSizePair{4000, 5000});
    muxer.m_nAudSrcFilePos[0] = 4000;
    lpcm.quantization = 1;
    lpcm.swap = 1;
    EXPECT_EQ(codeOf([&] { vob->WritePCMAudioPacket(&lpcm); }), int32_t(0xC107001A));
    EXPECT_EQ(written().size(), 2u * 2048);
    // 16-bit samples from the queue are swapped.
    nextPack();
    lpcm.quantization = 0;
    ASSERT_EQ(vob->WritePCMAudioPacket(&lpcm), 0);
    const Bytes h = slice(written(), 4096, 2048);
    EXPECT_EQ(h[35], audios[0]->bytes[6001]);
    EXPECT_EQ(h[36], audios[0]->bytes[6000]);
}

TEST_F(VOBPacketsTest, ByteOrderHelpers)
{
    Bytes b = {1, 2, 3, 4, 5, 6};
    CVOBFile::ByteSwap(b.data(), 6, 24);
    EXPECT_EQ(b, (Bytes{3, 2, 1, 6, 5, 4}));
    EXPECT_EQ(codeOf([&] { CVOBFile::ByteSwap(b.data(), 5, 16); }), int32_t(0xC107001A));
    // Two mono 24-bit sample frames: the first two bytes of each sample, then the third bytes.
    Bytes s = {0xA1, 0xA2, 0xA3, 0xB1, 0xB2, 0xB3};
    CVOBFile::ArrangePCMBytes(s.data(), 6, 24, 1);
    EXPECT_EQ(s, (Bytes{0xA1, 0xA2, 0xB1, 0xB2, 0xA3, 0xB3}));
    EXPECT_EQ(codeOf([&] { CVOBFile::ArrangePCMBytes(s.data(), 6, 20, 1); }), int32_t(0xC107006B));
}

TEST_F(VOBPacketsTest, ScatteredAudioIsReadStretchByStretch)
{
    addAudio(DVDAsset::eASSETFORMAT_AUDIO_AC3);
    auto& queue = *muxer.m_apOffsetSizePairDQ[0];
    queue.push_back(new OffsetSizePair{0, 1000});
    queue.push_back(new OffsetSizePair{5000, 3000});
    Bytes out(2000);
    vob->DisContinuousDataRead(0, out.data(), 2000, 0);
    Bytes expected = slice(audios[0]->bytes, 0, 1000);
    const Bytes second = slice(audios[0]->bytes, 5000, 1000);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(out, expected);
    EXPECT_EQ(muxer.m_nAudSrcFilePos[0], 6000u);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.front()->offset, 6000u);
    EXPECT_EQ(queue.front()->size, 2000u);
    // The rest of the stretch empties the queue: only the end of a VOB may do that.
    EXPECT_EQ(codeOf([&] { vob->DisContinuousDataRead(0, out.data(), 2000, 0); }), int32_t(0xC107000D));
}

TEST_F(VOBPacketsTest, AudioSyncAddressesOfTheNavigationPack)
{
    addAudio(DVDAsset::eASSETFORMAT_AUDIO_AC3);
    struct Case {
        uint32_t navPack;
        Bytes entry;
    };
    for (const Case& c : {Case{0, {0x00, 0x03}}, Case{5, {0x80, 0x02}}}) {
        auto writer = std::make_unique<CVOBFile>(file.get(), &muxer, 0);
        muxer.m_pVideoMuxInfoArray[0]->nNumBytesWritten = 0;
        for (int i = 0; i < 2; ++i) {
            writer->WritePaddingPack();
            nextPack();
        }
        muxer.m_nAudSrcFilePos[0] = 0;
        writer->WriteAC3AudioPacket(0, 300 * 90000, 300 * 90000, 0, 1, 1, 0, 0); // pack number 3
        writer->SetPrevPCIDataStartOffset(45 + 2048 * c.navPack);
        writer->FillAudioSyncInfo(90000);
        EXPECT_EQ(slice(Bytes(writer->GetDSIData(0), writer->GetDSIData(0) + kDSIDataSize), 402, 2), c.entry);
    }
}

TEST_F(VOBPacketsTest, CaptionDataFollowsTheGOPHeaderOrOpensTheNextPacket)
{
    const Bytes caption = {0x00, 0x00, 0x01, 0xB2, 0x43, 0x43, 0x01, 0xF8, 0x8A, 0xFF, 0x94, 0x20};
    const auto queue = [&] {
        CC_DATA_INSERT_HELPER_STRUCT* cc = muxer.CreateCCDataInsertTElement(uint32_t(caption.size()));
        ASSERT_TRUE(cc);
        std::copy(caption.begin(), caption.end(), cc->data);
        cc->auID = 0;
        muxer.m_pVideoMuxInfoArray[0]->rCCInsertDQ.push_back(cc);
    };
    // The GOP header (8 bytes at 22) ends at 30: sequence header, extension and GOP header, the
    // caption data, then the picture.
    muxer.m_pVideoMuxInfoArray[0]->rCurrVUDesc.gopInfo.gopHeaderOffset = 22;
    queue();
    muxer.m_pVideoMuxInfoArray[0]->nVideoInputFilePos = 0;
    muxer.m_bVOBUStart = 1;
    PACK_DATA_ADDR_STRUCT p{2012, -1, 0, 0};
    ASSERT_EQ(vob->WriteVideoPacket(&p, 0, 0x11, 1), 0);
    Bytes f = written();
    EXPECT_EQ(slice(f, 36, 30), slice(video->bytes, 0, 30));
    EXPECT_EQ(slice(f, 66, caption.size()), caption);
    EXPECT_EQ(slice(f, 66 + caption.size(), 2012 - 30 - caption.size()),
              slice(video->bytes, 30, 2012 - 30 - caption.size()));
    EXPECT_TRUE(muxer.m_pVideoMuxInfoArray[0]->rCCInsertDQ.empty());
    EXPECT_EQ(muxer.m_pVideoMuxInfoArray[0]->rCurrVUDesc.size, 100030u + caption.size());

    // An insertion point beyond the packet: the source up to it and the caption data open the next.
    nextPack();
    const uint64_t at = muxer.m_pVideoMuxInfoArray[0]->nVideoInputFilePos;
    muxer.m_pVideoMuxInfoArray[0]->rCurrVUDesc.gopInfo.gopHeaderOffset = at + 2025 + 2;
    queue();
    PACK_DATA_ADDR_STRUCT q{2025, -1, 0, 0};
    ASSERT_EQ(vob->WriteVideoPacket(&q, 0, 0, 0), 0);
    nextPack();
    ASSERT_EQ(vob->WriteVideoPacket(&q, 0, 0, 0), 0);
    f = written();
    EXPECT_EQ(slice(f, 2048 + 23, 2025), slice(video->bytes, at, 2025));
    const Bytes second = slice(f, 4096 + 23, 2025);
    EXPECT_EQ(slice(second, 0, 10), slice(video->bytes, at + 2025, 10));
    EXPECT_EQ(slice(second, 10, caption.size()), caption);
    EXPECT_EQ(slice(second, 10 + caption.size(), 2025 - 10 - caption.size()),
              slice(video->bytes, at + 2035, 2025 - 10 - caption.size()));
}

// The caption bytes left over from an angle's video packet, as both multiplexers carry them into the
// angle's next video packet: what the room takes goes into the packet, the rest stays for the next.
TEST(MuxerCaptionLeftOver, ThePacketTakesWhatItsRoomHoldsAndTheRestStays)
{
    const std::vector<uint8_t> caption = {0x00, 0x00, 0x01, 0xB2, 'C', 'C', 0x01, 0xF8, 0x80};
    struct Case {
        const char* what;
        uint32_t room;
        uint32_t taken;
    } cases[] = {{"more room than bytes", 20, 9}, {"room for all", 9, 9}, {"room for some", 4, 4}, {"no room", 0, 0}};
    for (const Case& c : cases) {
        uint8_t* buffer = nullptr;
        uint32_t size = 0;
        MuxerPackRules::KeepCaptionLeftOver(buffer, size, caption.data(), uint32_t(caption.size()), "test");
        ASSERT_EQ(size, caption.size()) << c.what;
        std::vector<uint8_t> packet(32, 0xEE);
        uint32_t n = 3, room = c.room;
        MuxerPackRules::TakeCaptionLeftOver(buffer, size, packet.data(), n, room, "test");
        EXPECT_EQ(n, 3 + c.taken) << c.what;
        EXPECT_EQ(room, c.room - c.taken) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(packet.begin() + 3, packet.begin() + 3 + c.taken),
                  std::vector<uint8_t>(caption.begin(), caption.begin() + c.taken))
            << c.what;
        EXPECT_EQ(packet[3 + c.taken], 0xEE) << c.what << ": nothing past what was taken";
        EXPECT_EQ(size, caption.size() - c.taken) << c.what;
        EXPECT_EQ(buffer == nullptr, c.taken == caption.size()) << c.what;
        if (buffer)
            EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + size), std::vector<uint8_t>(caption.begin() + c.taken, caption.end()))
                << c.what << ": the bytes not taken open the next packet";
        std::free(buffer);
    }
}

TEST(MuxerCaptionLeftOver, KeepingReplacesWhatWasLeftAndNoneClearsIt)
{
    const uint8_t first[3] = {1, 2, 3}, second[2] = {7, 8};
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    MuxerPackRules::KeepCaptionLeftOver(buffer, size, first, 3, "test");
    MuxerPackRules::KeepCaptionLeftOver(buffer, size, second, 2, "test");
    ASSERT_EQ(size, 2u);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + size), std::vector<uint8_t>({7, 8}));
    MuxerPackRules::KeepCaptionLeftOver(buffer, size, nullptr, 0, "test");
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0u);

    // Nothing left over: the packet and its room are as they were.
    uint8_t packet[4] = {};
    uint32_t n = 1, room = 3;
    MuxerPackRules::TakeCaptionLeftOver(buffer, size, packet, n, room, "test");
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(room, 3u);
}
