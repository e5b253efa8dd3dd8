// The whole output chain: a dvdauthor-made VIDEO_TS folder laid out by the image builder, written
// through the ring buffer by the formatter thread and drained into an image file by the file job's
// writer thread; the image is then read by lsdvd and isoinfo and must show exactly the folder.
#include "Burning/Devices/COutputDevice.h"
#include "UDFBridge/DVDLogging.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CFormatterRecord.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include "DiscTestSupport.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using DiscTest::FindTool;
using DiscTest::RunTool;

namespace {

#define REQUIRE_TOOL(name)                                                                                   \
    do {                                                                                                     \
        if (FindTool(name).empty())                                                                          \
            GTEST_SKIP() << name << " is not installed";                                                     \
    } while (0)

class LineLog : public CDVDLogging {
public:
    void logMessage(const std::string& text, int) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

struct RunResult {
    int32_t status = 0;
    std::string message;
    int recordStatus = 0;
};

enum class Interrupt { None, AbortAfterStart };

// Formats folder into image through the formatter, its threads and the file job.
RunResult Format(const std::string& folder, const std::string& image, Interrupt interrupt = Interrupt::None,
                 LineLog* log = nullptr, uint32_t rma = 0, const std::string& dvdROM = {})
{
    NimbrelError_Reset();
    RunResult r;
    CUDFDVDFormatter formatter(nullptr);
    CFormatterFileDevice device(new CFileOutputDevice, 0);
    device.SetCFURL(image);
    formatter.SetLogging(log);
    formatter.SetDiscName("Chain Test");
    formatter.SetDoJoliet(true);
    formatter.GetRecord()->SetDVDStandard(FourCC("SD  "));
    formatter.GetRecord()->SetRMA(rma);
    formatter.ClearDirectoryStructure();
    formatter.AddContentOfFSRef(folder, true, false, false);
    if (!dvdROM.empty())
        formatter.AddContentOfFSRef(dvdROM, false, true, false);
    formatter.Prepare();
    formatter.SetDevice(&device);
    if (formatter.InsertMedia(1) && formatter.Start()) {
        if (interrupt == Interrupt::AbortAfterStart)
            formatter.Abort();
        while (!formatter.writingIsFinished()) {
            int part, total, state;
            std::string text;
            formatter.GetStatus(part, total, text, state);
            EXPECT_LE(part, total);
            ::usleep(20000);
        }
    }
    r.status = formatter.FinishAndCopyMessage(r.message);
    r.recordStatus = formatter.GetRecord()->GetStatus();
    formatter.SetDevice(nullptr);
    return r;
}

std::string ReadAll(const std::string& path)
{
    return DiscTest::ReadFileText(path);
}

// lsdvd's report without the disc title (the folder has none, the image its volume name).
std::string Lsdvd(const std::string& where)
{
    std::string out;
    RunTool({"lsdvd", "-x", where}, &out);
    std::istringstream in(out);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.rfind("Disc Title:", 0) != 0)
            kept += line + "\n";
    return kept;
}

// "isoinfo -J -l": path → size of every file in the Joliet tree.
std::map<std::string, uint64_t> JolietFiles(const std::string& image)
{
    std::string out;
    RunTool({"isoinfo", "-J", "-l", "-i", image}, &out);
    std::map<std::string, uint64_t> files;
    std::regex dirLine(R"(^Directory listing of (.*)$)");
    std::regex fileLine(R"(^-\S+\s+\d+\s+\d+\s+\d+\s+(\d+)\s+.*\]\s+(.+?)\s*$)");
    std::string dir;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_match(line, m, dirLine))
            dir = m[1];
        else if (std::regex_match(line, m, fileLine))
            files[dir + std::string(m[2])] = std::stoull(m[1]);
    }
    return files;
}

std::map<std::string, uint64_t> FolderFiles(const std::string& folder)
{
    std::map<std::string, uint64_t> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files["/" + fs::relative(entry.path(), folder).string()] = entry.file_size();
    return files;
}

std::string Fixture()
{
    std::string why;
    std::string folder = DiscTest::SharedDVDFixture(why);
    EXPECT_FALSE(folder.empty()) << why;
    return folder;
}

} // namespace

