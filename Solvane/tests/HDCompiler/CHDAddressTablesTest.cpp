#include "HDCompiler/CHDAddressTables.h"

#include "HDTestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace HDTest;

TEST(HDAddressTables, SizesAreWholeSectors)
{
    QTemporaryDir dir;
    for (const auto& [cells, size] : std::vector<std::pair<uint16_t, uint32_t>>{{170, 2048}, {171, 4096}, {341, 6144}}) {
        CHDVtsCAdt table;
        table.SetNumCells(cells);
        for (uint16_t i = 0; i < cells; ++i)
            table.SetCellData(i, 1, uint8_t(i + 1), 10u * i, 10u * i + 9);
        EXPECT_EQ(table.Size(), size) << cells;
        const QString path = dir.filePath(QStringLiteral("cadt"));
        ASSERT_EQ(WriteTables(path, {&table}), 0u);
        EXPECT_EQ(FileBytes(path).size(), size) << cells; // the fill covers exactly the rest of the last sector
    }
    for (const auto& [vobus, size] : std::vector<std::pair<uint32_t, uint32_t>>{{511, 2048}, {512, 4096}}) {
        CHDVtsVobuAdmap map;
        map.mNumVobus = vobus;
        ASSERT_EQ(map.AllocSpace(), 0u);
        map.PreCompile();
        EXPECT_EQ(map.Size(), size) << vobus;
    }
    CHDVtsCAdt empty;
    CHDVtsmVobuAdmap emptyMap;
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_EQ(emptyMap.Size(), 0u);
    EXPECT_EQ(emptyMap.AllocSpace(), 8u);
}

TEST(HDAddressTables, MenuCellMapNumbersCellsWithinEachVob)
{
    const uint32_t first[] = {0, 10, 20, 30, 40, 50}, last[] = {9, 19, 29, 39, 49, 59};
    const uint32_t vobs[] = {1, 1, 2, 2, 2, 3};
    CHDVtsmCAdt menus;
    ASSERT_EQ(menus.SetCellMap(first, last, vobs, 6), 0u);
    const uint8_t cells[] = {1, 2, 1, 2, 3, 1};
    for (uint16_t i = 0; i < 6; ++i) {
        EXPECT_EQ(menus.EntryVobID(i), vobs[i]) << i;
        EXPECT_EQ(menus.EntryCellID(i), cells[i]) << i;
        EXPECT_EQ(menus.EntryLast(i), last[i]) << i;
    }
    ASSERT_EQ(menus.SetCellMap(first, last, nullptr, 3), 0u);
    for (uint16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(menus.EntryVobID(i), i + 1u);
        EXPECT_EQ(menus.EntryCellID(i), 1u);
    }
}

