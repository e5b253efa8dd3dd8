// Runs the libFuzzer targets of the caption parsers and the VOB data cache reader (built with
// clang) for a fixed number of inputs, seeded with valid files: a bounded amount of work, not a
// time limit.
#include "Compiler/CVobDataCache.h"
#include "Compiler/DVDCompileProjectInMemory.h"
#include "HDCompiler/CHDVobDataCache.h"
#include "../../../Platform/tests/Support/FuzzRun.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(CompilerFuzz, CaptionParserRunsBriefly)
{
    const auto fuzzer = FuzzRun::find("CloseCaptionParserFuzzer");
    if (!fuzzer)
        GTEST_SKIP() << FuzzRun::kNotBuilt;
    const std::string seeds[] = {
        "Scenarist_SCC V1.0\r\n\r\n00:00:01:00\t9420 9420 94ae 94ae 9452 9452 97a2 97a2\r\n\r\n"
        "00:00:03:12\t942c 942c\r\n",
        "00:01:00;02 1234 5678\n00:00:00;00 8080\n",
        std::string("00:00:02:00 94a\n") + std::string(1100, 'x'),
    };
    std::vector<std::string> corpus;
    for (const std::string& seed : seeds)
        corpus.push_back(std::string("\x00\x00", 2) + seed);
    FuzzRun::run(*fuzzer, corpus, 3000, 4096);
}

TEST(CompilerFuzz, HDCaptionParserRunsBriefly)
{
    const auto fuzzer = FuzzRun::find("HDCloseCaptionParserFuzzer");
    if (!fuzzer)
        GTEST_SKIP() << FuzzRun::kNotBuilt;
    const std::string seeds[] = {
        "Scenarist_SCC V1.0\r\n\r\n00:00:01:00\t9420 9420 9470 9470 c849 942f 942f\r\n\r\n"
        "00:00:02:00\t9420 9420 9470 9470 4fcb 942f 942f\r\n",
        "\t\b 00:00:00;00 8080 \n00:00:00;01\n00:01:00:02 1234x\n",
        std::string("00:00:02:00 94a\n") + std::string(1100, 'x'),
    };
    std::vector<std::string> corpus;
    for (const std::string& seed : seeds)
        corpus.push_back(std::string("\x00\x01", 2) + seed);
    FuzzRun::run(*fuzzer, corpus, 3000, 4096);
}

TEST(CompilerFuzz, VobDataCacheReaderRunsBriefly)
{
    const auto fuzzer = FuzzRun::find("VobDataCacheFuzzer");
    if (!fuzzer)
        GTEST_SKIP() << FuzzRun::kNotBuilt;
    // Seeds: a DVD-Video and an HD DVD cache of two title sets each, whole and cut short.
    QTemporaryDir cacheDir, hdCacheDir;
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
    std::vector<QByteArray> seeds;
    for (const std::string& path : {cache.CacheFilePath(), hdCache.CacheFilePath()}) {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        seeds.push_back(bytes);
        seeds.push_back(bytes.left(60));
    }
    FuzzRun::run(*fuzzer, seeds, 3000, 4096);
}
