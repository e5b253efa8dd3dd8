#include "UDFBuilder/Formatter/CLayerbreakArray.h"

#include <gtest/gtest.h>

namespace {

// A laid-out SD volume: VIDEO_TS.IFO at 300, VTS_01 at 400.., VTS_02 at 2000..
CVOBLayout layOutSD()
{
    CVOBLayout layout;
    layout.table.GenerateVOBTableForVIDEO_TS({
        {"VIDEO_TS.IFO", 300, 10},
        {"VIDEO_TS.VOB", 310, 50},
        {"VIDEO_TS.BUP", 360, 10},
        {"VTS_01_0.IFO", 400, 10},
        {"VTS_01_1.VOB", 410, 800},
        {"VTS_01_2.VOB", 1210, 700},
        {"VTS_01_0.BUP", 1910, 10},
        {"VTS_02_0.IFO", 2000, 10},
        {"VTS_02_1.VOB", 2010, 500},
        {"VTS_02_10.VOB", 2510, 5}, // 13 characters: not a title-set VOB
        {"VTS_02_0.BUP", 2515, 10},
    });
    layout.array.BuildVOBArray(layout.table);
    return layout;
}

TEST(CVOBTable, TitleSetGroupsFromTheVIDEO_TSFolder)
{
    CVOBLayout layout = layOutSD();
    const auto& records = layout.table.Records();
    ASSERT_EQ(records.size(), 3u); // VIDEO_TS.VOB and the 13-character name are left out
    EXPECT_EQ(layout.table.mVIDEO_TS_IFO_LSN, 300u);
    EXPECT_EQ(records[1].name, "VTS_01_2.VOB");
    EXPECT_EQ(records[1].lastSector, 1909u);
    EXPECT_EQ(records[1].ifoSector, 400u);

    const auto& groups = layout.array.GetVOBArrayVector();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].titleSet, 1);
    EXPECT_EQ(groups[0].firstSector, 410u);
    EXPECT_EQ(groups[0].lastSector, 1909u); // spans both of its files
    EXPECT_EQ(groups[1].titleSet, 2);

    tVTSRecord found;
    EXPECT_TRUE(layout.array.FindVOBEntry(1500, found));
    EXPECT_EQ(found.titleSet, 1);
    EXPECT_FALSE(layout.array.FindVOBEntry(1950, found)); // between the groups
    EXPECT_EQ(layout.array.GetUsedVOBs(0, 420), 1);
    EXPECT_EQ(layout.array.GetUsedVOBs(0, 3000), 2);

    layout.FixupSectors(-10);
    EXPECT_EQ(layout.array.GetVOBArrayVector()[0].firstSector, 400u);
    EXPECT_EQ(layout.table.Records()[0].firstSector, 400u);
}

TEST(CVOBTable, HybridVolumeKeepsSDAndHDGroupsApart)
{
    CVOBLayout layout;
    CVOBTable* t = &layout.table;
    t->GenerateVOBTableForVIDEO_TS({{"VIDEO_TS.IFO", 300, 10}, {"VTS_01_0.IFO", 400, 10}, {"VTS_01_1.VOB", 410, 100}});
    t->GenerateVOBTableForHVDVD_TS({{"HV000I01.IFO", 1000, 10},
                                    {"HV000M01.EVO", 1010, 20},
                                    {"HV000M02.EVO", 1030, 20}, // left out
                                    {"HV001I01.IFO", 1050, 10},
                                    {"HV001T01.EVO", 1060, 100},
                                    {"HV001X01.EVO", 1160, 5}}); // sixth character neither M nor T
    layout.array.BuildVOBArray(layout.table);
    const auto& groups = layout.array.GetVOBArrayVector();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].titleSet, 1);
    EXPECT_FALSE(groups[0].isHD);
    EXPECT_EQ(groups[1].titleSet, 0);
    EXPECT_TRUE(groups[1].isHD);
    EXPECT_EQ(groups[2].titleSet, 1); // same number as the SD group, but its own group
    EXPECT_TRUE(groups[2].isHD);
}