// The four tables written as a title set places them (each at a sector of its own), read back by
// ReadFrom and by the independent reader.
TEST(HDAddressTables, ReadBackFieldForField)
{
    CHDVtsCAdt titles;
    titles.SetNumVobIDs(1);
    titles.SetNumCells(3);
    for (uint16_t i = 0; i < 3; ++i)
        titles.SetCellData(i, 1, uint8_t(i + 1), 100u * i, 100u * i + 99);
    CHDVtsmCAdt menus;
    const uint32_t first[] = {0, 10, 20}, last[] = {9, 19, 29}, vobs[] = {1, 1, 2};
    menus.SetCellMap(first, last, vobs, 3);
    menus.SetNumVobIDs(2);
    CHDVtsVobuAdmap titleMap;
    titleMap.mNumVobus = 4;
    titleMap.AllocSpace();
    for (uint32_t i = 0; i < 4; ++i)
        titleMap.SetVobuSA(i, 25 * i);
    CHDVtsmVobuAdmap menuMap;
    const uint32_t menuSectors[] = {0, 10, 20};
    menuMap.SetVobuMap(menuSectors, 3);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tables"));
    ASSERT_EQ(WriteTables(path, {&titles, &menus, &titleMap, &menuMap}), 0u);
    const std::vector<uint8_t> b = FileBytes(path);
    ASSERT_EQ(b.size(), 4u * 2048);
    // The HD DVD cell id is a 16-bit field: byte 2 zero, byte 3 the id.
    EXPECT_EQ(b[8 + 12 + 2], 0);
    EXPECT_EQ(b[8 + 12 + 3], 2);

    CHDVtsCAdt titlesBack;
    CHDVtsmCAdt menusBack;
    CHDVtsVobuAdmap titleMapBack;
    CHDVtsmVobuAdmap menuMapBack;
    {
        const QByteArray name = QFile::encodeName(path);
        CStdFile file(name.constData(), CStdFile::kModeRead);
        CHDDVDClass* tables[] = {&titlesBack, &menusBack, &titleMapBack, &menuMapBack};
        for (int k = 0; k < 4; ++k) {
            ASSERT_EQ(file.Seek(uint64_t(k) * 2048), 0);
            ASSERT_EQ(tables[k]->ReadFrom(file), 0u) << k << CHDDVDClass::LastReadError();
        }
    }
    EXPECT_EQ(titlesBack.GetNumEntries(), 3u);
    EXPECT_EQ(titlesBack.EntryCellID(2), 3u);
    EXPECT_EQ(titlesBack.EntryLast(2), 299u);
    EXPECT_EQ(menusBack.GetNumVobIDs(), 2u);
    EXPECT_EQ(menusBack.EntryCellID(1), 2u);
    EXPECT_EQ(titleMapBack.mNumVobus, 4u);
    EXPECT_EQ(titleMapBack.GetVobuSA(3), 75u);
    EXPECT_EQ(menuMapBack.GetVobuSA(2), 20u);
    EXPECT_EQ(menuMapBack.GetVobuSA(3), 0u);

#ifndef SOLVANE_HD_IFO_READ_CHECK
    GTEST_SKIP() << "the HD information-table reader is not built";
#else
    struct Expect {
        const char* kind;
        uint64_t offset;
        std::vector<const char*> lines;
    } const expects[] = {
        {"cadt", 0, {"vobs 1", "end_address 43", "entries 3", "entry_1_vob_id 1", "entry_1_cell_id 1",
                     "entry_3_cell_id 3", "entry_3_first_sector 200", "entry_3_last_sector 299"}},
        {"cadt", 2048, {"vobs 2", "entries 3", "entry_2_vob_id 1", "entry_2_cell_id 2", "entry_3_vob_id 2",
                        "entry_3_cell_id 1", "entry_3_last_sector 29"}},
        {"vobu", 4096, {"end_address 19", "entries 4", "vobu_1_sector 0", "vobu_4_sector 75"}},
        {"vobu", 6144, {"end_address 15", "entries 3", "vobu_3_sector 20"}},
    };
    for (const Expect& e : expects) {
        const ReaderResult r = ReadBack(SOLVANE_HD_IFO_READ_CHECK, e.kind, path, e.offset);
        const std::string all = r.lines.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(r.exitCode, 0) << e.offset << "\n" << all;
        for (const char* line : e.lines)
            EXPECT_TRUE(r.lines.contains(QString::fromLatin1(line))) << e.offset << ": " << line << "\n" << all;
    }
#endif
}

// A table whose end address runs past the file, or cannot be a table, is refused with a reason and
// leaves the table empty.
TEST(HDAddressTables, BadInputIsRefused)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::function<uint32_t(CStdFile&, uint32_t&)> read;
        const char* message;
    } const cases[] = {
        {"cell table longer than the file", {0, 1, 0, 0, 0, 0, 0, 127, 0, 1, 0, 1},
         [](CStdFile& f, uint32_t& count) {
             CHDVtsCAdt t;
             const uint32_t r = t.ReadFrom(f);
             count = t.GetNumEntries();
             return r;
         },
         "cell address table: entries: 10 entries (end address 127) run past the end of the file"},
        {"cell table header cut", {0, 1, 0},
         [](CStdFile& f, uint32_t& count) {
             CHDVtsmCAdt t;
             const uint32_t r = t.ReadFrom(f);
             count = t.GetNumEntries();
             return r;
         },
         "cell address table: header"},
        {"VOBU map end address 2", {0, 0, 0, 2},
         [](CStdFile& f, uint32_t& count) {
             CHDVtsVobuAdmap m;
             const uint32_t r = m.ReadFrom(f);
             count = m.mNumVobus;
             return r;
         },
         "VOBU address map: end address 2 is below the bound 3"},
        {"VOBU map longer than the file", {0, 0, 0x10, 3, 0, 0, 0, 1},
         [](CStdFile& f, uint32_t& count) {
             CHDVtsmVobuAdmap m;
             const uint32_t r = m.ReadFrom(f);
             count = m.mNumVobus;
             return r;
         },
         "VOBU address map: entries: 1024 start sectors (end address 4099) exceed the 1 the file holds"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QString path = dir.filePath(QStringLiteral("bad"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(reinterpret_cast<const char*>(k.bytes.data()), qint64(k.bytes.size()));
        out.close();
        const QByteArray name = QFile::encodeName(path);
        CStdFile file(name.constData(), CStdFile::kModeRead);
        uint32_t count = 99;
        EXPECT_EQ(k.read(file, count), CHDDVDClass::kFileWriteError);
        EXPECT_EQ(count, 0u);
        EXPECT_NE(CHDDVDClass::LastReadError().find(k.message), std::string::npos) << CHDDVDClass::LastReadError();
    }
}
