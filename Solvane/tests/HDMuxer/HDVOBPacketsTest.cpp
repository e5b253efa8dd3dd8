// The HD copy writer's video and audio packs, checked byte by byte in the written file against
// layouts worked out by hand: sequence headers read or repeated at a VOBU start, end codes, caption
// bytes behind their GOP header, the skip region of the video reading, the private headers of each
// audio kind, zero fill, the gap list, byte swapping and the packs kept for the other angles.
#include "DiscTestSupport.h"
#include "HDMuxer/HDVOBFile.h"

#include "CoreUtils/ToolSupport/CStdException.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "HDMuxer/HD_DVDMuxer.h"
#include "../Muxer/MuxerFakeAssets.h"
#include "../Muxer/MuxerFileBytes.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using MuxerTest::codeOf;
using MuxerTest::decodeTimeStamp;
using MuxerTest::slice;

// Source bytes: a 12-byte sequence header, its 10-byte extension, an 8-byte GOP header, then a
// counting pattern.
Bytes hdPacketsVideoSource(size_t size)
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

class HDVOBPacketsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        video = std::make_shared<MuxerTest::FakeVideoAsset>(29.97, 2);
        video->bytes = hdPacketsVideoSource(200000);
        info = muxer.GetOrCreateVideoMuxInfo(0);
        info->pVideoAsset = video.get();
        info->paramHeader.videoAttributes.type = 2;
        info->rCurrVUDesc.pts = 300 * 93003;
        info->rCurrVUDesc.dts = 300 * 90000;
        info->rCurrVUDesc.gopInfo.seqHeaderOffset = 0;
        info->rCurrVUDesc.gopInfo.seqHeaderSize = 12;
        info->rCurrVUDesc.gopInfo.gopHeaderOffset = 22;
        info->rCurrVUDesc.picHeaderOffset = 30;
        info->rCurrVUDesc.size = 5000;
        muxer.Initialize();
        path = dir.filePath("VTS_01_1.VOB").toStdString();
        file = std::make_unique<CStdFile>(path.c_str(), CStdFile::kModeCreateTruncate);
        muxer.AttachOutputFile(file.get(), 0);
        ASSERT_EQ(muxer.CreateVOBFile(), 0);
        vob = muxer.GetVOBFile();
    }
    Bytes written() const
    {
        return DiscTest::ReadFile(path);
    }
    Bytes pack(size_t k) const
    {
        const Bytes all = written();
        return all.size() >= (k + 1) * 2048 ? slice(all, k * 2048, 2048) : Bytes{};
    }
    // The multiplexer moves the angle's clock by one pack before each pack.
    void tick(uint16_t angle = 0) { muxer.GetOrCreateVideoMuxInfo(angle)->nNumBytesWritten += 2048; }
    int32_t writeVideo(uint32_t dataSize, uint32_t shortBy, uint8_t ts, uint8_t ext, int32_t insertPos = -1,
                       uint32_t insertData = 0)
    {
        HD_PACK_DATA_ADDR_STRUCT d;
        d.data_size = dataSize;
        d.insert_position = insertPos;
        d.insert_bytes = insertPos >= 0 ? 4 : 0;
        d.insert_data = insertData;
        tick();
        return codeOf([&] { vob->WriteVideoPacket(&d, shortBy, ts, ext); });
    }

    QTemporaryDir dir;
    std::string path;
    std::shared_ptr<MuxerTest::FakeVideoAsset> video;
    std::unique_ptr<CStdFile> file;
    CHD_DVDMuxer muxer;
    HD_VIDEO_MUXINFO_STRUCT* info = nullptr;
    CHDVOBFile* vob = nullptr;
};

} // namespace

