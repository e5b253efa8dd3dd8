// libdvdread reads the engine's DVD-Video navigation packs: every field the engine sets, read back by
// libdvdread's own PCI and DSI parsers from a VOB file of dumped packs.
#include "HDDVDMuxer/NavPackFiles/NavPack.h"

#include "CoreUtils/ToolSupport/CTimeCode.h"
#include "HDMuxer/HDAuxDataFeed.h"
#include "ToolRunner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

#ifdef SOLVANE_NAV_PACK_FIELD_CHECK

std::vector<std::string> tokens(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string t; in >> t;)
        out.push_back(t);
    return out;
}

// The n values after key on a printed line.
std::vector<std::string> field(const std::vector<std::string>& line, const std::string& key, size_t n)
{
    for (size_t i = 0; i + n < line.size(); ++i)
        if (line[i] == key)
            return {line.begin() + i + 1, line.begin() + i + 1 + n};
    ADD_FAILURE() << "no " << key;
    return {};
}

std::string hex(uint32_t v, int width = 8)
{
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%0*X", width, v);
    return buf;
}

// A pack as the engine leaves it for the VOBU at block lbn.
void fillPack(CSDNavPack& p, uint32_t lbn, uint32_t k)
{
    p.SystemHeaderInit(0);
    p.SetAudioBound(2);
    const uint8_t packHeader[14] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
    std::copy(packHeader, packHeader + 14, p.GetPackHeader());
    p.SetLBN(lbn);
    p.SetSCR(1000 + k);
    p.SetVobuEA(20 + k);
    p.m_nTimeOffset = 900;
    p.SetVobuStartTime(900 + 45045 * k);
    p.SetVobuEndTime(900 + 45045 * (k + 1));
    p.SetVobuSeqEndTime(k ? 900 + 45045 * (k + 1) : 0);
    p.SetVOBStartTime(900 + 3003);
    p.SetVOBEndTime(900 + 90090);
    p.SetVobuCat(2);
    p.SetVobIDN(uint16_t(3 + k));
    p.SetCellID(uint16_t(5 + k));
    CTimeCode eltm(k ? kTimeCode25 : kTimeCode2997);
    eltm.hours = 1, eltm.minutes = 2, eltm.seconds = 3, eltm.frames = uint8_t(4 + k);
    p.SetCellElapsedTime(&eltm);
    p.Set1stRefEndAddr(lbn + 2);
    p.Set2ndRefEndAddr(lbn + 4);
    p.Set3rdRefEndAddr(lbn + 6 + k);
    // The compiler's PCI record for the menu: one button group with one button.
    std::vector<uint8_t> fed(979, 0);
    uint8_t* hli = fed.data() + 60 + 36;
    hli[14] = 0x10;                    // one button group
    hli[17] = 1;                       // buttons
    hli[18] = 1;                       // numerically selectable buttons
    uint8_t* button = hli + 46;        // colour 1, x 0..10, y 0..10, every neighbour itself
    const uint8_t buttonBytes[10] = {0x40, 0x00, 0x0A, 0x00, 0x00, 0x0A, 1, 1, 1, 1};
    std::copy(buttonBytes, buttonBytes + 10, button);
    HDAUX_DATA_FEED_STRUCT feed;
    feed.dataPtr = fed.data();
    feed.dataSize = uint32_t(fed.size());
    const CPciData menuPCI(&feed);
    p.CopyPCIData(&menuPCI);
    p.SetHLIStatus(1);
    p.SetHLIStartPTM(3003);
    p.SetHLIEndPTM(90090);
    p.SetButtonSelectEndPTM(60060);

    CSmlPbi& sml = p.GetNavDSI().GetSmlPbi();
    p.SetVOBUCatPreUnitFlag(1);
    p.SetVOBUCatUnitStartFlag(k == 0);
    p.SetVOBUCatUnitEndFlag(k == 1);
    sml.SetCategoryFlag(CSmlPbi::kInterleavedUnit, true);
    sml.SetILVUEndAddr(40 + k);
    sml.SetNextILVUStartAddr(k ? 0xFFFFFFFF : 60);
    sml.SetNextILVUSize(k ? 0xFFFF : 33);
    CSmlAgli& agli = p.GetNavDSI().GetSmlAgli();
    for (uint16_t a = 0; a < 9; ++a) {
        agli.SetAngleCDestAddress(a, 100 * (a + 1) + k);
        agli.SetAngleCLocation(a, a % 2);
        agli.SetAngleCDestILVUSize(a, uint16_t(10 + a));
    }
    CVobuSri& sri = p.GetNavDSI().GetVobuSri();
    sri.SetForwardAddr(0, 2 + k, 1, 0);
    sri.SetForwardAddr(-1, 3 + k, 1, 0);
    sri.SetBackwardAddr(0, 4, 1, 0);
    sri.SetBackwardAddr(-1, 5, 1, 0);
    for (int32_t n : {1, 2, 3, 7, 15, 20, 60, 120, 240}) {
        sri.SetForwardAddr(n, uint32_t(n * 2 + k), n < 60, 0);
        sri.SetBackwardAddr(n, uint32_t(n * 3), 1, n == 2);
    }
    CSynci& synci = *p.GetNavDSI().GetSynci();
    synci.SetAudioSyncAddr(0, 12, 1);
    synci.SetAudioSyncAddr(1, 300, 0);
    synci.SetSubPicSyncAddr(0, 17 + k, 1);
    synci.SetSubPicSyncAddr(5, 9, 0);
}

