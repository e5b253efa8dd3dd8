// Masters written by the tape job and read back: a formatted disc as a two-layer master in a
// tape-image folder, read back into one file equal to the formatter's disc-image file (cmp), with
// 2048- and 2054-byte records; a labelled tape read up to its image file only; a tape whose first
// file is no master file; an HD master of two layers converted to one DDP 3.00 set. Also the command
// sequence of a DLT master over the scripted transport.
#include "Burning/Devices/COutputDevice.h"
#include "Burning/Devices/CTapeOutputJob.h"
#include "Burning/Tape/CANSITape.h"
#include "Burning/Tape/CDVDTapeReader.h"
#include "Burning/Tape/DDPFormatConverter.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CFormatterRecord.h"
#include "UDFBuilder/Formatter/CRingBufferTM.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include "../Devices/ScriptedTransport.h"
#include "DiscTestSupport.h"
#include "TapeTestSupport.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace TapeTest;
using DiscTest::FindTool;
using DiscTest::RunTool;

namespace {

bool WaitUntilRead(CDVDTapeReader& reader)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!reader.writingIsFinished()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        ::usleep(10000);
    }
    return true;
}

// Reads the master in folder back into the file back; the reader's error.
long ReadBackFolder(const std::string& folder, const std::string& back, int* tapes = nullptr)
{
    CFormatterFileDevice source(CBlockOutputDevice::CreateDummyBlockOutputDevice(), 0);
    source.GetDevice()->SetURL(folder);
    CDVDTapeReader reader(&source, back, nullptr);
    EXPECT_EQ(reader.DoReading(), 0);
    EXPECT_TRUE(WaitUntilRead(reader));
    if (tapes)
        *tapes = reader.GetNumberOfTapes();
    return reader.GetError();
}

std::string Cmp(const std::string& a, const std::string& b)
{
    std::string out;
    int status = RunTool({"cmp", a, b}, &out, true);
    return status == 0 ? std::string() : out.empty() ? "differ" : out;
}

} // namespace