TEST_F(HDVOBPacketsTest, VideoPacketOpensTheVOBUWithTheStreamsOwnHeaderAndEndCodes)
{
    struct Case {
        uint32_t insertData;
        Bytes tail;
    };
    const Case cases[] = {{0x1B7, {0x00, 0x00, 0x01, 0xB7}}, {0, {0x00, 0x00, 0x00, 0x00}}};
    const uint64_t sourcePos = 0;
    size_t k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.insertData);
        // A VOBU start at the picture's own sequence header: the header is read and cached, and the
        // picture grows by the bytes before its picture header.
        info->nVideoInputFilePos = sourcePos;
        info->rCurrVUDesc.gopInfo.seqHeaderOffset = sourcePos;
        info->rCurrVUDesc.picHeaderOffset = sourcePos + 30;
        info->nNextVAUFilePos = sourcePos;
        info->rCurrVUDesc.size = 5000;
        muxer.SetRepeatSeqHeader(true);
        // PTS, DTS and the P-STD extension: 2048 − 14 − 9 − 10 − 3 = 2012 bytes of data.
        ASSERT_EQ(writeVideo(2012, 0, CHDPackFormat::kPTSAndDTS, 1, 2008, c.insertData), 0);
        const Bytes p = pack(k++);
        ASSERT_EQ(p.size(), 2048u);
        EXPECT_EQ(slice(p, 0, 4), (Bytes{0x00, 0x00, 0x01, 0xBA}));
        EXPECT_EQ(slice(p, 14, 9), (Bytes{0x00, 0x00, 0x01, 0xE0, 0x07, 0xEC, 0x81, 0xC1, 13}));
        EXPECT_EQ(p[23] >> 4, 3);
        EXPECT_EQ(decodeTimeStamp(&p[23]), 93003u);
        EXPECT_EQ(p[28] >> 4, 1);
        EXPECT_EQ(decodeTimeStamp(&p[28]), 90000u);
        EXPECT_EQ(slice(p, 33, 3), (Bytes{0x1E, 0x60, 0xE8}));
        const Bytes expected = slice(video->bytes, sourcePos, 2008);
        EXPECT_EQ(slice(p, 36, 2008), expected);
        EXPECT_EQ(slice(p, 2044, 4), c.insertData ? c.tail : Bytes(4, 0));
        if (!c.insertData) // the stream's own end code position is blanked, not appended
            EXPECT_EQ(info->nVideoInputFilePos, sourcePos + 2012);
        else
            EXPECT_EQ(info->nVideoInputFilePos, sourcePos + 2008);
        EXPECT_EQ(info->rCurrVUDesc.size, 5030u) << "the 30 header bytes before the picture";
        EXPECT_FALSE(muxer.IsRepeatSeqHeader());
        EXPECT_TRUE(muxer.IsCCInsertAllowed());
    }
    uint32_t cached = 0;
    const uint8_t* header = vob->GetSeqHeaderCache(cached);
    EXPECT_EQ(Bytes(header, header + cached), slice(video->bytes, 0, 12));

    // Bad end-code records are refused before anything is written.
    const size_t before = written().size();
    EXPECT_EQ(writeVideo(2025, 0, 0, 0, 2021, 0x1B8), int32_t(0xC107006B));
    HD_PACK_DATA_ADDR_STRUCT wrongBytes;
    wrongBytes.data_size = 2025;
    wrongBytes.insert_position = 0;
    wrongBytes.insert_bytes = 2;
    EXPECT_EQ(codeOf([&] { vob->WriteVideoPacket(&wrongBytes, 0, 0, 0); }), int32_t(0xC107006B));
    EXPECT_EQ(writeVideo(2000, 0, 0, 0), int32_t(0xC1070010)) << "data that does not fill the pack";
    EXPECT_EQ(written().size(), before);
}

