// A built DVD-Video folder formatted into a disc-image file, then written as DDP 2.00 and CMF masters
// into a tape-image folder: the master's image file must equal the disc-image file byte for byte
// and read as a disc in isoinfo and libdvdread; its map and VOB location records must match the image.
#include "Burning/Devices/COutputDevice.h"
#include "Burning/Tape/CTapeFormatWriter.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CFormatterRecord.h"
#include "UDFBuilder/Formatter/CLayerbreakArray.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include "DiscTestSupport.h"
#include "TapeTestSupport.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace TapeTest;
using DiscTest::FindTool;
using DiscTest::RunTool;

namespace {

// Title set → first and last sector of its VOB files, as isoinfo lists the image.
std::map<int, std::pair<uint32_t, uint32_t>> VOBSectorsByIsoinfo(const std::string& image)
{
    std::string out;
    RunTool({"isoinfo", "-l", "-i", image}, &out);
    std::regex line(R"(^-\S+\s+\d+\s+\d+\s+\d+\s+(\d+)\s+.*\[\s*(\d+)\s+\d+\]\s+(VIDEO_TS|VTS_(\d\d)_\d)\.VOB;1\s*$)");
    std::map<int, std::pair<uint32_t, uint32_t>> sets;
    std::istringstream in(out);
    std::string text;
    while (std::getline(in, text)) {
        std::smatch m;
        if (!std::regex_match(text, m, line))
            continue;
        int set = m[4].matched ? std::stoi(m[4]) : 0;
        uint32_t first = uint32_t(std::stoul(m[2]));
        uint32_t last = first + uint32_t((std::stoull(m[1]) + 2047) / 2048) - 1;
        auto [it, added] = sets.try_emplace(set, first, last);
        if (!added) {
            it->second.first = std::min(it->second.first, first);
            it->second.second = std::max(it->second.second, last);
        }
    }
    return sets;
}

// Writes the master of job's format into folder/Layer0, the image streamed as the tape job does.
std::string WriteMasterOfImage(MasterJob& job, const std::string& folder, const std::string& image)
{
    fs::create_directories(folder);
    std::unique_ptr<CBlockOutputDevice, void (*)(CBlockOutputDevice*)> output(
        CBlockOutputDevice::CreateDummyBlockOutputDevice(), CBlockOutputDevice::DeleteDummyBlockOutputDevice);
    output->SetURL(folder);
    auto* device = static_cast<CSADDummy*>(output->GetDevice());
    device->InitialDeviceAccess(0);
    auto writer = CTapeFormatWriter::CreateFormatWriter(device, &job, 2048, 32768);
    writer->WriteVolumeHeader(job.GetTapeReelID(), job.GetOwnerID());
    std::ifstream in(image, std::ios::binary);
    std::vector<char> block(size_t(writer->GetImageOutputBlocksize()));
    while (in.read(block.data(), std::streamsize(block.size())) || in.gcount() > 0)
        device->WriteBlocks(long(in.gcount()), block.data(), 1);
    writer->WriteVolumeFooter();
    writer.reset();
    return folder + "/Layer0/";
}

} // namespace

TEST(TapeMasterImage, MastersCarryTheDiscImageUnchanged)
{
    for (const char* tool : {"isoinfo", "dvdauthor", "ffmpeg", "cmp"})
        if (FindTool(tool).empty())
            GTEST_SKIP() << tool << " is not installed";
    std::string why;
    std::string folder = DiscTest::SharedDVDFixture(why);
    ASSERT_FALSE(folder.empty()) << why;
    DiscTest::TempDir dir;
    std::string image = dir / "Disc.img";
    std::vector<tVOBFileRecord> vobs;
    ASSERT_EQ(FormatIntoImage(folder, image, "Tape Master", &vobs), 0);
    ASSERT_FALSE(vobs.empty());
    const uint32_t sectors = uint32_t(fs::file_size(image) / 2048);

    // The VOB array of the laid-out volume, as the tape job has it while the run lasts.
    const std::shared_ptr<CVOBLayout> layout = VOBLayoutOf(vobs);

    struct Case {
        EFormatSpecification format;
        const char* imageFile;
        const char* identifierFile;
        uintmax_t controlSize; // DDP 2.00: 16 sectors of 2054 bytes; CMF: of the image's 2048
    } cases[] = {{kFormatDDP, "MAIN.DAT", "DDPID", 32864}, {kFormatCMF, "IMAGE.DAT", "DDVID.DAT", 32768}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.imageFile);
        MasterJob job;
        job.SetVOBLayout(layout);
        job.SetFormatSpecification(c.format);
        job.SetNumberOfSectors(sectors);
        job.SetNumberOfSectorsInCurrentLayer(sectors);
        job.SetHasCSS(c.format == kFormatCMF);
        std::string layer = WriteMasterOfImage(job, dir / c.imageFile, image);

        std::string out;
        EXPECT_EQ(RunTool({"cmp", image, layer + c.imageFile}, &out, true), 0) << out;
        out.clear();
        ASSERT_EQ(RunTool({"isoinfo", "-d", "-i", layer + c.imageFile}, &out, true), 0) << out;
        EXPECT_NE(out.find("Volume size is: " + std::to_string(sectors)), std::string::npos) << out;
#ifdef SOLVANE_DVDREAD_CHECK
        out.clear();
        EXPECT_EQ(RunTool({SOLVANE_DVDREAD_CHECK, layer + c.imageFile, folder + "/VIDEO_TS"}, &out, true), 0) << out;
        EXPECT_NE(out.find("RESULT OK"), std::string::npos) << out;
#endif
        // The image map gives the image's length and its first physical sector.
        std::vector<uint8_t> id = DiscTest::ReadFile(layer + c.identifierFile);
        ASSERT_EQ(id.size() % 128, 0u);
        std::string lastMap(id.end() - 128, id.end());
        char digits[20];
        std::snprintf(digits, sizeof digits, "%08u%08u", sectors, 0x30000u);
        EXPECT_EQ(lastMap.substr(14, 16), digits);
        EXPECT_EQ(fs::file_size(layer + "CONTROL.DAT"), c.controlSize);
    }

    // The CMF master's VOB location table names each title set's VOB sectors as isoinfo finds them.
    std::map<int, std::pair<uint32_t, uint32_t>> expected = VOBSectorsByIsoinfo(image);
    ASSERT_GE(expected.size(), 2u);
    std::vector<uint8_t> table = DiscTest::ReadFile(dir / "IMAGE.DAT/Layer0/VOBTBL.DAT");
    ASSERT_EQ(table.size(), 1024u);
    std::map<int, std::pair<uint32_t, uint32_t>> listed;
    for (size_t at = 16; at < table.size() && table[at] == 1; at += 16) {
        std::string entry(table.begin() + long(at), table.begin() + long(at) + 16);
        auto be = [&](size_t i) {
            return uint32_t(uint8_t(entry[i])) << 24 | uint32_t(uint8_t(entry[i + 1])) << 16 |
                   uint32_t(uint8_t(entry[i + 2])) << 8 | uint8_t(entry[i + 3]);
        };
        listed[entry[1]] = {be(8) - 0x30000, be(12) - 0x30000};
    }
    EXPECT_EQ(listed, expected);
}