TEST(TapeReadBack, TwoLayerMasterInAFolderReadsBackAsTheImage)
{
    for (const char* tool : {"dvdauthor", "ffmpeg", "cmp"})
        if (FindTool(tool).empty())
            GTEST_SKIP() << tool << " is not installed";
    std::string why;
    std::string fixture = DiscTest::SharedDVDFixture(why);
    ASSERT_FALSE(fixture.empty()) << why;
    DiscTest::TempDir dir;
    const std::string image = dir / "Disc.img";
    ASSERT_EQ(FormatIntoImage(fixture, image, "Tape Read Back"), 0);
    const uint32_t sectors = uint32_t(fs::file_size(image) / 2048);
    // A break that leaves the last record of layer 0 short.
    const uint32_t layerBreak = (sectors / 2) | 5;

    struct Case {
        const char* name;
        bool copyright; // 2054-byte records
    } cases[] = {{"2048-byte records", false}, {"2054-byte records", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir / (std::string("master-") + (c.copyright ? "2054" : "2048"));
        fs::create_directories(folder);
        WriteFolderMaster(folder, image, sectors, {0, layerBreak}, c.copyright);
        ASSERT_EQ(NimbrelError_GetError(), 0);
        const uint32_t recordSize = c.copyright ? 2054 : 2048;
        EXPECT_EQ(fs::file_size(folder + "/Layer0/MAIN.DAT"), uintmax_t(layerBreak) * recordSize)
            << "the short last record of a folder master ends with the image";
        EXPECT_EQ(fs::file_size(folder + "/Layer1/MAIN.DAT"), uintmax_t(sectors - layerBreak) * recordSize);

        const std::string back = dir / (std::string("back-") + c.name + ".img");
        DiscTest::WriteFile(back, "an older file at the destination");
        int tapes = 0;
        EXPECT_EQ(ReadBackFolder(folder, back, &tapes), 0);
        EXPECT_EQ(tapes, 2);
        EXPECT_EQ(NimbrelError_GetError(), 0);
        EXPECT_EQ(Cmp(image, back), "");
    }
    NimbrelError_Reset();
}

TEST(TapeReadBack, LabelledTapeIsReadUpToItsImageFile)
{
    // A 40-sector image with 2054-byte records on a drive: the last record is filled to 16 blocks.
    std::string image;
    for (uint32_t s = 0; s < 40; ++s)
        image += std::string(2048, char('a' + s % 26));
    MemoryTape tape;
    {
        CRingBufferTM ring(1 << 20, 0x54617065);
        CThreadManager manager;
        CTapeOutputJob job(&ring, nullptr, &manager);
        job.SetTapeDevice(&tape);
        job.SetFormatSpecification(kFormatDDP);
        job.SetCopyrightMaterial(true);
        DiscTest::TempDir source;
        DiscTest::WriteFile(source / "image", image);
        NimbrelError_Reset();
        WriteMaster(job, ring, source / "image", 40, {0});
        ASSERT_EQ(NimbrelError_GetError(), 0);
    }
    // A further file after the volume, which the reader must not reach.
    const size_t volumeEnd = tape.items.size();
    tape.items.push_back({'L', std::string(80, 'X')});

    DiscTest::TempDir dir;
    const std::string back = dir / "back.img";
    {
        CDVDTapeReader reader(nullptr, back, nullptr);
        reader.SetTapeDevice(&tape);
        tape.Rewind();
        CTapeFormatReader format(&reader, &tape, 0);
        std::string volume, owner;
        format.ReadVolume(volume, owner);
        EXPECT_EQ(volume, "REEL01");
        EXPECT_EQ(owner, "VANTARO");
        EXPECT_LT(tape.readPosition, volumeEnd) << "nothing after the image file's trailer is read";
    }
    std::vector<uint8_t> read = DiscTest::ReadFile(back);
    EXPECT_EQ(std::string(read.begin(), read.end()), image) << "the last 2048 bytes of each record, no fill";
}

TEST(TapeReadBack, FirstFileOfAnotherNameEndsTheVolume)
{
    MemoryTape tape;
    CANSITape labels(tape);
    labels.WriteTapeBegin("REEL02", "VANTARO");
    labels.WriteFileBegin(U(PStr("OTHER.DAT")), 32768, 2048, true);
    tape.WriteFilemark(false);
    std::string data(32768, 'z');
    tape.WriteBlocks(long(data.size()), data.data(), 1);
    DiscTest::TempDir dir;
    CDVDTapeReader reader(nullptr, dir / "back.img", nullptr);
    CTapeFormatReader format(&reader, &tape, 0);
    std::string volume, owner;
    format.ReadVolume(volume, owner);
    EXPECT_FALSE(fs::exists(dir / "back.img"));
    EXPECT_EQ(NimbrelError_GetError(), 0);
}

// Every file of the master is read with its own block size from its header label, the table and
// text files as well as the identification: none is read with the previous file's size.
TEST(TapeReadBack, EachFileIsReadWithItsOwnBlockSize)
{
    MemoryTape tape;
    CANSITape labels(tape);
    labels.WriteTapeBegin("REEL03", "VANTARO");
    struct File {
        const char* name;
        long block;
        long record;
        bool fixed;
    } files[] = {{"VOBTBL.DAT", 4096, 2048, true}, {"T5TXT.DAT", 8192, 80, false}, {"OTHER.DAT", 2048, 2048, true}};
    for (const File& f : files) {
        labels.WriteFileBegin(U(PStr(f.name)), f.block, f.record, f.fixed);
        tape.WriteFilemark(false);
        std::string data(size_t(f.record), 'v');
        tape.WriteBlocks(long(data.size()), data.data(), 1);
        tape.WriteFilemark(false);
        labels.WriteFileEnd();
        tape.WriteFilemark(false);
    }
    tape.blockSizes.clear();
    tape.Rewind();
    DiscTest::TempDir dir;
    CDVDTapeReader reader(nullptr, dir / "back.img", nullptr);
    CTapeFormatReader format(&reader, &tape, 0);
    std::string volume, owner;
    format.ReadVolume(volume, owner);
    EXPECT_EQ(volume, "REEL03");
    // The labels are read in 80-byte blocks; each file's data with its own size.
    std::vector<long> dataSizes;
    std::copy_if(tape.blockSizes.begin(), tape.blockSizes.end(), std::back_inserter(dataSizes),
                 [](long size) { return size != 80; });
    EXPECT_EQ(dataSizes, (std::vector<long>{4096, -8192})) << "one block size per file read, the file's own";
    EXPECT_EQ(NimbrelError_GetError(), 0);
    NimbrelError_Reset();
}

TEST(TapeOutputJob, DLTMasterCommandsOverTheScriptedTransport)
{
    using namespace DeviceTest;
    ScopedScript scripted;
    CFormatterHardDevice drive(
        CBlockOutputDevice::CreateBlockOutputDevice("/dev/sgT", "QUANTUM", "DLT8000", "0100", "SCSI", 1), 0);
    CRingBufferTM ring(1 << 20, 0x54617065);
    CThreadManager manager;
    std::string image(20 * 2048, '\x5A');
    DiscTest::TempDir dir;
    DiscTest::WriteFile(dir / "image", image);
    {
        CTapeOutputJob job(&ring, nullptr, &manager);
        job.SetDevice(&drive);
        job.SetFormatSpecification(kFormatDDP);
        NimbrelError_Reset();
        job.SetNSide(1);
        job.SetNLayer(1);
        job.SetNumberOfSectors(20);
        job.SetNumberOfSectorsInCurrentLayer(20);
        job.begin(0);
        job.open();
        ASSERT_EQ(job.GetState(), kFormatWriting);
        std::thread feeder(FeedImage, std::ref(ring), dir / "image", 0, 20);
        feeder.join();
        while (!job.writingIsFinished())
            COutputJob::IdleAndYield(1);
        job.close(0);
        job.end();
        EXPECT_EQ(NimbrelError_GetError(), 0);
        job.SetDevice(nullptr);
    }
    const std::vector<Sent>& sent = scripted.script->sent;
    ASSERT_FALSE(sent.empty());
    // The image file's block size: MODE SELECT(6) with density 0x7F and block length 00 80 00.
    bool imageBlockSize = false;
    for (const Sent& s : sent)
        if (s.cdb[0] == 0x15 && s.dataOut.size() >= 12 && s.dataOut[4] == 0x7F && s.dataOut[9] == 0x00 &&
            s.dataOut[10] == 0x80 && s.dataOut[11] == 0x00)
            imageBlockSize = true;
    EXPECT_TRUE(imageBlockSize);
    // Image records: WRITE(6), fixed, one block of 32768 bytes each; the second ends in zeros.
    std::vector<const Sent*> records;
    for (const Sent& s : sent)
        if (s.cdb[0] == 0x0A && s.dataOut.size() == 32768)
            records.push_back(&s);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->cdb[1], 0x01);
    EXPECT_EQ(records[0]->cdb[4], 0x01);
    EXPECT_EQ(std::string(records[1]->dataOut.begin(), records[1]->dataOut.begin() + 4 * 2048),
              std::string(4 * 2048, '\x5A'));
    EXPECT_TRUE(std::all_of(records[1]->dataOut.begin() + 4 * 2048, records[1]->dataOut.end(),
                            [](uint8_t b) { return b == 0; }));
    // Tape marks around the files, then the tape is rewound and unloaded.
    EXPECT_GE(std::count_if(sent.begin(), sent.end(), [](const Sent& s) { return s.cdb[0] == 0x10; }), 9);
    ASSERT_GE(sent.size(), 2u);
    auto last = std::find_if(sent.rbegin(), sent.rend(), [](const Sent& s) { return s.cdb[0] == 0x1B; });
    ASSERT_NE(last, sent.rend());
    EXPECT_EQ(last->cdb[4] & 0x01, 0) << "unload";
    auto rewind = std::find_if(sent.rbegin(), sent.rend(), [](const Sent& s) { return s.cdb[0] == 0x01; });
    EXPECT_NE(rewind, sent.rend());
}

