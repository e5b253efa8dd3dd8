// Runs the HD VOBU table's libFuzzer target (built with clang) for a fixed number of inputs, seeded
// with a saved table and damaged copies of it: a bounded amount of work, not a time limit.
#include "CoreUtils/ToolSupport/CArchiver.h"
#include "HDDVDMuxer/HDVobuTable.h"
#include "ToolRunner.h"
#include "../../../Platform/tests/Support/FuzzRunCheck.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

std::filesystem::path FuzzerPath(const char* name)
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

void WriteSeed(const QString& folder, int n, const QByteArray& bytes)
{
    std::ofstream(QStringLiteral("%1/%2").arg(folder).arg(n).toStdString(), std::ios::binary)
        .write(bytes.constData(), bytes.size());
}

} // namespace

TEST(HDMuxFuzz, VobuTableReaderRunsBriefly)
{
    const auto exe = FuzzerPath("HDVobuTableFuzzer");
    if (!std::filesystem::exists(exe)) {
#ifdef VANTARO_FUZZERS_BUILT
        ADD_FAILURE() << "the build makes the fuzzer, but it is missing: " << exe;
#endif
        GTEST_SKIP() << "fuzzer not built (needs clang and its fuzzer runtime)";
    }
    QTemporaryDir dir, seeds;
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
    WriteSeed(seeds.path(), 0, bytes);
    WriteSeed(seeds.path(), 1, bytes.left(60));
    QByteArray bigCount = bytes;
    bigCount[20] = char(0x7F);
    WriteSeed(seeds.path(), 2, bigCount);
    std::string output;
    DiscTest::RunTool({exe.string(), "-runs=3000", "-seed=1", "-max_len=1024", seeds.path().toStdString()}, &output,
                      true);
    if (output.size() > 4000)
        output = output.substr(output.size() - 4000);
    EXPECT_TRUE(FuzzRunCheck::ranAtLeast(output, 3000)) << output;
}
