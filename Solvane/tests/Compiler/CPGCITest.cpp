#include "Compiler/CPGCI.h"
#include "Compiler/CVobuTable.h"
#include "CoreUtils/ToolSupport/CStdFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

std::vector<uint8_t> bytesOf(CPGCI& pgc)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("pgc")));
    {
        CStdFile file(path.constData(), CStdFile::kModeCreateTruncate);
        pgc.PreCompile();
        EXPECT_EQ(pgc.WriteTo(file), 0u);
    }
    QFile file(QString::fromLocal8Bit(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray all = file.readAll();
    EXPECT_EQ(uint32_t(all.size()), pgc.Size());
    return {all.begin(), all.end()};
}

uint16_t at16(const std::vector<uint8_t>& b, size_t i) { return uint16_t(b[i] << 8 | b[i + 1]); }

// 10 VOBUs of 10 blocks and 30 frames (29.97) each.
std::unique_ptr<CVobuTable> tenVobus()
{
    auto table = std::make_unique<CVobuTable>(kTimeCode2997);
    for (uint32_t i = 0; i < 10; ++i)
        table->AppendVobuAtFrame(i * 10, i * 30, 1, 1, 1);
    table->SetTotalFrames(300);
    table->SetTotalBlocks(100);
    return table;
}

} // namespace

TEST(PGCI, EmptyPGCIsTheBareGeneralInformation)
{
    for (const bool pal : {false, true}) {
        CPGCI::mIsPALSystem = pal;
        CPGCI pgc;
        const std::vector<uint8_t> b = bytesOf(pgc);
        ASSERT_EQ(b.size(), 236u);
        EXPECT_EQ(b[7], pal ? 0x40 : 0xC0); // the frame-rate code of an empty time
        for (size_t offset : {0xE4, 0xE6, 0xE8, 0xEA})
            EXPECT_EQ(at16(b, offset), 0u) << offset;
    }
    CPGCI::mIsPALSystem = false;

    CPGCI uop;
    uop.SetUOP(0xFFFFFFFF);
    const std::vector<uint8_t> b = bytesOf(uop);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 8, b.begin() + 12), (std::vector<uint8_t>{0x01, 0xFF, 0xFF, 0xEF}));
}

TEST(PGCI, LayoutOfCommandsProgramMapAndCells)
{
    CPGCI pgc;
    pgc.mCmdt.SetNumPost(2);
    pgc.mCmdt.mPost[0] = {0x30, 0x02, 0, 0, 0, 1, 0, 0};
    pgc.SetNumPrograms(3);
    pgc.SetNumCells(3);
    const std::vector<uint8_t> b = bytesOf(pgc);
    EXPECT_EQ(at16(b, 0xE4), 0x00ECu);
    EXPECT_EQ(at16(b, 0xEC), 0u);      // no pre-commands
    EXPECT_EQ(at16(b, 0xEE), 2u);      // two post-commands
    EXPECT_EQ(at16(b, 0xF2), 8u + 16 - 1); // end address
    EXPECT_EQ(b[0xEC + 8], 0x30);
    const uint16_t map = at16(b, 0xE6);
    EXPECT_EQ(map, 236u + 8 + 16);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + map, b.begin() + map + 4), (std::vector<uint8_t>{1, 2, 3, 0}));
    EXPECT_EQ(at16(b, 0xE8), map + 4u); // the pad byte keeps the cells even
    EXPECT_EQ(at16(b, 0xEA), map + 4u + 3 * 24);
    EXPECT_EQ(b.size(), map + 4u + 3 * 24 + 3 * 4);
    EXPECT_EQ(b[2], 3);
    EXPECT_EQ(b[3], 3);
}

