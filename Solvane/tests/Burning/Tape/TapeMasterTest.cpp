// Tape masters: the physical format information and CONTROL.DAT, the identifier and map records, the
// VOB location table and the file layout of each format, checked against tables written by hand.
#include "Burning/Devices/COutputDevice.h"
#include "Burning/Tape/CANSITape.h"
#include "Burning/Tape/CTapeFormatWriter.h"
#include "UDFBuilder/Formatter/CLayerbreakArray.h"

#include "DiscTestSupport.h"
#include "TapeTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace TapeTest;

namespace {

std::string Zeros(size_t n) { return std::string(n, '\0'); }

std::string PhysInfo(CHardOutputJob& job, EFormatterDeviceType device = kDeviceTypeTapeDrive)
{
    uint8_t info[CTapeFormatWriter::kPhysInfoLength];
    CTapeFormatWriter::IPhysInfo(&job, device, info);
    return std::string(reinterpret_cast<char*>(info), sizeof info);
}

// Writes a volume header (and footer) of the job's format on a tape in memory.
std::unique_ptr<MemoryTape> WriteMaster(MasterJob& job, int32_t imageRecord = 2048, int32_t imageBlock = 32768)
{
    auto tape = std::make_unique<MemoryTape>();
    auto writer = CTapeFormatWriter::CreateFormatWriter(tape.get(), &job, imageRecord, imageBlock);
    writer->WriteVolumeHeader(job.GetTapeReelID(), job.GetOwnerID());
    writer->WriteVolumeFooter();
    return tape;
}

// 128-byte map record as the table lays it out.
std::string MapRecord(const std::string& type, const std::string& length, const std::string& start,
                      const std::string& modes, const std::string& name)
{
    std::string r = "VVVM" + type + Sp(8) + length + start + Sp(8) + "DV" + modes + Sp(29) + "017" + name +
                    Sp(17 - name.size()) + Sp(37);
    EXPECT_EQ(r.size(), 128u);
    return r;
}

std::string IdentifierRecord(const std::string& version, const std::string& discFields)
{
    std::string r = version + Sp(79) + discFields;
    r += Sp(128 - r.size());
    return r;
}

// A layout with one title set per (first, last) pair, numbered from 1.
std::shared_ptr<CVOBLayout> VOBGroups(const std::vector<std::pair<uint32_t, uint32_t>>& sets)
{
    std::vector<tVOBFileRecord> files;
    char name[16];
    for (size_t i = 0; i < sets.size(); ++i) {
        std::snprintf(name, sizeof name, "VTS_%02d_1.VOB", int(i + 1));
        files.push_back({name, sets[i].first, sets[i].second, 0, false});
    }
    return VOBLayoutOf(files);
}

uint32_t BE(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
}

} // namespace