TEST(FormatterChain, ImageReadByLsdvdAndIsoinfoExactlyAsTheFolder)
{
    REQUIRE_TOOL("lsdvd");
    REQUIRE_TOOL("isoinfo");
    REQUIRE_TOOL("dvdauthor");
    REQUIRE_TOOL("ffmpeg");
    std::string folder = Fixture();
    ASSERT_FALSE(folder.empty());
    DiscTest::TempDir dir;
    std::string image = dir / "Chain.img";
    LineLog log;
    RunResult r = Format(folder, image, Interrupt::None, &log);
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(r.recordStatus, CFormatterRecord::kStatusFinished);
    ASSERT_TRUE(fs::exists(image));
    EXPECT_EQ(fs::file_size(image) % 2048, 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "no partial file";
    EXPECT_FALSE(log.lines.empty());

    std::string expected = Lsdvd(folder);
    ASSERT_NE(expected.find("Title: 02"), std::string::npos) << expected;
    EXPECT_EQ(Lsdvd(image), expected);

    std::map<std::string, uint64_t> inImage = JolietFiles(image);
    std::map<std::string, uint64_t> inFolder = FolderFiles(folder);
    EXPECT_EQ(inImage, inFolder);
    for (const auto& [path, size] : inFolder) {
        std::string content;
        RunTool({"isoinfo", "-J", "-i", image, "-x", path}, &content);
        EXPECT_TRUE(content == ReadAll(folder + path)) << path << " differs";
    }
}

// A DVD-ROM file of more than 4 GiB (sparse: the formatter reads its zeros, the image file keeps them
// as holes) keeps its whole size in the ISO 9660 and Joliet directories, as two file sections that
// xorriso joins and whose bytes lie where it says, and in the UDF directory as 7-Zip reads it.
TEST(FormatterChain, ADataFileOver4GiBKeepsItsSizeInEveryDirectory)
{
    REQUIRE_TOOL("xorriso");
    REQUIRE_TOOL("isoinfo");
    REQUIRE_TOOL("dvdauthor");
    REQUIRE_TOOL("ffmpeg");
    std::string folder = Fixture();
    ASSERT_FALSE(folder.empty());
    DiscTest::TempDir dir;
    const std::string data = dir / "data";
    fs::create_directories(data);
    constexpr uint64_t kSection = 0xFFFFF800ull;
    constexpr uint64_t kLength = (uint64_t(1) << 32) + (uint64_t(20) << 20) + 1234;
    const std::string big = data + "/Big Data.bin";
    {
        std::ofstream out(big, std::ios::binary);
        const auto mark = [&out](uint64_t at, const char* text) {
            out.seekp(std::streamoff(at));
            out.write(text, 4);
        };
        mark(0, "HEAD");
        mark(kSection - 4, "END1");
        mark(kSection, "SEC2");
        mark(kLength - 4, "TAIL");
        ASSERT_TRUE(out.good());
    }
    DiscTest::WriteFile(data + "/small.txt", "small");
    ASSERT_EQ(fs::file_size(big), kLength);
    // Where the folder's file system keeps holes, the image's zeros are holes too.
    const auto allocated = [](const std::string& path) {
        struct stat st = {};
        return ::stat(path.c_str(), &st) == 0 ? uint64_t(st.st_blocks) * 512 : ~uint64_t(0);
    };
    const bool holes = allocated(big) < kLength / 2;

    const std::string image = dir / "Big.img";
    RunResult r = Format(folder, image, Interrupt::None, nullptr, 0, data);
    ASSERT_EQ(r.status, 0) << r.message;
    ASSERT_TRUE(fs::exists(image));
    EXPECT_GT(fs::file_size(image), kLength);
    if (holes)
        EXPECT_LT(allocated(image), uint64_t(64) << 20) << "the image keeps the file's zeros as holes";
    fs::remove(big);

    const auto readAt = [&image](uint64_t at) {
        std::ifstream in(image, std::ios::binary);
        in.seekg(std::streamoff(at));
        char text[4] = {};
        in.read(text, 4);
        return std::string(text, 4);
    };
    // xorriso, on the ISO 9660 tree and on the Joliet tree: "File data lba: section, first sector,
    // sectors, file size, path".
    for (const bool joliet : {false, true}) {
        SCOPED_TRACE(joliet ? "Joliet" : "ISO 9660");
        std::string out;
        std::vector<std::string> args = {"xorriso", "-abort_on", "FAILURE", "-read_fs", joliet ? "norock" : "ecma119"};
        for (const char* a : {"-indev", image.c_str(), "-find", "/", "-exec", "report_lba", "--"})
            args.push_back(a);
        ASSERT_EQ(RunTool(args, &out, true), 0) << out;
        std::regex lineForm(R"(File data lba:\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*,\s*'(.*)')");
        std::vector<std::array<uint64_t, 4>> sections;
        std::istringstream in(out);
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (std::regex_search(line, m, lineForm) &&
                m[5] == (joliet ? std::string("/Big Data.bin") : std::string("/BIGDATA.BIN")))
                sections.push_back({std::stoull(m[1]), std::stoull(m[2]), std::stoull(m[3]), std::stoull(m[4])});
        }
        ASSERT_EQ(sections.size(), 2u) << out;
        for (const auto& section : sections)
            EXPECT_EQ(section[3], kLength) << "the file's size is the sum of its sections";
        EXPECT_EQ(sections[0][2] * 2048, kSection);
        EXPECT_EQ(sections[1][1], sections[0][1] + sections[0][2]) << "the second section follows the first";
        EXPECT_EQ(sections[1][2], (kLength - kSection + 2047) / 2048);
        EXPECT_EQ(readAt(sections[0][1] * 2048), "HEAD");
        EXPECT_EQ(readAt(sections[0][1] * 2048 + kSection - 4), "END1");
        EXPECT_EQ(readAt(sections[1][1] * 2048), "SEC2");
        EXPECT_EQ(readAt(sections[1][1] * 2048 + (kLength - kSection) - 4), "TAIL");
    }
    // isoinfo lists the two records of the file's sections; their sizes add up to the file's.
    for (const bool joliet : {false, true}) {
        SCOPED_TRACE(joliet ? "isoinfo -J" : "isoinfo");
        std::string out;
        std::vector<std::string> args = {"isoinfo", "-l", "-i", image};
        if (joliet)
            args.push_back("-J");
        RunTool(args, &out);
        // isoinfo prints a multi-extent record's flags as "FFFF" without the closing bracket.
        std::regex fileLine(R"(^-\S+\s+\d+\s+\d+\s+\d+\s+(\d+)\s+.*\[\s*\d+\s+[0-9A-F]+\]?\s+(.+?)\s*$)");
        uint64_t total = 0;
        int records = 0;
        std::istringstream in(out);
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (std::regex_match(line, m, fileLine) &&
                m[2] == (joliet ? std::string("Big Data.bin") : std::string("BIGDATA.BIN;1"))) {
                total += std::stoull(m[1]);
                ++records;
            }
        }
        EXPECT_EQ(records, 2) << out;
        EXPECT_EQ(total, kLength) << out;
    }
    // The UDF side, as 7-Zip lists it.
    if (!FindTool("7z").empty()) {
        std::string out;
        RunTool({"7z", "l", "-tudf", image}, &out);
        EXPECT_TRUE(std::regex_search(out, std::regex(" " + std::to_string(kLength) + R"(\s+\d*\s*Big Data\.bin)")))
            << out;
    }
}

