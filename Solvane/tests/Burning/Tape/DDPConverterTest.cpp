// Converting per-layer tape-image sets into one HD DVD file set: the map and identification records,
// the disc information file (xmllint), the control files, and every refusal of an input, including
// file names in the map that would leave the layer's folder. Input sets are written by hand.
#include "Burning/Tape/DDPFormatConverter.h"
#include "UDFBridge/UI/FormatterDocumentRecord.h"
#include "UDFBuilder/Formatter/CFormatterRecord.h"

#include "DiscTestSupport.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>

namespace fs = std::filesystem;
using DiscTest::ReadFile;
using DiscTest::TempDir;

namespace {

struct Entry {
    std::string type;
    uint32_t length;
    uint32_t start;
    char mode;
    std::string name;
};

struct Set {
    std::string level = "DDP 2.00";
    int layers = 1;
    int layer = 0;
    char direction = 'I';
    char scrambling = '0';
    std::string disc = "DV";
    uint8_t bookType = 0x01; // first byte of the control data
    uint32_t controlSectors = 16;
    std::vector<Entry> entries;
};

std::string Blank128() { return std::string(128, ' '); }

void Place(std::string& r, size_t at, const std::string& text) { r.replace(at, text.size(), text); }

std::string Digits(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08u", value);
    return text;
}

// Writes folder/DDPID and the files its map names (control data with its book type, others filled).
void WriteSet(const std::string& folder, const Set& set)
{
    fs::create_directories(folder);
    std::string id = Blank128();
    Place(id, 0, set.level);
    Place(id, 38, "VANTARO MASTER ID TEXT");
    Place(id, 87, set.disc);
    id[89] = '1';
    id[90] = '0';
    id[91] = char('0' + set.layers);
    id[92] = char('0' + set.layer);
    id[93] = set.direction;
    id[94] = 'B';
    id[95] = set.scrambling;
    std::string all = id;
    for (const Entry& e : set.entries) {
        std::string r = Blank128();
        Place(r, 0, "VVVM");
        Place(r, 4, e.type);
        Place(r, 14, Digits(e.length));
        Place(r, 22, Digits(e.start));
        Place(r, 38, "DV");
        r[40] = e.mode;
        r[41] = '0';
        Place(r, 74, e.name.substr(0, 17));
        all += r;
        if (e.name.find('/') != std::string::npos || e.name.empty())
            continue;
        if (e.type == "D2") {
            std::string control(set.controlSectors * 2054, '\0');
            control[6] = char(set.bookType);
            DiscTest::WriteFile(folder + "/" + e.name, control);
        } else if (e.type != "D0") {
            DiscTest::WriteFileOfSize(folder + "/" + e.name, 3000, 5);
        }
    }
    DiscTest::WriteFile(folder + "/DDPID", all);
}

std::vector<std::string> Records(const std::string& path)
{
    std::vector<uint8_t> bytes = ReadFile(path);
    std::vector<std::string> out;
    for (size_t at = 0; at + 128 <= bytes.size(); at += 128)
        out.emplace_back(bytes.begin() + long(at), bytes.begin() + long(at) + 128);
    EXPECT_EQ(bytes.size() % 128, 0u);
    return out;
}

std::string Text(const std::string& path)
{
    std::vector<uint8_t> bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

Set SingleLayer()
{
    Set s;
    s.entries = {{"D2", 16, 193024, '1', "CONTROL.DAT"}, {"D0", 1000, 196608, '0', "MAIN.DAT"}};
    return s;
}

// Two layers on the opposite track path: layer 1 starts where layer 0 ends (its end sector recorded).
std::pair<Set, Set> TwoLayers()
{
    Set l0;
    l0.level = "DDP 2.10";
    l0.layers = 2;
    l0.direction = 'O';
    l0.entries = {{"D2", 16, 193024, '1', "CONTROL.DAT"}, {"D0", 1000, 196608, '0', "IMAGE.DAT"}};
    Set l1 = l0;
    l1.layer = 1;
    l1.entries = {{"D2", 16, 193024, '1', "CONTROL.DAT"}, {"D0", 800, 196608 + 1000 - 1, '0', "IMAGE.DAT"}};
    return {l0, l1};
}

const std::string kAuthor = "Vantaro 1.0";

} // namespace

TEST(DDPConverter, OneLayerSetBecomesDDP300)
{
    TempDir dir;
    WriteSet(dir / "Layer0", SingleLayer());
    std::string error;
    ASSERT_EQ(DDPFormatConverter::Process(dir / "Layer0/DDPID", "", dir.path(), false, kAuthor, &error), 0) << error;

    std::vector<std::string> out = Records(dir / "DDPID");
    ASSERT_EQ(out.size(), 4u);
    const std::string& id = out[0];
    EXPECT_EQ(id.substr(0, 8), "DDP 3.00");
    EXPECT_EQ(id.substr(38, 22), "VANTARO MASTER ID TEXT");
    EXPECT_EQ(id.substr(87, 9), "3X10" "10IB ") << "DVD-ROM content, one layer, layer 0";
    EXPECT_EQ(id.substr(8, 30), std::string(30, ' '));
    EXPECT_EQ(id.substr(96), std::string(32, ' '));

    // Control data: the start in hexadecimal, the new name at byte 45, layer 0.
    const std::string& control = out[1];
    EXPECT_EQ(control.substr(0, 30), "VVVMD2        00000016   2F200");
    EXPECT_EQ(control.substr(38, 7), "DV10  0");
    EXPECT_EQ(control.substr(45, 17), "CONTROL.DAT      ");
    EXPECT_EQ(control.substr(62, 12), "           0");
    EXPECT_EQ(control.substr(74), std::string(54, ' ')) << "the old name field is blank";

    const std::string& info = out[2];
    const uintmax_t infoSize = fs::file_size(dir / "DISCINFO.XML");
    char length[9];
    std::snprintf(length, sizeof length, "%8ju", infoSize);
    EXPECT_EQ(info.substr(0, 30), std::string("VVVMD7        ") + length + "        ");
    EXPECT_EQ(info.substr(38, 24), "       DISCINFO.XML     ");

    const std::string& image = out[3];
    EXPECT_EQ(image.substr(0, 38), "VVVMD0            1000   30000        ");
    EXPECT_EQ(image.substr(38, 24), "DV00  0IMAGE.DAT        ");
    EXPECT_EQ(image.substr(62, 12), "           0");
    EXPECT_EQ(ReadFile(dir / "CONTROL.DAT"), ReadFile(dir / "Layer0/CONTROL.DAT"));

    // The disc information file, as it must read, the time aside.
    std::string xml = Text(dir / "DISCINFO.XML");
    std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><DiscInformationFile><DiscInformation>"
        "<DateTime Type=\"Created\">TIME</DateTime><NumberLayers>1</NumberLayers><LayerType>PTP</LayerType>"
        "<Layer Type=\"0\"><StartAddress>0</StartAddress><Length>1000</Length></Layer>"
        "<BCA>10011104481200000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000</BCA><Title>HDDVDVIDEO</Title>"
        "<Author>Vantaro 1.0</Author><CopyrightNotice>Unknown</CopyrightNotice>"
        "<Abstract>DDP 3.00 HD DVD-Video file set</Abstract><DID>00000001-0001-0001-0001-000000000001</DID>"
        "</DiscInformation></DiscInformationFile>";
    std::regex time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
    EXPECT_EQ(std::regex_replace(xml, time, "TIME"), expected);
    if (!DiscTest::FindTool("xmllint").empty()) {
        std::string output;
        EXPECT_EQ(DiscTest::RunTool({"xmllint", "--noout", dir / "DISCINFO.XML"}, &output, true), 0) << output;
    }
}

TEST(DDPConverter, TwoOppositeLayersThroughTheEntry)
{
    TempDir dir;
    auto [l0, l1] = TwoLayers();
    WriteSet(dir / "Layer0", l0);
    WriteSet(dir / "Layer1", l1);
    DiscTest::WriteFileOfSize(dir / "Layer0/IMAGE.DAT", 4096, 1);
    DiscTest::WriteFileOfSize(dir / "Layer1/IMAGE.DAT", 4096, 2);
    const std::vector<uint8_t> image0 = ReadFile(dir / "Layer0/IMAGE.DAT");
    const std::vector<uint8_t> image1 = ReadFile(dir / "Layer1/IMAGE.DAT");

    // The burn run's entry: the record names the format, the master's folder and the layers.
    FormatterDocumentRecord record;
    record.setTapeFormat(kTapeFormatCMF2);
    record.setDiscLayerCount(FourCC("TWO "));
    record.setImageFilePath(QString::fromStdString(dir.path()));
    std::string error;
    ASSERT_EQ(DDPFormatConverter::convertFormatWithRecord(&record, &error), 0) << error;
    EXPECT_FALSE(fs::exists(dir / "Layer0"));
    EXPECT_FALSE(fs::exists(dir / "Layer1"));
    EXPECT_EQ(ReadFile(dir / "IMAGE0.DAT"), image0);
    EXPECT_EQ(ReadFile(dir / "IMAGE1.DAT"), image1);
    EXPECT_TRUE(fs::exists(dir / "CONTROL0.DAT"));
    EXPECT_FALSE(fs::exists(dir / "CONTROL1.DAT")) << "layer 1's control data is not copied on the opposite path";

    std::vector<std::string> out = Records(dir / "CMFID.DAT");
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0].substr(0, 8), "CMF 2.00");
    EXPECT_EQ(out[0].substr(91, 3), "2AO");
    EXPECT_EQ(out[1].substr(45, 17), "CONTROL0.DAT     ");
    EXPECT_EQ(out[2].substr(4, 2), "D7");
    EXPECT_EQ(out[3].substr(0, 30), "VVVMD0            1000   30000");
    EXPECT_EQ(out[3].substr(44, 11), "0IMAGE0.DAT");
    char start[9];
    std::snprintf(start, sizeof start, "%8X", (196608u + 1000 - 1) ^ 0xFFFFFFu);
    EXPECT_EQ(out[4].substr(0, 30), std::string("VVVMD0             800") + start);
    EXPECT_EQ(out[4].substr(44, 11), "1IMAGE1.DAT");

    std::string xml = Text(dir / "DISCINFO.XML");
    EXPECT_NE(xml.find("<NumberLayers>2</NumberLayers><LayerType>OTP</LayerType>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Layer Type=\"1\"><StartAddress>1000</StartAddress><Length>800</Length></Layer>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<Abstract>CMF 2.00 HD DVD-Video file set</Abstract>"), std::string::npos);
}

