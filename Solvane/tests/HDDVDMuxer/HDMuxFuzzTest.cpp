// Runs the HD VOBU table's libFuzzer target (built with clang) for a fixed number of inputs, seeded
// with a saved table and damaged copies of it: a bounded amount of work, not a time limit.
#include "CoreUtils/ToolSupport/CArchiver.h"
#include "HDDVDMuxer/HDVobuTable.h"
#include "../../../Platform/tests/Support/FuzzRun.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(HDMuxFuzz, VobuTableReaderRunsBriefly)
{
    const auto fuzzer = FuzzRun::find("HDVobuTableFuzzer");
    if (!fuzzer)
        GTEST_SKIP() << FuzzRun::kNotBuilt;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("seed.lay"));
    {
        CHDVobuTable table(kTimeCode2997);
        const uint64_t starts[] = {0, 900900, 0, 900900, 1801800};
        for (uint32_t i = 0; i < 5; ++i)
            table.AppendVobu(i * 12, starts[i], uint16_t(1), uint16_t(1 + i / 4), uint16_t(1));
        table.SetTotalBlocks(70);
        table.SetEndSCR(2702700);
        CArchiver archiver(QFile::encodeName(path).constData());
        ASSERT_EQ(archiver.OpenWrite(1), 0);
        ASSERT_EQ(table.Save(archiver), 0u);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QByteArray bigCount = bytes;
    bigCount[20] = char(0x7F);
    const QByteArray seeds[] = {bytes, bytes.left(60), bigCount};
    FuzzRun::run(*fuzzer, seeds, 3000, 1024);
}