TEST_F(HDVOBPacketsTest, RepeatedHeaderStuffingAndPadding)
{
    // A first VOBU caches the header.
    muxer.SetRepeatSeqHeader(true);
    ASSERT_EQ(writeVideo(2025, 0, 0, 0), 0);
    // A later VOBU starts away from any header: the cached header and extension are repeated and the
    // picture grows by them; 7 bytes short become stuffing in the header.
    info->nVideoInputFilePos = 5000;
    info->nNextVAUFilePos = 5000;
    info->rCurrVUDesc.picHeaderOffset = 5000;
    info->rCurrVUDesc.size = 100;
    muxer.SetRepeatSeqHeader(true);
    ASSERT_EQ(writeVideo(2018, 7, 0, 0), 0);
    Bytes p = pack(1);
    EXPECT_EQ(slice(p, 14, 9), (Bytes{0x00, 0x00, 0x01, 0xE0, 0x07, 0xEC, 0x81, 0x00, 7}));
    EXPECT_EQ(slice(p, 23, 7), Bytes(7, 0xFF));
    EXPECT_EQ(slice(p, 30, 22), slice(video->bytes, 0, 22)) << "header and extension";
    EXPECT_EQ(slice(p, 52, 2048 - 52), slice(video->bytes, 5000, 2048 - 52));
    EXPECT_EQ(info->rCurrVUDesc.size, 122u);

    // 8 bytes short: the packet shrinks to 2020 and a padding packet of 8 bytes ends the pack.
    ASSERT_EQ(writeVideo(2017, 8, 0, 0), 0);
    p = pack(2);
    EXPECT_EQ(slice(p, 14, 9), (Bytes{0x00, 0x00, 0x01, 0xE0, 0x07, 0xE4, 0x81, 0x00, 0}));
    EXPECT_EQ(slice(p, 2040, 8), (Bytes{0x00, 0x00, 0x01, 0xBE, 0x00, 0x02, 0xFF, 0xFF}));

    // A writer that never read a header has none to repeat.
    CHD_DVDMuxer other;
    HD_VIDEO_MUXINFO_STRUCT* o = other.GetOrCreateVideoMuxInfo(0);
    o->pVideoAsset = video.get();
    o->paramHeader.videoAttributes.type = 2;
    o->nVideoInputFilePos = 100;
    o->nNumBytesWritten = 2048;
    const std::string otherPath = dir.filePath("VTS_02_1.VOB").toStdString();
    CStdFile otherFile(otherPath.c_str(), CStdFile::kModeCreateTruncate);
    other.AttachOutputFile(&otherFile, 0);
    ASSERT_EQ(other.CreateVOBFile(), 0);
    other.SetRepeatSeqHeader(true);
    HD_PACK_DATA_ADDR_STRUCT d;
    d.data_size = 2025;
    EXPECT_EQ(codeOf([&] { other.GetVOBFile()->WriteVideoPacket(&d, 0, 0, 0); }), int32_t(0xC1070011));

    // A header longer than the cache is refused, naming the asset, and nothing is written.
    o->nNumBytesWritten += 2048;
    o->rCurrVUDesc.gopInfo.seqHeaderOffset = 100;
    o->rCurrVUDesc.gopInfo.seqHeaderSize = 141;
    EXPECT_EQ(codeOf([&] { other.GetVOBFile()->WriteVideoPacket(&d, 0, 0, 0); }), int32_t(0xC1070006));
    EXPECT_EQ(other.GetVOBFile()->GetOutFilePos(), 0u);
}