TEST(TapeReadBack, HDMasterOfTwoLayersConvertsToDDP300)
{
    if (FindTool("cmp").empty())
        GTEST_SKIP() << "cmp is not installed";
    // 70 sectors of image, layer 1 from sector 37, on the opposite track path.
    DiscTest::TempDir dir;
    std::string bytes;
    for (uint32_t s = 0; s < 70; ++s)
        bytes += std::string(2048, char(s));
    DiscTest::WriteFile(dir / "image", bytes);
    const std::string folder = dir / "master";
    fs::create_directories(folder);
    {
        CRingBufferTM ring(1 << 20, 0x54617065);
        CThreadManager manager;
        CFormatterFileDevice destination(CBlockOutputDevice::CreateDummyBlockOutputDevice(), 0);
        destination.GetDevice()->SetURL(folder);
        CTapeOutputJob job(&ring, nullptr, &manager);
        job.SetDevice(&destination);
        job.SetFormatSpecification(kFormatDDP300);
        job.SetMediaDiscLaserType(true);
        job.SetHasHDDVDContent(true);
        NimbrelError_Reset();
        WriteMaster(job, ring, dir / "image", 70, {0, 37});
        ASSERT_EQ(NimbrelError_GetError(), 0);
        job.SetDevice(nullptr);
    }
    std::string error;
    ASSERT_EQ(DDPFormatConverter::Convert(kTapeFormatDDP3, folder, 2, &error), 0) << error;
    std::vector<uint8_t> image0 = DiscTest::ReadFile(folder + "/IMAGE0.DAT");
    std::vector<uint8_t> image1 = DiscTest::ReadFile(folder + "/IMAGE1.DAT");
    EXPECT_EQ(std::string(image0.begin(), image0.end()) + std::string(image1.begin(), image1.end()), bytes);
    EXPECT_FALSE(fs::exists(folder + "/Layer0"));

    std::vector<uint8_t> id = DiscTest::ReadFile(folder + "/DDPID");
    ASSERT_GE(id.size(), 128u * 4);
    std::string text(id.begin(), id.end());
    EXPECT_EQ(text.substr(0, 8), "DDP 3.00");
    EXPECT_EQ(text.substr(87, 7), "HD102AO") << "HD content, one side, two layers, opposite path";
    // The control data of HD content: 32 sectors; the image entries of both layers.
    std::vector<std::string> map;
    for (size_t at = 128; at + 128 <= text.size(); at += 128)
        map.push_back(text.substr(at, 128));
    auto entry = [&](const std::string& name) {
        for (const std::string& r : map)
            if (r.substr(45, name.size()) == name)
                return r;
        return std::string();
    };
    EXPECT_EQ(entry("CONTROL0.DAT").substr(14, 8), "      32");
    EXPECT_EQ(fs::file_size(folder + "/CONTROL0.DAT") % 32, 0u);
    EXPECT_EQ(entry("IMAGE0.DAT").substr(14, 16), "      37   30000");
    char start[9];
    std::snprintf(start, sizeof start, "%8X", (0x30000u + 37 - 1) ^ 0xFFFFFFu);
    EXPECT_EQ(entry("IMAGE1.DAT").substr(14, 16), std::string("      33") + start);
    if (!FindTool("xmllint").empty()) {
        std::string out;
        EXPECT_EQ(RunTool({"xmllint", "--noout", folder + "/DISCINFO.XML"}, &out, true), 0) << out;
    }
    std::vector<uint8_t> xml = DiscTest::ReadFile(folder + "/DISCINFO.XML");
    std::string info(xml.begin(), xml.end());
    EXPECT_NE(info.find("<Layer Type=\"1\"><StartAddress>37</StartAddress><Length>33</Length></Layer>"),
              std::string::npos)
        << info;
}

