// The title-set information: its sector layout, the placeholder menu of a title set without menus,
// the seamless-flag addresses of a layer-break cell, and a title set made from a synthetic VOBU table
// read back by libdvdread.
#include "Compiler/CVobuTable.h"
#include "Compiler/CVtsi.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "IfoTestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// PGC cells whose first VOBUs start at the given sectors.
void setCells(CPGCI& pgc, std::initializer_list<uint32_t> firstSectors)
{
    pgc.SetNumCells(uint16_t(firstSectors.size()));
    uint16_t i = 0;
    for (uint32_t s : firstSectors)
        IfoBytes::Put32(pgc.mCPbit.Record(i++) + 8, s);
}

PGC_SP_PLTSET_STRUCT blackPalette()
{
    PGC_SP_PLTSET_STRUCT palette;
    for (auto& entry : palette.entries) {
        entry[1] = 16;
        entry[2] = 128;
        entry[3] = 128;
    }
    return palette;
}

QByteArray writeFile(const QString& path, CDVDClass& table)
{
    {
        CStdFile out(path.toUtf8().constData(), CStdFile::kModeCreateTruncate);
        if (table.WriteTo(out) != 0)
            return {};
    }
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

} // namespace

TEST(Vtsi, LayoutFillsTheMatAddressesAndTheTitleSetSize)
{
    CVtsi vtsi;
    vtsi.mPTTSrpt.SetTTuSRPs(1);
    vtsi.mPTTSrpt.SetPttSRPs(0, 0, 1);
    vtsi.TitlePGCs().SetNumPGCs(1, 0, 0);
    vtsi.TimeMaps().SetNumMaps(1);
    vtsi.mVtsCAdt.SetNumCells(1);
    vtsi.mVtsCAdt.SetCellData(0, 1, 1, 0, 99);
    const suint32 vobu = suint32::From(0);
    vtsi.mVtsVobuAdmap.SetVobuMap(&vobu, 1);
    vtsi.MenuPGCs().SetNumLUs(1);
    vtsi.MenuPGCs().SetNumPGCs(0, 1, 0, 0);
    vtsi.SetupPlaceholderMenu(false, blackPalette());
    vtsi.SetTitleVOBLength(100);
    ASSERT_EQ(vtsi.PreCompile(), 0u);

    // MAT, then one sector per table in file order.
    const CVtsiMat& mat = vtsi.mVtsiMat;
    EXPECT_EQ(mat.Field32(CVtsiMat::kPttSrpt), 1u);
    EXPECT_EQ(mat.Field32(CVtsiMat::kPgcit), 2u);
    EXPECT_EQ(mat.Field32(CVtsiMat::kVTSMPgciUT), 3u);
    EXPECT_EQ(mat.Field32(CVtsiMat::kTmapt), 4u);
    EXPECT_EQ(mat.Field32(CVtsiMat::kVTSMCAdt), 5u);
    EXPECT_EQ(mat.Field32(CVtsiMat::kVTSMVobuAdmap), 6u);
    EXPECT_EQ(mat.Field32(CVtsiMat::kCAdt), 7u);
    EXPECT_EQ(mat.Field32(CVtsiMat::kVobuAdmap), 8u);
    EXPECT_EQ(mat.Field32(CVtsiMat::kLastSectorOfIFO), 8u);
    EXPECT_EQ(mat.Field32(CVtsiMat::kVTSMVobs), 9u);
    EXPECT_EQ(mat.Field32(CVtsiMat::kVTSVobs), 9u + 57);
    EXPECT_EQ(mat.Field32(CVtsiMat::kLastSectorOfVTS), 57u + 2 * 9 + 100 - 1);
    EXPECT_EQ(vtsi.VTSSize(), 2u * 9 + 57 + 100);

    // The placeholder menu: a 57-sector still cell, VOB 1, still time 255, 15 frames at 29.97.
    EXPECT_EQ(vtsi.GetMenuVOBLength(), 57u);
    EXPECT_EQ(vtsi.mVtsmCAdt.GetNumEntries(), 1);
    EXPECT_EQ(vtsi.mVtsmCAdt.EntryLast(0), 56u);
    CPGCI* menu = vtsi.MenuPGCs().GetPGCI(0, 0);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->mCPbit.GetNumCells(), 1);
    EXPECT_EQ(menu->mCPbit.Record(0)[2], 255);
    EXPECT_EQ(IfoBytes::Get32(menu->mCPbit.Record(0) + 20), 56u);
    EXPECT_EQ(menu->mGI.bytes[PGC_GI::kPlaybackTime + 3], 0xC0 | 0x15);

    // A PAL title set without menus: 77 sectors and a 25-frame playback time.
    CVtsi pal;
    pal.MenuPGCs().SetNumLUs(2);
    pal.MenuPGCs().SetNumPGCs(0, 1, 0, 0);
    pal.MenuPGCs().SetNumPGCs(1, 1, 0, 0);
    pal.SetupPlaceholderMenu(true, blackPalette());
    EXPECT_EQ(pal.GetMenuVOBLength(), 77u);
    EXPECT_EQ(pal.mVtsmCAdt.EntryLast(0), 76u);
    for (uint16_t lu = 0; lu < 2; ++lu)
        EXPECT_EQ(pal.MenuPGCs().GetPGCI(lu, 0)->mGI.bytes[PGC_GI::kPlaybackTime + 3], 0x40 | 0x15) << lu;
}

