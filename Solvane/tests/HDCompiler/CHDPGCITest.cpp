#include "HDCompiler/CHDPGCI.h"

#include "Compiler/CVobuTable.h"
#include "HDDVDMuxer/HDVobuTable.h"
#include "HDTestFiles.h"
#include "Runtime/FileAccess.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

#include <functional>
#include <memory>

using namespace HDTest;

namespace {

std::vector<uint8_t> BytesOf(CHDPGCI& pgc)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pgc"));
    EXPECT_EQ(WriteTables(path, {&pgc}), 0u);
    std::vector<uint8_t> b = FileBytes(path);
    EXPECT_EQ(b.size(), pgc.Size());
    return b;
}

uint64_t SCR(uint32_t frames) { return CVobuTable::FramesToSCR(frames, kTimeCode2997); }

// 10 VOBUs of 30 frames (29.97) and 10 blocks each.
std::unique_ptr<CHDVobuTable> TenVobus()
{
    auto table = std::make_unique<CHDVobuTable>(kTimeCode2997);
    for (uint32_t i = 0; i < 10; ++i)
        table->AppendVobu(i * 10, i * 30, uint16_t(1), uint16_t(1), uint16_t(1));
    table->SetTotalFrames(300);
    table->SetTotalBlocks(100);
    return table;
}

void AddCommands(CHDPGCI& pgc, uint16_t pre, uint16_t post)
{
    for (uint16_t i = 0; i < pre; ++i)
        CHDPGCI::SetCmdType1(pgc.mCmdt.mPre[i], uint8_t(i), uint16_t(i + 1));
    for (uint16_t i = 0; i < post; ++i)
        CHDPGCI::SetCmdType37(pgc.mCmdt.mPost[i]);
    pgc.mCmdt.SetNumPre(pre);
    pgc.mCmdt.SetNumPost(post);
}

} // namespace

TEST(HDDVDClass, RoundsToSectorsAndFillsTheFile)
{
    for (const auto& [n, rounded] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {1, 2048}, {2048, 2048}, {2049, 4096}})
        EXPECT_EQ(CHDDVDClass::RoundRlbn(n), rounded) << n;

    QTemporaryDir dir;
    for (const uint32_t start : {2049u, 2048u}) {
        const QString path = dir.filePath(QString::number(start));
        {
            const QByteArray name = QFile::encodeName(path);
            CStdFile file(name.constData(), CStdFile::kModeCreateTruncate);
            const std::vector<uint8_t> ones(start, 0xFF);
            ASSERT_EQ(CHDDVDClass::WriteBytes(file, ones.data(), start), 0u);
            ASSERT_EQ(CHDDVDClass::WriteFillRlbn(file), 0u);
        }
        const std::vector<uint8_t> b = FileBytes(path);
        ASSERT_EQ(b.size(), CHDDVDClass::RoundRlbn(start)) << start; // 2047 zero bytes after 2049, none after 2048
        for (size_t i = start; i < b.size(); ++i)
            ASSERT_EQ(b[i], 0) << i;
    }
}

// A full disk reaches the caller: the table's write answers the file error.
TEST(HDDVDClass, WriteErrorsReachTheCaller)
{
    QTemporaryDir dir;
    Platform::WriteFailureInjection diskFull(ENOSPC, 0);
    CStdFile full(QFile::encodeName(dir.filePath(QStringLiteral("full.ifo"))).constData(), CStdFile::kModeReadWrite);
    ASSERT_TRUE(full.IsOpen());
    CHDPGCI pgc;
    pgc.PreCompile();
    EXPECT_EQ(pgc.WriteTo(full), CHDDVDClass::kFileWriteError);
    const uint8_t one = 1;
    EXPECT_EQ(CHDDVDClass::WriteBytes(full, &one, 1), CHDDVDClass::kFileWriteError);
}

