// The time map table byte for byte and the time unit rule of a playlist's map.
#include "Compiler/CVtsTmapt.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "IfoTestSupport.h"

#include <QTemporaryDir>

using IfoTest::be16;
using IfoTest::be32;
using IfoTest::bytes;
using IfoTest::slice;
using IfoTest::written;

TEST(VtsTmapt, TimeUnitAndEntryCountFollowThePlaylistLength)
{
    struct Case {
        uint64_t seconds;
        bool hasTrack;
        uint8_t unit;
        uint16_t entries;
    };
    const Case cases[] = {
        {3600, true, 2, 1799}, {2047, true, 1, 2046}, {2048, true, 2, 1023}, {4095, true, 2, 2046},
        {2, true, 1, 1},       {1, true, 0, 0},       {0, true, 0, 0},       {3600, false, 0, 0},
    };
    for (const Case& c : cases) {
        const TmapGeometry g = TmapGeometryForSeconds(c.seconds, c.hasTrack);
        EXPECT_EQ(g.timeUnit, c.unit) << c.seconds;
        EXPECT_EQ(g.entries, c.entries) << c.seconds;
        EXPECT_LT(g.entries, 2048u) << c.seconds;
    }
}

TEST(VtsTmapt, AnHourLongPlaylistTakesFourSectors)
{
    CVtsTmapt table;
    ASSERT_EQ(table.SetNumMaps(1), 0u);
    const TmapGeometry g = TmapGeometryForSeconds(3600);
    table.SetTMU(0, g.timeUnit);
    ASSERT_EQ(table.SetNumMapEntries(0, g.entries), 0u);
    for (uint16_t e = 0; e < g.entries; ++e)
        table.SetMapEntry(0, e, 100u + e, e + 1 == g.entries);
    ASSERT_EQ(table.PreCompile(), 0u);
    EXPECT_EQ(table.GetMap(0)->Size(), 7200u);
    EXPECT_EQ(table.EndAddress(), 7211u); // 8 + 4 + 7200 bytes
    EXPECT_EQ(table.MapStartAddress(0), 12u);
    EXPECT_EQ(table.Size(), 4u * 2048);

    uint32_t status = 1;
    const std::vector<uint8_t> out = written(table, &status);
    ASSERT_EQ(status, 0u);
    ASSERT_EQ(out.size(), 4u * 2048);
    EXPECT_EQ(slice(out, 0, 12), bytes({0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x1C, 0x2B, 0x00, 0x00, 0x00, 0x0C}));
    EXPECT_EQ(slice(out, 12, 4), bytes({0x02, 0x00, 0x07, 0x07}));
    EXPECT_EQ(be32(out, 16), 100u);
    EXPECT_EQ(be32(out, 12 + 4 + 4 * 1798), 0x80000000u | (100u + 1798));
    for (size_t i = 7212; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0) << i;
}

TEST(VtsTmapt, FlaggedEntryAndEmptyMapsAndRoundTrip)
{
    CVtsTmapt table;
    ASSERT_EQ(table.SetNumMaps(3), 0u);
    // Map 0: the flagged entry; map 1: a playlist of one second (no entries, unit 0); map 2: two entries.
    table.SetNumMapEntries(0, 1);
    table.SetMapEntry(0, 0, 0x1234, 1);
    table.SetTMU(1, TmapGeometryForSeconds(1).timeUnit);
    table.SetNumMapEntries(1, TmapGeometryForSeconds(1).entries);
    table.SetTMU(2, 3);
    table.SetNumMapEntries(2, 2);
    table.SetMapEntry(2, 0, 7, 0);
    table.SetMapEntry(2, 1, 0x7FFFFFF, 0);
    // Out of range numbers write nothing.
    table.SetMapEntry(2, 2, 99, 1);
    table.SetMapEntry(3, 0, 99, 1);
    EXPECT_EQ(table.GetMapEntry(0, 0), 0x1234u);
    EXPECT_EQ(table.GetMapEntry(3, 0), 0u);
    table.PreCompile();
    EXPECT_EQ(table.MapStartAddress(0), 20u);
    EXPECT_EQ(table.MapStartAddress(1), 28u);
    EXPECT_EQ(table.MapStartAddress(2), 32u);
    EXPECT_EQ(table.EndAddress(), 43u);

    const std::vector<uint8_t> out = written(table);
    ASSERT_EQ(out.size(), 2048u);
    EXPECT_EQ(slice(out, 20, 8), bytes({0x01, 0x00, 0x00, 0x01, 0x80, 0x00, 0x12, 0x34}));
    EXPECT_EQ(slice(out, 28, 4), bytes({0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(slice(out, 32, 12), bytes({0x03, 0x00, 0x00, 0x02, 0, 0, 0, 7, 0x07, 0xFF, 0xFF, 0xFF}));

    QTemporaryDir dir;
    const QByteArray path = IfoTest::writeTables(dir, QStringLiteral("tmapt.bin"), {&table});
    ASSERT_FALSE(path.isEmpty());
    CVtsTmapt back;
    {
        CStdFile in(path.constData(), CStdFile::kModeRead);
        ASSERT_EQ(back.ReadFrom(in), 0u);
    }
    ASSERT_EQ(back.GetNumMaps(), 3);
    EXPECT_EQ(back.GetNumMapEntries(0), 1);
    EXPECT_EQ(back.GetMap(0)->GetRawMapEntry(0), 0x80001234u);
    EXPECT_EQ(back.GetNumMapEntries(1), 0);
    EXPECT_EQ(back.GetMap(1)->GetTMU(), 0);
    EXPECT_EQ(back.GetMap(2)->GetTMU(), 3);
    EXPECT_EQ(back.GetMapEntry(2, 1), 0x7FFFFFFu);
    back.PreCompile();
    EXPECT_EQ(written(back), out);
}

TEST(VtsTmapt, TableWithoutMapsIsAbsent)
{
    CVtsTmapt table;
    EXPECT_EQ(table.Size(), 0u);
    table.SetNumMaps(0);
    EXPECT_EQ(table.Size(), 0u);
    CVtsTmap map;
    EXPECT_EQ(map.GetTMU(), 1);
    EXPECT_EQ(map.Size(), 4u);
    EXPECT_EQ(written(map), bytes({0x01, 0x00, 0x00, 0x00}));
}