TEST(Vtsi, WrittenFileReadsBackTheSame)
{
    CVtsi vtsi;
    vtsi.mPTTSrpt.SetTTuSRPs(1);
    vtsi.mPTTSrpt.SetPttSRPs(0, 0, 2);
    vtsi.TitlePGCs().SetNumPGCs(1, 0, 0);
    setCells(*vtsi.TitlePGCs().GetPGCI(0), {0, 40});
    vtsi.TimeMaps().SetNumMaps(1);
    vtsi.TimeMaps().SetNumMapEntries(0, 1);
    vtsi.TimeMaps().SetMapEntry(0, 0, 40, 1);
    vtsi.MenuPGCs().SetNumLUs(1);
    vtsi.MenuPGCs().SetNumPGCs(0, 1, 0, 0);
    vtsi.SetupPlaceholderMenu(false, blackPalette());
    vtsi.SetTitleVOBLength(80);
    ASSERT_EQ(vtsi.PreCompile(), 0u);

    QTemporaryDir dir;
    const QByteArray bytes = writeFile(dir.path() + QStringLiteral("/VTS_01_0.IFO"), vtsi);
    ASSERT_EQ(uint32_t(bytes.size()), vtsi.Size());

    CVtsi back;
    {
        CStdFile in((dir.path() + QStringLiteral("/VTS_01_0.IFO")).toUtf8().constData(), CStdFile::kModeRead);
        ASSERT_EQ(back.ReadFrom(in), 0u);
    }
    EXPECT_TRUE(back.HasMenu());
    EXPECT_EQ(back.GetMenuVOBLength(), 57u);
    EXPECT_EQ(back.GetTitleVOBLength(), 80u);
    EXPECT_EQ(back.TitlePGCs().GetNumPGCs(), 1);
    EXPECT_EQ(back.TimeMaps().GetMap(0)->GetRawMapEntry(0), 0x80000028u);
    EXPECT_EQ(back.mPTTSrpt.GetNumPtts(0), 2);
    back.PreCompile();
    EXPECT_EQ(writeFile(dir.path() + QStringLiteral("/again.ifo"), back), bytes);
}

