// The stand-in still VOB: its file names per domain, the VOBU table the tables are built from, and
// the copy, which refuses a resource that does not hold exactly the blocks the tables state.
#include "Compiler/DummyVob.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

TEST(DummyVob, FileNamesPerDomain)
{
    EXPECT_EQ(DummyVob::FileName(DummyVob::kVMGMDomain, 4), QStringLiteral("VIDEO_TS.VOB"));
    EXPECT_EQ(DummyVob::FileName(DummyVob::kVTSMDomain, 2), QStringLiteral("VTS_03_0.VOB"));
    EXPECT_EQ(DummyVob::FileName(DummyVob::kVTSTitleDomain, 0), QStringLiteral("VTS_01_1.VOB"));
    EXPECT_EQ(DummyVob::FileName(DummyVob::kVTSTitleDomain, 98), QStringLiteral("VTS_99_1.VOB"));
}

TEST(DummyVob, OneVobuOfTheStatedBlocksAndFrames)
{
    struct Row {
        bool ntsc;
        ETimeCodeFormat format;
        uint32_t blocks, frames;
    };
    for (const Row& r : {Row{true, kTimeCode2997, 57, 14}, Row{false, kTimeCode25, 77, 15}}) {
        SCOPED_TRACE(r.ntsc ? "NTSC" : "PAL");
        CVobuTable table(r.format);
        DummyVob::FillVobuTable(table, r.ntsc);
        ASSERT_EQ(table.GetNumVobus(), 1u);
        EXPECT_EQ(table.GetVobuStartBlock(0), 0u);
        EXPECT_EQ(table.GetVobuEndBlock(0), r.blocks - 1);
        EXPECT_EQ(table.GetTotalBlocks(), r.blocks);
        EXPECT_EQ(table.GetTotalFrames(), r.frames);
        EXPECT_EQ(table.GetVobuVobID(0), 1);
        EXPECT_EQ(table.GetVobuCellID(0), 1);
        EXPECT_EQ(table.GetVobuProgramNum(0), 1);
    }
}

TEST(DummyVob, AMissingOrShortResourceIsAnErrorAndLeavesNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString resource = dir.filePath(QStringLiteral("still.dat"));
    const QString target = dir.filePath(QStringLiteral("VTS_01_1.VOB"));

    EXPECT_EQ(DummyVob::Write(resource, dir.path(), DummyVob::kVTSTitleDomain, 0, true), DummyVob::kFileErr);
    EXPECT_FALSE(QFile::exists(target));

    for (const qint64 size : {qint64(0), qint64(56 * 2048), qint64(57 * 2048 + 1)}) {
        QFile f(resource);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(int(size), '\0'));
        f.close();
        EXPECT_EQ(DummyVob::Write(resource, dir.path(), DummyVob::kVTSTitleDomain, 0, true), DummyVob::kFileErr)
            << size;
        EXPECT_FALSE(QFile::exists(target)) << size;
    }

    QByteArray content(57 * 2048, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7);
    QFile f(resource);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();
    ASSERT_EQ(DummyVob::Write(resource, dir.path(), DummyVob::kVTSTitleDomain, 0, true), 0);
    QFile out(target);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), content);
    // A PAL project needs 77 blocks: the same resource is refused.
    EXPECT_EQ(DummyVob::Write(resource, dir.path(), DummyVob::kVTSMDomain, 0, false), DummyVob::kFileErr);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("VTS_01_0.VOB"))));
}