TEST(FormatterChain, RegionMaskReachesTheVideoManagerOnly)
{
    REQUIRE_TOOL("isoinfo");
    REQUIRE_TOOL("dvdauthor");
    REQUIRE_TOOL("ffmpeg");
    std::string folder = Fixture();
    ASSERT_FALSE(folder.empty());
    DiscTest::TempDir dir;
    std::string image = dir / "Region.img";
    RunResult r = Format(folder, image, Interrupt::None, nullptr, 0xFE);
    ASSERT_EQ(r.status, 0) << r.message;
    for (const char* name : {"/VIDEO_TS/VIDEO_TS.IFO", "/VIDEO_TS/VIDEO_TS.BUP", "/VIDEO_TS/VTS_01_0.IFO"}) {
        std::string content;
        RunTool({"isoinfo", "-J", "-i", image, "-x", name}, &content);
        std::string original = ReadAll(folder + name);
        ASSERT_EQ(content.size(), original.size()) << name;
        bool vmg = std::string(name).find("VIDEO_TS.") != std::string::npos;
        if (vmg) {
            EXPECT_EQ(uint8_t(content[35]), 0xFE) << name;
            original[35] = content[35];
        }
        EXPECT_TRUE(content == original) << name << " differs beyond the region mask";
    }
}