TEST(HDPGCI, EmptyPGCIsTheGeneralInformationAlone)
{
    for (const bool pal : {false, true}) {
        CHDPGCI::mIsPALSystem = pal;
        CHDPGCI pgc;
        const std::vector<uint8_t> b = BytesOf(pgc);
        ASSERT_EQ(b.size(), 304u);
        EXPECT_EQ(b[6], pal ? 0x00 : 0x80); // seconds: the 30-based rates
        EXPECT_EQ(b[7], 0x80);
        for (size_t offset : {168, 170, 172, 174})
            EXPECT_EQ(At16(b, offset), 0u) << offset;
    }
    CHDPGCI::mIsPALSystem = false;
}

TEST(HDPGCI, SubTablesFollowTheGeneralInformation)
{
    CHDPGCI pgc;
    AddCommands(pgc, 3, 1);
    pgc.SetNumPrograms(1);
    pgc.SetNumCells(1);
    const std::vector<uint8_t> b = BytesOf(pgc);
    EXPECT_EQ(At16(b, 168), 304u);
    EXPECT_EQ(At16(b, 304 + 8), 41u);    // end address of the 42-byte command table
    EXPECT_EQ(At16(b, 304 + 6), 0u);     // the zero field of the 10-byte header
    EXPECT_EQ(At16(b, 170), 346u);       // program map
    EXPECT_EQ(At16(b, 172), 348u);       // 28-byte cell playback entries
    EXPECT_EQ(At16(b, 174), 376u);       // 4-byte cell position entries
    EXPECT_EQ(b.size(), 380u);
    EXPECT_EQ(At16(b, 346), 1u);
}

TEST(HDPGCI, HeaderFields)
{
    CHDPGCI pgc;
    ASSERT_EQ(pgc.SetNumCells(0x1FF), 0u);
    ASSERT_EQ(pgc.SetNumPrograms(0x101), 0u);
    EXPECT_EQ(pgc.SetNumCells(0x200), CHDPGCI::kBadArgument);
    EXPECT_NE(CHDPGCI::LastError().find("cell count 512 exceeds the bound 511"), std::string::npos);
    EXPECT_EQ(pgc.NumCells(), 0x1FFu);
    pgc.SetUOP(0xFFFFFFFFu);
    ASSERT_EQ(pgc.SetNumAudioTracks(3, 0b101), 0u);
    EXPECT_EQ(pgc.SetNumAudioTracks(9, 1), CHDPGCI::kBadArgument);
    EXPECT_EQ(pgc.GetNumAudioTracks(), 2u);
    pgc.mPgmap.SetMapEntry(0x10, 7);
    pgc.InstallNextPGC(4);
    pgc.InstallGoUpPGC(0);
    pgc.InstallPGCStillTime(0xFF);
    const std::vector<uint8_t> b = BytesOf(pgc);
    EXPECT_EQ(At16(b, 0), 0x0101u);
    EXPECT_EQ(b[2], 0x01);
    EXPECT_EQ(b[3], 0xFF);
    EXPECT_EQ(At32(b, 8), 0x3FFFFFEFu);
    EXPECT_EQ(At32(b, 12), 0x80108210u);
    for (size_t i = 16; i < 28; ++i)
        EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(At16(b, 156), 5u);
    EXPECT_EQ(At16(b, 160), 1u);
    EXPECT_EQ(b[164], 0xFF);
    EXPECT_EQ(At16(b, 304 + 2 * 0x10), 7u); // program 17 starts at cell 7
}