namespace {

class FolderChooser : public CDestinationChooser {
public:
    explicit FolderChooser(std::string folder) : mFolder(std::move(folder)) {}
    bool ChooseImageFile(const std::string&, const std::string&, const std::string&, std::string&, bool& failed) override
    {
        failed = true;
        return false;
    }
    bool ChooseFolder(const std::string&, const std::string&, const std::string&, std::string& path) override
    {
        path = mFolder;
        return true;
    }
    bool ConfirmDelete(const std::string&, const std::string&) override { return true; }

private:
    std::string mFolder;
};

} // namespace

TEST(TapeReadBack, FormatterMastersIntoATapeImageFolder)
{
    for (const char* tool : {"dvdauthor", "ffmpeg", "isoinfo", "cmp"})
        if (FindTool(tool).empty())
            GTEST_SKIP() << tool << " is not installed";
    std::string why;
    std::string fixture = DiscTest::SharedDVDFixture(why);
    ASSERT_FALSE(fixture.empty()) << why;
    DiscTest::TempDir dir;
    const std::string folder = dir / "master";
    fs::create_directories(folder);
    FolderChooser chooser(folder);
    CFormatterDevice::SetDestinationChooser(&chooser);
    NimbrelError_Reset();
    {
        CUDFDVDFormatter formatter(nullptr);
        CFormatterFileDevice device(CBlockOutputDevice::CreateDummyBlockOutputDevice(), 0);
        formatter.SetDiscName("Tape Master");
        formatter.GetRecord()->SetDVDStandard(FourCC("SD  "));
        formatter.SetTapeFormat(kTapeFormatDDP);
        formatter.SetDiscSize(FourCC("12CM"));
        formatter.ClearDirectoryStructure();
        formatter.AddContentOfFSRef(fixture, true, false, false);
        formatter.Prepare();
        formatter.SetDevice(&device);
        ASSERT_TRUE(formatter.InsertMedia(1));
        EXPECT_NE(dynamic_cast<CTapeOutputJob*>(formatter.GetOutputJob()), nullptr);
        ASSERT_TRUE(formatter.Start());
        while (!formatter.writingIsFinished())
            ::usleep(20000);
        std::string message;
        EXPECT_EQ(formatter.FinishAndCopyMessage(message), 0) << message;
        formatter.SetDevice(nullptr);
    }
    CFormatterDevice::SetDestinationChooser(nullptr);
    ASSERT_TRUE(fs::exists(folder + "/Layer0/MAIN.DAT"));
    std::string out;
    ASSERT_EQ(RunTool({"isoinfo", "-d", "-i", folder + "/Layer0/MAIN.DAT"}, &out, true), 0) << out;
    const uintmax_t size = fs::file_size(folder + "/Layer0/MAIN.DAT");
    EXPECT_NE(out.find("Volume size is: " + std::to_string(size / 2048)), std::string::npos) << out;

    const std::string back = dir / "back.img";
    EXPECT_EQ(ReadBackFolder(folder, back), 0);
    EXPECT_EQ(Cmp(folder + "/Layer0/MAIN.DAT", back), "");
    NimbrelError_Reset();
}