TEST(FormatterChain, AbortLeavesNoImageAndReportsTheAbort)
{
    REQUIRE_TOOL("dvdauthor");
    REQUIRE_TOOL("ffmpeg");
    std::string folder = Fixture();
    ASSERT_FALSE(folder.empty());
    DiscTest::TempDir dir;
    std::string image = dir / "Aborted.img";
    RunResult r = Format(folder, image, Interrupt::AbortAfterStart);
    EXPECT_EQ(r.status, -27);
    EXPECT_NE(r.recordStatus, CFormatterRecord::kStatusFinished);
    EXPECT_TRUE(fs::is_empty(dir.path())) << "neither the image nor a partial file remains";
}

TEST(FormatterChain, FullDiskIsReportedAndLeavesNothing)
{
    REQUIRE_TOOL("dvdauthor");
    REQUIRE_TOOL("ffmpeg");
    std::string folder = Fixture();
    ASSERT_FALSE(folder.empty());
    DiscTest::TempDir dir;
    std::string image = dir / "Full.img";
    // A file size limit well below the image stands in for a full disk.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 512 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    RunResult r = Format(folder, image);
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_EQ(r.status, -34) << r.message;
    EXPECT_EQ(r.recordStatus, CFormatterRecord::kStatusFailed);
    EXPECT_FALSE(r.message.empty());
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(FormatterChain, NoDestinationFailsClearly)
{
    NimbrelError_Reset();
    CUDFDVDFormatter formatter(nullptr);
    EXPECT_FALSE(formatter.InsertMedia(1));
    EXPECT_FALSE(formatter.Start());
    std::string message;
    EXPECT_NE(formatter.FinishAndCopyMessage(message), 0);
    NimbrelError_Reset();
}

// The volume label udfinfo reads: the disc's name as the record filters it, "DVD" for a name with
// nothing left, and the builder's "Undefined" when no name was ever given (never a blank volume).
TEST(FormatterChain, TheVolumeLabelComesFromTheDiscName)
{
    REQUIRE_TOOL("udfinfo");
    DiscTest::TempDir dir;
    const std::string folder = dir / "content";
    fs::create_directories(folder);
    DiscTest::WriteFileOfSize(folder + "/a.bin", 4096);
    const struct {
        const char* name; // null: not named at all
        const char* label;
    } cases[] = {{"my disc 2", "MY_DISC_2"}, {"", "DVD"}, {nullptr, "Undefined"}};
    for (const auto& c : cases) {
        NimbrelError_Reset();
        const std::string image = dir / "named.img";
        CUDFDVDFormatter formatter(nullptr);
        CFormatterFileDevice device(new CFileOutputDevice, 0);
        device.SetCFURL(image);
        if (c.name)
            formatter.SetDiscName(c.name);
        formatter.ClearDirectoryStructure();
        formatter.AddContentOfFSRef(folder, false, true, false);
        formatter.Prepare();
        formatter.SetDevice(&device);
        ASSERT_TRUE(formatter.InsertMedia(1) && formatter.Start());
        while (!formatter.writingIsFinished())
            ::usleep(2000);
        std::string message;
        ASSERT_EQ(formatter.FinishAndCopyMessage(message), 0) << message;
        formatter.SetDevice(nullptr);
        std::string info;
        RunTool({"udfinfo", image}, &info);
        EXPECT_NE(info.find(std::string("\nlabel=") + c.label + "\n"), std::string::npos) << info;
        fs::remove(image);
    }
    NimbrelError_Reset();
}
