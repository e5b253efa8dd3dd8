// Whole images checked by independent tools: isoinfo (ISO 9660 and Joliet), udfinfo (UDF) and
// libdvdread (reads the VIDEO_TS inside the image through its own UDF reader), and compared with the
// image genisoimage makes of the same folder.
#include "Support/FileRef.h"
#include "FileBlockSink.h"
#include "UDFBridge/FileNode.h"
#include "UDFBridge/UDFBuilder.h"

#include "DiscTestSupport.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

using DiscTest::FindTool;
using DiscTest::RunTool;
using DiscTest::TempDir;

namespace fs = std::filesystem;

#define REQUIRE_TOOL(name)                                                                                   \
    do {                                                                                                     \
        if (FindTool(name).empty())                                                                          \
            GTEST_SKIP() << name << " is not installed";                                                     \
    } while (0)

std::string Fixture()
{
    std::string why;
    std::string folder = DiscTest::SharedDVDFixture(why);
    EXPECT_FALSE(folder.empty()) << why;
    return folder;
}

struct ISOEntry {
    uint64_t size;
    uint32_t extent;
};

// "isoinfo -l" lines: flags, link counts, size, date, [ extent flags ], name.
std::map<std::string, ISOEntry> ListISO(const std::string& image, bool joliet)
{
    std::string out;
    std::vector<std::string> args = {"isoinfo", "-l", "-i", image};
    if (joliet) {
        args.push_back("-J");
        args.push_back("-j");
        args.push_back("iso8859-1");
    }
    RunTool(args, &out);
    std::map<std::string, ISOEntry> entries;
    std::regex line(R"(^[-d]\S+\s+\d+\s+\d+\s+\d+\s+(\d+)\s+.*\[\s*(\d+)\s+\d+\]\s+(.+?)\s*$)");
    std::regex dirLine(R"(^Directory listing of (.*)$)");
    std::string dir;
    std::istringstream in(out);
    std::string text;
    while (std::getline(in, text)) {
        std::smatch m;
        if (std::regex_match(text, m, dirLine)) {
            dir = m[1];
        } else if (std::regex_match(text, m, line)) {
            std::string name = m[3];
            if (name == "." || name == "..")
                continue;
            entries[dir + name] = {std::stoull(m[1]), uint32_t(std::stoul(m[2]))};
        }
    }
    return entries;
}

std::string BuildImage(const std::string& folder, const std::string& image, bool joliet, bool udf250,
                       CUDFBuilder* keep = nullptr)
{
    CFileBlockSink sink(image);
    CUDFBuilder local;
    CUDFBuilder& builder = keep ? *keep : local;
    builder.SetOutput(&sink);
    builder.GetParameter().SetVolumeIdentifier_char("TEST DISC");
    builder.SetDoJoliet(joliet);
    builder.CreateEmptyRootDir();
    builder.AddContentOfFSRef(FSRef{folder}, true, false, false);
    if (udf250)
        builder.CreateDirectoryStructures_UDF250();
    else
        builder.CreateDirectoryStructures();
    if (!builder.WriteImage())
        return "writing stopped";
    sink.Finish();
    uint64_t expected = uint64_t(builder.GetMaxBlockPosition()) * 2048;
    if (fs::file_size(image) != expected)
        return "image size " + std::to_string(fs::file_size(image)) + " != " + std::to_string(expected);
    return {};
}