TEST_F(HDVOBPacketsTest, CaptionBytesFollowTheGOPHeader)
{
    auto* cc = CHD_DVDMuxer::CreateCCDataInsertTElement(9);
    ASSERT_NE(cc, nullptr);
    const uint8_t captions[9] = {0x00, 0x00, 0x01, 0xB2, 'C', 'C', 0x01, 0xF8, 0x80};
    std::memcpy(cc->data, captions, 9);
    cc->auID = 0;
    info->rCCInsertQ.push_back(cc);
    info->rCurrVUDesc.auID = 0;
    // The GOP header ends at 30: the source bytes up to it, the caption bytes, then the rest.
    ASSERT_EQ(writeVideo(2025, 0, 0, 0), 0);
    const Bytes p = pack(0);
    EXPECT_EQ(slice(p, 23, 30), slice(video->bytes, 0, 30));
    EXPECT_EQ(slice(p, 53, 9), Bytes(captions, captions + 9));
    EXPECT_EQ(slice(p, 62, 2048 - 62), slice(video->bytes, 30, 2048 - 62));
    EXPECT_TRUE(info->rCCInsertQ.empty());
    EXPECT_EQ(info->rCurrVUDesc.size, 5009u);

    // An insertion point past the packet: the rest of the source up to it and the caption bytes
    // open the angle's next video packet.
    auto* late = CHD_DVDMuxer::CreateCCDataInsertTElement(9);
    std::memcpy(late->data, captions, 9);
    late->auID = 1;
    info->rCCInsertQ.push_back(late);
    info->rCurrVUDesc.auID = 1;
    const uint64_t at = info->nVideoInputFilePos;
    info->rCurrVUDesc.gopInfo.gopHeaderOffset = at + 2020; // ends at + 2028
    ASSERT_EQ(writeVideo(2025, 0, 0, 0), 0);
    EXPECT_EQ(slice(pack(1), 23, 2025), slice(video->bytes, at, 2025));
    EXPECT_EQ(vob->GetVideoInfo(0).nCCLeftOverSize, 3u + 9u);
    ASSERT_EQ(writeVideo(2025, 0, 0, 0), 0);
    const Bytes next = pack(2);
    EXPECT_EQ(slice(next, 23, 3), slice(video->bytes, at + 2025, 3));
    EXPECT_EQ(slice(next, 26, 9), Bytes(captions, captions + 9));
    EXPECT_EQ(slice(next, 35, 2048 - 35), slice(video->bytes, at + 2028, 2048 - 35));
    EXPECT_EQ(vob->GetVideoInfo(0).nCCLeftOverSize, 0u);
}

TEST_F(HDVOBPacketsTest, SkipRegionIsJumpedOnce)
{
    struct Case {
        uint64_t position;
        uint32_t count;
        uint64_t skipAt;
        uint32_t skipLength;
        Bytes expected;
        uint64_t endPos;
        bool regionLeft;
    };
    const Bytes& s = video->bytes;
    Bytes across = slice(s, 100, 50);
    const Bytes after = slice(s, 250, 50);
    across.insert(across.end(), after.begin(), after.end());
    const Case cases[] = {
        {100, 100, 300, 20, slice(s, 100, 100), 200, true},  // ends before the region
        {100, 100, 50, 20, slice(s, 100, 100), 200, false},  // starts after it: the region goes
        {100, 100, 150, 100, across, 300, false},            // across it: its bytes are left out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skipAt);
        vob->SetVideoSkipRegion(c.skipAt, c.skipLength);
        uint8_t buffer[2048] = {};
        uint32_t index = 10;
        ASSERT_EQ(vob->ReadVideoData(buffer, index, c.position, c.count), 0);
        EXPECT_EQ(index, 10u + c.count);
        EXPECT_EQ(Bytes(buffer + 10, buffer + 10 + c.count), c.expected);
        EXPECT_EQ(info->nVideoInputFilePos, c.endPos);
        // A region still pending is jumped by the next read that reaches it.
        uint8_t again[2048] = {};
        uint32_t i = 0;
        vob->ReadVideoData(again, i, c.skipAt, 10);
        EXPECT_EQ(Bytes(again, again + 10), c.regionLeft ? slice(s, c.skipAt + c.skipLength, 10) : slice(s, c.skipAt, 10));
        vob->SetVideoSkipRegion(0, 0);
    }
    uint8_t buffer[2048];
    uint32_t index = 0;
    EXPECT_EQ(codeOf([&] { vob->ReadVideoData(buffer, index, s.size() - 5, 10); }), int32_t(0xC107000C));
}