TEST(HDPGCI, SubpictureControl)
{
    CHDPGCI pgc;
    ASSERT_EQ(pgc.SetNumSubTitleTracks(4, 0, 0b1011), 0u);
    const uint8_t* e = pgc.mGI.bytes + HD_PGC_GI::kSubpictureControl;
    EXPECT_EQ(e[0], 0x80);
    EXPECT_EQ(e[4], 0x81);
    EXPECT_EQ(e[8], 0x00);
    EXPECT_EQ(e[12], 0x83);
    ASSERT_EQ(pgc.SetSubTitleTrackStreamNumber(1, 1, 2, 3, 4), 0u);
    EXPECT_EQ(e[4], 0x81);
    EXPECT_EQ(e[5], 0x02);
    EXPECT_EQ(e[6], 0x03);
    EXPECT_EQ(e[7], 0x04);
    ASSERT_EQ(pgc.SetNumSubTitleTracks(4, 1, 0b1011), 0u);
    EXPECT_EQ(e[0], 0x40);
    EXPECT_EQ(e[4], 0x41);
    EXPECT_EQ(e[12], 0x43);
    // Letterbox and pan-scan streams only for a standard-definition stream.
    ASSERT_EQ(pgc.SetSubTitleTrackStreamNumber(1, 1, 2, 3, 4), 0u);
    EXPECT_EQ(e[6], 0x00);
    EXPECT_EQ(e[7], 0x00);
    // A later call without a track leaves no stale presence bit.
    ASSERT_EQ(pgc.SetNumSubTitleTracks(4, 0, 0b0001), 0u);
    EXPECT_EQ(e[4] & 0xC0, 0);
    EXPECT_EQ(pgc.SetNumSubTitleTracks(33, 0, 1), CHDPGCI::kBadArgument);
    EXPECT_EQ(pgc.SetSubTitleTrackStreamNumber(32, 0, 0, 0, 0), CHDPGCI::kBadArgument);

    CHDPGCI other;
    pgc.CopyTrackProps(other);
    EXPECT_EQ(other.mGI.bytes[HD_PGC_GI::kSubpictureControl], 0x80);
}

// The first cell is never seamless; a cell after a still or after a cell with a command is not.
TEST(HDPGCI, CellsFromTheVobuTable)
{
    const auto vobus = TenVobus();
    CHDPGCI pgc;
    ASSERT_EQ(pgc.SetNumCells(4), 0u);
    ASSERT_EQ(pgc.InitCell(0, 0, 0, vobus.get(), SCR(0), SCR(90), kTimeCode2997, 0), 0u);
    ASSERT_EQ(pgc.InitCell(0, 1, 1, vobus.get(), SCR(90), SCR(150), kTimeCode2997, 5), 0u);
    ASSERT_EQ(pgc.InitCell(0, 2, 2, vobus.get(), SCR(150), SCR(210), kTimeCode2997, 0), 0u);
    pgc.InitCellCommand(2, 1);
    ASSERT_EQ(pgc.InitCell(1, 0, 3, vobus.get(), SCR(210), SCR(300), kTimeCode2997, 0), 0u);
    const uint8_t* c0 = pgc.mCPbit.Record(0);
    EXPECT_EQ(c0[0], 0x02); // STC discontinuity, not seamless
    EXPECT_EQ(pgc.mCPbit.Record(1)[0], 0x08);
    EXPECT_EQ(pgc.mCPbit.Record(2)[0], 0x00); // after a still
    EXPECT_EQ(pgc.mCPbit.Record(3)[0], 0x00); // after a cell command
    EXPECT_EQ(IfoBytes::Get16(pgc.mCPbit.Record(2) + 24), 0x1001u);
    // Three seconds at 29.97: 00 00 03 00 with the rate bits.
    EXPECT_EQ(IfoBytes::Get32(c0 + 4), 0x00008380u);
    EXPECT_EQ(IfoBytes::Get32(c0 + 8), 0u);
    EXPECT_EQ(IfoBytes::Get32(c0 + 16), 20u);
    EXPECT_EQ(IfoBytes::Get32(c0 + 20), 29u);
    EXPECT_EQ(IfoBytes::Get32(pgc.mCPosit.Record(3)), 0x00020001u);

    EXPECT_EQ(pgc.InitCell(0, 0, 4, vobus.get(), SCR(0), SCR(30), kTimeCode2997, 0), CHDPGCI::kBadArgument);
    EXPECT_EQ(pgc.InitCell(0, 0, 0, nullptr, SCR(0), SCR(30), kTimeCode2997, 0), CHDPGCI::kBadArgument);
    EXPECT_EQ(pgc.InitCell(0, 0, 0, vobus.get(), 0, 0, kTimeCode2997, 0), CHDPGCI::kBadArgument);
}

