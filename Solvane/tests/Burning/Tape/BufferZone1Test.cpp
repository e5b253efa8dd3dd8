// Buffer Zone 1: the CMF header files placed at their offsets of a 448-block memory area, and
// every write kept inside the area.
#include "Burning/Tape/CBufferZone1Writer.h"
#include "Burning/Tape/CTapeFormatWriter.h"
#include "UDFBuilder/Formatter/CLayerbreakArray.h"

#include "TapeTestSupport.h"

#include <gtest/gtest.h>

using namespace TapeTest;

namespace {

struct Area {
    explicit Area(uint16_t blocks = CBufferZone1Writer::kStandardBlocks)
        : bytes(size_t(blocks) * 2048, uint8_t(0xEE)), info{blocks, bytes.data()}, writer(&info)
    {
    }
    std::string Slice(size_t from, size_t length) const
    {
        return std::string(reinterpret_cast<const char*>(bytes.data()) + from, length);
    }
    std::vector<uint8_t> bytes;
    BrennExternalBufferZone1Info info;
    CBufferZone1Writer writer;
};

} // namespace

TEST(BufferZone1, StartsZeroWithTheFirstByteMarked)
{
    Area area;
    area.writer.IBufferZone1Writer();
    ASSERT_EQ(area.bytes.size(), 917504u);
    EXPECT_EQ(area.bytes[0], 0x80);
    EXPECT_TRUE(std::all_of(area.bytes.begin() + 1, area.bytes.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(area.writer.GetPosition(), 0u);
}

TEST(BufferZone1, FilesGoToTheirOffsets)
{
    struct Case {
        std::string name;
        size_t offset;
    } cases[] = {
        {"DDVID.DAT", 0x800},     {"T5TXT.DAT", 0x1000},  {"VOBTBL.DAT", 0x2000},
        {"CONTROL.DAT", 0xD7000}, {"IMAGE.DAT", 0xE0000}, {"VOBTBL.DAT;1", 0x2000},
    };
    Area area;
    area.writer.IBufferZone1Writer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = PStr(c.name);
        area.writer.StartFileAccess(U(name), 0);
        EXPECT_EQ(area.writer.GetPosition(), c.offset);
    }
    // A name the table does not know leaves the position; a name shorter than a listed one matches nothing.
    for (const char* other : {"MAIN.DAT", "VOBTBL"}) {
        std::string name = PStr("DDVID.DAT");
        area.writer.StartFileAccess(U(name), 0);
        name = PStr(other);
        area.writer.StartFileAccess(U(name), 0);
        EXPECT_EQ(area.writer.GetPosition(), 0x800u) << other;
    }

    std::string name = PStr("VOBTBL.DAT");
    area.writer.StartFileAccess(U(name), 0);
    std::string record(100, 'r');
    CMemorySAD device(&area.writer);
    device.WriteRecord(long(record.size()), record.data());
    device.WriteBlocks(4, record.data(), 1);
    EXPECT_EQ(area.Slice(8191, 106), std::string(1, '\0') + std::string(104, 'r') + std::string(1, '\0'));
    EXPECT_EQ(area.writer.GetPosition(), 8192u + 104);
}

TEST(BufferZone1, WritesPastTheEndAreRefused)
{
    Area area;
    area.writer.IBufferZone1Writer();
    const std::vector<uint8_t> before = area.bytes;
    std::string block(2048, 'x');
    std::string image = PStr("IMAGE.DAT");
    area.writer.StartFileAccess(U(image), 0);
    EXPECT_EQ(ErrorOf([&] { area.writer.WriteRecord(1, block.data()); }), kDiskFullErr);
    EXPECT_EQ(ErrorOf([&] { area.writer.WriteRecord(0, block.data()); }), 0) << "nothing to write fits";

    std::string control = PStr("CONTROL.DAT");
    area.writer.StartFileAccess(U(control), 0);
    std::string tooLong(917504 - 0xD7000 + 1, 'y');
    EXPECT_EQ(ErrorOf([&] { area.writer.WriteBlocks(long(tooLong.size()), tooLong.data(), 1); }), kDiskFullErr);
    EXPECT_TRUE(area.bytes == before) << "a refused write changes nothing";

    // An area too small for the CMF header fails instead of writing beyond it.
    Area small(100);
    small.writer.IBufferZone1Writer();
    MasterJob job;
    EXPECT_EQ(ErrorOf([&] { small.writer.WriteBufferZone1(&job); }), kDiskFullErr);
}

TEST(BufferZone1, HoldsTheCMFHeaderFiles)
{
    // One title set, for the scrambled case.
    const std::shared_ptr<CVOBLayout> layout = VOBLayoutOf({{"VTS_01_1.VOB", 300, 9000, 0, false}});
    struct Case {
        const char* what;
        bool copyright, scrambled;
        size_t controlLength;
    } cases[] = {
        {"plain", false, false, 32768},
        {"copyright material: 2054-byte sectors", true, false, 32864},
        {"scrambled: with the VOB location table", true, true, 32864},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MasterJob job;
        job.SetVOBLayout(layout);
        job.SetFormatSpecification(kFormatCMF);
        job.SetCopyrightMaterial(c.copyright);
        job.SetHasCSS(c.scrambled);
        job.SetLeadinCPR_MAI(0xC1, 0x2D);
        Area area;
        area.writer.IBufferZone1Writer();
        area.writer.WriteBufferZone1(&job);

        // The same files as the CMF writer puts on a tape, each at its offset; zeros elsewhere.
        MemoryTape tape;
        CTapeCMFFormatWriter(&tape, &job, c.copyright ? 2054 : 2048, c.copyright ? 32864 : 32768)
            .WriteVolumeHeader("R", "O");
        std::vector<std::string> data = tape.Data();
        ASSERT_EQ(data.size(), c.scrambled ? 6u : 4u);
        std::string ddvid = data[0] + data[1] + data[2] + (c.scrambled ? data[3] : "");
        std::string expected(917504, '\0');
        expected[0] = char(0x80);
        expected.replace(0x800, ddvid.size(), ddvid);
        if (c.scrambled)
            expected.replace(0x2000, 1024, data[4]);
        ASSERT_EQ(data.back().size(), c.controlLength);
        expected.replace(0xD7000, c.controlLength, data.back());
        EXPECT_TRUE(area.Slice(0, expected.size()) == expected);
        EXPECT_EQ(area.Slice(0x800, 8), "DDV 1.00");
        EXPECT_EQ(Hex(area.Slice(0xD7000 + (c.copyright ? 6 : 0), 4)), "01 02 01 00");
    }
}

TEST(BufferZone1, MemoryDeviceDescribesItself)
{
    Area area;
    CMemorySAD device(&area.writer);
    unsigned char text[256];
    device.GetDescriptor(text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Cutting Master Format on DVD-R");
    EXPECT_EQ(device.GetClassID(), kDeviceTypeTapeDrive);
    EXPECT_TRUE(device.IsReady());
}