namespace {

// An audio input of the multiplexer with counting bytes.
struct HDPacketsAudio {
    std::shared_ptr<MuxerTest::FakeAudioAsset> asset;
    explicit HDPacketsAudio(int32_t kind) : asset(std::make_shared<MuxerTest::FakeAudioAsset>(kind))
    {
        asset->bytes.resize(60000);
        for (size_t i = 0; i < asset->bytes.size(); ++i)
            asset->bytes[i] = uint8_t(i * 13 + 1);
    }
};

} // namespace

TEST_F(HDVOBPacketsTest, AudioPacksOfEachKind)
{
    HDPacketsAudio ac3(7), mpeg(8), dts(9), pcm(6);
    for (auto* a : {&ac3, &mpeg, &dts, &pcm})
        ASSERT_EQ(muxer.AttachAudioInput(a->asset.get(), 0, 0, 0, 0), 0);
    const Bytes& src = ac3.asset->bytes;

    // AC-3, stream 0, two frames beginning, pointer 5, with the P-STD extension.
    tick();
    ASSERT_EQ(vob->WriteAC3AudioPacket(0, 300 * 90000, 300 * 91000, 0, 2, 5, 1, 0), 0);
    Bytes p = pack(0);
    EXPECT_EQ(slice(p, 14, 9), (Bytes{0x00, 0x00, 0x01, 0xBD, 0x07, 0xEC, 0x81, 0x81, 8}));
    EXPECT_EQ(decodeTimeStamp(&p[23]), 90000u);
    EXPECT_EQ(slice(p, 28, 3), (Bytes{0x1E, 0x60, 0x3A}));
    EXPECT_EQ(slice(p, 31, 4), (Bytes{0x80, 0x02, 0x00, 0x05}));
    EXPECT_EQ(slice(p, 35, 2013), slice(src, 0, 2013));
    EXPECT_EQ(muxer.AudioSourcePos(0), 2013u);
    // Its times are filed against its block (the current VOBU block + packs since + 1).
    const auto& times = vob->GetAudioTimeMap(0, 0);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times.begin()->first, 90000u);
    EXPECT_EQ(times.begin()->second, 1u);
    EXPECT_EQ(std::next(times.begin())->first, 91000u);

    // No frame beginning: no PTS, and its five bytes stuff the header (3 short + 5 = 8: padding).
    tick();
    ASSERT_EQ(vob->WriteAC3AudioPacket(0, 0, 0, 3, 0, 0, 0, 1), 0);
    p = pack(1);
    EXPECT_EQ(slice(p, 14, 9), (Bytes{0x00, 0x00, 0x01, 0xBD, 0x07, 0xE4, 0x81, 0x00, 0}));
    EXPECT_EQ(slice(p, 23, 4), (Bytes{0x80, 0x00, 0x00, 0x00})) << "no frame at the stream's end: pointer 0";
    EXPECT_EQ(slice(p, 27, 2013), slice(src, 2013, 2013));
    EXPECT_EQ(slice(p, 2040, 8), (Bytes{0x00, 0x00, 0x01, 0xBE, 0x00, 0x02, 0xFF, 0xFF}));

    // MPEG audio, stream 1: stream id C1, 2020 bytes with a PTS and without the extension.
    tick();
    ASSERT_EQ(vob->WriteMPEG1AudioPacket(1, 300 * 90000, 300 * 90000, 0, 1, 0, 0), 0);
    p = pack(2);
    EXPECT_EQ(slice(p, 14, 9), (Bytes{0x00, 0x00, 0x01, 0xC1, 0x07, 0xEC, 0x81, 0x80, 5}));
    EXPECT_EQ(slice(p, 28, 2020), slice(mpeg.asset->bytes, 0, 2020));

    // DTS, stream 2, at its stream end: the last 100 of its 2000 bytes are zeros.
    muxer.SetEOVAudioFill(2, 100);
    tick();
    ASSERT_EQ(vob->WriteDTSAudioPacket(2, 2000, 300 * 90000, 300 * 90000, 16, 1, 1, 0, 1), 0);
    p = pack(3);
    EXPECT_EQ(slice(p, 14, 9), (Bytes{0x00, 0x00, 0x01, 0xBD, 0x07, 0xDC, 0x81, 0x80, 5}));
    EXPECT_EQ(slice(p, 28, 4), (Bytes{0x8A, 0x01, 0x00, 0x01}));
    EXPECT_EQ(slice(p, 32, 1900), slice(dts.asset->bytes, 0, 1900));
    EXPECT_EQ(slice(p, 1932, 100), Bytes(100, 0));
    EXPECT_EQ(slice(p, 2032, 6), (Bytes{0x00, 0x00, 0x01, 0xBE, 0x00, 0x0A}));

    // Linear PCM, stream 3: the 7-byte private header with its codes.
    HD_AUDIO_PKT_WRITE_FUNC_PARAM_STRUCT lpcm;
    lpcm.streamNum = 3;
    lpcm.frameNum = 5;
    lpcm.mute = 0;
    lpcm.emphasis = 1;
    lpcm.channels = 1;
    lpcm.sampleFreq = 0;
    lpcm.quantization = 0;
    lpcm.dynamicRange = 0x80;
    lpcm.payload = 2013;
    lpcm.padding = 0;
    lpcm.frameCount = 1;
    lpcm.firstAU = 6;
    lpcm.pts = 300.0 * 90000;
    tick();
    ASSERT_EQ(vob->WritePCMAudioPacket(&lpcm), 0);
    p = pack(4);
    EXPECT_EQ(slice(p, 14, 9), (Bytes{0x00, 0x00, 0x01, 0xBD, 0x07, 0xEC, 0x81, 0x80, 5}));
    EXPECT_EQ(slice(p, 28, 7), (Bytes{0xA3, 0x01, 0x00, 0x06, 0x85, 0x01, 0x80}));
    EXPECT_EQ(slice(p, 35, 2013), slice(pcm.asset->bytes, 0, 2013));
}