TEST(CLayerbreakArray, ResolutionAndAutomaticChoice)
{
    const CVOBLayout layout = layOutSD();
    const CVOBLayout* l = &layout;
    CLayerbreakArray a;
    a.AddLayerbreakEntry(1, "Track 1", 500, "Chapter 3", false, false);  // 800
    a.AddLayerbreakEntry(2, "Track 2", 1800, "Chapter 1", true, false);  // 2100
    a.AddLayerbreakEntry(3, "Track 3", 100, "Missing title set", false, false);
    a.AddLayerbreakEntryBits(1, 500, (uint64_t(7) << 14) | 123);
    a.AddLayerbreakEntryBits(1, 500, (uint64_t(9) << 14) | 16383);
    a.AddLayerbreakEntryBits(4, 1, 5); // no such record: nothing happens

    EXPECT_EQ(a.GetRealSector(0, l), 800u);
    EXPECT_EQ(a.GetRealSector(1, l), 2100u);
    EXPECT_EQ(a.GetRealSector(2, l), 0u); // VTS_03 does not exist
    EXPECT_EQ(a.GetRealSector(0, nullptr), 0u) << "nothing laid out";

    uint32_t sector = 0;
    EXPECT_EQ(a.GetAutoSector(0, 5000, sector, false, l), 1); // the later SD match wins
    EXPECT_EQ(sector, 2100u);
    EXPECT_EQ(a.GetAutoSector(0, 2100, sector, false, l), 0); // hi is exclusive
    EXPECT_EQ(a.GetAutoSector(0, 5000, sector, true, l), 1);
    EXPECT_EQ(a.GetAutoSector(900, 2000, sector, false, l), -1);
    EXPECT_EQ(a.GetAutoSector(0, 5000, sector, false, nullptr), -1);

    std::vector<uint32_t> sectors, offsets;
    a.GetSwitchBitSectors(0, sectors, l);
    a.GetSwitchBitOffsets(0, offsets, l);
    EXPECT_EQ(sectors, (std::vector<uint32_t>{307, 309}));
    EXPECT_EQ(offsets, (std::vector<uint32_t>{123, 16383}));
    sectors.clear();
    offsets.clear();
    a.GetSwitchBitSectors(2, sectors, l);
    EXPECT_TRUE(sectors.empty());
    a.GetSwitchBitSectors(0, sectors, nullptr);
    a.GetSwitchBitOffsets(0, offsets, nullptr);
    EXPECT_TRUE(sectors.empty() && offsets.empty());

    // DVD-ROM candidates: absolute, and the first one in the window ends the walk.
    a.AddLayerbreakEntry(-1, "DATA", 600, "readme.txt", false, false);
    a.AddLayerbreakEntry(-1, "DATA", 700, "movie.mov", false, false);
    EXPECT_EQ(a.GetAutoSector(0, 5000, sector, false, l), 3);
    EXPECT_EQ(sector, 600u);
    EXPECT_EQ(a.GetAutoSector(0, 5000, sector, false, nullptr), 3) << "DVD-ROM positions need no layout";
    EXPECT_EQ(a.GetAutoSector(0, 5000, sector, true, l), 1); // default-only skips unmarked ones
    EXPECT_EQ(a.GetNumDVDROMOnlyLayerBreaks(), 2);
    a.ClearDVDROMLayerbreakRecordsOnly();
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(a.GetNumVIDEO_TSLayerBreaks(), 3);

    CLayerbreakArray none;
    none.AddLayerbreakEntry(1, "T", 1, "n", false, false);
    EXPECT_EQ(none.GetAutoSector(0, 5000, sector, true, l), -1);
}

} // namespace

#include "UDFBridge/FileNode.h"
#include "UDFBridge/UDFBuilder.h"

namespace {

CFileNode* laidOutFile(CDirNode* folder, const std::u16string& name, uint32_t first, uint32_t count)
{
    auto* node = new CFileNode(kMemoryFileInfo);
    node->IFileNode(name, first, count, false);
    node->CreateDataArea(sizeof(TFileLayoutRecord));
    static_cast<TFileLayoutRecord*>(node->GetData())->dataStartAbsolute = first;
    static_cast<TFileLayoutRecord*>(node->GetData())->dataBlockCount = count;
    folder->AddChild(node);
    return node;
}

TEST(CVOBTable, GeneratedFromTheLaidOutFileTree)
{
    CDirNode root(kPlainFileInfo);
    root.IDirNode(u"", false);
    // The layout records live in the nodes' data areas, which the tree's owner frees (nodes do not).
    struct FreeDataAreas {
        CDirNode& tree;
        ~FreeDataAreas() { tree.FreeDataArea(); }
    } freeDataAreas{root};
    auto* videoTS = new CDirNode(kPlainFileInfo);
    videoTS->IDirNode(u"VIDEO_TS", false);
    root.AddChild(videoTS);
    laidOutFile(videoTS, u"VIDEO_TS.IFO", 300, 10);
    laidOutFile(videoTS, u"VIDEO_TS.VOB", 310, 50);
    laidOutFile(videoTS, u"VTS_01_0.IFO", 400, 10);
    laidOutFile(videoTS, u"VTS_01_1.VOB", 410, 800);
    auto* data = new CDirNode(kPlainFileInfo);
    data->IDirNode(u"EXTRAS", false);
    root.AddChild(data);
    laidOutFile(data, u"VTS_09_1.VOB", 5000, 10); // outside VIDEO_TS: not a title-set file

    CVOBTable owned;
    CVOBTable* table = &owned;
    table->mVIDEO_TS_IFO_LSN = 99;
    table->AddVOBFile({"stale", 1, 2, 0, false});
    table->GenerateVOBTable(&root);
    ASSERT_EQ(table->Records().size(), 1u);
    EXPECT_EQ(table->Records()[0].name, "VTS_01_1.VOB");
    EXPECT_EQ(table->Records()[0].firstSector, 410u);
    EXPECT_EQ(table->Records()[0].lastSector, 1209u);
    EXPECT_EQ(table->Records()[0].ifoSector, 400u);
    EXPECT_EQ(table->mVIDEO_TS_IFO_LSN, 300u);
}

} // namespace