TEST(DDPConverter, HDControlDataIsPaddedToThirtyTwoSectors)
{
    TempDir dir;
    Set s = SingleLayer();
    s.bookType = 0x43; // HD DVD-ROM
    s.controlSectors = 2;
    WriteSet(dir / "Layer0", s);
    ASSERT_EQ(DDPFormatConverter::Process(dir / "Layer0/DDPID", "", dir.path(), false, kAuthor), 0);
    std::vector<uint8_t> control = ReadFile(dir / "CONTROL.DAT");
    ASSERT_EQ(control.size(), 32u * 2054);
    EXPECT_EQ(std::vector<uint8_t>(control.begin(), control.begin() + 2 * 2054), ReadFile(dir / "Layer0/CONTROL.DAT"));
    EXPECT_TRUE(std::all_of(control.begin() + 2 * 2054, control.end(), [](uint8_t b) { return b == 0; }));
    std::vector<std::string> out = Records(dir / "DDPID");
    EXPECT_EQ(out[0].substr(87, 2), "HD");
    EXPECT_EQ(out[1].substr(14, 8), "      32");
}

TEST(DDPConverter, RefusedInputsWriteNothing)
{
    struct Case {
        const char* name;
        std::function<void(Set&, Set&)> change;
        bool twoLayers;
        const char* message; // part of the error text
    } cases[] = {
        {"directions differ", [](Set&, Set& b) { b.direction = 'I'; }, true, "track path"},
        {"main-data modes differ", [](Set&, Set& b) { b.entries[1].mode = '1'; }, true, "sector mode"},
        {"layer 1 elsewhere", [](Set&, Set& b) { b.entries[1].start += 16; }, true, "layer 1"},
        {"already converted", [](Set& a, Set&) { a.level = "DDP 3.00"; }, false, "level"},
        {"not a DVD", [](Set& a, Set&) { a.disc = "CD"; }, false, "not a DVD"},
        {"scrambled", [](Set& a, Set&) { a.scrambling = '3'; }, false, "scrambled"},
        {"too many entries",
         [](Set& a, Set&) {
             for (int i = 0; i < 99; ++i)
                 a.entries.push_back({"D5", 1, 0, '0', "T" + std::to_string(i) + ".DAT"});
         },
         false, "100"},
        {"control name leaves the folder", [](Set& a, Set&) { a.entries[0].name = "../x"; }, false, "map record 1"},
        {"copied name leaves the folder",
         [](Set& a, Set&) { a.entries.push_back({"D5", 1, 0, '0', "sub/T5TXT.DAT"}); }, false, "map record 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string out = dir / "out";
        auto [a, b] = TwoLayers();
        if (!c.twoLayers)
            a = SingleLayer();
        c.change(a, b);
        WriteSet(out + "/Layer0", a);
        if (c.twoLayers)
            WriteSet(out + "/Layer1", b);
        // What "../x" would reach from the layer folder or the output folder.
        DiscTest::WriteFile(out + "/x", std::string(2054 * 16, '\x01'));
        std::string error;
        EXPECT_EQ(DDPFormatConverter::Process(out + "/Layer0/DDPID", c.twoLayers ? out + "/Layer1/DDPID" : "", out,
                                              false, kAuthor, &error),
                  -1);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(out + "/DDPID"));
        EXPECT_FALSE(fs::exists(out + "/DISCINFO.XML"));
        EXPECT_FALSE(fs::exists(dir / "x"));
    }
}

TEST(DDPConverter, NothingToConvert)
{
    TempDir dir;
    EXPECT_EQ(DDPFormatConverter::Convert(kTapeFormatDDP, dir.path(), 1), 0);
    EXPECT_EQ(DDPFormatConverter::Convert(kTapeFormatDDP3, "", 1), 0);
    EXPECT_EQ(DDPFormatConverter::Convert(kTapeFormatDDP3, dir.path(), 3), 0);
    EXPECT_TRUE(fs::is_empty(dir.path()));
    // A layer folder without its identification file fails, and says so to the burn run.
    fs::create_directories(dir / "Layer0");
    EXPECT_EQ(DDPFormatConverter::Convert(kTapeFormatDDP3, dir.path(), 1), -1);
    FormatterDocumentRecord record;
    record.setTapeFormat(kTapeFormatDDP3);
    record.setImageFilePath(QString::fromStdString(dir.path()));
    std::string error;
    EXPECT_EQ(DDPFormatConverter::convertFormatWithRecord(&record, &error), -1);
    EXPECT_FALSE(error.empty());
}