TEST_F(HDVOBPacketsTest, GapListSwappingAndRefusals)
{
    HDPacketsAudio pcm(6);
    ASSERT_EQ(muxer.AttachAudioInput(pcm.asset.get(), 0, 0, 0, 0), 0);
    muxer.SetAudioContiguous(0, false);
    auto* queue = muxer.GetOffsetSizePairDQ(0);
    ASSERT_NE(queue, nullptr);
    // Two ranges: 1000 bytes at 100, 3000 at 5000.
    queue->push_back(new OffsetSizePair{100, 1000});
    queue->push_back(new OffsetSizePair{5000, 3000});

    HD_AUDIO_PKT_WRITE_FUNC_PARAM_STRUCT lpcm;
    lpcm.streamNum = 0;
    lpcm.quantization = 1; // 20 bits
    lpcm.swap = 1;
    lpcm.payload = 2013;
    lpcm.frameCount = 1;
    lpcm.pts = 300.0 * 90000;
    tick();
    EXPECT_EQ(codeOf([&] { vob->WritePCMAudioPacket(&lpcm); }), int32_t(0xC107001A));
    EXPECT_EQ(vob->GetOutFilePos(), 0u) << "nothing written";
    lpcm.quantization = 3;
    EXPECT_EQ(codeOf([&] { vob->WritePCMAudioPacket(&lpcm); }), int32_t(0xC107001A));
    lpcm.quantization = 1;
    lpcm.frameCount = 0;
    lpcm.vobStart = 1;
    EXPECT_EQ(codeOf([&] { vob->WritePCMAudioPacket(&lpcm); }), int32_t(0xC107006B)) << "extension without a frame";

    // 16-bit samples through the gap list, swapped: the 1000 bytes of the first range, then 1012 of
    // the second, each pair reversed (one byte of stuffing leaves 2012 bytes of data).
    const auto refill = [&](std::initializer_list<OffsetSizePair> ranges) {
        for (auto* pair : *queue)
            delete pair;
        queue->clear();
        for (const OffsetSizePair& r : ranges)
            queue->push_back(new OffsetSizePair(r));
        muxer.AudioSourcePos(0) = 0;
    };
    refill({{100, 1000}, {5000, 3000}});
    lpcm.quantization = 0;
    lpcm.frameCount = 1;
    lpcm.vobStart = 0;
    lpcm.payload = 2012;
    lpcm.padding = 1;
    tick();
    ASSERT_EQ(vob->WritePCMAudioPacket(&lpcm), 0);
    const Bytes p = pack(0);
    Bytes expected = slice(pcm.asset->bytes, 100, 1000);
    const Bytes second = slice(pcm.asset->bytes, 5000, 1012);
    expected.insert(expected.end(), second.begin(), second.end());
    for (size_t i = 0; i + 1 < expected.size(); i += 2)
        std::swap(expected[i], expected[i + 1]);
    EXPECT_EQ(slice(p, 36, 2012), expected);
    ASSERT_EQ(queue->size(), 1u);
    EXPECT_EQ(queue->front()->offset, 6012u);
    EXPECT_EQ(queue->front()->size, 1988u);
    EXPECT_EQ(muxer.AudioSourcePos(0), 6012u);

    // A read that empties the queue is an error before the stream's end; at the end it is not.
    lpcm.swap = 0;
    refill({{20000, 2012}});
    tick();
    EXPECT_EQ(codeOf([&] { vob->WritePCMAudioPacket(&lpcm); }), int32_t(0xC107000D));
    refill({{20000, 2012}});
    lpcm.endOfVOB = 1;
    tick();
    EXPECT_EQ(codeOf([&] { vob->WritePCMAudioPacket(&lpcm); }), 0);
    // A range that starts before the source position is an internal error.
    refill({{10, 3000}});
    muxer.AudioSourcePos(0) = 20;
    tick();
    EXPECT_EQ(codeOf([&] { vob->WritePCMAudioPacket(&lpcm); }), int32_t(0xC107006B));
}