TEST(Vtsi, LayerBreakCellGivesIfoAndBupAddressPerCrossingBoundary)
{
    CVtsi vtsi;
    CVtsPgcit& pgcit = vtsi.TitlePGCs();
    ASSERT_TRUE(pgcit.SetNumPGCs(2, 0, 0));
    setCells(*pgcit.GetPGCI(0), {0, 500, 1000, 1500});
    // PGC 2 plays the cells 3, 1, 4: it crosses the break twice.
    setCells(*pgcit.GetPGCI(1), {1000, 0, 1500});
    vtsi.mPTTSrpt.SetTTuSRPs(1);
    vtsi.mPTTSrpt.SetPttSRPs(0, 0, 1);
    vtsi.SetTitleVOBLength(90000);
    ASSERT_EQ(vtsi.PreCompile(), 0u);
    const uint32_t pgcitSector = vtsi.mVtsiMat.Field32(CVtsiMat::kPgcit);
    const uint32_t lastIfo = vtsi.mVtsiMat.Field32(CVtsiMat::kLastSectorOfIFO);
    const uint32_t lastTitleSet = vtsi.mVtsiMat.Field32(CVtsiMat::kLastSectorOfVTS);
    ASSERT_EQ(pgcitSector, 2u);
    ASSERT_EQ(lastTitleSet, 2 * (lastIfo + 1) + 90000 - 1);

    const unsigned long long base = 1000000;
    const unsigned long long distance = (unsigned long long)(lastTitleSet - lastIfo) * 16384;
    const auto bitOf = [&](uint16_t pgc, uint16_t cell) {
        const unsigned long long start = IfoBytes::Get32(pgcit.SearchPointer(pgc) + 4);
        const unsigned long long table = IfoBytes::Get16(pgcit.GetPGCI(pgc)->mGI.bytes + PGC_GI::kCellPlayback);
        return base + (pgcitSector * 2048ull + start + table + 24ull * cell) * 8 + 3;
    };

    std::vector<unsigned long long> bits;
    vtsi.FillSeamBits(2, bits, base);
    const std::vector<unsigned long long> expected = {bitOf(0, 2), bitOf(0, 2) + distance, bitOf(1, 1),
                                                      bitOf(1, 1) + distance, bitOf(1, 2), bitOf(1, 2) + distance};
    EXPECT_EQ(bits, expected);

    // The IFO address names the seamless flag of PGC 1's third cell in the written file.
    QTemporaryDir dir;
    const QByteArray ifo = writeFile(dir.path() + QStringLiteral("/VTS_01_0.IFO"), vtsi);
    const unsigned long long byte = (bits[0] - base) / 8;
    ASSERT_LT(byte, (unsigned long long)ifo.size());
    EXPECT_EQ(uint32_t(uint8_t(ifo[int(byte)])) , uint32_t(pgcit.GetPGCI(0)->mCPbit.Record(2)[0]));
    EXPECT_EQ(IfoBytes::Get32(reinterpret_cast<const uint8_t*>(ifo.constData()) + byte + 8), 1000u);

    // GetSeamBit: PGC 1 right after the search pointers, no base.
    unsigned long long ifoBit = 1, bupBit = 1;
    vtsi.GetSeamBit(2, ifoBit, bupBit);
    EXPECT_EQ(ifoBit, bitOf(0, 2) - base);
    EXPECT_EQ(bupBit, ifoBit + distance);

    // Cell index 0 gives nothing.
    bits.clear();
    vtsi.FillSeamBits(0, bits, base);
    EXPECT_TRUE(bits.empty());
    vtsi.GetSeamBit(0, ifoBit, bupBit);
    EXPECT_EQ(ifoBit, 0u);
    EXPECT_EQ(bupBit, 0u);
}

