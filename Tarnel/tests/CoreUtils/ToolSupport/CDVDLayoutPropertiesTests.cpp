#include "CoreUtils/ToolSupport/CArchiver.h"
#include "CoreUtils/ToolSupport/CDVDLayoutProperties.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <string>

namespace {

class LayoutTest : public ::testing::Test {
protected:
    std::string path() const { return dir.path().toStdString() + "/layout"; }

    CDVDLayoutProperties filled() const
    {
        CDVDLayoutProperties p;
        p.SetCPM(kCPMProtected);
        p.SetCP_SEC(kCP_SECOn);
        p.SetNumOfDiscLayers(kTwoLayers);
        p.SetDirectionOfTranslation(kDirectionOpposite);
        p.SetMasterID("Master 7");
        std::strcpy(p.m_TextA, "alpha");
        std::strcpy(p.m_TextB, "beta");
        p.m_CellBlocks.AddCellEntry(1, 1, 100, "first")->m_Values = {1, 2, 3};
        p.m_CellBlocks.AddCellEntry(1, 2, 200, nullptr);
        p.m_SectorCountA = 1000;
        p.m_SectorCountB = 24;
        std::strcpy(p.m_DeviceName, "/dev/nst0");
        p.SetSeamBitList({0x8000000000000001ULL, 42});
        std::strcpy(p.m_FileName, "image.ddp");
        p.m_OptionByte1 = 3;
        p.m_OptionByte2 = 0;
        p.m_OptionWord = 77;
        p.m_OptionByte3 = 5;
        p.m_TrailingText = "tail";
        p.m_LegacyFlag = 0;
        return p;
    }