TEST_F(HDVOBPacketsTest, KeptPacksAreWrittenForTheNextAngle)
{
    HDPacketsAudio ac3(7);
    ASSERT_EQ(muxer.AttachAudioInput(ac3.asset.get(), 0, 0, 0, 0), 0);
    tick();
    ASSERT_EQ(vob->WriteAC3AudioPacket(0, 300 * 90000, 300 * 90000, 0, 1, 1, 0, 0), 0);
    const auto& kept = vob->GetNonVideoPackMap();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.begin()->first, 2048u) << "filed under its clock";
    EXPECT_EQ(Bytes(kept.begin()->second->data, kept.begin()->second->data + 2048), pack(0));

    // Angle 1 writes the copy under its own clock.
    HD_VIDEO_MUXINFO_STRUCT* second = muxer.GetOrCreateVideoMuxInfo(1);
    second->nNumBytesWritten = 1000 * 2048;
    muxer.SetCurrAngleID(1);
    auto it = vob->GetNextNonVideoPackPtr(1);
    ASSERT_FALSE(vob->IsEndOfNonVideoPackInfoMap(it));
    ASSERT_EQ(vob->WriteSavedNonVideoPacks(it, 1), 0);
    const Bytes copy = pack(1);
    const Bytes original = pack(0);
    EXPECT_EQ(slice(copy, 14, 2034), slice(original, 14, 2034));
    EXPECT_NE(slice(copy, 4, 6), slice(original, 4, 6)) << "a new SCR";
    EXPECT_EQ(second->nNumBytesWritten, 1001u * 2048u);
    EXPECT_EQ(it->second->processedAngleID, 1u);
    EXPECT_EQ(vob->GetAudioTimeMap(1, 0).size(), 2u);
    EXPECT_TRUE(vob->IsEndOfNonVideoPackInfoMap(vob->GetNextNonVideoPackPtr(1)));
}