TEST(PGCI, StreamMasks)
{
    CPGCI pgc;
    pgc.SetNumAudioTracks(4, 0b1010);
    pgc.SetNumSubTitleTracks(4, 0b1010);
    pgc.SetSubTitleTrackStreamNumber(3, 3, 4, 5, 6);
    const uint8_t* audio = pgc.mGI.bytes + PGC_GI::kAudioControl;
    EXPECT_EQ(audio[0], 0x81); // packed: stream 1, then stream 3
    EXPECT_EQ(audio[2], 0x83);
    for (int k = 2; k < 8; ++k)
        EXPECT_EQ(audio[2 * k], 0) << k;
    const uint8_t* sub = pgc.mGI.bytes + PGC_GI::kSubpictureControl;
    EXPECT_EQ(sub[0], 0);
    EXPECT_EQ(sub[4], 0x81); // not packed: entries 1 and 3
    EXPECT_EQ(sub[8], 0);
    EXPECT_EQ(std::vector<uint8_t>(sub + 12, sub + 16), (std::vector<uint8_t>{0x83, 4, 5, 6}));

    CPGCI other;
    other.mGI.bytes[PGC_GI::kAudioControl + 1] = 0x55; // byte 1 is not a stream field
    pgc.CopyTrackProps(other);
    EXPECT_EQ(other.mGI.bytes[PGC_GI::kAudioControl], 0x81);
    EXPECT_EQ(other.mGI.bytes[PGC_GI::kAudioControl + 1], 0x55);
    EXPECT_EQ(other.mGI.bytes[PGC_GI::kSubpictureControl + 15], 6);
}

TEST(PGCI, CellsFromTheVobuTable)
{
    const auto vobus = tenVobus();
    CPGCI pgc;
    pgc.SetNumPrograms(1);
    pgc.SetNumCells(3);
    // 300 frames, then a still cell, then a cell after it.
    ASSERT_EQ(pgc.InitCell(0, 0, 0, vobus.get(), 0, CVobuTable::FramesToSCR(300, kTimeCode2997), kTimeCode2997, 0), 0u);
    ASSERT_EQ(pgc.InitCell(0, 1, 1, vobus.get(), CVobuTable::FramesToSCR(60, kTimeCode2997),
                           CVobuTable::FramesToSCR(120, kTimeCode2997), kTimeCode2997, 5),
              0u);
    ASSERT_EQ(pgc.InitCell(1, 2, 2, vobus.get(), CVobuTable::FramesToSCR(120, kTimeCode2997),
                           CVobuTable::FramesToSCR(121, kTimeCode2997), kTimeCode2997, 0),
              0u);
    const uint8_t* c0 = pgc.mCPbit.Record(0);
    EXPECT_EQ(c0[0], 0x02); // STC discontinuity, not seamless
    EXPECT_EQ(std::vector<uint8_t>(c0 + 4, c0 + 8), (std::vector<uint8_t>{0x00, 0x00, 0x10, 0xC0}));
    EXPECT_EQ(IfoBytes::Get32(c0 + 8), 0u);
    EXPECT_EQ(IfoBytes::Get32(c0 + 16), 90u);
    EXPECT_EQ(IfoBytes::Get32(c0 + 20), 99u);
    const uint8_t* c1 = pgc.mCPbit.Record(1);
    EXPECT_EQ(c1[0], 0x08); // seamless after a plain cell
    EXPECT_EQ(c1[2], 5);
    EXPECT_EQ(IfoBytes::Get32(c1 + 8), 20u);
    EXPECT_EQ(IfoBytes::Get32(c1 + 16), 30u);
    const uint8_t* c2 = pgc.mCPbit.Record(2);
    EXPECT_EQ(c2[0], 0x00); // after a still cell: not seamless
    // A cell inside one VOBU: the stop index comes before the start, the start VOBU is also the last.
    EXPECT_EQ(IfoBytes::Get32(c2 + 8), 40u);
    EXPECT_EQ(IfoBytes::Get32(c2 + 16), 40u);
    EXPECT_EQ(IfoBytes::Get32(c2 + 20), 49u);
    const uint8_t* p2 = pgc.mCPosit.Record(2);
    EXPECT_EQ(std::vector<uint8_t>(p2, p2 + 4), (std::vector<uint8_t>{0, 2, 0, 3}));

    CVobuTable pal(kTimeCode25);
    pal.AppendVobu(0, 0, 1, 1, 1);
    pal.SetTotalFrames(250);
    pal.SetTotalBlocks(5);
    CPGCI palPgc;
    palPgc.SetNumCells(1);
    ASSERT_EQ(palPgc.InitCell(0, 0, 0, &pal, 0, pal.GetEndSCR(), kTimeCode25, 0), 0u);
    const uint8_t* p0 = palPgc.mCPbit.Record(0);
    EXPECT_EQ(std::vector<uint8_t>(p0 + 4, p0 + 8), (std::vector<uint8_t>{0x00, 0x00, 0x10, 0x40}));

    // Broken preconditions are refused without writing.
    EXPECT_NE(palPgc.InitCell(0, 0, 1, &pal, 0, pal.GetEndSCR(), kTimeCode25, 0), 0u);
    EXPECT_NE(palPgc.InitCell(0, 0, 0, nullptr, 0, 100, kTimeCode25, 0), 0u);
    EXPECT_NE(palPgc.InitCell(0, 0, 0, &pal, 0, 0, kTimeCode25, 0), 0u);
}