TEST(UDFImageTools, BridgeImageReadByIsoinfo)
{
    REQUIRE_TOOL("isoinfo");
    REQUIRE_TOOL("dvdauthor");
    REQUIRE_TOOL("ffmpeg");
    std::string folder = Fixture();
    ASSERT_FALSE(folder.empty());
    TempDir dir;
    std::string image = dir / "bridge.iso";
    ASSERT_EQ(BuildImage(folder, image, true, false), "");

    std::string out;
    ASSERT_EQ(RunTool({"isoinfo", "-d", "-i", image}, &out), 0);
    EXPECT_NE(out.find("Volume id: TEST_DISC"), std::string::npos) << out;
    EXPECT_NE(out.find("Joliet with UCS level 3 found"), std::string::npos) << out;
    EXPECT_NE(out.find("Logical block size is: 2048"), std::string::npos);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(Volume size is: (\d+))")));
    EXPECT_EQ(std::stoull(m[1]) * 2048, fs::file_size(image));

    out.clear();
    ASSERT_EQ(RunTool({"isoinfo", "-f", "-i", image}, &out), 0);
    for (const char* name : {"/VIDEO_TS/VIDEO_TS.IFO;1", "/VIDEO_TS/VTS_01_1.VOB;1", "/VIDEO_TS/VTS_02_0.BUP;1",
                             "/AUDIO_TS"})
        EXPECT_NE(out.find(name), std::string::npos) << name << "\n" << out;

    auto iso = ListISO(image, false);
    auto joliet = ListISO(image, true);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(folder) / "VIDEO_TS")) {
        std::string name = entry.path().filename().string();
        ++files;
        ASSERT_TRUE(iso.count("/VIDEO_TS/" + name + ";1")) << name;
        EXPECT_EQ(iso["/VIDEO_TS/" + name + ";1"].size, fs::file_size(entry.path())) << name;
        ASSERT_TRUE(joliet.count("/VIDEO_TS/" + name)) << name;
        EXPECT_EQ(joliet["/VIDEO_TS/" + name].extent, iso["/VIDEO_TS/" + name + ";1"].extent) << name;
        // The bytes the ISO 9660 side points at are the file's.
        std::string extracted;
        RunTool({"isoinfo", "-i", image, "-x", "/VIDEO_TS/" + name + ";1"}, &extracted);
        auto original = DiscTest::ReadFile(entry.path().string());
        EXPECT_TRUE(extracted.size() == original.size() &&
                    std::equal(original.begin(), original.end(), extracted.begin(),
                               [](uint8_t a, char b) { return a == uint8_t(b); }))
            << name;
    }
    EXPECT_EQ(files, 8u);
}

// The ISO 9660 side's directory records carry no system use bytes, so readers that take them for
// extension entries (isoinfo -R, xorriso) read the tree cleanly; the copyright management
// information of the title-set files stays on the UDF side, in each one's DVD CGMS attribute.
TEST(UDFImageTools, BridgeImageWithCopyrightInformationReadsCleanWithExtensionsOn)
{
    REQUIRE_TOOL("isoinfo");
    REQUIRE_TOOL("xorriso");
    REQUIRE_TOOL("dvdauthor");
    REQUIRE_TOOL("ffmpeg");
    std::string folder = Fixture();
    ASSERT_FALSE(folder.empty());
    TempDir dir;
    std::string image = dir / "protected.iso";
    CUDFBuilder builder;
    // One generation copy, copyrighted, no scrambling: A0 00 00 00 00 00.
    builder.GetParameter().SetCopyrightManagementInformation(uint8_t(2), uint8_t(1), uint8_t(0));
    ASSERT_EQ(BuildImage(folder, image, false, false, &builder), "");

    std::string out;
    EXPECT_EQ(RunTool({"isoinfo", "-l", "-R", "-i", image}, &out, true), 0) << out;
    EXPECT_EQ(out.find("BAD RRVERSION"), std::string::npos) << out;
    EXPECT_NE(out.find("VTS_01_1.VOB;1"), std::string::npos) << out;
    out.clear();
    EXPECT_EQ(RunTool({"isoinfo", "-d", "-R", "-i", image}, &out, true), 0) << out;
    EXPECT_EQ(out.find("BAD RRVERSION"), std::string::npos) << out;
    EXPECT_NE(out.find("NO Rock Ridge present"), std::string::npos) << out;

    // xorriso loads the tree without a complaint and finds every file at its size.
    out.clear();
    EXPECT_EQ(RunTool({"xorriso", "-abort_on", "NEVER", "-return_with", "SORRY", "32", "-report_about", "WARNING",
                       "-indev", image, "-find", "/VIDEO_TS", "-type", "f", "-exec", "lsdl"},
                      &out, true),
              0)
        << out;
    for (const char* level : {"WARNING", "SORRY", "FAILURE"})
        EXPECT_EQ(out.find(level), std::string::npos) << level << "\n" << out;
    for (const auto& entry : fs::directory_iterator(fs::path(folder) / "VIDEO_TS")) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(std::regex_search(out, std::regex("\\s" + std::to_string(fs::file_size(entry.path())) +
                                                      "\\s.*'/VIDEO_TS/" + name + "'")))
            << name << "\n" << out;
    }

    // On the UDF side each title-set VOB's CGMS attribute holds the information.
    size_t titleSetVOBs = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(folder) / "VIDEO_TS")) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".VOB" && name.rfind("VIDEO_TS", 0) != 0)
            ++titleSetVOBs;
    }
    ASSERT_GT(titleSetVOBs, 0u);
    const auto bytes = DiscTest::ReadFile(image);
    const std::string tag = "*UDF DVD CGMS Info";
    size_t carrying = 0;
    for (auto at = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end()); at != bytes.end();
         at = std::search(at + 1, bytes.end(), tag.begin(), tag.end())) {
        const size_t cmi = size_t(at - bytes.begin()) + 33; // the identifier sits 17 bytes into the attribute
        ASSERT_LE(cmi + 6, bytes.size());
        const uint8_t expected[6] = {0xA0, 0, 0, 0, 0, 0};
        if (std::equal(expected, expected + 6, bytes.begin() + std::ptrdiff_t(cmi)))
            ++carrying;
    }
    EXPECT_EQ(carrying, titleSetVOBs);
}