TEST(TapeControlFile, PhysicalFormatInformation)
{
    struct Case {
        const char* what;
        int layers, layer;
        char direction;
        uint32_t total, first, inLayer;
        EFormatterDeviceType device;
        std::string bytes0to15;
    } cases[] = {
        {"one red layer of 2,000,000 sectors", 1, 0, 'I', 2000000, 0, 2000000, kDeviceTypeTapeDrive,
         "01 02 01 00 00 03 00 00 00 21 84 7F 00 00 00 00"},
        {"opposite track path, layer 0", 2, 0, 'O', 3000000, 0, 2000000, kDeviceTypeTapeDrive,
         "01 02 31 10 00 03 00 00 00 ED BD BF 00 21 84 7F"},
        {"opposite track path, layer 1", 2, 1, 'O', 3000000, 2000000, 1000000, kDeviceTypeTapeFiles,
         "01 02 31 10 00 03 00 00 00 ED BD BF 00 21 84 7F"},
        {"parallel track path, layer 0", 2, 0, 'I', 3000000, 0, 2000000, kDeviceTypeAuthoringRecorder,
         "01 02 21 10 00 03 00 00 00 21 84 7F 00 00 00 00"},
        {"parallel track path, layer 1", 2, 1, 'I', 3000000, 2000000, 1000000, kDeviceTypeTapeDrive,
         "01 02 21 10 00 03 00 00 00 12 42 3F 00 00 00 00"},
        {"recorder writing DVD", 1, 0, 'I', 1000, 0, 1000, kDeviceTypeDVDRecorder,
         "01 02 01 01 00 03 00 00 00 03 03 E7 00 00 00 00"},
        {"DVD-RAM recorder", 1, 0, 'I', 1000, 0, 1000, kDeviceTypeDVDRAMRecorder,
         "01 02 01 22 00 03 00 00 00 03 03 E7 00 00 00 00"},
        {"image file", 2, 0, 'I', 1000, 0, 600, kDeviceTypeImageFile,
         "01 02 21 00 00 03 00 00 00 03 02 57 00 00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MasterJob job;
        job.SetNLayer(c.layers);
        job.SetLayer(c.layer);
        job.SetLayer1Direction(c.direction);
        job.SetNumberOfSectors(c.total);
        job.SetFirstSectorOfCurrentLayer(c.first);
        job.SetNumberOfSectorsInCurrentLayer(c.inLayer);
        std::string info = PhysInfo(job, c.device);
        EXPECT_EQ(Hex(info.substr(0, 16)), c.bytes0to15);
        EXPECT_EQ(info.substr(16), Zeros(17));
    }
}

TEST(TapeControlFile, DiscKindBytes)
{
    MasterJob job;
    job.SetFormatSpecification(kFormatDDP300);
    job.SetMediaDiscLaserType(true);
    job.SetNumberOfSectors(1000);
    std::string blue = PhysInfo(job);
    EXPECT_EQ(Hex(blue.substr(0, 4)), "43 04 01 53");
    EXPECT_EQ(uint8_t(blue[16]), 0x80) << "'DDP3' masters";
    EXPECT_EQ(uint8_t(blue[27]), 0x11);
    EXPECT_EQ(uint8_t(blue[32]), 0x0A);

    MasterJob small;
    small.SetDiscSize('A');
    small.SetHasHDDVDContent(true);
    small.SetFormatSpecification(kFormatCMF200);
    std::string red = PhysInfo(small);
    EXPECT_EQ(Hex(red.substr(0, 4)), "01 13 01 00") << "8 cm, HD content on a red-laser disc";
    EXPECT_EQ(uint8_t(red[16]), 0x80);
    small.SetFormatSpecification(kFormatDDP210);
    EXPECT_EQ(uint8_t(PhysInfo(small)[16]), 0x00);
}

TEST(TapeControlFile, DDPSectorsCarryTheLeadinHeader)
{
    MasterJob job;
    job.SetCopyrightMaterial(true);
    job.SetLeadinCPR_MAI(0xC1, 0x2D);
    auto tape = WriteMaster(job);
    std::vector<std::string> data = tape->Data();
    ASSERT_EQ(data.size(), 4u) << "three DDPID records and one CONTROL.DAT block";
    const std::string& control = data[3];
    ASSERT_EQ(control.size(), 32864u);

    std::string expected = Zeros(32864);
    expected.replace(6, 33, PhysInfo(job));
    for (size_t sector = 2; sector < 16; ++sector) {
        expected[sector * 2054] = char(0xC1);
        expected[sector * 2054 + 5] = char(0x2D);
    }
    EXPECT_EQ(Hex(control.substr(0, 16)), "00 00 00 00 00 00 01 02 01 00 00 03 00 00 00 21");
    EXPECT_TRUE(control == expected);

    // Without copyright material byte 0 stays 0; on blue-laser media the whole header does.
    job.SetCopyrightMaterial(false);
    EXPECT_EQ(Hex(WriteMaster(job)->Data()[3].substr(2 * 2054, 6)), "00 00 00 00 00 2D");
    job.SetMediaDiscLaserType(true);
    EXPECT_EQ(Hex(WriteMaster(job)->Data()[3].substr(2 * 2054, 6)), "00 00 00 00 00 00");
}

TEST(TapeControlFile, CMFWith2048ByteRecordsHasNoHeaders)
{
    MasterJob job;
    job.SetFormatSpecification(kFormatCMF);
    job.SetLeadinCPR_MAI(0xC1, 0x2D);
    for (auto spec : {kFormatCMF, kFormatDDP210}) {
        job.SetFormatSpecification(spec);
        std::vector<std::string> data = WriteMaster(job, 2048, 32768)->Data();
        ASSERT_EQ(data.size(), 4u);
        std::string expected = Zeros(32768);
        expected.replace(0, 33, PhysInfo(job));
        EXPECT_TRUE(data[3] == expected);
    }
}

TEST(TapeIdentifiers, IdentifierRecords)
{
    struct Case {
        const char* what;
        EFormatSpecification format;
        bool blue, scrambled, supports2054;
        std::string expected;
    } cases[] = {
        {"DDP 2.00", kFormatDDP, false, false, true, IdentifierRecord("DDP 2.00", "DV1010IB00")},
        {"DDP 2.00 scrambled", kFormatDDP, false, true, true, IdentifierRecord("DDP 2.00", "DV1010IB30")},
        {"CMF", kFormatCMF, false, false, true, IdentifierRecord("DDV 1.00", "DV1010IB00VC32D")},
        {"CMF scrambled, 2054-byte blocks", kFormatCMF, false, true, true,
         IdentifierRecord("DDV 1.00", "DV1010IB50VC32D")},
        {"CMF scrambled, 2048-byte blocks", kFormatCMF, false, true, false,
         IdentifierRecord("DDV 1.00", "DV1010IB40VC32D")},
        {"CMF blue laser", kFormatCMF, true, false, true, IdentifierRecord("DDV 1.00", "DV1010IB00VC32D")},
        {"DDP 2.10", kFormatDDP210, false, false, true, IdentifierRecord("DDP 2.10", "DV1010IB00VC32D")},
        {"DDP 2.10 blue laser", kFormatDDP210, true, false, true, IdentifierRecord("DDP 2.10", "DV1010IB00 0000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MasterJob job;
        job.SetFormatSpecification(c.format);
        job.SetMediaDiscLaserType(c.blue);
        job.SetHasCSS(c.scrambled);
        job.supports2054 = c.supports2054;
        job.SetLeadinCPR_MAI(0xC3, 0x2D);
        std::vector<std::string> data = WriteMaster(job)->Data();
        ASSERT_FALSE(data.empty());
        EXPECT_EQ(data[0], c.expected);
    }
}

TEST(TapeIdentifiers, MapRecords)
{
    MasterJob ddp;
    std::vector<std::string> data = WriteMaster(ddp)->Data();
    ASSERT_EQ(data.size(), 4u);
    EXPECT_EQ(data[1], MapRecord("D2", "00000016", "00193024", "10", "CONTROL.DAT"));
    EXPECT_EQ(data[2], MapRecord("D0", "02000000", "00196608", "00", "MAIN.DAT"));

    // Copyright material on a 2054-byte job: the image map's storage mode is 1.
    ddp.SetCopyrightMaterial(true);
    ddp.SetMediaDiscLaserType(true);
    data = WriteMaster(ddp)->Data();
    EXPECT_EQ(data[1], MapRecord("D2", "00000016", "00124928", "10", "CONTROL.DAT"));
    EXPECT_EQ(data[2], MapRecord("D0", "02000000", "00196608", "10", "MAIN.DAT"));

    // Layer 1 of an opposite-track-path disc starts one sector lower; a parallel one does not.
    ddp.SetNLayer(2);
    ddp.SetLayer(1);
    ddp.SetLayer1Direction('O');
    ddp.SetNumberOfSectors(3000000);
    ddp.SetFirstSectorOfCurrentLayer(2000000);
    ddp.SetNumberOfSectorsInCurrentLayer(1000000);
    EXPECT_EQ(WriteMaster(ddp)->Data()[2].substr(14, 16), "01000000" "02196607");
    ddp.SetLayer1Direction('I');
    EXPECT_EQ(WriteMaster(ddp)->Data()[2].substr(14, 16), "01000000" "02196608");

    // CMF: the control map's storage mode follows copyright material alone.
    MasterJob cmf;
    cmf.SetFormatSpecification(kFormatCMF);
    cmf.SetCopyrightMaterial(true);
    cmf.supports2054 = false;
    data = WriteMaster(cmf)->Data();
    EXPECT_EQ(data[1], MapRecord("D2", "00000016", "00193024", "10", "CONTROL.DAT"));
    EXPECT_EQ(data[2], MapRecord("D0", "02000000", "00196608", "00", "IMAGE.DAT"));
}

TEST(TapeIdentifiers, ScrambledMastersMapTheirLocationTable)
{
    const auto groups = VOBGroups({{100, 199}, {200, 299}, {300, 399}});
    for (auto [format, table] : {std::pair{kFormatCMF, "VOBTBL.DAT"}, std::pair{kFormatDDP210, "VOBTABLE.DAT"}}) {
        SCOPED_TRACE(table);
        MasterJob job;
        job.SetVOBLayout(groups);
        job.SetFormatSpecification(format);
        job.SetNumberOfSectors(1000);
        job.SetNumberOfSectorsInCurrentLayer(1000);
        job.SetHasCSS(true);
        std::vector<std::string> data = WriteMaster(job)->Data();
        ASSERT_EQ(data.size(), 6u) << "four identifier records, the table, the control block";
        EXPECT_EQ(data[1], MapRecord("D5", "00000064", Sp(8), Sp(2), table)) << "header and three entries";
        EXPECT_EQ(data[2].substr(0, 6), "VVVMD2");
        EXPECT_EQ(data[3].substr(0, 6), "VVVMD0");
        EXPECT_EQ(data[4].size(), 1024u);
    }
}

TEST(TapeVOBLocations, SeventyTitleSetsFillTwoBlocks)
{
    std::vector<std::pair<uint32_t, uint32_t>> sets;
    for (uint32_t n = 1; n <= 70; ++n)
        sets.push_back({1000 * n, 1000 * n + 499});
    const auto groups = VOBGroups(sets);
    ASSERT_EQ(groups->array.GetVOBArrayVector().size(), 70u);
    MasterJob job;
    job.SetVOBLayout(groups);
    job.SetFormatSpecification(kFormatCMF);
    job.SetHasCSS(true);
    job.SetImageCPR_MAI(1, 0, 0, 0); // 0x80
    auto tape = WriteMaster(job);
    std::vector<std::string> data = tape->Data();
    ASSERT_EQ(data.size(), 4u + 2 + 1);
    const std::string& first = data[4];
    const std::string& second = data[5];
    ASSERT_EQ(first.size(), 1024u);
    ASSERT_EQ(second.size(), 1024u);
    EXPECT_EQ(first.substr(0, 16), "VOBLT1.0" + Zeros(8));
    std::string all = first + second;
    for (uint32_t n = 1; n <= 70; ++n) {
        SCOPED_TRACE(n);
        std::string entry = all.substr(16 * n, 16);
        EXPECT_EQ(Hex(entry.substr(0, 8)), Hex(std::string{1, char(n), char(0x80), 0, 0, 0, 0, 0}));
        EXPECT_EQ(BE(entry, 8), 0x30000 + 1000 * n);
        EXPECT_EQ(BE(entry, 12), 0x30000 + 1000 * n + 499);
    }
    EXPECT_EQ(second.substr(16 * 7), Zeros(57 * 16)) << "7 entries, then 57 zero records";
    EXPECT_EQ(data[0].substr(0, 8), "DDV 1.00");
    EXPECT_EQ(data[1].substr(14, 8), "00001136") << "the map gives the table's 71 records";
    EXPECT_EQ(tape->files, (std::vector<std::string>{"+DDVID.DAT", "-", "+VOBTBL.DAT", "-", "+CONTROL.DAT", "-",
                                                    "+IMAGE.DAT", "-"}));
}

TEST(TapeVOBLocations, SectorsOfEachLayer)
{
    // Title set 1 ends on layer 0, 2 straddles the break, 3 lies on layer 1.
    const auto groups = VOBGroups({{1000, 1999999}, {1999000, 2000500}, {2100000, 2100999}});
    struct Case {
        const char* what;
        int layer;
        char direction;
        std::vector<std::vector<uint32_t>> entries; // title set, start, end
    } cases[] = {
        {"layer 0", 0, 'O', {{1, 0x30000 + 1000, 0x30000 + 1999999}, {2, 0x30000 + 1999000, 0x30000 + 1999999}}},
        {"layer 1, parallel", 1, 'I', {{2, 0x30000, 0x30000 + 500}, {3, 0x30000 + 100000, 0x30000 + 100999}}},
        {"layer 1, opposite",
         1,
         'O',
         {{2, 0x1000000 - (2000000 + 0x30000), 0x1000000 - (2000000 + 0x30000) + 500},
          {3, 0x1000000 - (2000000 + 0x30000) + 100000, 0x1000000 - (2000000 + 0x30000) + 100999}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MasterJob job;
        job.SetVOBLayout(groups);
        job.SetFormatSpecification(kFormatDDP210);
        job.SetHasCSS(true);
        job.SetNLayer(2);
        job.SetLayer(c.layer);
        job.SetLayer1Direction(c.direction);
        job.SetNumberOfSectors(3000000);
        job.SetFirstSectorOfCurrentLayer(c.layer == 0 ? 0 : 2000000);
        job.SetNumberOfSectorsInCurrentLayer(c.layer == 0 ? 2000000 : 1000000);
        std::vector<std::string> data = WriteMaster(job)->Data();
        ASSERT_EQ(data.size(), 6u);
        const std::string& table = data[4];
        std::vector<std::vector<uint32_t>> entries;
        for (size_t at = 16; at < table.size() && table[at] == 1; at += 16)
            entries.push_back({uint8_t(table[at + 1]), BE(table, at + 8), BE(table, at + 12)});
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(data[1].substr(14, 8), "00000048") << "header and two entries";
    }
}

TEST(TapeMasters, WriterByFormatAndTapeShape)
{
    struct Case {
        EFormatSpecification format;
        bool scrambled;
        std::vector<std::string> files;
        std::string shape;
        std::vector<long> blockSizes;
    } cases[] = {
        {kFormatStandardImage, false, {"+DDPID", "-", "+CONTROL.DAT", "-", "+MAIN.DAT", "-"},
         "L" "LLMDDDMLLM" "LLMDMLLM" "LLM" "MLLMM", {128, 32864, 32864}},
        {kFormatDDP, true, {"+DDPID", "-", "+CONTROL.DAT", "-", "+MAIN.DAT", "-"},
         "L" "LLMDDDMLLM" "LLMDMLLM" "LLM" "MLLMM", {128, 32864, 32864}},
        {kFormatCMF, false, {"+DDVID.DAT", "-", "+CONTROL.DAT", "-", "+IMAGE.DAT", "-"},
         "L" "LLMDDDMLLM" "LLMDMLLM" "LLM" "MLLMM", {128, 32864, 32864}},
        {kFormatCMF, true, {"+DDVID.DAT", "-", "+VOBTBL.DAT", "-", "+CONTROL.DAT", "-", "+IMAGE.DAT", "-"},
         "L" "LLMDDDDMLLM" "LLMDMLLM" "LLMDMLLM" "LLM" "MLLMM", {128, 1024, 32864, 32864}},
        {kFormatDDP300, true, {"+DDPID", "-", "+VOBTABLE.DAT", "-", "+CONTROL.DAT", "-", "+IMAGE.DAT", "-"},
         "L" "LLMDDDDMLLM" "LLMDMLLM" "LLMDMLLM" "LLM" "MLLMM", {128, 1024, 32864, 32864}},
        {kFormatCMF200, false, {"+DDPID", "-", "+CONTROL.DAT", "-", "+IMAGE.DAT", "-"},
         "L" "LLMDDDMLLM" "LLMDMLLM" "LLM" "MLLMM", {128, 32864, 32864}},
    };
    const auto groups = VOBGroups({{100, 199}});
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        MasterJob job;
        job.SetVOBLayout(groups);
        job.SetFormatSpecification(c.format);
        job.SetHasCSS(c.scrambled);
        auto tape = WriteMaster(job, 2054, 32864);
        EXPECT_EQ(tape->files, c.files);
        EXPECT_EQ(tape->Shape(), c.shape) << "labels L, tape marks M, data D";
        EXPECT_EQ(tape->blockSizes, c.blockSizes);
        EXPECT_EQ(tape->items[0].bytes.substr(0, 10), "VOL1REEL01");
        EXPECT_EQ(tape->items[0].bytes.substr(37, 14), "VANTARO       ");
        EXPECT_EQ(tape->items[tape->items.size() - 4].bytes.substr(0, 4), "EOF1");
        EXPECT_EQ(tape->items[tape->items.size() - 3].bytes.substr(0, 4), "EOF2");

        // The labels read back as the tape reader walks them: each file's name, number and sizes.
        CANSITape reader(*tape);
        std::string volume, owner, name;
        reader.ReadTapeBegin(volume, owner);
        EXPECT_EQ(volume + "/" + owner, "REEL01/VANTARO");
        long expectedNumber = 0;
        for (size_t i = 0; i < c.files.size(); i += 2) {
            long number = 0, block = 0, record = 0;
            bool fixed = false;
            reader.ReadFileBegin(name, number, block, record, fixed);
            EXPECT_EQ("+" + name, c.files[i]);
            EXPECT_EQ(number, ++expectedNumber);
            EXPECT_EQ(block, c.blockSizes[i / 2]);
            EXPECT_TRUE(fixed);
            tape->ReadFilemark(); // to the data
            tape->ReadFilemark(); // past it
            reader.ReadFileEnd();
            tape->ReadFilemark();
        }
        long length = 80;
        char rest[80];
        EXPECT_EQ(tape->ReadBlock(length, rest), kCondFilemark) << "the third tape mark ends the volume";
    }
}

TEST(TapeMasters, TapeFilesInTheLayerFolder)
{
    DiscTest::TempDir dir;
    CBlockOutputDevice* output = CBlockOutputDevice::CreateDummyBlockOutputDevice();
    output->SetURL(dir.path());
    auto* device = static_cast<CSADDummy*>(output->GetDevice());
    MasterJob job;
    job.SetFormatSpecification(kFormatDDP);
    job.SetNLayer(2);
    job.SetLayer(1);
    job.SetLayer1Direction('O');
    job.SetNumberOfSectors(3000000);
    job.SetFirstSectorOfCurrentLayer(2000000);
    job.SetNumberOfSectorsInCurrentLayer(1000000);
    device->InitialDeviceAccess(1);
    auto writer = CTapeFormatWriter::CreateFormatWriter(device, &job, 2054, 32864);
    writer->WriteVolumeHeader("REEL01", "VANTARO");
    std::string image(2054 * 16, 'i');
    device->WriteBlocks(long(image.size()), image.data(), 1);
    writer->WriteVolumeFooter();
    writer.reset();

    std::string layer = dir / "Layer1";
    std::vector<uint8_t> ddpid = DiscTest::ReadFile(layer + "/DDPID");
    ASSERT_EQ(ddpid.size(), 3u * 128) << "no labels in the files";
    std::string text(ddpid.begin(), ddpid.end());
    EXPECT_EQ(text.substr(0, 128), IdentifierRecord("DDP 2.00", "DV1021OB00"));
    EXPECT_EQ(text.substr(256, 128), MapRecord("D0", "01000000", "02196607", "00", "MAIN.DAT"));
    EXPECT_EQ(std::filesystem::file_size(layer + "/CONTROL.DAT"), 32864u);
    EXPECT_EQ(DiscTest::ReadFile(layer + "/MAIN.DAT"), std::vector<uint8_t>(image.begin(), image.end()));
    CBlockOutputDevice::DeleteDummyBlockOutputDevice(output);
}