TEST(PGCI, StillPGCAndRoundTrip)
{
    PGC_SP_PLTSET_STRUCT palette;
    palette.entries[0][1] = 0x10;
    palette.entries[15][3] = 0x80;
    const PB_TIME_STRUCT time{0x00, 0x00, 0x05, 0xC0};
    CPGCI still;
    still.SetupStill(palette, time, 100, 160, 7, 255);
    still.InstallNextPGC(1);
    still.InstallGoUpPGC(0);
    still.mCmdt.SetNumPre(1);
    still.mCmdt.mPre[0] = {0x71, 0, 0, 2, 0, 5, 0, 0};
    const std::vector<uint8_t> b = bytesOf(still);
    EXPECT_EQ(b[2], 1);
    EXPECT_EQ(b[3], 1);
    const uint16_t map = at16(b, 0xE6);
    EXPECT_EQ(b[map], 1);
    EXPECT_EQ(b[map + 1], 0); // pad
    const uint16_t pos = at16(b, 0xEA);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + pos, b.begin() + pos + 4), (std::vector<uint8_t>{0, 7, 0, 1}));
    EXPECT_EQ(b[0xA4 + 1], 0x10);
    EXPECT_EQ(at16(b, 0x9C), 2u);
    EXPECT_EQ(at16(b, 0xA0), 1u);

    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("pgc")));
    {
        CStdFile file(path.constData(), CStdFile::kModeCreateTruncate);
        const uint8_t lead[3] = {9, 9, 9}; // the PGC need not start the file
        CDVDClass::WriteBytes(file, lead, 3);
        ASSERT_EQ(still.WriteTo(file), 0u);
    }
    CStdFile file(path.constData(), CStdFile::kModeRead);
    file.Seek(3);
    CPGCI back;
    ASSERT_EQ(back.ReadFrom(file), 0u);
    EXPECT_EQ(bytesOf(back), b);
}