TEST(UDFImageTools, BridgeImageReadByUdfinfoAndLibdvdread)
{
    REQUIRE_TOOL("udfinfo");
    REQUIRE_TOOL("dvdauthor");
    REQUIRE_TOOL("ffmpeg");
    std::string folder = Fixture();
    ASSERT_FALSE(folder.empty());
    TempDir dir;
    std::string image = dir / "bridge.iso";
    ASSERT_EQ(BuildImage(folder, image, false, false), "");

    std::string out;
    EXPECT_EQ(RunTool({"udfinfo", image}, &out, true), 0) << out;
    for (const char* expected : {"udfrev=1.02", "integrity=closed", "numfiles=8", "numdirs=3", "vid=TEST_DISC",
                                 "lvid=TEST DISC", "accesstype=readonly"})
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;

#ifdef SOLVANE_DVDREAD_CHECK
    out.clear();
    int rc = RunTool({SOLVANE_DVDREAD_CHECK, image, folder + "/VIDEO_TS"}, &out, true);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("titles 2 title_sets 2"), std::string::npos) << out;
    EXPECT_NE(out.find("RESULT OK"), std::string::npos) << out;
#endif
    if (!FindTool("lsdvd").empty()) {
        out.clear();
        EXPECT_EQ(RunTool({"lsdvd", image}, &out, true), 0) << out;
        EXPECT_NE(out.find("Title: 02"), std::string::npos) << out;
    }
}

TEST(UDFImageTools, SameLayoutAsGenisoimage)
{
    REQUIRE_TOOL("genisoimage");
    REQUIRE_TOOL("isoinfo");
    REQUIRE_TOOL("dvdauthor");
    REQUIRE_TOOL("ffmpeg");
    std::string folder = Fixture();
    ASSERT_FALSE(folder.empty());
    TempDir dir;
    std::string ours = dir / "ours.iso";
    std::string reference = dir / "reference.iso";
    CUDFBuilder builder;
    ASSERT_EQ(BuildImage(folder, ours, false, false, &builder), "");
    std::string log;
    ASSERT_EQ(RunTool({"genisoimage", "-quiet", "-dvd-video", "-o", reference, folder}, &log, true), 0) << log;

    auto a = ListISO(ours, false);
    auto b = ListISO(reference, false);
    std::vector<std::string> namesA, namesB;
    for (auto& [name, entry] : a)
        namesA.push_back(name);
    for (auto& [name, entry] : b)
        namesB.push_back(name);
    EXPECT_EQ(namesA, namesB);
    auto sectorOrder = [](std::map<std::string, ISOEntry>& entries) {
        std::vector<std::pair<uint32_t, std::string>> order;
        for (auto& [name, entry] : entries)
            if (name.rfind("/VIDEO_TS/", 0) == 0)
                order.push_back({entry.extent, name});
        std::sort(order.begin(), order.end());
        std::vector<std::string> names;
        for (auto& item : order)
            names.push_back(item.second);
        return names;
    };
    EXPECT_EQ(sectorOrder(a), sectorOrder(b));
    for (auto& [name, entry] : b)
        EXPECT_EQ(a[name].size, entry.size) << name;
    // The VIDEO_TS files keep the same distances between them as in the reference: the title-set
    // starts recorded in the IFO files hold in both images.
    uint32_t baseA = a["/VIDEO_TS/VIDEO_TS.IFO;1"].extent, baseB = b["/VIDEO_TS/VIDEO_TS.IFO;1"].extent;
    for (auto& [name, entry] : b)
        if (name.rfind("/VIDEO_TS/", 0) == 0)
            EXPECT_EQ(a[name].extent - baseA, entry.extent - baseB) << name;

    // VIDEO_TS files lie in player order, each title set contiguous from its IFO to its BUP.
    auto list = builder.GetFileList();
    ASSERT_EQ(list.size(), 8u);
    std::sort(list.begin(), list.end(), [](auto& x, auto& y) { return x.firstSector < y.firstSector; });
    std::vector<std::string> order;
    for (auto& file : list)
        order.push_back(file.name);
    EXPECT_EQ(order, (std::vector<std::string>{"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_1.VOB",
                                               "VTS_01_0.BUP", "VTS_02_0.IFO", "VTS_02_1.VOB", "VTS_02_0.BUP"}));
    for (size_t i = 2; i < list.size(); ++i)
        EXPECT_EQ(list[i].firstSector, list[i - 1].lastSector + 1) << list[i].name;
    EXPECT_EQ(builder.GetMaxVideoTSBlockCount(), (fs::file_size(folder + "/VIDEO_TS/VTS_01_1.VOB") +
                                                  fs::file_size(folder + "/VIDEO_TS/VTS_02_1.VOB")) / 2048 +
                                                     3 + 3 + 6 * 4);
}