TEST(HDMuxNavPackReadCheckTest, LibdvdreadReadsEveryFieldAsSet)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string vob = dir.filePath(QStringLiteral("VTS_01_1.VOB")).toStdString();
    {
        std::ofstream out(vob, std::ios::binary);
        for (uint32_t k = 0; k < 2; ++k) {
            CSDNavPack pack;
            fillPack(pack, k * 50, k);
            std::array<uint8_t, 2048> bytes{};
            pack.Dump(bytes.data());
            out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
    }
    std::string printed;
    ASSERT_EQ(DiscTest::RunTool({SOLVANE_NAV_PACK_FIELD_CHECK, vob}, &printed, true), 0) << printed;
    std::istringstream lines(printed);
    std::vector<std::vector<std::string>> navs;
    for (std::string line; std::getline(lines, line);) {
        // Anything else is one of libdvdread's complaints.
        ASSERT_TRUE(line.rfind("nav ", 0) == 0 || line == "packs 2 navigation 2") << line;
        if (line.rfind("nav ", 0) == 0)
            navs.push_back(tokens(line));
    }
    ASSERT_EQ(navs.size(), 2u);

    for (uint32_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const auto& nav = navs[k];
        const uint32_t lbn = k * 50;
        using V = std::vector<std::string>;
        EXPECT_EQ(field(nav, "lbn", 2), (V{std::to_string(lbn), std::to_string(lbn)}));
        EXPECT_EQ(field(nav, "ea", 1), V{std::to_string(20 + k)});
        EXPECT_EQ(field(nav, "s", 1), V{std::to_string(45045 * k)});
        EXPECT_EQ(field(nav, "e", 1), V{std::to_string(45045 * (k + 1))});
        EXPECT_EQ(field(nav, "se", 1), V{std::to_string(k ? 45045 * (k + 1) : 0)});
        EXPECT_EQ(field(nav, "cat", 1), V{"8000"});
        EXPECT_EQ(field(nav, "hli", 4), (V{"1", "3003", "90090", "60060"}));
        const std::string eltm = k ? "01:02:03:45" : "01:02:03:C4";
        EXPECT_EQ(field(nav, "pci_eltm", 1), V{eltm});
        EXPECT_EQ(field(nav, "dsi_eltm", 1), V{eltm});
        EXPECT_EQ(field(nav, "scr", 1), V{std::to_string(1000 + k)});
        EXPECT_EQ(field(nav, "vob", 1), V{std::to_string(3 + k)});
        EXPECT_EQ(field(nav, "cell", 1), V{std::to_string(5 + k)});
        EXPECT_EQ(field(nav, "ref", 3), (V{"2", "4", std::to_string(6 + k)}));
        EXPECT_EQ(field(nav, "sml", 1), V{k ? "D000" : "E000"});
        EXPECT_EQ(field(nav, "ilvuea", 1), V{std::to_string(40 + k)});
        EXPECT_EQ(field(nav, "ilvusa", 1), V{k ? "FFFFFFFF" : "0000003C"});
        EXPECT_EQ(field(nav, "ilvusz", 1), V{k ? "65535" : "33"});
        EXPECT_EQ(field(nav, "vobs", 1), V{"3003"});
        EXPECT_EQ(field(nav, "vobe", 1), V{"90090"});
        V agl;
        for (uint32_t a = 0; a < 9; ++a)
            agl.push_back(hex((a % 2 ? 0 : 0x80000000) | (100 * (a + 1) + k)) + "/" + std::to_string(10 + a));
        EXPECT_EQ(field(nav, "agl", 9), agl);

        // The search entries in disc order: next video, forward 240 .. 1, next, previous, backward
        // 1 .. 240, previous video.
        auto fwd = [k](int32_t n) {
            for (int32_t set : {1, 2, 3, 7, 15, 20, 60, 120, 240})
                if (n == set)
                    return hex(uint32_t(n * 2 + k) | (n < 60 ? 0x80000000 : 0));
            return hex(0x3FFFFFFF);
        };
        auto bwd = [](int32_t n) {
            for (int32_t set : {1, 2, 3, 7, 15, 20, 60, 120, 240})
                if (n == set)
                    return hex(uint32_t(n * 3) | 0x80000000 | (n == 2 ? 0x40000000 : 0));
            return hex(0x3FFFFFFF);
        };
        V sri{hex(0x80000000 | (2 + k))};
        for (int32_t n : {240, 120, 60, 20, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1})
            sri.push_back(fwd(n));
        sri.push_back(hex(0x80000000 | (3 + k)));
        sri.push_back(hex(0x80000005));
        for (int32_t n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 20, 60, 120, 240})
            sri.push_back(bwd(n));
        sri.push_back(hex(0x80000004));
        EXPECT_EQ(field(nav, "sri", 42), sri);

        EXPECT_EQ(field(nav, "async", 8), (V{"000C", "812C", "0000", "0000", "0000", "0000", "0000", "0000"}));
        V spsync(32, "00000000");
        spsync[0] = hex(17 + k);
        spsync[5] = hex(0x80000009);
        EXPECT_EQ(field(nav, "spsync", 32), spsync);
    }
}

#endif

} // namespace