// A written PGC read back by ReadFrom and by the independent reader, field for field.
TEST(HDPGCI, ReadsBackFieldForField)
{
    const auto vobus = TenVobus();
    CHDPGCI pgc;
    AddCommands(pgc, 3, 1);
    CHDPGCI::SetCmdType30(pgc.mCmdt.mCell[0], 1, 0);
    pgc.mCmdt.SetNumCell(1);
    pgc.SetNumPrograms(2);
    pgc.SetNumCells(2);
    pgc.mPgmap.SetMapEntry(1, 2);
    pgc.InitCell(0, 0, 0, vobus.get(), SCR(0), SCR(150), kTimeCode2997, 0);
    pgc.InitCell(0, 1, 1, vobus.get(), SCR(150), SCR(300), kTimeCode2997, 3);
    pgc.InitCellCommand(1, 1);
    pgc.SetUOP(0x3);
    pgc.SetNumAudioTracks(2, 0b11);
    HD_PGC_SP_PLTSET_STRUCT palette;
    for (int i = 0; i < 16; ++i)
        palette.entries[i][1] = uint8_t(i * 16);
    pgc.InitPalette(&palette);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pgc"));
    ASSERT_EQ(WriteTables(path, {&pgc}), 0u);
    const std::vector<uint8_t> written = FileBytes(path);

    CHDPGCI back;
    {
        const QByteArray name = QFile::encodeName(path);
        CStdFile file(name.constData(), CStdFile::kModeRead);
        ASSERT_EQ(back.ReadFrom(file), 0u) << CHDDVDClass::LastReadError();
    }
    EXPECT_EQ(back.NumPrograms(), 2u);
    EXPECT_EQ(back.NumCells(), 2u);
    EXPECT_EQ(back.mCmdt.NumPre(), 3u);
    EXPECT_EQ(back.mCmdt.NumCell(), 1u);
    EXPECT_EQ(back.mPgmap.Entry(1), 2u);
    EXPECT_EQ(BytesOf(back), written);

    CHDPGCI copy;
    copy.CopyFrom(back);
    EXPECT_EQ(BytesOf(copy), written);

#ifndef SOLVANE_HD_IFO_READ_CHECK
    GTEST_SKIP() << "the HD information-table reader is not built";
#else
    const ReaderResult r = ReadBack(SOLVANE_HD_IFO_READ_CHECK, "pgc", path, 0);
    ASSERT_EQ(r.exitCode, 0) << r.lines.join(QLatin1Char('\n')).toStdString();
    for (const char* line :
         {"programs 2", "cells 2", "uop 00000003", "audio_control_0 80 10", "audio_control_1 81 10",
          "audio_control_2 00 00", "command_table_offset 304", "program_map_offset 354", "cell_playback_offset 358",
          "cell_position_offset 414", "pre_commands 3", "post_commands 1", "cell_commands 1",
          "command_table_end 49", "pre_command_1 71 00 00 00 00 01 00 00", "post_command_1 20 01 00 00 00 00 00 0d",
          "cell_command_1 20 06 00 00 00 00 00 01", "program_1_first_cell 1", "program_2_first_cell 2",
          "cell_1_flags 02 00", "cell_1_playback_time 00 00 85 80", "cell_1_first_sector 0",
          "cell_1_last_vobu_start 40", "cell_1_last_sector 49", "cell_2_flags 08 00", "cell_2_still_time 3",
          "cell_2_first_sector 50", "cell_2_last_sector 99", "cell_2_menu_command 1001", "cell_1_vob_id 1",
          "cell_1_cell_id 1", "cell_2_cell_id 2", "pgc_size 422"})
        EXPECT_TRUE(r.lines.contains(QString::fromLatin1(line))) << line << "\n"
                                                                 << r.lines.join(QLatin1Char('\n')).toStdString();
#endif
}