TEST(UDFImageTools, UDF250ImageReadByUdfinfo)
{
    REQUIRE_TOOL("udfinfo");
    REQUIRE_TOOL("dvdauthor");
    REQUIRE_TOOL("ffmpeg");
    std::string folder = Fixture();
    ASSERT_FALSE(folder.empty());
    TempDir dir;
    std::string image = dir / "udf250.img";
    CUDFBuilder builder;
    ASSERT_EQ(BuildImage(folder, image, false, true, &builder), "");
    EXPECT_EQ((builder.GetMaxBlockPosition() - 257) % 32, 31u);
    std::string out;
    EXPECT_EQ(RunTool({"udfinfo", image}, &out, true), 0) << out;
    for (const char* expected : {"udfrev=2.50", "integrity=closed", "numfiles=8", "numdirs=3", "vid=TEST_DISC"})
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
}


// Extracts the UDF side of an image with 7-Zip and compares every file with its source.
void CompareUDFExtraction(const std::string& image, const std::string& into,
                          const std::vector<std::pair<std::string, std::string>>& sources)
{
    std::string out;
    ASSERT_EQ(RunTool({"7z", "x", "-tudf", "-y", "-o" + into, image}, &out, true), 0) << out;
    size_t compared = 0;
    for (const auto& [sourceFolder, imageFolder] : sources) {
        for (const auto& entry : fs::recursive_directory_iterator(sourceFolder)) {
            fs::path relative = fs::relative(entry.path(), sourceFolder);
            fs::path extracted = fs::path(into) / imageFolder / relative;
            ASSERT_TRUE(fs::exists(extracted)) << extracted;
            if (entry.is_regular_file()) {
                EXPECT_EQ(DiscTest::ReadFile(extracted.string()), DiscTest::ReadFile(entry.path().string()))
                    << relative;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 0u);
}

} // namespace

namespace {

TEST(UDFImageTools, MixedContentWithUnicodeNames)
{
    REQUIRE_TOOL("udfinfo");
    REQUIRE_TOOL("isoinfo");
    REQUIRE_TOOL("dvdauthor");
    REQUIRE_TOOL("ffmpeg");
    std::string folder = Fixture();
    ASSERT_FALSE(folder.empty());
    TempDir dir;
    // DVD-ROM data: nested folders, names Joliet and ISO 9660 must change, colliding ISO names,
    // an empty file, a file one byte over a sector and a directory with many entries.
    DiscTest::WriteFile(dir / "data/Read Me.txt", "hello");
    DiscTest::WriteFile(dir / "data/empty.bin", "");
    DiscTest::WriteFileOfSize(dir / "data/odd.bin", 2049);
    DiscTest::WriteFile(dir / "data/Fotos/\xC3\x89t\xC3\xA9 2006.jpg", "jpeg");
    DiscTest::WriteFile(dir / "data/Fotos/\xE6\x97\xA5\xE6\x9C\xAC.txt", "nihon");
    DiscTest::WriteFile(dir / "data/Fotos/a;b,c.txt", "punct");
    DiscTest::WriteFile(dir / "data/Deep/er/still/deeper/file.dat", "deep");
    for (int i = 0; i < 120; ++i)
        DiscTest::WriteFile(dir / ("data/Many/a long file name number " + std::to_string(i) + ".text"), "x");

    std::string image = dir / "mixed.iso";
    CFileBlockSink sink(image);
    CUDFBuilder builder(&sink);
    builder.GetParameter().SetVolumeIdentifier_char("MIXED");
    builder.SetDoJoliet(true);
    builder.CreateEmptyRootDir();
    builder.AddContentOfFSRef(FSRef{folder}, true, false, false);
    builder.AddContentOfFSRef(FSRef{dir / "data"}, false, true, false);
    builder.CreateDirectoryStructures();
    ASSERT_TRUE(builder.WriteImage());
    sink.Finish();
    ASSERT_EQ(fs::file_size(image), uint64_t(builder.GetMaxBlockPosition()) * 2048);

    std::string out;
    EXPECT_EQ(RunTool({"udfinfo", image}, &out, true), 0) << out;
    EXPECT_NE(out.find("numfiles=135"), std::string::npos) << out;
    EXPECT_NE(out.find("numdirs=9"), std::string::npos) << out;

    auto joliet = ListISO(image, true);
    // isoinfo prints Joliet names in ISO 8859-1; characters outside it come out as "_".
    EXPECT_TRUE(joliet.count("/Fotos/\xC9t\xE9 2006.jpg")) << "Joliet keeps accented names";
    EXPECT_TRUE(joliet.count("/Fotos/__.txt"));
    EXPECT_TRUE(joliet.count("/Fotos/abc.txt"));
    EXPECT_EQ(joliet["/odd.bin"].size, 2049u);
    EXPECT_EQ(joliet["/empty.bin"].size, 0u);
    EXPECT_EQ(joliet["/empty.bin"].extent, 0u);
    size_t many = 0;
    for (auto& [name, entry] : joliet)
        many += name.rfind("/Many/", 0) == 0 ? 1 : 0;
    EXPECT_EQ(many, 120u);

    auto iso = ListISO(image, false);
    EXPECT_TRUE(iso.count("/FOTOS/ETE2006.JPG;1"));
    EXPECT_TRUE(iso.count("/README.TXT;1"));
    std::set<std::string> manyISO;
    for (auto& [name, entry] : iso)
        if (name.rfind("/MANY/", 0) == 0)
            manyISO.insert(name);
    EXPECT_EQ(manyISO.size(), 120u) << "colliding ISO names were made unique";
    std::string extracted;
    RunTool({"isoinfo", "-i", image, "-x", "/DEEP/ER/STILL/DEEPER/FILE.DAT;1"}, &extracted);
    EXPECT_EQ(extracted, "deep");

#ifdef SOLVANE_DVDREAD_CHECK
    out.clear();
    EXPECT_EQ(RunTool({SOLVANE_DVDREAD_CHECK, image, folder + "/VIDEO_TS"}, &out, true), 0) << out;
#endif
    // Every DVD-ROM file is a layer-break candidate at its first sector.
    auto& candidates = builder.DVDROMLayerBreakArray();
    EXPECT_EQ(candidates.size(), 135u - 8u);
    bool sawDeep = false;
    for (auto& c : candidates)
        if (c.name == "file.dat") {
            sawDeep = true;
            EXPECT_EQ(c.path, "/Deep/er/still/deeper");
            EXPECT_EQ(c.kind, -1);
        }
    EXPECT_TRUE(sawDeep);

    // 7-Zip reads the UDF side: every name (Unicode included) and every byte comes back.
    if (!FindTool("7z").empty())
        CompareUDFExtraction(image, dir / "out102", {{folder, ""}, {dir / "data", ""}});

    // The same content as a UDF 2.50 image with its metadata partition.
    {
        std::string image250 = dir / "mixed250.img";
        CFileBlockSink sink250(image250);
        CUDFBuilder builder250(&sink250);
        builder250.GetParameter().SetVolumeIdentifier_char("MIXED");
        builder250.AddContentOfFSRef(FSRef{folder}, true, false, false);
        builder250.AddContentOfFSRef(FSRef{dir / "data"}, false, true, false);
        builder250.CreateDirectoryStructures_UDF250();
        ASSERT_TRUE(builder250.WriteImage());
        sink250.Finish();
        EXPECT_EQ(fs::file_size(image250), uint64_t(builder250.GetMaxBlockPosition()) * 2048);
        out.clear();
        EXPECT_EQ(RunTool({"udfinfo", image250}, &out, true), 0) << out;
        EXPECT_NE(out.find("udfrev=2.50"), std::string::npos) << out;
        EXPECT_NE(out.find("numfiles=135"), std::string::npos) << out;
        EXPECT_NE(out.find("numdirs=9"), std::string::npos) << out;
        if (!FindTool("7z").empty())
            CompareUDFExtraction(image250, dir / "out250", {{folder, ""}, {dir / "data", ""}});
    }
}

} // namespace