    QTemporaryDir dir;
};

TEST_F(LayoutTest, DefaultsAndSettingRules)
{
    CDVDLayoutProperties p;
    EXPECT_STREQ(p.GetMasterID(), "UNDEFINED");
    EXPECT_STREQ(p.m_DeviceName, "\\\\.\\TAPE0");
    EXPECT_EQ(p.m_Words[8], 'B');
    EXPECT_EQ(p.m_Words[17], '1');
    EXPECT_EQ(p.m_HeaderByte, '?');
    EXPECT_EQ(p.m_OptionWord, -1);

    p.SetCPM(kCPMProtected);
    EXPECT_EQ(p.m_Words[11], '1');
    p.SetCPM(kCPMNone);
    EXPECT_EQ(p.m_Words[11], '0');
    p.SetCP_SEC(kCP_SECOn);
    EXPECT_EQ(p.m_Words[14], '3');
    EXPECT_EQ(p.m_CP_SECFlag, 1);
    p.SetDiscStructure(kDiscStructureParallel);
    EXPECT_EQ(p.m_Words[4], 16);

    p.SetNumOfDiscLayers(kTwoLayers);
    p.SetDirectionOfTranslation(kDirectionOpposite);
    EXPECT_EQ(p.m_Words[5], 49);
    EXPECT_EQ(p.m_Words[4], 16);
    p.SetNumOfDiscLayers(kOneLayer);
    EXPECT_EQ(p.m_Words[15], 'I') << "one layer forces the direction";
    EXPECT_EQ(p.m_Words[5], 1);
    EXPECT_EQ(p.m_Words[4], 0);

    p.m_SectorCountA = 1000;
    p.m_SectorCountB = 24;
    const struct {
        char format;
        uint64_t offset;
    } sizes[] = {{'0', 2097152}, {'1', 1024 * 2054}, {'6', 1024 * 2064}, {'7', 1024 * 2064}, {'2', 0}};
    for (const auto& s : sizes) {
        p.m_Words[11] = s.format;
        EXPECT_EQ(p.GetLayer1ByteOffset(), s.offset) << s.format;
    }
}

TEST_F(LayoutTest, MasterIdentifierNames)
{
    CDVDLayoutProperties p;
    p.SetMasterID("Disc 1/2");
    EXPECT_STREQ(p.GetMasterID(), "DISC_1_2");
    p.m_PermissiveNames = 1;
    p.SetMasterID("Disc 1/2");
    EXPECT_STREQ(p.GetMasterID(), "Disc 1_2");
    p.SetMasterID("a*b:c;d?e\\f\x01g");
    EXPECT_STREQ(p.GetMasterID(), "a_b_c_d_e_f_g");
    p.SetMasterID("0123456789012345678901234567890123456789");
    EXPECT_EQ(std::strlen(p.GetMasterID()), 32u);
}

TEST_F(LayoutTest, CellBlockLists)
{
    CCellBlockList list;
    list.AddCellEntry(1, 1, 10, "a");
    list.AddCellEntry(1, 2, 20, "0123456789012345678901234567890123456789");
    list.AddCellEntry(2, 1, 30, "c");
    list.AddCellEntry(1, 3, 40, "d");
    EXPECT_EQ(list.GetNumVTSs(), 3u);
    EXPECT_EQ(list.GetNumCellsInVTS(1), 2);
    EXPECT_EQ(list.GetNumCellsInVTS(2), 1);
    EXPECT_EQ(list.GetNumCellsInVTS(9), 0);
    EXPECT_EQ(list.GetSize(), 24u);
    EXPECT_EQ(list.GetCellBlockEntry(1, 3)->m_Value, 40u);
    EXPECT_EQ(list.GetCellBlockEntry(3, 1), nullptr);
    EXPECT_EQ(std::strlen(list.GetCellBlockEntry(1, 2)->GetName()), 31u);
    CCellBlockList copy(list);
    EXPECT_TRUE(copy == list);
    EXPECT_EQ(list.EraseContents(), 0);
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(copy.size(), 4u);
}

TEST_F(LayoutTest, SaveAndLoadRoundTrip)
{
    const CDVDLayoutProperties original = filled();
    for (uint32_t version : {0x300005u, 0x200000u, 0x130000u, 0x100000u, 0x90005u, 0x80000u}) {
        {
            CArchiver a(path().c_str());
            ASSERT_EQ(a.OpenWrite(version), 0);
            EXPECT_EQ(original.Save(a), 0);
            a << uint32_t(0xCAFEF00D);
            ASSERT_EQ(a.GetLastError(), 0);
        }
        CArchiver a(path().c_str());
        ASSERT_EQ(a.OpenRead(), 0);
        CDVDLayoutProperties loaded;
        ASSERT_EQ(loaded.Load(a), 0) << std::hex << version;
        uint32_t marker = 0;
        a >> marker;
        EXPECT_EQ(marker, 0xCAFEF00Du) << "the whole chunk was consumed, version " << std::hex << version;
        if (version == 0x300005u) {
            EXPECT_TRUE(loaded.IsEqual(original));
            EXPECT_TRUE(loaded.m_CellBlocks == original.m_CellBlocks);
            EXPECT_STREQ(loaded.m_TextA, "alpha");
            EXPECT_EQ(loaded.m_OptionWord, 77);
            EXPECT_EQ(a.GetLastError(), 0);
        }
        EXPECT_STREQ(loaded.GetMasterID(), "MASTER_7");
    }
    CDVDLayoutProperties fresh;
    CDVDLayoutProperties copy(fresh);
    EXPECT_TRUE(copy.IsEqual(fresh));
    copy.m_OptionWord = 5;
    std::strcpy(copy.m_TextA, "ignored");
    EXPECT_TRUE(copy.IsEqual(fresh)) << "the option word and texts are not compared";
    EXPECT_STREQ(fresh.m_TextA, "") << "comparing changes neither record";
    copy.m_WordX = 1;
    EXPECT_FALSE(copy.IsEqual(fresh));
}

TEST_F(LayoutTest, OldFileVersionsAndTheirRules)
{
    // A record written with the older layout: the sector total instead of two counts, two seam bits
    // and four dropped words, CPM 0 clearing the CP_SEC words.
    CDVDLayoutProperties p = filled();
    p.m_Words[0] = 0;
    p.m_Words[1] = 64;
    p.m_Words[2] = 9;
    p.m_Words[12] = '0';
    p.m_LegacyFlag = 1;
    {
        CArchiver a(path().c_str());
        ASSERT_EQ(a.OpenWrite(0x110010), 0);
        CArchiveChunk chunk(&a, CDVDLayoutProperties::kChunkID);
        a << uint16_t(p.m_HeaderWord) << uint16_t(1) << uint16_t(p.m_HeaderByte);
        for (int32_t w : p.m_Words)
            a << uint16_t(w);
        a << "old" << uint16_t(1) << "A" << "B";
        p.m_CellBlocks.Save(a);
        a << uint32_t(1500) << uint32_t(1000) << "dev" << uint64_t(11) << uint64_t(22);
        for (int i = 0; i < 4; ++i)
            a << uint32_t(0xFFFFFFFF);
        a << "file" << uint16_t(6);
    }
    CArchiver a(path().c_str());
    ASSERT_EQ(a.OpenRead(), 0);
    CDVDLayoutProperties loaded;
    ASSERT_EQ(loaded.Load(a), 0);
    EXPECT_EQ(loaded.m_Words[1], 0);
    EXPECT_EQ(loaded.m_Words[2], 0);
    EXPECT_EQ(loaded.m_CP_SECFlag, 0);
    EXPECT_EQ(loaded.m_Words[12], '1') << "always 1 whatever the file holds";
    EXPECT_EQ(loaded.m_SectorCountA, 1000u);
    EXPECT_EQ(loaded.m_SectorCountB, 500u);
    EXPECT_EQ(loaded.GetSeamBitList(), (std::vector<uint64_t>{11, 22}));
    EXPECT_STREQ(loaded.m_FileName, "file");
    EXPECT_EQ(loaded.m_OptionByte1, 6);
    EXPECT_EQ(loaded.m_CellBlocks.size(), 2u);
    EXPECT_STREQ(loaded.m_DeviceName, "dev");
}

TEST_F(LayoutTest, DamagedArchivesGiveArchiveError)
{
    {
        CArchiver a(path().c_str());
        ASSERT_EQ(a.OpenWrite(0x300005), 0);
        CArchiveChunk chunk(&a, 0x41424344);
        a << uint32_t(0);
    }
    CArchiver a(path().c_str());
    ASSERT_EQ(a.OpenRead(), 0);
    CDVDLayoutProperties loaded;
    EXPECT_EQ(uint32_t(loaded.Load(a)), 0xC10C0007u) << "a chunk of another kind";
    CCellBlockList list;
    ASSERT_EQ(a.Seek(4), 0);
    EXPECT_EQ(uint32_t(list.Load(a)), 0xC10C0007u);

    // A cell-block chunk whose count and names claim far more than the chunk holds.
    {
        CArchiver w(path().c_str());
        ASSERT_EQ(w.OpenWrite(0x300005), 0);
        CArchiveChunk chunk(&w, CCellBlockList::kChunkID);
        w << uint32_t(0x7FFFFFFF) << uint8_t(1) << uint8_t(1) << uint32_t(5) << uint32_t(0xFFFFFF00) << "x";
    }
    ASSERT_EQ(a.OpenRead(), 0);
    EXPECT_EQ(list.Load(a), 0);
    EXPECT_LE(list.size(), 1u);
    EXPECT_EQ(a.GetLastError(), CStdFile::kReadError) << "the damage is recorded";

    // A layout chunk cut short, whose length field and seam count claim gigabytes.
    {
        CArchiver w(path().c_str());
        ASSERT_EQ(w.OpenWrite(0x300005), 0);
        w << CArchiveChunk::kMagic << CDVDLayoutProperties::kChunkID << uint32_t(0xFFFFFFF0);
        for (int i = 0; i < 23; ++i)
            w << uint16_t('1');
        w << "ID" << uint16_t(0) << "" << "";
        CCellBlockList().Save(w);
        w << uint32_t(1) << uint32_t(2) << "dev" << uint32_t(0xFFFFFFFF) << uint64_t(7);
    }
    ASSERT_EQ(a.OpenRead(), 0);
    CDVDLayoutProperties damaged;
    EXPECT_EQ(damaged.Load(a), 0);
    EXPECT_EQ(damaged.GetSeamBitList(), (std::vector<uint64_t>{7})) << "a count is bounded by the file";
    EXPECT_EQ(a.GetLastError(), CStdFile::kReadError);
}

} // namespace