#ifdef SOLVANE_VTSI_READ_CHECK
TEST(Vtsi, TitleSetFromSyntheticVobuTableOpensWithLibdvdread)
{
    // Three cells of two half-second VOBUs each, 100 sectors a VOBU.
    CVobuTable vobus(kTimeCode2997);
    for (uint16_t i = 0; i < 6; ++i)
        ASSERT_EQ(vobus.AppendVobuAtFrame(100u * i, 15u * i, 1, uint16_t(i / 2 + 1), uint16_t(i / 2 + 1)), 0u);
    vobus.SetTotalBlocks(600);
    vobus.SetTotalFrames(90);

    CVtsi vtsi;
    vtsi.mPTTSrpt.SetTTuSRPs(1);
    vtsi.mPTTSrpt.SetPttSRPs(0, 0, 2);
    ASSERT_TRUE(vtsi.TitlePGCs().SetNumPGCs(1, 0, 0));
    CPGCI& pgc = *vtsi.TitlePGCs().GetPGCI(0);
    pgc.SetNumCells(3);
    pgc.SetNumPrograms(2);
    pgc.SetPlaybackTime(PB_TIME_STRUCT{0, 0, 0x03, 0xC0});
    for (uint16_t c = 0; c < 3; ++c)
        ASSERT_EQ(pgc.InitCell(0, c, c, &vobus, CVobuTable::FramesToSCR(30u * c, kTimeCode2997),
                               CVobuTable::FramesToSCR(30u * (c + 1), kTimeCode2997), kTimeCode2997, 0),
                  0u);
    vtsi.mVtsCAdt.SetNumCells(3);
    for (uint16_t c = 0; c < 3; ++c)
        vtsi.mVtsCAdt.SetCellData(c, 1, uint8_t(c + 1), 200u * c, 200u * c + 199);
    vtsi.mVtsCAdt.SetNumVobIDs(1);
    ASSERT_EQ(vtsi.SetupVobuAdmap(&vobus), 0u);
    // A three-second playlist: unit 1 s, entries at 1 s (cell 2) and 2 s (cell 3), both flagged.
    const TmapGeometry g = TmapGeometryForSeconds(3);
    ASSERT_EQ(g.timeUnit, 1);
    ASSERT_EQ(g.entries, 2);
    vtsi.TimeMaps().SetNumMaps(1);
    vtsi.TimeMaps().SetTMU(0, g.timeUnit);
    vtsi.TimeMaps().SetNumMapEntries(0, g.entries);
    vtsi.TimeMaps().SetMapEntry(0, 0, vobus.GetVobuStartBlock(vobus.GetIndexAtSCR(CVobuTable::FramesToSCR(30, kTimeCode2997))), 1);
    vtsi.TimeMaps().SetMapEntry(0, 1, vobus.GetVobuStartBlock(vobus.GetIndexAtSCR(CVobuTable::FramesToSCR(60, kTimeCode2997))), 1);
    vtsi.MenuPGCs().SetNumLUs(1);
    vtsi.MenuPGCs().SetNumPGCs(0, 1, 0, 0);
    vtsi.SetupPlaceholderMenu(false, blackPalette());
    vtsi.SetTitleVOBLength(vobus.GetTotalBlocks());
    ASSERT_EQ(vtsi.PreCompile(), 0u);

    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("VIDEO_TS")));
    const QString videoTS = dir.path() + QStringLiteral("/VIDEO_TS/");
    ASSERT_FALSE(writeFile(videoTS + QStringLiteral("VTS_01_0.IFO"), vtsi).isEmpty());
    ASSERT_FALSE(writeFile(videoTS + QStringLiteral("VTS_01_0.BUP"), vtsi).isEmpty());

    QProcess reader;
    reader.start(QStringLiteral(SOLVANE_VTSI_READ_CHECK), {dir.path(), QStringLiteral("1")});
    ASSERT_TRUE(reader.waitForFinished(60000));
    const QString output = QString::fromUtf8(reader.readAllStandardOutput());
    ASSERT_EQ(reader.exitCode(), 0) << output.toStdString() << reader.readAllStandardError().toStdString();
    // Only the reader's own lines (libdvdread prints a notice about encrypted discs on some systems).
    QStringList lines;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1String("libdvdread")) && !line.startsWith(QLatin1Char('*')))
            lines << line;
    const uint32_t ifoSectors = vtsi.Size() / 2048;
    const QStringList expected = {
        QStringLiteral("vts_id DVDVIDEO-VTS"),
        QStringLiteral("vts_last_sector %1 vtsi_last_sector %2").arg(57 + 2 * ifoSectors + 600 - 1).arg(ifoSectors - 1),
        QStringLiteral("vobs %1 %2").arg(ifoSectors).arg(ifoSectors + 57),
        QStringLiteral("ptt_unit 0 chapters 2 1.1 1.2"),
        QStringLiteral("pgcit 1"),
        QStringLiteral("pgc 0 programs 2 cells 3 time 00:00:03.c0 palette0 00000000"),
        // Cells that follow each other without a still or a command play seamlessly.
        QStringLiteral("pgc_cell 0 0 seamless 0 stc 1 still 0 first 0 last_first 100 last 199 vob 1 cell 1"),
        QStringLiteral("pgc_cell_time 0 0 00:00:01.c0"),
        QStringLiteral("pgc_cell 0 1 seamless 1 stc 0 still 0 first 200 last_first 300 last 399 vob 1 cell 2"),
        QStringLiteral("pgc_cell_time 0 1 00:00:01.c0"),
        QStringLiteral("pgc_cell 0 2 seamless 1 stc 0 still 0 first 400 last_first 500 last 599 vob 1 cell 3"),
        QStringLiteral("pgc_cell_time 0 2 00:00:01.c0"),
        QStringLiteral("menu_lus 1"),
        QStringLiteral("menu_pgc 0 programs 1 cells 1 time 00:00:00.d5 palette0 00108080"),
        QStringLiteral("menu_pgc_cell 0 0 seamless 0 stc 1 still 255 first 0 last_first 0 last 56 vob 1 cell 1"),
        QStringLiteral("menu_pgc_cell_time 0 0 00:00:00.d5"),
        QStringLiteral("c_adt 0 vob 1 cell 1 0 199"),
        QStringLiteral("c_adt 1 vob 1 cell 2 200 399"),
        QStringLiteral("c_adt 2 vob 1 cell 3 400 599"),
        QStringLiteral("menu_c_adt 0 vob 1 cell 1 0 56"),
        QStringLiteral("admap 6 0 100 200 300 400 500"),
        QStringLiteral("tmapt 1 23"),
        QStringLiteral("tmap 0 offset 12 tmu 1 entries 2 800000c8 80000190"),
        // A placeholder menu without sound: no menu audio stream, no stream in its program chain.
        QStringLiteral("menu_audio_streams 0"),
        QStringLiteral("menu_pgc_audio 0 0000"),
    };
    EXPECT_EQ(lines.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}
#endif