// A VTS IFO made by hand around one PGC table, read back by libdvdread.
TEST(PGCI, AnIndependentReaderSeesTheSameProgramChain)
{
#ifndef SOLVANE_PGC_READ_CHECK
    GTEST_SKIP() << "libdvdread is not installed";
#else
    const auto vobus = tenVobus();
    CPGCI pgc;
    pgc.SetNumPrograms(2);
    pgc.SetNumCells(2);
    pgc.mPgmap.SetMapEntry(1, 2);
    pgc.InitCell(0, 0, 0, vobus.get(), 0, CVobuTable::FramesToSCR(150, kTimeCode2997), kTimeCode2997, 0);
    pgc.InitCell(0, 1, 1, vobus.get(), CVobuTable::FramesToSCR(150, kTimeCode2997),
                 CVobuTable::FramesToSCR(300, kTimeCode2997), kTimeCode2997, 3);
    pgc.InitCellCommand(1, 1);
    pgc.SetPlaybackTime({0x00, 0x00, 0x10, 0xC0});
    pgc.SetNumAudioTracks(2, 0xFFFFFFFF);
    pgc.SetNumSubTitleTracks(1, 1);
    pgc.InstallPrevPGC(4);
    pgc.InstallPGCStillTime(7);
    pgc.mCmdt.SetNumPre(1);
    pgc.mCmdt.SetNumCell(1);
    pgc.mCmdt.mPre[0] = {0x71, 0, 0, 2, 0, 5, 0, 0};
    pgc.mCmdt.mCell[0] = {0x20, 0x01, 0, 0, 0, 0, 0, 0};
    pgc.PreCompile();

    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("VIDEO_TS")));
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("VIDEO_TS/VTS_01_0.IFO")));
    {
        CStdFile file(path.constData(), CStdFile::kModeCreateTruncate);
        uint8_t mat[2048] = {};
        std::memcpy(mat, "DVDVIDEO-VTS", 12);
        IfoBytes::Put32(mat + 0x0C, 3);       // last sector of the title set
        IfoBytes::Put32(mat + 0x1C, 1);       // last sector of the VTSI
        IfoBytes::Put16(mat + 0x20, 0x0011);  // version
        IfoBytes::Put32(mat + 0x80, 0x07FF);  // last byte of the MAT
        IfoBytes::Put32(mat + 0xCC, 1);       // VTS_PGCIT in sector 1
        ASSERT_EQ(CDVDClass::WriteBytes(file, mat, sizeof(mat)), 0u);
        uint8_t table[16] = {};
        IfoBytes::Put16(table, 1);                               // one PGC
        IfoBytes::Put32(table + 4, 16 + pgc.Size() - 1);         // last byte
        table[8] = 0x81;                                         // entry PGC of title 1
        IfoBytes::Put32(table + 12, 16);                         // the PGC's start
        ASSERT_EQ(CDVDClass::WriteBytes(file, table, sizeof(table)), 0u);
        ASSERT_EQ(pgc.WriteTo(file), 0u);
        ASSERT_EQ(CDVDClass::WriteFillRlbn(file), 0u);
    }

    QProcess reader;
    reader.start(QStringLiteral(SOLVANE_PGC_READ_CHECK), {dir.path()});
    ASSERT_TRUE(reader.waitForFinished(30000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(reader.readAllStandardOutput());
    const QStringList expected = {
        "pgcs 1",       "pgc 0",         "programs 2",    "cells 2",       "time 00 00 10 c0",
        "audio 0 8000", "audio 1 8100",  "audio 2 0000",  "audio 3 0000",  "audio 4 0000",
        "audio 5 0000", "audio 6 0000",  "audio 7 0000",  "subpicture 0 80000000", "subpicture 1 00000000",
        "subpicture 2 00000000", "subpicture 3 00000000", "links 0 5 0", "still 7", "palette0 00000000",
        "commands 1 0 1", "program 0 1", "program 1 2",
        "cell 0 seamless 0 stc 1 still 0 command 0", "celltime 00 00 05 c0", "sectors 0 0 40 49",
        "cell 1 seamless 1 stc 0 still 3 command 1", "celltime 00 00 05 c0", "sectors 50 0 90 99",
        "position 0 1 1", "position 1 1 2",
    };
    // The library prints its own notices first (no CSS library); our lines start at "pgcs".
    const QString ours = out.mid(out.indexOf(QLatin1String("pgcs ")));
    EXPECT_EQ(ours.split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char('\n')).toStdString(),
              expected.join(QLatin1Char('\n')).toStdString());
#endif
}
