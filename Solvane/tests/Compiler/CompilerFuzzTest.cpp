// Runs the libFuzzer targets of the caption parsers and the VOB data cache reader (built with
// clang) for a fixed number of inputs, seeded with valid files: a bounded amount of work, not a
// time limit.
#include "Compiler/CVobDataCache.h"
#include "Compiler/DVDCompileProjectInMemory.h"
#include "HDCompiler/CHDVobDataCache.h"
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

bool FuzzerMissing(const std::filesystem::path& exe)
{
    if (std::filesystem::exists(exe))
        return false;
#ifdef VANTARO_FUZZERS_BUILT
    ADD_FAILURE() << "the build makes the fuzzer, but it is missing: " << exe;
#endif
    return true;
}

// The fuzzer inherits the sanitizer settings of the test run, leak checking included.
std::string RunFuzzer(const std::filesystem::path& exe, const QString& corpus)
{
    std::string output;
    DiscTest::RunTool({exe.string(), "-runs=3000", "-seed=1", "-max_len=4096", corpus.toStdString()}, &output, true);
    return output.size() > 4000 ? output.substr(output.size() - 4000) : output;
}

void WriteSeed(const QString& folder, int n, const std::string& bytes)
{
    std::ofstream(QStringLiteral("%1/%2").arg(folder).arg(n).toStdString(), std::ios::binary) << bytes;
}

} // namespace

TEST(CompilerFuzz, CaptionParserRunsBriefly)
{
    const auto exe = FuzzerPath("CloseCaptionParserFuzzer");
    if (FuzzerMissing(exe))
        GTEST_SKIP() << "fuzzer not built (needs clang and its fuzzer runtime)";
    QTemporaryDir dir;
    const std::string seeds[] = {
        "Scenarist_SCC V1.0\r\n\r\n00:00:01:00\t9420 9420 94ae 94ae 9452 9452 97a2 97a2\r\n\r\n"
        "00:00:03:12\t942c 942c\r\n",
        "00:01:00;02 1234 5678\n00:00:00;00 8080\n",
        std::string("00:00:02:00 94a\n") + std::string(1100, 'x'),
    };
    int n = 0;
    for (const std::string& seed : seeds)
        WriteSeed(dir.path(), n++, std::string("\x00\x00", 2) + seed);
    const std::string output = RunFuzzer(exe, dir.path());
    EXPECT_TRUE(FuzzRunCheck::ranAtLeast(output, 3000)) << output;
}

TEST(CompilerFuzz, HDCaptionParserRunsBriefly)
{
    const auto exe = FuzzerPath("HDCloseCaptionParserFuzzer");
    if (FuzzerMissing(exe))
        GTEST_SKIP() << "fuzzer not built (needs clang and its fuzzer runtime)";
    QTemporaryDir dir;
    const std::string seeds[] = {
        "Scenarist_SCC V1.0\r\n\r\n00:00:01:00\t9420 9420 9470 9470 c849 942f 942f\r\n\r\n"
        "00:00:02:00\t9420 9420 9470 9470 4fcb 942f 942f\r\n",
        "\t\b 00:00:00;00 8080 \n00:00:00;01\n00:01:00:02 1234x\n",
        std::string("00:00:02:00 94a\n") + std::string(1100, 'x'),
    };
    int n = 0;
    for (const std::string& seed : seeds)
        WriteSeed(dir.path(), n++, std::string("\x00\x01", 2) + seed);
    const std::string output = RunFuzzer(exe, dir.path());
    EXPECT_TRUE(FuzzRunCheck::ranAtLeast(output, 3000)) << output;
}

TEST(CompilerFuzz, VobDataCacheReaderRunsBriefly)
{
    const auto exe = FuzzerPath("VobDataCacheFuzzer");
    if (FuzzerMissing(exe))
        GTEST_SKIP() << "fuzzer not built (needs clang and its fuzzer runtime)";
    // Seeds: a DVD-Video and an HD DVD cache of two title sets each, whole and cut short.
    QTemporaryDir cacheDir, hdCacheDir, dir;
    DVDCompileProjectInMemory project;
    project.addTitleSet();
    project.addTitleSet();
    CVobDataCache cache(&project, cacheDir.path(), false);
    CVobuTable table(kTimeCode25);
    table.AppendVobu(0, 0, 1, 1, 1);
    table.AppendVobu(20, 1080000, 1, 2, 1);
    ASSERT_EQ(cache.SetVOBTableAndChecksum(0, table, 7), 0u);
    ASSERT_EQ(cache.SetVOBTableAndChecksum(1, table, 8), 0u);
    ASSERT_EQ(cache.Write(), 0u);
    CHDVobDataCache hdCache(&project, hdCacheDir.path(), false);
    CHDVobuTable hdTable(kTimeCode25);
    hdTable.AppendVobu(0, uint64_t(0), 1, 1, 1);
    hdTable.AppendVobu(20, uint64_t(1080000), 1, 2, 1);
    ASSERT_EQ(hdCache.SetVOBTableAndChecksum(0, hdTable), 0u);
    ASSERT_EQ(hdCache.SetVOBTableAndChecksum(1, hdTable), 0u);
    ASSERT_EQ(hdCache.Write(), 0u);
    int n = 0;
    for (const std::string& path : {cache.CacheFilePath(), hdCache.CacheFilePath()}) {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        WriteSeed(dir.path(), n++, bytes.toStdString());
        WriteSeed(dir.path(), n++, bytes.left(60).toStdString());
    }
    const std::string output = RunFuzzer(exe, dir.path());
    EXPECT_TRUE(FuzzRunCheck::ranAtLeast(output, 3000)) << output;
}