// A command list counting more than 128, a table cut short or an offset inside the general
// information: the read fails with the table, field, value and bound, and the counts keep to what
// was read.
TEST(HDPGCI, BadInputIsRefused)
{
    CHDPGCI pgc;
    AddCommands(pgc, 3, 2);
    pgc.SetNumPrograms(1);
    pgc.SetNumCells(1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pgc"));
    ASSERT_EQ(WriteTables(path, {&pgc}), 0u);
    const std::vector<uint8_t> good = FileBytes(path);

    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* message;
        uint16_t pre, post;
    } const cases[] = {
        {"pre-command count 129", [](std::vector<uint8_t>& b) { b[304] = 0, b[305] = 129; },
         "HD PGC command table: pre-command count 129 exceeds the bound 128", 0, 0},
        {"cell-command count 0xFFFF", [](std::vector<uint8_t>& b) { b[308] = 0xFF, b[309] = 0xFF; },
         "cell-command count 65535 exceeds the bound 128", 0, 0},
        {"cut in the post-commands", [](std::vector<uint8_t>& b) { b.resize(304 + 10 + 3 * 8 + 12); },
         "post-commands: command 2 of 2 is cut short", 3, 1},
        {"cut in the general information", [](std::vector<uint8_t>& b) { b.resize(300); },
         "general information: the file ends within its 304 bytes", 0, 0},
        {"offset inside the general information", [](std::vector<uint8_t>& b) { b[170] = 0, b[171] = 12; },
         "program map offset 12 is below the bound 304", 3, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<uint8_t> bytes = good;
        k.damage(bytes);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        out.close();
        CHDPGCI back;
        const QByteArray name = QFile::encodeName(path);
        CStdFile file(name.constData(), CStdFile::kModeRead);
        EXPECT_EQ(back.ReadFrom(file), CHDDVDClass::kFileWriteError);
        EXPECT_NE(CHDDVDClass::LastReadError().find(k.message), std::string::npos) << CHDDVDClass::LastReadError();
        EXPECT_EQ(back.mCmdt.NumPre(), k.pre);
        EXPECT_EQ(back.mCmdt.NumPost(), k.post);
        EXPECT_LE(back.mCmdt.NumCommands(), 3u * CPGC_CMDT::kSlots);
    }
}

// The independent reader is no rubber stamp: a still menu's PGC reads clean, and each structural
// fault written into its bytes is named.
TEST(HDPGCI, TheReaderNamesStructuralFaults)
{
#ifndef SOLVANE_HD_IFO_READ_CHECK
    GTEST_SKIP() << "the HD information-table reader is not built";
#else
    CHDPGCI pgc;
    AddCommands(pgc, 1, 0);
    HD_PGC_SP_PLTSET_STRUCT palette;
    const HD_PB_TIME_STRUCT time{0x00, 0x00, 0x85, 0x80};
    pgc.SetupStill(&palette, &time, 100, 100, 109, 1, 0xFF);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pgc"));
    ASSERT_EQ(WriteTables(path, {&pgc}), 0u);
    const std::vector<uint8_t> good = FileBytes(path);
    const ReaderResult clean = ReadBack(SOLVANE_HD_IFO_READ_CHECK, "pgc", path, 0);
    ASSERT_EQ(clean.exitCode, 0) << clean.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(clean.lines.contains(QStringLiteral("cell_1_still_time 255")));
    EXPECT_TRUE(clean.lines.contains(QStringLiteral("cell_1_playback_time 00 00 85 80")));

    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* error;
    } const cases[] = {
        {"end address", [](std::vector<uint8_t>& b) { b[304 + 9] += 1; },
         "error command table end address disagrees with its counts"},
        {"program map entry", [](std::vector<uint8_t>& b) { b[304 + 18 + 1] = 2; },
         "error program map entry outside the cell count"},
        {"overlapping tables", [](std::vector<uint8_t>& b) { b[175] = b[173]; },
         "error sub-table offsets overlap or are out of order"},
        {"seamless first cell", [](std::vector<uint8_t>& b) { b[304 + 18 + 2] |= 0x08; },
         "error first cell is marked seamless"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<uint8_t> bytes = good;
        k.damage(bytes);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        out.close();
        const ReaderResult r = ReadBack(SOLVANE_HD_IFO_READ_CHECK, "pgc", path, 0);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.lines.contains(QString::fromLatin1(k.error))) << r.lines.join(QLatin1Char('\n')).toStdString();
    }
#endif
}
