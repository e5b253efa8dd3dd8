// A descriptor of a picture of an ffmpeg-made MPEG-2 stream, parsed by the asset layer, with a header
// built in memory in front of it: a reader delivers exactly the header and then that picture's bytes
// as they stand in the file, in packet-sized pieces.
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVideoAsset.h"
#include "HDDVDMuxer/AUDesc.h"
#include "HDDVDMuxer/HDMuxerDefs.h"
#include "HDDVDMuxer/ReaderSpecificInfo.h"
#include "../Muxer/MuxerClipFixtures.h"
#include "DiscTestSupport.h"
#include "../Muxer/MuxerFakeAssets.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

bool startCodeAt(const std::vector<uint8_t>& bytes, uint64_t at)
{
    return at + 3 < bytes.size() && bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 1;
}

TEST(HDMuxAUDescAssetTest, HeaderSegmentThenThePicturesBytesFromTheFile)
{
    if (DiscTest::FindTool("ffmpeg").empty())
        GTEST_SKIP() << "ffmpeg missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string m2v = dir.filePath(QStringLiteral("clip.m2v")).toStdString();
    ASSERT_EQ(MuxerTest::makeTestClip(m2v, "16:9"), 0);
    auto project = DVDProject::createProject();
    auto video = MuxerTest::parsedAsset<DVDVideoAsset>(project.get(), m2v);
    ASSERT_TRUE(video);
    const std::vector<uint8_t> file = DiscTest::ReadFile(m2v);

    // A P picture inside the first GOP and the first picture of the second GOP.
    for (uint64_t auID : {4ull, 12ull}) {
        _VideoAccessUnitDescriptor desc;
        ASSERT_EQ(video->getVideoAUDescAtauID(auID, &desc), 0) << auID;
        ASSERT_GT(desc.size, 0u);
        ASSERT_LE(desc.offset + desc.size, file.size());
        // The parse record's range is one whole unit: it starts with a start code and the next unit's
        // start code follows it.
        EXPECT_TRUE(startCodeAt(file, desc.offset)) << auID;
        EXPECT_TRUE(desc.offset + desc.size == file.size() || startCodeAt(file, desc.offset + desc.size)) << auID;

        CReaderSpecificInfo reader;
        reader.StdBuf().SetMaxBufSize(1230848);
        reader.SetReadPos(desc.offset);
        auto* au = new CAUDesc(&desc);
        const std::vector<uint8_t> header = {0x00, 0x00, 0x01, 0xB2, 'C', 'C', 0x01, 0xF8};
        au->AddReadSegment(eReadSegmentInMemory, header.data(), uint32_t(header.size()), true);
        reader.SetCurrAUDesc(au);
        const uint32_t total = au->GetCurrSize();
        ASSERT_EQ(total, header.size() + desc.size);

        std::vector<uint8_t> out;
        std::vector<uint8_t> packet(2025);
        int32_t status = 0;
        while (status == 0) {
            uint32_t got = 0;
            status = reader.ReadCurrAU(video.get(), packet.data(), uint32_t(packet.size()), got);
            out.insert(out.end(), packet.begin(), packet.begin() + got);
            if (got == 0)
                break;
        }
        EXPECT_TRUE(status == 0 || status == NO_READ_SEGMENT_EXIST_ERR) << std::hex << status;
        std::vector<uint8_t> expected = header;
        expected.insert(expected.end(), file.begin() + desc.offset, file.begin() + desc.offset + desc.size);
        ASSERT_EQ(out.size(), expected.size()) << auID;
        EXPECT_TRUE(out == expected) << auID;
        EXPECT_EQ(au->GetCurrSize(), 0u);
        EXPECT_EQ(reader.GetReadPos(), desc.offset + desc.size);
        EXPECT_EQ(reader.StdBuf().GetBufFullness(), total);
    }
}

} // namespace
